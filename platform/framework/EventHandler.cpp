/*
 * Moves menu commands, menu setup and keys from handler to handler until one keeps them, and
 * decides which handler is the target where such a chain starts. Handle... methods offer the input
 * to an enabled behaviour or else to the handler's own Do... method, and the base Do... methods
 * call Handle... on the following handler, so the two alternate along the chain. Constructors and
 * the destructor keep a shared registry in step with the live handlers. The target itself is
 * stored in the application, so without one no handler can become it.
 */
#include "EventHandler.h"

#include "Application.h"
#include "Behavior.h"
#include "Control.h"
#include "Events.h"

#include "base/Ticks.h"

#include <algorithm>

namespace {

// Every live handler, for the idle tick. Entries of handlers destroyed while
// the tick walks the list are set to null and compacted afterwards.
struct HandlerRegistry {
    std::vector<TEventHandler*> handlers;
    int walking { 0 };
    bool hasHoles { false };
};

HandlerRegistry& registry()
{
    // Built on first use, so a handler constructed during static initialization already finds a
    // usable registry.
    static HandlerRegistry r;
    return r;
}

void registerHandler(TEventHandler* handler)
{
    registry().handlers.push_back(handler);
}

void unregisterHandler(TEventHandler* handler)
{
    HandlerRegistry& r = registry();
    auto it = std::find(r.handlers.begin(), r.handlers.end(), handler);
    if (it == r.handlers.end())
        return;
    // Erasing during a walk would shift later entries under its index. With five handlers and the
    // walk at index 2, erasing entry 1 would move entry 3 to index 2, so it would be skipped, and
    // index 4 would lie past the end.
    if (r.walking > 0) {
        *it = nullptr;
        r.hasHoles = true;
    } else {
        r.handlers.erase(it);
    }
}

} // namespace

void ForEachEventHandler(const std::function<void(TEventHandler*)>& visit)
{
    HandlerRegistry& r = registry();
    ++r.walking;
    // Handlers added during the walk are first visited by the next one.
    const size_t count = r.handlers.size();
    for (size_t i = 0; i < count; ++i) {
        // Read by index each time, because a visit may create handlers and make the vector
        // reallocate, which would invalidate iterators.
        if (TEventHandler* handler = r.handlers[i])
            visit(handler);
    }
    // Walks can nest; only the outermost one compacts, since an inner one would shift entries the
    // outer still has to visit.
    if (--r.walking == 0 && r.hasHoles) {
        std::erase(r.handlers, nullptr);
        r.hasHoles = false;
    }
}

TEventHandler::TEventHandler(TEventHandler* nextHandler)
    : fNextHandler(nextHandler)
    , fLastIdle(TickCount())
{
    registerHandler(this);
}

// The behaviours are left out because each is deleted by its one owner; sharing the pointers would
// free them twice. The idle time starts afresh for the copy.
TEventHandler::TEventHandler(const TEventHandler& other)
    : TObject(other)
    , fNextHandler(other.fNextHandler)
    , fIdleFreq(other.fIdleFreq)
    , fLastIdle(TickCount())
    , fEnabled(other.fEnabled)
{
    registerHandler(this);
}

TEventHandler& TEventHandler::operator=(const TEventHandler& other)
{
    // The behaviours and the last idle time of this handler stay as they were, and its registry
    // entry remains valid because the address does not change.
    if (this != &other) {
        TObject::operator=(other);
        fNextHandler = other.fNextHandler;
        fIdleFreq = other.fIdleFreq;
        fEnabled = other.fEnabled;
    }
    return *this;
}

namespace {
TargetHook gTargetHook = nullptr;
}

void SetTargetHook(TargetHook hook)
{
    gTargetHook = hook;
}

TEventHandler::~TEventHandler()
{
    // Called first, while the handler is still registered and may still be the target.
    if (gTargetHook)
        gTargetHook(this, true);
    unregisterHandler(this);
    if (gApplication && gApplication != this && gApplication->fTarget == this)
        gApplication->fTarget = fNextHandler;
    std::vector<TBehavior*> behaviors;
    // The list is emptied before anything is deleted, and each owner pointer is cleared, so a
    // behaviour being destroyed cannot reach back into the list being walked.
    behaviors.swap(fBehaviors);
    for (TBehavior* behavior : behaviors) {
        behavior->fOwner = nullptr;
        delete behavior;
    }
}

void TEventHandler::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Unlike menu commands and keys, an event follows explicit next handlers only and ends where
    // there is none; it does not fall back to the application.
    if (fNextHandler)
        fNextHandler->DoEvent(eventNumber, source, event);
}

void TEventHandler::HandleMenuCommand(CommandNumber command)
{
    // Only the first enabled behaviour is called from here. Once one is found, this handler's own
    // DoMenuCommand is not reached from this method.
    for (TBehavior* behavior : fBehaviors) {
        if (behavior->IsEnabled()) {
            behavior->DoMenuCommand(command);
            return;
        }
    }
    DoMenuCommand(command);
}

void TEventHandler::HandleSetupMenus()
{
    for (TBehavior* behavior : fBehaviors) {
        if (behavior->IsEnabled()) {
            behavior->DoSetupMenus();
            return;
        }
    }
    DoSetupMenus();
}

void TEventHandler::HandleKeyEvent(TToolboxEvent* event)
{
    for (TBehavior* behavior : fBehaviors) {
        if (behavior->IsEnabled()) {
            behavior->DoKeyEvent(event);
            return;
        }
    }
    DoKeyEvent(event);
}

