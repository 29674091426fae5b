// Command 1182 puts the floating tool windows back at their default places.

#include "app/Vorl2000Application.h"
#include "dropview/ChromaKeyToolWindows.h"
#include "preview/TPreviewImageWindow.h"

#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"

#include <gtest/gtest.h>

namespace {

// Opens a tool window, moves it away from its default place, sends menu command 1182 and compares
// frames. The all-tools window and the preview window must return, while a preview window in mode
// 6 must stay where it was put. Tests register the windows they open in fWindows, and TearDown
// closes these before it stops the application.
class FloatWindowReset : public ::testing::Test {
protected:
    void SetUp() override { fApp = vorltest::StartApplication(1000); }
    void TearDown() override
    {
        for (TWindow* window : fWindows)
            window->Close();
        vorltest::StopApplication(fApp);
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::vector<TWindow*> fWindows;
};

TEST_F(FloatWindowReset, TheAllToolsWindowGoesBackToTheBottomRightOfItsScreen)
{
    auto* tools = dynamic_cast<TNewAllToolsWindow*>(NewTemplateWindow(kAllToolsWindowResource, nullptr));
    ASSERT_NE(tools, nullptr);
    // Registered after the null check, so TearDown never meets a null pointer.
    fWindows.push_back(tools);
    tools->Open();
    const CLongRect_AC home = tools->GetFrame();
    const CLongRect_AC screen = tools->GetScreenRect();
    EXPECT_EQ(home.right, screen.right);
    // The default place leaves one unit free below the window but none at its right.
    EXPECT_EQ(home.bottom, screen.bottom - 1);
    // The size is kept, so just the position differs from home.
    tools->SetFrame(CLongRect_AC(30, 40, 30 + home.Width(), 40 + home.Height()), false);

    fApp->DoMenuCommand(1182);
    EXPECT_EQ(tools->GetFrame(), home);
}

TEST_F(FloatWindowReset, ThePreviewWindowGoesBackToItsDefaultPlace)
{
    auto* preview = dynamic_cast<TPreviewImageWindow*>(NewTemplateWindow(kPreviewWindowViewID, nullptr));
    ASSERT_NE(preview, nullptr);
    fWindows.push_back(preview);
    preview->Open();
    // Mode 6 would exempt the window from the command, so the test needs another mode.
    ASSERT_NE(preview->GetMode(), 6);
    preview->SetWindowToDefaultLocation();
    const CLongRect_AC home = preview->GetFrame();
    preview->SetFrame(CLongRect_AC(home.left + 70, home.top + 90, home.right + 70, home.bottom + 90), false);

    fApp->DoMenuCommand(1182);
    EXPECT_EQ(preview->GetFrame(), home);
}

TEST_F(FloatWindowReset, APreviewWindowInTheTemplateModeStaysWhereItIs)
{
    auto* preview = dynamic_cast<TPreviewImageWindow*>(NewTemplateWindow(kPreviewWindowViewID, nullptr));
    ASSERT_NE(preview, nullptr);
    fWindows.push_back(preview);
    preview->Open();
    // Without its template the mode asks for one: the chooser is cancelled.
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    preview->DoModeChange(6, true);
    // Removed at once, so the cancelling answer serves this mode change alone.
    SetModalResponder(nullptr);
    // Cancelling the chooser does not undo the mode change.
    ASSERT_EQ(preview->GetMode(), 6);
    preview->SetWindowToDefaultLocation();
    const CLongRect_AC home = preview->GetFrame();
    // Moved elsewhere on its screen (a window is never moved off it).
    const CLongRect_AC screen = preview->GetScreenRect();
    const CLongRect_AC moved(screen.left + 10, screen.top + 60, screen.left + 10 + home.Width(),
                             screen.top + 60 + home.Height());
    // If both places were equal, the last check would pass whether or not the command moved the
    // window.
    ASSERT_NE(moved, home);
    preview->SetFrame(moved, false);
    // Confirms that SetFrame applied the frame unadjusted, so a later difference could come from
    // the command alone.
    ASSERT_EQ(preview->GetFrame(), moved);

    fApp->DoMenuCommand(1182);
    EXPECT_EQ(preview->GetFrame(), moved);
}

} // namespace
