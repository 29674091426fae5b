/*
 * Defines the lamination type that several Sony printers share, initially 1.
 */
#include "printers/settings/SonyLamination.h"

short gSonyLaminationType = 1;
