#pragma once
// Autorelease pools: deferred release actions collected per thread. Code that
// hands out an object whose owner is "whoever is running right now" registers
// the release with Autorelease(); the innermost pool of the calling thread
// runs it when that pool ends. Pools are scope objects and nest; a pool ends
// when its scope is left, also while an exception unwinds through it.

#include <cstddef>
#include <functional>
#include <vector>

class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool(); // drains

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Runs the pending release actions now (newest first); the pool stays
    // the thread's innermost one. Actions registered while draining run too.
    void Drain();

    std::size_t PendingCount() const { return fActions.size(); }

private:
    friend void Autorelease(std::function<void()> release);

    std::vector<std::function<void()>> fActions;
};

// Registers `release` with the innermost pool of the calling thread. Without
// a pool the action is logged and kept until the thread ends. Release actions
// must not throw.
void Autorelease(std::function<void()> release);

// Number of pools open on the calling thread.
std::size_t AutoreleasePoolDepth();
