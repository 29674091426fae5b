#pragma once
// The backup window's switches: six one-byte switches, bytes 0 to 3 the
// check boxes 'aut1' to 'aut4' of the backup window, bytes 4 and 5 kept
// unused. They travel in the general-settings record of the legacy
// preference file (its first four switches; the last two are written 0).

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tBackupWindowPrefs {
    UInt8 switches[6] {};
};
#pragma pack(pop)
static_assert(sizeof(tBackupWindowPrefs) == 6);
static_assert(offsetof(tBackupWindowPrefs, switches) == 0);

// The live record; never null.
tBackupWindowPrefs* getBackupWindowPrefs();
// Every byte 1 stays 1, every other value becomes 0; nothing for null.
void validateBackupWindowPrefs(tBackupWindowPrefs* prefs);
