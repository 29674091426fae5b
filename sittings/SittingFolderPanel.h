#pragma once
// The panel of the sitting-folder group in the preferences window (view
// 1044): the main images folder ('daim' chooses it; 'dfol' and 'dvol' show
// its name and its volume's name) and the special images folder ('spim',
// 'sfol', 'svol'), and the two switches that create a missing folder at
// start-up ('crmf', 'crsf'). A chosen folder goes into the group at once and
// is kept as alias 4505 (main) or 4509 (special); the switches reach the
// group when the panel closes.

#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/PreferencePanel.h"

inline constexpr short kMainImagesAliasID = 4505;
inline constexpr short kSpecialImagesAliasID = 4509;

class TSittingPreferences : public TPreferencesView {
public:
    TSittingPreferences() = default;
    TSittingPreferences(const TSittingPreferences&) = default;
    ~TSittingPreferences() override;
    TSittingPreferences* Clone() const override { return new TSittingPreferences(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows both folders of the group ("No directory selected" for an unset
    // one, "[Can not find directory]" for one that is gone, "<Root>" for the
    // top of a volume) and rebuilds the FSSpec of each folder found.
    void SetFolderSettings();

private:
    void ChooseFolder(bool special);

    tSittingDirectoryStruct fCopy {};
};

void RegisterSittingFolderPanelClasses();
