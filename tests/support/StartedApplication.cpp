#include "support/StartedApplication.h"

#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include "base/Ticks.h"
#include "framework/Menus.h"

#include <atomic>

namespace vorltest {

namespace {
std::atomic<UInt32> sTicks { 0 };
}

std::unique_ptr<TVorl2000Application> StartApplication(UInt32 firstTick)
{
    EnsureQtApplication();
    UseUniqueBusNames();
    sTicks = firstTick;
    SetTickClock([] { return sTicks += 1; });
    LoadMenus();
    auto app = std::make_unique<TVorl2000Application>();
    app->Start();
    app->DoInitialState();
    app->RunPostedCommands();
    return app;
}

void StopApplication(std::unique_ptr<TVorl2000Application>& app)
{
    app.reset();
    SetTickClock(nullptr);
}

} // namespace vorltest
