/*
 * Calls Gestalt, SysBeep, NSLog and LogLineGroup and judges them by their return values and by the
 * text they send to standard error. A StderrCapture is set up before the calls whose output
 * matters, and its text is then split into lines or searched for a count. The beep count and
 * handler outlive a single call, so the beep test depends on the order of its steps. The logging
 * tests go from the form of one line to lines from several threads, a forked child and groups.
 */
#include "system/Gestalt.h"
#include "system/Log.h"
#include "system/LogLineGroup.h"
#include "system/SysBeep.h"

#include "base/MacErrors.h"
#include "support/TestEnvironment.h"
#include "support/ProcessLocale.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using vorltest::StderrCapture;

namespace {

// A final newline adds no empty entry and empty text gives no entries, but an empty line in the
// middle is kept. The size can therefore be compared directly with the number of log calls.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);)
        lines.push_back(line);
    return lines;
}

int CountOf(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(Gestalt, AnswersTheFixedMacValues)
{
    struct Case {
        OSType selector;
        OSErr result;
        long response;
    };
    const Case cases[] = {
        { MakeOSType("sysv"), noErr, 0x1050 },
        { MakeOSType("qtim"), noErr, 0x07608000 },
        { MakeOSType("cmtc"), noErr, 0x0450 },
        { MakeOSType("sys1"), noErr, 10 },
        { MakeOSType("sys2"), noErr, 14 },
        { MakeOSType("sys3"), noErr, 6 },
        { MakeOSType("xxxx"), -5551, -1 }, // unknown: response untouched
    };
    StderrCapture log;
    for (const Case& c : cases) {
        // Preset to a value that no known selector returns, so the unknown selector's row can show
        // that response was left alone.
        long response = -1;
        EXPECT_EQ(Gestalt(c.selector, &response), c.result);
        EXPECT_EQ(response, c.response);
    }
    EXPECT_EQ(Gestalt(MakeOSType("sysv"), nullptr), paramErr);
    // The three numbers agree with the answers for sys1, sys2 and sys3 above: 10, 14 and 6.
    EXPECT_EQ(operatingSystemVersionString(), "Version 10.14.6");
    EXPECT_EQ(operatingSystemVersionString().left(13), "Version 10.14");
    // All the calls above together may log this line just once.
    EXPECT_EQ(CountOf(log.Text(), "system: Linux"), 1) << log.Text();
}

TEST(SysBeep, CountsAndLogsUntilAHandlerIsBound)
{
    StderrCapture log;
    SysBeep(2);
    // Nothing resets the count first, so this holds only if no earlier code in the process has
    // beeped.
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_NE(log.Text().find("] SysBeep\n"), std::string::npos) << log.Text();

    std::vector<short> heard;
    // The handler keeps a reference to heard, so it must be unbound before heard goes out of
    // scope; the call with nullptr below does that.
    SetSysBeepHandler([&](short d) { heard.push_back(d); });
    SysBeep(5);
    EXPECT_EQ(heard, std::vector<short> { 5 });
    EXPECT_EQ(SysBeepCount(), 2);
    // The captured text accumulates, so a count still at 1 means the beep with a handler bound
    // logged nothing.
    EXPECT_EQ(CountOf(log.Text(), "SysBeep"), 1);

    // Without a handler the next beep is logged again, which brings the total to 2, while the
    // reset makes the beep count start over at 1.
    SetSysBeepHandler(nullptr);
    ResetSysBeepCount();
    SysBeep(1);
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(CountOf(log.Text(), "SysBeep"), 2);
}

TEST(NSLog, WritesOneStampedLinePerCall)
{
    StderrCapture log;
    NSLog("value %d of [%s]", 42, "text");
    // A message that brings its own newline must not produce a blank line after it, and the empty
    // message below must still give a stamped line. Three calls thus make exactly three lines.
    NSLog("already ends\n");
    NSLog("%s", "");
    std::vector<std::string> lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), 3u) << log.Text();
    // Matches date, time with milliseconds, a process name without spaces or brackets, then the
    // process id in decimal and the thread id in hexadecimal. The one capture is the message.
    const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^\[ ]+\[\d+:[0-9a-f]+\] (.*)$)");
    const char* messages[] = { "value 42 of [text]", "already ends", "" };
    for (int i = 0; i < 3; ++i) {
        QRegularExpressionMatch m = stamp.match(QString::fromStdString(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i];
        EXPECT_EQ(m.captured(1).toStdString(), messages[i]);
    }
    EXPECT_NE(lines[0].find("[" + std::to_string(::getpid()) + ":"), std::string::npos);
}

