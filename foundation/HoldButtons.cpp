/*
 * Turns a held mouse button into a series of window events. THoldMouseDownButton reports the
 * click, waits, and posts a tracker to the application if the button is still down. The tracker
 * then takes over and sends the begin, repeat and release events to the button's window. The
 * picture button and the popup only change one mouse step of their base classes.
 */
#include "foundation/HoldButtons.h"

#include "base/Ticks.h"
#include "foundation/Messages.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

void THoldMouseDownButton::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // A null event counts as a single click.
    if (event && event->GetClickCount() != 1) {
        DoEvent(mHoldReleased, this, event);
        return;
    }
    DoEvent(mHoldClick, this, event);
    waitfor(10);
    // A press that ends during the wait posts no tracker, so the window gets mHoldClick with no
    // begin or release event after it.
    if (StillDown() && gApplication)
        gApplication->PostCommand(new TMyMouseDragger(where, this));
}

void THoldMouseDownButton::TrackFeedback(TrackPhase phase, const CLongPoint_AC&, const CLongPoint_AC&,
                                         const CLongPoint_AC&, bool, bool)
{
    if (phase == trackPress)
        DoEvent(mHoldBegins, this, nullptr);
    else if (phase == trackRelease)
        DoEvent(mHoldReleased, this, nullptr);
}

void THoldMouseDownButton::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                                      CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    TPicture::TrackMouse(phase, anchorPoint, previousPoint, nextPoint, mouseDidMove);
}

void TPictureButton::TrackMouse(TrackPhase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC&, bool)
{
    DoEvent(mPictureHit, this, nullptr);
}

TMyMouseDragger::TMyMouseDragger(const CLongPoint_AC& mouseDown, TView* button)
    : TTracker(1100, nullptr, false, false, nullptr, button, nullptr, mouseDown)
{
}

TTracker* TMyMouseDragger::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                                      CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    TView* button = GetView();
    TWindow* window = button ? button->GetWindow() : nullptr;
    // Events go straight to the window with the button as their source; without a window they are
    // dropped.
    auto send = [window, button](EventNumber number) {
        if (window)
            window->DoEvent(number, button, nullptr);
    };
    bool repeatStep = false;
    if (phase == trackPress) {
        fLastRepeat = TickCount();
        send(mHoldBegins);
    } else if (phase == trackMove) {
        const UInt32 now = TickCount();
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 1 it
        // is 3, which is due.
        if (now - fLastRepeat >= 3) {
            repeatStep = true;
            fLastRepeat = now;
        }
    }
    // A due repeat replaces the base tracker's step. With the mouse off the button nothing is
    // sent, yet the interval has been used up.
    if (!repeatStep)
        TTracker::TrackMouse(phase, anchorPoint, previousPoint, nextPoint, mouseDidMove);
    else if (button && button->ContainsMouse(nextPoint))
        send(mHoldRepeat);
    if (phase == trackRelease)
        send(mHoldReleased);
    return this;
}

void TIncreaseFontSizePopup::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    const TextStyle kept = GetTextStyle();
    TextStyle readable;
    readable.font = ViewFont { 0, 12, 0 };
    readable.color = RGBColor { 0, 0, 0 };
    SetTextStyle(readable, true);
    TPopup::DoMouseCommand(where, event, hysteresis);
    // The popup's own style comes back only once the base call has returned.
    SetTextStyle(kept, true);
}

void RegisterHoldButtonClasses()
{
    RegisterViewClass<THoldMouseDownButton>("THoldMouseDownButton");
    RegisterViewClass<TPictureButton>("TPictureButton");
    RegisterViewClass<TIncreaseFontSizePopup>("TIncreaseFontSizePopup");
}
