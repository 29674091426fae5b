// The sitting folder made or chosen at a sitting's start, and the date and
// time texts that name it.

#include "SittingStartTestSupport.h"

#include "files/FinderInfo.h"

#include "framework/QtAlertPresenter.h"
#include "support/FileDialogResponder.h"
#include "support/FixedClock.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using sittingstart::SittingStartTest;
using sittingstart::WindowAnswer;

std::string SittingFolderName()
{
    return filetest::Name(sittingFSSpec.name);
}

class SittingFolder : public SittingStartTest {
protected:
    void SetUp() override
    {
        SittingStartTest::SetUp();
        getMyStartSittingPrefs()->folderCreationStringOrder = 3;
        getMyStartSittingPrefs()->useCustomFolderName = 0;
    }

    std::vector<std::string> MainFolderItems() const
    {
        return filetest::ItemsWithoutSidecars(fMainPath);
    }
};

TEST_F(SittingFolder, ATypedNameBecomesANewFolderHandedToTheInputHandler)
{
    fAnswers.push_back({ { { "ctnm", "Smith Family" } }, {}, "ok  " });
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);

    const std::string path = fMainPath + "/Smith Family";
    ASSERT_TRUE(fs::is_directory(path));
    EXPECT_EQ(filetest::ModeOf(path) & 0777, 0755u);
    EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(path));
    EXPECT_EQ(SittingFolderName(), "Smith Family");
    EXPECT_EQ(SInt32(fHandler.GetStartSittingFSSpec().parID), SInt32(sittingFSSpec.parID));
    std::string comment;
    ASSERT_EQ(GetItemComment(path, comment), noErr);
    EXPECT_EQ(comment, "Vorl1000 Folder");
    EXPECT_EQ(fPosed.size(), 1u);
}

// A typed name names exactly one folder inside the main images folder; a
// name that cannot is refused and the window asks again.
TEST_F(SittingFolder, ATypedNameIsOneFolderOrAskedAgain)
{
    struct Case {
        std::string typed;
        bool accepted;
        std::string diskName; // of the folder made when accepted
    };
    const std::vector<Case> cases {
        { "a/b", true, "a:b" },
        { ".", false, {} },
        { "..", false, {} },
        { "a:b", false, {} },
        { "::up", false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove_all(fMainPath);
        fs::create_directory(fMainPath);
        const FSSpec main = filetest::FolderSpec(fMainPath);
        getMySittingDirectoryPrefs()->mainDirID = main.parID;
        fPosed.clear();
        const std::size_t messages = filetest::Messages(fAlerts).size();
        fAnswers = { { { { "ctnm", c.typed } }, {}, "ok  " }, { { { "ctnm", "Second" } }, {}, "ok  " } };

        ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
        const std::vector<std::string> expected { c.accepted ? c.diskName : std::string("Second") };
        EXPECT_EQ(MainFolderItems(), expected);
        EXPECT_EQ(fPosed.size(), c.accepted ? 1u : 2u);
        EXPECT_EQ(filetest::Messages(fAlerts).size(), messages + (c.accepted ? 0 : 1));
        EXPECT_EQ(filetest::ModeOf(fMainPath + "/" + expected[0]) & 0777, 0755u);
        EXPECT_FALSE(fs::exists(fs::path(fMainPath).parent_path() / "up"));
    }
}

TEST_F(SittingFolder, AnEmptyNameAsksAgainAndCancelAnswersMinus99)
{
    fAnswers = { { { { "ctnm", "" } }, {}, "ok  " }, { {}, {}, "canc" } };
    EXPECT_EQ(fApplication.CreateCustomFolder(), -99);
    EXPECT_EQ(fPosed.size(), 2u);
    ASSERT_EQ(filetest::Messages(fAlerts).size(), 1u);
    EXPECT_EQ(filetest::Messages(fAlerts)[0], "Please enter a folder name…");
    EXPECT_TRUE(MainFolderItems().empty());
}

// Without the question, every customer gets a folder of their own: a name
// already taken (the factory name is the date alone, the same for the whole
// day) is numbered on; an empty name still asks.
TEST_F(SittingFolder, WithoutPromptEachCustomerGetsAFreeFolderButAnEmptyNameStillAsks)
{
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    prefs->doNotPromptForSittingFolderCreation = 1;
    struct Case {
        const char* name;
        std::vector<std::string> existing;
        std::string made;
    } const cases[] = {
        { "Jones", {}, "Jones" },
        { "Jones", { "Jones" }, "Jones_2" },
        { "Jones", { "Jones", "Jones_2" }, "Jones_3" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde" }, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc_2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.made);
        fs::remove_all(fMainPath);
        fs::create_directory(fMainPath);
        const FSSpec main = filetest::FolderSpec(fMainPath);
        getMySittingDirectoryPrefs()->mainDirID = main.parID;
        for (const std::string& folder : c.existing) {
            fs::create_directory(fMainPath + "/" + folder);
            filetest::Touch(fMainPath + "/" + folder + "/IMG_0001.JPG");
        }
        prefs->defaultFolderName = CStr31_AC(c.name);
        ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
        EXPECT_TRUE(fPosed.empty());
        EXPECT_TRUE(fAlerts.Alerts().empty());
        ASSERT_TRUE(fs::is_directory(fMainPath + "/" + c.made));
        EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(fMainPath + "/" + c.made));
        EXPECT_TRUE(fs::is_empty(fMainPath + "/" + c.made));
    }

    prefs->defaultFolderName = CStr31_AC("");
    fAnswers.push_back({ { { "ctnm", "Typed" } }, {}, "ok  " });
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    EXPECT_EQ(fPosed.size(), 1u);
    EXPECT_TRUE(fs::is_directory(fMainPath + "/Typed"));
}

TEST_F(SittingFolder, AnExistingFolderIsTakenOnlyWhenTheOperatorAgrees)
{
    fs::create_directory(fMainPath + "/Smith");
    fAlerts.QueueAnswer(2); // not this one
    fAlerts.QueueAnswer(1);
    fAnswers = { { { { "ctnm", "Smith" } }, {}, "ok  " }, { { { "ctnm", "Smith" } }, {}, "ok  " } };
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    EXPECT_EQ(fPosed.size(), 2u);
    ASSERT_EQ(fAlerts.Alerts().size(), 2u);
    EXPECT_EQ(fAlerts.Alerts()[0].alertID, 1005);
    EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(fMainPath + "/Smith"));
    EXPECT_EQ(MainFolderItems(), std::vector<std::string> { "Smith" });
}

