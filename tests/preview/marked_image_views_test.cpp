// The cells of marked images: the crop they draw (from the image's record or
// the preview preferences), the studio's overlays from "Santa" read back from
// the window's backing port, the double clicks that compare two checked
// images or show one alone, and clones that share their offscreens.

#include "preview/MarkedImageViews.h"

#include "PreviewTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "print/PrintPreviewWindows.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/ImageProperties.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "foundation/FileTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// One object plays both parts, so SetUp installs the same handler as the current input handler and
// the current camera handler, and TearDown has to clear both.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

struct Rgb {
    int r, g, b;
};

// Compares channel by channel and ignores alpha. With the default of 30, kGreen accepts red 10 to
// 70, green 130 to 190 and blue 30 to 90, which leaves room for JPEG loss and scaling but keeps
// the four test colours apart.
bool Near(QRgb pixel, Rgb c, int tolerance = 30)
{
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance
        && std::abs(qBlue(pixel) - c.b) <= tolerance;
}

constexpr Rgb kGreen { 40, 160, 60 };
constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kBlue { 0, 0, 255 };
constexpr Rgb kYellow { 255, 255, 0 };

// An overlay: transparent with an opaque border of `border` pixels.
void WriteFramePNG(const std::string& path, int width, int height, int border, Rgb colour)
{
    // The format needs an alpha channel for the clear middle, and the fill is needed because a new
    // QImage starts with undefined pixels.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor c(colour.r, colour.g, colour.b);
    painter.fillRect(0, 0, width, border, c);
    painter.fillRect(0, height - border, width, border, c);
    painter.fillRect(0, 0, border, height, c);
    painter.fillRect(width - border, 0, border, height, c);
    painter.end();
    // The format is named because callers also pass paths ending in .pct, from which Qt could not
    // tell that PNG is wanted. A failed save only leaves this helper; the calling test carries on.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

constexpr CLongRect_AC kCellFrame(10, 10, 310, 310); // a 300 x 300 cell

class MarkedImageViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Has to come before the first preference is changed, since TearDown restores what was
        // saved here.
        saved.Save();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyPreviewPrefs()->croppingMode = 1;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->autoLoadImageProperties = 1; // the records are read and written
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyColorSyncPrefs()->useMonitorProfile = 0;
        ResetColorCorrectionValues();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        // The overlay folder is a global, so the old value is kept for TearDown while the test
        // points it at a scratch folder with an empty "Santa" inside.
        savedGraphics = gOverlayFilesFSSpec;
        const std::string graphics = filetest::Scratch("Graphics");
        santa = filetest::MakeFolders(graphics + "/Santa");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        // Overlays stay loaded between draws. They are dropped once the folder has changed, so
        // that none from an earlier test is drawn.
        disposeMarkedImageOverlays();
        // A single fixed display keeps window placement independent of the machine that runs the
        // tests.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });

        // The order of these two calls gives the image numbers the tests use: landscape is 1 and
        // square is 2.
        landscape = Add("IMG_0001.JPG", 3000, 2000);
        square = Add("IMG_0002.JPG", 2000, 2000);
    }
    void TearDown() override
    {
        // The responders hold references to local variables of the test body, which are gone by
        // now, so they are removed before anything else can pose a window.
        SetModalResponder(nullptr);
        setSlideShowPreviewPage({});
        setExternalMonitorServices({});
        // The window is closed while the images and overlays its cells draw still exist; the
        // overlays and the file list go after it. A test that closes its last window itself sets
        // the pointer to null.
        if (window)
            window->Close();
        disposeMarkedImageOverlays();
        gOverlayFilesFSSpec = savedGraphics;
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        SetDisplayProvider(nullptr);
        saved.Restore();
        ShowMenuBar();
    }

    // A solid green JPEG of the sitting with its own record: no crop.
    TImageFileObject* Add(const std::string& name, int width, int height)
    {
        TImageFileObject* image = previewtest::AddToSitting(
            handler, sitting, name, imagefixtures::MakeSolidJPEG(width, height, kGreen.r, kGreen.g, kGreen.b));
        // Mode 1 with no zoom and no shift shows the whole image. A test that needs a crop
        // overwrites this record later.
        SetRecord(image, 1, 0, 0);
        return image;
    }
    // Replaces the whole record in the image's file and leaves the image object and the cell
    // alone. A change therefore shows only when a cell reads the record at its next draw.
    static void SetRecord(TImageFileObject* image, short cropMode, short zoom, short shift)
    {
        tImageProperties props;
        props.croppingMode = cropMode;
        props.zoom = zoom;
        // The same shift goes to both axes, so a test need not care which way the crop has room to
        // move.
        props.offset = Point { shift, shift };
        props.hRatio = props.vRatio = 1;
        props.cropWhere = 1;
        savePropertiesToFile(image->GetFile(), &props);
    }

    // Image n's preview, as the window that fills the cells gives it.
    GWorldPtr Preview(short n)
    {
        // The preview is taken from the current file, so this call leaves n current. Tests that
        // check the current file afterwards rely on that or set another one first.
        handler.SetCurrentFile(n);
        return handler.GetPreviewImage();
    }

    // A window with one cell of image `n` (0: no image of the list) over
    // the preview of image `from`.
    TImageView* OneCell(short n, short from)
    {
        // Overwrites the member without closing an earlier window, so a test that builds several
        // cells closes the previous window first.
        window = new TWindow;
        window->SetFrame(CLongRect_AC(40, 40, 360, 360), false);
        auto* cell = new TImageView;
        cell->SetFrame(kCellFrame, false);
        window->AddSubView(cell);
        window->Open();
        cell->SetImageNum(n);
        // With 0 for `from` the cell keeps its number but has no picture, the state the test of
        // ignored clicks needs.
        cell->SetOffscreen(from > 0 ? Preview(from) : nullptr);
        return cell;
    }

    // The redraw is only requested by the first call; the update carries it out at once, so the
    // port that is read back holds the new drawing.
    QImage Drawn(TView* view)
    {
        view->ForceRedraw();
        window->UpdateWindow();
        return QDPortToQImage(window->GetMacWindow());
    }
    // A pixel of the cell, in cell coordinates.
    static QRgb At(const QImage& port, int x, int y) { return port.pixel(int(kCellFrame.left) + x, int(kCellFrame.top) + y); }

    // A window whose view 'view' holds three cells of images 1, 2, 1, with
    // the given check boxes on.
    std::vector<TView*> Grid(std::vector<bool> checked)
    {
        window = new TWindow;
        window->SetFrame(CLongRect_AC(40, 40, 460, 200), false);
        auto* grid = new TView;
        grid->SetIdentifier(MakeOSType("view"));
        grid->SetFrame(CLongRect_AC(0, 0, 420, 160), false);
        window->AddSubView(grid);
        std::vector<TView*> pictures;
        const short numbers[3] = { 1, 2, 1 };
        for (int i = 0; i < 3; ++i) {
            auto* cell = new TView;
            // The cells are 125 wide with gaps of 10: they start at 10, 145 and 280, and the last
            // one ends at 405, inside the 420 of the grid.
            cell->SetFrame(CLongRect_AC(10 + 135 * i, 10, 135 + 135 * i, 150), false);
            grid->AddSubView(cell);
            auto* box = new TCheckBox;
            box->SetIdentifier(kMarkedCellCheckBoxID);
            box->SetFrame(CLongRect_AC(0, 0, 20, 20), false);
            cell->AddSubView(box);
            auto* picture = new TImageView;
            picture->SetIdentifier(kMarkedCellPictureID);
            // The picture starts at 24, below the 20 pixel check box, so a click at (30, 30) of
            // the picture cannot land on the box and change its state.
            picture->SetFrame(CLongRect_AC(0, 24, 120, 140), false);
            cell->AddSubView(picture);
            box->SetState(checked[std::size_t(i)], false);
            picture->SetImageNum(numbers[i]);
            picture->SetOffscreen(Preview(numbers[i]));
            pictures.push_back(picture);
        }
        window->Open();
        window->Select();
        return pictures;
    }

    // The point (30, 30) lies inside the smallest picture, 120 x 116, as well as the 300 x 300
    // cells. The last argument is the click count.
    void DoubleClick(TView* view)
    {
        std::string why;
        EXPECT_TRUE(vorltest::ClickView(view, CLongPoint_AC(30, 30), &why, 2)) << why;
    }

    previewtest::SavedPreviewPrefs saved;
    StationHandler handler;
    std::string sitting, santa;
    FSSpec savedGraphics {};
    // Both point to images of the handler's list and must not be used after the list is cleared.
    TImageFileObject* landscape { nullptr };
    TImageFileObject* square { nullptr };
    TWindow* window { nullptr };
};

