/*
 * Converts between one-based item numbers, numeric camera codes, exposure values and display text.
 * Aperture and shutter codes are computed from the item number, while exposure values,
 * compensation codes and names come from constant tables. The aperture and shutter lookups from
 * code to item try each item through the forward function, so a change to the formula carries over
 * to both directions. The functions keep no state between calls and need no call order. Unknown
 * input gives a fallback value, which differs between functions.
 */
#include "capture/nikon/NikonValueTables.h"

#include "foundation/Fields.h"

#include <iterator>

namespace {

// Sizes both exposure tables, which must stay parallel: a position found in the match table
// indexes the value table. A missing initializer would compile and leave a trailing 0.0.
constexpr int kExposurePositions = 31;

// The values shown and sent for each position.
constexpr float kExposureValues[kExposurePositions] = {
    -5.0f,  -4.66f, -4.33f, -4.0f, -3.66f, -3.33f, -3.0f, -2.66f, -2.33f, -2.0f, -1.66f,
    -1.33f, -1.0f,  -0.66f, -0.33f, 0.0f,  0.34f,  0.67f, 1.0f,   1.34f,  1.67f, 2.0f,
    2.34f,  2.67f,  3.0f,   3.34f,  3.67f, 4.0f,   4.34f, 4.67f,  5.0f,
};

// The values a camera's reading is matched against (rounded down to two
// decimals, so the positive thirds are 0.33 and 0.66 here).
constexpr double kExposureMatches[kExposurePositions] = {
    -5.0,  -4.66, -4.33, -4.0, -3.66, -3.33, -3.0, -2.66, -2.33, -2.0, -1.66,
    -1.33, -1.0,  -0.66, -0.33, 0.0,  0.33,  0.66, 1.0,   1.33,  1.66, 2.0,
    2.33,  2.66,  3.0,   3.33,  3.66, 4.0,   4.33, 4.66,  5.0,
};

// One past the last valid position, 30, so it can't be mistaken for a match.
constexpr short kNoExposurePosition = 31;

// The thirds within a stop, in eighths.
constexpr long kThirds[3] = { 0, 3, 5 };

constexpr short kApertureItems = 20;
constexpr short kAperture3rdStopItems = 40;
constexpr short kShutterSpeed3rdStopItems = 59;
// Lies below 16, the lowest code the thirds formula gives for shutter speeds, so the two can't
// collide.
constexpr long kBulbShutterSpeed = 4;

// Eighths of a stop counted down from +3, so 24 is zero compensation and 48 is -3. The order sets
// the item numbers.
constexpr long kExposureCompensationCodes[] = {
    0, 3, 4, 5, 8, 11, 12, 13, 16, 19, 20, 21, 24, 27, 28, 29, 32, 35, 36, 37, 40, 43, 45, 48,
};
constexpr short kNoExposureCompensationItem = 255;

struct tCodeName {
    long code;
    const char* name;
};

constexpr tCodeName kWhiteBalanceNames[] = {
    { 0, "Auto" },   { 1, "Daylight" }, { 2, "Cloudy" }, { 3, "Tungsten" }, { 4, "Fluorescent" },
    { 5, "Flash" },  { 6, "Custom" },   { 7, "BW" },     { 8, "Shade" },    { 9, "Color Temperature" },
};

constexpr tCodeName kExposureCompensationNames[] = {
    { 0, "+3" },     { 3, "+2 2/3" }, { 4, "+2 1/2" }, { 5, "+2 1/3" }, { 8, "+2" },
    { 11, "+1 2/3" }, { 12, "+1 1/2" }, { 13, "+1 1/3" }, { 16, "+1" }, { 19, "+2/3" },
    { 20, "+1/2" },  { 21, "+1/3" },  { 24, "0" },      { 27, "-1/3" }, { 28, "-1/2" },
    { 29, "-2/3" },  { 32, "-1" },    { 35, "-1 1/3" }, { 36, "-1 1/2" }, { 37, "-1 2/3" },
    { 40, "-2" },    { 43, "-2 1/3" }, { 44, "-2 1/2" }, { 45, "-2 2/3" }, { 48, "-3" },
};

template <std::size_t N>
CStr255_AC NameOf(const tCodeName (&table)[N], long code)
{
    for (const tCodeName& row : table)
        if (row.code == code)
            return CStr255_AC(row.name);
    return CStr255_AC();
}

// Item n of a thirds table that starts at `first` with item `firstItem`.
long ThirdStopCode(long first, short firstItem, short item)
{
    // For first 8, firstItem 1 and item 6, n is 5: one whole stop adds 8 and the remainder 2 adds
    // 5, giving 21. Callers check the range first, because a negative n would index before
    // kThirds.
    const int n = item - firstItem;
    return first + 8 * (n / 3) + kThirds[n % 3];
}

} // namespace

