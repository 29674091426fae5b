/*
 * Turns a text object's string, style and rotation into pixels for the editor and the preview,
 * into code images and into the entries of the job export. Upright text goes straight through
 * DrawTextBox; turned text is rendered once into fTextOffscreen and copied from there with white
 * left out. The drawing methods reuse that image without comparing its text or style, so
 * DisposeTextOffscreen has to follow a change of either. InvalidateTextInView renews it when its
 * size no longer fits the view.
 */
#include "layout/TBaseTextObject.h"

#include "layout/OverlayImageDrawing.h"
#include "layout/TScalableView.h"

#include "foundation/CocoaContext.h"
#include "foundation/Kwelta_Log.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/ImageFile.h"
#include "imaging/Offscreen.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/ByteOrder.h"
#include "files/Resources.h"
#include "graphics/Fonts.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "graphics/TextBox.h"
#include "imageio/CodeGenerators.h"
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QString>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr short kDefaultExportDPI = 300;
// QuickDraw's transparent mode: white source pixels leave the destination.
constexpr short kTransparentMode = 36;
// Passed to the Code 128 generator; the QR call takes no such value.
constexpr int kBarcodeQuietSpace = 7;
constexpr RGBColor kBlack { 0, 0, 0 };
constexpr RGBColor kWhite { 0xFFFF, 0xFFFF, 0xFFFF };

// Treats the 14-byte record as seven 16-bit words and swaps them all alike. Swapping twice
// restores the record, which is why both public directions can share this function. On a
// big-endian host nothing changes.
void swapWords(tTextInfo* info, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    // Copies: the record is packed.
    UInt16 words[7];
    std::memcpy(words, info, sizeof(words));
    for (UInt16& w : words)
        w = _OSSwapInt16(w);
    std::memcpy(static_cast<void*>(info), words, sizeof(words));
}

// A null world gives the rectangle 0, 0, 0, 0, so callers can measure a cache that does not exist
// yet. QuickDraw's Rect begins with top, the rectangle returned here with left.
CRect_AC portBounds(GWorldPtr world)
{
    Rect r { 0, 0, 0, 0 };
    if (world)
        GetPortBounds(world, &r);
    return CRect_AC(r.left, r.top, r.right, r.bottom);
}

// Makes a 32-bit world that the caller must release with DisposeGWorld. An empty or negative size,
// or a failed allocation, gives null.
GWorldPtr newWorld(short width, short height)
{
    const Rect bounds { 0, 0, height, width };
    GWorldPtr world = nullptr;
    if (width <= 0 || height <= 0 || NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
        return nullptr;
    return world;
}

// The text as the generators take it: its ISO Latin-1 bytes; empty when a
// character has none.
std::string latin1Bytes(const CStr255_AC& text)
{
    const QString s = QString::fromStdString(text.ToUtf8());
    std::string bytes;
    bytes.reserve(std::size_t(s.size()));
    for (QChar c : s) {
        // One character above 0xFF rejects the whole text: an e with acute accent (U+00E9) becomes
        // the byte E9, but a euro sign (U+20AC) anywhere makes the result empty, so no code with a
        // missing character is made.
        if (c.unicode() > 0xFF)
            return std::string();
        bytes.push_back(char(c.unicode()));
    }
    return bytes;
}

// The same pixels drawn without interpolation: a code scaled up keeps
// sharp module edges. Takes `image`.
CGImageRef crispImage(CGImageRef image)
{
    if (!image)
        return nullptr;
    // The false argument turns interpolation off; everything else is taken over from the source.
    // The values read from the source image are borrowed, so none of them is released here.
    CGImageRef crisp = CGImageCreate(CGImageGetWidth(image), CGImageGetHeight(image), CGImageGetBitsPerComponent(image),
                                     CGImageGetBitsPerPixel(image), CGImageGetBytesPerRow(image),
                                     CGImageGetColorSpace(image), CGImageGetBitmapInfo(image),
                                     CGImageGetDataProvider(image), nullptr, false, kCGRenderingIntentDefault);
    // Whichever image comes back, the caller owns exactly one: the original when the copy fails,
    // otherwise the copy, with the original released.
    if (!crisp)
        return image;
    CGImageRelease(image);
    return crisp;
}

} // namespace

void swapTextInfo(tTextInfo* info, bool swap)
{
    swapWords(info, swap);
}

