#pragma once
// The Sony printer-settings panel of the preferences window (row "  Sony",
// view 1051). The operator picks one of the ten Sony printers in 'prtr' and
// edits its record in place: for most models the number fields 'num1'-'num8'
// of the group 'clus' (red, green, blue, dark, light, gamma, sharpness, prints),
// the check box 'uses' and the lamination popup 'type'; for the UP-DR150 and
// UP-DR200 the ten colour sliders of the group 'view' and its lamination
// popup 'typ0'. The group a model does not use stands outside the panel.
// Each model shows only the fields and lamination choices it has. What the
// controls show reaches the record when another model is chosen and when the
// panel goes away. Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

// The group's constant (its panel is view 1040 + constant).
inline constexpr short kPrefConstantSony = 11;

class TSonyPrinterPrefs : public TPreferencesView {
public:
    TSonyPrinterPrefs() = default;
    TSonyPrinterPrefs(const TSonyPrinterPrefs&) = default;
    // GetSettings: the controls go into the record shown.
    ~TSonyPrinterPrefs() override;
    TSonyPrinterPrefs* Clone() const override { return new TSonyPrinterPrefs(*this); }

    // 'prtr' chooses the printer; the arrows step their fields.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The base's; the sliders' limits; the 8800 shown.
    void DoPostCreate(TDocument* itsDocument) override;
    // The record of the chosen printer from the factory preference list (the
    // 1500, which the list never holds, back to zero); the UP-DR150 and
    // UP-DR200 get neutral colour factors. A printer without factory values
    // keeps its record, and the log says why.
    void SetFactorySettings() override;
    // The record shown again (edits not yet stored are dropped).
    void Revert() override { SetSettings(); }
    // A number field differs from its record, or 'uses' / 'type' from what
    // they were when the printer was chosen. The sliders are not compared.
    bool IsChanged() override;
    // The base's, then the arrows, 'uses' and 'type'.
    void ViewsEnable(bool enable) override;

    void SetupFor8800();
    void SetupForD50();
    void SetupFor5500();
    void SetupFor1500();
    void SetupForR100();
    void SetupForR150();
    void SetupForCX1();
    void SetupForUPGR700();

    // The record into the controls / the controls into the record.
    void SetSettings();
    void GetSettings();

    short GetPrinterType() const { return fPrinterType; }
    const myUpdColorAdjustInfo2* GetColorRecord() const { return fColorRecord; }

private:
    // The record and layout of printer type `type`; false (nothing changed)
    // for a type that is no Sony printer.
    bool ChoosePrinter(short type);
    bool ShowsSliders() const;
    // Lamination kept per record only (UP-CX1, UP-CR10L, UP-GR700).
    bool KeepsOwnLamination() const;

    myUpdColorAdjustInfo2* fColorRecord { nullptr };
    UInt8 fUsesAtSetup { 0 };
    SInt16 fPrinterType { 0 };
    SInt16 fUnused { 0 };
    SInt16 fLaminationAtSetup { 0 };
};

void RegisterSonyPrinterPanelClasses();
