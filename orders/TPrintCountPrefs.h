#pragma once
// The print counts' panel in the preferences window (view resource 1073, row
// "Print Count Prefs"): whether the print count window opens at start-up
// ('strt') and when the application quits ('quit'). The switches reach the
// group when the panel is destroyed.

#include "orders/PrintCountPrefs.h"
#include "prefs/PreferencePanel.h"

class TPrintCountPrefs : public TPreferencesView {
public:
    TPrintCountPrefs() = default;
    TPrintCountPrefs(const TPrintCountPrefs&) = default;
    ~TPrintCountPrefs() override;
    TPrintCountPrefs* Clone() const override { return new TPrintCountPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tPrintCountPrefs& prefs);

private:
    tPrintCountPrefs fCopy {};
};

// Registers the panel with the view resources.
void RegisterPrintCountPrefsPanelClass();
