#pragma once
// The Fuji printer-settings panel of the preferences window (row "  Fuji",
// view 1053). The operator picks a printer in 'prtr' (menu 1053: the
// Pictrography 3000, 4000, NC600 and 3500, item texts the printer names of
// string list 4002). Each printer brings its own sub-view into the panel, at
// (0, 0): view 1500 for the 3000 (type 12), 1501 the 4000 (13), 1502 the
// NC600 (19), 1503 the 3500 (20). A sub-view holds that printer's controls:
// the number fields 'num1'-'num9' and 'num0' with their arrows, and the check
// boxes 'uses', 'nois', 'imap'. The fields edit the current values of the
// value records (num1-num8: records 0-7, num9: record 10, the copies; num0:
// record 11); the check boxes the record's switches. What the controls show
// reaches the printer's record when another printer is chosen and when the
// panel goes away. Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

// The group's constant (its panel is view 1040 + constant).
inline constexpr short kPrefConstantFuji = 13;
// The printer menu of 'prtr'.
inline constexpr short kFujiPrinterMenu = 1053;

class TFujiPrinterPrefs : public TPreferencesView {
public:
    TFujiPrinterPrefs() = default;
    // A copy makes its own sub-view when it is set up.
    TFujiPrinterPrefs(const TFujiPrinterPrefs& other);
    TFujiPrinterPrefs& operator=(const TFujiPrinterPrefs&) = delete;
    // GetSettings.
    ~TFujiPrinterPrefs() override;
    TFujiPrinterPrefs* Clone() const override { return new TFujiPrinterPrefs(*this); }

    // The base's; the Pictrography 3000's sub-view and record shown.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The factory values of the printer chosen in 'prtr', shown.
    void SetFactorySettings() override;
    // Shows the record (it holds what the last GetSettings stored).
    void Revert() override;
    // Whether the shown printer's controls differ from its record.
    bool IsChanged() override;
    // The base's, then the arrows and the check boxes.
    void ViewsEnable(bool enable) override;

    void GetSettings();
    void SetSettings();
    // Nothing to prepare: each printer's sub-view carries its own controls.
    void SetupForFujiPrinter(short printerType);

    short GetPrinterType() const { return fPrinterType; }
    TView* GetModelView() const { return fModelView; }

private:
    // The printer type of the 'prtr' item (0 without the popup). A type
    // other than the four gets no sub-view and shows the 3000's record.
    short ChosenPrinterType() const;
    // The sub-view of `printerType` in place of the current one (none for a
    // type that has no sub-view).
    void ReplaceModelView(short printerType);

    myFujiColorAdjustInfo* fSettings { nullptr };
    short fPrinterType { 12 };
    TView* fModelView { nullptr }; // a subview of the panel, which frees it
};

// Whether the application's settings lock is off, so that the panel leaves
// its controls enabled after a printer change whatever the group's lock says.
// Unset: false.
void SetFujiSettingsUnlockedAccessor(bool (*accessor)());

void RegisterFujiPrinterPanelClasses();
