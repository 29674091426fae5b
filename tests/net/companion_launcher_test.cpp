// The companions the station starts beside itself: which start in which
// mode, that one that ends is started again three seconds later, and that
// quitting them asks each to quit and ends one that does not, without any
// being started again. The companions are real child processes (copies of
// the companion peer) on the session bus; the wall clock is injected.

#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"

#include "app/Quitting.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "system/AppleEvents.h"
#include "system/Companions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vorltest::CompanionAppPeers;
using vorltest::PumpUntil;

const std::string kKiosk = "Vorl-EmailEntry";
const std::string kVideo = "VorlVideoTrio";
const std::string kNikon = "VorlNikonCapture";
const std::string kCanon = "VorlCanonCapture";

std::string StemOf(const PlistValue& record)
{
    return fs::path(record.value("NSApplicationPath").toString().toStdString()).stem().string();
}

bool ProcessGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}

class CompanionLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        fSavedSibling = siblingMessageHooks();
        fSavedCapture = captureAppHooks();
        captureAppHooks().emailAppMode = [this] { return emailMode; };
        siblingMessageHooks().isNewNikonAppEnabled = [this] { return nikonMode; };
        siblingMessageHooks().isNewCanonAppEnabled = [this] { return canonMode; };
        now = CurrentWallTime();
        SetWallClock([this] { return now; });
        peers = std::make_unique<CompanionAppPeers>();
        center = std::make_unique<VorlNSNotificationCenter>();
    }
    void TearDown() override
    {
        center.reset();
        peers.reset();
        SetWallClock(nullptr);
        siblingMessageHooks() = fSavedSibling;
        captureAppHooks() = fSavedCapture;
    }

    // Installs the companion; one that `quits` ends when it is sent 'aevt'/'quit'.
    void Install(const std::string& name, bool quits = true)
    {
        peers->Install(name);
        if (quits)
            std::ofstream(peers->Folder() + "/" + name + ".quits").close();
    }

    std::vector<std::string> Children() const
    {
        std::vector<std::string> names;
        for (const PlistValue& record : center->ChildProcesses())
            names.push_back(StemOf(record));
        std::sort(names.begin(), names.end());
        return names;
    }
    PlistValue Record(const std::string& name) const
    {
        for (const PlistValue& record : center->ChildProcesses())
            if (StemOf(record) == name)
                return record;
        return PlistValue();
    }
    qint64 Pid(const std::string& name) const
    {
        return Record(name).value("NSApplicationProcessSerialNumberLow").toInteger();
    }
    bool Owns(const std::string& name) const
    {
        const CompanionApp* app = FindCompanionByName(name);
        return app && IsCompanionRunning(*app) && CompanionProcessID(*app) == Pid(name);
    }
    // Quits the children and waits until every one has ended.
    void QuitAll()
    {
        std::vector<qint64> pids;
        for (const PlistValue& record : center->ChildProcesses())
            pids.push_back(record.value("NSApplicationProcessSerialNumberLow").toInteger());
        center->destroyListerForChildApps();
        for (qint64 pid : pids)
            EXPECT_TRUE(PumpUntil([pid] { return ProcessGone(pid); }, 8000));
    }
    void Advance(std::time_t seconds) { now += seconds; }
    // Pumps long enough for a timer due now to fire (timers look once a second).
    static void LetTimersRun() { PumpUntil([] { return false; }, 1500); }

    short emailMode { 0 };
    bool nikonMode { false };
    bool canonMode { false };
    std::time_t now { 0 };
    std::unique_ptr<CompanionAppPeers> peers;
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedSibling;
    CaptureAppHooks fSavedCapture;
};

