// The day's log file: its name by the working day, the header appended at
// each start, the folder made without touching shared permissions, a file
// that cannot be opened, old files deleted by name and age, debug lines and
// their time stamps; the tool runner and the tick stopwatch.

#include "foundation/QVLogFileManager.h"
#include "foundation/debugTimer.h"

#include "foundation/FileAttributes.h"

#include "base/MacDates.h"
#include "base/Ticks.h"
#include "system/Log.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <vector>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Takes calendar values as people write them and shifts them to what tm holds: March 2026 becomes
// year 126 and month 2. The -1 lets mktime decide whether summer time applies, so the result
// follows the zone of the machine running the test.
std::time_t LocalTime(int year, int month, int day, int hour, int minute)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::string StateFolder()
{
    return vorltest::TestHome() + "/.local/state";
}

std::string LogFolder()
{
    return StateFolder() + "/Vorl";
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The messages of the platform log lines (after "process[pid:tid] ").
std::vector<std::string> Messages(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Cuts after the first "] ", so "name[1:2] vorlx => 14.0" gives "vorlx => 14.0". A line
        // without it is kept whole, and every line counts, which the tests on the number of lines
        // rely on.
        const auto end = line.find("] ");
        out.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return out;
}

void SetModified(const std::string& path, std::time_t when)
{
    // The file clock may count from another epoch than the system clock, so the time is converted
    // and not merely cast.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

void Touch(const std::string& path, std::time_t modified)
{
    std::ofstream(path) << "x";
    // The date is set after the temporary stream has been closed at the end of the line above;
    // writing later would move it back to the present.
    SetModified(path, modified);
}

// Every test keeps the test's own standard error: setupLogFile moves it.
class LogFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The handle is global and would otherwise tell the next test that a log is already open.
        // The two clocks are given back for the same reason.
        gLogFileHandle = nullptr;
        SetWallClock(nullptr);
        SetTickClock(nullptr);
    }
    void SetNow(std::time_t t)
    {
        // The time is captured by value, so the clock goes on working after SetNow has returned.
        SetWallClock([t] { return t; });
    }
    vorltest::StderrCapture fKeepStderr;
};

