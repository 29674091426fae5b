// The levelled log: when lines are written and where, their forms on the
// standard error stream and in the file (injected clock and zone), the
// rolling of a large log into its old file, the hex dump against its golden
// file, the e-mail check, and fatal's end of the process.

#include "foundation/Kwelta_Log.h"
#include "base/MacDates.h"
#include "system/NotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison and not as an exception.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Lines "L<number> <padding>\n" of varying length, `bytes` long in all (the
// last line is cut to fit and ends with a line break).
std::string Lines(const char* prefix, std::size_t bytes)
{
    // The padding grows from 0 to 36 characters and starts again, so line starts fall at uneven
    // offsets. The longest line is the one-letter prefix, 7 digits, a space, 36 characters and the
    // break: 46 bytes, well within the 64 of the buffer. The size asked for must be at least 1,
    // because one byte is set aside for the final break.
    std::string text;
    for (int n = 0; text.size() < bytes; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "%s%07d %.*s\n", prefix, n, n % 37, "abcdefghijklmnopqrstuvwxyz0123456789x");
        text += line;
    }
    text.resize(bytes - 1);
    text += '\n';
    return text;
}

// 2026-12-11 15:07:09.250 in the zone "CET-1" (+0100).
constexpr std::int64_t kClockMs = (std::int64_t(1796998029) * 1000) + 250;

