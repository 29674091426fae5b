#pragma once
// The Kodak printer-settings panel of the preferences window (rows "  Kodak",
// view 1052, and "  Kodak 8500", view 1078, which opens it on the 8500). The
// operator picks a model in 'prtr': 1 the 86xx family (the switches of
// KodakSettings and the 86xx colour record), 2 the 6800, 3 the 8500, 4 the
// 9810. Each model shows only its controls: the sharpness popup 'shrp', the
// lamination popups 'lami' (menu 1106, on or off) and 'lamn' (the lamination
// item), the rotation check box 'rota', the number fields 'num1'-'num9' with
// their arrows, and the views 'shla' and 'shl2'. What the controls show
// reaches the records when another model is chosen and when the panel goes
// away. The popups store their item as it is (item n: sharpness n). Revert and
// IsChanged compare with the switches as they were when the panel opened.
// Main thread only.

#include "printers/settings/PrinterSettingsRecords.h"
#include "prefs/PreferencePanel.h"

// The groups' constants (their panels are views 1040 + constant).
inline constexpr short kPrefConstantKodak = 12;
inline constexpr short kPrefConstantKodak8500 = 38;
// The lamination menu of 'lami'; its item 1 (no lamination) is disabled for
// the 9810.
inline constexpr short kKodakLaminationMenu = 1106;

class TKodakPrinterPrefs : public TPreferencesView {
public:
    TKodakPrinterPrefs() = default;
    TKodakPrinterPrefs(const TKodakPrinterPrefs&) = default;
    // GetSettings.
    ~TKodakPrinterPrefs() override;
    TKodakPrinterPrefs* Clone() const override { return new TKodakPrinterPrefs(*this); }

    // The base's; 'lamn' enabled; copies at least 1; the switches saved; the
    // model of the view's 'prtr' item (1, or 3 in the 8500's view) shown.
    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // 86xx: the switches' and the colour record's factory values; the others:
    // the record from the factory preference list (a model the list lacks
    // keeps its record, and the log says why).
    void SetFactorySettings() override;
    // 'shrp', 'lami', 'rota' and 'num8' from the saved switches.
    void Revert() override;
    // 'num8', 'lami' or 'shrp' differs from the saved switches.
    bool IsChanged() override;
    // The base's, then 'shrp', 'rota', 'lami', 'arr8'.
    void ViewsEnable(bool enable) override;

    void GetSettings();
    void SetSettings();

    SInt16 GetModel() const { return fModel; }

private:
    KodakSettings fSavedSettings {};
    SInt16 fModel { 1 };
};

void RegisterKodakPrinterPanelClasses();
