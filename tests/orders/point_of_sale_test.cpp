// The hand-off to the till: the order file, the hand-off from the checkout
// window, the till's reply and its confirmation, the launch script, and the
// till's commands over the session bus.

#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "app/TillCommands.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "prefs/PackageEntries.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/AtomicFile.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/LocalHttpServer.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Numbers under which SetUp stores the packages. The reply tests expect a code to lead back to its
// number ("678" to 2); a code that matches none gives package 0, so 0 must not be used here.
constexpr short kPortrait = 1, kWallets = 2, kLee = 3;
// The last column holds the whole order: records of six comma-separated fields, in the order named
// here, each closed by "~". The line ends in a bare carriage return, and the tests compare it byte
// for byte.
const std::string kHeader = "versNum\torderNumber\torderDate\torderTime\t"
                            "orderList ( upcName, displayName, photoName, qty, unitPrice, extPrice)\r";
// Date and time are those of the fixture's FixedClock: 2026, 12, 11, 15, 7 is written as
// "12/11/26" and "3:07 PM". Change both together.
const std::string kOrderLineStart = "V1001\ttillwoOrderNo\t12/11/26\t3:07 PM\t";

// Fills the package's length-prefixed strings by hand: byte 0 takes the length and the text
// follows from byte 1, so "678" becomes 3, '6', '7', '8'. The copy runs over the full text, so
// name and code must fit their fields with the length byte.
void StorePackage(short number, const std::string& name, float price, const std::string& plu)
{
    // Zeroed first, so fields not set below hold no leftover stack contents when the package is
    // stored.
    tPrintPackage package {};
    package.packageName[0] = UInt8(name.size());
    std::memcpy(package.packageName + 1, name.data(), name.size());
    package.price = price;
    package.pluCode[0] = UInt8(plu.size());
    std::memcpy(package.pluCode + 1, plu.data(), plu.size());
    // ASSERT_TRUE needs a void function; when it fails it leaves this helper, not the SetUp that
    // called it.
    ASSERT_TRUE(writePackage(&package, number, true));
}

// Takes the bytes as they are, so carriage returns, tabs and non-ASCII names survive for an exact
// comparison.
std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// The parameter is a reference to five chars, so a literal of any length but four characters does
// not compile. A missing view, or one that is no titled control, fails the cast and leaves the
// text as constructed; a test then sees a wrong text rather than a crash.
std::string StaticText(TWindow* window, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* titled = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))))
        titled->GetText(text);
    return std::string(text.Bytes());
}

// Both paths are asked of the code under test; the first test pins the order file's path to a
// literal, so a changed folder is still noticed.
std::string OrderFilePath() { return POSFilePath(kPOSOrderFileName); }
std::string ReplyFilePath() { return POSFilePath(kPOSReplyFileName); }

// A reply in the order file's layout holding `list`.
void WriteReply(const std::string& list) { WriteText(ReplyFilePath(), kHeader + kOrderLineStart + list + "\r"); }

// Gives "class/id" for each event in the order received, such as "misc/actv", and drops the
// parameters; a test that needs those reads Received() itself.
std::vector<std::string> EventsOf(const vorltest::CompanionPeer& peer)
{
    std::vector<std::string> events;
    for (const vorltest::ReceivedAppleEvent& event : peer.Received())
        events.push_back(event.eventClass + "/" + event.eventID);
    return events;
}

// One line to order. The image is a position in the sitting counted from 1, and 0 means a line
// without a picture.
struct Line {
    short package;
    long image;
    short quantity;
};

