// The AppleDouble format against a sidecar laid out the way Mac OS X writes
// one: Finder info followed by an ATTR block inside entry 9, then the
// resource fork.

#include "files/AppleDouble.h"
#include "files/ResourceFork.h"

#include "RsrcTestSupport.h"
#include "support/MacSidecarCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <plist/plist.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using vorltest::FromHex;
using vorltest::IsMacUnpackableSidecar;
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

UInt32 EntryCount(const std::vector<unsigned char>& b) { return (UInt32(b.at(24)) << 8) | b.at(25); }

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

TEST(SidecarFormat, CommentAndDatesJoinTheAttrBlockKeepingItsAttributes)
{
    const std::vector<unsigned char> bytes = MacSidecar();
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    sidecar.SetEntry(AppleDouble::kResourceForkID, rsrctest::GoldenFork());
    ASSERT_TRUE(sidecar.SetComment("Vorl1000 Folder"));
    AppleDouble::FileDates dates;
    dates.creation = 123456789;
    ASSERT_TRUE(sidecar.SetFileDates(dates));

    // Still the two entries Mac OS X unpacks, the Finder info at 0x32.
    const std::vector<unsigned char> out = sidecar.Serialize();
    EXPECT_TRUE(IsMacUnpackableSidecar(out));
    const auto [infoAt, infoLength] = EntryPlace(out, AppleDouble::kFinderInfoID);
    EXPECT_EQ(infoAt, 0x32u);
    EXPECT_EQ(Slice(out, 0x32, 32), Slice(bytes, 0x32, 32));
    const auto [rsrcAt, rsrcLength] = EntryPlace(out, AppleDouble::kResourceForkID);
    EXPECT_EQ(Slice(out, rsrcAt, rsrcLength), rsrctest::GoldenFork());
    // Attribute entries are padded to 4 bytes: the first (27 bytes) at 120,
    // the second at 148, its name 11 bytes in.
    EXPECT_EQ(std::string(out.begin() + 148 + 11, out.begin() + 148 + 11 + 39), AppleDouble::kFinderCommentAttribute);

    // The attribute that was there keeps its place, flags and bytes.
    AppleDouble again;
    ASSERT_TRUE(AppleDouble::Parse(out.data(), out.size(), again));
    const std::vector<AppleDouble::Attribute> attributes = again.Attributes();
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].name, "com.example.tag");
    EXPECT_EQ(attributes[0].value, Text("hello"));
    EXPECT_EQ(attributes[1].name, AppleDouble::kFinderCommentAttribute);
    EXPECT_EQ(attributes[2].name, AppleDouble::kFileDatesAttribute);
    EXPECT_EQ(again.GetComment(), "Vorl1000 Folder");
    AppleDouble::FileDates read;
    ASSERT_TRUE(again.GetFileDates(read));
    EXPECT_EQ(read.creation, 123456789);
    EXPECT_EQ(read.modification, AppleDouble::kUnknownDate);
    // Unchanged a second time: the same bytes.
    EXPECT_EQ(again.Serialize(), out);
}

