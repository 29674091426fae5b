// Starting a sitting from the main window, and the memory card's clean-up
// once its images are in the sitting.

#include "app/StartSitting.h"

#include "app/CameraApplication.h"

#include "sittings/CurrentCameraHandler.h"
#include "app/CustomerSetWindow.h"
#include "app/StartUpFolders.h"
#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"

#include "capture/CameraStatusWindow.h"
#include "capture/FindFlashCardWindow.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/RemovableVolumes.h"
#include "prefs/PreviewImagePrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/CombineSittingPrefs.h"
#include "sittings/OldSittingFolders.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TStartSittingHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Alerts.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr short kMessageList = 4004;
constexpr short kCameraNotFoundMessage = 8;
constexpr short kCombineSittingsWindowID = 1188;
constexpr short kStartWithCardAlert = 1012;
constexpr short kDeleteCardImagesAlert = 1016;
constexpr short kLowDiskSpaceAlert = 1058;
constexpr short kDeleteOnWorkingVolumeAlert = 1061;
constexpr short kBarcodeDeleteCardAlert = 1087;
// The same two codes serve twice in window 1188: they find the buttons to be titled, and they are
// the answers that PoseModally gives back for them.
constexpr IDType kCombine1 = MakeOSType("com1");
constexpr IDType kCombine2 = MakeOSType("com2");
// The camera-source type of a camera's memory card.
constexpr short kMemoryCardCameraSource = 8;
// The input type of the hot folder.
constexpr short kHotFolderInputType = 15;

void showCameraNotFound()
{
    Str255 text = { 0 };
    GetIndString(text, kMessageList, kCameraNotFoundMessage);
    DisplayNormalMessage(text);
}

void openCameraWindow()
{
    // The window is looked up first, so a second call leaves the open window alone instead of
    // making another one.
    if (FindWindowWithIdentifier(kCameraWindowIdentifier))
        return;
    if (TWindow* window = makeWindowOfView(kCameraStatusWindowID))
        window->Open();
}

void closeCameraWindow()
{
    if (TWindow* window = FindWindowWithIdentifier(kCameraWindowIdentifier))
        window->Close();
}

// The names are Pascal strings with their length in byte 0. The lengths are compared before the
// bytes, so memcmp reads the same count from both names; a difference in letter case makes them
// different.
bool sameFolder(const FSSpec& sittingFolder, const FSSpec& hotFolder)
{
    return sittingFolder.parID == hotFolder.parID && sittingFolder.name[0] == hotFolder.name[0]
        && std::memcmp(sittingFolder.name + 1, hotFolder.name + 1, sittingFolder.name[0]) == 0;
}

// Step 3 of the start: the customer-order mode's folder naming.
void adjustFolderNamingForCustomerOrders()
{
    // The order is changed in the preferences record itself, so later readers see the new value.
    // With the memory card as source, orders 5, 6 and 7 become 4; with another source only 6 does,
    // so 7 stays 7 there. As order 5 is what leads DeletePCCardAndUnmount to its special variant,
    // this must run before the card's clean-up.
    if (!getMyInputPrefs()->enableCustomerOrderMode)
        return;
    tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    const short order = sitting->folderCreationStringOrder;
    if (getMyInputPrefs()->cameraSource.type == kMemoryCardCameraSource && (order == 5 || order == 6 || order == 7))
        sitting->folderCreationStringOrder = 4;
    if (sitting->folderCreationStringOrder == 6)
        sitting->folderCreationStringOrder = 4;
}

