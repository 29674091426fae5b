// The chroma-key view: its images and composite, clicks at a zoom, the
// zoom steps, the mode radios with their labels, the refusal while colour
// tuning is open, the rubber band of a drag, and what the operator sees
// after keying a frame by pointing.

#include "KeyingTestSupport.h"

#include "chromakey/ChromaKeyView.h"
#include "chromakey/KeyReshaping.h"
#include "foundation/Fields.h"
#include "foundation/WalkPattern.h"
#include "imaging/OffscreenPicture.h"
#include "layout/StarterTemplates.h"

#include "framework/Application.h"
#include "framework/Behavior.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include "support/FrameworkResponders.h"
#include "support/GreenScreenFrame.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace keyingtest;

namespace {

constexpr short kTestViewWindow = 9118;
constexpr short kColourTuningStandIn = 9120;
constexpr int kW = 600, kH = 400;

std::string Text(TView* root, const char (&id)[5])
{
    auto* text = dynamic_cast<TStaticText*>(root->FindSubView(MakeOSType(id)));
    if (text == nullptr)
        return "<none>";
    CStr255_AC shown;
    text->GetText(shown);
    return std::string(shown.Bytes());
}

std::string Item4116(short item)
{
    Str255 text {};
    GetIndString(text, kChromaKeyModeStrings, item);
    return std::string(CStr255_AC(text).Bytes());
}

class ChromaKeyViewTest : public KeyingTest {
protected:
    void SetUp() override
    {
        KeyingTest::SetUp();
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterFrameworkViewClasses();
        RegisterOffscreenPictureClasses();
        RegisterChromaKeyViewClasses();
        InitUFields();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
        ClearInjectedModifiers();
        ResetSysBeepCount();
        fWindow.reset(NewTemplateWindow(kTestViewWindow, nullptr));
        ASSERT_TRUE(fWindow);
        fView = dynamic_cast<TChromaKeyView*>(fWindow->FindSubView(MakeOSType("tool")));
        ASSERT_TRUE(fView);
        fWindow->Open();
        ASSERT_TRUE(fView->GetKeyManager());
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        fTuning.reset();
        fWindow.reset();
        fApp.reset();
        KeyingTest::TearDown();
    }

    // The view takes the green-screen frame and a flat background.
    void GiveImages(UInt32 backgroundColour = 0xFFFF0000, int width = kW, int height = kH)
    {
        fFrame = greenscreen::MakeFrame(width, height);
        GWorldPtr bg = NewWorld(width, height);
        FillWorld(bg, backgroundColour);
        fView->SetBGImagePtr(bg, false);
        fView->SetFGImagePtr(WorldFromBytes(fFrame.argb, width, height), false);
    }

    // The operator's click on the view's control `id`.
    void Press(const char (&id)[5])
    {
        TView* control = fView->FindSubView(MakeOSType(id));
        ASSERT_TRUE(control) << id;
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }

    // The operator's click at (h, v) of the view.
    void Click(int h, int v)
    {
        std::string why;
        EXPECT_TRUE(vorltest::ClickView(fView, CLongPoint_AC(h, v), &why)) << h << "," << v << ": " << why;
    }

