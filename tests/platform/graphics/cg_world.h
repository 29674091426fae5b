#pragma once
// A small 32-bit world for the Core Graphics tests: pixels read and written
// by row (0 = top) and column, in the world's A, R, G, B memory order, and
// whole-picture comparison against ASCII masks.

#include "base/MacErrors.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cgtest {

struct ARGB {
    std::uint8_t a, r, g, b;
    bool operator==(const ARGB&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ARGB& p)
{
    return os << "(a " << int(p.a) << ", r " << int(p.r) << ", g " << int(p.g) << ", b " << int(p.b) << ")";
}

class World {
public:
    // width x height pixels with the given bounds origin, every pixel `fill`.
    World(int width, int height, ARGB fill, short left = 0, short top = 0)
    {
        const Rect bounds { top, left, short(top + height), short(left + width) };
        EXPECT_EQ(NewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0), noErr);
        PixMapHandle pm = GetGWorldPixMap(fWorld);
        fBase = reinterpret_cast<std::uint8_t*>(GetPixBaseAddr(pm));
        fRowBytes = GetPixRowBytes(pm);
        fWidth = width;
        fHeight = height;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                Set(col, row, fill);
    }
    ~World() { DisposeGWorld(fWorld); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GWorldPtr Port() const { return fWorld; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    std::uint8_t* Row(int row) const { return fBase + long(row) * fRowBytes; }
    long RowBytes() const { return fRowBytes; }

    ARGB At(int col, int row) const
    {
        const std::uint8_t* p = Row(row) + col * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    void Set(int col, int row, ARGB v) const
    {
        std::uint8_t* p = Row(row) + col * 4;
        p[0] = v.a, p[1] = v.r, p[2] = v.g, p[3] = v.b;
    }

    // A context for the world's port.
    CGContextRef Context() const
    {
        CGContextRef context = nullptr;
        EXPECT_EQ(QDBeginCGContext(fWorld, &context), noErr);
        return context;
    }

private:
    GWorldPtr fWorld { nullptr };
    std::uint8_t* fBase { nullptr };
    long fRowBytes { 0 };
    int fWidth { 0 };
    int fHeight { 0 };
};

// The world as a mask, one string per row from the top: `ink` pixels '#',
// `paper` pixels '.', anything else '?'. Only red, green and blue count.
inline std::vector<std::string> Mask(const World& world, ARGB ink, ARGB paper)
{
    std::vector<std::string> rows;
    for (int row = 0; row < world.Height(); ++row) {
        std::string line;
        for (int col = 0; col < world.Width(); ++col) {
            ARGB p = world.At(col, row);
            p.a = ink.a;
            if (p == ink)
                line += '#';
            else {
                p.a = paper.a;
                line += p == paper ? '.' : '?';
            }
        }
        rows.push_back(line);
    }
    return rows;
}

} // namespace cgtest
