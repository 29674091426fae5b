#include "FilesInternal.h"

#include <cerrno>

std::recursive_mutex& FilesLayerMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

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

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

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
