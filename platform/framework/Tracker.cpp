#include "framework/Tracker.h"

#include "framework/EventPump.h"

TTracker::TTracker(CommandNumber itsCommandNumber, TEventHandler* itsContext, bool canUndo, bool causesChange,
                   TObject* objectToNotify, TView* itsView, TView* itsScroller, const CLongPoint_AC& itsMouse)
    : TCommand(itsCommandNumber, itsContext, canUndo, causesChange, objectToNotify)
    , fView(itsView)
    , fScroller(itsScroller)
    , fAnchor(itsMouse)
{
}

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
    CLongPoint_AC anchor = fAnchor;
    CLongPoint_AC previous = fAnchor;
    CLongPoint_AC next = fAnchor;
    TrackFeedback(trackPress, anchor, previous, next, false, true);
    if (TrackMouse(trackPress, anchor, previous, next, false) == nullptr)
        return;
    while (StillDown()) {
        next = CurrentMouse();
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
