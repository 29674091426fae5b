#pragma once
// Opening a web or mail address in the user's browser or mail program.
// Addresses come from resources and, through later callers, from outside
// files: only http, https and mailto addresses are opened; any other scheme
// (file:, a program's own) and text that is no address open nothing.

#include "base/CStr255_AC.h"

#include <QString>

// Logs the address and opens it; nothing for a null string.
void GotoNSURL(const QString& address);
// The same for a length-prefixed MacRoman address (all of its bytes).
void GotoURL(CStr255_AC address);
