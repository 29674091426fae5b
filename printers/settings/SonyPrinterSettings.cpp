/*
 * Keeps one colour record per Sony model in a global and gives these records factory values, a
 * binary stream form and a readable dictionary form. A printer type is turned into a pointer to
 * one of the globals, which the caller edits in place, so the dump shows the edit the next time it
 * is built. Nothing in a stream labels its fields, so each writer and its reader must go through
 * them in the same order and width. The tables of member pointers give that order for the value
 * records in both directions.
 */
#include "printers/settings/SonyPrinterSettings.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <cstring>

myUpdColorAdjustInfo2 gCurUpd8800ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpd5500ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpd1500ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpdR150ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpd50ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpdR100ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUPCX1ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUPCR10LColorAdjSettings;
myUpdColorAdjustInfo2 gCurUPGR700ColorAdjSettings;
myUpdColorAdjustInfo2 gCurUpdR200ColorAdjSettings;

namespace {

// The factory column of one model: value records 0-4, 5, 6, 7, 8 and 9.
struct tUpdFactoryColumn {
    myValueRec colour;     // red, green, blue, dark, light
    myValueRec sharpness;
    myValueRec gamma;
    myValueRec lamination;
    myValueRec reserved1;
    myValueRec printQty;
};

// These columns are filled by position and the members share one type, so a swapped pair would
// still compile and give a model the wrong limits. In k8800 the second entry, cgRange0toPlus3,
// lands in sharpness and the third, cgRangeMinus32toPlus32, in gamma.
constexpr tUpdFactoryColumn k5500 { cgRangeMinus7toPlus7, cgRange0toPlus7, cgRangeNotUsed,
                                    cgRangeNotUsed, cgRangeNotUsed, cgRange1toPlus9 };
constexpr tUpdFactoryColumn k8800 { cgRangeMinus32toPlus32, cgRange0toPlus3, cgRangeMinus32toPlus32,
                                    cgRange0toPlus4, cgRangeNotUsed, cgRange1toPlus100 };
constexpr tUpdFactoryColumn kD50 { cgRangeMinus32toPlus32, cgRange0toPlus14, cgRangeNotUsed,
                                   cgRange0toPlus4, cgRangeNotUsed, cgRange1toPlus9 };

// Copies each range whole, current value and limits together, so earlier edits of the ten value
// records are lost. The 5500 and 8800 pass false and keep their useThisSetting; the D50 and
// UP-DR100 pass true and get 0.
bool ApplyFactoryColumn(myUpdColorAdjustInfo2* record, const tUpdFactoryColumn& column, bool clearUseThisSetting)
{
    if (!record)
        return false;
    // One range fills all five colour fields as separate copies, which can be edited apart
    // afterwards.
    record->red = record->green = record->blue = record->dark = record->light = column.colour;
    record->sharpness = column.sharpness;
    record->gamma = column.gamma;
    record->lamination = column.lamination;
    record->reserved1 = column.reserved1;
    record->printQty = column.printQty;
    // Set to 1 for each column, even k5500, whose lamination range is cgRangeNotUsed.
    record->useLaminationType = 1;
    if (clearUseThisSetting)
        record->useThisSetting = 0;
    return true;
}

// The factors whose neutral value is 1.0.
void SetUnitFactors(myCocoaImageColorAdjustInfo& c)
{
    // Brightness, sharpness, exposure and hue are not touched; in a record just cleared they stay
    // 0.
    c.saturation = c.contrast = c.red = c.green = c.blue = c.gamma = 1.0f;
}

} // namespace

// Puts out ten floats of 4 bytes, 40 bytes in all. The braced list copies the values before the
// loop, so no reference to a field of a packed record is formed.
void WriteCocoaColorFactors(CStream_AC* s, const myCocoaImageColorAdjustInfo& c)
{
    for (float f : { c.saturation, c.brightness, c.contrast, c.red, c.green, c.blue, c.sharpness, c.gamma,
                     c.exposure, c.hue })
        s->WriteFloat(f);
}

// Must follow the order of WriteCocoaColorFactors. If a read throws, that factor and the ones
// after it keep their old values, so the caller has to set usable defaults beforehand.
void ReadCocoaColorFactors(CStream_AC* s, myCocoaImageColorAdjustInfo& c)
{
    // One by one: the factors of a packed record need not be 4-aligned.
    c.saturation = s->ReadFloat();
    c.brightness = s->ReadFloat();
    c.contrast = s->ReadFloat();
    c.red = s->ReadFloat();
    c.green = s->ReadFloat();
    c.blue = s->ReadFloat();
    c.sharpness = s->ReadFloat();
    c.gamma = s->ReadFloat();
    c.exposure = s->ReadFloat();
    c.hue = s->ReadFloat();
}

// Gives nullptr for types such as 9 or 42 although they have a record, so the result needs a
// check; code that handles every Sony model goes through sonyColorRecordOfType.
myUpdColorAdjustInfo2* getMyUpdColorAdjustInfoPtr(short printerType)
{
    switch (printerType) {
    case 1:
    case 10:
        return &gCurUpd8800ColorAdjSettings;
    case 2:
        return &gCurUpd5500ColorAdjSettings;
    case 3:
        return &gCurUpd1500ColorAdjSettings;
    case 18:
        return &gCurUpd50ColorAdjSettings;
    case 21:
        return &gCurUpdR100ColorAdjSettings;
    default:
        return nullptr;
    }
}

