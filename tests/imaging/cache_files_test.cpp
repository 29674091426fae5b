// Offscreen cache files: the format byte for byte, reading back, stale and
// foreign files, sizes the file cannot hold, missing files, failed writes,
// the older format, and the cache-files folder.

#include "imaging/CacheFiles.h"

#include "imaging/WorldHelpers.h"
#include "support/RecordingAlertPresenter.h"
#include "support/FailingSync.h"
#include "support/TestEnvironment.h"

#include "base/MacException_AC.h"
#include "files/FinderInfo.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "imaging/Offscreen.h"

#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <filesystem>
#include <unistd.h>

using namespace imagingtest;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test a graphics folder under the test root, reachable both as an FSSpec for the code
// under test and as a plain path for reading and damaging the files directly.
class CacheFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolderPath = vorltest::TestRoot() + "/graphics";
        std::filesystem::create_directory(fFolderPath);
        const FSSpec folder = NSStringFilePathToFSSpec(QString::fromStdString(fFolderPath));
        fVRefNum = folder.vRefNum;
        // An FSSpec names a folder through its parent's ID. Specs for files inside it need the
        // folder's own ID, which is looked up here.
        fDirID = GetFolderDirID(folder);
    }

    // The result of FSMakeFSSpec is ignored on purpose: for a file that does not exist yet it
    // returns an error but still fills in the spec, and the tests need such specs for saving and
    // for the missing file.
    FSSpec FileSpecOf(const char* name) const
    {
        FSSpec fileSpec {};
        FSMakeFSSpec(fVRefNum, fDirID, CStr255_AC(name), &fileSpec);
        return fileSpec;
    }
    std::string Path(const char* name) const { return fFolderPath + "/" + name; }

    std::string fFolderPath;
    SInt16 fVRefNum { 0 };
    SInt32 fDirID { 0 };
    vorltest::RecordingAlertPresenter fAlerts;
};

// Derives each pixel from its position, so swapped, shifted or missing rows change the result.
// Pixel (2, 1) is 0x03020103. Beyond 255 the terms spill into the next channel, as at (256, 0),
// which gives 0x01000100; this does no harm because the tests compare against the stored world.
// The caller disposes of the world.
GWorldPtr PatternWorld(int width, int height)
{
    Rect bounds { 0, 0, SInt16(height), SInt16(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(world, x, y, UInt32(x ^ y) << 24 | UInt32(x) << 16 | UInt32(y) << 8 | UInt32(x + y));
    return world;
}

// Assembles the value byte by byte, so the result does not depend on the host's byte order. The
// casts keep the shift by 24 out of signed int. The caller makes sure that at + 3 is inside the
// file.
UInt32 LE32(const Bytes& b, std::size_t at)
{
    return UInt32(b[at]) | UInt32(b[at + 1]) << 8 | UInt32(b[at + 2]) << 16 | UInt32(b[at + 3]) << 24;
}

// The cast to SInt16 restores the sign: the bytes E2 FF read as -30, not 65506.
int LE16(const Bytes& b, std::size_t at)
{
    return SInt16(b[at] | b[at + 1] << 8);
}

// Both dates lie above 0x7FFFFFFF. Where long has 64 bits, a stored date that was sign-extended on
// reading would differ from the value passed in.
constexpr long kCreated = 0xB1234567;
constexpr long kModified = 0xB2345678;

} // namespace

TEST_F(CacheFilesTest, ACacheIsItsHeaderAndPixelsAndReadsBackIdentical)
{
    GWorldPtr world = PatternWorld(300, 200);
    ASSERT_TRUE(SaveOffscreen2CacheFileNew(world, FileSpecOf("frame.cache"), kCreated, kModified, CPoint_AC(640, 480)));
    const Bytes file = vorltest::ReadFileBytes(Path("frame.cache"));
    // An 18-byte header plus 300 x 200 x 4 = 240,000 bytes of pixels, with nothing between the
    // rows or after them.
    ASSERT_EQ(file.size(), 240018u);
    // The header is a two-byte mark, the extra size as v then h, the two dates, and the world's
    // width and height. Its numbers are stored low byte first, while the pixels that start at
    // offset 18 keep alpha first.
    EXPECT_EQ(file[0], 'C');
    EXPECT_EQ(file[1], 'C');
    EXPECT_EQ(LE16(file, 2), 480); // v
    EXPECT_EQ(LE16(file, 4), 640); // h
    EXPECT_EQ(LE32(file, 6), UInt32(kCreated));
    EXPECT_EQ(LE32(file, 10), UInt32(kModified));
    EXPECT_EQ(LE16(file, 14), 300);
    EXPECT_EQ(LE16(file, 16), 200);
    EXPECT_EQ(vorltest::ToHex(&file[18 + (1 * 300 + 2) * 4], 4), "03 02 01 03"); // A, R, G, B of (2, 1)
    FInfo info {};
    const FSSpec fileSpec = FileSpecOf("frame.cache");
    ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("cach"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));

    // Receives the 640 x 480 given when saving. It is independent of the world's own 300 x 200, so
    // a mix-up of the two sizes would show.
    CPoint_AC stored;
    GWorldPtr back = readOffscreenFromCacheFileNew(FileSpecOf("frame.cache"), kCreated, kModified, stored);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stored.h, 640);
    EXPECT_EQ(stored.v, 480);
    EXPECT_EQ(Pixels(back, 300, 200), Pixels(world, 300, 200));
    myDisposeGWorld(back, false);
    myDisposeGWorld(world, false);
}

