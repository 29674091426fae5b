#pragma once
// Image files for the readers' tests: written into the test's own folder
// and named by FSSpec and FSRef, and pixels of 32-bit worlds read back.

#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include "base/ByteOrder.h"
#include "files/FSRef.h"
#include "foundation/CocoaContext.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QString>

#include <string>

namespace imagefiletest {

inline std::string PathFor(const std::string& name)
{
    return vorltest::TestRoot() + "/" + name;
}

inline FSSpec WriteImage(const std::string& name, const imagefixtures::Bytes& bytes)
{
    imagefixtures::WriteFile(PathFor(name), bytes);
    return NSStringFilePathToFSSpec(QString::fromStdString(PathFor(name)));
}

inline FSRef RefFor(const std::string& name)
{
    FSRef ref {};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(PathFor(name).c_str()), &ref, nullptr);
    return ref;
}

inline int WorldWidth(GWorldPtr world)
{
    Rect r;
    GetPortBounds(world, &r);
    return r.right - r.left;
}

inline int WorldHeight(GWorldPtr world)
{
    Rect r;
    GetPortBounds(world, &r);
    return r.bottom - r.top;
}

// The pixel at (x, y) as a host-order word (alpha in bits 24-31).
inline UInt32 PixelAt(GWorldPtr world, int x, int y)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm));
    UInt32 word;
    std::memcpy(&word, base + std::size_t(y) * std::size_t(GetPixRowBytes(pm)) + std::size_t(x) * 4, 4);
    return BigToHost(word);
}

inline int Red(UInt32 px) { return int((px >> 16) & 0xFF); }
inline int Green(UInt32 px) { return int((px >> 8) & 0xFF); }
inline int Blue(UInt32 px) { return int(px & 0xFF); }
inline int Alpha(UInt32 px) { return int(px >> 24); }

// True when every pixel's alpha is `alpha`.
inline bool AllAlpha(GWorldPtr world, int alpha)
{
    for (int y = 0; y < WorldHeight(world); ++y)
        for (int x = 0; x < WorldWidth(world); ++x)
            if (Alpha(PixelAt(world, x, y)) != alpha)
                return false;
    return true;
}

} // namespace imagefiletest
