/*
 * Keeps, for the current thread, what one reading call or one catalog walk has already learnt from
 * the file system, so that a repeated question is answered from memory. A read scope holds the
 * layer's lock while open and counts its nesting in tScope. Stats last until the outermost scope
 * ends; the marks for checks already made and the notes on folders and items stay on while a walk
 * is open. Folder notes also belong to one registry generation, which the caller passes in. The
 * remaining functions work on path text alone or map errno values to File Manager codes.
 */
#include "FilesInternal.h"
#include "Catalog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>

std::recursive_mutex& FilesLayerMutex()
{
    // Built at the first call, so it is ready even for code that runs during static
    // initialisation. It is recursive because read scopes nest on one thread.
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

// The read scope of this thread: only its own thread touches it, and only
// while it holds the layer's lock.
struct ReadScopeState {
    int depth { 0 };
    int walks { 0 }; // open CatalogWalkScopes: the checks stay done between calls
    bool mountTableChecked { false };
    bool registryChecked { false };
    std::unordered_map<std::string, struct statx> stats[2]; // [follow]
    // Folders found in the open walk: (vRefNum, dirID) -> path, valid for
    // the registry generation they were found under.
    std::unordered_map<std::uint64_t, std::string> walkFolders;
    // The reverse of walkFolders, holding the packed key; the two are filled and cleared together.
    std::unordered_map<std::string, std::uint64_t> walkFolderIds;
    std::unordered_set<std::string> walkItems; // items found in the open walk
    unsigned long walkFoldersGeneration { 0 };
};
thread_local ReadScopeState tScope;

// Atomic because a stat outside a read scope runs without the layer's lock. It is a plain tally
// that orders nothing else, so relaxed access is enough.
std::atomic<unsigned long> gPathStats { 0 };

int StatNow(const std::string& path, int flags, struct statx& out)
{
    gPathStats.fetch_add(1, std::memory_order_relaxed);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &out) != 0)
        return errno;
    return 0;
}

} // namespace

FilesReadScope::FilesReadScope()
    : fGuard(FilesLayerMutex())
{
    ++tScope.depth;
}

namespace {

// The generation number may stay as it is: with the maps empty, a matching generation still finds
// nothing.
void ForgetChecks()
{
    tScope.mountTableChecked = false;
    tScope.registryChecked = false;
    tScope.walkFolders.clear();
    tScope.walkFolderIds.clear();
    tScope.walkItems.clear();
}

// Volume in bits 32 to 47, folder id in the low 32: (-100, 2) gives 0x0000FF9C00000002. The casts
// to unsigned keep a negative id from spreading its sign over the volume bits.
std::uint64_t WalkFolderKey(SInt16 vRefNum, SInt32 dirID)
{
    return (std::uint64_t(std::uint16_t(vRefNum)) << 32) | std::uint32_t(dirID);
}

} // namespace

FilesReadScope::~FilesReadScope()
{
    // This body runs before fGuard is destroyed, so the state is cleared with the lock still held.
    // The stats go even while a walk is open, so the next call sees the disk afresh.
    if (--tScope.depth == 0) {
        if (tScope.walks == 0)
            ForgetChecks();
        tScope.stats[0].clear();
        tScope.stats[1].clear();
    }
}

CatalogWalkScope::CatalogWalkScope()
{
    ++tScope.walks;
}

CatalogWalkScope::~CatalogWalkScope()
{
    // When a walk ends inside a read scope, the forgetting is left to that scope's destructor,
    // which then finds walks at 0.
    if (--tScope.walks == 0 && tScope.depth == 0)
        ForgetChecks();
}

bool CheckNowInThisCall(ScopedCheck check)
{
    if (tScope.depth == 0)
        return true;
    bool& checked = check == ScopedCheck::MountTable ? tScope.mountTableChecked : tScope.registryChecked;
    if (checked)
        return false;
    // Marked before the caller has made the check, so calls nested in the check are not told to
    // make it again. Whoever gets true must therefore carry it out.
    checked = true;
    return true;
}

