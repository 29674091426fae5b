// Finder info, dates and Finder comments by FSSpec: they live in the sidecar
// (the modification date on the disk) and survive a restart.

#include "files/AppleDouble.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/Resources.h"
#include "files/Sidecar.h"

#include "RsrcTestSupport.h"
#include "base/CStr255_AC.h"
#include "base/MacDates.h"
#include "support/MacSidecarCheck.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using vorltest::FromHex;
using vorltest::HasMacUnpackableSidecar;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// The FSSpec of an item of a test folder, looked up as after a restart: the
// layer forgets what it has loaded and finds the folder again.
FSSpec SpecAfterRestart(const std::string& folderPath, const char* name)
{
    ForgetLoadedIdentityRegistryForTesting();
    DropAllCatalogSnapshots();
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    EXPECT_EQ(DirIDOfPath(folderPath, &vRefNum, &dirID), noErr);
    FSSpec fsSpec {};
    const CStr255_AC macName(name);
    // FSMakeFSSpec answers fnfErr when only the last name is absent and still fills in the spec,
    // which is how the tests get a spec for an item that does not exist. EXPECT is used because
    // the ASSERT macros return without a value and cannot stand in a function that returns one;
    // after a failure the caller still gets a spec, perhaps an empty one.
    const OSErr err = FSMakeFSSpec(vRefNum, dirID, macName, &fsSpec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return fsSpec;
}

std::string MakeFolder(const std::string& name)
{
    const std::string folder = TestRoot() + "/" + name;
    // A folder that already exists is no error here, and whatever it holds is left in place, so
    // each test uses a folder name of its own.
    fs::create_directories(folder);
    return folder;
}

unsigned long MacDate(short year, short month, short day, short hour)
{
    // Minutes, seconds and the day of the week are zero; DateToSeconds does not look at the last.
    // The result is a whole number of seconds, so it can be compared for equality after a round
    // trip.
    DateTimeRec d { year, month, day, hour, 0, 0, 0 };
    unsigned long secs = 0;
    DateToSeconds(&d, &secs);
    return secs;
}

} // namespace

TEST(SidecarFinderInfo, TypeCreatorFlagsAndCreationDateSurviveARestart)
{
    const std::string folder = MakeFolder("finfo");
    WriteFileBytes(folder + "/IMG_0001.JPG", { 0xff, 0xd8 });
    FSSpec fsSpec = SpecAfterRestart(folder, "IMG_0001.JPG");

    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&fsSpec, &info), noErr);
    EXPECT_EQ(info.fdType, 0u);
    EXPECT_FALSE(fs::exists(folder + "/._IMG_0001.JPG")); // reading makes no sidecar

    info.fdType = MakeOSType("JPEG");
    info.fdCreator = MakeOSType("8BIM");
    info.fdFlags = kIsInvisible;
    // Point takes v before h, so this is 12 down and -3 across. The negative value shows that the
    // sign survives storage.
    info.fdLocation = Point { 12, -3 };
    ASSERT_EQ(FSpSetFInfo(&fsSpec, &info), noErr);
    const unsigned long created = MacDate(2015, 6, 1, 9);
    ASSERT_EQ(FSpSetCreationDate(&fsSpec, created), noErr);
    // This date differs from the creation date, so the checks below would notice if the two were
    // swapped or one overwrote the other.
    const unsigned long modified = MacDate(2016, 2, 29, 18);
    ASSERT_EQ(FSpSetModificationDate(&fsSpec, modified), noErr);
    EXPECT_TRUE(HasMacUnpackableSidecar(folder + "/IMG_0001.JPG"));

    // The lookup drops what the setters left in memory, so the values checked from here on have to
    // be found on the disk.
    fsSpec = SpecAfterRestart(folder, "IMG_0001.JPG");
    FInfo read {};
    ASSERT_EQ(FSpGetFInfo(&fsSpec, &read), noErr);
    EXPECT_EQ(read.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(read.fdCreator, MakeOSType("8BIM"));
    EXPECT_EQ(read.fdFlags, kIsInvisible);
    EXPECT_EQ(read.fdLocation.v, 12);
    EXPECT_EQ(read.fdLocation.h, -3);
    unsigned long date = 0;
    ASSERT_EQ(FSpGetCreationDate(&fsSpec, &date), noErr);
    EXPECT_EQ(date, created);
    ASSERT_EQ(FSpGetModificationDate(&fsSpec, &date), noErr);
    EXPECT_EQ(date, modified);
    // The catalog sees the same.
    CInfoPBRec pb;
    Str63 name;
    // A Pascal string is its length byte plus that many characters, hence the + 1: "IMG_0001.JPG"
    // has 12 characters and takes 13 bytes.
    std::memcpy(name, fsSpec.name, std::size_t(fsSpec.name[0]) + 1);
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = fsSpec.vRefNum;
    pb.hFileInfo.ioDirID = fsSpec.parID;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    // Only the one bit is compared, so other Finder flags reported by the catalog would not fail
    // the test.
    EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible, kIsInvisible);
    EXPECT_EQ(pb.hFileInfo.ioFlCrDat, created);

    // The extended half written by someone else is kept by FSpSetFInfo.
    FXInfo extended {};
    ASSERT_EQ(FSpGetFXInfo(&fsSpec, &extended), noErr);
    EXPECT_EQ(extended.fdPutAway, 0);

    // The zero date ("no date") is kept as such.
    ASSERT_EQ(FSpSetCreationDate(&fsSpec, 0), noErr);
    ASSERT_EQ(FSpGetCreationDate(&fsSpec, &date), noErr);
    EXPECT_EQ(date, 0u);
    // Setting dates and Finder info never touched the data fork.
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/IMG_0001.JPG"), (std::vector<unsigned char> { 0xff, 0xd8 }));
}

