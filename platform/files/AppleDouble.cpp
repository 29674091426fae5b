#include "AppleDouble.h"

#include "FilesInternal.h"
#include "ResourceFork.h"
#include "base/AtomicFile.h"
#include "base/ByteReader.h"
#include "base/MacErrors.h"
#include "base/MacRoman.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sidecars hold resource forks (thumbnails, records), never more than this.
constexpr std::size_t kMaxSidecarSize = 64u * 1024u * 1024u;

// The filler Mac OS X writes.
constexpr char kMacOSXFiller[17] = "Mac OS X        ";

// The ATTR block inside the Finder info entry (offsets from the entry's
// start): 2 bytes of padding after the Finder info, then the header.
constexpr std::size_t kAttrHeaderAt = AppleDouble::kFinderInfoSize + 2;
constexpr std::size_t kAttrHeaderSize = 36;
constexpr std::size_t kAttrEntriesAt = kAttrHeaderAt + kAttrHeaderSize;
constexpr std::size_t kAttrEntryFixedSize = 11; // offset, length, flags, name length
constexpr UInt32 kAttrMagic = 0x41545452;      // 'ATTR'

// A Finder comment is a short text; a larger value is not one.
constexpr std::size_t kMaxCommentPlistSize = 64u * 1024u;

// Attribute entries are padded to 4 bytes; the first starts at file offset
// 0x78 (aligned), so every one does.
constexpr std::size_t AlignTo4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The header fields of an ATTR block that are not recomputed when the
// attributes change.
struct AttrHeader {
    UInt32 debugTag { 0 };
    unsigned char reserved[12] {};
    UInt16 flags { 0 };
};

// An ATTR block as it stands in a Finder info entry, before it is placed in
// a file: its offsets are absolute, so whether it can be followed depends
// on where the entry lies.
struct AttrBlock {
    struct Item {
        std::size_t place { 0 }; // of the attribute entry, from the entry's start
        UInt32 offset { 0 };
        UInt32 length { 0 };
        UInt16 flags { 0 };
        std::span<const unsigned char> name;
    };
    enum Kind { kNone, kBlock, kBroken };
    Kind kind { kNone };
    AttrHeader header;
    std::vector<Item> items;
    // The entry offsets at which every offset of the block (total size,
    // data area, values) lies inside the entry; empty when lowest > highest.
    SInt64 lowest { 0 };
    SInt64 highest { 0 };

    bool FollowsAt(std::size_t entryOffset) const
    {
        return kind == kNone || (kind == kBlock && SInt64(entryOffset) >= lowest && SInt64(entryOffset) <= highest);
    }
};

// Reads the bytes after the 32 Finder info bytes of a Finder info entry:
// none when they are all zero (or absent), a block when they hold an ATTR
// header and attribute entries that lie inside the entry, broken otherwise.
AttrBlock ReadAttrBlock(const std::vector<unsigned char>& entry)
{
    AttrBlock result;
    if (entry.size() <= AppleDouble::kFinderInfoSize
        || std::all_of(entry.begin() + AppleDouble::kFinderInfoSize, entry.end(), [](unsigned char c) { return c == 0; }))
        return result;
    result.kind = AttrBlock::kBroken;
    const ByteReader block(entry.data(), entry.size());
    UInt32 magic = 0, totalSize = 0, dataStart = 0, dataLength = 0;
    UInt16 count = 0;
    if (!block.u32be_at(kAttrHeaderAt, magic) || magic != kAttrMagic)
        return result;
    block.u32be_at(kAttrHeaderAt + 4, result.header.debugTag);
    block.u32be_at(kAttrHeaderAt + 8, totalSize);
    block.u32be_at(kAttrHeaderAt + 12, dataStart);
    block.u32be_at(kAttrHeaderAt + 16, dataLength);
    block.bytes_at(kAttrHeaderAt + 20, result.header.reserved, sizeof result.header.reserved);
    block.u16be_at(kAttrHeaderAt + 32, result.header.flags);
    block.u16be_at(kAttrHeaderAt + 34, count);
    if (block.failed())
        return result;

    // Each absolute offset with its length must lie inside the entry:
    // entryOffset <= offset and offset - entryOffset + length <= size. The
    // total size is an offset too (the end of the block).
    const SInt64 size = SInt64(entry.size());
    result.lowest = SInt64(totalSize) - size;
    result.highest = totalSize;
    auto inside = [&](UInt32 offset, UInt32 length) {
        result.lowest = std::max(result.lowest, SInt64(offset) + SInt64(length) - size);
        result.highest = std::min(result.highest, SInt64(offset));
    };
    inside(dataStart, dataLength);

    std::size_t pos = kAttrEntriesAt;
    for (UInt16 i = 0; i < count; ++i) {
        AttrBlock::Item item;
        UInt8 nameLength = 0;
        item.place = pos;
        if (!block.u32be_at(pos, item.offset) || !block.u32be_at(pos + 4, item.length) || !block.u16be_at(pos + 8, item.flags)
            || !block.u8_at(pos + 10, nameLength) || !block.span_at(pos + kAttrEntryFixedSize, nameLength, item.name))
            return result;
        inside(item.offset, item.length);
        result.items.push_back(item);
        pos += AlignTo4(kAttrEntryFixedSize + nameLength);
    }
    result.lowest = std::max<SInt64>(result.lowest, 0);
    result.kind = AttrBlock::kBlock;
    return result;
}

