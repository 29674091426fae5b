#pragma once
// The combine-sitting preferences' panel (row "Halvane Startup Prefs",
// view resource 1064): whether the start of a direct-connect sitting asks
// which pair of input set and start-sitting set to use ('prom'), and the
// chosen input set ('inpt') and start-sitting set ('sitt'), whose popups
// TCombineSittingPopupView titles with the sets' names. The panel's state
// reaches the record when the panel is destroyed.

#include "prefs/CombineSittingPrefs.h"
#include "prefs/PreferencePanel.h"

class TCombineSittingPrefs : public TPreferencesView {
public:
    TCombineSittingPrefs() = default;
    TCombineSittingPrefs(const TCombineSittingPrefs&) = default;
    ~TCombineSittingPrefs() override;
    TCombineSittingPrefs* Clone() const override { return new TCombineSittingPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override { return false; }

    void SetSettings(const tCombineSittingPrefs& prefs);

private:
    tCombineSittingPrefs fCopy {};
};

// The view holding the two popups: items 1-10 carry the names of the input
// sets and of the start-sitting sets.
class TCombineSittingPopupView : public TView {
public:
    TCombineSittingPopupView() = default;
    TCombineSittingPopupView(const TCombineSittingPopupView&) = default;
    TCombineSittingPopupView* Clone() const override { return new TCombineSittingPopupView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
};

// Registers both classes for view resources.
void RegisterCombineSittingPanelClasses();
