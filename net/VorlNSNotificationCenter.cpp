/*
 * Carries messages between this program and its companion applications over the session bus.
 * setup() registers a bus listener and an in-process observer, and both call back into the object
 * until its destructor removes them. A bus message first has its claimed sender checked against
 * the connection that sent it, then passes the refusal hook, and then reaches the handler for that
 * sender. The handlers reach the rest of the program through the shared siblingMessageHooks(), so
 * a hook has to be filled in before the messages that need it arrive. The sending functions need
 * no centre object: they build a dictionary and give it to post().
 */
#include "net/VorlNSNotificationCenter.h"

#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Kwelta_SecureSettings.h"
#include "prefs/PackageEntries.h"

#include "files/Files.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Companions.h"
#include "system/Log.h"
#include "system/NotificationCenter.h"
#include "system/Notifications.h"
#include "system/SysBeep.h"

#include <QStringDecoder>

#include <chrono>
#include <string_view>

namespace {

constexpr const char* kNotificationObject = "test";
constexpr const char* kNoSenderAppMessage = "=======NO SENDER APP================";
constexpr const char* kNoActionKeyMessage = "=======NO ACTION KEY================";
// Any sender whose name begins with these 14 characters is the processor.
constexpr std::string_view kProcessorPrefix = "Vorl-Processor";
constexpr OSType kPreviewWindowID = MakeOSType("prev");

// The comparison is case-sensitive and ignores what follows the prefix: "Vorl-Processor 2.app"
// matches, while "Vorl-Process.app" does not. A name shorter than the prefix fails the size test.
bool isProcessorName(const QString& senderApp)
{
    const std::string name = senderApp.toStdString();
    return name.size() >= kProcessorPrefix.size() && name.compare(0, kProcessorPrefix.size(), kProcessorPrefix) == 0;
}

// Whether the bus connection `busSender` is the companion `senderApp` names:
// it owns that companion's bus name (for the processor, the bus name of one of
// the registry's processors).
bool senderIsThatCompanion(const std::string& busSender, const QString& senderApp)
{
    // Outside the processors the claimed name itself must be owned by the connection, so one
    // companion cannot speak under another's name.
    if (!isProcessorName(senderApp))
        return BusSenderOwnsCompanionName(busSender, senderApp.toStdString());
    // For a processor the exact claimed name is not compared. A message signed "Vorl-Processor
    // 2.app" passes when its connection owns the bus name of any registry entry with the prefix;
    // with no such entry it is refused.
    for (const CompanionApp& app : GetCompanionApps()) {
        if (app.name.compare(0, kProcessorPrefix.size(), kProcessorPrefix) == 0
            && BusSenderOwnsCompanionName(busSender, app.name))
            return true;
    }
    return false;
}

// Tests that the window exists, not that it is in front or visible.
bool isPreviewWindowOpen()
{
    return FindWindowWithIdentifier(kPreviewWindowID) != nullptr;
}

// Calling an empty std::function throws, so the hook is tested first. An unconnected hook thus
// reads as "no": notifications are not refused, no sitting is starting and no capture mode is on.
bool hookAnswers(const std::function<bool()>& hook)
{
    return hook && hook();
}

QString describe(const PlistValue& value)
{
    if (value.isNull())
        return QStringLiteral("(null)");
    return QString::fromUtf8(value.ToXml());
}

// A length-prefixed string read as a zero-terminated byte string: up to its
// first NUL byte.
std::string_view untilNul(const CStr255_AC& text)
{
    const std::string_view bytes = text.Bytes();
    // Without a NUL, find gives npos and substr keeps the whole text; the bytes "AB", NUL, "CD"
    // give "AB". The result is a view that owns nothing, so it must not outlive the text.
    return bytes.substr(0, bytes.find('\0'));
}

// The bytes as UTF-8; bytes that are no UTF-8 are read as Mac OS Roman, so
// that the message still carries the text.
QString utf8Text(const CStr255_AC& text)
{
    const std::string_view bytes = untilNul(text);
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call only prepares the decoding, which runs when the result is converted to QString.
    // Keep the explicit type: with auto, hasError() below would be asked before anything was
    // decoded.
    const QString decoded = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!decoder.hasError())
        return decoded;
    // The whole text is read again, not just the bad bytes. A lone byte 0x8E, for example, is no
    // valid UTF-8 and becomes an e with an acute accent.
    return QString::fromStdString(CStr255_AC::FromBytes(bytes).ToUtf8());
}

