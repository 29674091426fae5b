// The Nikon camera defaults: factory record, stream under "Nikon Camera
// Prefs", the store's handling of the group, the exposure-compensation
// positions and the camera value tables.

#include "capture/nikon/NikonCameraSettings.h"
#include "capture/nikon/NikonValueTables.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "foundation/Fields.h"

#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const QString kKey = QStringLiteral("Nikon Camera Prefs");

// Copies the stored block straight from the user defaults, without going through
// myReadNikonCameraPref, so a fault in the reader cannot hide one in the writer.
Bytes Stored()
{
    const QByteArray data = ReadFromMyUserDefaults(kKey).toData();
    return Bytes(data.begin(), data.end());
}

// Copies the whole live record, reserved tail included, so a comparison of two copies leaves no
// byte unchecked.
Bytes RecordBytes()
{
    const auto* p = reinterpret_cast<const unsigned char*>(getMyNikonCameraSettings());
    return Bytes(p, p + sizeof(tNikonCameraSettings));
}

std::string Text(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

} // namespace

TEST(NikonSettings, FactoryRecordAndItsStream)
{
    RegisterAllPreferenceGroups();
    // Two fields are dirtied first, so the zeros expected below show that the factory step
    // overwrites the whole record and not just the fields with a non-zero default.
    getMyNikonCameraSettings()->reserved[100] = 9;
    getMyNikonCameraSettings()->fineTuneShade = -2;
    ASSERT_TRUE(RunFactoryStep("setMyNikonCameraSettingsToDefault", 0));
    const Bytes record = RecordBytes();
    // Numbers are stored low byte first: the closing 90 01 is 0x0190, sensitivity 400, and the 09
    // 00 before it is aperture 9.
    EXPECT_EQ(vorltest::ToHex(record.data(), 30), "02 00 05 00 00 00 00 00 01 00 "
                                              "00 00 00 00 00 00 00 00 00 00 00 00 "
                                              "02 00 27 00 09 00 90 01");
    // The named fields take 30 bytes and the reserved tail 234, which gives the 264 bytes that the
    // stream must have.
    EXPECT_EQ(Bytes(record.begin() + 30, record.end()), Bytes(234, 0));

    // Every field in its place: the stream is the record's own bytes.
    tNikonCameraSettings& s = *getMyNikonCameraSettings();
    s.exposureCompensation = -1.33f;
    s.fineTuneDirectSunlight = -3;
    s.fineTuneFlash = 3;
    s.isoSensitivity = 7;
    // The last byte of the record, at offset 30 + 233 = 263, so a stream cut short anywhere would
    // show.
    s.reserved[233] = 0xA5;
    const Bytes before = RecordBytes();
    myWriteNikonCameraPref(false);
    EXPECT_EQ(Stored(), before);

    // The record goes back to its defaults before the read, so the match below can only come from
    // the stored stream.
    setMyNikonCameraSettingsToDefault();
    myReadNikonCameraPref();
    EXPECT_EQ(RecordBytes(), before);
}

TEST(NikonSettings, OwnerWritesTheGroupAndTheStoreReadsButNeverSavesIt)
{
    RegisterAllPreferenceGroups();
    setMyNikonCameraSettingsToDefault();
    getMyNikonCameraSettings()->aperture = 12;
    // A general save leaves the Nikon key absent even though the record has changed. Only
    // myWriteNikonCameraPref puts it there.
    SavePreferences();
    EXPECT_TRUE(ReadFromMyUserDefaults(kKey).isNull());

    myWriteNikonCameraPref(true);
    // On disk at once: a new process reads it.
    UserDefaults::resetStandardUserDefaults();
    ASSERT_EQ(Stored().size(), 264u);
    // A value unlike both the stored 12 and the factory 9, so the check after the read tells which
    // of them arrived.
    getMyNikonCameraSettings()->aperture = 1;
    ReadPreferences();
    EXPECT_EQ(getMyNikonCameraSettings()->aperture, 12);
    EXPECT_EQ(getMyNikonCameraSettings()->isoSensitivity, 400);

    // A short block is refused whole; reading all preferences keeps the factory values.
    Bytes block = Stored();
    // One byte less than the record, the smallest shortfall the reader has to refuse.
    block.resize(263);
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size()))), kKey,
                          false);
    getMyNikonCameraSettings()->aperture = 3;
    // The direct read throws and leaves the record untouched, so aperture stays 3. ReadPreferences
    // meets the same block without throwing and ends on the factory aperture, 9.
    EXPECT_THROW(myReadNikonCameraPref(), CMacException_AC);
    EXPECT_EQ(getMyNikonCameraSettings()->aperture, 3);
    ReadPreferences();
    EXPECT_EQ(getMyNikonCameraSettings()->aperture, 9);
}

