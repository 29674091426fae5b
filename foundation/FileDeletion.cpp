/*
 * Deletes files and folders along two routes. The folder walks read the catalog by index through
 * readFolder, itemCount and readItem, make an FSSpec from the name found, clear the lock and then
 * delete, most of them showing codes as they go. The video functions and deleteFilesInFolderCocoa
 * turn the folder into a path instead and work on a sorted list of its names; those that delete
 * this way drop the catalog's snapshot themselves. The one piece of state kept here is the volume
 * of the main images, which has to be set before the guarded delete can ask about folders on it.
 */
#include "foundation/FileDeletion.h"
#include "base/CLocaleText.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"
#include "foundation/ValidImageFileNames.h"

#include "base/TextUtils.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Sidecar.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr short kFileErrorList = 4100;
constexpr short kDeleteFailedIndex = 12;
constexpr short kProtectedVolumeAlert = 1061;
constexpr short kRefuseItem = 1;

short gMainImagesVRefNum = kUnsetDirID;

// Folders the system makes for itself: never emptied by the guarded delete
// ("\xC4" is the MacRoman "ƒ").
constexpr const char* kProtectedFolderNames[] = {
    "NODES FOLDER \xC4",          "TEMPLATES FOLDER \xC4",    "CHROMAKEY TEMPLATES FOLDER \xC4",
    "VORL GRAPHICS FOLDER \xC4",  "VORL MISCELLANEOUS FOLDER \xC4", "VORL-SPOOLER FOLDER \xC4",
    "Vorl OS-X SpoolFolder",      "VORL-PROCESSOR FOLDER",
};

// A folder spec that carries no name matches nothing in the table, so callers of the guarded
// delete must fill in the name.
bool isProtectedFolderName(const unsigned char* name)
{
    for (const char* protectedName : kProtectedFolderNames)
        if (pstrcomp2(name, CStr255_AC(protectedName)))
            return true;
    return false;
}

bool isOnProtectedVolume(short vRefNum)
{
    return vRefNum == gTemplateFSSpec.vRefNum || vRefNum == getMainImagesVRefNum();
}

bool isDSStore(const unsigned char* name)
{
    return pstrcomp2(name, CStr255_AC(".DS_Store"));
}

// On a locked (vLckdErr) or write-protected (wPrErr) volume the next file would fail in the same
// way, so the walks give up at once; other errors concern one file.
bool stopsWalk(OSErr err)
{
    return err == vLckdErr || err == wPrErr;
}

