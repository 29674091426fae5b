#pragma once
// The hot-folder handler (the "dummy camera"): the input handler of a folder
// into which a camera's own software or another program drops image files,
// of a memory card, or of a folder of image files. It remembers every entry
// of the hot folder it has seen (fDummyFileList) and puts each new, finished
// image into the sitting's image list: in place, or as a verified copy in the
// sitting folder (SaveCopyInSittingFolder). The application makes it for its
// input type, calls IDummyCameraHandler, drives its camera face in the
// sitting order of TCameraHandler and polls it (Check4NewFiles) from its idle
// work every 30 ticks during a sitting; it is destroyed through its own type.
//
// A picture is never lost: a file still being written (open, a temporary
// file, or one that cannot be opened) is never taken, and a hot-folder file
// is deleted from disk only when it is still the file whose verified copy is
// in the sitting (or when the operator empties the hot folder as a sitting
// starts). A new picture under a remembered name is a new file: it is copied
// like any other. Main thread only.

#include "capture/TCameraHandler.h"
#include "sittings/TAllFilesHandler.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacTypes.h"
#include "files/Files.h"

#include <functional>
#include <string>
#include <vector>

class TFile;

// The list of hot-folder entries seen: TFile pointers, appended in the order
// they were seen. Two entries are equal when their names and parent directory
// ids are (the volume is not compared). The list owns nothing; its owner
// frees the files.
class TFileList : public CList_AC {
public:
    TFileList();
    ~TFileList() override;
    TFile* GetFile(long index) const { return static_cast<TFile*>(At(index)); }
    // Appends (a sorted use is not made of this list).
    void Insert(void* file) override;
    // These keep the list's index of names; use them, not CList_AC's.
    void AtDelete(long index);
    void DeleteAll();
    // 1-based position of the first equal entry; -1 when there is none.
    long GetFilePosition(TFile* file) const;
    bool CheckIfFileExistsInList(TFile* file) const;
    // The same test for the item `name` (a catalog name) of folder `parID`.
    bool CheckIfNameExistsInList(long parID, const unsigned char* name) const;

private:
    struct Index;
    Index* fIndex;
};

// The status icon of the hot folder.
inline constexpr short kHotFolderStatusIcon = 1217;
// The idle interval the handler asks for during a sitting (ticks).
inline constexpr long kHotFolderIdleTicks = 30;

class TDummyCameraHandler : public TAllFilesHandler, public TCameraHandler {
public:
    TDummyCameraHandler();
    // Frees every remembered entry and the list; the files on disk stay.
    ~TDummyCameraHandler() override;

    // Called right after construction: clears the sub-folder scanning flag.
    void IDummyCameraHandler();

    // The current image's name, and the name of a captured image for a number.
    using TAllFilesHandler::GetFileName;
    using TCameraHandler::GetFileName;

    // ---- The image-file face ------------------------------------------------------
    // The poll: looks at the hot folder's date and takes what arrived.
    bool Check4NewFiles() override;
    // Reads the hot folder's date: true (and stored) when it changed. A
    // missing folder stops the polling and is reported.
    bool Check4NewFilesOnly() override;
    // Icon 1217 and "Polling … Hot Folder…" with the card volume and folder.
    short GetIconAndStatusText(CStr255_AC& text) override;
    // An image leaving the list: its hot-folder entry is forgotten, so the
    // next poll offers the file again. The file on disk stays.
    void RemoveFromOtherLists(TFile* file) override;
    void ExitToMain() override { }

    // ---- The camera face -----------------------------------------------------------
    // 0; for the barcode-card import (`kind` 'file' with the folder naming
    // 5) its preparation (capture/BarcodeCardImport.h).
    short ProcessFunction1() override;
    // Finds the card (myNewCheckForPCCard) or lets the operator choose the
    // folder, and makes it the hot folder and the current file: 0; -1 when
    // the search or the choice was cancelled.
    short FindCamera() override;
    // Adds the images already in the sitting folder.
    short ProcessFunction6() override;
    // Initial load of the hot folder; then, for the barcode-card import,
    // the import itself (-1: the sitting start ends there).
    short ProcessFunction7() override;
    // Prepares the hot folder at the sitting's start: asks (alert 1056, unless
    // deleteHotFolderAtStartup) before the pictures whose verified copies are
    // in a sitting are deleted; any other file stays. Pictures still in the
    // hot folder then came before this sitting: the operator is asked (alert
    // 1051) whether they are added to it; left, they are never taken into it
    // unless a new picture takes their place. For a card or a folder of
    // image files, the pictures already taken into an earlier sitting are
    // asked about (alert 1053) the same way; the others are this sitting's.
    short ProcessFunction8() override;
    // End of the sitting: takes the pictures that arrived since the last
    // poll (TakeLastPictures), optionally deletes the hot-folder files whose
    // copies are in the sitting, then forgets every entry.
    short ProcessFunction11() override;
    // A last poll of the started sitting, whatever the folder's date says.
    void TakeLastPictures() override;
    long GetIdleFrequency() override { return kHotFolderIdleTicks; }
    // Pruning: the oldest entries beyond the last 10 leave the hot folder
    // (only those whose verified copy is in the sitting are deleted).
    void DeleteAllandRestartSitting() override;

    // ---- Scans -----------------------------------------------------------------------
    // Frees and removes every remembered entry. The records of verified
    // copies whose sources are still there stay, for the next start.
    void ClearDummyFileList();
    // The scan of the hot folder; the number of images added. It takes the
    // entries whose names are not remembered, and those remembered whose
    // copied file was replaced by another under the same name.
    long AddFilesToList3(bool add, bool showProgress, bool rescanAll);
    // The bulk scan of the initial load of large folders; 0.
    short AddFilesToList4(bool add, bool showProgress, bool rescanAll);
    // When the sitting's first scan took nothing but left pictures that
    // were still being written, looks again until they are taken, a few
    // seconds at most.
    void TakeArrivingPictures();
    // Scans every visible sub-folder of `folder` (folder-id form), depth
    // first; 0, or -99 when the operator cancelled.
    short AddAllFilesInSubFoldersToList(FSSpec folder);

