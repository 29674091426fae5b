// The application's menu commands beyond start-up: quitting and returning to
// the main window, preference and package files, idle polling, the About box,
// the operation manual; and which of them are enabled. Rows whose subsystem
// the application does not have yet are not handled here: they go on to the
// input handler and the framework, as unknown numbers do, and their items
// stay disabled.

#include "app/Quitting.h"
#include "app/AboutBox.h"
#include "app/AppleEventDispatch.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/PostedCommands.h"
#include "app/Vorl2000Application.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaUtilities.h"
#include "foundation/ForkCopies.h"
#include "foundation/Messages.h"
#include "foundation/RemovableVolumes.h"
#include "chromakey/ChromaKeyWindows.h"
#include "dropview/T_NUPCKViewWindow.h"
#include "imaging/TestThreadWindow.h"
#include "orders/PrintCountPrefs.h"
#include "orders/SessionPrint.h"
#include "orders/TPrintCountWindow.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/LegacyPreferences.h"
#include "dropview/ExternalVideoMonitors.h"
#include "preview/TPreviewImageWindow.h"
#include "print/queue/PrintQueue.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "sittings/EndOfSitting.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/SittingImageCommands.h"
#include "sittings/SittingSaveCommands.h"
#include "sittings/TVORLFileHandler.h"
#include "capture/TCameraHandler.h"
#include "capture/CameraStatusWindow.h"
#include "capture/FindFlashCardWindow.h"
#include "prefs/InputPrefs.h"

#include "framework/Alerts.h"
#include "framework/Behavior.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "files/TFile.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cstdlib>

namespace {

enum : CommandNumber {
    cAbout = 1,
    cOpenNothing = 20,
    cReturnToMain = 1000,
    cSettings = 1014,
    cExportPreferences = 1130,
    cImportPreferences = 1131,
    cStopIdlePolling = 1186,
    cPreviewImages = 1200,
    cPreviewImagesPosted = 1205,
    cExportPackages = 1216,
    cImportPackages = 1217,
    cResumeIdlePolling = 1218,
    cMemoryCardSitting = 1202,
    cStartSitting = 1203,
    cShowFloatingWindows = 1214,
    cRefreshFloatingWindows = 1235,
    cMergeVideosAndShowPrintCount = 1351,
    cCopyOldPreferenceFile = 1352,
    cCheckoutWindow = 1372,
    cPrint = 1170,
    cPrintInBackground = 1171,
    cPrintWithPriority = 1172,
    cShowPrintQueue = 1173,
    cAddToPrintQueue = 1174,
    cPrintPackage = 1175,
    cPrintPreview = 1176,
    cPrintPreviewHighResolution = 1177,
    cPrintToFile = 1178,
    cTestImportFileWindow = 1250,
    cTestDummyThread = 1251,
    cTestMultipleMonitors = 1252,
    cTestChromaKey = 1253,
    cCloseWindow = 1305,
    cOperationManual = 1401,
    cReadablePreferences = 1731,
    cForceQuit = 8888,
    cQuitCommand = 0x71756974, // 'quit'
};

void showMessage(const char* utf8)
{
    DisplayNormalMessage(CStr255_AC::FromUtf8(utf8));
}

bool isOpen(const char (&id)[5])
{
    return FindWindowWithIdentifier(MakeOSType(id)) != nullptr;
}

bool frontIs(TWindow* front, const char (&id)[5])
{
    return front && front->GetIdentifier() == MakeOSType(id);
}

// The layout view of the template editor or the design window, which quits
// its own way a little later.
bool forwardQuitToLayout(TWindow* front)
{
    if (!frontIs(front, "dswd") && !frontIs(front, "tmpd"))
        return false;
    if (TView* layout = front->FindSubView(MakeOSType("layo")))
        gApplication->PostCommand(new TPostViewMenuCommand(layout, cQuit, 30));
    return true;
}

// Command 1352: the previous version's preference file kept beside the
// application replaces both forks of the legacy preference file. Nothing
// without that file or without a legacy preference file.
void copyOldPreferenceFile()
{
    TFile* preferenceFile = GetPreferenceFile();
    if (!preferenceFile)
        return;
    TFile oldFile(MakeOSType("pref"), MakeOSType("ZARe"));
    if (oldFile.SpecifyWithTrio(gPackAppvRefNum, gPackAppDirID, v12PrefFileName().Data()) != noErr || !oldFile.FileExists())
        return;
    const OSErr err = myNewCopyDataAndResourceFork(&oldFile, preferenceFile);
    if (err != noErr)
        NSLog("copying the old preference file failed: %d", int(err));
}

// The camera commands: the current camera's shutter, and the camera
// window 'cams' opened (when it is not) and brought to the front.
constexpr CommandNumber cGrabCameraImage = 1083;
constexpr CommandNumber cShowCameraWindow = 1086;

void showCameraWindow()
{
    TWindow* window = FindWindowWithIdentifier(kCameraWindowIdentifier);
    if (!window) {
        window = makeWindowOfView(kCameraStatusWindowID);
        if (!window)
            return;
        window->Open();
    }
    window->Select();
}

// Every shown floating window loses its activation and gets it back, which
// redraws its active state.
void refreshFloatingWindows()
{
    for (TWindow* window : GetWindowList()) {
        if (window->IsFloating() && window->IsShown()) {
            window->Activate(false);
            window->Activate(true);
        }
    }
}

void setIdleFrequencyOfBehaviours(UInt32 ticks)
{
    if (!gApplication)
        return;
    for (TBehavior* behavior : gApplication->GetBehaviors())
        behavior->SetIdleFreq(ticks);
}

} // namespace