// The item `name` of folder `dirID` is a symbolic link. A link is never
// walked into, wherever it points.
bool isSymbolicLink(short vRefNum, long dirID, const unsigned char* name)
{
    // The path is examined with lstat, which reports on the link itself where stat would report on
    // its target. An item whose path cannot be made counts as no link.
    FSSpec fileSpec {};
    std::string path;
    if (FSMakeFSSpec(vRefNum, static_cast<SInt32>(dirID), name, &fileSpec) != noErr || FSSpecToPath(fileSpec, path) != noErr)
        return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The folder `dirID` itself; the record's name pointer is cleared.
OSErr readFolder(short vRefNum, long dirID, CInfoPBRec* pb)
{
    // With an empty name the catalog call describes the folder `dirID` and not an item in it. That
    // name is a local, so the record must not keep a pointer to it after the return.
    CStr255_AC empty;
    const OSErr err = myPBGetCatInfoSyncName(vRefNum, dirID, empty, pb);
    pb->hFileInfo.ioNamePtr = nullptr;
    return err;
}

// Indexes start at 1. The record's name pointer is cleared because the loops make a new name
// string on each turn but go on using the same record.
OSErr readItem(short vRefNum, long dirID, short index, CStr255_AC& name, CInfoPBRec* pb)
{
    const OSErr err = myPBGetCatInfoSyncIndex(vRefNum, dirID, index, name, pb);
    pb->hFileInfo.ioNamePtr = nullptr;
    return err;
}

// Take the count before the same record goes to readItem, which overwrites it. When the record
// says zero, the answer of GetSpecialNumberOfFiles is used.
short itemCount(short vRefNum, long dirID, const CInfoPBRec& folder)
{
    const short count = static_cast<short>(folder.dirInfo.ioDrNmFls);
    return count ? count : GetSpecialNumberOfFiles(vRefNum, dirID);
}

// Without a name the spec stands for the folder `dirID` itself. With one, the parent's id gives
// the item form of an entry, and the entry's own id gives the folder-id form carrying its name.
FSSpec folderIdForm(short vRefNum, long dirID, const unsigned char* name = nullptr)
{
    FSSpec fileSpec { vRefNum, static_cast<SInt32>(dirID), {} };
    if (name)
        std::memcpy(fileSpec.name, CStr63_AC(name).Data(), sizeof fileSpec.name);
    return fileSpec;
}

// Unlocks and deletes the item without messages; the last code.
OSErr quietDelete(const FSSpec& fileSpec)
{
    // The lock has to go first, because the file manager refuses to delete a locked file; when it
    // cannot be cleared the delete is not tried.
    const OSErr err = FSpRstFLock(&fileSpec);
    if (err != noErr)
        return err;
    return FSpDelete(&fileSpec);
}

// Removes an entry of a folder by path, as the platform's file manager
// does: a folder with everything in it; a symbolic link itself, never what
// it points at. The entry's sidecar goes with it.
void removeItemAtPath(const std::string& path)
{
    // lstat keeps a link to a folder out of the S_ISDIR branch, so the link is removed and its
    // target stays. For an entry that does not exist the function ends here, before the sidecar is
    // touched.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    std::error_code ignored;
    if (S_ISDIR(info.st_mode)) {
        // remove_all does not follow links found inside the folder either. The overloads with an
        // error code do not throw on a failed removal, so the steps after them still run.
        fs::remove_all(path, ignored);
        NoteFolderDeleted(path);
    } else {
        fs::remove(path, ignored);
    }
    DeleteSidecarOf(path);
}

// The names of a folder's entries in a stable order (sidecars are never
// entries of their own).
std::vector<std::string> listEntries(const std::string& folderPath)
{
    // The names are gathered in full before a caller deletes something, so deletions cannot
    // disturb the iterator. A folder that cannot be read gives an empty list; an error on the way
    // ends it at the names read so far.
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folderPath, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!IsSidecarName(name))
            names.push_back(std::move(name));
    }
    // The order is by byte value, so "B.mp4" comes before "a.mp4". DeleteVideoFilesInFolder
    // depends on it for which video is the first.
    std::sort(names.begin(), names.end());
    return names;
}

QString folderPathOf(FSSpec folder)
{
    // Clearing the length byte makes the path that of the folder `parID`, whatever name the spec
    // carried. The parameter is a copy, so the caller's spec is unchanged.
    folder.name[0] = 0;
    return FSSpecToNSStringPath(folder);
}

bool hasVideoExtension(const std::string& name)
{
    // The text after the last dot decides: "clip.MP4" is a video, "clip.mp4.jpg" and a bare "mp4"
    // are not.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    return EqualsIgnoringAsciiCase(std::string_view(name).substr(dot + 1), "mp4");
}

// The name-prefix match: `name` begins with `prefix` (both upper-cased) and
// the prefix is followed by the end of the name or by a character that is
// not a digit, so "IMG_0012" takes "IMG_0012.JPG" but not "IMG_00120.JPG".
bool matchesPrefix(const CStr255_AC& upperName, const CStr255_AC& upperPrefix)
{
    // Both strings must have gone through UpperString already. An empty prefix takes the names
    // that do not begin with a digit.
    const std::string_view name = upperName.Bytes();
    const std::string_view prefix = upperPrefix.Bytes();
    if (!name.starts_with(prefix))
        return false;
    return name.size() == prefix.size() || !std::isdigit(static_cast<unsigned char>(name[prefix.size()]));
}

// The first two walks leave invisible files alone except ".DS_Store". AllFiles and FinishedFiles
// take them too, but FinishedFiles spares files that are open or marked as temporary.
enum class FileWalk { VisibleFiles, ValidImageFiles, AllFiles, FinishedFiles };