// Gives each test a checkout window over a sitting of three pictures and three stored packages.
// Preferences, discount, registration code and print records are globals that outlive a test, so
// SetUp and TearDown bring those that tests change back to a known state.
class PointOfSale : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // Has to come before a test creates its CompanionPeer, which claims a name on the bus.
        vorltest::UseUniqueBusNames();
        RegisterMacAppClasses();
        // A copy of the whole structure, put back in TearDown, because the e-mail test switches a
        // setting and points the address at its own server.
        fSavedPrefs = *getMyBarcodeAppPrefs();
        const std::string sitting = vorltest::TestRoot() + "/Sitting";
        fs::create_directories(sitting);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        for (const char* name : { "1234_0001.jpg", "1234_0002.jpg", "1234_0003.jpg" }) {
            // The content hardly matters: the order and reply go by a picture's name and its
            // position in the list.
            vorltest::WriteFileBytes(sitting + "/" + name, { 0xFF, 0xD8, 0xFF, 0xD9 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
            // Files are added in name order, so 1234_0001.jpg is image 1, 1234_0002.jpg image 2
            // and 1234_0003.jpg image 3. The expected texts rely on this.
            handler.AddFileToList(file);
        }
        StorePackage(kPortrait, "Portrait", 10, "12345");
        StorePackage(kWallets, "Wallets", 5, "678");
        // The comma in this name is deliberate: a comma separates fields in a record, and a test
        // checks what becomes of it.
        StorePackage(kLee, "Lee, Ann", 1, "9");
        // With the discount off and no registration code, no PREPAYTOTAL record follows the
        // ordered lines.
        setBravoluxVariables(false, 0);
        gMyRegCodeString = CStr255_AC();
        window.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(window);
    }
    // Runs from the dependent to what it depends on: first the waiting windows, which refer to the
    // checkout window, then the checkout window, then the globals, and last the scope around the
    // handler.
    void TearDown() override
    {
        // Several may be open after a failed test. The loop ends only because a closed window is
        // no longer found.
        while (TAuthorizationWindow* authorization = FindAuthorizationWindow())
            authorization->Close();
        window.reset();
        // Takes away the stub that makes writes fail with EIO; left in place it would break the
        // writes of later tests.
        SetAtomicFileSyncForTesting(nullptr);
        setBravoluxVariables(false, 0);
        *getMyBarcodeAppPrefs() = fSavedPrefs;
        fScope.reset();
    }
    void Order(const std::vector<Line>& lines)
    {
        for (const Line& line : lines) {
            // AddItem takes the image before the package, the reverse of the order in Line.
            ASSERT_TRUE(window->AddItem(line.image, line.package));
            // A new item is the last record, at count - 1. The quantity is written straight into
            // the record, past the window; CreatePOSFile still has to arrive at 20.00 for 2 x
            // 10.00.
            gSessionPrintRecords[window->GetItemCount() - 1].quantity = line.quantity;
        }
    }
    // The standard order: Portrait x 2 on image 1, Wallets x 1 on image 2
    // and Wallets x 1 without image.
    void StandardOrder() { Order({ { kPortrait, 1, 2 }, { kWallets, 2, 1 }, { kWallets, 0, 1 } }); }
    // The field is 0 for the code, 1 for the name, 2 for the unit price and 3 for the extended
    // price; other values read past the array.
    std::string LineText(short i, int field) const
    {
        const tSessionPrintStruct& line = gSessionPrintRecords[i];
        const CStr255_AC* texts[] { &line.upcName, &line.displayName, &line.unitPriceText, &line.extPriceText };
        return std::string(texts[field]->Bytes());
    }

    // Fixed because the order line carries date and time; see kOrderLineStart.
    vorltest::FixedClock clock { 2026, 12, 11, 15, 7, 0 };
    vorltest::RecordingAlertPresenter alerts;
    // Declared before the window, so it is destroyed after it even if TearDown did not release the
    // window first.
    imagelisttest::NamedImagesHandler handler;
    std::unique_ptr<TSessionPrintWindow> window;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    tBarcodeAppPrefs fSavedPrefs {};
};

// ---- The order file ---------------------------------------------------------------------

TEST_F(PointOfSale, TheOrderFileCarriesTheLinesAsTheTillReadsThem)
{
    StandardOrder();
    ASSERT_TRUE(window->CreatePOSFile());
    const std::string path = OrderFilePath();
    EXPECT_EQ(path, vorltest::TestHome() + "/.config/Tillwox/VorlOrderFile");
    // The extended price is quantity times unit price: 2 x 10.00 gives 20.00. The third line has
    // no picture and keeps an empty photo field, so the later fields stay in place. The last
    // record is closed by "~" too.
    EXPECT_EQ(ReadText(path), kHeader + kOrderLineStart
                  + "12345,Portrait,1234_0001.jpg,2,10.00,20.00~678,Wallets,1234_0002.jpg,1,5.00,5.00~"
                    "678,Wallets,,1,5.00,5.00~\r");
    FInfo info {};
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(path, &file), noErr);
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the read and write bits are compared, for owner, group and others. With a common umask
    // of 022 a plainly created file would have 0644 and fail here, so the mode has to be set
    // explicitly.
    EXPECT_EQ(st.st_mode & 0666, 0666u);
    // The current file of the sitting is the last line's image.
    EXPECT_EQ(handler.GetCurrentFile(), 2);
}

// The cases share one window, so each clears the queue first and sets the discount and code anew;
// otherwise a prepaid record or line of one case would show up in the next.
TEST_F(PointOfSale, EmptyOrdersPrepaidRecordsAndNamesThatWouldSplitARecord)
{
    struct Case {
        const char* what;
        std::vector<Line> lines;
        bool discount;
        std::string records;
    };
    // In the prepaid record the registration code stands in the photo field. The comma in "Lee,
    // Ann" becomes a blank beside the one already there, hence two blanks. For a return only the
    // quantity and extended price turn negative (-1 x 5.00 is -5.00); the unit price stays
    // positive.
    const Case cases[] {
        { "empty order", {}, false, "" },
        { "prepaid record last, amounts positive", { { kWallets, 3, 1 } }, true,
          "678,Wallets,1234_0003.jpg,1,5.00,5.00~PREPAYTOTAL,BRAVOLUX DISCOUNT,R123,1,12.50,12.50~" },
        { "a comma in a name", { { kLee, 0, 3 } }, false, "9,Lee  Ann,,3,1.00,3.00~" },
        { "a returned package", { { kWallets, 1, -1 } }, false, "678,Wallets,1234_0001.jpg,-1,5.00,-5.00~" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->RemoveAllItemFromQueue();
        Order(c.lines);
        setBravoluxVariables(c.discount, c.discount ? 12.5f : 0);
        gMyRegCodeString = CStr255_AC(c.discount ? "R123" : "");
        ASSERT_TRUE(window->CreatePOSFile());
        EXPECT_EQ(ReadText(OrderFilePath()), kHeader + kOrderLineStart + c.records + "\r");
    }
    // A photo name with a tilde, a tab or a line end is written with blanks.
    const std::string odd = vorltest::TestRoot() + "/Sitting/a~b\tc\nd.jpg";
    vorltest::WriteFileBytes(odd, { 0xFF, 0xD8, 0xFF, 0xD9 });
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(odd, &file), noErr);
    handler.AddFileToList(file);
    window->RemoveAllItemFromQueue();
    setBravoluxVariables(false, 0);
    // Positions count from 1, so the number of files is the position of the file just added.
    Order({ { kWallets, handler.GetNumberOfFiles(), 1 } });
    ASSERT_TRUE(window->CreatePOSFile());
    // Each of the three characters becomes one blank: "~", tab and line feed would otherwise end a
    // record, a column or a line in the middle of the name.
    EXPECT_EQ(ReadText(OrderFilePath()), kHeader + kOrderLineStart + "678,Wallets,a b c d.jpg,1,5.00,5.00~\r");
}

