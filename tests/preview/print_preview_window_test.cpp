// The print preview window: it hides the floating windows while it is open,
// closes on Return, Enter, Escape and a click (not on other keys), brings
// back the hidden windows that still exist, and draws its offscreen fitted,
// letterboxed and framed in black. DoPrintPreview's answers.

#include "app/TFloatWindowHandler.h"
#include "app/ViewClassRegistration.h"
#include "imaging/Offscreen.h"
#include "print/TPrintPreviewWindow.h"
#include "print/PrintPreviewWindows.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Drives a preview window built from its view resource and judges it by what is left on the
// screen. The fixture sets up the Qt application, test resources, registered classes and one float
// window handler before it makes four windows, two of them visible floats. Creating a preview
// changes those floats, and dismissing it by key, click, direct call or deletion is then checked
// against the live window list. The drawing test reads the window's port back as an image, and the
// last test scripts the modal answer instead of showing a dialog.
constexpr short kPreviewWindowResource = 9940; // 100 x 200, a TPrintPreviewWindow

// Paints in the new world's own port, then puts the caller's port and device back, so drawing that
// follows does not land in the world. Rect lists top, left, bottom, right, hence height before
// width: a 20 by 10 world gets bottom 10 and right 20.
GWorldPtr FilledWorld(short width, short height, const RGBColor& color)
{
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    RGBForeColor(&color);
    PaintRect(&bounds);
    // The foreground colour belongs to the port, so without this the returned world would keep the
    // fill colour as its foreground.
    ForeColor(blackColor);
    SetGWorld(savedPort, savedDevice);
    return world;
}

// Compares pointer values against the current window list and never dereferences the argument, so
// it can be asked about a window that has already been freed.
bool Exists(TWindow* window)
{
    const std::vector<TWindow*> list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Fills in just the character code in the low byte of the message; the key code and the modifiers
// stay zero.
TToolboxEvent KeyDown(unsigned char character)
{
    EventRecord record {};
    record.what = keyDown;
    record.message = character;
    return TToolboxEvent(record);
}

struct PrintPreviewWindowTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        fHandler = std::make_unique<TFloatWindowHandler>();
        setFloatWindowHandler(fHandler.get());
        // Two floating windows on the screen, one hidden, one document window.
        fShownFloat1 = MakeWindow(WindowKind::floating, true);
        fShownFloat2 = MakeWindow(WindowKind::floating, true);
        fHiddenFloat = MakeWindow(WindowKind::floating, false);
        fDocument = MakeWindow(WindowKind::document, true);
    }
    // Closed windows are skipped through the window list. The check runs again before each delete,
    // so an address that was reused, and therefore stands in the list twice, is deleted once. The
    // windows go while the float handler is still registered, and the global pointer is cleared
    // before fHandler itself is destroyed.
    void TearDown() override
    {
        for (TWindow* w : fMade)
            if (Exists(w))
                delete w;
        setFloatWindowHandler(nullptr);
        SetDisplayProvider(nullptr);
    }

    TWindow* MakeWindow(WindowKind kind, bool shown)
    {
        auto* w = new TWindow(kind);
        w->SetFrame(CLongRect_AC(600, 600, 700, 700), false);
        w->Show(shown, false);
        fMade.push_back(w);
        return w;
    }

    // Building from the resource depends on the class registration in SetUp; the cast confirms
    // that the resource really yields a preview window.
    TPrintPreviewWindow* MakePreview()
    {
        auto* preview = dynamic_cast<TPrintPreviewWindow*>(NewTemplateWindow(kPreviewWindowResource, nullptr));
        EXPECT_NE(preview, nullptr);
        fMade.push_back(preview);
        return preview;
    }

    std::unique_ptr<TFloatWindowHandler> fHandler;
    // Holds plain pointers, some of them to windows a test has already closed, so ask Exists
    // before using an entry.
    std::vector<TWindow*> fMade;
    TWindow* fShownFloat1 { nullptr };
    TWindow* fShownFloat2 { nullptr };
    TWindow* fHiddenFloat { nullptr };
    TWindow* fDocument { nullptr };
};

