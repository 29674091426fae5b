// The registration kiosk's and the browser shell's messages, posted by test
// peers on the session bus: the registration in the package information
// window, the customer's sitting, address and data, the editable texts, the
// packages printed, and the confirmation and checkout steps closed.

#include "app/EmailEntryMessages.h"
#include "app/LayerConnections.h"
#include "app/Quitting.h"
#include "app/ViewClassRegistration.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/WindowBases.h"
#include "layout/PredefinedStrings.h"
#include "net/VorlNSNotificationCenter.h"
#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"
#include "sittings/TVORLFileHandler.h"

#include "support/CompanionPeer.h"
#include "support/FrameworkResponders.h"
#include "support/PlistDict.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/DialogBehavior.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/KeyedArchive.h"
#include "system/UserDefaults.h"


#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using vorltest::CompanionPeer;
using vorltest::PumpUntil;

// The template whose "text" and "name" views the registration tests read. Creating the window also
// sets gPackageInfoWindow, as OpenPackageInfoWindow checks.
constexpr short kPackageInfoView = 9996;
constexpr short kConfirmationView = 9995;

using vorltest::Dict;

// The preview and checkout windows as the messages see them.
struct Recorded {
    // With the preview open a registration starts a sitting and a print request reaches
    // PrintPackage. With it closed neither happens.
    bool previewOpen { true };
    // Modes 5 and 6 make a changed text reset the drop view; mode 1 does not.
    short mode { 1 };
    bool checkoutOpen { false };
    std::vector<short> printed;
    int resets { 0 };
    int recomputes { 0 };
    int tillHandOffs { 0 };
    std::vector<std::string> sittings;
};

// Answers the handler's questions from Recorded and notes its calls there. It holds only a
// reference, so a test can change an answer between two messages, and the fixture must take this
// object out of use before its Recorded member goes.
class RecordingWindows : public EmailEntryWindows {
public:
    explicit RecordingWindows(Recorded& r)
        : fR(r)
    {
    }
    bool IsPreviewWindowOpen() override { return fR.previewOpen; }
    short GetPreviewMode() override { return fR.mode; }
    void PrintPackage(short package) override { fR.printed.push_back(package); }
    void ResetDropViewEditText() override { ++fR.resets; }
    bool IsCheckoutWindowOpen() override { return fR.checkoutOpen; }
    void ComputeTotalPrice() override { ++fR.recomputes; }
    void JumpToTillwo() override { ++fR.tillHandOffs; }

private:
    Recorded& fR;
};

// The id parameter takes exactly four characters and the terminator, so a literal of another
// length does not compile. A missing view, or one that is no TTitledControl, gives "(no view)",
// which shows up in the failed comparison instead of crashing the test.
std::string ViewText(TWindow* window, const char (&id)[5])
{
    auto* text = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id)));
    if (!text)
        return "(no view)";
    CStr255_AC shown;
    text->GetText(shown);
    return shown.ToUtf8();
}

