#pragma once
// The panel of the output-files group in the preferences window (view 1048)
// and the conversion dialog (view 1246).
//
// The quality slider 'scqu' (1-100) changes the group's JPEG quality as it
// moves and 'qual' shows it; the other controls reach the group when the
// panel closes. 'siqd' is used only when the view resource has it.

#include "prefs/OutputPrefs.h"
#include "prefs/PreferencePanel.h"

#include "base/Geometry.h"

inline constexpr short kConversionWindowID = 1246;

class TOutputPreferences : public TPreferencesView {
public:
    TOutputPreferences() = default;
    TOutputPreferences(const TOutputPreferences&) = default;
    ~TOutputPreferences() override;
    TOutputPreferences* Clone() const override { return new TOutputPreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tOutputPrefStruct& prefs);

private:
    tOutputPrefStruct fCopy {};
};

// The conversion dialog: true at once, nothing changed, while the group's
// showDialogBeforeConverting is off. Otherwise window 1246 shows the values
// given; dismissed with 'ok  ' its controls' values are returned and the
// answer is true, any other way the values stay and the answer is false.
bool getFileTypeAndCropSettings(short& type, CPoint_AC& size, bool& crop);

void RegisterOutputPanelClasses();
