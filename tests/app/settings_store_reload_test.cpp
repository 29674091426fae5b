// Script command 1800 (sent when the spooler changed the shared settings):
// the class-wide settings store is read from its file again.

#include "app/Vorl2000Application.h"
#include "foundation/Kwelta_SecureSettings.h"

#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

// Checks that script command 1800 makes the class-wide reads return a value that a second settings
// object has saved to the same file in the meantime.
TEST(ScriptCommand1800, NextClassReadSeesTheFilesNewValue)
{
    Kwelta_SecureSettings::resetForTesting();
    auto app = vorltest::StartApplication(1000);
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("before"), "spoolerState", nullptr));
    {
        auto file = Kwelta_SecureSettings::initWithPath(Kwelta_SecureSettings::internalDataStorePath());
        ASSERT_TRUE(file);
        file->setObject(PlistValue("after"), "spoolerState");
        ASSERT_TRUE(file->save());
    }
    // The class-wide store still answers with the value it was given, so the read before the
    // command proves that the command makes the difference.
    EXPECT_EQ(Kwelta_SecureSettings::objectForKey("spoolerState", nullptr).toString(), "before");
    app->DoScriptCommand(1800, nullptr, nullptr);
    EXPECT_EQ(Kwelta_SecureSettings::objectForKey("spoolerState", nullptr).toString(), "after");
    vorltest::StopApplication(app);
    Kwelta_SecureSettings::resetForTesting();
}
