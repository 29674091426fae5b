// The identity registry file, one record per line, fields separated by
// blanks, names percent-escaped (bytes up to 0x20, '%' and 0x7F):
//   VORL-X identity registry 1
//   next <next folder id> <next volume number>
//   V <vRefNum> <volume key>
//   D <vRefNum> <dirID> <inode> <birth time, ns> <path below the volume's root>
// Lines that do not parse are skipped; a file without the first line is
// kept aside as "<name>.corrupt-<time>" and the registry starts afresh.
#include "DirectoryIDs.h"

#include "Files.h"
#include "FilesInternal.h"
#include "VolumeWalk.h"
#include "Volumes.h"
#include "base/AtomicFile.h"
#include "system/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>
#include <sstream>

namespace {

constexpr const char* kHeader = "VORL-X identity registry 1";
constexpr SInt32 kFirstDirID = 16;
constexpr SInt32 kFirstFileNumber = 0x40000000; // file numbers of the catalog start here
constexpr SInt16 kFirstVRefNum = -101;
constexpr SInt16 kLastVRefNum = -32000;
constexpr SInt32 kDamageMargin = 1000000;

// A folder of the registry; where inodes are stable it is known by its
// identity (inode and birth time, since inodes are reused at once after a
// delete).
struct DirRecord {
    SInt16 vRefNum { 0 };
    Identity identity;  // empty where inodes are not stable
    std::string rel;    // path below the volume's root, never empty
};

Identity IdentityOfStatx(const struct statx& sx)
{
    Identity identity;
    identity.inode = sx.stx_ino;
    identity.birth = (sx.stx_mask & STATX_BTIME)
        ? UInt64(sx.stx_btime.tv_sec) * 1000000000ull + sx.stx_btime.tv_nsec
        : 0;
    return identity;
}

} // namespace

bool IdentityAt(const std::string& path, Identity& identity)
{
    struct statx sx {};
    if (StatPathInThisCall(path, false, sx) != 0)
        return false;
    identity = IdentityOfStatx(sx);
    return true;
}

