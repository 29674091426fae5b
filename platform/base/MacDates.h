#pragma once
// Mac dates: seconds since 1 January 1904, local time, and DateTimeRec.

#include "MacTypes.h"

#include <cstdint>
#include <ctime>
#include <functional>

void GetDateTime(unsigned long* secs);
void GetTime(DateTimeRec* d);
void SecondsToDate(unsigned long secs, DateTimeRec* d);
// Fields out of range are carried (month 13 is January of the next year,
// day 0 the last day of the month before).
void DateToSeconds(const DateTimeRec* d, unsigned long* secs);

// The system's date texts with the built-in U.S. international resources:
// longDate "Thursday, March 5, 2026", abbrevDate "Thu, Mar 5, 2026" (any
// other form gives the long one). The resource handle is not used.
enum DateForm : SInt8 { shortDate = 0, longDate = 1, abbrevDate = 2 };
void LongDateString(unsigned long dateTime, DateForm longFlag, Str255 result, Handle intlHandle = nullptr);

// Conversions between Mac seconds (local time) and Unix time.
unsigned long UnixTimeToMacSeconds(std::time_t t);
std::time_t MacSecondsToUnixTime(unsigned long secs);

// For tests: replaces the wall clock (Unix time); nullptr restores it.
void SetWallClock(std::function<std::time_t()> clock);
std::time_t CurrentWallTime();
// The wall clock in milliseconds (Unix time), for time stamps finer than a
// second. A clock set here drives CurrentWallTime as well; without one the
// reading follows SetWallClock's clock (whole seconds), else the system's.
void SetWallClockMilliseconds(std::function<std::int64_t()> clock);
std::int64_t CurrentWallTimeMilliseconds();

// ---- 64-bit dates and the international date and time utilities -----------------------
// Seconds since 1 January 1904 (local time), signed 64-bit, and the long
// date record (era, year, month, day, hour, minute, second, day of week 1 =
// Sunday, day of year, week of year, pm, three reserved fields).
using LongDateTime = SInt64;
struct LongDateRec {
    SInt16 era;
    SInt16 year;
    SInt16 month;
    SInt16 day;
    SInt16 hour;
    SInt16 minute;
    SInt16 second;
    SInt16 dayOfWeek;
    SInt16 dayOfYear;
    SInt16 weekOfYear;
    SInt16 pm;
    SInt16 res1;
    SInt16 res2;
    SInt16 res3;
};
static_assert(sizeof(LongDateRec) == 28);

// Fields out of range are carried, as DateToSeconds does.
void LongDateToSeconds(const LongDateRec* lDate, LongDateTime* lSecs);
void LongSecondsToDate(const LongDateTime* lSecs, LongDateRec* lDate);

// The texts of LongDateString (above) and of the time: "10:30 AM" or, with
// seconds, "10:30:15 AM" (12-hour clock, U.S. settings).
void LongDateString(const LongDateTime* dateTime, DateForm longFlag, Str255 result, Handle intlHandle = nullptr);
void LongTimeString(const LongDateTime* dateTime, bool wantSeconds, Str255 result, Handle intlHandle = nullptr);

// The date cache of the parsers: the month and day names they know.
struct DateCacheRecord {
    SInt16 hidden[256];
};
using DateCachePtr = DateCacheRecord*;
OSErr InitDateCache(DateCachePtr theCache); // paramErr for null

// Parsing dates and times typed by the operator. The status is 0 when the
// whole text was one clean date (or time); otherwise its bits say what was
// wrong: warnings below 0x8000 (left-over characters 2, a separator that is
// not the system's 4 ...), errors from 0x8000 on (nothing found 0x8400,
// invalid 0x8800). Dates: "3/5/2026" (month, day, year; '/', '-' or '.';
// two-digit years are 1940-2039), or "March 5, 2026" with an optional day
// name before it ("Thursday, March 5, 2026"), month names full or in three
// letters. Times: "10:30", "10:30:15", with an optional "AM" or "PM".
// StringToDate sets the date fields of `dateTime` and StringToTime the time
// fields; the others stay as they were.
using StringToDateStatus = SInt16;
enum : StringToDateStatus {
    longDateFound = 1,
    leftOverChars = 2,
    sepNotIntlSep = 4,
    fieldOrderNotIntl = 8,
    extraneousStrings = 16,
    tooManySeps = 32,
    sepNotConsistent = 64,
    fatalDateTime = SInt16(0x8000),
    tokenErr = SInt16(0x8100),
    cantReadUtilities = SInt16(0x8200),
    dateTimeNotFound = SInt16(0x8400),
    dateTimeInvalid = SInt16(0x8800),
};
StringToDateStatus StringToDate(const char* textPtr, long textLen, DateCachePtr theCache, long* lengthUsed,
                                LongDateRec* dateTime);
StringToDateStatus StringToTime(const char* textPtr, long textLen, DateCachePtr theCache, long* lengthUsed,
                                LongDateRec* dateTime);
