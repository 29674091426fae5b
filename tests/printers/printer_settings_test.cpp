// The driver-settings records of the printers: factory values, validations,
// accessors, stream forms and the Sony and DNP dictionaries.

#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "base/CBufferStream_AC.h"
#include "base/StreamFilters.h"
#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// +(field) copies a field of a packed record, which the test macros would
// otherwise bind by reference at an address that need not be aligned.
namespace {

using Bytes = std::vector<unsigned char>;

// The copy takes the whole object representation, reserved bytes included, so comparing two
// results also catches a change in a field that the test never names. It suits only flat records
// without pointers or owned storage.
template <typename T>
Bytes BytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&record);
    return { p, p + sizeof record };
}

// Byte i becomes i * 7 + seed modulo 256, so seed 3 gives 3, 10, 17 and so on. Because 7 is odd
// the pattern repeats only after 256 bytes, and two records filled from different seeds differ at
// every byte. That is what lets a test tell a written field from one left alone. Float fields
// receive arbitrary bit patterns, possibly a NaN, which compares unequal even to itself, so tests
// that compare factors set them afterwards.
template <typename T>
void Fill(T& record, unsigned char seed)
{
    auto* p = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        p[i] = static_cast<unsigned char>(i * 7 + seed);
}

// What a writer puts into the preference store's little-endian stream.
Bytes Streamed(const std::function<void(CStream_AC*)>& write)
{
    // The filter has to be in place before the callback runs, since it decides the byte order of
    // the values written. The bytes are copied out before the stream goes out of scope.
    CBufferStream_AC stream;
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    write(&stream);
    return { stream.GetBuffer(), stream.GetBuffer() + stream.GetSize() };
}

// The stream is exactly as long as the vector, so passing the front part of a longer vector makes
// the reader run into the end of its data.
void ReadStream(const Bytes& bytes, const std::function<void(CStream_AC*)>& read)
{
    CBufferStream_AC stream(bytes.data(), long(bytes.size()));
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    read(&stream);
}

// Ten values one apart, in the order in which Factors returns them, so two exchanged fields show
// up as a mismatch. A start of 0.25 gives 0.25 to 9.25, which floats hold exactly, and the
// comparisons can therefore be exact.
void SetFactors(myCocoaImageColorAdjustInfo& c, float first)
{
    c.saturation = first;
    c.brightness = first + 1;
    c.contrast = first + 2;
    c.red = first + 3;
    c.green = first + 4;
    c.blue = first + 5;
    c.sharpness = first + 6;
    c.gamma = first + 7;
    c.exposure = first + 8;
    c.hue = first + 9;
}

// Only the ten factors are returned. The block's reserved bytes need a check of their own wherever
// they matter.
std::vector<float> Factors(const myCocoaImageColorAdjustInfo& c)
{
    return { c.saturation, c.brightness, c.contrast, c.red, c.green, c.blue, c.sharpness, c.gamma, c.exposure, c.hue };
}

} // namespace

// ---- Sony ----

TEST(SonySettings, ARecordStreamsAsItsWhole1224BytesAndReadsBackUnchanged)
{
    myUpdColorAdjustInfo2 record;
    Fill(record, 3);
    SetFactors(record.cocoaColor, 0.25f); // ordinary numbers where the floats lie
    const Bytes bytes = Streamed([&](CStream_AC* s) { TUpdColorAdjustObject().WriteTo(s, &record); });
    ASSERT_EQ(bytes.size(), 1224u);
    // Field by field in little-endian order, which on this host is the
    // record's own layout.
    EXPECT_EQ(bytes, BytesOf(record));

    myUpdColorAdjustInfo2 back;
    // Seed 99 differs from seed 3 at every byte, so a patterned field that the reader skips cannot
    // match by accident.
    Fill(back, 99);
    ReadStream(bytes, [&](CStream_AC* s) { TUpdColorAdjustObject().ReadFrom(s, &back); });
    EXPECT_EQ(BytesOf(back), BytesOf(record));
}

// The colour block starts at byte 126: ten floats of 4 bytes reach byte 166, 1008 reserved bytes
// reach 1174, and the last 50 bytes end the record at 1224. The lengths in the table cut the
// stream before and inside this block.
TEST(SonySettings, AShortStreamKeepsWhatWasReadWithTheSixUnitFactorsAtOne)
{
    myUpdColorAdjustInfo2 record;
    Fill(record, 5);
    SetFactors(record.cocoaColor, 3.0f);
    const Bytes whole = Streamed([&](CStream_AC* s) { TUpdColorAdjustObject().WriteTo(s, &record); });
    struct Case {
        std::size_t length;
        std::vector<float> factors; // saturation ... hue after the read
    };
    const Case cases[] = {
        // An older record that ends before the colour block.
        { 126, { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 } },
        // Saturation and brightness were read: saturation goes back to 1.0.
        { 134, { 1, 4, 1, 1, 1, 1, 0, 1, 0, 0 } },
        { 0, { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 } },
    };
    for (const Case& c : cases) {
        // Each case starts from a patterned record, so zeros found after the read were put there
        // by the reader.
        myUpdColorAdjustInfo2 back;
        Fill(back, 77);
        ReadStream(Bytes(whole.begin(), whole.begin() + long(c.length)),
                   [&](CStream_AC* s) { TUpdColorAdjustObject().ReadFrom(s, &back); });
        EXPECT_EQ(Factors(back.cocoaColor), c.factors) << c.length;
        const Bytes got = BytesOf(back);
        const Bytes want = BytesOf(record);
        // The comparison stops at byte 126 at the latest, because from there on the reader may
        // have replaced what it read. With length 0 the range is empty and the check passes
        // trivially; the printQty check below covers that case.
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(std::min<std::size_t>(c.length, 126)), want.begin()))
            << c.length;
        // The last 50 bytes are beyond all three cuts, and they come back as zeros and not as the
        // pattern of seed 77.
        EXPECT_EQ(Bytes(got.begin() + 1174, got.end()), Bytes(50, 0)) << c.length;
        if (c.length == 0) {
            EXPECT_EQ(back.printQty, myValueRec {});
        }
    }
}

