// Data forks through reference numbers: reads, writes, marks, newline mode,
// permissions between access paths, and the file-control block.

#include "files/FileForks.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// Each test passes a name of its own, so the files share one folder without disturbing each
// other's contents.
std::string FileWith(const std::string& name, const std::string& contents)
{
    const std::string folder = TestRoot() + "/forks";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, std::vector<unsigned char>(contents.begin(), contents.end()));
    return path;
}

// A failed open is reported but does not stop the test, because ASSERT_EQ needs a function that
// returns void. The caller then goes on with the number the call stored, which is why the first
// test also checks that it is above 0.
SInt16 Open(const std::string& path, SInt8 permission)
{
    SInt16 ref = 0;
    EXPECT_EQ(OpenDataForkAtPath(path, permission, &ref), noErr) << path;
    return ref;
}

} // namespace

TEST(ForkIO, ReadWriteAndMarksFollowTheFileManager)
{
    const std::string path = FileWith("data", "0123456789");
    const SInt16 ref = Open(path, fsRdWrPerm);
    ASSERT_GT(ref, 0);

    char buffer[16] = {};
    // The count goes in as the bytes wanted and comes out as the bytes moved, so it has to be set
    // again before the next call.
    long count = 4;
    ASSERT_EQ(FSRead(ref, &count, buffer), noErr);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    long mark = -1;
    ASSERT_EQ(GetFPos(ref, &mark), noErr);
    EXPECT_EQ(mark, 4);

    // A read past the end gives what there is and eofErr.
    count = 16;
    // The mark stands at 4 of 10 bytes, so 6 of the 16 wanted are left.
    EXPECT_EQ(FSRead(ref, &count, buffer), eofErr);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    count = 1;
    EXPECT_EQ(FSRead(ref, &count, buffer), eofErr);
    EXPECT_EQ(count, 0);

    // Position modes; before the start is posErr, past the end eofErr with the mark at the end.
    struct Case {
        SInt16 mode;
        long offset;
        OSErr err;
        long mark;
    };
    // The order matters, because each case starts from the mark the one before it left: 3, then 3
    // + 2 = 5, where fsAtMark ignores its offset of 99. 10 - 1 gives 9, 9 - 20 would be -11 and
    // leaves the mark at 9, and 11 is past the end and stops at 10.
    const Case cases[] = {
        { fsFromStart, 3, noErr, 3 }, { fsFromMark, 2, noErr, 5 },   { fsAtMark, 99, noErr, 5 },
        { fsFromLEOF, -1, noErr, 9 }, { fsFromMark, -20, posErr, 9 }, { fsFromStart, 11, eofErr, 10 },
        { fsFromLEOF, 0, noErr, 10 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetFPos(ref, c.mode, c.offset), c.err) << c.mode << " " << c.offset;
        // The mark is read after failed moves as well, since posErr leaves it alone while eofErr
        // moves it.
        ASSERT_EQ(GetFPos(ref, &mark), noErr);
        EXPECT_EQ(mark, c.mark) << c.mode << " " << c.offset;
    }

    // Writing at the mark overwrites and extends.
    ASSERT_EQ(SetFPos(ref, fsFromStart, 8), noErr);
    count = 4;
    ASSERT_EQ(FSWrite(ref, &count, "abcd"), noErr);
    EXPECT_EQ(count, 4);
    long eof = 0;
    ASSERT_EQ(GetEOF(ref, &eof), noErr);
    // Four bytes from mark 8 replace the last two and add two more: 8 + 4 = 12.
    EXPECT_EQ(eof, 12);

    // Cutting the fork pulls the mark back; extending fills with zeros.
    ASSERT_EQ(SetEOF(ref, 5), noErr);
    // The write left the mark at 12, which lies beyond the new end of 5.
    ASSERT_EQ(GetFPos(ref, &mark), noErr);
    EXPECT_EQ(mark, 5);
    ASSERT_EQ(SetEOF(ref, 7), noErr);
    EXPECT_EQ(SetEOF(ref, -1), paramErr);
    ASSERT_EQ(FSClose(ref), noErr);
    // The two added bytes are zeros and not the '5' and '6' that stood there before the cut. The
    // length of 7 also shows that the refused size of -1 changed nothing.
    EXPECT_EQ(ReadFileBytes(path), (std::vector<unsigned char> { '0', '1', '2', '3', '4', 0, 0 }));

    // A closed number is unknown.
    EXPECT_EQ(FSClose(ref), rfNumErr);
    count = 1;
    EXPECT_EQ(FSRead(ref, &count, buffer), rfNumErr);
    EXPECT_EQ(GetEOF(ref, &eof), rfNumErr);
    // Data-fork writes make no sidecar.
    EXPECT_FALSE(fs::exists(TestRoot() + "/forks/._data"));
}

