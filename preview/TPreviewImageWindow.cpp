#include "preview/TPreviewImageWindow.h"
#include "preview/TPackageButtonView.h"

#include "layout/LayoutFile.h"
#include "preview/TRGBValuesWindow.h"
#include "preview/TSelectImageWindow.h"
#include "preview/PreviewImageCommands.h"
#include "preview/PreviewToolCommands.h"
#include "preview/PreviewColorPanel.h"
#include "preview/PreviewPageControls.h"
#include "preview/OneUpPreviewForWindow.h"

#include "foundation/FreeScreenArea.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/EventPolling.h"
#include "foundation/PostedCommands.h"
#include "capture/CameraStatusWindow.h"
#include "editor/CKTemplateGrids.h"
#include "editor/CKTemplateWindows.h"
#include "editor/GraphicsFolderPrefs.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "editor/TDesignWindow.h"
#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/AppMode.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "layout/DropViewPlacing.h"
#include "layout/TLayoutObject.h"
#include "print/PrintPreviewWindows.h"
#include "print/TOldLayoutView.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "foundation/MenuHelpers.h"
#include "foundation/Messages.h"
#include "foundation/WindowBases.h"
#include "foundation/WindowMenus.h"
#include "foundation/WindowPathMenu.h"
#include "foundation/CompanionApps.h"
#include "capture/CaptureAppModes.h"
#include "net/brennixXmlParser.h"
#include "net/VorlNSNotificationCenter.h"
#include "sittings/OutputMediaPrefs.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreferenceStore.h"
#include "foundation/HiddenFloatingWindows.h"
#include "preview/PreviewNotifications.h"
#include "preview/SlideShowSwitch.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/PreviewWindowHeights.h"
#include "preview/TPreviewImage.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/CustomerStart.h"
#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "orders/PreviewSelectionFiles.h"
#include "sittings/CurrentCameraHandler.h"
#include "capture/TCameraHandler.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/TTestWindowBarView.h"
#include "preview/TThumbNailWindow.h"
#include "imaging/ThumbnailSize.h"
#include "prefs/CurrentPrinter.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "files/TFile.h"
#include "system/SysBeep.h"
#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/StdPrintHandler.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/ConsoleOutput.h"
#include "system/Log.h"
#include "system/Workspace.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

bool gLoadThroughSpecialColorPopup = false;

namespace {

PreviewWindowGoneHandler gPreviewWindowGone = nullptr;

constexpr const char* kWindowTitle = "Image Preview Window";
constexpr short kTemplateMessagesID = 4600;
constexpr short kTemplateNotFoundMessage = 3;
constexpr short kMainViewTopInset = 29; // the button bar and the title strip stand above the main view
constexpr short kMainViewInset = 5;
constexpr short kReservedWidth = 282;
constexpr short kMode6Left = 246;
constexpr short kMakeTemplateDefaultAlert = 1083;

// Controls of the window.
constexpr IDType kModePopupID = MakeOSType("pmod");
constexpr IDType kCropPopupID = MakeOSType("crop");
constexpr IDType kEditID = MakeOSType("edit");
constexpr IDType kSaveID = MakeOSType("save");
constexpr IDType kChangeGraphicID = MakeOSType("addg");
// The graphics window of a page graphic.
constexpr IDType kGraphicsWindowID = MakeOSType("horo");
constexpr IDType kShiftAndZoomID = MakeOSType("shzb");
constexpr IDType kChooseTemplateID = MakeOSType("chtm");
constexpr IDType kQuickPreviewID = MakeOSType("quic");
constexpr IDType kKeyedPreviewID = MakeOSType("qck2");
constexpr IDType kColorOptionID = MakeOSType("sepi");
constexpr IDType kDemoID = MakeOSType("demo");
constexpr IDType kColorPanelID = MakeOSType("colr");
constexpr IDType kSideBySideID = MakeOSType("2upb");
constexpr IDType kReturnID = MakeOSType("rtrn");
constexpr IDType kContentID = MakeOSType("cont");
constexpr IDType kDropPageID = MakeOSType("view");
constexpr IDType kBackgroundID = MakeOSType("patn");
constexpr IDType kBoxID = MakeOSType("box ");
constexpr IDType kFolderTextID = MakeOSType("fold");
constexpr IDType kTemplateWindowID = MakeOSType("cktw");
constexpr IDType kAllToolsWindowID = MakeOSType("natw");
constexpr IDType kVideoWindowID = MakeOSType("vdeo");

// The row of controls along the top of the window, left to right after the
// button bar's mode popup. Each mode shows some of them; the shown ones
// follow each other `kControlRowGap` apart, so that the row is no longer
// than the mode needs (mode 6 on a screen 1024 wide leaves the window 778
// wide).
constexpr IDType kControlRow[] = { kCropPopupID,     kSideBySideID,  kDemoID,           kReturnID,
                                   kColorPanelID,    kEditID,        kChangeGraphicID,  kColorOptionID,
                                   kChooseTemplateID, kQuickPreviewID, kKeyedPreviewID };
constexpr short kControlRowGap = 4;

constexpr CommandNumber cReturnToMainWindow = 1000;
// Opens the camera window (the application's command).
constexpr CommandNumber kShowCameraWindowCommand = 1086;

// Menus whose items follow the mode (their items come with the windows and
// toolbars that carry them; a menu that does not exist is left alone).
constexpr short kPrintMenu = 2003;
constexpr short kImageMenu = 2011;
constexpr short kPrintingModeMenu = 2020;
constexpr short kTemplateMenu = 2021;
// The menus the window brings into the menu bar.
constexpr short kWindowPrintMenu = 5;
constexpr short kWindowWindowMenu = 11;

// The camera menus of a started sitting, which carry the camera settings
// (command 1246): menu 8 for the tethered Kodak body (input type 7), menu 16
// for the Nikon and Canon bodies (17 and 18), titled by the body.
constexpr short kKodakCameraMenu = 8;
constexpr short kCameraMenu = 16;
constexpr SInt16 kKodakCameraInput = 7;
constexpr SInt16 kNikonCameraInput = 17;
constexpr SInt16 kCanonCameraInput = 18;

// The camera menu the sitting's input has, 0 for none (an input without a
// camera of its own, or no started sitting).
short CameraMenuOfSitting()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !handler->IsStartSitting())
        return 0;
    switch (getMyInputPrefs()->input) {
    case kKodakCameraInput: return kKodakCameraMenu;
    case kNikonCameraInput:
    case kCanonCameraInput: return kCameraMenu;
    default: return 0;
    }
}

void InstallCameraMenu(bool install)
{
    try {
        if (!install) {
            UnInstallNewMenu(kKodakCameraMenu);
            UnInstallNewMenu(kCameraMenu);
            return;
        }
        const short menuID = CameraMenuOfSitting();
        if (menuID == 0)
            return;
        if (menuID == kCameraMenu) {
            const char* title = getMyInputPrefs()->input == kNikonCameraInput ? "Nikon Camera" : "Canon Camera";
            SetMenuTitle(GetMenuHandle(kCameraMenu), CStr255_AC(title));
        }
        InstallNewMenu(menuID);
    } catch (const CMacException_AC& error) {
        NSLog("The preview window's camera menu could not be %s: %s", install ? "installed" : "removed", error.what());
    }
}

// The window's own menus stand in the menu bar while it shows: its File menu
// in place of the application's, its Print menu, its Window menu and the
// camera menu of the sitting's input.
void InstallWindowMenus(bool install)
{
    try {
        if (install) {
            InstallNewFileMenu();
            InstallNewMenu(kWindowPrintMenu);
            InstallNewMenu(kWindowWindowMenu);
        } else {
            UnInstallNewFileMenu();
            UnInstallNewMenu(kWindowPrintMenu);
            UnInstallNewMenu(kWindowWindowMenu);
        }
    } catch (const CMacException_AC& error) {
        NSLog("The preview window's menus could not be %s: %s", install ? "installed" : "removed", error.what());
    }
    InstallCameraMenu(install);
}

void CloseWindowWithIdentifier(IDType identifier)
{
    if (TWindow* window = FindWindowWithIdentifier(identifier))
        window->Close();
}

void ShowControl(TView* window, IDType identifier, bool show)
{
    if (TView* control = window->FindSubView(identifier))
        control->Show(show, true);
}

// A control the mode shows is also one the operator can click.
void ShowAndEnableControl(TView* window, IDType identifier, bool show)
{
    if (TView* control = window->FindSubView(identifier)) {
        if (show)
            control->ViewEnable(true, false);
        control->Show(show, true);
    }
}

TImageFileList* ImageList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

CLongRect_AC Inset(const CLongRect_AC& r, long left, long top, long right, long bottom)
{
    return CLongRect_AC(r.left + left, r.top + top, r.right - right, r.bottom - bottom);
}

// The package information window of a station whose customers come from the
// browser. Outside a started sitting its notes are only read.
void OpenPackageInfoWindow(bool started)
{
    // There is one: an earlier one gives way.
    if (TXMLInfoWindow* earlier = gPackageInfoWindow)
        earlier->Close();
    const short resource = started ? kPackageInfoStartedViewID : kPackageInfoViewID;
    TWindow* made = nullptr;
    try {
        made = NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The package information window (view %d) cannot be built: %s", resource, e.what());
        return;
    }
    auto* info = dynamic_cast<TXMLInfoWindow*>(made);
    if (!info) {
        NSLog("The package information window (view %d) is no package information window", resource);
        if (made)
            made->Close();
        return;
    }
    gPackageInfoWindow = info;
    if (!started)
        if (TView* notes = info->FindSubView(MakeOSType("tevw")))
            notes->ViewEnable(false, false);
    info->Open();
}

} // namespace

