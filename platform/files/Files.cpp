/*
 * Translates between the Mac's way of naming items (volume number, folder ID, short name) and
 * Linux paths, and creates, deletes, renames, moves and unlocks items on that basis. Requests by
 * FSSpec go through ResolveSpec and mostly on to ResolveMacPathName, which fill one ResolvedItem;
 * for a new item in an existing folder it carries the future path along with fnfErr. The FSp calls
 * that change the disk hold FilesLayerMutex from the lookup to the last step, so the resolved item
 * still applies when they act. Sidecars and folder registrations are brought along, and the
 * catalog snapshots of folders whose contents change are dropped.
 */
#include "Files.h"

#include "Catalog.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "MacNames.h"
#include "Sidecar.h"
#include "Volumes.h"
#include "base/MacRoman.h"
#include "system/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Compares byte by byte without regard to case, by the MacRoman table. The casts keep bytes above
// 127 from becoming negative.
bool SameVolumeName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MacRomanUpper(static_cast<unsigned char>(a[i])) != MacRomanUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Empty parts are kept because they carry meaning: "a::b" gives "a", "", "b" and "a:" gives "a",
// "". Even an empty string gives one part, so the result has a last element in all cases.
std::vector<std::string> SplitColons(std::string_view s)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = s.find(':', start);
        if (colon == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, colon - start));
        start = colon + 1;
    }
}

// The item is the folder at `folderPath` itself.
OSErr DescribeFolder(const MountedVolume& volume, const std::string& folderPath, ResolvedItem& out)
{
    out.vRefNum = volume.vRefNum;
    out.path = folderPath;
    out.exists = true;
    // A volume's root has no name on disk. The empty diskName is the mark by which FSpDelete,
    // FSpRename and FSpCatMove recognize a root and refuse it.
    if (folderPath == volume.mountPoint) {
        out.parentDirID = fsRtParID;
        out.folderPath.clear();
        out.diskName.clear();
        out.macName = volume.macName;
        return noErr;
    }
    out.folderPath = ParentOfPath(folderPath);
    out.diskName = LastPathComponent(folderPath);
    out.macName = ShortMacNameOf(out.diskName);
    // The name and path are already filled in here; an error concerns just the ID of the
    // containing folder.
    return DirIDOfPath(out.folderPath, nullptr, &out.parentDirID);
}

// The 63 bytes are what an FSSpec can hold, the 255 what a Linux file name can. Colons separate
// Mac path names, and a sidecar's name would make the new item pass for metadata.
bool IsValidNewName(const std::string& macName, const std::string& diskName)
{
    return !macName.empty() && macName.size() <= 63 && macName.find('\0') == std::string::npos
        && macName.find(':') == std::string::npos && diskName.size() <= 255 && diskName != "." && diskName != ".."
        && !IsSidecarName(diskName);
}

// The first byte is the length, so the text may contain zero bytes. A null pointer gives the same
// empty string as a length of 0.
std::string NameOf(ConstStr255Param p)
{
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

void FillSpec(const ResolvedItem& item, FSSpec* fsSpec)
{
    fsSpec->vRefNum = item.vRefNum;
    fsSpec->parID = item.parentDirID;
    // The length byte and up to 63 characters exactly fill the 64-byte name; no terminator is
    // written.
    std::size_t n = std::min<std::size_t>(item.macName.size(), 63);
    fsSpec->name[0] = static_cast<unsigned char>(n);
    std::memcpy(fsSpec->name + 1, item.macName.data(), n);
}

// If the volume cannot be examined it counts as writable, and the operation that follows reports
// its own error.
bool VolumeIsReadOnly(const std::string& path)
{
    struct statvfs sv {};
    return ::statvfs(path.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY);
}

// An existing item named by an FSSpec.
OSErr ExistingItem(const FSSpec* fsSpec, ResolvedItem& item)
{
    if (!fsSpec)
        return paramErr;
    std::string_view name;
    if (OSErr err = NameOfSpec(*fsSpec, name))
        return err;
    // When just the last name is missing, the result is fnfErr with the item's path and folder
    // filled in. FSpCreateWithMode and FSpDirCreate build on that.
    return ResolveSpec(fsSpec->vRefNum, fsSpec->parID, name, item);
}

} // namespace