TEST(SidecarFormat, CommentAndDatesRoundTripAsMacOSXReadsThem)
{
    AppleDouble sidecar;
    const std::vector<unsigned char> info = FromHex("4a504547 3842494d 0000 0000 0000 0000 00000000000000000000000000000000");
    sidecar.SetFinderInfo(info.data());
    const std::string comment = "Schulfoto \x8e 2024"; // MacRoman e-acute
    ASSERT_TRUE(sidecar.SetComment(comment));
    AppleDouble::FileDates dates;
    dates.creation = 800000000;
    dates.modification = 800000100;
    ASSERT_TRUE(sidecar.SetFileDates(dates));

    const std::string folder = TestRoot() + "/roundtrip";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(WriteAppleDoubleFile(folder + "/._a.jpg", sidecar), noErr);
    const std::vector<unsigned char> file = vorltest::ReadFileBytes(folder + "/._a.jpg");
    EXPECT_TRUE(IsMacUnpackableSidecar(file));

    AppleDouble read;
    ASSERT_EQ(ReadAppleDoubleFile(folder + "/._a.jpg", read), noErr);
    EXPECT_EQ(read.GetComment(), comment);
    AppleDouble::FileDates readDates;
    ASSERT_TRUE(read.GetFileDates(readDates));
    EXPECT_EQ(readDates.creation, 800000000);
    EXPECT_EQ(readDates.modification, 800000100);
    unsigned char readInfo[32];
    read.GetFinderInfo(readInfo);
    EXPECT_EQ(vorltest::ToHex(readInfo, 32), vorltest::ToHex(info));

    // The comment is what Spotlight and the Finder read: a binary property
    // list holding the text as Unicode.
    std::vector<unsigned char> value;
    ASSERT_TRUE(read.GetAttribute(AppleDouble::kFinderCommentAttribute, value));
    ASSERT_GE(value.size(), 8u);
    EXPECT_EQ(std::string(value.begin(), value.begin() + 8), "bplist00");
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(value.data()), uint32_t(value.size()), &node);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(plist_get_node_type(node), PLIST_STRING);
    char* text = nullptr;
    plist_get_string_val(node, &text);
    EXPECT_STREQ(text, "Schulfoto \xc3\xa9 2024");
    std::free(text);
    plist_free(node);

    // No resources: the empty fork Mac OS X writes, which reads as none.
    const auto [rsrcAt, rsrcLength] = EntryPlace(file, AppleDouble::kResourceForkID);
    EXPECT_EQ(rsrcLength, 286u);
    EXPECT_EQ(std::string(file.begin() + long(rsrcAt) + 16, file.begin() + long(rsrcAt) + 59),
              "This resource fork intentionally left blank");
    EXPECT_EQ(read.GetEntry(AppleDouble::kResourceForkID), nullptr);
    std::vector<unsigned char> fork;
    bool present = true;
    ASSERT_EQ(ReadAppleDoubleEntry(folder + "/._a.jpg", AppleDouble::kResourceForkID, fork, present), noErr);
    EXPECT_FALSE(present);
}

TEST(SidecarFormat, DatesAttributeIsBigEndianSecondsFrom2000)
{
    AppleDouble sidecar;
    AppleDouble::FileDates dates;
    dates.creation = -1; // 1999-12-31 23:59:59 UTC
    dates.modification = 0x01020304;
    ASSERT_TRUE(sidecar.SetFileDates(dates));
    const std::vector<unsigned char> out = sidecar.Serialize();
    std::vector<unsigned char> expected = FromHex(
        "00051607 00020000 4d6163204f5320582020202020202020 0002"
        "00000009 00000032 0000007a"
        "00000002 000000ac 0000011e"
        "00000000000000000000000000000000 00000000000000000000000000000000"
        "0000"
        // ATTR: total size 0xac, data at 0x9c, 16 bytes, one attribute
        "41545452 00000000 000000ac 0000009c 00000010 000000000000000000000000 0000 0001"
        "0000009c 00000010 0000 19 636f6d2e766f726c2e766f726c782e66696c65446174657300"
        "ffffffff 01020304 80000000 80000000");
    const std::vector<unsigned char> blank = ResourceFork::BlankImage();
    expected.insert(expected.end(), blank.begin(), blank.end());
    EXPECT_EQ(vorltest::ToHex(out), vorltest::ToHex(expected));
}

TEST(SidecarFormat, AFinderInfoEntryOfLengthZeroReadsAsZeros)
{
    // 38 bytes: the header and one descriptor, entry 9 of length 0.
    const std::vector<unsigned char> bytes = FromHex("00051607 00020000 4d6163204f5320582020202020202020 0001"
                                                     "00000009 00000026 00000000");
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    unsigned char info[32];
    std::memset(info, 0xee, sizeof info);
    sidecar.GetFinderInfo(info);
    EXPECT_EQ(vorltest::ToHex(info, 32), vorltest::ToHex(std::vector<unsigned char>(32, 0)));
    EXPECT_TRUE(IsMacUnpackableSidecar(sidecar.Serialize()));
}