std::string Buffer(const TVORLFileHandler& handler)
{
    // Built with an explicit size, so zero bytes are kept and comparing two results covers the
    // whole buffer, padding included.
    std::string bytes(kEmailEntryBufferSize, '\0');
    handler.GetEmailEntryBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Each test runs with the application's real message connection, while the sitting start and the
// window calls are recorded. The hooks, input handler, preferences, registration code and discount
// are process-wide, so SetUp saves or resets them and TearDown puts them back for the next test.
class EmailEntryMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseUniqueBusNames();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Taken before ConnectMessaging and the recording function change the hooks, so TearDown
        // restores what stood before this test.
        fSavedHooks = siblingMessageHooks();
        fSavedHandler = getCurrentInputHandler();
        fSavedPrefs = *getMyBarcodeAppPrefs();
        // From here the handler under test writes addresses and customer data into the fixture's
        // own member.
        setCurrentInputHandler(&handler);
        gMyRegCodeString = CStr255_AC();
        setBravoluxVariables(false, 0);
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = 0;
        getMyBarcodeAppPrefs()->doNOTUseSesionPrinting = 0;

        // The application's own connection, with the sitting start recorded.
        ConnectMessaging();
        // Set after ConnectMessaging, so the recording function is the one in place whatever the
        // connection installed. It captures the fixture, so it must not stay in the hooks after
        // the test.
        siblingMessageHooks().newSchoolPhotographySitting = [this](const CStr255_AC& customer) {
            recorded.sittings.push_back(customer.ToUtf8());
        };
        SetEmailEntryWindows(std::make_unique<RecordingWindows>(recorded));
        // The application's centre when a test before this one started the
        // application (two centres would handle every message twice).
        VorlNSNotificationCenter* listening = gVorlNotificationCenter;
        if (!listening) {
            center = std::make_unique<VorlNSNotificationCenter>();
            listening = center.get();
        }
        // A centre that already listens is not set up a second time; the application's may have
        // been.
        if (!listening->IsSetUp())
            listening->setup();
        ASSERT_TRUE(listening->IsSetUp());
    }
    void TearDown() override
    {
        // The test's own centre goes first, so it no longer listens while the state its messages
        // reach is taken apart. The pointer is null when the application's centre was used, and
        // that one stays.
        center.reset();
        SetEmailEntryWindows(nullptr);
        // Null unless the test called OpenPackageInfoWindow. The global is cleared along with the
        // window so that no later message is shown in a closed one.
        if (fInfoWindow) {
            fInfoWindow->Close();
            gPackageInfoWindow = nullptr;
        }
        // Removes the function that captured this fixture; the next line does the same for the
        // pointer to its handler member.
        siblingMessageHooks() = fSavedHooks;
        setCurrentInputHandler(fSavedHandler);
        *getMyBarcodeAppPrefs() = fSavedPrefs;
        gMyRegCodeString = CStr255_AC();
        setBravoluxVariables(false, 0);
    }

    // Call it once per test: fInfoWindow remembers one window, and TearDown closes only that one.
    TWindow* OpenPackageInfoWindow()
    {
        fInfoWindow = NewTemplateWindow(kPackageInfoView, nullptr);
        EXPECT_EQ(static_cast<TWindow*>(gPackageInfoWindow), fInfoWindow);
        return fInfoWindow;
    }

    // `peer` posts `info` (with its sender name) and the centre takes it in.
    void Post(CompanionPeer& peer, PlistValue info, const char* senderApp = "Vorl-EmailEntry.app")
    {
        // The message is a by-value parameter, so the sender name goes into this call's own value
        // and kRegistration can be posted by several tests.
        info.insert("senderApp", PlistValue(senderApp));
        // Process id and counter give each message its own name, such as kiosk-4321-1, by which
        // its log line is found.
        const QString object = QStringLiteral("kiosk-%1-%2").arg(::getpid()).arg(++fMessages);
        // The text after the name is part of the search: with ", " or " (" behind it, kiosk-4321-1
        // cannot be found inside kiosk-4321-12.
        const std::string marker = "handleDistributedNotificationA object: " + object.toStdString() + ", ";
        const std::string dropped = "Notification " + object.toStdString() + " (";
        ASSERT_TRUE(peer.Post(sVorlXNotification, object, info));
        // Either line ends the wait: the message was taken in, or it was dropped. A test of a
        // refused sender therefore need not run into the timeout. A failed ASSERT here leaves Post
        // only; the calling test goes on to its own checks.
        ASSERT_TRUE(PumpUntil([&] {
            const std::string log = fLog.Text();
            return log.find(marker) != std::string::npos || log.find(dropped) != std::string::npos;
        }));
        // The handler runs in the same turn as the log line; anything else
        // under way arrives meanwhile.
        PumpUntil([] { return false; }, 100);
    }

    std::string Log() { return fLog.Text(); }

    // Captures from the fixture's construction and keeps growing, so Log() holds the lines of all
    // messages so far. To look at one message only, note the size first, as the printing test
    // does.
    vorltest::StderrCapture fLog;
    TVORLFileHandler handler;
    Recorded recorded;
    std::unique_ptr<VorlNSNotificationCenter> center;

private:
    SiblingMessageHooks fSavedHooks;
    TVORLFileHandler* fSavedHandler { nullptr };
    tBarcodeAppPrefs fSavedPrefs {};
    TWindow* fInfoWindow { nullptr };
    int fMessages { 0 };
};

