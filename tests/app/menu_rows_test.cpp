// Menu rows of the application: copying the previous version's preference
// file over the legacy preference file (1352), the student database
// window (1250) and the chroma-key test window (1253).

#include "app/Vorl2000Application.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/CacheFiles.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "sittings/SittingImageCommands.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MDependable_AC.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/LegacyResourceFile.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr CommandNumber kCopyOldPreferenceFile = 1352;
constexpr CommandNumber kTestImportFileWindow = 1250;
constexpr CommandNumber kTestChromaKey = 1253;
constexpr CommandNumber kTestMultipleMonitors = 1252;
constexpr short kMarkerRecord = 7001;

std::string OldPreferenceFilePath()
{
    return vorltest::TestApplicationFolder() + "/VORL-X v12 Prefs";
}

std::string PathOf(const TFile& file)
{
    FSSpec fileSpec {};
    file.GetFileSpec(fileSpec);
    std::string path;
    EXPECT_EQ(FSSpecToPath(fileSpec, path), noErr);
    return path;
}

class MenuRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        fs::remove(OldPreferenceFilePath());
    }
    void TearDown() override
    {
        fs::remove(OldPreferenceFilePath());
        vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
    }

    std::unique_ptr<TVorl2000Application> fApp;
};

// Command 1352 has no menu item (nothing enables one): it is dispatched, not
// chosen.
TEST_F(MenuRows, OldPreferenceFileReplacesBothForksOfTheLegacyFile)
{
    TVorl1000PrefBehavior behavior; // the legacy preference document
    TFile* preferenceFile = GetPreferenceFile();
    ASSERT_NE(preferenceFile, nullptr);
    const std::string legacyPath = PathOf(*preferenceFile);
    preferenceFile->CloseFile();
    ASSERT_TRUE(vorltest::ReadLegacyRecord(legacyPath, kMarkerRecord).empty());

    vorltest::MakeLegacyFile(OldPreferenceFilePath(), { { kMarkerRecord, { 7, 0, 1 } } });
    const Bytes oldData = { 'o', 'l', 'd', ' ', 'd', 'a', 't', 'a' };
    vorltest::WriteFileBytes(OldPreferenceFilePath(), oldData);

    fApp->HandleMenuCommand(kCopyOldPreferenceFile);
    preferenceFile->CloseFile();
    EXPECT_EQ(vorltest::ReadLegacyRecord(legacyPath, kMarkerRecord), (Bytes { 7, 0, 1 }));
    EXPECT_EQ(vorltest::ReadFileBytes(legacyPath), oldData);
    // The old file itself is left as it was.
    EXPECT_EQ(vorltest::ReadFileBytes(OldPreferenceFilePath()), oldData);
}

TEST_F(MenuRows, WithoutTheOldPreferenceFileNothingChanges)
{
    TVorl1000PrefBehavior behavior;
    TFile* preferenceFile = GetPreferenceFile();
    ASSERT_NE(preferenceFile, nullptr);
    const std::string legacyPath = PathOf(*preferenceFile);
    preferenceFile->CloseFile();
    const Bytes before = vorltest::ReadFileBytes(legacyPath);

    fApp->HandleMenuCommand(kCopyOldPreferenceFile);
    preferenceFile->CloseFile();
    EXPECT_EQ(vorltest::ReadFileBytes(legacyPath), before);
}

TEST_F(MenuRows, DatabaseWindowOpensFromTheMenu)
{
    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(kTestImportFileWindow));
    getMyDatabasePrefs()->useDatabase = 1;
    {
        vorltest::ModalResponderScope modal(MakeOSType("ok  "));
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(kTestImportFileWindow, &why)) << why;
        ASSERT_EQ(modal.Posed().size(), 1u);
        EXPECT_EQ(modal.Posed()[0]->GetIdentifier(), MakeOSType("ipwd"));
    }
    // The window stays, hidden, for the next use.
    TWindow* window = FindWindowWithIdentifier(MakeOSType("ipwd"));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsShown());
    delete window;
}

// Sort by Database Field, with the database preference on: the operator
// picks the two fields in the sort dialog, clicks OK, and the sitting's
// images are sorted anew.
TEST_F(MenuRows, SortByDatabaseFieldAsksForTheFieldsAndSorts)
{
    const char savedUse = getMyDatabasePrefs()->useDatabase;
    getMyDatabasePrefs()->useDatabase = 0;
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(kSortByDatabaseFieldCommand));
    getMyDatabasePrefs()->useDatabase = 1;

    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_NE(handler, nullptr);
    struct Recorder : MDependable_AC {
        void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override { codes.push_back(code); }
        std::vector<long> codes;
    } recorder;
    handler->GetFileList()->AddDependent(&recorder);
    bool fields = false;
    SetModalResponder([&](TWindow* dialog) -> IDType {
        fields = dialog->FindSubView(MakeOSType("fld1")) && dialog->FindSubView(MakeOSType("fld2"));
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(dialog->FindSubView(MakeOSType("ok  ")), &why)) << why;
        return MakeOSType("canc"); // unless the click ended the dialog
    });
    std::string why;
    EXPECT_TRUE(vorltest::ChooseCommand(kSortByDatabaseFieldCommand, &why)) << why;
    SetModalResponder(nullptr);
    handler->GetFileList()->RemoveDependent(&recorder);
    getMyDatabasePrefs()->useDatabase = savedUse;
    EXPECT_TRUE(fields);
    EXPECT_EQ(recorder.codes, std::vector<long> { kImageListResorted });
}

// The command has no menu item: it is dispatched, not chosen.
TEST_F(MenuRows, ChromaKeyTestWindowOpensFromTheMenu)
{
    fApp->HandleMenuCommand(kTestChromaKey);
    TWindow* window = FindWindowWithIdentifier(MakeOSType("ckts"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_NE(window->FindSubView(MakeOSType("tool")), nullptr);
    window->Close();
}

// The monitor test counts the displays. The command has no menu item: it is
// dispatched, not chosen.
TEST_F(MenuRows, MonitorTestCountsTheDisplays)
{
    SetDisplayProvider([] {
        return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080), CLongRect_AC(1920, 0, 3840, 1080),
                                           CLongRect_AC(3840, 0, 5760, 1080) };
    });
    vorltest::RecordingAlertPresenter alerts;
    fApp->HandleMenuCommand(kTestMultipleMonitors);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Total Number of Monitors: 3" });
    SetDisplayProvider(nullptr);
}

} // namespace
