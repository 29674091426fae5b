// Image sources over the codec registry and Exiv2.

#include "imageio/ImageIO.h"

#include "base/MacErrors.h"
#include "base/WholeFile.h"
#include "imageio/ExifMetadata.h"
#include "imageio/ImageCodecs.h"

#include <algorithm>
#include <cmath>
#include <new>

const QString kCGImageSourceShouldCache = QStringLiteral("kCGImageSourceShouldCache");
const QString kCGImageSourceShouldAllowFloat = QStringLiteral("kCGImageSourceShouldAllowFloat");
const QString kCGImageSourceCreateThumbnailFromImageIfAbsent
    = QStringLiteral("kCGImageSourceCreateThumbnailFromImageIfAbsent");
const QString kCGImageSourceCreateThumbnailFromImageAlways
    = QStringLiteral("kCGImageSourceCreateThumbnailFromImageAlways");
const QString kCGImageSourceThumbnailMaxPixelSize = QStringLiteral("kCGImageSourceThumbnailMaxPixelSize");
const QString kCGImageSourceSubsampleFactor = QStringLiteral("kCGImageSourceSubsampleFactor");

const QString kCGImagePropertyPixelWidth = QStringLiteral("PixelWidth");
const QString kCGImagePropertyPixelHeight = QStringLiteral("PixelHeight");
const QString kCGImagePropertyOrientation = QStringLiteral("Orientation");
const QString kCGImagePropertyDPIWidth = QStringLiteral("DPIWidth");
const QString kCGImagePropertyDPIHeight = QStringLiteral("DPIHeight");
const QString kCGImagePropertyHasAlpha = QStringLiteral("HasAlpha");
const QString kCGImagePropertyColorModel = QStringLiteral("ColorModel");
const QString kCGImagePropertyExifDictionary = QStringLiteral("{Exif}");
const QString kCGImagePropertyExifDateTimeOriginal = QStringLiteral("DateTimeOriginal");

// Holds the file still encoded; Data() stays valid only while the source lives.
struct CGImageSource {
    QByteArray bytes;
    const UInt8* Data() const { return reinterpret_cast<const UInt8*>(bytes.constData()); }
    std::size_t Size() const { return static_cast<std::size_t>(bytes.size()); }
};

