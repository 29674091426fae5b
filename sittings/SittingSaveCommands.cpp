/*
 * Routes a menu command number to the matching save method of the handler and decides which of
 * those commands the menu offers. The two halves are separate: DoSittingSaveCommand checks neither
 * marks nor a started sitting, and relies on SetupSittingSaveCommands for that.
 */
#include "sittings/SittingSaveCommands.h"

#include "foundation/AppFolders.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Menus.h"

bool DoSittingSaveCommand(TVORLFileHandler* handler, long command)
{
    if (!handler)
        return false;
    const tSittingDirectoryStruct* folders = getMySittingDirectoryPrefs();
    switch (command) {
    case kSaveAllToSittingFolderCommand:
        handler->SaveAllToFolder(sittingFSSpec.vRefNum, sittingFSSpec.parID, true, nullptr);
        return true;
    case kSaveAllToSpecialFolderCommand:
        handler->SaveAllToFolder(folders->specialVRefNum, folders->specialDirID, true, nullptr);
        return true;
    case kSaveMarkedToSittingFolderCommand:
        handler->SaveMarkedToFolder(sittingFSSpec.vRefNum, sittingFSSpec.parID, true);
        return true;
    case kSaveMarkedToSpecialFolderCommand:
        handler->SaveMarkedToFolder(folders->specialVRefNum, folders->specialDirID, true);
        return true;
    // Both numbers share one call, so the command goes along to tell all images from marked ones.
    case kSaveAllAsCommand:
    case kSaveMarkedAsCommand:
        handler->SaveAllOrMarkedAs(command, true);
        return true;
    case kSaveAllCroppedCommand:
        handler->SaveAsCropped();
        return true;
    default:
        return false;
    }
}

void SetupSittingSaveCommands(TVORLFileHandler* handler)
{
    // The null test comes first in each condition, so without a handler all three are false and
    // nothing is called through it. With five images, none marked and no sitting, 1054, 1190 and
    // 1229 are on and the other four off.
    const bool images = handler && handler->GetFileList()->GetSize() > 0;
    const bool marked = handler && handler->GetNumberOfMarkedImages() > 0;
    const bool sitting = handler && handler->IsStartSitting();
    for (long command : { kSaveAllCroppedCommand, kSaveAllToSpecialFolderCommand, kSaveAllAsCommand })
        EnableCommand(command, images);
    EnableCommand(kSaveAllToSittingFolderCommand, images && sitting);
    for (long command : { kSaveMarkedToSpecialFolderCommand, kSaveMarkedAsCommand })
        EnableCommand(command, marked);
    EnableCommand(kSaveMarkedToSittingFolderCommand, marked && sitting);
}
