// The image object on a print page (Draw4Printing, SimpleDraw4Printing),
// its turned drawing, its frame, and its preparation for a job file.

#include "layout/TImageObject.h"

#include "layout/GraphicsLibrary.h"

#include "layout/OverlayFiles.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/AppMode.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "chromakey/JunkMasks.h"
#include "imaging/ColorTreatments.h"
#include "foundation/CropGeometry.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/Resampler.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CStr255_AC.h"
#include "files/TFile.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned long kPreviewWindowID = MakeOSType("prev");
constexpr unsigned long kNUpOrderWindowID = MakeOSType("nupc");
constexpr RGBColor kBlack { 0, 0, 0 };

bool equalsPString(const UInt8* p, const char* text)
{
    const std::size_t n = std::strlen(text);
    return p[0] == n && std::memcmp(p + 1, text, n) == 0;
}

constexpr const char* kCutOutFiles = "CUT-OUT FILES";

bool isLandscape(const CRect_AC& r)
{
    return r.right - r.left > r.bottom - r.top;
}

void setStatus(const char* text)
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(text));
}

void drawRotated(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, CGFloat alpha)
{
    const int W = box.right - box.left;
    const int H = box.bottom - box.top;
    // A box without width or height has nothing to show (and no ratio).
    if (!source || !destination || W <= 0 || H <= 0)
        return;
    if (angle == 360)
        angle = 0;
    CGContextRef context = nullptr;
    if (CreateCGContextForPort(destination, &context) != noErr || !context)
        return;
    SyncCGContextOriginWithPort(context, destination);
    const CRect_AC port = myGetPortRect(destination);
    CGContextTranslateCTM(context, 0, port.bottom - port.top);
    CGContextTranslateCTM(context, box.left + W / 2, -(box.bottom - H / 2));
    if (angle != 0)
        CGContextRotateCTM(context, -(angle / 180.0) * 3.14);
    if (alpha < 1)
        CGContextSetAlpha(context, alpha);

    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(source, &state);
    if (pixMap) {
        const CRect_AC sourceRect = myGetPortRect(source);
        const size_t width = size_t(sourceRect.right - sourceRect.left);
        const size_t height = size_t(sourceRect.bottom - sourceRect.top);
        const size_t rowBytes = size_t(GetPixRowBytes(pixMap));
        CGDataProviderRef provider
            = CGDataProviderCreateWithData(nullptr, GetPixBaseAddr(pixMap), rowBytes * height, nullptr);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, space, kCGImageAlphaFirst, provider,
                                         nullptr, false, kCGRenderingIntentDefault);
        if (image) {
            const int m = int(12.0 * W / H);
            CGContextDrawImage(context, CGRectMake(-W / 2 - m / 2, -H / 2 - 6, W + m, H + 12), image);
            CGImageRelease(image);
        }
        CGColorSpaceRelease(space);
        CGDataProviderRelease(provider);
        mySetPixelsState(pixMap, state);
    }
    CGContextFlush(context);
    CGContextRelease(context);
}

} // namespace

void DrawRotatedGWorld(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short)
{
    drawRotated(angle, destination, source, box, 1);
}

void DrawRotatedGWorldAlpha(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short)
{
    drawRotated(angle, destination, source, box, 0.2);
}

void TImageObject::DrawBorder(GWorldPtr page, CRect_AC rect, short dpi)
{
    if (!fBorderOn || !page)
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(page, nullptr);
    const short pen = short(fBorderWidth * dpi / 72);
    RGBForeColor(&fBorderColor);
    PenSize(pen, pen);
    FrameRect(&rect);
    RGBForeColor(&kBlack);
    PenNormal();
    SetGWorld(savedPort, savedDevice);
}

