/*
 * Lets the user set two switches that are held in the controls and written to the shared record by
 * the destructor. A copy of the record taken when the panel opens is the yardstick for both Revert
 * and IsChanged.
 */
#include "orders/TPrintCountPrefs.h"

#include "prefs/PanelControls.h"

#include "framework/ViewResources.h"

namespace {

constexpr IDType kShowAtStartup = MakeOSType("strt");
constexpr IDType kShowWhenQuitting = MakeOSType("quit");

} // namespace

TPrintCountPrefs::~TPrintCountPrefs()
{
    tPrintCountPrefs* prefs = getMyPrintCountPrefs();
    prefs->showPrintCountAtStartup = GetPanelSwitch(this, kShowAtStartup, prefs->showPrintCountAtStartup);
    prefs->showPrintCountWhenQuitting = GetPanelSwitch(this, kShowWhenQuitting, prefs->showPrintCountWhenQuitting);
}

void TPrintCountPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyPrintCountPrefs();
    SetSettings(fCopy);
}

void TPrintCountPrefs::SetSettings(const tPrintCountPrefs& prefs)
{
    SetPanelCheckBox(this, kShowAtStartup, prefs.showPrintCountAtStartup != 0);
    SetPanelCheckBox(this, kShowWhenQuitting, prefs.showPrintCountWhenQuitting != 0);
}

void TPrintCountPrefs::SetFactorySettings()
{
    // Goes straight into the shared record but leaves fCopy alone, so the values from the opening
    // can still be brought back.
    setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    SetSettings(*getMyPrintCountPrefs());
}

void TPrintCountPrefs::Revert()
{
    // Only the controls are set back here; the shared record receives these values when the
    // destructor reads the switches.
    SetSettings(fCopy);
}

bool TPrintCountPrefs::IsChanged()
{
    // Compares with the values at opening and not with the shared record, which SetFactorySettings
    // may have altered meanwhile.
    return GetPanelSwitch(this, kShowAtStartup, fCopy.showPrintCountAtStartup) != fCopy.showPrintCountAtStartup
        || GetPanelSwitch(this, kShowWhenQuitting, fCopy.showPrintCountWhenQuitting) != fCopy.showPrintCountWhenQuitting;
}

void TPrintCountPrefs::ViewsEnable(bool enable)
{
    TPreferencesView::ViewsEnable(enable);
    for (IDType id : { kShowAtStartup, kShowWhenQuitting })
        if (PanelHasControl(this, id))
            EnablePanelControl(this, id, enable);
}

void RegisterPrintCountPrefsPanelClass()
{
    RegisterViewClass<TPrintCountPrefs>("TPrintCountPrefs");
}
