#include "TFile.h"

#include "FinderInfo.h"

#include <sys/stat.h>

TFile::TFile(OSType fileType, OSType creator)
    : fFileType(fileType)
    , fCreator(creator)
{
}

TFile::~TFile() { CloseFile(); }

TFile* TFile::Clone() const
{
    auto* copy = new TFile(fFileType, fCreator);
    copy->fFileSpec = fFileSpec;
    copy->fSpecified = fSpecified;
    copy->fDataPermission = fDataPermission;
    copy->fRsrcPermission = fRsrcPermission;
    copy->fUsesDataFork = fUsesDataFork;
    copy->fUsesRsrcFork = fUsesRsrcFork;
    return copy;
}

OSErr TFile::Specify(const FSSpec& fsSpec)
{
    CFSSpec_AC fsSpecified = fFileSpec;
    if (OSErr err = fsSpecified.Specify(fsSpec))
        return err;
    CloseFile();
    fFileSpec = fsSpecified;
    fSpecified = true;
    return noErr;
}

OSErr TFile::SpecifyWithTrio(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name)
{
    CFSSpec_AC fsSpecified = fFileSpec;
    const OSErr err = fsSpecified.SpecifyWithTrio(vRefNum, dirID, name);
    if (err != noErr && err != fnfErr)
        return err;
    CloseFile();
    fFileSpec = fsSpecified;
    fSpecified = true;
    return err;
}

OSErr TFile::GetPathName(CStr255_AC& pathName) const
{
    if (!fSpecified)
        return paramErr;
    return fFileSpec.GetPathName(pathName);
}

void TFile::SetPermissions(SInt8 dataPermission, SInt8 rsrcPermission)
{
    fDataPermission = dataPermission;
    fRsrcPermission = rsrcPermission;
}

void TFile::GetPermissions(SInt8& dataPermission, SInt8& rsrcPermission) const
{
    dataPermission = fDataPermission;
    rsrcPermission = fRsrcPermission;
}

OSErr TFile::CreateFile()
{
    if (!fSpecified)
        return paramErr;
    return FSpCreate(&fFileSpec, fCreator, fFileType, smSystemScript);
}

OSErr TFile::DeleteCFile()
{
    if (!fSpecified)
        return paramErr;
    CloseFile();
    return FSpDelete(&fFileSpec);
}

OSErr TFile::RenameFile(ConstStr255Param newName)
{
    if (!fSpecified)
        return paramErr;
    return FSpRename(&fFileSpec, newName);
}

bool TFile::FileExists() const
{
    std::string path;
    if (PathOf(path) != noErr)
        return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

OSErr TFile::OpenFile()
{
    if (!fSpecified)
        return paramErr;
    if (IsOpen() || !fUsesDataFork)
        return noErr;
    return FSpOpenDF(&fFileSpec, fDataPermission, &fDataRefNum);
}

OSErr TFile::CloseFile()
{
    if (!IsOpen())
        return noErr;
    const OSErr err = FSClose(fDataRefNum);
    fDataRefNum = 0;
    return err;
}

SInt8 TFile::GetDataPermissionGranted() const
{
    SInt8 permission = 0;
    if (!IsOpen() || GetForkPermission(fDataRefNum, &permission) != noErr)
        return 0;
    return permission;
}

OSErr TFile::ReadData(void* buffer, long& count)
{
    if (!IsOpen()) {
        count = 0;
        return fnOpnErr;
    }
    return FSRead(fDataRefNum, &count, buffer);
}

OSErr TFile::ReadDataNewline(void* buffer, long& count, unsigned char newline)
{
    if (!IsOpen()) {
        count = 0;
        return fnOpnErr;
    }
    return FSReadNewline(fDataRefNum, &count, buffer, newline);
}

OSErr TFile::WriteData(const void* buffer, long& count)
{
    if (!IsOpen()) {
        count = 0;
        return fnOpnErr;
    }
    return FSWrite(fDataRefNum, &count, buffer);
}

OSErr TFile::GetDataLength(long& length) const
{
    if (!IsOpen())
        return fnOpnErr;
    return GetEOF(fDataRefNum, &length);
}

OSErr TFile::SetDataLength(long length)
{
    if (!IsOpen())
        return fnOpnErr;
    return SetEOF(fDataRefNum, length);
}

OSErr TFile::GetDataMark(long& mark) const
{
    if (!IsOpen())
        return fnOpnErr;
    return GetFPos(fDataRefNum, &mark);
}

OSErr TFile::SetDataMark(long offset, SInt16 posMode)
{
    if (!IsOpen())
        return fnOpnErr;
    return SetFPos(fDataRefNum, posMode, offset);
}

OSErr TFile::GetFinderInfo(FInfo& info) const
{
    if (!fSpecified)
        return paramErr;
    return FSpGetFInfo(&fFileSpec, &info);
}

OSErr TFile::SetFinderInfo(const FInfo& info)
{
    if (!fSpecified)
        return paramErr;
    return FSpSetFInfo(&fFileSpec, &info);
}

OSErr TFile::ReadFinderInfo()
{
    FInfo info {};
    const OSErr err = GetFinderInfo(info);
    if (err == noErr) {
        fFileType = info.fdType;
        fCreator = info.fdCreator;
    }
    return err;
}

OSErr TFile::GetCreationDate(unsigned long& macSeconds) const
{
    if (!fSpecified)
        return paramErr;
    return FSpGetCreationDate(&fFileSpec, &macSeconds);
}

OSErr TFile::SetCreationDate(unsigned long macSeconds)
{
    if (!fSpecified)
        return paramErr;
    return FSpSetCreationDate(&fFileSpec, macSeconds);
}

OSErr TFile::GetModificationDate(unsigned long& macSeconds) const
{
    if (!fSpecified)
        return paramErr;
    return FSpGetModificationDate(&fFileSpec, &macSeconds);
}

OSErr TFile::SetModificationDate(unsigned long macSeconds)
{
    if (!fSpecified)
        return paramErr;
    return FSpSetModificationDate(&fFileSpec, macSeconds);
}

OSErr TFile::PathOf(std::string& path) const
{
    if (!fSpecified)
        return paramErr;
    return FSSpecToPath(fFileSpec, path);
}
