#include "prefs/FileOverlayFiles.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"

#include "base/CStr255_AC.h"
#include "files/Catalog.h"

#include <algorithm>

namespace {

constexpr OSType kCacheFileType = MakeOSType("cach");
// Folders nested deeper than this are not walked (a link that leads back
// into its own folder must not send the walk round for ever).
constexpr int kMaxDepth = 64;

OSErr ShowHideIn(short vRefNum, long dirID, bool show, int depth)
{
    OSErr status = noErr;
    const short count = GetNumberOfFilesInDirectory(vRefNum, dirID);
    for (short index = 1; index <= count; ++index) {
        CInfoPBRec pb;
        CStr255_AC name;
        const OSErr err = myPBGetCatInfoSyncIndex(vRefNum, dirID, index, name, &pb);
        if (err != noErr) {
            status = err;
            continue;
        }
        if (IsFolder(&pb)) {
            if (depth < kMaxDepth)
                status = ShowHideIn(vRefNum, pb.dirInfo.ioDrDirID, show, depth + 1);
        } else if (pb.hFileInfo.ioFlFndrInfo.fdType == kCacheFileType) {
            FSSpec file { vRefNum, static_cast<SInt32>(dirID), { 0 } };
            const unsigned char length = std::min<unsigned char>(name.Length(), 63);
            file.name[0] = length;
            std::copy_n(name.Data() + 1, length, file.name + 1);
            status = myFSShowHideFile(&file, show);
        }
    }
    return status;
}

} // namespace

OSErr showHideCacheFilesInFolder(FSSpec folder, bool show)
{
    return ShowHideIn(folder.vRefNum, folder.parID, show, 0);
}

bool validateFSSpec(FSSpec file)
{
    // The folder holding the file must be a category folder: a folder that
    // stands directly inside the graphics folder (a folder elsewhere that
    // only shares a category's name is refused).
    FSSpec holder {};
    if (GetFolderFSSpec(file.vRefNum, file.parID, &holder) == noErr && holder.vRefNum == gOverlayFilesFSSpec.vRefNum
        && holder.parID == gOverlayFilesFSSpec.parID)
        return true;
    DisplayNormalMessage("Please select a file from a folder in the 'VORL GRAPHICS FOLDER \xC4'");
    return false;
}
