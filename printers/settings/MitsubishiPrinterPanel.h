#pragma once
// The Mitsubishi printer-settings panel of the preferences window (row
// "  Mitsubishi", view 1077). The model popup 'prtr' picks one of the eleven
// models (items as in MitsubishiPrinterSettings.h); the panel brings that
// model's sub-panel ('8000', '9000', '3020', '3dau', '3800', '70DW') to the
// top of the panel and moves the others out of sight, and shows the group
// 'coad' (colour fields and copies) or, for the CP-D80D and CP-D90D, the
// group 'view' (the Core Image colour controls) below it. Model controls are
// looked up in the model's sub-panel; the number fields in the panel; the
// colour controls in the group 'view' (whose 'shrp' and 'gamm' are not the
// sub-panels' popups of those names). What the controls show reaches the
// model's record when another model is chosen and when the panel goes away.
// Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

// The group's constant (its panel is view 1040 + constant).
inline constexpr short kPrefConstantMitsubishi = 37;

class TMitsubishiPrinterPrefs : public TPreferencesView {
public:
    TMitsubishiPrinterPrefs() = default;
    TMitsubishiPrinterPrefs(const TMitsubishiPrinterPrefs&) = default;
    // GetSettings.
    ~TMitsubishiPrinterPrefs() override;
    TMitsubishiPrinterPrefs* Clone() const override { return new TMitsubishiPrinterPrefs(*this); }

    // The base's; the 9550 shown, its record kept as the saved copy.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The factory set of the model chosen in 'prtr', on its record.
    void SetFactorySettings() override;
    // Shows the copy saved at the start (the 9550's record).
    void Revert() override;
    // Always false: the window's 'rvrt' stays disabled on this panel.
    bool IsChanged() override { return false; }
    // The base's, then 'shrp', 'dens', 'coef', 'arr8', 'offs', 'prmo', 'adga'.
    void ViewsEnable(bool enable) override;

    // Stores the controls into the shown model's record and answers it.
    tMitsubishiSettings* GetSettings();
    void SetSettings(const tMitsubishiSettings* record);

    SInt16 GetModel() const { return fModel; }

private:
    // The sub-panel of the shown model (the panel itself when the view
    // resource lacks it).
    TView* SubPanel();
    // Dims 'coef' and 'offs' unless 'shrp' shows item 4.
    void DimCoefficientAndOffset();
    // The model's sub-panel to the top, the others out of sight, and the
    // groups 'coad' and 'view' in their places.
    void PlaceSubPanels();

    tMitsubishiSettings fSavedSettings {};
    SInt16 fModel { 1 };
};

void RegisterMitsubishiPrinterPanelClasses();
