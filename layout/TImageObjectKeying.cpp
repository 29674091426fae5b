// The keyed image object: keying a prepared picture over the page, the
// chroma-key template's preview of one image, and the key written into
// background jobs.

#include "layout/TImageObject.h"

#include "layout/DropViewPlacing.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/ChromaKeySettings.h"
#include "chromakey/JunkMasks.h"
#include "chromakey/PrintKeying.h"
#include "chromakey/ShellKeyMgr.h"
#include "foundation/AppFolders.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ImageFileWriting.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/Resampler.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Events.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// An exclusion-mask shape with its 25 points, as keying prepares them.
struct tExclusionStuff {
    tJunkMaskStructure mask;
    CPoint_AC points[kKeyMaskPointCount];
};

// Does nothing without a progress indicator, so the drawing code can report its steps without
// checking for one.
void setStatus(const char* text)
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(text));
}

void continueProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Continue(0);
}

// Drops the fraction towards zero, so 2.7 gives 2 and -2.7 gives -2. The value must fit in a
// short.
short truncated(float value)
{
    return short(value);
}

CRect_AC scaledRect(CRect_AC r, float factor)
{
    return CRect_AC(truncated(r.left * factor), truncated(r.top * factor), truncated(r.right * factor),
                    truncated(r.bottom * factor));
}

// Scales the shape's rectangle alone; its other fields are passed on as they came. Points kept
// outside the shape go through scalePoints.
tJunkMaskStructure scaledShape(tJunkMaskStructure shape, float factor)
{
    shape.rect = scaledRect(shape.rect, factor);
    return shape;
}

void scalePoints(const CPoint_AC* from, CPoint_AC* to, float factor)
{
    for (int i = 0; i < kKeyMaskPointCount; ++i)
        to[i] = CPoint_AC(truncated(from[i].h * factor), truncated(from[i].v * factor));
}

// Makes a world with its origin at 0, 0, or answers null when the rectangle has no width or
// height. Rect lists top, left, bottom, right, whereas CRect_AC takes left, top, right, bottom.
// The caller disposes of the result.
GWorldPtr newWorldOfSize(const CRect_AC& r)
{
    Rect bounds { 0, 0, short(r.bottom - r.top), short(r.right - r.left) };
    if (bounds.right <= 0 || bounds.bottom <= 0)
        return nullptr;
    return myNewGWorld(&bounds);
}

// Moves the rectangle to the origin and keeps its size: left 100, top 50, right 500, bottom 350
// becomes 0, 0, 400, 300.
CRect_AC atOrigin(const CRect_AC& r)
{
    return CRect_AC(0, 0, short(r.right - r.left), short(r.bottom - r.top));
}

bool isEmpty(const CRect_AC& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The file of the sitting's image `number`, when the list has it.
bool entryFile(TVORLFileHandler* handler, short number, FSSpec& fileSpec)
{
    // Image numbers start at 1 and run up to the list's size, so 0 is refused just as a number
    // past the end is.
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || number < 1 || number > list->GetSize())
        return false;
    TFile* file = list->GetImage(number)->GetFile();
    if (!file)
        return false;
    file->GetFileSpec(fileSpec);
    return true;
}

// With Option held, the picture and its resampled copy go into the test
// images folder for inspection.
void writeInspectionFiles(GWorldPtr foreground, GWorldPtr scaled)
{
    if ((GetCurrentKeyModifiers() & optionKey) == 0)
        return;
    if (gTestImagesFSSpec.parID == -9999)
        return;
    const struct {
        GWorldPtr world;
        const char* name;
    } files[] = { { foreground, "TempFile5" }, { scaled, "TempFile6" } };
    for (const auto& f : files) {
        FSSpec fileSpec {};
        const OSErr made = FSMakeFSSpec(gTestImagesFSSpec.vRefNum, gTestImagesFSSpec.parID, CStr255_AC(f.name), &fileSpec);
        // A missing file is fine here, since it is about to be written; another error skips just
        // this picture. Failures are at most logged and never stop the keying.
        if (made != noErr && made != fnfErr)
            continue;
        const OSErr written = writeGWorldToImageFile(f.world, &fileSpec, 8, 150);
        if (written != noErr)
            NSLog("DoChromaKeying: %s could not be written (%d)", f.name, int(written));
    }
}

