/*
 * Lists the visible sub-folders of one folder, sorted by creation date, and lets the operator back
 * up, convert, empty or delete the selected ones. SwitchFolder finds the folder for a list code,
 * reads its sub-folders into fFolderList as TFile objects and shows them, so row n is entry n of
 * that list. The window turns button events into calls on the view. The actions work through the
 * selected rows from last to first and find each folder again by its name, since the disk may have
 * changed since the list was read.
 */
#include "sittings/SittingFolderList.h"

#include "foundation/AppFolders.h"
#include "foundation/AppleScripts.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/FolderItems.h"
#include "sittings/SittingWindows.h"
#include "sittings/TVORLFileHandler.h"

#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "system/Log.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr short kDeleteFoldersAlert = 1021;
constexpr short kNotASittingFolderAlert = 1023;
constexpr short kEmptyFoldersAlert = 1541;
// The confirmation of a folder picked in the dialog (answer 3 deletes).
constexpr short kDeleteChosenFolderAlert = 2165;
constexpr short kConfirmAnswer = 2;
constexpr short kDeleteChosenAnswer = 3;
constexpr short kChooseFolderPrompt = 31;
constexpr short kFolderMessages = 4001;
constexpr short kFolderNotDeletedMessage = 5;
// FSpDelete answers this for a folder that still holds something, which is why the files are
// deleted before the folder is.
constexpr OSErr kFolderBusy = -47;
constexpr UInt16 kInvisibleFlag = 0x4000;

constexpr IDType kListID = MakeOSType("fldr");
constexpr IDType kPathID = MakeOSType("path");

const char* const kSittingFolderComment = "Vorl1000 Folder";
const char* const kUploadLogFolderName = "Upload Log Folder";
const char* const kWriteToCDScript = "Write To CD Script";
const unsigned char kFolderMark = 0xC4; // "ƒ" in MacRoman

// Same text by the system's comparison (only identical texts are equal).
bool SameText(const CStr255_AC& a, const CStr255_AC& b)
{
    // These are Pascal strings: byte 0 is the length, so the text to compare starts one byte
    // further on.
    return CompareText(a.Data() + 1, b.Data() + 1, a.Length(), b.Length()) == 0;
}

bool SameTextIgnoringCase(const CStr255_AC& a, const CStr255_AC& b)
{
    return EqualString(a.Data(), b.Data(), false, true);
}

// Deletes the files of folder (vRefNum, dirID), last index first: visible
// ones always, invisible ones only when `dsStore` and named ".DS_Store".
// Sub-folders and their contents stay; errors are ignored.
void DeleteFilesOf(short vRefNum, long dirID, bool dsStore)
{
    long count = 0;
    if (getFolderItemCount(vRefNum, dirID, count) != noErr)
        return;
    // Counting down keeps the indexes still to be visited valid. Counting up, deleting item 1
    // would turn item 2 into item 1, and the loop would step over it.
    for (long index = count; index >= 1; --index) {
        FolderItem item;
        if (getFolderItem(vRefNum, dirID, index, item, true) != noErr || item.isFolder)
            continue;
        // A ".DS_Store" left behind would keep its folder from being deleted. Any other invisible
        // file stays, and the later deletion of the folder then reports it as busy.
        if (item.isInvisible && !(dsStore && SameTextIgnoringCase(CStr255_AC(item.name), CStr255_AC(".DS_Store"))))
            continue;
        FSSpec named { vRefNum, static_cast<SInt32>(dirID), {} };
        std::memcpy(named.name, item.name, sizeof named.name);
        // A locked file cannot be deleted, so the lock is taken off first.
        FSpRstFLock(&named);
        FSpDelete(&named);
    }
}

// Unlocks and deletes a folder (item form): the file system's code.
OSErr DeleteFolderItem(const FSSpec& folder)
{
    FSpRstFLock(&folder);
    return FSpDelete(&folder);
}

