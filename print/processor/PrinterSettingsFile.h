#pragma once
// The printer settings of a processor job for the dye-sublimation printers
// the processor drives directly (types 45, 46, 48, 54, 55, 56, 57 and 58):
// the property list "printersettings.plist" beside the job description,
// written from a print-information record and the model's driver settings.
// Main thread only.

#include "base/MacTypes.h"

#include <QString>

struct tMediaTypePref;
struct tNewCanvasSizesVersion14;
struct tPrintInfoStruct;
struct tPrintJobOutputInfo;

// Writes "printersettings.plist" into the current job folder: the printer
// type, the output size of the canvas's media and cut, the canvas's dpi,
// mirror and colour switches, data type 2, the media record, and the
// model's settings (a DNP model's sharpness, resolution and lamination in
// the Mitsubishi block and its colour block; the CP-80D's or CP-90D's
// Mitsubishi record and its colour block). Every other value is 0. False,
// leaving no file, when it could not be written. `name` names the file
// without its extension (a package's later items have their own).
bool fillInPrintJobVariables(short printerType, const tNewCanvasSizesVersion14& canvas, const tMediaTypePref& media,
                             const QString& name = QStringLiteral("printersettings"));

// The output rectangle of the record's printer type and the media record's
// media and cut numbers: top and left 0, right the width and bottom the
// height in pixels; all 0 for a media or cut the processor does not know.
Rect GetOutputRect(const tPrintInfoStruct& info, const tMediaTypePref& media);

// Writes the record and the output values beside it as a property list at
// `path` with ".plist" appended (atomically). False, leaving no file, when
// it could not be written.
bool writeDictionaryFile(const tPrintInfoStruct& info, const tPrintJobOutputInfo& output, const QString& path);