// A complete registration: two packages, a discount flag with its amount, an empty name that must
// show a placeholder, and an address under the plain "email" key.
const PlistValue kRegistration = Dict({ { "VORL-REG-CODE", "1234" }, { "VORL-REG-PACKAGES", "A;B" },
                                        { "VORL-REG-BRAVOLUX", "YES" }, { "VORL-REG-TOTAL", "5.5" },
                                        { "VORL-REG-NAME", "" }, { "email", "ann@x.com" } });

} // namespace

// ---- Who may send ----------------------------------------------------------------------------

TEST_F(EmailEntryMessages, OnlyTheKioskAndTheBrowserShellReachTheHandler)
{
    ASSERT_TRUE(siblingMessageHooks().emailEntryMessage) << "connected at start-up";
    // This peer asks for no bus name, yet Post still writes the kiosk's name into "senderApp". The
    // message must be refused all the same, so the text in the message alone does not admit a
    // sender.
    CompanionPeer stranger;
    Post(stranger, kRegistration);
    EXPECT_TRUE(gMyRegCodeString.IsEmpty());
    EXPECT_TRUE(recorded.sittings.empty());
    EXPECT_TRUE(handler.GetEmail().IsEmpty());
    EXPECT_FALSE(hasBravoluxDiscount);

    // Here the owned bus name and the "senderApp" text both belong to the browser shell.
    CompanionPeer browser("VorlBrowser");
    ASSERT_TRUE(browser.OwnsName());
    Post(browser, Dict({ { "email", "bo@x.com" } }), "VorlBrowser.app");
    EXPECT_EQ(handler.GetEmail().ToUtf8(), "bo@x.com");
}

TEST_F(EmailEntryMessages, TheListPagesClosingMessagesChangeNothing)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    ASSERT_TRUE(kiosk.OwnsName());
    // The third pair shows that page and status match in any case and with a trailing slash. Each
    // message also carries a code, an address and a package, so handling any part of it would
    // leave a trace in the checks below.
    for (const auto& [url, status] : { std::pair { "https://k/x/PosList", "Cancelled_Registered" },
                                       std::pair { "https://k/x/photostationlist", "closedwindow" },
                                       std::pair { "https://k/x/POSLIST/", "CLOSEDWINDOW" } }) {
        SCOPED_TRACE(url);
        Post(kiosk, Dict({ { "urlstring", url }, { "status", status }, { "VORL-REG-CODE", "9" },
                           { "email", "x@y.z" }, { "printPackage", "2" } }));
    }
    EXPECT_TRUE(gMyRegCodeString.IsEmpty());
    EXPECT_TRUE(recorded.sittings.empty());
    EXPECT_TRUE(recorded.printed.empty());
    EXPECT_TRUE(handler.GetEmail().IsEmpty());

    // Another page's or another status's message is handled.
    Post(kiosk, Dict({ { "urlstring", "https://k/x/register" }, { "status", "closedwindow" }, { "email", "x@y.z" } }));
    // Page and status must both match for a message to be ignored: here only the status does, in
    // the next message only the page.
    EXPECT_EQ(handler.GetEmail().ToUtf8(), "x@y.z");
    Post(kiosk, Dict({ { "urlstring", "https://k/x/PosList" }, { "status", "open" }, { "email", "z@y.x" } }));
    EXPECT_EQ(handler.GetEmail().ToUtf8(), "z@y.x");
}

// ---- Registration ----------------------------------------------------------------------------

