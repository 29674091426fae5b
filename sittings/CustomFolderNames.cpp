/*
 * Builds sitting-folder names from the start-sitting preferences, which are read afresh on each
 * call.
 */
#include "sittings/CustomFolderNames.h"

#include "foundation/DateUtilities.h"
#include "sittings/BaseNames.h"
#include "prefs/StartSittingPrefs.h"

CStr31_AC getCustomFolderName()
{
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    // Narrowing to 31 characters costs the end of the name: a 25-character text, "_" and a
    // 10-character date make 36, so the date loses 5.
    return CStr31_AC(composeTextDateLocationName(prefs->useText4FolderName, prefs->text4CustomFolderName,
                                                 prefs->useDate4FolderName, prefs->useLocationID4FolderName));
}

CStr31_AC getMyNewCustomFolderName()
{
    const tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    switch (prefs->useCustomFolderName) {
    case 0:
        return prefs->defaultFolderName;
    case 1:
        return getCustomFolderName();
    case 2:
        return CStr31_AC(getCurrentDateString(99));
    default:
        return CStr31_AC();
    }
}
