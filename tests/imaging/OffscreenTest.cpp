/*
 * Covers the life of offscreen worlds: making, locking, turning, filling, copying, drawing and
 * disposing of them, and the one-entry cache that holds the current image. Small worlds with
 * labelled pixels show where a pixel went, and larger ones run the quarter turn both on one thread
 * and on the worker pool. Failures are checked through return values, recorded alerts and the beep
 * count. The current port, the threading switch and the cache are global, so tests that change
 * them put them back before they end.
 */
#include "imaging/Offscreen.h"
#include "imaging/WorkerPool.h"

#include "imaging/WorldHelpers.h"
#include "support/RecordingAlertPresenter.h"

#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace imagingtest;

namespace {

// Expected alert texts come from the same string lists by number, so the tests do not depend on
// the wording. A Str255 holds its length in byte 0 and its text from byte 1.
std::string ListText(short list, short index)
{
    Str255 s = { 0 };
    GetIndString(s, list, index);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The first parameter of each alert, oldest first, so that comparing with a list checks the number
// and the order of alerts as well as their text.
std::vector<std::string> Shown(const vorltest::RecordingAlertPresenter& presenter)
{
    std::vector<std::string> texts;
    for (const auto& alert : presenter.Alerts())
        texts.push_back(alert.params[0]);
    return texts;
}

// Six labelled pixels; the alpha byte differs too, so raw copies show.
constexpr UInt32 A = 0x11AA0001, B = 0x22BB0002, C = 0x33CC0003, D = 0x44DD0004, E = 0x55EE0005,
                 F = 0x66FF0006;

class OffscreenTest : public ::testing::Test {
protected:
    // Some calls under test dispose of a world themselves; the validity check keeps those from
    // being disposed of a second time.
    void TearDown() override
    {
        for (GWorldPtr world : fWorlds)
            if (QDIsValidPort(world))
                DisposeGWorld(world);
    }

    // A world the test owns (disposed at the end unless the code under test
    // disposed of it).
    GWorldPtr Own(GWorldPtr world)
    {
        fWorlds.push_back(world);
        return world;
    }

    // The pixels go in first and the padding pattern after them, so PaddingIntact can later tell
    // whether a loop ran past the visible width.
    GWorldPtr World(int width, int height, const std::vector<UInt32>& pixels = {})
    {
        GWorldPtr world = Own(MakeWorld(width, height));
        SetPixels(world, width, pixels);
        FillPadding(world, width, height);
        return world;
    }

    // Collects the alerts of the whole test, so one comparison at the end covers all the calls
    // before it, in order.
    vorltest::RecordingAlertPresenter presenter;

private:
    std::vector<GWorldPtr> fWorlds;
};

// Making and erasing a world needs it to be the current port for a while. The caller's port and
// device must be current again afterwards, and the new world's own colours must be black on white,
// even when it was erased in another colour.
TEST_F(OffscreenTest, NewWorldsAreErasedAndKeepThePortAndColours)
{
    CGrafPtr portBefore = nullptr;
    GDHandle deviceBefore = nullptr;
    GetGWorld(&portBefore, &deviceBefore);

    Rect bounds = { 0, 0, 2, 3 };
    GWorldPtr white = Own(myNewGWorld(&bounds));
    GWorldPtr preview = Own(myNewPreviewGWorld(&bounds));
    GWorldPtr coloured = Own(myNewColoredGWorld(&bounds, CRGBColor_AC(0x1234, 0x5678, 0x9ABC)));
    GWorldPtr deep = Own(myNewGWorld(&bounds, 32));
    // Stops the test here if a world is missing, because the reads below would use it.
    ASSERT_TRUE(white && preview && coloured && deep);

    for (UInt32 p : Pixels(white, 3, 2))
        EXPECT_EQ(p, 0x00FFFFFFu);
    EXPECT_EQ(Pixels(preview, 3, 2), Pixels(white, 3, 2));
    // Colour components have 16 bits and a pixel keeps the high byte of each: 0x1234, 0x5678 and
    // 0x9ABC give 0x12, 0x56 and 0x9A. The alpha byte is 0 after the erase.
    for (UInt32 p : Pixels(coloured, 3, 2))
        EXPECT_EQ(p, 0x0012569Au);
    for (UInt32 p : Pixels(deep, 3, 2))
        EXPECT_EQ(p, 0x00FFFFFFu); // a new port's own background is white

    RGBColor fore;
    RGBColor back;
    GetPortForeColor(coloured, &fore);
    GetPortBackColor(coloured, &back);
    EXPECT_EQ(CRGBColor_AC(fore), kRGBBlackColor);
    EXPECT_EQ(CRGBColor_AC(back), kRGBWhiteColor);

    CGrafPtr portAfter = nullptr;
    GDHandle deviceAfter = nullptr;
    GetGWorld(&portAfter, &deviceAfter);
    EXPECT_EQ(portAfter, portBefore);
    EXPECT_EQ(deviceAfter, deviceBefore);
    EXPECT_TRUE(presenter.Alerts().empty());
}

// Empty bounds, a depth of 16 and null bounds all end the same way: a null world and one alert
// with the same text, hence three equal entries.
TEST_F(OffscreenTest, WorldsThatCannotBeMadeAreReported)
{
    Rect empty = { 0, 0, 0, 0 };
    Rect bounds = { 0, 0, 2, 2 };
    EXPECT_EQ(myNewGWorld(&empty), nullptr);
    EXPECT_EQ(myNewGWorld(&bounds, 16), nullptr);
    EXPECT_EQ(myNewColoredGWorld(nullptr, kRGBBlackColor), nullptr);
    EXPECT_EQ(Shown(presenter), std::vector<std::string>(3, ListText(4101, 10)));
}

TEST_F(OffscreenTest, DisposingReturnsNullAndFreesTheWorld)
{
    EXPECT_EQ(myDisposeGWorld(nullptr, true), nullptr);
    // Not handed to Own, because the call under test is what disposes of it.
    GWorldPtr world = MakeWorld(2, 2);
    EXPECT_EQ(myDisposeGWorld(world, true), nullptr);
    EXPECT_FALSE(QDIsValidPort(world));
    EXPECT_TRUE(presenter.Alerts().empty());
}

// The state calls work in pairs: one stores the old state while it locks or unlocks, and
// mySetPixelsState puts that state back. The test follows one world through the steps, so their
// order matters: unlocking is checked on pixels that were locked just before.
TEST_F(OffscreenTest, PixelStatesAreSavedAndRestored)
{
    GWorldPtr world = World(2, 2);
    PixMapHandle pm = GetGWorldPixMap(world);
    const UInt32 fresh = GetPixelsState(pm);

    // Starts at a value the call has to overwrite, so a state that was never stored would show.
    UInt32 saved = 99;
    EXPECT_EQ(GetPixMapAndLockIt(world, &saved), pm);
    EXPECT_EQ(saved, fresh);
    EXPECT_TRUE(GetPixelsState(pm) & pixelsLocked);
    mySetPixelsState(pm, saved);
    EXPECT_EQ(GetPixelsState(pm), fresh);

    EXPECT_TRUE(ForceLockGWorld(world));
    EXPECT_TRUE(GetPixelsState(pm) & pixelsLocked);
    EXPECT_EQ(GetPixMapAndUnLockIt(world, &saved), pm);
    // The stored state is the one before the call, so it still has the lock bit that the call has
    // just cleared.
    EXPECT_TRUE(saved & pixelsLocked);
    EXPECT_FALSE(GetPixelsState(pm) & pixelsLocked);
    EXPECT_FALSE(GetPixelsState(pm) & pixelsPurgeable);

    EXPECT_TRUE(protectTheGworld(world));
    // The two protect calls report in opposite senses: protectTheGworld returns true when it
    // worked, protectThisGWorld returns false. The null checks in the next test show the same
    // reversal.
    EXPECT_FALSE(protectThisGWorld(world));
    EXPECT_TRUE(protectAndLockGworld(world));
    EXPECT_FALSE(GetPixelsState(pm) & pixelsLocked); // "and lock" leaves them unlocked
    mySetPixelsState(nullptr, 0);                      // ignored
    EXPECT_TRUE(presenter.Alerts().empty());

    UInt32 rowBytes = 1;
    UInt32 pixelsPerRow = 1;
    getPixelsPerRowInPixMap(pm, &pixelsPerRow, &rowBytes);
    EXPECT_EQ(rowBytes, UInt32(RowBytes(world)));
    EXPECT_EQ(pixelsPerRow, rowBytes / 4);
    // Both values are non-zero from the call before, so reading zeros proves that a null pixel map
    // clears them.
    getPixelsPerRowInPixMap(nullptr, &pixelsPerRow, &rowBytes);
    EXPECT_EQ(rowBytes, 0u);
    EXPECT_EQ(pixelsPerRow, 0u);
}

TEST_F(OffscreenTest, NullWorldsInThePixelStateCalls)
{
    UInt32 saved = 99;
    EXPECT_EQ(GetPixMapAndLockIt(nullptr, &saved), nullptr);
    // On failure the state is set to 0, not left at 99.
    EXPECT_EQ(saved, 0u);
    EXPECT_EQ(GetPixMapAndUnLockIt(nullptr, &saved), nullptr);
    EXPECT_FALSE(ForceLockGWorld(nullptr)); // silent
    EXPECT_FALSE(protectTheGworld(nullptr)); // silent
    EXPECT_TRUE(protectThisGWorld(nullptr));
    EXPECT_FALSE(protectAndLockGworld(nullptr));
    // The six calls leave three alerts between them, and the list also fixes their order.
    EXPECT_EQ(Shown(presenter),
              (std::vector<std::string> { ListText(4101, 5), ListText(4101, 5), ListText(4101, 8) }));
}

// Row bytes are at least four times the width, so from 8,192 pixels on they no longer fit a signed
// 16-bit field. A truncated value would send any loop that steps from row to row to the wrong
// address, which is why the second row is tested after the info fields.
TEST_F(OffscreenTest, GworldInfoKeepsRowBytesOfWideWorldsIn32Bits)
{
    // 8,192 pixels wide: 32,768 row bytes, one more than a signed 16-bit value holds.
    for (int width : { 3, 8192, 9000 }) {
        GWorldPtr world = World(width, 2);
        theGworldInfoStruct info;
        initializeMyGworldInfo(&info);
        info.theGworld = world;
        ASSERT_TRUE(getMyGworldInfo(&info)) << width;
        EXPECT_EQ(info.width, width);
        EXPECT_EQ(info.height, 2);
        EXPECT_EQ(info.rowBytes, RowBytes(world));
        EXPECT_GE(info.rowBytes, width * 4);
        EXPECT_EQ(info.pixelsPerRow, info.rowBytes / 4);
        EXPECT_TRUE(GetPixelsState(info.pixMap) & pixelsLocked); // left locked for the caller
        // Puts the lock state back before the mirror call does its own locking on the same world.
        mySetPixelsState(info.pixMap, info.savedState);

        // A pixel loop on the second row reaches its last pixel.
        SetPixel(world, width - 1, 1, 0x01020304);
        SetPixel(world, 0, 1, 0x0A0B0C0D);
        // Mirroring must swap the first and last pixels of row 1. With wrong row bytes the markers
        // would not be found there.
        ASSERT_TRUE(doMirrorTheImageInGWorld(world)) << width;
        EXPECT_EQ(Pixel(world, 0, 1), 0x01020304u) << width;
        EXPECT_EQ(Pixel(world, width - 1, 1), 0x0A0B0C0Du) << width;
        EXPECT_TRUE(PaddingIntact(world, width, 2)) << width;
    }

    theGworldInfoStruct empty;
    initializeMyGworldInfo(&empty);
    EXPECT_FALSE(getMyGworldInfo(&empty));
}

// Direction 2 is clockwise and 1 counter-clockwise. The destination has the source's sides
// exchanged, 2 wide and 3 high, and its first pixel clockwise is the bottom of the source's left
// column, D.
TEST_F(OffscreenTest, QuarterTurnsOfAThreeByTwoWorld)
{
    // a b c      clockwise:  d a     counter-clockwise:  c f
    // d e f                  e b                         b e
    //                        f c                         a d
    struct Case {
        short direction;
        std::vector<UInt32> expected;
    };
    const std::vector<Case> cases = {
        { 2, { D, A, E, B, F, C } },
        { 1, { C, F, B, E, A, D } },
    };
    for (const Case& c : cases) {
        GWorldPtr src = World(3, 2, { A, B, C, D, E, F });
        GWorldPtr dst = World(2, 3);
        PixMapHandle srcPm = GetGWorldPixMap(src);
        // The turn has to lock the source to read it; comparing states afterwards shows that the
        // lock was undone.
        const UInt32 stateBefore = GetPixelsState(srcPm);
        ASSERT_TRUE(rotateImage90Degrees(c.direction, src, dst)) << c.direction;
        EXPECT_EQ(Pixels(dst, 2, 3), c.expected) << c.direction;
        EXPECT_EQ(Pixels(src, 3, 2), (std::vector<UInt32> { A, B, C, D, E, F }));
        EXPECT_TRUE(PaddingIntact(src, 3, 2));
        EXPECT_TRUE(PaddingIntact(dst, 2, 3));
        EXPECT_EQ(GetPixelsState(srcPm), stateBefore);
    }
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(OffscreenTest, QuarterTurnsOfLargerWorldsMoveEveryPixel)
{
    // Sizes around the 4 x 4 blocks and tiles: blocks with columns and rows
    // left over, and destinations large enough to be turned in bands on the
    // worker pool (one also written past the cache, one not: its height is
    // no multiple of 4), each turned on one thread and in bands.
    ASSERT_EQ(MPJobs_Init(), 0);
    // Restores the switch from the destructor, so it also comes back when a failed ASSERT leaves
    // the test early. It reads the old value when it is built, before the loop below changes the
    // switch.
    struct KeepThreaded {
        bool was = gThreaded;
        ~KeepThreaded() { gThreaded = was; }
    } keepThreaded;
    // Width and height of the source. 37 x 22 leaves one column and two rows beyond whole 4 x 4
    // blocks, 8 x 12 leaves none, and 5 x 3 has too few rows for even one block.
    const std::pair<int, int> sizes[] = { { 37, 22 }, { 8, 12 }, { 5, 3 }, { 1501, 1400 }, { 1203, 1001 } };
    for (const bool threaded : { false, true })
    for (const auto& [w, h] : sizes) {
        gThreaded = threaded;
        std::vector<UInt32> pixels(std::size_t(w) * std::size_t(h));
        // Multiplying by an odd number modulo 2^32 gives a different word for each index, so a
        // pixel that lands in the wrong place cannot look right by chance.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = UInt32(i * 2654435761u);
        GWorldPtr src = World(w, h);
        for (int y = 0; y < h; ++y) {
            unsigned char* row = PixelAddress(src, 0, y);
            for (int x = 0; x < w; ++x) {
                // World pixels are stored in big-endian order, alpha byte first, so words are
                // converted on the way in here and on the way out below.
                const UInt32 word = HostToBig(pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
                std::memcpy(row + std::size_t(x) * 4, &word, 4);
            }
        }
        for (short direction : { 1, 2 }) {
            // Width and height are exchanged, and a new world for each direction keeps one result
            // from hiding a gap in the next.
            GWorldPtr dst = World(h, w);
            ASSERT_TRUE(rotateImage90Degrees(direction, src, dst));
            // Destination row y, column x holds source (h - 1 - x, y)
            // clockwise and (x, w - 1 - y) counter-clockwise.
            int wrong = 0;
            for (int y = 0; y < w; ++y) {
                // Copying a whole row out and comparing it in an ordinary vector avoids a helper
                // call for each of the millions of pixels.
                std::vector<UInt32> row(static_cast<std::size_t>(h), 0);
                std::memcpy(row.data(), PixelAddress(dst, 0, y), row.size() * 4);
                for (int x = 0; x < h; ++x) {
                    // For the 5 x 3 source, destination (0, 0) comes from row 2, column 0
                    // clockwise and from row 0, column 4 counter-clockwise.
                    const int r = direction == 1 ? x : h - 1 - x;
                    const int c = direction == 1 ? w - 1 - y : y;
                    // Adds 1 for a mismatch. Counting gives one message for each world instead of
                    // one for each pixel.
                    wrong += BigToHost(row[std::size_t(x)]) != pixels[std::size_t(r) * std::size_t(w) + std::size_t(c)];
                }
            }
            EXPECT_EQ(wrong, 0) << w << " x " << h << ", direction " << direction << ", threaded " << threaded;
            EXPECT_TRUE(PaddingIntact(dst, h, w)) << w << " x " << h << ", direction " << direction;
        }
    }
}

TEST_F(OffscreenTest, RotatedCopiesOwnTheirSource)
{
    GWorldPtr kept = World(3, 2, { A, B, C, D, E, F });
    // This variant leaves the source to the caller: kept stays valid, and the copy is a separate
    // world that the fixture disposes of.
    GWorldPtr copy = Own(rotateGWorld90DegreesDoNotDispose(2, kept));
    ASSERT_NE(copy, kept);
    EXPECT_TRUE(QDIsValidPort(kept));
    Rect bounds;
    GetPortBounds(copy, &bounds);
    EXPECT_EQ(CRect_AC(bounds), CRect_AC(0, 0, 2, 3));
    EXPECT_EQ(Pixels(copy, 2, 3), (std::vector<UInt32> { D, A, E, B, F, C }));

    // Made without Own, because rotateGWorld90Degrees takes the world over and disposes of it once
    // the turned copy exists. A caller has to go on with the returned pointer.
    GWorldPtr given = MakeWorld(3, 2);
    SetPixels(given, 3, { A, B, C, D, E, F });
    GWorldPtr turned = Own(rotateGWorld90Degrees(1, given));
    ASSERT_NE(turned, given);
    EXPECT_FALSE(QDIsValidPort(given)); // disposed on success
    EXPECT_EQ(Pixels(turned, 2, 3), (std::vector<UInt32> { C, F, B, E, A, D }));

    // The beep counter is global, so it is cleared before the call whose single beep is counted.
    ResetSysBeepCount();
    EXPECT_EQ(rotateGWorld90Degrees(2, nullptr), nullptr);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(Shown(presenter), std::vector<std::string> { ListText(4101, 17) });
}

TEST_F(OffscreenTest, QuarterTurnFailures)
{
    ResetSysBeepCount();
    GWorldPtr src = World(3, 2);
    GWorldPtr square = World(3, 3);
    EXPECT_FALSE(rotateImage90Degrees(2, nullptr, src));
    EXPECT_FALSE(rotateImage90Degrees(2, src, nullptr));
    // Read before the size mismatch below, so it covers just the two null worlds, one beep each.
    EXPECT_EQ(SysBeepCount(), 2);
    // A turned 3 x 2 source needs a destination of 2 x 3; the 3 x 3 world is refused with a text
    // of its own.
    EXPECT_FALSE(rotateImage90Degrees(2, src, square));
    EXPECT_EQ(Shown(presenter),
              (std::vector<std::string> { ListText(4101, 17), ListText(4101, 18), ListText(4101, 19) }));

    // Direction 3 copies without turning, scaling to the destination.
    GWorldPtr from = World(2, 1, { A, B });
    GWorldPtr to = World(4, 1);
    // The sizes need not match here: two pixels stretched over four columns give each source pixel
    // twice.
    EXPECT_TRUE(rotateImage90Degrees(3, from, to));
    EXPECT_EQ(Pixels(to, 4, 1), (std::vector<UInt32> { A, A, B, B }));
}

// Both work inside the one world, so pixels have to be exchanged rather than overwritten. A half
// turn exchanges a row with its opposite and reverses both; with an odd height the middle row is
// its own partner, as C, D becoming D, C shows, and in the 3 x 1 case there is no other row.
TEST_F(OffscreenTest, HalfTurnAndMirrorInPlace)
{
    struct Case {
        const char* name;
        // Chooses the call under test: true mirrors left to right, false makes the half turn.
        bool mirror;
        int width;
        int height;
        std::vector<UInt32> pixels;
        std::vector<UInt32> expected;
    };
    const std::vector<Case> cases = {
        // An odd height reverses the middle row.
        { "half turn 2 x 3", false, 2, 3, { A, B, C, D, E, F }, { F, E, D, C, B, A } },
        { "half turn 3 x 2", false, 3, 2, { A, B, C, D, E, F }, { F, E, D, C, B, A } },
        { "half turn 3 x 1", false, 3, 1, { A, B, C }, { C, B, A } },
        { "mirror 3 x 2", true, 3, 2, { A, B, C, D, E, F }, { C, B, A, F, E, D } },
        { "mirror 2 x 3", true, 2, 3, { A, B, C, D, E, F }, { B, A, D, C, F, E } },
    };
    for (const Case& c : cases) {
        GWorldPtr world = World(c.width, c.height, c.pixels);
        ASSERT_TRUE(c.mirror ? doMirrorTheImageInGWorld(world) : rotateImage180Degrees(world)) << c.name;
        EXPECT_EQ(Pixels(world, c.width, c.height), c.expected) << c.name;
        EXPECT_TRUE(PaddingIntact(world, c.width, c.height)) << c.name;
    }
    EXPECT_FALSE(rotateImage180Degrees(nullptr));
    EXPECT_FALSE(doMirrorTheImageInGWorld(nullptr));
    // Both calls report a null world with the same text, so the list holds it twice.
    EXPECT_EQ(Shown(presenter), std::vector<std::string>(2, ListText(4106, 1)));
}

TEST_F(OffscreenTest, FillingAndGreyMaskWorlds)
{
    GWorldPtr world = World(3, 2, { A, B, C, D, E, F });
    // The top byte of the value is not stored: 0x7F123456 must read back with alpha 0.
    ASSERT_TRUE(fillPixelMap(world, 0x7F123456));
    for (UInt32 p : Pixels(world, 3, 2))
        EXPECT_EQ(p, 0x00123456u);
    EXPECT_TRUE(PaddingIntact(world, 3, 2));

    struct Case {
        short percent;
        UInt32 level;
    };
    // The level is percent x 255 / 100, cut to a whole number: 37 gives 94.35 and so 94, and 50
    // gives 127.5 and so 127.
    for (const Case& c : { Case { 0, 0 }, Case { 37, 94 }, Case { 50, 127 }, Case { 100, 255 } }) {
        GWorldPtr mask = Own(myCreateMaskGWorld(CRect_AC(0, 0, 3, 2), c.percent));
        ASSERT_NE(mask, nullptr);
        // The last pixel of the last row is read, so a fill that ended early would show.
        EXPECT_EQ(Pixel(mask, 2, 1), (c.level << 16) | (c.level << 8) | c.level) << c.percent;
        EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(mask)) & pixelsLocked);
    }
}

// clearOutGWorld paints with a colour of its own in the world's port. The world is given a red
// foreground first, so that the check can tell a restored colour from the default black.
TEST_F(OffscreenTest, ClearingPaintsGreyAndRestoresThePort)
{
    GWorldPtr world = World(3, 2, { A, B, C, D, E, F });
    CGrafPtr portBefore = nullptr;
    GDHandle deviceBefore = nullptr;
    GetGWorld(&portBefore, &deviceBefore);
    {
        CGrafPtr saved = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&saved, &savedDevice);
        SetGWorld(world, nullptr);
        const RGBColor red = { 0xFFFF, 0, 0 };
        RGBForeColor(&red);
        // The outer port must be current again before the call, or the comparison at the end could
        // not show that the call restored it.
        SetGWorld(saved, savedDevice);
    }

    // The rectangle covers columns 1 and 2 of row 0, which hold B and C. Their alpha bytes 0x22
    // and 0x33 survive, because erasing writes only the colours.
    clearOutGWorld(world, CRect_AC(1, 0, 3, 1));
    // Grey (55000 = 0xD6D8) where erased; alpha and the rest as they were.
    EXPECT_EQ(Pixels(world, 3, 2), (std::vector<UInt32> { A, 0x22D6D6D6, 0x33D6D6D6, D, E, F }));
    RGBColor fore;
    GetPortForeColor(world, &fore);
    EXPECT_EQ(CRGBColor_AC(fore), CRGBColor_AC(0xFFFF, 0, 0));
    CGrafPtr portAfter = nullptr;
    GDHandle deviceAfter = nullptr;
    GetGWorld(&portAfter, &deviceAfter);
    EXPECT_EQ(portAfter, portBefore);

    clearOutGWorld(nullptr, CRect_AC(0, 0, 1, 1));
    EXPECT_EQ(Shown(presenter), std::vector<std::string> { ListText(4101, 7) });
}

TEST_F(OffscreenTest, CopiesBetweenWorlds)
{
    GWorldPtr src = World(3, 2, { A, B, C, D, E, F });
    GWorldPtr dst = World(3, 2);
    // The destination's own colours must not colourise the copy and come back afterwards.
    CGrafPtr saved = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&saved, &savedDevice);
    // QuickDraw colours a srcCopy with the port's foreground and background, so a red foreground
    // left in force during the copy would tint the result.
    SetGWorld(dst, nullptr);
    const RGBColor red = { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    SetGWorld(saved, savedDevice);
    const UInt32 srcState = GetPixelsState(GetGWorldPixMap(src));

    Rect all = { 0, 0, 2, 3 };
    ASSERT_TRUE(copyGWorldToGWorld(src, dst, &all, &all));
    // A plain copy between worlds of the same size carries the alpha byte too, unlike the
    // transparent copy below, where 0x22 of the destination stays.
    EXPECT_EQ(Pixels(dst, 3, 2), (std::vector<UInt32> { A, B, C, D, E, F })); // all four bytes
    EXPECT_TRUE(PaddingIntact(dst, 3, 2));
    RGBColor fore;
    GetPortForeColor(dst, &fore);
    EXPECT_EQ(CRGBColor_AC(fore), CRGBColor_AC(0xFFFF, 0, 0));
    // The source was locked for the copy and must be back in its earlier state.
    EXPECT_EQ(GetPixelsState(GetGWorldPixMap(src)), srcState);
    CGrafPtr current = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&current, &device);
    EXPECT_EQ(current, saved);

