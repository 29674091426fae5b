// The messages exchanged with the companion applications over the session
// bus: what each posting function sends, and what the notification centre
// does with what the companions send, taking a message only from the
// connection that owns the bus name of the companion it claims to come from.

#include "net/VorlNSNotificationCenter.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/Kwelta_SecureSettings.h"
#include "preview/TPreviewImageWindow.h"

#include "foundation/FileTestSupport.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/PlistDict.h"
#include "support/TestEnvironment.h"

#include "system/Bundle.h"
#include "system/Companions.h"
#include "system/NotificationCenter.h"
#include "system/Notifications.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QDBusConnection>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using vorltest::CompanionPeer;
using vorltest::PumpUntil;
using vorltest::ReceivedNotification;

using vorltest::Dict;

PlistValue Strings(std::initializer_list<const char*> strings)
{
    PlistValue array = PlistValue::Array();
    for (const char* string : strings)
        array.append(PlistValue(string));
    return array;
}

// Pumps a while, so that anything still under way arrives.
void Settle()
{
    PumpUntil([] { return false; }, 200);
}

class SiblingMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        fSavedHooks = siblingMessageHooks();
        fSavedSitting = sittingFSSpec;
        gCurrentlyRecording = false;
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
        // Each beep is logged, so that the log shows which message made it.
        SetSysBeepHandler([](short) { NSLog("SysBeep"); });
    }
    void TearDown() override
    {
        SetSysBeepHandler(nullptr);
        center.reset();
        siblingMessageHooks() = fSavedHooks;
        sittingFSSpec = fSavedSitting;
        gCurrentlyRecording = false;
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
        Kwelta_SecureSettings::resetForTesting();
    }

    void StartCenter()
    {
        center = std::make_unique<VorlNSNotificationCenter>();
        center->setup();
        ASSERT_TRUE(center->IsSetUp());
    }

    // `peer` posts `info` under an observed name with an object of its own;
    // waits until the centre has taken it in and whatever it answered has
    // arrived. The beeps made for it.
    int PostAndHandle(CompanionPeer& peer, PlistValue info, const char* name = sVorlSalesStationNotification)
    {
        // Unique on the bus: other test processes may post at the same time.
        const QString object = QStringLiteral("msg-%1-%2").arg(::getpid()).arg(++fMessages);
        const std::string marker = "handleDistributedNotificationA object: " + object.toStdString() + ", ";
        EXPECT_TRUE(peer.Post(name, object, info));
        EXPECT_TRUE(PumpUntil([&] { return fLog.Text().find(marker) != std::string::npos; }));
        Settle();
        return BeepsFor(marker);
    }

    // The beeps logged after the centre took in the message with `marker` and
    // before it took in the next one (the centre handles one at a time).
    int BeepsFor(const std::string& marker)
    {
        const std::string log = fLog.Text();
        int messages = 0;
        int beeps = 0;
        std::istringstream lines(log);
        std::string line;
        bool inside = false;
        while (std::getline(lines, line)) {
            if (line.find("handleDistributedNotificationA object: ") != std::string::npos) {
                inside = line.find(marker) != std::string::npos;
                messages += inside ? 1 : 0;
            } else if (inside && line.size() >= 7 && line.compare(line.size() - 7, 7, "SysBeep") == 0) {
                ++beeps;
            }
        }
        EXPECT_EQ(messages, 1) << "the centre takes each message in once";
        return beeps;
    }

    // The sales station's request for the package list is answered with one
    // package, each answer counted.
    static void CountPackageLists(int& count)
    {
        siblingMessageHooks().editableTextPackages = [&count] {
            ++count;
            return Strings({ "P1" });
        };
    }

    vorltest::StderrCapture fLog;
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedHooks;
    FSSpec fSavedSitting {};
    int fMessages { 0 };
};

// ---- Posting ----------------------------------------------------------------

