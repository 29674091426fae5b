/*
 * Adds to the base print handler what differs between printer models: the numbers that identify
 * the model and its resolution, and the colour record a job gets. An InitializePrinterSettings
 * calls its parent before it sets numbers of its own, so the most derived class has the last word.
 * GetPrintSettings starts from the base's settings object and, for Sony and Fuji, attaches a
 * pointer to a shared settings record, while Kodak attaches none. Lamination takes a separate
 * path, into the print-image-info record.
 */
#include "print/handlers/ModelPrintHandlers.h"

#include "print/PrintImageInfo.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/PrinterSettingsRecords.h"
#include "printers/settings/SonyPrinterSettings.h"

#include <cstring>

// One instance serves all Sony handlers: SetColorSettingsForPrinter overwrites it and answers its
// address, so a result holds only until the next call.
mySonyColorInfo gMySonyColorInfo;

namespace {

// Call this after the parent's InitializePrinterSettings: the parent may have set the same fields,
// and the last call wins.
void setModel(TVorlPrintHandler& handler, short model, short resolution, short family)
{
    handler.fPrinterModel = model;
    handler.fResolution = resolution;
    handler.fPrinterFamily = family;
}

// The base settings with a Sony colour-adjust record and its switch.
tPrintSettings* withSonyRecord(tPrintSettings* settings, myUpdColorAdjustInfo2& record)
{
    // The switch is copied now, but the record is passed by address, so it must outlive the
    // settings and later changes to its values show through the pointer.
    settings->useColorSettings = UInt8(record.useThisSetting);
    settings->colorSettings = &record;
    return settings;
}

tPrintSettings* withFujiRecord(tPrintSettings* settings, myFujiColorAdjustInfo* record)
{
    // Without a record the switch is 0 as well, so the settings never ask for a record that is not
    // there.
    settings->useColorSettings = record ? UInt8(record->useSettings) : 0;
    settings->colorSettings = record;
    return settings;
}

// The canvas is read when this is called, so a Fuji handler needs its fCanvas before
// InitializePrinterSettings; a canvas set later does not change the resolution.
short fujiResolution(const tNewCanvasSizesVersion14* canvas)
{
    return canvas ? canvas->templateInfo.dpi : 200;
}

} // namespace

// ---- Sony --------------------------------------------------------------------------

void TSonyPrintHandler::InitializePrinterSettings()
{
    TVorlPrintHandler::InitializePrinterSettings();
}

void* TSonyPrintHandler::SetColorSettingsForPrinter(void* values)
{
    // With no values, the colours and lamination of the previous call stay in force.
    if (!values)
        return nullptr;
    // The ten value records of the colour-adjust record (12 bytes each, the
    // current value first), then the 16-bit lamination type.
    const auto* bytes = static_cast<const unsigned char*>(values);
    // Value n starts at byte 12 * n, so light, index 4, is read at byte 48. The memcpy puts no
    // alignment demand on `values`. The 32-bit number is cut to 16 bits, so it has to fit -32768
    // to 32767.
    auto valueAt = [bytes](int index) {
        SInt32 value = 0;
        std::memcpy(&value, bytes + 12 * index, sizeof value);
        return SInt16(value);
    };
    gMySonyColorInfo.red = valueAt(0);
    gMySonyColorInfo.green = valueAt(1);
    gMySonyColorInfo.blue = valueAt(2);
    gMySonyColorInfo.dark = valueAt(3);
    gMySonyColorInfo.light = valueAt(4);
    gMySonyColorInfo.sharpness = valueAt(5);
    gMySonyColorInfo.gamma = valueAt(6);
    SInt16 laminationType = 0;
    // The type lies at byte 120, behind the ten records, so `values` must reach at least 122
    // bytes.
    std::memcpy(&laminationType, bytes + 12 * 10, sizeof laminationType);
    // Types 0 and 1 give 0 here and type 2 gives 1; the type itself is kept as read.
    gMySonyColorInfo.doLaminate = laminationType > 1 ? 1 : 0;
    gMySonyColorInfo.laminationType = laminationType;
    setPrintImageInfoDoLaminateImage(gMySonyColorInfo.doLaminate);
    setPrintImageInfoLaminationType(laminationType);
    return &gMySonyColorInfo;
}

void TSony8800PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    setModel(*this, 1, 150, 1);
}

tPrintSettings* TSony8800PrintHandler::GetPrintSettings()
{
    return withSonyRecord(TVorlPrintHandler::GetPrintSettings(), gCurUpd8800ColorAdjSettings);
}

