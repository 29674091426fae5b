// The preview window in mode 4: the one-up view of its main view, the
// graphics window its 'addg' opens, the shift-and-zoom window of 'shzb',
// and the one-up placement that the image objects print with.

#include "PreviewWindowFixture.h"

#include "dropview/TOneUpPreviewImage.h"
#include "dropview/TShiftAndZoomWindow.h"
#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPrefs.h"
#include "foundation/AppFolders.h"
#include "imaging/Offscreen.h"
#include "layout/TImageObject.h"
#include "sittings/ImageProperties.h"

#include "support/OperatorClicks.h"
#include "support/PopupChoice.h"

#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "imaging/WorldHelpers.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>

using namespace prevwintest;

namespace {

// Each test begins with OpenInModeFour, which adds one green JPEG, opens the window, picks mode 4
// and returns the one-up view, or null when a step failed. From there a test acts through clicks
// and direct calls on the view, runs the posted commands, and reads the outcome from the window
// list, the view's state, offscreen pixels or the image's property file. The fixture points the
// global graphics folder at a scratch folder before the window opens and puts the old one back
// afterwards.
constexpr IDType kGraphicsWindowID = MakeOSType("ouol");

// The colour of a pixel is near `rgb` (the JPEG's own rounding allowed).
bool Near(UInt32 pixel, UInt32 rgb)
{
    // Red, green and blue are compared one at a time, and the top byte is left out. A difference
    // of 4 still passes: against 0x28A028 (40, 160, 40) a green of 164 is near, 165 is not.
    for (int shift : { 16, 8, 0 })
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 4)
            return false;
    return true;
}

// The graphics folder, its chosen category and the names last picked are globals, so the fixture
// saves or clears them around each test to keep one test from changing the next.
class OneUpWindowTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        fApp = std::make_unique<TApplication>();
        // Both originals are copied before anything below changes them; TearDown writes these
        // copies back.
        fSavedGraphicsPrefs = *getMySelectOverlayfolderPrefs();
        fSavedGraphics = gOverlayFilesFSSpec;
        // Cleared so that a later check for "Frames" cannot pass on what an earlier test left
        // behind.
        gMyCategory = CStr255_AC();
        gMyName = CStr255_AC();
        // The graphics folder: "Frames" holds "Gold", a 60 x 60 picture
        // transparent but for a magenta square in its middle.
        const std::string folder = filetest::Scratch("Graphics");
        std::filesystem::create_directories(folder + "/Frames");
        QImage graphic(60, 60, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so the transparent background has to be filled in
        // before the square is drawn.
        graphic.fill(qRgba(0, 0, 0, 0));
        // The square covers 20 to 39 both ways and so holds the centre, which the tests sample for
        // magenta, while the edges stay transparent and let the picture show.
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                graphic.setPixel(x, y, qRgb(255, 0, 255));
        // The name has no suffix from which Qt could choose a format, so PNG is named outright.
        ASSERT_TRUE(graphic.save(QString::fromStdString(folder + "/Frames/Gold"), "PNG"));
        gOverlayFilesFSSpec = filetest::FolderSpec(folder);
        unsigned char* category = getMySelectOverlayfolderPrefs()->name;
        // A Pascal string: the length byte comes first, then six characters without a terminating
        // zero.
        category[0] = 6;
        std::memcpy(category + 1, "Frames", 6);
    }
    void TearDown() override
    {
        // These windows work on the one-up view, so they are closed before the base takes down the
        // rest.
        for (TWindow* each : GetWindowList())
            if (each->GetIdentifier() == kGraphicsWindowID || each->GetIdentifier() == kShiftAndZoomWindowID)
                each->Close();
        PreviewWindowTest::TearDown();
        fApp.reset();
        *getMySelectOverlayfolderPrefs() = fSavedGraphicsPrefs;
        gOverlayFilesFSSpec = fSavedGraphics;
        gMyCategory = CStr255_AC();
        gMyName = CStr255_AC();
    }

    // The window open on a sitting of one JPEG, switched to mode 4 by the
    // operator's mode popup.
    TOneUpPreviewImage* OpenInModeFour()
    {
        // The colour is 0x28A028 in the pixel checks, and the 4:3 shape comes back in the 720 x
        // 540 preview picture.
        fImage = Add("Portrait.jpg", SolidJPEG(1440, 1080, { 40, 160, 40 }));
        if (!Open())
            return nullptr;
        auto* modes = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("pmod")));
        std::string why;
        // An ASSERT would not compile in a function that returns a value, so a failed choice is
        // only recorded here and callers test the result for null.
        EXPECT_TRUE(vorltest::ChoosePopupItem(modes, 4, &why)) << why;
        TView* main = window->GetPreviewMainView(4);
        auto* oneUp = main ? dynamic_cast<TOneUpPreviewImage*>(main->FindSubView(MakeOSType("cpic"))) : nullptr;
        // The view is handed the image directly, so no test depends on a selection having been
        // made in the window.
        if (oneUp)
            oneUp->PreviewImage(fImage, false);
        return oneUp;
    }
    // The array parameter takes only a four-character literal with its terminator. Commands posted
    // by the click are run before returning, so the caller can check their effect at once.
    bool Click(const char (&id)[5])
    {
        std::string why;
        const bool clicked = vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why);
        EXPECT_TRUE(clicked) << id << ": " << why;
        gApplication->RunPostedCommands();
        return clicked;
    }
    // A lookup by identifier gives a single window and would hide a duplicate; counting shows that
    // a second click opened no second one.
    static int Count(IDType id)
    {
        int n = 0;
        for (TWindow* each : GetWindowList())
            n += each->GetIdentifier() == id;
        return n;
    }

    std::unique_ptr<TApplication> fApp;
    tSelectOverlayfolderPrefStruct fSavedGraphicsPrefs;
    FSSpec fSavedGraphics {};
    // Set by OpenInModeFour and null until then.
    TImageFileObject* fImage { nullptr };
};

