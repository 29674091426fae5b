#include "system/AutoreleasePool.h"

#include "system/Log.h"

#include <algorithm>
#include <utility>

namespace {

// The open pools of this thread, innermost last.
thread_local std::vector<AutoreleasePool*> tPools;

// Releases registered while no pool was open run when the thread ends.
struct ThreadExitActions {
    std::vector<std::function<void()>> actions;
    ~ThreadExitActions()
    {
        while (!actions.empty()) {
            auto action = std::move(actions.back());
            actions.pop_back();
            if (action)
                action();
        }
    }
};
thread_local ThreadExitActions tOrphans;

} // namespace

AutoreleasePool::AutoreleasePool()
{
    tPools.push_back(this);
}

AutoreleasePool::~AutoreleasePool()
{
    Drain();
    // Normally the innermost pool; a pool ended out of order still leaves
    // the stack and the pools inside it stay usable.
    auto it = std::find(tPools.rbegin(), tPools.rend(), this);
    if (it != tPools.rend())
        tPools.erase(std::next(it).base());
}

void AutoreleasePool::Drain()
{
    while (!fActions.empty()) {
        auto action = std::move(fActions.back());
        fActions.pop_back();
        if (action)
            action();
    }
}

void Autorelease(std::function<void()> release)
{
    if (!release)
        return;
    if (tPools.empty()) {
        NSLog("Autorelease with no pool in place: released when the thread ends");
        tOrphans.actions.push_back(std::move(release));
        return;
    }
    tPools.back()->fActions.push_back(std::move(release));
}

std::size_t AutoreleasePoolDepth()
{
    return tPools.size();
}
