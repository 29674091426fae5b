#pragma once
// The catalog: what the Mac's catalog call tells about one item, read by
// name, by 1-based index within a folder, or (index -1) for the folder that a
// directory id names.
//
// Reads by index use a snapshot of the folder's names, sorted ignoring case
// (MacRoman upper-casing of the names, then the disk names' bytes). Dot-files
// are listed (flagged kIsInvisible); sidecars are never listed. A snapshot is
// dropped by every create, delete, rename or move made through the layer,
// and is trusted only while the folder's modification time is unchanged and
// older than the snapshot by more than the file system's timestamp
// granularity (2 s on FAT); a listed name that has vanished makes the layer
// read the folder again before it answers fnfErr. Sizes, dates, locks and
// Finder info are read on each call.

#include "Files.h"

#include <string>

// The file fields and the folder fields of the record share the header and
// the position of the directory id (ioDirID / ioDrDirID).
struct HFileInfo {
    StringPtr ioNamePtr { nullptr }; // in: name (index 0); out: the item's short name (Str63 room)
    SInt16 ioVRefNum { 0 };
    OSErr ioResult { 0 };
    SInt16 ioFRefNum { 0 };
    SInt16 ioFDirIndex { 0 };   // > 0 by index, 0 by name, < 0 the folder ioDirID itself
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
    SInt16 ioFDirIndex { 0 };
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

// True for names the Finder hides: dot-files, and items whose Finder info
// carries kIsInvisible.
bool IsInvisibleItemAtPath(const std::string& path);

// Drops the snapshot of a folder (its absolute path), or all of them.
void DropCatalogSnapshot(const std::string& folderPath);
void DropAllCatalogSnapshots();

// How many times a folder's entries were read from the disk since the
// process started (tests and benchmarks check that walks read once).
unsigned long CatalogDirectoryReadCount();
