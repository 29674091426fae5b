// Item counts, catalog access, searches by name, visibility and creators.

#include "foundation/FileIdentity.h"

#include "FileTestSupport.h"

#include "files/FinderInfo.h"
#include "files/Sidecar.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

// A folder of three files, a dot-file, a sub-folder and a sidecar.
class FolderCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Builds the tree the counts are worked out from: five catalog items (a.jpg, b.jpg, c.txt,
        // .hidden and Sub) plus one sidecar. A new item here changes nearly every expected number
        // in the tests below.
        folder = Scratch("counts");
        Touch(folder + "/a.jpg");
        Touch(folder + "/b.jpg");
        Touch(folder + "/c.txt");
        Touch(folder + "/.hidden");
        MakeFolders(folder + "/Sub");
        FSSpec a = ItemSpec(folder, "a.jpg");
        FInfo info {};
        info.fdType = MakeOSType("JPEG");
        info.fdCreator = MakeOSType("ZARe");
        // Writing a type and creator for a.jpg is what brings the sidecar ._a.jpg into being, and
        // the next assertion makes sure of it. Without the sidecar, the count of 5 would no longer
        // show that sidecars are left out.
        ASSERT_EQ(FSpSetFInfo(&a, &info), noErr);
        ASSERT_TRUE(Exists(folder + "/._a.jpg"));
        fileSpec = FolderSpec(folder);
    }

    std::string folder;
    FSSpec fileSpec {};
    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(FolderCounts, CountsFollowTheirOwnDefinitions)
{
    CInfoPBRec pb;
    CStr255_AC none;
    ASSERT_EQ(myPBGetCatInfoSyncName(fileSpec.vRefNum, fileSpec.parID, none, &pb), noErr);
    // Five is a.jpg, b.jpg, c.txt, .hidden and Sub; counting ._a.jpg as well would give 6.
    EXPECT_EQ(pb.dirInfo.ioDrNmFls, 5); // the catalog: the sidecar is no item

    EXPECT_EQ(GetNumberOfFilesInDirectory(fileSpec.vRefNum, fileSpec.parID), 5);
    EXPECT_EQ(GetNumberOfFilesInDirectory(EmptyName(fileSpec)), 5);
    // Only a.jpg, b.jpg and c.txt are left: the sub-folder is no file, and the dot-file is
    // invisible.
    EXPECT_EQ(GetNumberOfFilesOnly(fileSpec.vRefNum, fileSpec.parID), 3);
    EXPECT_EQ(GetNumberOfFolders(fileSpec.vRefNum, fileSpec.parID), 1);
    // This global outlives the test, so it is cleared first; the 1 checked below then comes from
    // this one call.
    gUsedSpecialGetNumOfFiles = 0;
    EXPECT_EQ(GetSpecialNumberOfFiles(fileSpec.vRefNum, fileSpec.parID), 4); // visible items, folders too
    EXPECT_EQ(gUsedSpecialGetNumOfFiles, 1);

    // The four results are filled in by the call. Total is files plus folders, 4 + 1 = 5, and here
    // files includes .hidden while visibleFiles does not, unlike GetNumberOfFilesOnly, which
    // answers 3 for the same folder.
    short total = 0, files = 0, visibleFiles = 0, folders = 0;
    CStr255_AC empty;
    EXPECT_EQ(myGetTotalItemsInDirectory(fileSpec.vRefNum, fileSpec.parID, empty, total, files, visibleFiles, folders), noErr);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(files, 4);
    EXPECT_EQ(visibleFiles, 3);
    EXPECT_EQ(folders, 1);
}

