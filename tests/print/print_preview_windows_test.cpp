// The full-screen preview window 1027: its layout on the screen (button strip
// at the bottom centre, picture area above, a small picture kept at its size
// on request), its title, the floating windows hidden meanwhile, the answers
// of the forwarders, and the pictures every path takes. Two pictures side by
// side on the slide-show page of window 1032. The view classes of the
// preview windows' resources.

#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "dropview/SlideShowPrefs.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "print/PrintPreviewWindows.h"
#include "print/PreviewViewClasses.h"
#include "sittings/ExternalMonitors.h"
#include "support/OperatorClicks.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <map>
#include <string>
#include <utility>
#include <memory>
#include <vector>

namespace {

// Gives a blank picture whose ownership passes on with the call: the tests hand it straight to a
// preview function and never free it themselves.
GWorldPtr World(short width, short height)
{
    // Rect takes its sides as top, left, bottom, right, so the height stands third and the width
    // fourth: World(400, 300) makes { 0, 0, 300, 400 }.
    Rect bounds { 0, 0, height, width };
    return myNewGWorld(&bounds);
}

// Like World, but filled with one colour, so that a test can tell from a single pixel which
// picture was drawn there.
GWorldPtr Solid(short width, short height, const CRGBColor_AC& colour)
{
    Rect bounds { 0, 0, height, width };
    return myNewColoredGWorld(&bounds, colour);
}

// Only compares addresses and never looks into the window, so it can be asked about a window that
// has already been destroyed.
bool IsListed(const TWindow* window)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Red above green, below blue, each within a little (the monitor proof).
bool Reddish(QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; }
// A full 65535 in one component comes out as 255 here, so the limits 180 and 80 leave room for
// small shifts in drawing. White fails because red and green are too high, black because blue is
// too low.
bool Bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80; }

// Gives each test the same single screen and the registered view classes, so the expected frames
// can be written as plain numbers.
struct PrintPreviewWindowsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Rectangles of this class read left, top, right, bottom. All the window and view frames
        // expected below follow from this 1280 x 1024 screen.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        // Destroys the floating windows while the test's screen is still in place; left to the
        // fixture's destructor they would outlive it.
        fFloats.clear();
        SetDisplayProvider(nullptr);
    }

    // Owns the floating windows a test makes; maps inside the tests only borrow the pointers.
    std::vector<std::unique_ptr<TFloatWindow>> fFloats;
};

TEST_F(PrintPreviewWindowsTest, TheWindowFillsTheScreenAndASmallPictureKeepsItsSizeOnRequest)
{
    struct Case {
        bool keepSmallSize;
        short width, height;
        CLongRect_AC viewFrame;
    };
    // The button strip takes the lowest 44 pixels (1024 - 980), which leaves 1280 x 980 for the
    // picture. Centring 400 x 300 there gives left (1280 - 400) / 2 = 440 and top (980 - 300) / 2
    // = 340.
    const Case cases[] = {
        { true, 400, 300, CLongRect_AC(440, 340, 840, 640) }, // centred in 1280 x 980
        { false, 400, 300, CLongRect_AC(0, 0, 1280, 980) },
        { true, 1400, 300, CLongRect_AC(0, 0, 1280, 980) },  // not smaller in both directions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepSmallSize);
        CLongRect_AC windowFrame, viewFrame, stripFrame;
        GWorldPtr shown = nullptr;
        GWorldPtr picture = World(c.width, c.height);
        // The responder runs while the window is posed and its result counts as the button
        // pressed. Frames and picture must be read in here, because the window no longer exists
        // once the preview call returns.
        SetModalResponder([&](TWindow* window) -> IDType {
            windowFrame = window->GetFrame();
            viewFrame = window->FindSubView(MakeOSType("view"))->GetFrame();
            stripFrame = window->FindSubView(MakeOSType("buts"))->GetFrame();
            shown = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")))->GetOffscreen();
            return MakeOSType("ok  ");
        });
        EXPECT_EQ(DoPrintPreview2(picture, 1027, c.keepSmallSize, CStr255_AC()), 0);
        // The responder holds references to locals of this pass, so it has to be removed before
        // they go out of scope.
        SetModalResponder(nullptr);
        EXPECT_EQ(windowFrame, CLongRect_AC(0, 0, 1280, 1024));
        EXPECT_EQ(viewFrame, c.viewFrame);
        // The strip is 200 wide and centred: (1280 - 200) / 2 = 540, and 540 + 200 = 740. Its
        // bottom is the bottom of the screen.
        EXPECT_EQ(stripFrame, CLongRect_AC(540, 980, 740, 1024));
        EXPECT_EQ(shown, picture); // shown by the view, which frees it with the window
    }
}

