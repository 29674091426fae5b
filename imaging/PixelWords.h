#pragma once
// For the pixel loops of the imaging code: opening a world for direct
// access, and reading and writing one pixel. In memory a pixel is the bytes
// alpha, red, green, blue; in host order (what loadPixel gives and
// storePixel takes) alpha is bits 24-31, red 16-23, green 8-15 and blue 0-7.
// Raw words are copied as they lie in memory, without looking at their bytes.

#include "base/ByteOrder.h"
#include "imaging/Offscreen.h"

#include <cstddef>
#include <cstring>

// A world opened for direct pixel access for the length of a scope: its
// pixels are locked and `info()` describes them; the pixel state is restored
// when the scope ends, however it ends. `ok()` is false (nothing locked)
// when the world cannot be opened.
class PixelWorldAccess {
public:
    explicit PixelWorldAccess(GWorldPtr world)
    {
        initializeMyGworldInfo(&fInfo);
        fInfo.theGworld = world;
        fOpen = getMyGworldInfo(&fInfo);
    }
    ~PixelWorldAccess()
    {
        if (fOpen)
            mySetPixelsState(fInfo.pixMap, fInfo.savedState);
    }
    PixelWorldAccess(const PixelWorldAccess&) = delete;
    PixelWorldAccess& operator=(const PixelWorldAccess&) = delete;

    bool ok() const { return fOpen; }
    const theGworldInfoStruct& info() const { return fInfo; }

private:
    theGworldInfoStruct fInfo;
    bool fOpen { false };
};

// Row y: rows are pixelsPerRow words apart, which may be more than the width.
inline UInt32* pixelRow(const theGworldInfoStruct& info, int y)
{
    return info.baseAddr + std::ptrdiff_t(y) * info.pixelsPerRow;
}

inline UInt32 loadPixel(const UInt32* p)
{
    UInt32 word;
    std::memcpy(&word, p, sizeof word);
    return BigToHost(word);
}

inline void storePixel(UInt32* p, UInt32 hostWord)
{
    const UInt32 word = HostToBig(hostWord);
    std::memcpy(p, &word, sizeof word);
}

inline UInt32 loadRawPixel(const UInt32* p)
{
    UInt32 word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline void storeRawPixel(UInt32* p, UInt32 word)
{
    std::memcpy(p, &word, sizeof word);
}

constexpr UInt32 kAlphaMask = 0xFF000000u;
constexpr UInt32 kColorMask = 0x00FFFFFFu;
