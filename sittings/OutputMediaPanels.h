#pragma once
// The panels of the removable-media output in the preferences window:
// - "CD-Burn Prefs" (view 1084, TCDBurnPrefs): the customer CD folder
//   ('chg1', alias 4526) and the CD burn folder ('chg2', alias 4527);
// - "Flash Card Write Prefs" (view 1090, TFlashCardWritePrefs): the
//   customer folder ('chg1', alias 4556), the flash-card write folder
//   ('chg2', alias 4557) and the switches 'debg' and 'usef'.
// Folder n (1 or 2) is shown in 'fol' n, 'vol' n and 'srv' n (folder,
// volume and server name). A chosen folder is written into the group and
// stored as its alias at once; a folder that cannot be found is shown by
// what its alias remembers. Main thread only.

#include "sittings/OutputMediaPrefs.h"

#include "prefs/PreferencePanel.h"

struct tFolderFSSpec;

class TCDBurnPrefs : public TPreferencesView {
public:
    TCDBurnPrefs() = default;
    TCDBurnPrefs(const TCDBurnPrefs&) = default;
    TCDBurnPrefs* Clone() const override { return new TCDBurnPrefs(*this); }

    // A press of 'chg1' or 'chg2' chooses that folder.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // Both folders found again through their aliases, then shown.
    void DoPostCreate(TDocument* itsDocument) override;
    // Folders are stored as they are chosen: nothing to set, revert or save.
    void SetFactorySettings() override {}
    void Revert() override {}
    bool IsChanged() override { return false; }

    void SetSettings(const tCDBurnPrefs*) {}
    // The group's folder of button 'chg1' or 'chg2' copied out and in; other
    // ids do nothing.
    void GetMyDirectory(IDType id, tFolderFSSpec* folder) const;
    void SetMyFSSpecPtr(IDType id, const tFolderFSSpec* folder);
    // Shows `folder` in the texts of the button's digit; with `saveAlias`, a
    // folder that exists is stored as its alias.
    void UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias);

private:
    tCDBurnPrefs fCopy {};
};

class TFlashCardWritePrefs : public TPreferencesView {
public:
    TFlashCardWritePrefs() = default;
    TFlashCardWritePrefs(const TFlashCardWritePrefs&) = default;
    // Stores 'debg' and 'usef' into the group.
    ~TFlashCardWritePrefs() override;
    TFlashCardWritePrefs* Clone() const override { return new TFlashCardWritePrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    // The group's factory values, its switches shown.
    void SetFactorySettings() override;
    // The switches shown from the group again.
    void Revert() override;
    bool IsChanged() override { return false; }

    void SetSettings(const tFlashCardWritePrefs* prefs);
    void GetMyDirectory(IDType id, tFolderFSSpec* folder) const;
    void SetMyFSSpecPtr(IDType id, const tFolderFSSpec* folder);
    void UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias);

private:
    tFlashCardWritePrefs fCopy {};
};

// Registers the two panels with the view resources.
void RegisterOutputMediaPanelClasses();
