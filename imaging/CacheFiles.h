#pragma once
// Offscreen cache files: a graphic that is expensive to prepare (read,
// resized and masked for a layout frame) is kept as raw pixels next to its
// source, with the source's creation and modification dates, so that the next
// drawing reads the pixels instead of decoding and resampling again. A cache
// whose dates no longer match its source is not used.
//
// The file (type 'cach', creator 'ZARe'), numbers little-endian:
//   0  "CC"
//   2  stored size v, 4 stored size h (16-bit, what the caller passes)
//   6  creation date, 10 modification date of the source (32-bit)
//   14 width, 16 height of the cached image (16-bit)
//   18 the pixels, width x height words of the bytes A, R, G, B, top row first
// Older cache files hold only the dates, width, height and pixels.
//
// The cache-files folder "Cache Files Folder ƒ" in the miscellaneous folder
// belongs to the one TCacheFileHandler, made at start-up and deleted at quit,
// which empties the folder.

#include "base/CList_AC.h"
#include "base/Geometry.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

// Writes the cache through a temporary file renamed over `cacheFile`. True;
// a write error raises the framework's exception (the old file stays).
bool SaveOffscreen2CacheFileNew(GWorldPtr world, FSSpec cacheFile, long creationDate, long modificationDate,
    CPoint_AC storedSize);

// A new protected world from the cache, or null: when the file is missing
// (nothing is created), is not a cache file (then it is deleted), has other
// dates than those expected, or its width, height and length do not agree
// (a stale or damaged file is kept), or when the world cannot be made.
// `storedSize` receives the stored size once the mark matched.
GWorldPtr readOffscreenFromCacheFileNew(FSSpec cacheFile, long creationDate, long modificationDate,
    CPoint_AC& storedSize);
// The same for an older cache file (no mark, no stored size).
GWorldPtr readOffscreenFromCacheFile(FSSpec cacheFile, long creationDate, long modificationDate);

class TCacheFileHandler {
public:
    // Creates (or finds) the cache-files folder in the miscellaneous folder.
    TCacheFileHandler();
    // Deletes every visible file of the folder.
    ~TCacheFileHandler();
    TCacheFileHandler(const TCacheFileHandler&) = delete;
    TCacheFileHandler& operator=(const TCacheFileHandler&) = delete;

    const FSSpec& GetCacheFolder() const { return fCacheFolder; }

private:
    CList_AC fList;           // kept for the handler's users; this file adds nothing to it
    FSSpec fCacheFolder {};   // folder-id form
};

extern TCacheFileHandler* gMyCacheFileHandler;

// Made by the application's start-up, deleted when it closes.
TCacheFileHandler* createCacheFileHandler();
void deleteCacheFileHandler();
