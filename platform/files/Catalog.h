#pragma once
// The catalog: what the Mac's catalog call tells about one item, read by
// name, by 1-based index within a folder, or (index -1) for the folder that a
// directory id names.
//
// Reads by index use a snapshot of the folder's listing, sorted ignoring case
// (MacRoman upper-casing of the names, then the disk names' bytes). Dot-files
// are listed (flagged kIsInvisible); sidecars are never listed. A snapshot is
// marked for a new read by every create, delete, rename or move made through
// the layer, and is trusted only while the folder's modification time is
// unchanged and older than the snapshot by more than the file system's
// timestamp granularity (2 s on FAT); a listed name that has vanished makes
// the layer read the folder again before it answers fnfErr.
//
// A walk is a run of reads by rising index less than a second apart; its
// first read (index 1, or after a pause) checks the folder with one stat and
// each later read asks the file system nothing about the folder. Folders on
// local volumes are watched (inotify) from their second look on: what a stat
// and the sidecar told of a file is then kept until the file changes, so an
// idle look at an unchanged folder makes no call per file. Elsewhere (network volumes, or no watch to
// be had) sizes, dates, locks and Finder info are read on each call.
//
// The being-written bit (0x80) is looked for (a lease probe) only where it
// can be set: files changed in the last few seconds or since the previous
// look, files found being written before, and, in watched folders, files
// written to since; a file whose writer closed it after its last write reads
// as not being written.
#include "Files.h"

#include <string>

// The file fields and the folder fields of the record share the header and
// the position of the directory id (ioDirID / ioDrDirID).
struct HFileInfo {
    StringPtr ioNamePtr { nullptr }; // in: name (index 0); out: the item's short name (Str63 room)
    SInt16 ioVRefNum { 0 };
    OSErr ioResult { 0 };
    SInt16 ioFRefNum { 0 };
    SInt32 ioFDirIndex { 0 };   // > 0 by index, 0 by name, < 0 the folder ioDirID itself (32 bits:
                                // folders may hold more than 32,767 items)
    SInt8 ioFlAttrib { 0 };     // kioFlAttrib... bits: 0x01 locked, 0x10 folder, 0x80 being written
    SInt8 ioACUser { 0 };
    SInt16 ioFiller1 { 0 };     // keeps the Finder info 4-byte aligned
    FInfo ioFlFndrInfo {};
    SInt32 ioDirID { 0 };       // in: the folder; out: the item's id (files: a number no folder has)
    UInt16 ioFlStBlk { 0 };
    SInt32 ioFlLgLen { 0 };     // data fork length (clamped to 0x7FFFFFFF)
    SInt32 ioFlPyLen { 0 };
    UInt16 ioFlRStBlk { 0 };
    SInt32 ioFlRLgLen { 0 };    // resource fork length (kept in the sidecar)
    SInt32 ioFlRPyLen { 0 };
    UInt32 ioFlCrDat { 0 };     // Mac seconds, local time
    UInt32 ioFlMdDat { 0 };
    UInt32 ioFlBkDat { 0 };
    FXInfo ioFlXFndrInfo {};
    SInt32 ioFlParID { 0 };
    SInt32 ioFlClpSiz { 0 };
};

struct DirInfo {
    StringPtr ioNamePtr { nullptr };
    SInt16 ioVRefNum { 0 };
    OSErr ioResult { 0 };
    SInt16 ioFRefNum { 0 };
    SInt32 ioFDirIndex { 0 };
    SInt8 ioFlAttrib { 0 };
    SInt8 ioACUser { 0 };
    SInt16 ioFiller1 { 0 };
    DInfo ioDrUsrWds {};
    SInt32 ioDrDirID { 0 };
    UInt16 ioDrNmFls { 0 };     // valence: every listed item, invisible ones included
    SInt16 filler3[11] {};      // keeps the dates and ioDrParID where the file fields have theirs
    UInt32 ioDrCrDat { 0 };
    UInt32 ioDrMdDat { 0 };
    UInt32 ioDrBkDat { 0 };
    DXInfo ioDrFndrInfo {};
    SInt32 ioDrParID { 0 };
};

