#pragma once
// Byte-order swaps of the driver-settings records, host to file
// (swapFromHost_..., swaps when `flag` is set) and file to host (swapMy...,
// swaps when `flag` is set on a little-endian host). Strings, reserved
// blocks and the fields named below stay as they are; applying one
// direction twice restores the record. The job writer swaps a copy of the
// record it hands to the spooler; the legacy preference file swaps both ways.

#include "printers/settings/PrinterSettingsRecords.h"

void swapFromHost_ValueRec(myValueRec& record, bool flag);
void swapMyValueRec(myValueRec& record, bool flag);

void swapFromHost_MyUpdColorAdjustInfo(myUpdColorAdjustInfo& record, bool flag);
void swapMyUpdColorAdjustInfo(myUpdColorAdjustInfo& record, bool flag);

// The ten floats; the reserved bytes after them stay.
void swapFromHost_MyCocoaImageColorAdjustInfoSettings(myCocoaImageColorAdjustInfo& record, bool flag);

void swapFromHost_MyUpdColorAdjustInfo2(myUpdColorAdjustInfo2& record, bool flag);

// Bytes 18-19 and 24-27 stay.
void swapFromHost_KodakSettings(KodakSettings& record, bool flag);
void swapMyKodakSettings(KodakSettings& record, bool flag);

void swapFromHost_myFujiColorAdjustInfo(myFujiColorAdjustInfo& record, bool flag);
void swapMyFujiColorAdjustInfo(myFujiColorAdjustInfo& record, bool flag);

// `reserved14` and the colour floats at 186 stay in host order.
void swapFromHost_tMitsubishiSettings(tMitsubishiSettings& record, bool flag);
void swapMyMitsubishiSettings(tMitsubishiSettings& record, bool flag);

// `printMode` and the colour adjustment; `matte` stays.
void swapFromHost_tShinkoPrinterSettings(tShinkoPrinterSettings& record, bool flag);
void swapMyShinkoPrinterSettings(tShinkoPrinterSettings& record, bool flag);

void swapFromHost_tNoritsuPrinterSettings(tNoritsuPrinterSettings& record, bool flag);
void swapMyNoritsuPrinterSettings(tNoritsuPrinterSettings& record, bool flag);
void swapFromHost_tOlmecOP800PrinterSettings(tOlmecOP800PrinterSettings& record, bool flag);

void swapFromHost_MyDNPPrinterSettings(tDNPPrinterSettings& record, bool flag);
