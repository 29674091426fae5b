#pragma once
// Mac dates: seconds since 1 January 1904, local time, and DateTimeRec.

#include "MacTypes.h"

#include <ctime>
#include <functional>

void GetDateTime(unsigned long* secs);
void GetTime(DateTimeRec* d);
void SecondsToDate(unsigned long secs, DateTimeRec* d);
void DateToSeconds(const DateTimeRec* d, unsigned long* secs);

// Conversions between Mac seconds (local time) and Unix time.
unsigned long UnixTimeToMacSeconds(std::time_t t);
std::time_t MacSecondsToUnixTime(unsigned long secs);

// For tests: replaces the wall clock (Unix time); nullptr restores it.
void SetWallClock(std::function<std::time_t()> clock);
std::time_t CurrentWallTime();
