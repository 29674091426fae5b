/*
 * Folders are created, found again from a remembered place, labelled with a comment and given
 * permissions. Both createNewFolder forms share makeFolder and differ in what they leave in the
 * FSSpec: the first puts the folder's own id in parID, the second keeps the parent's id and the
 * name. AttemptToFindFolder looks for a remembered folder by name, id and volume.
 * AttemptToCreateDefaultFolder2 either words a "not found" message or creates the folder inside
 * the application's folder and rewrites the caller's record to match.
 */
#include "foundation/FolderCreation.h"

#include "foundation/AppFolders.h"
#include "foundation/StartUpSplash.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"
#include "foundation/Volumes.h"

#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "system/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr short kFolderCreationList = 4104;
constexpr short kNameInUseIndex = 7;
constexpr short kNotCreatedIndex = 8;

// Folders the application makes are readable by everyone and writable by
// their owner only.
constexpr unsigned long kNewFolderMode = 0755;
// The most that setPermission and setPermissionFolder grant.
constexpr mode_t kFileModeLimit = 0644;
constexpr mode_t kFolderModeLimit = 0755;

// Both messages of a folder that could not be created.
void showCreationFailure(OSErr err)
{
    displayFileResultCode(err);
    // dupFNErr selects message 7 of the list, any other code message 8.
    DisplayNormalMessage(kFolderCreationList, err == dupFNErr ? kNameInUseIndex : kNotCreatedIndex);
}

// The item `name` of folder `parentID`: its id when it is a folder, or
// dupFNErr when it is a file.
OSErr existingFolderID(short vRefNum, long parentID, const CStr31_AC& name, SInt32* dirID)
{
    CInfoPBRec pb;
    CStr255_AC itemName(name);
    const OSErr err = myPBGetCatInfoSyncName(vRefNum, parentID, itemName, &pb);
    if (err != noErr)
        return err;
    // A file under the wanted name is reported as dupFNErr, which showCreationFailure turns into
    // the name-in-use message.
    if (!IsFolder(&pb))
        return dupFNErr;
    *dirID = pb.dirInfo.ioDrDirID;
    return noErr;
}

// Steps shared by both forms: look the name up and create the folder when
// it is missing. `created` tells whether it was made now.
short makeFolder(const CStr31_AC& name, short vRefNum, long parentID, FSSpec* out, SInt32* newID, bool* created)
{
    *created = false;
    // fnfErr means that the parent exists and only the item is missing; `out` is then filled in
    // and ready for FSpDirCreate. noErr means that something already has the name, and any other
    // code ends as a failure below.
    OSErr err = FSMakeFSSpec(vRefNum, static_cast<SInt32>(parentID), name, out);
    if (err == fnfErr) {
        err = FSpDirCreate(out, smSystemScript, newID);
        if (err != noErr) {
            // No folder: the record names none, never the parent it would
            // have been made in (a clean-up of the record's folder would
            // then empty the parent).
            out->parID = kUnsetDirID;
            *newID = kUnsetDirID;
            showCreationFailure(err);
        }
        *created = err == noErr;
        return err;
    }
    if (err == noErr)
        err = existingFolderID(vRefNum, parentID, name, newID);
    if (err != noErr) {
        // A file holds the name, or the parent cannot be read: no folder.
        out->vRefNum = vRefNum;
        // As in the failed creation above, the unset id keeps a caller from working on the parent
        // by mistake.
        out->parID = kUnsetDirID;
        std::memcpy(out->name, CStr63_AC(name).Data(), sizeof out->name);
        *newID = kUnsetDirID;
        showCreationFailure(err);
    }
    return err;
}

} // namespace

short createNewFolder(CStr31_AC name, short vRefNum, long parentID, FSSpec* out)
{
    if (name.IsEmpty()) {
        DisplayNormalMessage("createNewFolder => theName is nil");
        // An empty name answers noErr with `out` untouched, so noErr alone does not prove that a
        // folder exists; AttemptToCreateDefaultFolder2 also tests parID.
        return noErr;
    }
    if (!out)
        return paramErr;
    SInt32 newID = kUnsetDirID;
    bool created = false;
    const short err = makeFolder(name, vRefNum, parentID, out, &newID, &created);
    if (err != noErr)
        return err;
    // Until here parID was the parent's id. With parent 120 and folder 345 it changes from 120 to
    // 345, so the result must be used by id and not as parent plus name.
    out->parID = newID;
    // A folder that was already there keeps its permissions; the mode is set only on one made now.
    if (created) {
        std::memcpy(out->name, CStr63_AC(name).Data(), sizeof out->name);
        const QString path = FSSpecToNSStringPath(FSSpec { vRefNum, newID, {} });
        // A new folder whose path cannot be found still counts as created, just without the mode
        // being set.
        if (!path.isNull())
            setPermissionFolder(path.toUtf8().constData(), kNewFolderMode);
    }
    return noErr;
}