// Returns 0 or an errno value, not an OSErr; callers convert it. An existing target gives EEXIST.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Just these two errors mean that the flag is not supported. Others, EEXIST among them, are
    // the real answer and must not lead to the plain rename, which would overwrite the target.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a check, then the rename.
    struct stat st {};
    // lstat also finds a dangling symbolic link, which occupies the name although it leads
    // nowhere.
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Commit step handed to AtomicFileReplacement by FileReplacement, hence the errno result. Once the
// data is renamed it returns 0 even if the sidecar fails: the old file is already gone, so
// reporting failure would be untrue.
int RenameOverWithSidecar(const std::string& from, const std::string& to)
{
    std::lock_guard guard(FilesLayerMutex());
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // The new contents are in place; their metadata replaces the old item's.
    if (OSErr err = MoveSidecarAlong(from, to); err != noErr) {
        NSLog("%s replaced, but its sidecar could not follow (%d)", to.c_str(), err);
        DeleteSidecarOf(from);
    }
    const std::string fromFolder = ParentOfPath(from);
    const std::string toFolder = ParentOfPath(to);
    DropCatalogSnapshot(fromFolder);
    if (toFolder != fromFolder)
        DropCatalogSnapshot(toFolder);
    return 0;
}

namespace {

// Renames or moves an item with its sidecar; the registry and the catalog follow.
OSErr MoveItem(const ResolvedItem& item, const std::string& toFolder, const std::string& toDiskName)
{
    std::string to = JoinPath(toFolder, toDiskName);
    struct stat st {};
    // Must be found out before the rename, after which nothing is left at the old path. A symbolic
    // link to a folder does not count as one.
    bool isDir = ::lstat(item.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (int e = RenameNoReplace(item.path, to); e != 0)
        return ErrnoToOSErr(e);
    OSErr err = MoveSidecarAlong(item.path, to);
    bool moved = true;
    if (err != noErr) {
        // Keep item and sidecar together: undo the move.
        if (RenameNoReplace(to, item.path) == 0)
            moved = false;
        else
            NSLog("moving %s: sidecar not moved (%d), move not undone", item.path.c_str(), err);
    }
    // Done even when the move was undone, because the folders were changed for a moment and a
    // snapshot could have been taken from that state.
    DropCatalogSnapshot(item.folderPath);
    DropCatalogSnapshot(toFolder);
    // Lets the registry follow the folder to its new path. It is skipped after an undone move,
    // where the old path still holds.
    if (moved && isDir)
        NoteFolderMoved(item.path, to);
    return err;
}

} // namespace

// Accepts three forms: "Disk:Docs:Note" starts at the named volume and ignores vRefNum and dirID,
// ":Docs:Note" starts at dirID, and a plain "Note" is looked up directly in dirID.
OSErr ResolveMacPathName(SInt16 vRefNum, SInt32 dirID, std::string_view macPathName, ResolvedItem& out)
{
    FilesReadScope scope;
    out = ResolvedItem();
    MountedVolume volume;
    std::string folder;
    std::string_view rest = macPathName;
    std::size_t colon = macPathName.find(':');
    if (colon != std::string_view::npos && colon != 0) {
        // A full path name: the first component names the volume.
        std::string_view volumeName = macPathName.substr(0, colon);
        bool found = false;
        for (const MountedVolume& v : MountedVolumes())
            if (SameVolumeName(v.macName, volumeName)) {
                volume = v;
                found = true;
                break;
            }
        if (!found)
            return nsvErr;
        folder = volume.mountPoint;
        rest = macPathName.substr(colon + 1);
    } else {
        if (!VolumeByRefNum(vRefNum, volume))
            return nsvErr;
        // Folder ID 0 stands for the volume's root.
        SInt32 start = dirID == 0 ? fsRtDirID : dirID;
        if (start == fsRtParID) {
            // Names in the root's parent are volume names.
            std::string_view name = macPathName.substr(colon == 0 ? 1 : 0);
            // Here the name can be left out or must be this volume's own; another mounted volume
            // is not searched for.
            if (!name.empty() && !SameVolumeName(name, volume.macName))
                return nsvErr;
            return DescribeFolder(volume, volume.mountPoint, out);
        }
        OSErr err = PathOfDirID(volume.vRefNum, start, folder);
        if (err != noErr)
            return err;
        if (colon == 0)
            rest = macPathName.substr(1);
    }
    // After the leading colon is removed, "::x" leaves ":x", which splits into "" and "x": one
    // folder up, then x. The parts before the last must lead through folders, while the last names
    // the item.
    std::vector<std::string> parts = SplitColons(rest);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Going above the volume's root is refused, so a path name cannot leave its volume this
        // way.
        if (part.empty()) {
            // "::" goes one folder up.
            if (folder == volume.mountPoint)
                return dirNFErr;
            folder = ParentOfPath(folder);
            continue;
        }
        std::string disk;
        struct stat st {};
        // lstat does not follow links, so a symbolic link to a folder ends the walk with dirNFErr.
        if (FindChildDiskName(folder, part, disk) != noErr || ::lstat(JoinPath(folder, disk).c_str(), &st) != 0
            || !S_ISDIR(st.st_mode))
            return dirNFErr;
        folder = JoinPath(folder, disk);
    }
    const std::string& last = parts.back();
    // A trailing colon names the folder itself: "Disk:" is the root and "Disk:Docs:" the folder
    // Docs.
    if (last.empty())
        return DescribeFolder(volume, folder, out);

