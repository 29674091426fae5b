#pragma once
// Finding mounted volumes by name or reference number. Volumes are read by
// index (1 to 99, stopping at the first index that fails); only volumes on a
// drive (a block device) take part in the searches, so network volumes are
// passed over. Names are compared ignoring case.

#include "base/MacTypes.h"

// The reference number of the drive volume called `name`: 0 when found; the
// code of the index that failed (nsvErr past the last volume); 0, with
// `vRefNum` unchanged, when 99 volumes were read without a match.
short FindVolumeByName(unsigned char* name, short* vRefNum);
short FindVolumeByNameNew(unsigned char* name, short* vRefNum);
// The same search; -1 when 99 volumes were read without a match.
short FindNewMountedVolume(short* vRefNum, unsigned char* name);

// 0 when the volume `vRefNum` is called `name`, -1 when it has another name,
// the platform's code when it cannot be read.
short CheckIfVolumeNameAndVRefNumMatch(unsigned char (&name)[256], short& vRefNum);

// mode 1: FindVolumeByName; mode 2: reads the volume `vRefNum` and writes
// its present number and name back; any other mode:
// CheckIfVolumeNameAndVRefNumMatch.
short FindVolumeFromNameOrVRefNum(unsigned char (&name)[256], short& vRefNum, short mode);

// The name of the volume `vRefNum` (mode 2 on a copy of the number).
short GetVolumeNameFromVRefNum(unsigned char (&name)[256], short vRefNum);

// The number of drive volumes; `last` receives the reference number of the
// last one counted.
short CountMountedVolumes(short* last);

// The number of drive volumes counted when a window that waits for a card
// opened (0 at start). Main thread only.
extern short gNumberOfMountedVolumes;
