/*
 * Exercises the temporary file maker and the machine, version and folder queries of Kwelta_Base
 * against the real system. The file tests create files under the test root's tmp folder, then
 * point TMPDIR at a folder that does not exist to see the failure path. The fact tests cannot know
 * the host's values, so they check how the answers agree with each other and the fixed parts of
 * their text.
 */
#include "foundation/Kwelta_Base.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

TEST(KweltaBase, SafeTempFileMakesAnEmptyPrivateFile)
{
    // With a null pointer the caller gets only the path; the second call below passes an int and
    // receives a descriptor it must close itself.
    const QString path = Kwelta_Base::safeTempFile(nullptr);
    ASSERT_FALSE(path.isNull());
    const QFileInfo info(path);
    EXPECT_EQ(info.fileName().size(), 16);
    // A name still made of sixteen X would mean the template was never filled in.
    EXPECT_NE(info.fileName(), "XXXXXXXXXXXXXXXX");
    EXPECT_EQ(info.absolutePath().toStdString(), vorltest::TestRoot() + "/tmp");
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask 07777 keeps the set-id and sticky bits too, so equality with 0600 rules those out
    // along with group and other access.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    int fd = -1;
    const QString second = Kwelta_Base::safeTempFile(&fd);
    ASSERT_GE(fd, 0);
    EXPECT_NE(second, path);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_EQ(QFileInfo(second).size(), 1);
}

TEST(KweltaBase, SafeTempFileFailureIsLoggedAndReported)
{
    const std::string missing = vorltest::TestRoot() + "/no-such-folder";
    ::setenv("TMPDIR", missing.c_str(), 1);
    // Starting at 42 shows that the failing call itself stores -1, rather than leaving the
    // caller's value alone.
    int fd = 42;
    vorltest::StderrCapture err;
    EXPECT_TRUE(Kwelta_Base::safeTempFile(&fd).isNull());
    EXPECT_EQ(fd, -1);
    EXPECT_NE(err.Text().find("ERROR: failed to create temporary file " + missing + "/XXXXXXXXXXXXXXXX (Error 2: "),
              std::string::npos)
        << err.Text();
}

TEST(KweltaBase, MachineFacts)
{
    const QVariantMap stats = Kwelta_Base::vmStats();
    ASSERT_TRUE(stats.contains("freePages"));
    const qulonglong pages = stats.value("freePages").toULongLong();
    const qulonglong bytes = stats.value("freeBytes").toULongLong();
    EXPECT_EQ(bytes, pages * static_cast<qulonglong>(sysconf(_SC_PAGESIZE)));
    // Shifting by 20 divides by 1,048,576 and drops the remainder, so a free amount of 1,572,864
    // bytes reports as 1 MB.
    EXPECT_EQ(stats.value("freeMB").toULongLong(), bytes >> 20);

    const QString model = Kwelta_Base::hostModelAndArch();
    EXPECT_TRUE(model.endsWith(")"));
    EXPECT_TRUE(model.contains(" ("));

    const QString info = Kwelta_Base::systemVersionInfo();
    EXPECT_TRUE(info.startsWith("Mac OS X ")) << info.toStdString();
    EXPECT_TRUE(info.contains(" foundation (")) << info.toStdString();
    EXPECT_TRUE(info.contains(";\n")) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral(" (%1-bit); ").arg(sizeof(void*) * 8))) << info.toStdString();
    EXPECT_TRUE(info.endsWith(model)) << info.toStdString();

    const QString startup = Kwelta_Base::startupInfo();
    EXPECT_TRUE(startup.startsWith(QString(80, '^') + "\n"));
    EXPECT_TRUE(startup.contains(" starting up\nMac OS X "));
}

TEST(KweltaBase, StandardFoldersOfTheUser)
{
    EXPECT_EQ(Kwelta_Base::firstFoundDirectoryType(NSApplicationSupportDirectory, NSUserDomainMask), "~/.local/share");
    // A domain mask of 0 still answers the user's folder, while the system domain alone, below,
    // gives a null string.
    EXPECT_EQ(Kwelta_Base::firstFoundDirectoryType(NSCachesDirectory, 0), "~/.cache");
    EXPECT_EQ(Kwelta_Base::firstFoundDirectoryType(NSDocumentDirectory, NSAllDomainsMask), "~/Documents");
    EXPECT_TRUE(Kwelta_Base::firstFoundDirectoryType(NSApplicationSupportDirectory, NSSystemDomainMask).isNull());
}
