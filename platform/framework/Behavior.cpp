/*
 * Hands a menu command, menu setup or key from one behaviour to the owner's next, and after the
 * last to the owner itself. An override that leaves out the inherited call therefore ends the
 * message there, and without an owner it is dropped.
 */
#include "Behavior.h"

TBehavior::TBehavior(IDType identifier)
    : fIdentifier(identifier)
{
}

TBehavior::~TBehavior()
{
    // The owner must not be left holding a pointer to a freed behaviour.
    if (fOwner)
        fOwner->RemoveBehavior(this);
}

// Each passes the message to the owner's next behaviour, and after the last
// to the owner itself.

void TBehavior::DoMenuCommand(CommandNumber command)
{
    if (!fOwner)
        return;
    if (TBehavior* next = fOwner->NextBehaviorAfter(this))
        next->DoMenuCommand(command);
    else
        fOwner->DoMenuCommand(command);
}

void TBehavior::DoSetupMenus()
{
    if (!fOwner)
        return;
    if (TBehavior* next = fOwner->NextBehaviorAfter(this))
        next->DoSetupMenus();
    else
        fOwner->DoSetupMenus();
}

void TBehavior::DoKeyEvent(TToolboxEvent* event)
{
    if (!fOwner)
        return;
    if (TBehavior* next = fOwner->NextBehaviorAfter(this))
        next->DoKeyEvent(event);
    else
        fOwner->DoKeyEvent(event);
}

void TBehavior::DoKeyUp(TToolboxEvent* event)
{
    if (!fOwner)
        return;
    if (TBehavior* next = fOwner->NextBehaviorAfter(this))
        next->DoKeyUp(event);
    else
        fOwner->DoKeyUp(event);
}