bool TVorl2000Application::DoMyMenuCommand(CommandNumber command)
{
    switch (command) {
    case cAbout:
        showAboutBox();
        return true;
    case cOpenNothing:
        return true;
    case cQuit:
        DoQuitCommand();
        return true;
    case cReturnToMain:
        DoReturnToMainWindow();
        return true;
    case cSettings:
        DoVorlSettingsMenuItem();
        return true;
    case cExportPreferences:
        SaveToNewPreferencesFile();
        return true;
    case cImportPreferences:
        if (LoadFromNewPreferencesFile() && MacAppAlert(1025, nullptr, 2) == 1)
            std::exit(0); // the imported preferences take effect at the next start
        return true;
    case cStopIdlePolling:
        setIdleFrequencyOfBehaviours(0x7FFFFFFF);
        return true;
    case cResumeIdlePolling:
        setIdleFrequencyOfBehaviours(30);
        return true;
    case cMemoryCardSitting:
        NewPCCardSitting(getMyStartSittingPrefs()->defaultStartSittingChoice);
        return true;
    case cStartSitting:
        StartDirectConnectWithoutCard();
        return true;
    case cPreviewImages:
    case cPreviewImagesPosted:
        DoNewPreviewImages((GetCurrentKeyModifiers() & optionKey) != 0);
        return true;
    case cExportPackages:
        SaveToNewPackagePreferencesFile();
        return true;
    case cImportPackages:
        LoadFromNewPackagesPreferencesFile();
        myReadOutputCanvases();
        return true;
    case cTestDummyThread:
        testDummyThread();
        return true;
    case cTestChromaKey:
        TestChromaKey();
        return true;
    case cTestMultipleMonitors:
        TestMulipleDevice();
        return true;
    case cTestImportFileWindow:
        TestImportFileWindow();
        return true;
    case cCopyOldPreferenceFile:
        copyOldPreferenceFile();
        return true;
    case cPrint:
    case cPrintInBackground:
    case cPrintWithPriority:
    case cAddToPrintQueue:
    case cPrintPackage:
    case cPrintPreview:
    case cPrintPreviewHighResolution:
    case cPrintToFile:
        if (fPreviewWindow)
            fPreviewWindow->ChoosePrintOption(command);
        return true;
    case cShowPrintQueue:
        if (TPrintQueueWindow* queue = GetOrMakePrintQueueWindow())
            queue->Open();
        return true;
    case cCheckoutWindow:
        OpenCheckoutWindow();
        return true;
    case kNUpCKOrderCommand:
        if (fPreviewWindow && (fPreviewWindow->GetMode() == 5 || fPreviewWindow->GetMode() == 6))
            OpenNUpCKOrderWindow();
        return true;
    case cShowFloatingWindows:
        if (fPreviewWindow)
            fPreviewWindow->ShowFloatWindows(fPreviewWindow->HasHiddenFloatWindows(), true);
        return true;
    case cRefreshFloatingWindows:
        refreshFloatingWindows();
        return true;
    case cMergeVideosAndShowPrintCount:
        MergeVideosNew(QStringLiteral("1"), QStringLiteral("2"));
        ShowPrintCount();
        return true;
    case cCloseWindow:
        if (TWindow* front = GetFrontAppWindow())
            front->Close();
        return true;
    case cOperationManual:
        LaunchVorlOperationManual();
        return true;
    case cReadablePreferences:
        myConvertPrefsToDictionary(nullptr);
        if (AlertPresenter* presenter = GetAlertPresenter())
            presenter->ShowAlertPanel("Saved file in user folder with name 'myCocoaPreferences.plist'!", "OK");
        else
            NSLog("Saved file in user folder with name 'myCocoaPreferences.plist'!");
        return true;
    case cForceQuit:
        TApplication::DoMenuCommand(cQuit);
        return true;
    case cQuitCommand:
        NSLog("TQuitCommand somehow???");
        DoQuitCommand();
        return true;
    case cGrabCameraImage:
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->GrabImage();
        return true;
    case cShowCameraWindow:
        showCameraWindow();
        return true;
    default:
        return DoSittingImageCommand(getCurrentInputHandler(), command)
            || DoSittingSaveCommand(getCurrentInputHandler(), command);
    }
}

