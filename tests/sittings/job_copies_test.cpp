// The copy of an image that a background print job takes along: it keeps
// the image's full name unless that is taken (then " copy <n>"), never
// replaces a file, reports a failed copy, and leaves the escaped path of the
// image and, for a video's still frame, the video's path for the job.

#include "sittings/TVORLFileHandler.h"

#include "foundation/FileIdentity.h"
#include "sittings/TImageFileList.h"

#include "files/Files.h"

#include "ImageListTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class JobCopies : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitting = vorltest::TestRoot() + "/Sitting Folder";
        images = vorltest::TestRoot() + "/Images";
        fs::create_directories(sitting);
        fs::create_directories(images);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
    }
    void TearDown() override { fScope.reset(); }

    short Add(const std::string& name, std::vector<unsigned char> bytes)
    {
        vorltest::WriteFileBytes(sitting + "/" + name, bytes);
        FSSpec file {};
        EXPECT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
        handler.AddFileToList(file);
        return handler.GetNumberOfFiles();
    }

    short Copy(short index, FSSpec& saved)
    {
        FSSpec folder {};
        EXPECT_EQ(PathToFSSpec(images, &folder), noErr);
        return handler.SaveAndReturnSavedFSSpec(folder.vRefNum, GetFolderDirID(folder), index, &saved);
    }

    static std::string Name(const FSSpec& itemSpec) { return std::string(reinterpret_cast<const char*>(itemSpec.name + 1), itemSpec.name[0]); }

    imagelisttest::NamedImagesHandler handler;
    std::string sitting, images;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
};

} // namespace

TEST_F(JobCopies, CopiesKeepTheFullNameAndNeverReplaceAFile)
{
    const short index = Add("IMG_0001.JPG", { 1, 2, 3, 4 });
    // An empty folder, then one that holds the name, then the first numbered name too.
    for (const char* expected : { "IMG_0001.JPG", "IMG_0001 copy 1.JPG", "IMG_0001 copy 2.JPG" }) {
        FSSpec saved {};
        ASSERT_EQ(Copy(index, saved), noErr);
        EXPECT_EQ(Name(saved), expected);
        EXPECT_EQ(vorltest::ReadFileBytes(images + "/" + expected), std::vector<unsigned char>({ 1, 2, 3, 4 }));
    }
    // A file of another sitting under the name stays as it was.
    const short other = Add("IMG_0002.JPG", { 5 });
    vorltest::WriteFileBytes(images + "/IMG_0002.JPG", { 6, 6 });
    FSSpec saved {};
    ASSERT_EQ(Copy(other, saved), noErr);
    EXPECT_EQ(Name(saved), "IMG_0002 copy 1.JPG");
    EXPECT_EQ(vorltest::ReadFileBytes(images + "/IMG_0002.JPG"), std::vector<unsigned char>({ 6, 6 }));
}

TEST_F(JobCopies, FailuresAreReportedAndNothingIsHandedBack)
{
    const short index = Add("IMG_0001.JPG", { 1 });
    FSSpec saved {};
    saved.name[0] = 1;
    saved.name[1] = 'x';
    EXPECT_NE(Copy(index + 1, saved), noErr); // outside the list
    EXPECT_EQ(Name(saved), "x");
    // The images folder went away after it was looked up.
    FSSpec folder {};
    ASSERT_EQ(PathToFSSpec(images, &folder), noErr);
    const long dirID = GetFolderDirID(folder);
    fs::remove_all(images);
    EXPECT_NE(handler.SaveAndReturnSavedFSSpec(folder.vRefNum, dirID, index, &saved), noErr);
    EXPECT_EQ(Name(saved), "x");
}

TEST_F(JobCopies, PathsOfTheImageAndOfTheVideoBehindAStillFrame)
{
    struct Case {
        const char* name;
        const char* escapedTail; // of the current path
        const char* video;       // the video's name, or ""
    };
    const Case cases[] = {
        { "clip.mov.jpg", "/Sitting%20Folder/clip.mov.jpg", "clip.mov" },
        { "Party.MP4.JPG", "/Sitting%20Folder/Party.MP4.JPG", "Party.MP4" },
        { "a#b \xC3\xA9.jpg", "/Sitting%20Folder/a#b%20%8E.jpg", "" },
    };
    for (const Case& c : cases) {
        const short index = Add(c.name, { 1 });
        FSSpec saved {};
        ASSERT_EQ(Copy(index, saved), noErr) << c.name;
        char path[kPathBufferSize] {};
        handler.GetCurrentPath(path, sizeof path);
        const std::string current(path);
        ASSERT_GE(current.size(), std::strlen(c.escapedTail));
        EXPECT_EQ(current.substr(current.size() - std::strlen(c.escapedTail)), c.escapedTail) << c.name;
        char video[kPathBufferSize] {};
        handler.GetCurrentVideoFileBuffer(video, sizeof video);
        EXPECT_EQ(std::string(video), *c.video ? sitting + "/" + c.video : std::string()) << c.name;
    }
}
