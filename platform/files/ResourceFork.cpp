/*
 * Converts between the raw bytes of a resource fork and a flat list of entries. Parse reads the
 * header, narrows the image to a data view and a map view, then walks the types and their
 * references to build entries. Serialize goes the other way: it groups entries by type, measures
 * the areas, checks them against the widths of the format's fields, and fills one zeroed buffer.
 * Both build their result in a local and assign it to the output parameter as the last step, so a
 * failure leaves the caller's object alone.
 */
#include "ResourceFork.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

// These writers do no bounds check; the buffer must already be sized to hold the field at `at`.
void Put32(std::vector<unsigned char>& v, std::size_t at, UInt32 x) { WriteBE32(v.data() + at, x); }
void Put16(std::vector<unsigned char>& v, std::size_t at, UInt16 x) { WriteBE16(v.data() + at, x); }
void Put24(std::vector<unsigned char>& v, std::size_t at, UInt32 x)
{
    // The top byte of x is dropped, so callers must keep it within 0xFFFFFF: 0x012345 is stored as
    // 01 23 45.
    v[at] = UInt8(x >> 16);
    v[at + 1] = UInt8(x >> 8);
    v[at + 2] = UInt8(x);
}

} // namespace

OSErr ResourceFork::Parse(const unsigned char* bytes, std::size_t size, ResourceFork& out)
{
    if (size == 0)
        return eofErr;
    const ByteReader image(bytes, size);
    UInt32 dataOffset = 0, mapOffset = 0, dataLength = 0, mapLength = 0;
    if (!image.u32be_at(0, dataOffset) || !image.u32be_at(4, mapOffset) || !image.u32be_at(8, dataLength)
        || !image.u32be_at(12, mapLength))
        return mapReadErr;
    ByteReader data, map;
    // Later offsets are resolved inside these two views, so an offset that is in the image but
    // outside its own area is still refused.
    if (!image.sub(dataOffset, dataLength, data) || !image.sub(mapOffset, mapLength, map))
        return mapReadErr;

    // The map needs its header and the type count.
    UInt16 fileAttributes = 0, typeListOffset = 0, nameListOffset = 0;
    // 28 header bytes plus the 2-byte count make 30 the shortest map; the first 22 bytes (header
    // copy and reserved words) are not looked at.
    if (mapLength < kMapHeaderSize + 2 || !map.u16be_at(22, fileAttributes) || !map.u16be_at(24, typeListOffset)
        || !map.u16be_at(26, nameListOffset))
        return mapReadErr;
    ByteReader typeList, names;
    // The min keeps the unsigned subtraction from wrapping when an offset lies past the map. Both
    // views run to the map's end, so the type list view also covers the reference lists.
    if (!map.sub(typeListOffset, mapLength - std::min<std::size_t>(typeListOffset, mapLength), typeList)
        || !map.sub(nameListOffset, mapLength - std::min<std::size_t>(nameListOffset, mapLength), names))
        return mapReadErr;

    ResourceFork result;
    result.fileAttributes = fileAttributes;

    // The count is stored minus one: 0xFFFF for a map without types.
    UInt16 storedTypeCount = 0;
    if (!typeList.u16be_at(0, storedTypeCount))
        return mapReadErr;
    // The mask turns 0xFFFF + 1 = 0x10000 into 0 types, while a stored 0 means one type.
    const std::size_t typeCount = std::size_t((storedTypeCount + 1) & 0xFFFF);
    if (!typeList.fits(2, typeCount * kTypeEntrySize))
        return mapReadErr;

    std::map<std::pair<ResType, SInt16>, bool> seen;
    for (std::size_t t = 0; t < typeCount; ++t) {
        const std::size_t typeEntry = 2 + t * kTypeEntrySize;
        ResType type = 0;
        UInt16 storedRefCount = 0, refListOffset = 0;
        typeList.u32be_at(typeEntry, type);
        typeList.u16be_at(typeEntry + 4, storedRefCount);
        typeList.u16be_at(typeEntry + 6, refListOffset);
        // Not masked like the type count: a listed type has at least one reference, and 0xFFFF
        // means 65,536 of them.
        const std::size_t refCount = std::size_t(storedRefCount) + 1;
        if (!typeList.fits(refListOffset, refCount * kReferenceSize))
            return mapReadErr;
        for (std::size_t r = 0; r < refCount; ++r) {
            const std::size_t ref = refListOffset + r * kReferenceSize;
            ResourceForkEntry entry;
            entry.type = type;
            UInt16 nameOffset = 0;
            UInt8 attributes = 0;
            UInt32 dataAt = 0;
            typeList.s16be_at(ref, entry.id);
            typeList.u16be_at(ref + 2, nameOffset);
            typeList.u8_at(ref + 4, attributes);
            typeList.u24be_at(ref + 5, dataAt);
            entry.attributes = UInt8(attributes & ~resChanged);

            if (nameOffset != 0xFFFF) {
                UInt8 nameLength = 0;
                std::span<const unsigned char> name;
                if (!names.u8_at(nameOffset, nameLength) || !names.span_at(std::size_t(nameOffset) + 1, nameLength, name))
                    return mapReadErr;
                entry.hasName = true;
                entry.name.assign(name.begin(), name.end());
            }

            UInt32 length = 0;
            std::span<const unsigned char> bytesOfResource;
            if (!data.u32be_at(dataAt, length) || !data.span_at(std::size_t(dataAt) + 4, length, bytesOfResource))
                return mapReadErr;
            entry.data.assign(bytesOfResource.begin(), bytesOfResource.end());

            if (!seen.emplace(std::make_pair(entry.type, entry.id), true).second)
                return mapReadErr;
            result.entries.push_back(std::move(entry));
        }
    }
    // The reads of type entries and references above ignore their results, so a failed one is
    // caught here through the reader's own flag.
    if (typeList.failed())
        return mapReadErr;

    out = std::move(result);
    return noErr;
}

