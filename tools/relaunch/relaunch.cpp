// relaunch <application path> <process id> <mode>
//
// Installed beside the application. Waits until the process with the given id
// has ended, then starts the application from the given path (argument
// vector, no shell), so that the new copy does not meet the old one at its
// single-instance check. The mode argument is accepted for the callers'
// sake; only "1" (start again) is known.

#include "system/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool parsePid(const char* text, pid_t& pid)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno || !end || *end || end == text || value <= 1 || value > 0x3FFFFFFF)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

bool alive(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

void waitForEnd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd p { fd, POLLIN, 0 };
        while (poll(&p, 1, -1) < 0 && errno == EINTR) { }
        close(fd);
        return;
    }
    if (errno == ESRCH)
        return; // already gone
#endif
    while (alive(pid))
        usleep(50 * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    pid_t pid = 0;
    if (argc != 4 || argv[1][0] != '/' || !parsePid(argv[2], pid) || std::strcmp(argv[3], "1") != 0) {
        NSLog("usage: relaunch <application path> <process id> 1");
        return 2;
    }
    struct stat st {};
    if (stat(argv[1], &st) != 0 || !S_ISREG(st.st_mode) || access(argv[1], X_OK) != 0) {
        NSLog("relaunch: %s is not an executable file", argv[1]);
        return 2;
    }
    waitForEnd(pid);
    char* const args[] = { argv[1], nullptr };
    execv(argv[1], args);
    NSLog("relaunch: cannot start %s: %s", argv[1], std::strerror(errno));
    return 1;
}
