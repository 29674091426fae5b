/*
 * Defines the one shared lamination choice, which starts at 1.
 */
#include "prefs/SonyLamination.h"

short gSonyLaminationType = 1;