// ---- Construction and teardown ------------------------------------------------------------

TPreviewImageWindow::TPreviewImageWindow()
    : TWindow(WindowKind::plain)
{
    SetWindowTitleStrip(this, true);
    gAccessIOState = 0;
}

TPreviewImageWindow::TPreviewImageWindow(const TPreviewImageWindow& other)
    : TWindow(other)
    , PreviewWindowForPrinting(other)
    , fThumbnailWindow(other.fThumbnailWindow)
    , fPrintToolbar(other.fPrintToolbar)
    , fMode(other.fMode)
    , fSmallScreen(other.fSmallScreen)
    , fPrintPackageMode(other.fPrintPackageMode)
    , fSlideIndex(other.fSlideIndex)
    , fTemplateSpec(other.fTemplateSpec)
    , fShownImageFile(other.fShownImageFile)
    , fWideScreen(other.fWideScreen)
    , fBarcodeMode(other.fBarcodeMode)
    , fKeyBehavior(other.fKeyBehavior)
    , fPrintView(other.fPrintView)
    , fNamedPrintHandler(other.fNamedPrintHandler)
    , fRedirectedPrintHandler(other.fRedirectedPrintHandler)
    , myDefaultFolderSpec(other.myDefaultFolderSpec)
    , fSittingNumber(other.fSittingNumber)
    , fSpecialColorItem(other.fSpecialColorItem)
    , fPagingBusy(other.fPagingBusy)
    , fImagesInUse(other.fImagesInUse ? std::make_unique<CLongintList_AC>(*other.fImagesInUse) : nullptr)
    , fEmailAddress(other.fEmailAddress)
    , fCaptureTriggerOn(other.fCaptureTriggerOn)
    , fBackdropWindow(other.fBackdropWindow)
{
}

// The sitting ends with the window. The steps that belong to pieces built
// elsewhere (print handlers, packages, school sittings, the drop view, the
// slide show) come with them.
TPreviewImageWindow::~TPreviewImageWindow()
{
    if (TXMLInfoWindow* info = gPackageInfoWindow) {
        gPackageInfoWindow = nullptr;
        info->Close();
    }
    // The page's only image was taken in hand but not composed: it is no
    // longer in process. Closing asks nothing: a nested node whose file has
    // gone is left out of the count instead of being looked for.
    {
        const bool warned = gWarn4InvalidObject;
        gWarn4InvalidObject = false;
        if (TImageFileObject* image = PageSingleImage())
            if (TFile* file = image->GetFile())
                unmarkFileIfInProcessButNotComposed(file->GetFileSpec());
        gWarn4InvalidObject = warned;
    }
    fCaptureTriggerOn = false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The thumbnail window and the print toolbar.
    CloseWindowWithIdentifier(kThumbNailWindowID);
    fThumbnailWindow = nullptr;
    if (fPrintToolbar && FindWindowWithIdentifier(kPrintToolbarIdentifier) == fPrintToolbar)
        fPrintToolbar->Close();
    fPrintToolbar = nullptr;
    // The customer ends with the window; his order of the shown image is kept.
    if (IsSchoolPhotographyMode())
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->SetCurrentStudent(CStr255_AC("???"));
    SaveSchoolInfo();
    if (handler)
        handler->UnInstallMenu();
    InstallWindowMenus(false);
    // A running slide show stops with the sitting (while its control window
    // is still there to stop it); its slide windows go with the tool windows.
    StartSlideShowFromPreview(false);
    while (FindWindowWithIdentifier(kSlideWindowIdentifier))
        CloseWindowWithIdentifier(kSlideWindowIdentifier);
    // The tool windows that belong to the sitting.
    for (IDType id : { MakeOSType("rgbw"), MakeOSType("icbw"), MakeOSType("slid"), MakeOSType("fiin"), MakeOSType("slow"),
                       MakeOSType("spho"), MakeOSType("ckto"), MakeOSType("cktw") })
        CloseWindowWithIdentifier(id);
    ClosePackageButtonWindow();
    // What else floats is hidden; the windows hidden earlier are forgotten.
    fHiddenFloatWindows.reset();
    for (TWindow* window : GetWindowList())
        if (window->IsFloating() && window->IsShown() && window->GetIdentifier() != kVideoWindowID)
            window->Show(false, true);
    CloseWindowWithIdentifier(kCameraWindowIdentifier);
    if (handler)
        handler->ExitToMain();
    for (short mode = 1; mode <= 4; ++mode)
        DestroyPreviewMainView(mode);
    DisposeCurrentImageGWorldPtr();
    // The images the customer gave addresses for go to the upload folder.
    if (handler && handler->IsStartSitting() && fEmailAddress.Length() > 0)
        handler->SaveMarkedToInternetUploadFolder(false);
    // The student database of the sitting is kept.
    if (auto* database = dynamic_cast<TImportFileWindow*>(FindWindowWithIdentifier(MakeOSType("ipwd"))))
        database->Backup();
    ReadPreferences();
    if (fBackdropWindow) {
        fBackdropWindow->Close();
        fBackdropWindow = nullptr;
    }
    if (gPreviewWindowGone)
        gPreviewWindowGone(this);
    else
        NSLog("TPreviewImageWindow: no handler is connected to tell the application that its preview window goes");
}

// ---- Set-up -------------------------------------------------------------------------------------

void TPreviewImageWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    gNewCustomerOrderMultipleScanMode = getMyAdvanced2Prefs()->newCustomerOrderMultipleScanMode != 0;
    myDefaultFolderSpec = FSSpec { -1, -1, {} };
    fImagesInUse.reset();
    // School work takes scanned customer ids as keystrokes.
    if (!getMyAdvanced2Prefs()->doNewStuff && IsSchoolPhotographyMode())
        AttachKeyBehavior();

    const CLongRect_AC screen = GetScreenRect();
    fSmallScreen = screen.bottom <= 624 && screen.right <= 832;
    fWideScreen = screen.Height() > 0 && double(screen.Width()) / double(screen.Height()) > 1.5;

    SetWindowToDefaultFrameSize();
    SetWindowToDefaultLocation();
    if (TView* background = FindSubView(kBackgroundID)) {
        background->SetFrame(screen, true);
        background->Locate(0, 0, true);
    }

    PreparePackagePopupMenu();
    // The kiosk's package buttons are made now; the mode shows them.
    if (getMyPreviewPrefs()->enableKioskMode)
        MakePackageButtonWindow();
    CreatePrintToolbar();
    SetupCustomerRecordItem();
    AttachAPrintHandler();

    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler)
        handler->InstallMenu();

    fMode = 4;
    DoModeChange(getMyPreviewPrefs()->startupMode, true);
    OpenSchoolWindow(handler);

    // Package printing when the preferences start with it.
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    if (fPrintToolbar && (prefs->level == 1 || prefs->level == 3) && prefs->printingMode == 2)
        if (auto* tabs = dynamic_cast<TTabbedView*>(fPrintToolbar->FindSubView(MakeOSType("tab1")));
            tabs && tabs->GetCurrentTab() == 1 && tabs->IsTabEnabled(2)) {
            tabs->SetCurrentTab(2, true);
            fPrintToolbar->DoEvent(mTabChanged, tabs, nullptr);
        }
    SetPrintPackageModeManual(prefs->printingMode == 2);

    // In a started sitting the camera window comes up once the window is there.
    if (handler && handler->IsStartSitting() && gApplication)
        gApplication->PostCommand(new TPostMenuCommand(kShowCameraWindowCommand, 30));

    // The graphics-folder window beside this one (command 1215 shows it).
    if (TWindow* graphicsFolder = CreateSelectOverlayFolderWindow(); graphicsFolder && getMySelectOverlayfolderPrefs()->openAtStartup)
        graphicsFolder->Open();

    // The backdrop behind the window: it takes the clicks beside the window
    // and hands the activation to it.
    try {
        if (auto* backdrop = dynamic_cast<TNoTouchWindow*>(NewTemplateWindow(kBackdropWindowViewID, nullptr))) {
            backdrop->SetOwner(this);
            if (TView* background = backdrop->FindSubView(kBackgroundID)) {
                background->Locate(0, 0, false);
                const CLongRect_AC size = backdrop->GetScreenRect();
                background->SetFrame(CLongRect_AC(0, 0, size.Width(), size.Height()), false);
            }
            backdrop->Open();
            fBackdropWindow = backdrop;
        }
    } catch (const CMacException_AC& e) {
        NSLog("The backdrop of the preview window (view %d) cannot be built: %s", kBackdropWindowViewID, e.what());
    }

    // The sitting's student database is checked at once.
    DoMenuCommand(cCheckSittingDatabase);
    // The group-code service's interface decides the form of its addresses.
    doV3 = isV3Version() ? 1 : 0;

    TCameraHandler* camera = getCurrentCameraHandler();
    const CStr255_AC student = camera ? camera->GetCurrentStudent() : CStr255_AC();
    if (handler && handler->GetFileList() && handler->GetFileList()->GetSize() > 0) {
        handler->SetCurrentFile(short(1));
        handler->GetCurrentFolderFSSpec(myDefaultFolderSpec);
    }
    // A customer the previewer application left a selection for starts at once.
    if (student.Length() > 0 && doesDictionaryFileExist(student))
        NewSchoolPhotographySitting(student);

    // The slide show's control window opens with the window when the
    // preferences ask for it.
    if (ShowSlideControlWindow())
        DoMenuCommand(cSlideControlWindow);

    // A station of the production line asks for its first customer once the
    // window shows.
    if (getMyAdvanced2Prefs()->doNewStuff) {
        UpdateAllWindows();
        if (gApplication)
            gApplication->PostCommand(new TPostWindowMenuCommand(this, cNewPageUp, 60));
    }
    if (getMyFlashCardWritePrefs()->useFlashCardWriter)
        launchFlashWriterApp();
    // Once the window shows: a production station starts at the first image
    // nobody has processed.
    UpdateAllWindows();
    if (gApplication)
        gApplication->PostCommand(new TPostWindowMenuCommand(this, cLoadNextUnprocessed, 60));
    // The capture applications tell their camera's state.
    if (isNewNikonAppEnabled() || isNewCanonAppEnabled())
        mySendVorlNikonCaptureRequestStatusNotification();
    if (getMyBarcodeAppPrefs()->getCustomerIDThroughVorlBrowser)
        OpenPackageInfoWindow(handler && handler->IsStartSitting());
}

