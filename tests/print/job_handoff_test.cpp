// The hand-over of job files to the spooler: a hidden temporary file while
// the job is written, one rename that never replaces a job, the sidecar
// carried along; a watcher process never sees an incomplete job, and a
// writer that dies mid-job leaves nothing the spooler would take.

#include "JobTestSupport.h"

#include "print/jobs/JobFile.h"
#include "print/jobs/JobWriterState.h"

#include "base/AtomicFile.h"
#include "base/CStream_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "printers/SpoolerFolders.h"

#include "support/RecordingAlertPresenter.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jobtest;

namespace {

std::unique_ptr<TJobFile> NewJob(const std::string& folder)
{
    FSSpec itemSpec {};
    EXPECT_EQ(PathToFSSpec(folder, &itemSpec), noErr);
    OSErr error = noErr;
    auto job = TJobFile::Create(itemSpec.vRefNum, DirIDOf(folder), error);
    EXPECT_EQ(error, noErr);
    return job;
}

std::vector<CStr255_AC> NameList(std::initializer_list<const char*> names)
{
    std::vector<CStr255_AC> list;
    for (const char* name : names)
        list.emplace_back(name);
    return list;
}

} // namespace

class JobHandOff : public JobFixture { };

TEST_F(JobHandOff, TheJobIsHiddenUntilHandedOverAndNeverReplacesOne)
{
    vorltest::WriteFileBytes(jobs + "/a.pjob", { 7 });
    auto job = NewJob(jobs);
    ASSERT_TRUE(job);
    EXPECT_EQ(myCurrentJobFile, job.get());
    EXPECT_EQ(Names(jobs), std::vector<std::string>({ "a.pjob" })); // the temporary file is hidden
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ ".TempFile", "._.TempFile", "a.pjob" }));
    job->GetStream()->WriteBytes("job", 3);
    Handle data = NewHandle(4);
    std::memcpy(*data, "PREC", 4);
    ASSERT_EQ(job->AddResource(data, MakeOSType("PRNT"), 128, CStr255_AC("PrintRec")), noErr);
    DisposeHandle(data);
    ASSERT_EQ(job->Close(), noErr);

    CStr255_AC chosen;
    ASSERT_EQ(job->HandOver(NameList({ "a.pjob", "a_1.pjob" }), &chosen), noErr);
    EXPECT_EQ(chosen, "a_1.pjob");
    EXPECT_EQ(myCurrentJobFile, nullptr);
    EXPECT_EQ(vorltest::ReadFileBytes(jobs + "/a.pjob"), std::vector<unsigned char>({ 7 }));
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ "._a_1.pjob", "a.pjob", "a_1.pjob" }));
    // The resource went along with the file.
    FSSpec handed {};
    ASSERT_EQ(PathToFSSpec(jobs + "/a_1.pjob", &handed), noErr);
    const SInt16 fork = FSpOpenResFile(&handed, fsRdPerm);
    ASSERT_GT(fork, 0);
    EXPECT_NE(Get1Resource(MakeOSType("PRNT"), 128), nullptr);
    CloseResFile(fork);
    job.reset(); // a handed-over job stays
    EXPECT_EQ(Names(jobs), std::vector<std::string>({ "a.pjob", "a_1.pjob" }));
}

TEST_F(JobHandOff, AJobNotHandedOverIsRemovedAndEveryNameTakenKeepsIt)
{
    vorltest::WriteFileBytes(jobs + "/a.pjob", { 7 });
    {
        auto job = NewJob(jobs);
        auto second = NewJob(jobs); // another job at the same time takes the next name
        EXPECT_EQ(second->GetTemporaryPath(), jobs + "/.TempFile1");
        ASSERT_EQ(job->Close(), noErr);
        EXPECT_EQ(job->HandOver(NameList({ "a.pjob" }), nullptr), dupFNErr);
        EXPECT_FALSE(job->IsHandedOver());
    }
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ "a.pjob" }));
    EXPECT_EQ(myCurrentJobFile, nullptr);
}

TEST_F(JobHandOff, WatcherSeesOnlyCompleteJobs)
{
    AddBox(36, 36, 180, 252);
    AddBox(180, 36, 324, 252);
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        // Reads every visible file that appears in the folder, as the
        // spooler would, until "STOP" appears.
        const int fd = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd, jobs.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY);
        (void)!write(ready[1], "r", 1);
        int complete = 0;
        int broken = 0;
        char buffer[16384];
        for (bool stop = false; !stop;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                const std::string name = event->len ? event->name : "";
                if (name.empty() || name[0] == '.')
                    continue;
                if (name == "STOP") {
                    stop = true;
                    continue;
                }
                const auto job = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { 9 });
                (job.ok ? complete : broken) += 1;
            }
        }
        const int counts[2] = { complete, broken };
        (void)!write(results[1], counts, sizeof counts);
        _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(Write(1, 3)) << i;
    vorltest::WriteFileBytes(jobs + "/STOP", { 0 });
    int counts[2] = { -1, -1 };
    ASSERT_EQ(read(results[0], counts, sizeof counts), ssize_t(sizeof counts));
    int status = 0;
    waitpid(watcher, &status, 0);
    EXPECT_GE(counts[0], 50);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(Names(jobs).size(), 51u);
    for (int fd : { results[0], results[1], ready[0], ready[1] })
        close(fd);
}

