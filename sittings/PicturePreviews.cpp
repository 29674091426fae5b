/*
 * Keeps two function pointers and forwards each preview request through them, so this layer can
 * open the print layer's windows without including its headers.
 */
#include "sittings/PicturePreviews.h"

#include "imaging/Offscreen.h"

#include "system/Log.h"

namespace {
// Both are null until setPicturePreviewShowers runs, and each is tested before it is called.
FullScreenPreviewShower gFullScreenPreview = nullptr;
OneToOnePreviewShower gOneToOnePreview = nullptr;
}

void setPicturePreviewShowers(FullScreenPreviewShower fullScreen, OneToOnePreviewShower oneToOne)
{
    gFullScreenPreview = fullScreen;
    gOneToOnePreview = oneToOne;
}

short showFullScreenPreview(GWorldPtr picture, bool mode, const CStr255_AC& title, TImageFileObject* image)
{
    if (!gFullScreenPreview) {
        NSLog("Full-screen preview: no preview window is connected; the picture is not shown");
        // The picture is given up by the caller in either branch, so it must not be used after
        // this call.
        myDisposeGWorld(picture, true);
        return 0;
    }
    return gFullScreenPreview(picture, mode, title, image);
}

short showOneToOnePreview(GWorldPtr picture, short windowId, bool keepSmallSize, const CStr255_AC& name)
{
    if (!gOneToOnePreview) {
        NSLog("1:1 preview: no preview window is connected; the picture is not shown");
        myDisposeGWorld(picture, true);
        return 0;
    }
    return gOneToOnePreview(picture, windowId, keepSmallSize, name);
}
