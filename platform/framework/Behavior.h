#pragma once
// TBehavior: a handler attached to another event handler (its owner) that
// sees the owner's keys, menu commands and menu setup before the owner does.
// What the base class does with them is pass them on: to the next behaviour
// of the owner, and after the last to the owner's own DoKeyEvent,
// DoMenuCommand ... Behaviours idle like any handler (SetIdleFreq) while they
// are enabled.

#include "EventHandler.h"

class TBehavior : public TEventHandler {
public:
    explicit TBehavior(IDType identifier = 0);
    TBehavior(const TBehavior& other) = default; // not attached to an owner
    ~TBehavior() override; // detaches from its owner

    virtual TBehavior* Clone() const { return new TBehavior(*this); }

    IDType GetIdentifier() const { return fIdentifier; }
    void SetIdentifier(IDType identifier) { fIdentifier = identifier; }
    TEventHandler* GetOwner() const { return fOwner; }

    void DoMenuCommand(CommandNumber command) override;
    void DoSetupMenus() override;
    void DoKeyEvent(TToolboxEvent* event) override;
    void DoKeyUp(TToolboxEvent* event) override;

private:
    friend class TEventHandler;
    IDType fIdentifier { 0 };
    TEventHandler* fOwner { nullptr };
};
