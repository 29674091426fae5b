#include "app/Vorl2000Application.h"
#include "layout/StarterTemplates.h"

#include "foundation/CurrentInputHandler.h"
#include "app/MainWindow.h"
#include "foundation/PostedCommands.h"
#include "app/StartUpFolders.h"
#include "app/TFloatWindowHandler.h"
#include "app/ViewClassRegistration.h"
#include "chromakey/ChromaKeyPrefsPanel.h"
#include "dropview/SlideShow.h"
#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/ExternalVideoMonitors.h"
#include "preview/TPreviewImageWindow.h"
#include "foundation/VorlRunning.h"
#include "prefs/InputPrefs.h"
#include "orders/PrintCountPrefs.h"
#include "orders/MidwayOrders.h"
#include "net/VorlNSNotificationCenter.h"
#include "foundation/CompanionApps.h"
#include "capture/TDummyCameraHandler.h"
#include "capture/canon/TMyCanonCameraHandler.h"
#include "capture/kodak/TKodakCameraHandler.h"
#include "capture/nikon/TNikonCameraHandler.h"
#include "devices/nikon/NikonCameraModule.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/Messages.h"
#include "system/UserDefaults.h"
#include "foundation/ProgressIndicator.h"
#include "app/Quitting.h"
#include "foundation/QVLogFileManager.h"
#include "foundation/RemovableVolumes.h"
#include "foundation/StartUpSplash.h"
#include "foundation/WalkPattern.h"
#include "imaging/CacheFiles.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceStore.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/Alerts.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "graphics/Fonts.h"
#include "system/Bundle.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- Globals -------------------------------------------------------------------------

bool gOSXSytemVersion = false;

TWindow* gUtilitiesWindow = nullptr;

bool gAbortOperation = false;
short gBarcodeAppDone = 0;
CStr255_AC gFolderString;

// (vertical, horizontal) in memory; the values are (horizontal, vertical).
const Point kView1Loc { 0, 0 };
const Point kTextButtonLoc { 0, 0 };
const Point kUnusedTextButtonLoc { 1500, 6 };
const Point kPackageSelectLoc { 410, 10 };

CursHandle gCursor500Handle = nullptr;
CursHandle gCursor501Handle = nullptr;
CursHandle gCursor2008Handle = nullptr;

void setIsOSXSystemVersion(bool isOSX)
{
    gOSXSytemVersion = isOSX;
}

bool isOSXSystemVersion()
{
    return gOSXSytemVersion;
}

void CreateCursorForThisApp()
{
    // Cursors of the application's resources stay loaded for the whole run.
    gCursor500Handle = GetCursor(500);
    gCursor501Handle = GetCursor(501);
    gCursor2008Handle = GetCursor(2008);
}

CursHandle myGetCursor(short id)
{
    switch (id) {
    case 500:
        return gCursor500Handle;
    case 501:
        return gCursor501Handle;
    case 2008:
        return gCursor2008Handle;
    default:
        return nullptr;
    }
}

void mySetCursor(short id)
{
    if (CursHandle cursor = myGetCursor(id))
        SetCursor(*cursor);
}

TVorl2000Application* gVorlApplication()
{
    return dynamic_cast<TVorl2000Application*>(gApplication);
}

