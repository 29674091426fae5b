// Reading image files into worlds and pictures through the importers.

#include "imaging/QuickTimeReading.h"

#include "imaging/ImageFileTestSupport.h"
#include "support/RecordingAlertPresenter.h"

#include "base/MacMemory.h"
#include "graphics/Pictures.h"
#include "prefs/ColorSyncPrefs.h"
#include "imaging/Offscreen.h"
#include "imaging/ThumbnailSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace imagefiletest;
using namespace imagefixtures;

namespace {

// Each test starts with applyEmbeddedProfile off, as the factory record has it.
class QuickTimeReadingTest : public ::testing::Test {
protected:
    // The preference is shared by the whole process and decides which way the readers take, so its
    // value is saved before it is switched off. A test that needs it on sets it after this.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fSaved = getMyColorSyncPrefs()->applyEmbeddedProfile;
        getMyColorSyncPrefs()->applyEmbeddedProfile = 0;
    }
    // Puts back both pieces of shared state that a test may change. It runs even when an ASSERT
    // ends the test early, so the tests need no clean-up of their own for them. 80 x 80 is the
    // thumbnail size that the version test expects to find.
    void TearDown() override
    {
        setThumbnailSize(CPoint_AC(80, 80));
        getMyColorSyncPrefs()->applyEmbeddedProfile = fSaved;
    }

    SInt16 fSaved { 0 };
    // Collects the alerts raised during a test, so that a test can require that there were none.
    vorltest::RecordingAlertPresenter fAlerts;
};

// Right and bottom lie outside the frame, so the callers take right - left and bottom - top as the
// size without adding one.
Rect PictureFrame(PicHandle picture)
{
    Rect frame;
    QDGetPictureBounds(picture, &frame);
    return frame;
}

} // namespace

TEST_F(QuickTimeReadingTest, QuickTimeIsAvailableWithItsVersion)
{
    long version = 0;
    EXPECT_TRUE(IsQuickTimeAvail(&version));
    EXPECT_EQ(version, 0x07608000);
    // A caller that only wants the yes or no may pass null for the version.
    EXPECT_TRUE(IsQuickTimeAvail(nullptr));
    EXPECT_EQ(getThumbnailSize().h, 80);
    EXPECT_EQ(getThumbnailSize().v, 80);
}

// Every kind of file the importer reads, at full size with its dpi: size,
// colour near the pattern, and the alpha rule (alpha 0 for an image without
// it, the file's alpha otherwise).
TEST_F(QuickTimeReadingTest, ReadsEveryFormatAtFullSizeWithTheAlphaRule)
{
    JPEGOptions dpi300;
    // Unit 1 means dots per inch in a JFIF header, so the densities are read as 300 dpi without
    // conversion.
    dpi300.densityUnit = 1;
    dpi300.xDensity = 300;
    dpi300.yDensity = 300;
    JPEGOptions gray;
    gray.color = JPEGColor::kGray;
    JPEGOptions cmyk;
    cmyk.color = JPEGColor::kCMYK;
    // The expected dpi and alpha differ per format. checkRed is off for the gray JPEG, whose
    // single channel cannot follow the red ramp, and for the DNG.
    const struct {
        const char* name;
        Bytes bytes;
        short dpi;
        bool alpha;
        bool checkRed; // the red channel follows the pattern
    } cases[] = {
        { "rgb.jpg", MakeJPEG(120, 80, dpi300), 300, false, true },
        { "gray.jpg", MakeJPEG(120, 80, gray), 72, false, false },
        { "cmyk.jpg", MakeJPEG(120, 80, cmyk), 72, false, true },
        { "alpha.png", MakePNG(120, 80, PNGKind::kRGBA), 72, true, true },
        { "deep.png", MakePNG(120, 80, PNGKind::kRGB, 16), 72, false, true },
        { "deep.tif", MakeTIFF(120, 80, 16, PathFor("scratch.tif")), 240, false, true },
        { "camera.dng", MakeDNG(120, 80, PathFor("scratch.dng")), 72, false, false },
    };
    for (const auto& c : cases) {
        const FSSpec fileSpec = WriteImage(c.name, c.bytes);
        EXPECT_TRUE(isValidQTFile(fileSpec)) << c.name;
        short dpi = 0;
        // The two-argument reader fills in dpi and returns a world that the caller must dispose
        // of.
        GWorldPtr world = getGWorldFromFileSpec(fileSpec, dpi);
        ASSERT_NE(world, nullptr) << c.name;
        EXPECT_EQ(WorldWidth(world), 120) << c.name;
        EXPECT_EQ(WorldHeight(world), 80) << c.name;
        EXPECT_EQ(dpi, c.dpi) << c.name;
        if (c.alpha) {
            // The fixture's alpha runs from 0 at the left edge to 255 at the right one, so the two
            // end columns show that it was neither dropped nor turned round.
            EXPECT_EQ(Alpha(PixelAt(world, 0, 10)), 0) << c.name;
            EXPECT_EQ(Alpha(PixelAt(world, 119, 10)), 255) << c.name;
        } else {
            EXPECT_TRUE(AllAlpha(world, 0)) << c.name;
        }
        if (c.checkRed) {
            // The red ramp reaches 255 at the last column, 119, so column 100 should hold 100 *
            // 255 / 119 = 214. The margin of 6 leaves room for JPEG loss and colour conversion.
            EXPECT_NEAR(Red(PixelAt(world, 100, 40)), 100 * 255 / 119, 6) << c.name;
        }
        myDisposeGWorld(world, false);
    }
}