TEST_F(EmailEntryMessages, ARegistrationShowsItselfStartsTheSittingAndSetsTheDiscount)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    TWindow* info = OpenPackageInfoWindow();
    // The new total is computed only for an open checkout window, so without this the recompute
    // count would stay 0.
    recorded.checkoutOpen = true;
    Post(kiosk, kRegistration);

    EXPECT_EQ(ViewText(info, "text"), "A\nB");
    // One line per item: the code, the credit with six decimals, and the placeholder for the empty
    // name. There is no address line, because the address came under "email" and not under
    // VORL-REG-EMAIL.
    EXPECT_EQ(ViewText(info, "name"), "1234\nCREDIT:5.500000\n<no name>\n");
    EXPECT_TRUE(hasBravoluxDiscount);
    EXPECT_FLOAT_EQ(bravoluxDisount, 5.5f);
    EXPECT_EQ(recorded.recomputes, 1);
    EXPECT_EQ(recorded.sittings, std::vector<std::string> { "1234" });
    EXPECT_EQ(handler.GetEmail().ToUtf8(), "ann@x.com");
    EXPECT_EQ(gMyRegCodeString.ToUtf8(), "1234");

    // The order file's prepaid record carries the code.
    std::unique_ptr<TSessionPrintWindow> checkout(
        dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
    // The window was created after the message, so the code and credit in its order file come from
    // what the message left in the globals.
    ASSERT_TRUE(checkout);
    ASSERT_TRUE(checkout->CreatePOSFile());
    std::ifstream file(POSFilePath(kPOSOrderFileName), std::ios::binary);
    std::stringstream order;
    order << file.rdbuf();
    EXPECT_NE(order.str().find("PREPAYTOTAL,BRAVOLUX DISCOUNT,1234,1,5.50,5.50~"), std::string::npos) << order.str();
}

TEST_F(EmailEntryMessages, EmptyCodesMissingDiscountsAndEveryNameField)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    TWindow* info = OpenPackageInfoWindow();
    recorded.checkoutOpen = true;
    // A discount left from an earlier customer; a registration without one must remove it.
    setBravoluxVariables(true, 3);
    Post(kiosk, Dict({ { "VORL-REG-CODE", "" }, { "VORL-REG-LASTNAME", "Lee" }, { "VORL-REG-NAME", "Ann" },
                       { "VORL-REG-EMAIL", "" }, { "VORL-REG-CHILDNAME", "" }, { "VORL-REG-ORDERTEXT", "" } }));
    // A field that is present but empty gets its placeholder, while an absent one gets no line at
    // all, as the "77\n" below shows.
    EXPECT_EQ(ViewText(info, "name"), "<no code>\nLee\nAnn\n<no email>\n<no CHILDNAME>\n<no order text>\n");
    EXPECT_EQ(ViewText(info, "text"), "") << "no packages, no change";
    EXPECT_FALSE(hasBravoluxDiscount);
    EXPECT_EQ(bravoluxDisount, 0);
    EXPECT_EQ(recorded.recomputes, 1);
    // An empty code still starts a sitting, with an empty customer.
    EXPECT_EQ(recorded.sittings, std::vector<std::string> { "" });
    EXPECT_TRUE(gMyRegCodeString.IsEmpty());

    // A discount flag that reads false, or one without its amount, is none;
    // without the preview window no sitting starts.
    recorded.previewOpen = false;
    for (const PlistValue& reg :
         { Dict({ { "VORL-REG-CODE", "77" }, { "VORL-REG-BRAVOLUX", "no" }, { "VORL-REG-TOTAL", "4" } }),
           Dict({ { "VORL-REG-CODE", "77" }, { "VORL-REG-BRAVOLUX", "1" } }) }) {
        // Set again for each message, since the one before has already cleared it.
        setBravoluxVariables(true, 3);
        Post(kiosk, reg);
        EXPECT_FALSE(hasBravoluxDiscount);
        EXPECT_EQ(ViewText(info, "name"), "77\n");
    }
    // Still the one sitting from the first message. The total, however, was computed for each of
    // the three registrations, discount or not: 1 + 2 = 3.
    EXPECT_EQ(recorded.sittings.size(), 1u);
    EXPECT_EQ(recorded.recomputes, 3);

    // An amount that is no number, or none a float holds, is a credit of 0.
    for (const char* total : { "1e99", "abc" }) {
        // 1e99 is a number but lies beyond the largest float, about 3.4e38; "abc" is none. Both
        // keep the discount flag set and show a credit line of 0, unlike a missing amount, which
        // removes the discount.
        SCOPED_TRACE(total);
        Post(kiosk, Dict({ { "VORL-REG-CODE", "78" }, { "VORL-REG-BRAVOLUX", "Yes" }, { "VORL-REG-TOTAL", total } }));
        EXPECT_TRUE(hasBravoluxDiscount);
        EXPECT_EQ(bravoluxDisount, 0);
        EXPECT_EQ(ViewText(info, "name"), "78\nCREDIT:0.000000\n");
    }
}

