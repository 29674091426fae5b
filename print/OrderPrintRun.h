#pragma once
// The print request of the input handler's batch order runs: a general
// print handler set to print orders in the background, one for each run.

class TOrderPrintRun;

// A new request (owned by the caller).
TOrderPrintRun* MakeOrderPrintRun();

// The request of the per-customer canvas run: a general print handler set to
// print `canvas` on `printerType` in the background (owned by the caller).
#include "printers/canvases/CanvasRecord.h"
#include "base/CStr255_AC.h"

class TCanvasPrintRun;
TCanvasPrintRun* MakeCanvasPrintRun(const tNewCanvasSizesVersion14& canvas, short printerType);

// Makes `student` the current student of the current camera handler (when
// the input type has one).
void SetCameraFaceStudent(const CStr255_AC& student);