// The factory functions are run on a patterned record, so what they set and what they leave can
// both be seen. The copies range, the sharpness range and the handling of useThisSetting depend on
// the model.
TEST(SonySettings, FactoryFunctionsSetTheValueRecordsAndLeaveTheRestOfTheRecord)
{
    struct Case {
        const char* name;
        bool (*function)(myUpdColorAdjustInfo2*);
        myValueRec colour, sharpness, gamma, lamination, copies;
        // True for the two models whose function sets useThisSetting to 0; the other two leave the
        // field as it was.
        bool clearsUseThisSetting;
    };
    const Case cases[] = {
        { "5500", initializeUpd5500SettingToFactory, cgRangeMinus7toPlus7, cgRange0toPlus7, cgRangeNotUsed,
          cgRangeNotUsed, { 1, 1, 9 }, false },
        { "8800", initializeUpd8800SettingToFactory, cgRangeMinus32toPlus32, cgRange0toPlus3, cgRangeMinus32toPlus32,
          cgRange0toPlus4, { 1, 1, 100 }, false },
        { "D50", initializeUpd50SettingToFactory, cgRangeMinus32toPlus32, cgRange0toPlus14, cgRangeNotUsed,
          cgRange0toPlus4, { 1, 1, 9 }, true },
        { "R100", initializeUpdR100SettingToFactory, cgRangeMinus32toPlus32, cgRange0toPlus14, cgRangeNotUsed,
          cgRange0toPlus4, { 1, 1, 9 }, true },
    };
    for (const Case& c : cases) {
        myUpdColorAdjustInfo2 record;
        Fill(record, 11);
        const Bytes before = BytesOf(record);
        ASSERT_TRUE(c.function(&record)) << c.name;
        EXPECT_FALSE(c.function(nullptr)) << c.name;
        // The braced list copies the five records into a temporary array, so the loop's references
        // do not point into the packed record.
        for (const myValueRec& v : { record.red, record.green, record.blue, record.dark, record.light })
            EXPECT_EQ(v, c.colour) << c.name;
        EXPECT_EQ(record.sharpness, c.sharpness) << c.name;
        EXPECT_EQ(record.gamma, c.gamma) << c.name;
        EXPECT_EQ(record.lamination, c.lamination) << c.name;
        EXPECT_EQ(record.reserved1, cgRangeNotUsed) << c.name;
        EXPECT_EQ(record.printQty, c.copies) << c.name;
        EXPECT_EQ(record.useLaminationType, 1) << c.name;
        // Bytes 2 and 3 hold useThisSetting, low byte first. Seed 11 makes them 25 and 32, so a
        // function that leaves the field alone must still show 25 + 32 * 256 = 8217.
        EXPECT_EQ(record.useThisSetting, c.clearsUseThisSetting ? 0 : SInt16(before[2] | before[3] << 8)) << c.name;
        const Bytes after = BytesOf(record);
        EXPECT_EQ(Bytes(after.begin(), after.begin() + 2), Bytes(before.begin(), before.begin() + 2)) << c.name;
        // Everything from the colour block on stays as it was. Calling a factory function
        // therefore does not make the colour factors neutral.
        EXPECT_EQ(Bytes(after.begin() + 126, after.end()), Bytes(before.begin() + 126, before.end())) << c.name;
    }
}

