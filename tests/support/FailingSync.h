#pragma once
// An injected write error for the atomic-write protocol: the flush of every
// new file's contents fails with EIO, while sidecars (whose temporary names
// hold "._") and folders are flushed as usual, so a writer gets as far as
// its last step and fails there. Undone when the object goes.

#include "base/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <string>
#include <unistd.h>

namespace vorltest {

class FailingDataSync {
public:
    FailingDataSync()
    {
        SetAtomicFileSyncForTesting([](int fd, bool isFolder) {
            char target[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string path(target, n > 0 ? std::size_t(n) : 0);
            const bool sidecar = path.find("._") != std::string::npos;
            if (isFolder || sidecar)
                return ::fsync(fd) == 0 ? 0 : errno;
            return EIO;
        });
    }
    ~FailingDataSync() { SetAtomicFileSyncForTesting(nullptr); }
    FailingDataSync(const FailingDataSync&) = delete;
    FailingDataSync& operator=(const FailingDataSync&) = delete;
};

} // namespace vorltest
