/*
 * Renames a file it is given to a time-stamped name in the same folder, without replacing an
 * existing file. After the rename the sidecar follows and the folder's catalog snapshot is
 * dropped, so both steps depend on the move having worked.
 */
#include "foundation/UnreadableFiles.h"

#include "base/MacDates.h"
#include "files/Catalog.h"
#include "files/Files.h"
#include "files/Sidecar.h"
#include "system/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::string TimeStamp()
{
    const std::time_t now = CurrentWallTime();
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

std::string SetUnreadableFileAside(const std::string& path, int* error)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string base = folder + "/Unreadable " + name + " " + TimeStamp();
    // Starting with EEXIST lets the loop begin. A taken name leads to the next number, up to 999;
    // another error ends the loop at once, as a new name would not help.
    int lastError = EEXIST;
    for (int n = 1; n < 1000 && lastError == EEXIST; ++n) {
        const std::string aside = n == 1 ? base : base + " " + std::to_string(n);
        lastError = RenameNoReplace(path, aside);
        if (lastError == 0) {
            MoveSidecarAlong(path, aside);
            DropCatalogSnapshot(folder);
            NSLog("unreadable file \"%s\" kept as \"%s\"", path.c_str(), aside.c_str());
            return aside;
        }
    }
    NSLog("unreadable file \"%s\" could not be moved aside: %s", path.c_str(), std::strerror(lastError));
    // Written on failure only, so a caller should go by the returned path.
    if (error)
        *error = lastError;
    return {};
}
