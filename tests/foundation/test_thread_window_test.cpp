// The task test window (view resource 2110, its panes' progress views 3100):
// loading starts a task that idle passes run, the abort asks alert 1050 and
// ends the task, the check frees it; a window without panes closes itself.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/TaskClasses.h"
#include "imaging/TestThreadWindow.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/QtAlertPresenter.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"
#include "system/SysBeep.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Compares the pointer without following it, so it can be asked about a window that is already
// gone.
bool IsLive(TWindow* window)
{
    const auto list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Presses the native button, as a user would. A view that is missing or not a native control is
// recorded as a failure, but the check leaves only this helper and the test goes on.
void Click(TView* view)
{
    auto* native = dynamic_cast<TNativeControl*>(view);
    ASSERT_NE(native, nullptr);
    qobject_cast<QAbstractButton*>(native->GetWidget())->click();
}

// Reads a text of the pane's progress view, which must exist. "(none)" stands for a missing text
// view, so it is not mistaken for an empty text.
std::string Text(TTestThreadView* pane, const char (&id)[5])
{
    auto* text = dynamic_cast<TStaticText*>(pane->fProgressView->FindSubView(MakeOSType(id)));
    if (!text)
        return "(none)";
    CStr255_AC shown;
    text->GetText(shown);
    return shown.ToUtf8();
}

// The id must name a view of the pane, since the result of the search is used directly.
bool Enabled(TTestThreadView* pane, const char (&id)[5])
{
    return pane->FindSubView(MakeOSType(id))->IsViewEnabled();
}

struct TestThreadWindowTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        // The presenter is a member of the fixture, so the pointer is taken back in TearDown,
        // which runs before the members are destroyed.
        SetAlertPresenter(&fPresenter);
        ResetSysBeepCount();
    }
    void TearDown() override { SetAlertPresenter(nullptr); }

    QtAlertPresenter fPresenter;
};