// ---- The crop ------------------------------------------------------------------------------------

TEST_F(MarkedImageViews, TheCropComesFromTheImagesRecordAtEveryDrawElseFromThePreferences)
{
    getMyPreviewPrefs()->HRatio = 1; // the ratios of mode 6 always come from here
    getMyPreviewPrefs()->VRatio = 1;
    TImageView* cell = OneCell(1, 1);
    Drawn(cell);
    // 3000 x 2000 fitted to a width of 300 is 200 high, which leaves (300 - 200) / 2 = 50 above
    // and below.
    EXPECT_EQ(cell->GetDrawnRect(), CRect_AC(0, 50, 300, 250)) << "the whole 3:2 image, centred";

    SetRecord(landscape, 6, 0, 0); // read again at the next draw
    Drawn(cell);
    // At a ratio of 1:1 the crop is square like the cell, so it fills all 300 x 300.
    EXPECT_EQ(cell->GetDrawnRect(), CRect_AC(0, 0, 300, 300));

    // Zoom and shift of the record change the part of the image shown.
    SetRecord(landscape, 1, 0, 0);
    Drawn(cell);
    const CRect_AC whole = cell->GetSourceRect();
    SetRecord(landscape, 1, 40, 0);
    Drawn(cell);
    EXPECT_LT(cell->GetSourceRect().Width(), whole.Width()) << "zoomed in";
    // A square taken from a 3:2 image leaves spare width, so the shift has room to move it. The
    // same mode without the shift follows for comparison.
    SetRecord(landscape, 6, 0, 30);
    Drawn(cell);
    const CRect_AC squareCrop = cell->GetSourceRect();
    SetRecord(landscape, 6, 0, 0);
    Drawn(cell);
    EXPECT_NE(squareCrop, cell->GetSourceRect()) << "shifted";

    // A number without an image of the list: the preferences' crop.
    getMyPreviewPrefs()->croppingMode = 6;
    // Only the number goes; the cell keeps its offscreen and still has a picture to draw, now by
    // the mode and the ratios of the preferences.
    cell->SetImageNum(0);
    Drawn(cell);
    EXPECT_EQ(cell->GetDrawnRect(), CRect_AC(0, 0, 300, 300));
}

