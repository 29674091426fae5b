// The graphics library: the category folder iterators, loading a graphic
// through its " cache" file, thumbnails, the caches of a whole category, the
// copies of a category in the spooler folder, and an image box's graphic
// printed over its photo.

#include "layout/CurrentCategory.h"
#include "layout/GraphicsLibrary.h"
#include "layout/OverlayFiles.h"

#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/PortHelpers.h"
#include "imaging/CacheFiles.h"
#include "imaging/Offscreen.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/ThumbnailResources.h"

#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"

#include "foundation/FileTestSupport.h"
#include "support/FailingSync.h"
#include "support/FrameworkResponders.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92"; // the disk name (UTF-8)

// The PNG without its pHYs chunk: a file that records no resolution.
void DropResolution(const std::string& path)
{
    // Walks the PNG chunk by chunk and copies each one except pHYs. A chunk's CRC covers only its
    // own type and data, so the remaining chunks stay valid.
    std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    // The eight signature bytes come before the first chunk and are copied unchanged.
    std::vector<unsigned char> out(bytes.begin(), bytes.begin() + 8);
    // A chunk takes at least 12 bytes: length, type and CRC of four bytes each. The bound keeps
    // the header reads inside the buffer.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        // The length is big-endian and counts the data only. A pHYs chunk has 9 data bytes, so 12
        // + 9 = 21 bytes are left out.
        const std::size_t length = (std::size_t(bytes[at]) << 24) | (std::size_t(bytes[at + 1]) << 16)
            | (std::size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        const std::string type(bytes.begin() + long(at + 4), bytes.begin() + long(at + 8));
        if (type != "pHYs")
            out.insert(out.end(), bytes.begin() + long(at), bytes.begin() + long(at + 12 + length));
        at += 12 + length;
    }
    vorltest::WriteFileBytes(path, out);
}

// A PNG of `width` x `height`: a red frame round a transparent centre; with
// `dpi` 0 it records no resolution. (A PNG holds dots per metre: 300 dpi is
// stored as 11812, which reads back as 300.02 dpi.)
void WritePNG(const std::string& path, int width, int height, int dpi = 72)
{
    // The format needs an alpha channel, or the transparent centre would be lost. The centre is
    // green with alpha 0, so it differs from the red frame in colour as well.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(0, 255, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2)
                image.setPixel(x, y, qRgba(255, 0, 0, 255));
    // Rounded up to whole dots per metre: 72 / 0.0254 = 2834.6 gives 2835. With `dpi` 0 the 72
    // only stands in until the chunk is removed below.
    const int dpm = int(std::ceil(std::max(dpi, 72) / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // The format is named explicitly, so PNG data is written even under a name such as "A.jpg".
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    if (dpi == 0)
        DropResolution(path);
}

void SetType(const std::string& folder, const std::string& name, const char (&type)[5])
{
    const FSSpec file = filetest::ItemSpec(folder, name);
    FInfo info {};
    // Reads the record before changing it, so the other Finder fields go back as they were.
    FSpGetFInfo(&file, &info);
    info.fdType = MakeOSType(type);
    ASSERT_EQ(FSpSetFInfo(&file, &info), noErr) << name;
}

unsigned long ModificationDate(const std::string& path)
{
    // The file calls take an FSSpec, so the path is split into its parent folder and its last
    // component.
    const FSSpec file = filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string());
    unsigned long date = 0;
    FSpGetModificationDate(&file, &date);
    return date;
}

// Lets a test give a file an exact date, either to hide a change of contents or to make one plain.
void SetModificationDate(const std::string& path, unsigned long date)
{
    const FSSpec file = filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string());
    ASSERT_EQ(FSpSetModificationDate(&file, date), noErr) << path;
}

void Dates(const std::string& path, unsigned long& creation, unsigned long& modification)
{
    // The call also reports a length, which these tests do not need.
    long length = 0;
    getCreationAndModDate(filetest::ItemSpec(fs::path(path).parent_path().string(), fs::path(path).filename().string()),
                          creation, modification, length);
}

