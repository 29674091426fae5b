// The slide show: its timer driven by the injected tick clock, the expert
// pages and their cells, the walk through the images, the fitting, framing
// and stamping of each picture, the clicks and keys that end or steer the
// show, its status line and the page's print-preview use.

#include "SlideShowFixture.h"

#include "dropview/ExternalVideoMonitors.h"
#include "framework/Behavior.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/AppFolders.h"
#include "prefs/PreviewPrefs.h"
#include "prevwin/KeyPageFixtures.h"

#include "support/RecordingAlertPresenter.h"

#include <QImage>
#include <QString>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

using namespace slidetest;

namespace {

// Counts the keys that reach it (added after the show's behaviour).
class KeyRecorder : public TBehavior {
public:
    KeyRecorder()
        : TBehavior(MakeOSType("keyr"))
    {
    }
    // The event is passed on after counting, so the recorder does not change what happens to a key
    // further along.
    void DoKeyEvent(TToolboxEvent* event) override
    {
        ++keys;
        TBehavior::DoKeyEvent(event);
    }
    int keys { 0 };
};

// Sends a key-down event through the application's dispatch, as a real key would go. The character
// sits in the low byte of the message and the key code above it stays 0, so handling can depend on
// the character alone: 3 is Enter, 13 is Return.
void TypeKey(TApplication& app, unsigned char character)
{
    EventRecord record {};
    record.what = keyDown;
    record.message = character;
    TToolboxEvent event(record);
    app.DispatchKeyEvent(&event);
}

// Records the image list's changes.
class ChangeRecorder : public MDependable_AC {
public:
    // Keeps the code and the bare data pointer. With code 1335 the pointer is the image object, so
    // it must be used while that image still exists.
    void DoUpdate(long changeCode, MDependable_AC*, void* changeData, CDependencySpace_AC*) override
    {
        changes.push_back({ changeCode, changeData });
    }
    std::vector<std::pair<long, void*>> changes;
};

// Looks the window up afresh on each call and gives null when no slide window is open, which
// several tests use as proof that the show has gone.
TWindow* SlideWindow()
{
    return FindWindowWithIdentifier(kSlideShowWindowID);
}

// Takes a null window and then gives null, so it can be called straight on the result of the
// lookup. A page belongs to one step of the show; after the next page it has to be asked for
// again.
TSlideShowMainView* PageOf(TWindow* window)
{
    return window ? dynamic_cast<TSlideShowMainView*>(window->FindSubView(kSlideShowMainViewID)) : nullptr;
}

// A window of `width` x `height` holding a page view made from its resource.
TSlideShowMainView* PageInWindow(long width, long height, TWindow*& window)
{
    // The window goes back through the reference and the caller closes it. The page is null when
    // the resource does not give a slide page, and it has no cells before Setup.
    window = new TWindow;
    window->SetFrame(CLongRect_AC(0, 0, width, height), false);
    return dynamic_cast<TSlideShowMainView*>(DoCreateViews(nullptr, window, kSlideShowMainViewResource));
}

GWorldPtr Picture(short width, short height, Rgb colour)
{
    // A Rect is ordered top, left, bottom, right, so the height comes before the width.
    // Multiplying by 257 spreads 8 bits over the full 16: 255 * 257 = 65535.
    Rect bounds { 0, 0, height, width };
    return myNewColoredGWorld(&bounds, CRGBColor_AC(UInt16(colour.r * 257), UInt16(colour.g * 257), UInt16(colour.b * 257)));
}

constexpr Rgb kBlack { 0, 0, 0 };
constexpr Rgb kWhite { 255, 255, 255 };
constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kGreen { 0, 255, 0 };
constexpr Rgb kBlue { 0, 0, 255 };

// ---- Timing -------------------------------------------------------------------------------------

TEST_F(SlideShowTest, PagesComeOnTheFirstIdleAndThenAfterTheDelayPauseKeepsTheChain)
{
    AddImages(3, 60, 40);
    prefs->enableExpertMode = 1;
    prefs->delay = 240;
    prefs->slideShowOnExternalMonitor = 1; // asked for, but this station has none: Enter shows 'slex'
    TWindow* control = OpenControlWindow();
    // Page times are measured from here, so they do not depend on where the tick clock happens to
    // stand.
    const UInt32 start = fTicks;
    startSlideShow(true);
    ASSERT_TRUE(isSlideShowActive());
    EXPECT_FALSE(IsMenuBarVisible());
    EXPECT_EQ(Utf8(TextOf(control, MakeOSType("star"))), "Stop");
    ASSERT_EQ(behavior->GetWindowChain().size(), 1u);

    std::vector<UInt32> pages;
    // Twenty idles of 30 ticks cover 600 ticks. A page is recognised by the index moving, and its
    // time is noted relative to the start.
    for (int i = 0; i < 20; ++i) {
        const short before = behavior->GetIndex();
        Idle(30);
        if (behavior->GetIndex() != before)
            pages.push_back(fTicks - start);
    }
    // The first idle shows a page without waiting. At 270 exactly 240 ticks have passed since then
    // and nothing comes; the idle at 300 is the first beyond the delay, and 570 follows in the
    // same way.
    EXPECT_EQ(pages, (std::vector<UInt32> { 30, 300, 570 }));
    EXPECT_TRUE(SlideWindow() && SlideWindow()->IsShown());

    // Enter brings the expert control window; its pause stops the pages.
    TypeKey(*fApp, 3);
    TWindow* expert = behavior->GetExpertControlWindow();
    ASSERT_TRUE(expert && expert->IsShown());
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(expert->FindSubView(MakeOSType("paus")), &why)) << why;
    EXPECT_EQ(Utf8(TextOf(expert, MakeOSType("paus"))), "Resume");
    EXPECT_FALSE(behavior->IsActive());
    const short paused = behavior->GetIndex();
    // 900 ticks pass, more than three delays, so a timer that was still running would have changed
    // the index.
    for (int i = 0; i < 30; ++i)
        Idle(30);
    EXPECT_EQ(behavior->GetIndex(), paused);
    EXPECT_EQ(behavior->GetWindowChain().size(), 1u);
    ASSERT_TRUE(vorltest::ClickControl(expert->FindSubView(MakeOSType("paus")), &why)) << why;
    EXPECT_EQ(Utf8(TextOf(expert, MakeOSType("paus"))), "Pause");
    // One idle after resuming is enough for a page. The third image was the last one shown, so the
    // index moves on by wrapping to the first.
    Idle(30);
    EXPECT_NE(behavior->GetIndex(), paused);

