// The general, advanced and image-selection groups.

#include "prefs/GeneralPrefs.h"
#include "prefs/PreferenceStore.h"

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads the bytes back through the store, so the comparison covers the block as stored and not the
// record in memory.
std::string StoredHex(const char* key)
{
    const QByteArray data = ReadFromMyUserDefaults(QString::fromLatin1(key)).toData();
    return vorltest::ToHex(reinterpret_cast<const unsigned char*>(data.constData()), data.size());
}

// Each byte brings its own leading space, so the result can be appended directly to a hex string.
std::string Zeros(int count)
{
    std::string hex;
    for (int i = 0; i < count; ++i)
        hex += " 00";
    return hex;
}

TEST(PrefsGeneral, ImageSelectionFactoryStreamIsItsFixture)
{
    tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    // The record is dirtied first: the 128 zero bytes expected below can then only come from the
    // factory function clearing them.
    std::memset(prefs->reserved, 0x33, sizeof prefs->reserved);
    ASSERT_TRUE(setMySelectImagePrefToFactoryDefaults(prefs));
    myWritePromptForImagePref(false);
    // Five-image layout, no subfolder search, preview on, zoom off, 128 zero bytes.
    EXPECT_EQ(StoredHex("promptForImagesPref"), vorltest::ToHex(vorltest::FromHex("03 00 00 00 01 00 00 00" + Zeros(128))));
}

TEST(PrefsGeneral, ImageSelectionStreamCarriesTheReservedBytes)
{
    tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    *prefs = { 5, 1, 0, 1, {} };
    // Every reserved byte gets a different value, 0 to 127, so a shifted or swapped byte would be
    // noticed.
    for (int i = 0; i < 128; ++i)
        prefs->reserved[i] = static_cast<UInt8>(i);
    // The copy must be taken before the record is cleared, because prefs points to the one record
    // that both the writer and the reader use.
    const tSelectImagePrefStruct written = *prefs;
    myWritePromptForImagePref(false);
    *prefs = {};
    myReadPromptForImagePref();
    EXPECT_EQ(std::memcmp(prefs, &written, sizeof written), 0);
}

TEST(PrefsGeneral, FactoryFunctionsRefuseANullRecord)
{
    EXPECT_FALSE(setMyGeneralPrefToFactoryDefaults(nullptr));
    EXPECT_FALSE(setMyAdvancedPrefToFactoryDefaults(nullptr));
    EXPECT_FALSE(setMySelectImagePrefToFactoryDefaults(nullptr));
    EXPECT_TRUE(myConvertPromptForImagesPrefs(nullptr).isNull());
}

TEST(PrefsGeneral, GeneralAndAdvancedGroupsReturnToFactoryValuesAtEveryReading)
{
    // All these values differ from the factory ones, so values surviving the save and read would
    // be seen: xOffset, for example, goes from 12 back to 0.
    getMyGeneralPrefs()->optimizeForSpeed = 0;
    *getMyAdvancedPrefs() = { 1, 1, 12, -7 };
    SavePreferences();
    ReadPreferences();
    EXPECT_EQ(getMyGeneralPrefs()->optimizeForSpeed, 1);
    const tAdvancedPrefs& advanced = *getMyAdvancedPrefs();
    EXPECT_EQ((std::array<int, 4> { advanced.layoutOrientation, advanced.shstOption, advanced.xOffset, advanced.yOffset }),
              (std::array<int, 4> { 2, 0, 0, 0 }));
}

TEST(PrefsGeneral, DumpOfTheImageSelectionGroup)
{
    tSelectImagePrefStruct prefs { 4, 1, 0, 1, {} };
    const PlistValue d = myConvertPromptForImagesPrefs(&prefs);
    // The reserved bytes have no key in the dump; only the four choices appear, in this order.
    EXPECT_EQ(d.keys(), (QStringList { "layoutChoice", "searchInAllSubFolders", "autoPreview", "autoZoom" }));
    EXPECT_EQ(d.value(QStringLiteral("layoutChoice")).toInteger(), 4);
    EXPECT_EQ(d.value(QStringLiteral("autoZoom")).toInteger(), 1);
}

} // namespace
