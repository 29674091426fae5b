#include "app/StartUpFolders.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/StartUpSplash.h"
#include "layout/GroupPhotoFiles.h"
#include "layout/StarterTemplates.h"
#include "net/InternetUploadPrefs.h"
#include "orders/PrintLog.h"
#include "print/PrintJobFolders.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/SpoolerFolders.h"
#include "sittings/BackupFolderValidation.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "base/AtomicFile.h"
#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Aliases.h"
#include "files/Folders.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <cstring>
#include <set>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr short kMainImagesAliasID = 4505;

// "MAIN IMAGES FOLDER ƒ" beside the application.
std::string defaultMainImagesFolderPath()
{
    return GetApplicationFolderPath() + "/" + CStr255_AC("MAIN IMAGES FOLDER \xC4").ToUtf8();
}
constexpr short kSpecialImagesAliasID = 4509;

// "ƒ" is MacRoman 0xC4.
void makeFolder(const char* name, short vRefNum, long parentID, FSSpec* out)
{
    createNewFolder(CStr31_AC(name), vRefNum, parentID, out);
}

void status(TView* view, const char* text)
{
    MyStartUpSplashWindowUpdateStatus(view, CStr255_AC::FromUtf8(text));
}

// Whether a folder `name` lies in the application folder.
bool existsBesideApplication(const char* name)
{
    FSSpec item {};
    return FSMakeFSSpec(appvRefNum, appDirID, CStr255_AC(name), &item) == noErr && IsExistingDirectory(&item);
}

// The folder the studio chose (its alias `aliasID`) when its disk is not
// there now (not mounted yet, a server away): the folder's and the disk's
// names for the operator; empty when no alias is stored or its disk is here.
std::string ChosenFolderOnAnAbsentDisk(short aliasID)
{
    AliasHandle alias = ReadAliasHandle(aliasID);
    if (!alias)
        return {};
    std::string path;
    const OSErr err = ResolveAliasToPath(alias, path);
    Str63 folder {}, disk {};
    GetAliasInfo(alias, asiAliasName, folder);
    GetAliasInfo(alias, asiVolumeName, disk);
    DisposeHandle(alias);
    if (err != nsvErr)
        return {};
    return "\"" + CStr255_AC(folder).ToUtf8() + "\" on the disk \"" + CStr255_AC(disk).ToUtf8() + "\"";
}

// Tells, once a run for each folder, that the folder chosen cannot be reached
// and where the day's work goes meanwhile; the choice itself is kept.
void TellOfAbsentDisk(const char* what, const std::string& chosen, const char* standIn)
{
    static std::set<std::string> told;
    if (!told.insert(what).second)
        return;
    const std::string text = std::string("The ") + what + " " + chosen
        + " cannot be reached: is its disk connected? Until it is, the work goes to \"" + standIn
        + "\" beside the application; the folder chosen is kept.";
    DisplayNormalMessage(CStr255_AC::FromUtf8(text).Data());
}

// A folder whose alias did not resolve, while its create switch is on: found
// again on its remembered volume (a zero id counts as the application
// folder), else `defaultName` created beside the application. The folder's
// volume and id go back in vRefNum and dirID; when the folder exists its item
// form goes into `folder` and is saved as alias `aliasID`. True when it was
// found or created and exists.
bool refindOrCreateFolder(short& vRefNum, long& dirID, tmyFSSpec& folder, const char* defaultName, const char* label,
                          short aliasID, TView* statusView, bool keepChoice = false)
{
    if (dirID == 0)
        dirID = appDirID;
    short foundVRefNum = 0;
    bool have = AttemptToFindFolder(vRefNum, &dirID, &folder, foundVRefNum);
    if (have) {
        vRefNum = foundVRefNum;
    } else {
        CStr255_AC labelText(label);
        have = AttemptToCreateDefaultFolder(true, vRefNum, dirID, &folder, CStr255_AC(defaultName), labelText.Data(),
                                            statusView);
    }
    FSSpec item {};
    if (!have || GetFolderFSSpec(vRefNum, dirID, &item) != noErr)
        return false;
    // A folder only standing in for the studio's choice is never saved as it.
    if (keepChoice)
        return true;
    SetItemForm(folder, item);
    SaveFSSpecAsAliasHandle(&item, aliasID);
    return true;
}