TEST_F(PrintPreviewWindowsTest, TheTitleNamesThePicture)
{
    struct Case {
        const char* name;
        const char* title;
    };
    // With an empty name the title drops " of " as well and is just "Preview".
    for (const Case& c : { Case { "IMG_0001.JPG", "Preview of IMG_0001.JPG" }, Case { "", "Preview" } }) {
        // Declared anew in each pass, so a title left from the previous case cannot satisfy the
        // check.
        CStr255_AC title;
        SetModalResponder([&](TWindow* window) -> IDType {
            title = window->GetTitle();
            return MakeOSType("ok  ");
        });
        DoPrintPreview2(World(10, 10), 1027, false, CStr255_AC(c.name));
        SetModalResponder(nullptr);
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(PrintPreviewWindowsTest, VideoAndSlideShowWindowsStayShownTheOtherFloatingWindowsComeBackAfterwards)
{
    std::map<std::string, TFloatWindow*> floats;
    // The first three must stay visible during the preview and the last two must be hidden; the
    // expected map below lists them one by one.
    const std::pair<const char*, IDType> ids[] = { { "vdeo", MakeOSType("vdeo") }, { "slwd", MakeOSType("slwd") },
                                                   { "show", MakeOSType("show") }, { "tool", MakeOSType("tool") },
                                                   { "colr", MakeOSType("colr") } };
    for (const auto& [id, identifier] : ids) {
        fFloats.push_back(std::make_unique<TFloatWindow>());
        TFloatWindow* w = fFloats.back().get();
        w->SetIdentifier(identifier);
        w->SetFrame(CLongRect_AC(10, 10, 60, 60), false);
        // Each window must be visible beforehand, otherwise "hidden during" and "back afterwards"
        // would prove nothing.
        w->Show(true, false);
        floats[id] = w;
    }
    std::map<std::string, bool> during;
    // Visibility is sampled while the preview is posed, the only moment at which the hiding can be
    // seen.
    SetModalResponder([&](TWindow*) -> IDType {
        for (const auto& [id, w] : floats)
            during[id] = w->IsVisible();
        return MakeOSType("kill");
    });
    // The answer "kill" comes back as 102 from this call.
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(World(30, 20), nullptr, 1, 1, nullptr, nullptr), 102);
    SetModalResponder(nullptr);

    const std::map<std::string, bool> expected { { "vdeo", true }, { "slwd", true }, { "show", true },
                                                 { "tool", false }, { "colr", false } };
    EXPECT_EQ(during, expected);
    for (const auto& [id, w] : floats)
        EXPECT_TRUE(w->IsVisible()) << id;
}

TEST_F(PrintPreviewWindowsTest, AnswersOfTheForwarders)
{
    // The calls are plain function pointers, so the lambdas in the table must not capture
    // anything.
    struct Case {
        const char* what;
        IDType pressed;
        short (*call)(GWorldPtr);
        short answer;
    };
    // The same "kill" gives 102 through the slide window call but 0 through the other two, so
    // callers of those cannot tell it from "ok  ".
    const Case cases[] = {
        { "slide window, kill", MakeOSType("kill"), [](GWorldPtr p) { return DoPrintPreviewWithSlideWindow(p, nullptr, 1, 1, nullptr, nullptr); }, 102 },
        { "slide window, ok", MakeOSType("ok  "), [](GWorldPtr p) { return DoPrintPreviewWithSlideWindow(p, nullptr, 1, 1, nullptr, nullptr); }, 0 },
        { "new, kill", MakeOSType("kill"), [](GWorldPtr p) { return DoPrintPreviewNew(p, 1027, true, CStr255_AC("x")); }, 0 },
        { "debug output, kill", MakeOSType("kill"), [](GWorldPtr p) { return DebugOutputToScreen(p); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made afresh for each case, so Posed() counts the windows of this case alone.
        vorltest::ModalResponderScope responder(c.pressed);
        EXPECT_EQ(c.call(World(20, 20)), c.answer);
        // A preview whose view is missing also returns 0. Requiring one posed window shows that
        // the answer came from a button.
        ASSERT_EQ(responder.Posed().size(), 1u);
    }
}

// The pictures are freed on every path (the leak check of the test run sees
// any that is not): two pictures, or none first, go to window 1032.
TEST_F(PrintPreviewWindowsTest, EveryPathFreesThePictures)
{
    vorltest::ModalResponderScope responder(MakeOSType("ok  "));
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(World(20, 20), World(20, 20), 1, 2, nullptr, nullptr), 0);
    // With no picture at all a window is still posed, which is why three are counted below.
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(nullptr, nullptr, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(nullptr, World(20, 20), 1, 2, nullptr, nullptr), 0);
    ASSERT_EQ(responder.Posed().size(), 3u);
    for (TWindow* window : responder.Posed())
        EXPECT_FALSE(IsListed(window));

    vorltest::RecordingAlertPresenter alerts;
    // There is no view 9, so nothing is posed and the count stays at 3. The result is 0 as after
    // "ok  "; only the alert tells the two apart.
    EXPECT_EQ(DoPrintPreview2(World(20, 20), 9, false, CStr255_AC()), 0);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Missing resource inside DoPrintPreviewNew");
    EXPECT_EQ(responder.Posed().size(), 3u);
}

TEST_F(PrintPreviewWindowsTest, WithoutView1032TwoPicturesShowAMessageAndAreFreed)
{
    // The returned folder is the one the views are read from, so deleting the file there makes
    // window 1032 unavailable to the call below.
    const std::string resources = vorltest::UseTestResources();
    std::filesystem::remove(resources + "/views/1032.json");
    vorltest::ModalResponderScope responder(MakeOSType("ok  "));
    vorltest::RecordingAlertPresenter alerts;
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(World(20, 20), World(20, 20), 1, 2, nullptr, nullptr), 0);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Missing resource inside DoPrintPreviewNew");
    EXPECT_TRUE(responder.Posed().empty());
    // The two-picture preview hides the menu bar while it is posed; giving up for want of the view
    // must not leave it hidden.
    EXPECT_TRUE(IsMenuBarVisible());
}

// Window 1032 shows the first picture on the left half of the screen and the
// second on the right; its "Close" button, clicked, ends it; the menu bar
// comes back.
TEST_F(PrintPreviewWindowsTest, TwoPicturesSideBySideUntilClosed)
{
    // The preferences are one shared structure, so a full copy is kept and written back at the end
    // for the tests that follow.
    const tSlideShowPrefStruct saved = *getMySlideShowPrefs();
    setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs()); // pictures fitted into the cells
    // Starts from a visible menu bar, so that hidden during and visible after are both real
    // changes.
    ShowMenuBar();
    TWindow* posed = nullptr;
    // Starts as true, the opposite of what is expected, so the check fails if the responder never
    // runs.
    bool menuBarDuring = true;
    bool clicked = false;
    std::string why;
    QRgb left = 0, right = 0;
    CLongRect_AC frame;
    SetModalResponder([&](TWindow* window) -> IDType {
        posed = window;
        menuBarDuring = IsMenuBarVisible();
        frame = window->GetFrame();
        // What the operator sees: the window's surface once the loop has run
        // its pending update, as the modal loop would before waiting.
        QCoreApplication::processEvents();
        const QImage shown = window->GetSurfaceImage();
        // Samples the middle of each half: on a surface 1280 x 1024 these are the points (320,
        // 512) and (960, 512).
        left = shown.pixel(shown.width() / 4, shown.height() / 2);
        right = shown.pixel(shown.width() * 3 / 4, shown.height() / 2);
        clicked = vorltest::ClickControl(window->FindSubView(MakeOSType("ok  ")), &why);
        // If the click does not reach the button no identifier is returned, and the reason in why
        // is printed by the check after the call.
        return clicked ? MakeOSType("ok  ") : kNoIdentifier;
    });
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(Solid(400, 300, CRGBColor_AC(65535, 0, 0)),
                                            Solid(400, 300, CRGBColor_AC(0, 0, 65535)), 1, 2, nullptr, nullptr),
              0);
    SetModalResponder(nullptr);
    ASSERT_NE(posed, nullptr);
    EXPECT_TRUE(clicked) << why;
    EXPECT_EQ(frame, CLongRect_AC(0, 0, 1280, 1024));
    EXPECT_FALSE(menuBarDuring);
    EXPECT_TRUE(Reddish(left)) << std::hex << left;
    EXPECT_TRUE(Bluish(right)) << std::hex << right;
    EXPECT_FALSE(IsListed(posed));
    EXPECT_TRUE(IsMenuBarVisible());
    *getMySlideShowPrefs() = saved;
}

