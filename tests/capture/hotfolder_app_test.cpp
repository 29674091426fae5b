// With the hot-folder application mode, each poll tells the hot-folder
// application to poll, starting it first when it does not run, and sends it
// this application's information once per start of it.

#include "capture/HotFolderTestSupport.h"

#include "support/CompanionPeer.h"

#include "foundation/AppFolders.h"

#include "base/Ticks.h"
#include "system/AppleEvents.h"
#include "system/Companions.h"

#include <QDBusConnection>

#include <sys/stat.h>

#include <atomic>

namespace {

using vorltest::CompanionPeer;
using vorltest::PumpUntil;

std::atomic<UInt32> sTicks { 0 };

class HotFolderApp : public hotfoldertest::HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        vorltest::UseUniqueBusNames();
        const FSSpec app = filetest::FolderSpec(vorltest::TestApplicationFolder());
        fSavedVRefNum = appvRefNum;
        fSavedDirID = appDirID;
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
        // The bundle the launch looks for; the start itself makes a peer that
        // owns the companion's bus name.
        const std::string bundle = vorltest::TestApplicationFolder() + "/Vorl-HotFolder.app";
        filetest::MakeFolders(bundle);
        vorltest::WriteFileBytes(bundle + "/Vorl-HotFolder", { '#', '!' });
        ::chmod((bundle + "/Vorl-HotFolder").c_str(), 0755);
        SetApplicationStarter([this](const std::string&, bool) {
            ++starts;
            companion = std::make_unique<CompanionPeer>("Vorl-HotFolder");
            return companion->OwnsName() ? OSErr(noErr) : OSErr(ioErr);
        });
        sTicks = 1000;
        SetTickClock([] { return sTicks += 1; });
    }
    void TearDown() override
    {
        SetApplicationStarter(nullptr);
        SetTickClock(nullptr);
        companion.reset();
        appvRefNum = fSavedVRefNum;
        appDirID = fSavedDirID;
        HotFolderSitting::TearDown();
    }

    // One poll; the "myNotification" messages it sent and the ticks it took.
    std::vector<std::string> Poll(UInt32* ticks = nullptr)
    {
        const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
        const std::size_t before = listener.Notifications().size();
        const UInt32 start = sTicks;
        handler->Check4NewFiles();
        if (ticks)
            *ticks = sTicks - start;
        PumpUntil([] { return false; }, 300); // what was queued goes out
        std::vector<std::string> messages;
        for (std::size_t i = before; i < listener.Notifications().size(); ++i) {
            const vorltest::ReceivedNotification& n = listener.Notifications()[i];
            if (n.sender == self && n.name == "myNotification")
                messages.push_back(n.userInfo.value("notificationMessage").toString().toStdString());
        }
        return messages;
    }

    CompanionPeer listener;
    std::unique_ptr<CompanionPeer> companion;
    int starts { 0 };

private:
    short fSavedVRefNum { 0 };
    long fSavedDirID { 0 };
};

using Messages = std::vector<std::string>;

TEST_F(HotFolderApp, StartsTheApplicationAndSendsItsInformationOncePerStart)
{
    input->hotFolderAppMode = 1;
    UInt32 ticks = 0;
    EXPECT_EQ(Poll(&ticks), (Messages { "StartPolling", "AppInfo" }));
    EXPECT_EQ(starts, 1);
    EXPECT_GE(ticks, 120u) << "the application is given its time to start";

    EXPECT_EQ(Poll(&ticks), (Messages { "StartPolling" }));
    EXPECT_EQ(starts, 1);
    EXPECT_LT(ticks, 120u);

    // The application ended; the next poll starts it again and it needs the
    // information again.
    companion.reset();
    ASSERT_TRUE(PumpUntil([] { return !IsCompanionRunning(*FindCompanionByName("Vorl-HotFolder")); }));
    EXPECT_EQ(Poll(), (Messages { "StartPolling", "AppInfo" }));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(Poll(), (Messages { "StartPolling" }));
}

TEST_F(HotFolderApp, NothingWithoutTheMode)
{
    input->hotFolderAppMode = 0;
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(starts, 0);
}

} // namespace