    out.vRefNum = volume.vRefNum;
    out.folderPath = folder;
    OSErr err = FindChildDiskName(folder, last, out.diskName);
    if (err == noErr) {
        out.macName = ShortMacNameOf(out.diskName);
        out.exists = true;
    } else if (err == fnfErr) {
        // A missing item keeps the caller's spelling and gets the disk name it would be created
        // under. A name that could not be created is bdNamErr and not fnfErr, so fnfErr means that
        // creation can be tried.
        out.macName = last;
        out.diskName = MacNameToDiskName(last);
        if (!IsValidNewName(out.macName, out.diskName))
            return bdNamErr;
    } else {
        return err;
    }
    out.path = JoinPath(folder, out.diskName);
    OSErr idErr = DirIDOfPath(folder, nullptr, &out.parentDirID);
    if (idErr != noErr)
        return idErr;
    // The path and parent ID are complete by now, also for fnfErr.
    return out.exists ? noErr : fnfErr;
}

// Stricter than ResolveMacPathName: the name of an FSSpec is a single component, so a colon is
// refused and no path can be smuggled in through it.
OSErr ResolveSpec(SInt16 vRefNum, SInt32 parID, std::string_view macName, ResolvedItem& out)
{
    FilesReadScope scope;
    out = ResolvedItem();
    if (macName.find(':') != std::string_view::npos)
        return bdNamErr;
    MountedVolume volume;
    if (!VolumeByRefNum(vRefNum, volume))
        return nsvErr;
    // The root's parent contains just the root, so the name is not compared here.
    if (parID == fsRtParID)
        return DescribeFolder(volume, volume.mountPoint, out);
    // Without a name the spec means the folder parID itself, with 0 again standing for the root.
    if (macName.empty()) {
        std::string folder;
        OSErr err = PathOfDirID(vRefNum, parID == 0 ? fsRtDirID : parID, folder);
        if (err != noErr)
            return err;
        return DescribeFolder(volume, folder, out);
    }
    return ResolveMacPathName(vRefNum, parID, macName, out);
}

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* fsSpec)
{
    if (!fsSpec)
        return paramErr;
    ResolvedItem item;
    std::string name = NameOf(fileName);
    OSErr err = name.empty() ? ResolveSpec(vRefNum, dirID == 0 ? fsRtDirID : dirID, "", item)
                             : ResolveMacPathName(vRefNum, dirID, name, item);
    // A spec for an item that does not exist yet is filled in too, ready for FSpCreate or
    // FSpDirCreate. After other errors fsSpec is left untouched.
    if (err == noErr || err == fnfErr)
        FillSpec(item, fsSpec);
    return err;
}

OSErr NameOfSpec(const FSSpec& fsSpec, std::string_view& name)
{
    // The record holds 63 characters; a longer length byte comes from damaged
    // or foreign bytes and would take whatever follows the record as the name.
    if (fsSpec.name[0] > 63)
        return bdNamErr;
    // The view points into fsSpec and must not outlive it.
    name = std::string_view(reinterpret_cast<const char*>(fsSpec.name + 1), fsSpec.name[0]);
    return noErr;
}

OSErr FSSpecToPath(const FSSpec& fsSpec, std::string& path)
{
    ResolvedItem item;
    std::string_view name;
    if (OSErr err = NameOfSpec(fsSpec, name))
        return err;
    OSErr err = ResolveSpec(fsSpec.vRefNum, fsSpec.parID, name, item);
    // On fnfErr the path is still delivered, which FileReplacement needs for a new target. With
    // other errors the caller's string stays as it was.
    if (err == noErr || err == fnfErr)
        path = item.path;
    return err;
}

