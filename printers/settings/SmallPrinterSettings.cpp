/*
 * Keeps the Shinko, Noritsu and Olmec records as globals and gives access to them, resets them and
 * streams them. The accessors return the addresses of those globals, so panels and stream objects
 * work on the same data. The stream objects hold no settings of their own: writing reads a global
 * and reading overwrites it. Each reader must take its fields in exactly the order its writer puts
 * them.
 */
#include "printers/settings/SmallPrinterSettings.h"

#include "base/CStream_AC.h"

#include <cstring>

tShinkoPrinterSettings gShinko1245Settings;
tShinkoPrinterSettings gShinko9045Settings;
tShinkoPrinterSettings gShinko2145Settings;
tNoritsuPrinterSettings gNoritsuSettings;
tOlmecOP800PrinterSettings gOlmecOP800Settings;

namespace {

// The value records a Shinko stream carries, between printMode and matte.
constexpr int kShinkoStreamedRecords[] = { 0, 1, 2, 3, 4, 6, 9 };

// Goes through a table of member pointers; `index` is not checked and must lie within it.
myValueRec& ValueRecord(myUpdColorAdjustInfo& info, int index) { return info.*kUpdValueRecords[index]; }

// Zeroes the whole record, then sets one copy. `colorAdjust` must point into `record`, and the
// clearing must come first or it would wipe the copy count. The constant true lets callers chain
// the call.
bool ClearWithCopies(myUpdColorAdjustInfo* colorAdjust, void* record, std::size_t size)
{
    std::memset(record, 0, size);
    colorAdjust->printQty.curVal = 1;
    return true;
}

void WriteNoritsuLayout(CStream_AC* stream, const tNoritsuPrinterSettings& r)
{
    // The stream form of the colour adjustment takes 122 bytes, which the 512 reserved ones bring
    // to 634.
    TUpdColorAdjustInfoObject::WriteToUpdColorAdjustInfo(stream, r.colorAdjust);
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void ReadNoritsuLayout(CStream_AC* stream, tNoritsuPrinterSettings& r)
{
    TUpdColorAdjustInfoObject::ReadFromUpdColorAdjustInfo(stream, r.colorAdjust);
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}

} // namespace

tShinkoPrinterSettings* getMyShinko1245PrinterPrefs() { return &gShinko1245Settings; }
tShinkoPrinterSettings* getMyShinko9045PrinterPrefs() { return &gShinko9045Settings; }
tShinkoPrinterSettings* getMyShinko2145PrinterPrefs() { return &gShinko2145Settings; }
tNoritsuPrinterSettings* getMyNoritsuPrinterPrefs() { return &gNoritsuSettings; }
tOlmecOP800PrinterSettings* getMyOlmecOP800PrinterPrefs() { return &gOlmecOP800Settings; }

// Never returns null, which is why the stream methods dereference the result unchecked.
tShinkoPrinterSettings* getMyShinkoPrinterPrefsForType(short printerType)
{
    switch (printerType) {
    case 16:
        return &gShinko9045Settings;
    case 40:
        return &gShinko2145Settings;
    default:
        return &gShinko1245Settings;
    }
}

bool setMyShinkoPrinterPrefToFactoryDefaults(tShinkoPrinterSettings* record)
{
    if (!record)
        return false;
    ClearWithCopies(&record->colorAdjust, record, sizeof *record);
    // Set after the clearing, which leaves 0 here and in `printMode`, where 0 is outside the valid
    // 1-2. `matte` and the limits in the value records stay 0.
    record->colorAdjust.lamination.curVal = 1;
    record->printMode = 1;
    return true;
}

bool setMyNoritsuPrinterPrefToFactoryDefaults(tNoritsuPrinterSettings* record)
{
    // The null test comes first, so the member address is not formed from a null record.
    return record && ClearWithCopies(&record->colorAdjust, record, sizeof *record);
}

bool setMyOlmecOP800PrinterPrefToFactoryDefaults(tOlmecOP800PrinterSettings* record)
{
    return setMyNoritsuPrinterPrefToFactoryDefaults(record);
}

void validateMyShinkoPrinterPrefs(tShinkoPrinterSettings* record)
{
    // For example 0 and 3 both become 1, while 2 stays. Null is ignored.
    if (record && (record->printMode < 1 || record->printMode > 2))
        record->printMode = 1;
}

void validateMyNoritsuPrinterPrefs(tNoritsuPrinterSettings*) {}

void TShinkoPrinterPrefObj::WriteDataTo(CStream_AC* stream, short printerType) const
{
    tShinkoPrinterSettings& r = *getMyShinkoPrinterPrefsForType(printerType);
    stream->WriteInteger(r.printMode);
    // The list fixes the stream order for both directions. The cast keeps 16 bits: -5 survives,
    // but 70000 is written as 4464.
    for (int index : kShinkoStreamedRecords)
        stream->WriteInteger(short(ValueRecord(r.colorAdjust, index).curVal));
    stream->WriteInteger(r.matte);
}

void TShinkoPrinterPrefObj::ReadDataFrom(CStream_AC* stream, short printerType)
{
    tShinkoPrinterSettings& r = *getMyShinkoPrinterPrefsForType(printerType);
    // Stored as read; the range check in validateMyShinkoPrinterPrefs is a separate call. Only
    // `curVal` is replaced in the value records, so their limits survive.
    r.printMode = stream->ReadInteger();
    for (int index : kShinkoStreamedRecords)
        ValueRecord(r.colorAdjust, index).curVal = stream->ReadInteger();
    r.matte = stream->ReadInteger();
}

void TNoritsuPrinterPrefObject::WriteTo(CStream_AC* stream) const { WriteNoritsuLayout(stream, gNoritsuSettings); }
void TNoritsuPrinterPrefObject::ReadFrom(CStream_AC* stream) { ReadNoritsuLayout(stream, gNoritsuSettings); }

void TOlmecOP800PrinterPrefObject::WriteTo(CStream_AC* stream) const
{
    // Shares the Noritsu layout functions, so a change to that layout changes both streams.
    WriteNoritsuLayout(stream, gOlmecOP800Settings);
}

void TOlmecOP800PrinterPrefObject::ReadFrom(CStream_AC* stream) { ReadNoritsuLayout(stream, gOlmecOP800Settings); }
