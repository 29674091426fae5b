/*
 * Copies, moves and creates files so that a copied file gets its name only after its data is
 * complete. The FSSpec copies and the path-based copyItem both fill a temporary file beside the
 * destination and then rename it, either over the old file or only onto a free name. Flushing to
 * disk happens before that rename, unless a CopyFlushBatch is active on the thread: copies that
 * take part then only start the writing, and the batch waits for all of them in Flush. Moves are a
 * copy followed by deleting the source.
 */
#include "foundation/FileCopying.h"

#include "foundation/CocoaContext.h"
#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/Messages.h"

#include "base/AtomicFile.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "base/PathComponent.h"
#include "files/Catalog.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "files/Sidecar.h"
#include "files/TFile.h"
#include "files/Trash.h"
#include "foundation/ForkCopies.h"
#include "foundation/CopyFileNames.h"
#include "system/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr short kCopyList = 4105;

// Expects a path with a slash: "/scans/a.tif" gives "/scans" and "/a.tif" gives "/". Without a
// slash the whole text comes back.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastOf(const std::string& path)
{
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return path.substr(path.rfind('/') + 1);
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as a name in use.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// "<stem> Copy <n><.ext>" for n = 1, 2...: the first name not in use (the
// server copies' own numbering).
std::string uniqueCopyName(const std::string& folder, const std::string& diskName)
{
    // A dot in first place starts no extension: "scan.tif" becomes "scan Copy 1.tif", while
    // ".profile" becomes ".profile Copy 1". With two dots only the last part counts: "a.tar.gz"
    // gives "a.tar Copy 1.gz".
    const std::size_t dot = diskName.rfind('.');
    const std::string ext = dot != std::string::npos && dot > 0 ? diskName.substr(dot) : std::string();
    const std::string stem = diskName.substr(0, diskName.size() - ext.size());
    for (int n = 1;; ++n) {
        const std::string candidate = stem + " Copy " + std::to_string(n) + ext;
        if (!exists(folder + "/" + candidate))
            return candidate;
    }
}

// The image-naming search that gives a taken destination name its free
// " copy" form, on an FSSpec of the destination's folder.
using tCopyNameSearch = void (*)(FSSpec* fileSpec);

// How many times a name taken between the search and the creation is
// searched for again before the copy gives up.
constexpr int kNameRaceAttempts = 100;

// The free " copy" name of `diskName` beside it in the folder of `dst`.
std::string uniqueNameBeside(const FSSpec& dst, const std::string& diskName, tCopyNameSearch search)
{
    // The probe keeps the volume and folder of `dst` and swaps only the name, which `search` then
    // changes in place. An FSSpec name holds 63 bytes at most, so a longer one goes in as its
    // short form.
    FSSpec probe = dst;
    const std::string full = DiskNameToMacName(diskName);
    const std::string mac = full.size() <= 63 ? full : ShortMacNameOf(diskName);
    probe.name[0] = static_cast<unsigned char>(mac.size());
    std::memcpy(probe.name + 1, mac.data(), mac.size());
    search(&probe);
    return MacNameToDiskName(std::string_view(reinterpret_cast<const char*>(probe.name + 1), probe.name[0]));
}

// A temporary file of an atomic write (".<name>.XXXXXX") in `folder`; its path, or "" (errno set).
std::string makeTemporary(const std::string& folder, const std::string& diskName)
{
    std::string pattern = folder + "/" + AtomicTemporaryPrefix(diskName) + "XXXXXX";
    // mkostemp creates the file with mode 0600 and writes the letters it chose into `pattern`,
    // which thereby becomes the path to return. The file lies in the destination's folder because
    // rename cannot cross file systems.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::fchmod(fd, 0644);
    ::close(fd);
    return pattern;
}

bool syncFile(const std::string& path)
{
    // Flushing concerns the file and not the descriptor, so this fresh read-only one also covers
    // data written through a reference that has been closed since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = SyncDescriptor(fd, false) == 0;
    ::close(fd);
    return ok;
}

// Puts a finished temporary file (and its sidecar) at `folder`/`diskName`:
// over an existing file with `replace`, else under the free name that
// `search` gives (searched again should that name be taken meanwhile). The
// final disk name, or "" (errno).
std::string commitTemporary(const std::string& temporary, const std::string& folder, std::string diskName, bool replace,
                            const FSSpec& dst, tCopyNameSearch search)
{
    // Only a taken name without `replace` leads to another round; success and other errors leave
    // at once.
    for (int attempt = 0; attempt < kNameRaceAttempts; ++attempt) {
        const std::string target = folder + "/" + diskName;
        // rename puts the new file in place of the old in one step, so the name has either the old
        // content or the new. RenameNoReplace hands back its error as a number, which is stored in
        // errno below for the callers.
        const int error = replace ? (::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno)
                                  : RenameNoReplace(temporary, target);
        if (error == 0) {
            // The old file's sidecar (or one left behind) gives way to the copy's own.
            MoveSidecarAlong(temporary, target);
            DropCatalogSnapshot(folder);
            return diskName;
        }
        errno = error;
        if (replace || error != EEXIST)
            return {};
        // The search starts from the name just refused, so each round moves on from the last one.
        diskName = uniqueNameBeside(dst, diskName, search);
    }
    errno = EEXIST;
    return {};
}

void removeTemporary(const std::string& temporary)
{
    // An empty path means that no temporary was made or that it already has its final name; the
    // callers clear their path after a commit and can call this on every way out.
    if (temporary.empty())
        return;
    ::unlink(temporary.c_str());
    DeleteSidecarOf(temporary);
}

// Sets `fileSpec` to the item at `folder`/`diskName`.
void specOfFinal(FSSpec* fileSpec, const std::string& folder, const std::string& diskName)
{
    FSSpec found {};
    // The FSSpec changes only when the item is found. It then names the file really made, which
    // can be a " copy" name and not the one asked for.
    if (PathToFSSpec(folder + "/" + diskName, &found) == noErr)
        *fileSpec = found;
}

// The destination's folder and disk name; false when the folder is missing.
bool destinationOf(const FSSpec& dst, std::string& folder, std::string& diskName)
{
    std::string path;
    const OSErr err = FSSpecToPath(dst, path);
    // fnfErr is the normal case for a new file, since the folder exists and the path is filled in.
    // An empty name is refused because there would be nothing to create in the folder.
    if ((err != noErr && err != fnfErr) || path.empty() || dst.name[0] == 0)
        return false;
    folder = folderOf(path);
    diskName = lastOf(path);
    return true;
}

// Copies one item (a file, a folder with its contents, or a link) to `to`,
// which must not exist; sidecars go along. Files are written in full
// before they get their name.
bool copyItem(const std::string& from, const std::string& to);

// The batch the copies of this thread flush into, if any.
thread_local CopyFlushBatch* tFlushBatch = nullptr;

// Lets the kernel copy the data itself (no round trip through our buffer,
// and a shared extent where the file system offers one). True when all of
// it was copied; with `fallBack` set the caller copies by reading and
// writing, which happens only when nothing was written yet.
bool copyInKernel(int in, int out, bool& fallBack)
{
    fallBack = false;
    bool copiedAny = false;
    for (;;) {
        // Null offsets make the call use and advance both file positions, so each round goes on
        // where the last one stopped, by up to 1 GiB. A result of 0 is the end of the source; an
        // empty file therefore succeeds in the first round.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        // These errors can mean that the call is not possible for this pair of files, such as
        // EXDEV for two file systems. Others, such as a full disk, would stop reading and writing
        // as well, so they end the copy.
        fallBack = !copiedAny
            && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF
                || errno == EPERM);
        return false;
    }
}

