// The preview window: what its set-up measures on injected screens, its
// frame, the six modes (controls, menus, main views, the mode-2 layout and
// titles), the image queries, rotation, the floating windows, title-strip
// clicks, the chroma-key template choice, side by side, the teardown and the
// application's opening of it.

#include "PreviewWindowFixture.h"
#include "KeyPageFixtures.h"

#include "app/Vorl2000Application.h"
#include "foundation/AppFolders.h"
#include "imaging/Offscreen.h"
#include "preview/TCroppingMarkWindow.h"
#include "preview/TThumbNailWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/ImageListTestSupport.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include "base/DependencyCount.h"
#include "framework/Application.h"
#include "framework/TitleStrip.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "system/Workspace.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace prevwintest;

// ---- Set-up and frame ------------------------------------------------------------------------

TEST_F(PreviewWindowTest, SetUpMeasuresTheScreen)
{
    // The rows sit on both sides of each limit. 1680 x 1050 is 1.6 to 1 and counts as wide, while
    // 1600 x 1200 is 1.33 to 1 and does not. The two small screens are also 1.33 to 1, so they are
    // small without being wide.
    const struct {
        long width, height;
        bool small, wide;
    } cases[] = {
        { 832, 624, true, false },
        { 800, 600, true, false },
        { 1680, 1050, false, true },
        { 1600, 1200, false, false },
        { 1440, 960, false, false }, // exactly 1.5 is not wide
    };
    // The screen is injected before Open, because the flags are measured while the window is set
    // up. Each row therefore needs a window of its own, and the pointer is cleared once that
    // window is closed.
    for (const auto& c : cases) {
        UseScreen(c.width, c.height);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(window->IsSmallScreen(), c.small) << c.width << " x " << c.height;
        EXPECT_EQ(window->IsWideScreen(), c.wide) << c.width << " x " << c.height;
        EXPECT_TRUE(HasTitleStrip(window));
        window->Close();
        window = nullptr;
    }
}

TEST_F(PreviewWindowTest, FrameFollowsTheScreenAndTheThumbnailStrip)
{
    ASSERT_NE(Open(), nullptr);
    // Mode 1's main view (1000 wide) narrowed the window on opening; below
    // the strip it reaches down to the screen's bottom edge, not past it.
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(1, 195, 1 + 1158, 900));

    // As wide as the screen, it lies on it, not a pixel past its edge.
    window->SetWindowToDefaultFrameSize();
    // Going back to the default size first undoes the narrowing from opening, so the next call
    // starts from the full width of 1440.
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 195, 1440, 900));
    TView view;
    view.SetFrame(CLongRect_AC(0, 0, 1000, 400), false);
    // The view is narrower than 1440 - 282 = 1158, so the window shrinks to 1158. That width comes
    // from the screen and not from the view: a view 900 wide would give 1158 as well.
    window->ComputeMaxWindowFrameSizeForView(&view);
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 195, 1158, 900));
    // A view that would not fit beside the reserve keeps the full width.
    window->SetWindowToDefaultFrameSize();
    // 1200 is more than the 1158 left beside the reserve, so the window is not narrowed and stays
    // 1440 wide.
    view.SetFrame(CLongRect_AC(0, 0, 1200, 400), false);
    window->ComputeMaxWindowFrameSizeForView(&view);
    EXPECT_EQ(window->GetFrame().Width(), 1440);

    // Mode 6 keeps 246 pixels free on the left.
    window->DoModeChange(6, false);
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(246, 195, 1440, 900));

    // The main view lies inset in the window: 29 at the top, 5 elsewhere.
    window->DoModeChange(1, false);
    TView* main = window->GetPreviewMainView(1);
    ASSERT_NE(main, nullptr);
    const CLongPoint_AC size = window->GetSize();
    // The frame is in the window's own coordinates and is worked out from the present size, so
    // this check holds whatever width the mode change left.
    EXPECT_EQ(main->GetFrame(), CLongRect_AC(5, 29, size.h - 5, size.v - 5));
}

TEST_F(PreviewWindowTest, WidthAndCentringHelpers)
{
    // With the flag true the result is 1440 - 282 = 1158 as long as the view is narrower than
    // that. A view of exactly 1158 already gets the full 1440, so the comparison is strict. With
    // the flag false the full width comes back even for the 1000 wide view.
    EXPECT_EQ(ComputeMaxWindowWidth(CRect_AC(0, 0, 1440, 800), CRect_AC(0, 0, 1000, 10), true), 1158);
    EXPECT_EQ(ComputeMaxWindowWidth(CRect_AC(0, 0, 1440, 800), CRect_AC(0, 0, 1158, 10), true), 1440);
    EXPECT_EQ(ComputeMaxWindowWidth(CRect_AC(0, 0, 1440, 800), CRect_AC(0, 0, 1000, 10), false), 1440);
    // A rectangle whose right edge lies left of its left edge has the width -10. The screen less
    // the reserve is 200 - 282 = -82, which is smaller still, so the full 200 is returned and
    // never a negative width.
    EXPECT_EQ(ComputeMaxWindowWidth(CRect_AC(0, 0, 200, 800), CRect_AC(10, 0, 0, 10), true), 200);
    // Across, (1000 - 600) / 2 = 200. Down, (700 - 400) / 2 = 150, and the expected 162 lies 12
    // pixels below that true centre.
    EXPECT_EQ(CenterPreviewImageView(CRect_AC(0, 0, 1000, 700), CRect_AC(0, 0, 600, 400), false), CPoint_AC(200, 162));
    // The flag moves the picture sideways only: 60 is 140 less than the centred 200, and the
    // height stays at 162.
    EXPECT_EQ(CenterPreviewImageView(CRect_AC(0, 0, 1000, 700), CRect_AC(0, 0, 600, 400), true), CPoint_AC(60, 162));
    // A picture larger than its area would centre at (500 - 600) / 2 = -50 across and above the
    // top edge as well. Both coordinates stop at 0, so its top left corner stays in view.
    EXPECT_EQ(CenterPreviewImageView(CRect_AC(0, 0, 500, 300), CRect_AC(0, 0, 600, 400), false), CPoint_AC(0, 0));
}

