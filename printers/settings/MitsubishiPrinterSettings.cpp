/*
 * Keeps one live settings record per Mitsubishi model and a table that ties each model index to
 * its printer type, record and factory values. Lookups by index and by type both end in
 * getMyMitsubishiPrinterPrefs, which never answers null. The stream methods keep no data in their
 * own object: they pick the global record by printer type and copy it to or from the stream field
 * by field, in one fixed order.
 */
#include "printers/settings/MitsubishiPrinterSettings.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"

#include <cstring>
#include <iterator>

tMitsubishiSettings gMitsubishi9000Settings;
tMitsubishiSettings gMitsubishiSettings;
tMitsubishiSettings gMitsubishi9550Settings;
tMitsubishiSettings gMitsubishi3020Settings;
tMitsubishiSettings gMitsubishi3020DAUSettings;
tMitsubishiSettings gMitsubishi9800Settings;
tMitsubishiSettings gMitsubishi3800Settings;
tMitsubishiSettings gMitsubishiCPD70DWSettings;
tMitsubishiSettings gMitsubishiCPK60DWSettings;
tMitsubishiSettings gMitsubishiCPD80DSettings;
tMitsubishiSettings gMitsubishiCPD90DSettings;

namespace {

struct tFactorySet {
    SInt16 density;
    SInt16 sharpness;
    SInt16 printMode;
    SInt16 lamination;
    SInt16 gamma;
    SInt16 printParam1;
};

// The values follow the field order of tFactorySet: kS4 means density 1, sharpness 2, printMode 1,
// and 0 for lamination, gamma and printParam1.
constexpr tFactorySet kS1 { 2, 5, 1, 2, 0, 1 };
constexpr tFactorySet kS2 { 2, 5, 1, 2, 0, 0 };
constexpr tFactorySet kS3 { 1, 1, 0, 2, 2, 0 };
constexpr tFactorySet kS4 { 1, 2, 1, 0, 0, 0 };
constexpr tFactorySet kS5 { 0, 1, 1, 0, 0, 0 };

struct tModel {
    short printerType;
    tMitsubishiSettings* record;
    const tFactorySet* factorySet;
    bool neutralColour;
};

// Index 1-11.
const tModel kModels[] = {
    { 31, &gMitsubishi9550Settings, &kS1, false },    { 36, &gMitsubishi3020DAUSettings, &kS3, false },
    { 32, &gMitsubishi3020Settings, &kS3, false },    { 11, &gMitsubishi9000Settings, &kS2, false },
    { 23, &gMitsubishiSettings, &kS4, false },        { 43, &gMitsubishi9800Settings, &kS1, false },
    { 44, &gMitsubishi3800Settings, &kS5, false },    { 47, &gMitsubishiCPD70DWSettings, &kS1, false },
    { 53, &gMitsubishiCPK60DWSettings, &kS1, false }, { 56, &gMitsubishiCPD80DSettings, &kS1, true },
    { 57, &gMitsubishiCPD90DSettings, &kS1, true },
};
// A row's position plus one is its model index, so a row inserted in the middle would renumber all
// the models after it.
constexpr short kModelCount = short(std::size(kModels));

const tModel* ModelAt(short modelIndex)
{
    // Turns the index from 1-based to 0-based: 4 gives kModels[3], the row of type 11, while 0 and
    // 12 give null.
    return modelIndex >= 1 && modelIndex <= kModelCount ? &kModels[modelIndex - 1] : nullptr;
}

// The factors whose neutral value is 1.0 and which must stay within 0.5-1.5.
float UnitFactor(float factor)
{
    // The limits themselves pass. A factor outside them is replaced and not clamped: 1.6 becomes
    // 1.0, not 1.5.
    return factor < 0.5f || factor > 1.5f ? 1.0f : factor;
}

} // namespace

tMitsubishiSettings* getMyMitsubishiPrinterPrefs(short modelIndex)
{
    const tModel* model = ModelAt(modelIndex);
    return model ? model->record : &gMitsubishi9000Settings;
}

short getMitsubishiModelIndexFromPrinterType(short printerType)
{
    for (short i = 1; i <= kModelCount; ++i)
        if (kModels[i - 1].printerType == printerType)
            return i;
    return 0;
}

tMitsubishiSettings* getMyMitsubishiPrinterPrefsForType(short printerType)
{
    // An unknown type becomes index 0, which lies outside the table, and so ends at the 9000's
    // record.
    return getMyMitsubishiPrinterPrefs(getMitsubishiModelIndexFromPrinterType(printerType));
}

