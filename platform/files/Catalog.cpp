#include "Catalog.h"

#include "AppleDouble.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "FinderInfo.h"
#include "MacNames.h"
#include "Sidecar.h"
#include "Volumes.h"
#include "base/MacDates.h"
#include "base/MacRoman.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>

namespace {

constexpr std::size_t kMaxSnapshots = 32;
constexpr SInt32 kFirstFileNumber = 0x40000000;

struct SnapEntry {
    std::string diskName;
    std::string shortName; // the name FSSpecs carry
    std::string sortKey;   // upper-cased MacRoman form of the whole name
    bool isDir { false };
    bool hasSidecar { false }; // the listing held its "._" file
};

struct Snapshot {
    std::string folder;
    std::vector<SnapEntry> entries;
    dev_t dev { 0 };
    ino_t ino { 0 };
    timespec mtime {};
    timespec taken {};
    long long granularityNs { 0 };
    bool foldersRegistered { false };
};

std::list<Snapshot> gSnapshots; // most recently used first
unsigned long gDirectoryReads = 0;

long long Nanos(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool Trusted(const Snapshot& s, const struct stat& st)
{
    return s.dev == st.st_dev && s.ino == st.st_ino && Nanos(s.mtime) == Nanos(st.st_mtim)
        && Nanos(s.taken) - Nanos(s.mtime) > s.granularityNs;
}

std::string SortKeyOf(const std::string& diskName)
{
    std::string key = Utf8ToMacRoman(diskName, '^');
    for (char& c : key)
        c = static_cast<char>(MacRomanUpper(static_cast<unsigned char>(c)));
    return key;
}

// Reads a folder's entries; false when it cannot be opened.
bool ReadEntries(const std::string& folder, std::vector<SnapEntry>& entries)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    ++gDirectoryReads;
    entries.clear();
    std::vector<std::string> sidecars;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (IsSidecarName(name)) {
            sidecars.push_back(name.substr(2));
            continue;
        }
        SnapEntry entry;
        entry.isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            entry.isDir = ::lstat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entry.shortName = ShortMacNameOf(name);
        entry.sortKey = SortKeyOf(name);
        entry.diskName = std::move(name);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const SnapEntry& a, const SnapEntry& b) {
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.diskName < b.diskName;
    });
    if (!sidecars.empty()) {
        std::sort(sidecars.begin(), sidecars.end());
        for (SnapEntry& e : entries)
            e.hasSidecar = std::binary_search(sidecars.begin(), sidecars.end(), e.diskName);
    }
    return true;
}

// The folder's snapshot, read again when it cannot be trusted (or `fresh`).
Snapshot* SnapshotOf(const std::string& folder, OSErr& err, bool fresh = false)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err = dirNFErr;
        return nullptr;
    }
    auto it = std::find_if(gSnapshots.begin(), gSnapshots.end(), [&](const Snapshot& s) { return s.folder == folder; });
    if (it != gSnapshots.end()) {
        if (!fresh && Trusted(*it, st)) {
            gSnapshots.splice(gSnapshots.begin(), gSnapshots, it);
            err = noErr;
            return &gSnapshots.front();
        }
        gSnapshots.erase(it);
    }
    Snapshot s;
    s.folder = folder;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mtime = st.st_mtim; // taken before the read: a change during it shows next time
    ::clock_gettime(CLOCK_REALTIME, &s.taken);
    MountedVolume volume;
    s.granularityNs = 1000000LL * (VolumeOfPath(folder, volume) ? volume.timestampGranularityMs : 2000);
    if (!ReadEntries(folder, s.entries)) {
        err = ErrnoToOSErr(errno);
        if (err == fnfErr)
            err = dirNFErr;
        return nullptr;
    }
    gSnapshots.push_front(std::move(s));
    if (gSnapshots.size() > kMaxSnapshots)
        gSnapshots.pop_back();
    err = noErr;
    return &gSnapshots.front();
}

// Items a folder holds: its snapshot's size when one can be trusted, else a count.
UInt16 ValenceOf(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return 0;
    for (const Snapshot& s : gSnapshots)
        if (s.folder == folder && Trusted(s, st))
            return static_cast<UInt16>(std::min<std::size_t>(s.entries.size(), 0xFFFF));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    ++gDirectoryReads;
    std::size_t count = 0;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && !IsSidecarName(name))
            ++count;
    }
    ::closedir(dir);
    return static_cast<UInt16>(std::min<std::size_t>(count, 0xFFFF));
}

UInt16 BigEndian16(const unsigned char* p)
{
    return static_cast<UInt16>((p[0] << 8) | p[1]);
}

