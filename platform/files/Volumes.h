#pragma once
// Volumes: every mounted file system (but the kernel's own: proc, sysfs,
// cgroups...) is a volume with a reference number that stays the same across
// remounts and restarts. The number is kept in the identity registry (see
// DirectoryIDs.h) under the file system's UUID, else under its mount source
// and mount point. The root file system is always -100 and is named
// kRootVolumeName; other volumes are named by their label, else by the last
// component of their mount point. -1, -99 and -9999 are never assigned.

#include "base/MacErrors.h"
#include "base/MacTypes.h"

#include <string>
#include <vector>

// The fixed name of the root file system's volume.
inline constexpr const char* kRootVolumeName = "Linux HD";

struct MountedVolume {
    SInt16 vRefNum { 0 };
    std::string name;        // UTF-8: label, mount point's name, or kRootVolumeName
    std::string macName;     // MacRoman, at most 27 bytes, '/' for ':'
    std::string mountPoint;  // absolute, without a trailing '/' (the root is "/")
    std::string fsType;      // "ext4", "vfat", "nfs"...
    std::string source;      // mount source: "/dev/sdb1", "server:/export"
    std::string uuid;        // file system UUID when known
    bool hasDrive { false };     // backed by a block device (disk, card, stick)
    bool readOnly { false };
    bool remote { false };       // a network file system: others change it without our kernel knowing
    bool stableInodes { true };  // false on FAT-family file systems
    int timestampGranularityMs { 20 }; // 2000 on FAT
};

// All volumes, the root file system first, then in mount order.
std::vector<MountedVolume> MountedVolumes();

// The volume with that reference number; false when none is mounted.
bool VolumeByRefNum(SInt16 vRefNum, MountedVolume& out);

// The volume holding an absolute path (the longest mount point that
// contains it) and, optionally, the path relative to the volume's root
// ("" for the root itself, else "a/b" without leading '/'). The path is
// taken as given: callers pass real paths (no symbolic links, no "..").
bool VolumeOfPath(const std::string& absolutePath, MountedVolume& out, std::string* relativePath = nullptr);

// Test seam: a mount table used in place of /proc/self/mountinfo. Volumes
// keep their reference numbers by UUID, so moving an entry's mount point
// simulates a remount under another path.
struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;
    std::string uuid;
    std::string label;
    bool readOnly { false };
};
void SetMountTableForTesting(const std::vector<MountEntry>& entries);
// Test seam: the free and total bytes the volume-information calls report
// for the volume mounted at `mountPoint`, in place of its file system's.
void SetVolumeBytesForTesting(const std::string& mountPoint, UInt64 freeBytes, UInt64 totalBytes);
// Back to the system's mount table and the file systems' sizes.
void UseSystemMountTable();

// The volume-information call, by reference number (ioVolIndex 0), by
// 1-based index (ioVolIndex > 0; nsvErr past the last volume) or by name
// (ioVolIndex < 0 with a name in ioNamePtr, case ignored). ioNamePtr, when
// not null, receives the volume's name (at most 27 characters).
struct HVolumeParam {
    StringPtr ioNamePtr { nullptr };
    SInt16 ioVRefNum { 0 };
    OSErr ioResult { 0 };
    SInt16 ioVolIndex { 0 };
    UInt16 ioVAtrb { 0 };      // 0x8000 when read-only
    UInt16 ioVNmAlBlks { 0 };  // total and free blocks, clamped to 16 bits as
    UInt32 ioVAlBlkSiz { 0 };  // the classic call does: use PBXGetVolInfoSync
    UInt16 ioVFrBlk { 0 };     // for real sizes
    UInt16 ioVSigWord { 0 };   // 0x482B ('H+')
    SInt16 ioVDrvInfo { 0 };   // drive number: non-zero only for volumes on a block device
    SInt16 ioVDRefNum { 0 };
    SInt16 ioVFSID { 0 };
};
union HParamBlockRec {
    HVolumeParam volumeParam;
};
using HParmBlkPtr = HParamBlockRec*;
OSErr PBHGetVInfoSync(HParmBlkPtr paramBlock);

// The extended volume information: the same selection, with 64-bit sizes.
struct XVolumeParam {
    StringPtr ioNamePtr { nullptr };
    SInt16 ioVRefNum { 0 };
    OSErr ioResult { 0 };
    SInt16 ioVolIndex { 0 };
    UInt16 ioVAtrb { 0 };
    SInt16 ioVDrvInfo { 0 };
    UInt16 ioVSigWord { 0 };
    UInt32 ioVAlBlkSiz { 0 };
    UInt64 ioVTotalBytes { 0 };
    UInt64 ioVFreeBytes { 0 };  // available to the user
};
using XVolumeParamPtr = XVolumeParam*;
OSErr PBXGetVolInfoSync(XVolumeParamPtr paramBlock);
