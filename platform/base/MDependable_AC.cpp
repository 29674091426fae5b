/*
 * Keeps the source and dependent pairs in one process-wide space and delivers changes through it.
 * The methods of MDependable_AC mostly forward to that space: adding and removing edit two maps
 * that mirror each other, Changed walks a copy of the source's list, and the destructor takes the
 * object out of both maps. A broadcast calls into dependents that may add, remove or destroy
 * objects or start further broadcasts, so it checks each registration again just before using it.
 * Nothing here takes a lock.
 */
#include "MDependable_AC.h"

#include "DependencyCount.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The registrations between sources and dependents. Each registration has a
// serial number, so that a broadcast can tell whether the registration it
// took at its start still stands when its turn comes, even if the dependent
// was removed and another object was registered at the same address.
class CDependencySpace_AC {
public:
    void AddDependency(MDependable_AC* source, MDependable_AC* dependent);
    void RemoveDependency(MDependable_AC* source, MDependable_AC* dependent);
    void Forget(MDependable_AC* object);
    void Broadcast(MDependable_AC* source, long changeCode, void* changeData);
    long CountDependents(const MDependable_AC* source) const;

private:
    struct Registration {
        MDependable_AC* fDependent;
        std::uint64_t fSerial;
    };
    // One per running Broadcast call, living on that call's stack. Forget reaches it through
    // fBroadcasts to tell the call that its source is gone.
    struct BroadcastFrame {
        MDependable_AC* fSource;
        bool fSourceAlive;
    };

    bool IsRegistered(MDependable_AC* source, std::uint64_t serial) const;

    std::unordered_map<MDependable_AC*, std::vector<Registration>> fDependents;
    // Maps a dependent to the sources it is registered with. It holds the same pairs as
    // fDependents, so a change to one map must be made in the other too; Forget relies on it to
    // find an object's sources without searching every list.
    std::unordered_map<MDependable_AC*, std::vector<MDependable_AC*>> fSources; // reverse index
    std::vector<BroadcastFrame*> fBroadcasts; // running broadcasts, innermost last
    // Counts up and is never reset, so a dependent that is removed and added again gets a new
    // number, which no earlier snapshot contains.
    std::uint64_t fNextSerial { 1 };
};

namespace {

// Never destroyed, so objects with static storage may unregister at exit.
CDependencySpace_AC& TheDependencySpace()
{
    static auto* space = new CDependencySpace_AC;
    return *space;
}

} // namespace

void CDependencySpace_AC::AddDependency(MDependable_AC* source, MDependable_AC* dependent)
{
    auto& registrations = fDependents[source];
    // A second registration would call the dependent twice; the first one stays and keeps its
    // place in the calling order.
    for (const Registration& r : registrations) {
        if (r.fDependent == dependent)
            return;
    }
    registrations.push_back({ dependent, fNextSerial++ });
    fSources[dependent].push_back(source);
}

void CDependencySpace_AC::RemoveDependency(MDependable_AC* source, MDependable_AC* dependent)
{
    auto it = fDependents.find(source);
    if (it == fDependents.end())
        return;
    auto& registrations = it->second;
    auto removed = std::remove_if(registrations.begin(), registrations.end(),
                                  [dependent](const Registration& r) { return r.fDependent == dependent; });
    if (removed == registrations.end())
        return;
    registrations.erase(removed, registrations.end());
    // Empty lists are dropped, so a source without dependents has no entry. The reference
    // `registrations` is dead after this erase.
    if (registrations.empty())
        fDependents.erase(it);

    auto back = fSources.find(dependent);
    if (back != fSources.end()) {
        std::erase(back->second, source);
        if (back->second.empty())
            fSources.erase(back);
    }
}