TEST(SidecarFinderInfo, WithoutASidecarTheCreationDateIsTheFileSystems)
{
    const std::string folder = MakeFolder("nodates");
    WriteFileBytes(folder + "/a.jpg", {});
    const FSSpec fsSpec = SpecAfterRestart(folder, "a.jpg");
    unsigned long created = 0;
    ASSERT_EQ(FSpGetCreationDate(&fsSpec, &created), noErr);
    unsigned long now = 0;
    GetDateTime(&now);
    // The file system stamps with a finer clock than the coarse one the
    // time of day is read from: the file may be a second ahead of it.
    EXPECT_LE(created, now + 1);
    // Together the two bounds accept a file made within the last two minutes: with now at 1000,
    // created may be anything from 881 to 1001.
    EXPECT_GT(created + 120, now);
}

TEST(SidecarFinderInfo, FolderInfoAndCommentSurviveARestart)
{
    const std::string parent = MakeFolder("sittings");
    fs::create_directories(parent + "/Smith 2024");
    FSSpec folder = SpecAfterRestart(parent, "Smith 2024");

    DInfo dinfo {};
    ASSERT_EQ(FSpGetDInfo(&folder, &dinfo), noErr);
    dinfo.frFlags = kIsInvisible;
    // The order is top, left, bottom, right, so 300 and 400 come back below as bottom and right.
    dinfo.frRect = Rect { 1, 2, 300, 400 };
    ASSERT_EQ(FSpSetDInfo(&folder, &dinfo), noErr);

    // The comment the way the folder code writes it: the volume's desktop
    // database, then the item by folder and name.
    DTPBRec pb;
    pb.ioVRefNum = folder.vRefNum;
    // This call has to come first: it leaves the desktop database's reference number in pb, and
    // the comment call below works on that same block.
    ASSERT_EQ(PBDTGetPath(&pb), noErr);
    const char comment[] = "Vorl1000 Folder";
    Str63 name;
    std::memcpy(name, folder.name, std::size_t(folder.name[0]) + 1);
    pb.ioNamePtr = name;
    pb.ioDirID = folder.parID;
    pb.ioDTBuffer = const_cast<char*>(comment);
    // The count leaves out the closing null: "Vorl1000 Folder" is 15 bytes.
    pb.ioDTReqCount = long(std::strlen(comment));
    ASSERT_EQ(PBDTSetCommentSync(&pb), noErr);
    EXPECT_TRUE(HasMacUnpackableSidecar(parent + "/Smith 2024"));

    folder = SpecAfterRestart(parent, "Smith 2024");
    DTPBRec get;
    get.ioVRefNum = folder.vRefNum;
    ASSERT_EQ(PBDTGetPath(&get), noErr);
    char buffer[kMaxCommentLength];
    std::memcpy(name, folder.name, std::size_t(folder.name[0]) + 1);
    get.ioNamePtr = name;
    get.ioDirID = folder.parID;
    get.ioDTBuffer = buffer;
    ASSERT_EQ(PBDTGetCommentSync(&get), noErr);
    // The comment comes back without a closing null, so the string is built from the count the
    // call reports.
    EXPECT_EQ(std::string(buffer, std::size_t(get.ioDTActCount)), comment);
    Str255 text;
    ASSERT_EQ(FSpDTGetComment(&folder, text), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), comment);

    DInfo read {};
    ASSERT_EQ(FSpGetDInfo(&folder, &read), noErr);
    EXPECT_EQ(read.frFlags, kIsInvisible);
    EXPECT_EQ(read.frRect.bottom, 300);
    EXPECT_EQ(read.frRect.right, 400);

    // Long comments are cut as the desktop database cuts them; removing
    // the comment keeps the Finder info.
    const std::string longText(250, 'x');
    ASSERT_EQ(SetItemComment(parent + "/Smith 2024", longText), noErr);
    std::string stored;
    ASSERT_EQ(GetItemComment(parent + "/Smith 2024", stored), noErr);
    EXPECT_EQ(stored, std::string(std::size_t(kMaxCommentLength), 'x'));
    // The block from the read is used again, since it still holds the database reference, the
    // folder ID and the name. Afterwards a missing comment reads as an empty string with noErr.
    ASSERT_EQ(PBDTRemoveCommentSync(&get), noErr);
    ASSERT_EQ(FSpDTGetComment(&folder, text), noErr);
    EXPECT_EQ(text[0], 0);
    ASSERT_EQ(FSpGetDInfo(&folder, &read), noErr);
    EXPECT_EQ(read.frFlags, kIsInvisible);
}