// Fills a temporary file beside `to`, gives it the source's mode, flushes it or leaves that to the
// batch, and renames it only if `to` is still free. Each step runs only if `ok` still holds, and
// every failure ends in the one removal of the temporary.
bool copyFileData(const std::string& from, const std::string& to, mode_t mode)
{
    const std::string temporary = makeTemporary(folderOf(to), lastOf(to));
    if (temporary.empty())
        return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = in >= 0 && out >= 0;
    bool fallBack = false;
    // A wish to fall back is not a failure: `ok` stays true and the loop below does the copying.
    // After a complete kernel copy fallBack is false, and the loop is passed over.
    if (ok)
        ok = copyInKernel(in, out, fallBack) || fallBack;
    char buffer[65536];
    while (ok && fallBack) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than offered, so the rest is offered again from `done`. A
        // result of 0 counts as failure, or the loop could go on forever.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    // The mask drops the file type bits: 0100644 becomes 0644. The mode is set on the open
    // descriptor, so a read-only mode does not hinder the writing already done.
    ok = ok && ::fchmod(out, mode & 07777) == 0;
    if (ok && tFlushBatch)
        // Starts the disk writing now; the batch waits for it at its end.
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    else
        ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    // close can report a write error that came late, so it has to be checked before the file gets
    // its name.
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    // copyItem has already looked for `to`, but an item may have appeared since; the rename then
    // fails and leaves that item alone.
    ok = ok && RenameNoReplace(temporary, to) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Added under the final name after the rename, because Flush opens the files again by path.
    if (tFlushBatch)
        tFlushBatch->Add(to, folderOf(to));
    CopySidecarAlong(from, to);
    return true;
}

bool syncPath(const std::string& path, bool folder)
{
    // Flushing a folder secures the names in it, which flushing a file's data need not do.
    // O_DIRECTORY makes the open fail if the path is no folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const int error = SyncDescriptor(fd, folder);
    ::close(fd);
    // close may change errno, so the flush error is put back for Flush, which reads it to log the
    // cause.
    errno = error;
    return error == 0;
}

