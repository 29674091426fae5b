#include "foundation/PostedCommands.h"

#include "framework/Application.h"
#include "framework/View.h"
#include "framework/Window.h"

#include "base/Ticks.h"

#include <algorithm>
#include <vector>

TPostMenuCommand::TPostMenuCommand(long command, unsigned long delay)
    : TCommand(command, gApplication, false, false, nullptr)
    , fDelay(static_cast<UInt32>(delay))
    , fCreationTime(TickCount())
{
}

bool TPostMenuCommand::IsReadyToExecute()
{
    return true;
}

void TPostMenuCommand::DoIt()
{
    if (gApplication)
        gApplication->DoMenuCommand(fCommandNumber);
}

TPostWindowMenuCommand::TPostWindowMenuCommand(TWindow* window, long command, unsigned long delay)
    : TCommand(command, gApplication, false, false, nullptr)
    , fDelay(static_cast<UInt32>(delay))
    , fCreationTime(TickCount())
    , fWindow(window)
{
}

// The delay is recorded only: every posted command runs on the next pass of
// the event loop, as the application's own commands do.
bool TPostWindowMenuCommand::IsReadyToExecute()
{
    return true;
}

void TPostWindowMenuCommand::DoIt()
{
    // A window closed before its turn came (the operator went back to the
    // main window at once) is gone: the command is dropped.
    if (!fWindow)
        return;
    const std::vector<TWindow*> open = GetWindowList();
    if (std::find(open.begin(), open.end(), fWindow) == open.end())
        return;
    fWindow->DoMenuCommand(fCommandNumber);
}

TPostViewMenuCommand::TPostViewMenuCommand(TView* view, long command, unsigned long delay)
    : TCommand(command, gApplication, false, false, nullptr)
    , fDelay(static_cast<UInt32>(delay))
    , fCreationTime(TickCount())
    , fView(view)
{
}

bool TPostViewMenuCommand::IsReadyToExecute()
{
    return true;
}

void TPostViewMenuCommand::DoIt()
{
    if (fView)
        fView->DoMenuCommand(fCommandNumber);
}
