// Catalog reads by index, by name and of a folder itself; snapshots.
#include "IdentityTestSupport.h"
#include "files/AppleDouble.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/Sidecar.h"

#include <gtest/gtest.h>

using namespace idtest;

namespace {

// Exercises catalog reads against real files made in scratch folders. ReadIndex fills a parameter
// block for one index read, and NamesByIndex repeats it from 1 until a read fails. The tests put
// files in place, set the folder's modification time by hand, and then compare names, counts and
// error codes. Folder times matter because a listing snapshot is reused only while that time is
// old enough and unchanged, so several tests set it to decide whether the next read may use the
// snapshot.
SInt32 FolderID(const std::string& path)
{
    SInt32 id = 0;
    EXPECT_EQ(DirIDOfPath(path, nullptr, &id), noErr);
    return id;
}

// Index -1 describes the folder itself, and 1 and up its items. The name buffer is static and
// ioNamePtr still points at it on return, so the next call overwrites the name; callers who need
// it take the copy through name.
OSErr ReadIndex(SInt32 dirID, SInt16 index, CInfoPBRec& pb, std::string* name = nullptr, SInt16 v = kRootVolumeRefNum)
{
    static Str255 buffer;
    pb = CInfoPBRec();
    // A zero length byte makes the copied name empty if the call fails without writing one.
    buffer[0] = 0;
    pb.hFileInfo.ioNamePtr = buffer;
    pb.hFileInfo.ioVRefNum = v;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    OSErr err = PBGetCatInfoSync(&pb);
    if (name)
        *name = std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]);
    return err;
}

// Stops at the first error of whatever kind, so a bad folder id gives an empty list just as an
// empty folder does.
std::vector<std::string> NamesByIndex(SInt32 dirID, SInt16 v = kRootVolumeRefNum)
{
    std::vector<std::string> names;
    CInfoPBRec pb;
    std::string name;
    for (SInt16 i = 1; ReadIndex(dirID, i, pb, &name, v) == noErr; ++i)
        names.push_back(name);
    return names;
}

bool IsFolder(const CInfoPBRec& pb)
{
    return (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
}

// Also used on folders: the file and folder views share storage, and the Finder flags lie at the
// same offset in both.
bool IsVisible(const CInfoPBRec& pb)
{
    return (pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible) == 0;
}

} // namespace

TEST(Catalog, ValenceCountsDotFilesButNeverSidecars)
{
    std::string folder = Scratch("valence");
    for (const char* f : {"one.jpg", "two.jpg", "three.jpg", ".hidden"})
        Touch(folder + "/" + f);
    MakeFolders(folder + "/sub");
    Touch(folder + "/._one.jpg", "sidecar");
    SInt32 id = FolderID(folder);

    CInfoPBRec pb;
    std::string name;
    ASSERT_EQ(ReadIndex(id, -1, pb, &name), noErr);
    EXPECT_TRUE(IsFolder(pb));
    // Three pictures, .hidden and sub make 5; the sidecar ._one.jpg is left out.
    EXPECT_EQ(pb.dirInfo.ioDrNmFls, 5);
    EXPECT_EQ(pb.dirInfo.ioDrDirID, id);
    EXPECT_EQ(name, "valence");
    EXPECT_EQ(pb.dirInfo.ioDrParID, FolderID(vorltest::TestRoot()));

    // The counts the foundation makes from index reads.
    int files = 0, visibleFiles = 0, folders = 0, invisible = 0;
    for (SInt16 i = 1; i <= 5; ++i) {
        ASSERT_EQ(ReadIndex(id, i, pb, &name), noErr) << i;
        EXPECT_NE(name, "._one.jpg");
        if (IsFolder(pb)) {
            ++folders;
            EXPECT_EQ(pb.dirInfo.ioDrDirID, FolderID(folder + "/sub"));
            EXPECT_EQ(pb.dirInfo.ioDrParID, id);
        } else {
            ++files;
            // Adds 1 for a visible file and 0 for .hidden, which gives 3 of the 4 files.
            visibleFiles += IsVisible(pb);
            EXPECT_EQ(pb.hFileInfo.ioFlParID, id);
            std::string p;
            EXPECT_EQ(PathOfDirID(kRootVolumeRefNum, pb.hFileInfo.ioDirID, p), dirNFErr); // a file's number is no folder
        }
        invisible += !IsVisible(pb);
    }
    EXPECT_EQ(files, 4);
    EXPECT_EQ(visibleFiles, 3);
    EXPECT_EQ(folders, 1);
    EXPECT_EQ(invisible, 1);
    // One past the last item must be fnfErr, the code that ends a walk by index.
    EXPECT_EQ(ReadIndex(id, 6, pb), fnfErr);
}

