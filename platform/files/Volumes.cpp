/*
 * Turns the kernel's mount list into a table of numbered, Mac-named volumes and answers lookups by
 * number, path, index or name. ReadMountInfo parses the lines, BuildTable adds UUIDs and labels,
 * filters and numbers the entries, and CurrentTable rebuilds the cached result when a poll reports
 * a change or the cache was marked invalid. The cache, its descriptor and the test overrides are
 * globals, which the lookups and test seams touch under FilesLayerMutex, handing out copies.
 * PBHGetVInfoSync and PBXGetVolInfoSync pick a volume from such a copy and then ask statvfs for
 * its state.
 */
#include "Volumes.h"

#include "DirectoryIDs.h"
#include "Files.h"
#include "FilesInternal.h"
#include "MacNames.h"
#include "base/MacRoman.h"
#include "base/TextUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace {

// One parsed mountinfo line. The device number stays outside the entry because it serves only to
// find the UUID and label among the /dev/disk links.
struct RawMount {
    MountEntry entry;
    dev_t device { 0 };
    bool hasDevice { false };
};

// The kernel's own file systems and package images are not volumes.
const std::set<std::string> kPseudoTypes = {
    "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
    "mqueue", "hugetlbfs", "pstore", "bpf", "fusectl", "configfs", "autofs", "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs", "selinuxfs", "squashfs", "fuse.portal", "fuse.gvfsd-fuse", "ramfs",
};
const std::set<std::string> kFatTypes = {"vfat", "msdos", "fat", "exfat", "umsdos"};
const std::set<std::string> kNetworkTypes = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};

bool IsKernelMountPoint(const std::string& mp)
{
    // The added slash lets /dev/shm match but not a folder such as /devices.
    for (const char* top : {"/proc", "/sys", "/dev"})
        if (mp == top || mp.rfind(std::string(top) + "/", 0) == 0)
            return true;
    return false;
}

// mountinfo and udev escape characters as "\040" (octal) and "\x20" (hex).
std::string Unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs three characters after the backslash; a shorter or unknown sequence is
        // copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size()) {
            if (s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2]))
                && std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
                i += 3;
                continue;
            }
            // The first digit stops at 3 so that the value fits a byte: \040 gives 0 * 64 + 4 * 8
            // + 0 = 32, a space, and \377 gives 255.
            if (s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' && s[i + 2] <= '7'
                && s[i + 3] >= '0' && s[i + 3] <= '7') {
                out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Block device number -> name of the /dev/disk/by-* link that points at it.
std::map<dev_t, std::string> DiskLinks(const char* folder)
{
    std::map<dev_t, std::string> links;
    DIR* dir = ::opendir(folder);
    if (!dir)
        return links;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        std::string path = std::string(folder) + "/" + e->d_name;
        // stat follows the link to the device node, whose st_rdev is the number of the device
        // itself; st_dev would be that of the file system holding the node. When two links lead to
        // one device, emplace keeps the first one read.
        if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            links.emplace(st.st_rdev, Unescape(e->d_name));
    }
    ::closedir(dir);
    return links;
}

std::vector<RawMount> ReadMountInfo()
{
    std::vector<RawMount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, majmin, root, mp, options, field;
        if (!(fields >> id >> parent >> majmin >> root >> mp >> options))
            continue;
        // A line carries a varying number of optional fields, closed by a lone dash; the type and
        // source can only be found by reading up to it.
        while (fields >> field && field != "-") {
        }
        std::string type, source, superOptions;
        if (!(fields >> type >> source))
            continue;
        fields >> superOptions;
        RawMount m;
        m.entry.mountPoint = Unescape(mp);
        m.entry.fsType = type;
        m.entry.source = Unescape(source);
        // These are the options of this mount, so a read-only bind mount of a writable file system
        // counts as read-only. The comma in the second test keeps longer options that merely begin
        // with "ro" from matching.
        m.entry.readOnly = options == "ro" || options.rfind("ro,", 0) == 0;
        unsigned major = 0, minor = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &major, &minor) == 2) {
            m.device = makedev(major, minor);
            m.hasDevice = true;
        }
        mounts.push_back(std::move(m));
    }
    return mounts;
}

struct Table {
    std::vector<MountedVolume> volumes;
};

