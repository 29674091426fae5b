#include "print/PrintJobFolders.h"

#include "print/DropPageServices.h"
#include "print/KeyedPictureRequest.h"
#include "print/PackageXmlExport.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/PrintImageInfo.h"
#include "print/TGeneralPrintHandler.h"
#include "print/TemplateXmlExport.h"
#include "print/processor/PrintToFileOutput.h"
#include "print/processor/PrinterSettingsFile.h"

#include "capture/TCameraHandler.h"
#include "foundation/CocoaContext.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "jobexport/OutputMedia.h"
#include "jobexport/VorlXmlWriter.h"
#include "layout/DropViewPlacing.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PackageEntries.h"
#include "printers/MediaInfo.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "sittings/ImageProperties.h"
#include "sittings/InputImagePaths.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "base/MacErrors.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "files/MacNames.h"
#include "files/TFile.h"
#include "framework/View.h"
#include "imageio/ImageIO.h"
#include "system/GeometryStrings.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The pending folder used while the print server's folder alias does not
// resolve, inside the exchange folder.
constexpr char kDefaultPendingFolder[] = "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
// The helper files the job-relative copies come from, inside the
// application-support folder.
constexpr char kHelperFilesFolder[] = "/Quintelo/Vorl";

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

NSRect RectText(const Rect& r)
{
    return CGRectMake(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top));
}

bool IsPrintToFileType(short type)
{
    return (type >= 25 && type <= 28) || (type >= 49 && type <= 52);
}

// The printers whose jobs carry "printersettings.plist".
bool HasPrinterSettingsFile(short type)
{
    return type == 45 || type == 46 || type == 48 || (type >= 54 && type <= 58);
}

bool IsKeyMode(short mode)
{
    return mode == 5 || mode == 6;
}

// Why the last job was not written, for the operator; empty when it was,
// or when the operator has been told already. Main thread only.
QString gJobNotWrittenReason;

// Logs why the job is not written and keeps the first reason; false.
bool NotWritten(const char* caller, const QString& why)
{
    NSLog("%s: %s; no job written", caller, qUtf8Printable(why));
    if (gJobNotWrittenReason.isEmpty())
        gJobNotWrittenReason = why;
    return false;
}

QString Quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

QString ImageName(const QString& path)
{
    return Quoted(QFileInfo(path).fileName());
}

// --- The job folder -------------------------------------------------------------------------------

// Not 0 while the job folder is written (the templates' graphics are then
// copied into it); 0 again on every way out.
class JobModeScope {
public:
    JobModeScope()
    {
        gPrintJobPartsNotWritten = 0;
        gPrintJobMode = 1;
    }
    ~JobModeScope() { gPrintJobMode = 0; }
    JobModeScope(const JobModeScope&) = delete;
    JobModeScope& operator=(const JobModeScope&) = delete;
};

// The job folder, built as ".job_num_<id>_folder.vorljob.partial" beside
// its final name so that the processor, which takes every
// "job_num_*_folder.vorljob" of the pending folder, never sees it before it
// is complete. Removed again, and the current job folder put back, unless
// the job was completed.
class JobFolder {
public:
    explicit JobFolder(const QString& pending)
        : fPending(pending)
        , fPreviousJobFolder(currentJobFolder())
    {
    }
    ~JobFolder()
    {
        if (fMade && !fCompleted) {
            fCopies.Discard();
            std::error_code error;
            std::filesystem::remove_all(fPartial.toStdString(), error);
            NoteFolderDeleted(fPartial.toStdString());
            DropCatalogSnapshot(fPending.toStdString());
            SetCurrentJobFolder(fPreviousJobFolder);
            NSLog("The job folder %s was not completed and is removed", qUtf8Printable(fFinal));
        }
    }
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    // Makes the pending folder (with its parents) and the partial job
    // folder, which becomes the current job folder. A name another station
    // or job has taken meanwhile is given up for the next id.
    bool Make()
    {
        QDir().mkpath(fPending);
        for (int attempt = 0;; ++attempt) {
            if (attempt == kNameAttempts || !NextName())
                return NotWritten("job folder", QStringLiteral("no free name for its folder in ") + fPending);
            std::error_code error;
            if (std::filesystem::exists(std::filesystem::symlink_status(fFinal.toStdString(), error)))
                continue;
            if (std::filesystem::create_directory(fPartial.toStdString(), error))
                break;
            if (error)
                return NotWritten("job folder", QStringLiteral("its folder could not be made in ") + fPending);
            // (no error: the folder was there already)
        }
        fMade = true;
        DropCatalogSnapshot(fPending.toStdString());
        SetCurrentJobFolder(fPartial);
        return true;
    }