// With the real presenter and alert 1005 missing, an existing folder is
// never taken for the new customer: the operator is told which alert is
// missing and asked for the name again.
TEST_F(SittingFolder, AMissingAlertNeverTakesTheExistingFolder)
{
    fs::create_directory(fMainPath + "/Smith");
    filetest::Touch(fMainPath + "/Smith/IMG_0001.JPG");
    ASSERT_NO_FATAL_FAILURE(vorltest::UseTestResourcesWithoutAlert(1005));
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    fAnswers = { { { { "ctnm", "Smith" } }, {}, "ok  " }, { {}, {}, "canc" } };

    const short result = fApplication.CreateCustomFolder();
    SetAlertPresenter(&fAlerts);

    EXPECT_EQ(result, -99);
    EXPECT_EQ(fPosed.size(), 2u);
    ASSERT_EQ(responder.Alerts().size(), 1u);
    EXPECT_TRUE(responder.Alerts()[0].text.contains("Alert 1005 is missing")) << responder.Alerts()[0].text.toStdString();
    EXPECT_NE(SInt32(sittingFSSpec.parID), filetest::DirIDOf(fMainPath + "/Smith"));
}

TEST_F(SittingFolder, AFileOfTheNameIsNoSittingFolder)
{
    filetest::Touch(fMainPath + "/Smith");
    fAlerts.QueueAnswer(1);
    fAnswers.push_back({ { { "ctnm", "Smith" } }, {}, "ok  " });
    EXPECT_EQ(fApplication.CreateCustomFolder(), dupFNErr);
    const std::vector<std::string> messages = filetest::Messages(fAlerts);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], filetest::ListText(4104, 7));
    EXPECT_TRUE(fs::is_regular_file(fMainPath + "/Smith"));
}

TEST_F(SittingFolder, UseExistingChoosesAFolderNamedByItsOwnName)
{
    fs::create_directory(fMainPath + "/Earlier");
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(fMainPath + "/Earlier");
    fAnswers.push_back({ {}, {}, "rsme" });
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(fMainPath + "/Earlier"));
    EXPECT_EQ(SittingFolderName(), "Earlier");
    EXPECT_EQ(SInt32(fHandler.GetStartSittingFSSpec().parID), SInt32(sittingFSSpec.parID));

    dialogs.AnswerCancel();
    fAnswers.push_back({ {}, {}, "rsme" });
    EXPECT_EQ(fApplication.CreateCustomFolder(), -99);
}

