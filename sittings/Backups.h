#pragma once
// Copies of a sitting's images elsewhere:
// - TBackupFilesCommand copies them into a backup destination (a
//   tBackupFilesStruct of the start-sitting preferences), as they are or
//   rendered anew as another save-as type, turned, cropped and resized; the
//   destination can be confirmed in its folder dialog (TMasterDirectoryWindow)
//   and a sub-folder made for the sitting;
// - backupVideoFileAndThumbnail copies a video sitting's movie and its
//   thumbnail picture;
// - TCopyFilesCommand copies the images a barcode-matching list names under
//   names built from the customers' ids and adds them to the sitting;
// - doServerCopy copies one arriving image into the server-copy destination.
//
// Every copy goes through copyFileVerified (foundation/VerifiedCopy.h): a
// copy counts only once it was read back from the disk and matched its
// source, and a file already in the destination is replaced only by a
// verified copy. A backup tells whether it completed (Completed), so that
// the end of a sitting never offers to delete images whose backup failed.
// Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "framework/Command.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

#include <string>
#include <vector>

class CList_AC;
struct tBackupFilesStruct;

// The command number of both commands.
inline constexpr CommandNumber cBackupFiles = 1327;

class TBackupFilesCommand : public TCommand {
public:
    // `files` (not owned) is the sitting's image list (TImageFileObjects);
    // with `copyWhat` 0 the camera face's saved-file list is copied instead.
    // `number` 1-5 names the destination dialog ("Backup Folder n").
    TBackupFilesCommand(tBackupFilesStruct* record, CList_AC* files, bool flag, short number);
    ~TBackupFilesCommand() override = default;

    void DoIt() override;

    // True when the copy may go on; `destination` (folder-id form) is the
    // folder to copy into.
    bool ShowDestinationDialog(FSSpec* destination);
    // 0 with the new sub-folder of `folder` in `folder` (folder-id form), or
    // -99 when the operator cancelled.
    short PromptForNewFolderName(FSSpec* folder);
    // Renders the input handler's current image and writes it as `type`
    // into `file` (verified); true when it was written.
    bool SaveAsCustomType(FSSpec file, short type);
    // A new image: the centred part of `image` with the target's proportions
    // resampled to the target size; `image` stays with the caller. Null when
    // no image can be made.
    GWorldPtr CropGWorldToNewSize(GWorldPtr image);
    // `image` turned a quarter to the record's orientation (the given image
    // is then disposed), or `image` itself.
    GWorldPtr SetOrientation(GWorldPtr image);

    // After DoIt: whether every file to copy has a verified copy in the
    // destination (an empty list counts as done); false when the destination
    // was refused, the operator cancelled or a file failed.
    bool Completed() const { return fCompleted; }
    long VerifiedCount() const { return fVerified; }
    const std::vector<std::string>& FailedFiles() const { return fFailedFiles; }
    short BackupNumber() const { return fNumber; }

private:
    // One file: its copy (plain or rendered) into the destination.
    bool CopyOne(const FSSpec& source, const std::string& destinationFolder);
    bool RenderOne(const FSSpec& source, const FSSpec& destinationFolder);

    tBackupFilesStruct* fRecord { nullptr };
    CList_AC* fFiles { nullptr };
    bool fFlag { false };
    short fNumber { 0 };
    bool fCompleted { false };
    long fVerified { 0 };
    std::vector<std::string> fFailedFiles; // disk names
    std::string fWrittenName;              // the name SaveAsCustomType wrote
};

// Copies the video sitting's movie (baseName + "_001.mp4", else "_001.mov",
// in the sitting folder) and its thumbnail (the movie's name + ".jpg") into
// the record's destination folder; an existing file of that name stays.
// Logs "No movie file exists!" when there is no movie. Always true.
bool backupVideoFileAndThumbnail(CStr255_AC baseName, tBackupFilesStruct* record);

class TCopyFilesCommand : public TCommand {
public:
    // Both folders in folder-id form.
    TCopyFilesCommand(FSSpec source, FSSpec destination);
    ~TCopyFilesCommand() override = default;

    // Reads "BarcodeMatchedList.txt" of the source folder and copies each
    // record's file (field 1) as "<id>_NNN.JPG" ("<id>_<id>_<id>_NNN.JPG" in
    // three-id mode) into the destination, adding each copy to the sitting.
    void DoIt() override;

    // The names of the copies made, in order (disk names).
    const std::vector<std::string>& Copied() const { return fCopied; }

private:
    FSSpec fSource {};
    FSSpec fDestination {};
    short fFirstNumber { 1 };
    short fDigits { 3 };
    short fPadWithZeros { 1 };
    short fIDWidth { 4 };
    std::vector<std::string> fCopied;
};

// Copies `image` into the folder named like its own folder inside the
// server-copy destination (backup record 7), making that folder; a file
// already there is never replaced. Failures are logged.
void doServerCopy(FSSpec image);

// The destination dialog of a backup (view 1099, window id 'dstw'): shows
// the folder in 'fldr' and its volume in 'volu'; 'chng' chooses another.
class TMasterDirectoryWindow : public TWindow {
public:
    TMasterDirectoryWindow();
    TMasterDirectoryWindow(const TMasterDirectoryWindow&) = default;
    TMasterDirectoryWindow* Clone() const override { return new TMasterDirectoryWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // The folder in folder-id form (volume, its own id).
    void SetDirectory(FSSpec folder);
    FSSpec GetDirectory() const { return fDirectory; }
    // 'fldr' and 'volu' from the folder.
    void ShowDirectory();

private:
    FSSpec fDirectory {};
};

// The camera face's list of the files it saved into the sitting folder
// (TFile objects), or null without a camera face. Given by the application.
using SavedFileListSource = CList_AC* (*)();
void setSavedFileListSource(SavedFileListSource source);

// Registers TMasterDirectoryWindow for view resources.
void RegisterBackupWindowClasses();
