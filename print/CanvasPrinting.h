#pragma once
// Printing one canvas: the outputs the print request cannot make yet.
//
// A request, or an item of a package, that needs one of them is refused
// before anything is prepared (no handler, no progress window, no job, no
// count), with "Printer Currently Not Supported!":
//   - the system printer (type 8) printed through the system's print path,
//     i.e. while the system-printer preference alwaysPrintThroughProcessor is
//     off (a preview or a save to file is rendered here and passes);
//   - XML job folders (the print-server preference writeXmlJobFiles on), for
//     everything but a preview;
//   - a printer type without a canvas table, or whose table holds no used
//     canvas (a print needs a canvas of its printer to take its resolution
//     and settings from).

// True when a print of one canvas on `printerType` can be made; otherwise
// the operator is told and the answer is false.
bool CheckPrintOutputSupported(short printerType, bool preview, bool saveToFile);
