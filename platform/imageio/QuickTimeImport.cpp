// Graphics importers over the codec registry: the file's bytes are read once
// when the importer is found; drawing decodes from them at the size asked.

#include "imageio/QuickTimeImport.h"

#include "base/ByteOrder.h"
#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "base/WholeFile.h"
#include "files/FSRef.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imageio/ExifMetadata.h"
#include "imageio/ImageCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

// Keeps a whole image file in memory and serves size, description, pixels, picture and profile
// from it. Opening reads the bytes and their ImageInfo once; later calls go through CurrentData,
// which picks the file, its EXIF thumbnail or its raw preview as the source, and decode afresh on
// each use. Drawing needs a port set first, while the bounds are optional. Switching to the
// thumbnail replaces the info and drops the bounds, so every later answer describes the thumbnail,
// and there is no call here to switch back.
struct GraphicsImporter {
    std::vector<UInt8> bytes;         // the file
    ImageInfo info;                   // of the image in use (the file's, or the thumbnail's)
    bool thumbnail { false };         // switched to the stored thumbnail
    std::vector<UInt8> thumbnailBytes; // an EXIF thumbnail's JPEG (empty for a raw file's preview)
    // Borrowed, not owned: CloseComponent does not dispose it, and the caller must keep it alive
    // until the last draw.
    CGrafPtr port { nullptr };
    Rect bounds { 0, 0, 0, 0 };
    // While false, Draw works out the natural bounds on each call, so they follow a switch to the
    // thumbnail.
    bool boundsSet { false };
};

namespace {

// 2 GiB. A file over the limit is reported by the opener as memFullErr.
constexpr std::size_t kMaxFileBytes = std::size_t(2) << 30;

Fixed ToFixed(double dpi)
{
    // Written as a negated test so that NaN also falls back to 72. The upper limit keeps the
    // product inside a signed 32-bit Fixed: 32767 x 65536 is 2147418112.
    if (!(dpi > 0) || dpi > 32767)
        dpi = 72;
    // 300 dpi becomes 19660800 (0x012C0000), the whole part in the high word.
    return static_cast<Fixed>(std::lround(dpi * 65536.0));
}

// The bytes the importer decodes now and the request that reaches them.
const UInt8* CurrentData(const GraphicsImporter& gi, std::size_t& size, DecodeRequest& request)
{
    // Non-empty thumbnail bytes are a complete image of their own, so the request stays as it is.
    // The returned pointer belongs to the importer and holds until the thumbnail switch or the
    // close.
    if (gi.thumbnail && !gi.thumbnailBytes.empty()) {
        size = gi.thumbnailBytes.size();
        return gi.thumbnailBytes.data();
    }
    request.embeddedPreview = gi.thumbnail; // a raw file's preview
    size = gi.bytes.size();
    return gi.bytes.data();
}

} // namespace

OSErr GetGraphicsImporterForFile(const FSSpec* theFile, GraphicsImportComponent* gi)
{
    if (!gi)
        return paramErr;
    *gi = nullptr;
    if (!theFile)
        return paramErr;
    FSRef ref;
    OSErr err = FSpMakeFSRef(theFile, &ref);
    if (err != noErr)
        return err;
    UInt8 path[4096];
    err = FSRefMakePath(&ref, path, sizeof path);
    if (err != noErr)
        return err;
    // Owned by the unique_ptr until release, so the error returns below free it.
    auto importer = std::make_unique<GraphicsImporter>();
    const int readErr = ReadWholeFile(reinterpret_cast<const char*>(path), kMaxFileBytes, importer->bytes);
    if (readErr != 0)
        return readErr == ENOENT ? OSErr(fnfErr) : readErr == ENOMEM || readErr == EFBIG ? OSErr(memFullErr) : OSErr(ioErr);
    // The format is judged by the bytes; the file's name and type play no part. Lack of memory
    // stays distinct, and any other failure means no codec took the file.
    err = ReadImageInfo(importer->bytes.data(), importer->bytes.size(), importer->info);
    if (err == memFullErr)
        return memFullErr;
    if (err != noErr)
        return noCodecErr;
    *gi = importer.release();
    return noErr;
}

OSErr CloseComponent(ComponentInstance ci)
{
    // Frees the file's bytes with the importer. Deleting null does nothing, so a null component
    // also gives noErr.
    delete ci;
    return noErr;
}

ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent gi, Rect* naturalBounds)
{
    if (!gi || !naturalBounds)
        return paramErr;
    // Rect's coordinates are signed 16-bit, so a 40000 pixel width would turn negative in the
    // cast.
    if (gi->info.width > 32767 || gi->info.height > 32767)
        return memFullErr; // QuickDraw's coordinates cannot hold it
    *naturalBounds = Rect { 0, 0, static_cast<SInt16>(gi->info.height), static_cast<SInt16>(gi->info.width) };
    return noErr;
}