    // Gives the complete folder its final name, which becomes the current
    // job folder.
    bool Complete()
    {
        // Every copy on the disk before the processor may take the job.
        if (!fCopies.Flush())
            return NotWritten("job folder", QStringLiteral("its images could not be written to the disk"));
        int error = RenameNoReplace(fPartial.toStdString(), fFinal.toStdString());
        for (int attempt = 0; error == EEXIST && attempt < kNameAttempts; ++attempt) {
            const QString partial = fPartial;
            if (!NextName())
                break;
            fPartial = partial; // the folder keeps its partial name until it takes the new one
            error = RenameNoReplace(fPartial.toStdString(), fFinal.toStdString());
        }
        if (error != 0)
            return NotWritten("job folder", QStringLiteral("its folder could not take its name: ")
                                                + QString::fromLocal8Bit(std::strerror(error)));
        fCompleted = true;
        NoteFolderMoved(fPartial.toStdString(), fFinal.toStdString());
        DropCatalogSnapshot(fPending.toStdString());
        SetCurrentJobFolder(fFinal);
        return true;
    }

    const QString& Path() const { return fPartial; }

private:
    static constexpr int kNameAttempts = 100;

    // The names of a job folder with the next id: the station's unique id
    // (its network address and the time, never the same twice in one
    // process) and the process, so that two stations of one machine never
    // meet; false when there is no id.
    bool NextName()
    {
        const QString id = getRandomHexNSString();
        if (id.isEmpty())
            return false;
        const QString name
            = QStringLiteral("job_num_%1-%2_folder.vorljob").arg(id).arg(qint64(QCoreApplication::applicationPid()));
        fFinal = fPending + QLatin1Char('/') + name;
        fPartial = fPending + QStringLiteral("/.") + name + QStringLiteral(".partial");
        return true;
    }

    QString fPending;
    QString fPreviousJobFolder;
    QString fPartial;
    QString fFinal;
    bool fMade { false };
    bool fCompleted { false };
    // The image copies are flushed together when the job is complete.
    CopyFlushBatch fCopies;
};

// How a copy into the job folder ended.
enum class CopyResult { Copied, AlreadyThere, Failed };

// Copies the file `source` to `destination` in the job folder with its
// sidecar (the image's records go along), making the folders on the way.
// An existing destination is left as it is.
CopyResult CopyIntoJob(const QString& source, const QString& destination)
{
    NSLog("Source Copy Path = %s, destination Copy Path = %s", qUtf8Printable(source), qUtf8Printable(destination));
    const QFileInfo target(destination);
    const QString folderPath = target.absolutePath();
    if (!QDir().mkpath(folderPath)) {
        NSLog("The folder %s could not be made", qUtf8Printable(folderPath));
        return CopyResult::Failed;
    }
    if (target.exists() || target.isSymLink())
        return CopyResult::AlreadyThere;

    // The copy takes a Mac name; a name with characters MacRoman lacks
    // (which would come back as another name) is copied path to path.
    const std::string diskName = target.fileName().toStdString();
    std::string macName = DiskNameToMacName(diskName);
    if (MacNameToDiskName(macName) != diskName) {
        if (CopyItemToPath(source.toStdString(), destination.toStdString()))
            return CopyResult::Copied;
        return QFileInfo::exists(destination) ? CopyResult::AlreadyThere : CopyResult::Failed;
    }
    FSSpec from {};
    FSSpec folder {};
    if (source.isEmpty() || PathToFSSpec(source.toStdString(), &from) != noErr
        || PathToFSSpec(folderPath.toStdString(), &folder) != noErr) {
        NSLog("%s cannot be copied: it or the folder %s is missing", qUtf8Printable(source), qUtf8Printable(folderPath));
        return CopyResult::Failed;
    }
    std::vector<char> name(macName.begin(), macName.end());
    name.push_back('\0');
    if (doNSCopyTheFile(&from, &folder, name.data(), false))
        return CopyResult::Copied;
    return QFileInfo::exists(destination) ? CopyResult::AlreadyThere : CopyResult::Failed;
}

// --- The image being printed ----------------------------------------------------------------------

