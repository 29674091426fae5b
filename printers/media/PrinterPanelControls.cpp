/*
 * Provides three panel controls: arrows that step while the mouse is held, a name field that
 * refuses certain characters, and a popup that will not open while the name beside it is refused.
 * The arrows send each step as an event from themselves, first on the press and then from a
 * tracker.
 */
#include "printers/media/PrinterPanelControls.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Tracker.h"
#include "framework/ValidationFeedback.h"
#include "framework/ViewResources.h"

// ---- TArrowsControl --------------------------------------------------------------------

TArrowsControl::TArrowsControl()
{
    SetPictureID(-1, false);
}

TArrowsControl::TArrowsControl(const TArrowsControl& other)
    : TPicture(other)
    , fLastStepTime(other.fLastStepTime)
{
}

EventNumber TArrowsControl::StepAt(const CLongPoint_AC& point) const
{
    const CLongRect_AC extent = GetExtent();
    const SInt32 height = extent.bottom - extent.top;
    // The middle line counts as up: at height 21 the limit is 10, so v = 10 steps up and 11 steps
    // down.
    return point.v <= height / 2 ? EventNumber(mArrowUp) : EventNumber(mArrowDown);
}

void TArrowsControl::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    DoEvent(StepAt(where), this, nullptr);
    // The tracker's context is this view: it goes with the view.
    if (StillDown() && gApplication)
        gApplication->PostCommand(new TTracker(cNoCommand, this, false, false, nullptr, this, nullptr, where));
}

void TArrowsControl::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC& nextPoint, bool)
{
    if (phase == trackPress) {
        // Starts the interval at the press, so the first repeat waits its full length after the
        // step already sent.
        fLastStepTime = TickCount();
        return;
    }
    if (phase != trackMove)
        return;
    const UInt32 now = TickCount();
    if (now - fLastStepTime < kArrowRepeatTicks)
        return;
    // Restarted even with the mouse outside, where no step is sent.
    fLastStepTime = now;
    if (ContainsMouse(nextPoint))
        DoEvent(StepAt(nextPoint), this, nullptr);
}

// ---- TPopupEditText ----------------------------------------------------------------------

TPopupEditText::TPopupEditText()
{
    SetMaxLength(255);
}

long TPopupEditText::GetValidationError()
{
    // These characters are checked first, so their error takes precedence over those of TEditText.
    for (char c : GetTextUtf8())
        if (c == '(' || c == ')' || c == '/')
            return kRefusedNameCharacter;
    return TEditText::GetValidationError();
}

// ---- TPrinterPopup -------------------------------------------------------------------------

void TPrinterPopup::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TView* superView = GetSuperView();
    // Without a 'name' text field beside it, the popup opens as usual.
    auto* name = superView ? dynamic_cast<TEditText*>(superView->FindSubView(MakeOSType("name"))) : nullptr;
    if (name && name->GetValidationError() == kRefusedNameCharacter) {
        ValidationFailed(*name, kRefusedNameCharacter);
        return;
    }
    TPopup::DoMouseCommand(where, event, hysteresis);
}

void RegisterPrinterPanelControlClasses()
{
    RegisterViewClass<TArrowsControl>("TArrowsControl");
    RegisterViewClass<TPopupEditText>("TPopupEditText");
    RegisterViewClass<TPrinterPopup>("TPrinterPopup");
}
