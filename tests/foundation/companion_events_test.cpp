// Events sent to companion applications: the camera exchange with its reply,
// the order start, events without a reply, open-documents hand-offs (by
// signature, inside a launch, to the backup application through its scripts).

#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"

#include "FileTestSupport.h"
#include "support/AnsweringCompanionPeer.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"

#include "base/MacErrors.h"
#include "base/Ticks.h"
#include "system/AppleEvents.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace filetest;

namespace {

// Status expected from the camera exchange when the peer takes the event but sends no reply before
// the record's timeout runs out.
constexpr OSErr kTimeout = -1712;

// Joins the two codes so that one string comparison checks both and a failure prints both, as in
// "cmra/cmds".
std::string ClassAndID(const vorltest::ReceivedAppleEvent& event)
{
    return event.eventClass + "/" + event.eventID;
}

// The paths of an open-documents event's '----'.
std::vector<std::string> DirectObjectPaths(const PlistValue& parameters)
{
    // The order of the list is kept, so a comparison with an expected vector also checks order and
    // count, not just that a path is present.
    std::vector<std::string> paths;
    const PlistValue& list = parameters.value(QStringLiteral("----"));
    for (std::size_t i = 0; i < list.count(); ++i)
        paths.push_back(list.at(i).toString().toStdString());
    return paths;
}

// Each test runs with the application folder globals pointed at a test folder, a counting clock in
// place of the real one, and alerts recorded instead of shown. SetUp saves what it replaces and
// TearDown puts it back, because those globals and the clock outlive the fixture.
class CompanionEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        const FSSpec app = FolderSpec(vorltest::TestApplicationFolder());
        // Saved before the two globals are overwritten below; in the other order TearDown would
        // restore the test folder instead of the earlier one.
        fSavedVRefNum = appvRefNum;
        fSavedDirID = appDirID;
        appvRefNum = app.vRefNum;
        appDirID = app.parID;
        // Every reading of the clock is one tick later: waits end at once
        // and tell how long they were.
        SetTickClock([this] {
            // The hook runs before the count moves on, so it gets the same number this reading
            // returns. The first reading after SetUp gives 1000 to both the hook and the caller
            // and leaves 1001 for the next.
            if (fOnTick)
                fOnTick(fTicks.load());
            return fTicks.fetch_add(1);
        });
        fFiles = Scratch("Sitting Files");
        // Also done before the test, not just after it: a bundle left by an interrupted run would
        // turn an expected fnfErr into a launch.
        RemoveInstalledCompanions();
    }
    void TearDown() override
    {
        RemoveInstalledCompanions();
        // The clock function captures this fixture, so it has to be taken out before the fixture
        // is destroyed.
        SetTickClock(nullptr);
        appvRefNum = fSavedVRefNum;
        appDirID = fSavedDirID;
    }

    // The application folder is shared by the tests of this process: no
    // companion these tests install stays there.
    static void RemoveInstalledCompanions()
    {
        for (const char* name : { "Vorl-RaroRare.app", "Vorl-Barcode.app", "Vorl-Backup.app" })
            std::filesystem::remove_all(vorltest::TestApplicationFolder() + "/" + name);
    }

    // A file to hand over, and its full path.
    FSSpec File(const std::string& name, std::string* path = nullptr)
    {
        // The file is really created, since the path it returns is compared later with what a
        // companion receives. The same file is then described as parent folder and name for the
        // calls under test.
        const std::string full = Touch(fFiles + "/" + name);
        if (path)
            *path = full;
        return ItemSpec(fFiles, name);
    }

    // The operator's messages shown since the last call.
    std::vector<std::string> NewMessages()
    {
        // The presenter keeps its whole history, so only the part past fSeen is returned. With one
        // message seen and three recorded, the result is the last two and fSeen becomes 3.
        // Messages(fAlerts) called directly does not move this mark.
        const std::vector<std::string> all = Messages(fAlerts);
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(fSeen), all.end());
        fSeen = all.size();
        return fresh;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    // How many recorded messages NewMessages has already handed out.
    std::size_t fSeen { 0 };
    // Starts well above zero, so a test can use 0 for "not seen yet" when it notes a clock
    // reading.
    std::atomic<UInt32> fTicks { 1000 };
    // Called at every clock reading while set. It lets a test watch for something to happen in the
    // middle of a call that blocks. A hook that captures local variables must be cleared before
    // they go out of scope.
    std::function<void(UInt32)> fOnTick;
    std::string fFiles;
    short fSavedVRefNum { 0 };
    long fSavedDirID { 0 };
};

} // namespace

