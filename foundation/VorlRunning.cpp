/*
 * Decides whether another copy runs by trying two lock files in turn, application folder first. A
 * lock held elsewhere answers true at once, while one that cannot be made only leaves a text in
 * gProblem and does not count as a running copy.
 */
#include "foundation/VorlRunning.h"

#include "system/Bundle.h"
#include "system/InstanceLock.h"
#include "system/UserDefaults.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

std::string gProblem;

// Makes the missing folders of `folder`, private to the user as the XDG
// base folders are.
void MakeFolders(const std::string& folder)
{
    // For "/home/u/.config" this makes "/home", "/home/u" and then the whole path, as substr with
    // npos takes everything. Results are ignored: existing folders fail harmlessly, and a missing
    // one shows when the lock is made.
    for (std::string::size_type at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
}

} // namespace

bool isVorlRunning()
{
    std::string identifier = GetBundleInfoString("CFBundleIdentifier");
    if (identifier.empty())
        identifier = "com.vorl.vorlx";
    const std::string settingsFolder = UserDefaultsFolder();
    const struct {
        std::string path;
        bool makeFolder;
    } locks[] = {
        { GetApplicationFolderPath() + "/." + identifier + ".lock", false },
        { settingsFolder + "/" + identifier + ".lock", true },
    };
    gProblem.clear();
    for (const auto& lock : locks) {
        if (lock.makeFolder)
            MakeFolders(settingsFolder);
        const InstanceLockResult result = AcquireInstanceLockFile(lock.path);
        if (result.state == InstanceLockState::HeldElsewhere)
            return true;
        // The first problem is kept when both locks fail.
        if (result.state == InstanceLockState::NotMade && gProblem.empty())
            gProblem = "The lock file that stops a second copy of VORL-X cannot be made: " + lock.path + " ("
                + std::strerror(result.error) + ").";
    }
    return false;
}

std::string instanceLockProblem()
{
    return gProblem;
}
