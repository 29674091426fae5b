// In-application drag and drop between two windows: which handler becomes
// current, the exclusive-or hilite in the backing ports, the drop and its
// point, and the package's outline in the overlay.

#include "foundation/DataDragger.h"
#include "framework/OverlayWindow.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A handler is made for one of these types, and a package carries the type it offers.
constexpr unsigned long kImageType = MakeOSType("prim");
constexpr unsigned long kLayoutType = MakeOSType("layo");

// One accepted drop: the view that received it and the point in that view's own coordinates.
struct Drop {
    TView* view;
    CLongPoint_AC point;
};

// Window A covers 100 to 400 across and window B 500 to 800, both from 100 down, in global
// coordinates. To get from a global point to a view's own, take off the window's corner and then
// the view's. Global (120, 120) is (20, 20) in A and (10, 10) in fV1. fV1 and fV2 overlap in A,
// and fV4 lies alone in B.
struct DragDropTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // One fixed display keeps the global coordinates independent of the machine. It holds both
        // windows and leaves room beside them for a point off every target.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fA = MakeWindow(CLongRect_AC(100, 100, 400, 300));
        fB = MakeWindow(CLongRect_AC(500, 100, 800, 300));
        fV1 = AddView(fA.get(), CLongRect_AC(10, 10, 110, 110));
        fV2 = AddView(fA.get(), CLongRect_AC(60, 60, 160, 160));
        fHidden = AddView(fA.get(), CLongRect_AC(200, 10, 290, 100));
        // The view is hidden but still gets a handler below, so the tests can show that such a
        // handler is passed over.
        fHidden->Show(false, false);
        fV4 = AddView(fB.get(), CLongRect_AC(10, 10, 210, 110));
        auto record = [this](TView* view, const CLongPoint_AC& point, TDataPackage*) { fDrops.push_back({ view, point }); };
        // The order fixes the indexes used in the tests, 0 for fV1, 1 for fV2, 2 for fHidden and 3
        // for fV4. It also decides which handler wins where views overlap.
        for (TView* v : { fV1, fV2, fHidden, fV4 })
            fHandlers.emplace_back(NewSimpleDragHandler(v, record, kImageType));
    }
    void TearDown() override
    {
        // The handlers refer to views inside the windows, so they go first, while fA and fB still
        // exist.
        fHandlers.clear();
        DisposeOverlay();
        SetDisplayProvider(nullptr);
    }

    static std::unique_ptr<TWindow> MakeWindow(CLongRect_AC frame)
    {
        auto window = std::make_unique<TWindow>();
        window->SetFrame(frame, false);
        window->Show(true, true);
        return window;
    }
    static TView* AddView(TWindow* window, CLongRect_AC frame)
    {
        auto* view = new TView;
        view->SetFrame(frame, false);
        window->AddSubView(view);
        return view;
    }
    static bool Inverted(TWindow* window, int h, int v)
    {
        // The coordinates are local to the window. Inverting white takes each colour channel from
        // 255 to 0, so looking at green is enough.
        return qGreen(QDPortToQImage(window->GetMacWindow()).pixel(h, v)) == 0;
    }
    static bool OverlaySet(int h, int v)
    {
        // White counts as not drawn. The mask drops the alpha byte, so only the colour is
        // compared.
        return (QDPortToQImage(GetOverlayPort()).pixel(h, v) & 0xFFFFFF) != 0xFFFFFF;
    }
    // The result is a bare pointer. Most tests hand it to a dragger, and the one that calls a
    // handler directly keeps it in a unique_ptr.
    TDataPackage* ImagePackage(TView* from)
    {
        auto* package = new TDataPackage;
        package->IDataPackage(from, CLongPoint_AC(5, 5), kImageType);
        return package;
    }

    std::unique_ptr<TWindow> fA, fB;
    TView* fV1 { nullptr };
    TView* fV2 { nullptr };
    TView* fHidden { nullptr };
    TView* fV4 { nullptr };
    std::vector<std::unique_ptr<TDragHandler>> fHandlers;
    std::vector<Drop> fDrops;
};

TEST_F(DragDropTest, HandlerUnderTheMouseAndItsHilite)
{
    TDataDragger dragger(ImagePackage(fV1));
    CLongPoint_AC anchor(105, 105);
    CLongPoint_AC previous = anchor;
    // The press comes first, with the moved flag false. The moves that follow pass true and carry
    // the previous point along.
    dragger.TrackMouse(trackPress, anchor, previous, previous, false);
    auto moveTo = [&](long h, long v) {
        CLongPoint_AC next(h, v);
        dragger.TrackMouse(trackMove, anchor, previous, next, true);
        previous = next;
        return dragger.GetCurrentHandler();
    };
    // Over both overlapping views: the later registered one.
    EXPECT_EQ(moveTo(180, 180), fHandlers[1].get());
    // A hidden view's handler never becomes current.
    EXPECT_EQ(moveTo(350, 150), nullptr);

    // Only fV1 lies here: it starts at global 110, while fV2 starts at 160.
    EXPECT_EQ(moveTo(120, 120), fHandlers[0].get());
    EXPECT_TRUE(Inverted(fA.get(), 10, 10));
    EXPECT_TRUE(Inverted(fA.get(), 12, 60)); // a 3-pixel frame
    // The view's left edge is column 10, so the frame fills columns 10, 11 and 12, and column 13
    // is untouched halfway down the side.
    EXPECT_FALSE(Inverted(fA.get(), 13, 60));
    // To the other window: the first frame goes, the second comes.
    EXPECT_EQ(moveTo(520, 120), fHandlers[3].get());
    EXPECT_FALSE(Inverted(fA.get(), 10, 10));
    EXPECT_FALSE(Inverted(fA.get(), 12, 60));
    EXPECT_TRUE(Inverted(fB.get(), 10, 10));
    // The right and bottom edges don't belong to the view. fV4 ends at (210, 110), so its last
    // pixel is (209, 109).
    EXPECT_TRUE(Inverted(fB.get(), 209, 109));
    // Off every target.
    EXPECT_EQ(moveTo(1000, 800), nullptr);
    EXPECT_FALSE(Inverted(fB.get(), 10, 10));
    // The last point lies outside both windows, so the package still names the window it was over
    // before.
    EXPECT_EQ(dragger.GetPackage()->fCurrentWindow, fB.get());
}