// Hands a written file to the disk now without waiting for it (the batch
// waits at its end); false when it cannot be opened.
bool startWriting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
    return true;
}

bool copyItem(const std::string& from, const std::string& to)
{
    struct stat st {};
    // Looks at the link itself and not at what it points to, so that links are copied as links. An
    // existing `to` is refused, so nothing is overwritten or merged.
    if (::lstat(from.c_str(), &st) != 0 || exists(to))
        return false;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        // readlink writes no terminating zero, so one byte is kept back for it. The link's text is
        // copied as it stands; a relative link therefore counts from its new place.
        const ssize_t n = ::readlink(from.c_str(), target, sizeof target - 1);
        if (n < 0)
            return false;
        target[n] = 0;
        if (::symlink(target, to.c_str()) != 0)
            return false;
        CopySidecarAlong(from, to);
        return true;
    }
    if (S_ISREG(st.st_mode))
        return copyFileData(from, to, st.st_mode);
    // Neither pipes, sockets nor devices are copied. The new folder starts with mode 0700, so that
    // it can be filled even if the source is read-only; the source's mode comes last.
    if (!S_ISDIR(st.st_mode) || ::mkdir(to.c_str(), 0700) != 0)
        return false;
    bool ok = true;
    if (DIR* dir = ::opendir(from.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Sidecars are not items of their own here: CopySidecarAlong brings each one with the
            // item it belongs to.
            if (name == "." || name == ".." || IsSidecarName(name))
                continue;
            // copyItem stands before `&& ok` so that it runs for the remaining entries after one
            // has failed. A false result can thus leave a partly filled folder at `to`.
            ok = copyItem(from + "/" + name, to + "/" + name) && ok;
        }
        ::closedir(dir);
    } else {
        ok = false;
    }
    ::chmod(to.c_str(), st.st_mode & 07777);
    CopySidecarAlong(from, to);
    return ok;
}

std::string pathOrEmpty(const FSSpec& fileSpec)
{
    std::string path;
    // Gives "" for fnfErr too, so unlike destinationOf this suits only items that must exist.
    return FSSpecToPath(fileSpec, path) == noErr ? path : std::string();
}

void closeRef(short& ref)
{
    if (ref != 0)
        FSClose(ref);
    // Zero marks the reference as closed, which lets the chunked copy call this right after the
    // loop and again on the common way out.
    ref = 0;
}

} // namespace

short doCopyTheFile(FSSpec* src, FSSpec* dst, bool replace)
{
    return doCopyTheFileInChunks(src, dst, replace);
}

// Copies only the data, through a fixed buffer, so memory use does not grow with the file. On
// success `dst` is set to the file really made and 0 is returned; each failure shows a message or
// logs an error, or both, or leaves just the -1. The source's type and creator are not carried
// over, unlike in copyTheFile.
short doCopyTheFileInChunks(FSSpec* src, FSSpec* dst, bool replace)
{
    if (!src || !dst)
        return -1;
    // Refused only with `replace`: without it the name is found taken at the rename, and the copy
    // lands beside the source under a " copy" name.
    if (replace && compareFSSpec(*src, *dst)) {
        DisplayNormalMessage("Source directory is the same as destination directory");
        return -1;
    }
    CInfoPBRec pb;
    if (!getXFileInfoStuff(src, &pb)) {
        DisplayNormalMessage(kCopyList, 10);
        return -1;
    }
    forceMemoryMovement();
    Handle buffer = NewHandle(kCopyChunkSize);
    checkMyMemError(MemError());
    if (!buffer) {
        DisplayNormalMessage(kCopyList, 11);
        return -1;
    }
    // `*buffer` is passed to the reads and writes below, so the block must not move until HUnlock.
    HLock(buffer);

    short result = -1;
    short dstRef = 0;
    short srcRef = 0;
    std::string folder, diskName, temporary;
    // Each branch runs only if the steps tested before it succeeded, and all of them meet at the
    // cleanup below. `result` stays -1 until the final rename is done.
    if (!destinationOf(*dst, folder, diskName)) {
        myNewFileError(dirNFErr);
    } else if ((temporary = makeTemporary(folder, diskName)).empty()) {
        const int error = errno;
        NSLog("An error occured when attempting to open de destination file:%s, error=%d", (folder + "/" + diskName).c_str(),
              error);
        myNewFileError(ErrnoToOSErr(error));
    } else if (OSErr err = OpenDataForkAtPath(temporary, fsRdWrPerm, &dstRef); err != noErr) {
        NSLog("An error occured when attempting to open de destination file, retry, %d", err);
        myNewFileError(err);
    } else if (FSpOpenDF(src, fsRdPerm, &srcRef) != noErr) {
        DisplayNormalMessage(kCopyList, 12);
    } else {
        const long total = pb.hFileInfo.ioFlLgLen;
        long copied = 0;
        bool ok = true;
        while (ok && copied < total) {
            // The last chunk is cut to what is left: a length of 10 with a chunk size of 4 would
            // go as 4, 4 and 2.
            long chunk = total - copied < kCopyChunkSize ? total - copied : kCopyChunkSize;
            const long asked = chunk;
            OSErr err = FSRead(srcRef, &chunk, *buffer);
            // FSRead puts the count it really read into `chunk`. eofErr is accepted as long as the
            // count is full; a source that has become shorter since its length was taken fails
            // here.
            if ((err != noErr && err != eofErr) || chunk != asked) {
                DisplayNormalMessage(kCopyList, 13);
                ok = false;
                break;
            }
            err = FSWrite(dstRef, &chunk, *buffer);
            if (err == dskFulErr)
                DisplayNormalMessage("Disk is full!");
            else if (err != noErr || chunk != asked)
                DisplayNormalMessage(kCopyList, 16);
            ok = err == noErr && chunk == asked;
            copied += chunk;
        }
        // Both forks are closed before the temporary file is flushed and renamed.
        closeRef(srcRef);
        closeRef(dstRef);
        // In a batch the file is flushed with the batch's others at its end.
        CopyFlushBatch* batch = tFlushBatch && tFlushBatch->CollectsChunkedCopies() ? tFlushBatch : nullptr;
        if (ok && (batch ? startWriting(temporary) : syncFile(temporary))) {
            const std::string final = commitTemporary(temporary, folder, diskName, replace, *dst,
                                                      getUniqueNameWithCopyBeforeExtForLongNames);
            if (!final.empty()) {
                // The temporary name no longer exists, so the path is cleared to keep
                // removeTemporary from acting on it.
                temporary.clear();
                specOfFinal(dst, folder, final);
                if (batch)
                    batch->Add(folder + "/" + final, folder);
                result = 0;
            }
        }
    }
    closeRef(srcRef);
    closeRef(dstRef);
    removeTemporary(temporary);
    // Inside a batch that collects chunked copies the volume is not flushed for each file, since
    // Flush does the waiting for all of them.
    if (!tFlushBatch || !tFlushBatch->CollectsChunkedCopies())
        flushOneVolume(dst->vRefNum);
    HUnlock(buffer);
    DisposeHandle(buffer);
    forceMemoryMovement();
    return result;
}

