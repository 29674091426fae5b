/*
 * Finds each backup destination's folder again and writes its place back into the destination's
 * record. One private routine does the search, first by alias, then by remembered volume and
 * folder id, and last by the default folder; the two public entry points differ in whether a
 * failure text is displayed or handed back. The start-up pass runs it for the marked destinations.
 */
#include "sittings/BackupFolderValidation.h"

#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "prefs/StartSittingPrefs.h"

#include "files/Files.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by n - 1. The ids are not consecutive: destination 5 has 4555, but destination 6 has
// 4559, so they cannot be computed from n.
constexpr short kBackupAliasIDs[8] = { 4551, 4552, 4553, 4554, 4555, 4559, 4560, 4561 };
constexpr long kBackupMarkBase = 5500;

} // namespace

short getAliasIDforBackupFolder(short n)
{
    if (n < 1 || n > 8)
        return kBackupAliasIDs[0];
    return kBackupAliasIDs[n - 1];
}

CStr31_AC getDefaultBackupFolderName(short n)
{
    // "ƒ" is MacRoman 0xC4.
    if (n >= 2 && n <= 5) {
        // The longest result, such as the one for destination 2, has 24 characters and fits both
        // this buffer and a 31-character string. Destinations 1, 6, 7 and 8 share the name without
        // a number.
        char name[32];
        std::snprintf(name, sizeof name, "MASTER IMAGES FOLDER %d \xC4", n);
        return CStr31_AC(name);
    }
    return CStr31_AC("MASTER IMAGES FOLDER \xC4");
}

namespace {

// Finds the folder of backup record n again: 1. the stored alias; 2. the
// remembered volume and folder id under whatever volume number; 3. missing:
// the default folder beside the application, made when the record says so,
// else false with the text telling that the folder is missing in `message`.
bool FindOrCreateBackupFolder(tBackupFilesStruct* record, short n, TView* status, CStr255_AC& message)
{
    tmyFSSpec& folder = record->destinationFolder;
    FSSpec resolved {};
    if (validateIfAliasHandle(&resolved, getAliasIDforBackupFolder(n))) {
        folder.vRefNum = resolved.vRefNum;
        // The alias resolves to a file spec; the folder's own id replaces the parent id, and the
        // name is emptied to match that form.
        folder.parID = GetFolderDirID(resolved);
        folder.name = CStr63_AC();
        return true;
    }
    long dirID = folder.parID;
    short foundVRefNum = 0;
    if (AttemptToFindFolder(folder.vRefNum, &dirID, &folder, foundVRefNum)) {
        folder.vRefNum = foundVRefNum;
        return true;
    }

    char label[64];
    // Without permission to create the folder, the label carries the destination number, so the
    // text can tell which one is missing.
    if (record->createDefaultMasterImagesFolder == 0)
        std::snprintf(label, sizeof label, " [Backup Folder %i]", int(n));
    else
        std::snprintf(label, sizeof label, "MASTER IMAGES FOLDER");
    CStr255_AC pascalLabel(label);
    short vRefNum = folder.vRefNum;
    const bool found = AttemptToCreateDefaultFolder2(record->createDefaultMasterImagesFolder != 0, vRefNum, dirID,
                                                     &folder, CStr255_AC(getDefaultBackupFolderName(n)),
                                                     pascalLabel.Data(), status, message);
    // Written back whether or not the folder was found, so the record takes whatever volume and id
    // the call left.
    folder.vRefNum = vRefNum;
    folder.parID = SInt32(dirID);
    folder.name = CStr63_AC();
    return found;
}

} // namespace

void myNewValidateBackupFolder(tBackupFilesStruct* record, short n, TView* status)
{
    if (!record)
        return;
    CStr255_AC message;
    if (!FindOrCreateBackupFolder(record, n, status, message) && message.Length() > 0)
        DisplayNormalMessage(message.Data());
}

bool validateMyBackupFolder(tBackupFilesStruct* record, short n, CStr255_AC& message)
{
    // A null record gives false with the message untouched.
    return record && FindOrCreateBackupFolder(record, n, nullptr, message);
}

void validateBackupFolders(TView* status)
{
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    for (short n = 1; n <= 8; ++n) {
        // The array is indexed from 1 like the destinations: number 3 is checked only if element 3
        // holds 5503.
        if (prefs->backupImagesPrefIDs[n] == kBackupMarkBase + n)
            myNewValidateBackupFolder(getMyBackUpPrefs(n), n, status);
    }
}
