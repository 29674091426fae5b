#pragma once
// The panels of the advanced-2, Kestrovane edition and video groups in the
// preferences window, each with a copy of its group's record as it was when
// the panel opened, SetSettings to show a record, and the write-back of its
// controls into the group's record when it is destroyed.
//
// Advanced 2: its one button chooses the master server folder, which is
// stored in the group at once together with its alias (id 4558); the folder,
// its volume and its server are shown in 'fldr', 'volu' and 'serv'. Its
// controls stay usable on a locked row, and only 'mult' counts as a change.
// Edition: the 'chng' button chooses the external monitor's overlay file in
// the graphics folder, stored in the group at once. The panel's events stay
// in the panel; it tells the window itself when its controls differ from
// the values at opening, so that revert can be used.
// Video: locking the row disables 'mrge' only.
//
// Controls a panel's view resource leaves out are skipped, except 'mult',
// 'nxun', 'nwst', 'coms' and 'ipad' of the advanced-2 panel and 'mrge' and
// 'vico' of the video panel, which those panels always have.

#include "prefs/Advanced2Prefs.h"
#include "prefs/PreferencePanel.h"

#include "base/CStr255_AC.h"

class TAdvanced2Preferences : public TPreferencesView {
public:
    TAdvanced2Preferences() = default;
    TAdvanced2Preferences(const TAdvanced2Preferences&) = default;
    ~TAdvanced2Preferences() override;
    TAdvanced2Preferences* Clone() const override { return new TAdvanced2Preferences(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tAdvanced2Prefs& prefs);
    // Shows `folder` in the folder, volume and server texts; when its
    // directory exists it becomes the group's master server folder (with
    // `storeAlias`, its alias is stored under its alias id first). The id of
    // the control is not used.
    void UpdateFolderString(IDType id, tFolderFSSpec* folder, bool storeAlias);

private:
    void ChooseMasterServerFolder();

    tAdvanced2Prefs fCopy {};
};

class TKestrovanePreferences : public TPreferencesView {
public:
    TKestrovanePreferences() = default;
    TKestrovanePreferences(const TKestrovanePreferences&) = default;
    ~TKestrovanePreferences() override;
    TKestrovanePreferences* Clone() const override { return new TKestrovanePreferences(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tKestrovanePrefs& prefs);
    // Lets the operator choose the overlay file in the graphics folder (its
    // cache files hidden meanwhile); a chosen file is stored in the group at
    // once and shown. True when a file was chosen.
    bool SelectOverlayFile();

private:
    // The package popup n (0 or 1) stands for: the item the operator chose,
    // or `stored` while the popup cannot show that number (more than the
    // packages stored) and still shows what it was given.
    short PackageOf(int n, short stored);

    tKestrovanePrefs fCopy {};
    short fShownPackage[2] {};
};

class TVideoPrefs : public TPreferencesView {
public:
    TVideoPrefs() = default;
    TVideoPrefs(const TVideoPrefs&) = default;
    ~TVideoPrefs() override;
    TVideoPrefs* Clone() const override { return new TVideoPrefs(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tVideoPrefs& prefs);

private:
    tVideoPrefs fCopy {};
};

// Registers the three panels with the view resources.
void RegisterAdvanced2PanelClasses();