// When set, these entries replace the mountinfo lines, but BuildTable still filters, names and
// numbers them as it does real ones.
std::optional<std::vector<MountEntry>> gTestEntries;
// Free and total bytes reported for a mount point instead of the file
// system's (test seam).
std::map<std::string, std::pair<UInt64, UInt64>> gTestVolumeBytes;

// The free (available to the user) and total bytes of a mounted volume;
// false when the file system cannot be read.
bool volumeBytes(const MountedVolume& v, const struct statvfs& sv, UInt64& freeBytes, UInt64& totalBytes)
{
    {
        // The lock covers just the lookup in the test map; callers must not depend on it for the
        // statvfs figures.
        std::lock_guard lock(FilesLayerMutex());
        const auto seam = gTestVolumeBytes.find(v.mountPoint);
        if (seam != gTestVolumeBytes.end()) {
            freeBytes = seam->second.first;
            totalBytes = seam->second.second;
            return true;
        }
    }
    // statvfs counts blocks in units of f_frsize, and f_bavail leaves out those reserved for the
    // superuser. Casting before the multiplication makes the product 64 bits wide.
    freeBytes = UInt64(sv.f_bavail) * sv.f_frsize;
    totalBytes = UInt64(sv.f_blocks) * sv.f_frsize;
    return true;
}
Table gTable;
bool gTableValid = false;
int gMountInfoFd = -1;

// A forked child must not share the parent's mountinfo descriptor: a
// change reported to one would be lost to the other.
void ForgetMountInfoAfterFork()
{
    // Closing the child's copy leaves the parent's descriptor open. The -1 makes
    // SystemTableChanged open one of the child's own at the next check.
    if (gMountInfoFd >= 0)
        ::close(gMountInfoFd);
    gMountInfoFd = -1;
    gTableValid = false;
}

// The mount table changed when /proc/self/mountinfo reports POLLPRI.
bool SystemTableChanged()
{
    // A plain flag is enough because the callers hold FilesLayerMutex. Without it each call would
    // register the handler once more.
    static bool atForkSet = false;
    if (!atForkSet) {
        ::pthread_atfork(nullptr, nullptr, ForgetMountInfoAfterFork);
        atForkSet = true;
    }
    if (gMountInfoFd < 0) {
        gMountInfoFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        // Nothing was watched until now, so a change may have gone unseen and one is reported. If
        // the open failed, the next check ends here again and the table is rebuilt each time.
        return true;
    }
    pollfd p { gMountInfoFd, POLLPRI, 0 };
    // The zero timeout makes poll return at once, so a lookup never waits for a mount to happen.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLPRI | POLLERR))) {
        ::close(gMountInfoFd);
        // The new descriptor is opened before the caller reads the table, so a mount that arrives
        // during the reading is reported by the next poll instead of being lost.
        gMountInfoFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        return true;
    }
    return false;
}

