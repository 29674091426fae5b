// The package window as the operator reaches it: the utilities window's
// 'pckw' and the main window's utilities popup item 5 pose it, and its Load
// button reads a packages file through the application's command 1217.

#include "app/MainWindow.h"
#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreferenceExport.h"
#include "print/PackageWindows.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the application with a modal responder that counts package windows and answers every modal
// with 'ok  ', so no test waits for an operator. One test poses the window by both routes and
// checks the running count after each. The other saves three packages to a file, empties the store
// and reads them back through the Load button, comparing the rows the list then shows.
class PackageSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        SetModalResponder([this](TWindow* window) {
            if (dynamic_cast<TPackageWindow*>(window))
                ++fPackageWindows;
            return MakeOSType("ok  ");
        });
    }
    void TearDown() override
    {
        // The responder captures this fixture, so it is removed before anything else is torn down.
        SetModalResponder(nullptr);
        // Only a test that opened the utilities window leaves this global set.
        if (gUtilitiesWindow)
            gUtilitiesWindow->Close();
        vorltest::StopApplication(fApp);
    }

    static void Store(short number, const char* name)
    {
        tPrintPackage package {};
        package.packageName[0] = UInt8(std::strlen(name));
        std::memcpy(package.packageName + 1, name, package.packageName[0]);
        // A failed assertion here returns from Store only; the calling test carries on.
        ASSERT_TRUE(writePackage(&package, number, true));
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    int fPackageWindows { 0 };
};

} // namespace

TEST_F(PackageSetup, UtilitiesButtonAndMainPopupItemPoseThePackageWindow)
{
    std::string why;
    // A Control-click on Setup pops the utilities popup up.
    TView* setup = fApp->fMainWindow->FindSubView(MakeOSType("setu"));
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(vorltest::ControlClickItem(setup, 5), 5);
    EXPECT_EQ(fPackageWindows, 1);

    fApp->fMainWindow->DoEvent(mButtonHit, fApp->fMainWindow->FindSubView(MakeOSType("util")), nullptr);
    ASSERT_NE(gUtilitiesWindow, nullptr);
    ASSERT_TRUE(vorltest::ClickControl(gUtilitiesWindow->FindSubView(MakeOSType("pckw")), &why)) << why;
    // The count runs on from the popup's 1, so 2 means exactly one more window.
    EXPECT_EQ(fPackageWindows, 2);
}

TEST_F(PackageSetup, LoadShowsThePackagesOfTheChosenFile)
{
    Store(1, "Gold");
    Store(2, "Silver");
    Store(3, "Bronze");
    const std::string file = vorltest::TestRoot() + "/Three Packages.plist";
    ASSERT_TRUE(SaveToNewPackagePreferencesFile(QString::fromStdString(file)));
    // Going from 3 down to 1 keeps the lower numbers valid even if a deletion moves later packages
    // up.
    for (short n = 3; n >= 1; --n)
        DeletePackage(n);
    // With the store empty, the names expected below can come only from the file.
    ASSERT_EQ(GetNumberOfPackages(), 0);

    auto* window = dynamic_cast<TPackageWindow*>(NewTemplateWindow(1380, nullptr));
    ASSERT_NE(window, nullptr);
    window->Open();
    auto* list = dynamic_cast<TPackageListView*>(window->FindSubView(MakeOSType("pack")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNumberOfRows(), 0);
    vorltest::FileDialogResponder dialogs;
    // The answer is set before the click, because the click is what asks for a file.
    dialogs.AnswerPath(file);
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("load")), &why)) << why;
    std::vector<std::string> rows;
    // Rows and columns count from 1.
    for (short row = 1; row <= list->GetNumberOfRows(); ++row) {
        CStr255_AC text;
        list->GetText(GridCell { row, 1 }, text);
        rows.push_back(text.ToUtf8());
    }
    EXPECT_EQ(rows, std::vector<std::string>({ "Gold", "Silver", "Bronze" }));
    window->Close();
}
