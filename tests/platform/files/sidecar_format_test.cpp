// The AppleDouble format against a sidecar laid out the way Mac OS X writes
// one: Finder info followed by an ATTR block inside entry 9, then the
// resource fork.

#include "files/AppleDouble.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vorltest::FromHex;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// 169 bytes. Offsets are absolute:
//   0  header, 2 entries
//  26  entry 9 (Finder info) at 50, length 103
//  38  entry 2 (resource fork) at 153, length 16
//  50  Finder info: 'JPEG' '8BIM', flags 0x4000 (invisible), location (10, 20)
//  82  2 bytes padding
//  84  ATTR header: total size 153, data start 148, data length 5, 1 attribute
// 120  attribute: offset 148, length 5, name "com.example.tag" (16 with NUL), padded to 148
// 148  "hello"
// 153  resource fork bytes "RSRC-BYTES-12345"
const char* const kMacSidecarHex =
    "00051607 00020000 4d6163204f53205820202020202020200002"
    "00000009 00000032 00000067"
    "00000002 00000099 00000010"
    "4a504547 3842494d 4000 000a 0014 0000" // FInfo
    "00000000000000000000000000000000"      // FXInfo
    "0000"
    "41545452 00000000 00000099 00000094 00000005 000000000000000000000000 0000 0001"
    "00000094 00000005 0000 10 636f6d2e6578616d706c652e74616700 00"
    "68656c6c6f"
    "525352432d42595445532d3132333435";

std::vector<unsigned char> MacSidecar() { return FromHex(kMacSidecarHex); }

UInt32 BE32(const std::vector<unsigned char>& b, std::size_t at)
{
    return (UInt32(b.at(at)) << 24) | (UInt32(b.at(at + 1)) << 16) | (UInt32(b.at(at + 2)) << 8) | UInt32(b.at(at + 3));
}

std::vector<unsigned char> Slice(const std::vector<unsigned char>& b, std::size_t at, std::size_t length)
{
    return std::vector<unsigned char>(b.begin() + long(at), b.begin() + long(at + length));
}

std::vector<unsigned char> Text(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// Where the entry with that id lies in a serialized sidecar.
std::pair<UInt32, UInt32> EntryPlace(const std::vector<unsigned char>& b, UInt32 id)
{
    const UInt32 count = (UInt32(b.at(24)) << 8) | b.at(25);
    for (UInt32 i = 0; i < count; ++i)
        if (BE32(b, 26 + 12 * i) == id)
            return { BE32(b, 26 + 12 * i + 4), BE32(b, 26 + 12 * i + 8) };
    ADD_FAILURE() << "no entry " << id;
    return { 0, 0 };
}

} // namespace

TEST(SidecarFormat, ReadsMacOSXSidecarWithAttrBlockAndResourceFork)
{
    const std::vector<unsigned char> bytes = MacSidecar();
    ASSERT_EQ(bytes.size(), 169u);
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));

    unsigned char info[32];
    sidecar.GetFinderInfo(info);
    EXPECT_EQ(vorltest::ToHex(info, 16), vorltest::ToHex(FromHex("4a504547 3842494d 4000 000a 0014 0000")));
    EXPECT_TRUE(sidecar.HasAttributeBlock());
    ASSERT_NE(sidecar.GetEntry(AppleDouble::kResourceForkID), nullptr);
    EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kResourceForkID), Text("RSRC-BYTES-12345"));
    EXPECT_EQ(sidecar.GetComment(), "");
    AppleDouble::FileDates dates;
    EXPECT_FALSE(sidecar.GetFileDates(dates));

    // Written again unchanged, it is the same file byte for byte.
    EXPECT_EQ(sidecar.Serialize(), bytes);
}

TEST(SidecarFormat, RewritingFinderInfoKeepsAttrBlockAndResourceFork)
{
    const std::vector<unsigned char> bytes = MacSidecar();
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    std::vector<unsigned char> info = FromHex("54455854 5a415265 0000 0000 0000 0000 00000000000000000000000000000000");
    sidecar.SetFinderInfo(info.data());

    const std::vector<unsigned char> out = sidecar.Serialize();
    ASSERT_EQ(out.size(), bytes.size());
    EXPECT_EQ(Slice(out, 0, 50), Slice(bytes, 0, 50));     // same header and places
    EXPECT_EQ(Slice(out, 50, 32), info);                   // new Finder info
    EXPECT_EQ(Slice(out, 82, 87), Slice(bytes, 82, 87));   // ATTR block and resource fork as they were
}

