#pragma once
// The printing panels of the preferences window:
// - "Setup Printing…" (view 1050, TPrintingPrefs): the general printing
//   switches;
// - "Vorl-Processor" (view 1049, TPrintServerPrefs): the spooler's switches
//   and its two folders (aliases 4506 and 4507);
// - "  Print To File" (view 1061, TPrintToFilePrefs): the print-to-file
//   printer's folder (alias 4501), file type and naming;
// - "CD-Write Prefs" (view 1072, TCDWritePreferences): the CD's name, the
//   sub-folder method and the per-canvas settings of printer type 22.
// A chosen folder is written into its group at once; the other controls
// reach their group when the panel is destroyed. Main thread only.

#include "printers/CDWritePrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "prefs/PreferencePanel.h"

struct tFolderFSSpec;

// ---- Setup Printing ----------------------------------------------------------------

class TPrintingPrefs : public TPreferencesView {
public:
    TPrintingPrefs() = default;
    TPrintingPrefs(const TPrintingPrefs&) = default;
    ~TPrintingPrefs() override;
    TPrintingPrefs* Clone() const override { return new TPrintingPrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    // Any switch but the package-number prompt differs from the copy.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // The eleven check boxes from `prefs`; deleting after printing is
    // offered only while removing after printing is on.
    void SetSettings(const tPrintingPrefs* prefs);

private:
    tPrintingPrefs fCopy {};
};

// ---- Vorl-Processor ----------------------------------------------------------------

class TPrintServerPrefs : public TPreferencesView {
public:
    TPrintServerPrefs() = default;
    TPrintServerPrefs(const TPrintServerPrefs&) = default;
    ~TPrintServerPrefs() override;
    TPrintServerPrefs* Clone() const override { return new TPrintServerPrefs(*this); }

    // 'chps' and 'chp2': a press chooses the folder; every event from them
    // shows the folder again.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    // Factory values, the folders included (which then count as not set).
    void SetFactorySettings() override;
    // The check boxes only: a folder chosen meanwhile stays chosen.
    void Revert() override;
    // Background printing, launching the spooler or the local spooler
    // folder differs from the copy.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tPrintServerPrefs* prefs);

private:
    // The spooler folder (0) or the second one (1).
    void ChooseSpoolerFolder(int which);
    void ShowSpoolerFolder(int which);

    tPrintServerPrefs fCopy {};
};

// ---- Print To File -----------------------------------------------------------------

class TPrintToFilePrefs : public TPreferencesView {
public:
    TPrintToFilePrefs() = default;
    TPrintToFilePrefs(const TPrintToFilePrefs&) = default;
    ~TPrintToFilePrefs() override;
    TPrintToFilePrefs* Clone() const override { return new TPrintToFilePrefs(*this); }

    // A button press chooses the folder; 'frmt' puts its type's extension
    // into 'exte'; 'nmtp' shows the base-name group 'view' for method 1.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // The switches from `prefs`; the pop-ups, the orientation and the texts
    // from the group's record.
    void SetSettings(const tPrintToFilePrefs* prefs);
    // Shows `folder` in 'fldr' and 'volu'. A folder that exists becomes the
    // group's folder (with `saveAlias`, stored as alias 4501 too); one that
    // does not is shown as "[Can not find directory]" ("No directory
    // selected" when never chosen) and leaves the group as it is.
    void UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias);

private:
    tPrintToFilePrefs fCopy {};
};

// ---- CD-Write ----------------------------------------------------------------------

class TCDWritePreferences : public TPreferencesView {
public:
    TCDWritePreferences() = default;
    TCDWritePreferences(const TCDWritePreferences&) = default;
    ~TCDWritePreferences() override;
    TCDWritePreferences* Clone() const override { return new TCDWritePreferences(*this); }

    // A button press edits the settings of the canvas chosen in 'size' in
    // the save-file settings window.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    // Factory values into the group, all 41 canvas settings included.
    void SetFactorySettings() override;
    // The CD's name and the switch; settings edited in the window stay.
    void Revert() override;
    // Never: the revert button stays disabled.
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    void SetSettings(const tCDWritePrefs* prefs);
    // 'size' lists the canvases of printer type 22 (a canvas named "-…" as a
    // separator line), keeping the item chosen.
    void SetupCanvasMenu();

private:
    tCDWritePrefs fCopy {};
};

// Registers the four panels with the view resources.
void RegisterPrintingPanelClasses();