    // Transparent mode: white source pixels leave the destination alone.
    GWorldPtr overlay = World(3, 1, { 0x00FFFFFF, 0x00102030, 0x00FFFFFF });
    GWorldPtr under = World(3, 1, { A, B, C });
    Rect row = { 0, 0, 1, 3 };
    ASSERT_TRUE(myCopyBits(overlay, under, &row, &row, transparent, nullptr));
    EXPECT_EQ(Pixels(under, 3, 1), (std::vector<UInt32> { A, 0x22102030, C }));

    EXPECT_FALSE(myCopyBits(nullptr, dst, &all, &all, srcCopy, nullptr));
    EXPECT_FALSE(myCopyBits(src, nullptr, &all, &all, srcCopy, nullptr));
    EXPECT_FALSE(myCopyDeepMask(src, nullptr, dst, &all, &all, &all, srcCopy, nullptr));
    // Missing source, missing destination and missing mask each have their own text, in the order
    // of the three calls.
    EXPECT_EQ(Shown(presenter),
              (std::vector<std::string> { ListText(4101, 13), ListText(4101, 14), ListText(4101, 15) }));
}

// A white mask pixel takes the source colour whole and a black one leaves the destination alone.
// Even where the colour is replaced, the alpha stays the destination's: 0x11, not the source's
// 0xFF.
TEST_F(OffscreenTest, DeepMaskCopyWeighsTheSource)
{
    GWorldPtr src = World(2, 1, { 0xFF102030, 0xFF405060 });
    GWorldPtr mask = World(2, 1, { 0x00FFFFFF, 0x00000000 });
    GWorldPtr dst = World(2, 1, { A, B });
    Rect all = { 0, 0, 1, 2 };
    ASSERT_TRUE(myCopyDeepMask(src, mask, dst, &all, &all, &all, srcCopy, nullptr));
    EXPECT_EQ(Pixels(dst, 2, 1), (std::vector<UInt32> { 0x11102030, B }));
}

