/*
 * Keeps a process-wide table from 16-bit reference numbers to open access paths, and runs the
 * positioned reads, writes and length calls on the descriptors behind them. OpenPath settles the
 * permission, opens the file and enters it in the table; later calls find the entry by number and
 * take its own mutex before using the descriptor or the mark. The mark lives in the entry and not
 * in the kernel's file offset, because data moves by pread and pwrite. FSClose removes the entry
 * before closing, so a number stops resolving first. Calls that found the entry earlier keep it
 * alive through their shared pointer.
 */
#include "FileForks.h"

#include "FilesInternal.h"
#include "Sidecar.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>


namespace {

// One open access path (the file-control block).
struct AccessPath {
    std::mutex mutex; // one call at a time on this path
    // Set to -1 by FSClose, so a call that found this path before the close gets a failing system
    // call and not a descriptor number reused for another file.
    int fd { -1 };
    // The path as given at the open; a later rename does not update it.
    std::string path;
    // Together with the inode this identifies the file whatever name it was opened by, so two
    // paths through hard or symbolic links still count as one file in WriterOf.
    dev_t device { 0 };
    ino_t inode { 0 };
    // Never fsCurPerm once the path is in the table: OpenPath has resolved that to fsRdPerm or
    // fsRdWrPerm. It does not change afterwards, which is why callers read it without the mutex.
    SInt8 granted { fsRdPerm };
    // The state of the owner write bit when the file was opened; a later chmod is not reflected
    // here.
    bool locked { false };
    // Byte offset for the next read or write. It can lie past the end if another access path or
    // process shortens the file.
    long mark { 0 };
    // False for paths opened by POSIX name until PBGetFCBInfoSync has worked out the FSSpec.
    bool haveSpec { false };
    FSSpec fsSpec {};
};

bool Writes(SInt8 permission) { return permission == fsWrPerm || permission == fsRdWrPerm || permission == fsRdWrShPerm; }

// The table's mutex guards the map and the counter, not the contents of an AccessPath. It is held
// just for the lookup, so slow input or output on one path does not block calls on others.
class AccessPathTable {
public:
    std::shared_ptr<AccessPath> Find(SInt16 refNum)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fPaths.find(refNum);
        return it == fPaths.end() ? nullptr : it->second;
    }

    // 0 when every number is taken. Numbers are handed out in turn, so a
    // stale number of a closed path does not at once name a new one.
    SInt16 Add(std::shared_ptr<AccessPath> path)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (int tries = 0; tries < 32767; ++tries) {
            // Wraps from 32767 to 1, so 0 and negative numbers are never given out and 0 can mean
            // failure. With 32767 tries each possible number is looked at once.
            fNext = fNext >= 32767 ? 1 : fNext + 1;
            if (!fPaths.count(SInt16(fNext))) {
                fPaths.emplace(SInt16(fNext), std::move(path));
                return SInt16(fNext);
            }
        }
        return 0;
    }

    std::shared_ptr<AccessPath> Remove(SInt16 refNum)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fPaths.find(refNum);
        if (it == fPaths.end())
            return nullptr;
        // Copied before the erase, so the caller holds the path after the table has let go of it.
        auto path = it->second;
        fPaths.erase(it);
        return path;
    }

    // The strongest writing permission among this process's open paths of
    // one file: 0 none, fsRdWrShPerm shared, fsRdWrPerm exclusive.
    SInt8 WriterOf(dev_t device, ino_t inode, bool& anyOpen)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        SInt8 writer = 0;
        anyOpen = false;
        // An exclusive writer overrides a shared one whatever the order in the map, and fsWrPerm
        // is reported as fsRdWrPerm. Read-only paths set anyOpen but leave the result at 0.
        for (const auto& [refNum, p] : fPaths) {
            if (p->device != device || p->inode != inode)
                continue;
            anyOpen = true;
            if (p->granted == fsRdWrShPerm && writer == 0)
                writer = fsRdWrShPerm;
            else if (p->granted == fsWrPerm || p->granted == fsRdWrPerm)
                writer = fsRdWrPerm;
        }
        return writer;
    }

