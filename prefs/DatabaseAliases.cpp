/*
 * Defines the two alias handles, both null until other code sets them.
 */
#include "prefs/DatabaseAliases.h"

Handle gFileAliasHandle = nullptr;
Handle gDatabaseAliasHandle = nullptr;
