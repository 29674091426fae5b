// File objects for a file that may not exist yet: the file is made with
// owner-only write permission, and the FSSpec becomes the file's own.

#include "Shared Stuff/School Photography/FileObjects.h"

#include "files/TFile.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

TEST(FileObjects, AMissingFileIsMade0644AndAnExistingOneIsLeftAlone)
{
    const std::string folderPath = vorltest::TestRoot() + "/orders";
    std::filesystem::create_directory(folderPath);
    const FSSpec folder = NSStringFilePathToFSSpec(QString::fromStdString(folderPath));
    const mode_t savedMask = ::umask(0); // the mode must not depend on the umask
    FSSpec fileSpec {};
    ASSERT_EQ(FSMakeFSSpec(folder.vRefNum, GetFolderDirID(folder), CStr255_AC("1234.info"), &fileSpec), fnfErr);
    std::unique_ptr<TFile> file(createFileObject(fileSpec));
    ::umask(savedMask);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsOpen());
    struct stat st {};
    ASSERT_EQ(::stat((folderPath + "/1234.info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(file->GetFileSpec() == fileSpec);

    // An existing file keeps its bytes; a name longer than an FSSpec holds
    // comes back as the file's own (short) FSSpec.
    const std::string longName(70, 'n');
    vorltest::WriteFileBytes(folderPath + "/" + longName + ".jpg", { 1, 2, 3 });
    FSSpec existing = NSStringFilePathToFSSpec(QString::fromStdString(folderPath + "/" + longName + ".jpg"));
    std::unique_ptr<TFile> other(createFileObject(existing));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->FileExists());
    EXPECT_EQ(vorltest::ReadFileBytes(folderPath + "/" + longName + ".jpg"), (std::vector<unsigned char> { 1, 2, 3 }));

    FSSpec noFolder = fileSpec;
    noFolder.parID = 0x3FFFFFF0;
    EXPECT_EQ(createFileObject(noFolder), nullptr);
}
