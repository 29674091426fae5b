// The input handler's saves into the internet-upload folder: each image as
// "<base>.jpg" (copied when it is a JPEG already and not resized, else
// decoded and written as a JPEG) in a sub-folder per sitting, and the
// customers' e-mail addresses that go with the images.

#include "sittings/TVORLFileHandler.h"

#include "foundation/DateUtilities.h"
#include "foundation/EmailAddresses.h"
#include "foundation/EventPolling.h"
#include "foundation/FileCopying.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/ImageFileNaming.h"
#include "sittings/CustomFolderNames.h"
#include "sittings/SaveDestinations.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/TFile.h"
#include "framework/Alerts.h"
#include "graphics/QDTypes.h"
#include "system/Log.h"

#include <string>

namespace {

// The answers are read per alert: in the folder alert 2 ends the batch, while in the stop-task
// alert only 1 does and 2 carries on.
constexpr short kUploadBatchWindow = 9013;
constexpr short kThankYouWindow = 9009;
constexpr short kFolderHoldsFilesAlert = 1049;
constexpr short kStopTaskAlert = 1050;
constexpr short kStopBatchAnswer = 2;
constexpr short kKeepExistingAnswer = 3;
constexpr short kStopAnswer = 1;
// A Str31 name holds at most 31 characters, so a longer sitting folder name is not used for the
// sub-folder.
constexpr std::size_t kMaxSubFolderName = 31;

// The name of the folder (vRefNum, dirID) as the operator sees it (a long
// name whole, not its short form); empty when it cannot be read.
CStr255_AC fullFolderName(short vRefNum, long dirID)
{
    FSSpec folder {};
    if (GetFolderFSSpec(vRefNum, dirID, &folder) != noErr)
        return CStr255_AC();
    return GetFullFileName(&folder);
}

bool hasEmail(const TImageFileObject& image)
{
    for (short i = 0; i < 5; ++i)
        if (image.GetEmail(i).Length() > 0)
            return true;
    return false;
}


} // namespace

// Saves image `index`, counted from 1, and answers whether a batch may go on. Only the operator's
// stop answer gives false; an unset upload folder, an image without a file or a failed write gives
// true, so one bad image does not end the batch.
bool TVORLFileHandler::SaveFileToInternetUploadFolder(short index)
{
    const tInternetUploadPrefs* upload = getMyInternetUploadPrefs();
    // Validation gets the address of this copy, so what it changes does not reach the preferences
    // record.
    tFolderFSSpec uploadFolder = upload->uploadFolder;
    if (!validateIfAliasHandle(&uploadFolder))
        return true;
    const FSSpec uploadItem = ItemFormOf(uploadFolder);
    const long uploadDirID = GetFolderDirID(uploadItem);
    if (uploadDirID == kUnsetDirID)
        return true;

    // The custom name is the fallback: the name of the folder the image lies in replaces it when
    // it is 1 to 31 characters long. A 40-character folder name therefore leaves the custom one in
    // use.
    CStr255_AC subFolderName(getCustomFolderName());
    if (index < 1 || index > fImageList->GetSize() || !fImageList->GetImage(index)->GetFile())
        return true;
    TImageFileObject* imageObject = fImageList->GetImage(index);
    TFile* sourceFile = imageObject->GetFile();
    FSSpec source {};
    sourceFile->GetFileSpec(source);
    const CStr255_AC sourceName = imageObject->GetFileName();
    const CStr255_AC sittingFolderName = fullFolderName(source.vRefNum, source.parID);
    if (sittingFolderName.Length() >= 1 && std::size_t(sittingFolderName.Length()) <= kMaxSubFolderName)
        subFolderName = sittingFolderName;

    // The unset directory ID marks failure: it is still there if createNewFolder could not fill
    // the spec. Once filled, parID is the ID of the sub-folder itself, and the file count and save
    // destination below use it as such.
    FSSpec subFolder { uploadItem.vRefNum, kUnsetDirID, { 0 } };
    createNewFolder(CStr31_AC(subFolderName), uploadItem.vRefNum, uploadDirID, &subFolder);
    if (subFolder.parID == kUnsetDirID)
        return true; // createNewFolder said why
    if (gProgressIndicator)
        gProgressIndicator->SetText1(sourceName);

    // The question comes at image 1, before this run has written anything; later images would find
    // the run's own files in the folder.
    if (GetNumberOfFilesInDirectory(subFolder.vRefNum, subFolder.parID) > 0 && index == 1) {
        if (gProgressIndicator)
            gProgressIndicator->StopIdling();
        const short answer = MacAppAlert(kFolderHoldsFilesAlert, nullptr, kStopBatchAnswer);
        if (answer == kStopBatchAnswer)
            return false;
        // The answer stays in the member, so it holds for the images that follow;
        // SaveAllToInternetUploadFolder sets it back to true at its start.
        if (answer == kKeepExistingAnswer)
            fOverwriteUploads = false;
        if (gProgressIndicator)
            gProgressIndicator->StartIdling();
    }

    const CStr255_AC targetName(
        (std::string(getBaseNameFromName(sourceName).Bytes()) + ".jpg").c_str());
    if (gProgressIndicator) {
        gProgressIndicator->SetText3(sourceName);
        gProgressIndicator->SetText5(targetName);
    }
    SaveDestination target;
    if (!PrepareSaveDestination(subFolder.vRefNum, subFolder.parID, targetName, target))
        return true;
    // A file of that name that was there before: kept unless uploads replace.
    if (!fOverwriteUploads && !target.placeholder && IsExistingFile(&target.fileSpec))
        return true;

    // Either way an existing file is replaced only once the new one is whole.
    const bool resize = upload->resizeForUpload != 0;
    // Stays false on each path that fails, which tells the cleanup at the end that the placeholder
    // was not filled.
    bool saved = false;
    // Either test is enough to count as a JPEG. Copying spares the picture a second lossy
    // compression; resizing needs the pixels and so takes the other branch even for a JPEG.
    if (!resize && (sourceFile->GetFileType() == MakeOSType("JPEG") || CheckIfJPEGFile(&source))) {
        saved = doCopyTheFile(&source, &target.fileSpec, true) == 0;
    } else {
        GWorldPtr image = ReadFullSizeForSaving(index, imageObject->GetRotation());
        if (!image) {
            NSLog("SaveFileToInternetUploadFolder: '%s' could not be read and is skipped", sourceName.ToUtf8().c_str());
        } else {
            // Until a resize, output and image are the same world. Afterwards they may be two, or
            // output is null if the resize failed; the comparison before the first disposal keeps
            // one world from being disposed twice.
            GWorldPtr output = image;
            if (resize) {
                const CPoint_AC size(upload->uploadImageSize);
                output = cropGWorldToNewSize(image, size, ResizeMethodFor(image, size));
            }
            if (output) {
                // The FSSpec's own name: a long name's short form names the
                // placeholder made for it.
                FSSpec written = target.fileSpec;
                saved = SaveAsJPEGFile(target.fileSpec.name, output, &written, true);
            }
            if (output && output != image)
                myDisposeGWorld(output, false);
            myDisposeGWorld(image, false);
        }
    }
    DiscardUnfilledPlaceholder(target, saved);
    return true;
}