// ---- The camera exchange -------------------------------------------------------------

TEST_F(CompanionEvents, TheCameraRequestCarriesTheCommandCutTo255AndAtMost500BytesOfData)
{
    vorltest::AnsweringCompanionPeer camera("Vorl-CameraForNikon");
    ASSERT_TRUE(camera.OwnsName());
    camera.AnswerWith(PlistValue::Dictionary());

    struct Case {
        std::size_t commandLength;
        SInt32 dataLength;
        int bytesSent; // -1: no 'data'
    };
    // In order: a command over the limit with no data, a negative length that must count as no
    // data, a command exactly at the limit with a little data, and data over the limit. Only the
    // last two may carry a 'data' parameter.
    const Case cases[] = { { 300, 0, -1 }, { 12, -5, -1 }, { 255, 4, 4 }, { 3, 600, 500 } };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataLength);
        qviAppleEventDataStruct record {};
        // The longest case writes 300 bytes, so the command field must be at least that big.
        std::memset(record.command, 'c', c.commandLength);
        // The pattern repeats every 251 bytes rather than every 256: data[250] is 250, data[251]
        // is 0 and data[256] is 5. A block sent from a wrong offset would therefore not compare
        // equal by chance.
        for (std::size_t i = 0; i < sizeof record.data; ++i)
            record.data[i] = static_cast<char>(i % 251);
        record.dataLength = c.dataLength;
        record.timeout = 5;
        ASSERT_EQ(mySendAEWithReplyToCameraApp(&record), noErr);
        // Each call must produce exactly one event; the count grows by one per case, so a repeated
        // send fails here.
        ASSERT_EQ(camera.Received().size(), ++sent);
        const auto event = camera.Received().back();
        EXPECT_EQ(event.sender, "ZARe");
        EXPECT_EQ(ClassAndID(event), "cmra/cmds");
        // The record's timeout is in seconds and the event's in ticks, 60 to the second: 5 × 60 =
        // 300.
        EXPECT_EQ(event.timeoutTicks, 300);
        EXPECT_EQ(event.parameters.value(QStringLiteral("cmd0")).toString().toStdString(),
                  std::string(std::min<std::size_t>(c.commandLength, 255), 'c'));
        const PlistValue& data = event.parameters.value(QStringLiteral("data"));
        if (c.bytesSent < 0) {
            EXPECT_TRUE(data.isNull());
        } else {
            ASSERT_TRUE(data.isData());
            // For a length of 600 this compares the first 500 bytes, so the excess is cut from the
            // end.
            EXPECT_EQ(data.toData(), QByteArray(record.data, c.bytesSent));
        }
    }

    // The test command: no data, ten seconds.
    ASSERT_EQ(mySendAEWithReplyToCameraApp_Test(), noErr);
    const auto test = camera.Received().back();
    EXPECT_EQ(test.parameters.value(QStringLiteral("cmd0")).toString(), QStringLiteral("TestCommand"));
    EXPECT_TRUE(test.parameters.value(QStringLiteral("data")).isNull());
    EXPECT_EQ(test.timeoutTicks, 600);
}

