// Files that another process is still writing: told by a read lease, and by
// 2 seconds of stable size and time (a writer may close the file between its
// chunks; without leases the stability rule alone decides).

#include "files/FileForks.h"
#include "files/Sidecar.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using vorltest::TestRoot;
using vorltest::WriteFileBytes;

namespace {

std::string NewFile(const std::string& name)
{
    const std::string folder = TestRoot() + "/written";
    fs::create_directories(folder);
    const std::string path = folder + "/" + name;
    WriteFileBytes(path, { 'a' });
    return path;
}

// A child process that opens the file for writing, says so, and keeps it
// open until told to close it and exit.
class Writer {
public:
    explicit Writer(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        fPid = ::fork();
        if (fPid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            if (fd >= 0 && ::write(fd, "b", 1) == 1) {
                char c = 'r';
                (void)!::write(ready[1], &c, 1);
                (void)!::read(release[0], &c, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c = 0;
        fReady = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        fRelease = release[1];
    }

    bool IsReady() const { return fReady; }

    void CloseAndWait()
    {
        if (fRelease >= 0) {
            ::close(fRelease);
            fRelease = -1;
        }
        if (fPid > 0) {
            int status = 0;
            ::waitpid(fPid, &status, 0);
            fPid = -1;
        }
    }

    ~Writer() { CloseAndWait(); }

private:
    pid_t fPid { -1 };
    int fRelease { -1 };
    bool fReady { false };
};

// Whether this file system gives us read leases on our own files.
bool LeasesWork(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool works = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (fd >= 0)
        ::close(fd);
    return works;
}

void SetModificationTimeAgo(const std::string& path, int seconds)
{
    struct timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST(ForkBeingWritten, AFileOpenForWritingElsewhereIsBeingWrittenUntilClosed)
{
    const std::string path = NewFile("capture.jpg");
    if (!LeasesWork(path))
        GTEST_SKIP() << "no read leases here; the stability rule is tested on its own";
    EXPECT_FALSE(IsFileBeingWritten(path));

    Writer writer(path);
    ASSERT_TRUE(writer.IsReady());
    EXPECT_TRUE(IsFileBeingWritten(path));

    // Opening it: exclusive writing is refused, the current permission
    // settles for reading (the hot folder's "still being written").
    SInt16 ref = 0;
    EXPECT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &ref), opWrErr);
    ASSERT_EQ(OpenDataForkAtPath(path, fsCurPerm, &ref), noErr);
    SInt8 granted = -1;
    ASSERT_EQ(GetForkPermission(ref, &granted), noErr);
    EXPECT_EQ(granted, fsRdPerm);
    FSClose(ref);

    writer.CloseAndWait();
    EXPECT_FALSE(IsFileBeingWritten(path));
    ASSERT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &ref), noErr);
    FSClose(ref);

    // Readers elsewhere do not count.
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_FALSE(IsFileBeingWritten(path));
    ::close(fd);
    EXPECT_FALSE(IsFileBeingWritten(TestRoot() + "/written/missing"));
    EXPECT_FALSE(IsFileBeingWritten(TestRoot() + "/written"));
}

// A camera program that appends each chunk with an open, a write and a
// close: between chunks no one holds the file, yet it is not finished until
// it has held still for the stability interval. Opening it for writing is
// not refused then (no one has it open).
TEST(ForkBeingWritten, AWriterClosingBetweenChunksIsWritingUntilTheFileHoldsStill)
{
    SetFileStabilityIntervalForTesting(1000);
    const std::string path = NewFile("chunked.jpg");
    SetModificationTimeAgo(path, 60);
    EXPECT_FALSE(IsFileBeingWritten(path));
    for (int chunk = 0; chunk < 3; ++chunk) {
        {
            Writer writer(path);
            ASSERT_TRUE(writer.IsReady());
            EXPECT_TRUE(IsFileBeingWritten(path));
        }
        // Closed between two chunks.
        EXPECT_TRUE(IsFileBeingWritten(path)) << "chunk " << chunk;
        EXPECT_EQ(AskFileWriter(path), FileWriterAnswer::ChangedRecently);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    SInt16 ref = 0;
    ASSERT_EQ(OpenDataForkAtPath(path, fsRdWrPerm, &ref), noErr);
    FSClose(ref);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_FALSE(IsFileBeingWritten(path));
}

TEST(ForkBeingWritten, WithoutLeasesAFileMustStayStableForTwoSeconds)
{
    SetFileStabilityIntervalForTesting(-1);
    SetFileLeasesAvailableForTesting(false);
    // Just written: being written. Unchanged for a minute: not.
    EXPECT_TRUE(IsFileBeingWritten(NewFile("fresh.jpg")));
    const std::string path = NewFile("slow.jpg");
    SetModificationTimeAgo(path, 60);
    EXPECT_FALSE(IsFileBeingWritten(path));

    // A change seen between two looks counts even when the modification
    // time claims to be old (coarse time stamps), until 2 s have passed.
    WriteFileBytes(path, { 'a', 'b', 'c' });
    SetModificationTimeAgo(path, 60);
    EXPECT_TRUE(IsFileBeingWritten(path));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_FALSE(IsFileBeingWritten(path));

    // A time in the future tells nothing: 2 s from the first look.
    const std::string future = NewFile("future.jpg");
    SetModificationTimeAgo(future, -3600);
    EXPECT_TRUE(IsFileBeingWritten(future));

    // Our own writes, once closed, do not hold the file up.
    SInt16 ref = 0;
    const std::string own = NewFile("own.jpg");
    SetModificationTimeAgo(own, 60);
    ASSERT_EQ(OpenDataForkAtPath(own, fsRdWrPerm, &ref), noErr);
    long count = 3;
    ASSERT_EQ(FSWrite(ref, &count, "xyz"), noErr);
    ASSERT_EQ(FSClose(ref), noErr);
    EXPECT_FALSE(IsFileBeingWritten(own));
    ASSERT_EQ(OpenDataForkAtPath(own, fsRdWrPerm, &ref), noErr);
    FSClose(ref);
    SetFileLeasesAvailableForTesting(true);
}
