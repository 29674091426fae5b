// The guarded delete: protected folder names, protected volumes and walks
// into sub-folders.

#include "foundation/FileDeletion.h"

#include "FileTestSupport.h"
#include "foundation/AppFolders.h"

#include "files/Volumes.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// The refusal is compared as a whole string, so any change to the message in the program has to be
// made here too.
const std::string kRefusal =
    "Attempting to delete files from a folder created by VORL-2000; this in NOT allowed, please call Quintelo!!!";

// The tree has a visible and an invisible file at the top and a visible file one level down, so
// each test can see how far a delete went. The folder name "Cards" matters, as the question shown
// to the user repeats it.
class GuardedDelete : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = Scratch("guarded/Cards");
        Touch(top + "/a.jpg");
        Touch(top + "/.keep");
        MakeFolders(top + "/Sub");
        Touch(top + "/Sub/b.jpg");
    }
    // The volumes and folders that make a delete ask are process-wide.
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT. If these values stayed set, later tests in the
        // same process would get the question and, with no answer queued, a refusal.
        setMainImagesVRefNum(kUnsetDirID);
        gTemplateFSSpec = FSSpec { kUnsetDirID, kUnsetDirID, {} };
    }

    std::string top;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(GuardedDelete, EmptiesTheFolderAndItsSubFoldersOfVisibleFiles)
{
    EXPECT_EQ(specialDeleteAllFilesInFolder(FolderSpec(top)), noErr);
    EXPECT_FALSE(Exists(top + "/a.jpg"));
    EXPECT_FALSE(Exists(top + "/Sub/b.jpg"));
    EXPECT_TRUE(Exists(top + "/.keep")); // invisible files are kept
    EXPECT_TRUE(Exists(top + "/Sub"));   // and folders
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(GuardedDelete, RefusesTheSystemsOwnFolders)
{
    // "\xC4" is the MacRoman "ƒ"; the names are compared ignoring case.
    const char* names[] = {
        "NODES FOLDER \xC4",       "templates folder \xC4",          "Chromakey Templates Folder \xC4",
        "VORL GRAPHICS FOLDER \xC4", "vorl miscellaneous folder \xC4", "VORL-SPOOLER FOLDER \xC4",
        "VORL OS-X SPOOLFOLDER",   "vorl-processor folder",
    };
    for (const char* name : names) {
        // A fresh presenter for each name lets the count be exactly one on every pass.
        vorltest::RecordingAlertPresenter local;
        FSSpec folder = FolderSpec(top);
        // The name is a Pascal string: byte 0 holds the length and the text starts at byte 1. Only
        // the name is changed; the IDs still lead to the real folder, so a missed refusal would
        // delete its files.
        folder.name[0] = static_cast<unsigned char>(std::strlen(name));
        std::memcpy(folder.name + 1, name, folder.name[0]);
        EXPECT_EQ(specialDeleteAllFilesInFolder(folder), -1) << name;
        ASSERT_EQ(Messages(local).size(), 1u);
        EXPECT_EQ(Messages(local)[0], kRefusal);
    }
    EXPECT_TRUE(Exists(top + "/a.jpg"));
    EXPECT_TRUE(Exists(top + "/Sub/b.jpg"));
}

TEST_F(GuardedDelete, AProtectedSubFolderIsSkippedAlone)
{
    // On the disk the name is UTF-8; the catalog gives it in MacRoman.
    MakeFolders(top + "/TEMPLATES FOLDER ƒ");
    Touch(top + "/TEMPLATES FOLDER ƒ/Portrait");
    specialDeleteAllFilesInFolder(FolderSpec(top));
    // The refusal covers this sub-folder alone. The files beside it and in "Sub" are still
    // deleted, and the message appears once.
    EXPECT_TRUE(Exists(top + "/TEMPLATES FOLDER ƒ/Portrait"));
    EXPECT_FALSE(Exists(top + "/a.jpg"));
    EXPECT_FALSE(Exists(top + "/Sub/b.jpg"));
    EXPECT_EQ(Messages(presenter), std::vector<std::string> { kRefusal });
}

TEST_F(GuardedDelete, AsksOnTheMainImagesVolumeForEveryFolder)
{
    // The question depends on the volume, so the test folder's own volume is made the main images
    // volume.
    setMainImagesVRefNum(FolderSpec(top).vRefNum);

    // Item 1 refuses: nothing is deleted.
    presenter.QueueAnswer(1);
    EXPECT_EQ(specialDeleteAllFilesInFolder(FolderSpec(top)), -1);
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].alertID, 1061);
    EXPECT_EQ(presenter.Alerts()[0].params[0], "Cards");
    EXPECT_EQ(presenter.Alerts()[0].params[1], "");
    EXPECT_TRUE(Exists(top + "/a.jpg"));

    // Agreed for the folder, refused for its sub-folder.
    presenter.QueueAnswer(2);
    // Answers are used in the order they are queued: 2 agrees for "Cards", then 1 refuses for
    // "Sub".
    presenter.QueueAnswer(1);
    specialDeleteAllFilesInFolder(FolderSpec(top));
    // One alert is left from the refused call above and two come from this one, so the question
    // for "Sub" is at index 2.
    ASSERT_EQ(presenter.Alerts().size(), 3u);
    EXPECT_EQ(presenter.Alerts()[2].alertID, 1061);
    EXPECT_EQ(presenter.Alerts()[2].params[0], "Sub");
    EXPECT_FALSE(Exists(top + "/a.jpg"));
    EXPECT_TRUE(Exists(top + "/Sub/b.jpg"));
}