// The log's settings, the clock, the time zone and descriptor 2 belong to the whole process, so
// each test starts from a known state and puts back what it found.
struct KweltaLogTest : ::testing::Test {
    void SetUp() override
    {
        fSavedStderr = ::dup(STDERR_FILENO);
        const char* tz = std::getenv("TZ");
        fHadTZ = tz != nullptr;
        // The value is copied before setenv runs, since the pointer from getenv may not survive a
        // change to the environment. fHadTZ is kept apart from the text so that an unset TZ is
        // unset again and does not come back as an empty one.
        if (tz)
            fSavedTZ = tz;
        ::setenv("TZ", "CET-1", 1);
        ::tzset();
        // A fixed clock and a fixed zone make every stamp the same, which lets the tests compare
        // whole files instead of patterns.
        SetWallClockMilliseconds([] { return kClockMs; });
        Kwelta_Log::resetForTesting();
        Kwelta_Log::setApplicationName("vorltest");
        fFolder = vorltest::TestRoot() + "/logs";
        fs::create_directories(fFolder);
    }
    void TearDown() override
    {
        Kwelta_Log::resetForTesting();
        ::dup2(fSavedStderr, STDERR_FILENO); // setLogFile may have put it onto a log
        ::close(fSavedStderr);
        SetWallClockMilliseconds(nullptr);
        if (fHadTZ)
            ::setenv("TZ", fSavedTZ.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    std::string fFolder;
    int fSavedStderr { -1 };
    bool fHadTZ { false };
    std::string fSavedTZ;
};

// Follows one log through its states: off, standard error only, then a file with an observer
// listening, and at last a second file being refused. The single comparison of the file near the
// end covers all of these steps in order.
TEST_F(KweltaLogTest, LinesGoToStandardErrorThenToTheTopOfTheFile)
{
    const std::string path = fFolder + "/station.log";
    std::string errText;
    {
        vorltest::StderrCapture capture;
        Kwelta_Log::debug("before anything is on"); // neither shown nor kept
        Kwelta_Log::setShouldLogToStdErr(true);
        Kwelta_Log::debug("one\ntwo");
        errText = capture.Text();
    }
    // A message with a line break becomes two entries, each with its own prefix; the file shows
    // the same split.
    EXPECT_EQ(errText, "DEBUG: vorltest: one\nDEBUG: vorltest: two\n");

    // The lines "one" and "two" were logged before this call, yet they are expected at the top of
    // the file: what went to standard error is held until a file opens.
    ASSERT_TRUE(Kwelta_Log::setLogFile(QString::fromStdString(path)));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write
                  | fs::perms::others_read);

    QStringList heard;
    QString heardObject;
    // The observer writes to local variables by reference, so it has to be removed before they go
    // out of scope. It is added after the file is opened and therefore does not hear the two held
    // lines.
    const int token = NSNotificationCenter::defaultCenter().addObserver(
        Kwelta_LogFileDidUpdate, [&](const QString&, const QString& object, const PlistValue& info) {
            heardObject = object;
            heard << info.value(Kwelta_LogFileAddedString).toString();
        });
    Kwelta_Log::setShouldNotifyForLogUpdates(true);
    {
        vorltest::StderrCapture capture;
        struct Level {
            int level;
            const char* err;
        };
        // Level 7 has no form of its own and comes out as a debug line, like level 1. On standard
        // error the debug levels carry the application name, while info, error and warning lines
        // do not.
        for (const Level& l : { Level { 0, "INFO" }, Level { 1, "DEBUG: vorltest" }, Level { 2, "DEBUG2: vorltest" },
                                Level { 3, "ERROR" }, Level { 4, "WARN" }, Level { 7, "DEBUG: vorltest" } })
            Kwelta_Log::logLevel(l.level, QStringLiteral("level %1").arg(l.level));
        // This switch changes the file's lines only: the error below reads "ERROR: with the name"
        // on standard error but "vorltest: with the name" in the file.
        Kwelta_Log::setShouldLogAppName(true);
        Kwelta_Log::err("with the name");
        EXPECT_EQ(capture.Text(), "INFO: level 0\nDEBUG: vorltest: level 1\nDEBUG2: vorltest: level 2\n"
                                  "ERROR: level 3\nWARN: level 4\nDEBUG: vorltest: level 7\nERROR: with the name\n");
    }
    NSNotificationCenter::defaultCenter().removeObserver(token);
    {
        vorltest::StderrCapture capture;
        EXPECT_FALSE(Kwelta_Log::setLogFile(QString::fromStdString(fFolder + "/other.log"))); // the first stays open
        Kwelta_Log::debug("still the first file");
    }

    const std::string stamp = "[2026/12/11 15:07:09.250 +0100]";
    EXPECT_EQ(ReadText(path), "D " + stamp + " one\n" + "D " + stamp + " two\n" + "I " + stamp + " level 0\n" + "D "
                  + stamp + " level 1\n" + "D2 " + stamp + " level 2\n" + "E " + stamp + " level 3\n" + "W " + stamp
                  + " level 4\n" + "D " + stamp + " level 7\n" + "E " + stamp + " vorltest: with the name\n" + "D "
                  + stamp + " vorltest: still the first file\n");
    // The refused call must not even create its file.
    EXPECT_FALSE(fs::exists(fFolder + "/other.log"));
    // Six levels and one named error make 7 notifications, one for each line. The last debug line
    // came after the observer was removed.
    ASSERT_EQ(heard.size(), 7);
    EXPECT_EQ(heard.last().toStdString(), "E " + stamp + " vorltest: with the name\n");
    EXPECT_EQ(heardObject.toStdString(), path);
}

// Here standard error logging stays off, so setLogFile points descriptor 2 at the file. Output
// that bypasses the log then lands there as well.
TEST_F(KweltaLogTest, WithoutStandardErrorLoggingTheFileTakesTheStandardErrorStream)
{
    const std::string path = fFolder + "/quiet.log";
    Kwelta_Log::debug("not kept");
    ASSERT_TRUE(Kwelta_Log::setLogFile(QString::fromStdString(path)));
    Kwelta_Log::debug("kept");
    const char other[] = "written by another part of the process\n";
    // The length leaves out the terminating zero byte, which would otherwise end up in the log.
    ASSERT_EQ(::write(STDERR_FILENO, other, sizeof other - 1), ssize_t(sizeof other - 1));
    EXPECT_EQ(ReadText(path), "D [2026/12/11 15:07:09.250 +0100] kept\n" + std::string(other));

    EXPECT_FALSE(Kwelta_Log::setLogFile(QString()));
    // An open log refuses any further file, as the first test shows. Without this reset the next
    // check would pass for that reason and say nothing about the missing folder.
    Kwelta_Log::resetForTesting();
    EXPECT_FALSE(Kwelta_Log::setLogFile(QString::fromStdString(fFolder + "/missing/folder.log")));
}

TEST_F(KweltaLogTest, DateIsTheWeekBasedYearAsWritten)
{
    struct Case {
        std::int64_t utcSeconds;
        const char* text;
    };
    // The first two moments are one second apart: month and day go from 12/26 to 12/27, but the
    // year jumps from 2026 to 2027. Weeks start on Sunday and the one holding 1 January counts as
    // the new year's first.
    const Case cases[] = {
        { 1798325999, "[2026/12/26 23:59:59.000 +0100]" }, // Saturday: still 2026's last week
        { 1798326000, "[2027/12/27 00:00:00.000 +0100]" }, // Sunday: the week of 1 January 2027
        { 1798758000, "[2027/01/01 00:00:00.000 +0100]" },
        { 1796998029, "[2026/12/11 15:07:09.000 +0100]" },
    };
    for (const Case& c : cases) {
        // The clock keeps a reference to the table's entry, so it is valid only while the table
        // lives; TearDown removes it.
        SetWallClockMilliseconds([&c] { return c.utcSeconds * 1000; });
        EXPECT_EQ(Kwelta_Log::logDateString().toStdString(), c.text);
    }
}

// Goes from the ordinary roll to the size limit of the old file, then to logs that need no
// rolling, and last to an old file that cannot be used.
TEST_F(KweltaLogTest, RollingKeepsTheNewestLinesAndNeverLosesTheLog)
{
    // setLogFile on a 2 MB log: appended to "<name>_old.log", then emptied.
    const std::string path = fFolder + "/vorl.log";
    const std::string log = Lines("N", 2 * 1024 * 1024);
    WriteText(path, log);
    WriteText(fFolder + "/vorl_old.log", "older line\n");
    ASSERT_TRUE(Kwelta_Log::setLogFile(QString::fromStdString(path)));
    EXPECT_EQ(ReadText(fFolder + "/vorl_old.log"), "older line\n" + log);
    EXPECT_EQ(fs::file_size(path), 0u);
    Kwelta_Log::resetForTesting();

    // Beside a 10 MB old file: at most 10,485,760 bytes, from a line start,
    // ending with the log's newest line.
    const std::string old = Lines("O", 10 * 1024 * 1024);
    // The three sizes put the cut in different places. With 1 MB there is room for up to 9,437,184
    // bytes of the old file, with 3 MB and 17 bytes for up to 7,340,015, and the 11 MB log exceeds
    // the limit alone, so nothing of the old file is left and the log's own start is cut.
    for (std::size_t logSize : { std::size_t(1024 * 1024), std::size_t(3 * 1024 * 1024 + 17), std::size_t(11 * 1024 * 1024) }) {
        SCOPED_TRACE(logSize);
        const std::string bigLog = Lines("N", logSize);
        WriteText(fFolder + "/big.txt", bigLog);
        // Each pass needs a fresh old file, because the roll before it has replaced the contents.
        WriteText(fFolder + "/big_old.txt", old);
        Kwelta_Log::rollLogFileIfNecessary(QString::fromStdString(fFolder + "/big.txt"));
        const std::string rolled = ReadText(fFolder + "/big_old.txt");
        const std::string whole = old + bigLog;
        EXPECT_LE(rolled.size(), 10485760u);
        // The lines made here are at most 46 bytes long, so moving the cut forward to the next
        // line start costs far less than the 200 allowed.
        EXPECT_GT(rolled.size(), 10485760u - 200); // only the part of one line is dropped
        ASSERT_EQ(whole.compare(whole.size() - rolled.size(), rolled.size(), rolled), 0); // the newest bytes
        // The byte just before the kept part must be a line break, or the old file would begin in
        // the middle of a line.
        EXPECT_EQ(whole[whole.size() - rolled.size() - 1], '\n');                        // from a line start
        EXPECT_EQ(fs::file_size(fFolder + "/big.txt"), 0u);
    }

    // A log below the size, or missing, is left alone; one without an
    // extension gets "_old.log".
    WriteText(fFolder + "/small.log", "x\n");
    Kwelta_Log::rollLogFileIfNecessary(QString::fromStdString(fFolder + "/small.log"));
    EXPECT_FALSE(fs::exists(fFolder + "/small_old.log"));
    Kwelta_Log::rollLogFileIfNecessary(QString::fromStdString(fFolder + "/none.log"));
    WriteText(fFolder + "/plain", Lines("P", 1024 * 1024));
    Kwelta_Log::rollLogFileIfNecessary(QString::fromStdString(fFolder + "/plain"));
    // The log is exactly 1,048,576 bytes, which shows that reaching the limit is enough to roll.
    // With no old file before it, the whole log moves over.
    EXPECT_EQ(fs::file_size(fFolder + "/plain_old.log"), 1024u * 1024u);

    // An old file that cannot be written (or read) keeps the log as it was.
    for (const std::string& oldPath : { fFolder + "/no/such/folder/kept_old.log", fFolder }) {
        SCOPED_TRACE(oldPath);
        WriteText(fFolder + "/kept.log", log);
        // The first old path lies in folders that do not exist and the second is itself a folder.
        // In both cases the log may be emptied only once its text is stored elsewhere, so it must
        // keep every byte.
        Kwelta_Log::rollLogFile(QString::fromStdString(fFolder + "/kept.log"), QString::fromStdString(oldPath), 1048576);
        EXPECT_EQ(ReadText(fFolder + "/kept.log"), log);
    }
}

TEST_F(KweltaLogTest, HexDumpMatchesItsGoldenFile)
{
    const std::string path = fFolder + "/dump.log";
    ASSERT_TRUE(Kwelta_Log::setLogFile(QString::fromStdString(path)));
    // The length is given because the data has a zero byte inside, where a plain C string would
    // end: 17 characters of text and 3 bytes that cannot be printed make 20. The percent sign
    // would show up a dump that used its data as a printf format.
    Kwelta_Log::logData(QByteArray("Hello, 100% sure!\x00\x01\xff", 20));
    EXPECT_EQ(ReadText(path), ReadText(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/kwelta_log/logdata_20_bytes.log"));
}

TEST_F(KweltaLogTest, EmailAddresses)
{
    struct Case {
        const char* address;
        bool valid;
    };
    // Several bad addresses differ from a good one in a single point: 300 is too large for a part
    // of an IP address, and the last entry has a valid first line, so the whole text must match
    // and not just one line of it.
    const Case cases[] = {
        { "John.Smith@Example.com", true }, { "a@[192.168.0.1]", true },     { "x+tag@mail.example.org", true },
        { "\"quoted\"@example.com", true },
        { "john.example.com", false },      { "john@example.com.", false },  { "john@localhost", false },
        { "john..smith@example.com", false }, { "a@[300.1.1.1]", false },     { "", false },
        { "john@example.com\nx@y.z", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kwelta_Log::validateEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST_F(KweltaLogTest, FatalEndsTheProcessWithStatusOneAfterItsLineIsInTheFile)
{
    const std::string path = fFolder + "/fatal.log";
    // The statement runs in a child process, whose standard error is matched against the pattern.
    // Logging to standard error has to be on there; otherwise setLogFile would send that stream to
    // the file and the pattern would find nothing.
    EXPECT_EXIT(
        {
            Kwelta_Log::setShouldLogToStdErr(true);
            Kwelta_Log::setLogFile(QString::fromStdString(path));
            Kwelta_Log::fatal("cannot go on");
        },
        ::testing::ExitedWithCode(1), "ERROR: cannot go on");
    // The parent reads what the child wrote, so the line must have reached the file before the
    // process ended.
    EXPECT_EQ(ReadText(path), "E [2026/12/11 15:07:09.250 +0100] cannot go on\n");
}

} // namespace
