#pragma once
// Copying and moving files: the chunked data-fork copy used everywhere, the
// whole-file copy that also gives type and creator, the creation of a
// destination under a unique or replaced name, the copies that stand for
// the platform file manager's copy (they carry the sidecar: Finder info and
// resources), moves by copy and delete, the move to the trash and the move
// of all files of a folder. Files are in item form unless said otherwise.
//
// Copies never leave a partly written destination and never delete the old
// destination before the new one is complete: the data goes to a temporary
// name in the destination folder, is flushed, and is renamed over the
// destination only when all of it is there.

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <string>
#include <vector>

class TFile;

// The size of the chunked copy's buffer.
inline constexpr long kCopyChunkSize = 262144;

// Copies the data fork of `src` to `dst` in 256 KB chunks. Without
// `replace` a name in use gives the copy a unique name (written into
// `dst`); with it the copy replaces the old file, whose Finder info and
// resources go with it. 0 on success, -1 on every failure (a message tells
// which step failed); a copy onto its own FSSpec with `replace` is refused.
// Each copy is flushed (and its volume) before it answers; inside a
// CopyFlushBatch made `withChunkedCopies` it is flushed with the batch's
// other copies instead.
short doCopyTheFile(FSSpec* src, FSSpec* dst, bool replace);
short doCopyTheFileInChunks(FSSpec* src, FSSpec* dst, bool replace);

// Copies the data fork in one block and gives the copy the source's type and
// creator. 0, or the failing code (-1 where no other code tells).
short copyTheFile(FSSpec* src, FSSpec* dst, bool replace);

// Makes `fileSpec` a new empty file: deletes an existing file with `replace`,
// else picks a unique name. The codes and the script have no effect.
short CreateUniqueFSSpec(FSSpec* fileSpec, unsigned long creator, unsigned long type, short script, bool replace);
// Creates the file with type and creator, replacing or renaming on a clash.
short CreateUniqueFSSpecNew(FSSpec* fileSpec, unsigned long creator, unsigned long type, short script, bool replace);

// Copies the resource fork of `src` over that of `dst` (both existing files).
void myNewCopyResourceFork(FSSpec src, FSSpec dst);

// Copies `src` (file or folder, with its sidecar) into `folder` (the folder
// itself, in either form) under `name` (MacRoman, zero-terminated); fails
// when the target exists. The last argument has no effect.
bool doNSCopyTheFile(FSSpec* src, FSSpec* folder, char* name, bool unused);
// The same copy between two whole paths, for names MacRoman cannot spell;
// the target's folder must exist.
bool CopyItemToPath(const std::string& from, const std::string& to);
// Copies `src` into `folder` (folder-id form) as `name` ('/' becomes ':'),
// replacing an older copy. The copy's FSSpec; all zeros when none was made.
FSSpec doCocoaServerCopy(FSSpec src, FSSpec folder, CStr255_AC name);
// The same without replacing: a clash gets "<name> Copy <n><.ext>".
FSSpec doCocoaServerCopyCreateUnique(FSSpec src, FSSpec folder, CStr255_AC name);

// Moves the file to folder `dirID` of its own volume (copy, then delete).
short myTFileMoveFile(TFile* file, long dirID);
// Moves the file with its Finder info and resources to a folder of any volume.
short myTFileMoveFile(TFile* file, short vRefNum, long dirID);
// Moves the item into the desktop's trash, its sidecar along.
void moveFileToTrash(FSSpec fileSpec);
// Moves every visible file of folder `src` into folder `dst` (both in
// folder-id form). A file that cannot be moved stays and is passed over.
short moveAllFilesInFoldertoDestFolder(FSSpec src, FSSpec dst);

// Closes the open file `*ref` and sets `*ref` to 0 (not open). The close's
// result; 0 for a null pointer.
OSErr myFSClose(short* ref);

// While one lives on a thread, the files that thread's copies write
// (CopyItemToPath and the copies built on it; doCopyTheFile too in a batch
// made `withChunkedCopies`) are not flushed one at a time: each is handed to the disk as soon as it is written,
// and `Flush` waits until all of them, and the folders they were named in,
// are on it. For a batch of copies that only counts once all of them are
// there (a job folder given its final name when complete), so that the
// disk's writing overlaps the copying. Batches nest; the innermost collects.
class CopyFlushBatch {
public:
    // `withChunkedCopies`: doCopyTheFile's copies are collected too (for a
    // caller that uses no copy of them before the batch's flush).
    explicit CopyFlushBatch(bool withChunkedCopies = false);
    // Flushes what `Flush` has not.
    ~CopyFlushBatch();
    CopyFlushBatch(const CopyFlushBatch&) = delete;
    CopyFlushBatch& operator=(const CopyFlushBatch&) = delete;

    // Waits until every file copied so far and its folder are on the disk (a
    // few files flushed at once, on helper threads);
    // false when one of them could not be flushed (those files are added
    // to `failed` when given).
    bool Flush(std::vector<std::string>* failed = nullptr);

    // Forgets the copies so far, for a batch whose copies are being removed.
    void Discard();

    // Called by the copy for each file it wrote and named.
    void Add(const std::string& file, const std::string& folder);
    bool CollectsChunkedCopies() const { return fChunked; }

private:
    std::vector<std::string> fFiles;
    std::vector<std::string> fFolders;
    CopyFlushBatch* fOuter { nullptr };
    bool fChunked { false };
};
