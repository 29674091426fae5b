#include "imaging/ImageScaling.h"

#include "imageio/ImageCodecs.h"
#include "imaging/Resampler.h"

#include <mutex>

namespace {

// Rows of 32-bit pixels through the resampler's row interface, each byte a
// channel of its own (the pixel order does not matter).
bool ResampleRows(const UInt32* src, int srcWidth, int srcHeight, UInt32* dst, int dstWidth, int dstHeight)
{
    scale* state = initScale(kScaleLinear, kScaleLinear, 4, srcWidth, dstWidth, srcHeight, dstHeight);
    if (!state)
        return false;
    auto row = [](const UInt32* base, int width, int y) {
        return reinterpret_cast<unsigned char*>(const_cast<UInt32*>(base + std::size_t(y) * std::size_t(width)));
    };
    int sourceRow = 0;
    for (int y = 0; y < dstHeight; ++y) {
        for (;;) {
            const int fed = sourceRow < srcHeight ? sourceRow : srcHeight - 1;
            const int result = doScale(row(src, srcWidth, fed), row(dst, dstWidth, y), state);
            if (result != 1)
                ++sourceRow;
            if (result != 0)
                break;
        }
    }
    finishScale(state);
    return true;
}

} // namespace

void InstallReaderScaler()
{
    static std::once_flag once;
    std::call_once(once, [] { SetImageScaler(ResampleRows); });
}
