// Placed windows on a 1280 x 1024 display: the alignment choices and the
// offsets, the places the floating-window handler remembers, the reset's
// re-alignment, the top bar, the screen-filling windows and the no-touch
// window's clicks.

#include "app/TFloatWindowHandler.h"
#include "app/ViewClassRegistration.h"
#include "foundation/FreeScreenArea.h"
#include "foundation/WindowBases.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "prefs/PreviewPrefs.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>
#include <memory>
#include <vector>

namespace {

const CLongRect_AC kTemplateFrame(100, 100, 300, 400); // 200 x 300

struct WindowBasesTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fHandler = std::make_unique<TFloatWindowHandler>();
        setFloatWindowHandler(fHandler.get());
    }
    void TearDown() override
    {
        for (TWindow* w : fMade)
            delete w;
        setFloatWindowHandler(nullptr);
        SetDisplayProvider(nullptr);
    }

    // A window as a view resource would make it: identifier, choice and
    // frame first, then DoPostCreate.
    template <class T>
    T* Make(SInt32 choice, IDType id = MakeOSType("tst1"), CLongRect_AC frame = kTemplateFrame)
    {
        auto* w = new T;
        w->SetIdentifier(id);
        w->SetUserArea(choice);
        w->SetFrame(frame, false);
        w->DoPostCreate(nullptr);
        fMade.push_back(w);
        return w;
    }

    // The application's menu bar shown along the top of a 1280 x 1024 screen.
    static QMenuBar* ShowMenuBarOverTheScreen()
    {
        QMenuBar* bar = ShowApplicationMenuBar();
        if (!bar)
            return nullptr;
        const QRect where = bar->geometry();
        SetDisplayProvider([where] {
            return std::vector<CLongRect_AC> { CLongRect_AC(where.left(), where.top(), where.left() + 1280, where.top() + 1024) };
        });
        return bar;
    }

    std::unique_ptr<TFloatWindowHandler> fHandler;
    std::vector<TWindow*> fMade;
};

TEST_F(WindowBasesTest, ChoicesPlaceTheWindowOnItsScreen)
{
    struct Case {
        SInt32 choice;
        CLongRect_AC frame;
    };
    const Case cases[] = {
        { 1, CLongRect_AC(0, 10, 200, 310) },
        { 2, CLongRect_AC(0, 362, 200, 662) },
        { 3, CLongRect_AC(0, 723, 200, 1023) },
        { 4, CLongRect_AC(1080, 10, 1280, 310) },
        { 5, CLongRect_AC(1080, 362, 1280, 662) },
        { 6, CLongRect_AC(1080, 723, 1280, 1023) },
        { 10, CLongRect_AC(0, 0, 1280, 1024) },
        // No placement of their own: the template's frame stays.
        { 0, kTemplateFrame },
        { 7, kTemplateFrame },
        { -3, kTemplateFrame },
        { 11, kTemplateFrame },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(Make<TAlignWindow>(c.choice)->GetFrame(), c.frame);
    }
}

TEST_F(WindowBasesTest, SubclassOffsetsMoveTheAlignedFrame)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    prefs->thumbnailSize = 2; // strip 162 high
    prefs->level = 3;         // toolbar 225 high
    struct Case {
        const char* name;
        std::function<TAlignWindow*()> make;
        CLongRect_AC frame;
    };
    const Case cases[] = {
        // Offsets that would lift the window above the screen stop at its top.
        { "size info", [this] { return Make<TLayoutSizeInfoWindow>(1); }, CLongRect_AC(0, 0, 200, 300) },
        { "object list", [this] { return Make<TLayoutObjectListWindow>(4); }, CLongRect_AC(1080, 0, 1280, 300) },
        { "colour adjust", [this] { return Make<TColorAdjustWindow>(1); }, CLongRect_AC(0, 473, 200, 773) },
        { "coordinates", [this] { return Make<TCoordinatesWindow>(6); }, CLongRect_AC(1080, 723, 1280, 1023) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make()->GetFrame(), c.frame);
    }
}

