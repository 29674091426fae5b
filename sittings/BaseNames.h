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

// The text, "_" and today's date (MM-DD-YYYY), "_" and the location id
// ("L0042"), each as its switch says, with no leading "_"; not cut.
CStr255_AC composeTextDateLocationName(bool useText, const CStr31_AC& text, bool useDate, bool useLocation);

// The base name for the record; empty for a null record.
CStr31_AC getBaseNameNew(const tBaseNameStruct* record);
// "<text>_<MM-DD-YYYY>_L<location>" as the record's flags choose; empty for
// a null record.
CStr31_AC formCustom1BaseNameType(const tBaseNameStruct* record);
