// Alias records: parsing, a parsed record serialised and parsed back equal,
// the names it keeps, and its resolution (which must answer at once for an
// item that is not there).
#include "FuzzSupport.h"

#include "base/MacMemory.h"
#include "files/Aliases.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    AliasRecordInfo info;
    if (ParseAliasRecord(data, size, info)) {
        const std::vector<unsigned char> bytes = SerializeAliasRecord(info);
        AliasRecordInfo again;
        if (!ParseAliasRecord(bytes.data(), bytes.size(), again) || again.kind != info.kind
            || again.vRefNum != info.vRefNum || again.folderID != info.folderID || again.inode != info.inode || again.birth != info.birth
            || again.volumeUUID != info.volumeUUID || again.volumeName != info.volumeName
            || again.server != info.server || again.relativePath != info.relativePath || again.name != info.name)
            __builtin_trap();
    }
    Handle alias = nullptr;
    if (PtrToHand(data, &alias, Size(size)) != noErr)
        return 0;
    Str63 name;
    for (SInt16 index : { SInt16(asiServerName), SInt16(asiVolumeName), SInt16(asiAliasName), SInt16(1), SInt16(2) })
        GetAliasInfo(alias, index, name);
    std::string path;
    Boolean changed = false;
    ResolveAliasToPath(alias, path, &changed);
    DisposeHandle(alias);
    return 0;
}
