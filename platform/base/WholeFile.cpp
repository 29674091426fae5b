/*
 * Opens and reads regular files through POSIX calls and reports each failure as an errno value.
 * Both ways in share one helper that opens without blocking and refuses whatever is not a plain
 * file. One then checks the size and hands the descriptor to its caller, who must close it; the
 * other reads a prefix and closes the descriptor itself.
 */
#include "base/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Opens `path` for reading, non-blocking so that a named pipe without a
// writer returns at once, and reads its status: 0 with `fd` open on a plain
// file, else the errno (EISDIR, kNotARegularFile) with nothing left open.
int OpenPlainFileNonBlocking(const std::string& path, int& fd, struct stat& st)
{
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    int error = 0;
    // The status is taken from the open descriptor, not the path, so it describes the very file
    // that will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = kNotARegularFile;
    if (error) {
        ::close(fd);
        fd = -1;
    }
    return error;
}

} // namespace

int OpenRegularFileForReading(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& size)
{
    fd = -1;
    size = 0;
    int opened = -1;
    struct stat st {};
    int error = OpenPlainFileNonBlocking(path, opened, st);
    if (error)
        return error;
    // A file of exactly `maxBytes` passes: with a limit of 100, 100 bytes open and 101 give EFBIG.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        error = EFBIG;
    else if (::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error) {
        ::close(opened);
        return error;
    }
    fd = opened;
    size = static_cast<std::size_t>(st.st_size);
    return 0;
}

int ReadUpTo(int fd, void* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    auto* p = static_cast<char*>(buffer);
    while (got < size) {
        const ssize_t n = ::read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // `got` keeps the bytes read before the error, which lets ReadRegularFilePrefix go on from
        // there.
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int ReadRegularFilePrefix(const std::string& path, void* buffer, std::size_t capacity, std::size_t& got)
{
    got = 0;
    int fd = -1;
    struct stat st {};
    int error = OpenPlainFileNonBlocking(path, fd, st);
    if (error)
        return error;
    auto* p = static_cast<char*>(buffer);
    error = ReadUpTo(fd, p, capacity, got);
    if (error == EAGAIN) {
        // A file system that does heed O_NONBLOCK for files: wait for the data.
        std::size_t rest = 0;
        // With a capacity of 4096 and 1000 bytes read before EAGAIN, this reads up to 3096 more,
        // placed from byte 1000 on.
        error = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ? errno
                                                                              : ReadUpTo(fd, p + got, capacity - got, rest);
        got += rest;
    }
    ::close(fd);
    if (error)
        got = 0;
    return error;
}

void CloseFileDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

std::string WholeFileErrorText(int error)
{
    switch (error) {
    case EISDIR:
        return "a folder, not a file";
    case kNotARegularFile:
        return "not a regular file";
    case EFBIG:
        return "larger than a file of its kind may be";
    default:
        return std::strerror(error);
    }
}
