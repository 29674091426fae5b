#pragma once
// Running a command-line tool: an argument vector, never a shell, so no text
// of the caller can change what is run.

#include <string>
#include <vector>

// Runs `path` with `arguments` (argv[1..]) and waits until it ends. With
// `output` the tool's standard output is collected there; otherwise it
// inherits ours. Answers the exit status, or -1 when the tool could not be
// started or did not exit normally.
int RunProcess(const std::string& path, const std::vector<std::string>& arguments, std::string* output = nullptr);
