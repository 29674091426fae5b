#pragma once
// Scripts kept in the application's resources, scripts of the scripts folder
// and executables started directly, all run with an argument vector (never a
// command line), so no path or text handed to them can change what runs. A
// script that anyone but this user could have changed is not run: one check
// (CheckScriptFile) serves them all.

#include <string>
#include <vector>

enum class BundleScriptState {
    kFound,
    kMissing, // no plain file of that name in the resources
    kRefused, // writable by the group or others, or not owned by this user
};

// Whether the file at `path` may run: kMissing when it is not a plain file
// (a link is followed), kRefused when the group or others may write it or it
// is not owned by this user (logged).
BundleScriptState CheckScriptFile(const std::string& path);
// Whether the file may be started directly (execute permission for us).
bool IsExecutableFile(const std::string& path);

// The path of the resource script `name` ("createAlias.sh") and whether it may run.
BundleScriptState FindBundleScript(const std::string& name, std::string& path);

// Runs the script at `path` (as FindBundleScript found it) through /bin/sh
// with the arguments; with `output` its standard output is collected there
// (standard error is ours). The exit status, or -1 when it did not run or end
// normally.
int RunBundleScript(const std::string& path, const std::vector<std::string>& arguments,
    std::string* output = nullptr);

// Starts the executable file at `path` directly, when CheckScriptFile and
// IsExecutableFile pass it (checked here at once before the start), with the
// arguments and waits for it, at most `timeoutMs` (ended
// after that; negative: no limit). With `output` its standard output is
// collected there. The exit status, or -1 when it did not run, did not end
// normally or was ended.
int RunScriptFile(const std::string& path, const std::vector<std::string>& arguments, int timeoutMs,
    std::string* output = nullptr);
