// One station per application folder and per home, whatever the session's
// runtime folder: two real processes take the start-up check, a second
// copy on the same folders is refused, stations on other folders run side
// by side, a copy killed with kill -9 keeps nobody out, and a lock that
// cannot be made is told to the operator at start-up.

#include "app/Vorl2000Application.h"
#include "foundation/VorlRunning.h"

#include "system/Bundle.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildVariable = "VORL_ONE_STATION_CHILD"; // "hold" or "check"

// The child's side: the station's folders from the parent, then the
// start-up check; "refused" or "runs" goes to the file the parent names. A
// holding child then waits until it is ended.
void RunAsStation(const std::string& mode)
{
    const std::string home = std::getenv("VORL_STATION_HOME");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    // The system's temporary folder is the machine's, shared by every home.
    ::setenv("TMPDIR", std::getenv("VORL_STATION_TMP"), 1);
    const std::string runtime = std::getenv("VORL_STATION_RUNTIME");
    if (runtime.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    SetApplicationFolderPath(std::getenv("VORL_STATION_APP"));
    const bool refused = isVorlRunning();
    std::ofstream(std::getenv("VORL_STATION_OUT")) << (refused ? "refused" : "runs") << std::flush;
    if (mode == "hold")
        std::this_thread::sleep_for(std::chrono::minutes(5));
}

struct Station {
    std::string home;
    std::string app;
    std::string runtime; // empty: XDG_RUNTIME_DIR unset
};

class OneStation : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& process : fHolders) {
            process->kill();
            process->waitForFinished(10000);
        }
    }

    std::string Root(const std::string& name) const
    {
        const std::string path = vorltest::TestRoot() + "/" + name;
        fs::create_directories(path);
        return path;
    }

    std::unique_ptr<QProcess> Start(const Station& station, const std::string& mode, const std::string& out)
    {
        fs::remove(out);
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildVariable, QString::fromStdString(mode));
        environment.insert("VORL_STATION_HOME", QString::fromStdString(station.home));
        environment.insert("VORL_STATION_APP", QString::fromStdString(station.app));
        environment.insert("VORL_STATION_RUNTIME", QString::fromStdString(station.runtime));
        environment.insert("VORL_STATION_TMP", QString::fromStdString(Root("machine tmp")));
        environment.insert("VORL_STATION_OUT", QString::fromStdString(out));
        environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                       { QStringLiteral("--gtest_filter=OneStation.PerApplicationFolderAndHomeWhateverTheRuntimeFolder") });
        EXPECT_TRUE(process->waitForStarted(30000));
        return process;
    }

    // The answer the station at `out` wrote, waiting for it.
    static std::string Answer(const std::string& out)
    {
        for (int i = 0; i < 600; ++i) {
            std::ifstream in(out);
            std::string text;
            if (in >> text && !text.empty())
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "no answer";
    }

    // A first station that keeps running.
    std::string StartHolding(const Station& station)
    {
        const std::string out = Root("answers") + "/first-" + std::to_string(fHolders.size());
        fHolders.push_back(Start(station, "hold", out));
        return Answer(out);
    }

    // A second station, started and ended.
    std::string Check(const Station& station)
    {
        const std::string out = Root("answers") + "/second";
        auto process = Start(station, "check", out);
        EXPECT_TRUE(process->waitForFinished(90000));
        return Answer(out);
    }

    std::vector<std::unique_ptr<QProcess>> fHolders;
};

TEST_F(OneStation, PerApplicationFolderAndHomeWhateverTheRuntimeFolder)
{
    if (const char* mode = std::getenv(kChildVariable)) {
        RunAsStation(mode);
        return;
    }
    const struct {
        const char* what;
        Station first;
        Station second;
        const char* answer;
    } rows[] = {
        { "same home and folder, another runtime folder", { "A", "A", "run1" }, { "A", "A", "run2" }, "refused" },
        { "same home and folder, no runtime folder", { "A", "A", "" }, { "A", "A", "" }, "refused" },
        { "same folder, another home", { "A", "A", "run1" }, { "B", "A", "run2" }, "refused" },
        { "same home, another folder", { "A", "A", "run1" }, { "A", "B", "run2" }, "refused" },
        { "another home and folder, no runtime folder", { "A", "A", "" }, { "B", "B", "" }, "runs" },
        { "another home and folder, one runtime folder", { "A", "A", "run1" }, { "B", "B", "run1" }, "runs" },
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Fresh folders for each row.
        const std::string base = "row" + std::to_string(++n) + "/";
        auto place = [&](const Station& s) {
            return Station { Root(base + "home " + s.home), Root(base + "app " + s.app),
                             s.runtime.empty() ? std::string() : Root(base + s.runtime) };
        };
        ASSERT_EQ(StartHolding(place(row.first)), "runs");
        EXPECT_EQ(Check(place(row.second)), row.answer);
        TearDown();
        fHolders.clear();
    }

    // A station killed with kill -9 keeps no later start out.
    const Station station { Root("home K"), Root("app K"), "" };
    ASSERT_EQ(StartHolding(station), "runs");
    EXPECT_EQ(Check(station), "refused");
    ::kill(pid_t(fHolders.back()->processId()), SIGKILL);
    ASSERT_TRUE(fHolders.back()->waitForFinished(10000));
    EXPECT_TRUE(fs::exists(station.app + "/." + GetBundleInfoString("CFBundleIdentifier") + ".lock"));
    EXPECT_EQ(Check(station), "runs");
}

// A lock file that cannot be made (here a folder stands in its place) is
// told at start-up; the station goes on.
TEST(OneStationStartUp, ALockThatCannotBeMadeIsTold)
{
    vorltest::EnsureQtApplication();
    vorltest::RecordingAlertPresenter alerts;
    const std::string lock = GetApplicationFolderPath() + "/." + GetBundleInfoString("CFBundleIdentifier") + ".lock";
    fs::create_directories(lock);
    {
        TVorl2000Application app;
        app.IVorl2000Application();
    }
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        texts.push_back(call.params[0] + call.params[1]);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("The lock file that stops a second copy of VORL-X cannot be made: " + lock, 0), 0u)
        << texts[0];
}

} // namespace
