#include "AppleDouble.h"

#include "FilesInternal.h"
#include "base/AtomicFile.h"
#include "base/MacErrors.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sidecars hold resource forks (thumbnails, records), never more than this.
constexpr std::size_t kMaxSidecarSize = 64u * 1024u * 1024u;

// The filler Mac OS X writes.
constexpr char kMacOSXFiller[17] = "Mac OS X        ";

// Inside the Finder info entry, Mac OS X puts 2 bytes of padding after the
// 32 Finder info bytes and then the extended-attribute header:
//   'ATTR', debug tag, total size, data start, data length (absolute file
//   offsets and sizes), 3 reserved words, flags (16), attribute count (16),
// followed by the attribute entries: offset (absolute), length, flags (16),
// name length (8), name, each entry padded to 4 bytes.
constexpr std::size_t kAttrHeaderAt = 34;
constexpr std::size_t kAttrHeaderSize = 36;
constexpr UInt32 kAttrMagic = 0x41545452; // 'ATTR'

UInt32 GetBE32(const unsigned char* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

UInt16 GetBE16(const unsigned char* p) { return UInt16((p[0] << 8) | p[1]); }

void PutBE32(unsigned char* p, UInt32 v)
{
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

void PutBE16(unsigned char* p, UInt16 v)
{
    p[0] = UInt8(v >> 8);
    p[1] = UInt8(v);
}

bool HasAttr(const std::vector<unsigned char>& finderInfo)
{
    return finderInfo.size() >= kAttrHeaderAt + kAttrHeaderSize && GetBE32(finderInfo.data() + kAttrHeaderAt) == kAttrMagic;
}

// The ATTR block's offsets are absolute file offsets. When the Finder info
// entry moves by `delta` bytes, they move with it. The block is checked
// first: when it is not consistent (an offset outside the entry), it is left
// as it was read.
void RebaseAttrBlock(std::vector<unsigned char>& entry, UInt32 oldOffset, long long delta)
{
    if (delta == 0 || !HasAttr(entry))
        return;
    const long long entryStart = oldOffset;
    const long long entryEnd = entryStart + static_cast<long long>(entry.size());
    auto inEntry = [&](long long offset, long long length) {
        return offset >= entryStart && length >= 0 && offset + length <= entryEnd;
    };
    unsigned char* header = entry.data() + kAttrHeaderAt;
    const long long totalSize = GetBE32(header + 8);
    const long long dataStart = GetBE32(header + 12);
    const long long dataLength = GetBE32(header + 16);
    const UInt16 count = GetBE16(header + 34);
    if (totalSize > entryEnd || !inEntry(dataStart, dataLength))
        return;

    std::vector<std::size_t> entryOffsets;
    std::size_t pos = kAttrHeaderAt + kAttrHeaderSize;
    for (UInt16 i = 0; i < count; ++i) {
        if (pos + 11 > entry.size())
            return;
        const UInt8 nameLength = entry[pos + 10];
        if (pos + 11 + nameLength > entry.size())
            return;
        if (!inEntry(GetBE32(entry.data() + pos), GetBE32(entry.data() + pos + 4)))
            return;
        entryOffsets.push_back(pos);
        pos += (11 + std::size_t(nameLength) + 3) & ~std::size_t(3);
    }

    PutBE32(header + 8, UInt32(totalSize + delta));
    PutBE32(header + 12, UInt32(dataStart + delta));
    for (std::size_t at : entryOffsets)
        PutBE32(entry.data() + at, UInt32(GetBE32(entry.data() + at) + delta));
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
    if (available < AppleDouble::kHeaderSize || available > fileSize)
        return false;
    if (GetBE32(bytes) != AppleDouble::kMagic || GetBE32(bytes + 4) != AppleDouble::kVersion)
        return false;
    const std::size_t count = GetBE16(bytes + 24);
    const std::size_t tableEnd = AppleDouble::kHeaderSize + count * AppleDouble::kDescriptorSize;
    if (tableEnd > available)
        return false;
    out.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* d = bytes + AppleDouble::kHeaderSize + i * AppleDouble::kDescriptorSize;
        const Descriptor descriptor { GetBE32(d), GetBE32(d + 4), GetBE32(d + 8) };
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

} // namespace

AppleDouble::AppleDouble() { std::memcpy(fFiller, kMacOSXFiller, sizeof fFiller); }

bool AppleDouble::Parse(const unsigned char* bytes, std::size_t size, AppleDouble& out)
{
    std::vector<Descriptor> descriptors;
    if (!bytes || !ReadDescriptors(bytes, size, size, descriptors))
        return false;
    AppleDouble result;
    std::memcpy(result.fFiller, bytes + 8, sizeof result.fFiller);
    for (const Descriptor& d : descriptors) {
        Entry entry;
        entry.id = d.id;
        entry.bytes.assign(bytes + d.offset, bytes + d.offset + d.length);
        entry.readOffset = d.offset;
        result.fEntries.push_back(std::move(entry));
    }
    out = std::move(result);
    return true;
}

std::vector<unsigned char> AppleDouble::Serialize() const
{
    std::vector<const Entry*> order;
    if (const Entry* fi = Find(kFinderInfoID))
        order.push_back(fi);
    for (const Entry& e : fEntries)
        if (e.id != kFinderInfoID && e.id != kResourceForkID)
            order.push_back(&e);
    if (const Entry* rsrc = Find(kResourceForkID))
        order.push_back(rsrc);

    std::size_t total = kHeaderSize + order.size() * kDescriptorSize;
    for (const Entry* e : order)
        total += e->bytes.size();
    std::vector<unsigned char> out(total, 0);
    PutBE32(out.data(), kMagic);
    PutBE32(out.data() + 4, kVersion);
    std::memcpy(out.data() + 8, fFiller, sizeof fFiller);
    PutBE16(out.data() + 24, UInt16(order.size()));

    std::size_t offset = kHeaderSize + order.size() * kDescriptorSize;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Entry& e = *order[i];
        unsigned char* d = out.data() + kHeaderSize + i * kDescriptorSize;
        PutBE32(d, e.id);
        PutBE32(d + 4, UInt32(offset));
        PutBE32(d + 8, UInt32(e.bytes.size()));
        if (e.id == kFinderInfoID && e.readOffset != 0 && e.readOffset != offset) {
            std::vector<unsigned char> moved = e.bytes;
            RebaseAttrBlock(moved, e.readOffset, static_cast<long long>(offset) - e.readOffset);
            std::copy(moved.begin(), moved.end(), out.begin() + offset);
        } else {
            std::copy(e.bytes.begin(), e.bytes.end(), out.begin() + offset);
        }
        offset += e.bytes.size();
    }
    return out;
}

bool AppleDouble::IsEmpty() const
{
    for (const Entry& e : fEntries) {
        if (e.id == kFinderInfoID) {
            if (e.bytes.size() > 32 || std::any_of(e.bytes.begin(), e.bytes.end(), [](unsigned char c) { return c != 0; }))
                return false;
        } else if (!e.bytes.empty()) {
            return false;
        }
    }
    return true;
}

void AppleDouble::GetFinderInfo(unsigned char out[32]) const
{
    std::memset(out, 0, 32);
    // An entry of length 0 (a 38-byte sidecar) has no bytes to copy.
    if (const Entry* e = Find(kFinderInfoID); e && !e->bytes.empty())
        std::memcpy(out, e->bytes.data(), std::min<std::size_t>(32, e->bytes.size()));
}

void AppleDouble::SetFinderInfo(const unsigned char in[32])
{
    Entry* e = Find(kFinderInfoID);
    if (!e) {
        fEntries.push_back(Entry { kFinderInfoID, {}, 0 });
        e = &fEntries.back();
    }
    if (e->bytes.size() < 32)
        e->bytes.resize(32, 0);
    std::memcpy(e->bytes.data(), in, 32);
}

bool AppleDouble::HasAttributeBlock() const
{
    const Entry* e = Find(kFinderInfoID);
    return e && HasAttr(e->bytes);
}

bool AppleDouble::GetFileDates(FileDates& dates) const
{
    dates = FileDates {};
    const Entry* e = Find(kFileDatesID);
    if (!e || e->bytes.size() < 16)
        return false;
    const unsigned char* p = e->bytes.data();
    dates.creation = SInt32(GetBE32(p));
    dates.modification = SInt32(GetBE32(p + 4));
    dates.backup = SInt32(GetBE32(p + 8));
    dates.access = SInt32(GetBE32(p + 12));
    return true;
}

void AppleDouble::SetFileDates(const FileDates& dates)
{
    std::vector<unsigned char> bytes(16);
    PutBE32(bytes.data(), UInt32(dates.creation));
    PutBE32(bytes.data() + 4, UInt32(dates.modification));
    PutBE32(bytes.data() + 8, UInt32(dates.backup));
    PutBE32(bytes.data() + 12, UInt32(dates.access));
    SetEntry(kFileDatesID, std::move(bytes));
}

std::string AppleDouble::GetComment() const
{
    const Entry* e = Find(kCommentID);
    return e ? std::string(e->bytes.begin(), e->bytes.end()) : std::string();
}

void AppleDouble::SetComment(std::string_view comment)
{
    if (comment.empty())
        RemoveEntry(kCommentID);
    else
        SetEntry(kCommentID, std::vector<unsigned char>(comment.begin(), comment.end()));
}

const std::vector<unsigned char>* AppleDouble::GetEntry(UInt32 id) const
{
    const Entry* e = Find(id);
    return e ? &e->bytes : nullptr;
}

void AppleDouble::SetEntry(UInt32 id, std::vector<unsigned char> bytes)
{
    if (Entry* e = Find(id)) {
        // Bytes set from outside are written as they are: an ATTR block in
        // them is not moved.
        e->bytes = std::move(bytes);
        e->readOffset = 0;
        return;
    }
    fEntries.push_back(Entry { id, std::move(bytes), 0 });
}

void AppleDouble::RemoveEntry(UInt32 id)
{
    fEntries.erase(std::remove_if(fEntries.begin(), fEntries.end(), [id](const Entry& e) { return e.id == id; }), fEntries.end());
}

std::vector<UInt32> AppleDouble::EntryIDs() const
{
    std::vector<UInt32> ids;
    for (const Entry& e : fEntries)
        ids.push_back(e.id);
    return ids;
}

AppleDouble::Entry* AppleDouble::Find(UInt32 id)
{
    for (Entry& e : fEntries)
        if (e.id == id)
            return &e;
    return nullptr;
}

const AppleDouble::Entry* AppleDouble::Find(UInt32 id) const
{
    for (const Entry& e : fEntries)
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
    std::vector<unsigned char> table(AppleDouble::kHeaderSize);
    std::vector<Descriptor> descriptors;
    bool ok = size >= table.size() && ReadExactly(fd, table.data(), table.size(), 0);
    if (ok) {
        const std::size_t tableSize = AppleDouble::kHeaderSize + GetBE16(table.data() + 24) * AppleDouble::kDescriptorSize;
        ok = tableSize <= size;
        if (ok) {
            table.resize(tableSize);
            ok = ReadExactly(fd, table.data() + AppleDouble::kHeaderSize, tableSize - AppleDouble::kHeaderSize, off_t(AppleDouble::kHeaderSize))
                && ReadDescriptors(table.data(), table.size(), size, descriptors);
        }
    }
    for (std::size_t i = 0; ok && i < descriptors.size(); ++i) {
        if (descriptors[i].id != id)
            continue;
        present = true;
        bytes.resize(std::min<std::size_t>(descriptors[i].length, maxBytes));
        ok = ReadExactly(fd, bytes.data(), bytes.size(), off_t(descriptors[i].offset));
    }
    ::close(fd);
    if (!ok) {
        bytes.clear();
        present = false;
        return ioErr;
    }
    return noErr;
}

OSErr WriteAppleDoubleFile(const std::string& sidecarPath, const AppleDouble& sidecar, unsigned mode)
{
    const std::vector<unsigned char> bytes = sidecar.Serialize();
    int error = 0;
    if (!WriteFileAtomically(sidecarPath, bytes.data(), bytes.size(), mode_t(mode), &error))
        return ErrnoToOSErr(error);
    return noErr;
}
