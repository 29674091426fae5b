// The printer information of a page described in XML, and its property list
// "printInfo.plist" in the documents folder.

#include "print/view/PrintInfo.h"
#include "print/view/TPrintView.h"

#include "prefs/CurrentPrinter.h"
#include "print/PrintImageInfo.h"
#include "print/jobs/JobFileFormat.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "base/CStr255_AC.h"
#include "files/Folders.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QDir>
#include <QString>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Decides which types get the Mitsubishi record; for the others the block keeps its initial values
// and is still written to the property list.
bool isMitsubishiType(short printerType)
{
    switch (printerType) {
    case 11: case 23: case 31: case 32: case 36: case 43: case 44: case 47: case 53: case 56: case 57:
        return true;
    default:
        return false;
    }
}

// Both parameters share one type, so the size always fits the target. A null source leaves the
// target as it was, which lets the caller pass a settings lookup straight in. The bytes are copied
// raw, so a record must not hold anything that owns memory.
template <typename Record>
void copyRecord(Record& into, const Record* from)
{
    if (from)
        std::memcpy(static_cast<void*>(&into), static_cast<const void*>(from), sizeof(Record));
}

// Takes 64 bits so that the signed 16-bit fields and the unsigned 32-bit ones both keep their
// value.
void put(PlistValue& dictionary, const char* key, std::int64_t value)
{
    dictionary.insert(QString::fromLatin1(key), PlistValue::Integer(value));
}

// Paired by index with kUpd2ValueRecords: key i names the value that member pointer i selects.
// Reordering one without the other would write values under the wrong names.
constexpr const char* kValueKeys[] = { "red", "green", "blue", "dark", "light", "sharpness", "gamma", "lamination" };

PlistValue colourDictionary(const myUpdColorAdjustInfo2& record)
{
    PlistValue d = PlistValue::Dictionary();
    put(d, "version", record.version);
    put(d, "useThisSetting", record.useThisSetting);
    put(d, "useLaminationType", record.useLaminationType);
    for (int i = 0; i < 8; ++i)
        put(d, kValueKeys[i], (record.*kUpd2ValueRecords[i]).curVal);
    // The print quantity stands outside the eight paired records and is added by name.
    put(d, "printQty", record.printQty.curVal);
    return d;
}

// Paired by index with kUpdValueRecords. The prefix matters because putColorAdjust writes into the
// same dictionary as the printer's own values: the Mitsubishi dictionary already has "sharpness",
// "gamma" and "lamination", which unprefixed keys would collide with.
constexpr const char* kColorAdjustKeys[] = { "colorAdjustRed",       "colorAdjustGreen", "colorAdjustBlue",
                                             "colorAdjustDark",      "colorAdjustLight", "colorAdjustSharpness",
                                             "colorAdjustGamma",     "colorAdjustLamination" };

// The embedded colour adjustment: value records 0-7 and the print quantity.
void putColorAdjust(PlistValue& d, const myUpdColorAdjustInfo& adjust)
{
    for (int i = 0; i < 8; ++i)
        put(d, kColorAdjustKeys[i], (adjust.*kUpdValueRecords[i]).curVal);
    put(d, "printQty", adjust.printQty.curVal);
}

// The Mitsubishi record has no adjustment curve, contrast or colour
// conversion: those keys are written as 0.
PlistValue mitsubishiDictionary(const tMitsubishiSettings& record)
{
    PlistValue d = PlistValue::Dictionary();
    put(d, "numOfCopies", record.copies);
    put(d, "density", record.density);
    put(d, "sharpness", record.sharpness);
    put(d, "coefficient", record.coefficient);
    put(d, "offset", record.offset);
    put(d, "printingMode", record.printMode);
    put(d, "adjustCurve", 0);
    put(d, "lamination", record.lamination);
    put(d, "gamma", record.gamma);
    put(d, "contrast", 0);
    put(d, "mirror", record.mirror);
    put(d, "colorConversion", 0);
    // Adds its keys flat, beside the ones above, not as a nested dictionary; a new key here must
    // differ from those of putColorAdjust.
    putColorAdjust(d, record.colorAdjust);
    return d;
}