// The file walks of deleteAllFilesInFolder and its variants.
short deleteFilesOfFolder(FSSpec folder, FileWalk walk, const char* folderFailure)
{
    CInfoPBRec pb;
    OSErr err = readFolder(folder.vRefNum, folder.parID, &pb);
    if (err != noErr) {
        DisplayNormalMessage(folderFailure);
        if (walk != FileWalk::AllFiles && walk != FileWalk::FinishedFiles) {
            char cName[256] = { 0 };
            ptocStrcpy(cName, folder.name);
            char text[512];
            std::snprintf(text, sizeof text, "FSSpec MAY NOT Exist for:\rvRefNum: %i\rDirID: %i\rfilename: %s", folder.vRefNum,
                          static_cast<int>(folder.parID), cName);
            DisplayNormalMessage(text);
        }
        return err;
    }
    for (short index = itemCount(folder.vRefNum, folder.parID, pb); index >= 1; --index) {
        CStr255_AC name;
        if (readItem(folder.vRefNum, folder.parID, index, name, &pb) != noErr || IsFolder(&pb))
            continue;
        FSSpec fileSpec {};
        const bool allFiles = walk == FileWalk::AllFiles || walk == FileWalk::FinishedFiles;
        // Tested before visibility, so a file in use is spared whether it is visible or not.
        if (walk == FileWalk::FinishedFiles
            && ((pb.hFileInfo.ioFlAttrib & kioFlAttribFileOpenMask) || myFSSpecIsTempFSSpec(pb.hFileInfo.ioFlFndrInfo)))
            continue;
        if (!IsVisible(&pb) && !allFiles) {
            if (isDSStore(name) && FSMakeFSSpec(folder.vRefNum, folder.parID, name, &fileSpec) == noErr)
                err = quietDelete(fileSpec);
            continue;
        }
        err = FSMakeFSSpec(folder.vRefNum, folder.parID, name, &fileSpec);
        displayFileResultCode(err);
        if (walk == FileWalk::ValidImageFiles && !isValidFileForHere(name))
            continue;
        err = FSpRstFLock(&fileSpec);
        displayFileResultCode(err);
        if (err != noErr) {
            DisplayNormalMessage("Unable to FSpRstFLock");
            if (stopsWalk(err)) {
                DisplayNormalMessage("err==vLckdErr || err==wPrErr");
                return err;
            }
        }
        err = FSpDelete(&fileSpec);
        displayFileResultCode(err);
        if (err != noErr)
            DisplayNormalMessage("Unable to FSpDelete");
    }
    return err;
}

} // namespace

short getMainImagesVRefNum()
{
    return gMainImagesVRefNum;
}

void setMainImagesVRefNum(short vRefNum)
{
    gMainImagesVRefNum = vRefNum;
}

short myFSpDelete(FSSpec* fileSpec)
{
    const OSErr err = FSpDelete(fileSpec);
    displayFileResultCode(err);
    if (err == noErr)
        return err;
    char text[128];
    std::snprintf(text, sizeof text, "Problem with FSpDelete! Error Code = %i", err);
    if (err == dupFNErr)
        DisplayNormalMessage(kFileErrorList, kDeleteFailedIndex);
    DisplayNormalMessage(text);
    return err;
}

short specialDeleteAllFilesInFolder(FSSpec folder)
{
    // The recursion comes through this test as well, so a protected folder deep in the tree is
    // refused even when the walk began above it.
    if (isProtectedFolderName(folder.name)) {
        DisplayNormalMessage("Attempting to delete files from a folder created by VORL-2000; this in NOT allowed, please call Quintelo!!!");
        return -1;
    }
    CInfoPBRec pb;
    OSErr err = readFolder(folder.vRefNum, folder.parID, &pb);
    if (err != noErr)
        return err;
    // This asks again for each sub-folder, as they share the volume. ParamText supplies the
    // folder's name to the alert and must come before it.
    if (isOnProtectedVolume(folder.vRefNum)) {
        const unsigned char empty[1] = { 0 };
        ParamText(folder.name, empty, empty, empty);
        if (myMacAppAlert(kProtectedVolumeAlert, nullptr) == kRefuseItem)
            return -1;
    }

    for (short index = itemCount(folder.vRefNum, folder.parID, pb); index >= 1; --index) {
        CStr255_AC name;
        if (readItem(folder.vRefNum, folder.parID, index, name, &pb) != noErr)
            continue;
        if (IsFolder(&pb)) {
            if (isSymbolicLink(folder.vRefNum, folder.parID, name))
                continue;
            // The spec starts in item form because GetFolderDirID needs the parent's id and the
            // name to find the sub-folder. The sub-folder's own id then replaces the parent's, and
            // the name stays for the test of protected names.
            FSSpec sub = folderIdForm(folder.vRefNum, folder.parID, name);
            sub.parID = static_cast<SInt32>(GetFolderDirID(sub));
            // A refusal (-1) or an error inside a sub-folder only lands in `err`; the walk goes on
            // with the next item.
            err = specialDeleteAllFilesInFolder(sub);
            continue;
        }
        if (!IsVisible(&pb))
            continue;
        FSSpec fileSpec {};
        err = FSMakeFSSpec(folder.vRefNum, folder.parID, name, &fileSpec);
        displayFileResultCode(err);
        err = FSpRstFLock(&fileSpec);
        displayFileResultCode(err);
        if (stopsWalk(err))
            return err;
        err = FSpDelete(&fileSpec);
        displayFileResultCode(err);
    }
    return err;
}