TEST_F(OneUpWindowTest, ModeFourShowsTheImageInTheOneUpView)
{
    TOneUpPreviewImage* oneUp = OpenInModeFour();
    ASSERT_NE(oneUp, nullptr);
    EXPECT_EQ(window->GetMode(), 4);
    EXPECT_EQ(oneUp->GetImage(), fImage);
    ASSERT_NE(oneUp->GetDisplayOffscreen(), nullptr);
    // The green picture fills the print area in the middle of the view.
    const CLongRect_AC extent = oneUp->GetExtent();
    EXPECT_TRUE(Near(imagingtest::Pixel(oneUp->GetDisplayOffscreen(), int(extent.Width() / 2),
                                        int(extent.Height() / 2)),
                     0x28A028u));
}

TEST_F(OneUpWindowTest, GraphicOpensItsWindowOnceAndADoubleClickPutsTheGraphicOverThePicture)
{
    TOneUpPreviewImage* oneUp = OpenInModeFour();
    ASSERT_NE(oneUp, nullptr);
    ASSERT_TRUE(Click("addg"));
    TWindow* graphics = FindWindowWithIdentifier(kGraphicsWindowID);
    ASSERT_NE(graphics, nullptr);
    EXPECT_TRUE(graphics->IsShown());
    auto* list = dynamic_cast<TOneUpOverlayList*>(graphics->FindSubView(MakeOSType("smpc")));
    ASSERT_NE(list, nullptr);
    // "Gold" is the sole file in "Frames", so a count of one also proves that the list reads the
    // redirected folder.
    ASSERT_EQ(list->CountFiles(), 1);
    ASSERT_TRUE(Click("addg"));
    EXPECT_EQ(Count(kGraphicsWindowID), 1);
    EXPECT_EQ(GetWindowList().front(), graphics);

    // The operator double-clicks "Gold".
    CLongRect_AC cell = list->GetCellRect(GridCell { 1, 1 });
    // The cell is in the list's coordinates, but ClickInWindow is given a point of the window, so
    // it is converted before its midpoint is taken.
    list->LocalToWindow(cell);
    const CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    vorltest::ClickInWindow(graphics, where);
    gApplication->RunPostedCommands();
    EXPECT_TRUE(list->AnyCellSelected());
    // The last argument is the click count: the single click above selects the cell, this one
    // applies the graphic.
    vorltest::ClickInWindow(graphics, where, Qt::NoModifier, 2);
    gApplication->RunPostedCommands();
    CStr255_AC category, name;
    oneUp->GetCategoryAndFilename(category, name);
    EXPECT_EQ(Utf8(category), "Frames");
    EXPECT_EQ(Utf8(name), "Gold");
    EXPECT_EQ(Utf8(gMyCategory), "Frames");
    ASSERT_NE(oneUp->GetGraphicOffscreen(), nullptr);
    // The view is redrawn and the window updated first, so that the pixel read below comes from a
    // drawing that includes the graphic.
    oneUp->ForceRedraw();
    window->UpdateWindow();
    const CLongRect_AC extent = oneUp->GetExtent();
    // An exact match is possible here because PNG keeps colours unchanged and the square is
    // opaque.
    EXPECT_EQ(imagingtest::Pixel(oneUp->GetDisplayOffscreen(), int(extent.Width() / 2), int(extent.Height() / 2))
                  & 0xFFFFFF,
              0xFF00FFu);

    // -99 takes it away again, without a selection.
    list->SetNewOverlaySettings(-99);
    oneUp->GetCategoryAndFilename(category, name);
    EXPECT_EQ(Utf8(category), "");
    EXPECT_EQ(oneUp->GetGraphicOffscreen(), nullptr);
}

