/*
 * Resolves where a job's files go, either from volume and directory ids stored in the print server
 * preferences or by folder name inside a spooler folder. A search by name first checks its parent
 * folder, and a missing parent gives the id -9999. That id passes through unchanged until the
 * closing existence test turns it into false, so callers need only check the result.
 */
#include "print/jobs/JobFolders.h"

#include "printers/PrintServerPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"

#include "base/CStr255_AC.h"

namespace {

constexpr short kNoVolume = -9999;
constexpr long kNoFolder = -9999;

bool folderExists(short vRefNum, long dirID)
{
    // Directory id 0 must be refused here: the File Manager takes it as a default directory, so an
    // unset preference could pass as a folder.
    if (vRefNum == kNoVolume || dirID == kNoFolder || dirID == 0)
        return false;
    FSSpec folder {};
    return FSMakeFSSpec(vRefNum, dirID, CStr255_AC(), &folder) == noErr;
}

long subFolder(short vRefNum, long dirID, const char* name)
{
    if (!folderExists(vRefNum, dirID))
        return kNoFolder;
    return FindFolderByName(vRefNum, dirID, CStr255_AC(name));
}

} // namespace

long getImageFolderFromSpoolerFolder(short vRefNum, long dirID)
{
    // 0xC4 is ƒ in MacRoman; typed as UTF-8 it would be two bytes and another name.
    return subFolder(vRefNum, dirID, "IMAGES FOLDER \xC4");
}

long getJobFolderFromSpoolerFolder(short vRefNum, long dirID)
{
    return subFolder(vRefNum, dirID, "PRINT JOBS FOLDER \xC4");
}

bool SpoolerFolderExists(short which)
{
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    // Any value but 2 means the first spooler folder.
    return which == 2 ? folderExists(prefs->spooler2VRefNum, prefs->spooler2DirID)
                      : folderExists(prefs->spoolerVRefNum, prefs->spoolerDirID);
}

bool SpoolerImagesFolderExists()
{
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    return folderExists(prefs->imagesVRefNum, prefs->imagesDirID);
}

bool GetJobFolders(const templateInfo& info, JobFolders& folders)
{
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    // With `spooler2DirID` 0, for example, all three ids become -9999 and the result is false.
    if (info.spoolerFolder == 2) {
        const short volume = prefs->spooler2VRefNum;
        folders.jobsVRefNum = folders.imagesVRefNum = folders.unknownJobsVRefNum = volume;
        folders.jobsDirID = getJobFolderFromSpoolerFolder(volume, prefs->spooler2DirID);
        folders.imagesDirID = getImageFolderFromSpoolerFolder(volume, prefs->spooler2DirID);
        folders.unknownJobsDirID = subFolder(volume, prefs->spooler2DirID, "UNKNOWN JOBS FOLDER \xC4");
    } else {
        folders.jobsVRefNum = prefs->jobsVRefNum;
        folders.jobsDirID = prefs->jobsDirID;
        folders.imagesVRefNum = prefs->imagesVRefNum;
        folders.imagesDirID = prefs->imagesDirID;
        folders.unknownJobsVRefNum = prefs->unknownJobsVRefNum;
        folders.unknownJobsDirID = prefs->unknownJobsDirID;
    }
    // The unknown-jobs folder has no part in the result, so its id can be -9999 even on true.
    return folderExists(folders.jobsVRefNum, folders.jobsDirID)
        && folderExists(folders.imagesVRefNum, folders.imagesDirID);
}