TEST_F(GuardedDelete, AsksOnTheTemplatesVolumeAndDefaultsToCancel)
{
    // The templates folder lies beside the test folder and not above it. Sharing its volume is
    // enough to bring up the question.
    gTemplateFSSpec = FolderSpec(Scratch("guarded/TEMPLATES FOLDER ƒ"));
    // No answer queued: the alert's default button, Cancel (item 1), refuses.
    EXPECT_EQ(specialDeleteAllFilesInFolder(FolderSpec(top)), -1);
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].alertID, 1061);
    EXPECT_TRUE(Exists(top + "/a.jpg"));
}

TEST_F(GuardedDelete, MissingFolderGivesItsCode)
{
    FSSpec gone = FolderSpec(top);
    gone.parID = 0x3FFFFFF0;
    EXPECT_EQ(specialDeleteAllFilesInFolder(gone), dirNFErr);
    // Here the code is the only sign of a missing folder, while deleteAllFilesInFolder also shows
    // alerts.
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(GuardedDelete, SubFoldersOnlyLeaveTheFoldersOwnFiles)
{
    MakeFolders(top + "/Other");
    Touch(top + "/Other/c.jpg");
    EXPECT_EQ(deleteAllFilesInSubFolders(FolderSpec(top)), noErr);
    EXPECT_TRUE(Exists(top + "/a.jpg"));
    EXPECT_FALSE(Exists(top + "/Sub/b.jpg"));
    EXPECT_FALSE(Exists(top + "/Other/c.jpg"));
}

TEST_F(GuardedDelete, NeverFollowsALinkOutOfTheFolder)
{
    const std::string outside = Scratch("guarded/Outside");
    Touch(outside + "/precious.jpg");
    // One link leads to a folder and sits in the sub-folder, the other leads to a file and sits at
    // the top, so both walks meet a link.
    ASSERT_EQ(::symlink(outside.c_str(), (top + "/Sub/link").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/precious.jpg").c_str(), (top + "/file link.jpg").c_str()), 0);

    specialDeleteAllFilesInFolder(FolderSpec(top));
    deleteAllFilesInSubFolders(FolderSpec(top));
    EXPECT_TRUE(Exists(outside + "/precious.jpg"));
    EXPECT_TRUE(Exists(outside));
    EXPECT_FALSE(Exists(top + "/a.jpg"));
}
