// The shared progress indicator over its window from view resource 9003.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "framework/Controls.h"
#include "base/MacException_AC.h"
#include "framework/EventPump.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct ProgressFixture : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        getTMyProgressIndicator();
    }
    void TearDown() override
    {
        delete gProgressIndicator;
        gProgressIndicator = nullptr;
    }
    TProgressIndicator* Bar() { return gProgressIndicator->GetProgressWindow()->GetProgressBar(); }
    std::string Text(const char (&id)[5])
    {
        auto* text = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType(id)));
        CStr255_AC s;
        if (text)
            text->GetText(s);
        return MacRomanToUtf8(std::string(s.Bytes()));
    }
};

} // namespace

TEST_F(ProgressFixture, StartShowsTheWindowContinueFillsTheBarAndStopHidesIt)
{
    TMyProgressIndicator& p = *gProgressIndicator;
    EXPECT_FALSE(p.IsVisible());
    p.Start(10, 9003, CStr255_AC("Saving"), 0);
    EXPECT_TRUE(p.IsVisible());
    EXPECT_EQ(p.GetWindowID(), 9003);
    EXPECT_EQ(Text("titl"), "Saving");
    p.SetText1(CStr255_AC("File 1"));
    p.SetStatus(CStr255_AC("Reading"));
    EXPECT_EQ(Text("txt1"), "File 1");
    EXPECT_EQ(Text("txt4"), "Reading");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p.Continue(1));
    EXPECT_EQ(Bar()->GetValue(), 4);
    EXPECT_EQ(Bar()->GetMaximum(), 10);
    p.Stop();
    EXPECT_EQ(Bar()->GetValue(), 10); // full even after fewer steps
    EXPECT_FALSE(p.IsVisible());
    EXPECT_EQ(p.fShowTick, 0u);

    // A second start with the same template keeps the window and empties the texts.
    TProgressWindow* window = p.GetProgressWindow();
    p.Start(-1, 9003, CStr255_AC("Loading"), 0);
    EXPECT_EQ(p.GetProgressWindow(), window);
    EXPECT_EQ(Text("txt1"), "");
    EXPECT_TRUE(Bar()->IsIndeterminate());
    EXPECT_FALSE(p.Continue(1));
    EXPECT_EQ(Bar()->GetValue(), 10); // the indeterminate bar is left alone
    p.Start(5, 9002, CStr255_AC("Other"), 0);
    EXPECT_EQ(p.GetWindowID(), 9002);
    p.Stop();
}

TEST_F(ProgressFixture, TheStopButtonAndEscapeCancelUntilTheNextStart)
{
    TMyProgressIndicator& p = *gProgressIndicator;
    p.Start(10, 9003, CStr255_AC("Working"), 0);
    auto* stop = dynamic_cast<TButton*>(p.GetProgressWindow()->FindSubView(MakeOSType("stop")));
    ASSERT_NE(stop, nullptr);
    qobject_cast<QAbstractButton*>(stop->GetWidget())->click();
    EXPECT_TRUE(p.Continue(1));
    EXPECT_TRUE(p.Continue(0));
    p.Start(10, 9003, CStr255_AC("Again"), 0);
    EXPECT_FALSE(p.Continue(1));

    EventRecord escape;
    escape.what = keyDown;
    escape.message = 27 | (0x35 << 8);
    TToolboxEvent event(escape);
    p.GetProgressWindow()->DoKeyEvent(&event);
    EXPECT_TRUE(p.Continue(1));

    auto* pause = dynamic_cast<TButton*>(p.GetProgressWindow()->FindSubView(MakeOSType("paus")));
    qobject_cast<QAbstractButton*>(pause->GetWidget())->click();
    EXPECT_TRUE(p.WasPaused());
    EXPECT_EQ(Text("txt6"), "One moment please\u2026");
    p.ResetPause();
    EXPECT_FALSE(p.WasPaused());
    EXPECT_EQ(Text("txt6"), "");
    p.Stop();
}

TEST_F(ProgressFixture, WithContinueDisabledTheWindowNeverOpens)
{
    TMyProgressIndicator& p = *gProgressIndicator;
    p.SetEnableContinue(false);
    p.Start(3, 10);
    p.fCancelled = true;
    EXPECT_TRUE(p.Continue(1));
    EXPECT_FALSE(p.IsVisible());
    p.SetStatusAction(2);
    EXPECT_EQ(p.GetStatusActionString(), "Preparing the preview");
    p.SetStatusAction(40);
    EXPECT_EQ(p.GetStatusActionString(), "");
}

TEST_F(ProgressFixture, AMissingTemplateIsAResourceError)
{
    try {
        gProgressIndicator->Start(1, 9876, CStr255_AC("x"), 0);
        FAIL() << "no error";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), -192);
    }
}
