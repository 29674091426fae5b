// Custom sitting-folder names and the combine-sitting preferences.

#include "prefs/CombineSittingPrefs.h"
#include "sittings/CustomFolderNames.h"
#include "prefs/StartSittingPrefs.h"

#include "net/InternetUploadPrefs.h"
#include "prefs/PreferenceGroups.h"

#include "support/FixedClock.h"
#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how a new sitting folder gets its name, and how the combine-sitting record is reset, read
// from a legacy preference file and written back. The folder-name tests edit the shared
// start-sitting record in place, so the fixture puts it back to factory values before and after
// them. The combine test has no fixture and resets its own record at its end.
class CustomFolderNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        fSavedLocation = getMyInternetUploadPrefs()->locationID;
        // The id 42 is what the expected names show as L0042, padded to four digits. The old id is
        // saved first because it lives in another shared record.
        getMyInternetUploadPrefs()->locationID = 42;
    }
    void TearDown() override
    {
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        getMyInternetUploadPrefs()->locationID = fSavedLocation;
    }
    SInt16 fSavedLocation { 0 };
};

TEST_F(CustomFolderNames, TheComposedNameJoinsWhatIsSwitchedOn)
{
    vorltest::FixedClock clock(2009, 12, 31);
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    struct Case {
        bool text, date, location;
        const char* typed;
        const char* name;
    };
    // Parts are joined by underscores in the order text, date, location. Text that is switched on
    // but empty leaves no stray underscore. In the last row 26 characters of text plus "_12-3"
    // make 31, so the rest of the date and the location fall away.
    const Case cases[] {
        { true, true, true, "Smith", "Smith_12-31-2009_L0042" },
        { false, false, false, "Smith", "" },
        { true, true, false, "", "12-31-2009" },
        { false, false, true, "Smith", "L0042" },
        { true, false, true, "", "L0042" },
        { true, true, true, "A text of twenty-five char", "A text of twenty-five char_12-3" }, // cut to 31
    };
    for (const Case& c : cases) {
        prefs->useText4FolderName = c.text;
        prefs->useDate4FolderName = c.date;
        prefs->useLocationID4FolderName = c.location;
        prefs->text4CustomFolderName = CStr31_AC(c.typed);
        EXPECT_EQ(getCustomFolderName().ToUtf8(), c.name) << c.typed << c.text << c.date << c.location;
    }
}

TEST_F(CustomFolderNames, TheChoiceOfName)
{
    vorltest::FixedClock clock(2009, 12, 31);
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    prefs->defaultFolderName = CStr31_AC("Typed");
    prefs->useText4FolderName = 1;
    prefs->useDate4FolderName = 0;
    prefs->useLocationID4FolderName = 0;
    prefs->text4CustomFolderName = CStr31_AC("Composed");
    // Choice 0 takes the default name, 1 the composed name and 2 the clock's date as year, month,
    // day. Values outside that range give an empty name.
    const std::pair<short, const char*> choices[] { { 0, "Typed" }, { 1, "Composed" }, { 2, "20091231" },
                                                    { 3, "" }, { -1, "" } };
    for (auto [choice, name] : choices) {
        prefs->useCustomFolderName = choice;
        EXPECT_EQ(getMyNewCustomFolderName().ToUtf8(), name) << choice;
    }
}

TEST(CombineSittingPrefs, FactoryValuesAndTheLegacyRecord)
{
    tCombineSittingPrefs* prefs = getMyCombineSittingPrefs();
    // Values other than the factory ones go in first, so that the reset has something to change.
    prefs->prompt = 1;
    prefs->inputSet = 4;
    prefs->startSittingSet = 5;
    prefs->reserved[255] = 9;
    EXPECT_FALSE(setMyCombineSittingPrefToFactoryDefaults(nullptr));
    ASSERT_TRUE(RunFactoryStep("setMyCombineSittingPrefToFactoryDefaults", 0));
    EXPECT_EQ(prefs->prompt, 0);
    EXPECT_EQ(prefs->inputSet, 1);
    EXPECT_EQ(prefs->startSittingSet, 1);
    EXPECT_EQ(prefs->reserved[255], 9); // left as it was

    const tPreferenceGroup* group = FindPreferenceGroupNamed("tCombineSittingPrefs");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->key, nullptr);

    // 'Pref' 5201 holds the record big-endian.
    std::vector<unsigned char> bytes(262, 0);
    // Three two-byte fields come first, high byte first, so their low bytes sit at 1, 3 and 5. The
    // 256 reserved bytes start at 6, which puts reserved[255] at 261.
    bytes[1] = 1;
    bytes[3] = 3;
    bytes[5] = 7;
    bytes[261] = 0x5A;
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, { { 5201, bytes } });
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(prefs->prompt, 1);
    EXPECT_EQ(prefs->inputSet, 3);
    EXPECT_EQ(prefs->startSittingSet, 7);
    EXPECT_EQ(prefs->reserved[255], 0x5A);

    const std::string written = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs written";
    // The target file starts without resources, so the record compared below can only have come
    // from the writer.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5201), bytes);
    setMyCombineSittingPrefToFactoryDefaults(prefs);
    // The factory reset leaves the reserved bytes alone, so 0x5A would stay in the shared record
    // if it were not cleared by hand.
    prefs->reserved[255] = 0;
}

} // namespace
