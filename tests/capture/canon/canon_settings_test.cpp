// The Canon camera defaults: their stream under "CanonCameraPrefs", the
// strict reading of a short block, the factory reset and the texts of the
// camera's property codes.

#include "capture/canon/CanonCameraSettings.h"
#include "capture/canon/CanonValueTexts.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The tests use this key to reach the stored block directly, past the functions under test.
const QString kKey = QStringLiteral("CanonCameraPrefs");

// Gives the block exactly as it is stored, without going through myReadCanonCameraPref, so the
// layout can be checked apart from the reading code.
Bytes Stored()
{
    const QByteArray data = ReadFromMyUserDefaults(kKey).toData();
    return Bytes(data.begin(), data.end());
}

// Puts any block in place of the stored one, even one that the writing function would not produce.
// QByteArray copies the bytes, so the vector need not outlive the call.
void Store(const Bytes& bytes)
{
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))), kKey,
                          false);
}

// Copies the whole record byte for byte, reserved bytes included, so that comparing two copies
// also notices a change outside the named fields.
Bytes RecordBytes()
{
    const auto* p = reinterpret_cast<const unsigned char*>(getMyCanonCameraSettings());
    return Bytes(p, p + sizeof(tCanonCameraSettings));
}

// The record is first replaced by an empty one, which clears reserved bytes left by an earlier
// test. The six values all differ, so two fields swapped in the stream would show.
void FillRecord()
{
    tCanonCameraSettings& s = *getMyCanonCameraSettings();
    s = tCanonCameraSettings();
    s.fileType = 0x00130F0F;
    s.whiteBalance = 1;
    s.EVValue = 0xF8;
    s.shutterSpeed = 0x70;
    s.aperture = 0x20;
    s.ISO = 0x48;
    s.legacyCameraFlag = kCanonLegacyCameraFlag;
}

} // namespace

// The block is six values of four bytes (24), a flag of two bytes (26) and 254 reserved bytes, 280
// in all. Each value is stored with its low byte first: 0x00130F0F becomes 0F 0F 13 00.
TEST(CanonSettings, StreamIsTheFixtureAndReadsBackEqual)
{
    RegisterAllPreferenceGroups();
    FillRecord();
    getMyCanonCameraSettings()->reserved[253] = 0x5A; // the reserved bytes travel as they lie
    const Bytes before = RecordBytes();

    myWriteCanonCameraPref(false);
    const Bytes block = Stored();
    ASSERT_EQ(block.size(), 280u);
    EXPECT_EQ(vorltest::ToHex(block.data(), 26),
              "0F 0F 13 00 01 00 00 00 F8 00 00 00 70 00 00 00 20 00 00 00 48 00 00 00 BC 00");
    // Between the 26 leading bytes and the marked last one lie 280 - 26 - 1 = 253 bytes, all zero.
    // The round brackets matter: braces would make a vector of the two values 253 and 0.
    EXPECT_EQ(Bytes(block.begin() + 26, block.end() - 1), Bytes(253, 0));
    EXPECT_EQ(block.back(), 0x5A);

    // The record is cleared before the reading, so it can equal the earlier copy only if the block
    // really brought the values back.
    setMyCanonCameraSettingsToDefault();
    myReadCanonCameraPref();
    EXPECT_EQ(RecordBytes(), before);
}

