#pragma once
// Companion applications seen from this one: the events sent to them, finding
// them and bringing them to the front, launching them, the alias folders that
// remember the applications the operator chose, and opening documents through
// the desktop (the Finder's part).
//
// A process "with a signature" is a companion of the registry
// (Resources/companions.json) that runs, that is owns its bus name; its
// serial number is the process id of that connection. This application is
// 'ZARe'. There is no Finder process ('MACS'/'FNDR'). Names are compared with
// the registry's names (and each entry's further process names), letter case
// ignored.

#include "files/Files.h"
#include "system/Companions.h"

#include <cstddef>
#include <functional>

// ---- Finding processes ----------------------------------------------------

// Clears `psn`, then looks for a running process of `type` with the signature
// `creator` and stores its serial number: 0 when found, procNotFound (-600,
// logged "GetNextProcess END OF LIST") when none.
short MyFindProcessNew(unsigned long creator, unsigned long type, ProcessSerialNumber* psn);
// The same.
short MyFindProcess(unsigned long creator, unsigned long type, ProcessSerialNumber* psn);

// This application ('ZARe'): raises its front window and answers 0. Another
// application: finds it and, when found, sends it the activate event
// ('misc'/'actv', no reply); the find result (0 when found).
short MyBringApplicationToFront(unsigned long creator, unsigned long type);
// Brings the Finder forward; there is none here, so it beeps.
void MyBringFinderToFront();

// How many running applications have the signature `creator`: the
// registry's companions with it that own their bus names (this application
// counts itself for 'ZARe').
short isAppRunning(unsigned long creator);

// Whether a running process is named `name` (length-prefixed, MacRoman;
// letter case ignored): this application (its bundle name) or a running
// companion by its bundle name or one of its further process names.
bool isAppRunningByName(const unsigned char* name);
// isAppRunningByName("Vorl-RaroRare").
bool isRaroRareAppRunning();
// Brings the first running process named `name` to the front (this
// application: its front window; a companion: the activate event) and
// answers true; false when none runs.
bool makeFrontProcess(const unsigned char* name);

// Sends 'ZARe'/`id` ('quit' or 'eras') to the barcode application, without
// waiting for a reply. procNotFound when it does not run.
short mySendDummyEvent(unsigned long id);

// ---- Events sent to companions ----------------------------------------------
//
// Every event goes to the running companion with the target's signature, from
// 'ZARe' (system/AppleEvents.h): procNotFound (-600) when none runs,
// errAETimeout (-1712) when a reply was awaited and none came in time,
// errAEEventNotHandled (-1708) when the companion answered with an error.
// Open-documents events are 'aevt'/'odoc' whose '----' is the list of the
// files' full paths; they wait for the reply with the bus's default time-out
// and the reply is not examined. The file handed over is an item (or a folder
// record with an empty name); one that cannot be found answers its error
// (fnfErr) and nothing is sent.

// The request and reply of the exchange with the camera application: 2,012
// bytes, 2-byte packed, as the camera application has it.
#pragma pack(push, 2)
struct qviAppleEventDataStruct {
    char command[500];        // zero-terminated; at most 255 characters are sent
    char data[500];           // request data
    SInt32 dataLength;        // bytes of `data` to send (at most 500); 0 or less: none
    char replyText[1000];     // the reply's 'resp' text, at most 255 characters, zero-terminated
    SInt32 replyDataExpected; // non-zero: the reply should carry 'data'
    SInt32 timeout;           // seconds to wait for the reply
};
#pragma pack(pop)
static_assert(sizeof(qviAppleEventDataStruct) == 2012);
static_assert(offsetof(qviAppleEventDataStruct, command) == 0);
static_assert(offsetof(qviAppleEventDataStruct, data) == 500);
static_assert(offsetof(qviAppleEventDataStruct, dataLength) == 1000);
static_assert(offsetof(qviAppleEventDataStruct, replyText) == 1004);
static_assert(offsetof(qviAppleEventDataStruct, replyDataExpected) == 2004);
static_assert(offsetof(qviAppleEventDataStruct, timeout) == 2008);

