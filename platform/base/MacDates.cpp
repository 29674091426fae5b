/*
 * Converts between seconds counted from 1904, calendar fields and text, and reads the clock. The
 * numeric conversions meet in a day number: DaysFromCivil and CivilFromDays map dates to days
 * since 1970 and back, and kDays1904 shifts between the two epochs. StringToDate and StringToTime
 * scan typed text with a DateScanner, each fill their own fields of a LongDateRec, and end in
 * Finish. The clock readings prefer a millisecond clock that was set, then a seconds clock, then
 * the system's; that clock state is the only shared state, kept under gClockMutex with two atomic
 * flags.
 */
#include "MacDates.h"
#include "CLocaleText.h"

#include "MacErrors.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Division that rounds towards minus infinity, where C++ rounds towards zero: FloorDiv(-1, 12) is
// -1, not 0. Dates before an epoch depend on it.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01 of a proleptic Gregorian date (any month and day
// values: they are carried into the year and month first).
constexpr std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Carry the month into the year so that m is 1-12.
    const std::int64_t carry = FloorDiv(m - 1, 12);
    y += carry;
    m -= 12 * carry;
    // Years are counted from March here, so that the leap day is the last day of its year; January
    // and February belong to the year before.
    y -= m <= 2;
    // The Gregorian calendar repeats every 400 years, or 146097 days. Working within one such era
    // keeps yoe at 0 to 399 even for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1 January 1904: y becomes 1903, era 4, yoe 303, doy 306 and doe 110973, so 4 *
    // 146097 + 110973 - 719468 = -24107. The day is added last and unchecked, so day 0 is the last
    // day of the month before.
    return era * 146097 + doe - 719468 + (d - 1);
}

constexpr std::int64_t kDays1904 = DaysFromCivil(1904, 1, 1);
static_assert(kDays1904 == -24107);

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, for a day number counted from 1970, using the same March-based
// years and 400-year eras.
constexpr Civil CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. For day -24107, doe is 110973
    // and (110973 - 76 + 3 - 0) / 365 gives year 303 of the era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February move back to the following calendar year: era 4, year 303 and month 1
    // give 1600 + 303 + 1 = 1904.
    return { era * 400 + yoe + (m <= 2), m, d };
}

// Mac seconds of local wall-clock fields. Before 1904 the value wraps
// around in 32 bits, as the Mac's unsigned seconds do.
unsigned long MacSecondsOf(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                           std::int64_t minute, std::int64_t second)
{
    const std::int64_t total = (DaysFromCivil(year, month, day) - kDays1904) * kSecondsPerDay + hour * 3600
        + minute * 60 + second;
    // One second before 1904 is -1 and becomes 0xFFFFFFFF. Totals from 0 up are not cut to 32 bits
    // here.
    if (total < 0)
        return static_cast<UInt32>(total);
    return static_cast<unsigned long>(total);
}

std::mutex gClockMutex;
std::shared_ptr<const std::function<std::time_t()>> gWallClock; // guarded by gClockMutex
// Lets readers skip the mutex while no clock is set. It is stored after the pointer, with the
// mutex held.
std::atomic<bool> gHasWallClock { false };
// The millisecond clock, when a test set one: it drives both readings.
std::shared_ptr<const std::function<std::int64_t()>> gWallClockMs; // guarded by gClockMutex
std::atomic<bool> gHasWallClockMs { false };

const char* const kDayNames[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const kMonthNames[12] = { "January", "February", "March", "April", "May", "June",
                                      "July", "August", "September", "October", "November", "December" };

// Appends to a Pascal string, whose first byte is its length, so out[0] must be valid before the
// first call. Text beyond 255 characters is cut off.
void AppendText(Str255 out, const char* text, std::size_t count)
{
    const std::size_t n = std::min<std::size_t>(count, 255 - out[0]);
    std::memcpy(out + 1 + out[0], text, n);
    out[0] = static_cast<unsigned char>(out[0] + n);
}

void AppendText(Str255 out, const char* text) { AppendText(out, text, std::strlen(text)); }

} // namespace

// The fields are wall-clock values with no time zone applied. The seconds are unsigned, so the
// earliest date this can give is 1 January 1904.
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