// Without stand-ins: the open checkout window shows the credit at once, and
// no sitting starts while no preview window is open.
TEST_F(EmailEntryMessages, TheOpenCheckoutWindowShowsTheCredit)
{
    SetEmailEntryWindows(nullptr);
    CompanionPeer kiosk("Vorl-EmailEntry");
    std::unique_ptr<TSessionPrintWindow> checkout(
        dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
    ASSERT_TRUE(checkout);
    // Creating the window sets the global through which the credit finds it.
    ASSERT_EQ(gSessionPrintWindow, checkout.get());
    Post(kiosk, Dict({ { "VORL-REG-CODE", "55" }, { "VORL-REG-BRAVOLUX", "true" }, { "VORL-REG-TOTAL", "5.5" } }));
    EXPECT_EQ(ViewText(checkout.get(), "dsct"), "5.50");
    // Nothing has been ordered, so the total is 0 - 5.50.
    EXPECT_EQ(ViewText(checkout.get(), "totl"), "-5.50");
    // The recording function is still in the hooks, so an empty list means that no sitting was
    // started, not that one went unrecorded.
    EXPECT_TRUE(recorded.sittings.empty());
}

// ---- Addresses and customer data -------------------------------------------------------------

TEST_F(EmailEntryMessages, PlaceholderAddressesClearTheCustomersAddress)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    struct Case {
        const char* email;
        bool registration;
        const char* expected;
    };
    // The order matters: the last case stores the studio's own placeholder, and the checks after
    // the loop rely on it still being set.
    const Case cases[] = {
        { "NOEMAILREQUIRED", false, "" }, { "noEmailRequired", true, "" }, { "NoEmail@Invalid", false, "" },
        { "noemail@invalid", true, "" },  { "ann@x.com", false, "ann@x.com" },
        { "studio@none.lan", false, "" }, // the placeholder the studio set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        if (std::string(c.email) == "studio@none.lan")
            WriteToMyUserDefaults(PlistValue("studio@none.lan"), kEmailEntryPlaceholderKey, false);
        // An old address is in place each time, so a cleared address can be told from one the
        // message never touched.
        handler.SetEmail(CStr255_AC("old@x.com"));
        PlistValue message = Dict({ { "email", PlistValue(c.email) } });
        if (c.registration)
            message.insert("VORL-REG-CODE", PlistValue("5"));
        Post(kiosk, message);
        EXPECT_EQ(handler.GetEmail().ToUtf8(), c.expected);
    }
    // While the studio's placeholder is stored, the built-in one counts as an ordinary address.
    // Once the stored value is removed, the built-in one is refused again, in any case.
    EXPECT_TRUE(isValidEmailEntryAddress("noemail@invalid")) << "the studio's placeholder replaced the default";
    UserDefaults::standardUserDefaults().removeObjectForKey(kEmailEntryPlaceholderKey);
    EXPECT_FALSE(isValidEmailEntryAddress("NOEMAIL@INVALID"));
}

