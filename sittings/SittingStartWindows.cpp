/*
 * Handles the button clicks of two modal windows that ask for a name before a sitting starts. Each
 * DoEvent first fills a field when a fill-in button is the source, then lets DismissedByButton end
 * the pose for other buttons, and passes what is left to TWindow. The caller of the pose gets the
 * identifier of the button that ended it.
 */
#include "sittings/SittingStartWindows.h"

#include "prefs/PanelControls.h"
#include "sittings/BaseNames.h"
#include "sittings/CustomFolderNames.h"
#include "prefs/StartSittingPrefs.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <algorithm>

namespace {

constexpr long kLargestStartingNumber = 999999;

// A button other than the window's fill-in buttons ends the pose with its
// own code.
bool DismissedByButton(TWindow* window, EventNumber eventNumber, TEventHandler* source,
                       std::initializer_list<IDType> fillInButtons)
{
    // Outside a modal pose there is nothing to dismiss, so the event is left to the base class.
    if (eventNumber != mButtonHit || !window->IsPosing())
        return false;
    auto* button = dynamic_cast<TButton*>(source);
    if (!button)
        return false;
    const IDType id = button->GetIdentifier();
    // Fill-in buttons must leave the window open, so that the proposed value can still be edited.
    if (std::find(fillInButtons.begin(), fillInButtons.end(), id) != fillInButtons.end())
        return false;
    window->Dismiss(id);
    return true;
}

} // namespace

TCreateSittingFolderWindow::TCreateSittingFolderWindow()
    : TWindow(WindowKind::modal)
{
}

void TCreateSittingFolderWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsEventFrom(source, MakeOSType("defa")))
        SetPanelText(this, MakeOSType("ctnm"), CStr255_AC(FormDefaultSittingFolderName()));
    // A dismissed window returns at once, and the closing click never reaches TWindow::DoEvent.
    if (DismissedByButton(this, eventNumber, source, { MakeOSType("defa") }))
        return;
    TWindow::DoEvent(eventNumber, source, event);
}

TBaseNameWindow::TBaseNameWindow()
    : TWindow(WindowKind::modal)
{
}

void TBaseNameWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsEventFrom(source, MakeOSType("defa")))
        SetPanelText(this, MakeOSType("bsnm"), CStr255_AC(getBaseNameNew(getBaseNamePrefPtr())));
    else if (IsEventFrom(source, MakeOSType("defb")))
        SetPanelValue(this, MakeOSType("stno"), fStartingNumber);
    if (DismissedByButton(this, eventNumber, source, { MakeOSType("defa"), MakeOSType("defb") }))
        return;
    TWindow::DoEvent(eventNumber, source, event);
}

void TBaseNameWindow::SetStartingNumber(long n)
{
    // Only the upper end is cut by min: 1234567 becomes 999999, while -5 becomes 1.
    fStartingNumber = n < 0 ? 1 : std::min(n, kLargestStartingNumber);
}

TemplatePascalStr<32> FormDefaultSittingFolderName()
{
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    return prefs->useCustomFolderName != 0 ? getCustomFolderName() : prefs->defaultFolderName;
}

void RegisterSittingStartWindowClasses()
{
    // A view resource that names one of these classes can be built only after this registration.
    RegisterViewClass<TCreateSittingFolderWindow>("TCreateSittingFolderWindow");
    RegisterViewClass<TBaseNameWindow>("TBaseNameWindow");
}
