/*
 * Copies sitting images, videos and barcode-matched pictures into backup folders, either byte for
 * byte or rendered anew in another size and format. For a backup command, control runs from DoIt
 * through the destination dialog to CopyOne or RenderOne once per file, and the outcome is
 * collected in fVerified, fFailedFiles and fCompleted. The rendering path works on the current
 * input handler, whose current file must be set before an image is asked of it. Bytes reach a
 * destination through copyFileVerified, and progress and cancelling go through the shared progress
 * indicator.
 */
#include "sittings/Backups.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"
#include "foundation/AppFolders.h"
#include "foundation/CopyFileNames.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/FolderNames.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/VerifiedCopy.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/ImageMetadata.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/Resampler.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/OutputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/BackupFolderValidation.h"
#include "sittings/ImageRenaming.h"
#include "sittings/KodakImageFiles.h"
#include "sittings/SittingWindows.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "base/PathComponent.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr short kProgressWindowID = 9005;
constexpr short kDestinationWindowID = 1099;
constexpr short kFolderNameWindowID = 1019;
constexpr short kFolderExistsAlert = 1015;
// The number of the backup record that doServerCopy reads and validates.
constexpr short kServerCopyBackup = 7;
// The two answers are tested differently: the destination window goes on only with kOK, while the
// folder-name window stops only on kCancel.
constexpr OSType kOK = MakeOSType("ok  ");
constexpr OSType kCancel = MakeOSType("canc");
constexpr short kChooseFolderPrompt = 13;

// Null until setSavedFileListSource is called; a backup of the saved files then relies on the
// image list alone.
SavedFileListSource gSavedFileListSource = nullptr;

// The shared progress indicator, made when the application has none yet.
TMyProgressIndicator* Progress()
{
    return gProgressIndicator ? gProgressIndicator : getTMyProgressIndicator();
}

// An empty string stands for a spec that cannot be turned into a path, so callers test for empty
// before they use the result.
std::string PathOf(const FSSpec& fileSpec)
{
    std::string path;
    if (FSSpecToPath(fileSpec, path) != noErr)
        return {};
    return path;
}

// The folder-id form of a folder's path; false when it is no folder.
bool FolderSpecOfPath(const std::string& path, FSSpec& folder)
{
    FSSpec item {};
    if (PathToFSSpec(path, &item) != noErr)
        return false;
    // PathToFSSpec names the folder as an item inside its parent. The folder-id form needs the
    // folder's own id in parID and an empty name, so the id is looked up here; -9999 means there
    // is none.
    const long dirID = GetFolderDirID(item);
    if (dirID == -9999)
        return false;
    folder = FSSpec { item.vRefNum, SInt32(dirID), {} };
    return true;
}

std::string DiskNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// The image's name with the save-as type's extension in place of its own
// (from the last dot); without an extension for the type the name stays.
std::string RenderedName(const std::string& diskName, short saveType)
{
    const std::string extension = getExtensionStringForSaveAsType(saveType).ToUtf8();
    if (extension.empty())
        return diskName;
    // A dot in first place does not start an extension: ".scan" keeps its whole name and gets the
    // extension added, while "a.b.tif" is cut to "a.b".
    const std::size_t dot = diskName.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? diskName : diskName.substr(0, dot);
    return base + extension;
}

// A private scratch folder for rendered files, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable. On
        // failure fPath stays empty, which users of the class have to check.
        std::string pattern = (fs::temp_directory_path() / "vorl-backup.XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            fPath = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code form is used so that a folder that cannot be removed does not throw out
        // of the destructor.
        std::error_code ignored;
        if (!fPath.empty())
            fs::remove_all(fPath, ignored);
    }
    // A copied object would remove the same folder a second time, perhaps while the other one is
    // still using it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// A square image counts as not landscape, which decides how CropGWorldToNewSize and SetOrientation
// treat it.
bool IsLandscape(const Rect& bounds)
{
    return bounds.right - bounds.left > bounds.bottom - bounds.top;
}

// The " copy" name a rendered copy takes when the destination has its name
// and the record does not replace files.
std::string NextCopyName(const std::string& folderPath, const std::string& diskName)
{
    FSSpec folder {};
    if (!FolderSpecOfPath(folderPath, folder))
        return {};
    FSSpec candidate { folder.vRefNum, folder.parID, {} };
    CStr63_AC name = CStr63_AC::FromUtf8(diskName);
    // The extra byte is the length byte in front of a Pascal string's characters.
    std::memcpy(candidate.name, name.Data(), std::size_t(name.Length()) + 1);
    // Changes the name inside candidate, which is why the result is read back from candidate and
    // not from name.
    getUniqueNameWithCopyBeforeExtension(&candidate);
    const std::string path = PathOf(candidate);
    return path.empty() ? std::string() : DiskNameOf(path);
}

} // namespace

// ---- TBackupFilesCommand ---------------------------------------------------------

TBackupFilesCommand::TBackupFilesCommand(tBackupFilesStruct* record, CList_AC* files, bool flag, short number)
    : TCommand(cBackupFiles, nullptr, false, false, nullptr)
    , fRecord(record)
    , fFiles(files)
    , fFlag(flag)
    , fNumber(number)
{
}

