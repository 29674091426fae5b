/*
 * Lets the operator set a tethered Kodak body's clock. A button hit on the clock button reaches
 * DoEvent, which runs SetCameraClock; that makes the date-and-time window, fills it through
 * ShowDateTime and poses it modally. When the pose ends with the ok button, the current input
 * handler's sub-handlers that have a camera are told to take the time.
 */
#include "capture/kodak/KodakUtilWindow.h"

#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/TKodakCameraHandler.h"

#include "sittings/SittingWindows.h"

#include "foundation/CurrentInputHandler.h"

#include "base/MacDates.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "system/ConsoleOutput.h"

namespace {

constexpr IDType kClockButton = MakeOSType("clok");
constexpr IDType kOkButton = MakeOSType("ok  ");

} // namespace

const char* const ClassName_TKodakUtilWindow = "TKodakUtilWindow";
const char* const ClassName_TKodakDateTimeWindow = "TKodakDateTimeWindow";

TView* _DefaultConstructor_TKodakUtilWindow()
{
    return new TKodakUtilWindow;
}

TView* _DefaultConstructor_TKodakDateTimeWindow()
{
    return new TKodakDateTimeWindow;
}

// ---- The utilities window ----

TKodakUtilWindow::TKodakUtilWindow()
    : TWindow(WindowKind::document)
{
}

void TKodakUtilWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*)
{
    // A source that is no view casts to null, so the test of view has to come before GetIdentifier
    // is called on it.
    auto* view = dynamic_cast<TView*>(source);
    if (eventNumber != mButtonHit || !view)
        return;
    if (view->GetIdentifier() == kClockButton)
        SetCameraClock();
    else if (view->GetIdentifier() == kOkButton && IsPosing())
        Dismiss(kOkButton);
}

void TKodakUtilWindow::SetCameraClock()
{
    auto* window = dynamic_cast<TKodakDateTimeWindow*>(MakeSittingWindow(kKodakDateTimeWindowID, "TKodakUtilWindow"));
    if (!window)
        return;
    unsigned long now = 0;
    GetDateTime(&now);
    window->ShowDateTime(now);
    if (window->PoseModally() == kOkButton) {
        // The body's clock takes the computer's time at this moment, not the
        // one shown.
        if (auto* kodak = dynamic_cast<TKodakCameraHandler*>(getCurrentInputHandler())) {
            // A slot may be empty or its handler may have no body attached; both are passed over
            // and the loop goes on.
            for (int n = 0; n < 3; ++n)
                if (TBaseKodakProCameraHandler* sub = kodak->SubHandler(n); sub && sub->HasCamera())
                    sub->SetCameraTimeToThisMacTime();
        }
    }
    // Reached after cancel as well as after ok, since PoseModally ends the pose but the window
    // remains to be closed.
    window->Close();
}

// ---- The date-and-time window ----

TKodakDateTimeWindow::TKodakDateTimeWindow()
    : TWindow(WindowKind::modal)
{
}

void TKodakDateTimeWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (EndPoseByButton(this, eventNumber, source))
        return;
    TWindow::DoEvent(eventNumber, source, event);
}

void TKodakDateTimeWindow::ShowDateTime(unsigned long secondsSince1904)
{
    // Both texts come from this one value, so time and date belong to the same second. The text
    // buffer is shared, which is why the time is set before the date overwrites it.
    const LongDateTime when = LongDateTime(secondsSince1904);
    Str255 text {};
    if (auto* time = dynamic_cast<TStaticText*>(FindSubView(MakeOSType("time")))) {
        LongTimeString(&when, true, text);
        time->SetText(CStr255_AC(text), false);
    }
    if (auto* date = dynamic_cast<TStaticText*>(FindSubView(MakeOSType("date")))) {
        LongDateString(&when, longDate, text);
        date->SetText(CStr255_AC(text), false);
    }
}