TEST_F(SiblingMessages, EachPostingFunctionSendsItsMessage)
{
    CompanionPeer listener;
    const PlistValue self(getApplicationName());
    ASSERT_EQ(getApplicationName(), "Vorl-X Quintelo HX.app");
    struct Case {
        const char* what;
        std::function<void()> send;
        const char* name;
        const char* object;
        PlistValue userInfo;
    };
    const std::vector<Case> cases = {
        { "customer ID to the video recorder",
          [] { mySendVideoAppNotificationWithCustomerIDAndPath("1234", "/s/A", PlistValue()); },
          "VorlVideoAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "SetCustomerID" }, { "customerID", "1234" }, { "folderPath", "/s/A" } }) },
        { "burn without files",
          [] { mySendVideoAppNotificationWithArrayOfFiles({}, "m.mov"); },
          "VorlVideoAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "burnVideo" }, { "movieFile", "m.mov" } }) },
        { "burn with files",
          [] { mySendVideoAppNotificationWithArrayOfFiles({ "/a/1.jpg", "/a/2.jpg" }, "m.mov"); },
          "VorlVideoAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "burnVideo" }, { "sourceItem", Strings({ "/a/1.jpg", "/a/2.jpg" }) },
                 { "movieFile", "m.mov" } }) },
        { "play", [] { mySendVideoAppNotificationWithVideoFilePath("/m/intro.mov"); }, "VorlVideoAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "PlayVideoFile" }, { "moviepath", "/m/intro.mov" } }) },
        { "stop", [] { mySendVideoAppNotificationStopRecording(); }, "VorlVideoAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "StopRecording" } }) },
        { "camera status", [] { mySendVorlNikonCaptureRequestStatusNotification(); }, "VorlNikonAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "requestCameraStatus" } }) },
        { "grab", [] { mySendGrabImageNotification(); }, "VorlNikonAppNotification", "test",
          Dict({ { "senderApp", self }, { "action", "grabImage" } }) },
        { "application information", [] { mySendAppInfoNotification(); }, "myNotification", "Vorl-X Quintelo",
          Dict({ { "senderAppInfo",
                   Dict({ { "NSApplicationPath", PlistValue(QString::fromStdString(GetApplicationFolderPath() + "/vorlx")) } }) },
                 { "notificationMessage", "AppInfo" } }) },
        { "previewer confirmation, Mac OS Roman", [] { mySendPreviewerAppNotificationConfirm(CStr255_AC::FromBytes("Zo\x91")); },
          "VorlPreviewerNotification", "test",
          Dict({ { "senderApp", self }, { "action", "newCustomerSittingStarted" }, { "value", "Zo\xC3\xAB" },
                 { "vorlconfirmed", PlistValue::Boolean(true) } }) },
        { "e-mail without an image", [] { mySendEmailNotification(CStr255_AC("1234"), QString()); }, "vorlEmailerNotification",
          "test", Dict({ { "senderApp", self }, { "customerIDNumber", "1234" }, { "imageFilePath", "none" } }) },
        { "e-mail, UTF-8 ID", [] { mySendEmailNotification(CStr255_AC::FromBytes("Zo\xC3\xAB"), "/s/A/1.jpg"); },
          "vorlEmailerNotification", "test",
          Dict({ { "senderApp", self }, { "customerIDNumber", "Zo\xC3\xAB" }, { "imageFilePath", "/s/A/1.jpg" } }) },
        // Bytes that are no UTF-8 still give the text instead of losing the message.
        { "e-mail, Mac OS Roman ID", [] { mySendEmailNotification(CStr255_AC::FromBytes("Zo\x91"), "/s/A/1.jpg"); },
          "vorlEmailerNotification", "test",
          Dict({ { "senderApp", self }, { "customerIDNumber", "Zo\xC3\xAB" }, { "imageFilePath", "/s/A/1.jpg" } }) },
        { "flash writer", [] { mySendFlashWriterAppNotificationWithFilePath({ "/s/A/1.jpg" }); }, "VorlFlashDriveNotification",
          "test", Dict({ { "senderApp", self }, { "destSubFolder", "/" }, { "sourceItem", Strings({ "/s/A/1.jpg" }) } }) },
        { "web print job", [] { mySendNotificationToWebServerAppWithDictionary(Dict({ { "status", "done" } })); },
          "VorlWebServerNotification", "test", Dict({ { "senderApp", self }, { "printJob", Dict({ { "status", "done" } }) } }) },
        { "packages with editable texts", [] { mySendNotificationWithArray(Strings({ "P1" })); },
          "vorlSalesStationNotification", "test",
          Dict({ { "senderApp", self }, { "action", "setPackagesWithEditableText" }, { "editableTextPackages", Strings({ "P1" }) } }) },
        { "quit", [] { mySendNotification(CStr255_AC("quit")); }, "myNotification", "test",
          Dict({ { "senderApp", self }, { "notificationMessage", "quit" } }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = listener.Notifications().size();
        c.send();
        ASSERT_TRUE(PumpUntil([&] { return !listener.NotificationsOfThisProcess(before).empty(); }));
        Settle();
        const std::vector<ReceivedNotification> heard = listener.NotificationsOfThisProcess(before);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, c.name);
        EXPECT_EQ(heard[0].object, c.object);
        EXPECT_EQ(heard[0].userInfo, c.userInfo) << heard[0].userInfo.ToXml().toStdString();
        EXPECT_EQ(heard[0].userInfo.keys(), c.userInfo.keys());
    }
    for (const ReceivedNotification& n : listener.NotificationsOfThisProcess())
        EXPECT_NE(n.name, "myNotificationWithArray");
}

// The web print job's reply is also sent from the image-download thread: it
// never waits for the main thread.
TEST_F(SiblingMessages, PrintJobReplyFromAWorkerArrivesWhileTheMainThreadIsBlocked)
{
    CompanionPeer listener;
    auto posted = std::async(std::launch::async, [] {
        mySendNotificationToWebServerAppWithDictionary(Dict({ { "status", "error" }, { "error", "no paper" } }));
    });
    // The main thread does not pump while it waits.
    ASSERT_EQ(posted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_TRUE(PumpUntil([&] { return !listener.NotificationsOfThisProcess().empty(); }));
    const ReceivedNotification n = listener.NotificationsOfThisProcess()[0];
    EXPECT_EQ(n.name, "VorlWebServerNotification");
    EXPECT_EQ(n.userInfo.value("printJob").value("error").toString(), "no paper");
}

// ---- Dispatch ---------------------------------------------------------------

TEST_F(SiblingMessages, CompanionsMessagesAreDispatched)
{
    StartCenter();
    int packageLists = 0;
    siblingMessageHooks().editableTextPackages = [&] {
        ++packageLists;
        return Strings({ "P1", "P2" });
    };
    int searches = 0;
    siblingMessageHooks().findImageAndLoad = [&](const CStr255_AC&) { ++searches; };
    CompanionPeer sales("Vorl-SalesStation");
    CompanionPeer video("Vorl-Video");
    CompanionPeer previewer("Vorl-Previewer");
    ASSERT_TRUE(sales.OwnsName() && video.OwnsName() && previewer.OwnsName());

    // The sales station asks for the packages with editable texts.
    std::size_t before = sales.Notifications().size();
    EXPECT_EQ(PostAndHandle(sales, Dict({ { "senderApp", "Vorl-SalesStation.app" }, { "action", "getPackagesWithTextEdit" } })), 1);
    EXPECT_EQ(packageLists, 1);
    std::vector<ReceivedNotification> heard = sales.NotificationsOfThisProcess(before);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "vorlSalesStationNotification");
    EXPECT_EQ(heard[0].userInfo.value("action").toString(), "setPackagesWithEditableText");
    EXPECT_EQ(heard[0].userInfo.value("editableTextPackages"), Strings({ "P1", "P2" }));

    // Other actions of the sales station are not answered.
    PostAndHandle(sales, Dict({ { "senderApp", "Vorl-SalesStation.app" }, { "action", "somethingElse" } }));
    EXPECT_EQ(packageLists, 1);

    // The video recorder's status.
    PostAndHandle(video, Dict({ { "senderApp", "Vorl-Video.app" }, { "action", "statusIsRecording" } }), sVorlXNotification);
    EXPECT_TRUE(gCurrentlyRecording);
    PostAndHandle(video, Dict({ { "senderApp", "Vorl-Video.app" }, { "action", "statusNotRecording" } }));
    EXPECT_FALSE(gCurrentlyRecording);

    // The previewer's reveal does nothing while the preview window is closed.
    PostAndHandle(previewer, Dict({ { "senderApp", "Vorl-Previewer.app" }, { "action", "revealImage" }, { "value", "A.jpg" } }));
    EXPECT_EQ(searches, 0);

    // A message without an action is logged.
    PostAndHandle(video, Dict({ { "senderApp", "Vorl-Video.app" } }));
    EXPECT_NE(fLog.Text().find("=======NO ACTION KEY================"), std::string::npos);
}

// "requestImageID" is answered with the current student and the sitting
// folder, echoing the request; without a camera handler or a sitting both
// are empty.
TEST_F(SiblingMessages, VideoRecorderIsToldTheCustomerID)
{
    StartCenter();
    CompanionPeer video("Vorl-Video");
    ASSERT_TRUE(video.OwnsName());
    const std::string sitting = filetest::Scratch("Sitting 1");
    struct Case {
        const char* what;
        bool camera;
        bool inSitting;
        const char* customerID;
        std::string folderPath;
    };
    const std::vector<Case> cases = {
        { "camera and sitting", true, true, "S77", sitting },
        { "neither", false, false, "", "" },
    };
    const PlistValue request = Dict({ { "x", "1" }, { "senderApp", "Vorl-Video.app" }, { "action", "requestImageID" } });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        siblingMessageHooks().currentStudent = [&](CStr255_AC& student) {
            if (!c.camera)
                return false;
            student = CStr255_AC("S77");
            return true;
        };
        sittingFSSpec = c.inSitting ? filetest::FolderSpec(sitting) : FSSpec { 0, kUnsetDirID, {} };
        const std::size_t before = video.Notifications().size();
        PostAndHandle(video, request, sVorlXNotification);
        const std::vector<ReceivedNotification> heard = video.NotificationsOfThisProcess(before);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, "VorlVideoAppNotification");
        EXPECT_EQ(heard[0].userInfo,
                  Dict({ { "senderApp", PlistValue(getApplicationName()) }, { "action", "SetCustomerID" },
                         { "customerID", c.customerID }, { "folderPath", PlistValue(QString::fromStdString(c.folderPath)) },
                         { "originalUserInfoSent", request } }));
    }
}

// A message from a processor (any name beginning "Vorl-Processor") makes the
// next read of the encrypted settings store read its file again.
TEST_F(SiblingMessages, ProcessorMessageReloadsTheSettingsStore)
{
    StartCenter();
    struct Case {
        const char* companion;
        const char* senderApp;
    };
    for (const Case& c : { Case { "Vorl-Processor Quintelo HX", "Vorl-Processor Quintelo HX.app" },
                           Case { "Vorl-Processor", "Vorl-Processor 2.app" } }) {
        SCOPED_TRACE(c.senderApp);
        Kwelta_SecureSettings::resetForTesting();
        ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("before"), "spoolerState", nullptr));
        {
            auto file = Kwelta_SecureSettings::initWithPath(Kwelta_SecureSettings::internalDataStorePath());
            ASSERT_TRUE(file);
            file->setObject(PlistValue("after"), "spoolerState");
            ASSERT_TRUE(file->save());
        }
        ASSERT_EQ(Kwelta_SecureSettings::objectForKey("spoolerState", nullptr).toString(), "before");
        CompanionPeer processor(c.companion);
        ASSERT_TRUE(processor.OwnsName());
        PostAndHandle(processor, Dict({ { "senderApp", PlistValue(c.senderApp) } }));
        EXPECT_EQ(Kwelta_SecureSettings::objectForKey("spoolerState", nullptr).toString(), "after");
    }
}

