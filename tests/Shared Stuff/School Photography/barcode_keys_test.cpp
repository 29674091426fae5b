// Scanner keys typed into a window: real key events posted to its surface,
// the tick clock injected. The owner window records the sittings it is asked
// to start, the commands that reach it and the keys passed on to it. Also the
// file-name check of ids and the scan field that clears itself.

#include "Shared Stuff/School Photography/TKeyEventBehavior.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class OwnerWindow : public TWindow, public TSchoolSittingStarter {
public:
    // Returning true tells the caller that the sitting was started. The id is kept as UTF-8 so
    // that the tests can compare it with plain string literals.
    bool NewSchoolPhotographySitting(const CStr255_AC& customerID) override
    {
        sittings.push_back(customerID.ToUtf8());
        return true;
    }
    // The command to ask for an id is counted and goes no further, so a refused id has no effect
    // here beyond the count. Other commands keep the handling of TWindow.
    void DoMenuCommand(CommandNumber command) override
    {
        if (command == cAskForCustomerID)
            ++askedAgain;
        else
            TWindow::DoMenuCommand(command);
    }
    // Does not call TWindow, so a passed key ends in the list. A key that the behavior takes for
    // an id must not show up here.
    void DoKeyEvent(TToolboxEvent* event) override { passedOn.push_back(event->GetCharacter()); }

    std::vector<std::string> sittings;
    int askedAgain { 0 };
    std::vector<unsigned char> passedOn;
};

struct Key {
    int qtKey;
    std::string text;
    Qt::KeyboardModifiers modifiers { Qt::NoModifier };
};

// Builds the key code and the text that Qt would deliver for one character. Qt codes letters by
// their capitals, so 'b' gives Key_A + 1 with the text "b", while '1' is its own code, 0x31. No
// modifier is set, even for a capital.
Key Char(char c)
{
    // Return has a Qt code outside the ASCII range, so character 13 cannot stand for itself as the
    // digits do.
    if (c == '\r')
        return { Qt::Key_Return, "\r" };
    const int key = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : int(static_cast<unsigned char>(c));
    return { key, std::string(1, c) };
}

std::vector<Key> Keys(const std::string& text)
{
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back(Char(c));
    return keys;
}

class BarcodeKeys : public ::testing::Test {
protected:
    // The order matters: Qt, the resources and the view classes must be ready before a window is
    // made. The clock is injected before the window and its behavior exist, so the ticks they read
    // come from the fixture.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetTickClock([this] { return ticks; });
        app.Start();
        window = new OwnerWindow();
        // Links the window to the application in the responder chain, so what the window does not
        // handle has somewhere to go.
        window->SetNextHandler(&app);
        window->SetFrame(CLongRect_AC(50, 50, 350, 250), false);
        auto* behavior = new TKeyEventBehavior();
        behavior->SetOwnersView(window);
        window->AddBehavior(behavior);
        window->Show(true, false);
        window->BecomeTarget();
        // The preferences are shared by the whole process and one test changes the validation
        // settings. They are put back in TearDown, which also runs when an assertion ends a test
        // early.
        saved = *getMyInputPrefs();
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        *getMyInputPrefs() = saved;
        window->Close();
        // The clock function holds a pointer to this fixture, so it has to go before the fixture
        // is destroyed.
        SetTickClock(nullptr);
    }

    // Posts the key (press and release) through the Qt event path and lets
    // it be handled, at the current tick.
    void Type(const Key& key)
    {
        QWidget* surface = window->GetSurface();
        // Qt takes over posted events and deletes them after delivery, which is why they are
        // allocated with new and not deleted here.
        QCoreApplication::postEvent(surface, new QKeyEvent(QEvent::KeyPress, key.qtKey, key.modifiers,
                                                           QString::fromStdString(key.text)));
        QCoreApplication::postEvent(surface, new QKeyEvent(QEvent::KeyRelease, key.qtKey, key.modifiers,
                                                           QString::fromStdString(key.text)));
        // Handles both events before returning. Otherwise TypeAll would move the clock on and the
        // keys would be handled at a later tick than they were typed at.
        QCoreApplication::processEvents();
    }
    // Each key `gap` ticks after the one before.
    void TypeAll(const std::vector<Key>& keys, UInt32 gap)
    {
        for (const Key& key : keys) {
            // The clock moves before the key, so the first key also comes `gap` ticks after
            // whatever was typed earlier. A caller that adds 110 and then types with a gap of 10
            // makes a pause of 120.
            ticks += gap;
            Type(key);
        }
    }
    // Lets posted commands run.
    void Settle()
    {
        // Several rounds are needed because a handled command may post another one. The clock ends
        // 20 ticks further on.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ticks += 1;
        }
    }

    UInt32 ticks { 1000 };
    TApplication app;
    OwnerWindow* window { nullptr };
    vorltest::RecordingAlertPresenter alerts;
    tInputPrefs saved;
};

