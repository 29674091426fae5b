/*
 * Checks the handle and pointer helpers and the alerts that report memory and resource errors.
 * Alerts go to a RecordingAlertPresenter, and their first parameter is compared with entries read
 * from string list 4102, so the tests follow the wording of the resource. The helpers are also
 * called with null, which they must accept without showing an alert.
 */
#include "foundation/MemoryUtilities.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "support/RecordingAlertPresenter.h"
#include "system/Bundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


// Converts the entry from MacRoman to UTF-8, the form in which the recorder holds alert texts.
std::string Entry4102(short index)
{
    Str255 s = { 0 };
    GetIndString(s, 4102, index);
    return MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(s + 1), s[0]));
}

std::vector<std::string> Shown(const vorltest::RecordingAlertPresenter& presenter)
{
    std::vector<std::string> texts;
    for (const auto& alert : presenter.Alerts())
        texts.push_back(alert.params[0]);
    return texts;
}

class MemoryUtilitiesTest : public ::testing::Test {
protected:
    std::vector<std::string> Expected(std::initializer_list<short> indexes)
    {
        std::vector<std::string> texts;
        for (short i : indexes)
            texts.push_back(Entry4102(i));
        return texts;
    }

    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(MemoryUtilitiesTest, ErrorCodesMapToList4102)
{
    struct Case {
        short err;
        short memIndex; // 0: nothing shown
        short resIndex;
    };
    // The two checks differ in two places. A nil handle is silent for memory but shows entry 8 for
    // resources, and codes without an entry of their own, such as ioErr, end at 15 or 16.
    const Case cases[] = {
        { noErr, 0, 0 },
        { memFullErr, 7, 7 },
        { nilHandleErr, 0, 8 },
        { memWZErr, 9, 9 },
        { memPurErr, 10, 10 },
        { memLockedErr, 11, 11 },
        { addResFailed, 12, 12 },
        { resNotFound, 13, 13 },
        { resFNotFound, 14, 14 },
        { ioErr, 15, 16 },
        { memAdrErr, 15, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        {
            // The inner block ends this recorder before the next one is made, so the alerts of the
            // two checks stay apart.
            vorltest::RecordingAlertPresenter recorder;
            checkMyMemError(c.err);
            EXPECT_EQ(Shown(recorder), c.memIndex ? Expected({ c.memIndex }) : std::vector<std::string>());
        }
        vorltest::RecordingAlertPresenter recorder;
        myCheckResError(c.err);
        EXPECT_EQ(Shown(recorder), c.resIndex ? Expected({ c.resIndex }) : std::vector<std::string>());
    }
    // Every message the checks can show has a text.
    for (short i = 5; i <= 16; ++i)
        EXPECT_FALSE(Entry4102(i).empty()) << i;
}

TEST_F(MemoryUtilitiesTest, CreateHandleReusesResizesAndFails)
{
    char** h = createHandle(nullptr, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 100);
    EXPECT_TRUE(HGetState(h) & 0x80); // locked

    EXPECT_EQ(createHandle(h, 100), h); // same size: the same handle

    // The result must replace h, since the old handle is no longer valid after a change of size.
    h = createHandle(h, 200); // another size: a new block (the old one is disposed)
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 200);

    EXPECT_EQ(createHandle(h, 0), nullptr); // disposes of it
    EXPECT_EQ(createHandle(nullptr, -1), nullptr);
    EXPECT_TRUE(presenter.Alerts().empty());

    // Makes the next allocation fail. Two alerts follow in this order: entry 7, which memFullErr
    // maps to, then entry 5.
    SetFailingAllocationsForTesting(1);
    EXPECT_EQ(createHandle(nullptr, 100), nullptr);
    EXPECT_EQ(Shown(presenter), Expected({ 7, 5 })); // the mapped message, then "allocation failed"
}

TEST_F(MemoryUtilitiesTest, NullAndStateHelpers)
{
    EXPECT_EQ(myDisposeHandle(nullptr), nullptr);
    EXPECT_EQ(myDisposePtr(nullptr), nullptr);
    EXPECT_EQ(myHLock(nullptr), noErr);
    EXPECT_EQ(myHUnlock(nullptr), noErr);
    EXPECT_EQ(myHNoPurge(nullptr), noErr);
    // A nonzero start value shows that the failed call clears the state.
    char state = 42;
    EXPECT_FALSE(myGetHandleState(nullptr, &state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(myRestoreHandleState(nullptr, 0));

    char** h = NewHandle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(myHLock(h), noErr);
    // The state is taken while the handle is locked (bit 0x80), so restoring it after the unlock
    // must lock the handle again.
    ASSERT_TRUE(myGetHandleState(h, &state));
    EXPECT_TRUE(state & 0x80);
    EXPECT_EQ(myHUnlock(h), noErr);
    EXPECT_FALSE(HGetState(h) & 0x80);
    EXPECT_TRUE(myRestoreHandleState(h, state));
    EXPECT_TRUE(HGetState(h) & 0x80);

    // The restore above left the handle locked, which is the case this call has to cope with.
    EXPECT_EQ(myDisposeHandle(h), nullptr); // unlocks before disposing
    EXPECT_EQ(myDisposePtr(NewPtr(8)), nullptr);
    EXPECT_TRUE(presenter.Alerts().empty());
}
