/*
 * Asks the File Manager twice, once for the directory's catalog entry and once for its volume, and
 * converts both Pascal names.
 */
#include "foundation/FolderNames.h"

#include "files/Catalog.h"
#include "files/Volumes.h"

void getFolderName(short vRefNum, long dirID, CStr255_AC& folderName, TemplatePascalStr<64>& volumeName)
{
    CInfoPBRec catalog;
    Str255 name { 0 };
    catalog.dirInfo.ioNamePtr = name;
    catalog.dirInfo.ioVRefNum = vRefNum;
    // A negative index selects the directory by ioDrDirID alone, making the name buffer output
    // only.
    catalog.dirInfo.ioFDirIndex = -1;
    catalog.dirInfo.ioDrDirID = SInt32(dirID);
    PBGetCatInfoSync(&catalog);
    folderName = CStr255_AC(name);

    HParamBlockRec volume {};
    Str255 volumeText { 0 };
    volume.volumeParam.ioNamePtr = volumeText;
    volume.volumeParam.ioVRefNum = vRefNum;
    // Index 0 selects the volume by ioVRefNum, not by position or name.
    volume.volumeParam.ioVolIndex = 0;
    if (PBHGetVInfoSync(&volume) == noErr)
        volumeName = TemplatePascalStr<64>(volumeText);
    else
        volumeName = TemplatePascalStr<64>("Unknown Volume Name!");
}
