// The old exclusion-mask editor: its shapes and polygon in and out in image
// pixels, the Shift-addressed two-shape drags, free-form entry up to 24
// points, and its window.

#include "chromakey/ExclusionMaskEditor.h"
#include "foundation/WalkPattern.h"
#include "imaging/Offscreen.h"

#include "base/CStr255_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"

#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

namespace {

constexpr OSType kRect = MakeOSType("rect");
constexpr OSType kOval = MakeOSType("oval");

tJunkMaskStructure Record(short left, short top, short right, short bottom, OSType code = kRect)
{
    tJunkMaskStructure record;
    record.rect = CRect_AC(left, top, right, bottom);
    record.shape = code;
    return record;
}

// A 400 x 300 picture in a 280 x 150 view: 200 x 150 at h 40, scale 2.
class ExclusionMaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterFrameworkViewClasses();
        RegisterExclusionMaskEditorClasses();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
        fWindow.reset(dynamic_cast<TExclusionMaskWindow*>(NewTemplateWindow(kExclusionMaskWindowViewID, nullptr)));
        ASSERT_TRUE(fWindow);
        fFitted = fWindow->GetFrame();
        fWindow->SetFrame(CLongRect_AC(0, 0, 800, 600), false);
        fPicture = fWindow->GetPicture();
        ASSERT_TRUE(fPicture);
        fPicture->SetFrame(CLongRect_AC(10, 10, 290, 160), false);
        Rect bounds { 0, 0, 300, 400 };
        fWorld = myNewGWorld(&bounds);
        ASSERT_TRUE(fWorld);
        // A light blue picture (alpha, red, green, blue).
        PixMapHandle pm = GetGWorldPixMap(fWorld);
        auto* base = static_cast<unsigned char*>(static_cast<void*>((*pm)->baseAddr));
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                unsigned char* p = base + std::ptrdiff_t(y) * ((*pm)->rowBytes & 0x3FFF) + std::ptrdiff_t(x) * 4;
                p[0] = 255;
                p[1] = 170;
                p[2] = 200;
                p[3] = 255;
            }
        fPicture->SetDoDisposeOffscreen(false);
        fPicture->SetOffscreen(fWorld);
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        fWindow.reset();
        if (fWorld)
            DisposeGWorld(fWorld);
        fApp.reset();
    }

    // Loads shapes 1 and 2 given in view coordinates, and no polygon.
    void LoadInView(const CRect_AC& one, const CRect_AC& two)
    {
        auto toImage = [](const CRect_AC& r) {
            if (r.IsEmpty())
                return Record(0, 0, 0, 0);
            return Record(short((r.left - 40) * 2), short(r.top * 2), short((r.right - 40) * 2), short(r.bottom * 2));
        };
        tJunkMaskStructure records[4] = { {}, toImage(one), toImage(two), {} };
        CPoint_AC points[kKeyMaskPointCount] {};
        fPicture->SetSelection3(records, points);
    }

    void Drag(CLongPoint_AC from, CLongPoint_AC to)
    {
        const Point a = fPicture->LocalToGlobal(from);
        const Point b = fPicture->LocalToGlobal(to);
        vorltest::ScriptedInput input(from == to ? vorltest::ScriptedInput::HoldAt(a, 6)
                                                 : vorltest::ScriptedInput::HoldAt(a, 12, 3, b));
        fPicture->DoMouseCommand(from, nullptr, CPoint_AC(2, 2));
        fApp->RunPostedCommands();
    }

    void Click(short h, short v)
    {
        CLongPoint_AC where(h, v);
        fPicture->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }

    std::string Title() const
    {
        CStr255_AC title;
        dynamic_cast<TButton*>(fWindow->FindSubView(MakeOSType("free")))->GetText(title);
        return title.ToUtf8();
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : fAlerts.Alerts())
            texts.push_back(alert.params[0]);
        return texts;
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TExclusionMaskWindow> fWindow;
    TCompositeMaskPicture* fPicture { nullptr };
    GWorldPtr fWorld { nullptr };
    CLongRect_AC fFitted;
};

