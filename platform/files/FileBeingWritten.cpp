// Whether a file is still being written by someone. A read lease is refused
// (EAGAIN) while any process has the file open for writing; taking it and
// giving it back at once tells us without waiting. A writer may close the
// file between its chunks, so a granted lease is not the end of it: a file
// also counts as being written until its size and modification time have
// been stable for 2 seconds (the only rule where leases are not available:
// another owner without CAP_LEASE, file systems without leases).

#include "Sidecar.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>

namespace {

std::atomic<bool> gLeasesAvailable { true };

enum class LeaseAnswer { NotWritten, Written, Unavailable };

LeaseAnswer AskByLease(const std::string& path)
{
    // Non-blocking: a write lease held by another process must not stop us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == EWOULDBLOCK ? LeaseAnswer::Written : LeaseAnswer::Unavailable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LeaseAnswer::NotWritten;
    }
    // Should a writer open the file in the moment we hold the lease, the
    // kernel signals us; SIGURG is ignored unless someone handles it, so
    // that signal cannot end the process (the default SIGIO would).
    ::fcntl(fd, F_SETSIG, SIGURG);
    LeaseAnswer answer = LeaseAnswer::NotWritten;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
        answer = LeaseAnswer::Written;
    else
        answer = LeaseAnswer::Unavailable;
    ::close(fd);
    return answer;
}

// What the stability rule has seen of each file.
struct Observation {
    off_t size { 0 };
    struct timespec mtime {};
    std::chrono::steady_clock::time_point seen;
    std::chrono::steady_clock::time_point stableSince;
};

constexpr std::chrono::milliseconds kStableTime { 2000 };
std::atomic<long long> gStableTimeMs { kStableTime.count() };

std::chrono::steady_clock::duration StableTime()
{
    return std::chrono::milliseconds(gStableTimeMs.load());
}
constexpr std::size_t kMaxObservations = 4096;

std::mutex gObservationsMutex;
std::unordered_map<std::string, Observation> gObservations;

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsUnstable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto now = std::chrono::steady_clock::now();

    // How long ago the file last changed, by its modification time (never
    // negative: a time in the future tells nothing).
    struct timespec wall {};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    const auto sinceChange = std::chrono::seconds(wall.tv_sec - st.st_mtim.tv_sec) + std::chrono::nanoseconds(wall.tv_nsec - st.st_mtim.tv_nsec);
    const auto age = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        sinceChange.count() > 0 ? sinceChange : std::chrono::nanoseconds(0));

    std::lock_guard<std::mutex> lock(gObservationsMutex);
    auto it = gObservations.find(path);
    if (it == gObservations.end()) {
        if (gObservations.size() >= kMaxObservations) {
            for (auto o = gObservations.begin(); o != gObservations.end();)
                o = now - o->second.seen > std::chrono::minutes(1) ? gObservations.erase(o) : std::next(o);
            if (gObservations.size() >= kMaxObservations)
                gObservations.clear();
        }
        Observation first { st.st_size, st.st_mtim, now, now - age };
        it = gObservations.emplace(path, first).first;
    } else if (it->second.size != st.st_size || !SameTime(it->second.mtime, st.st_mtim)) {
        // Changed since we last looked: the change came after that look,
        // and no earlier than the modification time says.
        const auto sinceLastLook = now - it->second.seen;
        it->second.size = st.st_size;
        it->second.mtime = st.st_mtim;
        it->second.stableSince = now - std::min(age, sinceLastLook);
    }
    it->second.seen = now;
    return now - it->second.stableSince < StableTime();
}

} // namespace

FileWriterAnswer AskFileWriter(const std::string& path)
{
    if (gLeasesAvailable.load() && AskByLease(path) == LeaseAnswer::Written)
        return FileWriterAnswer::WriterHoldsIt;
    return IsUnstable(path) ? FileWriterAnswer::ChangedRecently : FileWriterAnswer::NotWritten;
}

bool IsFileBeingWritten(const std::string& path)
{
    return AskFileWriter(path) != FileWriterAnswer::NotWritten;
}

bool IsFileOpenForWritingElsewhere(const std::string& path)
{
    if (gLeasesAvailable.load()) {
        switch (AskByLease(path)) {
        case LeaseAnswer::NotWritten:
            return false;
        case LeaseAnswer::Written:
            return true;
        case LeaseAnswer::Unavailable:
            break;
        }
    }
    return IsUnstable(path);
}

void NoteFileWrittenByThisProcess(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(gObservationsMutex);
    if (gObservations.size() >= kMaxObservations)
        gObservations.clear();
    gObservations[path] = Observation { st.st_size, st.st_mtim, now, now - StableTime() };
}

void SetFileLeasesAvailableForTesting(bool available) { gLeasesAvailable.store(available); }

void SetFileStabilityIntervalForTesting(long long milliseconds)
{
    gStableTimeMs.store(milliseconds < 0 ? kStableTime.count() : milliseconds);
}
