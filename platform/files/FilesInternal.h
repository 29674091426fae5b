#pragma once
// Shared by the files layer's own sources; not for the rest of the system.

#include "Files.h"
#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <mutex>
#include <string>
#include <string_view>

struct FSSpec;
struct statx;

// One lock for the layer's in-memory state (volume table, identity
// registry, catalog snapshots), so that their calls into one another never
// take locks in different orders.
std::recursive_mutex& FilesLayerMutex();

// One call of the layer that reads (a catalog read, a name or id resolved):
// it holds the layer's lock, and what it would ask of the file system more
// than once is asked once: the mount table's change poll, the identity
// registry's stat, and the stat of a path (as the first look in the call
// saw it). Calls nest; what was learnt is forgotten when the outermost one
// returns. Only calls that change nothing on the disk take one.
class FilesReadScope {
public:
    FilesReadScope();
    ~FilesReadScope();
    FilesReadScope(const FilesReadScope&) = delete;
    FilesReadScope& operator=(const FilesReadScope&) = delete;

private:
    std::lock_guard<std::recursive_mutex> fGuard;
};

// What a read scope asks once: true when it is to be asked now (outside a
// scope always; in one, the first time only).
enum class ScopedCheck { MountTable, IdentityRegistry };
bool CheckNowInThisCall(ScopedCheck check);

// statx of a path (every basic field and the birth time), `follow` as
// without AT_SYMLINK_NOFOLLOW; 0 or an errno. In a read scope a path's
// answer is given again for the rest of the call.
int StatPathInThisCall(const std::string& path, bool follow, struct statx& out);
// How many of those stats were asked of the file system since the process started.
unsigned long PathStatCount();

// In a catalog walk on this thread (CatalogWalkScope): the folder a
// directory id was found at stays taken as being there until the walk ends
// or the identity registry changes (its generation), as the mount table and
// the registry's file are looked at once per walk. Outside a walk nothing is
// kept and nothing is known.
bool WalkKnownFolderOfDirID(SInt16 vRefNum, SInt32 dirID, unsigned long generation, std::string& path);
void NoteWalkFolderOfDirID(SInt16 vRefNum, SInt32 dirID, unsigned long generation, const std::string& path);
// The other way round: the id of a folder path noted so.
bool WalkKnownDirIDOfFolder(const std::string& path, unsigned long generation, SInt16& vRefNum, SInt32& dirID);

// In a catalog walk on this thread: an item (its path) found once stays taken
// as there until the walk ends or the layer changes something in a folder
// (ForgetWalkItems, from DropCatalogSnapshot).
bool WalkFoundItem(const std::string& path);
void NoteWalkFoundItem(const std::string& path);
void ForgetWalkItems();

// What tells one file system item from another that later took its inode:
// the inode with the birth time (ns since 1970; 0 where the file system
// keeps none). Both folders and files are known by it.
struct Identity {
    UInt64 inode { 0 };
    UInt64 birth { 0 };
    bool Known() const { return inode != 0; }
    bool Same(const Identity& o) const { return inode == o.inode && (birth == 0 || o.birth == 0 || birth == o.birth); }
};

// The identity of the item at path, not following a link at the end; false
// when there is none.
bool IdentityAt(const std::string& path, Identity& identity);

// An item named by folder and Mac name (or Mac path name), resolved.
struct ResolvedItem {
    SInt16 vRefNum { 0 };
    SInt32 parentDirID { 0 };    // fsRtParID for a volume's root
    std::string folderPath;      // the parent folder ("" for a volume's root)
    std::string path;            // the item's POSIX path
    std::string diskName;        // "" for a volume's root
    std::string macName;         // the FSSpec name: short name of an existing item, else as given
    bool exists { false };
};

// Resolves a Mac name or path name below folder (vRefNum, dirID), as
// FSMakeFSSpec does. noErr when the item exists, fnfErr when only its
// folder does (the result is filled), else the error.
OSErr ResolveMacPathName(SInt16 vRefNum, SInt32 dirID, std::string_view macPathName, ResolvedItem& out);

// The name an FSSpec holds; bdNamErr when its length byte is above 63 (the
// record holds no more), so that no caller reads past the record.
OSErr NameOfSpec(const FSSpec& fsSpec, std::string_view& name);

// Resolves an FSSpec (item form or folder-id form).
OSErr ResolveSpec(SInt16 vRefNum, SInt32 parID, std::string_view macName, ResolvedItem& out);

// The disk name of the item with that Mac name in a folder: a direct hit,
// else through the folder's snapshot (short names, decomposed accents).
// fnfErr when there is none.
OSErr FindChildDiskName(const std::string& folderPath, std::string_view macName, std::string& diskName);

// "a/b/c" -> "a/b"; "c" -> "".
std::string ParentOfPath(const std::string& path);
std::string LastPathComponent(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

