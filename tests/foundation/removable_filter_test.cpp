// The event filter of the modal dialogs and the arrow cursor.

#include "foundation/RemovableVolumes.h"

#include "FileTestSupport.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Feeds single events to the filter of the modal dialogs and checks its return value and the item
// number it reports. The fixture makes two small offscreen worlds: one is passed as the dialog,
// the other is the current port and must be current again after each event. The cursor and the
// beep count are global, so the tests set them to a known state first and read them back
// afterwards.
constexpr SInt16 kDiskEventWhat = 7; // a disk-inserted event

class DialogFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        const Rect bounds { 0, 0, 20, 20 };
        ASSERT_EQ(NewGWorld(&dialog, 32, &bounds, nullptr, nullptr, 0), noErr);
        ASSERT_EQ(NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
        SetPort(other);
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        DisposeGWorld(dialog);
        DisposeGWorld(other);
    }

    // Runs the filter on one event; the current port must come back.
    bool filter(SInt16 what, UInt32 message, short& item)
    {
        EventRecord event;
        event.what = what;
        event.message = message;
        // 55 is not an expected result in these tests, so an item the filter fails to write shows
        // up.
        item = 55;
        const bool handled = myGenericEventFilter(dialog, &event, &item);
        GrafPtr port = nullptr;
        GetPort(&port);
        EXPECT_EQ(port, other);
        return handled;
    }

    GWorldPtr dialog { nullptr };
    GWorldPtr other { nullptr };
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

// A key message holds the character code in its low byte and the virtual key code in the byte
// above. Return and Enter give item 1 and Escape item 2, on auto-repeat too. For an event it does
// not handle, the filter still writes the item, as 0.
TEST_F(DialogFilter, KeysAndOtherEvents)
{
    const struct {
        SInt16 what;
        UInt32 message;
        bool handled;
        short item;
    } cases[] = {
        { keyDown, 13 | (kVK_Return << 8), true, 1 },
        { keyDown, 3 | (kVK_ANSI_KeypadEnter << 8), true, 1 },
        { autoKey, 13 | (kVK_Return << 8), true, 1 },
        { keyDown, 27 | (kVK_Escape << 8), true, 2 },
        { autoKey, 27 | (kVK_Escape << 8), true, 2 },
        { keyDown, 'a' | (kVK_ANSI_A << 8), false, 0 },
        { keyDown, '.' | (kVK_ANSI_Period << 8), false, 0 },
        { keyUp, 13 | (kVK_Return << 8), false, 0 },
        { mouseDown, 0, false, 0 },
        { updateEvt, 0, false, 0 },
        { activateEvt, 0, false, 0 },
        { kHighLevelEvent, 0, false, 0 },
    };
    for (const auto& c : cases) {
        short item = -1;
        EXPECT_EQ(filter(c.what, c.message, item), c.handled) << c.what << " " << c.message;
        EXPECT_EQ(item, c.item) << c.what << " " << c.message;
    }
    EXPECT_TRUE(Messages(presenter).empty());
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(DialogFilter, NullEventShowsTheArrow)
{
    // The cursor itself and the remembered id both start as the watch, so the checks below show
    // that each of them was changed.
    SetCursor(*GetCursor(watchCursor));
    gCurrentCursor.id = watchCursor;
    ASSERT_EQ(GetCurrentCursorID(), watchCursor);

    short item = 0;
    EXPECT_TRUE(filter(nullEvent, 0, item));
    EXPECT_EQ(item, 100);
    EXPECT_EQ(GetCurrentCursorID(), kArrowCursorID);
    EXPECT_EQ(gCurrentCursor.id, kArrowCursorID);
}

TEST_F(DialogFilter, DiskEventsBeepAndReportABadMount)
{
    short item = 0;
    EXPECT_TRUE(filter(kDiskEventWhat, 0x00000005, item)); // mounted: drive 5
    EXPECT_EQ(item, 101);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_TRUE(Messages(presenter).empty());

    // The high word carries the mount result and the low word the drive. 0xFFC0 is -64 as a signed
    // 16-bit number, so the mount failed and two alerts follow the beep.
    EXPECT_TRUE(filter(kDiskEventWhat, 0xFFC00005u, item)); // mount failed
    EXPECT_EQ(item, 101);
    EXPECT_EQ(SysBeepCount(), 2);
    ASSERT_EQ(Messages(presenter).size(), 2u);
    EXPECT_EQ(Messages(presenter)[0], "Removed DIBadMount");
}

TEST(ArrowCursor, SetsAndKeepsTheArrow)
{
    vorltest::EnsureQtApplication();
    SetCursor(*GetCursor(iBeamCursor));
    gCurrentCursor.id = iBeamCursor;
    setToArrowCursor();
    EXPECT_EQ(GetCurrentCursorID(), kArrowCursorID);
    EXPECT_EQ(gCurrentCursor.id, kArrowCursorID);
}