void TPreviewImageWindow::OpenSchoolWindow(TVORLFileHandler* handler)
{
    const tInputPrefs* input = getMyInputPrefs();
    if (!input->enableCustomerOrderMode)
        return;
    TWindow* school = nullptr;
    try {
        school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The school window (view %d) cannot be built: %s", kSchoolPhotographyViewResource, e.what());
        return;
    }
    if (!school)
        return;
    auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
    if (view)
        view->Setup();
    TCameraHandler* camera = getCurrentCameraHandler();
    CStr255_AC student = camera ? camera->GetCurrentStudent() : CStr255_AC();
    // Outside a started sitting an unknown customer becomes the folder's first.
    if (handler && !handler->IsStartSitting() && student.Bytes().substr(0, 3) == "???") {
        FSSpec folder {};
        handler->GetCurrentFolderFSSpec(folder);
        student = getNextCustomerFromInfoFile(CStr255_AC(), folder);
        if (camera)
            camera->SetCurrentStudent(student);
    }
    // The customer is no file: no file name under him.
    if (view)
        view->SetStudentSpec(student, true);
    if (fMode != 3 && !input->doNotOpenUpCustomerOrderWindow) {
        school->Open();
        KeepFloatingWindowsOffTheWork();
    }
}

void TPreviewImageWindow::KeepFloatingWindowsOffTheWork()
{
    if (auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(fPrintToolbar); toolbar && toolbar->IsShown())
        toolbar->PlaceForMode(fMode);
    MoveFloatingWindowsOffTheWork({ fThumbnailWindow, fPrintToolbar });
}

FloatingWindowsWork PreviewWorkAreas()
{
    FloatingWindowsWork work;
    TPreviewImageWindow* window = GetPreviewImageWindow();
    if (!window || !window->IsShown())
        return work;
    work.anchored = { window->GetThumbnailWindow(), window->GetPrintToolbar() };
    const auto onScreen = [](TView* view, const CLongRect_AC& area) {
        CLongPoint_AC corner(area.left, area.top);
        view->LocalToWindow(corner);
        const CLongRect_AC frame = view->GetWindow()->GetFrame();
        return CLongRect_AC(frame.left + corner.h, frame.top + corner.v, frame.left + corner.h + area.Width(),
                            frame.top + corner.v + area.Height());
    };
    // The shown controls of `top` and its subviews (with `lists`, the
    // scrolled lists as well).
    const auto addControls = [&](TView* top, bool lists) {
        std::vector<TView*> views { top };
        while (!views.empty()) {
            TView* view = views.back();
            views.pop_back();
            for (TView* sub : view->GetSubViews())
                views.push_back(sub);
            if ((dynamic_cast<TNativeControl*>(view) || (lists && dynamic_cast<TScroller*>(view))) && view->IsShownInWindow())
                work.controls.push_back(onScreen(view, view->GetExtent()));
        }
    };
    // The window's controls, wherever its row of them stands (along the top,
    // or below the page on a small screen), and the one-up view's.
    addControls(window, false);
    const short mode = window->GetMode();
    // Mode 1's picture, where it is drawn.
    if (mode == 1) {
        if (TView* main = window->GetPreviewMainView(mode))
            if (auto* picture = dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID));
                picture && picture->IsShownInWindow())
                work.views.push_back(onScreen(picture, picture->PictureArea()));
        return work;
    }
    if (mode != 5 && mode != 6)
        return work;
    // Mode 6's template list and the controls above it are controls too
    // (the blank rest of their window is free).
    if (TWindow* templates = FindWindowWithIdentifier(kTemplateWindowID); templates && templates->IsShown())
        addControls(templates, true);
    // A window too big for the room beside the page goes over the page. The
    // page is the one drawn, fitted into its area: the blank rest of the
    // area beside a narrower page is free.
    if (TView* main = window->GetPreviewMainView(mode)) {
        TView* page = main->FindSubView(kDropPageID);
        if (!page || !page->IsShownInWindow() || page->GetSize().h <= 0 || page->GetSize().v <= 0)
            page = main->FindSubView(kContentID);
        if (page)
            work.views.push_back(onScreen(page, page->GetExtent()));
    }
    return work;
}

void TPreviewImageWindow::CreatePrintToolbar()
{
    const short resource = PrintToolbarViewFor(getMyPreviewPrefs()->level);
    if (resource == 0)
        return;
    TPrintToolbarWindow* toolbar = nullptr;
    try {
        toolbar = dynamic_cast<TPrintToolbarWindow*>(NewTemplateWindow(resource, nullptr));
    } catch (const CMacException_AC& e) {
        NSLog("The print toolbar (view %d) cannot be built: %s", resource, e.what());
        return;
    }
    if (!toolbar) {
        NSLog("The print toolbar (view %d) is no print toolbar window", resource);
        return;
    }
    fPrintToolbar = toolbar;
    toolbar->Setup();
    toolbar->SetPreviewImagesWindow(this);
    toolbar->Open();
    MoveFloatingWindowsClearOf(*toolbar);
    KeepFloatingWindowsOffTheWork();
    if (auto* packages = dynamic_cast<TPopup*>(toolbar->FindSubView(kToolbarPackagePopupID)); packages && GetMenuHandle(kPackagePopupMenu))
        packages->SetMenuID(kPackagePopupMenu);
}

TView* _DefaultConstructor_TPreviewImageWindow()
{
    return new TPreviewImageWindow;
}

TPreviewImageWindow* GetPreviewImageWindow()
{
    return dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
}

void setPreviewWindowGoneHandler(PreviewWindowGoneHandler handler)
{
    gPreviewWindowGone = handler;
}

// ---- Main views -------------------------------------------------------------------------------------

TView* TPreviewImageWindow::GetPreviewMainView(short mode) const
{
    IDType identifier = kNoIdentifier;
    switch (mode) {
    case 1: identifier = kMode1ViewID; break;
    case 2: identifier = kMode2ViewID; break;
    case 3:
    case 5:
    case 6: identifier = kPageViewID; break;
    case 4: identifier = kMode4ViewID; break;
    default: return nullptr;
    }
    for (TView* view : GetSubViews())
        if (view->GetIdentifier() == identifier)
            return view;
    return nullptr;
}

TView* TPreviewImageWindow::CreatePreviewMainView(short mode)
{
    short resource = 0;
    switch (mode) {
    case 1: resource = kMode1ViewResource; break;
    case 2: resource = kMode2ViewResource; break;
    case 4: resource = kMode4ViewResource; break;
    case 3:
    case 5:
    case 6: resource = kPageViewResource; break;
    default: return nullptr;
    }
    DestroyPreviewMainView(mode);
    try {
        TView* view = DoCreateViews(nullptr, this, resource);
        if (view)
            view->Locate(0, 0, false);
        return view;
    } catch (const CMacException_AC& e) {
        NSLog("The main view of mode %d (view %d) cannot be built: %s", mode, resource, e.what());
        return nullptr;
    }
}

void TPreviewImageWindow::DestroyPreviewMainView(short mode)
{
    if (TView* view = GetPreviewMainView(mode)) {
        RemoveSubView(view);
        view->Free();
    }
}

// ---- Modes ------------------------------------------------------------------------------------------

