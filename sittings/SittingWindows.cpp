/*
 * Builds small windows from view resources, turning a failed build into a logged null, and ends
 * their modal pose on OK or Cancel.
 */
#include "sittings/SittingWindows.h"

#include "base/MacException_AC.h"
#include "framework/View.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

TWindow* MakeSittingWindow(short resourceID, const char* who)
{
    try {
        return NewTemplateWindow(resourceID, nullptr);
    } catch (const CMacException_AC& e) {
        // Only CMacException_AC is turned into null; an exception of another type still reaches
        // the caller.
        NSLog("%s: window %d cannot be made (%s)", who, int(resourceID), e.what());
        return nullptr;
    }
}

bool EndPoseByButton(TWindow* window, EventNumber eventNumber, TEventHandler* source)
{
    auto* button = dynamic_cast<TView*>(source);
    // The cast gives null for a null source, and window is tested before IsPosing is called on it.
    if (eventNumber != mButtonHit || !window || !window->IsPosing() || !button)
        return false;
    const IDType id = button->GetIdentifier();
    if (id != MakeOSType("ok  ") && id != MakeOSType("canc"))
        return false;
    window->Dismiss(id);
    return true;
}
