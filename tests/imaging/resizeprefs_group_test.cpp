// The resize preference group: factory values, stream, store registration,
// byte swapping and the readable dump.

#include "imaging/ResizePrefs.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceFiles.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts the resize preference record through its factory step, its writer and reader, its byte swap
// and its dump, and compares each result with literal values. StoredHex and Store are the two ends
// of the stored block: one shows as hex what the writer left under resizePrefs, the other plants a
// block for the reader. All tests work on the one live record, which the fixture copies before
// each test and puts back after it. The stored block is not put back by the fixture, so a test
// that reads it writes it first.
std::string StoredHex()
{
    const QByteArray data = ReadFromMyUserDefaults(QStringLiteral("resizePrefs")).toData();
    return vorltest::ToHex(reinterpret_cast<const unsigned char*>(data.constData()), data.size());
}

void Store(const std::string& hex)
{
    const std::vector<unsigned char> bytes = vorltest::FromHex(hex);
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))),
                          QStringLiteral("resizePrefs"), false);
}

// The record is process-wide: each test puts back what it found.
class ResizePrefs : public ::testing::Test {
protected:
    void SetUp() override { fSaved = *getMyResizePrefs(); }
    void TearDown() override { *getMyResizePrefs() = fSaved; }

    tResizePrefStruct fSaved {};
};

TEST_F(ResizePrefs, FreshRecordAndFactoryValuesUseMethodTwoBothWays)
{
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 2);
    EXPECT_EQ(getMyResizePrefs()->resizeType4UpSizing, 2);
    *getMyResizePrefs() = { 4, 1 };
    // The record holds 4 and 1 at this point, so the 2s checked below can only come from this
    // call.
    EXPECT_TRUE(setMyResizePrefToFactoryDefaults(getMyResizePrefs()));
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 2);
    EXPECT_EQ(getMyResizePrefs()->resizeType4UpSizing, 2);
    EXPECT_FALSE(setMyResizePrefToFactoryDefaults(nullptr));
}

TEST_F(ResizePrefs, FactoryStreamIsExactlyItsFixture)
{
    RegisterAllPreferenceGroups();
    *getMyResizePrefs() = { 4, 3 };
    ASSERT_TRUE(RunFactoryStep("setMyResizePrefToFactoryDefaults", 0));
    myWriteResizePref(false);
    // Each method is a 16-bit value with its low byte first, downsizing before upsizing: 2 and 2
    // give 02 00 02 00. The 4 and 3 set above would have shown as 04 00 03 00 had the factory step
    // not run.
    EXPECT_EQ(StoredHex(), "02 00 02 00");

    const PlistValue factory = CopyFactoryPreferencesDictionary();
    const QByteArray block
        = factory.value(QString::fromLatin1(kPrefsDictionaryKey)).value(QStringLiteral("resizePrefs")).toData();
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(block.constData()), block.size()), "02 00 02 00");
}

TEST_F(ResizePrefs, StreamReadsDownsizingThenUpsizing)
{
    RegisterAllPreferenceGroups();
    // Two different values, so that a reader taking the fields in the wrong order would be
    // noticed: 04 00 is 4 for downsizing, 01 00 is 1 for upsizing.
    Store("04 00 01 00");
    myReadResizePref();
    EXPECT_EQ(getMyResizePrefs()->resizeType4DownSizing, 4);
    EXPECT_EQ(getMyResizePrefs()->resizeType4UpSizing, 1);

    // A short block is an error for this key.
    Store("03 00");
    EXPECT_THROW(myReadResizePref(), CMacException_AC);
}

TEST_F(ResizePrefs, SwapsBothFieldsToTheBigEndianFormAndBack)
{
    // The two bytes of each field differ, so a field left unswapped shows up. On a little-endian
    // host 0x0102 lies in memory as 02 01, and after the swap as 01 02.
    tResizePrefStruct prefs = { 0x0102, 0x0304 };
    swapFromHost_MyResizePrefStruct(prefs, true);
    unsigned char bytes[4];
    std::memcpy(bytes, &prefs, 4);
    EXPECT_EQ(vorltest::ToHex(bytes, 4), "01 02 03 04");
    swap_MyResizePrefStruct(prefs, true);
    EXPECT_EQ(prefs.resizeType4DownSizing, 0x0102);
    EXPECT_EQ(prefs.resizeType4UpSizing, 0x0304);

    const tPreferenceGroup* group = FindPreferenceGroupNamed("tResizePrefStruct");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->recordSize, 4u);
    EXPECT_NE(group->swapFromHost, nullptr);
    EXPECT_NE(group->swapToHost, nullptr);
}

TEST_F(ResizePrefs, DumpNamesBothMethods)
{
    *getMyResizePrefs() = { 3, 4 };
    const PlistValue dump = myConvertResizeImagesPrefs(getMyResizePrefs());
    EXPECT_EQ(dump.value(QStringLiteral("resizeType4DownSizing")).toInteger(), 3);
    EXPECT_EQ(dump.value(QStringLiteral("resizeType4UpSizing")).toInteger(), 4);
    EXPECT_FALSE(myConvertResizeImagesPrefs(nullptr).isDictionary());

    // The full dump files this group under resizeImagesPrefs, not under the store's key
    // resizePrefs.
    RegisterAllPreferenceGroups();
    EXPECT_TRUE(CopyPreferenceDumpDictionary().value(QStringLiteral("resizeImagesPrefs")).isDictionary());
}

} // namespace
