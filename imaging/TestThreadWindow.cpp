/*
 * Runs one resize task per pane of a test window and lets the user start and abort each by hand. A
 * pane owns its runner, its task and two worlds, while the progress view is only looked up. A
 * button hit reaches the pane's DoEvent, which creates the task and hands it to the runner; the
 * window's check later frees a task that reports itself complete. Throughout, the runner must drop
 * a task, or be deleted itself, before that task is deleted.
 */
#include "imaging/TestThreadWindow.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/TaskClasses.h"
#include "imaging/Offscreen.h"

#include "base/MacException_AC.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <typeinfo>

namespace {

constexpr short kTestThreadWindowID = 2110;
constexpr short kTaskProgressViewID = 3100;
constexpr short kAbortTaskAlert = 1050;

// The array reference admits only four characters plus the terminating zero, the form of an
// identifier. A source that is not a view gives a null cast and so counts as no hit.
bool IsHitOf(EventNumber eventNumber, TEventHandler* source, const char (&id)[5])
{
    auto* view = dynamic_cast<TView*>(source);
    return eventNumber == mButtonHit && view && view->GetIdentifier() == MakeOSType(id);
}

} // namespace

// ---- TTestThreadView ---------------------------------------------------------------------

TTestThreadView::TTestThreadView(const TTestThreadView& other)
    : TView(other)
{
    // A copy starts without a task, a runner or worlds of its own.
}

TTestThreadView::~TTestThreadView()
{
    // The runner goes first, so it no longer exists when its task is deleted; UnloadTaskStuff then
    // finds fRunner null and skips the detaching.
    UnloadThreadStuff();
    UnloadTaskStuff();
}

void TTestThreadView::EnableButton(const char (&id)[5], bool state)
{
    if (TView* button = FindSubView(MakeOSType(id)))
        button->ViewEnable(state, true);
}

void TTestThreadView::ITTestThreadView()
{
    fProgressView = dynamic_cast<TProgressView2*>(FindSubView(MakeOSType("prgv")));
    if (fProgressView) {
        // The literals hold an ellipsis, which is not ASCII, hence the conversion from UTF-8.
        fProgressView->SetText(MakeOSType("txt1"), CStr255_AC::FromUtf8("Need to Load an Image…"), true);
        fProgressView->SetText(MakeOSType("txt2"), CStr255_AC::FromUtf8("Waiting…"), true);
    }
    EnableButton("abrt", false);
}

void TTestThreadView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsHitOf(eventNumber, source, "load")) {
        LoadThreadedTask();
        EnableButton("load", false);
        EnableButton("abrt", true);
        return;
    }
    if (IsHitOf(eventNumber, source, "abrt")) {
        // Without an enabled task the hit is used up and no alert appears. Aborting changes only
        // the task's level: the object stays in fTask until the next load, a check that finds it
        // complete, or the end of the pane.
        if (fTask && fTask->GetTaskIsEnabled() && MacAppAlert(kAbortTaskAlert, nullptr, 2) == 1) {
            fTask->SetTaskLevel(10);
            EnableButton("abrt", false);
            EnableButton("load", true);
        }
        return;
    }
    TView::DoEvent(eventNumber, source, event);
}

void TTestThreadView::LoadThreadedTask()
{
    GrafPtr port = nullptr;
    PromptForAnImageToResize(port);
    if (!fSourceWorld) {
        // Rect runs top, left, bottom, right, so the world is 640 wide and 480 high.
        Rect bounds { 0, 0, 480, 640 };
        fSourceWorld = myNewGWorld(&bounds);
    }
    // A task left over (aborted and not yet checked) gives way to the new one.
    if (fRunner)
        fRunner->SetTask(nullptr);
    delete fTask;
    fTask = new TResizeTaskClass;
    // The task is set up completely before the runner receives it below.
    fTask->SetProgressView(fProgressView);
    fTask->SetTaskIsThreaded(1);
    fTask->SetTaskIsEnabled(1);
    if (!fRunner)
        fRunner = new TTaskRunner;
    fRunner->SetTask(fTask);
}

