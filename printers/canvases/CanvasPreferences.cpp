// The printer and canvas preferences in the preferences store: the canvas
// tables (one array of 40 canvas streams per printer type, and the legacy
// file's canvas resources), the current printer and canvas
// ("generalDefaultsPref"), the use-printer flags ("usePrinterDefaultsPref"),
// the dump's "outputCanvases" and the factory steps of the printers'
// canvases.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/FactoryCanvases.h"
#include "printers/canvases/PrinterTypes.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStream_AC.h"
#include "framework/Window.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

constexpr unsigned long kPreviewWindowID = MakeOSType("prev");

// The gate to the tables for most functions here: canvas numbers count from 1, so 1 gives element
// 0 and 40 gives element 39, while 0, 41 or a type without a table give null. Callers take null as
// nothing to do.
tNewCanvasSizesVersion14* Canvas(short type, short canvas)
{
    if (!HasCanvasTable(type) || canvas < 1 || canvas > kCanvasesPerTable)
        return nullptr;
    return &getThePrinterCanvas(type)[canvas - 1];
}

// Overwrites the listed fields one by one; whatever else the record holds keeps its value, so this
// is no full reset of a canvas.
void SetGenericCanvas(short type, short canvas, const tGenericCanvasValues& values)
{
    tNewCanvasSizesVersion14* record = Canvas(type, canvas);
    if (!record)
        return;
    templateInfo& info = record->templateInfo;
    CopyCanvasString(record->name, values.name);
    record->useCanvas = values.useCanvas;
    record->canvasType = values.canvasType;
    record->isMirror = values.isMirror;
    record->isColorPrint = values.isColorPrint;
    CopyCanvasString(info.templateName, values.templateName);
    info.templateType = values.templateType;
    info.dpi = values.dpi;
    info.templateFile.vRefNum = values.templateFileVRefNum;
    info.templateFile.parID = values.templateFileParID;
    // Copies as many bytes as the record's name field has, whatever the length of the name, so the
    // source field must be at least that large.
    std::memcpy(info.templateFile.name, values.templateFileName, sizeof info.templateFile.name);
    info.minNumOfMarkedRequired = values.minNumOfMarkedRequired;
    info.numOfRows = values.numOfRows;
    info.numOfCols = values.numOfCols;
    info.templateMode1 = values.templateMode1;
    info.doMultiplePages = values.doMultiplePages;
    info.imageBoxOrientationOnPage = values.imageBoxOrientationOnPage;
    info.repeatFiles = values.repeatFiles;
}

// ---- The legacy file's canvas record ----

void SwapLegacyCanvas(void* record)
{
    // Registered for both directions below: swapping the bytes a second time restores the first
    // order, so one function serves reading and writing.
    swapCanvasPrefs(static_cast<tNewCanvasSizesVersion14*>(record));
}

// Fills two buffers of the caller: `record` must have room for kCanvasRecordSize bytes, `name` for
// a Pascal string. With an invalid type or number both stay untouched, so the caller cannot tell
// from a result that nothing was copied.
void CopyFromCanvas(short type, short canvas, void* record, unsigned char* name)
{
    const tNewCanvasSizesVersion14* from = Canvas(type, canvas);
    if (!from)
        return;
    std::memcpy(record, static_cast<const void*>(from), kCanvasRecordSize);
    // The first byte is the length, and it is copied too: a name of 5 characters takes 6 bytes.
    std::memcpy(name, from->name, std::size_t(from->name[0]) + 1);
}

void CopyToCanvas(void* table, short canvas, const void* record)
{
    // The range is tested here again because the table arrives as a bare pointer, without the
    // printer type that Canvas() needs.
    if (!table || canvas < 1 || canvas > kCanvasesPerTable)
        return;
    // `record` is untyped memory that need not be aligned for the struct, so its bytes go into a
    // local record before any field is used.
    tNewCanvasSizesVersion14 from;
    std::memcpy(static_cast<void*>(&from), record, kCanvasRecordSize);
    CopyToCurrentCanvasStructFromVersion14(&static_cast<tNewCanvasSizesVersion14*>(table)[canvas - 1], &from);
}

// ---- "generalDefaultsPref": the printer type and the chooser's item ----

void WriteGeneralDefaults(CStream_AC* stream)
{
    // The stream gets two bare integers without names, so ReadGeneralDefaults must read them in
    // this same order: type, then item.
    stream->WriteInteger(gPrinterType);
    stream->WriteInteger(gCanvasSize);
}

