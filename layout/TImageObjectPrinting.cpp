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
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/PrintKeying.h"
#include "chromakey/ShellKeyMgr.h"
#include "layout/DropViewPlacing.h"
#include "layout/TAttributeObject.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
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
#include <memory>

// Draws the picture of one template box onto a print page. Draw4Printing chooses between an order
// page, a chroma-key page and the plain path, while three drag-and-drop entry points share
// DrawNodePicture. Both picture paths look in the current-image cache, read and colour the picture
// on a miss, work out a source and a destination rectangle, and then copy, turn or key the pixels
// and draw the frame. They share fScalingFactor, fOffset, fInsetSteps and fImage, so the factor
// has to be set before shifts and zooms are converted with it. The cache keeps the picture, so
// fImage is cleared after drawing.
bool gUseCurrentImageAlways = false;

namespace {
// Holds the callbacks that render a chroma-key page. Each one is tested before it is called, so
// until a source is set no page is rendered and the box stays undrawn.
KeyModePageSource gKeyModePage;
NUpOrderSource gNUpOrder;
// The current-image cache's number for a rendered chroma-key page.
constexpr short kKeyModePageImage = 999;
} // namespace

namespace {
// The stamp file name of a box that prints no image: a file-name stamp
// after it prints nothing.
constexpr char kNoImageFileName[] = "No File";
} // namespace

namespace {

// Identifies the window that GetOffset looks for; while it is not open, shift and zoom are zero.
constexpr unsigned long kPreviewWindowID = MakeOSType("prev");
// Null until setPreviewPlacementSource is called; GetOffset then uses a zero shift and empty
// graphic names.
PreviewPlacementSource gPreviewPlacementSource = nullptr;

// The first 31 bytes of `text` into a 32-byte counted string.
void CopyToStr31(const CStr255_AC& text, Str31& field)
{
    // Byte 0 on both sides is the length, so the text is copied from byte 1. A text of 40 bytes is
    // stored with length 31 and loses its last nine bytes.
    const std::size_t length = std::min<std::size_t>(text.Length(), 31);
    field[0] = UInt8(length);
    std::memcpy(field + 1, text.Data() + 1, length);
}
constexpr RGBColor kBlack { 0, 0, 0 };

// Compares a counted string with a C string. The lengths are compared first, so memcmp reads no
// further than the counted text and no closing zero is needed.
bool equalsPString(const UInt8* p, const char* text)
{
    const std::size_t n = std::strlen(text);
    return p[0] == n && std::memcmp(p + 1, text, n) == 0;
}

// The one graphic category that is not laid over the picture: DrawGraphics returns on it, and
// SetImageFSSpec clears it before overlay files are copied for the job.
constexpr const char* kCutOutFiles = "CUT-OUT FILES";

// A square counts as not landscape. A 300 by 300 box therefore differs in orientation from a 600
// by 400 picture but not from a 400 by 600 one.
bool isLandscape(const CRect_AC& r)
{
    return r.right - r.left > r.bottom - r.top;
}

void setStatus(const char* text)
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(text));
}

// Stretches the whole source world over the box, turned about the box's centre. The box decides
// the proportions, so a caller that wants them kept must pass a source of the same shape. If the
// context cannot be made, nothing is drawn and the caller is not told.
void drawRotated(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, CGFloat alpha)
{
    const int W = box.right - box.left;
    const int H = box.bottom - box.top;
    // A box without width or height has nothing to show (and no ratio).
    if (!source || !destination || W <= 0 || H <= 0)
        return;
    // A full turn counts as no turn, so the rotation step below is skipped for it.
    if (angle == 360)
        angle = 0;
    CGContextRef context = nullptr;
    if (CreateCGContextForPort(destination, &context) != noErr || !context)
        return;
    SyncCGContextOriginWithPort(context, destination);
    const CRect_AC port = myGetPortRect(destination);
    // Core Graphics measures y upwards from the bottom edge and QuickDraw downwards from the top.
    // Moving the origin up by the port height puts it at the top edge, and QuickDraw's vertical
    // positions then become negative y values.
    CGContextTranslateCTM(context, 0, port.bottom - port.top);
    // Moves the origin to the centre of the box. For left 100, right 300, top 50 and bottom 150, W
    // is 200 and H is 100, so the shift is 200 across and -(150 - 50) = -100, which is 100 below
    // the top edge.
    CGContextTranslateCTM(context, box.left + W / 2, -(box.bottom - H / 2));
    // Positive Core Graphics angles turn anticlockwise when y points up; the minus sign makes a
    // positive angle turn the picture clockwise on the page.
    if (angle != 0)
        CGContextRotateCTM(context, -(angle / 180.0) * 3.14);
    if (alpha < 1)
        CGContextSetAlpha(context, alpha);

    UInt32 state = 0;
    // The image made below reads straight from the world's pixels, so they stay locked until the
    // image and its provider have been released. Only then is the earlier lock state put back.
    PixMapHandle pixMap = GetPixMapAndLockIt(source, &state);
    if (pixMap) {
        const CRect_AC sourceRect = myGetPortRect(source);
        const size_t width = size_t(sourceRect.right - sourceRect.left);
        const size_t height = size_t(sourceRect.bottom - sourceRect.top);
        // A row may be longer than width times four bytes, so the stride is taken from the pixel
        // map and used for both the data size and the image.
        const size_t rowBytes = size_t(GetPixRowBytes(pixMap));
        // The provider neither copies the pixels nor frees them, as it has no release callback.
        // The source world must outlive the drawing and remains the caller's.
        CGDataProviderRef provider
            = CGDataProviderCreateWithData(nullptr, GetPixBaseAddr(pixMap), rowBytes * height, nullptr);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        // Describes the pixels as 32 bits with the alpha byte first, so the source must be a
        // 32-bit world, and its alpha takes part in the drawing.
        CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, space, kCGImageAlphaFirst, provider,
                                         nullptr, false, kCGRenderingIntentDefault);
        if (image) {
            // The picture is drawn slightly larger than the box, by 12 in height and by the
            // matching amount in width. For W = 300 and H = 200, m is 18, and the rectangle starts
            // at (-159, -106) and measures 318 by 212, reaching 9 past each side and 6 past top
            // and bottom.
            const int m = int(12.0 * W / H);
            CGContextDrawImage(context, CGRectMake(-W / 2 - m / 2, -H / 2 - 6, W + m, H + 12), image);
            CGImageRelease(image);
        }
        CGColorSpaceRelease(space);
        CGDataProviderRelease(provider);
        mySetPixelsState(pixMap, state);
    }
    // Pending drawing is pushed to the port before the context goes away, because callers go on
    // working with the same pixels through QuickDraw.
    CGContextFlush(context);
    CGContextRelease(context);
}

} // namespace

