/*
 * Defines the two global records, whose names start out zeroed.
 */
#include "prefs/KeylessPrefs.h"

tNTServerPrefs gNTServerPrefs;
tStartupPrefs gStartupPrefs;
