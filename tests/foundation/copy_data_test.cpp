// The chunked and whole-file copies: identical bytes at the chunk sizes, no
// sidecar from a data-fork copy, clashes, copies onto themselves, and a
// copy that fails part way.

#include "foundation/FileCopying.h"

#include "FileTestSupport.h"

#include "files/AppleDouble.h"
#include "files/FileForks.h"
#include "files/FinderInfo.h"
#include "files/Sidecar.h"
#include "platform/files/RsrcTestSupport.h"
#include "support/MacSidecarCheck.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

using namespace filetest;

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file, so a result of
// "" does not by itself prove that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a copy reads it. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The i / 251 term keeps the pattern from repeating every 256 bytes. Without it all blocks of
// 262144 bytes would be alike, and a copy that wrote one block twice would pass. With it byte 0 is
// 0, while byte 262144 is (1835008 + 1044) & 0xFF = 20.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list. Other names that start with a dot are
    // kept, so a leftover temporary file or a sidecar shows up in the result.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    // readdir promises no order; sorting lets a test compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes 0 to 3 of the Finder info hold the type and bytes 4 to 7 the creator. Four bytes are read
// from type, so it must have at least four characters. A failed ASSERT here leaves only this
// helper: the calling test is marked as failed but runs on.
void GiveRecords(const std::string& path, const char* type)
{
    AppleDouble sidecar;
    unsigned char finder[32] = { 0 };
    std::memcpy(finder, type, 4);
    std::memcpy(finder + 4, "ZARe", 4);
    sidecar.SetFinderInfo(finder);
    sidecar.SetEntry(AppleDouble::kResourceForkID, rsrctest::GoldenFork());
    ASSERT_EQ(WriteSidecarOf(path, sidecar), noErr);
}