namespace {

constexpr short kFontMenuID = 4000;
constexpr short kPrinterTypeMenuID = 1008;
constexpr short kUnofferedPrinterType = 35;
constexpr SInt16 kCurrentPrefVersion = 17;
constexpr short kInputTypeQuickTime = 14;
constexpr SInt16 kSelfStartPreviewMode = 6;
constexpr CommandNumber kStartSittingCommand = 1203;
constexpr unsigned long kSelfStartDelayTicks = 120;

// Every installed font family, as items of the fonts menu.
void fillFontMenu()
{
    MenuRef menu = GetMenuHandle(kFontMenuID);
    if (!menu)
        menu = NewMenu(kFontMenuID, CStr255_AC("Font"));
    DeleteAllMenuItems(menu);
    for (const QDFontEntry& font : QDInstalledFonts()) {
        // One item, whatever characters the name holds.
        AppendMenu(menu, CStr255_AC("x"));
        SetMenuItemText(menu, short(CountMenuItems(menu)), CStr255_AC::FromUtf8(font.family));
    }
}

// The printer type that the application does not offer keeps its item in
// the printer-type menu, disabled.
void disableUnofferedPrinterType()
{
    MenuRef menu = GetMenuHandle(kPrinterTypeMenuID);
    if (!menu)
        return;
    const short count = short(CountMenuItems(menu));
    for (short item = 1; item <= 99 && item <= count; ++item) {
        Str255 text = { 0 };
        GetMenuItemText(menu, item, text);
        if (GetPrinterTypeFromMenu(CStr255_AC(text)) == kUnofferedPrinterType) {
            DisableMenuItem(menu, item);
            return;
        }
    }
}

// The print count window (merging the videos first), posted at start-up
// when the print-count preferences ask for it.
constexpr CommandNumber kShowPrintCountCommand = 1351;
constexpr unsigned long kShowPrintCountDelayTicks = 120;

void post(CommandNumber command, unsigned long delay)
{
    if (gApplication)
        gApplication->PostCommand(new TPostMenuCommand(command, delay));
}

} // namespace

// ---- The application object -----------------------------------------------------------

TVorl2000Application::TVorl2000Application()
{
    Str255 version = { 0 };
    GetSoftwareVersion(version);
    fVersionString = CStr63_AC(version);
}

TVorl2000Application::~TVorl2000Application()
{
    // The main window outlives its close box; it goes with the application.
    const std::vector<TWindow*> windows = GetWindowList();
    if (fMainWindow && std::find(windows.begin(), windows.end(), fMainWindow) != windows.end())
        delete fMainWindow;
    fMainWindow = nullptr;
    delete fExternalVideoServer;
    fExternalVideoServer = nullptr;
    destroyCurrentInputHandler();
    setFloatWindowHandler(nullptr);
    delete fFloatWindowHandler;
    fFloatWindowHandler = nullptr;
}

void TVorl2000Application::DoInitialState()
{
    CocoaContext pool;
    // The day's log first, so that everything after it lands there.
    QVLogFileManager::setupLogFile();
    QVLogFileManager::deleteLogsForDaysOld(7.0);
    TApplication::DoInitialState();
    IVorl2000Application();
    if (fEnding)
        return;
    InitializeApplication();
}

void TVorl2000Application::IVorl2000Application()
{
    fillFontMenu();
    if (isVorlRunning()) {
        DisplayNormalMessage(CStr255_AC::FromUtf8("Another version of VORL-X is already running…").Data());
        fEnding = true;
        Quit(0);
        return;
    }
    // Unguarded: a second copy on the same folders would not be noticed.
    if (const std::string problem = instanceLockProblem(); !problem.empty())
        DisplayNormalMessage(CStr255_AC::FromUtf8(problem.c_str()).Data());
}

void TVorl2000Application::CreateApplicationSplashScreen()
{
    if (fSplashWindow)
        DestroyApplicationSplashScreen();
    fSplashWindow = MyStartupSplashWindowCreate(fVersionString);
}

void TVorl2000Application::UpdateSplashScreenMessage(CStr255_AC text)
{
    MyStartUpSplashWindowUpdateStatus(fSplashWindow, text);
}

void TVorl2000Application::DestroyApplicationSplashScreen()
{
    MyStartupSplashWindowDestroy(fSplashWindow);
    fSplashWindow = nullptr;
    ParamText(nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Told once, at start: the studio's settings could not be read, so every
// group shows its factory values (the file itself is kept).
void TellOfUnreadSettings()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    std::string text;
    if (!defaults.keptAside().empty())
        text = "The settings could not be read: every setting is back at its factory value.\rThe damaged settings file is kept as \""
            + defaults.keptAside() + "\".";
    else if (defaults.unreadable())
        text = "The settings file \"" + defaults.path()
            + "\" could not be read: the settings are the factory values for now, and nothing is saved over the file.";
    if (!text.empty())
        DisplayNormalMessage(CStr255_AC::FromUtf8(text).Data());
}

} // namespace