TEST(SidecarFinderInfo, ItemsOfTheWrongKindOrMissing)
{
    const std::string folder = MakeFolder("kinds");
    WriteFileBytes(folder + "/file", {});
    fs::create_directories(folder + "/sub");
    // Every lookup forgets the registry again, yet all three specs are used afterwards, so the
    // folder has to get the same directory ID each time.
    const FSSpec file = SpecAfterRestart(folder, "file");
    const FSSpec sub = SpecAfterRestart(folder, "sub");
    const FSSpec missing = SpecAfterRestart(folder, "missing");
    FInfo info {};
    DInfo dinfo {};
    EXPECT_EQ(FSpGetFInfo(&sub, &info), notAFileErr);
    EXPECT_EQ(FSpSetFInfo(&sub, &info), notAFileErr);
    EXPECT_EQ(FSpGetDInfo(&file, &dinfo), errFSNotAFolder);
    EXPECT_EQ(FSpGetFInfo(&missing, &info), fnfErr);
    EXPECT_EQ(FSpSetFInfo(&missing, &info), fnfErr);
    unsigned long date = 0;
    EXPECT_EQ(FSpGetCreationDate(&missing, &date), fnfErr);
    EXPECT_EQ(FSpSetCreationDate(&missing, 1), fnfErr);
    Str255 text = { 3, 'a', 'b', 'c' };
    EXPECT_EQ(FSpDTSetComment(&missing, text), fnfErr);
    // A failed set must not leave a sidecar behind for an item that does not exist.
    EXPECT_FALSE(fs::exists(folder + "/._missing"));
    EXPECT_EQ(FSpGetFInfo(nullptr, &info), paramErr);
}