std::string LastComponent(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MacVolumeName(const std::string& name)
{
    std::string mac = DiskNameToMacName(name);
    // HFS volume names hold at most 27 characters. The cut follows the conversion to MacRoman,
    // where a character is one byte, so it cannot split one.
    if (mac.size() > 27)
        mac.resize(27);
    return mac;
}

// The key under which a volume's reference number is kept: the file system
// UUID; else, for the file systems that derive it from their UUID, the
// statfs id; else the mount source and mount point.
std::string VolumeKey(const MountEntry& e)
{
    // The prefixes keep a UUID, a statfs id and a mount source from meeting under the same key.
    // Changing their format would give known volumes new numbers.
    if (!e.uuid.empty())
        return "uuid:" + e.uuid;
    static const std::set<std::string> fsidFromUuid = {"ext2", "ext3", "ext4", "btrfs"};
    if (fsidFromUuid.count(e.fsType)) {
        struct statfs sf {};
        if (::statfs(e.mountPoint.c_str(), &sf) == 0) {
            unsigned int v[2];
            // The members of f_fsid have no portable names, so its eight bytes are copied out as
            // two integers.
            std::memcpy(v, &sf.f_fsid, sizeof v);
            char buf[40];
            std::snprintf(buf, sizeof buf, "fsid:%08x%08x", v[0], v[1]);
            return buf;
        }
    }
    return "mount:" + e.source + "@" + e.mountPoint;
}

// Fills gTable and marks it valid; the caller holds FilesLayerMutex. With test entries set,
// neither mountinfo nor /dev/disk is read, and each entry brings its own UUID and label.
void BuildTable()
{
    std::vector<MountEntry> entries;
    if (gTestEntries) {
        entries = *gTestEntries;
    } else {
        std::vector<RawMount> raw = ReadMountInfo();
        std::map<dev_t, std::string> uuids = DiskLinks("/dev/disk/by-uuid");
        std::map<dev_t, std::string> labels = DiskLinks("/dev/disk/by-label");
        for (RawMount& m : raw) {
            dev_t dev = m.device;
            struct stat st {};
            // btrfs and friends show an anonymous device: use the source's.
            if (m.entry.source.rfind("/dev/", 0) == 0 && ::stat(m.entry.source.c_str(), &st) == 0
                && S_ISBLK(st.st_mode))
                dev = st.st_rdev;
            if (m.hasDevice || dev) {
                if (auto u = uuids.find(dev); u != uuids.end())
                    m.entry.uuid = u->second;
                if (auto l = labels.find(dev); l != labels.end())
                    m.entry.label = l->second;
            }
            entries.push_back(m.entry);
        }
    }
    // A later mount on the same point hides the earlier one.
    std::map<std::string, std::size_t> lastAt;
    // Later indexes overwrite earlier ones: if entries 3 and 7 are both mounted on /mnt, lastAt
    // holds 7 and the loop below skips entry 3.
    for (std::size_t i = 0; i < entries.size(); ++i)
        lastAt[entries[i].mountPoint] = i;

    Table table;
    std::set<SInt16> used;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MountEntry& e = entries[i];
        if (lastAt[e.mountPoint] != i)
            continue;
        bool root = e.mountPoint == "/";
        // The root is exempt from these filters, so a system whose root is an overlay, as in a
        // container, still has its root volume.
        if (!root && (kPseudoTypes.count(e.fsType) || IsKernelMountPoint(e.mountPoint) || e.fsType == "overlay"))
            continue;
        MountedVolume v;
        v.mountPoint = e.mountPoint;
        v.fsType = e.fsType;
        v.source = e.source;
        v.uuid = e.uuid;
        v.readOnly = e.readOnly;
        v.name = root ? kRootVolumeName : (!e.label.empty() ? e.label : LastComponent(e.mountPoint));
        v.macName = MacVolumeName(v.name);
        v.stableInodes = !kFatTypes.count(e.fsType);
        // FAT keeps modification times in steps of two seconds, so two changes within 2000 ms can
        // carry the same time stamp.
        v.timestampGranularityMs = kFatTypes.count(e.fsType) ? 2000 : kNetworkTypes.count(e.fsType) ? 1000 : 20;
        v.remote = kNetworkTypes.count(e.fsType) > 0;
        v.hasDrive = root || (e.source.rfind("/dev/", 0) == 0 && !v.remote);
        v.vRefNum = root ? kRootVolumeRefNum : PersistentVRefNumForKey(VolumeKey(e));
        // Two mount points of one file system share a UUID key and so a number; the first in mount
        // order stays and the other is dropped, which keeps each number unique in the table.
        if (v.vRefNum == 0 || used.count(v.vRefNum))
            continue; // the registry could not be written: no number that might change
        used.insert(v.vRefNum);
        // The volume index of the information calls follows this order, so putting the root in
        // front makes it volume 1 wherever mountinfo lists it.
        if (root)
            table.volumes.insert(table.volumes.begin(), v);
        else
            table.volumes.push_back(v);
    }
    gTable = std::move(table);
    gTableValid = true;
}

// The reference leads into the shared cache, which the next rebuild replaces, so callers must hold
// FilesLayerMutex for as long as they use it.
const Table& CurrentTable()
{
    if (gTestEntries) {
        // Setting or resetting the test entries clears gTableValid, so there is nothing to poll
        // here.
        if (!gTableValid)
            BuildTable();
    } else if ((CheckNowInThisCall(ScopedCheck::MountTable) && SystemTableChanged()) || !gTableValid) {
        // CheckNowInThisCall is asked first: when it says no, the descriptor is not polled and a
        // valid table is used as it is.
        BuildTable();
    }
    return gTable;
}