// The chroma-key properties of `file` over the object's key: masks,
// matte values, coefficients and exclusion points, scaled by `factor`.
void takeKeyProperties(TImageObject& object, const tCKImageProperties& props, float factor)
{
    const tCKImageKeySettings& key = props.keySettings;
    // Slots 0 and 3 of fJunkMasks are left alone. The values stay in the object after the call,
    // and both callers take the coefficients, the exclusion points and the defocus values
    // themselves.
    object.fJunkMasks[1] = scaledShape(key.firstJunkMask, factor);
    object.fJunkMasks[2] = scaledShape(key.secondJunkMask, factor);
    object.fExclusionMask = scaledShape(key.exclusionMask, factor);
}

} // namespace

// Works in three worlds of the box's size: the resampled picture, a copy of what the page shows
// under the box, and the keyer's output. The page is written only by the last copy, which is why
// every earlier failure leaves it unchanged.
bool TImageObject::DoChromaKeying(GWorldPtr foreground, GWorldPtr page, CRect_AC source, CRect_AC dest, short method)
{
    if (!foreground || !page || isEmpty(dest))
        return false;
    const CRect_AC r = atOrigin(dest);
    GWorldPtr background = newWorldOfSize(r);
    GWorldPtr scaled = newWorldOfSize(r);
    GWorldPtr output = newWorldOfSize(r);
    // Whatever the keyer did not consume is disposed of here, once.
    auto disposeAll = [&]() {
        // The lambda reads the pointers when it is called, and some of them are null when only
        // part of the worlds could be made.
        background = myDisposeGWorld(background, false);
        scaled = myDisposeGWorld(scaled, false);
        output = myDisposeGWorld(output, false);
    };
    if (!background || !scaled || !output) {
        NSLog("DoChromaKeying: no worlds of %d x %d for keying", int(r.right), int(r.bottom));
        disposeAll();
        return false;
    }
    if (!betterResizeGworldToGworld(foreground, source, scaled, r, method, true)) {
        NSLog("DoChromaKeying: the picture could not be resampled to the box");
        disposeAll();
        return false;
    }
    writeInspectionFiles(foreground, scaled);
    // The page's content must be copied before the result is drawn over it, because this copy is
    // what shows through the keyed areas.
    myCopyBits(page, background, &dest, &r, srcCopy, nullptr);

    setStatus("Chroma Keying");
    continueProgress();

    // The key: the node's, else the default; the image's own key wins.
    auto coefficients = std::make_unique<fixcoef>();
    TShellKeyMgr2* manager = fNode ? fNode->GetChromaKeyMgr() : nullptr;
    if (manager) {
        // These three values go into globals because the keyer's call below has no arguments for
        // them. They must therefore be set before it.
        fNode->GetDefocusValues(&gDefocusValue, &gInwardFlag, &gShrinkValue);
        *coefficients = *manager->GetParameters();
    } else {
        getDefaultChromaKeySettings(coefficients.get());
    }
    tExclusionStuff exclusion;
    exclusion.mask = fExclusionMask;
    std::copy(std::begin(fExclusionPoints), std::end(fExclusionPoints), exclusion.points);
    auto props = std::make_unique<tCKImageProperties>();
    // This has to follow the choice of the node's or default key, since it overwrites the
    // coefficients and the three globals with those stored for the file.
    if (loadCKPropertiesFromFile(fImageFile, props.get())) {
        takeKeyProperties(*this, *props, fScalingFactor);
        gDefocusValue = props->keySettings.defocus;
        gInwardFlag = props->keySettings.inward;
        gShrinkValue = props->keySettings.shrink;
        *coefficients = props->coefficients;
        exclusion.mask = fExclusionMask;
        scalePoints(props->keySettings.exclusionPoints, exclusion.points, fScalingFactor);
    }

    const short angle = fUseAnyAngle ? GetEffectiveAngle() : short(0);
    // The keyer gets both the box-sized picture and the unscaled foreground. It also gets the
    // object's exclusion rectangles, which the caller must have stored beforehand, as
    // Draw4CKPreview does. For a freely turned box the foreground is the turned picture, while
    // fImage is still the unturned one.
    const bool keyed = doNewChromaKeying2(scaled, background, output, coefficients.get(), fJunkMasks[1].rect,
                                          fImageFile, foreground, fExclusionSourceRect, fExclusionDestRect, angle,
                                          fImage, hasExternalMask(fImageFile));
    if (keyed)
        myCopyBits(output, page, &r, &dest, srcCopy, nullptr);
    else if (scaled)
        myCopyBits(scaled, page, &r, &dest, srcCopy, nullptr);

    DisposeCurrentImageGWorldPtr();
    disposeAll();
    return true;
}