OSErr ResourceFork::Serialize(std::vector<unsigned char>& out) const
{
    // Group the entries by type, types in the order of their first entry.
    std::vector<ResType> types;
    // The lists point into `entries`, which must not change while they are in use. The map sorts
    // by type code, so `types` separately keeps the order of first appearance.
    std::map<ResType, std::vector<const ResourceForkEntry*>> byType;
    for (const ResourceForkEntry& e : entries) {
        auto& list = byType[e.type];
        if (list.empty())
            types.push_back(e.type);
        list.push_back(&e);
    }
    if (types.size() > 65536)
        return paramErr;

    // Data area.
    std::size_t dataLength = 0;
    for (const ResourceForkEntry& e : entries) {
        if (e.data.size() > 0xFFFFFFFFu - 4)
            return paramErr;
        dataLength += 4 + e.data.size();
    }
    // Every data offset must fit in 24 bits.
    std::size_t lastStart = entries.empty() ? 0 : dataLength - 4 - entries.back().data.size();
    // The limit is on where a resource starts; the last one may itself run past 16 MB.
    if (lastStart > 0xFFFFFF)
        return paramErr;

    std::size_t namesLength = 0;
    for (const ResourceForkEntry& e : entries) {
        if (e.hasName) {
            if (e.name.size() > 255)
                return paramErr;
            namesLength += 1 + e.name.size();
        }
    }
    // For one type with two resources this is 2 + 8 + 24 = 34, which puts the names list at 28 +
    // 34 = 62.
    const std::size_t typeListLength = 2 + types.size() * kTypeEntrySize + entries.size() * kReferenceSize;
    const std::size_t nameListOffset = kMapHeaderSize + typeListLength;
    const std::size_t mapLength = nameListOffset + namesLength;
    if (nameListOffset > 0xFFFF || typeListLength > 0xFFFF)
        return paramErr;
    for (const ResType type : types)
        if (byType[type].size() > 65536)
            return paramErr;

    const std::size_t mapOffset = kDataStart + dataLength;
    if (mapOffset + mapLength > 0xFFFFFFFFu)
        return paramErr;

    // Zero filling matters: the free bytes after the header, the reserved map words and the handle
    // slots are not written below.
    std::vector<unsigned char> image(mapOffset + mapLength, 0);
    Put32(image, 0, UInt32(kDataStart));
    Put32(image, 4, UInt32(mapOffset));
    Put32(image, 8, UInt32(dataLength));
    Put32(image, 12, UInt32(mapLength));

    // Data in type order, so each reference list's data is contiguous too.
    std::map<const ResourceForkEntry*, std::size_t> dataAt;
    std::size_t at = 0;
    for (const ResType type : types) {
        for (const ResourceForkEntry* e : byType[type]) {
            dataAt[e] = at;
            Put32(image, kDataStart + at, UInt32(e->data.size()));
            std::copy(e->data.begin(), e->data.end(), image.begin() + std::ptrdiff_t(kDataStart + at + 4));
            at += 4 + e->data.size();
        }
    }
    // Placement follows type order, which can differ from entry order, so the largest start is
    // measured again from the offsets really used.
    if (!entries.empty()) {
        std::size_t maxStart = 0;
        for (const auto& [e, start] : dataAt)
            maxStart = std::max(maxStart, start);
        if (maxStart > 0xFFFFFF)
            return paramErr;
    }

    // Map: header copy, reserved words, attributes, list offsets.
    std::copy(image.begin(), image.begin() + kHeaderSize, image.begin() + std::ptrdiff_t(mapOffset));
    Put16(image, mapOffset + 22, UInt16(fileAttributes & ~mapChanged));
    Put16(image, mapOffset + 24, UInt16(kMapHeaderSize));
    Put16(image, mapOffset + 26, UInt16(nameListOffset));

    const std::size_t typeList = mapOffset + kMapHeaderSize;
    Put16(image, typeList, UInt16(types.size() - 1)); // 0xFFFF when there are none
    // The first list follows the type entries, at 2 + 16 = 18 for two types; each reference then
    // moves the offset on by 12 bytes.
    std::size_t refOffset = 2 + types.size() * kTypeEntrySize; // from the type list
    std::size_t nameAt = 0;                                     // from the names list
    for (std::size_t t = 0; t < types.size(); ++t) {
        const auto& list = byType[types[t]];
        const std::size_t typeEntry = typeList + 2 + t * kTypeEntrySize;
        Put32(image, typeEntry, types[t]);
        Put16(image, typeEntry + 4, UInt16(list.size() - 1));
        Put16(image, typeEntry + 6, UInt16(refOffset));
        for (const ResourceForkEntry* e : list) {
            const std::size_t ref = typeList + refOffset;
            Put16(image, ref, UInt16(e->id));
            if (e->hasName) {
                Put16(image, ref + 2, UInt16(nameAt));
                const std::size_t nameByte = mapOffset + nameListOffset + nameAt;
                image[nameByte] = UInt8(e->name.size());
                std::copy(e->name.begin(), e->name.end(), image.begin() + std::ptrdiff_t(nameByte + 1));
                nameAt += 1 + e->name.size();
            } else {
                Put16(image, ref + 2, 0xFFFF);
            }
            image[ref + 4] = UInt8(e->attributes & ~resChanged);
            Put24(image, ref + 5, UInt32(dataAt[e]));
            refOffset += kReferenceSize;
        }
    }
    // Name offsets were cut to 16 bits as they were written, so the total is checked before the
    // image is handed out. A name starting at 0xFFFF would read as none, but it ends past the
    // limit and is refused as well.
    if (nameAt > 0xFFFF)
        return paramErr;

    out = std::move(image);
    return noErr;
}

