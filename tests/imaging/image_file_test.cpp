// The image file reader and its Core Graphics helpers.

#include "imaging/ImageFile.h"

#include "imaging/ImageFileTestSupport.h"

#include "prefs/ColorSyncPrefs.h"
#include "imaging/Offscreen.h"
#include "imageio/ImageIO.h"
#include "support/TestProfiles.h"
#include "system/UserDefaults.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace imagefiletest;
using namespace imagefixtures;

namespace {

// Each test starts with applyEmbeddedProfile off, as the factory record has it.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // The preference record is shared by the whole process, so its value is kept before being
        // overwritten.
        fSaved = getMyColorSyncPrefs()->applyEmbeddedProfile;
        getMyColorSyncPrefs()->applyEmbeddedProfile = 0;
    }
    // GoogleTest runs this after a failed ASSERT in the test body too, so a test may switch the
    // preference on and leave the restoring to the fixture.
    void TearDown() override { getMyColorSyncPrefs()->applyEmbeddedProfile = fSaved; }

    SInt16 fSaved { 0 };
};

// The image's pixels as host-order words (alpha in bits 24-31), row 0 the top.
std::vector<UInt32> PixelsOf(CGImageRef image)
{
    const size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    std::vector<UInt32> words(w * h);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The context draws straight into the vector, with rows packed at w * 4 bytes. Alpha first in
    // a 32-bit little-endian word means blue, green, red, alpha in memory. Colours come out
    // multiplied by alpha, which changes nothing for opaque images.
    CGContextRef context = CGBitmapContextCreate(words.data(), w, h, 8, w * 4, space,
        kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    CGContextDrawImage(context, CGRect { CGPoint { 0, 0 }, CGSize { float(w), float(h) } }, image);
    CGContextRelease(context);
    // The words were written in little-endian order; on a big-endian host they must be swapped
    // before the shifts used by the tests pick the right channel.
    for (UInt32& word : words)
        word = LittleToHost(word);
    return words;
}

// An opaque w x h image, black but for a red block at its top-left corner.
CGImageRef MarkedImage(int w, int h)
{
    // The pixels live on the heap because the image reads them through its provider after this
    // function has returned. The provider's release callback deletes the vector, so nothing else
    // may free it.
    auto* bytes = new std::vector<UInt8>(std::size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            UInt8* px = bytes->data() + (std::size_t(y) * w + x) * 4;
            // Byte order is alpha, red, green, blue, matching kCGImageAlphaFirst below. Green and
            // blue stay 0 from the vector's fill.
            px[0] = 0xFF;
            px[1] = (x < 10 && y < 10) ? 0xFF : 0;
        }
    }
    CGDataProviderRef provider = CGDataProviderCreateWithData(bytes, bytes->data(), bytes->size(),
        [](void* info, const void*, size_t) { delete static_cast<std::vector<UInt8>*>(info); });
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(size_t(w), size_t(h), 8, 32, size_t(w) * 4, space, kCGImageAlphaFirst, provider,
        nullptr, false, kCGRenderingIntentDefault);
    // Only this function's references are dropped here; the image keeps the colour space and the
    // provider alive. The caller owns the returned image.
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

bool IsRed(UInt32 px)
{
    // The limits leave room for colour conversion and resampling. Testing green as well rejects
    // white, whose red is also 255; blue is not looked at.
    return ((px >> 16) & 0xFF) > 200 && ((px >> 8) & 0xFF) < 50;
}

} // namespace

