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

struct tPrintPackage;

// True when a print of one canvas on `printerType` can be made; otherwise
// the operator is told and the answer is false. A printer without a print
// handler prints only as a job folder for the processor.
bool CheckPrintOutputSupported(short printerType, bool preview, bool saveToFile);

// True when every item of the package (`number`, read from the package
// store or given) can be printed on its printer. A package with an item for
// a printer that has canvases but no print handler (the Fuji NC600, the
// print-to-CD set) is refused whole, before anything of it prints: the
// operator is told which item and printer, and the answer is false. (A
// package that goes to the processor as a job folder needs no handler: the
// callers do not ask then.)
bool CheckPackagePrintersSupported(short number);
bool CheckPackagePrintersSupported(short number, const tPrintPackage& package);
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

// The copies a canvas print makes: the canvas quantity times the package
// quantity (each at least 1), held at kMaxPrintQuantity.
short CopiesOfCanvas(short canvasQuantity, short packageQuantity);

// How many whole packages a package print of `quantity` makes: every item
// makes its quantity times the package quantity, held at kMaxPrintQuantity
// copies, so a large quantity makes as many packages as its largest item
// allows (at least one). The package log and count record this.
short PackagesMade(const tPrintPackage& package, short quantity);

// The sheets a print of package `number` in `quantity` makes: the copies of
// each item, each held at kMaxPrintQuantity; 0 for no such package.
long SheetsOfPackage(short number, short quantity);

// The print as a job folder: the progress window "Writing XML File" while
// `write` writes the job; then the input handler's printed images are
// counted and put away. A job that was not written (`write` false) fails the
// print (-1), leaves the images as they were and is told to the operator
// once, as the processor job of `job` ("canvas “5x7”") with the writer's
// reason. 0 when written.
short PrintAsXmlJob(const QString& job, const std::function<bool()>& write);
