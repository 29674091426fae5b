#include "foundation/CocoaUtilities.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/GotoURL.h"
#include "foundation/BundleScripts.h"
#include "foundation/CocoaContext.h"
#include "foundation/Messages.h"
#include "preview/TPreviewImageWindow.h"
#include "prefs/PreferenceExport.h"
#include "orders/PreviewSelectionFiles.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/CustomerIds.h"

#include "files/Files.h"
#include "files/Folders.h"
#include "files/TFile.h"
#include "files/VolumeProviders.h"
#include "framework/Alerts.h"
#include "framework/Window.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageIO.h"
#include "system/Log.h"
#include "system/Processes.h"

#include <QDir>
#include <QFileInfo>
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

// The image the preview window shows in its operations area (1-based), or
// 0 without the window.
short imageInOperationsArea()
{
    auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(MakeOSType("prev")));
    return preview ? preview->GetCurrentImageInOperationsWindow() : 0;
}

QString imagePath(TImageFileObject* image)
{
    if (!image || !image->GetFile())
        return {};
    FSSpec fileSpec {};
    image->GetFile()->GetFileSpec(fileSpec);
    return FSSpecToNSStringPath(fileSpec);
}

QStringList imagePaths(bool markedOnly)
{
    QStringList paths;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list)
        return paths;
    for (long index = 1; index <= handler->GetNumberOfFiles(); ++index) {
        TImageFileObject* image = list->GetImage(index);
        if (!image || (markedOnly && !image->IsImageMarked()))
            continue;
        const QString path = imagePath(image);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

// Opens the formatted "browserAppURL" of a helper dictionary.
void openFormattedCompanionURL(const PlistValue& dictionary, const QString& value)
{
    if (!dictionary.isDictionary())
        return;
    const PlistValue& format = dictionary.value(QStringLiteral("browserAppURL"));
    if (!format.isString())
        return;
    NSLog("newNSString %s", format.toString().toUtf8().constData());
    GotoNSURL(FormatCompanionURL(format.toString(), value));
}

void openCompanionURL(const QString& key)
{
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return;
    const PlistValue& address = dictionary.value(key);
    if (!address.isString())
        return;
    NSLog("urlString %s", address.toString().toUtf8().constData());
    GotoNSURL(address.toString());
}

void showNothingFound(const QString& code, const QString& folder)
{
    const QString detail = QStringLiteral("found NOTHING for code[%1]\nin folder:\n[%2]\n\n").arg(code, folder);
    NSLog("OOPS... %s", detail.toUtf8().constData());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel((QStringLiteral("OOPS...\n") + detail).toStdString(), "ok");
}

} // namespace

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
        tiff.insert(kCGImagePropertyTIFFCompression, PlistValue::Integer(5));
        properties.insert(kCGImagePropertyTIFFDictionary, tiff);
        addResolution();
        break;
    }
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
    CGImageDestinationAddImage(destination, image, properties);
    const bool written = CGImageDestinationFinalize(destination);
    CGImageDestinationRelease(destination);
    return written;
}

QString runShellCommand(const std::vector<std::string>& command)
{
    if (command.empty())
        return {};
    std::string output;
    RunProcess(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), &output);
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
    const std::vector<std::string> command { "/bin/sh", script, "--inputFile", input.toStdString(), "--outputFile",
        outputPath.toStdString(), "--introFile", intro.toStdString(), "--outroFile", outro.toStdString() };
    NSLog("shell comand = [/bin/sh \"%s\" --inputFile \"%s\" --outputFile \"%s\" --introFile \"%s\" --outroFile \"%s\"]",
        script.c_str(), command[3].c_str(), command[5].c_str(), command[7].c_str(), command[9].c_str());
    const QString result = script.empty() ? QString() : runShellCommand(command);
    NSLog("merge result = %s", result.isNull() ? "(null)" : result.toUtf8().constData());
    NSLog(" ");
}

void MergeVideos(const QString& inputPath, const QString& outputPath)
{
    CocoaContext context;
    MergeVideosNew(inputPath, outputPath);
}

QString FormatCompanionURL(const QString& format, const QString& value)
{
    // A '%' of the format that starts no escape is a percent sign as written.
    const auto hex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    const auto percentSigns = [&](const QString& text) {
        QString out;
        for (int i = 0; i < text.size(); ++i) {
            const bool escape = i + 2 < text.size() && hex(text[i + 1]) && hex(text[i + 2]);
            out += text[i] == QLatin1Char('%') && !escape ? QStringLiteral("%25") : QString(text[i]);
        }
        return out;
    };
    const int at = format.indexOf(QLatin1String("%@"));
    if (at < 0)
        return percentSigns(format);
    return percentSigns(format.left(at)) + QString::fromLatin1(QUrl::toPercentEncoding(value))
        + percentSigns(format.mid(at + 2));
}

