// Images, data providers, colour spaces and colours of Core Graphics.

#include "graphics/CGInternal.h"
#include "graphics/WorkingSpace.h"
#include "imageio/ColorSyncInternal.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace cgi {

// Checks, shares and converts image pixels. An image refers to a data provider, which holds the
// bytes, and to a colour space, which may hold a profile; each has its own reference count and
// goes with its last owner. OffsetsFor32Bit decides which 32-bit layouts are accepted, for images
// and bitmap contexts alike. For drawing, CMYK images are copied to RGB, and RGB images with a
// profile are matched to sRGB by Little CMS, using transforms that are kept per profile in a table
// under one lock.
bool OffsetsFor32Bit(CGBitmapInfo info, int& offR, int& offG, int& offB, int& offA)
{
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    // The default order is treated like 32Big: neither is reversed at the end.
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big && order != kCGBitmapByteOrder32Little)
        return false;
    if (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask))
        return false; // float components and other flags are not offered
    switch (info & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast:
    case kCGImageAlphaNoneSkipLast:
        offR = 0, offG = 1, offB = 2, offA = 3;
        break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst:
    case kCGImageAlphaNoneSkipFirst:
        offA = 0, offR = 1, offG = 2, offB = 3;
        break;
    // kCGImageAlphaNone ends here too, so a 32-bit layout has to say where its fourth byte lies,
    // even if that byte is skipped.
    default:
        return false;
    }
    // A little-endian word lies reversed in memory. Alpha first, with A 0, R 1, G 2, B 3, turns
    // into B 0, G 1, R 2, A 3.
    if (order == kCGBitmapByteOrder32Little) {
        offR = 3 - offR, offG = 3 - offG, offB = 3 - offB, offA = 3 - offA;
    }
    return true;
}

} // namespace cgi

// --- Data providers ---------------------------------------------------------------

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
    CGDataProviderReleaseDataCallback releaseData)
{
    auto* provider = new CGDataProvider;
    provider->info = info;
    // The bytes are not copied. They have to stay valid until the last reference goes, when
    // releaseData, if given, receives these same three values.
    provider->data = data;
    provider->size = size;
    provider->releaseData = releaseData;
    return provider;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    if (provider)
        provider->refCount.fetch_add(1);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (!provider || provider->refCount.fetch_sub(1) != 1)
        return;
    // Runs before the delete because its arguments are read from the provider. Without a callback
    // the memory stays the business of whoever supplied it.
    if (provider->releaseData)
        provider->releaseData(provider->info, provider->data, provider->size);
    delete provider;
}

// --- Colour spaces --------------------------------------------------------------------

namespace {

CGColorSpaceRef NewSpace(CGColorSpaceModel model)
{
    auto* space = new CGColorSpace;
    space->model = model;
    return space;
}

} // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return NewSpace(kCGColorSpaceModelRGB);
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    return NewSpace(kCGColorSpaceModelMonochrome);
}

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK()
{
    return NewSpace(kCGColorSpaceModelCMYK);
}

CGColorSpaceRef CGColorSpaceCreateWithPlatformColorSpace(const void* platformColorSpaceReference)
{
    auto profile = static_cast<CMProfileRef>(const_cast<void*>(platformColorSpaceReference));
    CM2Header header {};
    // The header is judged before anything is allocated or cloned, so a refused profile needs no
    // cleanup.
    if (CMGetProfileHeader(profile, &header) != noErr)
        return nullptr;
    CGColorSpaceModel model;
    switch (header.dataColorSpace) {
    case cmRGBData:
        model = kCGColorSpaceModelRGB;
        break;
    case cmGrayData:
        model = kCGColorSpaceModelMonochrome;
        break;
    case cmCMYKData:
        model = kCGColorSpaceModelCMYK;
        break;
    default:
        return nullptr;
    }
    CGColorSpaceRef space = NewSpace(model);
    // Gives the space its own reference, which CGColorSpaceRelease closes; the caller still has to
    // close the one it passed in.
    CMCloneProfileRef(profile);
    space->profile = profile;
    return space;
}