// Settles the destination, gathers the source files, then copies or renders them one by one. The
// run counts as completed only when fFailedFiles ends up empty; a refused destination leaves
// fCompleted false with no failed names.
void TBackupFilesCommand::DoIt()
{
    // Reset first, so that a repeated run does not carry over results and an early return reads as
    // not completed.
    fCompleted = false;
    fVerified = 0;
    fFailedFiles.clear();
    if (!fRecord)
        return;
    // Must come before the dialog, which takes its starting folder from this record.
    myNewValidateBackupFolder(fRecord, fNumber);
    FSSpec destination {};
    if (!ShowDestinationDialog(&destination)) {
        NSLog("backup %d: the destination was refused; nothing was copied", int(fNumber));
        return;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!fFiles || fFiles->GetSize() == 0) {
        // Nothing to copy is a success, but it is reached only after the destination was accepted.
        fCompleted = true;
        return;
    }
    if (fFlag && handler && handler->GetNumberOfFiles() > 0) {
        // Image lists count from 1. The first image is made current before its file type decides
        // whether the colour balance is run.
        handler->SetCurrentFile(short(1));
        const TImageFileObject* first = handler->GetFileList()->GetImage(1);
        if (first && first->GetFile() && isKodakProImageFile(first->GetFile()->GetFileSpec()))
            handler->DoColorBalance();
    }

    // The files: the images of the list, or what was saved into the sitting
    // folder: the files the camera face lists (the hot folder's copies) and
    // every image of the list that lies in the sitting folder (what a
    // tethered camera or a card import saved there), each once.
    std::vector<FSSpec> sources;
    // Listed pictures this backup does not hold (they lie outside the
    // sitting folder): the backup is not complete without them.
    std::vector<std::string> notHeld;
    if (fRecord->copyWhat == 0) {
        std::vector<std::string> paths;
        // Duplicates are found by path. A file without a path is never treated as a duplicate, so
        // it stays in sources and is later reported as a missing file.
        const auto addOnce = [&](const FSSpec& file) {
            const std::string path = PathOf(file);
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) != paths.end())
                return;
            paths.push_back(path);
            sources.push_back(file);
        };
        if (CList_AC* saved = gSavedFileListSource ? gSavedFileListSource() : nullptr) {
            for (long j = 1; j <= saved->GetSize(); ++j) {
                if (auto* file = static_cast<TFile*>(saved->At(j)))
                    addOnce(file->GetFileSpec());
            }
        }
        // Trailing slashes are cut because parent_path gives none: "/S/0042/" would not equal the
        // "/S/0042" that comes from "/S/0042/a.jpg". The root "/" itself is kept.
        std::string sittingPath = PathOf(FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, {} });
        while (sittingPath.size() > 1 && sittingPath.back() == '/')
            sittingPath.pop_back();
        for (long j = 1; j <= fFiles->GetSize(); ++j) {
            auto* image = static_cast<TImageFileObject*>(fFiles->At(j));
            if (!image || !image->GetFile())
                continue;
            const FSSpec file = image->GetFile()->GetFileSpec();
            const std::string path = PathOf(file);
            // Only files directly in the sitting folder match; one in a subfolder goes to notHeld
            // unless the saved list already brought it in. If the sitting folder has no path, no
            // list image matches.
            if (!sittingPath.empty() && fs::path(path).parent_path().string() == sittingPath)
                addOnce(file);
            else if (std::find(paths.begin(), paths.end(), path) == paths.end())
                notHeld.push_back(path.empty() ? std::string("(missing file)") : DiskNameOf(path));
        }
        // The image list is not empty at this point, so finding no saved file is reported as a
        // failure and not as an empty, completed backup.
        if (sources.empty()) {
            NSLog("backup %d: no file saved into the sitting was found", int(fNumber));
            fFailedFiles.push_back("(no file saved into the sitting)");
            DisplayNormalMessage("The backup could not find the files saved into the sitting.");
            return;
        }
    } else {
        for (long j = 1; j <= fFiles->GetSize(); ++j) {
            auto* image = static_cast<TImageFileObject*>(fFiles->At(j));
            if (image && image->GetFile())
                sources.push_back(image->GetFile()->GetFileSpec());
        }
    }

    const std::string destinationPath = PathOf(destination);
    // The total is the number of sources, so each file has to account for one step: the plain copy
    // does it in this loop, the rendered save inside SaveAsCustomType.
    Progress()->Start(long(sources.size()), kProgressWindowID, CStr255_AC("Copying Images To Backup Folder"), 0);
    Progress()->SetLabel4(CStr255_AC("Status:"));
    bool cancelled = false;
    for (std::size_t j = 0; j < sources.size(); ++j) {
        myNewApplicationPollEvent();
        const std::string sourcePath = PathOf(sources[j]);
        const std::string diskName = sourcePath.empty() ? std::string("(missing file)") : DiskNameOf(sourcePath);
        // After a cancel the loop runs on only to record the remaining names. With five files and
        // a cancel noticed after the second was copied, fVerified is 2 and files three to five are
        // listed as failed.
        if (cancelled) {
            fFailedFiles.push_back(diskName);
            continue;
        }
        Progress()->SetText1(CStr255_AC::FromUtf8(fRecord->saveFileType == 1 ? diskName
                                                                                      : RenderedName(diskName, fRecord->saveFileType)));
        bool ok = false;
        // Type 1 copies the file's bytes under its own name; other types render the image and
        // change the extension.
        if (fRecord->saveFileType == 1) {
            ok = !sourcePath.empty() && CopyOne(sources[j], destinationPath);
            // Asked after the copy, so a file that was finished when the operator cancelled still
            // counts as verified.
            if (Progress()->Continue(1))
                cancelled = true;
        } else {
            // SaveAsCustomType has already made this file's progress step, so only the cancelled
            // flag is read here; a second Continue(1) would count the file twice.
            ok = !sourcePath.empty() && RenderOne(sources[j], destination);
            if (!ok || Progress()->fCancelled)
                cancelled = true; // a failed rendered save ends the loop
        }
        if (ok)
            ++fVerified;
        else
            fFailedFiles.push_back(diskName);
    }
    // SaveAsCustomType returns with Continue disabled, so it is enabled again before the indicator
    // is stopped.
    Progress()->SetEnableContinue(true);
    Progress()->Stop();

    // These were never in sources; adding them here keeps fCompleted false although every source
    // may have been copied.
    for (const std::string& name : notHeld) {
        NSLog("backup %d: %s lies outside the sitting folder and is not in this backup", int(fNumber), name.c_str());
        fFailedFiles.push_back(name);
    }
    fCompleted = fFailedFiles.empty();
    if (!fCompleted) {
        std::string names;
        for (const std::string& name : fFailedFiles)
            names += (names.empty() ? "" : ", ") + name;
        char text[512];
        // Both numbers include the pictures outside the sitting folder: ten sources with two
        // failures and three such pictures give "5 of 13". The text is cut to fit the buffer,
        // while fFailedFiles keeps the full list.
        std::snprintf(text, sizeof text, "Backup %d did not complete: %zu of %zu files were not copied (%s).",
                      int(fNumber), fFailedFiles.size(), sources.size() + notHeld.size(), names.c_str());
        NSLog("%s", text);
        DisplayNormalMessage(CStr255_AC::FromUtf8(text).Data());
    }
}

