#pragma once
// File and folder identity and queries over the platform's FSSpecs and
// catalog. A folder is named in one of two forms, and every function says
// which one it takes:
//   item form      (volume, id of the folder holding it, its name): how
//                  any file or folder is named;
//   folder-id form (volume, the folder's own id in parID, an empty or
//                  display-only name): how the working folders are kept.
// -9999 (kUnsetDirID) is the value of a volume or folder id never set.

#include "base/CStr255_AC.h"
#include "files/Catalog.h"
#include "files/Files.h"

class CFSSpec_AC;
class QString;
class QUrl;

#pragma pack(push, 2)
// A folder kept in a preference record: the FSSpec at the time it was chosen
// plus its volume's name, which finds the folder again after the volume's
// reference number changed.
struct tmyFSSpec {
    SInt16 vRefNum { 0 };
    SInt32 parID { 0 };
    CStr63_AC name;     // up to 63 characters
    CStr31_AC volName;  // up to 31 characters
};
static_assert(sizeof(tmyFSSpec) == 102);
static_assert(offsetof(tmyFSSpec, parID) == 2 && offsetof(tmyFSSpec, name) == 6 && offsetof(tmyFSSpec, volName) == 70);

// A folder that is also kept as an alias (under aliasID). The reserved
// block is carried along unread by copies and the preference streams.
struct tFolderFSSpec {
    SInt16 vRefNum { 0 };
    SInt32 parID { 0 };
    CStr63_AC name;
    CStr31_AC volName;
    SInt16 aliasID { 0 };
    SInt16 firstFlag { 0 };   // a switch of the owning preference group
    SInt16 secondFlag { 0 };  // a second switch of the owning group
    CStr31_AC defaultName;    // the name the folder is created under when missing
    unsigned char reserved[222] {};
};
static_assert(sizeof(tFolderFSSpec) == 362);
static_assert(offsetof(tFolderFSSpec, aliasID) == 102 && offsetof(tFolderFSSpec, firstFlag) == 104);
static_assert(offsetof(tFolderFSSpec, secondFlag) == 106 && offsetof(tFolderFSSpec, defaultName) == 108);
static_assert(offsetof(tFolderFSSpec, reserved) == 140);
#pragma pack(pop)

// Set to 1 by GetSpecialNumberOfFiles.
extern short gUsedSpecialGetNumOfFiles;

// ---- Identity and conversion -------------------------------------------

// The FSSpec a preference record keeps, in whichever form it was stored.
FSSpec ItemFormOf(const tmyFSSpec& folder);
FSSpec ItemFormOf(const tFolderFSSpec& folder);
// The record takes the item form of `item`: its volume, parent id and name.
void SetItemForm(tmyFSSpec& folder, const FSSpec& item);
void SetItemForm(tFolderFSSpec& folder, const FSSpec& item);

// The own id of a folder given in item form (of a file: the file's number);
// -9999 when it cannot be read (printed and logged).
long GetFolderDirID(FSSpec fileSpec);
// Folder-id form in: the folder's parent id, or -1. The folder's name is
// written into fileSpec.name.
long GetParIDFromDirID(FSSpec& fileSpec);
// Folder-id form -> item form in place (name and parent id); the error code.
OSErr GetParFSSpecInfoFromFSSpec(FSSpec& fileSpec);
// The folder (vRefNum, dirID) in item form; -1 when it cannot be read or
// `out` is null.
OSErr GetFolderFSSpec(short vRefNum, long dirID, FSSpec* out);
// Folder-id form: the folder's name, empty when it cannot be read.
void getFolderName(CFSSpec_AC fileSpec, CStr255_AC& name);
CStr255_AC getFolderName(CFSSpec_AC fileSpec);
// Volume, parent id and name equal, the name compared exactly.
bool compareFSSpec(FSSpec a, FSSpec b);

// ---- Existence ----------------------------------------------------------

// The item exists, looked up by its long name.
bool IsExistingFileNew(FSSpec& fileSpec);
bool IsExistingFSSpecLow(FSSpec* fileSpec);
// The name is not empty and the item exists (no disk access for "").
bool IsExistingFile(FSSpec* fileSpec);
// A file by its exact name; else the first file of its folder whose name
// matches ignoring case (MacRoman upper-casing, as the catalog sorts), whose
// name then goes into the FSSpec. Every look-up of a template by name.
bool IsExistingFileIgnoringCase(FSSpec* fileSpec);
// With a name: the item exists; with an empty name: the folder-id form
// names an existing folder.
bool IsExistingDirectory(FSSpec* fileSpec);
bool IsExistingDirectory(short vRefNum, long dirID);
bool IsExistingDirectoryLow(short vRefNum, long dirID);
// The FSSpec is pointed into the templates (nodes) folder first, whether or
// not the file is there; true when the name is not empty and it is. A
// template is found by its exact name first, then by its name ignoring case
// (the name found goes into the FSSpec).
bool IsExistingTemplateFile(FSSpec* fileSpec);
bool IsExistingNodeFile(FSSpec* fileSpec);
// The item as given; else the same name in the current chroma-key template
// sub-folder of the chroma-key templates folder (the FSSpec keeps that place).
// In each place the exact name first, then the name ignoring case.
bool IsExistingTemplateFile2(FSSpec* fileSpec);

