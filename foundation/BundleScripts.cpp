#include "foundation/BundleScripts.h"

#include "system/Bundle.h"
#include "system/Log.h"
#include "system/Processes.h"

#include <sys/stat.h>
#include <unistd.h>

BundleScriptState FindBundleScript(const std::string& name, std::string& path)
{
    path = GetBundleResourcesPath() + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return BundleScriptState::kMissing;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != ::geteuid()) {
        NSLog("refusing script [%s]: writable by others or not owned by this user", path.c_str());
        return BundleScriptState::kRefused;
    }
    return BundleScriptState::kFound;
}

int RunBundleScript(const std::string& path, const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<std::string> shellArguments;
    shellArguments.reserve(arguments.size() + 1);
    shellArguments.push_back(path);
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return RunProcess("/bin/sh", shellArguments, output);
}