// Launches "Vorl-RaroRare.app" of the application folder with `file` to open:
// its executable is started with the file's full path as its one argument (a
// copy that already runs is handed the file as 'aevt'/'odoc' instead). The
// launch codes of LaunchApplicationBundle (-43 when the application is
// missing; nothing is started then); paramErr for no file.
OSErr LaunchTheDocument(FSSpec* file);
// The same with "Vorl-Barcode.app".
OSErr LaunchTheDocument2(FSSpec* file);

// Hands a folder (an item, or in folder-id form) to the backup application
// ('CDr3') through the scripts of the scripts folder: a running copy is quit ("Quit Backup App Script", then
// 120 ticks), "Write To CD Script PelmoToast" must be present, "Launch Backup
// App Script" is run and the application is waited for (at most 600 ticks);
// then sendOpenFileAppleEventToAppWithAppFSSpec2('CDr3', folder). -1, told to
// the operator, when a script is missing or the application did not come up.
short myJumpToBackupAppWithFile(FSSpec folder);

// Brings `creator` to the front, trying again for up to 60 ticks, and hands
// it `file`; when it never came, "Unable to Launch the Backup App" and
// nothing is sent. The last bring-to-front result (0 on success); a file that
// cannot be found shows "Unable to create appleEvent inside
// sendOpenFileAppleEventToAppWithAppFSSpec2" and answers -1.
short sendOpenFileAppleEventToAppWithAppFSSpec2(unsigned long creator, FSSpec file);
// Brings the running `creator` to the front (result not examined) and hands
// it `file`; `app` is not used. 0.
short sendOpenFileAppleEventToAppWithAppFSSpecNew(unsigned long creator, FSSpec file, FSSpec app);
// Launches `app` (messages on, shown); unless that answers 0 or -49 (already
// open), its code and nothing is sent. Otherwise brings `creator` to the
// front, waits 60 ticks and hands it `file`; 0.
short sendOpenFileAppleEventToAppWithAppFSSpec(unsigned long creator, FSSpec file, FSSpec app);
// Starts `creator` unless it runs (LaunchApplication), brings it to the front
// and hands it `file`. 0.
short mySendOpenFileAppleEvent(unsigned long creator, FSSpec file);

// Tells the point-of-sale application ('FB3a') to start an order:
// 'VORL'/'AAAA' with '----' "StartNewOrder", no reply. The send result; a
// failure is told to the operator.
short mySendStartOrderEvent();

// Sends `eventClass`/`eventID` to `sig` without parameters and without
// waiting. The send result (failures logged).
short mySendAppleEventWithNoReply(unsigned long sig, unsigned long eventClass, unsigned long eventID);

// Sends the record's command ('cmd0') and data ('data', bytes, only when its
// length is above 0, at most 500) and waits the record's time-out for the
// reply; its 'resp' text goes into the record's reply text, its 'data' is
// logged. The send result; -1 for no record.
short mySendAppleEventWithReply(unsigned long sig, unsigned long eventClass, unsigned long eventID,
                                qviAppleEventDataStruct* record);
// The exchange with the camera application: 'QVIc', 'cmra'/'cmds'.
short mySendAEWithReplyToCameraApp(qviAppleEventDataStruct* record);
// Sends the camera application "TestCommand" with no data, waiting 10 s.
short mySendAEWithReplyToCameraApp_Test();

// ---- Launching --------------------------------------------------------------

// Launches the application `app`: an application bundle (item form; its
// executable is "<name>" inside "<name>.app"), or an executable file started
// directly (an application the operator chose). Shown and brought forward
// with `show`; otherwise a bundle is started hidden, leaving the front
// application in front. A companion of the registry that already runs is not
// started again (answer 0; with `show` it gets the activate event). With
// `showMessages` a failure other than -49 tells the operator: -108 "Not
// enough Memory Available to Start Application…", -43 and -192 "Could not
// launch Application because file not found…", any other code "Could not
// launch Application because an Error occurred   " and the number. The
// launch result.
short LaunchApplicationByFSSpec(FSSpec app, bool showMessages, bool show);