void TSony8800dpi300PrintHandler::InitializePrinterSettings()
{
    TSony8800PrintHandler::InitializePrinterSettings();
    // The parent has just set 150 dpi, so this must come second. The colour record remains the
    // 8800's, through the inherited GetPrintSettings.
    setModel(*this, 1, 300, 1);
}

void TSony5500PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    setModel(*this, 2, 300, 1);
}

tPrintSettings* TSony5500PrintHandler::GetPrintSettings()
{
    return withSonyRecord(TVorlPrintHandler::GetPrintSettings(), gCurUpd5500ColorAdjSettings);
}

void TSony1500PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    setModel(*this, 3, 0, 1);
}

void TSonyD50PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    setModel(*this, 8, 282, 1);
}

tPrintSettings* TSonyD50PrintHandler::GetPrintSettings()
{
    return withSonyRecord(TVorlPrintHandler::GetPrintSettings(), gCurUpd50ColorAdjSettings);
}

void TSonyDR100PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    setModel(*this, 24, 334, 1);
}

tPrintSettings* TSonyDR100PrintHandler::GetPrintSettings()
{
    return withSonyRecord(TVorlPrintHandler::GetPrintSettings(), gCurUpdR100ColorAdjSettings);
}

void TSonyDR150PrintHandler::InitializePrinterSettings()
{
    TSonyPrintHandler::InitializePrinterSettings();
    // These are the same three numbers as the DR100's; within these handlers the two models differ
    // only in the colour record they attach.
    setModel(*this, 24, 334, 1);
}

tPrintSettings* TSonyDR150PrintHandler::GetPrintSettings()
{
    return withSonyRecord(TVorlPrintHandler::GetPrintSettings(), gCurUpdR150ColorAdjSettings);
}

// ---- Kodak -------------------------------------------------------------------------

void TKodakPrintHandler::InitializePrinterSettings()
{
    TVorlPrintHandler::InitializePrinterSettings();
}

// Asking for the settings also stores the lamination, so each call replaces what the
// print-image-info record held with the current Kodak switch.
tPrintSettings* TKodakPrintHandler::GetPrintSettings()
{
    tPrintSettings* settings = TVorlPrintHandler::GetPrintSettings();
    settings->useColorSettings = 1;
    settings->colorSettings = nullptr;
    const short laminate = getMyKodakPrinterPrefs()->laminate;
    // One number serves as both switch and type, whereas the Sony handler derives the switch from
    // the type.
    setPrintImageInfoDoLaminateImage(laminate);
    setPrintImageInfoLaminationType(laminate);
    return settings;
}

void TKodakXLS8600PrintHandler::InitializePrinterSettings()
{
    TKodakPrintHandler::InitializePrinterSettings();
    setModel(*this, 10, 300, 3);
}

void TKodakDS8650PrintHandler::InitializePrinterSettings()
{
    TKodakPrintHandler::InitializePrinterSettings();
    setModel(*this, 11, 300, 3);
}

void TKodakDS8657PrintHandler::InitializePrinterSettings()
{
    TKodakPrintHandler::InitializePrinterSettings();
    setModel(*this, 12, 300, 3);
}

// ---- Fuji --------------------------------------------------------------------------

void TFujiPrintHandler::InitializePrinterSettings()
{
    TVorlPrintHandler::InitializePrinterSettings();
}

void* TFujiPrintHandler::SetColorSettingsForPrinter(void* values)
{
    return values;
}

void TFuji3000PrintHandler::InitializePrinterSettings()
{
    TFujiPrintHandler::InitializePrinterSettings();
    setModel(*this, 20, fujiResolution(fCanvas), 2);
}

tPrintSettings* TFuji3000PrintHandler::GetPrintSettings()
{
    return withFujiRecord(TVorlPrintHandler::GetPrintSettings(), getMyFujiPrinterPrefs(12));
}

void TFuji4000PrintHandler::InitializePrinterSettings()
{
    TFujiPrintHandler::InitializePrinterSettings();
    setModel(*this, 21, fujiResolution(fCanvas), 2);
}

tPrintSettings* TFuji4000PrintHandler::GetPrintSettings()
{
    return withFujiRecord(TVorlPrintHandler::GetPrintSettings(), getMyFujiPrinterPrefs(13));
}

// ---- The system printer ------------------------------------------------------------

void TChooserPrintHandler::InitializePrinterSettings()
{
    TVorlPrintHandler::InitializePrinterSettings();
    // The family is not set here and stays as the base left it.
    fPrinterModel = kChooserPrinterModel;
    fResolution = 300;
}
