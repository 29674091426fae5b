#pragma once
// The bounded search of a volume for an item that is no longer where it was
// remembered (alias resolution, folder ids of the identity registry). It runs
// on the interface's thread, so it looks at a few thousand entries at most,
// nearest to the remembered place first, and never wanders off the volume.

#include <cstddef>
#include <functional>
#include <string>

struct stat;

// Entries a search looks at, at most.
inline constexpr std::size_t kMaxWalkedEntries = 5000;

// Looks for an item near `from` (a folder on the volume mounted at `root`):
// the folders below `from` first, then below each folder above it in turn up
// to `root`, breadth first within each. Links are never followed; the walk
// stays on the device of `root` and enters no other mount point (/proc,
// network shares mounted inside it). `visit` sees every entry but sidecars,
// with its lstat; returning true ends the search. True when `visit` ended it.
bool WalkOutwardFrom(const std::string& root, const std::string& from, std::size_t maxEntries,
                     const std::function<bool(const std::string& path, const std::string& name, const struct stat& st)>& visit);

// The deepest existing folder on the way from `root` to `path` (`root` when
// none below it exists).
std::string DeepestExistingFolder(const std::string& root, const std::string& path);