// Makes no attempt at UTF-8, unlike utf8Text: the bytes C3 A9 come out here as two characters,
// there as one accented e. Use the one that fits how the string was filled.
QString macRomanText(const CStr255_AC& text)
{
    return QString::fromStdString(CStr255_AC::FromBytes(untilNul(text)).ToUtf8());
}

// A message's user information: "senderApp" first.
PlistValue messageFromThisApplication()
{
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderApp", PlistValue(getApplicationName()));
    return info;
}

// The handlers here look for the same "action" key in the messages they receive.
PlistValue actionMessage(const char* action)
{
    PlistValue info = messageFromThisApplication();
    info.insert("action", PlistValue(action));
    return info;
}

PlistValue stringArray(const QStringList& strings)
{
    PlistValue array = PlistValue::Array();
    for (const QString& string : strings)
        array.append(PlistValue(string));
    return array;
}

// A failed posting is only logged. Nothing is returned, so the sending functions cannot tell their
// callers that a message was lost.
void post(const char* name, const PlistValue& info, NotificationPosting how = NotificationPosting::kPostOnInterfaceThreadWaiting,
          const char* object = kNotificationObject)
{
    if (!PostDistributedNotification(QString::fromLatin1(name), QString::fromLatin1(object), info, how))
        NSLog("The notification %s could not be posted", name);
}

// The folder of the current sitting as a path; "" without one.
QString currentSittingFolderPath()
{
    if (sittingFSSpec.parID == kUnsetDirID)
        return QString();
    // Works on a copy, because the name is cleared next and the shared sittingFSSpec must keep its
    // own. With a name length of 0 the record stands for the directory parID itself instead of an
    // item inside it.
    FSSpec folder = sittingFSSpec;
    folder.name[0] = 0;
    std::string path;
    if (FSSpecToPath(folder, path) != noErr)
        return QString();
    return QString::fromStdString(path);
}

} // namespace

// Falls back to the executable's name when the bundle has no CFBundleName. With neither, the
// result is just ".app", never an empty string.
QString getApplicationName()
{
    std::string name = GetBundleInfoString("CFBundleName");
    if (name.empty())
        name = GetBundleInfoString("CFBundleExecutable");
    return QString::fromStdString(name) + QStringLiteral(".app");
}

// The one set of hooks is created at the first call and handed out by reference, so start-up code
// can fill it before any centre exists.
SiblingMessageHooks& siblingMessageHooks()
{
    static SiblingMessageHooks hooks;
    return hooks;
}

// ---- The centre ---------------------------------------------------------------

VorlNSNotificationCenter::VorlNSNotificationCenter() = default;

// The children are quit while their launcher still exists, then it is released. The observer and
// the listener hold callbacks that use this object, so both must be gone before its members are.
// An observer number of -1 means that setup() never registered one.
VorlNSNotificationCenter::~VorlNSNotificationCenter()
{
    destroyListerForChildApps();
    fChildren.reset();
    if (fLocalObserver >= 0)
        NSNotificationCenter::defaultCenter().removeObserver(fLocalObserver);
    fListener.reset();
}