void TVorl2000Application::DoQuitCommand()
{
    if (isOpen("auth"))
        return;
    if (isOpen("pcwd")) {
        NSLog("trying to quit with print count window open...");
        return;
    }
    TWindow* front = GetFrontAppWindow();
    if (forwardQuitToLayout(front))
        return;
    if (frontIs(front, "mych")) {
        showMessage("Please click 'OK' or 'Cancel' and then choose Quit…");
        return;
    }
    if (fMainWindow && front == fMainWindow) {
        if (MacAppAlert(1000, nullptr) == 1)
            return;
        if (!MaySaveThePreferencesOrQuitWithout())
            return;
        if (getMyPrintCountPrefs()->showPrintCountWhenQuitting)
            ShowPrintCount();
        TApplication::DoMenuCommand(cQuit);
        return;
    }
    DoReturnToMainWindow();
}

void TVorl2000Application::DoReturnToMainWindow()
{
    // Only from the preview window itself, not while one of its floating
    // windows or a dialog is in front. A running recording keeps the
    // operator in the preview window; the special packages print before it
    // closes, and one that does not validate keeps the operator there too.
    if (fPreviewWindow) {
        if (GetFrontAppWindow() != fPreviewWindow)
            return;
        if (!fPreviewWindow->ReadyToExit())
            return;
        if (!fPreviewWindow->PrintSpecialPackage())
            return;
        if (getMyBarcodeAppPrefs()->printSpecialPackage2OnReturnToMain && !fPreviewWindow->PrintSpecialPackage2())
            return;
    }
    if (isOpen("auth"))
        return;
    if (forwardQuitToLayout(GetFrontAppWindow()))
        return;
    // The end of a sitting: the last pictures taken, the sitting's backups and the offer to delete
    // its images ('stop' there keeps the sitting open); then the camera
    // handler ends its sitting (the hot folder's copied files, the files it
    // saved) and a card is unmounted.
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The pictures that arrived since the last poll are this customer's:
    // taken before the sitting's backups and the offer to delete its images.
    if (handler && handler->IsStartSitting())
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->TakeLastPictures();
    if (handler && !CheckIfDeleteAllImages(*handler))
        return;
    CloseSitting();
}

