/*
 * Converts between FSSpecs, POSIX paths, long Unicode names and file references, and creates empty
 * files by long name. A reference holds a folder id and a disk name, not a path, so PathOfRef
 * works the path out again at each use: the reference follows its folder when the registry does,
 * but not an item that gets a new name. SetRef fills references, and FolderOfRef turns one into
 * the parent for a lookup or a creation. These helpers take no lock themselves and rely on the
 * entry points holding FilesLayerMutex.
 */
#include "FSRef.h"

#include "Catalog.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "MacNames.h"
#include "Sidecar.h"
#include "Volumes.h"
#include "base/PathComponent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The copy has no bound of its own: callers must pass a name that fits the 256 bytes of diskName.
// Clearing the reference first leaves no bytes of a longer earlier name behind.
void SetRef(FSRef* ref, SInt16 vRefNum, SInt32 parentDirID, const std::string& diskName)
{
    *ref = FSRef();
    ref->vRefNum = vRefNum;
    ref->parentDirID = parentDirID;
    ref->nameLength = static_cast<UInt16>(diskName.size());
    std::memcpy(ref->diskName, diskName.data(), diskName.size());
}

std::string DiskNameOf(const FSRef& ref)
{
    return std::string(ref.diskName, std::min<std::size_t>(ref.nameLength, sizeof ref.diskName));
}

// The path of the existing item a reference names.
OSErr PathOfRef(const FSRef* ref, std::string& path)
{
    if (!ref || ref->nameLength > sizeof ref->diskName)
        return paramErr;
    std::string name = DiskNameOf(*ref);
    // For a volume's root the stored name is ignored and the mount point is the answer, without a
    // look at the disk.
    if (ref->parentDirID == fsRtParID) {
        MountedVolume volume;
        if (!VolumeByRefNum(ref->vRefNum, volume))
            return nsvErr;
        path = volume.mountPoint;
        return noErr;
    }
    // A name with a slash in it would make the joined path lead to some other folder.
    if (!IsOnePathComponent(name))
        return paramErr;
    std::string folder;
    OSErr err = PathOfDirID(ref->vRefNum, ref->parentDirID, folder);
    if (err != noErr)
        return err;
    path = JoinPath(folder, name);
    struct stat st {};
    // lstat, so a symbolic link is an item in its own right, even when its target is gone.
    if (::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    return noErr;
}

// The folder a reference names (fnfErr/dirNFErr when it is not one).
OSErr FolderOfRef(const FSRef* parentRef, std::string& folder, SInt16& vRefNum, SInt32& dirID)
{
    OSErr err = PathOfRef(parentRef, folder);
    if (err != noErr)
        return err;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dirNFErr;
    // When the parent is a volume's root, its reference carries parentDirID 1, but the id returned
    // here is 2, the root's own, which is what items inside it must store.
    return DirIDOfPath(folder, &vRefNum, &dirID);
}

} // namespace

OSErr FSpMakeFSRef(const FSSpec* fsSpec, FSRef* ref)
{
    if (!fsSpec || !ref)
        return paramErr;
    std::string_view name;
    if (OSErr err = NameOfSpec(*fsSpec, name))
        return err;
    std::lock_guard guard(FilesLayerMutex());
    ResolvedItem item;
    OSErr err = ResolveSpec(fsSpec->vRefNum, fsSpec->parID, name, item);
    if (err != noErr)
        return err;
    // Built from the resolved item, not from the spec's fields, because the spec may hold a
    // shortened name.
    SetRef(ref, item.vRefNum, item.parentDirID, item.diskName);
    return noErr;
}

OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory)
{
    if (!path || !ref || !path[0])
        return paramErr;
    char real[PATH_MAX];
    // Links are resolved up to and including the last component, so the reference names the
    // target, and DirIDOfPath gets the real path it requires.
    if (!::realpath(reinterpret_cast<const char*>(path), real))
        return errno == ENOTDIR ? OSErr(fnfErr) : ErrnoToOSErr(errno);
    std::string item = real;
    std::lock_guard guard(FilesLayerMutex());
    MountedVolume volume;
    std::string rel;
    if (!VolumeOfPath(item, volume, &rel))
        return nsvErr;
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0)
        return fnfErr;
    // An empty remainder means the path is the mount point itself. Otherwise, with a volume at
    // /mnt/d, /mnt/d/a/b is stored as the id of /mnt/d/a and the name b.
    if (rel.empty()) {
        SetRef(ref, volume.vRefNum, fsRtParID, "");
    } else {
        SInt32 parent = 0;
        OSErr err = DirIDOfPath(ParentOfPath(item), nullptr, &parent);
        if (err != noErr)
            return err;
        SetRef(ref, volume.vRefNum, parent, LastPathComponent(item));
    }
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
}

OSErr FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize)
{
    if (!path || pathBufferSize == 0)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    std::string p;
    OSErr err = PathOfRef(ref, p);
    if (err != noErr)
        return err;
    // The path /a/b has 4 bytes and needs a buffer of 5; with 4, nothing is written.
    if (p.size() + 1 > pathBufferSize)
        return paramErr;
    std::memcpy(path, p.c_str(), p.size() + 1);
    return noErr;
}

OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                       HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef)
{
    if (whichInfo != kFSCatInfoNone || catalogInfo)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    std::string path;
    // Also rejects a null reference, which the lines below rely on.
    OSErr err = PathOfRef(ref, path);
    if (err != noErr)
        return err;
    std::string name = DiskNameOf(*ref);
    bool root = ref->parentDirID == fsRtParID;
    MountedVolume volume;
    if (root && !VolumeByRefNum(ref->vRefNum, volume))
        return nsvErr;
    // Outputs are filled in turn, so a failure while finding the parent leaves the name and FSSpec
    // already written.
    if (outName)
        DiskNameToHFSUniStr(root ? volume.name : name, outName);
    if (fsSpec) {
        std::string macName = root ? volume.macName : ShortMacNameOf(name);
        *fsSpec = FSSpec();
        fsSpec->vRefNum = ref->vRefNum;
        fsSpec->parID = ref->parentDirID;
        // A Pascal string: the length goes in byte 0 and the text follows. A name of 70 bytes is
        // cut to 63.
        fsSpec->name[0] = static_cast<unsigned char>(std::min<std::size_t>(macName.size(), 63));
        std::memcpy(fsSpec->name + 1, macName.data(), fsSpec->name[0]);
    }
    if (parentRef) {
        if (root) {
            *parentRef = FSRef(); // a volume's root has no parent item
        } else {
            // The parent must itself be described by its own folder and name: for /mnt/d/a/b that
            // is the id of /mnt/d and the name a. If the parent is the mount point, it becomes a
            // root reference instead.
            std::string folder = ParentOfPath(path);
            MountedVolume v;
            std::string rel;
            if (!VolumeOfPath(folder, v, &rel))
                return nsvErr;
            if (rel.empty()) {
                SetRef(parentRef, v.vRefNum, fsRtParID, "");
            } else {
                SInt32 grand = 0;
                err = DirIDOfPath(ParentOfPath(folder), nullptr, &grand);
                if (err != noErr)
                    return err;
                SetRef(parentRef, v.vRefNum, grand, LastPathComponent(folder));
            }
        }
    }
    return noErr;
}

OSErr FSRefMakeFSSpec(const FSRef* ref, FSSpec* fsSpec)
{
    // Checked here because FSGetCatalogInfo takes a null FSSpec as not wanted and would report
    // success.
    if (!fsSpec)
        return paramErr;
    return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, fsSpec, nullptr);
}

OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding /*textEncodingHint*/, FSRef* newRef)
{
    if (!newRef)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    std::string diskName;
    // Two limits apply: 255 UTF-16 units, then 255 bytes on disk. 100 characters of three UTF-8
    // bytes each pass the first but fail the second at 300.
    if (nameLength > 255 || !HFSUniStrToDiskName(name, nameLength, diskName) || diskName.size() > 255)
        return bdNamErr;
    std::string folder;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    OSErr err = FolderOfRef(parentRef, folder, vRefNum, dirID);
    if (err != noErr)
        return err;
    struct stat st {};
    // A sidecar is reported as not found even when it exists.
    if (IsSidecarName(diskName) || ::lstat(JoinPath(folder, diskName).c_str(), &st) != 0)
        return fnfErr;
    SetRef(newRef, vRefNum, dirID, diskName);
    return noErr;
}

OSErr FSCreateFileUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                          FSSpec* newSpec)
{
    if (whichInfo != kFSCatInfoNone || catalogInfo)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    std::string diskName;
    if (nameLength > 255 || !HFSUniStrToDiskName(name, nameLength, diskName) || diskName.size() > 255
        || IsSidecarName(diskName))
        return bdNamErr;
    std::string folder;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    OSErr err = FolderOfRef(parentRef, folder, vRefNum, dirID);
    if (err != noErr)
        return err;
    std::string path = JoinPath(folder, diskName);
    struct stat st {};
    // Must come before the sidecar is deleted, or an existing file would lose its own. A dangling
    // link also counts as a taken name.
    if (::lstat(path.c_str(), &st) == 0)
        return dupFNErr;
    DeleteSidecarOf(path); // an orphan sidecar must not dress the new file
    // O_EXCL makes the open fail if another process creates the name after the check above. The
    // umask can reduce the mode given here, so fchmod sets it again exactly.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return ErrnoToOSErr(errno);
    ::fchmod(fd, 0644);
    ::close(fd);
    DropCatalogSnapshot(folder);
    // A local reference, since newSpec may be wanted when newRef is null.
    FSRef made;
    SetRef(&made, vRefNum, dirID, diskName);
    if (newRef)
        *newRef = made;
    // This call locks FilesLayerMutex again while it is held here, so the mutex has to be
    // recursive. If it fails, the error is returned but the new file stays.
    if (newSpec)
        return FSRefMakeFSSpec(&made, newSpec);
    return noErr;
}