// The picture of a QuickTime-compressed JPEG from another program, now
// decoded by the registry's JPEG decoder.
TEST_F(QuickTimeReadingTest, ReadsAQuickTimeJPEGPicture)
{
    const std::vector<unsigned char> pict = vorltest::ReadFileBytes(vorltest::SharedFixture("pict/qt_jpeg.pict"));
    const FSSpec fileSpec = WriteImage("qt_jpeg.pict", pict);
    short dpi = 0;
    GWorldPtr world = getGWorldFromFileSpec(fileSpec, dpi);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(WorldWidth(world), 500);
    EXPECT_EQ(WorldHeight(world), 662);
    EXPECT_EQ(dpi, 72);
    // A photograph: not one colour all over.
    const UInt32 a = PixelAt(world, 100, 100) & 0xFFFFFF, b = PixelAt(world, 400, 500) & 0xFFFFFF;
    EXPECT_NE(a, b);
    myDisposeGWorld(world, false);
}

// With the preference off, the full-size and reducing readers go through a
// picture; a JPEG's picture keeps the JPEG's own bytes.
TEST_F(QuickTimeReadingTest, PicturePathKeepsTheJPEGCompressed)
{
    const Bytes jpeg = MakeJPEG(300, 200);
    const FSSpec fileSpec = WriteImage("p.jpg", jpeg);
    PicHandle picture = getPicHandleFromFileSpec(fileSpec);
    ASSERT_NE(picture, nullptr);
    // A PicHandle is a handle, a pointer to a movable block's pointer. The bytes found by
    // following it hold only while the block stays where it is, so they are searched at once and
    // not used after KillPicture.
    const auto* bytes = reinterpret_cast<const unsigned char*>(*reinterpret_cast<Handle>(picture));
    const std::size_t size = std::size_t(GetHandleSize(reinterpret_cast<Handle>(picture)));
    // std::search returns the end when nothing matches, so this demands the whole JPEG file as one
    // unbroken run inside the picture.
    EXPECT_NE(std::search(bytes, bytes + size, jpeg.begin(), jpeg.end()), bytes + size);
    // The picture's own records may add less than 400 bytes. An uncompressed copy of 300 x 200
    // pixels would take 180000 or more.
    EXPECT_LT(size, jpeg.size() + 400);
    KillPicture(picture);

    GWorldPtr full = getGWorldFromFileSpec(fileSpec);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(WorldWidth(full), 300);
    // Half way across, red is 150 * 255 / 299 = 127.
    EXPECT_NEAR(Red(PixelAt(full, 150, 100)), 150 * 255 / 299, 6);
    myDisposeGWorld(full, false);

    CPoint_AC fullSize;
    // A reduction of 2 halves both sides, while fullSize still reports the size before reduction,
    // 300 x 200.
    GWorldPtr half = getGWorldFromFileSpec(fileSpec, 2, fullSize);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(WorldWidth(half), 150);
    EXPECT_EQ(WorldHeight(half), 100);
    EXPECT_EQ(fullSize.h, 300);
    EXPECT_EQ(fullSize.v, 200);
    // Pixel (75, 50) of the half-size world stands for (150, 100) of the original, where green is
    // 100 * 255 / 199 = 128. The margin is wider than above because reducing blends neighbouring
    // pixels.
    EXPECT_NEAR(Green(PixelAt(half, 75, 50)), 100 * 255 / 199, 8);
    myDisposeGWorld(half, false);
}

