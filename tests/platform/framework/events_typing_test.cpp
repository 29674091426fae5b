// Keys the operator types into the fields of framework windows, delivered as
// the window system delivers them (Qt's test library: the key goes to the
// focus window, through Qt's delivery, the input filter and the dispatcher).

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The window's next handler: every event that passed the window.
class EventRecorder : public TEventHandler {
public:
    void DoEvent(EventNumber number, TEventHandler* source, TEvent*) override
    {
        if (number == mButtonHit)
            if (auto* view = dynamic_cast<TView*>(source))
                pressed.push_back(view->GetIdentifier());
    }
    // The keys that passed the window.
    void DoKeyEvent(TToolboxEvent* event) override
    {
        keys.push_back(event->GetCharacter());
        TEventHandler::DoKeyEvent(event);
    }
    std::vector<IDType> pressed;
    std::vector<unsigned char> keys;
};

// A key pressed and released where the window system sends it: the focus
// window (its focus widget), or an open popup.
void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

void Type(const char* text)
{
    QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromUtf8(text));
}

class TypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        app.Start();
    }

    // The window opened in front and active, as the operator finds it.
    TWindow* OpenWindow(short id)
    {
        window.reset(NewTemplateWindow(id, nullptr));
        window->Open();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window->GetSurface()));
        return window.get();
    }

    template <class T>
    T* Find(const char (&id)[5])
    {
        return dynamic_cast<T*>(window->FindSubView(MakeOSType(id)));
    }

    // A click on the field's widget, as the operator's: it takes the focus.
    QLineEdit* ClickInto(TEditText* field)
    {
        auto* line = qobject_cast<QLineEdit*>(field->GetWidget());
        if (!line)
            return nullptr;
        QTest::mouseClick(line, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), line);
        return line;
    }

    TApplication app;
    std::unique_ptr<TWindow> window;
};

TEST_F(TypingTest, TypedTextReachesTheFieldOfAWindowWithoutANextHandler)
{
    OpenWindow(9990);
    auto* edit = Find<TEditText>("edit");
    auto* number = Find<TNumberText>("qnt2");
    ASSERT_TRUE(edit && number);
    edit->SetText(CStr255_AC(), true);
    number->SetText(CStr255_AC(), true);

    ASSERT_NE(ClickInto(edit), nullptr);
    Type("Smithe");
    Type(Qt::Key_Backspace);
    EXPECT_EQ(edit->GetTextUtf8(), "Smith");

    ASSERT_NE(ClickInto(number), nullptr);
    Type("42");
    EXPECT_EQ(number->GetValue(), 42);
}

