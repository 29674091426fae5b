/*
 * Turns mouse drags in a layout view into selecting, moving and resizing objects, shifting guides
 * and placing new objects. During a drag, TrackMouse keeps the state in view coordinates and
 * TrackFeedback draws it and, except for guides, reports page values to the info window; DoIt then
 * applies the result through the view. fActive separates a real drag from a mere press, and
 * fLastFeedbackTick paces the walking outline. The move, resize and guide trackers keep what
 * RedoIt and UndoIt need, so that state must not change once tracking is over.
 */
#include "layout/LayoutTrackers.h"

#include "layout/LayoutCommands.h"
#include "layout/TLayoutObject.h"
#include "layout/TLayoutView.h"

#include "foundation/PortHelpers.h"
#include "foundation/WalkPattern.h"

#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/Ticks.h"
#include "framework/DrawnViews.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// Only the direct parent is looked at, and it counts only if it is a TScroller; a null view or
// another kind of parent gives null.
TView* ScrollerOf(TView* view)
{
    TView* super = view ? view->GetSuperView() : nullptr;
    return dynamic_cast<TScroller*>(super) ? super : nullptr;
}

// Orders the corners so that a drag in any direction gives a proper rectangle: (50, 40) and (10,
// 90) give left 10, top 40, right 50, bottom 90.
CLongRect_AC Normalised(const CLongPoint_AC& a, const CLongPoint_AC& b)
{
    return CLongRect_AC(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

CLongRect_AC Normalised(const CLongRect_AC& r)
{
    return Normalised(r.TopLeft(), r.BotRight());
}

// A band dragged out from the press: none until the mouse has moved, then
// the rectangle from the anchor to the mouse.
void TrackBand(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& nextPoint,
               bool mouseDidMove, bool& active, CLongRect_AC& band)
{
    // A press clears only `active`; the old band stays but must not be used until a move sets
    // both. The release changes neither, so DoIt finds the band of the last move.
    if (phase == trackPress) {
        active = false;
    } else if (phase == trackMove && mouseDidMove) {
        active = true;
        band = Normalised(anchorPoint, nextPoint);
    }
}

// Touching edges count as enclosed, so a rectangle that exactly fills the outer one passes.
bool Encloses(const CLongRect_AC& outer, const CLongRect_AC& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

void FrameOutline(const CLongRect_AC& frame)
{
    const Rect r = frame.ToRect();
    FrameRect(&r);
}

} // namespace

// ---- Common -------------------------------------------------------------------------------

TLayoutTracker::TLayoutTracker(long command, TLayoutView* view, bool canUndo, bool autoScroll,
                               const CLongPoint_AC& start)
    : TTracker(CommandNumber(command), view, canUndo, canUndo, canUndo ? view : nullptr, view, ScrollerOf(view),
               start)
    , fLayoutView(view)
    , fLastFeedbackTick(TickCount())
{
    SetFeedbackCycle(true);
    SetAutoScroll(autoScroll);
}

// Draws the outline in `ants` when the mouse moved; while it rests, steps the pattern on and draws
// in `walk`. With `noteOnMove` a move restarts the wait too; without it only walking steps set the
// tick, so the first resting call after a long move may walk at once.
void TLayoutTracker::AntsFeedback(const CLongRect_AC& frame, bool mouseDidMove, const Pattern& ants,
                                  const Pattern& walk, bool noteOnMove)
{
    PenState saved;
    GetPenState(&saved);
    const RGBColor black { 0, 0, 0 };
    if (mouseDidMove) {
        RGBForeColor(&black);
        PenPat(&ants);
        FrameOutline(frame);
        if (noteOnMove)
            fLastFeedbackTick = TickCount();
    } else if (TickCount() - fLastFeedbackTick > 4) {
        // Ticks are sixtieths of a second: after tick 100 the next step comes at 105 at the
        // earliest, however often feedback is called.
        RotateAnts();
        RGBForeColor(&black);
        PenPat(&walk);
        FrameOutline(frame);
        fLastFeedbackTick = TickCount();
    }
    myBlackPattern();
    SetPenState(&saved);
}

void TLayoutTracker::ShowInInfoWindow(const CLongRect_AC& pageRect, const CLongPoint_AC& pageDelta)
{
    fLayoutView->SetInfoWindowCoordinates(pageRect, pageDelta);
    fLayoutView->Focus();
}

// ---- Rubber band ------------------------------------------------------------------------------

TObjectSelector::TObjectSelector(long command, TLayoutView* view, const CLongPoint_AC& start)
    : TLayoutTracker(command, view, false, false, start)
{
}

TTracker* TObjectSelector::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC&,
                                      CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    TrackBand(phase, anchorPoint, nextPoint, mouseDidMove, fActive, fBand);
    return this;
}

void TObjectSelector::TrackFeedback(TrackPhase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC&,
                                    const CLongPoint_AC& nextPoint, bool mouseDidMove, bool)
{
    if (fActive)
        AntsFeedback(fBand, mouseDidMove, gSelectionAnts, gWalkSelectionAnts, true);
    CLongRect_AC page(anchorPoint, nextPoint);
    fLayoutView->View2RealRect(page);
    CLongPoint_AC delta(nextPoint.h - anchorPoint.h, nextPoint.v - anchorPoint.v);
    fLayoutView->View2RealSize(delta);
    ShowInInfoWindow(page, delta);
}

void TObjectSelector::DoIt()
{
    TTracker::DoIt();
    ToggleEnclosedObjects();
}

// A press without a move leaves the selection alone. With a band, each object wholly inside it
// changes state, so one already selected is deselected.
void TObjectSelector::ToggleEnclosedObjects()
{
    if (!fActive)
        return;
    // A copy: toggling broadcasts, and a dependent may change the list.
    const CList_AC objects(*fLayoutView->GetLayoutObjects());
    for (long i = 1; i <= objects.GetSize(); ++i) {
        TLayoutObject* object = ObjectAt(&objects, i);
        // Object bounds are page values and the band is in view coordinates, so a copy of the
        // bounds is converted for the comparison; fBounds itself stays untouched.
        CLongRect_AC bounds = object->fBounds;
        fLayoutView->Real2ViewRect(bounds);
        if (Encloses(fBand, bounds))
            fLayoutView->ToggleSelectObject(object);
    }
}

// ---- Move -------------------------------------------------------------------------------------

TObjectDragger::TObjectDragger(long command, TLayoutView* view, TLayoutObject* grabbed, const CLongPoint_AC& start)
    : TLayoutTracker(command, view, true, true, start)
    , fGrabbed(grabbed)
{
    // Copied, so redo and undo move the objects of this drag even if the selection has changed by
    // then.
    if (CSortedList_AC* selection = view->GetSelection())
        fSelection = *selection;
    CalcSelectionFeedBack();
}

// Builds the union twice: in page coordinates for the info window, in view coordinates for
// tracking and drawing. Both start from the grabbed object, which is thus covered even if it is
// not in the selection.
void TObjectDragger::CalcSelectionFeedBack()
{
    CLongRect_AC page = fGrabbed ? fGrabbed->fBounds : CLongRect_AC();
    for (long i = 1; i <= fSelection.GetSize(); ++i)
        page = page.Union(ObjectAt(&fSelection, i)->fBounds);
    fSelectionPageRect = page;
    fGrabbedRect = fGrabbed ? fGrabbed->fBounds : CLongRect_AC();
    fLayoutView->Real2ViewRect(fGrabbedRect);
    CLongRect_AC view = fGrabbedRect;
    for (long i = 1; i <= fSelection.GetSize(); ++i) {
        CLongRect_AC bounds = ObjectAt(&fSelection, i)->fBounds;
        fLayoutView->Real2ViewRect(bounds);
        view = view.Union(bounds);
    }
    fSelectionRect = view;
}

TTracker* TObjectDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC& previousPoint,
                                     CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (phase == trackPress) {
        fOffset = CLongPoint_AC();
        fActive = false;
    } else if (phase == trackMove && mouseDidMove) {
        fActive = true;
        const CLongPoint_AC step(nextPoint.h - previousPoint.h, nextPoint.v - previousPoint.v);
        CLongPoint_AC size;
        fLayoutView->GetRealSize(size);
        CLongRect_AC page(CLongPoint_AC(), size);
        fLayoutView->Real2ViewRect(page);
        // The step is tried on a copy first. With a page 600 wide and the grabbed object's right
        // edge at 580, a step of 30 would reach 610 and is dropped whole, its vertical part too.
        // Only the grabbed object is tested, so other selected objects may pass the page edge.
        CLongRect_AC moved = fGrabbedRect;
        moved.Offset(step);
        // The grabbed object stays inside the page; a refused step is dropped.
        if (Encloses(page, moved)) {
            fGrabbedRect = moved;
            fSelectionRect.Offset(step);
            fOffset.h += step.h;
            fOffset.v += step.v;
        }
    }
    return this;
}