TEST(Catalog, IndexOrderIgnoresCase)
{
    std::string folder = Scratch("order");
    for (const char* f : {"b.jpg", "A.jpg", "c.JPG", "B2.jpg", "a0", "Zeta", "émile"})
        Touch(folder + "/" + f);
    // MacRoman upper-casing: 'É' sorts after the ASCII letters, as on the Mac.
    std::vector<std::string> expected {"A.jpg", "a0", "b.jpg", "B2.jpg", "c.JPG", "Zeta", "\x8emile"};
    EXPECT_EQ(NamesByIndex(FolderID(folder)), expected);
}

TEST(Catalog, ReadsByNameAndFinderInfoOfCreatedFiles)
{
    std::string folder = Scratch("byname");
    SInt32 id = FolderID(folder);
    FSSpec fsSpec {};
    // fnfErr is the wanted answer here: the name is still free, and the spec is filled in all the
    // same, ready for FSpCreate.
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr("IMG_0001.JPG"), &fsSpec), fnfErr);
    ASSERT_EQ(FSpCreate(&fsSpec, MakeOSType("8BIM"), MakeOSType("JPEG"), smSystemScript), noErr);
    EXPECT_TRUE(Exists(folder + "/._IMG_0001.JPG"));
    // Puts five bytes in the data fork from outside the layer; type and creator must survive, as
    // they are kept in the sidecar.
    Touch(folder + "/IMG_0001.JPG", "12345");

    CInfoPBRec pb;
    // The leading byte is the Pascal length: 0x0c is 12, the characters in IMG_0001.JPG.
    Str255 name = "\x0cIMG_0001.JPG";
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
    pb.hFileInfo.ioDirID = id;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_FALSE(IsFolder(pb));
    EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdCreator, MakeOSType("8BIM"));
    EXPECT_EQ(pb.hFileInfo.ioFlLgLen, 5);
    EXPECT_EQ(pb.hFileInfo.ioFlParID, id);
    EXPECT_EQ(pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask, 0);
    EXPECT_EQ(pb.hFileInfo.ioFlRLgLen, 0);

    // A resource fork in the sidecar.
    AppleDouble sidecar;
    // Read first and then written back whole, so that adding the fork keeps the Finder info
    // checked below.
    ASSERT_EQ(ReadSidecarOf(folder + "/IMG_0001.JPG", sidecar), noErr);
    sidecar.SetEntry(AppleDouble::kResourceForkID, std::vector<unsigned char>(300, 7));
    ASSERT_EQ(WriteSidecarOf(folder + "/IMG_0001.JPG", sidecar), noErr);
    // The read before left the file's own number in ioDirID, so the parent must be set again
    // before the block is reused.
    pb.hFileInfo.ioDirID = id;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(pb.hFileInfo.ioFlRLgLen, 300);
    EXPECT_EQ(pb.hFileInfo.ioFlFndrInfo.fdType, MakeOSType("JPEG"));

    ::chmod((folder + "/IMG_0001.JPG").c_str(), 0444);
    pb.hFileInfo.ioDirID = id;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_NE(pb.hFileInfo.ioFlAttrib & kioFlAttribLockedMask, 0);
    // A file without write permission counts as locked and can't be deleted until FSpRstFLock
    // clears that; the delete then takes the sidecar along.
    EXPECT_EQ(FSpDelete(&fsSpec), fLckdErr);
    EXPECT_EQ(FSpRstFLock(&fsSpec), noErr);
    EXPECT_EQ(FSpDelete(&fsSpec), noErr);
    EXPECT_FALSE(Exists(folder + "/._IMG_0001.JPG"));

    Str255 missing = "\x07nothing";
    pb.hFileInfo.ioNamePtr = missing;
    pb.hFileInfo.ioDirID = id;
    EXPECT_EQ(PBGetCatInfoSync(&pb), fnfErr);
    EXPECT_EQ(PBGetCatInfoSync(nullptr), paramErr);
}

TEST(Catalog, ATrustedSnapshotIsReadOnceForAWholeWalk)
{
    std::string folder = Scratch("walk");
    const int kCount = 10000;
    for (int i = 0; i < kCount; ++i)
        Touch(folder + "/file " + std::to_string(i));
    // Creating the files has just moved the folder's time to now. Set back a minute, it is old
    // enough for the snapshot to be trusted.
    SetFolderTime(folder, SecondsAgo(60));
    SInt32 id = FolderID(folder);
    unsigned long before = CatalogDirectoryReadCount();
    CInfoPBRec pb;
    ASSERT_EQ(ReadIndex(id, -1, pb), noErr);
    EXPECT_EQ(pb.dirInfo.ioDrNmFls, kCount);
    int seen = 0;
    for (SInt16 i = 1; ReadIndex(id, i, pb) == noErr; ++i)
        ++seen;
    EXPECT_EQ(seen, kCount);
    // The walk makes 10,002 calls: one for the folder, 10,000 for items and the one that ends it.
    // Two directory reads at most may serve them all.
    EXPECT_LE(CatalogDirectoryReadCount() - before, 2u);
}