    // Without the control window the show can be neither stopped nor started.
    control->Close();
    // The call returns without stopping anything, so the show is still active although its control
    // window is gone.
    startSlideShow(false);
    EXPECT_TRUE(isSlideShowActive());
}

TEST_F(SlideShowTest, WithoutTheControlWindowNothingStarts)
{
    // An image is there to show, so the missing control window is the only thing that holds the
    // show back.
    AddImages(1, 60, 40);
    startSlideShow(true);
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_TRUE(behavior->GetWindowChain().empty());
    EXPECT_EQ(SlideWindow(), nullptr);
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(SlideShowTest, RunningShowSwallowsEveryKeyEnterTogglesTheExpertWindowOnlyWhenMonitorsAreMissing)
{
    AddImages(1, 60, 40);
    // It stands behind the show's behaviour in the chain and so counts just the keys that the show
    // lets through.
    auto* recorder = new KeyRecorder;
    fApp->AddBehavior(recorder);
    OpenControlWindow();
    // The expert window already exists, hidden, before the show starts; Enter only shows and hides
    // it.
    TWindow* expert = behavior->GetExpertControlWindow();
    ASSERT_NE(expert, nullptr);

    startSlideShow(true); // normal mode, no monitors asked for
    TypeKey(*fApp, 'a');
    // No external monitors were asked for, so Enter has no effect on the expert window, yet it is
    // swallowed like the letter before it.
    TypeKey(*fApp, 3);
    EXPECT_EQ(recorder->keys, 0);
    EXPECT_FALSE(expert->IsShown());
    startSlideShow(false);

    prefs->slideShowOnExternalMonitor = 1;
    startSlideShow(true);
    TypeKey(*fApp, 3);
    EXPECT_TRUE(expert->IsShown());
    TypeKey(*fApp, 3);
    EXPECT_FALSE(expert->IsShown());
    // Return is a different character from Enter: it is swallowed too, but it does not bring the
    // window back.
    TypeKey(*fApp, 13);
    EXPECT_EQ(recorder->keys, 0);
    startSlideShow(false);

    // With the show stopped the same key goes through, which also proves that the recorder was
    // reachable all along.
    TypeKey(*fApp, 'a');
    EXPECT_EQ(recorder->keys, 1);
}

// ---- Pages -------------------------------------------------------------------------------------------

TEST_F(SlideShowTest, GridCellsAreNamedInRowsAndZeroRowsOrColumnsGiveOneCell)
{
    TWindow* window = nullptr;
    TSlideShowMainView* page = PageInWindow(1920, 1080, window);
    ASSERT_NE(page, nullptr);
    // Cells lie 5 pixels from the edges and from each other. Three columns share 1920 - 20 = 1900
    // pixels, 633 each; two rows share 1080 - 15 = 1065, 532 each. The remainders are dropped, so
    // a few pixels stay free at the right and the bottom.
    page->Setup(2, 3);
    ASSERT_EQ(page->CountSubViews(), 6);
    for (int k = 0; k < 6; ++k) {
        TView* cell = page->GetSubViews()[size_t(k)];
        EXPECT_EQ(cell->GetIdentifier(), Cell(k));
        EXPECT_EQ(cell->GetSize().h, 633);
        EXPECT_EQ(cell->GetSize().v, 532);
        // The column is k % 3 and the row k / 3, each step being a cell plus its gap: 638 across
        // and 537 down. Cell 5 is in column 2 and row 1, at 5 + 1276 = 1281 and 5 + 537 = 542.
        EXPECT_EQ(cell->GetFrame().left, 5 + (k % 3) * 638) << k;
        EXPECT_EQ(cell->GetFrame().top, 5 + (k / 3) * 537) << k;
    }
    EXPECT_EQ(page->FindSubView(Cell(5))->GetFrame().left, 1281);
    EXPECT_EQ(page->FindSubView(Cell(5))->GetFrame().top, 542);
    window->Close();

    // Rows and columns below 1 count as 1.
    struct Case {
        short rows, cols;
        long cells, width, height;
    };
    // The row and column counts are raised separately: 0 by 3 still gives three columns, and 2 by
    // -1 still gives two rows. A single column is 1920 - 10 = 1910 wide, a single row 1080 - 10 =
    // 1070 high.
    for (const Case& c : { Case { 0, 0, 1, 1910, 1070 }, Case { 0, 3, 3, 633, 1070 }, Case { 2, -1, 2, 1910, 532 } }) {
        TSlideShowMainView* grid = PageInWindow(1920, 1080, window);
        grid->Setup(c.rows, c.cols);
        ASSERT_EQ(grid->CountSubViews(), c.cells) << c.rows << "x" << c.cols;
        EXPECT_EQ(grid->GetSubViews()[0]->GetSize(), CLongPoint_AC(c.width, c.height)) << c.rows << "x" << c.cols;
        window->Close();
    }
}

TEST_F(SlideShowTest, PagesAdvanceByTheirCellsWrapToTheFirstImageAndPreviousGoesBackAPage)
{
    AddImages(20, 40, 30);
    // The behaviour is driven by hand, without a started show or idles, so each change of the
    // index comes from exactly one call.
    behavior->SetExpertMode(true);
    behavior->SetRowsAndColumns(2, 3);
    behavior->SetWindowList();
    behavior->NextPage();
    // The index is the number of the last image on the page, not of the first: a full page of 2 by
    // 3 cells moves it from 0 to 6.
    EXPECT_EQ(behavior->GetIndex(), 6);
    behavior->NextPage();
    behavior->NextPage();
    EXPECT_EQ(behavior->GetIndex(), 18);
    behavior->PreviousPage(); // back to 6, then the page 7-12
    EXPECT_EQ(behavior->GetIndex(), 12);
    TSlideShowMainView* page = PageOf(SlideWindow());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(dynamic_cast<TSlideShowView*>(page->FindSubView(Cell(0)))->GetImageNumber(), 7);
    // One slide window: each step replaces its page.
    EXPECT_EQ(SlideWindow()->CountSubViews(), 1);

    behavior->NextPage();
    behavior->NextPage(); // 19, 20, then 1 to 4
    // Fetched again because the two steps have replaced the page that the pointer named.
    page = PageOf(SlideWindow());
    std::vector<short> shown;
    for (int k = 0; k < 6; ++k)
        shown.push_back(dynamic_cast<TSlideShowView*>(page->FindSubView(Cell(k)))->GetImageNumber());
    EXPECT_EQ(shown, (std::vector<short> { 19, 20, 1, 2, 3, 4 }));
    EXPECT_EQ(behavior->GetIndex(), 4);
}

TEST_F(SlideShowTest, NextImageFileWalksAllOrTheMarkedImages)
{
    AddImages(10, 20, 20);
    for (short n : { 2, 5, 9 })
        handler.GetFileList()->GetImage(n)->MarkImage(true);
    struct Case {
        bool marked;
        short position;
        short image;
        short positionAfter;
    };
    // Among all images the position is the image number, and 0 or a number past the end gives
    // image 1. Among the marked ones it counts marked images only, here 2, 5 and 9: position 2 is
    // image 5, and position 5 lies past the third, so it starts over at image 2 with position 1.
    const Case cases[] = {
        { false, 0, 1, 1 }, { false, 4, 4, 4 }, { false, 11, 1, 1 },
        { true, 0, 2, 1 },  { true, 2, 5, 2 },  { true, 5, 2, 1 },
    };
    for (const Case& c : cases) {
        // The call corrects the position through a reference, so it gets a copy that can be
        // compared afterwards.
        short position = c.position;
        EXPECT_EQ(getNextImageFile(position, c.marked), c.image) << c.marked << " " << c.position;
        EXPECT_EQ(position, c.positionAfter) << c.marked << " " << c.position;
    }
}

// ---- Fitting, framing and stamps ---------------------------------------------------------------

TEST_F(SlideShowTest, PicturesAreCroppedFittedCentredOrLeftOutAsTheModesSay)
{
    struct Probe {
        int x, y; // in the cell
        Rgb colour;
    };
    struct Case {
        const char* name;
        short width, height;
        short resizeMode, upsizing;
        std::vector<Probe> probes;
    };
    // The wide picture is red with a green band at its left (150 of its 1200
    // columns): cropped centred the band is cut away, fitted it shows.
    const Case cases[] = {
        { "crop", 1200, 600, 1, 2, { { 1, 200, kRed }, { 598, 398, kRed }, { 300, 2, kRed } } },
        { "fit", 1200, 600, 2, 2, { { 300, 20, kBlack }, { 2, 200, kGreen }, { 300, 200, kRed }, { 300, 380, kBlack } } },
        { "natural", 200, 100, 2, 3,
          { { 199, 150, kBlack }, { 200, 150, kGreen }, { 399, 249, kGreen }, { 400, 250, kBlack } } },
        { "enlarged", 200, 100, 2, 2, { { 2, 200, kGreen }, { 300, 20, kBlack } } },
        { "none", 200, 100, 2, 0, { { 300, 200, kBlack }, { -2, -2, kBlack } } },
    };
    for (const Case& c : cases) {
        prefs->resizeMode = c.resizeMode;
        prefs->resizeModeForUpsizing = c.upsizing;
        TWindow* window = nullptr;
        // 5 pixels of margin at each side leave a cell of exactly 600 x 400, which keeps the probe
        // numbers round.
        TSlideShowMainView* page = PageInWindow(610, 410, window);
        page->Setup(1, 1);
        auto* cell = dynamic_cast<TSlideShowView*>(page->FindSubView(Cell(0)));
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->GetSize(), CLongPoint_AC(600, 400));
        GWorldPtr offscreen = page->GetOffscreen();
        // White is the colour of untouched pixels here; on a black ground the black surround
        // painted by the cell could not be told from nothing at all.
        PaintFrame(offscreen, CRect_AC(0, 0, 610, 410), CRGBColor_AC(65535, 65535, 65535));
        GWorldPtr picture = Picture(c.width, c.height, c.width > 600 ? kRed : kGreen);
        if (c.width > 600)
            PaintFrame(picture, CRect_AC(0, 0, 150, c.height), CRGBColor_AC(0, 65535, 0));
        const CRect_AC frame = cell->DrawImage(picture, offscreen);
        // The result is the cell's frame on the page, not the picture's, so it is the same in all
        // cases, even when no picture is drawn.
        EXPECT_EQ(frame, CRect_AC(5, 5, 605, 405)) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Alike(PixelRgb(offscreen, 5 + p.x, 5 + p.y), p.colour))
                << c.name << " at " << p.x << "," << p.y << ": " << PixelRgb(offscreen, 5 + p.x, 5 + p.y);
        // The frame grown by 2 pixels is painted, nothing beyond it.
        EXPECT_EQ(PixelRgb(offscreen, 1, 1), kWhite) << c.name;
        window->Close();
    }
}

