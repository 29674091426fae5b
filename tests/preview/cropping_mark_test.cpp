// The cropping-mark dialog (view resource 1215): its colour from the preview
// preferences, the ratio fields' range, the cropping choice set from and
// read as a cropping mode, the ratio group shown only with 'othr', the colour
// swatch that asks the colour picker, and the buttons that end the pose.

#include "app/ViewClassRegistration.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TCroppingMarkWindow.h"
#include "support/ColorPickerResponder.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/ViewResources.h"
#include "graphics/QDQtBridge.h"

#include <QAbstractButton>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr RGBColor kPrefsColor { 0, 0, 65535 };

struct CroppingMarkTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        getMyPreviewPrefs()->cropFrameColor = kPrefsColor;
        fWindow.reset(dynamic_cast<TCroppingMarkWindow*>(NewTemplateWindow(1215, nullptr)));
        ASSERT_NE(fWindow, nullptr);
    }

    TRadio* Radio(const char (&id)[5]) { return dynamic_cast<TRadio*>(fWindow->FindSubView(MakeOSType(id))); }
    TColorControl* Swatch() { return dynamic_cast<TColorControl*>(fWindow->FindSubView(MakeOSType("clor"))); }
    bool RatiosShown() { return fWindow->FindSubView(MakeOSType("clu2"))->IsShown(); }

    // Clicks the swatch as the operator does: pressed and released inside.
    void ClickSwatch()
    {
        const CLongRect_AC frame = Swatch()->GetFrameInWindow();
        const CLongRect_AC window = fWindow->GetFrame();
        const Point inside { short(window.top + frame.top + 5), short(window.left + frame.left + 5) };
        InjectMouseState(false, inside);
        CLongPoint_AC where(5, 5);
        Swatch()->DoMouseCommand(where, nullptr, CPoint_AC(0, 0));
    }

    std::unique_ptr<TCroppingMarkWindow> fWindow;
};