bool WalkKnownFolderOfDirID(SInt16 vRefNum, SInt32 dirID, unsigned long generation, std::string& path)
{
    if (tScope.walks == 0 || tScope.walkFoldersGeneration != generation)
        return false;
    auto it = tScope.walkFolders.find(WalkFolderKey(vRefNum, dirID));
    if (it == tScope.walkFolders.end())
        return false;
    path = it->second;
    return true;
}

void NoteWalkFolderOfDirID(SInt16 vRefNum, SInt32 dirID, unsigned long generation, const std::string& path)
{
    if (tScope.walks == 0)
        return;
    // Notes of different generations are not mixed: the first note under a new one drops the old
    // ones.
    if (tScope.walkFoldersGeneration != generation) {
        tScope.walkFolders.clear();
        tScope.walkFolderIds.clear();
        tScope.walkFoldersGeneration = generation;
    }
    const std::uint64_t key = WalkFolderKey(vRefNum, dirID);
    tScope.walkFolders[key] = path;
    tScope.walkFolderIds[path] = key;
}

bool WalkKnownDirIDOfFolder(const std::string& path, unsigned long generation, SInt16& vRefNum, SInt32& dirID)
{
    if (tScope.walks == 0 || tScope.walkFoldersGeneration != generation)
        return false;
    auto it = tScope.walkFolderIds.find(path);
    if (it == tScope.walkFolderIds.end())
        return false;
    vRefNum = SInt16(std::uint16_t(it->second >> 32));
    dirID = SInt32(std::uint32_t(it->second));
    return true;
}

bool WalkFoundItem(const std::string& path)
{
    return tScope.walks > 0 && tScope.walkItems.count(path) > 0;
}

void NoteWalkFoundItem(const std::string& path)
{
    if (tScope.walks > 0)
        tScope.walkItems.insert(path);
}

void ForgetWalkItems()
{
    tScope.walkItems.clear();
}

// Only successful answers are kept; a path that failed is asked about again the next time.
int StatPathInThisCall(const std::string& path, bool follow, struct statx& out)
{
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (tScope.depth == 0)
        return StatNow(path, flags, out);
    auto& known = tScope.stats[follow ? 1 : 0];
    if (auto it = known.find(path); it != known.end()) {
        out = it->second;
        return 0;
    }
    // What the item itself is answers both questions unless it is a link.
    if (follow) {
        auto own = tScope.stats[0].find(path);
        if (own != tScope.stats[0].end() && !S_ISLNK(own->second.stx_mode)) {
            out = own->second;
            known.emplace(path, out);
            return 0;
        }
    }
    if (int error = StatNow(path, flags, out))
        return error;
    known.emplace(path, out);
    return 0;
}

unsigned long PathStatCount()
{
    return gPathStats.load(std::memory_order_relaxed);
}

// The root is its own case: "/a" gives "/", and "/" gives "".
std::string ParentOfPath(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return path.size() > 1 ? "/" : "";
    return path.substr(0, slash);
}

std::string LastPathComponent(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Adds no second slash after a folder that ends in one: "/" and "a" give "/a".
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Several errno values share a code, so the mapping cannot be reversed. ENOENT gives fnfErr even
// when it was a folder on the way that was missing.
OSErr ErrnoToOSErr(int error)
{
    switch (error) {
    case 0:
        return noErr;
    case ENOENT:
        return fnfErr;
    case ENOTDIR:
        return dirNFErr;
    case EEXIST:
        return dupFNErr;
    case EACCES:
    case EPERM:
        return afpAccessDenied;
    case EROFS:
        return wPrErr;
    case ENOSPC:
    case EDQUOT:
        return dskFulErr;
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
        return fBsyErr;
    case ENAMETOOLONG:
        return bdNamErr;
    case EINVAL:
        return paramErr;
    case EXDEV:
        return diffVolErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    default:
        return ioErr;
    }
}
