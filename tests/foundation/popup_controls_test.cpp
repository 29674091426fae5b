// Press-and-hold popup buttons and the auto-repeat button, driven by an
// injected clock, pointer and button (view resource 9992: window at global
// (100, 100); 'frst' at (20, 20), 'zzzz' at (120, 20), 'hold' at (20, 100)).

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "foundation/HoldButtons.h"
#include "sittings/PopupControls.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "sittings/TVORLFileHandler.h"
#include "support/FrameworkResponders.h"
#include "support/ScriptedInput.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using vorltest::GlobalPoint;
using vorltest::ScriptedInput;

namespace {

using vorltest::EventRecorder;

// One window with its application, event recorder and menu responder. Members are destroyed in
// reverse order, so the window goes before the recorder it forwards to and before the application.
// A ScriptedInput is declared after this object and before Press, so that the press already runs
// on the scripted clock and pointer.
struct PopupWindow {
    PopupWindow()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        window.reset(NewTemplateWindow(9992, nullptr));
        // Events the window does not handle pass on to the recorder, which is how the tests see
        // them.
        window->SetNextHandler(&recorder);
        SetPopupMenuResponder([this](TPopup* popup) -> short {
            // The identifier is noted during tracking because the popup gets its own one back
            // afterwards.
            tracked.push_back(popup->GetIdentifier());
            trackedPopup = popup;
            // Answers as if the second menu item had been chosen.
            return 2;
        });
    }
    // The responder captures this object, so it must not stay installed after it.
    ~PopupWindow() { SetPopupMenuResponder(nullptr); }

    // A mouse-down on the view at its local point (10, 12) with `modifiers`.
    void Press(const char (&id)[5], UInt16 modifiers, short clicks = 1)
    {
        TView* view = window->FindSubView(MakeOSType(id));
        // A failed assertion leaves only Press, not the calling test; the test then fails with
        // nothing recorded.
        ASSERT_NE(view, nullptr);
        EventRecord record;
        record.what = mouseDown;
        record.modifiers = modifiers;
        TToolboxEvent event(record);
        event.fClickCount = clicks;
        CLongPoint_AC where(10, 12);
        view->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        // Commands posted by the mouse-down run here, so their events are recorded by the time
        // Press returns.
        app.RunPostedCommands();
    }

    TApplication app;
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
    std::vector<IDType> tracked; // popups tracked, by the identifier they bore
    // Borrowed from the tracking call; valid only as long as the window's views are.
    TPopup* trackedPopup { nullptr };
};

// The global point of 'frst''s local (10, 12).
const Point kFirstDown = GlobalPoint(100 + 20 + 10, 100 + 20 + 12);

} // namespace

TEST(PopupButton, AQuickClickActsAsAClickAndOpensNoMenu)
{
    PopupWindow t;
    // The button is let go at tick 2, well before the 33 ticks a hold takes.
    ScriptedInput input(ScriptedInput::HoldAt(kFirstDown, 2));
    t.Press("frst", 0);
    EXPECT_TRUE(t.tracked.empty());
    EXPECT_EQ(t.recorder.Numbers(), (std::vector<EventNumber> { mButtonHit }));
}

TEST(PopupButton, HeldStillWithinThreePixelsRightOrDownItOpensItsPopup)
{
    // The tolerance is one-sided: three pixels right or down still count as still, three left or
    // up do not, and neither do four in any direction tried.
    struct Case {
        int dh, dv;
        bool opens;
    } cases[] = { { 0, 0, true }, { 3, 0, true }, { 0, 3, true }, { -3, 0, false }, { 0, -3, false }, { 4, 0, false },
                  { 0, 4, false } };
    for (const Case& c : cases) {
        // A new window for each case, so the recorded popups and events start empty.
        PopupWindow t;
        // The button stays down until tick 60 and the pointer moves at tick 5, during the hold
        // wait. For { 3, 0 } it goes from (130, 132) to (133, 132).
        ScriptedInput input(
            ScriptedInput::HoldAt(kFirstDown, 60, 5, GlobalPoint(kFirstDown.h + c.dh, kFirstDown.v + c.dv)));
        t.Press("frst", 0);
        SCOPED_TRACE(std::to_string(c.dh) + ", " + std::to_string(c.dv));
        if (c.opens) {
            EXPECT_GE(input.Now(), 33u); // the hold took its 33 ticks
            ASSERT_EQ(t.tracked.size(), 1u);
            EXPECT_EQ(t.tracked[0], MakeOSType("frst")); // 'pop1' bears the button's identifier while tracked
            ASSERT_NE(t.trackedPopup, nullptr);
            EXPECT_EQ(t.trackedPopup->GetIdentifier(), MakeOSType("pop1")); // and gets its own back
            EXPECT_FALSE(t.trackedPopup->IsShown());
            ASSERT_EQ(t.recorder.seen.size(), 1u);
            EXPECT_EQ(t.recorder.seen[0].number, mPopupHit);
            EXPECT_EQ(t.recorder.seen[0].sourceIdentifier, MakeOSType("frst"));
        } else {
            EXPECT_TRUE(t.tracked.empty());
            // A press that moved away may still send other events; only the popup's is ruled out.
            for (const EventRecorder::Seen& s : t.recorder.seen)
                EXPECT_NE(s.number, mPopupHit);
        }
    }
}

