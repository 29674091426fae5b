#pragma once
// The print-server preferences: where the spooler ("Vorl-Processor") takes
// its jobs from. The spooler folder and the ids of its sub-folders, a second
// spooler folder, the background-printing switches and the XML-output
// switch. One global record, read and written directly by its users through
// getMyPrintServerPrefs().
//
// The record is 350 bytes, big-endian as 'Pref' 5014 of the legacy
// preference file, so its layout is a file format. A folder is a volume
// reference number and a directory id; a volume of -9999 means that no
// folder is set. Stored under "printServerPref" as an 82-byte stream (the
// store's block is 350 bytes); a short block leaves the fields not read
// zero. Main thread only.

#include "foundation/FileIdentity.h"

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

inline constexpr short kSpoolerFolderAliasID = 4506;
inline constexpr short kSpooler2FolderAliasID = 4507;

#pragma pack(push, 2)
struct tPrintServerPrefs {
    SInt16 spoolerVRefNum { 0 };
    SInt32 spoolerDirID { 0 };        // the spooler folder itself
    SInt16 imagesVRefNum { 0 };       // "IMAGES FOLDER ƒ"
    SInt32 imagesDirID { 0 };
    SInt16 jobsVRefNum { 0 };         // "PRINT JOBS FOLDER ƒ"
    SInt32 jobsDirID { 0 };
    SInt16 finishedJobsVRefNum { 0 }; // "FINISHED JOBS FOLDER ƒ"
    SInt32 finishedJobsDirID { 0 };
    SInt16 unknownJobsVRefNum { 0 };  // "UNKNOWN JOBS FOLDER ƒ"
    SInt32 unknownJobsDirID { 0 };
    SInt16 enableBackgroundPrinting { 0 }; // prints go to the spooler as jobs
    SInt16 databaseVRefNum { 0 };     // "DATABASE FOLDER ƒ"
    SInt32 databaseDirID { 0 };
    SInt16 autoLaunchSpoolerApp { 0 }; // start the spooler after a job is written
    SInt16 autoStartQueue { 0 };       // carried and exported only
    SInt16 createLocalSpoolerFolder { 0 }; // start-up makes a folder beside the application when lost
    CStr63_AC volumeName;              // carried and exported only
    tmyFSSpec spoolerFolderSpec;       // the spooler folder in item form (alias 4506)
    SInt16 useScsiAdapter { 0 };       // 210-224: carried and exported only
    SInt16 useScsiAdapterBlockSize { 0 };
    SInt16 saveJobFileAfterPrinting { 0 };
    SInt16 useDualBuffer { 0 };
    SInt16 scanExcessively { 0 };
    SInt16 hideOnSuspendMainWindow { 0 };
    SInt16 doDisplayMessageToUser { 0 };
    SInt16 doTreat3AmAsPreviousDay { 0 };
    tmyFSSpec spooler2FolderSpec;      // the second spooler folder in item form (alias 4507)
    SInt16 spooler2VRefNum { 0 };
    SInt32 spooler2DirID { 0 };        // the second spooler folder itself
    SInt16 createLocalSpooler2Folder { 0 };
    SInt16 writeXmlJobFiles { 0 };     // prints go to the spooler as XML job folders
    UInt8 reserved[12] {};
};
#pragma pack(pop)
static_assert(sizeof(tPrintServerPrefs) == 350);
static_assert(offsetof(tPrintServerPrefs, enableBackgroundPrinting) == 30 && offsetof(tPrintServerPrefs, databaseDirID) == 34);
static_assert(offsetof(tPrintServerPrefs, createLocalSpoolerFolder) == 42 && offsetof(tPrintServerPrefs, volumeName) == 44);
static_assert(offsetof(tPrintServerPrefs, spoolerFolderSpec) == 108 && offsetof(tPrintServerPrefs, useScsiAdapter) == 210);
static_assert(offsetof(tPrintServerPrefs, doTreat3AmAsPreviousDay) == 224 && offsetof(tPrintServerPrefs, spooler2FolderSpec) == 226);
static_assert(offsetof(tPrintServerPrefs, spooler2VRefNum) == 328 && offsetof(tPrintServerPrefs, spooler2DirID) == 330);
static_assert(offsetof(tPrintServerPrefs, createLocalSpooler2Folder) == 334 && offsetof(tPrintServerPrefs, reserved) == 338);

// The global record (factory values until the stored ones are read).
tPrintServerPrefs* getMyPrintServerPrefs();
// Every field but `reserved` to its factory value: no folder set (volumes
// -9999, ids 0, names empty), background printing and XML jobs off,
// launching the spooler, starting its queue and both local spooler folders
// on. 0 for a null record, else 1.
short setMyPrintServerPrefToFactoryDefaults(tPrintServerPrefs* prefs);
// After the legacy import: `saveJobFileAfterPrinting` other than 0 or 1
// becomes 1, `doTreat3AmAsPreviousDay` becomes 0.
void validatePrintServerPrefs(tPrintServerPrefs* prefs);

// The legacy file's byte order (file to host, host to file) of the numbers;
// the names, `writeXmlJobFiles` and `reserved` stay as they are.
void swap_MyPrintServerPrefs(tPrintServerPrefs& prefs, bool fromFile);
void swapFromHost_MyPrintServerPrefs(tPrintServerPrefs& prefs, bool toFile);

// For the readable preference dump: the switches as numbers, the volume
// name, and the two folders' paths as "spoolerFolder1"/"spoolerFolder2"
// (the empty string for a folder that is not set or does not resolve).
PlistValue myConvertPrintServerPrefs(tPrintServerPrefs* prefs);

// The writer object of "printServerPref" (82 bytes): the numbers of the
// record without names. Reading clears the whole record first; a stream
// that ends early leaves the fields not reached zero.
class TPrintServerPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWritePrintServerPref(bool synchronize);
void myReadPrintServerPref();

// Tells the preference store about the group (the printing groups'
// registration calls it).
void RegisterPrintServerPreferenceGroup();