struct CurrentImage {
    QString path;
    FSSpec file {};
    bool hasFile { false };
};

// The images a job prints, handed to the input handler as printed
// (PostProcessFile) only once the job stands complete in the pending
// folder: a job that could not be written counts no image.
class PrintedImages {
public:
    void Add(short index) { fIndexes.push_back(index); }
    void HandOver() const
    {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            for (short index : fIndexes)
                handler->PostProcessFile(index);
    }

private:
    std::vector<short> fIndexes;
};

// The image at `index` of the sitting (printed first of all).
CurrentImage TakeImage(short index, PrintedImages& printed)
{
    CurrentImage current;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !handler->GetFileList() || index < 1 || index > handler->GetNumberOfFiles())
        return current;
    printed.Add(index);
    TImageFileObject* image = handler->GetFileList()->GetImage(index);
    current.path = imageFilePath(image);
    if (image && image->GetFile()) {
        image->GetFile()->GetFileSpec(current.file);
        current.hasFile = true;
    }
    return current;
}

// The image at the window's current index.
CurrentImage TakeCurrentImage(PreviewWindowForPrinting* window, PrintedImages& printed)
{
    return TakeImage(window->GetCurrentImageInOperationsWindow(), printed);
}

// The image node of the keyed page in `mode` when the page holds exactly
// one image object.
bool SingleImageNode(PreviewWindowForPrinting* window, short mode, DropImageNodeRects& rects)
{
    if (!window || !IsKeyMode(mode))
        return false;
    TView* main = window->GetPreviewMainView(mode);
    DropPageForLayout* page = main ? AsDropPage(main->FindSubView(MakeOSType("view"))) : nullptr;
    if (!page || page->GetNumberOfCertainObject(MakeOSType("imag")) != 1)
        return false;
    return GetDropImageNodeRects(page->GetFirstViewOfType(kDropImageNodeID), &rects);
}

// The turn of the image as its chroma-key record gives it: "radians" and
// "degrees" ("%f"); no record leaves "radians" empty and "degrees" 0.
void AddRotation(PlistValue& job, const CurrentImage& image)
{
    const auto props = std::make_unique<tCKImageProperties>();
    if (!image.hasFile || !loadCKPropertiesFromFile(image.file, props.get())) {
        job.insert(QStringLiteral("radians"), QString());
        job.insert(QStringLiteral("degrees"), QString::asprintf("%f", 0.0));
        return;
    }
    double degrees = 0;
    if (props->keySettings.angleDirection == 1)
        degrees = 360 - props->keySettings.angle;
    else if (props->keySettings.angleDirection == 2)
        degrees = props->keySettings.angle;
    // The processor reads the radians as a float.
    const float radians = float(degrees * M_PI / 180.0);
    job.insert(QStringLiteral("radians"), QString::asprintf("%f", double(radians)));
    job.insert(QStringLiteral("degrees"), QString::asprintf("%f", degrees));
}

// The image part of the job description: the current image's relative
// path, the chroma-key template, the crop, the turn and the node's
// rectangles.
PlistValue ImageDescription(const CurrentImage& image, PreviewWindowForPrinting* window, const QString& ckPath)
{
    PlistValue job = PlistValue::Dictionary();
    job.insert(QStringLiteral("imagePath"), JobRelativeImagePath(image.path));
    job.insert(QStringLiteral("CKpath"), ckPath);
    job.insert(QStringLiteral("croprect"), GetTheCropRect(image.path, window));
    AddRotation(job, image);
    const QStringList rects = GetDestinationRects(window);
    if (rects.size() == 2) {
        job.insert(QStringLiteral("croppedDestinationRect"), rects.at(0));
        job.insert(QStringLiteral("maxDestinationRect"), rects.at(1));
    }
    return job;
}

// A chroma-key template written as XML into the job: "CKpath"
// (CKTemplates/<category>/<name>.xml) and the job-relative path of the
// file; both empty when there is none (the window's outside the keyed
// modes).
struct CKTemplateInJob {
    QString ckPath;
    QString relativePath;
    bool written { true }; // false: the job cannot carry it
};

