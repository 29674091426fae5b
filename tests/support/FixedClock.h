#pragma once
// Fixes the wall clock at a local date and time while the object lives.

#include "base/MacDates.h"

#include <ctime>

namespace vorltest {

class FixedClock {
public:
    FixedClock(int year, int month, int day, int hour = 10, int minute = 20, int second = 30)
    {
        std::tm local {};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        SetWallClock([when] { return when; });
    }
    ~FixedClock() { SetWallClock(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace vorltest
