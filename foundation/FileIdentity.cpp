/*
 * Turns FSSpecs (volume, parent folder ID, short name) into answers about the items on disk:
 * whether they exist, what they are called, how many lie in a folder, and their Finder flags, type
 * and creator. Catalog questions end in readCatalog, which reads one item by name, by index or as
 * the folder itself; the searches and counts are loops over its indexes. Names too long for an
 * FSSpec take another path, through an FSRef and a full path back to an FSSpec. The template and
 * node look-ups also depend on folder specs kept elsewhere and on the sub-folder name held here,
 * so those must be set first. Result codes become operator messages through one table.
 */
#include "foundation/FileIdentity.h"
#include "foundation/NumberedFiles.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"
#include "foundation/MenuHelpers.h"
#include "foundation/Messages.h"
#include "foundation/StringUtilities.h"

#include "base/PathComponent.h"
#include "base/TextUtils.h"
#include "files/CFSSpec_AC.h"
#include "files/FSRef.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "files/Volumes.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"

#include <QCollator>
#include <QDir>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Set to 1 by GetSpecialNumberOfFiles and not set back to 0 in this code.
short gUsedSpecialGetNumOfFiles = 0;

namespace {

constexpr short kFileErrorList = 4100;
constexpr short kFlushFailedIndex = 9;
// The entry checkFileError falls back on when the table has no line for a code.
constexpr short kOtherFileErrorIndex = 32;
constexpr OSType kUnknownCreator = MakeOSType("????");
constexpr OSType kTempType = MakeOSType("tmp?");

// Empty until the setter is called. IsExistingTemplateFile2 looks for a folder of this name as its
// last resort.
CStr255_AC gChromaKeyTemplateSubFolderName;

// An index must not be 0, because listedFileErrorIndex returns 0 to mean "not listed".
struct FileErrorEntry {
    OSErr code;
    short index;
};

// File-system codes and the entries of list 4100 that explain them.
constexpr FileErrorEntry kFileErrorTable[] = {
    { dskFulErr, 18 }, { nsvErr, 24 },   { ioErr, 23 },     { bdNamErr, 16 },  { fnOpnErr, 22 },
    { tmfoErr, 28 },   { fnfErr, 21 },   { wPrErr, 30 },    { fLckdErr, 20 },  { vLckdErr, 29 },
    { dupFNErr, 19 },  { opWrErr, 25 },  { paramErr, 26 },  { rfNumErr, 27 },  { wrPermErr, 31 },
    { dirNFErr, 17 },  { afpAccessDenied, 14 }, { -5025, 15 },
};

// 0 for codes the table does not list.
short listedFileErrorIndex(short err)
{
    for (const FileErrorEntry& entry : kFileErrorTable)
        if (entry.code == err)
            return entry.index;
    return 0;
}

// One catalog read: by name (index 0), by index, or the folder itself (-1).
// `name` is the name asked for and receives the item's name.
OSErr readCatalog(short vRefNum, long dirID, short index, unsigned char* name, CInfoPBRec* pb)
{
    // The block keeps this pointer after the call, so the buffer must live as long as anyone reads
    // ioNamePtr. It must also have room for a full Str255, since the read writes the item's name
    // into it.
    pb->hFileInfo.ioNamePtr = name;
    pb->hFileInfo.ioVRefNum = vRefNum;
    pb->hFileInfo.ioFDirIndex = index;
    pb->hFileInfo.ioDirID = static_cast<SInt32>(dirID);
    return PBGetCatInfoSync(pb);
}

// A read by name that leaves the caller's name as it was.
OSErr readByName(short vRefNum, long dirID, const unsigned char* name, CInfoPBRec* pb)
{
    // The read writes the name it found back into its buffer, hence the copy. Length byte plus
    // text is copied: a name of 2 characters takes 3 bytes. A null name is read as an empty one.
    Str255 buffer = { 0 };
    if (name)
        std::memcpy(buffer, name, static_cast<std::size_t>(name[0]) + 1);
    const OSErr err = readCatalog(vRefNum, dirID, 0, buffer, pb);
    // The buffer ends with this function, so the pointer to it is cleared before the block goes
    // back. IsInvisibleFile therefore answers false for a block filled here.
    pb->hFileInfo.ioNamePtr = nullptr;
    return err;
}

// The folder (vRefNum, dirID) itself.
OSErr readFolder(short vRefNum, long dirID, CInfoPBRec* pb)
{
    Str255 name = { 0 };
    const OSErr err = readCatalog(vRefNum, dirID, -1, name, pb);
    pb->hFileInfo.ioNamePtr = nullptr;
    return err;
}

CStr255_AC upperCased(CStr255_AC s)
{
    // The string came in by value, so upper-casing it in place leaves the caller's string alone.
    UpperString(s.Data(), true);
    return s;
}

// A reference to the folder that holds the item an FSSpec names. An FSSpec whose
// parent is the volume root's parent names a volume root: it is used as it
// stands.
OSErr folderRefOfItem(const FSSpec& fileSpec, FSRef* folderRef, bool tellRoot)
{
    if (fileSpec.parID == fsRtParID) {
        if (tellRoot)
            NSLog("GetValidFileFSSpec = Must Be At ROOT Level!!!");
        return FSpMakeFSRef(&fileSpec, folderRef);
    }
    // The parent's ID with an empty name stands for the parent folder itself, not for an item in
    // it.
    const FSSpec folder { fileSpec.vRefNum, fileSpec.parID, {} };
    return FSpMakeFSRef(&folder, folderRef);
}

// The format must take exactly one long, as "%ld" does. Text beyond 255 characters is cut off by
// snprintf.
void showFormatted(const char* format, long value)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    DisplayNormalMessage(text);
}

} // namespace

