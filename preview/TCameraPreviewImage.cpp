/*
 * Turns change codes into what the preview shows: DoUpdate either sets a message and redraws, or
 * calls PreviewImage, which also makes the image current and refreshes the folder text and path
 * menu. Draw puts the message up only while there is no preview offscreen. The view and its
 * colour-adjust panel point at each other: OpenColorAdjustWindow links them, the panel then reads
 * and redraws the view's image, and whichever goes first clears the other's pointer. Automatic
 * preview depends on the order of the codes, tracked in fLastChange.
 */
#include "preview/TCameraPreviewImage.h"

#include "foundation/FreeScreenArea.h"
#include "foundation/WindowBases.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "chromakey/TRGBValuesView.h"
#include "foundation/MenuHelpers.h"
#include "sittings/PopupControls.h"
#include "imaging/Offscreen.h"
#include "prefs/PanelControls.h"
#include "preview/TRGBValuesWindow.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

namespace {

// The status messages (the ellipsis is MacRoman's single character).
constexpr const char* kAcquiringMessage = "Acquiring Image\xC9";
constexpr const char* kReadyMessage = "Ready\xC9";
constexpr short kMessageTextSize = 32;
constexpr short kMessageTop = 100;
constexpr short kMessageInset = 20;

// Only the value 1 counts as on. The preference is read again at each call, so a change applies
// from the next change code.
bool AutoPreview() { return getMyInputPrefs()->doAutoPreviewNewImage == 1; }

bool WindowVisible(const TView* view)
{
    TWindow* window = view->GetWindow();
    return window && window->IsVisible();
}

// Shows the new message at once where the window can be seen.
void RedrawNow(TView* view)
{
    if (WindowVisible(view)) {
        view->ForceRedraw();
        view->Update();
    }
}

// Null covers three cases alike: no window, no 'clad' view in it, or a 'clad' view of another
// class.
TPreviewColorAdjustView* ColorAdjustViewOf(TWindow* window)
{
    return window ? dynamic_cast<TPreviewColorAdjustView*>(window->FindSubView(kColorAdjustViewID)) : nullptr;
}

} // namespace

// ---- TCameraPreviewImage -----------------------------------------------------------------------

TCameraPreviewImage::TCameraPreviewImage(const TCameraPreviewImage& other)
    : TPreviewImage(other)
    , fShowMessage(other.fShowMessage)
    , fMessage(other.fMessage)
{
    // The colour-adjust window stays with the original: it closes it when
    // it goes, so a copy that held it too would close a freed window.
}

TCameraPreviewImage::~TCameraPreviewImage()
{
    // The panel is unbound and both pointers are cleared before Close, so a panel destroyed by the
    // closing finds no view to call back while this one is being destroyed.
    if (TWindow* window = fColorAdjustWindow) {
        fColorAdjustWindow = nullptr;
        fColorAdjustPanel->SetPreviewImageView(nullptr);
        fColorAdjustPanel = nullptr;
        window->Close();
    }
}

void TCameraPreviewImage::DoPostCreate(TDocument* itsDocument)
{
    // The base registers with the image list (one registration is kept).
    TPreviewImage::DoPostCreate(itsDocument);
    fShowMessage = true;
    fMessage = CStr255_AC();
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->GetPreviewMessageString(fMessage);
    fColorSettings = myImageColorAdjustInfo {};
}

void TCameraPreviewImage::Draw(const CLongRect_AC& area)
{
    TPreviewImage::Draw(area);
    // A message can be on while an image is shown; it then stays hidden until the offscreen is
    // gone.
    if (fPreviewOffscreen || !fShowMessage || !Focus())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    // The text size belongs to the port, not to this view, so it is saved here and put back after
    // the message is drawn.
    const short savedSize = GetPortTextSize(port);
    const CLongRect_AC extent = GetExtent();
    Rect box {};
    // An extent running from 0 to 640 across gives a box from 20 to 620, and the text is centred
    // between those edges.
    SetRect(&box, short(extent.left + kMessageInset), short(extent.top + kMessageTop),
            short(extent.right - kMessageInset), short(extent.bottom + kMessageTop));
    TextSize(kMessageTextSize);
    MADrawString(fMessage, box, teJustCenter);
    TextSize(savedSize);
}

void TCameraPreviewImage::PreviewImage(TImageFileObject* image, bool showProgress)
{
    TPreviewImage::PreviewImage(image, showProgress);
    // The settings are cleared even for a null image. The steps below need both an image and a
    // handler; without them the folder text and path menu keep their former contents.
    fColorSettings = myImageColorAdjustInfo {};
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!image || !handler)
        return;
    if (TImageFileList* list = handler->GetFileList())
        handler->SetCurrentFile(short(list->IndexOfImage(image)));
    CStr255_AC folder;
    TemplatePascalStr<64> volume;
    handler->GetFolderInfo(folder, volume);
    if (TWindow* window = GetWindow())
        SetPanelText(window, kFolderFieldID, folder);
    CStr255_AC path;
    handler->GetPathName(path);
    PathToMenu(path, kPathMenuID);
}

