/*
 * Fills FSSpec records from a copy, a raw trio or a File Manager lookup, and derives path names
 * from them. The two lookup methods assign the record only after noErr or fnfErr, so any other
 * error leaves the old value in place.
 */
#include "CFSSpec_AC.h"

#include "MacNames.h"

#include <algorithm>
#include <cstring>

namespace {

// A null source gives an empty name, and a length byte of 200 is cut to 63, the room left after
// the length byte. Bytes past the name keep their old contents.
void CopyName(unsigned char dest[64], ConstStr255Param source)
{
    const std::size_t length = source ? std::min<std::size_t>(source[0], 63) : 0;
    dest[0] = UInt8(length);
    if (length)
        std::memcpy(dest + 1, source + 1, length);
}

} // namespace

CFSSpec_AC::CFSSpec_AC()
    : FSSpec {}
{
}

CFSSpec_AC::CFSSpec_AC(const FSSpec& fsSpec)
    : FSSpec(fsSpec)
{
}

CFSSpec_AC::CFSSpec_AC(SInt16 volume, SInt32 parentID, ConstStr255Param itemName)
    : FSSpec {}
{
    vRefNum = volume;
    parID = parentID;
    CopyName(name, itemName);
}

CFSSpec_AC& CFSSpec_AC::operator=(const FSSpec& fsSpec)
{
    FSSpec::operator=(fsSpec);
    return *this;
}

OSErr CFSSpec_AC::Specify(const FSSpec& fsSpec)
{
    // The FSSpec is taken as it stands (item or folder-id form); its folder
    // must exist.
    std::string path;
    // The path itself is dropped; the conversion only tests the folder, so fnfErr for a missing
    // item counts as success.
    const OSErr err = FSSpecToPath(fsSpec, path);
    if (err != noErr && err != fnfErr)
        return err;
    *this = fsSpec;
    return noErr;
}

OSErr CFSSpec_AC::SpecifyWithTrio(SInt16 volume, SInt32 dirID, ConstStr255Param itemName)
{
    static const unsigned char kEmpty[1] = { 0 };
    FSSpec fsSpec {};
    const OSErr err = FSMakeFSSpec(volume, dirID, itemName ? itemName : kEmpty, &fsSpec);
    if (err == noErr || err == fnfErr)
        *this = fsSpec;
    return err;
}

void CFSSpec_AC::SetName(ConstStr255Param newName) { CopyName(name, newName); }

OSErr CFSSpec_AC::GetPathName(CStr255_AC& pathName) const
{
    std::string path;
    const OSErr err = GetFullMacPathName(*this, path);
    if (err == noErr || err == fnfErr)
        pathName = CStr255_AC::FromBytes(path);
    return err;
}

OSErr CFSSpec_AC::GetPOSIXPath(std::string& path) const { return FSSpecToPath(*this, path); }

bool CFSSpec_AC::operator==(const FSSpec& other) const
{
    // Never past the 63 characters the records hold, whatever the length bytes say.
    const std::size_t length = std::min<std::size_t>(name[0], 63);
    // The length bytes are compared first, so one length serves both names and leftover bytes
    // after them never count.
    return vRefNum == other.vRefNum && parID == other.parID && name[0] == other.name[0]
        && std::memcmp(name + 1, other.name + 1, length) == 0;
}
