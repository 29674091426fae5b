/*
 * Exercises the functions that set alpha, turn masks into alpha and back, and paste pixels by key
 * colour or through a mask, on worlds small enough to write out pixel by pixel. Pixels are given
 * as words with alpha in the top byte, followed by red, green and blue. The fixture builds the
 * worlds, marks the padding after their rows and disposes of them at the end, so a test can also
 * show that a pixel loop stayed within the visible width. Alerts go to a recording presenter,
 * which lets tests require silence.
 */
#include "imaging/Masks.h"

#include "imaging/Offscreen.h"
#include "imaging/WorldHelpers.h"
#include "support/RecordingAlertPresenter.h"

#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

using namespace imagingtest;

namespace {

// The presenter is a member, so it is in place before a test body runs and lasts until after
// TearDown.
class MasksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The validity check skips a world that has already been disposed of, which would
        // otherwise be freed twice.
        for (GWorldPtr world : fWorlds)
            if (QDIsValidPort(world))
                DisposeGWorld(world);
    }

    // With no pixels given the visible part reads back as zeros. The padding is filled last, ready
    // for PaddingIntact.
    GWorldPtr World(int width, int height, const std::vector<UInt32>& pixels = {})
    {
        GWorldPtr world = MakeWorld(width, height);
        fWorlds.push_back(world);
        SetPixels(world, width, pixels);
        FillPadding(world, width, height);
        return world;
    }

    GWorldPtr Filled(int width, int height, UInt32 pixel)
    {
        return World(width, height, std::vector<UInt32>(std::size_t(width * height), pixel));
    }

    vorltest::RecordingAlertPresenter presenter;

private:
    std::vector<GWorldPtr> fWorlds;
};

TEST_F(MasksTest, AlphaIsSetWithoutTouchingTheColours)
{
    const std::vector<UInt32> pixels = { 0x00102030, 0x7F405060, 0xFF708090 };
    struct Case {
        const char* name;
        // A plain function pointer; the setter that also takes a value fits through a lambda
        // without captures that fixes it at 0x5A.
        bool (*call)(GWorldPtr);
        UInt32 alpha;
    };
    const std::vector<Case> cases = {
        { "fill", myFillOffscreen, 0xFF },
        { "clear", myClearOffscreen, 0x00 },
        { "value", [](GWorldPtr w) { return mySetGworldAlphaChannelToByteValue(w, 0x5A); }, 0x5A },
    };
    for (const Case& c : cases) {
        // A new world for each case, because the call changes it in place. With 0x5A the middle
        // pixel 0x7F405060 becomes 0x5A405060.
        GWorldPtr world = World(3, 1, pixels);
        ASSERT_TRUE(c.call(world)) << c.name;
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(world, x, 0), (c.alpha << 24) | (pixels[std::size_t(x)] & 0x00FFFFFF)) << c.name;
        EXPECT_TRUE(PaddingIntact(world, 3, 1)) << c.name;
        EXPECT_FALSE(c.call(nullptr)) << c.name;
    }
}

// The mask's grey level is combined with the alpha by OR, so existing alpha bits are never
// cleared: 0x40 | 0x81 = 0xC1, and a black mask pixel changes nothing. The colour's 124.5 is cut
// to 124 = 0x7C, and 0x12 | 0x7C = 0x7E.
TEST_F(MasksTest, MaskLevelIsOredIntoAlpha)
{
    GWorldPtr image = World(4, 1, { 0x40112233, 0x40112233, 0x00112233, 0x12112233 });
    // Grey 0x81, white, black, and a colour: 0.3 x 200 + 0.59 x 100 + 0.11 x 50 = 124.5.
    GWorldPtr mask = World(4, 1, { 0x00818181, 0x00FFFFFF, 0x00000000, 0x00C86432 });
    ASSERT_TRUE(myCopyMaskGworldToAlphaChannel(image, mask));
    EXPECT_EQ(Pixels(image, 4, 1), (std::vector<UInt32> { 0xC1112233, 0xFF112233, 0x00112233, 0x7E112233 }));
    EXPECT_EQ(Pixels(mask, 4, 1), (std::vector<UInt32> { 0x00818181, 0x00FFFFFF, 0x00000000, 0x00C86432 }));

    // Different sizes: done, nothing changed.
    GWorldPtr small = World(3, 1, { 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF });
    EXPECT_TRUE(myCopyMaskGworldToAlphaChannel(image, small));
    // Pixel 2 is the telling one: its alpha is 0 and the small mask is white there, so a copy that
    // went ahead would have made it 0xFF.
    EXPECT_EQ(Pixel(image, 2, 0), 0x00112233u);
    EXPECT_FALSE(myCopyMaskGworldToAlphaChannel(nullptr, mask));
}

