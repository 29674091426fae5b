// The print previews beside the slide show and the customers' monitors: no
// preview while the show runs; with the monitors in use a picture (or the
// side-by-side page) goes to them as well, or only to them. The monitor cases
// run on the two offscreen screens of the ctest entry
// test_dropview.preview_screens (tests/fixtures/screens/two_screens.json).

#include "dropview/ExternalVideoMonitors.h"
#include "print/PrintPreviewWindows.h"

#include "dropview/SlideShowFixture.h"
#include "support/RecordingAlertPresenter.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

namespace {

using namespace slidetest;

// Builds a picture filled with one colour, so that a single sampled pixel is enough to tell which
// picture was shown.
GWorldPtr Solid(short width, short height, const CRGBColor_AC& colour)
{
    // Rect runs top, left, bottom, right, so the height goes before the width: Solid(40, 30, ...)
    // gives { 0, 0, 30, 40 }, 40 wide and 30 high.
    Rect bounds { 0, 0, height, width };
    return myNewColoredGWorld(&bounds, colour);
}

const CRGBColor_AC kRedColour(65535, 0, 0);
const CRGBColor_AC kBlueColour(0, 0, 65535);

// The bounds leave room for small colour shifts on the way to the surface. Pure red (255, 0, 0)
// passes, while black, white and an even red-blue mix (128, 0, 128) fail both tests.
bool Reddish(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }
bool Bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80; }

// Every window posed, by identifier (the windows are freed when the preview
// returns), each closed with its button 'ok  ' clicked.
class PosedWindows {
public:
    // The responder writes into this object through the captured this, so the object must stay in
    // place for as long as the responder is set.
    PosedWindows()
    {
        SetModalResponder([this](TWindow* window) -> IDType {
            ids.push_back(window->GetIdentifier());
            // Once a click has failed, && skips the later clicks and the flag stays false to the
            // end.
            clicked = clicked && vorltest::ClickControl(window->FindSubView(MakeOSType("ok  ")));
            return MakeOSType("ok  ");
        });
    }
    // Without this the responder would go on writing into a destroyed object.
    ~PosedWindows() { SetModalResponder(nullptr); }
    // A copy's destructor would remove the responder that still serves the first object.
    PosedWindows(const PosedWindows&) = delete;
    PosedWindows& operator=(const PosedWindows&) = delete;
    std::vector<IDType> ids;
    // Stays true when no window was posed at all, so it means something only together with ids.
    bool clicked { true };
};

using PrintPreviewBesideTheShow = SlideShowTest;

TEST_F(PrintPreviewBesideTheShow, WhileTheShowRunsNoPreviewForOneOrTwoPictures)
{
    behavior->Activate(true);
    ASSERT_TRUE(isSlideShowActive());
    // Records whatever window is posed, so the empty Posed() below shows that neither call opened
    // a preview.
    vorltest::ModalResponderScope responder(MakeOSType("ok  "));
    vorltest::RecordingAlertPresenter alerts;
    // The refusal is told by an alert only; the result is 0, as after a preview that was shown.
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(40, 30, kRedColour), nullptr, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(40, 30, kRedColour), Solid(40, 30, kBlueColour), 1, 2, nullptr,
                                            nullptr),
              0);
    EXPECT_TRUE(responder.Posed().empty());
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    for (const auto& alert : alerts.Alerts())
        EXPECT_EQ(alert.params[0],
                  "Please stop the slide show by clicking the stop-button on the slide show control window!");
    behavior->Activate(false);
}

// A server without a monitor (one screen): "only on the monitors" still
// shows the window.
TEST_F(PrintPreviewBesideTheShow, WithoutASecondScreenTheWindowAlone)
{
    getMyExternalVideoPref()->useExternalVideoMonitors = 1;
    getMyExternalVideoPref()->previewOnExternalMonitorsOnly = 1;
    TExternalVideoWindowServer server;
    server.DoInit();
    // The main screen is not counted as a monitor, so a single screen gives 0.
    ASSERT_EQ(server.GetNumberOfExternalDevices(), 0);
    PosedWindows posed;
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(40, 30, kRedColour), nullptr, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(posed.ids, std::vector<IDType> { MakeOSType("prvw") });
    EXPECT_TRUE(posed.clicked);
}

