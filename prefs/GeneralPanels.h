#pragma once
// The panels of the general, advanced and image-selection groups in the
// preferences window. Each keeps a copy of its group's record as it was when
// the panel opened (for Revert and IsChanged), shows a record with
// SetSettings, and writes its controls back into the group's record when it
// is destroyed.
//
// The general panel also carries the settings password's switch ('enpw',
// guarded by the password) and its change button ('chpw'); those two stay
// usable on a locked row.
//
// The image-selection panel's five layout radios are named after the number
// of images of their layout: 'up_1', 'up_3', 'up_5', 'up_7', 'up_9' stand for
// the layouts 1 to 5 that the image selection window reads.

#include "prefs/GeneralPrefs.h"
#include "prefs/PreferencePanel.h"

class TGeneralPreferences : public TPreferencesView {
public:
    TGeneralPreferences() = default;
    TGeneralPreferences(const TGeneralPreferences&) = default;
    ~TGeneralPreferences() override;
    TGeneralPreferences* Clone() const override { return new TGeneralPreferences(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tGeneralPrefs& prefs);

private:
    tGeneralPrefs fCopy {};
};

class TAdvancedPreferences : public TPreferencesView {
public:
    TAdvancedPreferences() = default;
    TAdvancedPreferences(const TAdvancedPreferences&) = default;
    ~TAdvancedPreferences() override;
    TAdvancedPreferences* Clone() const override { return new TAdvancedPreferences(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tAdvancedPrefs& prefs);

private:
    tAdvancedPrefs fCopy {};
};

class TSelectImagePrefs : public TPreferencesView {
public:
    TSelectImagePrefs() = default;
    TSelectImagePrefs(const TSelectImagePrefs&) = default;
    ~TSelectImagePrefs() override;
    TSelectImagePrefs* Clone() const override { return new TSelectImagePrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tSelectImagePrefStruct& prefs);

private:
    tSelectImagePrefStruct fCopy {};
};

// Registers the three panels with the view resources.
void RegisterGeneralPanelClasses();