// Mac seconds count local wall-clock time, so the time is first broken into local fields and those
// are counted from 1904. If localtime_r fails the result is 0, which also stands for midnight on 1
// January 1904.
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
    // tm counts years from 1900 and months from 0. mktime reads the fields as local time, the
    // counterpart of localtime_r above.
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
    // An empty function removes the clock and brings the system time back.
    gWallClock = clock ? std::make_shared<const std::function<std::time_t()>>(std::move(clock)) : nullptr;
    gHasWallClock.store(gWallClock != nullptr, std::memory_order_release);
}

std::time_t CurrentWallTime()
{
    // The millisecond clock wins when both are set, so that the two readings agree.
    if (gHasWallClockMs.load(std::memory_order_acquire)) {
        const std::int64_t ms = CurrentWallTimeMilliseconds();
        // Rounds down for times before 1970 too: -1 ms gives -((1 + 999) / 1000) = -1 second,
        // where plain division would give 0.
        return std::time_t(ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000));
    }
    if (gHasWallClock.load(std::memory_order_acquire)) {
        // The pointer is copied under the lock and the clock called outside it. The copy keeps the
        // function alive if another thread replaces it, and the clock itself may call SetWallClock
        // without a deadlock.
        std::shared_ptr<const std::function<std::time_t()>> clock;
        {
            std::lock_guard lock(gClockMutex);
            clock = gWallClock;
        }
        // The clock may have been removed between the flag test and the lock; the system time then
        // serves.
        if (clock)
            return (*clock)();
    }
    return std::time(nullptr);
}

void SetWallClockMilliseconds(std::function<std::int64_t()> clock)
{
    std::lock_guard lock(gClockMutex);
    gWallClockMs = clock ? std::make_shared<const std::function<std::int64_t()>>(std::move(clock)) : nullptr;
    gHasWallClockMs.store(gWallClockMs != nullptr, std::memory_order_release);
}