CKTemplateInJob WriteCKTemplateFileIntoJob(const FSSpec& templateFile, const QString& imagePath)
{
    CKTemplateInJob written;
    std::string path;
    if (FSSpecToPath(templateFile, path) != noErr) {
        NSLog("The chroma-key template cannot be found: no template in the job");
        written.written = false;
        return written;
    }
    const QFileInfo file(Utf8(path));
    const QString name = file.dir().dirName() + QLatin1Char('/') + file.fileName() + QStringLiteral(".xml");
    written.ckPath = QStringLiteral("CKTemplates/") + name;
    written.relativePath = QStringLiteral("/Templates/CKTemplates/") + name;
    written.written = WriteCKTemplateAsXMlForPrinting(templateFile, written.relativePath, imagePath);
    if (!written.written)
        NSLog("The chroma-key template %s could not be written into the job", qUtf8Printable(name));
    return written;
}

CKTemplateInJob WriteCKTemplateIntoJob(PreviewWindowForPrinting* window, const QString& imagePath)
{
    return IsKeyMode(window->GetMode()) ? WriteCKTemplateFileIntoJob(window->GetTemplateSpec(), imagePath)
                                        : CKTemplateInJob {};
}

// Copies the images of the list (mode 2) and answers their relative paths;
// false when an image could not be copied.
bool CopyImagesIntoJob(const QStringList& images, QStringList& relativePaths)
{
    for (const QString& image : images) {
        if (!myCopyJobHelperFile(image, 2))
            return NotWritten("job images", QStringLiteral("the image ") + ImageName(image) + QStringLiteral(" could not be copied"));
        relativePaths.append(JobRelativeImagePath(image));
    }
    return true;
}

// Copies the images into the job and lists them under <allimages> or
// <markedimages>; false when one could not be copied.
bool CopyAndListImages(VorlXmlWriter& writer, const QStringList& images, bool all)
{
    QStringList relative;
    if (!CopyImagesIntoJob(images, relative))
        return false;
    if (all)
        writer.doWriteAllImages(relative);
    else
        writer.doWriteMarkedImages(relative);
    return true;
}

// The processor takes the job: started hidden when the print-server
// preferences ask for it and it does not run.
void HandOverToProcessor()
{
    LaunchSpoolerApp(true);
}

// Writes job.xml into the job folder, gives the folder its final name and
// hands the job over: the printed images count as printed and the processor
// takes the job. False, with nothing handed over, when a step failed.
bool FinishJob(const char* caller, VorlXmlWriter& writer, JobFolder& job, const PrintedImages& printed)
{
    if (gPrintJobPartsNotWritten.load() != 0)
        return NotWritten(caller, QStringLiteral("a graphic of its template could not be copied"));
    if (!writer.doEndXMLForSpoolerPackage(job.Path() + QStringLiteral("/job.xml")))
        return NotWritten(caller, QStringLiteral("its job description could not be written"));
    if (!job.Complete())
        return false;
    printed.HandOver();
    HandOverToProcessor();
    return true;
}

// The canvas current before a package job is current again afterwards
// (the keyed modes make the package's first canvas current meanwhile).
class CurrentCanvasScope {
public:
    CurrentCanvasScope()
        : fSaved(getCurrentCanvas())
    {
    }
    ~CurrentCanvasScope() { SetCurrentCanvas(fSaved); }
    CurrentCanvasScope(const CurrentCanvasScope&) = delete;
    CurrentCanvasScope& operator=(const CurrentCanvasScope&) = delete;

private:
    tNewCanvasSizesVersion14* fSaved;
};

} // namespace

QString TakeJobNotWrittenReason()
{
    return std::exchange(gJobNotWrittenReason, QString());
}

// --- Folders and copies ----------------------------------------------------------------------------

namespace {

// The pending folder of print server `server`, with the folder the alias
// resolved to (none for the exchange folder's).
QString PendingFolderOf(short server, FSSpec& folder, bool& resolved)
{
    const short aliasID = server == 1 ? kSpoolerFolderAliasID : kSpooler2FolderAliasID;
    std::string path;
    resolved = validateIfAliasHandle(&folder, aliasID) && FSSpecToPath(folder, path) == noErr && !path.empty();
    if (!resolved) {
        const QString fallback = Utf8(ExchangeFolderPath()) + QString::fromUtf8(kDefaultPendingFolder);
        NSLog("The print server %d folder (alias %d) is not found: jobs go to %s", server, aliasID,
              qUtf8Printable(fallback));
        return fallback;
    }
    return Utf8(path) + QStringLiteral("/Jobs/Pending");
}

// The newest change anywhere in the folder's tree.
std::filesystem::file_time_type NewestChangeIn(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::file_time_type newest = std::filesystem::last_write_time(folder, error);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code timeError;
        if (it->is_symlink(timeError))
            continue; // (its target's time is not the job's)
        const auto when = std::filesystem::last_write_time(it->path(), timeError);
        if (!timeError && when > newest)
            newest = when;
    }
    return newest;
}

