// The framework's file object and its stream: specify, create with type and
// creator, open, read and write with marks and newline mode, rename, delete.

#include "files/CFSSpec_AC.h"
#include "files/CFileStream_AC.h"
#include "files/DirectoryIDs.h"
#include "files/TFile.h"

#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;

namespace {

// One directory in the two forms the tests need: the host path for checks made through
// std::filesystem, and the volume and directory pair for the FSSpec calls.
struct Folder {
    std::string path;
    SInt16 vRefNum { 0 };
    SInt32 dirID { 0 };
};

// Each test passes a folder name of its own. An existing folder is accepted with its contents, so
// a shared name could turn an expected fnfErr into noErr. EXPECT is used because ASSERT cannot
// return from a function that yields a value.
Folder MakeFolder(const std::string& name)
{
    Folder f;
    f.path = TestRoot() + "/" + name;
    fs::create_directories(f.path);
    EXPECT_EQ(DirIDOfPath(f.path, &f.vRefNum, &f.dirID), noErr);
    return f;
}

CStr255_AC Name(const char* s) { return CStr255_AC(s); }

} // namespace

TEST(TFileIO, CreateWriteReadWithMarksAndNewlines)
{
    const Folder folder = MakeFolder("tfile");
    TFile file(MakeOSType("TEXT"), MakeOSType("ZARe"));
    EXPECT_EQ(file.OpenFile(), paramErr); // no FSSpec yet
    // fnfErr is the expected answer for a new file, not a refusal: the spec is stored all the
    // same, as the next two checks show, and CreateFile then works from it.
    EXPECT_EQ(file.SpecifyWithTrio(folder.vRefNum, folder.dirID, Name("notes.txt")), fnfErr);
    EXPECT_TRUE(file.IsSpecified());
    EXPECT_EQ(file.GetName(), CStr63_AC("notes.txt"));
    EXPECT_FALSE(file.FileExists());
    // Has to come before OpenFile. An object left at its default permissions opens read-only, and
    // WriteData would then give wrPermErr.
    file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    ASSERT_EQ(file.CreateFile(), noErr);
    // Creating again neither replaces the file nor counts as success.
    EXPECT_EQ(file.CreateFile(), dupFNErr);
    ASSERT_EQ(file.OpenFile(), noErr);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetDataPermissionGranted(), fsRdWrPerm);

    // 22 bytes: two lines of 9 with their carriage returns, then 4 without one. The marks and
    // lengths below follow from this.
    const std::string text = "line one\rline two\rtail";
    long count = long(text.size());
    ASSERT_EQ(file.WriteData(text.data(), count), noErr);
    long length = 0;
    ASSERT_EQ(file.GetDataLength(length), noErr);
    EXPECT_EQ(length, long(text.size()));

    char buffer[64];
    ASSERT_EQ(file.SetDataMark(0), noErr);
    // The count goes in as the buffer's capacity and comes back as the number of bytes read, so it
    // must be set again before each read.
    count = sizeof buffer;
    // The read stops just after the first carriage return and keeps it in the data: 9 of the 64
    // bytes asked for, which leaves the mark at 9.
    ASSERT_EQ(file.ReadDataNewline(buffer, count, '\r'), noErr);
    EXPECT_EQ(std::string(buffer, std::size_t(count)), "line one\r");
    long mark = 0;
    ASSERT_EQ(file.GetDataMark(mark), noErr);
    EXPECT_EQ(mark, 9);
    count = sizeof buffer;
    // 64 bytes are asked for and 13 remain. eofErr here still delivers those 13 and sets the count
    // to match, so a caller must look at the count before discarding the data.
    EXPECT_EQ(file.ReadData(buffer, count), eofErr);
    EXPECT_EQ(std::string(buffer, std::size_t(count)), "line two\rtail");
    // The offset is counted from the logical end: 22 - 3 = 19, so the last three bytes follow.
    ASSERT_EQ(file.SetDataMark(-3, fsFromLEOF), noErr);
    count = 3;
    ASSERT_EQ(file.ReadData(buffer, count), noErr);
    EXPECT_EQ(std::string(buffer, 3), "ail");
    // Cuts the 22 bytes down to the first 4, which the check of the bytes on disk finds after the
    // close.
    ASSERT_EQ(file.SetDataLength(4), noErr);
    ASSERT_EQ(file.CloseFile(), noErr);
    EXPECT_FALSE(file.IsOpen());
    count = 1;
    // Closing keeps the spec but not the access: the error is fnOpnErr, not the paramErr of an
    // object that was never specified.
    EXPECT_EQ(file.ReadData(buffer, count), fnOpnErr);
    EXPECT_EQ(ReadFileBytes(folder.path + "/notes.txt"), (std::vector<unsigned char> { 'l', 'i', 'n', 'e' }));

    // Another object on the same file reads its type and creator from the disk.
    TFile other;
    // This object was given no type or creator, so the values checked below can only come from
    // ReadFinderInfo.
    ASSERT_EQ(other.Specify(file.GetFileSpec()), noErr);
    ASSERT_EQ(other.ReadFinderInfo(), noErr);
    EXPECT_EQ(other.GetFileType(), MakeOSType("TEXT"));
    EXPECT_EQ(other.GetFileCreator(), MakeOSType("ZARe"));
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<TFile> clone(file.Clone());
    EXPECT_TRUE(clone->GetFileSpec() == file.GetFileSpec());
    EXPECT_EQ(clone->GetFileType(), MakeOSType("TEXT"));
    EXPECT_FALSE(clone->IsOpen());

    // The full path name ends in the folder's and the file's names.
    CStr255_AC pathName;
    ASSERT_EQ(file.GetPathName(pathName), noErr);
    const std::string path(pathName.Bytes());
    // The last 15 characters are 5 for the folder, 1 for the colon and 9 for the file name.
    EXPECT_EQ(path.substr(path.size() - 15), "tfile:notes.txt") << path;
    // With a null name the spec stands for the folder itself. Its path has no colon at the end, so
    // it equals the file's path less the 10 characters of ":notes.txt".
    CFSSpec_AC folderSpec(folder.vRefNum, folder.dirID, nullptr);
    ASSERT_EQ(folderSpec.GetPathName(pathName), noErr);
    EXPECT_EQ(std::string(pathName.Bytes()), path.substr(0, path.size() - 10)); // "…:tfile"

    // An FSSpec for a file not yet created is taken as it stands.
    FSSpec toCreate {};
    ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, folder.dirID, Name("later.txt"), &toCreate), fnfErr);
    TFile later(MakeOSType("TEXT"), MakeOSType("ZARe"));
    // Unlike SpecifyWithTrio, which answers fnfErr for a missing file, Specify with a ready FSSpec
    // gives noErr. FileExists is what tells the two cases apart.
    ASSERT_EQ(later.Specify(toCreate), noErr);
    EXPECT_FALSE(later.FileExists());
    // The error reports the missing file, yet the path is filled in and usable. The expected text
    // swaps the 9 characters of "notes.txt" for "later.txt".
    ASSERT_EQ(later.GetPathName(pathName), fnfErr);
    EXPECT_EQ(std::string(pathName.Bytes()), path.substr(0, path.size() - 9) + "later.txt");
    ASSERT_EQ(later.CreateFile(), noErr);
    EXPECT_TRUE(fs::exists(folder.path + "/later.txt"));

    // Specifying in a folder that does not exist fails and keeps the old FSSpec.
    EXPECT_NE(other.SpecifyWithTrio(folder.vRefNum, folder.dirID, Name(":no such folder:x")), noErr);
    EXPECT_TRUE(other.GetFileSpec() == file.GetFileSpec());
}