// Nothing is dispatched from a connection that is not the companion it names,
// without a sender, from a name that only looks like the processor's, or from
// this application itself: such a message is logged by its object and size,
// before anything else, and makes no beep. While notifications are refused, a
// companion's message gets its one beep and nothing more.
TEST_F(SiblingMessages, RefusedMessagesAreNotDispatched)
{
    StartCenter();
    int packageLists = 0;
    CountPackageLists(packageLists);
    CompanionPeer sales("Vorl-SalesStation");
    CompanionPeer nobody;
    CompanionPeer processor("Vorl-Processor");
    ASSERT_TRUE(sales.OwnsName() && processor.OwnsName());
    ASSERT_TRUE(Kwelta_SecureSettings::setObject(PlistValue("kept"), "spoolerState", nullptr));
    const PlistValue ask = Dict({ { "senderApp", "Vorl-SalesStation.app" }, { "action", "getPackagesWithTextEdit" } });

    struct Case {
        const char* what;
        CompanionPeer* from;
        PlistValue info;
        const char* logged;
    };
    const std::vector<Case> cases = {
        { "not the owner of the name", &nobody, ask, "is not Vorl-SalesStation.app" },
        { "no sender", &sales, Dict({ { "action", "getPackagesWithTextEdit" } }), "=======NO SENDER APP================" },
        { "short processor name", &processor, Dict({ { "senderApp", "Vorl-Process" } }), "is not Vorl-Process" },
    };
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString object = QStringLiteral("refused-%1-%2").arg(::getpid()).arg(++refused);
        const std::size_t before = nobody.Notifications().size();
        ResetSysBeepCount();
        ASSERT_TRUE(c.from->Post(sVorlSalesStationNotification, object, c.info));
        const std::string marker = "Notification " + object.toStdString() + " (";
        ASSERT_TRUE(PumpUntil([&] { return fLog.Text().find(marker) != std::string::npos; }));
        Settle();
        const std::string log = fLog.Text();
        const std::string line = log.substr(log.find(marker), log.find('\n', log.find(marker)) - log.find(marker));
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
        EXPECT_EQ(line.find("getPackagesWithTextEdit"), std::string::npos) << "the message itself is not logged";
        EXPECT_EQ(SysBeepCount(), 0);
        EXPECT_TRUE(nobody.NotificationsOfThisProcess(before).empty()) << "nothing answered";
    }
    getMyBarcodeAppPrefs()->doNotAcceptNotifications = 1;
    EXPECT_EQ(PostAndHandle(sales, ask), 1);
    EXPECT_EQ(packageLists, 0);
    EXPECT_TRUE(Kwelta_SecureSettings::isInternalDataStoreLoaded());

    // This application's own message comes back to it: it is no companion's.
    getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
    PlistValue own = ask;
    own.insert("senderApp", PlistValue(getApplicationName()));
    const QString ownObject = QStringLiteral("own-%1").arg(::getpid());
    const std::string marker = "Notification " + ownObject.toStdString() + " (";
    ResetSysBeepCount();
    ASSERT_TRUE(PostDistributedNotification(sVorlSalesStationNotification, ownObject, own));
    ASSERT_TRUE(PumpUntil([&] { return fLog.Text().find(marker) != std::string::npos; }));
    Settle();
    EXPECT_EQ(SysBeepCount(), 0);
    EXPECT_EQ(packageLists, 0);
}

