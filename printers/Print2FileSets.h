#pragma once
// The print-to-file set printers (types 25-28 and 49-52): per canvas, which
// of the spooler's eight print-to-file sets a background job uses and how
// the spooler builds sub-folders. One table of 41 items per printer type
// (item n for canvas n; item 0 for a canvas whose name is not found).
// Stored under "print2FileSetPrefs <set>"; sets 1-4 are big-endian 'Pref'
// resources 5057-5060 of the legacy preference file. The items are written
// into job files (a file format). Main thread only.

#include "printers/MediaPrefs.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;

#pragma pack(push, 2)
struct tPrint2FileItem {
    SInt16 setNumber { 0 };       // spooler print-to-file set 1-8
    SInt16 alphFlag { 0 };        // passed to the spooler
    SInt16 createSubFolder { 0 };
    SInt16 subFolderParentOnly { 0 };
    SInt16 subFolderParentAndCustomer { 0 };
    SInt16 subFolderCustom { 0 }; // detailed by the next three
    SInt16 customGrandparent { 0 };
    SInt16 customParent { 0 };
    SInt16 customCustomer { 0 };
    UInt8 reserved[112] {};
};
static_assert(sizeof(tPrint2FileItem) == 130 && offsetof(tPrint2FileItem, reserved) == 18);

struct tPrint2FileSetPref {
    tPrint2FileItem entries[kMediaEntryCount];
    UInt8 reserved[256] {};
};
static_assert(sizeof(tPrint2FileSetPref) == 5586);
#pragma pack(pop)

// The set of a print-to-file set printer type (25-28, 49-52); null for any
// other type.
tPrint2FileSetPref* getMyPrint2FileSetPref(short printerType);

// All 130 bytes zero, then the printer's own set number (type - 24 for
// 25-28, type - 44 for 49-52). 0 for a null item, else 1.
short setMyPrintToFileItemPrefToFactoryDefaults(tPrint2FileItem* item, short printerType);
// All 5586 bytes zero, then every item to its factory values. 0 for null.
short setMyPrint2FileSetPrefToFactoryDefaults(tPrint2FileSetPref* set, short printerType);

// The canvas number 1-40 of the printer's first canvas named exactly
// `name`; 0 when none is, or the type is not a print-to-file set printer.
short findCanvasNameInPrint2FileSetList(CStr255_AC name, short printerType);

// Byte order: the item's first three fields (bytes 0-5) only; the set's
// 256 reserved bytes stay (file to host only on a little-endian processor).
void swapFromHost_Print2FileMediaData(tPrint2FileItem& item, bool flag);
void swapMyPrint2FileMediaData(tPrint2FileItem& item, bool flag);
void swapFromHost_AllPrint2FileMediaData(tPrint2FileSetPref& set, bool flag);
void swapAllPrint2FileMediaData(tPrint2FileSetPref& set, bool flag);

// The stream of one set: per item its nine fields and 112 reserved bytes,
// then the set's 256 reserved bytes (5586 bytes). Reads and writes nothing
// until SetPrinter succeeded.
class tPrintToFileWriteClass : public MStreamable_AC {
public:
    // Sets 1-4 are those of printer types 25-28, sets 5-8 those of 49-52;
    // false (and no set) for any other number.
    bool SetPrinter(short n);
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;

private:
    tPrint2FileSetPref* fPrefs { nullptr };
};
