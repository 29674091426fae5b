/*
 * Independent helpers for date and time text, rotation codes, rectangle orientation and file
 * names. The current date and time functions read the clock and hand the fields to shared
 * formatters. Names from the file system arrive as UTF-16 and are turned into MacRoman Pascal
 * strings, with the reverse conversion alongside. Failures show up as a return code, false or a
 * fallback name.
 */
#include "foundation/DateUtilities.h"
#include "base/CLocaleText.h"

#include "base/MacDates.h"
#include "base/MacRoman.h"
#include "files/FSRef.h"
#include "system/Log.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t kStdDateTimeOutSize = 80;
constexpr std::size_t kStdDateTimeFormatSize = 128;

CStr255_AC formatted(const char* format, int a, int b, int c)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return CStr255_AC(text);
}

// The system's long and abbreviated dates in the shape of a US Mac
// ("Thursday, March 5, 2026", "Thu, Mar 5, 2026"). The application speaks
// English throughout, so the names are English whatever the host locale.
CStr255_AC systemDateString(bool abbreviated)
{
    unsigned long secs = 0;
    GetDateTime(&secs);
    DateTimeRec d {};
    SecondsToDate(secs, &d);
    // QDate works out the weekday from year, month and day.
    const QDate date(d.year, d.month, d.day);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString text = english.toString(date, abbreviated ? QStringLiteral("ddd, MMM d, yyyy") : QStringLiteral("dddd, MMMM d, yyyy"));
    return CStr255_AC::FromUtf8(text.toStdString());
}

} // namespace

CStr255_AC getCurrentDateString(short mode)
{
    if (mode == 0)
        mode = 3;
    // Mode 0 has become 3 by now, and any unknown mode falls back to 2, the abbreviated system
    // date. For March 5, 2026, mode 3 gives "03-05-2026", mode 4 "2026-03-05" and mode 99
    // "20260305".
    if (mode != 1 && mode != 3 && mode != 4 && mode != 99)
        mode = 2;
    if (mode == 1 || mode == 2)
        return systemDateString(mode == 2);

    DateTimeRec d {};
    GetTime(&d);
    switch (mode) {
    case 3:
        return formatted("%02d-%02d-%d", d.month, d.day, d.year);
    case 4:
        return formatted("%d-%02d-%02d", d.year, d.month, d.day);
    default: // 99
        return formatted("%d%02d%02d", d.year, d.month, d.day);
    }
}

CStr255_AC getTimeString(DateTimeRec* date)
{
    // The hour is not padded: 9:05:07 gives "90507" and 14:05:07 gives "140507", so the length
    // varies.
    return formatted("%d%02d%02d", date->hour, date->minute, date->second);
}

CStr255_AC getTimeString2(DateTimeRec* date)
{
    // Only hours above 12 are reduced: 15 becomes 3, while 12 stays, so noon reads "12:00:00PM".
    const int hour = date->hour > 12 ? date->hour - 12 : date->hour;
    CStr255_AC text = formatted("%d:%02d:%02d", hour, date->minute, date->second);
    text += date->hour >= 12 ? "PM" : "AM";
    return text;
}

CStr255_AC getCurrentTimeString()
{
    DateTimeRec d {};
    GetTime(&d);
    return getTimeString(&d);
}

CStr255_AC getCurrentTimeString2()
{
    DateTimeRec d {};
    GetTime(&d);
    return getTimeString2(&d);
}

bool getStdCDateTime(char* out, const char* format)
{
    // `out` must have room for 80 bytes. It is emptied before anything can fail, so the caller
    // gets a valid string even when the result is false.
    if (!out)
        return false;
    out[0] = 0;

    // The format is held in a fixed buffer; a longer one is refused rather
    // than cut, since a cut could split a conversion and change the result.
    char formatBuffer[kStdDateTimeFormatSize] = "%Y%m%d%H%M%S";
    if (format) {
        // The longest accepted format has 127 characters; the copy below includes its terminator.
        const std::size_t length = strnlen(format, kStdDateTimeFormatSize);
        if (length >= kStdDateTimeFormatSize)
            return false;
        std::memcpy(formatBuffer, format, length + 1);
    }
    // Handled apart because a result of 0 from the formatting call means failure below, and an
    // empty format would also produce 0.
    if (formatBuffer[0] == 0)
        return true;

    const std::time_t now = CurrentWallTime();
    std::tm local {};
    localtime_r(&now, &local);
    if (StrftimeC(out, kStdDateTimeOutSize, formatBuffer, &local) == 0) {
        out[0] = 0; // did not fit: the buffer's contents are undefined
        return false;
    }
    return true;
}

