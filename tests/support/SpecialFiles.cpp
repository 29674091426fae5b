/*
 * Makes pipes and sparse files for readers to stumble on, and runs a call on a second thread under
 * a deadline. A file that cannot be made is reported as a test failure, yet its path is still
 * returned.
 */
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace vorltest {

std::string MakeNamedPipe(const std::string& path)
{
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0)
        ADD_FAILURE() << "cannot make a named pipe at " << path << ": " << std::strerror(errno);
    return path;
}

std::string MakeSparseFile(const std::string& path, long long size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(size)) != 0)
        ADD_FAILURE() << "cannot make a sparse file at " << path << ": " << std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return path;
}

bool ReturnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const std::vector<std::string>& pipes)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool inTime = done.wait_for(limit) == std::future_status::ready;
    if (!inTime) {
        // Give a blocked reader its end of file, then wait for it.
        for (const std::string& pipe : pipes) {
            // Without O_NONBLOCK this open would itself block on a pipe that nobody reads; with it
            // the open fails at once and the pipe is passed over.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }
    // The join has no deadline, so `pipes` must name every pipe the call can block on.
    worker.join();
    // Rethrows in the caller's thread whatever `call` threw.
    done.get();
    return inTime;
}

} // namespace vorltest
