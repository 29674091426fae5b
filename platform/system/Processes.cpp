/*
 * Starts a tool with posix_spawn and turns its end into one integer: the exit status, or -1 for
 * anything else. RunProcess reads the tool's output to its end and then blocks in waitpid.
 * RunProcessWithTimeout instead alternates between reaped() and short polls of a non-blocking
 * pipe, so that it can stop at its deadline, and has drain() fetch the bytes left over. In both,
 * the parent closes its write end right after the spawn, because end of file only comes when no
 * writer is left.
 */
#include "system/Processes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int RunProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* output)
{
    // posix_spawn wants mutable pointers but does not write through them. They borrow from `path`
    // and `arguments`, and the list has to end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = { -1, -1 };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        // Reading comes before waitpid: a tool that fills the pipe would block on its write and
        // never end if we waited first.
        if (spawned == 0) {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0)
                    output->append(buffer, std::size_t(n));
                else if (n == 0 || errno != EINTR)
                    break;
            }
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Reaps `pid` without waiting: true when it has ended (its status in `status`).
bool reaped(pid_t pid, int& status)
{
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        // Nothing is left to wait for, so this counts as ended. A status of -1 has its low seven
        // bits set, so WIFEXITED is false for it and the caller answers -1.
        if (r < 0) {
            status = -1;
            return true;
        }
        return false;
    }
}

// Empties the non-blocking pipe: returns at end of file, or with EAGAIN as soon as nothing more is
// waiting. Without `output` the bytes are thrown away.
void drain(int fd, std::string* output)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (output)
                output->append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace

int RunProcessWithTimeout(const std::string& path, const std::vector<std::string>& arguments, int timeoutMs,
                          std::string* output, bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Output always goes through a pipe read without blocking, so that a
    // tool that fills it cannot stall, and the wait can keep its limit.
    int pipeFds[2] = { -1, -1 };
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group whose id is the tool's own pid, which is what lets kill(-pid)
    // below reach the children in it too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return -1;
    }

    using Clock = std::chrono::steady_clock;
    // A negative limit counts as 0; even then the loop checks once whether the tool has ended
    // before it breaks off.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int status = 0;
    bool ended = false;
    bool pipeOpen = true;
    while (!(ended = reaped(pid, status))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // At most 50 ms a turn, as the tool's end need not wake the poll: 120 ms left are spent as
        // 50, 50 and about 20.
        const int wait = static_cast<int>(left < 50 ? left : 50);
        if (pipeOpen) {
            // Without `output` the tool has no copy of the write end, so the read soon gives 0 and
            // the loop turns to plain sleeping.
            pollfd fd { pipeFds[0], POLLIN, 0 };
            if (::poll(&fd, 1, wait) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
                if (n > 0 && output)
                    output->append(buffer, std::size_t(n));
                else if (n == 0)
                    pipeOpen = false;
            }
        } else {
            ::poll(nullptr, 0, wait);
        }
    }
    if (!ended) {
        ::kill(-pid, SIGTERM);
        const Clock::time_point grace = Clock::now() + std::chrono::seconds(1);
        while (!(ended = reaped(pid, status)) && Clock::now() < grace)
            ::poll(nullptr, 0, 10);
        if (!ended) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (timedOut)
            *timedOut = true;
        drain(pipeFds[0], output);
        ::close(pipeFds[0]);
        return -1;
    }
    // What the tool wrote before it ended; a process it left behind that
    // still holds the pipe does not hold us.
    drain(pipeFds[0], output);
    ::close(pipeFds[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
