#pragma once
// Scripts kept in the application's resources and run with an argument
// vector (never a command line), so no path or text handed to them can change
// what runs. A script that anyone but this user could have changed is not run.

#include <string>
#include <vector>

enum class BundleScriptState {
    kFound,
    kMissing, // no plain file of that name in the resources
    kRefused, // writable by the group or others, or not owned by this user
};

// The path of the resource script `name` ("createAlias.sh") and whether it may run.
BundleScriptState FindBundleScript(const std::string& name, std::string& path);

// Runs the script at `path` (as FindBundleScript found it) through /bin/sh
// with the arguments; with `output` its standard output is collected there
// (standard error is ours). The exit status, or -1 when it did not run or end
// normally.
int RunBundleScript(const std::string& path, const std::vector<std::string>& arguments,
    std::string* output = nullptr);
