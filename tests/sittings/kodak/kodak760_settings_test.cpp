// The Kodak raw development defaults: factory values, validation, the look
// profile names and the record in the legacy preference file.

#include "sittings/kodak/Kodak760Settings.h"
#include "sittings/kodak/KodakLooks.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceGroups.h"

#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The copy takes in the gaps between fields and the reserved areas, so comparing two results
// checks the whole record and not just its named members.
Bytes BytesOf(const tKodak760Settings& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&s);
    return Bytes(p, p + sizeof s);
}

// The profile name is a Pascal string: byte 0 holds the length and the characters start at byte 1,
// with no terminator to rely on.
std::string Name(const tKodak760Settings& s)
{
    return std::string(reinterpret_cast<const char*>(s.lookProfileName + 1), s.lookProfileName[0]);
}

// A record with every byte set, as a damaged or foreign file might leave it.
tKodak760Settings Filled(unsigned char byte)
{
    tKodak760Settings s;
    std::memset(static_cast<void*>(&s), byte, sizeof s);
    s.lookProfileName[0] = 5;
    std::memcpy(s.lookProfileName + 1, "Hello", 5);
    return s;
}

} // namespace

// Filling with 0xAB first makes untouched bytes recognisable: a byte that is still 0xAB was not
// written by the reset. The offsets below therefore pin the record layout as well as the values.
TEST(Kodak760Settings, FactoryValuesLeaveTheNameAndReservedAreas)
{
    tKodak760Settings s = Filled(0xAB);
    ASSERT_TRUE(setMyKodak760SettingsToFactoryDefaults(&s));
    // The unary plus hands gtest a plain value instead of a reference to the field inside the
    // record.
    EXPECT_EQ(+s.illuminant, 0);
    EXPECT_EQ(+s.look, 8);
    EXPECT_EQ(+s.sharpness, 0);
    EXPECT_EQ(+s.noiseMode, 0);
    EXPECT_EQ(+s.exposure, 0.0f);
    EXPECT_EQ(s.whiteBalance[0], 200);
    EXPECT_EQ(s.whiteBalance[1], 200);
    EXPECT_EQ(s.whiteBalance[2], 200);
    const Bytes bytes = BytesOf(s);
    // These 20 bytes are five 4-byte fields, among them noiseRadius at 32 and sharpening[2] at 44.
    // The two bytes before them must keep the fill.
    EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 48), Bytes(20, 0));
    EXPECT_EQ(Bytes(bytes.begin() + 26, bytes.begin() + 28), Bytes(2, 0xAB));
    EXPECT_EQ(Name(s), "Hello");
    // The name's length byte is at 48 and "Hello" takes 49 to 53, so from 54 to the end of the
    // 160-byte record nothing may change.
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), Bytes(160 - 54, 0xAB));
    EXPECT_FALSE(setMyKodak760SettingsToFactoryDefaults(nullptr));
}

