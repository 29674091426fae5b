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

#include "system/PlistValue.h"

#include "base/CStr255_AC.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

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
    // The handlers of the kiosk and browser shell, the print web server and
    // print station, and the two capture applications (user information).
    std::function<void(const PlistValue&)> emailEntryMessage;
    std::function<void(const PlistValue&)> printWebServerMessage;
    std::function<void(const PlistValue&)> nikonAppMessage;
    std::function<void(const PlistValue&)> canonAppMessage;
};
SiblingMessageHooks& siblingMessageHooks();

// ---- The centre ---------------------------------------------------------------

class VorlNSNotificationCenter {
public:
    VorlNSNotificationCenter();
    // Leaves the local centre and stops hearing the bus.
    ~VorlNSNotificationCenter();
    VorlNSNotificationCenter(const VorlNSNotificationCenter&) = delete;
    VorlNSNotificationCenter& operator=(const VorlNSNotificationCenter&) = delete;

    // Starts hearing sVorlSalesStationNotification and sVorlXNotification on
    // the session bus (handleDistributedNotificationA) and
    // kVorlLocalNotificationA in the process (handleLocalNotificationA).
    void setup();
    // The listeners for the companion applications: logged only for now.
    void setupListenerForChildApps();
    bool IsSetUp() const { return fListener != nullptr; }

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
    std::unique_ptr<NotificationListener> fListener;
    int fLocalObserver { -1 };
};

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