TEST(PopupButton, AControlClickOpensItAtOnceButNotWithShift)
{
    // 0x1000 is the control key. 0x1400 adds caps lock, which does not matter, 0x1200 adds shift,
    // which stops the popup, and 0x0100 is the command key alone.
    struct Case {
        UInt16 modifiers;
        bool opens;
    } cases[] = { { 0x1000, true }, { 0x1400, true }, { 0x1200, false }, { 0x0100, false } };
    for (const Case& c : cases) {
        PopupWindow t;
        ScriptedInput input(ScriptedInput::HoldAt(kFirstDown, 1)); // released at once
        t.Press("frst", c.modifiers);
        EXPECT_EQ(t.tracked.size(), c.opens ? 1u : 0u) << std::hex << c.modifiers;
        if (c.opens) {
            // Far less than the 33 ticks of a hold, so the menu did not come from waiting.
            EXPECT_LT(input.Now(), 10u) << "no hold wait";
        }
    }
}

TEST(PopupButton, AnIdentifierOutsideTheTableOpensPop5UnderTheIdentifierPlus100)
{
    PopupWindow t;
    // The local point (10, 12) of 'zzzz' in global terms: 100 + 120 + 10 and 100 + 20 + 12.
    ScriptedInput input(ScriptedInput::HoldAt(GlobalPoint(230, 132), 1));
    t.Press("zzzz", controlKey);
    ASSERT_EQ(t.tracked.size(), 1u);
    // Plain integer addition on the four-character code: the last byte goes from 0x7A to 0xDE
    // without a carry, so the other three letters stay.
    EXPECT_EQ(t.tracked[0], MakeOSType("zzzz") + 100);
    EXPECT_EQ(t.trackedPopup, t.window->FindSubView(MakeOSType("pop5")));
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mPopupHit);
    EXPECT_EQ(t.recorder.seen[0].sourceIdentifier, MakeOSType("zzzz") + 100);
}

// ---- The auto-repeat button ----------------------------------------------------------

namespace {

// 'hold' sits at (20, 100), so this is global (130, 212).
const Point kHoldDown = GlobalPoint(100 + 20 + 10, 100 + 100 + 12);

int Count(const std::vector<EventNumber>& numbers, EventNumber n)
{
    return int(std::count(numbers.begin(), numbers.end(), n));
}

} // namespace

TEST(HoldMouseDownButton, HeldForASecondItRepeatsAboutEveryThreeTicks)
{
    PopupWindow t;
    ScriptedInput input(ScriptedInput::HoldAt(kHoldDown, 60));
    t.Press("hold", 0);
    const std::vector<EventNumber> numbers = t.recorder.Numbers();
    ASSERT_GE(numbers.size(), 4u);
    EXPECT_EQ(numbers[0], mHoldClick);
    EXPECT_EQ(numbers[1], mHoldBegins);
    EXPECT_EQ(numbers.back(), mHoldReleased);
    // The click, the start of the hold and the release come once each; whatever lies between them
    // is a repeat.
    EXPECT_EQ(Count(numbers, mHoldRepeat), int(numbers.size()) - 3);
    // A range, since the start delay and the polling shift the count a little: 14 to 17 repeats of
    // 3 ticks cover 42 to 51 of the 60 ticks.
    EXPECT_GE(Count(numbers, mHoldRepeat), 14);
    EXPECT_LE(Count(numbers, mHoldRepeat), 17);
    for (const EventRecorder::Seen& s : t.recorder.seen)
        EXPECT_EQ(s.sourceIdentifier, MakeOSType("hold"));
}

TEST(HoldMouseDownButton, AShortClickGives107AndADoubleClick105)
{
    {
        PopupWindow t;
        ScriptedInput input(ScriptedInput::HoldAt(kHoldDown, 5));
        t.Press("hold", 0);
        // Released at tick 5 the hold has not begun, so neither its begin nor its release event is
        // sent.
        EXPECT_EQ(t.recorder.Numbers(), (std::vector<EventNumber> { mHoldClick }));
    }
    {
        PopupWindow t;
        ScriptedInput input(ScriptedInput::HoldAt(kHoldDown, 60));
        // With a click count of 2 the 60 ticks of holding make no difference: one release event
        // and no repeats.
        t.Press("hold", 0, 2);
        EXPECT_EQ(t.recorder.Numbers(), (std::vector<EventNumber> { mHoldReleased }));
    }
}