short deleteAllFilesInSubFolders(FSSpec folder)
{
    CInfoPBRec pb;
    OSErr err = readFolder(folder.vRefNum, folder.parID, &pb);
    if (err != noErr)
        return err;
    const short count = itemCount(folder.vRefNum, folder.parID, pb);
    // Counting upwards works here because nothing directly in this folder is deleted, so its
    // indexes do not move.
    for (short index = 1; index <= count; ++index) {
        CStr255_AC name;
        err = readItem(folder.vRefNum, folder.parID, index, name, &pb);
        if (err != noErr || !IsFolder(&pb) || !IsVisible(&pb) || isSymbolicLink(folder.vRefNum, folder.parID, name))
            continue;
        FSSpec sub = folderIdForm(folder.vRefNum, folder.parID, name);
        sub.parID = static_cast<SInt32>(GetFolderDirID(sub));
        err = specialDeleteAllFilesInFolder(sub);
    }
    return err;
}

short deleteAllFilesInFolder(FSSpec folder)
{
    return deleteFilesOfFolder(folder, FileWalk::VisibleFiles,
                               "Inside deleteAllFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec");
}

short deleteAllValidImageFilesInFolder(FSSpec folder)
{
    return deleteFilesOfFolder(folder, FileWalk::ValidImageFiles,
                               "Inside deleteAllValidImageFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec");
}

short deleteAllVisAndInvisFilesInFolder(FSSpec folder)
{
    return deleteFilesOfFolder(folder, FileWalk::AllFiles,
                               "Inside deleteAllVisAndInvisFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec");
}

short deleteAllFinishedFilesInFolder(FSSpec folder)
{
    return deleteFilesOfFolder(folder, FileWalk::FinishedFiles,
                               "Inside deleteAllFinishedFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec");
}

short deleteFileInFolder(FSSpec fileSpec)
{
    CStr255_AC wanted(fileSpec.name);
    UpperString(wanted.Data(), true);
    CInfoPBRec pb;
    OSErr err = readFolder(fileSpec.vRefNum, fileSpec.parID, &pb);
    if (err != noErr)
        return err;
    for (short index = itemCount(fileSpec.vRefNum, fileSpec.parID, pb); index >= 1; --index) {
        CStr255_AC name;
        if (readItem(fileSpec.vRefNum, fileSpec.parID, index, name, &pb) != noErr || IsFolder(&pb) || !IsVisible(&pb))
            continue;
        FSSpec file {};
        err = FSMakeFSSpec(fileSpec.vRefNum, fileSpec.parID, name, &file);
        displayFileResultCode(err);
        CStr255_AC upperName(name);
        UpperString(upperName.Data(), true);
        if (!matchesPrefix(upperName, wanted))
            continue;
        err = FSpRstFLock(&file);
        displayFileResultCode(err);
        if (stopsWalk(err))
            return err;
        err = FSpDelete(&file);
        displayFileResultCode(err);
    }
    return err;
}

void deleteFilesInFolderCocoa(FSSpec folder)
{
    CocoaContext context;
    const QString folderPath = folderPathOf(folder);
    if (folderPath.isNull())
        return;
    const std::string base = folderPath.toStdString();
    for (const std::string& name : listEntries(base)) {
        const std::string fullPath = base + "/" + name;
        NSLog("fullPath = %s", fullPath.c_str());
        removeItemAtPath(fullPath);
    }
    // The entries went by path and not through FSpDelete, so the catalog's snapshot of the folder
    // is dropped once they are gone.
    DropCatalogSnapshot(base);
}