TEST_F(ExclusionMaskEditor, ShapesGoInAndOutInImagePixels)
{
    EXPECT_FLOAT_EQ(fPicture->GetScale(), 2.0f);
    EXPECT_EQ(fPicture->GetImageOrigin().h, 40);
    EXPECT_EQ(fPicture->GetImageOrigin().v, 0);

    // A view rectangle as shape 1 comes out in image pixels; records 0 and 3
    // are carried through, an empty shape 2 stays all zero.
    tJunkMaskStructure records[4] = { Record(1, 2, 3, 4), {}, {}, Record(5, 6, 7, 8, kOval) };
    CPoint_AC points[kKeyMaskPointCount] {};
    fPicture->SetSelection3(records, points);
    fPicture->SetSelection(CLongRect_AC(50, 10, 90, 30));
    tJunkMaskStructure out[4];
    fPicture->GetSelectionData2(out);
    EXPECT_EQ(out[1].rect, CRect_AC(20, 20, 100, 60));
    EXPECT_EQ(out[0].rect, CRect_AC(1, 2, 3, 4));
    EXPECT_EQ(out[3].rect, CRect_AC(5, 6, 7, 8));
    EXPECT_EQ(OSType(out[3].shape), kOval);
    EXPECT_EQ(out[2].rect, CRect_AC());

    // Loaded then returned unchanged; the cluster takes shape 1's code.
    const tJunkMaskStructure in[4] = { {}, Record(20, 20, 100, 60, kOval), Record(200, 100, 300, 250), {} };
    fPicture->SetSelection3(in, points);
    EXPECT_EQ(fPicture->GetRecord(1).rect, CRect_AC(50, 10, 90, 30));
    EXPECT_EQ(dynamic_cast<TCluster*>(fWindow->FindSubView(MakeOSType("prim")))->GetCurrentChoice(), kOval);
    fPicture->GetSelectionData2(out);
    EXPECT_EQ(out[1].rect, in[1].rect);
    EXPECT_EQ(out[2].rect, in[2].rect);
    EXPECT_TRUE(Messages().empty());

    // A shape whose top lies below the fitted picture (view 160 > 150), or
    // whose left lies right of it, is dropped with a message.
    const tJunkMaskStructure outside[4] = { {}, Record(20, 320, 100, 340), Record(420, 10, 440, 20), {} };
    fPicture->SetSelection3(outside, points);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].find("Original junk mask did not fit in bounds; reset to zero"), 0u);
    EXPECT_TRUE(fPicture->GetRecord(1).rect.IsEmpty());
    EXPECT_TRUE(fPicture->GetRecord(2).rect.IsEmpty());

    // Long rectangles are clamped to 16 bits, not wrapped.
    fPicture->SetSelection(CLongRect_AC(-70000, 10, 70000, 30));
    EXPECT_EQ(fPicture->GetRecord(1).rect, CRect_AC(-32768, 10, 32767, 30));
}

TEST_F(ExclusionMaskEditor, PointsGoInAndOutUpToTheFirstEmptyOne)
{
    CPoint_AC points[kKeyMaskPointCount] {};
    points[1] = CPoint_AC(20, 40);  // h, v in image pixels, y up
    points[2] = CPoint_AC(120, 40);
    points[3] = CPoint_AC(120, 200);
    points[5] = CPoint_AC(7, 7);    // after the empty point 4: not part of it
    tJunkMaskStructure records[4] {};
    fPicture->SetSelection3(records, points);
    EXPECT_EQ(fPicture->GetPoint(1), CPoint_AC(50, 20));
    EXPECT_EQ(fPicture->GetPoint(4), CPoint_AC());
    EXPECT_EQ(fPicture->GetPoint(5), CPoint_AC(7, 7));
    ASSERT_TRUE(fPicture->GetFreeFormPath());
    EXPECT_FALSE(CGPathIsEmpty(fPicture->GetFreeFormPath()));
    CPoint_AC out[kKeyMaskPointCount];
    fPicture->GetMaskPoints(out);
    for (int i = 0; i < kKeyMaskPointCount; ++i)
        EXPECT_EQ(out[i], points[i]) << "point " << i;

    // No polygon: no path.
    const CPoint_AC none[kKeyMaskPointCount] {};
    fPicture->SetSelection3(records, none);
    EXPECT_EQ(fPicture->GetFreeFormPath(), nullptr);
}

