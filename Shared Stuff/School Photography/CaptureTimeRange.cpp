/*
 * Moves a time range between a dialog's text fields and the shared globals gBegDateRef and
 * gEndDateRef. Before the dialog shows, setupTimeRangeInfo turns the present time, or the kept
 * range, into 12-hour clock parts and writes them into whichever fields the window has. Afterwards
 * validateTimeRangeInfo reads the fields back over built-in defaults, builds one text per end with
 * the shared date and has parseRange turn each into Mac seconds. The globals are written together
 * and only after every check has passed, so a refused entry leaves the former range in force.
 */
#include "Shared Stuff/School Photography/CaptureTimeRange.h"
#include "base/CLocaleText.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"

#include "base/CStr255_AC.h"
#include "base/MacDates.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr IDType kMonth = MakeOSType("mon ");
constexpr IDType kDay = MakeOSType("day ");
constexpr IDType kYear = MakeOSType("year");
constexpr IDType kBeginHour = MakeOSType("hhh1");
constexpr IDType kBeginMinute = MakeOSType("mmm1");
constexpr IDType kBeginAmPm = MakeOSType("apm1");
constexpr IDType kEndHour = MakeOSType("hhh2");
constexpr IDType kEndMinute = MakeOSType("mmm2");
constexpr IDType kEndAmPm = MakeOSType("apm2");

struct ClockTime {
    short hour { 1 };
    short minute { 30 };
    char ampm[3] { 'A', 'M', 0 };
};

std::tm localOf(std::time_t t)
{
    std::tm local {};
    localtime_r(&t, &local);
    return local;
}

// The hour is converted in place after the copy, so 14:05 comes out as 2, 5 and PM, and 0:05 as
// 12, 5 and AM.
ClockTime clockTimeOf(const std::tm& local)
{
    ClockTime t;
    t.hour = static_cast<short>(local.tm_hour);
    t.minute = static_cast<short>(local.tm_min);
    convert24HourTo12AMPM(t.hour, t.ampm);
    return t;
}

TEditText* field(TWindow* window, IDType id)
{
    return dynamic_cast<TEditText*>(window->FindSubView(id));
}

void setNumber(TWindow* window, IDType id, long value)
{
    if (auto* number = dynamic_cast<TNumberText*>(window->FindSubView(id)))
        number->SetValue(value, false);
    else if (TEditText* text = field(window, id))
        text->SetText(CStr255_AC(std::to_string(value).c_str()), false);
}

// Minutes show with two digits ("05").
void setMinute(TWindow* window, IDType id, long minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02ld", minute);
    if (TEditText* edit = field(window, id))
        edit->SetText(CStr255_AC(text), false);
}

void setText(TWindow* window, IDType id, const char* value)
{
    if (TEditText* edit = field(window, id))
        edit->SetText(CStr255_AC(value), false);
}

// A missing field leaves `value` as it was, but an empty or non-numeric one sets it to 0, since
// strtol then finds no digits. A 0 for month, day or year is refused later by parseRange, while a
// 0 hour counts as the twelfth hour.
void readNumber(TWindow* window, IDType id, long& value)
{
    if (TEditText* edit = field(window, id)) {
        CStr255_AC text;
        edit->GetText(text);
        value = std::strtol(std::string(text.Bytes()).c_str(), nullptr, 10);
    }
}

// False when the field holds a text that is refused; an empty field keeps
// the value it had.
bool readAmPm(TWindow* window, IDType id, char (&ampm)[3])
{
    TEditText* edit = field(window, id);
    if (!edit)
        return true;
    CStr255_AC text;
    edit->GetText(text);
    if (text.Length() == 0)
        return true;
    char buffer[256] = {};
    std::memcpy(buffer, text.Bytes().data(), text.Length());
    if (!validateAmPmCString(buffer))
        return false;
    std::memcpy(ampm, buffer, 3);
    return true;
}

// "MM/dd/yyyy hh:mm a" read leniently, with the fixed English AM and PM
// whatever the locale: the day must exist in its month; hours 0 to 12 are
// on the 12-hour clock (0 and 12 both the twelfth hour), 13 to 23 are taken
// as they stand. The Mac seconds of that local time; false when unreadable.
bool parseRange(const char* text, unsigned long& secs)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char ampm[3] = {};
    int used = 0;
    // %n is not counted in the result, so 6 means that all fields were read; `used` must then
    // stand at the terminator, which refuses trailing text. The two-digit widths refuse longer
    // numbers: in 123/05/2009 the month takes 12 and the slash fails to match the 3.
    if (std::sscanf(text, "%2d/%2d/%d %2d:%2d %2s%n", &month, &day, &year, &hour, &minute, ampm, &used) != 6
        || text[used] != '\0')
        return false;
    const bool pm = std::strcmp(ampm, "PM") == 0;
    if ((!pm && std::strcmp(ampm, "AM") != 0) || month < 1 || month > 12 || day < 1 || year < 1904 || year > 2039
        || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    // 12 AM gives 12 % 12 + 0 = 0, 12 PM gives 0 + 12 = 12 and 2 PM gives 14. An hour such as 14
    // skips this step, so AM or PM has no effect on it.
    if (hour <= 12)
        hour = hour % 12 + (pm ? 12 : 0);
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    // mktime normalises its argument, so it works on a copy: February 30 comes back as a day in
    // March and fails the comparison below.
    std::tm check = local;
    const std::time_t when = std::mktime(&check);
    if (when == static_cast<std::time_t>(-1) || check.tm_mday != day || check.tm_mon != month - 1)
        return false;
    secs = UnixTimeToMacSeconds(when);
    return true;
}

} // namespace