TEST_F(EmailEntryMessages, TheCustomersDataReachesTheInputHandlerArchivedOrNotAtAll)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    PlistValue kids = PlistValue::Array();
    kids.append(PlistValue("B"));
    kids.append(PlistValue("C"));
    const PlistValue userData = Dict({ { "name", "Ann" }, { "kids", kids } });
    Post(kiosk, Dict({ { "userdata", userData } }));

    const std::string buffer = Buffer(handler);
    ASSERT_EQ(buffer.size(), kEmailEntryBufferSize);
    // The archive, then zeros: read as the binary property list it is.
    const std::size_t end = buffer.find_last_not_of('\0') + 1;
    ArchivedObject decoded;
    bool read = false;
    // The search for the last non-zero byte also cuts off zeros that belong to the archive's own
    // end, as these look like the padding. So lengths up to eight bytes longer are tried until one
    // decodes.
    for (std::size_t length = end; length <= end + 8 && !read; ++length)
        read = UnarchiveObjectWithData(QByteArray(buffer.data(), qsizetype(length)), KeyedArchiveLimits(), decoded);
    ASSERT_TRUE(read);
    ArchivedObject expected = ArchivedObject::Dictionary(false);
    expected.insert("name", ArchivedObject::String("Ann"));
    ArchivedObject expectedKids = ArchivedObject::Array(false);
    expectedKids.append(ArchivedObject::String("B"));
    expectedKids.append(ArchivedObject::String("C"));
    expected.insert("kids", expectedKids);
    EXPECT_EQ(decoded, expected);

    // Data whose archive exceeds the buffer leaves it as it was.
    PlistValue big = PlistValue::Dictionary();
    // The photo's 5000 bytes alone exceed the 4096-byte buffer. The buffer must then keep the
    // previous archive whole, not a truncated new one.
    big.insert("photo", PlistValue(QByteArray(5000, 'p')));
    Post(kiosk, Dict({ { "userdata", big } }));
    EXPECT_EQ(Buffer(handler), buffer);
    EXPECT_NE(Log().find("does not fit the 4096-byte buffer"), std::string::npos);
}

// ---- Editable texts --------------------------------------------------------------------------

TEST_F(EmailEntryMessages, TextsFiveAndTwentyChangeAndTheDropViewShowsThemInItsModes)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    {
        // The inner scope destroys this handler before the first message, so the texts are stored
        // by the time the message code changes them.
        TPredefinedStringHandler strings;
        for (short n = 1; n <= kPredefinedStringCount; ++n)
            strings.SetString(n, CStr255_AC(("stored " + std::to_string(n)).c_str()));
    }
    // Longer than a CStr255_AC can hold; 255 of the 300 characters are expected back.
    const std::string longText(300, 'x');
    struct Case {
        short mode;
        int resets;
    };
    // The expected count is 1 although each message changes two texts: the drop view is reset once
    // per message, not once per text.
    for (const Case& c : { Case { 5, 1 }, Case { 6, 1 }, Case { 1, 0 } }) {
        SCOPED_TRACE(c.mode);
        recorded.mode = c.mode;
        recorded.resets = 0;
        Post(kiosk, Dict({ { "edtxt05", "Prom 2026" }, { "edtxt20", PlistValue(QString::fromStdString(longText)) } }));
        EXPECT_EQ(recorded.resets, c.resets);
    }
    TPredefinedStringHandler strings;
    // This handler only reads, so it must not write its strings back when it goes.
    strings.SetSaveOnDelete(false);
    for (short n = 1; n <= kPredefinedStringCount; ++n) {
        CStr255_AC text;
        strings.GetString(n, text);
        if (n == 5)
            EXPECT_EQ(text.ToUtf8(), "Prom 2026");
        else if (n == 20)
            EXPECT_EQ(text.ToUtf8(), std::string(255, 'x'));
        else
            EXPECT_EQ(text.ToUtf8(), "stored " + std::to_string(n)) << n;
    }

    // Without a text nothing is reset.
    recorded.mode = 5;
    // Mode 5 would reset the drop view for a changed text, so a count of 0 is due to the message
    // having none.
    recorded.resets = 0;
    Post(kiosk, Dict({ { "email", "a@b.com" } }));
    EXPECT_EQ(recorded.resets, 0);
}

// ---- Printing --------------------------------------------------------------------------------