void jumpToBrowserApp()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short number = imageInOperationsArea();
    if (number < 1 || !handler || number > handler->GetNumberOfFiles()) {
        DisplayNormalMessage("No Image!");
        return;
    }
    TImageFileObject* image = handler->GetFileList() ? handler->GetFileList()->GetImage(number) : nullptr;
    if (imagePath(image).isEmpty())
        return;
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return;
    NSLog("Vorl Helper file Dictionary contains %s", dictionary.ToXml().constData());
    const PlistValue& format = dictionary.value(QStringLiteral("browserAppURL"));
    if (!format.isString())
        return;
    const QString customer = CStr255ToNSString(getCustomerNameFromFileName(image->GetFileName()));
    const QString address = FormatCompanionURL(format.toString(), customer);
    NSLog("urlString %s", format.toString().toUtf8().constData());
    NSLog("newNSString %s", address.toUtf8().constData());
    const PlistValue& browser = dictionary.value(QStringLiteral("browserToUse"));
    if (browser.isNumber() && browser.toInteger() == 1)
        GotoNSURL(address);
}

void jumpToBrowserAppPOS(const QString& value)
{
    openFormattedCompanionURL(readPOSDictionaryFile(), value);
}

void jumpToBrowserAppGeneral(const QString& value)
{
    openFormattedCompanionURL(readVORLDictionaryFile(), value);
}

void jumpToBrowserAppToGetCustomerID()
{
    openCompanionURL(QStringLiteral("browserAppURL4CustomerID"));
}

void jumpToBrowserAppToGetCustomerIDStartSitting()
{
    openCompanionURL(QStringLiteral("browserAppURL4CustomerIDStartSitting"));
}

short whatBrowserToUse()
{
    const PlistValue dictionary = readVORLDictionaryFile();
    if (!dictionary.isDictionary())
        return -1;
    const PlistValue& browser = dictionary.value(QStringLiteral("browserToUse"));
    return browser.isNumber() ? short(browser.toInteger(2)) : short(2);
}

bool isPortraitOrientation(short orientation)
{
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
    const PlistValue properties = CGImageSourceCopyPropertiesAtIndex(source, 0, options);
    CGImageSourceRelease(source);
    if (!properties.isDictionary())
        return {};

    PlistValue result = PlistValue::Dictionary();
    short orientation = 1;
    const PlistValue& stored = properties.value(kCGImagePropertyOrientation);
    if (stored.isNumber()) {
        const std::int64_t value = stored.toInteger(1);
        orientation = value >= 1 && value <= 8 ? short(value) : short(1);
        result.insert(kCGImagePropertyOrientation, PlistValue::Integer(orientation));
    }
    const PlistValue& height = properties.value(kCGImagePropertyPixelHeight);
    const PlistValue& width = properties.value(kCGImagePropertyPixelWidth);
    NSLog("kCGImagePropertyPixelHeight = %lld", static_cast<long long>(height.toInteger()));
    NSLog("kCGImagePropertyPixelWidth = %lld", static_cast<long long>(width.toInteger()));
    const bool turned = isPortraitOrientation(orientation);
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
    provider.MountNewMedia();
    QStringList drives;
    for (const ProvidedVolume& volume : provider.Volumes()) {
        if (volume.removable && volume.connectionBus == "usb" && !volume.mountPoint.empty())
            drives.append(QString::fromStdString(volume.mountPoint));
    }
    return drives;
}

void doNewSearchInAllDaysFolders(const CStr255_AC& code, const QString& folder)
{
    CocoaContext context;
    const QString student = CStr255ToNSString(code);
    NSLog("%s\n\n\n", QString(44, QLatin1Char('=')).toUtf8().constData());
    const std::string script = bundleScript("getnewestfiles.sh");
    NSLog("latexpath = %s", script.c_str());
    const std::vector<std::string> command { "/bin/sh", script, folder.toStdString(), "100", student.toStdString() };
    NSLog("     cmd = [/bin/sh \"%s\" \"%s\" 100 \"%s\"]", script.c_str(), command[2].c_str(), command[4].c_str());
    const QString response = script.empty() ? QString() : runShellCommand(command);
    NSLog("response = [%s]", response.isNull() ? "(null)" : response.toUtf8().constData());
    if (response.isNull()) {
        showNothingFound(student, folder);
        return;
    }
    const QStringList lines = response.trimmed().split(QLatin1Char('\n'));
    NSLog("arr has %lu objects = %s", static_cast<unsigned long>(lines.size()), response.trimmed().toUtf8().constData());
    for (QString line : lines) {
        if (line.startsWith(QLatin1String("./")))
            line = line.mid(2);
        const QString fullPath = folder + QLatin1Char('/') + line;
        if (line.isEmpty() || !QFileInfo(fullPath).isFile()) {
            NSLog("something wrong w this formatted path?? = [%s]", fullPath.toUtf8().constData());
            continue;
        }
        if (readDictionaryFileandProcess2(student, fullPath))
            return;
        NSLog("adding fullpath = %s", fullPath.toUtf8().constData());
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (!handler)
            continue;
        auto* file = new TFile();
        if (file->Specify(NSStringFilePathToFSSpec(fullPath)) != noErr) {
            delete file;
            continue;
        }
        NSLog("xmlURL = %s", QUrl::fromLocalFile(fullPath).toString().toUtf8().constData());
        NSLog("success");
        handler->AddFileToList(file);
    }
}

QStringList getAllMyFilesInAnArray()
{
    return imagePaths(false);
}

QStringList getMarkedFilesInAnArray()
{
    return imagePaths(true);
}
