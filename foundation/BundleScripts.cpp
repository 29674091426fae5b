/*
 * Decides whether a script file may run and starts it, through the shell for bundle scripts or
 * directly for executables. Direct starts repeat the check themselves; RunBundleScript does not,
 * so its caller must first have got kFound from FindBundleScript.
 */
#include "foundation/BundleScripts.h"

#include "system/Bundle.h"
#include "system/Log.h"
#include "system/Processes.h"

#include <sys/stat.h>
#include <unistd.h>

BundleScriptState CheckScriptFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return BundleScriptState::kMissing;
    // One write bit for group or others is enough to refuse: mode 0755 passes, 0775 does not.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_uid != ::geteuid()) {
        NSLog("refusing script [%s]: writable by others or not owned by this user", path.c_str());
        return BundleScriptState::kRefused;
    }
    return BundleScriptState::kFound;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // The plain-file test matters because directories can carry execute permission too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

BundleScriptState FindBundleScript(const std::string& name, std::string& path)
{
    path = GetBundleResourcesPath() + "/" + name;
    return CheckScriptFile(path);
}

int RunBundleScript(const std::string& path, const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<std::string> shellArguments;
    shellArguments.reserve(arguments.size() + 1);
    // The shell takes its first argument as the file to read, so the script needs no execute
    // permission and sees the rest as $1 onwards.
    shellArguments.push_back(path);
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return RunProcess("/bin/sh", shellArguments, output);
}

int RunScriptFile(const std::string& path, const std::vector<std::string>& arguments, int timeoutMs, std::string* output)
{
    // Checked again right before the start: the file may have changed since
    // the caller looked.
    if (CheckScriptFile(path) != BundleScriptState::kFound || !IsExecutableFile(path))
        return -1;
    // Zero is not "no limit": it goes to the timed run.
    if (timeoutMs < 0)
        return RunProcess(path, arguments, output);
    bool timedOut = false;
    const int status = RunProcessWithTimeout(path, arguments, timeoutMs, output, &timedOut);
    if (timedOut)
        NSLog("the script [%s] did not end within %d ms and was ended", path.c_str(), timeoutMs);
    return status;
}
