#pragma once
// Folder dates are whole seconds (two on FAT volumes), so a file that arrives
// in the same second as the previous look leaves the folder's date as it was.
// A poller that skips a folder whose date is unchanged asks this helper when
// it stores the date: while the date still lies within the volume's timestamp
// granularity of now, the next look must read the folder again.

// folderModDate: Mac seconds (local time), as the catalog gives it.
bool folderModDateMayStillChange(short vRefNum, unsigned long folderModDate);
