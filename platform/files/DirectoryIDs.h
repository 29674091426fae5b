#pragma once
// Persistent folder ids. A registry file in the user's data folder
// ($XDG_DATA_HOME/VORL-X/identity-registry) maps (vRefNum, dirID) to the
// folder's path relative to its volume's root, with the folder's inode on
// file systems whose inodes are stable. Processes share it under a file
// lock; it is rewritten atomically. Ids are never reused. A volume's root is
// fsRtDirID (2), its parent fsRtParID (1); other folders get ids from 16 up.
//
// A folder that is no longer at its remembered path is looked for in its
// remembered parent and then by a bounded walk of its volume (by inode where
// inodes are stable, else by name); walks never follow symbolic links. An id
// whose folder is gone gives dirNFErr, never another folder.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <string>
#include <vector>

// The absolute path of a folder. nsvErr when the volume is not mounted,
// dirNFErr when the folder cannot be found. fsRtParID has no path (dirNFErr).
OSErr PathOfDirID(SInt16 vRefNum, SInt32 dirID, std::string& folderPath);

// The volume and id of the folder at an absolute path (a real path: no
// symbolic links). An id is assigned and stored the first time a folder is
// seen. fnfErr when there is no folder there.
OSErr DirIDOfPath(const std::string& folderPath, SInt16* vRefNum, SInt32* dirID);

// Registers every folder of the list that has no id yet, in one write of
// the registry (the catalog calls it for the sub-folders of a listing).
void RegisterFolders(const std::vector<std::string>& folderPaths);
// The same, giving each folder's id (0 for a path where no folder is).
void RegisterFolders(const std::vector<std::string>& folderPaths, std::vector<SInt32>& dirIDs);

// Changes whenever what the registry says of a folder may have changed:
// changes made by this process, and the file read again after another
// process wrote it. `lookAtFile` first brings the registry up to date with
// the file. Ids learnt under one generation hold while it lasts.
unsigned long IdentityRegistryGeneration(bool lookAtFile);

// Called by the layer after it renamed or moved a folder, and after it
// deleted one: the registry follows (descendants included).
void NoteFolderMoved(const std::string& oldFolderPath, const std::string& newFolderPath);
void NoteFolderDeleted(const std::string& folderPath);

// The persistent reference number of a volume, by its key (used by
// Volumes.cpp; assigned from -101 downwards and stored on first use).
SInt16 PersistentVRefNumForKey(const std::string& volumeKey);

// The registry file and its lock.
std::string IdentityRegistryPath();

// Tests: forget everything loaded, as a restarted process would.
void ForgetLoadedIdentityRegistryForTesting();
