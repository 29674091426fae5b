#include "prefs/DumpPaths.h"

#include "foundation/FileIdentity.h"

#include "files/FSRef.h"

#include <cstring>

QString DumpPathOfItem(const FSSpec& item)
{
    FSRef ref;
    if (FSpMakeFSRef(&item, &ref) != noErr)
        return QStringLiteral("");
    UInt8 path[4096];
    if (FSRefMakePath(&ref, path, sizeof path) != noErr)
        return QStringLiteral("");
    return QString::fromUtf8(reinterpret_cast<const char*>(path));
}

namespace {

template <typename Folder>
QString PathOfItemForm(const Folder& folder)
{
    FSSpec item {};
    item.vRefNum = folder.vRefNum;
    item.parID = folder.parID;
    std::memcpy(item.name, folder.name.Data(), sizeof item.name);
    return DumpPathOfItem(item);
}

} // namespace

QString DumpPathOfFolder(const tFolderFSSpec& folder)
{
    return PathOfItemForm(folder);
}

QString DumpPathOfFolder(const tmyFSSpec& folder)
{
    return PathOfItemForm(folder);
}
