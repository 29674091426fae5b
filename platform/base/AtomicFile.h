#pragma once
// The one way stored files are replaced: the new contents go to a temporary
// file in the same folder (its name starts with ".", so listings skip it),
// are flushed to the disk and renamed over the target. A reader sees the old
// file or the new one, never a mixture, and a crash or a full disk in the
// middle leaves the old file as it was.

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// Writes `size` bytes to `path` atomically with exactly `mode` (the umask
// does not apply). On failure nothing is left behind, the old file is
// untouched, false is returned and `errorOut` (optional) receives the errno.
// Once the rename is done the new file is in place and the write counts as
// done; a folder that cannot be flushed afterwards is only logged.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode,
                         int* errorOut = nullptr);

// Whether `name` is the temporary name an atomic write gives its file
// (".<name>.XXXXXX", six letters or digits; ".~<name>.XXXXXX" for a name
// that begins with "_" or "~"); sidecars ("._…") never are.
bool IsAtomicTemporaryName(const std::string& name);

// The front of the temporary name of the file `name`, before its six random
// characters: "." and the name (cut to the length a file name may have),
// then ".". A name beginning with "_" would give "._…", the name of a
// sidecar, which listings, copies and the clean-up take as one: such names
// (and, to keep each temporary's file plain, those beginning with "~") get
// a "~" first: "_Beach.JPG" gives ".~_Beach.JPG.".
std::string AtomicTemporaryPrefix(const std::string& name);

// Removes the temporary files of atomic writes in `folder` (not in its
// sub-folders) that have not changed for `minAgeSeconds`: what a writer that
// was killed left behind (a live writer keeps its file changing). With
// `onlyOf`, only the temporaries of the file of that name (a folder shared
// with other programs). The number removed; each is logged.
int RemoveStaleAtomicTemporaries(const std::string& folder, const std::string& onlyOf = {}, long minAgeSeconds = 60);

// The same steps for writers that fill the temporary file themselves (through
// `fd()`, or through its path after `CloseDescriptor`): the temporary
// ".<name>.XXXXXX" as above (mode 0600) is made on construction, `Commit` flushes it,
// sets `mode`, renames it over the target and flushes the folder. Without a
// successful `Commit` the destructor removes the temporary file.
class AtomicFileReplacement {
public:
    // Renames `from` over `to`; 0 or an errno. The file layer passes its own
    // rename so that the item's metadata follows.
    using RenameFunction = std::function<int(const std::string& from, const std::string& to)>;

    explicit AtomicFileReplacement(const std::string& path);
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    // False when the temporary file could not be made (`error()` says why).
    bool ok() const { return !fTemporary.empty(); }
    int error() const { return fError; }
    int fd() const { return fFd; }
    const std::string& temporaryPath() const { return fTemporary; }
    // The streaming form: appends `size` bytes to the temporary file. False
    // (the errno in `error()`) when they could not all be written; once a
    // write failed, later writes and `Commit` fail too.
    bool Write(const void* data, std::size_t size);
    // Closes `fd()`, for writers that open the temporary file by its path
    // (the file layer counts a file held open for writing as busy).
    void CloseDescriptor();

    // True once the new contents are in place; else the errno is in `error()`
    // and the target is as it was.
    bool Commit(mode_t mode, const RenameFunction& rename = {});

private:
    std::string fPath;
    std::string fFolder;
    std::string fTemporary;
    int fFd { -1 };
    int fError { 0 };
    bool fCommitted { false };
};

// fsync(2) of a file (or, with `folder`, a folder) for writers that build a
// new file beside its final name themselves: 0 or the errno.
int SyncDescriptor(int fd, bool folder);

// For tests: called instead of fsync(2) with the descriptor and whether it is
// the folder's; returns 0 or the errno to report. Null restores fsync.
void SetAtomicFileSyncForTesting(std::function<int(int fd, bool folder)> sync);