TEST_F(LogFile, FileIsNamedByTheWorkingDayAndEachStartAppendsAHeader)
{
    ::chmod(StateFolder().c_str(), 0750);
    // The working day changes at 03:00. One minute earlier, 02:59 on 5 March still belongs to the
    // file of 4 March, while 03:00 and 23:59 below share the file of 5 March.
    SetNow(LocalTime(2026, 3, 5, 2, 59));
    EXPECT_TRUE(QVLogFileManager::setupLogFile());
    const std::string early = LogFolder() + "/vorlx_2026-03-04.log";
    ASSERT_TRUE(fs::exists(early));
    // Set-up redirects the standard error stream itself, so the handle is stderr and not a
    // separate stream.
    EXPECT_EQ(gLogFileHandle, stderr);

    SetNow(LocalTime(2026, 3, 5, 3, 0));
    QVLogFileManager::setupLogFile();
    SetNow(LocalTime(2026, 3, 5, 23, 59));
    QVLogFileManager::setupLogFile();
    const std::string day = LogFolder() + "/vorlx_2026-03-05.log";
    ASSERT_TRUE(fs::exists(day));

    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    const std::string equals(59, '=');
    const std::vector<std::string> lines = Messages(ReadText(day));
    // A header has 5 lines and this file saw two starts, hence 10, with the headers beginning at 0
    // and 5. The second start must append and not truncate.
    ASSERT_EQ(lines.size(), 10u) << ReadText(day);
    for (int start : { 0, 5 }) {
        EXPECT_EQ(lines[start], equals);
        EXPECT_TRUE(lines[start + 1].ends_with(std::string(" (") + names.machine + ")")) << lines[start + 1];
        // The version comes from a tool that may be absent on the machine running the test, so the
        // failure message is accepted in its place.
        EXPECT_TRUE(lines[start + 2].starts_with("Mac OS: v")
                    || lines[start + 2] == "runShellScript2 failed to get Mac OS version???")
            << lines[start + 2];
        EXPECT_EQ(lines[start + 3], "vorlx => 14.0");
        EXPECT_EQ(lines[start + 4], equals);
    }
    EXPECT_EQ(Messages(ReadText(early)).size(), 5u);

    // The log folder is the user's own; the folder around it keeps its mode.
    struct stat st {};
    ASSERT_EQ(::stat(LogFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(StateFolder().c_str(), &st), 0);
    // The mode 0750 was set before the first start; finding it unchanged shows that an existing
    // folder is used as it is.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

TEST_F(LogFile, MissingStateFolderIsMadeForTheUserAlone)
{
    // Removing the whole folder makes set-up create both levels. The outer one is closed to others
    // with 0700, while the log folder inside has the same 0755 as when only it had to be made.
    fs::remove_all(StateFolder());
    QVLogFileManager::setupLogFile();
    struct stat st {};
    ASSERT_EQ(::stat(StateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(LogFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(LogFile, UnusableFolderOrFileLeavesStandardErrorAsItWas)
{
    SetNow(LocalTime(2026, 3, 5, 12, 0));
    {
        // The state folder is a file: no folder, no redirection, no header.
        fs::remove_all(StateFolder());
        std::ofstream(StateFolder()) << "not a folder";
        vorltest::StderrCapture err;
        // Set-up answers true even though no folder could be made, so the return value does not
        // tell whether a log is open; the null handle does.
        EXPECT_TRUE(QVLogFileManager::setupLogFile());
        EXPECT_EQ(gLogFileHandle, nullptr);
        const std::string text = err.Text();
        EXPECT_NE(text.find("createDirectoryAtPath returned error:"), std::string::npos) << text;
        EXPECT_EQ(text.find(std::string(59, '=')), std::string::npos) << text;
        // The plain file has to go, or the folders of the next block could not be created in its
        // place.
        fs::remove(StateFolder());
    }
    {
        // The day's file cannot be opened: the header goes to the old stream,
        // and standard error is still open for whatever is logged next.
        fs::create_directories(LogFolder() + "/vorlx_2026-03-05.log");
        // A folder now has the very name of the day's log, so opening that name for writing fails
        // although the log folder itself is fine.
        vorltest::StderrCapture err;
        QVLogFileManager::setupLogFile();
        EXPECT_EQ(gLogFileHandle, nullptr);
        QVLogFileManager::debug(QStringLiteral("not written"));
        NSLog("after the failed redirection");
        const std::vector<std::string> lines = Messages(err.Text());
        // Five header lines and the NSLog line make 6. The debug call between them adds nothing,
        // because it has no handle to write to.
        ASSERT_EQ(lines.size(), 6u) << err.Text();
        EXPECT_EQ(lines[3], "vorlx => 14.0");
        EXPECT_EQ(lines[5], "after the failed redirection");
    }
}

TEST_F(LogFile, DebugLinesAndMyFPrintfLandInTheLogFile)
{
    SetNow(LocalTime(2026, 3, 5, 12, 0));
    QVLogFileManager::setupLogFile();
    FILE* other = std::tmpfile();
    ASSERT_NE(other, nullptr);
    // The stream passed in is ignored while a log is open. The result is 1 and not the 9
    // characters of "printed 7", so callers cannot use it as a length.
    EXPECT_EQ(myFPrintf(other, "printed %d", 7), 1);
    EXPECT_EQ(myPrintf("also %s", "here"), 1);
    QVLogFileManager::debug(QStringLiteral("debug text"));
    std::fflush(other);
    // After the flush a position of 0 proves that nothing was written to the other stream.
    EXPECT_EQ(std::ftell(other), 0L);
    std::fclose(other);

    const std::string text = ReadText(LogFolder() + "/vorlx_2026-03-05.log");
    const std::vector<std::string> lines = Messages(text);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "printed 7");
    EXPECT_EQ(lines[6], "also here");
    // The debug line has no platform prefix: "D [2026/03/05 12:00:00.mmm +zzzz] debug text"
    const std::string d = text.substr(text.rfind('\n', text.size() - 2) + 1);
    // The last line is found by searching backwards from size - 2, which skips its own line break
    // and stops at the one before it. The check ends at the seconds because milliseconds and zone
    // are not fixed here.
    EXPECT_TRUE(d.starts_with("D [2026/03/05 12:00:00.")) << d;
    EXPECT_TRUE(d.ends_with("] debug text\n")) << d;
}

TEST_F(LogFile, TimeStampUsesTheWeekBasedYear)
{
    struct Case {
        std::time_t when;
        const char* prefix;
    };
    // The year is the week's and not the calendar's, so 27 and 31 December 2026 are stamped 2027.
    // Log file names do not come from this stamp.
    const Case cases[] = {
        { LocalTime(2026, 12, 26, 9, 5), "[2026/12/26 09:05:00." }, // Saturday: the week lies in 2026
        { LocalTime(2026, 12, 27, 9, 5), "[2027/12/27 09:05:00." }, // Sunday: its week holds 1 January
        { LocalTime(2026, 12, 31, 23, 59), "[2027/12/31 23:59:00." },
        { LocalTime(2027, 1, 2, 0, 0), "[2027/01/02 00:00:00." },
    };
    for (const Case& c : cases) {
        SetNow(c.when);
        const std::string stamp = QVLogFileManager::logDateString().toStdString();
        EXPECT_TRUE(stamp.starts_with(c.prefix)) << stamp;
        // Milliseconds and zone vary with the run, so only their width is checked: three digits,
        // and a sign with four.
        EXPECT_EQ(stamp.size(), std::string("[2026/12/26 09:05:00.000 +0100]").size()) << stamp;
    }
}

TEST_F(LogFile, OldLogsAreDeletedByNameAndAgeWithTheDaysHeld)
{
    struct Case {
        double days;
        double ageDays;
        bool deleted;
    };
    // Each pair of ages lies on either side of the limit really used. For 0.5 days a file 0.75
    // days old stays, which it would not if the half day were taken literally; for 365 days a file
    // 100 days old goes, because the limit stops at 90.
    const Case cases[] = {
        { 0.5, 1.5, true }, { 0.5, 0.75, false }, // held to 1 day
        { 365, 100, true }, { 365, 80, false },   // held to 90 days
        { 7, 8, true },     { 7, 6, false },
    };
    const std::time_t now = LocalTime(2026, 3, 5, 12, 0);
    SetNow(now);
    QVLogFileManager::getApplicationName();
    fs::create_directories(LogFolder());
    for (const Case& c : cases) {
        const std::string file = LogFolder() + "/vorlx_old.log";
        // The file is written anew on every pass, since the pass before may have deleted it. An
        // age of 1.5 days is 129,600 seconds.
        Touch(file, now - std::time_t(c.ageDays * 86400));
        QVLogFileManager::deleteLogsForDaysOld(c.days);
        EXPECT_EQ(!fs::exists(file), c.deleted) << c.days << " days, file " << c.ageDays << " days old";
    }
}

TEST_F(LogFile, StartUpDeletesOnlyTheApplicationsOwnOldFiles)
{
    const std::time_t now = LocalTime(2026, 3, 5, 12, 0);
    SetNow(now);
    fs::create_directories(LogFolder() + "/vorlx_folder/inner");
    const std::time_t eightDays = now - 8 * 86400;
    // The capitals show that the name is matched without regard to case. This file and the next
    // have the same age and differ only in whose name they start with.
    Touch(LogFolder() + "/VORLX_2026-02-25.log", eightDays);
    Touch(LogFolder() + "/other_2026-02-25.log", eightDays);
    Touch(LogFolder() + "/vorlx_folder/inner/vorlx_nested.log", eightDays);
    Touch(LogFolder() + "/vorlx_recent.log", now - 6 * 86400);
    // The folder now matches in both name and age, so its survival shows that folders are spared
    // while the old file nested inside is deleted.
    SetModified(LogFolder() + "/vorlx_folder", eightDays);

    QVLogFileManager::setupLogFile();
    QVLogFileManager::deleteLogsForDaysOld(7.0);

    EXPECT_FALSE(fs::exists(LogFolder() + "/VORLX_2026-02-25.log"));
    EXPECT_FALSE(fs::exists(LogFolder() + "/vorlx_folder/inner/vorlx_nested.log"));
    EXPECT_TRUE(fs::exists(LogFolder() + "/other_2026-02-25.log"));
    EXPECT_TRUE(fs::is_directory(LogFolder() + "/vorlx_folder/inner"));
    EXPECT_TRUE(fs::exists(LogFolder() + "/vorlx_recent.log"));
    // The log opened by this very start matches by name too and is kept because it is new.
    EXPECT_TRUE(fs::exists(LogFolder() + "/vorlx_2026-03-05.log"));
}

TEST_F(LogFile, ItemDatesAndTheirKeys)
{
    const std::string file = vorltest::TestRoot() + "/item";
    // The real time is used here, because the creation date comes from the file system, which
    // knows nothing of the injected clock.
    const std::time_t now = std::time(nullptr);
    Touch(file, now - 10 * 86400);
    const QString path = QString::fromStdString(file);
    // The functions count seconds from the start of 2001 in UTC, which is 978,307,200 seconds
    // after the Unix epoch.
    const double dayAgo = double(now - 86400) - 978307200.0;
    EXPECT_TRUE(itemIsEarlierThan(path, dayAgo, QString()));
    EXPECT_TRUE(itemIsEarlierThan(path, dayAgo, NSFileModificationDate));
    // The file is 10 days old and the limit now 11 days back, so the file is the later of the two.
    EXPECT_FALSE(itemIsEarlierThan(path, dayAgo - 10 * 86400, NSFileModificationDate));

    // The creation date is now where the file system keeps one; where it
    // keeps none the modification date stands in.
    struct statx st {};
    ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &st), 0);
    // A statx call can succeed without delivering a creation time, and only the returned mask
    // tells. With one, the file was created just now and is not earlier than a day ago; without
    // one, its modification date of 10 days ago makes the answer true. The key in small letters
    // must work as well.
    const bool hasCreation = (st.stx_mask & STATX_BTIME) != 0;
    EXPECT_EQ(itemIsEarlierThan(path, dayAgo, QStringLiteral("nsfilecreationdate")), !hasCreation);

    EXPECT_FALSE(itemIsEarlierThan(path + "-missing", dayAgo, QString()));
    // A symbolic link answers for the item it points at.
    fs::create_symlink(file, file + "-link");
    // The link was made a moment ago, so its own date would give false; true can only come from
    // the target.
    EXPECT_TRUE(itemIsEarlierThan(path + "-link", dayAgo, QString()));
}

TEST_F(LogFile, ToolsRunWithAnArgumentVector)
{
    // Text that a shell would act on reaches the tool unchanged.
    EXPECT_EQ(runShellScript2(QStringLiteral("/bin/echo"), QStringList { "a;b", "$(id)", "`x` *" }),
              QStringLiteral("a;b $(id) `x` *\n"));
    // No argument list at all runs the tool with none, and echo then prints a bare line break.
    EXPECT_EQ(runShellScript2(QStringLiteral("/bin/echo"), std::nullopt), QStringLiteral("\n"));
    // A failing tool still answers its output.
    EXPECT_EQ(runShellScript2(QStringLiteral("/bin/sh"), QStringList { "-c", "printf partial; exit 3" }),
              QStringLiteral("partial"));
    // A tool that cannot be started gives a null string, which callers can tell apart from the
    // output of one that ran and failed.
    EXPECT_TRUE(runShellScript2(QString(), QStringList {}).isNull());
    EXPECT_TRUE(runShellScript2(QStringLiteral("/nonexistent/tool"), QStringList {}).isNull());
}

TEST(DebugTimer, SumsTheMeasuredIntervals)
{
    UInt32 ticks = 1000;
    // The clock reads the local variable, so advancing ticks moves time without waiting. It must
    // be taken out before the variable goes; this test has no fixture to do that, hence the last
    // line.
    SetTickClock([&ticks] { return ticks; });
    debugTimer timer;
    timer.StartTimer();
    ticks += 30;
    timer.StopTimer();
    timer.AddToTotal();
    timer.StartTimer();
    ticks += 90;
    timer.StopTimer();
    timer.AddToTotal();
    EXPECT_EQ(timer.GetNetTicks(), 120u);
    EXPECT_EQ(timer.GetAddCount(), 2u);
    // The intervals of 30 and 90 ticks add up to 120, and at 60 ticks a second that is 2 seconds.
    EXPECT_FLOAT_EQ(timer.ComputeNetTicksInSeconds(), 2.0f);
    // A stop begins the next interval at once.
    ticks += 15;
    timer.StopTimer();
    // There was no new start, so the 15 ticks are counted from the previous stop.
    EXPECT_EQ(timer.last, 15u);
    SetTickClock(nullptr);
}

} // namespace