bool SameColor(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(CroppingMarkTest, StartsWithThePreferenceColourAndKeepsRatiosInRange)
{
    EXPECT_TRUE(SameColor(fWindow->GetCropMarkColor(), kPrefsColor));
    EXPECT_TRUE(SameColor(Swatch()->GetSwatchColor(), kPrefsColor));

    struct Case {
        double given, kept;
    };
    for (const Case c : { Case { 0.01, 0.1 }, Case { 12345.0, 9999.9 }, Case { 1.5, 1.5 } }) {
        fWindow->SetRatios(c.given, c.given);
        double h = 0, v = 0;
        fWindow->GetRatios(h, v);
        EXPECT_DOUBLE_EQ(h, c.kept);
        EXPECT_DOUBLE_EQ(v, c.kept);
    }
}

TEST_F(CroppingMarkTest, TheChoiceFollowsTheCroppingMode)
{
    struct Case {
        short mode;
        IDType radio; // the radio turned on, or kNoIdentifier for none
        short chosen;
        bool ratiosShown;
    };
    const Case cases[] = {
        { 1, MakeOSType("off "), 1, false },
        { 2, MakeOSType("8x10"), 2, false },
        { 4, MakeOSType("5x7 "), 4, false },
        { 6, MakeOSType("othr"), 6, true },
        // No radio of their own: the choice stays as it was (none here).
        { 3, kNoIdentifier, -1, false },
        { 5, kNoIdentifier, -1, false },
        { 0, kNoIdentifier, -1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fWindow.reset(dynamic_cast<TCroppingMarkWindow*>(NewTemplateWindow(1215, nullptr)));
        fWindow->SetCroppingChoice(c.mode);
        auto* cluster = dynamic_cast<TCluster*>(fWindow->FindSubView(MakeOSType("prim")));
        EXPECT_EQ(cluster->GetClusterValue(), c.radio);
        EXPECT_EQ(fWindow->GetChosenCroppingMode(), c.chosen);
        EXPECT_EQ(RatiosShown(), c.ratiosShown);
    }

    // A mode without a radio leaves an earlier choice alone.
    fWindow->SetCroppingChoice(4);
    fWindow->SetCroppingChoice(5);
    EXPECT_EQ(fWindow->GetChosenCroppingMode(), 4);
}

TEST_F(CroppingMarkTest, TheRatioGroupShowsWhileOtherIsChosenByTheOperator)
{
    fWindow->Show(true, false);
    auto click = [this](IDType id) {
        auto* radio = dynamic_cast<TRadio*>(fWindow->FindSubView(id));
        qobject_cast<QAbstractButton*>(radio->GetWidget())->click();
    };
    click(MakeOSType("othr"));
    EXPECT_TRUE(RatiosShown());
    click(MakeOSType("8x10"));
    EXPECT_FALSE(RatiosShown());
    EXPECT_EQ(fWindow->GetChosenCroppingMode(), 2);
}

TEST_F(CroppingMarkTest, TheSwatchAsksForAColourAndACancelKeepsTheOldOne)
{
    fWindow->Show(true, false);
    const RGBColor picked { 65535, 32768, 0 };
    {
        vorltest::ColorPickerResponder cancel(std::nullopt);
        ClickSwatch();
        ASSERT_EQ(cancel.Pickers().size(), 1u);
        EXPECT_EQ(cancel.Pickers()[0].prompt, "Pick color");
        EXPECT_TRUE(SameColor(cancel.Pickers()[0].start, kPrefsColor));
        EXPECT_TRUE(SameColor(fWindow->GetCropMarkColor(), kPrefsColor));
    }
    vorltest::ColorPickerResponder pick(picked);
    ClickSwatch();
    ASSERT_EQ(pick.Pickers().size(), 1u);
    EXPECT_TRUE(SameColor(fWindow->GetCropMarkColor(), picked));
    EXPECT_TRUE(SameColor(Swatch()->GetSwatchColor(), picked));
    // The preferences keep theirs: the dialog's caller decides.
    EXPECT_TRUE(SameColor(getMyPreviewPrefs()->cropFrameColor, kPrefsColor));

    // The swatch shows the colour.
    fWindow->UpdateWindow();
    const QImage drawn = QDPortToQImage(fWindow->GetMacWindow());
    const CLongRect_AC frame = Swatch()->GetFrameInWindow();
    EXPECT_EQ(drawn.pixel(int(frame.left + 10), int(frame.top + 10)) & 0xFFFFFF, 0xFF8000u);
}

// The real modal loop: a radio hit leaves the dialog posed; 'ok  ' and
// 'canc' end it with their identifier.
TEST_F(CroppingMarkTest, OkAndCancelEndThePoseOtherControlsDoNot)
{
    auto press = [this](IDType id) {
        auto* control = dynamic_cast<TNativeControl*>(fWindow->FindSubView(id));
        qobject_cast<QAbstractButton*>(control->GetWidget())->click();
    };
    for (IDType id : { MakeOSType("ok  "), MakeOSType("canc") }) {
        SCOPED_TRACE(id);
        bool stillPosed = false;
        // Timers of this scope only: none fires after the test.
        QTimer radio, button, guard;
        for (QTimer* timer : { &radio, &button, &guard })
            timer->setSingleShot(true);
        QObject::connect(&radio, &QTimer::timeout, [&] { press(MakeOSType("othr")); });
        QObject::connect(&button, &QTimer::timeout, [&] {
            stillPosed = fWindow->IsPosing();
            press(id);
        });
        QObject::connect(&guard, &QTimer::timeout, [&] { fWindow->Dismiss(kNoIdentifier); }); // never hangs
        radio.start(0);
        button.start(20);
        guard.start(5000);
        EXPECT_EQ(fWindow->PoseModally(), id);
        EXPECT_TRUE(stillPosed);
    }
}

} // namespace
