/*
 * Holds the one combine-sitting record, sets its factory values and swaps its numbers, then hands
 * all of this to the preference store as a group description. The group's callbacks fetch the
 * record through getMyCombineSittingPrefs, so they work on the same global record as direct
 * callers.
 */
#include "prefs/CombineSittingPrefs.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/ByteSwap.h"

namespace {
tCombineSittingPrefs gCombineSittingPrefs;
}

tCombineSittingPrefs* getMyCombineSittingPrefs()
{
    return &gCombineSittingPrefs;
}

bool setMyCombineSittingPrefToFactoryDefaults(tCombineSittingPrefs* prefs)
{
    if (!prefs)
        return false;
    prefs->prompt = 0;
    prefs->inputSet = 1;
    prefs->startSittingSet = 1;
    return true;
}

void swap_MyCombineSittingPrefs(tCombineSittingPrefs& prefs, bool flag)
{
    // Swaps three 16-bit fields from prompt on, at offsets 0, 2 and 4; the reserved bytes after
    // them stay as they are.
    swapFromHost_Fields16(&prefs, offsetof(tCombineSittingPrefs, prompt), 3, flag);
}

void RegisterCombineSittingPreferenceGroup()
{
    // No user-defaults key: the group lives in memory and in the legacy file.
    tPreferenceGroup combine;
    combine.name = "tCombineSittingPrefs";
    combine.record = [] { return static_cast<void*>(getMyCombineSittingPrefs()); };
    combine.recordSize = sizeof(tCombineSittingPrefs);
    combine.setToFactoryDefaults = [] { return setMyCombineSittingPrefToFactoryDefaults(getMyCombineSittingPrefs()); };
    combine.factoryStep = "setMyCombineSittingPrefToFactoryDefaults";
    combine.swapFromHost = [](void* record, bool flag) {
        swap_MyCombineSittingPrefs(*static_cast<tCombineSittingPrefs*>(record), flag);
    };
    combine.swapToHost = combine.swapFromHost;
    RegisterPreferenceGroup(combine);
}
