#include "app/ApplicationStart.h"

#include "app/ViewClassRegistration.h"
#include "imaging/WorkerPool.h"
#include "system/Log.h"

void PrepareApplicationStart()
{
    // Without the pool every resize runs in one pass on the calling thread.
    if (const int err = MPJobs_Init(); err != 0)
        NSLog("The worker pool could not be started completely, error %d", err);
    RegisterMacAppClasses();
}