void TObjectDragger::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                   bool mouseDidMove, bool)
{
    if (fActive) {
        CLongRect_AC outline = fSelectionRect;
        // When the selection reaches beyond the grabbed object, only the grabbed object's frame is
        // drawn, one pixel smaller on each side.
        if (!(fSelectionRect == fGrabbedRect)) {
            outline = fGrabbedRect;
            outline.Inset(1, 1);
        }
        AntsFeedback(outline, mouseDidMove, gFeedBackAnts, gWalkFeedBackAnts, false);
    }
    if (mouseDidMove) {
        CLongPoint_AC delta;
        GetRealOffset(delta);
        CLongRect_AC page = fSelectionPageRect;
        page.Offset(delta);
        ShowInInfoWindow(page, delta);
    }
}

// Converts the sum of the accepted steps in one go, so any rounding happens once and not at each
// step.
void TObjectDragger::GetRealOffset(CLongPoint_AC& offset) const
{
    offset = fOffset;
    fLayoutView->View2RealSize(offset);
}

void TObjectDragger::OffsetSelection(const CLongPoint_AC& pageOffset)
{
    // Objects that left the layout since the drag are left alone.
    CSortedList_AC objects = ObjectsStillInLayout(fLayoutView, fSelection);
    fLayoutView->OffsetObjects(&objects, pageOffset);
}

