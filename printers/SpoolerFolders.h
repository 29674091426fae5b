#pragma once
// The spooler's folders and the spooler application. A spooler folder holds
// the sub-folders "IMAGES FOLDER ƒ", "PRINT JOBS FOLDER ƒ", "FINISHED JOBS
// FOLDER ƒ", "UNKNOWN JOBS FOLDER ƒ", "DATABASE FOLDER ƒ" and "VORL GRAPHICS
// FOLDER ƒ"; the print-server preferences keep the ids of the first five.
// The spooler itself is the companion with signature 'QVIb' ("Vorl-Processor
// Quintelo HX.app" in the application folder). Main thread only.

#include "base/CStr255_AC.h"

#include <string>

inline constexpr short kSpoolerMemoryWarningWindowID = 1209;

// Finds or creates the six sub-folders inside the spooler folder
// (spoolerVRefNum, spoolerDirID), stores the five ids (-9999 for one that
// exists but cannot be looked up) and sets their five volumes to the
// spooler's. A folder that cannot be created is reported (string lists 4100
// and 4104) and keeps its old id. The last File Manager code seen.
short createImageAndJobFolders();
// The same six folders inside the second spooler folder (spooler2VRefNum,
// spooler2DirID); nothing is stored.
short createImageAndJobFolders2();

// The directory id of the folder `name` inside the folder (vRefNum, dirID),
// or -9999 when there is none.
long FindFolderByName(short vRefNum, long dirID, CStr255_AC name);
long FindFolderByNameCocoa(short vRefNum, long dirID, CStr255_AC name);

// Before a print: true when the spooler folder exists, or when alias 4506
// finds it again (the record then takes its volume and id, and its
// sub-folders are made). False, changing nothing, when neither. When true,
// the stale temporary jobs of the print-jobs folders of both spooler folders
// are removed (RemoveStaleTemporaryJobs).
bool validateSpoolerFolder();

// Temporary jobs. A job is written under a hidden temporary name
// (".TempFile", ".TempFile1" … ".TempFile98") in a print-jobs folder, and its
// writer holds the file (HoldTemporaryJob) until the job is handed over or
// removed. A writer that was killed leaves its file behind, unheld.
bool IsTemporaryJobName(const std::string& diskName);
// A shared lock (flock) on the file: a descriptor to close when done, or -1.
int HoldTemporaryJob(const std::string& path);
// Removes, with their sidecars, the temporary jobs of the folder that no
// writer holds and that have not changed for a minute; answers how many.
int RemoveStaleTemporaryJobs(short vRefNum, long dirID);
// RemoveStaleTemporaryJobs for the print-jobs folders of both spooler folders
// (before a print and at start-up).
void removeStaleTemporaryJobsOfSpoolers();

// Starts the spooler unless it runs, or `onlyIfAutoLaunch` is set while
// `autoLaunchSpoolerApp` is off. Only the registry's executable in the
// application folder is started, hidden and without taking the front. A
// spooler that is not installed is told in one message naming it and the
// setting that starts it (once per run for the starts after a job, each
// time the operator asks); the jobs stay in the spooler folder and every
// attempt is logged. Another error shows "Could not Start Spooler App
// because an Error occurred   " with its number; a memory failure shows the
// warning window 1209 unless its 'warn' box was ticked earlier in this run.
void LaunchSpoolerApp(bool onlyIfAutoLaunch);
// The operator's "spooler" button: brings the running spooler to the front;
// when it does not run, alert 1062 asks, and item 1 starts it
// (LaunchSpoolerApp(false)).
inline constexpr short kStartSpoolerAlertID = 1062;
void BringUpSpooler();
// The next missing spooler is told again (tests).
void ResetSpoolerMissingReportForTesting();

// The operator asked not to see the spooler memory warning again in this run.
extern bool gDontWarnAgain;