TEST_F(SlideShowTest, FileNameStampLosesItsExtensionAndSitsOnTheCellOrTheImageEdge)
{
    prefs->resizeMode = 2;
    tMonitorStamp& stamp = prefs->stamps[1];
    stamp.use = 1;
    stamp.type = kStampFileName;
    stamp.hideExtension = 1;
    stamp.rotation = 3;
    stamp.alignToTop = 0;
    stamp.textStyle.size = 24;
    stamp.textStyle.red = stamp.textStyle.green = stamp.textStyle.blue = 65535;
    TSlideShowViewInfo info;
    const CStr255_AC name("IMG_0001.JPG");
    // A Pascal string carries its length in the first byte, so 12 characters need 13 bytes to be
    // copied.
    std::copy_n(name.Data(), name.Length() + 1, info.text[kStampFileName]);

    // Drawn on the page and drawn by hand in the bottom band of the cell.
    const auto page = [&](bool relativeToCell, TWindow*& window) {
        stamp.relativeToMonitor = relativeToCell ? 1 : 0;
        TSlideShowMainView* view = PageInWindow(610, 410, window);
        view->Setup(1, 1);
        auto* cell = dynamic_cast<TSlideShowView*>(view->FindSubView(Cell(0)));
        cell->SetDrawInfo(&info);
        cell->DrawImage(Picture(1200, 600, kRed), view->GetOffscreen()); // fitted 600 x 300 at y 50
        return view->GetOffscreen();
    };
    // Paints the same scene without the view: black, the fitted picture's red area, then the text
    // in the band computed for the given base. The text goes through the same drawing functions,
    // so matching rows mean the same name at the same place.
    const auto reference = [&](const char* text, CRect_AC base) {
        GWorldPtr world = Picture(610, 410, kBlack);
        PaintFrame(world, CRect_AC(5, 55, 605, 355), CRGBColor_AC(65535, 0, 0));
        extVideoRects rects;
        rects.base = base;
        computeExtVideoRects(short(base.Width()), short(base.Height()), stamp.textStyle.size, &rects);
        drawTextInRect(world, getDrawBox(rects, &stamp), CStr255_AC(text), &stamp);
        return world;
    };
    // Compares exact pixels over the full page width, from top up to but not including bottom.
    const auto sameRows = [](GWorldPtr a, GWorldPtr b, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 610; ++x)
                if (!(PixelRgb(a, x, y) == PixelRgb(b, x, y)))
                    return false;
        return true;
    };
    // Counts pure white only, so softened edges of the letters do not add to it.
    const auto whiteIn = [](GWorldPtr world, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 610; ++x)
                count += PixelRgb(world, x, y) == kWhite;
        return count;
    };

    TWindow* window = nullptr;
    GWorldPtr onCell = page(true, window);
    GWorldPtr cut = reference("IMG_0001", CRect_AC(5, 5, 605, 405));
    GWorldPtr whole = reference("IMG_0001.JPG", CRect_AC(5, 5, 605, 405));
    // The band at the bottom edge is 29 rows high, the text size 24 plus 5, so it runs from 376 to
    // 405.
    EXPECT_GT(whiteIn(onCell, 405 - 29, 405), 20);
    EXPECT_TRUE(sameRows(onCell, cut, 376, 405));
    // The comparison with the full name must fail; otherwise the match above would not show that
    // the extension was cut.
    EXPECT_FALSE(sameRows(onCell, whole, 376, 405));
    myDisposeGWorld(cut, false);
    myDisposeGWorld(whole, false);
    window->Close();

    GWorldPtr onImage = page(false, window);
    EXPECT_GT(whiteIn(onImage, 355 - 29, 355), 20);
    // The picture ends at 355, and the black strip of the cell below it must stay free when the
    // stamp belongs to the image.
    EXPECT_EQ(whiteIn(onImage, 355, 410), 0);
    window->Close();

    // Turned stamps run along a side edge: reading upward on the right,
    // reading downward on the left (aligned to the bottom).
    struct Turn {
        short rotation;
        int bandLeft, otherLeft;
    };
    // A side band is looked for in 35 columns, from 5 at the left edge or from 570 at the right,
    // which ends at 605. The opposite band must hold no white at all.
    for (const Turn& t : { Turn { 2, 570, 5 }, Turn { 1, 5, 570 } }) {
        stamp.rotation = t.rotation;
        GWorldPtr turned = page(true, window);
        const auto whiteInColumns = [turned](int left) {
            int count = 0;
            for (int y = 5; y < 405; ++y)
                for (int x = left; x < left + 35; ++x)
                    count += PixelRgb(turned, x, y) == kWhite;
            return count;
        };
        EXPECT_GT(whiteInColumns(t.bandLeft), 20) << t.rotation;
        EXPECT_EQ(whiteInColumns(t.otherLeft), 0) << t.rotation;
        // The text runs along the band: taller than wide.
        int top = 405, bottom = 0;
        for (int y = 5; y < 405; ++y)
            for (int x = t.bandLeft; x < t.bandLeft + 35; ++x)
                if (PixelRgb(turned, x, y) == kWhite) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // More than 60 rows of text in a band 35 columns wide can only come from turned text.
        EXPECT_GT(bottom - top, 60) << t.rotation;
        window->Close();
    }
}