// Draws at full opacity. The unnamed last argument has no effect.
void DrawRotatedGWorld(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short)
{
    drawRotated(angle, destination, source, box, 1);
}

// Draws like DrawRotatedGWorld but at a fifth of the opacity, so what already lies in the
// destination shows through.
void DrawRotatedGWorldAlpha(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short)
{
    drawRotated(angle, destination, source, box, 0.2);
}

// Draws the frame in the page's own port and then puts back the caller's port and device, so it
// can be called whichever port is current. FrameRect draws inside the rectangle, so the frame
// covers the picture's edge and does not reach beyond it.
void TImageObject::DrawBorder(GWorldPtr page, CRect_AC rect, short dpi)
{
    if (!fBorderOn || !page)
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(page, nullptr);
    // The border width is in points, 72 to the inch. A width of 3 at 300 dpi gives 900 / 72 =
    // 12.5, cut to a pen of 12 pixels.
    const short pen = short(fBorderWidth * dpi / 72);
    RGBForeColor(&fBorderColor);
    PenSize(pen, pen);
    FrameRect(&rect);
    // QuickDraw tints later copies with the port's foreground colour, so the page must not be left
    // with the border colour.
    RGBForeColor(&kBlack);
    PenNormal();
    SetGWorld(savedPort, savedDevice);
}

// Works in two stages: the source part is first scaled into a temporary world of the destination's
// size, and that world is then drawn turned. Source comes before destination here, the reverse of
// DrawRotatedGWorld's order.
void TImageObject::DrawImageWithAngle(GWorldPtr source, GWorldPtr destination, CRect_AC sourceRect, CRect_AC destRect)
{
    // The temporary world starts at zero, with bounds in the order top, left, bottom, right. Only
    // the size of destRect matters here; its position is used when the turned picture is drawn.
    Rect bounds { 0, 0, short(destRect.bottom - destRect.top), short(destRect.right - destRect.left) };
    GWorldPtr work = myNewGWorld(&bounds);
    if (!work)
        return;
    myCopyBits(source, work, &sourceRect, &bounds, srcCopy, nullptr);
    myFillOffscreen(work);
    DrawRotatedGWorld(GetEffectiveAngle(), destination, work, destRect, 0);
    work = myDisposeGWorld(work, false);
}

void setPreviewPlacementSource(PreviewPlacementSource source) { gPreviewPlacementSource = source; }

// Returns the shift of the preview placement in picture pixels. It also overwrites fInsetSteps
// and, when the preview window is open, both graphic names and possibly fScalingFactor. Callers
// with better values for the shift or zoom must therefore set them after this call.
CPoint_AC TImageObject::GetOffset()
{
    fInsetSteps = 0;
    if (!FindWindowWithIdentifier(kPreviewWindowID))
        return CPoint_AC(0, 0);
    CPoint_AC imageSize;
    short zoom = 0;
    CStr255_AC category;
    CStr255_AC name;
    CPoint_AC offset = gPreviewPlacementSource ? gPreviewPlacementSource(imageSize, zoom, category, name)
                                               : CPoint_AC(0, 0);
    fInsetSteps = zoom;
    CopyToStr31(category, fGraphicCategory);
    CopyToStr31(name, fGraphicName);
    // The factor is fetched only when there is something to scale. With a factor of 2.5, a shift
    // of (10, -3) becomes (25, -7), since the conversion to short cuts towards zero.
    if (offset.h != 0 || offset.v != 0 || fInsetSteps != 0) {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            fScalingFactor = handler->GetScalingFactor();
        offset.h = short(offset.h * fScalingFactor);
        offset.v = short(offset.v * fScalingFactor);
        fInsetSteps = short(fInsetSteps * fScalingFactor);
        NSLog("TImageObject::GetOffset: offset.h = %d, offset.v = %d, inset steps = %d, scaling factor = %f",
              offset.h, offset.v, fInsetSteps, double(fScalingFactor));
    }
    return offset;
}