// Selects the image in the input handler, takes over its stored properties if the preferences ask
// for it, fetches the full picture and works out the two rectangles for DrawPictureOnPage. The
// settings it loads stay in the object afterwards.
short TImageObject::Draw4CKPreview(OpaqueGrafPtr* page, short imageNumber, short dpi)
{
    short method = short(getMyResizePrefs()->resizeType4UpSizing);
    const CRect_AC box = PixelBox(dpi);
    fDPI = dpi;
    setStatus("Reading Image");

    if (imageNumber == -1)
        return -97;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !page)
        return 0;
    handler->SetCurrentFile(imageNumber);
    FSSpec file {};
    // Without a file entry the drawing still goes on with the picture the handler supplies; just
    // the file name, the stored properties and the external mask are left out.
    const bool hasFile = entryFile(handler, imageNumber, file);
    if (hasFile) {
        if (gProgressIndicator)
            gProgressIndicator->SetFileName(CStr255_AC(file.name));
        std::memcpy(fImageFile.name, file.name, sizeof fImageFile.name);
    }

    if (hasFile && getMyNewOneUpPrefs()->autoLoadImageProperties) {
        auto props = std::make_unique<tCKImageProperties>();
        if (loadCKPropertiesFromFile(file, props.get())) {
            const tImageProperties& image = props->imageProperties;
            const tCKImageKeySettings& key = props->keySettings;
            const float f = fScalingFactor;
            // Stored shifts are multiplied by the scaling factor to match the picture being drawn:
            // a shift of 10 with a factor of 4 becomes 40.
            fOffset = CPoint_AC(truncated(image.offset.h * f), truncated(image.offset.v * f));
            // The fraction is dropped once, after the whole product: a zoom of 3 with a factor of
            // 1.5 gives 13.5, kept as 13.
            fInsetSteps = truncated(3 * image.zoom * f);
            fZoomBoxFactor = truncated(f * key.zoomBoxFactor);
            NSLog("fScalingFactor = %f, prop.zoomBoxFactor = %d, gBoxScaleValue = %d", double(f),
                  int(key.zoomBoxFactor), int(fZoomBoxFactor));
            fImageRotation = image.rotation;
            fAngle = key.angle;
            fAngleDirection = key.angleDirection;
            fColorAdjust = myImageColorAdjustInfo();
            takeKeyProperties(*this, *props, f);
            // Makes WriteChromaKeySettings write the key loaded here instead of the node's,
            // provided the node has a key manager.
            fHasOwnKeySettings = true;
            fDefocus = key.defocus;
            fInward = key.inward;
            fShrink = key.shrink;
            fKeyCoefficients = props->coefficients;
            scalePoints(key.exclusionPoints, fExclusionPoints, f);
            scalePoints(key.junkMaskPoints, fJunkMaskPoints, f);
        }
    }

    // The rotation must be set before the picture is fetched, because GetImageFromImageSize relies
    // on the handler's rotation.
    handler->SetRotationFloat(fImageRotation);
    fImage = GetImageFromImageSize();
    if (!fImage)
        return -98;
    // The mask has to be in the picture before drawing starts, since all later steps work from
    // fImage.
    if (hasFile && hasExternalMask(file))
        copyJunkMaskToAlphaChannelOffscreen(fImage, file, fScalingFactor);
    // A preview shows the picture, it does not print it: the page that
    // prints it counts it printed.

    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // From here on every return goes through this lambda, which restores the port and disposes of
    // fImage. The -98 return above needs neither.
    auto finish = [&](short result) {
        SetGWorld(savedPort, savedDevice);
        fImage = myDisposeGWorld(fImage, false);
        return result;
    };

    const short cropWhere = getMyPreviewPrefs()->cropWhere;
    const CRect_AC pictureRect = myGetPortRect(fImage);
    CRect_AC source = CropAndResize(pictureRect, box, cropWhere);
    CRect_AC destination = box;
    // The method for reducing is used only if the source is at least as large as the box both
    // ways. For a box of 1500 x 1000, a source of 3000 x 2000 switches to it, but 3000 x 900 keeps
    // the enlarging method. The choice is made before zoom and shift.
    if (source.right - source.left >= destination.right - destination.left
        && source.bottom - source.top >= destination.bottom - destination.top)
        method = short(getMyResizePrefs()->resizeType4DownSizing);
    // Zoom comes first and the shift then works on the zoomed rectangles. Both change source and
    // destination in place, so swapping them could change the result.
    if (fInsetSteps != 0)
        InsetRects(source, destination, pictureRect, box, fInsetSteps, cropWhere);
    if (fOffset.h != 0 || fOffset.v != 0)
        OffsetRects(source, destination, pictureRect, box, fOffset);
    // Stored after zoom and shift, so that the keyer, which reads them from the object, gets the
    // rectangles really drawn.
    fExclusionSourceRect = source;
    fExclusionDestRect = destination;

    setStatus("Resizing Image");
    continueProgress();

    if (const short drawn = DrawPictureOnPage(page, source, destination, method); drawn != 1)
        return finish(drawn);
    // Drawing may have left the page as the current port, so the caller's port is put back before
    // the frame is drawn.
    SetGWorld(savedPort, savedDevice);
    DrawBorder(page, destination, 72);
    return finish(1);
}

