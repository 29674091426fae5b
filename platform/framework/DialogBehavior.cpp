/*
 * Finds a window's dialog behaviour and ends the window's pose from code as a button press would.
 * DismissByItem first checks the window and the control, then sends the press through the view
 * chain, and dismisses the window last.
 */
#include "framework/DialogBehavior.h"

#include "framework/Control.h"
#include "framework/Events.h"
#include "framework/Window.h"

#include "system/Log.h"

namespace {

// Keeps the log line readable: the bytes of 0x6F6B2001 come out as 'ok ?', the last one being a
// control character.
char Printable(IDType byte)
{
    const char c = char(byte & 0xFF);
    return c >= 0x20 && c < 0x7F ? c : '?';
}

} // namespace

TDialogBehavior::TDialogBehavior()
    : TBehavior(kDialogBehaviorID)
{
}

TWindow* TDialogBehavior::GetWindow() const
{
    return dynamic_cast<TWindow*>(GetOwner());
}

bool TDialogBehavior::DismissByItem(IDType item)
{
    TWindow* window = GetWindow();
    if (!window || !window->IsPosing())
        return false;
    TView* control = item != kNoIdentifier ? window->FindSubView(item) : nullptr;
    const auto* asControl = dynamic_cast<const TControl*>(control);
    // The window does not count as its own item, and the dimmed test applies only to a TControl;
    // other views need just be shown and enabled.
    if (!control || control == window || !control->IsShownInWindow() || !control->IsEnabledInWindow()
        || (asControl && asControl->IsDimmed())) {
        NSLog("The dialog cannot be dismissed by its item '%c%c%c%c': no such control can be pressed",
              Printable(item >> 24), Printable(item >> 16), Printable(item >> 8), Printable(item));
        return false;
    }
    EventRecord record;
    record.what = mouseUp;
    record.modifiers = GetCurrentKeyModifiers();
    TToolboxEvent event(record);
    control->DoEvent(mButtonHit, control, &event);
    // A window that handles the press itself may have ended its pose with
    // another answer already; Dismiss then changes nothing.
    window->Dismiss(item);
    return true;
}

TDialogBehavior* GetDialogBehavior(const TWindow* window)
{
    return window ? dynamic_cast<TDialogBehavior*>(window->GetBehaviorWithIdentifier(kDialogBehaviorID)) : nullptr;
}
