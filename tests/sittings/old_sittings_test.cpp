// Clearing out old sitting folders of the main images folder.

#include "sittings/OldSittingFolders.h"

#include "app/ViewClassRegistration.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "foundation/FileIdentity.h"

#include "base/MacDates.h"
#include "files/FinderInfo.h"
#include "framework/QtAlertPresenter.h"

#include "../foundation/FileTestSupport.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Mac seconds of a local date and time.
unsigned long MacSecondsOf(int year, int month, int day, int hour, int minute)
{
    std::tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return UnixTimeToMacSeconds(std::mktime(&local));
}

class OldSittings : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterMacAppClasses(); // the progress window
        fMainPath = filetest::Scratch("Main Images");
        const FSSpec main = filetest::FolderSpec(fMainPath);
        getMySittingDirectoryPrefs()->mainVRefNum = main.vRefNum;
        getMySittingDirectoryPrefs()->mainDirID = main.parID;
    }
    void TearDown() override { setMySittingDirectoryPrefToFactoryDefaults(getMySittingDirectoryPrefs()); }

    // A sitting folder holding one picture, created at the given time.
    std::string Sitting(const std::string& name, unsigned long created)
    {
        const std::string path = fMainPath + "/" + name;
        fs::create_directory(path);
        filetest::Touch(path + "/IMG_0001.JPG");
        EXPECT_EQ(SetItemCreationDate(path, created), noErr);
        return path;
    }

    std::vector<std::string> Left() const
    {
        return filetest::ItemsWithoutSidecars(fMainPath);
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::string fMainPath;
};