TEST_F(MasksTest, MasksFromAlpha)
{
    // Colours are chosen to disagree with the alpha, black at 0xFF for instance, so a mask made
    // from brightness would fail. Each level is repeated in red, green and blue with alpha 0:
    // 0x80FFFFFF gives 0x00808080.
    GWorldPtr image = World(3, 2, { 0xFF000000, 0x80FFFFFF, 0x00123456, 0x01000000, 0x7F000000, 0xFEFFFFFF });
    GWorldPtr mask = myCreateMaskGWorld(image);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(Pixels(mask, 3, 2), (std::vector<UInt32> { 0x00FFFFFF, 0x00808080, 0x00000000, //
                                                         0x00010101, 0x007F7F7F, 0x00FEFEFE }));
    EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(mask)) & pixelsLocked);
    // Made by the code under test and not registered with the fixture, so it is disposed of here.
    DisposeGWorld(mask);
    EXPECT_EQ(myCreateMaskGWorld(nullptr), nullptr);

    GWorldPtr wrong = World(3, 3);
    FillPadding(wrong, 3, 3);
    EXPECT_FALSE(myCreateMaskBits(image, wrong));
    EXPECT_EQ(Pixels(wrong, 3, 3), std::vector<UInt32>(9, 0));
}

TEST_F(MasksTest, PixelByPixelCopyNeedsTheSameSize)
{
    const std::vector<UInt32> pixels = { 0x11223344, 0x55667788, 0x99AABBCC };
    GWorldPtr src = World(3, 1, pixels);
    GWorldPtr dst = World(3, 1);
    ASSERT_TRUE(myCopyGWorldToGWorldPixelByPixel(src, dst));
    EXPECT_EQ(Pixels(dst, 3, 1), pixels); // alpha included
    EXPECT_TRUE(PaddingIntact(dst, 3, 1));

    GWorldPtr a = Filled(100, 80, 0x01020304);
    // One row more than the other world is enough to refuse the copy, and all 100 x 81 = 8100
    // pixels must stay as they were.
    GWorldPtr b = Filled(100, 81, 0x0A0B0C0D);
    EXPECT_FALSE(myCopyGWorldToGWorldPixelByPixel(a, b));
    EXPECT_EQ(Pixels(b, 100, 81), std::vector<UInt32>(8100, 0x0A0B0C0D));
}

// The colour-keyed paste.
constexpr UInt32 K = 0x00123456; // the key colour as QuickDraw writes it
// White here, but anything other than the key would do; the next test's source also uses
// 0x00ABCDEF.
constexpr UInt32 O = 0x00FFFFFF; // any other pixel
// The alpha of 0x99 occurs in no source pixel, so an untouched destination pixel cannot be
// mistaken for a pasted one.
constexpr UInt32 X = 0x99000000; // the destination before the paste
const CRGBColor_AC kKey(0x1200, 0x3400, 0x5600);

