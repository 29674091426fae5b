#pragma once
// The copy-images window (view 1382) and the windows it leads to: the
// sitting's sub-folders (view 1098) and the settings of one backup
// destination (view 1290; view 1384 for the server copy, alias 4560).
//
// The copy-images window shows the copy record of the start-sitting
// preferences with the live record's deletion switches and the marks of the
// eight destinations ('bck1'-'bck8': entry n of backupImagesPrefIDs holds
// 5500 + n). It writes its own boxes back only when it ends with 'ok  '; the
// windows opened from it (base-name options, sub-folders, a destination's
// settings) change the records as soon as each of them ends, so cancelling
// the copy-images window keeps their changes.
//
// Names typed for sub-folders and a destination's sub-folder become folder
// names inside the sitting folder and the destination: each is one item of
// its folder, so "." and ".." are refused and the window stays open; a
// destination's empty name becomes "Untitled Folder".

#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include "base/CStr255_AC.h"

struct tBackupFilesStruct;
struct tCopyImagesPref;

inline constexpr short kCopyImagesWindowID = 1382;
inline constexpr short kSubFolderWindowID = 1098;
inline constexpr short kBackupSettingsWindowID = 1290;
inline constexpr short kServerCopySettingsWindowID = 1384;
inline constexpr short kServerCopyAliasID = 4560;
// The icons of a sub-folder's switch in the sub-folder window.
inline constexpr short kSubFolderOnIcon = 130;
inline constexpr short kSubFolderOffIcon = 131;

class TCustomCopyPrefWindow : public TWindow {
public:
    TCustomCopyPrefWindow();
    TCustomCopyPrefWindow(const TCustomCopyPrefWindow&) = default;
    TCustomCopyPrefWindow* Clone() const override { return new TCustomCopyPrefWindow(*this); }

    // Validates the live start-sitting record, disables 'copy' for a folder
    // source or a camera whose input type is not 15, then AdjustViews.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'stbn', 'chfn', 'cnf1'-'cnf8' open their windows; 'ok  ' and 'canc'
    // end the pose; every event ends with AdjustViews.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Enables and dims the views by the boxes they follow.
    void AdjustViews();
    // Shows destination `record`'s settings window (view 1384 for the server
    // copy's alias id, else 1290); 'ok  ' reads the window into the record.
    void GotoCustomizeBackupWindow(tBackupFilesStruct* record, short aliasId);

    void SetCopyRecord(tCopyImagesPref* record) { fRecord = record; }

private:
    void ChooseBaseName();
    void ChooseSubFolders();

    tCopyImagesPref* fRecord { nullptr };
};

// The sub-folder window: 'fol1'-'fol5' switch their sub-folder (icon 130 on,
// 131 off); 'edt1'-'edt5' rename it in the name dialog (view 1021) at once.
class TSelectFolderWindow : public TWindow {
public:
    TSelectFolderWindow();
    TSelectFolderWindow(const TSelectFolderWindow&) = default;
    TSelectFolderWindow* Clone() const override { return new TSelectFolderWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void SetCopyRecord(tCopyImagesPref* record) { fRecord = record; }

private:
    void RenameSubFolder(short n);

    tCopyImagesPref* fRecord { nullptr };
};

// One destination's settings. Every event but 'ok  ' and 'canc' shows the
// destination folder again ('chdf' first lets the operator choose it, which
// is stored at once with its alias).
class TCustomizeBackupWindow : public TWindow {
public:
    TCustomizeBackupWindow();
    TCustomizeBackupWindow(const TCustomizeBackupWindow&) = default;
    TCustomizeBackupWindow* Clone() const override { return new TCustomizeBackupWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void SetBackupFilesPtr(tBackupFilesStruct* record, short aliasId)
    {
        fRecord = record;
        fAliasID = aliasId;
    }
    tBackupFilesStruct* GetBackupFilesPtr() const { return fRecord; }
    short GetAliasID() const { return fAliasID; }

    // The record into the controls, and back (an empty 'name' becomes
    // "Untitled Folder").
    void SetSettings();
    void GetSettings();
    // 'dfol' and 'dvol' from the record's folder; the record takes the
    // folder's volume and id when it exists, and its alias is stored.
    void ShowDestinationFolder(short vRefNum, long dirID);
    void AdjustViews();
    // What the destination saves: the pictures' own files, or converted,
    // reduced copies (type, crop size and orientation), in 'redn'.
    void ShowWhatIsSaved();

private:
    tBackupFilesStruct* fRecord { nullptr };
    short fAliasID { 0 };
};

// The framework's chasing arrows that turn only while their switch is on
// (off when made).
class TMyChasingArrows : public TChasingArrows {
public:
    TMyChasingArrows() = default;
    TMyChasingArrows(const TMyChasingArrows&) = default;
    TMyChasingArrows* Clone() const override { return new TMyChasingArrows(*this); }

    bool DoIdle(IdlePhase phase) override;
    void SetSpinning(bool spinning) { fSpinning = spinning; }
    bool IsSpinning() const { return fSpinning; }

private:
    bool fSpinning { false };
};

// The text that describes the base-name scheme of `record`'s new-name record;
// a kind outside 0-8 is set to 2 (Custom1) and described as undefined.
CStr255_AC DescribeBaseNameOption(tCopyImagesPref* record);
// Writes that text into the window's 'txtb'; nothing for a null argument or
// a window without 'txtb'.
void AdjustBaseNameOptionView(TWindow* window, tCopyImagesPref* record);

// The copy-images window for `record` (the live record's copyImagePref),
// posed modally; its boxes are written back on 'ok  '.
void GotoCopyImagePrefsWindow(tCopyImagesPref* record);

void RegisterCopyImagesWindowClasses();
