/*
 * Shows hover labels by polling. DoIdle compares the mouse with the area of the attached view or
 * grid cell, then either sets fShowing and calls Draw, or erases a label whose area the mouse has
 * left. Draw takes the text from GetInfoString and gives DrawLabel a callback to GetTextBox, which
 * leaves the arithmetic to PlaceLabel. Between polls the state is held in fShowing and fTextBox,
 * where an empty box means "not placed yet". Hit test, placement, drawing and erasing share the
 * coordinates of one reference view, so a subclass moves them together by overriding
 * GetReferenceView.
 */
#include "sittings/BalloonBehaviors.h"

#include "foundation/CurrentInputHandler.h"
#include "base/MacDates.h"
#include "files/TFile.h"
#include "framework/DrawnViews.h"
#include <functional>
#include "framework/EventPump.h"
#include "framework/View.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "system/Bundle.h"

#include <algorithm>

namespace {

// Half a second at 60 ticks per second, so a label can appear or vanish that much after the mouse
// moved.
constexpr UInt32 kBalloonIdleTicks = 30;

// The "not placed yet" value: DrawLabel measures and places a label only while its box is empty,
// and EraseLabel puts the box back to this.
CRect_AC EmptyBox()
{
    return CRect_AC(0, 0, 0, 0);
}

// The box of `placement` for a label of lineHeight x textWidth about `area`;
// `mouse` for the choices that follow the mouse, `rightEdge` the edge choice 9
// keeps the box inside. False (box unchanged) for no placement.
bool PlaceLabel(short placement, short lh, short tw, const CLongRect_AC& area, CLongPoint_AC mouse, long rightEdge,
                CRect_AC& box)
{
    // Every choice gives a box tw + 5 wide, which leaves room for the text inset in DrawLabel. The
    // height is lh + 2 for the choices at the top, the bottom and under the view, and about lh for
    // the others.
    const long t = area.top, l = area.left, b = area.bottom, r = area.right;
    const long h = area.Height(), w = area.Width();
    long left = 0, top = 0, right = 0, bottom = 0;
    switch (placement) {
    case 1:
        // With t = 100 and lh = 12 the box runs from 90 to 104, so it overlaps the top 4 pixels of
        // the area.
        left = l, top = t - 10, right = l + tw + 5, bottom = t + lh - 8;
        break;
    case 2:
        // Both halves are integer divisions, so an odd line height loses a pixel: lh = 13 gives a
        // box 12 high.
        left = l, top = t + h / 2 - lh / 2, right = l + tw + 5, bottom = t + h / 2 + lh / 2;
        break;
    case 3:
        left = l, top = b - 4, right = l + tw + 5, bottom = b + lh - 2;
        break;
    case 4:
        left = r - tw - 5, top = t - 10, right = r, bottom = t + lh - 8;
        break;
    case 5:
        left = r - tw - 5, top = t + h / 2 - lh / 2, right = r, bottom = t + h / 2 + lh / 2;
        break;
    case 6:
        left = r - tw - 5, top = b - 4, right = r, bottom = b + lh - 2;
        break;
    case 7:
        left = mouse.h - tw - 5, top = mouse.v - lh, right = mouse.h, bottom = mouse.v;
        break;
    case 8:
        left = mouse.h, top = mouse.v - lh, right = mouse.h + tw + 5, bottom = mouse.v;
        break;
    case 9:
        // right is built from the left assigned just before it, so the order within this statement
        // matters. With l = 50, w = 40 and tw = 60, left is 50 - 10 - 3 = 37 and right is 102. A
        // rightEdge of 95 then shifts the box by 7, to 30 and 95.
        left = l + (w - tw) / 2 - 3, top = b, right = left + tw + 5, bottom = b + lh + 2;
        if (left < 0) {
            left = 0;
            right = tw + 5;
        }
        // Tested after the left edge, so the right edge has the final word. left must be shifted
        // before right is overwritten, because the shift is computed from the old right.
        if (right > rightEdge) {
            left -= right - rightEdge;
            right = rightEdge;
        }
        break;
    default:
        return false;
    }
    box = CRect_AC(short(left), short(top), short(right), short(bottom));
    return true;
}

// Focuses `reference`, computes the box at the first draw (size 9 Geneva),
// then fills it light yellow, frames it black and draws the text in it.
void DrawLabel(TView* reference, const CStr255_AC& text, CRect_AC& textBox,
               const std::function<void(short, short, CRect_AC&)>& computeBox)
{
    // Focus comes first because the font, colour and drawing calls below act on the current port.
    if (!reference || !reference->Focus())
        return;
    // The font is set before measuring, since GetFontInfo and StringWidth report on the port's
    // current font.
    TextFont(3);
    TextSize(9);
    TextFace(0);
    // Later draws of the same label reuse the box, so with choices 7 and 8 it stays where the
    // mouse was at the first draw instead of following it.
    if (textBox.IsEmpty()) {
        FontInfo info;
        GetFontInfo(&info);
        const short lh = short(info.ascent + info.descent + info.leading);
        const short tw = StringWidth(text);
        CRect_AC box = textBox;
        computeBox(lh, tw, box);
        textBox = box;
    }
    // Still empty when computeBox found no placement; nothing is drawn, and the next draw tries
    // again.
    if (textBox.IsEmpty())
        return;
    // EraseRect fills with the background colour, so that colour is switched to yellow and put
    // back; otherwise later erasing in this port would be yellow too.
    const Rect r = textBox;
    RGBColor savedBack;
    GetBackColor(&savedBack);
    const RGBColor yellow { 65535, 65535, 32767 };
    RGBBackColor(&yellow);
    EraseRect(&r);
    RGBBackColor(&savedBack);
    ForeColor(blackColor);
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    FrameRect(&r);
    // The text starts 3 pixels inside the left edge: for tw = 60 the box is 65 wide and 62 remain
    // for the text.
    const Rect inner { SInt16(r.top + 1), SInt16(r.left + 3), r.bottom, r.right };
    MADrawString(text, inner, teJustLeft);
    ForeColor(blackColor);
}

// Takes the label away: its area redrawn by the reference view.
void EraseLabel(TView* reference, CRect_AC& textBox)
{
    if (reference && !textBox.IsEmpty()) {
        reference->InvalidRect(CLongRect_AC(textBox.left, textBox.top, textBox.right, textBox.bottom));
        reference->Update();
    }
    // Emptied only after the box has served as the area to redraw; the next hover then measures
    // and places its label afresh.
    textBox = EmptyBox();
}

// The mouse (global, from the event manager) in `view`'s coordinates.
CLongPoint_AC MouseIn(const TView* view)
{
    return view->GetMouseLocal();
}

// `r` (coordinates of `from`) in the coordinates of `to` (same window).
CLongRect_AC Convert(const TView* from, const TView* to, CLongRect_AC r)
{
    // The window's coordinates are the common step between the two views; r is a by-value copy, so
    // converting it in place leaves the caller's rectangle alone.
    from->LocalToWindow(r);
    to->WindowToLocal(r);
    return r;
}

} // namespace