// Runs from the base class destructor, when the derived part of the object is already gone, so the
// pointer serves only as a key and no virtual method is called on it.
void CDependencySpace_AC::Forget(MDependable_AC* object)
{
    // As a source: its dependents no longer depend on it.
    auto it = fDependents.find(object);
    if (it != fDependents.end()) {
        for (const Registration& r : it->second) {
            auto back = fSources.find(r.fDependent);
            if (back != fSources.end()) {
                std::erase(back->second, object);
                if (back->second.empty())
                    fSources.erase(back);
            }
        }
        fDependents.erase(it);
    }
    // As a dependent: it leaves every source it was registered with.
    auto back = fSources.find(object);
    if (back != fSources.end()) {
        // The list is moved out so that the object's own entry can be erased before the loop
        // visits the sources.
        std::vector<MDependable_AC*> sources = std::move(back->second);
        fSources.erase(back);
        for (MDependable_AC* source : sources) {
            auto d = fDependents.find(source);
            if (d == fDependents.end())
                continue;
            std::erase_if(d->second, [object](const Registration& r) { return r.fDependent == object; });
            if (d->second.empty())
                fDependents.erase(d);
        }
    }
    // A source can be broadcasting at several nested levels at once, so the search does not stop
    // at the first matching frame.
    for (BroadcastFrame* frame : fBroadcasts) {
        if (frame->fSource == object)
            frame->fSourceAlive = false;
    }
}

bool CDependencySpace_AC::IsRegistered(MDependable_AC* source, std::uint64_t serial) const
{
    auto it = fDependents.find(source);
    if (it == fDependents.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [serial](const Registration& r) { return r.fSerial == serial; });
}

void CDependencySpace_AC::Broadcast(MDependable_AC* source, long changeCode, void* changeData)
{
    auto it = fDependents.find(source);
    if (it == fDependents.end())
        return;
    // A copy, because DoUpdate may add or remove dependents and so reallocate or erase the stored
    // list during the loop. Dependents added meanwhile are not in it and wait for the next
    // broadcast.
    const std::vector<Registration> snapshot = it->second;

    BroadcastFrame frame { source, true };
    fBroadcasts.push_back(&frame);
    // Pops the frame on every way out, including an exception from DoUpdate; otherwise fBroadcasts
    // would keep a pointer to a dead stack variable.
    struct PopFrame {
        std::vector<BroadcastFrame*>& fStack;
        ~PopFrame() { fStack.pop_back(); }
    } popFrame { fBroadcasts };

    for (const Registration& r : snapshot) {
        // The flag lives in this call's frame, so it can be read after the source is destroyed.
        // From then on `source` must not be handed to a dependent.
        if (!frame.fSourceAlive)
            break;
        // If the first dependent removes or destroys the second, the snapshot still lists the
        // second, but its serial is no longer found and its pointer is not touched.
        if (!IsRegistered(source, r.fSerial))
            continue;
        r.fDependent->DoUpdate(changeCode, source, changeData, this);
    }
}

MDependable_AC::~MDependable_AC() { TheDependencySpace().Forget(this); }

void MDependable_AC::AddDependent(MDependable_AC* dependent)
{
    if (dependent)
        TheDependencySpace().AddDependency(this, dependent);
}

void MDependable_AC::RemoveDependent(MDependable_AC* dependent)
{
    if (dependent)
        TheDependencySpace().RemoveDependency(this, dependent);
}

void MDependable_AC::Changed(long changeCode, void* changeData)
{
    TheDependencySpace().Broadcast(this, changeCode, changeData);
}

void MDependable_AC::DoUpdate(long, MDependable_AC*, void*, CDependencySpace_AC*) { }

long CDependencySpace_AC::CountDependents(const MDependable_AC* source) const
{
    // The cast only matches the key type of the map; the object is not modified.
    auto it = fDependents.find(const_cast<MDependable_AC*>(source));
    return it == fDependents.end() ? 0 : long(it->second.size());
}

long CountDependents(const MDependable_AC& source) { return TheDependencySpace().CountDependents(&source); }

CDependencySpace_AC* MDependable_AC::GetDependencySpace() const { return &TheDependencySpace(); }