std::string Text(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

CRect_AC Bounds(GWorldPtr world)
{
    return myGetPortRect(world);
}

// Gives each test an empty library with the one category FRAMES and an empty place for copies in a
// spooler folder. The library folder, the current category and the display provider are shared
// beyond the test, so SetUp replaces them and TearDown puts them back or clears them.
class GraphicsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        fSavedGraphics = gOverlayFilesFSSpec;
        root = filetest::Scratch("graphics library");
        // Graphics, caches and copies from an earlier run would change both the listings and the
        // number of alerts.
        fs::remove_all(root);
        graphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        frames = filetest::MakeFolders(graphics + "/FRAMES");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        setCurrentCategory(TemplatePascalStr<32>());
        // Reports a fixed single display, so that the results do not hang on the monitors of the
        // machine running the tests.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fSpooler = std::make_unique<vorltest::PrintServerFolderScope>("Spooler");
        spooler = fSpooler->Path();
        // The spooler scope must exist before this line, since its path is used here.
        fs::remove_all(spooler + "/" + kGraphicsFolder);
    }
    void TearDown() override
    {
        fSpooler.reset();
        SetDisplayProvider(nullptr);
        setCurrentCategory(TemplatePascalStr<32>());
        gOverlayFilesFSSpec = fSavedGraphics;
    }

    // A cache lies beside its graphic: "Frame.png" has "Frame.png cache".
    std::string CacheOf(const std::string& graphic) const { return frames + "/" + graphic + " cache"; }
    std::string CopyOf(const std::string& graphic) const
    {
        // A copy keeps the library folder and the category as two levels below the spooler folder.
        return spooler + "/" + kGraphicsFolder + "/FRAMES/" + graphic;
    }

    std::string root, graphics, frames, spooler;
    // Answers queued here are used up in the order in which the alerts come; the alerts shown are
    // kept for checking.
    vorltest::RecordingAlertPresenter alerts;

private:
    FSSpec fSavedGraphics {};
    std::unique_ptr<vorltest::PrintServerFolderScope> fSpooler;
};

// ---- Iterators and thumbnails ---------------------------------------------------------------

TEST_F(GraphicsLibraryTest, IteratorsListVisibleFilesOfTheirKind)
{
    // The folder mixes what must be listed with what must not: a subfolder, a hidden picture and a
    // cache file are left out. "X" has no extension and qualifies by its type 'tmp2', so it
    // belongs to both listings.
    WritePNG(frames + "/b.png", 8, 8);
    WritePNG(frames + "/A.jpg", 8, 8);
    filetest::MakeFolders(frames + "/Sub");
    WritePNG(frames + "/Hidden.png", 8, 8);
    FSSpec hidden = filetest::ItemSpec(frames, "Hidden.png");
    ASSERT_EQ(myFSShowHideFile(&hidden, false), noErr);
    filetest::Touch(frames + "/A.jpg cache");
    SetType(frames, "A.jpg cache", "cach");
    filetest::Touch(frames + "/X");
    SetType(frames, "X", "tmp2");
    const FSSpec folder = filetest::FolderSpec(frames);

    struct Step {
        bool chromaKey;
        std::vector<std::string> names;
    };
    // The names come back in upper case and ordered without regard to case: "A.jpg" before
    // "b.png", then "X".
    for (const Step& step : { Step { false, { "A.JPG", "B.PNG", "X" } }, Step { true, { "X" } } }) {
        // The index is both input and output: each call starts at it and moves it past the item
        // returned.
        short index = 1;
        short lastIndex = 1;
        for (const std::string& expected : step.names) {
            const CStr255_AC name = step.chromaKey ? getFileNameOfNextCKFileInFolder(folder, index)
                                                   : getFileNameOfNextPictFileInFolder(folder, index);
            EXPECT_EQ(Text(name), expected);
            // Only an increase is required, not a step of one, because skipped items may lie
            // between two results.
            EXPECT_GT(index, lastIndex) << expected;
            lastIndex = index;
        }
        const CStr255_AC end = step.chromaKey ? getFileNameOfNextCKFileInFolder(folder, index)
                                              : getFileNameOfNextPictFileInFolder(folder, index);
        EXPECT_EQ(Text(end), "");
        EXPECT_EQ(index, lastIndex) << "the position stays at the end";
    }

    // A category that does not exist, and the pop-up's first item, have none.
    for (const char* category : { "NO SUCH CATEGORY", "Don't Use Any Graphic" }) {
        short index = 1;
        // Filled beforehand to show that the call clears the name even when it has no thumbnail to
        // return.
        CStr255_AC name("left over");
        EXPECT_EQ(getThumbnailFromFile(TemplatePascalStr<32>(category), index, name), nullptr) << category;
        EXPECT_EQ(Text(name), "") << category;
        EXPECT_EQ(index, 1);
        FSSpec missing = gOverlayFilesFSSpec;
        // A parent ID of -1 stands for a folder that cannot be found; the iterator must answer
        // with no name.
        missing.parID = -1;
        EXPECT_EQ(Text(getFileNameOfNextPictFileInFolder(missing, index)), "");
    }
}

