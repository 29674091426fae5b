// Finding remembered folders again and the default-folder fallback.

#include "foundation/FolderCreation.h"

#include "FileTestSupport.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/Volumes.h"

#include "files/Volumes.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

// The root file system and a memory card at <root>/media/CARD.
class RememberedFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The card is an ordinary scratch directory that becomes a volume only through the mount
        // table set by UseCard. The table must therefore be in place before the volume number is
        // looked up.
        cardMount = Scratch("media/CARD");
        UseCard("card-uuid-1", "CARD");
        cardVRefNum = VolumeRefNumAt(cardMount);
        ASSERT_NE(cardVRefNum, 0);
        folderPath = MakeFolders(cardMount + "/DCIM/100CANON");
        folderID = DirIDOf(folderPath);
        // The remembered FSSpec is in item form: parID is the ID of DCIM and name is the folder
        // inside it. folderID is the ID of 100CANON itself, so the tests can spoil one of the two
        // and still leave the other valid.
        remembered.vRefNum = cardVRefNum;
        remembered.parID = DirIDOf(cardMount + "/DCIM");
        remembered.name = CStr63_AC("100CANON");
        remembered.volName = CStr31_AC("CARD");
    }
    // The mount table outlives the fixture, so the system's own table has to come back for the
    // tests that follow.
    void TearDown() override { UseSystemMountTable(); }

    // Replaces the whole table, root included. Calling it again with the same uuid and another
    // label plays a card that was renamed while it stayed in place.
    void UseCard(const std::string& uuid, const std::string& label)
    {
        SetMountTableForTesting({ MountEntry { "/", "ext4", "/dev/vda", "", "", false },
                                  MountEntry { cardMount, "vfat", "/dev/sdc1", uuid, label, false } });
    }

    // Returns 0 when nothing is mounted there, which SetUp treats as a failure.
    static SInt16 VolumeRefNumAt(const std::string& mountPoint)
    {
        for (const MountedVolume& v : MountedVolumes())
            if (v.mountPoint == mountPoint)
                return v.vRefNum;
        return 0;
    }

    std::string cardMount;
    std::string folderPath;
    SInt16 cardVRefNum { 0 };
    long folderID { 0 };
    tmyFSSpec remembered;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(RememberedFolders, VolumeLookUps)
{
    Str255 name = { 0 };
    ASSERT_EQ(GetVolumeNameFromVRefNum(name, cardVRefNum), noErr);
    EXPECT_EQ(Name(name), "CARD");

    short found = 0;
    // A Pascal string: the length byte 4, then the letters. They are in lower case although the
    // label is CARD, so the look-up has to ignore case.
    unsigned char wanted[256] = { 4, 'c', 'a', 'r', 'd' };
    EXPECT_EQ(FindVolumeFromNameOrVRefNum(wanted, found, 1), noErr);
    EXPECT_EQ(found, cardVRefNum);
    // Three answers are told apart: 0 when number and name belong together, -1 when the volume is
    // mounted but has another name, and nsvErr when no volume has that number.
    EXPECT_EQ(CheckIfVolumeNameAndVRefNumMatch(wanted, found), 0);
    short root = kRootVolumeRefNum;
    EXPECT_EQ(CheckIfVolumeNameAndVRefNumMatch(wanted, root), -1);
    short unmounted = -3000;
    EXPECT_EQ(CheckIfVolumeNameAndVRefNumMatch(wanted, unmounted), nsvErr);

    unsigned char other[256] = { 5, 'O', 'T', 'H', 'E', 'R' };
    short none = 0;
    EXPECT_EQ(FindVolumeByName(other, &none), nsvErr); // the walk ran past the last volume
    EXPECT_EQ(FindNewMountedVolume(&none, other), nsvErr);

    short last = 0;
    // Root and card make 2. The out parameter receives the number of the last volume counted, here
    // the card's.
    EXPECT_EQ(CountMountedVolumes(&last), 2);
    EXPECT_EQ(last, cardVRefNum);
}

TEST_F(RememberedFolders, FoundWhereItWasRemembered)
{
    long dirID = folderID;
    short foundVRefNum = 0;
    EXPECT_TRUE(AttemptToFindFolder(cardVRefNum, &dirID, &remembered, foundVRefNum));
    EXPECT_EQ(foundVRefNum, cardVRefNum);
    EXPECT_EQ(dirID, folderID);

    // A stale id is brought up to date from the remembered FSSpec.
    long stale = folderID + 1000;
    EXPECT_TRUE(AttemptToFindFolder(cardVRefNum, &stale, &remembered, foundVRefNum));
    EXPECT_EQ(stale, folderID);
}

TEST_F(RememberedFolders, FoundOnTheSameVolumeUnderANewName)
{
    // The remembered volume name is still CARD, so a search by name would fail from here on. The
    // number survives the new label, and the folder is found through it.
    UseCard("card-uuid-1", "RENAMED");
    ASSERT_EQ(VolumeRefNumAt(cardMount), cardVRefNum);
    long dirID = folderID;
    short foundVRefNum = 0;
    EXPECT_TRUE(AttemptToFindFolder(cardVRefNum, &dirID, &remembered, foundVRefNum));
    EXPECT_EQ(foundVRefNum, cardVRefNum);
}

