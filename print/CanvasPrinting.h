#pragma once
// Printing one canvas: the outputs the print request cannot make yet, and
// the print handed to the processor as a job folder.
//
// A request, or an item of a package, that needs one of them is refused
// before anything is prepared (no handler, no progress window, no job, no
// count), with "Printer Currently Not Supported!":
//   - the system printer (type 8) printed through the system's print path,
//     i.e. while the system-printer preference alwaysPrintThroughProcessor is
//     off (a preview or a save to file is rendered here and passes);
//   - a printer type without a canvas table, or whose table holds no used
//     canvas (a print needs a canvas of its printer to take its resolution
//     and settings from; a preview is drawn from the canvas it is given, as
//     the keyed page's preview on the print-to-file printer is).

#include <QString>

#include <functional>

// True when a print of one canvas on `printerType` can be made; otherwise
// the operator is told and the answer is false.
bool CheckPrintOutputSupported(short printerType, bool preview, bool saveToFile);

// True when a print of a canvas on `printerType` writes its files into the
// print-to-file folder here (the print-to-file printer, outside a yearbook
// run, neither a preview nor a save to file): such a print whose folder is
// gone is refused before anything is rendered, counted or logged.
bool WritesIntoPrintToFileFolder(short printerType, bool preview, bool saveToFile);

// True when a print that is not a preview goes to the processor as a job
// folder (the print-server preference writeXmlJobFiles on) instead of being
// rendered here; a save to file too.
bool PrintsAsXmlJob(bool preview);

// The most prints a print request makes of one canvas.
inline constexpr short kMaxPrintQuantity = 200;

// The print as a job folder: the progress window "Writing XML File" while
// `write` writes the job; then the input handler's printed images are
// counted and put away. A job that was not written (`write` false) fails the
// print (-1), leaves the images as they were and is told to the operator
// once, as the processor job of `job` ("canvas “5x7”") with the writer's
// reason. 0 when written.
short PrintAsXmlJob(const QString& job, const std::function<bool()>& write);