// Copies one file unchanged and returns true only when the destination holds its bytes, either
// newly copied or already there. A name clash is refused unless the record replaces files, so a
// different file of the same name makes this one fail instead of getting a new name.
bool TBackupFilesCommand::CopyOne(const FSSpec& source, const std::string& destinationFolder)
{
    const std::string sourcePath = PathOf(source);
    std::string name = DiskNameOf(sourcePath);
    int error = 0;
    const VerifiedCopyClash clash = fRecord->overwriteExistingFiles ? VerifiedCopyClash::replace
                                                                    : VerifiedCopyClash::refuse;
    switch (copyFileVerified(sourcePath, destinationFolder, name, clash, nullptr, &error)) {
    case VerifiedCopyResult::copied:
        setPermission(destinationFolder.c_str(), 0666);
        return true;
    case VerifiedCopyResult::nameTaken:
        // The old file stays; it is this image's backup only when it holds
        // the same bytes, and then takes the image's records (crop, turn,
        // colour) as they stand now.
        if (sameFileContents(sourcePath, destinationFolder + "/" + name)) {
            // If the records cannot be copied the file counts as failed, even though the image
            // bytes in the destination already match.
            if (const OSErr recordsError = CopySidecarAlong(sourcePath, destinationFolder + "/" + name);
                recordsError != noErr) {
                NSLog("backup %d: %s: the image's records could not be brought up to date (%d)", int(fNumber),
                      name.c_str(), int(recordsError));
                return false;
            }
            return true;
        }
        NSLog("backup %d: %s: a different file of that name is in the destination", int(fNumber), name.c_str());
        return false;
    case VerifiedCopyResult::sourceChanged:
        NSLog("backup %d: %s changed while it was copied", int(fNumber), name.c_str());
        return false;
    case VerifiedCopyResult::failed:
        break;
    }
    NSLog("backup %d: %s not copied: %s", int(fNumber), name.c_str(), std::strerror(error));
    return false;
}

// Makes the source the handler's current file and hands over to SaveAsCustomType, which takes its
// image from the handler and not from a parameter. Without the SetCurrentFile call the previous
// image would be written under this file's name.
bool TBackupFilesCommand::RenderOne(const FSSpec& source, const FSSpec& destinationFolder)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return false;
    // The image rendered is the file being copied.
    handler->SetCurrentFile(source);
    const std::string name = RenderedName(DiskNameOf(PathOf(source)), fRecord->saveFileType);
    FSSpec target { destinationFolder.vRefNum, destinationFolder.parID, {} };
    const CStr63_AC macName = CStr63_AC::FromUtf8(name);
    std::memcpy(target.name, macName.Data(), std::size_t(macName.Length()) + 1);
    // The name field of an FSSpec holds at most 63 bytes, so the full name travels beside it in
    // this member.
    fWrittenName = name;
    return SaveAsCustomType(target, fRecord->saveFileType);
}

