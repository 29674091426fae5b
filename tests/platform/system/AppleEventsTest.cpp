// Apple events and notifications on the real session bus: the sender check
// against the companion registry, parameters checked before use, replies sent
// once the command has run, outbound events and notification signals.

#include "framework/Application.h"

#include "system/AppleEvents.h"
#include "system/Companions.h"
#include "system/Notifications.h"

#include "base/CList_AC.h"
#include "files/TFile.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>

using vorltest::CompanionPeer;

namespace {

struct Dispatched {
    long command;
    std::string eventClass, eventID, sender;
    std::string text;
    OSErr textError;
};

class AppleEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run under dbus-run-session";
        ASSERT_TRUE(StartAppleEventService());
        SetAppleEventDispatcher([this](long command, TAppleEvent* event, TAppleEvent* reply) {
            Dispatched d { command, OSTypeToText(event->GetEventClass()), OSTypeToText(event->GetEventID()),
                           OSTypeToText(event->GetSenderSignature()), {}, noErr };
            d.textError = event->GetTextParameter(MakeOSType("TEXT"), d.text);
            dispatched.push_back(d);
            reply->PutParameter(MakeOSType("resp"), PlistValue("done"));
            event->Complete();
        });
    }
    void TearDown() override
    {
        SetAppleEventDispatcher(nullptr);
        StopAppleEventService();
    }

    std::vector<Dispatched> dispatched;
};

TEST_F(AppleEventsTest, OnlyTheOwnerOfTheClaimedCompanionsNameIsHeard)
{
    CompanionPeer barcode("Vorl-Barcode");
    CompanionPeer camera("Vorl-CameraForCanon");
    CompanionPeer till("TillwoX");
    CompanionPeer stranger;
    ASSERT_TRUE(barcode.OwnsName());
    ASSERT_TRUE(camera.OwnsName());
    ASSERT_TRUE(till.OwnsName());

    struct Case {
        CompanionPeer* peer;
        const char* sender;
        const char* eventClass;
        const char* eventID;
        long command; // -1: dropped with the sender error
    } cases[] = {
        { &barcode, "barc", "barc", "err0", 1804 },
        { &barcode, "barc", "barc", "zzzz", 1809 }, // any other id of the class
        { &stranger, "barc", "barc", "err0", -1 },  // claims the barcode application
        { &camera, "barc", "barc", "err0", -1 },    // owns another companion's name
        { &camera, "QVIc", "barc", "ok01", -1 },    // 'barc' only from the barcode application
        { &camera, "QVIc", "cmra", "cmds", 1900 },
        { &barcode, "barc", "cmra", "cmds", -1 },   // 'cmra' only from the camera application
        { &till, "FB3a", "aevt", "quit", 44 },
        { &stranger, "ZZZZ", "aevt", "quit", -1 },  // not in the registry
    };
    for (const Case& c : cases) {
        dispatched.clear();
        const vorltest::AppleEventAnswer answer = c.peer->Send(c.sender, c.eventClass, c.eventID);
        SCOPED_TRACE(std::string(c.sender) + " " + c.eventClass + "/" + c.eventID);
        if (c.command < 0) {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(answer.errorName.toStdString(), kAppleEventNotAllowedError);
            EXPECT_TRUE(dispatched.empty());
        } else {
            ASSERT_TRUE(answer.ok) << answer.errorName.toStdString();
            ASSERT_EQ(dispatched.size(), 1u);
            EXPECT_EQ(dispatched[0].command, c.command);
            EXPECT_EQ(dispatched[0].eventID, c.eventID);
            EXPECT_EQ(answer.reply.value("resp").toString(), "done");
        }
    }
}