// Types 1 and 10 share one record, so a change made under either type is seen under both. The
// types without a record give null, which a caller has to check before using the pointer.
TEST(SonySettings, TheRecordByPrinterTypeKnowsOnlyTheModelsWithFactoryFunctions)
{
    struct Case {
        short type;
        myUpdColorAdjustInfo2* record;
    };
    const Case cases[] = {
        { 1, &gCurUpd8800ColorAdjSettings }, { 10, &gCurUpd8800ColorAdjSettings },
        { 2, &gCurUpd5500ColorAdjSettings }, { 3, &gCurUpd1500ColorAdjSettings },
        { 18, &gCurUpd50ColorAdjSettings },  { 21, &gCurUpdR100ColorAdjSettings },
        { 9, nullptr }, { 42, nullptr }, { 37, nullptr }, { 0, nullptr }, { 59, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(getMyUpdColorAdjustInfoPtr(c.type), c.record) << c.type;
}

TEST(SonySettings, TheDumpHoldsEveryModelTheOneHundredFiftyIncluded)
{
    // 40000 fits the field in memory but not a signed 16-bit number, so the dump has to show 40000
    // - 65536 = -25536.
    gCurUpd1500ColorAdjSettings.red = { 40000, -7, 7 };
    gCurUpd1500ColorAdjSettings.cocoaColor.saturation = 1.25f;
    const PlistValue dump = myConvertSonyPrinters();
    // The lists are compared in order, so moving an entry in the dump fails the test just as
    // dropping one does.
    EXPECT_EQ(dump.keys(), (QStringList { "sonyD50", "sony8800", "sony5500", "sony1500", "sonyUPDR100", "sonyUPDR150",
                                          "sonyUPDR200", "sonyCX1", "sonyCR10L", "sonyUPDGR700" }));
    const PlistValue sony1500 = dump.value(QStringLiteral("sony1500"));
    EXPECT_EQ(sony1500.keys(),
              (QStringList { "version", "useThisSetting", "red", "green", "blue", "dark", "light", "sharpness", "gamma",
                             "lamination", "reserved1", "printQty", "useLaminationType", "cocoaColor" }));
    const PlistValue red = sony1500.value(QStringLiteral("red"));
    EXPECT_EQ(red.value(QStringLiteral("curVal")).toInteger(), -25536); // the low 16 bits, signed
    EXPECT_EQ(red.value(QStringLiteral("minVal")).toInteger(), -7);
    const PlistValue colour = sony1500.value(QStringLiteral("cocoaColor"));
    // The keys are not all the member names: red is dumped as redAdjust and hue as hueAdjust,
    // while saturation, brightness and contrast keep theirs.
    EXPECT_EQ(colour.keys(), (QStringList { "saturation", "brightness", "contrast", "redAdjust", "greenAdjust",
                                            "blueAdjust", "sharpnessAdjust", "gammaAdjust", "exposureAdjust",
                                            "hueAdjust" }));
    EXPECT_DOUBLE_EQ(colour.value(QStringLiteral("saturation")).toReal(), 1.25);
    // The record is a global that other tests in the same process can read, so the values set
    // above are cleared again.
    gCurUpd1500ColorAdjSettings = myUpdColorAdjustInfo2 {};
}

// ---- Mitsubishi ----

TEST(MitsubishiSettings, TheStreamIs9266BytesAndTheLongsComeBackAsSixteenBits)
{
    // Model index 1 and printer type 31 select the same global record. The accessor takes the
    // index and the stream object takes the type, so the two numbers must not be exchanged.
    tMitsubishiSettings& r = *getMyMitsubishiPrinterPrefs(1); // the 9550, type 31
    Fill(r, 1);
    SetFactors(r.cocoaColor, 0.5f);
    // One value beyond 16 bits and one small negative value show both outcomes. 40000 is 0x9C40,
    // which reads back as -25536, while -3 is 0xFFFD and survives the sign extension.
    r.reservedLongs[0] = 40000;
    r.reservedLongs[8] = -3;
    const tMitsubishiSettings written = r;
    const Bytes bytes = Streamed([](CStream_AC* s) { TMitsubishiPrinterPrefObj().WriteDataTo(s, 31); });
    ASSERT_EQ(bytes.size(), 9266u);

    // A second pattern goes over the record before the read. Streamed fields must then match the
    // copy in written, and fields that are not streamed must match the copy in before.
    Fill(r, 200);
    const tMitsubishiSettings before = r;
    ReadStream(bytes, [](CStream_AC* s) { TMitsubishiPrinterPrefObj().ReadDataFrom(s, 31); });
    EXPECT_EQ(+(r.reservedLongs[0]), -25536);
    EXPECT_EQ(+(r.reservedLongs[8]), -3);
    EXPECT_EQ(r.gamma, written.gamma);
    EXPECT_EQ(r.printParam0, written.printParam0);
    EXPECT_EQ(BytesOf(r.colorAdjust), BytesOf(written.colorAdjust));
    EXPECT_EQ(Factors(r.cocoaColor), Factors(written.cocoaColor));
    EXPECT_EQ(std::memcmp(r.reserved, written.reserved, sizeof r.reserved), 0);
    // Not streamed: bytes 14-15, the colour block's reserved bytes, the tail.
    EXPECT_EQ(r.reserved14, before.reserved14);
    EXPECT_EQ(std::memcmp(r.cocoaColor.reserved, before.cocoaColor.reserved, 1008), 0);
    EXPECT_EQ(r.reservedTail, before.reservedTail);
}

// A single stream, written under type 11, is read under several types. Nothing in its bytes ties
// it to a model; the type given to the reader alone decides which record is overwritten.
TEST(MitsubishiSettings, TheStreamChoosesTheRecordByPrinterTypeAndAnyOtherTypeIsThe9000)
{
    gMitsubishi9000Settings.copies = 7;
    const Bytes stream = Streamed([](CStream_AC* s) { TMitsubishiPrinterPrefObj().WriteDataTo(s, 11); });
    struct Case {
        short type;
        tMitsubishiSettings* record;
    };
    const Case cases[] = {
        { 11, &gMitsubishi9000Settings }, { 99, &gMitsubishi9000Settings }, { 0, &gMitsubishi9000Settings },
        { 23, &gMitsubishiSettings },      { 36, &gMitsubishi3020DAUSettings }, { 57, &gMitsubishiCPD90DSettings },
    };
    for (const Case& c : cases) {
        // Three of the cases land in the 9000 record, so copies is cleared each time to keep a 7
        // from an earlier case from passing for the current one.
        c.record->copies = 0;
        ReadStream(stream, [&](CStream_AC* s) { TMitsubishiPrinterPrefObj().ReadDataFrom(s, c.type); });
        EXPECT_EQ(c.record->copies, 7) << c.type;
    }
    // The accessor takes the model index; 0 and indexes it does not list give the 9000.
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(5), &gMitsubishiSettings);
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(10), &gMitsubishiCPD80DSettings);
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(0), &gMitsubishi9000Settings);
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(12), &gMitsubishi9000Settings);
}

