#pragma once
// The framework's file object: an FSSpec, the file's type and
// creator, the permissions to open its forks with, and the open data fork.
// Made unspecified (the application's DoMakeFile), given its FSSpec, then opened,
// read and written, closed; freeing it closes it. Resource forks come with
// the Resource Manager.

#include "CFSSpec_AC.h"
#include "FileForks.h"
#include "Files.h"
#include "base/CStr255_AC.h"

class TFile {
public:
    TFile() = default;
    TFile(OSType fileType, OSType creator);
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    virtual ~TFile(); // closes the file

    // A new, unopened file object for the same file, type, creator,
    // permissions and forks.
    virtual TFile* Clone() const;

    // Specifying. The item need not exist; its folder must (else the
    // File Manager's error, and the object keeps its old FSSpec).
    // An open file is closed first.
    OSErr Specify(const FSSpec& fsSpec);
    // By folder and name (or path name), through FSMakeFSSpec: fnfErr when
    // only the folder exists, the object being specified all the same.
    OSErr SpecifyWithTrio(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name);
    bool IsSpecified() const { return fSpecified; }
    const CFSSpec_AC& GetFileSpec() const { return fFileSpec; }
    void GetFileSpec(FSSpec& fsSpec) const { fsSpec = fFileSpec; }
    CStr63_AC GetName() const { return fFileSpec.GetName(); }
    void GetName(CStr255_AC& name) const { name = fFileSpec.GetName(); }
    // Changes the name in the FSSpec only (after RenameFile).
    void SetName(ConstStr255Param name) { fFileSpec.SetName(name); }
    SInt16 GetVolRefNum() const { return fFileSpec.vRefNum; }
    OSErr GetPathName(CStr255_AC& pathName) const; // full Mac path name

    // Type and creator used by CreateFile (and read back by callers that
    // want the file's own: ReadFinderInfo).
    OSType GetFileType() const { return fFileType; }
    void SetFileType(OSType fileType) { fFileType = fileType; }
    OSType GetFileCreator() const { return fCreator; }
    void SetFileCreator(OSType creator) { fCreator = creator; }

    // Forks and permissions (fsRdPerm until set).
    void SetPermissions(SInt8 dataPermission, SInt8 rsrcPermission);
    void GetPermissions(SInt8& dataPermission, SInt8& rsrcPermission) const;
    void SetUsesDataFork(bool uses) { fUsesDataFork = uses; }
    void SetUsesRsrcFork(bool uses) { fUsesRsrcFork = uses; }
    bool UsesDataFork() const { return fUsesDataFork; }
    bool UsesRsrcFork() const { return fUsesRsrcFork; }

    // Whole-file operations through the File Manager.
    OSErr CreateFile();          // FSpCreate with type and creator: dupFNErr when it exists
    OSErr DeleteCFile();         // closes, then FSpDelete
    OSErr DeleteFile() { return DeleteCFile(); }
    OSErr RenameFile(ConstStr255Param newName); // FSpRename; the FSSpec keeps its name
    bool FileExists() const;

    // Opening: the data fork (when used) with the data permission. A file
    // object that uses no data fork has nothing to open until the Resource
    // Manager opens its resource fork; OpenFile then answers noErr.
    OSErr OpenFile();
    OSErr CloseFile();
    bool IsOpen() const { return fDataRefNum != 0; }
    SInt16 GetDataRefNum() const { return fDataRefNum; }
    SInt8 GetDataPermissionGranted() const; // 0 when not open

    // Data fork of the open file (fnOpnErr when not open); FSRead's rules.
    OSErr ReadData(void* buffer, long& count);
    OSErr ReadDataNewline(void* buffer, long& count, unsigned char newline);
    OSErr WriteData(const void* buffer, long& count);
    OSErr GetDataLength(long& length) const;
    OSErr SetDataLength(long length);
    OSErr GetDataMark(long& mark) const;
    OSErr SetDataMark(long offset, SInt16 posMode = fsFromStart);

    // Finder information and dates of the file on disk.
    OSErr GetFinderInfo(FInfo& info) const;
    OSErr SetFinderInfo(const FInfo& info);
    OSErr ReadFinderInfo(); // sets this object's type and creator from the file's
    OSErr GetCreationDate(unsigned long& macSeconds) const;
    OSErr SetCreationDate(unsigned long macSeconds);
    OSErr GetModificationDate(unsigned long& macSeconds) const;
    OSErr SetModificationDate(unsigned long macSeconds);

private:
    OSErr PathOf(std::string& path) const;

    CFSSpec_AC fFileSpec;
    bool fSpecified { false };
    OSType fFileType { 0 };
    OSType fCreator { 0 };
    SInt8 fDataPermission { fsRdPerm };
    SInt8 fRsrcPermission { fsRdPerm };
    bool fUsesDataFork { true };
    bool fUsesRsrcFork { false };
    SInt16 fDataRefNum { 0 };
};