    // Drags in 'comp' from `from` to `to` (its coordinates), then runs the
    // tracker and the command it posts; `during` gets the window's surface
    // at tick 10.
    void Drag(CLongPoint_AC from, CLongPoint_AC to, QImage* during = nullptr, TCommand* tracker = nullptr)
    {
        TView* comp = fView->FindSubView(MakeOSType("comp"));
        const Point a = comp->LocalToGlobal(from);
        const Point b = comp->LocalToGlobal(to);
        {
            vorltest::ScriptedInput input([&](UInt32 tick) {
                if (during && tick == 10)
                    *during = fWindow->GetSurfaceImage();
                vorltest::MouseState state;
                state.down = tick < 14;
                state.where = tick < 3 ? a : b;
                return state;
            });
            if (tracker) {
                fApp->PostCommand(tracker);
            } else {
                // The press on the window; the script holds the button.
                const CLongRect_AC frame = comp->GetFrameInWindow();
                vorltest::ClickInWindow(fWindow.get(), CLongPoint_AC(frame.left + from.h, frame.top + from.v));
            }
            fApp->RunPostedCommands();
        }
        fApp->RunPostedCommands();
    }

    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TWindow> fWindow;
    std::unique_ptr<TWindow> fTuning;
    TChromaKeyView* fView { nullptr };
    greenscreen::Frame fFrame;
};

TEST_F(ChromaKeyViewTest, FirstForegroundBecomesTheCompositeALaterOneKeepsIt)
{
    GiveImages();
    GWorldPtr composite = fView->GetComposite();
    ASSERT_TRUE(composite);
    EXPECT_NE(composite, fView->GetForeground());
    EXPECT_EQ(PixelAt(composite, 30, 40) & 0x00FFFFFF, PixelAt(fView->GetForeground(), 30, 40) & 0x00FFFFFF);
    EXPECT_EQ(fView->GetKeyManager()->GetPixelCount(), std::size_t(kW * kH));
    auto* comp = dynamic_cast<TOffscreenPicture*>(fView->FindSubView(MakeOSType("comp")));
    ASSERT_TRUE(comp);
    EXPECT_EQ(comp->GetOffscreen(), composite);

    // A new photograph of the same size: the same composite, the new pixels
    // in the manager's map.
    GWorldPtr second = NewWorld(kW, kH);
    FillWorld(second, 0xFF102030);
    fView->SetFGImagePtr(second, true);
    EXPECT_EQ(fView->GetComposite(), composite);
    EXPECT_EQ(fView->GetKeyManager()->GetFGMap()[0].r, 0x1000);

    // One of another size gets a composite and maps of its own size.
    GWorldPtr small = NewWorld(300, 200);
    FillWorld(small, 0xFF102030);
    fView->SetFGImagePtr(small, true);
    Rect bounds {};
    GetPortBounds(fView->GetComposite(), &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 300);
    // The background is still 600 x 400: the manager refuses the pair and
    // keeps its maps.
    EXPECT_EQ(fView->GetKeyManager()->GetPixelCount(), std::size_t(kW * kH));
}

TEST_F(ChromaKeyViewTest, ClickShowsCoordinatesAndPixelsAndPostsAtTheZoom)
{
    GiveImages(0xFF204080);
    Press("zoom");
    ASSERT_EQ(fView->GetZoom(), 2.0f);
    Click(101, 51);
    EXPECT_EQ(Text(fView, "xxx1"), "101");
    EXPECT_EQ(Text(fView, "yyy1"), "51");
    const UInt32 fg = PixelAt(fView->GetForeground(), 50, 25);
    EXPECT_EQ(Text(fView, "rrr1"), std::to_string((fg >> 16) & 0xFF));
    EXPECT_EQ(Text(fView, "ggg1"), std::to_string((fg >> 8) & 0xFF));
    EXPECT_EQ(Text(fView, "bbb1"), std::to_string(fg & 0xFF));
    EXPECT_EQ(Text(fView, "rrr2"), "32");
    EXPECT_EQ(Text(fView, "ggg2"), "64");
    EXPECT_EQ(Text(fView, "bbb2"), "128");
    fApp->RunPostedCommands();
    auto* command = dynamic_cast<TReshapeCommand*>(fApp->GetLastCommand());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->GetCommandNumber(), cReshapeCommand);
    EXPECT_EQ(command->GetPoint().h, 50);
    EXPECT_EQ(command->GetPoint().v, 25);
    EXPECT_EQ(fView->GetKeyManager()->GetSample()->r, fFrame.argb[fFrame.Index(50, 25) * 4 + 1] << 8);
}