void TPreviewImageWindow::DoModeChange(short newMode, bool force)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    if (newMode != fMode || force) {
        TView* modePopup = FindSubView(kModePopupID);
        if (modePopup)
            modePopup->ViewEnable(false, true);

        RememberShownImage();
        if (TView* old = GetPreviewMainView(fMode))
            old->Show(false, false);
        DestroyPreviewMainView(fMode);
        fMode = newMode;
        TView* mainView = CreatePreviewMainView(newMode);
        if (mainView && (newMode == 3 || newMode == 5 || newMode == 6))
            if (TView* content = mainView->FindSubView(kContentID))
                content->Show(false, true);

        SetWindowToDefaultFrameSize();
        CreateTestWindowBar();
        SetFrameSizeAndCenterViewInIt(mainView);
        ForceRedraw();

        if (newMode == 2 && fThumbnailWindow && !prefs->halfSizeThumbnailWindow && !fWideScreen)
            ShowFloatWindows(false, true);
        else
            ShowFloatWindows(true, true);

        SetModeMenus(newMode);
        SetPackageTab(newMode);
        if (TWindow* templates = FindWindowWithIdentifier(kTemplateWindowID))
            templates->Close();
        ShowPackageButtonWindowForMode(newMode, fWideScreen);

        switch (newMode) {
        case 1:
        case 4:
            ShowRememberedImage();
            if (TPreviewImage* preview = ShownPreviewView())
                preview->SetCropping(prefs->croppingMode, true);
            break;
        case 2: {
            if (TView* button = FindSubView(kSideBySideID); button && mainView) {
                const CLongRect_AC main = mainView->GetExtent();
                const CLongRect_AC box = button->GetExtent();
                if (!(box == main)) {
                    const long h = (main.Width() - box.Width()) / 2;
                    const long v = main.bottom - box.Height();
                    button->SetFrame(CLongRect_AC(h, v, h + box.Width(), v + box.Height()), true);
                }
            }
            TVORLFileHandler* handler = getCurrentInputHandler();
            TImageFileList* list = ImageList();
            if (handler && list) {
                const short marked = handler->GetNumberOfMarkedImages();
                if (marked >= 1)
                    if (TPreviewImage* left = SidePreview(kLeftContainerID))
                        if (TImageFileObject* image = list->GetImage(handler->GetMarkedImageNumber(1)))
                            left->PreviewImage(image, true);
                if (marked >= 2)
                    if (TPreviewImage* right = SidePreview(kRightContainerID))
                        if (TImageFileObject* image = list->GetImage(handler->GetMarkedImageNumber(2)))
                            right->PreviewImage(image, true);
            }
            SetTitle(CStr255_AC(kWindowTitle));
            break;
        }
        case 3:
        case 5:
        case 6:
            SetTitle(CStr255_AC(kWindowTitle));
            if (mainView)
                FillDropPage(newMode, mainView);
            break;
        default: break;
        }

        if (auto* bar = dynamic_cast<TTestWindowBarView*>(GetTestWindowBar())) {
            bar->SetMasterWindow(this);
            bar->SetDoShowRSET(newMode == 3);
            bar->AlignItems();
            if (TStaticText* folder = dynamic_cast<TStaticText*>(bar->FindSubView(kFolderTextID))) {
                CStr255_AC name;
                if (TVORLFileHandler* handler = getCurrentInputHandler();
                    handler && handler->GetFileList() && handler->GetFileList()->GetSize() > 0) {
                    TemplatePascalStr<64> volume;
                    handler->GetFolderInfo(name, volume);
                }
                folder->SetText(name, true);
            }
        }
        if (auto* popup = dynamic_cast<TPopup*>(FindSubView(kModePopupID))) { // the bar's, made above
            popup->SetCurrentItem(newMode, true);
            popup->ViewEnable(true, true);
        }
        SetControls(newMode);
        // In customer-order work the order window shows in every mode but 3,
        // also after a page's node that was not chosen hid it.
        if (IsSchoolPhotographyMode() && !getMyInputPrefs()->doNotOpenUpCustomerOrderWindow)
            if (TWindow* school = FindWindowWithIdentifier(kSchoolPhotographyWindowID))
                school->Show(newMode != 3, true);
        if (newMode == 3)
            OfferAnotherCanvasWithoutTemplate();
        KeepFloatingWindowsOffTheWork();
    }

    // Whether or not the mode changed.
    if (fMode == 6) {
        ShowControl(this, kEditID, false);
        if (TView* choose = FindSubView(kChooseTemplateID)) {
            DoEvent(mButtonHit, choose, nullptr);
            choose->Show(false, true);
        }
    }
    if (auto* colorOption = dynamic_cast<TPopup*>(FindSubView(kColorOptionID))) {
        colorOption->SetCurrentItem(1, true);
        colorOption->Show(fMode == 6 && prefs->promptForColorOptions, true);
    }
    ShowAndEnableControl(this, kQuickPreviewID, fMode == 5 || fMode == 6);
    ShowAndEnableControl(this, kKeyedPreviewID, fMode == 5 || fMode == 6);
    ShowControl(this, kDemoID, true);
    ArrangeControlRow();
    LoadDefaultCKSettingsFromTemplate();
    // Again with the template list of mode 6 open.
    KeepFloatingWindowsOffTheWork();
}

void TPreviewImageWindow::ArrangeControlRow()
{
    auto* bar = dynamic_cast<TTestWindowBarView*>(GetTestWindowBar());
    TView* modes = bar ? bar->FindSubView(kModePopupID) : nullptr;
    if (!modes)
        return;
    // The bar stands at the window's corner: its frames are the window's.
    const long top = modes->GetFrame().top;
    long left = modes->GetFrame().right + kControlRowGap;
    const std::vector<TView*> subviews = GetSubViews();
    for (IDType id : kControlRow) {
        const auto found = std::find_if(subviews.begin(), subviews.end(),
                                        [id](TView* view) { return view->GetIdentifier() == id; });
        TView* control = found == subviews.end() ? nullptr : *found;
        // Mode 2 puts Side by Side below its pictures: only the controls in
        // the row move.
        if (!control || !control->IsShown() || control->GetFrame().top != top)
            continue;
        if (control->GetFrame().left != left)
            control->Locate(left, top, true);
        left = control->GetFrame().right + kControlRowGap;
    }
    bar->AlignItemFOLD();
}

void TPreviewImageWindow::OfferAnotherCanvasWithoutTemplate()
{
    if (TView* bar = GetTestWindowBar())
        bar->ForceRedraw();
    FSSpec templateFile = fTemplateSpec;
    if (IsExistingTemplateFile(&templateFile) || !fPrintToolbar)
        return;
    // The page has no template: the operator picks another canvas.
    for (IDType id : { kPrinterPopupID, kCanvasPopupID })
        if (TView* popup = fPrintToolbar->FindSubView(id))
            popup->ViewEnable(true, true);
    fPrintToolbar->ForceRedraw();
    fPrintToolbar->Update();
    myApplicationPollEvent();
}

DropPageForLayout* TPreviewImageWindow::GetDropPage(short mode) const
{
    TView* mainView = GetPreviewMainView(mode);
    return mainView ? dynamic_cast<DropPageForLayout*>(mainView->FindSubView(kDropPageID)) : nullptr;
}

void TPreviewImageWindow::FillDropPage(short mode, TView* mainView)
{
    TView* content = mainView->FindSubView(kContentID);
    const CRect_AC area = (content ? content->GetExtent() : GetExtent()).ToRect();
    auto* page = dynamic_cast<DropPageForLayout*>(mainView->FindSubView(kDropPageID));
    IDType chooserAnswer = MakeOSType("canc");
    if (page) {
        if (mode == 3) {
            if (tNewCanvasSizesVersion14* canvas = getCurrentCanvas())
                fTemplateSpec = canvas->templateInfo.templateFile;
        } else {
            FSSpec candidate { gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, {} };
            const unsigned char* name = getMyNewOneUpPrefs()->templateFile;
            std::memcpy(candidate.name, CStr31_AC(name).Data(), sizeof(Str31));
            if (!IsExistingTemplateFile2(&candidate) || fTemplateSpec.vRefNum == -99)
                chooserAnswer = ChooseTemplateOfPage();
            else
                fTemplateSpec = candidate;
            SetTitle(CStr255_AC(kWindowTitle) + " - " + CStr255_AC(fTemplateSpec.name));
        }
        page->DrawViews(area, fTemplateSpec, mode == 5 || mode == 6);
        if (content)
            content->Show(true, false);
    }
    mainView->ForceRedraw();
    // A template chosen may become the one every chroma-key mode starts with.
    if (chooserAnswer == MakeOSType("ok  ") && MacAppAlert(kMakeTemplateDefaultAlert, nullptr, 2) == 1) {
        tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
        prefs->templateFile = TemplatePascalStr<32>::FromBytes(
            std::string_view(reinterpret_cast<const char*>(fTemplateSpec.name + 1), std::min<int>(fTemplateSpec.name[0], 31)));
        setCKDefaultFolder(CStr255_AC(gLastCategory));
        SavePreferences();
    }
}

IDType TPreviewImageWindow::ChooseTemplateOfPage()
{
    if (fThumbnailWindow)
        fThumbnailWindow->Show(false, true);
    FSSpec chosen {};
    const IDType answer = ChooseCKTemplateInPicker(chosen);
    if (answer == MakeOSType("ok  "))
        fTemplateSpec = chosen;
    else if (answer != kNoIdentifier)
        fTemplateSpec.name[0] = 0;
    if (fThumbnailWindow)
        fThumbnailWindow->Show(true, true);
    return answer;
}

void TPreviewImageWindow::OpenTemplateWindow()
{
    if (fMode != 5 && fMode != 6)
        return;
    CloseWindowWithIdentifier(MakeOSType("ckto"));
    if (TWindow* templates = FindWindowWithIdentifier(kTemplateWindowID)) {
        templates->Select();
        return;
    }
    for (IDType id : { MakeOSType("ouol"), MakeOSType("horo"), MakeOSType("shzo") })
        if (TWindow* tool = FindWindowWithIdentifier(id); tool && tool->IsShown()) {
            SysBeep(1);
            DisplayNormalMessage("Please Click 'DONE' First.");
            return;
        }
    fImagesInUse = GetCurrentImagesUsed();
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(fMode == 6 ? kCKTemplateSelectViewID : kCKFolderWindowViewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The chroma-key template window cannot be built: %s", e.what());
        return;
    }
    if (!window)
        return;
    if (fMode == 5)
        if (auto* strip = dynamic_cast<TOverlayListView*>(window->FindSubView(MakeOSType("smpc"))))
            strip->SetCategory(CStr255_AC(getMyNewOneUpPrefs()->defaultFolder));
    if (auto* select = dynamic_cast<TChromakeyTemplateSelectWindow*>(window); select && fPrintToolbar && fPrintToolbar->IsShown())
        select->StartListBelow(fPrintToolbar->GetFrame());
    // The window works on this one's page: the menu commands of this window
    // stay within reach while it is in front.
    window->SetNextHandler(this);
    window->Open();
}