TEST_F(GraphicsLibraryTest, ThumbnailsAreMadeAndDrawnForEachGraphicInTurn)
{
    // Both pictures are larger than 128 on their longer side, one in width and one in height, so
    // each has to be scaled down.
    WritePNG(frames + "/Frame.png", 400, 200);
    WritePNG(frames + "/Logo.png", 100, 300);
    short index = 1;
    CStr255_AC name;
    std::vector<std::string> names;
    // A null thumbnail ends the walk. The category is given in lower case although the folder is
    // "FRAMES", and each thumbnail returned belongs to the caller.
    while (GWorldPtr thumbnail = getThumbnailFromFile(TemplatePascalStr<32>("frames"), index, name)) {
        names.push_back(Text(name));
        const CRect_AC bounds = Bounds(thumbnail);
        EXPECT_LE(std::max(bounds.right, bounds.bottom), 128);
        EXPECT_GT(std::min(bounds.right, bounds.bottom), 0);
        myDisposeGWorld(thumbnail, false);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "FRAME.PNG", "LOGO.PNG" }));
    // The call that ended the loop has cleared the name again.
    EXPECT_EQ(Text(name), "");
    PicHandle stored = GetThumbnailResourceFromFile(filetest::ItemSpec(frames, "Frame.png"), false);
    EXPECT_NE(stored, nullptr) << "the thumbnail stays in the graphic's resources";
    // The caller owns the picture it gets and has to release it.
    if (stored)
        KillPicture(stored);
}

// ---- Loading one graphic ---------------------------------------------------------------------

TEST_F(GraphicsLibraryTest, NamesThatCannotNameALibraryFileLoadNothing)
{
    WritePNG(frames + "/Frame.png", 20, 20);
    // 32 characters, one more than the 31 that a classic Mac OS file name can have.
    const std::string longName(32, 'A');
    // Comparing the counter before and after shows that both long names are refused before the
    // catalog is consulted, not merely not found.
    const unsigned long readsBefore = CatalogDirectoryReadCount();
    EXPECT_EQ(getGraphicOnOffscreen(CStr255_AC(longName.c_str()), CStr255_AC("FRAMES"), true), nullptr);
    EXPECT_EQ(getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC(longName.c_str()), true), nullptr);
    EXPECT_EQ(CatalogDirectoryReadCount(), readsBefore) << "no disk access";
    // These names would walk out of the category, go down a path or name no file. "Frame.png"
    // really exists, so in its two cases the category alone must cause the refusal.
    for (const auto& [name, category] : std::vector<std::pair<const char*, const char*>> {
             { "..", "FRAMES" }, { "Frame.png", ".." }, { "Frame.png", "A/B" }, { "", "FRAMES" } })
        EXPECT_EQ(getGraphicOnOffscreen(CStr255_AC(name), CStr255_AC(category), true), nullptr)
            << name << " in " << category;
    // A refused request must not leave a cache behind either.
    EXPECT_FALSE(fs::exists(CacheOf("Frame.png")));
    // The iterators' upper-cased name finds the graphic.
    GWorldPtr found = getGraphicOnOffscreen(CStr255_AC("FRAME.PNG"), CStr255_AC("frames"), false);
    EXPECT_NE(found, nullptr);
    myDisposeGWorld(found, false);
}