TEST(SidecarFormat, TheUnpackCheckRefusesWhatMacOSXRefuses)
{
    AppleDouble ours;
    const unsigned char info[32] = { 'J', 'P', 'E', 'G' };
    ours.SetFinderInfo(info);
    ours.SetEntry(AppleDouble::kResourceForkID, rsrctest::GoldenFork());
    const std::vector<unsigned char> good = ours.Serialize();
    ASSERT_TRUE(IsMacUnpackableSidecar(good));

    // Three entries: Finder info, a comment, the resource fork.
    std::vector<unsigned char> three = FromHex("00051607 00020000 4d6163204f5320582020202020202020 0003"
                                               "00000009 0000003e 00000020"
                                               "00000004 0000005e 00000001"
                                               "00000002 0000005f 00000155");
    three.resize(0x5f, 0);
    three[0x5e] = 'c';
    const std::vector<unsigned char> fork = rsrctest::GoldenFork();
    three.insert(three.end(), fork.begin(), fork.end());
    AppleDouble readable;
    ASSERT_TRUE(AppleDouble::Parse(three.data(), three.size(), readable)); // we read it all the same

    auto patched = [&](std::size_t at, const char* hex) {
        std::vector<unsigned char> b = good;
        const std::vector<unsigned char> p = FromHex(hex);
        std::copy(p.begin(), p.end(), b.begin() + long(at));
        return b;
    };
    std::vector<unsigned char> trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        { "three entries", three },
        { "resource fork first", patched(26, "00000002") },
        { "Finder info shorter than 32 bytes", patched(34, "00000010") },
        { "Finder info not at 0x32", patched(30, "00000033") },
        { "resource fork not at the end", trailing },
        { "resource map outside the fork", patched(0x32 + 32 + 4, "0000ffff") },
        { "resource fork that is no map", MacSidecar() },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(IsMacUnpackableSidecar(c.bytes)) << c.what;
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

TEST(SidecarFormat, ADamagedAttrBlockIsKeptAsItIsAndNotAddedTo)
{
    // An attribute count far beyond the block: the block cannot be followed,
    // so it is carried unchanged rather than patched or rebuilt.
    std::vector<unsigned char> bytes = MacSidecar();
    bytes[84 + 34] = 0xff;
    bytes[84 + 35] = 0xff;
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    EXPECT_FALSE(sidecar.SetComment("x"));
    EXPECT_FALSE(sidecar.SetFileDates(AppleDouble::FileDates {}));
    EXPECT_EQ(sidecar.Serialize(), bytes);

    // A comment entry of an older sidecar cannot join such a block: it stays
    // an entry of its own, so nothing is lost.
    sidecar.SetEntry(AppleDouble::kCommentID, Text("old comment"));
    EXPECT_EQ(sidecar.GetComment(), "old comment");
    const std::vector<unsigned char> out = sidecar.Serialize();
    EXPECT_EQ(EntryCount(out), 3u);
    const auto [infoAt, infoLength] = EntryPlace(out, AppleDouble::kFinderInfoID);
    EXPECT_EQ(Slice(out, infoAt, infoLength), Slice(bytes, 50, 103));
    AppleDouble again;
    ASSERT_TRUE(AppleDouble::Parse(out.data(), out.size(), again));
    EXPECT_EQ(again.GetComment(), "old comment");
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
    EXPECT_TRUE(sidecar.IsEmpty()); // the last attribute took its block along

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


// The whole-file reader and the single-entry reader agree on the resource
// fork. The seed of the fuzz corpus is a Mac sidecar whose fork entry has no
// bytes at all.
TEST(SidecarFormat, BothReadersCountAnEmptyResourceForkAsNone)
{
    const std::vector<unsigned char> seed =
        vorltest::ReadFileBytes(std::string(VORL_SOURCE_DIR) + "/fuzz/corpus/appledouble/empty-resource-fork");
    ASSERT_EQ(seed.size(), 82u);

    // A sidecar of Finder info and a resource fork of `fork`.
    auto withFork = [](const std::vector<unsigned char>& fork) {
        std::vector<unsigned char> file = FromHex("00051607 00020000 4d6163204f5320582020202020202020 0002"
                                                  "00000009 00000032 00000020"
                                                  "00000002 00000052 00000000");
        file.resize(82, 0);
        std::memcpy(file.data() + 50, "JPEG8BIM", 8);
        file[46] = UInt8(fork.size() >> 24); // the fork's length
        file[47] = UInt8(fork.size() >> 16);
        file[48] = UInt8(fork.size() >> 8);
        file[49] = UInt8(fork.size());
        file.insert(file.end(), fork.begin(), fork.end());
        return file;
    };
    const std::vector<unsigned char> blank = ResourceFork::BlankImage();
    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        std::size_t maxBytes;
        bool present;
    };
    const Case cases[] = {
        { "the corpus seed", seed, std::size_t(-1), false },
        { "no bytes", withFork({}), std::size_t(-1), false },
        { "the blank fork", withFork(blank), std::size_t(-1), false },
        { "the blank fork, 16 bytes asked for", withFork(blank), 16, false },
        { "one byte", withFork({ 7 }), std::size_t(-1), true },
        { "the blank fork but one byte", withFork(Slice(blank, 0, blank.size() - 1)), 16, true },
    };
    const std::string folder = TestRoot() + "/empty-fork";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/._item";
        WriteFileBytes(path, c.file);
        AppleDouble parsed;
        ASSERT_TRUE(AppleDouble::Parse(c.file.data(), c.file.size(), parsed));
        const std::vector<unsigned char>* entry = parsed.GetEntry(AppleDouble::kResourceForkID);
        EXPECT_EQ(entry != nullptr, c.present);
        std::vector<unsigned char> bytes { 1, 2, 3 };
        bool present = !c.present;
        ASSERT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kResourceForkID, bytes, present, c.maxBytes), noErr);
        EXPECT_EQ(present, c.present);
        if (entry)
            EXPECT_EQ(bytes, Slice(*entry, 0, std::min(entry->size(), c.maxBytes)));
        else
            EXPECT_TRUE(bytes.empty());
        // The Finder info reads the same either way.
        ASSERT_EQ(ReadAppleDoubleEntry(path, AppleDouble::kFinderInfoID, bytes, present, 32), noErr);
        EXPECT_TRUE(present);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "JPEG8BIM");
    }
}

