#pragma once
// TTracker: a command that tracks the mouse from a press to the release.
// Posted (TApplication::PostCommand) from a mouse-down; its DoIt runs the
// tracking loop on the event manager's StillDown and GetMouse: TrackMouse
// (and TrackFeedback) for the press, for every step while the button is down
// (also when the mouse did not move) and for the release. Points are in the
// view's local coordinates, or global ones for a tracker without a view.
// TrackMouse answers the tracker that goes on tracking: this one, or null to
// stop at once (no release call then).
//
// Two behaviours are opt-in (the layout editor's trackers turn them on):
// - The feedback cycle (SetFeedbackCycle): TrackFeedback runs twice in every
//   step, first with the points of the previous step (turnItOn false) before
//   TrackMouse takes the new point, then with the new points (turnItOn true)
//   after it; once after the press's TrackMouse (on) and once before the
//   release's (off), both saying the mouse moved. Each call has the view
//   focused and the pen in XOR mode (patXor), so an outline drawn the second
//   time in the same place is gone again; mouseDidMove is also true for a
//   step in which the view scrolled.
// - Auto-scroll (SetAutoScroll): while the mouse is outside the part of the
//   view its scroller shows, each step scrolls the scroller (a TScroller
//   whose scrolled view holds the view) toward the mouse, as far as the
//   scroll limit lets it, and redraws the window before new feedback is
//   drawn. The feedback is taken away before the scroll.

#include "framework/Command.h"
#include "framework/View.h"

class TTracker : public TCommand {
public:
    TTracker(CommandNumber itsCommandNumber, TEventHandler* itsContext, bool canUndo, bool causesChange,
             TObject* objectToNotify, TView* itsView, TView* itsScroller, const CLongPoint_AC& itsMouse);
    ~TTracker() override = default;

    // The tracking loop.
    void DoIt() override;

    // One step: the view's TrackMouse (when there is a view); answers this.
    virtual TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                                 CLongPoint_AC& nextPoint, bool mouseDidMove);
    // Feedback drawn during the step; nothing here.
    virtual void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint,
                               const CLongPoint_AC& previousPoint, const CLongPoint_AC& nextPoint,
                               bool mouseDidMove, bool turnItOn);

    TView* GetView() const { return fView; }
    TView* GetScroller() const { return fScroller; }
    CLongPoint_AC GetAnchorPoint() const { return fAnchor; }

    void SetFeedbackCycle(bool on) { fFeedbackCycle = on; }
    void SetAutoScroll(bool on) { fAutoScroll = on; }

private:
    CLongPoint_AC CurrentMouse() const;
    void RunFeedbackCycle();
    void CallFeedback(TrackPhase phase, const CLongPoint_AC& anchor, const CLongPoint_AC& previous,
                      const CLongPoint_AC& next, bool moved, bool turnItOn);
    // The scroll (h, v) that brings `mouse` (view coordinates) into the
    // scroller's shown area; (0, 0) when it is shown or nothing scrolls.
    CLongPoint_AC AutoScrollDelta(const CLongPoint_AC& mouse) const;
    bool fFeedbackCycle { false };
    bool fAutoScroll { false };
    TView* fView { nullptr };
    TView* fScroller { nullptr };
    CLongPoint_AC fAnchor;
};