// The special images folder: its alias, else found again by its volume, else
// the default folder beside the application, when the preferences allow it.
void validateSpecialImagesFolder(TView* statusView)
{
    status(statusView, "Looking for Special Images Folder…");
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec resolved = ItemFormOf(prefs->specialImagesFolder);
    if (validateIfAliasHandle(&resolved, kSpecialImagesAliasID)) {
        SetItemForm(prefs->specialImagesFolder, resolved);
        prefs->specialVRefNum = resolved.vRefNum;
        prefs->specialDirID = GetFolderDirID(resolved);
        return;
    }
    if (!prefs->createSpecialFolder) {
        DisplayNormalMessage("SPECIAL IMAGES Folder Does NOT Exist!!!");
        return;
    }
    short vRefNum = prefs->specialVRefNum;
    long dirID = prefs->specialDirID;
    refindOrCreateFolder(vRefNum, dirID, prefs->specialImagesFolder, "SPECIAL IMAGES FOLDER \xC4", "SPECIAL IMAGES FOLDER",
                         kSpecialImagesAliasID, statusView);
    prefs->specialVRefNum = vRefNum;
    prefs->specialDirID = SInt32(dirID);
}

// A spooler folder (the second with `second`): its alias, else found again
// or created beside the application when its create switch is on; its
// sub-folders are then made. Without the switch the operator is told, for
// the second folder only when an alias of it is stored.
void validateSpoolerFolderAtStartUp(bool second, TView* statusView)
{
    tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    tmyFSSpec& folder = second ? prefs->spooler2FolderSpec : prefs->spoolerFolderSpec;
    const short aliasID = second ? kSpooler2FolderAliasID : kSpoolerFolderAliasID;
    auto store = [prefs, second](short vRefNum, long dirID) {
        if (second) {
            prefs->spooler2VRefNum = vRefNum;
            prefs->spooler2DirID = SInt32(dirID);
        } else {
            prefs->spoolerVRefNum = vRefNum;
            prefs->spoolerDirID = SInt32(dirID);
        }
    };
    auto makeSubFolders = [second] { second ? createImageAndJobFolders2() : createImageAndJobFolders(); };

    FSSpec resolved = ItemFormOf(folder);
    if (validateIfAliasHandle(&resolved, aliasID)) {
        SetItemForm(folder, resolved);
        store(resolved.vRefNum, GetFolderDirID(resolved));
        makeSubFolders();
        return;
    }
    if ((second ? prefs->createLocalSpooler2Folder : prefs->createLocalSpoolerFolder) == 0) {
        if (!second) {
            DisplayNormalMessage("VORL-PROCESSOR Folder Does NOT Exist!!!");
        } else if (AliasHandle stored = ReadAliasHandle(kSpooler2FolderAliasID)) {
            DisposeHandle(stored);
            DisplayNormalMessage("VORL-PROCESSOR Folder2 Does NOT Exist!!!");
        }
        return;
    }
    const std::string absent = ChosenFolderOnAnAbsentDisk(aliasID);
    short vRefNum = second ? prefs->spooler2VRefNum : prefs->spoolerVRefNum;
    long dirID = second ? prefs->spooler2DirID : prefs->spoolerDirID;
    if (!absent.empty()) {
        TellOfAbsentDisk(second ? "second spooler folder" : "spooler folder", absent, "Vorl-Processor Folder \u0192");
        // The stand-in beside the application (not the absent disk's folder id).
        vRefNum = appvRefNum;
        dirID = appDirID;
    }
    const bool have = refindOrCreateFolder(vRefNum, dirID, folder, "Vorl-Processor Folder \xC4", "SPOOLER FOLDER", aliasID,
                                           statusView, !absent.empty());
    store(vRefNum, dirID);
    if (have && IsExistingDirectory(vRefNum, dirID))
        makeSubFolders();
}

// The internet-upload folder: its alias, else "INTERNET UPLOAD FOLDER"
// beside the application when its record's create switch is on.
void validateUploadFolder()
{
    tFolderFSSpec& folder = getMyInternetUploadPrefs()->uploadFolder;
    if (validateIfAliasHandle(&folder) || !folder.firstFlag)
        return;
    FSSpec made {};
    makeFolder("INTERNET UPLOAD FOLDER", appvRefNum, appDirID, &made);
    FSSpec item {};
    if (made.parID == kUnsetDirID || GetFolderFSSpec(made.vRefNum, made.parID, &item) != noErr)
        return;
    SetItemForm(folder, item);
    SaveFSSpecAsAliasHandle(&folder);
}

