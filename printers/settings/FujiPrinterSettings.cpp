/*
 * Keeps one settings record for each of four Fuji printers in global variables, picks them by
 * printer type, resets them and streams them. The initialize functions differ only in the column
 * of value records and the type they hand to SetFactoryColumn. They write to the record they are
 * given, whereas WriteTo and ReadFrom go through getMyFujiPrinterPrefs to a global one.
 */
#include "printers/settings/FujiPrinterSettings.h"

#include "base/CStream_AC.h"

#include <cstring>

myFujiColorAdjustInfo gCurPictrography3000ColorAdjSettings;
myFujiColorAdjustInfo gCurPictrography4000ColorAdjSettings;
myFujiColorAdjustInfo gCurFujiNC600ColorAdjSettings;
myFujiColorAdjustInfo gCurPictrography3500ColorAdjSettings;

namespace {

constexpr SInt16 kFujiRecordVersion = 4098;

// The factory value records 0-11 of each column.
constexpr myValueRec kPictrography3000[12] = {
    cgRange50toPlus150, cgRange50toPlus150,     cgRange50toPlus150,      cgRange0toPlus512,
    cgRange0toPlus512,  cgRange0toPlus512,      cgRangeMinus70toPlus70,  cgRangeMinus100toPlus50,
    cgRange0toPlus4x,   cgRange0toPlus2,        cgRange1toPlus50,        cgRangeNotUsed,
};
// Serves both printers, whose factory values are the same. Records 3-5 are not used here, which is
// why the panel stores them only for the 3000.
constexpr myValueRec kPictrography3500And4000[12] = {
    cgRangeMinus9toPlus9, cgRangeMinus9toPlus9, cgRangeMinus9toPlus9, cgRangeNotUsed,
    cgRangeNotUsed,       cgRangeNotUsed,       cgRangeMinus9toPlus9, cgRangeMinus9toPlus9,
    cgRange0toPlus4x,     cgRange0toPlus2,      cgRange1toPlus50,     cgRangeNotUsed,
};
// The one column that uses record 11, the value behind the panel's field 'num0'.
constexpr myValueRec kNC600[12] = {
    cgRangeMinus7toPlus7, cgRangeMinus7toPlus7, cgRangeMinus7toPlus7, cgRangeNotUsed,
    cgRangeNotUsed,       cgRangeNotUsed,       cgRangeMinus7toPlus7, cgRangeMinus7toPlus7,
    cgRange0toPlus4x,     cgRange0toPlus2,      cgRange1toPlus50,     cgRangeMinus7toPlus7,
};

// Clears the record and writes the version and a column; a printer type of
// 0 leaves `useSettings` and `printerType` 0.
bool SetFactoryColumn(myFujiColorAdjustInfo* record, const myValueRec (&column)[12], SInt16 printerType)
{
    if (!record)
        return false;
    // The clear comes first, as it would wipe what follows. It leaves both switches 0 and zeroes
    // the reserved bytes, which WriteTo puts out.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->version = kFujiRecordVersion;
    // The parameter type fixes the column at 12 entries; an array of another size does not
    // compile.
    for (int i = 0; i < 12; ++i)
        record->values[i] = column[i];
    if (printerType != 0) {
        record->useSettings = 1;
        record->printerType = printerType;
    }
    return true;
}

} // namespace

// Returns the global itself, never a copy or null: a caller's writes change the live settings, and
// the stream methods use the result unchecked. Type 12 takes the default branch.
myFujiColorAdjustInfo* getMyFujiPrinterPrefs(short printerType)
{
    switch (printerType) {
    case 13:
        return &gCurPictrography4000ColorAdjSettings;
    case 19:
        return &gCurFujiNC600ColorAdjSettings;
    case 20:
        return &gCurPictrography3500ColorAdjSettings;
    default:
        return &gCurPictrography3000ColorAdjSettings;
    }
}

bool initializePictrographySettingToFactory(myFujiColorAdjustInfo* record)
{
    return SetFactoryColumn(record, kPictrography3000, 0);
}

bool initializePictrography3000SettingToFactory(myFujiColorAdjustInfo* record)
{
    return SetFactoryColumn(record, kPictrography3000, 12);
}

bool initializePictrography3500SettingToFactory(myFujiColorAdjustInfo* record)
{
    return SetFactoryColumn(record, kPictrography3500And4000, 20);
}

bool initializePictrography4000SettingToFactory(myFujiColorAdjustInfo* record)
{
    return SetFactoryColumn(record, kPictrography3500And4000, 13);
}

bool initializeFujiNC600SettingToFactory(myFujiColorAdjustInfo* record)
{
    return SetFactoryColumn(record, kNC600, 19);
}

void TFujiPrinterPrefObject::WriteTo(CStream_AC* stream, short printerType) const
{
    const myFujiColorAdjustInfo& r = *getMyFujiPrinterPrefs(printerType);
    // ReadFrom takes the values in this same order, so the two must change together. With two-byte
    // integers and 12-byte value records the sum is 6 + 144 + 4 + 128 = 282 bytes.
    stream->WriteInteger(r.version);
    stream->WriteInteger(r.useSettings);
    stream->WriteInteger(r.printerType);
    for (const myValueRec& value : r.values)
        WriteValueRec(stream, value);
    stream->WriteInteger(r.noisSwitch);
    stream->WriteInteger(r.imapSwitch);
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void TFujiPrinterPrefObject::ReadFrom(CStream_AC* stream, short printerType)
{
    myFujiColorAdjustInfo& r = *getMyFujiPrinterPrefs(printerType);
    r.version = stream->ReadInteger();
    r.useSettings = stream->ReadInteger();
    // Only stored: the argument, not this value, has chosen the record.
    r.printerType = stream->ReadInteger();
    for (myValueRec& value : r.values)
        ReadValueRec(stream, value);
    r.noisSwitch = stream->ReadInteger();
    r.imapSwitch = stream->ReadInteger();
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}