private:
    std::mutex fMutex;
    std::map<SInt16, std::shared_ptr<AccessPath>> fPaths;
    int fNext { 0 };
};

// Built on first use, which C++ guarantees to happen once even when several threads arrive
// together.
AccessPathTable& Table()
{
    static AccessPathTable table;
    return table;
}

OSErr OpenPath(const std::string& path, SInt8 permission, SInt16* refNum, const FSSpec* fsSpec)
{
    if (!refNum)
        return paramErr;
    *refNum = 0;
    // Relies on fsCurPerm being the lowest permission value and fsRdWrShPerm the highest.
    if (permission < fsCurPerm || permission > fsRdWrShPerm)
        return paramErr;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    if (!S_ISREG(st.st_mode))
        return notAFileErr;
    // The Mac's file lock is represented by a missing owner write bit. It is tested here and not
    // left to open, which would let a privileged user write to such a file.
    const bool locked = (st.st_mode & S_IWUSR) == 0;

    // The permission to grant, by the rules in the header.
    SInt8 grant = permission;
    if (permission != fsRdPerm) {
        bool anyOpen = false;
        // With a shared writer already open, a second fsRdWrShPerm request passes, fsRdWrPerm gets
        // opWrErr and fsCurPerm falls back to reading. An fsRdPerm request skips these checks
        // entirely.
        const SInt8 writer = Table().WriterOf(st.st_dev, st.st_ino, anyOpen);
        bool conflict = false;
        if (permission == fsRdWrShPerm)
            conflict = writer == fsRdWrPerm;
        else
            conflict = writer != 0 || IsFileOpenForWritingElsewhere(path);
        // fsCurPerm turns a conflict or a lock into read-only access; the other writing
        // permissions report the conflict first and the lock second.
        if (permission == fsCurPerm) {
            grant = conflict || locked ? fsRdPerm : fsRdWrPerm;
        } else if (conflict) {
            return opWrErr;
        } else if (locked) {
            return permErr;
        }
    }

    // Even fsWrPerm opens with O_RDWR, so reads through such a path work too. O_CLOEXEC keeps the
    // descriptor out of programs this process starts.
    int flags = (Writes(grant) ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags);
    // The mode bits can allow writing while the kernel refuses it, for example on a read-only
    // volume. For fsCurPerm that still means read-only access and not an error.
    if (fd < 0 && permission == fsCurPerm && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        grant = fsRdPerm;
        flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? OSErr(permErr) : ErrnoToOSErr(errno);

    // The name may have come to mean another file since the stat above, so type, device and inode
    // are taken again from the descriptor itself.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return notAFileErr;
    }
    // Blocking reads from here on (O_NONBLOCK only kept the open from
    // hanging on something that is not a plain file).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    auto access = std::make_shared<AccessPath>();
    access->fd = fd;
    access->path = path;
    access->device = opened.st_dev;
    access->inode = opened.st_ino;
    access->granted = grant;
    access->locked = locked;
    if (fsSpec) {
        access->haveSpec = true;
        access->fsSpec = *fsSpec;
    }
    // From here other threads can find the path, so its fields are filled in beforehand. If no
    // number is free, the descriptor must be closed here because nothing else owns it.
    const SInt16 number = Table().Add(access);
    if (number == 0) {
        ::close(fd);
        return tmfoErr;
    }
    *refNum = number;
    return noErr;
}

// Asks the kernel each time, since other paths and processes can change the length. Callers turn
// -1 into ioErr.
long FileLength(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? long(st.st_size) : -1;
}

