#pragma once
// A small file system of its own for the tests of full disks: a tmpfs of a
// few kilobytes mounted in a mount namespace private to the test process, so
// that it disappears with the process whatever happens. Mounting needs root;
// where it cannot be done the test skips, saying why.

#include <cstddef>
#include <string>

namespace vorltest {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` at `path` (created when missing), with at
    // most `inodes` files and folders when it is not 0 (a disk that is full
    // for a new folder, which a tmpfs makes without taking a byte).
    SmallDisk(const std::string& path, std::size_t bytes, std::size_t inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return fMounted; }
    const std::string& WhyNot() const { return fWhyNot; }
    const std::string& Path() const { return fPath; }

    // Takes every free byte (a file "<path>/.filler"); Free gives them back.
    void Fill();
    void Free();

private:
    std::string fPath;
    std::string fWhyNot;
    bool fMounted { false };
};

} // namespace vorltest

// Declares `disk` or skips the test.
#define VORL_SMALL_DISK_OR_SKIP(disk, path, ...)                                  \
    ::vorltest::SmallDisk disk(path, __VA_ARGS__);                                \
    if (!disk.Mounted())                                                          \
        GTEST_SKIP() << "no small file system for a full disk: " << disk.WhyNot()
