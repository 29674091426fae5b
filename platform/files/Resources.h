#pragma once
// The Resource Manager over the resource forks that items keep in their
// AppleDouble sidecars (entry 2). A resource file is opened by FSSpec (or
// path), gets a reference number, and its map is read into memory; the
// resources are Memory Manager handles (marked with HSetResourceBit) owned by
// the Resource Manager until they are released or detached. Changes reach
// the disk with UpdateResFile, WriteResource or CloseResFile, always by
// rewriting the sidecar atomically (temporary file, flush, rename), so a
// failed or interrupted write leaves the old sidecar in place; the other
// entries of the sidecar (Finder info, dates, comment) are kept as they are
// on disk at that moment.
//
// Search order: Get1Resource looks in the current resource file only.
// GetResource, GetNamedResource and GetPicture look in the current file, then
// in the files opened before it (newest first), then in the application's
// resources. The application's resources are read-only built-ins:
// 'PICT' n is Resources/pictures/<n>.png (drawn into a world and recorded as
// a picture). The application's resource file is the current one while no
// other file is open or after UseResFile(kApplicationResFile).
//
// Every call sets ResError: noErr, resNotFound (-192) for a missing
// resource, resFNotFound (-193) for an unknown reference number or a handle
// that is not a resource, addResFailed/rmvResFailed for changes refused on
// a read-only file, mapReadErr (-199) for a damaged map, eofErr for a file
// without a resource fork, and the File Manager's codes (fnfErr, ioErr,
// wrPermErr...) for the file itself. Main thread only.

#include "Files.h"
#include "graphics/QDTypes.h"

#include <string>

// Reference numbers: kResFileNotOpened is the failed-open result; the
// application's resources answer to kApplicationResFile (and to
// kSystemResFile, the system file, which holds the same built-ins).
enum : SInt16 {
    kResFileNotOpened = -1,
    kSystemResFile = 0,
    kApplicationResFile = 1,
};

// Opens the resource fork of an existing file (a reference number, or -1
// with ResError). The same file opened again gives the same reference number
// (a later open for writing makes it writable); each open needs its own
// CloseResFile, the last one closing the file. fnfErr for a missing file,
// eofErr for a file without resource fork, mapReadErr for a damaged one
// (the sidecar is not changed), ioErr for a malformed sidecar. The file
// becomes the current resource file.
SInt16 FSpOpenResFile(const FSSpec* fileSpec, SInt8 permission);
SInt16 OpenResFileAtPath(const std::string& path, SInt8 permission);

// Gives a file an empty resource fork, creating the file (with type and
// creator) when it does not exist. dupFNErr when it already has a fork (the
// fork is left alone). Result in ResError.
void FSpCreateResFile(const FSSpec* fileSpec, OSType creator, OSType fileType, SInt16 scriptTag);

// Opens the fork of an existing file for its raw bytes (the reads and writes
// below) and for resource calls, as FSpOpenResFile does, but also when the
// fork is empty or missing (no resources yet) or damaged (resource calls
// then answer mapReadErr). The file does not become the current one.
OSErr OpenResourceForkAtPath(const std::string& path, SInt8 permission, SInt16* refNum);

void UseResFile(SInt16 refNum); // resFNotFound for an unknown number (current file unchanged)
SInt16 CurResFile();

// Writes the file's changes (a no-op without changes) and, for CloseResFile
// of the last open, forgets the file: its resource handles are disposed of
// (detached ones stay the caller's). Closing the current file makes the file
// opened before it current.
void UpdateResFile(SInt16 refNum);
void CloseResFile(SInt16 refNum);

OSErr ResError();

// Lookups. The same resource asked for twice gives the same handle.
Handle Get1Resource(ResType type, SInt16 id);
Handle GetResource(ResType type, SInt16 id);
Handle GetNamedResource(ResType type, ConstStr255Param name);
PicHandle GetPicture(SInt16 pictureID);
// How many resources of a type the current file holds.
SInt16 Count1Resources(ResType type);

// Adds a handle as a new resource of the current file (the handle becomes
// a resource). addResFailed for a null handle, a handle that already is a
// resource, a read-only file or the application's resources; a resource of
// the same type and id is not replaced (callers remove it first).
void AddResource(Handle data, ResType type, SInt16 id, ConstStr255Param name);
// Removes a resource from its file; the handle becomes an ordinary one that
// the caller disposes of. rmvResFailed on a read-only file.
void RemoveResource(Handle resource);
// Marks a resource changed: the handle's bytes are written at the next
// update. resAttrErr on a read-only file.
void ChangedResource(Handle resource);
// Writes the resource file of a changed resource now (as UpdateResFile).
void WriteResource(Handle resource);
// Forgets the handle (disposed of); the resource stays in its file, with
// the changes made through the handle when it was marked changed.
void ReleaseResource(Handle resource);
// The handle becomes the caller's; the resource stays in its file (changes
// marked so far included).
void DetachResource(Handle resource);

// Raw bytes of an open resource file's fork (copies of whole forks).
// Reads see the fork as it would be written now. A write replaces bytes of
// the fork image (growing it; `count` bytes at `offset`) and makes the map
// be read again from the image at the next resource call; the image is
// written as it stands at the next update or close. A read past the end
// gives eofErr with the bytes that were there; wrPermErr on a read-only file.
// Resource handles of the file held at a write become ordinary handles of
// their holders.
OSErr GetResourceForkLength(SInt16 refNum, long* length);
OSErr SetResourceForkLength(SInt16 refNum, long length);
OSErr ReadResourceForkBytes(SInt16 refNum, long offset, void* buffer, long* count);
OSErr WriteResourceForkBytes(SInt16 refNum, long offset, const void* buffer, long* count);
