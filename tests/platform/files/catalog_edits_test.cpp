// Creating, deleting, renaming and moving items through the layer.
#include "IdentityTestSupport.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/Sidecar.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace idtest;

namespace {

// Uses EXPECT because a gtest ASSERT returns without a value and cannot be used in a function that
// returns one. A failed lookup is reported, and the test goes on.
SInt32 FolderID(const std::string& path)
{
    SInt32 id = 0;
    EXPECT_EQ(DirIDOfPath(path, nullptr, &id), noErr);
    return id;
}

// fnfErr is accepted because a spec is often made for an item that is yet to be created. Other
// errors, such as an unknown folder, fail the test.
FSSpec Spec(SInt32 dirID, const std::string& name)
{
    FSSpec fsSpec {};
    OSErr err = FSMakeFSSpec(kRootVolumeRefNum, dirID, PStr(name), &fsSpec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << name << " " << err;
    return fsSpec;
}

// The type is the first four bytes of the Finder info. The read's result is ignored and the buffer
// starts zeroed, so compare the answer with an expected type and do not take it as proof that the
// info exists.
std::string FinderType(const std::string& path)
{
    unsigned char finder[32] = {};
    ReadFinderInfoBytes(path, finder);
    return std::string(reinterpret_cast<char*>(finder), 4);
}

} // namespace

TEST(CatalogEdits, CreateFilesAndFolders)
{
    std::string folder = Scratch("create");
    SInt32 id = FolderID(folder);
    FSSpec file = Spec(id, "order.xml");
    ASSERT_EQ(FSpCreate(&file, MakeOSType("ZARe"), MakeOSType("TEXT"), smSystemScript), noErr);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/order.xml").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(FinderType(folder + "/order.xml"), "TEXT");
    EXPECT_EQ(FSpCreate(&file, 0, 0, smSystemScript), dupFNErr);

    // Without type and creator no sidecar is made, and an orphan one left
    // by another program does not dress the new file.
    Touch(folder + "/._plain.txt", "stale");
    FSSpec plain = Spec(id, "plain.txt");
    ASSERT_EQ(FSpCreate(&plain, 0, 0, smSystemScript), noErr);
    EXPECT_FALSE(Exists(folder + "/._plain.txt"));

    FSSpec sub = Spec(id, "Sitting 0001");
    SInt32 subID = 0;
    ASSERT_EQ(FSpDirCreate(&sub, smSystemScript, &subID), noErr);
    ASSERT_EQ(::stat((folder + "/Sitting 0001").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The ID handed back at creation must be the one a later lookup by path gives, or specs built
    // from the two would disagree.
    EXPECT_EQ(subID, FolderID(folder + "/Sitting 0001"));
    EXPECT_EQ(FSpDirCreate(&sub, smSystemScript, &subID), dupFNErr);

    // Filled in by hand because Spec() would report the unknown folder as a failure. The name
    // bytes are a length of 1 and then 'x'.
    FSSpec nowhere { kRootVolumeRefNum, 888888, {} };
    std::memcpy(nowhere.name, "\x01x", 2);
    EXPECT_EQ(FSpCreate(&nowhere, 0, 0, smSystemScript), dirNFErr);
}

TEST(CatalogEdits, DeleteFilesAndFoldersWithTheirSidecars)
{
    std::string folder = Scratch("delete");
    SInt32 id = FolderID(folder);
    FSSpec file = Spec(id, "img.jpg");
    // Type and creator are given so that there is a sidecar for the delete to take along.
    ASSERT_EQ(FSpCreate(&file, MakeOSType("8BIM"), MakeOSType("JPEG"), smSystemScript), noErr);
    ASSERT_EQ(FSpDelete(&file), noErr);
    EXPECT_FALSE(Exists(folder + "/img.jpg"));
    EXPECT_FALSE(Exists(folder + "/._img.jpg"));
    // The spec only names the item, so it can be used again after the delete and now finds
    // nothing.
    EXPECT_EQ(FSpDelete(&file), fnfErr);

    // A folder with an invisible item is not empty; one with only sidecars is.
    MakeFolders(folder + "/full");
    Touch(folder + "/full/.DS_Store");
    FSSpec full = Spec(id, "full");
    EXPECT_EQ(FSpDelete(&full), fBsyErr);
    MakeFolders(folder + "/leftovers");
    Touch(folder + "/leftovers/._gone.jpg", "orphan");
    FSSpec leftovers = Spec(id, "leftovers");
    EXPECT_EQ(FSpDelete(&leftovers), noErr);
    EXPECT_FALSE(Exists(folder + "/leftovers"));
}

TEST(CatalogEdits, RenameCarriesTheSidecarAndNeverReplaces)
{
    std::string folder = Scratch("rename");
    SInt32 id = FolderID(folder);
    FSSpec a = Spec(id, "a.jpg");
    ASSERT_EQ(FSpCreate(&a, MakeOSType("8BIM"), MakeOSType("JPEG"), smSystemScript), noErr);
    FSSpec b = Spec(id, "b.jpg");
    ASSERT_EQ(FSpCreate(&b, 0, 0, smSystemScript), noErr);
    // a.jpg has a sidecar and b.jpg has none. The refused rename must leave a.jpg in place.
    EXPECT_EQ(FSpRename(&a, PStr("b.jpg")), dupFNErr);
    EXPECT_TRUE(Exists(folder + "/a.jpg"));
    // A slash is legal in a Mac name but separates folders on disk, so it is stored as a colon:
    // "10/30 c.jpg" becomes "10:30 c.jpg".
    ASSERT_EQ(FSpRename(&a, PStr("10/30 c.jpg")), noErr);
    EXPECT_TRUE(Exists(folder + "/10:30 c.jpg"));
    EXPECT_FALSE(Exists(folder + "/._a.jpg"));
    EXPECT_EQ(FinderType(folder + "/10:30 c.jpg"), "JPEG");
    // Renaming does not update the caller's spec. It still says a.jpg, which is gone, so a new
    // spec is made below.
    EXPECT_EQ(FSpRename(&a, PStr("x")), fnfErr);
    FSSpec c = Spec(id, "10/30 c.jpg");
    // A colon cannot be part of a Mac name, and a leading "._" would make the file look like a
    // sidecar.
    EXPECT_EQ(FSpRename(&c, PStr("a:b")), bdNamErr);
    EXPECT_EQ(FSpRename(&c, PStr("._c.jpg")), bdNamErr);
}

TEST(CatalogEdits, MoveIntoAnotherFolder)
{
    std::string top = Scratch("move");
    std::string dst = MakeFolders(top + "/dst");
    MakeFolders(top + "/src/inner");
    SInt32 topID = FolderID(top);
    SInt32 dstID = FolderID(dst);
    // Taken before any move, so that the end of the test can check that the ID still leads to the
    // folder in its new place.
    SInt32 innerID = FolderID(top + "/src/inner");
    FSSpec file = Spec(FolderID(top + "/src"), "job.pjob");
    ASSERT_EQ(FSpCreate(&file, MakeOSType("QVIb"), MakeOSType("pjob"), smSystemScript), noErr);

    // With an empty name, the folder ID itself is the destination.
    FSSpec dest { kRootVolumeRefNum, dstID, {} }; // folder-id form
    ASSERT_EQ(FSpCatMove(&file, &dest), noErr);
    EXPECT_TRUE(Exists(dst + "/job.pjob"));
    EXPECT_TRUE(Exists(dst + "/._job.pjob"));
    EXPECT_FALSE(Exists(top + "/src/._job.pjob"));

    // Puts a second job.pjob in src while the first sits in dst, so moving it there must fail with
    // dupFNErr and not replace the first.
    FSSpec again = Spec(FolderID(top + "/src"), "job2.pjob");
    ASSERT_EQ(FSpCreate(&again, 0, 0, smSystemScript), noErr);
    ASSERT_EQ(FSpRename(&again, PStr("job.pjob")), noErr);
    FSSpec movedBack = Spec(FolderID(top + "/src"), "job.pjob");
    EXPECT_EQ(FSpCatMove(&movedBack, &dest), dupFNErr);

    FSSpec src = Spec(topID, "src");
    // The destination lies inside the folder being moved, which would cut src off from the tree.
    FSSpec intoItself = Spec(innerID, "");
    EXPECT_EQ(FSpCatMove(&src, &intoItself), badMovErr);
    FSSpec dstItem = Spec(topID, "dst");
    ASSERT_EQ(FSpCatMove(&src, &dstItem), noErr); // item form names the folder too
    std::string path;
    // src went into dst with its contents, so the ID of inner must now give the path under dst.
    ASSERT_EQ(PathOfDirID(kRootVolumeRefNum, innerID, path), noErr);
    EXPECT_EQ(path, dst + "/src/inner");
    FSSpec missing { kRootVolumeRefNum, 999999, {} };
    EXPECT_EQ(FSpCatMove(&movedBack, &missing), dirNFErr);
}