TEST_F(CompanionEvents, TheCameraReplyFillsTheReplyTextAndItsGapsAreToldToTheOperator)
{
    // The tests around this one use the Nikon name with the same call, which takes no companion
    // name: the exchange has to work with either camera application on the bus.
    vorltest::AnsweringCompanionPeer camera("Vorl-CameraForCanon");
    ASSERT_TRUE(camera.OwnsName());
    const std::string longText(300, 'r');

    // One reply and what must come of it. An empty message list means that the operator is told
    // nothing.
    struct Case {
        const char* what;
        PlistValue reply;
        SInt32 replyDataExpected;
        std::string replyText; // what the record holds after the exchange
        std::vector<std::string> messages;
    };
    const auto reply = [](std::initializer_list<std::pair<const char*, PlistValue>> entries) {
        PlistValue dictionary = PlistValue::Dictionary();
        for (const auto& [key, value] : entries)
            dictionary.insert(QString::fromLatin1(key), value);
        return dictionary;
    };
    // Text and data are judged separately. A missing 'resp' leaves the old text in place, and an
    // integer under 'data' is reported even when no data was expected, while 'OK' still arrives.
    // Data that is expected but absent gives a message of its own.
    const std::vector<Case> cases = {
        { "a response", reply({ { "resp", PlistValue(QStringLiteral("OK")) } }), 0, "OK", {} },
        { "no response", reply({}), 0, "kept", { "Vorl-X message->HasParameter(qviRespType) -- does NOT Exist????" } },
        { "a long response", reply({ { "resp", PlistValue(QString::fromStdString(longText)) } }), 0, std::string(255, 'r'), {} },
        { "data as expected", reply({ { "resp", PlistValue(QStringLiteral("OK")) }, { "data", PlistValue(QByteArray(700, 'd')) } }), 1,
          "OK", {} },
        { "unreadable data", reply({ { "resp", PlistValue(QStringLiteral("OK")) }, { "data", PlistValue::Integer(5) } }), 0, "OK",
          { "FAILED in replyEvent->ReadParameterPtr" } },
        { "no data though expected", reply({ { "resp", PlistValue(QStringLiteral("OK")) } }), 1, "OK",
          { "Expecting to Read Back replyParamDataLength - BUT NOTHTING???" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera.AnswerWith(c.reply);
        qviAppleEventDataStruct record {};
        std::strcpy(record.command, "GetStatus");
        // Fills the buffer with a marker before the short text goes in. The long reply puts 255
        // characters at 0 to 254 and the terminator at 255, so index 256 must still hold 'x'.
        // "kept" shows whether the text was replaced at all.
        std::memset(record.replyText, 'x', sizeof record.replyText);
        std::strcpy(record.replyText, "kept");
        record.replyDataExpected = c.replyDataExpected;
        record.timeout = 5;
        // Gaps in the reply do not make the exchange fail: the status is noErr in every case, and
        // the messages are the only sign of them.
        EXPECT_EQ(mySendAEWithReplyToCameraApp(&record), noErr);
        EXPECT_EQ(std::string(record.replyText), c.replyText);
        // Nothing past the terminator of the 255 characters is touched.
        EXPECT_EQ(record.replyText[256], 'x');
        // NewMessages rather than the full history, because the alerts of earlier cases in this
        // loop stay recorded.
        EXPECT_EQ(NewMessages(), c.messages);
    }
}

TEST_F(CompanionEvents, TheCameraExchangeFailsWithoutARecordACameraOrAnAnswerInTime)
{
    qviAppleEventDataStruct record {};
    std::strcpy(record.command, "TakePicture");
    record.timeout = 1;
    // A null record is refused with -1, which is distinct from the status for an absent camera on
    // the next line.
    EXPECT_EQ(mySendAEWithReplyToCameraApp(nullptr), -1);
    EXPECT_EQ(mySendAEWithReplyToCameraApp(&record), procNotFound);

    vorltest::AnsweringCompanionPeer camera("Vorl-CameraForNikon");
    ASSERT_TRUE(camera.OwnsName());
    camera.NeverAnswer();
    std::strcpy(record.replyText, "before");
    // Measured with the real clock, since the replaced tick clock jumps ahead with every reading
    // and says nothing about time spent waiting for a reply. The timeout is one second; the lower
    // bound of 900 ms leaves some slack.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(mySendAEWithReplyToCameraApp(&record), kTimeout);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // A timeout must leave the reply text as the caller had it, and the check below shows that the
    // operator is not told either; the returned status is all the caller gets.
    EXPECT_STREQ(record.replyText, "before");
    EXPECT_TRUE(Messages(fAlerts).empty());
    // The event did reach the camera, once: a timeout is not followed by a second attempt.
    EXPECT_EQ(camera.Received().size(), 1u);
}

// ---- Events without a reply -----------------------------------------------------------

TEST_F(CompanionEvents, TheOrderStartReachesThePointOfSaleApplicationOrTellsWhyNot)
{
    // No peer owns the name yet, so the send fails, and here the operator is told as well. The
    // -600 in the message is procNotFound.
    EXPECT_EQ(mySendStartOrderEvent(), procNotFound);
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "2008-08-27drubb Problem with anEvent->SendEvent: error -600" });

    vorltest::CompanionPeer pointOfSale("TillwoX");
    ASSERT_TRUE(pointOfSale.OwnsName());
    EXPECT_EQ(mySendStartOrderEvent(), noErr);
    // noErr only says that the event was sent. The peer gets it while events are pumped, so its
    // list may still be empty when the call returns.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !pointOfSale.Received().empty(); }));
    const vorltest::ReceivedAppleEvent& event = pointOfSale.Received()[0];
    EXPECT_EQ(event.sender, "ZARe");
    EXPECT_EQ(ClassAndID(event), "VORL/AAAA");
    EXPECT_EQ(event.parameters.value(QStringLiteral("----")).toString(), QStringLiteral("StartNewOrder"));
    // Still the one message from the failed send above; the successful one adds none.
    EXPECT_EQ(Messages(fAlerts).size(), 1u);
}