TEST(SidecarFormat, AddedEntriesMoveTheAttrBlockWithItsOffsets)
{
    const std::vector<unsigned char> bytes = MacSidecar();
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    sidecar.SetComment("Vorl1000 Folder");
    AppleDouble::FileDates dates;
    dates.creation = 123456789;
    sidecar.SetFileDates(dates);

    const std::vector<unsigned char> out = sidecar.Serialize();
    // Four descriptors now: Finder info first at 26 + 48 = 74 (24 bytes on),
    // the resource fork last.
    const auto [infoAt, infoLength] = EntryPlace(out, AppleDouble::kFinderInfoID);
    EXPECT_EQ(infoAt, 74u);
    EXPECT_EQ(infoLength, 103u);
    EXPECT_EQ(BE32(out, 26 + 36), UInt32(AppleDouble::kResourceForkID));
    const auto [rsrcAt, rsrcLength] = EntryPlace(out, AppleDouble::kResourceForkID);
    EXPECT_EQ(rsrcAt + rsrcLength, out.size());
    EXPECT_EQ(Slice(out, rsrcAt, rsrcLength), Text("RSRC-BYTES-12345"));

    // The ATTR header's total size and data start and the attribute's
    // offset moved by 24; following them still finds "hello".
    const std::size_t attr = infoAt + 34;
    EXPECT_EQ(BE32(out, attr), 0x41545452u);
    EXPECT_EQ(BE32(out, attr + 8), 153u + 24u);
    EXPECT_EQ(BE32(out, attr + 12), 148u + 24u);
    const UInt32 attrOffset = BE32(out, attr + 36);
    EXPECT_EQ(Slice(out, attrOffset, BE32(out, attr + 40)), Text("hello"));

    AppleDouble again;
    ASSERT_TRUE(AppleDouble::Parse(out.data(), out.size(), again));
    EXPECT_EQ(again.GetComment(), "Vorl1000 Folder");
    AppleDouble::FileDates read;
    ASSERT_TRUE(again.GetFileDates(read));
    EXPECT_EQ(read.creation, 123456789);
    EXPECT_EQ(read.modification, AppleDouble::kUnknownDate);
    // Unchanged a second time: the offsets are not moved twice.
    EXPECT_EQ(again.Serialize(), out);
}

TEST(SidecarFormat, DatesEntryIsBigEndianSecondsFrom2000)
{
    AppleDouble sidecar;
    AppleDouble::FileDates dates;
    dates.creation = -1; // 1999-12-31 23:59:59 UTC
    dates.modification = 0x01020304;
    sidecar.SetFileDates(dates);
    const std::vector<unsigned char> out = sidecar.Serialize();
    EXPECT_EQ(vorltest::ToHex(out),
              vorltest::ToHex(FromHex("00051607 00020000 4d6163204f5320582020202020202020 0001"
                                      "00000008 00000026 00000010"
                                      "ffffffff 01020304 80000000 80000000")));
}

TEST(SidecarFormat, TruncatedOrCorruptSidecarsAreRefused)
{
    const std::vector<unsigned char> good = MacSidecar();
    // Every truncation cuts an entry or the header short.
    for (std::size_t size = 0; size < good.size(); ++size) {
        AppleDouble sidecar;
        EXPECT_FALSE(AppleDouble::Parse(good.data(), size, sidecar)) << "size " << size;
    }

    struct Case {
        const char* what;
        std::size_t at;
        std::vector<unsigned char> bytes;
    };
    const std::vector<Case> cases {
        { "AppleSingle magic", 0, { 0x00, 0x05, 0x16, 0x00 } },
        { "version 1", 4, { 0x00, 0x01, 0x00, 0x00 } },
        { "more entries than bytes", 24, { 0xff, 0xff } },
        { "offset past the end", 30, { 0x00, 0x00, 0x01, 0x00 } },
        { "offset plus length wraps", 30, { 0xff, 0xff, 0xff, 0xf0 } },
        { "length past the end", 46, { 0x00, 0x00, 0x00, 0x11 } },
        { "duplicate id", 38, { 0x00, 0x00, 0x00, 0x09 } },
        { "id 0", 38, { 0x00, 0x00, 0x00, 0x00 } },
        { "entry over the descriptors", 30, { 0x00, 0x00, 0x00, 0x10 } },
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        AppleDouble sidecar;
        sidecar.SetComment("kept");
        EXPECT_FALSE(AppleDouble::Parse(bad.data(), bad.size(), sidecar)) << c.what;
        EXPECT_EQ(sidecar.GetComment(), "kept") << c.what; // the target is left as it was
    }
}