// Fields are stored one at a time as they are read, so a stream that ends early leaves a mixture
// of new and old values, and the reader does not undo what it has already stored.
TEST(MitsubishiSettings, AShortStreamKeepsTheFieldsReadAndLeavesTheOthers)
{
    tMitsubishiSettings& r = *getMyMitsubishiPrinterPrefs(3);
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.copies = 4;
    r.density = 3;
    const Bytes whole = Streamed([](CStream_AC* s) { TMitsubishiPrinterPrefObj().WriteDataTo(s, 32); });
    r.copies = 9;
    r.density = 9;
    r.lamination = 9;
    // Three bytes hold the 16-bit copies and half of density. Copies goes back from 9 to 4, but
    // the half value is not stored, so density keeps its 9, and lamination is never reached.
    ReadStream(Bytes(whole.begin(), whole.begin() + 3), [](CStream_AC* s) {
        TMitsubishiPrinterPrefObj().ReadDataFrom(s, 32); // nothing reaches the caller
    });
    EXPECT_EQ(r.copies, 4);
    EXPECT_EQ(r.density, 9);
    EXPECT_EQ(r.lamination, 9);
}

// The argument is a model index and not a printer type. Index 4 differs from the common set s1
// only in printParam1, which is 0 there.
TEST(MitsubishiSettings, FactorySetsByModelIndex)
{
    // copies, density, sharpness, printMode, lamination, gamma, printParam1, neutral colour
    struct Case {
        short model;
        std::vector<int> fields;
        bool neutral;
    };
    const std::vector<int> s1 { 1, 2, 5, 1, 2, 0, 1 };
    const std::vector<int> s3 { 1, 1, 1, 0, 2, 2, 0 };
    const std::vector<int> zero { 0, 0, 0, 0, 0, 0, 0 };
    const Case cases[] = {
        { 1, s1, false },  { 2, s3, false }, { 3, s3, false }, { 4, { 1, 2, 5, 1, 2, 0, 0 }, false },
        { 5, { 1, 1, 2, 1, 0, 0, 0 }, false }, { 6, s1, false }, { 7, { 1, 0, 1, 1, 0, 0, 0 }, false },
        { 8, s1, false },  { 9, s1, false }, { 10, s1, true }, { 11, s1, true },
        { 0, zero, false }, { 12, zero, false }, { -1, zero, false },
    };
    for (const Case& c : cases) {
        tMitsubishiSettings r;
        // The pattern makes sure that each zero found below was written by the function.
        Fill(r, 9);
        ASSERT_TRUE(setMyMitsubishiPrinterPrefToFactoryDefaults(&r, c.model));
        EXPECT_EQ((std::vector<int> { r.copies, r.density, r.sharpness, r.printMode, r.lamination, r.gamma,
                                      r.printParam1 }),
                  c.fields)
            << c.model;
        const std::vector<float> neutral { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 };
        // Only models 10 and 11 get neutral colour factors. The others are left with all ten at 0,
        // including saturation and contrast, whose neutral value is 1.
        EXPECT_EQ(Factors(r.cocoaColor), c.neutral ? neutral : std::vector<float>(10, 0.0f)) << c.model;
        // Everything else is cleared.
        tMitsubishiSettings rest = r;
        // Clearing the fields already checked must leave a record of nothing but zeros. A factory
        // value added to any other field fails here until it gets its own column in the table.
        rest.copies = rest.density = rest.sharpness = rest.printMode = rest.lamination = rest.gamma = 0;
        rest.printParam1 = 0;
        rest.cocoaColor = myCocoaImageColorAdjustInfo {};
        EXPECT_EQ(BytesOf(rest), Bytes(sizeof rest, 0)) << c.model;
    }
    EXPECT_FALSE(setMyMitsubishiPrinterPrefToFactoryDefaults(nullptr, 1));
}

