#pragma once
// The combine-sitting preferences: whether the start of a direct-connect
// sitting first asks which pair of input set and start-sitting set to use,
// and a chosen input set and start-sitting set. One global record, kept in
// memory and in the legacy preference file ('Pref' 5201, big-endian); it
// has no user-defaults key. Main thread only.

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tCombineSittingPrefs {
    SInt16 prompt { 0 };          // ask for the pair when a sitting starts
    SInt16 inputSet { 0 };        // 1-10
    SInt16 startSittingSet { 0 }; // 1-10
    UInt8 reserved[256] {};
};
#pragma pack(pop)
static_assert(sizeof(tCombineSittingPrefs) == 262);
static_assert(offsetof(tCombineSittingPrefs, inputSet) == 2 && offsetof(tCombineSittingPrefs, startSittingSet) == 4
              && offsetof(tCombineSittingPrefs, reserved) == 6);

// The global record; never null.
tCombineSittingPrefs* getMyCombineSittingPrefs();
// Prompt 0, input set 1, start-sitting set 1 (the reserved bytes are left
// as they are); false for a null record.
bool setMyCombineSittingPrefToFactoryDefaults(tCombineSittingPrefs* prefs);
// The three numbers between host order and the legacy file's big-endian
// order when `flag` is set (the swap is its own inverse).
void swap_MyCombineSittingPrefs(tCombineSittingPrefs& prefs, bool flag);

// Registers the group with the preference store (part of
// RegisterSittingPreferenceGroups).
void RegisterCombineSittingPreferenceGroup();
