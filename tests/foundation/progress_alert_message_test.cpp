// The message routine shows the real alert 1001 (a Qt alert window), answered
// by the alert responder as the operator would.

#include "foundation/Messages.h"
#include "framework/QtAlertPresenter.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(RealAlerts, DisplayNormalMessageShowsAlert1001WithTheListEntry)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    responder.QueueAnswer(1);
    DisplayNormalMessage(4105, 4);
    ASSERT_EQ(responder.Alerts().size(), 1u);
    EXPECT_EQ(responder.Alerts()[0].text, "Operation cancelled.");
    EXPECT_EQ(responder.Alerts()[0].buttons, QStringList { "OK" });
    EXPECT_EQ(responder.Alerts()[0].pressed, 1);

    // A question alert answers the item of the button pressed.
    Str255 name = { 3, 'A', 'B', 'C' };
    ParamText(name, nullptr, nullptr, nullptr);
    responder.QueueAnswer(2);
    EXPECT_EQ(MacAppAlert(1061, nullptr), 2);
    EXPECT_EQ(responder.Alerts()[1].buttons, (QStringList { "Cancel", "Delete" }));
    SetAlertPresenter(nullptr);
}
