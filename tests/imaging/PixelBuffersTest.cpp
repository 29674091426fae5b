/*
 * Checks the conversions between 32-bit offscreen worlds and tightly packed buffers, byte for byte
 * and in both directions. The fixture builds a small world whose rows end in sentinel padding, so
 * a conversion that confuses row bytes with width shows up as wrong pixels or a damaged sentinel.
 * Bad arguments run through a table that expects a false result and one recorded alert each. The
 * 16-bit conversion is tested apart from the fixture, because it creates its own world and reports
 * failure by return code without an alert.
 */
#include "imaging/PixelBuffers.h"

#include "imaging/Offscreen.h"
#include "imaging/WorldHelpers.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/MacMemory.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace imagingtest;

namespace {

// Str255 is a Pascal string: s[0] holds the length and the text starts at s + 1, with no
// terminator to rely on. Zeroing it first means an untouched buffer gives an empty string. Indexes
// into the list start at 1.
std::string ListText(short list, short index)
{
    Str255 s = { 0 };
    GetIndString(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Copies the bytes into a vector so that EXPECT_EQ compares contents and prints them on a
// mismatch. The source must hold at least count readable bytes.
std::vector<unsigned char> Bytes(const void* p, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(bytes, bytes + count);
}

// A 3 x 2 world: width 3 leaves one word of padding in each 16-byte row.
const std::vector<UInt32> kPixels = { 0x10A1A2A3, 0x20B1B2B3, 0x30C1C2C3, //
                                      0x40D1D2D3, 0x50E1E2E3, 0x60F1F2F3 };

class PixelBuffersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = MakeWorld(3, 2);
        SetPixels(world, 3, kPixels);
        // Three pixels take 12 bytes of a 16-byte row, so one sentinel word goes at x = 3 in each
        // of the two rows.
        FillPadding(world, 3, 2);
    }
    void TearDown() override { DisposeGWorld(world); }

    GWorldPtr world { nullptr };
    vorltest::RecordingAlertPresenter presenter;
};

TEST_F(PixelBuffersTest, RGBBuffersHaveNoRowPadding)
{
    // Without padding, row bytes and width x 4 would be equal and the checks below could not tell
    // a wrong row step from a right one.
    ASSERT_GT(RowBytes(world), 3 * 4); // the world's rows are padded
    // Red, green and blue of each pixel with the alpha dropped: 0x10A1A2A3 becomes A1 A2 A3.
    const std::string expected = "A1A2A3B1B2B3C1C2C3"
                                 "D1D2D3E1E2E3F1F2F3";

    // Exactly width x height x 3 bytes: a loop that used the row bytes would
    // run past the end (AddressSanitizer).
    auto dkc = std::make_unique<unsigned char[]>(18);
    ASSERT_TRUE(convertGWorldToDKC(world, dkc.get()));
    EXPECT_EQ(Bytes(dkc.get(), 18), vorltest::FromHex(expected));

    Handle h = NewHandle(18);
    ASSERT_TRUE(convertGWorldToDotSeqHandle(world, h));
    EXPECT_EQ(Bytes(*h, 18), vorltest::FromHex(expected));
    DisposeHandle(h);
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(PixelBuffersTest, RGBRoundTripKeepsAlpha)
{
    auto dkc = std::make_unique<unsigned char[]>(18);
    ASSERT_TRUE(convertGWorldToDKC(world, dkc.get()));
    // Only two bytes change, at the extreme ends of the buffer, so a shifted or shortened loop is
    // caught: 0x10A1A2A3 must become 0x1001A2A3 and 0x60F1F2F3 must become 0x60F1F202.
    dkc[0] = 0x01; // red of the first pixel
    dkc[17] = 0x02; // blue of the last

    using Writer = bool (*)(unsigned char*, GWorldPtr);
    // All three writers must give the same result here. Each pass uses a new world, so one
    // writer's output cannot satisfy the check for the next.
    for (Writer write : { Writer(convertDKCtoGworld2), Writer(convertDKCtoGworld3), Writer(convertDKCtoGworld4Sepia) }) {
        GWorldPtr copy = MakeWorld(3, 2);
        // The buffer has no alpha, so the expected alphas can only come from the pixels already in
        // the destination.
        SetPixels(copy, 3, kPixels);
        FillPadding(copy, 3, 2);
        ASSERT_TRUE(write(dkc.get(), copy));
        EXPECT_EQ(Pixels(copy, 3, 2), (std::vector<UInt32> { 0x1001A2A3, 0x20B1B2B3, 0x30C1C2C3, //
                                                             0x40D1D2D3, 0x50E1E2E3, 0x60F1F202 }));
        EXPECT_TRUE(PaddingIntact(copy, 3, 2));
        DisposeGWorld(copy);
    }
}

TEST_F(PixelBuffersTest, FourChannelBuffersCarryTheRawWords)
{
    Handle h = NewHandle(24);
    ASSERT_TRUE(convertGWorldToDotSeqHandle4Channels(world, h));
    // Memory order alpha, red, green, blue, no padding.
    EXPECT_EQ(Bytes(*h, 24), vorltest::FromHex("10A1A2A3 20B1B2B3 30C1C2C3 40D1D2D3 50E1E2E3 60F1F2F3"));

    GWorldPtr copy = MakeWorld(3, 2);
    // The pixels stay zero here, unlike in the three-channel test, so the alphas compared below
    // must come from the buffer.
    FillPadding(copy, 3, 2);
    ASSERT_TRUE(convertDotSeqBuffer4ChannelsToGworld(reinterpret_cast<UInt32*>(*h), copy));
    EXPECT_EQ(Pixels(copy, 3, 2), kPixels);
    EXPECT_TRUE(PaddingIntact(copy, 3, 2));
    DisposeGWorld(copy);
    DisposeHandle(h);
}

TEST_F(PixelBuffersTest, MissingBuffersAndWorldsAreReported)
{
    unsigned char rgb[18] = { 0 };
    UInt32 words[6] = { 0 };
    Handle h = NewHandle(24);
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string message;
    };
    // The lambdas capture by reference, so world, rgb, words and h must outlive the table. Each
    // call has one null argument and is otherwise valid, which ties the expected message to that
    // argument.
    const std::vector<Case> cases = {
        { "DKC, no buffer", [&] { return convertGWorldToDKC(world, nullptr); }, ListText(4101, 1) },
        { "DKC, no world", [&] { return convertGWorldToDKC(nullptr, rgb); }, ListText(4101, 2) },
        { "back, no buffer", [&] { return convertDKCtoGworld2(nullptr, world); }, ListText(4101, 1) },
        { "back, no world", [&] { return convertDKCtoGworld3(rgb, nullptr); }, ListText(4101, 2) },
        { "4 channels back, no buffer", [&] { return convertDotSeqBuffer4ChannelsToGworld(nullptr, world); },
          ListText(4101, 1) },
        { "4 channels back, no world", [&] { return convertDotSeqBuffer4ChannelsToGworld(words, nullptr); },
          ListText(4101, 2) },
        { "handle, no world", [&] { return convertGWorldToDotSeqHandle(nullptr, h); }, ListText(4106, 1) },
        { "handle, no handle", [&] { return convertGWorldToDotSeqHandle(world, nullptr); }, ListText(4106, 1) },
        { "4 channels, no handle", [&] { return convertGWorldToDotSeqHandle4Channels(world, nullptr); },
          ListText(4106, 1) },
    };
    for (const Case& c : cases) {
        // Comparing with the count before the call proves that each failure raises exactly one
        // alert. The ASSERT also has to come before back(), which is undefined on an empty vector.
        const std::size_t before = presenter.Alerts().size();
        EXPECT_FALSE(c.call()) << c.name;
        ASSERT_EQ(presenter.Alerts().size(), before + 1) << c.name;
        EXPECT_EQ(presenter.Alerts().back().params[0], c.message) << c.name;
    }
    EXPECT_EQ(Pixels(world, 3, 2), kPixels);
    DisposeHandle(h);
}

TEST(PixelBuffers16Bit, CameraBufferBecomesAProtectedWorld)
{
    // Two pixels of 16-bit samples, most significant byte first.
    std::vector<unsigned char> data = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, //
                                        0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04 };
    GWorldPtr world = nullptr;
    // The world pointer is filled in by the call, and the test then owns the world and disposes of
    // it. Each pixel takes three samples: 0x1234, 0x5678, 0x9ABC give 0x12, 0x56, 0x9A.
    ASSERT_EQ(myConvert16bitBufferToGWorld(world, data.data(), 2, 1), 0);
    ASSERT_NE(world, nullptr);
    Rect bounds;
    GetPortBounds(world, &bounds);
    EXPECT_EQ(CRect_AC(bounds), CRect_AC(0, 0, 2, 1));
    // Alpha of the fresh world (0); the high byte of each sample.
    EXPECT_EQ(Pixels(world, 2, 1), (std::vector<UInt32> { 0x0012569A, 0x00DE0103 }));
    EXPECT_EQ(Bytes(data.data(), 12), vorltest::FromHex("123456789ABC DEF001020304")); // left as it is
    EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(world)) & pixelsLocked);
    DisposeGWorld(world);
}

TEST(PixelBuffers16Bit, InvalidSizesLeaveTheBufferAlone)
{
    vorltest::RecordingAlertPresenter presenter;
    std::vector<unsigned char> data(12, 0x77);
    struct Case {
        unsigned char* data;
        long width;
        long height;
    };
    // Each case breaks one argument. A width of 40000 is above 32767, the largest SInt16
    // coordinate a Rect can hold; stored there it would wrap to -25536.
    for (const Case& c : { Case { data.data(), 0, 1 }, Case { data.data(), -2, 1 }, Case { data.data(), 2, 0 },
                           Case { data.data(), 40000, 1 }, Case { nullptr, 2, 1 } }) {
        GWorldPtr world = nullptr;
        EXPECT_EQ(myConvert16bitBufferToGWorld(world, c.data, c.width, c.height), -1) << c.width << " x " << c.height;
        EXPECT_EQ(world, nullptr);
    }
    EXPECT_EQ(data, std::vector<unsigned char>(12, 0x77));
    EXPECT_TRUE(presenter.Alerts().empty());
}

} // namespace
