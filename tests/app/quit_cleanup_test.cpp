// Quit empties the miscellaneous folder, and only that folder: a folder that
// could not be made at start-up (a full disk) leaves its record naming no
// folder, and a record that names another folder empties nothing.

#include "app/Quitting.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"

#include "foundation/FileTestSupport.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SmallDisk.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace filetest;

namespace {

// MacRoman, as the records hold it, and UTF-8, as the file system does.
const char* const kMiscellaneousName = "VORL MISCELLANEOUS FOLDER \xC4";
const char* const kMiscellaneousPathName = "VORL MISCELLANEOUS FOLDER \xC6\x92";

class QuitCleanUp : public ::testing::Test {
protected:
    void TearDown() override { gMiscellaneousFolder = FSSpec {}; }
    vorltest::RecordingAlertPresenter fAlerts;
};

} // namespace

TEST_F(QuitCleanUp, AFolderThatCouldNotBeMadeNamesNoneAndQuitLeavesTheApplicationFolder)
{
    // No file or folder more fits on the disk.
    VORL_SMALL_DISK_OR_SKIP(disk, Scratch("small"), 64 * 1024, 16);
    const std::string app = MakeFolders(disk.Path() + "/VORL-X");
    Touch(app + "/vorlx");
    Touch(app + "/operator notes.txt");
    const FSSpec appFolder = FolderSpec(app);
    for (int n = 0; Exists(Touch(disk.Path() + "/filler " + std::to_string(n))); ++n) {
    }

    FSSpec made {};
    const short err = createNewFolder(CStr31_AC(kMiscellaneousName), appFolder.vRefNum, appFolder.parID, &made);
    ASSERT_NE(err, noErr);
    const SInt32 madeID = made.parID; // FSSpec is packed
    EXPECT_EQ(madeID, kUnsetDirID) << "a failed creation names no folder";
    EXPECT_FALSE(fAlerts.Alerts().empty()) << "start-up tells the operator";

    gMiscellaneousFolder = made;
    emptyMiscellaneousFolder();
    EXPECT_TRUE(Exists(app + "/vorlx"));
    EXPECT_TRUE(Exists(app + "/operator notes.txt"));
}

TEST_F(QuitCleanUp, OnlyTheFolderOfTheRecordIsEmptied)
{
    const std::string app = Scratch("VORL-X");
    Touch(app + "/vorlx");
    const FSSpec appFolder = FolderSpec(app);

    // A record naming the application folder itself (as a failed creation
    // left it before): nothing is deleted.
    gMiscellaneousFolder = appFolder;
    std::memcpy(gMiscellaneousFolder.name, CStr63_AC(kMiscellaneousName).Data(), sizeof gMiscellaneousFolder.name);
    emptyMiscellaneousFolder();
    EXPECT_TRUE(Exists(app + "/vorlx"));

    // The folder made at start-up: its files go, the folder stays.
    FSSpec made {};
    ASSERT_EQ(createNewFolder(CStr31_AC(kMiscellaneousName), appFolder.vRefNum, appFolder.parID, &made), noErr);
    const std::string misc = app + "/" + kMiscellaneousPathName;
    Touch(misc + "/cache.tmp");
    gMiscellaneousFolder = made;
    emptyMiscellaneousFolder();
    EXPECT_FALSE(Exists(misc + "/cache.tmp"));
    EXPECT_TRUE(Exists(misc));
    EXPECT_TRUE(Exists(app + "/vorlx"));
}