// Starts from the record's folder, lets the operator change it when needed, then adds a subfolder
// if the record asks for one. The destination is written only on success; a false result leaves it
// as it was.
bool TBackupFilesCommand::ShowDestinationDialog(FSSpec* destination)
{
    if (!fRecord || !destination)
        return false;
    FSSpec folder { fRecord->destinationFolder.vRefNum, fRecord->destinationFolder.parID, {} };
    // The window also appears unasked when the stored folder no longer exists, so a backup cannot
    // go on with a dead destination.
    if (fRecord->showDstFolderDialog || !IsExistingDirectory(folder.vRefNum, folder.parID)) {
        TWindow* window = MakeSittingWindow(kDestinationWindowID, "backup");
        // The cast succeeds only if the view resource built a TMasterDirectoryWindow, which
        // depends on RegisterBackupWindowClasses having run. A window of another class is closed
        // before giving up.
        auto* directory = dynamic_cast<TMasterDirectoryWindow*>(window);
        if (!directory) {
            if (window)
                window->Close();
            return false;
        }
        // Other backup numbers keep the title from the view resource.
        if (fNumber >= 1 && fNumber <= 5) {
            char title[32];
            std::snprintf(title, sizeof title, "Backup Folder %d", int(fNumber));
            directory->SetTitle(CStr255_AC(title));
        }
        directory->SetDirectory(folder);
        directory->ShowDirectory();
        const OSType answer = directory->PoseModally();
        // Read before Close, because the window is not to be used afterwards.
        const FSSpec chosen = directory->GetDirectory();
        directory->Close();
        if (answer != kOK)
            return false;
        if (!IsExistingDirectory(chosen.vRefNum, chosen.parID)) {
            DisplayNormalMessage("Invalid Directory!");
            return false;
        }
        // The choice holds for this run only; the record's destinationFolder is not changed here.
        folder = chosen;
    }

    if (fRecord->createSubFolderInMasterFolder) {
        // Type 0 names the subfolder after the sitting folder, type 2 takes the name stored in the
        // record, and other values ask the operator.
        if (fRecord->subFolderNameType == 0 || fRecord->subFolderNameType == 2) {
            const CStr255_AC name = fRecord->subFolderNameType == 0 ? getFolderName(CFSSpec_AC(sittingFSSpec))
                                                                    : CStr255_AC(fRecord->subFolderName);
            if (!IsUsableItemName(name)) {
                DisplayNormalMessage("Invalid Directory!");
                return false;
            }
            FSSpec sub {};
            createNewFolder(CStr31_AC(name), folder.vRefNum, folder.parID, &sub);
            if (sub.parID == -9999 || !IsExistingDirectory(sub.vRefNum, sub.parID))
                return false; // createNewFolder told the operator why
            // Rebuilt with an empty name, because later code expects parID to be the destination
            // folder itself.
            folder = FSSpec { sub.vRefNum, sub.parID, {} };
        } else if (PromptForNewFolderName(&folder) == -99) {
            return false;
        }
    }
    *destination = folder;
    return true;
}

// Asks for a folder name until one can be used or the operator cancels. Returns 0 with *folder
// replaced by the new folder, or -99 with *folder unchanged.
short TBackupFilesCommand::PromptForNewFolderName(FSSpec* folder)
{
    if (!folder)
        return -99;
    TWindow* window = MakeSittingWindow(kFolderNameWindowID, "backup");
    if (!window)
        return -99;
    SetPanelText(window, MakeOSType("fold"), getFolderName(CFSSpec_AC(*folder)));
    // 'cntm' is both the suggestion and the field read back below; the sitting folder's name is
    // offered first.
    SetPanelText(window, MakeOSType("cntm"), getFolderName(CFSSpec_AC(sittingFSSpec)));
    bool cancelled = true;
    FSSpec result {};
    for (;;) {
        if (window->PoseModally() == kCancel)
            break;
        CStr255_AC name;
        GetPanelText(window, MakeOSType("cntm"), name);
        // An unusable name brings the window up again without a message.
        if (!IsUsableItemName(name))
            continue;
        FSSpec item { folder->vRefNum, folder->parID, {} };
        const CStr63_AC itemName(name);
        std::memcpy(item.name, itemName.Data(), std::size_t(itemName.Length()) + 1);
        const std::string path = PathOf(item);
        std::error_code error;
        // symlink_status looks at the item itself, so a link whose target is gone still counts as
        // a taken name.
        const bool exists = !path.empty() && fs::exists(fs::symlink_status(path, error));
        // A name not yet in use may also come back as an error, and that is the normal case for a
        // new folder; only other errors end the dialog.
        if (error && error != std::errc::no_such_file_or_directory) {
            DisplayNormalMessage("Bad error");
            break;
        }
        // Only answer 1 goes on with the existing name; other answers return to the window.
        if (exists && MacAppAlert(kFolderExistsAlert, nullptr, 2) != 1)
            continue;
        FSSpec made {};
        createNewFolder(CStr31_AC(name), folder->vRefNum, folder->parID, &made);
        if (made.parID == -9999 || !IsExistingDirectory(made.vRefNum, made.parID)) {
            DisplayNormalMessage("Bad error");
            break;
        }
        result = FSSpec { made.vRefNum, made.parID, {} };
        // Cleared only after the folder was seen to exist, so each other way out of the loop gives
        // -99.
        cancelled = false;
        break;
    }
    window->Close();
    if (cancelled)
        return -99;
    *folder = result;
    return 0;
}

