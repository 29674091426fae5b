#pragma once
// Host-to-file and file-to-host swaps of the records that several
// subsystems store big-endian. Each record's own pair lives beside its
// record where the record has one owner; these are the shared ones.

struct tFolderFSSpec;

// Volume, parent id, alias id and the two flags; names and the reserved
// block are bytes and stay as they are.
void swapFromHost_FolderFSSpec(tFolderFSSpec& record, bool flag);
