#pragma once
// The resize group's panel in the preferences window: the popups 'out1'
// (shrinking) and 'out2' (enlarging), whose item numbers are the methods'
// codes. The choices reach the group when the panel closes.

#include "imaging/ResizePrefs.h"
#include "prefs/PreferencePanel.h"

class TResizePreferences : public TPreferencesView {
public:
    TResizePreferences() = default;
    TResizePreferences(const TResizePreferences&) = default;
    ~TResizePreferences() override;
    TResizePreferences* Clone() const override { return new TResizePreferences(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tResizePrefStruct& prefs);

private:
    tResizePrefStruct fCopy {};
};

void RegisterResizePanelClass();
