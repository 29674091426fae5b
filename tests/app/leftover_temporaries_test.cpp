// Writers killed in the middle of a save (kill -9) leave hidden temporary
// files: the start-up removes those no writer has touched for a minute, in
// the settings folder (only the preference file's), the spooler's jobs and
// images folders and the backup destinations with their sitting folders.

#include "app/StartUpFolders.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "print/PrintJobFolders.h"
#include "print/jobs/JobFile.h"
#include "printers/PrintServerPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "base/AtomicFile.h"
#include "system/UserDefaults.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The hidden names in a folder.
std::vector<std::string> Hidden(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A child process starts `write`, says so once its temporary file exists,
// and is killed with SIGKILL there.
template <typename Write>
void KilledWhileWriting(Write write)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        write();
        (void)!::write(ready[1], "w", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// An atomic write of `path` killed before it was committed.
void KilledAtomicWrite(const std::string& path)
{
    KilledWhileWriting([&] {
        // Still writing when the kill comes: never committed nor destroyed.
        auto* replacement = new AtomicFileReplacement(path);
        const std::string bytes(100000, 'x');
        (void)!::write(replacement->fd(), bytes.data(), bytes.size());
    });
}

void MakeOld(const std::string& folder)
{
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& name : Hidden(folder))
        fs::last_write_time(folder + "/" + name, old);
}

} // namespace

TEST(LeftoverTemporaries, StartUpRemovesWhatKilledWritersLeft)
{
    vorltest::EnsureQtApplication();
    ASSERT_TRUE(FindApplicationFolder());
    setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
    vorltest::RecordingAlertPresenter alerts;
    ValidateStartUpFolders(nullptr); // makes the spooler folders
    const tPrintServerPrefs* spooler = getMyPrintServerPrefs();

    // The preference file's save, in a folder it shares with other programs.
    const std::string defaults = UserDefaults::standardUserDefaults().path();
    const std::string settings = fs::path(defaults).parent_path().string();
    const std::string defaultsName = fs::path(defaults).filename().string();
    KilledAtomicWrite(defaults);
    filetest::Touch(settings + "/.other.config");   // another program's
    filetest::Touch(settings + "/.foreign.Ab12Cd"); // another program's temporary
    // A print job and an image copy of the spooler.
    std::string jobs, images;
    ASSERT_EQ(FSSpecToPath(FSSpec { spooler->jobsVRefNum, spooler->jobsDirID, {} }, jobs), noErr);
    ASSERT_EQ(FSSpecToPath(FSSpec { spooler->imagesVRefNum, spooler->imagesDirID, {} }, images), noErr);
    KilledWhileWriting([&] {
        OSErr error = noErr;
        (void)TJobFile::Create(spooler->jobsVRefNum, spooler->jobsDirID, error).release();
    });
    KilledAtomicWrite(images + "/IMG_0001.JPG");
    // A backup destination and one of its sitting folders.
    const std::string backup = filetest::Scratch("Backups");
    const std::string sittingBackup = filetest::MakeFolders(backup + "/Smith 0001");
    tBackupFilesStruct* record = getMyBackUpPrefs(2);
    const FSSpec backupFolder = filetest::FolderSpec(backup);
    record->destinationFolder.vRefNum = backupFolder.vRefNum;
    record->destinationFolder.parID = backupFolder.parID;
    record->destinationFolder.name = CStr63_AC("");
    KilledAtomicWrite(backup + "/IMG_0002.JPG");
    KilledAtomicWrite(sittingBackup + "/IMG_0003.JPG");
    filetest::Touch(sittingBackup + "/._IMG_0004.Ab12Cd"); // a sidecar, never a temporary

    for (const std::string& folder : { settings, jobs, images, backup, sittingBackup })
        MakeOld(folder);
    // A save under way now (another instance of a writer): not touched.
    AtomicFileReplacement live(backup + "/IMG_0005.JPG");
    ASSERT_TRUE(live.ok());

    const auto killedLeft = [](const std::string& folder, const std::string& of) {
        std::vector<std::string> left;
        for (const std::string& name : Hidden(folder))
            if (name.starts_with("." + of + ".") || name.starts_with(".TempFile"))
                left.push_back(name);
        return left;
    };
    ASSERT_EQ(killedLeft(settings, defaultsName).size(), 1u);
    ASSERT_EQ(killedLeft(jobs, "").size(), 1u);
    ASSERT_EQ(killedLeft(images, "IMG_0001.JPG").size(), 1u);
    ASSERT_EQ(killedLeft(sittingBackup, "IMG_0003.JPG").size(), 1u);

    ValidateStartUpFolders(nullptr); // the next start
    EXPECT_TRUE(killedLeft(settings, defaultsName).empty());
    EXPECT_TRUE(fs::exists(settings + "/.other.config"));
    EXPECT_TRUE(fs::exists(settings + "/.foreign.Ab12Cd"));
    EXPECT_TRUE(killedLeft(jobs, "").empty());
    EXPECT_TRUE(killedLeft(images, "IMG_0001.JPG").empty());
    EXPECT_TRUE(killedLeft(backup, "IMG_0002.JPG").empty());
    EXPECT_TRUE(killedLeft(sittingBackup, "IMG_0003.JPG").empty());
    EXPECT_TRUE(fs::exists(sittingBackup + "/._IMG_0004.Ab12Cd"));
    EXPECT_EQ(killedLeft(backup, "IMG_0005.JPG").size(), 1u);
    *getMyBackUpPrefs(2) = tBackupFilesStruct {};
}

