#pragma once
// The messages exchanged with the companion applications: distributed
// notifications (signals on the session bus, system/Notifications.h) whose
// user information carries the sender's bundle file name under "senderApp".
// The posting functions below send what this application says; one
// VorlNSNotificationCenter hears the two names the companions post under and
// dispatches each message by its sender. A message is acted on only when the
// bus connection that sent it owns the bus name that the companion registry
// gives for the application its "senderApp" names; any other message is
// logged and dropped after the log and the beep every message gets.
//
// Main thread, except mySendNotificationToWebServerAppWithDictionary, which
// any thread may call.

#include "system/LogRate.h"
#include "system/PlistValue.h"

#include "base/CStr255_AC.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class NotificationListener;

// ---- Names ------------------------------------------------------------------

// Used for the Nikon and the Canon capture applications alike.
inline constexpr const char* sVorlNikonAppNotification = "VorlNikonAppNotification";
inline constexpr const char* sVorlVideoAppNotification = "VorlVideoAppNotification";
inline constexpr const char* sVorlWebServerNotification = "VorlWebServerNotification";
inline constexpr const char* sVorlFlashWriterNotification = "VorlFlashDriveNotification";
inline constexpr const char* sVorlPreviewerNotification = "VorlPreviewerNotification";
inline constexpr const char* sVorlEmailerNotification = "vorlEmailerNotification";
inline constexpr const char* sVorlSalesStationNotification = "vorlSalesStationNotification";
inline constexpr const char* sVorlXNotification = "vorlXNotification";
// For the hot-folder application and the browser shell.
inline constexpr const char* kMyNotification = "myNotification";
// In-process only (system/NotificationCenter.h).
inline constexpr const char* kVorlLocalNotificationA = "VorlLocalNotificationA";

// The object of the AppInfo message (every other message: "test").
inline constexpr const char* kAppInfoNotificationObject = "Vorl-X Quintelo";

// This application's sender name: its bundle file name, CFBundleName of the
// bundle's Info.plist with ".app" ("Vorl-X Quintelo HX.app").
QString getApplicationName();

// ---- What the dispatch asks of the rest of the program ---------------------

// Filled in at start-up (ConnectLayers) and read on the main thread. An empty
// hook answers false (or nothing); a message whose handler is not connected is
// logged and dropped.
struct SiblingMessageHooks {
    // doNotAcceptNotifications of the barcode-application preferences.
    std::function<bool()> notificationsRefused;
    // The current input handler is in its start-sitting state.
    std::function<bool()> isStartSitting;
    // Capture runs through the Nikon / Canon capture application.
    std::function<bool()> isNewNikonAppEnabled;
    std::function<bool()> isNewCanonAppEnabled;
    // The current camera handler's current student; false without a current
    // camera handler.
    std::function<bool(CStr255_AC& student)> currentStudent;
    // What the video recorder reported: recording or not.
    std::function<void(bool recording)> setCurrentlyRecording;
    // The PLU codes of the packages that hold an editable text (an array of
    // strings).
    std::function<PlistValue()> editableTextPackages;
    // The preview window's image search and customer sitting start.
    std::function<void(const CStr255_AC& imageName)> findImageAndLoad;
    std::function<void(const CStr255_AC& customerID)> newSchoolPhotographySitting;
    // The handlers of the kiosk and browser shell, and of the print web server
    // and print station (user information).
    std::function<void(const PlistValue&)> emailEntryMessage;
    std::function<void(const PlistValue&)> printWebServerMessage;
};
SiblingMessageHooks& siblingMessageHooks();

// ---- The centre ---------------------------------------------------------------


class VorlNSNotificationCenter {
public:
    VorlNSNotificationCenter();
    // Quits the companions it started (destroyListerForChildApps), leaves the
    // local centre and stops hearing the bus.
    ~VorlNSNotificationCenter();
    VorlNSNotificationCenter(const VorlNSNotificationCenter&) = delete;
    VorlNSNotificationCenter& operator=(const VorlNSNotificationCenter&) = delete;

    // Starts hearing sVorlSalesStationNotification and sVorlXNotification on
    // the session bus (handleDistributedNotificationA) and
    // kVorlLocalNotificationA in the process (handleLocalNotificationA).
    void setup();
    bool IsSetUp() const { return fListener != nullptr; }

    // ---- Companions started beside the station (net/CompanionLauncher.cpp) ----
    // A child record is a dictionary: "NSApplicationPath" (the bundle,
    // "<application folder>/<name>.app"), "NSApplicationLaunchFlags" and,
    // once it runs, "NSApplicationProcessSerialNumberLow" (its process id) and
    // "NSApplicationProcessSerialNumberHigh" (0). A child is started with
    // QProcess, the bundle's executable "<name>" with kHiddenLaunchArgument
    // when launched hidden (kLaunchHidden); the optional "NSApplicationArgv"
    // (strings) and "NSApplicationEnvironment" (string values) go along.

    // Starts the e-mail entry kiosk (barcode-application e-mail mode 2, 3 or
    // 4, when present) and the video companion (when present), after quitting
    // the children started before.
    void setupListenerForChildApps();
    // Start the capture application after quitting the children started
    // before; false, and nothing started, while that capture mode is off.
    bool setupListenerForNikonApp();
    bool setupListenerForCanonApp();
    // Quits every child (none is started again) and forgets them.
    void destroyListerForChildApps();
    // Starts and records one child; false (nothing recorded) when it cannot
    // be started or the launcher is not set up.
    bool launchChildProcess(const PlistValue& childRecord);
    // The end of a process (userInfo: "NSApplicationName",
    // "NSApplicationProcessIdentifier" and the two serial-number keys): a
    // child of the set is started again 3 seconds later (a main-loop timer);
    // any other process changes nothing.
    void childProcessDidTerminate(const PlistValue& userInfo);
    // Sends the child 'aevt'/'quit' without a reply when it owns its
    // companion's bus name, and SIGTERM 5 seconds later when it still runs.
    void quitApplication(const PlistValue& childRecord);
    bool eMailAppExists() const;
    bool vorlVideoTrioAppExists() const;
    // The launcher is set up (the set of children exists).
    bool HasChildProcesses() const;
    // A copy of the set of children.
    std::vector<PlistValue> ChildProcesses() const;