UInt32 BigEndian32(const unsigned char* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

SInt32 FileNumberOf(const struct stat& st)
{
    UInt64 mix = UInt64(st.st_ino) ^ (UInt64(st.st_dev) << 29) ^ (UInt64(st.st_ino) >> 30);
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

// Fills the record for the item at `path`. A missing item gives fnfErr so
// that callers can read the folder again. `noSidecar`: a listing checked in
// this call holds no sidecar of the item, so there is none to read.
OSErr FillInfo(const std::string& path, const std::string& diskName, SInt16 vRefNum, SInt32 parentDirID,
               const std::string& macName, bool writeName, CInfoPBRec& pb, bool noSidecar = false)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return ErrnoToOSErr(errno); // ENOENT gives fnfErr
    struct stat st {};
    st.st_mode = sx.stx_mode;
    st.st_ino = sx.stx_ino;
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    StringPtr namePtr = pb.hFileInfo.ioNamePtr;
    SInt16 index = pb.hFileInfo.ioFDirIndex;
    pb = CInfoPBRec();
    pb.hFileInfo.ioNamePtr = namePtr;
    pb.hFileInfo.ioFDirIndex = index;
    pb.hFileInfo.ioVRefNum = vRefNum;
    if (writeName)
        CopyName(macName, namePtr);

    unsigned char finder[32] = {};
    unsigned long created = UnixTimeToMacSeconds((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec);
    if (!diskName.empty() && !noSidecar) {
        ReadFinderInfoBytes(path, finder); // all zero without a sidecar
        unsigned long set = 0;
        if (GetItemCreationDate(path, &set) == noErr)
            created = set;
    }
    UInt32 modified = static_cast<UInt32>(UnixTimeToMacSeconds(sx.stx_mtime.tv_sec));
    bool dotFile = !diskName.empty() && diskName[0] == '.';

    if (S_ISDIR(st.st_mode)) {
        DirInfo& d = pb.dirInfo;
        d.ioFlAttrib = kioFlAttribDirMask;
        SInt32 id = 0;
        OSErr err = DirIDOfPath(path, nullptr, &id);
        if (err != noErr)
            return err;
        d.ioDrDirID = id;
        d.ioDrParID = parentDirID;
        d.ioDrNmFls = ValenceOf(path);
        d.ioDrUsrWds.frRect = Rect { static_cast<SInt16>(BigEndian16(finder)), static_cast<SInt16>(BigEndian16(finder + 2)),
                                     static_cast<SInt16>(BigEndian16(finder + 4)), static_cast<SInt16>(BigEndian16(finder + 6)) };
        d.ioDrUsrWds.frFlags = BigEndian16(finder + 8);
        d.ioDrUsrWds.frLocation = Point { static_cast<SInt16>(BigEndian16(finder + 10)), static_cast<SInt16>(BigEndian16(finder + 12)) };
        d.ioDrUsrWds.frView = static_cast<SInt16>(BigEndian16(finder + 14));
        d.ioDrFndrInfo.frScroll = Point { static_cast<SInt16>(BigEndian16(finder + 16)), static_cast<SInt16>(BigEndian16(finder + 18)) };
        d.ioDrFndrInfo.frOpenChain = static_cast<SInt32>(BigEndian32(finder + 20));
        d.ioDrFndrInfo.frScript = static_cast<SInt8>(finder[24]);
        d.ioDrFndrInfo.frXFlags = static_cast<SInt8>(finder[25]);
        d.ioDrFndrInfo.frComment = static_cast<SInt16>(BigEndian16(finder + 26));
        d.ioDrFndrInfo.frPutAway = static_cast<SInt32>(BigEndian32(finder + 28));
        if (dotFile)
            d.ioDrUsrWds.frFlags |= kIsInvisible;
        d.ioDrCrDat = static_cast<UInt32>(created);
        d.ioDrMdDat = modified;
        return noErr;
    }
    HFileInfo& f = pb.hFileInfo;
    SInt8 attrib = 0;
    if (!(st.st_mode & S_IWUSR))
        attrib |= kioFlAttribLockedMask;
    if (S_ISREG(st.st_mode) && IsFileBeingWritten(path))
        attrib |= kioFlAttribFileOpenMask;
    f.ioFlAttrib = attrib;
    f.ioDirID = FileNumberOf(st);
    f.ioFlParID = parentDirID;
    f.ioFlLgLen = static_cast<SInt32>(std::min<off_t>(st.st_size, 0x7FFFFFFF));
    f.ioFlPyLen = static_cast<SInt32>(std::min<off_t>(off_t(st.st_blocks) * 512, 0x7FFFFFFF));
    if (!diskName.empty() && !noSidecar) {
        // The resource fork lives in the sidecar.
        AppleDouble sidecar;
        if (ReadSidecarOf(path, sidecar) == noErr)
            if (const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID)) {
                f.ioFlRLgLen = static_cast<SInt32>(std::min<std::size_t>(fork->size(), 0x7FFFFFFF));
                f.ioFlRPyLen = f.ioFlRLgLen;
            }
    }
    f.ioFlFndrInfo.fdType = BigEndian32(finder);
    f.ioFlFndrInfo.fdCreator = BigEndian32(finder + 4);
    f.ioFlFndrInfo.fdFlags = BigEndian16(finder + 8);
    f.ioFlFndrInfo.fdLocation = Point { static_cast<SInt16>(BigEndian16(finder + 10)), static_cast<SInt16>(BigEndian16(finder + 12)) };
    f.ioFlFndrInfo.fdFldr = static_cast<SInt16>(BigEndian16(finder + 14));
    f.ioFlXFndrInfo.fdIconID = static_cast<SInt16>(BigEndian16(finder + 16));
    for (int k = 0; k < 3; ++k)
        f.ioFlXFndrInfo.fdReserved[k] = static_cast<SInt16>(BigEndian16(finder + 18 + 2 * k));
    f.ioFlXFndrInfo.fdScript = static_cast<SInt8>(finder[24]);
    f.ioFlXFndrInfo.fdXFlags = static_cast<SInt8>(finder[25]);
    f.ioFlXFndrInfo.fdComment = static_cast<SInt16>(BigEndian16(finder + 26));
    f.ioFlXFndrInfo.fdPutAway = static_cast<SInt32>(BigEndian32(finder + 28));
    if (dotFile)
        f.ioFlFndrInfo.fdFlags |= kIsInvisible;
    f.ioFlCrDat = static_cast<UInt32>(created);
    f.ioFlMdDat = modified;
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
    std::lock_guard guard(FilesLayerMutex());
    std::string candidate = MacNameToDiskName(macName);
    if (IsSidecarName(candidate))
        return fnfErr;
    struct stat st {};
    if (candidate != "." && candidate != ".." && ::lstat(JoinPath(folderPath, candidate).c_str(), &st) == 0) {
        diskName = candidate;
        return noErr;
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

OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock)
{
    if (!paramBlock)
        return paramErr;
    std::lock_guard guard(FilesLayerMutex());
    CInfoPBRec& pb = *paramBlock;
    SInt16 vRefNum = pb.hFileInfo.ioVRefNum;
    SInt32 dirID = pb.hFileInfo.ioDirID;
    SInt16 index = pb.hFileInfo.ioFDirIndex;
    StringPtr namePtr = pb.hFileInfo.ioNamePtr;
    OSErr err = noErr;

    if (index > 0) {
        std::string folder;
        err = PathOfDirID(vRefNum, dirID == 0 ? fsRtDirID : dirID, folder);
        if (err == noErr) {
            SInt32 folderID = dirID == 0 ? fsRtDirID : dirID;
            for (int attempt = 0; attempt < 2; ++attempt) {
                Snapshot* snap = SnapshotOf(folder, err, attempt > 0);
                if (!snap)
                    break;
                if (static_cast<std::size_t>(index) > snap->entries.size()) {
                    err = fnfErr;
                    break;
                }
                if (!snap->foldersRegistered) {
                    // Ids for every sub-folder of the listing in one registry write.
                    std::vector<std::string> folders;
                    for (const SnapEntry& e : snap->entries)
                        if (e.isDir)
                            folders.push_back(JoinPath(folder, e.diskName));
                    if (!folders.empty())
                        RegisterFolders(folders);
                    snap->foldersRegistered = true;
                }
                SnapEntry entry = snap->entries[index - 1];
                err = FillInfo(JoinPath(folder, entry.diskName), entry.diskName, vRefNum, folderID, entry.shortName,
                               true, pb, !entry.hasSidecar);
                if (err != fnfErr)
                    break; // a vanished name reads the folder again
            }
        }
    } else if (index == 0 && namePtr && namePtr[0] > 0) {
        ResolvedItem item;
        err = ResolveMacPathName(vRefNum, dirID, std::string_view(reinterpret_cast<const char*>(namePtr + 1), namePtr[0]), item);
        if (err == noErr)
            err = FillInfo(item.path, item.diskName, item.vRefNum, item.parentDirID, item.macName, false, pb);
    } else {
        ResolvedItem item;
        err = FolderItself(vRefNum, dirID, item);
        if (err == noErr)
            err = FillInfo(item.path, item.diskName, item.vRefNum, item.parentDirID, item.macName, true, pb);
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

bool IsInvisibleItemAtPath(const std::string& path)
{
    std::string name = LastPathComponent(path);
    if (!name.empty() && name[0] == '.')
        return true;
    unsigned char finder[32] = {};
    if (ReadFinderInfoBytes(path, finder) != noErr)
        return false;
    return (BigEndian16(finder + 8) & kIsInvisible) != 0;
}

void DropCatalogSnapshot(const std::string& folderPath)
{
    std::lock_guard guard(FilesLayerMutex());
    gSnapshots.remove_if([&](const Snapshot& s) { return s.folder == folderPath; });
}

void DropAllCatalogSnapshots()
{
    std::lock_guard guard(FilesLayerMutex());
    gSnapshots.clear();
}

unsigned long CatalogDirectoryReadCount()
{
    std::lock_guard guard(FilesLayerMutex());
    return gDirectoryReads;
}
