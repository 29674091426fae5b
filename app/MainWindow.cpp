#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/LayerConnections.h"
#include "app/UtilitiesWindow.h"
#include "foundation/PostedCommands.h"
#include "app/Vorl2000Application.h"

#include "prefs/InputPrefs.h"
#include "editor/EditorEntry.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "print/PackageWindows.h"
#include "prefs/StartSittingPrefs.h"
#include "imaging/Masks.h"
#include "prefs/PreviewImagePrefs.h"
#include "imaging/Offscreen.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/MacException_AC.h"
#include "files/Resources.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

namespace {

constexpr short kMainWindowViewID = 1000;
constexpr short kStartSittingCaptionList = 4005;
constexpr short kStartSittingCaptionItem = 21;
constexpr char kEscape = 27;
// Items of the utilities popup 'pop3'.
constexpr short kNodesItem = 3;
constexpr short kTemplatesItem = 4;
constexpr short kSetUpPackagesItem = 5;
constexpr short kImportItem = 6;
constexpr short kFormatCardItem = 8;
constexpr short kDeleteSittingFolderItem = 9;
constexpr short kInternetUploadItem = 12;
constexpr short kCompileLogItem = 13;
// Items of the start-sitting popup 'pop2'.
constexpr short kStartSittingItem = 3;
constexpr short kCardSittingItem = 4;
// Input types the start-sitting items tell apart.
constexpr short kMemoryCardInputType = 1;
constexpr short kKodakInputType = 7;
constexpr short kCardReaderInputType = 10;
// Items of the preview popup 'pop1' (shown by a held 'drdr' or 'prim').
constexpr short kPreviewFilesItem = 3;
constexpr short kPreviewFolderItem = 4;
constexpr short kPreviewBaseNameItem = 5;
constexpr short kPreviewEmptyItem = 6;
constexpr short kPreviewEmptyWithFolderItem = 7;
constexpr short kPrintAllOrdersItem = 8;
constexpr short kCustomerInfoFilesItem = 9;
constexpr short kPrintCanvasForFolderItem = 11;
constexpr CommandNumber cPostedPreviewImages = 1205;

constexpr short kKioskStartWindowID = 1256;

// The kiosk's start window over the whole screen, without the menu bar.
void openKioskStartWindow()
{
    HideMenuBar();
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kKioskStartWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The kiosk start window (view %d) cannot be built: %s", kKioskStartWindowID, e.what());
    }
    if (!window) {
        ShowMenuBar(); // the operator is not left without a way out
        return;
    }
    window->Open();
}

bool optionKeyDown()
{
    return (GetCurrentKeyModifiers() & optionKey) != 0;
}

// The preview button 'drdr', as the preview-image preference says.
void previewAsChosen(TVorl2000Application& app)
{
    switch (getMyPreviewImagePrefs()->previewImagesChoice) {
    case 1:
        app.DoNewPreviewImages(optionKeyDown());
        return;
    case 2:
        app.DoNewPreviewImages(true);
        return;
    case 3:
        openKioskStartWindow();
        return;
    case 4:
        app.EnterPreviewWindowWithoutImages();
        return;
    case 5:
        app.EnterPreviewWindowWithoutImagesWithSettingDirectory();
        return;
    case 6:
        app.PrintAllOrders();
        return;
    default:
        app.PostCommand(new TPostMenuCommand(cPostedPreviewImages, 0));
        return;
    }
}

// The items of the preview popup: the previews and the batch runs.
void previewFromPopup(TVorl2000Application& app, short item)
{
    switch (item) {
    case kPreviewFilesItem:
        app.DoNewPreviewImages(false);
        return;
    case kPreviewFolderItem:
        app.DoNewPreviewImages(true);
        return;
    case kPreviewBaseNameItem:
        app.DoPreviewImagesWithBaseName();
        return;
    case kPreviewEmptyItem:
        app.EnterPreviewWindowWithoutImages();
        return;
    case kPreviewEmptyWithFolderItem:
        app.EnterPreviewWindowWithoutImagesWithSettingDirectory();
        return;
    case kPrintAllOrdersItem:
        app.PrintAllOrders();
        return;
    case kCustomerInfoFilesItem:
        app.CreateCustomerInfoFiles();
        return;
    case kPrintCanvasForFolderItem:
        app.PrintCanvasForAllFilesInFolder();
        return;
    default:
        return;
    }
}

TView* subView(const TWindow& window, const char (&id)[5])
{
    return window.FindSubView(MakeOSType(id));
}

} // namespace

// ---- TMainWindow ---------------------------------------------------------------------------

TMainWindow::TMainWindow()
    : TWindow(WindowKind::document)
{
}

CStr255_AC MainWindowTitleForInputType(short inputType)
{
    CStr255_AC title("Quintelo VORL-X");
    if (inputType == 14)
        return title;
    CStr255_AC source;
    switch (inputType) {
    case 15:
        source = CStr255_AC(getMyInputPrefs()->dummyCameraName);
        break;
    case 17:
        source = CStr255_AC("Nikon Camera");
        break;
    case 18:
        source = CStr255_AC("Canon Camera");
        break;
    default:
        GetStringFromInputType(inputType, source);
        break;
    }
    title += " [Input: ";
    title += source;
    title += "]";
    return title;
}

