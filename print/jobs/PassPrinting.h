#pragma once
// Pass printing: a canvas whose template's page orientation is 99 prints
// only images whose file names start with one of the configured prefixes.

#include "base/CStr255_AC.h"

// True when `fileName` starts (case-sensitive) with one of the
// comma-separated prefixes of the edition preferences, each trimmed of
// white space; an empty list passes nothing.
bool doFerrotabPrint(CStr255_AC fileName);