std::vector<unsigned char> ResourceFork::EmptyImage()
{
    std::vector<unsigned char> image;
    ResourceFork().Serialize(image);
    return image;
}

namespace {

constexpr char kBlankTag[] = "This resource fork intentionally left blank   ";
constexpr std::size_t kBlankMapLength = 30;
constexpr std::size_t kBlankSize = ResourceFork::kDataStart + kBlankMapLength;

} // namespace

std::vector<unsigned char> ResourceFork::BlankImage()
{
    // Data and map share offset 256 because there is no data, and the names list offset of 30 is
    // simply the map's end.
    std::vector<unsigned char> image(kBlankSize, 0);
    Put32(image, 0, UInt32(kDataStart));
    Put32(image, 4, UInt32(kDataStart));
    Put32(image, 8, 0);
    Put32(image, 12, UInt32(kBlankMapLength));
    std::copy(kBlankTag, kBlankTag + sizeof kBlankTag - 1, image.begin() + kHeaderSize);
    // The map: its header copy and reserved words left zero, the lists'
    // offsets, and a type count of none.
    Put16(image, kDataStart + 24, UInt16(kMapHeaderSize));
    Put16(image, kDataStart + 26, UInt16(kBlankMapLength));
    Put16(image, kDataStart + 28, 0xFFFF);
    return image;
}

bool ResourceFork::IsBlankImage(const unsigned char* bytes, std::size_t size)
{
    // The tag without its trailing blanks decides; the map must be empty.
    constexpr std::size_t kTagLength = 43;
    // The size is tested first so that memcmp has its 16 + 43 = 59 bytes to read.
    if (size != kBlankSize || std::memcmp(bytes + kHeaderSize, kBlankTag, kTagLength) != 0)
        return false;
    ResourceFork fork;
    return Parse(bytes, size, fork) == noErr && fork.entries.empty();
}