TEST_F(ChromaKeyViewTest, ClicksBeyondThePicturesOrInSpongeModesPostNothing)
{
    // A photograph smaller than 'comp': a click beyond it shows only where.
    GiveImages(0xFF204080, 300, 200);
    Click(605, 300); // between the pictures
    EXPECT_EQ(Text(fView, "xxx1"), "");
    Click(450, 300); // in 'comp', beyond the image
    EXPECT_EQ(Text(fView, "xxx1"), "450");
    EXPECT_EQ(Text(fView, "yyy1"), "300");
    EXPECT_EQ(Text(fView, "rrr1"), "");
    fApp->RunPostedCommands();
    EXPECT_EQ(fApp->GetLastCommand(), nullptr);

    for (short mode : { 4, 5, 6 }) {
        fView->SetModes(mode);
        Click(10 + mode, 20);
        EXPECT_EQ(Text(fView, "xxx1"), std::to_string(10 + mode));
        EXPECT_NE(Text(fView, "rrr1"), "");
        fApp->RunPostedCommands();
        EXPECT_EQ(fApp->GetLastCommand(), nullptr);
    }
}

TEST_F(ChromaKeyViewTest, ZoomStepsBetweenAQuarterAndSixteen)
{
    GiveImages();
    TView* comp = fView->FindSubView(MakeOSType("comp"));
    for (int i = 0; i < 4; ++i)
        Press("zoom");
    EXPECT_EQ(fView->GetZoom(), 16.0f);
    EXPECT_EQ(comp->GetFrame(), CLongRect_AC(0, 0, kW * 16, kH * 16));
    EXPECT_EQ(SysBeepCount(), 0);
    Press("zoom");
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(fView->GetZoom(), 16.0f);

    InjectModifiers(optionKey);
    for (int i = 0; i < 6; ++i)
        Press("zoom");
    EXPECT_EQ(fView->GetZoom(), 0.25f);
    EXPECT_EQ(comp->GetFrame(), CLongRect_AC(0, 0, kW / 4, kH / 4));
    EXPECT_EQ(SysBeepCount(), 1);
    Press("zoom");
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(fView->GetZoom(), 0.25f);
}

