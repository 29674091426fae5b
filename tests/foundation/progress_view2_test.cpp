// The embedded progress view of the step-wise tasks (bar, chasing arrows,
// pause button), and the progress templates whose arrows turn from the start.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the progress view embedded in window template 9871, and then the progress window
// templates 9015, 9017 and 9019. The fixture builds the window, finds the view by its
// four-character identifier and shows the window before a test body runs, because ArrowsOn wants
// the arrows shown as well as animating. The tests drive the view with Start, Continue, Pause,
// Stop and Reset and read the effect back from the bar and the arrows inside it.
struct ProgressView2Test : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        fWindow.reset(NewTemplateWindow(9871, nullptr));
        fView = dynamic_cast<TProgressView2*>(fWindow->FindSubView(MakeOSType("pv2 ")));
        ASSERT_NE(fView, nullptr);
        fWindow->Show(true, true);
    }

    // A view without arrows gives false, the same answer as arrows that are hidden or standing
    // still.
    bool ArrowsOn(TProgressView2* view) const
    {
        TChasingArrows* arrows = view->GetChasingArrows();
        return arrows && arrows->IsShown() && arrows->IsAnimating();
    }

    std::unique_ptr<TWindow> fWindow;
    // Found inside fWindow, so it may be used only while that window lives.
    TProgressView2* fView { nullptr };
};

TEST_F(ProgressView2Test, BarAndArrowsFollowTheTask)
{
    TProgressIndicator* bar = fView->GetProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(ArrowsOn(fView)); // off after creation

    // A maximum of -1 makes the bar indeterminate; a positive one, such as the 10 below, gives a
    // bar that runs from 0 to that number.
    fView->Start(-1);
    EXPECT_TRUE(ArrowsOn(fView));
    EXPECT_TRUE(bar->IsIndeterminate());
    fView->Continue(7); // an indeterminate bar takes no value
    EXPECT_TRUE(bar->IsIndeterminate());
    fView->Pause();
    EXPECT_FALSE(ArrowsOn(fView));
    EXPECT_FALSE(bar->IsIndeterminate());

    fView->Start(10);
    EXPECT_FALSE(bar->IsIndeterminate());
    EXPECT_EQ(bar->GetMaximum(), 10);
    EXPECT_EQ(bar->GetValue(), 0);
    fView->Continue(4);
    EXPECT_EQ(bar->GetValue(), 4);
    fView->Continue(3); // absolute, not added
    EXPECT_EQ(bar->GetValue(), 3);
    fView->Continue();
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_TRUE(ArrowsOn(fView));
    // Stop fills a determinate bar: the value jumps from 3 to the maximum, 10.
    fView->Stop();
    EXPECT_EQ(bar->GetValue(), 10);
    EXPECT_FALSE(ArrowsOn(fView));

    fView->Start(-1);
    fView->Stop(); // an indeterminate bar stops animating
    EXPECT_FALSE(bar->IsIndeterminate());
    fView->Reset();
    EXPECT_EQ(bar->GetMaximum(), 0);
}

TEST_F(ProgressView2Test, PauseButtonRequestsAPause)
{
    auto* pause = dynamic_cast<TButton*>(fView->FindSubView(MakeOSType("paus")));
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(fView->fPauseRequested);
    qobject_cast<QAbstractButton*>(pause->GetWidget())->click();
    EXPECT_TRUE(fView->fPauseRequested);
}

// The view "nobr" has arrows but no bar, so each call has to cope with a null progress bar. Only
// the arrows and the text leave something to check.
TEST_F(ProgressView2Test, ViewWithoutBarTakesEveryCall)
{
    auto* view = dynamic_cast<TProgressView2*>(fWindow->FindSubView(MakeOSType("nobr")));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetProgressBar(), nullptr);
    view->Reset();
    view->Start(-1);
    EXPECT_TRUE(ArrowsOn(view));
    view->Start(5);
    view->Continue(2);
    view->Continue();
    view->Pause();
    EXPECT_FALSE(ArrowsOn(view));
    view->Stop();
    view->SetText(MakeOSType("txt1"), CStr255_AC("Step 2"), true);
    auto* text = dynamic_cast<TStaticText*>(view->FindSubView(MakeOSType("txt1")));
    CStr255_AC shown;
    text->GetText(shown);
    EXPECT_EQ(shown.ToUtf8(), "Step 2");
}

TEST(ProgressTemplates, MissingTemplatesExistAndArrowsTurnFromCreation)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    for (short id : { 9015, 9017, 9019 }) {
        SCOPED_TRACE(id);
        std::unique_ptr<TWindow> window(NewTemplateWindow(id, nullptr));
        auto* progress = dynamic_cast<TProgressWindow*>(window.get());
        ASSERT_NE(progress, nullptr);
        EXPECT_NE(progress->GetProgressBar(), nullptr);
        EXPECT_NE(progress->FindSubView(MakeOSType("titl")), nullptr);
        auto* arrows = dynamic_cast<TChasingArrows*>(progress->FindSubView(MakeOSType("carw")));
        // Template 9019 has a bar and a title but no arrows, so the animation checks below do not
        // apply to it.
        if (id == 9019) {
            EXPECT_EQ(arrows, nullptr);
            continue;
        }
        ASSERT_NE(arrows, nullptr);
        EXPECT_TRUE(arrows->IsAnimating());
        progress->Show(true, true);
        // DoIdle is called by hand, so no timer has to run. Only a change of phase is asked for,
        // which leaves the step size and the wrap to the view.
        const short before = arrows->GetPhase();
        arrows->DoIdle(idleContinue);
        EXPECT_NE(arrows->GetPhase(), before);
    }
}

} // namespace
