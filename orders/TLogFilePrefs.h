#pragma once
// The print log's panel in the preferences window (view resource 1083, row
// "Log-File Prefs"): the location name 'lcnm' with today's file name shown
// in 'name', the switch 'enlo', and the log folder shown in 'fldr' and
// 'volu' and chosen with 'chng'. A chosen folder is stored in the group at
// once together with its alias (4515); the location and the switch reach the
// group when the panel is destroyed. The panel always counts as changed.

#include "orders/PrintLog.h"
#include "prefs/PreferencePanel.h"

class TLogFilePrefs : public TPreferencesView {
public:
    TLogFilePrefs() = default;
    TLogFilePrefs(const TLogFilePrefs&) = default;
    ~TLogFilePrefs() override;
    TLogFilePrefs* Clone() const override { return new TLogFilePrefs(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;
    void SetFactorySettings() override;
    void Revert() override;
    bool IsChanged() override;
    void ViewsEnable(bool enable) override;

    // Shows the record's location and switch, and the file name that
    // results from the location as shown.
    void SetSettings(const tLogFilePrefs& prefs);
    // Shows `folder` in 'fldr' and 'volu' and makes it the group's log
    // folder (with `saveAlias`, its alias is stored under its alias id
    // first). The id of the control is not used.
    void UpdateFolderString(IDType id, tFolderFSSpec* folder, bool saveAlias);

private:
    void ShowFileName();
    void ChooseLogFolder(IDType button);

    tLogFilePrefs fCopy {};
};

// Registers the panel with the view resources.
void RegisterLogFilePrefsPanelClass();
