#pragma once
// Processed-photo markers: beside an image, the folder "ProcessedInfoFolder"
// holds a property list per image (the image's name without its extension,
// then ".plist"), so that the record travels with the folder. Images of the
// same name with other extensions share one marker. The dictionary holds
// "version" ("v1.0.1"), "wrotePkg%02i" for each package written and
// "inProcess" while the image is being worked on; a key's presence counts,
// not its value. A marker that cannot be parsed reads as absent, and the
// next write replaces it. Main thread.

struct FSSpec;
class QString;

// Sets "inProcess"; true when the marker was saved.
bool markAsInProcess(const QString& path);
// Sets "wrotePkg%02i" for `package` and removes "inProcess"; true when saved.
bool updateProcessFile(short package, const QString& path);
// The marker has "wrotePkg%02i" or "inProcess".
bool processedPhotoFile(short package, const QString& path);
// The marker has "wrotePkg%02i" (an image only in process counts as
// unprocessed).
bool processedPhotoFileOnly(short package, const QString& path);
// Deletes the image's marker when it has "inProcess" (whatever else it holds);
// any other marker is left alone.
void unmarkFileIfInProcessButNotComposed(const FSSpec& image);

// Adds the images of the folder (either FSSpec form of a folder) that are not
// processed for package 1 to the current input handler's list, skipping
// folders and invisible items; the handler's own file test decides what is
// an image. The shared progress indicator shows the handler's count and is
// asked after each item whether the operator cancelled. 0, or -99 when the
// operator cancelled (also 0 when the folder cannot be read).
short getAllUnprocessedFilesInFolder(const FSSpec& folder);
constexpr short kUnprocessedFilesCancelled = -99;

// The date (month 1-12, day 1-31, four-digit year, local calendar) of the
// moment that lies hours:minutes before now (the wall clock of
// base/MacDates.h, so a test's clock drives it): with 3:00 the working day
// begins at 3 a.m. Returns 1.
short computeCurrentDaysFolderString(short hours, short minutes, short& month, short& day, short& year);