void TObjectDragger::DoIt()
{
    TTracker::DoIt();
    RedoIt();
}

void TObjectDragger::RedoIt()
{
    CLongPoint_AC offset;
    GetRealOffset(offset);
    OffsetSelection(offset);
}

void TObjectDragger::UndoIt()
{
    CLongPoint_AC offset;
    GetRealOffset(offset);
    OffsetSelection(CLongPoint_AC(-offset.h, -offset.v));
}

// ---- Resize -----------------------------------------------------------------------------------

TLayoutObjectResizeTracker::TLayoutObjectResizeTracker(long command, TView* view, const CLongPoint_AC& start,
                                                       TLayoutObject* object, bool proportional, short handle)
    : TLayoutTracker(command, dynamic_cast<TLayoutView*>(view), true, false, start)
    , fObject(object)
    , fProportional(proportional)
    , fHandle(handle)
    , fAnchorPoint(start)
    , fNextPoint(start)
{
    // fStartBounds is the page rectangle that undo puts back; fStartRect is its view counterpart,
    // from which each new rectangle is worked out.
    fStartBounds = object->fBounds;
    fStartRect = fStartBounds;
    if (fLayoutView)
        fLayoutView->Real2ViewRect(fStartRect);
    const long height = fStartRect.bottom - fStartRect.top;
    // Width over height, 2.0 for a 200 by 100 object. A zero height or width gives 1.0 instead,
    // because NewRect divides by this value.
    fAspectRatio = height != 0 ? double(fStartRect.right - fStartRect.left) / double(height) : 1.0;
    if (fAspectRatio == 0)
        fAspectRatio = 1.0;
}

// Works from the starting rectangle at each call, so nothing drifts during the drag. The result is
// inverted when the handle passes the opposite side; the drawing and Resize put it in order.
CLongRect_AC TLayoutObjectResizeTracker::NewRect(const CLongPoint_AC& anchor, const CLongPoint_AC& point) const
{
    const SInt32 dx = point.h - anchor.h;
    const SInt32 dy = point.v - anchor.v;
    // In proportional mode the width leads and dy is ignored: with a ratio of 2.0, dx 30 changes
    // the height by 15, and dx -5 gives -2.
    const auto follow = SInt32(double(dx) / fAspectRatio); // truncated toward zero
    CLongRect_AC r = fStartRect;
    switch (fHandle) {
    case TLayoutObject::kTopLeftHandle:
        r.left += dx;
        r.top += fProportional ? follow : dy;
        break;
    case TLayoutObject::kBottomLeftHandle:
        r.left += dx;
        // A move to the right narrows the object here, so its bottom has to rise: dx 30 turns 200
        // by 100 into 170 by 85.
        if (fProportional)
            r.bottom -= follow;
        else
            r.bottom += dy;
        break;
    case TLayoutObject::kTopRightHandle:
        r.right += dx;
        // The right edge widens the object, so the top moves up: dx 30 gives 230 by 115.
        if (fProportional)
            r.top -= follow;
        else
            r.top += dy;
        break;
    default:
        r.right += dx;
        r.bottom += fProportional ? follow : dy;
        break;
    }
    return r;
}