TEST_F(BarcodeKeys, IdsFromKeysAndPauses)
{
    // Gaps of 10 ticks keep the digits in one id. The Return completes it and is not part of what
    // the owner gets.
    TypeAll(Keys("123\r"), 10);
    EXPECT_EQ(window->sittings, std::vector<std::string> { "123" });

    // These two digits never get a Return. The pause drops them, so the next id is "34" and not
    // "1234".
    TypeAll(Keys("12"), 10);
    ticks += 110; // the pause: 120 ticks before the next key
    TypeAll(Keys("34\r"), 10);
    EXPECT_EQ(window->sittings.back(), "34");

    ticks += 500;
    TypeAll(Keys("\r"), 10); // a lone Return completes nothing
    EXPECT_EQ(window->sittings.size(), 2u);
    ticks += 110;
    TypeAll(Keys("12\r"), 10); // the pause discarded it
    EXPECT_EQ(window->sittings.back(), "12");

    // 22 characters is the longest id accepted; the next test shows 23 refused.
    const std::string longest(22, '7');
    TypeAll(Keys(longest + "\r"), 1);
    EXPECT_EQ(window->sittings.back(), longest);
    // Posted commands must have run before the checks that nothing happened, or a late request or
    // alert would be missed.
    Settle();
    EXPECT_EQ(window->askedAgain, 0);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_TRUE(window->passedOn.empty());
}

TEST_F(BarcodeKeys, RefusedIdsAskAgainAndStartNothing)
{
    const std::string tooLong(23, '8');
    TypeAll(Keys(tooLong + "\r"), 1);
    // The beep is checked before Settle because it comes while the keys are being handled. The
    // request for another id is checked after the posted commands have run.
    EXPECT_EQ(SysBeepCount(), 1);
    Settle();
    EXPECT_EQ(window->askedAgain, 1);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    // The message repeats the typed text with its Return, but the count of 23 leaves the Return
    // out.
    EXPECT_EQ(alerts.Messages()[0], "ID is Too Long - 23 Chars:\r" + tooLong + "\r");

    getMyInputPrefs()->enableValidation = 1;
    // Eight digits are required and seven are typed, so the id is refused for its length although
    // it is well under the limit of 22. The expected text ends with an ellipsis written as its
    // UTF-8 bytes.
    getMyInputPrefs()->numberOfDigits = 8;
    TypeAll(Keys("1234567\r"), 1);
    Settle();
    EXPECT_EQ(window->askedAgain, 2);
    ASSERT_EQ(alerts.Messages().size(), 2u);
    EXPECT_EQ(alerts.Messages()[1], "Validation failed: expected 8 digits, but got 7\xE2\x80\xA6 [A]");
    // Switched off again so that the cases below are judged by their characters and not by a
    // number of digits.
    getMyInputPrefs()->enableValidation = 0;

    // Shifted letters belong to the id, unlike keys typed with Option or Control. The '#' is what
    // gets the id refused, and this notice comes as a panel with a button, not as a plain message.
    TypeAll({ { Qt::Key_A, "A", Qt::ShiftModifier }, { Qt::Key_B, "B", Qt::ShiftModifier }, Char('#'), Char('1'),
              Char('\r') },
            1);
    Settle();
    EXPECT_EQ(window->askedAgain, 3);
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message, "The filename [AB#1\r] contains BAD Char = [#] ??????????");
    EXPECT_EQ(alerts.Panels()[0].button, "OK");
    EXPECT_TRUE(window->sittings.empty());

    // An address passes: its last path component is checked, the whole text
    // goes to the owner. (One of 23 characters is too long, as any id is.)
    TypeAll(Keys("http://h/acct/ISB601\r"), 1);
    // The address has 20 characters, so it fits within 22. The slashes and the colon do no harm
    // because the check looks at "ISB601" alone.
    EXPECT_EQ(window->sittings, std::vector<std::string> { "http://h/acct/ISB601" });
    TypeAll(Keys("http://host/acct/ISB601\r"), 1);
    Settle();
    EXPECT_EQ(window->sittings.size(), 1u);
    // The counts run through the whole test: the long id, the seven digits, the '#' and the long
    // address make four requests.
    EXPECT_EQ(window->askedAgain, 4);
}