TEST_F(EmailEntryMessages, RequestedPackagesPrintAndTheBufferIsClearedEitherWay)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    const std::string zeros(kEmailEntryBufferSize, '\0');
    // Filled with non-zero bytes before each case, so that clearing is visible.
    const std::string filled(kEmailEntryBufferSize, 'e');
    struct Case {
        const char* what;
        PlistValue message;
        bool previewOpen;
        std::vector<short> printed;
        bool invalidLogged;
    };
    // A package comes either as the "value" of a printPackage action or under its own key, as
    // number or string. Package 0 is logged as invalid but still passed on, while 70000, which
    // does not fit a short, is not printed.
    const Case cases[] = {
        { "action", Dict({ { "action", "printPackage" }, { "value", "3" } }), true, { 3 }, false },
        { "key, number", Dict({ { "printPackage", PlistValue::Integer(4) } }), true, { 4 }, false },
        { "key, string", Dict({ { "printPackage", "7" } }), true, { 7 }, false },
        { "key, 0", Dict({ { "printPackage", "0" } }), true, { 0 }, true },
        { "preview closed", Dict({ { "action", "printPackage" }, { "value", "3" } }), false, {}, false },
        { "beyond any package", Dict({ { "printPackage", "70000" } }), true, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.printed.clear();
        recorded.previewOpen = c.previewOpen;
        handler.SetEmailEntryBuffer(filled.data(), filled.size());
        // The log keeps the lines of earlier cases, so the search below starts where this case
        // begins.
        const std::size_t logged = Log().size();
        Post(kiosk, c.message);
        EXPECT_EQ(recorded.printed, c.printed);
        // Holds for every case, including those where nothing was printed.
        EXPECT_EQ(Buffer(handler), zeros);
        EXPECT_EQ(Log().find("printPackage 0 is no valid package", logged) != std::string::npos, c.invalidLogged);
    }
}

// ---- Closing the steps -----------------------------------------------------------------------

TEST_F(EmailEntryMessages, TheConfirmationEndsWithCancelOrProceedAndTheCheckoutGoesToTheTill)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    struct Case {
        const char* status;
        bool sessionPrintingRefused;
        IDType answer;
        int tillHandOffs;
    };
    // "closedwindow" cancels the confirmation and "done" proceeds. With session printing refused,
    // even a closed window proceeds, and the open checkout is not handed to the till.
    for (const Case& c : { Case { "closedwindow", false, MakeOSType("canc"), 1 },
                           Case { "done", false, MakeOSType("prcd"), 1 },
                           Case { "ClosedWindow", true, MakeOSType("prcd"), 0 } }) {
        SCOPED_TRACE(c.status);
        getMyBarcodeAppPrefs()->doNOTUseSesionPrinting = c.sessionPrintingRefused ? 1 : 0;
        recorded.checkoutOpen = true;
        recorded.tillHandOffs = 0;
        TWindow* dialog = NewTemplateWindow(kConfirmationView, nullptr);
        ASSERT_NE(GetDialogBehavior(dialog), nullptr);
        // The message arrives while the dialog is posed; one that does not
        // end the pose leaves the answer "fail".
        SetModalResponder([&](TWindow* posed) {
            EXPECT_EQ(posed, dialog);
            // Post pumps events inside the responder, so the message is handled while the dialog
            // is still posed and its answer comes before the "fail" returned below.
            Post(kiosk, Dict({ { "email", "a@b.com" }, { "status", PlistValue(c.status) } }));
            return MakeOSType("fail");
        });
        EXPECT_EQ(dialog->PoseModally(), c.answer);
        SetModalResponder(nullptr);
        EXPECT_EQ(recorded.tillHandOffs, c.tillHandOffs);
        dialog->Close();
    }

    // Without an address neither step closes.
    recorded.tillHandOffs = 0;
    // Session printing is allowed again and the checkout still counts as open, so only the missing
    // address can keep the till hand-off from happening.
    getMyBarcodeAppPrefs()->doNOTUseSesionPrinting = 0;
    Post(kiosk, Dict({ { "status", "closedwindow" } }));
    EXPECT_EQ(recorded.tillHandOffs, 0);
}

TEST_F(EmailEntryMessages, TheCustomersAddressStaysOutOfTheLog)
{
    CompanionPeer kiosk("Vorl-EmailEntry");
    Post(kiosk, Dict({ { "email", PlistValue("ann.smith@example.com") } }));
    const std::string logged = Log();
    EXPECT_EQ(handler.GetEmail().ToUtf8(), "ann.smith@example.com");
    // Name and domain are searched for separately, so a partly shortened address would be noticed
    // too.
    EXPECT_EQ(logged.find("ann.smith"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("example.com"), std::string::npos) << logged;
    // The log gives only the length: 9 for the name, 1 for the @ and 11 for the domain make 21.
    EXPECT_NE(logged.find("the customer's address (21 characters)"), std::string::npos) << logged;
}
