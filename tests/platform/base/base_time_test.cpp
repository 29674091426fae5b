/*
 * Checks the tick counter and the conversions between seconds since 1 January 1904 and calendar
 * dates. Both clocks can be replaced by a function, and passing nullptr brings the real one back.
 * Seconds from the wall clock are in local time, so the tests that use it set the time zone first.
 * The replaced clocks and the time zone belong to the whole process, so a test that changes a
 * clock must restore it before it ends.
 */
#include "base/MacDates.h"
#include "base/Ticks.h"

#include "base/CStr255_AC.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void UseTimeZone(const char* tz)
{
    // The 1 replaces a value already set, and tzset makes the C library read TZ again. The zone
    // stays in force after the test.
    setenv("TZ", tz, 1);
    tzset();
}

TEST(Ticks, CountFromProcessStartAndCanBeInjected)
{
    const UInt32 first = TickCount();
    // At 60 ticks a second 3600 ticks are one minute, so these bounds need a process younger than
    // that.
    EXPECT_LT(first, 60u * 60u); // well under a minute into the test process
    EXPECT_GE(TickCount(), first);

    UInt32 now = 1000;
    // The clock captures now by reference, so adding 90 below moves it; it must be replaced before
    // now goes out of scope.
    SetTickClock([&] { return now; });
    EXPECT_EQ(TickCount(), 1000u);
    now += 90;
    EXPECT_EQ(TickCount(), 1090u);
    EXPECT_LT(RealTickCount(), 60u * 60u);

    // An injected clock may read the real one without deadlocking.
    SetTickClock([] { return RealTickCount() + 5000; });
    EXPECT_GE(TickCount(), 5000u);

    SetTickClock(nullptr);
    EXPECT_LT(TickCount(), 60u * 60u);
}

DateTimeRec Date(int y, int mo, int d, int h, int mi, int s, int dow = 0)
{
    return DateTimeRec { SInt16(y), SInt16(mo), SInt16(d), SInt16(h), SInt16(mi), SInt16(s), SInt16(dow) };
}

void ExpectSameDate(const DateTimeRec& a, const DateTimeRec& b)
{
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.hour, b.hour);
    EXPECT_EQ(a.minute, b.minute);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.dayOfWeek, b.dayOfWeek);
}

TEST(MacDates, KnownSecondsAndDaysOfWeek)
{
    struct Case {
        DateTimeRec date;
        unsigned long secs;
    };
    // Days of the week run from 1 for Sunday to 7 for Saturday. 1970 begins 24107 days after 1904,
    // and 24107 * 86400 = 2082844800.
    const Case cases[] = {
        { Date(1904, 1, 1, 0, 0, 0, 6), 0 },                  // a Friday
        { Date(1970, 1, 1, 0, 0, 0, 5), 2082844800 },         // Thursday
        { Date(2000, 1, 1, 0, 0, 0, 7), 3029529600 },         // Saturday
        { Date(2024, 2, 29, 23, 59, 59, 5), 3792095999 },     // leap day, Thursday
        { Date(2026, 3, 5, 12, 30, 15, 5), 3855558615 },      // Thursday
        { Date(2040, 2, 6, 6, 28, 15, 2), 4294967295 },       // the last 32-bit second, Monday
    };
    for (const Case& c : cases) {
        // Starts at 1 because the first case expects 0, which an unwritten variable could
        // otherwise match.
        unsigned long secs = 1;
        DateToSeconds(&c.date, &secs);
        EXPECT_EQ(secs, c.secs) << c.date.year;
        DateTimeRec back {};
        SecondsToDate(c.secs, &back);
        ExpectSameDate(back, c.date);
    }
}

TEST(MacDates, OutOfRangeFieldsAreCarried)
{
    unsigned long a = 0, b = 0;
    // Month 13 of 2023 must carry into January 2024, and below, day 0 of March 2024 means 29
    // February.
    DateTimeRec thirteenth = Date(2023, 13, 1, 0, 0, 0);
    DateTimeRec january = Date(2024, 1, 1, 0, 0, 0);
    DateToSeconds(&thirteenth, &a);
    DateToSeconds(&january, &b);
    EXPECT_EQ(a, b);
    DateTimeRec dayZero = Date(2024, 3, 0, 24, 0, 0); // 29 Feb, 24:00 = 1 March
    DateTimeRec march = Date(2024, 3, 1, 0, 0, 0);
    DateToSeconds(&dayZero, &a);
    DateToSeconds(&march, &b);
    EXPECT_EQ(a, b);
}

TEST(MacDates, WallClockIsInjectedAndReadAsLocalTime)
{
    UseTimeZone("UTC0");
    SetWallClock([] { return std::time_t(0); });
    unsigned long secs = 0;
    GetDateTime(&secs);
    EXPECT_EQ(secs, 2082844800ul);
    DateTimeRec now {};
    GetTime(&now);
    ExpectSameDate(now, Date(1970, 1, 1, 0, 0, 0, 5));

    // Five hours west of Greenwich the same instant is the evening before.
    UseTimeZone("EST5EDT,M3.2.0,M11.1.0");
    GetDateTime(&secs);
    EXPECT_EQ(secs, 2082844800ul - 5 * 3600);
    EXPECT_EQ(MacSecondsToUnixTime(secs), 0);
    // Summer time: four hours.
    EXPECT_EQ(UnixTimeToMacSeconds(1720000000), 1720000000ul + 2082844800ul - 4 * 3600);
    // 1720000000 falls in July 2024, so the way back must also apply the summer offset of four
    // hours, not the winter five.
    EXPECT_EQ(MacSecondsToUnixTime(1720000000ul + 2082844800ul - 4 * 3600), 1720000000);

    SetWallClock(nullptr);
    EXPECT_NEAR(double(CurrentWallTime()), double(std::time(nullptr)), 5.0);
}

TEST(MacDates, LongDateStrings)
{
    DateTimeRec d = Date(2026, 3, 5, 9, 0, 0);
    unsigned long secs = 0;
    DateToSeconds(&d, &secs);
    Str255 text;
    LongDateString(secs, longDate, text);
    EXPECT_EQ(CStr255_AC(text), "Thursday, March 5, 2026");
    LongDateString(secs, abbrevDate, text);
    EXPECT_EQ(CStr255_AC(text), "Thu, Mar 5, 2026");
}

} // namespace
