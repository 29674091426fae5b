#pragma once
// The backup destinations' folders, found again at start-up (and before a
// destination is used): each enabled destination's folder is resolved
// through its alias, else looked for by its volume, else created beside the
// application under its default name (when the destination allows it) or
// reported missing. A destination's folder is kept in folder-id form
// (volume, the folder's own id, an empty name).

#include "base/CStr255_AC.h"

struct tBackupFilesStruct;
class TView;

// The alias id of destination n (1-8): 4551-4555, 4559, 4560, 4561; 4551
// for any other n.
short getAliasIDforBackupFolder(short n);
// The default folder name of destination n: "MASTER IMAGES FOLDER ƒ", with
// " 2" ... " 5" before the ƒ for destinations 2-5.
CStr31_AC getDefaultBackupFolderName(short n);

// Finds destination n's folder again (see above). `status` is the view that
// shows "Creating Folder - …" (the start-up splash window's status line), or
// null. Nothing for a null record.
void myNewValidateBackupFolder(tBackupFilesStruct* record, short n, TView* status = nullptr);
// The same without showing anything: true when the folder was found again
// or created; false with the text that would have been shown in `message`.
bool validateMyBackupFolder(tBackupFilesStruct* record, short n, CStr255_AC& message);
// myNewValidateBackupFolder for every destination 1-8 whose mark in the
// start-sitting preferences' backupImagesPrefIDs is set (5500 + n).
void validateBackupFolders(TView* status = nullptr);
