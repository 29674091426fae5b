#include "app/WebPrintJobs.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FolderCreation.h"
#include "foundation/ImageDownloadState.h"
#include "layout/PredefinedStrings.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/InputPrefs.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "print/CanvasPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "print/jobs/JobWriterState.h"
#include "printers/PackageStore.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "system/GeometryStrings.h"
#include "system/KeyedArchive.h"
#include "system/Log.h"
#include "system/URLConnection.h"
#include "system/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Shared by the main thread and the download threads; `receiver` (a
// main-thread object) is set and cleared on the main thread, read by the
// threads, all under `mutex`.
struct WebPrintHandOff {
    std::mutex mutex;
    QObject* receiver { nullptr };
};

namespace {

class HandOffReceiver : public QObject {
public:
    HandOffReceiver(std::shared_ptr<WebPrintHandOff> handOff, QObject* parent)
        : QObject(parent)
        , fHandOff(std::move(handOff))
    {
    }
    // From now on nothing is handed over; what was and has not run yet goes
    // with this object.
    ~HandOffReceiver() override
    {
        std::lock_guard<std::mutex> lock(fHandOff->mutex);
        fHandOff->receiver = nullptr;
    }

private:
    std::shared_ptr<WebPrintHandOff> fHandOff;
};

// The hand-off for the next download, its receiver made when missing (main
// thread).
const std::shared_ptr<WebPrintHandOff>& TheHandOff()
{
    static const std::shared_ptr<WebPrintHandOff> handOff = std::make_shared<WebPrintHandOff>();
    return handOff;
}

std::shared_ptr<WebPrintHandOff> CurrentHandOff()
{
    const std::shared_ptr<WebPrintHandOff>& handOff = TheHandOff();
    std::lock_guard<std::mutex> lock(handOff->mutex);
    if (!handOff->receiver)
        if (QCoreApplication* app = QCoreApplication::instance())
            handOff->receiver = new HandOffReceiver(handOff, app);
    return handOff;
}

QString Text(const PlistValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// A number, or a numeric string ("2").
long NumberOf(const PlistValue& value)
{
    if (value.isString())
        return value.toString().trimmed().toLong();
    return static_cast<long>(value.toInteger());
}

// The job's quantity: 1 when it gives none; a whole number from 1 to the
// station's most prints (a number, or digits with blanks around them);
// 0 for any other value, which the job is refused for.
long QuantityOf(const PlistValue& job)
{
    if (!job.contains("quantity"))
        return 1;
    const PlistValue& value = job.value("quantity");
    long quantity = 0;
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty() || text.size() > 9
            || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return 0;
        quantity = text.toLong();
    } else if (value.type() == PlistValue::Type::Integer) {
        const std::int64_t number = value.toInteger();
        quantity = number >= 1 && number <= kMaxPrintQuantity ? long(number) : 0;
    } else if (value.type() == PlistValue::Type::Real) {
        const double number = value.toReal();
        quantity = number >= 1 && number <= kMaxPrintQuantity && number == double(long(number)) ? long(number) : 0;
    } else {
        return 0;
    }
    return quantity >= 1 && quantity <= kMaxPrintQuantity ? quantity : 0;
}

// The quantity as the job gave it, for its answer.
QString QuantityText(const PlistValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.type() == PlistValue::Type::Integer)
        return QString::number(value.toInteger());
    if (value.type() == PlistValue::Type::Real)
        return QString::number(value.toReal());
    return QStringLiteral("(no number)");
}

CStr255_AC PrintCode(const QString& code)
{
    return CStr255_AC::FromUtf8(code.toStdString());
}

// A copy that shares no container with `value`: what the download thread
// holds is its own.
PlistValue DeepCopy(const PlistValue& value)
{
    if (value.isDictionary()) {
        PlistValue copy = PlistValue::Dictionary();
        for (std::size_t i = 0; i < value.count(); ++i)
            copy.insert(value.keyAt(i), DeepCopy(value.valueAt(i)));
        return copy;
    }
    if (value.isArray()) {
        PlistValue copy = PlistValue::Array();
        for (std::size_t i = 0; i < value.count(); ++i)
            copy.append(DeepCopy(value.at(i)));
        return copy;
    }
    return value;
}

