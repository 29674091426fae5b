/*
 * Copies a file through a temporary one and renames it into place only after reading it back and
 * comparing size and SHA-256. copyFileVerified hashes the source while writing, then hands Commit
 * a callback that does the comparison, checks the source once more and settles name clashes. The
 * source descriptor stays open until Commit returns, because the callback still needs it.
 * digestOfFile serves both that read-back and sameFileContents, and FileState is the measure of
 * whether a source changed.
 */
#include "foundation/VerifiedCopy.h"

#include "base/AtomicFile.h"
#include "base/PathComponent.h"
#include "files/Catalog.h"
#include "files/Files.h"
#include "files/Sidecar.h"
#include "system/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>

namespace {

constexpr std::size_t kChunk = 1 << 20;
// A copy is a new file of the sitting folder, whatever the source's mode
// (a share gives 0777 or 0600).
constexpr mode_t kCopyMode = 0644;

FileState stateOf(const struct stat& st)
{
    FileState state;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.size = st.st_size;
    state.modified = st.st_mtim;
    return state;
}

bool sameFileState(const struct stat& a, const struct stat& b)
{
    return stateOf(a) == stateOf(b);
}

// Reads up to `size` bytes at `offset`; the count read, -1 on an error.
ssize_t readFully(int fd, char* buffer, std::size_t size, off_t offset)
{
    // A count below `size` means the end of the file, since short reads are continued and
    // interrupted ones repeated. Callers can therefore stop at 0: a file of 2.5 MiB comes as 1
    // MiB, 1 MiB, 0.5 MiB and 0. pread takes its own offset, so the descriptor's position is
    // neither used nor moved.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// An incremental SHA-256.
class Sha256 {
public:
    Sha256()
        : fContext(EVP_MD_CTX_new())
    {
        // A failure in any step stays in fOk: later Adds do nothing and Finish answers false. This
        // is why the read loops call Add without checking it.
        fOk = fContext && EVP_DigestInit_ex(fContext, EVP_sha256(), nullptr) == 1;
    }
    ~Sha256() { EVP_MD_CTX_free(fContext); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const void* data, std::size_t size)
    {
        if (fOk && size > 0)
            fOk = EVP_DigestUpdate(fContext, data, size) == 1;
    }
    // False when the digest could not be made.
    bool Finish(FileDigest& digest)
    {
        unsigned int length = 0;
        return fOk && EVP_DigestFinal_ex(fContext, digest.data(), &length) == 1 && length == digest.size();
    }

private:
    EVP_MD_CTX* fContext { nullptr };
    bool fOk { false };
};

// Size and digest of the open file, read from its start.
bool digestOfDescriptor(int fd, off_t& size, FileDigest& digest, int& error)
{
    Sha256 hash;
    std::vector<char> buffer(kChunk);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = readFully(fd, buffer.data(), kChunk, offset);
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        hash.Add(buffer.data(), static_cast<std::size_t>(n));
        offset += n;
    }
    // The size is the count of bytes hashed, not what stat reports, so size and digest describe
    // the same data.
    size = offset;
    if (!hash.Finish(digest)) {
        error = EIO;
        return false;
    }
    return true;
}

} // namespace

bool FileState::operator==(const FileState& other) const
{
    // The nanoseconds count too, so two writes within one second can still be told apart where the
    // file system records them.
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool digestOfFile(const std::string& path, off_t& size, FileDigest& digest, bool fromDisk, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    // The kernel drops only clean pages on this advice, so data not yet flushed would still be
    // answered from memory. The caller must flush first.
    if (fromDisk)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const bool ok = digestOfDescriptor(fd, size, digest, err);
    ::close(fd);
    return ok;
}

bool sameFileContents(const std::string& a, const std::string& b, bool fromDisk)
{
    off_t sizeA = -1;
    off_t sizeB = -1;
    FileDigest digestA {};
    FileDigest digestB {};
    // `b` is not read at all when `a` cannot be read, and `fromDisk` applies to `b` alone.
    return digestOfFile(a, sizeA, digestA) && digestOfFile(b, sizeB, digestB, fromDisk) && sizeA == sizeB
        && digestA == digestB;
}

bool readFileState(const std::string& path, FileState& state)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    state = stateOf(st);
    return true;
}

