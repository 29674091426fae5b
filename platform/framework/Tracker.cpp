/*
 * Runs one mouse gesture as a blocking loop: DoIt makes the press, move and release steps itself,
 * or hands the whole gesture to RunFeedbackCycle when that mode is on. The points travel by
 * reference through TrackMouse, so an override can adjust them, and the adjusted next point
 * becomes the following step's previous one. In the feedback cycle, erasing, scrolling, tracking
 * and drawing must keep their order, because XOR drawing comes off only over unchanged pixels.
 */
#include "framework/Tracker.h"

#include "framework/DrawnViews.h"
#include "framework/EventPump.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

TTracker::TTracker(CommandNumber itsCommandNumber, TEventHandler* itsContext, bool canUndo, bool causesChange,
                   TObject* objectToNotify, TView* itsView, TView* itsScroller, const CLongPoint_AC& itsMouse)
    : TCommand(itsCommandNumber, itsContext, canUndo, causesChange, objectToNotify)
    , fView(itsView)
    , fScroller(itsScroller)
    , fAnchor(itsMouse)
{
}

// Converts through the view's present position, so the same screen position gives another point
// once the view has scrolled.
CLongPoint_AC TTracker::CurrentMouse() const
{
    if (fView)
        return fView->GetMouseLocal();
    Point global;
    GetMouse(&global);
    return CLongPoint_AC(global.h, global.v);
}

void TTracker::DoIt()
{
    if (fFeedbackCycle) {
        RunFeedbackCycle();
        return;
    }
    CLongPoint_AC anchor = fAnchor;
    CLongPoint_AC previous = fAnchor;
    CLongPoint_AC next = fAnchor;
    TrackFeedback(trackPress, anchor, previous, next, false, true);
    if (TrackMouse(trackPress, anchor, previous, next, false) == nullptr)
        return;
    while (StillDown()) {
        next = CurrentMouse();
        // Compares with the point TrackMouse left behind: a tracker that snaps 13 to 10 sees a
        // move in the next step even when the mouse rests at 13.
        const bool moved = !(next == previous);
        TrackFeedback(trackMove, anchor, previous, next, moved, true);
        if (TrackMouse(trackMove, anchor, previous, next, moved) == nullptr)
            return;
        previous = next;
    }
    next = CurrentMouse();
    const bool moved = !(next == previous);
    TrackFeedback(trackRelease, anchor, previous, next, moved, false);
    TrackMouse(trackRelease, anchor, previous, next, moved);
}

TTracker* TTracker::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                               CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (fView)
        fView->TrackMouse(phase, anchorPoint, previousPoint, nextPoint, mouseDidMove);
    return this;
}

void TTracker::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&, bool, bool)
{
}

void TTracker::CallFeedback(TrackPhase phase, const CLongPoint_AC& anchor, const CLongPoint_AC& previous,
                            const CLongPoint_AC& next, bool moved, bool turnItOn)
{
    // A view that can't be focused gets no feedback in this call. Without a view the drawing goes
    // to whatever port is current.
    if (fView && !fView->Focus())
        return;
    PenNormal();
    PenMode(patXor);
    TrackFeedback(phase, anchor, previous, next, moved, turnItOn);
    PenNormal();
}

CLongPoint_AC TTracker::AutoScrollDelta(const CLongPoint_AC& mouse) const
{
    auto* scroller = dynamic_cast<TScroller*>(fScroller);
    if (!fAutoScroll || !fView || !scroller)
        return CLongPoint_AC();
    // The scroller's shown area in the view's coordinates.
    CLongRect_AC shown = scroller->GetExtent();
    scroller->LocalToWindow(shown);
    fView->WindowToLocal(shown);
    // The high edge is exclusive, hence the + 1: with 0 to 100 shown, a mouse at 100 gives 1, at
    // 120 gives 21 and at -5 gives -5.
    const auto axis = [](SInt32 value, SInt32 low, SInt32 high) -> SInt32 {
        if (value < low)
            return value - low;
        if (value >= high)
            return value - high + 1;
        return 0;
    };
    CLongPoint_AC delta(axis(mouse.h, shown.left, shown.right), axis(mouse.v, shown.top, shown.bottom));
    // Not past the view's own extent.
    const CLongRect_AC extent = fView->GetExtent();
    // Cuts the step to what is left of the view on that side: with the shown area ending at 480
    // and the view at 500, a step of 35 becomes 20. The max and min with 0 keep the step from
    // turning round when nothing is left.
    const auto within = [](SInt32 d, SInt32 low, SInt32 high) {
        return d > 0 ? std::min(d, std::max<SInt32>(0, high)) : std::max(d, std::min<SInt32>(0, low));
    };
    delta.h = within(delta.h, extent.left - shown.left, extent.right - shown.right);
    delta.v = within(delta.v, extent.top - shown.top, extent.bottom - shown.bottom);
    // Only as far as the scroll limit lets it.
    const CLongPoint_AC scroll = scroller->GetScrollTranslation();
    const CLongPoint_AC limit = scroller->GetScrollLimit();
    // Clamps the resulting position, then turns it back into a step: at 90 with a limit of 100, a
    // step of 20 becomes 10.
    delta.h = std::clamp<SInt32>(scroll.h + delta.h, 0, limit.h) - scroll.h;
    delta.v = std::clamp<SInt32>(scroll.v + delta.v, 0, limit.v) - scroll.v;
    return delta;
}

void TTracker::RunFeedbackCycle()
{
    CLongPoint_AC anchor = fAnchor;
    CLongPoint_AC previous = fAnchor;
    CLongPoint_AC next = fAnchor;
    if (TrackMouse(trackPress, anchor, previous, next, false) == nullptr)
        return;
    CallFeedback(trackPress, anchor, previous, next, true, true);
    while (StillDown()) {
        next = CurrentMouse();
        const CLongPoint_AC scroll = AutoScrollDelta(next);
        const bool scrolls = scroll.h != 0 || scroll.v != 0;
        const bool moved = !(next == previous) || scrolls;
        // Passes the last step's next point twice. A TrackFeedback that draws from the anchor and
        // next points thus repeats its shape and XOR removes it. A null answer from TrackMouse
        // below then leaves no outline behind.
        CallFeedback(trackMove, anchor, previous, previous, moved, false);
        if (scrolls) {
            // A step other than zero comes from AutoScrollDelta only after its dynamic_cast
            // succeeded, so this cast holds.
            auto* scroller = static_cast<TScroller*>(fScroller);
            const CLongPoint_AC at = scroller->GetScrollTranslation();
            scroller->ScrollTo(at.h + scroll.h, at.v + scroll.v, true);
            // Redraws now, because a later redraw would wipe the new outline and the next XOR pass
            // would then paint it instead of removing it.
            fView->Update();
            next = CurrentMouse();
        }
        if (TrackMouse(trackMove, anchor, previous, next, moved) == nullptr)
            return;
        CallFeedback(trackMove, anchor, previous, next, moved, true);
        previous = next;
    }
    next = CurrentMouse();
    CallFeedback(trackRelease, anchor, previous, previous, true, false);
    TrackMouse(trackRelease, anchor, previous, next, !(next == previous));
}
