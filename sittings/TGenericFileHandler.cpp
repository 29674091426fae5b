/*
 * Reads images through QuickTime, as a thumbnail, a half-size preview or in full, and turns the
 * results by the handler's rotation. Whether QuickTime is present is tested once, at construction;
 * without it files are invalid, reads return null and SaveAs does nothing. The current file, and
 * the rotation if any, must be set before a read.
 */
#include "sittings/TGenericFileHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/ThumbnailResources.h"

#include "files/TFile.h"
#include "graphics/Pictures.h"

namespace {

// Read with this reduction, getGWorldFromFileSpec brings the image to the
// thumbnail size of the preferences.
constexpr short kReduceToThumbnailSize = 8;
// The largest thumbnail size, at which stored thumbnails are too small.
constexpr SInt16 kLargestThumbnailSize = 3;

} // namespace

TGenericFileHandler::TGenericFileHandler()
    : fHasQuickTime(IsQuickTimeAvail(nullptr))
{
}

bool TGenericFileHandler::IsValidFile(TFile* file)
{
    return fHasQuickTime && file && isValidQTFile(file->GetFileSpec());
}

bool TGenericFileHandler::IsValidFile()
{
    return fHasQuickTime && isValidQTFile(fCurrentFileSpec);
}

// Records the size twice: in this handler and in the current input handler's list entry, which may
// belong to a different handler. Positions count from 1, so an index of 0 or past the end updates
// no entry.
void TGenericFileHandler::StoreFileSize(CPoint_AC fullSize)
{
    SetFileSize(fullSize);
    TVORLFileHandler* current = getCurrentInputHandler();
    if (!current)
        return;
    const short index = current->GetCurrentFile();
    if (index >= 1 && index <= current->GetFileList()->GetSize())
        current->GetFileList()->GetImage(index)->SetFileSize(fullSize);
}

GWorldPtr TGenericFileHandler::GetPreviewImage()
{
    if (!fHasQuickTime)
        return nullptr;
    CPoint_AC fullSize;
    GWorldPtr world = getGWorldFromFileSpec(fCurrentFileSpec, 2, fullSize);
    if (!world)
        return nullptr;
    // Matches the reduction of 2 passed above; the two must change together.
    SetScalingFactor(2);
    StoreFileSize(fullSize);
    return RotateImage(world);
}

GWorldPtr TGenericFileHandler::GetThumbnailImage()
{
    if (!fHasQuickTime)
        return nullptr;
    GWorldPtr world = nullptr;
    // Stored pictures are tried first, being cheaper than decoding: the file's own thumbnail, then
    // the thumbnail resource.
    if (getMyInputPrefs()->useThumbNails && getMyPreviewPrefs()->thumbnailSize != kLargestThumbnailSize) {
        PicHandle picture = GetThumbnailFromFile(fCurrentFileSpec);
        if (!picture)
            picture = GetThumbnailResourceFromFile(fCurrentFileSpec, true);
        if (picture) {
            world = PicHandleToOffscreen(picture);
            // The world is a separate drawing of the picture, so the picture is released here.
            KillPicture(picture);
        }
    }
    // Reached when stored thumbnails are switched off, too small, missing or could not be drawn.
    // Only this path learns the full size.
    if (!world) {
        CPoint_AC fullSize;
        world = getGWorldFromFileSpec(fCurrentFileSpec, kReduceToThumbnailSize, fullSize);
        if (world)
            StoreFileSize(fullSize);
    }
    return RotateImage(world);
}

GWorldPtr TGenericFileHandler::GetFullSizeImage()
{
    if (!fHasQuickTime)
        return nullptr;
    return RotateImage(getGWorldFromFileSpec(fCurrentFileSpec));
}

void TGenericFileHandler::SaveAs(short index)
{
    // An image list must be set; positions run from 1 to its size.
    if (!fHasQuickTime || index < 1 || index > fImageList->GetSize())
        return;
    if (TFile* file = fImageList->GetImage(index)->GetFile())
        saveFileWithQT(file->GetFileSpec());
}