// Reads up to `count` bytes at `offset`; the bytes read, or -1 with errno.
long ReadAt(int fd, void* buffer, long count, long offset)
{
    long done = 0;
    while (done < count) {
        // pread leaves the kernel's offset alone and may return fewer bytes than asked, hence the
        // loop. A signal that interrupts it before any byte arrives simply repeats the call.
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, std::size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read win over a later error: the caller gets the partial count, and -1 is
        // returned just when nothing was read.
        if (n < 0)
            return done > 0 ? done : -1;
        // Zero bytes from pread means the end of the file.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

OSErr FSpOpenDF(const FSSpec* fsSpec, SInt8 permission, SInt16* refNum)
{
    if (!fsSpec || !refNum)
        return paramErr;
    *refNum = 0;
    std::string path;
    // A missing file comes back as fnfErr here, before anything is opened. The spec itself is
    // passed on, so PBGetFCBInfoSync can later answer without a lookup.
    if (OSErr err = FSSpecToPath(*fsSpec, path))
        return err;
    return OpenPath(path, permission, refNum, fsSpec);
}

OSErr OpenDataForkAtPath(const std::string& path, SInt8 permission, SInt16* refNum)
{
    return OpenPath(path, permission, refNum, nullptr);
}

// Removing the number first means that of two concurrent closes one gets rfNumErr and the
// descriptor is closed once.
OSErr FSClose(SInt16 refNum)
{
    auto access = Table().Remove(refNum);
    if (!access)
        return rfNumErr;
    // Waits for a read or write still running on this path before the descriptor goes away.
    std::lock_guard<std::mutex> lock(access->mutex);
    const int result = ::close(access->fd);
    access->fd = -1;
    // Reported for any path that could write, whether or not it did, and after the close.
    if (Writes(access->granted))
        NoteFileWrittenByThisProcess(access->path);
    return result == 0 ? noErr : ioErr;
}

namespace {

// Reads up to *count bytes from the mark; with a newline character the read
// stops after the first one. *count becomes the bytes taken.
OSErr ReadFromMark(SInt16 refNum, long* count, void* buffPtr, const unsigned char* newline)
{
    // Once count is known to be valid, each error exit sets it to 0, so a caller that looks at the
    // count alone sees no bytes.
    if (!count)
        return paramErr;
    auto access = Table().Find(refNum);
    if (!access) {
        *count = 0;
        return rfNumErr;
    }
    if (*count < 0 || (*count > 0 && !buffPtr)) {
        *count = 0;
        return paramErr;
    }
    std::lock_guard<std::mutex> lock(access->mutex);
    const long wanted = *count;
    // Reads the full wanted length even in newline mode, so the buffer can hold bytes beyond the
    // newline. They are not counted, and the next read delivers them again because the mark stops
    // after the newline.
    const long got = ReadAt(access->fd, buffPtr, wanted, access->mark);
    if (got < 0) {
        *count = 0;
        return ioErr;
    }
    const void* found = newline ? std::memchr(buffPtr, *newline, std::size_t(got)) : nullptr;
    const long taken = found ? long(static_cast<const char*>(found) - static_cast<const char*>(buffPtr)) + 1 : got;
    access->mark += taken;
    *count = taken;
    // With 10 bytes in the file, the mark at 6 and 8 wanted, 4 arrive and the result is eofErr. If
    // the third of them is the newline, 3 are taken, the mark becomes 9 and the result is noErr. A
    // read that ends exactly at the end of the file is noErr too.
    return !found && got < wanted ? eofErr : noErr;
}

} // namespace

OSErr FSRead(SInt16 refNum, long* count, void* buffPtr)
{
    return ReadFromMark(refNum, count, buffPtr, nullptr);
}

OSErr FSReadNewline(SInt16 refNum, long* count, void* buffPtr, unsigned char newline)
{
    return ReadFromMark(refNum, count, buffPtr, &newline);
}

OSErr FSWrite(SInt16 refNum, long* count, const void* buffPtr)
{
    if (!count)
        return paramErr;
    auto access = Table().Find(refNum);
    if (!access) {
        *count = 0;
        return rfNumErr;
    }
    if (*count < 0 || (*count > 0 && !buffPtr)) {
        *count = 0;
        return paramErr;
    }
    // Checked before the descriptor is touched, so a read-only path gives wrPermErr even for a
    // count of 0.
    if (!Writes(access->granted)) {
        *count = 0;
        return wrPermErr;
    }
    std::lock_guard<std::mutex> lock(access->mutex);
    const long wanted = *count;
    long done = 0;
    OSErr err = noErr;
    while (done < wanted) {
        // Each round continues at mark + done; the mark itself stays put until the loop ends. A
        // count of 0 skips the loop and succeeds.
        const ssize_t n = ::pwrite(access->fd, static_cast<const char*>(buffPtr) + done, std::size_t(wanted - done), off_t(access->mark + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // EFBIG, a file over the allowed size, is reported as a full disk.
            err = errno == EFBIG ? OSErr(dskFulErr) : ErrnoToOSErr(errno);
            break;
        }
        if (n == 0) {
            // Nothing written and no error: a device that fails its writes
            // (a full disk is ENOSPC, named as such above).
            err = ioErr;
            break;
        }
        done += n;
    }
    // Also runs after an error: if 300 of 500 bytes were written, the mark moves by 300 and count
    // says 300, so file, mark and count agree.
    access->mark += done;
    *count = done;
    return err;
}

namespace {

// Whether the file system of `fd` gives a change made after the file's time
// was read a new time, however soon: the fine-grained times Linux keeps for
// ext4, XFS, Btrfs and tmpfs from 6.13 on.
bool StampsEveryChange(int fd)
{
    // Evaluated once per process, as the running kernel does not change. A release such as
    // "6.13.4-generic" parses to 6 and 13; one that does not parse counts as too old.
    static const bool kernel = [] {
        struct utsname name {};
        int major = 0, minor = 0;
        return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2
            && (major > 6 || (major == 6 && minor >= 13));
    }();
    struct statfs volume {};
    if (!kernel || ::fstatfs(fd, &volume) != 0)
        return false;
    // The cast makes the comparison unsigned: 0x9123683E does not fit a signed 32-bit f_type and
    // would otherwise appear negative.
    switch (static_cast<unsigned long>(volume.f_type)) {
    case 0xEF53:     // ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
        return true;
    default:
        return false;
    }
}

} // namespace

OSErr GetForkStamp(SInt16 refNum, ForkStamp& stamp, bool* everyChangeShows)
{
    // Both outputs are cleared first, so after an error the caller holds an all-zero stamp and
    // false, not values from an earlier call.
    stamp = ForkStamp {};
    if (everyChangeShows)
        *everyChangeShows = false;
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    struct stat st {};
    if (::fstat(access->fd, &st) != 0)
        return ioErr;
    stamp.device = std::uint64_t(st.st_dev);
    stamp.inode = std::uint64_t(st.st_ino);
    stamp.size = std::int64_t(st.st_size);
    stamp.modifiedSeconds = std::int64_t(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = std::int64_t(st.st_mtim.tv_nsec);
    // A path that can write is itself an open writer, so the lease is not even tried for it. The
    // stamp was read before this test, so a change made in between already counts as one after the
    // stamp.
    if (everyChangeShows && !Writes(access->granted) && StampsEveryChange(access->fd)) {
        // A read lease is refused while any descriptor of the file is open
        // for writing; it is given back at once. A writer opening the file
        // in that moment signals us with SIGURG, which is ignored unless
        // handled (the default SIGIO would end the process).
        ::fcntl(access->fd, F_SETSIG, SIGURG);
        if (::fcntl(access->fd, F_SETLEASE, F_RDLCK) == 0) {
            ::fcntl(access->fd, F_SETLEASE, F_UNLCK);
            *everyChangeShows = true;
        }
    }
    return noErr;
}

OSErr GetEOF(SInt16 refNum, long* logEOF)
{
    if (!logEOF)
        return paramErr;
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    const long length = FileLength(access->fd);
    if (length < 0)
        return ioErr;
    *logEOF = length;
    return noErr;
}

OSErr SetEOF(SInt16 refNum, long logEOF)
{
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    if (logEOF < 0)
        return paramErr;
    if (!Writes(access->granted))
        return wrPermErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    if (::ftruncate(access->fd, off_t(logEOF)) != 0)
        return errno == EFBIG ? OSErr(dskFulErr) : ErrnoToOSErr(errno);
    // Cutting to 100 with the mark at 250 moves it to 100; extending leaves it where it is. This
    // happens after ftruncate succeeded, so a failure changes neither length nor mark.
    access->mark = std::min(access->mark, logEOF);
    return noErr;
}

OSErr GetFPos(SInt16 refNum, long* filePos)
{
    if (!filePos)
        return paramErr;
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    *filePos = access->mark;
    return noErr;
}

// The length is read while the path's mutex is held, because both fsFromLEOF and the check against
// the end need it.
OSErr SetFPos(SInt16 refNum, SInt16 posMode, long posOff)
{
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    const long length = FileLength(access->fd);
    if (length < 0)
        return ioErr;
    long position = 0;
    // The low two bits select the mode and higher bits are ignored. The four cases cover each
    // value they can take.
    switch (posMode & 3) {
    case fsAtMark:
        position = access->mark;
        break;
    case fsFromStart:
        position = posOff;
        break;
    case fsFromLEOF:
        position = length + posOff;
        break;
    case fsFromMark:
        position = access->mark + posOff;
        break;
    }
    if (position < 0)
        return posErr;
    // With length 100 and the mark at 40, fsFromMark with 80 gives 120, so the mark becomes 100
    // with eofErr; with -50 it gives -10 and posErr. fsAtMark can end here too, when the file has
    // shrunk below the mark.
    if (position > length) {
        access->mark = length;
        return eofErr;
    }
    access->mark = position;
    return noErr;
}

// Apart from a null pb, each result is both returned and stored in ioResult.
OSErr PBGetFCBInfoSync(FCBPBPtr pb)
{
    if (!pb)
        return paramErr;
    if (pb->ioFCBIndx != 0)
        return pb->ioResult = paramErr;
    auto access = Table().Find(pb->ioRefNum);
    if (!access)
        return pb->ioResult = rfNumErr;
    std::lock_guard<std::mutex> lock(access->mutex);
    struct stat st {};
    if (::fstat(access->fd, &st) != 0)
        return pb->ioResult = ioErr;
    // The path's mutex is held while PathToFSSpec takes FilesLayerMutex. Code that holds
    // FilesLayerMutex must therefore not wait for a path's mutex, or the two could deadlock. A
    // failed lookup is not fatal: the volume and parent become 0 and the name empty, and the next
    // call tries again.
    if (!access->haveSpec) {
        FSSpec fsSpec {};
        if (PathToFSSpec(access->path, &fsSpec) == noErr) {
            access->fsSpec = fsSpec;
            access->haveSpec = true;
        }
    }
    UInt16 flags = 0;
    if (Writes(access->granted))
        flags |= kioFCBWriteMask;
    if (access->granted == fsRdWrShPerm)
        flags |= kioFCBSharedWriteMask;
    if (access->locked)
        flags |= kioFCBFileLockedMask;
    pb->ioFCBFlags = flags;
    pb->ioFCBEOF = long(st.st_size);
    // st_blocks counts units of 512 bytes. A 5000-byte file occupying two 4096-byte blocks reports
    // 16 units, so 8192; a sparse file can report less than its logical length.
    pb->ioFCBPLen = long(st.st_blocks) * 512;
    pb->ioFCBCrPs = access->mark;
    pb->ioVRefNum = access->haveSpec ? access->fsSpec.vRefNum : 0;
    pb->ioFCBVRefNum = pb->ioVRefNum;
    pb->ioFCBParID = access->haveSpec ? access->fsSpec.parID : 0;
    if (pb->ioNamePtr) {
        // Copies the length byte and as many characters as it states, so the caller's buffer needs
        // room for a full Str63.
        if (access->haveSpec)
            std::memcpy(pb->ioNamePtr, access->fsSpec.name, std::size_t(access->fsSpec.name[0]) + 1);
        else
            pb->ioNamePtr[0] = 0;
    }
    return pb->ioResult = noErr;
}

// Tells a caller that asked for fsCurPerm whether it can write.
OSErr GetForkPermission(SInt16 refNum, SInt8* permission)
{
    if (!permission)
        return paramErr;
    auto access = Table().Find(refNum);
    if (!access)
        return rfNumErr;
    *permission = access->granted;
    return noErr;
}

// Compares device and inode, so a file opened under another name is found as well. A path that
// cannot be examined counts as not open.
bool IsFileOpenInThisProcess(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    bool anyOpen = false;
    Table().WriterOf(st.st_dev, st.st_ino, anyOpen);
    return anyOpen;
}
