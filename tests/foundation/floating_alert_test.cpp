// The floating alert: one panel, stacked above a floating window, that never
// takes the keyboard focus; its close button lets the idle work look for new
// images again and the next alert builds a new panel.

#include "foundation/CurrentInputHandler.h"
#include "foundation/FloatingAlert.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Reads through testController without a check, so a test has to assert that it is not null first.
std::string LabelText()
{
    CStr255_AC text;
    testController->myLabel->GetText(text);
    return text.ToUtf8();
}

// Counts only windows that are shown and carry the alert's identifier, so a hidden panel that
// still exists is left out.
int PanelsOnScreen()
{
    const auto list = GetWindowList();
    return int(std::count_if(list.begin(), list.end(), [](TWindow* w) {
        return w->IsShown() && w->GetIdentifier() == MakeOSType("flal");
    }));
}

void Type(const QString& text)
{
    for (QChar c : text) {
        // The key code is 0 and only the text is set, which is enough for an edit field. The event
        // may live on the stack because sendEvent delivers it before returning; a posted event
        // would have to be allocated.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &press);
    }
}

struct FloatingAlertTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // One fixed screen of 1280 by 1024, so that window placement does not depend on the
        // machine running the test.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // Starts switched off, so that the true found after the close button is clicked can only
        // come from the click.
        setCheckForNewFiles(false);
    }
    void TearDown() override
    {
        delete testController;
        // The pointer is global, and an alert reuses the panel it finds there. Left pointing at
        // the deleted controller, it would lead the next test into freed memory.
        testController = nullptr;
        // Lets queued work from the deletion run while the fixed screen is still in place.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        SetDisplayProvider(nullptr);
    }
};

TEST_F(FloatingAlertTest, OnePanelAboveTheFloatingWindowWhileTheFocusStaysWhereItWas)
{
    auto palette = std::make_unique<TFloatWindow>();
    palette->SetFrame(CLongRect_AC(100, 100, 400, 200), false);
    auto* edit = new TEditText;
    edit->SetFrame(CLongRect_AC(10, 10, 250, 34), false);
    palette->AddSubView(edit);
    palette->Open();
    edit->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    // The rest of the test means nothing unless the edit field really has the focus before the
    // alert appears.
    ASSERT_EQ(QApplication::focusWidget(), edit->GetWidget());
    QWindow* focusWindow = QGuiApplication::focusWindow();
    ASSERT_NE(focusWindow, nullptr);

    myShowFloatingAlertWithString("Please scan a valid barcode first…");
    // The second alert goes into the panel of the first: one panel is on screen, and only its text
    // has changed.
    myShowFloatingAlertWithString("Second text");
    QCoreApplication::processEvents();
    ASSERT_NE(testController, nullptr);
    TWindow* panel = testController->window();
    EXPECT_EQ(PanelsOnScreen(), 1);
    EXPECT_EQ(LabelText(), "Second text");
    const auto list = GetWindowList();
    ASSERT_GE(list.size(), 2u);
    // The list runs from front to back, so index 0 is the topmost window and the palette comes
    // directly behind the panel.
    EXPECT_EQ(list[0], panel);
    EXPECT_EQ(list[1], palette.get());

    // Selecting the floating window again leaves the panel above it.
    palette->Select();
    EXPECT_EQ(GetWindowList()[0], panel);

    EXPECT_EQ(QGuiApplication::focusWindow(), focusWindow);
    EXPECT_EQ(QApplication::focusWidget(), edit->GetWidget());
    // Goes beyond comparing focus pointers: the keys are sent to whatever object has the focus and
    // must arrive in the edit field.
    Type("ab");
    EXPECT_EQ(edit->GetTextUtf8(), "ab");
}

TEST_F(FloatingAlertTest, CloseButtonHidesItEnablesTheImageCheckAndTheNextAlertBuildsANewPanel)
{
    myShowFloatingAlertWithString("First");
    ASSERT_NE(testController, nullptr);
    VorlNSWindowController* first = testController;
    TWindow* firstPanel = first->window();

    // Hiding through ibCloseWindow keeps the controller.
    first->ibCloseWindow(nullptr);
    EXPECT_FALSE(firstPanel->IsShown());
    EXPECT_EQ(testController, first);
    myShowFloatingAlertWithString("Again");
    // The same panel comes back, since the controller was kept.
    EXPECT_TRUE(firstPanel->IsShown());

    // Clicks the real button, so the connection from the button to its action is tested too. From
    // here on the controller kept in first must not be used.
    qobject_cast<QAbstractButton*>(first->fCloseButton->GetWidget())->click();
    // Has to be read before the event rounds below, which release the window. After them
    // firstPanel serves only as an address to search for and is no longer followed.
    EXPECT_FALSE(firstPanel->IsShown());
    EXPECT_EQ(testController, nullptr);
    EXPECT_TRUE(getCheckForNewFiles());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const auto after = GetWindowList();
    EXPECT_EQ(std::find(after.begin(), after.end(), firstPanel), after.end()); // released

    myShowFloatingAlertWithString("Next");
    ASSERT_NE(testController, nullptr);
    EXPECT_EQ(PanelsOnScreen(), 1);
    EXPECT_EQ(LabelText(), "Next");
}

} // namespace