// A flood of large messages from a connection that owns no name: the log
// grows by a few lines, not by the messages, and the speaker stays quiet.
TEST_F(SiblingMessages, FloodFromTheBusFillsNeitherLogNorSpeaker)
{
    StartCenter();
    int packageLists = 0;
    CountPackageLists(packageLists);
    CompanionPeer nobody;
    CompanionPeer sales("Vorl-SalesStation");
    ASSERT_TRUE(sales.OwnsName());
    const PlistValue big = Dict({ { "senderApp", "Vorl-SalesStation.app" }, { "blob", PlistValue(QString(20000, QLatin1Char('x'))) } });
    ResetSysBeepCount();
    const std::size_t before = fLog.Text().size();
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(nobody.Post(sVorlSalesStationNotification, QStringLiteral("flood-%1").arg(i), big));
    // The sales station's own message after the flood: once it is dispatched
    // the flood was taken in.
    ASSERT_TRUE(sales.Post(sVorlSalesStationNotification, "after-flood",
                           Dict({ { "senderApp", "Vorl-SalesStation.app" }, { "action", "getPackagesWithTextEdit" } })));
    ASSERT_TRUE(PumpUntil([&] { return packageLists == 1; }, 60000));
    // The bus may route the sales station's message before the last of the
    // flood: the flood's own sender hears its last message once the bus has
    // routed it to everyone, so none is left over for the next test.
    ASSERT_TRUE(PumpUntil([&] {
        const auto& heard = nobody.Notifications();
        return std::any_of(heard.rbegin(), heard.rend(), [](const ReceivedNotification& n) {
            return n.object == QStringLiteral("flood-1999");
        });
    }, 60000));
    Settle();
    const std::size_t grown = fLog.Text().size() - before;
    EXPECT_LT(grown, 64u * 1024) << "the log grew by " << grown << " bytes";
    EXPECT_EQ(fLog.Text().find(std::string(100, 'x')), std::string::npos);
    EXPECT_LE(SysBeepCount(), 1);
}