// The controls after a mode change. The controls whose actions come with the
// page-layout and template windows stay disabled; only their place in the
// window follows the mode.
void TPreviewImageWindow::SetControls(short mode)
{
    ShowAndEnableControl(this, kEditID, mode >= 4 && mode <= 6);
    ShowControl(this, kSaveID, false);
    // Mode 4's one-up view changes its own graphic; modes 5 and 6 the
    // graphics of the page.
    ShowAndEnableControl(this, kChangeGraphicID, mode >= 4 && mode <= 6);
    ShowControl(this, kChooseTemplateID, mode == 5 || mode == 6);
    EnableControl(FindSubView(kChooseTemplateID), mode == 5 || mode == 6);
}

void TPreviewImageWindow::SetModeMenus(short mode)
{
    const bool packages = GetNumberOfPackages() > 0;
    const bool single = mode == 1 || mode == 4;
    const bool pages = mode == 5 || mode == 6;
    if (single || mode == 2) {
        SetMenuItemState(kPrintMenu, 8, true);
        if (packages) {
            SetMenuItemState(kPrintMenu, 10, true);
            SetMenuItemState(kPrintingModeMenu, 2, true);
        }
    } else {
        SetMenuItemState(kPrintMenu, 8, false);
        SetMenuItemState(kPrintMenu, 10, false);
        SetMenuItemState(kPrintingModeMenu, 2, false);
    }
    SetMenuItemState(kImageMenu, 26, mode == 2);
    SetMenuItemState(kImageMenu, 27, mode == 2);
    SetMenuItemState(kImageMenu, 29, single || mode == 2);
    SetMenuItemState(kImageMenu, 23, pages);
    SetMenuItemState(kImageMenu, 24, pages);
    // The chroma-key template is edited from the pages that show one.
    SetMenuItemState(kTemplateMenu, 5, pages);
}

// The toolbar's package tab: packages are not printed from the free page,
// whose toolbar goes back to the single prints (package mode off with it) and
// keeps the package tab closed.
void TPreviewImageWindow::SetPackageTab(short mode)
{
    const short level = getMyPreviewPrefs()->level;
    if (!fPrintToolbar || (level != 1 && level != 3) || mode < 1 || mode > 6)
        return;
    auto* tabs = dynamic_cast<TTabbedView*>(fPrintToolbar->FindSubView(MakeOSType("tab1")));
    if (!tabs)
        return;
    if (mode == 3 && tabs->GetCurrentTab() == 2) {
        tabs->SetCurrentTab(1, true);
        fPrintToolbar->DoEvent(mTabChanged, tabs, nullptr);
    }
    tabs->SetTabEnabled(2, mode != 3);
    tabs->ForceRedraw();
}

// ---- Frame -------------------------------------------------------------------------------------------

void TPreviewImageWindow::SetWindowToDefaultFrameSize()
{
    const CLongRect_AC screen = GetScreenRect();
    CLongRect_AC frame = screen;
    frame.bottom -= getThumbNailWindowHeight() + 15;
    if (fMode == 6) {
        frame.right = screen.Width();
        frame.left = kMode6Left;
        frame.bottom += 3;
    }
    SetFrame(frame, true);
    SetWindowToDefaultLocation();
}

void TPreviewImageWindow::SetWindowToDefaultLocation()
{
    const CLongRect_AC screen = GetScreenRect();
    const CLongRect_AC frame = GetFrame();
    const long top = getThumbNailWindowHeight() + getThumbNailWindowTitleBarHeight() + 33;
    long left = screen.left <= 0 ? 1 : screen.left;
    if (fMode == 6)
        left += frame.left;
    // Below the thumbnail strip the window keeps its height only as far as
    // the screen goes: it never reaches past the screen's bottom edge,
    // where its lowest controls and the picture's foot could not be seen.
    const long bottom = std::min<long>(top + frame.Height(), std::max<long>(top + 1, screen.bottom));
    SetFrame(CLongRect_AC(left, top, left + frame.Width(), bottom), false);
}

short ComputeMaxWindowWidth(CRect_AC window, CRect_AC view, bool reserve)
{
    const int windowWidth = std::max(0, window.Width());
    if (!reserve)
        return short(windowWidth);
    const int viewWidth = std::max(0, view.Width());
    return short(windowWidth - kReservedWidth > viewWidth ? windowWidth - kReservedWidth : windowWidth);
}

CPoint_AC CenterPreviewImageView(CRect_AC window, CRect_AC view, bool reserve)
{
    int x = (window.Width() - view.Width() - (reserve ? 280 : 0)) / 2;
    int y = (window.Height() - view.Height() + 24) / 2;
    return CPoint_AC(short(std::max(0, x)), short(std::max(0, y)));
}

void TPreviewImageWindow::ComputeMaxWindowFrameSizeForView(TView* view)
{
    if (!view)
        return;
    const short width = ComputeMaxWindowWidth(GetExtent().ToRect(), view->GetExtent().ToRect(), true);
    const CLongRect_AC frame = GetFrame();
    SetFrame(CLongRect_AC(frame.left, frame.top, frame.left + width, frame.bottom), false);
}

void TPreviewImageWindow::SetFrameSizeAndCenterViewInIt(TView* view)
{
    if (!view)
        return;
    view->Show(false, true);
    ComputeMaxWindowFrameSizeForView(view);
    view->SetFrame(Inset(GetExtent(), kMainViewInset, kMainViewTopInset, kMainViewInset, kMainViewInset), false);
    const CLongPoint_AC size = view->GetSize();

    if (TView* twoUp = GetPreviewMainView(2); twoUp && twoUp == view) {
        const long half = size.h / 2;
        const CLongRect_AC left(5, 5, half - 5, size.v - 5);
        TView* containers[2] = { view->FindSubView(kLeftContainerID), view->FindSubView(kRightContainerID) };
        for (int i = 0; i < 2; ++i) {
            TView* container = containers[i];
            if (!container)
                continue;
            CLongRect_AC frame = left;
            frame.left += i * half;
            frame.right += i * half;
            container->SetFrame(frame, false);
            long fileBottom = 0;
            if (TView* file = container->FindSubView(kFileNameFieldID)) {
                const long top = file->GetFrame().top;
                file->SetFrame(CLongRect_AC(0, top, half - 5, top + 14), false);
                fileBottom = top + 14 + 2;
            }
            // The preview below the file name fills the rest of its half.
            if (TView* box = container->FindSubView(kBoxID)) {
                box->SetFrame(CLongRect_AC(0, fileBottom, frame.Width(), frame.Height()), false);
                if (TView* preview = box->FindSubView(kSideViewID))
                    preview->SetFrame(box->GetExtent(), false);
            }
        }
    }

    const CPoint_AC place = CenterPreviewImageView(GetExtent().ToRect(), view->GetExtent().ToRect(), false);
    view->Locate(place.h, place.v, false);

    TView* single = GetPreviewMainView(1) == view || GetPreviewMainView(4) == view ? view : nullptr;
    if (single) {
        long fileHeight = 0;
        if (TView* file = view->FindSubView(kFileNameFieldID)) {
            const CLongPoint_AC fileSize = file->GetSize();
            fileHeight = fileSize.v;
            file->Locate(std::max<long>(0, (size.h - fileSize.h) / 2), size.v - fileSize.v + 4, false);
        }
        // Mode 4's shift-and-zoom button stands in a row of its own at the top
        // right (the window reaches below the screen by a few pixels; the
        // print toolbar stands below this row, over the picture's top left).
        long top = 0;
        if (TView* button = view->FindSubView(kShiftAndZoomID)) {
            const CLongPoint_AC buttonSize = button->GetSize();
            button->Locate(std::max<long>(0, size.h - buttonSize.h), 0, false);
            top = buttonSize.v + 2;
        }
        // The image between them fills the main view.
        if (TView* box = view->FindSubView(kBoxID)) {
            box->SetFrame(CLongRect_AC(0, top, size.h, size.v - fileHeight), false);
            if (TView* preview = box->FindSubView(kPreviewImageViewID))
                preview->SetFrame(box->GetExtent(), false);
        }
    }
    view->Show(true, true);
}

// ---- Image queries ------------------------------------------------------------------------------------

TPreviewImage* TPreviewImageWindow::SidePreview(IDType container) const
{
    TView* twoUp = GetPreviewMainView(2);
    TView* box = twoUp ? twoUp->FindSubView(container) : nullptr;
    return box ? dynamic_cast<TPreviewImage*>(box->FindSubView(kSideViewID)) : nullptr;
}

TPreviewImage* TPreviewImageWindow::ShownPreviewView() const
{
    switch (fMode) {
    case 1:
    case 4:
        if (TView* main = GetPreviewMainView(fMode))
            return dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID));
        return nullptr;
    case 2: return SidePreview(kLeftContainerID);
    default: return nullptr;
    }
}

void TPreviewImageWindow::RememberShownImage()
{
    const TPreviewImage* side = fMode == 2 ? ShownPreviewView() : nullptr;
    TImageFileObject* shown = side ? side->GetImage() : GetCurrentImageObject();
    TFile* file = shown ? shown->GetFile() : nullptr;
    if (file)
        fShownImageFile = file->GetFileSpec();
}

