// The cancel-key check inside a synchronous loop: the test never returns to
// the event loop; keys are posted to a window as the window system would
// deliver them, and checkForCmdDot pumps them itself.

#include "foundation/Messages.h"

#include "framework/EventPump.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class KeyCountingWidget : public QWidget {
public:
    int keys { 0 };

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

class CmdDotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        window = std::make_unique<KeyCountingWidget>();
        window->resize(100, 100);
        window->show();
        ResetSysBeepCount();
    }
    // A key a failed check left queued belongs to no other test.
    void TearDown() override { FlushEvents(everyEvent, 0); }

    void postKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    }

    std::string cancelMessage() const
    {
        Str255 entry;
        GetIndString(entry, 4105, 4);
        return std::string(reinterpret_cast<const char*>(entry + 1), entry[0]);
    }

    std::unique_ptr<KeyCountingWidget> window;
    vorltest::RecordingAlertPresenter alerts;
};

TEST_F(CmdDotTest, OtherKeyIsConsumedAndIsNoCancel)
{
    postKey(Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(checkForCmdDot());
    EXPECT_FALSE(EventAvail(keyDownMask, nullptr)); // the 'a' is gone
    EXPECT_EQ(window->keys, 0);                      // and never reached the widget
    EXPECT_EQ(SysBeepCount(), 0);
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CmdDotTest, NoPendingKeyReturnsFalse)
{
    EXPECT_FALSE(checkForCmdDot());
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(CmdDotTest, PeriodWithoutCommandIsNoCancel)
{
    postKey(Qt::Key_Period, Qt::NoModifier, ".");
    EXPECT_FALSE(checkForCmdDot());
    EXPECT_EQ(SysBeepCount(), 0);
}

TEST_F(CmdDotTest, CancelKeysBeepAndShowTheMessage)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    // Escape, and Command-period (Command is the Ctrl key; Ctrl-period may
    // type no text).
    const Case cases[] = {
        { Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)) },
        { Qt::Key_Period, Qt::ControlModifier, QString() },
        { Qt::Key_Period, Qt::ControlModifier, "." },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        postKey(c.key, c.modifiers, c.text);
        EXPECT_TRUE(checkForCmdDot());
        ++n;
        EXPECT_EQ(SysBeepCount(), n);
        ASSERT_EQ(alerts.Alerts().size(), size_t(n));
        EXPECT_EQ(alerts.Alerts().back().alertID, 1001);
        EXPECT_EQ(alerts.Alerts().back().params[0], cancelMessage());
    }
    EXPECT_FALSE(cancelMessage().empty());
}

TEST_F(CmdDotTest, SilentFormBeepsWithoutMessage)
{
    postKey(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_TRUE(checkForCmdDot(0));
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CmdDotTest, OnlyTheFirstKeyIsTaken)
{
    postKey(Qt::Key_A, Qt::NoModifier, "a");
    postKey(Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_FALSE(checkForCmdDot(0)); // 'a'
    EXPECT_TRUE(checkForCmdDot(0));  // then Escape
}

} // namespace