CGColorSpaceRef CGColorSpaceCreateWithICCProfile(const QByteArray& data)
{
    CMProfileRef profile = nullptr;
    if (data.isEmpty() || CMOpenProfileFromData(&profile, data.constData(), UInt32(data.size())) != noErr)
        return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateWithPlatformColorSpace(profile);
    // Balances CMOpenProfileFromData whether or not a space was made. A space that was made lives
    // on the reference it cloned.
    CMCloseProfile(profile);
    return space;
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    if (space)
        space->refCount.fetch_add(1);
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space && space->refCount.fetch_sub(1) == 1) {
        CMCloseProfile(space->profile);
        delete space;
    }
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    return space ? space->model : kCGColorSpaceModelUnknown;
}

size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    // A null space has the unknown model and so counts 0 components.
    switch (CGColorSpaceGetModel(space)) {
    case kCGColorSpaceModelMonochrome:
        return 1;
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelCMYK:
        return 4;
    default:
        return 0;
    }
}

QByteArray CGColorSpaceCopyICCProfile(CGColorSpaceRef space)
{
    std::vector<unsigned char> bytes;
    if (!space || CMCopyProfileData(space->profile, &bytes) != noErr)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool CGColorSpaceEqualToColorSpace(CGColorSpaceRef space1, CGColorSpaceRef space2)
{
    if (space1 == space2)
        return true;
    if (!space1 || !space2 || space1->model != space2->model)
        return false;
    // Without profiles the equal models decide. A device space and one with a profile count as
    // different, whatever the profile says.
    if (!space1->profile || !space2->profile)
        return !space1->profile && !space2->profile;
    // Profiles opened separately from the same data are different objects, so their bytes are
    // compared. That copies both profiles, which the pointer test at the top spares when the two
    // spaces are one object.
    return CGColorSpaceCopyICCProfile(space1) == CGColorSpaceCopyICCProfile(space2);
}

// --- Colours ----------------------------------------------------------------------------

CGColorRef CGColorGetConstantColor(CGColorConstantName name)
{
    // Made once, on first use, and shared from then on. The constant flag makes CGColorRetain and
    // CGColorRelease leave the count alone, so no number of releases deletes it.
    static CGColor* const clear = [] {
        auto* c = new CGColor;
        c->components[3] = 0;
        c->constant = true;
        return c;
    }();
    if (name && std::strcmp(name, kCGColorClear) == 0)
        return clear;
    return nullptr;
}

CGColorRef CGColorRetain(CGColorRef color)
{
    if (color && !color->constant)
        color->refCount.fetch_add(1);
    return color;
}

void CGColorRelease(CGColorRef color)
{
    if (color && !color->constant && color->refCount.fetch_sub(1) == 1)
        delete color;
}

// --- Images --------------------------------------------------------------------------------

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
    const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent)
{
    // A decode array is refused rather than ignored, since drawing without it would show wrong
    // colours.
    if (width == 0 || height == 0 || !provider || !provider->data || decode || bitsPerComponent != 8)
        return nullptr;
    constexpr size_t kMaxSide = 1u << 20; // far beyond any picture, inside the renderer's coordinates
    if (width > kMaxSide || height > kMaxSide)
        return nullptr;
    // RGB in 32 bits may use any layout that OffsetsFor32Bit knows. RGB in 24 bits, gray in 8 and
    // CMYK in 32 need bitmapInfo to be exactly kCGImageAlphaNone. A null space has the unknown
    // model and falls through to the refusal.
    const CGColorSpaceModel model = space ? space->model : kCGColorSpaceModelUnknown;
    if (model == kCGColorSpaceModelRGB && bitsPerPixel == 32) {
        int r, g, b, a;
        if (!cgi::OffsetsFor32Bit(bitmapInfo, r, g, b, a))
            return nullptr;
    } else if (model == kCGColorSpaceModelRGB && bitsPerPixel == 24) {
        if (bitmapInfo != kCGImageAlphaNone)
            return nullptr;
    } else if (model == kCGColorSpaceModelMonochrome && bitsPerPixel == 8) {
        if (bitmapInfo != kCGImageAlphaNone)
            return nullptr;
    } else if (model == kCGColorSpaceModelCMYK && bitsPerPixel == 32) {
        if (bitmapInfo != kCGImageAlphaNone)
            return nullptr;
    } else {
        return nullptr;
    }
    const size_t rowUsed = width * (bitsPerPixel / 8);
    if (bytesPerRow < rowUsed)
        return nullptr;
    // Asked as a division so that the product in the next test cannot overflow. bytesPerRow is at
    // least rowUsed here and therefore not zero.
    if (height - 1 > (std::numeric_limits<size_t>::max() - rowUsed) / bytesPerRow)
        return nullptr;
    // The last row may end without its padding: 10 x 4 pixels of 24 bits with 32 bytes per row
    // need 3 * 32 + 30 = 126 bytes, not 128.
    if (provider->size < (height - 1) * bytesPerRow + rowUsed)
        return nullptr;

    auto* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    // References to the space and the provider are taken only once the checks have passed, so the
    // refusals above have nothing to undo. The caller keeps its own references and releases them
    // itself.
    image->space = CGColorSpaceRetain(space);
    image->bitmapInfo = bitmapInfo;
    image->provider = CGDataProviderRetain(provider);
    image->shouldInterpolate = shouldInterpolate;
    image->intent = intent;
    return image;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image)
        image->refCount.fetch_add(1);
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (!image || image->refCount.fetch_sub(1) != 1)
        return;
    CGDataProviderRelease(image->provider);
    CGColorSpaceRelease(image->space);
    delete image;
}