// Follows the ATTR block of a Finder info entry that lies at `entryOffset`
// in its file. True, with the header, the attributes and the places of
// their entries (from the entry's start), when the block is well formed or
// there is none (nothing but zero bytes after the Finder info); false when
// the bytes after the Finder info are anything else. Every offset must lie
// inside the entry.
bool WalkAttrBlock(const std::vector<unsigned char>& entry, std::size_t entryOffset, AttrHeader* header,
                   std::vector<AppleDouble::Attribute>* attributes, std::vector<std::size_t>* entryPlaces)
{
    const AttrBlock block = ReadAttrBlock(entry);
    if (!block.FollowsAt(entryOffset))
        return false;
    if (header)
        *header = block.header;
    for (const AttrBlock::Item& item : block.items) {
        if (attributes) {
            AppleDouble::Attribute attribute;
            const auto end = std::find(item.name.begin(), item.name.end(), 0);
            attribute.name.assign(item.name.begin(), end);
            attribute.flags = item.flags;
            const std::size_t valueAt = item.offset - entryOffset;
            attribute.value.assign(entry.begin() + long(valueAt), entry.begin() + long(valueAt + item.length));
            attributes->push_back(std::move(attribute));
        }
        if (entryPlaces)
            entryPlaces->push_back(item.place);
    }
    return true;
}

// The ATTR block's offsets are absolute file offsets: when the Finder info
// entry moves from `oldOffset` to `newOffset`, they move with it. A block
// that cannot be followed is left as it was.
void RebaseAttrBlock(std::vector<unsigned char>& entry, std::size_t oldOffset, std::size_t newOffset)
{
    std::vector<std::size_t> places;
    if (oldOffset == newOffset || entry.size() < kAttrEntriesAt || !WalkAttrBlock(entry, oldOffset, nullptr, nullptr, &places))
        return;
    auto move = [&](std::size_t at) {
        const UInt32 value = ReadBE32(entry.data() + at);
        WriteBE32(entry.data() + at, UInt32(value - oldOffset + newOffset));
    };
    if (ReadBE32(entry.data() + kAttrHeaderAt) != kAttrMagic)
        return;
    move(kAttrHeaderAt + 8);
    move(kAttrHeaderAt + 12);
    for (std::size_t at : places)
        move(at);
}

// Where a Finder info entry whose ATTR block cannot be followed goes in a
// file whose entries start at `first`: there, unless the block's offsets
// happen to fit the entry at that place, in which case just past the last
// place where they do, so that it still cannot be followed and reads as it
// did. The bytes in between belong to no entry.
std::size_t PlaceForBrokenBlock(const std::vector<unsigned char>& entry, std::size_t first)
{
    const AttrBlock block = ReadAttrBlock(entry);
    if (block.kind != AttrBlock::kBlock || !block.FollowsAt(first))
        return first;
    return std::size_t(block.highest) + 1;
}

