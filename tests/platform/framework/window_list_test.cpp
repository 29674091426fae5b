// Windows as a set: modal posing, closing, the window list, and screens.

#include "framework/Controls.h"
#include "framework/DialogBehavior.h"
#include "framework/ViewResources.h"
#include "framework/QtAlertPresenter.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The window comes back hidden and on the heap, and the calling test must get rid of it with Close
// or delete. The window list outlives a test, so a window left behind would upset those that check
// its size.
TWindow* MakeWindow(IDType id, WindowKind kind, CLongRect_AC frame)
{
    auto* window = new TWindow(kind);
    window->SetIdentifier(id);
    window->SetFrame(frame, false);
    return window;
}

// Compares addresses and does not look into the window, so it may be asked about one that has
// already been freed.
bool Exists(const TWindow* window)
{
    for (TWindow* w : GetWindowList())
        if (w == window)
            return true;
    return false;
}

} // namespace

TEST(WindowModal, PoseModallyAnswersTheDismissingIdentifier)
{
    vorltest::EnsureQtApplication();
    TWindow* dialog = MakeWindow(MakeOSType("dlog"), WindowKind::modal, CLongRect_AC(50, 50, 250, 150));
    bool shownWhilePosed = false;
    // Set up before PoseModally because that call blocks: the shot fires inside the modal loop,
    // where the dialog can be seen posing, and its Dismiss is what lets the loop end.
    QTimer::singleShot(20, [dialog, &shownWhilePosed] {
        shownWhilePosed = dialog->IsPosing() && dialog->GetSurface()->isVisible();
        dialog->Dismiss(MakeOSType("ok  "));
        dialog->Dismiss(MakeOSType("canc")); // the first dismissal counts
    });
    EXPECT_EQ(dialog->PoseModally(), MakeOSType("ok  "));
    EXPECT_TRUE(shownWhilePosed);
    EXPECT_FALSE(dialog->IsPosing());
    EXPECT_TRUE(dialog->IsShown()) << "the caller closes it";
    dialog->Close();
    EXPECT_FALSE(Exists(dialog));
}

TEST(WindowModal, ClosingAPosedWindowEndsTheLoopAndFreesItAfterwards)
{
    vorltest::EnsureQtApplication();
    TWindow* dialog = MakeWindow(MakeOSType("dlog"), WindowKind::modal, CLongRect_AC(50, 50, 250, 150));
    // Close runs while PoseModally is still on the stack and has yet to return, so the window has
    // to outlast its own closing until the loop has unwound. No Dismiss named an identifier, hence
    // kNoIdentifier.
    QTimer::singleShot(20, [dialog] { dialog->Close(); });
    EXPECT_EQ(dialog->PoseModally(), kNoIdentifier);
    EXPECT_FALSE(Exists(dialog));
}

TEST(WindowModal, TheModalResponderAnswersWithoutALoop)
{
    vorltest::EnsureQtApplication();
    TWindow* asked = nullptr;
    // With a responder set, PoseModally calls it instead of running a loop and hands back what it
    // returns, so no timer is needed to get out of the pose.
    SetModalResponder([&asked](TWindow* w) {
        asked = w;
        return MakeOSType("dele");
    });
    TWindow* dialog = MakeWindow(MakeOSType("dlog"), WindowKind::modal, CLongRect_AC(50, 50, 250, 150));
    EXPECT_EQ(dialog->PoseModally(), MakeOSType("dele"));
    EXPECT_EQ(asked, dialog);
    // The responder is global and holds a reference to a local of this test, so it has to be taken
    // out before the test ends.
    SetModalResponder(nullptr);
    delete dialog;
}