// The presenter lives as long as the test, so its alerts add up over all the calls made in one
// test. A check for an exact count has to come before the next call that may raise an alert.
class Copies : public ::testing::Test {
protected:
    void SetUp() override
    {
        from = Scratch("copy/from");
        to = Scratch("copy/to");
    }
    std::string from, to;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(Copies, ChunkedCopiesAreIdenticalAtTheChunkBoundaries)
{
    // The sizes cover no data at all, a single byte, exactly 262144 bytes, one byte more, and
    // 600000 = 2 * 262144 + 75712, which ends in a partial block.
    for (std::size_t size : { std::size_t(0), std::size_t(1), std::size_t(262144), std::size_t(262145), std::size_t(600000) }) {
        const std::string name = "f" + std::to_string(size) + ".jpg";
        WriteAll(from + "/" + name, Pattern(size));
        FSSpec src = ItemSpec(from, name);
        FSSpec dst = ItemSpec(to, name);
        EXPECT_EQ(doCopyTheFile(&src, &dst, false), 0) << size;
        EXPECT_EQ(ReadAll(to + "/" + name), Pattern(size)) << size;
    }
    // This reads the 262145 byte file that the loop above left in the source folder, so it must
    // come after the loop.
    FSSpec src = ItemSpec(from, "f262145.jpg");
    FSSpec dst = ItemSpec(to, "whole.jpg");
    EXPECT_EQ(copyTheFile(&src, &dst, false), 0);
    EXPECT_EQ(ReadAll(to + "/whole.jpg"), Pattern(262145));
    EXPECT_TRUE(presenter.Alerts().empty());
    // No temporary file is left behind.
    for (const std::string& name : Names(to))
        EXPECT_NE(name[0], '.') << name;
}

TEST_F(Copies, TheDataForkCopyMakesNoSidecarAndTheWholeFileCopyOnlyTypeAndCreator)
{
    WriteAll(from + "/a.jpg", "jpeg");
    GiveRecords(from + "/a.jpg", "JPEG");
    FSSpec src = ItemSpec(from, "a.jpg");
    FSSpec dst = ItemSpec(to, "a.jpg");
    ASSERT_EQ(doCopyTheFile(&src, &dst, false), 0);
    // The source has both a type and a resource fork here, so a sidecar at the target could only
    // come from the copy carrying records along.
    EXPECT_FALSE(Exists(SidecarPathFor(to + "/a.jpg")));

    FSSpec whole = ItemSpec(to, "b.jpg");
    ASSERT_EQ(copyTheFile(&src, &whole, false), 0);
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&whole, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
    AppleDouble sidecar;
    ASSERT_EQ(ReadSidecarOf(to + "/b.jpg", sidecar), noErr);
    // The sidecar exists because it holds type and creator; a null entry shows that the source's
    // resource fork was not taken over.
    EXPECT_EQ(sidecar.GetEntry(AppleDouble::kResourceForkID), nullptr);
    EXPECT_TRUE(vorltest::HasMacUnpackableSidecar(to + "/b.jpg"));
}

TEST_F(Copies, ReplacingDropsTheOldImagesRecordsAndAClashWithoutReplaceGetsAUniqueName)
{
    WriteAll(from + "/new.jpg", "new");
    WriteAll(to + "/old.jpg", "old");
    GiveRecords(to + "/old.jpg", "OLDI");
    FSSpec src = ItemSpec(from, "new.jpg");

    FSSpec keep = ItemSpec(to, "old.jpg");
    ASSERT_EQ(doCopyTheFile(&src, &keep, false), 0);
    // The copy writes the name it really used back into the destination FSSpec, which is how a
    // caller learns of "old copy.jpg".
    EXPECT_EQ(Name(keep.name), "old copy.jpg");
    EXPECT_EQ(ReadAll(to + "/old.jpg"), "old");
    EXPECT_TRUE(Exists(SidecarPathFor(to + "/old.jpg")));

    FSSpec over = ItemSpec(to, "old.jpg");
    ASSERT_EQ(doCopyTheFile(&src, &over, true), 0);
    EXPECT_EQ(Name(over.name), "old.jpg");
    EXPECT_EQ(ReadAll(to + "/old.jpg"), "new");
    // The source has no records of its own. If the old sidecar stayed, the new image would take on
    // the type OLDI and the resource fork of the image it replaced.
    EXPECT_FALSE(Exists(SidecarPathFor(to + "/old.jpg")));
}

TEST_F(Copies, ACopyOntoItselfIsRefusedWithReplaceAndMadeUniqueWithout)
{
    WriteAll(from + "/same.jpg", "same");
    FSSpec src = ItemSpec(from, "same.jpg");
    FSSpec dst = src;
    // Source and target are one file, so clearing the target for the replacement would destroy the
    // only data. The call has to refuse before it touches anything.
    EXPECT_EQ(doCopyTheFile(&src, &dst, true), -1);
    ASSERT_EQ(Messages(presenter).size(), 1u);
    EXPECT_EQ(Messages(presenter)[0], "Source directory is the same as destination directory");
    EXPECT_EQ(ReadAll(from + "/same.jpg"), "same");
    EXPECT_EQ(copyTheFile(&src, &dst, true), -1);

    // Without replace the same pair is a plain name clash, so it ends in a second file beside the
    // first.
    ASSERT_EQ(doCopyTheFile(&src, &dst, false), 0);
    EXPECT_EQ(Name(dst.name), "same copy.jpg");
    EXPECT_EQ(ReadAll(from + "/same copy.jpg"), "same");
}

TEST_F(Copies, WithoutReplaceATakenNameGetsTheImageNamingCopyNamesAndNothingIsOverwritten)
{
    WriteAll(from + "/IMG_0001.jpg", "new");
    FSSpec src = ItemSpec(from, "IMG_0001.jpg");
    using tCopy = short (*)(FSSpec*, FSSpec*, bool);
    // The casts give both functions one pointer type, which the braced list needs, so the same
    // checks run for the chunked and the whole-file copy.
    for (tCopy copy : { static_cast<tCopy>(doCopyTheFile), static_cast<tCopy>(copyTheFile) }) {
        const std::string folder = Scratch(copy == copyTheFile ? "whole" : "chunked");
        WriteAll(folder + "/IMG_0001.jpg", "old");
        for (const char* expected : { "IMG_0001 copy.jpg", "IMG_0001 copy 1.jpg" }) {
            // The FSSpec is built anew on each pass because the copy changes its name. On the
            // second pass "IMG_0001 copy.jpg" is taken as well, so the number 1 is added.
            FSSpec dst = ItemSpec(folder, "IMG_0001.jpg");
            ASSERT_EQ(copy(&src, &dst, false), 0);
            EXPECT_EQ(Name(dst.name), expected);
            EXPECT_EQ(ReadAll(folder + "/" + expected), "new");
        }
        EXPECT_EQ(ReadAll(folder + "/IMG_0001.jpg"), "old");
    }

    // The server copy keeps its own numbering.
    const std::string server = Scratch("server");
    WriteAll(server + "/IMG_0001.jpg", "old");
    const FSSpec copied = doCocoaServerCopyCreateUnique(src, FolderSpec(server), CStr255_AC("IMG_0001.jpg"));
    EXPECT_EQ(Name(copied.name), "IMG_0001 Copy 1.jpg");
    EXPECT_EQ(ReadAll(server + "/IMG_0001 Copy 1.jpg"), "new");
}

TEST_F(Copies, CreatingWithoutReplaceNeverOpensAnExistingFile)
{
    WriteAll(to + "/IMG_0001.jpg", "old");
    WriteAll(to + "/IMG_0001 copy.jpg", "older");
    FSSpec unique = ItemSpec(to, "IMG_0001.jpg");
    // The call also creates the file it names. The next call therefore finds "copy 1" taken and
    // goes on to "copy 2", which proves more than the empty read at the end.
    ASSERT_EQ(CreateUniqueFSSpec(&unique, 0, 0, 0, false), noErr);
    EXPECT_EQ(Name(unique.name), "IMG_0001 copy 1.jpg");
    FSSpec uniqueNew = ItemSpec(to, "IMG_0001.jpg");
    // The creator comes before the type in this argument list.
    ASSERT_EQ(CreateUniqueFSSpecNew(&uniqueNew, MakeOSType("ZARe"), MakeOSType("JPEG"), 0, false), noErr);
    EXPECT_EQ(Name(uniqueNew.name), "IMG_0001 copy 2.jpg");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&uniqueNew, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(ReadAll(to + "/IMG_0001.jpg"), "old");
    EXPECT_EQ(ReadAll(to + "/IMG_0001 copy.jpg"), "older");
    EXPECT_EQ(ReadAll(to + "/IMG_0001 copy 1.jpg"), "");
}

TEST_F(Copies, AMissingSourceFailsWithMinusOne)
{
    FSSpec src = ItemSpec(from, "missing.jpg");
    FSSpec dst = ItemSpec(to, "missing.jpg");
    EXPECT_EQ(doCopyTheFile(&src, &dst, false), -1);
    EXPECT_EQ(copyTheFile(&src, &dst, false), -1);
    // Neither call may leave an empty target behind when the source cannot be opened.
    EXPECT_FALSE(Exists(to + "/missing.jpg"));
    EXPECT_FALSE(Messages(presenter).empty());
}

TEST_F(Copies, ACopyThatCannotBeWrittenLeavesNoPartialFileAndKeepsBothOldFiles)
{
    // Both files must be written before the limit is lowered, as this one is larger than the limit
    // allows.
    WriteAll(from + "/big.jpg", Pattern(700000));
    WriteAll(to + "/kept.jpg", "the old destination");
    // The process may write no file beyond 300,000 bytes: the write fails
    // as it would on a full disk.
    // Only the soft limit is lowered, and it is given back at the end: the
    // tests after this one in the same process write larger files.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The hard limit is passed on unchanged because a process without privileges could not raise
    // it again.
    struct rlimit limit { 300000, saved.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The destructor gives the limit back even when a failed ASSERT leaves the test early.
    struct RestoreLimit {
        rlimit limit;
        ~RestoreLimit() { ::setrlimit(RLIMIT_FSIZE, &limit); }
    } restore { saved };
    FSSpec src = ItemSpec(from, "big.jpg");
    FSSpec fresh = ItemSpec(to, "fresh.jpg");
    EXPECT_EQ(doCopyTheFile(&src, &fresh, false), -1);
    FSSpec kept = ItemSpec(to, "kept.jpg");
    EXPECT_EQ(doCopyTheFile(&src, &kept, true), -1);
    EXPECT_EQ(copyTheFile(&src, &kept, true), -1);

    // The list includes names with a leading dot, so this rules out a temporary file as well as a
    // partial "fresh.jpg".
    EXPECT_EQ(Names(to), (std::vector<std::string> { "kept.jpg" }));
    EXPECT_EQ(ReadAll(to + "/kept.jpg"), "the old destination");
    EXPECT_EQ(ReadAll(from + "/big.jpg"), Pattern(700000));
    EXPECT_FALSE(Messages(presenter).empty());
}

TEST_F(Copies, MyFSCloseClosesAndForgetsTheReference)
{
    WriteAll(from + "/open.txt", "abc");
    const FSSpec fileSpec = ItemSpec(from, "open.txt");
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenDF(&fileSpec, fsRdPerm, &ref), noErr);
    ASSERT_NE(ref, 0);
    // The number is saved because myFSClose sets ref to 0. Closing it a second time must fail,
    // which shows that the file was closed and not just forgotten. Nothing may be opened in
    // between, or the number could be in use again.
    const SInt16 opened = ref;
    EXPECT_EQ(myFSClose(&ref), noErr);
    EXPECT_EQ(ref, 0);
    EXPECT_NE(FSClose(opened), noErr); // really closed
    EXPECT_EQ(myFSClose(nullptr), noErr);
}