TEST_F(OffscreenTest, DuplicatesAreProtectedCopies)
{
    GWorldPtr world = World(3, 2, { A, B, C, D, E, F });
    // Locked on purpose, so that the check after the loop shows the duplicate calls unlocking the
    // source.
    SetPixelsState(GetGWorldPixMap(world), pixelsLocked);
    // Both copies are made before the loop body first runs, and both must match the source in all
    // four bytes, with or without the mask variant.
    for (GWorldPtr copy : { Own(myDuplicateGWorld(world)), Own(myDuplicateGWorldWithMask(world)) }) {
        ASSERT_NE(copy, nullptr);
        Rect bounds;
        GetPortBounds(copy, &bounds);
        EXPECT_EQ(CRect_AC(bounds), CRect_AC(0, 0, 3, 2));
        EXPECT_EQ(Pixels(copy, 3, 2), (std::vector<UInt32> { A, B, C, D, E, F }));
        EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(copy)) & pixelsLocked);
    }
    EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(world)) & pixelsLocked); // the source is left protected
    EXPECT_EQ(myDuplicateGWorld(nullptr), nullptr);
    EXPECT_EQ(myDuplicateGWorldWithMask(nullptr), nullptr);
}

// Both calls draw into whatever port is current, so the test makes its own world current first and
// puts the old port back before it ends.
TEST_F(OffscreenTest, DrawingIntoTheCurrentPort)
{
    GWorldPtr world = World(2, 1, { 0x00102030, 0x00405060 });
    GWorldPtr port = World(4, 2);
    CGrafPtr saved = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&saved, &savedDevice);
    SetGWorld(port, nullptr);

    simpleDraw(world, CRect_AC(0, 0, 2, 1), CRect_AC(0, 0, 2, 1));
    // The destination is four columns wide for a source of two, so the copy does stretch and each
    // pixel appears twice in row 1.
    copyGWorldToScreenNoResize(world, CRect_AC(0, 0, 2, 1), CRect_AC(0, 1, 4, 2), srcCopy);
    EXPECT_EQ(Pixels(port, 4, 2), (std::vector<UInt32> { 0x00102030, 0x00405060, 0, 0, //
                                                        0x00102030, 0x00102030, 0x00405060, 0x00405060 }));
    EXPECT_TRUE(GetPixelsState(GetGWorldPixMap(world)) & pixelsLocked); // left locked

    simpleDraw(nullptr, CRect_AC(0, 0, 1, 1), CRect_AC(0, 0, 1, 1)); // nothing, silently
    copyGWorldToScreenNoResize(nullptr, CRect_AC(0, 0, 1, 1), CRect_AC(0, 0, 1, 1), srcCopy);
    SetGWorld(saved, savedDevice);
    // Only copyGWorldToScreenNoResize reports a null world, and it does so with a fixed text, not
    // one from the string lists.
    EXPECT_EQ(Shown(presenter), std::vector<std::string> { "GWorldPtr is nil" });
}

