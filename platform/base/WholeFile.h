#pragma once
// The one way a whole file is read into memory. Only a regular file is read:
// the open never blocks (a named pipe or a device would wait for a writer or
// never end), a folder or anything else that is not a plain file is refused,
// and the size is checked against the caller's limit before anything is read
// or allocated. Errors are returned, never thrown.

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

// Results are errno values: the system's own (ENOENT, EACCES, EIO, ...), and
// EISDIR for a folder, kNotARegularFile for a pipe, device or socket, EFBIG
// for a file larger than the limit, ENOMEM when the buffer cannot be had.
inline constexpr int kNotARegularFile = ENODEV;

// Opens `path` for reading as a regular file of at most `maxBytes` bytes:
// 0 with the descriptor (close-on-exec, blocking reads) and the file's size,
// else the error.
int OpenRegularFileForReading(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& size);

// Reads up to `size` bytes at the descriptor's position; `got` is what was
// read (less at the end of a file that shrank). 0 or the read's error.
int ReadUpTo(int fd, void* buffer, std::size_t size, std::size_t& got);

void CloseFileDescriptor(int fd);

// Reads the first bytes of the regular file at `path`, at most `capacity` of
// them, into `buffer`: `got` is how many (the whole file when it is shorter).
// The same refusals as OpenRegularFileForReading, without its size limit; the
// descriptor is opened, read and closed without being switched to blocking
// reads (a regular file's reads do not heed the switch).
int ReadRegularFilePrefix(const std::string& path, void* buffer, std::size_t capacity, std::size_t& got);

// What one of these results means, for log lines and error texts.
std::string WholeFileErrorText(int error);

// Reads the whole file into `out` (std::string, std::vector<char>,
// QByteArray: anything with resize, data and size). 0, or the error with
// `out` left empty.
template <typename Buffer>
int ReadWholeFile(const std::string& path, std::size_t maxBytes, Buffer& out)
{
    out.resize(0);
    int fd = -1;
    std::size_t size = 0;
    if (int error = OpenRegularFileForReading(path, maxBytes, fd, size))
        return error;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        CloseFileDescriptor(fd);
        return ENOMEM;
    }
    std::size_t got = 0;
    const int error = size ? ReadUpTo(fd, out.data(), size, got) : 0;
    CloseFileDescriptor(fd);
    out.resize(error ? 0 : got);
    return error;
}
