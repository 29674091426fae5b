#pragma once
// The general printing preferences: twelve switches around every print
// (quantities, package numbers, what happens to printed images afterwards).
// One global record, read directly by its consumers through
// getMyPrintingPrefs(). The record is 152 bytes, big-endian in the legacy
// preference file, so its layout is a file format. Main thread only.

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tPrintingPrefs {
    SInt16 unmarkAfterPrinting { 0 };
    SInt16 autoSaveAfterPrinting { 0 }; // printed images of a started sitting are saved
    SInt16 showQuantityDialog { 0 };
    SInt16 overwriteExistingFiles { 0 };
    SInt16 autoDeleteAfterPrinting { 0 };
    SInt16 mediaTypeMustMatch { 0 };
    SInt16 showGroupPhotosBeforePrintingOrders { 0 };
    SInt16 promptForPackageNumber { 0 };
    SInt16 useScsiAdapterBlockSize { 0 };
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
