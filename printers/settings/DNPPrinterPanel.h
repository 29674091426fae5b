#pragma once
// The DNP printer-settings panel of the preferences window (row
// "  DNP Printer", view 1089). The operator picks a model in 'prtr' (1 DS40,
// 2 DS80, 3 DS-RX1, 4 DS620, 5 DS820, 6 QW410) and edits its sharpness
// 'shar', resolution 'reso' and lamination 'lami' (the records keep the
// items) and the ten Core Image colour controls, each with its value in the
// 'valu' text beside it. What the controls show reaches the model's record
// when another model is chosen and when the panel goes away.
// Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

// The group's constant (its panel is view 1040 + constant).
inline constexpr short kPrefConstantDNP = 49;

class TDNPPrinterPrefs : public TPreferencesView {
public:
    TDNPPrinterPrefs() = default;
    TDNPPrinterPrefs(const TDNPPrinterPrefs&) = default;
    // GetSettings.
    ~TDNPPrinterPrefs() override;
    TDNPPrinterPrefs* Clone() const override { return new TDNPPrinterPrefs(*this); }

    // The base's; the colour controls' limits; the DS40 shown.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The shown model's factory values.
    void SetFactorySettings() override;
    // Nothing: the panel keeps no saved copy.
    void Revert() override {}
    bool IsChanged() override { return false; }

    // The record the controls went into.
    tDNPPrinterSettings* GetSettings();
    void SetSettings();

    SInt16 GetModel() const { return fModel; }

private:
    tDNPPrinterSettings* Record() const;

    SInt16 fModel { 1 };
};

void RegisterDNPPrinterPanelClasses();
