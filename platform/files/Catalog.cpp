#include "Catalog.h"

#include "AppleDouble.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "FinderInfo.h"
#include "MacNames.h"
#include "Sidecar.h"
#include "Volumes.h"
#include "base/ByteOrder.h"
#include "base/MacDates.h"
#include "base/MacRoman.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <unordered_map>

namespace {

constexpr std::size_t kMaxSnapshots = 32;
constexpr SInt32 kFirstFileNumber = 0x40000000;

// Reads by rising index less than this apart belong to one walk.
constexpr auto kWalkTime = std::chrono::seconds(1);

// What a watch of a folder reports: its items' writes, attribute changes and
// closes after writing, and every change of its listing.
constexpr uint32_t kWatchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr uint32_t kListingEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kFolderGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

long long gRecentChangeNs = 5'000'000'000LL;
CatalogCounters gCounters;

long long Nanos(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long Nanos(const statx_timestamp& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long WallNanos()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanos(now);
}

// Whether a writer may hold a file open, as far as the last look knows.
enum class Writer : unsigned char {
    Unknown, // to be decided at the next look
    Holds,   // a lease was refused: true until the file is closed after writing
    Recent,  // the stability rule said so (changed a moment ago): decided again at each look
    None,    // no writer: in a watched folder, true until the file is written to
};

// What a stat told of an item.
struct ItemStat {
    unsigned int asked { 0 }; // the statx fields asked for
    UInt32 mode { 0 };
    UInt32 nlink { 0 };
    UInt64 ino { 0 };
    dev_t dev { 0 };
    UInt64 size { 0 };
    UInt64 blocks { 0 };
    long long mtimeNs { 0 };
    long long ctimeNs { 0 };
    long long btimeNs { 0 };   // 0 where the file system keeps none
    std::time_t mtimeSec { 0 };
    std::time_t createdSec { 0 }; // birth time where the file system keeps one, else modification time
};

// What an item's sidecar told.
struct SidecarFacts {
    unsigned char finder[32] {};
    bool hasCreated { false };
    unsigned long created { 0 };
    SInt32 resourceLength { 0 };
};

// What is known of one listed item. Its stat and sidecar facts are used again
// only in a watched folder, until an event says the item changed; the
// writer answer and the change time of the previous look decide whether to
// look for a writer again.
struct ItemFacts {
    bool statKnown { false };
    ItemStat st;
    bool sidecarKnown { false };
    SidecarFacts sidecar;
    Writer writer { Writer::Unknown };
    bool looked { false };
    long long lastCtimeNs { 0 };
};

struct SnapEntry {
    std::string diskName;
    std::string shortName; // the name FSSpecs carry
    std::string sortKey;   // upper-cased MacRoman form of the whole name
    bool isDir { false };
    bool hasSidecar { false }; // the listing held its "._" file
    SInt32 dirID { 0 };        // a sub-folder's id, as the registry gave it when the listing was read
};

// A folder as a stat sees it: the same folder, unchanged, or not.
struct FolderState {
    dev_t dev { 0 };
    ino_t ino { 0 };
    long long btimeNs { 0 };
    long long mtimeNs { 0 };
};

struct Snapshot {
    std::string folder;
    SInt16 vRefNum { 0 }; // the id the folder is walked by (0 until then)
    SInt32 dirID { 0 };
    std::vector<SnapEntry> entries;
    std::vector<ItemFacts> facts; // one per entry once anything is known of an item, else empty
    FolderState state;    // taken before the listing was read
    long long takenNs { 0 };
    long long granularityNs { 0 };
    bool foldersRegistered { false };
    bool hasFolderIds { false };
    unsigned long idsGeneration { 0 }; // the registry's generation the sub-folders' ids hold for
    bool madeByCount { false }; // read to count the folder's items: the walk that follows is the same look
    int fd { -1 };            // the folder: its listing and its items' stats are read through it
    bool watchable { false }; // on a volume whose changes this machine's kernel sees
    int wd { -1 };            // its watch
    unsigned epoch { 0 };     // the notifier the watch belongs to
    bool stale { false };     // the listing must be read again
    bool gone { false };      // the watched folder was deleted or moved
    std::unordered_map<std::string, Writer> pending; // writer events for names not yet listed
    std::chrono::steady_clock::time_point checked;
    SInt32 lastIndex { 0 };
};

std::list<Snapshot> gSnapshots; // most recently used first

// ---- Watches ----------------------------------------------------------------

int gNotifyFd = -1;
unsigned gNotifyEpoch = 1;
bool gWatching = true;
std::map<int, int> gWatchUsers; // snapshots per watch (one folder reached by two paths shares one)

// A forked child shares its parent's notifier: events it read would be lost
// to the parent. The child starts a notifier of its own when it needs one.
void ForgetWatchesAfterFork()
{
    if (gNotifyFd >= 0)
        ::close(gNotifyFd);
    gNotifyFd = -1;
    ++gNotifyEpoch;
}

int NotifyFd()
{
    static bool atForkSet = false;
    if (!atForkSet) {
        ::pthread_atfork(nullptr, nullptr, ForgetWatchesAfterFork);
        atForkSet = true;
    }
    if (gNotifyFd < 0) {
        gWatchUsers.clear();
        gNotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return gNotifyFd;
}

bool Watched(const Snapshot& s)
{
    return s.wd >= 0 && s.epoch == gNotifyEpoch && gNotifyFd >= 0;
}

void ForgetItem(ItemFacts& f)
{
    f.statKnown = false;
    f.sidecarKnown = false;
    f.writer = Writer::Unknown;
}

void Unwatch(Snapshot& s)
{
    if (Watched(s)) {
        auto it = gWatchUsers.find(s.wd);
        if (it != gWatchUsers.end() && --it->second <= 0) {
            gWatchUsers.erase(it);
            ::inotify_rm_watch(gNotifyFd, s.wd);
        }
    }
    s.wd = -1;
}

// Starts watching the folder; true when a watch was added (what was known of
// its items while it was not watched is forgotten: changes went unseen).
bool Watch(Snapshot& s)
{
    if (Watched(s) || !s.watchable || !gWatching)
        return false;
    s.wd = -1;
    int fd = NotifyFd();
    if (fd < 0)
        return false;
    int wd = ::inotify_add_watch(fd, s.folder.c_str(), kWatchedEvents);
    if (wd < 0)
        return false;
    ++gWatchUsers[wd];
    s.wd = wd;
    s.epoch = gNotifyEpoch;
    for (ItemFacts& f : s.facts)
        ForgetItem(f);
    s.pending.clear();
    return true;
}

void Release(Snapshot& s)
{
    Unwatch(s);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
}

std::string SortKeyOf(const std::string& diskName)
{
    std::string key = Utf8ToMacRoman(diskName, '^');
    for (char& c : key)
        c = static_cast<char>(MacRomanUpper(static_cast<unsigned char>(c)));
    return key;
}

bool ListedBefore(const SnapEntry& a, const SnapEntry& b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.diskName < b.diskName;
}

ItemFacts* FactsNamed(Snapshot& s, const std::string& diskName)
{
    SnapEntry probe;
    probe.diskName = diskName;
    probe.sortKey = SortKeyOf(diskName);
    auto it = std::lower_bound(s.entries.begin(), s.entries.end(), probe, ListedBefore);
    if (it == s.entries.end() || it->diskName != diskName)
        return nullptr;
    if (s.facts.empty())
        s.facts.resize(s.entries.size());
    return &s.facts[static_cast<std::size_t>(it - s.entries.begin())];
}

void Dispatch(const inotify_event& ev)
{
    if (ev.mask & IN_Q_OVERFLOW) {
        // Events were lost: nothing known of a watched folder's items holds.
        for (Snapshot& s : gSnapshots)
            if (Watched(s)) {
                s.stale = true;
                s.pending.clear();
                for (ItemFacts& f : s.facts)
                    ForgetItem(f);
            }
        return;
    }
    for (Snapshot& s : gSnapshots) {
        if (!Watched(s) || s.wd != ev.wd)
            continue;
        if (ev.mask & kFolderGoneEvents) {
            if (ev.mask & IN_IGNORED) { // the kernel ended the watch
                gWatchUsers.erase(s.wd);
                s.wd = -1;
            }
            s.gone = true;
            continue;
        }
        if (ev.len == 0 || ev.name[0] == '\0')
            continue; // the folder's own attributes
        std::string name(ev.name);
        if (IsSidecarName(name)) {
            if (ev.mask & kListingEvents)
                s.stale = true;
            if (ItemFacts* f = FactsNamed(s, name.substr(2)))
                f->sidecarKnown = false;
            continue;
        }
        ItemFacts* f = FactsNamed(s, name);
        if (ev.mask & kListingEvents) {
            s.stale = true;
            if (f)
                ForgetItem(*f);
            if (ev.mask & (IN_DELETE | IN_MOVED_FROM))
                s.pending.erase(name);
            else
                s.pending[name] = Writer::Unknown;
            continue;
        }
        Writer* writer = f ? &f->writer : nullptr;
        if (!f) {
            auto p = s.pending.find(name);
            if (p == s.pending.end())
                continue;
            writer = &p->second;
        } else {
            f->statKnown = false;
        }
        if (ev.mask & IN_MODIFY)
            *writer = Writer::Unknown;
        // Closed after writing: the writer may open it again for its next
        // chunk, so the next look decides (the stability rule).
        if (ev.mask & IN_CLOSE_WRITE)
            *writer = Writer::Unknown;
    }
}

// Reads what the watches reported since the last look.
void DrainEvents()
{
    if (gNotifyFd < 0)
        return;
    alignas(inotify_event) static char buffer[16384];
    for (;;) {
        ssize_t n = ::read(gNotifyFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
            Dispatch(*ev);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
}

// ---- Snapshots --------------------------------------------------------------

bool StatFolder(int dirfd, const char* path, int flags, FolderState& out, bool* isDir = nullptr)
{
    struct statx sx {};
    if (dirfd == AT_FDCWD && flags == 0) {
        if (StatPathInThisCall(path, true, sx) != 0)
            return false;
    } else if (::statx(dirfd, path, flags, STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME, &sx) != 0) {
        return false;
    }
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.ino = static_cast<ino_t>(sx.stx_ino);
    out.btimeNs = (sx.stx_mask & STATX_BTIME) ? Nanos(sx.stx_btime) : 0;
    out.mtimeNs = Nanos(sx.stx_mtime);
    if (isDir)
        *isDir = S_ISDIR(sx.stx_mode);
    return true;
}

bool SameFolder(const FolderState& a, const FolderState& b)
{
    return a.dev == b.dev && a.ino == b.ino && a.btimeNs == b.btimeNs;
}

bool Trusted(const Snapshot& s, const FolderState& now)
{
    return !s.stale && SameFolder(s.state, now) && s.state.mtimeNs == now.mtimeNs
        && s.takenNs - s.state.mtimeNs > s.granularityNs;
}

// Reads the folder's listing through its descriptor; what is known of items
// that are listed again is kept with them.
bool ReadListing(Snapshot& s, const FolderState& state)
{
    if (::lseek(s.fd, 0, SEEK_SET) != 0)
        return false;
    ++gCounters.directoryReads;
    s.state = state; // taken before the read: a change during it shows next time
    s.takenNs = WallNanos();
    std::vector<SnapEntry> entries;
    entries.reserve(s.entries.size());
    std::vector<std::string> sidecars;
    alignas(dirent64) static char buffer[65536];
    for (;;) {
        ssize_t n = ::getdents64(s.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            const char* raw = d->d_name;
            if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
                continue;
            std::string name = raw;
            if (IsSidecarName(name)) {
                sidecars.push_back(name.substr(2));
                continue;
            }
            SnapEntry entry;
            entry.isDir = d->d_type == DT_DIR;
            if (d->d_type == DT_UNKNOWN) {
                struct stat st {};
                entry.isDir = ::fstatat(s.fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            entry.shortName = ShortMacNameOf(name);
            entry.sortKey = SortKeyOf(name);
            entry.diskName = std::move(name);
            entries.push_back(std::move(entry));
        }
    }
    std::vector<std::uint32_t> order(entries.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return ListedBefore(entries[a], entries[b]); });
    std::vector<SnapEntry> sorted;
    sorted.reserve(entries.size());
    for (std::uint32_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
    if (!sidecars.empty()) {
        std::sort(sidecars.begin(), sidecars.end());
        for (SnapEntry& e : entries)
            e.hasSidecar = std::binary_search(sidecars.begin(), sidecars.end(), e.diskName);
    }
    // Both lists are in the same order: one pass carries the facts over.
    std::vector<ItemFacts> facts;
    if (!s.facts.empty() || !s.pending.empty())
        facts.resize(entries.size());
    std::size_t old = 0;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const SnapEntry& e = entries[i];
        while (old < s.entries.size() && ListedBefore(s.entries[old], e))
            ++old;
        if (old < s.facts.size() && s.entries[old].diskName == e.diskName && s.entries[old].isDir == e.isDir)
            facts[i] = s.facts[old];
        if (!s.pending.empty()) {
            auto p = s.pending.find(e.diskName);
            if (p != s.pending.end())
                facts[i].writer = p->second;
        }
    }
    s.pending.clear();
    s.entries = std::move(entries);
    s.facts = std::move(facts);
    s.stale = false;
    s.foldersRegistered = false;
    return true;
}

void ReleaseAndErase(std::list<Snapshot>::iterator it)
{
    Release(*it);
    gSnapshots.erase(it);
}

// The folder's snapshot, its listing read again when it cannot be trusted
// (or `fresh`).
Snapshot* SnapshotOf(const std::string& folder, OSErr& err, bool fresh = false)
{
    auto it = std::find_if(gSnapshots.begin(), gSnapshots.end(), [&](const Snapshot& s) { return s.folder == folder; });
    if (it != gSnapshots.end() && !it->gone) {
        if (it->madeByCount)
            it->madeByCount = false;
        else
            Watch(*it); // before the stat: a change after it is reported
    }
    ++gCounters.folderStats;
    FolderState state;
    bool isDir = false;
    if (!StatFolder(AT_FDCWD, folder.c_str(), 0, state, &isDir) || !isDir) {
        if (it != gSnapshots.end())
            ReleaseAndErase(it);
        err = dirNFErr;
        return nullptr;
    }
    DrainEvents();
    if (it != gSnapshots.end()) {
        if (!it->gone && SameFolder(it->state, state)) {
            if ((fresh || !Trusted(*it, state)) && !ReadListing(*it, state)) {
                err = ErrnoToOSErr(errno);
                ReleaseAndErase(it);
                return nullptr;
            }
            gSnapshots.splice(gSnapshots.begin(), gSnapshots, it);
            err = noErr;
            return &gSnapshots.front();
        }
        ReleaseAndErase(it);
    }
    Snapshot s;
    s.folder = folder;
    s.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.fd < 0) {
        err = ErrnoToOSErr(errno);
        if (err == fnfErr)
            err = dirNFErr;
        return nullptr;
    }
    MountedVolume volume;
    bool known = VolumeOfPath(folder, volume);
    s.granularityNs = 1000000LL * (known ? volume.timestampGranularityMs : 2000);
    // Network volumes change without this kernel knowing; FUSE file systems
    // other than local block devices may be network ones.
    s.watchable = known && !volume.remote && (volume.fsType.rfind("fuse.", 0) != 0);
    // Watched from its second look on (a folder looked at again is polled):
    // a watch costs the kernel a pass over the folder's entries.
    FolderState opened;
    if (!StatFolder(s.fd, "", AT_EMPTY_PATH, opened) || !ReadListing(s, opened)) {
        err = ErrnoToOSErr(errno);
        Release(s);
        return nullptr;
    }
    gSnapshots.push_front(std::move(s));
    if (gSnapshots.size() > kMaxSnapshots)
        ReleaseAndErase(std::prev(gSnapshots.end()));
    err = noErr;
    return &gSnapshots.front();
}

// A walk's first read: the sub-folders' ids learnt with the listing are
// learnt again when the registry changed since (here, or in its file).
void CheckFolderIds(Snapshot& s)
{
    if (s.foldersRegistered && s.hasFolderIds && s.idsGeneration != IdentityRegistryGeneration(true))
        s.foldersRegistered = false;
}

// The snapshot a read by index uses. Later reads of a walk use it as the
// walk's first read left it; the first read checks the folder where it was
// (one stat), and finds it by its id only when it is not there.
Snapshot* WalkSnapshot(SInt16 vRefNum, SInt32 folderID, SInt32 index, bool fresh, OSErr& err)
{
    const auto now = std::chrono::steady_clock::now();
    auto it = std::find_if(gSnapshots.begin(), gSnapshots.end(),
                           [&](const Snapshot& s) { return s.vRefNum == vRefNum && s.dirID == folderID; });
    if (it != gSnapshots.end() && !fresh && index != 1 && now - it->checked < kWalkTime) {
        if (index != it->lastIndex + 1 && Watched(*it))
            DrainEvents(); // a read out of order: the caller may have changed something
        if (!it->stale && !it->gone) {
            // Kept as the most recently used: a walk that goes down into its
            // sub-folders between reads must not lose its own listing to them.
            gSnapshots.splice(gSnapshots.begin(), gSnapshots, it);
            err = noErr;
            return &gSnapshots.front();
        }
    }
    if (it != gSnapshots.end()) {
        FolderState state;
        bool isDir = false;
        if (it->madeByCount)
            it->madeByCount = false; // the count and this read are one look
        else if (!it->gone)
            Watch(*it); // before the stat: a change after it is reported
        ++gCounters.folderStats;
        if (!it->gone && StatFolder(AT_FDCWD, it->folder.c_str(), 0, state, &isDir) && isDir
            && SameFolder(it->state, state)) {
            DrainEvents();
            if (!it->gone) {
                if (!(fresh || !Trusted(*it, state)) || ReadListing(*it, state)) {
                    it->checked = now;
                    CheckFolderIds(*it);
                    gSnapshots.splice(gSnapshots.begin(), gSnapshots, it);
                    err = noErr;
                    return &gSnapshots.front();
                }
            }
        }
        ReleaseAndErase(it);
    }
    std::string folder;
    err = PathOfDirID(vRefNum, folderID, folder);
    if (err != noErr)
        return nullptr;
    Snapshot* s = SnapshotOf(folder, err, fresh);
    if (!s)
        return nullptr;
    s->vRefNum = vRefNum;
    s->dirID = folderID;
    s->checked = now;
    CheckFolderIds(*s);
    return s;
}

UInt16 ValenceOfSnapshot(const Snapshot& s)
{
    return static_cast<UInt16>(std::min<std::size_t>(s.entries.size(), 0xFFFF));
}

// Items a folder holds: its snapshot's size when one can be trusted, else a
// count. A snapshot the count cannot trust is read again by the next walk,
// even one that goes on where the last walk stopped: the caller counts, then
// reads the items the count found. Where the folder itself is counted
// (`forWalk`) a walk of it usually follows: its listing is read into a
// snapshot, which the walk then uses, instead of being read twice; the
// snapshot is known by the folder's id (`vRefNum`, `dirID`), so that the
// walk's first read finds it without looking the id up again.
UInt16 ValenceOf(const std::string& folder, const FolderState& state, bool forWalk, SInt16 vRefNum = 0,
                 SInt32 dirID = 0)
{
    for (Snapshot& s : gSnapshots) {
        if (s.folder != folder)
            continue;
        if (Trusted(s, state))
            return ValenceOfSnapshot(s);
        s.stale = true;
        break;
    }
    if (forWalk) {
        const bool known = std::any_of(gSnapshots.begin(), gSnapshots.end(), [&](const Snapshot& s) { return s.folder == folder; });
        OSErr err = noErr;
        if (Snapshot* s = SnapshotOf(folder, err)) {
            if (!known)
                s->madeByCount = true;
            if (s->dirID == 0 && dirID != 0) {
                s->vRefNum = vRefNum;
                s->dirID = dirID;
            }
            return ValenceOfSnapshot(*s);
        }
        return 0;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    ++gCounters.directoryReads;
    std::size_t count = 0;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && !IsSidecarName(name))
            ++count;
    }
    ::closedir(dir);
    return static_cast<UInt16>(std::min<std::size_t>(count, 0xFFFF));
}

// ---- Items ------------------------------------------------------------------

unsigned int StatMaskFor(CatInfoParts parts)
{
    unsigned int mask = STATX_TYPE | STATX_NLINK;
    if (parts & kCatInfoStat)
        mask |= STATX_MODE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_BTIME;
    if (parts & kCatInfoFileOpen)
        mask |= STATX_CTIME;
    return mask;
}

void FillItemStat(const struct statx& sx, unsigned int mask, ItemStat& out)
{
    out.asked = mask;
    out.mode = sx.stx_mode;
    out.nlink = sx.stx_nlink;
    out.ino = sx.stx_ino;
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.size = sx.stx_size;
    out.blocks = sx.stx_blocks;
    out.mtimeNs = Nanos(sx.stx_mtime);
    out.ctimeNs = Nanos(sx.stx_ctime);
    out.btimeNs = (sx.stx_mask & STATX_BTIME) ? Nanos(sx.stx_btime) : 0;
    out.mtimeSec = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    out.createdSec = (sx.stx_mask & STATX_BTIME) ? static_cast<std::time_t>(sx.stx_btime.tv_sec) : out.mtimeSec;
}

// 0 or an errno.
int StatItem(int dirfd, const char* name, unsigned int mask, ItemStat& out)
{
    ++gCounters.itemStats;
    struct statx sx {};
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return errno;
    FillItemStat(sx, mask, out);
    return 0;
}

// The same for an item by its path, as the call saw it first.
int StatItemAt(const std::string& path, unsigned int mask, ItemStat& out)
{
    ++gCounters.itemStats;
    struct statx sx {};
    if (int error = StatPathInThisCall(path, false, sx))
        return error;
    FillItemStat(sx, mask, out);
    return 0;
}

// Finder info, the creation date set through the layer and the resource
// fork's length, from one read of the sidecar where it can be parsed.
void ReadSidecarFacts(const std::string& path, SidecarFacts& out)
{
    ++gCounters.sidecarReads;
    out = SidecarFacts();
    AppleDouble sidecar;
    const OSErr err = ReadSidecarOf(path, sidecar);
    if (err == noErr) {
        sidecar.GetFinderInfo(out.finder);
        if (const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID))
            out.resourceLength = static_cast<SInt32>(std::min<std::size_t>(fork->size(), 0x7FFFFFFF));
        AppleDouble::FileDates dates;
        if (sidecar.GetFileDates(dates)) {
            out.created = MacFromAppleDoubleDate(dates.creation);
            out.hasCreated = true;
        }
        return;
    }
    // Without a sidecar the item has nothing more to tell: its dates are the
    // file system's.
    if (err == fnfErr)
        return;
    // Not parsed whole (too large, malformed, gone): what the entry reads give.
    ReadFinderInfoBytes(path, out.finder);
    out.hasCreated = GetItemCreationDate(path, &out.created) == noErr;
}

// Whether a writer holds the file open. A lease probe is made only where the
// answer can be yes: the file changed a moment ago or since the last look,
// or was being written then. In a watched folder an answer holds until an
// event says the file was written to (or closed after writing).
template <typename PathOf>
bool IsBeingWritten(const PathOf& path, const ItemStat& st, ItemFacts& f, bool watched)
{
    const bool changed = f.looked && f.lastCtimeNs != st.ctimeNs;
    f.looked = true;
    f.lastCtimeNs = st.ctimeNs;
    if (watched && (f.writer == Writer::Holds || f.writer == Writer::None))
        return f.writer == Writer::Holds;
    const bool recent = WallNanos() - st.ctimeNs < gRecentChangeNs; // a time ahead of ours counts as recent
    const bool wasWritten = f.writer == Writer::Holds || f.writer == Writer::Recent;
    if (!recent && !changed && !wasWritten) {
        f.writer = Writer::None;
        return false;
    }
    ++gCounters.writerProbes;
    switch (AskFileWriter(path())) {
    case FileWriterAnswer::NotWritten:
        f.writer = Writer::None;
        return false;
    case FileWriterAnswer::WriterHoldsIt:
        f.writer = Writer::Holds;
        return true;
    case FileWriterAnswer::ChangedRecently:
        f.writer = Writer::Recent;
        return true;
    }
    return false;
}

SInt32 FileNumberOf(const ItemStat& st)
{
    UInt64 mix = st.ino ^ (UInt64(st.dev) << 29) ^ (st.ino >> 30);
    return kFirstFileNumber | static_cast<SInt32>(mix & 0x3FFFFFFF);
}

void CopyName(const std::string& macName, StringPtr out)
{
    if (!out)
        return;
    std::size_t n = std::min<std::size_t>(macName.size(), 63);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, macName.data(), n);
}

// Everything a record is filled from; parts not asked for are absent.
struct ItemView {
    bool isDir { false };
    bool dotFile { false };
    const ItemStat* st { nullptr };        // with kCatInfoStat or kCatInfoFileOpen
    const SidecarFacts* sidecar { nullptr }; // null: the item has none
    SInt32 folderID { 0 };                 // a folder's own id
    UInt16 valence { 0 };
    bool beingWritten { false };
};

void FillRecord(CInfoPBRec& pb, CatInfoParts parts, SInt16 vRefNum, SInt32 parentDirID, const std::string& macName,
                bool writeName, const ItemView& item)
{
    StringPtr namePtr = pb.hFileInfo.ioNamePtr;
    SInt32 index = pb.hFileInfo.ioFDirIndex;
    pb = CInfoPBRec();
    pb.hFileInfo.ioNamePtr = namePtr;
    pb.hFileInfo.ioFDirIndex = index;
    pb.hFileInfo.ioVRefNum = vRefNum;
    if (writeName)
        CopyName(macName, namePtr);

    static const unsigned char kNoFinderInfo[32] = {};
    const unsigned char* finder = item.sidecar && (parts & kCatInfoFinderInfo) ? item.sidecar->finder : kNoFinderInfo;
    const bool withStat = (parts & kCatInfoStat) && item.st;
    UInt32 created = 0, modified = 0;
    if (withStat) {
        created = static_cast<UInt32>(item.sidecar && item.sidecar->hasCreated ? item.sidecar->created
                                                                               : UnixTimeToMacSeconds(item.st->createdSec));
        modified = static_cast<UInt32>(UnixTimeToMacSeconds(item.st->mtimeSec));
    }

    if (item.isDir) {
        DirInfo& d = pb.dirInfo;
        d.ioFlAttrib = kioFlAttribDirMask;
        d.ioDrDirID = item.folderID;
        d.ioDrParID = parentDirID;
        d.ioDrUsrWds.frRect = Rect { static_cast<SInt16>(ReadBE16(finder)), static_cast<SInt16>(ReadBE16(finder + 2)),
                                     static_cast<SInt16>(ReadBE16(finder + 4)), static_cast<SInt16>(ReadBE16(finder + 6)) };
        d.ioDrUsrWds.frFlags = ReadBE16(finder + 8);
        d.ioDrUsrWds.frLocation = Point { static_cast<SInt16>(ReadBE16(finder + 10)), static_cast<SInt16>(ReadBE16(finder + 12)) };
        d.ioDrUsrWds.frView = static_cast<SInt16>(ReadBE16(finder + 14));
        d.ioDrFndrInfo.frScroll = Point { static_cast<SInt16>(ReadBE16(finder + 16)), static_cast<SInt16>(ReadBE16(finder + 18)) };
        d.ioDrFndrInfo.frOpenChain = static_cast<SInt32>(ReadBE32(finder + 20));
        d.ioDrFndrInfo.frScript = static_cast<SInt8>(finder[24]);
        d.ioDrFndrInfo.frXFlags = static_cast<SInt8>(finder[25]);
        d.ioDrFndrInfo.frComment = static_cast<SInt16>(ReadBE16(finder + 26));
        d.ioDrFndrInfo.frPutAway = static_cast<SInt32>(ReadBE32(finder + 28));
        if (item.dotFile)
            d.ioDrUsrWds.frFlags |= kIsInvisible;
        if (withStat) {
            d.ioDrNmFls = item.valence;
            d.ioDrCrDat = created;
            d.ioDrMdDat = modified;
        }
        return;
    }
    HFileInfo& f = pb.hFileInfo;
    SInt8 attrib = 0;
    if (withStat && !(item.st->mode & S_IWUSR))
        attrib |= kioFlAttribLockedMask;
    if (item.beingWritten)
        attrib |= kioFlAttribFileOpenMask;
    f.ioFlAttrib = attrib;
    f.ioFlParID = parentDirID;
    if (withStat) {
        f.ioDirID = FileNumberOf(*item.st);
        f.ioFlLgLen = static_cast<SInt32>(std::min<UInt64>(item.st->size, 0x7FFFFFFF));
        f.ioFlPyLen = static_cast<SInt32>(std::min<UInt64>(item.st->blocks * 512, 0x7FFFFFFF));
        if (item.sidecar) {
            f.ioFlRLgLen = item.sidecar->resourceLength; // the resource fork lives in the sidecar
            f.ioFlRPyLen = f.ioFlRLgLen;
        }
        f.ioFlCrDat = created;
        f.ioFlMdDat = modified;
    }
    f.ioFlFndrInfo.fdType = ReadBE32(finder);
    f.ioFlFndrInfo.fdCreator = ReadBE32(finder + 4);
    f.ioFlFndrInfo.fdFlags = ReadBE16(finder + 8);
    f.ioFlFndrInfo.fdLocation = Point { static_cast<SInt16>(ReadBE16(finder + 10)), static_cast<SInt16>(ReadBE16(finder + 12)) };
    f.ioFlFndrInfo.fdFldr = static_cast<SInt16>(ReadBE16(finder + 14));
    f.ioFlXFndrInfo.fdIconID = static_cast<SInt16>(ReadBE16(finder + 16));
    for (int k = 0; k < 3; ++k)
        f.ioFlXFndrInfo.fdReserved[k] = static_cast<SInt16>(ReadBE16(finder + 18 + 2 * k));
    f.ioFlXFndrInfo.fdScript = static_cast<SInt8>(finder[24]);
    f.ioFlXFndrInfo.fdXFlags = static_cast<SInt8>(finder[25]);
    f.ioFlXFndrInfo.fdComment = static_cast<SInt16>(ReadBE16(finder + 26));
    f.ioFlXFndrInfo.fdPutAway = static_cast<SInt32>(ReadBE32(finder + 28));
    if (item.dotFile)
        f.ioFlFndrInfo.fdFlags |= kIsInvisible;
}

FolderState FolderStateOf(const ItemStat& st)
{
    return FolderState { st.dev, static_cast<ino_t>(st.ino), st.btimeNs, st.mtimeNs };
}

// Fills the record for the item at `path` (a read by name, or of a folder
// itself). A missing item gives fnfErr.
OSErr FillByPath(const std::string& path, const std::string& diskName, SInt16 vRefNum, SInt32 parentDirID,
                 const std::string& macName, bool writeName, CatInfoParts parts, CInfoPBRec& pb)
{
    ItemStat st;
    if (int error = StatItemAt(path, StatMaskFor(parts | kCatInfoStat), st))
        return ErrnoToOSErr(error); // ENOENT gives fnfErr
    ItemView item;
    item.isDir = S_ISDIR(st.mode);
    item.dotFile = !diskName.empty() && diskName[0] == '.';
    item.st = &st;
    SidecarFacts sidecar;
    if (!diskName.empty() && (parts & (kCatInfoFinderInfo | kCatInfoStat))) {
        ReadSidecarFacts(path, sidecar); // all zero without a sidecar
        item.sidecar = &sidecar;
    }
    if (item.isDir) {
        if (OSErr err = DirIDOfPath(path, nullptr, &item.folderID))
            return err;
        if (parts & kCatInfoValence)
            item.valence = ValenceOf(path, FolderStateOf(st), true, vRefNum, item.folderID);
    } else if ((parts & kCatInfoFileOpen) && S_ISREG(st.mode)) {
        ++gCounters.writerProbes;
        item.beingWritten = IsFileBeingWritten(path);
    }
    FillRecord(pb, parts, vRefNum, parentDirID, macName, writeName, item);
    return noErr;
}

// Fills the record for a listed item: from the listing alone where the parts
// allow, else with what is known of it or read now. A listed name that has
// vanished gives fnfErr.
OSErr FillByIndex(Snapshot& s, std::size_t at, SInt16 vRefNum, SInt32 folderID, CatInfoParts parts, CInfoPBRec& pb)
{
    const bool watched = Watched(s);
    const SnapEntry& e = s.entries[at];
    if (s.facts.empty())
        s.facts.resize(s.entries.size());
    ItemFacts& f = s.facts[at];
    ItemView item;
    item.isDir = e.isDir;
    item.dotFile = e.diskName[0] == '.';
    ItemStat fresh;
    if (parts & (kCatInfoStat | kCatInfoFileOpen)) {
        const unsigned int mask = StatMaskFor(parts);
        // A file with other links can change through them unseen by this watch.
        if (watched && f.statKnown && (f.st.asked & mask) == mask && f.st.nlink == 1 && !S_ISDIR(f.st.mode)) {
            item.st = &f.st;
        } else {
            if (int error = StatItem(s.fd, e.diskName.c_str(), mask, fresh))
                return ErrnoToOSErr(error);
            item.st = &fresh;
            if (watched && !S_ISDIR(fresh.mode)) { // a sub-folder's own changes are not reported here
                f.st = fresh;
                f.statKnown = true;
                item.st = &f.st;
            }
        }
        item.isDir = S_ISDIR(item.st->mode);
    }
    std::string path;
    auto itemPath = [&]() -> const std::string& {
        if (path.empty())
            path = JoinPath(s.folder, e.diskName);
        return path;
    };
    SidecarFacts sidecar;
    if (e.hasSidecar && (parts & (kCatInfoFinderInfo | kCatInfoStat))) {
        if (watched && f.sidecarKnown) {
            item.sidecar = &f.sidecar;
        } else {
            ReadSidecarFacts(itemPath(), sidecar);
            item.sidecar = &sidecar;
            if (watched) {
                f.sidecar = sidecar;
                f.sidecarKnown = true;
            }
        }
    }
    if (item.isDir) {
        if (e.dirID != 0 && e.isDir && s.idsGeneration == IdentityRegistryGeneration(false))
            item.folderID = e.dirID;
        else if (OSErr err = DirIDOfPath(itemPath(), nullptr, &item.folderID))
            return err;
        if (parts & kCatInfoValence)
            item.valence = ValenceOf(itemPath(), FolderStateOf(*item.st), false);
    } else if ((parts & kCatInfoFileOpen) && S_ISREG(item.st->mode)) {
        item.beingWritten = IsBeingWritten(itemPath, *item.st, f, watched);
    }
    FillRecord(pb, parts, vRefNum, folderID, e.shortName, true, item);
    return noErr;
}

// The folder a directory id names, with its own parent and names.
OSErr FolderItself(SInt16 vRefNum, SInt32 dirID, ResolvedItem& item)
{
    return ResolveSpec(vRefNum, dirID == 0 ? fsRtDirID : dirID, "", item);
}

} // namespace

OSErr FindChildDiskName(const std::string& folderPath, std::string_view macName, std::string& diskName)
{
    if (macName.empty())
        return bdNamErr;
    FilesReadScope scope;
    std::string candidate = MacNameToDiskName(macName);
    if (IsSidecarName(candidate))
        return fnfErr;
    struct stat st {};
    if (candidate != "." && candidate != "..") {
        const std::string path = JoinPath(folderPath, candidate);
        if (WalkFoundItem(path)) {
            diskName = candidate;
            return noErr;
        }
        if (::lstat(path.c_str(), &st) == 0) {
            NoteWalkFoundItem(path);
            diskName = candidate;
            return noErr;
        }
    }
    bool plain = !IsShortNameForm(macName)
        && std::none_of(macName.begin(), macName.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (plain)
        return fnfErr; // an ASCII name is its own disk name
    for (int attempt = 0; attempt < 2; ++attempt) {
        OSErr err;
        Snapshot* snap = SnapshotOf(folderPath, err, attempt > 0);
        if (!snap)
            return err;
        bool vanished = false;
        for (const SnapEntry& e : snap->entries) {
            if (e.shortName != macName)
                continue;
            if (::lstat(JoinPath(folderPath, e.diskName).c_str(), &st) == 0) {
                diskName = e.diskName;
                return noErr;
            }
            vanished = true;
        }
        if (!vanished)
            return fnfErr;
    }
    return fnfErr;
}

OSErr PBGetCatInfoPartsSync(CInfoPBPtr paramBlock, CatInfoParts parts)
{
    if (!paramBlock)
        return paramErr;
    FilesReadScope scope;
    if (parts & kCatInfoValence)
        parts |= kCatInfoItemStat; // the count is trusted by the folder's stat
    CInfoPBRec& pb = *paramBlock;
    SInt16 vRefNum = pb.hFileInfo.ioVRefNum;
    SInt32 dirID = pb.hFileInfo.ioDirID;
    SInt32 index = pb.hFileInfo.ioFDirIndex;
    StringPtr namePtr = pb.hFileInfo.ioNamePtr;
    OSErr err = noErr;

    if (index > 0) {
        SInt32 folderID = dirID == 0 ? fsRtDirID : dirID;
        for (int attempt = 0; attempt < 2; ++attempt) {
            Snapshot* snap = WalkSnapshot(vRefNum, folderID, index, attempt > 0, err);
            if (!snap)
                break;
            snap->lastIndex = index;
            if (static_cast<std::size_t>(index) > snap->entries.size()) {
                err = fnfErr;
                break;
            }
            if (!snap->foldersRegistered) {
                // Ids for every sub-folder of the listing in one registry
                // write, kept with the listing while the registry holds them.
                std::vector<std::string> folders;
                for (const SnapEntry& e : snap->entries)
                    if (e.isDir)
                        folders.push_back(JoinPath(snap->folder, e.diskName));
                std::vector<SInt32> ids;
                if (!folders.empty())
                    RegisterFolders(folders, ids);
                std::size_t next = 0;
                for (SnapEntry& e : snap->entries)
                    if (e.isDir)
                        e.dirID = next < ids.size() ? ids[next++] : 0;
                snap->hasFolderIds = !folders.empty();
                snap->idsGeneration = IdentityRegistryGeneration(false);
                snap->foldersRegistered = true;
            }
            err = FillByIndex(*snap, static_cast<std::size_t>(index - 1), vRefNum, folderID, parts, pb);
            if (err != fnfErr)
                break; // a vanished name reads the folder again
        }
    } else if (index == 0 && namePtr && namePtr[0] > 0) {
        ResolvedItem item;
        err = ResolveMacPathName(vRefNum, dirID, std::string_view(reinterpret_cast<const char*>(namePtr + 1), namePtr[0]), item);
        if (err == noErr)
            err = FillByPath(item.path, item.diskName, item.vRefNum, item.parentDirID, item.macName, false, parts, pb);
    } else {
        ResolvedItem item;
        err = FolderItself(vRefNum, dirID, item);
        if (err == noErr)
            err = FillByPath(item.path, item.diskName, item.vRefNum, item.parentDirID, item.macName, true, parts, pb);
        if (err == fnfErr)
            err = dirNFErr;
    }
    if (err != noErr) {
        pb.hFileInfo.ioNamePtr = namePtr;
        pb.hFileInfo.ioFDirIndex = index;
    }
    pb.hFileInfo.ioResult = err;
    return err;
}

OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock)
{
    return PBGetCatInfoPartsSync(paramBlock, kCatInfoEverything);
}

bool IsInvisibleItemAtPath(const std::string& path)
{
    std::string name = LastPathComponent(path);
    if (!name.empty() && name[0] == '.')
        return true;
    unsigned char finder[32] = {};
    if (ReadFinderInfoBytes(path, finder) != noErr)
        return false;
    return (ReadBE16(finder + 8) & kIsInvisible) != 0;
}

void DropCatalogSnapshot(const std::string& folderPath)
{
    std::lock_guard guard(FilesLayerMutex());
    ForgetWalkItems();
    for (auto it = gSnapshots.begin(); it != gSnapshots.end();) {
        auto next = std::next(it);
        if (it->folder == folderPath) {
            if (Watched(*it))
                it->stale = true; // the events tell which items changed
            else
                ReleaseAndErase(it);
        }
        it = next;
    }
}

void DropAllCatalogSnapshots()
{
    std::lock_guard guard(FilesLayerMutex());
    ForgetWalkItems();
    while (!gSnapshots.empty())
        ReleaseAndErase(gSnapshots.begin());
    DrainEvents(); // what was reported for the folders just forgotten
}

unsigned long CatalogDirectoryReadCount()
{
    std::lock_guard guard(FilesLayerMutex());
    return gCounters.directoryReads;
}

CatalogCounters CatalogCountersNow()
{
    std::lock_guard guard(FilesLayerMutex());
    CatalogCounters now = gCounters;
    now.pathStats = PathStatCount();
    return now;
}

void SetCatalogWatchingForTesting(bool watch)
{
    std::lock_guard guard(FilesLayerMutex());
    gWatching = watch;
    while (!gSnapshots.empty())
        ReleaseAndErase(gSnapshots.begin());
}

void SetCatalogRecentChangeWindowForTesting(long milliseconds)
{
    std::lock_guard guard(FilesLayerMutex());
    gRecentChangeNs = static_cast<long long>(milliseconds) * 1000000LL;
}