// Wednesday 11 March 2026, 14:35, two days: the cut-off is Sunday 23:35.
TEST_F(OldSittings, FoldersCreatedBeforeTheCutOffGo)
{
    vorltest::FixedClock clock(2026, 3, 11, 14, 35, 0);
    Sitting("Saturday", MacSecondsOf(2026, 3, 7, 12, 0));
    Sitting("Sunday early", MacSecondsOf(2026, 3, 8, 23, 34));
    Sitting("Sunday late", MacSecondsOf(2026, 3, 8, 23, 36));
    Sitting("Monday", MacSecondsOf(2026, 3, 9, 0, 10));
    Sitting("Tuesday", MacSecondsOf(2026, 3, 10, 9, 0));
    Sitting("Wednesday", MacSecondsOf(2026, 3, 11, 8, 0));
    const std::string hidden = Sitting("Hidden", MacSecondsOf(2026, 1, 1, 8, 0));
    FSSpec hiddenSpec = filetest::ItemSpec(fMainPath, "Hidden");
    ASSERT_EQ(myFSShowHideFile(&hiddenSpec, false), noErr);
    const std::string cropped = Sitting("With sub-folder", MacSecondsOf(2026, 1, 1, 8, 0));
    fs::create_directory(cropped + "/Cropped");
    filetest::Touch(fMainPath + "/plain file.txt");
    ASSERT_EQ(SetItemCreationDate(fMainPath + "/plain file.txt", MacSecondsOf(2026, 1, 1, 8, 0)), noErr);

    deleteOldSittingFolders(2, false);

    EXPECT_EQ(Left(), (std::vector<std::string> { "Hidden", "Monday", "Sunday late", "Tuesday", "Wednesday",
                                                  "With sub-folder", "plain file.txt" }));
    EXPECT_TRUE(fs::exists(hidden + "/IMG_0001.JPG"));
    EXPECT_TRUE(fs::is_directory(cropped + "/Cropped"));
    EXPECT_FALSE(fs::exists(cropped + "/IMG_0001.JPG"));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(OldSittings, AnUnknownCreationDateNeverCounts)
{
    vorltest::FixedClock clock(2026, 3, 11, 14, 35, 0);
    const std::string path = Sitting("Undated", 0);
    unsigned long created = 1;
    ASSERT_EQ(GetItemCreationDate(path, &created), noErr);
    if (created != 0)
        GTEST_SKIP() << "the file system gives every folder a creation date";
    deleteOldSittingFolders(2, false);
    EXPECT_TRUE(fs::exists(path + "/IMG_0001.JPG"));
}

// Asking: each old item is offered; 2 skips it, 3 stops the whole run, and
// the folders deleted before the stop stay deleted.
TEST_F(OldSittings, TheOperatorSkipsOrStops)
{
    vorltest::FixedClock clock(2026, 3, 11, 14, 35, 0);
    for (const char* name : { "A", "B", "C", "D" })
        Sitting(name, MacSecondsOf(2026, 2, 1, 8, 0));
    fAlerts.QueueAnswer(1);
    fAlerts.QueueAnswer(2);
    fAlerts.QueueAnswer(3);
    deleteOldSittingFolders(2, true);

    const auto alerts = fAlerts.Alerts();
    ASSERT_EQ(alerts.size(), 3u);
    for (const auto& alert : alerts)
        EXPECT_EQ(alert.alertID, 1070);
    // Visited from the last item to the first: the first answer deleted,
    // the second skipped, the third stopped the run before the fourth.
    std::vector<std::string> expected { "A", "B", "C", "D" };
    expected.erase(std::find(expected.begin(), expected.end(), alerts[0].params[0]));
    EXPECT_EQ(Left(), expected);
    EXPECT_NE(alerts[1].params[0], alerts[2].params[0]);
}

// With the real presenter and alert 1070 missing from the resources nothing
// can be asked: the operator is told which alert is missing, the run stops
// at the first old folder and nothing is deleted. (Answering as if the
// operator had agreed deleted every old sitting.)
TEST_F(OldSittings, AMissingAlertDeletesNothing)
{
    vorltest::FixedClock clock(2026, 3, 11, 14, 35, 0);
    for (const char* name : { "A", "B" })
        Sitting(name, MacSecondsOf(2026, 2, 1, 8, 0));
    ASSERT_NO_FATAL_FAILURE(vorltest::UseTestResourcesWithoutAlert(1070));
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    vorltest::StderrCapture log;

    deleteOldSittingFolders(2, true);
    SetAlertPresenter(&fAlerts);

    EXPECT_EQ(Left(), (std::vector<std::string> { "A", "B" }));
    ASSERT_EQ(responder.Alerts().size(), 1u);
    EXPECT_TRUE(responder.Alerts()[0].text.contains("Alert 1070 is missing")) << responder.Alerts()[0].text.toStdString();
    EXPECT_NE(log.Text().find("alert 1070 is missing"), std::string::npos) << log.Text();
}

TEST_F(OldSittings, OnlyTheMoviesOfOldFoldersGo)
{
    vorltest::FixedClock clock(2026, 3, 11, 14, 35, 0);
    const std::string old = Sitting("Old", MacSecondsOf(2026, 2, 1, 8, 0));
    const std::string recent = Sitting("Recent", MacSecondsOf(2026, 3, 11, 8, 0));
    const std::string still = Sitting("Old stills", MacSecondsOf(2026, 2, 1, 8, 0));
    for (const std::string& folder : { old, recent })
        filetest::Touch(folder + "/clip.MP4");

    fAlerts.QueueAnswer(1);
    deleteVideosInOldSittingFolders(2, true);

    ASSERT_EQ(fAlerts.Alerts().size(), 1u); // the folder without movies is not offered
    EXPECT_EQ(fAlerts.Alerts()[0].alertID, 1093);
    EXPECT_EQ(fAlerts.Alerts()[0].params[0], "Old");
    EXPECT_FALSE(fs::exists(old + "/clip.MP4"));
    EXPECT_TRUE(fs::exists(old + "/IMG_0001.JPG"));
    EXPECT_TRUE(fs::exists(recent + "/clip.MP4"));
    EXPECT_TRUE(fs::exists(still + "/IMG_0001.JPG"));
}

TEST_F(OldSittings, AnUnreadableMainImagesFolderDoesNothing)
{
    fs::remove_all(fMainPath);
    deleteOldSittingFolders(2, true);
    deleteVideosInOldSittingFolders(2, false);
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST(OldSittingsDays, ThePopupItemGivesTheAge)
{
    const std::pair<short, short> table[] { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 3 }, { 7, 7 },
                                            { 8, 14 }, { 9, 30 }, { 10, 60 }, { 11, 90 }, { 12, 90 } };
    for (auto [item, days] : table)
        EXPECT_EQ(daysForDeletionItem(item), days) << item;
}

} // namespace