CLongPoint_AC findOffsetinWindow(TView* view)
{
    CLongPoint_AC origin;
    if (view)
        view->LocalToWindow(origin);
    return origin;
}

// ---- TShowBalloonBehavior --------------------------------------------------------------

TShowBalloonBehavior::TShowBalloonBehavior(TView* view, short stringListID, short stringIndex, short placement)
    : TBehavior(MakeOSType("blbh"))
    , fView(view)
    , fTextBox(EmptyBox())
    , fStringIndex(stringIndex)
    , fStringListID(stringListID)
    , fPlacement(placement)
{
    SetIdleFreq(kBalloonIdleTicks);
}

CStr255_AC TShowBalloonBehavior::GetInfoString()
{
    Str255 text;
    GetIndString(text, fStringListID, fStringIndex);
    return CStr255_AC(text);
}

// Null without a view; DoIdle then gives up before it tests or draws anything.
TView* TShowBalloonBehavior::GetReferenceView() const
{
    return fView ? fView->GetWindow() : nullptr;
}

// The view's full extent, used for placing the label, whereas DoIdle tests the mouse against the
// visible part only.
CLongRect_AC TShowBalloonBehavior::ViewArea() const
{
    TView* reference = GetReferenceView();
    if (!fView || !reference)
        return CLongRect_AC();
    return Convert(fView, reference, fView->GetExtent());
}

CLongPoint_AC TShowBalloonBehavior::MouseInReference() const
{
    TView* reference = GetReferenceView();
    return reference ? MouseIn(reference) : CLongPoint_AC();
}

void TShowBalloonBehavior::GetTextBox(short lineHeight, short textWidth, CLongRect_AC area, CRect_AC& box)
{
    TView* reference = GetReferenceView();
    const long rightEdge = reference ? reference->GetExtent().right : area.right;
    PlaceLabel(fPlacement, lineHeight, textWidth, area, MouseInReference(), rightEdge, box);
}

bool TShowBalloonBehavior::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue || !fView || !fView->IsVisible())
        return false;
    TView* reference = GetReferenceView();
    if (!reference)
        return false;
    // Parts of the view that are out of sight do not trigger the label.
    CLongRect_AC visible = fView->GetVisibleRectInWindow();
    reference->WindowToLocal(visible);
    if (visible.Contains(MouseInReference())) {
        // Set before the call because Draw returns at once while fShowing is false. Draw runs
        // again at each poll with the mouse inside, which repaints a label that other drawing has
        // covered.
        fShowing = true;
        Draw(visible);
    } else if (fShowing) {
        fShowing = false;
        EraseLabel(reference, fTextBox);
    }
    return false;
}

