// The shared progress indicator over its window from view resource 9003.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "framework/Controls.h"
#include "base/MacException_AC.h"
#include "framework/EventPump.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Gives each test a new shared indicator, reached through the global pointer as in the
// application.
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
        // Cleared after the delete, so that the next SetUp makes a new indicator instead of using
        // the deleted one.
        gProgressIndicator = nullptr;
        // The stop button posts an Escape for the cancel checks: a test that
        // never reads it leaves it for the next one.
        FlushEvents(everyEvent, 0);
    }
    // Looked up on each call, because a start with another template can replace the window and its
    // bar.
    TProgressIndicator* Bar() { return gProgressIndicator->GetProgressWindow()->GetProgressBar(); }
    std::string Text(const char (&id)[5])
    {
        // A view that is missing or not a static text gives an empty string, so an expected ""
        // does not prove that the view exists.
        auto* text = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType(id)));
        CStr255_AC s;
        if (text)
            text->GetText(s);
        // View texts are in Mac Roman; the conversion lets them be compared with UTF-8 literals
        // such as the ellipsis.
        return MacRomanToUtf8(std::string(s.Bytes()));
    }
};

} // namespace

TEST_F(ProgressFixture, StartShowsTheWindowContinueFillsTheBarAndStopHidesIt)
{
    TMyProgressIndicator& p = *gProgressIndicator;
    EXPECT_FALSE(p.IsVisible());
    // The last argument is the delay in ticks before the window opens; 0 opens it at once.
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
    // Continue adds its argument to the bar, so four calls with 1 give 4. Its result tells whether
    // the user cancelled.
    EXPECT_EQ(Bar()->GetValue(), 4);
    EXPECT_EQ(Bar()->GetMaximum(), 10);
    p.Stop();
    EXPECT_EQ(Bar()->GetValue(), 10); // full even after fewer steps
    EXPECT_FALSE(p.IsVisible());
    EXPECT_EQ(p.fShowTick, 0u);

    // A second start with the same template keeps the window and empties the texts.
    TProgressWindow* window = p.GetProgressWindow();
    // A maximum of -1 makes the bar indeterminate.
    p.Start(-1, 9003, CStr255_AC("Loading"), 0);
    EXPECT_EQ(p.GetProgressWindow(), window);
    EXPECT_EQ(Text("txt1"), "");
    EXPECT_TRUE(Bar()->IsIndeterminate());
    EXPECT_FALSE(p.Continue(1));
    EXPECT_EQ(Bar()->GetValue(), 10); // the indeterminate bar is left alone
    // A different template number brings in a different window.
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
    // A cancel lasts: further calls report it, even with a step of 0, until Start clears it.
    EXPECT_TRUE(p.Continue(0));
    p.Start(10, 9003, CStr255_AC("Again"), 0);
    EXPECT_FALSE(p.Continue(1));

    EventRecord escape;
    escape.what = keyDown;
    // The character code 27 is in the low byte and the key code 0x35 in the next one, 0x351B
    // together.
    escape.message = 27 | (0x35 << 8);
    TToolboxEvent event(escape);
    // Given straight to the window, so this does not depend on the event queue.
    p.GetProgressWindow()->DoKeyEvent(&event);
    EXPECT_TRUE(p.Continue(1));

    auto* pause = dynamic_cast<TButton*>(p.GetProgressWindow()->FindSubView(MakeOSType("paus")));
    qobject_cast<QAbstractButton*>(pause->GetWidget())->click();
    // Pausing only sets a flag and shows a notice; ResetPause takes back both.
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
    // Set by hand, as there is no open window whose stop button could be clicked. Continue still
    // reports it.
    p.fCancelled = true;
    EXPECT_TRUE(p.Continue(1));
    EXPECT_FALSE(p.IsVisible());
    p.SetStatusAction(2);
    EXPECT_EQ(p.GetStatusActionString(), "Preparing the preview");
    p.SetStatusAction(40);
    // A number without a text gives an empty string.
    EXPECT_EQ(p.GetStatusActionString(), "");
}