// ---- Counts (folder by volume and id, or folder-id form) ----------------

// The valence: every listed item, visible or not; 0 when unreadable.
short GetNumberOfFilesInDirectory(short vRefNum, long dirID);
short GetNumberOfFilesInDirectory(FSSpec folder);
short GetNumberOfFilesOnly(short vRefNum, long dirID);  // visible files
short GetNumberOfFolders(short vRefNum, long dirID);    // visible folders
// Items without the invisible flag (folders too), counted by walking the
// indexes until the first error; used where a folder reports a valence of 0.
short GetSpecialNumberOfFiles(short vRefNum, long dirID);
// With an empty name the folder `dirID` itself, else its item `name`: the
// valence and the counts of files, visible files and folders. The last
// catalog code.
OSErr myGetTotalItemsInDirectory(short vRefNum, long dirID, CStr255_AC& name, short& total, short& files,
                                 short& visibleFiles, short& folders);

// ---- Catalog access -----------------------------------------------------

// The item `name` of folder `dirID` (an empty name: the folder itself).
// -1 for a null record. The record's name pointer points at `name`.
OSErr myPBGetCatInfoSyncName(short vRefNum, long dirID, CStr255_AC& name, CInfoPBRec* pb);
// The item at `index` (1-based); its name is written into `name`.
OSErr myPBGetCatInfoSyncIndex(short vRefNum, long dirID, short index, CStr255_AC& name, CInfoPBRec* pb);
bool IsFolder(CInfoPBRec* pb);
bool IsFile(CInfoPBRec* pb);
bool IsVisible(CInfoPBRec* pb);
// Reads the item an FSSpec names; shows a message and gives false on failure.
// The record's name pointer is not valid afterwards.
bool getXFileInfoStuff(FSSpec* fileSpec, CInfoPBRec* pb);

// ---- Searches by name (folder in folder-id form) ------------------------

// The id of the first item (by index) whose name equals `name` ignoring
// case, or -1; the item need not be a folder.
long findFolder(FSSpec folder, CStr255_AC name);
long FindFolderParID(FSSpec folder, ConstStr31Param name);
// fileSpec = (volume, folder id, wanted name): the first visible file whose name
// begins with the wanted name (case ignored) replaces the FSSpec.
bool findFileInFolder(FSSpec* fileSpec);
// `folder` in item form holds a folder called `name` (case ignored; one
// path component only: "", ".", ".." and names with '/' are refused, and so
// is a plain file of that name); otherwise, with `tell`, the operator is
// told to pick a folder inside the main images folder.
bool selectedAValidFolder(FSSpec folder, CStr255_AC name, bool tell);
// Appends to menu `menuID` one item per entry of the folder (its volume and
// parID; the name is ignored), files included: the entry's name upper-cased,
// in case-insensitive locale order, names beginning with "." left out.
void addFoldersToPopup(FSSpec folder, short menuID);

// ---- Long names, visibility, type and creator ---------------------------

// Finds (and with `create` makes) the file `longName` in the folder that
// holds `fileSpec`; with `giveSpec` the file's own FSSpec replaces `fileSpec`.
OSErr GetValidFileFSSpec(CStr255_AC longName, FSSpec* fileSpec, bool create, bool giveSpec);
// Creates the file an FSSpec names unless it exists (no type or creator) and
// replaces the FSSpec with the file's own.
OSErr createNewFile(FSSpec* fileSpec);
// The item at a file URL is invisible (a dot-file or Finder-invisible).
bool isInvisibleCFURL(const QUrl& url);
// The item named by the record's volume and name in folder `dirID`.
bool IsInvisibleFile(CInfoPBRec* pb, long dirID);
// Clears (show) or sets the invisible Finder flag and flushes the volume;
// 0 for a null FSSpec.
OSErr myFSShowHideFile(FSSpec* fileSpec, bool show);
// Type and creator both 'tmp?'.
bool myFSSpecIsTempFSSpec(FInfo& info);
// The file's creator, '????' when it cannot be read.
OSType getCreatorTypeFromFSSpec(FSSpec fileSpec);
void WriteNSHFSCreatorCode(const QString& path, unsigned long creator);
// The application's version (CFBundleShortVersionString) as a
// length-prefixed string (256 bytes).
void GetSoftwareVersion(unsigned char* version);
void GetSoftwareVersion2(unsigned char* version);

// ---- Error reporting (string list 4100) ---------------------------------

// The file-error message for a code; 0 shows nothing.
void checkFileError(short err);
void checkCatErr(short err);
void displayFileResultCode(short err);
// The same table; unlisted codes show "An error occured while trying to
// create a new file, error code = %d".
void myNewFileError(short err);
// Writes the volume's cached data to its disk; on failure beeps and shows
// the flush message, then the code's message. The code.
OSErr flushOneVolume(short vRefNum);

// The one-up preferences' current chroma-key template sub-folder name,
// which IsExistingTemplateFile2 searches. The preference group sets it when
// it is read; empty until then.
CStr255_AC getChromaKeyTemplateSubFolderName();
void setChromaKeyTemplateSubFolderName(const CStr255_AC& name);