// Runs `step` on the main thread, without waiting; dropped once the
// application has quit.
void OnMainThread(const std::shared_ptr<WebPrintHandOff>& handOff, std::function<void()> step)
{
    std::lock_guard<std::mutex> lock(handOff->mutex);
    if (!handOff->receiver) {
        NSLog("Web print job: the application has quit; the downloaded job is dropped");
        return;
    }
    QMetaObject::invokeMethod(handOff->receiver, std::move(step), Qt::QueuedConnection);
}

void Reply(PlistValue job, const QString& status)
{
    job.insert("status", PlistValue(status));
    mySendNotificationToWebServerAppWithDictionary(job);
}

void ReplyErrorOnMainThread(const std::shared_ptr<WebPrintHandOff>& handOff, PlistValue job, const char* error)
{
    job.insert("error", PlistValue(error));
    OnMainThread(handOff, [job = DeepCopy(job)] { ImageDownloadController::errorNotification(job); });
}

double SettingSeconds(const char* key, double fallback)
{
    const PlistValue value = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(key));
    const double seconds = value.isString() ? value.toString().toDouble() : value.toReal(0);
    return seconds > 0 ? seconds : fallback;
}

// The day's download folder, made when missing; null when it cannot be had.
QString DayFolderPath()
{
    FSSpec station {};
    createNewFolder(CStr31_AC(kPrintStationFolderName), appvRefNum, appDirID, &station);
    if (station.parID == -9999)
        return QString();
    FSSpec day {};
    createNewFolder(CStr31_AC(getCurrentDateString(0)), station.vRefNum, station.parID, &day);
    if (day.parID == -9999)
        return QString();
    return FSSpecToNSStringPath(FSSpec { day.vRefNum, day.parID, {} });
}

// The URL as the web server sent it, with percent escapes added when it
// holds a space (the characters a URL may not hold, in UTF-8).
QString EscapedURL(const QString& url)
{
    if (!url.contains(QLatin1Char(' ')))
        return url;
    return QString::fromLatin1(QUrl::toPercentEncoding(url, QByteArrayLiteral(":/?#[]@!$&'()*+,;=~")));
}

bool AddFile(TVORLFileHandler& handler, const QString& path)
{
    FSSpec file {};
    if (path.isEmpty() || PathToFSSpec(path.toStdString(), &file) != noErr)
        return false;
    handler.AddFileToList(file);
    return true;
}

// The print code, with "LS" for a landscape image when the barcode
// application asks for it.
QString PrintCodeFor(const PlistValue& job, const QString& downloadedPath)
{
    QString code = Text(job.value("printcode"));
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    if (!prefs || prefs->appendLSSuffix == 0 || downloadedPath.isEmpty())
        return code;
    const PlistValue properties = getImageProperty(downloadedPath);
    double width = properties.value("displayPixelWidth").toReal();
    double height = properties.value("displayPixelHeight").toReal();
    const PlistValue& ticket = job.value("ticket");
    const PlistValue& crop = ticket.value("crops").value("ostrelcrop1");
    if (crop.isString()) {
        const NSRect rect = NSRectFromString(crop.toString());
        width = rect.size.width;
        height = rect.size.height;
        const long orientation = NumberOf(ticket.value("originalimageinfo").value("Orientation"));
        if (orientation == 6 || orientation == 8)
            std::swap(width, height);
    }
    if (width > height)
        code += QLatin1String("LS");
    return code;
}

// After the print (or instead of it): the downloaded file goes, and with it
// the path the print code consulted; the image list is emptied when no
// preview window shows it.
void CleanUpAfterPrint(const QString& downloadedPath)
{
    if (!downloadedPath.isEmpty()) {
        // With the file goes what the station noted about it beside it.
        FSSpec file {};
        if (PathToFSSpec(downloadedPath.toStdString(), &file) != noErr || FSpDelete(&file) != noErr)
            NSLog("Web print job: could not delete %s", qUtf8Printable(downloadedPath));
    }
    setLastDownLoadedFilePath(QString());
    if (!GetPreviewImageWindow())
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->ClearFileList();
}

// A web job carries no order number of its own: it is known by what it
// asks for (the server's image and the order's image path, group code,
// print code and quantity, and an id when the sender gives one).
QString JobIdentity(const PlistValue& job)
{
    const PlistValue& original = job.value("originalxmljob");
    QStringList parts { Text(job.value("printjobid")), Text(job.value("id")), Text(job.value("imageurl")),
                        Text(original.value("imagepath")), Text(original.value("imgcode")),
                        Text(job.value("printcode")), QString::number(QuantityOf(job)) };
    const PlistValue& images = job.value("allimages");
    for (std::size_t i = 0; i < images.count(); ++i)
        parts.append(Text(images.at(i)));
    return parts.join(QChar(0x1F));
}

