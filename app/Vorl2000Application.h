#pragma once
// The application object. main() makes exactly one and runs the framework's
// event loop with it; gApplication points at it and gVorlApplication() gives
// it with its own type. Start-up runs from DoInitialState, once, before the
// first event: the day's log, the refusal of a second copy, the splash
// window with its status lines, the working folders beside the application,
// the preferences (read, checked, saved), the folders the preferences name
// (found again through their aliases) and the commands posted for the first
// turns of the loop (1311 main window, 1312 input handler, 1313).
//
// Menu commands reach DoMenuCommand at the end of the target chain; what
// the application does not know goes to the current input handler's
// DoHandleMyMenus and then to the framework.

#include "framework/Application.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "framework/Cursors.h"

#include <vector>

class CList_AC;
class TAppleEvent;
class TExternalVideoWindowServer;
class TFile;
class TFloatWindowHandler;
class TPreviewImageWindow;
class TView;
class TWindow;

class TVorl2000Application : public TApplication {
public:
    // Type 'TEXT', creator 'ZARe'; the version text is read here.
    TVorl2000Application();
    ~TVorl2000Application() override;

    // ---- Start-up ------------------------------------------------------------
    // Run once by the framework before the first event: the log, the
    // framework's own step, IVorl2000Application, InitializeApplication.
    void DoInitialState() override;
    // Fills the fonts menu; ends the process when another copy of the
    // application runs (after telling the operator).
    void IVorl2000Application();
    // The start-up sequence proper (also command 1314).
    void InitializeApplication();
    // The splash window: opened (closing one already open) with the version
    // text, one status line at a time, closed.
    void CreateApplicationSplashScreen();
    void UpdateSplashScreenMessage(CStr255_AC text);
    void DestroyApplicationSplashScreen();

    // ---- The current input handler ---------------------------------------------
    // Makes the handler for the input type of the input preferences, stores
    // both faces as the current handler and applies the preferences' rotation.
    void initializeInputHandler();
    // Destroys the current handler as the class it was made as (`inputType`,
    // the type it was made for, is kept for the callers' sake) and leaves
    // both current handlers null. Only clears when none exists.
    void destroyFileHandler(short inputType);
    // The settings menu item (command 1014): the preferences window, then
    // every preference read again (Cancel) or saved (OK).
    void DoVorlSettingsMenuItem();

    // ---- Menus -------------------------------------------------------------------
    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;

    // ---- Idle work and event hooks ---------------------------------------------------
    // Only in the continuing idle phase, never nested; always false.
    bool DoIdle(IdlePhase phase) override;
    // The slide show's automatic start (DoIdle, while autoStartSlideShow).
    void IdleAutoStartSlideShow();
    void RegainControl(bool isFront) override;
    void HandleActivateEvent(TToolboxEvent* event) override;
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoCommandKeyEvent(TToolboxEvent* event) override;

    // ---- Menu commands beyond start-up ----------------------------------------------------
    // The commands of the application's menus; false for a number it does
    // not know (then the input handler and the framework get it).
    bool DoMyMenuCommand(CommandNumber command);
    // Enables the application's items (after the framework's own setup).
    void DoSetupMyMenus();
    void ShowPrintCount();
    // The file types the open dialog offers for `command` (empty: the
    // framework's list).
    void GetFileTypeList(long command, std::vector<OSType>& types);
    // The application has no documents: null.
    void* DoMakeDocument(long command, TFile* file);

    // ---- Apple events ---------------------------------------------------------------
    void DoScriptCommand(long number, TAppleEvent* event, TAppleEvent* reply) override;
    void TranslateMessage(long number, TAppleEvent* event);
    // Files from the desktop or the command line: only while the main window
    // exists. Answers false.
    bool OpenOld(long command, CList_AC* files) override;

    // ---- The preview window ------------------------------------------------------
    // Opens the preview window (view resource 1202) for `count` images in
    // place of the main window: false, doing nothing, for a negative count,
    // without the main window or while a preview window is open; false with
    // " Error in Trying to Create PreviewImageWindow!" (the main window shown
    // again) when the window cannot be made.
    bool DoCreatePreviewImageWindow(short count);
    // Commands 1200 and 1205: images for the preview window. With the
    // advanced preference advanceToNextUnprocessed (or the timer mode) window
    // 1422 first offers the unprocessed images only. With doNewStuff the
    // customer set is chosen instead of images. Otherwise `oneFolder` (the
    // Option key) reads one folder with its sub-folders under the progress
    // window, else the files and folders chosen. False when nothing opened.
    bool DoNewPreviewImages(bool oneFolder);
    // The images of a chosen folder that are not marked processed.
    void DoPreviewImagesWithUnprocessed();
    // The images of a chosen folder (and its sub-folders) whose names
    // contain the base name typed in window 1021.
    void DoPreviewImagesWithBaseName();
    // Files and folders from the desktop (OpenOld): accepted files in order,
    // each folder's images; an unsupported file is skipped. Only refused
    // files: nothing is shown and nothing opens.
    void PreviewFromDirectory(CList_AC* files);
    // An empty preview window, told 3333 a second later. False when the
    // main window is missing or a preview window is open.
    bool EnterPreviewWindowWithoutImages();
    // The same after a folder is chosen for the handler's current folder,
    // in barcode mode and told 1197 instead.
    bool EnterPreviewWindowWithoutImagesWithSettingDirectory();