TEST_F(RememberedFolders, FoundOnAVolumeOfTheRememberedName)
{
    // Remembered under a number that is no longer mounted.
    long dirID = folderID;
    short foundVRefNum = 0;
    // No volume has the number -3000, so only the remembered name CARD can lead to the mounted
    // card. The caller gets the card's present number back in foundVRefNum.
    EXPECT_TRUE(AttemptToFindFolder(-3000, &dirID, &remembered, foundVRefNum));
    EXPECT_EQ(foundVRefNum, cardVRefNum);
}

TEST_F(RememberedFolders, NotFound)
{
    long dirID = folderID;
    short foundVRefNum = 0;
    // The unset marker as volume number ends the search at once, although the remembered FSSpec is
    // valid and the folder still exists.
    EXPECT_FALSE(AttemptToFindFolder(kUnsetDirID, &dirID, &remembered, foundVRefNum));
    EXPECT_EQ(foundVRefNum, 0); // never looked for

    ASSERT_EQ(::rmdir(folderPath.c_str()), 0);
    // With the folder gone, neither the ID nor the FSSpec leads anywhere. The search itself shows
    // no alert, so telling the user is left to the caller.
    EXPECT_FALSE(AttemptToFindFolder(cardVRefNum, &dirID, &remembered, foundVRefNum));
    EXPECT_TRUE(presenter.Alerts().empty());
}

namespace {

class DefaultFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        appPath = Scratch("VORL-X app");
        const FSSpec app = FolderSpec(appPath);
        // These globals tell AttemptToCreateDefaultFolder where the application lives. Pointing
        // them at a scratch folder keeps the created folders inside the test's own area.
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
        // Placeholder values that match no folder made here, so a test can see whether the call
        // replaced them or left them alone.
        folder.vRefNum = 5;
        folder.parID = 99;
        folder.name = CStr63_AC("Backups");
    }

    std::string appPath;
    tmyFSSpec folder;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(DefaultFolders, CreatedBesideTheApplication)
{
    short vRefNum = 0;
    long dirID = 0;
    vorltest::StderrCapture capture;
    EXPECT_TRUE(AttemptToCreateDefaultFolder(true, vRefNum, dirID, &folder, CStr255_AC("VORL BACKUP FOLDER"),
                                             CStr255_AC("Backup Folder"), nullptr));
    EXPECT_EQ(CountLines(capture.Text(), "Creating Folder - VORL BACKUP FOLDER"), 1);
    const std::string path = appPath + "/VORL BACKUP FOLDER";
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(vRefNum, appvRefNum);
    // The two results differ on purpose: dirID is the new folder's own ID, while the FSSpec below
    // names the folder inside the application's folder.
    EXPECT_EQ(dirID, DirIDOf(path));
    EXPECT_EQ(+folder.vRefNum, appvRefNum);
    EXPECT_EQ(+folder.parID, appDirID); // item form
    EXPECT_EQ(folder.name.ToUtf8(), "VORL BACKUP FOLDER");
    Str255 volumeName = { 0 };
    ASSERT_EQ(GetVolumeNameFromVRefNum(volumeName, appvRefNum), noErr);
    // The volume name is filled in too, because AttemptToFindFolder can later fall back on it when
    // the volume number has changed.
    EXPECT_EQ(folder.volName.ToUtf8(), Name(volumeName));
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(DefaultFolders, FailedCreationIsReportedAsAFailure)
{
    Touch(appPath + "/VORL BACKUP FOLDER"); // a file in the way
    // Values other than 0 show that a failed call leaves both results as they were, instead of
    // clearing them.
    short vRefNum = 11;
    long dirID = 22;
    EXPECT_FALSE(AttemptToCreateDefaultFolder(true, vRefNum, dirID, &folder, CStr255_AC("VORL BACKUP FOLDER"),
                                              CStr255_AC("Backup Folder"), nullptr));
    EXPECT_EQ(vRefNum, 11);
    EXPECT_EQ(dirID, 22);
    EXPECT_EQ(folder.name.ToUtf8(), "Backups");
    EXPECT_EQ(Messages(presenter).size(), 2u); // createNewFolder told why
}

TEST_F(DefaultFolders, NotCreatingTellsWhatWasNotFound)
{
    const struct {
        const char* volName;
        const char* text;
    } cases[] = {
        { "", "Unable to Find Backup Folder:\r  Volume: Desktop\r  Folder: Backups" },
        { "Studio HD", "Unable to Find Backup Folder:\r  Volume: Studio HD\r  Folder: Backups" },
    };
    for (const auto& c : cases) {
        vorltest::RecordingAlertPresenter local;
        folder.volName = CStr31_AC(c.volName);
        short vRefNum = 0;
        long dirID = 0;
        EXPECT_FALSE(AttemptToCreateDefaultFolder(false, vRefNum, dirID, &folder, CStr255_AC("Backups"),
                                                  CStr255_AC("Backup Folder"), nullptr));
        ASSERT_EQ(Messages(local).size(), 1u);
        EXPECT_EQ(Messages(local)[0], c.text);
    }
    short vRefNum = 0;
    long dirID = 0;
    vorltest::RecordingAlertPresenter silent;
    // Without an FSSpec to fill in, the call fails before it creates anything, even though
    // creating is allowed, and it shows no alert.
    EXPECT_FALSE(AttemptToCreateDefaultFolder(true, vRefNum, dirID, nullptr, CStr255_AC("X"), CStr255_AC("Y"), nullptr));
    EXPECT_TRUE(silent.Alerts().empty());
    EXPECT_FALSE(Exists(appPath + "/X"));
}
