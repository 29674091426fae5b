#pragma once
// The alias records of the student database's files, as handles: the
// database file itself and the file it was last imported from. The legacy
// preference file carries them as they are ('Pref' 5030 and 5100); the
// database window resolves them. Main thread only.

#include "base/MacTypes.h"

extern Handle gFileAliasHandle;     // the student database file
extern Handle gDatabaseAliasHandle; // the database import file
