// The resource-fork format: the bytes written against a fork laid out by
// hand, reading it back, and damaged forks that must give an error.

#include "files/ResourceFork.h"

#include "RsrcTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using rsrctest::Bytes;
using rsrctest::GoldenFork;
using vorltest::ToHex;

namespace {

// The same two resources that GoldenFork lays out by hand, in the same order. One has a name and a
// positive number, the other no name, a negative number and an attribute, so both variants of each
// field get written.
ResourceFork TwoResources()
{
    ResourceFork fork;
    fork.entries.push_back(ResourceForkEntry { MakeOSType("TEST"), 128, true, "ab", 0, { 1, 2, 3 } });
    fork.entries.push_back(ResourceForkEntry { MakeOSType("PICT"), -2, false, "", resPurgeable, { 0xAA } });
    return fork;
}

} // namespace

TEST(RsrcFormat, WritesTheClassicLayout)
{
    std::vector<unsigned char> image;
    ASSERT_EQ(TwoResources().Serialize(image), noErr);
    // Compared as hex text, so that a failure shows the differing bytes.
    EXPECT_EQ(ToHex(image), ToHex(GoldenFork(resPurgeable)));

    // A fork without resources: a 30-byte map whose type count is stored as -1.
    const std::vector<unsigned char> empty = ResourceFork::EmptyImage();
    ASSERT_EQ(empty.size(), 256u + 30u);
    // The header holds four big-endian numbers: data at 0x100, map at 0x100, data length 0, map
    // length 0x1E. Data and map start at the same place because there is no data between them.
    EXPECT_EQ(ToHex(std::vector<unsigned char>(empty.begin(), empty.begin() + 16)),
              ToHex(vorltest::FromHex("00000100 00000100 00000000 0000001E")));
    // The last six bytes of the map: the type list at 28, the names list at 30, which is the end
    // of the map, and the count. Counts are stored less one, so none becomes FFFF.
    EXPECT_EQ(ToHex(std::vector<unsigned char>(empty.begin() + 256 + 24, empty.end())),
              ToHex(vorltest::FromHex("001C 001E FFFF")));
    ResourceFork back;
    ASSERT_EQ(ResourceFork::Parse(empty, back), noErr);
    EXPECT_TRUE(back.entries.empty());
}

TEST(RsrcFormat, ReadsEveryField)
{
    ResourceFork fork;
    ASSERT_EQ(ResourceFork::Parse(GoldenFork(resPurgeable | resChanged), fork), noErr);
    ASSERT_EQ(fork.entries.size(), 2u);
    const ResourceForkEntry& test = fork.entries[0];
    EXPECT_EQ(test.type, MakeOSType("TEST"));
    EXPECT_EQ(test.id, 128);
    EXPECT_TRUE(test.hasName);
    EXPECT_EQ(test.name, "ab");
    EXPECT_EQ(test.data, (std::vector<unsigned char> { 1, 2, 3 }));
    const ResourceForkEntry& pict = fork.entries[1];
    EXPECT_EQ(pict.type, MakeOSType("PICT"));
    EXPECT_EQ(pict.id, -2);
    EXPECT_FALSE(pict.hasName);
    EXPECT_EQ(pict.attributes, resPurgeable); // the "changed" bit is never taken from the disk
    EXPECT_EQ(pict.data, (std::vector<unsigned char> { 0xAA }));

    // Round trip of a larger fork: many types, names, an empty resource.
    ResourceFork big;
    // The numbers run from -150 to 149 and never repeat, spread over seven types. The data length
    // equals i, so the first resource is empty. Every third one has a name; the others carry a
    // name text that must not be written, which is why names are compared below only when hasName
    // is set.
    for (int i = 0; i < 300; ++i) {
        const ResType type = MakeOSType("Pref") + ResType(i % 7);
        big.entries.push_back(ResourceForkEntry { type, SInt16(i - 150), i % 3 == 0, "name " + std::to_string(i),
                                                  UInt8(i % 2 ? resLocked : 0),
                                                  std::vector<unsigned char>(std::size_t(i), UInt8(i)) });
    }
    std::vector<unsigned char> image;
    ASSERT_EQ(big.Serialize(image), noErr);
    ResourceFork read;
    ASSERT_EQ(ResourceFork::Parse(image, read), noErr);
    ASSERT_EQ(read.entries.size(), big.entries.size());
    std::vector<unsigned char> again;
    ASSERT_EQ(read.Serialize(again), noErr);
    // Writing what was read must give the same bytes again, so reading may not lose or reorder
    // anything that the format records.
    EXPECT_EQ(again, image);
    for (const ResourceForkEntry& e : big.entries) {
        bool found = false;
        // Searched by type and number, not by position: the format groups resources by type, while
        // the list above mixes the types.
        for (const ResourceForkEntry& r : read.entries) {
            if (r.type == e.type && r.id == e.id) {
                found = true;
                EXPECT_EQ(r.data, e.data);
                EXPECT_EQ(r.hasName, e.hasName);
                if (e.hasName) {
                    EXPECT_EQ(r.name, e.name);
                }
                EXPECT_EQ(r.attributes, e.attributes);
            }
        }
        EXPECT_TRUE(found) << e.id;
    }
}

