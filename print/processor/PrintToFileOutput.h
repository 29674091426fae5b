#pragma once
// What a processor job says about a print-to-file printer's output: the
// print-to-file set of the canvas (jobexport/OutputMedia.h) and the
// save-as-is switches of the attribute object of the chroma-key template in
// use, else of the canvas's template. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "system/PlistValue.h"

// The three switches of the first attribute object of a template ('tmpl',
// looked up by its name in the templates folder) or of a chroma-key template
// ('tmp2', read where the FSSpec names it): true when the file has one, and
// the outs then hold its save-original-as-is, save-chroma-key-template-as-is
// and save-scaled-original switches. False, the outs unchanged, when the file
// has no attribute object or cannot be read.
bool hasSaveAsIsAttributeForTemplate(FSSpec templateFile, short& saveOriginalAsIs, short& saveCKTemplateAsIs,
                                     short& saveScaledOriginal);
bool hasSaveAsIsAttributeForCKTemplate(FSSpec templateFile, short& saveOriginalAsIs, short& saveCKTemplateAsIs,
                                       short& saveScaledOriginal);

// Adds "saveoriginalfileasis", "savecktemplateasis" and "savescaledoriginal",
// each "YES" and only when its switch is on.
PlistValue& AddSaveAsIsSettings(PlistValue& dictionary, short saveOriginalAsIs, short saveCKTemplateAsIs,
                                short saveScaledOriginal);

// The print-to-file keys of a job's output element for printer type
// `printerType` and its canvas `canvasName`: the processor's sets re-read,
// then the set's settings (AddPrintToFileSetSettings) and the save-as-is
// switches of the chroma-key template `ckTemplateFile` when it exists and
// has an attribute object, otherwise of the canvas's template
// `templateFile` when it is in the templates folder and has one. The
// dictionary is returned.
PlistValue& getProcessorPrintToFileSettings(PlistValue& dictionary, short printerType, const CStr255_AC& canvasName,
                                            FSSpec templateFile, FSSpec ckTemplateFile);