size_t CGImageGetWidth(CGImageRef image)
{
    return image ? image->width : 0;
}

size_t CGImageGetHeight(CGImageRef image)
{
    return image ? image->height : 0;
}

size_t CGImageGetBitsPerComponent(CGImageRef image)
{
    return image ? image->bitsPerComponent : 0;
}

size_t CGImageGetBitsPerPixel(CGImageRef image)
{
    return image ? image->bitsPerPixel : 0;
}

size_t CGImageGetBytesPerRow(CGImageRef image)
{
    return image ? image->bytesPerRow : 0;
}

CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image)
{
    return image ? image->bitmapInfo : 0;
}

CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image)
{
    return image ? CGImageAlphaInfo(image->bitmapInfo & kCGBitmapAlphaInfoMask) : kCGImageAlphaNone;
}

// Hands out the image's own reference without retaining it; a caller that needs the space for
// longer than the image has to retain it.
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image)
{
    return image ? image->space : nullptr;
}

CGImageRef CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space)
{
    if (!image || !space || CGColorSpaceGetModel(space) != CGColorSpaceGetModel(image->space))
        return nullptr;
    // Converts nothing: the new image shares the provider, and the same bytes are read as colours
    // of the other space. That is why both spaces need the same model.
    return CGImageCreate(image->width, image->height, image->bitsPerComponent, image->bitsPerPixel, image->bytesPerRow,
        space, image->bitmapInfo, image->provider, nullptr, image->shouldInterpolate, image->intent);
}

