/*
 * Runs the utilities window and the dialogs its rows lead to. A click or pop-up choice arrives in
 * TUtilitiesWindow::DoEvent, which picks the row by the source's identifier and calls the matching
 * function. Those functions build a window from a view resource, pose it modally, act on the
 * identifier it was dismissed with and close it. The window in use is shared through
 * gUtilitiesWindow, set on opening and cleared by the destructor. RegisterUtilitiesWindowClasses
 * has to run before the windows of its classes are built.
 */
#include "app/UtilitiesWindow.h"

#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "app/ImportImagesWindow.h"
#include "app/MainWindow.h"
#include "app/LayerConnections.h"
#include "app/Vorl2000Application.h"
#include "capture/TCameraHandler.h"
#include "editor/EditorEntry.h"
#include "editor/TCopyToSpoolerWindow.h"
#include "foundation/CompanionApps.h"
#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "foundation/ProgressIndicator.h"
#include "net/InternetUploadPrefs.h"
#include "net/VorlNSNotificationCenter.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "prefs/DumpPaths.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "print/CDOutput.h"
#include "print/PackageWindows.h"
#include "sittings/BackupWindows.h"
#include "sittings/CurrentCameraHandler.h"

#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <string>

namespace {

constexpr CommandNumber kReturnToMainWindow = 1000;
constexpr CommandNumber kBringToFront = 8000;
constexpr char kEscape = 27;
constexpr short kKodakInputType = 7;
constexpr short kSwitchToKodakAlert = 1020;
constexpr short kCameraMessages = 4004;
constexpr short kCameraNotFoundMessage = 8;
constexpr IDType kBurnButton = MakeOSType("burn");
const char* const kHotFolderAppName = "Vorl-Hot Folder";

// A source that is null or not a view gives 0, which matches none of the four-character codes
// tested in this code.
IDType IdentifierOf(TEventHandler* source)
{
    auto* view = dynamic_cast<TView*>(source);
    return view ? view->GetIdentifier() : 0;
}

// The way out shared by the Escape key and the 'rtrn' button: menu command 1000 is posted to the
// application and not carried out inside the event handler.
void PostReturnToMainWindow()
{
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(kReturnToMainWindow, 0));
}

// A window of a view resource, built hidden; null (logged) when it cannot
// be built.
TWindow* MakeWindow(short resourceID, const char* who)
{
    // Just the framework's CMacException_AC becomes a null result; another kind of exception
    // passes through to the caller.
    try {
        return NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("%s: window %d cannot be made (%s)", who, int(resourceID), e.what());
        return nullptr;
    }
}

// Creates the window, poses it modally until it is dismissed, then closes
// and frees it; nothing when it cannot be built. The answer: the
// identifier it was dismissed with (0 when it was not built).
IDType PoseModalWindow(short resourceID, const char* who)
{
    TWindow* window = MakeWindow(resourceID, who);
    if (!window)
        return 0;
    // The answer is copied before Close, because the window is freed there and must not be used
    // afterwards.
    const IDType answer = window->PoseModally();
    window->Close();
    return answer;
}

// The window comes back to the front as the active one, redrawn.
void Reactivate(TWindow* window)
{
    if (!window)
        return;
    // Switching off first makes the second call a real change of state even if the window already
    // counts as active.
    window->Activate(false);
    window->Activate(true);
    window->Select();
}

// The layout entries of the pop-ups 'pop7' (layout templates of the print
// request kind) and 'pop8', 'pop9' (templates).
void RunLayoutPopup(IDType popupID, short item)
{
    // 'pop7' selects the kind 'trpr', the other two 'tmpl'. Item 3 creates a layout and item 4
    // edits one, so item 4 of 'pop9' edits an existing 'tmpl' layout; other items do nothing.
    const unsigned long kind = popupID == MakeOSType("pop7") ? MakeOSType("trpr") : MakeOSType("tmpl");
    if (item == 3)
        CreateNewLayout(kind);
    else if (item == 4)
        EditExistingLayout(kind);
}