// The values lie on and just outside the limits. Saturation 0.4 and contrast 1.6 go back to 1 and
// so does green 0.0, while gamma 0.5 and red 1.5 are kept. Brightness 0.4 and exposure -3 also
// stay, because their neutral value is 0 and they are not unit factors.
TEST(MitsubishiSettings, ValidationRaisesCountsAndResetsTheUnitFactorsOnly)
{
    tMitsubishiSettings r {};
    r.copies = 0;
    r.printParam1 = -2;
    r.printParam0 = 0;
    r.lamination = 0;
    r.cocoaColor.saturation = 0.4f;
    r.cocoaColor.contrast = 1.6f;
    r.cocoaColor.gamma = 0.5f;
    r.cocoaColor.red = 1.5f;
    r.cocoaColor.green = 0.0f;
    r.cocoaColor.blue = 1.2f;
    r.cocoaColor.brightness = 0.4f;
    r.cocoaColor.exposure = -3.0f;
    EXPECT_TRUE(validateMyMitsubishiPrinterPrefs(&r));
    // Each field has its own replacement: copies and the two parameters are raised to 1, but a
    // lamination of 0 becomes 2.
    EXPECT_EQ((std::vector<int> { r.copies, r.printParam1, r.printParam0, r.lamination }),
              (std::vector<int> { 1, 1, 1, 2 }));
    EXPECT_EQ(Factors(r.cocoaColor), (std::vector<float> { 1.0f, 0.4f, 1.0f, 1.5f, 1.0f, 1.2f, 0, 0.5f, -3.0f, 0 }));

    // Values that are already acceptable must pass through, so validating a second time does not
    // push lamination back to 2.
    r.lamination = 3;
    r.copies = 2;
    validateMyMitsubishiPrinterPrefs(&r);
    EXPECT_EQ(r.lamination, 3);
    EXPECT_EQ(r.copies, 2);
}

// ---- DNP ----