CStr255_AC getChromaKeyTemplateSubFolderName()
{
    return gChromaKeyTemplateSubFolderName;
}

void setChromaKeyTemplateSubFolderName(const CStr255_AC& name)
{
    gChromaKeyTemplateSubFolderName = name;
}

// ---- Identity and conversion -------------------------------------------

namespace {

// One conversion for both folder types, which need only have vRefNum, parID and name. The copy
// takes sizeof item.name bytes whatever the length of the name, so the buffer behind name must be
// at least that large.
template <typename Folder>
FSSpec itemFormOf(const Folder& folder)
{
    FSSpec item { folder.vRefNum, folder.parID, {} };
    std::memcpy(item.name, folder.name.Data(), sizeof item.name);
    return item;
}

template <typename Folder>
void setItemForm(Folder& folder, const FSSpec& item)
{
    folder.vRefNum = item.vRefNum;
    folder.parID = item.parID;
    folder.name = CStr63_AC(item.name);
}

} // namespace

void SetItemForm(tmyFSSpec& folder, const FSSpec& item)
{
    setItemForm(folder, item);
}

void SetItemForm(tFolderFSSpec& folder, const FSSpec& item)
{
    setItemForm(folder, item);
}

FSSpec ItemFormOf(const tmyFSSpec& folder)
{
    return itemFormOf(folder);
}

FSSpec ItemFormOf(const tFolderFSSpec& folder)
{
    return itemFormOf(folder);
}

// Answers the ID the catalog holds for the named item; for a folder, that is the value to use as
// parID for the items inside it. A failed read gives kUnsetDirID, which callers must test for, as
// selectedAValidFolder does.
long GetFolderDirID(FSSpec fileSpec)
{
    CInfoPBRec pb;
    const OSErr err = readByName(fileSpec.vRefNum, fileSpec.parID, fileSpec.name, &pb);
    if (err != noErr) {
        NSLog("GetFolderDirID failed with error code = [%i] = [0x%02x]", err, static_cast<unsigned short>(err));
        return kUnsetDirID;
    }
    return pb.hFileInfo.ioDirID;
}

// Looks at the folder that holds the item: its name replaces fileSpec.name and its parent's ID is
// returned, while fileSpec.parID stays as it was. On failure the result is -1 and fileSpec is
// unchanged.
long GetParIDFromDirID(FSSpec& fileSpec)
{
    CInfoPBRec pb;
    Str255 name = { 0 };
    if (readCatalog(fileSpec.vRefNum, fileSpec.parID, -1, name, &pb) != noErr)
        return -1;
    const CStr63_AC folderName(name);
    std::memcpy(fileSpec.name, folderName.Data(), sizeof fileSpec.name);
    return pb.dirInfo.ioDrParID;
}

// Moves the spec one level up, so that it names the folder that held the item. An item in folder
// 20, called "Shots" and lying in folder 7, becomes parID 7 with the name "Shots". Repeated calls
// climb further; a failed read leaves the spec as it was.
OSErr GetParFSSpecInfoFromFSSpec(FSSpec& fileSpec)
{
    CInfoPBRec pb;
    Str255 name = { 0 };
    const OSErr err = readCatalog(fileSpec.vRefNum, fileSpec.parID, -1, name, &pb);
    if (err != noErr)
        return err;
    const CStr63_AC folderName(name);
    std::memcpy(fileSpec.name, folderName.Data(), sizeof fileSpec.name);
    fileSpec.parID = pb.dirInfo.ioDrParID;
    return noErr;
}

