#pragma once
// What the tests of the layout window's editing and of its object list share:
// the application, menus and walk pattern set up around a layout window
// (9943) showing a 576 x 720 point page; rectangles in points; the backing
// port read back; and a scripted mouse whose path is followed one tick per
// pump of the event manager, then the button goes up.

#include "layout/TLayoutView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/WalkPattern.h"

#include "base/FixMath.h"
#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace layouttest {

constexpr short kLayoutWindowID = 9943;

inline CLongRect_AC Points(long left, long top, long right, long bottom)
{
    return CLongRect_AC(Long2Fix(left), Long2Fix(top), Long2Fix(right), Long2Fix(bottom));
}

// The pixels of a window's backing port, row by row.
struct PortPixels {
    std::vector<UInt32> pixels;
    long width { 0 };
    long height { 0 };
    UInt32 At(long h, long v) const { return pixels[std::size_t(v * width + h)]; }
    bool operator==(const PortPixels& other) const { return pixels == other.pixels && width == other.width; }
};

inline PortPixels ReadPort(TWindow* window)
{
    PixMapHandle pm = GetPortPixMap(window->GetMacWindow());
    PortPixels p;
    p.width = (*pm)->bounds.right - (*pm)->bounds.left;
    p.height = (*pm)->bounds.bottom - (*pm)->bounds.top;
    for (long v = 0; v < p.height; ++v) {
        const auto* row = reinterpret_cast<const UInt32*>((*pm)->baseAddr + v * (*pm)->rowBytes);
        p.pixels.insert(p.pixels.end(), row, row + p.width);
    }
    return p;
}

// ---- The scripted mouse ----------------------------------------------------------------------
// Every pump of the event manager is one tick; the mouse follows a path of
// points of a view, each held for a number of pumps, then the button goes up.

struct Step {
    CLongPoint_AC where; // view coordinates
    UInt32 pumps;
};

inline UInt32 gPumps = 0;
inline std::vector<std::pair<UInt32, Point>> gPath; // until pump (exclusive), global point
// Called after every pump with its number while a ScriptedMouse lives.
inline std::function<void(UInt32)> gWatch;

inline void ApplyScriptedMouse()
{
    for (const auto& [until, where] : gPath)
        if (gPumps < until) {
            InjectMouseState(true, where);
            return;
        }
    InjectMouseState(false, gPath.empty() ? Point {} : gPath.back().second);
}

inline void OnScriptedPump()
{
    ++gPumps;
    ApplyScriptedMouse();
    if (gWatch)
        gWatch(gPumps);
}

class ScriptedMouse {
public:
    ScriptedMouse(TView* view, const std::vector<Step>& steps)
    {
        gPumps = 0;
        gPath.clear();
        UInt32 until = 0;
        for (const Step& step : steps) {
            until += step.pumps;
            gPath.emplace_back(until, view->LocalToGlobal(step.where));
        }
        ApplyScriptedMouse();
        SetTickClock([] { return gPumps; });
        SetPumpObserver(OnScriptedPump);
    }
    ~ScriptedMouse()
    {
        SetPumpObserver(nullptr);
        SetTickClock(nullptr);
        InjectMouseState(false, Point {});
        gWatch = nullptr;
        gPath.clear();
    }
    ScriptedMouse(const ScriptedMouse&) = delete;
    ScriptedMouse& operator=(const ScriptedMouse&) = delete;
};

// ---- The fixture -------------------------------------------------------------------------------

class LayoutWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
    }
    void TearDown() override
    {
        fWindow.reset();
        fApp.reset();
        DeleteMenu(10);
        DeleteMenu(13);
    }

    // A scroller (400 x 300) with the layout view of a 576 x 720 point page.
    TLayoutView* OpenLayoutWindow()
    {
        fWindow.reset(NewTemplateWindow(kLayoutWindowID, nullptr));
        auto* view = dynamic_cast<TLayoutView*>(fWindow->FindSubView(MakeOSType("layv")));
        EXPECT_NE(view, nullptr);
        view->SetViewSize(CLongPoint_AC(576, 720));
        fWindow->Show(true, true);
        fWindow->UpdateWindow();
        // The posted fit-into-window command stays queued: the tests keep 100%.
        return view;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TWindow> fWindow;
};

} // namespace layouttest