TEST_F(CompanionEvents, AnEventWithoutReplyDoesNotWaitForTheCompanion)
{
    {
        // Unlike the order start, this failure goes to the error log and not to the operator, as
        // the empty alert list at the end of the test confirms. The capture ends with this block,
        // before the peer comes up.
        vorltest::StderrCapture log;
        EXPECT_EQ(mySendAppleEventWithNoReply(MakeOSType("barc"), MakeOSType("ZARe"), MakeOSType("eras")), procNotFound);
        EXPECT_EQ(CountLines(log.Text(), "mySendAppleEventWithNoReply 'ZARe'/'eras' to 'barc': error -600"), 1) << log.Text();
    }
    // A companion that never answers does not hold the sender up.
    vorltest::AnsweringCompanionPeer barcode("Vorl-Barcode");
    ASSERT_TRUE(barcode.OwnsName());
    barcode.NeverAnswer();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(mySendAppleEventWithNoReply(MakeOSType("barc"), MakeOSType("ZARe"), MakeOSType("eras")), noErr);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    // The sender did not wait, so the test has to, before it looks at the first event.
    ASSERT_TRUE(barcode.WaitForEvents(1));
    EXPECT_EQ(barcode.Received()[0].sender, "ZARe");
    EXPECT_EQ(ClassAndID(barcode.Received()[0]), "ZARe/eras");
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

// ---- Launching with a document ------------------------------------------------------------

TEST_F(CompanionEvents, ALaunchWithADocumentStartsTheCompanionWithTheFilesPathOnly)
{
    vorltest::CompanionAppPeers peers;
    std::string path;
    // The name has spaces, quotes and a shell substitution in it. If the path went through a shell
    // unquoted it would be split or expanded; it must arrive unchanged as a single argument.
    FSSpec file = File("Order 12 'a' $(x).csv", &path);
    // Barcode is installed while RaroRare is not, so a launch that fell back to the wrong
    // companion would show up as a start of Barcode below.
    peers.Install("Vorl-Barcode");
    EXPECT_EQ(LaunchTheDocument(&file), fnfErr); // no "Vorl-RaroRare.app"
    EXPECT_EQ(LaunchTheDocument(nullptr), paramErr);
    EXPECT_FALSE(peers.WaitForStarts("Vorl-Barcode", 1, 300));

    struct Case {
        const char* companion;
        OSErr (*launch)(FSSpec*);
    };
    // Ties each launch function to its one companion; neither takes a name, so the pairing itself
    // is under test.
    for (const Case& c : { Case { "Vorl-RaroRare", LaunchTheDocument }, Case { "Vorl-Barcode", LaunchTheDocument2 } }) {
        SCOPED_TRACE(c.companion);
        peers.Install(c.companion);
        EXPECT_EQ(c.launch(&file), noErr);
        // The second launch must find a running copy. Without this wait it could come too early
        // and take the path for an application that is not running.
        ASSERT_TRUE(peers.WaitUntilRunning(c.companion));
        // The outer list holds one entry per start and the inner one its arguments: one start,
        // with the path and nothing else.
        EXPECT_EQ(peers.Starts(c.companion), (std::vector<std::vector<std::string>> { { path } }));
        // A copy that runs is handed the file; no second one starts.
        EXPECT_EQ(c.launch(&file), noErr);
        ASSERT_TRUE(vorltest::PumpUntil([&] { return !peers.ReceivedEvents(c.companion).empty(); }));
        const QJsonObject event = peers.ReceivedEvents(c.companion)[0];
        EXPECT_EQ(event.value("sender").toString(), QStringLiteral("ZARe"));
        EXPECT_EQ(event.value("class").toString() + "/" + event.value("id").toString(), QStringLiteral("aevt/odoc"));
        EXPECT_EQ(event.value("parameters").toObject().value("----").toArray(), QJsonArray { QString::fromStdString(path) });
        // The count has not moved since the first launch, so the second call sent an event instead
        // of starting another copy.
        EXPECT_EQ(peers.Starts(c.companion).size(), 1u);
    }
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

// ---- Open-documents hand-offs by signature -----------------------------------------------------

TEST_F(CompanionEvents, AHandOffToARunningApplicationActivatesItWaits60TicksAndSendsTheFile)
{
    vorltest::AnsweringCompanionPeer pointOfSale("TillwoX");
    ASSERT_TRUE(pointOfSale.OwnsName());
    std::string path;
    const FSSpec file = File("IMG_0001.JPG", &path);
    // No such bundle is installed here. That does not matter while a peer owns the name, because a
    // running application is not launched; the next test makes the same call without a peer and
    // gets fnfErr.
    const FSSpec app = ItemSpec(vorltest::TestApplicationFolder(), "TillwoX.app");

    // Since each reading adds one tick, the difference counts clock readings during the call. A
    // wait of 60 ticks shows as at least 60 of them but takes hardly any real time.
    const UInt32 before = fTicks.load();
    EXPECT_EQ(sendOpenFileAppleEventToAppWithAppFSSpec(MakeOSType("FB3a"), file, app), noErr);
    EXPECT_GE(fTicks.load() - before, 60u);
    const auto events = pointOfSale.Received();
    // Only the first and last events are pinned down: activation has to come first and the file
    // last, and something in between would be accepted.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(ClassAndID(events.front()), "misc/actv");
    EXPECT_EQ(ClassAndID(events.back()), "aevt/odoc");
    EXPECT_EQ(events.back().sender, "ZARe");
    EXPECT_EQ(DirectObjectPaths(events.back().parameters), std::vector<std::string> { path });
    EXPECT_TRUE(fAlerts.Alerts().empty());

    // The other two senders to a running application.
    EXPECT_EQ(sendOpenFileAppleEventToAppWithAppFSSpecNew(MakeOSType("FB3a"), file, FSSpec {}), noErr);
    EXPECT_EQ(mySendOpenFileAppleEvent(MakeOSType("FB3a"), file), noErr);
    const auto all = pointOfSale.Received();
    // Two events for each of the two calls. The loop then walks the new ones in pairs, activation
    // at i and the file at i + 1.
    ASSERT_EQ(all.size(), events.size() + 4);
    for (std::size_t i = events.size(); i < all.size(); i += 2) {
        EXPECT_EQ(ClassAndID(all[i]), "misc/actv");
        EXPECT_EQ(ClassAndID(all[i + 1]), "aevt/odoc");
        EXPECT_EQ(DirectObjectPaths(all[i + 1].parameters), std::vector<std::string> { path });
    }
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(CompanionEvents, AHandOffWhoseApplicationCannotLaunchSendsNothing)
{
    const FSSpec file = File("IMG_0002.JPG");
    const FSSpec app = ItemSpec(vorltest::TestApplicationFolder(), "TillwoX.app");
    // With neither a running peer nor a bundle to start, the launch error itself is returned and
    // the operator gets it in words.
    EXPECT_EQ(sendOpenFileAppleEventToAppWithAppFSSpec(MakeOSType("FB3a"), file, app), fnfErr);
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "Could not launch Application because file not found…" });
}

TEST_F(CompanionEvents, TheBackupHandOffGivesUpAfter60TicksWithoutTheApplication)
{
    const std::string folderPath = Scratch("Backup Folder");
    // The folder is given as its parent and its name, where the script tests below give it by its
    // own folder id. Both forms must come out as the same kind of full path.
    const FSSpec folder = ItemSpec(folderPath.substr(0, folderPath.rfind('/')), "Backup Folder");
    const UInt32 before = fTicks.load();
    EXPECT_EQ(sendOpenFileAppleEventToAppWithAppFSSpec2(MakeOSType("CDr3"), folder), procNotFound);
    // Strictly more than 60: the application gets the whole wait before the call gives up.
    EXPECT_GT(fTicks.load() - before, 60u);
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "Unable to Launch the Backup App" });

    vorltest::AnsweringCompanionPeer backup("Vorl-Backup");
    ASSERT_TRUE(backup.OwnsName());
    // Marks the message of the failed attempt as seen, so that the last check covers only the
    // second call.
    NewMessages();
    EXPECT_EQ(sendOpenFileAppleEventToAppWithAppFSSpec2(MakeOSType("CDr3"), folder), noErr);
    const auto events = backup.Received();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(ClassAndID(events[0]), "misc/actv");
    EXPECT_EQ(ClassAndID(events[1]), "aevt/odoc");
    EXPECT_EQ(DirectObjectPaths(events[1].parameters), std::vector<std::string> { folderPath });
    EXPECT_TRUE(NewMessages().empty());
}

