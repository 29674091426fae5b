#include "foundation/WindowBases.h"

#include "foundation/FreeScreenArea.h"

#include "base/MacErrors.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>

TXMLInfoWindow* gPackageInfoWindow = nullptr;

namespace {

FloatWindowFrameGetter gFloatWindowFrameGetter = nullptr;
FloatWindowFrameSetter gFloatWindowFrameSetter = nullptr;
PreviewStripsHeightSource gPreviewStripsHeight = nullptr;
HalfSizeThumbnailStripSource gHalfSizeThumbnailStrip = nullptr;

bool IsAllZero(const CLongRect_AC& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// The frame saved for the window's identifier; all zero when there is none
// (no handler, not a floating window, nothing saved).
CLongRect_AC SavedFrame(const TWindow& window)
{
    CLongRect_AC saved;
    if (!window.IsFloating())
        return saved;
    if (gFloatWindowFrameGetter)
        gFloatWindowFrameGetter(window.GetIdentifier(), saved);
    else
        NSLog("SavedFrame: no floating-window frames given; the window keeps its own place");
    return saved;
}

} // namespace

void setFloatWindowFrameStore(FloatWindowFrameGetter get, FloatWindowFrameSetter set)
{
    gFloatWindowFrameGetter = get;
    gFloatWindowFrameSetter = set;
}

bool GetRememberedFloatWindowFrame(unsigned long id, CLongRect_AC& frame)
{
    return gFloatWindowFrameGetter && gFloatWindowFrameGetter(id, frame);
}

void RememberFloatWindowFrame(unsigned long id, CLongRect_AC frame)
{
    if (gFloatWindowFrameSetter)
        gFloatWindowFrameSetter(id, frame);
}

void setPreviewStripSources(PreviewStripsHeightSource height, HalfSizeThumbnailStripSource halfSize)
{
    gPreviewStripsHeight = height;
    gHalfSizeThumbnailStrip = halfSize;
}

// ---- TAlignWindow ---------------------------------------------------------------

bool TAlignWindow::HasSavedPlace() const
{
    return !IsAllZero(SavedFrame(*this));
}

bool TAlignWindow::SavedPlaceOfAnotherSize() const
{
    const CLongRect_AC saved = SavedFrame(*this);
    const CLongPoint_AC size = GetSize();
    return saved.Width() > 0 && saved.Height() > 0 && (saved.Width() != size.h || saved.Height() != size.v);
}

void TAlignWindow::AlignForChoice(short choice)
{
    CLongRect_AC frame;
    if (FrameForChoice(choice, frame))
        SetFrame(frame, true);
}

bool TAlignWindow::FrameForChoice(short choice, CLongRect_AC& frame)
{
    const CLongRect_AC s = GetScreenRect();
    const CLongPoint_AC size = GetSize();
    const long w = size.h;
    const long h = size.v;
    switch (choice != 0 ? choice : GetUserArea()) {
    case 1:
        frame = CLongRect_AC(0, s.top + 10, w, s.top + 10 + h);
        break;
    case 2:
        frame = CLongRect_AC(0, s.bottom / 2 - h / 2, w, s.bottom / 2 - h / 2 + h);
        break;
    case 3:
        frame = CLongRect_AC(0, s.bottom - 1 - h, w, s.bottom - 1);
        break;
    case 4:
        frame = CLongRect_AC(s.right - w, s.top + 10, s.right, s.top + 10 + h);
        break;
    case 5:
        frame = CLongRect_AC(s.right - w, s.bottom / 2 - h / 2, s.right, s.bottom / 2 - h / 2 + h);
        break;
    case 6:
        frame = CLongRect_AC(s.right - w, s.bottom - 1 - h, s.right, s.bottom - 1);
        break;
    case 10:
        frame = s;
        break;
    default:
        // No placement of its own: the window keeps the frame of its view
        // resource (an empty frame would make it vanish).
        return false;
    }
    const CPoint_AC offset = GetOffset();
    frame.left += offset.h;
    frame.right += offset.h;
    frame.top += offset.v;
    frame.bottom += offset.v;
    // An offset that would put part of the window off its screen (the page
    // information window's rises above the top) stops at the screen's edge.
    const long dh = frame.right > s.right ? s.right - frame.right : 0;
    const long dv = frame.bottom > s.bottom ? s.bottom - frame.bottom : 0;
    frame.left += dh;
    frame.right += dh;
    frame.top += dv;
    frame.bottom += dv;
    if (frame.left < s.left) {
        frame.right += s.left - frame.left;
        frame.left = s.left;
    }
    // Nor does it rise under the application's menu bar.
    const long top = s.top + ApplicationMenuBarInset(s.left, s.top);
    if (frame.top < top) {
        frame.bottom += top - frame.top;
        frame.top = top;
    }
    return true;
}

void TAlignWindow::DoPostCreate(TDocument* itsDocument)
{
    TFloatWindow::DoPostCreate(itsDocument);
    const CLongRect_AC saved = SavedFrame(*this);
    if (IsAllZero(saved) || GetUserArea() == 10) {
        AlignForChoice();
        return;
    }
    // The saved place, with the window's own size.
    const CLongPoint_AC size = GetSize();
    SetFrame(CLongRect_AC(saved.left, saved.top, saved.left + size.h, saved.top + size.v), true);
}

void TAlignWindow::Show(bool state, bool redraw)
{
    if (IsShown() && !state) {
        if (gFloatWindowFrameSetter)
            gFloatWindowFrameSetter(GetIdentifier(), GetFrame());
        else
            NSLog("TAlignWindow::Show: no floating-window frames given; the frame is not remembered");
    }
    // A window left past the edge of a screen that has since become smaller
    // comes back to its place for its choice (a border past the edge is no
    // matter).
    if (state && !IsShown()) {
        constexpr SInt32 kBorder = 8;
        const CLongRect_AC frame = GetFrame();
        const CLongRect_AC s = GetScreenRect();
        if (frame.left < s.left - kBorder || frame.top < s.top - kBorder || frame.right > s.right + kBorder
            || frame.bottom > s.bottom + kBorder)
            AlignForChoice();
    }
    TFloatWindow::Show(state, redraw);
}

void TAlignWindow::RestoreSavedFrameWhole()
{
    const CLongRect_AC saved = SavedFrame(*this);
    if (!IsAllZero(saved))
        SetFrame(saved, true);
}

CPoint_AC TColorAdjustWindow::GetOffset()
{
    if (!gPreviewStripsHeight) {
        NSLog("TColorAdjustWindow::GetOffset: no preview strip height given; no offset");
        return CPoint_AC(0, 0);
    }
    return CPoint_AC(0, gPreviewStripsHeight());
}

void TColorAdjustWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    if (!HasSavedPlace())
        SetFrame(FrameClearOfFloatingWindows(*this), false);
}

