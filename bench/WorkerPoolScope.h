#pragma once
// A benchmark's run of ours on one thread or on the worker pool: while the
// scope lasts the pool is used only when `usePool` is set (and the process
// has it on); the setting comes back when the scope ends.

#include "imaging/WorkerPool.h"

namespace bench {

class WorkerPoolScope {
public:
    explicit WorkerPoolScope(bool usePool)
        : fWas(gThreaded)
    {
        gThreaded = fWas && usePool;
    }
    ~WorkerPoolScope() { gThreaded = fWas; }
    WorkerPoolScope(const WorkerPoolScope&) = delete;
    WorkerPoolScope& operator=(const WorkerPoolScope&) = delete;

private:
    bool fWas;
};

} // namespace bench