TEST_F(ExclusionMaskEditor, ShiftAddressesOneOfTwoShapes)
{
    const CRect_AC one(50, 10, 90, 40);
    const CRect_AC two(150, 60, 200, 100);
    struct Case {
        const char* name;
        bool shift;
        CRect_AC one, two;  // before
        CLongPoint_AC from, to;
        bool oneKept, twoKept; // else replaced by the drag (or removed)
        int replaced;          // 1, 2 or 0 (none drawn)
    };
    const Case cases[] = {
        { "plain drag", false, one, two, { 100, 100 }, { 130, 130 }, false, false, 1 },
        { "shift, only 1", true, one, CRect_AC(), { 100, 100 }, { 130, 130 }, true, false, 2 },
        { "shift, only 2", true, CRect_AC(), two, { 100, 100 }, { 130, 130 }, false, true, 1 },
        { "shift, inside 1", true, one, two, { 60, 20 }, { 80, 50 }, false, true, 1 },
        { "shift, inside 2", true, one, two, { 160, 70 }, { 190, 120 }, true, false, 2 },
        { "shift, inside neither", true, one, two, { 100, 100 }, { 130, 130 }, true, false, 2 },
        { "plain click", false, one, two, { 60, 20 }, { 60, 20 }, false, false, 0 },
        { "shift click inside 1", true, one, two, { 60, 20 }, { 60, 20 }, false, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InjectModifiers(0);
        LoadInView(c.one, c.two);
        ASSERT_EQ(fPicture->GetRecord(1).rect, c.one);
        InjectModifiers(c.shift ? shiftKey : 0);
        Drag(c.from, c.to);
        for (int i = 1; i <= 2; ++i) {
            const CRect_AC& now = fPicture->GetRecord(i).rect;
            const bool kept = i == 1 ? c.oneKept : c.twoKept;
            const CRect_AC& before = i == 1 ? c.one : c.two;
            if (kept) {
                EXPECT_EQ(now, before) << "shape " << i;
            } else if (c.replaced == i) {
                // The drag's rectangle (the release may land a pixel or two short).
                const int left = c.from.h, top = c.from.v, right = c.to.h, bottom = c.to.v; // aligned copies
                EXPECT_EQ(now.left, left) << "shape " << i;
                EXPECT_EQ(now.top, top) << "shape " << i;
                EXPECT_NEAR(now.right, right, 2) << "shape " << i;
                EXPECT_NEAR(now.bottom, bottom, 2) << "shape " << i;
            } else {
                EXPECT_EQ(now, CRect_AC()) << "shape " << i;
            }
        }
    }
    // The new shape takes the cluster's choice.
    InjectModifiers(0);
    dynamic_cast<TCluster*>(fWindow->FindSubView(MakeOSType("prim")))->SetCurrentChoice(kOval);
    Drag({ 100, 100 }, { 130, 130 });
    EXPECT_EQ(OSType(fPicture->GetRecord(1).shape), kOval);
}

TEST_F(ExclusionMaskEditor, FreeFormKeepsTwentyFourPoints)
{
    TView* button = fWindow->FindSubView(MakeOSType("free"));
    fWindow->DoEvent(mButtonHit, button, nullptr);
    EXPECT_TRUE(fPicture->IsInFreeForm());
    EXPECT_EQ(Title(), "End Free Form");
    for (short i = 1; i <= 23; ++i)
        Click(short(50 + 5 * i), short(10 + 5 * (i % 3)));
    EXPECT_TRUE(fPicture->IsInFreeForm());
    EXPECT_TRUE(Messages().empty());
    Click(200, 140); // point 24
    EXPECT_FALSE(fPicture->IsInFreeForm());
    EXPECT_EQ(Title(), "Start Free Form");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].find("You have reached the maximum number of points; closing shape"), 0u);
    EXPECT_EQ(gPointCounter, 25);
    // Stored with v up from the view's bottom (150 high).
    EXPECT_EQ(fPicture->GetPoint(1), CPoint_AC(55, 140 - 5));
    EXPECT_EQ(fPicture->GetPoint(24), CPoint_AC(200, 10));
    EXPECT_EQ(fPicture->GetPoint(0), CPoint_AC());
    CPoint_AC out[kKeyMaskPointCount];
    fPicture->GetMaskPoints(out);
    EXPECT_EQ(out[24], CPoint_AC((200 - 40) * 2, 10 * 2));

    // 'free' pressed twice: entry starts afresh and ends on the second press;
    // 'clma' clears shapes and points.
    fWindow->DoEvent(mButtonHit, button, nullptr);
    EXPECT_EQ(gPointCounter, 1);
    EXPECT_EQ(fPicture->GetPoint(1), CPoint_AC());
    Click(60, 20);
    Click(100, 20);
    Click(100, 60);
    fWindow->DoEvent(mButtonHit, button, nullptr);
    EXPECT_FALSE(fPicture->IsInFreeForm());
    EXPECT_EQ(fPicture->GetPoint(3), CPoint_AC(100, 90));
    fPicture->SetSelection(CLongRect_AC(50, 10, 90, 30));
    fWindow->DoEvent(mButtonHit, fWindow->FindSubView(MakeOSType("clma")), nullptr);
    EXPECT_EQ(fPicture->GetRecord(1).rect, CRect_AC());
    EXPECT_EQ(fPicture->GetPoint(1), CPoint_AC());
    EXPECT_EQ(fPicture->GetFreeFormPath(), nullptr);
    EXPECT_EQ(gPointCounter, 1);
}

