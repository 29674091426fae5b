#pragma once
// The driver-settings records of the dye-sublimation printers. Every print
// job carries the record of its printer model to the spooler, swapped to
// big-endian, so each layout below (reserved bytes included) is part of the
// job-file format and of the legacy preference file. In memory the records
// are in host order; the preference store keeps them as little-endian
// streams (the stream objects beside each maker's functions).
//
// Most settings are value records: the current value with the range the
// factory gave it. The panels edit only `curVal`; a range of all zeros marks
// a setting the model does not have.

#include "prefs/myCocoaImageColorAdjustInfo.h"

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)

struct myValueRec {
    SInt32 curVal { 0 };
    SInt32 minVal { 0 };
    SInt32 maxVal { 0 };

    friend bool operator==(const myValueRec&, const myValueRec&) = default;
};

// The ten value records of the Sony colour adjustment and its lamination
// item, embedded by the Mitsubishi, Shinko, Noritsu and Olmec records.
struct myUpdColorAdjustInfo {
    myValueRec red;
    myValueRec green;
    myValueRec blue;
    myValueRec dark;
    myValueRec light;
    myValueRec sharpness;
    myValueRec gamma;
    myValueRec lamination;
    myValueRec reserved1;
    myValueRec printQty;          // value record 9: the default number of prints
    SInt16 useLaminationType { 0 };
};

// The colour settings of a Sony printer (and of the Kodak printers, which
// share the layout and the stream form).
struct myUpdColorAdjustInfo2 {
    SInt16 version { 0 };         // stored and handed on only
    SInt16 useThisSetting { 0 };  // 1: apply the colour correction
    myValueRec red;
    myValueRec green;
    myValueRec blue;
    myValueRec dark;
    myValueRec light;
    myValueRec sharpness;
    myValueRec gamma;
    myValueRec lamination;
    myValueRec reserved1;
    myValueRec printQty;          // value record 9: the default number of prints
    SInt16 useLaminationType { 0 };
    myCocoaImageColorAdjustInfo cocoaColor; // the UP-DR150 and UP-DR200 colour factors
    UInt8 reserved[50] {};
};

// The switches of the Kodak 86xx printers.
struct KodakSettings {
    SInt16 reserved0 { 0 };
    SInt16 rotate { 0 };
    SInt16 laminate { 0 };
    SInt16 copies { 0 };
    SInt16 reserved8 { 0 };
    SInt16 sharpness { 0 };
    SInt16 reserved12[3] {};
    SInt16 reserved18 { 0 };      // never swapped
    SInt16 reserved20 { 0 };
    SInt16 reserved22 { 0 };
    UInt8 reserved24[4] {};       // never swapped
    SInt16 reserved28[2] {};
};

struct myFujiColorAdjustInfo {
    SInt16 version { 0 };         // 4098
    SInt16 useSettings { 0 };
    SInt16 printerType { 0 };
    myValueRec values[12];        // record 10: the number of copies
    SInt16 noisSwitch { 0 };
    SInt16 imapSwitch { 0 };
    UInt8 reserved[128] {};
};

struct tMitsubishiSettings {
    SInt16 copies { 0 };
    SInt16 density { 0 };
    SInt16 sharpness { 0 };
    SInt16 coefficient { 0 };
    SInt16 offset { 0 };
    SInt16 printMode { 0 };
    SInt16 reserved12 { 0 };
    SInt16 reserved14 { 0 };      // neither streamed nor swapped
    SInt32 reservedLongs[9] {};   // streamed as 16-bit values
    SInt16 reserved52 { 0 };
    SInt16 lamination { 0 };
    SInt16 gamma { 0 };
    myUpdColorAdjustInfo colorAdjust;
    SInt16 printParam1 { 0 };
    SInt16 mirror { 0 };
    SInt16 printParam0 { 0 };
    myCocoaImageColorAdjustInfo cocoaColor; // not 4-aligned; the floats stay in host order in files
    UInt8 reserved[9060] {};
    SInt16 reservedTail { 0 };    // not streamed
};

struct tShinkoPrinterSettings {
    myUpdColorAdjustInfo colorAdjust;
    SInt16 printMode { 0 };       // 1 or 2
    SInt16 matte { 0 };           // -25 to 25; never swapped
    UInt8 reserved[254] {};       // not streamed
};

struct tNoritsuPrinterSettings {
    myUpdColorAdjustInfo colorAdjust;
    UInt8 reserved[512] {};
};
// The Olmec OP800 record has the Noritsu record's layout.
using tOlmecOP800PrinterSettings = tNoritsuPrinterSettings;

struct tDNPPrinterSettings {
    SInt16 sharpness { 0 };       // popup items
    SInt16 resolution { 0 };
    myCocoaImageColorAdjustInfo cocoaColor;
    SInt16 lamination { 0 };
    UInt8 reserved[254] {};
};

#pragma pack(pop)

static_assert(sizeof(myValueRec) == 12);
static_assert(sizeof(myUpdColorAdjustInfo) == 122 && offsetof(myUpdColorAdjustInfo, printQty) == 108
              && offsetof(myUpdColorAdjustInfo, useLaminationType) == 120);