void TVorl2000Application::InitializeApplication()
{
    auto status = [this](const char* text) { UpdateSplashScreenMessage(CStr255_AC::FromUtf8(text)); };

    RegisterMacAppClasses();
    CreateApplicationSplashScreen();
    status("Initializing For App…");
    gPrefStructRef().version = kCurrentPrefVersion;
    CreateCursorForThisApp();
    initializePCCardVariables();

    if (!FindApplicationFolder())
        NSLog("The application folder \"%s\" cannot be read", GetApplicationFolderPath().c_str());
    MakeWorkingFolders(fSplashWindow);

    status("Initializing Preferences…");
    ReadPreferences();
    TellOfUnreadSettings();
    status("Read the Preferences from File…");

    setFloatWindowHandler(nullptr);
    delete fFloatWindowHandler;
    fFloatWindowHandler = new TFloatWindowHandler;
    setFloatWindowHandler(fFloatWindowHandler);

    GetCurrentCanvas(gPrinterType, gCanvasSize);
    initializePrinterPopupSettings();

    // Command, Option and Control held together skip the folder validation.
    const UInt16 skipKeys = cmdKey | optionKey | controlKey;
    if ((GetCurrentKeyModifiers() & skipKeys) == skipKeys) {
        status("Skipping Folder Validation…");
        DisplayNormalMessage("Do You Know What You Are Doing???");
    } else {
        ValidateStartUpFolders(fSplashWindow);
    }

    if (getMyAdvanced2Prefs()->doNewStuff)
        validateIfAliasHandle(&getMyAdvanced2Prefs()->masterServerFolder);

    status("Almost Done with Initialization");
    SavePreferencesOrTell();
    InitUWalkPattern();

    long quickTime = 0;
    if (Gestalt(MakeOSType("qtim"), &quickTime) != noErr && getMyInputPrefs()->input == kInputTypeQuickTime) {
        getMyInputPrefs()->input = 3;
        getMyInputPrefs()->fileSource.type = 2;
    }

    status("Initialization Completed");
    DestroyApplicationSplashScreen();

    post(cStartUpMainWindow, 0);
    post(cStartUpInputHandler, 0);
    post(cStartUpNothing, 0);

    CheckIfQuickTimeInstalled();

    long version = 0;
    if (Gestalt(MakeOSType("sysv"), &version) != noErr)
        SysBeep(1);
    if (version > 0x0FFF) {
        setIsOSXSystemVersion(true);
        disableUnofferedPrinterType();
    } else {
        DisplayNormalMessage("This Version of Vorl Requires Mac OS-X!!");
        fEnding = true;
        Quit(0);
        return;
    }

    if (getMyPrintCountPrefs()->showPrintCountAtStartup)
        post(kShowPrintCountCommand, kShowPrintCountDelayTicks);

    // A second run of start-up (command 1314) keeps the handler it made.
    if (!gMyCacheFileHandler)
        createCacheFileHandler();

    // A station that starts its sitting by itself: the preview window opens
    // in startup mode 6, and the sitting start runs after the start-up
    // commands (a posted command's delay holds nothing back).
    if (getMyAdvanced2Prefs()->wexoStuff) {
        getMyPreviewPrefs()->startupMode = kSelfStartPreviewMode;
        post(kStartSittingCommand, kSelfStartDelayTicks);
    }

    // The companions' side: Apple events, notifications, listeners.
    setupApplicationMessaging();
}

// ---- The current input handler ---------------------------------------------------------

namespace {
constexpr short kNikonInputType = 17;
constexpr short kCanonInputType = 18;
} // namespace