void VorlNSNotificationCenter::setup()
{
    // A second call must change nothing: it would overwrite fLocalObserver, and the first observer
    // could then no longer be removed and would outlive the object.
    if (fListener)
        return;
    // The listener hears every notification on the bus; only the two names
    // the companions post under are taken.
    fListener = std::make_unique<NotificationListener>(
        [this](const std::string& sender, const QString& name, const QString& object, const PlistValue& userInfo) {
            if (name == QLatin1String(sVorlSalesStationNotification) || name == QLatin1String(sVorlXNotification))
                handleDistributedNotificationA(sender, object, userInfo);
        });
    fLocalObserver = NSNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kVorlLocalNotificationA),
        [this](const QString&, const QString& object, const PlistValue& userInfo) { handleLocalNotificationA(object, userInfo); });
}

void VorlNSNotificationCenter::handleDistributedNotificationA(const std::string& busSender, const QString& object,
                                                              const PlistValue& userInfo)
{
    // Anything on the bus can post under these names: who sent it is checked
    // before anything else is done, the log holds only what came and its
    // size, and a flood of messages fills neither the log nor the speaker.
    const bool noted = fMessageLog.Admit();
    // The object comes from the bus and may be of any length, so at most 64 characters of it reach
    // the log.
    const QString shownObject = object.left(64);
    const std::size_t bytes = userInfo.isNull() ? 0 : static_cast<std::size_t>(userInfo.ToXml().size());
    // Anything but a dictionary yields a null value here and is dropped by the next test. Past
    // that test userInfo is known to be a dictionary, and the handlers below rely on this when
    // they look up keys.
    const PlistValue& senderValue = userInfo.isDictionary() ? userInfo.value("senderApp") : PlistValue();
    if (!senderValue.isString()) {
        if (noted)
            NSLog("Notification %s (%zu bytes) dropped: %s", qUtf8Printable(shownObject), bytes, kNoSenderAppMessage);
        return;
    }
    const QString senderApp = senderValue.toString();
    // From here on senderApp can be used to choose a handler, because it has been matched with the
    // connection.
    if (!senderIsThatCompanion(busSender, senderApp)) {
        if (noted)
            NSLog("Notification %s (%zu bytes) dropped: the sender %s is not %s", qUtf8Printable(shownObject), bytes,
                  busSender.c_str(), qUtf8Printable(senderApp.left(64)));
        return;
    }
    // Admit() was asked once, before the checks, so dropped messages count towards the limit too.
    // When it says no, the message is still handled, only without log line and beep.
    if (noted) {
        NSLog("handleDistributedNotificationA object: %s, %zu bytes from %s", qUtf8Printable(shownObject), bytes,
              qUtf8Printable(senderApp.left(64)));
        SysBeep(1);
    }

    SiblingMessageHooks& hooks = siblingMessageHooks();
    // Refusal comes after the logging, so a refused message still leaves a trace but reaches no
    // handler.
    if (hookAnswers(hooks.notificationsRefused))
        return;

    // Each test is made on its own.
    auto route = [&](const std::function<void(const PlistValue&)>& handler, const char* what) {
        if (handler)
            handler(userInfo);
        else
            NSLog("Notification from %s dropped: nothing handles %s messages", qUtf8Printable(senderApp), what);
    };
    if (senderApp == QLatin1String("Vorl-SalesStation.app"))
        doSalesAppNotifications(userInfo.value("action").toString());
    // Both senders share one handler, which gets the whole user information and can tell them
    // apart by "senderApp".
    if (senderApp == QLatin1String("Vorl-EmailEntry.app") || senderApp == QLatin1String("VorlBrowser.app"))
        route(hooks.emailEntryMessage, "e-mail entry");
    if (senderApp == QLatin1String("Vorl-Previewer.app"))
        doPreviewerAppNotifications(userInfo);
    if (senderApp == QLatin1String("Vorl-Mullox.app"))
        route(hooks.printWebServerMessage, "print web server");
    if (senderApp == QLatin1String("Vorl-PrintStation.app")) {
        // The print station is ignored while the preview window is open, although
        // "Vorl-Mullox.app", which uses the same hook, is not.
        if (isPreviewWindowOpen())
            NSLog("Ignoring Vorl-PrintStation notifications while in operations window");
        else
            route(hooks.printWebServerMessage, "print station");
    }
    if (senderApp == QLatin1String("Vorl-Video.app"))
        doVideoAppNotifications(userInfo);
    // Capture messages count only during a start-sitting state with the preview window open and
    // their capture mode on. Otherwise they go no further than the general log line. The two modes
    // are tested separately, so both may be on.
    const bool sitting = hookAnswers(hooks.isStartSitting) && isPreviewWindowOpen();
    if (sitting && hookAnswers(hooks.isNewNikonAppEnabled)) {
        NSLog("receiving notifications from Nikon Camera App");
        if (senderApp == QLatin1String("VorlNikonCapture.app"))
            doNikonAppNotifications(userInfo);
    }
    if (sitting && hookAnswers(hooks.isNewCanonAppEnabled)) {
        NSLog("receiving notifications from Canon Camera App");
        if (senderApp == QLatin1String("VorlCanonCapture.app"))
            doCanonAppNotifications(userInfo);
    }
    if (isProcessorName(senderApp))
        doVorlProcessorAppNotifications(userInfo);
}

