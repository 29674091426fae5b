// Graphics exporters: the file they write carries the format's type and the
// creator asked for, replaces the old file only when it is whole, and a
// failure (an injected error, a full file system) leaves the old file and
// nothing else.

#include "imageio/QuickTimeExport.h"

#include "base/MacErrors.h"
#include "files/FinderInfo.h"
#include "graphics/QDOffscreen.h"
#include "imageio/ImageCodecs.h"
#include "support/SmallDisk.h"
#include "support/FailingSync.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Real files are exported and then read back from disk, so the checks see the folder as another
// program would. World paints a pattern, Export takes one component from opening through its
// settings to closing and returns the first open error or the export's result, and Names lists
// what is left in the folder. Where an export reaches a file, old content is written first: the
// file spec needs an existing file, and that content shows whether a replacement took place.
struct World {
    GWorldPtr world { nullptr };
    World(int width, int height)
    {
        // A Rect is ordered top, left, bottom, right, so height comes before width.
        Rect bounds { 0, 0, SInt16(height), SInt16(width) };
        NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
        PixMapHandle pm = GetGWorldPixMap(world);
        auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by the pixmap's own row bytes, which may be larger than width *
                // 4.
                UInt8* p = base + std::size_t(y) * GetPixRowBytes(pm) + std::size_t(x) * 4;
                // The cast wraps values above 255: at x = 32 the product is 256 and the byte
                // starts again at 0. Only a varied pattern is needed, not a smooth one.
                p[0] = UInt8(x * 8);
                p[1] = UInt8(x * 5);
                p[2] = UInt8(y * 7);
                p[3] = UInt8(x + y);
            }
    }
    ~World() { DisposeGWorld(world); }
};

// The FSSpec of an existing file.
FSSpec FileSpecFor(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

OSErr Export(GWorldPtr world, const FSSpec& file, OSType format, long depth)
{
    GraphicsExportComponent exporter = nullptr;
    // If no component opens there is nothing to configure or close, so the error goes straight
    // back.
    OSErr err = OpenADefaultComponent(GraphicsExporterComponentType, format, &exporter);
    if (err != noErr)
        return err;
    GraphicsExportSetDepth(exporter, depth);
    // The format code serves twice, as the component's subtype above and as the type of the
    // written file here.
    GraphicsExportSetOutputFileTypeAndCreator(exporter, format, MakeOSType("8BIM"));
    // Fixed is a 16.16 number, so 150 dots per inch is passed as 150 * 65536 = 9830400.
    GraphicsExportSetResolution(exporter, Fixed(150) << 16, Fixed(150) << 16);
    GraphicsExportSetInputGWorld(exporter, world);
    GraphicsExportSetOutputFile(exporter, &file);
    unsigned long written = 0;
    err = GraphicsExportDoExport(exporter, &written);
    // The component is closed whether or not the export succeeded, and the export's error is kept,
    // so a failure is not hidden by the close.
    CloseComponent(exporter);
    return err;
}

// The names in a folder, sidecars and dot-files included.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to make them comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(GraphicsExport, WritesTheFormatWithTypeAndCreatorOverTheOldFile)
{
    const std::string folder = vorltest::TestRoot() + "/out";
    std::filesystem::create_directory(folder);
    World world(40, 30);
    struct Row {
        const char* name;
        OSType format;
        long depth;
        ImageFormat decoded;
        bool alpha;
    };
    // Depth decides the alpha that is expected after decoding: the 24-bit rows must come back
    // without it and the 32-bit rows with it.
    const Row rows[] = {
        { "a.tif", MakeOSType("TIFF"), 24, ImageFormat::kTIFF, false },
        { "a.jpg", MakeOSType("JPEG"), 24, ImageFormat::kJPEG, false },
        { "a.tga", MakeOSType("TPIC"), 24, ImageFormat::kTGA, false },
        { "a.psd", MakeOSType("8BPS"), 32, ImageFormat::kPSD, true },
        { "a.png", MakeOSType("PNGf"), 32, ImageFormat::kPNG, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder + "/" + row.name;
        // The three old bytes are no image in any of the formats, so a successful decode below
        // proves that they were replaced.
        vorltest::WriteFileBytes(path, { 'o', 'l', 'd' });
        const FSSpec file = FileSpecFor(path);
        ASSERT_EQ(Export(world.world, file, row.format, row.depth), noErr);
        const Bytes bytes = vorltest::ReadFileBytes(path);
        DecodedImage image;
        ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), DecodeRequest(), image), noErr);
        EXPECT_EQ(image.info.format, row.decoded);
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 30);
        EXPECT_EQ(image.info.hasAlpha, row.alpha);
        FInfo info {};
        // The spec was taken before the export and still has to find the file afterwards, although
        // its contents have been replaced.
        ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
        EXPECT_EQ(info.fdType, row.format);
        EXPECT_EQ(info.fdCreator, MakeOSType("8BIM"));
    }
    // Nothing but the files and their sidecars is left.
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        expected.push_back(row.name);
        expected.push_back(std::string("._") + row.name);
    }
    // The loop adds each file next to its sidecar, but Names returns sorted output, where the
    // names starting with a dot come before those starting with a letter.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
}