void TVorl2000Application::initializeInputHandler()
{
    tInputPrefs* prefs = getMyInputPrefs();
    destroyCurrentInputHandler(); // never two
    if (prefs->input == kNikonInputType) {
        // The Nikon bodies are driven through the built-in camera module.
        RegisterNikonCameraModule();
        auto* nikon = new TNikonCameraHandler;
        adoptCurrentInputHandler(nikon, nikon, [nikon] { delete nikon; });
        nikon->SetRotation(prefs->rotation);
        return;
    }
    if (prefs->input == kCanonInputType) {
        auto* canon = new TMyCanonCameraHandler;
        adoptCurrentInputHandler(canon, canon, [canon] { delete canon; });
        canon->SetRotation(prefs->rotation);
        return;
    }
    if (prefs->input == kKodakInputType) {
        auto* kodak = new TKodakCameraHandler;
        kodak->ICameraHandler();
        kodak->SetCameraBrand(1);
        adoptCurrentInputHandler(kodak, kodak, [kodak] { delete kodak; });
        kodak->SetRotation(prefs->rotation);
        return;
    }
    // The other tethered cameras are served by the hot-folder handler until
    // they have handlers of their own.
    auto* handler = new TDummyCameraHandler;
    handler->IDummyCameraHandler();
    adoptCurrentInputHandler(handler, handler, [handler] { delete handler; });
    handler->SetRotation(prefs->rotation);
}

void TVorl2000Application::destroyFileHandler(short)
{
    destroyCurrentInputHandler();
}

// ---- Menus ---------------------------------------------------------------------------------

void TVorl2000Application::DoMenuCommand(CommandNumber command)
{
    switch (command) {
    case cStartUpMainWindow:
    case cStartUpInputHandler:
    case cStartUpNothing:
    case cStartUpAgain:
        DoStartUpCommand(command);
        return;
    case cResetFloatWindowLocations:
        if (fFloatWindowHandler)
            fFloatWindowHandler->ResetAllFloatWindowLocations();
        if (auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
            preview && preview->GetMode() != 6)
            preview->SetWindowToDefaultLocation();
        if (auto* allTools = dynamic_cast<TNewAllToolsWindow*>(FindWindowWithIdentifier(kAllToolsWindowID)))
            allTools->SetDefaultLocation();
        return;
    default:
        break;
    }
    if (DoMyMenuCommand(command))
        return;
    NSLog("TVorl2000Application::doMenuCommand = [%i] = [0x%x]\n", int(command), unsigned(command));
    if (TVORLFileHandler* handler = getCurrentInputHandler(); handler && handler->DoHandleMyMenus(command))
        return;
    TApplication::DoMenuCommand(command);
}

void TVorl2000Application::DoSetupMenus()
{
    TApplication::DoSetupMenus();
    if (MenuRef menu = GetMenuHandle(1); menu && CountMenuItems(menu) >= 14)
        DeleteMenuItem(menu, 14);
    EnableCommand(cResetFloatWindowLocations, true);
    DoSetupMyMenus();
}

void TVorl2000Application::DoStartUpCommand(CommandNumber command)
{
    switch (command) {
    case cStartUpMainWindow:
        fMainWindow = CreateMainWindow();
        delete fExternalVideoServer;
        fExternalVideoServer = nullptr;
        // The customers' monitors open on the displays beside the main one.
        if (getMyExternalVideoPref()->useExternalVideoMonitors != 0) {
            fExternalVideoServer = new TExternalVideoWindowServer();
            fExternalVideoServer->DoInit();
        }
        // The slide show's behaviour: its timer, window chain and keys.
        if (!GetBehaviorWithIdentifier(kSlideShowBehaviorID))
            AddBehavior(new TSlideShowBehavior(kSlideShowBehaviorID));
        getTMyProgressIndicator();
        // Loose chroma-key templates of an older installation go into a first folder.
        setupNewCKFolder();
        // A new station gets the template its chroma-key preferences name.
        InstallStarterChromaKeyTemplate();
        break;
    case cStartUpInputHandler:
        initializeInputHandler();
        // The sales station learns at once which packages take texts.
        if (isAppRunningByName(CStr255_AC("Vorl-SalesStation").Data()))
            mySendNotificationWithArray(createPLUListOfEditableTextPackages());
        break;
    case cStartUpNothing:
        break;
    case cStartUpAgain:
        InitializeApplication();
        break;
    default:
        break;
    }
}
