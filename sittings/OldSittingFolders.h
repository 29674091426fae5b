#pragma once
// Clearing out old sitting folders of the main images folder: whole folders
// (their visible files; a folder that still holds sub-folders stays) or only
// their movie files. An item is old when its creation date is known (not 0)
// and lies before the cut-off: the current time of day moved back to the
// hour before midnight and then by the given number of days (2 days at
// 14:35 on a Wednesday: Sunday 23:35). Invisible items are passed over;
// items are visited from the last catalog index to the first. With `ask`
// each old folder is offered in an alert (1070, or 1093 when it holds
// movies): answer 2 skips it, 3 stops the run; without it the progress
// window shows the walk. Main thread only.

#include "base/MacTypes.h"

void deleteOldSittingFolders(short days, bool ask);
void deleteVideosInOldSittingFolders(short days, bool ask);

// The age in days for the popup item `item` of `daysToDeleteSittingFolders`
// or `daysToDeleteVideosInSittingFolders`: items 1 and 2 give 2 days, 3-7
// that many days, 8 gives 14, 9 30, 10 60, 11 and above 90.
short daysForDeletionItem(short item);