// Step 7: window 1188 offers the two combinations of input and start-sitting
// sets. False when the operator cancelled.
bool chooseCombination(TVorl2000Application& application)
{
    // A window that cannot be made counts as a cancel, so the start ends with neither preference
    // set changed.
    TWindow* window = makeWindowOfView(kCombineSittingsWindowID);
    if (!window)
        return false;
    // Each button shows what its set would use, as "input name - sitting name"; set 1 belongs to
    // com1 and set 2 to com2.
    for (short set = 1; set <= 2; ++set) {
        CStr255_AC title(getNewInputPrefs(set)->currentInputName);
        title += " - ";
        title += CStr255_AC(getNewStartSittingPrefs(set)->currentSittingName);
        if (auto* button = dynamic_cast<TTitledControl*>(window->FindSubView(set == 1 ? kCombine1 : kCombine2)))
            button->SetText(title, true);
    }
    const IDType answer = window->PoseModally();
    window->Close();
    // An answer other than the two buttons is a cancel, and it returns before a preference is
    // touched.
    if (answer != kCombine1 && answer != kCombine2)
        return false;
    const short set = answer == kCombine1 ? 1 : 2;
    tInputPrefs* input = getMyInputPrefs();
    if (input->currentInputPref != set) {
        // The type is kept from before the switch, since destroyFileHandler must be told which
        // type is being left, not the one being entered.
        const short oldType = input->input;
        input->currentInputPref = set;
        if (input->input != oldType) {
            application.destroyFileHandler(oldType);
            application.initializeInputHandler();
        }
    }
    tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    if (sitting->currentStartSittingPref != set)
        sitting->currentStartSittingPref = set;
    return true;
}


// The sitting folder's files by size, to tell whether a card file has a
// byte-identical copy there, whatever name the copy was given.
class CopiesInFolder {
public:
    // Lists the folder itself, without its sub-folders, and leaves out hidden names, symbolic
    // links and whatever is not a regular file. An empty path or a failed listing gives an empty
    // or partial index. That errs towards keeping: a file that is not indexed cannot vouch for a
    // card file, so the card file is not deleted.
    explicit CopiesInFolder(const std::string& folder)
    {
        std::error_code error;
        if (folder.empty())
            return;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code statusError;
            if (it->path().filename().string().starts_with(".") || !it->is_regular_file(statusError)
                || it->is_symlink(statusError))
                continue;
            const auto size = it->file_size(statusError);
            if (!statusError)
                fBySize[size].push_back(it->path());
        }
    }

    bool HasCopyOf(const fs::path& file) const
    {
        // The size narrows the search, so bytes are read only for files that could match. An error
        // at a step counts as "no copy", because the caller deletes the card file on true.
        std::error_code error;
        const auto size = fs::file_size(file, error);
        if (error)
            return false;
        const auto found = fBySize.find(size);
        if (found == fBySize.end())
            return false;
        // The order of the tests matters: equivalent sets the error that the next test reads, and
        // the costly byte comparison comes last. Without the equivalent test, a card folder that
        // is also the sitting folder would have its files matched with themselves and then
        // deleted.
        for (const fs::path& candidate : found->second) {
            // A file is never its own copy.
            if (!fs::equivalent(candidate, file, error) && !error && SameBytes(candidate, file))
                return true;
        }
        return false;
    }

private:
    // Reads both files in step, 65,536 bytes at a time. A file of 70,000 bytes takes two rounds,
    // the second bringing 4,464 bytes and the end of file. A file of exactly 65,536 bytes needs a
    // second round that reads 0 bytes before the end shows. Two empty files are equal.
    static bool SameBytes(const fs::path& a, const fs::path& b)
    {
        std::ifstream first(a, std::ios::binary);
        std::ifstream second(b, std::ios::binary);
        if (!first || !second)
            return false;
        std::vector<char> one(1 << 16);
        std::vector<char> two(1 << 16);
        for (;;) {
            first.read(one.data(), std::streamsize(one.size()));
            second.read(two.data(), std::streamsize(two.size()));
            const std::streamsize count = first.gcount();
            // Only the first `count` bytes are compared, since after a short read the rest of each
            // buffer still holds bytes of the round before.
            if (count != second.gcount() || !std::equal(one.begin(), one.begin() + count, two.begin()))
                return false;
            // A short read stops the loop for two reasons, the end of the file or a read error.
            // Asking both streams for eof tells them apart, so a file that breaks off with an
            // error is not taken as equal.
            if (count == 0 || !first || !second)
                return first.eof() && second.eof() && first.gcount() == second.gcount();
        }
    }

    // File size in bytes to the paths of that size; several files may share one size, so each is
    // tried in turn.
    std::map<std::uintmax_t, std::vector<fs::path>> fBySize;
};

