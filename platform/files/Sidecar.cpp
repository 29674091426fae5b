/*
 * Keeps an item's "._" companion in step with the item and reads or rewrites what it holds. Calls
 * that take an item path first turn it into a sidecar path with SidecarPathFor; an empty result
 * means the item can have no sidecar, and each caller maps that to its own answer. Moves and
 * copies never parse the sidecar, so one with unknown contents still travels with its item. Finder
 * info is changed by reading the whole sidecar, setting one entry and writing it all back. Nothing
 * is remembered between calls.
 */
#include "Sidecar.h"

#include "AppleDouble.h"
#include "FilesInternal.h"
#include "base/AtomicFile.h"
#include "base/MacErrors.h"
#include "base/PathComponent.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>


namespace {

constexpr mode_t kNewSidecarMode = 0644;

// Uses lstat, so a symbolic link counts as present even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The mode an existing sidecar keeps when it is rewritten.
mode_t SidecarModeFor(const std::string& sidecarPath)
{
    struct stat st {};
    if (::lstat(sidecarPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return kNewSidecarMode;
}

// A file that is already missing counts as removed, so callers need not check for it first.
OSErr RemoveIfPresent(const std::string& path)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return noErr;
    return ErrnoToOSErr(errno);
}

// Reads a file's bytes as they are (a sidecar copied along need not be
// understood by us to be worth keeping).
OSErr ReadRaw(const std::string& path, std::vector<unsigned char>& bytes, mode_t& mode)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting for
    // a writer when the path is a FIFO; the S_ISREG test below then turns such a file away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return ErrnoToOSErr(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ioErr;
    }
    mode = st.st_mode & 07777;
    bytes.assign(std::size_t(st.st_size), 0);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero here means the file got shorter after fstat; the short count then gives ioErr
        // instead of a truncated copy.
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    return got == bytes.size() ? noErr : ioErr;
}

OSErr CopyRaw(const std::string& from, const std::string& to)
{
    std::vector<unsigned char> bytes;
    mode_t mode = kNewSidecarMode;
    if (OSErr err = ReadRaw(from, bytes, mode))
        return err;
    int error = 0;
    if (!WriteFileAtomically(to, bytes.data(), bytes.size(), mode, &error))
        return ErrnoToOSErr(error);
    return noErr;
}

} // namespace

// Trailing slashes are dropped first, so "/a/b/" and "/a/b" both give "/a/._b". The result is
// empty when the last component is not accepted as a single name.
std::string SidecarPathFor(const std::string& itemPath)
{
    std::string path = itemPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!IsOnePathComponent(name))
        return {};
    return folder + "._" + name;
}

bool IsSidecarName(const std::string& diskName) { return diskName.size() >= 2 && diskName.compare(0, 2, "._") == 0; }

OSErr DeleteSidecarOf(const std::string& itemPath)
{
    const std::string sidecar = SidecarPathFor(itemPath);
    return sidecar.empty() ? OSErr(noErr) : RemoveIfPresent(sidecar);
}

OSErr MoveSidecarAlong(const std::string& fromItemPath, const std::string& toItemPath)
{
    const std::string from = SidecarPathFor(fromItemPath);
    const std::string to = SidecarPathFor(toItemPath);
    if (from.empty() || to.empty())
        return paramErr;
    // Both paths can name one item, for example with and without a trailing slash; there is
    // nothing to move then.
    if (from == to)
        return noErr;
    // Without this removal the moved item would pick up the metadata of whatever stood at the
    // target before.
    if (!Exists(from))
        return RemoveIfPresent(to);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return noErr;
    if (errno != EXDEV)
        return ErrnoToOSErr(errno);
    // Another file system: copy, then remove the source's.
    if (OSErr err = CopyRaw(from, to))
        return err;
    // The source goes only after the copy has succeeded. If this removal fails, its error is
    // returned although the target sidecar is already in place.
    return RemoveIfPresent(from);
}

OSErr CopySidecarAlong(const std::string& fromItemPath, const std::string& toItemPath)
{
    const std::string from = SidecarPathFor(fromItemPath);
    const std::string to = SidecarPathFor(toItemPath);
    if (from.empty() || to.empty())
        return paramErr;
    if (from == to)
        return noErr;
    if (!Exists(from))
        return RemoveIfPresent(to);
    return CopyRaw(from, to);
}

OSErr ReadSidecarOf(const std::string& itemPath, AppleDouble& out)
{
    const std::string sidecar = SidecarPathFor(itemPath);
    if (sidecar.empty())
        return fnfErr;
    return ReadAppleDoubleFile(sidecar, out);
}

OSErr WriteSidecarOf(const std::string& itemPath, const AppleDouble& sidecar)
{
    const std::string path = SidecarPathFor(itemPath);
    if (path.empty())
        return paramErr;
    // An empty sidecar is deleted, not written, so clearing the last entry leaves no file behind.
    if (sidecar.IsEmpty())
        return RemoveIfPresent(path);
    return WriteAppleDoubleFile(path, sidecar, SidecarModeFor(path));
}

OSErr ReadFinderInfoBytes(const std::string& itemPath, unsigned char out[32])
{
    // Zeroing first covers every early return, and also a short entry: with 16 bytes stored,
    // out[16] to out[31] stay zero.
    std::memset(out, 0, 32);
    const std::string sidecar = SidecarPathFor(itemPath);
    if (sidecar.empty())
        return noErr;
    std::vector<unsigned char> bytes;
    bool present = false;
    const OSErr err = ReadAppleDoubleEntry(sidecar, AppleDouble::kFinderInfoID, bytes, present, 32);
    if (err == fnfErr)
        return noErr;
    if (err != noErr)
        return err;
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), std::min<std::size_t>(bytes.size(), 32));
    return noErr;
}

OSErr WriteFinderInfoBytes(const std::string& itemPath, const unsigned char in[32])
{
    if (SidecarPathFor(itemPath).empty())
        return paramErr;
    // Checked before anything is written, so that no sidecar is created for an item that does not
    // exist.
    if (!Exists(itemPath))
        return fnfErr;
    AppleDouble sidecar;
    const OSErr err = ReadSidecarOf(itemPath, sidecar);
    if (err == fnfErr) {
        static const unsigned char kZero[32] = {};
        // A missing sidecar already reads as zeros, so creating one for them would change nothing.
        if (std::memcmp(in, kZero, 32) == 0)
            return noErr;
    } else if (err != noErr) {
        return err;
    }
    sidecar.SetFinderInfo(in);
    return WriteSidecarOf(itemPath, sidecar);
}
