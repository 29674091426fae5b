#pragma once
// The Alias Manager: a record that finds a file or folder again after its
// volume was mounted under another path, after it was renamed or moved, and
// after a restart. The record is our own, versioned and little-endian:
//   "VALS", version (16), kind (16: 0 file, 1 folder), the volume reference
//   number when made (16), the folder id (32: a folder's own id, a file's
//   folder's id), the inode (64), then length-prefixed (16) UTF-8 texts:
//   volume UUID, volume name, server (host of a network mount, else empty),
//   path relative to the volume's root, the item's disk name.
// Resolution: the folder id through the identity registry (which follows
// renames and moves); else the remembered path on the volume; else the
// remembered parent and then the volume searched, by inode first (where
// inodes are stable), then by name.
//
// Finder alias files are symbolic links to their target whose sidecar holds
// Finder info with the alias flag (kIsAlias) and the type 'adrp'.

#include "FSRef.h"
#include "Files.h"

#include <string>
#include <vector>

using AliasHandle = Handle;

struct AliasRecordInfo {
    UInt16 kind { 0 };          // 0 file, 1 folder
    SInt16 vRefNum { 0 };
    SInt32 folderID { 0 };
    UInt64 inode { 0 };
    UInt64 birth { 0 };         // ns since 1970; 0 unknown (records of version 1)
    std::string volumeUUID;
    std::string volumeName;
    std::string server;
    std::string relativePath;   // "" for a volume's root
    std::string name;
};

// Version 2 adds the item's birth time after its name; version 1 records are
// still read (birth time unknown).
inline constexpr UInt16 kAliasRecordVersion = 2;

std::vector<unsigned char> SerializeAliasRecord(const AliasRecordInfo& info);
// False when the bytes are not a whole record of a known version.
bool ParseAliasRecord(const unsigned char* bytes, std::size_t size, AliasRecordInfo& out);

// Makes an absolute alias of an existing item (`fromFile` must be null: no
// relative aliases are made). fnfErr when the item does not exist.
OSErr FSNewAlias(const FSRef* fromFile, const FSRef& target, AliasHandle* inAlias);
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
// The alias of the item at an absolute path.
OSErr NewAliasOfPath(const std::string& path, AliasHandle* alias);

// Finds the item again: through its folder's id, at its remembered path, in
// its remembered folder, then by a bounded walk of its volume (at most a few
// thousand entries, on the volume's own file system). A walk that found
// nothing is not repeated for the same record during the run. `wasChanged`
// (optional) tells whether it is no longer where the record says. nsvErr
// when its volume is not mounted, fnfErr when it cannot be found, paramErr
// for a record that cannot be read.
OSErr ResolveAliasToPath(AliasHandle alias, std::string& path, Boolean* wasChanged = nullptr);
OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged);
OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged);
// Forgets the walks that found nothing (tests that reuse records).
void ForgetAliasWalkMissesForTesting();

// The names kept in a record (MacRoman, at most 63 bytes).
enum : SInt16 {
    asiServerName = -2,
    asiVolumeName = -1,
    asiAliasName = 0,
};
OSErr GetAliasInfo(AliasHandle alias, SInt16 index, Str63 theString);

// Makes a Finder alias file at `aliasPath` (which must not exist: dupFNErr)
// for the existing target, with that creator. On failure nothing is left.
OSErr MakeFinderAliasFile(const std::string& aliasPath, const std::string& targetPath, OSType creator);
