/*
 * Turns a file or folder into a self-contained byte record held in a handle, and later finds the
 * item again from that record. NewAlias and FSNewAlias reduce their target to a path for
 * NewAliasOfPath, which fills an AliasRecordInfo and serializes it. ResolveAlias and
 * FSResolveAlias go the other way through ResolveAliasToPath, which parses the record, picks the
 * mounted volume and tries look-ups from the cheapest to the dearest until one gives a path. The
 * only state kept here between calls is the mutex-guarded set of records whose volume walk failed.
 * Finder alias files are made separately, as a symbolic link plus Finder info, and don't use the
 * record.
 */
#include "Aliases.h"

#include "Catalog.h"
#include "DirectoryIDs.h"
#include "FilesInternal.h"
#include "Sidecar.h"
#include "VolumeWalk.h"
#include "Volumes.h"
#include "base/ByteOrder.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr unsigned char kMagic[4] = { 'V', 'A', 'L', 'S' };

// Low byte first: 0x0102 goes out as 02 01. Reader::get relies on this order.
void putU16(std::vector<unsigned char>& out, UInt16 v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Writes only the low `bytes` bytes of the value, so the count must match the one passed to
// Reader::get for the same field.
void putU64(std::vector<unsigned char>& out, UInt64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void putText(std::vector<unsigned char>& out, const std::string& text)
{
    // The length prefix has 16 bits, so longer text is cut to what it can state. Without the cut,
    // 65537 bytes would be announced as 1 and the reader would take the remainder for the next
    // fields.
    const std::size_t n = text.size() > 0xFFFF ? 0xFFFF : text.size();
    putU16(out, static_cast<UInt16>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
}

// A cursor over borrowed bytes, which must outlive it. Once a read runs short, `ok` stays false,
// so a caller can read a whole run of fields and test it once at the end.
struct Reader {
    const unsigned char* p;
    std::size_t left;
    bool ok { true };
    UInt64 get(int bytes)
    {
        if (left < static_cast<std::size_t>(bytes)) {
            ok = false;
            return 0;
        }
        UInt64 v = 0;
        // Each byte is widened to 64 bits before the shift, as the last byte of an 8-byte field
        // moves up by 56, more than an int can hold.
        for (int i = 0; i < bytes; ++i)
            v |= UInt64(p[i]) << (8 * i);
        p += bytes;
        left -= static_cast<std::size_t>(bytes);
        return v;
    }
    std::string text()
    {
        const std::size_t n = static_cast<std::size_t>(get(2));
        // Testing `ok` as well catches a length that couldn't itself be read; its 0 would
        // otherwise pass for an empty text.
        if (!ok || left < n) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
};

bool isNetworkFS(const std::string& fsType)
{
    static const char* kinds[] = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "afpfs", "fuse.sshfs", "9p" };
    for (const char* k : kinds)
        if (fsType == k)
            return true;
    return false;
}

// "server:/export" or "//server/share" -> "server".
std::string serverOf(const MountedVolume& volume)
{
    if (!isNetworkFS(volume.fsType))
        return {};
    std::string s = volume.source;
    if (s.rfind("//", 0) == 0) {
        // "//server/share" becomes "server/share", then "server". With no further slash, find
        // gives npos and the whole rest is the host.
        s = s.substr(2);
        return s.substr(0, s.find('/'));
    }
    const std::size_t colon = s.find(':');
    return colon == std::string::npos ? std::string() : s.substr(0, colon);
}

// Callers pass lstat results, so a symbolic link counts as a file even when it points to a folder.
bool kindMatches(const struct stat& st, UInt16 kind)
{
    return kind == 1 ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

// The item the record was made of: its inode, born when it was (an inode is
// reused at once after a delete, by any new file of the volume).
bool isRecordedItem(const std::string& path, const struct stat& st, const AliasRecordInfo& info)
{
    // Inode 0 means that none was recorded. Comparing the number first spares the IdentityAt call
    // for nearly every entry of a scan.
    if (info.inode == 0 || st.st_ino != info.inode)
        return false;
    Identity here;
    return IdentityAt(path, here) && Identity { info.inode, info.birth }.Same(here);
}

// The entry of `folder` with that inode, else with that name, of the kind wanted.
bool findInFolder(const std::string& folder, const AliasRecordInfo& info, bool useInode, std::string& found)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    // A name match is only noted, because a later entry may be the recorded item itself. If "A"
    // was renamed "B" and a new "A" was made, the inode match on "B" wins, whichever is read
    // first.
    std::string byName;
    bool hit = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || IsSidecarName(name))
            continue;
        const std::string path = JoinPath(folder, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !kindMatches(st, info.kind))
            continue;
        if (useInode && isRecordedItem(path, st, info)) {
            found = path;
            hit = true;
            break;
        }
        if (name == info.name && byName.empty())
            byName = path;
    }
    ::closedir(dir);
    if (!hit && !byName.empty()) {
        found = byName;
        hit = true;
    }
    return hit;
}

// A bounded search of the volume, nearest to the remembered place first: the
// first item with the inode, else the first with the name.
bool searchVolume(const MountedVolume& volume, const std::string& remembered, const AliasRecordInfo& info,
                  bool useInode, std::string& found)
{
    std::string byName;
    // The callback answers true only for an inode match. A namesake is kept aside and the first
    // one is used only when the walk ends without such a match.
    const bool hit = WalkOutwardFrom(volume.mountPoint, DeepestExistingFolder(volume.mountPoint, ParentOfPath(remembered)),
        kMaxWalkedEntries, [&](const std::string& path, const std::string& name, const struct stat& st) {
            if (!kindMatches(st, info.kind))
                return false;
            if (useInode && isRecordedItem(path, st, info)) {
                found = path;
                return true;
            }
            if (name == info.name && byName.empty())
                byName = path;
            return false;
        });
    if (hit)
        return true;
    if (byName.empty())
        return false;
    found = byName;
    return true;
}

// Aliases whose walk found nothing: the next look-up of the same record skips
// the walk for the rest of the run (the cheap look-ups still run each time).
std::mutex gMissesMutex;
// Keyed by the record's full bytes, so two handles with equal contents share one entry.
std::set<std::string> gWalkMisses;

bool findVolume(const AliasRecordInfo& info, MountedVolume& out)
{
    const std::vector<MountedVolume> volumes = MountedVolumes();
    if (!info.volumeUUID.empty())
        for (const MountedVolume& v : volumes)
            if (v.uuid == info.volumeUUID) {
                out = v;
                return true;
            }
    // A name is accepted only if the UUIDs can't contradict it. A record with UUID X takes a
    // volume of the right name that reports no UUID, but not one that reports Y, which is a
    // different volume.
    for (const MountedVolume& v : volumes)
        if (v.name == info.volumeName && (info.volumeUUID.empty() || v.uuid.empty())) {
            out = v;
            return true;
        }
    // The reference number is the weakest clue, tried last and only for a record that has no UUID.
    return info.volumeUUID.empty() && VolumeByRefNum(info.vRefNum, out);
}

// Parsing copies the texts into `info`, so nothing in it points into the handle's block
// afterwards.
bool readRecord(AliasHandle alias, AliasRecordInfo& info)
{
    if (!alias || !*alias)
        return false;
    return ParseAliasRecord(reinterpret_cast<const unsigned char*>(*alias), static_cast<std::size_t>(GetHandleSize(alias)),
                            info);
}

} // namespace