    // ---- The sitting folder -------------------------------------------------------
    // Makes or chooses the sitting folder as the start-sitting preference
    // `folderCreationStringOrder` says (1 the date-time name, date first; 3
    // a name typed in window 1017, or an existing folder chosen from it; 4 a
    // folder chosen by the operator; 5 "VORL TEMP FOLDER" beside the
    // application; any other value the date-time name, time first), stores
    // it in sittingFSSpec (folder-id form) and hands it to the input handler.
    // A typed name is one folder inside the main images folder: "." and ".."
    // (and names the disk cannot hold as one item) are refused and asked
    // again. 0 when the folder exists afterwards; -99 when the operator
    // cancelled; otherwise the file-system code (-120 when the main images
    // folder does not exist).
    short CreateCustomFolder();
    // The barcode-card import's last step: the sitting folder made as with
    // the folder naming 3 (the preference is left as it was), then the
    // pictures the barcode list of "VORL TEMP FOLDER" names copied into it
    // (TCopyFilesCommand). The status of the folder creation.
    short DoFinalStep();
    // "03-07-2026" (month, day, year).
    void GetDateString(DateTimeRec* date, CStr31_AC& text);
    // "1;05;09 PM": the hour on a 12-hour clock without padding (0 stays 0).
    void GetTimeString(DateTimeRec* date, CStr31_AC& text);
    // Reads the clock into fDateString and fTimeString and gives the
    // date-time folder name ("<date>-<time>ƒ" with order 1, else
    // "<time>-<date>ƒ").
    void BuildDateTimeString(CStr255_AC& name);
    // The date, time and folder name of the current sitting, for printing:
    // while a sitting runs the texts of its folder's naming (the clock's
    // when empty) and the sitting folder's name, else the clock's and the
    // input handler's folder name. `mode` 1 or 2 gives the date in that form
    // of getCurrentDateString.
    void GetStartSittingFolderCreationStrings(CStr31_AC& date, CStr31_AC& time, CStr255_AC& folderName, short mode);

    // ---- Starting sittings ---------------------------------------------------------
    // The sitting start (command 1203): input set, disk space, old sitting
    // folders, the camera handler's steps, the start-sitting handler, the
    // camera window and the preview window; on a failure the clean-up
    // returns to the main window.
    void StartDirectConnectWithoutCard();
    // Command 1202: the sitting start when an input handler exists (the
    // argument is not used).
    void NewPCCardSitting(short choice);
    // The start that copies a memory card into a new sitting folder.
    void StartNewDirectConnectWithCard();
    // Makes the configured sub-folders (5 down to 1) in the current sitting
    // folder and hands `sittingFolder` to the input handler.
    void CreateAllInFolders(FSSpec& sittingFolder);
    // Alert 1058 when the main images folder's volume has less than
    // 100,000,000 bytes free.
    void CheckForAvailableHardDiskSpace();
    // The card's clean-up after its images were copied: with
    // deleteImagesAfterCopying and the operator's yes (alert 1016), the card
    // folder's files whose verified copies are in the sitting are deleted
    // (every other file stays); then the card is unmounted when the
    // preferences say so.
    void DeletePCCardAndUnmount();
    // The same for the barcode-card import: the card's files go when the
    // operator agrees (alert 1016 with deleteImagesAfterCopying, else alert
    // 1087), and then only those whose byte-identical copy is in the
    // sitting folder; the barcode application is told 'eras' when every one
    // went, "Problem with deleting pc-card…" shows otherwise, and it is told
    // 'quit' when nothing is deleted. The card is unmounted as above.
    void SpecialDeletePCCardAndUnmount();

    // ---- The kiosk's find-image e-mail entry ---------------------------------------
    // The customer names the folder (window 1258, skipped when the upload
    // preferences take the folder id from the custom folder name) and the
    // image number (1257), confirms the image found (1259) and enters the
    // e-mail addresses for it; with 'ok  ' the image is saved for internet
    // upload. The input handler's list is emptied at the end; a cancel
    // leaves it as it was.
    void FindImageAndEnterEmail();