// The bytes an attribute's name takes in its entry, the NUL counted: at
// most 255, the length being one byte. A name read from a file may fill
// those 255 bytes without a NUL; it is written back the same way.
std::size_t StoredNameLength(const std::string& name) { return std::min<std::size_t>(name.size() + 1, 255); }

// At most this many attributes: the count is 16 bits.
constexpr std::size_t kMaxAttributes = 0xFFFF;

// The Finder info entry with a new ATTR block laid out as Mac OS X lays it
// out, at kFinderInfoOffset: the entries right after the header, the values
// after the entries, one after the other. No attributes: no block.
std::vector<unsigned char> BuildFinderInfoEntry(const unsigned char finderInfo[32], const AttrHeader& header,
                                                const std::vector<AppleDouble::Attribute>& attributes)
{
    std::vector<unsigned char> entry(finderInfo, finderInfo + AppleDouble::kFinderInfoSize);
    if (attributes.empty())
        return entry;
    std::size_t entriesEnd = kAttrEntriesAt;
    std::size_t valuesLength = 0;
    for (const AppleDouble::Attribute& a : attributes) {
        entriesEnd += AlignTo4(kAttrEntryFixedSize + StoredNameLength(a.name));
        valuesLength += a.value.size();
    }
    const std::size_t base = AppleDouble::kFinderInfoOffset;
    entry.resize(entriesEnd + valuesLength, 0);
    unsigned char* h = entry.data() + kAttrHeaderAt;
    WriteBE32(h, kAttrMagic);
    WriteBE32(h + 4, header.debugTag);
    WriteBE32(h + 8, UInt32(base + entry.size()));
    WriteBE32(h + 12, UInt32(base + entriesEnd));
    WriteBE32(h + 16, UInt32(valuesLength));
    std::memcpy(h + 20, header.reserved, sizeof header.reserved);
    WriteBE16(h + 32, header.flags);
    WriteBE16(h + 34, UInt16(attributes.size()));

    std::size_t pos = kAttrEntriesAt;
    std::size_t valueAt = entriesEnd;
    for (const AppleDouble::Attribute& a : attributes) {
        WriteBE32(entry.data() + pos, UInt32(base + valueAt));
        WriteBE32(entry.data() + pos + 4, UInt32(a.value.size()));
        WriteBE16(entry.data() + pos + 8, a.flags);
        const std::size_t nameLength = StoredNameLength(a.name);
        entry[pos + 10] = UInt8(nameLength);
        // The NUL, when there is room for one, is already there.
        std::copy_n(a.name.begin(), std::min(a.name.size(), nameLength), entry.begin() + long(pos + kAttrEntryFixedSize));
        std::copy(a.value.begin(), a.value.end(), entry.begin() + long(valueAt));
        pos += AlignTo4(kAttrEntryFixedSize + nameLength);
        valueAt += a.value.size();
    }
    return entry;
}

// Attribute names are at most 254 bytes (the length byte counts the NUL)
// and hold no NUL.
bool ValidAttributeName(std::string_view name)
{
    return !name.empty() && name.size() <= 254 && name.find('\0') == std::string_view::npos;
}

// The Finder comment attribute's value: a binary property list of one string.
std::vector<unsigned char> CommentPlist(std::string_view macRoman)
{
    const std::string utf8 = MacRomanToUtf8(macRoman);
    plist_t node = plist_new_string(utf8.c_str());
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    plist_free(node);
    std::vector<unsigned char> value;
    if (bin)
        value.assign(bin, bin + length);
    plist_to_bin_free(bin);
    return value;
}