// ---- Modes ------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, ModesSetControlsMenusAndMainViews)
{
    preview->promptForColorOptions = 1;
    ASSERT_NE(Open(), nullptr);
    const IDType edit = MakeOSType("edit"), save = MakeOSType("save"), addg = MakeOSType("addg"),
                 chtm = MakeOSType("chtm"), sepi = MakeOSType("sepi"), quic = MakeOSType("quic"),
                 qck2 = MakeOSType("qck2"), demo = MakeOSType("demo"), colr = MakeOSType("colr");
    // A row holds the mode, five flags for shown controls, five for enabled menu items and one for
    // the main view. Row 5 reads: edit, addg, chtm and the quick pair shown, sepi hidden; items
    // 2003/8, 2011/26 and 2011/29 disabled, 2011/23 and 2021/5 enabled; a main view present. A new
    // column has to be added in the same place in the struct and in all six rows.
    const struct {
        short mode;
        bool edit, addg, chtm, sepi, quick;
        bool print8, image26, image29, image23, template5;
        bool hasMainView;
    } rows[] = {
        // 2021/5 (edit the chroma-key template) serves the chroma-key pages.
        { 1, false, false, false, false, false, true, false, true, false, false, true },
        { 2, false, false, false, false, false, true, true, true, false, false, true },
        { 3, false, false, false, false, false, false, false, false, false, false, true },
        { 4, true, true, false, false, false, true, false, true, false, false, true },
        { 5, true, true, true, false, true, false, false, false, true, true, true },
        { 6, false, true, false, true, true, false, false, false, true, true, true },
    };
    MenuRef print = GetMenuHandle(2003), image = GetMenuHandle(2011), printingMode = GetMenuHandle(2020),
            templates = GetMenuHandle(2021);
    for (const auto& row : rows) {
        // Items 2003/10 and 2020/2 are left alone without packages, except
        // that the page modes disable them.
        EnableMenuItem(print, 10);
        // Both items are switched on again before each mode change. Otherwise the disabling done
        // by mode 3 would still be there in mode 4, and a page mode that forgot to disable them
        // could pass on what an earlier one did.
        EnableMenuItem(printingMode, 2);
        window->DoModeChange(row.mode, true);
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(window->GetMode(), row.mode);
        // What the mode shows the operator can click.
        EXPECT_EQ(Shown(edit), row.edit);
        EXPECT_EQ(Active(edit), row.edit);
        EXPECT_FALSE(Shown(save));
        EXPECT_EQ(Shown(addg), row.addg);
        // Mode 4's one-up view changes its own graphic and opens its
        // shift-and-zoom window; the chroma-key pages change theirs.
        EXPECT_EQ(Active(addg), row.addg);
        EXPECT_EQ(Active(MakeOSType("shzb")), row.mode == 4);
        EXPECT_EQ(Shown(chtm), row.chtm);
        EXPECT_EQ(Shown(sepi), row.sepi);
        EXPECT_EQ(Shown(quic), row.quick);
        EXPECT_EQ(Shown(qck2), row.quick);
        EXPECT_EQ(Active(quic), row.quick);
        EXPECT_EQ(Active(qck2), row.quick);
        EXPECT_TRUE(Shown(demo));
        // No shown control of the window lies over another: the operator
        // reaches each. The colour button is among them in every mode, and
        // its click reaches the colour panel.
        std::vector<QWidget*> shown;
        // Only direct children of the surface are gathered. Their geometries share one coordinate
        // system, and a widget nested inside a control would naturally lie over its parent and
        // fail the check below.
        for (QWidget* control : window->GetSurface()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control->isVisible())
                shown.push_back(control);
        // Each pair is compared once, since b starts after a. Controls that merely touch do not
        // count as overlapping, because intersects needs at least one common pixel.
        for (std::size_t a = 0; a < shown.size(); ++a)
            for (std::size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                    << shown[a]->property("text").toString().toStdString() << " at " << shown[a]->x() << " and "
                    << shown[b]->property("text").toString().toStdString() << " at " << shown[b]->x();
        // The recorded messages pile up over the six rounds, so the click is judged by the growth
        // of the list: exactly one new message, and the last one is its text.
        const std::size_t before = filetest::Messages(alerts).size();
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(colr), &why)) << why;
        const std::vector<std::string> told = filetest::Messages(alerts);
        ASSERT_EQ(told.size(), before + 1);
        EXPECT_EQ(told.back(), "Preference NOT Turned ON!");
        auto* modePopup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("pmod")));
        ASSERT_NE(modePopup, nullptr) << "the button bar's mode popup";
        // The popup's items count from 1 and follow the mode numbers, so the item and the mode can
        // be compared directly.
        EXPECT_EQ(modePopup->GetCurrentItem(), row.mode);
        EXPECT_TRUE(modePopup->IsViewEnabled());
        EXPECT_EQ(IsMenuItemEnabled(print, 8), row.print8);
        // The expected state is the one set at the top of the round, unless the mode is one of the
        // three page modes. A failure in modes 1, 2 or 4 means that the mode change touched an
        // item it should leave alone.
        const bool pageMode = row.mode == 3 || row.mode == 5 || row.mode == 6;
        EXPECT_EQ(IsMenuItemEnabled(print, 10), !pageMode);
        EXPECT_EQ(IsMenuItemEnabled(printingMode, 2), !pageMode);
        EXPECT_EQ(IsMenuItemEnabled(image, 26), row.image26);
        EXPECT_EQ(IsMenuItemEnabled(image, 27), row.image26);
        EXPECT_EQ(IsMenuItemEnabled(image, 29), row.image29);
        EXPECT_EQ(IsMenuItemEnabled(image, 23), row.image23);
        EXPECT_EQ(IsMenuItemEnabled(image, 24), row.image23);
        EXPECT_EQ(IsMenuItemEnabled(templates, 5), row.template5);
        EXPECT_EQ(window->GetPreviewMainView(row.mode) != nullptr, row.hasMainView);
        // At most one main view at a time.
        int mainViews = 0;
        // Modes 5 and 6 are not asked here, so the sum may be 0 in those rounds. That is why the
        // bound is at most one and not exactly one.
        for (short mode : { 1, 2, 3, 4 })
            mainViews += window->GetPreviewMainView(mode) != nullptr;
        EXPECT_LE(mainViews, 1);
    }
    // 0 and 7 lie just outside the modes 1 to 6. Both the query and the creation answer null there
    // instead of falling back to some mode.
    EXPECT_EQ(window->GetPreviewMainView(0), nullptr);
    EXPECT_EQ(window->GetPreviewMainView(7), nullptr);
    EXPECT_EQ(window->CreatePreviewMainView(7), nullptr);
}

