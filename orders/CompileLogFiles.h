#pragma once
// The school photography utilities run after picture day, from the compile
// control of the main window and of the utilities window: compiling the
// order log of a folder (every ordered image copied as a JPEG into a dated
// log folder, the text file "Package Orders" listing each print to make, the
// customers marked processed), printing the customers' yearbook photos to
// files on the yearbook canvas, marking yearbook photos and creating
// customer info files. Each run works on the current input handler's image
// list and empties it at its end. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

class TNewDataList;

// The first item of the folder popup, and the name GetChoice2 answers when
// the operator compiles the whole sitting directory.
inline constexpr char kChooseAFolderItem[] = "Choose a Folder\xC9";
inline constexpr char kAllFoldersName[] = "ALL";
inline constexpr char kNoNonProcessedFiles[] = "There are no 'Non-Processed'-files at this time\xC9";
inline constexpr char kNoYearbookPhotos[] = "No files in this folder were tagged as yearbook photo";
inline constexpr char kNoYearbookCanvas[] = "No yearbook canvas is set (Database Prefs).";

// The whole run over the sitting directory `folder` (item form: volume,
// parent id, name; or folder-id form with an empty name).
void CompileLogFileFromFolder(const FSSpec& folder);

// Dialog 1360: -1 cancelled, 1 compile a log, 2 compile yearbook photos, 3
// mark yearbook photos, 4 create customer info files.
short GetChoice1();
// Dialog 1288, the folder to work on: "Choose a Folder…", or one sub-folder
// of the sitting directory, or "ALL" (the radio 'all ', dimmed for choice
// 2). -1 when cancelled, else 0.
short GetChoice2(CStr255_AC& name, short choice);
// Dialog 1362: -1 when cancelled (the values stay), else 0.
short GetChoice4(bool& allFiles, bool& skipUnordered, bool& saveJpegs);

// The working-list filters, from the last image to the first: images
// without any ordered quantity leave the list; images whose customer was
// processed (or has no info file) leave the list. The files stay.
void removeFilesWithoutOrderFromList();
void removeProcessedFilesFromList();

// The log step: every listed image saved as "<base name>.JPG" into the log
// folder made in `folder` (with `saveJpegs`), its log lines collected, its
// customer marked processed; then "Package Orders" written (a fresh file
// with `allFiles`) and the list emptied. Answers the log file written
// (its volume, folder id and name) through `logFile`; false when none was.
bool SaveFilesAsJPEGAndWriteLogFile(const FSSpec& folder, bool allFiles, bool saveJpegs, FSSpec* logFile = nullptr);
// Inserts the log records of one image (one for each ordered package item
// with a count above 0) into `list`, which owns them afterwards.
void WriteLog(const FSSpec& image, const CStr255_AC& jpegName, TNewDataList* list);
// Writes the records as "Package Orders" in the folder (folder-id form).
// False when the file could not be made or written.
bool writeDataToLogFile(const FSSpec& folder, TNewDataList* list, bool fresh, FSSpec* logFile = nullptr);
// The full path name of the item (the framework's, cut to 255 characters).
CStr255_AC FSSpec2PathName(const FSSpec& fileSpec);

// The name of the log folder: "Log " + folder name + " " + date, in at most
// 31 characters; a long folder name is cut, never the date.
CStr255_AC LogFolderName(const CStr255_AC& folderName, const CStr255_AC& date);

// The yearbook run over the customers' info files of `folder` (item form, or
// folder-id form with an empty name).
void getYearbookPhotosAndProcess(const FSSpec& folder);

// Provided by the application: creating the customer info files of chosen
// images, and showing the log file at the end of a compile.
struct CompileLogConnections {
    void (*createCustomerInfoFiles)() { nullptr };
    void (*showLogFile)(const FSSpec& logFile) { nullptr };
};
void setCompileLogConnections(const CompileLogConnections& connections);
