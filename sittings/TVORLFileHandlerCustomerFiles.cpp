// The input handler's work on customer info files: creating the missing
// ones for the listed images, and marking each customer's last image as the
// yearbook photo.

#include "sittings/TVORLFileHandler.h"

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/CustomerLists.h"
#include "foundation/AppFolders.h"
#include "foundation/EventPolling.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/UtilitiesWindowRefresh.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/CList_AC.h"
#include "files/TFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both methods tie images to customers through the customer name taken from a file name. One walks
// the handler's image list and makes the records that are absent. The other lets the operator
// choose a folder, gathers its info files and stores an image name in each customer's record. The
// file lists gathered for this second job belong to the method and are released through
// FreeFileList.
constexpr short kMainImagesAliasID = 4505;
constexpr short kMarkYearbookPrompt = 41;
constexpr short kProgressWindow = 9003;

// Frees the file objects of a list and the list.
void FreeFileList(CList_AC* list)
{
    if (!list)
        return;
    // Entries are reached through the list, so they are deleted before it; positions count from 1.
    for (long i = 1; i <= list->GetSize(); ++i)
        delete static_cast<TFile*>(list->At(i));
    delete list;
}

// The main images folder of the preferences, found again through its alias
// and stored back; folder-id form.
FSSpec ValidatedMainImagesFolder()
{
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    FSSpec resolved = ItemFormOf(prefs->mainImagesFolder);
    // If the alias does not resolve, or the folder has no ID, the preferences stay untouched and
    // the IDs stored earlier are returned.
    if (validateIfAliasHandle(&resolved, kMainImagesAliasID)) {
        const long dirID = GetFolderDirID(resolved);
        if (dirID != kUnsetDirID) {
            // The IDs and the item form are updated together so that they keep describing the same
            // folder.
            prefs->mainVRefNum = resolved.vRefNum;
            prefs->mainDirID = static_cast<SInt32>(dirID);
            SetItemForm(prefs->mainImagesFolder, resolved);
        }
    }
    return FSSpec { prefs->mainVRefNum, prefs->mainDirID, { 0 } };
}

} // namespace

void TVORLFileHandler::CreateInfoFile4FilesInDirectory()
{
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        TFile* file = image ? image->GetFile() : nullptr;
        if (!file)
            continue;
        // The info file lies beside the image.
        FSSpec imageSpec {};
        file->GetFileSpec(imageSpec);
        // The name comes from the customer, not the image, so several images of one customer lead
        // to the same info file.
        const CStr255_AC name = getCustomerNameFromFileName(CStr255_AC(imageSpec.name)) + ".info";
        FSSpec found = imageSpec;
        FSSpec infoSpec {};
        // Both lookups must answer "file not found"; other errors create nothing. FSMakeFSSpec
        // fills in the spec in that case too, so infoSpec can be used to make the file.
        if (GetValidFileFSSpec(name, &found, false, true) == fnfErr
            && FSMakeFSSpec(imageSpec.vRefNum, imageSpec.parID, name, &infoSpec) == fnfErr) {
            tCustOrder record;
            readCustomerInfo(infoSpec, &record); // makes it with a blank record
        }
        myApplicationPollEvent();
    }
}

void TVORLFileHandler::MarkLastOneAsSpecial()
{
    FSSpec start = ValidatedMainImagesFolder();
    // A sitting folder that still exists takes precedence over the main images folder. The
    // preferences have been refreshed by then in either case.
    if (sittingFSSpec.parID != kUnsetDirID && IsExistingDirectory(sittingFSSpec.vRefNum, sittingFSSpec.parID))
        start = FSSpec { sittingFSSpec.vRefNum, sittingFSSpec.parID, { 0 } };
    setDefaultFolder(&start);

    short vRefNum = start.vRefNum;
    long dirID = start.parID;
    // Cancelling leaves before the progress window is started and before any list is allocated.
    if (!myChooseFolder(vRefNum, dirID, true, kMarkYearbookPrompt))
        return;
    const FSSpec folder { vRefNum, static_cast<SInt32>(dirID), { 0 } };

    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kProgressWindow, CStr255_AC::FromUtf8("Marking Yearbook Photos…"), 0);

    // The info files by name, so that the marks are made in a known order.
    CList_AC* infoFiles = getAllCustomerInfoFiles(folder);
    // The vector only borrows the pointers; infoFiles still owns the objects and frees them at the
    // end.
    std::vector<TFile*> files;
    for (long i = 1; infoFiles && i <= infoFiles->GetSize(); ++i)
        files.push_back(static_cast<TFile*>(infoFiles->At(i)));
    // Names are compared byte by byte, so "A10.info" sorts before "A2.info".
    std::sort(files.begin(), files.end(),
              [](const TFile* a, const TFile* b) { return a->GetName().Bytes() < b->GetName().Bytes(); });

    for (TFile* infoFile : files) {
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        FSSpec infoSpec {};
        infoFile->GetFileSpec(infoSpec);
        const CStr255_AC customerID = getCustomerNameFromFileName(CStr255_AC(infoSpec.name));
        CList_AC* images = findCustomerAndPutInList(folder, customerID);
        if (images && images->GetSize() > 0) {
            // "Last" means last in the order findCustomerAndPutInList delivers, as the images are
            // not sorted here.
            const auto* last = static_cast<const TFile*>(images->At(images->GetSize()));
            tCustOrder record;
            // An info file that cannot be read is skipped, not replaced by a blank record.
            if (readCustomerInfoDoNotCreate(infoSpec, &record) == noErr) {
                const CStr255_AC name(last->GetName());
                // The field is a Pascal string whose first byte is the length, so a field of 32
                // bytes would hold at most 31 characters. Longer names are cut.
                const std::size_t length = std::min<std::size_t>(name.Length(), sizeof record.yearbookPhotoName - 1);
                // Clearing the field first removes the rest of an earlier, longer name.
                std::memset(record.yearbookPhotoName, 0, sizeof record.yearbookPhotoName);
                record.yearbookPhotoName[0] = static_cast<unsigned char>(length);
                std::memcpy(record.yearbookPhotoName + 1, name.Bytes().data(), length);
                writeCustomerInfo(infoSpec, &record);
            }
        }
        FreeFileList(images);
    }

    if (gProgressIndicator)
        gProgressIndicator->Stop();
    FreeFileList(infoFiles);
    // Comes after the marks are written, so the refresh follows the changed records.
    refreshUtilitiesWindow();
}
