#pragma once
// TCommand: a unit of work the application performs, posted with
// TApplication::PostCommand or performed at once with
// TApplication::PerformCommand. A command that can be undone stays the
// application's last command (one deep): Undo calls UndoIt, the next Undo
// (Redo) calls RedoIt. Performing another undoable command frees the old one.

#include "EventHandler.h"

class TCommand : public TObject {
public:
    TCommand(CommandNumber commandNumber, TEventHandler* context, bool canUndo, bool causesChange,
             TObject* objectToNotify);
    ~TCommand() override = default;

    virtual bool IsReadyToExecute() { return true; }
    virtual void DoIt() { }
    virtual void UndoIt() { }
    virtual void RedoIt() { DoIt(); }
    // Called when the command is freed after Commit (its effect stays).
    virtual void Commit() { }

    CommandNumber GetCommandNumber() const { return fCommandNumber; }
    TEventHandler* GetContext() const { return fContext; }
    bool CanUndo() const { return fCanUndo; }
    bool CausesChange() const { return fCausesChange; }
    TObject* GetObjectToNotify() const { return fObjectToNotify; }
    bool IsDone() const { return fDone; } // true after DoIt/RedoIt, false after UndoIt

    // Commands with a higher priority run first; equal ones in posting order.
    short GetPriority() const { return fPriority; }
    void SetPriority(short priority) { fPriority = priority; }

    void SetCanUndo(bool canUndo) { fCanUndo = canUndo; }

protected:
    CommandNumber fCommandNumber { cNoCommand };
    TEventHandler* fContext { nullptr };
    bool fCanUndo { false };
    bool fCausesChange { false };
    TObject* fObjectToNotify { nullptr };
    short fPriority { 0 };

private:
    friend class TApplication;
    bool fDone { false };
};

// Change codes a command's object to notify gets in DoUpdate when it is done,
// undone or redone (data: the command).
constexpr long cCommandDone = 1001;
constexpr long cCommandUndone = 1002;
constexpr long cCommandRedone = 1003;