// ---- The overlays --------------------------------------------------------------------------------

TEST_F(MarkedImageViews, PngOverlaysFollowTheImagesOrientationASquareCountsAsPortrait)
{
    // Drawn into 300 x 200, the frame of 20 becomes 10 pixels wide; the 400 x 400 one drawn into
    // 300 x 300 becomes 15. The samples below lie within three pixels of the edges, well inside
    // both.
    WriteFramePNG(santa + "/landscape.png", 600, 400, 20, kRed);
    WriteFramePNG(santa + "/portrait.png", 400, 400, 20, kYellow);

    TImageView* cell = OneCell(1, 1);
    QImage port = Drawn(cell);
    // The sample points are worked out from this rectangle, so the test stops here if it differs.
    ASSERT_EQ(cell->GetDrawnRect(), CRect_AC(0, 50, 300, 250));
    // One point just inside each side: top 50 + 1, bottom 250 - 2, left 0 + 1 and right 300 - 2.
    for (auto [x, y] : { std::pair { 150, 51 }, std::pair { 150, 248 }, std::pair { 1, 150 }, std::pair { 298, 150 } })
        EXPECT_TRUE(Near(At(port, x, y), kRed)) << x << "," << y << " " << std::hex << At(port, x, y);
    EXPECT_TRUE(Near(At(port, 150, 150), kGreen)) << "the image inside the frame";
    EXPECT_FALSE(Near(At(port, 150, 20), kGreen)) << "nothing drawn outside the drawn rectangle";
    window->Close();

    cell = OneCell(2, 2);
    port = Drawn(cell);
    ASSERT_EQ(cell->GetDrawnRect(), CRect_AC(0, 0, 300, 300));
    // Yellow rather than red shows that the square image took the portrait overlay.
    EXPECT_TRUE(Near(At(port, 150, 2), kYellow)) << std::hex << At(port, 150, 2);
    EXPECT_TRUE(Near(At(port, 150, 150), kGreen));
}