TTracker* TLayoutObjectResizeTracker::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC&,
                                                 CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (phase == trackPress)
        fActive = false;
    else if (phase == trackMove && mouseDidMove)
        fActive = true;
    // Kept for DoIt and RedoIt, which are given no points. The release is left out, so the object
    // gets the size of the last point before it.
    if (phase != trackRelease) {
        fAnchorPoint = anchorPoint;
        fNextPoint = nextPoint;
    }
    return this;
}

void TLayoutObjectResizeTracker::TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint,
                                               const CLongPoint_AC&, const CLongPoint_AC& nextPoint,
                                               bool mouseDidMove, bool)
{
    const CLongRect_AC r = NewRect(anchorPoint, nextPoint);
    if (fActive)
        AntsFeedback(Normalised(r), mouseDidMove, gSelectionAnts, gWalkSelectionAnts, false);
    if (mouseDidMove && phase != trackPress) {
        CLongRect_AC page = r;
        fLayoutView->View2RealRect(page);
        CLongPoint_AC delta(r.right - fStartRect.right, r.bottom - fStartRect.bottom);
        fLayoutView->View2RealSize(delta);
        ShowInInfoWindow(page, delta);
    }
}

// Asked before each resize, redo and undo, since the object may have been taken off the layout
// after the drag.
bool TLayoutObjectResizeTracker::ObjectInLayout() const
{
    const CList_AC* layout = fLayoutView->GetLayoutObjects();
    return layout && layout->GetEqualItemNo(fObject) > 0;
}

void TLayoutObjectResizeTracker::Resize()
{
    if (!ObjectInLayout())
        return;
    // Ordered first, because the limits below rely on left and right being in their places. In an
    // extent 600 wide, 590 to 640 is cut to 590 to 600, while 620 to 640 ends with a width of -20
    // and is dropped by the size test, as is a side of 2 pixels or less.
    CLongRect_AC r = Normalised(NewRect(fAnchorPoint, fNextPoint));
    const CLongRect_AC extent = fLayoutView->GetExtent();
    r.left = std::max<SInt32>(r.left, 0);
    r.top = std::max<SInt32>(r.top, 0);
    r.right = std::min(r.right, extent.right);
    r.bottom = std::min(r.bottom, extent.bottom);
    if (r.right - r.left <= 2 || r.bottom - r.top <= 2)
        return;
    fLayoutView->View2RealRect(r);
    fLayoutView->ResizeObject(fObject, r);
}

void TLayoutObjectResizeTracker::DoIt()
{
    TTracker::DoIt();
    Resize();
}

void TLayoutObjectResizeTracker::RedoIt()
{
    Resize();
}

void TLayoutObjectResizeTracker::UndoIt()
{
    if (!ObjectInLayout())
        return;
    // Puts back the saved page rectangle directly, with no conversion from the view that could
    // round it.
    fLayoutView->ResizeObject(fObject, fStartBounds);
}

// ---- Guide ------------------------------------------------------------------------------------

TLineDragger::TLineDragger(long command, TLayoutView* view, bool horizontal, const CLongPoint_AC& start)
    : TLayoutTracker(command, view, true, true, start)
    , fHorizontal(horizontal)
{
}

TTracker* TLineDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC& previousPoint,
                                   CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (phase == trackPress) {
        fOffset = CLongPoint_AC();
        fActive = false;
    } else if (phase == trackMove && mouseDidMove) {
        fActive = true;
        // Both axes are summed, though drawing uses only the one across the guide; no page limit
        // is applied here.
        fOffset.h += nextPoint.h - previousPoint.h;
        fOffset.v += nextPoint.v - previousPoint.v;
    }
    return this;
}