// ---- The hand-off from the checkout window -------------------------------------------

TEST_F(PointOfSale, TheHandOffWritesTheFileStartsTheOrderAndWaits)
{
    // Created before the first hand-off, so this till hears all that is sent; the count at the end
    // relies on that.
    vorltest::CompanionPeer till("TillwoX");
    ASSERT_TRUE(till.OwnsName());

    // Nothing ordered: a beep and nothing else.
    ResetSysBeepCount();
    window->PrepareForSendJobsToSpooler();
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_FALSE(fs::exists(OrderFilePath()));

    // "Go Back" at a price level: the order stays, nothing is handed on.
    StandardOrder();
    const std::string pos = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/POS Helper Files/POSHelper.plist";
    fs::create_directories(fs::path(pos).parent_path());
    PlistValue levels = PlistValue::Dictionary();
    // The standard order comes to 20 + 5 + 5 = 30, above this level of 20, so the operator is
    // asked.
    levels.insert("priceLevel1", PlistValue::Real(20));
    levels.insert("string1ToDisplay", PlistValue(QStringLiteral("Over 20")));
    ASSERT_TRUE(levels.WriteFile(pos));
    // Queued beforehand, because the question is put and answered inside the call below. Answer 1
    // is "Go Back".
    alerts.QueueAnswer(1);
    window->PrepareForSendJobsToSpooler();
    EXPECT_FALSE(fs::exists(OrderFilePath()));
    EXPECT_EQ(FindAuthorizationWindow(), nullptr);
    // Without the level file the next hand-offs ask nothing; no further answer is queued for them.
    fs::remove(pos);

    // Without "launchTillwo.scpt" a beep, and the hand-off goes on.
    ResetSysBeepCount();
    window->PrepareForSendJobsToSpooler();
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_TRUE(fs::exists(OrderFilePath()));
    // The events arrive over the bus after the call has returned, so the loop has to run until
    // both are in.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return EventsOf(till).size() == 2; }));
    // The order matters: the till is brought forward first and then told to start the order.
    EXPECT_EQ(EventsOf(till), (std::vector<std::string> { "misc/actv", "VORL/AAAA" }));
    EXPECT_EQ(till.Received()[1].parameters.value(QStringLiteral("----")).toString(), QStringLiteral("StartNewOrder"));
    TAuthorizationWindow* authorization = FindAuthorizationWindow();
    ASSERT_TRUE(authorization);
    EXPECT_TRUE(authorization->IsShown());
    EXPECT_EQ(authorization->GetOrderWindow(), window.get());
    EXPECT_TRUE(authorization->FindSubView(MakeOSType("prnt"))->IsEnabled());
    // Handing over does not use up the order; its three lines stay until a reply replaces them.
    EXPECT_EQ(window->GetItemCount(), 3);
    EXPECT_TRUE(alerts.Messages().empty());
    // Closed here so that finding no such window after the failed write means that none was
    // opened.
    authorization->Close();

    // A write that fails: the message, and the till is not asked.
    SetAtomicFileSyncForTesting([](int, bool) { return EIO; });
    const std::string before = ReadText(OrderFilePath());
    window->PrepareForSendJobsToSpooler();
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kPOSOrderFileNotWritten });
    // A failed write leaves the previous order file whole, neither cut short nor partly replaced.
    EXPECT_EQ(ReadText(OrderFilePath()), before);
    EXPECT_EQ(FindAuthorizationWindow(), nullptr);
    // A condition that never holds lets the loop run its full time, so an event sent by mistake
    // would still arrive before the count is checked.
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(EventsOf(till).size(), 2u);
}