std::string PathOf(const FSSpec& folder)
{
    std::string path;
    if (FSSpecToPath(folder, path) != noErr)
        return {};
    std::error_code error;
    // Links and ".." are resolved in the part of the path that exists. When that fails the plain
    // path is used, so an error here does not give an empty answer.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// `inner` lies below `outer` (both folders), at any depth, and is not
// `outer` itself. Links are resolved first, so a link inside the images
// folder to a folder elsewhere does not count as inside.
bool IsStrictlyInside(const FSSpec& inner, const FSSpec& outer)
{
    const std::string innerPath = PathOf(inner);
    std::string outerPath = PathOf(outer);
    if (innerPath.empty() || outerPath.empty())
        return false;
    // The closing slash makes the comparison end at a folder boundary: without it "/Images" would
    // be a prefix of "/Images2/x" and that folder would pass as inside.
    if (outerPath.back() != '/')
        outerPath += '/';
    // The inner path must be longer than the outer one with its slash, which shuts out the outer
    // folder itself: "/Images" has 7 characters, "/Images/" has 8.
    return innerPath.size() > outerPath.size() && innerPath.compare(0, outerPath.size(), outerPath) == 0;
}

void PutInAlertText(const CStr255_AC& text)
{
    // Fills the first replaceable text (^0) of the next alert, so it has to be called before
    // MacAppAlert.
    ParamText(text.Data(), nullptr, nullptr, nullptr);
}

void PutCountInAlertText(std::size_t count)
{
    PutInAlertText(CStr255_AC(std::to_string(count).c_str()));
}

} // namespace

// ---- TSortedFolderList ---------------------------------------------------------------------

void TSortedFolderList::Insert(void* item)
{
    unsigned long created = 0;
    // A file whose date cannot be read gets 0 and is sorted as the oldest.
    if (auto* file = static_cast<TFile*>(item); file && file->GetCreationDate(created) != noErr)
        created = 0;
    InsertWithDate(item, created);
}

void TSortedFolderList::InsertWithDate(void* item, unsigned long created)
{
    // The date is stored before the insertion because the sorted list places the item through
    // Compare, which asks DateOf. The other way round, DateOf would have to read the date from the
    // file again.
    fDates[item] = created;
    CSortedList_AC::Insert(item);
}

// The stored date is preferred, so sorting does not read the disk for each comparison. An item
// that is not in the map has its date read from the file.
unsigned long TSortedFolderList::DateOf(const void* item) const
{
    const auto found = fDates.find(item);
    if (found != fDates.end())
        return found->second;
    unsigned long created = 0;
    if (const auto* file = static_cast<const TFile*>(item); file && file->GetCreationDate(created) != noErr)
        created = 0;
    return created;
}

// The order is turned round: an older item compares as the greater one, so dates 200 and 100 give
// -1 and an ascending list begins with the newest folder. Equal dates give 0 even for different
// folders.
short TSortedFolderList::Compare(const void* item1, const void* item2) const
{
    const unsigned long first = DateOf(item1);
    const unsigned long second = DateOf(item2);
    if (first < second)
        return 1;
    if (first > second)
        return -1;
    return 0;
}

void TSortedFolderList::Remove(const TFile* file)
{
    // The pointer itself is sought, since folders made in the same second compare as equal and
    // Compare could not tell them apart. The file is not freed here; that remains with the caller.
    for (long index = 1; index <= GetSize(); ++index)
        if (At(index) == file) {
            AtDelete(index);
            break;
        }
    fDates.erase(file);
}

void TSortedFolderList::Clear()
{
    DeleteAll();
    fDates.clear();
}

// ---- The listed folders --------------------------------------------------------------------

bool GetSittingFolderListRoot(unsigned long code, FSSpec& folder)
{
    // Any code other than the main images code stands for the upload folder. When the answer is
    // false, `folder` is left as it was.
    if (code == kMainImagesListCode) {
        const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
        if (prefs->mainDirID == kUnsetDirID)
            return false;
        // This is the folder-id form: the name is empty and parID holds the folder's own id, not
        // its parent's.
        folder = FSSpec { prefs->mainVRefNum, prefs->mainDirID, {} };
        return true;
    }
    const tFolderFSSpec& upload = getMyInternetUploadPrefs()->uploadFolder;
    const FSSpec item = ItemFormOf(upload);
    const long dirID = GetFolderDirID(item);
    if (dirID == kUnsetDirID)
        return false;
    folder = FSSpec { item.vRefNum, static_cast<SInt32>(dirID), {} };
    return true;
}

// ---- TFolderListView -----------------------------------------------------------------------

TFolderListView::TFolderListView(const TFolderListView& other)
    : TTextListView(other)
{
    // fFolderList is not taken over from `other`, so the copy starts without folders. Sharing the
    // pointers would make both destructors delete the same TFile objects.
    SetDimensions(0, 1);
}

TFolderListView::~TFolderListView()
{
    ClearFolderList();
}