// A station killed while it wrote a job for the processor leaves its hidden
// job folder in the pending folder: the start-up removes one no writer has
// touched for a minute, anywhere inside it; a job being written now and
// complete jobs stay.
TEST(LeftoverTemporaries, StartUpRemovesTheJobFoldersOfAKilledStation)
{
    vorltest::EnsureQtApplication();
    ASSERT_TRUE(FindApplicationFolder());
    setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
    vorltest::RecordingAlertPresenter alerts;
    ValidateStartUpFolders(nullptr);
    const std::string pending = getMySpoolerPath(1).toStdString();
    fs::create_directories(pending);
    const std::string killed = pending + "/.job_num_KR6ZV1YPYKVC2KFK-4242_folder.vorljob.partial";
    const std::string writing = pending + "/.job_num_KR6ZV1YPYKVC2KFM-4243_folder.vorljob.partial";
    const std::string complete = pending + "/job_num_KR6ZV1YPYKVC2KFN-4242_folder.vorljob";
    for (const std::string& job : { killed, writing, complete }) {
        filetest::MakeFolders(job + "/Images/2013/Sitting12");
        filetest::Touch(job + "/Images/2013/Sitting12/IMG_1.jpg");
    }
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const std::string& job : { killed, writing, complete })
        for (const auto& entry : fs::recursive_directory_iterator(job))
            fs::last_write_time(entry.path(), old);
    for (const std::string& job : { killed, writing, complete })
        fs::last_write_time(job, old);
    // The other station is copying an image into its job just now.
    fs::last_write_time(writing + "/Images/2013/Sitting12/IMG_1.jpg", fs::file_time_type::clock::now());

    ValidateStartUpFolders(nullptr); // the next start
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(writing + "/Images/2013/Sitting12/IMG_1.jpg"));
    EXPECT_TRUE(fs::exists(complete + "/Images/2013/Sitting12/IMG_1.jpg"));
    fs::remove_all(writing);
    fs::remove_all(complete);
}

TEST(LeftoverTemporaries, OnlyTheNamesOfAtomicWritesAreTemporaries)
{
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        { ".IMG_0001.JPG.a1B2c3", true },
        { "..__IMG.JPG.ZZZZZZ", true }, // a sidecar's own temporary
        { "._IMG_0001.a1B2c3", false },
        { ".TempFile", false },
        { ".DS_Store", false },
        { ".x.abcde", false },
        { ".x.abcd-f", false },
        { "IMG.JPG.abcdef", false },
        { "..abcdef", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAtomicTemporaryName(c.name), c.temporary) << c.name;
}