// The floating windows (the thumbnail strip along the top, the print toolbar
// at the right) stay above every other window: the window that waits for
// the till opens in the part of the screen they leave free, where its status
// and its buttons can be seen and clicked.
TEST_F(PointOfSale, TheWaitingWindowOpensInTheScreensFreePart)
{
    vorltest::CompanionPeer till("TillwoX");
    ASSERT_TRUE(till.OwnsName());
    // A screen of fixed size makes the free part predictable whatever display the test runs on.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    std::vector<std::unique_ptr<TFloatWindow>> floating;
    // Left, top, right, bottom. The two frames leave x from 0 to 1080 and y from 160 to 1024, less
    // what the checkout window covers; a window of at least 640 x 480 has to find room there.
    for (const CLongRect_AC& frame : { CLongRect_AC(0, 22, 1280, 160), CLongRect_AC(1080, 160, 1280, 700) }) {
        floating.push_back(std::make_unique<TFloatWindow>());
        floating.back()->SetFrame(frame, false);
        floating.back()->Open();
    }
    StandardOrder();
    window->PrepareForSendJobsToSpooler();
    TAuthorizationWindow* authorization = FindAuthorizationWindow();
    ASSERT_TRUE(authorization);
    // Beside every floating window (the checkout window floats too), on the
    // screen, and as large as its content.
    const CLongRect_AC frame = authorization->GetFrame();
    for (TWindow* other : GetWindowList())
        if (other->IsFloating() && other->IsShown())
            EXPECT_FALSE(frame.Intersects(other->GetFrame())) << OSTypeToText(other->GetIdentifier());
    // The intersection with the screen equals the frame only if no edge lies outside it.
    EXPECT_EQ(frame.Intersect(CLongRect_AC(0, 0, 1280, 1024)), frame);
    EXPECT_GE(frame.Width(), 640);
    EXPECT_GE(frame.Height(), 480);
    // "canc" has to be last: it closes the window, and the pointer must not be used after that.
    for (const IDType id : { MakeOSType("stat"), MakeOSType("mpos"), MakeOSType("canc") }) {
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(authorization->FindSubView(id), &why)) << OSTypeToText(id) << ": " << why;
    }
    EXPECT_EQ(FindAuthorizationWindow(), nullptr); // closed by its Cancel
    floating.clear();
    // The provider is process-wide, so it is removed, or later tests would see this screen.
    SetDisplayProvider(nullptr);
}

// No till runs once it was to be started: the operator reads that in words,
// once, and no window waits for an answer that cannot come.
TEST_F(PointOfSale, WithoutATillTheOperatorIsToldOnceAndNothingWaits)
{
    // No CompanionPeer is created in this test, so nobody owns the till's name. Comparing the
    // whole message list proves that the message comes exactly once.
    StandardOrder();
    window->PrepareForSendJobsToSpooler();
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kTillNotRunningMessage });
    EXPECT_EQ(FindAuthorizationWindow(), nullptr);
    EXPECT_EQ(window->GetItemCount(), 3);
}

// Hands the same order over for each answer of a local server. The pasteboard is read right after
// the call with no pumping between, so the request has to be finished by the time the hand-off
// returns. A reply without an email element gives the word "error".
TEST_F(PointOfSale, TheNewEmailCheckPutsTheCustomersAddressOnThePasteboard)
{
    // Without a running till the hand-off would end in the "not running" message.
    vorltest::CompanionPeer till("TillwoX");
    vorltest::LocalHttpServer server;
    tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    prefs->enableNewCheckForEmailMethod = 1;
    // The port is assigned at run time, so the address field has to carry host and port together.
    prefs->ipAddress = CStr63_AC(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    StandardOrder();
    struct Case {
        const char* body;
        const char* pasted;
    };
    const Case cases[] {
        { "<data><email>anna@example.com</email></data>", "anna@example.com" },
        { "<data><other>x</other></data>", "error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        server.Answer("/api/getemail", vorltest::HttpAnswer { 200, { { "Content-Type", "text/xml" } }, c.body });
        window->PrepareForSendJobsToSpooler();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.pasted);
        if (TAuthorizationWindow* authorization = FindAuthorizationWindow())
            authorization->Close();
    }
    // Switched off: the pasteboard is left alone.
    prefs->enableNewCheckForEmailMethod = 0;
    // A known text is put there first; it can only survive if the hand-off does not write to the
    // pasteboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    window->PrepareForSendJobsToSpooler();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
}

// Runs the same script under two modes. With 0755 only its owner can write it and it is run; with
// 0775 the group can write it too, so it is passed over, named in the log, and the till
// application is started instead.
TEST_F(PointOfSale, TheLaunchScriptRunsWhenItIsTheUsersAloneElseTheTillIsStarted)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("TillwoX");
    const std::string scripts = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/VORL SCRIPTS FOLDER \xC6\x92";
    fs::create_directories(scripts);
    const std::string script = scripts + "/LaunchPOS.txt";
    const std::string marker = vorltest::TestRoot() + "/launched";
    // Each run appends one line with its number of arguments. "0\n" therefore means one run
    // without arguments, and a second run would show as a second line.
    WriteText(script, "#!/bin/sh\necho \"$#\" >> '" + marker + "'\n");
    ::chmod(script.c_str(), 0755);
    StandardOrder();
    window->JumpToTillwo();
    // Read straight after the call, so JumpToTillwo must not return before the script has written
    // its line.
    EXPECT_EQ(ReadText(marker), "0\n");
    EXPECT_FALSE(peers.WaitForStarts("TillwoX", 1, 300));
    // The operator's script started no till: nothing waits for one.
    EXPECT_EQ(FindAuthorizationWindow(), nullptr);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kTillNotRunningMessage });

    ::chmod(script.c_str(), 0775);
    std::string launchLog;
    {
        vorltest::StderrCapture log;
        window->JumpToTillwo();
        launchLog = log.Text();
    }
    EXPECT_NE(launchLog.find("LaunchPOS.txt"), std::string::npos) << launchLog;
    // Still the single line of the first run: the group-writable script was not executed.
    EXPECT_EQ(ReadText(marker), "0\n");
    ASSERT_TRUE(peers.WaitUntilRunning("TillwoX"));
    // Brought forward, then asked to start the order.
    const auto activatedThenStarted = [&] {
        // Looks for the start event only from the activation onwards, so the reverse order fails,
        // while other events between the two are allowed.
        const std::vector<std::string> events = peers.Events("TillwoX");
        const auto activated = std::find(events.begin(), events.end(), "misc/actv");
        return activated != events.end() && std::find(activated, events.end(), "VORL/AAAA") != events.end();
    };
    EXPECT_TRUE(vorltest::PumpUntil(activatedThenStarted))
        << "received: " << ::testing::PrintToString(peers.Events("TillwoX"))
        << ", starts: " << peers.Starts("TillwoX").size() << "\nlog:\n" << launchLog;
}