// Orientation, resolution and the transform's scale for files with and
// without the facts.
TEST_F(ImageFileTest, OrientationResolutionAndSquarePixels)
{
    JPEGOptions density;
    // Unit 1 is dots per inch in a JFIF header. With 300 across and 150 down a pixel is twice as
    // tall as it is wide, so the transform must stretch y by 300 / 150 = 2 and leave x at 1.
    density.densityUnit = 1;
    density.xDensity = 300;
    density.yDensity = 150;
    ExifOptions nine;
    // Exif orientations run from 1 to 8. A value outside that range is read as 1, while a file
    // with no orientation at all gives -1.
    nine.orientation = 9;
    const struct {
        const char* name;
        Bytes bytes;
        bool image;
        int orientation;
        float dpi;
        float a, d; // the transform's scale
    } cases[] = {
        { "text.jpg", Bytes { 't', 'e', 'x', 't' }, false, -1, 0, 1, 1 },
        { "plain.jpg", MakeJPEG(40, 20), true, -1, 72, 1, 1 },
        { "nine.jpg", WithExif(MakeJPEG(40, 20), nine), true, 1, 72, 1, 1 },
        { "density.jpg", MakeJPEG(40, 20, density), true, -1, 300, 1, 2 },
    };
    for (const auto& c : cases) {
        WriteImage(c.name, c.bytes);
        FSRef ref = RefFor(c.name);
        CImageFile file(&ref);
        CGImageRef image = file.GetCurrentCGImage();
        EXPECT_EQ(image != nullptr, c.image) << c.name;
        // The text.jpg row arrives here with a null image, which CGImageRelease accepts.
        CGImageRelease(image);
        EXPECT_EQ(file.GetOrientation(), c.orientation) << c.name;
        // The horizontal density is reported, 300 and not 150 for density.jpg. A picture without a
        // density counts as 72, and a file that is no picture gives 0.
        EXPECT_EQ(file.GetDpiWidth(), c.dpi) << c.name;
        if (c.image) {
            const CGAffineTransform t = file.GetImageTransform();
            EXPECT_EQ(t.a, c.a) << c.name;
            EXPECT_EQ(t.d, c.d) << c.name;
            EXPECT_EQ(t.b, 0) << c.name;
            EXPECT_EQ(t.tx, 0) << c.name;
        }
    }
    // A zeroed reference names no file. The getters then answer as they do for a file that is not
    // an image.
    FSRef missing {};
    CImageFile nothing(&missing);
    EXPECT_EQ(nothing.GetCurrentCGImage(), nullptr);
    EXPECT_EQ(nothing.GetOrientation(), -1);
    EXPECT_EQ(nothing.GetDpiWidth(), 0);
}

TEST_F(ImageFileTest, TheEightTransformRows)
{
    // W and H are the stored size, before turning. A point maps to x' = a*x + c*y + tx and y' =
    // b*x + d*y + ty. For orientation 6 that is (y, 40 - x): corner (0, 0) goes to (0, 40) and
    // (40, 20) to (20, 0), so the result fills a 20 x 40 box at the origin. Rows 5 to 8 swap the
    // axes and therefore take H as the x offset and W as the y offset.
    const float W = 40, H = 20;
    const struct {
        int orientation;
        float a, b, c, d, tx, ty;
    } rows[] = {
        { 1, 1, 0, 0, 1, 0, 0 },
        { 2, -1, 0, 0, 1, W, 0 },
        { 3, -1, 0, 0, -1, W, H },
        { 4, 1, 0, 0, -1, 0, H },
        { 5, 0, -1, -1, 0, H, W },
        { 6, 0, -1, 1, 0, 0, W },
        { 7, 0, 1, 1, 0, 0, 0 },
        { 8, 0, 1, -1, 0, H, 0 },
    };
    for (const auto& row : rows) {
        ExifOptions exif;
        exif.orientation = row.orientation;
        WriteImage("o.jpg", WithExif(MakeJPEG(40, 20), exif));
        FSRef ref = RefFor("o.jpg");
        CImageFile file(&ref);
        EXPECT_EQ(file.GetOrientation(), row.orientation);
        const CGAffineTransform t = file.GetImageTransform();
        // Exact equality: the entries are 0, 1, -1 or whole pixel sizes, with no room for the
        // rounding that a sine or cosine brings.
        EXPECT_EQ(t.a, row.a) << row.orientation;
        EXPECT_EQ(t.b, row.b) << row.orientation;
        EXPECT_EQ(t.c, row.c) << row.orientation;
        EXPECT_EQ(t.d, row.d) << row.orientation;
        EXPECT_EQ(t.tx, row.tx) << row.orientation;
        EXPECT_EQ(t.ty, row.ty) << row.orientation;
    }
}

