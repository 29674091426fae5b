/*
 * Collects one image with its properties and, when finalised, writes it out as a TIFF, JPEG, PNG
 * or PICT file. Creating a destination only checks the request and stores the path and type;
 * adding retains the image; finalising reads the pixels through ARGBPixels and passes them to
 * WritePict, or to WriteEncoded with a request built from the properties. The calls must come in
 * that order, and the count of added images is what links the last two. Finalising frees nothing,
 * so the release call must still follow, whether or not the write succeeded.
 */
#include "imageio/ImageDestination.h"

#include "imageio/ImageEncoding.h"
#include "imageio/ImageIO.h"

#include "base/AtomicFile.h"
#include "base/MacMemory.h"
#include "graphics/Pictures.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Creation accepts these four types and finalisation branches on them with TIFF as the last else,
// so a type added to the check alone would be written as TIFF.
const QString kUTTypeTIFF = QStringLiteral("public.tiff");
const QString kUTTypeJPEG = QStringLiteral("public.jpeg");
const QString kUTTypePNG = QStringLiteral("public.png");
const QString kUTTypePICT = QStringLiteral("com.apple.pict");

const QString kCGImageDestinationLossyCompressionQuality = QStringLiteral("kCGImageDestinationLossyCompressionQuality");
const QString kCGImagePropertyTIFFDictionary = QStringLiteral("{TIFF}");
const QString kCGImagePropertyTIFFCompression = QStringLiteral("Compression");

struct CGImageDestination {
    std::string path;
    QString type;
    std::size_t count { 1 };
    // Counts add calls that brought an image, including refused ones, so it can exceed count.
    std::size_t added { 0 };
    // Holds a reference of its own from the add call until the release; null until an image is
    // added.
    CGImageRef image { nullptr };
    PlistValue properties;
};

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr std::size_t kPictHeaderBytes = 512;

// The image's pixels as the encoders read them: bytes alpha, red, green,
// blue, colour not premultiplied. Images already laid out so are read in
// place; any other layout is drawn into a copy.
class ARGBPixels {
public:
    // Fills fSource for the encoders. The result points either into the image's own data or into
    // fCopy, so both the image and this object must outlive any use of Source().
    bool Read(CGImageRef image)
    {
        const std::size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
        // EncodeSource keeps its sides as int, so larger ones are refused before the casts below.
        if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
            return false;
        fSource.width = int(width);
        fSource.height = int(height);
        const CGImageAlphaInfo alpha = CGImageGetAlphaInfo(image);
        const CGBitmapInfo order = CGImageGetBitmapInfo(image) & kCGBitmapByteOrderMask;
        fHasAlpha = alpha != kCGImageAlphaNone && alpha != kCGImageAlphaNoneSkipFirst
            && alpha != kCGImageAlphaNoneSkipLast;
        // At 32 bits per pixel, big-endian or default order puts alpha first in memory;
        // little-endian order would put blue first. Premultiplied images fail this test because
        // their colours have to be divided by alpha first.
        const bool inPlace = CGImageGetBitsPerComponent(image) == 8 && CGImageGetBitsPerPixel(image) == 32
            && (alpha == kCGImageAlphaFirst || alpha == kCGImageAlphaNoneSkipFirst)
            && (order == kCGBitmapByteOrderDefault || order == kCGBitmapByteOrder32Big)
            && CGColorSpaceGetModel(CGImageGetColorSpace(image)) == kCGColorSpaceModelRGB;
        if (inPlace) {
            // A provider that gives no direct pointer is no failure: the image is drawn instead.
            const void* bytes = CGDataProviderGetBytePtr(CGImageGetDataProvider(image));
            if (bytes) {
                fSource.base = static_cast<const UInt8*>(bytes);
                fSource.rowBytes = CGImageGetBytesPerRow(image);
                return true;
            }
        }
        return Draw(image);
    }

