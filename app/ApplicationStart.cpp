#include "app/ApplicationStart.h"

#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "imaging/WorkerPool.h"
#include "system/Gestalt.h"
#include "system/Log.h"

long systemVersion = 0;
short majorVersAsShort = 0;
short minorVersAsShort = 0;

void PrepareApplicationStart()
{
    ConnectLayers();
    // Without the pool every resize runs in one pass on the calling thread.
    if (const int err = MPJobs_Init(); err != 0)
        NSLog("The worker pool could not be started completely, error %d", err);
    // The system version the rest of the program goes by, whatever the
    // system reports.
    long reported = 0;
    if (Gestalt(MakeOSType("sysv"), &reported) != noErr)
        NSLog("The system version could not be read");
    systemVersion = 0x1050;
    majorVersAsShort = 10;
    minorVersAsShort = short((systemVersion >> 4) & 0xF);
    RegisterMacAppClasses();
}
