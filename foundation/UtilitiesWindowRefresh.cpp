/*
 * Holds one callback for the whole process; a later registration replaces the earlier.
 */
#include "foundation/UtilitiesWindowRefresh.h"

namespace {

void (*gRefresher)() = nullptr;

} // namespace

void setUtilitiesWindowRefresher(void (*refresher)())
{
    gRefresher = refresher;
}

void refreshUtilitiesWindow()
{
    if (gRefresher)
        gRefresher();
}
