/*
 * Checks the bytes of a "._" file from the outside in, and stops at the first rule broken.
 * HasMacUnpackableSidecar() finds and loads the file, and IsMacUnpackableSidecar() checks the
 * header and the two descriptors. Only then are the spans they name passed to CheckAttrBlock(),
 * when there is more than the 32 bytes of Finder info, and to CheckResourceMap(). Numbers are read
 * through a Reader, a window on the bytes that notes a read past its end instead of making it, so
 * several fields can be read before one test of `bad`.
 */
#include "support/MacSidecarCheck.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace vorltest {

namespace {

using Bytes = std::vector<unsigned char>;

// Reads big-endian numbers; any read past the end sets `bad`.
struct Reader {
    // A reference, not a copy: the bytes must outlive the reader. `base` and `size` are taken as
    // given, and offsets passed to the methods count from `base`.
    const Bytes& b;
    std::size_t base { 0 };
    std::size_t size { 0 };
    bool bad { false };

    // Written as a subtraction so that a huge `n` can't wrap round: `at + n` might come out small
    // and pass.
    bool Has(std::size_t at, std::size_t n) const { return at <= size && n <= size - at; }
    std::uint32_t N(std::size_t at, std::size_t n)
    {
        // A failed read gives 0 and leaves `bad` set for good; later good reads don't clear it.
        if (!Has(at, n)) {
            bad = true;
            return 0;
        }
        // The first byte ends up highest: 0x12, 0x34 gives 0x1234. Up to 4 bytes fit the result.
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | b[base + at + i];
        return v;
    }
    std::uint32_t U8(std::size_t at) { return N(at, 1); }
    std::uint32_t U16(std::size_t at) { return N(at, 2); }
    std::uint32_t U24(std::size_t at) { return N(at, 3); }
    std::uint32_t U32(std::size_t at) { return N(at, 4); }
};

::testing::AssertionResult Fail(const std::string& why) { return ::testing::AssertionFailure() << why; }

// The classic resource fork: header, data area, map with its type list,
// reference lists and names.
::testing::AssertionResult CheckResourceMap(const Bytes& file, std::size_t at, std::size_t length)
{
    Reader fork { file, at, length };
    const std::uint32_t dataOffset = fork.U32(0), mapOffset = fork.U32(4), dataLength = fork.U32(8), mapLength = fork.U32(12);
    if (fork.bad)
        return Fail("resource fork shorter than its header");
    if (!fork.Has(dataOffset, dataLength) || !fork.Has(mapOffset, mapLength))
        return Fail("resource data or map outside the fork");
    // The type count at the usual place, offset 28, takes 2 bytes, hence 30.
    if (mapLength < 30)
        return Fail("resource map shorter than its header and type count");
    Reader map { file, at + mapOffset, mapLength };
    const std::uint32_t typeList = map.U16(24), nameList = map.U16(26);
    // A name list that starts right at the end of the map is allowed, as a map without names has
    // nothing there.
    if (!map.Has(typeList, 2) || nameList > mapLength)
        return Fail("resource type or name list outside the map");
    // The count is stored less one. The mask turns a stored 0xFFFF into 0 types, an empty map,
    // instead of 65536.
    const std::uint32_t types = (map.U16(typeList) + 1) & 0xFFFF;
    for (std::uint32_t t = 0; t < types; ++t) {
        // Entries of 8 bytes follow the 2 byte count: type 1 of a list at 28 is at 28 + 2 + 8 =
        // 38.
        const std::size_t entry = typeList + 2 + 8 * t;
        const std::uint32_t refs = map.U16(entry + 4) + 1;
        // Reference lists are located from the start of the type list, not of the map.
        const std::size_t refList = typeList + map.U16(entry + 6);
        for (std::uint32_t r = 0; r < refs && !map.bad; ++r) {
            const std::size_t ref = refList + 12 * r;
            const std::uint32_t name = map.U16(ref + 2);
            const std::uint32_t data = map.U24(ref + 5);
            // 0xFFFF marks a resource without a name. Otherwise a length byte is followed by that
            // many characters, and both must lie in the map.
            if (name != 0xFFFF) {
                const std::size_t nameAt = nameList + name;
                if (!map.Has(nameAt, 1) || !map.Has(nameAt + 1, map.U8(nameAt)))
                    return Fail("resource name outside the map");
            }
            Reader area { file, at + dataOffset, dataLength };
            // Each resource starts with its own 4 byte length, and its offset counts from the data
            // area.
            const std::uint32_t size = area.U32(data);
            if (area.bad || !area.Has(data + 4, size))
                return Fail("resource data outside the data area");
        }
        // Reads past the map gave zeros and ended the inner loop; this turns them into a failure
        // before the next type is looked at.
        if (map.bad)
            return Fail("resource type or reference list outside the map");
    }
    return ::testing::AssertionSuccess();
}

// The ATTR block after the 32 Finder info bytes. Offsets are absolute.
::testing::AssertionResult CheckAttrBlock(const Bytes& file, std::size_t infoAt, std::size_t infoLength)
{
    Reader info { file, infoAt, infoLength };
    if (info.U32(34) != 0x41545452 || info.bad)
        return Fail("bytes after the Finder info are not an ATTR block");
    const std::uint32_t total = info.U32(42), dataStart = info.U32(46), dataLength = info.U32(50);
    const std::uint32_t count = info.U16(68);
    // The total is an absolute end, like the other offsets: an entry at 50 with 120 bytes needs a
    // total of 170.
    if (total != infoAt + infoLength)
        return Fail("ATTR total size is not the end of the Finder info entry");
    // The fixed part ends at byte 70, where the entries start. `dataStart` is known not to pass
    // `total` before it is subtracted.
    if (dataStart < infoAt + 70 || dataStart > total || dataLength > total - dataStart)
        return Fail("ATTR data area outside the block");
    std::size_t entry = 70;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = info.U32(entry), length = info.U32(entry + 4);
        const std::uint32_t nameLength = info.U8(entry + 10);
        if (info.bad || infoAt + entry + 11 + nameLength > dataStart)
            return Fail("ATTR entry " + std::to_string(i) + " runs into the data area");
        // The test above puts the whole name before the data area, so this index stays inside the
        // block. The stored length includes the closing NUL, so 0 is no valid length.
        if (nameLength == 0 || file[infoAt + entry + 11 + nameLength - 1] != 0)
            return Fail("ATTR entry " + std::to_string(i) + " has no NUL-terminated name");
        if (offset < dataStart || offset > dataStart + dataLength || length > dataStart + dataLength - offset)
            return Fail("ATTR value " + std::to_string(i) + " outside the data area");
        // A name of 6 bytes makes 17, rounded up to 20.
        entry += (11 + nameLength + 3) & ~std::size_t(3); // entries padded to 4 bytes
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult IsMacUnpackableSidecar(const Bytes& bytes)
{
    Reader file { bytes, 0, bytes.size() };
    if (file.U32(0) != 0x00051607 || file.U32(4) != 0x00020000 || file.bad)
        return Fail("not an AppleDouble version 2 header");
    const std::uint32_t count = file.U16(24);
    if (count != 2)
        return Fail("the file has " + std::to_string(count) + " entries, not 2");
    const std::uint32_t firstID = file.U32(26), infoAt = file.U32(30), infoLength = file.U32(34);
    const std::uint32_t secondID = file.U32(38), forkAt = file.U32(42), forkLength = file.U32(46);
    if (file.bad)
        return Fail("descriptor table cut short");
    if (firstID != 9 || infoAt != 0x32 || infoLength < 32)
        return Fail("the first entry is not Finder info at 0x32 with at least 32 bytes");
    if (secondID != 2)
        return Fail("the second entry is not the resource fork");
    if (forkAt < infoAt + infoLength || !file.Has(forkAt, forkLength) || forkAt + forkLength != bytes.size())
        return Fail("the resource fork does not run to the end of the file after the Finder info");
    // Exactly 32 bytes are plain Finder info, with no block to check.
    if (infoLength > 32) {
        const ::testing::AssertionResult attr = CheckAttrBlock(bytes, infoAt, infoLength);
        if (!attr)
            return attr;
    }
    return CheckResourceMap(bytes, forkAt, forkLength);
}

::testing::AssertionResult HasMacUnpackableSidecar(const std::string& itemPath)
{
    // "folder/a.txt" becomes "folder/._a.txt"; a bare name gets the prefix alone.
    const std::size_t slash = itemPath.rfind('/');
    const std::string sidecar = slash == std::string::npos ? "._" + itemPath
                                                            : itemPath.substr(0, slash + 1) + "._" + itemPath.substr(slash + 1);
    std::ifstream in(sidecar, std::ios::binary);
    if (!in)
        return Fail("no sidecar " + sidecar);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::testing::AssertionResult result = IsMacUnpackableSidecar(bytes);
    if (!result)
        result << " (" << sidecar << ")";
    return result;
}

} // namespace vorltest
