#pragma once
// Folder aliases kept in the application's user defaults, and Finder alias
// files. A folder the operator chose is kept, besides its FSSpec in its
// preference record, as an alias record under "AliasHandle <id>" (a data
// value holding the record's bytes as they are), so it is found again after
// a remount, a rename, a move or a restart. Alias ids: 4500 upload, 4501
// print to file, 4505 main images, 4506/4507 spoolers, 4509 special images,
// 4515 log files, 4526/4527 CD folders, 4551-4555 and 4559-4561 backups,
// 4556/4557 flash cards, 4558 master server.

#include "files/Aliases.h"
#include "files/FSRef.h"

#include <QString>

struct tFolderFSSpec;

// The user-defaults key of an alias id: "AliasHandle <id>".
QString AliasHandleKey(short id);

// Makes the item's alias and stores it under the id's key, writing the
// user defaults to disk at once: 0, or the platform's code (the operator is
// told "SaveFSSpecAsAliasHandle FAILED???").
short SaveFSSpecAsAliasHandle(FSRef* ref, short id);
// The same for an item in item form; nothing happens when it does not exist.
void SaveFSSpecAsAliasHandle(FSSpec* fileSpec, short id);
// The same for the record's FSSpec under the record's alias id.
void SaveFSSpecAsAliasHandle(tFolderFSSpec* folder);

// A new handle with the stored alias record (the caller owns it); null
// when nothing is stored under the id.
AliasHandle ReadAliasHandle(short id);

// Resolves the stored alias. On success the item's FSSpec (item form)
// replaces the record's FSSpec (its volume name, id, flags and default name
// stay) and the answer is true.
bool validateIfAliasHandle(tFolderFSSpec* folder);
bool validateIfAliasHandle(FSSpec* fileSpec, short id);

// The file server's, the volume's and the item's own name kept in an alias
// (Str63 each). 0, or -1 for a null handle.
short getAliasInfo(AliasHandle alias, unsigned char* server, unsigned char* volume, unsigned char* target);
// The server name of the stored alias; -1 when none is stored.
short getServerNameFromAliasHandleID(short id, unsigned char* server);

// Writes the Finder alias file "<target's name> alias" into a support
// folder: kind 1 the image-editor folder, 2 the backup-application folder,
// 3 the camera-application folder. False when the alias file exists (it is
// left as it was), the kind is unknown, or it cannot be made.
bool writeAliasFile(FSSpec target, short kind);
inline constexpr char kDatabaseAliasFileName[] = "Database File Alias";
// Writes (replacing) the alias file "Database File Alias" of the target
// into `folder` (folder-id form); it also keeps the target's alias record.
bool writeAliasFileForDatabase(FSSpec target, FSSpec folder);
// The alias record that a Finder alias file keeps of its target: 'alis' 0 of
// its resource fork.
inline constexpr OSType kAliasResourceType = MakeOSType("alis");
inline constexpr short kAliasFileResourceID = 0;
// Stores the target's alias record into the alias file at `aliasPath`
// (nothing happens when the record cannot be made or stored).
void AddAliasResourceToAliasFile(const std::string& aliasPath, const FSSpec& target);

// Runs the bundle's script "createAlias.sh" with the two paths as its
// arguments (an argument vector: no shell command line is built). -1 when
// the script is missing, else its exit status.
int createAlias(const QString& item, const QString& place);

// Loads the customer e-mail table from the saved e-mail data file that the
// image `file` points to through the alias kept as its resource 'Pref' 1000
// (the data file's first 1,000 bytes, Buffer2EmailStruct). Anything missing
// (no resource, an alias that does not resolve, a data file too short)
// leaves the table as it was.
void checkIfFileIsAlreadSaved(FSSpec file);