// A dialog of no class of its own ends its pose from any of its push
// buttons (clicked on its widget); a window class of its own that leaves the
// press to the framework ends from its OK, Cancel or default button, and its
// other buttons leave the pose going.
TEST(WindowModal, OKAndCancelEndThePoseOfADialogOfNoClassOfItsOwn)
{
    vorltest::EnsureQtApplication();
    struct OwnClass : TWindow {
        OwnClass()
            : TWindow(WindowKind::modal)
        {
        }
    };
    // What the responder returns, and so what PoseModally answers when the click dismissed
    // nothing. A dismissal made during the responder wins over it: 'ok  ' is expected although the
    // responder returned 'stil', while 'more' in a window of its own class gives 'stil'.
    constexpr IDType still = MakeOSType("stil");
    const struct {
        IDType button;
        bool ownClass;
        IDType answer;
    } cases[] = {
        { MakeOSType("ok  "), false, MakeOSType("ok  ") },
        { MakeOSType("canc"), false, MakeOSType("canc") },
        { MakeOSType("more"), false, MakeOSType("more") },
        { MakeOSType("ok  "), true, MakeOSType("ok  ") },
        { MakeOSType("cncl"), true, MakeOSType("cncl") },
        { MakeOSType("more"), true, still },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.button << (c.ownClass ? " own class" : ""));
        TWindow* dialog = c.ownClass ? new OwnClass : new TWindow(WindowKind::modal);
        dialog->SetFrame(CLongRect_AC(50, 50, 250, 150), false);
        auto* button = new TButton;
        button->SetIdentifier(c.button);
        button->SetFrame(CLongRect_AC(100, 60, 180, 84), false);
        dialog->AddSubView(button);
        // The click is made from within the responder, so the dialog is posing when the press
        // arrives and the press has a pose to end.
        SetModalResponder([button](TWindow*) {
            std::string why;
            EXPECT_TRUE(vorltest::ClickControl(button, &why)) << why;
            return still;
        });
        EXPECT_EQ(dialog->PoseModally(), c.answer);
        SetModalResponder(nullptr);
        dialog->Close();
    }
}

namespace {

// The stacking the window system is asked for, front first: a top-level
// widget goes on top when it is shown or raised (as an X server without a
// window manager stacks them) and leaves when it is hidden.
class StackingRecorder : public QObject {
public:
    // An event filter on the application sees the events of every widget, so the recorder needs an
    // existing application and has to be made before the windows whose showing it should record.
    StackingRecorder() { qApp->installEventFilter(this); }
    ~StackingRecorder() override { qApp->removeEventFilter(this); }
    StackingRecorder(const StackingRecorder&) = delete;
    StackingRecorder& operator=(const StackingRecorder&) = delete;

    // Index 0 is the front, so the iterator found earlier belongs to the higher widget. If either
    // widget is not in the stack the answer is false, so a hidden window cannot count as above or
    // below another.
    bool Above(const QWidget* upper, const QWidget* lower) const
    {
        const auto u = std::find(fStack.begin(), fStack.end(), upper);
        const auto l = std::find(fStack.begin(), fStack.end(), lower);
        return u != fStack.end() && l != fStack.end() && u < l;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The filter also gets events for objects that are not widgets and for child widgets;
        // neither has a place in a stack of top-level windows. The type is tested first because
        // the cast is valid only for a widget.
        if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow())
            return false;
        const QWidget* widget = static_cast<QWidget*>(object);
        // The widget is taken out before it is put back in front, so it is listed at most once.
        // Raising B in the stack [A, B] first leaves [A] and then gives [B, A]; a Hide stops after
        // the removal.
        if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange
            || event->type() == QEvent::Hide)
            std::erase(fStack, widget);
        if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange)
            fStack.insert(fStack.begin(), widget);
        return false;
    }

private:
    std::vector<const QWidget*> fStack;
};

// A floating window brought back while something is posed: hidden and shown
// again (the floating windows refreshed), then selected.
void BringBackFloating(TWindow* floating)
{
    // Hiding drops the floating window from the recorder's stack and showing puts it at the front,
    // so the posed window counts as above it again only if it is raised after that.
    floating->Show(false, false);
    floating->Show(true, true);
    floating->Select();
}

} // namespace

