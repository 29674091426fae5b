/*
 * Turns the camera's property codes into the short texts shown to the operator, by a linear search
 * of one constant table per property. Each public function passes its code to Find, which narrows
 * it to 32 bits and returns the matching row's text or null. On null the function substitutes its
 * own "WHAT ..." text, so the caller gets a printable string for unknown codes too. The ISO and
 * image quality lookups also log the code they missed. The tables are constant and no state is
 * kept, so the functions can be called in any order.
 */
#include "capture/canon/CanonValueTexts.h"

#include "base/MacTypes.h"
#include "system/Log.h"

#include <cstdio>

namespace {

// The code is signed so that the rows for -1 and -2 can be written as such. The text points at a
// string literal, which lives as long as the program, so Find can hand the pointer out without
// copying.
struct tCodeText {
    SInt32 code;
    const char* text;
};

// The SDK's codes are 32-bit; a wider long carries the same value.
SInt32 Code32(long code)
{
    // Going through UInt32 drops the upper half of a 64-bit long. A code that arrives as
    // 4294967295 (0xFFFFFFFF) and one that arrives as -1 both end as -1 and so match the same row.
    return static_cast<SInt32>(static_cast<UInt32>(code));
}

// N is deduced from the array, so rows can be added without keeping a count in step. The first
// matching row wins, and null means that no row matched; the caller must test for it before
// building a string.
template <std::size_t N>
const char* Find(const tCodeText (&table)[N], long code)
{
    const SInt32 value = Code32(code);
    for (const tCodeText& row : table)
        if (row.code == value)
            return row.text;
    return nullptr;
}

// Logs a code outside the table.
void CannotTranslate(const char* function, long code)
{
    // The conversion to unsigned suits %x, so -1 is logged as 0xffffffff. The 02 is only a minimum
    // width: 0x00640F0F still prints as 0x640f0f.
    NSLog("%s cannot translate: [0x%02x]???", function, static_cast<unsigned>(Code32(code)));
}

// Eight codes make one full stop: 0x20 is 2.8, 0x28 is 4 and 0x30 is 5.6. Between full stops, +4
// is the half stop and +3 and +5 are the third stops, as in 0x33, 0x34 and 0x35 for 6.3, 6.7 and
// 7.1. The mark "(1/3)" keeps two codes apart that would otherwise read the same, such as 0x24
// "3.5" and 0x25 "3.5 (1/3)".
constexpr tCodeText kApertures[] = {
    { -1, "invalid" },   { 0x08, "1" },     { 0x0B, "1.1" },   { 0x0C, "1.2" },  { 0x0D, "1.2 (1/3)" },
    { 0x10, "1.4" },     { 0x13, "1.6" },   { 0x14, "1.8" },   { 0x15, "1.8 (1/3)" },
    { 0x18, "2" },       { 0x1B, "2.2" },   { 0x1C, "2.5" },   { 0x1D, "2.5 (1/3)" },
    { 0x20, "2.8" },     { 0x23, "3.2" },   { 0x24, "3.5" },   { 0x25, "3.5 (1/3)" },
    { 0x28, "4" },       { 0x2B, "4 (1/3)" }, { 0x2C, "4.5" }, { 0x2D, "5.6 (1/3)" },
    { 0x30, "5.6" },     { 0x33, "6.3" },   { 0x34, "6.7" },   { 0x35, "7.1" },
    { 0x38, "8" },       { 0x3B, "9" },     { 0x3C, "9.5" },   { 0x3D, "10" },
    { 0x40, "11" },      { 0x43, "13 (1/3)" }, { 0x44, "13" }, { 0x45, "14" },
    { 0x48, "16" },      { 0x4B, "18" },    { 0x4C, "19" },    { 0x4D, "20" },
    { 0x50, "22" },      { 0x53, "25" },    { 0x54, "27" },    { 0x55, "29" },
    { 0x58, "32" },      { 0x5B, "36" },    { 0x5C, "38" },    { 0x5D, "40" },
    { 0x60, "45" },      { 0x63, "51" },    { 0x64, "54" },    { 0x65, "57" },
    { 0x68, "64" },      { 0x6B, "72" },    { 0x6C, "76" },    { 0x6D, "80" },
    { 0x70, "91" },
};

// A code higher by 8 halves the time: 0x30 is 2 seconds, 0x38 is 1 and 0x40 is 0.5. Texts without
// a slash are seconds or decimal parts of one; fractions start at 0x48, "1/4".
constexpr tCodeText kShutterSpeeds[] = {
    { -1, "invalid" },       { 0x0C, "Bulb" },       { 0x10, "30" },     { 0x13, "25" },
    { 0x14, "20" },          { 0x15, "20 (1/3)" },   { 0x18, "15" },     { 0x1B, "13" },
    { 0x1C, "10" },          { 0x1D, "10 (1/3)" },   { 0x20, "8" },      { 0x23, "6 (1/3)" },
    { 0x24, "6" },           { 0x25, "5" },          { 0x28, "4" },      { 0x2B, "3.2" },
    { 0x2C, "3" },           { 0x2D, "2.5" },        { 0x30, "2" },      { 0x33, "1.6" },
    { 0x34, "1.5" },         { 0x35, "1.3" },        { 0x38, "1" },      { 0x3B, "0.8" },
    { 0x3C, "0.7" },         { 0x3D, "0.6" },        { 0x40, "0.5" },    { 0x43, "0.4" },
    { 0x44, "0.3" },         { 0x45, "0.3 (1/3)" },  { 0x48, "1/4" },    { 0x4B, "1/5" },
    { 0x4C, "1/6" },         { 0x4D, "1/6 (1/3)" },  { 0x50, "1/8" },    { 0x53, "1/10 (1/3)" },
    { 0x54, "1/10" },        { 0x55, "1/13" },       { 0x58, "1/15" },   { 0x5B, "1/20 (1/3)" },
    { 0x5C, "1/20" },        { 0x5D, "1/25" },       { 0x60, "1/30" },   { 0x63, "1/40" },
    { 0x64, "1/45" },        { 0x65, "1/50" },       { 0x68, "1/60" },   { 0x6B, "1/80" },
    { 0x6C, "1/90" },        { 0x6D, "1/100" },      { 0x70, "1/125" },  { 0x73, "1/160" },
    { 0x74, "1/180" },       { 0x75, "1/200" },      { 0x78, "1/250" },  { 0x7B, "1/320" },
    { 0x7C, "1/350" },       { 0x7D, "1/400" },      { 0x80, "1/500" },  { 0x83, "1/640" },
    { 0x84, "1/750" },       { 0x85, "1/800" },      { 0x88, "1/1000" }, { 0x8B, "1/1250" },
    { 0x8C, "1/1500" },      { 0x8D, "1/1600" },     { 0x90, "1/2000" }, { 0x93, "1/2500" },
    { 0x94, "1/3000" },      { 0x95, "1/3200" },     { 0x98, "1/4000" }, { 0x9B, "1/5000" },
    { 0x9C, "1/6000" },      { 0x9D, "1/6400" },     { 0xA0, "1/8000" },
};

// A code higher by 8 doubles the speed: 0x48 is 100, 0x50 is 200 and 0x58 is 400, with thirds at
// +3 and +5 (0x4B is 125, 0x4D is 160). A code without a row, such as 0x00, gets the fallback text
// and a log line.
constexpr tCodeText kISOSpeeds[] = {
    { -1, "Not valid" }, { 0x28, "6" },    { 0x30, "12" },   { 0x38, "25" },   { 0x40, "50" },
    { 0x48, "100" },     { 0x4B, "125" },  { 0x4D, "160" },  { 0x50, "200" },  { 0x53, "250" },
    { 0x55, "320" },     { 0x58, "400" },  { 0x5B, "500" },  { 0x5D, "640" },  { 0x60, "800" },
    { 0x63, "1000" },    { 0x65, "1250" }, { 0x68, "1600" }, { 0x6B, "2000" }, { 0x6D, "2400" },
    { 0x70, "3200" },    { 0x78, "6400" },
};

// "\xD0" is the en dash in MacRoman.
constexpr tCodeText kExposureCompensations[] = {
    { -1, "Not valid" },       { 0x00, "0" },            { 0x03, "+1/3" },         { 0x04, "+1/2" },
    { 0x05, "+2/3" },          { 0x08, "+1" },           { 0x0B, "+1 1/3" },       { 0x0C, "+1 1/2" },
    { 0x0D, "+1 2/3" },        { 0x10, "+2" },           { 0x13, "+2 1/3" },       { 0x14, "+2 1/2" },
    { 0x15, "+2 2/3" },        { 0x18, "+3" },           { 0xE8, "\xD0" "3" },     { 0xEB, "\xD0" "2 2/3" },
    { 0xEC, "\xD0" "2 1/2" },  { 0xED, "\xD0" "2 1/3" }, { 0xF0, "\xD0" "2" },     { 0xF3, "\xD0" "1 2/3" },
    { 0xF4, "\xD0" "1 1/2" },  { 0xF5, "\xD0" "1 1/3" }, { 0xF8, "\xD0" "1" },     { 0xFB, "\xD0" "2/3" },
    { 0xFC, "\xD0" "1/2" },    { 0xFD, "\xD0" "1/3" },
};

// Here -1 and -2 are real choices and not a mark for an invalid value; they match codes that
// arrive as 0xFFFFFFFF and 0xFFFFFFFE. The numbering has gaps, so 7, for example, gives the
// fallback text.
constexpr tCodeText kWhiteBalances[] = {
    { -2, "Pasted" },     { -1, "Click" },      { 0, "Auto" },         { 1, "Daylight" },
    { 2, "Cloudy" },      { 3, "Tungsten" },    { 4, "Fluorescent" },  { 5, "Strobe" },
    { 6, "WhitePaper" },  { 8, "Shade" },       { 9, "ColorTemp" },    { 10, "PCSet1" },
    { 11, "PCSet2" },     { 12, "PCSet3" },     { 15, "WhitePaper2" }, { 16, "WhitePaper3" },
    { 18, "WhitePaper4" }, { 19, "WhitePaper5" }, { 20, "PCSet4" },    { 21, "PCSet5" },
};

// The whole 32-bit code is compared, so each variant needs a row of its own. Some texts occur
// twice, as with 0x00120000 and 0x00120F0F, so a text cannot be turned back into one code.
constexpr tCodeText kImageQualities[] = {
    { 0x00100F0F, "Large Jpeg" },
    { 0x00120000, "Large Normal Jpeg" },
    { 0x00120F0F, "Large Normal Jpeg" },
    { 0x00130000, "Large Fine Jpeg" },
    { 0x00130F0F, "Large Fine Jpeg" },
    { 0x00640010, "RAW + Large Jpeg" },
    { 0x00640012, "RAW + Large Normal Jpeg" },
    { 0x00640013, "RAW + Large Fine Jpeg" },
    { 0x00640112, "RAW + Middle Normal Jpeg" },
    { 0x00640113, "RAW + Middle Fine Jpeg" },
    { 0x00640210, "RAW + Small Jpeg" },
    { 0x00640212, "RAW + Small Normal Jpeg" },
    { 0x00640213, "RAW + Small Fine Jpeg" },
    { 0x00640510, "RAW + Middle1 Jpeg" },
    { 0x00640610, "RAW + Middle2 Jpeg" },
    { 0x00640F0F, "RAW" },
    { 0x01120000, "Middle Normal Jpeg" },
    { 0x01120F0F, "Middle Normal Jpeg" },
    { 0x01130000, "Middle Fine Jpeg" },
    { 0x01130F0F, "Middle Fine Jpeg" },
    { 0x02100F0F, "Small Jpeg" },
    { 0x02120000, "Small Normal Jpeg" },
    { 0x02120F0F, "Small Normal Jpeg" },
    { 0x02130000, "Small Fine Jpeg" },
    { 0x02130F0F, "Small Fine Jpeg" },
    { 0x02640010, "Small RAW + Large Jpeg" },
    { 0x02640012, "What is 2 = 0x02640012" },
    { 0x02640013, "What is 1 = 0x02640013" },
    { 0x02640112, "What is 4 = 0x02640112" },
    { 0x02640113, "What is 3 = 0x02640113" },
    { 0x02640210, "Small RAW + Small Jpeg" },
    { 0x02640212, "What is 6 = 0x02640212" },
    { 0x02640213, "What is 5 = 0x02640213" },
    { 0x02640510, "Small RAW + Middle1 Jpeg" },
    { 0x02640610, "Small RAW + Middle2 Jpeg" },
    { 0x02640F0F, "Small RAW" },
    { 0x05100F0F, "Middle1 Jpeg" },
    { 0x06100F0F, "Middle2 Jpeg" },
};

} // namespace