// Deletes the card's visible files directly in `folder` (with `subFolders`
// those of its sub-folders at any depth instead) that have a copy in the
// sitting; symbolic links are never followed. False when a file stayed.
bool deleteCopiedCardFiles(const std::string& folder, bool subFolders, const CopiesInFolder& copies)
{
    // Starts true and is only ever lowered, so one file that stays decides the result. Links,
    // folders and hidden entries are passed over without lowering it, which means true does not
    // promise an empty folder.
    bool allGone = true;
    std::error_code error;
    const auto visit = [&](const fs::directory_entry& entry) {
        std::error_code statusError;
        if (entry.is_symlink(statusError) || !entry.is_regular_file(statusError))
            return;
        if (!copies.HasCopyOf(entry.path())) {
            NSLog("SpecialDeletePCCardAndUnmount: %s has no copy in the sitting; it stays",
                  entry.path().filename().string().c_str());
            allGone = false;
            return;
        }
        std::error_code removeError;
        // remove also returns false, without an error, when the file is already gone; that too is
        // reported as a file that stayed.
        if (!fs::remove(entry.path(), removeError)) {
            NSLog("SpecialDeletePCCardAndUnmount: %s cannot be deleted (%s)", entry.path().string().c_str(),
                  removeError.message().c_str());
            allGone = false;
        }
    };
    // The two passes do not overlap, so a caller that wants the whole tree cleared has to call
    // twice, once with each value of `subFolders`.
    if (!subFolders) {
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (!it->path().filename().string().starts_with("."))
                visit(*it);
        return allGone && !error;
    }
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(".")) {
            // Skipping the hidden folder alone would not be enough: the iterator would still
            // descend into it and visit files whose own names have no leading dot.
            it.disable_recursion_pending();
            continue;
        }
        // Depth 0 is the folder's own level, left to the other pass. For a card with A.JPG and
        // DCIM/B.JPG, A.JPG has depth 0 and is skipped here, while B.JPG has depth 1 and is
        // visited.
        if (it.depth() > 0)
            visit(*it);
    }
    return allGone && !error;
}

// A spec with an empty name and the folder's id as parID stands for the folder itself. Failure
// gives an empty string, which CopiesInFolder and the card's clean-up both take as "no folder".
std::string folderPathOf(short vRefNum, long dirID)
{
    std::string path;
    return FSSpecToPath(FSSpec { vRefNum, static_cast<SInt32>(dirID), {} }, path) == noErr ? path : std::string();
}

} // namespace

bool mainImagesFolderIsNotDefault()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    const std::string path = GetApplicationFolderPath() + "/" + CStr255_AC("MAIN IMAGES FOLDER \xC4").ToUtf8();
    FSSpec defaultFolder {};
    // When the default path cannot be resolved, the preferences cannot be pointing at it, so the
    // answer is true.
    if (PathToFSSpec(path, &defaultFolder) != noErr)
        return true;
    return prefs->mainVRefNum != defaultFolder.vRefNum || prefs->mainDirID != GetFolderDirID(defaultFolder);
}

// ---- The sitting start ---------------------------------------------------------------------

void TVorl2000Application::NewPCCardSitting(short)
{
    if (getCurrentInputHandler())
        StartDirectConnectWithoutCard();
}

