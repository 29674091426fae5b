/*
 * Defines the print-all flag, which is 0 when the program starts.
 */
#include "Shared Stuff/School Photography/PrintAllOrderMode.h"

UInt8 gPrintAllOrderMode = 0;
