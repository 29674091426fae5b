#pragma once
// The slide show's panel of the preferences window (group 22, view 1062,
// row "Slide Show Prefs"), the configuration dialog of the expert mode
// (view 1287) that its button 'conf' opens, and the stamp editor (view
// 1271) that the dialog opens for each of its five stamps.
//
// The panel shows the process-wide record; its destructor writes back the
// delay ('dlay', item n = n seconds), the switches 'shsl', 'ssma', 'ausl'
// and 'ckpr', the still seconds 'ssid', the image size ('size': item 1 full
// size, 2 preview, 3 thumbnail) and the mode ('rad1' normal, 'rad2'
// expert). 'conf' is usable only in expert mode. The dialog writes the
// grid, the fitting, the monitors and stamps 1-4's use flags into the
// record when confirmed; the stamp editor writes its stamp at once.

#include "dropview/SlideShowPrefs.h"
#include "prefs/PreferencePanel.h"

#include "framework/Window.h"

inline constexpr short kSlideShowPrefsViewID = kPreferencePanelBaseID + kPrefConstantSlideShow; // 1062
inline constexpr short kConfigureSlideShowWindowID = 1287;

class TSlideShowPrefs : public TPreferencesView {
public:
    TSlideShowPrefs() = default;
    TSlideShowPrefs(const TSlideShowPrefs&) = default;
    ~TSlideShowPrefs() override;
    TSlideShowPrefs* Clone() const override { return new TSlideShowPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows `record` in the controls; the record is not written.
    void SetSettings(const tSlideShowPrefStruct* record);
    // The configuration dialog of the expert mode, on the process-wide record.
    void GotoFullScreenSlideShowMode();

private:
    void EnableConfigureButton();

    tSlideShowPrefStruct fSaved {};
    bool fMade { false }; // set up by DoPostCreate: only then are the controls written back
};

// The configuration dialog: 'ssli' ('slom' the main monitor, 'sloe' the
// external monitors), 'slas' (usable only with 'slom'), 'rows', 'cols',
// 'resi', 'upsi' (item = value), and per stamp n (1-5) the box 'use<n>',
// titled with what the stamp prints, and the button 'stp<n>'.
class TConfigureSlideShowWindow : public TWindow {
public:
    TConfigureSlideShowWindow() = default;
    TConfigureSlideShowWindow(const TConfigureSlideShowWindow&) = default;
    ~TConfigureSlideShowWindow() override;
    TConfigureSlideShowWindow* Clone() const override { return new TConfigureSlideShowWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Shows the process-wide record (a stamp without a type is given the
    // file name), and stores the dialog's fields in it.
    void ShowSettings();
    void StoreSettings() const;

    // The stamp editor on stamp `stampIndex` (1-5) of the process-wide
    // record, which takes the dialog's use box first and is written as soon
    // as the editor is confirmed.
    void GotoSlideShowStampWindow(short stampIndex);

private:
    void EnableJumpToLastSlide();
};

void RegisterSlideShowPrefsClasses();
