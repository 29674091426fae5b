#pragma once
// Small helpers of the file identity tests: folders and files made directly
// on the disk (as another program would), FSSpec names, and volumes simulated
// through the mount-table seam.

#include "files/Files.h"
#include "files/Volumes.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace idtest {

inline std::string MakeFolders(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
    return path;
}

inline std::string Touch(const std::string& path, const std::string& contents = "")
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        (void)written;
        ::close(fd);
    }
    return path;
}

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A fresh folder under the test's root.
inline std::string Scratch(const std::string& name)
{
    return MakeFolders(vorltest::TestRoot() + "/" + name);
}

inline std::string SpecName(const FSSpec& fsSpec)
{
    return std::string(reinterpret_cast<const char*>(fsSpec.name + 1), fsSpec.name[0]);
}

// A length-prefixed copy of a MacRoman text (at most 255 bytes).
struct PStr {
    unsigned char bytes[256] {};
    explicit PStr(const std::string& s)
    {
        bytes[0] = static_cast<unsigned char>(s.size() > 255 ? 255 : s.size());
        for (std::size_t i = 0; i < bytes[0]; ++i)
            bytes[i + 1] = static_cast<unsigned char>(s[i]);
    }
    operator const unsigned char*() const { return bytes; }
};

// The system's root plus the given simulated volumes.
inline void UseVolumes(const std::vector<MountEntry>& extra)
{
    std::vector<MountEntry> table { MountEntry { "/", "ext4", "/dev/vda", "", "", false } };
    table.insert(table.end(), extra.begin(), extra.end());
    SetMountTableForTesting(table);
}

inline SInt16 VRefNumAt(const std::string& mountPoint)
{
    for (const MountedVolume& v : MountedVolumes())
        if (v.mountPoint == mountPoint)
            return v.vRefNum;
    return 0;
}

// A folder's modification time, set and read.
inline void SetFolderTime(const std::string& path, const struct timespec& when)
{
    struct timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline struct timespec FolderTime(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

inline struct timespec SecondsAgo(int seconds)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= seconds;
    return now;
}

} // namespace idtest