short createNewFolder2(CStr31_AC name, short vRefNum, long parentID, FSSpec* out)
{
    if (name.IsEmpty()) {
        DisplayNormalMessage("createNewFolder => theName is nil");
        return noErr;
    }
    if (!out)
        return paramErr;
    SInt32 newID = kUnsetDirID;
    bool created = false;
    // On success `out` stays in item form, parent id plus name. The folder's own id is dropped
    // here, and no mode is set.
    return makeFolder(name, vRefNum, parentID, out, &newID, &created);
}

// Up to three tries are made, from the strictest match to looser ones. On success `foundVRefNum`
// is the volume to use with `*dirID`, which may have been updated. On failure both can hold
// leftovers of the tries, so callers should go by the returned bool.
bool AttemptToFindFolder(short vRefNum, long* dirID, tmyFSSpec* folder, short& foundVRefNum)
{
    if (vRefNum == kUnsetDirID || !dirID || !folder)
        return false;
    // Kept because the search by name may overwrite *dirID, while the check by id below still
    // needs the old value.
    const long rememberedDirID = *dirID;
    Str255 volumeName = { 0 };
    pstrcpy(volumeName, folder->volName);
    bool found = false;

    // The remembered volume still has the remembered name.
    foundVRefNum = vRefNum;
    if (FindVolumeFromNameOrVRefNum(volumeName, foundVRefNum, 0) == noErr) {
        FSSpec fileSpec { folder->vRefNum, folder->parID, {} };
        std::memcpy(fileSpec.name, folder->name.Data(), sizeof fileSpec.name);
        if (IsExistingDirectory(&fileSpec)) {
            found = true;
            const long presentID = GetFolderDirID(fileSpec);
            // The name outranks the id: if folder 210 was deleted and made again as 388, the
            // caller's id moves to 388.
            if (presentID != *dirID)
                *dirID = presentID;
        }
        foundVRefNum = vRefNum;
        if (IsExistingDirectory(vRefNum, rememberedDirID))
            found = true;
    }
    // A volume of the remembered name, under whatever number it has now.
    if (!found && FindVolumeFromNameOrVRefNum(volumeName, foundVRefNum, 1) == noErr
        && IsExistingDirectory(foundVRefNum, *dirID))
        found = true;
    // The remembered volume under whatever name it has now.
    if (!found) {
        // The try before may have left another volume's number here, and this one must start from
        // the remembered volume.
        foundVRefNum = vRefNum;
        if (FindVolumeFromNameOrVRefNum(volumeName, foundVRefNum, 2) == noErr && IsExistingDirectory(foundVRefNum, *dirID))
            found = true;
    }
    return found;
}

bool AttemptToCreateDefaultFolder(bool create, short& vRefNum, long& dirID, tmyFSSpec* folder, CStr255_AC name,
                                  unsigned char* label, TView* status)
{
    CStr255_AC message;
    const bool created = AttemptToCreateDefaultFolder2(create, vRefNum, dirID, folder, name, label, status, message);
    // The message is shown only when it was composed. A failed creation has already been reported,
    // and with a null folder there is no text.
    if (!create && folder)
        DisplayNormalMessage(message.Data());
    return created;
}