void TFolderListView::DoPostCreate(TDocument* itsDocument)
{
    TTextListView::DoPostCreate(itsDocument);
    SetDimensions(0, 1);
    // This value matches neither list code, so SwitchFolder below does not take its early way out
    // and the first list is really read.
    fCurrentCode = MakeOSType("????");
    ClearFolderList();
    SwitchFolder(kMainImagesListCode);
}

void TFolderListView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    TTextListView::DoMouseCommand(where, event, hysteresis);
    // Only the first click is passed on as mClick; the second click of a double click is not. A
    // call without an event counts as a single click.
    if (!(event && event->GetClickCount() > 1))
        DoEvent(mClick, this, event);
}

void TFolderListView::SwitchFolder(unsigned long code)
{
    // Choosing the code already shown does nothing, so it does not read the folder again from
    // disk.
    if (code == fCurrentCode)
        return;
    fCurrentCode = code;
    ClearFolderList();
    FSSpec root {};
    // Without a root the listed folder is set to unset ids, so later lookups cannot go on using
    // the folder of the former list.
    fListedFolder = GetSittingFolderListRoot(code, root) ? root : FSSpec { kUnsetDirID, kUnsetDirID, {} };
    InitializeFileList();
    ShowRows({});
}

long TFolderListView::InitializeFileList()
{
    const short vRefNum = fListedFolder.vRefNum;
    const long dirID = fListedFolder.parID;
    long count = 0;
    if (getFolderItemCount(vRefNum, dirID, count) != noErr)
        return 0;
    long added = 0;
    for (long index = 1; index <= count; ++index) {
        // One read gives the folder bit, the Finder flags and the creation
        // date the list is sorted by.
        Str255 name { 0 };
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = static_cast<SInt32>(dirID);
        pb.hFileInfo.ioFDirIndex = static_cast<SInt32>(index);
        // An item that cannot be read ends the listing; the folders found before it are kept.
        if (PBGetCatInfoPartsSync(&pb, kCatInfoFinderInfo | kCatInfoItemStat) != noErr)
            break;
        const bool isFolder = (pb.dirInfo.ioFlAttrib & 0x10) != 0;
        if (!isFolder || (pb.dirInfo.ioDrUsrWds.frFlags & kInvisibleFlag) != 0)
            continue;
        // The item was just read from the folder: its FSSpec is taken as it
        // stands, without resolving the folder again for every row.
        FSSpec item { vRefNum, static_cast<SInt32>(dirID), {} };
        // An FSSpec name holds 63 characters and its length byte. "Smith" copies 6 bytes; a name
        // of 70 would copy 64, and the next line then sets the length byte to 63 to match what was
        // copied.
        std::memcpy(item.name, name, std::min<std::size_t>(sizeof item.name, std::size_t(name[0]) + 1));
        item.name[0] = static_cast<unsigned char>(std::min<int>(name[0], sizeof item.name - 1));
        // The list holds the object from here on. ClearFolderList or RemoveRow deletes it.
        auto* file = new TFile();
        file->SpecifyAsRead(item);
        fFolderList.InsertWithDate(file, pb.dirInfo.ioDrCrDat);
        ++added;
    }
    if (TWindow* window = GetWindow())
        if (auto* path = dynamic_cast<TTitledControl*>(window->FindSubView(kPathID))) {
            // The station's own path of the folder, as the operator knows it.
            std::string folderPath;
            FSSpecToPath(fListedFolder, folderPath);
            path->SetText(CStr255_AC::FromUtf8(folderPath), true);
        }
    return added;
}

void TFolderListView::ClearFolderList()
{
    // The list only keeps pointers, so the files are deleted first and Clear then forgets the
    // entries and their dates.
    for (long index = 1; index <= fFolderList.GetSize(); ++index)
        delete static_cast<TFile*>(fFolderList.At(index));
    fFolderList.Clear();
}

TFile* TFolderListView::FileAt(short row) const
{
    return static_cast<TFile*>(fFolderList.At(row));
}

CStr255_AC TFolderListView::GetItemText(long row) const
{
    // The range is tested before the row is narrowed to short, because 65537 would otherwise turn
    // into row 1.
    const TFile* file = row >= 1 && row <= 0x7FFF ? FileAt(short(row)) : nullptr;
    if (!file)
        return {};
    return CStr255_AC(file->GetFileSpec().GetName());
}

bool TFolderListView::GetRowFolder(short row, FSSpec& folder) const
{
    const CStr255_AC name = GetItemText(row);
    if (name.Length() == 0)
        return false;
    // The row's name is looked up on disk anew, so a folder renamed or removed since the list was
    // read gives false instead of an outdated id.
    const long dirID = FindFolder(name);
    if (dirID < 0)
        return false;
    folder = FSSpec { fListedFolder.vRefNum, static_cast<SInt32>(dirID), {} };
    return true;
}