TEST_F(OneUpWindowTest, ShiftAndZoomOpensItsWindowOnTheViewUntilItIsPutAway)
{
    TOneUpPreviewImage* oneUp = OpenInModeFour();
    ASSERT_NE(oneUp, nullptr);
    ASSERT_TRUE(Click("shzb"));
    auto* panel = dynamic_cast<TShiftAndZoomWindow*>(FindWindowWithIdentifier(kShiftAndZoomWindowID));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPreviewView(), oneUp);
    EXPECT_TRUE(oneUp->IsEditing());
    EXPECT_FALSE(Shown(MakeOSType("pmod")));

    // The view's own shift follows the panel's arrows (DPI value 100: 4).
    TView* down = panel->FindSubView(MakeOSType("down"));
    ASSERT_NE(down, nullptr);
    CLongRect_AC box = down->GetExtent();
    down->LocalToWindow(box);
    vorltest::ClickInWindow(panel, CLongPoint_AC((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    gApplication->RunPostedCommands();
    // One click on the down arrow changes the vertical part alone.
    EXPECT_EQ(oneUp->fShift, CPoint_AC(0, 4));

    // Hiding the panel is enough to release the view, end its editing and bring the mode popup
    // back.
    panel->Show(false, true);
    EXPECT_EQ(panel->GetPreviewView(), nullptr);
    EXPECT_FALSE(oneUp->IsEditing());
    EXPECT_TRUE(Shown(MakeOSType("pmod")));
}

// Before a print the one-up view's shift goes into its image's file, and
// the shown shift-and-zoom window is finished through its Done; a hidden
// graphics window is left alone.
TEST_F(OneUpWindowTest, BeforeAPrintTheShiftIsSavedAndTheShiftAndZoomWindowIsDone)
{
    getMyInputPrefs()->autoLoadImageProperties = 1; // images keep their one-up settings
    TOneUpPreviewImage* oneUp = OpenInModeFour();
    ASSERT_NE(oneUp, nullptr);
    oneUp->fShift = CPoint_AC(7, 5);
    // The properties are then loaded from the file, which proves that the shift left the view and
    // was written.
    window->SaveCurrentImageSettings();
    tImageProperties props {};
    ASSERT_TRUE(loadPropertiesFromFile(fImage->GetFile(), &props));
    EXPECT_EQ(props.offset.h, 7);
    EXPECT_EQ(props.offset.v, 5);

    ASSERT_TRUE(Click("shzb"));
    TWindow* panel = FindWindowWithIdentifier(kShiftAndZoomWindowID);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsShown());
    // A second tool window, hidden on purpose, to show that CloseToolWindows goes by visibility.
    TWindow* hidden = Floating("ouol");
    hidden->Show(false, true);
    window->CloseToolWindows();
    gApplication->RunPostedCommands();
    EXPECT_EQ(FindWindowWithIdentifier(kShiftAndZoomWindowID), nullptr);
    EXPECT_TRUE(IsOpen(hidden));
}

TEST_F(OneUpWindowTest, ImageObjectsPrintTheOneUpPlacementAndGraphicOnlyInModeFour)
{
    TOneUpPreviewImage* oneUp = OpenInModeFour();
    ASSERT_NE(oneUp, nullptr);
    oneUp->SetGraphicsOffscreen(CStr255_AC("Frames"), CStr255_AC("Gold"));
    oneUp->fShift = CPoint_AC(7, 5);
    oneUp->ZoomWithValue(4);
    // Printed values are the view's times this factor: shift (7, 5) becomes (21, 15) and zoom 4
    // becomes 12 inset steps.
    handler.SetScalingFactor(3);

    CPoint_AC size;
    short zoom = 0;
    CStr255_AC category, name;
    EXPECT_EQ(window->GetOffsetOfPreviewImage(size, zoom, category, name), CPoint_AC(7, 5));
    EXPECT_EQ(zoom, 4);
    EXPECT_EQ(Utf8(category), "Frames");
    EXPECT_EQ(Utf8(name), "Gold");
    EXPECT_EQ(size, CPoint_AC(720, 540)); // the preview picture's

    // A box of 2 x 1.5 inches.
    std::unique_ptr<TImageObject> box(TImageObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(144), X2Fix(108))));
    box->fWidth = 2;
    box->fHeight = 1.5f;
    // GetOffset also refreshes the inset steps and the graphic's names in the box, so it has to be
    // called before they are read.
    EXPECT_EQ(box->GetOffset(), CPoint_AC(21, 15));
    EXPECT_EQ(box->fInsetSteps, 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(box->fGraphicCategory + 1), box->fGraphicCategory[0]),
              "Frames");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(box->fGraphicName + 1), box->fGraphicName[0]), "Gold");

    // The printed box shows the graphic over the picture.
    handler.SetCurrentFile(1);
    // A Rect runs top, left, bottom, right, so the page is 144 wide and 108 high, and (72, 54) is
    // its middle.
    Rect bounds { 0, 0, 108, 144 };
    GWorldPtr page = myNewGWorld(&bounds);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(box->SimpleDraw4Printing(page, 72, nullptr));
    EXPECT_EQ(imagingtest::Pixel(page, 72, 54) & 0xFFFFFF, 0xFF00FFu);
    EXPECT_TRUE(Near(imagingtest::Pixel(page, 10, 10), 0x28A028u));
    myDisposeGWorld(page, true);

    // In mode 1 the window answers no placement and no graphic.
    window->DoModeChange(1, false);
    size = CPoint_AC();
    EXPECT_EQ(window->GetOffsetOfPreviewImage(size, zoom, category, name), CPoint_AC(0, 0));
    // The same box is asked again: what it held from mode 4 must be overwritten, not left over.
    EXPECT_EQ(box->GetOffset(), CPoint_AC(0, 0));
    EXPECT_EQ(box->fInsetSteps, 0);
    EXPECT_EQ(box->fGraphicCategory[0], 0);
    EXPECT_EQ(box->fGraphicName[0], 0);
}

} // namespace
