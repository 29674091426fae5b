/*
 * Copies pixels between 32-bit worlds and tightly packed buffers. Each conversion checks its
 * pointers, opens the world with a PixelWorldAccess, which locks the pixels and restores their
 * state when the scope ends, and then walks the rows. Four-channel copies move raw words
 * unchanged, while RGB ones go through host-order words so that the shifts pick the same channel
 * on every host. Writing RGB or 16-bit samples shares one template that works in row bands; the
 * 16-bit function also makes the world it fills.
 */
#include "imaging/PixelBuffers.h"

#include "foundation/Messages.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "imaging/RowBands.h"

#include "base/MacErrors.h"
#include "graphics/QDOffscreen.h"

#include <atomic>
#include <cstddef>

namespace {

constexpr short kOffscreenMessages = 4101;
constexpr short kConversionMessages = 4106;

std::size_t pixelIndex(const theGworldInfoStruct& info, int x, int y)
{
    // Counts pixels in the packed buffer, so it must not index the world, whose rows may be longer
    // than the width. With width 100, x 5 and y 2 give 205, byte 615 of an RGB buffer. Widening
    // before the multiplication keeps large sizes from overflowing int.
    return std::size_t(y) * std::size_t(info.width) + std::size_t(x);
}

void worldToRGB(const theGworldInfoStruct& info, unsigned char* buffer)
{
    for (int y = 0; y < info.height; ++y) {
        const UInt32* row = pixelRow(info, y);
        for (int x = 0; x < info.width; ++x) {
            const UInt32 pixel = loadPixel(row + x);
            unsigned char* out = buffer + pixelIndex(info, x, y) * 3;
            // Each cast keeps the low eight bits: 0xFF102030 gives 0x10, 0x20 and 0x30, and alpha
            // drops out.
            out[0] = static_cast<unsigned char>(pixel >> 16);
            out[1] = static_cast<unsigned char>(pixel >> 8);
            out[2] = static_cast<unsigned char>(pixel);
        }
    }
}

bool convertWorldToRGB(GWorldPtr world, unsigned char* buffer)
{
    if (!buffer) {
        DisplayNormalMessage(kOffscreenMessages, 1);
        return false;
    }
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 2);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    worldToRGB(info, buffer);
    return true;
}

// Writes red, green and blue from the buffer (`step` bytes a sample, the
// first of them taken); each pixel keeps its alpha.
// `before`, when given, runs on each band's rows of the buffer first; the
// band is written only when it answers 0, and the first error it answers
// goes into `beforeError` (false is answered then).
template <std::size_t step>
bool convertSamplesToWorld(const unsigned char* buffer, GWorldPtr world,
    const std::function<OSErr(long first, long last)>* before = nullptr, OSErr* beforeError = nullptr)
{
    if (!buffer) {
        DisplayNormalMessage(kOffscreenMessages, 1);
        return false;
    }
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 2);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    // In bands of rows on the worker pool; each band writes its own rows.
    std::atomic<OSErr> failed { noErr };
    // The lambda captures locals by reference and the error is read straight after, so every band
    // must have finished when RunInRowBands returns. Bands may run at the same time, hence the
    // atomic.
    RunInRowBands(info.height, [&](long first, long last) {
        if (before) {
            const OSErr error = (*before)(first, last);
            OSErr none = noErr;
            if (error != noErr) {
                // Succeeds only while failed is still noErr, so the earliest error in time is
                // kept, whichever rows it came from. Other bands carry on, and a failed call can
                // leave the world partly written.
                failed.compare_exchange_strong(none, error);
                return;
            }
        }
        for (int y = int(first); y < int(last); ++y) {
            UInt32* row = pixelRow(info, y);
            for (int x = 0; x < info.width; ++x) {
                // With step 2, pixel 205 starts at byte 205 * 3 * 2 = 1230, and in[0], in[2] and
                // in[4] are the high bytes of its samples.
                const unsigned char* in = buffer + pixelIndex(info, x, y) * 3 * step;
                const UInt32 alpha = loadPixel(row + x) & kAlphaMask;
                storePixel(row + x, alpha | (UInt32(in[0]) << 16) | (UInt32(in[step]) << 8) | UInt32(in[2 * step]));
            }
        }
    });
    // beforeError is left alone on success and on the early returns above, so the caller should
    // set it beforehand.
    if (failed.load() != noErr && beforeError)
        *beforeError = failed.load();
    return failed.load() == noErr;
}