void swapFromHost_tTextInfo(tTextInfo* info, bool swap)
{
    swapWords(info, swap);
}

bool versionStringIsGreaterOrEqualTo9(const QString& version)
{
    // Twelve characters reach just past the first digit of the minor version. "Version 10.8.5" is
    // cut to "Version 10.8" and matches, while "Version 10.15" is cut to "Version 10.1" and
    // matches none of the three.
    const QString first = version.left(12);
    for (const char* old : { "Version 10.8", "Version 10.7", "Version 10.6" }) {
        if (first.compare(QLatin1String(old), Qt::CaseInsensitive) == 0) {
            Kwelta_Log::debug(version);
            return false;
        }
    }
    return true;
}

bool systemVersionIsGreaterOrEqualTo9()
{
    return versionStringIsGreaterOrEqualTo9(operatingSystemVersionString());
}

short CurrentExportResolution()
{
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    const short dpi = canvas ? canvas->templateInfo.dpi : kDefaultExportDPI;
    // A canvas with a dpi of 0 or less would give empty rectangles, so it counts as having none.
    return dpi < 1 ? kDefaultExportDPI : dpi;
}

CGRect unrotatedTextFrame(CGRect frame, int degrees)
{
    if (degrees != 90 && degrees != 270 && degrees != -90)
        return frame;
    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    // The sides change places around a fixed centre. A frame at 100, 200 of 50 by 300 becomes one
    // at -25, 325 of 300 by 50; both have their centre at 125, 350.
    return CGRectMake(frame.origin.x + w / 2 - h / 2, frame.origin.y + h / 2 - w / 2, h, w);
}

// ---- TBaseTextObject ------------------------------------------------------------------

TBaseTextObject::TBaseTextObject()
{
    fTextInfo.size = 12;
    fTextInfo.font = 3;
}

// The fields are listed by hand so that fTextOffscreen keeps its null initializer: a shared
// pointer would be disposed by both destructors. A field added to the class has to be added here
// too, or copies and clones lose it.
TBaseTextObject::TBaseTextObject(const TBaseTextObject& other)
    : TLayoutObject(other)
    , fText(other.fText)
    , fTextInfo(other.fTextInfo)
    , fRotation(other.fRotation)
    , fNoPrintToFile(other.fNoPrintToFile)
    , fExtra(other.fExtra)
    , fCodeType(other.fCodeType)
    , fDropView(other.fDropView)
    , fOverlayView(other.fOverlayView)
    , fDropScale(other.fDropScale)
    , fDropRotation(other.fDropRotation)
    , fDropNodeSize(other.fDropNodeSize)
    , fDropInColour(other.fDropInColour)
    , fDropMirror(other.fDropMirror)
    , fDropExtraRotation(other.fDropExtraRotation)
    , fNumber(other.fNumber)
{
}

TBaseTextObject::~TBaseTextObject()
{
    DisposeTextOffscreen();
}

CStr255_AC TBaseTextObject::GetStringToDrawForPreview()
{
    return CStr255_AC();
}

void TBaseTextObject::DisposeTextOffscreen()
{
    if (fTextOffscreen)
        DisposeGWorld(fTextOffscreen);
    fTextOffscreen = nullptr;
}

// Works on whichever port is current, so callers select the port first. The style is set on the
// port before the fitting and the drawing.
void TBaseTextObject::DrawTextBox(const CStr255_AC& text, CRect_AC rect, short size, bool fit, short fitSize) const
{
    const RGBColor colour { fTextInfo.red, fTextInfo.green, fTextInfo.blue };
    TextSize(size);
    TextFont(fTextInfo.font);
    TextFace(StyleParameter(fTextInfo.face));
    RGBForeColor(&colour);
    if (fit)
        myMakeTextFit(rect, text, fitSize, fTextInfo);
    // Data() points to a Pascal string whose first byte is the length, so the characters start one
    // byte later.
    OldTextBox_AC(text.Data() + 1, text.Length(), &rect, fTextInfo.justification, true);
    PenNormal();
    RGBForeColor(&kBlack);
}