std::string CommentFromPlist(const std::vector<unsigned char>& value)
{
    if (value.empty() || value.size() > kMaxCommentPlistSize
        || !plist_is_binary(reinterpret_cast<const char*>(value.data()), uint32_t(value.size())))
        return {};
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(value.data()), uint32_t(value.size()), &node);
    std::string text;
    if (node && plist_get_node_type(node) == PLIST_STRING) {
        char* utf8 = nullptr;
        plist_get_string_val(node, &utf8);
        if (utf8)
            text = Utf8ToMacRoman(utf8);
        std::free(utf8);
    }
    if (node)
        plist_free(node);
    return text;
}

std::vector<unsigned char> DatesBytes(const AppleDouble::FileDates& dates)
{
    std::vector<unsigned char> bytes(16);
    WriteBE32(bytes.data(), UInt32(dates.creation));
    WriteBE32(bytes.data() + 4, UInt32(dates.modification));
    WriteBE32(bytes.data() + 8, UInt32(dates.backup));
    WriteBE32(bytes.data() + 12, UInt32(dates.access));
    return bytes;
}

struct Descriptor {
    UInt32 id { 0 };
    UInt32 offset { 0 };
    UInt32 length { 0 };
};

// Checks the header and the descriptor table of a sidecar of `fileSize`
// bytes, whose first `available` bytes are at hand (at least the table):
// magic and version, the table inside the file, ids neither 0 nor repeated,
// every entry inside the file and none over the header or the table.
bool ReadDescriptors(const unsigned char* bytes, std::size_t available, std::size_t fileSize, std::vector<Descriptor>& out)
{
    if (available > fileSize)
        return false;
    ByteReader table(bytes, available);
    UInt32 magic = 0, version = 0;
    UInt16 count = 0;
    if (!table.u32be_at(0, magic) || !table.u32be_at(4, version) || !table.u16be_at(24, count))
        return false;
    if (magic != AppleDouble::kMagic || version != AppleDouble::kVersion)
        return false;
    const std::size_t tableEnd = AppleDouble::kHeaderSize + std::size_t(count) * AppleDouble::kDescriptorSize;
    if (!table.seek(AppleDouble::kHeaderSize))
        return false;
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Descriptor descriptor;
        if (!table.read_u32be(descriptor.id) || !table.read_u32be(descriptor.offset) || !table.read_u32be(descriptor.length))
            return false;
        if (descriptor.id == 0)
            return false;
        for (const Descriptor& seen : out)
            if (seen.id == descriptor.id)
                return false;
        if (std::size_t(descriptor.offset) > fileSize || std::size_t(descriptor.length) > fileSize - descriptor.offset)
            return false;
        if (descriptor.length > 0 && descriptor.offset < tableEnd)
            return false;
        out.push_back(descriptor);
    }
    return true;
}

// Reads exactly `count` bytes at `offset`.
bool ReadExactly(int fd, unsigned char* buffer, std::size_t count, off_t offset)
{
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, buffer + got, count - got, offset + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// Opens a sidecar for reading: a plain file of our own (a symbolic link in
// its place is not followed) of reasonable size. -1 with `err` set when not.
int OpenSidecar(const std::string& path, std::size_t& size, OSErr& err)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        err = errno == ENOENT ? OSErr(fnfErr) : OSErr(ioErr);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::size_t(st.st_size) > kMaxSidecarSize) {
        ::close(fd);
        err = ioErr;
        return -1;
    }
    size = std::size_t(st.st_size);
    err = noErr;
    return fd;
}

// Reads and checks the header and descriptor table of an open sidecar.
bool ReadTable(int fd, std::size_t size, std::vector<Descriptor>& descriptors)
{
    std::vector<unsigned char> table(AppleDouble::kHeaderSize);
    if (size < table.size() || !ReadExactly(fd, table.data(), table.size(), 0))
        return false;
    const std::size_t count = ByteReader(table.data(), table.size()).get_u16be(24);
    const std::size_t tableSize = AppleDouble::kHeaderSize + count * AppleDouble::kDescriptorSize;
    if (tableSize > size)
        return false;
    table.resize(tableSize);
    return ReadExactly(fd, table.data() + AppleDouble::kHeaderSize, tableSize - AppleDouble::kHeaderSize, off_t(AppleDouble::kHeaderSize))
        && ReadDescriptors(table.data(), table.size(), size, descriptors);
}

} // namespace