TEST_F(OffscreenTest, PicturesDrawnIntoWorlds)
{
    // Record a picture of a 3 x 2 image through a copy into a port.
    GWorldPtr image = World(3, 2, { 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203 });
    GWorldPtr port = World(3, 2);
    CGrafPtr saved = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&saved, &savedDevice);
    SetGWorld(port, nullptr);
    const Rect frame = { 0, 0, 2, 3 };
    // Recording belongs to the current port: what is drawn between OpenPicture and ClosePicture
    // goes into the picture, so the port must stay current until it is closed.
    PicHandle picture = OpenPicture(&frame);
    ASSERT_NE(picture, nullptr);
    CopyBits(GetPortBitMapForCopyBits(image), GetPortBitMapForCopyBits(port), &frame, &frame, srcCopy, nullptr);
    ClosePicture();
    SetGWorld(saved, savedDevice);

    // The new world takes its size from the picture's frame. The picture itself remains the
    // test's, which draws it again below.
    GWorldPtr world = Own(PicHandleToOffscreen(picture));
    ASSERT_NE(world, nullptr);
    Rect bounds;
    GetPortBounds(world, &bounds);
    EXPECT_EQ(CRect_AC(bounds), CRect_AC(0, 0, 3, 2));
    // The picture's colours over the fresh world's alpha.
    EXPECT_EQ(Pixels(world, 3, 2),
              (std::vector<UInt32> { 0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00010203 }));
    EXPECT_FALSE(GetPixelsState(GetGWorldPixMap(world)) & pixelsLocked);
    CGrafPtr current = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&current, &device);
    EXPECT_EQ(current, saved);

    // Drawn scaled into a rectangle of another world.
    GWorldPtr wide = World(6, 2);
    Rect twice = { 0, 0, 2, 6 };
    // Three columns drawn over six double each one, so (5, 1) shows source pixel (2, 1). The alpha
    // is masked off, as only the colour comes from the picture.
    EXPECT_EQ(myDrawPicture(wide, picture, &twice), 0);
    EXPECT_EQ(Pixel(wide, 5, 1) & 0x00FFFFFF, 0x00010203u);

    EXPECT_EQ(myDrawPicture(nullptr, picture, &twice), -1);
    EXPECT_EQ(myDrawPicture(wide, nullptr, &twice), -1);
    EXPECT_EQ(PicHandleToOffscreen(nullptr), nullptr);
    // None of the calls above took the handle over, so it is released here, after its last use.
    KillPicture(picture);
}

