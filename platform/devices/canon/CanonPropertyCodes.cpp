/*
 * Translates the setting texts a camera offers into Canon's numeric property codes, by table
 * lookup for apertures, shutter speeds, ISO, white balance and image quality and by arithmetic for
 * exposure compensation. CanonCodeForText is the core: it strips the decoration from a text, then
 * matches numbers by value and names without regard to case. The two functions that work on lists
 * of choices go through it as well, so reading, listing and writing a setting agree on one
 * translation. Nothing is kept between calls, and a text that fits no code gives an empty
 * optional, which callers must handle.
 */
#include "CanonPropertyCodes.h"
#include "base/CLocaleText.h"

#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// One row of a table. The aperture, shutter and ISO texts must be readable by ParseNumber, since
// ByNumber uses the parsed value without checking it; the name tables are compared as lowercase
// text.
struct Coded {
    std::int32_t code;
    const char* text;
};

// The numbers the codes stand for, as the settings window shows them.
const Coded kApertures[] = {
    { 0x08, "1" },   { 0x0B, "1.1" }, { 0x0C, "1.2" }, { 0x10, "1.4" }, { 0x13, "1.6" }, { 0x14, "1.8" },
    { 0x18, "2" },   { 0x1B, "2.2" }, { 0x1C, "2.5" }, { 0x20, "2.8" }, { 0x23, "3.2" }, { 0x24, "3.5" },
    { 0x28, "4" },   { 0x2C, "4.5" }, { 0x30, "5.6" }, { 0x33, "6.3" }, { 0x34, "6.7" }, { 0x35, "7.1" },
    { 0x38, "8" },   { 0x3B, "9" },   { 0x3C, "9.5" }, { 0x3D, "10" },  { 0x40, "11" },  { 0x44, "13" },
    { 0x45, "14" },  { 0x48, "16" },  { 0x4B, "18" },  { 0x4C, "19" },  { 0x4D, "20" },  { 0x50, "22" },
    { 0x53, "25" },  { 0x54, "27" },  { 0x55, "29" },  { 0x58, "32" },  { 0x5B, "36" },  { 0x5C, "38" },
    { 0x5D, "40" },  { 0x60, "45" },  { 0x63, "51" },  { 0x64, "54" },  { 0x65, "57" },  { 0x68, "64" },
    { 0x6B, "72" },  { 0x6C, "76" },  { 0x6D, "80" },  { 0x70, "91" },
};

// Fractions stay texts here and are divided when compared, so "1/80" and "0.0125" both find 0x6B.
const Coded kShutterSpeeds[] = {
    { 0x10, "30" },     { 0x13, "25" },     { 0x14, "20" },     { 0x18, "15" },     { 0x1B, "13" },
    { 0x1C, "10" },     { 0x20, "8" },      { 0x24, "6" },      { 0x25, "5" },      { 0x28, "4" },
    { 0x2B, "3.2" },    { 0x2C, "3" },      { 0x2D, "2.5" },    { 0x30, "2" },      { 0x33, "1.6" },
    { 0x34, "1.5" },    { 0x35, "1.3" },    { 0x38, "1" },      { 0x3B, "0.8" },    { 0x3C, "0.7" },
    { 0x3D, "0.6" },    { 0x40, "0.5" },    { 0x43, "0.4" },    { 0x44, "0.3" },    { 0x48, "1/4" },
    { 0x4B, "1/5" },    { 0x4C, "1/6" },    { 0x50, "1/8" },    { 0x54, "1/10" },   { 0x55, "1/13" },
    { 0x58, "1/15" },   { 0x5C, "1/20" },   { 0x5D, "1/25" },   { 0x60, "1/30" },   { 0x63, "1/40" },
    { 0x64, "1/45" },   { 0x65, "1/50" },   { 0x68, "1/60" },   { 0x6B, "1/80" },   { 0x6C, "1/90" },
    { 0x6D, "1/100" },  { 0x70, "1/125" },  { 0x73, "1/160" },  { 0x74, "1/180" },  { 0x75, "1/200" },
    { 0x78, "1/250" },  { 0x7B, "1/320" },  { 0x7C, "1/350" },  { 0x7D, "1/400" },  { 0x80, "1/500" },
    { 0x83, "1/640" },  { 0x84, "1/750" },  { 0x85, "1/800" },  { 0x88, "1/1000" }, { 0x8B, "1/1250" },
    { 0x8C, "1/1500" }, { 0x8D, "1/1600" }, { 0x90, "1/2000" }, { 0x93, "1/2500" }, { 0x94, "1/3000" },
    { 0x95, "1/3200" }, { 0x98, "1/4000" }, { 0x9B, "1/5000" }, { 0x9C, "1/6000" }, { 0x9D, "1/6400" },
    { 0xA0, "1/8000" },
};
// Kept out of the table because "bulb" is not a number, and ByNumber needs one in every row.
// CanonCodeForText handles the word before it parses.
constexpr std::int32_t kBulb = 0x0C;