// Runs in three stages with different ways out. The preparations may simply return. Once the
// camera steps have begun to report a status, a failure other than -99 goes through
// ProcessFunction10. After SetStartSitting(true) an exit has to go through CleanUpSittingStart,
// except the successful one that leaves the preview window open. A new early return must use the
// way out of its stage.
void TVorl2000Application::StartDirectConnectWithoutCard()
{
    if (getMyAdvanced2Prefs()->doNewStuff && !ChooseCustomerSet(CustomerSetFiles::capture))
        return;
    // Comes before the disk check and the deletion of old sittings, since both depend on the
    // volume and folder id that this call may replace in the preferences.
    validateMainImagesFolder();
    adjustFolderNamingForCustomerOrders();
    CheckForAvailableHardDiskSpace();
    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    if (preview->autoDeleteSittingFolders)
        deleteOldSittingFolders(daysForDeletionItem(preview->daysToDeleteSittingFolders),
                                mainImagesFolderIsNotDefault());
    if (!getCurrentCameraHandler())
        return;
    if (getMyCombineSittingPrefs()->prompt && !chooseCombination(*this))
        return;

    // Fetched only now, because chooseCombination may have destroyed the input handler and set up
    // another; pointers taken earlier could be stale.
    TCameraHandler* camera = getCurrentCameraHandler();
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!camera || !handler)
        return;
    if (camera->ProcessFunction1() != 0)
        return;
    // Each step runs only while status is 0, so the first failure is the one judged below.
    short status = camera->ProcessFunction2();
    if (status == 0)
        status = camera->ProcessFunction3();
    if (status == 0)
        status = camera->FindCamera();
    // The value -99 ends the start silently. The value -1 beeps and resets the camera without a
    // message, and other failures also show "camera not found". A failure of ProcessFunction4
    // beeps but shows no message.
    if (status == -99)
        return;
    if (status == 0)
        status = camera->ProcessFunction4();
    else if (status != -1)
        showCameraNotFound();
    if (status != 0) {
        SysBeep(1);
        camera->ProcessFunction10();
        ReactivateMainWindow();
        return;
    }

    // From here the handler is marked as starting a sitting, and CleanUpSittingStart is what takes
    // the mark back.
    handler->SetStartSitting(true);
    if (!handler->SetStartSittingHandler(createStartSittingHandler())) {
        CleanUpSittingStart(status);
        return;
    }
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    // Tested before the camera window opens and a transfer begins; it matters only when images are
    // copied, as the copy would otherwise go into its own source.
    if (sitting->copyImagePref.doSittingFolderCopy
        && sameFolder(handler->GetStartSittingFSSpec(), handler->GetHotFolderFSSpec())) {
        DisplayNormalMessage("Source Folder can not be the same as the Destination Folder!");
        CleanUpSittingStart(status);
        return;
    }
    openCameraWindow();
    const bool fileKind = getMyInputPrefs()->kind == kInputKindFile;
    if (camera->ProcessFunction5() == 0) {
        camera->ProcessFunction6();
        if (sitting->copyImagePref.enterOperationWindow) {
            if (camera->ProcessFunction8() == 0 && (status = camera->ProcessFunction7()) == 0) {
                const short count = handler->GetNumberOfFiles();
                // Only file inputs need images at this point; other kinds go on to the preview
                // window with a count of 0.
                if (fileKind && count <= 0) {
                    DisplayNormalMessage("No images were found!");
                    CleanUpSittingStart(status);
                    return;
                }
                if (fMainWindow)
                    fMainWindow->Show(false, false);
                // The creation-date fields serve this one Sort and are then set back to
                // kSortStanding. It has to happen before the preview window is made from the list.
                if (gPreviewImageSettings.sortMethod == 2) {
                    TImageFileList* list = handler->GetFileList();
                    list->SetSortFields(kSortByCreationDate, kSortByCreationDate);
                    list->Sort();
                    list->SetSortFields(kSortStanding, kSortStanding);
                }
                DoCreatePreviewImageWindow(count);
                if (fileKind && count > 0)
                    DeletePCCardAndUnmount();
                camera->ProcessFunction13();
                if (getMyInputPrefs()->autoLaunchCameraApp && getMyInputPrefs()->input == kHotFolderInputType)
                    myJumpToApp(&gCameraAppFSSpec, getMyInputPrefs()->forceCameraAppToFront != 0);
                // Success leaves without CleanUpSittingStart, which would clear the file list and
                // take the handler out of the sitting that the preview window now works on.
                return;
            }
        } else if ((status = camera->ProcessFunction7()) == 0) {
            // Without the operation window the work ends with the transfer, so control falls
            // through to CleanUpSittingStart with status 0, which also handles the card.
            handler->FreeStartSittingHandler();
            camera->ProcessFunction11();
        }
    }
    CleanUpSittingStart(status);
}