TEST_F(ProgressFixture, AMissingTemplateIsAResourceError)
{
    try {
        gProgressIndicator->Start(1, 9876, CStr255_AC("x"), 0);
        // Reached only if Start did not throw; FAIL returns from the test and does not enter the
        // handler below.
        FAIL() << "no error";
    } catch (const CMacException_AC& e) {
        // The classic "resource not found" error.
        EXPECT_EQ(e.GetError(), -192);
    }
}

TEST_F(ProgressFixture, StartBringsTheWindowToTheFrontAlsoBeforeItIsShown)
{
    TMyProgressIndicator& p = *gProgressIndicator;
    TWindow other;
    other.Select(); // in front of the hidden progress window
    p.Start(10, 9003, CStr255_AC("Later"), 6000); // opens after 100 s
    ASSERT_FALSE(p.IsVisible());
    const std::vector<TWindow*> windows = GetWindowList();
    // The list runs from front to back, so the first window not shown is the frontmost hidden one.
    // The progress window must be there although its delay of 6000 ticks has not run out.
    const auto first = std::find_if(windows.begin(), windows.end(), [](TWindow* w) { return w->IsShown() == false; });
    ASSERT_NE(first, windows.end());
    EXPECT_EQ(*first, p.GetProgressWindow());
    p.Stop();
}

TEST_F(ProgressFixture, SetImageFitsTheImageIntoThePictureAreaOrReportsAMissingOne)
{
    vorltest::UseTestResources();
    vorltest::RecordingAlertPresenter presenter;
    TMyProgressIndicator& p = *gProgressIndicator;
    p.Start(1, 9960, CStr255_AC("Preview"), 0);
    TProgressWindow* window = p.GetProgressWindow();

    // 200 x 100 red into the 100 x 100 area at (40, 30): 100 x 50, centred at
    // top 25; a 20 x 10 image is enlarged to the same rectangle.
    for (const short width : { 200, 20 }) {
        SCOPED_TRACE(width);
        Rect bounds = { 0, 0, short(width / 2), width };
        GWorldPtr image = nullptr;
        ASSERT_EQ(NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0), noErr);
        PixMapHandle pixMap = GetGWorldPixMap(image);
        // The base address may be used only while the pixels are locked.
        LockPixels(pixMap);
        for (int y = 0; y < width / 2; ++y)
            for (int x = 0; x < width; ++x) {
                // The two top bits of rowBytes are flags and are masked off. Rows are stepped by
                // rowBytes, not by width x 4, because they can be padded.
                auto* pixel = reinterpret_cast<unsigned char*>((*pixMap)->baseAddr) + y * ((*pixMap)->rowBytes & 0x3FFF) + x * 4;
                pixel[0] = 0;
                // Byte 0 is unused; red, green and blue follow.
                pixel[1] = 0xFF;
                pixel[2] = 0;
                pixel[3] = 0;
            }
        UnlockPixels(pixMap);
        p.SetImage(image);
        const QImage shown = window->GetSurfaceImage();
        // The area starts at (40, 30), so the fitted rectangle covers x 40 to 139 and y 55 to 104.
        // These are its first and last pixels; the two after them lie one row outside.
        EXPECT_EQ(shown.pixel(40, 55), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(139, 104), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(40, 54), qRgb(255, 255, 255)) << "above the fitted rectangle";
        EXPECT_EQ(shown.pixel(139, 105), qRgb(255, 255, 255)) << "below it";
        DisposeGWorld(image);
    }
    // Nothing reported so far, so the single alert below belongs to the missing image.
    EXPECT_TRUE(presenter.Alerts().empty());

    // No image: the area is cleared and the copy reports its missing source.
    p.SetImage(nullptr);
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    Str255 missing = { 0 };
    GetIndString(missing, 4101, 13);
    // A Str255 keeps its length in byte 0 and its text from byte 1.
    EXPECT_EQ(presenter.Alerts()[0].params[0], std::string(reinterpret_cast<const char*>(missing + 1), missing[0]));
    // This pixel was red after the loop, so white shows that the area was really cleared.
    EXPECT_EQ(window->GetSurfaceImage().pixel(40, 55), qRgb(255, 255, 255));
    p.Stop();
}