// Reads the whole data fork into one block and closes the source before the destination is begun,
// so memory for the full length is needed. Unlike the chunked copy it does not ask for a batch:
// each file is flushed before its rename.
short copyTheFile(FSSpec* src, FSSpec* dst, bool replace)
{
    if (!src || !dst)
        return -1;
    if (replace && compareFSSpec(*src, *dst)) {
        DisplayNormalMessage("Source directory is the same as destination directory");
        return -1;
    }
    CInfoPBRec pb;
    if (!getXFileInfoStuff(src, &pb)) {
        DisplayNormalMessage(kCopyList, 10);
        return -1;
    }
    const long length = pb.hFileInfo.ioFlLgLen;
    Handle block = NewHandle(length);
    if (!block) {
        DisplayNormalMessage(kCopyList, 11);
        return -1;
    }
    short ref = 0;
    OSErr err = FSpOpenDF(src, fsRdPerm, &ref);
    if (err != noErr) {
        DisplayNormalMessage(kCopyList, 12);
        DisposeHandle(block);
        return err;
    }
    long count = length;
    err = FSRead(ref, &count, *block);
    if ((err != noErr && err != eofErr) || count != length) {
        DisplayNormalMessage(kCopyList, 13);
        DisposeHandle(block);
        FSClose(ref);
        // A short read can come with noErr or eofErr; -1 then keeps the result from looking like
        // success.
        return err != noErr && err != eofErr ? err : -1;
    }
    err = FSClose(ref);
    checkFileError(err);
    if (err != noErr) {
        DisposeHandle(block);
        return err;
    }

    std::string folder, diskName, temporary;
    short result = -1;
    if (!destinationOf(*dst, folder, diskName) || (temporary = makeTemporary(folder, diskName)).empty()) {
        DisplayNormalMessage(kCopyList, 14);
    } else if (OpenDataForkAtPath(temporary, fsRdWrPerm, &ref) != noErr) {
        DisplayNormalMessage(kCopyList, 15);
    } else {
        // FSRead and FSWrite replace `count` with what they moved, so it is set again before the
        // write and compared after it.
        count = length;
        err = FSWrite(ref, &count, *block);
        closeRef(ref);
        if (err != noErr || count != length) {
            DisplayNormalMessage(kCopyList, 16);
        } else {
            // The copy takes the source's type and creator, and nothing else of its Finder info.
            unsigned char finder[32] = { 0 };
            const FInfo& info = pb.hFileInfo.ioFlFndrInfo;
            for (int i = 0; i < 4; ++i) {
                // Most significant byte first: 0x54494646 is stored as 54 49 46 46. The type fills
                // bytes 0 to 3 and the creator 4 to 7; the other 24 stay zero.
                finder[i] = static_cast<unsigned char>(info.fdType >> (24 - 8 * i));
                finder[4 + i] = static_cast<unsigned char>(info.fdCreator >> (24 - 8 * i));
            }
            // The type and creator are written to the temporary file, so they are there when the
            // file gets its final name; commitTemporary moves a sidecar along.
            if (syncFile(temporary) && WriteFinderInfoBytes(temporary, finder) == noErr) {
                const std::string final = commitTemporary(temporary, folder, diskName, replace, *dst,
                                                          getUniqueNameWithCopyBeforeExtension);
                if (!final.empty()) {
                    temporary.clear();
                    specOfFinal(dst, folder, final);
                    result = 0;
                }
            }
            if (result != 0)
                DisplayNormalMessage(kCopyList, 16);
        }
    }
    removeTemporary(temporary);
    flushOneVolume(dst->vRefNum);
    DisposeHandle(block);
    forceMemoryMovement();
    return result;
}