TEST_F(GraphicsLibraryTest, SizesAt72DpiFollowTheGraphicsResolution)
{
    struct Case {
        const char* name;
        int dpi;
        short width, height;
    };
    // At 300 dpi the size at 72 dpi is 3000 x 72 / 300 = 720 by 2000 x 72 / 300 = 480. Read back
    // as 300.02 dpi the width is 719.95, which must still come out as 720. Without a resolution
    // the pixels count as 72 dpi, so 3000 x 2000 stays.
    for (const Case& c : { Case { "Hires.png", 300, 720, 480 }, Case { "Plain.png", 0, 3000, 2000 } }) {
        WritePNG(frames + "/" + c.name, 3000, 2000, c.dpi);
        // With false the graphic comes at its full pixel size; with true, below, it is fitted and
        // its cache is written.
        GWorldPtr full = getGraphicOnOffscreen(CStr255_AC(c.name), CStr255_AC("FRAMES"), false);
        ASSERT_NE(full, nullptr) << c.name;
        EXPECT_EQ(Bounds(full), CRect_AC(0, 0, 3000, 2000)) << c.name;
        myDisposeGWorld(full, false);
        GWorldPtr fitted = getGraphicOnOffscreen(CStr255_AC(c.name), CStr255_AC("FRAMES"), true);
        ASSERT_NE(fitted, nullptr) << c.name;
        // The width decides: 80% of 1024 is 819, and 819 x 2000 / 3000 = 546, which is below 80%
        // of 768.
        EXPECT_EQ(Bounds(fitted), CRect_AC(0, 0, 819, 546)) << "80% of 1024 x 768 without a window";
        myDisposeGWorld(fitted, false);
        // The cache is read under the graphic's own dates, because it answers only for the graphic
        // as it was at those dates.
        unsigned long creation = 0, modification = 0;
        Dates(frames + "/" + c.name, creation, modification);
        CPoint_AC fullSize;
        GWorldPtr cached = readOffscreenFromCacheFileNew(filetest::ItemSpec(frames, std::string(c.name) + " cache"),
                                                         long(creation), long(modification), fullSize);
        ASSERT_NE(cached, nullptr) << c.name;
        // The size kept in the cache is the one at 72 dpi, neither the pixel size nor the fitted
        // one.
        EXPECT_EQ(fullSize.h, c.width) << c.name;
        EXPECT_EQ(fullSize.v, c.height) << c.name;
        myDisposeGWorld(cached, false);
    }
}

TEST_F(GraphicsLibraryTest, TheCacheIsTrustedWhileTheGraphicsDatesHold)
{
    const std::string graphic = frames + "/Frame.png";
    WritePNG(graphic, 2000, 1000);
    GWorldPtr first = getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC("FRAMES"), true);
    ASSERT_NE(first, nullptr);
    // 819 x 1000 / 2000 = 409.5, cut to 409.
    EXPECT_EQ(Bounds(first), CRect_AC(0, 0, 819, 409));
    myDisposeGWorld(first, false);
    ASSERT_TRUE(fs::exists(CacheOf("Frame.png")));
    FInfo info {};
    const FSSpec cacheSpec = filetest::ItemSpec(frames, "Frame.png cache");
    ASSERT_EQ(FSpGetFInfo(&cacheSpec, &info), noErr);
    // The iterators above leave out files of this type, which keeps caches from being listed as
    // graphics.
    EXPECT_EQ(info.fdType, MakeOSType("cach"));

    // Bytes that cannot be decoded, the dates kept: only the cache is read.
    const std::vector<unsigned char> png = vorltest::ReadFileBytes(graphic);
    // The date must be taken before the file is overwritten, since writing changes it.
    const unsigned long date = ModificationDate(graphic);
    std::ofstream(graphic, std::ios::binary | std::ios::trunc) << "not a picture";
    // With the old date back, the graphic looks unchanged and the cache still counts as current.
    SetModificationDate(graphic, date);
    GWorldPtr second = getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC("FRAMES"), true);
    ASSERT_NE(second, nullptr) << "read from the cache";
    EXPECT_EQ(Bounds(second), CRect_AC(0, 0, 819, 409));
    myDisposeGWorld(second, false);

    // Without the cache nothing of it is read, made or changed.
    const std::vector<unsigned char> cacheBytes = vorltest::ReadFileBytes(CacheOf("Frame.png"));
    // The last argument false bypasses the cache in both directions: it neither supplies the image
    // nor gets rewritten after the failure.
    EXPECT_EQ(getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC("FRAMES"), false), nullptr)
        << "the undecodable graphic itself is read";
    EXPECT_EQ(vorltest::ReadFileBytes(CacheOf("Frame.png")), cacheBytes);

    // A touched graphic is read again and its cache rewritten.
    WritePNG(graphic, 500, 1000);
    // Two minutes later than the date the cache knows, so the change shows even if the test runs
    // within one second.
    SetModificationDate(graphic, date + 120);
    GWorldPtr third = getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC("FRAMES"), true);
    ASSERT_NE(third, nullptr);
    // Now the height decides: 80% of 768 is 614, and 614 x 500 / 1000 = 307.
    EXPECT_EQ(Bounds(third), CRect_AC(0, 0, 307, 614));
    myDisposeGWorld(third, false);
    EXPECT_NE(vorltest::ReadFileBytes(CacheOf("Frame.png")), cacheBytes);
    (void)png;

    // With the old cache gone, its absence at the end proves that a request without the cache
    // creates none.
    fs::remove(CacheOf("Frame.png"));
    GWorldPtr uncached = getGraphicOnOffscreen(CStr255_AC("Frame.png"), CStr255_AC("FRAMES"), false);
    ASSERT_NE(uncached, nullptr);
    EXPECT_EQ(Bounds(uncached), CRect_AC(0, 0, 500, 1000));
    myDisposeGWorld(uncached, false);
    EXPECT_FALSE(fs::exists(CacheOf("Frame.png")));
}