// Owning a companion's bus name is not enough: another program on the bus
// that takes the barcode application's free name is refused, the same
// program started by this application is heard, and so is the installed
// companion whoever started it.
TEST_F(AppleEventsTest, OnlyTheCompanionsOwnProcessIsHeard)
{
    vorltest::CompanionAppPeers peers;
    const std::string name = "Vorl-Barcode";
    const std::string elsewhere = vorltest::TestRoot() + "/elsewhere";
    peers.Install(name, elsewhere);
    const QString base = QString::fromStdString(peers.Folder() + "/" + name);
    {
        QFile send(base + ".send");
        ASSERT_TRUE(send.open(QIODevice::WriteOnly));
        send.write(QJsonDocument(QJsonObject { { "event",
                       QJsonObject { { "to", QString::fromStdString(OwnBusName()) }, { "sender", "barc" },
                           { "class", "barc" }, { "id", "err0" }, { "params", QJsonObject() } } } })
                       .toJson());
    }
    // Starts the copy at `executable` (or has `start` start it) and answers what it was told.
    auto answerOf = [&](const std::function<void()>& start) {
        QFile::remove(base + ".answer");
        dispatched.clear();
        start();
        EXPECT_TRUE(vorltest::PumpUntil([&] { return QFile::exists(base + ".answer"); }));
        QFile file(base + ".answer");
        file.open(QIODevice::ReadOnly);
        const QJsonObject answer = QJsonDocument::fromJson(file.readAll()).object();
        peers.Stop(name);
        return answer;
    };

    const QString impostor = QString::fromStdString(elsewhere + "/" + name + ".app/" + name);
    QJsonObject answer = answerOf([&] { ASSERT_TRUE(QProcess::startDetached(impostor, {})); });
    EXPECT_FALSE(answer.value("ok").toBool());
    EXPECT_EQ(answer.value("error").toString().toStdString(), kAppleEventNotAllowedError);
    EXPECT_TRUE(dispatched.empty());

    answer = answerOf([&] { EXPECT_EQ(LaunchApplicationBundle(elsewhere + "/" + name + ".app", true), noErr); });
    EXPECT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    ASSERT_EQ(dispatched.size(), 1u);
    EXPECT_EQ(dispatched[0].command, 1804);

    peers.Install(name);
    const QString installed = QString::fromStdString(vorltest::TestApplicationFolder() + "/" + name + ".app/" + name);
    answer = answerOf([&] { ASSERT_TRUE(QProcess::startDetached(installed, {})); });
    EXPECT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    EXPECT_EQ(dispatched.size(), 1u);
}

TEST_F(AppleEventsTest, ParametersAreCheckedBeforeUse)
{
    CompanionPeer till("TillwoX");
    PlistValue params = PlistValue::Dictionary();
    params.insert("TEXT", PlistValue(QString(255, 'a')));
    ASSERT_TRUE(till.Send("FB3a", "VORL", "tmsg", params).ok);
    params.insert("TEXT", PlistValue(QString(256, 'a')));
    ASSERT_TRUE(till.Send("FB3a", "VORL", "tmsg", params).ok);
    params.insert("TEXT", PlistValue::Integer(7));
    ASSERT_TRUE(till.Send("FB3a", "VORL", "tmsg", params).ok);
    ASSERT_TRUE(till.Send("FB3a", "VORL", "tmsg").ok);
    ASSERT_EQ(dispatched.size(), 4u);
    EXPECT_EQ(dispatched[0].textError, noErr);
    EXPECT_EQ(dispatched[0].text.size(), 255u);
    EXPECT_EQ(dispatched[1].textError, errAEWrongDataType); // 256 bytes
    EXPECT_EQ(dispatched[2].textError, errAEWrongDataType); // not a text
    EXPECT_EQ(dispatched[3].textError, errAEDescNotFound);

    // A keyword that is not four characters, or codes that are not, refuse
    // the whole event; an event without a script number is not handled.
    PlistValue bad = PlistValue::Dictionary();
    bad.insert("TEXTS", PlistValue("x"));
    EXPECT_EQ(till.Send("FB3a", "VORL", "tmsg", bad).errorName, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(till.Send("FB3a", "VORLX", "tmsg").errorName, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(till.Send("FB3a", "VORL", "nope").errorName.toStdString(), kAppleEventNotHandledError);
    EXPECT_EQ(dispatched.size(), 4u);
}

// A flood of refused calls (a stranger claiming the barcode application,
// malformed events, events without a command) is refused call by call, and
// the log grows by a few lines, not by the calls.
TEST_F(AppleEventsTest, AFloodOfRefusedCallsDoesNotFillTheLog)
{
    CompanionPeer stranger;
    vorltest::StderrCapture log;
    const std::size_t before = log.Text().size();
    PlistValue bad = PlistValue::Dictionary();
    bad.insert("TEXTS", PlistValue("x"));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(stranger.Send("barc", "barc", "err0").errorName.toStdString(), kAppleEventNotAllowedError);
        ASSERT_EQ(stranger.Send("ZZZZ", "VORL", "tmsg", bad).errorName, "org.freedesktop.DBus.Error.InvalidArgs");
    }
    const std::size_t grown = log.Text().size() - before;
    EXPECT_LT(grown, 32u * 1024) << "the log grew by " << grown << " bytes";
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(AppleEventsTest, OutboundEventsReachTheCompanionThatOwnsTheName)
{
    EXPECT_EQ(SendAppleEvent(MakeOSType("barc"), MakeOSType("ZARe"), MakeOSType("quit"), PlistValue(), false, 0), procNotFound);
    CompanionPeer barcode("Vorl-Barcode");
    ASSERT_EQ(SendAppleEvent(MakeOSType("barc"), MakeOSType("ZARe"), MakeOSType("eras"), PlistValue(), false, 0), noErr);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !barcode.Received().empty(); }));
    EXPECT_EQ(barcode.Received()[0].sender, "ZARe");
    EXPECT_EQ(barcode.Received()[0].eventClass, "ZARe");
    EXPECT_EQ(barcode.Received()[0].eventID, "eras");
}