// The dialogs that pose and end themselves through their 'ok  ' or 'canc'
// button (the format-card and disc-burn dialogs).
class TUtilityDialog : public TWindow {
public:
    TUtilityDialog()
        : TWindow(WindowKind::modal)
    {
    }
    TUtilityDialog(const TUtilityDialog&) = default;
    TUtilityDialog* Clone() const override { return new TUtilityDialog(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override
    {
        const IDType id = IdentifierOf(source);
        if (eventNumber == mButtonHit && id == kBurnButton) {
            // The disc burner starts on the CD staging folder.
            if (const OSErr err = burnAgain(); err != noErr)
                NSLog("disc-burn dialog: the disc burner could not be started (%d)", int(err));
            Dismiss(id);
            return;
        }
        if (eventNumber == mButtonHit && (id == MakeOSType("ok  ") || id == MakeOSType("canc"))) {
            Dismiss(id);
            return;
        }
        TWindow::DoEvent(eventNumber, source, event);
    }
};

// The internet-upload window: the upload folder (changed with 'chng'), the
// studio's location ID 'loca', and whether images go there as resized JPEG
// copies ('rsiz', 'wdth' by 'hght') or as they are. OK keeps the changes.
class TInternetUploadWindow : public TWindow {
public:
    TInternetUploadWindow()
        : TWindow(WindowKind::modal)
    {
    }
    TInternetUploadWindow(const TInternetUploadWindow&) = default;
    TInternetUploadWindow* Clone() const override { return new TInternetUploadWindow(*this); }

    // Keeps the stored folder and the path shown in 'fldr' in step. It leaves fFolderChanged
    // alone, so filling the window before it is posed does not count as a change by the operator.
    void SetFolder(const tFolderFSSpec& folder)
    {
        fFolder = folder;
        SetPanelText(this, MakeOSType("fldr"), CStr255_AC::FromUtf8(DumpPathOfFolder(folder).toStdString()));
    }
    const tFolderFSSpec& GetFolder() const { return fFolder; }
    bool FolderChanged() const { return fFolderChanged; }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override
    {
        const IDType id = IdentifierOf(source);
        if (eventNumber == mButtonHit && id == MakeOSType("chng")) {
            // The chooser works on copies that start at the present folder. Both the choice and
            // its conversion to a folder record must succeed before fFolder is replaced, so a
            // cancelled choice leaves the folder and its text as they were.
            short vRefNum = fFolder.vRefNum;
            long dirID = fFolder.parID;
            FSSpec chosen {};
            tFolderFSSpec folder;
            if (myChooseFolder(chosen, vRefNum, dirID, true, kChooseFolderPrompt)
                && ChosenFolderRecord(vRefNum, dirID, fFolder, folder)) {
                SetFolder(folder);
                fFolderChanged = true;
            }
            return;
        }
        if (eventNumber == mButtonHit && (id == MakeOSType("ok  ") || id == MakeOSType("canc"))) {
            // This just ends the modal loop. The preferences are written by
            // GoToInternetUploadWindow after PoseModally returns, and there only for 'ok  '.
            Dismiss(id);
            return;
        }
        TWindow::DoEvent(eventNumber, source, event);
    }

private:
    static constexpr short kChooseFolderPrompt = 31;
    tFolderFSSpec fFolder;
    // Set by every completed choice, even of the same folder, and read after OK to decide whether
    // the folder and its alias are stored.
    bool fFolderChanged { false };
};

} // namespace

// ---- TUtilitiesWindow ----------------------------------------------------------------------

TUtilitiesWindow::~TUtilitiesWindow()
{
    // The comparison keeps the destruction of some other instance from clearing the pointer to the
    // open window. OpenUtilitiesWindow needs the null to be able to open the window again.
    if (gUtilitiesWindow == this)
        gUtilitiesWindow = nullptr;
}

void TUtilitiesWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    // The burn button starts out hidden; a view resource without that button is accepted as well.
    if (TView* burn = FindSubView(kBurnButton))
        burn->Show(false, true);
}

void TUtilitiesWindow::DoKeyEvent(TToolboxEvent* event)
{
    // While the progress indicator is visible, Escape is left to the base class and does not leave
    // the window. The low byte of the event message holds the character: a message of 0x351B gives
    // 0x1B, which is 27, the Escape character.
    const bool progressShows = gProgressIndicator && gProgressIndicator->IsVisible();
    if (event && char(event->fEventRecord.message & 0xFF) == kEscape && !progressShows) {
        PostReturnToMainWindow();
        return;
    }
    TWindow::DoKeyEvent(event);
}

void TUtilitiesWindow::DoMenuCommand(CommandNumber command)
{
    // Handled completely here: the window is activated and selected first, then the windows are
    // updated, and the base class does not see the command.
    if (command == kBringToFront) {
        Reactivate(this);
        UpdateAllWindows();
        return;
    }
    TWindow::DoMenuCommand(command);
}

void TUtilitiesWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    (void)event;
    const IDType id = IdentifierOf(source);
    // The pop-ups are settled before the button test, because they report mPopupHit and would be
    // turned away by it. Other events from them end here without effect.
    if (id == MakeOSType("pop7") || id == MakeOSType("pop8") || id == MakeOSType("pop9")) {
        if (eventNumber == mPopupHit)
            if (const auto* popup = dynamic_cast<const TPopup*>(source))
                RunLayoutPopup(id, popup->GetCurrentItem());
        return;
    }
    // The other rows act on their button's hit.
    if (eventNumber != mButtonHit)
        return;
    // A row that poses a modal window returns here after that window was dismissed, so this
    // handler stays on the call stack for as long as the dialog is up.
    if (id == MakeOSType("imov"))
        GoToImportWindow();
    else if (id == MakeOSType("bckp"))
        GoToBackupWindow();
    else if (id == MakeOSType("dels"))
        GoToDeleteSittingFolderWindow();
    else if (id == MakeOSType("pckw"))
        GoToSetupPackageWindow();
    else if (id == MakeOSType("uplf"))
        GoToInternetUploadWindow();
    else if (id == MakeOSType("fmkd"))
        GoToFormatCardWindow();
    else if (id == MakeOSType("ctsp"))
        GoToCopyToSpoolerWindow();
    else if (id == MakeOSType("node"))
        GoToNodeWindow();
    else if (id == MakeOSType("tmpl"))
        GoToTemplateWindow();
    else if (id == MakeOSType("chtp"))
        GoToChromaKeyTemplateWindow();
    else if (id == MakeOSType("dtbs"))
        TestImportFileWindow();
    else if (id == MakeOSType("colo"))
        CompileLogOfMainImagesFolder();
    else if (id == kBurnButton)
        GoToDiscBurnWindow();
    else if (id == MakeOSType("conf"))
        ConfigureHotFolderApp();
    else if (id == MakeOSType("rtrn"))
        PostReturnToMainWindow();
    // Any other identifier does nothing; the framework does not see it.
}

// ---- Opening ---------------------------------------------------------------------------------

void OpenUtilitiesWindow()
{
    // A call while the window exists changes nothing, and does not bring it to the front either.
    if (gUtilitiesWindow)
        return;
    // Built before the main window is hidden, so that a failure leaves the operator with the main
    // window still on screen.
    TWindow* window = MakeWindow(kUtilitiesWindowViewResource, "OpenUtilitiesWindow");
    if (!window)
        return;
    if (TVorl2000Application* app = gVorlApplication(); app && app->fMainWindow)
        app->fMainWindow->Show(false, true);
    // Set before Open, so that code running during the opening already finds the window through
    // the global.
    gUtilitiesWindow = window;
    window->Open();
}

// ---- The windows -----------------------------------------------------------------------------

void GoToImportWindow()
{
    PoseModalWindow(kImportWindowViewResource, "GoToImportWindow");
}

void GoToBackupWindow()
{
    PoseModalWindow(kBackupWindowViewResource, "GoToBackupWindow");
}

void GoToDeleteSittingFolderWindow()
{
    PoseModalWindow(kDeleteSittingFolderViewResource, "GoToDeleteSittingFolderWindow");
}

void GoToInternetUploadWindow()
{
    auto* window = dynamic_cast<TInternetUploadWindow*>(MakeWindow(kInternetUploadViewResource, "GoToInternetUploadWindow"));
    if (!window)
        return;
    tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
    // The controls are filled from the preferences record, and the record is written after OK
    // alone, so Cancel has nothing to undo.
    window->SetFolder(prefs->uploadFolder);
    SetPanelValue(window, MakeOSType("loca"), prefs->locationID);
    SetPanelCheckBox(window, MakeOSType("rsiz"), prefs->resizeForUpload != 0);
    SetPanelValue(window, MakeOSType("wdth"), prefs->uploadImageSize.h);
    SetPanelValue(window, MakeOSType("hght"), prefs->uploadImageSize.v);
    if (window->PoseModally() == MakeOSType("ok  ")) {
        // The alias is saved again just for a newly chosen folder; a change of the size or the
        // location ID leaves the stored alias alone.
        if (window->FolderChanged()) {
            prefs->uploadFolder = window->GetFolder();
            SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
        }
        prefs->locationID = static_cast<SInt16>(GetPanelValue(window, MakeOSType("loca"), prefs->locationID));
        // The location ID is held as a number and as text, so both are set together: 42 is also
        // stored as "42".
        prefs->locationIDString = CStr31_AC(std::to_string(prefs->locationID).c_str());
        prefs->resizeForUpload = GetPanelCheckBox(window, MakeOSType("rsiz"), prefs->resizeForUpload != 0) ? 1 : 0;
        prefs->uploadImageSize.h = static_cast<SInt16>(GetPanelValue(window, MakeOSType("wdth"), prefs->uploadImageSize.h));
        prefs->uploadImageSize.v = static_cast<SInt16>(GetPanelValue(window, MakeOSType("hght"), prefs->uploadImageSize.v));
        // A location ID of 0 goes back to the factory's.
        validateInternetUploadPrefs(prefs);
    }
    // Closed last, since the folder and the control values above are read from the window after
    // its modal loop has ended.
    window->Close();
}