// The jobs printed today, by their identity; forgotten when the day changes.
// Main thread only.
struct PrintedToday {
    QString day;
    std::set<QString> jobs;
};

PrintedToday& PrintedJobs()
{
    static PrintedToday printed;
    const QString today = QString::fromStdString(getCurrentDateString(0).ToUtf8());
    if (printed.day != today) {
        printed.day = today;
        printed.jobs.clear();
    }
    return printed;
}

// The jobs acknowledged while a download ran, in the order they came; each
// starts when the one before has handed its print to the main thread. Main
// thread only.
std::deque<PlistValue>& WaitingJobs()
{
    static std::deque<PlistValue> jobs;
    return jobs;
}

// Starts the download of the next waiting job unless one runs (main thread).
void StartNextWaitingJob()
{
    while (!WaitingJobs().empty() && !gRunningInThread) {
        const PlistValue next = std::move(WaitingJobs().front());
        WaitingJobs().pop_front();
        ImageDownloadController controller;
        if (controller.doSetupImageDownloadThread(next))
            return;
        Reply(next, QStringLiteral("Job could not be started by Vorl-X"));
    }
}

} // namespace

void doPrintWebServerAppNotifications(const PlistValue& userInfo)
{
    if (userInfo.contains("updatelistprintcodes")) {
        updatePackageNameDictionary(userInfo.value("updatelistprintcodes"));
        return;
    }
    PlistValue job = userInfo.value("printJob");
    if (!job.isDictionary()) {
        NSLog("my printJob subDictionary = nil");
        // The sender hears that its job was no job.
        Reply(PlistValue::Dictionary(), QStringLiteral("Job refused by Vorl-X: the printJob is no job dictionary"));
        return;
    }
    // Only the file this station downloads is ever deleted: a path the sender
    // puts into the job is not taken.
    job.remove("imageLocalPath");

    getMyInputPrefs()->enableCustomerOrderMode = 0;
    getMyPreviewPrefs()->startupMode = 4;

    Reply(job, QStringLiteral("Job received"));
    // A quantity the station cannot print is refused before anything is
    // downloaded.
    if (QuantityOf(job) == 0) {
        NSLog("Web print job: quantity %s refused", qUtf8Printable(QuantityText(job.value("quantity"))));
        Reply(job, QStringLiteral("Quantity %1 refused by Vorl-X: a whole number from 1 to %2 is needed")
                       .arg(QuantityText(job.value("quantity")))
                       .arg(kMaxPrintQuantity));
        return;
    }
    // A job printed today already, offered again (its answer did not
    // reach the server), is not printed twice.
    if (PrintedJobs().jobs.count(JobIdentity(job)) != 0) {
        NSLog("Web print job: printed today already; not printed again");
        Reply(job, QStringLiteral("Job already processed by Vorl-X"));
        return;
    }
    if (job.value("text").isString())
        setPredefinedString(11, CStr255_AC::FromUtf8(job.value("text").toString().toStdString()));

    // One download at a time: a job that comes meanwhile waits its turn.
    WaitingJobs().push_back(DeepCopy(job));
    StartNextWaitingJob();
}

ImageDownloadController::Limits ImageDownloadController::CurrentLimits()
{
    Limits limits;
    const PlistValue bytes
        = UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kWebPrintMaximumImageBytesSetting));
    const double maximum = bytes.isString() ? bytes.toString().toDouble() : bytes.toReal(0);
    if (maximum >= 1)
        limits.maximumBytes = static_cast<std::size_t>(maximum);
    limits.connectTimeout = SettingSeconds(kWebPrintConnectTimeoutSetting, kDefaultWebPrintConnectTimeout);
    limits.timeout = SettingSeconds(kWebPrintTimeoutSetting, kDefaultWebPrintTimeout);
    return limits;
}

bool ImageDownloadController::doSetupImageDownloadThread(const PlistValue& job)
{
    if (gRunningInThread.exchange(true)) {
        NSLog("Already running???");
        return false;
    }
    try {
        std::thread(&ImageDownloadController::doSetupRunImageDLThread, DeepCopy(job), CurrentLimits(), CurrentHandOff())
            .detach();
    } catch (const std::system_error& error) {
        NSLog("Web print job: the download thread could not be started: %s", error.what());
        gRunningInThread = false;
        return false;
    }
    return true;
}