// ---- Ending ----------------------------------------------------------------------------------------

TEST_F(SlideShowTest, AClickOnASlideEndsTheShowClosesTheWindowAndAnnouncesTheImage)
{
    AddImages(6, 60, 40);
    prefs->enableExpertMode = 1;
    prefs->rows = 2;
    prefs->cols = 3;
    prefs->jumpToLastSlide = 1;
    ChangeRecorder recorder;
    handler.GetFileList()->AddDependent(&recorder);
    OpenControlWindow();
    startSlideShow(true);
    Idle(30);
    TWindow* slides = SlideWindow();
    ASSERT_TRUE(slides && slides->IsShown());
    // Cells are numbered from 0 and images from 1, so cell 4 shows image 5.
    TView* fifth = PageOf(slides)->FindSubView(Cell(4));
    const CLongRect_AC at = fifth->GetFrameInWindow();
    vorltest::ClickInWindow(slides, CLongPoint_AC((at.left + at.right) / 2, (at.top + at.bottom) / 2));
    // The click only posts its command; the show ends when the posted commands run.
    fApp->RunPostedCommands();
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_FALSE(IsOpen(slides));
    EXPECT_TRUE(IsMenuBarVisible());
    ASSERT_FALSE(recorder.changes.empty());
    EXPECT_EQ(recorder.changes.back().first, 1335);
    EXPECT_EQ(recorder.changes.back().second, handler.GetFileList()->GetImage(5));
    // The recorder lives on the stack, so it has to leave the list before the test returns.
    handler.GetFileList()->RemoveDependent(&recorder);
}

