// Taking images out of a sitting in three strengths: off the list only, to
// the trash, or deleted, with the ".i" companion (the older order file) that
// goes with a deleted or trashed image. Every image that leaves the list is
// announced before (1327) and after (1321, or 1361 when all leave). An image
// whose file stays on disk because it could not be deleted or trashed stays
// in the list, and the operator is told which.

#include "sittings/SittingImageCommands.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "files/Trash.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr short kShownInPreviewAlert = 1014;
constexpr short kDeleteOneAlert = 1045;
constexpr short kDeleteMarkedAlert = 1046;
constexpr short kDeleteUnmarkedAlert = 1047;
constexpr short kDeleteAllAlert = 1077;
constexpr short kCancelAnswer = 1;
constexpr short kAskAgainAnswer = 2;

enum class Removal { listOnly, deleteFile, trashFile };

// The companion "<image name>.i" in the image's folder; false when the name
// would be too long to exist.
bool companionOf(const TImageFileObject* image, FSSpec& companion)
{
    const CStr255_AC name = image->GetFileName();
    if (name.Length() == 0 || name.Length() + 2 > 255)
        return false;
    companion = FSSpec { image->GetFile()->GetFileSpec().vRefNum, image->GetFile()->GetFileSpec().parID, {} };
    return GetValidFileFSSpec(name + ".i", &companion, false, true) == noErr;
}

OSErr trashItem(const FSSpec& item)
{
    std::string path;
    if (const OSErr err = FSSpecToPath(item, path); err != noErr)
        return err;
    return MoveItemToTrash(path);
}

// Deletes or trashes the image's file and its companion. The image file goes
// first, so that a file that cannot be removed keeps its order file.
OSErr removeFiles(TVORLFileHandler& handler, TImageFileObject* image, Removal how)
{
    TFile* file = image->GetFile();
    if (how == Removal::deleteFile) {
        if (const OSErr err = file->DeleteFile(); err != noErr)
            return err;
        if (const OSErr err = handler.DeleteAssociatedFiles(image); err != noErr)
            NSLog("the order file of an image could not be deleted (%d)", int(err));
        return noErr;
    }
    FSSpec companion {};
    const bool hasCompanion = companionOf(image, companion);
    if (const OSErr err = trashItem(file->GetFileSpec()); err != noErr)
        return err;
    if (hasCompanion)
        if (const OSErr err = trashItem(companion); err != noErr)
            NSLog("the order file of an image could not be moved to the trash (%d)", int(err));
    return noErr;
}

// The file operation, then the image leaves the list (1327 before,
// `removed` after). With a file that stays on disk the image stays listed
// and its name is added to `kept`. True when the image left.
bool takeOut(TVORLFileHandler& handler, short index, Removal how, std::vector<CStr255_AC>& kept,
             long removed = kImageRemovedAndFreed)
{
    TImageFileList* list = handler.GetFileList();
    if (index < 1 || index > list->GetSize())
        return false;
    TImageFileObject* image = list->GetImage(index);
    if (!image->GetFile())
        return false;
    if (how != Removal::listOnly) {
        if (const OSErr err = removeFiles(handler, image, how); err != noErr) {
            NSLog("image %d stays in the list: its file was not removed (%d)", int(index), int(err));
            kept.push_back(image->GetFileName());
            return false;
        }
    }
    handler.RemoveFromOtherLists(image->GetFile());
    list->Changed(kImageAboutToBeRemoved, image);
    list->AtDelete(index);
    delete image;
    list->Changed(removed, list);
    return true;
}

// One message naming the images whose files stayed on disk.
void reportKept(const std::vector<CStr255_AC>& kept, Removal how)
{
    if (kept.empty())
        return;
    std::string text = how == Removal::trashFile ? "Could not move to the trash: " : "Could not delete: ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += kept[i].ToUtf8();
    }
    text += ". The file stays in the sitting.";
    DisplayNormalMessage(CStr255_AC::FromUtf8(text));
}