TEST_F(PreviewWindowTest, ChangingToTheCurrentModeKeepsViewAndFrameButSetsTheQuickControls)
{
    preview->promptForColorOptions = 1;
    ASSERT_NE(Open(), nullptr);
    // The address is kept to be compared after the mode change. The same pointer there means that
    // the view was kept and not built again.
    TView* main = window->GetPreviewMainView(1);
    ASSERT_NE(main, nullptr);
    const CLongRect_AC frame = window->GetFrame();
    // Each control is put into the state that mode 1 does not want: demo hidden, the quick pair
    // and the colour popup shown, and the popup on item 3. Whatever is right afterwards must have
    // been set by the mode change itself.
    window->FindSubView(MakeOSType("demo"))->Show(false, false);
    window->FindSubView(MakeOSType("quic"))->Show(true, false);
    window->FindSubView(MakeOSType("qck2"))->Show(true, false);
    auto* colorOption = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("sepi")));
    colorOption->Show(true, false);
    colorOption->SetCurrentItem(3, false);

    // The window is in mode 1 already and the second argument is false, so the view and the frame
    // must survive while the controls are still brought into line.
    window->DoModeChange(1, false);
    EXPECT_EQ(window->GetPreviewMainView(1), main);
    EXPECT_EQ(window->GetFrame(), frame);
    EXPECT_TRUE(Shown(MakeOSType("demo")));
    EXPECT_FALSE(Shown(MakeOSType("quic")));
    EXPECT_FALSE(Shown(MakeOSType("qck2")));
    EXPECT_FALSE(colorOption->IsShown());
    // Hiding the popup is not enough: its choice goes back from item 3 to item 1, so no colour
    // option stays chosen where the operator cannot see it.
    EXPECT_EQ(colorOption->GetCurrentItem(), 1);
}

TEST_F(PreviewWindowTest, TwoImagesShowTheMarkedImagesSideBySide)
{
    TImageFileObject* first = Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    Add("B.JPG", SolidJPEG(300, 200, { 0, 200, 0 }));
    ASSERT_NE(Open(), nullptr);
    // A foreign title is set first, so the plain title found after the change to mode 2 must have
    // been written by that change.
    window->SetTitle(CStr255_AC("Something else"));

    // The side views are looked up afresh at each call, so no pointer is kept across a mode change
    // that may replace the main view.
    auto sides = [this] {
        TView* main = window->GetPreviewMainView(2);
        // The parameter is a reference to an array of five characters, four for the code and one
        // for the closing zero, so the literal keeps its length on the way to MakeOSType. Both
        // halves use the same kSideViewID inside, so the search has to start from the container
        // and not from the main view.
        auto side = [main](const char (&id)[5]) {
            return dynamic_cast<TPreviewImage*>(main->FindSubView(MakeOSType(id))->FindSubView(kSideViewID));
        };
        return std::make_pair(side("ctr1"), side("ctr2"));
    };

    // None marked: both stay empty.
    window->DoModeChange(2, false);
    EXPECT_EQ(sides().first->GetImage(), nullptr);
    EXPECT_EQ(sides().second->GetImage(), nullptr);
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window");

    // One marked: the left one only.
    first->MarkImage(true);
    // Mode 2 is already current. The second argument is true this time, and the mark set a line
    // above takes effect.
    window->DoModeChange(2, true);
    EXPECT_EQ(sides().first->GetImage(), first);
    EXPECT_EQ(sides().second->GetImage(), nullptr);
    EXPECT_EQ(window->GetImageToPrint(true), 1);
    EXPECT_EQ(window->GetCurrentImageInOperationsWindow(), 1);

    // The halves split the main view at W/2 with 5-pixel margins.
    TView* main = window->GetPreviewMainView(2);
    const CLongPoint_AC size = main->GetSize();
    // The halving drops an odd pixel. A main view 1001 wide gives half = 500, the left container
    // from 5 to 495 and the right one from 505 to 995, both 490 wide.
    const long half = size.h / 2;
    EXPECT_EQ(main->FindSubView(kLeftContainerID)->GetFrame(), CLongRect_AC(5, 5, half - 5, size.v - 5));
    EXPECT_EQ(main->FindSubView(kRightContainerID)->GetFrame(), CLongRect_AC(5 + half, 5, 2 * half - 5, size.v - 5));
    for (IDType container : { kLeftContainerID, kRightContainerID }) {
        // This frame is relative to its container, so it starts at 0 in both halves. Its width is
        // half - 5, the same number as the left container's right edge: 495 for a half of 500.
        const CLongRect_AC file = main->FindSubView(container)->FindSubView(kFileNameFieldID)->GetFrame();
        EXPECT_EQ(file, CLongRect_AC(0, 0, half - 5, 14));
    }
}