// For 0, 90, 180 and 270 this and constantToDegrees are inverses. Other angles are not normalised:
// 450 or -90 gives 3, the same as 0.
short degreesToConstant(short degrees)
{
    switch (degrees) {
    case 90:
        return 2;
    case 180:
        return 4;
    case 270:
        return 1;
    default:
        return 3;
    }
}

short constantToDegrees(short constant)
{
    switch (constant) {
    case 1:
        return 270;
    case 2:
        return 90;
    case 4:
        return 180;
    default:
        return 0;
    }
}

bool isLandscape(Rect r)
{
    // A square does not count as landscape, so getRectOrientation reports 2 for it, unlike
    // GetRectOrientation in CropGeometry.h, which has a separate code for squares.
    const SInt16 width = static_cast<SInt16>(r.right - r.left);
    const SInt16 height = static_cast<SInt16>(r.bottom - r.top);
    return width > height;
}

short getRectOrientation(Rect r)
{
    return isLandscape(r) ? 1 : 2;
}

void unicodeToPascalString(const HFSUniStr255& name, CStr255_AC& out)
{
    const std::size_t length = std::min<std::size_t>(name.length, 255);
    // Names from the file system may be decomposed ("e" + combining accent);
    // composing first keeps accented letters that MacRoman has.
    const QString composed = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.unicode), qsizetype(length))
                                 .normalized(QString::NormalizationForm_C);
    std::string bytes;
    // Going by whole code points makes a surrogate pair one character, so it yields a single '^'
    // rather than two.
    for (char32_t c : composed.toUcs4()) {
        if (bytes.size() == 255)
            break;
        unsigned char b = '^';
        // On failure the placeholder is set again, so the result does not depend on what the call
        // left in `b`.
        if (!UnicodeToMacRoman(c, b))
            b = '^';
        bytes.push_back(static_cast<char>(b));
    }
    out = CStr255_AC::FromBytes(bytes);
}

short ConvertCStringToHFSUniStr(const char* text, HFSUniStr255* out)
{
    if (!text)
        return 4;
    if (!out)
        return 5;
    // Cleared before the length check, so text that is too long leaves an empty name along with
    // code 5.
    out->length = 0;
    const std::size_t length = std::strlen(text);
    // Every MacRoman character is one UTF-16 code unit.
    if (length > 255)
        return 5;
    for (std::size_t i = 0; i < length; ++i)
        out->unicode[i] = static_cast<UniChar>(MacRomanToUnicode(static_cast<unsigned char>(text[i])));
    out->length = static_cast<UInt16>(length);
    return 0;
}

CStr255_AC GetFullFileName(const FSSpec* fileSpec)
{
    if (!fileSpec)
        return CStr255_AC();
    const CStr255_AC specName(fileSpec->name);
    FSRef ref;
    OSErr err = FSpMakeFSRef(fileSpec, &ref);
    // A missing file is an ordinary case, so the spec's own name is returned without logging.
    // Other errors are logged but give the same fallback.
    if (err == fnfErr)
        return specName;
    if (err != noErr) {
        NSLog("GetFullFileName: FSpMakeFSRef fails with error code %d", err);
        return specName;
    }
    HFSUniStr255 longName {};
    err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &longName, nullptr, nullptr);
    if (err != noErr) {
        NSLog("GetFullFileName: FSGetCatalogInfo fails with error code %d", err);
        return specName;
    }
    CStr255_AC name;
    unicodeToPascalString(longName, name);
    return name;
}

OSErr myMakeFSSpecFromPath(const unsigned char* path, FSSpec* fileSpec)
{
    if (!path || !fileSpec)
        return paramErr;
    FSRef ref;
    OSErr err = FSPathMakeRef(path, &ref, nullptr);
    if (err != noErr)
        return err;
    // A local spec takes the intermediate result, so the caller's one is untouched if either of
    // the first two steps fails.
    FSSpec found {};
    err = FSRefMakeFSSpec(&ref, &found);
    if (err != noErr)
        return err;
    return FSMakeFSSpec(found.vRefNum, found.parID, found.name, fileSpec);
}
