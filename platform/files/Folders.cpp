/*
 * Maps folder type codes to POSIX paths and turns those paths into volume and directory ids.
 * StandardFolderPath works the path out afresh on each call from the environment and
 * user-dirs.dirs, without checking that the folder exists. FindFolder then checks it, makes it if
 * asked, and resolves symbolic links before DirIDOfPath gives the ids. The exchange folder stands
 * apart: it is a string kept in this process, and FindFolder has no part in it.
 */
#include "Folders.h"

#include "DirectoryIDs.h"
#include "FilesInternal.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace {

// Empty means that none has been set, so the default applies. Read and write it only with
// FilesLayerMutex() held.
std::string gExchangeFolder;

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// An XDG base folder: the variable when it holds an absolute path, else the default.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return JoinPath(Home(), fallbackBelowHome);
}

// The user folder `key` of user-dirs.dirs ("$HOME/Documents" form), else the
// variable of that name, else ~/`fallback`.
std::string XdgUserFolder(const std::string& key, const char* fallback)
{
    std::ifstream in(JoinPath(XdgFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"));
    std::string line;
    const std::string prefix = key + "=";
    // The first matching line with an absolute value wins; one with a relative value is passed
    // over. If the file cannot be opened, the loop does not run and the environment variable is
    // tried next.
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With HOME as /home/u, "$HOME/Papers" loses its first five characters and becomes
        // /home/u/Papers.
        if (value.compare(0, 5, "$HOME") == 0)
            value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    const char* env = std::getenv(key.c_str());
    if (env && env[0] == '/')
        return env;
    return JoinPath(Home(), fallback);
}

bool IsXdgBase(OSType folderType)
{
    return folderType == kPreferencesFolderType || folderType == kApplicationSupportFolderType
        || folderType == kCachedDataFolderType || folderType == kLogsFolderType;
}

// Makes missing parents first, by recursion, then the folder itself. Folders that exist keep their
// mode, and an existing path answers true only when it is a folder or a link to one.
bool MakeFolders(const std::string& path, mode_t mode)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentOfPath(path);
    if (!parent.empty() && parent != path && !MakeFolders(parent, mode))
        return false;
    // Another process may make the folder after the stat above, so EEXIST counts as success.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return true;
}

} // namespace

std::string StandardFolderPath(OSType folderType)
{
    switch (folderType) {
    case kPreferencesFolderType:
        return XdgFolder("XDG_CONFIG_HOME", ".config");
    case kApplicationSupportFolderType:
        return XdgFolder("XDG_DATA_HOME", ".local/share");
    case kCachedDataFolderType:
        return XdgFolder("XDG_CACHE_HOME", ".cache");
    case kLogsFolderType:
        return XdgFolder("XDG_STATE_HOME", ".local/state");
    case kDocumentsFolderType:
        return XdgUserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case kDesktopFolderType:
        return XdgUserFolder("XDG_DESKTOP_DIR", "Desktop");
    case kSharedUserDataFolderType:
        return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "VORL-X Shared");
    case kColorSyncProfilesFolderType:
        return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "color/icc");
    case kTemporaryFolderType: {
        const char* tmp = std::getenv("TMPDIR");
        return tmp && tmp[0] == '/' ? tmp : "/tmp";
    }
    default:
        return "";
    }
}

OSErr FindFolder(SInt16 /*vRefNum*/, OSType folderType, Boolean createFolder, SInt16* foundVRefNum,
                 SInt32* foundDirID)
{
    std::string path = StandardFolderPath(folderType);
    if (path.empty())
        return paramErr;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (!createFolder)
            return fnfErr;
        // The XDG base folders are private to the user; folders inside them are not.
        if (IsXdgBase(folderType)) {
            if (!MakeFolders(path, 0700))
                return ErrnoToOSErr(errno);
        } else {
            // Only the last folder gets 0755; parents made on the way, which may include an XDG
            // base folder, get 0700.
            std::string parent = ParentOfPath(path);
            if (!MakeFolders(parent, 0700) || (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST))
                return ErrnoToOSErr(errno);
        }
    } else if (!S_ISDIR(st.st_mode)) {
        return dirNFErr;
    }
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real))
        return ErrnoToOSErr(errno);
    SInt16 v = 0;
    SInt32 id = 0;
    OSErr err = DirIDOfPath(real, &v, &id);
    if (err != noErr)
        return err;
    // Either result pointer may be null; both are written only on success.
    if (foundVRefNum)
        *foundVRefNum = v;
    if (foundDirID)
        *foundDirID = id;
    return noErr;
}

std::string ExchangeFolderPath()
{
    std::lock_guard guard(FilesLayerMutex());
    if (!gExchangeFolder.empty())
        return gExchangeFolder;
    return JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), "VORL-X exchange");
}

void SetExchangeFolderPath(const std::string& path)
{
    std::lock_guard guard(FilesLayerMutex());
    gExchangeFolder = path;
}