bool convert24HourTo12AMPM(short& hour, char* text)
{
    if (!text)
        return false;
    const bool pm = hour > 11;
    std::memcpy(text, pm ? "PM" : "AM", 2);
    text[2] = '\0';
    if (hour > 12)
        hour = static_cast<short>(hour - 12);
    else if (hour == 0)
        hour = 12; // midnight is 12 AM
    return true;
}

// Only the first letter decides: a, am and a.m. all become AM. The buffer must hold at least 3
// bytes even for a one-letter text, because the second letter and the terminator are written
// regardless.
bool validateAmPmCString(char* text)
{
    if (!text) {
        NSLog("Inside validateAmPmCString with string = [(null)]");
        return false;
    }
    NSLog("Inside validateAmPmCString with string = [%s]", text);
    for (char* c = text; *c; ++c)
        *c = AsciiUpper(*c);
    if (text[0] != 'A' && text[0] != 'P')
        return false;
    text[1] = 'M';
    text[2] = '\0';
    return true;
}

short setupTimeRangeInfo(TWindow* window)
{
    if (!window)
        return -1;
    const std::time_t now = CurrentWallTime();
    const std::tm today = localOf(now);
    ClockTime end = clockTimeOf(today);
    // One hour back, but not into the day before: the dialog has one date.
    std::tm earlier = localOf(now - 3600);
    // At 12:20 AM one hour back is 11:20 PM of yesterday, which with today's date would lie after
    // the end; the begin then becomes 12:00 AM.
    if (earlier.tm_mday != today.tm_mday || earlier.tm_mon != today.tm_mon || earlier.tm_year != today.tm_year) {
        earlier = today;
        earlier.tm_hour = 0;
        earlier.tm_min = 0;
    }
    ClockTime begin = clockTimeOf(earlier);
    // Only the clock times come from the kept range; the date fields below are filled with today
    // even when the range belongs to another day. A zero in either global counts as no range.
    if (gBegDateRef && gEndDateRef) {
        begin = clockTimeOf(localOf(MacSecondsToUnixTime(gBegDateRef)));
        const std::tm kept = localOf(MacSecondsToUnixTime(gEndDateRef));
        end = clockTimeOf(kept);
        NSLog("setupTimeRangeInfo: kept end %04d-%02d-%02d %02d:%02d", kept.tm_year + 1900, kept.tm_mon + 1,
              kept.tm_mday, kept.tm_hour, kept.tm_min);
    }
    setNumber(window, kMonth, today.tm_mon + 1);
    setNumber(window, kDay, today.tm_mday);
    setNumber(window, kYear, today.tm_year + 1900);
    setNumber(window, kBeginHour, begin.hour);
    setMinute(window, kBeginMinute, begin.minute);
    setText(window, kBeginAmPm, begin.ampm);
    setNumber(window, kEndHour, end.hour);
    setMinute(window, kEndMinute, end.minute);
    setText(window, kEndAmPm, end.ampm);
    window->UpdateWindow();
    return 0;
}

short validateTimeRangeInfo(TWindow* window)
{
    if (!window)
        return -1;
    // These values stand only for fields the window does not have (and for AM or PM also when the
    // field is empty).
    long month = 8, day = 24, year = 2009;
    long beginHour = 1, beginMinute = 30, endHour = 2, endMinute = 30;
    char beginAmPm[3] = { 'P', 'M', 0 };
    char endAmPm[3] = { 'P', 'M', 0 };
    short error = 0;
    readNumber(window, kMonth, month);
    readNumber(window, kDay, day);
    readNumber(window, kYear, year);
    readNumber(window, kBeginHour, beginHour);
    readNumber(window, kBeginMinute, beginMinute);
    if (!readAmPm(window, kBeginAmPm, beginAmPm))
        error = 101;
    readNumber(window, kEndHour, endHour);
    readNumber(window, kEndMinute, endMinute);
    if (!readAmPm(window, kEndAmPm, endAmPm))
        error = 102;
    NSLog("ErroNumber so far is: %i", error);
    if (error)
        return error;

    char begin[64], end[64];
    std::snprintf(begin, sizeof begin, "%02li/%02li/%li %02li:%02li %s", month, day, year, beginHour, beginMinute,
                  beginAmPm);
    std::snprintf(end, sizeof end, "%02li/%02li/%li %02li:%02li %s", month, day, year, endHour, endMinute, endAmPm);
    NSLog("original begDateString = [%s]", begin);
    NSLog("original endDateString = [%s]", end);
    unsigned long beginSecs = 0, endSecs = 0;
    if (!parseRange(begin, beginSecs) || !parseRange(end, endSecs))
        return 104;
    if (beginSecs > endSecs)
        return 105;
    gBegDateRef = beginSecs;
    gEndDateRef = endSecs;
    NSLog("validateTimeRangeInfo: kept %lu to %lu", beginSecs, endSecs);
    return 0;
}