class PreviewMonitorScreens : public SlideShowTest {
protected:
    void SetUp() override
    {
        SlideShowTest::SetUp();
        SetDisplayProvider(nullptr); // the Qt screens
        getMyExternalVideoPref()->useExternalVideoMonitors = 1;
        // Made last, with the display source and the preference already set when DoInit runs.
        server = std::make_unique<TExternalVideoWindowServer>();
        server->DoInit();
    }
    void TearDown() override
    {
        // The server goes before the base fixture is torn down.
        server.reset();
        SlideShowTest::TearDown();
    }
    // The monitor's surface at (x, y) given as fractions of its size.
    QRgb Shown(double x, double y) const
    {
        TExternalVideoWindow* window = server->GetWindow(1);
        // With no monitor window the result is 0, which is neither reddish nor bluish, so the
        // colour checks fail instead of crashing.
        if (!window)
            return 0;
        window->Flush();
        const QImage shown = window->GetSurfaceImage();
        // The fractions must stay below 1: at 1.0 the index would equal the width or height, one
        // past the last pixel.
        return shown.pixel(int(shown.width() * x), int(shown.height() * y));
    }
    std::unique_ptr<TExternalVideoWindowServer> server;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would run on.
#define NEEDS_TWO_SCREENS()                                                                                    \
    if (QGuiApplication::screens().size() != 2)                                                                \
    GTEST_SKIP() << "runs on the two screens of the ctest entry test_dropview.preview_screens"

TEST_F(PreviewMonitorScreens, OnePictureOnTheMonitorAndInTheWindowOrOnlyOnTheMonitor)
{
    NEEDS_TWO_SCREENS();
    ASSERT_EQ(server->GetNumberOfExternalDevices(), 1);
    ASSERT_TRUE(useExternalVideoMonitors());
    for (const bool only : { false, true }) {
        SCOPED_TRACE(only);
        getMyExternalVideoPref()->previewOnExternalMonitorsOnly = only ? 1 : 0;
        // Each pass has its own colour, so red left on the monitor by the first pass cannot
        // satisfy the second.
        const CRGBColor_AC colour = only ? kBlueColour : kRedColour;
        PosedWindows posed;
        EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(400, 300, colour), nullptr, 1, 1, nullptr, nullptr), 0);
        if (only) {
            EXPECT_TRUE(posed.ids.empty());
            // Read after the preview has returned: the picture stays on the monitor.
            EXPECT_TRUE(Bluish(Shown(0.5, 0.5))) << std::hex << Shown(0.5, 0.5);
        } else {
            EXPECT_EQ(posed.ids, std::vector<IDType> { MakeOSType("prvw") });
            EXPECT_TRUE(Reddish(Shown(0.5, 0.5))) << std::hex << Shown(0.5, 0.5);
        }
    }
}

TEST_F(PreviewMonitorScreens, TwoPicturesOnlyOnTheMonitorShowThePage)
{
    NEEDS_TWO_SCREENS();
    getMyExternalVideoPref()->previewOnExternalMonitorsOnly = 1;
    PosedWindows posed;
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(400, 300, kRedColour), Solid(400, 300, kBlueColour), 1, 2, nullptr,
                                            nullptr),
              0);
    EXPECT_TRUE(posed.ids.empty());
    // The first picture lies in the left half of the page and the second in the right, so the
    // samples are taken at a quarter and three quarters of the width.
    EXPECT_TRUE(Reddish(Shown(0.25, 0.5))) << std::hex << Shown(0.25, 0.5);
    EXPECT_TRUE(Bluish(Shown(0.75, 0.5))) << std::hex << Shown(0.75, 0.5);
    EXPECT_TRUE(IsMenuBarVisible());
}

} // namespace
