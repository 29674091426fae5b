#pragma once
// What was printed, counted and logged. The count files and the day's print
// log belong to the orders layer, above everything that prints; it gives
// its two writers at start-up (the application's layer connections), and
// the print request and the capture handlers count and log through these.

// addToPrintCount's four-value form: the quantity, the kind of output, the
// printer type or package number, the canvas. 0, or the first failure.
using PrintCountRecorder = short (*)(short quantity, short kind, short printerOrPackage, short canvas);
// writeLog: one "C" (1) or "P" (2) record of the day's print log.
using PrintLogWriter = short (*)(short recType, short printerType, short canvas, short package, short quantity);

void setPrintStatisticsWriters(PrintCountRecorder counter, PrintLogWriter logWriter);

// Each answers the writer's result; without a writer it logs that nothing
// was counted or logged and answers paramErr.
short countPrints(short quantity, short kind, short printerOrPackage, short canvas);
short logPrint(short recType, short printerType, short canvas, short package, short quantity);