// ---- Caches of a category --------------------------------------------------------------------

TEST_F(GraphicsLibraryTest, CategoryCachesAreReplacedKeptOrStoppedAsAnswered)
{
    // Five graphics, so that several are still waiting when the last part stops at the second.
    for (const char* name : { "A.png", "B.png", "C.png", "D.png", "E.png" })
        WritePNG(frames + "/" + name, 300, 200);
    // The second argument is 'warn'. It asks only about caches that already exist, so this first
    // run is silent.
    EXPECT_TRUE(createCacheFileForGraphicsFolder(TemplatePascalStr<32>("FRAMES"), true, nullptr, nullptr));
    EXPECT_TRUE(alerts.Alerts().empty()) << "no cache existed";
    for (const char* name : { "A.png", "B.png", "C.png", "D.png", "E.png" }) {
        EXPECT_TRUE(fs::exists(CacheOf(name))) << name;
        // The same run also stores a thumbnail in each graphic.
        PicHandle thumbnail = GetThumbnailResourceFromFile(filetest::ItemSpec(frames, name), false);
        EXPECT_NE(thumbnail, nullptr) << name;
        if (thumbnail)
            KillPicture(thumbnail);
    }

    // 'warn' off: every cache is made again.
    for (const char* name : { "A.png", "B.png", "C.png", "D.png", "E.png" })
        std::ofstream(CacheOf(name), std::ios::binary | std::ios::trunc) << "stale";
    EXPECT_TRUE(createCacheFileForGraphicsFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));
    EXPECT_TRUE(alerts.Alerts().empty());
    // "stale" is 5 bytes long, so any other size shows that the file was written again.
    for (const char* name : { "A.png", "B.png", "C.png", "D.png", "E.png" })
        EXPECT_NE(vorltest::ReadFileBytes(CacheOf(name)).size(), 5u) << name;

    // 'warn' on: keep the first, stop at the second.
    std::ofstream(CacheOf("A.png"), std::ios::binary | std::ios::trunc) << "kept";
    // Answer 2 keeps the existing cache and goes on, answer 3 stops. The graphics are taken in
    // name order, so 2 applies to A and 3 to B.
    alerts.QueueAnswer(2);
    alerts.QueueAnswer(3);
    // False reports that the user stopped the run; keeping a cache does not count as a stop.
    EXPECT_FALSE(createCacheFileForGraphicsFolder(TemplatePascalStr<32>("FRAMES"), true, nullptr, nullptr));
    // All five caches exist, so only two alerts show that C, D and E were not reached.
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1057);
    // The alert gets the upper-cased name that the iterator returns, not the name on the disk.
    EXPECT_EQ(alerts.Alerts()[0].params[0], "A.PNG");
    EXPECT_EQ(alerts.Alerts()[0].params[1], "FRAMES");
    const std::vector<unsigned char> kept = vorltest::ReadFileBytes(CacheOf("A.png"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
    EXPECT_TRUE(fs::exists(CacheOf("B.png"))) << "nothing done after the stop";
}

// ---- Copies in the spooler folder ------------------------------------------------------------

TEST_F(GraphicsLibraryTest, ACategoryIsCopiedWithItsDatesAndWithoutCaches)
{
    WritePNG(frames + "/Frame.png", 40, 30);
    WritePNG(frames + "/logo.png", 30, 40);
    // One hour apart, so that a copy carrying the time of copying or the other file's date would
    // be noticed.
    SetModificationDate(frames + "/logo.png", ModificationDate(frames + "/logo.png") - 3600);
    // The caches must exist before the copy, or leaving them out would prove nothing.
    ASSERT_TRUE(createCacheFileForGraphicsFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));

    EXPECT_TRUE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));
    // The copies keep the spelling on the disk, unlike the upper-cased names of the iterators.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(spooler + "/" + kGraphicsFolder + "/FRAMES"),
              (std::vector<std::string> { "Frame.png", "logo.png" }));
    for (const char* name : { "Frame.png", "logo.png" }) {
        unsigned long creation = 0, modification = 0, copyCreation = 0, copyModification = 0;
        Dates(frames + "/" + name, creation, modification);
        Dates(CopyOf(name), copyCreation, copyModification);
        EXPECT_EQ(copyCreation, creation) << name;
        EXPECT_EQ(copyModification, modification) << name;
        EXPECT_EQ(vorltest::ReadFileBytes(CopyOf(name)), vorltest::ReadFileBytes(frames + "/" + name)) << name;
    }

    // 'warn' with "keep" leaves the copy and its dates; without 'warn' it is replaced.
    WritePNG(frames + "/Frame.png", 50, 50);
    // The source is now ten minutes newer than its copy, so the copy is clearly out of date and
    // stays only because of the answer.
    SetModificationDate(frames + "/Frame.png", ModificationDate(CopyOf("Frame.png")) + 600);
    const std::vector<unsigned char> old = vorltest::ReadFileBytes(CopyOf("Frame.png"));
    const unsigned long oldDate = ModificationDate(CopyOf("Frame.png"));
    // Two answers, because both graphics already have a copy and each one is asked about.
    alerts.QueueAnswer(2);
    alerts.QueueAnswer(2);
    EXPECT_TRUE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), true, nullptr, nullptr));
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1055);
    EXPECT_EQ(vorltest::ReadFileBytes(CopyOf("Frame.png")), old);
    EXPECT_EQ(ModificationDate(CopyOf("Frame.png")), oldDate);
    // The replaced copy has to take over the new date along with the new contents.
    EXPECT_TRUE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));
    EXPECT_EQ(vorltest::ReadFileBytes(CopyOf("Frame.png")), vorltest::ReadFileBytes(frames + "/Frame.png"));
    EXPECT_EQ(ModificationDate(CopyOf("Frame.png")), ModificationDate(frames + "/Frame.png"));

    // Stopped at the first graphic.
    alerts.QueueAnswer(3);
    EXPECT_FALSE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), true, nullptr, nullptr));
}

TEST_F(GraphicsLibraryTest, AFailedCopyLeavesTheOldCopyAsItWas)
{
    WritePNG(frames + "/Frame.png", 40, 30);
    // This copy has to succeed before flushing starts to fail, so that there is an old copy to
    // lose.
    ASSERT_TRUE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));
    const std::vector<unsigned char> old = vorltest::ReadFileBytes(CopyOf("Frame.png"));
    vorltest::FailingDataSync failing; // from now on no file's data can be flushed
    // The new picture has another size, so its bytes cannot equal those of the old copy.
    WritePNG(frames + "/Frame.png", 60, 70);
    // The result is still true: false is for a run that was stopped, not for a single copy that
    // failed.
    EXPECT_TRUE(copyFolderToSpoolerFolder(TemplatePascalStr<32>("FRAMES"), false, nullptr, nullptr));
    EXPECT_EQ(vorltest::ReadFileBytes(CopyOf("Frame.png")), old);
    // The data must therefore go to the final name only after a successful flush, and whatever was
    // written before that has to be removed.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(spooler + "/" + kGraphicsFolder + "/FRAMES"),
              std::vector<std::string> { "Frame.png" })
        << "no temporary left";
}

} // namespace
