/*
 * Replaces a file by filling a temporary beside it and renaming that over the target.
 * AtomicFileReplacement carries the state from its constructor through Write to Commit: the first
 * error stays in fError and makes later steps refuse, and the destructor removes a temporary that
 * was not committed. Temporary names are AtomicTemporaryPrefix plus six random characters; the
 * clean-up recognises them by that same shape, so the two must change together.
 */
#include "base/AtomicFile.h"

#include "base/PathComponent.h"
#include "system/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <vector>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gSyncMutex;
std::function<int(int, bool)> gSyncForTesting;

int Sync(int fd, bool folder)
{
    return SyncDescriptor(fd, folder);
}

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

// write(2) may take fewer bytes than asked, so the loop goes on from where it stopped. On false,
// errno is still that of the failed write, and the caller must read it at once.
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

} // namespace

std::string AtomicTemporaryPrefix(const std::string& name)
{
    const bool marked = !name.empty() && (name[0] == '_' || name[0] == '~');
    // The whole name must fit NAME_MAX: where that is 255, a plain name keeps at most 247 bytes (1
    // + 247 + 1 + 6) and a marked one 246.
    const std::size_t room = NAME_MAX - (marked ? 9 : 8); // "." ["~"] … ".XXXXXX"
    return std::string(marked ? ".~" : ".") + name.substr(0, std::min<std::size_t>(name.size(), room)) + ".";
}

// The test function runs while gSyncMutex is held, so it must not call SyncDescriptor or the
// setter itself.
int SyncDescriptor(int fd, bool folder)
{
    {
        std::lock_guard lock(gSyncMutex);
        if (gSyncForTesting)
            return gSyncForTesting(fd, folder);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

void SetAtomicFileSyncForTesting(std::function<int(int fd, bool folder)> sync)
{
    std::lock_guard lock(gSyncMutex);
    gSyncForTesting = std::move(sync);
}

AtomicFileReplacement::AtomicFileReplacement(const std::string& path)
    : fPath(path)
{
    std::string name;
    SplitPath(path, fFolder, name);
    if (!IsOnePathComponent(name)) {
        fError = EINVAL;
        return;
    }
    fTemporary = (fFolder == "/" ? std::string("/") : fFolder + "/") + AtomicTemporaryPrefix(name) + "XXXXXX";
    fFd = ::mkostemp(fTemporary.data(), O_CLOEXEC); // 0600: nobody reads a half-written file
    if (fFd < 0) {
        fError = errno;
        // An empty fTemporary is what ok() reads as failure, and it keeps the destructor from
        // unlinking a name that was never made.
        fTemporary.clear();
    }
}

AtomicFileReplacement::~AtomicFileReplacement()
{
    if (fFd >= 0)
        ::close(fFd);
    if (!fCommitted && !fTemporary.empty())
        ::unlink(fTemporary.c_str());
}

bool AtomicFileReplacement::Write(const void* data, std::size_t size)
{
    if (fFd < 0 || fError != 0) {
        // A write after CloseDescriptor ends here; the EBADF stays, so a later Commit refuses as
        // well.
        if (fError == 0)
            fError = EBADF;
        return false;
    }
    if (!WriteAll(fFd, static_cast<const unsigned char*>(data), size)) {
        fError = errno;
        return false;
    }
    return true;
}

void AtomicFileReplacement::CloseDescriptor()
{
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
}

bool AtomicFileReplacement::Commit(mode_t mode, const RenameFunction& rename)
{
    if (fTemporary.empty() || fCommitted || fError != 0)
        return false;
    // After CloseDescriptor the file is opened again by its path; a read-only descriptor is enough
    // for the flush and fchmod.
    if (fFd < 0 && (fFd = ::open(fTemporary.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        fError = errno;
        return false;
    }
    // The flush must come before the rename, or after a crash the target's name could stand for
    // contents that never reached the disk.
    int error = Sync(fFd, false);
    if (error == 0 && ::fchmod(fFd, mode) != 0)
        error = errno;
    // Closed whatever happened before; a failure here also stops the rename, since some file
    // systems report a failed write only at close.
    const int closed = ::close(fFd);
    fFd = -1;
    if (error == 0 && closed != 0)
        error = errno;
    if (error == 0)
        error = rename ? rename(fTemporary, fPath) : (::rename(fTemporary.c_str(), fPath.c_str()) == 0 ? 0 : errno);
    if (error != 0) {
        fError = error;
        return false;
    }
    fCommitted = true;

    // The new contents are in place. Flushing the folder makes the rename
    // itself durable; where that fails (some file systems cannot sync a
    // folder) the write still happened, so it is only logged.
    int dirFd = ::open(fFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int syncError = dirFd < 0 ? errno : Sync(dirFd, true);
    if (dirFd >= 0)
        ::close(dirFd);
    if (syncError != 0 && syncError != EINVAL && syncError != ENOTSUP)
        NSLog("%s written, but its folder could not be flushed: %s", fPath.c_str(), std::strerror(syncError));
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode, int* errorOut)
{
    if (errorOut)
        *errorOut = 0;
    AtomicFileReplacement replacement(path);
    const bool done = replacement.ok() && replacement.Write(data, size) && replacement.Commit(mode);
    if (!done && errorOut)
        *errorOut = replacement.error();
    return done;
}

bool IsAtomicTemporaryName(const std::string& name)
{
    constexpr std::size_t kSuffix = 6;
    // The shortest match has nine characters, such as ".a.Xy12Zq": dot is then 9 - 6 - 1 = 2, the
    // index of the second dot.
    if (name.size() < 1 + 1 + 1 + kSuffix || name[0] != '.' || name.compare(0, 2, "._") == 0)
        return false;
    const std::size_t dot = name.size() - kSuffix - 1;
    if (name[dot] != '.')
        return false;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

int RemoveStaleAtomicTemporaries(const std::string& folder, const std::string& onlyOf, long minAgeSeconds)
{
    const std::string prefix = onlyOf.empty() ? std::string() : AtomicTemporaryPrefix(onlyOf);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The exact length keeps other files' temporaries out: for "a" the prefix is ".a.",
            // which also begins ".a.b.Xy12Zq", but that has 11 characters, not 3 + 6 = 9.
            if (IsAtomicTemporaryName(name) && (prefix.empty() || (name.size() == prefix.size() + 6 && name.starts_with(prefix))))
                names.push_back(name);
        }
        ::closedir(dir);
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a symbolic link with such a name is left alone. A
        // modification time in the future gives a negative age, below the default minimum, and the
        // file stays.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now - st.st_mtime < minAgeSeconds)
            continue;
        if (::unlink(path.c_str()) == 0) {
            NSLog("the left-over temporary file %s was removed", path.c_str());
            ++removed;
        }
    }
    return removed;
}