OSErr GetFolderFSSpec(short vRefNum, long dirID, FSSpec* out)
{
    CInfoPBRec pb;
    // A null output joins the failed reads here, and both give -1. The read also proves that the
    // folder exists before a spec is made for it.
    OSErr err = out ? readFolder(vRefNum, dirID, &pb) : OSErr(paramErr);
    if (err != noErr) {
        NSLog("GetFolderFSSpec failed with error code = [0x%02x]", static_cast<unsigned short>(err));
        return -1;
    }
    // An empty name makes the folder itself, in item form.
    const unsigned char empty[1] = { 0 };
    return FSMakeFSSpec(vRefNum, static_cast<SInt32>(dirID), empty, out);
}

// Gives the name of the folder that holds the item; the spec's own name plays no part. When the
// folder can't be read the name comes back empty, so a caller can tell failure by that.
void getFolderName(CFSSpec_AC fileSpec, CStr255_AC& name)
{
    CInfoPBRec pb;
    Str255 folderName = { 0 };
    if (readCatalog(fileSpec.vRefNum, fileSpec.parID, -1, folderName, &pb) != noErr)
        folderName[0] = 0;
    name = CStr255_AC(folderName);
}

CStr255_AC getFolderName(CFSSpec_AC fileSpec)
{
    CStr255_AC name;
    getFolderName(fileSpec, name);
    return name;
}

bool compareFSSpec(FSSpec a, FSSpec b)
{
    // Compares the stored fields without asking the disk, so two specs that reach one folder by
    // different forms count as different.
    return a.vRefNum == b.vRefNum && a.parID == b.parID && CStr63_AC(a.name) == CStr63_AC(b.name);
}

// ---- Existence ----------------------------------------------------------

bool IsExistingFileNew(FSSpec& fileSpec)
{
    // The item's long name is looked up in the folder of the spec. With create and giveSpec both
    // false, the look-up makes no file and writes back no spec.
    FSSpec copy = fileSpec;
    return GetValidFileFSSpec(GetFullFileName(&fileSpec), &copy, false, false) == noErr;
}

bool IsExistingFSSpecLow(FSSpec* fileSpec)
{
    return fileSpec && IsExistingFileNew(*fileSpec);
}

bool IsExistingFile(FSSpec* fileSpec)
{
    // An empty name names no file here and is refused. IsExistingDirectory reads the same empty
    // name as the folder parID itself.
    if (!fileSpec || fileSpec->name[0] == 0)
        return false;
    CInfoPBRec pb;
    return readByName(fileSpec->vRefNum, fileSpec->parID, fileSpec->name, &pb) == noErr;
}

bool IsExistingDirectory(FSSpec* fileSpec)
{
    if (!fileSpec)
        return false;
    if (fileSpec->name[0] == 0)
        return IsExistingDirectory(fileSpec->vRefNum, fileSpec->parID);
    CInfoPBRec pb;
    return readByName(fileSpec->vRefNum, fileSpec->parID, fileSpec->name, &pb) == noErr;
}

bool IsExistingDirectory(short vRefNum, long dirID)
{
    CInfoPBRec pb;
    return readFolder(vRefNum, dirID, &pb) == noErr;
}

bool IsExistingDirectoryLow(short vRefNum, long dirID)
{
    return IsExistingDirectory(vRefNum, dirID);
}