// The half-size form decodes at the integer-halved size; the thumbnail
// form takes the stored thumbnail first and makes one otherwise.
TEST_F(ImageFileTest, HalfSizeAndThumbnailSizes)
{
    // Both sides are odd so that the rounding shows: 50.5 and 37.5 drop to 50 and 37, where
    // rounding up would give 51 and 38.
    WriteImage("odd.jpg", MakeJPEG(101, 75));
    FSRef odd = RefFor("odd.jpg");
    // The constructors differ only in the order and type of their arguments: (&ref) reads the full
    // image, (&ref, 1, 1) the half size, (1, &ref) the thumbnail and (&ref, true) the properties
    // only.
    CImageFile half(&odd, 1, 1);
    EXPECT_EQ(half.GetImageRect().size.width, 50);
    EXPECT_EQ(half.GetImageRect().size.height, 37);

    JPEGOptions quick;
    quick.quality = 40;
    WriteImage("big.jpg", MakeJPEG(4000, 3000, quick));
    FSRef big = RefFor("big.jpg");
    // This file stores no thumbnail, so one is made with its longer side at 160: 4000 x 3000
    // shrinks by 25 to 160 x 120.
    CImageFile made(1, &big);
    EXPECT_EQ(made.GetImageRect().size.width, 160);
    EXPECT_EQ(made.GetImageRect().size.height, 120);

    ExifOptions stored;
    // The stored thumbnail has the same 4:3 shape as the picture but is smaller than 160, so the
    // width alone tells which path ran: 120 for the stored one, 160 for one made from the 800 x
    // 600 pixels.
    stored.thumbnail = MakeJPEG(120, 90);
    WriteImage("stored.jpg", WithExif(MakeJPEG(800, 600), stored));
    FSRef withThumbnail = RefFor("stored.jpg");
    CImageFile taken(1, &withThumbnail);
    EXPECT_EQ(taken.GetImageRect().size.width, 120); // the stored one, not enlarged
    EXPECT_EQ(taken.GetImageRect().size.height, 90);
}

// With applyEmbeddedProfile off, grey and CMYK files still give an image
// (in device RGB), as do 16-bit files and raw files at both sizes.
TEST_F(ImageFileTest, GreyCMYKDeepAndRawFilesGiveImages)
{
    JPEGOptions gray;
    gray.color = JPEGColor::kGray;
    JPEGOptions cmyk;
    cmyk.color = JPEGColor::kCMYK;
    const struct {
        const char* name;
        Bytes bytes;
        int tolerance; // of green to the pattern (a raw file is developed with a tone curve)
    } cases[] = {
        { "gray.jpg", MakeJPEG(64, 48, gray), 12 },
        { "cmyk.jpg", MakeJPEG(64, 48, cmyk), 12 },
        { "deep.png", MakePNG(64, 48, PNGKind::kRGB, 16), 12 },
        { "deep.tif", MakeTIFF(64, 48, 16, PathFor("scratch.tif")), 12 },
        { "raw.dng", MakeDNG(64, 48, PathFor("scratch.dng")), 80 },
    };
    for (const auto& c : cases) {
        WriteImage(c.name, c.bytes);
        FSRef ref = RefFor(c.name);
        CImageFile full(&ref);
        CGImageRef image = full.GetCurrentCGImage();
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(CGImageGetWidth(image), 64u) << c.name;
        // Grey and CMYK files too must arrive as RGB, not in the colour model of the file.
        EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(image)), kCGColorSpaceModelRGB) << c.name;
        const std::vector<UInt32> pixels = PixelsOf(image);
        const auto green = [&](int y) { return int((pixels[std::size_t(y) * 64 + 32] >> 8) & 0xFF); };
        // The pattern's green climbs from 0 in row 0 to 255 in row 47, so row 20 should hold 20 *
        // 255 / 47 = 108 in whole numbers.
        EXPECT_NEAR(green(20), 20 * 255 / 47, c.tolerance) << c.name;
        // This catches a flat or upside-down image that the raw file's wide tolerance could let
        // through. The pattern has 27 in row 5 and 217 in row 40, so a margin of 60 survives a
        // tone curve.
        EXPECT_GT(green(40), green(5) + 60) << c.name; // green follows y
        CGImageRelease(image);
        CImageFile half(&ref, 1, 1);
        EXPECT_EQ(half.GetImageRect().size.width, 32) << c.name;
        EXPECT_EQ(half.GetImageRect().size.height, 24) << c.name;
    }
}

// The orientation of a JPEG whose scan data is cut off: the properties-only
// form decodes no pixels.
TEST_F(ImageFileTest, PropertiesOnlyReadsACutOffJPEG)
{
    ExifOptions exif;
    exif.orientation = 6;
    const Bytes whole = WithExif(MakeJPEG(640, 480), exif);
    // The first third keeps the Exif block, which stands near the start of a JPEG, and loses the
    // end of the compressed pixels.
    const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 3));
    WriteImage("cut.jpg", cut);
    FSRef ref = RefFor("cut.jpg");
    CImageFile properties(&ref, true);
    EXPECT_EQ(properties.GetOrientation(), 6);
    EXPECT_EQ(properties.GetCurrentCGImage(), nullptr);
    CImageFile pixels(&ref);
    EXPECT_EQ(pixels.GetCurrentCGImage(), nullptr); // the cut-off pixels give no image
}