// The order and widths here must match ParseAliasRecord. With five empty texts the record takes 40
// bytes: 22 up to the inode, 10 for the length prefixes and 8 for the birth time.
std::vector<unsigned char> SerializeAliasRecord(const AliasRecordInfo& info)
{
    std::vector<unsigned char> out(kMagic, kMagic + 4);
    putU16(out, kAliasRecordVersion);
    putU16(out, info.kind);
    putU16(out, static_cast<UInt16>(info.vRefNum));
    putU64(out, static_cast<UInt32>(info.folderID), 4);
    putU64(out, info.inode, 8);
    putText(out, info.volumeUUID);
    putText(out, info.volumeName);
    putText(out, info.server);
    putText(out, info.relativePath);
    putText(out, info.name);
    // Placed last so that the fields before it keep the places they have in version 1.
    putU64(out, info.birth, 8);
    return out;
}

// Reads into a local record and assigns `out` only on success, so a refused record leaves the
// caller's value as it was.
bool ParseAliasRecord(const unsigned char* bytes, std::size_t size, AliasRecordInfo& out)
{
    if (!bytes || size < 4 || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    Reader r { bytes + 4, size - 4 };
    AliasRecordInfo info;
    const UInt64 version = r.get(2);
    info.kind = static_cast<UInt16>(r.get(2));
    info.vRefNum = static_cast<SInt16>(r.get(2));
    // Going through UInt32 restores the sign: FF FF FF FF reads as 4294967295 and becomes -1.
    info.folderID = static_cast<SInt32>(static_cast<UInt32>(r.get(4)));
    info.inode = r.get(8);
    info.volumeUUID = r.text();
    info.volumeName = r.text();
    info.server = r.text();
    info.relativePath = r.text();
    info.name = r.text();
    if (version == kAliasRecordVersion)
        info.birth = r.get(8);
    // One check covers short reads in all the fields above, along with unknown versions and kinds.
    if (!r.ok || (version != 1 && version != kAliasRecordVersion) || info.kind > 1)
        return false;
    out = info;
    return true;
}

// The handle is set to null before the first look-up, so an error found there or in the volume and
// folder steps doesn't leave the caller an old value. lstat is used, so a symbolic link is
// recorded itself, not its target.
OSErr NewAliasOfPath(const std::string& path, AliasHandle* alias)
{
    if (!alias)
        return paramErr;
    *alias = nullptr;
    struct stat st {};
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    MountedVolume volume;
    AliasRecordInfo info;
    if (!VolumeOfPath(path, volume, &info.relativePath))
        return nsvErr;
    info.kind = S_ISDIR(st.st_mode) ? 1 : 0;
    info.vRefNum = volume.vRefNum;
    Identity identity;
    // On a volume without stable inodes both fields stay 0, and isRecordedItem then never matches,
    // which leaves the name and path to go by.
    if (volume.stableInodes && IdentityAt(path, identity)) {
        info.inode = identity.inode;
        info.birth = identity.birth;
    }
    info.volumeUUID = volume.uuid;
    info.volumeName = volume.name;
    info.server = serverOf(volume);
    // A volume's root has an empty relative path, so the volume's name stands in for the last
    // component.
    info.name = info.relativePath.empty() ? volume.name : LastPathComponent(path);
    SInt16 vRefNum = 0;
    // A folder is recorded by its own id, a file by its parent's. ResolveAliasToPath depends on
    // this difference when it turns the id back into a path.
    const std::string folder = info.kind == 1 ? path : ParentOfPath(path);
    if (const OSErr err = DirIDOfPath(folder, &vRefNum, &info.folderID))
        return err;
    const std::vector<unsigned char> bytes = SerializeAliasRecord(info);
    return PtrToHand(bytes.data(), alias, static_cast<Size>(bytes.size()));
}

OSErr FSNewAlias(const FSRef* fromFile, const FSRef& target, AliasHandle* inAlias)
{
    if (fromFile || !inAlias)
        return paramErr;
    UInt8 path[4096] = { 0 };
    if (const OSErr err = FSRefMakePath(&target, path, sizeof path))
        return err;
    return NewAliasOfPath(reinterpret_cast<const char*>(path), inAlias);
}

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias)
{
    if (fromFile || !target || !alias)
        return paramErr;
    std::string path;
    if (const OSErr err = FSSpecToPath(*target, path))
        return err;
    return NewAliasOfPath(path, alias);
}

