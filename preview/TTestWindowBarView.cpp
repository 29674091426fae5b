/*
 * Lays out the preview window's button bar, working from the right end. AlignItems takes the width
 * of the master window's content, gives it to the bar and its strip, and then places 'rset',
 * 'fold' and 'ssss'. The order matters: 'rset' is placed from the strip's new right end, and
 * 'fold' from the left edge that 'rset' has by then. Without a master window the bar just moves to
 * (0, 0).
 */
#include "preview/TTestWindowBarView.h"

#include "framework/Controls.h"
#include "framework/Window.h"

#include <algorithm>

namespace {

constexpr IDType kBarID = MakeOSType("wbar");
constexpr IDType kStripID = MakeOSType("shad");
constexpr IDType kResetID = MakeOSType("rset");
constexpr IDType kFolderID = MakeOSType("fold");
constexpr IDType kCentredID = MakeOSType("ssss");

// Less room than this, and the folder's name would not be readable.
constexpr long kLeastFolderWidth = 60;
constexpr long kFolderMargin = 5;

long Width(const TView* view) { return view->GetFrame().GetSize().h; }
long Height(const TView* view) { return view->GetFrame().GetSize().v; }

// Keeps the left edge and gives the view `width`, without redrawing.
void SetWidth(TView* view, long width)
{
    CLongRect_AC frame = view->GetFrame();
    frame.right = frame.left + width;
    view->SetFrame(frame, false);
}

}

TTestWindowBarView::TTestWindowBarView()
{
    SetIdentifier(kBarID);
}

TTestWindowBarView::TTestWindowBarView(const TTestWindowBarView& other)
    : TView(other)
    , fMasterWindow(other.fMasterWindow)
    , fDoShowRSET(other.fDoShowRSET)
    , fFolderWidth(other.fFolderWidth)
{
    SetIdentifier(other.GetIdentifier());
}

TTestWindowBarView::~TTestWindowBarView() = default;

TTestWindowBarView* TTestWindowBarView::Clone() const
{
    return new TTestWindowBarView(*this);
}

TWindow* TTestWindowBarView::SetMasterWindow(TWindow* window)
{
    fMasterWindow = window;
    return fMasterWindow;
}

bool TTestWindowBarView::SetDoShowRSET(bool show)
{
    fDoShowRSET = show;
    return fDoShowRSET;
}

void TTestWindowBarView::AlignItems()
{
    Locate(0, 0, true);
    if (!fMasterWindow)
        return;
    const long width = fMasterWindow->GetExtent().GetSize().h;
    SetWidth(this, width);
    TView* strip = FindSubView(kStripID);
    if (!strip)
        return;
    SetWidth(strip, width);
    AlignItemRSET();
    AlignItemFOLD();
    AlignItemSSSS();
}

void TTestWindowBarView::AlignItemRSET()
{
    TView* reset = FindSubView(kResetID);
    TView* strip = FindSubView(kStripID);
    if (!reset || !strip)
        return;
    // An unwanted 'rset' is moved below the strip, not hidden, with its left edge 5 pixels from
    // the right end. AlignItemFOLD can so measure from it in both cases: in a strip 600 wide
    // 'fold' then ends at 590.
    if (fDoShowRSET)
        reset->Locate(Width(strip) - Width(reset) - 5, 4, true);
    else
        reset->Locate(Width(strip) - 5, strip->GetFrame().bottom + 1, true);
}

void TTestWindowBarView::AlignItemFOLD()
{
    TView* folder = FindSubView(kFolderID);
    TView* reset = FindSubView(kResetID);
    if (!folder || !reset)
        return;
    // Kept from the first call, because the SetFrame below may narrow the view: measured again
    // later, a narrowed text could not grow back.
    if (fFolderWidth == 0)
        fFolderWidth = Width(folder);
    const long right = reset->GetFrame().left - kFolderMargin;
    // With 'rset' at 515 and a full width of 200, 'fold' spans 310 to 510. A control ending at 400
    // moves the start to 405 and leaves 105; one ending at 480 leaves 25, too little, and the text
    // is hidden.
    long left = right - fFolderWidth;
    // The window's own controls stand in the strip beside the bar's: the
    // text starts after the last of them that reaches into its place.
    if (fMasterWindow) {
        // The bar lies at (0, 0) of the window, so its height is also its bottom edge among the
        // window's other subviews.
        const long stripBottom = GetFrame().GetSize().v;
        for (TView* view : fMasterWindow->GetSubViews()) {
            if (view == this || !view->IsShown() || !dynamic_cast<TNativeControl*>(view))
                continue;
            const CLongRect_AC frame = view->GetFrame();
            if (frame.top < stripBottom && frame.bottom > 0 && frame.left < right)
                left = std::max(left, frame.right + kFolderMargin);
        }
    }
    const bool room = right - left >= kLeastFolderWidth;
    if (room) {
        CLongRect_AC frame = folder->GetFrame();
        folder->SetFrame(CLongRect_AC(left, 4, right, 4 + frame.GetSize().v), true);
    }
    if (folder->IsShown() != room)
        folder->Show(room, true);
}

void TTestWindowBarView::AlignItemSSSS()
{
    TView* centred = FindSubView(kCentredID);
    TView* strip = FindSubView(kStripID);
    if (!centred || !strip)
        return;
    const long dh = Width(strip) - Width(centred);
    const long dv = Height(strip) - Height(centred);
    if (dh == 0 || dv == 0)
        return;
    centred->Locate(dh / 2, dv / 2, true);
}