VerifiedCopyResult copyFileVerified(const std::string& sourcePath, const std::string& folderPath, std::string& diskName,
                                    VerifiedCopyClash clash, const std::function<std::string()>& nextName, int* error,
                                    FileState* source)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    // Checked before anything is opened, since the name is joined to the folder path below; "a/b"
    // would lead into another folder.
    if (!IsOnePathComponent(diskName)) {
        err = EINVAL;
        return VerifiedCopyResult::failed;
    }
    const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        err = errno;
        return VerifiedCopyResult::failed;
    }
    struct stat before {};
    if (::fstat(in, &before) != 0 || !S_ISREG(before.st_mode)) {
        err = errno ? errno : EINVAL;
        ::close(in);
        return VerifiedCopyResult::failed;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::string target = folderPath + "/" + diskName;
    AtomicFileReplacement copy(target);
    if (!copy.ok()) {
        err = copy.error();
        ::close(in);
        return VerifiedCopyResult::failed;
    }
    std::vector<char> buffer(kChunk);
    Sha256 sourceHash;
    off_t copied = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = readFully(in, buffer.data(), kChunk, copied);
        if (n < 0) {
            err = errno;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        sourceHash.Add(buffer.data(), static_cast<std::size_t>(n));
        if (!copy.Write(buffer.data(), static_cast<std::size_t>(n))) {
            err = copy.error();
            ok = false;
            break;
        }
        copied += n;
    }
    struct stat after {};
    // Comparing the byte count as well catches a source whose length does not fit its first state:
    // 120 bytes read from a file first seen with 100 is a change. `error` stays 0 for this result.
    if (ok && (::fstat(in, &after) != 0 || !sameFileState(before, after) || copied != before.st_size)) {
        ::close(in);
        return VerifiedCopyResult::sourceChanged;
    }
    FileDigest sourceDigest {};
    if (ok && !sourceHash.Finish(sourceDigest)) {
        err = EIO;
        ok = false;
    }
    if (!ok) {
        ::close(in);
        return VerifiedCopyResult::failed;
    }

    // Flushed by the commit, then read back from the disk and compared with
    // what was read from the source, then renamed into place.
    bool changed = false;
    bool taken = false;
    // Runs inside Commit, on the temporary file. A nonzero return makes the commit fail, and
    // `changed` and `taken` carry the reason out to the code after it. `target` is captured by
    // reference because a clash may alter it.
    const auto renameIntoPlace = [&](const std::string& temporary, const std::string&) -> int {
        int compareError = 0;
        off_t copySize = -1;
        FileDigest copyDigest {};
        const bool same = digestOfFile(temporary, copySize, copyDigest, true, &compareError)
            && copySize == before.st_size && copyDigest == sourceDigest;
        struct stat now {};
        // The source is examined again after the read-back, so a change during the flush or the
        // comparison also stops the rename.
        changed = ::fstat(in, &now) != 0 || !sameFileState(before, now);
        if (!same || changed) {
            if (!same && !compareError)
                NSLog("copyFileVerified: the copy of %s read back differs from its source", sourcePath.c_str());
            // A plain mismatch has no errno of its own and is given EIO. The same goes for a
            // changed source, which is reported as sourceChanged all the same.
            return compareError ? compareError : EIO;
        }
        for (int attempt = 0; attempt < 1000; ++attempt) {
            // Replacing returns on the first pass; the repeated attempts serve nextFree only.
            if (clash == VerifiedCopyClash::replace)
                return RenameOverWithSidecar(temporary, target);
            const int result = RenameNoReplace(temporary, target);
            // Trying the rename and reacting to EEXIST leaves no gap between a check and the
            // rename in which another process could take the name. Success (0) and other errors
            // both leave here.
            if (result != EEXIST)
                return result;
            if (clash == VerifiedCopyClash::refuse || !nextName) {
                taken = true;
                return EEXIST;
            }
            const std::string next = nextName();
            // An empty answer, a name that is no single component or the same name again ends the
            // search; repeating the name just refused would only fail again.
            if (next.empty() || !IsOnePathComponent(next) || next == diskName) {
                taken = true;
                return EEXIST;
            }
            // This is the caller's string, so it can differ from the name passed in even when the
            // result is not `copied`.
            diskName = next;
            target = folderPath + "/" + diskName;
        }
        taken = true;
        return EEXIST;
    };
    const bool done = copy.Commit(kCopyMode, renameIntoPlace);
    ::close(in);
    if (!done) {
        DropCatalogSnapshot(folderPath);
        // At most one of the two flags is set, because a changed source returns before names are
        // tried. Neither case writes `error`.
        if (changed)
            return VerifiedCopyResult::sourceChanged;
        if (taken)
            return VerifiedCopyResult::nameTaken;
        err = copy.error();
        NSLog("copyFileVerified: %s not copied: %s", sourcePath.c_str(), std::strerror(err));
        return VerifiedCopyResult::failed;
    }
    // Uses `target` as the callback left it, so the sidecar goes to the name really used.
    CopySidecarAlong(sourcePath, target);
    NoteFileWrittenByThisProcess(target);
    DropCatalogSnapshot(folderPath);
    // The callback found the source still in this state after the read-back, so it belongs to the
    // bytes that were verified.
    if (source)
        *source = stateOf(before);
    return VerifiedCopyResult::copied;
}