namespace cgi {

namespace {

void ReleaseOwnedPixels(void* info, const void*, size_t)
{
    // info is the vector object, while the data pointer leads only to its contents, so the vector
    // has to be deleted through info.
    delete static_cast<std::vector<unsigned char>*>(info);
}

} // namespace

CGDataProviderReleaseDataCallback ReleaseOwnedPixelsCallback()
{
    return ReleaseOwnedPixels;
}

CGImageRef CopyCMYKAsRGB(const CGImage& image)
{
    const size_t rowBytes = image.width * 4;
    // Ownership passes to the provider made below, whose last release deletes the vector.
    auto* pixels = new std::vector<unsigned char>(rowBytes * image.height);
    bool converted = false;
    // When there is no profile, or Little CMS makes no transform from it, converted stays false
    // and the plain formula further down does the work.
    if (CMProfileRef profile = image.space ? image.space->profile : nullptr) {
        cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform = sRGB ? cmsCreateTransform(CMProfileLCMSHandle(profile), TYPE_CMYK_8, sRGB,
                                             TYPE_ARGB_8, INTENT_PERCEPTUAL, 0)
                                       : nullptr;
        if (transform) {
            // The row strides are in bytes, so padding at the end of source rows is stepped over.
            // The two zeros are plane strides, which interleaved pixels do not use.
            cmsDoTransformLineStride(transform, image.Bytes(), pixels->data(), cmsUInt32Number(image.width),
                cmsUInt32Number(image.height), cmsUInt32Number(image.bytesPerRow), cmsUInt32Number(rowBytes), 0, 0);
            cmsDeleteTransform(transform);
            converted = true;
        }
        if (sRGB)
            cmsCloseProfile(sRGB);
    }
    if (!converted) {
        // Device CMYK: each of red, green and blue is what its ink and black leave.
        for (size_t y = 0; y < image.height; ++y) {
            const unsigned char* in = image.Bytes() + y * image.bytesPerRow;
            unsigned char* out = pixels->data() + y * rowBytes;
            for (size_t x = 0; x < image.width; ++x, in += 4, out += 4) {
                // With C 0, M 128, Y 255 and K 51, white is 204: red is 255 * 204 / 255 = 204,
                // green 127 * 204 / 255 = 101 rounded down, and blue 0.
                const unsigned white = 255u - in[3];
                out[1] = UInt8((255u - in[0]) * white / 255u);
                out[2] = UInt8((255u - in[1]) * white / 255u);
                out[3] = UInt8((255u - in[2]) * white / 255u);
            }
        }
    }
    CGDataProviderRef provider = CGDataProviderCreateWithData(pixels, pixels->data(), pixels->size(), ReleaseOwnedPixels);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // The first byte of each pixel is left at 0 by both conversions, so the image has to be
    // declared as skipping it; read as alpha it would make the picture transparent.
    CGImageRef copy = CGImageCreate(image.width, image.height, 8, 32, rowBytes, rgb, kCGImageAlphaNoneSkipFirst,
        provider, nullptr, image.shouldInterpolate, image.intent);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return copy;
}

bool NeedsMatchForDrawing(const CGImage& image, CGColorSpaceRef destination)
{
    // Device RGB has no profile to match from, and gray images are drawn without matching even if
    // they carry one.
    if (!image.space || !image.space->profile || image.space->model != kCGColorSpaceModelRGB)
        return false;
    if (destination == image.space)
        return false;
    // A destination that is null or has no profile still calls for a match; one with the same
    // profile takes the pixels as they are.
    return !(destination && destination->profile && CGColorSpaceEqualToColorSpace(destination, image.space));
}

} // namespace cgi

// --- Matching to the working space -------------------------------------------------------------

namespace {

// The transforms of one profile to sRGB, one per pixel layout, made on first
// use; `identity` when the profile renders as sRGB does, within one level.
struct WorkingSpaceMatch {
    cmsHPROFILE source { nullptr };
    cmsHPROFILE sRGB { nullptr };
    bool identity { false };
    std::map<cmsUInt32Number, cmsHTRANSFORM> transforms;

