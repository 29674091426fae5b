// Reading whole files: only plain files, never blocking, the size checked first.

#include "base/WholeFile.h"

#include "support/SpecialFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

TEST(WholeFile, ReadsPlainFilesAndRefusesEverythingElseAtOnce)
{
    const std::string root = vorltest::TestRoot() + "/wholefile";
    std::filesystem::create_directories(root);
    vorltest::WriteFileBytes(root + "/plain", { 'a', 'b', 'c' });
    vorltest::WriteFileBytes(root + "/empty", {});
    std::filesystem::create_directories(root + "/folder");
    const std::string pipe = vorltest::MakeNamedPipe(root + "/pipe");
    // The file reports 2^40 bytes but holds no data, so a reader that trusts its memory to the
    // size before checking the limit would fail here.
    vorltest::MakeSparseFile(root + "/large", 1LL << 40); // a terabyte that is not there

    // The limit is inclusive: three bytes pass with a limit of 3 and give EFBIG with 2, and an
    // empty file passes with 0. A file over the limit yields no partial text.
    const struct {
        std::string path;
        std::size_t limit;
        int error;
        std::string contents;
    } cases[] = {
        { root + "/plain", 3, 0, "abc" },
        { root + "/plain", 2, EFBIG, "" },
        { root + "/empty", 0, 0, "" },
        { root + "/absent", 100, ENOENT, "" },
        { root + "/folder", 100, EISDIR, "" },
        { pipe, 100, kNotARegularFile, "" },
        { "/dev/zero", 100, kNotARegularFile, "" },
        { root + "/large", std::size_t(1) << 30, EFBIG, "" },
    };
    for (const auto& c : cases) {
        // Old text in the output must be replaced even when the call fails, since the refused
        // cases expect an empty string.
        std::string contents = "left over";
        int error = -1;
        // Opening a pipe that has no writer can block for good, so the call runs under a time
        // limit and a hang becomes a failed check.
        EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1),
                                            [&] { error = ReadWholeFile(c.path, c.limit, contents); }, { pipe }))
            << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(contents, c.contents) << c.path;
    }
    EXPECT_EQ(WholeFileErrorText(EISDIR), "a folder, not a file");
}

// The first bytes of a file: as many as asked for, the whole of a shorter
// file, and the same refusals, none of them waiting.
TEST(WholeFile, ReadsTheFirstBytesOfPlainFilesOnly)
{
    const std::string root = vorltest::TestRoot() + "/fileprefix";
    std::filesystem::create_directories(root);
    vorltest::WriteFileBytes(root + "/plain", { 'a', 'b', 'c', 'd', 'e' });
    vorltest::WriteFileBytes(root + "/empty", {});
    std::filesystem::create_directories(root + "/folder");
    const std::string pipe = vorltest::MakeNamedPipe(root + "/pipe");

    // Unlike the limit above, a capacity smaller than the file is no error: 3 of the 5 bytes come
    // back with error 0. A larger capacity returns the whole file.
    const struct {
        std::string path;
        std::size_t capacity;
        int error;
        std::string contents;
    } cases[] = {
        { root + "/plain", 3, 0, "abc" },
        { root + "/plain", 5, 0, "abcde" },
        { root + "/plain", 100, 0, "abcde" },
        { root + "/empty", 100, 0, "" },
        { root + "/absent", 100, ENOENT, "" },
        { root + "/folder", 100, EISDIR, "" },
        { pipe, 100, kNotARegularFile, "" },
        { "/dev/zero", 100, kNotARegularFile, "" },
    };
    for (const auto& c : cases) {
        // The x filler exposes a count that is too high, because the extra characters would show
        // up in the comparison.
        std::vector<char> buffer(c.capacity, 'x');
        // The call must set the count on failure too: the refused cases expect 0, and the string
        // built below reads that many bytes from the buffer.
        std::size_t got = 12345;
        int error = -1;
        EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1),
                                            [&] { error = ReadRegularFilePrefix(c.path, buffer.data(), buffer.size(), got); },
                                            { pipe }))
            << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_EQ(std::string(buffer.data(), got), c.contents) << c.path;
    }
}