// A slide keeps its picture: a delete from the strip or a picture moved
// before it since the page was shown leaves the click on IMG_0005
// announcing IMG_0005, not the picture that took its old place; a picture
// that has left is announced as gone, and nothing else is shown.
class SlideClickTest : public SlideShowTest {
protected:
    // Six slides shown, `change` made, then the operator's click on the
    // fifth: the pictures announced to the preview window, and what the
    // operator was told.
    void ClickFifthAfter(const std::function<void()>& change, std::vector<std::string>& shown,
                         std::vector<std::string>& told)
    {
        AddImages(6, 60, 40);
        prefs->enableExpertMode = 1;
        prefs->rows = 2;
        prefs->cols = 3;
        prefs->jumpToLastSlide = 1;
        vorltest::RecordingAlertPresenter alerts;
        OpenControlWindow();
        startSlideShow(true);
        Idle(30);
        TWindow* slides = SlideWindow();
        ASSERT_TRUE(slides && slides->IsShown());
        TView* fifth = PageOf(slides)->FindSubView(Cell(4));
        ASSERT_NE(fifth, nullptr);
        change();
        ChangeRecorder recorder;
        // Added after the change, so the deletes and moves themselves are not recorded, only what
        // the click sets off.
        handler.GetFileList()->AddDependent(&recorder);
        const CLongRect_AC at = fifth->GetFrameInWindow();
        vorltest::ClickInWindow(slides, CLongPoint_AC((at.left + at.right) / 2, (at.top + at.bottom) / 2));
        fApp->RunPostedCommands();
        handler.GetFileList()->RemoveDependent(&recorder);
        EXPECT_FALSE(isSlideShowActive());
        EXPECT_FALSE(IsOpen(slides));
        for (const auto& [code, data] : recorder.changes)
            if (code == 1335)
                shown.push_back(static_cast<TImageFileObject*>(data)->GetFileName().ToUtf8());
        // Read while the presenter still exists; it goes with the end of this function.
        told = alerts.Messages();
    }
};