TEST(SidecarFinderInfo, AnOlderSidecarIsConvertedByTheNextWriteWithNothingLost)
{
    // Entries 9, 4, 8, 2 in that order, as this layer wrote them before. The
    // Finder info carries an ATTR block (one attribute "com.example.tag" =
    // "hello") at its place in this file: entry 9 at 74, 103 bytes.
    std::vector<unsigned char> bytes = FromHex(
        "00051607 00020000 4d6163204f5320582020202020202020 0004"
        "00000009 0000004a 00000067"
        "00000004 000000b1 0000000f"
        "00000008 000000c0 00000010"
        "00000002 000000d0 00000155"
        "54455854 74747874 0000 0000 0000 0000 00000000000000000000000000000000 0000"
        "41545452 00000000 000000b1 000000ac 00000005 000000000000000000000000 0000 0001"
        "000000ac 00000005 0000 10 636f6d2e6578616d706c652e74616700 00 68656c6c6f"
        "566f726c31303030 20466f6c646572" // "Vorl1000 Folder"
        "1dcd6500 1dcd6564 80000000 80000000");
    const std::vector<unsigned char> fork = rsrctest::GoldenFork();
    // The fork lands at 208, right behind the dates. Its size has to match the 0x155 (341) bytes
    // announced for entry 2 above.
    bytes.insert(bytes.end(), fork.begin(), fork.end());
    const std::string folder = MakeFolder("older");
    WriteFileBytes(folder + "/notes.txt", { 'x' });
    WriteFileBytes(folder + "/._notes.txt", bytes);
    // The old layout has to fail this check first, otherwise passing it after the write would not
    // prove a conversion.
    EXPECT_FALSE(HasMacUnpackableSidecar(folder + "/notes.txt"));

    FSSpec fsSpec = SpecAfterRestart(folder, "notes.txt");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&fsSpec, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    unsigned long created = 0;
    ASSERT_EQ(FSpGetCreationDate(&fsSpec, &created), noErr);
    std::string comment;
    ASSERT_EQ(GetItemComment(folder + "/notes.txt", comment), noErr);
    EXPECT_EQ(comment, "Vorl1000 Folder");

    // Only the flags change; type and creator go back as they were read from the old sidecar.
    info.fdFlags = kIsInvisible;
    ASSERT_EQ(FSpSetFInfo(&fsSpec, &info), noErr);
    EXPECT_TRUE(HasMacUnpackableSidecar(folder + "/notes.txt"));

    fsSpec = SpecAfterRestart(folder, "notes.txt");
    FInfo read {};
    ASSERT_EQ(FSpGetFInfo(&fsSpec, &read), noErr);
    EXPECT_EQ(read.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(read.fdCreator, MakeOSType("ttxt"));
    EXPECT_EQ(read.fdFlags, kIsInvisible);
    unsigned long createdAfter = 0;
    ASSERT_EQ(FSpGetCreationDate(&fsSpec, &createdAfter), noErr);
    EXPECT_EQ(createdAfter, created);
    // Sidecar dates count from the start of 2000, which is 946684800 in Unix time. With 0x1dcd6500
    // = 500000000 the sum is 1446684800, then moved to the Mac epoch.
    EXPECT_EQ(created, UnixTimeToMacSeconds(946684800 + 0x1dcd6500));
    ASSERT_EQ(GetItemComment(folder + "/notes.txt", comment), noErr);
    EXPECT_EQ(comment, "Vorl1000 Folder");
    AppleDouble sidecar;
    // The sidecar is parsed directly here, to reach entries that the Finder info calls do not
    // show.
    ASSERT_EQ(ReadSidecarOf(folder + "/notes.txt", sidecar), noErr);
    AppleDouble::FileDates dates;
    ASSERT_TRUE(sidecar.GetFileDates(dates));
    // This is the raw sidecar value, 100 seconds after the creation date, and writing the flags
    // must leave it alone.
    EXPECT_EQ(dates.modification, 0x1dcd6564);
    std::vector<unsigned char> tag;
    ASSERT_TRUE(sidecar.GetAttribute("com.example.tag", tag));
    EXPECT_EQ(tag, (std::vector<unsigned char> { 'h', 'e', 'l', 'l', 'o' }));
    // The pointer is checked with ASSERT because the next line dereferences it.
    ASSERT_NE(sidecar.GetEntry(AppleDouble::kResourceForkID), nullptr);
    EXPECT_EQ(*sidecar.GetEntry(AppleDouble::kResourceForkID), fork);
}
