#pragma once
// The steps of start-up before the application object exists: the worker
// pool that the resampler splits its work over (one worker per scheduled
// processor), the system version the program goes by (0x1050, 10 and 5) and
// the registration of the program's classes by name.

void PrepareApplicationStart();
