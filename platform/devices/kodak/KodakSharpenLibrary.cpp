// The sharpening library: an unsharp mask on the lightness of 48-bit Lab
// data (the first of the three samples of each pixel). Filter parameters:
// radius in tenths of a pixel (0-20), amount in percent (0-100), threshold
// in lightness levels of 0-255. A radius or amount of 0 leaves the data as
// it is.

#include "devices/kodak/KodakInternal.h"
#include "devices/kodak/KodakLibraries.h"

#include "base/MacErrors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Sharpens one channel of 16-bit image data by adding back a share of the difference between each
// sample and its Gaussian blur, and offers this as a set of entry points looked up by name.
// Callers obtain a library handle, create a filter under it, ask how much scratch room a rectangle
// needs, then run the strip call, which copies input to output and sharpens plane 0 there. Live
// handles are kept in two sets under one mutex, and calls check a filter handle against its set
// before reading it.
void UnsharpMaskPlane(UInt16* base, int width, int height, std::ptrdiff_t pixelStep, std::ptrdiff_t rowStep,
    double sigma, double amount, double threshold, float* scratch)
{
    // A zero sigma would divide by zero in the kernel, and a zero amount would change nothing, so
    // both leave the plane as it is.
    if (width <= 0 || height <= 0 || sigma <= 0 || amount <= 0)
        return;
    // Three sigmas hold nearly all of the Gaussian's weight. Sigma 2.0 gives radius 6 and 13
    // weights; sigma 0.1 is raised to radius 1 and 3 weights.
    const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<float> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[std::size_t(i + radius)] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
    // The weights must add up to 1, or flat areas would get a blurred value unlike their own and
    // be brightened or darkened.
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    const std::size_t w = std::size_t(width);
    // Scratch holds two float planes of width x height one after the other: the row pass, then the
    // finished blur.
    float* horizontal = scratch;
    float* blurred = scratch + w * std::size_t(height);
    auto sample = [&](int x, int y) -> UInt16& { return base[y * rowStep + x * pixelStep]; };
    // Edges repeat the outermost sample.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[std::size_t(i + radius)] * sample(std::clamp(x + i, 0, width - 1), y);
            horizontal[std::size_t(y) * w + std::size_t(x)] = acc;
        }
    // The column pass reads the row pass's results. Two one-dimensional passes equal the full
    // two-dimensional Gaussian, at 2 x 13 instead of 13 x 13 products a sample for radius 6.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc = 0;
            for (int i = -radius; i <= radius; ++i)
                acc += kernel[std::size_t(i + radius)] * horizontal[std::size_t(std::clamp(y + i, 0, height - 1)) * w
                                                                     + std::size_t(x)];
            blurred[std::size_t(y) * w + std::size_t(x)] = acc;
        }
    // Samples are overwritten only now that the whole blur is done, so no sharpened value can feed
    // into a neighbour's blur.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            UInt16& s = sample(x, y);
            const double difference = s - blurred[std::size_t(y) * w + std::size_t(x)];
            // Small differences, mostly noise, stay untouched. With threshold 514, a sample of
            // 30000 over a blur of 29700 is kept.
            if (std::fabs(difference) <= threshold)
                continue;
            // With amount 0.5, a sample of 30000 over a blur of 29000 becomes 30500. Clamping
            // keeps overshoot at strong edges from wrapping round in 16 bits.
            s = static_cast<UInt16>(std::clamp(std::lround(s + amount * difference), 0L, 65535L));
        }
}

struct KPDCSharpenOpaqueRef {
    int unused { 0 };
};
// The parameters stay in the caller's units and are converted when a strip is run: radius 15
// becomes sigma 1.5, amount 50 becomes 0.5.
struct KPDCSharpenOpaqueFilter {
    KPDCRect rect;
    SInt32 radius { 0 };
    SInt32 amount { 0 };
    SInt32 threshold { 0 };
};