bool convertRGBToWorld(const unsigned char* buffer, GWorldPtr world)
{
    return convertSamplesToWorld<1>(buffer, world);
}

} // namespace

bool convertGWorldToDotSeqHandle4Channels(GWorldPtr world, Handle buffer)
{
    // A handle can be non-null while its master pointer is null, so both levels are tested.
    if (!world || !buffer || !*buffer) {
        DisplayNormalMessage(kConversionMessages, 1);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    UInt32* out = reinterpret_cast<UInt32*>(*buffer);
    for (int y = 0; y < info.height; ++y) {
        const UInt32* row = pixelRow(info, y);
        for (int x = 0; x < info.width; ++x)
            storeRawPixel(out + pixelIndex(info, x, y), loadRawPixel(row + x));
    }
    return true;
}

bool convertDotSeqBuffer4ChannelsToGworld(UInt32* buffer, GWorldPtr world)
{
    if (!buffer) {
        DisplayNormalMessage(kOffscreenMessages, 1);
        return false;
    }
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 2);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    for (int y = 0; y < info.height; ++y) {
        UInt32* row = pixelRow(info, y);
        for (int x = 0; x < info.width; ++x)
            storeRawPixel(row + x, loadRawPixel(buffer + pixelIndex(info, x, y)));
    }
    return true;
}

bool convertGWorldToDotSeqHandle(GWorldPtr world, Handle buffer)
{
    if (!world || !buffer || !*buffer) {
        DisplayNormalMessage(kConversionMessages, 1);
        return false;
    }
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    worldToRGB(info, reinterpret_cast<unsigned char*>(*buffer));
    return true;
}

bool convertGWorldToDKC(GWorldPtr world, unsigned char* buffer)
{
    return convertWorldToRGB(world, buffer);
}

bool convertDKCtoGworld2(unsigned char* buffer, GWorldPtr world)
{
    return convertRGBToWorld(buffer, world);
}

bool convertDKCtoGworld3(unsigned char* buffer, GWorldPtr world)
{
    return convertRGBToWorld(buffer, world);
}

bool convertDKCtoGworld4Sepia(unsigned char* buffer, GWorldPtr world)
{
    return convertRGBToWorld(buffer, world);
}

short myConvert16bitBufferToGWorld(GWorldPtr& result, unsigned char* data, long width, long height)
{
    return myConvert16bitBufferToGWorld(result, data, width, height, nullptr);
}

short myConvert16bitBufferToGWorld(GWorldPtr& result, unsigned char* data, long width, long height,
    const std::function<OSErr(long first, long last)>* beforeRows, OSErr* beforeError)
{
    // A world's bounds are 16-bit.
    constexpr long kLargestSide = 32767;
    // Tested before the casts to SInt16 below, where 40000 would turn into a negative side.
    if (!data || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return -1;

    // Not erased: the pixels keep the fresh world's alpha.
    Rect bounds = { 0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width) };
    // Kept local until the end, so result is untouched on every failure.
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world)
        return -1;
    protectTheGworld(world);
    // The most significant byte of every sample, read where it is.
    if (!convertSamplesToWorld<2>(data, world, beforeRows, beforeError)) {
        // The caller never sees this world, so it has to be disposed here, whether some bands were
        // written or not.
        myDisposeGWorld(world, false);
        return -1;
    }
    result = world;
    return 0;
}