// ---- The backup hand-off through its scripts ----------------------------------------------

namespace {

// Adds a scratch scripts folder and a folder to hand over. The scripts are real shell scripts, and
// the ".ran" file each one leaves tells the tests whether, and at which tick, it was started.
class BackupHandOff : public CompanionEvents {
protected:
    void SetUp() override
    {
        CompanionEvents::SetUp();
        fScripts = Scratch("VORL SCRIPTS FOLDER");
        MakeFolders(fScripts);
        gScriptFolder = FolderSpec(fScripts);
        // In folder-id form, as the sitting folder is kept.
        fFolderPath = Scratch("Sitting 0042");
        fFolder = FolderSpec(fFolderPath);
    }
    void TearDown() override
    {
        // The global outlives the fixture and would otherwise go on pointing at this test's
        // scratch folder.
        gScriptFolder = FSSpec { -9999, -9999, {} };
        CompanionEvents::TearDown();
    }

    // A script of the scripts folder that leaves the file "<name>.ran" and
    // then does `body`.
    void Script(const std::string& name, const std::string& body = {})
    {
        const std::string path = fScripts + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable. The mark is touched ahead of the body and thus shows the
        // start of the script, not its end. Its path is quoted because the script names contain
        // spaces.
        std::ofstream(path) << "#!/bin/sh\ntouch \"" << Ran(name) << "\"\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    std::string Ran(const std::string& name) const { return fScripts + "/" + name + ".ran"; }

    std::string fScripts;
    FSSpec fFolder {};
    std::string fFolderPath;
};

} // namespace

TEST_F(BackupHandOff, AMissingScriptEndsItBeforeAnythingRuns)
{
    // Just one of the two required scripts is present. Its mark must stay absent, which shows that
    // both are looked for before either is run. The second half swaps the roles. The quit script
    // is missing both times and is never named in a message.
    Script("Launch Backup App Script");
    EXPECT_EQ(myJumpToBackupAppWithFile(fFolder), -1);
    EXPECT_EQ(NewMessages(), std::vector<std::string> { "You are missing the script called:\rpWrite To CD Script PelmoToast" });
    EXPECT_FALSE(Exists(Ran("Launch Backup App Script")));

    NewMessages();
    ::unlink((fScripts + "/Launch Backup App Script").c_str());
    Script("Write To CD Script PelmoToast");
    EXPECT_EQ(myJumpToBackupAppWithFile(fFolder), -1);
    EXPECT_EQ(NewMessages(), std::vector<std::string> { "You are missing the script called:\rLaunch Backup App Script" });
    EXPECT_FALSE(Exists(Ran("Write To CD Script PelmoToast")));
}

TEST_F(BackupHandOff, ARunningBackupApplicationIsQuitAndLaunchedAgainAndGetsTheFolder)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-Backup");
    const std::string program = vorltest::TestApplicationFolder() + "/Vorl-Backup.app/Vorl-Backup";
    // The first copy is started directly, so the hand-off finds the application running and has to
    // quit it. This is the first of the two starts counted below.
    ASSERT_EQ(LaunchApplicationBundle(vorltest::TestApplicationFolder() + "/Vorl-Backup.app", true), noErr);
    ASSERT_TRUE(peers.WaitUntilRunning("Vorl-Backup"));