// The e-mail entry kiosk starts, hidden, in the barcode-application e-mail
// modes 2 to 4 only; the video companion starts whenever it is installed, a
// missing one is skipped.
TEST_F(CompanionLauncher, WhichCompanionsStartBesideTheStation)
{
    Install(kKiosk);
    Install(kVideo);
    struct Case {
        short mode;
        bool videoInstalled;
        std::vector<std::string> started;
    };
    const std::vector<Case> cases = {
        { 1, true, { kVideo } },          { 5, true, { kVideo } },
        { 2, true, { kKiosk, kVideo } },  { 3, true, { kKiosk, kVideo } },
        { 4, true, { kKiosk, kVideo } },  { 4, false, { kKiosk } },
        { 1, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.videoInstalled ? "" : ", no video companion"));
        const std::string videoBundle = vorltest::TestApplicationFolder() + "/" + kVideo + ".app";
        if (!c.videoInstalled)
            fs::rename(videoBundle, videoBundle + ".away");
        emailMode = c.mode;
        const std::size_t kioskStarts = peers->Starts(kKiosk).size();
        center->setupListenerForChildApps();
        EXPECT_TRUE(center->HasChildProcesses());
        EXPECT_EQ(Children(), c.started);
        EXPECT_EQ(center->vorlVideoTrioAppExists(), c.videoInstalled);
        EXPECT_TRUE(center->eMailAppExists());
        for (const std::string& name : c.started) {
            EXPECT_TRUE(PumpUntil([&] { return Owns(name); })) << name;
            const unsigned long flags = name == kKiosk ? 0x100300 : 0x300;
            EXPECT_EQ(Record(name).value("NSApplicationLaunchFlags").toInteger(), std::int64_t(flags));
            EXPECT_EQ(Record(name).value("NSApplicationProcessSerialNumberHigh").toInteger(-1), 0);
        }
        const bool kioskStarted = std::find(c.started.begin(), c.started.end(), kKiosk) != c.started.end();
        EXPECT_EQ(peers->Starts(kKiosk).size(), kioskStarts + (kioskStarted ? 1 : 0));
        QuitAll();
        if (!c.videoInstalled)
            fs::rename(videoBundle + ".away", videoBundle);
    }
    // The kiosk is started hidden, the video companion shown.
    for (const auto& arguments : peers->Starts(kKiosk))
        EXPECT_EQ(arguments, std::vector<std::string> { "--hidden" });
    for (const auto& arguments : peers->Starts(kVideo))
        EXPECT_TRUE(arguments.empty());
}

// Starting a capture application first quits the companions started before;
// with its mode off nothing starts. The free function makes the centre.
TEST_F(CompanionLauncher, CaptureApplicationReplacesTheCompanions)
{
    Install(kKiosk);
    Install(kVideo);
    Install(kNikon);
    Install(kCanon);
    emailMode = 2;
    center->setupListenerForChildApps();
    ASSERT_TRUE(PumpUntil([&] { return Owns(kKiosk) && Owns(kVideo); }));
    const qint64 kiosk = Pid(kKiosk);
    const qint64 video = Pid(kVideo);

    EXPECT_FALSE(center->setupListenerForNikonApp());
    EXPECT_EQ(Children(), std::vector<std::string> {});
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(kiosk) && ProcessGone(video); }, 8000));
    EXPECT_EQ(peers->Events(kKiosk), std::vector<std::string> { "aevt/quit" });
    EXPECT_EQ(peers->Events(kVideo), std::vector<std::string> { "aevt/quit" });
    EXPECT_TRUE(peers->Starts(kNikon).empty());

    nikonMode = true;
    EXPECT_TRUE(center->setupListenerForNikonApp());
    EXPECT_EQ(Children(), std::vector<std::string> { kNikon });
    EXPECT_EQ(Record(kNikon).value("NSApplicationLaunchFlags").toInteger(), 0x100);
    ASSERT_TRUE(PumpUntil([&] { return Owns(kNikon); }));
    EXPECT_EQ(peers->Starts(kNikon), (std::vector<std::vector<std::string>> { {} }));

    // The Canon capture application quits the Nikon one.
    const qint64 nikon = Pid(kNikon);
    canonMode = true;
    EXPECT_TRUE(center->setupListenerForCanonApp());
    EXPECT_EQ(Children(), std::vector<std::string> { kCanon });
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(nikon) && Owns(kCanon); }, 8000));
    QuitAll();

    // Without a centre, the free function makes one (not set up for the bus).
    center.reset();
    ASSERT_EQ(gVorlNotificationCenter, nullptr);
    nikonMode = false;
    EXPECT_FALSE(setupListenerForNikonApp());
    ASSERT_NE(gVorlNotificationCenter, nullptr);
    EXPECT_FALSE(gVorlNotificationCenter->IsSetUp());
    nikonMode = true;
    EXPECT_TRUE(setupListenerForNikonApp());
    ASSERT_TRUE(PumpUntil([&] { return CompanionProcessID(*FindCompanionByName(kNikon)) > 0; }));
    destroyListenerForNikonApp();
    EXPECT_FALSE(gVorlNotificationCenter->HasChildProcesses());
    delete gVorlNotificationCenter;
    gVorlNotificationCenter = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !IsCompanionRunning(*FindCompanionByName(kNikon)); }, 8000));
}

