#pragma once
// Work split into bands of rows on the worker pool: one band per worker while
// the pool runs threaded (gThreaded), one band on the calling thread
// otherwise. The bands of one call write disjoint rows and may read only
// what nobody writes meanwhile; the call returns when every band is done.
// Core Image renders and keying passes go through the same bands
// (InstallCoreImageBands, called by MPJobs_Init once the workers are started).

#include <functional>

void InstallCoreImageBands(int workers);

// Calls work(first, last) for consecutive row ranges covering 0 ... rows - 1.
void RunInRowBands(long rows, const std::function<void(long first, long last)>& work);
