#pragma once
// The one copy of a picture that never loses it, for the sitting's copies
// from a camera or hot folder, the backups and the server copies: the data
// goes to a temporary ".<name>.XXXXXX" file in the target folder while its
// SHA-256 is taken, is flushed, dropped from the page cache and read back
// from the disk, and only when the size and the hash of what was read back
// equal those of the source is it renamed to its name (the Finder info and
// resources of the source go along). A source that changed while it was
// copied is caught. A failure at any step leaves the source and every file
// of the target folder as they were. The copy is a new file: mode 0644,
// whatever the source's mode was. Thread-safe: it keeps no state of its own.

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>

// Which file a path named, and as what: a file put in its place, or one
// rewritten in place, differs in one of these.
struct FileState {
    dev_t device { 0 };
    ino_t inode { 0 };
    off_t size { -1 }; // -1: not known
    timespec modified {};

    bool operator==(const FileState& other) const;
};

// The state of the file `path` names now; false when it cannot be read.
bool readFileState(const std::string& path, FileState& state);

enum class VerifiedCopyResult {
    copied,        // the copy is in place under `diskName`
    failed,        // nothing was made; `error` holds the errno
    sourceChanged, // the source changed while it was copied: try again later
    nameTaken,     // the name exists and may not be replaced
};

// What to do when the name is taken when the copy is renamed into place.
enum class VerifiedCopyClash {
    replace,  // the complete copy replaces the old file
    nextFree, // the copy takes the name `nextName` answers (empty: give up)
    refuse,   // nothing is copied
};

// Copies the file `sourcePath` into `folderPath` as `diskName` (a disk name,
// one path component). With nextFree, `diskName` ends as the name used. On
// `copied`, `source` (when given) holds the state of the source whose bytes
// the copy was verified against.
VerifiedCopyResult copyFileVerified(const std::string& sourcePath, const std::string& folderPath, std::string& diskName,
                                    VerifiedCopyClash clash, const std::function<std::string()>& nextName,
                                    int* error = nullptr, FileState* source = nullptr);

// The SHA-256 of a file's contents.
using FileDigest = std::array<unsigned char, 32>;

// Reads the file `path` through and answers its size and SHA-256; false
// (the errno in `error`) when it cannot be read. With `fromDisk` its cached
// pages are dropped first, so that a file just flushed is read from the disk.
bool digestOfFile(const std::string& path, off_t& size, FileDigest& digest, bool fromDisk = false,
                  int* error = nullptr);

// The two files hold the same bytes (size and SHA-256); with `fromDisk` the
// second is read from the disk, not the page cache. False when either
// cannot be read.
bool sameFileContents(const std::string& a, const std::string& b, bool fromDisk = false);