namespace {

// A folder's identity (not following a link at the end); false when it is not a folder.
bool FolderAt(const std::string& path, Identity& identity, dev_t* device = nullptr)
{
    struct statx sx {};
    if (StatPathInThisCall(path, false, sx) != 0 || !S_ISDIR(sx.stx_mode))
        return false;
    identity = IdentityOfStatx(sx);
    if (device)
        *device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return true;
}

struct FileStamp {
    bool exists { false };
    dev_t dev { 0 };
    ino_t ino { 0 };
    off_t size { 0 };
    timespec mtime {};
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

struct Registry {
    bool loaded { false };
    std::string file;
    FileStamp stamp;
    SInt32 nextDirID { kFirstDirID };
    SInt16 nextVRefNum { kFirstVRefNum };
    std::map<std::string, SInt16> volumes;
    std::map<SInt32, DirRecord> dirs;
    std::map<std::pair<SInt16, std::string>, SInt32> byPath;
    std::set<std::pair<SInt16, SInt32>> walkMisses; // ids searched for in vain this run
    // Ids given out while the file could not be written (a full disk): they
    // hold for the run and go to the file with its next successful write.
    std::map<SInt32, DirRecord> unsaved;
    bool unwrittenLogged { false };
    std::chrono::steady_clock::time_point lastFailedWrite {};
};

Registry gRegistry;
unsigned long gGeneration = 1;
int gLockDepth = 0;
int gLockFd = -1;

std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

FileStamp StampOf(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtime = st.st_mtim;
    }
    return s;
}

std::string Escape(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool Unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return false;
        out.push_back(static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
        i += 2;
    }
    return true;
}

bool ValidRel(const std::string& rel)
{
    if (rel.empty() || rel.front() == '/' || rel.back() == '/' || rel.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t slash = rel.find('/', start);
        if (slash == std::string::npos)
            slash = rel.size();
        std::string part = rel.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

// Reads the registry text. A damaged file is kept aside for a look and
// whatever records it still holds are kept; since ids it gave out may be
// lost with it, new ids then start well above the ones that remain.
void ParseInto(Registry& r, const std::string& text)
{
    r.volumes.clear();
    r.dirs.clear();
    r.byPath.clear();
    r.nextDirID = kFirstDirID;
    r.nextVRefNum = kFirstVRefNum;
    std::istringstream in(text);
    std::string line;
    bool damaged = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            if (line == kHeader)
                continue;
            damaged = true;
        }
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        bool ok = false;
        if (kind == "next") {
            long d = 0, v = 0;
            if (f >> d >> v && d >= kFirstDirID && d < kFirstFileNumber && v <= kFirstVRefNum && v >= kLastVRefNum) {
                r.nextDirID = static_cast<SInt32>(d);
                r.nextVRefNum = static_cast<SInt16>(v);
                ok = true;
            }
        } else if (kind == "V") {
            long v = 0;
            std::string key, raw;
            if (f >> v >> raw && Unescape(raw, key) && v <= kFirstVRefNum && v >= kLastVRefNum) {
                r.volumes[key] = static_cast<SInt16>(v);
                ok = true;
            }
        } else if (kind == "D") {
            long v = 0, id = 0;
            unsigned long long inode = 0, birth = 0;
            std::string raw, rel;
            if (f >> v >> id >> inode >> birth >> raw && Unescape(raw, rel) && ValidRel(rel) && id >= kFirstDirID
                && id < kFirstFileNumber && v >= -32768 && v <= 32767) {
                r.dirs[static_cast<SInt32>(id)] = DirRecord { static_cast<SInt16>(v), Identity { inode, birth }, rel };
                ok = true;
            }
        }
        damaged |= !ok;
    }
    // Ids only grow, even when the counters line was lost.
    for (auto& [id, rec] : r.dirs) {
        if (id >= r.nextDirID)
            r.nextDirID = id + 1;
        // Two records at one path: the newer one is the folder there now.
        r.byPath[{rec.vRefNum, rec.rel}] = id;
    }
    for (auto& [key, v] : r.volumes)
        if (v <= r.nextVRefNum)
            r.nextVRefNum = static_cast<SInt16>(v - 1);
    if (damaged) {
        r.nextDirID = std::min(r.nextDirID + kDamageMargin, kFirstFileNumber - 1);
        std::string aside = r.file + ".corrupt-" + std::to_string(std::time(nullptr));
        int copied = 0;
        WriteFileAtomically(aside, text.data(), text.size(), 0600, &copied);
        NSLog("identity registry %s damaged: kept as %s", r.file.c_str(), aside.c_str());
    }
}

std::string Serialize(const Registry& r)
{
    std::string out = std::string(kHeader) + "\n";
    out += "next " + std::to_string(r.nextDirID) + " " + std::to_string(r.nextVRefNum) + "\n";
    for (auto& [key, v] : r.volumes)
        out += "V " + std::to_string(v) + " " + Escape(key) + "\n";
    for (auto& [id, rec] : r.dirs)
        out += "D " + std::to_string(rec.vRefNum) + " " + std::to_string(id) + " " + std::to_string(rec.identity.inode) + " "
            + std::to_string(rec.identity.birth) + " "
            + Escape(rec.rel) + "\n";
    return out;
}

bool EnsureFolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentOfPath(path);
    if (!parent.empty() && parent != path && !EnsureFolder(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Puts the ids given out but not yet written back into a registry read again
// from the file (another process wrote it meanwhile). An id that process gave
// to another folder is its; the folder here gets a new id when next asked.
void KeepUnsaved(Registry& r)
{
    for (auto it = r.unsaved.begin(); it != r.unsaved.end();) {
        const SInt32 id = it->first;
        const DirRecord& rec = it->second;
        auto there = r.dirs.find(id);
        if (there != r.dirs.end()) {
            if (there->second.vRefNum != rec.vRefNum || there->second.rel != rec.rel)
                NSLog("identity registry: folder id %d, not yet written, was given to another folder meanwhile", int(id));
            it = r.unsaved.erase(it);
            continue;
        }
        r.dirs[id] = rec;
        r.byPath.emplace(std::make_pair(rec.vRefNum, rec.rel), id);
        if (id >= r.nextDirID)
            r.nextDirID = id + 1;
        ++it;
    }
}

void ReadFileLocked(Registry& r)
{
    FileStamp now = StampOf(r.file);
    if (r.loaded && now == r.stamp)
        return;
    std::ifstream in(r.file, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    ++gGeneration;
    ParseInto(r, text.str());
    KeepUnsaved(r);
    r.stamp = StampOf(r.file);
    r.loaded = true;
}

// Exclusive use of the registry file among processes; nests within one
// process (a relocation may resolve its parent first).
class RegistryLock {
public:
    explicit RegistryLock(bool exclusive)
    {
        if (gLockDepth++ > 0)
            return;
        std::string folder = ParentOfPath(gRegistry.file);
        EnsureFolder(folder);
        gLockFd = ::open((gRegistry.file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (gLockFd >= 0)
            while (::flock(gLockFd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
    }
    ~RegistryLock()
    {
        if (--gLockDepth > 0)
            return;
        if (gLockFd >= 0)
            ::close(gLockFd);
        gLockFd = -1;
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

void PrepareRegistry()
{
    if (gRegistry.file.empty())
        gRegistry.file = IdentityRegistryPath();
}

// Brings the in-memory copy up to date with the file.
void Refresh()
{
    PrepareRegistry();
    // Within one read call the file is looked at once: what another process
    // writes meanwhile is seen by the next call.
    if (gRegistry.loaded && (!CheckNowInThisCall(ScopedCheck::IdentityRegistry) || StampOf(gRegistry.file) == gRegistry.stamp))
        return;
    RegistryLock lock(false);
    ReadFileLocked(gRegistry);
}

// Writes the registry. When it cannot be written (a full disk) the changes
// stay in memory, so that what was given out holds for the run, and go to
// the file with the next write that succeeds; the failure is logged once.
bool Commit()
{
    ++gGeneration;
    std::string text = Serialize(gRegistry);
    int error = 0;
    if (!WriteFileAtomically(gRegistry.file, text.data(), text.size(), 0600, &error)) {
        if (!gRegistry.unwrittenLogged)
            NSLog("identity registry %s not written: %s; ids given out meanwhile hold until it can be written",
                  gRegistry.file.c_str(), std::strerror(error));
        gRegistry.unwrittenLogged = true;
        gRegistry.lastFailedWrite = std::chrono::steady_clock::now();
        return false;
    }
    gRegistry.stamp = StampOf(gRegistry.file);
    gRegistry.unsaved.clear();
    gRegistry.unwrittenLogged = false;
    return true;
}

// Ids given out while the file could not be written are written as soon as
// it can be: tried again now and then while they wait.
void RetryUnsaved()
{
    if (gRegistry.unsaved.empty()
        || std::chrono::steady_clock::now() - gRegistry.lastFailedWrite < std::chrono::seconds(2))
        return;
    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    if (!gRegistry.unsaved.empty())
        Commit();
}

bool ReplacePrefix(SInt16 vRefNum, const std::string& oldRel, const std::string& newRel)
{
    std::vector<SInt32> moved;
    for (auto& [id, rec] : gRegistry.dirs)
        if (rec.vRefNum == vRefNum
            && (rec.rel == oldRel || (rec.rel.size() > oldRel.size() && rec.rel.compare(0, oldRel.size(), oldRel) == 0
                                      && rec.rel[oldRel.size()] == '/')))
            moved.push_back(id);
    for (SInt32 id : moved) {
        DirRecord& rec = gRegistry.dirs[id];
        auto it = gRegistry.byPath.find({vRefNum, rec.rel});
        if (it != gRegistry.byPath.end() && it->second == id)
            gRegistry.byPath.erase(it);
        rec.rel = newRel + rec.rel.substr(oldRel.size());
    }
    for (SInt32 id : moved)
        gRegistry.byPath[{vRefNum, gRegistry.dirs[id].rel}] = id;
    return !moved.empty();
}

bool EraseBelow(SInt16 vRefNum, const std::string& rel, SInt32 keep)
{
    std::size_t before = gRegistry.dirs.size();
    for (auto it = gRegistry.dirs.begin(); it != gRegistry.dirs.end();) {
        const DirRecord& rec = it->second;
        bool below = rec.vRefNum == vRefNum
            && (rec.rel == rel
                || (rec.rel.size() > rel.size() && rec.rel.compare(0, rel.size(), rel) == 0 && rec.rel[rel.size()] == '/'));
        if (below && it->first != keep) {
            auto p = gRegistry.byPath.find({vRefNum, rec.rel});
            if (p != gRegistry.byPath.end() && p->second == it->first)
                gRegistry.byPath.erase(p);
            it = gRegistry.dirs.erase(it);
        } else {
            ++it;
        }
    }
    return gRegistry.dirs.size() != before;
}

bool IsFolderHere(const std::string& path, const MountedVolume& volume, const Identity& remembered)
{
    Identity here;
    if (!FolderAt(path, here))
        return false;
    return !volume.stableInodes || !remembered.Known() || remembered.Same(here);
}

// Looks for a lost folder: by inode (stable file systems) or by name, near
// `start` first (VolumeWalk.h). A folder registered under another id does
// not match.
bool WalkFor(const MountedVolume& volume, const std::string& start, const DirRecord& rec, SInt32 id,
             std::string& foundRel, Identity& found)
{
    const std::string wantedName = LastPathComponent(rec.rel);
    const bool byInode = volume.stableInodes && rec.identity.Known();
    return WalkOutwardFrom(volume.mountPoint, start, kMaxWalkedEntries,
        [&](const std::string& child, const std::string& name, const struct stat& st) {
            if (!S_ISDIR(st.st_mode) || (byInode ? st.st_ino != rec.identity.inode : name != wantedName))
                return false;
            Identity here;
            if (!FolderAt(child, here) || (byInode && !rec.identity.Same(here)))
                return false;
            MountedVolume v;
            std::string rel;
            if (!VolumeOfPath(child, v, &rel) || v.vRefNum != volume.vRefNum)
                return false;
            auto other = gRegistry.byPath.find({volume.vRefNum, rel});
            if (other != gRegistry.byPath.end() && other->second != id
                && gRegistry.dirs.find(other->second) != gRegistry.dirs.end())
                return false;
            foundRel = rel;
            found = here;
            return true;
        });
}

OSErr PathOfDirIDLocked(const MountedVolume& volume, SInt32 dirID, std::string& folderPath, int depth);

// The folder is not where the registry remembers it: look in its remembered
// parent (which may have moved itself), then walk the volume.
OSErr Relocate(const MountedVolume& volume, SInt32 dirID, std::string& folderPath, int depth)
{
    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    auto it = gRegistry.dirs.find(dirID);
    if (it == gRegistry.dirs.end() || it->second.vRefNum != volume.vRefNum)
        return dirNFErr;
    if (IsFolderHere(JoinPath(volume.mountPoint, it->second.rel), volume, it->second.identity)) {
        folderPath = JoinPath(volume.mountPoint, it->second.rel);
        return noErr;
    }
    // The parent first: when it moved, this folder's path moves with it.
    std::string parentRel = ParentOfPath(it->second.rel);
    std::string parentPath = volume.mountPoint;
    if (!parentRel.empty() && depth < 64) {
        auto p = gRegistry.byPath.find({volume.vRefNum, parentRel});
        std::string found;
        if (p != gRegistry.byPath.end() && PathOfDirIDLocked(volume, p->second, found, depth + 1) == noErr)
            parentPath = found;
        else
            parentPath = JoinPath(volume.mountPoint, parentRel);
        it = gRegistry.dirs.find(dirID);
        if (it == gRegistry.dirs.end())
            return dirNFErr;
        if (IsFolderHere(JoinPath(volume.mountPoint, it->second.rel), volume, it->second.identity)) {
            folderPath = JoinPath(volume.mountPoint, it->second.rel);
            return noErr;
        }
    }
    DirRecord rec = it->second;
    // A folder searched for in vain is not searched for again during the run:
    // each look-up of a stale id would cost a walk.
    const std::pair<SInt16, SInt32> key { volume.vRefNum, dirID };
    if (gRegistry.walkMisses.count(key))
        return dirNFErr;
    std::string foundRel;
    Identity foundIdentity;
    if (!WalkFor(volume, DeepestExistingFolder(volume.mountPoint, parentPath), rec, dirID, foundRel, foundIdentity)) {
        gRegistry.walkMisses.insert(key);
        return dirNFErr;
    }
    EraseBelow(volume.vRefNum, foundRel, dirID); // stale records of whatever was there before
    ReplacePrefix(volume.vRefNum, rec.rel, foundRel);
    gRegistry.dirs[dirID].identity = volume.stableInodes ? foundIdentity : Identity();
    Commit();
    folderPath = JoinPath(volume.mountPoint, foundRel);
    return noErr;
}

OSErr PathOfDirIDLocked(const MountedVolume& volume, SInt32 dirID, std::string& folderPath, int depth)
{
    if (dirID == fsRtDirID) {
        folderPath = volume.mountPoint;
        return noErr;
    }
    if (dirID < kFirstDirID || dirID >= kFirstFileNumber)
        return dirNFErr;
    Refresh();
    if (WalkKnownFolderOfDirID(volume.vRefNum, dirID, gGeneration, folderPath))
        return noErr;
    auto it = gRegistry.dirs.find(dirID);
    if (it == gRegistry.dirs.end() || it->second.vRefNum != volume.vRefNum)
        return dirNFErr;
    std::string path = JoinPath(volume.mountPoint, it->second.rel);
    if (IsFolderHere(path, volume, it->second.identity)) {
        if (auto back = gRegistry.byPath.find({ volume.vRefNum, it->second.rel });
            back != gRegistry.byPath.end() && back->second == dirID)
            NoteWalkFolderOfDirID(volume.vRefNum, dirID, gGeneration, path);
        folderPath = path;
        return noErr;
    }
    return Relocate(volume, dirID, folderPath, depth);
}

} // namespace

std::string IdentityRegistryPath()
{
    return DataHome() + "/VORL-X/identity-registry";
}

void ForgetLoadedIdentityRegistryForTesting()
{
    std::lock_guard guard(FilesLayerMutex());
    gRegistry = Registry();
    ++gGeneration;
}

OSErr PathOfDirID(SInt16 vRefNum, SInt32 dirID, std::string& folderPath)
{
    FilesReadScope scope;
    MountedVolume volume;
    if (!VolumeByRefNum(vRefNum, volume))
        return nsvErr;
    return PathOfDirIDLocked(volume, dirID, folderPath, 0);
}

namespace {

// Ids for folders (absolute real paths) on one call; unknown ones are
// registered in a single write. A folder whose path is registered to a
// folder that is gone or elsewhere (another inode) gets a new id.
OSErr IdsOfFolders(const std::vector<std::string>& paths, std::vector<SInt16>* vRefNums, std::vector<SInt32>* ids)
{
    struct Wanted {
        std::size_t index;
        MountedVolume volume;
        std::string rel;
        Identity identity;
    };
    std::vector<Wanted> missing;
    OSErr firstErr = noErr;
    Refresh();
    if (vRefNums)
        vRefNums->assign(paths.size(), 0);
    if (ids)
        ids->assign(paths.size(), 0);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Identity here;
        if (!FolderAt(paths[i], here)) {
            if (firstErr == noErr)
                firstErr = fnfErr;
            continue;
        }
        MountedVolume volume;
        std::string rel;
        if (!VolumeOfPath(paths[i], volume, &rel)) {
            if (firstErr == noErr)
                firstErr = nsvErr;
            continue;
        }
        if (vRefNums)
            (*vRefNums)[i] = volume.vRefNum;
        if (rel.empty()) {
            if (ids)
                (*ids)[i] = fsRtDirID;
            continue;
        }
        auto it = gRegistry.byPath.find({volume.vRefNum, rel});
        if (it != gRegistry.byPath.end()) {
            const DirRecord& rec = gRegistry.dirs[it->second];
            if (!volume.stableInodes || !rec.identity.Known() || rec.identity.Same(here)) {
                if (ids)
                    (*ids)[i] = it->second;
                continue;
            }
            // Another folder stands where this id's folder was: this one
            // is not that folder (the old id looks for its own when asked).
        }
        missing.push_back({i, volume, rel, volume.stableInodes ? here : Identity()});
    }
    if (missing.empty()) {
        RetryUnsaved();
        return firstErr;
    }

    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    bool changed = false;
    std::vector<std::pair<std::size_t, SInt32>> given;
    std::unordered_multimap<UInt64, SInt32> byInode; // made when first needed
    for (const Wanted& w : missing) {
        auto it = gRegistry.byPath.find({w.volume.vRefNum, w.rel});
        if (it != gRegistry.byPath.end()) {
            const DirRecord& rec = gRegistry.dirs[it->second];
            if (!w.identity.Known() || !rec.identity.Known() || rec.identity.Same(w.identity)) {
                given.emplace_back(w.index, it->second); // another process was first
                continue;
            }
        }
        if (w.identity.Known()) {
            // A registered folder that moved here behind the layer's back
            // keeps its id, even when it is seen here before it is asked for.
            if (byInode.empty())
                for (auto& [id, rec] : gRegistry.dirs)
                    if (rec.identity.Known())
                        byInode.emplace(rec.identity.inode, id);
            SInt32 adopted = 0;
            auto [from, to] = byInode.equal_range(w.identity.inode);
            for (auto k = from; k != to && !adopted; ++k) {
                const DirRecord& rec = gRegistry.dirs[k->second];
                if (rec.vRefNum == w.volume.vRefNum && rec.identity.Same(w.identity) && rec.rel != w.rel
                    && !IsFolderHere(JoinPath(w.volume.mountPoint, rec.rel), w.volume, rec.identity))
                    adopted = k->second;
            }
            if (adopted) {
                std::string oldRel = gRegistry.dirs[adopted].rel;
                EraseBelow(w.volume.vRefNum, w.rel, adopted);
                ReplacePrefix(w.volume.vRefNum, oldRel, w.rel);
                given.emplace_back(w.index, adopted);
                changed = true;
                continue;
            }
        }
        if (gRegistry.nextDirID >= kFirstFileNumber) {
            ++gGeneration; // ids given out above stay unwritten
            return dirFulErr;
        }
        SInt32 id = gRegistry.nextDirID++;
        gRegistry.dirs[id] = DirRecord { w.volume.vRefNum, w.identity, w.rel };
        gRegistry.byPath[{w.volume.vRefNum, w.rel}] = id;
        gRegistry.unsaved[id] = gRegistry.dirs[id];
        given.emplace_back(w.index, id);
        changed = true;
    }
    // Not written (a full disk): the ids hold for the run all the same, so
    // that files in these folders can still be opened.
    if (changed)
        Commit();
    if (ids)
        for (auto& [index, id] : given)
            (*ids)[index] = id;
    return firstErr;
}

} // namespace

OSErr DirIDOfPath(const std::string& folderPath, SInt16* vRefNum, SInt32* dirID)
{
    FilesReadScope scope;
    Refresh();
    SInt16 knownVRefNum = 0;
    SInt32 knownDirID = 0;
    if (WalkKnownDirIDOfFolder(folderPath, gGeneration, knownVRefNum, knownDirID)) {
        if (vRefNum)
            *vRefNum = knownVRefNum;
        if (dirID)
            *dirID = knownDirID;
        return noErr;
    }
    std::vector<SInt16> vs;
    std::vector<SInt32> ids;
    OSErr err = IdsOfFolders({folderPath}, &vs, &ids);
    if (err != noErr)
        return err;
    if (vRefNum)
        *vRefNum = vs[0];
    if (dirID)
        *dirID = ids[0];
    return noErr;
}

void RegisterFolders(const std::vector<std::string>& folderPaths)
{
    FilesReadScope scope;
    IdsOfFolders(folderPaths, nullptr, nullptr);
}

void RegisterFolders(const std::vector<std::string>& folderPaths, std::vector<SInt32>& dirIDs)
{
    FilesReadScope scope;
    IdsOfFolders(folderPaths, nullptr, &dirIDs);
}

unsigned long IdentityRegistryGeneration(bool lookAtFile)
{
    FilesReadScope scope;
    if (lookAtFile)
        Refresh();
    return gGeneration;
}

void NoteFolderMoved(const std::string& oldFolderPath, const std::string& newFolderPath)
{
    std::lock_guard guard(FilesLayerMutex());
    MountedVolume from, to;
    std::string oldRel, newRel;
    if (!VolumeOfPath(oldFolderPath, from, &oldRel) || oldRel.empty())
        return;
    Refresh();
    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    bool changed;
    if (!VolumeOfPath(newFolderPath, to, &newRel) || to.vRefNum != from.vRefNum || newRel.empty()) {
        changed = EraseBelow(from.vRefNum, oldRel, 0);
    } else {
        // Nothing can be registered there: the move replaced nothing.
        changed = EraseBelow(to.vRefNum, newRel, 0);
        changed = ReplacePrefix(from.vRefNum, oldRel, newRel) || changed;
    }
    if (changed)
        Commit();
}

void NoteFolderDeleted(const std::string& folderPath)
{
    std::lock_guard guard(FilesLayerMutex());
    MountedVolume volume;
    std::string rel;
    if (!VolumeOfPath(folderPath, volume, &rel) || rel.empty())
        return;
    Refresh();
    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    if (EraseBelow(volume.vRefNum, rel, 0))
        Commit();
}

SInt16 PersistentVRefNumForKey(const std::string& volumeKey)
{
    std::lock_guard guard(FilesLayerMutex());
    Refresh();
    if (auto it = gRegistry.volumes.find(volumeKey); it != gRegistry.volumes.end())
        return it->second;
    RegistryLock lock(true);
    ReadFileLocked(gRegistry);
    if (auto it = gRegistry.volumes.find(volumeKey); it != gRegistry.volumes.end())
        return it->second;
    SInt16 v = gRegistry.nextVRefNum;
    if (v == kUnsetDirID)
        --v; // -9999 means "never set" to the rest of the system
    if (v < kLastVRefNum)
        return 0;
    gRegistry.volumes[volumeKey] = v;
    gRegistry.nextVRefNum = static_cast<SInt16>(v - 1);
    if (Commit())
        return v;
    // A volume's number must not change between runs: none until it is written.
    gRegistry.volumes.erase(volumeKey);
    gRegistry.nextVRefNum = v;
    return 0;
}