// The print log's folder: its alias, else the shared user-data folder
// (made when missing), stored in the log's preferences and kept as the
// alias.
void validateLogFileFolder()
{
    tFolderFSSpec& folder = getMyLogFilePrefs()->saveLogFileFolder;
    if (validateIfAliasHandle(&folder))
        return;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    FSSpec item {};
    if (const OSErr err = FindFolder(kOnSystemDisk, kSharedUserDataFolderType, kCreateFolder, &vRefNum, &dirID);
        err != noErr || GetFolderFSSpec(vRefNum, dirID, &item) != noErr) {
        NSLog("The shared user-data folder cannot be had for the print log (%d)", int(err));
        return;
    }
    SetItemForm(folder, item);
    SaveFSSpecAsAliasHandle(&folder);
}


} // namespace

bool mainImagesFolderIsElsewhere()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec item {};
    if (PathToFSSpec(defaultMainImagesFolderPath(), &item) != noErr || !IsExistingDirectory(&item))
        return true;
    return item.vRefNum != prefs->mainVRefNum || GetFolderDirID(item) != prefs->mainDirID;
}

void validateMainImagesFolder()
{
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec resolved = ItemFormOf(prefs->mainImagesFolder);
    if (validateIfAliasHandle(&resolved, kMainImagesAliasID)) {
        SetItemForm(prefs->mainImagesFolder, resolved);
        prefs->mainVRefNum = resolved.vRefNum;
        prefs->mainDirID = GetFolderDirID(resolved);
        return;
    }
    if (!prefs->createMainFolder) {
        DisplayNormalMessage("MAIN IMAGES FOLDER DOES NOT EXIST!!!!!");
        return;
    }
    const std::string absent = ChosenFolderOnAnAbsentDisk(kMainImagesAliasID);
    if (!absent.empty())
        TellOfAbsentDisk("main images folder", absent, "MAIN IMAGES FOLDER \u0192");
    // The default folder beside the application, with the folders above it.
    const std::string path = defaultMainImagesFolderPath();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        NSLog("The main images folder \"%s\" could not be made: %s", path.c_str(), ec.message().c_str());
    FSSpec item {};
    if (PathToFSSpec(path, &item) != noErr || !IsExistingDirectory(&item)) {
        NSLog("The main images folder \"%s\" is not a folder; nothing stored", path.c_str());
        return;
    }
    prefs->mainVRefNum = item.vRefNum;
    prefs->mainDirID = GetFolderDirID(item);
    // Standing in for the studio's folder, the default is not saved as its choice.
    if (!absent.empty())
        return;
    SetItemForm(prefs->mainImagesFolder, item);
    SaveFSSpecAsAliasHandle(&item, kMainImagesAliasID);
}

bool FindApplicationFolder()
{
    FSSpec item {};
    if (PathToFSSpec(GetApplicationFolderPath(), &item) != noErr)
        return false;
    const long dirID = GetFolderDirID(item);
    if (dirID == kUnsetDirID)
        return false;
    appvRefNum = item.vRefNum;
    appDirID = dirID;
    gPackAppvRefNum = item.vRefNum;
    gPackAppDirID = dirID;
    return true;
}

