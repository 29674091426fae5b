// The folder panels of the removable-media output, "CD-Burn Prefs" and
// "Flash Card Write Prefs", built inside the preferences window on their
// rows; folders chosen through the file-dialog responder.

#include "sittings/OutputMediaPanels.h"

#include "sittings/OutputMediaPrefs.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FolderAliases.h"

#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/Volumes.h"
#include "framework/Controls.h"

#include "prefs/PanelTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using paneltest::TextOf;
using vorltest::PreferencePanelWindow;

// The two panels alike: their row, their group's folders and aliases.
struct FolderPanel {
    // Serves both as the trace label and as the stem of the folder names made on disk, so the two
    // panels never share a folder: "CD-Burn" gives "CD-Burn Output" in the first test.
    const char* name;
    short constant;
    // Functions rather than stored pointers, so each call goes back to the live preference record
    // and sees what the panel has just written there.
    tFolderFSSpec& (*first)();
    tFolderFSSpec& (*second)();
    // The alias ids are the keys AliasPath reads back, and the second is also the aliasID the
    // record must carry after a choice.
    short firstAlias;
    short secondAlias;
    // A label is the tail of the dialog's prompt, and the second is also checked as the record's
    // defaultName: "CD Burn Folder" gives "Please Select CD Burn Folder".
    const char* firstLabel;
    const char* secondLabel;
    void (*factory)();
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// FolderPanel.
const FolderPanel kPanels[] = {
    { "CD-Burn", 44, [] () -> tFolderFSSpec& { return getMyCDBurnPrefs()->customerCDFolder; },
      [] () -> tFolderFSSpec& { return getMyCDBurnPrefs()->CDBurnFolder; }, 4526, 4527, "Customer CD Folder",
      "CD Burn Folder", [] { setMyCDBurnPrefsToFactoryDefaults(getMyCDBurnPrefs()); } },
    { "Flash Card Write", 50, [] () -> tFolderFSSpec& { return getMyFlashCardWritePrefs()->customerFolder; },
      [] () -> tFolderFSSpec& { return getMyFlashCardWritePrefs()->flashCardWriteFolder; }, 4556, 4557,
      "Customer Folder", "Flash Card Write Folder",
      [] { setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs()); } },
};

// Reads the stored alias of that id and resolves it to a path. An id with no alias gives the empty
// string, so a comparison with a real folder fails instead of dereferencing null.
std::string AliasPath(short id)
{
    AliasHandle alias = ReadAliasHandle(id);
    if (!alias)
        return {};
    std::string path;
    ResolveAliasToPath(alias, path);
    // The handle read above is released here; the path is already in its own string by then.
    DisposeHandle(alias);
    return path;
}

// Compares the whole record byte by byte, reserved bytes included, so a write to a field that no
// other check names still shows.
bool SameBytes(const tFolderFSSpec& a, const tFolderFSSpec& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class OutputMediaPanelsTest : public ::testing::Test {
protected:
    // The application object comes first because the panels are Qt windows. The factory step runs
    // for both panels because their records are global and would otherwise carry a folder from one
    // test into the next.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        for (const FolderPanel& panel : kPanels)
            panel.factory();
    }
    // Runs even when an ASSERT has ended the test early, so the mount table faked by the volume
    // test cannot leak into later tests.
    void TearDown() override { UseSystemMountTable(); }
};

// Uses the second button for the real choice and the first for the cancelled one, so each button's
// fields can be checked for leaks from the other.
TEST_F(OutputMediaPanelsTest, ChosenFolderIsStoredWithItsAliasAtOnceAndOnlyForItsButton)
{
    for (const FolderPanel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const std::string folder = vorltest::TestRoot() + "/" + panel.name + " Output";
        fs::create_directories(folder);
        vorltest::FileDialogResponder dialogs;
        // The answers are used in the order queued: the path goes to the first dialog opened
        // (chg2), the cancel to the second (chg1).
        dialogs.AnswerPath(folder);
        dialogs.AnswerCancel();
        PreferencePanelWindow w(panel.constant);
        ASSERT_NE(w.Panel(), nullptr);
        EXPECT_EQ(TextOf(w.Panel(), "fol1"), "No directory selected");
        EXPECT_EQ(TextOf(w.Panel(), "fol2"), "No directory selected");
        // Taken after the window is built, so that whatever opening the panel does to the record
        // is not counted as an effect of the click.
        const tFolderFSSpec firstBefore = panel.first();

        w.Click("chg2");
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), std::string("Please Select ") + panel.secondLabel);
        EXPECT_EQ(TextOf(w.Panel(), "fol2"), panel.name + std::string(" Output"));
        EXPECT_EQ(TextOf(w.Panel(), "vol2"), "Linux HD");
        EXPECT_EQ(TextOf(w.Panel(), "fol1"), "No directory selected");
        // Checked while the window is still open: the alias and the record are written by the
        // choice itself, not by closing the panel.
        EXPECT_EQ(AliasPath(panel.secondAlias), folder);
        EXPECT_EQ(ReadAliasHandle(panel.firstAlias), nullptr);
        EXPECT_EQ(panel.second().name.ToUtf8(), panel.name + std::string(" Output"));
        EXPECT_EQ(panel.second().volName.ToUtf8(), "Linux HD");
        EXPECT_EQ(panel.second().aliasID, panel.secondAlias);
        EXPECT_EQ(panel.second().defaultName.ToUtf8(), panel.secondLabel);
        EXPECT_TRUE(SameBytes(panel.first(), firstBefore));

        // A cancelled choice changes nothing.
        const tFolderFSSpec secondBefore = panel.second();
        w.Click("chg1");
        ASSERT_EQ(dialogs.Records().size(), 2u);
        EXPECT_EQ(dialogs.Records()[1].prompt.toStdString(), std::string("Please Select ") + panel.firstLabel);
        EXPECT_TRUE(SameBytes(panel.first(), firstBefore));
        EXPECT_TRUE(SameBytes(panel.second(), secondBefore));
        EXPECT_EQ(TextOf(w.Panel(), "fol1"), "No directory selected");
        // The chosen folder is already stored and the cancel altered nothing, so the panel has no
        // pending change to report.
        EXPECT_FALSE(w.Panel()->IsChanged());
    }
}