void TLineDragger::DrawSelectionFeedBack(const Pattern& pattern)
{
    const CLongPoint_AC anchor = GetAnchorPoint();
    const CLongPoint_AC size = fLayoutView->GetSize();
    const RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    PenPat(&pattern);
    // QuickDraw coordinates are 16 bits wide: a view size of 40000 would wrap to a negative
    // number, and here becomes 32767.
    const auto clamp16 = [](SInt32 value) { return short(std::clamp<SInt32>(value, -32768, 32767)); };
    if (fHorizontal) {
        const short y = clamp16(anchor.v + fOffset.v);
        MoveTo(0, y);
        LineTo(clamp16(size.h), y);
    } else {
        const short x = clamp16(anchor.h + fOffset.h);
        MoveTo(x, 0);
        LineTo(x, clamp16(size.v));
    }
}

void TLineDragger::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                 bool mouseDidMove, bool)
{
    if (!fActive)
        return;
    PenState saved;
    GetPenState(&saved);
    if (mouseDidMove) {
        DrawSelectionFeedBack(gFeedBackAnts);
    } else if (TickCount() - fLastFeedbackTick > 4) {
        RotateAnts();
        DrawSelectionFeedBack(gWalkFeedBackAnts);
        fLastFeedbackTick = TickCount();
    }
    myBlackPattern();
    SetPenState(&saved);
}

void TLineDragger::DoIt()
{
    TTracker::DoIt();
    RedoIt();
}

// The offset is handed over in view coordinates, unlike that of an object move, which is converted
// to page units first.
void TLineDragger::RedoIt()
{
    fLayoutView->OffsetGuides(fOffset.ToPoint(), fHorizontal);
}

void TLineDragger::UndoIt()
{
    const CLongPoint_AC back(-fOffset.h, -fOffset.v);
    fLayoutView->OffsetGuides(back.ToPoint(), fHorizontal);
}

// ---- New object ------------------------------------------------------------------------------

namespace {

// Below this (pixels, either side) a drag counts as a click.
constexpr long kSmallestSpan = 3;

} // namespace

TNewObjectPlacer::TNewObjectPlacer(long command, TLayoutView* view, unsigned long tool, const CLongPoint_AC& start)
    : TLayoutTracker(command, view, false, true, start)
    , fTool(tool)
{
}

TTracker* TNewObjectPlacer::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC&,
                                       CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    TrackBand(phase, anchorPoint, nextPoint, mouseDidMove, fActive, fBand);
    return this;
}

void TNewObjectPlacer::TrackFeedback(TrackPhase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC&,
                                     const CLongPoint_AC& nextPoint, bool mouseDidMove, bool)
{
    if (!fActive)
        return;
    AntsFeedback(fBand, mouseDidMove, gFeedBackAnts, gWalkFeedBackAnts, false);
    if (mouseDidMove) {
        CLongRect_AC page = Normalised(anchorPoint, nextPoint);
        fLayoutView->View2RealRect(page);
        ShowInInfoWindow(page, CLongPoint_AC());
    }
}

CLongRect_AC TNewObjectPlacer::GetPlace() const
{
    // Both sides need 3 pixels. A band of 40 by 2 counts as a click, and the object gets a square
    // of kNewObjectSide to the right of and below the press, whichever way the mouse went.
    if (fActive && fBand.Width() >= kSmallestSpan && fBand.Height() >= kSmallestSpan)
        return fBand;
    const CLongPoint_AC at = GetAnchorPoint();
    return CLongRect_AC(at.h, at.v, at.h + kNewObjectSide, at.v + kNewObjectSide);
}

void TNewObjectPlacer::DoIt()
{
    TTracker::DoIt();
    // The place goes over in view coordinates; this tracker itself was set up without undo.
    fLayoutView->PlaceNewObject(fTool, GetPlace());
}

// ---- Makers -----------------------------------------------------------------------------------

TObjectSelector* MakeObjectSelector(long command, TLayoutView* view, const CLongPoint_AC& start)
{
    return new TObjectSelector(command, view, start);
}

TObjectDragger* MakeObjectDragger(long command, TLayoutView* view, TLayoutObject* grabbed, const CLongPoint_AC& start)
{
    return new TObjectDragger(command, view, grabbed, start);
}

TLineDragger* MakeLineDragger(long command, TLayoutView* view, bool horizontal, const CLongPoint_AC& start)
{
    return new TLineDragger(command, view, horizontal, start);
}

TNewObjectPlacer* MakeNewObjectPlacer(long command, TLayoutView* view, unsigned long tool, const CLongPoint_AC& start)
{
    return new TNewObjectPlacer(command, view, tool, start);
}