// A child that crashed (SIGKILL) or ended by itself (SIGTERM makes the peer
// exit 0) is started again three seconds later, and its record holds the new
// process.
TEST_F(CompanionLauncher, AnEndedChildRunsAgainThreeSecondsLater)
{
    Install(kVideo);
    center->setupListenerForChildApps();
    for (int signal : { SIGKILL, SIGTERM }) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "ended by itself");
        ASSERT_TRUE(PumpUntil([&] { return Owns(kVideo); }));
        const qint64 before = Pid(kVideo);
        const std::size_t starts = peers->Starts(kVideo).size();
        ASSERT_EQ(::kill(pid_t(before), signal), 0);
        ASSERT_TRUE(PumpUntil([&] { return Children().empty(); }));
        Advance(2);
        LetTimersRun();
        EXPECT_EQ(peers->Starts(kVideo).size(), starts) << "not before three seconds";
        Advance(1);
        ASSERT_TRUE(peers->WaitForStarts(kVideo, starts + 1));
        EXPECT_EQ(Children(), std::vector<std::string> { kVideo });
        EXPECT_NE(Pid(kVideo), before);
        EXPECT_TRUE(PumpUntil([&] { return Owns(kVideo); }));
    }
    QuitAll();
}

// Quitting sends each child 'aevt'/'quit'; one that ignores it is ended five
// seconds later, and none is started again.
TEST_F(CompanionLauncher, QuitChildrenAreEndedAndNotStartedAgain)
{
    Install(kKiosk);
    Install(kVideo, false); // ignores the quit event
    emailMode = 3;
    center->setupListenerForChildApps();
    ASSERT_TRUE(PumpUntil([&] { return Owns(kKiosk) && Owns(kVideo); }));
    const qint64 kiosk = Pid(kKiosk);
    const qint64 video = Pid(kVideo);

    center->destroyListerForChildApps();
    EXPECT_FALSE(center->HasChildProcesses());
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(kiosk); }));
    EXPECT_EQ(peers->Events(kKiosk), std::vector<std::string> { "aevt/quit" });
    EXPECT_TRUE(PumpUntil([&] { return peers->Events(kVideo).size() == 1; }));
    EXPECT_EQ(peers->Events(kVideo), std::vector<std::string> { "aevt/quit" });
    Advance(4);
    LetTimersRun();
    EXPECT_FALSE(ProcessGone(video)) << "given five seconds";
    Advance(1);
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(video); }, 6000));

    Advance(10);
    LetTimersRun();
    EXPECT_EQ(peers->Starts(kKiosk).size(), 1u);
    EXPECT_EQ(peers->Starts(kVideo).size(), 1u);
}

// The centre's release quits its children as well.
TEST_F(CompanionLauncher, ReleasingTheCentreQuitsItsChildren)
{
    Install(kVideo);
    center->setupListenerForChildApps();
    ASSERT_TRUE(PumpUntil([&] { return Owns(kVideo); }));
    const qint64 video = Pid(kVideo);
    center.reset();
    EXPECT_EQ(peers->Events(kVideo), std::vector<std::string> { "aevt/quit" });
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(video); }));
}

// The end of a process the station did not start changes nothing; a child
// whose new start fails (its executable removed) is left out for good.
TEST_F(CompanionLauncher, ForeignEndsAndFailedRestarts)
{
    Install(kVideo);
    center->setupListenerForChildApps();
    ASSERT_TRUE(PumpUntil([&] { return Owns(kVideo); }));
    const qint64 video = Pid(kVideo);

    PlistValue foreign = PlistValue::Dictionary();
    foreign.insert("NSApplicationName", PlistValue("Other"));
    foreign.insert("NSApplicationProcessIdentifier", PlistValue::Integer(video + 1));
    foreign.insert("NSApplicationProcessSerialNumberHigh", PlistValue::Integer(0));
    foreign.insert("NSApplicationProcessSerialNumberLow", PlistValue::Integer(video + 1));
    center->childProcessDidTerminate(foreign);
    Advance(3);
    LetTimersRun();
    EXPECT_EQ(Children(), std::vector<std::string> { kVideo });
    EXPECT_EQ(Pid(kVideo), video);
    EXPECT_EQ(peers->Starts(kVideo).size(), 1u);

    fs::remove(vorltest::TestApplicationFolder() + "/" + kVideo + ".app/" + kVideo);
    ASSERT_EQ(::kill(pid_t(video), SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([&] { return Children().empty(); }));
    Advance(3);
    LetTimersRun();
    Advance(3);
    LetTimersRun();
    EXPECT_TRUE(center->HasChildProcesses());
    EXPECT_EQ(Children(), std::vector<std::string> {});
    EXPECT_EQ(peers->Starts(kVideo).size(), 1u);
}

} // namespace
