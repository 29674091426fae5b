// The capture time range of a search by time: the fields filled at opening
// (around midnight too), the AM/PM texts, the checks and the kept range, and
// the capture side's file check over that range.

#include "Shared Stuff/School Photography/CaptureTimeRange.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "prefs/InputPrefs.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr short kTimeRangeWindow = 9910;

// Packs four characters into a view id, the first in the highest byte: "hhh1" becomes 0x68686831.
// The text needs four characters, so shorter names carry a trailing space, as in "mon ".
IDType IdOf(const char* id)
{
    return (IDType(static_cast<unsigned char>(id[0])) << 24) | (IDType(static_cast<unsigned char>(id[1])) << 16)
        | (IDType(static_cast<unsigned char>(id[2])) << 8) | IDType(static_cast<unsigned char>(id[3]));
}

// Turns a local date and time into Mac seconds, the unit of the range globals. The month is given
// as 1 to 12 and the year in full; std::tm counts months from 0 and years from 1900.
unsigned long MacTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether daylight saving time applies on that date, so the result does
    // not depend on the season or the time zone.
    local.tm_isdst = -1;
    return UnixTimeToMacSeconds(std::mktime(&local));
}

class TimeRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Zero means that no range is kept, so the fields are filled from the clock. A range left
        // by another test would be shown instead.
        gBegDateRef = gEndDateRef = 0;
        window = NewTemplateWindow(kTimeRangeWindow, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // SetUp can stop before there is a window, and TearDown runs even then.
        if (window)
            window->Close();
        gBegDateRef = gEndDateRef = 0;
        gDoNewSearchByTime = false;
    }
    std::string Text(const char* id) const
    {
        auto* edit = dynamic_cast<TEditText*>(window->FindSubView(IdOf(id)));
        // A missing field is recorded as a failure and read as an empty text. ASSERT cannot be
        // used here because it returns without a value.
        EXPECT_NE(edit, nullptr) << id;
        CStr255_AC text;
        if (edit)
            edit->GetText(text);
        return text.ToUtf8();
    }
    void Set(const char* id, const char* text)
    {
        auto* edit = dynamic_cast<TEditText*>(window->FindSubView(IdOf(id)));
        ASSERT_NE(edit, nullptr) << id;
        edit->SetText(CStr255_AC(text), false);
    }
    // The nine fields: date, begin and end.
    std::vector<std::string> Fields() const
    {
        std::vector<std::string> texts;
        // The tests compare the whole list at once, so this order has to match their expected
        // lists.
        for (const char* id : { "mon ", "day ", "year", "hhh1", "mmm1", "apm1", "hhh2", "mmm2", "apm2" })
            texts.push_back(Text(id));
        return texts;
    }
    void SetRange(const char* beginHour, const char* beginMinute, const char* beginAmPm, const char* endHour,
                  const char* endMinute, const char* endAmPm)
    {
        Set("hhh1", beginHour);
        Set("mmm1", beginMinute);
        Set("apm1", beginAmPm);
        Set("hhh2", endHour);
        Set("mmm2", endMinute);
        Set("apm2", endAmPm);
    }

    TWindow* window { nullptr };
};

TEST_F(TimeRange, OpeningAtFivePastTwoShowsTheLastHourOfToday)
{
    vorltest::FixedClock clock(2026, 12, 11, 14, 5, 0);
    // The end is the current time, 14:05, and the begin is one hour earlier. Hours are shown
    // without a leading zero, minutes with two digits.
    EXPECT_EQ(setupTimeRangeInfo(window), 0);
    EXPECT_EQ(Fields(), (std::vector<std::string> { "12", "11", "2026", "1", "05", "PM", "2", "05", "PM" }));
    EXPECT_EQ(setupTimeRangeInfo(nullptr), -1);
    EXPECT_EQ(validateTimeRangeInfo(nullptr), -1);

    // For a person to look at: the fields as the window shows them.
    window->Show(true, false);
    // The window is drawn before its surface is grabbed, so that the picture holds the filled
    // fields. The test checks that the picture can be saved, not how it looks.
    window->UpdateWindow();
    const QImage shot = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString(filetest::Scratch("Shot") + "/time_range.png")));
}