void GoToCopyToSpoolerWindow()
{
    PoseModalWindow(TCopyToSpoolerWindow::kViewID, "GoToCopyToSpoolerWindow");
}

void GoToFormatCardWindow()
{
    tInputPrefs* input = getMyInputPrefs();
    if (input->input != kKodakInputType) {
        // The card is formatted by the Kodak camera connected directly: the
        // input switches to it when the operator agrees.
        if (MacAppAlert(kSwitchToKodakAlert, nullptr, 2) != 1)
            return;
        TVorl2000Application* app = gVorlApplication();
        // The order matters: the old handler is destroyed while input->input still names its kind,
        // then the input setting changes, and then the new handler is initialized. Switching the
        // setting first would pass the wrong kind to destroyFileHandler.
        if (app)
            app->destroyFileHandler(input->input);
        setInputToKodakDirectConnect();
        if (app) {
            app->initializeInputHandler();
            if (auto* main = dynamic_cast<TMainWindow*>(app->fMainWindow))
                main->UpdateTitle();
        }
    }
    // Fetched after the possible switch, because a camera taken earlier could belong to the
    // handler that was just destroyed.
    TCameraHandler* camera = getCurrentCameraHandler();
    if (!camera) {
        NSLog("GoToFormatCardWindow: the input handler has no camera");
        return;
    }
    // A result of 0 means the camera was found. With any other value the operator gets the
    // message, the utilities window is made active again and the format dialog is not posed.
    if (camera->FindCamera() != 0) {
        DisplayNormalMessage(kCameraMessages, kCameraNotFoundMessage);
        Reactivate(gUtilitiesWindow);
        return;
    }
    PoseModalWindow(kFormatCardViewResource, "GoToFormatCardWindow");
    camera->ProcessFunction10();
}

void GoToDiscBurnWindow()
{
    TWindow* dialog = MakeWindow(kDiscBurnViewResource, "GoToDiscBurnWindow");
    if (!dialog)
        return;
    // The pointer is remembered to show the same window again later. The window could be destroyed
    // while the dialog is up, and its destructor would then clear the global, so the comparison
    // after PoseModally prevents the use of a freed window.
    TWindow* utilities = gUtilitiesWindow;
    if (utilities)
        utilities->Show(false, true);
    dialog->PoseModally();
    if (utilities && gUtilitiesWindow == utilities)
        utilities->Show(true, true);
    dialog->Close();
}

void ConfigureHotFolderApp()
{
    bool launched = false;
    // The application is started when its mode is switched on and it is not running yet. With mode
    // 0 it is not started, so if it is not running either, launched stays false, the attempt to
    // bring it to the front fails and the message appears.
    if (getMyInputPrefs()->hotFolderAppMode != 0 && !isAppRunningByName(CStr255_AC(kHotFolderAppName).Data()))
        launched = LaunchHotFolderApp(true) == noErr;
    // Sent in every case and after the launch attempt, whether or not the application was already
    // running.
    mySendNotification(CStr255_AC("Configure"));
    // The configuration is the hot-folder application's own window: without
    // that application the operator is told, not left with a button that
    // does nothing (one just started comes to the front by itself).
    if (!makeFrontProcess(CStr255_AC(kHotFolderAppName).Data()) && !launched)
        DisplayNormalMessage((std::string("The hot-folder application \"") + kHotFolderAppName + "\" is not running.").c_str());
}

void RegisterUtilitiesWindowClasses()
{
    // The names have to match the class names in the view resources. GoToInternetUploadWindow
    // depends on this, as its cast needs a real TInternetUploadWindow to come out of the resource.
    RegisterViewClass<TUtilitiesWindow>("TUtilitiesWindow");
    RegisterViewClass<TUtilityDialog>("TUtilityDialog");
    RegisterViewClass<TInternetUploadWindow>("TInternetUploadWindow");
    RegisterViewClass<TImportImagesWindow>("TImportImagesWindow");
}
