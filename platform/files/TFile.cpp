/*
 * Ties one file specification to its two forks, each with its own reference number, and passes the
 * work on to the File Manager and Resource Manager calls. A specification must be set before the
 * file can be created, opened, renamed or asked for its Finder info and dates; otherwise those
 * calls give paramErr. Calls on a fork's contents need that fork open and give fnOpnErr if it is
 * not. The data fork's position is kept behind its reference number, while the resource fork's is
 * kept here in fRsrcMark, because the raw fork calls take an explicit offset. Giving the object a
 * new specification closes both forks first.
 */
#include "TFile.h"

#include "FinderInfo.h"
#include "Resources.h"

#include <sys/stat.h>

TFile::TFile(OSType fileType, OSType creator)
    : fFileType(fileType)
    , fCreator(creator)
{
}

// A destructor cannot report the result of closing; callers that need to know whether resource
// changes were written call CloseFile themselves first.
TFile::~TFile() { CloseFile(); }

// Copies the specification and settings but not the reference numbers or the resource mark, so the
// two objects never close each other's forks. The caller owns the new object.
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
    // Works on a copy, so a specification that is refused leaves the present one and its open
    // forks as they were.
    CFSSpec_AC fsSpecified = fFileSpec;
    if (OSErr err = fsSpecified.Specify(fsSpec))
        return err;
    CloseFile();
    fFileSpec = fsSpecified;
    fSpecified = true;
    return noErr;
}

// Takes the specification as given, without the check that Specify makes, and so has no error to
// return.
void TFile::SpecifyAsRead(const FSSpec& fsSpec)
{
    CloseFile();
    fFileSpec = fsSpec;
    fSpecified = true;
}

OSErr TFile::SpecifyWithTrio(SInt16 vRefNum, SInt32 dirID, ConstStr255Param name)
{
    CFSSpec_AC fsSpecified = fFileSpec;
    const OSErr err = fsSpecified.SpecifyWithTrio(vRefNum, dirID, name);
    // fnfErr is let through because the specification may name a file that is yet to be created.
    // The object is then specified, and the caller still receives fnfErr.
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

// Takes effect at the next OpenFile; forks that are already open keep the permission they were
// opened with.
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
    // Closing writes pending resource changes, so it has to come before the delete. The forks stay
    // closed even if the delete then fails.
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

// Opens only the forks chosen by the two flags and skips those already open. If the resource fork
// cannot be opened, the data fork is closed too, even when it was open before the call.
OSErr TFile::OpenFile()
{
    if (!fSpecified)
        return paramErr;
    if (fUsesDataFork && !IsOpen()) {
        if (OSErr err = FSpOpenDF(&fFileSpec, fDataPermission, &fDataRefNum))
            return err;
    }
    if (fUsesRsrcFork && !IsRsrcForkOpen()) {
        if (OSErr err = OpenRsrcFork(fRsrcPermission)) {
            if (IsOpen()) {
                FSClose(fDataRefNum);
                fDataRefNum = 0;
            }
            return err;
        }
    }
    return noErr;
}

OSErr TFile::CloseFile()
{
    // The resource fork first: closing it writes its changes.
    const OSErr rsrcErr = CloseRsrcFork();
    OSErr err = noErr;
    if (IsOpen()) {
        err = FSClose(fDataRefNum);
        fDataRefNum = 0;
    }
    // Both forks are closed whatever happens; when both fail, the data fork's error is the one
    // returned.
    return err != noErr ? err : rsrcErr;
}

OSErr TFile::CreateRsrcFork()
{
    if (!fSpecified)
        return paramErr;
    FSpCreateResFile(&fFileSpec, fCreator, fFileType, smSystemScript);
    return ResError();
}

OSErr TFile::OpenRsrcFork(SInt8 permission)
{
    if (!fSpecified)
        return paramErr;
    // An open fork is only made current again; the permission passed in is ignored and the mark
    // stays where it was.
    if (IsRsrcForkOpen())
        return UseResource();
    std::string path;
    if (OSErr err = PathOf(path))
        return err;
    SInt16 refNum = 0;
    if (OSErr err = OpenResourceForkAtPath(path, permission, &refNum))
        return err;
    fRsrcRefNum = refNum;
    fRsrcMark = 0;
    // OpenResourceForkAtPath does not make the file current, so this is needed for resource calls
    // that follow to look here first.
    return UseResource();
}

OSErr TFile::CloseRsrcFork()
{
    if (!IsRsrcForkOpen())
        return noErr;
    CloseResFile(fRsrcRefNum);
    fRsrcRefNum = 0;
    fRsrcMark = 0;
    // Still the result of CloseResFile, as no resource call comes between. The reference number is
    // forgotten even on an error, so a second close does nothing.
    return ResError();
}

OSErr TFile::UseResource() const
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    UseResFile(fRsrcRefNum);
    return ResError();
}

