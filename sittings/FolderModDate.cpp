#include "sittings/FolderModDate.h"

#include "base/MacDates.h"
#include "files/Volumes.h"

#include <algorithm>

bool folderModDateMayStillChange(short vRefNum, unsigned long folderModDate)
{
    // The catalog's whole seconds hide at least one second; a FAT volume's
    // granularity hides more.
    long granularityMs = 1000;
    MountedVolume volume;
    if (VolumeByRefNum(vRefNum, volume))
        granularityMs = std::max<long>(granularityMs, volume.timestampGranularityMs);
    const long granularitySeconds = (granularityMs + 999) / 1000;
    const long long age = static_cast<long long>(CurrentWallTime()) - MacSecondsToUnixTime(folderModDate);
    // A date in the future (a clock set back, another machine's server) is
    // open as well.
    return age < granularitySeconds;
}