TEST(DNPSettings, FactoryValuesAndValidation)
{
    tDNPPrinterSettings r;
    Fill(r, 4);
    ASSERT_TRUE(setMyDNPPrinterPrefToFactoryDefaults(&r));
    EXPECT_FALSE(setMyDNPPrinterPrefToFactoryDefaults(nullptr));
    EXPECT_EQ((std::vector<int> { r.sharpness, r.resolution, r.lamination }), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ(Factors(r.cocoaColor), (std::vector<float> { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 }));
    EXPECT_EQ(std::memcmp(r.reserved, Bytes(254, 0).data(), 254), 0);

    // Resolution and lamination accept 1 and 2, and the other values tried, on either side, become
    // 1. Sharpness is not limited here: 9 and -4 both stay.
    struct Case {
        SInt16 sharpness, resolution, lamination;
        std::vector<int> after;
    };
    const Case cases[] = {
        { 9, 0, -1, { 9, 1, 1 } },
        { 1, 3, 3, { 1, 1, 1 } },
        { -4, 2, 2, { -4, 2, 2 } },
        { 2, 1, 1, { 2, 1, 1 } },
    };
    for (const Case& c : cases) {
        r.sharpness = c.sharpness;
        r.resolution = c.resolution;
        r.lamination = c.lamination;
        validateMyDNPPrinterPrefs(&r);
        EXPECT_EQ((std::vector<int> { r.sharpness, r.resolution, r.lamination }), c.after);
    }
    // Null must be tolerated. There is nothing to compare, so the check is that the call returns.
    validateMyDNPPrinterPrefs(nullptr);
}

// The 300 bytes are three 16-bit fields (6), ten floats (40) and 254 reserved bytes. The colour
// block's own 1008 reserved bytes would not fit in that size.
TEST(DNPSettings, EveryModelStreams300BytesAndReadsBackIntoItsOwnRecordOnly)
{
    const short types[] = { 45, 46, 48, 54, 55, 58 };
    // This list runs parallel to types: entry i is the record for types[i]. The numbers 3 for the
    // DS620 and 5 for the QW410 used below depend on this order.
    tDNPPrinterSettings* records[] = { getMyDNPDS40PrinterPrefs(),  getMyDNPDS80PrinterPrefs(),
                                       getMyDNPDSRX1PrinterPrefs(), getMyDNPDS620PrinterPrefs(),
                                       getMyDNPDS820PrinterPrefs(), getMyDNPQW410PrinterPrefs() };
    for (int i = 0; i < 6; ++i) {
        // The seeds 0, 40, 80 up to 200 are all different, so a read that lands in the wrong
        // record changes its bytes.
        Fill(*records[i], static_cast<unsigned char>(i * 40));
        SetFactors(records[i]->cocoaColor, float(i));
        EXPECT_EQ(getMyDNPPrinterPrefsForType(types[i]), records[i]);
    }
    // Type 47 is not in the list above and falls back to the DS40 record instead of giving null.
    EXPECT_EQ(getMyDNPPrinterPrefsForType(47), getMyDNPDS40PrinterPrefs());

    // The DS620's stream read under the QW410's type.
    const Bytes stream = Streamed([](CStream_AC* s) { TDNPPrinterPrefObj().WriteDataTo(s, 54); });
    for (short type : types)
        EXPECT_EQ(Streamed([type](CStream_AC* s) { TDNPPrinterPrefObj().WriteDataTo(s, type); }).size(), 300u);
    // The copies are taken after the writes and before the read, so a difference found later comes
    // from the read alone.
    std::vector<Bytes> before;
    for (auto* r : records)
        before.push_back(BytesOf(*r));
    ReadStream(stream, [](CStream_AC* s) { TDNPPrinterPrefObj().ReadDataFrom(s, 58); });
    // The loop stops before entry 5, the QW410, which is the only record the read may change.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(BytesOf(*records[i]), before[std::size_t(i)]) << types[i];
    const tDNPPrinterSettings& qw = *records[5];
    const tDNPPrinterSettings& ds620 = *records[3];
    EXPECT_EQ(qw.sharpness, ds620.sharpness);
    EXPECT_EQ(qw.lamination, ds620.lamination);
    EXPECT_EQ(Factors(qw.cocoaColor), Factors(ds620.cocoaColor));
    EXPECT_EQ(std::memcmp(qw.reserved, ds620.reserved, 254), 0);
    // The colour block's reserved bytes are not streamed.
    EXPECT_EQ(Bytes(qw.cocoaColor.reserved, qw.cocoaColor.reserved + 1008),
              Bytes(before[5].begin() + 44, before[5].begin() + 1052));
}

TEST(DNPSettings, TheDumpListsTheModelsOutOfPanelOrder)
{
    // Another test may have left a pattern in this global record, so it is set to factory values
    // first; the gamma of 1.0 checked below comes from there.
    setMyDNPPrinterPrefToFactoryDefaults(getMyDNPDS820PrinterPrefs());
    getMyDNPDS820PrinterPrefs()->resolution = 2;
    const PlistValue dump = myConvertDNPPrinters();
    EXPECT_EQ(dump.keys(), (QStringList { "DNPDS40", "DNPDS620", "DNPDS80", "DNPDSRX1", "DNPDS820", "DNPQW410" }));
    const PlistValue ds820 = dump.value(QStringLiteral("DNPDS820"));
    // Lamination comes after the colour dictionary here, and the comparison fixes that order too.
    EXPECT_EQ(ds820.keys(), (QStringList { "sharpness", "resolution", "cocoaColor", "lamination" }));
    EXPECT_EQ(ds820.value(QStringLiteral("resolution")).toInteger(), 2);
    EXPECT_DOUBLE_EQ(ds820.value(QStringLiteral("cocoaColor")).value(QStringLiteral("gammaAdjust")).toReal(), 1.0);
}

// ---- Fuji ----

TEST(FujiSettings, FactoryColumnsOfTheFourModels)
{
    // A row names the function, the two header fields it sets and all twelve value records in the
    // order of the values array.
    struct Case {
        const char* name;
        bool (*function)(myFujiColorAdjustInfo*);
        SInt16 useSettings, printerType;
        myValueRec values[12];
    };
    const myValueRec z = cgRangeNotUsed;
    const myValueRec p9 = cgRangeMinus9toPlus9;
    const myValueRec p7 = cgRangeMinus7toPlus7;
    // Records 8 to 10 are the same in every row. Record 11 is unused except in the NC600 row,
    // where it has a range of -7 to 7.
    const myValueRec tail[3] = { { 1, 0, 4 }, { 0, 0, 2 }, { 1, 1, 50 } };
    const Case cases[] = {
        { "3000", initializePictrography3000SettingToFactory, 1, 12,
          { { 100, 50, 150 }, { 100, 50, 150 }, { 100, 50, 150 }, { 256, 0, 512 }, { 256, 0, 512 }, { 256, 0, 512 },
            { 0, -70, 70 }, { 0, -100, 50 }, tail[0], tail[1], tail[2], z } },
        { "common", initializePictrographySettingToFactory, 0, 0,
          { { 100, 50, 150 }, { 100, 50, 150 }, { 100, 50, 150 }, { 256, 0, 512 }, { 256, 0, 512 }, { 256, 0, 512 },
            { 0, -70, 70 }, { 0, -100, 50 }, tail[0], tail[1], tail[2], z } },
        { "3500", initializePictrography3500SettingToFactory, 1, 20,
          { p9, p9, p9, z, z, z, p9, p9, tail[0], tail[1], tail[2], z } },
        { "4000", initializePictrography4000SettingToFactory, 1, 13,
          { p9, p9, p9, z, z, z, p9, p9, tail[0], tail[1], tail[2], z } },
        { "NC600", initializeFujiNC600SettingToFactory, 1, 19,
          { p7, p7, p7, z, z, z, p7, p7, tail[0], tail[1], tail[2], { 0, -7, 7 } } },
    };
    for (const Case& c : cases) {
        myFujiColorAdjustInfo r;
        Fill(r, 6);
        ASSERT_TRUE(c.function(&r)) << c.name;
        EXPECT_FALSE(c.function(nullptr)) << c.name;
        EXPECT_EQ(r.version, 4098) << c.name;
        EXPECT_EQ(r.useSettings, c.useSettings) << c.name;
        EXPECT_EQ(r.printerType, c.printerType) << c.name;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(r.values[i], c.values[i]) << c.name << " record " << i;
        EXPECT_EQ(r.noisSwitch, 0) << c.name;
        EXPECT_EQ(r.imapSwitch, 0) << c.name;
        EXPECT_EQ(std::memcmp(r.reserved, Bytes(128, 0).data(), 128), 0) << c.name;
    }
}

TEST(FujiSettings, TheStreamIsTheRecordsOwn282BytesChosenByPrinterType)
{
    struct Case {
        short type;
        myFujiColorAdjustInfo* record;
    };
    const Case cases[] = {
        { 12, &gCurPictrography3000ColorAdjSettings }, { 13, &gCurPictrography4000ColorAdjSettings },
        { 19, &gCurFujiNC600ColorAdjSettings },        { 20, &gCurPictrography3500ColorAdjSettings },
        { 7, &gCurPictrography3000ColorAdjSettings },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getMyFujiPrinterPrefs(c.type), c.record) << c.type;
        Fill(*c.record, static_cast<unsigned char>(c.type));
        const Bytes bytes = Streamed([&](CStream_AC* s) { TFujiPrinterPrefObject().WriteTo(s, c.type); });
        // The stream equals the record byte for byte, the reserved part included, so moving or
        // resizing a field in the struct also changes the stored format.
        EXPECT_EQ(bytes, BytesOf(*c.record)) << c.type;
        const myFujiColorAdjustInfo written = *c.record;
        // Seed 1 is none of the types used as seeds above, so every byte is wrong before the read
        // and has to be restored by it.
        Fill(*c.record, 1);
        ReadStream(bytes, [&](CStream_AC* s) { TFujiPrinterPrefObject().ReadFrom(s, c.type); });
        EXPECT_EQ(BytesOf(*c.record), BytesOf(written)) << c.type;
    }
}

