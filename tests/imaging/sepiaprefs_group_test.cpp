// The sepia-tone and old-time photo preference groups: factory values and
// their exact streams, reading back (the reserved bytes are not read), the
// store's registration, the legacy file's swap and the readable dump.

#include "imaging/SepiaPrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the sepia and old-time records byte by byte in the forms they take outside memory: the
// stored block, the factory property list, the legacy swapped record and the readable dump. The
// write functions carry the live records into the store, where StoredHex reads them as hex; Store
// goes the other way and plants a block for the read functions. The live records are shared by the
// whole process and no fixture saves them, so a test that changes them has to leave factory values
// behind. The expected streams are built from the zero string defined first, so these constants
// must keep their order.
const std::string kZeros128 = [] {
    std::string s;
    // The first byte gets no leading space, so the text can be appended to a string that already
    // ends in one and still match the hex output exactly.
    for (int i = 0; i < 128; ++i)
        s += i ? " 00" : "00";
    return s;
}();
// Six 16-bit values, low byte first, then the reserved bytes: 43 is 2B 00, -9 is F7 FF, -31 is E1
// FF, and dark, light and gamma are 0. That makes 12 + 128 = 140 bytes.
const std::string kSepiaFactory = "2B 00 F7 FF E1 FF 00 00 00 00 00 00 " + kZeros128;
// The opacity, 20 or 14 00, sits between the tint and the reserved bytes, which makes this block
// two bytes longer.
const std::string kOldTimeFactory = "2B 00 F7 FF E1 FF 00 00 00 00 00 00 14 00 " + kZeros128;

std::string Hex(const QByteArray& data)
{
    return vorltest::ToHex(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()));
}

std::string StoredHex(const char* key)
{
    return Hex(ReadFromMyUserDefaults(QString::fromLatin1(key)).toData());
}

void Store(const char* key, const std::string& hex)
{
    const std::vector<unsigned char> bytes = vorltest::FromHex(hex);
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))),
                          QString::fromLatin1(key), false);
}

TEST(SepiaPrefs, FactoryValuesAndExactStreams)
{
    RegisterAllPreferenceGroups();
    // Values unlike the factory ones go in first, a reserved byte among them, so that the checks
    // below prove the factory steps overwrite them.
    getMySepiatonePrefs()->colorAdjustInfo = { 1, 2, 3, 4, 5, 6 };
    getMySepiatonePrefs()->reserved[7] = 9;
    getMyOldTimePhotoPrefs()->opacityValue = 77;
    ASSERT_TRUE(RunFactoryStep("setMySepiatonePrefToFactoryDefaults", 0));
    ASSERT_TRUE(RunFactoryStep("setMyOldTimePhotoPrefToFactoryDefaults", 0));
    EXPECT_EQ(getMySepiatonePrefs()->colorAdjustInfo, (myImageColorAdjustInfo { 43, -9, -31, 0, 0, 0 }));
    EXPECT_EQ(getMySepiatonePrefs()->reserved[7], 0);
    EXPECT_EQ(getMyOldTimePhotoPrefs()->opacityValue, 20);

    myWriteSepiaTonePrefs(false);
    myWriteOldTimeColorPrefs(false);
    EXPECT_EQ(StoredHex("sepiaTonePref"), kSepiaFactory);
    EXPECT_EQ(StoredHex("oldTimeColorPref"), kOldTimeFactory);

    // Both are in the factory property list, with the same bytes.
    const PlistValue prefs = CopyFactoryPreferencesDictionary().value(QString::fromLatin1(kPrefsDictionaryKey));
    EXPECT_EQ(Hex(prefs.value(QStringLiteral("sepiaTonePref")).toData()), kSepiaFactory);
    EXPECT_EQ(Hex(prefs.value(QStringLiteral("oldTimeColorPref")).toData()), kOldTimeFactory);

    EXPECT_FALSE(setMySepiatonePrefToFactoryDefaults(nullptr));
    EXPECT_FALSE(setMyOldTimePhotoPrefToFactoryDefaults(nullptr));
    EXPECT_TRUE(validateMySepiatonePref(getMySepiatonePrefs()));
    EXPECT_FALSE(validateMySepiatonePref(nullptr));
}