// Follows one task through its whole life by way of the buttons, while pane B stays idle and shows
// that the panes do not affect each other.
TEST_F(TestThreadWindowTest, LoadRunAbortAndCheckAPane)
{
    TApplication app;
    testDummyThread();
    TWindow* window = FindWindowWithIdentifier(MakeOSType("thrd"));
    ASSERT_NE(dynamic_cast<TTestThreadWindow*>(window), nullptr);
    EXPECT_TRUE(window->IsShown());
    auto* paneA = dynamic_cast<TTestThreadView*>(window->FindSubView(MakeOSType("vueA")));
    auto* paneB = dynamic_cast<TTestThreadView*>(window->FindSubView(MakeOSType("vueB")));
    ASSERT_NE(paneA, nullptr);
    ASSERT_NE(paneB, nullptr);
    // Before loading, both panes offer only the load button; load and abort are enabled in turn,
    // never together, throughout this test.
    for (TTestThreadView* pane : { paneA, paneB }) {
        ASSERT_NE(pane->fProgressView, nullptr);
        EXPECT_EQ(Text(pane, "txt1"), "Need to Load an Image…");
        EXPECT_EQ(Text(pane, "txt2"), "Waiting…");
        EXPECT_TRUE(Enabled(pane, "load"));
        EXPECT_FALSE(Enabled(pane, "abrt"));
    }

    const std::string image = vorltest::TestRoot() + "/portrait.jpg";
    // A real picture is written because loading reads it into the pane's fSourceWorld, which is
    // checked below.
    imagefixtures::WriteFile(image, imagefixtures::MakeJPEG(32, 24));
    vorltest::FileDialogResponder dialogs;
    // Queued before the click, because the dialog opens and wants its answer while the click is
    // still being handled.
    dialogs.AnswerPath(image);
    Click(paneA->FindSubView(MakeOSType("load")));
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_FALSE(Enabled(paneA, "load"));
    EXPECT_TRUE(Enabled(paneA, "abrt"));
    ASSERT_NE(paneA->fTask, nullptr);
    EXPECT_EQ(paneA->fTask->GetProgressView(), paneA->fProgressView);
    // Being threaded, the task makes one pass for each idle tick and does not run to its end
    // inside the click.
    EXPECT_TRUE(paneA->fTask->GetTaskIsThreaded());
    EXPECT_TRUE(paneA->fTask->GetTaskIsEnabled());
    EXPECT_NE(paneA->fSourceWorld, nullptr);

    for (int i = 0; i < 3; ++i)
        app.IdleTick(); // created, initialised, started
    // Three ticks take the level from -1 through 0 and 1 to 2, where the loop begins.
    EXPECT_EQ(paneA->fTask->GetTaskLevel(), 2);
    EXPECT_EQ(Text(paneA, "txt2"), "Starting up task…");
    EXPECT_EQ(paneB->fTask, nullptr);

    ResetSysBeepCount();
    Click(window->FindSubView(MakeOSType("chck"))); // nothing finished: a beep for each pane
    EXPECT_EQ(SysBeepCount(), 2);
    // The check frees finished tasks only; a running one stays with its pane.
    EXPECT_NE(paneA->fTask, nullptr);

    vorltest::AlertResponder alerts;
    alerts.QueueAnswer(2); // go on
    alerts.QueueAnswer(1); // stop
    // The first answer is to go on: the level stays 2 and the abort button stays enabled, as if
    // nothing had been pressed.
    Click(paneA->FindSubView(MakeOSType("abrt")));
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].text, "Stop the task that is running?");
    EXPECT_EQ(paneA->fTask->GetTaskLevel(), 2);
    EXPECT_TRUE(Enabled(paneA, "abrt"));
    Click(paneA->FindSubView(MakeOSType("abrt")));
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    // Agreeing only puts the task at level 10 and switches the buttons. The abort step itself
    // waits for the next idle tick, which is why the task is not finished yet.
    EXPECT_EQ(paneA->fTask->GetTaskLevel(), 10);
    EXPECT_TRUE(Enabled(paneA, "load"));
    EXPECT_FALSE(Enabled(paneA, "abrt"));

    ResetSysBeepCount();
    // One tick carries the task from 10 to 7 and gives the single beep of the abort.
    app.IdleTick();
    EXPECT_EQ(Text(paneA, "txt2"), "Aborting… Please Wait…");
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(paneA->fTask->GetTaskLevel(), 7);
    EXPECT_TRUE(paneA->fTask->GetTaskIsComplete());

    ResetSysBeepCount();
    Click(window->FindSubView(MakeOSType("chck")));
    // Now that the task is complete, the check releases it together with its runner and the loaded
    // image, so the pane holds nothing of it any more.
    EXPECT_EQ(paneA->fTask, nullptr);
    EXPECT_EQ(paneA->fRunner, nullptr);
    EXPECT_EQ(paneA->fSourceWorld, nullptr);
    EXPECT_EQ(SysBeepCount(), 1); // pane B has no finished task

    // The click only posts the closing; the window goes when the posted commands are run.
    Click(window->FindSubView(MakeOSType("okay")));
    app.RunPostedCommands();
    EXPECT_FALSE(IsLive(window));
}

TEST_F(TestThreadWindowTest, WindowWithoutItsPanesSaysSoAndCloses)
{
    TApplication app;
    vorltest::AlertResponder alerts;
    // The alert comes up while the window is still being made, so the responder must already be in
    // place.
    TWindow* window = NewTemplateWindow(9947, nullptr);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_TRUE(alerts.Alerts()[0].text.contains("Missing Views for Test!"));
    // The window cannot go while it is being built: its closing is posted, so it is still in the
    // list here and leaves it with the posted commands.
    EXPECT_TRUE(IsLive(window));
    app.RunPostedCommands();
    EXPECT_FALSE(IsLive(window));
}

} // namespace
