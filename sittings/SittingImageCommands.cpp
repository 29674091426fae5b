/*
 * Passes menu commands on to the sitting's input handler and decides which of their menu items are
 * enabled. DoSittingImageCommand answers whether it recognised the number, and
 * SetupSittingImageCommands works from the handler's counts of images and marks.
 */
#include "sittings/SittingImageCommands.h"

#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "prefs/DatabasePrefs.h"

#include "framework/Menus.h"

bool DoSittingImageCommand(TVORLFileHandler* handler, long command)
{
    if (!handler)
        return false;
    switch (command) {
    case kRetileImagesCommand:
        handler->RetileImages();
        return true;
    case kMarkAllImagesCommand:
    case kUnmarkAllImagesCommand:
        // One call serves both commands: the comparison gives true for marking and false for
        // unmarking.
        handler->MarkAllImages(command == kMarkAllImagesCommand, true);
        return true;
    case kDeleteUnmarkedImagesCommand:
    case kDeleteMarkedImagesCommand:
    case kDeleteAllImagesCommand:
        // The number goes along because it tells the handler which images are meant: unmarked,
        // marked or all.
        handler->DeleteMarkedImages(command);
        return true;
    case kRemoveUnmarkedImagesCommand:
    case kRemoveMarkedImagesCommand:
    case kRemoveAllImagesCommand:
        handler->RemoveMarkedImages(command);
        return true;
    case kSortByDatabaseFieldCommand:
        handler->SortByDbField();
        return true;
    default:
        return false;
    }
}

void SetupSittingImageCommands(TVORLFileHandler* handler)
{
    EnableCommand(kRetileImagesCommand, true);
    EnableCommand(kSortByDatabaseFieldCommand, getMyDatabasePrefs()->useDatabase != 0);
    if (!handler)
        return;
    const short marked = handler->GetNumberOfMarkedImages();
    const long images = handler->GetFileList()->GetSize();
    EnableCommand(kMarkAllImagesCommand, true);
    for (long command : { kUnmarkAllImagesCommand, kDeleteMarkedImagesCommand, kRemoveMarkedImagesCommand, kRenameMarkedImagesCommand })
        EnableCommand(command, marked > 0);
    for (long command : { kDeleteAllImagesCommand, kRemoveAllImagesCommand })
        EnableCommand(command, handler->GetNumberOfFiles() > 0);
    // With 5 images, 2 marked enables these and 0 or 5 marked disables them.
    for (long command : { kDeleteUnmarkedImagesCommand, kRemoveUnmarkedImagesCommand })
        EnableCommand(command, marked > 0 && marked < images);
}