    // The quit script ends every running copy and waits until they are gone;
    // the launch script starts one and waits until it owns its bus name.
    Script("Quit Backup App Script",
           "for f in \"$VORL_COMPANION_PEER_DIR\"/Vorl-Backup.start.*; do pid=\"${f##*.}\"; kill \"$pid\";"
           " i=0; while [ -e /proc/$pid ] && ! grep -q 'Z (zombie)' /proc/$pid/status 2>/dev/null && [ $i -lt 200 ];"
           " do sleep 0.02; i=$((i+1)); done; done\n");
    // The quit script above takes each process id from the name of a start file:
    // "Vorl-Backup.start.4711" gives 4711. A killed process that its parent has not collected yet
    // still has a /proc entry, so a zombie counts as gone. The wait ends after 200 rounds of 0.02
    // s, about 4 seconds.
    Script("Write To CD Script PelmoToast");
    // The program runs in the background with its streams on /dev/null, so it does not hold the
    // script's own streams open after the script ends. The wait looks for the ready file of
    // exactly this process id, so one left by the first copy cannot end it early. It gives up
    // after 400 rounds of 0.025 s, about 10 seconds.
    Script("Launch Backup App Script",
           "\"" + program + "\" </dev/null >/dev/null 2>&1 &\npid=$!\ni=0\n"
           "while [ ! -e \"$VORL_COMPANION_PEER_DIR/Vorl-Backup.ready.$pid\" ] && [ $i -lt 400 ]; do sleep 0.025; i=$((i+1)); done\n");