TEST_F(ChromaKeyViewTest, RadiosSwitchModesAndLabels)
{
    GiveImages();
    TShellKeyMgr2* manager = fView->GetKeyManager();
    auto* clu1 = dynamic_cast<TCluster*>(fView->FindSubView(MakeOSType("clu1")));
    auto* clu2 = dynamic_cast<TCluster*>(fView->FindSubView(MakeOSType("clu2")));
    ASSERT_TRUE(clu1 && clu2);
    // Each operation radio: its mode, the display it shows, the labels.
    const struct {
        char radio[5];
        short mode, display;
    } cases[] = { { "rad2", 1, 1 }, { "rad1", 0, 0 }, { "rad3", 2, 1 }, { "rad4", 3, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        Press(c.radio);
        EXPECT_EQ(manager->GetOperationMode(), c.mode);
        EXPECT_EQ(manager->GetDisplayMode(), c.display);
        EXPECT_EQ(clu1->GetCurrentChoice(), MakeOSType("rad1") + IDType(c.mode));
        EXPECT_EQ(clu2->GetCurrentChoice(), MakeOSType("rada") + IDType(c.display));
        EXPECT_EQ(Text(clu1, "text"), Item4116(short(c.mode + 1)));
        EXPECT_EQ(Text(fView, "txt1"), Item4116(short(c.display + 5)));
        EXPECT_EQ(Text(clu2, "text"), Item4116(short(c.display + 5)));
    }
    fView->SetModes(5);
    EXPECT_EQ(Text(clu1, "text"), "Unknown?");
    EXPECT_EQ(manager->GetDisplayMode(), 1);
    EXPECT_NE(Item4116(1), "");
}

TEST_F(ChromaKeyViewTest, ColourTuningOpenRefusesAllButTheDisplayRadios)
{
    GiveImages();
    TShellKeyMgr2* manager = fView->GetKeyManager();
    fView->SetModes(2);
    fTuning.reset(NewTemplateWindow(kColourTuningStandIn, nullptr));
    ASSERT_TRUE(fTuning);
    fTuning->Open();
    Press("rad1");
    EXPECT_EQ(SysBeepCount(), 1);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Please close Color Tuning window first"), std::string::npos);
    EXPECT_EQ(manager->GetOperationMode(), 2);
    EXPECT_EQ(Text(fView->FindSubView(MakeOSType("clu1")), "text"), Item4116(3));
    Press("zoom");
    EXPECT_EQ(fView->GetZoom(), 1.0f);
    EXPECT_EQ(SysBeepCount(), 2);

    Press("rada");
    EXPECT_EQ(manager->GetDisplayMode(), 0);
    Press("radb");
    EXPECT_EQ(manager->GetDisplayMode(), 1);
    EXPECT_EQ(SysBeepCount(), 2);
}

TEST_F(ChromaKeyViewTest, DragShowsAntsThenPostsTheScaledRectangle)
{
    GiveImages(0xFF204080);
    fWindow->UpdateWindow();
    const QImage before = fWindow->GetSurfaceImage();
    // A tracker on 'comp' at scale 2 that edits and refreshes nothing, so
    // the picture stays what it was.
    TView* comp = fView->FindSubView(MakeOSType("comp"));
    auto* tracker = new TReshapeTracker(cReshapeRectCommand, nullptr, comp, CLongPoint_AC(10, 10), nullptr, 2.0f);
    QImage during;
    Drag(CLongPoint_AC(10, 10), CLongPoint_AC(50, 30), &during, tracker);

    auto* command = dynamic_cast<TReshapeRectCommand*>(fApp->GetLastCommand());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->GetCommandNumber(), cReshapeRectCommand);
    const CRect_AC r = command->GetRect();
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.left, 5);
    // The offscreen platform may place the pointer a pixel or two short.
    EXPECT_NEAR(r.bottom, 15, 1);
    EXPECT_NEAR(r.right, 25, 1);

    // While tracking, the band's top edge differs from the picture; after
    // the release every pixel of it is back.
    ASSERT_FALSE(during.isNull());
    const CLongRect_AC w = comp->GetFrameInWindow();
    int changed = 0;
    for (int x = 12; x < 46; ++x)
        changed += during.pixel(int(w.left) + x, int(w.top) + 10) != before.pixel(int(w.left) + x, int(w.top) + 10);
    EXPECT_GT(changed, 5);
    // The backing port as it stands now, without a redraw.
    FlushAllWindows();
    const QImage afterRelease = fWindow->GetSurfaceImage();
    for (int y = 8; y <= 32; ++y)
        for (int x = 8; x <= 52; ++x)
            ASSERT_EQ(afterRelease.pixel(int(w.left) + x, int(w.top) + y),
                      before.pixel(int(w.left) + x, int(w.top) + y))
                << x << "," << y;
}

