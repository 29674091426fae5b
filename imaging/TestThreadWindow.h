#pragma once
// The test window of the step-wise tasks (view resource 2110, menu command
// 1251): two panes 'vueA' and 'vueB', each with its progress view (view
// resource 3100), a 'load' button that starts a resize task on the pane's
// runner, and an 'abrt' button that aborts it after alert 1050. The window's
// 'chck' frees the tasks found complete; 'okay' closes the window.

#include "framework/View.h"
#include "framework/Window.h"
#include "graphics/QDTypes.h"

class TProgressView2;
class TResizeTaskClass;
class TTaskRunner;

class TTestThreadView : public TView {
public:
    TTestThreadView() = default;
    TTestThreadView(const TTestThreadView& other);
    ~TTestThreadView() override; // frees the worlds, the task and the runner
    TTestThreadView* Clone() const override { return new TTestThreadView(*this); }

    // Finds 'prgv', shows the waiting texts and disables 'abrt'.
    void ITTestThreadView();
    // 'load' and 'abrt'.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    // Asks for an image, makes the source world when there is none, and
    // starts a new resize task on the pane's progress view and runner.
    void LoadThreadedTask();
    // A complete task is freed with the worlds and the runner; otherwise a beep.
    void CheckTaskStatus();
    void UnloadTaskStuff();
    void UnloadThreadStuff();

    TTaskRunner* fRunner { nullptr };
    TResizeTaskClass* fTask { nullptr };
    TProgressView2* fProgressView { nullptr };
    GWorldPtr fSourceWorld { nullptr };
    GWorldPtr fResultWorld { nullptr };

private:
    void EnableButton(const char (&id)[5], bool state);
};

class TTestThreadWindow : public TWindow {
public:
    TTestThreadWindow() = default;
    TTestThreadWindow(const TTestThreadWindow&) = default;
    TTestThreadWindow* Clone() const override { return new TTestThreadWindow(*this); }

    // Puts a progress view into each pane there is; without any, says
    // "Missing Views for Test!" and closes.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'chck' and 'okay'.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    TResizeTaskClass* fTaskA { nullptr };
    TResizeTaskClass* fTaskB { nullptr };
};

// Asks for an image file (the image chooser); the choice is not used. 0.
short PromptForAnImageToResize(GrafPtr& port);

// Opens the test window (view resource 2110).
void testDummyThread();

TView* _DefaultConstructor_TTestThreadView();
TView* _DefaultConstructor_TTestThreadWindow();
// Registers both classes for the view resources.
void RegisterTestThreadClasses();
