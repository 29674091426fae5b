#pragma once
// The print log: when the operator switches it on, every canvas print and
// every package print becomes one line of the day's log file, so that a
// studio can reconcile what was printed. One file per day and location name
// ("<location>_MM-DD-YYYY.log", or the date alone without a location) in the
// folder the operator chose (alias 4515). Plain MacRoman text, type 'TEXT',
// creator 'ZARe': seven tab-separated fields, each line ended by a carriage
// return, a header line first. Main thread only.
//
// The log's preference group: the folder, the location name and the
// switch, stored under "logFilePrefs" and exported as "logFilePrefs".

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

class CStream_AC;
class PlistValue;
class TFile;

inline constexpr short kLogFileFolderAliasID = 4515;

#pragma pack(push, 2)
struct tLogFilePrefs {
    tFolderFSSpec saveLogFileFolder; // the log folder; its alias is kept under 4515
    CStr31_AC locationName;          // the log file name's prefix
    SInt16 enableLogFileCreation { 0 }; // 1: write the log
    UInt8 reserved[512] {};
};
#pragma pack(pop)
static_assert(sizeof(tLogFilePrefs) == 908);
static_assert(offsetof(tLogFilePrefs, locationName) == 362 && offsetof(tLogFilePrefs, enableLogFileCreation) == 394);
static_assert(offsetof(tLogFilePrefs, reserved) == 396);

// ---- The log ------------------------------------------------------------------------

// Appends one line to today's log: record type 1 a canvas print ("C", the
// printer's name, the current image, the canvas and the graphics category),
// any other type a package print ("P" and the package's name). 0 when
// logging is off (nothing else happens); else 1, also when the folder or
// the file could not be had (the operator is told about a missing folder).
short writeLog(short recType, short printerType, short canvas, short package, short quantity);
// Writes the header line into an open log file.
void writeHeaders(TFile* file);
// Today's log file, created when missing (unopened, read and write
// access); null when the folder cannot be found (the operator is told) or
// the file cannot be made. The flag has no effect. The caller frees it.
TFile* getPrintLogFile(bool flag);

// Today's log file name for a location name: the location, "_" and the date
// (MM-DD-YYYY) and ".log"; the date alone when the location is empty. The
// location becomes part of one file name: ':' and '/' (which would name
// another folder), NUL and a leading '.' (a hidden file) become '-'.
CStr255_AC getPrintLogFileName(const CStr255_AC& locationName);

// ---- The preference group -------------------------------------------------------------

// The global record (never null).
tLogFilePrefs* getMyLogFilePrefs();
// All 908 bytes cleared, then alias id 4515 for the folder, the location
// "Location 1" and logging off. 0 for a null record, else 1.
short setMyLogFilePrefToFactoryDefaults(tLogFilePrefs* prefs);
// Any content is valid: nothing changes.
void validateLogFilePrefs(tLogFilePrefs* prefs);
// "saveLogFileFolder" (the folder's path, empty when it cannot be found),
// "locationName" and "enableLogFileCreation"; a null value for null.
PlistValue myConvertLogFilePrefs(const tLogFilePrefs* prefs);

// The writer object of "logFilePrefs" on the global record: the folder
// record item by item, the location's 32 bytes, the switch and the 512
// reserved bytes (846 bytes for the factory record). Reading raises
// paramErr (-50) for a block that ends early or a volume name or label
// longer than 31 characters, and then changes nothing.
class TLogFilePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteLogFilePref(bool synchronize);
void myReadLogFilePref();

// Tells the preference store about the group (the orders' registration
// calls it).
void RegisterLogFilePreferenceGroup();

// A name inside a tab-separated line (the print log's records, the print
// reports): a tab, carriage return or line feed would split the line, so
// each becomes a blank.
std::string FieldText(std::string_view name);