// Not read at all while the preview window is open. The stored item number
// becomes the current canvas number as the table index of that item.
void ReadGeneralDefaults(CStream_AC* stream)
{
    // Leaving here keeps the printer type and canvas that the open preview is working with.
    if (FindWindowWithIdentifier(kPreviewWindowID))
        return;
    const short type = stream->ReadInteger();
    const short item = stream->ReadInteger();
    gPrinterType = type;
    gCanvasSize = item;
    // An index of 0 means that the item has no canvas; the current canvas number then stays as it
    // was, although type and item have already been taken over.
    if (const short index = getCanvasIndexFromItem(type, item))
        setCurrentCanvasNumber(index);
}

// ---- Factory steps ----

void SetCurrentPrinterTypeIfUnset(short)
{
    // Acts only while no printer is chosen, so running the factory steps again does not replace
    // the operator's choice.
    if (getMyPrinterType() == kNoPrinterType)
        setMyPrinterType(kSony8800PrinterType);
}

void SetUsePrinterFlags(short last)
{
    // `last` is included: 2 sets the flags 0, 1 and 2. The second test stops at the end of the
    // array when `last` is larger, a negative `last` sets nothing, and flags above `last` are not
    // cleared.
    for (short type = 0; type <= last && type < kUsePrinterFlagCount; ++type)
        gUsePrinter[type] = 1;
}

// Pairs a factory function with the name it is registered under. The name is plain text, so
// renaming the function does not rename the step.
struct tNamedStep {
    const char* name;
    tFactoryFunction function;
};

// Steps are registered in this order. Each function must accept a short; those that take no
// argument are wrapped in a lambda that drops it, while the ones listed directly make use of it or
// ignore it themselves.
const tNamedStep kFactorySteps[] = {
    { "setCurrentPrinterTypeIfUnset", SetCurrentPrinterTypeIfUnset },
    { "setUsePrinterFlags", SetUsePrinterFlags },
    { "doSony8800FactorySettings", [](short) { doSony8800FactorySettings(); } },
    { "doSony5500FactorySettings", [](short) { doSony5500FactorySettings(); } },
    { "doSony1500FactorySettings", [](short) { doSony1500FactorySettings(); } },
    { "doFloppyWriteFactorySettings", [](short) { doFloppyWriteFactorySettings(); } },
    { "doKodak8600XLSFactorySettings", [](short) { doKodak8600XLSFactorySettings(); } },
    { "doKodakDS8650FactorySettings", [](short) { doKodakDS8650FactorySettings(); } },
    { "doKodakDS8657FactorySettings", [](short) { doKodakDS8657FactorySettings(); } },
    { "doOSPrintCenterFactorySettings", [](short) { doOSPrintCenterFactorySettings(); } },
    { "doSonyR150FactorySettings", [](short) { doSonyR150FactorySettings(); } },
    { "doSony8800dpi300FactorySettings", [](short) { doSony8800dpi300FactorySettings(); } },
    { "doMitsubishi9000FactorySettings", [](short) { doMitsubishi9000FactorySettings(); } },
    { "doPictrography3000FactorySettings", [](short) { doPictrography3000FactorySettings(); } },
    { "doPictrography4000FactorySettings", [](short) { doPictrography4000FactorySettings(); } },
    { "doCHCS1245FactorySettings", [](short) { doCHCS1245FactorySettings(); } },
    { "doCHCS9045FactorySettings", [](short) { doCHCS9045FactorySettings(); } },
    { "doPrint2FileFactorySettings", [](short) { doPrint2FileFactorySettings(); } },
    { "doSonyD50FactorySettings", [](short) { doSonyD50FactorySettings(); } },
    { "doFujiNC600FactorySettings", [](short) { doFujiNC600FactorySettings(); } },
    { "doPictrography3500FactorySettings", [](short) { doPictrography3500FactorySettings(); } },
    { "doSonyR100FactorySettings", [](short) { doSonyR100FactorySettings(); } },
    { "doCDWriteFactorySettings", [](short) { doCDWriteFactorySettings(); } },
    { "doMitsubishiFactorySettings", [](short) { doMitsubishiFactorySettings(); } },
    { "doKodak6800Settings", [](short) { doKodak6800Settings(); } },
    { "doPrintToFileSetFactorySettings", doPrintToFileSetFactorySettings },
    { "doKodak8500FactorySettings", [](short) { doKodak8500FactorySettings(); } },
    { "doNoritsuNetOrderFactorySettings", [](short) { doNoritsuNetOrderFactorySettings(); } },
    { "doMitsubishi9550FactorySettings", [](short) { doMitsubishi9550FactorySettings(); } },
    { "doMitsubishi3020FactorySettings", doMitsubishi3020FactorySettings },
    { "doKodak9810FactorySettings", [](short) { doKodak9810FactorySettings(); } },
    { "doSonyUPD75FactorySettings", [](short) { doSonyUPD75FactorySettings(); } },
    { "doSonyCX1FactorySettings", [](short) { doSonyCX1FactorySettings(); } },
    { "doCHCS2145FactorySettings", [](short) { doCHCS2145FactorySettings(); } },
    { "doSonyUPGR700FactorySettings", [](short) { doSonyUPGR700FactorySettings(); } },
    { "doMitsubishi9800FactorySettings", [](short) { doMitsubishi9800FactorySettings(); } },
    { "doSony2500FactorySettings", [](short) { doSony2500FactorySettings(); } },
    { "doSony2550FactorySettings", [](short) { doSony2550FactorySettings(); } },
    { "doSonyM55FactorySettings", [](short) { doSonyM55FactorySettings(); } },
};

} // namespace

