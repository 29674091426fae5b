// The full-screen preview window 1027: its layout on the screen (button strip
// at the bottom centre, picture area above, a small picture kept at its size
// on request), its title, the floating windows hidden meanwhile, the answers
// of the forwarders, and the pictures every path takes.

#include "app/ViewClassRegistration.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/Offscreen.h"
#include "print/PrintPreviewWindows.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <memory>
#include <vector>

namespace {

GWorldPtr World(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    return myNewGWorld(&bounds);
}

struct PrintPreviewWindowsTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    void TearDown() override
    {
        fFloats.clear();
        SetDisplayProvider(nullptr);
    }

    std::vector<std::unique_ptr<TFloatWindow>> fFloats;
};

TEST_F(PrintPreviewWindowsTest, TheWindowFillsTheScreenAndASmallPictureKeepsItsSizeOnRequest)
{
    struct Case {
        bool keepSmallSize;
        short width, height;
        CLongRect_AC viewFrame;
    };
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
        SetModalResponder([&](TWindow* window) -> IDType {
            windowFrame = window->GetFrame();
            viewFrame = window->FindSubView(MakeOSType("view"))->GetFrame();
            stripFrame = window->FindSubView(MakeOSType("buts"))->GetFrame();
            shown = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")))->GetOffscreen();
            return MakeOSType("ok  ");
        });
        EXPECT_EQ(DoPrintPreview2(picture, 1027, c.keepSmallSize, CStr255_AC()), 0);
        SetModalResponder(nullptr);
        EXPECT_EQ(windowFrame, CLongRect_AC(0, 0, 1280, 1024));
        EXPECT_EQ(viewFrame, c.viewFrame);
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
    for (const Case& c : { Case { "IMG_0001.JPG", "Preview of IMG_0001.JPG" }, Case { "", "Preview" } }) {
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
    const std::pair<const char*, IDType> ids[] = { { "vdeo", MakeOSType("vdeo") }, { "slwd", MakeOSType("slwd") },
                                                   { "show", MakeOSType("show") }, { "tool", MakeOSType("tool") },
                                                   { "colr", MakeOSType("colr") } };
    for (const auto& [id, identifier] : ids) {
        fFloats.push_back(std::make_unique<TFloatWindow>());
        TFloatWindow* w = fFloats.back().get();
        w->SetIdentifier(identifier);
        w->SetFrame(CLongRect_AC(10, 10, 60, 60), false);
        w->Show(true, false);
        floats[id] = w;
    }
    std::map<std::string, bool> during;
    SetModalResponder([&](TWindow*) -> IDType {
        for (const auto& [id, w] : floats)
            during[id] = w->IsVisible();
        return MakeOSType("kill");
    });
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
    struct Case {
        const char* what;
        IDType pressed;
        short (*call)(GWorldPtr);
        short answer;
    };
    const Case cases[] = {
        { "slide window, kill", MakeOSType("kill"), [](GWorldPtr p) { return DoPrintPreviewWithSlideWindow(p, nullptr, 1, 1, nullptr, nullptr); }, 102 },
        { "slide window, ok", MakeOSType("ok  "), [](GWorldPtr p) { return DoPrintPreviewWithSlideWindow(p, nullptr, 1, 1, nullptr, nullptr); }, 0 },
        { "new, kill", MakeOSType("kill"), [](GWorldPtr p) { return DoPrintPreviewNew(p, 1027, true, CStr255_AC("x")); }, 0 },
        { "debug output, kill", MakeOSType("kill"), [](GWorldPtr p) { return DebugOutputToScreen(p); }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorltest::ModalResponderScope responder(c.pressed);
        EXPECT_EQ(c.call(World(20, 20)), c.answer);
        ASSERT_EQ(responder.Posed().size(), 1u);
    }
}

// The pictures are freed on these paths too (the leak check of the test run
// sees any that is not).
TEST_F(PrintPreviewWindowsTest, PathsWithoutAWindowFreeThePictures)
{
    vorltest::ModalResponderScope responder(MakeOSType("kill"));
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(World(20, 20), World(20, 20), 1, 2, nullptr, nullptr), 0);
    EXPECT_EQ(DoPrintPreviewWithSlideWindow(nullptr, nullptr, 1, 1, nullptr, nullptr), 0);

    vorltest::RecordingAlertPresenter alerts;
    EXPECT_EQ(DoPrintPreview2(World(20, 20), 9, false, CStr255_AC()), 0);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Missing resource inside DoPrintPreviewNew");
    EXPECT_TRUE(responder.Posed().empty());
}

} // namespace