void TImageObject::DrawImageWithAngle(GWorldPtr source, GWorldPtr destination, CRect_AC sourceRect, CRect_AC destRect)
{
    Rect bounds { 0, 0, short(destRect.bottom - destRect.top), short(destRect.right - destRect.left) };
    GWorldPtr work = myNewGWorld(&bounds);
    if (!work)
        return;
    myCopyBits(source, work, &sourceRect, &bounds, srcCopy, nullptr);
    myFillOffscreen(work);
    DrawRotatedGWorld(GetEffectiveAngle(), destination, work, destRect, 0);
    work = myDisposeGWorld(work, false);
}

CPoint_AC TImageObject::GetOffset()
{
    fInsetSteps = 0;
    if (!FindWindowWithIdentifier(kPreviewWindowID))
        return CPoint_AC(0, 0);
    NSLog("TImageObject::GetOffset: the preview window's offset is not available; no offset");
    return CPoint_AC(0, 0);
}

GWorldPtr TImageObject::GetImageFromImageSize()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return nullptr;
    fScalingFactor = handler->GetScalingFactor();
    if (fImageSize == 2 && getMyPreviewPrefs()->thumbnailSize == 3) {
        const short current = handler->GetCurrentFile();
        TImageFileList* list = handler->GetFileList();
        if (list && current >= 1 && current <= list->GetSize())
            if (GWorldPtr preview = list->GetImage(current)->GetOffscreen())
                return myDuplicateGWorld(preview);
    }
    GWorldPtr picture = handler->GetFullSizeImage();
    fScalingFactor = handler->GetScalingFactor();
    return picture;
}

short TImageObject::GetImageToPrint() const
{
    return -1;
}

bool TImageObject::Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* view)
{
    if (FindWindowWithIdentifier(kNUpOrderWindowID)) {
        NSLog("TImageObject::Draw4Printing: the N-up chroma-key order is not available; box not drawn");
        return false;
    }
    if (isPreviewWindowInKeyMode()) {
        NSLog("TImageObject::Draw4Printing: chroma-key template pages are not available; box not drawn");
        return false;
    }
    return SimpleDraw4Printing(page, dpi, view);
}

bool TImageObject::SimpleDraw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    return DrawPicture(page, dpi, "SimpleDraw4Printing");
}

