#pragma once
// Things found where a reader expects a plain file: a named pipe, a device,
// a folder, a file too large to read. A reader that trusts what it opens
// blocks on the pipe or reads the device for ever, so calls are made under a
// deadline.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorltest {

// Makes a named pipe at `path` (the test fails when it cannot).
std::string MakeNamedPipe(const std::string& path);

// A sparse file of `size` bytes at `path` (nothing is written).
std::string MakeSparseFile(const std::string& path, long long size);

// Runs `call` and reports whether it returned within `limit`. When it does
// not, every named pipe in `pipes` is opened for writing and closed, so that
// a reader blocked on one of them returns and the test can go on.
bool ReturnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const std::vector<std::string>& pipes = {});

} // namespace vorltest
