#pragma once
// The print request of the input handler's batch order runs: a general
// print handler set to print orders in the background, one for each run.

class TOrderPrintRun;

// A new request (owned by the caller).
TOrderPrintRun* MakeOrderPrintRun();
