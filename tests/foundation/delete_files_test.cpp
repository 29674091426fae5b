// Deleting one file, the files of a folder, files by name prefix, folders and
// videos.

#include "foundation/FileDeletion.h"

#include "FileTestSupport.h"

#include "files/FinderInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace filetest;

namespace {

// Each test fills one folder and then compares what is left in it with the expected names, so
// files wrongly kept and files wrongly deleted both fail.
class DeleteFiles : public ::testing::Test {
protected:
    void SetUp() override { folder = Scratch("delete"); }

    // The names left in the folder (sidecars included).
    std::set<std::string> Left(const std::string& path) const
    {
        // A set is used because directory_iterator gives the names in no fixed order. A missing
        // folder makes the iterator throw, which fails the test instead of looking like an empty
        // folder.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string folder;
    vorltest::RecordingAlertPresenter presenter;
};

// Setting a type gives the file a sidecar, which is how the tests check that a delete takes the
// sidecar along.
void GiveType(const std::string& folderPath, const std::string& name)
{
    FSSpec fileSpec = ItemSpec(folderPath, name);
    FInfo info {};
    info.fdType = MakeOSType("JPEG");
    FSpSetFInfo(&fileSpec, &info);
}

} // namespace

TEST_F(DeleteFiles, OneFileWithItsMessages)
{
    Touch(folder + "/a.jpg");
    GiveType(folder, "a.jpg");
    FSSpec fileSpec = ItemSpec(folder, "a.jpg");
    EXPECT_EQ(myFSpDelete(&fileSpec), noErr);
    EXPECT_TRUE(Left(folder).empty()); // the sidecar went with it
    EXPECT_TRUE(presenter.Alerts().empty());

    // The FSSpec still names the file just deleted, so the second delete finds nothing. It returns
    // fnfErr, which is -43, and shows two alerts: the text from the list and the one with the
    // code.
    EXPECT_EQ(myFSpDelete(&fileSpec), fnfErr);
    EXPECT_EQ(Messages(presenter), (std::vector<std::string> { ListText(4100, 21), "Problem with FSpDelete! Error Code = -43" }));
}

TEST_F(DeleteFiles, VisibleFilesAndTheFinderSettingsFile)
{
    for (const char* name : { "a.jpg", "b.txt", ".DS_Store", ".hidden" })
        Touch(folder + "/" + name);
    GiveType(folder, "a.jpg");
    // A read-only file can still be deleted, because removing it needs write permission on the
    // folder and not on the file.
    Touch(folder + "/locked.jpg", 0444);
    MakeFolders(folder + "/Sub");
    Touch(folder + "/Sub/inner.jpg");

    EXPECT_EQ(deleteAllFilesInFolder(FolderSpec(folder)), noErr);
    // ".DS_Store" is the one invisible file that goes here, while ".hidden" stays. The sub-folder
    // is neither deleted nor entered.
    EXPECT_EQ(Left(folder), (std::set<std::string> { ".hidden", "Sub" }));
    EXPECT_TRUE(Exists(folder + "/Sub/inner.jpg"));
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(DeleteFiles, ImageFilesOnly)
{
    for (const char* name : { "a.JPG", "b.tiff", "c.txt", "d.jpg.xmp", "e" })
        Touch(folder + "/" + name);
    EXPECT_EQ(deleteAllValidImageFilesInFolder(FolderSpec(folder)), noErr);
    // Only the last extension counts, in either case: "a.JPG" goes, but "d.jpg.xmp" ends in .xmp
    // and stays, as does "e", which has none.
    EXPECT_EQ(Left(folder), (std::set<std::string> { "c.txt", "d.jpg.xmp", "e" }));
}

TEST_F(DeleteFiles, VisibleAndInvisibleFiles)
{
    for (const char* name : { "a.jpg", ".DS_Store", ".hidden" })
        Touch(folder + "/" + name);
    MakeFolders(folder + "/Sub");
    EXPECT_EQ(deleteAllVisAndInvisFilesInFolder(FolderSpec(folder)), noErr);
    // Unlike the delete of visible files, this one takes every invisible file too; only folders
    // are left.
    EXPECT_EQ(Left(folder), (std::set<std::string> { "Sub" }));
}

TEST_F(DeleteFiles, MissingFolderIsTold)
{
    FSSpec gone = FolderSpec(folder);
    // The directory ID is replaced by one that leads to no folder, while the volume and the name
    // stay as they were. That is why the second message can still show the name "delete".
    gone.parID = 0x3FFFFFF0;
    EXPECT_EQ(deleteAllFilesInFolder(gone), dirNFErr);
    const std::vector<std::string> shown = Messages(presenter);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Inside deleteAllFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec");
    EXPECT_EQ(shown[1], "FSSpec MAY NOT Exist for:\rvRefNum: " + std::to_string(gone.vRefNum) + "\rDirID: "
                            + std::to_string(gone.parID) + "\rfilename: delete");

    // A second presenter takes the alerts from here on, so its list holds only those of the next
    // call. This function shows one message, without the details of the FSSpec.
    vorltest::RecordingAlertPresenter local;
    EXPECT_EQ(deleteAllVisAndInvisFilesInFolder(gone), dirNFErr);
    EXPECT_EQ(Messages(local),
              std::vector<std::string> { "Inside deleteAllVisAndInvisFilesInFolder!\rUnable to PBGetCatInfoSync on folder FSSpec" });
}

TEST_F(DeleteFiles, ByNamePrefixNotFollowedByADigit)
{
    // A name matches when it starts with the prefix in any case and the next character is not a
    // digit. "Group Photo 1 12345.jpg" goes on with a space and is deleted, "Group Photo 10
    // 12345.jpg" goes on with 0 and stays, and "Group Photo 1" ends right after the prefix and is
    // deleted.
    const struct {
        const char* name;
        bool deleted;
    } files[] = {
        { "Group Photo 1 12345.jpg", true },
        { "group photo 1 67890.JPG", true },
        { "Group Photo 1", true },
        { "Group Photo 1.jpg", true },
        { "Group Photo 10 12345.jpg", false },
        { "Group Photo 12.jpg", false },
        { "Group Photo", false },
        { "Other 1.jpg", false },
        { ".Group Photo 1 hidden", false },
    };
    for (const auto& f : files)
        Touch(folder + "/" + f.name);
    // The name in the FSSpec serves as the prefix, so one call can delete several files.
    EXPECT_EQ(deleteFileInFolder(ItemSpec(folder, "Group Photo 1")), noErr);
    for (const auto& f : files)
        EXPECT_EQ(Exists(folder + "/" + f.name), !f.deleted) << f.name;

    for (const char* name : { "IMG_0012.JPG", "img_0012.cr2", "IMG_00120.JPG" })
        Touch(folder + "/" + name);
    deleteFileInFolder(ItemSpec(folder, "IMG_0012"));
    EXPECT_FALSE(Exists(folder + "/IMG_0012.JPG"));
    EXPECT_FALSE(Exists(folder + "/img_0012.cr2"));
    // After the prefix "IMG_0012" comes another 0, so this is a different image number and must
    // stay.
    EXPECT_TRUE(Exists(folder + "/IMG_00120.JPG"));
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(DeleteFiles, EverythingByPathButNothingOutside)
{
    const std::string outside = Scratch("outside");
    Touch(outside + "/precious.jpg");
    for (const char* name : { "a.jpg", ".hidden" })
        Touch(folder + "/" + name);
    GiveType(folder, "a.jpg");
    MakeFolders(folder + "/Sub/Deeper");
    Touch(folder + "/Sub/Deeper/b.jpg");
    // The link leads to a folder with a file in it. The delete has to remove the link itself;
    // following it would destroy files outside the folder.
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link").c_str()), 0);

    deleteFilesInFolderCocoa(FolderSpec(folder));
    EXPECT_TRUE(Left(folder).empty());
    EXPECT_TRUE(Exists(outside + "/precious.jpg"));
    EXPECT_TRUE(Exists(folder)); // the folder itself stays
    EXPECT_TRUE(presenter.Alerts().empty());
}

TEST_F(DeleteFiles, FolderIfEmpty)
{
    const std::string empty = MakeFolders(folder + "/Empty");
    const std::string hiddenOnly = MakeFolders(folder + "/HiddenOnly");
    Touch(hiddenOnly + "/.hidden");
    // A folder that is not empty is no error: the call returns noErr and leaves it. A caller that
    // needs to know whether the folder is gone must look.
    EXPECT_EQ(DeleteFolderIfEmpty(FolderSpec(hiddenOnly)), noErr);
    EXPECT_TRUE(Exists(hiddenOnly)); // every item counts
    EXPECT_EQ(DeleteFolderIfEmpty(FolderSpec(empty)), noErr);
    EXPECT_FALSE(Exists(empty));
}

TEST_F(DeleteFiles, FolderAndContents)
{
    const std::string plain = MakeFolders(folder + "/Plain");
    for (const char* name : { "a.jpg", ".DS_Store" })
        Touch(plain + "/" + name);
    GiveType(plain, "a.jpg");
    EXPECT_EQ(DeleteFolderAndContents(FolderSpec(plain)), noErr);
    EXPECT_FALSE(Exists(plain));

    // A folder that keeps a sub-folder or another invisible file stays.
    const std::string nested = MakeFolders(folder + "/Nested/Sub");
    Touch(folder + "/Nested/a.jpg");
    Touch(folder + "/Nested/.hidden");
    // The sub-folder and ".hidden" keep the folder from being removed, so the call fails. "a.jpg"
    // is gone all the same: a failed call does not bring back what it has already deleted.
    EXPECT_NE(DeleteFolderAndContents(FolderSpec(folder + "/Nested")), noErr);
    EXPECT_EQ(Left(folder + "/Nested"), (std::set<std::string> { ".hidden", "Sub" }));
}

TEST_F(DeleteFiles, EmptyFoldersAtAnyDepth)
{
    // Only "Folders" is empty at the start. Each parent becomes empty once its child is gone, so
    // the walk has to delete from the inside out until "Chain" itself can go.
    MakeFolders(folder + "/Chain/Of/Empty/Folders");
    MakeFolders(folder + "/Keep/Deep");
    Touch(folder + "/Keep/Deep/photo.jpg");
    MakeFolders(folder + "/Keep/Gone");
    const std::string outside = MakeFolders(Scratch("outside") + "/EmptyTarget");
    // The link points to an empty folder, which would be deleted if the walk followed it. Both the
    // link and its target must stay.
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/Keep/link").c_str()), 0);

    EXPECT_EQ(DeleteEmptyFoldersInFolder(FolderSpec(folder)), noErr); // the last delete: "Chain"
    EXPECT_EQ(Left(folder), (std::set<std::string> { "Keep" }));
    EXPECT_EQ(Left(folder + "/Keep"), (std::set<std::string> { "Deep", "link" }));
    EXPECT_TRUE(Exists(folder + "/Keep/Deep/photo.jpg"));
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(folder));
}

TEST_F(DeleteFiles, OnlyTheFirstVideoAndItsPicture)
{
    for (const char* name : { "a.mp4", "a.mp4.jpg", "b.MP4", "b.MP4.jpg", "c.jpg" })
        Touch(folder + "/" + name);
    const FSSpec fileSpec = EmptyName(FolderSpec(folder));
    EXPECT_TRUE(doesFolderHaveVideoFiles(fileSpec));
    // Each call removes one video and the picture named after it with .jpg added, here "a.mp4" and
    // "a.mp4.jpg". The second call takes "b.MP4", so the extension is matched in either case.
    EXPECT_EQ(DeleteVideoFilesInFolder(fileSpec), 0);
    EXPECT_EQ(Left(folder), (std::set<std::string> { "b.MP4", "b.MP4.jpg", "c.jpg" }));
    EXPECT_EQ(DeleteVideoFilesInFolder(fileSpec), 0);
    // "c.jpg" stays because it belongs to no video.
    EXPECT_EQ(Left(folder), (std::set<std::string> { "c.jpg" }));
    EXPECT_FALSE(doesFolderHaveVideoFiles(fileSpec));

    // A sidecar is no video of its own.
    Touch(folder + "/._clip.mp4");
    EXPECT_FALSE(doesFolderHaveVideoFiles(fileSpec));
    EXPECT_EQ(DeleteVideoFilesInFolder(fileSpec), 0);
    EXPECT_TRUE(Exists(folder + "/._clip.mp4"));

    FSSpec gone = fileSpec;
    gone.parID = 0x3FFFFFF0;
    EXPECT_FALSE(doesFolderHaveVideoFiles(gone));
    // A missing folder gives the same 0 as a folder without videos, so the result does not tell
    // the two apart.
    EXPECT_EQ(DeleteVideoFilesInFolder(gone), 0);
}