TEST(Catalog, AFileMadeInTheSameTickIsSeenByTheNextRead)
{
    // On FAT the folder time moves in 2-second steps: a file added right
    // after a read may leave it unchanged. Such a snapshot is not trusted.
    std::string card = Scratch("fatcard");
    UseVolumes({MountEntry { card, "vfat", "/dev/sdb1", "AAAA-0001", "CARD", false }});
    SInt16 v = VRefNumAt(card);
    std::string folder = MakeFolders(card + "/DCIM");
    Touch(folder + "/IMG_0001.JPG");
    SInt32 id = 0;
    ASSERT_EQ(DirIDOfPath(folder, nullptr, &id), noErr);
    timespec tick = SecondsAgo(0);
    // Whole seconds only, so that both settings of the folder's time are exactly equal and the
    // time can't give the second file away.
    tick.tv_nsec = 0;
    SetFolderTime(folder, tick);
    EXPECT_EQ(NamesByIndex(id, v).size(), 1u);
    Touch(folder + "/IMG_0002.JPG");
    SetFolderTime(folder, tick); // the same tick as before
    EXPECT_EQ(NamesByIndex(id, v), (std::vector<std::string> {"IMG_0001.JPG", "IMG_0002.JPG"}));
}

TEST(Catalog, ChangesAreSeenWhetherOrNotTheyCameThroughTheLayer)
{
    std::string folder = Scratch("changes");
    Touch(folder + "/a");
    Touch(folder + "/c");
    SInt32 id = FolderID(folder);
    timespec old = SecondsAgo(30);
    SetFolderTime(folder, old);
    EXPECT_EQ(NamesByIndex(id).size(), 2u);
    unsigned long reads = CatalogDirectoryReadCount();
    EXPECT_EQ(NamesByIndex(id).size(), 2u);
    EXPECT_EQ(CatalogDirectoryReadCount(), reads); // trusted: not read again

    // Another program adds a file: the folder's time moves.
    Touch(folder + "/b");
    EXPECT_EQ(NamesByIndex(id), (std::vector<std::string> {"a", "b", "c"}));

    // The layer's own changes drop the snapshot even where the time stays.
    SetFolderTime(folder, old);
    // Called only to take a new snapshot under the old time; the names are not needed.
    NamesByIndex(id);
    FSSpec fsSpec {};
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr("d"), &fsSpec), fnfErr);
    ASSERT_EQ(FSpCreate(&fsSpec, 0, 0, smSystemScript), noErr);
    // Hides the change from the time check, so that only the layer dropping its own snapshot can
    // bring "d" into the list.
    SetFolderTime(folder, old);
    EXPECT_EQ(NamesByIndex(id), (std::vector<std::string> {"a", "b", "c", "d"}));
    ASSERT_EQ(FSpRename(&fsSpec, PStr("0")), noErr);
    SetFolderTime(folder, old);
    EXPECT_EQ(NamesByIndex(id), (std::vector<std::string> {"0", "a", "b", "c"}));

    // A listed name that vanished behind the layer's back: read again, never a stale answer.
    ::unlink((folder + "/b").c_str());
    SetFolderTime(folder, old);
    CInfoPBRec pb;
    std::string name;
    // The old listing was 0, a, b, c, with the removed b at index 3. The new one is 0, a, c, so
    // index 3 is now c and index 4 is past the end.
    ASSERT_EQ(ReadIndex(id, 3, pb, &name), noErr);
    EXPECT_EQ(name, "c");
    EXPECT_EQ(ReadIndex(id, 4, pb), fnfErr);
}

TEST(Catalog, FolderItselfAndTheVolumeRoot)
{
    CInfoPBRec pb;
    std::string name;
    ASSERT_EQ(ReadIndex(fsRtDirID, -1, pb, &name), noErr);
    EXPECT_EQ(name, "Linux HD");
    EXPECT_EQ(pb.dirInfo.ioDrParID, fsRtParID);
    EXPECT_EQ(pb.dirInfo.ioDrDirID, fsRtDirID);
    // An unknown folder id is dirNFErr, as distinct from the fnfErr of an index past the end.
    EXPECT_EQ(ReadIndex(999999, -1, pb), dirNFErr);
}

TEST(Catalog, InvisibleItems)
{
    std::string folder = Scratch("inv");
    // The leading dot alone makes this one invisible; no Finder info has been written for it.
    EXPECT_TRUE(IsInvisibleItemAtPath(Touch(folder + "/.DS_Store")));
    EXPECT_FALSE(IsInvisibleItemAtPath(Touch(folder + "/shown.jpg")));
    // Type and creator take bytes 0 to 7 and the flags bytes 8 and 9, so 0x40 in byte 8 reads as
    // 0x4000.
    unsigned char finder[32] = {};
    finder[8] = 0x40; // kIsInvisible, big-endian
    ASSERT_EQ(WriteFinderInfoBytes(folder + "/shown.jpg", finder), noErr);
    EXPECT_TRUE(IsInvisibleItemAtPath(folder + "/shown.jpg"));
}