short CreateUniqueFSSpec(FSSpec* fileSpec, unsigned long, unsigned long, short, bool replace)
{
    if (!fileSpec)
        return paramErr;
    if (!replace) {
        // The file is created only where no item is: a name taken between the
        // search and the creation is searched for again.
        for (int attempt = 0; attempt < kNameRaceAttempts; ++attempt) {
            // createNewFile then gives the new file's own FSSpec, or shows
            // why the file cannot be made.
            if (FSpCreate(fileSpec, 0, 0, 0) != dupFNErr)
                return createNewFile(fileSpec);
            getUniqueNameWithCopyBeforeExtForLongNames(fileSpec);
        }
        // Reached only when the name was found taken in every one of the attempts.
        return dupFNErr;
    }
    if (IsExistingFile(fileSpec)) {
        GetValidFileFSSpec(CStr255_AC(fileSpec->name), fileSpec, false, true);
        // When the file manager cannot delete the old file, it is tried once more by path.
        // createNewFile runs after either outcome and gives the result.
        const OSErr err = FSpDelete(fileSpec);
        if (err != noErr) {
            NSLog("FSpDelete failed with error code = %d", err);
            const std::string path = pathOrEmpty(*fileSpec);
            NSLog("dstPath Path = %s", path.c_str());
            if (path.empty() || ::unlink(path.c_str()) != 0)
                NSLog("Cocoa Delete failed");
            else
                DeleteSidecarOf(path);
            DropCatalogSnapshot(folderOf(path));
        }
    }
    return createNewFile(fileSpec);
}

// Tries the given name first and deals further only with dupFNErr: with `replace` the old file is
// deleted and the creation repeated, otherwise free names are tried. Any other error is shown and
// returned.
short CreateUniqueFSSpecNew(FSSpec* fileSpec, unsigned long creator, unsigned long type, short script, bool replace)
{
    if (!fileSpec)
        return paramErr;
    OSErr err = FSpCreate(fileSpec, static_cast<OSType>(creator), static_cast<OSType>(type), script);
    if (err == noErr)
        return 0;
    if (err == dupFNErr) {
        if (replace) {
            // The delete's own result is not needed: if the file is still there, the next
            // FSpCreate reports the name as taken.
            FSpDelete(fileSpec);
            err = FSpCreate(fileSpec, static_cast<OSType>(creator), static_cast<OSType>(type), script);
        } else {
            // A name taken between the search and the creation is searched
            // for again; the creation never opens an existing file.
            FSSpec unique = *fileSpec;
            // Works on a copy of the FSSpec, so the caller's changes only after a file was made,
            // and the failure message below still shows the name that was asked for.
            for (int attempt = 0; attempt < kNameRaceAttempts && err == dupFNErr; ++attempt) {
                getUniqueNameWithCopyBeforeExtension(&unique);
                err = FSpCreate(&unique, static_cast<OSType>(creator), static_cast<OSType>(type), script);
            }
            if (err == noErr) {
                GetValidFileFSSpec(CStr255_AC(unique.name), &unique, false, true);
                *fileSpec = unique;
            }
        }
        if (err != noErr) {
            DisplayNormalMessage(kCopyList, 50);
            DisplayNormalMessage(fileSpec->name);
        }
    } else {
        DisplayNormalMessage(kCopyList, 14);
        NSLog("Problem with creating file: %i", err);
    }
    return err;
}

void myNewCopyResourceFork(FSSpec src, FSSpec dst)
{
    TFile from;
    TFile to;
    if (from.Specify(src) != noErr || to.Specify(dst) != noErr)
        return;
    // Both objects are turned to the resource fork before the TFile overload gets them, and only
    // the target is given read and write permission. If either file cannot be specified, the
    // function has already returned without a message.
    from.SetUsesRsrcFork(true);
    to.SetUsesRsrcFork(true);
    to.SetPermissions(fsRdWrPerm, fsRdWrPerm);
    to.ReadFinderInfo();
    to.CreateRsrcFork();
    myNewCopyResourceFork(&from, &to);
}