// With the application's menu bar along the top of the screen, a window
// lifted by its offset stops below the bar.
TEST_F(WindowBasesTest, AnAlignedWindowStopsBelowTheApplicationMenuBar)
{
    QMenuBar* bar = ShowMenuBarOverTheScreen();
    ASSERT_NE(bar, nullptr);
    const QRect where = bar->geometry();
    getMyPreviewPrefs()->thumbnailSize = 2;
    getMyPreviewPrefs()->level = 3;
    const CLongRect_AC frame = Make<TLayoutSizeInfoWindow>(1)->GetFrame();
    bar->hide();
    EXPECT_EQ(frame.top, where.top() + kApplicationMenuBarHeight);
    EXPECT_EQ(frame.bottom - frame.top, 300);
}

// A floating window whose frame reaches up under the application's menu bar
// is not in a free place: it goes down below the bar, keeping its size and
// its left edge, even with no other floating window about.
TEST_F(WindowBasesTest, AFloatingWindowUnderTheMenuBarIsNotClear)
{
    QMenuBar* bar = ShowMenuBarOverTheScreen();
    ASSERT_NE(bar, nullptr);
    const QRect where = bar->geometry();
    auto* floating = new TWindow(WindowKind::floating);
    fMade.push_back(floating);
    floating->SetFrame(CLongRect_AC(where.left() + 100, where.top() + 10, where.left() + 300, where.top() + 110), false);
    const CLongRect_AC placed = FrameClearOfFloatingWindows(*floating);
    const CLongRect_AC below(where.left() + 100, where.top() + kApplicationMenuBarHeight, where.left() + 300,
                             where.top() + kApplicationMenuBarHeight + 100);
    floating->SetFrame(below, false);
    const CLongRect_AC kept = FrameClearOfFloatingWindows(*floating);
    bar->hide();
    EXPECT_EQ(placed, below);
    EXPECT_EQ(kept, below);
}

// No window lies under the menu bar or past the screen's edges: a floating
// window whose own place reaches past the bottom is not in a free place,
// one shown there opens inside the screen, and one the program moves under
// the menu bar and past the right edge stays below the bar at the edge,
// its size kept.
TEST_F(WindowBasesTest, ShownWindowsStayOnTheScreenBelowTheMenuBar)
{
    QMenuBar* bar = ShowMenuBarOverTheScreen();
    ASSERT_NE(bar, nullptr);
    const QRect where = bar->geometry();
    const SInt32 left = where.left(), top = where.top() + kApplicationMenuBarHeight, right = where.left() + 1280,
                 bottom = where.top() + 1024;
    auto* floating = new TWindow(WindowKind::floating);
    fMade.push_back(floating);
    floating->SetFrame(CLongRect_AC(left + 100, bottom - 50, left + 300, bottom + 50), false);
    const CLongRect_AC placed = FrameClearOfFloatingWindows(*floating);
    floating->Show(true, false);
    const CLongRect_AC opened = floating->GetFrame();
    floating->SetFrame(CLongRect_AC(left + 1200, where.top() + 5, left + 1400, where.top() + 105), false);
    const CLongRect_AC moved = floating->GetFrame();
    floating->Show(false, false);
    bar->hide();
    const CLongRect_AC inside(left + 100, bottom - 100, left + 300, bottom);
    EXPECT_EQ(placed, inside);
    EXPECT_EQ(opened, inside);
    EXPECT_EQ(moved, CLongRect_AC(right - 200, top, right, top + 100));
}

