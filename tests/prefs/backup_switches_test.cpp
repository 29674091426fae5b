// The backup window's switches in the general-settings record of the legacy
// preference file: written as its first four switches (the last two 0) and
// read back validated.

#include "prefs/BackupWindowPrefs.h"
#include "prefs/LegacyPreferences.h"

#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr short kGeneralSettingsRecord = 5020;
constexpr std::size_t kSwitchesOffset = 214;

struct BackupSwitches : ::testing::Test {
    void SetUp() override { fSaved = *getBackupWindowPrefs(); }
    void TearDown() override { *getBackupWindowPrefs() = fSaved; }
    tBackupWindowPrefs fSaved;
};

} // namespace

TEST_F(BackupSwitches, TravelInTheGeneralSettingsRecord)
{
    // 'aut1' and 'aut3' ticked; the unused bytes are never written.
    *getBackupWindowPrefs() = tBackupWindowPrefs { { 1, 0, 1, 0, 1, 1 } };
    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    std::vector<unsigned char> record = vorltest::ReadLegacyRecord(written, kGeneralSettingsRecord);
    ASSERT_EQ(record.size(), sizeof(tGeneralSettings));
    const std::vector<unsigned char> switches(record.begin() + kSwitchesOffset, record.begin() + kSwitchesOffset + 12);
    EXPECT_EQ(switches, (std::vector<unsigned char> { 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 }));

    // Read back: bytes 0 to 3, each validated (2 is no switch value).
    record[kSwitchesOffset + 3] = 2;
    const std::string read = vorltest::TestRoot() + "/read/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(read, { { kGeneralSettingsRecord, record } });
    *getBackupWindowPrefs() = tBackupWindowPrefs {};
    vorltest::ReadLegacyPreferenceFile(read);
    const tBackupWindowPrefs& prefs = *getBackupWindowPrefs();
    EXPECT_EQ(std::vector<unsigned char>(prefs.switches, prefs.switches + 4), (std::vector<unsigned char> { 1, 0, 1, 0 }));

    record[kSwitchesOffset + 1] = 0;
    record[kSwitchesOffset + 7] = 1;
    const std::string readAgain = vorltest::TestRoot() + "/read again/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(readAgain, { { kGeneralSettingsRecord, record } });
    vorltest::ReadLegacyPreferenceFile(readAgain);
    EXPECT_EQ(std::vector<unsigned char>(prefs.switches, prefs.switches + 4), (std::vector<unsigned char> { 0, 0, 1, 1 }));
}