// Batches nest: the new one takes over the thread's copies and remembers the outer one. As the
// pointer belongs to the thread, a batch must end on the thread that made it, and inner batches
// before outer ones.
CopyFlushBatch::CopyFlushBatch(bool withChunkedCopies)
    : fOuter(tFlushBatch)
    , fChunked(withChunkedCopies)
{
    tFlushBatch = this;
}

CopyFlushBatch::~CopyFlushBatch()
{
    // The result is lost here. A caller that needs to know which files failed calls Flush itself;
    // the destructor then finds empty lists.
    Flush();
    tFlushBatch = fOuter;
}

void CopyFlushBatch::Add(const std::string& file, const std::string& folder)
{
    fFiles.push_back(file);
    // Compares only with the last entry, which catches runs of files in one folder cheaply.
    // Folders a, a, b, a are kept as a, b, a, and Flush reduces them to a, b.
    if (fFolders.empty() || fFolders.back() != folder)
        fFolders.push_back(folder);
}

void CopyFlushBatch::Discard()
{
    // Drops the lists without waiting for the disk; the copied files themselves stay.
    fFiles.clear();
    fFolders.clear();
}

bool CopyFlushBatch::Flush(std::vector<std::string>* failed)
{
    // A few files are flushed at once, so that the file system commits
    // their records together rather than once for each.
    std::vector<int> errors(fFiles.size(), 0);
    // Each index is handed out once, so no two threads work on the same file or write the same
    // slot of `errors`, and no lock is needed. The slots are read only after the joins.
    std::atomic<std::size_t> next { 0 };
    const auto flush = [&] {
        for (std::size_t i = next++; i < fFiles.size(); i = next++)
            if (!syncPath(fFiles[i], false))
                errors[i] = errno != 0 ? errno : EIO;
    };
    std::vector<std::thread> helpers;
    // One helper for every four files, three at most: 3 files get none, 8 get two, 12 or more get
    // three. The calling thread works as well, so a short list needs no helper.
    for (std::size_t t = 0; t < std::min<std::size_t>(3, fFiles.size() / 4); ++t)
        helpers.emplace_back(flush);
    flush();
    for (std::thread& helper : helpers)
        helper.join();
    bool ok = true;
    for (std::size_t i = 0; i < fFiles.size(); ++i) {
        if (errors[i] != 0) {
            NSLog("%s could not be flushed to the disk: %s", fFiles[i].c_str(), std::strerror(errors[i]));
            ok = false;
            if (failed)
                failed->push_back(fFiles[i]);
        }
    }
    std::sort(fFolders.begin(), fFolders.end());
    fFolders.erase(std::unique(fFolders.begin(), fFolders.end()), fFolders.end());
    // Folders come after the files, so that the new names are forced to the disk only once the
    // data behind them has been dealt with.
    for (const std::string& folder : fFolders) {
        if (!syncPath(folder, true)) {
            NSLog("The folder %s could not be flushed to the disk: %s", folder.c_str(), std::strerror(errno));
            ok = false;
        }
    }
    // The lists are emptied after a failure too, so a later Flush does not try the same files
    // again; `failed` is where the caller learns of them.
    fFiles.clear();
    fFolders.clear();
    return ok;
}

// Copies a file or a whole folder into `folder` under the MacRoman `name`. An item already there
// makes it fail, as copyItem refuses an existing target; so does an empty or null name.
bool doNSCopyTheFile(FSSpec* src, FSSpec* folder, char* name, bool)
{
    CocoaContext context;
    NSLog("doNSCopyTheFile");
    NSLog("dstFileName is: [%s]", name ? name : "");
    bool didCopy = false;
    const std::string srcPath = src ? pathOrEmpty(*src) : std::string();
    if (srcPath.empty())
        NSLog("FSRefMakePath FAiled with status of [%i]", fnfErr);
    else
        NSLog("FSRefMakePath returned NSString of [%s]", srcPath.c_str());
    NSLog("\n\nLooking UP Desintation Parent Info");
    const std::string parentPath = folder ? pathOrEmpty(*folder) : std::string();
    if (parentPath.empty())
        NSLog("FSRefMakePath returned anErr2 = [%i]", fnfErr);
    else
        NSLog("\nPARENTPath returned NSString2 of [%s]", parentPath.c_str());
    if (srcPath.empty()) {
        NSLog("doNSCopyTheFile => srcPath is NIL??????");
    } else if (parentPath.empty()) {
        NSLog("doNSCopyTheFile => parentPath is NIL??????");
    } else if (name && name[0]) {
        // The name is MacRoman: MacNameToDiskName makes it UTF-8 (and ':' '/').
        const std::string finalPath = parentPath + "/" + MacNameToDiskName(name);
        NSLog("finalPathName is: [%s]", finalPath.c_str());
        didCopy = copyItem(srcPath, finalPath);
        // Dropped after a failed copy as well, since a folder copied in part has still changed the
        // parent's contents.
        DropCatalogSnapshot(parentPath);
        NSLog(didCopy ? "doNSCopyTheFile => didCopy PASSED!!!!" : "doNSCopyTheFile => didCopy FAILED");
    }
    NSLog("doNSCopyTheFile done...");
    return didCopy;
}