// A quarter turn is drawn upright into a temporary world with the sides exchanged and then rotated
// into the cache: for a rectangle 40 wide and 200 high, the text is laid out in 200 by 40. Half a
// turn needs no second world, since the size stays the same and the cache is rotated in place.
void TBaseTextObject::DrawTextOnOffscreen(CStr255_AC text, CRect_AC rect, float scale, short resolution)
{
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);

    const short width = short(rect.right - rect.left);
    const short height = short(rect.bottom - rect.top);
    // A cached world of the right size is kept and drawn over; another size is disposed so that a
    // new one is made below.
    if (fTextOffscreen) {
        const CRect_AC cached = portBounds(fTextOffscreen);
        if (cached.right - cached.left != width || cached.bottom - cached.top != height)
            DisposeTextOffscreen();
    }
    if (!fTextOffscreen)
        fTextOffscreen = newWorld(width, height);
    // No port has been switched yet, so there is nothing to restore on this way out.
    if (!fTextOffscreen)
        return;
    CRect_AC textRect(0, 0, width, height);

    const bool quarterTurn = fRotation == 90 || fRotation == 270;
    GWorldPtr upright = nullptr;
    if (quarterTurn) {
        upright = newWorld(height, width);
        if (!upright)
            return;
        SetGWorld(upright, nullptr);
        RGBForeColor(&kBlack);
        // EraseRect fills with the background colour, and white is what the transparent copy to
        // the window later leaves out.
        RGBBackColor(&kWhite);
        textRect = CRect_AC(0, 0, height, width);
        EraseRect(&textRect);
    } else {
        SetGWorld(fTextOffscreen, nullptr);
        EraseRect(&textRect);
    }

    double size = fTextInfo.size * double(scale);
    // A style of 12 points at scale 1 becomes 12 * 300 / 72 = 50 at 300 dots per inch. At 72 and
    // below only the scale counts.
    if (resolution > 72)
        size = size * resolution / 72.0;
    // Rounded, as upright text is: a turn never changes the printed size.
    const short rounded = TruncatedPageCoordinate(std::round(size));
    DrawTextBox(text, textRect, rounded, true, rounded);

    // The caller's port comes back before the rotation, so the temporary world is no longer
    // current when it is disposed.
    SetGWorld(savedPort, savedDevice);
    if (fRotation == 180) {
        rotateImage180Degrees(fTextOffscreen);
    } else if (quarterTurn) {
        rotateImage90Degrees(fRotation == 90 ? 2 : 1, upright, fTextOffscreen);
        DisposeGWorld(upright);
    }
}

// Page coordinates are in inches: an x of 0.5 at 300 dots per inch is pixel 150. The right and
// bottom sides are converted from the summed position, not from a converted width. Codes are
// placed with this rectangle, text with RoundedRectAtResolution.
CRect_AC TBaseTextObject::RectAtResolution(short resolution) const
{
    const float r = resolution;
    return CRect_AC(TruncatedPageCoordinate(r * fX), TruncatedPageCoordinate(r * fY),
                    TruncatedPageCoordinate(r * (fX + fWidth)), TruncatedPageCoordinate(r * (fY + fHeight)));
}

// Builds the code from the text's Latin-1 bytes, turns it for 90 and 270 degrees and draws it into
// the rectangle; at 180 degrees it is drawn unturned. A code type other than kQRCodeCode gives a
// Code 128 barcode. Once the generators are known to exist the result is true even if no image
// could be made, so that callers do not print the text in place of the code.
bool TBaseTextObject::PrintCode(short codeType, const CStr255_AC& text, GWorldPtr dest, CRect_AC rect)
{
    CocoaContext context;
    if (!CodeGeneratorsAvailable()) {
        if (codeType == kQRCodeCode)
            NSLog("Could not create CIQRCodeGenerator filter, only supported in System 10.9 and higher");
        return false;
    }
    const std::string bytes = latin1Bytes(text);
    CGImageRef image = codeType == kQRCodeCode ? CreateQRCodeImage(bytes, QRCorrectionLevel::M)
                                               : CreateCode128Image(bytes, kBarcodeQuietSpace);
    if (!image)
        return true;
    if (fRotation == 90 || fRotation == 270) {
        // The rotation yields a separate image, so the first one is released here. crispImage
        // passes null through, which lets one check afterwards cover a failed rotation.
        CGImageRef turned = crispImage(createNewRotatedImageRef(image, fRotation == 90 ? 8 : 6));
        CGImageRelease(image);
        image = turned;
        if (!image)
            return true;
    }
    DrawOverlayImageToGWorld(image, dest, CRectToCGRect(portBounds(dest), rect));
    CGImageRelease(image);
    return true;
}