// Chooses a folder, moves it on disk, then opens the panel afresh; the new name can only come from
// resolving the alias again.
TEST_F(OutputMediaPanelsTest, MovedFolderIsFoundAgainThroughItsAlias)
{
    for (const FolderPanel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const std::string folder = vorltest::TestRoot() + "/" + panel.name + " Customers";
        fs::create_directories(folder);
        {
            // The inner scope destroys the first window before the folder moves, so the second one
            // is built with nothing left over from it.
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerPath(folder);
            PreferencePanelWindow w(panel.constant);
            w.Click("chg1");
        }
        const std::string moved = vorltest::TestRoot() + "/Archive/" + panel.name + " Moved";
        // The new parent must exist beforehand, since rename does not create directories. The move
        // changes both the name and the parent, so the old path leads nowhere.
        fs::create_directories(vorltest::TestRoot() + "/Archive");
        fs::rename(folder, moved);

        PreferencePanelWindow w(panel.constant);
        EXPECT_EQ(TextOf(w.Panel(), "fol1"), panel.name + std::string(" Moved"));
        EXPECT_EQ(TextOf(w.Panel(), "vol1"), "Linux HD");
        // Opening the panel also brings the record up to date, not just the text on show.
        EXPECT_EQ(panel.first().name.ToUtf8(), panel.name + std::string(" Moved"));
        EXPECT_EQ(TextOf(w.Panel(), "fol2"), "No directory selected");
    }
}

// The first loop stores a folder of the disk for both panels, the second reopens them once the
// disk has gone.
TEST_F(OutputMediaPanelsTest, FolderOnAVolumeThatIsGoneShowsWhatItsAliasRemembers)
{
    const std::string disk = vorltest::TestRoot() + "/Burn Disk";
    fs::create_directories(disk);
    // The disk is an ordinary folder under the test root; only this table makes it a volume of its
    // own with the label "Burn Disk".
    SetMountTableForTesting({
        MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
        MountEntry { disk, "ext4", "/dev/sdc1", "5A5A-0002", "Burn Disk", false },
    });
    for (const FolderPanel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        const std::string folder = disk + "/" + panel.name + " Orders";
        fs::create_directories(folder);
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder);
        PreferencePanelWindow w(panel.constant);
        w.Click("chg2");
        EXPECT_EQ(TextOf(w.Panel(), "vol2"), "Burn Disk");
    }

    // The volume leaves: unmounted, and nothing left at its place.
    SetMountTableForTesting({ MountEntry { "/", "ext4", "/dev/vda1", "", "", false } });
    // Changing the table alone would leave the folders reachable at their old paths, so the
    // directory is moved away too.
    fs::rename(disk, vorltest::TestRoot() + "/Unplugged");
    for (const FolderPanel& panel : kPanels) {
        SCOPED_TRACE(panel.name);
        PreferencePanelWindow w(panel.constant);
        EXPECT_EQ(TextOf(w.Panel(), "fol2"), panel.name + std::string(" Orders"));
        EXPECT_EQ(TextOf(w.Panel(), "vol2"), "Burn Disk");
        EXPECT_EQ(TextOf(w.Panel(), "srv2"), "");
    }
}

// Clicks stay in the panel until it closes, and Revert drops them; both are checked against the
// record.
TEST_F(OutputMediaPanelsTest, FlashPanelStoresItsSwitchesWhenItCloses)
{
    // 50 is the row of "Flash Card Write" in kPanels.
    PreferencePanelWindow w(50);
    ASSERT_NE(dynamic_cast<TFlashCardWritePrefs*>(w.Panel()), nullptr);
    w.Click("debg");
    w.Click("usef");
    // The box has been clicked but the record still holds the factory value.
    EXPECT_EQ(getMyFlashCardWritePrefs()->useDebugMethod, 0);
    w.Panel()->Revert();
    auto* debug = w.Find<TCheckBox>("debg");
    ASSERT_NE(debug, nullptr);
    EXPECT_FALSE(debug->IsOn());
    // Only this box is clicked again after the Revert, so closing must store 1 for it and 0 for
    // the other; a 1 there would mean that the dropped click had survived.
    w.Click("debg");
    w.Close();
    EXPECT_EQ(getMyFlashCardWritePrefs()->useDebugMethod, 1);
    EXPECT_EQ(getMyFlashCardWritePrefs()->useFlashCardWriter, 0);

    // A second window shows that the stored value is read back into the box when the panel is
    // built.
    PreferencePanelWindow again(50);
    EXPECT_TRUE(again.Find<TCheckBox>("debg")->IsOn());
    again.Panel()->SetFactorySettings();
    EXPECT_FALSE(again.Find<TCheckBox>("debg")->IsOn());
    // Unlike a click, the factory reset reaches the record at once, with the window still open.
    EXPECT_EQ(getMyFlashCardWritePrefs()->useDebugMethod, 0);
}

} // namespace
