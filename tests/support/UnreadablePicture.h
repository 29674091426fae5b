#pragma once

// A picture whose file cannot be read while the scope lives (a pipe stands
// in its place, as on a card that failed): a print of it fails. Its bytes
// come back afterwards.

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vorltest {

class UnreadablePicture {
public:
    explicit UnreadablePicture(std::string path)
        : fPath(std::move(path))
        , fBytes(ReadFileBytes(fPath))
    {
        std::filesystem::remove(fPath);
        EXPECT_EQ(::mkfifo(fPath.c_str(), 0644), 0) << fPath;
    }
    ~UnreadablePicture()
    {
        std::filesystem::remove(fPath);
        WriteFileBytes(fPath, fBytes);
    }
    UnreadablePicture(const UnreadablePicture&) = delete;
    UnreadablePicture& operator=(const UnreadablePicture&) = delete;

private:
    std::string fPath;
    std::vector<unsigned char> fBytes;
};

} // namespace vorltest