short DeleteFolderIfEmpty(FSSpec folder)
{
    CInfoPBRec pb;
    const OSErr err = readFolder(folder.vRefNum, folder.parID, &pb);
    // A folder that still holds items stays and the answer is noErr, so noErr alone does not mean
    // that the folder is gone.
    if (err != noErr || pb.dirInfo.ioDrNmFls != 0)
        return err;
    return quietDelete(folderIdForm(folder.vRefNum, folder.parID));
}

short DeleteFolderAndContents(FSSpec folder)
{
    CInfoPBRec pb;
    if (readFolder(folder.vRefNum, folder.parID, &pb) == noErr) {
        // The codes of single files are dropped. What stays behind shows in the final delete,
        // which fails on a folder that is not empty.
        for (short index = static_cast<short>(pb.dirInfo.ioDrNmFls); index >= 1; --index) {
            CStr255_AC name;
            if (readItem(folder.vRefNum, folder.parID, index, name, &pb) != noErr || IsFolder(&pb))
                continue;
            if (!IsVisible(&pb) && !isDSStore(name))
                continue;
            FSSpec fileSpec {};
            if (FSMakeFSSpec(folder.vRefNum, folder.parID, name, &fileSpec) == noErr)
                quietDelete(fileSpec);
        }
    }
    return quietDelete(folderIdForm(folder.vRefNum, folder.parID));
}

short DeleteEmptyFoldersInFolder(FSSpec folder)
{
    CInfoPBRec pb;
    OSErr err = readFolder(folder.vRefNum, folder.parID, &pb);
    if (err != noErr)
        return err;
    for (short index = static_cast<short>(pb.dirInfo.ioDrNmFls); index >= 1; --index) {
        CStr255_AC name;
        if (readItem(folder.vRefNum, folder.parID, index, name, &pb) != noErr)
            break;
        if (!IsFolder(&pb) || !IsVisible(&pb) || isSymbolicLink(folder.vRefNum, folder.parID, name))
            continue;
        const FSSpec sub = folderIdForm(folder.vRefNum, folder.parID, name); // item form of the sub-folder
        // Depth first: with empty folders A/B/C, C goes before B and B before A, all in one call.
        // The recursion needs the sub-folder's own id (ioDrDirID), while `sub` keeps the parent's
        // id and the name for the delete below, which fails quietly if something is left inside.
        if (pb.dirInfo.ioDrNmFls != 0)
            DeleteEmptyFoldersInFolder(folderIdForm(folder.vRefNum, pb.dirInfo.ioDrDirID, name));
        err = quietDelete(sub);
    }
    return err;
}

short DeleteVideoFilesInFolder(FSSpec folder)
{
    CocoaContext context;
    const QString folderPath = folderPathOf(folder);
    NSLog("my Folder path to delete videos from is %s", qUtf8Printable(folderPath));
    if (folderPath.isNull())
        return 0;
    const std::string base = folderPath.toStdString();
    const std::vector<std::string> names = listEntries(base);
    for (std::size_t i = 0; i < names.size(); ++i) {
        NSLog("2014-09-02 [myFilesInfFolder objectAtIndex:%i] = %s", static_cast<int>(i), names[i].c_str());
        if (!hasVideoExtension(names[i]))
            continue;
        // The picture's name is the whole video name plus ".jpg", so "clip.mp4" goes with
        // "clip.mp4.jpg". The loop then ends, and further videos stay.
        removeItemAtPath(base + "/" + names[i]);
        removeItemAtPath(base + "/" + names[i] + ".jpg");
        break;
    }
    DropCatalogSnapshot(base);
    return 0;
}

bool doesFolderHaveVideoFiles(FSSpec folder)
{
    CocoaContext context;
    const QString folderPath = folderPathOf(folder);
    NSLog("my Folder path to check %s", qUtf8Printable(folderPath));
    if (folderPath.isNull())
        return false;
    for (const std::string& name : listEntries(folderPath.toStdString()))
        if (hasVideoExtension(name))
            return true;
    return false;
}
