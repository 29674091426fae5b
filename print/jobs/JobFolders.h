#pragma once
// The spooler folders a job goes to.

#include "base/MacTypes.h"
#include "files/Files.h"

struct templateInfo;

struct JobFolders {
    short jobsVRefNum { 0 };
    long jobsDirID { 0 };
    short imagesVRefNum { 0 };
    long imagesDirID { 0 };
    short unknownJobsVRefNum { 0 };
    long unknownJobsDirID { 0 };
};

// The print-jobs, images and unknown-jobs folders for a canvas: those of the
// spooler folder, or, for `spoolerFolder` 2, the ones found by name inside
// the second spooler folder. false when one of them is missing.
bool GetJobFolders(const templateInfo& info, JobFolders& folders);

// Directory ids of "IMAGES FOLDER ƒ" and "PRINT JOBS FOLDER ƒ" inside a
// spooler folder, found by name; -9999 when missing.
long getImageFolderFromSpoolerFolder(short vRefNum, long dirID);
long getJobFolderFromSpoolerFolder(short vRefNum, long dirID);

// True when spooler folder 1 (or 2) is set and exists.
bool SpoolerFolderExists(short which);
// True when the spooler's images folder is set and exists.
bool SpoolerImagesFolderExists();