TEST(SidecarFormat, ABlockThatCannotBeFollowedReadsTheSameAfterAWriteWithOlderEntries)
{
    // An older sidecar: comment (4), dates (8), real name (3), then the
    // Finder info (9) of kMacSidecarHex with its ATTR block laid out for
    // offset 50, and the resource fork (2). The entry lies at 207, past the
    // offsets of its block, so the block cannot be followed there; at the
    // place the Finder info takes when written first (86) they would fit,
    // and the block would read as attributes that are not there.
    const std::string comment(100, 'c');
    const std::vector<unsigned char> mac = MacSidecar();
    std::vector<unsigned char> bytes = FromHex("00051607 00020000 00000000000000000000000000000000 0005"
                                               "00000004 00000056 00000064"
                                               "00000008 000000ba 00000010"
                                               "00000003 000000ca 00000005"
                                               "00000009 000000cf 00000067"
                                               "00000002 00000136 00000010");
    ASSERT_EQ(bytes.size(), 86u);
    const std::vector<unsigned char> dates = FromHex("05f5e100 05f5e164 80000000 80000000");
    const std::vector<unsigned char> finderInfo = Slice(mac, 50, 103);
    for (const std::vector<unsigned char>& part : { Text(comment), dates, Text("a.jpg"), finderInfo, Slice(mac, 153, 16) })
        bytes.insert(bytes.end(), part.begin(), part.end());
    ASSERT_EQ(bytes.size(), 326u);

    auto expectAsRead = [&](const AppleDouble& sidecar, const char* when) {
        EXPECT_EQ(sidecar.GetComment(), comment) << when;
        AppleDouble::FileDates read;
        ASSERT_TRUE(sidecar.GetFileDates(read)) << when;
        EXPECT_EQ(read.creation, 100000000) << when;
        EXPECT_EQ(read.modification, 100000100) << when;
        EXPECT_TRUE(sidecar.Attributes().empty()) << when;
        ASSERT_NE(sidecar.GetEntry(AppleDouble::kRealNameID), nullptr) << when;
        EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kRealNameID), Text("a.jpg")) << when;
        ASSERT_NE(sidecar.GetEntry(AppleDouble::kResourceForkID), nullptr) << when;
        EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kResourceForkID), Text("RSRC-BYTES-12345")) << when;
    };
    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    expectAsRead(sidecar, "as read");
    EXPECT_FALSE(sidecar.SetComment("new")); // nothing is added to such a block

    // Written: the block byte for byte, still not followed, the older
    // entries still entries; a second write gives the same file.
    const std::vector<unsigned char> out = sidecar.Serialize();
    const auto [infoAt, infoLength] = EntryPlace(out, AppleDouble::kFinderInfoID);
    EXPECT_EQ(Slice(out, infoAt, infoLength), finderInfo);
    AppleDouble again;
    ASSERT_TRUE(AppleDouble::Parse(out.data(), out.size(), again));
    expectAsRead(again, "written and read back");
    EXPECT_EQ(again.Serialize(), out);
}