std::vector<short> TFolderListView::SelectedRows() const
{
    std::vector<short> rows;
    // The rows come out in ascending order. The callers walk them in reverse and depend on that.
    for (short row = 1; row <= GetNumberOfRows(); ++row)
        if (IsCellSelected(GridCell { row, 1 }))
            rows.push_back(row);
    return rows;
}

void TFolderListView::ShowRows(const std::vector<bool>& selected)
{
    std::vector<CStr255_AC> names;
    names.reserve(std::size_t(fFolderList.GetSize()));
    for (long index = 1; index <= fFolderList.GetSize(); ++index)
        names.push_back(GetItemText(index));
    SetItems(names);
    // One column as wide as the view.
    if (GetNumberOfColumns() == 1 && GetSize().h > 0)
        SetColumnWidth(1, GetSize().h);
    // selected[i] belongs to row i + 1. The shorter of the two vectors ends the loop, so an empty
    // one selects nothing.
    for (std::size_t i = 0; i < selected.size() && i < names.size(); ++i)
        if (selected[i])
            SelectCell(GridCell { short(i + 1), 1 }, true, false, true);
    ForceRedraw();
}

void TFolderListView::RemoveRow(short row)
{
    // The selection is read before ShowRows replaces the rows, and the removed row is left out so
    // that the later ones move up. Removing row 2 of 3 with row 3 selected gives {false, true},
    // which selects the new row 2.
    std::vector<bool> selected;
    for (short r = 1; r <= GetNumberOfRows(); ++r)
        if (r != row)
            selected.push_back(IsCellSelected(GridCell { r, 1 }));
    // The pointer is fetched while the row still exists, and the object is deleted only once the
    // list no longer refers to it.
    TFile* file = FileAt(row);
    fFolderList.Remove(file);
    delete file;
    ShowRows(selected);
}

long TFolderListView::FindFolder(CStr255_AC name) const
{
    long count = 0;
    if (getFolderItemCount(fListedFolder.vRefNum, fListedFolder.parID, count) != noErr)
        return -1;
    for (long index = 1; index <= count; ++index) {
        FolderItem item;
        if (getFolderItem(fListedFolder.vRefNum, fListedFolder.parID, index, item, false) != noErr)
            break;
        // The comparison respects case, and the first match ends the search. -1 means that no item
        // has the name or that the folder could not be read.
        if (SameText(CStr255_AC(item.name), name))
            return item.dirID;
    }
    return -1;
}

void TFolderListView::DeleteFilesInFolder(FSSpec folder, CStr255_AC name)
{
    // The name is looked up in the listed folder; only the volume number is taken from `folder`.
    const long dirID = FindFolder(name);
    if (dirID < 0)
        return;
    DeleteFilesOf(folder.vRefNum, dirID, true);
}

bool TFolderListView::ValidName(CStr255_AC name)
{
    // A folder this program made carries its mark in the Finder comment.
    FSSpec item { fListedFolder.vRefNum, fListedFolder.parID, {} };
    std::memcpy(item.name, name.Data(), std::min<std::size_t>(sizeof item.name, std::size_t(name.Length()) + 1));
    item.name[0] = static_cast<unsigned char>(std::min<int>(name.Length(), sizeof item.name - 1));
    Str255 comment { 0 };
    if (FSpDTGetComment(&item, comment) == noErr && SameText(CStr255_AC(comment), CStr255_AC(kSittingFolderComment)))
        return true;

    // Otherwise the name must have a sitting folder's shape: month-day-year
    // at its end (order 2) or at its start, and the folder mark last. A name
    // too short for the shape does not have it.
    const int n = name.Length();
    const unsigned char* chars = name.Data();
    // The lower bound keeps a short name from being read outside its text: with 8 characters, n -
    // 11 is -3 and the answer is false. Position 0 is the length byte and so is not accepted
    // either.
    const auto dashAt = [&](int position) { return position >= 1 && position <= n && chars[position] == '-'; };
    bool shaped = n >= 1 && chars[n] == kFolderMark;
    // For order 2, "Smith-03-04-2024ƒ" has 17 characters, with dashes at 6, 9 and 12. For the
    // other orders, "03-04-2024-Smithƒ" has them at 3, 6 and 11.
    if (getMyStartSittingPrefs()->folderCreationStringOrder == 2)
        shaped = shaped && dashAt(n - 11) && dashAt(n - 8) && dashAt(n - 5);
    else
        shaped = shaped && dashAt(3) && dashAt(6) && dashAt(11);
    if (shaped)
        return true;
    // A name that fails both tests is not refused outright: the operator is shown it and may still
    // confirm.
    PutInAlertText(name);
    return MacAppAlert(kNotASittingFolderAlert, nullptr, 1) == kConfirmAnswer;
}