bool IsPartialJobFolderName(const std::string& name)
{
    static const std::string kStart = ".job_num_";
    static const std::string kEnd = "_folder.vorljob.partial";
    return name.size() > kStart.size() + kEnd.size() && name.compare(0, kStart.size(), kStart) == 0
        && name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

} // namespace

int RemoveStaleJobFolders(long minAgeSeconds)
{
    int removed = 0;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (short server : { short(1), short(2) }) {
        FSSpec folder {};
        bool resolved = false;
        const std::filesystem::path pending = PendingFolderOf(server, folder, resolved).toStdString();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(pending, error)) {
            const std::string name = entry.path().filename().string();
            std::error_code kind;
            if (!IsPartialJobFolderName(name) || !entry.is_directory(kind) || entry.is_symlink(kind))
                continue;
            if (now - NewestChangeIn(entry.path()) < std::chrono::seconds(minAgeSeconds))
                continue; // a station may be writing it still
            std::error_code removeError;
            std::filesystem::remove_all(entry.path(), removeError);
            if (removeError) {
                NSLog("The unfinished job folder %s could not be removed: %s", entry.path().c_str(),
                      removeError.message().c_str());
                continue;
            }
            NoteFolderDeleted(entry.path().string());
            NSLog("The unfinished job folder %s of a station stopped while writing it was removed", entry.path().c_str());
            ++removed;
        }
        if (removed != 0)
            DropCatalogSnapshot(pending.string());
    }
    return removed;
}

QString getMySpoolerPath(short server)
{
    tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    FSSpec folder {};
    bool resolved = false;
    const QString pending = PendingFolderOf(server, folder, resolved);
    if (!resolved)
        return pending;
    NSLog("success");
    if (server == 1) {
        prefs->spoolerVRefNum = folder.vRefNum;
        prefs->spoolerDirID = SInt32(GetFolderDirID(folder));
    } else {
        prefs->spooler2VRefNum = folder.vRefNum;
        prefs->spooler2DirID = SInt32(GetFolderDirID(folder));
    }
    NSLog("my spooler path = %s", qUtf8Printable(pending.chopped(13)));
    return pending;
}

QString JobRelativeImagePath(const QString& imagePath)
{
    const QStringList parts = imagePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    // The root counts as a component: /IMG.jpg has two, so its file name
    // alone describes it; deeper images keep their two folders.
    const qsizetype components = parts.size() + (imagePath.startsWith(QLatin1Char('/')) ? 1 : 0);
    if (components <= 2)
        return parts.last();
    return parts.mid(std::max<qsizetype>(0, parts.size() - 3)).join(QLatin1Char('/'));
}

bool myCopyJobHelperFile(const QString& path, short mode)
{
    const QString job = currentJobFolder();
    if (mode == 1)
        return CopyIntoJob(path, job + QStringLiteral("/Images/") + QFileInfo(path).fileName()) != CopyResult::Failed;
    if (mode == 2) {
        // A picture whose data cannot be decoded would print blank.
        FSSpec file {};
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (handler && PathToFSSpec(path.toStdString(), &file) == noErr && handler->RefusesUndecodablePicture(file))
            return false;
        const QString relative = JobRelativeImagePath(path);
        const QStringList parts = relative.split(QLatin1Char('/'));
        if (relative.isEmpty() || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral("."))) {
            NSLog("%s names no image to copy", qUtf8Printable(path));
            return false;
        }
        const QString copy = job + QStringLiteral("/Images/") + relative;
        const CopyResult result = CopyIntoJob(path, copy);
        if (result == CopyResult::Failed)
            return false;
        return result == CopyResult::AlreadyThere || copyColorSettingsToDictionaryFile(copy);
    }
    const QString helpers = Utf8(StandardFolderPath(kApplicationSupportFolderType)) + QLatin1String(kHelperFilesFolder);
    return CopyIntoJob(helpers + path, job + path) != CopyResult::Failed;
}