// ---- The reply -------------------------------------------------------------------------

class Reply : public PointOfSale {
protected:
    // Writes the order file before a test writes its reply, because a reply older than that file
    // is refused. The standard order is what the replies are matched against.
    void SetUp() override
    {
        PointOfSale::SetUp();
        StandardOrder();
        ASSERT_TRUE(window->CreatePOSFile());
    }
};

// Follows one reply from the confirmation into the print records, then reads further replies into
// the same window, each replacing what the one before left.
TEST_F(Reply, TheTillsLinesReplaceTheOrderAfterTheOperatorSawThem)
{
    // A record counts only once "~" closes it, so "trailing" is dropped and two records remain.
    WriteReply("678,Wallets,1234_0002.jpg,3,5.00,15.00~12345,Portrait,,-1,10.00,-10.00~trailing");
    // The confirmation shows the till's own texts before the order changes.
    std::vector<std::string> shown;
    // Called while the confirmation is posed, so it can look at both windows at once: row 2 of the
    // confirmation shows the till's second record, while the checkout window still counts its old
    // 3 lines.
    SetModalResponder([&](TWindow* posed) {
        auto* confirmation = dynamic_cast<TSessionPrintWindow*>(posed);
        if (confirmation && confirmation->GetGrid()) {
            for (short column : { 4, 5, 6 })
                shown.emplace_back(confirmation->GetGrid()->GetCellText({ 2, column }).Bytes());
            shown.push_back(std::to_string(window->GetItemCount()));
            // Saves a picture only when the variable names a folder; nothing in the test depends
            // on it.
            if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
                posed->GetSurface()->grab().toImage().save(QString::fromStdString(std::string(folder) + "/pos-confirmation.png"));
        }
        return MakeOSType("ok  ");
    });
    const bool read = window->ReadUpdatedPOSFile();
    // Removed before the first assertion that can leave the test, since the responder refers to
    // local variables by reference.
    SetModalResponder(nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(shown, (std::vector<std::string> { "-1", "Portrait", "-10.00", "3" }));
    // From here each confirmation is accepted and recorded. The one above came earlier and is not
    // in the count at the end.
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    ASSERT_EQ(window->GetItemCount(), 2);
    EXPECT_EQ(window->GetGrid()->GetNumberOfRows(), 2);
    const tSessionPrintStruct& wallets = gSessionPrintRecords[0];
    // The reply carries no package number; it is found through the code, "678" being stored for
    // package 2.
    EXPECT_EQ(wallets.packageNumber, kWallets);
    EXPECT_EQ(wallets.imageNumber, 2);
    EXPECT_EQ(wallets.quantity, 3);
    EXPECT_EQ(LineText(0, 0), "678");
    EXPECT_EQ(LineText(0, 1), "Wallets");
    EXPECT_EQ(LineText(0, 2), "5.00");
    EXPECT_EQ(LineText(0, 3), "15.00");
    // A line with a package but no photo: the first order line's picture.
    EXPECT_EQ(gSessionPrintRecords[1].packageNumber, kPortrait);
    EXPECT_EQ(gSessionPrintRecords[1].imageNumber, 1);
    EXPECT_EQ(gSessionPrintRecords[1].quantity, -1);
    // The total adds the till's extended prices: 15.00 - 10.00 = 5.00.
    EXPECT_EQ(StaticText(window.get(), "totl"), "5.00");
    // Reading leaves the reply on disk, which is why its age has to be checked for the next order.
    EXPECT_TRUE(fs::exists(ReplyFilePath()));

    // An unknown code keeps package 0 and its own texts.
    WriteReply("99999,Mystery,,1,1.00,1.00~");
    ASSERT_TRUE(window->ReadUpdatedPOSFile());
    ASSERT_EQ(window->GetItemCount(), 1);
    EXPECT_EQ(gSessionPrintRecords[0].packageNumber, 0);
    // Unlike a line with a known package, one with an unknown code does not borrow the first
    // line's picture; -1 stands for none.
    EXPECT_EQ(gSessionPrintRecords[0].imageNumber, -1);
    EXPECT_EQ(LineText(0, 1), "Mystery");

    // No "~", or no list at all: no records, and the order is emptied.
    for (const char* list : { "99999,Mystery,,1,1.00,1.00", "" }) {
        // Puts one line back before each read, so that a count of 0 is the work of this reply and
        // not left over from the last.
        window->SetNewPrintRecords(gSessionPrintRecords, 1);
        WriteReply(list);
        ASSERT_TRUE(window->ReadUpdatedPOSFile()) << list;
        EXPECT_EQ(window->GetItemCount(), 0) << list;
        EXPECT_EQ(window->GetGrid()->GetNumberOfRows(), 0) << list;
    }
    // One for the unknown code and one for each of the two lists without records: an emptied order
    // is confirmed as well.
    EXPECT_EQ(confirm.Posed().size(), 3u);
    EXPECT_TRUE(alerts.Messages().empty());
}

// Sets apart two outcomes: a missing or outdated reply returns false with a message, while a
// present but empty file returns true with a beep. In each case the order keeps its lines and no
// confirmation is shown.
TEST_F(Reply, AMissingStaleOrEmptyReplyChangesNothing)
{
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    const std::string missing = "An error occured while trying to read: tillwoReplyOrderFile";
    EXPECT_FALSE(window->ReadUpdatedPOSFile());
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { missing });

    // The previous customer's reply, older than this order's file.
    WriteReply("678,Wallets,1234_0002.jpg,9,5.00,45.00~");
    struct stat order {};
    ASSERT_EQ(::stat(OrderFilePath().c_str(), &order), 0);
    // Both file times are set to 60 seconds before the order file's, well beyond the resolution of
    // file times, so the reply is clearly the older.
    const timespec older[2] { { order.st_mtim.tv_sec - 60, 0 }, { order.st_mtim.tv_sec - 60, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, ReplyFilePath().c_str(), older, 0), 0);
    EXPECT_FALSE(window->ReadUpdatedPOSFile());
    // An outdated reply gives the same message as a missing one.
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { missing, missing }));

    // An empty reply: a beep, the order stays and goes on.
    WriteText(ReplyFilePath(), "");
    ResetSysBeepCount();
    EXPECT_TRUE(window->ReadUpdatedPOSFile());
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_TRUE(confirm.Posed().empty());
    EXPECT_EQ(window->GetItemCount(), 3);
    EXPECT_EQ(gSessionPrintRecords[0].quantity, 2);
}