CStr255_AC getApertureStringFromValue(long code)
{
    const char* text = Find(kApertures, code);
    return CStr255_AC(text ? text : "WHAT Aperture???");
}

CStr255_AC getShutterSpeedStringFromValue(long code)
{
    const char* text = Find(kShutterSpeeds, code);
    return CStr255_AC(text ? text : "WHAT ShutterSpeed???");
}

CStr255_AC getISOStringFromValue(long code)
{
    if (const char* text = Find(kISOSpeeds, code))
        return CStr255_AC(text);
    CannotTranslate("getISOStringFromValue", code);
    return CStr255_AC("WHAT ISO???");
}

CStr255_AC getImageQualityFromValue(long code)
{
    if (const char* text = Find(kImageQualities, code))
        return CStr255_AC(text);
    // Reached only after the search has failed. The log keeps the number, which the returned text
    // does not show, so a new row can be added from it.
    CannotTranslate("getImageQualityFromValue", code);
    return CStr255_AC("WHAT Quality???");
}

CStr255_AC getExposureCompensationFromValue(long code)
{
    // Negative steps are held as one byte in two's complement, eight units to a stop: 0xF8 is -8
    // and reads as minus 1, 0xFD is -3 and reads as minus 1/3. The rows hold the byte without sign
    // extension, so 0xFFFFFFFD would not match the row for 0xFD.
    const char* text = Find(kExposureCompensations, code);
    return CStr255_AC(text ? text : "WHAT Exposure Compensation???");
}

CStr255_AC getWhiteBalanceStringFromValue(long code)
{
    const char* text = Find(kWhiteBalances, code);
    return CStr255_AC(text ? text : "WHAT White Balance???");
}
