#include "MacDates.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 of a proleptic Gregorian date (any month and day
// values: they are carried into the year and month first).
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Carry the month into the year so that m is 1-12.
    const std::int64_t carry = FloorDiv(m - 1, 12);
    y += carry;
    m -= 12 * carry;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (d - 1);
}

constexpr std::int64_t kDays1904 = DaysFromCivil(1904, 1, 1);
static_assert(kDays1904 == -24107);

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

constexpr Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return { era * 400 + yoe + (m <= 2), m, d };
}

// Mac seconds of local wall-clock fields. Before 1904 the value wraps
// around in 32 bits, as the Mac's unsigned seconds do.
unsigned long MacSecondsOf(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                           std::int64_t minute, std::int64_t second)
{
    const std::int64_t total = (DaysFromCivil(year, month, day) - kDays1904) * kSecondsPerDay + hour * 3600
        + minute * 60 + second;
    if (total < 0)
        return static_cast<UInt32>(total);
    return static_cast<unsigned long>(total);
}

std::mutex gClockMutex;
std::shared_ptr<const std::function<std::time_t()>> gWallClock; // guarded by gClockMutex
std::atomic<bool> gHasWallClock { false };

const char* const kDayNames[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const kMonthNames[12] = { "January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November", "December" };

void AppendText(Str255 out, const char* text, std::size_t count)
{
    const std::size_t n = std::min<std::size_t>(count, 255 - out[0]);
    std::memcpy(out + 1 + out[0], text, n);
    out[0] = static_cast<unsigned char>(out[0] + n);
}

void AppendText(Str255 out, const char* text) { AppendText(out, text, std::strlen(text)); }

} // namespace

void SecondsToDate(unsigned long secs, DateTimeRec* d)
{
    if (!d)
        return;
    const auto days = static_cast<std::int64_t>(secs / kSecondsPerDay);
    const auto rest = static_cast<std::int64_t>(secs % kSecondsPerDay);
    const Civil c = CivilFromDays(kDays1904 + days);
    d->year = static_cast<SInt16>(c.year);
    d->month = static_cast<SInt16>(c.month);
    d->day = static_cast<SInt16>(c.day);
    d->hour = static_cast<SInt16>(rest / 3600);
    d->minute = static_cast<SInt16>(rest / 60 % 60);
    d->second = static_cast<SInt16>(rest % 60);
    d->dayOfWeek = static_cast<SInt16>((days + 5) % 7 + 1); // 1 January 1904 was a Friday (6)
}

void DateToSeconds(const DateTimeRec* d, unsigned long* secs)
{
    if (!d || !secs)
        return;
    *secs = MacSecondsOf(d->year, d->month, d->day, d->hour, d->minute, d->second);
}

unsigned long UnixTimeToMacSeconds(std::time_t t)
{
    std::tm local {};
    if (!localtime_r(&t, &local))
        return 0;
    return MacSecondsOf(std::int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

std::time_t MacSecondsToUnixTime(unsigned long secs)
{
    DateTimeRec d {};
    SecondsToDate(secs, &d);
    std::tm local {};
    local.tm_year = d.year - 1900;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = d.hour;
    local.tm_min = d.minute;
    local.tm_sec = d.second;
    local.tm_isdst = -1; // the zone's rule for that day
    return std::mktime(&local);
}

void GetDateTime(unsigned long* secs)
{
    if (secs)
        *secs = UnixTimeToMacSeconds(CurrentWallTime());
}

void GetTime(DateTimeRec* d)
{
    unsigned long secs = 0;
    GetDateTime(&secs);
    SecondsToDate(secs, d);
}

void SetWallClock(std::function<std::time_t()> clock)
{
    std::lock_guard lock(gClockMutex);
    gWallClock = clock ? std::make_shared<const std::function<std::time_t()>>(std::move(clock)) : nullptr;
    gHasWallClock.store(gWallClock != nullptr, std::memory_order_release);
}

std::time_t CurrentWallTime()
{
    if (gHasWallClock.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<std::time_t()>> clock;
        {
            std::lock_guard lock(gClockMutex);
            clock = gWallClock;
        }
        if (clock)
            return (*clock)();
    }
    return std::time(nullptr);
}

void LongDateString(unsigned long dateTime, DateForm longFlag, Str255 result, Handle)
{
    if (!result)
        return;
    DateTimeRec d {};
    SecondsToDate(dateTime, &d);
    const char* dayName = kDayNames[d.dayOfWeek - 1];
    const char* monthName = kMonthNames[d.month - 1];
    const bool abbreviated = longFlag == abbrevDate;
    char numbers[32];
    result[0] = 0;
    AppendText(result, dayName, abbreviated ? 3 : std::strlen(dayName));
    AppendText(result, ", ");
    AppendText(result, monthName, abbreviated ? 3 : std::strlen(monthName));
    std::snprintf(numbers, sizeof numbers, " %d, %d", int(d.day), int(d.year));
    AppendText(result, numbers);
}