// Supplies the picture for a box that the cache could not serve, and leaves fScalingFactor at the
// handler's value. Callers that work with a node's factor must set it again afterwards.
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
    // The factor is read again after the fetch, so that a value changed by reading the image is
    // the one used.
    fScalingFactor = handler->GetScalingFactor();
    return picture;
}

// Without a node the answer is -1, the number that DrawNodePicture skips without logging.
short TImageObject::GetImageToPrint() const
{
    return fNode ? fNode->GetImageToPrint() : short(-1);
}

// The order window is tested first, so it wins when the preview is in key mode as well. Each
// branch reports whether the box was drawn.
bool TImageObject::Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* view)
{
    if (FindWindowWithIdentifier(kNUpOrderWindowID))
        return DrawNUpOrderPage(page, dpi);
    if (isPreviewWindowInKeyMode())
        return DrawKeyModePage(page, dpi);
    return SimpleDraw4Printing(page, dpi, view);
}

void setKeyModePageSource(const KeyModePageSource& source)
{
    gKeyModePage = source;
}

void setNUpOrderSource(const NUpOrderSource& source)
{
    gNUpOrder = source;
}

// Besides returning the box, this records the resolution in fDPI, which Calculate4ZoomAndInset
// needs later for the zoom box. The drawing methods therefore call it before they use the page.
CRect_AC TImageObject::PrintBox(short dpi)
{
    fDPI = dpi;
    return PixelBox(dpi);
}

// Asks the order source for a template for the current image, has the image keyed into it and
// places the result. Without a handler the image number is 0, and the source is still asked with
// it.
bool TImageObject::DrawNUpOrderPage(GWorldPtr page, short dpi)
{
    const CRect_AC box = PrintBox(dpi);
    if (!page)
        return false;
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short current = handler ? handler->GetCurrentFile() : short(0);
    NSLog("currentFile = %d", current);
    // With no template callback an empty file specification goes to the renderer, which then
    // decides whether it can produce a picture.
    const FSSpec templateFile = gNUpOrder.templateForImage ? gNUpOrder.templateForImage(current) : FSSpec {};
    GWorldPtr picture = gNUpOrder.render ? gNUpOrder.render(templateFile, current) : nullptr;
    if (!picture) {
        NSLog("TImageObject::Draw4Printing: image %d could not be keyed into its order template; box not drawn",
              current);
        return false;
    }
    PlaceKeyedPage(page, picture, box, dpi, gNUpOrder.attributeObject ? gNUpOrder.attributeObject() : nullptr);
    // The picture goes on the page: it is printed with it (the keyed render
    // itself, also drawn for the window's cells, marks nothing).
    if (handler)
        handler->PostProcessFile(current);
    return true;
}

// Draws the rendered key page into the box. Every box works on its own copy, because turning may
// change the picture and PlaceKeyedPage disposes of it.
bool TImageObject::DrawKeyModePage(GWorldPtr page, short dpi)
{
    const CRect_AC box = PrintBox(dpi);
    if (!page)
        return false;

    // The page is rendered once per print page: the next box takes a copy.
    GWorldPtr picture = nullptr;
    if (GWorldPtr cached = GetCurrentImageGWorldPtr(kKeyModePageImage, 0, 0))
        picture = myDuplicateGWorld(cached);
    if (!picture) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        picture = gKeyModePage.render ? gKeyModePage.render(handler && handler->IsPrintPreview()) : nullptr;
        // The cache receives a second copy. If that copy cannot be made, this box is still drawn
        // and the next one renders the page again.
        if (picture)
            if (GWorldPtr copy = myDuplicateGWorld(picture))
                SetCurrentImageGWorldPtr(copy, kKeyModePageImage, 0, 0);
    }
    if (!picture) {
        NSLog("TImageObject::Draw4Printing: the chroma-key page could not be rendered; box not drawn");
        return false;
    }

    // A box of the template turned by hand turns the page with it.
    if (fNodeFileName[0] == 0) {
        // The remainder keeps its sign, which is why both forms of each turn are tested: 450 gives
        // 90, while -270 stays -270. An angle that is no quarter turn, such as 45, leaves the page
        // as it is.
        const int turn = int(fImageRotation) % 360;
        if (turn == 90 || turn == -270)
            picture = rotateGWorld90Degrees(2, picture);
        else if (turn == 270 || turn == -90)
            picture = rotateGWorld90Degrees(1, picture);
        else if (turn == 180 || turn == -180)
            rotateImage180Degrees(picture);
    }
    PlaceKeyedPage(page, picture, box, dpi, gKeyModePage.attributeObject ? gKeyModePage.attributeObject() : nullptr);
    return true;
}

// Takes ownership of the picture and disposes of it at the end, so callers must pass a world of
// their own and not use it afterwards. The attribute may be null, but otherwise it has to be a
// TAttributeObject, since the cast below is not checked.
void TImageObject::PlaceKeyedPage(GWorldPtr page, GWorldPtr picture, const CRect_AC& box, short dpi,
                                  TLayoutObject* attribute)
{
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    CRect_AC pictureRect = myGetPortRect(picture);
    // The picture is turned only when its shape disagrees with the box and the preference names
    // one of the two directions. Its rectangle is then read again because width and height have
    // changed places.
    if (prefs->matchOrientation && isLandscape(box) != isLandscape(pictureRect)
        && (prefs->rotation == 1 || prefs->rotation == 2)) {
        picture = rotateGWorld90Degrees(prefs->rotation, picture);
        pictureRect = myGetPortRect(picture);
    }

    // The preference serves only as the default; an attribute object on the page overrides it.
    short fillMode = getMyNewOneUpPrefs()->resizeMode;
    if (attribute)
        fillMode = static_cast<TAttributeObject*>(attribute)->fCKResizeMethod;
    CRect_AC source = pictureRect;
    CRect_AC destination = box;
    // Mode 1 keeps the whole box as destination and takes a cropped part of the picture. Other
    // modes keep the whole picture and fit the destination to its shape.
    if (fillMode == 1)
        source = CropAndResize(pictureRect, box, prefs->finalCropWhere);
    else
        destination = ResizeToFit(box, pictureRect);
    {
        SavedPort savedPort;
        myCopyBits(picture, page, &source, &destination, srcCopy, nullptr);
    }
    // The frame follows the area really filled, so a fitted picture is framed at its own edge and
    // not at the box's.
    DrawBorder(page, destination, dpi);
    myDisposeGWorld(picture, false);
}