std::string MacNameOf(ConstStr255Param p)
{
    // The first byte of a Pascal string is its length. A final colon, as in "Disk:", marks a
    // volume name in a Mac path and is dropped so that it compares equal to "Disk".
    std::string s(reinterpret_cast<const char*>(p + 1), p[0]);
    if (!s.empty() && s.back() == ':')
        s.pop_back();
    return s;
}

bool SameMacName(const std::string& a, const std::string& b)
{
    // Case is mapped byte by byte, so names of different lengths cannot be equal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MacRomanUpper(static_cast<unsigned char>(a[i])) != MacRomanUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Finds the volume a parameter block selects; its 1-based index goes to `drive`.
OSErr SelectVolume(StringPtr namePtr, SInt16 vRefNum, SInt16 volIndex, MountedVolume& out, SInt16& drive)
{
    // The search runs on a copy, so positions stay put even if a volume is mounted meanwhile.
    std::vector<MountedVolume> all = MountedVolumes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A negative index with no name, or an empty one, ends in the last branch and selects by
        // reference number, just as index 0 does.
        bool match;
        if (volIndex > 0)
            match = static_cast<std::size_t>(volIndex) == i + 1;
        else if (volIndex < 0 && namePtr && namePtr[0] > 0)
            match = SameMacName(all[i].macName, MacNameOf(namePtr));
        else
            match = all[i].vRefNum == vRefNum;
        if (match) {
            out = all[i];
            // The drive number is the position in the table, so unlike vRefNum it can shift as
            // other volumes come and go. Zero stands for no drive.
            drive = all[i].hasDrive ? static_cast<SInt16>(i + 1) : 0;
            return noErr;
        }
    }
    return nsvErr;
}

void CopyName(const std::string& macName, StringPtr namePtr)
{
    if (!namePtr)
        return;
    // BuildTable's names have at most 27 bytes, so the length fits its byte; the caller's buffer
    // must have room for 28.
    namePtr[0] = static_cast<unsigned char>(macName.size());
    std::memcpy(namePtr + 1, macName.data(), macName.size());
}

} // namespace

std::vector<MountedVolume> MountedVolumes()
{
    std::lock_guard lock(FilesLayerMutex());
    return CurrentTable().volumes;
}

bool VolumeByRefNum(SInt16 vRefNum, MountedVolume& out)
{
    std::lock_guard lock(FilesLayerMutex());
    for (const MountedVolume& v : CurrentTable().volumes)
        if (v.vRefNum == vRefNum) {
            out = v;
            return true;
        }
    return false;
}

bool VolumeOfPath(const std::string& absolutePath, MountedVolume& out, std::string* relativePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    std::lock_guard lock(FilesLayerMutex());
    // This points into the cached table, so the lock must stay held until the volume is copied to
    // the caller.
    const MountedVolume* best = nullptr;
    for (const MountedVolume& v : CurrentTable().volumes) {
        const std::string& mp = v.mountPoint;
        bool inside = mp == "/" || absolutePath == mp
            || (absolutePath.size() > mp.size() && absolutePath.compare(0, mp.size(), mp) == 0
                && absolutePath[mp.size()] == '/');
        // With volumes at /, /mnt and /mnt/usb, the path /mnt/usb/a lies inside all three, and the
        // longest mount point is the one that holds it.
        if (inside && (!best || mp.size() > best->mountPoint.size()))
            best = &v;
    }
    if (!best)
        return false;
    out = *best;
    if (relativePath) {
        // For the root just the leading slash is cut. For /mnt, the path /mnt/a/b leaves /a/b, and
        // the loop below removes the slash.
        std::string rel = absolutePath.substr(best->mountPoint == "/" ? 1 : best->mountPoint.size());
        while (!rel.empty() && rel.front() == '/')
            rel.erase(rel.begin());
        while (!rel.empty() && rel.back() == '/')
            rel.pop_back();
        *relativePath = rel;
    }
    return true;
}

void SetMountTableForTesting(const std::vector<MountEntry>& entries)
{
    std::lock_guard lock(FilesLayerMutex());
    gTestEntries = entries;
    // The next lookup finds the table invalid and rebuilds it from these entries.
    gTableValid = false;
}