AppleDouble AppleDouble::FromEntries(std::vector<RawEntry> entries, bool forkLoaded)
{
    AppleDouble result;
    result.fForkLoaded = forkLoaded;
    for (RawEntry& raw : entries) {
        if (raw.id == kFinderInfoID) {
            result.fFinderInfo = std::move(raw.bytes);
            if (result.fFinderInfo.size() < kFinderInfoSize)
                result.fFinderInfo.resize(kFinderInfoSize, 0);
            // A block that cannot be followed where it lies keeps that
            // place as its reference, so that it reads as it did.
            if (WalkAttrBlock(result.fFinderInfo, raw.offset, nullptr, nullptr, nullptr))
                RebaseAttrBlock(result.fFinderInfo, raw.offset, kFinderInfoOffset);
            else
                result.fFinderInfoAt = raw.offset;
        } else if (raw.id == kResourceForkID) {
            if (!ResourceFork::IsBlankImage(raw.bytes.data(), raw.bytes.size()))
                result.fResourceFork = std::move(raw.bytes);
        } else {
            result.fOtherEntries.push_back(Entry { raw.id, std::move(raw.bytes) });
        }
    }
    result.TakeEntriesIntoAttributes();
    return result;
}

bool AppleDouble::Parse(const unsigned char* bytes, std::size_t size, AppleDouble& out)
{
    std::vector<Descriptor> descriptors;
    if (!bytes || !ReadDescriptors(bytes, size, size, descriptors))
        return false;
    std::vector<RawEntry> entries;
    for (const Descriptor& d : descriptors)
        entries.push_back(RawEntry { d.id, d.offset, std::vector<unsigned char>(bytes + d.offset, bytes + d.offset + d.length) });
    out = FromEntries(std::move(entries), true);
    return true;
}

// Entries of older sidecars become attributes: the comment as the Finder
// comment, the dates as ours, any other entry under its id. An attribute
// already there wins over the entry (it is what the Mac shows and edits).
void AppleDouble::TakeEntriesIntoAttributes()
{
    if (fOtherEntries.empty() || !AttributesWritable())
        return;
    std::vector<Attribute> attributes = Attributes();
    if (attributes.size() + fOtherEntries.size() > kMaxAttributes)
        return;
    auto has = [&](const std::string& name) {
        return std::any_of(attributes.begin(), attributes.end(), [&](const Attribute& a) { return a.name == name; });
    };
    for (Entry& e : fOtherEntries) {
        std::string name;
        std::vector<unsigned char> value;
        if (e.id == kCommentID) {
            if (e.bytes.empty())
                continue;
            name = kFinderCommentAttribute;
            value = CommentPlist(std::string_view(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size()));
        } else if (e.id == kFileDatesID) {
            name = kFileDatesAttribute;
            value = std::move(e.bytes);
        } else {
            name = kEntryAttributePrefix + std::to_string(e.id);
            value = std::move(e.bytes);
        }
        if (!has(name))
            attributes.push_back(Attribute { name, 0, std::move(value) });
    }
    fOtherEntries.clear();
    WriteAttributes(attributes);
}