TEST_F(BarcodeKeys, OptionControlDeleteAndTabGoToTheWindow)
{
    // On the Mac, Qt reports the Option key as AltModifier and the Control key as MetaModifier.
    TypeAll({ { Qt::Key_1, "1", Qt::AltModifier }, { Qt::Key_2, "2", Qt::MetaModifier },
              { Qt::Key_Delete, "\x7f" }, { Qt::Key_Tab, "\t" } },
            1);
    EXPECT_EQ(window->passedOn, (std::vector<unsigned char> { '1', '2', 0x7F, '\t' }));
    TypeAll(Keys("5\r"), 1); // the buffer stayed empty: "5" alone
    EXPECT_EQ(window->sittings, std::vector<std::string> { "5" });
}

TEST_F(BarcodeKeys, BurstsThroughTheEventQueueLoseNoKey)
{
    QWidget* surface = window->GetSurface();
    std::vector<std::string> expected;
    // Queues 200 ids of 22 characters and a Return, 9200 press and release events, before any is
    // handled. The clock stands still, so no pause can split an id.
    for (int burst = 0; burst < 200; ++burst) {
        std::string id = std::to_string(1000000 + burst);
        // Seven digits and fifteen 'K's make 22 characters, the longest id accepted. The number
        // differs in each burst, so a lost, doubled or swapped id shows in the comparison.
        id += std::string(22 - id.size(), 'K');
        expected.push_back(id);
        for (const Key& key : Keys(id + "\r")) {
            QCoreApplication::postEvent(surface, new QKeyEvent(QEvent::KeyPress, key.qtKey, key.modifiers,
                                                               QString::fromStdString(key.text)));
            QCoreApplication::postEvent(surface, new QKeyEvent(QEvent::KeyRelease, key.qtKey, key.modifiers,
                                                               QString::fromStdString(key.text)));
        }
    }
    // The number of rounds is limited so that a lost key makes the test fail instead of waiting
    // forever.
    for (int i = 0; i < 50 && window->sittings.size() < expected.size(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window->sittings, expected);
}

TEST(FileNameCheck, LettersOfAnyScriptDigitsAndEightMarks)
{
    vorltest::RecordingAlertPresenter alerts;
    struct Case {
        const char* utf8;
        bool valid;
    };
    // A slash starts a new path component and only the last one is checked: "a#b/x" passes because
    // "x" does, while "a#b" alone is refused. The second name holds an e with a diaeresis as
    // UTF-8, a letter outside ASCII.
    for (const Case& c : { Case { "A1 b-2_x@y.z[1]", true }, Case { "Zo\xC3\xAB_12", true }, Case { "  12  ", true },
                           Case { "dir/x", true }, Case { "a#b/x", true }, Case { "a#b", false },
                           Case { "a\tb", false }, Case { "a;b", false } })
        EXPECT_EQ(isValidFileName(CStr255_AC::FromUtf8(c.utf8)), c.valid) << c.utf8;
    // One panel for each of the three refused names and none for the others, so the last panel
    // belongs to "a;b".
    ASSERT_EQ(alerts.Panels().size(), 3u);
    EXPECT_EQ(alerts.Panels()[2].message, "The filename [a;b] contains BAD Char = [;] ??????????");
}

TEST(ScanField, AKeyAfterTwoSecondsStartsANewScan)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    UInt32 ticks = 5000;
    SetTickClock([&ticks] { return ticks; });
    TWindow* window = NewTemplateWindow(9911, nullptr);
    ASSERT_NE(window, nullptr);
    auto* field = dynamic_cast<TSpecialEditText*>(window->FindSubView(MakeOSType("scan")));
    ASSERT_NE(field, nullptr);
    window->Show(true, false);
    auto* edit = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    auto type = [&](char c) {
        // sendEvent delivers at once and does not take over the event, so it can live on the
        // stack, unlike a posted one.
        QKeyEvent press(QEvent::KeyPress, int(static_cast<unsigned char>(c)), Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(edit, &press);
    };
    type('1');
    ticks += 10;
    type('2');
    CStr255_AC text;
    field->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "12");
    // 119 ticks are just under two seconds at 60 ticks a second, so the '3' joins the scan. It
    // comes 129 ticks after the '1', which shows that the pause is measured from the last key and
    // not from the start of the scan.
    ticks += 119;
    type('3');
    field->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "123");
    // One tick over two seconds: the '4' replaces "123" instead of following it.
    ticks += 121;
    type('4');
    field->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "4");
    window->Close();
    SetTickClock(nullptr);
}

} // namespace
