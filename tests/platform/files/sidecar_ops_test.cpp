// The path-level sidecar operations: where a sidecar lives, Finder info
// bytes through it, and how whole-item operations carry it.

#include "files/AppleDouble.h"
#include "files/Sidecar.h"

#include "support/MacSidecarCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using vorltest::FromHex;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// Makes a directory under the test root. Each test passes a name of its own, so sidecars left by
// one test cannot be found by another.
std::string Folder(const std::string& name)
{
    const std::string folder = TestRoot() + "/" + name;
    fs::create_directories(folder);
    return folder;
}

// Takes the leading bytes as hex and fills up to the fixed 32 with zeros: "4a504547" gives the
// four type bytes and 28 zeros. The full length matters because callers hand over a bare pointer.
std::vector<unsigned char> Info(const char* typeCreatorHex)
{
    std::vector<unsigned char> info = FromHex(typeCreatorHex);
    info.resize(32, 0);
    return info;
}

// The 0xee fill makes bytes the call leaves unwritten show up in the caller's comparison. EXPECT
// is used because ASSERT cannot stand in a function that returns a value.
std::vector<unsigned char> ReadInfo(const std::string& item)
{
    std::vector<unsigned char> info(32, 0xee);
    EXPECT_EQ(ReadFinderInfoBytes(item, info.data()), noErr);
    return info;
}

// A Mac OS X sidecar: Finder info 'JPEG' '8BIM' with an ATTR block, and a
// resource fork (see sidecar_format_test.cpp for the layout).
std::vector<unsigned char> MacSidecar()
{
    // The descriptors put entry 9 at 0x32 with length 0x67, so it ends at 50 + 103 = 153 = 0x99,
    // just where the 16-byte resource fork begins.
    return FromHex("00051607 00020000 4d6163204f53205820202020202020200002"
                   "00000009 00000032 00000067 00000002 00000099 00000010"
                   "4a504547 3842494d 4000 000a 0014 0000 00000000000000000000000000000000 0000"
                   "41545452 00000000 00000099 00000094 00000005 000000000000000000000000 0000 0001"
                   "00000094 00000005 0000 10 636f6d2e6578616d706c652e74616700 00 68656c6c6f"
                   "525352432d42595445532d3132333435");
}

} // namespace