const Coded kISOSpeeds[] = {
    { 0x28, "6" },    { 0x30, "12" },   { 0x38, "25" },   { 0x40, "50" },   { 0x48, "100" },  { 0x4B, "125" },
    { 0x4D, "160" },  { 0x50, "200" },  { 0x53, "250" },  { 0x55, "320" },  { 0x58, "400" },  { 0x5B, "500" },
    { 0x5D, "640" },  { 0x60, "800" },  { 0x63, "1000" }, { 0x65, "1250" }, { 0x68, "1600" }, { 0x6B, "2000" },
    { 0x6D, "2400" }, { 0x70, "3200" }, { 0x78, "6400" },
};
// Zero is a real code here, so test a result for presence and not for its value.
constexpr std::int32_t kISOAuto = 0;

// The texts have no spaces because CanonCodeForText removes them from the name it looks for; a row
// containing a space would not match.
const Coded kWhiteBalances[] = {
    { 0, "Auto" },      { 1, "Daylight" },     { 2, "Cloudy" },       { 3, "Tungsten" },     { 4, "Fluorescent" },
    { 5, "Strobe" },    { 6, "WhitePaper" },   { 8, "Shade" },        { 9, "ColorTemp" },    { 10, "PCSet1" },
    { 11, "PCSet2" },   { 12, "PCSet3" },      { 15, "WhitePaper2" }, { 16, "WhitePaper3" }, { 18, "WhitePaper4" },
    { 19, "WhitePaper5" }, { 20, "PCSet4" },   { 21, "PCSet5" },
    // libgphoto2's names for two of them
    { 8, "Shadow" },    { 5, "Flash" },
};

// Where two codes share a text, the first (the form newer bodies report) is
// the one a text translates to.
const Coded kImageQualities[] = {
    { 0x00100F0F, "Large Jpeg" },          { 0x00120F0F, "Large Normal Jpeg" },
    { 0x00130F0F, "Large Fine Jpeg" },     { 0x01120F0F, "Middle Normal Jpeg" },
    { 0x01130F0F, "Middle Fine Jpeg" },    { 0x02100F0F, "Small Jpeg" },
    { 0x02120F0F, "Small Normal Jpeg" },   { 0x02130F0F, "Small Fine Jpeg" },
    { 0x05100F0F, "Middle1 Jpeg" },        { 0x06100F0F, "Middle2 Jpeg" },
    { 0x00640F0F, "RAW" },                 { 0x02640F0F, "Small RAW" },
    { 0x00640010, "RAW + Large Jpeg" },    { 0x00640012, "RAW + Large Normal Jpeg" },
    { 0x00640013, "RAW + Large Fine Jpeg" }, { 0x00640112, "RAW + Middle Normal Jpeg" },
    { 0x00640113, "RAW + Middle Fine Jpeg" }, { 0x00640210, "RAW + Small Jpeg" },
    { 0x00640212, "RAW + Small Normal Jpeg" }, { 0x00640213, "RAW + Small Fine Jpeg" },
    { 0x00640510, "RAW + Middle1 Jpeg" },  { 0x00640610, "RAW + Middle2 Jpeg" },
    { 0x02640010, "Small RAW + Large Jpeg" }, { 0x02640210, "Small RAW + Small Jpeg" },
    { 0x02640510, "Small RAW + Middle1 Jpeg" }, { 0x02640610, "Small RAW + Middle2 Jpeg" },
    { 0x00120000, "Large Normal Jpeg" },   { 0x00130000, "Large Fine Jpeg" },
    { 0x01120000, "Middle Normal Jpeg" },  { 0x01130000, "Middle Fine Jpeg" },
    { 0x02120000, "Small Normal Jpeg" },   { 0x02130000, "Small Fine Jpeg" },
};

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Nothing is found in an empty or blank text, and substr from npos would throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lowered(std::string text)
{
    return AsciiLowercased(text);
}