TEST_F(SlideClickTest, AfterADeleteFromTheStripTheClickedSlidesOwnPictureIsShown)
{
    std::vector<std::string> shown, told;
    // Deleting image 2 moves IMG_0005 to position 4 and IMG_0006 to position 5, so a click that
    // went by number would show IMG_0006.
    ClickFifthAfter([this] { ASSERT_TRUE(handler.DeleteImage(2, false)); }, shown, told);
    EXPECT_EQ(shown, std::vector<std::string> { "IMG_0005.JPG" });
    EXPECT_TRUE(told.empty());
}

TEST_F(SlideClickTest, AfterAPictureIsAddedBeforeItTheClickedSlidesOwnPictureIsShown)
{
    std::vector<std::string> shown, told;
    ClickFifthAfter(
        [this] {
            Add("IMG_0000.JPG", SolidJPEG(60, 40, { 250, 250, 250 }));
            // The added image is last, at position 7, and goes to the top from there. IMG_0005
            // moves to position 6 and position 5 now holds IMG_0004.
            handler.MoveToTop(short(handler.GetFileList()->GetSize()));
        },
        shown, told);
    EXPECT_EQ(shown, std::vector<std::string> { "IMG_0005.JPG" });
    EXPECT_TRUE(told.empty());
}

TEST_F(SlideClickTest, ASlideWhosePictureLeftShowsNoOtherPictureAndTheOperatorIsTold)
{
    std::vector<std::string> shown, told;
    // IMG_0006 moves into position 5, so there is a picture at the old place that must not be
    // announced.
    ClickFifthAfter([this] { ASSERT_TRUE(handler.DeleteImage(5, false)); }, shown, told);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(told, std::vector<std::string> { "IMG_0005.JPG is no longer in the sitting." });
}

TEST_F(SlideShowTest, AClickWhileAPageIsBuiltActsWhenThePageIsDoneAndASecondBuildIsRefused)
{
    AddImages(6, 60, 40);
    prefs->enableExpertMode = 1;
    prefs->rows = 2;
    prefs->cols = 3;
    OpenControlWindow();
    bool activeRightAfterTheClick = false;
    std::string statusWhileLoading;
    // Runs inside the loading of each image, which lets the test act in the middle of a page's
    // build.
    handler.onRead = [&](int read) {
        TWindow* slides = SlideWindow();
        if (read == 3)
            statusWhileLoading = Utf8(TextOf(FindWindowWithIdentifier(kSlideControlWindowID), MakeOSType("stat")));
        if (read == 2 && slides) {
            // A second build while this one runs is refused.
            vorltest::StderrCapture log;
            // The outer build is still on the stack here. The inner call returns 0 and writes its
            // message to the error stream, which is captured for just this block.
            EXPECT_EQ(PageOf(slides)->NextPage(), 0);
            EXPECT_NE(log.Text().find("make sure 'NextPage'-function is not re-entered before fully executed!!!"),
                      std::string::npos);
            TView* first = PageOf(slides)->FindSubView(Cell(0));
            const CLongRect_AC at = first->GetFrameInWindow();
            vorltest::ClickInWindow(slides, CLongPoint_AC(at.left + 10, at.top + 10));
            // The click has been handled but its command is only posted, so the show is still
            // active while the build goes on.
            activeRightAfterTheClick = isSlideShowActive();
        }
    };
    startSlideShow(true);
    EXPECT_EQ(Utf8(TextOf(FindWindowWithIdentifier(kSlideControlWindowID), MakeOSType("stat"))),
              "Press the [Stop] Button to Stop the Slide Show…");
    Idle(30);
    EXPECT_TRUE(activeRightAfterTheClick);
    EXPECT_EQ(handler.reads, 2); // the page stopped filling after the clicked cell's load
    // Only now does the click take effect: the show stops, the slide window goes and the status
    // line asks for a new start.
    fApp->RunPostedCommands();
    EXPECT_FALSE(isSlideShowActive());
    EXPECT_EQ(SlideWindow(), nullptr);
    EXPECT_EQ(Utf8(TextOf(FindWindowWithIdentifier(kSlideControlWindowID), MakeOSType("stat"))),
              "Press the [Start] Button to Start the Slide Show…");
}

TEST_F(SlideShowTest, StatusLineNamesTheImageBeingLoaded)
{
    AddImages(3, 60, 40);
    prefs->enableExpertMode = 1;
    prefs->cols = 3;
    TWindow* control = OpenControlWindow();
    std::string loading;
    // The status line is read during the third load, so the name has to be set before the image is
    // read. One row of three cells loads all three images in a single idle.
    handler.onRead = [&](int read) {
        if (read == 3)
            loading = Utf8(TextOf(control, MakeOSType("stat")));
    };
    startSlideShow(true);
    Idle(30);
    EXPECT_EQ(loading, "Loading Image: IMG_0003.JPG");
    // With the page finished the line returns to the text of a running show and does not keep the
    // last file name.
    EXPECT_EQ(Utf8(TextOf(control, MakeOSType("stat"))), "Press the [Stop] Button to Stop the Slide Show…");
}

// ---- The print preview -----------------------------------------------------------------------------