OSErr TFile::UpdateResourceFile() const
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    UpdateResFile(fRsrcRefNum);
    return ResError();
}

OSErr TFile::GetRsrcLength(long& length) const
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    return GetResourceForkLength(fRsrcRefNum, &length);
}

OSErr TFile::SetRsrcLength(long length)
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    const OSErr err = SetResourceForkLength(fRsrcRefNum, length);
    // Keeps the mark within the fork: with the mark at 100, cutting the length to 40 moves it to
    // 40. Growing the fork leaves it alone.
    if (err == noErr && fRsrcMark > length)
        fRsrcMark = length;
    return err;
}

OSErr TFile::GetRsrcMark(long& mark) const
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    mark = fRsrcMark;
    return noErr;
}

// With length 100 and mark 30, fsFromMark and 20 give 50; fsFromMark and -40 give posErr and leave
// the mark at 30; fsFromLEOF and 5 put the mark at 100 and give eofErr. For fsAtMark the offset is
// ignored.
OSErr TFile::SetRsrcMark(long offset, SInt16 posMode)
{
    if (!IsRsrcForkOpen())
        return fnOpnErr;
    long length = 0;
    if (OSErr err = GetResourceForkLength(fRsrcRefNum, &length))
        return err;
    long base = 0;
    switch (posMode) {
    case fsAtMark:
        return noErr;
    case fsFromStart:
        base = 0;
        break;
    case fsFromLEOF:
        base = length;
        break;
    case fsFromMark:
        base = fRsrcMark;
        break;
    default:
        return paramErr;
    }
    const long mark = base + offset;
    if (mark < 0)
        return posErr;
    if (mark > length) {
        fRsrcMark = length;
        return eofErr;
    }
    fRsrcMark = mark;
    return noErr;
}

OSErr TFile::ReadRsrc(void* buffer, long& count)
{
    if (!IsRsrcForkOpen()) {
        count = 0;
        return fnOpnErr;
    }
    const OSErr err = ReadResourceForkBytes(fRsrcRefNum, fRsrcMark, buffer, &count);
    // Done on errors too, because count then holds the bytes really read: from mark 90 in a fork
    // of 100, asking for 30 gives 10 bytes, eofErr and mark 100.
    fRsrcMark += count;
    return err;
}

OSErr TFile::WriteRsrc(const void* buffer, long& count)
{
    if (!IsRsrcForkOpen()) {
        count = 0;
        return fnOpnErr;
    }
    const OSErr err = WriteResourceForkBytes(fRsrcRefNum, fRsrcMark, buffer, &count);
    // Unlike a read, a failed write leaves the mark in place, so a retry starts at the same
    // offset.
    if (err == noErr)
        fRsrcMark += count;
    return err;
}

// Asks about the open fork instead of returning fDataPermission, which may have been changed since
// the open. Zero means the fork is closed or the question failed.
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
        // Cleared so that a caller looking only at the count does not take the buffer as filled.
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
    // SetFPos takes the mode before the offset, the reverse of this method's order.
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

// Replaces the type and creator given at construction with those on disk, so later CreateFile and
// CreateRsrcFork calls use them. On an error both stay as they were.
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

// The date calls go by the specification, so neither fork has to be open.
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