// The operator clicks a thumbnail, chooses Template and then Single Image in
// the mode popup: the single image view draws the picture clicked at once,
// found by its file (an image ahead of it left the list meanwhile); one that
// left the list is drawn by no other picture.
TEST_F(PreviewWindowTest, BackFromATemplateTheSingleImageViewDrawsThePictureOnShow)
{
    TemplateFoldersScope folders;
    // The template is on disk and named in the preferences before the window opens, so that mode 5
    // finds one to work with.
    WriteKeyTemplate(folders.ck + "/One", 1);
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("One");
    // Each picture has one solid colour with a different strong channel, so the pixels drawn tell
    // which of the three is on show.
    TImageFileObject* first = Add("A.JPG", SolidJPEG(60, 40, { 200, 0, 0 }));
    TImageFileObject* clicked = Add("B.JPG", SolidJPEG(60, 40, { 0, 0, 200 }));
    Add("C.JPG", SolidJPEG(60, 40, { 0, 200, 0 }));
    ASSERT_NE(Open(), nullptr);
    // Giving the count makes the thumbnail strip, so the strip can be fetched only after this
    // call.
    window->SetNumberOfFiles(3);
    auto* strip = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    ASSERT_NE(strip, nullptr);
    // Cells count from 1, so cell 2 holds B.JPG, the second image added.
    TView* picture = strip->GetStrip()->GetCell(2)->FindSubView(kThumbNailPictureID);
    ASSERT_NE(picture, nullptr);
    // The middle is first taken in the picture's own coordinates and then converted in place,
    // because the mouse helper works in those of the window. Starting and ending the drag on the
    // same point makes it a click.
    CLongPoint_AC centre(picture->GetSize().h / 2, picture->GetSize().v / 2);
    picture->LocalToWindow(centre);
    vorltest::DragInWindow(strip, centre, centre, 1);
    // The lambda gives null while mode 1 has no main view, and it searches again at each call,
    // because the view met after a trip through mode 5 need not be the one seen before.
    auto shown = [this] {
        TView* main = window->GetPreviewMainView(1);
        return main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
    };
    ASSERT_NE(shown(), nullptr);
    ASSERT_EQ(shown()->GetImage(), clicked);

    auto* modes = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("pmod")));
    ASSERT_NE(modes, nullptr);
    // ASSERT macros need a function that returns nothing, so this lambda reports through them
    // alone. A failed one leaves the lambda and not the test, which then runs on to its next
    // check.
    auto chooseMode = [&](short mode) {
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(modes, mode, &why)) << why;
        ASSERT_EQ(window->GetMode(), mode);
    };
    // The colours of the window as drawn: red A, blue B, green C.
    struct Drawn {
        long red { 0 }, blue { 0 }, green { 0 };
    };
    auto drawn = [this] {
        // Pending drawing is done before the surface is grabbed, so the pixels belong to the
        // present mode and not to the one before.
        window->UpdateWindow();
        const QImage surface = window->GetSurface()->grab().toImage();
        Drawn counts;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x) {
                const QRgb p = surface.pixel(x, y);
                // JPEG coding shifts colours slightly, so each channel may be off by up to 23:
                // (190, 10, 5) still counts as red. The three colours lie 200 apart in two
                // channels, so no pixel can count for two of them.
                const auto near = [p](int r, int g, int b) {
                    return std::abs(qRed(p) - r) < 24 && std::abs(qGreen(p) - g) < 24 && std::abs(qBlue(p) - b) < 24;
                };
                counts.red += near(200, 0, 0);
                counts.blue += near(0, 0, 200);
                counts.green += near(0, 200, 0);
            }
        return counts;
    };

    chooseMode(5);
    // Removing A moves B from place 2 to place 1 and puts C at place 2. A window that remembered
    // the number 2 would now show the green C, so this step tells finding by file from finding by
    // number.
    handler.RemoveImageFromList(handler.GetFileList()->IndexOfImage(first));
    chooseMode(1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->GetImage(), clicked);
    const Drawn back = drawn();
    const CLongPoint_AC area = shown()->GetSize();
    // The view may leave borders round the picture, so a quarter of its area in blue is enough to
    // prove that the picture was really drawn and not just assigned.
    EXPECT_GT(back.blue, area.h * area.v / 4) << "the picture on show is drawn without a click on its thumbnail";
    EXPECT_EQ(back.red + back.green, 0);

    chooseMode(5);
    // Now the picture that was on show is gone itself and only C is left. The view has to come up
    // empty; any green in the count below would mean that C had taken its place.
    handler.RemoveImageFromList(handler.GetFileList()->IndexOfImage(clicked));
    chooseMode(1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->GetImage(), nullptr);
    const Drawn gone = drawn();
    EXPECT_EQ(gone.red + gone.blue + gone.green, 0);
}

// ---- Queries ---------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, ImageToPrintIsOneWhileTheCanvasPrintsMoreThanTheCurrentImage)
{
    Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    TImageFileObject* second = Add("B.JPG", SolidJPEG(300, 200, { 0, 200, 0 }));
    ASSERT_NE(Open(), nullptr);
    tNewCanvasSizesVersion14 canvas {};
    tNewCanvasSizesVersion14* savedCanvas = gCurrentCanvas;
    // The global points at a local variable until it is put back at the end. The loop uses EXPECT
    // and no ASSERT, so it cannot return early and leave the pointer aimed at a canvas that no
    // longer exists.
    gCurrentCanvas = &canvas;
    for (short mode = 1; mode <= 6; ++mode) {
        window->DoModeChange(mode, true);
        // Showing the second picture makes the current number 2, so it can be told apart from the
        // 1 that the canvas forces below.
        if (mode == 1)
            dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID))
                ->PreviewImage(second, false);
        // With 2 in this field the answer is 1 in all six modes, whatever is on show. With 1, set
        // below, the mode decides.
        canvas.templateInfo.templateMode1 = 2;
        EXPECT_EQ(window->GetImageToPrint(false), 1) << "mode " << mode;
        canvas.templateInfo.templateMode1 = 1;
        // Mode 4 shows again the picture mode 1 showed.
        const short expected = mode == 1 || mode == 4 ? 2 : mode == 5 || mode == 6 ? 1 : -1;
        EXPECT_EQ(window->GetImageToPrint(false), expected) << "mode " << mode;
        EXPECT_EQ(window->GetImageToPrint(true), expected) << "mode " << mode;
    }
    gCurrentCanvas = savedCanvas;
}

// A preview view that records the turns it is asked for.
class RecordingPreview : public TPreviewImage {
public:
    // The view carries the identifier under which the window looks for its preview image, and an
    // offscreen that gives it a shape. A QuickDraw Rect lists top, left, bottom, right, which is
    // why height comes before width.
    explicit RecordingPreview(short width, short height)
    {
        SetIdentifier(kPreviewImageViewID);
        Rect bounds { 0, 0, height, width };
        fPreviewOffscreen = myNewGWorld(&bounds);
    }
    // The command is noted and nothing is turned, so the offscreen keeps its shape.
    void Rotate(long command) override { commands.push_back(command); }
    std::vector<long> commands;
};

TEST_F(PreviewWindowTest, RotationFollowsThePictureShapeAndTheRotationPreference)
{
    ASSERT_NE(Open(), nullptr);
    // The blank belongs to the code: four-character identifiers are padded to their full length.
    TView* box = window->GetPreviewMainView(1)->FindSubView(MakeOSType("box "));
    ASSERT_NE(box, nullptr);
    // Where the picture already has the wanted shape the command is 1152, whatever the preference
    // says. Otherwise the preference decides: 2 gives 1153 and 3 gives 1151. The third row, for
    // example, asks for portrait on a landscape picture with preference 2 and so expects 1153.
    const struct {
        bool toPortrait, landscape;
        short rotation;
        long command;
    } rows[] = {
        { true, false, 2, 1152 }, { true, false, 3, 1152 }, { true, true, 2, 1153 },
        { true, true, 3, 1151 },  { false, true, 2, 1152 }, { false, true, 1, 1152 },
        { false, false, 2, 1153 }, { false, false, 3, 1151 },
    };
    for (const auto& row : rows) {
        // The view of the round before, or the window's own in the first round, is taken out and
        // freed before the new one goes in. Two views under one identifier would leave it open
        // which of them the window finds.
        if (TView* old = box->FindSubView(kPreviewImageViewID)) {
            box->RemoveSubView(old);
            old->Free();
        }
        auto* view = new RecordingPreview(row.landscape ? 60 : 40, row.landscape ? 40 : 60);
        box->AddSubView(view);
        getMyInputPrefs()->rotation = row.rotation;
        window->RotateSelectedImage(row.toPortrait);
        // The whole list is compared, so a missing command and a second one fail just as a wrong
        // one does.
        EXPECT_EQ(view->commands, std::vector<long> { row.command })
            << "toPortrait " << row.toPortrait << ", landscape " << row.landscape << ", rotation " << row.rotation;
    }
}