TEST(SidecarFormat, AnAttributeNameFillingItsWholeFieldSurvivesARebuiltBlock)
{
    // One attribute whose name takes all 255 bytes of its field, no NUL.
    const std::string name(255, 'n');
    std::vector<unsigned char> bytes = FromHex("00051607 00020000 4d6163204f5320582020202020202020 0002"
                                               "00000009 00000032 0000016d"
                                               "00000002 0000019f 00000010");
    bytes.resize(50 + 34, 0);
    // Entry of 11 + 255 bytes padded to 268: the value at 0x78 + 268 = 388.
    const std::vector<unsigned char> header = FromHex("41545452 00000000 0000019f 00000184 0000001b"
                                                      "000000000000000000000000 0000 0001"
                                                      "00000184 0000001b 0001 ff");
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.resize(388, 0);
    const std::vector<unsigned char> value = Text("value of the long attribute");
    bytes.insert(bytes.end(), value.begin(), value.end());
    const std::vector<unsigned char> fork = Text("RSRC-BYTES-12345");
    bytes.insert(bytes.end(), fork.begin(), fork.end());
    ASSERT_EQ(bytes.size(), 431u);

    AppleDouble sidecar;
    ASSERT_TRUE(AppleDouble::Parse(bytes.data(), bytes.size(), sidecar));
    ASSERT_EQ(sidecar.Attributes().size(), 1u);
    EXPECT_EQ(sidecar.Attributes()[0].name, name);
    // A new comment lays the block out anew.
    ASSERT_TRUE(sidecar.SetComment("new"));
    const std::vector<unsigned char> out = sidecar.Serialize();
    AppleDouble again;
    ASSERT_TRUE(AppleDouble::Parse(out.data(), out.size(), again));
    const std::vector<AppleDouble::Attribute> attributes = again.Attributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].name, name);
    EXPECT_EQ(attributes[0].flags, 1u);
    EXPECT_EQ(attributes[0].value, value);
    EXPECT_EQ(again.GetComment(), "new");
}