// Goes straight to the plain path, without the order-window and key-mode tests of Draw4Printing.
// The name passed on is used only in a log message.
bool TImageObject::SimpleDraw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    return DrawPicture(page, dpi, "SimpleDraw4Printing");
}

// Works in stages: collect the image's settings, get the picture from the cache or the file, turn
// it, cut the crop frame into a work world, and bring that frame into the box. It returns true
// only when a drawing step was reached and reported as done.
bool TImageObject::DrawPicture(GWorldPtr page, short dpi, const char* caller)
{
    const short method = short(getMyResizePrefs()->resizeType4UpSizing);
    const CRect_AC box = PrintBox(dpi);

    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || !page)
        return false;

    // From here on the caller's port has to be put back on every way out, including the one taken
    // when no picture can be read.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    setStatus("Reading Image");

    const short imageNumber = handler->GetCurrentFile();
    TImageFileList* list = handler->GetFileList();
    // Image numbers start at 1. With a number outside the list the entry is null, and drawing goes
    // on without the file's own rotation, colour and mask.
    TImageFileObject* entry
        = (list && imageNumber >= 1 && imageNumber <= list->GetSize()) ? list->GetImage(imageNumber) : nullptr;
    // The box's turn and the file's turn are added. The sum is both part of the cache key and the
    // rotation the image is read with.
    float rotation = fImageRotation;
    myImageColorAdjustInfo colour;
    if (entry) {
        rotation += entry->GetRotation();
        entry->GetColorAdjustValue(&colour);
    }
    // This has to come before the saved properties are loaded, because it resets fInsetSteps and
    // would overwrite the shift and zoom taken from the file.
    fOffset = GetOffset();

    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    // Crop settings are copied into locals so that the file's properties and a turn can change
    // them for this image without touching the preferences.
    short cropWhere = prefs->cropWhere;
    short croppingMode = prefs->croppingMode;
    float hRatio = float(prefs->HRatio);
    float vRatio = float(prefs->VRatio);

    // In this mode, properties saved with the file replace the preferences and the placement from
    // the preview. If they cannot be loaded, the values gathered above stay in force.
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
        // The handler must know the rotation before the image is fetched, since the picture is
        // cached under that rotation.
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
            // From here the cache holds the picture, so this method must not dispose of it.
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
    // Owned by this method and null unless a turned copy was made. It stays alive to the end
    // because the work world may be this very copy.
    GWorldPtr turned = nullptr;
    CRect_AC pictureRect = myGetPortRect(picture);
    if (prefs->matchOrientation && isLandscape(box) != isLandscape(pictureRect)
        && (prefs->rotation == 1 || prefs->rotation == 2)) {
        // The variant that leaves its input alone is needed, because the input belongs to the
        // cache. The test that follows keeps the cached picture from being taken for a copy and
        // disposed of.
        GWorldPtr copy = rotateGWorld90DegreesDoNotDispose(prefs->rotation, picture);
        if (copy && copy != picture) {
            turned = picture = copy;
            pictureRect = myGetPortRect(picture);
            // The shift must turn with the picture, and the old value is kept because both parts
            // are exchanged. A shift of (10, 4) becomes (4, -10) for rotation 1 and (-4, 10) for
            // rotation 2.
            const CPoint_AC old = fOffset;
            const bool swapWhere = prefs->rotation == 1 ? !isLandscape(pictureRect) : isLandscape(pictureRect);
            if (prefs->rotation == 1) {
                fOffset.h = old.v;
                fOffset.v = short(-old.h);
            } else {
                fOffset.h = short(-old.v);
                fOffset.v = old.h;
            }
            // Subtracting from 5 exchanges the positions 2 and 3; other crop positions stay as
            // they are. Whether they change places depends on the direction of the turn and the
            // shape of the turned picture.
            if (swapWhere && (cropWhere == 2 || cropWhere == 3))
                cropWhere = short(5 - cropWhere);
        }
    }

    bool drawn = false;
    // The frame is derived from the turned picture's rectangle, so the orientation step has to
    // come first. It also gives the bounds of the work world.
    CRect_AC frame = getCropRect(pictureRect, croppingMode, hRatio, vRatio, dpi);
    Rect frameBounds { frame.top, frame.left, frame.bottom, frame.right };
    CRect_AC source = CropAndResize(pictureRect, frame, cropWhere);
    CRect_AC target = frame;
    // Zoom is applied before the shift, and both steps change the two rectangles in place.
    // Calculate4ZoomAndInset keeps the same order.
    if (fInsetSteps != 0)
        InsetRects(source, target, pictureRect, frame, fInsetSteps, cropWhere);
    if (fOffset.h != 0 || fOffset.v != 0)
        OffsetRects(source, target, pictureRect, frame, fOffset);
    // The crop-frame part of the picture goes into a work world; when that
    // part is the whole picture unmoved, the picture itself serves.
    const bool wholePicture = source == pictureRect && target == pictureRect;
    // The work world may be just another name for the cached or turned picture. The disposal
    // further down is therefore tied to the same condition.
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
                // If the turned world could not be made this is null, so keying is skipped and the
                // box is reported as not drawn, rather than keyed without its angle.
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
            // Method 1 lets QuickDraw scale while copying; other methods go to the resampler
            // below.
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
    // Disposal waits until all drawing is done, since both the picture and the work world can
    // refer to the turned copy.
    myDisposeGWorld(turned, false);
    fImage = nullptr;
    return drawn;
}