void TPreviewImageWindow::ShowRememberedImage()
{
    TPreviewImage* preview = ShownPreviewView();
    TImageFileList* list = ImageList();
    if (!preview || !list || fShownImageFile.name[0] == 0)
        return;
    if (TImageFileObject* image = list->GetImage(list->IndexOfFile(fShownImageFile)))
        preview->PreviewImage(image, false);
}

short TPreviewImageWindow::GetImageToPrint(bool force) const
{
    if (!force)
        if (const tNewCanvasSizesVersion14* canvas = getCurrentCanvas(); canvas && canvas->templateInfo.templateMode1 != 1)
            return 1;
    switch (fMode) {
    case 1:
    case 2:
    case 4: {
        const TPreviewImage* preview = ShownPreviewView();
        return preview ? preview->GetImageToPrint() : short(-1);
    }
    case 5:
    case 6: return 1;
    default: return -1;
    }
}

short TPreviewImageWindow::GetCurrentImageInOperationsWindow() const
{
    if (fMode == 5 || fMode == 6) {
        DropPageForLayout* page = GetDropPage(fMode);
        if (!page || page->GetNumberOfCertainObject(kImageObjectTag) < 1)
            return -1;
        auto* node = dynamic_cast<TPreviewImage*>(page->GetFirstViewOfType(kDropImageNodeID));
        return node && node->GetImage() ? node->GetImageToPrint() : short(-1);
    }
    const TPreviewImage* preview = ShownPreviewView();
    return preview ? preview->GetImageToPrint() : short(-1);
}

TImageFileObject* TPreviewImageWindow::GetCurrentImageObject() const
{
    switch (fMode) {
    case 1:
    case 4:
        if (const TPreviewImage* preview = ShownPreviewView())
            return preview->GetImage();
        return nullptr;
    case 3:
    case 5:
    case 6: return PageSingleImage();
    default: return nullptr;
    }
}

TPreviewImage* TPreviewImageWindow::PageSingleNode() const
{
    DropPageForLayout* page = GetDropPage(fMode);
    return page ? SinglePictureNode(*page) : nullptr;
}

TImageFileObject* TPreviewImageWindow::PageSingleImage() const
{
    const TPreviewImage* node = PageSingleNode();
    return node ? node->GetImage() : nullptr;
}

namespace {

// The image nodes of the page, in sub-view order.
std::vector<TPreviewImage*> ImageNodes(DropPageForLayout& page)
{
    std::vector<TPreviewImage*> nodes;
    if (TView* pageView = page.GetPageView())
        for (TView* view : pageView->GetSubViews())
            if (view->GetIdentifier() == kDropImageNodeID)
                if (auto* node = dynamic_cast<TPreviewImage*>(view))
                    nodes.push_back(node);
    return nodes;
}

bool EveryNodeShowsAnImage(DropPageForLayout& page)
{
    for (TPreviewImage* node : ImageNodes(page))
        if (!node->GetImage())
            return false;
    return true;
}

} // namespace

std::unique_ptr<CLongintList_AC> TPreviewImageWindow::GetCurrentImagesUsed() const
{
    DropPageForLayout* page = GetDropPage(fMode);
    return std::unique_ptr<CLongintList_AC>(page ? page->GetCurrentImagesUsed() : new CLongintList_AC);
}

void TPreviewImageWindow::SetCurrentImagesUsed(const CLongintList_AC* images)
{
    DropPageForLayout* page = GetDropPage(fMode);
    TImageFileList* list = ImageList();
    if (!page || !list || !images || images->GetSize() == 0)
        return;
    // Different images: each goes into its own node, none fills the page.
    for (long i = 2; i <= images->GetSize(); ++i)
        if (images->At(i) != images->At(1)) {
            page->SetFirstDragDone();
            break;
        }
    // The nodes as they stand now; a node that takes the first image may
    // fill the others (the page's first drag), which ends the walk.
    long j = 1;
    for (TPreviewImage* node : ImageNodes(*page)) {
        if (j > images->GetSize())
            return;
        const long number = images->At(j++);
        if (number >= 1 && number <= list->GetSize())
            node->PreviewImage(list->GetImage(number), true);
        if (EveryNodeShowsAnImage(*page))
            return;
    }
}

void TPreviewImageWindow::SetCurrentImageUsed(TImageFileObject* image)
{
    if (DropPageForLayout* page = GetDropPage(fMode))
        for (TPreviewImage* node : ImageNodes(*page))
            node->SetImage(image);
    if (IsSchoolPhotographyMode())
        NSLog("SetCurrentImageUsed: the student of the image is not looked up; the school sitting's look-up is not "
              "built");
}

void TPreviewImageWindow::SaveCurrentImageSettings()
{
    if (fMode == 4) {
        if (TPreviewImage* oneUp = ShownPreviewView())
            oneUp->SaveAllSettingsToImage();
        return;
    }
    if (fMode != 5 && fMode != 6)
        return;
    if (DropPageForLayout* page = GetDropPage(fMode))
        for (TPreviewImage* node : ImageNodes(*page))
            node->SaveAllSettingsToImage();
}

bool TPreviewImageWindow::SetColorAdjustSettings()
{
    const short number = GetImageToPrint(false);
    TImageFileList* list = ImageList();
    if (!list || number < 1 || number > list->GetSize())
        return false;
    TView* main = GetPreviewMainView(fMode);
    auto* preview = main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
    TImageFileObject* image = list->GetImage(number);
    if (!preview || !image)
        return false;
    myImageColorAdjustInfo settings {};
    preview->GetColorAdjustValues(&settings);
    image->SetColorAdjustValue(&settings);
    return true;
}

void TPreviewImageWindow::RotateSelectedImage(bool toPortrait)
{
    // The nodes of modes 3, 5 and 6 turn with the page's own views.
    TPreviewImage* preview = ShownPreviewView();
    GWorldPtr picture = preview ? preview->GetPreviewOffscreen() : nullptr;
    if (!picture)
        return;
    Rect bounds;
    GetPortBounds(picture, &bounds);
    const bool landscape = bounds.right - bounds.left > bounds.bottom - bounds.top;
    const bool rotationIs90 = getMyInputPrefs()->rotation == 2;
    long command;
    if (toPortrait != landscape)
        command = kRotate180Command;
    else
        command = rotationIs90 ? kRotate270Command : kRotate90Command;
    preview->Rotate(command);
}

// ---- Thumbnails and floating windows ----------------------------------------------------------------------

