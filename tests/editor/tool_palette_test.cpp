// The layout editor's tool buttons: radio tool buttons that choose a tool or,
// held, drag a new object out; palette icons with their own choice and the
// name label shown while the mouse rests on one.

#include "editor/ToolPalette.h"

#include "app/ViewClassRegistration.h"
#include "foundation/DataDragger.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Icons.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include "support/FrameworkResponders.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr short kPaletteWindowID = 9954;

IDType Id(const char (&code)[5])
{
    return MakeOSType(code);
}

// The test window: records the events that reach it.
class TPaletteTestWindow : public TWindow {
public:
    TPaletteTestWindow* Clone() const override { return new TPaletteTestWindow(*this); }
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override
    {
        events.push_back({ long(eventNumber), source });
        TWindow::DoEvent(eventNumber, source, event);
    }
    struct Received {
        long number;
        TEventHandler* source;
    };
    std::vector<Received> events;
};

struct Dropped {
    unsigned long tag;
    short number;
    CLongRect_AC frame;
};

TToolboxEvent Press(short clicks = 1)
{
    TToolboxEvent event;
    event.fEventRecord.what = mouseDown;
    event.fClickCount = clicks;
    return event;
}

// The label of a tool's name as the palette draws it, from (left, top).
CLongRect_AC LabelRect(const char* name, long left, long top)
{
    GWorldPtr world = nullptr;
    const Rect bounds { 0, 0, 10, 10 };
    EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    TextFace(normal);
    TextSize(9);
    TextFont(3);
    FontInfo info {};
    GetFontInfo(&info);
    const long width = StringWidth(CStr255_AC(name)) + 5;
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    return CLongRect_AC(left, top, left + width, top + info.ascent + info.descent + info.leading + 2);
}

class ToolPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        RegisterToolPaletteClasses();
        RegisterViewClass<TPaletteTestWindow>("TPaletteTestWindow");
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fApp = std::make_unique<TApplication>();
        fWindow = dynamic_cast<TPaletteTestWindow*>(NewTemplateWindow(kPaletteWindowID, nullptr));
        ASSERT_NE(fWindow, nullptr);
        fWindow->Open();
        fDrop = fWindow->FindSubView(Id("drop"));
        fHandler.reset(NewSimpleDragHandler(
            fDrop,
            [this](TView*, const CLongPoint_AC&, TDataPackage* package) {
                auto* object = dynamic_cast<TLayoutObjectPackage*>(package);
                ASSERT_NE(object, nullptr);
                fDropped.push_back({ object->fObjectTag, object->fObjectNumber, object->fFrame });
            },
            Id("layo")));
    }
    void TearDown() override
    {
        fHandler.reset();
        if (fWindow)
            fWindow->Close();
        fApp.reset();
        SetDisplayProvider(nullptr);
    }

    TView* Button(const char (&tool)[5], const char (&container)[5] = "prim")
    {
        TView* found = nullptr;
        for (TView* view : fWindow->FindSubView(Id(container))->GetSubViews())
            if (view->GetIdentifier() == Id(tool))
                found = view;
        EXPECT_NE(found, nullptr) << tool;
        return found;
    }
    // A point of the view (local) in window and global coordinates.
    CLongPoint_AC InWindow(TView* view, CLongPoint_AC local) const
    {
        view->LocalToWindow(local);
        return local;
    }
    Point Global(TView* view, CLongPoint_AC local) const { return view->LocalToGlobal(local); }

    // A press at `local` in `view`, the mouse driven by `script`, then the
    // posted commands run (a dragger tracks the rest of the script).
    void Click(TView* view, CLongPoint_AC local, vorltest::ScriptedInput::Script script, short clicks = 1)
    {
        vorltest::ScriptedInput input(std::move(script));
        TToolboxEvent event = Press(clicks);
        fWindow->HandleMouseDown(InWindow(view, local), &event, CPoint_AC(), clicks > 1 ? kDoubleClick : kSingleClick);
        fApp->RunPostedCommands();
    }
    // A quick click, released where it was pressed.
    void QuickClick(TView* view, CLongPoint_AC local, short clicks = 1)
    {
        Click(view, local, vorltest::ScriptedInput::HoldAt(Global(view, local), 2), clicks);
    }
    // Pressed at `local`, held, moved onto the drop view at tick 30 and
    // released there at tick 60.
    void HoldAndDrag(TView* view, CLongPoint_AC local)
    {
        Click(view, local, vorltest::ScriptedInput::HoldAt(Global(view, local), 60, 30, DropPoint()));
    }
    Point DropPoint() const { return fDrop->LocalToGlobal(CLongPoint_AC(60, 80)); }

    // A point on the opaque (or clear) pixels of a palette icon.
    static std::optional<CLongPoint_AC> PointOf(TPaletteIcon* icon, bool opaque)
    {
        const Rect r = icon->GetExtent().ToRect();
        for (short v = r.top; v < r.bottom; ++v)
            for (short h = r.left; h < r.right; ++h)
                if (bool(PtInIconID(Point { v, h }, &r, kAlignNone, icon->GetIconNumber())) == opaque)
                    return CLongPoint_AC(h, v);
        return std::nullopt;
    }

    std::unique_ptr<TApplication> fApp;
    TPaletteTestWindow* fWindow { nullptr };
    TView* fDrop { nullptr };
    std::unique_ptr<TDragHandler> fHandler;
    std::vector<Dropped> fDropped;
};

