/*
 * Checks date and time texts, rotation constants, rectangle orientation and Unicode name
 * conversion against exact results. Routines that read the present time run under a FixedClock, so
 * the expected texts hold on whatever day the tests run. The others get a DateTimeRec, Rect or
 * HFSUniStr255 built in place by small helpers. Results come back as Pascal strings and pass
 * through S, so that a mismatch prints as readable text.
 */
#include "foundation/DateUtilities.h"

#include "base/MacDates.h"

#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

using vorltest::FixedClock;

std::string S(const CStr255_AC& s) { return std::string(s.Bytes()); }

// The date is fixed because the time texts depend on the time fields alone; fields not assigned
// here stay zero.
DateTimeRec Time(int hour, int minute, int second)
{
    DateTimeRec d {};
    d.year = 2026;
    d.month = 3;
    d.day = 5;
    d.hour = static_cast<SInt16>(hour);
    d.minute = static_cast<SInt16>(minute);
    d.second = static_cast<SInt16>(second);
    return d;
}

// The length counts UTF-16 units, hence two bytes for each in the copy. Nothing checks the size,
// so callers must pass at most 255 units, the capacity of the record.
HFSUniStr255 Name(std::u16string_view units)
{
    HFSUniStr255 name {};
    name.length = static_cast<UInt16>(units.size());
    std::memcpy(name.unicode, units.data(), units.size() * 2);
    return name;
}

} // namespace