TEST_F(ChromaKeyViewTest, KeyedByPointingAsTheOperatorSeesIt)
{
    GiveImages(0xFFFF0000);
    fView->GetKeyManager()->SetDefocusValues(0, 0, 0.0f);
    // A click on the backing, then a drag over the top 16 rows cleaning
    // the background.
    Click(20, 20);
    fApp->RunPostedCommands();
    Press("rad2");
    Drag(CLongPoint_AC(0, 0), CLongPoint_AC(kW - 1, 15));
    Press("rada");
    fWindow->UpdateWindow();
    const QImage composite = fWindow->GetSurfaceImage();
    Press("radb");
    fWindow->UpdateWindow();
    const QImage matte = fWindow->GetSurfaceImage();

    const CLongRect_AC w = fView->FindSubView(MakeOSType("comp"))->GetFrameInWindow();
    const std::vector<bool> farBacking = greenscreen::AwayFromEdges(fFrame, 8, [](float c) { return c == 0.0f; });
    std::size_t backing = 0, red = 0, grey = 0, pixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const QRgb m = matte.pixel(int(w.left) + x, int(w.top) + y);
            ++pixels;
            grey += qRed(m) == qGreen(m) && qGreen(m) == qBlue(m);
            if (!farBacking[fFrame.Index(x, y)])
                continue;
            ++backing;
            red += (composite.pixel(int(w.left) + x, int(w.top) + y) & 0xFFFFFF) == 0xFF0000;
        }
    ASSERT_GT(backing, 10000u);
    const double share = double(red) / double(backing);
    const std::string folder = std::string(VORL_BINARY_DIR) + "/keying-test-output";
    std::filesystem::create_directories(folder);
    composite.save(QString::fromStdString(folder + "/chromakey-view-composite.png"));
    matte.save(QString::fromStdString(folder + "/chromakey-view-matte.png"));
    EXPECT_GE(share, 0.995);
    EXPECT_EQ(grey, pixels);
}

// The starter template's key keys a grainy picture of the standard studio
// green without a click: the backing shows the background, the figure stays.
TEST_F(ChromaKeyViewTest, StarterKeyKeysAGrainyStudioGreen)
{
    const UInt32 green = 0xFF000000 | UInt32(kStudioGreen[0]) << 16 | UInt32(kStudioGreen[1]) << 8 | kStudioGreen[2];
    constexpr UInt32 figure = 0xFFC82896;
    std::vector<unsigned char> argb(std::size_t(kW) * kH * 4);
    std::srand(7);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = (x - kW / 2) / 120.0, dy = (y - kH / 2) / 150.0;
            const UInt32 pixel = dx * dx + dy * dy < 1.0 ? figure : green;
            unsigned char* p = &argb[(std::size_t(y) * kW + std::size_t(x)) * 4];
            p[0] = 0xFF;
            for (int c = 0; c < 3; ++c) {
                const int grain = (x + y) % 7 == 0 ? 0 : std::rand() % 13 - 6;
                p[1 + c] = static_cast<unsigned char>(std::clamp(int(pixel >> (16 - 8 * c) & 0xFF) + grain, 0, 255));
            }
        }
    const fixcoef starter = StarterChromaKey();
    EXPECT_NE(starter.l_out[0], 0.0f);
    // The same key every time it is made: the template's key file and the
    // station's default hold the same bytes.
    const fixcoef again = StarterChromaKey();
    EXPECT_EQ(std::memcmp(&starter, &again, sizeof starter), 0);

    struct World {
        GWorldPtr world;
        ~World() { myDisposeGWorld(world, false); }
    } fg { WorldFromBytes(argb, kW, kH) }, back { NewWorld(kW, kH) }, out { NewWorld(kW, kH) };
    TShellKeyMgr2 manager;
    FillWorld(back.world, 0xFFFFFFFF);
    manager.SetFGGWorldPtr(fg.world);
    manager.SetBGGWorldPtr(back.world);
    ASSERT_EQ(manager.Initialize(), 0);
    manager.SetOutGWorldPtr(out.world);
    manager.SetDefocusValues(0, 0, 0.0f);
    manager.SetParameters(starter);
    manager.SetReshaped(1);
    manager.DisplayImage();
    std::size_t backing = 0, white = 0, inside = 0, kept = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = (x - kW / 2) / 120.0, dy = (y - kH / 2) / 150.0;
            const double r = dx * dx + dy * dy;
            const UInt32 shown = PixelAt(out.world, x, y) & 0xFFFFFF;
            if (r > 1.2) {
                ++backing;
                // White, with at most a trace of the green left.
                white += (shown >> 16 & 0xFF) >= 0xE8 && (shown >> 8 & 0xFF) >= 0xE8 && (shown & 0xFF) >= 0xE8;
            } else if (r < 0.8) {
                ++inside;
                const int red = int(shown >> 16), blue = int(shown & 0xFF);
                kept += std::abs(red - 0xC8) < 20 && std::abs(blue - 0x96) < 20;
            }
        }
    EXPECT_GE(double(white) / double(backing), 0.99);
    EXPECT_GE(double(kept) / double(inside), 0.99);
}