void ImageDownloadController::doSetupRunImageDLThread(PlistValue job, Limits limits,
                                                     std::shared_ptr<WebPrintHandOff> handOff)
{
    // Every end of the thread lets the next job in: the next waiting job
    // starts on the main thread after this one's print step.
    struct ClearFlag {
        const std::shared_ptr<WebPrintHandOff>& handOff;
        ~ClearFlag()
        {
            gRunningInThread = false;
            OnMainThread(handOff, [] { StartNextWaitingJob(); });
        }
    } clearFlag { handOff };
    try {
        issueDownloadFileCommand(job, limits, handOff);
    } catch (const std::exception& error) {
        NSLog("Web print job: the download ended with %s", error.what());
    }
}

void ImageDownloadController::issueDownloadFileCommand(const PlistValue& job, const Limits& limits,
                                                       const std::shared_ptr<WebPrintHandOff>& handOff)
{
    const short package = getPackageNumberFromUPC(PrintCode(Text(job.value("printcode"))));
    if (package >= 1 && package <= GetNumberOfPackages()) {
        tPrintPackage record {};
        if (GetPackage(package, &record) && record.flashCardAll != 0) {
            OnMainThread(handOff, [job = DeepCopy(job)] { printImage(job, QString()); });
            return;
        }
    }

    const QString url = Text(job.value("imageurl"));
    if (url.isEmpty()) {
        NSLog("Web print job without an image URL");
        ReplyErrorOnMainThread(handOff, job, "noImageURL");
        return;
    }
    const PlistValue& original = job.value("originalxmljob");
    if (!original.isDictionary()) {
        NSLog("Web print job without its original job");
        ReplyErrorOnMainThread(handOff, job, "noImagePath");
        return;
    }
    // The file is named by the last component of the web's image path; a
    // name that would not stay inside the day's folder is refused.
    const QString fileName = Text(original.value("imagepath")).section(QLatin1Char('/'), -1);
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QChar(0))) {
        NSLog("Web print job: no file name in the image path");
        ReplyErrorOnMainThread(handOff, job, "noImagePath");
        return;
    }

    const QString folder = DayFolderPath();
    if (folder.isEmpty()) {
        NSLog("Web print job: the folder %s of the application folder cannot be made", kPrintStationFolderName);
        return;
    }
    const QString savePath = folder + QLatin1Char('/') + fileName;

    const QString escaped = EscapedURL(url);
    const QUrl address(escaped, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty()) {
        Reply(job, QStringLiteral("NSURL URLWithString failed for ") + url);
        return;
    }
    // Only a web address is fetched: the job's sender never gets a local
    // file (file://) or any other scheme read.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        NSLog("Web print job: %s is no http or https address", qUtf8Printable(url));
        ReplyErrorOnMainThread(handOff, job, "invalidImageURL");
        return;
    }

    QString error;
    bool downloadFailed = false;
    if (!DownloadToFile(escaped, savePath, limits, &error, &downloadFailed)) {
        if (downloadFailed) {
            NSLog("An error occured downloading image, error = %s", qUtf8Printable(error));
            ReplyErrorOnMainThread(handOff, job, "invalidImageURL");
        } else {
            NSLog("Web print job: the image could not be saved as %s: %s", qUtf8Printable(savePath),
                  qUtf8Printable(error));
            Reply(job, QStringLiteral("Image could not be saved by Vorl-X"));
        }
        return;
    }
    PlistValue downloaded = job;
    downloaded.insert("imageLocalPath", PlistValue(savePath));
    OnMainThread(handOff, [downloaded = DeepCopy(downloaded), savePath] { printImage(downloaded, savePath); });
}

bool ImageDownloadController::DownloadToFile(const QString& url, const QString& savePath, const Limits& limits,
                                            QString* error, bool* downloadFailed)
{
    NSError failure;
    if (NSDownloadURLToFile(url, savePath.toStdString(), limits.maximumBytes, &failure, limits.timeout,
                            limits.connectTimeout))
        return true;
    if (error)
        *error = failure.localizedDescription();
    if (downloadFailed)
        *downloadFailed = failure.code != NSURLErrorCannotWriteToFile;
    return false;
}