bool setMyMitsubishiPrinterPrefToFactoryDefaults(tMitsubishiSettings* record, short modelIndex)
{
    if (!record)
        return false;
    // Fields that the factory set does not name, such as coefficient, offset, printParam0 and
    // mirror, stay at this 0.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    const tModel* model = ModelAt(modelIndex);
    // An unknown index still counts as success, with even copies left at 0.
    if (!model)
        return true;
    const tFactorySet& set = *model->factorySet;
    record->copies = 1;
    record->density = set.density;
    record->sharpness = set.sharpness;
    record->printMode = set.printMode;
    record->lamination = set.lamination;
    record->gamma = set.gamma;
    record->printParam1 = set.printParam1;
    // Just the rows for indexes 10 and 11 ask for this. The other models keep factors of 0, which
    // validateMyMitsubishiPrinterPrefs would turn into 1.0.
    if (model->neutralColour)
        SetDefaultForMyCocoaImageColorAdjust(&record->cocoaColor);
    return true;
}

bool validateMyMitsubishiPrinterPrefs(tMitsubishiSettings* record)
{
    if (!record)
        return false;
    if (record->copies <= 0)
        record->copies = 1;
    if (record->printParam1 <= 0)
        record->printParam1 = 1;
    if (record->printParam0 <= 0)
        record->printParam0 = 1;
    // Zeros from a factory set are replaced too: the set of index 5 has lamination 0 and
    // printParam1 0, which come out of this function as 2 and 1.
    if (record->lamination <= 0)
        record->lamination = 2;
    myCocoaImageColorAdjustInfo& c = record->cocoaColor;
    c.saturation = UnitFactor(c.saturation);
    c.contrast = UnitFactor(c.contrast);
    c.gamma = UnitFactor(c.gamma);
    c.red = UnitFactor(c.red);
    c.green = UnitFactor(c.green);
    c.blue = UnitFactor(c.blue);
    return true;
}

void TMitsubishiPrinterPrefObj::WriteDataTo(CStream_AC* stream, short printerType) const
{
    const tMitsubishiSettings& r = *getMyMitsubishiPrinterPrefsForType(printerType);
    for (SInt16 v : { r.copies, r.density, r.sharpness, r.coefficient, r.offset, r.printMode, r.reserved12 })
        stream->WriteInteger(v);
    // Each value is cut to 16 bits, so just -32768 to 32767 survive a round trip; 40000 would come
    // back as -25536.
    for (int i = 0; i < 9; ++i)
        stream->WriteInteger(short(r.reservedLongs[i]));
    stream->WriteInteger(r.reserved52);
    stream->WriteInteger(r.lamination);
    WriteToUpdColorAdjustInfo(stream, r.colorAdjust);
    stream->WriteInteger(r.printParam1);
    stream->WriteInteger(r.mirror);
    stream->WriteInteger(r.printParam0);
    stream->WriteInteger(r.gamma);
    WriteCocoaColorFactors(stream, r.cocoaColor);
    // Written and read as raw bytes by its size in memory, so resizing this array changes the
    // stored form.
    stream->WriteBytes(r.reserved, sizeof r.reserved);
}

void TMitsubishiPrinterPrefObj::ReadDataFrom(CStream_AC* stream, short printerType)
{
    tMitsubishiSettings& r = *getMyMitsubishiPrinterPrefsForType(printerType);
    // The reads must keep the order of WriteDataTo, since the stream's values are told apart by
    // position alone. Each goes straight into the live record, so a stream that ends early still
    // delivers its leading fields. A new field belongs at the end, where older, shorter records
    // simply lack it. Exceptions of other types pass through to the caller.
    try {
        r.copies = stream->ReadInteger();
        r.density = stream->ReadInteger();
        r.sharpness = stream->ReadInteger();
        r.coefficient = stream->ReadInteger();
        r.offset = stream->ReadInteger();
        r.printMode = stream->ReadInteger();
        r.reserved12 = stream->ReadInteger();
        for (int i = 0; i < 9; ++i)
            r.reservedLongs[i] = stream->ReadInteger();
        r.reserved52 = stream->ReadInteger();
        r.lamination = stream->ReadInteger();
        ReadFromUpdColorAdjustInfo(stream, r.colorAdjust);
        r.printParam1 = stream->ReadInteger();
        r.mirror = stream->ReadInteger();
        r.printParam0 = stream->ReadInteger();
        r.gamma = stream->ReadInteger();
        ReadCocoaColorFactors(stream, r.cocoaColor);
        stream->ReadBytes(r.reserved, sizeof r.reserved);
    } catch (const CMacException_AC&) {
        // A shorter stored record: what was read stays, the rest keeps its values.
    }
}
