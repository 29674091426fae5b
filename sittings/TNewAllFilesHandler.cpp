#include "sittings/TNewAllFilesHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CocoaContext.h"
#include "foundation/DateUtilities.h"
#include "imaging/CGImageDrawing.h"
#include "imaging/ImageFile.h"
#include "imaging/ImageFilter.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "sittings/SittingCamera.h"
#include "foundation/ValidImageFileNames.h"

#include "base/Ticks.h"
#include "files/FSRef.h"
#include "files/TFile.h"
#include "system/Log.h"

namespace {

enum class tReadForm { kPreview, kFullSize, kThumbnail };

// Blurs with `radius` when the advanced preferences ask for blurring; the
// log texts name the size read.
CGImageRef BlurIfWanted(CGImageRef image, tReadForm form)
{
    const tAdvanced2Prefs* prefs = getMyAdvanced2Prefs();
    if (!image || form == tReadForm::kThumbnail || !prefs->enableBlur)
        return image;
    const bool preview = form == tReadForm::kPreview;
    const float radius = preview ? prefs->blurRadius / 2 : prefs->blurRadius;
    if (preview)
        NSLog("blurring image");
    else
        NSLog("blurring image with value %f", static_cast<double>(prefs->blurRadius));
    const UInt32 start = TickCount();
    image = blurMyImage(image, radius);
    NSLog(preview ? "number of ticks to blur preview image = %d" : "number of ticks to blur hires image = %d",
        static_cast<int>(TickCount() - start));
    return image;
}

// One read through the image library: the form of the image asked for, the
// image's colour settings when per-image colour records are on, the blur,
// the size stored in the current input handler, and the drawing into a new
// world (half-turned for orientation 3).
GWorldPtr ReadImage(TNewAllFilesHandler& handler, const FSSpec& fileSpec, tReadForm form)
{
    CocoaContext pool;
    FSRef ref {};
    if (FSpMakeFSRef(&fileSpec, &ref) != noErr) {
        if (form == tReadForm::kFullSize)
            NSLog("An error occured reading the image file; invalid image FSSpec");
        return nullptr;
    }
    CImageFile imageFile = form == tReadForm::kPreview ? CImageFile(&ref, 1, 1)
        : form == tReadForm::kFullSize                 ? CImageFile(&ref)
                                                       : CImageFile(1, &ref);
    CGImageRef image = nullptr;
    if (getMyNewOneUpPrefs()->enableNewColorAdjust) {
        handler.LoadColorSettings();
        image = form == tReadForm::kThumbnail ? imageFile.GetCurrentCGImageWithColorCorrectionOld()
                                              : imageFile.GetCurrentCGImageWithColorCorrection();
    } else {
        image = imageFile.GetCurrentCGImage();
    }
    image = BlurIfWanted(image, form);
    if (!image) {
        NSLog("CGImageRef aRef = anImage.GetCurrentCGImage returned NIL???");
        return nullptr;
    }

    const CGRect rect = imageFile.GetImageRect();
    const short width = static_cast<short>(rect.size.width);
    const short height = static_cast<short>(rect.size.height);
    if (TVORLFileHandler* current = getCurrentInputHandler(); current && form != tReadForm::kThumbnail) {
        if (form == tReadForm::kPreview) {
            current->SetFileSize(CPoint_AC(static_cast<short>(2 * width), static_cast<short>(2 * height)));
            current->SetScalingFactor(2);
        } else {
            current->SetFileSize(CPoint_AC(width, height));
        }
    }

    Rect bounds { 0, 0, height, width };
    return myNewGWorldWithCGImage(&bounds, image, rect, imageFile.GetOrientation() == 3);
}

} // namespace

bool TNewAllFilesHandler::IsValidName(const CStr255_AC& name)
{
    return name.Length() > 3 && isValidFileForHere(name);
}

bool TNewAllFilesHandler::IsValidFile(TFile* file)
{
    if (!file)
        return false;
    // The school filter belongs to the camera face of the input handler,
    // which every input handler of the station has; the application's
    // camera-handler accessor answers null for the input types without a
    // tethered camera, so it is not asked.
    if (auto* cameraFace = dynamic_cast<TSittingCamera*>(getCurrentInputHandler());
        cameraFace && !cameraFace->PassesSchoolFilter(file))
        return false;
    const FSSpec fileSpec = file->GetFileSpec();
    return IsValidName(GetFullFileName(&fileSpec));
}

bool TNewAllFilesHandler::IsValidFile()
{
    return IsValidName(CStr255_AC(fCurrentFileSpec.name));
}

GWorldPtr TNewAllFilesHandler::GetPreviewImage()
{
    return ReadImage(*this, fCurrentFileSpec, tReadForm::kPreview);
}

GWorldPtr TNewAllFilesHandler::GetFullSizeImage()
{
    return ReadImage(*this, fCurrentFileSpec, tReadForm::kFullSize);
}

GWorldPtr TNewAllFilesHandler::GetThumbNailImage()
{
    return ReadImage(*this, fCurrentFileSpec, tReadForm::kThumbnail);
}
