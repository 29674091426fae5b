/*
 * Looks up mounted volumes through PBHGetVInfoSync, either by walking the indexes or directly by
 * reference number. The searches by name share searchDriveVolumes and differ only in the code for
 * a full walk without a match. CountMountedVolumes makes the same walk but treats a failing index
 * as the end, not as an error to return.
 */
#include "foundation/Volumes.h"

#include "foundation/StringUtilities.h"

#include "files/Volumes.h"

#include <cstring>

namespace {

constexpr short kMaxVolumeIndex = 99;

// The volume at `index` (1-based) into `name` (emptied first); its code.
OSErr volumeAtIndex(short index, Str255 name, HParamBlockRec& pb)
{
    name[0] = 0;
    pb = HParamBlockRec {};
    pb.volumeParam.ioNamePtr = name;
    pb.volumeParam.ioVolIndex = index;
    return PBHGetVInfoSync(&pb);
}

// Walks the drive volumes for one called `name`. 0 when found, the failing
// index's code, or `notFound` when 99 volumes were read.
short searchDriveVolumes(const unsigned char* name, short* vRefNum, short notFound)
{
    for (short index = 1; index <= kMaxVolumeIndex; ++index) {
        Str255 volumeName;
        HParamBlockRec pb {};
        const OSErr err = volumeAtIndex(index, volumeName, pb);
        if (err != noErr)
            return err;
        // A volume without a drive is skipped but still uses up an index, so the index is not a
        // count of drive volumes.
        if (pb.volumeParam.ioVDrvInfo == 0)
            continue;
        if (pstrcomp2(volumeName, name)) {
            *vRefNum = pb.volumeParam.ioVRefNum;
            return noErr;
        }
    }
    return notFound;
}

} // namespace

short FindVolumeByName(unsigned char* name, short* vRefNum)
{
    if (!name || !vRefNum)
        return paramErr;
    // With noErr as the "not found" code, 0 alone does not prove a match; `vRefNum` is set only
    // when there is one.
    return searchDriveVolumes(name, vRefNum, noErr);
}

short FindVolumeByNameNew(unsigned char* name, short* vRefNum)
{
    return FindVolumeByName(name, vRefNum);
}

short FindNewMountedVolume(short* vRefNum, unsigned char* name)
{
    if (!name || !vRefNum)
        return paramErr;
    return searchDriveVolumes(name, vRefNum, -1);
}

short CheckIfVolumeNameAndVRefNumMatch(unsigned char (&name)[256], short& vRefNum)
{
    Str255 volumeName = { 0 };
    HParamBlockRec pb {};
    pb.volumeParam.ioNamePtr = volumeName;
    pb.volumeParam.ioVRefNum = vRefNum;
    // Index 0 makes the call select the volume by ioVRefNum; a positive index would select by
    // position instead.
    pb.volumeParam.ioVolIndex = 0;
    const OSErr err = PBHGetVInfoSync(&pb);
    if (err != noErr)
        return err;
    return pstrcomp2(volumeName, name) ? 0 : -1;
}

short FindVolumeFromNameOrVRefNum(unsigned char (&name)[256], short& vRefNum, short mode)
{
    if (mode == 1)
        return FindVolumeByName(name, &vRefNum);
    if (mode != 2)
        return CheckIfVolumeNameAndVRefNumMatch(name, vRefNum);

    // The name is read into a local buffer, so the caller's name and number stay as they were when
    // the call fails.
    Str255 volumeName = { 0 };
    HParamBlockRec pb {};
    pb.volumeParam.ioNamePtr = volumeName;
    pb.volumeParam.ioVRefNum = vRefNum;
    pb.volumeParam.ioVolIndex = 0;
    const OSErr err = PBHGetVInfoSync(&pb);
    if (err == noErr) {
        vRefNum = pb.volumeParam.ioVRefNum;
        // The length byte goes along: a name of 4 characters copies 5 bytes.
        std::memcpy(name, volumeName, static_cast<std::size_t>(volumeName[0]) + 1);
    }
    return err;
}

short GetVolumeNameFromVRefNum(unsigned char (&name)[256], short vRefNum)
{
    // Mode 2 writes the number back, which must not be lost on a reference the caller never gave.
    short copy = vRefNum;
    return FindVolumeFromNameOrVRefNum(name, copy, 2);
}

short gNumberOfMountedVolumes = 0;

short CountMountedVolumes(short* last)
{
    // `last` is overwritten at each drive volume and left untouched when there is none. With
    // drives at indexes 1 and 3 and a network volume at 2, the count is 2 and `last` belongs to
    // index 3.
    short count = 0;
    for (short index = 1; index <= kMaxVolumeIndex; ++index) {
        Str255 volumeName;
        HParamBlockRec pb {};
        if (volumeAtIndex(index, volumeName, pb) != noErr)
            break;
        if (pb.volumeParam.ioVDrvInfo == 0)
            continue;
        ++count;
        if (last)
            *last = pb.volumeParam.ioVRefNum;
    }
    return count;
}
