// The Edit menu's text commands serve the field the operator is typing in:
// Copy and Paste; Select All by its key equivalent, then typing replaces the
// text; Clear takes the selection away. Keys go where the window system sends them (the
// focus window).

#include "app/Vorl2000Application.h"

#include "framework/Controls.h"
#include "framework/EventHandler.h"
#include "framework/Window.h"

#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

std::string TextOf(TEditText* field)
{
    CStr255_AC text;
    field->GetText(text);
    return text.ToUtf8();
}

// A window in front holding one text field, the station running.
class EditMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = vorltest::StartApplication(1000);
        ASSERT_NE(app->fMainWindow, nullptr);
        window = new TWindow;
        window->SetFrame(CLongRect_AC(100, 100, 400, 200), false);
        window->SetNextHandler(gApplication);
        field = new TEditText;
        field->SetFrame(CLongRect_AC(10, 10, 200, 30), false);
        window->AddSubView(field);
    }
    void TearDown() override
    {
        if (window)
            window->Close();
        vorltest::StopApplication(app);
    }

    std::unique_ptr<TVorl2000Application> app;
    TWindow* window { nullptr };
    TEditText* field { nullptr };
};

TEST_F(EditMenu, CopyAndPasteBelongToTheEditFieldInFront)
{
    // No field to copy from or paste into: both dimmed.
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cCopy));
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cPaste));
    window->Open();
    field->SetText(CStr255_AC("Smith"), false);
    field->BecomeTarget();
    field->SelectAll(false);

    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cCopy, &why)) << why;
    EXPECT_EQ(QApplication::clipboard()->text(), "Smith");
    field->SetText(CStr255_AC(""), false);
    ASSERT_TRUE(vorltest::ChooseCommand(cPaste, &why)) << why;
    EXPECT_EQ(TextOf(field), "Smith");
}

TEST_F(EditMenu, SelectAllAndClearServeTheFieldInFront)
{
    window->Open();
    window->Select();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->GetSurface()));
    field->SetText(CStr255_AC("12-17-2026"), false);
    field->BecomeTarget();
    auto* edit = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_NE(edit, nullptr);
    edit->setCursorPosition(edit->text().size());
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cClear)) << "nothing is selected";

    // Ctrl+A, then the name typed over the whole text.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText().toStdString(), "12-17-2026");
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("Ann"));
    EXPECT_EQ(TextOf(field), "Ann");

    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cSelectAll, &why)) << why;
    ASSERT_TRUE(vorltest::ChooseCommand(cCopy, &why)) << why;
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Ann");

    field->SetText(CStr255_AC("Smith"), false);
    ASSERT_TRUE(vorltest::ChooseCommand(cSelectAll, &why)) << why;
    ASSERT_TRUE(vorltest::ChooseCommand(cClear, &why)) << why;
    EXPECT_EQ(TextOf(field), "");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Ann") << "Clear leaves the clipboard";
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSelectAll)) << "an empty field has nothing to select";
}

} // namespace