// A plain decimal number taking the whole text.
bool ParseDecimal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = StrtodC(text.c_str(), &end);
    // The end must stand on the terminator, so "12x" fails instead of reading as 12. The value may
    // have been written even when the answer is false.
    return end && !*end && std::isfinite(value);
}

// "2.8", "+1/3", "-2/3", "1 1/3", "-1.0": the number, or none.
std::optional<double> ParseNumber(std::string text)
{
    text = Trimmed(text);
    if (text.empty())
        return std::nullopt;
    double sign = 1;
    if (text[0] == '+' || text[0] == '-') {
        sign = text[0] == '-' ? -1 : 1;
        // The sign is taken off first so that it covers the whole sum: "-1 1/3" becomes -(1 +
        // 1/3), not -1 + 1/3. A lone sign leaves an empty text, which ParseDecimal refuses below.
        text = Trimmed(text.substr(1));
    }
    double whole = 0;
    std::string fraction = text;
    const auto space = text.find(' ');
    if (space != std::string::npos) {
        if (!ParseDecimal(text.substr(0, space), whole))
            return std::nullopt;
        fraction = Trimmed(text.substr(space + 1));
        // A space may stand only between a whole number and a fraction: "1 1/3" gives 1.333, while
        // "1 5" is refused rather than read as 6.
        if (fraction.find('/') == std::string::npos)
            return std::nullopt;
    }
    double value = 0;
    const auto slash = fraction.find('/');
    if (slash != std::string::npos) {
        double numerator = 0, denominator = 0;
        if (!ParseDecimal(fraction.substr(0, slash), numerator) || !ParseDecimal(fraction.substr(slash + 1), denominator)
            || denominator == 0)
            return std::nullopt;
        value = numerator / denominator;
    } else if (!ParseDecimal(fraction, value)) {
        return std::nullopt;
    }
    return sign * (whole + value);
}

// Equality within 0.1 % of the larger number. The margin is relative because shutter times run
// from 30 down to 1/8000: a fixed margin of 0.001 would make 1/6400 (0.00015625) and 1/8000
// (0.000125) the same. Neighbouring table rows lie several percent apart, so no value fits two of
// them.
bool SameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-3 * std::max(std::fabs(a), std::fabs(b));
}

// Parses each row's text as it scans and stops at the first that fits. The length is deduced from
// the array, so a row can be added without changing a count.
template <std::size_t N>
std::optional<std::int32_t> ByNumber(const Coded (&table)[N], double value)
{
    for (const Coded& entry : table)
        if (SameNumber(*ParseNumber(entry.text), value))
            return entry.code;
    return std::nullopt;
}

// An offset in exposure values: whole steps of 8, thirds 3 and 5, halves 4;
// below zero the code counts back from 0x100.
std::optional<std::int32_t> ExposureCode(double value)
{
    const double size = std::fabs(value);
    // Offsets end at three stops; the extra 0.05 lets a slightly high rounding of 3 through.
    if (size > 3.05)
        return std::nullopt;
    int whole = static_cast<int>(std::floor(size));
    const double rest = size - whole;
    // Texts round thirds differently, so each part takes a band around its exact value: 0.3 and
    // 0.33 both give 3, 0.7 and 0.67 both give 5. A remainder between the bands, such as 0.44, has
    // no code.
    int part;
    if (std::fabs(rest - 0.5) < 0.04)
        part = 4;
    else if (rest < 0.08)
        part = 0;
    else if (std::fabs(rest - 1.0 / 3) < 0.08)
        part = 3;
    else if (std::fabs(rest - 2.0 / 3) < 0.08)
        part = 5;
    else if (rest > 0.92) {
        // A remainder just under one belongs to the next whole step: 1.95 becomes 2 and gives
        // 0x10.
        part = 0;
        ++whole;
    } else
        return std::nullopt;
    const int code = whole * 8 + part;
    if (code > 0x18)
        return std::nullopt;
    // For -2/3 the part is 5 and the result 0x100 - 5 = 0xFB; +1 1/3 gives 8 + 3 = 0x0B. A zero
    // code skips the subtraction, or a tiny negative value would come out as 0x100.
    return value < 0 && code ? 0x100 - code : code;
}

} // namespace