bool AttemptToCreateDefaultFolder2(bool create, short& vRefNum, long& dirID, tmyFSSpec* folder, CStr255_AC name,
                                   unsigned char* label, TView* status, CStr255_AC& message)
{
    if (!folder)
        return false;
    if (!create) {
        char cLabel[256] = { 0 };
        char cVolume[256] = { 0 };
        char cFolder[256] = { 0 };
        ptocStrcpy(cLabel, label);
        if (folder->volName.IsEmpty())
            std::strcpy(cVolume, "Desktop");
        else
            folder->volName.CopyTo(cVolume);
        folder->name.CopyTo(cFolder);
        // Three strings of at most 255 characters and 38 of fixed text need 804 bytes with the
        // final null, so nothing is cut here.
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to Find %s:\r  Volume: %s\r  Folder: %s", cLabel, cVolume, cFolder);
        message = CStr255_AC(text);
        return false;
    }
    MyStartUpSplashWindowUpdateStatus(status, CStr255_AC("Creating Folder - ") + name);
    FSSpec created {};
    // The folder goes into the application's own folder. The caller's vRefNum and dirID are
    // outputs and play no part in choosing the place.
    const short err = createNewFolder(CStr31_AC(name), appvRefNum, appDirID, &created);
    if (err != noErr || created.parID == kUnsetDirID)
        return false; // createNewFolder has told the operator why
    vRefNum = created.vRefNum;
    dirID = created.parID;
    FSSpec itemForm {};
    // `created` holds the folder's own id, but the record wants parent id and name, so the item
    // form is looked up. If that fails, vRefNum and dirID are already new while the record keeps
    // its old place.
    if (GetFolderFSSpec(vRefNum, dirID, &itemForm) == noErr) {
        folder->vRefNum = itemForm.vRefNum;
        folder->parID = itemForm.parID;
        folder->name = CStr63_AC(itemForm.name);
    }
    Str255 volumeName = { 0 };
    if (GetVolumeNameFromVRefNum(volumeName, vRefNum) == noErr)
        folder->volName = CStr31_AC(volumeName);
    return true;
}

short SetFolderInfoString(short vRefNum, long dirID, CStr255_AC name, CStr255_AC comment)
{
    DTPBRec pb;
    pb.ioVRefNum = vRefNum;
    // PBDTGetPath puts the reference number of the volume's desktop database into `pb`, and the
    // comment call needs it, so this has to come first.
    OSErr err = PBDTGetPath(&pb);
    if (err != noErr)
        return err;
    pb.ioNamePtr = name.Data();
    pb.ioDirID = static_cast<SInt32>(dirID);
    // The desktop database takes bytes and a count rather than a Pascal string, so the length byte
    // is skipped: "Scans" is passed as 5 bytes from its S.
    pb.ioDTBuffer = reinterpret_cast<Ptr>(comment.Data() + 1);
    pb.ioDTReqCount = comment.Length();
    return PBDTSetCommentSync(&pb);
}

bool setPermission(const char* path, unsigned long mode)
{
    CocoaContext context;
    struct stat info {};
    if (!path || ::stat(path, &info) != 0) {
        NSLog("\nsetPermission => Unable to get info on itemPath = [%s]!!!\n", path ? path : "");
        return false;
    }
    // Bits are only added here: 0600 with a requested 0777 becomes 0644, and 0755 stays 0755. The
    // 0777 mask drops the set-id and sticky bits.
    const mode_t newMode = (info.st_mode & 0777) | (static_cast<mode_t>(mode) & kFileModeLimit);
    if (::chmod(path, newMode) != 0) {
        // errno is copied at once because the logging call may change it.
        const int code = errno;
        NSLog("setPermission => chmod newFolderMode FAILED with errorCode = [%i] = [0x%04x]", code, code);
        return false;
    }
    return true;
}

bool setPermissionFolder(const char* path, unsigned long mode)
{
    NSLog("setPermission => itemPath to evaluate is [%s]", path ? path : "");
    struct stat info {};
    if (!path || ::stat(path, &info) != 0) {
        NSLog("setPermission => Unable to get info on itemPath = [%s]!!!\n", path ? path : "");
        return false;
    }
    // Unlike setPermission, this replaces the nine permission bits and can take rights away, while
    // the higher bits stay: 02777 with 0755 becomes 02755. A request for 0777 is held to 0755.
    const mode_t newMode = (info.st_mode & ~mode_t(0777)) | (static_cast<mode_t>(mode) & kFolderModeLimit);
    NSLog("prevMode = [0x%04x hex] = [%04o octal]", info.st_mode, info.st_mode);
    NSLog("newFolderMode  = [0x%04x hex] = [%04o octal]", newMode, newMode);
    if (::chmod(path, newMode) != 0) {
        const int code = errno;
        NSLog("setPermission => chmod newFolderMode FAILED with errorCode = [%i] = [0x%04x]", code, code);
        return false;
    }
    NSLog("setPermission => SUCCESS IN chmod!!!");
    return true;
}