TEST(TFileIO, DataForkWritesMakeNoSidecar)
{
    const Folder folder = MakeFolder("plain");
    // No type or creator is given, so creating the file has no Finder information to store. The
    // test with JPEG and 8BIM shows the opposite case, where CreateFile makes the "._" file at
    // once.
    TFile file;
    ASSERT_EQ(file.SpecifyWithTrio(folder.vRefNum, folder.dirID, Name("image.jpg")), fnfErr);
    // The first permission is for the data fork and the second for the resource fork: the writes
    // below succeed with only the first set to read and write.
    file.SetPermissions(fsRdWrPerm, fsRdPerm);
    ASSERT_EQ(file.CreateFile(), noErr);
    ASSERT_EQ(file.OpenFile(), noErr);
    long count = 3;
    ASSERT_EQ(file.WriteData("abc", count), noErr);
    ASSERT_EQ(file.SetDataLength(2), noErr);
    file.CloseFile();
    EXPECT_TRUE(fs::exists(folder.path + "/image.jpg"));
    EXPECT_FALSE(fs::exists(folder.path + "/._image.jpg"));

    // Read-only by default: writing is refused.
    TFile reader;
    ASSERT_EQ(reader.Specify(file.GetFileSpec()), noErr);
    ASSERT_EQ(reader.OpenFile(), noErr);
    count = 1;
    EXPECT_EQ(reader.WriteData("x", count), wrPermErr);
}