TEST_F(SlideShowTest, PrintPreviewPageShowsTwoPicturesWithStampsAndIgnoresClicks)
{
    TImageFileObject* first = Add("LEFT.JPG", SolidJPEG(40, 30, kRed));
    TImageFileObject* second = Add("RIGHT.JPG", SolidJPEG(40, 30, kBlue));
    prefs->stamps[1].use = 1;
    prefs->stamps[1].relativeToMonitor = 1;
    prefs->stamps[1].textStyle.size = 18;
    prefs->stamps[1].textStyle.red = prefs->stamps[1].textStyle.green = prefs->stamps[1].textStyle.blue = 65535;
    const std::string resources = vorltest::UseTestResources();
    // The temporary stream closes at the end of the statement, so the template is complete on disk
    // before the window is made from it.
    std::ofstream(resources + "/views/9140.json") << R"({
      "class": "TShowPreviewWindow", "id": "spre", "kind": "plain", "frame": [100, 100, 400, 300],
      "subviews": [ { "class": "TView", "id": "buts", "frame": [0, 0, 200, 30] } ] })";
    TWindow* window = NewTemplateWindow(9140, nullptr);
    ASSERT_NE(window, nullptr);
    // The template's own frame does not hold: the window takes the full screen. The 200 x 30
    // button view is centred at (1920 - 200) / 2 = 860 and set on the bottom edge, from 1050 to
    // 1080.
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 0, 1920, 1080));
    EXPECT_EQ(window->FindSubView(MakeOSType("buts"))->GetFrame(), CLongRect_AC(860, 1050, 1060, 1080));

    auto* page = dynamic_cast<TSlideShowMainView*>(DoCreateViews(nullptr, window, kSlideShowMainViewResource));
    ASSERT_NE(page, nullptr);
    // Set before Setup, which then leaves the 30 rows of the button view free and makes the page
    // 1050 high.
    page->SetPreview(true);
    page->Setup(1, 2);
    EXPECT_EQ(page->GetSize(), CLongPoint_AC(1920, 1050));
    // The pictures are handed over directly, together with their image objects, from which the
    // page gets what the stamps name.
    page->SetCurrentOffscreen(Picture(400, 300, kRed), Picture(400, 300, kBlue), first, second);
    window->Open();
    GWorldPtr offscreen = page->GetOffscreen();
    const CLongRect_AC left = page->FindSubView(Cell(0))->GetFrame();
    const CLongRect_AC right = page->FindSubView(Cell(1))->GetFrame();
    EXPECT_TRUE(Alike(PixelRgb(offscreen, int(left.left + left.right) / 2, int(left.top + left.bottom) / 2), kRed));
    EXPECT_TRUE(Alike(PixelRgb(offscreen, int(right.left + right.right) / 2, int(right.top + right.bottom) / 2), kBlue));
    EXPECT_EQ(PixelRgb(offscreen, 2, 2), kBlack); // grayColor
    // The stamp belongs to the cell, so it is looked for in the lowest 23 rows of the cell, its
    // size 18 plus 5, and in the first 200 columns.
    int stamped = 0;
    for (long y = left.bottom - 23; y < left.bottom; ++y)
        for (long x = left.left; x < left.left + 200; ++x)
            stamped += PixelRgb(offscreen, int(x), int(y)) == kWhite;
    EXPECT_GT(stamped, 10);

    // The same kind of click would end a running show; on a preview page it must leave the window
    // open.
    vorltest::ClickInWindow(window, CLongPoint_AC((left.left + left.right) / 2, (left.top + left.bottom) / 2));
    fApp->RunPostedCommands();
    EXPECT_TRUE(IsOpen(window));
}


// ---- The chroma-key preview ---------------------------------------------------------------------------

// In the chroma-key modes each image is keyed into the preview template of
// its orientation: "Xmas_LANDSCAPE" named in the preferences, a portrait
// image goes into "Xmas_Portrait", which the chroma-key code wrote as
// "Xmas_PORTRAIT".
TEST_F(SlideShowTest, ChromaKeyModesComposeEachImageIntoTheTemplateOfItsOrientation)
{
    // The template folder, the one-up preferences and the startup mode are shared by the whole
    // program, so their values are copied here and put back at the end.
    const FSSpec savedCK = gTemplateFSSpec2;
    const tNewOneUpPrefStruct savedOneUp = *getMyNewOneUpPrefs();
    const short savedMode = getMyPreviewPrefs()->startupMode;
    const std::string ck = filetest::Scratch("CK Templates");
    const std::string folder = ck + "/Xmas";
    std::filesystem::create_directories(folder);
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    prevwintest::WriteKeyTemplate(folder + "/Xmas_PORTRAIT", 1); // blue
    // Each template has a colour of its own, so one pixel tells which was used: blue for the
    // portrait one, red for the one named in the preferences, and green if the image was shown
    // without a template.
    droptest::WriteTemplate(folder + "/Xmas_LANDSCAPE",
                            { droptest::Background(0, 0, 6, 4, CRGBColor_AC(65535, 0, 0)) }, 6, 4); // red
    tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
    oneUp->templateFile = TemplatePascalStr<32>("Xmas_LANDSCAPE");
    oneUp->defaultFolder = TemplatePascalStr<64>("Xmas");
    getMyPreviewPrefs()->startupMode = 5;
    prefs->showCKImagePreview = 1;
    prefs->enableExpertMode = 1;
    // 150 x 225 is taller than wide, which makes it a portrait although the preferences name the
    // landscape template.
    Add("IMG_0001.JPG", SolidJPEG(150, 225, { 0, 255, 0 }));

    OpenControlWindow();
    startSlideShow(true);
    Idle(30);
    EXPECT_EQ(handler.reads, 0); // composed, not read as a preview
    TSlideShowMainView* page = PageOf(SlideWindow());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Alike(PixelRgb(page->GetOffscreen(), 960, 540), kBlue)) << PixelRgb(page->GetOffscreen(), 960, 540);
    ASSERT_NE(gProgressIndicator, nullptr);
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9019);
    // The title is checked only when the indicator has a window.
    if (TWindow* progress = gProgressIndicator->GetProgressWindow())
        EXPECT_EQ(Utf8(TextOf(progress, MakeOSType("titl"))), "Building Preview…");

    // The show is stopped first, so it does not go on running with the restored preferences and
    // template folder.
    startSlideShow(false);
    getMyPreviewPrefs()->startupMode = savedMode;
    *getMyNewOneUpPrefs() = savedOneUp;
    gTemplateFSSpec2 = savedCK;
}

