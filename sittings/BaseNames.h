#pragma once
// The base names of captured images, by the base-name record of the
// start-sitting preferences (getBaseNamePrefPtr): a typed text, the sitting
// folder's name (with the time of day in number mode 3), the Custom1
// composition of text, date and location id, or the Pazu prefix; the other
// kinds give the empty text (their names are formed by the capture save).
// A base name has at most 31 characters, and is never "." or "..". Reads the
// clock, the current sitting folder (sittingFSSpec) and the location id of
// the internet-upload preferences; main thread only.

#include "base/CStr255_AC.h"

struct tBaseNameStruct;

// The base name for the record; empty for a null record.
CStr31_AC getBaseNameNew(const tBaseNameStruct* record);
// "<text>_<MM-DD-YYYY>_L<location>" as the record's flags choose; empty for
// a null record.
CStr31_AC formCustom1BaseNameType(const tBaseNameStruct* record);