// Chooses by fDoComposite first, then by fUseAnyAngle, and looks at the method last. A keyed box
// that turns freely is turned into a world of its own and then keyed from there. Needs fImage to
// be set.
short TImageObject::DrawPictureOnPage(GWorldPtr page, CRect_AC source, CRect_AC destination, short method)
{
    if (fDoComposite && fUseAnyAngle) {
        // The box's corners outside the turned picture take the backing
        // colour, so that keying shows the page there.
        auto coefficients = std::make_unique<fixcoef>();
        // Looks the key up in the same order as DoChromaKeying: node, else default, then the
        // file's own. The filled corners thus have the centre colour of the very key that is
        // applied afterwards.
        if (TShellKeyMgr2* manager = fNode ? fNode->GetChromaKeyMgr() : nullptr)
            *coefficients = *manager->GetParameters();
        else
            getDefaultChromaKeySettings(coefficients.get());
        auto props = std::make_unique<tCKImageProperties>();
        if (loadCKPropertiesFromFile(fImageFile, props.get()))
            *coefficients = props->coefficients;
        const CRect_AC keyRect = atOrigin(destination);
        Rect keyBounds { 0, 0, keyRect.bottom, keyRect.right };
        const CRGBColor_AC backing(UInt16(coefficients->center_r), UInt16(coefficients->center_g),
                                   UInt16(coefficients->center_b));
        // An empty box or a world that cannot be made ends with 0 before anything is drawn on the
        // page.
        GWorldPtr key = isEmpty(keyRect) ? nullptr : myNewColoredGWorld(&keyBounds, backing);
        if (!key)
            return 0;
        DrawImageWithAngle(fImage, key, source, keyRect);
        // The turned picture already has the destination's size, so the whole key world is the
        // source: a 400 x 300 box is keyed from 0, 0, 400, 300 and not scaled a second time.
        const bool keyed = DoChromaKeying(key, page, keyRect, destination, method);
        // Disposed of before the result is checked, so that success and failure both release it.
        myDisposeGWorld(key, false);
        if (!keyed)
            return 0;
    } else if (fDoComposite) {
        if (!DoChromaKeying(fImage, page, source, destination, method))
            return 0;
    } else if (fUseAnyAngle) {
        DrawImageWithAngle(fImage, page, source, destination);
    } else if (method == 1) {
        // The page stays the current port after this; restoring the old one is left to the caller.
        SetGWorld(page, nullptr);
        myCopyBits(fImage, page, &source, &destination, srcCopy, nullptr);
    } else if (!betterResizeGworldToGworld(fImage, source, page, destination, method, true)) {
        return -99;
    }
    return 1;
}