void TShowBalloonBehavior::Draw(const CLongRect_AC&)
{
    if (!fView || !fShowing)
        return;
    const CStr255_AC text = GetInfoString();
    const CLongRect_AC area = ViewArea();
    // The callback runs only while fTextBox is empty, and it goes through the virtual GetTextBox,
    // so an override decides the placement.
    DrawLabel(GetReferenceView(), text, fTextBox,
              [&](short lh, short tw, CRect_AC& box) { GetTextBox(lh, tw, area, box); });
}

CStr255_AC TShowThumbnailBalloonBehavior::GetInfoString()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return CStr255_AC();
    // GetFileName takes no index and answers for the handler's current file, so the current file
    // is switched for the call and then restored. With image 4 current and a label for image 7,
    // the handler goes to 7 and back to 4; without the restore, hovering would change the
    // sitting's current image.
    const short saved = handler->GetCurrentFile();
    handler->SetCurrentFile(fStringIndex);
    CStr255_AC text = handler->GetFileName();
    handler->SetCurrentFile(saved);
    TImageFileList* list = handler->GetFileList();
    TImageFileObject* image = list ? list->GetImage(fStringIndex) : nullptr;
    unsigned long created = 0;
    // If the list, the image, its file or its date cannot be had, the label is the file name
    // alone.
    if (image && image->GetFile() && image->GetFile()->GetCreationDate(created) == noErr) {
        const LongDateTime when = LongDateTime(created);
        Str255 time;
        LongTimeString(&when, true, time);
        text += ' ';
        text += time;
    }
    return text;
}

// The superview's right edge therefore also becomes the limit for choice 9, in place of the
// window's.
TView* TOverlayShowBalloonBehavior::GetReferenceView() const
{
    return fView ? fView->GetSuperView() : nullptr;
}

TView* TIconShowBalloonBehavior::GetReferenceView() const
{
    // Each step up is checked, so a view without a parent or grandparent gives null and shows no
    // label.
    TView* super = fView ? fView->GetSuperView() : nullptr;
    return super ? super->GetSuperView() : nullptr;
}

// ---- THGridViewBalloonBehavior -----------------------------------------------------------

THGridViewBalloonBehavior::THGridViewBalloonBehavior(TView* gridView, short placement, CLongPoint_AC cell)
    : TBehavior(MakeOSType("    "))
    , fCell(cell)
    , fGridView(gridView)
    , fPlacement(placement)
    , fTextBox(EmptyBox())
{
    SetIdleFreq(kBalloonIdleTicks);
}

CStr255_AC THGridViewBalloonBehavior::GetInfoString()
{
    CStr255_AC text;
    if (auto* grid = dynamic_cast<TTextGridView*>(fGridView))
        grid->GetText(GridCell { 2, short(fCell.h) }, text);
    return text;
}

void THGridViewBalloonBehavior::GetTextBox(short lineHeight, short textWidth, CLongRect_AC area, CRect_AC& box)
{
    TView* super = fGridView ? fGridView->GetSuperView() : nullptr;
    const long rightEdge = super ? super->GetExtent().right : area.right;
    // Choice 9 does not read the mouse, so an empty point is passed for it.
    PlaceLabel(9, lineHeight, textWidth, area, CLongPoint_AC(), rightEdge, box);
}

bool THGridViewBalloonBehavior::DoIdle(IdlePhase phase)
{
    // Leaves before any state changes: while the button is down no label is drawn or erased, and
    // one already on screen waits for a later poll.
    if (Button())
        return false;
    if (phase != idleContinue || !fGridView || !fGridView->IsVisible())
        return false;
    auto* grid = dynamic_cast<TGridView*>(fGridView);
    TView* super = fGridView->GetSuperView();
    if (!grid || !super)
        return false;
    // The cell and the mouse in the superview's coordinates (the scroller's,
    // so the cell moves with the scroll position).
    fCellRect = Convert(fGridView, super, grid->GetCellRect(GridCell { short(fCell.v), short(fCell.h) }));
    // fCellRect is worked out anew at each poll and kept in the field because Draw places the
    // label from the field, not from its argument.
    if (fCellRect.Contains(MouseIn(super))) {
        fShowing = true;
        Draw(fCellRect);
    } else if (fShowing) {
        fShowing = false;
        EraseLabel(super, fTextBox);
    }
    return false;
}

void THGridViewBalloonBehavior::Draw(const CLongRect_AC&)
{
    if (!fGridView || !fShowing)
        return;
    const CStr255_AC text = GetInfoString();
    const CLongRect_AC area = fCellRect;
    DrawLabel(fGridView->GetSuperView(), text, fTextBox,
              [&](short lh, short tw, CRect_AC& box) { GetTextBox(lh, tw, area, box); });
}