// Needs no sender check, as these messages come from inside the process; the user information is
// therefore logged in full, unlike that of bus messages.
void VorlNSNotificationCenter::handleLocalNotificationA(const QString& object, const PlistValue& userInfo)
{
    NSLog("handleLocalNotificationA object: %s", qUtf8Printable(object));
    NSLog("handleLocalNotificationA userInfo: %s", qUtf8Printable(describe(userInfo)));
    SysBeep(1);
}

// Other actions are ignored without a log line. The answer is a separate message, sent by
// mySendNotificationWithArray.
void VorlNSNotificationCenter::doSalesAppNotifications(const QString& action)
{
    if (action != QLatin1String("getPackagesWithTextEdit"))
        return;
    const SiblingMessageHooks& hooks = siblingMessageHooks();
    if (!hooks.editableTextPackages) {
        NSLog("getPackagesWithTextEdit not answered: the package list is not available");
        return;
    }
    mySendNotificationWithArray(hooks.editableTextPackages());
}

void VorlNSNotificationCenter::doPreviewerAppNotifications(const PlistValue& userInfo)
{
    const PlistValue& actionValue = userInfo.value("action");
    if (actionValue.isNull()) {
        NSLog("%s", kNoActionKeyMessage);
        return;
    }
    const QString action = actionValue.toString();
    const CStr255_AC value = CStr255_AC::FromUtf8(userInfo.value("value").toString().toStdString());
    const SiblingMessageHooks& hooks = siblingMessageHooks();
    // Both actions need the open preview window; without it they are ignored silently, and a
    // sitting request gets no confirmation.
    if (action == QLatin1String("revealImage") && isPreviewWindowOpen()) {
        if (hooks.findImageAndLoad)
            hooks.findImageAndLoad(value);
        else
            NSLog("revealImage dropped: the image search is not available");
    }
    if (action == QLatin1String("newCustomerSittingStarted") && isPreviewWindowOpen()) {
        if (!hooks.newSchoolPhotographySitting) {
            // Nothing confirmed for a sitting that did not start.
            NSLog("newCustomerSittingStarted dropped: the customer sitting start is not available");
            return;
        }
        // The check for new files is held off while the sitting changes and is switched on
        // afterwards whatever its state was before. The confirmation goes last, so the previewer
        // hears of the sitting only once the start has returned.
        setCheckForNewFiles(false);
        hooks.newSchoolPhotographySitting(value);
        setCheckForNewFiles(true);
        mySendPreviewerAppNotificationConfirm(value);
    }
}

