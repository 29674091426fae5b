#include "base/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folder and file name parts of a path ("name" lies in ".").
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool WriteAll(int fd, const unsigned char* p, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool Fail(int error, int* errorOut)
{
    if (errorOut)
        *errorOut = error;
    return false;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode, int* errorOut)
{
    if (errorOut)
        *errorOut = 0;
    std::string folder;
    std::string name;
    SplitPath(path, folder, name);
    if (name.empty() || name == "." || name == "..")
        return Fail(EINVAL, errorOut);

    // ".<name>.XXXXXX", kept within the length a file name may have.
    constexpr std::size_t kSuffix = 8; // "." + ".XXXXXX"
    std::string stem = name.substr(0, std::min<std::size_t>(name.size(), NAME_MAX - kSuffix));
    std::string temp = (folder == "/" ? std::string("/") : folder + "/") + "." + stem + ".XXXXXX";

    int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600: nobody reads a half-written file
    if (fd < 0)
        return Fail(errno, errorOut);

    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, errorOut);
    };

    if (!WriteAll(fd, static_cast<const unsigned char*>(data), size))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return Fail(error, errorOut);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return Fail(error, errorOut);
    }

    // Make the rename itself durable. Some file systems cannot sync a folder;
    // the contents are in place then and that is all they offer.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return Fail(errno, errorOut);
    int syncResult = ::fsync(dirFd);
    int syncError = errno;
    ::close(dirFd);
    if (syncResult != 0 && syncError != EINVAL && syncError != ENOTSUP)
        return Fail(syncError, errorOut);
    return true;
}