PlistValue mediaDictionary(const tMediaTypePref& record)
{
    PlistValue d = PlistValue::Dictionary();
    put(d, "turnOn", record.turnOn);
    put(d, "mediaType", record.mediaType);
    put(d, "cutInHalf", record.cutInHalf);
    put(d, "orientation", record.orientation);
    put(d, "surfaceIndex", record.surfaceIndex);
    put(d, "ribbonType", record.ribbonType);
    put(d, "resizeMethod", record.resizeMethod);
    put(d, "printMode", record.printMode);
    return d;
}

PlistValue shinkoDictionary(const tShinkoPrinterSettings& record)
{
    PlistValue d = PlistValue::Dictionary();
    putColorAdjust(d, record.colorAdjust);
    put(d, "matteLevel", record.matte);
    put(d, "printMode", record.printMode);
    return d;
}

// The first ten values of a Core Image colour block, in the block's order.
PlistValue cocoaColorDictionary(const myCocoaImageColorAdjustInfo& color)
{
    // These values are floats and go in as reals, whereas put would cut them to whole numbers: 0.5
    // would become 0.
    const std::pair<const char*, float> values[] = {
        { "colorAdjustSaturation", color.saturation }, { "colorAdjustBrightness", color.brightness },
        { "colorAdjustContrast", color.contrast },     { "colorAdjustRed", color.red },
        { "colorAdjustGreen", color.green },           { "colorAdjustBlue", color.blue },
        { "colorAdjustSharpness", color.sharpness },   { "colorAdjustGamma", color.gamma },
        { "colorAdjustExposure", color.exposure },     { "colorAdjustHue", color.hue },
    };
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : values)
        d.insert(QString::fromLatin1(key), PlistValue::Real(value));
    return d;
}

} // namespace

// A printer type without a case of its own gets 2, so a new type that needs another data kind has
// to be added here.
UInt32 PrintInfoDataType(short printerType)
{
    switch (printerType) {
    case 5: case 6: case 33: return 32;
    case 23: case 32: case 36: case 44: return 4;
    case 30: return 1;
    default: return 2;
    }
}

// The settings dictionaries are written for every printer type, so a reader must pick the one that
// fits "printer"; the others hold just their initial values. The record's kodakPrinterSettings and
// fujiSettings have no dictionary and travel only in the record itself.
PlistValue PrintInfoDictionary(const tPrintInfoStruct& info, const tPrintJobOutputInfo* output)
{
    PlistValue root = PlistValue::Dictionary();
    put(root, "printer", info.printer);
    // Without `output` the size keys are left out altogether, not written as 0, and so is
    // "colorAdjustSettings" below.
    if (output) {
        put(root, "width", output->width);
        put(root, "height", output->height);
    }
    put(root, "resolution", info.resolution);
    put(root, "isMirror", info.isMirror);
    put(root, "isColor", info.isColor);
    put(root, "mediaTypeMustMatch", info.mediaTypeMustMatch);
    put(root, "useColorSettings", info.useColorSettings);
    put(root, "printQuantity", info.printQuantity);
    put(root, "useDualBuffer", info.useDualBuffer);
    put(root, "dataSize", info.dataSize);
    put(root, "dataType", info.dataType);
    root.insert(QStringLiteral("sonyPrintSettings"), colourDictionary(info.sonySettings));
    root.insert(QStringLiteral("kodakPrintSettings"), colourDictionary(info.kodakSettings));
    root.insert(QStringLiteral("mitsubishiSettings"), mitsubishiDictionary(info.mitsubishiSettings));
    root.insert(QStringLiteral("mediaSettings"), mediaDictionary(info.mediaRecord));
    root.insert(QStringLiteral("shinkoSettings"), shinkoDictionary(info.shinkoSettings));
    if (output)
        root.insert(QStringLiteral("colorAdjustSettings"), cocoaColorDictionary(output->colorAdjust));
    return root;
}

