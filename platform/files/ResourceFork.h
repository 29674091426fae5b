#pragma once
// The classic resource-fork format, as the Resource Manager stores it (and as
// Mac OS X keeps it in entry 2 of an AppleDouble sidecar). All numbers are
// big-endian.
//
//   header (16 bytes)  offset of the resource data, offset of the map,
//                      length of the data, length of the map
//   resource data      per resource: a 4-byte length, then its bytes
//   map                a copy of the header (16), 4 + 2 bytes for the
//                      Resource Manager's use, file attributes (2), offset of
//                      the type list from the map (2), offset of the names
//                      list from the map (2);
//                      type list: number of types - 1 (2), then per type the
//                      type (4), number of resources - 1 (2) and the offset
//                      of its reference list from the start of the type list
//                      (2);
//                      reference lists: per resource its id (2), the offset
//                      of its name in the names list (2, -1 for none), its
//                      attributes (1), the offset of its data from the start
//                      of the resource data (3), 4 bytes for a handle;
//                      names list: length-prefixed names.
//
// Parsing checks every length, count and offset against the bytes before it
// reads them; nothing outside the image is ever read.

#include "base/MacErrors.h"

#include <cstddef>
#include <string>
#include <vector>

// Resource attributes (the attribute byte of a reference).
enum : UInt8 {
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2,
};

// Resource-map attributes.
enum : UInt16 {
    mapReadOnly = 128,
    mapCompact = 64,
    mapChanged = 32,
};

struct ResourceForkEntry {
    ResType type { 0 };
    SInt16 id { 0 };
    bool hasName { false };
    std::string name;           // MacRoman, at most 255 bytes (when hasName)
    UInt8 attributes { 0 };     // as stored (resChanged is never stored)
    std::vector<unsigned char> data;
};

class ResourceFork {
public:
    // Where the data starts in a written image: the 16-byte header and the
    // 240 bytes kept free for the system and the application, as the Mac
    // writes them.
    static constexpr std::size_t kDataStart = 256;
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kMapHeaderSize = 28;
    static constexpr std::size_t kTypeEntrySize = 8;
    static constexpr std::size_t kReferenceSize = 12;

    // Reads a fork image. mapReadErr (and `out` untouched) when the image is
    // damaged: a short header, data or map outside the image, counts or
    // offsets that lead outside the map, names outside the names list, data
    // outside the data area, or the same type and id twice. An empty image
    // (zero bytes) is eofErr: the item has no resource fork.
    static OSErr Parse(const unsigned char* bytes, std::size_t size, ResourceFork& out);
    static OSErr Parse(const std::vector<unsigned char>& bytes, ResourceFork& out)
    {
        return Parse(bytes.data(), bytes.size(), out);
    }

    // The image: header, data in entry order, map with the types in the
    // order of their first entry. paramErr when it cannot be expressed in
    // the format (data past 16 MB, more than 65,536 types or references,
    // names list or map over 32 KB); `out` is then left as it was.
    OSErr Serialize(std::vector<unsigned char>& out) const;

    // The image of a fork without resources (FSpCreateResFile's).
    static std::vector<unsigned char> EmptyImage();

    // The 286 bytes Mac OS X writes in a sidecar in place of a missing
    // fork: the 256-byte header area tagged "This resource fork
    // intentionally left blank" and an empty map. Such a fork is no fork.
    static std::vector<unsigned char> BlankImage();
    static bool IsBlankImage(const unsigned char* bytes, std::size_t size);

    // Entries in file order: grouped by type, types in the map's order,
    // resources in their reference list's order.
    std::vector<ResourceForkEntry> entries;
    UInt16 fileAttributes { 0 };
};