TEST(ForkIO, NewlineModeStopsAfterTheDelimiter)
{
    // Records end with CR; CR LF files leave the LF at the start of the next record.
    const std::string path = FileWith("records", "id\tname\r\nA1\tAnn\rlast line");
    const SInt16 ref = Open(path, fsRdPerm);
    char buffer[64];
    std::vector<std::string> records;
    for (;;) {
        // The call replaces the count with the record's length, so the full buffer size is given
        // again on each round.
        long count = sizeof buffer;
        const OSErr err = FSReadNewline(ref, &count, buffer, '\r');
        // The count is looked at before the error: "last line" has no CR and comes with eofErr and
        // 9 bytes, and it must still be kept. A count of 0 ends the loop without adding an empty
        // record.
        if (count == 0)
            break;
        records.emplace_back(buffer, std::size_t(count));
        if (err == eofErr)
            break;
        ASSERT_EQ(err, noErr);
    }
    EXPECT_EQ(records, (std::vector<std::string> { "id\tname\r", "\nA1\tAnn\r", "last line" }));

    // A record longer than the buffer comes in pieces of the buffer's size.
    ASSERT_EQ(SetFPos(ref, fsFromStart, 0), noErr);
    long count = 4;
    // A full buffer is no error even though no CR was met, so a caller has to look at the last
    // byte to know whether the record is complete.
    ASSERT_EQ(FSReadNewline(ref, &count, buffer, '\r'), noErr);
    EXPECT_EQ(std::string(buffer, 4), "id\tn");
    // At the end: nothing read, eofErr.
    ASSERT_EQ(SetFPos(ref, fsFromLEOF, 0), noErr);
    count = 10;
    EXPECT_EQ(FSReadNewline(ref, &count, buffer, '\r'), eofErr);
    EXPECT_EQ(count, 0);
    FSClose(ref);
}

