#pragma once
// The external video monitors' panel of the preferences window (group 19,
// view 1059, row "External Video Monitors") and its stamp editor (view
// 1271).
//
// The panel shows the process-wide record; its destructor writes the
// controls back: the rotation mode ('rota': item 1 clockwise, 2
// anticlockwise, 3 never), the switches 'useA', 'useB' and 'prex', the
// stamps' use flags ('use1'..'use4'), the shift direction ('mode'), the
// monitor names ('lab1'..'lab5') and the background colour picked on the
// swatch 'clor'. 'stp1'..'stp4' open the stamp editor, which changes its
// stamp at once when confirmed. 'useA' enables 'clsA', 'cls1' and 'cls2'.
// Only the switches, the modes and the first three names count as changes
// (IsChanged).

#include "dropview/ExternalVideoPrefs.h"
#include "prefs/PreferencePanel.h"

#include "framework/Window.h"

inline constexpr short kExternalVideoPrefsViewID = 1059;
inline constexpr short kVideoMonitorStampWindowID = 1271;

class TExternalVideoPrefs : public TPreferencesView {
public:
    TExternalVideoPrefs() = default;
    TExternalVideoPrefs(const TExternalVideoPrefs&) = default;
    ~TExternalVideoPrefs() override;
    TExternalVideoPrefs* Clone() const override { return new TExternalVideoPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The panel, then the swatch 'clor' in the colour being edited.
    void Draw(const CLongRect_AC& area) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows `p` (repairing a stamp type below 1 and a shift direction
    // outside 1-3 in it); the stamps' use flags come from the process-wide
    // record, which stamp edits change at once. False for a null record.
    bool SetSettings(tExternalVideoPrefStruct* p);
    // The stamp editor on stamp `stamp` (1-4) of the process-wide record.
    void GotoVideoMonitorStampWindow(short stamp);

    const RGBColor& GetBackColor() const { return fBackColor; }

private:
    void EnableMonitorControls(bool enable);
    void PickBackColor();

    tExternalVideoPrefStruct fSaved {};
    RGBColor fBackColor { 0, 0, 0 };
    bool fMade { false }; // set up by DoPostCreate: only then are the controls written back
};

// The stamp editor: 'stmp' type, 'rlmo', 'hiex' (shown only for a file
// name), 'top ', 'use ', 'rota' (item 1 horizontal, 2 reading upward, 3
// reading downward) and the text style view 'frmt'.
class TVideoMonitorStampWindow : public TWindow {
public:
    TVideoMonitorStampWindow() = default;
    TVideoMonitorStampWindow(const TVideoMonitorStampWindow&) = default;
    ~TVideoMonitorStampWindow() override;
    TVideoMonitorStampWindow* Clone() const override { return new TVideoMonitorStampWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Shows `stamp` in the controls, and stores the controls in it.
    void ShowStamp(const tMonitorStamp& stamp);
    void ReadStamp(tMonitorStamp& stamp) const;

    // The rotation popup's item of a stamp rotation and back.
    static short RotationItem(short rotation);
    static short RotationOfItem(short item);
};

void RegisterExternalVideoPrefsClasses();
