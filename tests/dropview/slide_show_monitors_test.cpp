// The expert slide show on the customers' monitors: the offscreen platform
// given three screens (the ctest entry test_dropview.monitor_screens), so
// two monitors beside the main display. Each new page enters the chain's
// first monitor and the older pages move on; the pages' offscreens handed
// between the windows are freed once (AddressSanitizer); a click on a page
// ends nothing.

#include "SlideShowFixture.h"

#include "dropview/ExternalVideoMonitors.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

using namespace slidetest;

namespace {

class SlideShowMonitorScreens : public SlideShowTest {
protected:
    void SetUp() override
    {
        SlideShowTest::SetUp();
        SetDisplayProvider(nullptr); // the Qt screens
        tExternalVideoPrefStruct* video = getMyExternalVideoPref();
        video->useExternalVideoMonitors = 1;
        prefs->enableExpertMode = 1;
        prefs->slideShowOnExternalMonitor = 1;
        prefs->rows = 1;
        prefs->cols = 2;
    }
    void TearDown() override
    {
        server.reset();
        SlideShowTest::TearDown();
    }
    void StartServer()
    {
        server = std::make_unique<TExternalVideoWindowServer>();
        server->DoInit();
    }
    std::unique_ptr<TExternalVideoWindowServer> server;
};

TSlideShowMainView* PageIn(TWindow* window)
{
    return dynamic_cast<TSlideShowMainView*>(window->FindSubView(kSlideShowMainViewID));
}

TEST_F(SlideShowMonitorScreens, ChainFollowsTheShiftDirection)
{
    if (QGuiApplication::screens().size() < 3)
        GTEST_SKIP() << "runs on the three screens of the ctest entry test_dropview.monitor_screens";
    OpenControlWindow();
    for (short direction : { 2, 1 }) {
        getMyExternalVideoPref()->doShiftImageDirection = direction;
        StartServer();
        ASSERT_EQ(server->GetNumberOfExternalDevices(), 2);
        behavior->UseExternalVideoMonitors(true);
        behavior->SetWindowList();
        const std::vector<TWindow*> expected = direction == 2
            ? std::vector<TWindow*> { server->GetWindow(1), server->GetWindow(2) }
            : std::vector<TWindow*> { server->GetWindow(2), server->GetWindow(1) };
        EXPECT_EQ(behavior->GetWindowChain(), expected) << direction;
        behavior->StartSlideShow(false);
        EXPECT_TRUE(behavior->GetWindowChain().empty());
        server.reset();
    }
}

TEST_F(SlideShowMonitorScreens, PagesMoveAlongTheMonitorsAndAClickEndsNothing)
{
    if (QGuiApplication::screens().size() < 3)
        GTEST_SKIP() << "runs on the three screens of the ctest entry test_dropview.monitor_screens";
    AddImages(6, 80, 60);
    getMyExternalVideoPref()->doShiftImageDirection = 2;
    StartServer();
    OpenControlWindow();
    startSlideShow(true);
    ASSERT_TRUE(isSlideShowActive());
    EXPECT_TRUE(IsMenuBarVisible()); // the main display keeps its menus
    auto* first = dynamic_cast<TExternalVideoWindow*>(server->GetWindow(1));
    auto* second = dynamic_cast<TExternalVideoWindow*>(server->GetWindow(2));
    ASSERT_TRUE(first && second);

    behavior->NextPage(); // images 1, 2
    TSlideShowMainView* a = PageIn(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(first->GetDrawOffscreen(), a->GetOffscreen());
    EXPECT_FALSE(first->GetShowServerImage());
    EXPECT_EQ(a->GetSize(), CLongPoint_AC(960, 540));

    behavior->NextPage(); // images 3, 4
    TSlideShowMainView* b = PageIn(first);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(PageIn(second), a);
    EXPECT_EQ(second->GetDrawOffscreen(), a->GetOffscreen());
    EXPECT_EQ(first->GetDrawOffscreen(), b->GetOffscreen());

    behavior->NextPage(); // images 5, 6: the oldest page goes
    EXPECT_EQ(PageIn(second), b);
    EXPECT_EQ(second->GetDrawOffscreen(), b->GetOffscreen());
    EXPECT_EQ(dynamic_cast<TSlideShowView*>(PageIn(first)->FindSubView(Cell(0)))->GetImageNumber(), 5);

    // The newest page is drawn on its monitor.
    first->UpdateWindow();
    const QImage shown = first->GetSurfaceImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0u); // the black page

    // A click on a monitor's page ends nothing.
    vorltest::ClickInWindow(first, CLongPoint_AC(240, 270));
    fApp->RunPostedCommands();
    EXPECT_TRUE(isSlideShowActive());
    EXPECT_TRUE(IsOpen(first));

    // The server's next image takes the monitor back from the show.
    startSlideShow(false);
    GWorldPtr picture = myNewColoredGWorld(std::array<Rect, 1> { Rect { 0, 0, 60, 80 } }.data(), CRGBColor_AC(65535, 0, 0));
    TExternalWindowInfo* info = NewTExternalWindowInfoPtr();
    info->image = picture;
    EXPECT_EQ(server->DisplayImage(info), 0);
    EXPECT_EQ(PageIn(first), nullptr);
    myDisposeGWorld(picture, false);
}

// The show's pages on a customers' monitor that is a second X screen (a
// desktop of its own at the main screen's place and of its size: the ctest
// entry test_dropview.second_x_screen): the page fills that screen, not the
// main one.
class SecondXScreenSlideShow : public SlideShowMonitorScreens {
};

TEST_F(SecondXScreenSlideShow, ThePageFillsTheCustomersScreen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2 || screens[0]->geometry() != screens[1]->geometry())
        GTEST_SKIP() << "runs on the two screens of the ctest entry test_dropview.second_x_screen";
    QScreen* customers = screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0];
    prefs->cols = 1;
    AddImages(2, 300, 200);
    StartServer();
    ASSERT_EQ(server->GetNumberOfExternalDevices(), 1);
    OpenControlWindow();
    startSlideShow(true);
    ASSERT_TRUE(isSlideShowActive());
    behavior->NextPage(); // image 1
    auto* monitor = dynamic_cast<TExternalVideoWindow*>(server->GetWindow(1));
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(PageIn(monitor), nullptr);

    QWidget* surface = monitor->GetSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(surface->screen(), customers) << "the page is on the main screen";
    EXPECT_EQ(surface->geometry(), customers->geometry());
    monitor->UpdateWindow();
    monitor->Flush();
    const QImage shown = monitor->GetSurfaceImage();
    ASSERT_EQ(shown.size(), customers->geometry().size());
    const QRgb centre = shown.pixel(shown.width() / 2, shown.height() / 2);
    EXPECT_TRUE(Alike({ qRed(centre), qGreen(centre), qBlue(centre) }, { 20, 235, 100 })) << "image 1 in the page's cell";
    startSlideShow(false);
}

} // namespace