TEST_F(WindowBasesTest, HiddenWindowReopensAtItsPlaceWithItsTemplateSize)
{
    const IDType id = MakeOSType("algn");
    TAlignWindow* first = Make<TAlignWindow>(4, id);
    first->Show(true, false);
    first->SetFrame(CLongRect_AC(300, 200, 650, 600), false); // moved and resized
    first->Show(false, false);
    CLongRect_AC saved;
    ASSERT_TRUE(fHandler->GetFrame4Window(id, saved));
    EXPECT_EQ(saved, CLongRect_AC(300, 200, 650, 600));

    EXPECT_EQ(Make<TAlignWindow>(4, id)->GetFrame(), CLongRect_AC(300, 200, 500, 500));
    // The whole screen ignores the saved place.
    EXPECT_EQ(Make<TAlignWindow>(10, id)->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    // A window that is not shown hands nothing over when hidden again.
    TAlignWindow* hidden = Make<TAlignWindow>(1, MakeOSType("hidn"));
    hidden->Show(false, false);
    EXPECT_FALSE(fHandler->GetFrame4Window(MakeOSType("hidn"), saved));

    // The package information window and the custom API window take the
    // saved frame whole.
    fHandler->SetFrame4Window(MakeOSType("xmli"), CLongRect_AC(50, 60, 450, 560));
    TXMLInfoWindow* info = Make<TXMLInfoWindow>(4, MakeOSType("xmli"));
    EXPECT_EQ(info->GetFrame(), CLongRect_AC(50, 60, 450, 560));
    EXPECT_EQ(gPackageInfoWindow, info);
    gPackageInfoWindow = nullptr;
    fHandler->SetFrame4Window(MakeOSType("capi"), CLongRect_AC(10, 20, 30, 40));
    EXPECT_EQ(Make<TCustomAPIWindow>(4, MakeOSType("capi"))->GetFrame(), CLongRect_AC(10, 20, 30, 40));
}

TEST_F(WindowBasesTest, ResetAlignsMovedWindowsAndLeavesChoiceZero)
{
    TAlignWindow* right = Make<TAlignWindow>(4, MakeOSType("rght"));
    TAlignWindow* loose = Make<TAlignWindow>(0, MakeOSType("free"));
    right->Show(true, false);
    loose->Show(true, false);
    right->SetFrame(CLongRect_AC(400, 400, 600, 700), false);
    loose->SetFrame(CLongRect_AC(20, 30, 220, 330), false);
    right->Show(false, false); // remembered
    right->Show(true, false);

    fHandler->ResetAllFloatWindowLocations();
    AlignFloatWindowsForChoice();
    EXPECT_EQ(right->GetFrame(), CLongRect_AC(1080, 10, 1280, 310));
    EXPECT_EQ(loose->GetFrame(), CLongRect_AC(20, 30, 220, 330));
    // The forgotten place no longer counts at the next creation.
    right->SetFrame(CLongRect_AC(400, 400, 600, 700), false);
    EXPECT_EQ(Make<TAlignWindow>(4, MakeOSType("rght"))->GetFrame(), CLongRect_AC(1080, 10, 1280, 310));
}

TEST_F(WindowBasesTest, TopBarLiesAlongTheTopBesideThePreview)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    EXPECT_EQ(Make<TTopBarWindow>(0, MakeOSType("tbar"), CLongRect_AC(40, 0, 240, 90))->GetFrame(),
              CLongRect_AC(1, 2, 1280, 92));

    auto* preview = new TWindow;
    fMade.push_back(preview);
    preview->SetIdentifier(MakeOSType("prev"));
    preview->SetFrame(CLongRect_AC(0, 100, 1000, 900), false);
    prefs->halfSizeThumbnailWindow = 1;
    EXPECT_EQ(Make<TTopBarWindow>(0, MakeOSType("tbar"), CLongRect_AC(40, 0, 240, 90))->GetFrame().right, 1000);
    auto* second = new TView;
    second->SetIdentifier(MakeOSType("euv2"));
    preview->AddSubView(second);
    EXPECT_EQ(Make<TTopBarWindow>(0, MakeOSType("tbar"), CLongRect_AC(40, 0, 240, 90))->GetFrame().right, 718);
    prefs->halfSizeThumbnailWindow = 0;
    EXPECT_EQ(Make<TTopBarWindow>(0, MakeOSType("tbar"), CLongRect_AC(40, 0, 240, 90))->GetFrame().right, 1280);
}

// With the application's menu bar along the top of the screen, the top bar
// lies 2 points below it: its tabs are not covered by the menu bar.
TEST_F(WindowBasesTest, TopBarLiesBelowTheApplicationMenuBar)
{
    QMenuBar* bar = ShowMenuBarOverTheScreen();
    ASSERT_NE(bar, nullptr);
    const QRect where = bar->geometry();
    const CLongRect_AC frame = Make<TTopBarWindow>(0, MakeOSType("tbar"), CLongRect_AC(40, 0, 240, 90))->GetFrame();
    bar->hide();
    EXPECT_EQ(frame.top, where.top() + kApplicationMenuBarHeight + 2);
    EXPECT_EQ(frame.bottom - frame.top, 90);
}

