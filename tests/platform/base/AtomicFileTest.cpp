/*
 * Checks that a file is replaced as a whole: new bytes go to a temporary beside the target, which
 * then takes the target's name. The tests judge by what a caller can observe, namely the result,
 * the error number, the bytes, the mode bits and the names left in the folder, so a forgotten
 * temporary shows as an extra name. Failures are provoked by real conditions or by a replaced sync
 * function. The umask, current folder, signal handling and size limit touched here belong to the
 * whole process. A last test covers which strings may serve as a single file name.
 */
#include "base/AtomicFile.h"
#include "base/PathComponent.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

// A set makes the comparison independent of the order in which the folder is read. Names beginning
// with a dot are listed too, which is needed because the temporaries begin with one.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Each caller needs a name of its own, since create_directories accepts an existing folder and
// leaves its contents alone.
std::string FreshFolder(const std::string& name)
{
    std::string folder = TestRoot() + "/" + name;
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(AtomicFile, ReplacesContentsWithExactModeAndLeavesNoTemporary)
{
    ::umask(077); // the mode asked for is the mode given, whatever the umask
    // With umask 077, creating a file with 0644 alone would give 0600, so the second round passes
    // only if the mode is set explicitly.
    for (mode_t mode : { mode_t(0600), mode_t(0644) }) {
        // to_string prints the mode in decimal: 0600 gives "mode384" and 0644 gives "mode420".
        std::string folder = FreshFolder("mode" + std::to_string(mode));
        std::string path = folder + "/prefs.plist";
        // Ten old bytes against six new ones: overwriting in place without truncating would leave
        // four old bytes at the end.
        WriteFileBytes(path, { 'o', 'l', 'd', ' ', 'l', 'o', 'n', 'g', 'e', 'r' });
        ::chmod(path.c_str(), 0666);

        // The zero byte in the middle shows that the length comes from the size argument and not
        // from a terminator.
        const std::vector<unsigned char> contents { 'n', 'e', 'w', 0, 1, 2 };
        // Starts at -1 so that the 0 expected below must have been stored by the call.
        int error = -1;
        ASSERT_TRUE(WriteFileAtomically(path, contents.data(), contents.size(), mode, &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ReadFileBytes(path), contents);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits from st_mode but keeps the set-id and sticky bits, so
        // none of those may appear either.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(Names(folder), std::set<std::string> { "prefs.plist" });
    }
    // An empty file and a name in the current folder are ordinary cases too.
    std::string folder = FreshFolder("empty");
    fs::current_path(folder);
    ASSERT_TRUE(WriteFileAtomically("zero", nullptr, 0, 0644));
    EXPECT_EQ(fs::file_size(folder + "/zero"), 0u);
}

TEST(AtomicFile, FailureKeepsTheOldFileAndRemovesTheTemporary)
{
    const std::vector<unsigned char> old { 'k', 'e', 'e', 'p' };
    // 65536 bytes, well above the 4096-byte limit set further down, so that write cannot finish.
    std::vector<unsigned char> big(64 * 1024, 'x');

    // No such folder.
    int error = 0;
    EXPECT_FALSE(WriteFileAtomically(TestRoot() + "/missing/file", big.data(), big.size(), 0644, &error));
    EXPECT_EQ(error, ENOENT);

    // The target is a folder: the rename fails after everything was written.
    std::string folder = FreshFolder("isdir");
    // The target holds a subfolder, so the check afterwards can tell that the folder and its
    // contents both survived.
    fs::create_directories(folder + "/target/inside");
    EXPECT_FALSE(WriteFileAtomically(folder + "/target", big.data(), big.size(), 0644, &error));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(fs::is_directory(folder + "/target/inside"));
    EXPECT_EQ(Names(folder), std::set<std::string> { "target" });

    // The disk fills up in the middle of the write.
    folder = FreshFolder("full");
    std::string path = folder + "/data";
    WriteFileBytes(path, old);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return EFBIG
    // instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit { 4096, saved.rlim_max }; // the soft limit only, so it can be raised again
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept in a variable so the limit can be lifted before any check runs; it
    // applies to every regular file the process writes, including a test log.
    bool written = WriteFileAtomically(path, big.data(), big.size(), 0600, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(Names(folder), std::set<std::string> { "data" });
}

TEST(AtomicFile, AFolderThatCannotBeFlushedAfterTheRenameIsLoggedNotAFailure)
{
    std::string folder = FreshFolder("nosync");
    std::string path = folder + "/data";
    WriteFileBytes(path, { 'o', 'l', 'd' });
    // The file's own flush still runs for real; only the folder's flush reports an error, which
    // happens once the new contents already have the target's name.
    SetAtomicFileSyncForTesting([](int fd, bool isFolder) { return isFolder ? EIO : ::fsync(fd); });
    vorltest::StderrCapture log;
    int error = -1;
    const std::vector<unsigned char> contents { 'n', 'e', 'w' };
    const bool written = WriteFileAtomically(path, contents.data(), contents.size(), 0644, &error);
    // The replacement function is shared by later writes, so it is taken out before the checks.
    SetAtomicFileSyncForTesting(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFileBytes(path), contents);
    EXPECT_NE(log.Text().find("could not be flushed"), std::string::npos) << log.Text();
}

// A temporary is normally named dot, target name, dot and a suffix. A leading underscore or tilde
// gets an extra tilde after the dot. Without it for tildes, "~_Beach" would give ".~_Beach.", the
// same prefix as "_Beach".
TEST(AtomicFile, TheTemporaryOfANameBeginningWithAnUnderscoreIsNoSidecarName)
{
    std::string folder = FreshFolder("underscore");
    const struct {
        const char* name;
        const char* prefix;
    } cases[] = {
        { "IMG.JPG", ".IMG.JPG." },
        { "_Beach", ".~_Beach." }, // not "._Beach.", a sidecar's name
        { "_", ".~_." },
        { "~x", ".~~x." },         // kept apart from the temporaries of "x"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtomicTemporaryPrefix(c.name), c.prefix);
        AtomicFileReplacement replacement(folder + "/" + c.name);
        ASSERT_TRUE(replacement.ok());
        const std::string temporary = fs::path(replacement.temporaryPath()).filename().string();
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(temporary.rfind(c.prefix, 0), 0u) << temporary;
        EXPECT_TRUE(IsAtomicTemporaryName(temporary)) << temporary;
        const unsigned char bytes[] = { 'n', 'e', 'w' };
        // The order matters: the bytes go to the temporary, and Commit then gives them the final
        // name and mode.
        ASSERT_TRUE(replacement.Write(bytes, sizeof bytes));
        ASSERT_TRUE(replacement.Commit(0644));
        EXPECT_EQ(ReadFileBytes(folder + "/" + c.name), std::vector<unsigned char>(bytes, bytes + 3));
    }

    // A killed writer's temporary of "_Beach" is found and removed.
    WriteFileBytes(folder + "/.~_Beach.a1B2c3", { 'x' });
    WriteFileBytes(folder + "/._Beach", { 's' }); // the sidecar of "Beach" stays
    // With 0 as the last argument even a file written a moment ago counts as stale. The finished
    // "_Beach" from the loop must stay, so exactly one file is removed.
    EXPECT_EQ(RemoveStaleAtomicTemporaries(folder, "_Beach", 0), 1);
    EXPECT_EQ(Names(folder), (std::set<std::string> { "IMG.JPG", "_Beach", "_", "~x", "._Beach" }));
}

// Only the exact names "." and ".." are refused, so "..." and ".hidden" pass. The name with a zero
// byte needs its explicit length 3; as a plain literal it would end after "a" and pass.
TEST(PathComponent, OnlyOneNameInsideAFolderPasses)
{
    const struct {
        std::string_view name;
        bool ok;
    } cases[] = {
        { "photo.jpg", true }, { ".hidden", true }, { "...", true }, { "a:b", true },
        { "", false }, { ".", false }, { "..", false }, { "a/b", false }, { "/", false },
        { "../x", false }, { std::string_view("a\0b", 3), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOnePathComponent(c.name), c.ok) << c.name;
}
