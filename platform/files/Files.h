#pragma once
// The File Manager's identity types over Linux files: volumes with
// persistent reference numbers, folders with persistent directory ids, and
// FSSpec (volume, parent folder id, MacRoman name of at most 63 bytes).
// Records here keep the Mac layout (2-byte packing) because preference
// records and files embed them.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <string>
#include <sys/types.h>

// Sentinels the rest of the system compares against.
constexpr SInt16 kRootVolumeRefNum = -100;   // the root file system
constexpr SInt32 kUnsetDirID = -9999;        // never assigned as a volume or folder id
constexpr SInt32 fsRtParID = 1;              // parent of a volume's root
constexpr SInt32 fsRtDirID = 2;              // a volume's root folder

#pragma pack(push, 2)
struct FSSpec {
    SInt16 vRefNum;
    SInt32 parID;
    Str63 name;
};
static_assert(sizeof(FSSpec) == 70);
static_assert(offsetof(FSSpec, parID) == 2);
static_assert(offsetof(FSSpec, name) == 6);

struct FInfo {
    OSType fdType;
    OSType fdCreator;
    UInt16 fdFlags;
    Point fdLocation;
    SInt16 fdFldr;
};
static_assert(sizeof(FInfo) == 16);

struct FXInfo {
    SInt16 fdIconID;
    SInt16 fdReserved[3];
    SInt8 fdScript;
    SInt8 fdXFlags;
    SInt16 fdComment;
    SInt32 fdPutAway;
};
static_assert(sizeof(FXInfo) == 16);

struct DInfo {
    Rect frRect;
    UInt16 frFlags;
    Point frLocation;
    SInt16 frView;
};
static_assert(sizeof(DInfo) == 16);

struct DXInfo {
    Point frScroll;
    SInt32 frOpenChain;
    SInt8 frScript;
    SInt8 frXFlags;
    SInt16 frComment;
    SInt32 frPutAway;
};
static_assert(sizeof(DXInfo) == 16);
#pragma pack(pop)

using FSSpecPtr = FSSpec*;

// Finder flags.
enum : UInt16 {
    kIsOnDesk = 0x0001,
    kColor = 0x000E,
    kIsShared = 0x0040,
    kHasNoINITs = 0x0080,
    kHasBeenInited = 0x0100,
    kHasCustomIcon = 0x0400,
    kIsStationery = 0x0800,
    kNameLocked = 0x1000,
    kHasBundle = 0x2000,
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000,
};

// Catalog attribute bits (ioFlAttrib).
enum : SInt8 {
    kioFlAttribLockedMask = 0x01,
    kioFlAttribResOpenMask = 0x04,
    kioFlAttribDataOpenMask = 0x08,
    kioFlAttribDirMask = 0x10,
    kioFlAttribFileOpenMask = static_cast<SInt8>(0x80),
};

// Permissions for opening forks.
enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3,
    fsRdWrShPerm = 4,
};

// Script code of the create calls (only the system script is used).
constexpr SInt16 smSystemScript = -1;

// Makes an FSSpec for an item given by volume, folder id and a Mac name or
// path name (full "Volume:dir:name" or partial ":dir:name", "::" going one
// folder up). An empty name gives the folder `dirID` itself in item form;
// dirID 0 means the volume's root. Returns noErr when the item exists,
// fnfErr when only its folder does (the FSSpec is still filled, with the name
// as given), dirNFErr when the folder cannot be found, nsvErr for an unknown
// volume, bdNamErr for a name that cannot be a Mac name (over 63 bytes in
// the last component). An existing item whose disk name needs it gets its
// short (mangled) name in the FSSpec; such names are accepted here too.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* fsSpec);

// The POSIX path of the item an FSSpec names (the item need not exist, its
// folder must). Folder-id form (empty name) gives the folder itself; a short
// (mangled) name gives the real item's path.
OSErr FSSpecToPath(const FSSpec& fsSpec, std::string& path);

// The FSSpec of an existing item given by a POSIX path.
OSErr PathToFSSpec(const std::string& path, FSSpec* fsSpec);

// Whole-item operations. Each carries the item's sidecar, keeps the folder
// id registry up to date and drops the catalog snapshots of the folders it
// touches.
//
// Creates an empty file (0644). With a type or creator other than 0 the
// Finder info is written into the sidecar (when that fails the file is
// removed again and the error returned). A sidecar left at that name by an
// item deleted elsewhere is removed first. dupFNErr when the name is taken,
// dirNFErr when the folder is missing, bdNamErr for names that cannot be
// made ("._" names are sidecars).
OSErr FSpCreate(const FSSpec* fsSpec, OSType creator, OSType fileType, SInt16 scriptTag);
// The same with the new file's mode (only the permission bits; the umask does
// not apply): 0600 for files that hold customer data.
OSErr FSpCreateWithMode(const FSSpec* fsSpec, OSType creator, OSType fileType, SInt16 scriptTag, mode_t mode);
// Creates a folder (0755) and gives its new directory id.
OSErr FSpDirCreate(const FSSpec* fsSpec, SInt16 scriptTag, SInt32* createdDirID);
// Deletes a file, or a folder that holds nothing (fBsyErr when it holds
// items, invisible ones included; left-over sidecars are no items and go
// with it; fLckdErr for a locked file).
OSErr FSpDelete(const FSSpec* fsSpec);
// Renames an item in its folder (dupFNErr when the new name is taken).
OSErr FSpRename(const FSSpec* fsSpec, ConstStr255Param newName);
// Moves an item into another folder of the same volume (`dest` in item form
// names the folder; with an empty name its parID is the folder itself).
// dupFNErr when the folder already holds that name, badMovErr when a folder
// would move into itself, diffVolErr across volumes.
OSErr FSpCatMove(const FSSpec* source, const FSSpec* dest);

// errno -> the File Manager's code.
OSErr ErrnoToOSErr(int error);

// Path forms for writers that build a new item beside its final name.
// rename(2) that never replaces an existing item; where the file system
// refuses the flag (EINVAL on NFS, SMB and some FUSE volumes) the name is
// checked first instead. 0 or an errno (EEXIST when the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to);
// Renames the file `from` over `to` (same volume) with its sidecar: `to`'s
// sidecar is replaced by `from`'s, or removed when `from` has none. The
// catalog snapshots of both folders are dropped. 0 or an errno; once the
// file itself is renamed the result is 0.
int RenameOverWithSidecar(const std::string& from, const std::string& to);

// Clears the file's lock (locked = the owner may not write it): noErr,
// fnfErr, or vLckdErr on a read-only volume.
OSErr FSpRstFLock(const FSSpec* fsSpec);