TEST_F(FolderCounts, HiddenFilesLeaveTheVisibleCounts)
{
    FSSpec b = ItemSpec(folder, "b.jpg");
    // False hides the file. The catalog count stays at 5, while the two visible counts each drop
    // by one, from 3 to 2 and from 4 to 3.
    ASSERT_EQ(myFSShowHideFile(&b, false), noErr);
    EXPECT_EQ(GetNumberOfFilesInDirectory(fileSpec.vRefNum, fileSpec.parID), 5);
    EXPECT_EQ(GetNumberOfFilesOnly(fileSpec.vRefNum, fileSpec.parID), 2);
    EXPECT_EQ(GetSpecialNumberOfFiles(fileSpec.vRefNum, fileSpec.parID), 3);

    CInfoPBRec pb;
    ASSERT_TRUE(getXFileInfoStuff(&b, &pb));
    EXPECT_FALSE(IsVisible(&pb));
    Str63 name;
    // The block holds only a pointer to the name, so this buffer has to stay alive until
    // IsInvisibleFile returns. The copy reads the full size of a Str63, so the name field of the
    // FSSpec must be at least that long.
    std::memcpy(name, b.name, sizeof name);
    pb.hFileInfo.ioNamePtr = name;
    EXPECT_TRUE(IsInvisibleFile(&pb, fileSpec.parID));
    // The dot at the front of the name is enough here; nothing in the test sets an invisible flag
    // on this file.
    EXPECT_TRUE(isInvisibleCFURL(QUrl::fromLocalFile(QString::fromStdString(folder + "/.hidden"))));
    EXPECT_FALSE(isInvisibleCFURL(QUrl::fromLocalFile(QString::fromStdString(folder + "/c.txt"))));

    // Showing the file again brings the count back from 2 to 3, so hiding can be undone. A null
    // FSSpec is accepted and answers noErr.
    ASSERT_EQ(myFSShowHideFile(&b, true), noErr);
    EXPECT_EQ(GetNumberOfFilesOnly(fileSpec.vRefNum, fileSpec.parID), 3);
    EXPECT_EQ(myFSShowHideFile(nullptr, true), noErr);
}