// ---- Floating windows --------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, FloatingWindowsComeBackOnceAndEveryHiddenOneComesBack)
{
    ASSERT_NE(Open(), nullptr);
    TWindow* tool = Floating("tool");
    TWindow* video = Floating("vdeo");
    TWindow* strip = Floating("tnwd");

    // The first argument says hide or show. The second, when true, leaves the thumbnail window out
    // of the hiding, so the tool window goes while the strip stays.
    window->ShowFloatWindows(false, true);
    EXPECT_FALSE(tool->IsShown());
    EXPECT_TRUE(video->IsShown());
    EXPECT_TRUE(strip->IsShown());
    // A second hide (the thumbnails too now) keeps the first one's windows.
    window->ShowFloatWindows(false, false);
    EXPECT_FALSE(strip->IsShown());

    // The tool window was hidden by the first call and the strip by the second. Both come back at
    // once, so the windows noted by the two calls were added together and the later call did not
    // replace the earlier one.
    window->ShowFloatWindows(true, true);
    EXPECT_TRUE(tool->IsShown());
    EXPECT_TRUE(strip->IsShown());
    EXPECT_FALSE(window->HasHiddenFloatWindows());

    // This hides the window directly and not through ShowFloatWindows, so nothing is noted for
    // coming back. The list was emptied by the show above, and the next show must leave the window
    // hidden.
    tool->Show(false, false);
    window->ShowFloatWindows(true, true);
    EXPECT_FALSE(tool->IsShown()) << "the second show has nothing to show";
}

// ---- Thumbnails ---------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, NumberOfFilesMakesTheStripAndShowsTheFirstOrLastImage)
{
    TImageFileObject* first = Add("A.JPG", SolidJPEG(60, 40, { 200, 0, 0 }));
    Add("B.JPG", SolidJPEG(60, 40, { 0, 200, 0 }));
    TImageFileObject* last = Add("C.JPG", SolidJPEG(60, 40, { 0, 0, 200 }));
    ASSERT_NE(Open(), nullptr);
    imagelisttest::RecordingDependent recorder;
    // The recorder is a local variable registered with the file list, so it has to be taken off
    // again before the test ends. Otherwise the list would go on notifying an object that is gone.
    handler.GetFileList()->AddDependent(&recorder);
    auto shown = [&recorder] {
        // The list sends other messages too. Only the images of kShowThisImage count, in the order
        // in which they were sent.
        std::vector<void*> images;
        for (const auto& call : recorder.calls)
            if (call.first == kShowThisImage)
                images.push_back(call.second);
        return images;
    };
    const struct {
        bool doNotLoad, scrollToEnd;
        short mode;
        std::vector<void*> expected;
    } cases[] = {
        { true, false, 1, {} },
        { false, false, 1, { first } },
        { false, true, 1, { last } },
        { false, false, 3, {} }, // the page takes its images itself
    };
    for (const auto& c : cases) {
        preview->doNotloadImageAtStartup = c.doNotLoad;
        preview->scrollToEnd = c.scrollToEnd;
        window->DoModeChange(c.mode, false);
        // The mode change may itself cause messages, so the record is cleared after it. What
        // remains comes from giving the number of files.
        recorder.calls.clear();
        window->SetNumberOfFiles(3);
        EXPECT_EQ(shown(), c.expected) << "doNotLoad " << c.doNotLoad << ", scrollToEnd " << c.scrollToEnd;
        ASSERT_NE(window->GetThumbnailWindow(), nullptr);
        EXPECT_EQ(window->GetThumbnailWindow(), FindWindowWithIdentifier(MakeOSType("tnwd")));
        EXPECT_TRUE(window->GetThumbnailWindow()->IsShown());
    }
    // One strip however often the count is given.
    int strips = 0;
    // The count has been given four times by now, once for each case, and must still have led to a
    // single strip.
    for (TWindow* w : GetWindowList())
        strips += w->GetIdentifier() == MakeOSType("tnwd");
    EXPECT_EQ(strips, 1);
    handler.GetFileList()->RemoveDependent(&recorder);
}

// A small floating window shown before the strip (the camera status, at its
// place over the strip) moves out from under the strip when it opens.
TEST_F(PreviewWindowTest, TheStripDoesNotCoverAFloatingWindowOpenedBeforeIt)
{
    UseScreen(1600, 1000);
    Add("A.JPG", SolidJPEG(60, 40, { 200, 0, 0 }));
    TWindow* camera = Floating("cams");
    // The frame is 320 - 40 = 280 wide and 144 - 60 = 84 high. The checks below expect this size
    // again, so the window may be moved but not shrunk to make room.
    camera->SetFrame(CLongRect_AC(40, 60, 320, 144), false);
    ASSERT_NE(Open(), nullptr);
    window->SetNumberOfFiles(1);
    TWindow* strip = window->GetThumbnailWindow();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsShown());
    EXPECT_FALSE(camera->GetFrame().Intersects(strip->GetFrame()));
    EXPECT_EQ(camera->GetFrame().Width(), 280);
    EXPECT_EQ(camera->GetFrame().Height(), 84);
    const CLongRect_AC placed = camera->GetFrame();
    // Moving clear of the strip must not push the window off the 1600 x 1000 screen, not even in
    // part.
    EXPECT_TRUE(placed.left >= 0 && placed.top >= 0 && placed.right <= 1600 && placed.bottom <= 1000);
}

// ---- Title strip --------------------------------------------------------------------------------------