TXMLInfoWindow::~TXMLInfoWindow()
{
    if (gPackageInfoWindow == this)
        gPackageInfoWindow = nullptr;
}

void TXMLInfoWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    gPackageInfoWindow = this;
    RestoreSavedFrameWhole();
}

void TCustomAPIWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    RestoreSavedFrameWhole();
}

void AlignFloatWindowsForChoice()
{
    for (TWindow* window : GetWindowList()) {
        auto* align = dynamic_cast<TAlignWindow*>(window);
        if (align && align->IsFloating() && align->GetUserArea() != 0)
            align->AlignForChoice();
    }
}

// ---- TTopBarWindow -----------------------------------------------------------------

void TTopBarWindow::DoPostCreate(TDocument* itsDocument)
{
    TFloatWindow::DoPostCreate(itsDocument);
    const CLongRect_AC s = GetScreenRect();
    // The window manager's border and title bar stay on the screen too.
    const CLongRect_AC margins = GetFrameMargins();
    CLongRect_AC f = GetFrame();
    f.left = s.left + std::max<SInt32>(1, margins.left);
    f.right = s.right - margins.right;
    if (TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev"))) {
        const bool secondMainView = preview->FindSubView(MakeOSType("euv2")) != nullptr;
        if (!gHalfSizeThumbnailStrip)
            NSLog("TTopBarWindow::DoPostCreate: no thumbnail strip size given; the bar spans the screen");
        if (gHalfSizeThumbnailStrip && gHalfSizeThumbnailStrip()) {
            f.right = preview->GetFrame().right;
            if (secondMainView)
                f.right -= 2 + 280;
        }
        // Without the half-size strip, the preview window hides its floating
        // windows when it shows its second main view; that is the preview
        // window's own business (ShowFloatWindows) and comes with it.
    }
    // Below the application's menu bar where that runs along this screen's
    // top, title bar and all, so that the bar's own top row (its tabs) and
    // the menus stay within reach.
    const long below = std::max<long>(0, s.top + ApplicationMenuBarInset(s.left, s.top) - f.top) + margins.top;
    f.top += 2 + below;
    f.bottom += 2 + below;
    SetFrame(f, true);
    // The framework's windows are moved by the window manager, which keeps
    // no move bounds: the frame set here is where the bar stays unless the
    // operator drags it.
}

