/*
 * Searches a volume outward from a remembered folder until a visitor accepts an entry, the entry
 * budget is spent or the root has been searched. The outer loop of WalkOutwardFrom takes one
 * subtree after another, each starting at the parent of the previous one, and the inner loops list
 * its folders through a queue. DeepestExistingFolder climbs by the same parent steps and stops at
 * the first folder that still exists.
 */
#include "VolumeWalk.h"

#include "FilesInternal.h"
#include "Sidecar.h"
#include "Volumes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <deque>
#include <set>

namespace {

// The character after the prefix must be a slash, so /a/bc is not taken to lie below /a.
bool IsBelowOrAt(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
                              && path[folder.size()] == '/');
}

} // namespace

bool WalkOutwardFrom(const std::string& root, const std::string& from, std::size_t maxEntries,
                     const std::function<bool(const std::string& path, const std::string& name, const struct stat& st)>& visit)
{
    struct stat rootStat {};
    if (::lstat(root.c_str(), &rootStat) != 0)
        return false;
    // A bind mount can show the same device number as the root, so the device test alone would let
    // the walk enter it; mount points are therefore compared by path too.
    std::set<std::string> otherMounts;
    for (const MountedVolume& v : MountedVolumes())
        if (v.mountPoint != root)
            otherMounts.insert(v.mountPoint);

    std::size_t entries = 0;
    std::string start = IsBelowOrAt(from, root) ? from : root;
    std::string walked; // the subtree searched already
    while (entries < maxEntries) {
        std::deque<std::string> queue { start };
        while (!queue.empty() && entries < maxEntries) {
            const std::string folder = queue.front();
            queue.pop_front();
            DIR* dir = ::opendir(folder.c_str());
            // A start folder that has gone yields an empty pass, and the climb goes on from its
            // parent.
            if (!dir)
                continue;
            while (entries < maxEntries) {
                const dirent* entry = ::readdir(dir);
                if (!entry)
                    break;
                const std::string name = entry->d_name;
                if (name == "." || name == ".." || IsSidecarName(name))
                    continue;
                const std::string path = JoinPath(folder, name);
                // After /r/a/b the climb lists /r/a and meets b again; skipping it before the
                // count keeps the budget for entries not yet seen.
                if (path == walked)
                    continue;
                ++entries;
                struct stat st {};
                if (::lstat(path.c_str(), &st) != 0 || st.st_dev != rootStat.st_dev || otherMounts.count(path))
                    continue;
                if (visit(path, name, st)) {
                    ::closedir(dir);
                    return true;
                }
                if (S_ISDIR(st.st_mode))
                    queue.push_back(path);
            }
            ::closedir(dir);
        }
        if (start == root)
            break;
        walked = start;
        start = ParentOfPath(start);
        if (start.empty() || !IsBelowOrAt(start, root))
            start = root;
    }
    return false;
}

std::string DeepestExistingFolder(const std::string& root, const std::string& path)
{
    std::string folder = IsBelowOrAt(path, root) ? path : root;
    while (folder != root) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return folder;
        folder = ParentOfPath(folder);
        if (folder.empty() || !IsBelowOrAt(folder, root))
            return root;
    }
    return root;
}