    ~WorkingSpaceMatch()
    {
        // Transforms go before the profiles they were made from. Entries can be null, because
        // TransformLocked keeps failed attempts too.
        for (auto& entry : transforms)
            if (entry.second)
                cmsDeleteTransform(entry.second);
        if (source)
            cmsCloseProfile(source);
        if (sRGB)
            cmsCloseProfile(sRGB);
    }
};

// Transforms made without Little CMS's one-pixel cache may run on several
// threads at once; making them, and the table, go under one lock.
std::mutex gMatchLock;
std::map<QByteArray, std::shared_ptr<WorkingSpaceMatch>>& MatchTable()
{
    // Held through a pointer that is never deleted, so the table remains usable while other static
    // objects are destroyed at exit.
    static auto* table = new std::map<QByteArray, std::shared_ptr<WorkingSpaceMatch>>;
    return *table;
}
constexpr std::size_t kMaxKeptProfiles = 32;
// Little CMS leaves the alpha byte of its output unwritten unless told to copy it. Images with
// alpha depend on that copy, and so does the identity check in MatchFor.
constexpr cmsUInt32Number kMatchFlags = cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA;

// The caller has to hold gMatchLock, as the map may grow here. A null transform is stored as well,
// so a format that Little CMS refused is not tried again.
cmsHTRANSFORM TransformLocked(WorkingSpaceMatch& match, cmsUInt32Number format)
{
    auto found = match.transforms.find(format);
    if (found != match.transforms.end())
        return found->second;
    cmsHTRANSFORM transform
        = cmsCreateTransform(match.source, format, match.sRGB, TYPE_ARGB_8, INTENT_PERCEPTUAL, kMatchFlags);
    match.transforms.emplace(format, transform);
    return transform;
}

// The match of the profile `bytes`; null when Little CMS cannot take it.
std::shared_ptr<WorkingSpaceMatch> MatchFor(const QByteArray& bytes)
{
    const std::lock_guard<std::mutex> lock(gMatchLock);
    auto& table = MatchTable();
    if (auto found = table.find(bytes); found != table.end())
        return found->second;
    auto match = std::make_shared<WorkingSpaceMatch>();
    match->source = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    match->sRGB = cmsCreate_sRGBProfile();
    // The pixel formats used here are RGB, so a profile for another kind of data is turned away.
    // The lock stays held throughout; a second thread asking for the same profile waits and then
    // finds the finished match.
    cmsHTRANSFORM probe = match->source && match->sRGB && cmsGetColorSpace(match->source) == cmsSigRgbData
        ? TransformLocked(*match, TYPE_ARGB_8)
        : nullptr;
    if (!probe) {
        match.reset();
    } else {
        // A cube of 6 x 6 x 6 colours: each comes back within a level of
        // itself from a profile that is sRGB in all but name.
        std::vector<UInt8> in, out(216 * 4);
        // Each channel takes the levels 0, 51, 102, 153, 204 and 255, which makes 216 pixels, or
        // 864 bytes, in each buffer.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    in.insert(in.end(), { 0xFF, UInt8(r * 51), UInt8(g * 51), UInt8(b * 51) });
        cmsDoTransform(probe, in.data(), out.data(), 216);
        match->identity = true;
        // Alpha bytes are compared too and come back as 0xFF because the transform copies them.
        // One channel going from 102 to 104 is enough to end the loop with identity false.
        for (std::size_t i = 0; i < in.size() && match->identity; ++i)
            match->identity = std::abs(int(in[i]) - int(out[i])) <= 1;
    }
    if (table.size() >= kMaxKeptProfiles)
        table.clear(); // matches in use live on with their users
    // A null match is stored as well, so a profile that was refused is not opened again until the
    // table is cleared. Clearing comes before this line so that the new entry stays.
    table.emplace(bytes, match);
    return match;
}

// Little CMS's layout of the image's pixels; 0 for one it is not given.
cmsUInt32Number LayoutOf(const CGImage& image)
{
    if (image.bitsPerPixel == 24)
        return TYPE_RGB_8;
    int r, g, b, a;
    if (image.bitsPerPixel != 32 || !cgi::OffsetsFor32Bit(image.bitmapInfo, r, g, b, a))
        return 0;
    // With the fourth byte in front, red at 1 means ARGB; otherwise red is at 3, which is RGBA
    // reversed. A skipped byte counts as alpha here, since only its place matters.
    if (a == 0)
        return r == 1 ? TYPE_ARGB_8 : TYPE_ABGR_8;
    // With the fourth byte last, red is at 0 for RGBA or at 2 for ARGB reversed.
    return r == 0 ? TYPE_RGBA_8 : TYPE_BGRA_8;
}

} // namespace