void TTestThreadView::CheckTaskStatus()
{
    // A missing task and an unfinished one both end in the beep. Here the runner still exists
    // while the task is freed, so UnloadTaskStuff has to detach it first.
    if (fTask && fTask->GetTaskIsComplete()) {
        UnloadTaskStuff();
        UnloadThreadStuff();
    } else {
        SysBeep(1);
    }
}

void TTestThreadView::UnloadTaskStuff()
{
    fSourceWorld = myDisposeGWorld(fSourceWorld, false);
    fResultWorld = myDisposeGWorld(fResultWorld, false);
    if (fRunner)
        fRunner->SetTask(nullptr);
    delete fTask;
    fTask = nullptr;
}

void TTestThreadView::UnloadThreadStuff()
{
    delete fRunner;
    fRunner = nullptr;
}

// ---- TTestThreadWindow ----------------------------------------------------------------------

void TTestThreadWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    TTestThreadView* panes[2] = { dynamic_cast<TTestThreadView*>(FindSubView(MakeOSType("vueA"))),
                                  dynamic_cast<TTestThreadView*>(FindSubView(MakeOSType("vueB"))) };
    bool made = false;
    for (TTestThreadView* pane : panes) {
        if (!pane)
            continue;
        // Caught inside the loop, so that a failure in one pane leaves the other usable.
        try {
            DoCreateViews(itsDocument, pane, kTaskProgressViewID);
        } catch (const CMacException_AC& e) {
            NSLog("TTestThreadWindow: progress view %d cannot be made (%s)", int(kTaskProgressViewID), e.what());
            continue;
        }
        // Must follow DoCreateViews, because it looks up 'prgv' among the views just made.
        pane->ITTestThreadView();
        made = true;
    }
    if (made) {
        Open();
        fTaskA = panes[0] ? panes[0]->fTask : nullptr;
        fTaskB = panes[1] ? panes[1]->fTask : nullptr;
        return;
    }
    DisplayNormalMessage("Missing Views for Test!");
    ShowMenuBar();
    // Posted as a command, since the window is still inside its own DoPostCreate.
    if (gApplication)
        gApplication->PostCommand(new TCloseWindowCommand(this));
}

void TTestThreadWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (IsHitOf(eventNumber, source, "chck")) {
        // Both panes are checked by one hit: with A complete and B still running, A is freed and B
        // beeps.
        for (IDType id : { MakeOSType("vueA"), MakeOSType("vueB") })
            if (auto* pane = dynamic_cast<TTestThreadView*>(FindSubView(id)))
                pane->CheckTaskStatus();
        return;
    }
    if (IsHitOf(eventNumber, source, "okay")) {
        ShowMenuBar();
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        return;
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- Entry points ----------------------------------------------------------------------------

short PromptForAnImageToResize(GrafPtr&)
{
    NavReplyRecord reply;
    MyChooseImageFileDrubb(nullptr, &reply);
    return 0; // the reply holds values only: nothing to dispose of
}

void testDummyThread()
{
    try {
        NewTemplateWindow(kTestThreadWindowID, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("testDummyThread: window %d cannot be made (%s)", int(kTestThreadWindowID), e.what());
    }
}

TView* _DefaultConstructor_TTestThreadView()
{
    return new TTestThreadView;
}

TView* _DefaultConstructor_TTestThreadWindow()
{
    return new TTestThreadWindow;
}

void RegisterTestThreadClasses()
{
    RegisterViewClass("TTestThreadView", _DefaultConstructor_TTestThreadView, typeid(TTestThreadView).name());
    RegisterViewClass("TTestThreadWindow", _DefaultConstructor_TTestThreadWindow, typeid(TTestThreadWindow).name());
}