// Handles a failed start as well as a finished transfer; `status` tells them apart, and only 0
// lets the card's clean-up run. Both handlers may be null.
void TVorl2000Application::CleanUpSittingStart(short status)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TCameraHandler* camera = getCurrentCameraHandler();
    closeCameraWindow();
    // Never a volume's root: no sitting folder was made yet.
    if (getMyStartSittingPrefs()->deleteSittingFolderIfEmpty && sittingFSSpec.parID > fsRtDirID)
        DeleteFolderIfEmpty(sittingFSSpec);
    if (handler) {
        handler->SetStartSitting(false);
        // Must stay ahead of ClearFileList: the file count is read here, and the card's clean-up
        // relies on the handler knowing which files were copied.
        if (status == 0 && getMyInputPrefs()->kind == kInputKindFile && handler->GetNumberOfFiles() > 0)
            DeletePCCardAndUnmount();
        handler->ClearFileList();
    }
    if (camera)
        camera->ProcessFunction12();
    if (handler)
        handler->ExitToMain();
    ReactivateMainWindow();
}

void TVorl2000Application::ReactivateMainWindow()
{
    // A hidden main window stays hidden, since selecting it is meant only for a return to a
    // visible one.
    if (!fMainWindow || !fMainWindow->IsShown())
        return;
    fMainWindow->Select();
    fMainWindow->ForceRedraw();
}

void TVorl2000Application::StartNewDirectConnectWithCard()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TCameraHandler* camera = getCurrentCameraHandler();
    if (!handler || !camera)
        return;
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    // Choice 2 copies the card straight into a new sitting folder and ends there, without a
    // preview window. Other choices first look for the camera and the images on its card.
    if (sitting->defaultStartSittingChoice == 2) {
        if (MacAppAlert(kStartWithCardAlert, nullptr, 2) == 2)
            return;
        // The folder comes first because the copy goes to sittingFSSpec. The results -120 and -99
        // stop the start; other values let it go on.
        const short created = CreateCustomFolder();
        if (created == -120 || created == -99)
            return;
        camera->CopyImagesFromPCCardToHardDisk(sittingFSSpec);
        if (sitting->deleteSittingFolderIfEmpty && sittingFSSpec.parID > fsRtDirID)
            DeleteFolderIfEmpty(sittingFSSpec);
        return;
    }
    if (camera->FindCamera() != 0) {
        showCameraNotFound();
        return;
    }
    if (camera->ProcessFunction4() != 0)
        return;
    handler->SetStartSitting(true);
    if (camera->ProcessFunction5() != 0)
        return;
    short images = camera->GetNumberOfImagesOnPCCard();
    // A negative count ends the start, while 0 just skips the question about erasing.
    if (images < 0)
        return;
    handler->SetStartSitting(true);
    if (images > 0) {
        camera->ConfirmAndEraseImages();
        images = camera->GetNumberOfImagesOnPCCard();
    }
    const short created = CreateCustomFolder();
    if (created == -120 || created == -99)
        return;
    DoCreatePreviewImageWindow(handler->GetNumberOfFiles());
}