TEST_F(JobHandOff, AWriterKilledMidJobLeavesNothingVisible)
{
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        FSSpec itemSpec {};
        PathToFSSpec(jobs, &itemSpec);
        OSErr error = noErr;
        auto job = TJobFile::Create(itemSpec.vRefNum, GetFolderDirID(itemSpec), error);
        if (job)
            job->GetStream()->WriteBytes("half a job", 10);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Names(jobs).empty());
    EXPECT_FALSE(Names(jobs, true).empty()); // its hidden temporary file is all there is
}

namespace {

// Watches the flushes of one folder: records at each whether `watched` and
// its sidecar are there, and fails the flush `failing` (1-based) with EIO.
class FolderFlushWatch {
public:
    FolderFlushWatch(const std::string& folder, const std::string& watched, int failing = 0)
    {
        const std::string canonical = fs::weakly_canonical(folder).string();
        SetAtomicFileSyncForTesting([this, folder, canonical, watched, failing](int fd, bool isFolder) {
            char target[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (isFolder && std::string(target, n > 0 ? std::size_t(n) : 0) == canonical) {
                seen.push_back({ fs::exists(folder + "/" + watched), fs::exists(folder + "/._" + watched) });
                if (int(seen.size()) == failing)
                    return EIO;
            }
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    ~FolderFlushWatch() { SetAtomicFileSyncForTesting(nullptr); }
    FolderFlushWatch(const FolderFlushWatch&) = delete;
    FolderFlushWatch& operator=(const FolderFlushWatch&) = delete;

    struct Seen {
        bool job, sidecar;
    };
    std::vector<Seen> seen;
};

std::unique_ptr<TJobFile> ClosedJob(const std::string& folder)
{
    auto job = NewJob(folder);
    if (job) {
        job->GetStream()->WriteBytes("job", 3);
        EXPECT_EQ(job->Close(), noErr);
    }
    return job;
}

} // namespace

TEST_F(JobHandOff, TheJobAppearsOnlyWithItsSidecarInPlace)
{
    // The sidecar takes the final name and is on the disk before the job's
    // own rename makes it visible.
    {
        auto job = ClosedJob(jobs);
        ASSERT_TRUE(job);
        FolderFlushWatch watch(jobs, "a.pjob");
        ASSERT_EQ(job->HandOver(NameList({ "a.pjob" }), nullptr), noErr);
        ASSERT_FALSE(watch.seen.empty());
        EXPECT_TRUE(watch.seen.front().sidecar);
        EXPECT_FALSE(watch.seen.front().job);
    }
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ "._a.pjob", "a.pjob" }));

    // A sidecar that cannot be put in place fails the hand-over: nothing is
    // visible, and the job goes when its owner does.
    {
        auto job = ClosedJob(jobs);
        ASSERT_TRUE(job);
        {
            FolderFlushWatch failing(jobs, "b.pjob", 1);
            EXPECT_NE(job->HandOver(NameList({ "b.pjob" }), nullptr), noErr);
        }
        EXPECT_FALSE(job->IsHandedOver());
        EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ ".TempFile", "._.TempFile", "._a.pjob", "a.pjob" }));
    }
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ "._a.pjob", "a.pjob" }));

    // A name whose sidecar place is taken is taken: the job never appears
    // without its own sidecar, nor with another item's.
    fs::create_directory(jobs + "/._c.pjob");
    auto job = ClosedJob(jobs);
    ASSERT_TRUE(job);
    CStr255_AC chosen;
    ASSERT_EQ(job->HandOver(NameList({ "c.pjob", "c_1.pjob" }), &chosen), noErr);
    EXPECT_EQ(chosen, "c_1.pjob");
    EXPECT_EQ(Names(jobs, false, true),
              std::vector<std::string>({ "._a.pjob", "._c.pjob", "._c_1.pjob", "a.pjob", "c_1.pjob" }));
}

TEST_F(JobHandOff, LeftOverTemporaryJobsGoWhenTheSpoolerFolderIsValidatedButNotOneBeingWritten)
{
    vorltest::RecordingAlertPresenter alerts;
    AddBox(36, 36, 324, 468);
    const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::seconds(90);
    // A job being written, however old, and 98 left over by killed writers:
    // every temporary name is taken and no job can be written.
    auto writing = NewJob(jobs);
    ASSERT_TRUE(writing);
    fs::last_write_time(writing->GetTemporaryPath(), aMinuteAgo);
    for (int n = 1; n < kJobTemporaryNameTries; ++n) {
        const std::string name = jobs + "/.TempFile" + std::to_string(n);
        vorltest::WriteFileBytes(name, { 1 });
        fs::last_write_time(name, aMinuteAgo);
    }
    EXPECT_FALSE(Write(1, 1));
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().params[0], "Unable to Create Job File - Please Check Print Spooler Folder!");

    EXPECT_TRUE(validateSpoolerFolder());
    EXPECT_EQ(Names(jobs, true, true), std::vector<std::string>({ ".TempFile", "._.TempFile" }));

    EXPECT_TRUE(Write(1, 1));
    EXPECT_EQ(Names(jobs, true), std::vector<std::string>({ ".TempFile", "IMG_0001.JPG_5x7.pjob" }));
    CStr255_AC chosen;
    ASSERT_EQ(writing->Close(), noErr);
    EXPECT_EQ(writing->HandOver(NameList({ "written.pjob" }), &chosen), noErr);
}
