#include "ResourceFork.h"

#include <map>
#include <utility>

namespace {

UInt32 Get32(const unsigned char* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

UInt32 Get24(const unsigned char* p)
{
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | UInt32(p[2]);
}

UInt16 Get16(const unsigned char* p)
{
    return UInt16((UInt16(p[0]) << 8) | UInt16(p[1]));
}

void Put32(std::vector<unsigned char>& v, std::size_t at, UInt32 x)
{
    v[at] = UInt8(x >> 24);
    v[at + 1] = UInt8(x >> 16);
    v[at + 2] = UInt8(x >> 8);
    v[at + 3] = UInt8(x);
}

void Put24(std::vector<unsigned char>& v, std::size_t at, UInt32 x)
{
    v[at] = UInt8(x >> 16);
    v[at + 1] = UInt8(x >> 8);
    v[at + 2] = UInt8(x);
}

void Put16(std::vector<unsigned char>& v, std::size_t at, UInt16 x)
{
    v[at] = UInt8(x >> 8);
    v[at + 1] = UInt8(x);
}

// True when [offset, offset + length) lies within [0, size), without overflow.
bool Fits(std::size_t offset, std::size_t length, std::size_t size)
{
    return offset <= size && length <= size - offset;
}

} // namespace

OSErr ResourceFork::Parse(const unsigned char* bytes, std::size_t size, ResourceFork& out)
{
    if (size == 0)
        return eofErr;
    if (bytes == nullptr || size < kHeaderSize)
        return mapReadErr;

    const std::size_t dataOffset = Get32(bytes);
    const std::size_t mapOffset = Get32(bytes + 4);
    const std::size_t dataLength = Get32(bytes + 8);
    const std::size_t mapLength = Get32(bytes + 12);
    if (!Fits(dataOffset, dataLength, size) || !Fits(mapOffset, mapLength, size))
        return mapReadErr;
    // The map needs its header and the type count.
    if (mapLength < kMapHeaderSize + 2)
        return mapReadErr;

    const unsigned char* map = bytes + mapOffset;
    const unsigned char* data = bytes + dataOffset;
    const std::size_t typeListOffset = Get16(map + 24);
    const std::size_t nameListOffset = Get16(map + 26);
    if (!Fits(typeListOffset, 2, mapLength) || nameListOffset > mapLength)
        return mapReadErr;

    ResourceFork result;
    result.fileAttributes = Get16(map + 22);

    const unsigned char* typeList = map + typeListOffset;
    const std::size_t typeListRoom = mapLength - typeListOffset;
    // The count is stored minus one: 0xFFFF for a map without types.
    const std::size_t typeCount = std::size_t((Get16(typeList) + 1) & 0xFFFF);
    if (!Fits(2, typeCount * kTypeEntrySize, typeListRoom))
        return mapReadErr;

    const unsigned char* names = map + nameListOffset;
    const std::size_t namesRoom = mapLength - nameListOffset;
    std::map<std::pair<ResType, SInt16>, bool> seen;

    for (std::size_t t = 0; t < typeCount; ++t) {
        const unsigned char* typeEntry = typeList + 2 + t * kTypeEntrySize;
        const ResType type = Get32(typeEntry);
        const std::size_t refCount = std::size_t(Get16(typeEntry + 4)) + 1;
        const std::size_t refListOffset = Get16(typeEntry + 6);
        if (!Fits(refListOffset, refCount * kReferenceSize, typeListRoom))
            return mapReadErr;
        const unsigned char* refs = typeList + refListOffset;
        for (std::size_t r = 0; r < refCount; ++r) {
            const unsigned char* ref = refs + r * kReferenceSize;
            ResourceForkEntry entry;
            entry.type = type;
            entry.id = SInt16(Get16(ref));
            const UInt16 nameOffset = Get16(ref + 2);
            entry.attributes = UInt8(ref[4] & ~resChanged);
            const std::size_t dataAt = Get24(ref + 5);

            if (nameOffset != 0xFFFF) {
                if (!Fits(nameOffset, 1, namesRoom))
                    return mapReadErr;
                const std::size_t nameLength = names[nameOffset];
                if (!Fits(std::size_t(nameOffset) + 1, nameLength, namesRoom))
                    return mapReadErr;
                entry.hasName = true;
                entry.name.assign(reinterpret_cast<const char*>(names + nameOffset + 1), nameLength);
            }

            if (!Fits(dataAt, 4, dataLength))
                return mapReadErr;
            const std::size_t length = Get32(data + dataAt);
            if (!Fits(dataAt + 4, length, dataLength))
                return mapReadErr;
            entry.data.assign(data + dataAt + 4, data + dataAt + 4 + length);

            if (!seen.emplace(std::make_pair(entry.type, entry.id), true).second)
                return mapReadErr;
            result.entries.push_back(std::move(entry));
        }
    }

    out = std::move(result);
    return noErr;
}

OSErr ResourceFork::Serialize(std::vector<unsigned char>& out) const
{
    // Group the entries by type, types in the order of their first entry.
    std::vector<ResType> types;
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