// A program on the bus that takes the sales station's free name is not it:
// its message is dropped; the same program started by this application is
// heard.
TEST_F(SiblingMessages, AnotherProcessHoldingACompanionsNameIsRefused)
{
    StartCenter();
    int packageLists = 0;
    CountPackageLists(packageLists);
    vorltest::CompanionAppPeers peers;
    const std::string name = "Vorl-SalesStation";
    const std::string elsewhere = vorltest::TestRoot() + "/elsewhere-sales";
    peers.Install(name, elsewhere);
    const std::string object = "impostor-" + std::to_string(::getpid());
    {
        std::ofstream send(peers.Folder() + "/" + name + ".send");
        send << R"({"notification": {"name": ")" << sVorlSalesStationNotification << R"(", "object": ")" << object
             << R"(", "userInfo": {"senderApp": "Vorl-SalesStation.app", "action": "getPackagesWithTextEdit"}}})";
    }
    const std::string executable = elsewhere + "/" + name + ".app/" + name;
    ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(executable), {}));
    ASSERT_TRUE(PumpUntil([&] { return fLog.Text().find("Notification " + object + " (") != std::string::npos; }));
    Settle();
    EXPECT_EQ(packageLists, 0);
    peers.Stop(name);

    ASSERT_EQ(LaunchApplicationBundle(elsewhere + "/" + name + ".app", true), noErr);
    ASSERT_TRUE(PumpUntil([&] { return packageLists == 1; }));
    peers.Stop(name);
}