TEST(RsrcFormat, RefusesWhatTheFormatCannotHold)
{
    ResourceFork fork;
    // A name's length is stored in one byte, so 255 characters are the most and 256 must be
    // refused.
    fork.entries.push_back(ResourceForkEntry { MakeOSType("TEST"), 1, true, std::string(256, 'x'), 0, {} });
    std::vector<unsigned char> image { 9 };
    EXPECT_EQ(fork.Serialize(image), paramErr);
    // The output must keep its old content when writing fails.
    EXPECT_EQ(image, std::vector<unsigned char> { 9 });
}

TEST(RsrcFormat, DamagedForksGiveAnErrorNotACrash)
{
    struct Patch {
        const char* what;
        std::size_t offset;
        const char* hex;
    };
    // Offsets count from the start of the golden fork. Its data takes 4 + 3 and 4 + 1 bytes from
    // 256 on, so the map starts at 268 and the type list at 268 + 28 = 296. Two 8-byte type
    // entries follow from 298, two 12-byte references from 314, and the names from 338 to the end
    // at 341. A change to GoldenFork moves these places.
    const Patch patches[] = {
        { "data offset overflows", 0, "FFFFFFF0" },
        { "data length past the end", 8, "FFFFFFF0" },
        { "map shorter than its header", 12, "00000010" },
        { "map length past the end", 12, "00000100" },
        { "type list outside the map", 268 + 24, "FFFF" },
        { "names list outside the map", 268 + 26, "0100" },
        { "type count past the map", 296, "00FF" },
        { "reference list outside the map", 304, "FFF0" },
        { "reference count past the map", 302, "0100" },
        { "name outside the names list", 316, "0010" },
        { "name longer than the names list", 338, "FF" },
        { "data offset outside the data", 319, "0000FF" },
        { "resource length past the data", 256, "7FFFFFFF" },
        { "resource length overflows", 263, "FFFFFFFF" },
        { "the same type and id twice", 306, "54455354" },
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        std::vector<unsigned char> bytes = GoldenFork();
        const std::vector<unsigned char> patch = vorltest::FromHex(p.hex);
        std::copy(patch.begin(), patch.end(), bytes.begin() + std::ptrdiff_t(p.offset));
        // The patch turns the type PICT into TEST, but the numbers 128 and -2 still differ. The
        // second reference starts at 326, so its number is set to 0x0080 = 128 as well.
        if (std::string(p.what) == "the same type and id twice")
            bytes[326] = 0x00, bytes[327] = 0x80;
        ResourceFork out;
        // One entry is put in beforehand to show whether a failed Parse touches its output.
        out.entries.push_back(ResourceForkEntry {});
        EXPECT_EQ(ResourceFork::Parse(bytes, out), mapReadErr);
        EXPECT_EQ(out.entries.size(), 1u); // left as it was
    }

    // Truncations: nothing at all is "no fork"; anything else short is damage.
    const std::vector<unsigned char> golden = GoldenFork();
    // The whole fork has 341 bytes. The cuts fall inside the 16-byte header, right after it, in
    // the data, at the start of the map, in the type list, and one byte before the end.
    for (std::size_t size : { std::size_t(1), std::size_t(8), std::size_t(15), std::size_t(16), std::size_t(260),
                              std::size_t(268), std::size_t(300), std::size_t(340) }) {
        SCOPED_TRACE(size);
        ResourceFork out;
        EXPECT_EQ(ResourceFork::Parse(golden.data(), size, out), mapReadErr);
    }
    ResourceFork out;
    EXPECT_EQ(ResourceFork::Parse(golden.data(), 0, out), eofErr);
    EXPECT_EQ(ResourceFork::Parse(nullptr, 0, out), eofErr);
    // Long enough for a header, but its first four letters read as a data offset far past the end.
    EXPECT_EQ(ResourceFork::Parse(Bytes("not a resource fork at all"), out), mapReadErr);
}