void ClickTitleStrip(TWindow* window, Qt::KeyboardModifiers modifiers)
{
    QWidget* surface = window->GetSurface();
    // The surface begins with the title strip and the window's content follows below it, so a
    // point at half the strip's height hits the title and not a control.
    const QPointF local(300, kTitleStripHeight / 2);
    QMouseEvent press(QEvent::MouseButtonPress, local, surface->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    // sendEvent delivers the press before it returns. A dialog posed by the click has therefore
    // been answered by the time this function is done, and the responder can be removed straight
    // after.
    QApplication::sendEvent(surface, &press);
}

// The crop popup and the window's title name the same cropping mark, however
// it was chosen: with the popup, in the cropping-mark dialog, or kept from
// the last sitting.
TEST_F(PreviewWindowTest, TheCropPopupAndTheTitleNameTheSameCroppingMark)
{
    Add("first.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    ASSERT_NE(Open(), nullptr);
    auto* crop = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("crop")));
    ASSERT_NE(crop, nullptr);
    // The popup pointer is captured by reference, because it is set anew after the window is
    // opened a second time. A copy would still point at the popup of the closed window.
    const auto shown = [&crop] {
        CStr255_AC text;
        crop->GetItemText(crop->GetCurrentItem(), text);
        return text.ToUtf8();
    };
    const auto title = [this] { return window->GetTitle().ToUtf8(); };
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(crop, 3, &why)) << why;
    EXPECT_EQ(title(), "Image Preview Window - 10x8 Cropping Mark");
    EXPECT_EQ(shown(), "10x8");

    // 8x10 in the dialog that a click on the title strip poses.
    int posedCount = 0;
    // The responder stands in for the operator while the dialog is up: it picks the 8x10 mark and
    // then clicks OK.
    SetModalResponder([&posedCount](TWindow* posed) {
        ++posedCount;
        for (const IDType id : { MakeOSType("8x10"), MakeOSType("ok  ") }) {
            std::string reason;
            EXPECT_TRUE(vorltest::ClickControl(posed->FindSubView(id), &reason)) << reason;
        }
        return MakeOSType("canc"); // unless the click on OK ended the dialog
    });
    ClickTitleStrip(window, Qt::NoModifier);
    // The responder holds a reference to the local counter, so it is taken away as soon as the
    // click is done.
    SetModalResponder(nullptr);
    EXPECT_EQ(posedCount, 1);
    EXPECT_EQ(title(), "Image Preview Window - 8x10 Cropping Mark");
    EXPECT_EQ(shown(), "8x10");

    // The next window starts with the mark it keeps.
    window->Close();
    ASSERT_NE(Open(), nullptr);
    // The old popup went with its window, so it has to be found again in the new one before
    // shown() is used.
    crop = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("crop")));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(title(), "Image Preview Window - 8x10 Cropping Mark");
    EXPECT_EQ(shown(), "8x10");
}

TEST_F(PreviewWindowTest, TitleStripClickPosesTheCroppingMarksAndDoesNotMoveTheWindow)
{
    ASSERT_NE(Open(), nullptr);
    const CLongRect_AC frame = window->GetFrame();
    // The frame covers the content only. The widget starts one strip height above it and is taller
    // by the same amount.
    EXPECT_EQ(window->GetSurface()->geometry(),
              QRect(frame.left, frame.top - kTitleStripHeight, frame.Width(), frame.Height() + kTitleStripHeight));
    // One entry is noted for each dialog posed. Comparing with a list of a single true checks both
    // that one dialog came up and that it was the cropping-mark window.
    std::vector<bool> posedCroppingMarks;
    SetModalResponder([&posedCroppingMarks](TWindow* posed) {
        posedCroppingMarks.push_back(dynamic_cast<TCroppingMarkWindow*>(posed) != nullptr);
        return MakeOSType("canc");
    });
    ClickTitleStrip(window, Qt::NoModifier);
    SetModalResponder(nullptr);
    EXPECT_EQ(posedCroppingMarks, std::vector<bool> { true });
    EXPECT_EQ(window->GetFrame(), frame);

    // A Command-click lists the sitting folder and the folders above it and
    // opens the one chosen.
    handler.SetCurrentFile(filetest::ItemSpec(sitting, "x.jpg"));
    QStringList listed;
    // The answer counts from 1, so 2 picks listed[1], the folder above the sitting folder.
    SetPathPopupResponder([&listed](const QStringList& entries) {
        listed = entries;
        return 2;
    });
    std::vector<QString> opened;
    SetURLOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    // On the Mac, Qt reports the Command key as ControlModifier.
    ClickTitleStrip(window, Qt::ControlModifier);
    // Both responders write into local variables, so they are removed before the results are
    // looked at.
    SetPathPopupResponder(nullptr);
    SetURLOpener(nullptr);
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed[0], "Sitting");
    const std::string parent = std::filesystem::path(sitting).parent_path().string();
    // The choice is opened as a file URL, and just once: a second opening would make the list
    // longer and fail the comparison.
    EXPECT_EQ(opened, std::vector<QString> { QUrl::fromLocalFile(QString::fromStdString(parent)).toString() });
    EXPECT_EQ(window->GetFrame(), frame);
}

// ---- Templates ----------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, ChromaKeyTemplatesAreFoundByCategoryAndName)
{
    // Beach exists twice, as a file in Summer and as a folder holding Sunset, and Studio has two
    // files that differ only in case. These stay two files only on a case-sensitive file system.
    const std::string folder = filetest::Scratch("CK Templates");
    filetest::Touch(filetest::MakeFolders(folder + "/Summer") + "/Beach");
    filetest::Touch(filetest::MakeFolders(folder + "/Winter") + "/Snow");
    filetest::Touch(folder + "/Loose");
    filetest::Touch(filetest::MakeFolders(folder + "/Beach") + "/Sunset");
    filetest::Touch(filetest::MakeFolders(folder + "/Studio") + "/Sunset");
    filetest::Touch(folder + "/Studio/SUNSET");
    const FSSpec savedFolder = gTemplateFSSpec2;
    gTemplateFSSpec2 = filetest::FolderSpec(folder);
    getMyNewOneUpPrefs()->defaultFolder = TemplatePascalStr<64>("Summer");
    ASSERT_NE(Open(), nullptr);

    // Beach / Beach finds Summer/Beach, because Summer is the default folder, although a folder
    // Beach exists too. From Summer, the name ../Winter/Snow would lead to a file that does exist,
    // so its failure shows that a name is not followed as a path.
    const struct {
        const char* category;
        const char* name;
        bool wexo;
        bool found;
        const char* shown = nullptr; // the file's own name, when it differs
    } cases[] = {
        { "Beach", "Beach", false, true },  // the same text twice: the default category
        { "Winter", "Snow", false, true },
        { "beach", "sunset", false, true, "Sunset" }, // names in another case
        { "Studio", "SUNSET", false, true },          // the exact name first
        { "Studio", "Sunset", false, true },
        { "Winter", "Beach", false, false },
        { "Winter", "Beach", true, false }, // no message in WEXO mode
        { "../x", "Beach", false, false },
        { "a/b", "Beach", false, false },
        { "..", "Loose", false, false },
        { "Summer", "../Winter/Snow", false, false },
        { "Summer", "", false, false },
        { "", "Beach", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.name);
        getMyAdvanced2Prefs()->wexoStuff = c.wexo;
        // A marker title is set for each row, so a title left unchanged by a failed search can be
        // told from one written again.
        window->SetTitle(CStr255_AC("before"));
        const size_t messages = filetest::Messages(alerts).size();
        EXPECT_EQ(loadSelectedCKTemplate(CStr255_AC(c.category), CStr255_AC(c.name)), c.found);
        if (c.found) {
            // beach / sunset is found as the file Sunset, and both the title and the stored
            // specification carry the file's spelling and not the one asked for.
            const std::string shown = c.shown ? c.shown : c.name;
            EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - " + shown);
            EXPECT_EQ(filetest::Name(window->GetTemplateSpec().name), shown);
        } else {
            EXPECT_EQ(Utf8(window->GetTitle()), "before") << "the window keeps its template";
            const std::vector<std::string> shown = filetest::Messages(alerts);
            if (c.wexo) {
                EXPECT_EQ(shown.size(), messages);
            } else {
                ASSERT_EQ(shown.size(), messages + 1);
                EXPECT_EQ(shown.back(), "No such CK template!");
            }
        }
    }
    gTemplateFSSpec2 = savedFolder;
}

