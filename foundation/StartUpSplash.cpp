#include "foundation/StartUpSplash.h"

#include "system/Log.h"

void MyStartUpSplashWindowUpdateStatus(TView* /*status*/, CStr255_AC text)
{
    // The splash window's status view is drawn by the window itself once the
    // framework's views are in place; the log line is kept either way.
    NSLog("Start-up status: %s", text.ToUtf8().c_str());
}
