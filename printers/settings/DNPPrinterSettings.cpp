/*
 * Keeps one settings record for each of six DNP models in global variables, and resets, checks,
 * streams and dumps them. The getters hand out pointers to the globals themselves, so a caller's
 * change is seen by the stream and dump code at once. The stream methods choose their record by
 * printer type; the full dump takes all six.
 */
#include "printers/settings/DNPPrinterSettings.h"

#include "printers/settings/SonyPrinterSettings.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

tDNPPrinterSettings gDNPDS40Settings;
tDNPPrinterSettings gDNPDS80Settings;
tDNPPrinterSettings gDNPDSRX1Settings;
tDNPPrinterSettings gDNPDS620Settings;
tDNPPrinterSettings gDNPDS820Settings;
tDNPPrinterSettings gDNPQW410Settings;

tDNPPrinterSettings* getMyDNPDS40PrinterPrefs() { return &gDNPDS40Settings; }
tDNPPrinterSettings* getMyDNPDS80PrinterPrefs() { return &gDNPDS80Settings; }
tDNPPrinterSettings* getMyDNPDSRX1PrinterPrefs() { return &gDNPDSRX1Settings; }
tDNPPrinterSettings* getMyDNPDS620PrinterPrefs() { return &gDNPDS620Settings; }
tDNPPrinterSettings* getMyDNPDS820PrinterPrefs() { return &gDNPDS820Settings; }
tDNPPrinterSettings* getMyDNPQW410PrinterPrefs() { return &gDNPQW410Settings; }

// Expects printer types, not the panel's item numbers: 46 gives the DS80, while item number 2
// would fall to the default, the DS40. The result is never null, so the stream methods use it
// unchecked.
tDNPPrinterSettings* getMyDNPPrinterPrefsForType(short printerType)
{
    switch (printerType) {
    case 46:
        return &gDNPDS80Settings;
    case 48:
        return &gDNPDSRX1Settings;
    case 54:
        return &gDNPDS620Settings;
    case 55:
        return &gDNPDS820Settings;
    case 58:
        return &gDNPQW410Settings;
    default:
        return &gDNPDS40Settings;
    }
}

bool setMyDNPPrinterPrefToFactoryDefaults(tDNPPrinterSettings* record)
{
    if (!record)
        return false;
    // The clear comes first, as it would wipe the items and colour factors set below. It also
    // zeroes the reserved bytes, which WriteDataTo puts out.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->sharpness = 1;
    record->resolution = 1;
    record->lamination = 1;
    SetDefaultForMyCocoaImageColorAdjust(&record->cocoaColor);
    return true;
}

// Changes the record in place and leaves the sharpness alone. A resolution of 0 or 3 becomes 1; 2
// stays.
void validateMyDNPPrinterPrefs(tDNPPrinterSettings* record)
{
    if (!record)
        return;
    if (record->resolution < 1 || record->resolution > 2)
        record->resolution = 1;
    if (record->lamination < 1 || record->lamination > 2)
        record->lamination = 1;
}

void TDNPPrinterPrefObj::WriteDataTo(CStream_AC* stream, short printerType) const
{
    const tDNPPrinterSettings& r = *getMyDNPPrinterPrefsForType(printerType);
    // ReadDataFrom takes the values in this same order, with the lamination behind the colour
    // factors. A change here must be made there too, or stored settings are read into the wrong
    // fields.
    stream->WriteInteger(r.sharpness);
    stream->WriteInteger(r.resolution);
    WriteCocoaColorFactors(stream, r.cocoaColor);
    stream->WriteInteger(r.lamination);
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void TDNPPrinterPrefObj::ReadDataFrom(CStream_AC* stream, short printerType)
{
    tDNPPrinterSettings& r = *getMyDNPPrinterPrefsForType(printerType);
    r.sharpness = stream->ReadInteger();
    r.resolution = stream->ReadInteger();
    ReadCocoaColorFactors(stream, r.cocoaColor);
    r.lamination = stream->ReadInteger();
    stream->ReadBytes(r.reserved, sizeof r.reserved);
}

// The record must not be null. Its reserved bytes are left out of the dump.
PlistValue myConvertDNPPrinterSettings(const tDNPPrinterSettings* record)
{
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("sharpness"), PlistValue::Integer(record->sharpness));
    d.insert(QStringLiteral("resolution"), PlistValue::Integer(record->resolution));
    d.insert(QStringLiteral("cocoaColor"), myConvertCocoaImageColorAdjust(&record->cocoaColor));
    d.insert(QStringLiteral("lamination"), PlistValue::Integer(record->lamination));
    return d;
}

PlistValue myConvertDNPPrinters()
{
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("DNPDS40"), myConvertDNPPrinterSettings(&gDNPDS40Settings));
    d.insert(QStringLiteral("DNPDS620"), myConvertDNPPrinterSettings(&gDNPDS620Settings));
    d.insert(QStringLiteral("DNPDS80"), myConvertDNPPrinterSettings(&gDNPDS80Settings));
    d.insert(QStringLiteral("DNPDSRX1"), myConvertDNPPrinterSettings(&gDNPDSRX1Settings));
    d.insert(QStringLiteral("DNPDS820"), myConvertDNPPrinterSettings(&gDNPDS820Settings));
    d.insert(QStringLiteral("DNPQW410"), myConvertDNPPrinterSettings(&gDNPQW410Settings));
    return d;
}
