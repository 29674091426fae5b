#include "system/InstanceLock.h"

#include "system/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lock files this process holds, by path, with their descriptors: kept
// open until the process ends (closing one would let the lock go).
std::map<std::string, int>& HeldLocks()
{
    static std::map<std::string, int> held;
    return held;
}

} // namespace

InstanceLockResult AcquireInstanceLockFile(const std::string& path)
{
    if (HeldLocks().count(path))
        return { InstanceLockState::Taken, 0 };
    // Close-on-exec: a program this one starts never inherits the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        NSLog("The instance lock %s cannot be made: %s", path.c_str(), std::strerror(error));
        return { InstanceLockState::NotMade, error };
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return { InstanceLockState::HeldElsewhere, 0 };
        NSLog("The instance lock %s cannot be taken: %s", path.c_str(), std::strerror(error));
        return { InstanceLockState::NotMade, error };
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
        NSLog("The instance lock %s is held, but its process id could not be written: %s", path.c_str(),
              std::strerror(errno));
    HeldLocks()[path] = fd;
    return { InstanceLockState::Taken, 0 };
}