std::vector<unsigned char> AppleDouble::Serialize() const
{
    std::vector<unsigned char> finderInfo = fFinderInfo;
    if (finderInfo.size() < kFinderInfoSize)
        finderInfo.resize(kFinderInfoSize, 0);
    const std::vector<unsigned char> blank = fResourceFork.empty() ? ResourceFork::BlankImage() : std::vector<unsigned char>();
    const std::vector<unsigned char>& fork = fResourceFork.empty() ? blank : fResourceFork;

    struct Part {
        UInt32 id;
        const std::vector<unsigned char>* bytes;
    };
    std::vector<Part> parts { { kFinderInfoID, &finderInfo } };
    for (const Entry& e : fOtherEntries)
        parts.push_back({ e.id, &e.bytes });
    parts.push_back({ kResourceForkID, &fork });

    // The Finder info comes first: at 0x32 when the resource fork is the
    // only other entry. Its ATTR block moves with it; one that cannot be
    // followed stays as it is, at a place where it still cannot be.
    const std::size_t tableEnd = kHeaderSize + parts.size() * kDescriptorSize;
    std::size_t first = tableEnd;
    if (AttributesWritable())
        RebaseAttrBlock(finderInfo, fFinderInfoAt, tableEnd);
    else
        first = PlaceForBrokenBlock(finderInfo, tableEnd);
    std::size_t total = first;
    for (const Part& p : parts)
        total += p.bytes->size();
    std::vector<unsigned char> out(total, 0);
    WriteBE32(out.data(), kMagic);
    WriteBE32(out.data() + 4, kVersion);
    std::memcpy(out.data() + 8, kMacOSXFiller, 16);
    WriteBE16(out.data() + 24, UInt16(parts.size()));
    std::size_t offset = first;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        unsigned char* d = out.data() + kHeaderSize + i * kDescriptorSize;
        WriteBE32(d, parts[i].id);
        WriteBE32(d + 4, UInt32(offset));
        WriteBE32(d + 8, UInt32(parts[i].bytes->size()));
        std::copy(parts[i].bytes->begin(), parts[i].bytes->end(), out.begin() + long(offset));
        offset += parts[i].bytes->size();
    }
    return out;
}

bool AppleDouble::IsEmpty() const
{
    if (fFinderInfo.size() > kFinderInfoSize || std::any_of(fFinderInfo.begin(), fFinderInfo.end(), [](unsigned char c) { return c != 0; }))
        return false;
    if (!fResourceFork.empty())
        return false;
    return std::all_of(fOtherEntries.begin(), fOtherEntries.end(), [](const Entry& e) { return e.bytes.empty(); });
}

void AppleDouble::GetFinderInfo(unsigned char out[32]) const
{
    std::memset(out, 0, kFinderInfoSize);
    // An entry of length 0 has no bytes (and no buffer) to copy.
    if (!fFinderInfo.empty())
        std::memcpy(out, fFinderInfo.data(), std::min(kFinderInfoSize, fFinderInfo.size()));
}

void AppleDouble::SetFinderInfo(const unsigned char in[32])
{
    if (fFinderInfo.size() < kFinderInfoSize)
        fFinderInfo.resize(kFinderInfoSize, 0);
    std::memcpy(fFinderInfo.data(), in, kFinderInfoSize);
}

bool AppleDouble::HasAttributeBlock() const
{
    return fFinderInfo.size() >= kAttrEntriesAt && ReadBE32(fFinderInfo.data() + kAttrHeaderAt) == kAttrMagic;
}

bool AppleDouble::AttributesWritable() const
{
    return WalkAttrBlock(fFinderInfo, fFinderInfoAt, nullptr, nullptr, nullptr);
}

std::vector<AppleDouble::Attribute> AppleDouble::Attributes() const
{
    std::vector<Attribute> attributes;
    if (!WalkAttrBlock(fFinderInfo, fFinderInfoAt, nullptr, &attributes, nullptr))
        attributes.clear();
    return attributes;
}

bool AppleDouble::GetAttribute(std::string_view name, std::vector<unsigned char>& value) const
{
    value.clear();
    for (Attribute& a : Attributes()) {
        if (a.name == name) {
            value = std::move(a.value);
            return true;
        }
    }
    return false;
}

void AppleDouble::WriteAttributes(const std::vector<Attribute>& attributes)
{
    AttrHeader header;
    WalkAttrBlock(fFinderInfo, fFinderInfoAt, &header, nullptr, nullptr);
    unsigned char finderInfo[kFinderInfoSize];
    GetFinderInfo(finderInfo);
    fFinderInfo = BuildFinderInfoEntry(finderInfo, header, attributes);
    fFinderInfoAt = kFinderInfoOffset;
}