    // ---- Customer info files ---------------------------------------------------------
    // The operator chooses a folder or images (prompt 42); the info files
    // missing beside them are made and the input handler's list emptied.
    // Without images: a beep and message 4 of list 4110.
    void CreateCustomerInfoFiles();
    // The operator chooses a folder or images (prompt 12); the input handler
    // prints the order of each and its list is emptied. Without images: a
    // beep and message 4 of list 4110.
    void PrintAllOrders();
    // The operator chooses a folder (prompt 43); the input handler prints
    // the current canvas for its customers and its list is emptied.
    void PrintCanvasForAllFilesInFolder();

    // ---- Quitting ------------------------------------------------------------------
    // The closing step, run by the framework before the event loop ends.
    void Close() override;

    // ---- Fields (in their historical order) -----------------------------------------
    TWindow* fMainWindow { nullptr };               // the main control window, from command 1311
    CStr31_AC fDateString;                          // date text of the sitting being named
    CStr31_AC fTimeString;                          // time text of the sitting being named
    CStr63_AC fVersionString;                       // the application's version text
    TPreviewImageWindow* fPreviewWindow { nullptr }; // the sitting's preview window, or null
    // Whether the idle work may poll the input handler is kept by
    // getCheckForNewFiles/setCheckForNewFiles (app/CurrentInputHandler.h),
    // which the input handler reaches without the application object.
    TFloatWindowHandler* fFloatWindowHandler { nullptr };
    TWindow* fSplashWindow { nullptr };             // only while start-up runs
    bool fSettingsUnlocked { false };               // the settings lock needs no password
    Point fLastMousePoint { 0, 0 };                 // seen by the slide-show timer
    UInt32 fLastMouseMoveTicks { 0 };
    bool fInIdle { false };                         // re-entry guard of DoIdle
    bool fFlashWritePending { false };              // a flash-card write waits for its card
    void* fInputPortHandler { nullptr };            // digital-input trigger handler; never made here
    TExternalVideoWindowServer* fExternalVideoServer { nullptr };

private:
    // The end of a sitting start that did not reach the preview window.
    void CleanUpSittingStart(short status);
    // Deactivates and activates the main window again.
    void ReactivateMainWindow();
    // The main window exists and no preview window is open.
    bool CanOpenPreviewWindow() const;
    // Quit (36) and return to the main window (1000).
    void DoQuitCommand();
    void DoReturnToMainWindow();
    // The start-up commands (posted by InitializeApplication).
    void DoStartUpCommand(CommandNumber command);
    // Set when start-up decided to end the process (a second copy).
    bool fEnding { false };
    // The sitting's end without its questions: the pictures that came last
    // taken in, the camera's sitting ended, the preview window closed.
    void CloseSitting();
    // The session's end: its steps (see EndForSession).
    void QuitWithoutQuestions();
    bool fSessionEnding { false };
    bool fSessionQuitStarted { false };

public:
    // The system ends the operator's session (a signal from a logout, a
    // shutdown or a service manager): every dialog up is cancelled, every
    // question takes its answer that changes nothing, the sitting is closed
    // with its pictures kept, and the station quits as its Quit does (the
    // preferences saved, the miscellaneous folder emptied, "quit" to the
    // companions).
    void EndForSession(int signalNumber);
};

// gApplication as the application class; null while none exists (tests that
// run a plain TApplication).
TVorl2000Application* gVorlApplication();

// ---- Globals the application owns ----------------------------------------------------
// The system version in BCD form: 0x1050 whatever the system reports, and its
// two parts (10 and 5).
extern long systemVersion;
extern short majorVersAsShort;
extern short minorVersAsShort;
void setIsOSXSystemVersion(bool isOSX);
bool isOSXSystemVersion();

// The utilities window (null while closed). The print-queue window
// (gPrintQueueWindow) is the print queue's own.
extern TWindow* gUtilitiesWindow;

// The barcode application's answers.
extern bool gAbortOperation;
extern short gBarcodeAppDone;
// The last folder id typed in the find-image dialog.
extern CStr255_AC gFolderString;

// Layout constants: (horizontal, vertical).
extern const Point kView1Loc;
extern const Point kTextButtonLoc;
extern const Point kUnusedTextButtonLoc;
extern const Point kPackageSelectLoc;

// The application's cursors 500, 501 and 2008.
extern CursHandle gCursor500Handle;
extern CursHandle gCursor501Handle;
extern CursHandle gCursor2008Handle;
void CreateCursorForThisApp();
// The handle of cursor 500, 501 or 2008; null for any other id.
CursHandle myGetCursor(short id);
// Sets cursor 500, 501 or 2008; nothing for another id.
void mySetCursor(short id);

// Start-up command numbers.
enum : CommandNumber {
    cStartUpMainWindow = 1311,
    cStartUpInputHandler = 1312,
    cStartUpNothing = 1313,
    cStartUpAgain = 1314,
    cResetFloatWindowLocations = 1182,
};