// Neither Show nor Open is called here: creating the preview is enough to hide the floats.
TEST_F(PrintPreviewWindowTest, OpeningHidesTheVisibleFloatingWindowsOnly)
{
    TPrintPreviewWindow* preview = MakePreview();
    EXPECT_FALSE(fShownFloat1->IsVisible());
    EXPECT_FALSE(fShownFloat2->IsVisible());
    EXPECT_TRUE(fDocument->IsVisible());

    preview->DoCloseThisWindow();
    EXPECT_FALSE(Exists(preview));
    EXPECT_TRUE(fShownFloat1->IsVisible());
    EXPECT_TRUE(fShownFloat2->IsVisible());
    // Hidden before the preview opened: it stays hidden.
    EXPECT_FALSE(fHiddenFloat->IsVisible());
    EXPECT_TRUE(fDocument->IsVisible());
}

TEST_F(PrintPreviewWindowTest, ReturnEnterAndEscapeCloseTheWindowOtherKeysDoNot)
{
    struct Case {
        unsigned char key;
        bool closes;
    };
    const Case cases[] = { { 13, true }, { 3, true }, { 27, true }, { 9, false }, { 'a', false }, { ' ', false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        TPrintPreviewWindow* preview = MakePreview();
        preview->SetDrawOffscreen(FilledWorld(20, 10, RGBColor { 0, 0, 65535 }));
        TToolboxEvent key = KeyDown(c.key);
        preview->DoKeyEvent(&key);
        // One comparison serves both kinds of key: a closing key must remove the window from the
        // list, any other must leave it there. The two float checks below follow the same flag,
        // since the floats return exactly when the preview goes.
        EXPECT_EQ(!Exists(preview), c.closes);
        EXPECT_EQ(fShownFloat1->IsVisible(), c.closes);
        EXPECT_EQ(fShownFloat2->IsVisible(), c.closes);
        // A preview that ignored its key is closed here, so that the floats are visible again when
        // the next case begins.
        if (!c.closes)
            preview->DoCloseThisWindow();
    }
}

TEST_F(PrintPreviewWindowTest, AClickClosesTheWindowThroughAPostedReturn)
{
    TApplication app;
    app.Start();
    TPrintPreviewWindow* preview = MakePreview();
    preview->SetDrawOffscreen(FilledWorld(20, 10, RGBColor { 0, 0, 65535 }));
    preview->Open();
    // The click is answered by a key press, so the preview has to be the target and its surface
    // has to hold the focus for that key to reach it.
    preview->BecomeTarget();
    QWidget* surface = preview->GetSurface();
    surface->activateWindow();
    surface->setFocus();
    QCoreApplication::processEvents();

    const QPointF where(50, 100);
    QMouseEvent press(QEvent::MouseButtonPress, where, surface->mapToGlobal(where), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, where, surface->mapToGlobal(where), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &release);
    // The posted key is handled in a later pass of the event loop, not inside sendEvent. Up to ten
    // passes are allowed, and the loop ends as soon as the window is gone, so a failure cannot
    // hang the test.
    for (int i = 0; i < 10 && Exists(preview); ++i)
        QCoreApplication::processEvents();

    EXPECT_FALSE(Exists(preview));
    EXPECT_TRUE(fShownFloat1->IsVisible());
}

TEST_F(PrintPreviewWindowTest, AFloatingWindowClosedMeanwhileIsNotShownAgain)
{
    TPrintPreviewWindow* preview = MakePreview();
    fShownFloat1->Close(); // freed while the preview holds it in its list
    preview->DoCloseThisWindow();
    EXPECT_TRUE(fShownFloat2->IsVisible());
    EXPECT_FALSE(fHiddenFloat->IsVisible());

    // The same when the preview goes without DoCloseThisWindow.
    preview = MakePreview();
    fShownFloat2->Close();
    // Deleting directly leaves the clean-up to the destructor, whose list now holds a float that
    // no longer exists.
    delete preview;
    EXPECT_TRUE(fDocument->IsVisible());
}

// A wide offscreen in the 100 x 200 window: full width, 50 high, centred
// between white bands, framed in black; an enlarged one is resampled and
// kept at the drawn size.
TEST_F(PrintPreviewWindowTest, AWideOffscreenInATallWindowIsLetterboxedAndFramed)
{
    const RGBColor red { 65535, 0, 0 };
    struct Case {
        short width;
        short height;
    };
    // Both pictures are twice as wide as high and end up at 100 by 50: 400 by 200 is scaled by
    // 0.25, 40 by 20 by 2.5. Centring leaves (200 - 50) / 2 = 75 rows above, so the picture covers
    // rows 75 to 124.
    for (const Case c : { Case { 400, 200 }, Case { 40, 20 } }) {
        SCOPED_TRACE(c.width);
        TPrintPreviewWindow* preview = MakePreview();
        preview->SetDrawOffscreen(FilledWorld(c.width, c.height, red));
        preview->Show(true, false);
        preview->ForceRedraw();
        preview->UpdateWindow();
        const QImage drawn = QDPortToQImage(preview->GetMacWindow());
        ASSERT_EQ(drawn.width(), 100);
        ASSERT_EQ(drawn.height(), 200);

        // The mask drops the alpha byte, leaving red, green and blue to compare. The points sit on
        // both sides of each edge: row 74 is still band and row 75 frame, row 124 is frame and row
        // 125 band again.
        EXPECT_EQ(drawn.pixel(50, 10) & 0xFFFFFF, 0xFFFFFFu);  // band above
        EXPECT_EQ(drawn.pixel(50, 74) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(drawn.pixel(50, 75) & 0xFFFFFF, 0x000000u);  // frame, top
        EXPECT_EQ(drawn.pixel(0, 100) & 0xFFFFFF, 0x000000u);  // frame, left edge
        EXPECT_EQ(drawn.pixel(99, 100) & 0xFFFFFF, 0x000000u); // frame, right edge
        EXPECT_EQ(drawn.pixel(50, 124) & 0xFFFFFF, 0x000000u); // frame, bottom
        EXPECT_EQ(drawn.pixel(1, 100) & 0xFFFFFF, 0xFF0000u);  // the picture, full width
        EXPECT_EQ(drawn.pixel(98, 100) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(drawn.pixel(50, 125) & 0xFFFFFF, 0xFFFFFFu); // band below
        EXPECT_EQ(drawn.pixel(50, 190) & 0xFFFFFF, 0xFFFFFFu);

        Rect kept;
        GetPortBounds(preview->GetDrawOffscreen(), &kept);
        // The 400 wide world keeps its size although it is drawn smaller, while the 40 wide one
        // has been replaced by a world 100 wide.
        const short expectedWidth = c.width > 100 ? c.width : 100;
        EXPECT_EQ(kept.right - kept.left, expectedWidth);
        preview->DoCloseThisWindow();
    }
}

TEST_F(PrintPreviewWindowTest, DoPrintPreviewAnswersByTheDismissal)
{
    struct Case {
        IDType pressed;
        bool withOffscreen;
        short answer;
        // The number of modal windows the responder was asked about, which tells an answer of 0
        // given by a button from a 0 given without any window.
        size_t posed;
    };
    const Case cases[] = {
        { MakeOSType("kill"), true, 102, 1 },
        { MakeOSType("ok  "), true, 0, 1 },
        { MakeOSType("kill"), false, 0, 0 }, // nothing to show: no window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        // Answers any modal window with the case's button for the length of this iteration. The
        // first and third cases press the same button, so the change from 102 to 0 comes from the
        // null world alone.
        vorltest::ModalResponderScope responder(c.pressed);
        GWorldPtr world = c.withOffscreen ? FilledWorld(40, 30, RGBColor { 0, 65535, 0 }) : nullptr;
        EXPECT_EQ(DoPrintPreview(world, true, CStr255_AC("ignored"), nullptr), c.answer);
        EXPECT_EQ(responder.Posed().size(), c.posed);
    }
}

} // namespace