    // ---- Pictures handed over by the capture applications (net/CaptureAppHandOver.cpp) ----
    // One message of the capture application: a status message (with
    // "cameraStatus") or a picture message (with "filePath").
    void doNikonAppNotifications(const PlistValue& userInfo);
    void doCanonAppNotifications(const PlistValue& userInfo);
    // Take the pictures left in the hand-over folder into the sitting.
    void doNikonAppNotificationWithFolderPath();
    void doCanonAppNotificationWithFolderPath();
    // The hand-over folders; empty until known.
    const QString& filePathToNikonImages() const { return fFilePathToNikonImages; }
    const QString& filePathToCanonImages() const { return fFilePathToCanonImages; }

    // `busSender`: the unique bus name of the connection that sent it.
    void handleDistributedNotificationA(const std::string& busSender, const QString& object, const PlistValue& userInfo);
    // Logs and beeps.
    void handleLocalNotificationA(const QString& object, const PlistValue& userInfo);

    void doSalesAppNotifications(const QString& action);
    void doPreviewerAppNotifications(const PlistValue& userInfo);
    void doVideoAppNotifications(const PlistValue& userInfo);
    void doVorlProcessorAppNotifications(const PlistValue& userInfo);
    // Nothing routes here (the browser shell's messages go to the kiosk's
    // handler).
    void doBrowserAppNotifications(const PlistValue& userInfo);

private:
    struct ChildLauncher;
    struct CaptureApp;
    static const CaptureApp& NikonCaptureApp();
    static const CaptureApp& CanonCaptureApp();
    void doCaptureAppNotifications(const CaptureApp& app, const PlistValue& userInfo);
    void doCaptureAppNotificationWithFolderPath(const CaptureApp& app);
    bool setupListener(const std::vector<std::pair<const char*, unsigned long>>& companions);

    std::unique_ptr<NotificationListener> fListener;
    int fLocalObserver { -1 };
    // Shared with the children's watchers and timers, which hold it weakly.
    std::shared_ptr<ChildLauncher> fChildren;
    QString fFilePathToNikonImages;
    QString fFilePathToCanonImages;
    LogRate fMessageLog { "messages from the bus" };
};

// Launch flags of a child record (Launch Services' values).
inline constexpr unsigned long kLaunchDontAddToRecents = 0x100;
inline constexpr unsigned long kLaunchDontSwitch = 0x200;
inline constexpr unsigned long kLaunchHidden = 0x100000;

// ---- Posting ------------------------------------------------------------------
// Each posts on the session bus with the object "test" and "senderApp" =
// getApplicationName() first in the user information, on the main thread,
// waiting until it is posted, unless said otherwise.

// "myNotification": "notificationMessage" = `message` (its bytes read as
// UTF-8).
void mySendNotification(CStr255_AC message);
// "myNotification" with object "Vorl-X Quintelo" and no "senderApp":
// "senderAppInfo" = {"NSApplicationPath": the application's executable},
// "notificationMessage" "AppInfo". Queued, not waited for.
void mySendAppInfoNotification();
// Video: action "SetCustomerID" with "customerID", "folderPath" and, when the
// request's user information is given, "originalUserInfoSent".
void mySendVideoAppNotificationWithCustomerIDAndPath(const QString& customerID, const QString& folderPath,
                                                     const PlistValue& requestUserInfo);
// Video: action "burnVideo", "sourceItem" (absent when empty), "movieFile".
void mySendVideoAppNotificationWithArrayOfFiles(const QStringList& files, const QString& movieFile);
// Video: action "PlayVideoFile", "moviepath".
void mySendVideoAppNotificationWithVideoFilePath(const QString& moviePath);
// Video: action "StopRecording".
void mySendVideoAppNotificationStopRecording();
// Capture application: action "requestCameraStatus".
void mySendVorlNikonCaptureRequestStatusNotification();
// Capture application: action "grabImage".
void mySendGrabImageNotification();
// Web server: "printJob" = `job`. Any thread: posted from the caller's thread,
// so that it never waits for the main thread.
void mySendNotificationToWebServerAppWithDictionary(const PlistValue& job);
// Web server: "updateDlistprintcodes" = `printCodes` (an array of
// dictionaries), each entry whose "code" is a package's PLU code with
// "vorlPkgName" = that package's name added. Queued, not waited for.
void updatePackageNameDictionary(const PlistValue& printCodes);
// Flash writer: "destSubFolder" "/", "sourceItem" = `files`.
void mySendFlashWriterAppNotificationWithFilePath(const QStringList& files);
// Previewer: action "newCustomerSittingStarted", "value" = `customerID` (its
// bytes read as Mac OS Roman), "vorlconfirmed" YES.
void mySendPreviewerAppNotificationConfirm(CStr255_AC customerID);
// E-mail entry: "customerIDNumber" = `customerID` (its bytes read as UTF-8),
// "imageFilePath" = `imagePath`, "none" without one.
void mySendEmailNotification(CStr255_AC customerID, const QString& imagePath);
// Sales station: action "setPackagesWithEditableText",
// "editableTextPackages" = `pluCodes` (an array of strings).
void mySendNotificationWithArray(const PlistValue& pluCodes);
