// Creating folders, Finder comments and permissions.

#include "foundation/FolderCreation.h"

#include "FileTestSupport.h"
#include "foundation/FileIdentity.h"

#include "files/FinderInfo.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Gives the tests a parent folder, addressed the way the functions under test expect it: a volume
// number plus the folder's own directory ID in parID. The presenter records the alerts, so a test
// can check what the user was told as well as the returned code.
class FolderCreation : public ::testing::Test {
protected:
    void SetUp() override
    {
        parentPath = Scratch("create");
        parent = FolderSpec(parentPath);
        // A permissive umask must not leak into the modes the folders get.
        oldMask = ::umask(0);
    }
    void TearDown() override { ::umask(oldMask); }

    std::string parentPath;
    FSSpec parent {};
    // The umask belongs to the whole process, so TearDown has to put this value back or later
    // tests would run with a mask of 0.
    mode_t oldMask { 0 };
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(FolderCreation, NewFolderInFolderIdFormReadableByAllWritableByOwner)
{
    FSSpec out {};
    ASSERT_EQ(createNewFolder(CStr31_AC("Job 17"), parent.vRefNum, parent.parID, &out), noErr);
    const std::string path = parentPath + "/Job 17";
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(+out.vRefNum, +parent.vRefNum);
    // In this form parID is the ID of the new folder itself, so it can serve directly as the
    // parent of further items. createNewFolder2 hands back the parent's ID instead.
    EXPECT_EQ(+out.parID, DirIDOf(path));
    EXPECT_EQ(Name(out.name), "Job 17");
    EXPECT_EQ(ModeOf(path) & 07777, 0755u);
    EXPECT_TRUE(presenter.Alerts().empty());

    // Asked again: the existing folder's id, and 0.
    FSSpec again {};
    EXPECT_EQ(createNewFolder(CStr31_AC("Job 17"), parent.vRefNum, parent.parID, &again), noErr);
    EXPECT_EQ(+again.parID, +out.parID);
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(FolderCreation, EmptyNameIsToldAndChangesNothing)
{
    // Filled with recognisable values, the name as a length byte 3 and then abc, so that the
    // memcmp below catches a write to any byte of the result.
    FSSpec out { 7, 1234, { 3, 'a', 'b', 'c' } };
    const FSSpec before = out;
    // An empty name still returns noErr. The untouched FSSpec and the alert are the only signs
    // that no folder was made.
    EXPECT_EQ(createNewFolder(CStr31_AC(""), parent.vRefNum, parent.parID, &out), noErr);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    ASSERT_EQ(Messages(presenter).size(), 1u);
    EXPECT_EQ(Messages(presenter)[0], "createNewFolder => theName is nil");
}

TEST_F(FolderCreation, NoFolderWhereAFileHasTheName)
{
    Touch(parentPath + "/Spool");
    for (auto create : { createNewFolder, createNewFolder2 }) {
        // A presenter of its own for each pass, so the count of 2 covers one variant only.
        vorltest::RecordingAlertPresenter local;
        FSSpec out {};
        EXPECT_EQ(create(CStr31_AC("Spool"), parent.vRefNum, parent.parID, &out), dupFNErr);
        // After a failure parID holds the unset marker, so a caller can tell from the FSSpec alone
        // that there is no folder.
        EXPECT_EQ(+out.parID, kUnsetDirID);
        const std::vector<std::string> shown = Messages(local);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], ListText(4100, 19));
        EXPECT_EQ(shown[1], ListText(4104, 7));
    }
}

TEST_F(FolderCreation, MissingParentIsAFailure)
{
    FSSpec out {};
    const short err = createNewFolder(CStr31_AC("Job"), parent.vRefNum, 0x3FFFFFF0, &out);
    EXPECT_NE(err, noErr);
    EXPECT_EQ(+out.parID, kUnsetDirID);
    const std::vector<std::string> shown = Messages(presenter);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], ListText(4104, 8));
}