void ImageDownloadController::printImage(PlistValue job, const QString& downloadedPath)
{
    const QString identity = JobIdentity(job); // (as it came: its image lists go below)
    const QString code = PrintCodeFor(job, downloadedPath);
    const short package = getPackageNumberFromUPC(PrintCode(code));
    const long quantity = QuantityOf(job);

    QString status;
    if (package == -1) {
        NSLog("No package defined for printcode %s", qUtf8Printable(code));
        status = QStringLiteral("No Package Defined for Printcode ") + code;
    } else {
        switch (validatePackageNumber(package)) {
        case 1001:
            status = QStringLiteral("Package with printcode %1 does not contain any items").arg(code);
            break;
        case 1002:
            status = QStringLiteral("Package with printcode %1 contains an item that points to an invalid template file")
                         .arg(code);
            break;
        case 1003:
            status = QStringLiteral("Package with printcode %1 needs more marked images than are marked").arg(code);
            break;
        default:
            break;
        }
    }
    if (!status.isEmpty()) {
        Reply(job, status);
        return;
    }

    TVORLFileHandler* handler = getCurrentInputHandler();
    tPrintPackage record {};
    GetPackage(package, &record);
    if (handler) {
        if (record.flashCardAll != 0) {
            PlistValue images = job.value("allimages");
            if (!images.isArray())
                images = job.value("originalxmljob").value("allimages");
            for (std::size_t i = 0; i < images.count(); ++i) {
                QString path = Text(images.at(i));
                // Only the test for a video is made without regard to case:
                // the file is opened by the name it has.
                const QString lower = path.toLower();
                if (lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".mov")))
                    path += QLatin1String(".jpg");
                AddFile(*handler, path);
            }
        } else {
            AddFile(*handler, downloadedPath);
        }
    }
    if (!handler || handler->GetNumberOfFiles() == 0) {
        Reply(job, QStringLiteral("No valid Image File was found, allimages array missing"));
        return;
    }

    if (job.value("originalxmljob").isDictionary())
        handler->SetGroupCode(CStr255_AC::FromUtf8(Text(job.value("originalxmljob").value("imgcode")).toStdString()));

    // The job travels to the layouts as the customer's data, without its
    // image list.
    job.remove("allimages");
    if (job.value("originalxmljob").isDictionary()) {
        PlistValue original = job.value("originalxmljob");
        original.remove("allimages");
        job.insert("originalxmljob", original);
    }
    QString archiveError;
    const QByteArray archive = ArchivedDataWithRootObject(ArchivedObjectFromPlistValue(job, true), &archiveError);
    if (archive.isEmpty())
        NSLog("Web print job: the job could not be archived: %s", qUtf8Printable(archiveError));
    if (static_cast<std::size_t>(archive.size()) > kWebPrintJobBufferBytes) {
        NSLog("Web print job: its data (%lld bytes) exceed the %zu bytes the layouts take", qlonglong(archive.size()),
              kWebPrintJobBufferBytes);
        CleanUpAfterPrint(downloadedPath);
        Reply(job, QStringLiteral("Job data too large for Vorl-X"));
        return;
    }

    short result = 0;
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_PackageDirect, true, false);
        request.SetPackageQuantity(short(quantity));
        request.SetQuantityAsked(true);
        request.SetPackageNumberToPrint(package);
        request.SetImageNumberToPrint(handler->GetNumberOfFiles());
        std::vector<char> buffer(kWebPrintJobBufferBytes, '\0');
        std::memcpy(buffer.data(), archive.constData(), static_cast<std::size_t>(archive.size()));
        handler->SetCurrentDictionaryBuffer(buffer.data(), buffer.size());
        setLastDownLoadedFilePath(downloadedPath.isEmpty() ? QString() : downloadedPath);
        result = request.PrintPackageSpecial();
    }
    handler->ResetCurrentDictionaryBuffer();
    CleanUpAfterPrint(downloadedPath);
    if (PackagePrintFailed(result)) {
        NSLog("Web print job: package %d with printcode %s was not printed (%d)", package, qUtf8Printable(code),
              int(result));
        Reply(job, QStringLiteral("Package could not be printed by Vorl-X"));
        return;
    }
    PrintedJobs().jobs.insert(identity);
    Reply(job, QStringLiteral("Job processed by Vorl-X"));
}

void ImageDownloadController::errorNotification(const PlistValue& job)
{
    mySendNotificationToWebServerAppWithDictionary(job);
}

void CloseWebPrintJobHandOff()
{
    QObject* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(TheHandOff()->mutex);
        receiver = TheHandOff()->receiver;
    }
    delete receiver; // closes the hand-off as it goes
}

void ConnectWebPrintJobs()
{
    siblingMessageHooks().printWebServerMessage = doPrintWebServerAppNotifications;
}