TEST(DateUtilities, DateModes)
{
    FixedClock clock(2026, 3, 5);
    struct Case {
        short mode;
        const char* expected;
    };
    // Modes 0 and 3 give the same text. Modes outside 0 to 4 and 99 fall back to the form of mode
    // 2, and 98 and 100 show that 99 is matched exactly and not as a range.
    const Case cases[] = {
        { 0, "03-05-2026" },
        { 1, "Thursday, March 5, 2026" },
        { 2, "Thu, Mar 5, 2026" },
        { 3, "03-05-2026" },
        { 4, "2026-03-05" },
        { 99, "20260305" },
        { 5, "Thu, Mar 5, 2026" },
        { -1, "Thu, Mar 5, 2026" },
        { 98, "Thu, Mar 5, 2026" },
        { 100, "Thu, Mar 5, 2026" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(S(getCurrentDateString(c.mode)), c.expected);
    }
}

TEST(DateUtilities, NewYearsDay)
{
    // A one-digit month and day show the zero padding in modes 4 and 99, and its absence in mode
    // 1.
    FixedClock clock(2027, 1, 1, 0, 0, 5);
    EXPECT_EQ(S(getCurrentDateString(4)), "2027-01-01");
    EXPECT_EQ(S(getCurrentDateString(99)), "20270101");
    EXPECT_EQ(S(getCurrentDateString(1)), "Friday, January 1, 2027");
}

TEST(DateUtilities, TimeStrings)
{
    struct Case {
        int hour, minute, second;
        const char* compact;
        const char* twelveHour;
    };
    // Minutes and seconds are padded to two digits but the hour is not, so 0:30:00 becomes "03000"
    // and the compact text has five or six characters. In the twelve-hour form 14 becomes 2 and 12
    // stays 12PM, while hour 0 stays 0 instead of becoming 12.
    const Case cases[] = {
        { 9, 5, 7, "90507", "9:05:07AM" },
        { 14, 5, 7, "140507", "2:05:07PM" },
        { 12, 30, 0, "123000", "12:30:00PM" },
        { 0, 30, 0, "03000", "0:30:00AM" },
        { 12, 0, 0, "120000", "12:00:00PM" },
        { 11, 59, 59, "115959", "11:59:59AM" },
        { 23, 59, 59, "235959", "11:59:59PM" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compact);
        DateTimeRec d = Time(c.hour, c.minute, c.second);
        EXPECT_EQ(S(getTimeString(&d)), c.compact);
        EXPECT_EQ(S(getTimeString2(&d)), c.twelveHour);
    }

    FixedClock clock(2026, 3, 5, 14, 5, 7);
    EXPECT_EQ(S(getCurrentTimeString()), "140507");
    EXPECT_EQ(S(getCurrentTimeString2()), "2:05:07PM");
}

TEST(DateUtilities, StdCDateTimeStaysWithinItsBuffers)
{
    FixedClock clock(2026, 3, 5, 14, 5, 7);
    char out[80];
    // A null format selects the default, fourteen digits of date and time.
    ASSERT_TRUE(getStdCDateTime(out, nullptr));
    EXPECT_STREQ(out, "20260305140507");
    ASSERT_TRUE(getStdCDateTime(out, "%Y-%m-%d"));
    EXPECT_STREQ(out, "2026-03-05");

    // 127 characters is the longest format held; this one gives 64 characters.
    const std::string longest = std::string(126, '%') + "x";
    // Two percent signs in a format give one in the result, so 126 of them become 63 and the "x"
    // makes 64, which fits the 80 bytes.
    ASSERT_EQ(longest.size(), 127u);
    ASSERT_TRUE(getStdCDateTime(out, longest.c_str()));
    EXPECT_EQ(std::string(out), std::string(63, '%') + "x");

    // A longer format is refused rather than copied past the format buffer.
    const std::string tooLong(200, 'y');
    // The filler shows that a refused call still writes a terminator, so the caller is not left
    // with old text.
    std::memset(out, 'z', sizeof out);
    EXPECT_FALSE(getStdCDateTime(out, tooLong.c_str()));
    EXPECT_STREQ(out, "");

    // A result that does not fit the 80-byte output gives an empty text.
    const std::string wide(100, 'w');
    // 100 characters pass the 127 limit on the format, so here it is the output size that makes
    // the call fail.
    std::memset(out, 'z', sizeof out);
    EXPECT_FALSE(getStdCDateTime(out, wide.c_str()));
    EXPECT_STREQ(out, "");
}

TEST(DateUtilities, RotationConstantsAndOrientation)
{
    for (short degrees : { 0, 90, 180, 270 })
        EXPECT_EQ(constantToDegrees(degreesToConstant(degrees)), degrees);
    EXPECT_EQ(degreesToConstant(90), 2);
    EXPECT_EQ(degreesToConstant(180), 4);
    EXPECT_EQ(degreesToConstant(270), 1);
    EXPECT_EQ(degreesToConstant(0), 3);
    // Angles other than 90, 180 and 270 give the constant for 0, so -90 is not taken as 270.
    EXPECT_EQ(degreesToConstant(45), 3);
    EXPECT_EQ(degreesToConstant(-90), 3);
    EXPECT_EQ(constantToDegrees(3), 0);
    EXPECT_EQ(constantToDegrees(0), 0);
    EXPECT_EQ(constantToDegrees(7), 0);

    struct Case {
        Rect r; // top, left, bottom, right
        bool landscape;
    };
    // Landscape needs a width greater than the height, so a square is not landscape. The last case
    // spans zero: height 50 - (-50) = 100, width 211 - 10 = 201.
    const Case cases[] = {
        { { 0, 0, 100, 100 }, false },
        { { 0, 0, 100, 200 }, true },
        { { 0, 0, 200, 100 }, false },
        { { -50, 10, 50, 211 }, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLandscape(c.r), c.landscape);
        EXPECT_EQ(getRectOrientation(c.r), c.landscape ? 1 : 2);
    }
}

TEST(DateUtilities, UnicodeNamesToMacRoman)
{
    struct Case {
        std::u16string units;
        std::string expected;
    };
    // A character without a MacRoman equivalent becomes one "^". The surrogate pair fills two
    // units yet must give a single "^".
    const Case cases[] = {
        { u"IMG_0042.JPG", "IMG_0042.JPG" },
        { u"Caf\u00E9", "Caf\x8E" },
        { u"Cafe\u0301", "Caf\x8E" }, // decomposed, as file systems may store it
        { u"a\u2603b", "a^b" },
        { u"a\U0001F600b", "a^b" }, // one character outside the basic plane
        { u"", "" },
    };
    for (const Case& c : cases) {
        // The old text shows that an empty name clears the output.
        CStr255_AC out = "old";
        unicodeToPascalString(Name(c.units), out);
        EXPECT_EQ(S(out), c.expected);
    }

    // A length beyond the 255 units the record holds reads no further.
    HFSUniStr255 full = Name(std::u16string(255, u'n'));
    full.length = 300;
    CStr255_AC out;
    unicodeToPascalString(full, out);
    EXPECT_EQ(S(out), std::string(255, 'n'));
}

TEST(DateUtilities, CStringsToUnicodeNames)
{
    HFSUniStr255 name {};
    // A stale length shows that converting an empty string resets it.
    name.length = 7;
    EXPECT_EQ(ConvertCStringToHFSUniStr("", &name), 0);
    EXPECT_EQ(name.length, 0);

    EXPECT_EQ(ConvertCStringToHFSUniStr("Caf\x8E \xA5", &name), 0);
    ASSERT_EQ(name.length, 6);
    EXPECT_EQ(name.unicode[3], 0x00E9);
    EXPECT_EQ(name.unicode[5], 0x2022); // MacRoman bullet

    const std::string max(255, 'm');
    EXPECT_EQ(ConvertCStringToHFSUniStr(max.c_str(), &name), 0);
    EXPECT_EQ(name.length, 255);
    const std::string tooLong(256, 'm');
    // 256 characters exceed the 255 units of the record, which gives error 5; a null source gives
    // 4.
    EXPECT_EQ(ConvertCStringToHFSUniStr(tooLong.c_str(), &name), 5);
    EXPECT_EQ(ConvertCStringToHFSUniStr(nullptr, &name), 4);
}