    // Deletes from disk the remembered files of `folder` (folder-id form)
    // whose verified copies are in the sitting, and forgets them; with
    // `subFolders` those of its sub-folders (at any depth) instead. Every
    // other file stays. The number of files deleted.
    long DeleteCopiedFilesOf(const FSSpec& folder, bool subFolders);

    // The remembered entries (tests and the thumbnail tools).
    TFileList* GetDummyFileList() const { return fDummyFileList; }
    bool IsLoadDone() const { return fLoadDone; }

    // False for the application's own text files and names of 3 characters
    // or fewer; otherwise the name must end in an image extension the
    // sitting reads (".TIF", ".JPG", ".CRW", ".CR2", ".NEF", ".PSD").
    static bool IsValidImageFile(TFile* file);

private:
    struct ScanState;
    struct NewEntry;
    // The names of the hot folder's entries a scan takes, in catalog order:
    // every entry with `rescanAll`, else those that are new (IsNewEntry).
    // False when the folder cannot be read (reported, and the polling
    // stopped) or when nothing is new (the stored date then made to look
    // again).
    bool FindNewEntries(bool rescanAll, std::vector<NewEntry>& entries, ScanState& state);
    // The entry is not remembered, or it is remembered with a verified copy
    // but the file under its name is no longer the one copied.
    bool IsNewEntry(long dirID, const unsigned char* name) const;
    // When the remembered entry equal to `file` stands for a copied file that
    // another file has replaced since, forgets it (the entry and its copy
    // record) and answers true: `file` is then a new file.
    bool ForgetReplacedSource(TFile* file);
    // Lists a picture the scan took in the sitting's image list and counts
    // it; false when the list refused it.
    bool ListTakenPicture(TFile* image, bool showProgress, ScanState& state);
    // Takes one finished file of the hot folder that was just remembered.
    void TakeNewFile(TFile* seen, bool add, bool showProgress, bool checkVendaro, ScanState& state);
    void RememberAndTake(TFile* file, bool add, bool showProgress, bool rescanAll, bool checkVendaro,
                         ScanState& state);
    // Deletes from disk the remembered files whose verified copies are in
    // the sitting, and forgets them; every other entry stays remembered.
    // `keep`: the newest entries left alone; `inScope`, when given, picks
    // the entries that may go. The number of files deleted.
    long DeleteCopiedHotFolderFiles(long keep, const std::function<bool(TFile*)>& inScope = {});
    void StopPollingForMissingFolder();
    // The start's question about the pictures already in the hot folder.
    void AskAboutLeftOverPictures(const FSSpec& hotFolder);
    // The start's question (alert 1053) about the pictures of the hot folder
    // taken into an earlier sitting (a card's or a folder's images): left,
    // they never enter this one unless a new file takes their place.
    void AskAboutPicturesOfEarlierSittings();
    // The folder the sitting's copies go to (the current folder outside a
    // sitting), as a path; empty when it cannot be named.
    std::string SittingFolderPath();
    // When the sitting folder already holds the copy of the hot-folder file
    // `source` (made in this run of the station, or a file of its name with
    // the same bytes), that copy is the image: listed unless it is, and true.
    bool TakeCopyAlreadyInSitting(const FSSpec& source, const std::string& sourcePath, bool showProgress,
                                  ScanState& state);
    // With the hot-folder application mode: starts the hot-folder application
    // when it does not run, tells it to poll and, once per start of it, sends
    // it this application's information.
    void TellHotFolderAppToPoll();

    TFileList* fDummyFileList { nullptr };
    bool fScanningSubFolders { false };
    short fAddedCount { 0 };
    short fInvalidCount { 0 };
    long fWaitingAtLastScan { 0 }; // pictures the last scan left as still being written
    bool fLoadDone { true };
    bool fAppInfoSent { false };
    // The poll looks although the folder's date is unchanged (a file may
    // have come within its timestamp's granularity): finding nothing new
    // then leaves the stored date as it is.
    bool fSameDateLook { false };
    // The hot-folder files whose copies in the sitting were verified, with
    // the copy's location.
    struct CopiedFiles;
    CopiedFiles* fCopiedFiles { nullptr };
};

// The card's clean-up once its images are in the sitting: the application's
// DeletePCCardAndUnmount, which the application layer gives at start-up (the
// application's layer connections). Without it the card stays as it is, with
// a line in the log.
using CardCleanUp = void (*)();
void setCardCleanUp(CardCleanUp cleanUp);

// A name the Canon software uses for files still being written: it begins
// with "*RC*", or contains "TMP" or "TEMP" in any case.
bool isCanonCameraTempFile(const CStr255_AC& name);
// Every name is accepted.
bool isValidVendaroFile(const CStr255_AC& name);
// The catalog modification date of the folder the FSSpec names (volume and
// directory id); the file-system error (0 on success).
OSErr GetFolderModificationDate(unsigned long& modDate, FSSpec* folder);
// The directory id of a path name (as FSMakeFSSpec takes it: a full path
// "Card:DCIM:100CANON" or one from the card's root ":DCIM:100CANON") on the
// card volume (gPCCardVRefNum); -1 when it names no folder there.
long pathName2DirID(const CStr255_AC& pathName);
// The access permission of an open file: 4 shared read and write, 3 read and
// write, 1 read only. The file-system error.
OSErr GetPermission(short refNum, short* permission);
