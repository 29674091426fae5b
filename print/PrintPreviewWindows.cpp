// Full-screen previews of a rendered page or an image in the modal preview
// window, of two pictures side by side on a slide-show page, and on the
// customers' external monitors.

#include "print/PrintPreviewWindows.h"

#include "print/PreviewViewClasses.h"

#include "foundation/Messages.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/ColorSyncMatching.h"
#include "imaging/Offscreen.h"
#include "foundation/HiddenFloatingWindows.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/TImageFileObject.h"

#include "base/MacException_AC.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>

namespace {

// Both numbers are view resource ids that go to NewTemplateWindow, so each must match an existing
// window resource; otherwise the preview ends with the "Missing resource" message.
constexpr short kSinglePictureWindow = 1027;
constexpr short kSideBySideWindow = 1032;

// Holds the one set of slide-show callbacks. Being a static inside a function, it is constructed
// on first use, so it can be set or queried at any point of the start-up.
SlideShowPreviewPage& SlideShowPage()
{
    static SlideShowPreviewPage page;
    return page;
}

// Counts as not running while no showRunning callback has been set, so previews work without a
// slide show.
bool SlideShowRunning()
{
    return SlideShowPage().showRunning && SlideShowPage().showRunning();
}

// A window from a view resource, or null (logged) when there is none.
TWindow* MakePreviewWindow(short windowId)
{
    // The exception stops here and becomes a null result, so callers test the pointer and still
    // get the chance to free the pictures they were handed.
    try {
        return NewTemplateWindow(windowId, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("preview window %d: %s", windowId, error.what());
    }
    return nullptr;
}

// Floating windows that stay on the screen during a preview: the video
// window, the slide-show window and its controls.
bool StaysShownDuringPreview(TWindow* window)
{
    const IDType id = window->GetIdentifier();
    return id == MakeOSType("vdeo") || id == MakeOSType("slwd") || id == MakeOSType("show");
}

// Does nothing when no such window exists. The array type accepts only a four-character literal
// plus its terminator, the length a window identifier needs.
void BringToFront(const char (&identifier)[5])
{
    if (TWindow* window = FindWindowWithIdentifier(MakeOSType(identifier)))
        window->Select();
}

// The button strip at the bottom centre, the picture area above it; with
// `keepSmallSize` a picture smaller than that area keeps its own size,
// centred in it.
void LayOutPreviewWindow(TWindow* window, GWorldPtr picture, bool keepSmallSize)
{
    // Example: in a 1000 x 800 window a 200 x 50 strip goes to (400, 750) and leaves an area of
    // 1000 x 750. A 600 x 400 picture that keeps its size then gets the frame (200, 175, 800,
    // 575). Without a strip the area is the whole window.
    const CLongRect_AC w = window->GetExtent();
    long stripHeight = 0;
    if (TView* buttons = window->FindSubView(MakeOSType("buts"))) {
        const CLongRect_AC b = buttons->GetExtent();
        stripHeight = b.Height();
        buttons->Locate((w.Width() - b.Width()) / 2, w.bottom - b.Height(), true);
    }
    TView* view = window->FindSubView(MakeOSType("view"));
    if (!view)
        return;
    CLongRect_AC area(0, 0, SInt32(w.Width()), SInt32(std::max(0L, w.Height() - stripHeight)));
    if (keepSmallSize && picture) {
        Rect p;
        GetPortBounds(picture, &p);
        const long pw = p.right - p.left;
        const long ph = p.bottom - p.top;
        // Both sides must be strictly smaller; a picture that reaches the area in just one
        // direction gets the whole area as its frame.
        if (pw < area.Width() && ph < area.Height()) {
            const SInt32 left = SInt32((area.Width() - pw) / 2);
            const SInt32 top = SInt32((area.Height() - ph) / 2);
            area = CLongRect_AC(left, top, SInt32(left + pw), SInt32(top + ph));
        }
    }
    view->SetFrame(area, true);
}

} // namespace

// Takes over `picture` on every path: it is freed when the window or its picture view is missing,
// and otherwise belongs to the view. The caller must not use it after the call, which returns only
// when the modal window has been dismissed.
short DoPrintPreview2(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name)
{
    TWindow* window = MakePreviewWindow(windowId);
    if (!window) {
        DisplayNormalMessage("Missing resource inside DoPrintPreviewNew");
        myDisposeGWorld(picture, true);
        return 0;
    }
    if (name.Length() > 0)
        window->SetTitle(CStr255_AC::FromUtf8("Preview of ") + name);

    HideMenuBar();
    // The frame must be full-screen before the layout, which computes strip and picture positions
    // from the window's extent.
    window->SetFrame(window->GetScreenRect(), false);
    LayOutPreviewWindow(window, picture, keepSmallSize);

    THiddenFloatingWindows hidden;
    hidden.HideFloatingWindows(window, StaysShownDuringPreview);

    if (auto* view = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")))) {
        // The view owns the picture and frees it with the window.
        view->SetDoDisposeOffscreen(true);
        view->SetOffscreen(picture);
    } else {
        myDisposeGWorld(picture, true);
    }
    window->Select();
    window->Open();
    window->UpdateWindow();
    window->Focus();
    // Blocks until a button dismisses the window; TPreviewModalWindow passes that button's
    // identifier on, and "kill" is the one turned into kPreviewKilled.
    const IDType dismissedBy = window->PoseModally();
    window->Close();

    ShowMenuBar();
    hidden.ShowAgain();
    BringToFront("spho");
    BringToFront("pabu");
    return dismissedBy == MakeOSType("kill") ? kPreviewKilled : 0;
}

namespace {

// Two pictures on a slide-show page in window 1032, and the page on the
// monitors; 0.
short ShowSideBySide(GWorldPtr picture1, GWorldPtr picture2, short setup1, short setup2, TImageFileObject* image1,
                     TImageFileObject* image2, bool external, bool externalOnly)
{
    // False only when monitors are in use and are also the sole place for previews. The window is
    // still built then, because the page is made inside it.
    const bool windowShown = !(external && externalOnly);
    if (windowShown)
        HideMenuBar();
    TWindow* window = MakePreviewWindow(kSideBySideWindow);
    if (!window) {
        DisplayNormalMessage("Missing resource inside DoPrintPreviewNew");
        myDisposeGWorld(picture1, true);
        myDisposeGWorld(picture2, true);
        if (windowShown)
            ShowMenuBar();
        return 0;
    }
    window->SetFrame(window->GetScreenRect(), false);
    LayOutPreviewWindow(window, nullptr, false);

    TView* page = nullptr;
    // Once makePage has been called, nothing here frees the pictures, so the callback has to take
    // over both, even when it returns null.
    if (SlideShowPage().makePage)
        page = SlideShowPage().makePage(window, setup1, setup2, picture1, picture2, image1, image2);
    else {
        NSLog("DoPrintPreviewWithSlideWindow: no slide-show page; the pictures are freed");
        myDisposeGWorld(picture1, true);
        myDisposeGWorld(picture2, true);
    }
    if (page) {
        page->Locate(0, 0, true);
        // The button strip stays in front of the page, below it.
        if (TView* buttons = window->FindSubView(MakeOSType("buts"))) {
            window->RemoveSubView(buttons);
            window->AddSubView(buttons);
        }
        // Must come before PoseModally, which would hold the monitors' picture back until the
        // operator closes the window.
        if (external && SlideShowPage().pageOffscreen)
            ShowOnExternalMonitors(SlideShowPage().pageOffscreen(page), nullptr);
    }
    if (windowShown) {
        window->Select();
        window->Open();
        window->UpdateWindow();
        window->Focus();
        window->PoseModally();
    }
    window->Close();
    ShowMenuBar();
    BringToFront("pabu");
    return 0;
}

} // namespace

// Takes over both pictures. A lone first picture goes to the single-picture window; two pictures,
// or a missing first one, go to the slide-show page.
short DoPrintPreviewWithSlideWindow(GWorldPtr picture1, GWorldPtr picture2, short setup1, short setup2,
                                    TImageFileObject* image1, TImageFileObject* image2)
{
    const bool external = ExternalMonitorsInUse();
    const bool externalOnly = PreviewOnExternalMonitorsOnly();
    if (picture1)
        matchImageToMonitorProof(picture1);
    if (picture2)
        matchImageToMonitorProof(picture2);

    if (SlideShowRunning()) {
        DisplayNormalMessage("Please stop the slide show by clicking the stop-button on the slide show control window!");
        myDisposeGWorld(picture1, true);
        myDisposeGWorld(picture2, true);
        return 0;
    }
    if (!picture1 || picture2)
        return ShowSideBySide(picture1, picture2, setup1, setup2, image1, image2, external, externalOnly);

    const CStr255_AC name = image1 ? image1->GetFileName() : CStr255_AC();
    // The monitors come first because the next step gives the picture away: it is either freed or
    // handed to DoPrintPreview2.
    if (external)
        ShowOnExternalMonitors(picture1, image1);
    short result = 0;
    if (external && externalOnly)
        myDisposeGWorld(picture1, true);
    else
        result = DoPrintPreview2(picture1, kSinglePictureWindow, false, name);
    BringToFront("pabu");
    return result;
}

// Window number, size flag and name are ignored, and the result is 0 however the preview was
// dismissed. The picture is given away, as in DebugOutputToScreen.
short DoPrintPreviewNew(GWorldPtr picture, short, bool, const CStr255_AC&)
{
    DoPrintPreviewWithSlideWindow(picture, nullptr, 1, 1, nullptr, nullptr);
    return 0;
}

short DebugOutputToScreen(GWorldPtr picture)
{
    DoPrintPreviewWithSlideWindow(picture, nullptr, 1, 1, nullptr, nullptr);
    return 0;
}

void TPreviewModalWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Only button hits during a modal run end it; returning at once keeps the base class from
    // handling the same hit again. Everything else takes the normal route.
    if (eventNumber == mButtonHit && IsPosing()) {
        if (auto* button = dynamic_cast<TButton*>(source)) {
            Dismiss(button->GetIdentifier());
            return;
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

void setSlideShowPreviewPage(const SlideShowPreviewPage& page)
{
    // Replaces the whole set, so a callback left empty in `page` also clears the one set before.
    SlideShowPage() = page;
}

void RegisterPrintPreviewWindowClasses()
{
    RegisterViewClass<TPreviewModalWindow>("TPreviewModalWindow");
    RegisterPreviewViewClasses();
}