ComponentResult GraphicsImportGetImageDescription(GraphicsImportComponent gi, ImageDescriptionHandle* desc)
{
    if (!gi || !desc)
        return paramErr;
    *desc = nullptr;
    // Cleared memory, so the fields not set below (version, qualities, name) read as zero.
    Handle h = NewHandleClear(sizeof(ImageDescription));
    if (!h)
        return memFullErr;
    auto* d = reinterpret_cast<ImageDescription*>(*h);
    d->idSize = sizeof(ImageDescription);
    // EXIF thumbnail bytes are described as JPEG whatever the file's own format; a raw file's
    // preview keeps the raw format of its info.
    switch (gi->thumbnail && !gi->thumbnailBytes.empty() ? ImageFormat::kJPEG : gi->info.format) {
    case ImageFormat::kJPEG:
        d->cType = MakeOSType("jpeg");
        break;
    case ImageFormat::kPNG:
        d->cType = MakeOSType("png ");
        break;
    case ImageFormat::kTIFF:
        d->cType = MakeOSType("tiff");
        break;
    case ImageFormat::kPICT:
        d->cType = MakeOSType("PICT");
        break;
    case ImageFormat::kPSD:
        d->cType = MakeOSType("8BPS");
        break;
    case ImageFormat::kTGA:
        d->cType = MakeOSType("tga ");
        break;
    default:
        d->cType = MakeOSType("raw ");
        break;
    }
    d->vendor = MakeOSType("appl");
    // Clamped here, where GraphicsImportGetNaturalBounds refuses: a 40000 pixel wide image is
    // described as 32767.
    d->width = static_cast<SInt16>(std::min(gi->info.width, 32767));
    d->height = static_cast<SInt16>(std::min(gi->info.height, 32767));
    // Both axes must be known, or both become 72. Mixing 300 with a default 72 would distort the
    // shape of the image.
    const bool dpiKnown = gi->info.xDpi > 0 && gi->info.yDpi > 0;
    d->hRes = ToFixed(dpiKnown ? gi->info.xDpi : 72);
    d->vRes = ToFixed(dpiKnown ? gi->info.yDpi : 72);
    // The field is signed: a size of 2^31 would turn negative.
    d->dataSize = static_cast<SInt32>(std::min<std::size_t>(gi->bytes.size(), 0x7FFFFFFF));
    d->frameCount = 1;
    d->depth = gi->info.hasAlpha ? 32 : 24;
    d->clutID = -1;
    *desc = reinterpret_cast<ImageDescriptionHandle>(h);
    return noErr;
}

ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent gi, CGrafPtr port, GDHandle)
{
    if (!gi)
        return paramErr;
    // A null port is accepted and clears the setting, after which Draw gives paramErr. Other
    // depths are refused because Draw copies whole 4-byte pixels.
    if (port) {
        PixMapHandle pm = GetPortPixMap(port);
        if (!pm || GetPixDepth(pm) != 32)
            return paramErr;
    }
    gi->port = port;
    return noErr;
}

ComponentResult GraphicsImportSetBoundsRect(GraphicsImportComponent gi, const Rect* bounds)
{
    // Empty or inverted rectangles are refused, so the width and height Draw derives from a set
    // rectangle are positive.
    if (!gi || !bounds || bounds->right <= bounds->left || bounds->bottom <= bounds->top)
        return paramErr;
    gi->bounds = *bounds;
    gi->boundsSet = true;
    return noErr;
}

ComponentResult GraphicsImportDraw(GraphicsImportComponent gi)
{
    // The port is checked again at each draw, since it may have been disposed after it was set.
    if (!gi || !gi->port || !QDIsValidPort(gi->port))
        return paramErr;
    Rect bounds = gi->bounds;
    if (!gi->boundsSet && GraphicsImportGetNaturalBounds(gi, &bounds) != noErr)
        return memFullErr;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    DecodeRequest request;
    // The smallest size the decoder may deliver: it may decode below full size, but a result under
    // the bounds would have to be enlarged.
    request.minWidth = width;
    request.minHeight = height;
    std::size_t size = 0;
    const UInt8* data = CurrentData(*gi, size, request);
    DecodedImage decoded;
    OSErr err = DecodeImage(data, size, request, decoded);
    if (err != noErr)
        return err == memFullErr ? OSErr(memFullErr) : OSErr(codecBadDataErr);
    // Afterwards the pixels are exactly width x height without row padding, which the source index
    // below depends on.
    err = ScaleDecodedImage(decoded, width, height);
    if (err != noErr)
        return err;

    // Into the port's pixels, clipped to them.
    PixMapHandle pm = GetPortPixMap(gi->port);
    Rect portRect;
    GetPortBounds(gi->port, &portRect);
    Rect visible;
    // Bounds wholly outside the port are a success with nothing drawn. This returns before the
    // pixels are locked, so there is no state to restore.
    if (!SectRect(&bounds, &portRect, &visible))
        return noErr;
    // Saved so that pixels the caller had already locked stay locked after the draw.
    const GWorldFlags state = GetPixelsState(pm);
    LockPixels(pm);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = static_cast<std::size_t>(GetPixRowBytes(pm));
    const std::size_t columns = static_cast<std::size_t>(visible.right - visible.left);
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Source offsets count from the bounds, destination offsets from the port. With
        // bounds.left at -10 and the port's left at 0, visible.left is 0 and each source row
        // starts 10 pixels in.
        const UInt32* src = decoded.pixels.data() + std::size_t(y - bounds.top) * std::size_t(width)
            + std::size_t(visible.left - bounds.left);
        UInt8* dst = base + std::size_t(y - portRect.top) * rowBytes + std::size_t(visible.left - portRect.left) * 4;
        std::memcpy(dst, src, columns * 4);
    }
    SetPixelsState(pm, state);
    return noErr;
}

