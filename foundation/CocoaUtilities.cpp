/*
 * Gathers image, video, URL and drive chores: saving an image with its resolution, reading its
 * size and orientation, joining a video between a fixed intro and outro with a shell script,
 * filling a value into a URL and listing USB volumes. Most functions stand alone; MergeVideos goes
 * through MergeVideosNew to runShellCommand. Failures come back as false or an empty value, except
 * that the merge functions return nothing and leave their outcome in the log.
 */
#include "foundation/CocoaUtilities.h"

#include "foundation/BundleScripts.h"
#include "foundation/CocoaContext.h"

#include "files/Files.h"
#include "files/Folders.h"
#include "files/VolumeProviders.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageIO.h"
#include "system/Log.h"
#include "system/Processes.h"

#include <QDir>
#include <QUrl>

#include <cctype>

namespace {

QString gCurrentJobFolder;

const QString kDisplayPixelWidth = QStringLiteral("displayPixelWidth");
const QString kDisplayPixelHeight = QStringLiteral("displayPixelHeight");

// The shared user-data folder's "MasterDvdContentFolder".
QString masterDvdContentFolder()
{
    return QString::fromStdString(StandardFolderPath(kSharedUserDataFolderType)) + QStringLiteral("/MasterDvdContentFolder");
}

// The path of the resource script, or empty when it is missing or may not run.
std::string bundleScript(const char* name)
{
    std::string path;
    return FindBundleScript(name, path) == BundleScriptState::kFound ? path : std::string();
}

} // namespace

std::atomic<int> gPrintJobMode { 0 };
std::atomic<int> gPrintJobPartsNotWritten { 0 };

void SetCurrentJobFolder(const QString& path)
{
    gCurrentJobFolder = path;
}

QString currentJobFolder()
{
    return gCurrentJobFolder;
}

bool saveCGImageRefToPath(CGImageRef image, const QString& path, short saveAsType, float quality, short dpi)
{
    if (!image)
        return false;
    QString type;
    PlistValue properties = PlistValue::Dictionary();
    // Writes the same dpi for both axes. The PICT case does not call it, so its properties stay
    // empty.
    const auto addResolution = [&] {
        properties.insert(kCGImagePropertyDPIHeight, PlistValue::Integer(dpi));
        properties.insert(kCGImagePropertyDPIWidth, PlistValue::Integer(dpi));
    };
    switch (saveAsType) {
    case 4:
        type = kUTTypePICT;
        break;
    case 9:
        type = kUTTypePNG;
        addResolution();
        break;
    case 2: {
        type = kUTTypeTIFF;
        PlistValue tiff = PlistValue::Dictionary();
        // 5 is the TIFF standard's code for LZW, a lossless compression. It belongs in the nested
        // TIFF dictionary, not beside the resolution.
        tiff.insert(kCGImagePropertyTIFFCompression, PlistValue::Integer(5));
        properties.insert(kCGImagePropertyTIFFDictionary, tiff);
        addResolution();
        break;
    }
    // Any code other than 2, 4 and 9 is saved as JPEG, the only case that uses `quality`. It is
    // given in percent and stored as a fraction: 85 becomes 0.85.
    default:
        type = kUTTypeJPEG;
        properties.insert(kCGImageDestinationLossyCompressionQuality, PlistValue::Real(double(quality) / 100.0));
        addResolution();
        break;
    }
    CGImageDestinationRef destination
        = CGImageDestinationCreateWithURL(QUrl::fromLocalFile(path), type, 1, PlistValue());
    if (!destination)
        return false;
    // Adding only hands the image over; Finalize completes the file, so its result is the one
    // returned. The destination is released whether or not that succeeded.
    CGImageDestinationAddImage(destination, image, properties);
    const bool written = CGImageDestinationFinalize(destination);
    CGImageDestinationRelease(destination);
    return written;
}

QString runShellCommand(const std::vector<std::string>& command)
{
    // front() and begin() + 1 below need at least one element.
    if (command.empty())
        return {};
    std::string output;
    // The first element is the program and the rest its arguments, handed on as separate strings,
    // so a path with spaces needs no quoting.
    RunProcess(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), &output);
    // No output gives a null string, which MergeVideosNew logs as "(null)".
    if (output.empty())
        return {};
    const QString text = QString::fromUtf8(output.data(), int(output.size()));
    NSLog("NSTASK method returning output = %s", text.toUtf8().constData());
    return text;
}

void MergeVideosNew(const QString& inputPath, const QString& outputPath)
{
    const QString input = QDir::cleanPath(inputPath);
    const QString intro = QDir::cleanPath(masterDvdContentFolder() + QStringLiteral("/Chapter1.mov"));
    const QString outro = QDir::cleanPath(masterDvdContentFolder() + QStringLiteral("/Chapter3.mov"));
    const std::string script = bundleScript("theknoll.sh");
    // The order matters twice: the script's path must follow /bin/sh, and the log line below picks
    // the four paths by their positions 3, 5, 7 and 9.
    const std::vector<std::string> command { "/bin/sh", script, "--inputFile", input.toStdString(), "--outputFile",
        outputPath.toStdString(), "--introFile", intro.toStdString(), "--outroFile", outro.toStdString() };
    NSLog("shell comand = [/bin/sh \"%s\" --inputFile \"%s\" --outputFile \"%s\" --introFile \"%s\" --outroFile \"%s\"]",
        script.c_str(), command[3].c_str(), command[5].c_str(), command[7].c_str(), command[9].c_str());
    // Without a script nothing is run, since the shell would be given an empty name; the null
    // result is still logged.
    const QString result = script.empty() ? QString() : runShellCommand(command);
    NSLog("merge result = %s", result.isNull() ? "(null)" : result.toUtf8().constData());
    NSLog(" ");
}