TEST(ForkIO, PermissionsBetweenAccessPaths)
{
    const std::string path = FileWith("shared", "x");
    // This reader stays open to the end of the test, so the writers below also show that a reader
    // does not keep them out.
    SInt16 reader = Open(path, fsRdPerm);
    long count = 1;
    EXPECT_EQ(FSWrite(reader, &count, "y"), wrPermErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(SetEOF(reader, 0), wrPermErr);

    const SInt16 writer = Open(path, fsRdWrPerm);
    SInt16 second = 0;
    EXPECT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &second), opWrErr);
    EXPECT_EQ(second, 0);
    // Shared writing is refused too, because the writer already there did not open the file as
    // shared.
    EXPECT_EQ(OpenDataForkAtPath(path, fsRdWrShPerm, &second), opWrErr);

    // The current permission settles for reading while someone writes.
    const SInt16 current = Open(path, fsCurPerm);
    SInt8 granted = -1;
    ASSERT_EQ(GetForkPermission(current, &granted), noErr);
    EXPECT_EQ(granted, fsRdPerm);
    FCBPBRec fcb;
    fcb.ioRefNum = current;
    ASSERT_EQ(PBGetFCBInfoSync(&fcb), noErr);
    EXPECT_EQ(fcb.ioFCBFlags & kioFCBWriteMask, 0);
    // The flags belong to the access path and not to the file: the same file gives a clear write
    // bit for one number and a set one for the other.
    fcb.ioRefNum = writer;
    ASSERT_EQ(PBGetFCBInfoSync(&fcb), noErr);
    EXPECT_NE(fcb.ioFCBFlags & kioFCBWriteMask, 0);
    EXPECT_EQ(fcb.ioFCBEOF, 1);
    // An index other than 0 is refused, even with a valid reference number in the block.
    fcb.ioFCBIndx = 1;
    EXPECT_EQ(PBGetFCBInfoSync(&fcb), paramErr);
    FSClose(current);
    FSClose(writer);

    // Without a writer it gets read and write; shared writers go together.
    const SInt16 full = Open(path, fsCurPerm);
    ASSERT_EQ(GetForkPermission(full, &granted), noErr);
    EXPECT_EQ(granted, fsRdWrPerm);
    FSClose(full);
    const SInt16 sharedA = Open(path, fsRdWrShPerm);
    const SInt16 sharedB = Open(path, fsRdWrShPerm);
    // A fresh block drops the index of 1 that made the last call fail.
    fcb = FCBPBRec {};
    fcb.ioRefNum = sharedB;
    ASSERT_EQ(PBGetFCBInfoSync(&fcb), noErr);
    EXPECT_EQ(fcb.ioFCBFlags & (kioFCBWriteMask | kioFCBSharedWriteMask), kioFCBWriteMask | kioFCBSharedWriteMask);
    // Shared writers keep out an exclusive one, just as the exclusive writer kept out a shared one
    // above.
    EXPECT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &second), opWrErr);
    EXPECT_TRUE(IsFileOpenInThisProcess(path));
    FSClose(sharedA);
    FSClose(sharedB);
    FSClose(reader);
    EXPECT_FALSE(IsFileOpenInThisProcess(path));
}

TEST(ForkIO, LockedFilesOpenForReadingOnly)
{
    const std::string path = FileWith("locked", "x");
    ::chmod(path.c_str(), 0444);
    SInt16 ref = 0;
    // The file's mode gives permErr, which callers can tell from the opWrErr of a competing
    // writer.
    EXPECT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &ref), permErr);
    EXPECT_EQ(OpenDataForkAtPath(path, fsWrPerm, &ref), permErr);
    ref = Open(path, fsCurPerm);
    SInt8 granted = -1;
    ASSERT_EQ(GetForkPermission(ref, &granted), noErr);
    EXPECT_EQ(granted, fsRdPerm);
    FCBPBRec fcb;
    fcb.ioRefNum = ref;
    ASSERT_EQ(PBGetFCBInfoSync(&fcb), noErr);
    EXPECT_NE(fcb.ioFCBFlags & kioFCBFileLockedMask, 0);
    FSClose(ref);
}

TEST(ForkIO, OpeningWhatIsNotAFile)
{
    const std::string folder = TestRoot() + "/forks-misc";
    fs::create_directories(folder);
    // It starts at 7 so that the 0 below proves that a failed open clears the number.
    SInt16 ref = 7;
    EXPECT_EQ(OpenDataForkAtPath(folder + "/missing", fsRdPerm, &ref), fnfErr);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(OpenDataForkAtPath(folder, fsRdPerm, &ref), notAFileErr);
    // No file x exists here, so paramErr instead of fnfErr shows that a bad permission is noticed
    // before the missing file is reported. The null pointer below works the same way.
    EXPECT_EQ(OpenDataForkAtPath(folder + "/x", 9, &ref), paramErr);
    EXPECT_EQ(OpenDataForkAtPath(folder + "/x", fsRdPerm, nullptr), paramErr);
}