// `path` and `wasChanged` are written only on success. Each step runs only while `found` is still
// empty.
OSErr ResolveAliasToPath(AliasHandle alias, std::string& path, Boolean* wasChanged)
{
    AliasRecordInfo info;
    if (!readRecord(alias, info))
        return paramErr;
    MountedVolume volume;
    if (!findVolume(info, volume))
        return nsvErr;
    const std::string root = volume.mountPoint;
    // Built on the present mount point, so a volume mounted elsewhere needs no special handling.
    const std::string remembered = info.relativePath.empty() ? root : JoinPath(root, info.relativePath);
    const bool useInode = volume.stableInodes;
    std::string found;
    struct stat st {};

    // 1. The folder id through the registry (which follows renames and moves).
    std::string folder;
    // The id is looked up with the reference number the volume has now, which may differ from the
    // recorded one. A folder is then found at once, while a file must still be picked out of its
    // folder.
    if (PathOfDirID(volume.vRefNum, info.folderID, folder) == noErr) {
        if (info.kind == 1)
            found = folder;
        else
            findInFolder(folder, info, useInode, found);
    }
    // 2. The remembered path.
    if (found.empty() && ::lstat(remembered.c_str(), &st) == 0 && kindMatches(st, info.kind))
        found = remembered;
    // 3. The remembered parent, then the whole volume (once per run).
    if (found.empty() && !info.relativePath.empty() && !findInFolder(ParentOfPath(remembered), info, useInode, found)) {
        // The same key serves the test and the insertion, so it is copied before the walk.
        const std::string record(*alias, std::size_t(GetHandleSize(alias)));
        bool missedBefore;
        {
            std::lock_guard lock(gMissesMutex);
            missedBefore = gWalkMisses.count(record) != 0;
        }
        // The walk runs without the mutex, so a long one doesn't hold up other threads. Two
        // threads may both walk for one record; the set then simply keeps one entry.
        if (!missedBefore && !searchVolume(volume, remembered, info, useInode, found)) {
            std::lock_guard lock(gMissesMutex);
            gWalkMisses.insert(record);
        }
    }
    if (found.empty())
        return fnfErr;
    path = found;
    // Compared with the path under the present mount point. "docs/a.txt" recorded at /mnt/x and
    // found at /mnt/y/docs/a.txt counts as unchanged.
    if (wasChanged)
        *wasChanged = found != remembered;
    return noErr;
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged)
{
    if (fromFile || !target)
        return paramErr;
    std::string path;
    if (const OSErr err = ResolveAliasToPath(alias, path, wasChanged))
        return err;
    return PathToFSSpec(path, target);
}

OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged)
{
    if (fromFile || !target)
        return paramErr;
    std::string path;
    if (const OSErr err = ResolveAliasToPath(alias, path, wasChanged))
        return err;
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), target, nullptr);
}

void ForgetAliasWalkMissesForTesting()
{
    std::lock_guard lock(gMissesMutex);
    gWalkMisses.clear();
}

OSErr GetAliasInfo(AliasHandle alias, SInt16 index, Str63 theString)
{
    if (!theString)
        return paramErr;
    // Set first, so that an unreadable record or an unknown index leaves an empty string.
    theString[0] = 0;
    AliasRecordInfo info;
    if (!readRecord(alias, info))
        return paramErr;
    const std::string* text = index == asiServerName ? &info.server
        : index == asiVolumeName                     ? &info.volumeName
        : index == asiAliasName                      ? &info.name
                                                     : nullptr;
    if (!text)
        return paramErr;
    // The colon separates the parts of a Mac path and can't stand in a name, so "a:b" is returned
    // as "a/b".
    std::string mac = Utf8ToMacRoman(*text);
    for (char& c : mac)
        if (c == ':')
            c = '/';
    // A Str63 is a length byte and 63 characters. MacRoman uses one byte per character, so cutting
    // after the conversion can't split one.
    const std::size_t n = mac.size() > 63 ? 63 : mac.size();
    theString[0] = static_cast<unsigned char>(n);
    std::memcpy(theString + 1, mac.data(), n);
    return noErr;
}

OSErr MakeFinderAliasFile(const std::string& aliasPath, const std::string& targetPath, OSType creator)
{
    struct stat st {};
    if (::lstat(targetPath.c_str(), &st) != 0)
        return fnfErr;
    if (IsSidecarName(LastPathComponent(aliasPath)))
        return bdNamErr;
    // Held until the return, so that other code taking this lock doesn't see the link before its
    // Finder info is written.
    std::lock_guard<std::recursive_mutex> lock(FilesLayerMutex());
    // symlink itself fails when the name is taken, so no earlier existence test is needed, nor a
    // gap left between test and creation.
    if (::symlink(targetPath.c_str(), aliasPath.c_str()) != 0)
        return errno == EEXIST ? OSErr(dupFNErr) : ErrnoToOSErr(errno);
    DropCatalogSnapshot(ParentOfPath(aliasPath));
    // Big-endian Finder info: type in bytes 0 to 3, creator in 4 to 7, flags from byte 8. For i =
    // 1 the shift is 16, which puts the second character of each code in bytes 1 and 5.
    unsigned char finder[32] = { 0 };
    const UInt32 type = MakeOSType("adrp");
    for (int i = 0; i < 4; ++i) {
        finder[i] = static_cast<unsigned char>(type >> (24 - 8 * i));
        finder[4 + i] = static_cast<unsigned char>(creator >> (24 - 8 * i));
    }
    finder[8] = static_cast<unsigned char>(kIsAlias >> 8);
    DeleteSidecarOf(aliasPath); // a sidecar left behind by an item deleted elsewhere
    if (const OSErr err = WriteFinderInfoBytes(aliasPath, finder)) {
        ::unlink(aliasPath.c_str());
        // Removed together with the link, in case the failed write left something behind.
        DeleteSidecarOf(aliasPath);
        return err;
    }
    return noErr;
}
