#pragma once
// Two preference records that the store keeps under no key: they live in
// memory only, for the run. Each begins with a length-prefixed MacRoman
// string that is empty at program start.

#include "base/MacTypes.h"

struct tNTServerPrefs {
    Str255 name { 0 };
};

struct tStartupPrefs {
    Str255 name { 0 };
};

extern tNTServerPrefs gNTServerPrefs;
extern tStartupPrefs gStartupPrefs;