void TVORLFileHandler::SaveAllToInternetUploadFolder()
{
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kUploadBatchWindow,
                                  CStr255_AC::FromUtf8("Saving files to the internet upload folder…"), 0);
        gProgressIndicator->SetValue1(1);
        gProgressIndicator->SetValue2(fImageList->GetSize());
    }
    fOverwriteUploads = true;
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        if (gProgressIndicator)
            gProgressIndicator->SetValue1(index);
        if (!SaveFileToInternetUploadFolder(short(index)))
            break;
        if (!gProgressIndicator)
            continue;
        gProgressIndicator->Continue(1);
        if (checkForCmdDot() || gProgressIndicator->WasPaused()) {
            // The pause is reset before the question, so that a batch that carries on is not
            // stopped by the same pause at the next image.
            gProgressIndicator->ResetPause();
            gProgressIndicator->StopIdling();
            if (MacAppAlert(kStopTaskAlert, nullptr, 2) == kStopAnswer)
                break;
            gProgressIndicator->StartIdling();
        }
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// Picks images by whether they have an e-mail address, not by IsImageMarked; `all` takes the whole
// list.
void TVORLFileHandler::SaveMarkedToInternetUploadFolder(bool all)
{
    if (gProgressIndicator) {
        gProgressIndicator->Start(-1, kThankYouWindow, CStr255_AC::FromUtf8("Thank You Very Much."), 0);
        gProgressIndicator->SetText2(CStr255_AC::FromUtf8("Saving file to the internet…"));
    }
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        const TImageFileObject* image = fImageList->GetImage(index);
        if (all || hasEmail(*image)) {
            // The address goes into the shared record before the save starts. With `all`, an image
            // without one writes an empty address, so the previous image's does not linger.
            getMyEmailAddresses()->records[0].emailAddress = CStr63_AC(image->GetEmail(0));
            SaveToInternetUploadFolder(short(index), false);
        }
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

void TVORLFileHandler::SaveToInternetUploadFolder(short index, bool)
{
    SaveFileToInternetUploadFolder(index);
}

// Gives the same addresses to each marked image and leaves the unmarked ones alone; a null pointer
// changes nothing.
void TVORLFileHandler::SetEmailForMarked(const TemplatePascalStr<64>* addresses)
{
    if (!addresses)
        return;
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (image->IsImageMarked())
            image->SetEmails(addresses);
    }
}