bool copyColorSettingsToDictionaryFile(const QString& copyPath)
{
    FSSpec copy {};
    if (PathToFSSpec(copyPath.toStdString(), &copy) != noErr)
        return false;
    myCocoaImageColorAdjustInfo info {};
    if (!loadColorAdjustFromFile(copy, &info))
        return true; // nothing to tell the processor
    PlistValue settings = PlistValue::Dictionary();
    settings.insert(QStringLiteral("coloradjust"), myConvertCocoaImageColorAdjust(&info));
    QString error;
    if (!settings.WriteFile((copyPath + QStringLiteral(".plist")).toStdString(), 0644, &error)) {
        NSLog("The colour settings of %s could not be written: %s", qUtf8Printable(copyPath), qUtf8Printable(error));
        return false;
    }
    return true;
}

// --- Rectangles and sizes --------------------------------------------------------------------------

JobImageSize getMyImageSizeFromMetaData(const QString& imagePath)
{
    JobImageSize size;
    PlistValue options = PlistValue::Dictionary();
    options.insert(kCGImageSourceShouldAllowFloat, PlistValue::Boolean(true));
    options.insert(kCGImageSourceShouldCache, PlistValue::Boolean(true));
    CGImageSourceRef source = CGImageSourceCreateWithURL(QUrl::fromLocalFile(imagePath), options);
    if (!source) {
        NSLog("Could not read the image %s for its size", qUtf8Printable(imagePath));
        return size;
    }
    const PlistValue properties = CGImageSourceCopyPropertiesAtIndex(source, 0, options);
    CGImageSourceRelease(source);
    if (!properties.isDictionary()) {
        NSLog("Could not get the meta data of %s", qUtf8Printable(imagePath));
        return size;
    }
    const float width = float(properties.value(kCGImagePropertyPixelWidth).toInteger(0));
    const float height = float(properties.value(kCGImagePropertyPixelHeight).toInteger(0));
    const std::int64_t orientation = properties.value(kCGImagePropertyOrientation).toInteger(0);
    if (orientation == 0)
        NSLog("Could not get orientation from meta data ");
    const bool turned = orientation == 6 || orientation == 8;
    size.width = turned ? height : width;
    size.height = turned ? width : height;
    return size;
}

QString GetTheCropRect(const QString& imagePath, PreviewWindowForPrinting* window)
{
    const JobImageSize size = getMyImageSizeFromMetaData(imagePath);
    NSLog("The image %s is %.0f x %.0f pixels", qUtf8Printable(imagePath), double(size.width), double(size.height));
    if (!window)
        return QString();
    // The window's mode is the application's while the window is open.
    Rect source {};
    const short mode = window->GetMode();
    bool found = false;
    if (mode == 4) {
        found = window->GetOneUpSourceRect(source);
    } else if (IsKeyMode(mode)) {
        DropImageNodeRects rects;
        found = SingleImageNode(window, mode, rects);
        source = rects.source;
    }
    if (!found)
        return QString();
    // The preview is half the processor's scale.
    const Rect doubled { short(source.top * 2), short(source.left * 2), short(source.bottom * 2),
                         short(source.right * 2) };
    return NSStringFromRect(RectText(doubled));
}

QStringList GetDestinationRects(PreviewWindowForPrinting* window)
{
    DropImageNodeRects rects;
    if (!window || !SingleImageNode(window, window->GetMode(), rects))
        return {};
    return { NSStringFromRect(RectText(rects.destination)), NSStringFromRect(RectText(rects.extent)) };
}

// --- The jobs --------------------------------------------------------------------------------------

bool PrintCanvasAsXML(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType)
{
    return PrintCanvasAsXML2(templateXmlName, canvas, printerType);
}