TEST_F(SittingFolder, AChosenFolderOrTheTemporaryFolderBesideTheApplication)
{
    getMyStartSittingPrefs()->folderCreationStringOrder = 4;
    fs::create_directory(fMainPath + "/Chosen");
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(fMainPath + "/Chosen");
        ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), filetest::ListText(4112, 25));
        EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(fMainPath + "/Chosen"));
        dialogs.AnswerCancel();
        EXPECT_EQ(fApplication.CreateCustomFolder(), -99);
    }

    getMyStartSittingPrefs()->folderCreationStringOrder = 5;
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    const std::string temp = fAppPath + "/VORL TEMP FOLDER";
    ASSERT_TRUE(fs::is_directory(temp));
    EXPECT_EQ(SInt32(sittingFSSpec.parID), filetest::DirIDOf(temp));
    EXPECT_EQ(SInt32(fHandler.GetStartSittingFSSpec().parID), SInt32(sittingFSSpec.parID));
    EXPECT_TRUE(fPosed.empty());
}

TEST_F(SittingFolder, TheClockNamesTheFolderDateOrTimeFirst)
{
    vorltest::FixedClock clock(2026, 3, 7, 13, 5, 9);
    getMyStartSittingPrefs()->folderCreationStringOrder = 1;
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    EXPECT_TRUE(fs::is_directory(fMainPath + "/03-07-2026-1;05;09 PMƒ"));
    EXPECT_EQ(fApplication.fDateString.ToUtf8(), "03-07-2026");
    EXPECT_EQ(fApplication.fTimeString.ToUtf8(), "1;05;09 PM");

    getMyStartSittingPrefs()->folderCreationStringOrder = 2;
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    EXPECT_TRUE(fs::is_directory(fMainPath + "/1;05;09 PM-03-07-2026ƒ"));
    EXPECT_TRUE(fPosed.empty());
}

TEST_F(SittingFolder, AMissingMainImagesFolderAnswersMinus120)
{
    getMyStartSittingPrefs()->folderCreationStringOrder = 1;
    fs::remove_all(fMainPath);
    EXPECT_EQ(fApplication.CreateCustomFolder(), dirNFErr);
    const std::vector<std::string> messages = filetest::Messages(fAlerts);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], filetest::ListText(4104, 13));
}

TEST(SittingFolderTexts, DateAndTimeTexts)
{
    TVorl2000Application application;
    struct Case {
        short hour, minute, second;
        const char* text;
    };
    for (const Case& c : { Case { 0, 5, 9, "0;05;09 AM" }, Case { 12, 0, 0, "12;00;00 PM" },
                           Case { 13, 5, 9, "1;05;09 PM" }, Case { 11, 59, 59, "11;59;59 AM" },
                           Case { 23, 0, 1, "11;00;01 PM" } }) {
        DateTimeRec when { 2026, 3, 7, c.hour, c.minute, c.second, 7 };
        CStr31_AC text;
        application.GetTimeString(&when, text);
        EXPECT_EQ(text.ToUtf8(), c.text);
    }
    DateTimeRec when { 2026, 3, 7, 13, 5, 9, 7 };
    CStr31_AC date;
    application.GetDateString(&when, date);
    EXPECT_EQ(date.ToUtf8(), "03-07-2026");
}

TEST_F(SittingFolder, TheStartedSittingsTextsForPrinting)
{
    vorltest::FixedClock clock(2026, 3, 7, 13, 5, 9);
    getMyStartSittingPrefs()->folderCreationStringOrder = 1;
    ASSERT_EQ(fApplication.CreateCustomFolder(), 0);
    fHandler.SetStartSitting(true);
    CStr31_AC date;
    CStr31_AC time;
    CStr255_AC folder;
    fApplication.GetStartSittingFolderCreationStrings(date, time, folder, 0);
    EXPECT_EQ(date.ToUtf8(), "03-07-2026");
    EXPECT_EQ(time.ToUtf8(), "1;05;09 PM");
    EXPECT_EQ(folder.ToUtf8(), "03-07-2026-1;05;09 PMƒ");
    fHandler.SetStartSitting(false);
}

} // namespace