// Renders the handler's current file: sets the rotation, takes the full-size image, crops and
// turns it as the record asks, writes it to a scratch folder and copies that file into place. The
// image belongs to this method once it has been handed out and is disposed of before returning.
bool TBackupFilesCommand::SaveAsCustomType(FSSpec file, short type)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !fRecord)
        return false;
    Progress()->SetEnableContinue(false);
    // Type 1 uses a fixed rotation, type 2 the one from the input preferences, and the default the
    // rotation kept with the image in the handler's list.
    switch (fRecord->startOrientation) {
    case 1:
        handler->SetRotation(3);
        break;
    case 2:
        handler->SetRotation(getMyInputPrefs()->rotation);
        break;
    default: {
        // Stays 0, meaning no turn, when the current file is not in the list.
        float rotation = 0;
        FSSpec current {};
        handler->GetCurrentFile(&current);
        if (TImageFileList* list = handler->GetFileList()) {
            for (long i = 1; i <= list->GetSize(); ++i) {
                TImageFileObject* image = list->GetImage(i);
                if (image && image->GetFile() && compareFSSpec(image->GetFile()->GetFileSpec(), current)) {
                    rotation = image->GetRotation();
                    break;
                }
            }
        }
        handler->SetRotationFloat(rotation);
        break;
    }
    }
    // The handler hands out the full-size image turned by its rotation.
    GWorldPtr image = handler->GetFullSizeImage();
    // Continue is enabled for just this one call, the single step that SaveAsCustomType adds for
    // the file.
    Progress()->SetEnableContinue(true);
    Progress()->Continue(1);
    Progress()->SetEnableContinue(false);
    if (!image) {
        NSLog("backup %d: the image could not be read", int(fNumber));
        return false;
    }
    if (fRecord->doCropImage) {
        // CropGWorldToNewSize returns a new image and leaves its input alone, so the uncropped one
        // is disposed of here, also when cropping failed.
        GWorldPtr cropped = CropGWorldToNewSize(image);
        DisposeGWorld(image);
        image = cropped;
        if (!image)
            return false;
    }
    // Unlike cropping, SetOrientation disposes of its input itself when it returns a turned image,
    // so the result simply replaces the pointer.
    if (fRecord->forceOrientation)
        image = SetOrientation(image);

    Progress()->SetImage(image);
    Progress()->SetStatus(CStr255_AC("Copying Image To Backup Folder\xC9"));

    // Written in a scratch folder first, then copied into place verified
    // against the bytes the writer produced.
    bool saved = false;
    // Declared at function level, so the folder and the rendered file in it last until the method
    // returns, after the copy below is done.
    ScratchFolder scratch;
    FSSpec scratchFolder {};
    if (!scratch.Path().empty() && FolderSpecOfPath(scratch.Path(), scratchFolder)) {
        const std::string extension = getExtensionStringForSaveAsType(type).ToUtf8();
        const std::string scratchName = "rendered" + extension;
        CFSSpec_AC written(FSSpec { scratchFolder.vRefNum, scratchFolder.parID, {} });
        const CStr63_AC macName = CStr63_AC::FromUtf8(scratchName);
        std::memcpy(written.name, macName.Data(), std::size_t(macName.Length()) + 1);
        bool writtenOk = false;
        // Caught here so that a failed write still reaches the DisposeGWorld below and is reported
        // as an unsaved file.
        try {
            writtenOk = NewSaveOffscreenToFile(type, image, written, true);
        } catch (const CMacException_AC& e) {
            NSLog("backup %d: the image could not be written (%s)", int(fNumber), e.what());
        }
        const std::string folderPath = PathOf(FSSpec { file.vRefNum, file.parID, {} });
        // The full name from RenderOne is preferred; the name in the FSSpec is the fallback when
        // none was set.
        std::string name = fWrittenName.empty() ? CStr255_AC(file.name).ToUtf8() : fWrittenName;
        if (writtenOk && !folderPath.empty()) {
            const std::string writtenPath = PathOf(written);
            // A rendered copy whose name is taken gets a " copy" name and still counts as saved,
            // whereas CopyOne refuses such a clash.
            const VerifiedCopyClash clash = fRecord->overwriteExistingFiles ? VerifiedCopyClash::replace
                                                                            : VerifiedCopyClash::nextFree;
            int error = 0;
            const VerifiedCopyResult result = copyFileVerified(
                writtenPath, folderPath, name, clash, [&] { return NextCopyName(folderPath, name); }, &error);
            saved = result == VerifiedCopyResult::copied;
            if (!saved)
                NSLog("backup %d: %s not copied: %s", int(fNumber), name.c_str(), std::strerror(error ? error : EIO));
        }
    }
    // Cleared so that a later call without RenderOne falls back to the name in its FSSpec.
    fWrittenName.clear();
    DisposeGWorld(image);
    return saved;
}