namespace {

// Guards both sets below; a handle is valid only while its set contains it.
std::mutex gSharpenMutex;
std::set<KPDCSharpenRef> gSharpenLibraries;
std::set<KPDCSharpenFilter> gSharpenFilters;

// Compares the pointer's value without following it, so null or an unknown handle simply gives
// false.
bool LiveFilter(KPDCSharpenFilter filter)
{
    std::lock_guard lock(gSharpenMutex);
    return gSharpenFilters.count(filter) > 0;
}

bool ValidRect(const KPDCRect* rect)
{
    // The area is worked out in 64 bits and may reach 2^28 pixels, for example 16384 x 16384. That
    // bound also keeps the byte counts given to callers within 32 bits.
    return rect && rect->top >= 0 && rect->left >= 0 && rect->bottom > rect->top && rect->right > rect->left
        && std::int64_t(rect->bottom - rect->top) * (rect->right - rect->left) <= (std::int64_t(1) << 28);
}

bool ValidLayout(const KPDCPixelLayout* layout, const KPDCRect& rect)
{
    // Steps must be even because the mask walks the plane in UInt16 units, half the byte steps.
    return layout && layout->planes == 3 && layout->bitsPerSample == 16 && layout->pixelBytes > 0
        && layout->pixelBytes % 2 == 0 && layout->rowBytes % 2 == 0
        && layout->rows >= rect.bottom - rect.top && layout->columns >= rect.right - rect.left && layout->plane[0]
        && layout->plane[1] && layout->plane[2];
}

std::size_t ScratchBytes(const KPDCRect& rect)
{
    // Must match the two float planes UnsharpMaskPlane uses: 8 bytes a pixel, so 2^31 at the
    // largest permitted rectangle.
    return 2 * sizeof(float) * std::size_t(rect.bottom - rect.top) * std::size_t(rect.right - rect.left);
}

KPDCError KPDCSharpenInitializeLibrary(SInt32, KPDCSharpenRef* library)
{
    if (!library)
        return paramErr;
    auto* made = new KPDCSharpenOpaqueRef;
    std::lock_guard lock(gSharpenMutex);
    gSharpenLibraries.insert(made);
    *library = made;
    return kKPDCNoErr;
}

KPDCError KPDCSharpenTerminateLibrary(KPDCSharpenRef* library)
{
    if (!library)
        return paramErr;
    std::lock_guard lock(gSharpenMutex);
    // Erasing comes first and doubles as the validity check. A second call with the same variable
    // passes null, which is not in the set, and gets paramErr.
    if (!gSharpenLibraries.erase(*library))
        return paramErr;
    delete *library;
    *library = nullptr;
    return kKPDCNoErr;
}

KPDCError KPDCSharpenCreateSharpenFilter(KPDCSharpenRef library, KPDCSharpenFilter* filter,
    const KPDCRect* rect, SInt32, SInt32 radius, SInt32 amount, SInt32 threshold, SInt32)
{
    if (!filter || !ValidRect(rect) || radius < 0 || radius > 20 || amount < 0 || amount > 100 || threshold < 0
        || threshold > 255)
        return paramErr;
    std::lock_guard lock(gSharpenMutex);
    // Checked under the same lock as the insertion, so the library cannot be terminated in
    // between.
    if (!gSharpenLibraries.count(library))
        return paramErr;
    auto* made = new KPDCSharpenOpaqueFilter { *rect, radius, amount, threshold };
    gSharpenFilters.insert(made);
    *filter = made;
    return kKPDCNoErr;
}

KPDCError KPDCSharpenReleaseFilter(KPDCSharpenFilter* filter)
{
    if (!filter)
        return paramErr;
    std::lock_guard lock(gSharpenMutex);
    if (!gSharpenFilters.erase(*filter))
        return paramErr;
    delete *filter;
    *filter = nullptr;
    return kKPDCNoErr;
}

KPDCError KPDCSharpenGetBufferSizes(KPDCSharpenFilter filter, const KPDCRect* rect, UInt32* inputBytes,
    UInt32* scratchBytes, UInt32* outputBytes)
{
    if (!LiveFilter(filter) || !ValidRect(rect) || !scratchBytes)
        return paramErr;
    // Sizes depend on the rectangle alone. Three 16-bit samples make 6 bytes a pixel: 100 x 50
    // pixels need 30000 bytes each for input and output, and 40000 for scratch.
    const std::size_t pixels = std::size_t(rect->bottom - rect->top) * std::size_t(rect->right - rect->left);
    if (inputBytes)
        *inputBytes = static_cast<UInt32>(pixels * 6);
    *scratchBytes = static_cast<UInt32>(ScratchBytes(*rect));
    if (outputBytes)
        *outputBytes = static_cast<UInt32>(pixels * 6);
    return kKPDCNoErr;
}

KPDCError KPDCSharpenSetStripRects(KPDCSharpenFilter filter, const KPDCRect* rect, KPDCRect* strip)
{
    if (!LiveFilter(filter) || !ValidRect(rect) || !strip)
        return paramErr;
    // The whole rectangle is one strip.
    *strip = *rect;
    return kKPDCNoErr;
}

KPDCError KPDCSharpenStrip(KPDCSharpenFilter filter, void* scratch, const KPDCRect* rect,
    const KPDCPixelLayout* output, const KPDCPixelLayout* input)
{
    if (!LiveFilter(filter) || !scratch || !ValidRect(rect) || !ValidLayout(output, *rect)
        || !ValidLayout(input, *rect))
        return paramErr;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // The same layout object means sharpening in place. Otherwise all three planes are copied,
    // since the mask changes only plane 0 and the other two must still reach the output.
    if (input != output) {
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Addresses are worked out in bytes for each side, so input and output may
                    // differ in pixel and row steps, such as interleaved against planar.
                    const auto* from = static_cast<const char*>(input->plane[plane]) + std::ptrdiff_t(y) * input->rowBytes
                        + std::ptrdiff_t(x) * input->pixelBytes;
                    auto* to = static_cast<char*>(output->plane[plane]) + std::ptrdiff_t(y) * output->rowBytes
                        + std::ptrdiff_t(x) * output->pixelBytes;
                    if (from != to)
                        std::memmove(to, from, 2);
                }
    }
    // The copy works on bytes, but the mask reads and writes through a UInt16 pointer, which needs
    // an aligned start.
    if (reinterpret_cast<std::uintptr_t>(output->plane[0]) % alignof(UInt16) != 0)
        return paramErr;
    // One lightness level of 0-255 is 257 of the 16-bit samples.
    UnsharpMaskPlane(static_cast<UInt16*>(output->plane[0]), width, height, output->pixelBytes / 2,
        output->rowBytes / 2, filter->radius / 10.0, filter->amount / 100.0, filter->threshold * 257.0,
        static_cast<float*>(scratch));
    return kKPDCNoErr;
}

