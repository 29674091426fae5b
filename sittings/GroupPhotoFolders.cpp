/*
 * Finds or makes two nested folders; the second call takes its parent from the gOverlayFilesFSSpec
 * the first has just filled, so their order matters.
 */
#include "sittings/GroupPhotoFolders.h"

#include "foundation/AppFolders.h"
#include "foundation/FolderCreation.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

bool makeGroupPhotoFolders()
{
    // "ƒ" is MacRoman 0xC4.
    createNewFolder(CStr31_AC("VORL GRAPHICS FOLDER \xC4"), appvRefNum, appDirID, &gOverlayFilesFSSpec);
    createNewFolder(CStr31_AC("GROUP PHOTO FILES"), gOverlayFilesFSSpec.vRefNum, gOverlayFilesFSSpec.parID,
                    &gStaticFilesFSSpec);
    return gStaticFilesFSSpec.parID != kUnsetDirID;
}