TEST_F(DragDropTest, ReleaseWithoutMoveDropsNothing)
{
    {
        // The point is inside fV1, which would accept this type, so only the missing movement
        // keeps the drop from happening.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(115, 115), 6));
        std::unique_ptr<TDataDragger> dragger(NewDataDragger(ImagePackage(fV1)));
        dragger->DoIt();
        EXPECT_EQ(dragger->GetCurrentHandler(), nullptr);
    }
    EXPECT_TRUE(fDrops.empty());
    EXPECT_FALSE(Inverted(fA.get(), 10, 10));
}

TEST_F(DragDropTest, DropAtTheBorderIsClampedIntoTheView)
{
    // The mouse may leave the view between the last move and the release:
    // the drop point is kept inside the view's visible extent.
    TDragHandler* handler = fHandlers[3].get();
    std::unique_ptr<TDataPackage> package(ImagePackage(fV1));
    struct Case {
        int h, v;
        CLongPoint_AC local;
    };
    // fV4 starts at global (510, 110) and is 200 wide. The first point would be 230 across and is
    // cut to 199, the last column. The second would be (-15, -15) and becomes (0, 0).
    const Case cases[] = {
        { 740, 150, CLongPoint_AC(199, 40) }, // beyond the right edge
        { 495, 95, CLongPoint_AC(0, 0) },     // above and left of the window
        { 600, 150, CLongPoint_AC(90, 40) },  // inside: unchanged
    };
    for (const Case& c : cases) {
        // Entering draws the hilite that HandleDrop then has to take away. Since drawing it is an
        // inversion, the two must pair up, or the frame would stay behind.
        handler->EnterHandler(package.get());
        handler->HandleDrop(CLongPoint_AC(c.h, c.v), package.get());
        ASSERT_FALSE(fDrops.empty());
        EXPECT_EQ(fDrops.back().view, fV4);
        EXPECT_EQ(fDrops.back().point, c.local);
        EXPECT_FALSE(Inverted(fB.get(), 10, 10)); // the hilite is gone
    }
}

TEST_F(DragDropTest, LayoutObjectOutlineCrossesWindowsInTheOverlay)
{
    // The fixture's handlers take only the image type, so fV4 gets a second one for layout
    // objects.
    fHandlers.emplace_back(NewSimpleDragHandler(
        fV4, [this](TView* view, const CLongPoint_AC& point, TDataPackage*) { fDrops.push_back({ view, point }); },
        kLayoutType));
    auto* package = new TLayoutObjectPackage;
    package->ILayoutObjectPackage(fV1, CLongPoint_AC(5, 5), kLayoutType, CLongRect_AC(0, 0, 60, 40),
                                  MakeOSType("icn1"), 3);
    // The frame given in fV1's coordinates has moved by the view's global corner (110, 110), so 60
    // by 40 becomes 110 to 170 across and 110 to 150 down.
    EXPECT_EQ(package->fFrame, CLongRect_AC(110, 110, 170, 150));
    bool overFirst = false, overSecond = false, firstCleared = false;
    {
        vorltest::ScriptedInput input([&](UInt32 tick) {
            // The overlay is sampled before the new mouse state is returned, so tick 5 still sees
            // the outline at the first position. Two opposite corners are set and the middle is
            // not, which tells an outline from a filled box.
            if (tick == 5)
                overFirst = OverlaySet(110, 110) && OverlaySet(169, 149) && !OverlaySet(140, 130);
            // Tick 14 is the last with the button down. The mouse has moved 400 to the right, so
            // the corners are expected at 510 and 569 instead of 110 and 169.
            if (tick == 14) {
                firstCleared = !OverlaySet(110, 110);
                overSecond = OverlaySet(510, 110) && OverlaySet(569, 149);
            }
            vorltest::MouseState state;
            state.down = tick < 15;
            state.where = tick < 5 ? vorltest::GlobalPoint(115, 115) : vorltest::GlobalPoint(515, 115);
            return state;
        });
        std::unique_ptr<TDataDragger> dragger(NewDataDragger(package));
        dragger->DoIt();
    }
    EXPECT_TRUE(overFirst);
    EXPECT_TRUE(firstCleared);
    EXPECT_TRUE(overSecond);
    ASSERT_EQ(fDrops.size(), 1u);
    EXPECT_EQ(fDrops[0].view, fV4);
    // Nothing of the outline is left.
    EXPECT_FALSE(IsOverlayShown());
    const QImage shown = GetOverlayImage();
    // An empty image would let the scan below pass without looking at a single pixel.
    ASSERT_FALSE(shown.isNull());
    bool anySet = false;
    for (int y = 0; y < shown.height() && !anySet; ++y)
        for (int x = 0; x < shown.width() && !anySet; ++x)
            anySet = qAlpha(shown.pixel(x, y)) != 0;
    EXPECT_FALSE(anySet);
}

} // namespace