// Each list breaks one limit, and the message has to name the record or the limit. Nothing is
// taken over in part: in the cases where record 2 is at fault, record 1 is valid and is still not
// applied.
TEST_F(Reply, AReplyTheCheckoutCannotHoldIsRefusedWhole)
{
    std::string thirtyOne;
    for (int i = 0; i < 31; ++i)
        thirtyOne += "678,Wallets,,1,5.00,5.00~";
    struct Case {
        std::string list;
        std::string message;
    };
    // The line count and the list length go just past their limits, 31 records for 30 and 10241
    // bytes for 10240. A longer field (300 for 255) and a larger quantity (70000 for 200) cover
    // the rest.
    const Case cases[] {
        { thirtyOne, "record 31 is more than the 30 lines an order holds" },
        { "678,Wallets,,1,5.00,5.00~12345,Portrait,,70000,10.00,10.00~",
          "record 2 has the quantity 70000 (allowed: -200 to 200)" },
        { "678,Wallets," + std::string(300, 'x') + ",1,5.00,5.00~", "record 1 has a field longer than 255 bytes" },
        { std::string(10241, 'x') + "~", "its order list is longer than 10240 bytes" },
        // A picture not in the sitting (it left since the order went to the
        // till) is never replaced by another.
        { "678,Wallets,1234_0002.jpg,1,5.00,5.00~12345,Portrait,nosuch.jpg,1,10.00,10.00~",
          "record 2 names the picture nosuch.jpg, which is no longer in the sitting" },
    };
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteReply(c.list);
        EXPECT_FALSE(window->ReadUpdatedPOSFile());
        // Messages pile up over the cases, so the last one is the one to look at.
        ASSERT_FALSE(alerts.Messages().empty());
        EXPECT_NE(alerts.Messages().back().find(c.message), std::string::npos) << alerts.Messages().back();
        EXPECT_EQ(window->GetItemCount(), 3);
        EXPECT_EQ(gSessionPrintRecords[0].quantity, 2);
    }
    // Refusal comes before the confirmation, so the operator is never shown a list that cannot be
    // accepted.
    EXPECT_TRUE(confirm.Posed().empty());
}

// A line the till gave a package but no picture takes the first order
// line's picture wherever it stands; once that picture has left the sitting
// the reply is refused, never given the picture now in its place.
TEST_F(Reply, ALineWithoutAPictureTakesTheFirstLinesPicture)
{
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    const std::string sitting = vorltest::TestRoot() + "/Sitting";
    vorltest::WriteFileBytes(sitting + "/1234_0000.jpg", { 0xFF, 0xD8, 0xFF, 0xD9 });
    FSSpec added {};
    ASSERT_EQ(PathToFSSpec(sitting + "/1234_0000.jpg", &added), noErr);
    handler.AddFileToList(added);
    // Puts the new file in its place in the list: 1234_0000.jpg goes to the front and the pictures
    // behind it move up by one.
    handler.RetileImages();
    WriteReply("678,Wallets,,2,5.00,10.00~");
    ASSERT_TRUE(window->ReadUpdatedPOSFile());
    ASSERT_EQ(window->GetItemCount(), 1);
    // The first order line's picture was number 1 when the order was written and is number 2 now.
    // Keeping the old number would have given the new file, so the picture has to be found by its
    // name.
    EXPECT_EQ(gSessionPrintRecords[0].imageNumber, 2);
    EXPECT_EQ(std::string(LineImageName(gSessionPrintRecords[0]).Bytes()), "1234_0001.jpg");

    // Takes 1234_0001.jpg out, leaving another picture at position 2.
    handler.RemoveImageFromList(2);
    WriteReply("12345,Portrait,,1,10.00,10.00~");
    EXPECT_FALSE(window->ReadUpdatedPOSFile());
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_NE(alerts.Messages()[0].find("record 1 has no picture, and the first order line's picture 1234_0001.jpg is "
                                        "no longer in the sitting"),
              std::string::npos)
        << alerts.Messages()[0];
    // The order accepted from the first reply is still there; the refused one neither changed it
    // nor was shown for confirmation.
    ASSERT_EQ(window->GetItemCount(), 1);
    EXPECT_EQ(gSessionPrintRecords[0].packageNumber, kWallets);
    EXPECT_EQ(confirm.Posed().size(), 1u);
}