bool TImageObject::DrawPicture(GWorldPtr page, short dpi, const char* caller)
{
    fDPI = dpi;
    const short method = short(getMyResizePrefs()->resizeType4UpSizing);
    const float r = dpi;
    const CRect_AC box(TruncatedPageCoordinate(r * fX), TruncatedPageCoordinate(r * fY), TruncatedPageCoordinate(r * (fX + fWidth)), TruncatedPageCoordinate(r * (fY + fHeight)));

    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !page)
        return false;

    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    setStatus("Reading Image");

    const short imageNumber = handler->GetCurrentFile();
    TImageFileList* list = handler->GetFileList();
    TImageFileObject* entry
        = (list && imageNumber >= 1 && imageNumber <= list->GetSize()) ? list->GetImage(imageNumber) : nullptr;
    float rotation = fImageRotation;
    myImageColorAdjustInfo colour;
    if (entry) {
        rotation += entry->GetRotation();
        entry->GetColorAdjustValue(&colour);
    }
    fOffset = GetOffset();

    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    short cropWhere = prefs->cropWhere;
    short croppingMode = prefs->croppingMode;
    float hRatio = float(prefs->HRatio);
    float vRatio = float(prefs->VRatio);

    if (getAppMode() == 4 && entry && entry->GetFile()) {
        tImageProperties props;
        if (loadPropertiesFromFile(entry->GetFile(), &props)) {
            cropWhere = props.cropWhere;
            croppingMode = props.croppingMode;
            hRatio = props.hRatio;
            vRatio = props.vRatio;
            colour = props.colorAdjust;
            fOffset = CPoint_AC(props.offset.h, props.offset.v);
            fInsetSteps = props.zoom;
            if (fOffset.h || fOffset.v || fInsetSteps) {
                fOffset.h = short(fOffset.h * fScalingFactor);
                fOffset.v = short(fOffset.v * fScalingFactor);
                fInsetSteps = short(fInsetSteps * fScalingFactor);
            }
        }
    }

    fImage = GetCurrentImageGWorldPtr(imageNumber, rotation, fImageSize);
    if (!fImage) {
        handler->SetRotationFloat(rotation);
        GWorldPtr picture = GetImageFromImageSize();
        if (picture) {
            setStatus("Applying Color Adjustments…");
            ApplyColorSettingsToOffscreen(picture, colour, picture);
            // A junk mask of the image file keeps the photograph inside it
            // when the box is keyed.
            FSSpec imageFile {};
            if (entry && entry->GetFile()) {
                entry->GetFile()->GetFileSpec(imageFile);
                if (hasExternalMask(imageFile))
                    copyJunkMaskToAlphaChannelOffscreen(picture, imageFile, fScalingFactor);
            }
            SetCurrentImageGWorldPtr(picture, imageNumber, rotation, fImageSize);
            fImage = picture;
            handler->PostProcessFile(imageNumber);
        }
    }
    setStatus("Resizing Image…");
    if (!fImage) {
        SetGWorld(savedPort, savedDevice);
        return false;
    }

    // Orientation: a turned copy; the cached picture stays as it is.
    GWorldPtr picture = fImage;
    GWorldPtr turned = nullptr;
    CRect_AC pictureRect = myGetPortRect(picture);
    if (prefs->matchOrientation && isLandscape(box) != isLandscape(pictureRect)
        && (prefs->rotation == 1 || prefs->rotation == 2)) {
        GWorldPtr copy = rotateGWorld90DegreesDoNotDispose(prefs->rotation, picture);
        if (copy && copy != picture) {
            turned = picture = copy;
            pictureRect = myGetPortRect(picture);
            const CPoint_AC old = fOffset;
            const bool swapWhere = prefs->rotation == 1 ? !isLandscape(pictureRect) : isLandscape(pictureRect);
            if (prefs->rotation == 1) {
                fOffset.h = old.v;
                fOffset.v = short(-old.h);
            } else {
                fOffset.h = short(-old.v);
                fOffset.v = old.h;
            }
            if (swapWhere && (cropWhere == 2 || cropWhere == 3))
                cropWhere = short(5 - cropWhere);
        }
    }

    bool drawn = false;
    CRect_AC frame = getCropRect(pictureRect, croppingMode, hRatio, vRatio, dpi);
    Rect frameBounds { frame.top, frame.left, frame.bottom, frame.right };
    CRect_AC source = CropAndResize(pictureRect, frame, cropWhere);
    CRect_AC target = frame;
    if (fInsetSteps != 0)
        InsetRects(source, target, pictureRect, frame, fInsetSteps, cropWhere);
    if (fOffset.h != 0 || fOffset.v != 0)
        OffsetRects(source, target, pictureRect, frame, fOffset);
    // The crop-frame part of the picture goes into a work world; when that
    // part is the whole picture unmoved, the picture itself serves.
    const bool wholePicture = source == pictureRect && target == pictureRect;
    GWorldPtr work = wholePicture ? picture : myNewGWorld(&frameBounds);
    CRect_AC destination = box;
    if (work) {
        if (!wholePicture)
            myCopyBits(picture, work, &source, &target, srcCopy, nullptr);

        CRect_AC from = frame;
        if (fResizeMode == 1)
            from = CropAndResize(frame, box, prefs->finalCropWhere);
        else
            destination = ResizeToFit(box, frame);

        if (fDoComposite) {
            // Keyed over what the page shows under the box; with a free angle
            // a turned copy of the crop frame is keyed.
            // The key and masks of the image printed are those of its file.
            if (entry && entry->GetFile())
                entry->GetFile()->GetFileSpec(fImageFile);
            GWorldPtr keyed = work;
            GWorldPtr turnedFrame = nullptr;
            if (fUseAnyAngle) {
                turnedFrame = myNewGWorld(&frameBounds);
                if (turnedFrame)
                    DrawImageWithAngle(work, turnedFrame, frame, frame);
                keyed = turnedFrame;
            }
            drawn = keyed && DoChromaKeying(keyed, page, from, destination, method);
            myDisposeGWorld(turnedFrame, false);
            // Keying empties the current-image cache, which held the picture.
            fImage = nullptr;
        } else if (fUseAnyAngle) {
            DrawImageWithAngle(work, page, from, destination);
            drawn = true;
        } else if (method == 1) {
            drawn = myCopyBits(work, page, &from, &destination, srcCopy, nullptr);
        } else {
            drawn = betterResizeGworldToGworld(work, from, page, destination, method, true);
        }
        if (!wholePicture)
            myDisposeGWorld(work, false);
    } else {
        NSLog("TImageObject::%s: no work world for the crop frame; box not drawn", caller);
    }
    // With a graphic it is drawn over the whole box, and the frame goes
    // round the whole box.
    if (drawn) {
        if (fGraphicCategory[0] && fGraphicName[0]) {
            DrawGraphics(page, box);
            DrawBorder(page, box, dpi);
        } else {
            DrawBorder(page, destination, dpi);
        }
    }
    SetGWorld(savedPort, savedDevice);
    myDisposeGWorld(turned, false);
    fImage = nullptr;
    return drawn;
}