    const EncodeSource& Source() const { return fSource; }
    bool HasAlpha() const { return fHasAlpha; }

private:
    // Expects Read to have set the size and fHasAlpha. Bitmap contexts draw with premultiplied
    // alpha, hence the division afterwards.
    bool Draw(CGImageRef image)
    {
        const std::size_t rowBytes = std::size_t(fSource.width) * 4;
        try {
            // Starts from transparent black, so that nothing but the image shows in the result.
            fCopy.assign(rowBytes * std::size_t(fSource.height), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The image's own RGB space keeps its values as they are.
        CGColorSpaceRef space = CGImageGetColorSpace(image);
        // Only a space created here is released; the image's own space is borrowed from it.
        CGColorSpaceRef owned = nullptr;
        if (!space || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB)
            space = owned = CGColorSpaceCreateDeviceRGB();
        CGContextRef context = CGBitmapContextCreate(fCopy.data(), std::size_t(fSource.width),
            std::size_t(fSource.height), 8, rowBytes, space, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big);
        if (owned)
            CGColorSpaceRelease(owned);
        if (!context)
            return false;
        CGContextDrawImage(context, CGRect { { 0, 0 }, { CGFloat(fSource.width), CGFloat(fSource.height) } }, image);
        CGContextRelease(context);
        if (fHasAlpha)
            Unpremultiply();
        fSource.base = fCopy.data();
        fSource.rowBytes = rowBytes;
        return true;
    }

    void Unpremultiply()
    {
        // Divides each colour by alpha, rounding to nearest: alpha 128 and stored 64 give (16320 +
        // 64) / 128 = 128. Alpha 0 would divide by zero and 255 changes nothing, so both are
        // skipped. The cap matters when a colour exceeds its alpha: 130 over 128 gives 259, kept
        // at 255.
        for (std::size_t i = 0; i < fCopy.size(); i += 4) {
            const unsigned a = fCopy[i];
            if (a == 0 || a == 255)
                continue;
            for (int c = 1; c <= 3; ++c)
                fCopy[i + c] = UInt8(std::min(255u, (fCopy[i + c] * 255u + a / 2) / a));
        }
    }

    EncodeSource fSource;
    std::vector<UInt8> fCopy;
    bool fHasAlpha { false };
};

// A value of another kind, such as a string, counts as absent.
double NumberOr(const PlistValue& dictionary, const QString& key, double fallback)
{
    if (!dictionary.isDictionary())
        return fallback;
    const PlistValue& value = dictionary.value(key);
    return value.isNumber() ? value.toReal(fallback) : fallback;
}

bool WritePict(const std::string& path, const EncodeSource& source)
{
    PicHandle picture = nullptr;
    // The sides are capped so the casts to 16 bits cannot wrap; an image that needed the cap is
    // refused just below. Rect takes top, left, bottom, right, so height comes before width.
    const Rect bounds { 0, 0, SInt16(std::min(source.height, 0x7FFF)), SInt16(std::min(source.width, 0x7FFF)) };
    if (source.width > 0x7FFF || source.height > 0x7FFF)
        return false;
    // 72 << 16 is 72 dpi in 16.16 fixed point.
    if (NewPictureFromPixels(source.base, source.rowBytes, bounds, 72 << 16, 72 << 16, &picture) != noErr || !picture)
        return false;
    const std::size_t size = std::size_t(GetHandleSize(reinterpret_cast<Handle>(picture)));
    // A PICT file starts with a 512-byte header before the picture data; it is left zero here.
    std::vector<UInt8> bytes(kPictHeaderBytes, 0);
    // The bytes are copied out of the handle before KillPicture disposes of it.
    bytes.insert(bytes.end(), reinterpret_cast<const UInt8*>(*picture), reinterpret_cast<const UInt8*>(*picture) + size);
    KillPicture(picture);
    int error = 0;
    if (!WriteFileAtomically(path, bytes.data(), bytes.size(), kNewFileMode, &error)) {
        NSLog("Could not write the picture [%s]: %s", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

bool WriteEncoded(const std::string& path, const EncodeSource& source, const EncodeRequest& request)
{
    AtomicFileReplacement file(path);
    if (!file.ok()) {
        NSLog("Could not write the image [%s]: %s", path.c_str(), std::strerror(file.error()));
        return false;
    }
    const OSErr encoded = EncodeImage(source, request, file.fd());
    if (encoded != noErr) {
        NSLog("Could not write the image [%s]: error %d", path.c_str(), int(encoded));
        return false;
    }
    // Reached only after the encoder returned noErr, so a half-encoded image is not put in place.
    if (!file.Commit(kNewFileMode)) {
        NSLog("Could not write the image [%s]: %s", path.c_str(), std::strerror(file.error()));
        return false;
    }
    return true;
}

} // namespace

CGImageDestinationRef CGImageDestinationCreateWithURL(const QUrl& url, const QString& type, std::size_t count,
    const PlistValue&)
{
    if (!url.isLocalFile() || count != 1)
        return nullptr;
    if (type != kUTTypeTIFF && type != kUTTypeJPEG && type != kUTTypePNG && type != kUTTypePICT)
        return nullptr;
    const QByteArray path = url.toLocalFile().toUtf8();
    if (path.isEmpty())
        return nullptr;
    auto* destination = new CGImageDestination;
    destination->path = path.toStdString();
    destination->type = type;
    destination->count = count;
    return destination;
}

void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, const PlistValue& properties)
{
    if (!destination || !image)
        return;
    // The increment comes before the test: a second image makes added 2 against a count of 1,
    // which finalisation detects. The first image stays held.
    if (++destination->added > destination->count)
        return;
    destination->image = CGImageRetain(image);
    destination->properties = properties;
}

bool CGImageDestinationFinalize(CGImageDestinationRef destination)
{
    if (!destination || !destination->image || destination->added != destination->count)
        return false;
    ARGBPixels pixels;
    if (!pixels.Read(destination->image))
        return false;
    if (destination->type == kUTTypePICT)
        return WritePict(destination->path, pixels.Source());

    const PlistValue& properties = destination->properties;
    EncodeRequest request;
    request.xDpi = NumberOr(properties, kCGImagePropertyDPIWidth, 72);
    request.yDpi = NumberOr(properties, kCGImagePropertyDPIHeight, 72);
    if (destination->type == kUTTypeJPEG) {
        request.format = ImageFormat::kJPEG;
        const double quality = NumberOr(properties, kCGImageDestinationLossyCompressionQuality, 0.75);
        // Rounding matters: 0.29 * 100 is slightly below 29 in binary and would truncate to 28.
        // The clamp turns 0 into 1 and 1.5 into 100.
        request.jpegQuality = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    } else if (destination->type == kUTTypePNG) {
        request.format = ImageFormat::kPNG;
        request.withAlpha = pixels.HasAlpha();
    } else {
        request.format = ImageFormat::kTIFF;
        // Without a properties dictionary the non-dictionary value itself is passed on, and
        // NumberOr answers 1 for it.
        const PlistValue& tiff = properties.isDictionary() ? properties.value(kCGImagePropertyTIFFDictionary) : properties;
        request.tiffCompression = int(NumberOr(tiff, kCGImagePropertyTIFFCompression, 1));
    }
    return WriteEncoded(destination->path, pixels.Source(), request);
}

void CGImageDestinationRelease(CGImageDestinationRef destination)
{
    if (!destination)
        return;
    if (destination->image)
        CGImageRelease(destination->image);
    delete destination;
}
