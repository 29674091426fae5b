// The places that put images on the customers' monitors: a new capture
// reaching the preview views and the page's nodes, the monitors' own
// chroma-key template, the zoom and the demonstration picture.

#include "DropNodeFixture.h"

#include "dropview/ExternalVideoMonitors.h"
#include "dropview/TDropPreviewImage.h"
#include "foundation/AppFolders.h"
#include "preview/PreviewNotifications.h"
#include "sittings/ExternalMonitors.h"

#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace droptest {
namespace {

class MonitorCallers : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fSavedVideo = *getMyExternalVideoPref();
        fSavedCKFolder = gTemplateFSSpec2;
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
        SetDisplayProvider([] {
            return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080), CLongRect_AC(1920, 0, 3840, 1080) };
        });
        fServer = std::make_unique<TExternalVideoWindowServer>();
        fServer->DoInit();
    }
    void TearDown() override
    {
        fServer.reset();
        SetDisplayProvider(nullptr);
        *getMyExternalVideoPref() = fSavedVideo;
        gTemplateFSSpec2 = fSavedCKFolder;
        DropNodeTest::TearDown();
    }
    TExternalVideoWindow* Monitor() const { return fServer->GetWindow(1); }
    std::string ShownName() const
    {
        return CStr255_AC(static_cast<const unsigned char*>(Monitor()->GetDrawInfo().text[kStampFileName])).ToUtf8();
    }

    std::unique_ptr<TExternalVideoWindowServer> fServer;
    tExternalVideoPrefStruct fSavedVideo {};
    FSSpec fSavedCKFolder {};
};

TEST_F(MonitorCallers, ANewCaptureReachesTheMonitorsWhenTheInputAsksForIt)
{
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 300, 200));
    TImageFileObject* image = NewImage("IMG_0001.jpg");
    node->PreviewImage(image, true);
    ASSERT_NE(node->GetPreviewOffscreen(), nullptr);

    getMyInputPrefs()->doAutoPreviewNewImageToExtMon = 0;
    node->DoUpdate(kNewFilesInPolledFolder, nullptr, image, nullptr);
    EXPECT_EQ(Monitor()->GetDrawOffscreen(), nullptr);

    getMyInputPrefs()->doAutoPreviewNewImageToExtMon = 1;
    for (short mode : { short(1), short(4) }) {
        InMode(mode);
        node->DoUpdate(kNewFilesInPolledFolder, nullptr, image, nullptr);
        ASSERT_NE(Monitor()->GetDrawOffscreen(), nullptr) << mode;
        EXPECT_EQ(ShownName(), "IMG_0001.jpg") << mode;
        // The quadrant picture, fitted to the monitor: red at the top left.
        const CRect_AC b = BoundsOf(Monitor()->GetDrawOffscreen());
        EXPECT_EQ(b.Height(), 1080);
        EXPECT_EQ(imagingtest::Pixel(Monitor()->GetDrawOffscreen(), 10, 10) & 0xFFFFFFu, Argb(kRed) & 0xFFFFFFu);
        Monitor()->SetDrawOffscreenNew(nullptr);
    }
}

TEST_F(MonitorCallers, OnAKeyedPageTheMonitorsShowTheKeyedPage)
{
    // The preview window's page is this page.
    class KeyedWindow : public ModeWindow {
    public:
        explicit KeyedWindow(TView* main)
            : ModeWindow(5)
            , fMain(main)
        {
        }
        TView* GetPreviewMainView(short) const override { return fMain; }
        TView* fMain;
    };
    auto* main = new TView();
    fPage->SetIdentifier(MakeOSType("view"));
    main->AddSubView(fPage);
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 300, 200));
    TImageFileObject* image = NewImage("IMG_0002.jpg");
    node->PreviewImage(image, true);
    KeyedWindow window(main);
    getMyInputPrefs()->doAutoPreviewNewImageToExtMon = 1;
    getMyNewOneUpPrefs()->showWhatWhenZooming = 1;
    node->DoUpdate(kNewFilesInPolledFolder, nullptr, image, nullptr);
    ASSERT_NE(Monitor()->GetDrawOffscreen(), nullptr);
    EXPECT_EQ(ShownName(), "IMG_0002.jpg");
    main->RemoveSubView(fPage);
    delete main;
}

TEST_F(MonitorCallers, TheMonitorsTemplateIsFoundInItsFolderWhateverTheCase)
{
    const std::string folder = filetest::Scratch("CK Templates");
    gTemplateFSSpec2 = filetest::FolderSpec(folder);
    // Without the preview window, and without the file, there is nothing.
    EXPECT_EQ(doPreviewWithExternalVideoGraphic(1), nullptr);
    std::filesystem::create_directories(folder + "/externalDisplayTemplate");
    WriteTemplate(folder + "/externalDisplayTemplate/templatels", {}, 12, 8);
    EXPECT_EQ(doPreviewWithExternalVideoGraphic(1), nullptr) << "no preview window 'prev'";
    EXPECT_EQ(ExternalMonitorPreviewWithGraphic(2), nullptr) << "no portrait template";
}

