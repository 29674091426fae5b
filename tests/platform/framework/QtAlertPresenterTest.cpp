// The Qt presenter shows real message boxes: a timer presses their buttons
// the way the operator would.

#include "framework/Alerts.h"
#include "framework/QtAlertPresenter.h"
#include "foundation/Messages.h"
#include "foundation/ImageDownloadState.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// What the presser found in the box. The labels run in the box's order and end at the one pressed,
// so pressing the first of two buttons records only that one.
struct SeenBox {
    QString text;
    QStringList buttons;
    QThread* thread { nullptr };
};

// Presses the button `label` of the first message box that appears. The
// timer belongs to the test, so it cannot fire into a finished test's
// variables.
class PressWhenShown {
public:
    // The label is copied into the timer's function, but the SeenBox is held by reference. It must
    // therefore be declared before the presser, as the tests do, so that it is destroyed later.
    PressWhenShown(const QString& label, SeenBox& seen)
    {
        QObject::connect(&fTimer, &QTimer::timeout, [this, label, &seen] {
            // Until a message box is up there is nothing to press, and the timer just tries again
            // 10 ms later. Its ticks arrive while the box is open because a modal box runs an
            // event loop of its own.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.text = box->text();
            seen.thread = QThread::currentThread();
            // If no label matches, the timer keeps running and the labels are added again at the
            // next tick.
            for (QAbstractButton* b : box->buttons()) {
                seen.buttons << b->text();
                if (b->text() == label) {
                    // Stopped before the click, so a later tick cannot record or press a second
                    // box. One presser therefore serves one box.
                    fTimer.stop();
                    b->click();
                    return;
                }
            }
        });
        fTimer.start(10);
    }

private:
    QTimer fTimer;
};

} // namespace

TEST(QtAlertPresenter, ShowsTheMessageAlertWithItsTextAndReturnsTheItemPressed)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    SeenBox seen;
    // Has to be set up before the alert: MacAppAlert does not return until a button is pressed, so
    // nothing after it could press one.
    PressWhenShown presser("OK", seen);
    // A Pascal string: the first byte is the length, 12 for "Card is full".
    Str255 text = { 12, 'C', 'a', 'r', 'd', ' ', 'i', 's', ' ', 'f', 'u', 'l', 'l' };
    ParamText(text, nullptr, nullptr, nullptr);
    EXPECT_EQ(MacAppAlert(1001, nullptr), 1);
    EXPECT_EQ(seen.text, "Card is full");
    EXPECT_EQ(seen.buttons, QStringList { "OK" });
    // The presenter is a local variable, so the global pointer to it must be cleared before the
    // test ends.
    SetAlertPresenter(nullptr);
}

TEST(QtAlertPresenter, APanelAskedForFromAnotherThreadRunsOnTheMainThreadAndBlocksTheCaller)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    SeenBox seen;
    PressWhenShown presser("OK", seen);
    std::atomic<bool> returned { false };
    // The flag is set only after the call returns, so it stays false for as long as the worker is
    // blocked by the panel.
    std::thread worker([&] {
        presenter.ShowAlertPanel("Download failed\rTry again", "OK");
        returned = true;
    });
    QEventLoop loop;
    QTimer poll;
    // The main thread has to run an event loop here, since the box is shown on it. Waiting in join
    // instead would leave the worker and the main thread waiting for each other.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (returned)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(seen.thread, QCoreApplication::instance()->thread());
    // The carriage return of the Mac text must reach the box as a newline.
    EXPECT_EQ(seen.text, "Download failed\nTry again");
    EXPECT_EQ(seen.buttons, QStringList { "OK" });
}