void TEventHandler::HandleKeyUp(TToolboxEvent* event)
{
    for (TBehavior* behavior : fBehaviors) {
        if (behavior->IsEnabled()) {
            behavior->DoKeyUp(event);
            return;
        }
    }
    DoKeyUp(event);
}

// A chain of handlers ends at the application, as MacApp's does: a window or
// a controller without a next handler hands on to it what it did not handle,
// so that the menus serve whichever handler is the target, and a key nobody
// handled reaches the end of the chain (the widget that has the focus then
// gets it).
TEventHandler* TEventHandler::GetHandlerAfter() const
{
    if (fNextHandler)
        return fNextHandler;
    // The test against this keeps the application from being its own successor, which would make
    // the Do... and Handle... calls recurse without end.
    if (gApplication && gApplication != this)
        return gApplication;
    return nullptr;
}

void TEventHandler::DoMenuCommand(CommandNumber command)
{
    if (TEventHandler* next = GetHandlerAfter())
        next->HandleMenuCommand(command);
}

void TEventHandler::DoSetupMenus()
{
    if (TEventHandler* next = GetHandlerAfter())
        next->HandleSetupMenus();
}

void TEventHandler::DoKeyEvent(TToolboxEvent* event)
{
    // The test is made anew at each handler that uses this base method, since DoCommandKeyEvent
    // passes the key on through HandleKeyEvent. A null event is passed along as an ordinary key.
    if (event && event->IsCommandKeyPressed()) {
        DoCommandKeyEvent(event);
        return;
    }
    if (TEventHandler* next = GetHandlerAfter())
        next->HandleKeyEvent(event);
}

void TEventHandler::DoCommandKeyEvent(TToolboxEvent* event)
{
    if (TEventHandler* next = GetHandlerAfter())
        next->HandleKeyEvent(event);
}

void TEventHandler::DoKeyUp(TToolboxEvent* event)
{
    if (TEventHandler* next = GetHandlerAfter())
        next->HandleKeyUp(event);
}

void TEventHandler::DoScriptCommand(long command, TAppleEvent* event, TAppleEvent* reply)
{
    if (fNextHandler)
        fNextHandler->DoScriptCommand(command, event, reply);
}

void TEventHandler::SetIdleFreq(UInt32 ticks)
{
    fIdleFreq = ticks;
    // Restarts the interval, so time that passed under the old frequency does not count towards
    // the new one.
    fLastIdle = TickCount();
}

bool TEventHandler::DoIdle(IdlePhase)
{
    return false;
}

bool TEventHandler::IsTarget() const
{
    return gApplication && gApplication->fTarget == this;
}

namespace {

// A control that gained or gave up the keyboard target tells its view chain
// (26 or 27, the control as source); other handlers send nothing.
void SendTargetEvent(TEventHandler* handler, EventNumber number)
{
    if (dynamic_cast<TControl*>(handler))
        handler->DoEvent(number, handler, nullptr);
}

} // namespace

bool TEventHandler::BecomeTarget()
{
    if (!gApplication)
        return false;
    if (IsTarget())
        return true;
    TEventHandler* old = gApplication->fTarget;
    // The application gives up the target without being asked, and so does an empty target; any
    // other holder can refuse, in which case nothing has changed yet.
    if (old && old != gApplication) {
        if (old->WillingToResignTarget() != 0)
            return false;
        // Switched before the old target is told, so IsTarget is already false for it inside
        // ResignedTarget.
        gApplication->fTarget = this;
        old->ResignedTarget();
        SendTargetEvent(old, mResignedTarget);
    } else {
        gApplication->fTarget = this;
    }
    BecameTarget();
    if (gTargetHook)
        gTargetHook(this, false);
    SendTargetEvent(this, mBecameTarget);
    return true;
}

bool TEventHandler::ResignTarget(bool)
{
    if (!IsTarget())
        return true;
    if (WillingToResignTarget() != 0)
        return false;
    // May be null, which leaves no target. The next handler gets the target without a BecameTarget
    // call or the hook; those belong to BecomeTarget.
    gApplication->fTarget = fNextHandler;
    ResignedTarget();
    SendTargetEvent(this, mResignedTarget);
    return true;
}

void TEventHandler::AddBehavior(TBehavior* behavior)
{
    if (!behavior || behavior->fOwner == this)
        return;
    // Detached from the old owner first, because RemoveBehavior clears fOwner and two lists
    // holding the behaviour would both delete it.
    if (behavior->fOwner)
        behavior->fOwner->RemoveBehavior(behavior);
    behavior->fOwner = this;
    fBehaviors.push_back(behavior);
}

void TEventHandler::RemoveBehavior(TBehavior* behavior)
{
    auto it = std::find(fBehaviors.begin(), fBehaviors.end(), behavior);
    if (it == fBehaviors.end())
        return;
    fBehaviors.erase(it);
    // From here on the caller is responsible for freeing the behaviour.
    behavior->fOwner = nullptr;
}

TBehavior* TEventHandler::GetBehaviorWithIdentifier(IDType identifier) const
{
    for (TBehavior* behavior : fBehaviors) {
        if (behavior->GetIdentifier() == identifier)
            return behavior;
    }
    return nullptr;
}

TBehavior* TEventHandler::NextBehaviorAfter(const TBehavior* behavior) const
{
    auto it = std::find(fBehaviors.begin(), fBehaviors.end(), behavior);
    if (it == fBehaviors.end())
        return nullptr;
    // Disabled behaviours are passed over, as in the Handle... methods. With A, B disabled and C,
    // the one after A is C; a behaviour not in this list gives null.
    for (++it; it != fBehaviors.end(); ++it) {
        if ((*it)->IsEnabled())
            return *it;
    }
    return nullptr;
}
