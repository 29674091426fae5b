#include "preview/FindPrefs.h"

#include "prefs/PreferenceGroups.h"

#include <cstring>

// The factory values from the start; the legacy file's record replaces them.
tFindStruct gFindInfo { kFindByPosition, 1, 1, {}, {} };

tFindStruct* getMyFindPrefs()
{
    return &gFindInfo;
}

bool setMyFindPrefToFactoryDefaults(tFindStruct* prefs)
{
    if (!prefs)
        return false;
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->kind = kFindByPosition;
    prefs->index = 1;
    prefs->number = 1;
    return true;
}

void RegisterFindPreferenceGroup()
{
    // No user-defaults key and no swapping: the legacy file holds the record
    // as it lies in memory, read back over the factory values.
    tPreferenceGroup find;
    find.name = "tFindStruct";
    find.record = [] { return static_cast<void*>(getMyFindPrefs()); };
    find.recordSize = sizeof(tFindStruct);
    find.setToFactoryDefaults = [] { return setMyFindPrefToFactoryDefaults(getMyFindPrefs()); };
    RegisterPreferenceGroup(find);
}