    // The clock readings at which each script was first seen to have run.
    UInt32 quitAt = 0, launchAt = 0;
    // Only the first sighting is kept, because later readings find the value no longer 0.
    fOnTick = [&](UInt32 now) {
        if (quitAt == 0 && Exists(Ran("Quit Backup App Script")))
            quitAt = now;
        if (launchAt == 0 && Exists(Ran("Launch Backup App Script")))
            launchAt = now;
    };
    EXPECT_EQ(myJumpToBackupAppWithFile(fFolder), noErr);
    // The hook refers to local variables of this test, while the clock is still read after they
    // are gone or in the waits below.
    fOnTick = nullptr;
    ASSERT_NE(quitAt, 0u);
    ASSERT_NE(launchAt, 0u);
    // The launch must come at least 120 ticks after the quit: if the quit mark is first seen at
    // 1010, the launch mark may not be seen before 1130.
    EXPECT_GE(launchAt - quitAt, 120u);
    EXPECT_FALSE(Exists(Ran("Write To CD Script PelmoToast"))); // only required to be there
    // The direct start above and the one by the launch script. A third would mean that the
    // hand-off had also started the application itself.
    EXPECT_EQ(peers.Starts("Vorl-Backup").size(), 2u);

    // The folder comes in the last event, not the first, so looking as soon as one has arrived
    // would be too early.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return peers.ReceivedEvents("Vorl-Backup").size() >= 2; }));
    const std::vector<QJsonObject> events = peers.ReceivedEvents("Vorl-Backup");
    const QJsonObject handOff = events.back();
    EXPECT_EQ(handOff.value("sender").toString(), QStringLiteral("ZARe"));
    EXPECT_EQ(handOff.value("class").toString() + "/" + handOff.value("id").toString(), QStringLiteral("aevt/odoc"));
    EXPECT_EQ(handOff.value("parameters").toObject().value("----").toArray(), QJsonArray { QString::fromStdString(fFolderPath) });
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(BackupHandOff, ABackupApplicationThatNeverComesEndsItAfter600Ticks)
{
    Script("Write To CD Script PelmoToast");
    // Without a body the script leaves its mark and starts nothing, so the application never
    // appears however long the call waits.
    Script("Launch Backup App Script");
    UInt32 launchAt = 0;
    fOnTick = [&](UInt32 now) {
        if (launchAt == 0 && Exists(Ran("Launch Backup App Script")))
            launchAt = now;
    };
    EXPECT_EQ(myJumpToBackupAppWithFile(fFolder), -1);
    fOnTick = nullptr;
    ASSERT_NE(launchAt, 0u);
    // Counted from the launch script's mark, so ticks spent before it do not shorten the wait. At
    // one tick per reading the 600 ticks pass quickly.
    EXPECT_GT(fTicks.load() - launchAt, 600u);
    EXPECT_FALSE(Exists(Ran("Quit Backup App Script"))); // nothing ran to quit
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "Unable to Launch Backup App" });
}