void MergeVideos(const QString& inputPath, const QString& outputPath)
{
    // Holds an autorelease pool for the whole merge; MergeVideosNew opens none of its own.
    CocoaContext context;
    MergeVideosNew(inputPath, outputPath);
}

QString FormatCompanionURL(const QString& format, const QString& value)
{
    // A '%' of the format that starts no escape is a percent sign as written.
    const auto hex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    // Turns "50%" into "50%25" and "%zz" into "%25zz", but leaves "%20" alone. The test for 128 in
    // `hex` keeps isxdigit within the values it is defined for.
    const auto percentSigns = [&](const QString& text) {
        QString out;
        for (int i = 0; i < text.size(); ++i) {
            // An escape needs two more characters, so a '%' in either of the last two places
            // counts as a plain sign.
            const bool escape = i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2]);
            out += text[i] == QLatin1Char('%') && !escape ? QStringLiteral("%25") : QString(text[i]);
        }
        return out;
    };
    // The placeholder is looked up before any escaping, which would turn "%@" into "%25@". Only
    // the first one is replaced; a later one is escaped as ordinary text.
    const int at = format.indexOf(QLatin1String("%@"));
    if (at < 0)
        return percentSigns(format);
    // The value is encoded separately from the format, so its reserved characters cannot act as
    // URL syntax: "q=%@" with "a&b" gives "q=a%26b".
    return percentSigns(format.left(at)) + QString::fromLatin1(QUrl::toPercentEncoding(value))
        + percentSigns(format.mid(at + 2));
}

bool isPortraitOrientation(short orientation)
{
    // In EXIF, 6 and 8 stand for a quarter turn, so the stored width is shown as the height.
    return orientation == 6 || orientation == 8;
}

PlistValue getImageProperty(const QString& path)
{
    PlistValue options = PlistValue::Dictionary();
    options.insert(kCGImageSourceShouldCache, PlistValue::Boolean(true));
    options.insert(kCGImageSourceShouldAllowFloat, PlistValue::Boolean(true));
    CGImageSourceRef source = CGImageSourceCreateWithURL(QUrl::fromLocalFile(path), options);
    if (!source)
        return {};
    // Index 0 reads only the first image of a file that holds several. The properties are a copy,
    // so the source can be released before they are used.
    const PlistValue properties = CGImageSourceCopyPropertiesAtIndex(source, 0, options);
    CGImageSourceRelease(source);
    if (!properties.isDictionary())
        return {};

    PlistValue result = PlistValue::Dictionary();
    short orientation = 1;
    // Without a stored orientation the image is treated as upright (1) and the result has no
    // orientation entry. A number outside 1 to 8, such as 12, is recorded as 1.
    const PlistValue& stored = properties.value(kCGImagePropertyOrientation);
    if (stored.isNumber()) {
        const std::int64_t value = stored.toInteger(1);
        // The range is tested on the 64-bit value; narrowing first could turn a large number into
        // one that looks valid.
        orientation = value >= 1 && value <= 8 ? short(value) : short(1);
        result.insert(kCGImagePropertyOrientation, PlistValue::Integer(orientation));
    }
    const PlistValue& height = properties.value(kCGImagePropertyPixelHeight);
    const PlistValue& width = properties.value(kCGImagePropertyPixelWidth);
    NSLog("kCGImagePropertyPixelHeight = %lld", static_cast<long long>(height.toInteger()));
    NSLog("kCGImagePropertyPixelWidth = %lld", static_cast<long long>(width.toInteger()));
    // The pixel sizes are passed on as stored and only the display sizes are swapped: 4000 wide by
    // 3000 high with orientation 6 gives displayPixelWidth 3000 and displayPixelHeight 4000.
    const bool turned = isPortraitOrientation(orientation);
    // Height and width are handled separately, so a file that lacks one still yields the other;
    // callers must allow for a missing entry.
    if (height.isNumber()) {
        result.insert(kCGImagePropertyPixelHeight, height);
        result.insert(turned ? kDisplayPixelWidth : kDisplayPixelHeight, height);
    }
    if (width.isNumber()) {
        result.insert(kCGImagePropertyPixelWidth, width);
        result.insert(turned ? kDisplayPixelHeight : kDisplayPixelWidth, width);
    }
    return result;
}

QStringList returnArrayOfUSBDrives()
{
    NSLog("returnArrayOfUSBDrives");
    VolumeProvider& provider = CurrentVolumeProvider();
    // Mounting comes before the listing so that a drive just plugged in can appear in it.
    provider.MountNewMedia();
    QStringList drives;
    for (const ProvidedVolume& volume : provider.Volumes()) {
        // A volume without a mount point has no path to return, so it is left out along with fixed
        // disks and other buses.
        if (volume.removable && volume.connectionBus == "usb" && !volume.mountPoint.empty())
            drives.append(QString::fromStdString(volume.mountPoint));
    }
    return drives;
}
