// A station set up to start its sitting by itself (the advanced preference
// wexoStuff): start-up sets the preview window's startup mode to 6 and
// posts the sitting start (1203) after the start-up commands.

#include "app/Vorl2000Application.h"
#include "imaging/CacheFiles.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreferenceStore.h"
#include "prefs/PreviewPrefs.h"

#include "base/Ticks.h"
#include "framework/Menus.h"

#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr CommandNumber kStartSitting = 1203;

// Records the commands that reach the application; the sitting start is
// only recorded (with the startup mode it finds), not run.
class RecordingApplication : public TVorl2000Application {
public:
    std::vector<CommandNumber> seen;
    SInt16 startupModeAtSittingStart { 0 };

    void DoMenuCommand(CommandNumber command) override
    {
        seen.push_back(command);
        if (command == kStartSitting) {
            startupModeAtSittingStart = getMyPreviewPrefs()->startupMode;
            return;
        }
        TVorl2000Application::DoMenuCommand(command);
    }
};

class SelfStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        // Every reading moves the clock on one tick, so that the splash
        // window's pauses pass at once.
        SetTickClock([this] { return ++fTicks; });
        LoadMenus();
        ReadPreferences();
        fSavedStartupMode = getMyPreviewPrefs()->startupMode;
    }
    void TearDown() override
    {
        fApp.reset();
        deleteCacheFileHandler();
        StoreWexo(0);
        getMyPreviewPrefs()->startupMode = fSavedStartupMode;
        SavePreferences();
        SetTickClock(nullptr);
    }

    static void StoreWexo(SInt16 value)
    {
        ReadPreferences();
        getMyAdvanced2Prefs()->wexoStuff = value;
        SavePreferences();
    }

    // Start-up, then the commands it posted.
    RecordingApplication& Start()
    {
        fApp = std::make_unique<RecordingApplication>();
        fApp->Start();
        fApp->DoInitialState();
        fApp->RunPostedCommands();
        return *fApp;
    }

    std::unique_ptr<RecordingApplication> fApp;
    UInt32 fTicks { 1000 };
    SInt16 fSavedStartupMode { 0 };
};

TEST_F(SelfStart, SittingStartsAfterTheStartUpCommandsInModeSix)
{
    StoreWexo(1);
    RecordingApplication& app = Start();
    EXPECT_EQ(app.seen, (std::vector<CommandNumber> { 1311, 1312, 1313, kStartSitting }));
    EXPECT_EQ(app.startupModeAtSittingStart, 6);
}

TEST_F(SelfStart, WithoutItNothingMoreIsPostedAndTheModeStays)
{
    StoreWexo(0);
    getMyPreviewPrefs()->startupMode = 2;
    SavePreferences();
    RecordingApplication& app = Start();
    app.RunPostedCommands();
    EXPECT_EQ(app.seen, (std::vector<CommandNumber> { 1311, 1312, 1313 }));
    EXPECT_EQ(getMyPreviewPrefs()->startupMode, 2);
}

} // namespace