// ---- Kodak ----

TEST(KodakSettings, FactoryValuesKeepTheFieldsWithoutOneAndResetThe86xxColourRecord)
{
    KodakSettings& k = *getMyKodakPrinterPrefs();
    Fill(k, 8);
    const KodakSettings before = k;
    // These two global records are not passed to the function under test. They are patterned to
    // show its side effect: resetting the Kodak settings also resets the 86xx colour record but
    // leaves the one of the 6800 alone.
    Fill(*getMyKodak86xxPrinterPrefs(), 9);
    Fill(*getMyKodak6800PrinterPrefs(), 9);
    const Bytes kodak6800 = BytesOf(*getMyKodak6800PrinterPrefs());

    ASSERT_TRUE(setMyKodakPrinterPrefToFactoryDefaults(&k));
    EXPECT_FALSE(setMyKodakPrinterPrefToFactoryDefaults(nullptr));
    EXPECT_EQ((std::vector<int> { k.rotate, k.laminate, k.copies, k.reserved8, k.sharpness, k.reserved20 }),
              (std::vector<int> { 0, 0, 1, 0, 3, 0 }));
    // The six fields that have a factory value are put back to their earlier contents. If the
    // function changed nothing else, the copy then equals the earlier record byte for byte.
    KodakSettings kept = k;
    kept.rotate = before.rotate;
    kept.laminate = before.laminate;
    kept.copies = before.copies;
    kept.reserved8 = before.reserved8;
    kept.sharpness = before.sharpness;
    kept.reserved20 = before.reserved20;
    EXPECT_EQ(BytesOf(kept), BytesOf(before)); // reserved0 and the other fields without a factory value

    // After the reset the 86xx record is all zeros apart from one copy, so its colour factors are
    // 0 and not the neutral 1.
    myUpdColorAdjustInfo2 expected {};
    expected.printQty.curVal = 1;
    EXPECT_EQ(BytesOf(*getMyKodak86xxPrinterPrefs()), BytesOf(expected));
    EXPECT_EQ(BytesOf(*getMyKodak6800PrinterPrefs()), kodak6800);
    EXPECT_FALSE(setMyKodak86xxPrinterPrefToFactoryDefaults(nullptr));
}

// ---- Shinko, Noritsu, Olmec ----

TEST(ShinkoSettings, FactoryValuesAndPrintModeValidation)
{
    tShinkoPrinterSettings r;
    Fill(r, 2);
    ASSERT_TRUE(setMyShinkoPrinterPrefToFactoryDefaults(&r));
    EXPECT_FALSE(setMyShinkoPrinterPrefToFactoryDefaults(nullptr));
    // The comparison covers the whole record, so the three values set here are the only ones that
    // may differ from 0 after the factory call.
    tShinkoPrinterSettings expected {};
    expected.colorAdjust.lamination.curVal = 1;
    expected.colorAdjust.printQty.curVal = 1;
    expected.printMode = 1;
    EXPECT_EQ(BytesOf(r), BytesOf(expected));

    // Each pair holds a print mode and what validation makes of it. Only 1 and 2 are kept; 0, 3
    // and -1 all become 1.
    const std::pair<int, int> modes[] = { { 0, 1 }, { 3, 1 }, { -1, 1 }, { 1, 1 }, { 2, 2 } };
    for (const auto& [mode, after] : modes) {
        r.printMode = SInt16(mode);
        validateMyShinkoPrinterPrefs(&r);
        EXPECT_EQ(r.printMode, after) << mode;
    }
    validateMyShinkoPrinterPrefs(nullptr);
}

