/*
 * Checks how message calls reach the user: which alert or panel appears, with what text, and what
 * is written to stderr. On the main thread with gRunningInThread false a message becomes alert
 * 1001; with the flag set, or from another thread, it becomes an alert panel. A
 * RecordingAlertPresenter collects both kinds and a StderrCapture collects the log, and both must
 * exist before the call under test. The later tests cover waitfor, driven by a replaceable tick
 * clock, and the graphics port that is current during an alert.
 */
#include "foundation/Messages.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "foundation/ImageDownloadState.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/Ticks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Non-empty lines of `text` that contain `needle` ("" counts every line).
int countLines(const std::string& text, const std::string& needle)
{
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then moves past the
        // size and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line.find(needle) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

class MessagesTest : public ::testing::Test {
protected:
    // The flag is global, so it is reset here even when a failed ASSERT leaves a test early.
    // Otherwise later tests would get panels where they expect alerts.
    void TearDown() override { gRunningInThread = false; }

    vorltest::RecordingAlertPresenter presenter;
};

} // namespace

TEST_F(MessagesTest, ListEntryLogsOneLineAndShowsAlert1001)
{
    vorltest::StderrCapture capture;
    DisplayNormalMessage(4105, 4);
    const std::string log = capture.Text();

    EXPECT_EQ(countLines(log, "DisplayNormalMessage ERROR string: [Operation cancelled.]"), 1) << log;
    EXPECT_EQ(countLines(log, ""), 1) << log; // nothing else on stderr
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].alertID, 1001);
    EXPECT_EQ(presenter.Alerts()[0].params[0], "Operation cancelled.");
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(presenter.Alerts()[0].params[i], "");
    EXPECT_TRUE(presenter.Panels().empty());
}

TEST(Messages, EntryPointsShowTheirTextOrStaySilent)
{
    // Static storage lets the lambdas below use these arrays without capturing them.
    static unsigned char pascal[] = "\x03" "abcdef"; // length 3: "def" is not part of it
    static unsigned char macRoman[] = "\x05" "Caf\x8E!";
    static char cText[] = "from a C string";
    struct Case {
        const char* name;
        std::function<void()> call;
        bool shows;
        std::string text; // UTF-8
    };
    // The overloads read their text differently: a char pointer is a C string, an unsigned char
    // pointer starts with a length byte. The casts pick the second kind. An empty text and a
    // missing list entry still show an alert, with empty text.
    const std::vector<Case> cases = {
        { "C string", [] { DisplayNormalMessage("Disk is full!"); }, true, "Disk is full!" },
        { "new C string", [] { newDisplayNormalMessage(cText); }, true, "from a C string" },
        { "length-prefixed", [] { DisplayNormalMessage(static_cast<const unsigned char*>(pascal)); }, true, "abc" },
        { "MacRoman text", [] { DisplayNormalMessage(static_cast<const unsigned char*>(macRoman)); }, true, "Café!" },
        { "central routine", [] { DisplayNormalMessagePascal(pascal); }, true, "abc" },
        { "empty", [] { DisplayNormalMessage(""); }, true, "" },
        { "missing entry", [] { DisplayNormalMessage(4999, 1); }, true, "" },
        { "warning list", [] { DisplayWarningMessage(4105, 4); }, true, "Operation cancelled." },
        { "warning list flag 1", [] { DisplayWarningMessage(4105, 4, 1); }, true, "Operation cancelled." },
        { "warning list flag 0", [] { DisplayWarningMessage(4105, 4, 0); }, false, "" },
        { "warning text flag 1", [] { DisplayWarningMessage(pascal, 1); }, true, "abc" },
        { "warning text flag 0", [] { DisplayWarningMessage(pascal, 0); }, false, "" },
        { "silent warning", [] { DisplayWarningMessage(pascal); }, false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter recorder; // bound for this case only
        vorltest::StderrCapture capture;
        c.call();
        const std::string log = capture.Text();
        const auto alerts = recorder.Alerts();
        // A silent call must leave no log line either, not just no alert.
        if (!c.shows) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(log, "");
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].alertID, 1001);
        EXPECT_EQ(alerts[0].params[0], c.text);
        EXPECT_EQ(countLines(log, "DisplayNormalMessage ERROR string: [" + c.text + "]"), 1) << log;
    }
}

TEST_F(MessagesTest, LongCStringIsCutAt255Bytes)
{
    // A Pascal string keeps its length in one byte, so 255 characters are the most it can carry;
    // the remaining 45 are dropped.
    const std::string text(300, 'x');
    DisplayNormalMessage(text.c_str());
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].params[0], std::string(255, 'x'));
}

TEST_F(MessagesTest, TwoTextFormShowsAlertWithoutLogLine)
{
    static unsigned char first[] = "\x05" "First";
    static unsigned char second[] = "\x06" "Second";
    vorltest::StderrCapture capture;
    DisplayNormalMessage(first, second);
    // Unlike the one-text calls, this form writes nothing to stderr.
    EXPECT_EQ(capture.Text(), "");
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].alertID, 1001);
    EXPECT_EQ(presenter.Alerts()[0].params[0], "First");
    EXPECT_EQ(presenter.Alerts()[0].params[1], "Second");
    EXPECT_EQ(presenter.Alerts()[0].params[2], "");
    EXPECT_EQ(presenter.Alerts()[0].params[3], "");
}