// The block is one byte short of 280. It must be refused before anything is copied, because a
// record half old and half new would be worse than either.
TEST(CanonSettings, AShortBlockIsRefusedAndTheRecordKeepsItsValues)
{
    RegisterAllPreferenceGroups();
    FillRecord();
    myWriteCanonCameraPref(false);
    Bytes block = Stored();
    block.resize(279);
    // The 24 bytes of the six values are changed to 0x77, so that even a partial reading would be
    // visible in the record.
    for (std::size_t i = 0; i < 24; ++i)
        block[i] = 0x77;
    Store(block);
    const Bytes before = RecordBytes();

    try {
        myReadCanonCameraPref();
        ADD_FAILURE() << "a 279-byte block was accepted";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
    EXPECT_EQ(RecordBytes(), before);

    // Reading all preferences logs the refusal and leaves the factory values.
    ReadPreferences();
    EXPECT_EQ(RecordBytes(), Bytes(280, 0));
}

// Follows the record through the factory reset, a general save and the owner's own write, to show
// which of them touches the stored block.
TEST(CanonSettings, FactoryResetClearsTheRecordAndReadingAllPreferencesReadsIt)
{
    RegisterAllPreferenceGroups();
    FillRecord();
    getMyCanonCameraSettings()->reserved[7] = 1;
    setAllMyDefaults();
    EXPECT_EQ(RecordBytes(), Bytes(280, 0));

    // SavePreferences leaves the group to its owner; the owner's write is read back at start.
    UserDefaults::standardUserDefaults().removeObjectForKey(kKey);
    FillRecord();
    SavePreferences();
    EXPECT_TRUE(ReadFromMyUserDefaults(kKey).isNull());
    myWriteCanonCameraPref(true);
    // The defaults are reset and the record is cleared before the reading, so the values checked
    // below can only come from what the owner wrote.
    UserDefaults::resetStandardUserDefaults();
    setMyCanonCameraSettingsToDefault();
    ReadPreferences();
    EXPECT_EQ(UInt32(getMyCanonCameraSettings()->fileType), 0x00130F0Fu); // a copy: the packed field may be misaligned
    EXPECT_EQ(getMyCanonCameraSettings()->legacyCameraFlag, kCanonLegacyCameraFlag);
}

TEST(CanonSettings, CodesGiveTheirTexts)
{
    // The function is part of each case, so one table serves the five kinds of text. The codes are
    // long because some callers pass negative values.
    struct Case {
        CStr255_AC (*function)(long);
        long code;
        const char* text;
    };
    // In the exposure case the literal is split after \xD0, since a following digit 1 would be
    // taken into the hexadecimal escape. On a platform with a 64-bit long, 0xFFFFFFFF is
    // 4294967295 and not -1, so the aperture table tries both.
    const Case cases[] = {
        { getApertureStringFromValue, 0x20, "2.8" },
        { getApertureStringFromValue, 0x2D, "5.6 (1/3)" },
        { getApertureStringFromValue, -1, "invalid" },
        { getApertureStringFromValue, 0xFFFFFFFF, "invalid" }, // the SDK's 32-bit -1
        { getApertureStringFromValue, 0x71, "WHAT Aperture???" },
        { getShutterSpeedStringFromValue, 0x0C, "Bulb" },
        { getShutterSpeedStringFromValue, 0x70, "1/125" },
        { getShutterSpeedStringFromValue, 0xA0, "1/8000" },
        { getShutterSpeedStringFromValue, 0xA1, "WHAT ShutterSpeed???" },
        { getISOStringFromValue, 0x48, "100" },
        { getISOStringFromValue, 0x78, "6400" },
        { getISOStringFromValue, -1, "Not valid" },
        { getExposureCompensationFromValue, 0xF8, "\xD0" "1" },
        { getExposureCompensationFromValue, 0x0B, "+1 1/3" },
        { getExposureCompensationFromValue, 0x01, "WHAT Exposure Compensation???" },
        { getWhiteBalanceStringFromValue, -2, "Pasted" },
        { getWhiteBalanceStringFromValue, 8, "Shade" },
        { getWhiteBalanceStringFromValue, 7, "WHAT White Balance???" },
        { getImageQualityFromValue, 0x00130F0F, "Large Fine Jpeg" },
        { getImageQualityFromValue, 0x00640F0F, "RAW" },
        { getImageQualityFromValue, 0x02640012, "What is 2 = 0x02640012" },
        { getImageQualityFromValue, 0x06100F0F, "Middle2 Jpeg" },
    };
    // The capture starts before the first lookup and stays open to the end, so it can show both
    // that the table logged nothing and that the two later codes did.
    vorltest::StderrCapture stderrText;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The raw bytes are compared, not a UTF-8 conversion, because one expected text holds a
        // byte above 0x7F.
        EXPECT_EQ(std::string(c.function(c.code).Bytes()), c.text);
    }
    // Only codes outside the ISO and quality tables are logged.
    EXPECT_EQ(stderrText.Text().find("cannot translate"), std::string::npos);

    EXPECT_EQ(std::string(getISOStringFromValue(0x49).Bytes()), "WHAT ISO???");
    // The text is fixed, while the log names the code in hexadecimal without leading zeros:
    // 0x00130001 is logged as 0x130001.
    EXPECT_EQ(std::string(getImageQualityFromValue(0x00130001).Bytes()), "WHAT Quality???");
    const std::string logged = stderrText.Text();
    EXPECT_NE(logged.find("getISOStringFromValue cannot translate: [0x49]???\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("getImageQualityFromValue cannot translate: [0x130001]???\n"), std::string::npos) << logged;
}