TEST_F(ExclusionMaskEditor, CursorAndWindow)
{
    InjectModifiers(shiftKey);
    EXPECT_EQ(fPicture->GetCursorID(), kMaskAddCursor);
    InjectModifiers(0);
    EXPECT_EQ(fPicture->GetCursorID(), kMaskCursor);
    // Made from its resource, the window fills its screen less 12 pixels.
    CLongRect_AC screen = fWindow->GetScreenRect();
    screen.bottom -= 12;
    EXPECT_EQ(fFitted, screen);
}

// What a person sees: the picture, both shapes framed in ants and the
// polygon stroked; the idle stroke draws without disturbing it.
TEST_F(ExclusionMaskEditor, ThePictureAsAPersonSeesIt)
{
    LoadInView(CRect_AC(50, 10, 120, 60), CRect_AC(150, 60, 220, 120));
    TView* button = fWindow->FindSubView(MakeOSType("free"));
    fWindow->DoEvent(mButtonHit, button, nullptr);
    Click(60, 80);
    Click(130, 80);
    Click(100, 140);
    fWindow->DoEvent(mButtonHit, button, nullptr);
    fWindow->Open();
    fWindow->UpdateWindow();
    fWindow->DoIdle(idleContinue);
    const QImage shown = fWindow->GetSurfaceImage();
    ASSERT_FALSE(shown.isNull());
    shown.save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/exclusion_mask_editor.png"));
    const CLongRect_AC w = fPicture->GetFrameInWindow();
    auto darkOnRow = [&](int v, int from, int to) {
        int dark = 0;
        for (int h = from; h < to; ++h)
            if (qGray(shown.pixel(int(w.left) + h, int(w.top) + v)) < 60)
                ++dark;
        return dark;
    };
    EXPECT_GT(darkOnRow(10, 55, 115), 10);   // shape 1's top edge
    EXPECT_GT(darkOnRow(60, 155, 215), 10);  // shape 2's top edge
    EXPECT_EQ(darkOnRow(35, 60, 110), 0);    // inside shape 1: the picture
    // The picture fills h 40 to 240 of the view; white beside it.
    const QRgb inside = shown.pixel(int(w.left) + 100, int(w.top) + 35);
    EXPECT_EQ(qBlue(inside), 255);
    EXPECT_LT(qRed(inside), 200);
    EXPECT_EQ(shown.pixel(int(w.left) + 20, int(w.top) + 35) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