bool CopyItemToPath(const std::string& from, const std::string& to)
{
    NSLog("CopyItemToPath %s => %s", from.c_str(), to.c_str());
    // The empty paths are sorted out first, so copyItem always gets two real texts. An existing
    // item at `to` gives false and is left as it is.
    const bool didCopy = !from.empty() && !to.empty() && copyItem(from, to);
    const std::size_t slash = to.rfind('/');
    if (slash != std::string::npos)
        DropCatalogSnapshot(to.substr(0, slash));
    return didCopy;
}

namespace {

// The target path of the server copies: the folder (folder-id form) and the
// name with '/' as ':'. "" when the folder cannot be had.
std::string serverCopyTarget(const FSSpec& src, FSSpec folder, const CStr255_AC& name, std::string& srcPath,
                             std::string& folderPath)
{
    srcPath = pathOrEmpty(src);
    NSLog("Source Path = %s", srcPath.c_str());
    // `folder` was passed by value, so turning it into its folder-id form does not reach the
    // caller.
    const OSErr err = GetParFSSpecInfoFromFSSpec(folder);
    folderPath = err == noErr ? pathOrEmpty(folder) : std::string();
    if (folderPath.empty()) {
        NSLog("file error = %d", err != noErr ? static_cast<int>(err) : static_cast<int>(fnfErr));
        return {};
    }
    // A slash in the name would otherwise split the path: "a/b" becomes "a:b" and stays one name.
    // Whatever is still not a single component gives "", on which both callers return an empty
    // FSSpec.
    std::string diskName = CStr255ToNSString(name).replace('/', ':').toStdString();
    if (!IsOnePathComponent(diskName))
        return {};
    const std::string target = folderPath + "/" + diskName;
    NSLog("dstPath Path = %s", target.c_str());
    return target;
}

} // namespace

FSSpec doCocoaServerCopy(FSSpec src, FSSpec folder, CStr255_AC name)
{
    CocoaContext context;
    FSSpec result {};
    std::string srcPath, folderPath;
    const std::string target = serverCopyTarget(src, folder, name, srcPath, folderPath);
    if (target.empty() || srcPath.empty())
        return result;
    // The copy is made beside the target and replaces it only when complete.
    std::string temporary = makeTemporary(folderPath, lastOf(target));
    // makeTemporary is used here only to find a free name. The file must go again before the copy,
    // because copyItem refuses an existing target and the source may be a folder.
    if (temporary.empty() || ::unlink(temporary.c_str()) != 0 || !copyItem(srcPath, temporary)) {
        NSLog("doCocoaServerCopy copyItemAtPath failed with error = %s", std::strerror(errno));
        removeTemporary(temporary);
        return result;
    }
    struct stat st {};
    // lstat again, so that a link to a folder does not count as a folder; the rename then replaces
    // the link itself.
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder in the way is not replaced by rename; it goes to the trash.
        MoveItemToTrash(target);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        NSLog("doCocoaServerCopy copyItemAtPath failed with error = %s", std::strerror(errno));
        removeTemporary(temporary);
        return result;
    }
    MoveSidecarAlong(temporary, target);
    DropCatalogSnapshot(folderPath);
    return NSStringFilePathToFSSpec(QString::fromStdString(target));
}

FSSpec doCocoaServerCopyCreateUnique(FSSpec src, FSSpec folder, CStr255_AC name)
{
    CocoaContext context;
    FSSpec result {};
    std::string srcPath, folderPath;
    std::string target = serverCopyTarget(src, folder, name, srcPath, folderPath);
    if (target.empty() || srcPath.empty())
        return result;
    // Only a taken name is changed, to the first free " Copy n". Should that name be taken before
    // the copy is made, copyItem fails and nothing is overwritten.
    if (exists(target))
        target = folderPath + "/" + uniqueCopyName(folderPath, lastOf(target));
    if (!copyItem(srcPath, target)) {
        NSLog("doCocoaServerCopyCreateUnique copyItemAtPath failed with error = %s", std::strerror(errno));
        return result;
    }
    DropCatalogSnapshot(folderPath);
    return NSStringFilePathToFSSpec(QString::fromStdString(target));
}

