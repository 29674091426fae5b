// What the preview window tells the companion browser application over the
// session bus, and the sitting id a sibling leaves in the exchange folder.

#include "PreviewWindowFixture.h"

#include "preview/PreviewNotifications.h"

#include "support/CompanionPeer.h"

#include "files/Folders.h"
#include "foundation/AppFolders.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstdio>

namespace prevwintest {
namespace {

using vorltest::CompanionPeer;
using vorltest::PumpUntil;

// Adds one helper to the preview window fixture. Each test reads the listener's notification count
// before it sends and gives that count to Heard, which looks only at what arrived from there on.
class BrowserNotificationTest : public PreviewWindowTest {
protected:
    // The "errorMessage" of the next notification the listener hears from
    // this process (other test processes may share the bus), after checking
    // the rest of it.
    std::string Heard(CompanionPeer& listener, std::size_t before)
    {
        // The bus gives each connection a unique name, so comparing senders with this one drops
        // notifications from other processes.
        const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
        // The search position lives outside the lambda, which holds it by reference. Each poll
        // resumes where the last one stopped, and after a match it is the index of the
        // notification to check.
        std::size_t at = before;
        const auto ours = [&] {
            for (; at < listener.Notifications().size(); ++at)
                if (listener.Notifications()[at].sender == self)
                    return true;
            return false;
        };
        // On a timeout the returned text matches no expected message, so the caller's comparison
        // fails and prints it.
        if (!PumpUntil(ours))
            return "(nothing heard)";
        const vorltest::ReceivedNotification& n = listener.Notifications().at(at);
        EXPECT_EQ(n.name, "myNotification");
        EXPECT_EQ(n.object, "test");
        EXPECT_EQ(n.userInfo.value("senderApp").toString(), "Vorl-X Quintelo");
        // With senderApp checked above and a non-empty errorMessage expected by the callers, a
        // count of two leaves no room for a further key.
        EXPECT_EQ(n.userInfo.count(), 2u);
        return n.userInfo.value("errorMessage").toString().toStdString();
    }
};

TEST_F(BrowserNotificationTest, SendsStartOverErrorsAndReturns)
{
    // The listener must be there before the first send, since a bus signal is not kept for those
    // who connect later.
    CompanionPeer listener;
    Add("a.jpg", SolidJPEG(64, 48, { 90, 90, 90 }));
    Open();
    window->SetSittingID(42);
    struct Case {
        short kind;
        std::string text;
        std::string expected;
    };
    // Kind 0 gives the return query and drops the text, even "StartOver". With kind 1 that same
    // word goes out bare; the other texts, and kind 7, become an error query with the sitting id
    // 42 set above and the text percent-encoded, so "50% #1" arrives as 50%25%20%231.
    const std::vector<Case> cases = {
        { 1, "StartOver", "StartOver" },
        // The text is one value of the browser's query: nothing in it ends
        // it or starts another parameter.
        { 1, "a&b", "?f=gs.error&sittingid=42&msg=a%26b" },
        { 1, "a&b=c", "?f=gs.error&sittingid=42&msg=a%26b%3Dc" },
        { 1, "50% #1", "?f=gs.error&sittingid=42&msg=50%25%20%231" },
        { 7, "Disk full", "?f=gs.error&sittingid=42&msg=Disk%20full" },
        { 1, "Missing background key", "?f=gs.error&sittingid=42&msg=Missing%20background%20key" },
        // A return whatever the text.
        { 0, "StartOver", "?f=gs.return" },
        { 0, "", "?f=gs.return" },
    };
    for (const Case& c : cases) {
        // Taken before sending, so that the answer to an earlier case is not read again.
        const std::size_t before = listener.Notifications().size();
        window->SendNotification(c.kind, CStr255_AC::FromUtf8(c.text));
        EXPECT_EQ(Heard(listener, before), c.expected) << c.kind << " " << c.text;
    }

    const std::size_t before = listener.Notifications().size();
    // The free function carries its own sitting id: 1234 is expected in the query, not the
    // window's 42.
    mySendErrorNotification(CStr255_AC("Vorl Main Window could not open"), 1234);
    EXPECT_EQ(Heard(listener, before), "?f=gs.error&sittingid=1234&msg=Vorl%20Main%20Window%20could%20not%20open");
}

TEST(SittingInformationFile, SittingIdFromTheExchangeFolder)
{
    const std::string exchange = filetest::Scratch("Exchange");
    SetExchangeFolderPath(exchange);
    const std::string path = exchange + "/mDictSittingInfo.plist";
    struct Case {
        const char* what;
        PlistValue contents; // null: no file
        long expected;
    };
    auto dictionary = [](const char* key, PlistValue value) {
        PlistValue d = PlistValue::Dictionary();
        d.insert(key, value);
        return d;
    };
    const std::vector<Case> cases = {
        { "number", dictionary("sittingid", PlistValue::Integer(1234)), 1234 },
        { "text of digits", dictionary("sittingid", PlistValue(QString("1234"))), 1234 },
        { "no key", dictionary("customer", PlistValue::Integer(7)), 0 },
        { "not a dictionary", PlistValue::Array(), 0 },
        { "no file", PlistValue(), 0 },
    };
    for (const Case& c : cases) {
        // The file of the case before must go, or "no file" would read the array written just
        // ahead of it. The result is ignored because there may be nothing to remove.
        std::remove(path.c_str());
        if (!c.contents.isNull()) {
            ASSERT_TRUE(c.contents.WriteFile(path));
        }
        EXPECT_EQ(getSittingIDFromDictionary(), c.expected) << c.what;
    }
    SetExchangeFolderPath("");
}

TEST(DemonstrationPicture, MakesItsFolderInTheGraphicsFolder)
{
    // The graphics folder is a global, so it is pointed at a scratch folder and put back at the
    // end. The check between is an EXPECT, which lets a failure still reach the restoring line.
    const FSSpec saved = gOverlayFilesFSSpec;
    const std::string graphics = filetest::Scratch("Graphics");
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
    doDemoImage();
    EXPECT_TRUE(filetest::Exists(graphics + "/DemoSlides"));
    gOverlayFilesFSSpec = saved;
}

} // namespace
} // namespace prevwintest