TEST_F(MasksTest, KeyedPasteCopiesOnlyKeyPixelsAndLeavesTheSource)
{
    // The source is smaller than the destination in each dimension.
    const std::vector<UInt32> source = { K, O, K, //
                                         O, 0x00ABCDEF, K };
    GWorldPtr src = World(3, 2, source);
    GWorldPtr dst = Filled(5, 4, X);
    // The rectangle puts source (0, 0) at (1, 1), so the key pixels (0, 0), (2, 0) and (2, 1) land
    // at (1, 1), (3, 1) and (3, 2).
    ASSERT_TRUE(myCopyGWorldToGWorldPixelByPixel2(src, dst, CRect_AC(1, 1, 4, 3), kKey));
    EXPECT_EQ(Pixels(dst, 5, 4), (std::vector<UInt32> { X, X, X, X, X, //
                                                        X, K, X, K, X, //
                                                        X, X, X, K, X, //
                                                        X, X, X, X, X }));
    // The source, pixel (1, 1) included, is as it was.
    EXPECT_EQ(Pixels(src, 3, 2), source);
    EXPECT_TRUE(PaddingIntact(src, 3, 2));
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(MasksTest, KeyedPasteMatchesTheKeyColourWhateverTheAlpha)
{
    // The same source with alpha 0 and with alpha 255 pastes the same pixels
    // with the same colours; each pasted pixel keeps its own alpha.
    for (const UInt32 alpha : { 0x00000000u, 0xFF000000u }) {
        SCOPED_TRACE(alpha);
        GWorldPtr src = World(3, 1, { K | alpha, O | alpha, 0x80123456 });
        GWorldPtr dst = Filled(3, 1, X);
        ASSERT_TRUE(myCopyGWorldToGWorldPixelByPixel2(src, dst, CRect_AC(0, 0, 3, 1), kKey));
        // The third pixel has the key's colour with alpha 0x80 in both rounds; it must match and
        // arrive with that 0x80.
        EXPECT_EQ(Pixels(dst, 3, 1), (std::vector<UInt32> { K | alpha, X, 0x80123456 }));
    }
}

// Both worlds are a single colour, so the cases show how far the paste reaches, not which source
// pixel lands where. In the last one a 3 x 2 paste starts at (2, 1) of a 3 x 2 world, and only the
// corner pixel is left inside.
TEST_F(MasksTest, KeyedPasteIsClippedToBothWorlds)
{
    struct Case {
        const char* name;
        int srcWidth;
        int srcHeight;
        int dstWidth;
        int dstHeight;
        CRect_AC rect;
        std::vector<UInt32> expected;
    };
    const std::vector<Case> cases = {
        // The destination is smaller than the source in each dimension.
        { "larger source", 5, 4, 3, 2, CRect_AC(0, 0, 5, 4), { K, K, K, K, K, K } },
        // Only the width matches the source: its two rows are all there is.
        { "taller rectangle", 3, 2, 5, 4, CRect_AC(0, 0, 3, 4), { K, K, K, X, X, //
                                                                    K, K, K, X, X, //
                                                                    X, X, X, X, X, //
                                                                    X, X, X, X, X } },
        // Only the height matches: three columns of the source.
        { "wider rectangle", 3, 2, 5, 4, CRect_AC(1, 2, 6, 4), { X, X, X, X, X, //
                                                                   X, X, X, X, X, //
                                                                   X, K, K, K, X, //
                                                                   X, K, K, K, X } },
        // Past the top-left and bottom-right corners.
        { "above and left", 5, 4, 3, 2, CRect_AC(-2, -1, 3, 3), { K, K, K, K, K, K } },
        { "below and right", 3, 2, 3, 2, CRect_AC(2, 1, 5, 3), { X, X, X, X, X, K } },
    };
    for (const Case& c : cases) {
        GWorldPtr src = Filled(c.srcWidth, c.srcHeight, K);
        GWorldPtr dst = Filled(c.dstWidth, c.dstHeight, X);
        FillPadding(src, c.srcWidth, c.srcHeight);
        FillPadding(dst, c.dstWidth, c.dstHeight);
        ASSERT_TRUE(myCopyGWorldToGWorldPixelByPixel2(src, dst, c.rect, kKey)) << c.name;
        EXPECT_EQ(Pixels(dst, c.dstWidth, c.dstHeight), c.expected) << c.name;
        EXPECT_TRUE(PaddingIntact(dst, c.dstWidth, c.dstHeight)) << c.name;
    }
}

TEST_F(MasksTest, KeyedPasteNeedsTheSourcesWidthOrHeight)
{
    GWorldPtr src = Filled(3, 2, K);
    GWorldPtr dst = Filled(5, 4, X);
    // The 4 x 3 rectangle lies wholly inside the destination but shares neither width nor height
    // with the 3 x 2 source, so the paste is refused before a pixel changes.
    EXPECT_FALSE(myCopyGWorldToGWorldPixelByPixel2(src, dst, CRect_AC(0, 0, 4, 3), kKey));
    EXPECT_EQ(Pixels(dst, 5, 4), std::vector<UInt32>(20, X));
    EXPECT_FALSE(myCopyGWorldToGWorldPixelByPixel2(nullptr, dst, CRect_AC(0, 0, 3, 2), kKey));
}

TEST_F(MasksTest, OverlayThroughItsMaskOrTransparently)
{
    CGrafPtr portBefore = nullptr;
    GDHandle deviceBefore = nullptr;
    GetGWorld(&portBefore, &deviceBefore);

    // Opaque red, see-through green, opaque white.
    GWorldPtr overlay = World(3, 1, { 0xFFFF0000, 0x0000FF00, 0xFFFFFFFF });
    // A QuickDraw Rect lists top, left, bottom, right: this one is 3 wide and 1 high.
    const Rect all = { 0, 0, 1, 3 };

    GWorldPtr masked = World(3, 1, { 0x11010101, 0x22020202, 0x33030303 });
    // A first argument of 1 uses the overlay's alpha as the mask, so opaque white is copied and
    // the see-through green is not. The destination keeps its own alpha bytes.
    EXPECT_TRUE(myCopyOverlayWithMask(1, overlay, masked, all, all));
    EXPECT_EQ(Pixels(masked, 3, 1), (std::vector<UInt32> { 0x11FF0000, 0x22020202, 0x33FFFFFF }));

    GWorldPtr plain = World(3, 1, { 0x11010101, 0x22020202, 0x33030303 });
    // With 0 the alpha is ignored and white counts as transparent, so the green now arrives and
    // the white pixel leaves 0x030303 in place.
    EXPECT_TRUE(myCopyOverlayWithMask(0, overlay, plain, all, all));
    EXPECT_EQ(Pixels(plain, 3, 1), (std::vector<UInt32> { 0x11FF0000, 0x2200FF00, 0x33030303 }));

    // A missing overlay or destination counts as done: the result is true and no alert follows.
    EXPECT_TRUE(myCopyOverlayWithMask(1, nullptr, plain, all, all));
    EXPECT_TRUE(myCopyOverlayWithMask(1, overlay, nullptr, all, all));

    CGrafPtr portAfter = nullptr;
    GDHandle deviceAfter = nullptr;
    GetGWorld(&portAfter, &deviceAfter);
    EXPECT_EQ(portAfter, portBefore);
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(MasksTest, PixelValueOfAnOpenWorld)
{
    GWorldPtr world = World(3, 2, { 0, 0, 0, 0, 0, 0x80A0B0C0 });
    theGworldInfoStruct info;
    initializeMyGworldInfo(&info);
    info.theGworld = world;
    ASSERT_TRUE(getMyGworldInfo(&info));
    // The raw word: the memory bytes alpha, red, green, blue read as one word.
    const unsigned char bytes[4] = { 0x80, 0xA0, 0xB0, 0xC0 };
    // Copying the bytes into a word gives the expected value on a host of either byte order, where
    // a literal would suit only one.
    UInt32 raw = 0;
    std::memcpy(&raw, bytes, 4);
    EXPECT_EQ(get4ByteRGBValue(&info, 2, 1), raw);
    EXPECT_EQ(get4ByteRGBValue(&info, 0, 0), 0u);
    // getMyGworldInfo leaves the pixels locked, so the caller puts the saved state back once it
    // has finished reading.
    mySetPixelsState(info.pixMap, info.savedState);

    EXPECT_EQ(get4ByteRGBValue(nullptr, 0, 0), 0u);
    // Initialised but never opened on a world; reading from it gives 0, the same as a null
    // pointer.
    theGworldInfoStruct empty;
    initializeMyGworldInfo(&empty);
    EXPECT_EQ(get4ByteRGBValue(&empty, 0, 0), 0u);
}

} // namespace