// ---- The view classes of the preview windows ----------------------------------------------

TEST_F(PrintPreviewWindowsTest, BlackViewsPaintTheirBackgroundsAndBand)
{
    const std::string resources = vorltest::UseTestResources();
    // Frames in the view file are left, top, width, height. The button at [100, 100, 80, 30]
    // therefore spans 100 to 180 across and 100 to 130 down.
    std::ofstream(resources + "/views/9201.json") << R"({
      "class": "TWindow", "id": "blak", "kind": "plain", "frame": [0, 0, 300, 200],
      "subviews": [
        { "class": "TView", "id": "blck", "frame": [10, 10, 40, 40], "adorners": ["TBlackBackgroundAdorner"] },
        { "class": "TView", "id": "any ", "frame": [60, 10, 40, 40], "adorners": ["TAnyBackgroundAdorner"] },
        { "class": "TBlackButton", "id": "ok  ", "frame": [100, 100, 80, 30], "text": "OK" } ] })";
    TWindow* window = NewTemplateWindow(9201, nullptr);
    ASSERT_NE(window, nullptr);
    auto* button = dynamic_cast<TBlackButton*>(window->FindSubView(MakeOSType("ok  ")));
    ASSERT_NE(button, nullptr);

    ExternalMonitorServices services;
    // Must be in place before the window is drawn, because TAnyBackgroundAdorner takes its colour
    // from here. Of each 16-bit component the upper byte shows on screen: 0x3333, 0x6666, 0xCCCC
    // become 0x3366CC.
    services.backColor = [] { return RGBColor { 0x3333, 0x6666, 0xCCCC }; };
    setExternalMonitorServices(services);
    window->Open();
    window->UpdateWindow();
    const QImage port = QDPortToQImage(window->GetMacWindow());
    // Masks off the alpha byte so that pixels compare with plain 24-bit colours.
    const auto pixel = [&](int h, int v) { return port.pixel(h, v) & 0xFFFFFF; };
    EXPECT_EQ(pixel(30, 30), 0x000000u);
    EXPECT_EQ(pixel(80, 30), 0x3366CCu);
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    // The band 5 pixels round the button, outside it nothing.
    EXPECT_EQ(pixel(96, 97), 0x000000u);
    // Five pixels round the button reach from (95, 95) to (185, 135), so (96, 97) and this point
    // lie in the band and (94, 94) lies just outside it.
    EXPECT_EQ(pixel(183, 132), 0x000000u);
    EXPECT_EQ(pixel(94, 94), 0xFFFFFFu);
    // The foreground is black again after the coloured background.
    TView* anyView = window->FindSubView(MakeOSType("any "));
    // Focus makes the view's port current, so the colour set and read back below belongs to the
    // port the adorner draws in.
    anyView->Focus();
    const RGBColor red { 0xFFFF, 0, 0 };
    // Red is set on purpose: had the foreground been black already, the check after Draw would
    // pass without the adorner resetting it.
    RGBForeColor(&red);
    TAnyBackgroundAdorner().Draw(anyView, anyView->GetExtent());
    // Starts at 1 in each component, so the zeros expected below must have been written by
    // GetForeColor.
    RGBColor fore { 1, 1, 1 };
    GetForeColor(&fore);
    EXPECT_EQ(fore.red, 0);
    EXPECT_EQ(fore.green, 0);
    EXPECT_EQ(fore.blue, 0);
    window->Close();
    ConnectLayers();

    const TBlackBackgroundAdorner black;
    const TAnyBackgroundAdorner any;
    // Clone returns a new object that the caller owns. The casts below make sure the copy has the
    // derived class and not just its base.
    const std::unique_ptr<TAdorner> blackCopy(black.Clone());
    const std::unique_ptr<TAdorner> anyCopy(any.Clone());
    EXPECT_NE(dynamic_cast<TBlackBackgroundAdorner*>(blackCopy.get()), nullptr);
    EXPECT_NE(dynamic_cast<TAnyBackgroundAdorner*>(anyCopy.get()), nullptr);
    EXPECT_EQ(blackCopy->GetIdentifier(), black.GetIdentifier());
    TBlackButton original;
    original.SetText(CStr255_AC("Close"), false);
    const std::unique_ptr<TBlackButton> copy(original.Clone());
    CStr255_AC text;
    copy->GetText(text);
    EXPECT_EQ(text, CStr255_AC("Close"));
    EXPECT_EQ(copy->GetFrame(), original.GetFrame());
}

} // namespace