// ---- Radio tool buttons ------------------------------------------------------------------------------

TEST_F(ToolPaletteTest, RadioButtonsChooseOrDragANewObject)
{
    auto* cluster = dynamic_cast<TCluster*>(fWindow->FindSubView(Id("prim")));
    ASSERT_NE(cluster, nullptr);
    auto* text = dynamic_cast<TIconRadioChoice*>(Button("text"));
    ASSERT_NE(text, nullptr);

    // A quick click chooses the tool.
    QuickClick(text, CLongPoint_AC(17, 17));
    EXPECT_EQ(cluster->GetCurrentChoice(), Id("text"));
    EXPECT_TRUE(text->IsOn());
    EXPECT_TRUE(fDropped.empty());

    // Held for more than 10 ticks: a 100 x 100 pixel new 'stmp' object
    // comes out at the click point and follows the mouse; the tool stays.
    TView* stamp = Button("stmp");
    const Point pressed = Global(stamp, CLongPoint_AC(10, 12));
    HoldAndDrag(stamp, CLongPoint_AC(10, 12));
    ASSERT_EQ(fDropped.size(), 1u);
    EXPECT_EQ(fDropped[0].tag, Id("stmp"));
    EXPECT_EQ(fDropped[0].number, 1002);
    const Point drop = DropPoint();
    EXPECT_EQ(fDropped[0].frame, CLongRect_AC(drop.h, drop.v, drop.h + 100, drop.v + 100))
        << "from " << pressed.h << ", " << pressed.v;
    EXPECT_EQ(cluster->GetCurrentChoice(), Id("text"));
    EXPECT_FALSE(dynamic_cast<TIconRadio*>(stamp)->IsOn());

    // The arrow and zoom tools never drag.
    fDropped.clear();
    for (TView* tool : { Button("mous"), Button("zoom") }) {
        HoldAndDrag(tool, CLongPoint_AC(17, 17));
        EXPECT_TRUE(fDropped.empty()) << tool->GetIdentifier();
    }
}

TEST_F(ToolPaletteTest, DoubleClickOnTheArrowShowsItsWindow)
{
    auto* arrow = dynamic_cast<TIconRadioChoice*>(Button("mous"));
    auto* text = dynamic_cast<TIconRadioChoice*>(Button("text"));
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(arrow->GetCompanionWindow(), nullptr);
    EXPECT_EQ(text->GetCompanionWindow(), nullptr);
    EXPECT_FALSE(arrow->GetCompanionWindow()->IsShown()) << "made, not opened";

    QuickClick(text, CLongPoint_AC(17, 17), 2);
    EXPECT_FALSE(arrow->GetCompanionWindow()->IsShown());
    QuickClick(arrow, CLongPoint_AC(17, 17), 2);
    EXPECT_TRUE(arrow->GetCompanionWindow()->IsShown());
    EXPECT_EQ(arrow->GetCompanionWindow(), FindWindowWithIdentifier(Id("mtol")));
}

// ---- Palette icons ------------------------------------------------------------------------------------