TEST_F(MonitorCallers, TheDemonstrationPictureGoesToTheMonitors)
{
    const FSSpec saved = gOverlayFilesFSSpec;
    const std::string graphics = filetest::Scratch("Graphics");
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
    std::filesystem::create_directories(graphics + "/DemoSlides");
    imagefixtures::WriteFile(graphics + "/DemoSlides/b.jpg", imagefixtures::MakeJPEG(300, 200, {}));
    imagefixtures::WriteFile(graphics + "/DemoSlides/a.JPG", imagefixtures::MakeJPEG(200, 300, {}));
    doDemoImage();
    ASSERT_NE(Monitor()->GetDrawOffscreen(), nullptr);
    EXPECT_EQ(ShownName(), "a.JPG");
    gOverlayFilesFSSpec = saved;
}

// A customers' monitor on a second X screen: a screen with a desktop of its
// own, which starts at (0, 0) as the main one's and here is as large
// (tests/fixtures/screens/second_x_screen.json, set by the ctest entry
// test_dropview.second_x_screen). The monitor's window goes full screen on
// that screen, not on the main one, and each of three captures broadcast by
// the image list shows there full screen.
struct ShownOnScreens : QObject {
    ShownOnScreens() { qApp->installEventFilter(this); }
    ~ShownOnScreens() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow())
                screens[widget].push_back(widget->screen());
        return false;
    }
    std::map<QWidget*, std::vector<QScreen*>> screens;
};

class SecondXScreen : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fSavedVideo = *getMyExternalVideoPref();
        setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
        SetDisplayProvider(nullptr); // the Qt screens
    }
    void TearDown() override
    {
        fServer.reset();
        *getMyExternalVideoPref() = fSavedVideo;
        DropNodeTest::TearDown();
    }
    std::unique_ptr<TExternalVideoWindowServer> fServer;
    tExternalVideoPrefStruct fSavedVideo {};
};

TEST_F(SecondXScreen, EachNewCaptureFillsTheCustomersScreen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2 || screens[0]->geometry() != screens[1]->geometry())
        GTEST_SKIP() << "runs on the two screens of the ctest entry test_dropview.second_x_screen";
    QScreen* customers = screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0];
    // Every screen a window was shown on, even for a moment: on X, a window
    // shown on the main screen first and moved after can stay there.
    ShownOnScreens shown;
    fServer = std::make_unique<TExternalVideoWindowServer>();
    fServer->DoInit();
    ASSERT_EQ(fServer->GetNumberOfExternalDevices(), 1);
    TExternalVideoWindow* monitor = fServer->GetWindow(1);
    ASSERT_NE(monitor, nullptr);
    ASSERT_FALSE(shown.screens[monitor->GetSurface()].empty());
    for (const QScreen* screen : shown.screens[monitor->GetSurface()])
        EXPECT_EQ(screen, customers) << "the monitor's window was shown on the main screen";

    getMyInputPrefs()->doAutoPreviewNewImageToExtMon = 1;
    InMode(1);
    TDropPreviewImage* view = NewNode(CRect_AC(0, 0, 300, 200));
    for (const char* name : { "IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg" }) {
        SCOPED_TRACE(name);
        TImageFileObject* image = NewImage(name);
        view->PreviewImage(image, true);
        fHandler.GetFileList()->Changed(kNewFilesInPolledFolder, image);
        EXPECT_EQ(CStr255_AC(static_cast<const unsigned char*>(monitor->GetDrawInfo().text[kStampFileName])).ToUtf8(),
                  name);

        QWidget* surface = monitor->GetSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(surface->isVisible());
        EXPECT_EQ(surface->screen(), customers) << "the monitor's window is on the main screen";
        EXPECT_EQ(surface->geometry(), customers->geometry());
        // The quadrant picture (3 : 2) fills the screen's height, centred:
        // red at the top left, yellow at the bottom right.
        monitor->Flush();
        const QImage shown = monitor->GetSurfaceImage();
        ASSERT_EQ(shown.size(), customers->geometry().size());
        EXPECT_EQ(shown.pixel(400, 200) & 0xFFFFFF, Argb(kRed) & 0xFFFFFF);
        EXPECT_EQ(shown.pixel(900, 600) & 0xFFFFFF, Argb(kYellow) & 0xFFFFFF);
    }
}

} // namespace
} // namespace droptest
