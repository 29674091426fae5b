#pragma once
// TTracker: a command that tracks the mouse from a press to the release.
// Posted (TApplication::PostCommand) from a mouse-down; its DoIt runs the
// tracking loop on the event manager's StillDown and GetMouse: TrackMouse
// (and TrackFeedback) for the press, for every step while the button is down
// (also when the mouse did not move) and for the release. Points are in the
// view's local coordinates, or global ones for a tracker without a view.
// TrackMouse answers the tracker that goes on tracking: this one, or null to
// stop at once (no release call then).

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

private:
    CLongPoint_AC CurrentMouse() const;
    TView* fView { nullptr };
    TView* fScroller { nullptr };
    CLongPoint_AC fAnchor;
};