void TVorl2000Application::CreateAllInFolders(FSSpec& sittingFolder)
{
    const tCopyImagesPref& copy = getMyStartSittingPrefs()->copyImagePref;
    const struct {
        SInt16 create;
        const CStr31_AC& name;
    } subFolders[] = {
        { copy.createSubFolder5, copy.subFolder5 }, { copy.createSubFolder4, copy.subFolder4 },
        { copy.createSubFolder3, copy.subFolder3 }, { copy.createSubFolder2, copy.subFolder2 },
        { copy.createSubFolder1, copy.subFolder1 },
    };
    // The sub-folders are made under sittingFSSpec, while `sittingFolder` is what the handler
    // receives; the caller must have both standing for the same sitting.
    for (const auto& subFolder : subFolders) {
        if (!subFolder.create)
            continue;
        FSSpec made {};
        createNewFolder(subFolder.name, sittingFSSpec.vRefNum, sittingFSSpec.parID, &made);
    }
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetStartSittingFSSpec(sittingFolder);
}

void TVorl2000Application::CheckForAvailableHardDiskSpace()
{
    unsigned long long freeBytes = 0;
    unsigned long long totalBytes = 0;
    short volume = 0;
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    if (XGetVInfo(prefs->mainVRefNum, nullptr, &volume, &freeBytes, &totalBytes) != 0 || totalBytes == 0
        || freeBytes == 0)
        return;
    // The limit itself is still enough: 100,000,000 free bytes pass, 99,999,999 bring the alert.
    // The alert does not stop the start; answer 1 opens the window for deleting sittings and then
    // the caller goes on.
    if (freeBytes >= kLowDiskSpaceBytes)
        return;
    if (MacAppAlert(kLowDiskSpaceAlert, nullptr, 2) == 1)
        GoToDeleteSittingFolderWindow();
}

// ---- The memory card's clean-up ------------------------------------------------------------