TEST(WindowStacking, APosedWindowIsAboveTheFloatingWindowsUntilItIsDismissed)
{
    vorltest::EnsureQtApplication();
    StackingRecorder stacking;
    TWindow* document = MakeWindow(MakeOSType("prev"), WindowKind::document, CLongRect_AC(0, 0, 400, 300));
    TWindow* toolbar = MakeWindow(MakeOSType("ptbr"), WindowKind::floating, CLongRect_AC(100, 50, 300, 150));
    document->Open();
    toolbar->Open();
    TWindow* dialog = MakeWindow(MakeOSType("rota"), WindowKind::modal, CLongRect_AC(150, 100, 350, 250));
    // h 200 and v 120 lie within the toolbar (h 100 to 300, v 50 to 150), the dialog (h 150 to
    // 350, v 100 to 250) and the document behind both, so the answer depends on the stacking
    // alone.
    const Point inBoth { 120, 200 }; // v, h: where the dialog and the toolbar overlap
    auto windowAt = [](Point where) {
        WindowPtr found = nullptr;
        FindWindow(where, &found);
        return found;
    };

    bool posed = false;
    // The checks run while PoseModally is under way. They would be skipped without notice if the
    // responder were not called, so posed records that it was, and for this dialog.
    SetModalResponder([&](TWindow* window) -> IDType {
        posed = window == dialog;
        EXPECT_GT(dialog->GetLevel(), toolbar->GetLevel());
        EXPECT_EQ(GetWindowList().front(), dialog);
        EXPECT_EQ(windowAt(inBoth), dialog->GetMacWindow()) << "a click where they overlap reaches the dialog";
        EXPECT_TRUE(stacking.Above(dialog->GetSurface(), toolbar->GetSurface()));
        // A window manager keeps the floating windows in its "above" layer.
        EXPECT_TRUE(dialog->GetSurface()->windowFlags() & Qt::WindowStaysOnTopHint);
        BringBackFloating(toolbar);
        EXPECT_TRUE(stacking.Above(dialog->GetSurface(), toolbar->GetSurface())) << "stays above while it is up";
        EXPECT_EQ(GetWindowList().front(), dialog);
        return MakeOSType("ok  ");
    });
    EXPECT_EQ(dialog->PoseModally(), MakeOSType("ok  "));
    SetModalResponder(nullptr);
    EXPECT_TRUE(posed);

    // Dismissed and still open, a modal window still takes all input: it
    // stays above the floating windows (as a sheet that its caller does not
    // wait for does). The floating window stays above the document.
    EXPECT_EQ(GetWindowList().front(), dialog);
    EXPECT_EQ(windowAt(inBoth), dialog->GetMacWindow());
    EXPECT_TRUE(stacking.Above(dialog->GetSurface(), toolbar->GetSurface()));
    EXPECT_TRUE(stacking.Above(toolbar->GetSurface(), document->GetSurface()));
    EXPECT_TRUE(dialog->GetSurface()->windowFlags() & Qt::WindowStaysOnTopHint);
    // A window of the document kind that was posed is of the normal level
    // again once it is dismissed.
    TWindow* posedDocument = MakeWindow(MakeOSType("asks"), WindowKind::document, CLongRect_AC(150, 100, 350, 250));
    posedDocument->Open();
    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    EXPECT_EQ(posedDocument->PoseModally(), MakeOSType("ok  "));
    SetModalResponder(nullptr);
    EXPECT_TRUE(stacking.Above(toolbar->GetSurface(), posedDocument->GetSurface()));
    EXPECT_FALSE(posedDocument->GetSurface()->windowFlags() & Qt::WindowStaysOnTopHint);
    delete posedDocument;
    delete dialog;
    delete toolbar;
    delete document;
}

TEST(WindowStacking, AnAlertIsAboveTheFloatingWindowsWhileItIsUp)
{
    vorltest::EnsureQtApplication();
    StackingRecorder stacking;
    TWindow* toolbar = MakeWindow(MakeOSType("ptbr"), WindowKind::floating, CLongRect_AC(100, 50, 300, 150));
    toolbar->Open();
    bool seen = false;
    QTimer poll;
    // ShowAlertPanel blocks until the alert is answered, so the checks have to come from a timer
    // that its loop serves. Ticks that arrive before the message box is up find no active modal
    // box and do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen = true;
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(stacking.Above(box, toolbar->GetSurface()));
        BringBackFloating(toolbar);
        EXPECT_TRUE(stacking.Above(box, toolbar->GetSurface())) << "stays above while it is up";
        box->buttons().front()->click();
    });
    poll.start(5);
    QtAlertPresenter presenter;
    presenter.ShowAlertPanel("The card is full.", "OK");
    EXPECT_TRUE(seen);
    delete toolbar;
}

TEST(WindowList, FindWindowWithIdentifierWalksFromTheFront)
{
    vorltest::EnsureQtApplication();
    TWindow* hidden = MakeWindow(MakeOSType("prev"), WindowKind::document, CLongRect_AC(0, 0, 50, 50));
    TWindow* document = MakeWindow(MakeOSType("prev"), WindowKind::document, CLongRect_AC(0, 0, 50, 50));
    TWindow* floating = MakeWindow(MakeOSType("flwi"), WindowKind::floating, CLongRect_AC(0, 0, 50, 50));
    document->Open();
    floating->Open();
    TWindow* later = MakeWindow(MakeOSType("natw"), WindowKind::document, CLongRect_AC(0, 0, 50, 50));
    later->Open(); // selected after the floating window, still behind it

    const std::vector<TWindow*> list = GetWindowList();
    // Asserted, not just expected, because the indexing below is unchecked. The count is 4 only if
    // earlier tests left no windows behind.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], floating);
    EXPECT_EQ(list[1], later);
    EXPECT_EQ(list[2], document);
    EXPECT_EQ(list[3], hidden);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("prev")), document) << "the shown one is in front";
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("flwi")), floating);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("none")), nullptr);
    // Two windows carry 'prev'. With the shown one closed, the search goes on to the hidden one,
    // so a hidden window can be found too.
    document->Close();
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("prev")), hidden);
    delete hidden;
    delete floating;
    delete later;
    EXPECT_TRUE(GetWindowList().empty());
}

