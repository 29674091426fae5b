#pragma once
// Mac dates: seconds since 1 January 1904, local time, and DateTimeRec.

#include "MacTypes.h"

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
