#pragma once
// What a processor job's output element says about the print: the
// processor's own names of printer, media, output size and cut for the
// dye-sublimation printers it drives directly, the output size in pixels that
// goes into the job's printer settings, and for the print-to-file printers
// the set the canvas uses (re-read from the processor's own preferences), its
// destination folder and sub-folder scheme. Main thread only.

#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"

#include "base/CStr255_AC.h"
#include "system/PlistValue.h"

// A new output dictionary with "printer", "mediaType", "cutstring",
// "outputSize", "mediaNum", "cutInHalfNum" and "printerNum": the names of
// the printer type and of the record's media ("mediaType") and cut
// ("cutInHalf") numbers, "Unknown Printer", "Unknown Media", "Unknown Size"
// and "Unknown Cut" where the processor has none; the three numbers in
// decimal.
PlistValue MyCreateOutputDictionary(const tMediaTypePref& media, short printerType);

// The output size in pixels of a printer type's media and cut number, as
// the processor prints it; 0 x 0 for a combination it does not know.
struct OutputPixelSize {
    short width { 0 };
    short height { 0 };
};
OutputPixelSize GetOutputPixelSize(short printerType, short mediaNumber, short cutNumber);

// Adds "createsubfolder" and the sub-folder scheme of the print-to-file item
// ("subfoldergrandparent", "subfolderparent", "subfoldercustomer"), each
// "YES" or "NO"; the dictionary is returned.
PlistValue& getPrintToFileFolderPath(PlistValue& dictionary, tPrint2FileItem item);

// Re-reads the processor's eight print-to-file sets from its preference
// suite ("PrintToFileSet 1" ... "PrintToFileSet 8", little-endian streams).
// A set the suite does not hold, or a missing suite, keeps its values.
// Always true.
bool readPrefFromProcessorPreferencesFile();

// Adds what the print-to-file set of the printer type's canvas tells the
// processor: "filepath" (the set folder's full path, left out when the
// folder cannot be found), "itempath" (the set number), "resize",
// "uploadsite" (output format 10 only) and "limitsize". The sets are taken
// as they are: the caller refreshes them first. The dictionary is returned.
PlistValue& AddPrintToFileSetSettings(PlistValue& dictionary, short printerType, const CStr255_AC& canvasName);
