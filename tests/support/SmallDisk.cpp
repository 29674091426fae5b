/*
 * Mounts a tmpfs of limited size for a test and can use up its last byte. The constructor makes
 * the folder, moves into a private mount namespace, then mounts; a failure at either of the last
 * two steps leaves the disk unmounted with the reason in fWhyNot. Fill and Free work through one
 * filler file, and the destructor detaches only what was mounted.
 */
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vorltest {

namespace {

// Once per process: this thread's mounts become private, so nothing mounted
// here is seen outside and all of it goes with the process.
bool PrivateMounts(std::string& why)
{
    static int result = -1;
    static std::string reason;
    if (result < 0) {
        // Set before the attempt, so a failure is remembered too: later disks get the same reason
        // without a second unshare.
        result = 0;
        if (::unshare(CLONE_NEWNS) != 0)
            reason = std::string("unshare: ") + std::strerror(errno);
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            reason = std::string("private mounts: ") + std::strerror(errno);
        else
            result = 1;
    }
    why = reason;
    return result == 1;
}

} // namespace

SmallDisk::SmallDisk(const std::string& path, std::size_t bytes, std::size_t inodes)
    : fPath(path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    if (!PrivateMounts(fWhyNot))
        return;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + std::to_string(inodes);
    if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        fWhyNot = std::string("mount: ") + std::strerror(errno);
        return;
    }
    fMounted = true;
}

SmallDisk::~SmallDisk()
{
    if (fMounted)
        ::umount2(fPath.c_str(), MNT_DETACH);
}

void SmallDisk::Fill()
{
    const std::string filler = fPath + "/.filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::vector<char> block(4096, 'x');
    // Sizes halve from 4096 down to 1, each repeated until a write fails or falls short, so the
    // loop ends once not even one byte fits.
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == ssize_t(size)) {
        }
    ::close(fd);
}

void SmallDisk::Free()
{
    ::unlink((fPath + "/.filler").c_str());
}

} // namespace vorltest