void TCameraPreviewImage::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                   CDependencySpace_AC* dependencySpace)
{
    // The cast is made for every code, but the pointer is used only in the cases whose data is an
    // image.
    auto* image = static_cast<TImageFileObject*>(changeData);
    switch (changeCode) {
    case kImageInserted:
        if (AutoPreview()) {
            fShowMessage = false;
            TVORLFileHandler* handler = getCurrentInputHandler();
            // Only an image that follows an acquisition is shown by itself.
            if (WindowVisible(this) && handler && handler->IsStartSitting() && fLastChange == kNewCaptureArrived) {
                PreviewImage(image, true);
                if (getMyInputPrefs()->promptToRename && image)
                    image->RenameFile();
            }
        }
        break;
    case kNewCaptureArrived:
        if (AutoPreview()) {
            // The offscreens go before the redraw because Draw leaves the message out while a
            // preview offscreen exists.
            DisposeOffscreens();
            if (fFileNameText)
                fFileNameText->SetText(CStr255_AC("---"), true);
            fShowMessage = true;
            fMessage = CStr255_AC(kAcquiringMessage);
            RedrawNow(this);
        }
        break;
    case kShowImageInPreview:
        fShowMessage = false;
        // Unlike kShowImage below, this code loads nothing into a hidden view, though the message
        // is switched off either way.
        if (IsVisible())
            PreviewImage(image, true);
        break;
    case kNewPreviewMessage:
        fShowMessage = true;
        fMessage = CStr255_AC();
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->GetPreviewMessageString(fMessage);
        RedrawNow(this);
        break;
    case kShowImage: PreviewImage(image, true); break;
    case kCaptureReady:
        fShowMessage = true;
        fMessage = CStr255_AC(kReadyMessage);
        RedrawNow(this);
        break;
    default: TPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace); break;
    }
    // Set after the switch, so the cases above still see the previous code. After 1323 then 1320
    // the image is shown; with a 1330 in between it is not.
    fLastChange = changeCode;
}

void TCameraPreviewImage::OpenColorAdjustWindow()
{
    if (!fColorAdjustWindow) {
        TWindow* window = NewTemplateWindow(kColorAdjustWindowID, nullptr);
        if (!window)
            return;
        fColorAdjustPanel = ColorAdjustViewOf(window);
        if (!fColorAdjustPanel) {
            NSLog("TCameraPreviewImage::OpenColorAdjustWindow: window %d has no colour-adjust view 'clad'",
                  int(kColorAdjustWindowID));
            // Both members are still null here, so the next call tries to make the window again.
            window->Close();
            return;
        }
        fColorAdjustWindow = window;
    }
    // Done on each opening, also for a window kept from before: the panel must be bound before its
    // session starts, since it gets its offscreen and settings through this view.
    fColorAdjustPanel->SetPreviewImageView(this);
    fColorAdjustPanel->StartColorAdjustSession();
    // Read before Open, which would otherwise hide whether the window was already up; other
    // windows are moved only when it newly appears.
    const bool shown = fColorAdjustWindow->IsShown();
    fColorAdjustWindow->Open();
    // Opened where the others left no room for it, they make room where they
    // can; a place of the operator's stays.
    if (!shown) {
        std::vector<const TWindow*> placed;
        if (auto* align = dynamic_cast<TAlignWindow*>(fColorAdjustWindow); align && align->HasSavedPlace())
            placed.push_back(align);
        MoveFloatingWindowsOffTheWork(placed);
    }
}

void TCameraPreviewImage::ColorAdjustViewGone(const TPreviewColorAdjustView* panel)
{
    // The window is not closed here, only forgotten, so the destructor will not close it a second
    // time and the next OpenColorAdjustWindow makes a new one.
    if (panel && panel == fColorAdjustPanel) {
        fColorAdjustPanel = nullptr;
        fColorAdjustWindow = nullptr;
    }
}

// ---- TPreviewColorAdjustView -------------------------------------------------------------------

TPreviewColorAdjustView::~TPreviewColorAdjustView()
{
    // The bound view may be a plain TPreviewImage, which has no colour-adjust window to forget;
    // the cast then gives null, as it does when no view is bound.
    if (auto* camera = dynamic_cast<TCameraPreviewImage*>(fPreviewView))
        camera->ColorAdjustViewGone(this);
}

GWorldPtr TPreviewColorAdjustView::GetOffscreenAndColorSettings(myImageColorAdjustInfo* settings)
{
    // Without a bound view the caller's settings are left untouched, so a null result must be
    // checked before they are used.
    if (!fPreviewView)
        return nullptr;
    fPreviewView->GetColorAdjustValues(settings);
    return fPreviewView->GetPreviewOffscreen();
}

GWorldPtr TPreviewColorAdjustView::GetOriginalImage()
{
    return fPreviewView ? fPreviewView->GetOriginalPreviewImage() : nullptr;
}

void TPreviewColorAdjustView::DrawWithNewSettings()
{
    if (fPreviewView)
        fPreviewView->RedrawImageWithNewColorSettings(GetColorSettings(), true);
}

void TPreviewColorAdjustView::ResetValuesForOffscreen()
{
    if (fPreviewView)
        fPreviewView->ReloadImage();
}

// ---- The no-highlight controls ---------------------------------------------------------------

TNoHighLightPicture::TNoHighLightPicture() { SetPictureID(-1, false); }

// Has to run before a window is built from a view resource that names these classes.
// OpenColorAdjustWindow, for one, gives up unless 'clad' comes out as a TPreviewColorAdjustView.
void RegisterCameraPreviewClasses()
{
    RegisterViewClass<TCameraPreviewImage>("TCameraPreviewImage");
    RegisterViewClass<TColorAdjustView>("TColorAdjustView");
    RegisterViewClass<TPreviewColorAdjustView>("TPreviewColorAdjustView");
    RegisterViewClass<TNoHighLightControl>("TNoHighLightControl");
    RegisterViewClass<TNoHighLightPicture>("TNoHighLightPicture");
    RegisterViewClass<TRGBValuesView>("TRGBValuesView");
    RegisterViewClass<TRGBValuesWindow>("TRGBValuesWindow");
}
