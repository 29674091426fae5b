#pragma once
// Companion applications seen from this one: the events sent to them, finding
// them and bringing them to the front, and opening documents through the
// desktop (the Finder's part).

#include "files/Files.h"

// Launches the application bundle `app` (item form; its executable is
// "<name>" inside "<name>.app") detached: shown and brought forward with
// `show`, otherwise started hidden, leaving the front application in front.
// With `showMessages` a failure other than -49 tells the operator: -108 "Not
// enough Memory Available to Start Application…", -43 and -192 "Could not
// launch Application because file not found…", any other code "Could not
// launch Application because an Error occurred   " and the number. The
// launch result.
short LaunchApplicationByFSSpec(FSSpec app, bool showMessages, bool show);

// How many running applications have the signature `creator`: the
// registry's companions with it that own their bus names (this application
// counts itself for 'ZARe').
short isAppRunning(unsigned long creator);

// Sends 'ZARe'/`id` ('quit' or 'eras') to the barcode application, without
// waiting for a reply. procNotFound when it does not run.
short mySendDummyEvent(unsigned long id);

// This application ('ZARe'): raises its front window and answers 0. Another
// application: 0 when a companion with that signature runs (owns its bus
// name), procNotFound otherwise; the desktop decides whether it comes forward.
short MyBringApplicationToFront(unsigned long creator, unsigned long type);

// Asks the desktop (xdg-open) to open `count` files. paramErr for no files;
// the first error met otherwise.
OSErr FinderLaunch(long count, FSSpec* files);

// Opens "VORL Manual.pdf" of the folder "VORL Operations Manual" beside the
// application; beeps twice and tells the operator when it is missing or does
// not open.
bool LaunchVorlOperationManual();