ComponentResult GraphicsImportGetAsPicture(GraphicsImportComponent gi, PicHandle* picture)
{
    if (!gi || !picture)
        return paramErr;
    *picture = nullptr;
    Rect bounds;
    // Checked first because the picture's frame is made of the same 16-bit coordinates.
    OSErr err = GraphicsImportGetNaturalBounds(gi, &bounds);
    if (err != noErr)
        return err;
    const bool dpiKnown = gi->info.xDpi > 0 && gi->info.yDpi > 0;
    const Fixed hRes = ToFixed(dpiKnown ? gi->info.xDpi : 72);
    const Fixed vRes = ToFixed(dpiKnown ? gi->info.yDpi : 72);
    DecodeRequest request;
    std::size_t size = 0;
    const UInt8* data = CurrentData(*gi, size, request);
    // The test is on the current bytes, so an EXIF thumbnail also stays compressed. CMYK JPEGs
    // take the decoding path below, which hands over 32-bit pixels.
    if (DetectImageFormat(data, size) == ImageFormat::kJPEG && gi->info.model != ImageColorModel::kCMYK) {
        // The JPEG's own bytes: decoded only where the picture is drawn.
        return NewQuickTimeImagePicture(MakeOSType("jpeg"), data, size, bounds.right, bounds.bottom, hRes, vRes,
            gi->info.model == ImageColorModel::kGray ? 40 : 24, picture);
    }
    DecodedImage decoded;
    err = DecodeImage(data, size, request, decoded);
    if (err != noErr)
        return err == memFullErr ? OSErr(memFullErr) : OSErr(codecBadDataErr);
    const Rect pixels { 0, 0, static_cast<SInt16>(decoded.height), static_cast<SInt16>(decoded.width) };
    return NewPictureFromPixels(reinterpret_cast<const UInt8*>(decoded.pixels.data()), std::size_t(decoded.width) * 4,
        pixels, hRes, vRes, picture);
}

ComponentResult GraphicsImportSetImageIndexToThumbnail(GraphicsImportComponent gi)
{
    if (!gi)
        return paramErr;
    // A second call is harmless: it keeps the bounds set since the switch.
    if (gi->thumbnail)
        return noErr;
    const UInt8* data = gi->bytes.data();
    const std::size_t size = gi->bytes.size();
    ImageInfo thumbInfo;
    if (gi->info.format == ImageFormat::kCameraRaw) {
        DecodeRequest request;
        request.embeddedPreview = true;
        DecodedImage preview;
        // The preview is decoded in full just to prove that it can be read and to learn its size.
        // Its pixels are dropped, and Draw decodes it again.
        if (DecodeImage(data, size, request, preview) != noErr)
            return invalidImageIndexErr;
        thumbInfo = preview.info;
        // The info of a preview decode carries the raw image's size, so the preview's own size
        // replaces it; the natural bounds would otherwise be far too large.
        thumbInfo.width = preview.width;
        thumbInfo.height = preview.height;
        // Empty thumbnail bytes with the flag set are what makes CurrentData ask for the embedded
        // preview.
        gi->thumbnailBytes.clear();
    } else {
        ExifMetadata metadata;
        // The thumbnail's header must be readable before anything in the importer changes, so a
        // failed switch leaves the full image in use.
        if (!ReadExifMetadata(data, size, metadata) || metadata.thumbnail.empty()
            || ReadImageInfo(metadata.thumbnail.data(), metadata.thumbnail.size(), thumbInfo) != noErr)
            return invalidImageIndexErr;
        gi->thumbnailBytes = std::move(metadata.thumbnail);
    }
    gi->info = thumbInfo;
    gi->thumbnail = true;
    // Bounds chosen for the full image are dropped; a caller that wants its own must set them
    // again after the switch.
    gi->boundsSet = false;
    return noErr;
}

ComponentResult GraphicsImportGetColorSyncProfile(GraphicsImportComponent gi, Handle* profile)
{
    if (!gi || !profile)
        return paramErr;
    *profile = nullptr;
    // The profile comes from the current info, so after a switch it is the thumbnail's, if that
    // has one.
    if (gi->info.iccProfile.empty())
        return noErr;
    return PtrToHand(gi->info.iccProfile.data(), profile, static_cast<Size>(gi->info.iccProfile.size()));
}
