// Native controls of a window built from the test view resource 9990: the
// widgets the operator uses send the framework's event numbers up to the
// window, with the control as source.

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include <cstdlib>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The window's next handler: every event that passed the window.
class EventRecorder : public TEventHandler {
public:
    // The event object is not kept, and source is a plain pointer, good only as long as the
    // window's views exist.
    struct Seen {
        EventNumber number;
        TEventHandler* source;
    };
    // The base class is not called, so an event ends here once it is recorded.
    void DoEvent(EventNumber number, TEventHandler* source, TEvent*) override { seen.push_back({ number, source }); }
    std::vector<Seen> seen;
};

struct TestWindow {
    TestWindow()
    {
        // Qt has to be running before the template creates widgets, and the test resources have to
        // be in place before view resource 9990 is looked up.
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        window.reset(NewTemplateWindow(9990, nullptr));
        // The recorder is attached after the window is built, so the tests count only events that
        // come later.
        window->SetNextHandler(&recorder);
    }
    // The parameter is an array of five, four characters and the terminator, so an identifier of
    // another length does not compile. A missing view and a view of another class both give null.
    template <class T>
    T* Find(const char (&id)[5])
    {
        return dynamic_cast<T*>(window->FindSubView(MakeOSType(id)));
    }
    // Declared before the window and so destroyed after it: the window refers to the recorder as
    // its next handler until it is gone itself.
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
};

} // namespace

TEST(NativeControls, ClickingTheButtonSendsEvent3WithTheButtonAsSource)
{
    TestWindow t;
    auto* button = t.Find<TButton>("push");
    ASSERT_NE(button, nullptr);
    auto* widget = qobject_cast<QAbstractButton*>(button->GetWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->text(), "Press");
    widget->click();
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mButtonHit);
    EXPECT_EQ(t.recorder.seen[0].source, button);
}

TEST(NativeControls, ChoosingPopupItem3SendsEvent11AndMakesItCurrent)
{
    TestWindow t;
    auto* popup = t.Find<TPopup>("popu");
    ASSERT_NE(popup, nullptr);
    auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(popup->GetCurrentItem(), 1);
    // Qt emits activated only for a choice made by the user, not for an index set by code, so the
    // test emits it itself. Qt counts from 0 and the popup from 1, which makes index 2 item 3.
    combo->setCurrentIndex(2);
    emit combo->activated(2); // what the operator's choice emits
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mPopupHit);
    EXPECT_EQ(t.recorder.seen[0].source, popup);
    EXPECT_EQ(popup->GetCurrentItem(), 3);
    CStr255_AC text;
    popup->GetItemText(3, text);
    EXPECT_EQ(text, "Three");

    // Set by code: no event; items outside the list are ignored.
    popup->SetCurrentItem(4, true);
    popup->SetCurrentItem(9, true);
    EXPECT_EQ(popup->GetCurrentItem(), 4);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(t.recorder.seen.size(), 1u);
}

TEST(NativeControls, RadiosOfAClusterAreExclusiveAndSendEvent12)
{
    TestWindow t;
    auto* cluster = t.Find<TCluster>("clus");
    auto* rad1 = t.Find<TRadio>("rad1");
    auto* rad2 = t.Find<TRadio>("rad2");
    ASSERT_TRUE(cluster && rad1 && rad2);
    EXPECT_EQ(cluster->GetClusterValue(), MakeOSType("rad1"));
    // One click must change both radios, in the framework's state and on the widgets, yet only the
    // radio that goes on sends an event.
    qobject_cast<QAbstractButton*>(rad2->GetWidget())->click();
    EXPECT_TRUE(rad2->IsOn());
    EXPECT_FALSE(rad1->IsOn());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(rad1->GetWidget())->isChecked());
    EXPECT_EQ(cluster->GetClusterValue(), MakeOSType("rad2"));
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mRadioHit);
    EXPECT_EQ(t.recorder.seen[0].source, rad2);

    // Clicking the radio that is on changes nothing and sends nothing.
    qobject_cast<QAbstractButton*>(rad2->GetWidget())->click();
    EXPECT_TRUE(rad2->IsOn());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(rad2->GetWidget())->isChecked());
    EXPECT_EQ(t.recorder.seen.size(), 1u);
}

TEST(NativeControls, CheckBoxAndEditFieldReportTheOperatorsChanges)
{
    TestWindow t;
    auto* box = t.Find<TCheckBox>("chck");
    auto* edit = t.Find<TEditText>("edit");
    ASSERT_TRUE(box && edit);
    qobject_cast<QAbstractButton*>(box->GetWidget())->click();
    EXPECT_TRUE(box->IsOn());
    auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Hello");
    EXPECT_EQ(line->maxLength(), 20);
    line->selectAll();
    // Inserting replaces the selected "Hello" in one step, so the field sends a single event.
    line->insert(QString::fromUtf8("Caf\u00e9"));
    CStr255_AC text;
    edit->GetText(text);
    EXPECT_EQ(text, "Caf\x8E"); // MacRoman e-acute
    ASSERT_EQ(t.recorder.seen.size(), 2u);
    EXPECT_EQ(t.recorder.seen[0].number, mCheckBoxHit);
    EXPECT_EQ(t.recorder.seen[1].number, mEditTextHit);
    EXPECT_EQ(t.recorder.seen[1].source, edit);
}