bool PrintCanvasAsXML2(const QString& templateXmlName, tNewCanvasSizesVersion14* canvas, short printerType)
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (window && window->GetCurrentImageInOperationsWindow() < 1) {
        DisplayNormalMessage("Please select an image first");
        return false;
    }
    gJobNotWrittenReason.clear();
    if (!canvas)
        return NotWritten("PrintCanvasAsXML", QStringLiteral("there is no canvas"));
    JobModeScope jobMode;
    const short server = canvas->templateInfo.spoolerFolder == 2 ? 2 : 1;
    JobFolder job(getMySpoolerPath(server));
    const QStringList allImages = getAllMyFilesInAnArray();
    if (!job.Make())
        return false;
    if (!window)
        return NotWritten("PrintCanvasAsXML", QStringLiteral("the preview window is not open"));

    const QStringList marked = getMarkedFilesInAnArray();
    PrintedImages printed;
    const CurrentImage current = TakeCurrentImage(window, printed);
    VorlXmlWriter writer;
    writer.doWriteVorlHeader();
    const CKTemplateInJob ckTemplate = WriteCKTemplateIntoJob(window, current.path);
    if (!ckTemplate.written)
        return NotWritten("PrintCanvasAsXML", QStringLiteral("the chroma-key template could not be written"));
    if (!myCopyJobHelperFile(current.path, 2))
        return NotWritten("PrintCanvasAsXML",
                          QStringLiteral("the image ") + ImageName(current.path) + QStringLiteral(" could not be copied"));
    PlistValue description = ImageDescription(current, window, ckTemplate.ckPath);
    description.insert(QStringLiteral("canvas"), templateXmlName);
    writer.doWriteCanvasInfo(description);

    const templateInfo& info = canvas->templateInfo;
    if (!WriteTemplateAsXMl(info.templateFile))
        return NotWritten("PrintCanvasAsXML", QStringLiteral("the template ")
                                                  + Quoted(TemplateXmlFileName(info.templateFile).chopped(4))
                                                  + QStringLiteral(" could not be written"));

    const CStr255_AC canvasName(canvas->name);
    const tMediaTypePref media = getMediaInfo(printerType, canvasName);
    PlistValue output = MyCreateOutputDictionary(media, printerType);
    const short mode = info.templateMode1;
    output.insert(QStringLiteral("whattoprint"), mode == 2   ? QStringLiteral("marked")
                                                 : mode == 3 ? QStringLiteral("all")
                                                             : QStringLiteral("current"));
    if (info.pageOrientation == kCanvasPassPrinting) {
        const QString prefixes
            = QString::fromStdString(CStr255_AC(getMyKestrovanePrefs()->ferrotabprefixes.Data()).ToUtf8());
        if (!prefixes.isEmpty()) {
            output.insert(QStringLiteral("isferrotabprint"), QStringLiteral("YES"));
            output.insert(QStringLiteral("ferrotabprefixes"), prefixes);
        }
    }
    if (mode == 2 || mode == 3) {
        if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->GetFileList()) {
            const short count = handler->GetNumberOfFiles();
            for (short i = 1; i <= count; ++i) {
                const TImageFileObject* image = handler->GetFileList()->GetImage(i);
                if (mode == 3 || (image && image->IsImageMarked()))
                    printed.Add(i);
            }
        }
    }
    short quantity = 0;
    getPrintImageInfoDoPrintQuantity(&quantity);
    output.insert(QStringLiteral("quantity"), QString::number(quantity));
    if (IsPrintToFileType(printerType)) {
        FSSpec ckTemplateFile {};
        if (IsKeyMode(window->GetMode())) {
            ckTemplateFile = window->GetTemplateSpec();
        } else {
            static constexpr char kDummy[] = "dummyfile";
            ckTemplateFile.name[0] = UInt8(sizeof kDummy - 1);
            std::memcpy(ckTemplateFile.name + 1, kDummy, sizeof kDummy - 1);
        }
        getProcessorPrintToFileSettings(output, printerType, canvasName, info.templateFile, ckTemplateFile);
        getPrintToFileFolderPath(output, getPrint2FileMediaInfo(printerType, canvasName));
    }
    writer.writeOutputHeader(printerType, 1, output);
    writer.doWriteEndPackage();

    if (mode == 3 && !CopyAndListImages(writer, allImages, true))
        return false;
    if (mode == 2 && !marked.isEmpty() && !CopyAndListImages(writer, marked, false))
        return false;

    if (HasPrinterSettingsFile(printerType) && !fillInPrintJobVariables(printerType, *canvas, media))
        return NotWritten("PrintCanvasAsXML", QStringLiteral("the printer settings could not be written"));
    return FinishJob("PrintCanvasAsXML", writer, job, printed);
}

bool PrintPackageAsXML(short package)
{
    return PrintPackageAsXML2(package);
}