// Lays the chosen graphic over the whole box through its mask. A graphic that cannot be loaded is
// left out without a message, and the picture already drawn stays.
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

// Fills the object's fields for a job: placement first, then the overlay file, then rotation and
// colour from the node or from the file list. Each path returns true, so the result says nothing
// about whether an entry was found.
bool TImageObject::SetImageFSSpec(const FSSpec& file)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // During a print preview the factor already held is kept.
    if (handler && !handler->IsPrintPreview())
        fScalingFactor = handler->GetScalingFactor();
    fImageFile = file;
    fInsetSteps = 0;
    fOffset = GetOffset();

    // The test must follow GetOffset, which may just have written the category. Clearing it keeps
    // the block below from copying an overlay file.
    if (equalsPString(fGraphicCategory, kCutOutFiles))
        fGraphicCategory[0] = 0;
    if (fGraphicCategory[0] && fGraphicName[0]) {
        FSSpec graphic { -99, -99, { 0 } };
        // Copies the length byte and the text, at most 32 bytes; a name of five letters takes six.
        // The rest of the name was zeroed when the record was set up.
        std::memcpy(graphic.name, fGraphicName, std::size_t(std::min<UInt8>(fGraphicName[0], 31)) + 1);
        copyOverlayFileToSpoolerFolder(graphic, TemplatePascalStr<32>(fGraphicCategory), 1);
    }
    // A node brings its own rotation, shift, zoom and masks, which replace the values from
    // GetOffset. The return keeps the file list's rotation from being added on top.
    if (fNode) {
        SetImageFSSpecFromNode(handler);
        fImageRotation = float(int(fImageRotation) % 360);
        return true;
    }

    const short current = handler ? handler->GetCurrentFile() : 0;
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (list && current >= 1 && current <= list->GetSize()) {
        TImageFileObject* entry = list->GetImage(current);
        // The file's turn is added to the one already held, so a repeated call adds it once more.
        fImageRotation += entry->GetRotation();
        entry->GetColorAdjustValue(&fColorAdjust);
    } else {
        const short code = getMyInputPrefs()->rotation;
        // With no list entry the input preference decides, and the rotation is replaced, not added
        // to: code 1 gives 270, code 2 gives 90, and other codes give 0.
        fImageRotation = code == 1 ? 270.f : code == 2 ? 90.f : 0.f;
    }
    fColorAdjust = myImageColorAdjustInfo();
    // Cuts the rotation to whole degrees within one turn and keeps the sign: 450 becomes 90, 12.7
    // becomes 12, and -90 stays -90.
    fImageRotation = float(int(fImageRotation) % 360);
    return true;
}

// Takes over the file and the preview's placement but leaves rotation, colour and the node's
// settings alone. GetOffset may still change the graphic names.
void TImageObject::SetImageFSSpecOnly(const FSSpec& file)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (handler && !handler->IsPrintPreview())
        fScalingFactor = handler->GetScalingFactor();
    fImageFile = file;
    fInsetSteps = 0;
    fOffset = GetOffset();
}

// ---- The drag-and-drop page ------------------------------------------------------------------

namespace {

// The node's own turn applied to a shift measured on the unturned picture.
CPoint_AC turnedByStartRotation(CPoint_AC offset, float startRotation)
{
    // For a shift of (10, 4), a start rotation of 270 or -90 gives (-4, 10), 90 gives (4, -10) and
    // 180 gives (-10, -4). Other values return the shift unchanged.
    const int turn = int(startRotation);
    if (turn == 270 || turn == -90)
        return CPoint_AC(short(-offset.v), offset.h);
    if (turn == 90)
        return CPoint_AC(offset.v, short(-offset.h));
    if (turn == 180)
        return CPoint_AC(short(-offset.h), short(-offset.v));
    return offset;
}

// Each edge is scaled and cut towards zero by itself. With a factor of 1.5, edges at 3 and 9 move
// to 4 and 13.
CRect_AC scaledRect(CRect_AC r, float factor)
{
    return CRect_AC(short(r.left * factor), short(r.top * factor), short(r.right * factor), short(r.bottom * factor));
}

// The canvas whose template decides how the page's images are handed
// out: the one the print request prints, the chooser's while printing
// through the spooler, else the current canvas.
const tNewCanvasSizesVersion14* canvasForNodePrinting(DropPageForLayout* page)
{
    const tNewCanvasSizesVersion14* canvas = page ? page->GetCanvasBeingPrinted() : nullptr;
    // While spooling, the chooser's canvas replaces even one supplied by the page. If it is null,
    // the current canvas still steps in below.
    if (isPrintingThroughSpooler)
        canvas = getChooserCanvas();
    if (!canvas)
        canvas = getCurrentCanvas();
    return canvas;
}

} // namespace