bool TBaseTextObject::PrintTextAsQRCode(CStr255_AC text, GWorldPtr dest, short resolution)
{
    return PrintCode(kQRCodeCode, text, dest, RectAtResolution(resolution));
}

bool TBaseTextObject::PrintTextAsBarcode(CStr255_AC text, GWorldPtr dest, short resolution)
{
    return PrintCode(kBarcodeCode, text, dest, RectAtResolution(resolution));
}

// The resolution is ignored, because the caller's rectangle is already in the pixels of the
// destination.
bool TBaseTextObject::PrintTextAsQRCodeWithRect(CStr255_AC text, GWorldPtr dest, short, CRect_AC rect)
{
    return PrintCode(kQRCodeCode, text, dest, rect);
}

bool TBaseTextObject::PrintTextAsBarcodeWithRect(CStr255_AC text, GWorldPtr dest, short, CRect_AC rect)
{
    return PrintCode(kBarcodeCode, text, dest, rect);
}

// The missing generator is tested first and wins over a turned barcode. Only barcodes have a
// turned picture; a QR code keeps the same one at every angle.
short TBaseTextObject::PlaceholderPictureID() const
{
    if (!systemVersionIsGreaterOrEqualTo9())
        return kNoCodeGeneratorPicture;
    if (fCodeType == kBarcodeCode && (fRotation == 90 || fRotation == 270))
        return kTurnedBarcodePicture;
    // Gives 156 for a QR code and 157 for a barcode. Plain text would give 155, which is not among
    // the placeholder constants, so the code type has to be checked before drawing.
    return short(155 + fCodeType);
}

void TBaseTextObject::DrawCodePlaceholder(CRect_AC rect) const
{
    if (PicHandle picture = GetPicture(PlaceholderPictureID()))
        DrawPicture(picture, &rect);
}

// Describes the text as an upright frame plus an angle, with each value stored as a string. The
// frame starts from the rounded page rectangle, and quarter turns are taken out of it because the
// angle is exported separately.
PlistValue TBaseTextObject::CreateTextDictionaryHead() const
{
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    const short canvasDPI = canvas ? canvas->templateInfo.dpi : kDefaultExportDPI;
    // The frame and the size the station itself prints at this resolution.
    const CRect_AC printed = RoundedRectAtResolution(CurrentExportResolution());
    const int x = printed.left;
    const int y = printed.top;
    const int w = printed.right - printed.left;
    const int h = printed.bottom - printed.top;
    const CGRect frame = unrotatedTextFrame(CGRectMake(float(x), float(y), float(short(w)), float(short(h))),
                                            fRotation);
    // The conversion cuts towards zero, which matters when the exchange of sides leaves a half
    // pixel: 10.5 is exported as 10.
    const int newX = int(frame.origin.x);
    const int newY = int(frame.origin.y);
    Kwelta_Log::debug(QString::asprintf("myHloc original = %d, myVLoc=%d, new myHloc= %f, myVLoc=%f", x, y,
                                        double(frame.origin.x), double(frame.origin.y)));

    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("startx"), QString::asprintf("%d", newX));
    dictionary.insert(QStringLiteral("starty"), QString::asprintf("%d", newY));
    dictionary.insert(QStringLiteral("width"), QString::asprintf("%f", double(frame.size.width)));
    dictionary.insert(QStringLiteral("height"), QString::asprintf("%f", double(frame.size.height)));
    // A 10-point text on a 300 dpi canvas gives 41.67, exported as 42.
    dictionary.insert(QStringLiteral("fontsize"), QString::asprintf("%d", int(std::lround(canvasDPI / 72.0 * fTextInfo.size))));
    Str255 fontName { 0 };
    GetFontName(fTextInfo.font, fontName);
    dictionary.insert(QStringLiteral("fonttype"), CStr255ToNSString(CStr255_AC(fontName)));
    switch (fTextInfo.justification) {
    case 0: dictionary.insert(QStringLiteral("textAlignment"), QStringLiteral("left")); break;
    case 1: dictionary.insert(QStringLiteral("textAlignment"), QStringLiteral("center")); break;
    case -1: dictionary.insert(QStringLiteral("textAlignment"), QStringLiteral("right")); break;
    // Any other justification leaves the key out of the dictionary.
    default: break;
    }
    // Each 16-bit channel keeps its high byte, so a red of 65535 with no green or blue becomes
    // ff0000.
    dictionary.insert(QStringLiteral("color"), QString::asprintf("%02x%02x%02x", fTextInfo.red >> 8,
                                                                 fTextInfo.green >> 8, fTextInfo.blue >> 8));
    dictionary.insert(QStringLiteral("degrees"), QString::asprintf("%f", double(fRotation)));
    // The same angle again in radians: 90 degrees gives 1.570796.
    dictionary.insert(QStringLiteral("rotation"), QString::asprintf("%f", fRotation * std::numbers::pi / 180.0));
    return dictionary;
}

