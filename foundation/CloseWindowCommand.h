#pragma once
// The framework's close of one window, posted so that it runs from the
// command queue once the current event is over (a window closing itself
// from one of its own controls). A window already gone is left alone.

#include "framework/Command.h"
#include "framework/Window.h"

class TCloseWindowCommand : public TCommand {
public:
    // `number`: the command number the poster gives its close.
    explicit TCloseWindowCommand(TWindow* window, CommandNumber number = cClose)
        : TCommand(number, window, false, false, nullptr)
        , fWindow(window)
    {
    }
    void DoIt() override
    {
        for (TWindow* w : GetWindowList())
            if (w == fWindow) {
                fWindow->Close();
                return;
            }
    }

private:
    TWindow* fWindow;
};