// Any position outside 0 to 30, including the no-match result 31, gives 5.0, the same as position
// 30.
float getExposureFloatValue(short position)
{
    if (position < 0 || position >= kExposurePositions)
        return 5.0f;
    return kExposureValues[position];
}

// Matching is exact with no nearest-value search: 0.33 gives position 16, but 0.5 gives 31.
short getExposureShortValue2(double ev)
{
    for (short position = 0; position < kExposurePositions; ++position) {
        const double match = kExposureMatches[position];
        // A value carried as a 32-bit float matches at that precision.
        if (ev == match || static_cast<float>(ev) == static_cast<float>(match))
            return position;
    }
    return kNoExposurePosition;
}

CStr255_AC getExposureStringFromPosition(short position)
{
    CStr255_AC text;
    Float2String(getExposureFloatValue(position), CStr255_AC("0.00"), text);
    text += " EV";
    return text;
}

short getItemFromAperture(long code)
{
    for (short item = 1; item <= kApertureItems; ++item)
        if (getApertureFromItem(item) == code)
            return item;
    return 0;
}

long getApertureFromItem(short item)
{
    if (item < 1 || item > kApertureItems)
        return 0;
    // Half-stop steps of four eighths: item 1 gives 8 and item 20 gives 84. No valid code is 0, so
    // 0 can mark a bad item.
    return 4L * item + 4;
}

short getItemFromAperture3rdStop(long code)
{
    for (short item = 1; item <= kAperture3rdStopItems; ++item)
        if (getApertureFromItem3rdStop(item) == code)
            return item;
    return 0;
}

long getApertureFromItem3rdStop(short item)
{
    if (item < 1 || item > kAperture3rdStopItems)
        return 0;
    return ThirdStopCode(8, 1, item);
}

long getShutterSpeedFromItem3rdStop(short item)
{
    // Item 1 sits outside the thirds sequence, which therefore starts at item 2 with code 16 and
    // ends at item 59 with 168.
    if (item == 1)
        return kBulbShutterSpeed;
    if (item < 2 || item > kShutterSpeed3rdStopItems)
        return 0;
    return ThirdStopCode(16, 2, item);
}

short getItemFromShutterSpeed3rdStop(long code)
{
    for (short item = 1; item <= kShutterSpeed3rdStopItems; ++item)
        if (getShutterSpeedFromItem3rdStop(item) == code)
            return item;
    return 0;
}

long getExposureCompensationFromItem(short item)
{
    if (item < 1 || item > short(std::size(kExposureCompensationCodes)))
        return 0;
    return kExposureCompensationCodes[item - 1];
}

short getItemFromExposureCompensation(long code)
{
    for (std::size_t i = 0; i < std::size(kExposureCompensationCodes); ++i)
        if (kExposureCompensationCodes[i] == code)
            return short(i + 1);
    // Unlike the aperture and shutter lookups, a failed search here returns 255 and not 0.
    return kNoExposureCompensationItem;
}

CStr255_AC getStringFromWhiteBalanceConstant(long code)
{
    return NameOf(kWhiteBalanceNames, code);
}

CStr255_AC getStringFromExposureCompensationConstant(long code)
{
    return NameOf(kExposureCompensationNames, code);
}