CRect_AC TBaseTextObject::RoundedRectAtResolution(short resolution) const
{
    const double r = resolution;
    // Rounding comes before the conversion to a short coordinate, so 150.9 becomes 151.
    const auto nearest = [](double v) { return TruncatedPageCoordinate(std::round(v)); };
    return CRect_AC(nearest(r * fX), nearest(r * fY), nearest(r * (fX + fWidth)), nearest(r * (fY + fHeight)));
}

// Codes show only their placeholder and return before the base class draws its content. For text
// the base class draws last, on top of it.
void TBaseTextObject::DrawTextInView(TScalableView* view, const CStr255_AC& text)
{
    CLongRect_AC bounds = fBounds;
    view->Real2ViewRect(bounds);
    const CRect_AC rect = view->ViewToQD(bounds);
    if (fCodeType == kQRCodeCode || fCodeType == kBarcodeCode) {
        DrawCodePlaceholder(rect);
        return;
    }
    const float scale = view->GetScalingFactor();
    if (IsTurned()) {
        // An existing image is used as it is, even when the view's scale has changed since; the
        // check for that is in InvalidateTextInView.
        if (!fTextOffscreen)
            DrawTextOnOffscreen(text, rect, scale, 72);
        if (fTextOffscreen)
            copyGWorldToScreenNoResize(fTextOffscreen, portBounds(fTextOffscreen), rect, kTransparentMode);
    } else {
        // A 10-point style at a scale of 1.25 gives 12.5 and is drawn at 13.
        const short size = TruncatedPageCoordinate(std::round(fTextInfo.size * double(scale)));
        DrawTextBox(text, rect, size, true, size);
    }
    TLayoutObject::DrawContent(view);
}

void TBaseTextObject::InvalidateTextInView(TScalableView* view, const CStr255_AC& text)
{
    CLongRect_AC bounds;
    GetViewBounds(view, bounds);
    if (IsTurned()) {
        // Without a cached image the measured size is 0 by 0, which differs from any non-empty
        // bounds, so the first call renders the text too.
        const CRect_AC cached = portBounds(fTextOffscreen);
        if (cached.right - cached.left != bounds.right - bounds.left
            || cached.bottom - cached.top != bounds.bottom - bounds.top) {
            // The same conversion as in DrawTextInView, so that the new image has the size of the
            // rectangle it will be copied into.
            CLongRect_AC drawn = fBounds;
            view->Real2ViewRect(drawn);
            DisposeTextOffscreen();
            DrawTextOnOffscreen(text, view->ViewToQD(drawn), view->GetScalingFactor(), 72);
        }
    }
    TLayoutObject::Invalidate(view);
}

void TBaseTextObject::DrawTextPreview(OpaqueGrafPtr* port, const CStr255_AC& text)
{
    // A false result means the system has no generator; the code's text is then drawn as plain
    // text below.
    if (fCodeType == kQRCodeCode && PrintTextAsQRCode(text, port, 72))
        return;
    if (fCodeType == kBarcodeCode && PrintTextAsBarcode(text, port, 72))
        return;

    const CRect_AC rect = RoundedRectAtResolution(72);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    if (IsTurned()) {
        if (!fTextOffscreen)
            DrawTextOnOffscreen(text, rect, 1.0f, 72);
        if (fTextOffscreen) {
            // The image may have been rendered for the editor at another scale, so its own bounds
            // are the source and the preview rectangle is the destination.
            const CRect_AC source = portBounds(fTextOffscreen);
            myCopyBits(fTextOffscreen, port, &source, &rect, kTransparentMode, nullptr);
        }
    } else {
        // With fitting off the last argument is not used.
        DrawTextBox(text, rect, TruncatedPageCoordinate(std::round(double(fTextInfo.size))), false, 0);
    }
    SetGWorld(savedPort, savedDevice);
}
