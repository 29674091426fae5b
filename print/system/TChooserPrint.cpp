/*
 * Fits a page image to a printer page and draws it into the current port. TChooserPrint holds one
 * image; Draw gets the image to copy and its target rectangle from rescaleImageForChooserPrinting,
 * which takes the fit from computeAdjustedRect, once for the image as it stands and again for a
 * turned copy when the orientations must match. Draw disposes of the image after copying it, so
 * SetOffScreen has to come before each Draw that is to print something.
 */
#include "print/system/TChooserPrint.h"

#include "imaging/Offscreen.h"
#include "printers/ChooserPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/StdPrintHandler.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <utility>

namespace {

constexpr short kPreviewImageResolution = 142;
constexpr short kTurnClockwise = 2;

ChooserImageTurner gImageTurner = nullptr;

long widthOf(const Rect& r) { return long(r.right) - long(r.left); }
long heightOf(const Rect& r) { return long(r.bottom) - long(r.top); }

// The size in printer dots: single-precision division, cut to 16 bits.
long scaledSize(long size, short imageRes, short printerRes)
{
    // An unknown resolution leaves the size unscaled, which also keeps the division below from
    // dividing by zero.
    if (imageRes <= 0 || printerRes <= 0)
        return size;
    // For example, 1200 pixels at 150 dots per inch on a printer of 300 give the ratio 0.5 and so
    // 2400 dots.
    const float ratio = float(imageRes) / float(printerRes);
    return SInt16(SInt32(float(size) / ratio));
}

Rect rectOf(long left, long top, long width, long height)
{
    // Rect lists top and left before bottom and right, so the arguments change places here.
    return Rect { SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width) };
}

// A square counts as landscape, so with matching on, a square image is turned for a portrait page.
bool isPortrait(long width, long height) { return width < height; }

} // namespace

void setChooserImageTurner(ChooserImageTurner turner)
{
    gImageTurner = turner;
}

short computeAdjustedRect(const Rect& imageRect, Rect& pageRect, short imageResV, short imageResH, short printerResV,
                          short printerResH)
{
    const long pageW = widthOf(pageRect);
    const long pageH = heightOf(pageRect);
    const long scaledW = scaledSize(widthOf(imageRect), imageResH, printerResH);
    const long scaledH = scaledSize(heightOf(imageRect), imageResV, printerResV);
    // An empty rectangle for sizes of zero or below also keeps the divisions further down from
    // dividing by zero.
    if (pageW <= 0 || pageH <= 0 || scaledW <= 0 || scaledH <= 0) {
        pageRect = Rect { 0, 0, 0, 0 };
        return 1;
    }
    if (scaledW <= pageW && scaledH <= pageH) {
        const long spareW = pageW - scaledW;
        const long spareH = pageH - scaledH;
        pageRect = rectOf(spareW > 1 ? spareW / 2 : 0, spareH > 1 ? spareH / 2 : 0, scaledW, scaledH);
        return 1;
    }
    // Too large: scaled down, proportions kept.
    const auto fitWidth = [&] {
        return std::pair<long, long>(pageW, long(double(scaledH) * double(pageW) / double(scaledW)));
    };
    const auto fitHeight = [&] {
        return std::pair<long, long>(long(double(scaledW) * double(pageH) / double(scaledH)), pageH);
    };
    std::pair<long, long> size;
    if (scaledH <= pageH) {
        size = fitWidth();
    } else if (scaledW <= pageW) {
        size = fitHeight();
    } else {
        // Both sides are too large, so the side with the larger excess sets the scale. A 4800 x
        // 4500 image on a 2400 x 3000 page gives 200 and 150 percent: the width is fitted, the
        // height becomes 2250, and the image starts 375 dots down.
        const long rW = long(100.0 * double(scaledW) / double(pageW));
        const long rH = long(100.0 * double(scaledH) / double(pageH));
        size = rW < rH ? fitHeight() : fitWidth();
    }
    pageRect = rectOf((pageW - size.first) / 2, (pageH - size.second) / 2, size.first, size.second);
    return 1;
}

