// The input handler's cropped saves: an image's framing (crop ratio and
// position, zoom, shift, rotation) applied to its pixels and written as a
// new JPEG, which keeps the crop but no shift, zoom or rotation any more (an
// image without a framing is copied and keeps its rotation).

#include "sittings/TVORLFileHandler.h"

#include "foundation/CropGeometry.h"
#include "foundation/EventPolling.h"
#include "foundation/FileCopying.h"
#include "foundation/FolderCreation.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/SaveDestinations.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/TFile.h"
#include "graphics/QDTypes.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <string>

namespace {

// SaveCropped does the work for one image: it starts from the preview preferences' framing and
// lets the image's own record override it. It then either copies the file or has writeFramed
// render the picture into a new offscreen. Only after the pixels are on disk does it store a
// properties record for the new file. SaveAsCropped feeds it the whole image list, finding a
// folder and destination for each image, while SaveOneAsCropped passes on a single index and
// destination.
constexpr short kProgressWindow = 9003;
constexpr short kJPEGType = 3;
constexpr short kCroppedDPI = 72;
constexpr short kCropRectDPI = 300;

struct Framing {
    CPoint_AC shift;     // h, v
    short zoom { 0 };
    // Type 1 together with zero zoom and zero shift counts as no framing, and SaveCropped then
    // copies the file.
    short cropType { 1 };
    float hRatio { 1 };
    float vRatio { 1 };
    short cropWhere { 1 };
};

Framing previewDefaults()
{
    const tPreviewPrefStruct* preview = getMyPreviewPrefs();
    Framing framing;
    framing.shift = CPoint_AC(preview->previewImageOffset);
    framing.zoom = preview->previewImageZoom;
    framing.cropType = preview->croppingMode;
    framing.hRatio = float(preview->HRatio);
    framing.vRatio = float(preview->VRatio);
    framing.cropWhere = preview->cropWhere;
    return framing;
}

void showText(bool progress, const CStr255_AC& name, const char* what)
{
    // Without progress the call neither sets a text nor polls events.
    if (!progress)
        return;
    // The literal is UTF-8, so it is converted before its bytes are joined to those of the name;
    // otherwise the ellipsis would come out garbled.
    if (gProgressIndicator)
        gProgressIndicator->SetText1(CStr255_AC((std::string(name.Bytes()) + std::string(CStr255_AC::FromUtf8(what).Bytes())).c_str()));
    myApplicationPollEvent();
}

Rect toRect(const CRect_AC& r)
{
    // Rect lists top, left, bottom, right, while the CRect_AC constructor in writeFramed takes
    // left, top, right, bottom. Mixing the two orders still compiles.
    return Rect { r.top, r.left, r.bottom, r.right };
}

// Writes the framed part of `image` as a 72-dpi JPEG; true when written.
bool writeFramed(GWorldPtr image, Framing framing, const FSSpec& destination)
{
    Rect portBounds {};
    GetPortBounds(image, &portBounds);
    const CRect_AC bounds(portBounds.left, portBounds.top, portBounds.right, portBounds.bottom);
    const CRect_AC crop = getCropRect(bounds, framing.cropType, framing.hRatio, framing.vRatio, kCropRectDPI);
    CRect_AC dst = CalculateMaximumRect(bounds, crop, false);
    CRect_AC src = CropAndResize(bounds, dst, framing.cropWhere);
    // Keeps the destination as it was before the zoom step works on dst; the shift needs this full
    // frame as well.
    const CRect_AC frame = dst;
    // The offscreen is sized before zoom and shift, so the pixel size of the JPEG depends on the
    // crop alone.
    Rect worldBounds = toRect(dst);
    GWorldPtr framed = myNewGWorld(&worldBounds);
    if (!framed)
        return false;
    if (framing.zoom != 0)
        InsetRects(src, dst, bounds, dst, framing.zoom, framing.cropWhere);
    if (framing.shift.h != 0 || framing.shift.v != 0)
        OffsetRects(src, dst, bounds, frame, framing.shift);
    const Rect srcRect = toRect(src);
    const Rect dstRect = toRect(dst);
    // A failed copy skips the file writing but still reaches the disposal below. The caller keeps
    // ownership of the source image.
    bool written = myCopyBits(image, framed, &srcRect, &dstRect, srcCopy, nullptr);
    if (written)
        written = writeGWorldToImageFile(framed, &destination, kJPEGType, kCroppedDPI) == noErr;
    myDisposeGWorld(framed, false);
    return written;
}

} // namespace