TEST_F(ImageFileTest, RotatedImageTurnsByQuarterTurns)
{
    CGImageRef barcode = MarkedImage(300, 100);
    // Each mark follows the point (5, 5), inside the 10 x 10 red block, through the turn.
    // Orientation 6 takes it to (100 - 5, 5) = (95, 5), orientation 8 to (5, 300 - 5) = (5, 295)
    // and orientation 3 to (295, 95). Being well inside the block, it is not upset by a shift of
    // one pixel.
    const struct {
        int orientation;
        size_t width, height;
        int markX, markY; // where the top-left block lands
    } cases[] = {
        { 6, 100, 300, 95, 5 },  // a quarter turn clockwise: top-left to top-right
        { 8, 100, 300, 5, 295 }, // counter-clockwise: top-left to bottom-left
        { 3, 300, 100, 295, 95 },
        { 1, 300, 100, 5, 5 },
    };
    for (const auto& c : cases) {
        // The result carries its own reference even for orientation 1, where nothing turns: it is
        // released in every pass while barcode stays in use.
        CGImageRef turned = createNewRotatedImageRef(barcode, c.orientation);
        ASSERT_NE(turned, nullptr) << c.orientation;
        EXPECT_EQ(CGImageGetWidth(turned), c.width) << c.orientation;
        EXPECT_EQ(CGImageGetHeight(turned), c.height) << c.orientation;
        const std::vector<UInt32> pixels = PixelsOf(turned);
        EXPECT_TRUE(IsRed(pixels[std::size_t(c.markY) * c.width + c.markX])) << c.orientation;
        CGImageRelease(turned);
    }
    EXPECT_EQ(CGImageGetWidth(barcode), 300u); // the input is unchanged
    CGImageRelease(barcode);
}

TEST_F(ImageFileTest, ScaledCopyAndOffscreenImage)
{
    CGImageRef image = MarkedImage(101, 75);
    CGImageRef half = createMyScaledImage(image);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(CGImageGetWidth(half), 50u);
    EXPECT_EQ(CGImageGetHeight(half), 37u);
    CGImageRelease(half);
    CGImageRelease(image);

    // A Rect lists top, left, bottom, right, so this one is 2 rows high and 3 columns wide.
    Rect bounds { 0, 0, 2, 3 };
    GWorldPtr world = myNewGWorld(&bounds);
    ASSERT_NE(world, nullptr);
    CGImageRef wrapped = OffscreenToImageRef(world);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(CGImageGetWidth(wrapped), 3u);
    EXPECT_EQ(CGImageGetHeight(wrapped), 2u);
    EXPECT_EQ(CGImageGetBitmapInfo(wrapped), CGBitmapInfo(kCGImageAlphaFirst));
    // The image goes before the world it was made from, so it can never outlast pixels it might
    // refer to.
    CGImageRelease(wrapped);
    myDisposeGWorld(world, false);
    EXPECT_EQ(OffscreenToImageRef(nullptr), nullptr);
    EXPECT_DOUBLE_EQ(radians(180), 3.141592653589793);
}

// An embedded RGB profile tags the decoded image; with applyEmbeddedProfile
// off the reader re-tags it as device RGB, so the profile is ignored.
TEST_F(ImageFileTest, EmbeddedProfileIsIgnoredWithThePreferenceOff)
{
    JPEGOptions tagged;
    tagged.iccProfile = vorltest::MakeRGBProfile(vorltest::TestProfileOptions {});
    WriteImage("tagged.jpg", MakeJPEG(32, 24, tagged));

    // The file is first decoded without CImageFile to show that the profile really is embedded and
    // gets read. Otherwise the empty profile expected further down would also pass for a file that
    // never had one.
    CGImageSourceRef source = CGImageSourceCreateWithURL(QUrl::fromLocalFile(QString::fromStdString(PathFor("tagged.jpg"))),
        PlistValue());
    ASSERT_NE(source, nullptr);
    CGImageRef decoded = CGImageSourceCreateImageAtIndex(source, 0, PlistValue());
    ASSERT_NE(decoded, nullptr);
    const QByteArray profile = CGColorSpaceCopyICCProfile(CGImageGetColorSpace(decoded));
    EXPECT_EQ(profile.size(), qsizetype(tagged.iccProfile.size()));
    CGImageRelease(decoded);
    CGImageSourceRelease(source);

    FSRef ref = RefFor("tagged.jpg");
    CImageFile file(&ref);
    CGImageRef image = file.GetCurrentCGImage();
    ASSERT_NE(image, nullptr);
    // An empty profile marks the device space; the model check after it shows that the image is
    // still RGB.
    EXPECT_TRUE(CGColorSpaceCopyICCProfile(CGImageGetColorSpace(image)).isEmpty());
    EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(image)), kCGColorSpaceModelRGB);
    CGImageRelease(image);
}