// Only the two observed names are taken in; other names pass unheard.
TEST_F(SiblingMessages, OtherNamesAreNotTakenIn)
{
    StartCenter();
    CompanionPeer video("Vorl-Video");
    ASSERT_TRUE(video.Post(sVorlVideoAppNotification, "other-name",
                           Dict({ { "senderApp", "Vorl-Video.app" }, { "action", "statusIsRecording" } })));
    Settle();
    EXPECT_FALSE(gCurrentlyRecording);
    EXPECT_EQ(fLog.Text().find("object: other-name"), std::string::npos);
}

TEST_F(SiblingMessages, LocalNotificationLogsAndBeepsUntilTheCentreGoes)
{
    StartCenter();
    ResetSysBeepCount();
    NSNotificationCenter::defaultCenter().postNotification(kVorlLocalNotificationA, "here", Dict({ { "k", "v" } }));
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_NE(fLog.Text().find("handleLocalNotificationA object: here"), std::string::npos);
    center.reset();
    NSNotificationCenter::defaultCenter().postNotification(kVorlLocalNotificationA, "gone", PlistValue::Dictionary());
    EXPECT_EQ(SysBeepCount(), 1);
}

// Every sender name the protocol knows has its entry in the registry.
TEST(CompanionRegistry, HoldsEverySenderOfTheProtocol)
{
    for (const char* name : { "Vorl-SalesStation", "Vorl-EmailEntry", "VorlBrowser", "Vorl-Previewer", "Vorl-Mullox",
                              "Vorl-PrintStation", "Vorl-Video", "VorlVideoTrio", "VorlNikonCapture", "VorlCanonCapture",
                              "Vorl-HotFolder", "Vorl-Processor", "Vorl-Processor Quintelo HX" }) {
        SCOPED_TRACE(name);
        const CompanionApp* app = FindCompanionByName(std::string(name) + ".app");
        ASSERT_NE(app, nullptr);
        EXPECT_FALSE(app->busName.empty());
    }
    EXPECT_EQ(FindCompanionByName("Vorl-Processor Quintelo HX")->signature, MakeOSType("QVIb"));
}

} // namespace
