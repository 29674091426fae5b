#pragma once
// Until the main control window is built, the application's main window is
// an empty document window whose closing ends the run, as Quit does.

#include "framework/Window.h"

class TEmptyMainWindow : public TWindow {
public:
    TEmptyMainWindow();
    void Close() override;
};