// Nine values of 2 bytes make the 18: the print mode, seven current values and matte. The rest of
// the record is neither saved nor restored.
TEST(ShinkoSettings, TheStreamCarriesNineSixteenBitValuesOnly)
{
    tShinkoPrinterSettings& r = *getMyShinko2145PrinterPrefs();
    Fill(r, 3);
    r.printMode = 2;
    r.colorAdjust.red.curVal = 40000;
    r.colorAdjust.gamma.curVal = -12;
    r.colorAdjust.printQty.curVal = 5;
    r.matte = -25;
    const Bytes bytes = Streamed([](CStream_AC* s) { TShinkoPrinterPrefObj().WriteDataTo(s, 40); });
    ASSERT_EQ(bytes.size(), 18u);
    // The low byte comes first: print mode 2 is 02 00, and red, 40000 or 0x9C40, is 40 9C. At the
    // other end matte, -25 or 0xFFE7, is E7 FF.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes { 0x02, 0x00, 0x40, 0x9C }));
    EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), (Bytes { 0xE7, 0xFF }));

    // The stream was written under type 40 and is read under type 16, which selects the 9045. Its
    // record has a different pattern, so fields the stream does not carry can be told from those
    // it does.
    tShinkoPrinterSettings& target = *getMyShinko9045PrinterPrefs();
    Fill(target, 50);
    tShinkoPrinterSettings expected = target;
    ReadStream(bytes, [](CStream_AC* s) { TShinkoPrinterPrefObj().ReadDataFrom(s, 16); });
    expected.printMode = 2;
    // These are indexes into the table of member pointers, one for each current value in the
    // stream. The cast to SInt16 repeats the narrowing of the stream, so red is expected as -25536
    // and not as 40000.
    for (int index : { 0, 1, 2, 3, 4, 6, 9 })
        (expected.colorAdjust.*kUpdValueRecords[index]).curVal = SInt16((r.colorAdjust.*kUpdValueRecords[index]).curVal);
    expected.matte = -25;
    EXPECT_EQ(+(target.colorAdjust.red.curVal), -25536);
    EXPECT_EQ(+(target.colorAdjust.gamma.curVal), -12);
    // Minimum, maximum, the records 5, 7, 8 and the reserved bytes are as before.
    EXPECT_EQ(BytesOf(target), BytesOf(expected));

    // Types 15 and 33 share one record, so settings changed under one also apply to the other.
    EXPECT_EQ(getMyShinkoPrinterPrefsForType(15), getMyShinko1245PrinterPrefs());
    EXPECT_EQ(getMyShinkoPrinterPrefsForType(33), getMyShinko1245PrinterPrefs());
}

// Both printers use the same record type but have separate global records, factory functions and
// stream objects, so one table can run the same checks on each.
TEST(NoritsuAndOlmecSettings, FactoryValuesAndTheir634ByteStreams)
{
    struct Case {
        const char* name;
        tNoritsuPrinterSettings* record;
        bool (*factory)(tNoritsuPrinterSettings*);
        std::function<void(CStream_AC*)> write, read;
    };
    const Case cases[] = {
        { "Noritsu", getMyNoritsuPrinterPrefs(), setMyNoritsuPrinterPrefToFactoryDefaults,
          [](CStream_AC* s) { TNoritsuPrinterPrefObject().WriteTo(s); },
          [](CStream_AC* s) { TNoritsuPrinterPrefObject().ReadFrom(s); } },
        { "Olmec", getMyOlmecOP800PrinterPrefs(), setMyOlmecOP800PrinterPrefToFactoryDefaults,
          [](CStream_AC* s) { TOlmecOP800PrinterPrefObject().WriteTo(s); },
          [](CStream_AC* s) { TOlmecOP800PrinterPrefObject().ReadFrom(s); } },
    };
    for (const Case& c : cases) {
        Fill(*c.record, 12);
        ASSERT_TRUE(c.factory(c.record)) << c.name;
        EXPECT_FALSE(c.factory(nullptr)) << c.name;
        tNoritsuPrinterSettings expected {};
        expected.colorAdjust.printQty.curVal = 1;
        EXPECT_EQ(BytesOf(*c.record), BytesOf(expected)) << c.name;

        Fill(*c.record, 13);
        const Bytes bytes = Streamed(c.write);
        EXPECT_EQ(bytes, BytesOf(*c.record)) << c.name; // 634 bytes, the record's own layout
        const tNoritsuPrinterSettings written = *c.record;
        // The record is cleared after its bytes have been taken, so equality afterwards can only
        // come from the read.
        std::memset(static_cast<void*>(c.record), 0, sizeof *c.record);
        ReadStream(bytes, c.read);
        EXPECT_EQ(BytesOf(*c.record), BytesOf(written)) << c.name;
    }
    tNoritsuPrinterSettings r;
    Fill(r, 14);
    const Bytes before = BytesOf(r);
    // Validation has to leave even an arbitrary pattern unchanged; it sets no limits on these
    // fields.
    validateMyNoritsuPrinterPrefs(&r);
    EXPECT_EQ(BytesOf(r), before);
}
