#pragma once
// TDialogBehavior ('dlog'): the behaviour that makes a modal window a dialog
// whose push buttons end it. While its window is posed (TWindow::PoseModally),
// a press of any push button of the window ends the pose, answering the
// button's identifier; DismissByItem presses a button from code. A view
// resource attaches it with "behaviors": ["TDialogBehavior"].

#include "framework/Behavior.h"

class TView;
class TWindow;

inline constexpr IDType kDialogBehaviorID = 0x646C6F67; // 'dlog'

class TDialogBehavior : public TBehavior {
public:
    TDialogBehavior();
    TDialogBehavior(const TDialogBehavior&) = default;
    TDialogBehavior* Clone() const override { return new TDialogBehavior(*this); }

    // Ends the owner's pose as a press of its control `item` would: the
    // control's press goes up the view chain (the window and its handlers see
    // it as the operator's) and the pose ends with `item`. False, and nothing
    // done, when the owner is no posed window or has no shown, enabled and
    // undimmed view `item`.
    bool DismissByItem(IDType item);

    // The owner's window (null when the owner is no window).
    TWindow* GetWindow() const;
};

// The dialog behaviour of `window`, or null.
TDialogBehavior* GetDialogBehavior(const TWindow* window);