TEST_F(WindowBasesTest, ScreenFillingWindowsAndTheNoTouchCover)
{
    EXPECT_EQ(Make<TResizeToScreenWindow>(0)->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    auto* noTouch = new TNoTouchWindow;
    fMade.push_back(noTouch);
    auto* tap = new TView;
    tap->SetIdentifier(MakeOSType("ntap"));
    tap->SetFrame(CLongRect_AC(5, 5, 50, 50), false);
    noTouch->AddSubView(tap);
    noTouch->SetFrame(kTemplateFrame, false);
    noTouch->SetOwner(noTouch);
    noTouch->DoPostCreate(nullptr);
    EXPECT_EQ(noTouch->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    EXPECT_EQ(tap->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    EXPECT_EQ(noTouch->GetOwner(), nullptr); // made without an owner
}

// A view that counts the clicks it gets.
struct ClickCounter : TView {
    void DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC) override { ++clicks; }
    int clicks { 0 };
};

TWindow* FrontWindow()
{
    for (TWindow* w : GetWindowList())
        if (w->IsShown() && !w->IsFloating())
            return w;
    return nullptr;
}

void ClickSurface(TWindow* window, QPoint at)
{
    QWidget* surface = window->GetSurface();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
}

TEST_F(WindowBasesTest, ClickOnNoTouchWindowSelectsItsOwnerAndReachesNoView)
{
    for (bool withOwner : { true, false }) {
        SCOPED_TRACE(withOwner);
        auto* owner = new TWindow;
        fMade.push_back(owner);
        owner->SetFrame(CLongRect_AC(50, 50, 250, 250), false);
        owner->Open();
        auto* noTouch = new TNoTouchWindow;
        fMade.push_back(noTouch);
        auto* counter = new ClickCounter;
        counter->SetFrame(CLongRect_AC(0, 0, 100, 100), false);
        noTouch->AddSubView(counter);
        noTouch->SetFrame(CLongRect_AC(300, 300, 500, 500), false);
        noTouch->DoPostCreate(nullptr);
        if (withOwner)
            noTouch->SetOwner(owner);
        noTouch->Show(true, false);
        auto* other = new TWindow;
        fMade.push_back(other);
        other->SetFrame(CLongRect_AC(600, 50, 800, 250), false);
        other->Open();
        ASSERT_EQ(FrontWindow(), other);

        ClickSurface(noTouch, QPoint(20, 20));
        EXPECT_EQ(FrontWindow(), withOwner ? owner : other);
        EXPECT_EQ(counter->clicks, 0);
        noTouch->Select(); // never brings itself forward
        EXPECT_EQ(FrontWindow(), withOwner ? owner : other);

        // Activated by the window system: the activation goes to the owner.
        other->Select();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(noTouch->GetSurface(), &activate);
        EXPECT_EQ(FrontWindow(), withOwner ? owner : other);
    }
}

TEST_F(WindowBasesTest, EveryWindowBaseIsMadeFromItsViewResource)
{
    RegisterMacAppClasses();
    const std::string views = vorltest::UseTestResources() + "/views/";
    const char* classes[] = { "TAlignWindow", "TCoordinatesWindow", "TLayoutSizeInfoWindow", "TColorAdjustWindow",
                              "TLayoutObjectListWindow", "TXMLInfoWindow", "TCustomAPIWindow", "TTopBarWindow",
                              "TResizeToScreenWindow", "TNoTouchWindow", "TEmailStartupWindow", "TBaseWindow",
                              "TIdleWindow" };
    short id = 9880;
    for (const char* name : classes) {
        SCOPED_TRACE(name);
        const std::string json = std::string("{ \"class\": \"") + name
            + "\", \"id\": \"regw\", \"kind\": \"floating\", \"frame\": [10, 10, 200, 300], \"userArea\": 1,"
              " \"subviews\": [ { \"class\": \"TProgressView2\", \"id\": \"pv2 \", \"frame\": [0, 0, 50, 20] },"
              " { \"class\": \"TOffscreenPicture\", \"id\": \"offs\", \"frame\": [0, 20, 50, 20] },"
              " { \"class\": \"TFramedOffscreenPicture\", \"id\": \"frmd\", \"frame\": [0, 40, 50, 20] },"
              " { \"class\": \"TExternalFilePicture\", \"id\": \"extp\", \"frame\": [0, 60, 50, 20] } ] }";
        vorltest::WriteFileBytes(views + std::to_string(id) + ".json",
                                 std::vector<unsigned char>(json.begin(), json.end()));
        TWindow* window = NewTemplateWindow(id++, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(std::string(typeid(*window).name()), std::to_string(std::strlen(name)) + name);
        fMade.push_back(window);
        if (dynamic_cast<TXMLInfoWindow*>(window))
            gPackageInfoWindow = nullptr;
    }
}

} // namespace