bool removeOne(TVORLFileHandler& handler, short index, bool ask, Removal how)
{
    if (ask && handler.CheckIfDelete(index, kDeleteOneAlert) <= kCancelAnswer)
        return false;
    std::vector<CStr255_AC> kept;
    const bool removed = takeOut(handler, index, how, kept);
    reportKept(kept, how);
    return removed;
}

// Whether the command takes the image: marked, unmarked or every image.
bool selects(long command, long marked, long unmarked, const TImageFileObject* image)
{
    if (command == marked)
        return image->IsImageMarked();
    if (command == unmarked)
        return !image->IsImageMarked();
    return true;
}

void askParam(const CStr255_AC& name)
{
    Str255 text;
    std::memcpy(text, name.Data(), name.Length() + 1u);
    static const unsigned char kEmpty[] = { 0 };
    ParamText(text, kEmpty, kEmpty, kEmpty);
    SysBeep(1);
}

} // namespace

short TVORLFileHandler::CheckIfDelete(short index, short alert)
{
    if (index < 1 || index > fImageList->GetSize())
        return kCancelAnswer;
    TImageFileObject* image = fImageList->GetImage(index);
    const CStr255_AC name = image->GetFileName();
    if (image->IsInPreview()) {
        askParam(name);
        if (MacAppAlert(kShownInPreviewAlert, nullptr, kCancelAnswer) == kCancelAnswer)
            return kCancelAnswer;
    }
    askParam(name);
    return MacAppAlert(alert, nullptr, kCancelAnswer);
}

OSErr TVORLFileHandler::DeleteAssociatedFiles(TImageFileObject* image)
{
    FSSpec companion {};
    if (!image || !image->GetFile() || !companionOf(image, companion))
        return noErr;
    FSpRstFLock(&companion);
    return FSpDelete(&companion);
}

bool TVORLFileHandler::DeleteImage(short index, bool ask)
{
    return removeOne(*this, index, ask, Removal::deleteFile);
}

bool TVORLFileHandler::MoveImageToTrash(short index, bool ask)
{
    return removeOne(*this, index, ask, Removal::trashFile);
}

void TVORLFileHandler::RemoveImageFromList(short index)
{
    std::vector<CStr255_AC> kept;
    takeOut(*this, index, Removal::listOnly, kept);
}

void TVORLFileHandler::DeleteMarkedImages(long command)
{
    const short alert = command == kDeleteMarkedImagesCommand ? kDeleteMarkedAlert
        : command == kDeleteAllImagesCommand                  ? kDeleteAllAlert
                                                              : kDeleteUnmarkedAlert;
    short answer = kAskAgainAnswer;
    std::vector<CStr255_AC> kept;
    for (long i = fImageList->GetSize(); i >= 1; --i) {
        if (!selects(command, kDeleteMarkedImagesCommand, kDeleteUnmarkedImagesCommand, fImageList->GetImage(i)))
            continue;
        if (answer == kAskAgainAnswer)
            answer = CheckIfDelete(static_cast<short>(i), alert);
        if (answer <= kCancelAnswer)
            break;
        takeOut(*this, static_cast<short>(i), Removal::deleteFile, kept);
    }
    reportKept(kept, Removal::deleteFile);
}

void TVORLFileHandler::RemoveMarkedImages(long command)
{
    for (long i = fImageList->GetSize(); i >= 1; --i)
        if (selects(command, kRemoveMarkedImagesCommand, kRemoveUnmarkedImagesCommand, fImageList->GetImage(i)))
            RemoveImageFromList(static_cast<short>(i));
}

void TVORLFileHandler::RemoveAllImages()
{
    std::vector<CStr255_AC> kept;
    for (long i = fImageList->GetSize(); i >= 1; --i)
        takeOut(*this, static_cast<short>(i), Removal::listOnly, kept, kImageRemovedByRemoveAll);
    fImageList->Changed(kMarksChanged, fImageList);
}