TEST_F(MarkedImageViews, WithoutThePortraitPngThePictOverlaysAreUsedAndWithoutAnyTheCropAlone)
{
    // This PNG stays in place for the first two cases, so a red edge would show that it was used
    // without its portrait partner.
    WriteFramePNG(santa + "/landscape.png", 600, 400, 20, kRed);
    // The PICT overlays: their transparent middle leaves the image (the
    // reader keeps the alpha of what it reads through the importer).
    getMyColorSyncPrefs()->applyEmbeddedProfile = 1;
    // These files hold PNG data under a .pct name. Their colours differ from the PNG overlay's, so
    // the edge colour tells which file was drawn.
    WriteFramePNG(santa + "/landscape.pct", 300, 200, 10, kBlue);
    WriteFramePNG(santa + "/portrait.pct", 300, 300, 10, kYellow);

    struct Case {
        short image;
        bool pictOverlays;
        Rgb edge;
    };
    // The case without overlays has to be last, because it deletes files that the other two need.
    for (const Case& c : { Case { 1, true, kBlue }, Case { 2, true, kYellow }, Case { 1, false, kGreen } }) {
        SCOPED_TRACE(c.image);
        if (!c.pictOverlays) {
            std::filesystem::remove(santa + "/landscape.pct");
            std::filesystem::remove(santa + "/landscape.png");
            // Deleting the files is not enough: overlays that are already loaded would go on being
            // drawn.
            disposeMarkedImageOverlays();
        }
        TImageView* cell = OneCell(c.image, c.image);
        EXPECT_EQ(getMyLandscapeOverlay() != nullptr, c.pictOverlays);
        const QImage port = Drawn(cell);
        const CRect_AC drawn = cell->GetDrawnRect();
        const int middle = (drawn.left + drawn.right) / 2;
        // Two pixels below the top edge is inside the frame of 10. For image 1 that is row 52, for
        // image 2 row 2.
        EXPECT_TRUE(Near(At(port, middle, drawn.top + 2), c.edge)) << std::hex << At(port, middle, drawn.top + 2);
        EXPECT_TRUE(Near(At(port, middle, (drawn.top + drawn.bottom) / 2), kGreen));
        EXPECT_EQ(cell->GetCompositeOffscreen(), nullptr) << "no PNG overlay without portrait.png";
        window->Close();
        // TearDown closes whatever window is still set, so the pointer is cleared with the window.
        window = nullptr;
    }
}

// ---- Clicks ----------------------------------------------------------------------------------------

TEST_F(MarkedImageViews, ACellWithoutOffscreenDrawsNothingAndIgnoresClicks)
{
    TImageView* cell = OneCell(1, 0);
    window->Select();
    const QImage port = Drawn(cell);
    EXPECT_FALSE(Near(At(port, 150, 150), kGreen));
    std::vector<IDType> posed;
    // Records each modal window that is posed and accepts it at once, so an unexpected one shows
    // up as an entry and does not hold up the test.
    SetModalResponder([&posed](TWindow* w) {
        posed.push_back(w->GetIdentifier());
        return MakeOSType("ok  ");
    });
    DoubleClick(cell);
    EXPECT_TRUE(posed.empty());
}

// What the comparison page was handed. The worlds are freed in the callback, so `pictures` serves
// only to compare addresses and `bounds` keeps what has to be read from them.
struct Compared {
    std::vector<CRect_AC> bounds;
    std::vector<GWorldPtr> pictures;
    std::vector<TImageFileObject*> images;
    short rows { 0 }, columns { 0 };
};
// Lives outside the test because the page callback captures nothing. It is emptied before each
// half of the test.
Compared gCompared;