union CInfoPBRec {
    HFileInfo hFileInfo;
    DirInfo dirInfo;
    CInfoPBRec() : hFileInfo() {}
};
using CInfoPBPtr = CInfoPBRec*;
static_assert(offsetof(HFileInfo, ioDirID) == offsetof(DirInfo, ioDrDirID));
static_assert(offsetof(HFileInfo, ioFlFndrInfo) % 4 == 0);
static_assert(offsetof(HFileInfo, ioFlParID) == offsetof(DirInfo, ioDrParID));
static_assert(offsetof(HFileInfo, ioFlCrDat) == offsetof(DirInfo, ioDrCrDat));

// Reads one item into the record. By name (index 0) the name may be a Mac
// path name as FSMakeFSSpec takes it; an empty name reads the folder ioDirID.
// Errors: fnfErr (no such item, or index past the last), dirNFErr, nsvErr,
// paramErr (null record).
OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock);

// The parts of the record a read fills; the others are left zero. A walk
// that needs no more than names and which items are folders asks for
// kCatInfoNameAndKind and makes no call of the file system per item.
using CatInfoParts = UInt32;
enum : CatInfoParts {
    kCatInfoNameAndKind = 0,      // name, folder bit, folders' ids, parent id; kIsInvisible of dot-files
    kCatInfoFinderInfo = 1u << 0, // Finder info (the sidecar is read only for items that have one)
    kCatInfoItemStat = 1u << 1,   // file numbers, fork lengths, dates, the locked bit
    kCatInfoFileOpen = 1u << 2,   // the being-written bit of files
    kCatInfoValence = 1u << 3,    // folders' valence (with the item stat): a sub-folder read by index
                                  // has its listing counted, so a walk that never looks at the count
                                  // asks for kCatInfoItemStat alone
    kCatInfoStat = kCatInfoItemStat | kCatInfoValence,
    kCatInfoEverything = kCatInfoFinderInfo | kCatInfoStat | kCatInfoFileOpen,
};
OSErr PBGetCatInfoPartsSync(CInfoPBPtr paramBlock, CatInfoParts parts);

// A walk through a tree of folders that only reads (a search): while one is
// open on a thread, the calls it makes poll the mount table and look at the
// identity registry's file once, not once each, so that a walk of many
// folders costs little more than reading their listings. What another
// process mounts or registers meanwhile is seen once it ends; what a call
// learns of paths is still forgotten when the call returns. Walks nest.
class CatalogWalkScope {
public:
    CatalogWalkScope();
    ~CatalogWalkScope();
    CatalogWalkScope(const CatalogWalkScope&) = delete;
    CatalogWalkScope& operator=(const CatalogWalkScope&) = delete;
};

// True for names the Finder hides: dot-files, and items whose Finder info
// carries kIsInvisible.
bool IsInvisibleItemAtPath(const std::string& path);

// The layer changed a folder (its absolute path): its listing is read again
// at the next read (what is known of the unchanged items of a watched folder
// is kept). Dropping all of them forgets everything.
void DropCatalogSnapshot(const std::string& folderPath);
void DropAllCatalogSnapshots();

// How many times a folder's entries were read from the disk since the
// process started (tests and benchmarks check that walks read once).
unsigned long CatalogDirectoryReadCount();

// What the catalog asked of the file system since the process started
// (tests and benchmarks check what walks and idle looks cost).
struct CatalogCounters {
    unsigned long directoryReads { 0 }; // folder listings read
    unsigned long folderStats { 0 };    // stats of a folder to see whether its listing still holds
    unsigned long itemStats { 0 };      // stats of items
    unsigned long writerProbes { 0 };   // looks for a writer holding a file open
    unsigned long sidecarReads { 0 };   // sidecars read for an item's Finder info, dates and fork length
    unsigned long pathStats { 0 };      // stats of folders and items by path (the layer's, not only the catalog's):
                                        // one call asks once per path
};
CatalogCounters CatalogCountersNow();

// For tests: whether folders are watched for changes (true, as on local
// volumes) or not (as on network volumes); how long after its last change a
// file is looked at for a writer when nothing else says so (5000 ms).
void SetCatalogWatchingForTesting(bool watch);
void SetCatalogRecentChangeWindowForTesting(long milliseconds);