TEST(TFileIO, RenameCarriesAndDeleteRemovesTheSidecar)
{
    const Folder folder = MakeFolder("whole");
    TFile file(MakeOSType("JPEG"), MakeOSType("8BIM"));
    ASSERT_EQ(file.SpecifyWithTrio(folder.vRefNum, folder.dirID, Name("IMG_1.JPG")), fnfErr);
    ASSERT_EQ(file.CreateFile(), noErr);
    ASSERT_TRUE(fs::exists(folder.path + "/._IMG_1.JPG"));

    // The rename moves the file and its sidecar on disk, but leaves the spec inside the object
    // alone.
    ASSERT_EQ(file.RenameFile(Name("Smith_001.JPG")), noErr);
    EXPECT_FALSE(fs::exists(folder.path + "/._IMG_1.JPG"));
    EXPECT_TRUE(fs::exists(folder.path + "/._Smith_001.JPG"));
    // The object keeps its name until told (as the rename of an image does).
    EXPECT_EQ(file.GetName(), CStr63_AC("IMG_1.JPG"));
    // Without this step ReadFinderInfo would look for the old name, which is no longer on disk.
    // The type it then reads shows that the sidecar's contents survived the rename.
    file.SetName(Name("Smith_001.JPG"));
    ASSERT_EQ(file.ReadFinderInfo(), noErr);
    EXPECT_EQ(file.GetFileType(), MakeOSType("JPEG"));

    file.SetPermissions(fsRdPerm, fsRdPerm);
    ASSERT_EQ(file.OpenFile(), noErr);
    ASSERT_EQ(file.DeleteCFile(), noErr); // closes first
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(fs::exists(folder.path + "/Smith_001.JPG"));
    EXPECT_FALSE(fs::exists(folder.path + "/._Smith_001.JPG"));
}

TEST(TFileIO, FileStreamReadsAndWritesItemsAtTheMark)
{
    const Folder folder = MakeFolder("stream");
    TFile file(MakeOSType("pref"), MakeOSType("ZARe"));
    // The stream keeps a pointer to the file and can be built before the file is specified or
    // open. The file is declared first so that it outlives the stream.
    CFileStream_AC stream(&file);
    // The filter sets the byte order of numbers: with it 0x01020304 is stored as 1, 2, 3, 4 on a
    // little-endian machine too.
    stream.SetFilter(std::make_unique<CBigEndianFilter_AC>());
    try {
        // Stream calls return no error code; they raise CMacException_AC carrying it. The failure
        // line below is reached only if nothing was raised.
        stream.WriteLong(1);
        ADD_FAILURE() << "a stream on a closed file must raise";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), fnOpnErr);
    }

    ASSERT_EQ(file.SpecifyWithTrio(folder.vRefNum, folder.dirID, Name("VORL-X v13 Prefs")), fnfErr);
    file.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    ASSERT_EQ(file.CreateFile(), noErr);
    ASSERT_EQ(file.OpenFile(), noErr);
    stream.WriteLong(0x01020304);
    stream.WriteInteger(-2);
    stream.WriteString(Name("Vorl"));
    // 4 bytes for the long, 2 for the integer, and 5 for the string, which is stored as a length
    // byte and its 4 characters.
    EXPECT_EQ(stream.GetSize(), 11);
    EXPECT_EQ(stream.GetPosition(), 11);
    EXPECT_EQ(ReadFileBytes(folder.path + "/VORL-X v13 Prefs"),
              (std::vector<unsigned char> { 1, 2, 3, 4, 0xff, 0xfe, 4, 'V', 'o', 'r', 'l' }));

    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadLong(), 0x01020304);
    EXPECT_EQ(stream.ReadInteger(), -2);
    // A read past the end raises eofErr and moves nothing.
    try {
        // The mark is at 6 and 5 bytes remain, fewer than the 8 of a double.
        stream.ReadDouble();
        ADD_FAILURE() << "reading past the end must raise";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), eofErr);
    }
    EXPECT_EQ(stream.GetPosition(), 6);
    CStr255_AC read;
    // Reads correctly only because the failed read left the mark on the string's length byte.
    stream.ReadString(read, 32);
    EXPECT_EQ(read, Name("Vorl"));
    // The size is 11, so 12 is the first position refused here.
    EXPECT_THROW(stream.SetPosition(12), CMacException_AC);
}