// Resets the record, fills the general fields, then copies the settings blocks that the current
// printer type calls for. The type tests are independent of each other, so one type can fill
// several blocks. A null `info` does nothing; a null canvas is allowed.
void TPrintView::GetMyPrintCenterVariables(tNewCanvasSizesVersion14* canvas, tPrintInfoStruct* info)
{
    if (!info)
        return;
    // The blocks a printer type does not fill stay zero.
    *info = tPrintInfoStruct {};
    const short type = getMyPrinterType();
    info->printer = type;
    // Without a canvas the resolution and both switches stay 0, and the media record further down
    // is not looked up.
    if (canvas) {
        info->resolution = canvas->templateInfo.dpi;
        info->isMirror = canvas->isMirror;
        info->isColor = canvas->isColorPrint;
    }
    info->mediaTypeMustMatch = getMyPrintingPrefs()->mediaTypeMustMatch;
    info->useColorSettings = 1;
    // Starts at 1 in case the call leaves it alone, and anything below 1 is raised: 0 becomes 1,
    // while 3 stays 3.
    short quantity = 1;
    getPrintImageInfoDoPrintQuantity(&quantity);
    info->printQuantity = quantity < 1 ? 1 : quantity;
    info->useDualBuffer = 0;
    info->dataSize = 0;
    info->dataType = PrintInfoDataType(type);

    // Called for every type; when it answers null the block keeps its initial values.
    copyRecord(info->sonySettings, sonyColorRecordOfType(type));
    // These types have two separate records: the colour values and the printer's own settings.
    if (type >= 5 && type <= 7) {
        copyRecord(info->kodakSettings, getMyKodak86xxPrinterPrefs());
        copyRecord(info->kodakPrinterSettings, getMyKodakPrinterPrefs());
    }
    if (type == 12 || type == 13 || type == 19 || type == 20)
        copyRecord(info->fujiSettings, getMyFujiPrinterPrefs(type));
    if (canvas && PrinterTypeHasMediaRecord(type)) {
        // The canvas is matched by name, and its number among the printer's canvases is the index
        // into the media entries. The bounds keep the index inside the array and shut out entry 0,
        // so a number of 0 or less copies nothing.
        const short number = findCanvasNameInPrinterCanvases(type, CStr255_AC(canvas->name));
        const tDefaultMediaTypePref* set = getMyMediaPrefsForPrinterType(type);
        if (set && number > 0 && number < kMediaEntryCount)
            info->mediaRecord = set->entries[number];
    }
    if (isMitsubishiType(type))
        copyRecord(info->mitsubishiSettings, getMyMitsubishiPrinterPrefsForType(type));
    if (type == 15 || type == 16 || type == 40)
        copyRecord(info->shinkoSettings, getMyShinkoPrinterPrefsForType(type));
}

// Describes the current printer, whichever canvas is passed. False means the folder or the file
// could not be made, and the reason is logged.
bool TPrintView::WritePrintCenterDictonaryFile(tNewCanvasSizesVersion14* canvas)
{
    tPrintInfoStruct info;
    GetMyPrintCenterVariables(canvas, &info);
    const std::string folder = StandardFolderPath(kDocumentsFolderType);
    // mkpath also succeeds when the folder is already there, so only a real failure ends here.
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        NSLog("printInfo.plist: the folder %s could not be made", folder.c_str());
        return false;
    }
    const std::string path = folder + "/printInfo.plist";
    QString error;
    // No output information is passed, so this file carries neither "width" and "height" nor
    // "colorAdjustSettings". Mode 0644 lets the owner write and everyone else read.
    if (!PrintInfoDictionary(info).WriteFile(path, 0644, &error)) {
        NSLog("printInfo.plist could not be written: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}