bool PrintPackageAsXML2(short package)
{
    gJobNotWrittenReason.clear();
    const QString pending = getMySpoolerPath(1);
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    // One picture keyed into its own template prints that picture in that
    // template, not what the window shows.
    const bool keyedPicture = RequestPrintsKeyedPicture();
    if (keyedPicture && RequestedKeyedPictureNumber() < 1) {
        const FSSpec& picture = gCurrentPrintHandler->GetKeyedPictureToPrint();
        NSLog("PrintPackageAsXML: %s is no longer in the sitting; no job written",
              CStr255_AC(picture.name).ToUtf8().c_str());
        DisplayNormalMessage(static_cast<const unsigned char*>(PictureGoneText(picture, " Its order was not printed.")));
        return false;
    }
    if (!keyedPicture && window && window->GetCurrentImageInOperationsWindow() < 1) {
        DisplayNormalMessage("Please select an image first");
        return false;
    }
    JobModeScope jobMode;
    JobFolder job(pending);
    const QStringList allImages = getAllMyFilesInAnArray();
    if (!job.Make())
        return false;
    if (!window)
        return NotWritten("PrintPackageAsXML", QStringLiteral("the preview window is not open"));

    CurrentCanvasScope canvasBefore;
    tPrintPackage record;
    if (!GetPackage(package, &record))
        return NotWritten("PrintPackageAsXML", QStringLiteral("there is no package %1").arg(package));
    if (!WritePackageToXML(package))
        return NotWritten("PrintPackageAsXML", QStringLiteral("the package file could not be written"));
    const QStringList marked = getMarkedFilesInAnArray();
    PrintedImages printed;
    const CurrentImage current
        = keyedPicture ? TakeImage(RequestedKeyedPictureNumber(), printed) : TakeCurrentImage(window, printed);
    QString upc = CStr255ToNSString(GetMyPackageUPC(package));
    if (upc.isEmpty())
        upc = QStringLiteral("???");

    VorlXmlWriter writer;
    writer.doWriteVorlHeader();
    // The package's first canvas is current while the chroma-key template
    // is exported (it takes that canvas's resolution).
    tNewCanvasSizesVersion14 firstCanvas;
    CKTemplateInJob ckTemplate;
    if (keyedPicture || IsKeyMode(window->GetMode())) {
        if (record.numOfItems > 0
            && getCanvasFromMasterList(record.items[0].printerType, record.items[0].canvasNumber, &firstCanvas))
            SetCurrentCanvas(&firstCanvas);
        FSSpec keyedTemplate = keyedPicture ? gCurrentPrintHandler->GetCKTemplateToPrint() : FSSpec {};
        if (keyedPicture && !IsExistingTemplateFile2(&keyedTemplate))
            return NotWritten("PrintPackageAsXML", QStringLiteral("the chroma-key template ")
                                                       + Quoted(CStr255ToNSString(CStr255_AC(keyedTemplate.name)))
                                                       + QStringLiteral(" cannot be found"));
        ckTemplate = keyedPicture ? WriteCKTemplateFileIntoJob(keyedTemplate, current.path)
                                  : WriteCKTemplateIntoJob(window, current.path);
        if (!ckTemplate.written)
            return NotWritten("PrintPackageAsXML", QStringLiteral("the chroma-key template could not be written"));
    }
    if (!myCopyJobHelperFile(current.path, 2))
        return NotWritten("PrintPackageAsXML",
                          QStringLiteral("the image ") + ImageName(current.path) + QStringLiteral(" could not be copied"));
    // The window's crop and node describe the picture it shows: a keyed
    // picture of its own takes its template's placing.
    PlistValue description = ImageDescription(current, keyedPicture ? nullptr : window, ckTemplate.ckPath);
    description.insert(QStringLiteral("packupc"), upc);
    description.insert(QStringLiteral("packname"), CStr255ToNSString(GetMyPackageName(package)));
    if (gCurrentPrintHandler)
        description.insert(QStringLiteral("printpackageqty"), QString::number(gCurrentPrintHandler->getMyPackageQty()));
    writer.doWritePackageInfo(description);
    if (!ckTemplate.relativePath.isEmpty())
        myCopyJobHelperFile(ckTemplate.relativePath, 0); // a helper file of that name, when there is one

    if (doesPackageHaveAllOrMarkedItems(package, kPackageAllItems) && !CopyAndListImages(writer, allImages, true))
        return false;
    if (doesPackageHaveAllOrMarkedItems(package, kPackageMarkedItems) && !marked.isEmpty()
        && !CopyAndListImages(writer, marked, false))
        return false;

    return FinishJob("PrintPackageAsXML", writer, job, printed);
}
