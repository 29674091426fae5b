// The hand-over of job files to the spooler: a hidden temporary file while
// the job is written, one rename that never replaces a job, the sidecar
// carried along; a watcher process never sees an incomplete job, and a
// writer that dies mid-job leaves nothing the spooler would take.

#include "JobTestSupport.h"

#include "print/jobs/JobFile.h"
#include "print/jobs/JobWriterState.h"

#include "base/CStream_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"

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
