// The floating order-entry window as its view resource builds it: its
// quantity buttons, pictures and the buttons whose order behind them is empty,
// each clicked as the operator clicks it.

#include "orders/T_NUP_POSViewWindow.h"

#include "app/ViewClassRegistration.h"
#include "app/StartUpFolders.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "printers/PrintServerPrefs.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"

#include "support/CompanionPeer.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SpoolerPeer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr short kOrderEntryView = 2206;

// Commands are stored in the order they arrive and go no further, so a test can compare the exact
// list after its clicks.
class RecordingApp : public TApplication {
public:
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<long> commands;
};

// Each test gets a fresh window built from the view resource and drives it through Press, then
// reads the result from the quantity fields, the recorded alerts or the recorded commands. The
// window is a plain pointer that the fixture does not delete: TearDown closes it if it is still
// open.
class OrderEntryWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        vorltest::UseUniqueBusNames();
        RegisterMacAppClasses();
        // The cast gives null when the template yields another class, and the assertion then ends
        // SetUp before Open is reached.
        window = dynamic_cast<T_NUP_POSViewWindow*>(NewTemplateWindow(kOrderEntryView, nullptr));
        ASSERT_TRUE(window);
        window->Open();
    }
    void TearDown() override
    {
        // Work still posted by a click runs first, as it may close the window itself. The window
        // is then looked up in the list, so one already closed, or never built, is not closed
        // here.
        app.RunPostedCommands();
        for (TWindow* w : GetWindowList())
            if (w == window)
                window->Close();
    }

    // The operator's click on the window's button.
    void Press(const char (&id)[5])
    {
        // The array type admits only four-character literals plus their terminator. A failed
        // assertion leaves this helper, not the calling test.
        TView* control = window->FindSubView(MakeOSType(id));
        ASSERT_TRUE(control) << id;
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }
    // The event a picture sends its window (a click on the pictures of this
    // resource sends none).
    void Press(const char (&id)[5], EventNumber event)
    {
        TView* control = window->FindSubView(MakeOSType(id));
        ASSERT_TRUE(control) << id;
        window->DoEvent(event, control, nullptr);
    }
    std::string Quantity(int index) const
    {
        auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("qty0") + IDType(index)));
        return field ? field->GetTextUtf8() : "<none>";
    }
    void SetQuantity(int index, const std::string& text)
    {
        // The field must exist, since the cast is not checked here.
        dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("qty0") + IDType(index)))->SetTextUtf8(text);
    }

    RecordingApp app;
    vorltest::RecordingAlertPresenter alerts;
    T_NUP_POSViewWindow* window { nullptr };
};

TEST_F(OrderEntryWindow, QuantityButtonsStepTheirFieldAndNeverBelowZero)
{
    // The first press down starts from nothing and must stay at 0; then up gives 1, up again 2,
    // and down 1.
    Press("qdn2");
    EXPECT_EQ(Quantity(2), "0");
    Press("qup2");
    EXPECT_EQ(Quantity(2), "1");
    Press("qup2");
    Press("qdn2");
    EXPECT_EQ(Quantity(2), "1");
    // Text that is no number counts as 0; each button steps its own field.
    SetQuantity(4, "abc");
    Press("qup4");
    EXPECT_EQ(Quantity(4), "1");
    SetQuantity(4, "x");
    Press("qdn4");
    EXPECT_EQ(Quantity(4), "0");
    EXPECT_EQ(Quantity(0), "0");
    EXPECT_EQ(Quantity(2), "1");
}

TEST_F(OrderEntryWindow, APictureClickShowsItLargeAndEmptiesTheQuantities)
{
    Rect bounds { 0, 0, 30, 40 };
    auto* small = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("pct3")));
    ASSERT_TRUE(small);
    small->SetOffscreen(myNewColoredGWorld(&bounds, CRGBColor_AC(60000, 0, 0)));
    for (int i = 0; i < 5; ++i)
        SetQuantity(i, std::to_string(i + 3));

    // The fields hold 3 to 7 at this point, so the zeros checked below can only come from this
    // event.
    Press("pct3", 26);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "event number = 26" });
    auto* large = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("phto")));
    ASSERT_TRUE(large);
    ASSERT_TRUE(large->GetOffscreen());
    EXPECT_NE(large->GetOffscreen(), small->GetOffscreen()); // its own copy
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Quantity(i), "0") << i;
}

TEST_F(OrderEntryWindow, OrderButtonsFindNothingSelectedAndClearingChangesNothing)
{
    SetQuantity(1, "2");
    Press("pral");
    Press("mkcd");
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { "You have not selected any packages!",
                                                            "You have not selected any packages!" }));
    // The answer is queued ahead of the press because the alert asks for it while the click is
    // handled.
    alerts.QueueAnswer(1);
    Press("clal");
    const auto calls = alerts.Alerts();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().alertID, kOrderConfirmAlert);
    EXPECT_EQ(calls.back().params[0], "clear all orders");
    EXPECT_EQ(calls.back().params[1], "");
    EXPECT_EQ(Quantity(1), "2");

    Press("canc");
    // Comparing the whole list also shows that the earlier presses sent no command.
    EXPECT_EQ(app.commands, std::vector<long> { 1000 });
}

TEST_F(OrderEntryWindow, TheSpoolerIsStartedWhenItDoesNotRun)
{
    ASSERT_TRUE(FindApplicationFolder());
    vorltest::SpoolerPeer peer;
    alerts.QueueAnswer(2);
    Press("proc");
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kStartSpoolerAlert);
    // The condition is never true, so events are pumped for the full limit, giving an unwanted
    // start time to show up.
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(peer.Starts().empty());

    alerts.QueueAnswer(1);
    Press("proc");
    // The start must have arrived before the next press, or the spooler would not yet count as
    // running. The total then stays at two alerts, one declined and one accepted.
    ASSERT_TRUE(peer.WaitForStarts(1)) << testing::PrintToString(alerts.Messages());
    // Running, it is only brought forward.
    Press("proc");
    EXPECT_EQ(alerts.Alerts().size(), 2u);
}

TEST_F(OrderEntryWindow, CloseClosesTheWindowAndShowsTheMenuBar)
{
    // Hiding the bar first makes its later visibility the work of the click.
    HideMenuBar();
    Press("clse");
    EXPECT_TRUE(IsMenuBarVisible());
    app.RunPostedCommands();
    for (TWindow* w : GetWindowList())
        EXPECT_NE(w, window);
    // The window is gone, so the pointer is cleared and TearDown matches nothing.
    window = nullptr;
}

} // namespace