// The two-button panel: "YES" answers true, "NO" false, asked on the main
// thread or from a worker.
TEST(QtAlertPresenter, TheTwoButtonPanelAnswersWhichButtonWasPressed)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    // Each pass needs a new SeenBox and a new presser: the labels would otherwise pile up, and a
    // presser's timer stops after its one click.
    for (const char* pressed : { "YES", "NO" }) {
        SCOPED_TRACE(pressed);
        SeenBox seen;
        PressWhenShown presser(QString::fromLatin1(pressed), seen);
        EXPECT_EQ(presenter.ShowAlertPanel("Get Groupcode and Rename files?", "YES", "NO"),
                  std::string(pressed) == "YES");
        EXPECT_EQ(seen.text, "Get Groupcode and Rename files?");
        // The default button first (the presser stops at the one it presses).
        EXPECT_EQ(seen.buttons.first(), "YES");
    }

    SeenBox seen;
    PressWhenShown presser("NO", seen);
    // -1 means no answer yet. A plain bool could not tell the poll below whether NO was pressed or
    // the panel is still open.
    std::atomic<int> answer { -1 };
    std::thread worker([&] { answer = presenter.ShowAlertPanel("Search other days?", "YES", "NO") ? 1 : 0; });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (answer != -1)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_EQ(answer, 0);
    // NO is the second button, so the presser passed YES on its way and both labels are recorded.
    EXPECT_EQ(seen.buttons, (QStringList { "YES", "NO" }));
    EXPECT_EQ(seen.thread, QCoreApplication::instance()->thread());

    // Without a presenter that asks, the answer is the button that changes nothing.
    struct Silent : AlertPresenter {
        short ShowAlert(short, const std::string (&)[4], short cancelItem) override { return cancelItem; }
        // Overriding this overload hides the three-argument one, so the using declaration brings
        // it back. Silent does not override that one, and the call below reaches the base class,
        // which answers false.
        void ShowAlertPanel(const std::string&, const std::string&) override { }
        using AlertPresenter::ShowAlertPanel;
    } silent;
    EXPECT_FALSE(silent.ShowAlertPanel("Delete?", "YES", "NO"));
}

TEST(QtAlertPresenter, AMessageFromTheDownloadThreadShowsAPanelOnTheMainThreadAndBlocksTheWorker)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    // DisplayNormalMessage is not handed a presenter, so the one to use has to be installed
    // globally.
    SetAlertPresenter(&presenter);
    // Set before the worker starts and cleared after it is joined, so the value does not change
    // while the worker runs and later tests find it false.
    gRunningInThread = true;
    SeenBox seen;
    PressWhenShown presser("OK", seen);
    vorltest::StderrCapture capture;
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        DisplayNormalMessage("Image download failed");
        returned = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (returned)
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    gRunningInThread = false;
    SetAlertPresenter(nullptr);

    EXPECT_TRUE(returned);
    EXPECT_EQ(seen.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(seen.text, "Image download failed");
    EXPECT_EQ(seen.buttons, QStringList { "OK" });
    // One message must leave its text and the function's name in stderr twice each. Counting,
    // rather than searching, notices a lost entry as well as an extra one.
    const QString log = QString::fromStdString(capture.Text());
    EXPECT_EQ(log.count("Image download failed"), 2) << log.toStdString();
    EXPECT_EQ(log.count("DisplayNormalMessage"), 2) << log.toStdString();
}

// An alert missing from the resources never answers an item that goes on:
// the operator sees a plain error naming the alert, and the caller gets its
// cancel item.
TEST(QtAlertPresenter, AMissingAlertShowsAnErrorNamingItAndAnswersTheCallersCancelItem)
{
    vorltest::EnsureQtApplication();
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    SeenBox seen;
    PressWhenShown presser("OK", seen);
    vorltest::StderrCapture log;
    // Clears texts that an earlier test may have left behind.
    ParamText(nullptr, nullptr, nullptr, nullptr);
    // The operator can only press OK, yet the answer is 3: it comes from the caller's cancel item,
    // not from the button.
    EXPECT_EQ(MacAppAlert(4242, nullptr, 3), 3);
    SetAlertPresenter(nullptr);
    EXPECT_TRUE(seen.text.contains("Alert 4242 is missing")) << seen.text.toStdString();
    EXPECT_EQ(seen.buttons, QStringList { "OK" });
    EXPECT_NE(log.Text().find("alert 4242 is missing from the resources"), std::string::npos) << log.Text();
}
