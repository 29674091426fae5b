#pragma once
// Single media records of a canvas, for the XML descriptions of packages and
// canvases: the media record of a DNP or Mitsubishi D-series printer and the
// print-to-file item of a print-to-file set printer. Main thread only.

#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"

#include "base/CStr255_AC.h"

// For printer types 45, 46, 48, 54, 55, 56, 57 and 58: the model's media
// record of the canvas's number in the model's canvas table (record 0 when
// the name is not there). For any other type `record` comes back unchanged.
tMediaTypePref getMediaInfo(short printerType, const CStr255_AC& canvasName, const tMediaTypePref& record = {});

// The item of the printer type's print-to-file set for the canvas's number
// in the set's canvas table (item 0 when the name is not there); an all-zero
// item for a printer type without a set.
tPrint2FileItem getPrint2FileMediaInfo(short printerType, const CStr255_AC& canvasName);
