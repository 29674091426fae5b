/*
 * Moves an item into a trash folder by renaming it, which works only within one file system, so
 * the trash is first chosen to match the item's device. MoveItemToTrash drives the rest: trashFor
 * picks and makes the folder, writeInfo reserves a free name by creating its info record, and only
 * then is the item renamed to that name. The sidecar, folder records and catalog snapshot are
 * updated last, after the rename has succeeded.
 */
#include "Trash.h"

#include "Catalog.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "Sidecar.h"
#include "Volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

std::string dataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is ignored and the default under HOME is used.
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

bool makeFolder(const std::string& path, mode_t mode)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    struct stat st {};
    // errno is tested first, before lstat can overwrite it. An existing folder counts as success.
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolders(const std::string& path, mode_t mode)
{
    // Makes each parent before its child: "/a/b" tries "/a" at i = 2, then "/a/b" at i = 4.
    // Starting at 1 skips the leading slash, which would give an empty path.
    for (std::size_t i = 1; i <= path.size(); ++i)
        if ((i == path.size() || path[i] == '/') && !makeFolder(path.substr(0, i), mode))
            return false;
    return true;
}

// The trash folder for an item and the base its Path values are relative to
// ("" for absolute paths).
bool trashFor(const std::string& itemPath, const struct stat& itemStat, std::string& trash, std::string& base)
{
    const std::string home = HomeTrashPath();
    std::string homeFS = dataHome();
    // The data folder has to exist before stat can tell its device; a failure here shows up in
    // that stat.
    makeFolders(homeFS, 0700);
    struct stat homeStat {};
    if (::stat(homeFS.c_str(), &homeStat) == 0 && homeStat.st_dev == itemStat.st_dev) {
        trash = home;
        base.clear();
        return makeFolders(home, 0700);
    }
    MountedVolume volume;
    if (!VolumeOfPath(itemPath, volume) || volume.mountPoint == "/")
        return false;
    const std::string top = volume.mountPoint;
    trash = top + "/.Trash-" + std::to_string(::getuid());
    base = top;
    if (!makeFolder(trash, 0700))
        return false;
    struct stat trashStat {};
    // A trash owned by someone else, or a link planted in its place, is not ours.
    return ::lstat(trash.c_str(), &trashStat) == 0 && S_ISDIR(trashStat.st_mode) && trashStat.st_uid == ::getuid();
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char text[32] = { 0 };
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Reserves "info/<name>.trashinfo" (O_EXCL) under a free name and writes it.
OSErr writeInfo(const std::string& trash, const std::string& name, const std::string& encodedPath, std::string& chosen)
{
    // A dot in first place starts no extension, so ".profile" is all stem. For "a.txt" the stem is
    // "a" and the second try is "a.2.txt".
    const std::string dot = name.rfind('.') != std::string::npos && name.rfind('.') > 0
        ? name.substr(name.rfind('.')) : std::string();
    const std::string stem = name.substr(0, name.size() - dot.size());
    const std::string contents = "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + deletionDate() + "\n";
    for (int n = 1; n < 10000; ++n) {
        chosen = n == 1 ? name : stem + "." + std::to_string(n) + dot;
        struct stat st {};
        // A name is taken if either its item or its info record exists. This looks for the item;
        // O_EXCL below settles the record atomically.
        if (::lstat((trash + "/files/" + chosen).c_str(), &st) == 0)
            continue;
        const std::string info = trash + "/info/" + chosen + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return ErrnoToOSErr(errno);
        }
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        const bool ok = written == static_cast<ssize_t>(contents.size()) && ::fsync(fd) == 0;
        ::close(fd);
        // A record that is short or not synced is removed, so the name is not left reserved
        // without an item.
        if (!ok) {
            ::unlink(info.c_str());
            return ioErr;
        }
        return noErr;
    }
    return ioErr;
}

} // namespace

std::string HomeTrashPath()
{
    return dataHome() + "/Trash";
}

std::string TrashInfoEncodePath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive for the shift that indexes hex. A space
    // (0x20) becomes "%20".
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

OSErr MoveItemToTrash(const std::string& itemPath, std::string* trashedPath)
{
    if (itemPath.empty() || itemPath[0] != '/' || LastPathComponent(itemPath).empty())
        return paramErr;
    struct stat st {};
    // lstat makes a symbolic link itself the item, not what it points to.
    if (::lstat(itemPath.c_str(), &st) != 0)
        return fnfErr;
    std::lock_guard<std::recursive_mutex> lock(FilesLayerMutex());
    std::string trash, base;
    if (!trashFor(itemPath, st, trash, base) || !makeFolder(trash + "/files", 0700) || !makeFolder(trash + "/info", 0700))
        return ioErr;
    std::string relative = itemPath;
    // With base "/media/x", "/media/x/a/b.txt" is recorded as "a/b.txt". The slash in the
    // comparison keeps "/media/xy" from matching.
    if (!base.empty() && itemPath.compare(0, base.size() + 1, base + "/") == 0)
        relative = itemPath.substr(base.size() + 1);
    std::string chosen;
    if (const OSErr err = writeInfo(trash, LastPathComponent(itemPath), TrashInfoEncodePath(relative), chosen))
        return err;
    const std::string target = trash + "/files/" + chosen;
    if (::rename(itemPath.c_str(), target.c_str()) != 0) {
        // The error is saved before unlink, which may change errno; the unlink then gives the
        // reserved name back.
        const OSErr err = ErrnoToOSErr(errno);
        ::unlink((trash + "/info/" + chosen + ".trashinfo").c_str());
        return err;
    }
    MoveSidecarAlong(itemPath, target);
    if (S_ISDIR(st.st_mode))
        NoteFolderDeleted(itemPath);
    DropCatalogSnapshot(ParentOfPath(itemPath));
    if (trashedPath)
        *trashedPath = target;
    return noErr;
}
