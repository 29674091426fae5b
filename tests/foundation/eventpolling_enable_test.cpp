// Enabling helpers: enable and dim together, null views, direct subviews
// only, and the text field giving up the target before it is disabled.

#include "foundation/EventPolling.h"

#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/View.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(EventPollingEnable, ControlIsEnabledAndDimmedTogether)
{
    TControl button;
    // The return value is the state asked for, here false. Enabling and dimming are opposites and
    // change in the same call.
    EXPECT_FALSE(EnableControl(&button, false));
    EXPECT_FALSE(button.IsViewEnabled());
    EXPECT_TRUE(button.IsDimmed());
    EXPECT_TRUE(EnableControl(&button, true));
    EXPECT_TRUE(button.IsViewEnabled());
    EXPECT_FALSE(button.IsDimmed());
}

TEST(EventPollingEnable, ShowFormAndNullViews)
{
    TControl control;
    // The third argument controls showing: false hides the control as well as disabling it.
    EnableControl(&control, false, false);
    EXPECT_FALSE(control.IsShown());
    EXPECT_FALSE(control.IsViewEnabled());
    // Null views are allowed (EnableText excepted).
    EXPECT_TRUE(EnableControl(nullptr, true));
    EXPECT_FALSE(EnableControl(nullptr, false, true));
    EnableSubViews(nullptr, false);
    // No TApplication has been created in this test, and the polling calls have to return all the
    // same.
    myPollEvent();
    myPollEventOnTicks();
    doApplicationPollEvent();
}

TEST(EventPollingEnable, SubViewsOnlyOneLevelDeep)
{
    TView cluster;
    auto* radio = new TControl;
    auto* nested = new TControl;
    cluster.AddSubView(radio);
    radio->AddSubView(nested);
    EnableSubViews(&cluster, false);
    EXPECT_FALSE(radio->IsViewEnabled());
    EXPECT_TRUE(radio->IsDimmed());
    // nested belongs to radio and not to cluster, so a caller that wants deeper levels has to go
    // through them itself.
    EXPECT_TRUE(nested->IsViewEnabled());
    EXPECT_FALSE(nested->IsDimmed());
}

TEST(EventPollingEnable, DisabledTextGivesUpTheTargetAndKeepsItsDimState)
{
    vorltest::EnsureQtApplication();
    TApplication app;
    TView window;
    auto* field = new TControl;
    window.AddSubView(field);
    field->SetNextHandler(&window);
    ASSERT_TRUE(field->BecomeTarget());
    EnableText(field, false);
    EXPECT_FALSE(field->IsTarget());
    EXPECT_FALSE(field->IsViewEnabled());
    // EnableText leaves dimming alone, unlike EnableControl, so the disabled field is still not
    // dimmed.
    EXPECT_FALSE(field->IsDimmed());
    EnableText(field, true);
    EXPECT_TRUE(field->IsViewEnabled());
}

} // namespace