// Cuts the part of the image that CropAndResize chooses for the wanted size and scales it into a
// new GWorld. The caller keeps the input and owns the result; null means failure.
GWorldPtr TBackupFilesCommand::CropGWorldToNewSize(GWorldPtr image)
{
    if (!image || !fRecord)
        return nullptr;
    Rect bounds {};
    GetPortBounds(image, &bounds);
    const Point wanted = fRecord->saveFileSize;
    short width = wanted.h;
    short height = wanted.v;
    // If either side is missing, both are replaced, so one valid side alone is not used.
    if (width <= 0 || height <= 0) {
        width = 768;
        height = 512;
    }
    // Swaps the wanted sides when they lie the other way from the image: a 2000 by 3000 portrait
    // with 768 by 512 wanted gives 512 by 768. A square image is treated as portrait.
    if (fRecord->matchOrientation4Cropping && IsLandscape(bounds) != (width > height))
        std::swap(width, height);

    const CRect_AC whole(0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
    const CRect_AC target(0, 0, width, height);
    const CRect_AC part = CropAndResize(whole, target, 1);
    // The part was worked out for an image starting at 0,0, so the real origin is added back. Rect
    // lists top, left, bottom, right, unlike the CRect_AC values above.
    Rect source { short(bounds.top + part.top), short(bounds.left + part.left), short(bounds.top + part.bottom),
                  short(bounds.left + part.right) };
    const tResizePrefStruct* resize = getMyResizePrefs();
    // One side too small is enough to choose the enlarging method: for a 768 by 512 target, a 600
    // by 800 part counts as enlarging and a 3000 by 2000 part as reducing.
    const bool enlarging = part.right - part.left < width || part.bottom - part.top < height;
    const short method = short(enlarging ? resize->resizeType4UpSizing : resize->resizeType4DownSizing);

    Progress()->SetStatus(CStr255_AC("Resizing Image"));
    Progress()->Continue(0);
    Rect targetBounds { 0, 0, height, width };
    GWorldPtr result = myNewGWorld(&targetBounds);
    if (!result)
        return nullptr;
    // Method 1 scales with a plain GWorld copy; other methods go to the resampler.
    const bool done = method == 1 ? copyGWorldToGWorld(image, result, &source, &targetBounds)
                                  : betterResizeGworldToGworld(image, source, result, targetBounds, method, false);
    if (!done) {
        DisposeGWorld(result);
        return nullptr;
    }
    return result;
}

// Turns the image by 90 degrees when orientation 1 meets an image that is not landscape, or
// orientation 2 meets a landscape one. The caller must go on with the returned pointer: after a
// turn the input is disposed of, and if turning fails the input comes back unturned.
GWorldPtr TBackupFilesCommand::SetOrientation(GWorldPtr image)
{
    if (!image || !fRecord)
        return image;
    Rect bounds {};
    GetPortBounds(image, &bounds);
    const bool landscape = IsLandscape(bounds);
    if (!((landscape && fRecord->orientation == 2) || (!landscape && fRecord->orientation == 1)))
        return image;
    // Width and height change places: an image 768 wide and 512 high gets bounds with bottom 768
    // and right 512.
    Rect turned { 0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top) };
    GWorldPtr result = myNewGWorld(&turned);
    if (!result)
        return image;
    if (!rotateImage90Degrees(fRecord->rotation, image, result)) {
        DisposeGWorld(result);
        return image;
    }
    DisposeGWorld(image);
    return result;
}

// ---- The video sitting ---------------------------------------------------------------

bool backupVideoFileAndThumbnail(CStr255_AC baseName, tBackupFilesStruct* record)
{
    // Each path returns true, so the result does not tell the caller whether anything was copied;
    // problems appear only in the log.
    if (!record)
        return true;
    const std::string folder = PathOf(FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, {} });
    const std::string base = baseName.ToUtf8();
    std::string movie;
    // The .mp4 is looked for first and wins when both exist.
    for (const char* suffix : { "_001.mp4", "_001.mov" }) {
        const std::string candidate = base + suffix;
        std::error_code error;
        // The name comes from the caller, so it must be a single path component before it is
        // joined to the folder.
        if (!folder.empty() && IsOnePathComponent(candidate) && fs::is_regular_file(folder + "/" + candidate, error)) {
            movie = candidate;
            break;
        }
    }
    if (movie.empty()) {
        NSLog("No movie file exists!");
        return true;
    }
    const std::string destination
        = PathOf(FSSpec { record->destinationFolder.vRefNum, record->destinationFolder.parID, {} });
    // The thumbnail carries the movie's full name plus ".jpg", as in "Smith_001.mp4.jpg". The two
    // are copied independently, so a missing thumbnail does not hold back the movie.
    for (const std::string& name : { movie, movie + ".jpg" }) {
        std::string copyName = name;
        int error = 0;
        const VerifiedCopyResult result = copyFileVerified(folder + "/" + name, destination, copyName,
                                                           VerifiedCopyClash::refuse, nullptr, &error);
        if (result != VerifiedCopyResult::copied)
            NSLog("backupVideoFileAndThumbnail: %s not copied (%s)", name.c_str(),
                  result == VerifiedCopyResult::nameTaken ? "a file of that name is there" : std::strerror(error));
    }
    return true;
}