void SetVolumeBytesForTesting(const std::string& mountPoint, UInt64 freeBytes, UInt64 totalBytes)
{
    std::lock_guard lock(FilesLayerMutex());
    gTestVolumeBytes[mountPoint] = { freeBytes, totalBytes };
}

void UseSystemMountTable()
{
    std::lock_guard lock(FilesLayerMutex());
    gTestEntries.reset();
    gTestVolumeBytes.clear();
    // The cached table may still describe test entries, so it has to go even if no real mount has
    // changed.
    gTableValid = false;
}

OSErr PBHGetVInfoSync(HParmBlkPtr paramBlock)
{
    if (!paramBlock)
        return paramErr;
    HVolumeParam& pb = paramBlock->volumeParam;
    MountedVolume v;
    SInt16 drive = 0;
    OSErr err = SelectVolume(pb.ioNamePtr, pb.ioVRefNum, pb.ioVolIndex, v, drive);
    if (err == noErr) {
        struct statvfs sv {};
        if (::statvfs(v.mountPoint.c_str(), &sv) != 0) {
            err = ioErr;
        } else {
            CopyName(v.macName, pb.ioNamePtr);
            pb.ioVRefNum = v.vRefNum;
            // Either source is enough: the table's flag may come from a test entry, while statvfs
            // tells the present state of the mount.
            pb.ioVAtrb = (v.readOnly || (sv.f_flag & ST_RDONLY)) ? 0x8000 : 0;
            // The classic call counts in 16 bits: the block size grows until
            // the totals fit, as HFS allocation blocks did.
            UInt64 total = 0;
            UInt64 avail = 0;
            volumeBytes(v, sv, avail, total);
            UInt64 block = sv.f_frsize ? sv.f_frsize : 512;
            // With 1 GiB in 4096-byte blocks there are 262144 blocks; doubling to 8192, 16384 and
            // 32768 gives 131072, 65536 and 32768, the first count to fit. The limit keeps the
            // size within 32 bits, and larger totals are clamped below.
            while (total / block > 0xFFFF && block < 0x80000000ull)
                block *= 2;
            pb.ioVAlBlkSiz = static_cast<UInt32>(block);
            pb.ioVNmAlBlks = static_cast<UInt16>(std::min<UInt64>(total / block, 0xFFFF));
            pb.ioVFrBlk = static_cast<UInt16>(std::min<UInt64>(avail / block, 0xFFFF));
            pb.ioVSigWord = 0x482B;
            pb.ioVDrvInfo = drive;
            // Drive 1 gives -33 and drive 2 gives -34; a volume without a drive gets 0.
            pb.ioVDRefNum = static_cast<SInt16>(drive ? -32 - drive : 0);
            pb.ioVFSID = 0;
        }
    }
    // The result is stored on failure too, while the other output fields then keep what the caller
    // had in them.
    pb.ioResult = err;
    return err;
}

OSErr PBXGetVolInfoSync(XVolumeParamPtr paramBlock)
{
    if (!paramBlock)
        return paramErr;
    XVolumeParam& pb = *paramBlock;
    MountedVolume v;
    SInt16 drive = 0;
    OSErr err = SelectVolume(pb.ioNamePtr, pb.ioVRefNum, pb.ioVolIndex, v, drive);
    if (err == noErr) {
        struct statvfs sv {};
        if (::statvfs(v.mountPoint.c_str(), &sv) != 0) {
            err = ioErr;
        } else {
            CopyName(v.macName, pb.ioNamePtr);
            pb.ioVRefNum = v.vRefNum;
            pb.ioVAtrb = (v.readOnly || (sv.f_flag & ST_RDONLY)) ? 0x8000 : 0;
            pb.ioVDrvInfo = drive;
            pb.ioVSigWord = 0x482B;
            // The block size is not grown here because the totals are given in bytes as 64-bit
            // numbers.
            pb.ioVAlBlkSiz = static_cast<UInt32>(sv.f_frsize);
            volumeBytes(v, sv, pb.ioVFreeBytes, pb.ioVTotalBytes);
        }
    }
    pb.ioResult = err;
    return err;
}
