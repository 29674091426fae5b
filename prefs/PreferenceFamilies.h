#pragma once
// The store's functions for the numbered families of keys: the canvas tables
// of all printer types, the media settings, the Mitsubishi 8000 media
// settings, the print-to-file sets, the backup folders and the printer
// settings of the Sony and Kodak, Shinko, DNP, Mitsubishi and Fuji printers.
// They walk the records that the family's owner registered
// (PreferenceGroups.h); a number whose record does not exist gets no key.
// Writers pass `synchronize` on to the user defaults. Readers leave a record
// alone when its key holds no byte block and apply the family's short-block
// rule; for strict families a short block raises CMacException_AC(paramErr).
// Printer types outside a family's table are ignored.

#include "prefs/PreferenceKeys.h"

// One member of a family (not the canvas tables).
void myWritePreferenceFamilyMember(tPreferenceFamily family, short number, bool synchronize);
void myReadPreferenceFamilyMember(tPreferenceFamily family, short number);

// Canvas tables: one array of 40 blocks per printer type with a table.
void myWriteOutputCanvases(bool synchronize);
void myReadOutputCanvases();
void myReadOutputCanvasesForPrinter(short type);

void myWriteMediaPrefs(bool synchronize);
void myReadMediaPrefs();
void myReadMediaPrefsForPrinter(short type);
void myWriteMitsu8000MediaPrefs(bool synchronize);
void myReadMitsu8000MediaPrefs();
void myReadMediaPrefsForMitsu8000Printer(short type); // type 23 only

void myWritePrintToFilePrefs(bool synchronize);
void myReadPrintToFilePrefs();

void myWriteBackupFolderPref(bool synchronize);
void myReadBackupFolderPref();

// With `fromFactory` the factory property list's value of the type's key
// first replaces the stored one (the settings windows' factory buttons).
// False, with nothing read, for a type without a key and, with
// `fromFactory`, when the factory list cannot give the key's value.
void myWriteSonyPrinterPref(short type, bool synchronize);
bool myReadSonyPrinterPref(short type, bool fromFactory);
void myWriteShinkoPrinterPref(short type, bool synchronize);
void myReadShinkoPrinterPref(short type);
void myWriteDNPPrinterPref(short type, bool synchronize);
void myReadDNPPrinterPref(short type);
void myWriteMitsubishiPrinterPref(short type, bool synchronize);
void myReadMitsubishiPrinterPref(short type);
void myWriteFujiPrinterPref(short type, bool synchronize);
void myReadFujiPrinterPref(short type);
