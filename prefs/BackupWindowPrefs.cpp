/*
 * Keeps one record of switch bytes for the whole program and normalises it on request, so a byte
 * of 255 becomes 0.
 */
#include "prefs/BackupWindowPrefs.h"

namespace {

tBackupWindowPrefs gBackupWindowPrefs;

} // namespace

tBackupWindowPrefs* getBackupWindowPrefs()
{
    return &gBackupWindowPrefs;
}

void validateBackupWindowPrefs(tBackupWindowPrefs* prefs)
{
    if (!prefs)
        return;
    for (UInt8& value : prefs->switches)
        value = value == 1 ? 1 : 0;
}
