/*
 * Turns a name, or the disk name of a source file, into an FSSpec that a copy or write can aim at,
 * making an empty file when a long name has none yet. The caller prepares the destination, writes,
 * and then reports the outcome to DiscardUnfilledPlaceholder. The placeholder flag is set only
 * when the empty file was made here, which keeps a file that was there before from being deleted
 * after a failed write.
 */
#include "sittings/SaveDestinations.h"

#include "foundation/CopyFileNames.h"
#include "foundation/FileIdentity.h"
#include "imaging/ResizePrefs.h"

#include "files/FSRef.h"
#include "files/MacNames.h"
#include "graphics/QuickDraw.h"

#include "system/Log.h"

bool PrepareSaveDestination(short vRefNum, long dirID, const CStr255_AC& name, SaveDestination& out)
{
    out = SaveDestination {};
    if (name.Length() == 0)
        return false;
    if (std::size_t(name.Length()) <= kMaxFileNameLength) {
        // fnfErr counts as success: the folder was found and the spec is filled in, and only the
        // file itself does not exist yet.
        const OSErr made = FSMakeFSSpec(vRefNum, SInt32(dirID), name, &out.fileSpec);
        return made == noErr || made == fnfErr;
    }
    // The long name: the file of that name when there is one, else an empty
    // file made under it, which the copy or write then replaces.
    out.fileSpec = FSSpec { vRefNum, SInt32(dirID), { 0 } };
    FSSpec found = out.fileSpec;
    OSErr err = GetValidFileFSSpec(name, &found, false, true);
    if (err == fnfErr) {
        // The failed search may have changed `found`, so it is set back to the bare folder before
        // the file is made.
        found = out.fileSpec;
        err = GetValidFileFSSpec(name, &found, true, true);
        out.placeholder = err == noErr;
    }
    if (err != noErr) {
        NSLog("PrepareSaveDestination: no file can be named '%s' (%d)", name.ToUtf8().c_str(), int(err));
        return false;
    }
    out.fileSpec = found;
    return true;
}

bool PrepareSaveDestinationNamedLike(short vRefNum, long dirID, const FSSpec& source, SaveDestination& out)
{
    out = SaveDestination {};
    std::string sourcePath;
    if (FSSpecToPath(source, sourcePath) != noErr)
        return false;
    // "/a/b/long.jpg" gives "long.jpg". Without a slash, npos + 1 wraps to 0 and the whole text is
    // taken.
    const std::string diskName = sourcePath.substr(sourcePath.rfind('/') + 1);
    if (!NeedsShortName(diskName))
        return PrepareSaveDestination(vRefNum, dirID, CStr255_AC(source.name), out);
    FSSpec folderSpec { vRefNum, SInt32(dirID), { 0 } };
    FSRef folder;
    if (FSpMakeFSRef(&folderSpec, &folder) != noErr)
        return false;
    HFSUniStr255 name {};
    DiskNameToHFSUniStr(diskName, &name);
    FSRef existing;
    OSErr err = FSMakeFSRefUnicode(&folder, name.length, name.unicode, kTextEncodingUnknown, &existing);
    // An existing file is used as it is and the placeholder flag stays false; a file is created
    // only on fnfErr, and other errors fall through to the failure below.
    if (err == noErr) {
        err = FSRefMakeFSSpec(&existing, &out.fileSpec);
    } else if (err == fnfErr) {
        err = FSCreateFileUnicode(&folder, name.length, name.unicode, kFSCatInfoNone, nullptr, nullptr, &out.fileSpec);
        out.placeholder = err == noErr;
    }
    if (err != noErr) {
        NSLog("PrepareSaveDestination: no file can be named '%s' (%d)", diskName.c_str(), int(err));
        out = SaveDestination {};
        return false;
    }
    return true;
}

void DiscardUnfilledPlaceholder(const SaveDestination& destination, bool filled)
{
    if (destination.placeholder && !filled)
        FSpDelete(&destination.fileSpec);
}

short ResizeMethodFor(GWorldPtr image, CPoint_AC size)
{
    Rect bounds {};
    GetPortBounds(image, &bounds);
    const long area = long(bounds.right - bounds.left) * long(bounds.bottom - bounds.top);
    // Pixel counts decide, not the sides: 1000 x 1000 to 1500 x 600 is 900,000 against 1,000,000
    // and so counts as down-sizing, though the image gets wider. Equal areas count as down-sizing
    // as well.
    const bool enlarging = long(size.h) * long(size.v) > area;
    const tResizePrefStruct* resize = getMyResizePrefs();
    return short(enlarging ? resize->resizeType4UpSizing : resize->resizeType4DownSizing);
}