TEST(Kodak760Settings, ValidationBringsFieldsIntoRangeAndNamesTheLook)
{
    struct Case {
        SInt32 noiseRadius, sharpening1, sharpening2, sharpening3, look;
        SInt32 wantRadius, want1, want2, want3;
        const char* name;
    };
    // The rows sit on both sides of each limit: radius 0 to 100 and sharpening 0 to 20, 0 to 100
    // and 0 to 255. A value outside becomes 0 and is not clamped to the nearest limit, so 150
    // gives 0, not 100. Looks 0 and 25 get the portrait profile's name.
    const Case cases[] = {
        { 150, 20, 100, 255, 8, 0, 20, 100, 255, "DCSPortraitLook.icm" },
        { 100, 21, 101, -1, 16, 100, 0, 0, 0, "DCSSepia2.icm" },
        { -1, -1, 0, 256, 0, 0, 0, 0, 0, "DCSPortraitLook.icm" },
        { 0, 0, -5, 0, 25, 0, 0, 0, 0, "DCSPortraitLook.icm" },
        { 50, 10, 50, 128, 1, 50, 10, 50, 128, "DCSB&WNormal.icm" },
        { 50, 10, 50, 128, 18, 50, 10, 50, 128, "DCSCommercialProductLook.icm" },
        { 50, 10, 50, 128, 19, 50, 10, 50, 128, "DCSWeddingLook.icm" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        tKodak760Settings s = Filled(0);
        s.whiteBalance[0] = 65535; // accepted as it is
        s.noiseRadius = c.noiseRadius;
        s.sharpening[0] = c.sharpening1;
        s.sharpening[1] = c.sharpening2;
        s.sharpening[2] = c.sharpening3;
        s.look = c.look;
        validateMyKodak760Settings(&s);
        EXPECT_EQ(+s.noiseRadius, c.wantRadius);
        EXPECT_EQ(+s.sharpening[0], c.want1);
        EXPECT_EQ(+s.sharpening[1], c.want2);
        EXPECT_EQ(+s.sharpening[2], c.want3);
        // An unknown look number stays in the record. Only the profile name falls back, so look 25
        // is still 25 afterwards.
        EXPECT_EQ(+s.look, c.look);
        EXPECT_EQ(s.whiteBalance[0], 65535);
        EXPECT_EQ(Name(s), c.name);
        EXPECT_EQ(+s.lookProfileName[std::strlen(c.name) + 1], 0) << "bytes past the name";
    }
    EXPECT_TRUE(validateMyKodak760WhiteBalance(getMyKodak760Settings()));
    // A null record must be tolerated; the test only has to get past this call.
    validateMyKodak760Settings(nullptr);

    // The accessor answers the validated record.
    RegisterAllPreferenceGroups();
    ASSERT_TRUE(RunFactoryStep("setMyKodak760SettingsToFactoryDefaults", 0));
    tKodak760Settings* global = getMyKodak760Settings();
    // These writes go straight into the shared record without validation. The next accessor call
    // has to turn radius 101 into 0 and refresh the name for look 16.
    global->noiseRadius = 101;
    global->look = 16;
    EXPECT_EQ(+getMyKodak760Settings()->noiseRadius, 0);
    EXPECT_EQ(Name(*getMyKodak760Settings()), "DCSSepia2.icm");
}

TEST(Kodak760Settings, FactoryResetOfAllGroupsReachesTheRecord)
{
    RegisterAllPreferenceGroups();
    tKodak760Settings* s = getMyKodak760Settings();
    s->look = 3;
    s->illuminant = 2;
    s->sharpening[2] = 9;
    // A reserved byte has to survive a reset of all groups, just as it survives the reset of this
    // record alone.
    s->reserved2[79] = 0x42;
    setAllMyDefaults();
    EXPECT_EQ(+s->look, 8);
    EXPECT_EQ(+s->illuminant, 0);
    EXPECT_EQ(+s->sharpening[2], 0);
    EXPECT_EQ(s->reserved2[79], 0x42);
}

TEST(Kodak760Settings, LegacyFileHoldsTheRecordInHostOrderAndValidatesOnReading)
{
    RegisterAllPreferenceGroups();
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, {});

    tKodak760Settings* s = getMyKodak760Settings();
    setMyKodak760SettingsToFactoryDefaults(s);
    s->illuminant = 3;
    s->look = 16;
    s->exposure = -0.5f;
    s->whiteBalance[1] = 0x1234;
    s->noiseStrength = 77;
    s->sharpening[0] = 12;
    s->reserved2[0] = 0x99;
    // The factory reset leaves the name alone, so validation must fill in the one for look 16
    // before the snapshot is taken.
    validateMyKodak760Settings(s);
    const Bytes written = BytesOf(*s);
    vorltest::WriteLegacyPreferenceFile(path);
    EXPECT_EQ(vorltest::ReadLegacyRecord(path, 5046), written);

    // Resetting first means the changed settings, such as look 16 and noiseStrength 77, can only
    // come back from the file.
    setMyKodak760SettingsToFactoryDefaults(s);
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(BytesOf(*s), written);

    // A record that a reader must bring into range: validated after the read.
    Bytes damaged = written;
    const SInt32 radius = 150, sharpening3 = -1, look = 0;
    // Offsets 32, 44 and 4 are noiseRadius, sharpening[2] and look. The bytes are patched directly
    // so that the file holds values validation would not have let through.
    std::memcpy(damaged.data() + 32, &radius, 4);
    std::memcpy(damaged.data() + 44, &sharpening3, 4);
    std::memcpy(damaged.data() + 4, &look, 4);
    const std::string damagedPath = vorltest::TestRoot() + "/damaged/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(damagedPath, { { 5046, damaged } });
    vorltest::ReadLegacyPreferenceFile(damagedPath);
    EXPECT_EQ(+s->noiseRadius, 0);
    EXPECT_EQ(+s->sharpening[2], 0);
    EXPECT_EQ(+s->sharpening[0], 12);
    EXPECT_EQ(+s->noiseStrength, 77);
    // The damaged record still carries the Sepia2 name from the snapshot, so this name shows that
    // it was worked out again from look 0 after the read.
    EXPECT_EQ(Name(*s), "DCSPortraitLook.icm");
}