TEST(NikonSettings, ExposurePositionsAndTheirValues)
{
    // Position 15 is 0 EV and each position is a third of an EV, so 0 to 30 spans -5 to +5. A
    // position outside that span, on either side, gives 5.0.
    const std::pair<short, float> values[] = {
        { 0, -5.0f }, { 14, -0.33f }, { 15, 0.0f }, { 16, 0.34f }, { 17, 0.67f }, { 29, 4.67f },
        { 30, 5.0f }, { 31, 5.0f },   { -1, 5.0f },
    };
    for (auto [position, ev] : values)
        EXPECT_EQ(getExposureFloatValue(position), ev) << position;

    // The reverse lookup wants positive thirds cut to hundredths, not the values of the table
    // above: 0.33 finds position 16, but 0.34 finds nothing. Position 31 is the answer for no
    // match.
    const std::pair<double, short> positions[] = {
        { 0.33, 16 }, { -5.0, 0 }, { 0.7, 31 }, { 0.0, 15 }, { -0.33, 14 }, { 4.66, 29 }, { 5.0, 30 }, { 0.34, 31 },
    };
    for (auto [ev, position] : positions)
        EXPECT_EQ(getExposureShortValue2(ev), position) << ev;
    // The camera's reading as the control window rounds it: truncated to hundredths.
    EXPECT_EQ(getExposureShortValue2(short(-1.3333f * 100) / 100.0), 11);
    // As a float, 0.66 differs slightly from the double of the same digits, and it must still land
    // on position 17.
    EXPECT_EQ(getExposureShortValue2(0.66f), 17);

    vorltest::UseTestResources();
    InitUFields();
    EXPECT_EQ(Text(getExposureStringFromPosition(16)), "0.34 EV");
    EXPECT_EQ(Text(getExposureStringFromPosition(31)), "5.00 EV");
    EXPECT_EQ(Text(getExposureStringFromPosition(15)), "0.00 EV");
    // Fourteen thirds below zero is -4.666..., shown as -4.66, while position 29 on the positive
    // side gives 4.67.
    EXPECT_EQ(Text(getExposureStringFromPosition(1)), "-4.66 EV");
}

TEST(NikonSettings, CameraValueTables)
{
    // Items count from 1. The last two rows lie just outside the 40 items and give code 0, which
    // is no aperture code, so the reverse lookup is skipped for them.
    const std::pair<short, long> aperture3rd[] = { { 1, 8 }, { 2, 11 }, { 3, 13 }, { 4, 16 }, { 40, 112 },
                                                   { 0, 0 }, { 41, 0 } };
    for (auto [item, code] : aperture3rd) {
        EXPECT_EQ(getApertureFromItem3rdStop(item), code) << item;
        if (code) {
            EXPECT_EQ(getItemFromAperture3rdStop(code), item) << code;
        }
    }
    // A code between two entries, here 12 between 11 and 13, is not rounded to a neighbour: item 0
    // means not found.
    EXPECT_EQ(getItemFromAperture3rdStop(12), 0);

    const std::pair<short, long> shutter3rd[] = { { 1, 4 }, { 2, 16 }, { 3, 19 }, { 4, 21 }, { 5, 24 }, { 59, 168 },
                                                  { 0, 0 }, { 60, 0 } };
    for (auto [item, code] : shutter3rd) {
        EXPECT_EQ(getShutterSpeedFromItem3rdStop(item), code) << item;
        if (code) {
            EXPECT_EQ(getItemFromShutterSpeed3rdStop(code), item) << code;
        }
    }
    EXPECT_EQ(getItemFromShutterSpeed3rdStop(8), 0);

    EXPECT_EQ(getItemFromAperture(8), 1);
    EXPECT_EQ(getItemFromAperture(84), 20);
    EXPECT_EQ(getItemFromAperture(10), 0);
    EXPECT_EQ(getItemFromAperture(88), 0);
    EXPECT_EQ(getApertureFromItem(20), 84);
    EXPECT_EQ(getApertureFromItem(21), 0);

    // Code 0 is a real value here, that of item 1, and also the answer for an item past the end
    // such as 25. The reverse lookup therefore reports a miss as 255 and not as 0.
    EXPECT_EQ(getExposureCompensationFromItem(1), 0);
    EXPECT_EQ(getExposureCompensationFromItem(23), 45);
    EXPECT_EQ(getExposureCompensationFromItem(24), 48);
    EXPECT_EQ(getExposureCompensationFromItem(25), 0);
    EXPECT_EQ(getItemFromExposureCompensation(48), 24);
    EXPECT_EQ(getItemFromExposureCompensation(0), 1);
    EXPECT_EQ(getItemFromExposureCompensation(44), 255);

    // The codes run downwards in eighths of an EV around 24: (24 - 44) / 8 is -2 1/2 and (24 - 0)
    // / 8 is +3. Code 44 has a text although the item lookup above does not find it, so the two
    // tables do not cover the same codes.
    EXPECT_EQ(Text(getStringFromExposureCompensationConstant(44)), "-2 1/2");
    EXPECT_EQ(Text(getStringFromExposureCompensationConstant(24)), "0");
    EXPECT_EQ(Text(getStringFromExposureCompensationConstant(0)), "+3");
    EXPECT_EQ(Text(getStringFromExposureCompensationConstant(1)), "");
    EXPECT_EQ(Text(getStringFromWhiteBalanceConstant(9)), "Color Temperature");
    EXPECT_EQ(Text(getStringFromWhiteBalanceConstant(0)), "Auto");
    EXPECT_EQ(Text(getStringFromWhiteBalanceConstant(10)), "");
}