// ---- What the customers see ---------------------------------------------------------------------------

// The expert show in the slide window, 2 x 3 over six camera-sized JPEGs:
// the surface shows the six pictures on black with their file names. With
// VORL_SLIDESHOW_PNG_DIR set, the surface is written there as a PNG file.
TEST_F(SlideShowTest, TheSlideWindowShowsSixPicturesWithTheirNamesOnBlack)
{
    // Each colour has a channel of 40, which the disc raises to 90 at most. No picture comes near
    // pure white, so white pixels can be counted as text.
    const Rgb colours[6] = { { 200, 40, 40 }, { 40, 200, 40 }, { 40, 40, 200 },
                             { 200, 200, 40 }, { 40, 200, 200 }, { 200, 40, 200 } };
    for (int i = 0; i < 6; ++i) {
        imagefixtures::JPEGOptions options;
        options.noise = 6;
        const Rgb c = colours[i];
        // The colour is captured by value, so the function does not depend on the loop's variable.
        // The disc has radius 250 around the centre of the 1200 x 800 image.
        options.pixel = [c](int x, int y, unsigned char rgb[3]) {
            // A lighter disc in the middle, as a face in a portrait.
            const int dx = x - 600, dy = y - 400;
            const bool face = dx * dx + dy * dy < 250 * 250;
            rgb[0] = static_cast<unsigned char>(std::min(255, c.r + (face ? 50 : 0)));
            rgb[1] = static_cast<unsigned char>(std::min(255, c.g + (face ? 50 : 0)));
            rgb[2] = static_cast<unsigned char>(std::min(255, c.b + (face ? 50 : 0)));
        };
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i + 1);
        Add(name, imagefixtures::MakeJPEG(1200, 800, options));
    }
    prefs->enableExpertMode = 1;
    prefs->rows = 2;
    prefs->cols = 3;
    prefs->imageSize = 0;
    tMonitorStamp& stamp = prefs->stamps[1];
    stamp.use = 1;
    stamp.type = kStampFileName;
    stamp.relativeToMonitor = 0;
    stamp.rotation = 3;
    stamp.textStyle.size = 20;
    stamp.textStyle.red = stamp.textStyle.green = stamp.textStyle.blue = 65535;
    OpenControlWindow();
    startSlideShow(true);
    Idle(30);
    TWindow* slides = SlideWindow();
    ASSERT_NE(slides, nullptr);
    // Draws the window before its surface is taken, so the image holds the finished page.
    slides->UpdateWindow();
    const QImage shown = slides->GetSurfaceImage();
    ASSERT_EQ(shown.size(), QSize(1920, 1080));
    EXPECT_EQ(shown.pixel(2, 2) & 0xFFFFFF, 0u);
    // The first row of cells ends at 5 + 532 = 537 and the second starts at 542, so row 539 lies
    // in the gap. The mask drops the alpha byte.
    EXPECT_EQ(shown.pixel(960, 539) & 0xFFFFFF, 0u); // between the rows
    TSlideShowMainView* page = PageOf(slides);
    for (int k = 0; k < 6; ++k) {
        const CLongRect_AC cell = page->FindSubView(Cell(k))->GetFrame();
        // Fitted 3:2 into the cell, centred: the middle shows the face's colour.
        const QRgb middle = shown.pixel(int(cell.left + cell.right) / 2, int(cell.top + cell.bottom) / 2);
        const Rgb c = colours[k];
        // The tolerance of 20 allows for the noise, the JPEG coding and the scaling.
        EXPECT_TRUE(Alike({ qRed(middle), qGreen(middle), qBlue(middle) },
                         { std::min(255, c.r + 50), std::min(255, c.g + 50), std::min(255, c.b + 50) }, 20))
            << k;
        // The file name in white along the picture's bottom edge.
        const long pictureBottom = (cell.top + cell.bottom) / 2 + cell.Width() / 3;
        int white = 0;
        for (long y = pictureBottom - 25; y < pictureBottom; ++y)
            for (long x = cell.left; x < cell.left + 150; ++x)
                white += (shown.pixel(int(x), int(y)) & 0xFFFFFF) == 0xFFFFFF;
        EXPECT_GT(white, 20) << k;
    }
    // An unset variable gives null, and the test then writes no file.
    if (const char* dir = std::getenv("VORL_SLIDESHOW_PNG_DIR"))
        shown.save(QString::fromStdString(std::string(dir) + "/slideshow.png"), "PNG");
}

} // namespace