void VorlNSNotificationCenter::doVideoAppNotifications(const PlistValue& userInfo)
{
    const PlistValue& actionValue = userInfo.value("action");
    if (actionValue.isNull()) {
        NSLog("%s", kNoActionKeyMessage);
        return;
    }
    const QString action = actionValue.toString();
    const SiblingMessageHooks& hooks = siblingMessageHooks();
    if (action == QLatin1String("requestImageID")) {
        // Without a camera handler there is no current student: the ID is empty.
        CStr255_AC student;
        // The hook may have written to student before answering false, so the value is cleared
        // again.
        if (!hooks.currentStudent || !hooks.currentStudent(student))
            student = CStr255_AC();
        // A request is answered even without a student or a sitting, with empty texts in their
        // place. The request's own user information travels back with the answer.
        mySendVideoAppNotificationWithCustomerIDAndPath(QString::fromStdString(student.ToUtf8()), currentSittingFolderPath(),
                                                        userInfo);
    }
    // Unlike the other hooks, a missing recording hook is passed over without a log line.
    if (action == QLatin1String("statusIsRecording") && hooks.setCurrentlyRecording)
        hooks.setCurrentlyRecording(true);
    if (action == QLatin1String("statusNotRecording") && hooks.setCurrentlyRecording)
        hooks.setCurrentlyRecording(false);
}

// What the message says is not looked at: any message from a processor has this effect. With no
// store loaded there is nothing to discard.
void VorlNSNotificationCenter::doVorlProcessorAppNotifications(const PlistValue&)
{
    // The processor changed the encrypted settings store: its next use reads
    // the file again.
    if (Kwelta_SecureSettings::isInternalDataStoreLoaded())
        Kwelta_SecureSettings::freeInstance();
}

void VorlNSNotificationCenter::doBrowserAppNotifications(const PlistValue&)
{
}

// ---- Posting ------------------------------------------------------------------

void mySendNotification(CStr255_AC message)
{
    PlistValue info = messageFromThisApplication();
    info.insert("notificationMessage", PlistValue(utf8Text(message)));
    post(kMyNotification, info);
}

void mySendAppInfoNotification()
{
    PlistValue appInfo = PlistValue::Dictionary();
    const std::string folder = GetApplicationFolderPath();
    const std::string executable = GetBundleInfoString("CFBundleExecutable");
    // Both parts are needed for a usable path: "/opt/station" and "app" give "/opt/station/app".
    // If one is missing, the message still goes out with an empty "senderAppInfo".
    if (!folder.empty() && !executable.empty())
        appInfo.insert("NSApplicationPath", PlistValue(QString::fromStdString(folder + "/" + executable)));
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderAppInfo", appInfo);
    info.insert("notificationMessage", PlistValue("AppInfo"));
    post(kMyNotification, info, NotificationPosting::kPostOnInterfaceThreadLater, kAppInfoNotificationObject);
}

void mySendVideoAppNotificationWithCustomerIDAndPath(const QString& customerID, const QString& folderPath,
                                                     const PlistValue& requestUserInfo)
{
    PlistValue info = actionMessage("SetCustomerID");
    info.insert("customerID", PlistValue(customerID));
    info.insert("folderPath", PlistValue(folderPath));
    // A null value leaves the key out, so the function also serves when no request came before.
    if (!requestUserInfo.isNull())
        info.insert("originalUserInfoSent", requestUserInfo);
    post(sVorlVideoAppNotification, info);
}

void mySendVideoAppNotificationWithArrayOfFiles(const QStringList& files, const QString& movieFile)
{
    PlistValue info = actionMessage("burnVideo");
    if (!files.isEmpty())
        info.insert("sourceItem", stringArray(files));
    info.insert("movieFile", PlistValue(movieFile));
    post(sVorlVideoAppNotification, info);
}