void MakeWorkingFolders(TView* statusView)
{
    status(statusView, "Initializing Nodes Folder…");
    makeFolder("NODES FOLDER \xC4", appvRefNum, appDirID, &gNodeFSSpec);

    status(statusView, "Initializing Templates Folder…");
    makeFolder("TEMPLATES FOLDER \xC4", appvRefNum, appDirID, &gTemplateFSSpec);
    InstallStarterTemplates();
    makeFolder("CHROMAKEY TEMPLATES FOLDER \xC4", appvRefNum, appDirID, &gTemplateFSSpec2);
    makeFolder("TEST IMAGES FOLDER \xC4", appvRefNum, appDirID, &gTestImagesFSSpec);
    makeFolder("VORL PREFERENCES FOLDER \xC4", appvRefNum, appDirID, &gVorlPrefsFSSpec);

    // The database folder had an older name; a folder of that name alone is
    // taken over under the new one.
    const char* databaseName = "VORL DATABASE FOLDER \xC4";
    const char* oldDatabaseName = "VORL-X SCHOOL DATABASE FOLDER \xC4";
    if (!existsBesideApplication(databaseName) && existsBesideApplication(oldDatabaseName)) {
        FSSpec old {};
        FSMakeFSSpec(appvRefNum, appDirID, CStr255_AC(oldDatabaseName), &old);
        if (const OSErr err = FSpRename(&old, CStr255_AC(databaseName)); err != noErr)
            NSLog("The old database folder could not be renamed (%d)", int(err));
    }
    makeFolder(databaseName, appvRefNum, appDirID, &gSchoolDbFolderFSSpec);

    makeFolder("VORL MISCELLANEOUS FOLDER \xC4", appvRefNum, appDirID, &gMiscellaneousFolder);
    const short miscVRefNum = gMiscellaneousFolder.vRefNum;
    const long miscDirID = gMiscellaneousFolder.parID;
    makeFolder("VORL IMAGE EDITOR FOLDER \xC4", miscVRefNum, miscDirID, &gImageEditorFolder);
    makeFolder("VORL FIRMWARE FOLDER \xC4", miscVRefNum, miscDirID, &gFirmwareFolder);
    makeFolder("VORL CHROMAKEY FOLDER \xC4", miscVRefNum, miscDirID, &gChromaKeyItemsFolder);
    makeFolder("VORL BACKUP APP FOLDER \xC4", miscVRefNum, miscDirID, &gBackupAppFolder);
    makeFolder("VORL SCRIPTS FOLDER \xC4", miscVRefNum, miscDirID, &gScriptFolder);
    makeFolder("VORL LOGOS FOLDER \xC4", miscVRefNum, miscDirID, &gExternalImageFolder);
    makeFolder("VORL CAMERA APP FOLDER \xC4", miscVRefNum, miscDirID, &gCameraAppFSSpec);

    makeFolder("VORL GRAPHICS FOLDER \xC4", appvRefNum, appDirID, &gOverlayFilesFSSpec);
    makeFolder("CUT-OUT FILES", gOverlayFilesFSSpec.vRefNum, gOverlayFilesFSSpec.parID, &gCutOutFilesFSSpec);
    makeFolder("GROUP PHOTO FILES", gOverlayFilesFSSpec.vRefNum, gOverlayFilesFSSpec.parID, &gStaticFilesFSSpec);
    for (short n = 1; n <= 3; ++n)
        createGroupPhotoFile(n);
}

namespace {

std::string pathOfFolder(short vRefNum, long dirID)
{
    std::string path;
    if (dirID == 0 || FSSpecToPath(FSSpec { vRefNum, SInt32(dirID), {} }, path) != noErr)
        path.clear();
    return path;
}

// What writers killed in the middle of a save left behind: the hidden
// temporary files of the preference file, of the spooler's jobs and images,
// and of the backups (in a destination folder and in its sitting folders).
void removeLeftoverTemporaryFiles()
{
    const std::string defaults = UserDefaults::standardUserDefaults().path();
    if (const auto slash = defaults.rfind('/'); slash != std::string::npos && slash > 0)
        RemoveStaleAtomicTemporaries(defaults.substr(0, slash), defaults.substr(slash + 1));

    removeStaleTemporaryJobsOfSpoolers();
    RemoveStaleJobFolders();
    const tPrintServerPrefs* spooler = getMyPrintServerPrefs();
    for (const std::string& folder : { pathOfFolder(spooler->jobsVRefNum, spooler->jobsDirID),
             pathOfFolder(spooler->imagesVRefNum, spooler->imagesDirID) })
        if (!folder.empty())
            RemoveStaleAtomicTemporaries(folder);

    for (short n = 1; n <= 8; ++n) {
        const tBackupFilesStruct* record = getMyBackUpPrefs(n);
        const std::string folder = record ? pathOfFolder(record->destinationFolder.vRefNum, record->destinationFolder.parID)
                                          : std::string();
        if (folder.empty())
            continue;
        RemoveStaleAtomicTemporaries(folder);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (std::error_code kind; entry.is_directory(kind) && !entry.is_symlink(kind))
                RemoveStaleAtomicTemporaries(entry.path().string());
    }
}

} // namespace

void ValidateStartUpFolders(TView* statusView)
{
    status(statusView, "Validating Folders…");
    validateSpoolerFolderAtStartUp(false, statusView);
    validateSpoolerFolderAtStartUp(true, statusView);
    validateBackupFolders(statusView);
    validateMainImagesFolder();
    validateSpecialImagesFolder(statusView);
    validateUploadFolder();
    validatePrintToFileFolder(statusView);
    validateLogFileFolder();
    removeLeftoverTemporaryFiles();
}
