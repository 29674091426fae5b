#pragma once
// Small helpers for the imaging tests: worlds made and read through the
// graphics layer directly (not through the code under test). Pixels are
// given and returned in host order: alpha bits 24-31, blue 0-7.

#include "base/ByteOrder.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <cstring>
#include <vector>

namespace imagingtest {

// A zero-filled 32-bit world of width x height at (0, 0); rows are padded to
// 16 bytes by the graphics layer, so a width that is not a multiple of 4
// leaves padding at the end of each row.
inline GWorldPtr MakeWorld(int width, int height)
{
    Rect bounds = { 0, 0, static_cast<SInt16>(height), static_cast<SInt16>(width) };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    return world;
}

inline SInt32 RowBytes(GWorldPtr world)
{
    return GetPixRowBytes(GetGWorldPixMap(world));
}

inline unsigned char* PixelAddress(GWorldPtr world, int x, int y)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    return reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm)) + std::size_t(y) * std::size_t(GetPixRowBytes(pm))
        + std::size_t(x) * 4;
}

inline UInt32 Pixel(GWorldPtr world, int x, int y)
{
    UInt32 word;
    std::memcpy(&word, PixelAddress(world, x, y), 4);
    return BigToHost(word);
}

inline void SetPixel(GWorldPtr world, int x, int y, UInt32 hostValue)
{
    const UInt32 word = HostToBig(hostValue);
    std::memcpy(PixelAddress(world, x, y), &word, 4);
}

// Every pixel of a width x height area, row by row.
inline std::vector<UInt32> Pixels(GWorldPtr world, int width, int height)
{
    std::vector<UInt32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(Pixel(world, x, y));
    return pixels;
}

inline void SetPixels(GWorldPtr world, int width, const std::vector<UInt32>& pixels)
{
    for (std::size_t i = 0; i < pixels.size(); ++i)
        SetPixel(world, int(i % std::size_t(width)), int(i / std::size_t(width)), pixels[i]);
}

// Fills the padding after each row's last pixel with a sentinel word, and
// tells whether it is still there: pixel loops that step rows by the width
// instead of the row bytes overwrite it.
constexpr UInt32 kPaddingSentinel = 0xA5C3E1F0u;

inline void FillPadding(GWorldPtr world, int width, int height)
{
    const int wordsPerRow = RowBytes(world) / 4;
    for (int y = 0; y < height; ++y)
        for (int x = width; x < wordsPerRow; ++x)
            SetPixel(world, x, y, kPaddingSentinel);
}

inline bool PaddingIntact(GWorldPtr world, int width, int height)
{
    const int wordsPerRow = RowBytes(world) / 4;
    for (int y = 0; y < height; ++y)
        for (int x = width; x < wordsPerRow; ++x)
            if (Pixel(world, x, y) != kPaddingSentinel)
                return false;
    return true;
}

// Two worlds of one size with the same pixels.
inline bool SamePixels(GWorldPtr a, GWorldPtr b)
{
    if (!a || !b)
        return false;
    Rect ra {}, rb {};
    GetPortBounds(a, &ra);
    GetPortBounds(b, &rb);
    if (ra.right != rb.right || ra.bottom != rb.bottom)
        return false;
    for (int y = 0; y < ra.bottom; ++y)
        for (int x = 0; x < ra.right; ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y))
                return false;
    return true;
}

} // namespace imagingtest