// The cache holds one world under an image number, a rotation and a size code, and owns it. A
// lookup is not harmless: when any key differs, it disposes of the held world and empties the
// cache, so a pointer obtained earlier must not be used after a miss.
TEST_F(OffscreenTest, CurrentImageCacheMatchesEveryKeyExactly)
{
    // -100 marks an empty cache. As the cache is global, this also requires earlier tests to have
    // left it empty.
    EXPECT_EQ(gCurrentImageNum, -100); // starts empty
    // Not registered with the fixture, since the cache disposes of the worlds handed to it.
    GWorldPtr first = MakeWorld(2, 2);
    SetCurrentImageGWorldPtr(first, 7, 0.0f, 2);
    EXPECT_EQ(GetCurrentImageGWorldPtr(7, 0.0f, 2), first);
    EXPECT_EQ(GetCurrentImageGWorldPtr(7, 0.0f, 2), first); // a hit keeps it

    // Another rotation misses and empties the cache; the first keys then miss too.
    EXPECT_EQ(GetCurrentImageGWorldPtr(7, 90.0f, 2), nullptr);
    EXPECT_FALSE(QDIsValidPort(first));
    EXPECT_EQ(gCurrentImageNum, -100);
    // These keys matched two calls ago, but the miss in between emptied the cache.
    EXPECT_EQ(GetCurrentImageGWorldPtr(7, 0.0f, 2), nullptr);

    // Setting a new world disposes of the one held.
    GWorldPtr second = MakeWorld(2, 2);
    GWorldPtr third = MakeWorld(2, 2);
    SetCurrentImageGWorldPtr(second, 1, 0.5f, 3);
    SetCurrentImageGWorldPtr(third, 1, 0.5f, 3);
    EXPECT_FALSE(QDIsValidPort(second));
    EXPECT_EQ(GetCurrentImageGWorldPtr(1, 0.5f, 4), nullptr); // size code
    EXPECT_FALSE(QDIsValidPort(third));

    // Storing the world already held keeps it.
    GWorldPtr fourth = MakeWorld(2, 2);
    SetCurrentImageGWorldPtr(fourth, 1, 0.0f, 1);
    // The same pointer under a new image number must only change the key. Disposing of the held
    // world first, as for a different one, would leave the cache with a freed world.
    SetCurrentImageGWorldPtr(fourth, 2, 0.0f, 1);
    EXPECT_TRUE(QDIsValidPort(fourth));
    EXPECT_EQ(GetCurrentImageGWorldPtr(2, 0.0f, 1), fourth);
    // Empties the global cache at the end, so the next test finds it in its starting state.
    DisposeCurrentImageGWorldPtr();
    EXPECT_FALSE(QDIsValidPort(fourth));
    EXPECT_EQ(gCurrentImageNum, -100);
    EXPECT_EQ(gCurrentGWorld, nullptr);
}