TEST(SidecarOps, SidecarPathsAndNames)
{
    struct Case {
        const char* item;
        const char* sidecar;
    };
    // A trailing slash is dropped before the name is taken. Paths that end in no usable name, such
    // as the root or "..", give an empty string instead of a path.
    const Case cases[] = {
        { "/a/b/photo.jpg", "/a/b/._photo.jpg" },
        { "/a/b/Folder/", "/a/b/._Folder" },
        { "photo.jpg", "._photo.jpg" },
        { "/top", "/._top" },
        { "/", "" },
        { "/a/..", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidecarPathFor(c.item), c.sidecar) << c.item;

    // Only the two leading characters count: "._" alone qualifies, while the same pair in the
    // middle of a name does not.
    EXPECT_TRUE(IsSidecarName("._photo.jpg"));
    EXPECT_TRUE(IsSidecarName("._"));
    EXPECT_FALSE(IsSidecarName(".DS_Store"));
    EXPECT_FALSE(IsSidecarName("photo._jpg"));
}

TEST(SidecarOps, FinderInfoBytesGoThroughTheSidecar)
{
    const std::string folder = Folder("info");
    const std::string item = folder + "/photo.jpg";
    WriteFileBytes(item, { 1, 2, 3 });

    // No sidecar: zeros, and writing zeros makes none.
    EXPECT_EQ(ReadInfo(item), std::vector<unsigned char>(32, 0));
    EXPECT_EQ(WriteFinderInfoBytes(item, std::vector<unsigned char>(32, 0).data()), noErr);
    EXPECT_FALSE(fs::exists(folder + "/._photo.jpg"));

    const std::vector<unsigned char> info = Info("4a504547 5a415265 4000");
    ASSERT_EQ(WriteFinderInfoBytes(item, info.data()), noErr);
    EXPECT_EQ(ReadInfo(item), info);
    EXPECT_TRUE(vorltest::HasMacUnpackableSidecar(item));
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/._photo.jpg").c_str(), &st), 0);
    // The mask strips the file type bits from st_mode, leaving just the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFileBytes(item), (std::vector<unsigned char> { 1, 2, 3 })); // the data fork is untouched

    // A sidecar's own mode is kept when it is rewritten.
    ::chmod((folder + "/._photo.jpg").c_str(), 0600);
    // 0600 differs from the 0644 a new sidecar gets, so a rewrite that fell back to the default
    // mode would show here.
    ASSERT_EQ(WriteFinderInfoBytes(item, Info("54455854").data()), noErr);
    ASSERT_EQ(::stat((folder + "/._photo.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Nothing to write to: no item, or a volume root.
    EXPECT_EQ(WriteFinderInfoBytes(folder + "/missing.jpg", info.data()), fnfErr);
    EXPECT_FALSE(fs::exists(folder + "/._missing.jpg"));
    // The root has no sidecar path, so this is a parameter error, not a missing file.
    EXPECT_EQ(WriteFinderInfoBytes("/", info.data()), paramErr);
}

TEST(SidecarOps, MacWrittenSidecarKeepsAttrBlockAndResourceForkOnRewrite)
{
    const std::string folder = Folder("mac");
    const std::string item = folder + "/IMG_0001.JPG";
    // The item may be empty but has to exist, since writing Finder info for a missing item gives
    // fnfErr.
    WriteFileBytes(item, {});
    WriteFileBytes(folder + "/._IMG_0001.JPG", MacSidecar());

    EXPECT_EQ(ReadInfo(item), Info("4a504547 3842494d 4000 000a 0014"));
    const std::vector<unsigned char> info = Info("4a504547 5a415265");
    ASSERT_EQ(WriteFinderInfoBytes(item, info.data()), noErr);

    // Only bytes 50 to 81 may differ. Comparing the whole file also covers the header, the ATTR
    // block at 84 and the fork at 153.
    std::vector<unsigned char> expected = MacSidecar();
    std::copy(info.begin(), info.end(), expected.begin() + 50);
    EXPECT_EQ(ReadFileBytes(folder + "/._IMG_0001.JPG"), expected);
}

TEST(SidecarOps, MalformedSidecarIsReportedAndNeverOverwritten)
{
    const std::string folder = Folder("malformed");
    const std::string item = folder + "/photo.jpg";
    WriteFileBytes(item, {});
    // At 100 bytes the header and the 32 Finder info bytes are still whole, but entry 9 claims to
    // run to 153. The file must be refused even though the wanted bytes are there.
    std::vector<unsigned char> truncated = MacSidecar();
    truncated.resize(100);
    WriteFileBytes(folder + "/._photo.jpg", truncated);

    std::vector<unsigned char> info(32, 0xee);
    EXPECT_EQ(ReadFinderInfoBytes(item, info.data()), ioErr);
    // A failed read still clears the buffer, so a caller sees zeros and not its old contents.
    EXPECT_EQ(info, std::vector<unsigned char>(32, 0));
    EXPECT_EQ(WriteFinderInfoBytes(item, Info("54455854").data()), ioErr);
    EXPECT_EQ(ReadFileBytes(folder + "/._photo.jpg"), truncated);

    AppleDouble sidecar;
    // ioErr means a sidecar is there but cannot be read; fnfErr means there is none. Callers can
    // tell the two apart.
    EXPECT_EQ(ReadSidecarOf(item, sidecar), ioErr);
    EXPECT_EQ(ReadSidecarOf(folder + "/other.jpg", sidecar), fnfErr);
}

TEST(SidecarOps, WholeItemOperationsCarryTheSidecar)
{
    const std::string folder = Folder("carry");
    auto item = [&](const std::string& name) { return folder + "/" + name; };
    auto sidecarOf = [&](const std::string& name) { return folder + "/._" + name; };
    // A null typeHex makes an item without a sidecar. A failing ASSERT in here leaves just the
    // lambda, not the test.
    auto make = [&](const std::string& name, const char* typeHex) {
        WriteFileBytes(item(name), {});
        if (typeHex) {
            ASSERT_EQ(WriteFinderInfoBytes(item(name), Info(typeHex).data()), noErr);
        }
    };

    // A move takes it along.
    make("a.jpg", "4a504547");
    // b.jpg itself is never created, so neither the move nor the read after it may depend on the
    // target item existing.
    ASSERT_EQ(MoveSidecarAlong(item("a.jpg"), item("b.jpg")), noErr);
    EXPECT_FALSE(fs::exists(sidecarOf("a.jpg")));
    EXPECT_EQ(ReadInfo(item("b.jpg")), Info("4a504547"));

    // Onto an item with its own sidecar: the source's replaces it.
    make("c.jpg", "50494354");
    ASSERT_EQ(MoveSidecarAlong(item("b.jpg"), item("c.jpg")), noErr);
    EXPECT_EQ(ReadInfo(item("c.jpg")), Info("4a504547"));
    EXPECT_FALSE(fs::exists(sidecarOf("b.jpg")));

    // A source without one removes the target's: the replaced image keeps
    // no records of another.
    make("plain.jpg", nullptr);
    // c.jpg still has the sidecar moved onto it in the step above; these steps build on each other
    // and must stay in order.
    ASSERT_EQ(MoveSidecarAlong(item("plain.jpg"), item("c.jpg")), noErr);
    EXPECT_FALSE(fs::exists(sidecarOf("c.jpg")));

    // Copies carry a copy, byte for byte, even one we cannot parse.
    WriteFileBytes(sidecarOf("plain.jpg"), { 'x', 'y' });
    // d.jpg starts with a valid sidecar of its own, so the copy has to replace one, not just
    // create it.
    make("d.jpg", "54455854");
    ASSERT_EQ(CopySidecarAlong(item("plain.jpg"), item("d.jpg")), noErr);
    EXPECT_EQ(ReadFileBytes(sidecarOf("d.jpg")), (std::vector<unsigned char> { 'x', 'y' }));
    EXPECT_TRUE(fs::exists(sidecarOf("plain.jpg")));
    make("e.jpg", nullptr);
    // Copying from an item without a sidecar clears the target's, as a move does.
    ASSERT_EQ(CopySidecarAlong(item("e.jpg"), item("d.jpg")), noErr);
    EXPECT_FALSE(fs::exists(sidecarOf("d.jpg")));

    // A delete removes it; none is no error.
    ASSERT_EQ(DeleteSidecarOf(item("plain.jpg")), noErr);
    EXPECT_FALSE(fs::exists(sidecarOf("plain.jpg")));
    EXPECT_EQ(DeleteSidecarOf(item("plain.jpg")), noErr);
    // For the root a delete has nothing to do and succeeds, whereas a write there gives paramErr.
    EXPECT_EQ(DeleteSidecarOf("/"), noErr);
}

TEST(SidecarOps, WholeSidecarWriteRemovesAnEmptyOne)
{
    const std::string folder = Folder("whole");
    const std::string item = folder + "/Sitting";
    // The item is a directory here; its sidecar lies beside it in the parent, not inside it.
    fs::create_directories(item);
    AppleDouble sidecar;
    sidecar.SetComment("Vorl1000 Folder");
    ASSERT_EQ(WriteSidecarOf(item, sidecar), noErr);
    EXPECT_TRUE(vorltest::HasMacUnpackableSidecar(item));
    AppleDouble read;
    ASSERT_EQ(ReadSidecarOf(item, read), noErr);
    EXPECT_EQ(read.GetComment(), "Vorl1000 Folder");

    // The comment was all this sidecar held, so clearing it leaves it empty and the write deletes
    // the file.
    read.SetComment("");
    ASSERT_EQ(WriteSidecarOf(item, read), noErr);
    EXPECT_FALSE(fs::exists(folder + "/._Sitting"));
    // This sidecar still has its comment, so the error comes from the path and not from emptiness.
    EXPECT_EQ(WriteSidecarOf("/", sidecar), paramErr);
}