TEST_F(AppleEventsTest, NotificationsCarryTheDictionaryUnchanged)
{
    CompanionPeer listener;
    PlistValue info = PlistValue::Dictionary();
    info.insert("senderApp", PlistValue("VORL-X"));
    info.insert("notificationMessage", PlistValue("quit"));
    PlistValue list = PlistValue::Array();
    list.append(PlistValue::Integer(3));
    list.append(PlistValue("three"));
    info.insert("array", list);
    info.insert("blob", PlistValue(QByteArray("\x00\x01", 2)));
    ASSERT_TRUE(PostDistributedNotification("myNotification", "test", info));
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !listener.Notifications().empty(); }));
    const vorltest::ReceivedNotification& got = listener.Notifications()[0];
    EXPECT_EQ(got.name, "myNotification");
    EXPECT_EQ(got.object, "test");
    EXPECT_EQ(got.userInfo, info);
    EXPECT_EQ(got.userInfo.keys(), info.keys()); // in the poster's order
    EXPECT_EQ(got.sender, QDBusConnection::sessionBus().baseService().toStdString());
}

// Open-documents events and command-line paths reach OpenOld with the files'
// types; paths that are not files are left out.
class OpeningApp : public TApplication {
public:
    std::vector<std::pair<std::string, OSType>> opened;
    bool OpenOld(long command, CList_AC* files) override
    {
        EXPECT_EQ(command, cOpen);
        for (long i = 1; i <= files->GetSize(); ++i) {
            auto* file = static_cast<TFile*>(files->At(i));
            opened.emplace_back(file->GetName().ToUtf8(), file->GetFileType());
        }
        return false;
    }
};

TEST_F(AppleEventsTest, OpenDocumentsReachOpenOld)
{
    const std::string folder = vorltest::TestRoot();
    std::ofstream(folder + "/one.txt") << "x";
    std::ofstream(folder + "/two.txt") << "y";
    OpeningApp app;
    app.Start(); // binds the application as the receiver of events
    app.OpenFilePaths({ QString::fromStdString(folder + "/one.txt"), QString::fromStdString(folder + "/missing"),
                        QString::fromStdString(folder) });
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0].first, "one.txt");

    CompanionPeer till("TillwoX");
    PlistValue params = PlistValue::Dictionary();
    PlistValue files = PlistValue::Array();
    files.append(PlistValue(QString::fromStdString(folder + "/two.txt")));
    params.insert("----", files);
    EXPECT_TRUE(till.Send("FB3a", "aevt", "odoc", params).ok);
    ASSERT_EQ(app.opened.size(), 2u);
    EXPECT_EQ(app.opened[1].first, "two.txt");

    params.insert("----", PlistValue("relative/path"));
    const vorltest::AppleEventAnswer refused = till.Send("FB3a", "aevt", "odoc", params);
    EXPECT_TRUE(refused.ok);
    EXPECT_EQ(refused.reply.value("errn").toInteger(), errAEWrongDataType);
    EXPECT_EQ(app.opened.size(), 2u);
    SetAppleEventDispatcher(nullptr);
}

} // namespace