CGImageRef CGImageCreateCopyMatchedToWorkingSpace(CGImageRef image)
{
    // The caller receives a reference to release in each case with a non-null image: where no
    // conversion is needed or possible, that is the original, retained.
    if (!image || !image->space || !image->space->profile || image->space->model != kCGColorSpaceModelRGB)
        return CGImageRetain(image);
    const cmsUInt32Number layout = LayoutOf(*image);
    const QByteArray bytes = CGColorSpaceCopyICCProfile(image->space);
    std::shared_ptr<WorkingSpaceMatch> match = layout && !bytes.isEmpty() ? MatchFor(bytes) : nullptr;
    if (!match || match->identity)
        return CGImageRetain(image);
    cmsHTRANSFORM transform = nullptr;
    {
        // The lock covers finding or making the transform, not the conversion, so large images do
        // not hold up other threads. The shared pointer in match keeps the transform alive if the
        // table is cleared meanwhile.
        const std::lock_guard<std::mutex> lock(gMatchLock);
        transform = TransformLocked(*match, layout);
    }
    if (!transform)
        return CGImageRetain(image);

    const size_t rowBytes = image->width * 4;
    std::vector<unsigned char>* pixels = nullptr;
    // If there is no memory for the copy, the image is returned unmatched and nothing is thrown to
    // the drawing code.
    try {
        pixels = new std::vector<unsigned char>(rowBytes * image->height);
    } catch (const std::bad_alloc&) {
        return CGImageRetain(image);
    }
    cmsDoTransformLineStride(transform, image->Bytes(), pixels->data(), cmsUInt32Number(image->width),
        cmsUInt32Number(image->height), cmsUInt32Number(image->bytesPerRow), cmsUInt32Number(rowBytes), 0, 0);
    // Whatever the source layout, the output is ARGB. What carries over is the kind of alpha:
    // straight stays straight and premultiplied stays premultiplied, now with the alpha byte
    // first.
    CGBitmapInfo info = kCGImageAlphaNoneSkipFirst;
    switch (image->bitmapInfo & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaFirst:
    case kCGImageAlphaLast:
        info = kCGImageAlphaFirst;
        break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaPremultipliedLast:
        info = kCGImageAlphaPremultipliedFirst;
        break;
    default:
        // A skipped source byte may hold anything, and 24-bit pixels have none to copy, so the
        // first byte is given a defined value.
        for (size_t i = 0; i < pixels->size(); i += 4)
            (*pixels)[i] = 0xFF;
        break;
    }
    // The provider owns the pixels from here on, so its release below frees them if no image was
    // made.
    CGDataProviderRef provider
        = CGDataProviderCreateWithData(pixels, pixels->data(), pixels->size(), cgi::ReleaseOwnedPixelsCallback());
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef copy = CGImageCreate(image->width, image->height, 8, 32, rowBytes, rgb, info, provider, nullptr,
        image->shouldInterpolate, image->intent);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return copy ? copy : CGImageRetain(image);
}

CGDataProviderRef CGImageGetDataProvider(CGImageRef image)
{
    return image ? image->provider : nullptr;
}

// The pointer is borrowed: it stays valid while someone holds the provider, or an image that
// refers to it.
const void* CGDataProviderGetBytePtr(CGDataProviderRef provider)
{
    return provider ? provider->data : nullptr;
}
