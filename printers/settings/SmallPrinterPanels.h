#pragma once
// The printer-settings panels of the Shinko, Noritsu and Olmec printers in
// the preferences window (rows "  Shinko", "  Noritsu", "  Olmec OP800";
// views 1058, 1085 and 1086). Each shows the colour adjustment of its record
// in the number fields 'num1'-'num6' and 'num8' (value records 0-4, 6 and
// 9), each stepped by its arrows; what the controls show reaches the record
// when the panel goes away. The factory button resets the record shown. The
// panels keep no copy: Revert does nothing and IsChanged answers false.
//
// The Shinko panel edits three models, chosen in 'prtr': 1 CHC-S1245 (print
// mode 'prmd' in the view '1245', matte 'matt' -25 to 25 in the view 'wuma'),
// 2 CHC-S9045 (neither view shown, only the number fields kept), 3 CHC-S2145
// ('1245' shown: the print mode, no matte). Switching the model stores the
// model shown first, so every model keeps its edits.

#include "printers/settings/SmallPrinterSettings.h"
#include "prefs/PreferencePanel.h"

// The groups' constants (their panels are views 1040 + constant).
inline constexpr short kPrefConstantShinko = 18;
inline constexpr short kPrefConstantNoritsu = 45;
inline constexpr short kPrefConstantOlmecOP800 = 46;

class TShinkoPrinterPrefs : public TPreferencesView {
public:
    TShinkoPrinterPrefs() = default;
    TShinkoPrinterPrefs(const TShinkoPrinterPrefs&) = default;
    // GetSettings: the controls go into the model shown.
    ~TShinkoPrinterPrefs() override;
    TShinkoPrinterPrefs* Clone() const override { return new TShinkoPrinterPrefs(*this); }

    // The base's; 'matt' limited to -25..25; model 1 shown.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The factory values of the model shown, then shown.
    void SetFactorySettings() override;
    void Revert() override { }
    bool IsChanged() override { return false; }

    // The controls into the record of the model shown (CHC-S9045: the number
    // fields; CHC-S2145: the print mode and the fields; CHC-S1245: all).
    void GetSettings();
    // The record of the model shown into the controls, the views '1245' and
    // 'wuma' shown as the model has them.
    void SetSettings();

    // The panel item of the model shown (1-3).
    SInt16 GetModel() const { return fModel; }

private:
    // Null for an item that names no model.
    tShinkoPrinterSettings* ShownRecord() const;
    SInt16 fModel { 1 };
};

// The Noritsu and Olmec panels: one model each, the number fields only.
class TColorAdjustPrinterPrefs : public TPreferencesView {
public:
    using RecordAccessor = tNoritsuPrinterSettings* (*)();
    using FactoryFunction = bool (*)(tNoritsuPrinterSettings*);

    TColorAdjustPrinterPrefs(RecordAccessor record, FactoryFunction factory);
    TColorAdjustPrinterPrefs(const TColorAdjustPrinterPrefs&) = default;
    ~TColorAdjustPrinterPrefs() override;
    TColorAdjustPrinterPrefs* Clone() const override { return new TColorAdjustPrinterPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override { }
    bool IsChanged() override { return false; }

    void GetSettings();
    void SetSettings();

private:
    RecordAccessor fRecord;
    FactoryFunction fFactory;
};

class TNoritsuPrinterPrefs : public TColorAdjustPrinterPrefs {
public:
    TNoritsuPrinterPrefs();
    TNoritsuPrinterPrefs(const TNoritsuPrinterPrefs&) = default;
    ~TNoritsuPrinterPrefs() override = default;
    TNoritsuPrinterPrefs* Clone() const override { return new TNoritsuPrinterPrefs(*this); }
};

class TOlmecOP800PrinterPrefs : public TColorAdjustPrinterPrefs {
public:
    TOlmecOP800PrinterPrefs();
    TOlmecOP800PrinterPrefs(const TOlmecOP800PrinterPrefs&) = default;
    ~TOlmecOP800PrinterPrefs() override = default;
    TOlmecOP800PrinterPrefs* Clone() const override { return new TOlmecOP800PrinterPrefs(*this); }
};

void RegisterSmallPrinterPanelClasses();