TEST_F(TypingTest, ReturnAndEnterPressTheDefaultButton)
{
    EventRecorder recorder;
    OpenWindow(9990)->SetNextHandler(&recorder);
    auto* edit = Find<TEditText>("edit");
    ASSERT_TRUE(edit);
    ASSERT_NE(ClickInto(edit), nullptr);
    Type(Qt::Key_Return);
    Type(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(recorder.pressed, (std::vector<IDType> { MakeOSType("push"), MakeOSType("push") }));
    // With the default button dimmed nothing is pressed.
    Find<TButton>("push")->DimState(true, true);
    Type(Qt::Key_Return);
    EXPECT_EQ(recorder.pressed.size(), 2u);
}

// A window that comes in front gives the keyboard focus to its first edit
// field, not to the button before it: typing goes into the field, and Space
// presses no button.
TEST_F(TypingTest, AWindowInFrontTypesIntoItsFirstFieldAndNoKeyPressesAButton)
{
    EventRecorder recorder;
    OpenWindow(9990)->SetNextHandler(&recorder);
    auto* edit = Find<TEditText>("edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(QApplication::focusWidget(), edit->GetWidget());
    edit->SelectAll(true);
    Type("A B");
    EXPECT_EQ(edit->GetTextUtf8(), "A B");
    EXPECT_TRUE(recorder.pressed.empty());
    // Focus handed out leaves the target alone; a click into the field makes
    // it the target.
    EXPECT_FALSE(edit->IsTarget());
    ClickInto(edit);
    EXPECT_TRUE(edit->IsTarget());
}

// A key whose handler closes the window it was typed in, and passes the key
// on to the end of the chain, is spent: Qt does not hand it to the field that
// went with the window.
TEST_F(TypingTest, AKeyThatClosesItsWindowReachesNoWidgetAfter)
{
    class Closer : public TEventHandler {
    public:
        void DoKeyEvent(TToolboxEvent* event) override
        {
            if (closing && event->GetCharacter() == kEscapeCharCode) {
                TWindow* shut = closing;
                closing = nullptr;
                shut->Close();
            }
            TEventHandler::DoKeyEvent(event);
        }
        TWindow* closing { nullptr };
    } closer;
    closer.SetNextHandler(&app);
    TWindow* shown = OpenWindow(9990);
    shown->SetNextHandler(&closer);
    auto* edit = Find<TEditText>("edit");
    ASSERT_TRUE(edit);
    edit->SetText(CStr255_AC(), true);
    ASSERT_NE(ClickInto(edit), nullptr);
    QPointer<QWidget> field = edit->GetWidget();
    Type(Qt::Key_Escape);
    Type("a");
    EXPECT_EQ(edit->GetTextUtf8(), "a") << "the keys that close nothing still reach the field";
    closer.closing = window.release();
    Type(Qt::Key_Escape);
    EXPECT_TRUE(field.isNull()) << "the window and its field are gone";
}

// A posed window ends with what the operator typed: the name, then Return
// (its default button) or Escape (its cancel button).
TEST_F(TypingTest, APosedWindowTakesTheNameAndEndsWithReturnOrEscape)
{
    struct Case {
        Qt::Key key;
        IDType answer;
    };
    for (const Case c : { Case { Qt::Key_Return, MakeOSType("ok  ") }, Case { Qt::Key_Escape, MakeOSType("canc") } }) {
        SCOPED_TRACE(c.key);
        window.reset(NewTemplateWindow(9961, nullptr));
        TWindow* posed = window.get();
        auto* name = Find<TEditText>("fld1");
        ASSERT_TRUE(name);
        bool typed = false;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitForWindowActive(posed->GetSurface()) || !ClickInto(name))
                return posed->Dismiss(MakeOSType("fail"));
            Type("Smith");
            typed = true;
            Type(c.key);
            // Nothing ended the pose: end it, so the test goes on.
            QTimer::singleShot(0, posed->GetSurface(), [posed] { posed->Dismiss(MakeOSType("none")); });
        });
        const IDType answer = posed->PoseModally();
        EXPECT_TRUE(typed);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(name->GetTextUtf8(), "Smith");
    }
}

// A key that closes an open menu is the menu's: Escape closes the menu bar's
// menu, or a popup menu, and reaches no window, also when no widget of the
// station holds the keyboard focus (the key then goes to the menu alone).
TEST_F(TypingTest, EscapeThatClosesAMenuReachesNoWindow)
{
    ASSERT_TRUE(LoadMenus());
    EventRecorder recorder;
    OpenWindow(9990)->SetNextHandler(&recorder);
    Type(Qt::Key_Escape);
    ASSERT_EQ(recorder.keys, std::vector<unsigned char> { kEscapeCharCode }) << "the window's own Escape";
    recorder.keys.clear();
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();

    // The menu bar's first menu, opened by a click on its title.
    QMenuBar* bar = ShowApplicationMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions().first()).center());
    ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
    Type(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    EXPECT_TRUE(recorder.keys.empty());

    // A popup menu that the station pops up itself.
    auto* popup = Find<TPopup>("popu");
    ASSERT_TRUE(popup);
    bool menuOpened = false;
    QTimer::singleShot(0, [&] {
        menuOpened = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        Type(Qt::Key_Escape);
    });
    EXPECT_EQ(popup->TrackPopup(CLongPoint_AC(4, 4)), 0) << "nothing chosen";
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(recorder.keys.empty());
    // The menus that were shown go while the Qt application is whole.
    LoadMenus();
}

} // namespace