// Hands the preference store everything it needs to reach the canvases through untyped pointers
// and functions, so the store does not have to know the record type. The canvas hooks look up
// their table at each call and keep no pointer into it.
void RegisterCanvasPreferenceGroups()
{
    tCanvasTables tables;
    // The type is tested first, so a printer without a canvas table answers null instead of being
    // passed to getThePrinterCanvas.
    tables.table = [](short type) -> void* { return HasCanvasTable(type) ? getThePrinterCanvas(type) : nullptr; };
    tables.tableSize = kCanvasRecordSize * kCanvasesPerTable;
    tables.tableByBase = [](short base) -> void* { return getLegacyCanvasTable(base); };
    tables.writeCanvas = [](CStream_AC* stream, short type, short canvas) {
        if (const tNewCanvasSizesVersion14* record = Canvas(type, canvas)) {
            // The stream code gets a copy, so writing cannot alter the live canvas.
            tNewCanvasSizesVersion14 copy = *record;
            TCanvasPrefs::WriteTo(stream, &copy, 1);
        }
    };
    tables.readCanvas = [](CStream_AC* stream, short type, short canvas) {
        // An invalid type or number reads nothing, just as writeCanvas writes nothing for it, so
        // both sides leave the stream at the same place.
        if (tNewCanvasSizesVersion14* record = Canvas(type, canvas))
            TCanvasPrefs::ReadFrom(stream, record, 1);
    };
    tables.setGenericCanvas = SetGenericCanvas;
    tables.setCanvasInUse = [](short type, short canvas, bool inUse) {
        if (tNewCanvasSizesVersion14* record = Canvas(type, canvas))
            record->useCanvas = inUse ? 1 : 0;
    };
    // This hook can only set the mark; clearing it goes through legacy.clearCanvasChanged below.
    tables.setCanvasChanged = [](short type) { setCanvasChanged(type, true); };
    tables.legacy.recordSize = kCanvasRecordSize;
    tables.legacy.swapFromHost = SwapLegacyCanvas;
    tables.legacy.swapToHost = SwapLegacyCanvas;
    tables.legacy.copyFromCanvas = CopyFromCanvas;
    tables.legacy.copyToCanvas = CopyToCanvas;
    tables.legacy.isCanvasChanged = isCanvasChanged;
    tables.legacy.clearCanvasChanged = [](short type) { setCanvasChanged(type, false); };
    RegisterCanvasTables(tables);

    // This group sets no record, because its values are separate globals and reading them has a
    // side effect: it also selects the current canvas.
    tPreferenceGroup general;
    general.name = "generalDefaults";
    general.key = kGeneralDefaultsPrefKey;
    general.writeTo = WriteGeneralDefaults;
    general.readFrom = ReadGeneralDefaults;
    RegisterPreferenceGroup(general);

    // The flags are one block of bytes, so this group also offers its address and size.
    tPreferenceGroup usePrinter;
    usePrinter.name = "gUsePrinter";
    usePrinter.key = kUsePrinterDefaultsPrefKey;
    usePrinter.record = [] { return static_cast<void*>(gUsePrinter); };
    usePrinter.recordSize = sizeof gUsePrinter;
    // The raw array is stored without a count. Reading takes the same sizeof, so a change in the
    // number of flags changes the stored layout.
    usePrinter.writeTo = [](CStream_AC* stream) { stream->WriteBytes(gUsePrinter, sizeof gUsePrinter); };
    usePrinter.readFrom = [](CStream_AC* stream) { stream->ReadBytes(gUsePrinter, sizeof gUsePrinter); };
    RegisterPreferenceGroup(usePrinter);

    RegisterPreferenceDumpConverter("outputCanvases", myConvertAllOutputCanvases);

    for (const tNamedStep& step : kFactorySteps)
        RegisterFactoryStep(step.name, step.function);
}
