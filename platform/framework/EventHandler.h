#pragma once
// TEventHandler: an object in the chains that carry events, menu commands and
// keys. Each handler has a next handler; what a handler does not handle it
// passes on (DoEvent, DoMenuCommand, DoSetupMenus, DoKeyEvent ... of the base
// class pass to the next handler). Behaviours attached to a handler see its
// keys, menu commands and menu setup first (TBehavior).
//
// Idle: a handler whose idle frequency is not kMaxIdleTime gets
// DoIdle(idleContinue) from the application's 60 Hz tick at most once every
// `frequency` ticks.

#include "Events.h"
#include "Object.h"

#include <vector>

class TBehavior;
class TCommand;

using CommandNumber = long;
using IDType = UInt32; // a four-character identifier

using IdlePhase = short;
enum : IdlePhase { idleBegin = 0, idleContinue = 1, idleEnd = 2 };

constexpr UInt32 kMaxIdleTime = 0xFFFFFFFF; // no idle

// Menu command numbers the framework itself knows.
enum : CommandNumber {
    cNoCommand = 0,
    cUndo = 101,
    cCut = 103,
    cCopy = 104,
    cPaste = 105,
    cClear = 106,
    cSelectAll = 110,
    cQuit = 36,
    cClose = 31,
    cSave = 32,
    cSaveAs = 33,
};

class TEventHandler;
// Told when a handler became the target (destroyed false) and when a
// handler goes away (destroyed true); the windows use it to give each window
// its own target back when it comes in front.
using TargetHook = void (*)(TEventHandler* handler, bool destroyed);
void SetTargetHook(TargetHook hook);

class TEventHandler : public TObject {
public:
    explicit TEventHandler(TEventHandler* nextHandler = nullptr);
    // A copy has the same next handler and idle frequency and no behaviours.
    TEventHandler(const TEventHandler& other);
    TEventHandler& operator=(const TEventHandler& other);
    ~TEventHandler() override; // frees its behaviours; stops being the target

    TEventHandler* GetNextHandler() const { return fNextHandler; }
    virtual void SetNextHandler(TEventHandler* handler) { fNextHandler = handler; }

    // --- Events of controls and views (passed to the next handler) --------
    virtual void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event);

    // --- Menu commands ------------------------------------------------------
    // Handle... give the behaviours the first look, then call Do...
    void HandleMenuCommand(CommandNumber command);
    void HandleSetupMenus();
    virtual void DoMenuCommand(CommandNumber command);
    virtual void DoSetupMenus();

    // --- Keys ---------------------------------------------------------------
    void HandleKeyEvent(TToolboxEvent* event);
    void HandleKeyUp(TToolboxEvent* event);
    virtual void DoKeyEvent(TToolboxEvent* event);
    virtual void DoKeyUp(TToolboxEvent* event);
    // A key with the Command key held (called by DoKeyEvent of the base
    // when Command is held and no menu item took the key).
    virtual void DoCommandKeyEvent(TToolboxEvent* event);

    // --- Script commands ------------------------------------------------------
    virtual void DoScriptCommand(long command, class TAppleEvent* event, TAppleEvent* reply);

    // --- Idle -----------------------------------------------------------------
    UInt32 GetIdleFreq() const { return fIdleFreq; }
    virtual void SetIdleFreq(UInt32 ticks);
    // Returns true when the handler changed something (informational).
    virtual bool DoIdle(IdlePhase phase);

    // --- Target -----------------------------------------------------------------
    // Makes this handler the application's target (the start of the chain for
    // keys and menu commands); the old target resigns first. False when the
    // old target is unwilling.
    virtual bool BecomeTarget();
    // Gives up the target: the next handler becomes the target.
    virtual bool ResignTarget(bool redraw);
    bool IsTarget() const;
    // 0 lets the target go; anything else keeps it.
    virtual long WillingToResignTarget() { return 0; }
    // Called when this handler became or stopped being the target.
    virtual void BecameTarget() { }
    virtual void ResignedTarget() { }

    // --- Behaviours ---------------------------------------------------------------
    // Adds at the end of the chain; the handler owns and frees it.
    void AddBehavior(TBehavior* behavior);
    // Removes without freeing.
    void RemoveBehavior(TBehavior* behavior);
    TBehavior* GetFirstBehavior() const { return fBehaviors.empty() ? nullptr : fBehaviors.front(); }
    TBehavior* GetBehaviorWithIdentifier(IDType identifier) const;
    const std::vector<TBehavior*>& GetBehaviors() const { return fBehaviors; }
    // The behaviour after `behavior` in this handler's chain (null at the end).
    TBehavior* NextBehaviorAfter(const TBehavior* behavior) const;

    bool IsEnabled() const { return fEnabled; }
    virtual void SetEnable(bool state) { fEnabled = state; }

private:
    friend class TApplication;
    // Where menu commands, their setup and keys go on: the next handler, else
    // the application (null for the application itself).
    TEventHandler* GetHandlerAfter() const;

    TEventHandler* fNextHandler { nullptr };
    UInt32 fIdleFreq { kMaxIdleTime };
    UInt32 fLastIdle { 0 };
    bool fEnabled { true };
    std::vector<TBehavior*> fBehaviors;
};