TEST_F(QuickTimeReadingTest, ScaledPictureHasALongerSideOf128)
{
    // The longer side becomes 128 and the other follows in proportion: 3000 * 128 / 4000 = 96, and
    // 667 * 128 / 1000 = 85.4, which is cut to 85 and then raised to 86. The upright case shows
    // that the height can be the longer side too.
    const struct {
        int width, height, pictureWidth, pictureHeight;
    } cases[] = {
        { 4000, 3000, 128, 96 },
        { 1000, 667, 128, 86 }, // 85, made even
        { 600, 800, 96, 128 },
    };
    for (const auto& c : cases) {
        JPEGOptions quick;
        // A low quality keeps the large fixtures small; only the picture's frame is checked, not
        // its colours.
        quick.quality = 40;
        const FSSpec fileSpec = WriteImage("s.jpg", MakeJPEG(c.width, c.height, quick));
        PicHandle picture = getScaledPicHandleFromFileSpec(fileSpec);
        ASSERT_NE(picture, nullptr) << c.width << " x " << c.height;
        const Rect frame = PictureFrame(picture);
        EXPECT_EQ(frame.right - frame.left, c.pictureWidth) << c.width << " x " << c.height;
        EXPECT_EQ(frame.bottom - frame.top, c.pictureHeight) << c.width << " x " << c.height;
        KillPicture(picture);
    }
}

TEST_F(QuickTimeReadingTest, StoredThumbnailComesAsAPicture)
{
    // 160 x 120 tells the stored thumbnail from a picture scaled down from the main image, which
    // would have a longer side of 128.
    const Bytes thumbnail = MakeJPEG(160, 120);
    ExifOptions exif;
    exif.thumbnail = thumbnail;
    const FSSpec withThumbnail = WriteImage("t.jpg", WithExif(MakeJPEG(640, 480), exif));
    PicHandle picture = getTNGWorldFromFileSpec(withThumbnail);
    ASSERT_NE(picture, nullptr);
    const Rect frame = PictureFrame(picture);
    EXPECT_EQ(frame.right - frame.left, 160);
    EXPECT_EQ(frame.bottom - frame.top, 120);
    KillPicture(picture);

    const FSSpec without = WriteImage("n.jpg", MakeJPEG(640, 480));
    // Without a stored thumbnail the answer is null; the reader does not make one from the main
    // image.
    EXPECT_EQ(getTNGWorldFromFileSpec(without), nullptr);
}