// Template names typed on a Mac match however the files are cased on disk.
bool IsExistingFileIgnoringCase(FSSpec* fileSpec)
{
    if (!fileSpec)
        return false;
    // The exact name is tried first, which spares the walk through the whole folder when the case
    // already matches.
    if (IsExistingFile(fileSpec))
        return true;
    if (fileSpec->name[0] == 0)
        return false;
    CInfoPBRec pb;
    if (readFolder(fileSpec->vRefNum, fileSpec->parID, &pb) != noErr)
        return false;
    const CStr255_AC wanted = upperCased(CStr255_AC(fileSpec->name));
    // Taken out before the loop, because each read below overwrites the block. The index is a
    // short, so the loop stops at 32767 even when the folder holds more.
    const long count = pb.dirInfo.ioDrNmFls;
    for (long index = 1; index <= count && index <= 32767; ++index) {
        Str255 name = { 0 };
        if (readCatalog(fileSpec->vRefNum, fileSpec->parID, static_cast<short>(index), name, &pb) != noErr)
            continue;
        // Folders are passed over, and so are names of more than 63 characters, which would not
        // fit the name field written below.
        if ((pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0 || name[0] > 63)
            continue;
        if (upperCased(CStr255_AC(name)) == wanted) {
            // The spec takes on the name as it is on disk: asked for "LOGO.TIF" with "Logo.tif" in
            // the folder, both compare as "LOGO.TIF" and the spec leaves with "Logo.tif".
            std::memcpy(fileSpec->name, name, static_cast<std::size_t>(name[0]) + 1);
            return true;
        }
    }
    return false;
}

bool IsExistingTemplateFile(FSSpec* fileSpec)
{
    if (!fileSpec)
        return false;
    // The caller's volume and folder are replaced by those of the template folder, and stay
    // replaced when the file is not found.
    fileSpec->vRefNum = gTemplateFSSpec.vRefNum;
    fileSpec->parID = gTemplateFSSpec.parID;
    return IsExistingFileIgnoringCase(fileSpec);
}

bool IsExistingNodeFile(FSSpec* fileSpec)
{
    if (!fileSpec)
        return false;
    // The same redirection as for templates, to the node folder, but without the second search
    // that ignores case.
    fileSpec->vRefNum = gNodeFSSpec.vRefNum;
    fileSpec->parID = gNodeFSSpec.parID;
    return IsExistingFile(fileSpec);
}

bool IsExistingTemplateFile2(FSSpec* fileSpec)
{
    if (!fileSpec || fileSpec->name[0] == 0)
        return false;
    // Three places in turn: the exact name where the spec points, the same folder ignoring case,
    // then the chosen sub-folder of gTemplateFSSpec2. The first hit wins and the spec points at
    // it.
    if (IsExistingFile(fileSpec))
        return true;
    const FSSpec given = *fileSpec;
    // A parent ID of 0 names no particular folder to walk, so that search is skipped.
    if (fileSpec->parID != 0 && IsExistingFileIgnoringCase(fileSpec))
        return true;
    *fileSpec = given;
    // From here on the spec points into the sub-folder, also when the answer is false; a caller
    // that needs the old place must keep a copy.
    const long subFolder = findFolder(gTemplateFSSpec2, getChromaKeyTemplateSubFolderName());
    fileSpec->vRefNum = gTemplateFSSpec2.vRefNum;
    fileSpec->parID = static_cast<SInt32>(subFolder);
    return IsExistingFileIgnoringCase(fileSpec);
}

// ---- Counts -------------------------------------------------------------

short GetNumberOfFilesInDirectory(short vRefNum, long dirID)
{
    CInfoPBRec pb;
    if (readFolder(vRefNum, dirID, &pb) != noErr)
        return 0;
    // This is the folder's own item count, so sub-folders and invisible items are in it; nothing
    // is walked. An unreadable folder counts as 0.
    return static_cast<short>(pb.dirInfo.ioDrNmFls);
}

short GetNumberOfFilesInDirectory(FSSpec folder)
{
    return GetNumberOfFilesInDirectory(folder.vRefNum, folder.parID);
}

namespace {

// Visible items of a folder that are files (wantFolders false) or folders,
// read from the valence down to 1; unreadable indexes are skipped.
short countVisible(short vRefNum, long dirID, bool wantFolders)
{
    CInfoPBRec pb;
    if (readFolder(vRefNum, dirID, &pb) != noErr)
        return 0;
    short count = 0;
    // The count is read once, when the loop starts, so reusing the block for each item does no
    // harm.
    for (short index = static_cast<short>(pb.dirInfo.ioDrNmFls); index >= 1; --index) {
        Str255 name = { 0 };
        if (readCatalog(vRefNum, dirID, index, name, &pb) != noErr)
            continue;
        if (IsVisible(&pb) && IsFolder(&pb) == wantFolders)
            ++count;
    }
    return count;
}

} // namespace

short GetNumberOfFilesOnly(short vRefNum, long dirID)
{
    return countVisible(vRefNum, dirID, false);
}

short GetNumberOfFolders(short vRefNum, long dirID)
{
    return countVisible(vRefNum, dirID, true);
}

// Counts visible files and folders together. It does not ask for the folder's item count but walks
// until the first index that can't be read, so one unreadable item ends the count where
// countVisible would go on.
short GetSpecialNumberOfFiles(short vRefNum, long dirID)
{
    gUsedSpecialGetNumOfFiles = 1;
    short count = 0;
    CInfoPBRec pb;
    // A folder with more than 32767 items ends the walk too: the short wraps from 32767 to -32768
    // and fails the test. The other searches by index stop in the same way.
    for (short index = 1; index > 0; ++index) {
        Str255 name = { 0 };
        if (readCatalog(vRefNum, dirID, index, name, &pb) != noErr)
            break;
        if (IsVisible(&pb))
            ++count;
    }
    return count;
}

OSErr myGetTotalItemsInDirectory(short vRefNum, long dirID, CStr255_AC& name, short& total, short& files,
                                 short& visibleFiles, short& folders)
{
    // The outputs are cleared first, so they read 0 after an early return. A folder with one
    // sub-folder and four files, one of them invisible, gives total 5, files 4, visibleFiles 3 and
    // folders 1.
    total = files = visibleFiles = folders = 0;
    CInfoPBRec pb;
    OSErr err = myPBGetCatInfoSyncName(vRefNum, dirID, name, &pb);
    pb.hFileInfo.ioNamePtr = nullptr;
    if (err != noErr)
        return err;
    if (!IsFolder(&pb))
        return errFSNotAFolder;
    // The folder's ID and count must be saved now, since the loop reuses the block. An empty name
    // stands for the folder dirID itself, otherwise for the item of that name in it.
    const long folderID = pb.dirInfo.ioDrDirID;
    total = static_cast<short>(pb.dirInfo.ioDrNmFls);
    for (short index = 1; index <= total; ++index) {
        Str255 itemName = { 0 };
        err = readCatalog(vRefNum, folderID, index, itemName, &pb);
        // An unreadable item stays in total but enters neither files nor folders, so the two need
        // not add up to total.
        if (err != noErr)
            continue;
        if (IsFolder(&pb)) {
            ++folders;
        } else {
            ++files;
            if (IsVisible(&pb))
                ++visibleFiles;
        }
    }
    return err;
}

// ---- Catalog access -----------------------------------------------------

OSErr myPBGetCatInfoSyncName(short vRefNum, long dirID, CStr255_AC& name, CInfoPBRec* pb)
{
    if (!pb)
        return -1;
    // An empty name switches the read to the folder itself (-1), and name then receives that
    // folder's name. The block goes on pointing into name, so name must outlive its use.
    return readCatalog(vRefNum, dirID, name.IsEmpty() ? -1 : 0, name.Data(), pb);
}

OSErr myPBGetCatInfoSyncIndex(short vRefNum, long dirID, short index, CStr255_AC& name, CInfoPBRec* pb)
{
    if (!pb)
        return -1;
    // Emptied first so that no old text remains when the read fails. As with the read by name, the
    // block goes on pointing into name.
    name = CStr255_AC();
    return readCatalog(vRefNum, dirID, index, name.Data(), pb);
}

bool IsFolder(CInfoPBRec* pb)
{
    // Holds only for a block filled by a read that succeeded; the same goes for IsFile and
    // IsVisible.
    return (pb->hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
}

bool IsFile(CInfoPBRec* pb)
{
    return !IsFolder(pb);
}

bool IsVisible(CInfoPBRec* pb)
{
    // Folders keep their Finder flags at the same place (DInfo.frFlags).
    return (pb->hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible) == 0;
}

bool getXFileInfoStuff(FSSpec* fileSpec, CInfoPBRec* pb)
{
    // The block comes back with a null ioNamePtr; the name is still in fileSpec. A failed read is
    // shown to the operator with code, volume, folder and name.
    const OSErr err = readByName(fileSpec->vRefNum, fileSpec->parID, fileSpec->name, pb);
    if (err == noErr)
        return true;
    char cName[256] = { 0 };
    ptocStrcpy(cName, fileSpec->name);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Inside getXFileInfoStuff ->\nError [%i] in getting dir cat...\nvRefNum = [%i]\nioDirID = [%i]\nname = [%s] ",
                  err, fileSpec->vRefNum, static_cast<int>(fileSpec->parID), cName);
    DisplayNormalMessage(text);
    return false;
}

// ---- Searches by name ---------------------------------------------------

long findFolder(FSSpec folder, CStr255_AC name)
{
    // Searches the items directly inside folder.parID; folder.name is not used. The result is the
    // found item's ID, which serves as parID for what lies inside it, and -1 means not found.
    const CStr255_AC wanted = upperCased(name);
    CInfoPBRec pb;
    for (short index = 1; index > 0; ++index) {
        CStr255_AC itemName;
        if (readCatalog(folder.vRefNum, folder.parID, index, itemName.Data(), &pb) != noErr)
            break;
        if (upperCased(itemName) == wanted)
            return pb.hFileInfo.ioDirID;
    }
    return -1;
}

long FindFolderParID(FSSpec folder, ConstStr31Param name)
{
    return findFolder(folder, CStr255_AC(CStr31_AC(name)));
}

namespace {

// The first visible file of the folder whose name begins with the wanted
// name (case ignored); with `wholeNumber`, the character after it must be
// no digit.
bool findFileWithPrefix(FSSpec* fileSpec, bool wholeNumber)
{
    // For "Shot1", both "shot1.tif" and "Shot12.tif" begin with the wanted name; with wholeNumber
    // the second is refused because "2" follows. An empty wanted name fits every name, so without
    // wholeNumber the first visible file is taken.
    const CStr255_AC wanted = upperCased(CStr255_AC(fileSpec->name));
    CInfoPBRec pb;
    for (short index = 1; index > 0; ++index) {
        CStr255_AC itemName;
        if (readCatalog(fileSpec->vRefNum, fileSpec->parID, index, itemName.Data(), &pb) != noErr)
            break;
        if (!IsFile(&pb) || !IsVisible(&pb))
            continue;
        const CStr255_AC upperName = upperCased(itemName);
        // A view into upperName, which must stay alive while the view is used.
        const std::string_view name = upperName.Bytes();
        if (!name.starts_with(wanted.Bytes()))
            continue;
        // The size test comes first: a name equal to the wanted one has no following character to
        // look at.
        if (wholeNumber && name.size() > wanted.Length()) {
            const unsigned char next = static_cast<unsigned char>(name[wanted.Length()]);
            if (next >= '0' && next <= '9')
                continue;
        }
        // Built aside, so the caller's spec changes only when a match could be turned into a full
        // spec. If that fails, the search goes on with the next item.
        FSSpec found {};
        if (FSMakeFSSpec(fileSpec->vRefNum, fileSpec->parID, itemName, &found) == noErr) {
            *fileSpec = found;
            return true;
        }
    }
    return false;
}

} // namespace

bool findFileInFolder(FSSpec* fileSpec)
{
    return findFileWithPrefix(fileSpec, false);
}

bool findNumberedFileInFolder(FSSpec* fileSpec)
{
    return findFileWithPrefix(fileSpec, true);
}

bool selectedAValidFolder(FSSpec folder, CStr255_AC name, bool tell)
{
    // folder names the folder to search in, so its own ID is needed, not its parent's.
    const long dirID = GetFolderDirID(folder);
    // The name becomes a path below the main images folder: one item of it,
    // and that item a folder.
    const std::string_view typed = name.Bytes();
    // A name that is more than one path component is turned down before any search, since it could
    // lead out of the folder.
    if (dirID != kUnsetDirID && IsOnePathComponent(typed)) {
        const CStr255_AC wanted = upperCased(name);
        CInfoPBRec pb;
        for (short index = 1; index > 0; ++index) {
            CStr255_AC itemName;
            if (readCatalog(folder.vRefNum, static_cast<SInt32>(dirID), index, itemName.Data(), &pb) != noErr)
                break;
            if (upperCased(itemName) == wanted && (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0)
                return true;
        }
    }
    if (tell)
        DisplayNormalMessage("Please Select a Folder Inside the MAIN IMAGES FOLDER!");
    return false;
}

// ---- Long names, visibility, type and creator ---------------------------

OSErr GetValidFileFSSpec(CStr255_AC longName, FSSpec* fileSpec, bool create, bool giveSpec)
{
    if (!fileSpec)
        return paramErr;
    FSRef folderRef;
    // The spec supplies only the place; the item is found by longName, and the spec's short name
    // matters just when it names a volume root.
    OSErr err = folderRefOfItem(*fileSpec, &folderRef, true);
    if (err != noErr) {
        NSLog("GetValidFileFSSpec Failed with ErrorCode = [%i] = [0x%02x]", err, static_cast<unsigned short>(err));
        return err;
    }

    char cName[256] = { 0 };
    longName.CopyTo(cName);
    HFSUniStr255 uniName {};
    if (ConvertCStringToHFSUniStr(cName, &uniName) != 0)
        return bdNamErr;
    FSRef fileRef;
    err = FSMakeFSRefUnicode(&folderRef, uniName.length, uniName.unicode, kTextEncodingUnknown, &fileRef);
    // Only "not found" leads to a new file. Any other code, such as a refused access, goes back to
    // the caller unchanged.
    if (create && err == fnfErr) {
        err = FSCreateFileUnicode(&folderRef, uniName.length, uniName.unicode, kFSCatInfoNone, nullptr, &fileRef, nullptr);
        NSLog("GetValidFileFSSpec => FSCreateFileUnicode2 %s with ErrorCode = [%i] = [0x%02x]",
              err == noErr ? "SUCCEEDED" : "Failed", err, static_cast<unsigned short>(err));
    }
    // Without giveSpec the result is that of the look-up or creation, and fileSpec stays
    // untouched.
    if (!giveSpec || err != noErr)
        return err;

    // A long name doesn't fit an FSSpec, so the spec is made from the item's full path. It is
    // built in found first, and the caller's spec survives a failure in either step.
    UInt8 path[PATH_MAX] = { 0 };
    err = FSRefMakePath(&fileRef, path, sizeof path);
    FSSpec found {};
    if (err == noErr)
        err = myMakeFSSpecFromPath(path, &found);
    if (err == noErr)
        *fileSpec = found;
    return err;
}

OSErr createNewFile(FSSpec* fileSpec)
{
    if (!fileSpec)
        return paramErr;
    FSRef fileRef;
    // A short (shortened) name in the FSSpec names an existing long-named file.
    OSErr err = FSpMakeFSRef(fileSpec, &fileRef);
    // An item that exists already skips this block: it is kept with its contents and counts as
    // success. Otherwise the name is looked up in the parent folder and created when missing
    // there.
    if (err != noErr) {
        FSRef folderRef;
        err = folderRefOfItem(*fileSpec, &folderRef, false);
        if (err == noErr) {
            // 63 characters, the longest name an FSSpec holds, and the closing zero.
            char cName[64] = { 0 };
            ptocStrcpy(cName, fileSpec->name);
            HFSUniStr255 uniName {};
            ConvertCStringToHFSUniStr(cName, &uniName);
            err = FSMakeFSRefUnicode(&folderRef, uniName.length, uniName.unicode, kTextEncodingUnknown, &fileRef);
            if (err == fnfErr)
                err = FSCreateFileUnicode(&folderRef, uniName.length, uniName.unicode, kFSCatInfoNone, nullptr, &fileRef, nullptr);
        }
        if (err != noErr) {
            // The operator is told here, so a caller need not report this failure again.
            myNewFileError(err);
            return err;
        }
    }
    // The spec is rebuilt from the path, so it ends up with the name the file system gives the
    // item.
    UInt8 path[PATH_MAX] = { 0 };
    err = FSRefMakePath(&fileRef, path, sizeof path);
    if (err == noErr)
        err = myMakeFSSpecFromPath(path, fileSpec);
    return err;
}

bool isInvisibleCFURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    return IsInvisibleItemAtPath(url.toLocalFile().toStdString());
}

bool IsInvisibleFile(CInfoPBRec* pb, long dirID)
{
    // Needs a block whose ioNamePtr is still set, as the two myPBGetCatInfoSync functions leave
    // it. dirID must be the folder that holds the item, because a read leaves the item's own ID in
    // the block.
    if (!pb || !pb->hFileInfo.ioNamePtr)
        return false;
    FSSpec fileSpec {};
    if (FSMakeFSSpec(pb->hFileInfo.ioVRefNum, static_cast<SInt32>(dirID), pb->hFileInfo.ioNamePtr, &fileSpec) != noErr)
        return false;
    FSRef ref;
    UInt8 path[PATH_MAX] = { 0 };
    if (FSpMakeFSRef(&fileSpec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr)
        return false;
    return isInvisibleCFURL(QUrl::fromLocalFile(QString::fromUtf8(reinterpret_cast<const char*>(path))));
}

OSErr myFSShowHideFile(FSSpec* fileSpec, bool show)
{
    // No item means nothing to do, and that counts as success.
    if (!fileSpec)
        return noErr;
    FInfo info {};
    OSErr err = FSpGetFInfo(fileSpec, &info);
    if (err == noErr) {
        // One flag is set or cleared and the record is written back whole, so the other flags, the
        // type and the creator survive.
        info.fdFlags = show ? (info.fdFlags & ~kIsInvisible) : (info.fdFlags | kIsInvisible);
        err = FSpSetFInfo(fileSpec, &info);
    } else if (err == notAFileErr) {
        // notAFileErr means the item is a folder, whose flags sit in a DInfo and need their own
        // calls.
        DInfo dInfo {};
        err = FSpGetDInfo(fileSpec, &dInfo);
        if (err == noErr) {
            dInfo.frFlags = show ? (dInfo.frFlags & ~kIsInvisible) : (dInfo.frFlags | kIsInvisible);
            err = FSpSetDInfo(fileSpec, &dInfo);
        }
    }
    if (err != noErr)
        return err;
    // The change is already written at this point, so an error from here speaks of the flush and
    // not of the flag.
    return flushOneVolume(fileSpec->vRefNum);
}

bool myFSSpecIsTempFSSpec(FInfo& info)
{
    return info.fdType == kTempType && info.fdCreator == kTempType;
}

OSType getCreatorTypeFromFSSpec(FSSpec fileSpec)
{
    TFile file;
    if (file.Specify(fileSpec) != noErr || file.ReadFinderInfo() != noErr)
        return kUnknownCreator;
    return file.GetFileCreator();
}

void WriteNSHFSCreatorCode(const QString& path, unsigned long creator)
{
    CocoaContext context;
    NSLog("aCreatorType is: [%lu]", creator);
    FSSpec fileSpec {};
    FInfo info {};
    OSErr err = PathToFSSpec(path.toStdString(), &fileSpec);
    if (err == noErr)
        err = FSpGetFInfo(&fileSpec, &info);
    // The Finder info was read first so that writing the creator keeps the type and flags. Nothing
    // is returned: failure shows only in the log.
    if (err == noErr) {
        info.fdCreator = static_cast<OSType>(creator);
        err = FSpSetFInfo(&fileSpec, &info);
    }
    if (err != noErr) {
        NSLog("FAILED in changeFileAttributes!!!\n");
        return;
    }
    NSLog("changeFileAttributes PASSED!!!\n");
    // Read back from disk, so the log shows what was stored rather than what was asked for.
    FInfo written {};
    FSpGetFInfo(&fileSpec, &written);
    NSLog("Written Value for NSFileHFSCreatorCode is [%u]!!!\n", written.fdCreator);
    NSLog("NSString Version is: [%x] = [%i]", written.fdCreator, static_cast<int>(written.fdCreator));
}

void GetSoftwareVersion2(unsigned char* version)
{
    // Stays the answer when the key is present but its value is empty. The two failures below put
    // their own text in its place, so the caller gets some text in each case.
    CStr255_AC text("Unknown Version");
    const PlistValue info = PlistValue::ReadFile(GetBundleResourcesPath() + "/Info.plist");
    if (!info.isDictionary()) {
        text = "Cant find CFVorlBundleVersion";
    } else if (!info.contains(QStringLiteral("CFBundleShortVersionString"))) {
        text = "Cant CFDictionaryGetValue";
    } else {
        const QString value = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
        if (!value.isEmpty())
            text = CStr255_AC::FromUtf8(value.toStdString()).Copy(1, 254);
    }
    // Copies the length byte and the text. No size is passed in, so the caller must supply a
    // Str255-sized buffer.
    std::memcpy(version, text.Data(), static_cast<std::size_t>(text.Length()) + 1);
}

void GetSoftwareVersion(unsigned char* version)
{
    GetSoftwareVersion2(version);
}

// ---- Error reporting ----------------------------------------------------

void checkFileError(short err)
{
    if (err == noErr)
        return;
    // fnfErr shows entry 21 of the list; a code missing from the table gives 0 and so shows entry
    // 32.
    const short index = listedFileErrorIndex(err);
    DisplayNormalMessage(kFileErrorList, index ? index : kOtherFileErrorIndex);
}

void checkCatErr(short err)
{
    checkFileError(err);
}

void displayFileResultCode(short err)
{
    checkFileError(err);
}

void myNewFileError(short err)
{
    if (err == noErr)
        return;
    // Uses the same table as checkFileError, but shows an unlisted code as a number instead of the
    // general entry.
    const short index = listedFileErrorIndex(err);
    if (index)
        DisplayNormalMessage(kFileErrorList, index);
    else
        showFormatted("An error occured while trying to create a new file, error code = %ld", err);
}

OSErr flushOneVolume(short vRefNum)
{
    OSErr err = noErr;
    MountedVolume volume;
    if (!VolumeByRefNum(vRefNum, volume)) {
        err = nsvErr;
    } else {
        // syncfs flushes the file system that holds the open descriptor, so opening the mount
        // point is enough to reach the whole volume.
        const int fd = ::open(volume.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // When the open fails, the test stops before syncfs is called, and the descriptor is not
        // closed below either.
        if (fd < 0 || ::syncfs(fd) != 0)
            err = ioErr;
        if (fd >= 0)
            ::close(fd);
    }
    // The operator sees two messages: entry 9 for the failed flush, then the cause, entry 24 for
    // an unknown volume or 23 for a failed open or sync.
    if (err != noErr) {
        SysBeep(2);
        DisplayNormalMessage(kFileErrorList, kFlushFailedIndex);
        checkFileError(err);
    }
    return err;
}

void addFoldersToPopup(FSSpec folder, short menuID)
{
    // With its name emptied the spec stands for the folder parID itself. It came in by value, so
    // the caller's spec keeps its name.
    folder.name[0] = 0;
    const QString path = FSSpecToNSStringPath(folder);
    NSLog("ck template folder = %s", path.toUtf8().constData());
    MenuRef menu = GetMenuHandle(menuID);
    if (path.isEmpty() || !menu) {
        if (!menu)
            NSLog("addFoldersToPopup: no menu %d", menuID);
        return;
    }
    // Asked for unsorted, because the order comes from the collator below, which ignores case and
    // follows the language's rules.
    QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Unsorted);
    NSLog("myFileArray = (%s)", entries.join(", ").toUtf8().constData());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    NSLog("sortedArray = (%s)", entries.join(", ").toUtf8().constData());
    for (const QString& entry : entries) {
        // Hidden entries were asked for above, so names with a leading dot must be dropped here.
        if (entry.startsWith(QLatin1Char('.')))
            continue;
        CStr255_AC text = NSStringToCStr255(entry);
        UpperString(text.Data(), true);
        // Adds to what the menu already holds, so a second call appends the names again. They are
        // in upper case, which findFolder accepts because it ignores case.
        myAppendMenu(menu, text.Data(), false);
    }
}
