/*
 * Turns the file or folder a record names into a path by way of an FSRef; the folder forms are
 * first brought into item form, and either call failing gives the empty string.
 */
#include "prefs/DumpPaths.h"

#include "foundation/FileIdentity.h"

#include "files/FSRef.h"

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

QString DumpPathOfFolder(const tFolderFSSpec& folder)
{
    return DumpPathOfItem(ItemFormOf(folder));
}

QString DumpPathOfFolder(const tmyFSSpec& folder)
{
    return DumpPathOfItem(ItemFormOf(folder));
}
