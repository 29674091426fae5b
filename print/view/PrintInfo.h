#pragma once
// The printer information that goes with a page described in XML: the
// current printer, the canvas's resolution and switches, and the printer
// model's settings records, copied in host byte order. TPrintView fills it
// (GetMyPrintCenterVariables) and writes it as the property list
// "printInfo.plist" of the documents folder (WritePrintCenterDictonaryFile).

#include "printers/MediaPrefs.h"
#include "printers/settings/PrinterSettingsRecords.h"

#include "base/MacTypes.h"

#include <cstddef>

class PlistValue;

#pragma pack(push, 2)
struct tPrintInfoStruct {
    SInt16 printer { 0 };            // the current printer type
    SInt16 resolution { 0 };         // dpi of the canvas's template information
    SInt16 isMirror { 0 };
    SInt16 isColor { 0 };
    SInt16 mediaTypeMustMatch { 0 }; // of the printing preferences
    SInt16 useColorSettings { 1 };
    SInt16 printQuantity { 1 };      // of the print in progress, at least 1
    SInt16 useDualBuffer { 0 };
    UInt32 dataSize { 0 };
    UInt32 dataType { 2 };           // the spooler's data kind for the printer type
    myUpdColorAdjustInfo2 sonySettings;       // Sony types
    myUpdColorAdjustInfo2 kodakSettings;      // types 5-7: the Kodak 86xx colour record
    KodakSettings kodakPrinterSettings;       // types 5-7
    myFujiColorAdjustInfo fujiSettings;       // types 12, 13, 19, 20
    tMediaTypePref mediaRecord;               // the canvas's media record
    tMitsubishiSettings mitsubishiSettings;   // the Mitsubishi models
    tShinkoPrinterSettings shinkoSettings;    // types 15, 16, 40
};
#pragma pack(pop)
static_assert(offsetof(tPrintInfoStruct, dataSize) == 16 && offsetof(tPrintInfoStruct, sonySettings) == 24
              && offsetof(tPrintInfoStruct, kodakPrinterSettings) == 2472
              && offsetof(tPrintInfoStruct, fujiSettings) == 2504 && offsetof(tPrintInfoStruct, mediaRecord) == 2786
              && offsetof(tPrintInfoStruct, mitsubishiSettings) == 2920
              && offsetof(tPrintInfoStruct, shinkoSettings) == 13216 && sizeof(tPrintInfoStruct) == 13596);

// The spooler's data kind of a printer type: 32 for types 5, 6 and 33; 4 for
// 23, 32, 36 and 44; 1 for 30; 2 for every other type.
UInt32 PrintInfoDataType(short printerType);

// What a processor job's printer settings carry beside the record: the
// output size in pixels and the printer model's colour block.
struct tPrintJobOutputInfo {
    SInt16 width { 0 };
    SInt16 height { 0 };
    myCocoaImageColorAdjustInfo colorAdjust;
};

// The property list of the record: the 16-bit fields and the two 32-bit
// fields as numbers, and the dictionaries "sonyPrintSettings",
// "kodakPrintSettings", "mitsubishiSettings", "mediaSettings" and
// "shinkoSettings". With `output`, also "width" and "height" and the colour
// block's first ten values as "colorAdjustSettings".
PlistValue PrintInfoDictionary(const tPrintInfoStruct& info, const tPrintJobOutputInfo* output = nullptr);