void mySendVideoAppNotificationWithVideoFilePath(const QString& moviePath)
{
    PlistValue info = actionMessage("PlayVideoFile");
    info.insert("moviepath", PlistValue(moviePath));
    post(sVorlVideoAppNotification, info);
}

void mySendVideoAppNotificationStopRecording()
{
    post(sVorlVideoAppNotification, actionMessage("StopRecording"));
}

void mySendVorlNikonCaptureRequestStatusNotification()
{
    post(sVorlNikonAppNotification, actionMessage("requestCameraStatus"));
}

void mySendGrabImageNotification()
{
    post(sVorlNikonAppNotification, actionMessage("grabImage"));
}

void mySendNotificationToWebServerAppWithDictionary(const PlistValue& job)
{
    PlistValue info = messageFromThisApplication();
    // "printJob" is always present and always a dictionary; any other kind of value is replaced by
    // an empty one.
    info.insert("printJob", job.isDictionary() ? job : PlistValue::Dictionary());
    post(sVorlWebServerNotification, info, NotificationPosting::kPostFromCallingThread);
}

// Keeps the number and order of the entries. Given a known code, an unknown code and a plain
// string, it sends three entries, of which only the first gains "vorlPkgName". Anything but an
// array is sent as an empty array.
void updatePackageNameDictionary(const PlistValue& printCodes)
{
    PlistValue named = PlistValue::Array();
    if (printCodes.isArray()) {
        for (std::size_t i = 0; i < printCodes.count(); ++i) {
            // A copy, so the name is added to the outgoing message and the caller's array stays as
            // it was.
            PlistValue entry = printCodes.at(i);
            const PlistValue& code = entry.isDictionary() ? entry.value("code") : PlistValue();
            if (code.isString()) {
                const short package = getPackageNumberFromUPC(CStr255_AC::FromUtf8(code.toString().toStdString()));
                // -1 means that no package has this code; the entry then goes out without a name.
                if (package != -1)
                    entry.insert("vorlPkgName", PlistValue(QString::fromStdString(GetMyPackageName(package).ToUtf8())));
            }
            named.append(entry);
        }
    }
    PlistValue info = messageFromThisApplication();
    info.insert("updateDlistprintcodes", named);
    post(sVorlWebServerNotification, info, NotificationPosting::kPostOnInterfaceThreadLater);
}

void mySendFlashWriterAppNotificationWithFilePath(const QStringList& files)
{
    PlistValue info = messageFromThisApplication();
    info.insert("destSubFolder", PlistValue("/"));
    // "sourceItem" is sent even for an empty list, as an empty array, whereas the "burnVideo"
    // message leaves the key out.
    info.insert("sourceItem", stringArray(files));
    post(sVorlFlashWriterNotification, info);
}

void mySendPreviewerAppNotificationConfirm(CStr255_AC customerID)
{
    PlistValue info = actionMessage("newCustomerSittingStarted");
    // Converts back what doPreviewerAppNotifications made with FromUtf8, so the previewer can
    // compare the ID with the one it sent.
    info.insert("value", PlistValue(macRomanText(customerID)));
    info.insert("vorlconfirmed", PlistValue::Boolean(true));
    post(sVorlPreviewerNotification, info);
}

void mySendEmailNotification(CStr255_AC customerID, const QString& imagePath)
{
    PlistValue info = messageFromThisApplication();
    info.insert("customerIDNumber", PlistValue(utf8Text(customerID)));
    info.insert("imageFilePath", PlistValue(imagePath.isEmpty() ? QStringLiteral("none") : imagePath));
    post(sVorlEmailerNotification, info);
}

void mySendNotificationWithArray(const PlistValue& pluCodes)
{
    PlistValue info = actionMessage("setPackagesWithEditableText");
    // The receiver gets an array in every case; a value of another kind becomes an empty one.
    info.insert("editableTextPackages", pluCodes.isArray() ? pluCodes : PlistValue::Array());
    post(sVorlSalesStationNotification, info);
}