// Works on its own copy and scales only the rectangle; the shape's other members pass through.
// fScalingFactor must already be the one for the picture in use.
tJunkMaskStructure TImageObject::ScaledShape(tJunkMaskStructure shape) const
{
    shape.rect = scaledRect(shape.rect, fScalingFactor);
    return shape;
}

// Needs a node, which the caller has checked. Depending on mode and preference, the settings come
// from the file's saved properties or from the node, and both are converted to picture pixels with
// the node's factor.
void TImageObject::SetImageFSSpecFromNode(TVORLFileHandler* handler)
{
    // Shifts and zooms of the node are in the node's pixels.
    fScalingFactor = fNode->GetImageScalingFactor();
    // The turn counts from the rotation the node started with. A node at 0 that started at 90
    // gives -90, which is raised to 270.
    float rotation = fNode->GetRotation() - fStartRotation;
    if (rotation < 0)
        rotation += 360;
    fImageRotation = rotation;
    // Stays false unless the file's own settings are loaded below.
    fHasOwnKeySettings = false;

    const short mode = getAppMode();
    if (getMyNewOneUpPrefs()->autoLoadImageProperties && (mode == 5 || mode == 6)) {
        const short current = handler ? handler->GetCurrentFile() : 0;
        TImageFileList* list = handler ? handler->GetFileList() : nullptr;
        if (!list || current < 1 || current > list->GetSize()) {
            NSLog("TImageObject::SetImageFSSpec => Invalid Image Index = [%i]", int(current));
            return;
        }
        TImageFileObject* entry = list->GetImage(current);
        auto props = std::make_unique<tCKImageProperties>();
        if (entry->GetFile() && loadCKPropertiesFromFile(entry->GetFile(), props.get())) {
            const tImageProperties& image = props->imageProperties;
            const tCKImageKeySettings& key = props->keySettings;
            fOffset = CPoint_AC(image.offset.h, image.offset.v);
            // One unit of saved zoom equals three inset steps. A zoom of 2 with a factor of 1.5
            // gives 6 and then 9 steps.
            fInsetSteps = short(3 * image.zoom);
            fInsetSteps = short(fInsetSteps * fScalingFactor);
            fOffset.h = short(fOffset.h * fScalingFactor);
            fOffset.v = short(fOffset.v * fScalingFactor);
            NSLog("offset.h =%d , offset.v=%d, scalingfactor = %f", int(fOffset.h), int(fOffset.v),
                  double(fScalingFactor));
            fZoomBoxFactor = key.zoomBoxFactor;
            fImageRotation = image.rotation;
            fAngle = key.angle;
            fAngleDirection = key.angleDirection;
            fColorAdjust = myImageColorAdjustInfo();
            // Only masks 1 and 2 come from the file; entries 0 and 3 keep their contents.
            fJunkMasks[1] = ScaledShape(key.firstJunkMask);
            fJunkMasks[2] = ScaledShape(key.secondJunkMask);
            fExclusionMask = ScaledShape(key.exclusionMask);
            fHasOwnKeySettings = true;
            fDefocus = key.defocus;
            fInward = key.inward;
            fShrink = key.shrink;
            fKeyCoefficients = props->coefficients;
            for (int i = 0; i < kImageObjectPointCount; ++i) {
                fExclusionPoints[i] = CPoint_AC(short(key.exclusionPoints[i].h * fScalingFactor),
                                                short(key.exclusionPoints[i].v * fScalingFactor));
                fJunkMaskPoints[i] = CPoint_AC(short(key.junkMaskPoints[i].h * fScalingFactor),
                                               short(key.junkMaskPoints[i].v * fScalingFactor));
            }
        } else {
            // A file without saved properties supplies only its rotation; shift and zoom remain as
            // GetOffset left them.
            fImageRotation = entry->GetRotation();
        }
    } else {
        // A node that holds a picture has its own placement; an empty one takes the default shift
        // and zoom from the preferences.
        if (fNode->HasPicture()) {
            CPoint_AC offset;
            fNode->GetOffset(offset);
            fOffset = turnedByStartRotation(offset, fStartRotation);
            // Only the quarter turns 270 and 90 turn the stored shift.
            if (int(fStartRotation) == 180)
                fOffset = offset;
            fInsetSteps = fNode->GetZoomValue();
        } else {
            const tNewOneUpPrefStruct* prefs = getMyNewOneUpPrefs();
            fOffset = CPoint_AC(prefs->defaultOffset.h, prefs->defaultOffset.v);
            fInsetSteps = prefs->defaultZoom;
        }
        // Both sources above give unscaled values, so the factor is applied once here, after the
        // shift has been turned.
        fInsetSteps = short(fInsetSteps * fScalingFactor);
        fOffset.h = short(fOffset.h * fScalingFactor);
        fOffset.v = short(fOffset.v * fScalingFactor);
        short direction = 0;
        fAngle = fNode->GetAngle(direction);
        fAngleDirection = direction;
        fColorAdjust = myImageColorAdjustInfo();
        tJunkMaskStructure shapes[4];
        fNode->GetJunkMaskData(shapes);
        // Masks 1 and 2 are scaled to the picture, while 0 and 3 are taken over as they are.
        for (int i = 0; i < 4; ++i)
            fJunkMasks[i] = (i == 1 || i == 2) ? ScaledShape(shapes[i]) : shapes[i];
        fExclusionMask = ScaledShape(fNode->GetExclusionMask(nullptr));
    }
    fResizeMode = fNode->GetResizeMode();
}