TEST_F(FolderCounts, UnreadableFolderCountsNothing)
{
    // A directory number that no folder is expected to have. The counts answer 0 for it rather
    // than an error code, so a caller cannot tell an unreadable folder from an empty one by the
    // number alone.
    const SInt32 gone = 0x3FFFFFF0;
    EXPECT_EQ(GetNumberOfFilesInDirectory(fileSpec.vRefNum, gone), 0);
    EXPECT_EQ(GetNumberOfFilesOnly(fileSpec.vRefNum, gone), 0);
    EXPECT_EQ(GetNumberOfFolders(fileSpec.vRefNum, gone), 0);
    EXPECT_EQ(GetSpecialNumberOfFiles(fileSpec.vRefNum, gone), 0);
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(FolderCounts, CatalogAccess)
{
    CStr255_AC name("Sub");
    // A null block is answered with -1, even though the item itself exists.
    EXPECT_EQ(myPBGetCatInfoSyncName(fileSpec.vRefNum, fileSpec.parID, name, nullptr), -1);
    CInfoPBRec pb;
    ASSERT_EQ(myPBGetCatInfoSyncName(fileSpec.vRefNum, fileSpec.parID, name, &pb), noErr);
    EXPECT_TRUE(IsFolder(&pb));
    EXPECT_EQ(pb.dirInfo.ioDrDirID, DirIDOf(folder + "/Sub"));

    // Indexes follow the names sorted ignoring case.
    CStr255_AC itemName("garbage");
    // The order is .hidden, a.jpg, b.jpg, c.txt, Sub, with indexes from 1, so index 2 is a.jpg.
    // The name starts as garbage to show that it is purely a result and plays no part in an
    // indexed look-up.
    ASSERT_EQ(myPBGetCatInfoSyncIndex(fileSpec.vRefNum, fileSpec.parID, 2, itemName, &pb), noErr);
    EXPECT_EQ(itemName.ToUtf8(), "a.jpg");
    EXPECT_TRUE(IsFile(&pb));
    // Six is one past the last of the five items; fnfErr is therefore what ends a walk through the
    // indexes.
    EXPECT_EQ(myPBGetCatInfoSyncIndex(fileSpec.vRefNum, fileSpec.parID, 6, itemName, &pb), fnfErr);
    EXPECT_EQ(myPBGetCatInfoSyncIndex(fileSpec.vRefNum, fileSpec.parID, 1, itemName, nullptr), -1);
}

TEST_F(FolderCounts, FailedInfoReadIsTold)
{
    FSSpec missing = ItemSpec(folder, "nope.jpg");
    CInfoPBRec pb;
    EXPECT_FALSE(getXFileInfoStuff(&missing, &pb));
    // After a failed read the name pointer is null, so the block must not be used to get at a
    // name.
    EXPECT_EQ(pb.hFileInfo.ioNamePtr, nullptr);
    ASSERT_EQ(Messages(presenter).size(), 1u);
    // The text is compared in full, with the space after the last bracket. The -43 is fnfErr, and
    // the number shown as ioDirID is the parID of the FSSpec that was asked for.
    const std::string expected = "Inside getXFileInfoStuff ->\nError [-43] in getting dir cat...\nvRefNum = ["
        + std::to_string(missing.vRefNum) + "]\nioDirID = [" + std::to_string(missing.parID) + "]\nname = [nope.jpg] ";
    EXPECT_EQ(Messages(presenter)[0], expected);
}

TEST_F(FolderCounts, SearchesByName)
{
    // With an empty name, parID stands for the folder to search in, not for the parent of a named
    // item.
    const FSSpec folderID = EmptyName(fileSpec);
    EXPECT_EQ(findFolder(folderID, CStr255_AC("sub")), DirIDOf(folder + "/Sub"));
    // The item need not be a folder: a file answers its own number.
    const long fileNumber = findFolder(folderID, CStr255_AC("C.TXT"));
    EXPECT_NE(fileNumber, -1);
    EXPECT_EQ(fileNumber, GetFolderDirID(ItemSpec(folder, "c.txt")));
    // No match gives -1, which callers have to test for before they use the result as a directory
    // number.
    EXPECT_EQ(findFolder(folderID, CStr255_AC("none")), -1);
    EXPECT_EQ(FindFolderParID(folderID, CStr31_AC("SUB")), DirIDOf(folder + "/Sub"));

    FSSpec wanted = folderID;
    // A Pascal string set by hand: the length byte, then the letter. The single B matches b.jpg
    // ignoring case, and the full name found replaces it in the FSSpec.
    wanted.name[0] = 1;
    wanted.name[1] = 'B';
    ASSERT_TRUE(findFileInFolder(&wanted));
    EXPECT_EQ(Name(wanted.name), "b.jpg");
    FSSpec hiddenOnly = folderID;
    hiddenOnly.name[0] = 2;
    hiddenOnly.name[1] = '.';
    hiddenOnly.name[2] = 'h';
    EXPECT_FALSE(findFileInFolder(&hiddenOnly)); // invisible files are not offered

    // Here the folder is given as an item of its parent, so the path is cut at its last slash to
    // get the parent's path.
    const FSSpec folderItem = ItemSpec(folder.substr(0, folder.rfind('/')), "counts");
    EXPECT_TRUE(selectedAValidFolder(folderItem, CStr255_AC("SUB"), true));
    // The last argument decides whether a refusal is shown. The silent call has to come first,
    // because the presenter collects alerts and the list must still be empty after it.
    EXPECT_FALSE(selectedAValidFolder(folderItem, CStr255_AC("Other"), false));
    EXPECT_TRUE(presenter.Alerts().empty());
    EXPECT_FALSE(selectedAValidFolder(folderItem, CStr255_AC("Other"), true));
    ASSERT_EQ(Messages(presenter).size(), 1u);
    EXPECT_EQ(Messages(presenter)[0], "Please Select a Folder Inside the MAIN IMAGES FOLDER!");
}

TEST_F(FolderCounts, TypeAndCreator)
{
    EXPECT_EQ(getCreatorTypeFromFSSpec(ItemSpec(folder, "a.jpg")), MakeOSType("ZARe"));
    EXPECT_EQ(getCreatorTypeFromFSSpec(ItemSpec(folder, "missing")), MakeOSType("????"));

    WriteNSHFSCreatorCode(QString::fromStdString(folder + "/c.txt"), MakeOSType("8BIM"));
    EXPECT_EQ(getCreatorTypeFromFSSpec(ItemSpec(folder, "c.txt")), MakeOSType("8BIM"));
    // Capturing starts only after the successful write, so the one line counted belongs to the
    // write that fails.
    vorltest::StderrCapture capture;
    WriteNSHFSCreatorCode(QString::fromStdString(folder + "/missing"), MakeOSType("8BIM"));
    EXPECT_EQ(CountLines(capture.Text(), "FAILED in changeFileAttributes!!!"), 1);

    // Type and creator must both be tmp? for a temporary file. The second record differs in its
    // creator alone and is refused.
    FInfo temp { MakeOSType("tmp?"), MakeOSType("tmp?"), 0, {}, 0 };
    FInfo half { MakeOSType("tmp?"), MakeOSType("ZARe"), 0, {}, 0 };
    EXPECT_TRUE(myFSSpecIsTempFSSpec(temp));
    EXPECT_FALSE(myFSSpecIsTempFSSpec(half));
}
