#pragma once
// An injected write error for the atomic-write protocol: the flush of a new
// file's contents fails with EIO, while sidecars (whose temporary names
// hold "._") and folders are flushed as usual, so a writer gets as far as
// its last step and fails there. By default every such flush fails; given
// `failingWrite`, only that one (1-based, counting the flushes of file
// contents), so the writes before it succeed. Undone when the object goes.

#include "base/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <unistd.h>

namespace vorltest {

class FailingDataSync {
public:
    explicit FailingDataSync(int failingWrite = 0)
        : fWrites(std::make_shared<std::atomic<int>>(0))
    {
        SetAtomicFileSyncForTesting([failingWrite, writes = fWrites](int fd, bool isFolder) {
            char target[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string path(target, n > 0 ? std::size_t(n) : 0);
            const bool sidecar = path.find("._") != std::string::npos;
            if (isFolder || sidecar)
                return ::fsync(fd) == 0 ? 0 : errno;
            const int write = ++*writes;
            if (failingWrite == 0 || write == failingWrite)
                return EIO;
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    ~FailingDataSync() { SetAtomicFileSyncForTesting(nullptr); }
    FailingDataSync(const FailingDataSync&) = delete;
    FailingDataSync& operator=(const FailingDataSync&) = delete;

private:
    std::shared_ptr<std::atomic<int>> fWrites;
};

// A disk that gives back one byte changed: each file's contents are flushed,
// then byte 1000 is flipped, as a copy read back after its flush would find.
// Undone when the object goes.
class FlippedByteOnDisk {
public:
    FlippedByteOnDisk()
    {
        SetAtomicFileSyncForTesting([](int fd, bool isFolder) {
            const int result = ::fsync(fd) == 0 ? 0 : errno;
            if (!isFolder) {
                unsigned char byte = 0;
                if (::pread(fd, &byte, 1, 1000) == 1) {
                    byte ^= 0xFF;
                    (void)::pwrite(fd, &byte, 1, 1000);
                }
            }
            return result;
        });
    }
    ~FlippedByteOnDisk() { SetAtomicFileSyncForTesting(nullptr); }
    FlippedByteOnDisk(const FlippedByteOnDisk&) = delete;
    FlippedByteOnDisk& operator=(const FlippedByteOnDisk&) = delete;
};

} // namespace vorltest