TEST(HoldMouseDownButton, LeavingTheButtonStopsTheRepeatsAndAReleaseOutsideStillGives105)
{
    PopupWindow t;
    // Inside until tick 30, then far outside until the release at 60.
    ScriptedInput input(ScriptedInput::HoldAt(kHoldDown, 60, 30, GlobalPoint(10, 10)));
    t.Press("hold", 0);
    const std::vector<EventNumber> numbers = t.recorder.Numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), mHoldReleased);
    const int repeats = Count(numbers, mHoldRepeat);
    EXPECT_GE(repeats, 4);
    // A full 60 ticks inside give at least 14, so at most 8 shows that the repeats ended when the
    // pointer left.
    EXPECT_LE(repeats, 8); // only the ticks inside
}

TEST(IncreaseFontSizePopup, ShowsItsMenuIn12PointSystemTypeAndThenItsOwnStyle)
{
    PopupWindow t;
    auto* popup = new TIncreaseFontSizePopup;
    popup->SetFrame(CLongRect_AC(20, 150, 120, 170), false);
    popup->SetItemsUtf8({ "Small", "Large" });
    t.window->AddSubView(popup);
    TextStyle own;
    own.font = ViewFont { 3, 9, 1 };
    own.color = RGBColor { 0xFFFF, 0, 0 };
    // A style unlike the one used for the menu, so that both the switch and the return to it can
    // be seen.
    popup->SetTextStyle(own, false);
    std::optional<TextStyle> shown;
    // Replaces the responder set by PopupWindow. The style is copied during tracking, the only
    // time the menu style is in place.
    SetPopupMenuResponder([&](TPopup* tracked) -> short {
        shown = tracked->GetTextStyle();
        return 2;
    });
    CLongPoint_AC where(5, 5);
    // Called directly and without an event: the popup tracks inside this call, so no posted
    // commands have to be run.
    popup->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->font, (ViewFont { 0, 12, 0 }));
    EXPECT_EQ(shown->color.red, 0);
    EXPECT_EQ(popup->GetTextStyle().font, own.font);
    EXPECT_EQ(popup->GetTextStyle().color.red, 0xFFFF);
    // The responder's answer has become the current item, "Large".
    EXPECT_EQ(popup->GetCurrentItem(), 2);
    EXPECT_EQ(t.recorder.Numbers(), (std::vector<EventNumber> { mPopupHit }));
}

TEST(PopupCommand, ChoosesThePopupByThePressedIdentifier)
{
    auto popup = [](const char (&id)[5]) { return TPopupCommand(nullptr, MakeOSType(id)).GetPopupIdentifier(); };
    struct Case {
        const char* pressed;
        const char* opens;
    } cases[] = { { "frst", "pop1" }, { "prim", "pop1" }, { "last", "pop2" }, { "setu", "pop3" }, { "prnt", "pop4" },
                  { "prvw", "pop5" }, { "defn", "pop6" }, { "node", "pop7" }, { "tmpl", "pop8" }, { "cpic", "pop9" } };
    // Builds the code from a table string, first letter in the top byte: "frst" gives 0x66727374.
    auto id = [](const char* s) {
        return IDType(UInt8(s[0])) << 24 | IDType(UInt8(s[1])) << 16 | IDType(UInt8(s[2])) << 8 | UInt8(s[3]);
    };
    for (const Case& c : cases) {
        TPopupCommand command(nullptr, id(c.pressed));
        EXPECT_EQ(command.GetPopupIdentifier(), id(c.opens)) << c.pressed;
        // An identifier from the table is reported unchanged, unlike an unknown one, which gets
        // 100 added.
        EXPECT_EQ(command.GetCommandIdentifier(), id(c.pressed)) << c.pressed;
    }
    // 'adfl': 'pop3' while the input handler's sitting is started, else 'pop4'.
    EXPECT_EQ(popup("adfl"), MakeOSType("pop4"));
    TVORLFileHandler handler;
    // The sitting state is read through this handler when a command is made, so changing it
    // affects the next command.
    setCurrentInputHandler(&handler);
    handler.SetStartSitting(true);
    EXPECT_EQ(popup("adfl"), MakeOSType("pop3"));
    handler.SetStartSitting(false);
    EXPECT_EQ(popup("adfl"), MakeOSType("pop4"));
    // The handler is a local object, so the global pointer is cleared before it goes out of scope.
    setCurrentInputHandler(nullptr);
}
