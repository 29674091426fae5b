#pragma once
// The panels of the sepia tone and old-time photo groups in the preferences
// window. The tint's red, green and blue are sliders ('red ', 'gree',
// 'blue'); dark, light and gamma ('dark', 'ligh', 'gamm') are kept with the
// tint though the sepia curves do not use them; the old-time panel adds the
// opacity slider 'opac' (0-100). Each slider shows its value in the 'valu'
// view beside it (in the slider's own superview) as it moves.
//
// The colour sliders run from -99 to 99: the sepia conversion takes only
// values strictly between -100 and 100, so a slider's end must not stop
// every sepia and old-time rendering.
//
// 'appl' applies the tint at once: the colours (and the opacity) go into the
// group and the sitting's image list announces the change (1354), on which
// the sepia and old-time previews draw their images again. Everything the
// panel shows reaches the group when the panel closes.

#include "imaging/SepiaPrefs.h"
#include "prefs/PreferencePanel.h"

class TSepiatonePrefs : public TPreferencesView {
public:
    TSepiatonePrefs() = default;
    TSepiatonePrefs(const TSepiatonePrefs&) = default;
    ~TSepiatonePrefs() override;
    TSepiatonePrefs* Clone() const override { return new TSepiatonePrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override { return false; }

    void SetSettings(const tSepiatonePrefs& prefs);

private:
    tSepiatonePrefs fCopy {};
};

class TOldTimePhotoPrefs : public TPreferencesView {
public:
    TOldTimePhotoPrefs() = default;
    TOldTimePhotoPrefs(const TOldTimePhotoPrefs&) = default;
    ~TOldTimePhotoPrefs() override;
    TOldTimePhotoPrefs* Clone() const override { return new TOldTimePhotoPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override { return false; }

    void SetSettings(const tOldTimePhotoPrefs& prefs);

private:
    tOldTimePhotoPrefs fCopy {};
};

// The range of the colour sliders.
inline constexpr long kTintSliderMinimum = -99;
inline constexpr long kTintSliderMaximum = 99;

// Tells the sitting's image list that the sepia settings were applied
// (1354), when there is a sitting. The image list belongs to the sittings
// layer, which gives this at start-up (the application's layer
// connections); without it 'appl' only changes the group.
using SepiaSettingsAppliedAnnouncer = void (*)();
void setSepiaSettingsAppliedAnnouncer(SepiaSettingsAppliedAnnouncer announcer);

void RegisterSepiaPanelClasses();