bool AppleDouble::SetAttribute(std::string_view name, std::vector<unsigned char> value)
{
    if (!ValidAttributeName(name) || !AttributesWritable())
        return false;
    std::vector<Attribute> attributes = Attributes();
    auto it = std::find_if(attributes.begin(), attributes.end(), [&](const Attribute& a) { return a.name == name; });
    if (it != attributes.end()) {
        if (it->value == value)
            return true; // unchanged: the block stays byte for byte
        it->value = std::move(value);
    } else {
        if (attributes.size() >= kMaxAttributes)
            return false;
        attributes.push_back(Attribute { std::string(name), 0, std::move(value) });
    }
    WriteAttributes(attributes);
    return true;
}

bool AppleDouble::RemoveAttribute(std::string_view name)
{
    if (!AttributesWritable())
        return false;
    std::vector<Attribute> attributes = Attributes();
    const auto end = std::remove_if(attributes.begin(), attributes.end(), [&](const Attribute& a) { return a.name == name; });
    if (end == attributes.end())
        return true;
    attributes.erase(end, attributes.end());
    WriteAttributes(attributes);
    return true;
}

bool AppleDouble::GetFileDates(FileDates& dates) const
{
    dates = FileDates {};
    std::vector<unsigned char> bytes;
    if (!GetAttribute(kFileDatesAttribute, bytes)) {
        const Entry* e = Find(kFileDatesID);
        if (!e)
            return false;
        bytes = e->bytes;
    }
    ByteReader reader(bytes.data(), bytes.size());
    FileDates read;
    if (!reader.read_s32be(read.creation) || !reader.read_s32be(read.modification) || !reader.read_s32be(read.backup)
        || !reader.read_s32be(read.access))
        return false;
    dates = read;
    return true;
}

bool AppleDouble::SetFileDates(const FileDates& dates)
{
    if (!SetAttribute(kFileDatesAttribute, DatesBytes(dates)))
        return false;
    RemoveEntry(kFileDatesID);
    return true;
}

std::string AppleDouble::GetComment() const
{
    std::vector<unsigned char> value;
    if (GetAttribute(kFinderCommentAttribute, value))
        return CommentFromPlist(value);
    const Entry* e = Find(kCommentID);
    return e ? std::string(e->bytes.begin(), e->bytes.end()) : std::string();
}

bool AppleDouble::SetComment(std::string_view macRomanComment)
{
    const bool done = macRomanComment.empty() ? RemoveAttribute(kFinderCommentAttribute)
                                              : SetAttribute(kFinderCommentAttribute, CommentPlist(macRomanComment));
    if (done)
        RemoveEntry(kCommentID);
    return done;
}

const std::vector<unsigned char>* AppleDouble::GetEntry(UInt32 id) const
{
    if (id == kFinderInfoID)
        return fFinderInfo.empty() ? nullptr : &fFinderInfo;
    if (id == kResourceForkID)
        return fResourceFork.empty() ? nullptr : &fResourceFork;
    const Entry* e = Find(id);
    return e ? &e->bytes : nullptr;
}

void AppleDouble::SetEntry(UInt32 id, std::vector<unsigned char> bytes)
{
    if (id == kFinderInfoID) {
        // Bytes set from outside are taken as laid out at kFinderInfoOffset.
        fFinderInfo = std::move(bytes);
        fFinderInfoAt = kFinderInfoOffset;
        TakeEntriesIntoAttributes();
        return;
    }
    if (id == kResourceForkID) {
        fResourceFork = ResourceFork::IsBlankImage(bytes.data(), bytes.size()) ? std::vector<unsigned char>() : std::move(bytes);
        fForkLoaded = true;
        return;
    }
    if (Entry* e = Find(id))
        e->bytes = std::move(bytes);
    else
        fOtherEntries.push_back(Entry { id, std::move(bytes) });
    TakeEntriesIntoAttributes();
}

void AppleDouble::RemoveEntry(UInt32 id)
{
    if (id == kFinderInfoID) {
        fFinderInfo.clear();
        fFinderInfoAt = kFinderInfoOffset;
        TakeEntriesIntoAttributes();
        return;
    }
    if (id == kResourceForkID) {
        fResourceFork.clear();
        fForkLoaded = true;
        return;
    }
    fOtherEntries.erase(std::remove_if(fOtherEntries.begin(), fOtherEntries.end(), [id](const Entry& e) { return e.id == id; }),
                        fOtherEntries.end());
}