myUpdColorAdjustInfo2* sonyColorRecordOfType(short printerType)
{
    // Types 1 and 10 get the same address, so an edit made for one also shows for the other. A new
    // model needs a case here and an entry in myConvertSonyPrinters, because the two lists are
    // independent.
    switch (printerType) {
    case 1: case 10: return &gCurUpd8800ColorAdjSettings;
    case 2: return &gCurUpd5500ColorAdjSettings;
    case 3: return &gCurUpd1500ColorAdjSettings;
    case 9: return &gCurUpdR150ColorAdjSettings;
    case 18: return &gCurUpd50ColorAdjSettings;
    case 21: return &gCurUpdR100ColorAdjSettings;
    case 37: return &gCurUPCX1ColorAdjSettings;
    case 39: return &gCurUPCR10LColorAdjSettings;
    case 41: return &gCurUPGR700ColorAdjSettings;
    case 42: return &gCurUpdR200ColorAdjSettings;
    default: return nullptr;
    }
}

bool initializeUpd5500SettingToFactory(myUpdColorAdjustInfo2* record)
{
    return ApplyFactoryColumn(record, k5500, false);
}

bool initializeUpd8800SettingToFactory(myUpdColorAdjustInfo2* record)
{
    return ApplyFactoryColumn(record, k8800, false);
}

bool initializeUpd50SettingToFactory(myUpdColorAdjustInfo2* record)
{
    return ApplyFactoryColumn(record, kD50, true);
}

// Uses the D50 column as it stands, so a change to kD50 alters the factory values of both models.
bool initializeUpdR100SettingToFactory(myUpdColorAdjustInfo2* record)
{
    return ApplyFactoryColumn(record, kD50, true);
}

// ---- Streams ----

void TUpdColorAdjustInfoObject::WriteValueRec(CStream_AC* stream, const myValueRec& value)
{
    stream->WriteLong(value.curVal);
    stream->WriteLong(value.minVal);
    stream->WriteLong(value.maxVal);
}

// The fields come back in the order current value, minimum, maximum, 12 bytes in all. The casts
// bring each one to a signed 32-bit value, which keeps negative limits negative.
void TUpdColorAdjustInfoObject::ReadValueRec(CStream_AC* stream, myValueRec& value)
{
    value.curVal = SInt32(stream->ReadLong());
    value.minVal = SInt32(stream->ReadLong());
    value.maxVal = SInt32(stream->ReadLong());
}

void TUpdColorAdjustInfoObject::WriteToUpdColorAdjustInfo(CStream_AC* stream, const myUpdColorAdjustInfo& info)
{
    for (auto member : kUpdValueRecords)
        WriteValueRec(stream, info.*member);
    stream->WriteInteger(info.useLaminationType);
}

// Nothing is caught here, unlike in TUpdColorAdjustObject::ReadFrom: if a read throws, the
// exception reaches the caller and info holds the records read so far.
void TUpdColorAdjustInfoObject::ReadFromUpdColorAdjustInfo(CStream_AC* stream, myUpdColorAdjustInfo& info)
{
    for (auto member : kUpdValueRecords)
        ReadValueRec(stream, info.*member);
    info.useLaminationType = stream->ReadInteger();
}

// Forwards to the other class so that a value record has the same 12 bytes in both stream forms.
void TUpdColorAdjustObject::WriteValueRec(CStream_AC* stream, const myValueRec& value)
{
    TUpdColorAdjustInfoObject::WriteValueRec(stream, value);
}

void TUpdColorAdjustObject::ReadValueRec(CStream_AC* stream, myValueRec& value)
{
    TUpdColorAdjustInfoObject::ReadValueRec(stream, value);
}

// The record must not be null. The sizes add up as 2 + 2 + 10 × 12 + 2 + 40 + 1008 + 50 = 1224
// bytes, so the colour factors start at byte 126; moving or widening a field makes stored
// preferences unreadable.
void TUpdColorAdjustObject::WriteTo(CStream_AC* stream, const myUpdColorAdjustInfo2* record) const
{
    stream->WriteInteger(record->version);
    stream->WriteInteger(record->useThisSetting);
    for (auto member : kUpd2ValueRecords)
        WriteValueRec(stream, record->*member);
    stream->WriteInteger(record->useLaminationType);
    WriteCocoaColorFactors(stream, record->cocoaColor);
    stream->WriteBytes(record->cocoaColor.reserved, sizeof record->cocoaColor.reserved);
    stream->WriteBytes(record->reserved, sizeof record->reserved);
}

