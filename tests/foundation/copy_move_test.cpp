// Whole-item copies and moves: the sidecar goes along, unique and replaced
// names, the move of all files of a folder, and the trash.

#include "foundation/FileCopying.h"

#include "FileTestSupport.h"

#include "files/AppleDouble.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "files/Trash.h"
#include "platform/files/RsrcTestSupport.h"
#include "support/MacSidecarCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <sstream>

using namespace filetest;

namespace {

// Missing and empty files both give "", so a test that expects an empty file has to check Exists
// as well.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The sidecar is checked right after it is written, so that a later failure points to the copy or
// move and not to the records it started from. An ASSERT that fails here ends the helper but not
// the calling test.
void GiveRecords(const std::string& path)
{
    AppleDouble sidecar;
    unsigned char finder[32] = { 'J', 'P', 'E', 'G', 'Z', 'A', 'R', 'e' };
    sidecar.SetFinderInfo(finder);
    sidecar.SetEntry(AppleDouble::kResourceForkID, rsrctest::GoldenFork());
    ASSERT_EQ(WriteSidecarOf(path, sidecar), noErr);
    ASSERT_TRUE(vorltest::HasMacUnpackableSidecar(path));
}

// Compares type and creator, the first 8 of the 32 Finder bytes, and the whole resource fork. A
// missing sidecar counts as no records, and the null test on fork stands before the dereference.
bool HasRecords(const std::string& path)
{
    AppleDouble sidecar;
    if (ReadSidecarOf(path, sidecar) != noErr)
        return false;
    unsigned char finder[32] = { 0 };
    sidecar.GetFinderInfo(finder);
    const auto* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    return std::memcmp(finder, "JPEGZARe", 8) == 0 && fork && *fork == rsrctest::GoldenFork();
}

CStr255_AC Str(const char* text)
{
    return CStr255_AC(text);
}

// Each test works between two folders, and the presenter catches alerts for as long as the test
// runs.
class Moves : public ::testing::Test {
protected:
    void SetUp() override
    {
        from = Scratch("move/from");
        to = Scratch("move/to");
    }
    std::string from, to;
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(Moves, TheServerCopiesCarryTheSidecar)
{
    WriteAll(from + "/a.jpg", "A");
    GiveRecords(from + "/a.jpg");
    const FSSpec src = ItemSpec(from, "a.jpg");
    // The folder is given without a file name; the name of the copy travels separately in the
    // third argument.
    const FSSpec folder = EmptyName(FolderSpec(to));

    FSSpec copy = doCocoaServerCopy(src, folder, Str("a.jpg"));
    EXPECT_EQ(Name(copy.name), "a.jpg");
    EXPECT_EQ(ReadAll(to + "/a.jpg"), "A");
    EXPECT_TRUE(HasRecords(to + "/a.jpg"));

    // Replacing an older copy, and a name with '/' stored with ':'.
    WriteAll(from + "/a.jpg", "A2");
    // The source now holds "A2", so reading that back shows that the older copy was replaced and
    // not kept.
    doCocoaServerCopy(src, folder, Str("a.jpg"));
    EXPECT_EQ(ReadAll(to + "/a.jpg"), "A2");
    doCocoaServerCopy(src, folder, Str("1/2.jpg"));
    EXPECT_EQ(ReadAll(to + "/1:2.jpg"), "A2");

    // Never replacing: the next free " Copy <n>" name.
    WriteAll(to + "/a Copy 1.jpg", "taken");
    // "a.jpg" and "a Copy 1.jpg" are both taken by now, so 2 is the first free number.
    copy = doCocoaServerCopyCreateUnique(src, folder, Str("a.jpg"));
    EXPECT_EQ(Name(copy.name), "a Copy 2.jpg");
    EXPECT_TRUE(HasRecords(to + "/a Copy 2.jpg"));
    EXPECT_EQ(ReadAll(to + "/a Copy 1.jpg"), "taken");

    // A missing source makes no copy and an empty FSSpec.
    copy = doCocoaServerCopy(ItemSpec(from, "none.jpg"), folder, Str("none.jpg"));
    // The function returns an FSSpec and no error code, so a volume reference of 0 is the sign of
    // failure that a caller can test.
    EXPECT_EQ(copy.vRefNum, 0);
    EXPECT_FALSE(Exists(to + "/none.jpg"));
}

TEST_F(Moves, NSCopyCopiesIntoTheFolderAndRefusesAnExistingTarget)
{
    WriteAll(from + "/n.jpg", "N");
    GiveRecords(from + "/n.jpg");
    FSSpec src = ItemSpec(from, "n.jpg");
    FSSpec folder = EmptyName(FolderSpec(to));
    char name[] = "copy.jpg";
    EXPECT_TRUE(doNSCopyTheFile(&src, &folder, name, false));
    EXPECT_TRUE(HasRecords(to + "/copy.jpg"));
    // Changing the source makes an overwrite visible: the target would read "changed" if the
    // refused call had written to it.
    WriteAll(from + "/n.jpg", "changed");
    EXPECT_FALSE(doNSCopyTheFile(&src, &folder, name, false));
    EXPECT_EQ(ReadAll(to + "/copy.jpg"), "N");
}

TEST_F(Moves, CopiesInAFlushBatchAreWholeAndAFlushTellsOfACopyItCannotReach)
{
    // Larger than one kernel copy step of small files, with a tail.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The size is 3145728 + 17 = 3145745 bytes, so a copy that works in round steps also has to
    // bring over the last 17.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + 7);
    WriteAll(from + "/big.jpg", big);
    WriteAll(from + "/empty.jpg", "");
    FSSpec folder = EmptyName(FolderSpec(to));
    {
        // While this object lives, the copies made in the scope leave their flush to it, and Flush
        // reports for all of them together.
        CopyFlushBatch batch;
        for (const char* file : { "big.jpg", "empty.jpg" }) {
            FSSpec src = ItemSpec(from, file);
            // The function takes a char pointer that is not const, so each name needs a writable
            // buffer of its own.
            std::string name = file;
            EXPECT_TRUE(doNSCopyTheFile(&src, &folder, name.data(), false)) << file;
        }
        EXPECT_EQ(ReadAll(to + "/big.jpg"), big);
        // Existence is checked apart from the contents, because a missing file would also read as
        // "".
        EXPECT_TRUE(Exists(to + "/empty.jpg"));
        EXPECT_EQ(ReadAll(to + "/empty.jpg"), "");
        EXPECT_TRUE(batch.Flush());

        // A copy removed before the flush cannot be on the disk: the batch says so.
        FSSpec src = ItemSpec(from, "big.jpg");
        char again[] = "again.jpg";
        ASSERT_TRUE(doNSCopyTheFile(&src, &folder, again, false));
        // The file is removed behind the batch's back, after the copy has reported success. Only
        // the flush can still notice that it is gone.
        ASSERT_EQ(::unlink((to + "/again.jpg").c_str()), 0);
        // A false result is given once and then cleared, so a caller has to act on it at this
        // call.
        EXPECT_FALSE(batch.Flush());
        // What it said once it does not say again.
        EXPECT_TRUE(batch.Flush());
    }
    // Without a batch the copy is flushed by itself, as before.
    FSSpec src = ItemSpec(from, "big.jpg");
    char alone[] = "alone.jpg";
    EXPECT_TRUE(doNSCopyTheFile(&src, &folder, alone, false));
    EXPECT_EQ(ReadAll(to + "/alone.jpg"), big);
}

TEST_F(Moves, MovingAFileToAnotherFolderTakesItsRecords)
{
    WriteAll(from + "/job.xml", "job");
    GiveRecords(from + "/job.xml");
    TFile file;
    ASSERT_EQ(file.Specify(ItemSpec(from, "job.xml")), noErr);
    const FSSpec dest = FolderSpec(to);
    // This form names the target by volume and directory; the one further down takes only the
    // directory and stays on the volume.
    EXPECT_EQ(myTFileMoveFile(&file, dest.vRefNum, dest.parID), noErr);
    EXPECT_FALSE(Exists(from + "/job.xml"));
    EXPECT_FALSE(Exists(SidecarPathFor(from + "/job.xml")));
    EXPECT_EQ(ReadAll(to + "/job.xml"), "job");
    EXPECT_TRUE(HasRecords(to + "/job.xml"));

    // The same-volume form copies type and creator only; a clash gets a unique name.
    WriteAll(from + "/job.xml", "second");
    TFile again;
    ASSERT_EQ(again.Specify(ItemSpec(from, "job.xml")), noErr);
    EXPECT_EQ(myTFileMoveFile(&again, dest.parID), noErr);
    // The first move has left "job.xml" in the target folder, so the second file arrives as "job
    // copy.xml" and the first is not overwritten.
    EXPECT_EQ(ReadAll(to + "/job copy.xml"), "second");
    EXPECT_FALSE(Exists(from + "/job.xml"));
}

// Moving a file out shifts the files behind it down by one index. A walk that steps on after each
// move would take the first file, find the old third at index 2, and leave about half of the 200
// behind.
TEST_F(Moves, TwoHundredFilesMovedByIndexAllLeaveTheFolder)
{
    for (int i = 0; i < 200; ++i)
        WriteAll(from + "/img" + std::to_string(i) + ".jpg", std::to_string(i));
    WriteAll(from + "/.hidden", "h");
    MakeFolders(from + "/Sub");
    EXPECT_EQ(moveAllFilesInFoldertoDestFolder(EmptyName(FolderSpec(from)), EmptyName(FolderSpec(to))), 0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(Exists(from + "/img" + std::to_string(i) + ".jpg")) << i;
        // Each file holds its own number, so contents that ended up under a wrong name would show
        // as well.
        EXPECT_EQ(ReadAll(to + "/img" + std::to_string(i) + ".jpg"), std::to_string(i));
    }
    EXPECT_TRUE(Exists(from + "/.hidden"));
    EXPECT_TRUE(Exists(from + "/Sub"));
}

TEST_F(Moves, AFileThatCannotBeMovedIsPassedOver)
{
    // "b.jpg" is taken in the destination: it stays, the others move on.
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        WriteAll(from + "/" + name, name);
    WriteAll(to + "/b.jpg", "already there");
    // The result is 0 although "b.jpg" stays behind, so a caller cannot tell from it that a file
    // was passed over.
    EXPECT_EQ(moveAllFilesInFoldertoDestFolder(EmptyName(FolderSpec(from)), EmptyName(FolderSpec(to))), 0);
    EXPECT_TRUE(Exists(to + "/a.jpg"));
    EXPECT_TRUE(Exists(to + "/c.jpg"));
    EXPECT_EQ(ReadAll(from + "/b.jpg"), "b.jpg");
    EXPECT_EQ(ReadAll(to + "/b.jpg"), "already there");
}

TEST_F(Moves, TheTrashTakesTheFileWithItsRecords)
{
    WriteAll(from + "/gone.jpg", "gone");
    GiveRecords(from + "/gone.jpg");
    moveFileToTrash(ItemSpec(from, "gone.jpg"));
    EXPECT_FALSE(Exists(from + "/gone.jpg"));
    EXPECT_FALSE(Exists(SidecarPathFor(from + "/gone.jpg")));
    // The trash keeps the file under files and a matching .trashinfo entry under info. Both are
    // expected under the plain name, without a suffix for a clash.
    EXPECT_EQ(ReadAll(HomeTrashPath() + "/files/gone.jpg"), "gone");
    EXPECT_TRUE(HasRecords(HomeTrashPath() + "/files/gone.jpg"));
    EXPECT_TRUE(Exists(HomeTrashPath() + "/info/gone.jpg.trashinfo"));
}

TEST_F(Moves, TheResourceForkCopyGivesTheTargetTheSourcesResources)
{
    WriteAll(from + "/r.jpg", "R");
    GiveRecords(from + "/r.jpg");
    // The target has data but no sidecar yet, so the call must create one and leave the data fork
    // alone.
    WriteAll(to + "/r.jpg", "other data");
    myNewCopyResourceFork(ItemSpec(from, "r.jpg"), ItemSpec(to, "r.jpg"));
    AppleDouble sidecar;
    ASSERT_EQ(ReadSidecarOf(to + "/r.jpg", sidecar), noErr);
    // This has to be an ASSERT, since the next check dereferences the entry.
    ASSERT_NE(sidecar.GetEntry(AppleDouble::kResourceForkID), nullptr);
    EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kResourceForkID), rsrctest::GoldenFork());
    EXPECT_TRUE(vorltest::HasMacUnpackableSidecar(to + "/r.jpg"));
    EXPECT_EQ(ReadAll(to + "/r.jpg"), "other data");
}
