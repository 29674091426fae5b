/*
 * Puts folder records into their unset state and moves them to and from a preference stream. Items
 * are found by position alone, so writer and reader must keep the same order and widths; a change
 * to one needs the same change in the other.
 */
#include "prefs/FolderRecords.h"

#include "prefs/PreferenceBlocks.h"

#include "base/CStream_AC.h"
#include "foundation/FileIdentity.h"

#include <cstring>

namespace {

constexpr short kShortStringSize = 32; // a string field of 31 characters

} // namespace

void SetUnsetFolder(tFolderFSSpec& folder, SInt16 aliasID, const char* label)
{
    // Also clears name, volName and reserved, which get no value of their own below.
    std::memset(static_cast<void*>(&folder), 0, sizeof folder);
    folder.vRefNum = static_cast<SInt16>(kUnsetDirID);
    folder.parID = kUnsetDirID;
    folder.aliasID = aliasID;
    folder.firstFlag = 0;
    folder.secondFlag = 1;
    folder.defaultName = CStr31_AC(label);
}

void WriteFolderFSSpec(CStream_AC* stream, const tFolderFSSpec& folder)
{
    stream->WriteInteger(folder.vRefNum);
    stream->WriteLong(folder.parID);
    stream->WriteBytes(folder.name.Data(), sizeof folder.name);
    stream->WriteString(folder.volName.Data());
    stream->WriteInteger(folder.aliasID);
    stream->WriteInteger(folder.firstFlag);
    stream->WriteInteger(folder.secondFlag);
    stream->WriteString(folder.defaultName.Data());
    stream->WriteBytes(folder.reserved, sizeof folder.reserved);
}

void ReadFolderFSSpec(CStream_AC* stream, tFolderFSSpec& folder)
{
    // The reserved bytes come last, so the shorter reader can serve both layouts.
    ReadFolderFSSpecWithoutTail(stream, folder);
    stream->ReadBytes(folder.reserved, sizeof folder.reserved);
}

void ReadFolderFSSpecWithoutTail(CStream_AC* stream, tFolderFSSpec& folder)
{
    folder.vRefNum = stream->ReadInteger();
    folder.parID = static_cast<SInt32>(stream->ReadLong());
    stream->ReadBytes(folder.name.Data(), sizeof folder.name);
    // Checked after the whole fixed-size field is read, so a bad length byte cannot shift the
    // items that follow.
    DropBadName(folder.name.Data());
    stream->ReadString(folder.volName.Data(), kShortStringSize);
    folder.aliasID = stream->ReadInteger();
    folder.firstFlag = stream->ReadInteger();
    folder.secondFlag = stream->ReadInteger();
    stream->ReadString(folder.defaultName.Data(), kShortStringSize);
}