// Launches the application with the signature `creator` unless it runs: only
// the registry's bundle of that signature in the application folder is
// started, shown (no other volume is searched). Failures tell the operator:
// -108 the memory text, -43 "Could not launch Application because file not
// found…", any other code the error-number text. The launch result.
short LaunchApplication(unsigned long creator);

// The related applications, launched beside the application bundle: 33 and
// 34 "Vorl-CameraForNikon.app", 35 and 36 "Vorl-CameraForCanon.app" (both
// 'QVIc'), 39 "TillwoX.app" ('FB3a'). Other values name no application.
enum eVorlRelatedAppType : short {
    kVorlCameraForNikonApp = 33,
    kVorlCameraForNikonApp2 = 34,
    kVorlCameraForCanonApp = 35,
    kVorlCameraForCanonApp2 = 36,
    kVorlPointOfSaleApp = 39,
};
// Launches the type's bundle, shown, unless an application with its signature
// runs; nothing is shown to the operator (the result is logged). paramErr for
// a value that names no application.
OSErr LaunchVorlRelatedApp(eVorlRelatedAppType type);
OSErr LaunchVorlCameraForCanon(); // LaunchVorlRelatedApp(35)

// The companions launched from the application folder by file:
short launchFlashWriterApp(); // "Vorl-FlashWriter.app", messages, hidden
short LaunchBrowserApp();     // "Vorl-Browser.app", messages, shown
short LaunchHotFolderApp(bool show); // "Vorl-HotFolder.app", no messages
short LaunchImageApp();       // "Kwelta_Image_test.app", messages, hidden

// ---- Alias folders ------------------------------------------------------------

// Resolves a Finder alias file: a symbolic link whose sidecar Finder info
// says 'adrp' with the alias flag. When the file keeps its target's alias
// record ('alis' 0), the record finds the target, also after a move; a
// target that is gone then answers where it was (the target need not
// exist). Without a record: the link's target, or an all-zero FSSpec for
// anything else (a plain file, a link without the alias flag, a link whose
// target is gone).
FSSpec AliasFileToFSSpec(FSSpec aliasFile);

// The folder is a folder record (its volume, its own id in parID). Visits its
// items by catalog index from 1 upwards, skipping folders, items that cannot
// be read and invisible files, and calls `visit` with each other file (item
// form: the volume, the folder's id, its name) and its creator, until `visit`
// answers true. -1 when the folder cannot be read, 0 when it holds nothing,
// 1 otherwise.
short visitVisibleFilesInDir(FSSpec folder, const std::function<bool(const FSSpec& file, OSType creator)>& visit);

// The creator code of the folder's first visible file, which `file` receives;
// '????' when the folder is empty or holds no visible file, -1 when it cannot
// be read.
unsigned long getFSSpecOfFirstFileInDir(FSSpec folder, FSSpec* file);

// Opens `image` in the image editor the operator chose (the first visible
// file of the image-editor folder, an alias file): the editor's executable is
// started with the image's full path as its one argument. When the folder
// holds none, or the editor cannot be started (-192), the operator chooses
// one (prompt 20); it is remembered in the folder and started. The last
// result.
short myJumpToImageEditorWithFile(FSSpec image);

// ---- The Finder's part ------------------------------------------------------------

// Asks the desktop (xdg-open) to open `count` files. paramErr for no files;
// the first error met otherwise.
OSErr FinderLaunch(long count, FSSpec* files);

// Opens "VORL Manual.pdf" of the folder "VORL Operations Manual" beside the
// application; beeps twice and tells the operator when it is missing or does
// not open.
bool LaunchVorlOperationManual();