TEST_F(MarkedImageViews, TwoCheckedCellsAreComparedOtherwiseTheClickedImageIsShownInItsTemplate)
{
    gCompared = {};
    SlideShowPreviewPage page;
    // The callback owns the two worlds it gets and disposes of them. It returns no view, and the
    // test still expects the window to be posed.
    page.makePage = [](TWindow*, short rows, short cols, GWorldPtr first, GWorldPtr second, TImageFileObject* a,
                       TImageFileObject* b) -> TView* {
        gCompared.rows = rows;
        gCompared.columns = cols;
        for (GWorldPtr world : { first, second }) {
            gCompared.pictures.push_back(world);
            Rect bounds {};
            // Has to be read before the world is disposed of below; a missing world leaves an
            // empty rectangle.
            if (world)
                GetPortBounds(world, &bounds);
            gCompared.bounds.push_back(bounds);
            myDisposeGWorld(world, true);
        }
        gCompared.images = { a, b };
        return nullptr;
    };
    setSlideShowPreviewPage(page);
    struct Posed {
        IDType id;
        bool menuBar;
        GWorldPtr shown;
    };
    std::vector<Posed> posed;
    SetModalResponder([&posed](TWindow* w) {
        GWorldPtr shown = nullptr;
        // The cast passes a null result on, so a window without this view, or with another type
        // there, is recorded with no picture.
        if (auto* view = dynamic_cast<TBasicImageView*>(w->FindSubView(kSimplePreviewViewID)))
            shown = view->GetOffscreen();
        // The menu bar is looked at while the window is up, since it is expected to be back once
        // the window has gone.
        posed.push_back({ w->GetIdentifier(), IsMenuBarVisible(), shown });
        return MakeOSType("ok  ");
    });

    // Two checked: the comparison of copies of their pictures.
    std::vector<TView*> cells = Grid({ true, false, true });
    auto* first = static_cast<TImageView*>(cells[0]);
    // The click goes to the unchecked middle cell of image 2, so the pair can only come from the
    // boxes. Cells 1 and 3 both hold image 1, hence landscape twice.
    DoubleClick(cells[1]);
    ASSERT_EQ(gCompared.pictures.size(), 2u);
    EXPECT_EQ(gCompared.rows, 1);
    EXPECT_EQ(gCompared.columns, 2);
    // The page disposes of what it gets, so handing over a cell's own world would leave that cell
    // with a freed picture.
    EXPECT_NE(gCompared.pictures[0], first->GetOffscreen()) << "a copy";
    EXPECT_NE(gCompared.pictures[1], static_cast<TImageView*>(cells[2])->GetOffscreen());
    Rect own {};
    GetPortBounds(first->GetOffscreen(), &own);
    EXPECT_EQ(CRect_AC(gCompared.bounds[0]), CRect_AC(own));
    EXPECT_EQ(gCompared.images, (std::vector<TImageFileObject*> { landscape, landscape }));
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_FALSE(posed[0].menuBar);
    window->Close();

    // Three checked: image 2 alone, in window 1548 with its preview (no
    // Santa template to render it into).
    posed.clear();
    gCompared = {};
    cells = Grid({ true, true, true });
    DoubleClick(cells[1]);
    EXPECT_TRUE(gCompared.pictures.empty());
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_EQ(posed[0].id, MakeOSType("smp2"));
    EXPECT_FALSE(posed[0].menuBar);
    EXPECT_NE(posed[0].shown, nullptr);
    // Filling the grid left image 1 current, so 2 here is the work of the double click.
    EXPECT_EQ(handler.GetCurrentFile(), 2);
    EXPECT_TRUE(IsMenuBarVisible());
}

