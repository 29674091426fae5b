// Runs the registrations of every owner of preference groups once, before
// the store's first use. The owners sit in every layer of the program: the
// application's layer connections give the list (setPreferenceGroupOwners).

#include "prefs/PreferenceGroups.h"

#include "system/Log.h"

namespace {
bool gRegistered = false;
void (*gRegisterOwners)() = nullptr;
} // namespace

void setPreferenceGroupOwners(void (*registerOwners)())
{
    gRegisterOwners = registerOwners;
}

void RegisterAllPreferenceGroups()
{
    if (gRegistered)
        return;
    gRegistered = true;
    if (gRegisterOwners)
        gRegisterOwners();
    else
        NSLog("Preferences: no owners of preference groups are connected; no group is registered");
}

void ForgetPreferenceRegistrationsForTesting()
{
    ForgetPreferenceRegistryForTesting();
    gRegistered = false;
}
