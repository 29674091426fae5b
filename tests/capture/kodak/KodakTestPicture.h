#pragma once
// A Kodak raw picture opened through the camera library as the program
// opens one: library loaded by name, initialised for files, the file's data
// fork open, an I/O reference and an image. Closed again (most recent
// reference first) when the object goes.

#include "capture/kodak/KPDCLoader.h"

#include "devices/kodak/KodakLibraries.h"
#include "files/FileForks.h"
#include "graphics/QDOffscreen.h"

#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kodaktest {

// The pixels of a world, row by row (its row padding left out), as one
// 64-bit FNV-1a sum.
inline std::uint64_t PixelSum(GWorldPtr world)
{
    PixMapHandle pixMap = GetGWorldPixMap(world);
    const Rect bounds = (*pixMap)->bounds;
    const long rowBytes = (*pixMap)->rowBytes & 0x3FFF;
    const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pixMap));
    std::uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < bounds.bottom - bounds.top; ++y)
        for (int n = 0; n < (bounds.right - bounds.left) * 4; ++n)
            sum = (sum ^ base[y * rowBytes + n]) * 1099511628211ull;
    return sum;
}

// A Kodak DNG of the test pattern (or of `pixel`) written as "<name>.dcr"
// under the test's folder; its path.
inline std::string WriteKodakDNG(const std::string& name, int width, int height,
    imagefixtures::DNGOptions options = {})
{
    if (options.make == "Canon")
        options.make = "Kodak";
    if (options.model == "Test DNG")
        options.model = "DCS Pro 14nx";
    const std::string path = vorltest::TestRoot() + "/" + name + ".dcr";
    vorltest::WriteFileBytes(path,
        imagefixtures::MakeDNG(width, height, vorltest::TestRoot() + "/" + name + ".scratch.dng", options));
    return path;
}

// The layout of `rows` rows of `columns` interleaved 48-bit pixels (RGB or
// Lab) starting at `first`, rows back to back.
inline KPDCPixelLayout InterleavedLayout(UInt16* first, int columns, int rows)
{
    KPDCPixelLayout layout;
    layout.rowBytes = columns * 6;
    layout.rows = rows;
    layout.columns = columns;
    layout.plane[0] = first;
    layout.plane[1] = first + 1;
    layout.plane[2] = first + 2;
    return layout;
}

class Picture {
public:
    explicit Picture(const std::string& path, SInt8 permission = fsRdWrPerm)
    {
        EXPECT_EQ(KPDCLoader_Load(kKodakPro3SLRLibraryName, &procs), noErr);
        EXPECT_EQ(procs.KPDCInitialize(0, &library), 0);
        EXPECT_EQ(OpenDataForkAtPath(path, permission, &refNum), noErr);
        EXPECT_EQ(procs.KPDCAllocIORefFromFileHandleRef(library, refNum, &io), 0);
        allocResult = procs.KPDCAllocImage(library, io, &image);
    }
    ~Picture()
    {
        if (image)
            procs.KPDCFreeRef(image);
        if (io)
            procs.KPDCFreeRef(io);
        if (refNum)
            FSClose(refNum);
        if (library)
            procs.KPDCTerminate(library);
        KPDCLoader_Unload(&procs);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The size at a resolution (attributes 401-406).
    void Size(int resolution, int& width, int& height) const
    {
        UInt16 w = 0, h = 0;
        UInt32 count = 1;
        ASSERT_EQ(procs.KPDCGetAttributeValue(image, UInt16(401 + 2 * resolution), &count, &w), 0);
        count = 1;
        ASSERT_EQ(procs.KPDCGetAttributeValue(image, UInt16(402 + 2 * resolution), &count, &h), 0);
        width = w;
        height = h;
    }

    // The whole picture developed at a resolution in bands of `bandRows`
    // (0: one call), interleaved 48-bit RGB.
    std::vector<UInt16> Develop(int resolution, int bandRows = 0) const
    {
        int width = 0, height = 0;
        Size(resolution, width, height);
        std::vector<UInt16> rgb(std::size_t(width) * height * 3);
        const int band = bandRows > 0 ? bandRows : height;
        for (int top = 0; top < height; top += band) {
            const int bottom = std::min(height, top + band);
            KPDCRect rect { top, 0, bottom, width };
            const KPDCPixelLayout layout =
                InterleavedLayout(rgb.data() + std::size_t(top) * width * 3, width, bottom - top);
            EXPECT_EQ(procs.KPDCGetImageRectangle(image, resolution, &rect, &layout, nullptr, nullptr), 0);
        }
        return rgb;
    }

    template <typename T>
    KPDCError Set(UInt16 attribute, SInt32 type, std::vector<T> values) const
    {
        return procs.KPDCSetAttributeValue(image, attribute, type, UInt32(values.size()), values.data());
    }
    template <typename T>
    std::vector<T> Get(UInt16 attribute) const
    {
        SInt32 type = 0;
        UInt32 count = 0;
        if (procs.KPDCGetAttributeInfo(image, attribute, &type, &count) != 0)
            return {};
        std::vector<T> values(count); // T is the attribute's element type
        UInt32 capacity = count;
        if (procs.KPDCGetAttributeValue(image, attribute, &capacity, values.data()) != 0)
            return {};
        return values;
    }

    KPDCProcs_struct procs {};
    KPDCRef library { nullptr };
    SInt16 refNum { 0 };
    KPDCRef io { nullptr };
    KPDCRef image { nullptr };
    KPDCError allocResult { -1 };
};

} // namespace kodaktest
