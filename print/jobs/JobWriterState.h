#pragma once
// State shared by the background job writers.

#include "base/MacTypes.h"

#include <QString>

class TJobFile;

// The job being written, or null: set when its file is created, cleared when
// it is handed over or removed. Exactly one owner (the TJobFile) frees it.
extern TJobFile* myCurrentJobFile;
// The high-resolution upload mode (0 or 1), written into every job's tail.
extern short gDoHighResPelmoMode;
void setSpecialHighresPelmoUploadMode(bool on);
// The path of the last image downloaded for a web print job; empty when none.
extern QString myLastDownloadedFilePath;
// Sets it (a null path clears it). Main thread.
void setLastDownLoadedFilePath(const QString& path);
// The writers' trace switch; nothing in the system sets it.
extern bool gVerboseFF;
// NSLog only while gVerboseFF is set.
void NSDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
