/*
 * Reads a folder through the catalog one entry at a time, so a caller takes the count and then
 * asks for items 1 up to it, and turns a name found that way into a file object.
 */
#include "sittings/FolderItems.h"

#include "files/TFile.h"

#include <cstring>

OSErr getFolderItemCount(short vRefNum, long dirID, long& count, unsigned long* modDate)
{
    CInfoPBRec pb;
    pb.dirInfo.ioVRefNum = vRefNum;
    pb.dirInfo.ioDrDirID = dirID;
    // A negative index makes the catalog describe the directory given in ioDrDirID itself, not an
    // item inside it.
    pb.dirInfo.ioFDirIndex = -1;
    const OSErr err = PBGetCatInfoPartsSync(&pb, kCatInfoStat);
    if (err != noErr)
        return err;
    count = pb.dirInfo.ioDrNmFls;
    if (modDate)
        *modDate = pb.dirInfo.ioDrMdDat;
    return noErr;
}

OSErr getFolderItem(short vRefNum, long dirID, long index, FolderItem& item, bool withFinderInfo)
{
    CInfoPBRec pb;
    item = FolderItem();
    pb.hFileInfo.ioNamePtr = item.name;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = static_cast<SInt32>(index);
    const OSErr err = PBGetCatInfoPartsSync(&pb, withFinderInfo ? kCatInfoFinderInfo : kCatInfoNameAndKind);
    if (err != noErr)
        return err;
    item.isFolder = (pb.hFileInfo.ioFlAttrib & 0x10) != 0;
    // The call has replaced the parent's id passed in ioDirID with the id of the item found, so
    // the parent's id must be set again for each item.
    item.dirID = pb.hFileInfo.ioDirID;
    item.finderInfo = pb.hFileInfo.ioFlFndrInfo;
    item.isInvisible = (pb.hFileInfo.ioFlFndrInfo.fdFlags & 0x4000) != 0;
    return noErr;
}

TFile* makeFileInFolder(short vRefNum, long dirID, const unsigned char* name)
{
    auto* file = new TFile();
    if (file->SpecifyWithTrio(vRefNum, static_cast<SInt32>(dirID), name) != noErr) {
        delete file;
        return nullptr;
    }
    return file;
}