void TPreviewImageWindow::SetNumberOfFiles(short count)
{
    Update();
    // A thumbnail window made earlier goes first: the window has only one.
    CloseWindowWithIdentifier(kThumbNailWindowID);
    fThumbnailWindow = nullptr;
    try {
        fThumbnailWindow = NewTemplateWindow(kThumbNailWindowResource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The thumbnail window (view %d) cannot be built: %s", kThumbNailWindowResource, e.what());
    }
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(fThumbnailWindow);
    TN_UPThumbNailView* strip = thumbnails ? thumbnails->GetStrip() : nullptr;
    if (strip) {
        strip->SetNumberOfThumbNails(count);
        strip->CreateThumbNailViews(1, count, true);
    }
    if (!FindWindowWithIdentifier(kThumbNailWindowID))
        return;
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    fThumbnailWindow->Open();
    // The strip spans the screen: a small floating window opened before it
    // (the camera status) moves out from under it.
    MoveFloatingWindowsClearOf(*fThumbnailWindow);
    KeepFloatingWindowsOffTheWork();
    if (strip) {
        strip->DrawThumbNails();
        if (prefs->scrollToEnd)
            strip->ScrollTo(kScrollLast, true);
    }

    TImageFileList* list = ImageList();
    if (fMode != 3 && count >= 1 && !prefs->doNotloadImageAtStartup && list && list->GetSize() > 0) {
        TImageFileObject* image = list->GetImage(prefs->scrollToEnd ? list->GetSize() : 1);
        list->Changed(kShowThisImage, image);
    }
    if (IsSchoolPhotographyMode() && getMyCustomerOrderPrefs()->autoMarkOrderedImages && gApplication)
        gApplication->PostCommand(new TPostWindowMenuCommand(this, cMarkOrderedImages, 60));
}

void SetupGlobal4WindowSizes()
{
    switch (getMyPreviewPrefs()->thumbnailSize) {
    case 1:
        setThumbnailWidth(56);
        setThumbNailWindowHeight(106);
        break;
    case 2:
        setThumbnailWidth(105);
        setThumbNailWindowHeight(162);
        break;
    case 3:
        setThumbnailWidth(194);
        setThumbNailWindowHeight(220);
        break;
    default: break;
    }
}

void TPreviewImageWindow::ShowFloatWindows(bool show, bool keepThumbnails)
{
    if (show) {
        if (!fHiddenFloatWindows)
            return;
        std::unique_ptr<THiddenFloatingWindows> hidden = std::move(fHiddenFloatWindows);
        hidden->ShowAgain();
        return;
    }
    // A second hide keeps the windows the first one hid, so that they are
    // shown again too.
    if (!fHiddenFloatWindows)
        fHiddenFloatWindows = std::make_unique<THiddenFloatingWindows>();
    fHiddenFloatWindows->HideFloatingWindows(nullptr, [keepThumbnails](TWindow* window) {
        return window->GetIdentifier() == kVideoWindowID
            || (keepThumbnails && window->GetIdentifier() == kThumbNailWindowID);
    });
}

namespace {

constexpr IDType kPageCommandsID = MakeOSType("rset");
constexpr OSType kPointerToolCode = MakeOSType("mous");

// The drag-and-drop page of the mode-3 main view, when it is made.
DropPageForLayout* ModeThreeDropPage(const TPreviewImageWindow& window)
{
    return window.GetDropPage(3);
}

// The button bar's page commands: 3 reset, 4 default images, 5 previous and
// 6 next page; only with the pointer tool on the mode-3 page, else a beep.
void DoDropPageCommand(const TPreviewImageWindow& window, short item)
{
    DropPageForLayout* page = ModeThreeDropPage(window);
    if (window.GetMode() != 3 || !page || page->GetCurrentTool() != kPointerToolCode) {
        SysBeep(1);
        return;
    }
    switch (item) {
    case 3: page->ResetTemplate(); break;
    case 4: page->FillAsDefault(); break;
    case 5: page->LoadPreviousPage(); break;
    case 6: page->LoadNextPage(); break;
    default: break;
    }
}

} // namespace

void TPreviewImageWindow::Show(bool state, bool redraw)
{
    ShowFloatWindows(state, false);
    TWindow::Show(state, redraw);
    InstallWindowMenus(state);
    // Shown again by a design window that closed after its template was
    // saved (the design window is gone by then): the template is read again.
    if (!state || !gReloadTemplate)
        return;
    if (fMode == 3) {
        // The images the page shows come back on the reloaded template,
        // unless the fast drawing option asks for the bare template.
        if (getMyPreviewPrefs()->specialFastDrawOption)
            fImagesInUse.reset();
        else
            fImagesInUse = GetCurrentImagesUsed();
        DoModeChange(3, true);
        SetCurrentImagesUsed(fImagesInUse.get());
        fImagesInUse.reset();
    } else if (fMode == 5 || fMode == 6) {
        fImagesInUse = GetCurrentImagesUsed();
        SetNewCKTemplate(fTemplateSpec);
    }
}

// ---- Events -----------------------------------------------------------------------------------------------

void TPreviewImageWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TWindow::DoEvent(eventNumber, source, event);
    auto* view = dynamic_cast<TView*>(source);
    if (!view)
        return;
    switch (view->GetIdentifier()) {
    case kModePopupID:
        if (auto* popup = dynamic_cast<TPopup*>(view)) {
            DoModeChange(popup->GetCurrentItem(), false);
            BecomeTarget();
        }
        break;
    case kCropPopupID:
        if (auto* popup = dynamic_cast<TPopup*>(view))
            if (TPreviewImage* preview = ShownPreviewView(); preview && fMode != 2)
                preview->SetCropping(popup->GetCurrentItem(), true);
        break;
    case kColorOptionID:
        if (auto* popup = dynamic_cast<TPopup*>(view); popup && popup->GetCurrentItem() != fSpecialColorItem) {
            fSpecialColorItem = popup->GetCurrentItem();
            gLoadThroughSpecialColorPopup = true;
            SetNewCKTemplate(fTemplateSpec);
            gLoadThroughSpecialColorPopup = false;
        }
        break;
    case kSaveID:
        // The selected node of a key page stores its key into its image file.
        if (fMode == 5 || fMode == 6)
            if (TView* mainView = GetPreviewMainView(fMode))
                if (auto* page = dynamic_cast<DropPageForLayout*>(mainView->FindSubView(kDropPageID)))
                    if (auto* node = dynamic_cast<TPreviewImage*>(page->GetSelectedView()))
                        node->SaveAllSettingsToImage();
        break;
    case kEditID: EditPageImage(*this); break;
    case kChangeGraphicID:
        if (eventNumber != mButtonHit)
            break;
        if (fMode == 4) {
            if (auto* oneUp = dynamic_cast<OneUpPreviewForWindow*>(ShownPreviewView()))
                oneUp->ChangeGraphic();
        } else if (TWindow* graphics = FindWindowWithIdentifier(kGraphicsWindowID)) {
            graphics->Select();
        } else if (fMode == 5 || fMode == 6) {
            if (DropPageForLayout* page = CurrentDropPage(*this))
                page->GetGraphicToChange();
        }
        break;
    case kShiftAndZoomID:
        if (eventNumber == mButtonHit && fMode == 4)
            if (auto* oneUp = dynamic_cast<OneUpPreviewForWindow*>(ShownPreviewView()))
                oneUp->OpenShiftAndZoom();
        break;
    case kChooseTemplateID:
        if (eventNumber == mButtonHit)
            OpenTemplateWindow();
        break;
    case kQuickPreviewID:
        if (eventNumber == mButtonHit)
            ShowQuickPagePreview(*this);
        break;
    case kKeyedPreviewID:
        if (eventNumber == mButtonHit)
            ShowKeyedPagePreview(*this);
        break;
    case kColorPanelID:
        if (eventNumber == mButtonHit)
            OpenColorPanel(*this);
        break;
    case kSideBySideID: ShowTwoSideBySide(getMyPreviewPrefs()->higResolutionZoom != 0); break;
    case kDemoID:
        if (eventNumber == mButtonHit)
            doDemoImage();
        break;
    case kPageCommandsID:
        if (auto* popup = dynamic_cast<TPopup*>(view)) {
            DoDropPageCommand(*this, popup->GetCurrentItem());
            popup->SetCurrentItem(1, true);
        }
        break;
    case kReturnID:
        if (gApplication)
            gApplication->PostCommand(new TPostMenuCommand(cReturnToMainWindow, 0));
        break;
    default: break;
    }
}

namespace {

// The camera settings command and its windows: the Canon window for input
// type 18, the Kodak utilities (the body's clock) for input type 7, the
// Nikon window otherwise (which disables itself without a Nikon
// body to talk to).
constexpr CommandNumber cCameraControlWindow = 1246;
constexpr short kNikonCameraControlViewID = 2145;
constexpr short kCanonCameraControlViewID = 2153;
constexpr short kKodakUtilViewID = 2163;
constexpr SInt16 kCanonInputType = 18;
constexpr SInt16 kKodakInputType = 7;

// Poses the camera settings window of the input, then closes and frees it. A
// window that cannot be made is logged and nothing happens.
void poseCameraControlWindow()
{
    const SInt16 input = getMyInputPrefs()->input;
    const short viewID = input == kCanonInputType ? kCanonCameraControlViewID
        : input == kKodakInputType                ? kKodakUtilViewID
                                                  : kNikonCameraControlViewID;
    TWindow* dialog = nullptr;
    try {
        dialog = NewTemplateWindow(viewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("camera control window %d cannot be made (%s)", int(viewID), e.what());
        return;
    }
    if (!dialog)
        return;
    if (dialog->PoseModally() == MakeOSType("ok  "))
        LogToStandardOutput("Camera control window returned okay...");
    dialog->Close();
}

} // namespace

void TPreviewImageWindow::DoMenuCommand(CommandNumber command)
{
    if (command == cRGBValuesWindow) {
        OpenRGBValuesWindow();
        return;
    }
    if (command == cFileInfoWindow) {
        // The shown image's view fills the window, which then comes forward.
        if (TFileInfoWindow* info = GetFileInfoWindow()) {
            if (fMode == 1 || fMode == 2 || fMode == 4)
                if (TPreviewImage* shown = ShownPreviewView())
                    shown->SetFileSpecs();
            info->Open();
            info->Select();
        }
        return;
    }
    if (command == cSelectImageWindow) {
        gotoSelectImageWindow();
        return;
    }
    if (command == cPackageButtonWindow) {
        ShowPackageButtonWindow();
        KeepFloatingWindowsOffTheWork();
        return;
    }
    if (command == cNewPageUp) {
        DoNewPageUpStuff();
        return;
    }
    if (command == cCameraControlWindow) {
        poseCameraControlWindow();
        return;
    }
    if (command == cEnterEmail) {
        GotoEnterEmailWindow();
        return;
    }
    if (command == cEmailForMarked) {
        EnterEmailForMarked();
        return;
    }
    if (command == cPrintOne || command == cPrint) {
        if (getMyPrinterType() != kChooserPrinterType) {
            Print(fMode, false, false, getMyPrintServerPrefs()->enableBackgroundPrinting != 0, false);
            return;
        }
        tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
        FSSpec templateFile = canvas ? canvas->templateInfo.templateFile : FSSpec {};
        if (!canvas || !IsExistingTemplateFile(&templateFile)) {
            DisplayNormalMessage(kTemplateMessagesID, kTemplateNotFoundMessage);
            return;
        }
        TWindow::DoMenuCommand(command); // the system print path of the attached handler
        return;
    }
    if (DoCustomerCommand(command))
        return;
    if (DoSchoolCommand(command))
        return;
    if (DoPreviewImageCommand(*this, command))
        return;
    if (DoPageMaskCommand(*this, command))
        return;
    if (DoApplySettingsCommand(*this, command))
        return;
    if (DoPreviewToolCommand(*this, command))
        return;
    if (DoCaptureTriggerCommand(command))
        return;
    TWindow::DoMenuCommand(command);
}

void TPreviewImageWindow::DoSetupMenus()
{
    TWindow::DoSetupMenus();
    EnableCommand(cRGBValuesWindow, true);
    EnableCommand(cFileInfoWindow, true);
    EnableCommand(cSelectImageWindow, true);
    // The camera's settings answer where the sitting's camera has a menu
    // of its own to carry them.
    EnableCommand(cCameraControlWindow, CameraMenuOfSitting() != 0);
    EnableCommand(cPackageButtonWindow, fMode != 3);
    EnableCommand(cPrintOne, true);
    EnableCommand(cPrint, true);
    EnableCommand(cEnterEmail, fMode == 1 || fMode == 4);
    EnableCommand(cEmailForMarked, SittingHasMarkedImage());
    SetupCustomerCommands();
    SetupPreviewImageCommands(*this);
    SetupPageMaskCommands(*this);
    SetupApplySettingsCommands(*this);
    SetupPreviewToolCommands(*this);
    SetupCaptureTriggerCommand();
}

// A started sitting with at least one marked image.
bool TPreviewImageWindow::SittingHasMarkedImage() const
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || !handler->IsStartSitting())
        return false;
    for (long index = 1; index <= list->GetSize(); ++index)
        if (list->GetImage(index)->IsImageMarked())
            return true;
    return false;
}

