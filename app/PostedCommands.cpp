/*
 * Replays a menu command number through DoMenuCommand when the posted command is executed. The
 * constructor fixes number and target, and DoIt then sends the number to the application, one
 * window or one view.
 */
#include "app/PostedCommands.h"

#include "framework/Application.h"
#include "framework/View.h"
#include "framework/Window.h"

#include "base/Ticks.h"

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

bool TPostWindowMenuCommand::IsReadyToExecute()
{
    return true;
}

void TPostWindowMenuCommand::DoIt()
{
    // Without a window the command is dropped; it does not fall back to the application.
    if (fWindow)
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
    // Quitting from a layout relies on this target: sent to the application instead, cQuit would
    // reach forwardQuitToLayout again and just be reposted.
    if (fView)
        fView->DoMenuCommand(fCommandNumber);
}
