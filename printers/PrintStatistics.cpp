/*
 * Forwards print counts and log records to two function pointers set from outside, and returns
 * their results unchanged. Both pointers start null, so setPrintStatisticsWriters has to run
 * before the first print is counted or logged.
 */
#include "printers/PrintStatistics.h"

#include "base/MacErrors.h"
#include "system/Log.h"

namespace {
PrintCountRecorder gCounter = nullptr;
PrintLogWriter gLogWriter = nullptr;
} // namespace

void setPrintStatisticsWriters(PrintCountRecorder counter, PrintLogWriter logWriter)
{
    gCounter = counter;
    gLogWriter = logWriter;
}

short countPrints(short quantity, short kind, short printerOrPackage, short canvas)
{
    // Nothing is queued: a writer connected later does not receive this count.
    if (!gCounter) {
        NSLog("Print count: no count writer is connected; %d of kind %d not counted", quantity, kind);
        return paramErr;
    }
    return gCounter(quantity, kind, printerOrPackage, canvas);
}

short logPrint(short recType, short printerType, short canvas, short package, short quantity)
{
    if (!gLogWriter) {
        NSLog("Print log: no log writer is connected; record %d not written", recType);
        return paramErr;
    }
    return gLogWriter(recType, printerType, canvas, package, quantity);
}