std::string CanonSettingNameForProperty(std::uint32_t propertyID)
{
    switch (propertyID) {
    case kEdsPropID_ImageQuality:
        return "imageformat";
    case kEdsPropID_WhiteBalance:
        return "whitebalance";
    case kEdsPropID_ISOSpeed:
        return "iso";
    case kEdsPropID_Av:
        return "aperture";
    case kEdsPropID_Tv:
        return "shutterspeed";
    case kEdsPropID_ExposureCompensation:
        return "exposurecompensation";
    default:
        return {};
    }
}

std::optional<std::int32_t> CanonCodeForText(std::uint32_t propertyID, const std::string& text)
{
    const std::string plain = Trimmed(text);
    switch (propertyID) {
    case kEdsPropID_Av: {
        std::string number = plain;
        // Without this cut the slash of "f/2.8" would be taken for a fraction with the numerator
        // "f".
        if (Lowered(number).rfind("f/", 0) == 0)
            number = number.substr(2);
        const std::optional<double> value = ParseNumber(number);
        return value && *value > 0 ? ByNumber(kApertures, *value) : std::nullopt;
    }
    case kEdsPropID_Tv: {
        if (Lowered(plain) == "bulb")
            return kBulb;
        std::string number = plain;
        // "1/125s" loses its unit; the space left over from "1/125 s" is trimmed by ParseNumber.
        if (!number.empty() && number.back() == 's')
            number.pop_back();
        const std::optional<double> value = ParseNumber(number);
        return value && *value > 0 ? ByNumber(kShutterSpeeds, *value) : std::nullopt;
    }
    case kEdsPropID_ISOSpeed: {
        if (Lowered(plain) == "auto")
            return kISOAuto;
        const std::optional<double> value = ParseNumber(plain);
        return value && *value > 0 ? ByNumber(kISOSpeeds, *value) : std::nullopt;
    }
    case kEdsPropID_ExposureCompensation: {
        const std::optional<double> value = ParseNumber(plain);
        return value ? ExposureCode(*value) : std::nullopt;
    }
    case kEdsPropID_WhiteBalance: {
        std::string name = Lowered(plain);
        std::erase(name, ' ');
        for (const Coded& entry : kWhiteBalances)
            if (Lowered(entry.text) == name)
                return entry.code;
        return std::nullopt;
    }
    case kEdsPropID_ImageQuality: {
        // Spaces count in these names, unlike in white balances. "Medium Fine JPEG" becomes
        // "middle fine jpeg" and gives 0x01130F0F. The replacing loop ends because "middle" does
        // not contain "medium".
        std::string name = Lowered(plain);
        // libgphoto2 says "Medium" and "JPEG" where the codes say "Middle" and "Jpeg".
        for (std::size_t at; (at = name.find("medium")) != std::string::npos;)
            name.replace(at, 6, "middle");
        for (const Coded& entry : kImageQualities)
            if (Lowered(entry.text) == name)
                return entry.code;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> CanonChoiceForCode(std::uint32_t propertyID, const std::vector<std::string>& choices,
                                              std::int32_t code)
{
    // Returns the camera's own spelling, ready to be written back: for aperture code 0x20 a choice
    // "f/2.8" comes back as it stands. A choice without a code is an empty optional, which equals
    // no integer. When two choices share a code, the first one listed wins.
    for (const std::string& choice : choices)
        if (CanonCodeForText(propertyID, choice) == code)
            return choice;
    return std::nullopt;
}

void CanonDescriptorFromChoices(std::uint32_t propertyID, const std::vector<std::string>& choices,
                                EdsPropertyDesc& descriptor)
{
    // Clears codes left from an earlier use, so an empty list gives a count of 0.
    descriptor = EdsPropertyDesc {};
    std::size_t cut = 0;
    for (const std::string& choice : choices) {
        const std::optional<std::int32_t> code = CanonCodeForText(propertyID, choice);
        if (!code) {
            NSLog("canon: property 0x%x: the camera's choice \"%s\" has no code; left out", propertyID, choice.c_str());
            continue;
        }
        // Choices without a code were skipped above and are not counted here: 130 choices with
        // codes fill 128 places and leave cut at 2.
        if (descriptor.numElements == kEdsPropertyDescCodes) {
            ++cut;
            continue;
        }
        descriptor.propDesc[descriptor.numElements++] = *code;
    }
    if (cut)
        NSLog("canon: property 0x%x: the camera lists %zu more values than the %d a descriptor holds; cut off",
              propertyID, cut, kEdsPropertyDescCodes);
}