void TVorl2000Application::DeletePCCardAndUnmount()
{
    const tInputPrefs* input = getMyInputPrefs();
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    const bool fileKind = input->kind == kInputKindFile;
    if (fileKind && sitting->folderCreationStringOrder == 5) {
        SpecialDeletePCCardAndUnmount();
        return;
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    const FSSpec card = handler->GetHotFolderFSSpec();
    // True when sub-folders take part, by the search setting for file inputs or by unmount mode 1.
    const bool deep = (sitting->search4FilesInSubFolders && fileKind) || input->newUnmountCameraHotFolderMode == 1;
    const short files = GetNumberOfFilesOnly(card.vRefNum, card.parID);
    // With sub-folders included the card is taken to have images without a look at the counts;
    // otherwise the second count is asked for only when the first finds nothing.
    const bool hasImages = deep || (files > 0 ? true : GetSpecialNumberOfFiles(card.vRefNum, card.parID) > 0);

    if (sitting->deleteImagesAfterCopying && hasImages && MacAppAlert(kDeleteCardImagesAlert, nullptr, 2) == 1) {
        // Only the files whose verified copies are in the sitting go; the
        // hot-folder handler is the one that knows them.
        auto* hotFolder = dynamic_cast<TDummyCameraHandler*>(handler);
        if (hotFolder && deep)
            hotFolder->DeleteCopiedFilesOf(card, true);
        bool deleteOwnFiles = true;
        // A card folder on the templates' or main images' volume may be an ordinary folder on a
        // working disk, so the operator is asked again. Here answer 2 means delete, whereas in the
        // alert before it was 1.
        if (card.vRefNum == gTemplateFSSpec.vRefNum || card.vRefNum == getMySittingDirectoryPrefs()->mainVRefNum) {
            ParamText(card.name, nullptr, nullptr, nullptr);
            deleteOwnFiles = MacAppAlert(kDeleteOnWorkingVolumeAlert, nullptr) == 2;
        }
        if (hotFolder && deleteOwnFiles)
            hotFolder->DeleteCopiedFilesOf(card, false);
        if (sitting->deleteEmptyFolder) {
            FSSpec folder { card.vRefNum, card.parID, {} };
            // The inner folders go first, because a folder that still holds empty folders is not
            // empty itself.
            if (deep)
                DeleteEmptyFoldersInFolder(folder);
            DeleteFolderIfEmpty(folder);
        }
    }
    // Comes last, since the deletions need the volume mounted, and runs whether or not images were
    // deleted.
    if (sitting->copyImagePref.unMountDiskAfterCopying || input->newUnmountCameraHotFolderMode != 0)
        unMountVolume();
}

void TVorl2000Application::SpecialDeletePCCardAndUnmount()
{
    const tInputPrefs* input = getMyInputPrefs();
    const tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    const FSSpec card = handler->GetHotFolderFSSpec();
    const bool deep = (sitting->search4FilesInSubFolders && input->kind == kInputKindFile)
        || input->newUnmountCameraHotFolderMode == 1;
    const short files = GetNumberOfFilesOnly(card.vRefNum, card.parID);
    const bool hasImages = deep || (files > 0 ? true : GetSpecialNumberOfFiles(card.vRefNum, card.parID) > 0);

    bool deleteCard = false;
    if (hasImages) {
        // Up to two questions: the first is asked only with deleteImagesAfterCopying on, and
        // answer 1 there settles it. If it was refused or not asked, the barcode alert follows,
        // where answer 2 means delete.
        deleteCard = sitting->deleteImagesAfterCopying && MacAppAlert(kDeleteCardImagesAlert, nullptr, 2) == 1;
        if (!deleteCard)
            deleteCard = MacAppAlert(kBarcodeDeleteCardAlert, nullptr, 2) == 2;
    }
    if (!deleteCard) {
        // The outcome is passed on as an event: "quit" when no deletion was chosen, "eras" when it
        // went through without a file staying. A partial deletion sends neither and shows a
        // message.
        mySendDummyEvent(MakeOSType("quit"));
    } else {
        // Only the card files whose copies reached the sitting folder go: a
        // picture the final copy missed stays on the card.
        const CopiesInFolder copies(folderPathOf(sittingFSSpec.vRefNum, sittingFSSpec.parID));
        const std::string cardPath = folderPathOf(card.vRefNum, card.parID);
        // A card folder without a path starts as a failure; both passes are then skipped and the
        // message appears.
        bool allGone = !cardPath.empty();
        if (allGone && deep)
            allGone = deleteCopiedCardFiles(cardPath, true, copies);
        bool deleteOwnFiles = true;
        if (card.vRefNum == gTemplateFSSpec.vRefNum || card.vRefNum == getMySittingDirectoryPrefs()->mainVRefNum) {
            ParamText(card.name, nullptr, nullptr, nullptr);
            deleteOwnFiles = MacAppAlert(kDeleteOnWorkingVolumeAlert, nullptr) == 2;
        }
        // Refusing the working-volume question skips this pass and leaves allGone as the
        // sub-folder pass set it; only a file that could not go lowers it.
        if (!cardPath.empty() && deleteOwnFiles && !deleteCopiedCardFiles(cardPath, false, copies))
            allGone = false;
        if (sitting->deleteEmptyFolder) {
            FSSpec folder { card.vRefNum, card.parID, {} };
            if (deep)
                DeleteEmptyFoldersInFolder(folder);
            DeleteFolderIfEmpty(folder);
        }
        if (allGone)
            mySendDummyEvent(MakeOSType("eras"));
        else
            DisplayNormalMessage(CStr255_AC::FromUtf8("Problem with deleting pc-card\u2026"));
    }
    if (sitting->copyImagePref.unMountDiskAfterCopying || input->newUnmountCameraHotFolderMode != 0)
        unMountVolume();
}
