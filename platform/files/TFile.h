#pragma once
// The framework's file object: an FSSpec, the file's type and
// creator, the permissions to open its forks with, and the open data fork.
// Made unspecified (the application's DoMakeFile), given its FSSpec, then opened,
// read and written, closed; freeing it closes it. The resource fork is a
// Resource Manager file (Resources.h) kept in the item's sidecar.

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
    // An FSSpec the caller has just read from its folder (a catalog read by
    // index), taken without looking at the disk again. An open file is
    // closed first.
    void SpecifyAsRead(const FSSpec& fsSpec);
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

    // Opening: the data fork (when used) with the data permission, and the
    // resource fork (when used) with the resource permission, as
    // OpenRsrcFork; when the second fails the first is closed again. A file
    // object that uses neither has nothing to open; OpenFile then answers
    // noErr. CloseFile closes both. IsOpen tells about the data fork.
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

    // Resource fork. CreateRsrcFork gives the file an empty fork
    // (FSpCreateResFile with this object's type and creator; dupFNErr when
    // it has one). OpenRsrcFork opens it as a resource file (the given
    // permission, else the object's resource permission) and makes it the
    // current resource file; opening an open fork is noErr. OpenFile opens it
    // too when the object uses its resource fork; CloseFile closes it, which
    // writes its changes.
    OSErr CreateRsrcFork();
    OSErr OpenRsrcFork() { return OpenRsrcFork(fRsrcPermission); }
    OSErr OpenRsrcFork(SInt8 permission);
    OSErr CloseRsrcFork();
    bool IsRsrcForkOpen() const { return fRsrcRefNum != 0; }
    SInt16 GetRsrcRefNum() const { return fRsrcRefNum; }
    // Makes the open resource fork the current resource file (fnOpnErr when
    // it is not open).
    OSErr UseResource() const;
    OSErr UpdateResourceFile() const; // UpdateResFile of the open fork

    // Bytes of the open resource fork, with a mark of their own (fnOpnErr
    // when not open); the rules of ReadData/WriteData.
    OSErr GetRsrcLength(long& length) const;
    OSErr SetRsrcLength(long length);
    OSErr GetRsrcMark(long& mark) const;
    OSErr SetRsrcMark(long offset, SInt16 posMode = fsFromStart);
    OSErr ReadRsrc(void* buffer, long& count);
    OSErr WriteRsrc(const void* buffer, long& count);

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
    SInt16 fRsrcRefNum { 0 };
    long fRsrcMark { 0 };
};
