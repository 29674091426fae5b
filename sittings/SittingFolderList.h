#pragma once
// The list of sitting folders: the folders of the main images folder (or of
// the internet-upload folder), newest creation date first, with the
// operations on the selected rows: hand them to the backup application,
// convert their images for upload, empty them, delete them after the check
// that each really is a sitting folder. A few free functions for finding and
// emptying folders go with it. Main thread only.

#include "base/CSortedList_AC.h"
#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"

#include <unordered_map>

class TFile;

// The folder list's code for the main images folder; any other code lists
// the internet-upload folder ('intr' from the buttons).
inline constexpr unsigned long kMainImagesListCode = MakeOSType("main");
inline constexpr unsigned long kInternetListCode = MakeOSType("intr");

// File objects (TFile*) of folders, newest creation date first. The dates
// are read once, when an item is inserted.
class TSortedFolderList : public CSortedList_AC {
public:
    void Insert(void* item) override;
    // The same with the creation date already known (from the catalog).
    void InsertWithDate(void* item, unsigned long created);
    // 1 when the first folder is older, -1 when it is newer, 0 when equal.
    short Compare(const void* item1, const void* item2) const override;
    // Takes an item out of the list (not freed).
    void Remove(const TFile* file);
    // Empties the list (the items are not freed).
    void Clear();

private:
    unsigned long DateOf(const void* item) const;
    std::unordered_map<const void*, unsigned long> fDates;
};

// One row a folder of the listed folder; the view owns the file objects.
class TFolderListView : public TTextListView {
public:
    TFolderListView() = default;
    // A copy lists nothing until it is switched to a folder.
    TFolderListView(const TFolderListView& other);
    TFolderListView& operator=(const TFolderListView&) = delete;
    ~TFolderListView() override;
    TFolderListView* Clone() const override { return new TFolderListView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // A click selects as in any list and is reported to the window (event
    // mClick), which shows the selected folder's counts.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // Lists the main images folder ('main') or the internet-upload folder
    // (any other code); nothing when the code is the current one.
    void SwitchFolder(unsigned long code);
    // Fills the list from the listed folder: the number of folders added.
    long InitializeFileList();
    // Frees every file object and empties the list.
    void ClearFolderList();
    // The name of the folder of row `row` (from 1); empty outside the list.
    CStr255_AC GetItemText(long row) const;
    // The directory id of the item of that name in the listed folder (the
    // name as it stands), -1 when there is none.
    long FindFolder(CStr255_AC name) const;
    // Empties the sub-folder `name` of `folder` (the listed folder): its
    // visible files and ".DS_Store" go, its other invisible files and its
    // sub-folders stay.
    void DeleteFilesInFolder(FSSpec folder, CStr255_AC name);
    // Whether the folder of that name may be deleted: its Finder comment is
    // "Vorl1000 Folder", or its name has the shape of a sitting folder, or
    // the operator confirms it (alert 1023).
    bool ValidName(CStr255_AC name);

    void BackupSelectedFolders();
    void ConvertSelectedFolders();
    void DeleteSelectedFilesInFolders();
    void DeleteSelectedFolders();

    unsigned long GetCurrentCode() const { return fCurrentCode; }
    // The listed folder: volume and its own directory id, empty name.
    FSSpec GetListedFolder() const { return fListedFolder; }
    // The folder of row `row` in folder-id form (its own id); false when the
    // row or the folder is missing.
    bool GetRowFolder(short row, FSSpec& folder) const;
    // The selected rows, first to last.
    std::vector<short> SelectedRows() const;

private:
    TFile* FileAt(short row) const;
    // Takes row `row` out of the view and its file object out of the list
    // (freed); the other rows keep their selection.
    void RemoveRow(short row);
    // The rows from the file objects, keeping the selection given.
    void ShowRows(const std::vector<bool>& selected);

    TSortedFolderList fFolderList;
    FSSpec fListedFolder {};
    unsigned long fCurrentCode { MakeOSType("????") };
};

// A window whose buttons drive its folder list 'fldr': 'bckp', 'deco',
// 'dele' (with Option and Command: chooseAndDeleteFolder), 'main', 'intr' and
// 'slal' (select every row); posed, its 'ok  ' or 'canc' ends it.
class TFolderListWindow : public TWindow {
public:
    TFolderListWindow() = default;
    TFolderListWindow(const TFolderListWindow&) = default;
    ~TFolderListWindow() override = default;
    TFolderListWindow* Clone() const override { return new TFolderListWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The main images folder ('main') or the internet-upload folder (any other
// code) in folder-id form (volume, its own id, empty name); false when the
// folder is not set or cannot be found.
bool GetSittingFolderListRoot(unsigned long code, FSSpec& folder);

// Deletes the visible files of the folder (item form, or folder-id form with
// an empty name); invisible files and sub-folders stay.
void DeleteFilesInFolder(FSSpec folder);
// Deletes the sub-folder "Upload Log Folder" of a sitting folder (item form)
// with its visible files; errors are ignored.
void DeleteInternetSubFolder(FSSpec folder);
// The directory id of the item `name` in the folder (folder-id form), names
// compared ignoring case; -1 when there is none.
long FindFolder(FSSpec folder, CStr255_AC name);
// When the folder (item form, or folder-id form) exists, turns it into the
// FSSpec of its child `name` and answers true; otherwise leaves it.
bool formDesiredFolderName(FSSpec& folder, CStr255_AC name);
// The operator picks a folder below the main images folder ('main') or the
// internet-upload folder (any other code); after alert 2165 is confirmed it
// is deleted with its files. A folder that is not strictly inside that
// folder is refused with "The folder is not inside the images folder.".
void chooseAndDeleteFolder(unsigned long code);
