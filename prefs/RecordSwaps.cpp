/*
 * Swaps a tFolderFSSpec in place; the last call covers three shorts in a row, so aliasID and its
 * two followers must stay adjacent.
 */
#include "prefs/RecordSwaps.h"

#include "foundation/FileIdentity.h"
#include "prefs/ByteSwap.h"

#include <cstddef>

void swapFromHost_FolderFSSpec(tFolderFSSpec& record, bool flag)
{
    swapFromHost_Fields16(&record, offsetof(tFolderFSSpec, vRefNum), 1, flag);
    swapFromHost_Fields32(&record, offsetof(tFolderFSSpec, parID), 1, flag);
    swapFromHost_Fields16(&record, offsetof(tFolderFSSpec, aliasID), 3, flag);
}
