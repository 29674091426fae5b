#include "sittings/OldSittingFolders.h"

#include "system/Log.h"

void deleteOldSittingFolders(short, bool)
{
    NSLog("deleteOldSittingFolders: not built yet");
}

void deleteVideosInOldSittingFolders(short, bool)
{
    NSLog("deleteVideosInOldSittingFolders: not built yet");
}

short daysForDeletionItem(short)
{
    NSLog("daysForDeletionItem: not built yet");
    return -1;
}