// This overload adds the colour adjustments to the key. One differing value is enough for a miss,
// with the same result as a differing rotation: the world is disposed of and the cache emptied.
TEST_F(OffscreenTest, CurrentImageCacheWithColourValues)
{
    const myImageColorAdjustInfo colour { 1, -2, 3, 0, 5, -6 };
    GWorldPtr world = MakeWorld(2, 2);
    SetCurrentImageGWorldPtr(world, 999, 180.0f, colour, 1);
    EXPECT_EQ(GetCurrentImageGWorldPtr(999, 180.0f, colour, 1), world);

    myImageColorAdjustInfo other = colour;
    other.gamma = 0;
    EXPECT_EQ(GetCurrentImageGWorldPtr(999, 180.0f, other, 1), nullptr);
    EXPECT_FALSE(QDIsValidPort(world));
    EXPECT_EQ(gCurrentImageNum, -100);
    // Emptying the cache also overwrites the stored colour values, and all six must hold the same
    // reset number.
    for (SInt16 v : { gColorSettings.red, gColorSettings.green, gColorSettings.blue, gColorSettings.dark,
                      gColorSettings.light, gColorSettings.gamma })
        EXPECT_EQ(v, -25187);
    EXPECT_EQ(GetCurrentImageGWorldPtr(999, 180.0f, colour, 1), nullptr);
}

} // namespace