TEST(SepiaPrefs, ReadingTakesTheValuesAndIgnoresTheReservedBytes)
{
    RegisterAllPreferenceGroups();
    setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
    setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
    // Here each byte does get a leading space, because the text is appended to values that end
    // without one.
    std::string reservedJunk;
    for (int i = 0; i < 128; ++i)
        reservedJunk += " A5";
    // 0A 00 is 10, F6 FF is -10 and 05 00 is 5, followed by 1, 2 and 3. The old-time block below
    // adds 32 00, an opacity of 50.
    Store("sepiaTonePref", "0A 00 F6 FF 05 00 01 00 02 00 03 00" + reservedJunk);
    Store("oldTimeColorPref", "0A 00 F6 FF 05 00 01 00 02 00 03 00 32 00" + reservedJunk);
    myReadSepiaTonePref();
    myReadOldTimeColorPref();
    EXPECT_EQ(getMySepiatonePrefs()->colorAdjustInfo, (myImageColorAdjustInfo { 10, -10, 5, 1, 2, 3 }));
    EXPECT_EQ(getMyOldTimePhotoPrefs()->colorAdjustInfo, (myImageColorAdjustInfo { 10, -10, 5, 1, 2, 3 }));
    EXPECT_EQ(getMyOldTimePhotoPrefs()->opacityValue, 50);
    // These zeros date from the factory reset at the start of the test. A read that copied the
    // whole block would have left A5 here.
    for (unsigned char b : getMySepiatonePrefs()->reserved)
        ASSERT_EQ(b, 0);
    for (unsigned char b : getMyOldTimePhotoPrefs()->reserved)
        ASSERT_EQ(b, 0);

    // A short block is an error for both keys and changes nothing.
    Store("sepiaTonePref", "01 00 02 00");
    EXPECT_THROW(myReadSepiaTonePref(), CMacException_AC);
    // Twelve bytes hold a complete tint but no opacity or reserved bytes, and that still counts as
    // short. The opacity checked afterwards is the 50 from the good block.
    Store("oldTimeColorPref", "01 00 02 00 03 00 04 00 05 00 06 00");
    EXPECT_THROW(myReadOldTimeColorPref(), CMacException_AC);
    EXPECT_EQ(getMyOldTimePhotoPrefs()->opacityValue, 50);
    setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs());
    setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
}

TEST(SepiaPrefs, RegisteredForTheStoreTheLegacyFileAndTheDump)
{
    RegisterAllPreferenceGroups();
    const tPreferenceGroup* sepia = FindPreferenceGroupNamed("tSepiatonePrefs");
    const tPreferenceGroup* oldTime = FindPreferenceGroupNamed("tOldTimePhotoPrefs");
    ASSERT_NE(sepia, nullptr);
    ASSERT_NE(oldTime, nullptr);
    // 6 values of 2 bytes plus 128 reserved bytes make 140; the opacity adds 2 more for the
    // old-time record.
    EXPECT_EQ(sepia->recordSize, 140u);
    EXPECT_EQ(oldTime->recordSize, 142u);
    EXPECT_EQ(oldTime->swapFromHost, nullptr); // not in the legacy file

    // The legacy record: only the leading six values are big-endian.
    tSepiatonePrefs record {};
    // The first and the last of the six values are set, and the reserved byte right after them, so
    // that a swap stopping early or running on too far is caught at either end.
    record.colorAdjustInfo = { 0x0102, 0, 0, 0, 0, 0x0304 };
    record.reserved[0] = 0x11;
    sepia->swapFromHost(&record, true);
    // Fourteen bytes take in the twelve of the tint and the first two reserved ones, so the 11 can
    // be seen in its place behind 03 04.
    unsigned char bytes[14];
    std::memcpy(bytes, &record, sizeof bytes);
    EXPECT_EQ(vorltest::ToHex(bytes, sizeof bytes), "01 02 00 00 00 00 00 00 00 00 03 04 11 00");
    sepia->swapToHost(&record, true);
    EXPECT_EQ(record.colorAdjustInfo, (myImageColorAdjustInfo { 0x0102, 0, 0, 0, 0, 0x0304 }));

    getMyOldTimePhotoPrefs()->colorAdjustInfo = { 1, 2, 3, 4, 5, 6 };
    getMyOldTimePhotoPrefs()->opacityValue = 33;
    const PlistValue dump = CopyPreferenceDumpDictionary();
    const PlistValue sepiaDump = dump.value(QStringLiteral("sepiatonePrefs"));
    const PlistValue oldTimeDump = dump.value(QStringLiteral("oldTimePhotoPrefs"));
    EXPECT_TRUE(sepiaDump.value(QStringLiteral("colorAdjustInfo")).isDictionary());
    EXPECT_FALSE(sepiaDump.contains(QStringLiteral("opacityValue")));
    const PlistValue tint = oldTimeDump.value(QStringLiteral("colorAdjustInfo"));
    // The keys are listed in field order and the tint was set to 1 to 6, so key number i must hold
    // i + 1; gamma, for instance, is at 5 and holds 6.
    const char* keys[] = { "red", "green", "blue", "dark", "light", "gamma" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tint.value(QString::fromLatin1(keys[i])).toInteger(), i + 1) << keys[i];
    EXPECT_EQ(oldTimeDump.value(QStringLiteral("opacityValue")).toInteger(), 33);
    EXPECT_TRUE(myConvertSepiatonePrefs(nullptr).isNull());
    EXPECT_TRUE(myConvertOldTimePhotoPrefs(nullptr).isNull());
    setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
}

} // namespace
