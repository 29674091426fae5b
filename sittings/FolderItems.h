#pragma once
// Reading a folder through the catalog by index, as the folder readers of
// the image list do: the folder's item count and date, then item i (1-based)
// with its name, whether it is a folder, and its Finder flags.

#include "base/MacTypes.h"
#include "files/Catalog.h"

class TFile;

struct FolderItem {
    Str63 name {};
    bool isFolder { false };
    SInt32 dirID { 0 };         // a folder's own id
    bool isInvisible { false }; // Finder flag 0x4000 (dot-files included)
    FInfo finderInfo {};
};

// The item count and modification date (Mac seconds) of the folder
// (volume, its own directory id); the catalog error when it cannot be read.
OSErr getFolderItemCount(short vRefNum, long dirID, long& count, unsigned long* modDate = nullptr);
// Item `index` of the folder. The Finder info is read only when asked for.
OSErr getFolderItem(short vRefNum, long dirID, long index, FolderItem& item, bool withFinderInfo);

// A new file object (owned by the caller) for the item `name` of the folder;
// null when it cannot be specified.
TFile* makeFileInFolder(short vRefNum, long dirID, const unsigned char* name);
