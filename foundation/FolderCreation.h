#pragma once
// Creating folders, finding a remembered folder again after a restart (when
// its volume's reference number may have changed), creating a missing
// folder beside the application, Finder comments of folders, and POSIX
// permissions. Folder forms and tmyFSSpec: FileIdentity.h.

#include "base/CStr255_AC.h"
#include "files/Files.h"

class TView;
struct tmyFSSpec;

// Creates the folder `name` in folder `parentID` unless it exists, and
// leaves `out` in folder-id form (volume, the folder's own id, its name).
// New folders are 0755. The creation code; 0 when the folder existed. An
// empty name shows a message and returns 0 with `out` untouched. When no
// folder can be had (a file has the name, or the parent cannot be read)
// `out`'s id is -9999 and the code says why.
short createNewFolder(CStr31_AC name, short vRefNum, long parentID, FSSpec* out);
// The same, leaving `out` in item form and setting no permissions.
short createNewFolder2(CStr31_AC name, short vRefNum, long parentID, FSSpec* out);

// Finds a remembered folder again: on its remembered volume if that still
// has the remembered name, else on a volume of that name, else on the
// volume with the remembered number whatever it is called now. `dirID` is
// updated when the folder's id changed; `foundVRefNum` is the volume it was
// found on. False at once for a volume number of -9999.
bool AttemptToFindFolder(short vRefNum, long* dirID, tmyFSSpec* folder, short& foundVRefNum);

// The fallback when a remembered folder cannot be found. With `create`:
// creates `name` beside the application (telling the splash window), stores
// it in vRefNum, dirID and `folder`, and answers whether that worked.
// Without: tells the operator that the folder (of kind `label`) was not
// found and answers false. A null `folder` answers false.
bool AttemptToCreateDefaultFolder(bool create, short& vRefNum, long& dirID, tmyFSSpec* folder, CStr255_AC name,
                                  unsigned char* label, TView* status);
// The same without showing anything: without `create` the text that would
// have been shown ("Unable to Find <label>:\r  Volume: …\r  Folder: …")
// goes into `message`.
bool AttemptToCreateDefaultFolder2(bool create, short& vRefNum, long& dirID, tmyFSSpec* folder, CStr255_AC name,
                                   unsigned char* label, TView* status, CStr255_AC& message);

// Sets the Finder comment of the item `name` in folder `dirID`; the first
// failing code or 0.
short SetFolderInfoString(short vRefNum, long dirID, CStr255_AC name, CStr255_AC comment);

// Adds read and write for the owner and read for group and others (as far
// as `mode` grants them: callers pass 0666, or 0600 to keep a file
// private) to the item's permission bits; never removes a bit.
bool setPermission(const char* path, unsigned long mode);
// Sets the item's permission bits to `mode` without write permission for
// group and others (mode & 0755), keeping the bits above them.
bool setPermissionFolder(const char* path, unsigned long mode);