bool TVORLFileHandler::SaveCropped(long index, const FSSpec& destination, bool progress)
{
    // Indexes are 1-based, and the range is checked first because GetImage is called in the same
    // condition.
    if (index < 1 || index > fImageList->GetSize() || !fImageList->GetImage(index)->GetFile())
        return false;
    TImageFileObject* imageObject = fImageList->GetImage(index);
    FSSpec source {};
    imageObject->GetFile()->GetFileSpec(source);
    const CStr255_AC name = imageObject->GetFileName();

    Framing framing = previewDefaults();
    float rotation = imageObject->GetRotation();
    showText(progress, name, ": Saving with crop/shift/zoom…");

    // An image without a record gets one that is zero outside the framing.
    tImageProperties properties {};
    // A loaded record replaces all the preview defaults at once, and the image object's rotation
    // too; the two sources are not mixed.
    if (loadPropertiesFromFile(source, &properties)) {
        framing.shift = CPoint_AC(properties.offset);
        framing.zoom = properties.zoom;
        framing.cropType = properties.croppingMode;
        framing.hRatio = properties.hRatio;
        framing.vRatio = properties.vRatio;
        framing.cropWhere = properties.cropWhere;
        rotation = properties.rotation;
    }

    bool saved = false;
    // A local copy, because doCopyTheFile takes its address; the record further down is attached
    // to whatever file this then names.
    FSSpec written = destination;
    // Without a framing the file is copied as it is: the copy keeps the
    // picture's rotation, or it would show sideways.
    const bool copiedAsIs = framing.cropType == 1 && framing.zoom == 0 && framing.shift.h == 0 && framing.shift.v == 0;
    if (copiedAsIs) {
        showText(progress, name, ": Copying…");
        saved = doCopyTheFile(&source, &written, true) == 0;
    } else {
        // Shift and zoom are doubled for the full-size picture: a shift of 10, -4 with zoom 15
        // becomes 20, -8 with zoom 30. Crop ratios and position stay as they are.
        framing.shift.h = short(framing.shift.h * 2);
        framing.shift.v = short(framing.shift.v * 2);
        framing.zoom = short(framing.zoom * 2);
        // The rotation goes into the reading of the picture, so the record of a rendered save can
        // hold zero.
        GWorldPtr image = ReadFullSizeForSaving(index, rotation);
        if (image) {
            saved = writeFramed(image, framing, written);
            myDisposeGWorld(image, false);
        } else {
            NSLog("SaveCropped: '%s' could not be read", name.ToUtf8().c_str());
        }
    }
    if (!saved)
        return false;

    // Shift and zoom are already in the pixels, and keeping them in the record would apply them a
    // second time. Fields not assigned here keep what was loaded from the source's record.
    properties.offset = Point { 0, 0 };
    properties.zoom = 0;
    properties.rotation = copiedAsIs ? rotation : 0;
    properties.croppingMode = framing.cropType;
    properties.hRatio = framing.hRatio;
    properties.vRatio = framing.vRatio;
    properties.cropWhere = framing.cropWhere;
    TFile file;
    // The picture is already written, so a failure here does not turn the result into false.
    if (file.Specify(written) == noErr)
        savePropertiesToFile(&file, &properties);
    return true;
}

void TVORLFileHandler::SaveAsCropped()
{
    if (gProgressIndicator)
        gProgressIndicator->Start(fImageList->GetSize(), kProgressWindow, CStr255_AC::FromUtf8("Saving Cropped Files…"), 0);
    myApplicationPollEvent();
    for (long index = 1; index <= fImageList->GetSize(); ++index) {
        TImageFileObject* image = fImageList->GetImage(index);
        if (image->GetFile()) {
            FSSpec source {};
            image->GetFile()->GetFileSpec(source);
            // The unset directory ID is a marker: it is still there after createNewFolder if no
            // folder was obtained.
            FSSpec folder { source.vRefNum, kUnsetDirID, { 0 } };
            createNewFolder(CStr31_AC(kCroppedFolderString), source.vRefNum, source.parID, &folder);
            SaveDestination destination;
            // A folder that could not be had is reported by createNewFolder;
            // the image is passed over.
            if (folder.parID != kUnsetDirID
                && PrepareSaveDestinationNamedLike(folder.vRefNum, folder.parID, source, destination)) {
                // The save runs while the arguments are evaluated, so its result is known before
                // the placeholder is dealt with.
                DiscardUnfilledPlaceholder(destination, SaveCropped(index, destination.fileSpec, true));
            }
        }
        // Images that were passed over advance the bar too, since the total is the size of the
        // list.
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        myApplicationPollEvent();
    }
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

void TVORLFileHandler::SaveOneAsCropped(short index, FSSpec destination)
{
    SaveCropped(index, destination, false);
}
