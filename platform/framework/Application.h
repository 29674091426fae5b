#pragma once
// TApplication: the application object over the Qt event loop. It is the last
// handler of every chain; gApplication points at it while it lives.
//
// - Target: keys and menu commands start at the target (GetTarget(); the
//   application itself when no handler is the target) and go up its chain.
// - Idle: a 60 Hz tick timer calls DoIdle(idleContinue) on every enabled
//   handler and behaviour whose idle frequency (ticks, by TickCount) has
//   passed since its last idle.
// - PostCommand: the command runs from the event loop once the current event
//   has been handled completely, in priority and posting order; the
//   application frees it afterwards unless it can be undone.
// - Script commands arriving while a synchronous loop pumps events are queued
//   and dispatched by the event loop (or WaitNextEvent with the high-level
//   event mask).
// - Starting binds SysBeep to the system beep, and installs the key
//   dispatch: Qt key events become TToolboxEvents sent along the target chain;
//   a key nobody handles goes on to the focused Qt widget.

#include "EventHandler.h"

#include <functional>

class CList_AC;
#include <QtContainerFwd>
class TAppleEvent;
class TCommand;
class TDocument;
class QObject;

class TApplication : public TEventHandler {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Binds the platform seams (SysBeep, key dispatch) and starts the tick
    // timer. Needs a QApplication. Called by Run; tests call it directly.
    void Start();
    // Runs the event loop until Quit. Returns the exit code. The first Run
    // calls DoInitialState once, before the loop handles its first event.
    int Run();
    // Ends the event loop at once (nothing is closed: for a start that
    // cannot go on).
    void Quit(int exitCode = 0);
    // The application's own end (the quit command, a request to terminate):
    // Close once, then Quit.
    void Terminate(int exitCode = 0);
    bool IsStarted() const { return fStarted; }

    // --- Initial state ------------------------------------------------------
    // The application's start-up, run once by Run before the first event (the
    // base does nothing: no untitled document is opened). Commands posted here
    // run in the first turns of the loop, in posting order.
    virtual void DoInitialState();
    // Whether DoInitialState has been run.
    bool HasEnteredInitialState() const { return fInitialStateDone; }

    // --- Target chain -------------------------------------------------------
    TEventHandler* GetTarget() const;
    void SetTarget(TEventHandler* target);
    // Sends a menu command / key / menu setup along the target chain.
    void DispatchMenuCommand(CommandNumber command);
    void DispatchKeyEvent(TToolboxEvent* event);
    void DispatchKeyUp(TToolboxEvent* event);
    void DispatchSetupMenus();
    // The key being dispatched goes on to the Qt widget that received it, as
    // a key that reached the end of the chain does (a field that is the
    // target takes the keys that edit its text).
    void GiveKeyToWidget();

    // --- Commands -------------------------------------------------------------
    void PostCommand(TCommand* command);
    // Performs a command at once (DoIt; keeps it as the last command when
    // it can be undone, frees it otherwise).
    void PerformCommand(TCommand* command);
    // Runs the posted commands that are ready now (the event loop does this
    // after each event; tests call it directly).
    void RunPostedCommands();
    // The one-deep undo.
    TCommand* GetLastCommand() const { return fLastCommand; }
    void UndoLastCommand(); // UndoIt, or RedoIt when it was undone
    void CommitLastCommand();
    // A handler (a view, a window) that goes away: the last command whose
    // context it is is committed and freed (Undo is disabled then), and
    // posted commands with that context are freed without running. Views
    // and windows call it from their destructors.
    void DropCommandsOfContext(TEventHandler* context);

    // --- Script commands --------------------------------------------------------
    // Entry of incoming script commands: dispatched at once from the event
    // loop, queued while a synchronous loop pumps.
    void ReceiveScriptCommand(long command, TAppleEvent* event, TAppleEvent* reply);
    void DispatchQueuedScriptCommands();
    bool HasQueuedScriptCommands() const;

    // --- Idle ------------------------------------------------------------------------
    // One pass of the tick: DoIdle on every handler whose frequency has
    // passed. Skipped while a synchronous loop pumps.
    void IdleTick();

    // --- Hooks of the application -----------------------------------------------------
    // The closing step: Terminate runs it once before the event loop ends
    // (the base stops the Apple-event service).
    virtual void Close();
    // Files to open: the open-documents Apple event and the file paths given
    // on the command line. `files` holds TFile* (type and creator read from
    // the files); the caller frees them. The base opens nothing.
    virtual bool OpenOld(long command, CList_AC* files);
    // Opens the existing files among `paths` through OpenOld(cOpen, ...);
    // Run does this with the command line once the loop has started.
    void OpenFilePaths(const QStringList& paths);
    // The application came back to the front (the base does nothing).
    virtual void RegainControl(bool isFront);
    // A window of the application was activated or deactivated (the base
    // does nothing).
    virtual void HandleActivateEvent(TToolboxEvent* event);
    // The base handles the open-documents command (cOpen): its file list
    // goes to OpenOld. Other numbers answer errAEEventNotHandled.
    void DoScriptCommand(long command, TAppleEvent* event, TAppleEvent* reply) override;

    // The base handles cQuit (Terminate) and cUndo.
    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoKeyUp(TToolboxEvent* event) override;

private:
    struct Impl;
    Impl* fImpl { nullptr };
    TEventHandler* fTarget { nullptr };
    TCommand* fLastCommand { nullptr };
    bool fStarted { false };
    bool fInitialStateDone { false };
    bool fClosed { false };
    friend class TEventHandler;
};

extern TApplication* gApplication;

// Every live event handler, for the idle tick (kept by TEventHandler).
void ForEachEventHandler(const std::function<void(TEventHandler*)>& visit);