void TVorl2000Application::CloseSitting()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool sittingStarted = handler && handler->IsStartSitting();
    if (sittingStarted) {
        if (TCameraHandler* camera = getCurrentCameraHandler()) {
            camera->ProcessFunction11();
            camera->ProcessFunction12();
        }
        if (getMyStartSittingPrefs()->copyImagePref.unMountDiskAfterCopying && getMyInputPrefs()->kind == kInputKindFile)
            unMountVolume();
    }
    if (gUtilitiesWindow) {
        gUtilitiesWindow->Close();
        gUtilitiesWindow = nullptr;
    }
    if (fPreviewWindow) {
        fPreviewWindow->Close(); // clears fPreviewWindow
        fPreviewWindow = nullptr;
    }
    if (handler) {
        handler->SetStartSitting(false);
        handler->ClearFileList();
    }
    if (fMainWindow) {
        fMainWindow->Show(true, true);
        fMainWindow->Select();
    }
    ShowMenuBar();
}

void TVorl2000Application::DoSetupMyMenus()
{
    // Copy and Paste belong to the target that can do them (an edit field);
    // they stay dimmed where none can.
    for (CommandNumber command : std::initializer_list<CommandNumber> { cAbout, cStopIdlePolling, cResumeIdlePolling, cOperationManual,
                                                                        cShowFloatingWindows, cRefreshFloatingWindows })
        EnableCommand(command, true);
    EnableCommand(cSettings, true);
    EnableCommand(cCloseWindow, GetFrontAppWindow() != nullptr);
    EnableCommand(cTestDummyThread, true);
    EnableCommand(cTestChromaKey, true);
    EnableCommand(cTestMultipleMonitors, true);
    EnableCommand(cTestImportFileWindow, true);
    EnableCommand(cMergeVideosAndShowPrintCount, true);
    EnableCommand(cShowPrintQueue, true);
    if (fMainWindow) {
        for (CommandNumber command : std::initializer_list<CommandNumber> { cReturnToMain, cExportPreferences, cImportPreferences, cExportPackages, cImportPackages })
            EnableCommand(command, true);
        EnableCommand(cPreviewImages, fMainWindow->IsShown());
    }
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        handler->DoSetupMyMenus();
        for (CommandNumber command : std::initializer_list<CommandNumber> { cPrint, cPrintInBackground, cPrintWithPriority, cPrintPackage, cPrintPreview, cPrintPreviewHighResolution })
            EnableCommand(command, true);
        EnableCommand(cPrintToFile, fPreviewWindow && !fPreviewWindow->GetPrintPackageMode());
        EnableCommand(cAddToPrintQueue, fPreviewWindow && fPreviewWindow->GetMode() != 3);
    }
    // After the handler's own setup.
    SetupSittingImageCommands(getCurrentInputHandler());
    SetupSittingSaveCommands(getCurrentInputHandler());
    if (TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev"))) {
        const bool active = GetFrontAppWindow() == preview;
        EnableCommand(cQuit, active);
        EnableCommand(cReturnToMain, active && fMainWindow);
        EnableCommand(cCheckoutWindow, true);
        // The chroma-key orders of a sitting keyed into templates.
        const short mode = fPreviewWindow ? fPreviewWindow->GetMode() : short(0);
        EnableCommand(kNUpCKOrderCommand, (mode == 5 || mode == 6) && HasNUpCKOrderTemplate());
    }
    EnableCommand(cReadablePreferences, (GetCurrentKeyModifiers() & optionKey) != 0);
    EnableCommand(cGrabCameraImage, true);
    {
        TVORLFileHandler* handler = getCurrentInputHandler();
        EnableCommand(cShowCameraWindow, handler && handler->IsStartSitting());
    }
}

void TVorl2000Application::ShowPrintCount()
{
    ShowPrintCountWindow();
}

void TVorl2000Application::GetFileTypeList(long command, std::vector<OSType>& types)
{
    types.clear();
    switch (command) {
    case 1201:
        types = { MakeOSType("PICT"), MakeOSType("TIFF"), MakeOSType("JPEG") };
        break;
    case 1204:
        types = { MakeOSType("pref") };
        break;
    case 1072:
        types = { MakeOSType("prof") };
        break;
    default:
        break;
    }
}

void* TVorl2000Application::DoMakeDocument(long, TFile*)
{
    return nullptr;
}
