// The compile entries of the main window (item 13 of its utilities popup)
// and of the utilities window ('colo') start the compile run.

#include "app/EndLogFileWindow.h"
#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "foundation/WindowPathMenu.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/TitleStrip.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Workspace.h"

#include "support/RecordingAlertPresenter.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <vector>

namespace {

// Each route has to end in the same first dialog. The modal responder notes the identifier of
// every window posed and cancels it, so a started run shows up as a single 'cho1' in `posed` and
// goes no further.
TEST(CompileEntries, MainAndUtilitiesWindowsStartTheCompileRun)
{
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    std::vector<IDType> posed;
    SetModalResponder([&posed](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        return MakeOSType("canc");
    });

    auto* popup = dynamic_cast<TPopup*>(app->fMainWindow->FindSubView(MakeOSType("pop3")));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsItemEnabled(13));
    // The menu a Control-click on Setup pops up.
    TView* setup = app->fMainWindow->FindSubView(MakeOSType("setu"));
    std::string why;
    // Reachability is asserted before the click, so a hidden or covered control fails with the
    // reason in `why` instead of as a wrong menu item.
    ASSERT_TRUE(vorltest::CanReachControl(setup, &why)) << why;
    EXPECT_EQ(vorltest::ControlClickItem(setup, 13), 13);
    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("cho1") });

    // Emptied so that the second comparison counts only the dialog started from the utilities
    // window, not the 'cho1' of the popup route.
    posed.clear();
    ASSERT_TRUE(vorltest::ClickControl(app->fMainWindow->FindSubView(MakeOSType("util")), &why)) << why;
    // The click on 'util' only posts its command. The posted commands have to run before
    // `gUtilitiesWindow` can be expected to exist.
    app->RunPostedCommands();
    ASSERT_NE(gUtilitiesWindow, nullptr);
    TView* compile = gUtilitiesWindow->FindSubView(MakeOSType("colo"));
    ASSERT_NE(compile, nullptr);
    ASSERT_TRUE(vorltest::ClickControl(compile, &why)) << why;
    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("cho1") });

    // The responder holds a reference to the local `posed`, so it is removed before that vector
    // goes out of scope.
    SetModalResponder(nullptr);
    gUtilitiesWindow->Close();
    vorltest::StopApplication(app);
}

// A Command-click on the end-of-log window's title lists the log file and
// its folders; choosing the file itself opens nothing, a folder opens.
TEST(CompileEntries, EndOfLogTitleClickShowsTheLogFilesPath)
{
    // No application object is started here, so Qt, the resources and the view classes are set up
    // by hand before NewTemplateWindow builds the window from its template.
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    const std::string folder = vorltest::TestRoot() + "/Log Day1 12-11-2026";
    std::filesystem::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/Package Orders", { '1', '\r' });
    FSSpec logSpec {};
    ASSERT_EQ(PathToFSSpec(folder + "/Package Orders", &logSpec), noErr);
    TFile logFile;
    ASSERT_EQ(logFile.Specify(logSpec), noErr);

    auto* window = dynamic_cast<TEndLogFileWindow*>(NewTemplateWindow(kEndLogFileViewResource, nullptr));
    ASSERT_NE(window, nullptr);
    window->SetLogFile(&logFile);
    window->Open();
    std::vector<QStringList> listed;
    // The responder reads this by reference at each click. Answers count from 1: 1 is entry 0 of
    // the list, the log file, and 2 is entry 1, its dated folder.
    int answer = 1;
    SetPathPopupResponder([&](const QStringList& entries) {
        listed.push_back(entries);
        return answer;
    });
    std::vector<QString> opened;
    SetURLOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    const auto clickTitle = [window] {
        QWidget* surface = window->GetSurface();
        const QPointF local(100, kTitleStripHeight / 2);
        // Qt::ControlModifier stands for the Command key. The point lies halfway down the title
        // strip, because a press below the strip would not be a title click.
        QMouseEvent press(QEvent::MouseButtonPress, local, surface->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::ControlModifier);
        QApplication::sendEvent(surface, &press);
    };
    clickTitle();
    answer = 2;
    clickTitle();
    // Both callbacks refer to locals of this test. They are cleared before the ASSERT lines, which
    // may return early and would otherwise leave them set.
    SetPathPopupResponder(nullptr);
    SetURLOpener(nullptr);
    window->Close();

    ASSERT_EQ(listed.size(), 2u);
    ASSERT_GE(listed[0].size(), 2);
    EXPECT_EQ(listed[0][0], "Package Orders");
    EXPECT_EQ(listed[0][1], "Log Day1 12-11-2026");
    // Two menus were shown but only one URL was opened: the click answered with 1 added nothing,
    // the one answered with 2 opened the folder.
    EXPECT_EQ(opened, std::vector<QString> { QUrl::fromLocalFile(QString::fromStdString(folder)).toString() });
}

} // namespace
