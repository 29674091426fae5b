#pragma once
// Operator messages. Every message shown to the operator goes through
// DisplayNormalMessagePascal: it logs the text and shows it in alert 1001,
// returning when the operator has dismissed it. The other entry points feed
// it from C strings, length-prefixed strings and string-list entries; the
// warning forms can be told to stay silent. Messages only inform: nothing
// here reports a result.

#include "framework/Alerts.h"

// The central routine: logs "DisplayNormalMessage ERROR string: [...]" and
// shows alert 1001 with the text as ^0. While the image-download thread runs
// it shows a platform alert panel with "OK" instead (from any thread).
void DisplayNormalMessagePascal(unsigned char* text);

void DisplayNormalMessage(const unsigned char* text);     // length-prefixed
void DisplayNormalMessage(const char* text);              // C string, cut at 255 bytes
void newDisplayNormalMessage(char* text);                 // the same for a C string
void DisplayNormalMessage(short listID, short index);     // entry of a string list

// Shows as DisplayNormalMessage(listID, index), always.
void DisplayWarningMessage(short listID, short index);
// Shows only when `show` is non-zero.
void DisplayWarningMessage(short listID, short index, short show);
void DisplayWarningMessage(unsigned char* text, short show);
// The silent form: shows nothing and logs nothing.
void DisplayWarningMessage(unsigned char* text);

// Shows the Toolbox alert 1001 with ^0 = text and ^1 = more, directly: no log
// line and no check for the download thread.
void DisplayNormalMessage(unsigned char* text, unsigned char* more);

// Shows framework alert `alertID` on the main screen and returns the item
// number that dismissed it; `cancelItem` (1 when not given) answers for an
// alert missing from the resources (MacAppAlert).
short myMacAppAlert(short alertID, ModalFilterUPP filter, short cancelItem);
short myMacAppAlert(short alertID, ModalFilterUPP filter);

// True when the operator pressed a cancel key (Escape, or Command-period):
// takes the first pending key-down out of the event queue (whatever key it
// is); on a cancel it beeps and, when `show` is non-zero, shows entry 4 of
// list 4105. Pumps the window system itself, so it works inside loops that
// never return to the event loop. False at once when no key-down is pending.
bool checkForCmdDot(short show);
bool checkForCmdDot();

// Called after cancels and modal interactions; there is nothing to flush.
void flushStickyFingers();

// Busy-waits `ticks` (1/60 s) on TickCount without handling events; zero or
// less returns at once.
void waitfor(long ticks);