// Applies zoom and shift to the two rectangles in place and records the final values in the
// object. fImage, fDPI and fScalingFactor must be set beforehand, as DrawNodePicture does.
void TImageObject::Calculate4ZoomAndInset(CRect_AC& source, CRect_AC& dest, CRect_AC box)
{
    CPoint_AC offset(0, 0);
    short zoom = 0;
    if (fNode) {
        fNode->GetOffset(offset);
        zoom = fNode->GetZoomValue();
        short direction = 0;
        fAngle = fNode->GetAngle(direction);
        fAngleDirection = direction;
    }
    const short mode = getAppMode();
    // Outside mode 3, properties saved with the file take the place of the node's shift, zoom and
    // angle; if none can be loaded, the node's values stay.
    if (mode != 3) {
        auto props = std::make_unique<tCKImageProperties>();
        if (loadCKPropertiesFromFile(fImageFile, props.get())) {
            offset = CPoint_AC(props->imageProperties.offset.h, props->imageProperties.offset.v);
            zoom = short(3 * props->imageProperties.zoom);
            fAngle = props->keySettings.angle;
            fAngleDirection = props->keySettings.angleDirection;
            // The stored factor refers to 72 dpi. A value of 2 at 300 dpi gives 8.33, cut to 8.
            fZoomBoxFactor = short(fDPI / 72.0f * props->keySettings.zoomBoxFactor);
        }
    }
    // With nothing to apply, both rectangles and the recorded shift and zoom stay as they were.
    if (offset.h == 0 && offset.v == 0 && zoom == 0)
        return;
    if (mode == 3)
        offset = turnedByStartRotation(offset, fStartRotation);

    const CRect_AC pictureRect = fImage ? myGetPortRect(fImage) : CRect_AC();
    const short cropWhere = getMyPreviewPrefs()->cropWhere;
    if (zoom != 0) {
        zoom = short(fScalingFactor * zoom);
        InsetRects(source, dest, pictureRect, box, zoom, cropWhere);
    }
    // What is recorded is the scaled zoom, not the node's own number.
    fInsetSteps = zoom;
    if (offset.h != 0 || offset.v != 0) {
        offset.h = short(offset.h * fScalingFactor);
        offset.v = short(offset.v * fScalingFactor);
        OffsetRects(source, dest, pictureRect, box, offset);
    }
    fOffset = offset;
}

// The final 0 is only a filler, since the image number is read for kGivenImage alone.
short TImageObject::Draw4DragAndDropPrinting(GWorldPtr page, short dpi, CStr255_AC& fileName)
{
    return DrawNodePicture(page, dpi, fileName, NodePrintKind::kNodeImage, 0);
}

short TImageObject::Draw4DragAndDropPrintingWithFileToPrint(GWorldPtr page, short dpi, CStr255_AC& fileName,
                                                            short imageNumber)
{
    return DrawNodePicture(page, dpi, fileName, NodePrintKind::kGivenImage, imageNumber);
}

// This kind leaves out the sequence hand-out of the template and prints the image that the node
// names.
short TImageObject::Draw4DragAndDropPrintingAlwaysCurrent(GWorldPtr page, short dpi, CStr255_AC& fileName)
{
    return DrawNodePicture(page, dpi, fileName, NodePrintKind::kAlwaysCurrent, 0);
}

