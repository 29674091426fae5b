#pragma once
// The general printing preferences: twelve switches around every print
// (quantities, package numbers, what happens to printed images afterwards).
// One global record, read directly by its consumers through
// getMyPrintingPrefs(). The record is 152 bytes, big-endian as 'Pref' 5003 of
// the legacy preference file, so its layout is a file format. Stored under
// "generalPrintingPrefs"; `autoRemoveAfterPrinting` never survives a
// restart (the store clears it right after the read). Main thread only.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tPrintingPrefs {
    SInt16 unmarkAfterPrinting { 0 };
    SInt16 autoSaveAfterPrinting { 0 }; // printed images of a started sitting are saved
    SInt16 showQuantityDialog { 0 };
    SInt16 overwriteExistingFiles { 0 };
    SInt16 autoDeleteAfterPrinting { 0 }; // only meaningful with autoRemoveAfterPrinting
    SInt16 mediaTypeMustMatch { 0 };      // passed to the spooler with every job
    SInt16 showGroupPhotosBeforePrintingOrders { 0 };
    SInt16 promptForPackageNumber { 0 };
    SInt16 useScsiAdapterBlockSize { 0 }; // a number, carried and exported only
    SInt16 autoRemoveAfterPrinting { 0 };
    SInt16 doPromptForEditableText { 0 };
    SInt16 doPromptForFileOverlay { 0 };
    UInt8 reserved[128] {};
};
#pragma pack(pop)
static_assert(sizeof(tPrintingPrefs) == 152 && offsetof(tPrintingPrefs, autoSaveAfterPrinting) == 2
              && offsetof(tPrintingPrefs, doPromptForFileOverlay) == 22 && offsetof(tPrintingPrefs, reserved) == 24);

// The global record (factory values until the stored ones are read).
tPrintingPrefs* getMyPrintingPrefs();
// The twelve factory values (the reserved bytes are left); 0 for a null
// record, else 1.
short setMyPrintingPrefToFactoryDefaults(tPrintingPrefs* prefs);
// After the legacy import: the two prompt switches stay 1 only when they are
// exactly 1 (else 0); deleting after printing needs removing after printing.
// 0 for a null record, else 1.
short validateMyPrintingPref(tPrintingPrefs* prefs);

// The legacy file's byte order: the twelve switches, when the flag is set
// (file to host only on a little-endian processor); the reserve stays.
void swap_MyPrintingPrefs(tPrintingPrefs& prefs, bool fromFile);
void swapFromHost_MyPrintingPrefs(tPrintingPrefs& prefs, bool toFile);

// For the readable preference dump: one number per switch, in record order.
PlistValue myConvertPrintingPrefs(tPrintingPrefs* prefs);

// The writer object of "generalPrintingPrefs": the twelve switches (24
// bytes). A stream that ends early raises the framework's stream error.
class TPrintingPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteGeneralPrintingPref(bool synchronize);
void myReadGeneralPrintingPrefs();