// ---- The barcode list -------------------------------------------------------------------

TCopyFilesCommand::TCopyFilesCommand(FSSpec source, FSSpec destination)
    : TCommand(cBackupFiles, nullptr, false, false, nullptr)
    , fSource(source)
    , fDestination(destination)
{
}

// Reads BarcodeMatchedList.txt from the source folder and copies each picture it lists to the
// destination under a name built from the record's ID fields. Field 1 is the picture's file name
// and fields 2 to 4 are the IDs. A record that cannot be used is passed over and the rest go on.
void TCopyFilesCommand::DoIt()
{
    fCopied.clear();
    const std::string sourceFolder = PathOf(FSSpec { fSource.vRefNum, fSource.parID, {} });
    const std::string destinationFolder = PathOf(FSSpec { fDestination.vRefNum, fDestination.parID, {} });
    if (sourceFolder.empty() || destinationFolder.empty())
        return;
    FSSpec listSpec {};
    if (PathToFSSpec(sourceFolder + "/BarcodeMatchedList.txt", &listSpec) != noErr)
        return;
    TImporter importer;
    if (!importer.OpenDbFileInFolder(listSpec))
        return;
    // The list and its records are ours.
    const auto freeRecords = [](TDataList* list) {
        if (!list)
            return;
        // The records are deleted one by one before the list, which is needed to reach them.
        for (long i = 1; i <= list->GetSize(); ++i)
            delete static_cast<TRecordObject*>(list->At(i));
        delete list;
    };
    std::unique_ptr<TDataList, decltype(freeRecords)> records(importer.ReadImportFile(nullptr), freeRecords);
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    if (!records) {
        importer.CloseImportFile();
        return;
    }

    const bool threeIDs = getMyBarcodeAppPrefs()->threeIDs != 0;
    // Shared by all records and never set back. With a first number of 1, a second picture of the
    // same ID finds number 1 taken and gets 2, and the next ID then starts at 2 as well.
    long counter = 0;
    // Puts zeros in front up to fIDWidth: with a width of 5, "42" becomes "00042". A longer ID is
    // left whole.
    const auto padded = [this](const TRecordObject* record, short field) {
        std::string text(record->FieldBytes(field));
        while (text.size() < std::size_t(fIDWidth))
            text.insert(text.begin(), '0');
        return text;
    };
    for (long i = 1; i <= records->GetSize(); ++i) {
        const auto* record = static_cast<const TRecordObject*>(records->At(i));
        if (!record)
            continue;
        const std::string sourceName = CStr255_AC::FromBytes(record->FieldBytes(1)).ToUtf8();
        std::string baseName = padded(record, 2);
        if (threeIDs)
            baseName += "_" + padded(record, 3) + "_" + padded(record, 4);
        const std::string baseUtf8 = CStr255_AC::FromBytes(baseName).ToUtf8();
        // Both names come from the list's text, so each must be a single path component; otherwise
        // a separator in a field could lead out of the two folders.
        if (!IsOnePathComponent(sourceName) || !IsOnePathComponent(baseUtf8)) {
            NSLog("TCopyFilesCommand: record %ld skipped: \"%s\" / \"%s\" is not a file name", i, sourceName.c_str(),
                  baseUtf8.c_str());
            continue;
        }
        std::string newName;
        // Looks for the first free number. The check uses symlink_status, so a dangling link also
        // counts as taken.
        for (;;) {
            newName = FormFileName(CStr255_AC::FromBytes(baseName), fFirstNumber + counter, CStr255_AC("JPG"),
                                   fPadWithZeros != 0, fDigits)
                          .ToUtf8();
            std::error_code error;
            if (!fs::exists(fs::symlink_status(destinationFolder + "/" + newName, error)))
                break;
            ++counter;
        }
        const std::string sourcePath = sourceFolder + "/" + sourceName;
        std::error_code error;
        // A listed picture that is not in the source folder is passed over without using up its
        // number, since the counter moves only when a name is taken.
        if (!fs::is_regular_file(sourcePath, error))
            continue;
        std::string copyName = newName;
        int copyError = 0;
        // Clashes are refused although the name was free a moment ago, so a file that appeared in
        // between is not overwritten.
        if (copyFileVerified(sourcePath, destinationFolder, copyName, VerifiedCopyClash::refuse, nullptr, &copyError)
            != VerifiedCopyResult::copied) {
            NSLog("TCopyFilesCommand: %s not copied as %s (%s)", sourceName.c_str(), newName.c_str(),
                  std::strerror(copyError ? copyError : EEXIST));
            continue;
        }
        FSSpec sourceSpec {};
        FSSpec copySpec {};
        if (PathToFSSpec(sourcePath, &sourceSpec) == noErr
            && PathToFSSpec(destinationFolder + "/" + copyName, &copySpec) == noErr) {
            // The date is copied before the file is handed to the input handler's list.
            copyDateFromSourceToDestination(&sourceSpec, &copySpec);
            if (TVORLFileHandler* handler = getCurrentInputHandler()) {
                auto* file = new TFile();
                // The TFile goes to the handler only when it accepted the spec; otherwise it is
                // deleted here.
                if (file->Specify(copySpec) == noErr)
                    handler->AddToList(file);
                else
                    delete file;
            }
        }
        // Recorded once the copy itself succeeded, even if the date or the handler's list could
        // not be dealt with.
        fCopied.push_back(copyName);
    }
    importer.CloseImportFile();
}