// The filter carries no attributes of its own.
KPDCError KPDCSharpenGetAttributeInfo(KPDCSharpenFilter, UInt16, SInt32*, UInt32*)
{
    return kKPDCNoSuchAttributeErr;
}
KPDCError KPDCSharpenGetAttributeValue(KPDCSharpenFilter, UInt16, UInt32*, void*)
{
    return kKPDCNoSuchAttributeErr;
}
KPDCError KPDCSharpenSetAttributeValue(KPDCSharpenFilter, UInt16, SInt32, UInt32, const void*)
{
    return kKPDCNoSuchAttributeErr;
}

} // namespace

// Returns the entry point with exactly this name, or null when there is none. The caller must cast
// the pointer back to the function's own signature before calling it.
void* KodakSharpenLibrarySymbol(const std::string& name)
{
// Takes the text key from the function's identifier itself, so renaming a function also changes
// the name it is found under.
#define KODAK_SHARPEN_ENTRY(entry) { #entry, reinterpret_cast<void*>(&entry) }
    static const std::map<std::string, void*> table {
        KODAK_SHARPEN_ENTRY(KPDCSharpenInitializeLibrary),
        KODAK_SHARPEN_ENTRY(KPDCSharpenTerminateLibrary),
        KODAK_SHARPEN_ENTRY(KPDCSharpenCreateSharpenFilter),
        KODAK_SHARPEN_ENTRY(KPDCSharpenReleaseFilter),
        KODAK_SHARPEN_ENTRY(KPDCSharpenGetBufferSizes),
        KODAK_SHARPEN_ENTRY(KPDCSharpenSetStripRects),
        KODAK_SHARPEN_ENTRY(KPDCSharpenStrip),
        KODAK_SHARPEN_ENTRY(KPDCSharpenGetAttributeInfo),
        KODAK_SHARPEN_ENTRY(KPDCSharpenGetAttributeValue),
        KODAK_SHARPEN_ENTRY(KPDCSharpenSetAttributeValue),
    };
#undef KODAK_SHARPEN_ENTRY
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}
