/*
 * Carries the combine-sitting record into a panel's controls and back. DoPostCreate fills the
 * controls from the live record and keeps a copy; Revert reloads that copy into the controls
 * alone, and the destructor writes whatever they then show. The popup view separately titles both
 * menus from the sets in memory.
 */
#include "prefs/TCombineSittingPrefs.h"

#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"

namespace {

constexpr IDType kPrompt = MakeOSType("prom");
constexpr IDType kInputSet = MakeOSType("inpt");
constexpr IDType kStartSittingSet = MakeOSType("sitt");
constexpr short kSets = 10;

} // namespace

TCombineSittingPrefs::~TCombineSittingPrefs()
{
    tCombineSittingPrefs* prefs = getMyCombineSittingPrefs();
    prefs->prompt = GetPanelSwitch(this, kPrompt, prefs->prompt);
    prefs->inputSet = GetPanelPopupItem(this, kInputSet, prefs->inputSet);
    prefs->startSittingSet = GetPanelPopupItem(this, kStartSittingSet, prefs->startSittingSet);
}

void TCombineSittingPrefs::DoPostCreate(TDocument* itsDocument)
{
    TPreferencesView::DoPostCreate(itsDocument);
    fCopy = *getMyCombineSittingPrefs();
    SetSettings(fCopy);
}

void TCombineSittingPrefs::SetSettings(const tCombineSittingPrefs& prefs)
{
    SetPanelCheckBox(this, kPrompt, prefs.prompt != 0);
    SetPanelPopupItem(this, kInputSet, prefs.inputSet);
    SetPanelPopupItem(this, kStartSittingSet, prefs.startSittingSet);
}

void TCombineSittingPrefs::SetFactorySettings()
{
    // The record changes at once, and the controls must follow: left showing old values, they
    // would overwrite the factory ones in the destructor.
    setMyCombineSittingPrefToFactoryDefaults(getMyCombineSittingPrefs());
    SetSettings(*getMyCombineSittingPrefs());
}

void TCombineSittingPrefs::Revert()
{
    // After SetFactorySettings the record keeps the factory values until the destructor stores
    // these reverted controls.
    SetSettings(fCopy);
}

void TCombineSittingPopupView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    auto* inputs = dynamic_cast<TPopup*>(FindSubView(kInputSet));
    auto* sittings = dynamic_cast<TPopup*>(FindSubView(kStartSittingSet));
    // Item i names set i, both counted from 1; a popup that isn't found is skipped without
    // stopping the other.
    for (short i = 1; i <= kSets; ++i) {
        if (inputs && getNewInputPrefs(i))
            inputs->SetItemText(i, CStr255_AC(getNewInputPrefs(i)->currentInputName));
        if (sittings && getNewStartSittingPrefs(i))
            sittings->SetItemText(i, CStr255_AC(getNewStartSittingPrefs(i)->currentSittingName));
    }
}

void RegisterCombineSittingPanelClasses()
{
    RegisterViewClass<TCombineSittingPrefs>("TCombineSittingPrefs");
    RegisterViewClass<TCombineSittingPopupView>("TCombineSittingPopupView");
}