TEST(NativeControls, NumberFieldValidatesAndClamps)
{
    TestWindow t;
    auto* number = t.Find<TNumberText>("qnt2");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetValue(), 5);
    // The rows show a range of 0 to 99: -0 is valid and -1 too small, 42 is valid and 100 too
    // large. Surrounding spaces and an empty text are accepted. The numbers of twenty digits do
    // not fit a long of 64 bits, and they still have to be judged by their sign instead of
    // wrapping into the range.
    struct Case {
        const char* text;
        long error;
    } cases[] = { { "42", kValidNumber }, { " -0 ", kValidNumber }, { "12a", kNonNumericCharacters },
        { "", kValidNumber }, { "-1", kValueTooSmall }, { "100", kValueTooLarge },
        { "99999999999999999999", kValueTooLarge }, { "-99999999999999999999", kValueTooSmall } };
    for (const Case& c : cases) {
        // SetText takes an invalid text as it is; the error shows only when the field is asked to
        // validate.
        number->SetText(CStr255_AC(c.text), false);
        EXPECT_EQ(number->GetValidationError(), c.error) << c.text;
    }
    // SetValue, unlike SetText, holds the number to the range: 1000 becomes 99, in the field and
    // on its widget.
    number->SetValue(1000, false);
    EXPECT_EQ(number->GetValue(), 99);
    EXPECT_EQ(qobject_cast<QLineEdit*>(number->GetWidget())->text(), "99");
}

TEST(NativeControls, WidgetsSitAtTheViewsWindowFrameAndFollowShowAndEnable)
{
    TestWindow t;
    auto* rad2 = t.Find<TRadio>("rad2");
    ASSERT_NE(rad2, nullptr);
    // Cluster at (20, 64), radio at (12, 52) inside it.
    EXPECT_EQ(rad2->GetWidget()->geometry(), QRect(32, 116, 150, 24));
    auto* cluster = t.Find<TCluster>("clus");
    // The calls go to the cluster and the results are read from the radio's widget: hiding or
    // disabling a view carries through to the native controls inside it.
    cluster->Show(false, true);
    EXPECT_TRUE(rad2->GetWidget()->isHidden());
    cluster->Show(true, true);
    EXPECT_FALSE(rad2->GetWidget()->isHidden());
    cluster->ViewEnable(false, true);
    EXPECT_FALSE(rad2->GetWidget()->isEnabled());
    cluster->ViewEnable(true, true);
    // The cluster is enabled again first, so the dimming alone accounts for the disabled widget.
    rad2->DimState(true, true);
    EXPECT_FALSE(rad2->GetWidget()->isEnabled());
    // The cluster moves from (20, 64) to (40, 70), by 20 across and 6 down, and the radio's widget
    // moves with it: 32 + 20 = 52 and 116 + 6 = 122.
    cluster->Locate(40, 70, true);
    EXPECT_EQ(rad2->GetWidget()->geometry(), QRect(52, 122, 150, 24));
}

TEST(NativeControls, ACloneHasTheSameFieldsAndItsOwnWidget)
{
    TestWindow t;
    auto* popup = t.Find<TPopup>("popu");
    popup->SetCurrentItem(2, false);
    // The copy takes over identifier, frame, items and current item, but neither the superview nor
    // the widget. Until it is placed in a window, the unique_ptr owns it.
    std::unique_ptr<TPopup> copy(popup->Clone());
    EXPECT_EQ(copy->GetIdentifier(), MakeOSType("popu"));
    EXPECT_EQ(copy->GetFrame(), popup->GetFrame());
    EXPECT_EQ(copy->GetCurrentItem(), 2);
    EXPECT_EQ(copy->GetNumberOfItems(), 4);
    EXPECT_EQ(copy->GetSuperView(), nullptr);
    EXPECT_EQ(copy->GetWidget(), nullptr);
    // The copy leaves the unique_ptr before it joins the window, so it does not have two owners.
    // Its widget is made on joining and already shows item 2, which is index 1.
    TPopup* placed = copy.release();
    t.window->AddSubView(placed);
    ASSERT_NE(placed->GetWidget(), nullptr);
    EXPECT_NE(placed->GetWidget(), popup->GetWidget());
    EXPECT_EQ(qobject_cast<QComboBox*>(placed->GetWidget())->currentIndex(), 1);
    auto* text = t.Find<TStaticText>("stat");
    std::unique_ptr<TStaticText> textCopy(text->Clone());
    EXPECT_EQ(textCopy->GetUserArea(), 7);
    EXPECT_EQ(textCopy->GetFont(), text->GetFont());
}

