#pragma once
// The graphics library's panel in the preferences window (view resource
// 1068, row "  Graphics"): the default category 'ovfo' (the category pop-up,
// menu 2034), the switches 'prom' (ask for the category before printing)
// and 'opst' (open the graphics-folder window with the preview window), and
// 'pich', a view enabled with the panel. The controls reach the group when
// the panel is destroyed. Only the two switches count as a change: the
// category alone leaves Revert dimmed.

#include "editor/GraphicsFolderPrefs.h"
#include "prefs/PreferencePanel.h"

class TSelectOverlayfolderPrefs : public TPreferencesView {
public:
    TSelectOverlayfolderPrefs() = default;
    TSelectOverlayfolderPrefs(const TSelectOverlayfolderPrefs&) = default;
    ~TSelectOverlayfolderPrefs() override;
    TSelectOverlayfolderPrefs* Clone() const override { return new TSelectOverlayfolderPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows the record: its category's item in 'ovfo' (none when no item
    // has its text), its two switches.
    void SetSettings(const tSelectOverlayfolderPrefStruct* prefs);

private:
    tSelectOverlayfolderPrefStruct fSavedSettings;
};
