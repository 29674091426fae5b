#pragma once
// The codec registry: one decoder per image format, chosen from the file's
// first bytes (never from its name), each working on a plain memory buffer.
//
//   JPEG   libjpeg-turbo: DCT-scaled decodes (1/8 to 8/8), grey, CMYK, the
//          ICC profile of the APP2 markers, the JFIF density;
//   PNG    libpng: palettes, tRNS, 16 bits read as 8, iCCP, pHYs;
//   TIFF   libtiff: image 0, its resolution and ICC profile;
//   raw    LibRaw: CR2, CRW, NEF, DCR (and DNG) at full or half size, or the
//          preview the camera stored; TIFF-shaped raws come here, plain TIFFs
//          go to libtiff;
//   PICT   the graphics layer's picture reader;
//   PSD    our own: the composite of grey, RGB and CMYK files of 8, 16 and
//          32 bits per channel, with alpha, resolution and profile;
//   TARGA  our own: types 2, 3, 10 and 11. TARGA has no mark of its own: a
//          file is taken for one when its footer says so, or when its header
//          is consistent and agrees with the file's size; it is tried last.
//
// The encoders that write these formats are in ImageEncoding.h.
//
// Every decoder checks the sizes a header claims against a fixed pixel
// budget before it allocates (memFullErr, -108) and turns every library
// error into a status: damaged or truncated data never crashes and never
// yields an image.

#include "base/ByteOrder.h"
#include "base/MacTypes.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Statuses of the decoders besides memFullErr (-108) and paramErr (-50).
enum : OSErr {
    noCodecErr = -8961,      // no codec reads the bytes
    codecBadDataErr = -8969, // the data are damaged or cut off
};

enum class ImageFormat { kUnknown, kJPEG, kPNG, kTIFF, kCameraRaw, kPICT, kPSD, kTGA };

// The format of the bytes at `data` (kUnknown for anything we do not read).
ImageFormat DetectImageFormat(const UInt8* data, std::size_t size);

// The colour model of the samples stored in the file.
enum class ImageColorModel { kGray, kRGB, kCMYK };

// Largest image (pixels) a decoder allocates: 1 GB of 32-bit pixels.
inline constexpr std::size_t kImagePixelBudget = std::size_t(1) << 28;

// What a file says about its first image, read without decoding pixels.
struct ImageInfo {
    ImageFormat format { ImageFormat::kUnknown };
    int width { 0 };                   // natural size, as stored (before any orientation)
    int height { 0 };
    bool hasAlpha { false };
    ImageColorModel model { ImageColorModel::kRGB };
    double xDpi { 0 };                 // 0: the file records no resolution
    double yDpi { 0 };
    int orientation { 0 };             // EXIF orientation a codec knows of itself (camera raw); 0 otherwise
    std::vector<UInt8> iccProfile;     // the embedded profile's bytes; empty without one
};

// How the pixels of a decode are laid out.
enum class PixelOrder {
    kMemoryARGB, // bytes alpha, red, green, blue: a GWorld's pixels, a CGImage with kCGImageAlphaFirst
    kHostWords,  // host-order 32-bit words, alpha in bits 24-31, blue in 0-7
};

struct DecodeRequest {
    PixelOrder order { PixelOrder::kMemoryARGB };
    // A JPEG is decoded at the smallest DCT scale whose size is not below
    // this (0 x 0: full size). Other formats decode at full size.
    int minWidth { 0 };
    int minHeight { 0 };
    // 2: half size, each side halved and rounded down (the DCT scale 1/2 for
    // a JPEG, LibRaw's half size for a raw, a 2 x 2 box for the others).
    int subsample { 1 };
    // Camera raw: the preview the camera stored instead of the raw data.
    bool embeddedPreview { false };
    // A decode larger than this is refused with pictureDataErr (0: no limit
    // besides the budget). The picture reader passes the size its image
    // description gives.
    int maxWidth { 0 };
    int maxHeight { 0 };
    // Only the header: `info` is filled, no pixels are decoded.
    bool headerOnly { false };
};

// Pixel memory that is not zeroed when it grows: every decoder writes each
// pixel, and a fresh buffer of a photograph's size costs a pass of its own.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelBuffer = std::vector<UInt32, UninitializedAllocator<UInt32>>;

struct DecodedImage {
    ImageInfo info;                    // of the file's first image
    int width { 0 };                   // of the pixels below
    int height { 0 };
    PixelBuffer pixels;                // width x height, in the requested order; opaque pixels have alpha 0xFF
};

// Reads the header of the first image: noErr, or the codec's status
// (noCodecErr for an unknown format, memFullErr over the budget).
OSErr ReadImageInfo(const UInt8* data, std::size_t size, ImageInfo& info);

// Decodes the first image. Grey becomes red = green = blue; CMYK is turned
// into RGB by the conversion below. On failure `out` is left empty.
OSErr DecodeImage(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);

// The plain-buffer decoders the registry dispatches to (the picture reader
// calls the JPEG and PNG ones for the images inside pictures).
OSErr DecodeJPEG(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
OSErr DecodePNG(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
OSErr DecodeTIFF(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
OSErr DecodeCameraRaw(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
OSErr DecodePSD(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
OSErr DecodeTGA(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);
// The TARGA test of DetectImageFormat.
bool LooksLikeTGA(const UInt8* data, std::size_t size);

// The stored thumbnail of a camera raw file (its embedded preview): noErr
// with the preview decoded, or an error when the file has none.
OSErr DecodeCameraRawPreview(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out);

// The CMYK samples of a whole image (0 = no ink; `count` pixels, four bytes
// each) to opaque RGB pixels in `order`; `out` may be the samples' own
// memory (converted in place). With a CMYK conversion installed (the imaging
// library installs one that goes through the embedded profile when embedded
// profiles are applied, else through the user's default CMYK profile when
// one is set) that one is used; otherwise, and when it declines, the plain
// formula R = (255 - C)(255 - K) / 255 and so on.
using CMYKToRGBConverter = bool (*)(const UInt8* cmyk, std::size_t count, const std::vector<UInt8>& embeddedProfile,
    UInt32* out, PixelOrder order);
void SetCMYKToRGBConverter(CMYKToRGBConverter converter);
void ConvertCMYKToRGB(const UInt8* cmyk, std::size_t count, const std::vector<UInt8>& embeddedProfile, UInt32* out,
    PixelOrder order);

// Halves a decode with a 2 x 2 box (each side rounded down); a side of one
// pixel stays one pixel.
void HalveDecodedImage(DecodedImage& image);

// Scales a decode to width x height (both at least 1) with the scaler the
// imaging library installs (its resampler: a box average when shrinking).
// paramErr when none is installed, memFullErr when memory runs out.
using ImageScaler = bool (*)(const UInt32* src, int srcWidth, int srcHeight, UInt32* dst, int dstWidth,
    int dstHeight);
void SetImageScaler(ImageScaler scaler);
OSErr ScaleDecodedImage(DecodedImage& image, int width, int height);

// A pixel in the requested order from its four components.
inline UInt32 PackPixel(UInt32 a, UInt32 r, UInt32 g, UInt32 b, PixelOrder order)
{
    const UInt32 word = (a << 24) | (r << 16) | (g << 8) | b;
    return order == PixelOrder::kHostWords ? word : HostToBig(word);
}