// ---- The server copy ---------------------------------------------------------------------

void doServerCopy(FSSpec image)
{
    tBackupFilesStruct* record = getMyBackUpPrefs(kServerCopyBackup);
    myNewValidateBackupFolder(record, kServerCopyBackup);
    const std::string imagePath = PathOf(image);
    const std::string destination
        = PathOf(FSSpec { record->destinationFolder.vRefNum, record->destinationFolder.parID, {} });
    std::error_code error;
    // The destination must already exist as a folder. Without this test create_directories below
    // would build the whole path, for example in place of a server volume that is not mounted.
    if (imagePath.empty() || destination.empty() || !fs::is_regular_file(imagePath, error)
        || !fs::is_directory(destination, error)) {
        NSLog("doServerCopy: the image or the server-copy folder cannot be found");
        return;
    }
    const fs::path source(imagePath);
    // The image's parent folder gives the subfolder name: ".../0042/a.jpg" goes to "0042/a.jpg"
    // under the server-copy folder.
    const std::string sittingName = source.parent_path().filename().string();
    const std::string name = source.filename().string();
    if (!IsOnePathComponent(sittingName) || !IsOnePathComponent(name))
        return;
    const std::string folder = destination + "/" + sittingName;
    fs::create_directories(folder, error);
    if (error) {
        NSLog("doServerCopy: %s cannot be made (%s)", folder.c_str(), error.message().c_str());
        return;
    }
    // An image already on the server is left as it is, without comparing contents, so calling this
    // again for the same image does no harm to the first copy.
    if (fs::exists(fs::symlink_status(folder + "/" + name, error)))
        return;
    std::string copyName = name;
    int copyError = 0;
    const VerifiedCopyResult result
        = copyFileVerified(imagePath, folder, copyName, VerifiedCopyClash::refuse, nullptr, &copyError);
    // A name taken between the check above and the copy is treated like one that was there before
    // and is not logged.
    if (result != VerifiedCopyResult::copied && result != VerifiedCopyResult::nameTaken)
        NSLog("doServerCopy: %s not copied (%s)", name.c_str(), std::strerror(copyError ? copyError : EIO));
}

// ---- The destination dialog --------------------------------------------------------------

TMasterDirectoryWindow::TMasterDirectoryWindow()
    : TWindow(WindowKind::modal)
{
}

// Keeps only the volume and folder id and drops any name. The window's text does not change until
// ShowDirectory is called.
void TMasterDirectoryWindow::SetDirectory(FSSpec folder)
{
    fDirectory = FSSpec { folder.vRefNum, folder.parID, {} };
}

// Shows the names of the current folder and its volume; both fields are emptied when the folder
// does not exist.
void TMasterDirectoryWindow::ShowDirectory()
{
    CStr255_AC folderName;
    TemplatePascalStr<64> volumeName;
    if (IsExistingDirectory(fDirectory.vRefNum, fDirectory.parID))
        getFolderName(fDirectory.vRefNum, fDirectory.parID, folderName, volumeName);
    SetPanelText(this, MakeOSType("fldr"), folderName);
    SetPanelText(this, MakeOSType("volu"), CStr255_AC(volumeName));
}

// The 'chng' button picks another folder and leaves the window open. Another button ends the modal
// run with its own identifier, the answer that ShowDestinationDialog compares with kOK.
void TMasterDirectoryWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit) {
        if (auto* button = dynamic_cast<TButton*>(source)) {
            if (button->GetIdentifier() == MakeOSType("chng")) {
                // The chooser works on local copies, so fDirectory changes only when a folder was
                // really chosen.
                short vRefNum = fDirectory.vRefNum;
                long dirID = fDirectory.parID;
                if (myNewChooseFolder(vRefNum, dirID, true, kChooseFolderPrompt)) {
                    fDirectory = FSSpec { vRefNum, SInt32(dirID), {} };
                    ShowDirectory();
                }
                return;
            }
            // Outside a modal run there is nothing to dismiss, so the hit goes on to TWindow.
            if (IsPosing()) {
                Dismiss(button->GetIdentifier());
                return;
            }
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// Replaces the former source. It is called anew in each backup of saved files, so it should return
// the list as it stands then; null switches it off.
void setSavedFileListSource(SavedFileListSource source)
{
    gSavedFileListSource = source;
}

// Must run before a backup shows its destination window, since the class is looked up by this name
// when the view resource is built.
void RegisterBackupWindowClasses()
{
    RegisterViewClass<TMasterDirectoryWindow>("TMasterDirectoryWindow");
}