TEST_F(CacheFilesTest, StaleDamagedAndForeignFilesGiveNoWorld)
{
    GWorldPtr world = PatternWorld(30, 20);
    ASSERT_TRUE(SaveOffscreen2CacheFileNew(world, FileSpecOf("c"), kCreated, kModified, CPoint_AC(30, 20)));
    myDisposeGWorld(world, false);
    const Bytes good = vorltest::ReadFileBytes(Path("c"));
    CPoint_AC stored;

    // A touched source: the cache is not used and stays.
    EXPECT_EQ(readOffscreenFromCacheFileNew(FileSpecOf("c"), kCreated, kModified + 1, stored), nullptr);
    // The dates must match exactly: a creation date one lower is refused just like a modification
    // date one higher.
    EXPECT_EQ(readOffscreenFromCacheFileNew(FileSpecOf("c"), kCreated - 1, kModified, stored), nullptr);
    EXPECT_EQ(vorltest::ReadFileBytes(Path("c")), good);

    // Sizes the file does not hold: 30,000 x 30,000, a negative width, a
    // file cut short or too long. No world, nothing allocated for them, the
    // file kept.
    struct Row {
        // One way to damage a good file: bytes overwrites the contents from offset at, then resize
        // lengthens or shortens the file by that many bytes.
        const char* what;
        std::size_t at;
        Bytes bytes;
        long resize;
    };
    // Offset 14 is the width and 16 the height, low byte first: 30 75 is 0x7530 = 30,000 and E2 FF
    // is -30. The good file is 18 + 30 x 20 x 4 = 2418 bytes long, so the last two rows are off by
    // a single byte.
    const Row rows[] = {
        { "30,000 x 30,000", 14, { 0x30, 0x75, 0x30, 0x75 }, 0 },
        { "negative width", 14, { 0xE2, 0xFF }, 0 },
        { "zero height", 16, { 0, 0 }, 0 },
        { "cut short", 0, {}, -1 },
        { "too long", 0, {}, +1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts from the good bytes each time, so every row tests one kind of damage alone.
        Bytes bad = good;
        std::copy(row.bytes.begin(), row.bytes.end(), bad.begin() + long(row.at));
        bad.resize(bad.size() + row.resize);
        vorltest::WriteFileBytes(Path("c"), bad);
        EXPECT_EQ(readOffscreenFromCacheFileNew(FileSpecOf("c"), kCreated, kModified, stored), nullptr);
        EXPECT_EQ(vorltest::ReadFileBytes(Path("c")), bad);
    }

    // Another kind of file at the cache's name goes at the first read.
    for (const Bytes& foreign : { Bytes { 0xFF, 0xD8, 0xFF, 0xE0 }, Bytes { 'C' }, Bytes {} }) {
        // None of these begins with the two-byte mark; the last two are too short to hold it.
        // Files that carry the mark but have a wrong size were kept above, whereas these are
        // deleted, so each pass has to write its file anew.
        vorltest::WriteFileBytes(Path("c"), foreign);
        EXPECT_EQ(readOffscreenFromCacheFileNew(FileSpecOf("c"), kCreated, kModified, stored), nullptr);
        EXPECT_FALSE(std::filesystem::exists(Path("c"))) << foreign.size();
    }

    // A missing cache is not created by reading it.
    EXPECT_EQ(readOffscreenFromCacheFileNew(FileSpecOf("missing"), kCreated, kModified, stored), nullptr);
    EXPECT_EQ(readOffscreenFromCacheFile(FileSpecOf("missing"), kCreated, kModified), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

TEST_F(CacheFilesTest, AFailedWriteRaisesAndKeepsTheOldCache)
{
    GWorldPtr world = PatternWorld(10, 10);
    ASSERT_TRUE(SaveOffscreen2CacheFileNew(world, FileSpecOf("c"), kCreated, kModified, CPoint_AC(10, 10)));
    const Bytes old = vorltest::ReadFileBytes(Path("c"));
    {
        // The inner block limits the failure to this one save. The changed modification date makes
        // the attempted file differ from the old one, so the byte comparison below would notice if
        // any of it had reached the cache.
        vorltest::FailingDataSync failing;
        EXPECT_THROW(SaveOffscreen2CacheFileNew(world, FileSpecOf("c"), kCreated, kModified + 5, CPoint_AC(10, 10)),
            CMacException_AC);
    }
    EXPECT_EQ(vorltest::ReadFileBytes(Path("c")), old);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fFolderPath))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing. The exact
    // list shows that no temporary file stays behind; "._c" is the AppleDouble companion that goes
    // with "c".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "._c", "c" }));
    myDisposeGWorld(world, false);
}

TEST_F(CacheFilesTest, TheOlderFormatReadsWithItsDates)
{
    // Dates, width 2, height 1, two pixels.
    const Bytes old = vorltest::FromHex("67452301 78563412 0200 0100 FF102030 80405060");
    vorltest::WriteFileBytes(Path("old"), old);
    // This format has no mark and no extra size: a 12-byte header holds the dates, width and
    // height. The bytes 67 45 23 01 are 0x01234567, low byte first, while the pixels are again
    // alpha first.
    GWorldPtr world = readOffscreenFromCacheFile(FileSpecOf("old"), 0x01234567, 0x12345678);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(Pixels(world, 2, 1), (std::vector<UInt32> { 0xFF102030, 0x80405060 }));
    myDisposeGWorld(world, false);
    EXPECT_EQ(readOffscreenFromCacheFile(FileSpecOf("old"), 0x01234567, 0x12345679), nullptr);
    // Two pixels need 12 + 8 = 20 bytes. With 19 the file must be refused, although its header is
    // intact and the dates match.
    Bytes cut = old;
    cut.pop_back();
    vorltest::WriteFileBytes(Path("old"), cut);
    EXPECT_EQ(readOffscreenFromCacheFile(FileSpecOf("old"), 0x01234567, 0x12345678), nullptr);
}

TEST_F(CacheFilesTest, TheHandlerMakesTheFolderAndEmptiesItWhenDeleted)
{
    // The handler's folder is created inside this global folder, so the test points it at its own
    // application folder before creating the handler and puts the old value back at the end.
    const FSSpec savedMiscellaneousFolder = gMiscellaneousFolder;
    const FSSpec app = NSStringFilePathToFSSpec(QString::fromStdString(vorltest::TestApplicationFolder()));
    // 0xC4 is the florin sign in Mac Roman, which appears as U+0192 in the path expected below.
    ASSERT_EQ(createNewFolder(CStr31_AC("VORL MISCELLANEOUS FOLDER \xC4"), app.vRefNum, GetFolderDirID(app),
                  &gMiscellaneousFolder),
        0);
    TCacheFileHandler* handler = createCacheFileHandler();
    ASSERT_EQ(gMyCacheFileHandler, handler);
    const FSSpec folder = handler->GetCacheFolder(); // folder-id form
    FSSpec item {};
    // In this form parID is the cache folder's own ID, so an empty name resolves to the folder
    // itself rather than to an item in it.
    ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(""), &item), noErr);
    std::string folderPath;
    ASSERT_EQ(FSSpecToPath(item, folderPath), noErr);
    const QString path = QString::fromStdString(folderPath);
    EXPECT_EQ(path, QString::fromStdString(vorltest::TestApplicationFolder())
            + QStringLiteral("/VORL MISCELLANEOUS FOLDER \u0192/Cache Files Folder \u0192"));
    GWorldPtr world = PatternWorld(4, 4);
    FSSpec cache {};
    FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC("one"), &cache);
    ASSERT_TRUE(SaveOffscreen2CacheFileNew(world, cache, 1, 2, CPoint_AC(4, 4)));
    myDisposeGWorld(world, false);
    // Makes sure there is something to remove; otherwise the check for an empty folder after the
    // deletion would prove nothing.
    ASSERT_FALSE(std::filesystem::is_empty(path.toStdString()));

    // Deleting the handler must clear the global pointer and remove the folder's contents, but
    // leave the folder in place.
    deleteCacheFileHandler();
    EXPECT_EQ(gMyCacheFileHandler, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(path.toStdString()));
    EXPECT_TRUE(std::filesystem::is_empty(path.toStdString()));
    gMiscellaneousFolder = savedMiscellaneousFolder;
}