TEST(NSLog, NumbersAreLoggedInTheCFormInEveryLocale)
{
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        StderrCapture log;
        // A locale with a decimal comma would turn 12.50 into 12,50 if the formatting followed it.
        NSLog("price %.2f, ratio %f", 12.5, 0.25);
        EXPECT_NE(log.Text().find("price 12.50, ratio 0.250000\n"), std::string::npos) << locale << ": " << log.Text();
    }
}

TEST(NSLog, EachLineNamesTheProcessAndThreadThatLoggedIt)
{
    StderrCapture log;
    NSLog("main");
    long workerThread = 0;
    std::thread([&] {
        // The id is taken inside the worker, as it belongs to the calling thread. The join makes
        // the write visible before it is read below.
        workerThread = long(::gettid());
        NSLog("worker");
    }).join();
    // A child forked after the parent logged has ids of its own.
    const pid_t child = ::fork();
    // The child leaves through _exit so that it neither runs the rest of the test nor the exit
    // handlers inherited from the parent. Ids remembered from before the fork would show up in its
    // line.
    if (child == 0) {
        NSLog("child");
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting here puts the child's line before the last one, so the expected order is fixed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    NSLog("main again");

    // The switch to hexadecimal comes after the process id is printed, so only the thread id is
    // affected: 255 and 255 give [255:ff].
    auto ids = [](long process, long thread) {
        std::ostringstream text;
        text << "[" << process << ":" << std::hex << thread << "] ";
        return text.str();
    };
    const std::string self = ids(::getpid(), ::gettid());
    const struct {
        const char* message;
        std::string ids;
    } expected[] = {
        { "main", self },
        { "worker", ids(::getpid(), workerThread) },
        { "child", ids(child, child) },
        { "main again", self },
    };
    const std::vector<std::string> lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), std::size(expected)) << log.Text();
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i].ids + expected[i].message), std::string::npos)
            << lines[i] << " should carry " << expected[i].ids;
}

TEST(NSLog, LinesFromThreadsNeverInterleave)
{
    StderrCapture log;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread repeats one letter of its own, so a single foreign character in a line
            // breaks the comparison below. The length also shows that long messages are not cut.
            std::string body(3000, char('a' + t));
            for (int i = 0; i < kLines; ++i)
                NSLog("<%s>", body.c_str());
        });
    for (auto& th : threads)
        th.join();
    std::vector<std::string> lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    for (const std::string& line : lines) {
        std::size_t open = line.find("] <");
        ASSERT_NE(open, std::string::npos) << line.substr(0, 120);
        // Skipping the 3 characters of the marker leaves 3000 letters and the closing bracket,
        // hence 3001.
        std::string body = line.substr(open + 3);
        ASSERT_EQ(body.size(), 3001u) << line.substr(0, 120);
        EXPECT_EQ(body, std::string(3000, body[0]) + ">");
    }
}

// A group's lines are NSLog's lines, written in order when the group is
// written or left, and together: no other thread's line comes between them.
TEST(NSLog, AGroupOfLinesGoesOutTogetherWhenWrittenOrLeft)
{
    StderrCapture log;
    {
        LogLineGroup group;
        group.Add("first %d", 1);
        group.Add("second\n");
        // Adding only stores the lines; nothing reaches the log before Write.
        EXPECT_EQ(log.Text(), "");
        group.Write();
        EXPECT_EQ(Lines(log.Text()).size(), 2u) << log.Text();
        // This line goes out when the group is destroyed at the closing brace. A total of 3 also
        // shows that the two lines already written are not sent again.
        group.Add("third %s", "line");
    }
    const std::vector<std::string> lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), 3u) << log.Text();
    const QRegularExpression stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [^\[ ]+\[\d+:[0-9a-f]+\] (.*)$)");
    const char* messages[] = { "first 1", "second", "third line" };
    for (int i = 0; i < 3; ++i) {
        QRegularExpressionMatch m = stamp.match(QString::fromStdString(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i];
        EXPECT_EQ(m.captured(1).toStdString(), messages[i]);
    }

    StderrCapture threaded;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                LogLineGroup group;
                group.Add("<%d first>", t);
                group.Add("<%d second>", t);
                // The group is still open here, so this line precedes its own thread's pair and
                // competes with the pairs of the other threads.
                NSLog("<%d alone>", t);
            }
        });
    for (auto& th : threads)
        th.join();
    const std::vector<std::string> out = Lines(threaded.Text());
    ASSERT_EQ(out.size(), 4u * 200 * 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = out[i].find(" first>");
        if (at == std::string::npos)
            continue;
        // Takes the text from the last opening bracket up to the match, so a line ending in <2
        // first> gives <2, and the next line must contain <2 second>.
        const std::string who = out[i].substr(out[i].rfind('<'), at - out[i].rfind('<'));
        ASSERT_LT(i + 1, out.size());
        EXPECT_NE(out[i + 1].find(who + " second>"), std::string::npos) << out[i] << " / " << out[i + 1];
    }
}