TEST_F(ToolPaletteTest, PaletteIconsKeepTheirOwnChoice)
{
    auto* cluster = dynamic_cast<TPaletteIconCluster*>(fWindow->FindSubView(Id("pcls")));
    ASSERT_NE(cluster, nullptr);
    auto* arrow = dynamic_cast<TPaletteIcon*>(Button("mous", "pcls"));
    auto* text = dynamic_cast<TPaletteIcon*>(Button("text", "pcls"));
    auto* stamp = dynamic_cast<TPaletteIcon*>(Button("stmp", "pcls"));
    ASSERT_TRUE(arrow && text && stamp);
    // The choice of the view resource.
    EXPECT_EQ(cluster->GetCurrentChoice(), Id("mous"));
    EXPECT_TRUE(arrow->IsSelected());
    EXPECT_FALSE(text->IsSelected());

    const std::optional<CLongPoint_AC> onText = PointOf(text, true);
    ASSERT_TRUE(onText);
    QuickClick(text, *onText);
    EXPECT_EQ(cluster->GetCurrentChoice(), Id("text"));
    EXPECT_TRUE(text->IsSelected());
    EXPECT_FALSE(arrow->IsSelected());
    auto clicks = [this] {
        long n = 0;
        for (const TPaletteTestWindow::Received& e : fWindow->events)
            n += e.number == toolpalette::kIconClicked;
        return n;
    };
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(fWindow->events.back().source, text);

    // The chosen icon clicked again: nothing goes on to the window.
    QuickClick(text, *onText);
    EXPECT_EQ(clicks(), 1);

    // A click beside the icon's opaque pixels does not reach it.
    if (const std::optional<CLongPoint_AC> clear = PointOf(stamp, false)) {
        QuickClick(stamp, *clear);
        EXPECT_EQ(cluster->GetCurrentChoice(), Id("text"));
    }

    // Held, an object icon drags its new object out; the arrow does not.
    const std::optional<CLongPoint_AC> onStamp = PointOf(stamp, true);
    ASSERT_TRUE(onStamp);
    HoldAndDrag(stamp, *onStamp);
    ASSERT_EQ(fDropped.size(), 1u);
    EXPECT_EQ(fDropped[0].tag, Id("stmp"));
    EXPECT_EQ(fDropped[0].frame.Width(), 100);
    EXPECT_EQ(fDropped[0].frame.Height(), 100);
    HoldAndDrag(arrow, *PointOf(arrow, true));
    EXPECT_EQ(fDropped.size(), 1u);

    // Select and deselect by event; other events stop at the cluster.
    cluster->SetCurrentChoice(Id("imag"));
    EXPECT_TRUE(dynamic_cast<TPaletteIcon*>(Button("imag", "pcls"))->IsSelected());
    EXPECT_FALSE(stamp->IsSelected());
    const std::size_t before = fWindow->events.size();
    stamp->DoEvent(mButtonHit, stamp, nullptr);
    EXPECT_EQ(fWindow->events.size(), before);
}

TEST_F(ToolPaletteTest, NameLabelFollowsTheMouse)
{
    auto* cluster = dynamic_cast<TPaletteIconCluster*>(fWindow->FindSubView(Id("pcls")));
    auto* stamp = dynamic_cast<TPaletteIcon*>(Button("stmp", "pcls"));
    auto* image = dynamic_cast<TPaletteIcon*>(Button("imag", "pcls"));
    auto* unknown = dynamic_cast<TPaletteIcon*>(Button("wxyz", "pcls"));
    ASSERT_TRUE(cluster && stamp && image && unknown);
    fWindow->UpdateWindow();
    const QImage before = QDPortToQImage(fWindow->GetMacWindow());

    stamp->GetCursorID();
    const CLongRect_AC frame = stamp->GetFrameInWindow();
    const CLongRect_AC label = LabelRect("Stamp Object Tool", frame.left, frame.top + 30);
    EXPECT_EQ(cluster->GetUpdateRect(), label);
    EXPECT_TRUE(stamp->IsHovering());
    QImage shown = QDPortToQImage(fWindow->GetMacWindow());
    EXPECT_EQ(shown.pixel(label.left, label.top + 3) & 0xFFFFFF, 0u) << "framed";
    EXPECT_EQ(shown.pixel(label.right - 1, label.bottom - 1) & 0xFFFFFF, 0u);
    int dark = 0;
    for (int y = label.top + 1; y < label.bottom - 1; ++y)
        for (int x = label.left + 2; x < label.right - 1; ++x)
            dark += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20) << "the name is written in it";

    // To the next icon: the first label goes, the second comes.
    image->GetCursorID();
    const CLongRect_AC second = image->GetFrameInWindow();
    EXPECT_EQ(cluster->GetUpdateRect(), LabelRect("Image Object Tool", second.left, second.top + 30));
    EXPECT_FALSE(stamp->IsHovering());
    shown = QDPortToQImage(fWindow->GetMacWindow());
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            ASSERT_EQ(shown.pixel(x, y), before.pixel(x, y)) << x << ", " << y;

    unknown->GetCursorID();
    const CLongRect_AC third = unknown->GetFrameInWindow();
    EXPECT_EQ(cluster->GetUpdateRect(), LabelRect("Unknown Tool", third.left, third.top + 30));

    cluster->UpdateInfoForView();
    EXPECT_TRUE(cluster->GetUpdateRect().IsEmpty());
    EXPECT_FALSE(unknown->IsHovering());
}

TEST(ToolPaletteNames, NameOfEveryTool)
{
    struct Case {
        char tool[5];
        const char* name;
    };
    const Case cases[] = {
        { "edtx", "Editable Text Object Tool" }, { "imag", "Image Object Tool" }, { "mous", "Mouse Tool" },
        { "node", "Node Object Tool" },          { "ovly", "Overlay Object Tool" }, { "stmp", "Stamp Object Tool" },
        { "text", "Text Object Tool" },          { "zoom", "Zoom Tool" },           { "bkco", "Unknown Tool" },
        { "fovl", "Unknown Tool" },
    };
    for (const Case& c : cases) {
        CStr255_AC name;
        TPaletteIconCluster::GetStringFromID(MakeOSType(c.tool), name);
        EXPECT_EQ(name.ToUtf8(), c.name) << c.tool;
    }
}

} // namespace