AppleDouble::Entry* AppleDouble::Find(UInt32 id)
{
    for (Entry& e : fOtherEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

const AppleDouble::Entry* AppleDouble::Find(UInt32 id) const
{
    for (const Entry& e : fOtherEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

OSErr ReadAppleDoubleFile(const std::string& sidecarPath, AppleDouble& out)
{
    std::size_t size = 0;
    OSErr err = noErr;
    const int fd = OpenSidecar(sidecarPath, size, err);
    if (fd < 0)
        return err;
    std::vector<unsigned char> bytes(size);
    const bool read = ReadExactly(fd, bytes.data(), size, 0);
    ::close(fd);
    if (!read)
        return ioErr;
    return AppleDouble::Parse(bytes.data(), bytes.size(), out) ? noErr : ioErr;
}

OSErr ReadAppleDoubleMetadata(const std::string& sidecarPath, AppleDouble& out)
{
    std::size_t size = 0;
    OSErr err = noErr;
    const int fd = OpenSidecar(sidecarPath, size, err);
    if (fd < 0)
        return err;
    std::vector<Descriptor> descriptors;
    bool ok = ReadTable(fd, size, descriptors);
    std::vector<AppleDouble::RawEntry> entries;
    for (std::size_t i = 0; ok && i < descriptors.size(); ++i) {
        const Descriptor& d = descriptors[i];
        if (d.id == AppleDouble::kResourceForkID)
            continue;
        entries.push_back(AppleDouble::RawEntry { d.id, d.offset, std::vector<unsigned char>(d.length) });
        ok = ReadExactly(fd, entries.back().bytes.data(), d.length, off_t(d.offset));
    }
    ::close(fd);
    if (!ok)
        return ioErr;
    out = AppleDouble::FromEntries(std::move(entries), false);
    return noErr;
}

OSErr ReadAppleDoubleEntry(const std::string& sidecarPath, UInt32 id, std::vector<unsigned char>& bytes, bool& present,
                           std::size_t maxBytes)
{
    bytes.clear();
    present = false;
    std::size_t size = 0;
    OSErr err = noErr;
    const int fd = OpenSidecar(sidecarPath, size, err);
    if (fd < 0)
        return err;
    std::vector<Descriptor> descriptors;
    bool ok = ReadTable(fd, size, descriptors);
    bool noFork = false;
    for (std::size_t i = 0; ok && i < descriptors.size(); ++i) {
        const Descriptor& d = descriptors[i];
        if (d.id != id)
            continue;
        present = true;
        // The resource fork is judged whole, as Parse judges it: an empty
        // fork and the blank one of a file without resources are none, also
        // when fewer bytes are asked for.
        const bool wholeFork = id == AppleDouble::kResourceForkID && d.length <= ResourceFork::BlankImage().size();
        bytes.resize(wholeFork ? std::size_t(d.length) : std::min<std::size_t>(d.length, maxBytes));
        ok = ReadExactly(fd, bytes.data(), bytes.size(), off_t(d.offset));
        if (ok && wholeFork) {
            noFork = bytes.empty() || ResourceFork::IsBlankImage(bytes.data(), bytes.size());
            if (bytes.size() > maxBytes)
                bytes.resize(maxBytes);
        }
    }
    ::close(fd);
    if (!ok || noFork) {
        bytes.clear();
        present = false;
        return ok ? noErr : ioErr;
    }
    return noErr;
}

OSErr WriteAppleDoubleFile(const std::string& sidecarPath, const AppleDouble& sidecar, unsigned mode)
{
    if (!sidecar.ResourceForkLoaded())
        return paramErr; // read without its fork: writing it would lose the fork
    const std::vector<unsigned char> bytes = sidecar.Serialize();
    int error = 0;
    if (!WriteFileAtomically(sidecarPath, bytes.data(), bytes.size(), mode_t(mode), &error))
        return ErrnoToOSErr(error);
    return noErr;
}
