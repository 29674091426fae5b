#pragma once
// The one way stored files are replaced: the new contents go to a temporary
// file in the same folder (its name starts with ".", so listings skip it),
// are flushed to the disk and renamed over the target. A reader sees the old
// file or the new one, never a mixture, and a crash or a full disk in the
// middle leaves the old file as it was.

#include <cstddef>
#include <string>
#include <sys/types.h>

// Writes `size` bytes to `path` atomically with exactly `mode` (the umask
// does not apply). On failure nothing is left behind, the old file is
// untouched, false is returned and `errorOut` (optional) receives the errno.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode,
                         int* errorOut = nullptr);