// Fills one record from the first source that applies: the stored default key when the node has no
// key manager, the object's own key when fHasOwnKeySettings is set, else the node's key. A missing
// or damaged default still writes a record, so the stream keeps its layout.
void TImageObject::WriteChromaKeySettings(CStream_AC* stream)
{
    // All zero to begin with: nothing uninitialised goes into the job.
    auto record = std::make_unique<tChromaKeySettings>();
    TShellKeyMgr2* manager = fNode ? fNode->GetChromaKeyMgr() : nullptr;
    if (!manager) {
        try {
            if (!readDefaultChromaKeySettings(record.get()))
                NSLog("WriteChromaKeySettings: no default key is stored; an empty key is written");
        } catch (const CMacException_AC& e) {
            NSLog("WriteChromaKeySettings: the stored default key is damaged (%d); an empty key is written",
                  int(e.GetError()));
            // A read that threw may have filled part of the record, so a fresh zeroed one takes
            // its place.
            record = std::make_unique<tChromaKeySettings>();
        }
    } else {
        const float factor = printKeyingScale();
        if (fHasOwnKeySettings) {
            // Copied without scaling: Draw4CKPreview has already multiplied its masks and points
            // by fScalingFactor. Scaling them here as well would apply the factor twice.
            record->coefficients = fKeyCoefficients;
            record->exclusionMask = fExclusionMask;
            record->defocus = fDefocus;
            record->inward = fInward;
            record->shrink = fShrink;
            std::copy(std::begin(fJunkMasks), std::end(fJunkMasks), record->junkMasks);
            std::copy(std::begin(fExclusionPoints), std::end(fExclusionPoints), record->exclusionPoints);
            std::copy(std::begin(fJunkMaskPoints), std::end(fJunkMaskPoints), record->junkMaskPoints);
        } else {
            record->coefficients = *manager->GetParameters();
            short defocus = 0, inward = 0;
            float shrink = 0;
            fNode->GetDefocusValues(&defocus, &inward, &shrink);
            record->defocus = defocus;
            record->inward = inward;
            record->shrink = shrink;
            // This call returns the mask and also takes the record's point array to fill. It must
            // run before the loop below, which scales those points in place.
            record->exclusionMask = fNode->GetExclusionMask(record->exclusionPoints);
            fNode->GetJunkMaskPoints(record->junkMaskPoints);
            TVORLFileHandler* handler = getCurrentInputHandler();
            // The node's points are brought to image size with the handler's factor, or kept as
            // they are without a handler. With a factor of 4, the point 120, 80 becomes 480, 320;
            // each product must fit in a short.
            const short scale = handler ? handler->GetScalingFactor() : short(1);
            for (int i = 0; i < kKeyMaskPointCount; ++i) {
                record->exclusionPoints[i] = CPoint_AC(short(record->exclusionPoints[i].h * scale),
                                                       short(record->exclusionPoints[i].v * scale));
                record->junkMaskPoints[i] = CPoint_AC(short(record->junkMaskPoints[i].h * scale),
                                                      short(record->junkMaskPoints[i].v * scale));
            }
        }
        NSLog("defocus value =%d, factor = %f, shrink value = %f", int(record->defocus), double(factor),
              double(record->shrink));
    }
    TChromaKeySettings::WriteTo(stream, record.get());
}
