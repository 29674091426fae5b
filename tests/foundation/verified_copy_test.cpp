// The verified copy reads its copy back from the disk after the flush: a
// copy whose bytes on disk differ from what was read from the source never
// takes the name, and an old file of that name stays.

#include "foundation/VerifiedCopy.h"

#include "FileTestSupport.h"
#include "support/FailingSync.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(VerifiedCopyReadBack, ACopyThatDiffersOnDiskIsRefusedAndTheOldFileStays)
{
    const std::string from = filetest::Scratch("read-back-from");
    const std::string to = filetest::Scratch("read-back-to");
    std::vector<unsigned char> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 7);
    vorltest::WriteFileBytes(from + "/a.jpg", bytes);
    const std::vector<unsigned char> old = { 'o', 'l', 'd' };
    vorltest::WriteFileBytes(to + "/a.jpg", old);

    std::string name = "a.jpg";
    int error = 0;
    {
        const vorltest::FlippedByteOnDisk flipped;
        EXPECT_EQ(copyFileVerified(from + "/a.jpg", to, name, VerifiedCopyClash::replace, nullptr, &error),
                  VerifiedCopyResult::failed);
    }
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a.jpg"), old);
    for (const auto& entry : std::filesystem::directory_iterator(to))
        EXPECT_EQ(entry.path().filename().string().rfind(".a.jpg.", 0), std::string::npos) << entry.path();

    // Without the fault the copy replaces the old file, and its digest is
    // that of the source.
    name = "a.jpg";
    EXPECT_EQ(copyFileVerified(from + "/a.jpg", to, name, VerifiedCopyClash::replace, nullptr),
              VerifiedCopyResult::copied);
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a.jpg"), bytes);
    off_t sizeA = 0, sizeB = 0;
    FileDigest a {}, b {};
    ASSERT_TRUE(digestOfFile(from + "/a.jpg", sizeA, a));
    ASSERT_TRUE(digestOfFile(to + "/a.jpg", sizeB, b, true));
    EXPECT_EQ(sizeA, sizeB);
    EXPECT_EQ(a, b);
}

} // namespace
