// The thumbnail resource file of the select-image window: one 'PICT' per
// image of the sitting, made from its preview.

#include "sittings/TVORLFileHandler.h"

#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "imaging/PictureWriting.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>

namespace {

constexpr short kLoadingImagesWindow = 9014;
constexpr SInt16 kFirstThumbnailID = 8000;
constexpr short kThumbnailDPI = 72;
constexpr ResType kPictureType = MakeOSType("PICT");

} // namespace

GWorldPtr TVORLFileHandler::CreateResourceThumbNail(GWorldPtr image, CPoint_AC size)
{
    if (!image)
        return nullptr;
    Rect imageBounds;
    GetPortBounds(image, &imageBounds);
    const CRect_AC fitted = FitThumbnailRect(CRect_AC(0, 0, size.h, size.v), CRect_AC(imageBounds));
    Rect bounds { 0, 0, static_cast<short>(fitted.Height()), static_cast<short>(fitted.Width()) };
    GWorldPtr thumbnail = myNewGWorld(&bounds);
    if (thumbnail) {
        protectTheGworld(thumbnail);
        copyGWorldToGWorld(image, thumbnail, &imageBounds, &bounds);
    }
    // The image is used up on every path, so a caller never has to tell
    // whether it still owns it.
    myDisposeGWorld(image, false);
    return thumbnail;
}

void TVORLFileHandler::LoadImagesIntoResourceFile(TFile* file, CPoint_AC size, long count)
{
    // The thumbnails go into this file's fork and nowhere else.
    if (!file || file->UseResource() != noErr) {
        NSLog("LoadImagesIntoResourceFile: the thumbnail file's resources are not open");
        return;
    }
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(fImageList->GetSize(), kLoadingImagesWindow, CStr255_AC("Loading Images"), 0);
    // Only images of the list are read: a count beyond it stops at its end.
    const long last = std::min<long>(count, fImageList->GetSize());
    for (long n = 1; n <= last; ++n) {
        SetCurrentFile(static_cast<short>(n));
        progress->SetText1(GetFileName());
        GWorldPtr thumbnail = CreateResourceThumbNail(GetPreviewImage(), size);
        PicHandle picture = thumbnail ? Offscreen2PicHandle(thumbnail, kThumbnailDPI) : nullptr;
        myDisposeGWorld(thumbnail, false);
        if (picture) {
            file->UseResource();
            AddResource(reinterpret_cast<Handle>(picture), kPictureType, static_cast<SInt16>(kFirstThumbnailID + n),
                reinterpret_cast<const unsigned char*>(""));
            if (ResError() != noErr)
                KillPicture(picture);
        }
        progress->Continue(1);
    }
    progress->Stop();
}