void TPreviewImageWindow::DoCommandKeyEvent(TToolboxEvent* event)
{
    DoPreviewCommandKey(*this, event);
    TWindow::DoCommandKeyEvent(event);
}

void TPreviewImageWindow::OpenRGBValuesWindow()
{
    ::OpenRGBValuesWindow();
}

OSStatus TPreviewImageWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    switch (event.kind) {
    case kEventWindowClickDragRgn:
        // The title strip: the window stays where it is.
        if (TView* main = GetPreviewMainView(fMode))
            if (auto* preview = dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)))
                preview->ChangeCropping();
        return noErr;
    case kEventWindowPathSelect: ShowPathPopup(); return noErr;
    default: return TWindow::HandleWindowEvent(call, event);
    }
}

void TPreviewImageWindow::ShowPathPopup()
{
    FSSpec folder = myDefaultFolderSpec;
    if (folder.vRefNum == -1)
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->GetCurrentFolderFSSpec(folder);
    // The folder that holds the named item (the sitting's current file).
    std::string path;
    if (folder.vRefNum == -1 || FSSpecToPath(FSSpec { folder.vRefNum, folder.parID, {} }, path) != noErr)
        return;
    ShowWindowPathMenu(path, true);
}

// ---- Chroma-key templates ------------------------------------------------------------------------------------

void TPreviewImageWindow::SetNewCKTemplate(const FSSpec& templateFile)
{
    const FSSpec file = templateFile; // may be the window's own template
    CloseWindowWithIdentifier(kAllToolsWindowID);
    // The images the page shows come back on the new one.
    if (TWindow* templates = FindWindowWithIdentifier(kTemplateWindowID); fMode == 6 || (templates && templates->IsShown()))
        fImagesInUse = GetCurrentImagesUsed();
    fTemplateSpec = file;
    SetTitle(CStr255_AC(kWindowTitle) + " - " + CStr255_AC(file.name));
    TView* mainView = CreatePreviewMainView(fMode);
    if (!mainView)
        return;
    mainView->SetFrame(Inset(GetExtent(), kMainViewInset, kMainViewTopInset, kMainViewInset, kMainViewInset), false);
    TView* content = mainView->FindSubView(kContentID);
    const CRect_AC area = content ? content->GetExtent().ToRect() : CRect_AC();
    DropPageForLayout* page = AsDropPage(mainView->FindSubView(kDropPageID));
    if (page) {
        page->DrawViews(area, file, fMode == 5 || fMode == 6);
        if (content)
            content->Show(true, false);
    }
    mainView->Show(true, true);
    mainView->ForceRedraw();
    LoadDefaultCKSettingsFromTemplate();
    if (fImagesInUse)
        SetCurrentImagesUsed(fImagesInUse.get());
    mainView->Update();
    if (TView* pageView = page ? page->GetPageView() : nullptr) {
        pageView->ForceRedraw();
        pageView->Update();
    }
    if (TView* edit = FindSubView(kEditID))
        edit->ViewEnable(true, true);
}

void TPreviewImageWindow::LoadDefaultCKSettingsFromTemplate()
{
    if (fMode != 6)
        return;
    DropPageForLayout* page = GetDropPage(fMode);
    if (!page || page->GetNumberOfCertainObject(kImageObjectTag) != 1)
        return;
    if (auto* node = dynamic_cast<DropNodeForLayout*>(page->GetFirstViewOfType(kDropImageNodeID)))
        node->LoadCKPropertiesFromTemplateFile();
}

CPoint_AC TPreviewImageWindow::GetOffsetOfPreviewImage(CPoint_AC& imageSize, short& zoom, CStr255_AC& category,
                                                        CStr255_AC& fileName)
{
    if (fMode != 4)
        return CPoint_AC(0, 0);
    TPreviewImage* preview = ShownPreviewView();
    auto* oneUp = dynamic_cast<OneUpPreviewForWindow*>(preview);
    if (!oneUp)
        return CPoint_AC(0, 0);
    oneUp->GetCategoryAndFilename(category, fileName);
    zoom = oneUp->GetZoom();
    if (GWorldPtr picture = preview->GetPreviewOffscreen()) {
        Rect bounds {};
        GetPortBounds(picture, &bounds);
        imageSize = CPoint_AC(short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
    }
    return oneUp->GetShift();
}

bool TPreviewImageWindow::GetOneUpSourceRect(Rect& source) const
{
    if (fMode != 4)
        return false;
    TPreviewImage* preview = ShownPreviewView();
    auto* oneUp = dynamic_cast<OneUpPreviewForWindow*>(preview);
    if (!oneUp || !preview->GetPreviewOffscreen())
        return false;
    source = oneUp->GetSourceRect();
    return true;
}

namespace {

// The template window's category popup shows `category`: the first item of
// that name, else the first that differs only in case; no item leaves the
// popup as it is.
void SelectCategoryItem(TWindow* templates, const CStr255_AC& category)
{
    auto* folders = dynamic_cast<TPopup*>(templates->FindSubView(kFolderTextID));
    if (!folders)
        return;
    short found = 0;
    for (bool exact : { true, false }) {
        for (short item = 1; item <= folders->GetNumberOfItems() && found == 0; ++item) {
            CStr255_AC text;
            folders->GetItemText(item, text);
            if (exact ? text == category : EqualString(text.Data(), category.Data(), false, true))
                found = item;
        }
    }
    if (found > 0)
        folders->SetCurrentItem(found, true);
}

} // namespace

bool loadSelectedCKTemplate(CStr255_AC category, CStr255_AC name)
{
    const bool quiet = getMyAdvanced2Prefs()->wexoStuff != 0;
    auto refuse = [quiet] {
        if (!quiet)
            DisplayNormalMessage("No such CK template!");
        return false;
    };
    // Both names come from outside (the production station, the session
    // print window): each may only name one item.
    if (!IsOnePathComponent(category.Bytes()) || !IsOnePathComponent(name.Bytes()) || name.Length() > 63)
        return refuse();
    if (category == name)
        category = CStr255_AC(getMyNewOneUpPrefs()->defaultFolder);
    if (!IsOnePathComponent(category.Bytes()))
        return refuse();
    const long folder = findFolder(gTemplateFSSpec2, category);
    FSSpec templateFile { gTemplateFSSpec2.vRefNum, SInt32(folder), {} };
    std::memcpy(templateFile.name, name.Data(), size_t(name.Length()) + 1);
    // Names come in any case ("sunset" for "Sunset"): the exact name first.
    if (folder == -1 || !IsExistingFileIgnoringCase(&templateFile))
        return refuse();
    ShowCKTemplateOfCategory(templateFile, category);
    return true;
}

void ShowCKTemplateOfCategory(const FSSpec& templateFile, const CStr255_AC& category)
{
    if (TPreviewImageWindow* window = GetPreviewImageWindow())
        window->SetNewCKTemplate(templateFile);
    if (TWindow* templates = FindWindowWithIdentifier(kTemplateWindowID)) {
        SelectCategoryItem(templates, category);
        if (auto* list = dynamic_cast<TOverlayListView*>(templates->FindSubView(MakeOSType("layo"))))
            list->SetCategory(category);
    }
}

// ---- Side by side and the button bar --------------------------------------------------------------------------

void TPreviewImageWindow::ShowTwoSideBySide(bool highResolution)
{
    TPreviewImage* left = SidePreview(kLeftContainerID);
    TPreviewImage* right = SidePreview(kRightContainerID);
    const bool leftShows = left && left->GetPreviewOffscreen();
    const bool rightShows = right && right->GetPreviewOffscreen();
    if (!leftShows && !rightShows) {
        DisplayNormalMessage("Need Two Images!!!");
        return;
    }
    if (leftShows != rightShows) {
        (leftShows ? left : right)->DoZoomImage(getMyPreviewPrefs()->higResolutionZoom != 0);
        return;
    }
    // Both full screen side by side: the full-size pictures, or protected
    // copies of what the views show. The preview takes them.
    GWorldPtr pictures[2] {};
    TPreviewImage* views[2] = { left, right };
    for (int i = 0; i < 2; ++i) {
        if (highResolution) {
            pictures[i] = views[i]->GetHighResImage();
        } else {
            pictures[i] = myDuplicateGWorld(views[i]->GetPreviewOffscreen());
            if (pictures[i])
                protectTheGworld(pictures[i]);
        }
    }
    DoPrintPreviewWithSlideWindow(pictures[0], pictures[1], 1, 2, left->GetImage(), right->GetImage());
}

TView* TPreviewImageWindow::GetTestWindowBar() const
{
    for (TView* view : GetSubViews())
        if (view->GetIdentifier() == kButtonBarID)
            return view;
    return nullptr;
}

void TPreviewImageWindow::CreateTestWindowBar()
{
    if (GetTestWindowBar())
        return;
    try {
        if (TView* bar = DoCreateViews(nullptr, this, kTestWindowBarViewID))
            bar->Locate(0, 0, true);
    } catch (const CMacException_AC& e) {
        NSLog("The button bar (view %d) cannot be built: %s", kTestWindowBarViewID, e.what());
    }
}