// A file that is no image, and damaged images: every reader gives null.
TEST_F(QuickTimeReadingTest, NoImageGivesNullFromEveryReader)
{
    const Bytes jpeg = MakeJPEG(200, 100);
    const Bytes png = MakePNG(200, 100, PNGKind::kRGBA);
    // valid is what isValidQTFile should answer. The cut files keep their beginning, which is
    // enough to be recognised, and fail only when their pixels are decoded.
    const struct {
        const char* name;
        Bytes bytes;
        bool valid;
    } cases[] = {
        { "notes.txt", Bytes { 'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e', '\n' }, false },
        { "cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)), true },
        { "cut.png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 3 / 4)), true },
    };
    for (const auto& c : cases) {
        FSSpec fileSpec = WriteImage(c.name, c.bytes);
        EXPECT_EQ(isValidQTFile(fileSpec), c.valid) << c.name;
        short dpi = 0;
        CPoint_AC size;
        EXPECT_EQ(getGWorldFromFileSpec(fileSpec, dpi), nullptr) << c.name;
        EXPECT_EQ(getGWorldFromFileSpec(fileSpec), nullptr) << c.name;
        EXPECT_EQ(getGWorldFromFileSpec(fileSpec, 8, size), nullptr) << c.name;
        EXPECT_EQ(getGWorldFromFileSpecWithoutColorsyncProfile(fileSpec, 2, size), nullptr) << c.name;
        EXPECT_EQ(ReadFileNew(&fileSpec), nullptr) << c.name;
        EXPECT_EQ(getScaledPicHandleFromFileSpec(fileSpec), nullptr) << c.name;
        EXPECT_EQ(getTNGWorldFromFileSpec(fileSpec), nullptr) << c.name;
        // For the cut images the result of this reader is left open; only the file that is no
        // image must give null here.
        if (!c.valid) {
            EXPECT_EQ(getPicHandleFromFileSpec(fileSpec), nullptr) << c.name;
        }
    }
    // The readers report failure by null alone. Telling the user is left to the caller, so no
    // alert may have appeared.
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

// With applyEmbeddedProfile on, the reducing reader goes through the
// importer: reduction 8 brings the image near the thumbnail size (never
// below a factor of 1), and a PNG keeps its alpha.
TEST_F(QuickTimeReadingTest, ProfilePreferenceOnReadsThroughTheImporter)
{
    getMyColorSyncPrefs()->applyEmbeddedProfile = 1;
    // The reduction of 8 passed below is not the factor used. The smaller of the two side ratios
    // counts, less 1 and cut to a whole number: 640 / 80 = 8 and 480 / 80 = 6 give 5, hence 128 x
    // 96. With factor 19 the sides are cut as well: 3000 / 19 = 157 and 2000 / 19 = 105. A result
    // of 0 is raised to 1.
    const struct {
        int width, height;
        short thumbWidth, thumbHeight;
        int worldWidth, worldHeight;
    } cases[] = {
        { 3000, 2000, 150, 100, 157, 105 }, // factor trunc(20 - 1) = 19
        { 200, 100, 80, 80, 200, 100 },     // trunc(1.25 - 1) = 0: read at full size
        { 640, 480, 80, 80, 128, 96 },      // trunc(6 - 1) = 5
    };
    for (const auto& c : cases) {
        // The factor is worked out from the current thumbnail size, so this has to be set before
        // the read.
        setThumbnailSize(CPoint_AC(c.thumbWidth, c.thumbHeight));
        JPEGOptions quick;
        quick.quality = 40;
        const FSSpec fileSpec = WriteImage("r.jpg", MakeJPEG(c.width, c.height, quick));
        CPoint_AC fullSize;
        GWorldPtr world = getGWorldFromFileSpec(fileSpec, 8, fullSize);
        ASSERT_NE(world, nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(WorldWidth(world), c.worldWidth) << c.width << " x " << c.height;
        EXPECT_EQ(WorldHeight(world), c.worldHeight) << c.width << " x " << c.height;
        // The full size is that of the file, whatever factor was used.
        EXPECT_EQ(fullSize.h, c.width);
        EXPECT_EQ(fullSize.v, c.height);
        EXPECT_TRUE(AllAlpha(world, 0));
        myDisposeGWorld(world, false);
    }
    const FSSpec png = WriteImage("a.png", MakePNG(120, 80, PNGKind::kRGBA));
    GWorldPtr withAlpha = getGWorldFromFileSpec(png);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(Alpha(PixelAt(withAlpha, 119, 40)), 255);
    EXPECT_EQ(Alpha(PixelAt(withAlpha, 0, 40)), 0);
    myDisposeGWorld(withAlpha, false);

    // Off: through a picture, which carries colour only.
    getMyColorSyncPrefs()->applyEmbeddedProfile = 0;
    // The same file is read by the same call as above, so only the changed preference accounts for
    // the lost alpha. It is looked up at each read.
    GWorldPtr throughPicture = getGWorldFromFileSpec(png);
    ASSERT_NE(throughPicture, nullptr);
    EXPECT_TRUE(AllAlpha(throughPicture, 0));
    myDisposeGWorld(throughPicture, false);
}