static_assert(sizeof(myUpdColorAdjustInfo2) == 1224 && offsetof(myUpdColorAdjustInfo2, red) == 4
              && offsetof(myUpdColorAdjustInfo2, printQty) == 112
              && offsetof(myUpdColorAdjustInfo2, useLaminationType) == 124
              && offsetof(myUpdColorAdjustInfo2, cocoaColor) == 126 && offsetof(myUpdColorAdjustInfo2, reserved) == 1174);
static_assert(sizeof(KodakSettings) == 32 && offsetof(KodakSettings, sharpness) == 10
              && offsetof(KodakSettings, reserved18) == 18 && offsetof(KodakSettings, reserved24) == 24
              && offsetof(KodakSettings, reserved28) == 28);
static_assert(sizeof(myFujiColorAdjustInfo) == 282 && offsetof(myFujiColorAdjustInfo, values) == 6
              && offsetof(myFujiColorAdjustInfo, noisSwitch) == 150 && offsetof(myFujiColorAdjustInfo, reserved) == 154);
static_assert(sizeof(tMitsubishiSettings) == 10296 && offsetof(tMitsubishiSettings, reservedLongs) == 16
              && offsetof(tMitsubishiSettings, reserved52) == 52 && offsetof(tMitsubishiSettings, gamma) == 56
              && offsetof(tMitsubishiSettings, colorAdjust) == 58 && offsetof(tMitsubishiSettings, printParam1) == 180
              && offsetof(tMitsubishiSettings, cocoaColor) == 186 && offsetof(tMitsubishiSettings, reserved) == 1234
              && offsetof(tMitsubishiSettings, reservedTail) == 10294);
static_assert(sizeof(tShinkoPrinterSettings) == 380 && offsetof(tShinkoPrinterSettings, printMode) == 122
              && offsetof(tShinkoPrinterSettings, matte) == 124);
static_assert(sizeof(tNoritsuPrinterSettings) == 634 && offsetof(tNoritsuPrinterSettings, reserved) == 122);
static_assert(sizeof(tDNPPrinterSettings) == 1308 && offsetof(tDNPPrinterSettings, cocoaColor) == 4
              && offsetof(tDNPPrinterSettings, lamination) == 1052 && offsetof(tDNPPrinterSettings, reserved) == 1054);

// The value records of the colour adjustments by index (0 red ... 9 printQty).
inline constexpr myValueRec myUpdColorAdjustInfo::*kUpdValueRecords[10] = {
    &myUpdColorAdjustInfo::red,      &myUpdColorAdjustInfo::green,     &myUpdColorAdjustInfo::blue,
    &myUpdColorAdjustInfo::dark,     &myUpdColorAdjustInfo::light,     &myUpdColorAdjustInfo::sharpness,
    &myUpdColorAdjustInfo::gamma,    &myUpdColorAdjustInfo::lamination, &myUpdColorAdjustInfo::reserved1,
    &myUpdColorAdjustInfo::printQty,
};
inline constexpr myValueRec myUpdColorAdjustInfo2::*kUpd2ValueRecords[10] = {
    &myUpdColorAdjustInfo2::red,      &myUpdColorAdjustInfo2::green,     &myUpdColorAdjustInfo2::blue,
    &myUpdColorAdjustInfo2::dark,     &myUpdColorAdjustInfo2::light,     &myUpdColorAdjustInfo2::sharpness,
    &myUpdColorAdjustInfo2::gamma,    &myUpdColorAdjustInfo2::lamination, &myUpdColorAdjustInfo2::reserved1,
    &myUpdColorAdjustInfo2::printQty,
};

// The factory ranges (current value, minimum, maximum).
inline constexpr myValueRec cgRange0toPlus2 { 0, 0, 2 };
inline constexpr myValueRec cgRange0toPlus3 { 0, 0, 3 };
inline constexpr myValueRec cgRange0toPlus4 { 0, 0, 4 };
inline constexpr myValueRec cgRange0toPlus4x { 1, 0, 4 };
inline constexpr myValueRec cgRange0toPlus7 { 0, 0, 7 };
inline constexpr myValueRec cgRange0toPlus14 { 0, 0, 14 };
inline constexpr myValueRec cgRange0toPlus512 { 256, 0, 512 };
inline constexpr myValueRec cgRange1toPlus9 { 1, 1, 9 };
inline constexpr myValueRec cgRange1toPlus50 { 1, 1, 50 };
inline constexpr myValueRec cgRange1toPlus100 { 1, 1, 100 };
inline constexpr myValueRec cgRange50toPlus150 { 100, 50, 150 };
inline constexpr myValueRec cgRangeMinus7toPlus7 { 0, -7, 7 };
inline constexpr myValueRec cgRangeMinus9toPlus9 { 0, -9, 9 };
inline constexpr myValueRec cgRangeMinus32toPlus32 { 0, -32, 32 };
inline constexpr myValueRec cgRangeMinus70toPlus70 { 0, -70, 70 };
inline constexpr myValueRec cgRangeMinus100toPlus50 { 0, -100, 50 };
inline constexpr myValueRec cgRangeNotUsed { 0, 0, 0 };
