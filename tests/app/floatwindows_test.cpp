// Remembered frames of the floating windows: the initial table, taking a free
// entry, writing only on a change, the stored 500-byte blocks, the reset and
// reading back after a restart.

#include "app/TFloatWindowHandler.h"

#include "system/UserDefaults.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using vorltest::Hex;
using vorltest::StoreBlock;
using vorltest::StoredBlock;

// These tests run a handler over a table of 25 entries, each an identifier and a frame, and look
// at it from two sides: through its own calls and through the blocks kept in the preferences. A
// changed frame writes all 25 blocks at once, so a marker put into one block shows whether any
// write took place. The identifier here is not in the initial table, so its first frame has to
// claim a free entry.
constexpr unsigned long kNewWindow = MakeOSType("abcd");

void ExpectFrame(const CLongRect_AC& r, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

// " 00" repeated: the hex form of zero bytes after others.
std::string Zeros(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " 00";
    return out;
}

void Restart()
{
    // The flush must come before the reset: dropping the shared object makes the next handler
    // depend on what was stored. A failed ASSERT leaves only this helper, and the calling test
    // runs on.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().synchronize());
    UserDefaults::resetStandardUserDefaults();
}

TEST(FloatWindows, FirstStartKnowsTheInitialWindowsWithZeroFrames)
{
    TFloatWindowHandler handler;
    CLongRect_AC frame(1, 2, 3, 4);
    EXPECT_TRUE(handler.GetFrame4Window(MakeOSType("ddtw"), frame));
    ExpectFrame(frame, 0, 0, 0, 0);

    // Values other than zero show that a failed lookup leaves the caller's rectangle alone instead
    // of clearing it.
    CLongRect_AC untouched(1, 2, 3, 4);
    EXPECT_FALSE(handler.GetFrame4Window(kNewWindow, untouched));
    ExpectFrame(untouched, 1, 2, 3, 4);
    // Nothing is written merely by starting.
    EXPECT_TRUE(StoredBlock("floatWindow  00").isEmpty());
}

TEST(FloatWindows, NewWindowTakesTheFirstFreeEntryAndWritesAllBlocks)
{
    TFloatWindowHandler handler;
    // The negative left edge checks the sign: -10 is stored as F6 FF FF FF, while 310, which is
    // 0x136, becomes 36 01 00 00.
    handler.SetFrame4Window(kNewWindow, CLongRect_AC(-10, 20, 310, 220));
    EXPECT_EQ(handler.GetEntry(6).id, kNewWindow);
    ExpectFrame(handler.GetEntry(6).frame, -10, 20, 310, 220);

    const QByteArray block = StoredBlock("floatWindow  06");
    ASSERT_EQ(block.size(), 500);
    // identifier, left, top, right, bottom, little-endian; zeros after.
    EXPECT_EQ(Hex(block, 20), "64 63 62 61 F6 FF FF FF 14 00 00 00 36 01 00 00 DC 00 00 00");
    // Identifier and four coordinates take 5 x 4 = 20 bytes, which leaves 480 of the 500 as zeros.
    EXPECT_EQ(block.mid(20), QByteArray(480, '\0'));
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(StoredBlock(floatWindowKey(i).toLatin1().constData()).size(), 500) << i;
    EXPECT_EQ(Hex(StoredBlock("floatWindow  00"), 20), "64 6E 69 77" + Zeros(16)); // 'wind'
    // An entry no window has taken is stored too, under the identifier '0000'.
    EXPECT_EQ(Hex(StoredBlock("floatWindow  24"), 20), "30 30 30 30" + Zeros(16)); // '0000'
}

TEST(FloatWindows, SameFrameTwiceWritesOnce)
{
    TFloatWindowHandler handler;
    const CLongRect_AC frame(5, 6, 105, 206);
    handler.SetFrame4Window(MakeOSType("cams"), frame);
    const QByteArray marker("marker: not written since");
    // 'cams' sits in entry 4, yet the marker goes into block 24: a write covers the whole table,
    // so it would replace this one as well.
    StoreBlock("floatWindow  24", marker);
    handler.SetFrame4Window(MakeOSType("cams"), frame);
    EXPECT_EQ(StoredBlock("floatWindow  24"), marker);
    handler.SetFrame4Window(MakeOSType("cams"), CLongRect_AC(6, 6, 106, 206));
    EXPECT_EQ(StoredBlock("floatWindow  24").size(), 500);
}

TEST(FloatWindows, FullTableIgnoresFurtherWindows)
{
    TFloatWindowHandler handler;
    // Entries 6 to 24 are filled by 19 different windows. Adding i changes only the last
    // character, from '0' + 6 = '6' up to '0' + 24 = 'H'.
    for (int i = 6; i < 25; ++i)
        handler.SetFrame4Window(MakeOSType("w000") + i, CLongRect_AC(i, i, i + 10, i + 10));
    const QByteArray marker("marker");
    // Placed after the table is full, so only the refused window's call could overwrite it.
    StoreBlock("floatWindow  24", marker);
    handler.SetFrame4Window(kNewWindow, CLongRect_AC(1, 1, 2, 2));
    CLongRect_AC frame;
    EXPECT_FALSE(handler.GetFrame4Window(kNewWindow, frame));
    EXPECT_EQ(StoredBlock("floatWindow  24"), marker);
}

TEST(FloatWindows, ResetForgetsEveryFrameAndKeepsTheIdentifiers)
{
    TFloatWindowHandler handler;
    handler.SetFrame4Window(MakeOSType("rgbw"), CLongRect_AC(10, 10, 50, 50));
    handler.SetFrame4Window(kNewWindow, CLongRect_AC(20, 20, 60, 60));
    handler.ResetAllFloatWindowLocations();
    for (int i = 0; i < 25; ++i) {
        const QByteArray block = StoredBlock(floatWindowKey(i).toLatin1().constData());
        ASSERT_EQ(block.size(), 500) << i;
        // Bytes 4 to 19 hold the four coordinates; the identifier before them is checked
        // separately below.
        EXPECT_EQ(block.mid(4, 16), QByteArray(16, '\0')) << i;
    }
    EXPECT_EQ(Hex(StoredBlock("floatWindow  02"), 4), "77 62 67 72"); // 'rgbw'
    EXPECT_EQ(Hex(StoredBlock("floatWindow  06"), 4), "64 63 62 61"); // the new window keeps its entry
    CLongRect_AC frame(1, 1, 1, 1);
    EXPECT_TRUE(handler.GetFrame4Window(kNewWindow, frame));
    ExpectFrame(frame, 0, 0, 0, 0);
}

TEST(FloatWindows, StoredFramesReadBackAfterRestart)
{
    {
        // The inner block ends this handler before the restart, so the second one cannot share its
        // table.
        TFloatWindowHandler handler;
        handler.SetFrame4Window(MakeOSType("wind"), CLongRect_AC(100, 200, 400, 600));
        handler.SetFrame4Window(kNewWindow, CLongRect_AC(7, 8, 9, 10));
    }
    Restart();
    TFloatWindowHandler handler;
    CLongRect_AC frame;
    ASSERT_TRUE(handler.GetFrame4Window(MakeOSType("wind"), frame));
    ExpectFrame(frame, 100, 200, 400, 600);
    // This window is missing from the initial table, so finding it proves that its identifier was
    // stored along with the frame.
    ASSERT_TRUE(handler.GetFrame4Window(kNewWindow, frame));
    ExpectFrame(frame, 7, 8, 9, 10);
}

TEST(FloatWindows, ShortOrForeignStoredValueLeavesItsEntry)
{
    // 19 bytes of an entry: one short of the identifier and four coordinates.
    StoreBlock("floatWindow  03", QByteArray::fromHex("61626364" "01000000" "02000000" "03000000" "040000"));
    WriteToMyUserDefaults(PlistValue("not a block"), floatWindowKey(4), false);
    // Exactly 20 bytes are enough.
    StoreBlock("floatWindow  05", QByteArray::fromHex("61626364" "01000000" "02000000" "03000000" "04000000"));
    // Constructed only after the three values are stored, since the entries are checked without
    // any further call that would load them.
    TFloatWindowHandler handler;
    EXPECT_EQ(handler.GetEntry(3).id, MakeOSType("ddtw"));
    EXPECT_EQ(handler.GetEntry(4).id, MakeOSType("cams"));
    // The bytes 61 62 63 64 are read little-endian, which turns "abcd" into 'dcba'. The block is
    // accepted although it is far shorter than the 500 bytes the handler writes.
    EXPECT_EQ(handler.GetEntry(5).id, MakeOSType("dcba"));
    ExpectFrame(handler.GetEntry(5).frame, 1, 2, 3, 4);
}

} // namespace