// ---- TResizeToScreenWindow ------------------------------------------------------------

void TResizeToScreenWindow::DoPostCreate(TDocument* itsDocument)
{
    TMyModalWindow::DoPostCreate(itsDocument);
    SetFrame(GetScreenRect(), true);
}

// ---- TNoTouchWindow -------------------------------------------------------------------

void TNoTouchWindow::SetOwner(TWindow* owner)
{
    NSLog("TNoTouchWindow::SetOwner");
    fOwner = owner;
}

void TNoTouchWindow::DoPostCreate(TDocument* itsDocument)
{
    fOwner = nullptr;
    TWindow::DoPostCreate(itsDocument);
    SetFrame(GetScreenRect(), true);
    if (TView* tap = FindSubView(MakeOSType("ntap"))) {
        const CLongPoint_AC size = GetSize();
        tap->SetFrame(CLongRect_AC(0, 0, size.h, size.v), true);
    }
}

bool TNoTouchWindow::HandleMouseDown(CLongPoint_AC, TToolboxEvent*, CPoint_AC, EMouseDownType)
{
    NSLog("TNoTouchWindow::HandleMouseDown");
    return true;
}

void TNoTouchWindow::Select()
{
    NSLog("TNoTouchWindow::Select");
}

OSStatus TNoTouchWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    switch (event.kind) {
    case kEventWindowGetClickActivation:
        NSLog("TNoTouchWindow::HandleWindowEvent => kEventWindowGetClickActivation");
        event.clickActivation = kActivateAndHandleClick;
        if (fOwner) {
            NSLog("TNoTouchWindow::HandleWindowEvent => Select the Owner Window...");
            fOwner->Select();
        }
        return noErr;
    case kEventWindowClickContentRgn:
        NSLog("TNoTouchWindow::HandleWindowEvent => kEventWindowClickContentRgn");
        return TWindow::HandleWindowEvent(call, event);
    default:
        return TWindow::HandleWindowEvent(call, event);
    }
}

OSStatus TOwnedInfoWindow::HandleWindowEvent(void* call, TWindowEvent& event)
{
    if (event.kind == kEventWindowClose) {
        Show(false, false);
        return noErr;
    }
    return TAlignWindow::HandleWindowEvent(call, event);
}

void RegisterWindowBaseClasses()
{
    RegisterViewClass<TAlignWindow>("TAlignWindow");
    RegisterViewClass<TCoordinatesWindow>("TCoordinatesWindow");
    RegisterViewClass<TLayoutSizeInfoWindow>("TLayoutSizeInfoWindow");
    RegisterViewClass<TColorAdjustWindow>("TColorAdjustWindow");
    RegisterViewClass<TLayoutObjectListWindow>("TLayoutObjectListWindow");
    RegisterViewClass<TXMLInfoWindow>("TXMLInfoWindow");
    RegisterViewClass<TCustomAPIWindow>("TCustomAPIWindow");
    RegisterViewClass<TTopBarWindow>("TTopBarWindow");
    RegisterViewClass<TResizeToScreenWindow>("TResizeToScreenWindow");
    RegisterViewClass<TNoTouchWindow>("TNoTouchWindow");
}
