// The preference groups of the print statistics: the print log and the
// print counts.

#include "orders/PrintCountPrefs.h"
#include "orders/PrintLog.h"

void RegisterOrdersPreferenceGroups()
{
    RegisterLogFilePreferenceGroup();
    RegisterPrintCountPreferenceGroup();
}
