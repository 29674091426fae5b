#pragma once
// Every test gets its own HOME, XDG folders, TMPDIR and application folder in
// a fresh temporary directory (made by the test main before each test, which
// also resets the defaults, the bundle's caches, the folder-id, font and
// preference registries in memory), so no test touches the real home folder or
// another test's data, whether the binary runs whole or one test per process.

#include <cstdio>
#include <string>
#include <vector>

namespace vorltest {

// The temporary root of the running test and the folders under it.
const std::string& TestRoot();
const std::string& TestHome();
const std::string& TestApplicationFolder(); // "<root>/VORL-X", with Resources/ set to the source tree's
std::string SourceResourcesPath();

// A file under ../shared/fixtures; the test fails clearly when it is missing.
std::string SharedFixture(const std::string& relativePath);

// Hex fixtures: "00 00 80 3F" or "0000803f" (blanks and newlines ignored).
std::vector<unsigned char> FromHex(const std::string& hex);
std::string ToHex(const unsigned char* bytes, std::size_t count);
std::string ToHex(const std::vector<unsigned char>& bytes);

// Reads and writes whole files (tests only).
std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Creates the Qt application object on first use (offscreen in tests).
void EnsureQtApplication();

// Captures what the code writes to a standard stream (its file descriptor)
// while alive.
class OutputCapture {
public:
    OutputCapture(std::FILE* stream, int fd);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    std::string Text(); // everything captured so far (stops nothing)

private:
    std::FILE* fStream;
    int fFd;
    int fSavedFd { -1 };
    std::string fPath;
};

// Captures the standard error stream while alive.
class StderrCapture : public OutputCapture {
public:
    StderrCapture();
};

// Captures the standard output while alive.
class StdoutCapture : public OutputCapture {
public:
    StdoutCapture();
};

} // namespace vorltest