TEST_F(FolderCreation, ItemFormVariant)
{
    FSSpec out {};
    ASSERT_EQ(createNewFolder2(CStr31_AC("Private"), parent.vRefNum, parent.parID, &out), noErr);
    const std::string path = parentPath + "/Private";
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(+out.parID, +parent.parID); // item form
    EXPECT_EQ(Name(out.name), "Private");
    FSSpec again {};
    EXPECT_EQ(createNewFolder2(CStr31_AC("Private"), parent.vRefNum, parent.parID, &again), noErr);
    // The existing folder is described by an equal FSSpec, so repeating the call changes nothing
    // for the caller.
    EXPECT_TRUE(compareFSSpec(again, out));
}

TEST_F(FolderCreation, FolderComment)
{
    MakeFolders(parentPath + "/Sitting 12");
    EXPECT_EQ(SetFolderInfoString(parent.vRefNum, parent.parID, CStr255_AC("Sitting 12"), CStr255_AC("Vorl1000 Folder")), noErr);
    std::string comment;
    ASSERT_EQ(GetItemComment(parentPath + "/Sitting 12", comment), noErr);
    EXPECT_EQ(comment, "Vorl1000 Folder");
    EXPECT_NE(SetFolderInfoString(parent.vRefNum, parent.parID, CStr255_AC("Missing"), CStr255_AC("x")), noErr);
}

// The new mode is the old one with the requested bits added, less execute for anyone and write for
// group and others: before | (mode & 0644). For 0400 asked for 0777 that is 0400 | 0644 = 0644.
TEST_F(FolderCreation, PermissionsOfFilesAreAddedNeverWidenedPastOwnerWrite)
{
    const struct {
        mode_t before;
        unsigned long mode;
        mode_t after;
    } cases[] = {
        { 0755, 0666, 0755 }, // nothing new: no write for group and others
        { 0600, 0666, 0644 },
        { 0400, 0777, 0644 },
        { 0600, 0600, 0600 }, // customer data stays private
        { 0640, 0600, 0640 }, // never removes a bit
    };
    for (const auto& c : cases) {
        const std::string path = Touch(parentPath + "/file", c.before);
        EXPECT_TRUE(setPermission(path.c_str(), c.mode));
        // The mask 07777 drops the file type bits that stat reports along with the permissions.
        EXPECT_EQ(ModeOf(path) & 07777, c.after) << std::oct << c.before << " " << c.mode;
        ::unlink(path.c_str());
    }
    vorltest::StderrCapture capture;
    EXPECT_FALSE(setPermission((parentPath + "/gone").c_str(), 0666));
    EXPECT_EQ(CountLines(capture.Text(), "setPermission => Unable to get info on itemPath = ["), 1);
}

// Unlike files, folders have their nine permission bits replaced, so bits can also be taken away:
// 0755 asked for 0700 becomes 0700. Write for group and others is masked out of the request, 0777
// & 0755 = 0755.
TEST_F(FolderCreation, PermissionsOfFoldersAreSetWithoutGroupOrOtherWrite)
{
    const struct {
        mode_t before;
        unsigned long mode;
        mode_t after;
    } cases[] = {
        { 0700, 0777, 0755 },
        { 0777, 0755, 0755 },
        { 0755, 0700, 0700 },
        { 01777, 0777, 01755 }, // the bits above the nine are kept
    };
    for (const auto& c : cases) {
        const std::string path = MakeFolders(parentPath + "/folder");
        ::chmod(path.c_str(), c.before);
        EXPECT_TRUE(setPermissionFolder(path.c_str(), c.mode));
        EXPECT_TRUE(S_ISDIR(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 07777, c.after) << std::oct << c.before << " " << c.mode;
        ::rmdir(path.c_str());
    }
    EXPECT_FALSE(setPermissionFolder((parentPath + "/gone").c_str(), 0755));
}