void TUpdColorAdjustObject::ReadFrom(CStream_AC* stream, myUpdColorAdjustInfo2* record)
{
    // Clears the reserved bytes too, so that a short stream leaves nothing behind from the
    // record's previous contents.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    // Needed before the first read: a stream that ends at byte 126 never reaches the factors, and
    // they would otherwise be 0.
    SetUnitFactors(record->cocoaColor);
    try {
        record->version = stream->ReadInteger();
        record->useThisSetting = stream->ReadInteger();
        for (auto member : kUpd2ValueRecords)
            ReadValueRec(stream, record->*member);
        record->useLaminationType = stream->ReadInteger();
        ReadCocoaColorFactors(stream, record->cocoaColor);
        // A stream that ends in either reserved block also lands in the handler, which puts the
        // six unit factors back to 1.0 even if they were read in full; the other four keep what
        // was read.
        stream->ReadBytes(record->cocoaColor.reserved, sizeof record->cocoaColor.reserved);
        stream->ReadBytes(record->reserved, sizeof record->reserved);
    } catch (const CMacException_AC&) {
        // A shorter record of an older version: a colour block read only in
        // part would leave unusable zero factors.
        SetUnitFactors(record->cocoaColor);
    }
}

// ---- Dictionaries ----

PlistValue myConvertUpdColorAdjustValueRect(const myValueRec* value)
{
    PlistValue d = PlistValue::Dictionary();
    // The narrowing wraps values outside the signed 16-bit range: 70000 would appear as 70000 -
    // 65536 = 4464. The record itself is not changed.
    d.insert(QStringLiteral("curVal"), PlistValue::Integer(SInt16(value->curVal)));
    d.insert(QStringLiteral("minVal"), PlistValue::Integer(SInt16(value->minVal)));
    d.insert(QStringLiteral("maxVal"), PlistValue::Integer(SInt16(value->maxVal)));
    return d;
}

// Some keys differ from the field names, such as "redAdjust" for red, so a reader of the dump must
// look for these spellings. The reserved bytes are left out.
PlistValue myConvertCocoaImageColorAdjust(const myCocoaImageColorAdjustInfo* info)
{
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("saturation"), PlistValue::Real(info->saturation));
    d.insert(QStringLiteral("brightness"), PlistValue::Real(info->brightness));
    d.insert(QStringLiteral("contrast"), PlistValue::Real(info->contrast));
    d.insert(QStringLiteral("redAdjust"), PlistValue::Real(info->red));
    d.insert(QStringLiteral("greenAdjust"), PlistValue::Real(info->green));
    d.insert(QStringLiteral("blueAdjust"), PlistValue::Real(info->blue));
    d.insert(QStringLiteral("sharpnessAdjust"), PlistValue::Real(info->sharpness));
    d.insert(QStringLiteral("gammaAdjust"), PlistValue::Real(info->gamma));
    d.insert(QStringLiteral("exposureAdjust"), PlistValue::Real(info->exposure));
    d.insert(QStringLiteral("hueAdjust"), PlistValue::Real(info->hue));
    return d;
}

PlistValue myConvertUpdColorAdjust(const myUpdColorAdjustInfo2* record)
{
    // Runs parallel to kUpd2ValueRecords: name i labels the record behind member pointer i.
    // Reordering one without the other would put values under the wrong key, and a longer table
    // also needs a new loop bound.
    static constexpr const char* kValueNames[10] = { "red",   "green",      "blue",      "dark",     "light",
                                                     "sharpness", "gamma", "lamination", "reserved1", "printQty" };
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("version"), PlistValue::Integer(record->version));
    d.insert(QStringLiteral("useThisSetting"), PlistValue::Integer(record->useThisSetting));
    for (int i = 0; i < 10; ++i)
        d.insert(QString::fromLatin1(kValueNames[i]), myConvertUpdColorAdjustValueRect(&(record->*kUpd2ValueRecords[i])));
    d.insert(QStringLiteral("useLaminationType"), PlistValue::Integer(record->useLaminationType));
    d.insert(QStringLiteral("cocoaColor"), myConvertCocoaImageColorAdjust(&record->cocoaColor));
    return d;
}

PlistValue myConvertSonyPrinters()
{
    struct tDumpEntry {
        const char* key;
        const myUpdColorAdjustInfo2* record;
    };
    // Holds pointers to the live globals, so the dump shows the settings as they are at the time
    // of the call, stored or not.
    const tDumpEntry entries[] = {
        { "sonyD50", &gCurUpd50ColorAdjSettings },       { "sony8800", &gCurUpd8800ColorAdjSettings },
        { "sony5500", &gCurUpd5500ColorAdjSettings },    { "sony1500", &gCurUpd1500ColorAdjSettings },
        { "sonyUPDR100", &gCurUpdR100ColorAdjSettings }, { "sonyUPDR150", &gCurUpdR150ColorAdjSettings },
        { "sonyUPDR200", &gCurUpdR200ColorAdjSettings }, { "sonyCX1", &gCurUPCX1ColorAdjSettings },
        { "sonyCR10L", &gCurUPCR10LColorAdjSettings },   { "sonyUPDGR700", &gCurUPGR700ColorAdjSettings },
    };
    PlistValue d = PlistValue::Dictionary();
    for (const tDumpEntry& e : entries)
        d.insert(QString::fromLatin1(e.key), myConvertUpdColorAdjust(e.record));
    return d;
}
