#pragma once
// The start-sitting preference group: how a sitting begins (how its folder
// is named or chosen, which memory-card folder images come from), how the
// captured and copied images are named and numbered (the base-name record),
// which sub-folders a sitting gets and what happens after copying (the
// copy-images record), and two backup destinations. Beside the live record:
// ten setups kept in memory (setup 1 is the live record) and the ten backup
// destinations that the copy-images window switches on.
//
// Stored forms: the little-endian stream under "startSittingPref2", one
// stream per backup destination under "BackupFolder  01".."10", the
// big-endian 2072-byte 'Pref' 5047 of the legacy preference file (the swap
// pairs below), and the readable dictionary of the preference dump.
// Main thread only: the records are read and written in place.

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
// How captured and copied images are named. `type`: 0 a typed text, 1 the
// sitting folder's name, 2 Custom1 (text, date, location id), 3 the Pazu
// scheme, 4 the original name, 5 Custom3, 6 a time stamp, 7 Custom5,
// 8 Custom6 (a random id).
struct tBaseNameStruct {
    SInt16 type { 0 };
    CStr31_AC text4StandardType;
    SInt16 useText4Custom1 { 0 };
    SInt16 useDate4Custom1 { 0 };
    SInt16 useLocID4Custom1 { 0 };
    CStr31_AC text4Custom1;
    SInt16 imageNumNewNumberMode { 0 };     // 0-3
    SInt16 imageNumOverwriteExisting { 0 }; // 0-2
    SInt16 imageNumPadWithZeros { 0 };
    SInt16 imageNumMaxDigits { 0 };         // 1-6
    SInt16 usePrefixForFileName { 0 };
    CStr31_AC prefixForFileName;
    TemplatePascalStr<4> locationCode;      // at most 3 characters (type 8)
    SInt16 addSequenceNumberToRandomID { 0 };
    SInt16 useSuffixForFileName { 0 };
    CStr31_AC suffixForFileName;
    UInt8 reserved[54] {};
};

struct tCopyImagesPref {
    SInt16 createSubFolder { 0 };
    CStr31_AC subFolder1;
    CStr31_AC subFolder2;
    CStr31_AC subFolder3;
    CStr31_AC subFolder4;
    CStr31_AC subFolder5;
    SInt16 createSubFolder1 { 0 };
    SInt16 createSubFolder2 { 0 };
    SInt16 createSubFolder3 { 0 };
    SInt16 createSubFolder4 { 0 };
    SInt16 createSubFolder5 { 0 };
    SInt16 enterOperationWindow { 0 };
    SInt16 doSittingFolderCopy { 0 };
    SInt16 unMountDiskAfterCopying { 0 };
    SInt16 showCopiedFileOnly { 0 };
    SInt16 doPrompt1 { 0 };
    SInt16 doPrompt2 { 0 };
    tBaseNameStruct newName;
    UInt8 reserved[128] {};
};

// One backup destination.
struct tBackupFilesStruct {
    SInt16 doBackup { 0 };
    tmyFSSpec destinationFolder;
    SInt16 createDefaultMasterImagesFolder { 0 };
    SInt16 showDstFolderDialog { 0 };
    SInt16 createSubFolderInMasterFolder { 0 };
    CStr31_AC subFolderName;
    SInt16 subFolderNameType { 0 };
    SInt16 overwriteExistingFiles { 0 };
    SInt16 copyWhat { 0 };
    SInt16 startOrientation { 0 };
    SInt16 saveFileType { 0 };
    SInt16 doCropImage { 0 };
    SInt16 matchOrientation4Cropping { 0 };
    SInt16 forceOrientation { 0 };
    SInt16 orientation { 0 };
    SInt16 rotation { 0 };
    Point saveFileSize { 0, 0 };
    UInt8 reserved[256] {};
};

struct tStartSittingPrefStruct {
    SInt16 folderCreationStringOrder { 0 };
    SInt16 defaultStartSittingChoice { 0 };
    CStr31_AC pcCardVolumeName;
    SInt32 forcedPCCardDirID { 0 };
    CStr31_AC pcCardDirName;
    SInt16 browseFolders { 0 };
    SInt16 unmountVolume { 0 };
    SInt16 deleteSittingFolderIfEmpty { 0 };
    CStr31_AC defaultFolderName;
    SInt16 useCustomFolderName { 0 };
    SInt16 useDate4FolderName { 0 };
    SInt16 useLocationID4FolderName { 0 };
    SInt16 useText4FolderName { 0 };
    CStr31_AC text4CustomFolderName;
    CStr255_AC pathNameForPCCard;
    SInt16 search4FilesInSubFolders { 0 };
    SInt16 fillInGaps4Numbering { 0 };
    SInt16 deleteImagesAfterCopying { 0 };
    SInt16 deleteEmptyFolder { 0 };
    tCopyImagesPref copyImagePref;
    tBackupFilesStruct backupFilePref1;
    tBackupFilesStruct backupFilePref2;
    SInt16 useNewFindPCCardMethod { 0 };
    SInt16 doNotPromptForSittingFolderCreation { 0 };
    SInt16 currentStartSittingPref { 0 };
    CStr31_AC currentSittingName;
    SInt32 backupImagesPrefIDs[11] {};      // entry n (1-8): 5500 + n when destination n is on
    UInt8 reserved[212] {};
};
#pragma pack(pop)

