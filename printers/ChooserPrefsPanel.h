#pragma once
// The system printer's panel in the preferences window (row
// "  OS Print Center", view resource 1054): check boxes 'mirr', 'matc',
// 'pone', 'shpr', 'togg', 'proc' and 'usco', the resolution 'fdpi', and the
// page-setup button 'ccps', usable only while 'usco' is ticked. The controls
// reach gChooserPreferences when the panel is destroyed; the page setup is
// kept at once (printers/PersistentPageSetup.h). Whether the image route is
// ticked does not count as a change of the panel.

#include "printers/ChooserPrefs.h"
#include "prefs/PreferencePanel.h"

class TChooserPreferences : public TPreferencesView {
public:
    TChooserPreferences() = default;
    TChooserPreferences(const TChooserPreferences&) = default;
    ~TChooserPreferences() override;
    TChooserPreferences* Clone() const override { return new TChooserPreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows the record in the controls.
    void SetSettings(const tChooserPreferences* prefs);

private:
    tChooserPreferences fSnapshot {};
};

void RegisterChooserPrefsPanelClass();