TEST_F(PreviewWindowTest, ModesOneAndFourKeepTheTitleOfATemplateSwitch)
{
    ASSERT_NE(Open(), nullptr);
    FSSpec beach {};
    // The name is a Pascal string: its length stands in the first byte, the characters follow, and
    // no closing zero is needed.
    beach.name[0] = 5;
    std::memcpy(beach.name + 1, "Beach", 5);
    // The mode change leaves the title alone in modes 1 and 4; in mode 1 the
    // preview view's cropping mode titles the window itself, unless it is
    // one that names no title.
    preview->croppingMode = 0;
    window->SetNewCKTemplate(beach);
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Beach");
    // The sequence repeats mode 1, goes to 4 and comes back, so the title is tested both on a
    // change to the current mode and on real changes in each direction.
    for (short mode : { 1, 4, 1 }) {
        window->DoModeChange(mode, true);
        EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Beach") << "mode " << mode;
    }
    window->DoModeChange(2, true);
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window");
    // With a mark chosen, the same change to mode 1 that kept the title above now replaces it. The
    // cropping mode alone makes the difference.
    preview->croppingMode = 3;
    window->DoModeChange(1, true);
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - 10x8 Cropping Mark");

    // The arguments start with telling values, so the checks below can see that they are left
    // untouched when the window is in mode 1 and has no offset to give.
    CPoint_AC size(7, 7);
    short zoom = 3;
    CStr255_AC category("c"), name("n");
    EXPECT_EQ(window->GetOffsetOfPreviewImage(size, zoom, category, name), CPoint_AC(0, 0));
    EXPECT_EQ(size, CPoint_AC(7, 7));
    EXPECT_EQ(zoom, 3);
}

// ---- Side by side ------------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, SideBySideNeedsTwoImagesAndZoomsASingleOne)
{
    TImageFileObject* first = Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(2, true);
    window->ShowTwoSideBySide(false);
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Need Two Images!!!");

    first->MarkImage(true);
    window->DoModeChange(2, true);
    const size_t messages = filetest::Messages(alerts).size();
    // The scope answers whatever dialog is posed while it lives and keeps a record of them, so the
    // zoom window closes at once and can still be counted.
    vorltest::ModalResponderScope close(MakeOSType("kill"));
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("2upb")), &why)) << why;
    EXPECT_EQ(close.Posed().size(), 1u) << "the one image is zoomed";
    // No message may come on top of the zoom: one marked image is enough for the button, and the
    // complaint about two images is for having none.
    EXPECT_EQ(filetest::Messages(alerts).size(), messages);
}

// Two marked images in mode 2: the side-by-side button, clicked, shows both
// on the slide-show page of window 1032, the first on the left; also with
// high-resolution zoom, which reads the full-size pictures.
TEST_F(PreviewWindowTest, SideBySideButtonShowsBothImagesInWindow1032)
{
    const SInt16 savedZoom = getMyPreviewPrefs()->higResolutionZoom;
    TImageFileObject* first = Add("A.JPG", SolidJPEG(300, 200, { 220, 0, 0 }));
    TImageFileObject* second = Add("B.JPG", SolidJPEG(300, 200, { 0, 0, 220 }));
    ASSERT_NE(Open(), nullptr);
    first->MarkImage(true);
    second->MarkImage(true);
    window->DoModeChange(2, true);
    // Both values are written as SInt16 so that the braces form a list of one type, which the loop
    // needs.
    for (const SInt16 zoom : { SInt16(0), SInt16(1) }) {
        SCOPED_TRACE(zoom);
        getMyPreviewPrefs()->higResolutionZoom = zoom;
        IDType posed = 0;
        QRgb left = 0, right = 0;
        // Reading the pixels has to happen here, while the window is up. If the page is not found,
        // left and right stay 0 and the colour checks below fail.
        SetModalResponder([&](TWindow* shown) -> IDType {
            posed = shown->GetIdentifier();
            if (TView* page = shown->FindSubView(MakeOSType("ssvw"))) {
                // The window is drawn first, so that the port holds the page when it is copied
                // into an image.
                shown->UpdateWindow();
                const QImage image = QDPortToQImage(shown->GetMacWindow());
                const CLongRect_AC extent = page->GetExtent();
                // The samples lie in the middle of each half: on a page 800 wide they are at 200
                // and 600, both at half height, well away from the borders and the dividing line.
                left = image.pixel(int(extent.Width() / 4), int(extent.Height() / 2));
                right = image.pixel(int(extent.Width() * 3 / 4), int(extent.Height() / 2));
            }
            return MakeOSType("ok  ");
        });
        std::string why;
        EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("2upb")), &why)) << why;
        SetModalResponder(nullptr);
        EXPECT_EQ(posed, MakeOSType("prv2"));
        // The limits leave room for what JPEG coding and scaling do to the colours: 220 may drop
        // to 171 and 0 may rise to 79. Swapped pictures would fail all four checks.
        EXPECT_GT(qRed(left), 170);
        EXPECT_LT(qBlue(left), 80);
        EXPECT_GT(qBlue(right), 170);
        EXPECT_LT(qRed(right), 80);
    }
    getMyPreviewPrefs()->higResolutionZoom = savedZoom;
}