TEST(NativeControls, ProgressBarFollowsValueMaximumAndIndeterminate)
{
    vorltest::EnsureQtApplication();
    TWindow window;
    auto* bar = new TProgressIndicator;
    bar->SetFrame(CLongRect_AC(10, 10, 210, 30), false);
    window.AddSubView(bar);
    auto* widget = qobject_cast<QProgressBar*>(bar->GetWidget());
    ASSERT_NE(widget, nullptr);
    // The maximum comes first because values are held to it: further down, 40 becomes 10.
    bar->SetMaximum(10, false);
    bar->SetValue(4, true);
    EXPECT_EQ(widget->maximum(), 10);
    EXPECT_EQ(widget->value(), 4);
    bar->SetValue(40, true);
    EXPECT_EQ(bar->GetValue(), 10);
    // Qt shows a busy bar when minimum and maximum are both 0. The framework therefore has to keep
    // its own value and maximum, so that both widget numbers can return to 10 when the bar is
    // determinate again.
    bar->SetIndeterminate(true, true);
    EXPECT_EQ(widget->maximum(), 0);
    bar->SetIndeterminate(false, true);
    EXPECT_EQ(widget->maximum(), 10);
    EXPECT_EQ(widget->value(), 10);
}

#include <QGroupBox>
#include <QLabel>

// A text set by code reaches the widget the operator sees, for every control
// that shows one text.
TEST(NativeControls, TextsSetByCodeAppearOnTheirWidgets)
{
    TestWindow t;
    // Each widget class keeps its text under another name: a button's text, a group box's title, a
    // label's text. Any other widget gives an empty string, which fails the comparison.
    auto shown = [](QWidget* w) -> QString {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        return QString();
    };
    // Written as arrays of five because Find takes its identifier by reference to such an array; a
    // plain char pointer would not match.
    const char ids[][5] = { "push", "clus", "rad1", "stat", "chck" };
    for (const auto& id : ids) {
        auto* control = t.Find<TTitledControl>(id);
        ASSERT_NE(control, nullptr) << id;
        // The accented letter takes two bytes in UTF-8, so it shows whether the text is converted
        // properly on the way in, on the way back and on the way to the widget.
        control->SetText(CStr255_AC::FromUtf8("Caf\xC3\xA9"), true);
        CStr255_AC back;
        control->GetText(back);
        EXPECT_EQ(back.ToUtf8(), "Caf\xC3\xA9") << id;
        EXPECT_EQ(shown(control->GetWidget()), QString::fromUtf8("Caf\xC3\xA9")) << id;
    }
}

// A control that takes the keyboard target sends 26; the control it took it
// from sends 27, both with themselves as source. The operator's click into
// a field makes it the target.
TEST(NativeControls, TakingAndGivingUpTheTargetSendEvents26And27)
{
    // Constructed before the window and so destroyed after it; the other tests here do without an
    // application.
    TApplication application;
    TestWindow t;
    auto* edit = t.Find<TEditText>("edit");
    auto* number = t.Find<TNumberText>("qnt2");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(number, nullptr);

    ASSERT_TRUE(edit->BecomeTarget());
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mBecameTarget);
    EXPECT_EQ(t.recorder.seen[0].source, edit);

    // The order matters: edit gives up the target before number reports having it, so index 1 is
    // edit's event and index 2 number's.
    ASSERT_TRUE(number->BecomeTarget());
    ASSERT_EQ(t.recorder.seen.size(), 3u);
    EXPECT_EQ(t.recorder.seen[1].number, mResignedTarget);
    EXPECT_EQ(t.recorder.seen[1].source, edit);
    EXPECT_EQ(t.recorder.seen[2].number, mBecameTarget);
    EXPECT_EQ(t.recorder.seen[2].source, number);

    // Focus given by a click on the field's widget.
    t.window->Open();
    // Number is the target at this point, so the click adds two events: index 3 for number giving
    // it up, index 4 for edit taking it.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(edit->GetWidget(), &focus);
    EXPECT_TRUE(edit->IsTarget());
    ASSERT_EQ(t.recorder.seen.size(), 5u);
    EXPECT_EQ(t.recorder.seen[4].number, mBecameTarget);
    EXPECT_EQ(t.recorder.seen[4].source, edit);

    // Focus that Qt hands out by itself changes nothing.
    QFocusEvent handedOut(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(number->GetWidget(), &handedOut);
    EXPECT_TRUE(edit->IsTarget());
    EXPECT_EQ(t.recorder.seen.size(), 5u);

    // No other control asks for the target here, and giving it up still sends the event.
    ASSERT_TRUE(edit->ResignTarget(false));
    EXPECT_EQ(t.recorder.seen.back().number, mResignedTarget);
    EXPECT_EQ(t.recorder.seen.back().source, edit);
}
