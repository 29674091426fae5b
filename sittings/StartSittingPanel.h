#pragma once
// The panel of the start-sitting group in the preferences window (view
// 1043): how the sitting folder is named ('stsi'; 'nmop' opens the custom
// folder-name window while the custom name is chosen), the memory card's
// volume ('vlnm') and folder ('pcim' chooses it, 'pfol' shows it), the
// card switches, the start choice ('ssch'), the ten setups ('tsrc', renamed
// by 'edit') and the copy-images window ('alin').
//
// The panel works on the live start-sitting record: the card folder, the
// setup's name and the windows opened from the panel change it at once; the
// other controls reach it when the panel closes or another setup is chosen.
// During a sitting the preferences window disables 'cls1', 'cls2', 'cls3'
// and 'vlnm'.

#include "prefs/PreferencePanel.h"
#include "prefs/StartSittingPrefs.h"

// The prompt of the card-folder dialog (string list 4112) and the name shown
// for the root of a card volume (string list 4005).
inline constexpr short kCardFolderPrompt = 22;
inline constexpr short kCardRootNameList = 4005;
inline constexpr short kCardRootNameIndex = 9;

class TStartSittingPrefs : public TPreferencesView {
public:
    TStartSittingPrefs() = default;
    TStartSittingPrefs(const TStartSittingPrefs&) = default;
    ~TStartSittingPrefs() override;
    TStartSittingPrefs* Clone() const override { return new TStartSittingPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    // 'dnpr' is not compared.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows `prefs` in the controls ('tsrc' always shows the live record's
    // setup number).
    void SetSettings(const tStartSittingPrefStruct* prefs);
    // Writes the controls into the live record ('vlnm' cut to 31 characters).
    void GetSettings();
    // 'nmop' usable only while 'stsi' shows the custom name (item 3).
    void Check4EnableButtons();
    void GotoCopyImagePrefsWindow(tCopyImagesPref* record);

private:
    void RenameSetup();
    void ChooseCardFolder();
    void EditCustomFolderName();

    tStartSittingPrefStruct pref {};
};

void RegisterStartSittingPanelClasses();