// Returns 1 when the box was drawn, 0 without a node, page or handler, -97 when there is no image
// for the box, and -98 when its picture could not be read. Another value comes from
// DrawPictureOnPage and is passed on.
short TImageObject::DrawNodePicture(GWorldPtr page, short dpi, CStr255_AC& fileName, NodePrintKind kind,
                                    short imageNumber)
{
    short method = kind == NodePrintKind::kAlwaysCurrent ? short(1) : short(getMyResizePrefs()->resizeType4UpSizing);
    const CRect_AC box = PrintBox(dpi);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // Every return goes through this helper, so the caller's port is restored and no pointer to a
    // cached picture is left behind.
    auto finish = [&](short result) {
        SetGWorld(savedPort, savedDevice);
        fImage = nullptr; // the current-image cache keeps the picture
        return result;
    };
    setStatus("Reading Image");
    if (!fNode || !page)
        return finish(0);
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return finish(0);
    fScalingFactor = fNode->GetImageScalingFactor();

    short n = kind == NodePrintKind::kGivenImage ? imageNumber : fNode->GetImageToPrint();
    const tNewCanvasSizesVersion14* canvas = canvasForNodePrinting(fOwnerView);
    const short templateMode = canvas ? canvas->templateInfo.templateMode1 : 0;
    const short mode = getAppMode();
    const bool sequenceTemplate = mode != 3 && (templateMode == 2 || templateMode == 3);
    // Sequence templates hand out the images themselves. gUseCurrentImageAlways switches this off
    // for the node's image but not for a number given by the caller.
    const bool keyedSequence = sequenceTemplate
        && (kind == NodePrintKind::kGivenImage || (kind == NodePrintKind::kNodeImage && !gUseCurrentImageAlways));
    const short count = handler->GetNumberOfFiles();
    // Must run after SetCurrentFile, because it reads the handler's current file. It also sets
    // fImageFile, from which the saved properties and external mask are found later.
    auto nameOfCurrent = [&]() {
        fileName = handler->GetFileName();
        if (gProgressIndicator)
            gProgressIndicator->SetFileName(fileName);
        handler->GetCurrentFile(&fImageFile);
    };

    if (keyedSequence) {
        if (canvas && fOwnerView) {
            // For the node's image the page supplies the next number in the sequence. A given
            // number is kept, and the page only takes over the template's information.
            if (kind == NodePrintKind::kNodeImage)
                n = fOwnerView->NextKeyedImageToPrint(canvas->templateInfo);
            else
                fOwnerView->TakePrintTemplateInfo(canvas->templateInfo);
        }
        // A number outside the sitting has no image to read.
        if (n < 1 || n > count) {
            if (n != -1)
                NSLog("What happened file to print = %d", int(n));
            fileName = CStr255_AC(kNoImageFileName);
            return finish(-97);
        }
        handler->SetCurrentFile(n);
        nameOfCurrent();
        // Loads rotation, placement and masks for this image, which the rotation given to the
        // handler below relies on.
        SetImageFSSpec(fImageFile);
        // The images of a sequence print as they are, whatever the node shows.
        fColorAdjust = myImageColorAdjustInfo();
    } else {
        if (n < 1 || n > count) {
            if (n != -1)
                NSLog("What happened file to print = %d", int(n));
            fileName = CStr255_AC(kNoImageFileName);
            return finish(-97);
        }
        handler->SetCurrentFile(n);
        nameOfCurrent();
        // The colour the node shows is the colour it prints.
        fNode->GetColorSettings(&fColorAdjust);
        tJunkMaskStructure shapes[4];
        fNode->GetJunkMaskData(shapes);
        for (int i = 0; i < 4; ++i)
            fJunkMasks[i] = (i == 1 || i == 2) ? ScaledShape(shapes[i]) : shapes[i];
        fExclusionMask = ScaledShape(fNode->GetExclusionMask(nullptr));
    }

    const float turn = fNode->GetRotation() - fStartRotation;
    // The colour settings are part of the key here, so the same image with other colours gets its
    // own cached picture.
    fImage = GetCurrentImageGWorldPtr(n, turn, fColorAdjust, fImageSize);
    if (!fImage) {
        const bool fromTemplate = sequenceTemplate && kind != NodePrintKind::kAlwaysCurrent;
        handler->SetRotationFloat(fromTemplate ? fImageRotation - fStartRotation : turn);
        GWorldPtr picture = GetImageFromImageSize();
        if (!picture)
            return finish(-98);
        // Fetching the picture set the handler's factor, so the node's factor is put back before
        // masks and points are scaled with it.
        fScalingFactor = fNode->GetImageScalingFactor();
        auto props = std::make_unique<tCKImageProperties>();
        if (loadCKPropertiesFromFile(fImageFile, props.get())) {
            fJunkMasks[1] = ScaledShape(props->keySettings.firstJunkMask);
            fJunkMasks[2] = ScaledShape(props->keySettings.secondJunkMask);
            for (int i = 0; i < kImageObjectPointCount; ++i)
                fJunkMaskPoints[i] = CPoint_AC(short(props->keySettings.junkMaskPoints[i].h * fScalingFactor),
                                               short(props->keySettings.junkMaskPoints[i].v * fScalingFactor));
        }
        if (fColorAdjust != myImageColorAdjustInfo {}) {
            setStatus("Applying Color Adjustments…");
            ApplyColorSettingsToOffscreen(picture, fColorAdjust, picture);
        }
        if (hasExternalMask(fImageFile))
            copyJunkMaskToAlphaChannelOffscreen(picture, fImageFile, fScalingFactor);
        SetCurrentImageGWorldPtr(picture, n, turn, fColorAdjust, fImageSize);
        fImage = picture;
        handler->PostProcessFile(n);
    }
    fScalingFactor = fNode->GetImageScalingFactor();

    const CRect_AC pictureRect = myGetPortRect(fImage);
    CRect_AC source = pictureRect;
    CRect_AC destination = box;
    if (fNode->GetResizeMode() == 1)
        source = CropAndResize(pictureRect, box, getMyPreviewPrefs()->cropWhere);
    else
        destination = ResizeToFit(box, pictureRect);
    // The sizing method chosen at the start is for enlarging. It changes only if the source is at
    // least as large both ways: 1200 by 900 into 600 by 450 switches, 1200 by 300 into 600 by 400
    // does not.
    if (source.right - source.left >= destination.right - destination.left
        && source.bottom - source.top >= destination.bottom - destination.top)
        method = short(getMyResizePrefs()->resizeType4DownSizing);
    // Comes after the choice of method, so the size comparison uses the rectangles before zoom and
    // shift.
    Calculate4ZoomAndInset(source, destination, box);
    // Keeps the final rectangles, with zoom and shift included, for the exclusion mask.
    fExclusionSourceRect = source;
    fExclusionDestRect = destination;

    setStatus("Resizing Image");
    if (gProgressIndicator)
        gProgressIndicator->Continue(0);

    // A result other than 1 goes back to the caller unchanged, and no frame is drawn.
    if (const short drawn = DrawPictureOnPage(page, source, destination, method); drawn != 1)
        return finish(drawn);
    SetGWorld(savedPort, savedDevice);
    DrawBorder(page, destination, dpi);
    return finish(1);
}