namespace {

// A CMYK output profile that sends every ink amount to one colour: a file
// read through it comes out in one colour all over.
Bytes GreyingCMYKProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    // Two grid points for each of four inks make 2 x 2 x 2 x 2 = 16 nodes, with three Lab values
    // at each. All nodes get the same three values, so interpolating between them gives that one
    // colour for any mix of inks.
    cmsUInt16Number table[16 * 3];
    for (int i = 0; i < 16; ++i) {
        table[3 * i] = 0x7FFF;
        table[3 * i + 1] = 0x8080;
        table[3 * i + 2] = 0x8080;
    }
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    // The pipeline takes over the stage, so freeing the pipeline later frees the stage as well.
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table));
    // Little CMS stores its own copy of the tag, which leaves the pipeline to be freed here.
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed; the second call fills a buffer of
    // that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsPipelineFree(lut);
    cmsCloseProfile(profile);
    return bytes;
}

// Green at the top and bottom of the image's middle column.
std::pair<int, int> GreenTopAndBottom(const std::string& name)
{
    FSRef ref = RefFor(name);
    CImageFile file(&ref);
    CGImageRef image = file.GetCurrentCGImage();
    if (!image)
        return { -1, -1 };
    const std::vector<UInt32> pixels = PixelsOf(image);
    const size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    CGImageRelease(image);
    // Two rows in from each edge: rows 2 and 37 of a 40-row image, in column 20.
    return { int((pixels[2 * w + w / 2] >> 8) & 0xFF), int((pixels[(h - 3) * w + w / 2] >> 8) & 0xFF) };
}

} // namespace

// CMYK goes through the default CMYK profile when one is set (else the
// plain formula), and through the file's own profile only when embedded
// profiles are applied.
TEST_F(ImageFileTest, CMYKGoesThroughTheRightProfile)
{
    const Bytes profile = GreyingCMYKProfile();
    // The profile goes to disk as well because the default CMYK setting holds a path, not the
    // profile's bytes.
    const std::string path = vorltest::WriteProfileFile(vorltest::TestRoot() + "/profiles", "grey.icc", profile);
    JPEGOptions plain;
    plain.color = JPEGColor::kCMYK;
    // Copied from plain, so the two files differ in their options only by the embedded profile.
    JPEGOptions embedded = plain;
    embedded.iccProfile = profile;
    WriteImage("plain.jpg", MakeJPEG(40, 40, plain));
    WriteImage("embedded.jpg", MakeJPEG(40, 40, embedded));
    auto [top, bottom] = GreenTopAndBottom("plain.jpg");
    // A green climbing from 0 to 255 over 40 rows differs by about 229 between rows 2 and 37. A
    // limit of 150 allows for JPEG loss and the CMYK conversion, while the greying profile would
    // bring the difference close to 0.
    EXPECT_GT(bottom - top, 150) << "the plain formula keeps the pattern";
    std::tie(top, bottom) = GreenTopAndBottom("embedded.jpg");
    EXPECT_GT(bottom - top, 150) << "the embedded profile is ignored with the preference off";

    UserDefaults::standardUserDefaults().setObject(PlistValue(QString::fromStdString(path)),
        QStringLiteral("DefaultCMYKProfile"));
    std::tie(top, bottom) = GreenTopAndBottom("plain.jpg");
    EXPECT_NEAR(top, bottom, 4) << "through the default CMYK profile";
    // Removed before the last part, so an even grey there can only come from the embedded profile.
    // The fixture does not restore this setting.
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("DefaultCMYKProfile"));

    getMyColorSyncPrefs()->applyEmbeddedProfile = 1;
    std::tie(top, bottom) = GreenTopAndBottom("embedded.jpg");
    EXPECT_NEAR(top, bottom, 4) << "through the embedded profile";
}