std::int64_t CurrentWallTimeMilliseconds()
{
    if (gHasWallClockMs.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<std::int64_t()>> clock;
        {
            std::lock_guard lock(gClockMutex);
            clock = gWallClockMs;
        }
        if (clock)
            return (*clock)();
    }
    // Only a seconds clock is set, so the milliseconds follow it in whole seconds. CurrentWallTime
    // finds the millisecond flag clear and does not come back here.
    if (gHasWallClock.load(std::memory_order_acquire))
        return std::int64_t(CurrentWallTime()) * 1000;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void LongDateString(unsigned long dateTime, DateForm longFlag, Str255 result, Handle)
{
    // Widens the value so that both forms of the call share one formatter.
    const LongDateTime seconds = LongDateTime(dateTime);
    LongDateString(&seconds, longFlag, result, nullptr);
}

// ---- 64-bit dates ------------------------------------------------------------------------

void LongDateToSeconds(const LongDateRec* d, LongDateTime* secs)
{
    if (!d || !secs)
        return;
    *secs = (DaysFromCivil(d->year, d->month, d->day) - kDays1904) * kSecondsPerDay + std::int64_t(d->hour) * 3600
        + std::int64_t(d->minute) * 60 + d->second;
}

void LongSecondsToDate(const LongDateTime* secs, LongDateRec* d)
{
    if (!secs || !d)
        return;
    // Rounding down keeps rest within 0 to 86399 before 1904 as well: -1 second is day -1 with
    // rest 86399, that is 31 December 1903, 23:59:59.
    const std::int64_t days = FloorDiv(*secs, kSecondsPerDay);
    const std::int64_t rest = *secs - days * kSecondsPerDay;
    const Civil c = CivilFromDays(kDays1904 + days);
    *d = LongDateRec {};
    d->year = static_cast<SInt16>(c.year);
    d->month = static_cast<SInt16>(c.month);
    d->day = static_cast<SInt16>(c.day);
    d->hour = static_cast<SInt16>(rest / 3600);
    d->minute = static_cast<SInt16>(rest / 60 % 60);
    d->second = static_cast<SInt16>(rest % 60);
    // The remainder can be negative for days before 1904, so 7 is added before the second % 7. Day
    // -6 gives (-1 + 7) % 7 + 1 = 7, a Saturday.
    d->dayOfWeek = static_cast<SInt16>(((days + 5) % 7 + 7) % 7 + 1);
    d->dayOfYear = static_cast<SInt16>(kDays1904 + days - DaysFromCivil(c.year, 1, 1) + 1);
    // Weeks are counted from 1 January whatever its weekday: days 1 to 7 are week 1, day 8 starts
    // week 2.
    d->weekOfYear = static_cast<SInt16>((d->dayOfYear - 1) / 7 + 1);
    d->pm = d->hour >= 12;
}

void LongDateString(const LongDateTime* dateTime, DateForm longFlag, Str255 result, Handle)
{
    if (!dateTime || !result)
        return;
    LongDateRec d {};
    LongSecondsToDate(dateTime, &d);
    // LongSecondsToDate yields weekdays 1 to 7 and months 1 to 12, so both table lookups stay in
    // range.
    const char* dayName = kDayNames[d.dayOfWeek - 1];
    const char* monthName = kMonthNames[d.month - 1];
    const bool abbreviated = longFlag == abbrevDate;
    char numbers[32];
    // AppendText reads the length byte, so it must be cleared first. Second 0 gives "Friday,
    // January 1, 1904", or "Fri, Jan 1, 1904" when abbreviated.
    result[0] = 0;
    AppendText(result, dayName, abbreviated ? 3 : std::strlen(dayName));
    AppendText(result, ", ");
    AppendText(result, monthName, abbreviated ? 3 : std::strlen(monthName));
    std::snprintf(numbers, sizeof numbers, " %d, %d", int(d.day), int(d.year));
    AppendText(result, numbers);
}

void LongTimeString(const LongDateTime* dateTime, bool wantSeconds, Str255 result, Handle)
{
    if (!dateTime || !result)
        return;
    LongDateRec d {};
    LongSecondsToDate(dateTime, &d);
    // Hours 0 and 12 both show as 12, so midnight is "12:00 AM" and noon "12:00 PM".
    const int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    char text[32];
    if (wantSeconds)
        std::snprintf(text, sizeof text, "%d:%02d:%02d %s", hour12, int(d.minute), int(d.second), d.hour >= 12 ? "PM" : "AM");
    else
        std::snprintf(text, sizeof text, "%d:%02d %s", hour12, int(d.minute), d.hour >= 12 ? "PM" : "AM");
    result[0] = 0;
    AppendText(result, text);
}

OSErr InitDateCache(DateCachePtr theCache)
{
    if (!theCache)
        return paramErr;
    std::memset(theCache, 0, sizeof *theCache);
    theCache->hidden[0] = 1; // initialised
    return noErr;
}

namespace {

// A small scanner over the typed text.
struct DateScanner {
    const char* text;
    long length;
    long pos { 0 };

    void SkipBlanks()
    {
        while (pos < length && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    }
    bool AtEnd() const { return pos >= length; }
    // Stops after nine digits, so the value stays below 1000000000 and cannot overflow a long; a
    // tenth digit is left unread. The digit count lets callers tell "05" from "5".
    bool Number(long& value, int& digits)
    {
        digits = 0;
        value = 0;
        while (pos < length && text[pos] >= '0' && text[pos] <= '9' && digits < 9) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
    // Returns the run of ASCII letters in lower case, or an empty string, without moving, when
    // there is none.
    std::string Word()
    {
        std::string word;
        while (pos < length && ((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z')))
            word += AsciiLower(text[pos++]);
        return word;
    }
};

int MonthOfWord(const std::string& word)
{
    for (int m = 0; m < 12; ++m) {
        const std::string name = AsciiLowercased(kMonthNames[m]);
        // Accepts the full name or exactly its first three letters: "sep" and "september" match,
        // "sept" does not.
        if (word == name || (word.size() == 3 && name.compare(0, 3, word) == 0))
            return m + 1;
    }
    return 0;
}

bool IsDayWord(const std::string& word)
{
    for (const char* day : kDayNames) {
        const std::string name = AsciiLowercased(day);
        if (word == name || (word.size() == 3 && name.compare(0, 3, word) == 0))
            return true;
    }
    return false;
}

bool ValidDay(long year, long month, long day)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    // The month's length is the distance to the first of the next month. For December, month 13 is
    // carried into January of the next year by DaysFromCivil, and leap years need no case of their
    // own.
    const long next = DaysFromCivil(year, month + 1, 1) - DaysFromCivil(year, month, 1);
    return day <= next;
}

// Trailing blanks count as used. Any other remaining text adds leftOverChars but does not undo the
// result: "1/2/2024 x" reports 9 characters used.
StringToDateStatus Finish(DateScanner& s, long* lengthUsed, StringToDateStatus status)
{
    s.SkipBlanks();
    if (!s.AtEnd())
        status = StringToDateStatus(status | leftOverChars);
    if (lengthUsed)
        *lengthUsed = s.pos;
    return status;
}

} // namespace

StringToDateStatus StringToDate(const char* textPtr, long textLen, DateCachePtr theCache, long* lengthUsed,
                                LongDateRec* dateTime)
{
    if (!textPtr || textLen < 0 || !theCache || !dateTime)
        return cantReadUtilities;
    DateScanner s { textPtr, textLen };
    s.SkipBlanks();
    long month = 0, day = 0, year = 0;
    int digits = 0, yearDigits = 0;
    // Leading digits choose the numeric form, where the month comes first: "3/4/2024" is 4 March.
    // The second separator must equal the first.
    if (s.Number(month, digits)) {
        // Numeric: month, day, year.
        if (s.AtEnd() || (s.text[s.pos] != '/' && s.text[s.pos] != '-' && s.text[s.pos] != '.'))
            return dateTimeNotFound;
        const char sep = s.text[s.pos++];
        if (!s.Number(day, digits) || s.AtEnd() || s.text[s.pos] != sep) {
            if (lengthUsed)
                *lengthUsed = s.pos;
            return dateTimeNotFound;
        }
        ++s.pos;
        if (!s.Number(year, yearDigits))
            return dateTimeNotFound;
    } else {
        std::string word = s.Word();
        // A weekday before the month is skipped and not compared with the date, so the text
        // written by LongDateString can be read back. The commas are optional.
        if (IsDayWord(word)) {
            s.SkipBlanks();
            if (!s.AtEnd() && s.text[s.pos] == ',')
                ++s.pos;
            s.SkipBlanks();
            word = s.Word();
        }
        month = MonthOfWord(word);
        if (month == 0)
            return dateTimeNotFound;
        s.SkipBlanks();
        if (!s.Number(day, digits))
            return dateTimeNotFound;
        s.SkipBlanks();
        if (!s.AtEnd() && s.text[s.pos] == ',')
            ++s.pos;
        s.SkipBlanks();
        if (!s.Number(year, yearDigits))
            return dateTimeNotFound;
    }
    // Only years typed with one or two digits get a century: 39 becomes 2039 and 40 becomes 1940,
    // while "005" stays the year 5.
    if (yearDigits <= 2)
        year += year < 40 ? 2000 : 1900;
    // Checked before the first field is stored, so a rejected date leaves dateTime as it was.
    if (!ValidDay(year, month, day) || year > 32767)
        return dateTimeInvalid;
    // Only the date fields are set; the time fields keep their values, so StringToTime can fill
    // the same record.
    dateTime->year = SInt16(year);
    dateTime->month = SInt16(month);
    dateTime->day = SInt16(day);
    return Finish(s, lengthUsed, 0);
}

StringToDateStatus StringToTime(const char* textPtr, long textLen, DateCachePtr theCache, long* lengthUsed,
                                LongDateRec* dateTime)
{
    if (!textPtr || textLen < 0 || !theCache || !dateTime)
        return cantReadUtilities;
    DateScanner s { textPtr, textLen };
    s.SkipBlanks();
    long hour = 0, minute = 0, second = 0;
    int digits = 0;
    if (!s.Number(hour, digits) || s.AtEnd() || s.text[s.pos] != ':')
        return dateTimeNotFound;
    ++s.pos;
    // Minutes, and seconds if given, need exactly two digits: "9:05" is a time, "9:5" is not.
    if (!s.Number(minute, digits) || digits != 2)
        return dateTimeNotFound;
    if (!s.AtEnd() && s.text[s.pos] == ':') {
        ++s.pos;
        if (!s.Number(second, digits) || digits != 2)
            return dateTimeNotFound;
    }
    s.SkipBlanks();
    // Remembered so that a word other than am or pm can be put back and counted by Finish as left
    // over.
    const long beforeWord = s.pos;
    const std::string word = s.Word();
    if (word == "am" || word == "pm") {
        if (hour < 1 || hour > 12)
            return dateTimeInvalid;
        // Taking the hour modulo 12 first makes 12 am hour 0 and 12 pm hour 12; 9 pm becomes 9 +
        // 12 = 21.
        hour = hour % 12 + (word == "pm" ? 12 : 0);
    } else {
        s.pos = beforeWord;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return dateTimeInvalid;
    dateTime->hour = SInt16(hour);
    dateTime->minute = SInt16(minute);
    dateTime->second = SInt16(second);
    // Follows from the 24-hour value, so it is also right for a time such as 15:30 typed without
    // am or pm.
    dateTime->pm = hour >= 12;
    return Finish(s, lengthUsed, 0);
}
