// The backup destinations' folders found again at start-up: only the
// enabled destinations are looked at; a stored alias wins; a missing folder
// is created beside the application under the destination's default name or
// reported with the destination's label.

#include "sittings/BackupFolderValidation.h"

#include "app/StartUpFolders.h"
#include "foundation/AppFolders.h"
#include "foundation/FolderAliases.h"
#include "prefs/StartSittingPrefs.h"

#include "files/Files.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The literals are Mac Roman, with a byte above 0x7F in the folder names, while the paths compared
// in these tests are UTF-8, so a name has to pass through here before it is joined to a path.
std::string OnDisk(const char* macRoman)
{
    return CStr255_AC(macRoman).ToUtf8();
}

// A destination that names a folder that is gone.
void PointAtMissingFolder(short n, short createDefault)
{
    // The record is the shared one that validation reads and rewrites, so later checks must fetch
    // it again by number rather than keep a copy.
    tBackupFilesStruct* record = getMyBackUpPrefs(n);
    setBackupStructToFactoryDefaults(record);
    record->destinationFolder.vRefNum = appvRefNum;
    // This id must belong to no folder. It also serves as a marker: a destination still holding
    // 987654 was not repaired.
    record->destinationFolder.parID = 987654;
    record->destinationFolder.name = CStr63_AC();
    record->destinationFolder.volName = CStr31_AC("Gone Disk");
    record->createDefaultMasterImagesFolder = createDefault;
}

// Only the ids are looked up and the name is left out, so a caller must check separately that the
// name is empty. A failed lookup gives an empty path, which fails the caller's comparison instead
// of stopping the test.
std::string PathOfFolderIdForm(const tmyFSSpec& folder)
{
    std::string path;
    if (FSSpecToPath(FSSpec { folder.vRefNum, folder.parID, {} }, path) != noErr)
        return {};
    return fs::path(path).lexically_normal().string();
}

class BackupFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FindApplicationFolder());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        // Entries are counted from 1 to 8. Zero switches a destination off, so a test has to
        // enable the one it wants.
        for (short n = 1; n <= 8; ++n)
            getMyStartSittingPrefs()->backupImagesPrefIDs[n] = 0;
    }
    vorltest::RecordingAlertPresenter alerts;
};

TEST_F(BackupFolders, OnlyEnabledDestinationsAreLookedAt)
{
    // All eight are broken in the same way and may create their default folder, so one looked at
    // by mistake would lose its 987654.
    for (short n = 1; n <= 8; ++n)
        PointAtMissingFolder(n, 1);
    // The entry enables its destination when it holds 5500 plus the number, here 5503 for 3.
    getMyStartSittingPrefs()->backupImagesPrefIDs[3] = 5503;
    validateBackupFolders();

    for (short n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const tmyFSSpec& folder = getMyBackUpPrefs(n)->destinationFolder;
        if (n == 3)
            EXPECT_EQ(PathOfFolderIdForm(folder), fs::path(vorltest::TestApplicationFolder() + "/"
                                                           + OnDisk("MASTER IMAGES FOLDER 3 \xC4")).string());
        else
            EXPECT_EQ(SInt32(folder.parID), 987654); // untouched
    }
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(BackupFolders, MissingFolderIsCreatedOrReportedByItsSwitch)
{
    const struct {
        short createDefault;
        bool made;
        const char* message;
    } cases[] = {
        { 1, true, nullptr },
        { 0, false, "Unable to Find  [Backup Folder 2]:\r  Volume: Gone Disk\r  Folder: " },
    };
    const std::string defaultFolder = vorltest::TestApplicationFolder() + "/" + OnDisk("MASTER IMAGES FOLDER 2 \xC4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.createDefault);
        // The folder made by the first case would otherwise still be there and make the second
        // case look as if it had created one.
        fs::remove_all(defaultFolder);
        vorltest::RecordingAlertPresenter seen;
        PointAtMissingFolder(2, c.createDefault);
        // This call goes straight to destination 2, whose entry is still 0: the switch is tested
        // by the loop over the destinations, not here.
        myNewValidateBackupFolder(getMyBackUpPrefs(2), 2);
        EXPECT_EQ(fs::is_directory(defaultFolder), c.made);
        const tmyFSSpec& folder = getMyBackUpPrefs(2)->destinationFolder;
        EXPECT_TRUE(folder.name.IsEmpty()); // folder-id form
        if (c.made) {
            EXPECT_EQ(PathOfFolderIdForm(folder), fs::path(defaultFolder).string());
            EXPECT_TRUE(seen.Alerts().empty());
        } else {
            ASSERT_EQ(seen.Alerts().size(), 1u);
            // The text ends after "Folder: " because the record's folder name is empty.
            EXPECT_EQ(seen.Alerts()[0].params[0], c.message);
        }
    }
}

TEST_F(BackupFolders, StoredAliasFindsTheFolderAfterARename)
{
    const std::string before = vorltest::TestApplicationFolder() + "/Backups";
    fs::create_directory(before);
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(before, &item), noErr);
    // The alias has to be saved while the folder still has its first name. The record is then
    // pointed at a missing folder, which leaves the alias as the only way to the renamed one.
    SaveFSSpecAsAliasHandle(&item, getAliasIDforBackupFolder(6));
    const std::string after = vorltest::TestApplicationFolder() + "/Backups (old disk)";
    fs::rename(before, after);

    PointAtMissingFolder(6, 1);
    getMyStartSittingPrefs()->backupImagesPrefIDs[6] = 5506;
    validateBackupFolders();
    EXPECT_EQ(PathOfFolderIdForm(getMyBackUpPrefs(6)->destinationFolder), fs::path(after).string());
    EXPECT_TRUE(getMyBackUpPrefs(6)->destinationFolder.name.IsEmpty());
    // Creating the default was allowed, so its absence shows that the alias was tried first.
    EXPECT_FALSE(fs::exists(vorltest::TestApplicationFolder() + "/" + OnDisk("MASTER IMAGES FOLDER \xC4")));
}

TEST(BackupFolderTable, AliasIdsAndDefaultNames)
{
    // The ids are 4550 plus n up to 5 but 4553 plus n from 6, so 5 gives 4555 and 6 gives 4559.
    // Names carry a number only from 2 to 5 in these rows, and 0 and 9, outside the range, fall
    // back to the values of 1.
    const struct {
        short n;
        short alias;
        const char* name;
    } rows[] = {
        { 1, 4551, "MASTER IMAGES FOLDER \xC4" }, { 2, 4552, "MASTER IMAGES FOLDER 2 \xC4" },
        { 5, 4555, "MASTER IMAGES FOLDER 5 \xC4" }, { 6, 4559, "MASTER IMAGES FOLDER \xC4" },
        { 7, 4560, "MASTER IMAGES FOLDER \xC4" }, { 8, 4561, "MASTER IMAGES FOLDER \xC4" },
        { 0, 4551, "MASTER IMAGES FOLDER \xC4" }, { 9, 4551, "MASTER IMAGES FOLDER \xC4" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(getAliasIDforBackupFolder(r.n), r.alias);
        EXPECT_EQ(getDefaultBackupFolderName(r.n), CStr31_AC(r.name));
    }
}

} // namespace