GWorldPtr rescaleImageForChooserPrinting(GWorldPtr image, short imageRes, Rect& pageRect, short printerRes,
                                         bool matchOrientation)
{
    if (!image)
        return image;
    Rect imageRect {};
    GetPortBounds(image, &imageRect);
    const Rect page = pageRect;
    const bool imagePortrait = isPortrait(widthOf(imageRect), heightOf(imageRect));
    const bool pagePortrait = isPortrait(widthOf(page), heightOf(page));
    // Made before any turn is tried, because the returns below that hand back the unturned image
    // rely on this rectangle. It overwrites pageRect, hence the copy in page.
    computeAdjustedRect(imageRect, pageRect, imageRes, imageRes, printerRes, printerRes);
    if (!matchOrientation || imagePortrait == pagePortrait)
        return image;

    // A quarter turn swaps the sides, so the new world is as wide as the image is high.
    Rect turnedBounds = rectOf(0, 0, heightOf(imageRect), widthOf(imageRect));
    Rect turnedPage = page;
    computeAdjustedRect(turnedBounds, turnedPage, imageRes, imageRes, printerRes, printerRes);
    GWorldPtr turned = nullptr;
    if (NewGWorld(&turned, 32, &turnedBounds, nullptr, nullptr, 0) != noErr || !turned) {
        NSLog("rescaleImageForChooserPrinting=> no memory for the turned image; it prints unturned");
        return image;
    }
    NoPurgePixels(GetGWorldPixMap(turned));
    const ChooserImageTurner turn = gImageTurner ? gImageTurner : &rotateImage90Degrees;
    if (!turn(kTurnClockwise, image, turned)) {
        // The new world holds nothing: print the image as it is rather than a blank page.
        NSLog("rescaleImageForChooserPrinting=> rotateImage90Degrees FAILED");
        DisposeGWorld(turned);
        return image;
    }
    // The turned fit replaces the first one only now that the turned image really exists.
    pageRect = turnedPage;
    return turned;
}

TChooserPrint::TChooserPrint(const TChooserPrint& other)
    : TView(other)
{
}

TChooserPrint::~TChooserPrint()
{
    DisposeGWorld(offScreen);
}

TChooserPrint* TChooserPrint::Clone() const
{
    return new TChooserPrint(*this);
}

void TChooserPrint::SetOffScreen(GWorldPtr image)
{
    // Handing in the world already held must not dispose of it; handing in null just drops the
    // held one.
    if (offScreen && offScreen != image)
        DisposeGWorld(offScreen);
    offScreen = image;
}

void TChooserPrint::Draw(const CLongRect_AC& area)
{
    if (area == CLongRect_AC())
        NSLog("Emtpy");
    if (!offScreen)
        return;
    Focus();
    PixMapHandle pixels = GetGWorldPixMap(offScreen);
    LockPixels(pixels);

    const TStdPrintHandler* handler = TStdPrintHandler::GetPrintHandler(this);
    // Without a print handler the port is taken to have 72 dots per inch.
    const short printerRes = handler ? handler->GetDeviceResolutionV() : 72;
    GrafPtr port = nullptr;
    GetPort(&port);
    Rect portRect {};
    GetPortBounds(port, &portRect);
    ClipRect(&portRect);

    short imageRes = kPreviewImageResolution;
    if (getMyPrinterType() == kChooserPrinterType)
        imageRes = getChooserCanvas()->templateInfo.dpi;

    Rect target = portRect;
    GWorldPtr image
        = rescaleImageForChooserPrinting(offScreen, imageRes, target, printerRes, getMyChooserPrefs()->doMatchOrientaion != 0);
    // The fit is relative to the page's corner. In a port whose left edge is 10, a fitted left of
    // 0 has to become 10.
    OffsetRect(&target, portRect.left, portRect.top);
    Rect source {};
    GetPortBounds(image, &source);
    CopyBits(GetPortBitMapForCopyBits(image), GetPortBitMapForCopyBits(port), &source, &target, srcCopy, nullptr);

    UnlockPixels(pixels);
    // A different pointer means a turned copy, which belongs to this call.
    if (image != offScreen)
        DisposeGWorld(image);
    DisposeGWorld(offScreen);
    // Cleared so that a later SetOffScreen or the destructor does not dispose of the same world
    // again.
    offScreen = nullptr;
}