TEST(WindowScreens, TheScreenAWindowMostlyLiesOn)
{
    // Two displays side by side, the main one first, replace the real ones, so the answers do not
    // depend on the machine. The setting is global and is undone at the end.
    SetDisplayProvider([] {
        return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024), CLongRect_AC(1280, 0, 3200, 1080) };
    });
    TWindow window;
    // The second frame runs from 1200 to 1500: 80 columns on the first screen, 220 on the second.
    // The third runs from 1180 to 1380, 100 on either side of 1280, and the tie goes to the first.
    const struct {
        CLongRect_AC frame;
        CLongRect_AC screen;
    } cases[] = {
        { CLongRect_AC(100, 100, 300, 300), CLongRect_AC(0, 0, 1280, 1024) },
        { CLongRect_AC(1200, 100, 1500, 300), CLongRect_AC(1280, 0, 3200, 1080) }, // more on the second
        { CLongRect_AC(1180, 100, 1380, 300), CLongRect_AC(0, 0, 1280, 1024) },    // a tie keeps the main one
        { CLongRect_AC(-900, -900, -800, -800), CLongRect_AC(0, 0, 1280, 1024) },  // on none: the main one
    };
    for (const auto& c : cases) {
        window.SetFrame(c.frame, false);
        EXPECT_EQ(window.GetScreenRect(), c.screen) << c.frame.left;
    }
    EXPECT_EQ(GetDisplayRects().size(), 2u);
    SetDisplayProvider(nullptr);
}

TEST(WindowScreens, AScreenSizedWindowIsShownFullScreenOnItsScreen)
{
    vorltest::EnsureQtApplication();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect g = screen->geometry();
    TWindow window(WindowKind::plain);
    // The right and bottom of a frame lie just outside it, whereas QRect::right() is left + width
    // - 1. Using right() and bottom() here would make the frame one pixel short of the screen each
    // way.
    window.SetFrame(CLongRect_AC(g.left(), g.top(), g.left() + g.width(), g.top() + g.height()), false);
    window.Show(true, true);
    EXPECT_TRUE(window.GetSurface()->isFullScreen());
    EXPECT_EQ(window.GetSurface()->screen(), screen);

    window.SetFrame(CLongRect_AC(10, 10, 110, 60), true);
    EXPECT_FALSE(window.GetSurface()->isFullScreen());
    EXPECT_EQ(window.GetSurface()->geometry(), QRect(10, 10, 100, 50));
}

namespace {

struct ClickView : TView {
    std::vector<CLongPoint_AC> clicks;
    bool closeWindow { false };
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC) override
    {
        // The click is stored before Close, since closing may take this view away along with its
        // window; nothing of the view is used after that call.
        clicks.push_back(where);
        if (closeWindow)
            GetWindow()->Close();
    }
};

void ClickSurface(QWidget* surface, QPoint at, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent event(type, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &event);
}

} // namespace

TEST(WindowMouse, ClicksGoToTheFrontmostEnabledViewUnderThePoint)
{
    vorltest::EnsureQtApplication();
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 200, 100), false);
    auto* back = new ClickView;
    back->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
    auto* front = new ClickView;
    front->SetFrame(CLongRect_AC(50, 20, 90, 40), false);
    window.AddSubView(back);
    window.AddSubView(front);
    window.Show(true, true);

    // (60, 25) lies in both views. front was added last and so is in front; its origin is (50,
    // 20), which gives (10, 5) in its own coordinates.
    ClickSurface(window.GetSurface(), QPoint(60, 25));
    ASSERT_EQ(front->clicks.size(), 1u);
    EXPECT_EQ(front->clicks[0], CLongPoint_AC(10, 5)) << "in the view's own coordinates";
    EXPECT_TRUE(back->clicks.empty());

    front->ViewEnable(false, false); // a disabled view does not take the click
    ClickSurface(window.GetSurface(), QPoint(60, 25));
    EXPECT_EQ(front->clicks.size(), 1u);
    EXPECT_EQ(back->clicks.size(), 1u) << "falls through to the view behind";

    front->Show(false, false);
    ClickSurface(window.GetSurface(), QPoint(15, 15));
    ASSERT_EQ(back->clicks.size(), 2u);
    EXPECT_EQ(back->clicks[1], CLongPoint_AC(5, 5));
}