OSErr PathToFSSpec(const std::string& path, FSSpec* fsSpec)
{
    if (!fsSpec || path.empty())
        return paramErr;
    std::string absolute = path;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return ioErr;
        absolute = JoinPath(cwd, absolute);
    }
    // Trailing slashes would make lstat follow a symbolic link to a folder. The size test keeps
    // "/" itself intact.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    struct stat st {};
    if (::lstat(absolute.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    // Symbolic links in the folders are resolved; the item itself is taken as it is.
    std::string base = LastPathComponent(absolute);
    std::string item;
    char real[PATH_MAX];
    // These have no usable last component, so the whole path is resolved. Otherwise just the
    // parent is: if /home/link leads to /data, "/home/link/note" becomes "/data/note", and a link
    // named note stays a link.
    if (base == "." || base == ".." || absolute == "/") {
        if (!::realpath(absolute.c_str(), real))
            return ErrnoToOSErr(errno);
        item = real;
    } else {
        std::string parent = ParentOfPath(absolute);
        if (!::realpath(parent.empty() ? "/" : parent.c_str(), real))
            return ErrnoToOSErr(errno);
        item = JoinPath(real, base);
    }
    std::lock_guard guard(FilesLayerMutex());
    MountedVolume volume;
    std::string rel;
    if (!VolumeOfPath(item, volume, &rel))
        return nsvErr;
    ResolvedItem resolved;
    // An empty remainder means that the path is the mount point, which is described as a root with
    // the volume's name.
    if (rel.empty()) {
        OSErr err = DescribeFolder(volume, volume.mountPoint, resolved);
        if (err != noErr)
            return err;
    } else {
        resolved.vRefNum = volume.vRefNum;
        resolved.macName = ShortMacNameOf(base);
        OSErr err = DirIDOfPath(ParentOfPath(item), nullptr, &resolved.parentDirID);
        if (err != noErr)
            return err;
    }
    FillSpec(resolved, fsSpec);
    return noErr;
}

OSErr FSpCreate(const FSSpec* fsSpec, OSType creator, OSType fileType, SInt16 scriptTag)
{
    return FSpCreateWithMode(fsSpec, creator, fileType, scriptTag, 0644);
}

OSErr FSpCreateWithMode(const FSSpec* fsSpec, OSType creator, OSType fileType, SInt16 /*scriptTag*/, mode_t mode)
{
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(fsSpec, item);
    if (err == noErr)
        return dupFNErr;
    if (err != fnfErr)
        return err;
    // A sidecar left behind by an item deleted elsewhere must not dress the new file.
    DeleteSidecarOf(item.path);
    // O_EXCL makes the open fail if something has appeared at the path since the lookup. The
    // fchmod afterwards restores bits the umask removed: 0664 under umask 022 would otherwise end
    // as 0644.
    int fd = ::open(item.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd < 0)
        return ErrnoToOSErr(errno);
    ::fchmod(fd, mode & 0777);
    ::close(fd);
    DropCatalogSnapshot(item.folderPath);
    if (creator != 0 || fileType != 0) {
        unsigned char finder[32] = {};
        // Type in bytes 0 to 3, creator in 4 to 7, highest byte first whatever the processor's
        // order: a type of 0x54455854 is stored as 54 45 58 54. The remaining 24 bytes stay zero.
        for (int k = 0; k < 4; ++k) {
            finder[k] = static_cast<unsigned char>(fileType >> (24 - 8 * k));
            finder[4 + k] = static_cast<unsigned char>(creator >> (24 - 8 * k));
        }
        err = WriteFinderInfoBytes(item.path, finder);
        if (err != noErr) {
            // No file without the type and creator it was asked to have.
            ::unlink(item.path.c_str());
            return err;
        }
    }
    return noErr;
}

OSErr FSpDirCreate(const FSSpec* fsSpec, SInt16 /*scriptTag*/, SInt32* createdDirID)
{
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(fsSpec, item);
    if (err == noErr)
        return dupFNErr;
    if (err != fnfErr)
        return err;
    // As for files, metadata left under this name must not attach to the new folder.
    DeleteSidecarOf(item.path);
    if (::mkdir(item.path.c_str(), 0755) != 0)
        return ErrnoToOSErr(errno);
    ::chmod(item.path.c_str(), 0755);
    DropCatalogSnapshot(item.folderPath);
    // A folder of that path registered before was deleted elsewhere: it is not this one.
    NoteFolderDeleted(item.path);
    SInt32 id = 0;
    // Registers under the new path after the old entry was cleared; the other order would wipe out
    // the new ID.
    err = DirIDOfPath(item.path, nullptr, &id);
    if (err != noErr)
        return err;
    if (createdDirID)
        *createdDirID = id;
    return noErr;
}

OSErr FSpDelete(const FSSpec* fsSpec)
{
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(fsSpec, item);
    if (err != noErr)
        return err;
    if (item.diskName.empty())
        return fBsyErr; // a volume's root
    struct stat st {};
    if (::lstat(item.path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    if (S_ISDIR(st.st_mode)) {
        // Sidecars are not items: a folder holding only sidecars is empty.
        std::vector<std::string> leftovers;
        if (DIR* dir = ::opendir(item.path.c_str())) {
            // The sidecars are collected first and removed after the whole folder has been seen,
            // so a folder that turns out to be in use loses no metadata.
            while (dirent* e = ::readdir(dir)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                if (!IsSidecarName(name)) {
                    ::closedir(dir);
                    return fBsyErr;
                }
                leftovers.push_back(JoinPath(item.path, name));
            }
            ::closedir(dir);
        }
        if (VolumeIsReadOnly(item.path))
            return wPrErr;
        for (const std::string& p : leftovers)
            ::unlink(p.c_str());
        // rmdir refuses a folder that is not empty, so an item added after the scan is not lost.
        if (::rmdir(item.path.c_str()) != 0)
            return ErrnoToOSErr(errno);
        NoteFolderDeleted(item.path);
        DropCatalogSnapshot(item.path);
    } else {
        // Linux lets a file be unlinked whatever its own mode, so the Mac lock has to be enforced
        // here. The mode of a symbolic link says nothing about a lock.
        if (!(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode))
            return fLckdErr;
        if (::unlink(item.path.c_str()) != 0)
            return ErrnoToOSErr(errno);
    }
    DropCatalogSnapshot(item.folderPath);
    // Comes after the item is gone: had the deletion failed, the item would still have its
    // metadata.
    DeleteSidecarOf(item.path);
    return noErr;
}

OSErr FSpRename(const FSSpec* fsSpec, ConstStr255Param newName)
{
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(fsSpec, item);
    if (err != noErr)
        return err;
    if (item.diskName.empty())
        return paramErr; // volumes are not renamed here
    std::string macName = NameOf(newName);
    std::string diskName = MacNameToDiskName(macName);
    if (macName.size() > 255 || macName.empty() || macName.find(':') != std::string::npos
        || macName.find('\0') != std::string::npos || diskName.size() > 255 || diskName == "." || diskName == ".."
        || IsSidecarName(diskName))
        return bdNamErr;
    // The comparison is exact, so changing "note" to "Note" counts as a rename and goes on to
    // MoveItem.
    if (diskName == item.diskName)
        return noErr;
    return MoveItem(item, item.folderPath, diskName);
}

// dest names the folder to move into, not the new item; the item keeps its disk name.
OSErr FSpCatMove(const FSSpec* source, const FSSpec* dest)
{
    if (!dest)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(source, item);
    if (err != noErr)
        return err;
    if (item.diskName.empty())
        return badMovErr;
    ResolvedItem target;
    err = ExistingItem(dest, target);
    if (err == fnfErr)
        return dirNFErr;
    if (err != noErr)
        return err;
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dirNFErr;
    if (target.vRefNum != item.vRefNum)
        return diffVolErr;
    // A folder cannot go into itself or below itself. The test for '/' keeps siblings apart:
    // moving "/v/doc" into "/v/docs" is allowed, into "/v/doc/old" it is not.
    if (target.path == item.path
        || (target.path.size() > item.path.size() && target.path.compare(0, item.path.size(), item.path) == 0
            && target.path[item.path.size()] == '/'))
        return badMovErr;
    // Already in that folder. Without this exit the rename would meet the item's own name and fail
    // as a duplicate.
    if (target.path == item.folderPath)
        return noErr;
    return MoveItem(item, target.path, item.diskName);
}

OSErr FSpRstFLock(const FSSpec* fsSpec)
{
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ExistingItem(fsSpec, item);
    if (err != noErr)
        return err;
    if (VolumeIsReadOnly(item.path))
        return vLckdErr;
    struct stat st {};
    if (::lstat(item.path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    // Folders, links and files that are not locked have nothing to reset, which counts as success.
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR))
        return noErr;
    // Adds the owner's write bit and keeps the others, so 0444 becomes 0644.
    if (::chmod(item.path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return errno == EROFS ? OSErr(vLckdErr) : ErrnoToOSErr(errno);
    return noErr;
}
