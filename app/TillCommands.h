#pragma once
// The script commands the point-of-sale application (the till, 'FB3a')
// sends as its 'VORL'/'till' event (script command 2000): its reports on the
// order handed to it, and its requests to the station.

#include "system/AppleEvents.h"

// Reads the command text (the 'TEXT' parameter, else item 1 of the direct
// object read as a list, else the direct object as a plain text) and
// performs it. A direct object that is neither a text nor a list, or an
// empty list, is answered with an error and nothing is performed. The command
// number is not used.
void DoHandleDoScriptCommandFromTillwoApp(long command, TAppleEvent* event, TAppleEvent* reply);