TEST(WindowMouse, AClickThatClosesTheWindowIsSafe)
{
    vorltest::EnsureQtApplication();
    auto* window = new TWindow;
    window->SetFrame(CLongRect_AC(0, 0, 100, 100), false);
    auto* view = new ClickView;
    view->SetFrame(CLongRect_AC(0, 0, 100, 100), false);
    view->closeWindow = true;
    window->AddSubView(view);
    window->Show(true, true);
    ClickSurface(window->GetSurface(), QPoint(5, 5));
    EXPECT_FALSE(FindWindowWithIdentifier(0) == window);
    EXPECT_TRUE(GetWindowList().empty());
    // Qt handles deferred deletions when control returns to an event loop, and this test does not
    // run one. Asking for them by type carries out any that the closing left pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A dialog ('dlog' behaviour from its view resource) ends its pose with any
// of its buttons, pressed by the operator or by DismissByItem; the press goes
// up the chain as the operator's would, and an item that cannot be pressed
// leaves the pose going.
TEST(WindowModal, ADialogEndsWithTheButtonPressedOrDismissedBy)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    // Placed behind the dialog in the handler chain, it sees a press only if the press travels up
    // through the window. Each event is passed on to the base class, so recording does not end its
    // way.
    struct Presses : TEventHandler {
        std::vector<IDType> ids;
        void DoEvent(EventNumber number, TEventHandler* source, TEvent* event) override
        {
            if (number == mButtonHit)
                if (auto* view = dynamic_cast<TView*>(source))
                    ids.push_back(view->GetIdentifier());
            TEventHandler::DoEvent(number, source, event);
        }
    };
    constexpr IDType still = MakeOSType("stil");
    const IDType canc = MakeOSType("canc"), prcd = MakeOSType("prcd");
    // acted is what act should return and answer what PoseModally should return. A refused item
    // gives false, 'stil' and no press; an accepted one gives its own identifier as the answer and
    // as the single press.
    const struct {
        const char* what;
        std::function<bool(TWindow*)> act; // answers what it was asked to
        bool acted;
        IDType answer;
        std::vector<IDType> presses;
    } cases[] = {
        { "the operator's Proceed",
          [](TWindow* w) { return vorltest::ClickControl(w->FindSubView(MakeOSType("prcd"))); }, true, prcd, { prcd } },
        { "dismissed by Cancel", [](TWindow* w) { return GetDialogBehavior(w)->DismissByItem(MakeOSType("canc")); },
          true, canc, { canc } },
        { "dismissed by Proceed", [](TWindow* w) { return GetDialogBehavior(w)->DismissByItem(MakeOSType("prcd")); },
          true, prcd, { prcd } },
        { "a dimmed item", [](TWindow* w) { return GetDialogBehavior(w)->DismissByItem(MakeOSType("help")); }, false, still, {} },
        { "no such item", [](TWindow* w) { return GetDialogBehavior(w)->DismissByItem(MakeOSType("none")); }, false,
          still, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWindow* dialog = NewTemplateWindow(9995, nullptr);
        ASSERT_NE(GetDialogBehavior(dialog), nullptr);
        EXPECT_EQ(GetDialogBehavior(dialog)->GetIdentifier(), MakeOSType("dlog"));
        Presses presses;
        dialog->SetNextHandler(&presses);
        // Starts as the opposite of what is expected, so the check below fails if the responder
        // was not called.
        bool acted = !c.acted;
        SetModalResponder([&](TWindow* w) {
            acted = c.act(w);
            return still;
        });
        EXPECT_EQ(dialog->PoseModally(), c.answer);
        SetModalResponder(nullptr);
        EXPECT_EQ(acted, c.acted);
        EXPECT_EQ(presses.ids, c.presses);
        // presses is a local of this round and the dialog's next handler, so the dialog is closed
        // while presses still exists.
        dialog->Close();
    }

    // Outside a pose nothing is pressed.
    TWindow* dialog = NewTemplateWindow(9995, nullptr);
    Presses presses;
    dialog->SetNextHandler(&presses);
    // The window has not been posed, so the same item that was accepted above is refused here,
    // without a button hit going up the chain.
    EXPECT_FALSE(GetDialogBehavior(dialog)->DismissByItem(canc));
    EXPECT_TRUE(presses.ids.empty());
    dialog->Close();
}