// ---- Teardown and opening ------------------------------------------------------------------------------------

TEST_F(PreviewWindowTest, ClosingEndsTheSitting)
{
    Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    ASSERT_NE(Open(), nullptr);
    // Showing an image ties the preview view to the file list. Without this the count of 0 at the
    // end would prove nothing about the closing.
    dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID))
        ->PreviewImage(handler.GetFileList()->GetImage(1), false);
    EXPECT_GT(CountDependents(*handler.GetFileList()), 0);
    TWindow* rgb = Floating("rgbw");
    TWindow* strip = Floating("tnwd");
    TWindow* camera = Floating("cams");
    TWindow* other = Floating("tool");
    TWindow* backdrop = window->GetBackdropWindow();
    ASSERT_NE(backdrop, nullptr);
    // An offscreen is put in the cache for image 1, so that closing the window has one to release
    // and a number to reset.
    Rect cached { 0, 0, 10, 10 };
    SetCurrentImageGWorldPtr(myNewGWorld(&cached), 1, 0, 1);
    preview->thumbnailSize = 3; // not stored: reading the preferences again restores it

    window->Close();
    window = nullptr;
    EXPECT_FALSE(IsOpen(rgb));
    EXPECT_FALSE(IsOpen(strip));
    EXPECT_FALSE(IsOpen(camera));
    EXPECT_FALSE(IsOpen(backdrop));
    // The tool window is treated differently from the three above: it survives the closing but is
    // hidden.
    EXPECT_TRUE(IsOpen(other));
    EXPECT_FALSE(other->IsShown());
    EXPECT_EQ(handler.exits, 1);
    EXPECT_EQ(gCurrentGWorld, nullptr);
    EXPECT_EQ(gCurrentImageNum, -100);
    EXPECT_NE(getMyPreviewPrefs()->thumbnailSize, 3);
    EXPECT_EQ(CountDependents(*handler.GetFileList()), 0);
}

TEST_F(PreviewWindowTest, CommandOpensOneRGBValuesWindow)
{
    ASSERT_NE(Open(), nullptr);
    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cRGBValuesWindow, &why)) << why;
    TWindow* values = FindWindowWithIdentifier(MakeOSType("rgbw"));
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->IsShown());
    // The window is hidden and not closed, so the second command has to find the existing one and
    // bring it back instead of making another.
    values->Show(false, false);
    ASSERT_TRUE(ChooseFromMenuBar(cRGBValuesWindow, &why)) << why;
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("rgbw")), values);
    EXPECT_TRUE(values->IsShown());
    window->Close();
    window = nullptr;
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("rgbw")), nullptr) << "it closes with the preview window";
}

// This test stands outside the fixture because it starts the whole application itself, and it must
// also stop it at the end.
TEST(PreviewWindowOpening, OpensOnceInPlaceOfTheMainWindow)
{
    vorltest::RecordingAlertPresenter alerts;
    auto app = vorltest::StartApplication();
    ASSERT_NE(app->fMainWindow, nullptr);
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });
    // The pointer is kept because the application's own one is set to null further down and has to
    // be put back.
    TWindow* main = app->fMainWindow;

    // A refused opening must change nothing: no preview window is left behind and the main window
    // stays on the screen.
    EXPECT_FALSE(app->DoCreatePreviewImageWindow(-1));
    EXPECT_EQ(GetPreviewImageWindow(), nullptr);
    EXPECT_TRUE(main->IsShown());

    ASSERT_TRUE(app->DoCreatePreviewImageWindow(0));
    TPreviewImageWindow* preview = GetPreviewImageWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(app->fPreviewWindow, preview);
    EXPECT_TRUE(preview->IsShown());
    EXPECT_FALSE(main->IsShown());
    EXPECT_NE(FindWindowWithIdentifier(MakeOSType("tnwd")), nullptr);
    EXPECT_FALSE(app->DoCreatePreviewImageWindow(0)) << "one preview window at a time";

    // Closing has to clear the application's pointer as well, since the refusal tested just below
    // would otherwise be put down to a window that is still open.
    preview->Close();
    EXPECT_EQ(app->fPreviewWindow, nullptr);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("tnwd")), nullptr);

    // Without a main window there is nothing for the preview to take the place of, so the opening
    // is refused.
    app->fMainWindow = nullptr;
    EXPECT_FALSE(app->DoCreatePreviewImageWindow(0));
    EXPECT_EQ(GetPreviewImageWindow(), nullptr);
    // The main window is handed back before the application is stopped, so that the shutdown finds
    // it in its usual place.
    app->fMainWindow = main;
    SetDisplayProvider(nullptr);
    vorltest::StopApplication(app);
}

} // namespace

// The paging buttons beside the strip, clicked as the operator clicks them:
// '>' and '<' move the strip by one image, '>|' and '|<' to the last and the
// first page (the last page ends with the last image).
TEST_F(PreviewWindowTest, ThumbnailPagingButtonsMoveTheStrip)
{
    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        // The red value grows by 8 with each image and reaches 240 for the last, so it stays
        // within a byte.
        Add(name, SolidJPEG(24, 16, { 8 * i, 0, 0 }));
    }
    ASSERT_NE(Open(), nullptr);
    window->SetNumberOfFiles(30);
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    ASSERT_NE(thumbnails, nullptr);
    TN_UPThumbNailView* strip = thumbnails->GetStrip();
    ASSERT_NE(strip, nullptr);
    // The number of cells is read from the strip and not assumed, because it depends on the room
    // the strip has.
    const short perPage = strip->GetPerPage();
    ASSERT_LT(perPage, 30) << "the strip must not hold every image";
    ASSERT_EQ(strip->GetFirstShown(), 1);
    // The clicks build on each other, from 1 to 2 to 3 and back to 2. With 8 images to a page, the
    // last page starts at 30 - 8 + 1 = 23 and shows 23 to 30. The cast is needed because the sum
    // is an int and braces do not narrow it silently.
    const struct {
        const char* name;
        IDType button;
        short first;
    } clicks[] = { { "next", MakeOSType("next"), 2 },
                   { "next", MakeOSType("next"), 3 },
                   { "prev", MakeOSType("prev"), 2 },
                   { "last", MakeOSType("last"), short(30 - perPage + 1) },
                   { "frst", MakeOSType("frst"), 1 } };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        TView* button = thumbnails->FindSubView(click.button);
        ASSERT_NE(button, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(button, &why)) << why;
        EXPECT_EQ(strip->GetFirstShown(), click.first);
    }
}