void TFolderListView::BackupSelectedFolders()
{
    const std::vector<short> rows = SelectedRows();
    if (rows.empty())
        return;
    short lastResult = noErr;
    // Each folder overwrites the result. With rows 2 and 5 selected, 5 goes first and row 2's
    // result is the one that counts after the loop.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        FSSpec folder {};
        if (!GetRowFolder(*row, folder)) {
            lastResult = fnfErr;
            continue;
        }
        lastResult = myJumpToBackupAppWithFile(folder);
    }
    // The backup application did not take the topmost folder: the disc is
    // written by the studio's own script instead.
    if (lastResult != noErr)
        ExecuteScript(CFSSpec_AC(gScriptFolder.vRefNum, gScriptFolder.parID, CStr255_AC(kWriteToCDScript).Data()));
}

void TFolderListView::ConvertSelectedFolders()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    const std::vector<short> rows = SelectedRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        FSSpec folder {};
        if (!GetRowFolder(*row, folder))
            continue;
        // The handler's list is emptied first, so that only this folder's files are saved.
        // Whatever the list held before is dropped.
        handler->ClearFileList();
        handler->PutFilesInList(folder.vRefNum, folder.parID, false);
        handler->SaveAllToInternetUploadFolder();
        handler->ClearFileList();
    }
}

void TFolderListView::DeleteSelectedFilesInFolders()
{
    const std::vector<short> rows = SelectedRows();
    if (rows.empty())
        return;
    // The count has to be in place before the alert shows it. One answer covers the whole
    // selection.
    PutCountInAlertText(rows.size());
    if (MacAppAlert(kEmptyFoldersAlert, nullptr, 1) != kConfirmAnswer)
        return;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        DeleteFilesInFolder(fListedFolder, GetItemText(*row));
}

void TFolderListView::DeleteSelectedFolders()
{
    const std::vector<short> rows = SelectedRows();
    if (rows.empty())
        return;
    PutCountInAlertText(rows.size());
    if (MacAppAlert(kDeleteFoldersAlert, nullptr, 1) != kConfirmAnswer)
        return;
    // Going upwards matters here because RemoveRow renumbers the rows below. With rows 2 and 4
    // selected, removing 2 first would turn 4 into 3 and the next step would hit the wrong folder.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const CStr255_AC name = GetItemText(*row);
        // A name that does not look like a sitting folder brings its own question, and a refusal
        // skips just that folder.
        if (name.Length() == 0 || !ValidName(name))
            continue;
        FSSpec folder { fListedFolder.vRefNum, fListedFolder.parID, {} };
        // The folder has to be emptied before it can be deleted, so the upload log sub-folder goes
        // first, then the files, then the folder itself. Any other sub-folder stays and makes the
        // deletion fail.
        if (formDesiredFolderName(folder, name))
            DeleteInternetSubFolder(folder);
        DeleteFilesInFolder(fListedFolder, name);
        FSSpec item { fListedFolder.vRefNum, fListedFolder.parID, {} };
        formDesiredFolderName(item, name);
        const OSErr err = DeleteFolderItem(item);
        // The row goes only when the folder is really gone from disk; after an error it stays in
        // the list.
        if (err == noErr) {
            SelectCell(GridCell { *row, 1 }, true, false, false);
            RemoveRow(*row);
        } else if (err == kFolderBusy) {
            DisplayNormalMessage(CStr255_AC::FromUtf8("Folder is busy or not empty; it may contain invisible file(s)…").Data());
        } else {
            MessageAlert(kFolderMessages, kFolderNotDeletedMessage);
        }
    }
}

// ---- TFolderListWindow ---------------------------------------------------------------------

void TFolderListWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* list = dynamic_cast<TFolderListView*>(FindSubView(kListID));
    auto* view = dynamic_cast<TView*>(source);
    // Without the list view, or with a source that is not a view, there is no button to tell
    // apart, so the event goes the window's usual way.
    if (!list || !view) {
        if (!EndPoseByButton(this, eventNumber, source))
            TWindow::DoEvent(eventNumber, source, event);
        return;
    }
    const IDType id = view->GetIdentifier();
    if (id == MakeOSType("bckp")) {
        list->BackupSelectedFolders();
    } else if (id == MakeOSType("deco")) {
        list->DeleteSelectedFilesInFolders();
    } else if (id == MakeOSType("dele")) {
        const UInt16 modifiers = GetCurrentKeyModifiers();
        // With option and command held, the delete button ignores the selected rows and lets the
        // operator choose one folder in a dialog.
        if ((modifiers & optionKey) && (modifiers & cmdKey))
            chooseAndDeleteFolder(list->GetCurrentCode());
        else
            list->DeleteSelectedFolders();
    } else if (id == kMainImagesListCode || id == kInternetListCode) {
        // The button's identifier is itself the list code, so it can be passed on unchanged.
        list->SwitchFolder(id);
    } else if (id == MakeOSType("slal")) {
        for (short row = 1; row <= list->GetNumberOfRows(); ++row)
            list->SelectCell(GridCell { row, 1 }, true, true, true);
    } else if (!EndPoseByButton(this, eventNumber, source)) {
        TWindow::DoEvent(eventNumber, source, event);
    }
}

// ---- Free functions ------------------------------------------------------------------------

void DeleteFilesInFolder(FSSpec folder)
{
    const long dirID = GetFolderDirID(folder);
    if (dirID == kUnsetDirID)
        return;
    // Unlike the view's method of this name, this one leaves all invisible files, ".DS_Store"
    // among them.
    DeleteFilesOf(folder.vRefNum, dirID, false);
}

void DeleteInternetSubFolder(FSSpec folder)
{
    if (GetFolderDirID(folder) == kUnsetDirID)
        return;
    DInfo info {};
    if (FSpGetDInfo(&folder, &info) != noErr)
        return;
    // `folder` is a copy, so turning it into the log sub-folder does not change the caller's spec.
    if (!formDesiredFolderName(folder, CStr255_AC(kUploadLogFolderName)))
        return;
    if (GetFolderDirID(folder) == kUnsetDirID)
        return;
    DeleteFilesInFolder(folder);
    // The result is not reported. If the log folder stays, deleting its parent fails afterwards
    // and the operator is told there.
    DeleteFolderItem(folder);
}

long FindFolder(FSSpec folder, CStr255_AC name)
{
    return findFolder(folder, name);
}

// Goes one level down: `folder` becomes the item `name` inside it, with the name cut to what an
// FSSpec holds. True means only that the outer folder was found; whether the child exists is not
// tested. On false `folder` is unchanged.
bool formDesiredFolderName(FSSpec& folder, CStr255_AC name)
{
    const long dirID = GetFolderDirID(folder);
    if (dirID == kUnsetDirID)
        return false;
    FSSpec child { folder.vRefNum, static_cast<SInt32>(dirID), {} };
    child.name[0] = static_cast<unsigned char>(std::min<int>(name.Length(), sizeof child.name - 1));
    std::memcpy(child.name + 1, name.Data() + 1, child.name[0]);
    folder = child;
    return true;
}

void chooseAndDeleteFolder(unsigned long code)
{
    FSSpec root {};
    if (!GetSittingFolderListRoot(code, root)) {
        NSLog("chooseAndDeleteFolder: the folder to choose in cannot be found");
        return;
    }
    FSSpec chosen {};
    // The ids go in as the folder where the dialog starts and are read afterwards as the chosen
    // folder. `chosen` only supplies the name for the alert.
    short vRefNum = root.vRefNum;
    long dirID = root.parID;
    if (!myChooseFolder(chosen, vRefNum, dirID, true, kChooseFolderPrompt))
        return;
    const FSSpec chosenFolder { vRefNum, static_cast<SInt32>(dirID), {} };
    // Only a folder below the images folder is ever deleted from here.
    if (!IsStrictlyInside(chosenFolder, root)) {
        DisplayNormalMessage("The folder is not inside the images folder.");
        return;
    }
    PutInAlertText(CStr255_AC(chosen.name));
    if (MacAppAlert(kDeleteChosenFolderAlert, nullptr, 1) != kDeleteChosenAnswer)
        return;
    // This removes the folder with everything in it, unlike the deletion from the list, which
    // needs the folder emptied first. The test of its place and the separate confirmation
    // therefore both come before it.
    DeleteFolderAndContents(chosenFolder);
}