TEST_F(Reply, MarkedImagesAndTemplatesStayWithTheirLineWhereverTheTillPutsIt)
{
    gSessionPrintRecords[0].markedImages[0] = 2;
    gSessionPrintRecords[0].markedImages[1] = 1;
    gSessionPrintRecords[0].markedImages[2] = 3;
    gSessionPrintRecords[0].templateName = CStr255_AC("Beach");
    gSessionPrintRecords[1].markedImages[0] = 1;
    gSessionPrintRecords[1].markedImages[1] = 2;
    WriteReply("678,Wallets,,1,5.00,5.00~678,Wallets,1234_0002.jpg,1,5.00,5.00~12345,Portrait,1234_0001.jpg,2,10.00,"
               "20.00~12345,Portrait,1234_0001.jpg,1,10.00,10.00~");
    vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
    ASSERT_TRUE(window->ReadUpdatedPOSFile());
    ASSERT_EQ(window->GetItemCount(), 4);
    // Each old line hands its marks on once: record 4 is Portrait on image 1 again but gets none,
    // since record 3 has taken them. Record 1 is Wallets without a picture and must not take those
    // of image 2.
    const std::vector<std::vector<SInt16>> marked { { 0, 0, 0 }, { 1, 2, 0 }, { 2, 1, 3 }, { 0, 0, 0 } };
    const char* templates[] { "", "", "Beach", "" };
    for (short i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<SInt16>(gSessionPrintRecords[i].markedImages, gSessionPrintRecords[i].markedImages + 3),
                  marked[std::size_t(i)]);
        EXPECT_EQ(std::string(gSessionPrintRecords[i].templateName.Bytes()), templates[i]);
    }
}

// ---- The till's commands -----------------------------------------------------------------

class SelectRecordingWindow : public TWindow {
public:
    int selects { 0 };
    // Counts the call and still passes it on, so the window behaves as usual while it is watched.
    void Select() override
    {
        ++selects;
        TWindow::Select();
    }
};

// Runs the started application with a peer in the till's place. Commands travel over the bus and
// their effect is read from the authorization window, the alerts and the answer. TearDown closes
// the windows and drops the peer before it stops the application.
class TillCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        fTill = std::make_unique<vorltest::CompanionPeer>("TillwoX");
        ASSERT_TRUE(fTill->OwnsName());
    }
    void TearDown() override
    {
        while (TAuthorizationWindow* authorization = FindAuthorizationWindow())
            authorization->Close();
        fTill.reset();
        vorltest::StopApplication(fApp);
    }
    // Null if the template does not yield this class. The caller does not own the window: TearDown
    // or a command closes it.
    TAuthorizationWindow* OpenAuthorization()
    {
        auto* window = dynamic_cast<TAuthorizationWindow*>(NewTemplateWindow(kAuthorizationWindowViewID, nullptr));
        if (window)
            window->Open();
        return window;
    }
    // Wraps the texts in an array as direct object "----", the usual form of a command. An empty
    // vector gives an empty array, which a test uses as an error case.
    static PlistValue List(std::vector<QString> items)
    {
        PlistValue list = PlistValue::Array();
        for (const QString& item : items)
            list.append(PlistValue(item));
        PlistValue parameters = PlistValue::Dictionary();
        parameters.insert("----", list);
        return parameters;
    }
    vorltest::AppleEventAnswer Command(const PlistValue& parameters)
    {
        return fTill->Send("FB3a", "VORL", "till", parameters);
    }
    vorltest::AppleEventAnswer Command(const QString& text) { return Command(List({ text })); }

    std::unique_ptr<TVorl2000Application> fApp;
    std::unique_ptr<vorltest::CompanionPeer> fTill;
    // Built before SetUp runs, so it is in place when the application starts.
    vorltest::RecordingAlertPresenter alerts;
};

// Each answer is awaited before the window is read, so the status text must already have changed
// when the command is answered.
TEST_F(TillCommands, TheTillReportsOnTheOrderInTheAuthorizationWindow)
{
    TAuthorizationWindow* authorization = OpenAuthorization();
    ASSERT_TRUE(authorization);
    ASSERT_TRUE(Command(QStringLiteral("OrderStarted")).ok);
    EXPECT_EQ(StaticText(authorization, "stat"), "Order File Accepted");

    const QImage surface = authorization->GetSurface()->grab().toImage();
    const std::string shot = vorltest::TestRoot() + "/authorization-window.png";
    // Saving fails for an empty image, so this also shows that the window has drawn a surface.
    EXPECT_TRUE(surface.save(QString::fromStdString(shot)));
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
        surface.save(QString::fromStdString(std::string(folder) + "/authorization-window.png"));

    // A plain text as direct object, or a 'TEXT' parameter, is a command too.
    PlistValue plain = PlistValue::Dictionary();
    plain.insert("----", PlistValue(QStringLiteral("OrderInProgress")));
    ASSERT_TRUE(Command(plain).ok);
    EXPECT_EQ(StaticText(authorization, "stat"), "Order in Progress");
    PlistValue text = PlistValue::Dictionary();
    text.insert("TEXT", PlistValue(QStringLiteral("OrderStarted")));
    ASSERT_TRUE(Command(text).ok);
    EXPECT_EQ(StaticText(authorization, "stat"), "Order File Accepted");

    // Unknown, empty and released orders change nothing here.
    for (const char* other : { "orderstarted", "", "ReleaseOrder" })
        ASSERT_TRUE(Command(QString::fromLatin1(other)).ok) << other;
    EXPECT_EQ(FindAuthorizationWindow(), authorization);
    EXPECT_TRUE(alerts.Messages().empty());

    // A direct object that is no list, or an empty one: an error, nothing done.
    PlistValue number = PlistValue::Dictionary();
    number.insert("----", PlistValue::Integer(3));
    // The error travels in the reply as "errn", so the test looks there and not at the ok flag.
    EXPECT_FALSE(Command(number).reply.value(QStringLiteral("errn")).isNull());
    EXPECT_FALSE(Command(List({})).reply.value(QStringLiteral("errn")).isNull());
}