namespace {

// Moves by copying and then deleting, which also works between volumes. The source is deleted only
// after copyTheFile has returned 0; an error before that leaves it in place.
short moveFile(TFile* file, short vRefNum, long dirID, bool withSidecar)
{
    if (!file)
        return paramErr;
    FSSpec source {};
    file->GetFileSpec(source);
    FSSpec target = source;
    target.vRefNum = vRefNum;
    target.parID = static_cast<SInt32>(dirID);
    // The caller's loop gets the events that came in before the copy.
    flushOneVolume(source.vRefNum);
    doApplicationPollEvent();
    flushOneVolume(source.vRefNum);
    // With `replace` false a taken name in the target folder leads to a " copy" name. copyTheFile
    // puts the real name into `target`, on which the sidecar copy below depends.
    const short err = copyTheFile(&source, &target, false);
    flushOneVolume(target.vRefNum);
    if (err != 0) {
        char text[256];
        std::snprintf(text, sizeof text, "Cannot Copy and Move File!\rError Code = %i", err);
        DisplayNormalMessage(text);
        return err;
    }
    // Taken while the source still exists, as pathOrEmpty gives "" for a missing item; the sidecar
    // copy and the second attempt at deleting both need it.
    const std::string sourcePath = pathOrEmpty(source);
    if (withSidecar) {
        // The copy takes the whole of the source's Finder info and resources.
        const std::string targetPath = pathOrEmpty(target);
        if (!sourcePath.empty() && !targetPath.empty())
            CopySidecarAlong(sourcePath, targetPath);
    }
    const OSErr deleted = file->DeleteCFile();
    if (deleted != noErr) {
        if (withSidecar) {
            char text[256];
            std::snprintf(text, sizeof text, "Problem with aFile->DeleteCFile!\rError Code = %i", deleted);
            DisplayNormalMessage(text);
        } else {
            NSLog("Deleting the job file in myTFileMoveFile failed with error code %d", deleted);
        }
        // A second attempt by path. The sidecar is removed separately, because unlink takes only
        // the file itself.
        if (sourcePath.empty() || ::unlink(sourcePath.c_str()) != 0) {
            NSLog("Cocoa deleting of job file in myTFileMoveFile failed with error code %s", std::strerror(errno));
        } else {
            DeleteSidecarOf(sourcePath);
            DropCatalogSnapshot(folderOf(sourcePath));
        }
    }
    flushOneVolume(source.vRefNum);
    return deleted;
}

} // namespace

short myTFileMoveFile(TFile* file, long dirID)
{
    // Stays on the file's own volume. The null test guards GetVolRefNum; moveFile itself then
    // answers with paramErr. Without the sidecar the copy keeps just the data, type and creator.
    return moveFile(file, file ? file->GetVolRefNum() : 0, dirID, false);
}

short myTFileMoveFile(TFile* file, short vRefNum, long dirID)
{
    return moveFile(file, vRefNum, dirID, true);
}

void moveFileToTrash(FSSpec fileSpec)
{
    std::string path;
    if (FSSpecToPath(fileSpec, path) != noErr)
        return;
    const OSErr err = MoveItemToTrash(path);
    if (err != noErr)
        NSLog("moveFileToTrash failed with error code %d", err);
}

// Moves the visible files directly in the folder; subfolders and invisible items stay. The result
// is 0 even if a file could not be moved.
short moveAllFilesInFoldertoDestFolder(FSSpec src, FSSpec dst)
{
    CStr255_AC name;
    CInfoPBRec pb;
    if (myPBGetCatInfoSyncName(src.vRefNum, src.parID, name, &pb) != noErr)
        return 0;
    // Counted once before the loop and used as the limit of its steps, so the loop ends even if
    // items are added meanwhile.
    const short valence = static_cast<short>(pb.dirInfo.ioDrNmFls);
    FSSpec folder = dst;
    folder.name[0] = 0;
    short index = 1;
    // Each moved file lets the next take its index; one that stays is passed over.
    for (short step = 0; step < valence && index <= valence; ++step) {
        CStr255_AC itemName;
        if (myPBGetCatInfoSyncIndex(src.vRefNum, src.parID, index, itemName, &pb) != noErr)
            break;
        if (IsFolder(&pb) || !IsVisible(&pb)) {
            // Example with file A, folder B, file C: A moves from index 1, B then has index 1 and
            // is passed over, and C is found at index 2 and moves.
            ++index;
            continue;
        }
        FSSpec item {};
        item.vRefNum = src.vRefNum;
        item.parID = src.parID;
        // The extra byte is the length byte in front of the text.
        std::memcpy(item.name, &itemName[0], static_cast<std::size_t>(itemName.Length()) + 1);
        if (FSpCatMove(&item, &folder) != noErr)
            ++index;
    }
    return 0;
}

OSErr myFSClose(short* ref)
{
    // A null pointer counts as nothing to close. Otherwise the caller's reference becomes 0 even
    // when FSClose reports an error.
    if (!ref)
        return noErr;
    const OSErr err = FSClose(*ref);
    *ref = 0;
    return err;
}
