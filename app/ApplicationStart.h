#pragma once
// The steps of start-up before the application object exists: the worker
// pool that the resampler splits its work over (one worker per scheduled
// processor) and the registration of the program's classes by name.

void PrepareApplicationStart();