TEST_F(TimeRange, AroundMidnightTheBeginStaysOnTheShownDayAndTheRangeValidates)
{
    struct Case {
        int hour, minute;
        std::vector<std::string> fields;
        unsigned long begin, end;
    };
    // At 1:20 the begin is 0:20, shown as 12:20 AM. At 0:20 an hour back would be 23:20 of the day
    // before, but the window has one date for both ends, so the begin stops at midnight, shown as
    // 12:00 AM.
    const Case cases[] = {
        { 1, 20, { "12", "11", "2026", "12", "20", "AM", "1", "20", "AM" }, MacTime(2026, 12, 11, 0, 20),
          MacTime(2026, 12, 11, 1, 20) },
        { 0, 20, { "12", "11", "2026", "12", "00", "AM", "12", "20", "AM" }, MacTime(2026, 12, 11, 0, 0),
          MacTime(2026, 12, 11, 0, 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // The first case leaves a valid range behind. Without this the second would show that
        // range and not the one around its own time.
        gBegDateRef = gEndDateRef = 0;
        vorltest::FixedClock clock(2026, 12, 11, c.hour, c.minute, 0);
        ASSERT_EQ(setupTimeRangeInfo(window), 0);
        EXPECT_EQ(Fields(), c.fields);
        // Reads back the texts that the setup wrote, so 12 AM must turn into hour 0 again and not
        // into noon.
        EXPECT_EQ(validateTimeRangeInfo(window), 0);
        EXPECT_EQ(gBegDateRef, c.begin);
        EXPECT_EQ(gEndDateRef, c.end);
    }
}

TEST(TimeRangeTexts, TwelveHourClockAndAmPmTexts)
{
    struct Hour {
        short in, out;
        const char* ampm;
    };
    // The two twelves are the edge cases: hour 0 is 12 AM and hour 12 is 12 PM. From 13 on, 12 is
    // taken off, so 23 becomes 11 PM.
    for (const Hour& h : { Hour { 0, 12, "AM" }, Hour { 1, 1, "AM" }, Hour { 11, 11, "AM" }, Hour { 12, 12, "PM" },
                           Hour { 13, 1, "PM" }, Hour { 23, 11, "PM" } }) {
        short hour = h.in;
        // Room for two letters and the closing zero.
        char text[3] = {};
        EXPECT_TRUE(convert24HourTo12AMPM(hour, text));
        EXPECT_EQ(hour, h.out) << h.in;
        EXPECT_STREQ(text, h.ampm) << h.in;
    }
    short hour = 5;
    EXPECT_FALSE(convert24HourTo12AMPM(hour, nullptr));

    struct AmPm {
        const char* in;
        bool accepted;
        const char* out;
    };
    // The first character decides and the rest is replaced, so "ante" and "AMX" both become "AM".
    // A leading space is not skipped: " a" is refused, yet its letter is still made a capital.
    for (const AmPm& a : { AmPm { "am", true, "AM" }, AmPm { "Am", true, "AM" }, AmPm { "a", true, "AM" },
                           AmPm { "ante", true, "AM" }, AmPm { "AMX", true, "AM" }, AmPm { "p", true, "PM" },
                           AmPm { "pm", true, "PM" }, AmPm { " a", false, " A" }, AmPm { "", false, "" },
                           AmPm { "9", false, "9" } }) {
        // The text is changed in place and can grow, as "a" does to "AM", so the buffer must be
        // larger than the input.
        char text[16] = {};
        std::strcpy(text, a.in);
        EXPECT_EQ(validateAmPmCString(text), a.accepted) << a.in;
        EXPECT_STREQ(text, a.out) << a.in;
    }
    EXPECT_FALSE(validateAmPmCString(nullptr));
}

TEST_F(TimeRange, RefusedTextsAndRangesKeepTheOldRange)
{
    vorltest::FixedClock clock(2026, 12, 11, 14, 5, 0);
    ASSERT_EQ(setupTimeRangeInfo(window), 0);
    SetRange("9", "00", "am", "10", "30", "a");
    ASSERT_EQ(validateTimeRangeInfo(window), 0);
    // Copies, because the checks below compare the globals with what they held before each refused
    // range.
    const unsigned long keptBegin = gBegDateRef, keptEnd = gEndDateRef;
    EXPECT_EQ(keptBegin, MacTime(2026, 12, 11, 9, 0));
    EXPECT_EQ(keptEnd, MacTime(2026, 12, 11, 10, 30));

    struct Case {
        const char *beginAmPm, *endAmPm;
        const char *beginHour, *endHour;
        short error;
    };
    // 101 is a bad AM/PM text at the begin and 102 one at the end; with both bad, 102 is reported.
    // 105 is an end before the begin: 10 AM to 9 AM, or 1 PM (13:00) to 2 AM (2:00).
    for (const Case& c : { Case { " a", "PM", "1", "2", 101 }, Case { "AM", " a", "1", "2", 102 },
                           Case { " a", " p", "1", "2", 102 }, Case { "AM", "AM", "10", "9", 105 },
                           Case { "PM", "AM", "1", "2", 105 } }) {
        SetRange(c.beginHour, "00", c.beginAmPm, c.endHour, "00", c.endAmPm);
        EXPECT_EQ(validateTimeRangeInfo(window), c.error) << c.beginAmPm << "-" << c.endAmPm;
        EXPECT_EQ(gBegDateRef, keptBegin);
        EXPECT_EQ(gEndDateRef, keptEnd);
    }
    // Empty AM/PM fields count as PM; a begin equal to the end is a range.
    SetRange("3", "15", "", "3", "15", "");
    // validateAmPmCString refuses an empty text, but the window accepts it, so 3:15 becomes 15:15.
    EXPECT_EQ(validateTimeRangeInfo(window), 0);
    EXPECT_EQ(gBegDateRef, MacTime(2026, 12, 11, 15, 15));
    EXPECT_EQ(gEndDateRef, gBegDateRef);
    // A day the month does not have cannot be read.
    Set("day ", "31");
    Set("mon ", "11");
    // An unreadable date has its own code, 104, apart from the 105 of a range in the wrong order.
    EXPECT_EQ(validateTimeRangeInfo(window), 104);
}

// One object is both the current input handler and the capture handler, so the check sees the
// sitting state set on it. The using line lets the test call the camera handler's IsValidFile
// directly.
class BothFaces : public imagelisttest::NamedImagesHandler, public TCameraHandler {
public:
    using TCameraHandler::IsValidFile;
};

TEST_F(TimeRange, AKeptRangeShowsAgainOnAnotherDayAndTheCaptureCheckIncludesBothEnds)
{
    {
        // The inner block ends this clock before the one for the later day is made. The range
        // outlives it because it is kept in the globals.
        vorltest::FixedClock clock(2026, 12, 11, 14, 5, 0);
        ASSERT_EQ(setupTimeRangeInfo(window), 0);
        SetRange("9", "00", "AM", "10", "30", "AM");
        ASSERT_EQ(validateTimeRangeInfo(window), 0);
    }
    vorltest::FixedClock nextDay(2026, 12, 14, 16, 45, 0);
    ASSERT_EQ(setupTimeRangeInfo(window), 0);
    // The date comes from the new day and the times from the kept range. The range itself is not
    // validated again and still lies on the 11th, so the files below are dated on the 11th too.
    EXPECT_EQ(Fields(), (std::vector<std::string> { "12", "14", "2026", "9", "00", "AM", "10", "30", "AM" }));

    tInputPrefs* input = getMyInputPrefs();
    // The preferences are shared, so the changed ones are put back at the end of the test.
    const tInputPrefs saved = *input;
    input->enableCustomerOrderMode = 1;
    input->alwaysShowAllCustomers = 0;
    BothFaces handler;
    setCurrentInputHandler(&handler);
    handler.SetStartSitting(true);
    gDoNewSearchByTime = true;
    const std::string folder = filetest::Scratch("captures");
    // Makes a file, gives it the creation date and only then asks the handler, since the check
    // goes by that date.
    auto passes = [&](const std::string& name, unsigned long created) {
        filetest::Touch(folder + "/" + name);
        TFile file;
        EXPECT_EQ(file.Specify(filetest::ItemSpec(folder, name)), noErr);
        EXPECT_EQ(file.SetCreationDate(created), noErr);
        return handler.IsValidFile(&file);
    };
    // Both ends belong to the range: exactly 9:00:00 and 10:30:00 pass, while one second after the
    // end or before the begin does not.
    EXPECT_TRUE(passes("a.jpg", MacTime(2026, 12, 11, 9, 0, 0)));
    EXPECT_TRUE(passes("b.jpg", MacTime(2026, 12, 11, 10, 30, 0)));
    EXPECT_FALSE(passes("c.jpg", MacTime(2026, 12, 11, 10, 30, 1)));
    EXPECT_FALSE(passes("d.jpg", MacTime(2026, 12, 11, 8, 59, 59)));
    // The handler is a local object, so it must stop being the current one before it is destroyed.
    setCurrentInputHandler(nullptr);
    *input = saved;
}

} // namespace