static_assert(sizeof(tBaseNameStruct) == 208);
static_assert(offsetof(tBaseNameStruct, text4Custom1) == 40 && offsetof(tBaseNameStruct, imageNumNewNumberMode) == 72
              && offsetof(tBaseNameStruct, prefixForFileName) == 82 && offsetof(tBaseNameStruct, locationCode) == 114
              && offsetof(tBaseNameStruct, suffixForFileName) == 122 && offsetof(tBaseNameStruct, reserved) == 154);
static_assert(sizeof(tCopyImagesPref) == 520);
static_assert(offsetof(tCopyImagesPref, createSubFolder1) == 162 && offsetof(tCopyImagesPref, enterOperationWindow) == 172
              && offsetof(tCopyImagesPref, newName) == 184 && offsetof(tCopyImagesPref, reserved) == 392);
static_assert(sizeof(tBackupFilesStruct) == 422);
static_assert(offsetof(tBackupFilesStruct, destinationFolder) == 2 && offsetof(tBackupFilesStruct, subFolderName) == 110
              && offsetof(tBackupFilesStruct, saveFileSize) == 162 && offsetof(tBackupFilesStruct, reserved) == 166);
static_assert(sizeof(tStartSittingPrefStruct) == 2072);
static_assert(offsetof(tStartSittingPrefStruct, forcedPCCardDirID) == 36
              && offsetof(tStartSittingPrefStruct, pathNameForPCCard) == 150
              && offsetof(tStartSittingPrefStruct, copyImagePref) == 414
              && offsetof(tStartSittingPrefStruct, backupFilePref1) == 934
              && offsetof(tStartSittingPrefStruct, backupFilePref2) == 1356
              && offsetof(tStartSittingPrefStruct, currentSittingName) == 1784
              && offsetof(tStartSittingPrefStruct, backupImagesPrefIDs) == 1816
              && offsetof(tStartSittingPrefStruct, reserved) == 1860);

// The live record; never null.
tStartSittingPrefStruct* getMyStartSittingPrefs();
// The base-name record of the live record.
tBaseNameStruct* getBaseNamePrefPtr();
// Setup `n`: the live record for 1, else the setup kept in memory (1-10).
tStartSittingPrefStruct* getNewStartSittingPrefs(short n);
// Backup destination `n` (1-10); not range-checked.
tBackupFilesStruct* getMyBackUpPrefs(short n);

// Clears all 2072 bytes and sets the factory values; false for a null record.
bool setMyStartSittingPrefToFactoryDefaults(tStartSittingPrefStruct* prefs);
void setCopyImagePrefToFactoryDefaults(tCopyImagesPref* prefs);
// Nothing for a null record.
void setBackupStructToFactoryDefaults(tBackupFilesStruct* prefs);
// Factory values for backup destinations 1-10.
void setMyNewBackupPrefsToFactoryDefaults();

// Repairs the record in place (a null one is ignored) and names every setup
// without a name "Sitting <n>". Typed texts that become file or folder names
// and are "." or ".." get their factory values back.
void validateStartSittingPrefs(tStartSittingPrefStruct* prefs);

// File to host (swap_) and host to file (swapFromHost_) of the legacy
// resource form, applied when `flag` is set.
void swap_MyBaseNameStruct(tBaseNameStruct& r, bool flag);
void swapFromHost_MyBaseNameStruct(tBaseNameStruct& r, bool flag);
void swap_MyCopyImagesPref(tCopyImagesPref& r, bool flag);
void swapFromHost_MyCopyImagesPref(tCopyImagesPref& r, bool flag);
void swap_MyBackupFilesStruct(tBackupFilesStruct& r, bool flag);
void swapFromHost_MyBackupFilesStruct(tBackupFilesStruct& r, bool flag);
void swap_MyStartSittingPrefStruct(tStartSittingPrefStruct& r, bool flag);
void swapFromHost_MyStartSittingPrefStruct(tStartSittingPrefStruct& r, bool flag);

// One nested record's items in a stream. Reading raises paramErr for a
// stream that ends early or a string longer than its field.
void WriteMyBaseNameStruct(const tBaseNameStruct& r, CStream_AC* stream);
void ReadMyBaseNameStruct(tBaseNameStruct& r, CStream_AC* stream);
void WriteMyCopyImagesPref(const tCopyImagesPref& r, CStream_AC* stream);
void ReadMyCopyImagesPref(tCopyImagesPref& r, CStream_AC* stream);
void WriteMyBackupFilesStruct(const tBackupFilesStruct& r, CStream_AC* stream);
void ReadMyBackupFilesStruct(tBackupFilesStruct& r, CStream_AC* stream);

// The writer object of "startSittingPref2", on the live record. A stream
// that ends early, or a string too long for its field, ends the reading:
// the fields read keep their new values, the rest their old ones.
class TStartSittingPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteStartSittingPrefs(bool synchronize);
void myReadStartSittingPrefs();

// The readable dictionaries of the preference dump; a null value for a
// null record.
PlistValue myConvertStartSittingPrefs(const tStartSittingPrefStruct* prefs);
PlistValue createCopyImagesDictionary(const tCopyImagesPref& r);
PlistValue createBaseNameDictionary(const tBaseNameStruct& r);
PlistValue createBackupFileDictionary(const tBackupFilesStruct& r);

// Registers the start-sitting group, the backup destinations and the
// sitting-folder group with the preference store.
void RegisterSittingPreferenceGroups();