void TImageObject::DrawGraphics(OpaqueGrafPtr* page, CRect_AC box)
{
    if (equalsPString(fGraphicCategory, kCutOutFiles))
        return;
    GWorldPtr graphic = getGraphicOnOffscreen(CStr255_AC(fGraphicName), CStr255_AC(fGraphicCategory), false);
    if (!graphic)
        return;
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    if (prefs->matchOrientation && isLandscape(box) != isLandscape(myGetPortRect(graphic))
        && (prefs->rotation == 1 || prefs->rotation == 2))
        graphic = rotateGWorld90Degrees(prefs->rotation, graphic);
    myCopyOverlayWithMask(1, graphic, page, myGetPortRect(graphic), box);
    myDisposeGWorld(graphic, false);
}

bool TImageObject::SetImageFSSpec(const FSSpec& file)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && !handler->IsPrintPreview())
        fScalingFactor = handler->GetScalingFactor();
    fImageFile = file;
    fInsetSteps = 0;
    fOffset = GetOffset();

    if (equalsPString(fGraphicCategory, kCutOutFiles))
        fGraphicCategory[0] = 0;
    if (fGraphicCategory[0] && fGraphicName[0]) {
        FSSpec graphic { -99, -99, { 0 } };
        std::memcpy(graphic.name, fGraphicName, std::size_t(std::min<UInt8>(fGraphicName[0], 31)) + 1);
        copyOverlayFileToSpoolerFolder(graphic, TemplatePascalStr<32>(fGraphicCategory), 1);
    }
    if (fNode) {
        NSLog("TImageObject::SetImageFSSpec: drop-view nodes are not available");
        return false;
    }

    const short current = handler ? handler->GetCurrentFile() : 0;
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (list && current >= 1 && current <= list->GetSize()) {
        TImageFileObject* entry = list->GetImage(current);
        fImageRotation += entry->GetRotation();
        entry->GetColorAdjustValue(&fColorAdjust);
    } else {
        const short code = getMyInputPrefs()->rotation;
        fImageRotation = code == 1 ? 270.f : code == 2 ? 90.f : 0.f;
    }
    fColorAdjust = myImageColorAdjustInfo();
    fImageRotation = float(int(fImageRotation) % 360);
    return true;
}

void TImageObject::SetImageFSSpecOnly(const FSSpec& file)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && !handler->IsPrintPreview())
        fScalingFactor = handler->GetScalingFactor();
    fImageFile = file;
    fInsetSteps = 0;
    fOffset = GetOffset();
}