TEST(SidecarFormat, InconsistentAttrBlockIsKeptAsItWasWhenMoved)
{
    // An attribute count far beyond the block: the block cannot be followed,
    // so it is carried unchanged rather than patched.
    std::vector<unsigned char> bytes = MacSidecar();
    bytes[84 + 34] = 0xff;
    bytes[84 + 35] = 0xff;
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    sidecar.SetComment("x");
    const std::vector<unsigned char> out = sidecar.Serialize();
    const auto [infoAt, infoLength] = EntryPlace(out, AppleDouble::kFinderInfoID);
    EXPECT_EQ(Slice(out, infoAt, infoLength), Slice(bytes, 50, 103));
}

TEST(SidecarFormat, EmptinessDecidesWhetherASidecarIsWorthKeeping)
{
    AppleDouble sidecar;
    EXPECT_TRUE(sidecar.IsEmpty());
    unsigned char zero[32] = {};
    sidecar.SetFinderInfo(zero);
    sidecar.SetEntry(AppleDouble::kResourceForkID, {});
    EXPECT_TRUE(sidecar.IsEmpty());
    sidecar.SetComment("c");
    EXPECT_FALSE(sidecar.IsEmpty());
    sidecar.SetComment("");
    EXPECT_EQ(sidecar.GetEntry(AppleDouble::kCommentID), nullptr);

    // A Mac OS X sidecar with zero Finder info still holds its ATTR block.
    const std::vector<unsigned char> bytes = MacSidecar();
    AppleDouble mac;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), mac));
    mac.SetFinderInfo(zero);
    mac.RemoveEntry(AppleDouble::kResourceForkID);
    EXPECT_FALSE(mac.IsEmpty());
}

TEST(SidecarFormat, FilesOnDiskReadAndWriteAtomically)
{
    const std::string folder = TestRoot() + "/format";
    std::filesystem::create_directories(folder);
    AppleDouble sidecar;
    EXPECT_EQ(ReadAppleDoubleFile(folder + "/._missing", sidecar), fnfErr);

    WriteFileBytes(folder + "/._corrupt", { 0x00, 0x05, 0x16, 0x07, 0x00 });
    EXPECT_EQ(ReadAppleDoubleFile(folder + "/._corrupt", sidecar), ioErr);

    // A link in a sidecar's place is not followed.
    WriteFileBytes(folder + "/real", MacSidecar());
    ASSERT_EQ(::symlink((folder + "/real").c_str(), (folder + "/._link").c_str()), 0);
    EXPECT_EQ(ReadAppleDoubleFile(folder + "/._link", sidecar), ioErr);

    ASSERT_EQ(ReadAppleDoubleFile(folder + "/real", sidecar), noErr);
    EXPECT_TRUE(sidecar.HasAttributeBlock());
    ASSERT_EQ(WriteAppleDoubleFile(folder + "/._copy", sidecar, 0600), noErr);
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/._copy"), MacSidecar());
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/._copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    EXPECT_NE(WriteAppleDoubleFile(folder + "/no such folder/._x", sidecar), noErr);
}

TEST(SidecarFormat, SingleEntriesAreReadWithoutTheRest)
{
    const std::string folder = TestRoot() + "/entries";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/._IMG.JPG";
    WriteFileBytes(path, MacSidecar());

    std::vector<unsigned char> bytes;
    bool present = false;
    ASSERT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kFinderInfoID, bytes, present, 32), noErr);
    EXPECT_TRUE(present);
    EXPECT_EQ(bytes, Slice(MacSidecar(), 50, 32));
    ASSERT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kResourceForkID, bytes, present), noErr);
    EXPECT_EQ(bytes, Text("RSRC-BYTES-12345"));
    ASSERT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kCommentID, bytes, present), noErr);
    EXPECT_FALSE(present);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadAppleDoubleEntry(folder + "/._none", AppleDouble::kCommentID, bytes, present), fnfErr);

    // The whole table is checked, as a full read checks it: a file cut
    // anywhere is refused, whichever entry is asked for.
    const std::vector<unsigned char> good = MacSidecar();
    for (std::size_t size = 0; size < good.size(); ++size) {
        WriteFileBytes(path, Slice(good, 0, size));
        EXPECT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kFinderInfoID, bytes, present, 32), ioErr) << "size " << size;
        EXPECT_FALSE(present);
    }
}