TEST_F(MarkedImageViews, TheRetailersCellShowsTheImageAloneWithItsName)
{
    window = new TWindow;
    window->SetFrame(CLongRect_AC(40, 40, 360, 360), false);
    auto* cell = new TPelmoImageView;
    cell->SetFrame(kCellFrame, false);
    window->AddSubView(cell);
    window->Open();
    window->Select();
    cell->SetImageNum(2);
    cell->SetOffscreen(Preview(2));
    // The current file differs from the cell's image on purpose: the name and number seen below
    // have to come from the cell.
    handler.SetCurrentFile(1);

    struct {
        IDType id { 0 };
        std::string name;
        short number { 0 };
        bool offscreen { false };
        // Starts as true, so the false expected later proves that the responder ran with the menu
        // bar hidden.
        bool menuBar { true };
    } seen;
    SetModalResponder([&seen](TWindow* w) {
        seen.id = w->GetIdentifier();
        CStr255_AC text;
        if (auto* name = dynamic_cast<TStaticText*>(w->FindSubView(kSimplePreviewNameID)))
            name->GetText(text);
        seen.name = text.ToUtf8();
        if (auto* view = dynamic_cast<TImageView*>(w->FindSubView(kSimplePreviewViewID))) {
            seen.number = view->GetImageNum();
            seen.offscreen = view->GetOffscreen() != nullptr;
        }
        seen.menuBar = IsMenuBarVisible();
        return MakeOSType("ok  ");
    });
    // The customers' monitors show the cell's picture too.
    static int shownOnMonitors;
    // The callback captures nothing and counts in a static, which keeps its value if the test is
    // repeated in one process.
    shownOnMonitors = 0;
    ExternalMonitorServices monitors;
    monitors.inUse = [] { return true; };
    monitors.showImage = [](GWorldPtr picture, TImageFileObject* image, const unsigned char*) -> short {
        // Counts only calls with a picture and no image object, the form in which a cell's picture
        // is expected to arrive.
        shownOnMonitors += picture != nullptr && image == nullptr;
        return 0;
    };
    setExternalMonitorServices(monitors);
    DoubleClick(cell);
    EXPECT_EQ(shownOnMonitors, 1);
    EXPECT_EQ(seen.id, MakeOSType("smpv"));
    EXPECT_EQ(seen.name, "IMG_0002.JPG");
    EXPECT_EQ(seen.number, 2);
    EXPECT_TRUE(seen.offscreen);
    EXPECT_FALSE(seen.menuBar);
    EXPECT_TRUE(IsMenuBarVisible());

    // A number the list does not hold changes nothing.
    auto* single = dynamic_cast<TMySimplePreviewWindow*>(NewTemplateWindow(kSimplePreviewWindowResource, nullptr));
    ASSERT_NE(single, nullptr);
    handler.SetCurrentFile(1);
    // The list holds two images, so 3 is just past its end: no picture may be set and the current
    // file has to stay 1.
    single->ShowImageFile(3);
    EXPECT_EQ(dynamic_cast<TImageView*>(single->FindSubView(kSimplePreviewViewID))->GetOffscreen(), nullptr);
    EXPECT_EQ(handler.GetCurrentFile(), 1);
    // This window is not the fixture's, so TearDown would not close it.
    single->Close();
}

// ---- Clones ------------------------------------------------------------------------------------------

TEST_F(MarkedImageViews, AClonesOffscreensOutliveWhicheverViewGoesFirst)
{
    // The square image needs only the portrait PNG to get a composite, so no landscape file is
    // written.
    WriteFramePNG(santa + "/portrait.png", 200, 200, 10, kYellow);
    for (bool cloneFirst : { true, false }) {
        SCOPED_TRACE(cloneFirst);
        TImageView* original = OneCell(2, 2);
        Drawn(original); // makes the composite
        ASSERT_NE(original->GetCompositeOffscreen(), nullptr);
        // Taken out first, because closing the window would free the view with it. From here the
        // test owns both views and deletes each itself.
        window->RemoveSubView(original);
        window->Close();
        window = nullptr;
        TImageView* clone = original->Clone();
        EXPECT_EQ(clone->GetOffscreen(), original->GetOffscreen());
        TImageView* first = cloneFirst ? clone : original;
        TImageView* second = cloneFirst ? original : clone;
        delete first;
        // The survivor's worlds are whole (the sanitizer sees any freed).
        Rect bounds {};
        GetPortBounds(second->GetOffscreen(), &bounds);
        EXPECT_GT(bounds.right, 0);
        // Duplicating reads the whole composite, so a world freed along with the first view would
        // be touched here.
        GWorldPtr copy = myDuplicateGWorld(second->GetCompositeOffscreen());
        EXPECT_NE(copy, nullptr);
        myDisposeGWorld(copy, true);
        delete second;
    }
}

} // namespace