void TMainWindow::UpdateTitle()
{
    const short inputType = getMyInputPrefs()->input;
    SetTitle(MainWindowTitleForInputType(inputType));
    switch (inputType) {
    case 14:
    case 15:
    case 17:
    case 18:
        break;
    default:
        // The plain input types get the start-sitting caption.
        if (TView* caption = subView(*this, "sste")) {
            if (auto* text = dynamic_cast<TStaticText*>(caption)) {
                Str255 entry = { 0 };
                GetIndString(entry, kStartSittingCaptionList, kStartSittingCaptionItem);
                text->SetText(CStr255_AC(entry), true);
            }
        }
        break;
    }
}

void TMainWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    UpdateTitle();
    if (auto* version = dynamic_cast<TStaticText*>(subView(*this, "vers"))) {
        Str255 number = { 0 };
        GetSoftwareVersion(number);
        CStr255_AC text("Version:  ");
        text += number;
        version->SetText(text, true);
    }
    // Of the utilities popup the entries that open a window or run: the
    // layout editor's (3 nodes, 4 templates), the package window (5), the
    // import window (6), formatting the card (8), the delete-sitting-folder
    // window (9), the internet-upload window (12) and the compile run over
    // the main images folder (13); the others are titles and separators.
    if (auto* utilities = dynamic_cast<TPopup*>(subView(*this, "pop3")))
        for (short item = 1; item <= utilities->GetNumberOfItems(); ++item)
            utilities->SetItemEnabled(item, item == kNodesItem || item == kTemplatesItem || item == kSetUpPackagesItem
                                                || item == kImportItem || item == kFormatCardItem
                                                || item == kDeleteSittingFolderItem || item == kInternetUploadItem
                                                || item == kCompileLogItem);
    // Of the preview popup, the previews (3-7) and the batch runs: printing
    // all orders (8), the customer info files (9) and the canvas for a
    // folder's customers (11).
    if (auto* preview = dynamic_cast<TPopup*>(subView(*this, "pop1")))
        for (short item = 1; item <= preview->GetNumberOfItems(); ++item)
            preview->SetItemEnabled(item, (item >= kPreviewFilesItem && item <= kPreviewEmptyWithFolderItem)
                                              || item == kPrintAllOrdersItem || item == kCustomerInfoFilesItem
                                              || item == kPrintCanvasForFolderItem);
    // The start-sitting variants: the sitting start and the memory-card start.
    if (auto* sittings = dynamic_cast<TPopup*>(subView(*this, "pop2")))
        for (short item = 1; item <= sittings->GetNumberOfItems(); ++item)
            sittings->SetItemEnabled(item, item == kStartSittingItem || item == kCardSittingItem);
}

void TMainWindow::doStartSittingSwitch()
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return;
    if (getMyInputPrefs()->input == kMemoryCardInputType)
        application->NewPCCardSitting(getMyStartSittingPrefs()->defaultStartSittingChoice);
    else
        application->StartDirectConnectWithoutCard();
}

void TMainWindow::DoCardSittingItem()
{
    TVorl2000Application* application = gVorlApplication();
    if (!application)
        return;
    switch (getMyInputPrefs()->input) {
    case kCardReaderInputType: {
        tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
        const SInt16 remembered = sitting->defaultStartSittingChoice;
        sitting->defaultStartSittingChoice = 2;
        application->StartNewDirectConnectWithCard();
        getMyStartSittingPrefs()->defaultStartSittingChoice = remembered;
        break;
    }
    case kKodakInputType:
        DisplayNormalMessage("Please enable USE CARD in Kodak camera settings");
        break;
    default:
        application->NewPCCardSitting(2);
        break;
    }
}

void TMainWindow::Close()
{
    if (gApplication)
        gApplication->DoMenuCommand(cQuit);
}

bool TMainWindow::DoIdle(IdlePhase)
{
    return false;
}

void TMainWindow::Activate(bool entering)
{
    TWindow::Activate(entering);
    if (!entering)
        return;
    // Drawn afresh whenever it comes back to the front.
    Focus();
    InvalidRect(GetExtent());
}

void TMainWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (event && char(event->fEventRecord.message & 0xFF) == kEscape && gApplication) {
        gApplication->DoMenuCommand(cQuit);
        return;
    }
    TWindow::DoKeyEvent(event);
}

void TMainWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == MakeOSType("quit")) {
        if (gApplication)
            gApplication->DoMenuCommand(cQuit);
        return;
    }
    if (id == MakeOSType("abou") || id == MakeOSType("bout")) {
        showAboutBox();
        return;
    }
    // The start-sitting popup: shown by a held 'stsi', which it answers as
    // while it tracks.
    if (eventNumber == mPopupHit && (id == MakeOSType("pop2") || id == MakeOSType("stsi"))) {
        if (const auto* popup = dynamic_cast<const TPopup*>(view)) {
            if (popup->GetCurrentItem() == kStartSittingItem)
                doStartSittingSwitch();
            else if (popup->GetCurrentItem() == kCardSittingItem)
                DoCardSittingItem();
        }
        return;
    }
    if (id == MakeOSType("stsi")) {
        doStartSittingSwitch();
        return;
    }
    // The utilities popup: shown by a held 'setu', which it answers as while
    // it tracks.
    if (eventNumber == mPopupHit && (id == MakeOSType("pop3") || id == MakeOSType("setu"))) {
        if (const auto* popup = dynamic_cast<const TPopup*>(view)) {
            switch (popup->GetCurrentItem()) {
            case kNodesItem:
                GoToNodeWindow();
                return;
            case kTemplatesItem:
                GoToTemplateWindow();
                return;
            case kSetUpPackagesItem:
                GoToSetupPackageWindow();
                return;
            case kImportItem:
                GoToImportWindow();
                return;
            case kFormatCardItem:
                GoToFormatCardWindow();
                return;
            case kDeleteSittingFolderItem:
                GoToDeleteSittingFolderWindow();
                return;
            case kInternetUploadItem:
                GoToInternetUploadWindow();
                return;
            case kCompileLogItem:
                CompileLogOfMainImagesFolder();
                return;
            default:
                return;
            }
        }
    }
    if (id == MakeOSType("util") || id == MakeOSType("setu")) {
        OpenUtilitiesWindow();
        return;
    }
    if (TVorl2000Application* app = gVorlApplication()) {
        // The preview popup: shown by a held 'drdr' or 'prim', which it
        // answers as while it tracks.
        if (eventNumber == mPopupHit && (id == MakeOSType("pop1") || id == MakeOSType("drdr") || id == MakeOSType("prim"))) {
            if (const auto* popup = dynamic_cast<const TPopup*>(view))
                previewFromPopup(*app, popup->GetCurrentItem());
            return;
        }
        if (id == MakeOSType("drdr")) {
            previewAsChosen(*app);
            return;
        }
        if (id == MakeOSType("prim")) {
            SysBeep(1);
            app->DoNewPreviewImages(optionKeyDown());
            return;
        }
    }
    // The other controls' actions come with the windows and sittings they
    // open; until then their controls are dimmed in the view resource.
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- TQuinteloPicture ------------------------------------------------------------------

TQuinteloPicture::TQuinteloPicture(const TQuinteloPicture& other)
    : TPicture(other)
{
}

TQuinteloPicture::~TQuinteloPicture()
{
    fWorld = myDisposeGWorld(fWorld, false);
}

void TQuinteloPicture::DoPostCreate(TDocument* itsDocument)
{
    TPicture::DoPostCreate(itsDocument);
    fWorld = myDisposeGWorld(fWorld, false);
    const CLongRect_AC extent = GetExtent();
    PicHandle picture = GetPictureID() != 0 ? ::GetPicture(GetPictureID()) : nullptr;
    if (!picture || extent.Width() <= 0 || extent.Height() <= 0)
        return; // a missing logo leaves the view blank

    Rect bounds = extent.ToRect();
    OffsetRect(&bounds, short(-bounds.left), short(-bounds.top));
    fWorld = myNewGWorld(&bounds);
    if (!fWorld)
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(fWorld, nullptr);
    DrawPicture(picture, &bounds);
    SetGWorld(savedPort, savedDevice);

    // The mask: the logo's white background is transparent, the rest opaque.
    PixMapHandle pixels = GetGWorldPixMap(fWorld);
    LockPixels(pixels);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixels));
    const long rowBytes = GetPixRowBytes(pixels);
    for (int y = 0; y < bounds.bottom; ++y) {
        unsigned char* p = base + y * rowBytes; // alpha, red, green, blue
        for (int x = 0; x < bounds.right; ++x, p += 4)
            p[0] = (p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF) ? 0x00 : 0xFF;
    }
    UnlockPixels(pixels);
}

void TQuinteloPicture::Draw(const CLongRect_AC&)
{
    if (!fWorld)
        return;
    const Rect extent = GetExtent().ToRect();
    Rect source = extent;
    OffsetRect(&source, short(-source.left), short(-source.top));
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    myCopyOverlayWithMask(1, fWorld, port, source, extent);
}

// ---- Creation and registration -------------------------------------------------------

TWindow* CreateMainWindow()
{
    TWindow* window = nullptr;
    try {
        window = NewTemplateWindow(kMainWindowViewID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The main window (view %d) cannot be built: %s", kMainWindowViewID, e.what());
        return nullptr;
    }
    if (!window)
        return nullptr;
    if (gApplication)
        window->SetNextHandler(gApplication);
    // The application's menu bar serves this window and every window that
    // comes in front of it.
    ShowApplicationMenuBar();
    window->Open();
    // Keys and menu commands start at the main window (Escape quits).
    window->BecomeTarget();
    window->UpdateWindow();
    return window;
}

void RegisterMainWindowClasses()
{
    RegisterViewClass<TMainWindow>("TMainWindow");
    RegisterViewClass<TQuinteloPicture>("TQuinteloPicture");
}