TEST(GraphicsExport, AFailedWriteKeepsTheOldFileAndLeavesNothing)
{
    const std::string folder = vorltest::TestRoot() + "/failing";
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/photo.jpg";
    const Bytes old = { 0xFF, 0xD8, 0xFF, 'o', 'l', 'd' };
    vorltest::WriteFileBytes(path, old);
    const FSSpec file = FileSpecFor(path);
    World world(64, 48);

    OSErr err = noErr;
    {
        // The failure lasts as long as this object. The inner block ends it right after the
        // export, so the checks that follow run with normal syncing.
        vorltest::FailingDataSync failing;
        err = Export(world.world, file, MakeOSType("JPEG"), 24);
    }
    EXPECT_EQ(err, ioErr);
    EXPECT_EQ(vorltest::ReadFileBytes(path), old);
    // The single name rules out a leftover temporary file and also a sidecar, so type and creator
    // must not be left behind for an export that failed.
    EXPECT_EQ(Names(folder), std::vector<std::string> { "photo.jpg" });
}

TEST(GraphicsExport, AFullFileSystemIsReportedAndTheOldFileStays)
{
    const std::string mount = vorltest::TestRoot() + "/small";
    // The disk holds 262,144 bytes, and the macro skips the test where such a disk cannot be set
    // up.
    VORL_SMALL_DISK_OR_SKIP(disk, mount, 256 * 1024);
    const std::string path = mount + "/photo.tif";
    const Bytes old(1000, 7);
    // The old file is written while there is still room for it, so that the export alone runs out
    // of space.
    vorltest::WriteFileBytes(path, old);
    const FSSpec file = FileSpecFor(path);
    World world(400, 300); // 360,000 bytes of TIFF: more than the disk holds
    EXPECT_EQ(Export(world.world, file, MakeOSType("TIFF"), 24), dskFulErr);
    EXPECT_EQ(vorltest::ReadFileBytes(path), old);
    EXPECT_EQ(Names(mount), std::vector<std::string> { "photo.tif" });
}

TEST(GraphicsExport, RefusesWhatItCannotDo)
{
    GraphicsExportComponent exporter = nullptr;
    EXPECT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, MakeOSType("GIFf"), &exporter), invalidComponentID);
    EXPECT_EQ(exporter, nullptr);
    // JPEG is a subtype that does open with the right component type, as the next call shows, so
    // here the type alone causes the refusal.
    EXPECT_EQ(OpenADefaultComponent(MakeOSType("grip"), MakeOSType("JPEG"), &exporter), invalidComponentID);
    ASSERT_EQ(OpenADefaultComponent(GraphicsExporterComponentType, MakeOSType("JPEG"), &exporter), noErr);
    EXPECT_EQ(GraphicsExportSetDepth(exporter, 16), paramErr);
    EXPECT_EQ(GraphicsExportSetCompressionQuality(exporter, 1025), paramErr);
    // The refused settings above do not make the component unusable. It still answers, and reports
    // the missing input and output as a parameter error.
    EXPECT_EQ(GraphicsExportDoExport(exporter, nullptr), paramErr); // no world, no file
    CloseComponent(exporter);
}