TEST_F(ChromaKeyViewTest, BalloonsForTheSixRadiosGoWithTheView)
{
    struct Label : TBehavior {
        Label(TView* v, short l, short i)
            : view(v)
            , list(l)
            , item(i)
        {
        }
        TView* view;
        short list, item;
    };
    setChromaKeyBalloonMaker([](TView* view, short list, short item, short style) -> TBehavior* {
        EXPECT_EQ(style, kChromaKeyBalloonStyle);
        return new Label(view, list, item);
    });
    const std::size_t others = fApp->GetBehaviors().size();
    std::unique_ptr<TWindow> window(NewTemplateWindow(kTestViewWindow, nullptr));
    setChromaKeyBalloonMaker(nullptr);
    auto* view = dynamic_cast<TChromaKeyView*>(window->FindSubView(MakeOSType("tool")));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->GetBalloons().size(), 6u);
    short item = 1;
    for (IDType id : { MakeOSType("rad1"), MakeOSType("rad2"), MakeOSType("rad3"), MakeOSType("rad4"),
                       MakeOSType("rada"), MakeOSType("radb") }) {
        auto* label = static_cast<Label*>(view->GetBalloons()[std::size_t(item - 1)]);
        EXPECT_EQ(label->view->GetIdentifier(), id);
        EXPECT_EQ(label->list, kChromaKeyModeStrings);
        EXPECT_EQ(label->item, item);
        ++item;
    }
    EXPECT_EQ(fApp->GetBehaviors().size(), others + 6);
    window.reset();
    EXPECT_EQ(fApp->GetBehaviors().size(), others);
}

} // namespace

// An Option-click on the backing keys with the foreground's colours taken in;
// Undo and Redo from the Edit menu give back that same key, whatever keys
// are held when Redo comes.
TEST_F(ChromaKeyViewTest, RedoOfAnOptionClickGivesBackTheSameKey)
{
    GiveImages(0xFFFF0000);
    LoadMenus();
    // Edit > Undo (Redo when the last edit is undone), as the operator chooses it.
    auto editUndo = [this] {
        SetupTheMenus();
        for (short menuID : GetMenuBarIDs()) {
            MenuRef menu = GetMenuHandle(menuID);
            for (short item = 1; item <= CountMenuItems(menu); ++item)
                if (GetMenuItemCommand(menu, item) == cUndo) {
                    ASSERT_TRUE(ChooseMenuItem(menuID, item));
                    return;
                }
        }
        FAIL() << "no menu item carries Undo";
    };
    TShellKeyMgr2* manager = fView->GetKeyManager();
    auto same = [manager](const fixcoef& key) {
        return std::memcmp(manager->GetParameters(), &key, sizeof(fixcoef)) == 0;
    };
    Click(20, 20);
    fApp->RunPostedCommands();
    const fixcoef plain = *manager->GetParameters();
    // Option held through the edit.
    InjectModifiers(optionKey);
    Click(20, 20);
    fApp->RunPostedCommands();
    ClearInjectedModifiers();
    const fixcoef withOption = *manager->GetParameters();
    ASSERT_FALSE(same(plain));
    editUndo();
    ASSERT_TRUE(same(plain));

    // Option let go before the edit runs: the click's keys count.
    InjectModifiers(optionKey);
    Click(20, 20);
    ClearInjectedModifiers();
    fApp->RunPostedCommands();
    EXPECT_TRUE(same(withOption)) << "the edit took the keys held when it ran, not the click's";
    editUndo();
    EXPECT_TRUE(same(plain));
    editUndo(); // Redo, no key held
    EXPECT_TRUE(same(withOption)) << "Redo made another key";
}