TEST_F(MessagesTest, MacAppAlertWrapperReturnsTheAnsweringItem)
{
    // The queued answer stands for the item the user picks, and the wrapper must hand it back
    // unchanged.
    presenter.QueueAnswer(3);
    EXPECT_EQ(myMacAppAlert(1035, nullptr), 3);
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].alertID, 1035);
}

TEST_F(MessagesTest, WhileDownloadThreadRunsMessagesUseTheAlertPanel)
{
    gRunningInThread = true;
    // The length 0x0B is 11 bytes: the accented letter takes one byte in MacRoman, though it takes
    // two in the UTF-8 text expected below.
    static unsigned char text[] = "\x0B" "Caf\x8E closed";

    {
        vorltest::StderrCapture capture;
        DisplayNormalMessage(static_cast<const unsigned char*>(text));
        // On the panel route the text appears on two lines of stderr, against one on the alert
        // route.
        EXPECT_EQ(countLines(capture.Text(), "Café closed"), 2) << capture.Text();
    }
    {
        vorltest::StderrCapture capture;
        std::thread worker([] { DisplayNormalMessage("Download failed"); });
        // The id must be read before join, because a joined thread object no longer has one.
        const std::thread::id workerId = worker.get_id();
        worker.join();
        EXPECT_EQ(countLines(capture.Text(), "Download failed"), 2) << capture.Text();
        ASSERT_EQ(presenter.Panels().size(), 2u);
        // The panel is shown on the worker itself and is not handed over to the main thread.
        EXPECT_EQ(presenter.Panels()[1].thread, workerId);
    }

    EXPECT_TRUE(presenter.Alerts().empty());
    EXPECT_EQ(presenter.Panels()[0].message, "Café closed");
    EXPECT_EQ(presenter.Panels()[1].message, "Download failed");
    for (const auto& panel : presenter.Panels())
        EXPECT_EQ(panel.button, "OK");

    // With the flag cleared the same call on this thread gives an alert again, and the panel count
    // stays at 2.
    gRunningInThread = false;
    DisplayNormalMessage("back to normal");
    EXPECT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Panels().size(), 2u);
}

TEST_F(MessagesTest, AMessageFromAnyOtherThreadUsesTheAlertPanel)
{
    // No download runs: the calling thread alone decides.
    std::thread worker([] { DisplayNormalMessage("Print failed"); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_TRUE(presenter.Alerts().empty());
    ASSERT_EQ(presenter.Panels().size(), 1u);
    EXPECT_EQ(presenter.Panels()[0].message, "Print failed");
    EXPECT_EQ(presenter.Panels()[0].thread, workerId);
}

TEST(WaitFor, ZeroOrLessReturnsWithoutReadingTheClock)
{
    int reads = 0;
    // The clock counts its own calls, so a count of zero proves that waitfor returned before
    // reading it.
    SetTickClock([&reads] { return UInt32(++reads); });
    waitfor(0);
    waitfor(-5);
    EXPECT_EQ(reads, 0);
    // The lambda refers to a local variable, so it must be removed before the test returns.
    SetTickClock(nullptr);
}

TEST(WaitFor, EndsWhenTheClockHasAdvancedByTheDuration)
{
    // From 0xFFFFFFF0 a wait of 60 ticks ends at 0x2C, past the wrap. Comparing now with start +
    // 60 directly would end the wait too soon; the unsigned difference stays right.
    for (UInt32 start : { UInt32(1000), UInt32(0xFFFFFFF0u) }) { // the second wraps
        SCOPED_TRACE(start);
        UInt32 now = start;
        // The clock advances by one on each read, so the loop ends without real time passing.
        // Reads return start to start + 60, which makes 61.
        SetTickClock([&now] { return now++; });
        waitfor(60);
        // The clock was read at start, then until it showed start + 60.
        EXPECT_EQ(UInt32(now - start), 61u);
    }
    SetTickClock(nullptr);
}

namespace {

// Notes which port is current while the alert is up.
class PortSpyPresenter : public AlertPresenter {
public:
    short ShowAlert(short, const std::string (&)[4], short) override
    {
        // The port has to be read inside this call, since the caller's world is current again once
        // the alert returns.
        GetGWorld(&portDuringAlert, &deviceDuringAlert);
        // This is the item number that myMacAppAlert must return below.
        return 1;
    }
    using AlertPresenter::ShowAlertPanel;
    void ShowAlertPanel(const std::string&, const std::string&) override { }
    CGrafPtr portDuringAlert { nullptr };
    GDHandle deviceDuringAlert { nullptr };
};

} // namespace

TEST(MessagesPorts, AlertOpensOnTheMainScreenAndTheCallersWorldIsCurrentAgainAfterwards)
{
    Rect bounds = { 0, 0, 10, 10 };
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr screenPort = nullptr;
    GDHandle screenDevice = nullptr;
    // Makes the main screen current just long enough to note its port and device, the values
    // expected during the alert. The offscreen world is then set as the caller's world.
    SetGWorld(nullptr, GetMainDevice());
    GetGWorld(&screenPort, &screenDevice);
    SetGWorld(world, nullptr);

    PortSpyPresenter spy;
    SetAlertPresenter(&spy);
    EXPECT_EQ(myMacAppAlert(1001, nullptr), 1);
    // The spy is a local object, so it must be unregistered before it goes out of scope.
    SetAlertPresenter(nullptr);

    EXPECT_EQ(spy.portDuringAlert, screenPort);
    EXPECT_EQ(spy.deviceDuringAlert, GetMainDevice());
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    EXPECT_EQ(port, world);
    DisposeGWorld(world);
}
