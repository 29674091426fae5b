#pragma once
// Menu commands handed to the event loop: each command delivers its number
// to DoMenuCommand of the application, a window or a view once the current
// event has been handled completely. Allocate one and give it to
// gApplication->PostCommand; the framework frees it after it ran.

#include "framework/Command.h"

class TWindow;
class TView;

class TPostMenuCommand : public TCommand {
public:
    TPostMenuCommand(long command, unsigned long delay);
    ~TPostMenuCommand() override = default;

    // True at once: the delay does not hold the command back.
    bool IsReadyToExecute() override;
    void DoIt() override;

    UInt32 GetDelay() const { return fDelay; }
    UInt32 GetCreationTime() const { return fCreationTime; }

protected:
    UInt32 fDelay { 0 };
    UInt32 fCreationTime { 0 };
};

class TPostWindowMenuCommand : public TCommand {
public:
    // The window is not owned; when it is no longer open by the time the
    // command runs, the command does nothing.
    TPostWindowMenuCommand(TWindow* window, long command, unsigned long delay);
    ~TPostWindowMenuCommand() override = default;

    bool IsReadyToExecute() override;
    void DoIt() override;

private:
    UInt32 fDelay { 0 };
    UInt32 fCreationTime { 0 };
    TWindow* fWindow { nullptr };
};

class TPostViewMenuCommand : public TCommand {
public:
    // The view is not owned; it must live until the command ran.
    TPostViewMenuCommand(TView* view, long command, unsigned long delay);
    ~TPostViewMenuCommand() override = default;

    bool IsReadyToExecute() override;
    void DoIt() override;

private:
    UInt32 fDelay { 0 };
    UInt32 fCreationTime { 0 };
    TView* fView { nullptr };
};