namespace {

// Files larger than this are not read whole.
constexpr std::size_t kMaxSourceBytes = std::size_t(2) << 30;

// The provider's release callback: info is the heap-allocated PixelBuffer that owns the pixels, so
// the data pointer needs no freeing of its own.
void ReleasePixels(void* info, const void*, size_t)
{
    delete static_cast<PixelBuffer*>(info);
}

// The longer side at most `maxSide`, never enlarged, each side at least 1.
void ThumbnailSize(int width, int height, int maxSide, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    const int longer = std::max(width, height);
    // A limit of 0, which is what an absent option gives, means no limit.
    if (maxSide <= 0 || longer <= maxSide)
        return;
    // For 4000 x 3000 and a limit of 160 the scale is 0.04 and the result 160 x 120. For 5000 x 10
    // and a limit of 100 the height rounds to 0 and is raised to 1.
    const double scale = double(maxSide) / longer;
    outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

// Uses up the decode: it is scaled in place and its pixels then move into the image.
CGImageRef ThumbnailFrom(DecodedImage& decoded, int maxSide)
{
    int w = 0, h = 0;
    ThumbnailSize(decoded.width, decoded.height, maxSide, w, h);
    if (ScaleDecodedImage(decoded, w, h) != noErr)
        return nullptr;
    return CGImageCreateFromDecodedImage(std::move(decoded));
}

} // namespace

CGImageRef CGImageCreateFromDecodedImage(DecodedImage&& decoded)
{
    // Each element is one 4-byte pixel, and the image below is described by width and height
    // alone, so a buffer of another length would be misread.
    if (decoded.width <= 0 || decoded.height <= 0
        || decoded.pixels.size() != std::size_t(decoded.width) * std::size_t(decoded.height))
        return nullptr;
    const bool alpha = decoded.info.hasAlpha;
    const std::size_t width = static_cast<std::size_t>(decoded.width);
    const std::size_t height = static_cast<std::size_t>(decoded.height);
    PixelBuffer* pixels = nullptr;
    try {
        pixels = new PixelBuffer(std::move(decoded.pixels));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // From here the provider owns the buffer and frees it through ReleasePixels.
    CGDataProviderRef provider
        = CGDataProviderCreateWithData(pixels, pixels->data(), pixels->size() * 4, ReleasePixels);
    // An embedded RGB profile tags the image, as ImageIO does; the pixels of
    // grey and CMYK files are RGB by now, so their profiles cannot.
    CGColorSpaceRef space = nullptr;
    if (!decoded.info.iccProfile.empty() && decoded.info.model == ImageColorModel::kRGB) {
        space = CGColorSpaceCreateWithICCProfile(QByteArray(reinterpret_cast<const char*>(decoded.info.iccProfile.data()),
            static_cast<qsizetype>(decoded.info.iccProfile.size())));
        // The profile itself is checked too, since it may describe another model than the file
        // reported; such a profile gives way to device RGB.
        if (space && CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) {
            CGColorSpaceRelease(space);
            space = nullptr;
        }
    }
    if (!space)
        space = CGColorSpaceCreateDeviceRGB();
    // Rows are packed, so a 4000-pixel row takes 16000 bytes. Alpha first, default byte order and
    // an RGB space match the layout that ARGBPixels::Read in ImageDestination.cpp can take without
    // a copy.
    CGImageRef image = CGImageCreate(width, height, 8, 32, width * 4, space,
        alpha ? kCGImageAlphaFirst : kCGImageAlphaNoneSkipFirst, provider, nullptr, true, kCGRenderingIntentDefault);
    // The image keeps its own references to the space and provider; these releases drop only the
    // ones made here.
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

// The format is not examined: a readable file of an unknown kind still gives a source, with a
// count of 0.
CGImageSourceRef CGImageSourceCreateWithURL(const QUrl& url, const PlistValue&)
{
    if (!url.isLocalFile())
        return nullptr;
    auto source = std::make_unique<CGImageSource>();
    // Zero means success. Until then the unique pointer owns the source, so a failed read frees
    // it.
    if (ReadWholeFile(url.toLocalFile().toStdString(), kMaxSourceBytes, source->bytes) != 0)
        return nullptr;
    return source.release();
}

CGImageSourceRef CGImageSourceCreateWithData(const QByteArray& data, const PlistValue&)
{
    if (data.isEmpty())
        return nullptr;
    auto* source = new CGImageSource;
    // QByteArray shares its data implicitly, so this copies no bytes, and a later change by the
    // caller detaches the caller's array.
    source->bytes = data;
    return source;
}

void CGImageSourceRelease(CGImageSourceRef source)
{
    delete source;
}

std::size_t CGImageSourceGetCount(CGImageSourceRef source)
{
    if (!source)
        return 0;
    // Only the format is detected, so a count of 1 does not promise that the image will decode.
    return DetectImageFormat(source->Data(), source->Size()) == ImageFormat::kUnknown ? 0 : 1;
}

CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index, const PlistValue& options)
{
    if (!source || index != 0)
        return nullptr;
    DecodeRequest request;
    // Only exactly 2 halves the image; a factor of 4 gives full size, not a quarter.
    request.subsample = options.value(kCGImageSourceSubsampleFactor).toInteger(1) == 2 ? 2 : 1;
    DecodedImage decoded;
    if (DecodeImage(source->Data(), source->Size(), request, decoded) != noErr)
        return nullptr;
    return CGImageCreateFromDecodedImage(std::move(decoded));
}

// Tries the raw preview, then the EXIF thumbnail, then a decode of the image itself. A stored
// thumbnail that fails to decode is treated as absent, so the next choice gets its turn.
CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, std::size_t index, const PlistValue& options)
{
    if (!source || index != 0)
        return nullptr;
    // Clamped as 64 bits before narrowing: 4294967396 would otherwise wrap to 100 as an int.
    // Negative values become 0, no limit.
    const int maxSide = static_cast<int>(std::clamp<std::int64_t>(
        options.value(kCGImageSourceThumbnailMaxPixelSize).toInteger(0), 0, 1 << 20));
    const bool always = options.value(kCGImageSourceCreateThumbnailFromImageAlways).toBool();
    const bool ifAbsent = options.value(kCGImageSourceCreateThumbnailFromImageIfAbsent).toBool();
    const UInt8* data = source->Data();
    const std::size_t size = source->Size();
    const ImageFormat format = DetectImageFormat(data, size);
    if (format == ImageFormat::kUnknown)
        return nullptr;

    DecodedImage decoded;
    if (!always) {
        // The stored thumbnail: a raw file's preview, else the EXIF one.
        if (format == ImageFormat::kCameraRaw) {
            DecodeRequest request;
            request.embeddedPreview = true;
            if (DecodeImage(data, size, request, decoded) == noErr)
                return ThumbnailFrom(decoded, maxSide);
        }
        ExifMetadata metadata;
        if (ReadExifMetadata(data, size, metadata) && !metadata.thumbnail.empty()
            && DecodeImage(metadata.thumbnail.data(), metadata.thumbnail.size(), DecodeRequest(), decoded) == noErr) {
            // The stored thumbnail is in the colours of its image: it takes
            // the image's profile.
            ImageInfo image;
            // A profile embedded in the thumbnail itself wins. The model check keeps a grey or
            // CMYK profile off it.
            if (decoded.info.iccProfile.empty() && ReadImageInfo(data, size, image) == noErr
                && image.model == ImageColorModel::kRGB)
                decoded.info.iccProfile = std::move(image.iccProfile);
            return ThumbnailFrom(decoded, maxSide);
        }
    }
    // With neither option set, only a stored thumbnail will do.
    if (!always && !ifAbsent)
        return nullptr;
    ImageInfo info;
    if (ReadImageInfo(data, size, info) != noErr)
        return nullptr;
    DecodeRequest request;
    // The target size goes to the decoder as a minimum, and ThumbnailFrom then applies the limit
    // to whatever was decoded. For 6000 x 4000 and a limit of 300 the minimum is 300 x 200.
    ThumbnailSize(info.width, info.height, maxSide, request.minWidth, request.minHeight);
    if (DecodeImage(data, size, request, decoded) != noErr)
        return nullptr;
    return ThumbnailFrom(decoded, maxSide);
}

PlistValue CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, std::size_t index, const PlistValue&)
{
    if (!source || index != 0)
        return PlistValue();
    ImageInfo info;
    // An error is tolerated once a width is known, so a damaged file can still report what was
    // read.
    if (ReadImageInfo(source->Data(), source->Size(), info) != noErr && info.width <= 0)
        return PlistValue();
    ExifMetadata metadata;
    // The result is ignored on purpose of the fallbacks below: EXIF values left unset give way to
    // the format's own.
    ReadExifMetadata(source->Data(), source->Size(), metadata);

    PlistValue properties = PlistValue::Dictionary();
    properties.insert(kCGImagePropertyPixelWidth, PlistValue::Integer(info.width));
    properties.insert(kCGImagePropertyPixelHeight, PlistValue::Integer(info.height));
    properties.insert(kCGImagePropertyHasAlpha, PlistValue::Boolean(info.hasAlpha));
    properties.insert(kCGImagePropertyColorModel,
        PlistValue(info.model == ImageColorModel::kGray       ? "Gray"
                : info.model == ImageColorModel::kCMYK ? "CMYK"
                                                       : "RGB"));
    // Zero stands for not recorded; the EXIF value is preferred.
    const long orientation = metadata.orientation != 0 ? metadata.orientation : info.orientation;
    if (orientation != 0)
        properties.insert(kCGImagePropertyOrientation, PlistValue::Integer(orientation));
    // The EXIF resolution first, as the camera or editor wrote it; else the
    // format's own (JFIF density, pHYs, the TIFF tags).
    const double xDpi = metadata.xDpi > 0 && metadata.yDpi > 0 ? metadata.xDpi : info.xDpi;
    // Both lines use the same test, so the pair comes from one place: EXIF 300 x 0 beside a
    // format's 72 x 72 gives 72 x 72, not 300 x 72.
    const double yDpi = metadata.xDpi > 0 && metadata.yDpi > 0 ? metadata.yDpi : info.yDpi;
    // One missing axis leaves out both keys.
    if (xDpi > 0 && yDpi > 0) {
        properties.insert(kCGImagePropertyDPIWidth, PlistValue::Real(xDpi));
        properties.insert(kCGImagePropertyDPIHeight, PlistValue::Real(yDpi));
    }
    // The EXIF dictionary exists only to carry this date, so callers must expect it to be absent.
    if (!metadata.dateTimeOriginal.empty()) {
        PlistValue exif = PlistValue::Dictionary();
        exif.insert(kCGImagePropertyExifDateTimeOriginal, PlistValue(QString::fromStdString(metadata.dateTimeOriginal)));
        properties.insert(kCGImagePropertyExifDictionary, exif);
    }
    return properties;
}

// Returns the profile whatever the colour model, so a CMYK file's profile comes back here although
// its decoded image is tagged device RGB.
QByteArray CGImageSourceCopyICCProfileAtIndex(CGImageSourceRef source, std::size_t index)
{
    if (!source || index != 0)
        return QByteArray();
    ImageInfo info;
    if (ReadImageInfo(source->Data(), source->Size(), info) != noErr)
        return QByteArray();
    // This constructor copies the bytes, which is needed because info goes away on return.
    return QByteArray(reinterpret_cast<const char*>(info.iccProfile.data()),
        static_cast<qsizetype>(info.iccProfile.size()));
}
