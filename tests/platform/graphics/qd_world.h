#pragma once
// Worlds for the QuickDraw tests: pixels read and written by local
// coordinates as 0xAARRGGBB words (the memory order A, R, G, B), and a world
// drawn as an ASCII picture ('#' for pixels of one colour, '.' otherwise).

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qdtest {

class World {
public:
    explicit World(Rect bounds, std::uint32_t fill = 0)
        : fBounds(bounds)
    {
        EXPECT_EQ(NewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0), noErr);
        for (int v = bounds.top; v < bounds.bottom; ++v)
            for (int h = bounds.left; h < bounds.right; ++h)
                Set(h, v, fill);
    }
    World(int width, int height, std::uint32_t fill = 0)
        : World(Rect { 0, 0, short(height), short(width) }, fill)
    {
    }
    ~World() { DisposeGWorld(fWorld); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GWorldPtr Port() const { return fWorld; }
    const BitMap* Bits() const { return GetPortBitMapForCopyBits(fWorld); }
    std::uint8_t* Base() const { return reinterpret_cast<std::uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(fWorld))); }
    long RowBytes() const { return GetPixRowBytes(GetGWorldPixMap(fWorld)); }
    std::uint8_t* At(int h, int v) const
    {
        return Base() + long(v - fBounds.top) * RowBytes() + long(h - fBounds.left) * 4;
    }
    std::uint32_t Get(int h, int v) const
    {
        const std::uint8_t* p = At(h, v);
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    void Set(int h, int v, std::uint32_t argb) const
    {
        std::uint8_t* p = At(h, v);
        p[0] = std::uint8_t(argb >> 24);
        p[1] = std::uint8_t(argb >> 16);
        p[2] = std::uint8_t(argb >> 8);
        p[3] = std::uint8_t(argb);
    }
    std::vector<std::uint8_t> Bytes() const
    {
        return std::vector<std::uint8_t>(Base(), Base() + RowBytes() * (fBounds.bottom - fBounds.top));
    }
    // '#' where red, green and blue are those of `ink`, '.' elsewhere.
    std::vector<std::string> Picture(std::uint32_t ink) const
    {
        std::vector<std::string> rows;
        for (int v = fBounds.top; v < fBounds.bottom; ++v) {
            std::string row;
            for (int h = fBounds.left; h < fBounds.right; ++h)
                row += (Get(h, v) & 0xFFFFFF) == (ink & 0xFFFFFF) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

private:
    Rect fBounds;
    GWorldPtr fWorld { nullptr };
};

// Makes a world current for the life of the object, restoring the old port.
class Focus {
public:
    explicit Focus(GWorldPtr world)
    {
        GetGWorld(&fPort, &fDevice);
        SetGWorld(world, nullptr);
    }
    ~Focus() { SetGWorld(fPort, fDevice); }
    Focus(const Focus&) = delete;
    Focus& operator=(const Focus&) = delete;

private:
    CGrafPtr fPort { nullptr };
    GDHandle fDevice { nullptr };
};

inline Rect R(short left, short top, short right, short bottom)
{
    return Rect { top, left, bottom, right };
}

inline const RGBColor kBlack { 0, 0, 0 };
inline const RGBColor kWhite { 0xFFFF, 0xFFFF, 0xFFFF };

} // namespace qdtest
