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

// The same with a time limit: a tool still running after `timeoutMs`
// milliseconds is ended (SIGTERM to its process group, SIGKILL a second
// later) and the answer is -1 with `*timedOut` set. The tool runs in a
// process group of its own; standard output is collected while it runs.
int RunProcessWithTimeout(const std::string& path, const std::vector<std::string>& arguments, int timeoutMs,
                          std::string* output = nullptr, bool* timedOut = nullptr);