// Sends both ending commands, each to a window opened for it, and then shows that the message does
// not depend on the window while the status text does.
TEST_F(TillCommands, CancellingOrAnErrorTellsTheOperatorAndClosesTheWindow)
{
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] {
        { "CancelOrder", "Tillwo cancelled the order..." },
        { "OrderHasError", "Order has an error; please check..." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(OpenAuthorization());
        ASSERT_TRUE(Command(QString::fromLatin1(c.command)).ok);
        EXPECT_EQ(alerts.Messages().back(), c.message);
        // The window may close after the command has been answered, so the loop is run until it is
        // gone.
        EXPECT_TRUE(vorltest::PumpUntil([] { return FindAuthorizationWindow() == nullptr; }));
    }
    // Without the window: "OrderStarted" does nothing, "CancelOrder" still tells.
    const std::size_t shown = alerts.Messages().size();
    ASSERT_TRUE(Command(QStringLiteral("OrderStarted")).ok);
    EXPECT_EQ(alerts.Messages().size(), shown);
    ASSERT_TRUE(Command(QStringLiteral("CancelOrder")).ok);
    EXPECT_EQ(alerts.Messages().back(), "Tillwo cancelled the order...");

    // 'canc' of the window closes it as well.
    TAuthorizationWindow* authorization = OpenAuthorization();
    ASSERT_TRUE(authorization);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(authorization->FindSubView(MakeOSType("canc")), &why)) << why;
    EXPECT_TRUE(vorltest::PumpUntil([] { return FindAuthorizationWindow() == nullptr; }));
}

// The sender is judged by the bus name it owns, not by the signature it claims: the other
// companion is refused with "barc" and with the till's "FB3a" alike, and the status text stays as
// it was.
TEST_F(TillCommands, OnlyTheTillMaySendItsCommands)
{
    TAuthorizationWindow* authorization = OpenAuthorization();
    ASSERT_TRUE(authorization);
    const std::string waiting = StaticText(authorization, "stat");
    // Another companion that owns its own name and claims its own signature,
    // or claims the till's.
    vorltest::CompanionPeer other("Vorl-Barcode");
    ASSERT_TRUE(other.OwnsName());
    for (const char* claimed : { "barc", "FB3a" }) {
        SCOPED_TRACE(claimed);
        PlistValue parameters = PlistValue::Dictionary();
        parameters.insert("----", PlistValue(QStringLiteral("OrderStarted")));
        const vorltest::AppleEventAnswer refused = other.Send(claimed, "VORL", "till", parameters);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.errorName.toStdString(), kAppleEventNotAllowedError);
    }
    EXPECT_EQ(StaticText(authorization, "stat"), waiting);
    // From the till the command is the application's own, not the framework's.
    const vorltest::AppleEventAnswer answer = Command(QStringLiteral("OrderStarted"));
    EXPECT_TRUE(answer.ok);
    // An accepted command could still carry an error number in its reply, so ok alone would not
    // show that the application handled it.
    EXPECT_TRUE(answer.reply.value(QStringLiteral("errn")).isNull());
    EXPECT_EQ(StaticText(authorization, "stat"), "Order File Accepted");
}

TEST_F(TillCommands, TheTillBringsTheStationToTheFrontAndAsksForANewCustomer)
{
    auto* front = new SelectRecordingWindow;
    front->SetIdentifier(MakeOSType("test"));
    front->SetFrame(CLongRect_AC(10, 10, 200, 200), false);
    front->Open();
    front->Select();
    // Opening and selecting the window have already counted, so only the difference made by the
    // command is compared.
    const int before = front->selects;
    ASSERT_TRUE(Command(QStringLiteral("SwitchVorlToFront")).ok);
    EXPECT_EQ(front->selects, before + 1);
    front->Close();

    // A new customer without the preview window: the browser application is told.
    ASSERT_TRUE(Command(QStringLiteral("TestWEXONewCustomer")).ok);
    // The notification is a separate message from the command's answer and may come later, hence
    // the wait before back() is used.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !fTill->Notifications().empty(); }));
    const vorltest::ReceivedNotification& heard = fTill->Notifications().back();
    EXPECT_EQ(heard.name.toStdString(), "myNotification");
    // The text is a query string: blanks in the message are written as %20, and without an open
    // sitting the id is 0.
    EXPECT_EQ(heard.userInfo.value(QStringLiteral("errorMessage")).toString().toStdString(),
              "?f=gs.error&sittingid=0&msg=Vorl%20Main%20Window%20could%20not%20open");
}

} // namespace
