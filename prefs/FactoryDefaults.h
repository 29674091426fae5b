#pragma once
// Factory values of all preference groups. setAllMyDefaults gives every
// group its factory values in one fixed order before the stored values are
// read over them: generic canvases for every canvas table, the printers'
// factory canvases, the printer colour settings, every group's factory
// function, the media and printer settings, the factory canvases of a legacy
// factory file beside the application, and finally the factory property
// list merged into the user defaults without overwriting.
//
// Most steps are functions of the groups' owners, registered by name
// (RegisterFactoryStep, or a group's `factoryStep`); a step nobody
// registered is skipped. The names are those of the owners' functions; the
// few steps that are not one function are named after what they do:
//   "setCurrentPrinterTypeIfUnset"  the current printer type 0 becomes 1;
//   "setUsePrinterFlags"            the use-printer flags of types 0 to
//                                   `argument` (58) are set, 59-99 kept;
//   "copyPrinterCanvasesFromPrefFile"  one printer type's canvases and media
//                                   settings from the legacy factory file.

#include <QString>

#include <vector>

class PlistValue;

void setAllMyDefaults();

// The factory values the legacy preference object starts from: the same
// sequence, with the generic canvases at 300 dpi instead of 150, without
// the steps of the printers and groups the legacy file does not hold (the
// print-to-file sets 49-52, the Mitsubishi 9800, the Sony UP-GR700 and
// UP-CX1 canvases; the Mitsubishi 9800 media, the Mitsubishi models 6-11,
// the cameras, the DNP printers, the old-time photo, backup, flash-card and
// video groups) and without the last four steps (the legacy factory file,
// the student database, the factory property list, the barcode fix-up).
void setAllMyDefaultsForLegacyFile();

// For each printer type 1 to 58 in ascending order, the factory canvases of
// the legacy factory file ("copyPrinterCanvasesFromPrefFile").
void doAllPrinterFactorySettings();

struct tFactoryStepCall {
    const char* name;
    short argument;
};
// The owners' steps in the order setAllMyDefaults calls them.
std::vector<tFactoryStepCall> GetFactoryStepOrder();
bool IsFactoryStepName(const char* name);

// The factory property list for the registered groups: under
// "Vorl-X v14 Prefs Dictionary", each stored group that has factory values
// with the block its writer makes from a record that starts out zero and
// then gets the group's factory values; the canvas tables and the numbered
// families as the factory order leaves them on a new station (every record
// zero at first): every canvas table (template links by name, without
// folder ids) and every family member that the order gives factory values
// (a member it leaves zero has none and no key); and the settings
// password's factory hash. The registered records in memory are left as
// they were. The list shipped in the resources must equal it: the factory
// resets of groups, canvas tables, media records, print-to-file sets,
// backup folders and printers' settings copy their keys from it.
PlistValue CopyFactoryPreferencesDictionary();
