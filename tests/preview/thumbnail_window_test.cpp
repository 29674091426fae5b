// The thumbnail window and its strip over a sitting of JPEGs: paging (with
// the beeps), following the image list's broadcasts, the cells' frames and
// file names, clicks, the mark box, the popup's previews, stopping the
// drawing with Command-period, the grid over the screen, a broadcast after
// the strip was freed, and the strip as it shows on the window's surface.

#include "preview/TThumbNailWindow.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "prefs/PackageEntries.h"

#include "PreviewTestSupport.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "imaging/OffscreenPicture.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/ColorSyncPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/ImagePopupMenu.h"
#include "preview/TPreviewImage.h"
#include "imaging/ThumbnailSize.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using imagelisttest::RecordingDependent;
using Call = std::pair<long, void*>;

constexpr long kCell = 58; // 56 + 2

// One object plays both the input handler and the camera handler; SetUp installs it in both places
// and TearDown takes it out of both, so code asking for either one reaches the same file list.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

struct Rgb {
    int r, g, b;
};

// Compares channel by channel, limits included, because JPEG coding and scaling shift colours a
// little. With tolerance 12, kGrey accepts 116 to 140 in each channel, which still keeps it apart
// from every frame colour tested below.
bool Near(QRgb pixel, Rgb c, int tolerance = 30)
{
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance
        && std::abs(qBlue(pixel) - c.b) <= tolerance;
}

// The pixel callback ignores its coordinates, so the whole picture has one colour, and any point
// inside a drawn thumbnail can be compared with it. The colour is captured by value, so the
// callback does not depend on the parameter's lifetime.
imagefixtures::Bytes SolidJPEG(int width, int height, Rgb colour)
{
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    options.pixel = [colour](int, int, unsigned char rgb[3]) {
        rgb[0] = static_cast<unsigned char>(colour.r);
        rgb[1] = static_cast<unsigned char>(colour.g);
        rgb[2] = static_cast<unsigned char>(colour.b);
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kGreen { 0, 255, 0 };
constexpr Rgb kBlue { 0, 0, 255 };
constexpr Rgb kGrey { 128, 128, 128 };

// Each test gets a fresh handler, a scratch folder for the sitting and fixed preferences. Tests
// add images first and then call Open, because Open makes cells for the files already in the list;
// images added later test the strip's reaction to broadcasts.
class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The layout tests compute their expected frames from this one screen of 1280 by 1024, so
        // a change here changes their numbers as well.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        // The save has to come before the factory defaults are written, or TearDown would restore
        // the test's values instead of the earlier ones.
        saved.Save();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyPreviewPrefs()->thumbnailSize = 1;
        getMyPreviewPrefs()->showFileNameUnderThumbnail = 0;
        getMyInputPrefs()->useThumbNails = 0;
        // These settings are pinned so that the pixel comparisons do not depend on what the
        // preferences held before the test.
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyColorSyncPrefs()->useMonitorProfile = 0;
        ResetColorCorrectionValues();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        // The recorder is a dependent of the same list as the strip, so its calls show which
        // broadcasts an action caused, in order.
        handler.GetFileList()->AddDependent(&recorder);
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // The window is closed while the handler and its list are still there, and only then is
        // the list emptied; otherwise a strip still on screen would receive the broadcasts of its
        // images going away.
        SetModalResponder(nullptr);
        if (window)
            window->Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        saved.Restore();
        ResetColorCorrectionValues();
        SetDisplayProvider(nullptr);
    }

    // Writes a 24 by 16 JPEG of one colour into the sitting folder and adds it to the handler's
    // list. The returned object is the one in the list, so tests can mark it or compare broadcast
    // arguments with it.
    TImageFileObject* Add(const std::string& name, Rgb colour = kGrey)
    {
        return previewtest::AddToSitting(handler, sitting, name, SolidJPEG(24, 16, colour));
    }
    void AddImages(int count)
    {
        // Numbering from 1001 keeps the names at four digits; image 2 of the list is therefore
        // IMG_1002.JPG. Loops that call this again reuse the same names after clearing the list.
        for (int i = 1; i <= count; ++i)
            Add("IMG_" + std::to_string(1000 + i) + ".JPG");
    }

    // The window of view resource 1201 with a strip room for `cells` cells
    // (and 20 pixels more; 0: as the window lays it out), its cells made as
    // the preview window makes them.
    TN_UPThumbNailView* Open(long cells = 0, long width = 0)
    {
        window = dynamic_cast<TThumbNailWindow*>(NewTemplateWindow(kThumbNailWindowResource, nullptr));
        // EXPECT is used here because googletest's ASSERT macros return without a value, and this
        // method has to return the strip.
        EXPECT_NE(window, nullptr);
        strip = window->GetStrip();
        EXPECT_NE(strip, nullptr);
        if (cells || width) {
            CLongRect_AC frame = strip->GetFrame();
            // A given width wins over the cell count. For 8 cells the strip becomes 8 * 58 + 20 =
            // 484 pixels wide; the extra 20 are less than a cell, so still only 8 whole cells fit.
            frame.right = frame.left + SInt32(width ? width : cells * kCell + 20);
            strip->SetFrame(frame, false);
        }
        window->Show(true, false);
        // The count is set before the cells are made, and both use the handler's number of files,
        // so an empty list opens a strip without cells.
        strip->SetNumberOfThumbNails(handler.GetNumberOfFiles());
        strip->CreateThumbNailViews(1, handler.GetNumberOfFiles(), true);
        // Whatever was broadcast while adding and opening is forgotten, so a test sees only the
        // calls its own action causes.
        recorder.calls.clear();
        return strip;
    }

    // The image numbers of the strip's cells, in order.
    std::vector<int> Shown() const
    {
        // A cell without a picture view counts as -1 rather than being skipped, so it shows up as
        // a mismatch. On the way, each cell's identifier is checked to be the base plus its image
        // number, which must stay true after paging reuses or replaces cells.
        std::vector<int> numbers;
        for (TView* cell : strip->GetSubViews()) {
            auto* picture = dynamic_cast<TThumbNailView*>(cell->FindSubView(kThumbNailPictureID));
            numbers.push_back(picture ? picture->GetThumbNailNumber() : -1);
            EXPECT_EQ(cell->GetIdentifier(), kThumbNailCellBaseID + IDType(numbers.back()));
        }
        return numbers;
    }
    static std::vector<int> Range(int from, int to)
    {
        // Both ends are included, so Range(13, 20) holds 8 numbers; a `to` below `from` gives an
        // empty list.
        std::vector<int> r;
        for (int i = from; i <= to; ++i)
            r.push_back(i);
        return r;
    }
    TThumbNailView* Picture(long number) const
    {
        // Gives null when there is no such cell or it has no picture view. The tests call it while
        // the strip starts at image 1, where a cell's place and its image number agree.
        TView* cell = strip->GetCell(number);
        return cell ? dynamic_cast<TThumbNailView*>(cell->FindSubView(kThumbNailPictureID)) : nullptr;
    }
    QImage Port()
    {
        // Marks the whole window for drawing and draws it before reading the port. A test that
        // wants to know whether the strip drew by itself must read the port directly instead.
        window->ForceRedraw();
        window->UpdateWindow();
        return QDPortToQImage(window->GetMacWindow());
    }
    // A point of a picture in window coordinates.
    CLongPoint_AC InWindow(TView* view, long h, long v) const
    {
        // LocalToWindow converts the point in place, so the copy made here is what is returned.
        CLongPoint_AC p { SInt32(h), SInt32(v) };
        view->LocalToWindow(p);
        return p;
    }

    previewtest::SavedPreviewPrefs saved;
    StationHandler handler;
    RecordingDependent recorder;
    std::string sitting;
    TThumbNailWindow* window { nullptr };
    // The strip belongs to the window and is gone once the window has closed; Open fetches it anew
    // each time. Tests that close the window themselves also set `window` to null, so that
    // TearDown does not close it twice.
    TN_UPThumbNailView* strip { nullptr };
};

// ---- Paging ------------------------------------------------------------------------------

TEST_F(Thumbnails, PagingShowsFullPagesAndBeepsOnlyPastTheEnds)
{
    struct Case {
        const char* name;
        int images;
        long cells; // of the strip's width
        std::function<void(TN_UPThumbNailView*)> act;
        std::vector<int> shown;
        short page;
        int beeps;
    };
    // With 20 images and 8 cells there are 3 pages. Page 3 would begin at image 17, but the strip
    // stays full, so it begins at 20 - 8 + 1 = 13. Image 10 lies on page 2, which covers 9 to 16,
    // and moving from image 1 to 2 leaves the page at 1. LoadPage(0) loads the current page; a
    // positive argument is the image to start with.
    const Case cases[] = {
        { "page 3 of 20 by 8 ends with the last image", 20, 8,
          [](TN_UPThumbNailView* s) { s->SetCurrentPage(3); s->LoadPage(0); }, Range(13, 20), 3, 0 },
        { "LoadPage(10) starts there, on page 2", 20, 8, [](TN_UPThumbNailView* s) { s->LoadPage(10); },
          Range(10, 17), 2, 0 },
        { "'last' with all", 20, 8, [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollLast, true); }, Range(13, 20), 3, 0 },
        { "'last' without all on the last page beeps", 20, 8,
          [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollLast, true); s->ScrollTo(kScrollLast, false); },
          Range(13, 20), 3, 1 },
        { "'frst' without all on page 1 is silent", 20, 8,
          [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollFirst, false); }, Range(1, 8), 1, 0 },
        { "'next' moves by one image", 20, 8, [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollNext, false); },
          Range(2, 9), 1, 0 },
        { "'prev' on image 1 beeps", 20, 8, [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollPrevious, false); },
          Range(1, 8), 1, 1 },
        { "'next' on the last image beeps", 3, 1,
          [](TN_UPThumbNailView* s) { s->ScrollTo(kScrollLast, true); s->ScrollTo(kScrollNext, false); }, { 3 }, 3, 1 },
        { "JumpTo beyond the list beeps", 20, 8, [](TN_UPThumbNailView* s) { s->JumpTo(21); }, Range(1, 8), 1, 1 },
        { "an empty list: JumpTo(1) beeps", 0, 8, [](TN_UPThumbNailView* s) { s->JumpTo(1); }, {}, 1, 1 },
        { "a strip narrower than a cell shows one", 3, 0, [](TN_UPThumbNailView* s) { s->LoadPage(2); }, { 2 }, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddImages(c.images);
        Open(c.cells, c.cells == 0 ? 30 : 0); // 30 pixels: no whole cell fits
        // Reset after opening, so that only the beeps of the action itself are counted.
        ResetSysBeepCount();
        c.act(strip);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(strip->GetCurrentPage(), c.page);
        EXPECT_EQ(SysBeepCount(), c.beeps);
        // An empty list still has one page but no images per page, so the rounding formula in the
        // other branch would divide by zero.
        if (c.images == 0) {
            EXPECT_EQ(strip->GetPages(), 1);
            EXPECT_EQ(strip->GetPerPage(), 0);
        } else {
            EXPECT_GE(strip->GetPerPage(), 1);
            // The page count is rounded up: 20 images at 8 per page give (20 + 7) / 8 = 3, and 3
            // images at 1 per page give 3.
            EXPECT_EQ(strip->GetPages(), (c.images + strip->GetPerPage() - 1) / strip->GetPerPage());
        }
        window->Close();
        window = nullptr;
        handler.ClearFileList();
    }
}

// ---- Following the list ---------------------------------------------------------------------

TEST_F(Thumbnails, AFolderAddAddsItsCellsAtItsEndAndMovesToTheLastPageUnlessAsked)
{
    for (SInt16 doNotScrollToEnd : { 0, 1 }) {
        SCOPED_TRACE(doNotScrollToEnd);
        getMyPreviewPrefs()->doNotScrollToEnd = doNotScrollToEnd;
        AddImages(2);
        Open(4);
        ASSERT_EQ(Shown(), Range(1, 2));
        TImageFileList* list = handler.GetFileList();
        // From this broadcast on the strip lets insertions pass without making cells, until
        // kAddingFromFolderAdded arrives; then it catches up with all of them in one go.
        list->Changed(kAddingFromFolderBegins, nullptr);
        for (int i = 3; i <= 6; ++i)
            Add("IMG_" + std::to_string(2000 + i) + ".JPG");
        EXPECT_EQ(Shown(), Range(1, 2)) << "no cells while adding";
        list->Changed(kAddingFromFolderAdded, nullptr);
        EXPECT_FALSE(strip->IsAddingFromFolder());
        // Six images are now listed and four cells fit. The strip grows from two to four cells
        // either way: the last page is 3 to 6, while with doNotScrollToEnd set it stays at image 1
        // and shows 1 to 4.
        EXPECT_EQ(Shown(), doNotScrollToEnd ? Range(1, 4) : Range(3, 6));
        window->Close();
        window = nullptr;
        handler.ClearFileList();
    }
}

// Here no folder broadcasts surround the additions, so each one takes effect at once. The third
// image fills the last free cell; the fourth finds the strip full, so no cell is added and the
// shown range moves from 1..3 to 2..4.
TEST_F(Thumbnails, ASingleInsertionAddsACellWhileTheStripIsNotFullAndShowsTheLastPage)
{
    AddImages(2);
    Open(3);
    Add("IMG_0003.JPG");
    EXPECT_EQ(Shown(), Range(1, 3));
    Add("IMG_0004.JPG");
    EXPECT_EQ(Shown(), Range(2, 4));
    EXPECT_EQ(strip->GetCurrentPage(), strip->GetPages());
}

// Dropping surplus cells and reloading the page are separate steps: the broadcast code, and
// whether a batch is open, decide only the second. The first three cases keep two cells for two
// images, the last part has fewer images than cells.
TEST_F(Thumbnails, ARemovalDropsTheCellBeyondTheCountAndReloadsUnlessTold)
{
    struct Case {
        const char* name;
        long code;
        bool batch;
        std::vector<int> shown;
    };
    // Three images, two cells, on the last page (2, 3); image 3 goes.
    const Case cases[] = {
        { "1321 reloads the page", kImageRemovedAndFreed, false, { 1, 2 } },
        { "1361 does not", kImageRemovedByRemoveAll, false, { 2, 3 } },
        { "nor 1321 within 1351 .. 1352", kImageRemovedAndFreed, true, { 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddImages(3);
        Open(2);
        strip->ScrollTo(kScrollLast, true);
        ASSERT_EQ(Shown(), Range(2, 3));
        TImageFileList* list = handler.GetFileList();
        if (c.batch)
            list->Changed(kPrintedImagesLeaving, nullptr);
        // The removal is done by hand so that the test can choose the code that announces it. The
        // image is fetched before AtDelete, because its place in the list is gone afterwards, and
        // the broadcast carries null since the object has been deleted by then.
        TImageFileObject* gone = list->GetImage(3);
        list->AtDelete(3);
        delete gone;
        list->Changed(c.code, nullptr);
        // Without a reload the cells keep their old numbers 2 and 3, although only two images are
        // left; the page number is nevertheless brought back to 1, as two images fit on one page.
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(strip->GetCurrentPage(), 1);
        if (c.batch) {
            // The end of the batch switches reloading back on, so later single removals reload the
            // page again.
            list->Changed(kPrintedImagesLeft, nullptr);
            EXPECT_TRUE(strip->GetReloadAfterRemoval());
        }
        window->Close();
        window = nullptr;
        handler.ClearFileList();
    }

    // With one image less than cells, the last cell goes.
    AddImages(2);
    Open(3);
    TImageFileList* list = handler.GetFileList();
    TImageFileObject* gone = list->GetImage(2);
    list->AtDelete(2);
    delete gone;
    list->Changed(kImageRemovedAndFreed, nullptr);
    EXPECT_EQ(Shown(), Range(1, 1));
    // The strip holds one behaviour per cell, so the dropped cell has to take its behaviour with
    // it.
    EXPECT_EQ(strip->GetBehaviors().size(), 1u);
}

// The file on disk is replaced behind the strip's back, so the colour tells where the pixels came
// from: red is the cached thumbnail, blue a fresh read of the file.
TEST_F(Thumbnails, ARotationDropsTheCachedThumbnailAndRedrawsTheCell)
{
    TImageFileObject* image = Add("IMG_0001.JPG", kRed);
    Open();
    const CLongPoint_AC centre = InWindow(Picture(1), 20, 20);
    ASSERT_TRUE(Near(Port().pixel(centre.h, centre.v), kRed));
    vorltest::WriteFileBytes(sitting + "/IMG_0001.JPG", SolidJPEG(24, 16, kBlue));
    // Port forces a full redraw, and the picture is still red, so drawing alone does not read the
    // file again.
    EXPECT_TRUE(Near(Port().pixel(centre.h, centre.v), kRed)) << "kept while not rotated";

    handler.GetFileList()->Changed(kImageRotated, image);
    // The port is read without forcing a redraw, so blue can appear only if the broadcast itself
    // made the strip draw the cell.
    EXPECT_TRUE(Near(QDPortToQImage(window->GetMacWindow()).pixel(centre.h, centre.v), kBlue))
        << "drawn again at once";
}

// ---- Cells ----------------------------------------------------------------------------------

TEST_F(Thumbnails, FramesMarkStaticAndSelectedImages)
{
    Add("IMG_0001.JPG", kGrey);
    TImageFileObject* group = Add("IMG_0002.JPG", kGrey);
    TImageFileObject* selected = Add("IMG_0003.JPG", kGrey);
    group->MarkAsStaticImage(1);
    selected->MarkAsSelectedImage(true);
    Open();
    const QImage port = Port();
    // Green 128 is the same as in kGrey; the frame is told apart from the picture by red, 82
    // against 128, and by blue, 255 against 128.
    const Rgb kSelectedFrame { 82, 128, 255 };
    struct Case {
        long number;
        Rgb edge, inner; // at the left edge and one pixel in
    };
    const Case cases[] = {
        { 1, kGrey, kGrey },
        { 2, kGreen, kGrey },
        { 3, kSelectedFrame, kSelectedFrame },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Three neighbouring pixels are read from the left edge inwards. They show a one-pixel
        // frame for the static image, a two-pixel frame for the selected one and none for the
        // plain one; the third pixel is picture in all cases.
        const CLongPoint_AC edge = InWindow(Picture(c.number), 0, 20);
        EXPECT_TRUE(Near(port.pixel(edge.h, edge.v), c.edge, 12));
        EXPECT_TRUE(Near(port.pixel(edge.h + 1, edge.v), c.inner, 12));
        EXPECT_TRUE(Near(port.pixel(edge.h + 2, edge.v), kGrey, 12));
    }
}

// The four files differ in one thing each: 001 has nothing recorded, 002 is named as the yearbook
// photo, 003 and 004 have the same order file but are added under different settings of
// autoMarkOrderedImages.
TEST_F(Thumbnails, SchoolImagesArriveAsTheYearbookPhotoAndOrderedAsTheirCustomersFilesSay)
{
    tInputPrefs* input = getMyInputPrefs();
    tCustomerOrderPref* orders = getMyCustomerOrderPrefs();
    // Both preference records are copied whole and written back at the end, since this test
    // changes them beyond what SetUp pins.
    const tInputPrefs savedInput = *input;
    const tCustomerOrderPref savedOrders = *orders;
    input->enableCustomerOrderMode = 1;
    tPrintPackage package {};
    ASSERT_TRUE(writePackage(&package, 1, true));
    handler.SetCurrentFile(filetest::ItemSpec(sitting, "12_002.JPG"));
    ASSERT_EQ(setYearbookPhotoFileName(filetest::ItemSpec(sitting, "12_002.JPG"), CStr255_AC("12_002.JPG")), noErr);
    tStudentOrderStruct order[kStudentOrderSlots];
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { static_cast<SInt16>(i + 1), static_cast<SInt16>(i == 0 ? 2 : 0) };
    // The order files must exist before the images are added, because the marks are decided on
    // arrival.
    for (const char* name : { "12_003.JPG", "12_004.JPG" })
        writeStudentOrderFile(filetest::ItemSpec(sitting, name), order);

    orders->autoMarkOrderedImages = 1;
    Add("12_001.JPG");
    Add("12_002.JPG");
    Add("12_003.JPG");
    // Image 004 has an order file too but stays unmarked, which shows that the setting is
    // consulted as each image is added and not when the strip draws.
    orders->autoMarkOrderedImages = 0;
    Add("12_004.JPG");
    std::vector<bool> special, marked;
    for (long n = 1; n <= 4; ++n) {
        special.push_back(handler.GetFileList()->GetImage(n)->IsSpecialImage());
        marked.push_back(handler.GetFileList()->GetImage(n)->IsImageMarked());
    }
    EXPECT_EQ(special, (std::vector<bool> { false, true, false, false }));
    EXPECT_EQ(marked, (std::vector<bool> { false, false, true, false }));

    Open();
    strip->DrawThumbNails();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    // The yearbook photo has a blue frame and the plain image none. Two pixels in, both show the
    // grey picture, so the blue frame is at most two pixels wide.
    for (long n : { 1, 2 }) {
        SCOPED_TRACE(n);
        const CLongPoint_AC edge = InWindow(Picture(n), 0, 20);
        EXPECT_TRUE(Near(surface.pixel(edge.h, edge.v), n == 2 ? kBlue : kGrey, 12));
        EXPECT_TRUE(Near(surface.pixel(edge.h + 2, edge.v), kGrey, 12));
    }
    *input = savedInput;
    *orders = savedOrders;
}

TEST_F(Thumbnails, ALongNameIsShortenedInTheMiddleAndExtensionsCanBeHidden)
{
    getMyPreviewPrefs()->showFileNameUnderThumbnail = 1;
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.jpg"; // 40 characters
    Add(longName);
    Add("a.b.jpg");
    Add("ab");
    Open();
    auto fileText = [&](long number) {
        CStr255_AC text;
        dynamic_cast<TStaticText*>(strip->GetCell(number)->FindSubView(MakeOSType("file")))->GetText(text);
        return std::string(text.Bytes());
    };
    // The shortened name has the form head, ellipsis, tail, with as many characters before the
    // ellipsis as after it. With 4 kept on each side it would read ABCD, the ellipsis and .jpg.
    const std::string shortened = fileText(1);
    // C9 is the ellipsis in the Mac Roman character set, a single byte, so it can be searched for
    // as one char.
    const std::size_t ellipsis = shortened.find('\xC9');
    ASSERT_NE(ellipsis, std::string::npos) << shortened;
    const std::size_t keep = ellipsis;
    ASSERT_GT(keep, 0u);
    EXPECT_EQ(shortened, longName.substr(0, keep) + '\xC9' + longName.substr(longName.size() - keep));
    // The longest such form narrower than the 56-pixel field, in font 3 at 9.
    ASSERT_TRUE(strip->GetCell(1)->Focus());
    // StringWidth measures in the current port's font, so the port is focused and set to the
    // label's font before the two widths are compared with the field.
    TextFont(3);
    TextSize(9);
    TextFace(0);
    EXPECT_LT(StringWidth(CStr255_AC::FromBytes(shortened)), 56);
    // One more character on each side must reach 56 pixels or more; together with the check before
    // it this proves that no longer symmetric form would have fitted.
    const std::string longer = longName.substr(0, keep + 1) + '\xC9' + longName.substr(longName.size() - keep - 1);
    EXPECT_GE(StringWidth(CStr255_AC::FromBytes(longer)), 56);

    EXPECT_EQ(fileText(2), "a.b.jpg");
    getMyPreviewPrefs()->hideExtension = 1;
    // The labels are filled when a page is loaded, so the changed preference shows only after
    // reloading. Only the last extension is removed, a.b.jpg becoming a.b, and a name without a
    // dot stays as it is.
    strip->LoadPage(0);
    EXPECT_EQ(fileText(2), "a.b");
    EXPECT_EQ(fileText(3), "ab");
}

// ---- Mouse and window -------------------------------------------------------------------------

// A quick click shows the image once, the drop (1343) before it; its
// release shows it no more.
TEST_F(Thumbnails, AQuickClickShowsTheImageOnceAfterTheDrop)
{
    AddImages(3);
    Open();
    TImageFileObject* image = handler.GetFileList()->GetImage(2);
    TThumbNailView* picture = Picture(2);
    struct Case {
        UInt32 releaseTick;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        // Released at the first look at the clock: the wait for a drag also
        // ends on the real clock, so a later release could come after it on
        // a busy machine.
        { 1, { { 1343, nullptr }, { 1324, image } } },
        { 40, {} }, // still down after 10 ticks: a drag, which the strip does not start yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releaseTick);
        recorder.calls.clear();
        const CLongPoint_AC local(20, 20);
        // The event and the scripted mouse work in global coordinates while DoMouseCommand takes a
        // point in the view; both are derived from the same local point so that they agree and no
        // movement is seen.
        const Point global = picture->LocalToGlobal(local);
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(global, c.releaseTick));
        TToolboxEvent event;
        event.fEventRecord.what = mouseDown;
        event.fEventRecord.where = global;
        CLongPoint_AC where = local;
        picture->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        EXPECT_EQ(recorder.calls, c.calls);
        // The pressed cell is remembered in both cases, even when holding the button causes no
        // broadcast.
        EXPECT_EQ(window->GetMouseDownIdentifier(), 2);
        EXPECT_EQ(strip->GetCell(2)->FindAdorner(MakeOSType("frme")), nullptr);
    }
}

TEST_F(Thumbnails, TheMarkBoxMarksAndUnmarksItsImage)
{
    AddImages(2);
    Open();
    TImageFileObject* image = handler.GetFileList()->GetImage(2);
    auto* box = dynamic_cast<TCheckBox*>(strip->GetCell(2)->FindSubView(MakeOSType("mark")));
    ASSERT_NE(box, nullptr);
    for (bool on : { true, false }) {
        recorder.calls.clear();
        // The box gets its new state first and the hit is sent afterwards, the order in which a
        // real click would leave things. Setting the state alone is not what marks the image; the
        // hit passes through the cell's event handling.
        box->SetState(on, false);
        box->DoEvent(mCheckBoxHit, box, nullptr);
        EXPECT_EQ(image->IsImageMarked(), on);
        EXPECT_EQ(recorder.calls, (std::vector<Call> { { 1341, image } }));
    }
    EXPECT_FALSE(handler.GetFileList()->GetImage(1)->IsImageMarked());
}

TEST_F(Thumbnails, PopupItemsOpenTheFullScreenAndTheOneToOnePreviewOfTheirImage)
{
    Add("IMG_0001.JPG");
    // This image is written by hand because Add makes pictures of only 24 by 16, and item 21 can
    // be told from the full-size items only if the file is larger than the smaller preview.
    vorltest::WriteFileBytes(sitting + "/IMG_0002.JPG", SolidJPEG(640, 480, kGrey));
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(filetest::ItemSpec(sitting, "IMG_0002.JPG")), noErr);
    ASSERT_TRUE(handler.AddToList(file));
    Open();
    TView* cell = strip->GetCell(2);
    auto* popup = dynamic_cast<TPopup*>(cell->FindSubView(kThumbNailPopupID));
    ASSERT_NE(popup, nullptr);
    // The chroma-key zooms, side by side and the cropping marks are the
    // preview views' only; the title and separators are never chosen.
    for (short item : { 1, 2, 23, 24, 26, 27, 29, 30 })
        EXPECT_FALSE(popup->IsItemEnabled(item)) << item;
    for (short item : { 3, 5, 7, 8, 9, 10, 12, 13, 15, 17, 18, 19, 21, 22, 25, 31, 33, 35, 37, 39, 40 })
        EXPECT_TRUE(popup->IsItemEnabled(item)) << item;

    // The width of the picture each item shows: the file's for the
    // high-resolution and the 1:1 preview, the smaller preview's for item 21.
    struct Case {
        short item;
        bool fullSize;
    };
    const Case cases[] = { { 21, false }, { 22, true }, { 25, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Starts at 0 for every item, so a preview that never opens, or has no picture view, fails
        // the width checks instead of passing with the previous item's width.
        int shownWidth = 0;
        // Takes the operator's place: it is called with the posed window, measures the picture's
        // offscreen port and answers with the OK button so that the modal loop ends. It refers to
        // shownWidth, so it is removed again before that variable goes out of scope.
        SetModalResponder([&](TWindow* posed) -> IDType {
            if (auto* view = dynamic_cast<TOffscreenPicture*>(posed->FindSubView(MakeOSType("view")))) {
                Rect bounds;
                GetPortBounds(view->GetOffscreen(), &bounds);
                shownWidth = bounds.right - bounds.left;
            }
            return MakeOSType("ok  ");
        });
        popup->SetCurrentItem(c.item, false);
        popup->DoEvent(mPopupHit, popup, nullptr);
        SetModalResponder(nullptr);
        if (c.fullSize) {
            EXPECT_EQ(shownWidth, 640);
        } else {
            EXPECT_GT(shownWidth, 0);
            EXPECT_LT(shownWidth, 640);
        }
        // The popup returns to its title after each choice, whichever item was taken.
        EXPECT_EQ(popup->GetCurrentItem(), 1);
    }
}

TEST_F(Thumbnails, TheCellPopupMovesTurnsAndRemovesItsImage)
{
    AddImages(5);
    Open();
    TApplication app; // the removals run after the popup has closed
    // Kept as a pointer because the image changes its place during the test: it is number 2 now
    // and number 1 after the move to the top, which is why the later steps use the popup of cell
    // 1.
    TImageFileObject* second = handler.GetFileList()->GetImage(2);
    auto popupOf = [this](long n) { return dynamic_cast<TPopup*>(strip->GetCell(n)->FindSubView(kThumbNailPopupID)); };
    std::string why;

    ASSERT_TRUE(vorltest::ChoosePopupItem(popupOf(2), kPopupMoveToTop, &why)) << why;
    EXPECT_EQ(handler.GetFileList()->GetImage(1), second);
    EXPECT_EQ(recorder.Count(1073), 1);

    // A turn is the picture's: the image's stored rotation.
    ASSERT_TRUE(vorltest::ChoosePopupItem(popupOf(1), kPopupRotate90, &why)) << why;
    EXPECT_EQ(second->GetRotation(), 90);

    ASSERT_TRUE(vorltest::ChoosePopupItem(popupOf(1), 31, &why)) << why; // "Remove from List"
    // Choosing the item only posts the removal; the list changes when the posted commands run.
    // After that `second` is used merely as an address to look up, and index 0 means it is not in
    // the list.
    app.RunPostedCommands();
    EXPECT_EQ(handler.GetFileList()->IndexOfImage(second), 0);
    EXPECT_EQ(handler.GetNumberOfFiles(), 4);
    EXPECT_EQ(Shown(), Range(1, 4));
    // The image leaves the list but its file stays on disk; IMG_1002.JPG is the image that was
    // second at the start.
    EXPECT_TRUE(filetest::Exists(sitting + "/IMG_1002.JPG"));

    // On the window's surface the strip is one cell shorter.
    strip->DrawThumbNails();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    const CLongPoint_AC fourth = InWindow(Picture(4), 20, 25);
    // There is no fifth cell to ask for its place, so the point is reckoned one cell width to the
    // right of the fourth, where a leftover drawing would still show grey.
    const CLongPoint_AC fifth(fourth.h + kCell, fourth.v);
    EXPECT_TRUE(Near(surface.pixel(fourth.h, fourth.v), kGrey));
    EXPECT_FALSE(Near(surface.pixel(fifth.h, fifth.v), kGrey));
    // The cells' hover helps belong to this application: the window goes first.
    window->Close();
    window = nullptr;
}

TEST_F(Thumbnails, CommandPeriodWhileDrawingAsksAndStopHidesTheCellsNotYetDrawn)
{
    for (short answer : { 1, 2 }) {
        SCOPED_TRACE(answer);
        AddImages(4);
        Open();
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(answer);
        // The key is posted before the drawing starts, so it is already waiting when
        // DrawThumbNails looks for it. As the first cell stays shown even after Stop, that look
        // comes once one cell has been drawn.
        EventRecord key {};
        key.what = keyDown;
        // A key event's message holds the character in its lowest byte and the key code in the
        // byte above it.
        key.message = '.' | (kVK_ANSI_Period << 8);
        key.modifiers = cmdKey;
        PostEventRecord(key);
        strip->DrawThumbNails();
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1036);
        // Answer 1 stops: only the first cell stays visible. Answer 2 goes on, and all four are
        // shown.
        for (long n = 1; n <= 4; ++n)
            EXPECT_EQ(Picture(n)->IsShown(), answer != 1 || n == 1) << n;
        window->Close();
        window = nullptr;
        handler.ClearFileList();
    }
}

TEST_F(Thumbnails, TheGridCoversTheScreenAndHidesThePagingButtonsOneRowRestoresTheStrip)
{
    AddImages(20);
    Open();
    const long perRow = strip->GetPerPage();
    // The final checks expect cell 2 beside cell 1, which needs a row that holds more than one
    // cell.
    ASSERT_GT(perRow, 1);
    const IDType buttons[] = { MakeOSType("frst"), MakeOSType("prev"), MakeOSType("next"), MakeOSType("last"),
                               MakeOSType("adfl") };

    strip->ResetThumbnailView(true);
    EXPECT_TRUE(strip->IsMultiRow());
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(1, 13, 1278, 1024));
    for (IDType id : buttons)
        EXPECT_FALSE(window->FindSubView(id)->IsShown());

    strip->ResetThumbnailView(false);
    EXPECT_FALSE(strip->IsMultiRow());
    // Going back to one row gives a height of 86, not the 84 that a newly opened window has in the
    // layout test below.
    EXPECT_EQ(window->GetFrame().Height(), 106 - 20);
    EXPECT_EQ(strip->GetFrame().top, 0);
    EXPECT_EQ(strip->GetFrame().bottom, 106 - 20);
    for (IDType id : buttons)
        EXPECT_TRUE(window->FindSubView(id)->IsShown());
    // Cell 2 is again one cell width to the right in the top row, so the cells themselves have
    // been laid out anew and not just the window resized.
    EXPECT_EQ(strip->GetCell(2)->GetFrame().left, kCell);
    EXPECT_EQ(strip->GetCell(2)->GetFrame().top, 2);
}

TEST_F(Thumbnails, TheWindowLaysOutWholeCellsAndABroadcastAfterItWasFreedIsHarmless)
{
    AddImages(3);
    Open();
    // 1280 wide: (1280 - 100) / 58 = 20 cells, 120 pixels left over.
    EXPECT_EQ(window->GetFrame().Width(), 1279);
    // 1179 / 58 gives 20 whole cells, so the strip is 1160 pixels wide.
    const long fit = (1279 - 100) / kCell;
    EXPECT_EQ(strip->GetFrame().Width(), fit * kCell);
    const CLongRect_AC cont = window->FindSubView(MakeOSType("cont"))->GetFrame();
    const long rest = 1279 - fit * kCell;
    // With 119 pixels left over, half of them rounded down is 59, so the right edge is at 1160 +
    // 59 + 6 = 1225; the two separators are then placed relative to this view.
    EXPECT_EQ(cont.right, fit * kCell + rest / 2 + 6);
    EXPECT_EQ(window->FindSubView(MakeOSType("sep1"))->GetFrame().left, cont.left - 2);
    EXPECT_EQ(window->FindSubView(MakeOSType("sep2"))->GetFrame().left, cont.right - 5);
    EXPECT_EQ(window->GetFrame().Height(), 106 - 22);
    EXPECT_EQ(strip->GetBehaviors().size(), 3u);

    TImageFileObject* image = handler.GetFileList()->GetImage(1);
    window->Close();
    window = nullptr;
    // The list outlives the strip, so the strip must have withdrawn from the list's dependents
    // when it was freed; otherwise each of these broadcasts would call into a deleted view.
    // Reaching the end is the whole check.
    for (long code : { kImageInserted, kImageRemovedAndFreed, kImageMarkOrTagChanged, kImageRotated })
        handler.GetFileList()->Changed(code, image);
    SUCCEED();
}

// ---- On screen -----------------------------------------------------------------------------

TEST_F(Thumbnails, ThreeSolidImagesShowTheirColoursAndNumbersTheMarkedOneInRed)
{
    Add("IMG_0001.JPG", kRed);
    // Marked before the window opens, so the red number has to come from filling the cell and not
    // from a mark broadcast.
    Add("IMG_0002.JPG", kGreen)->MarkImage(true);
    Add("IMG_0003.JPG", kBlue);
    Open();
    strip->DrawThumbNails();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    ASSERT_FALSE(surface.isNull());
    const Rgb colours[] = { kRed, kGreen, kBlue };
    for (long n = 1; n <= 3; ++n) {
        const CLongPoint_AC centre = InWindow(Picture(n), 20, 25);
        EXPECT_TRUE(Near(surface.pixel(centre.h, centre.v), colours[n - 1])) << n;
    }
    // The numbers are widgets on the surface: taken with them.
    const QImage shot = window->GetSurface()->grab().toImage();
    // Written for looking at by eye; no check reads the file.
    shot.save(QString::fromStdString(filetest::Scratch("Shot") + "/thumbnails.png"));
    for (long n = 1; n <= 3; ++n) {
        auto* number = dynamic_cast<TStaticText*>(strip->GetCell(n)->FindSubView(MakeOSType("imag")));
        CStr255_AC text;
        number->GetText(text);
        EXPECT_EQ(text.ToUtf8(), std::to_string(n));
        // The label's darkest pixels are its text: red for the marked image.
        const CLongRect_AC frame = number->GetFrameInWindow();
        // Smoothed text has many in-between pixels, so only clear ones are counted: strong red
        // with little green and blue, or all three channels low. Background and soft edges count
        // as neither, and more than 3 clear pixels are asked for so that a stray one does not pass
        // as text.
        int red = 0, dark = 0;
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90)
                    ++red;
                else if (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90)
                    ++dark;
            }
        if (n == 2) {
            EXPECT_GT(red, 3) << n;
            EXPECT_EQ(dark, 0) << n;
        } else {
            EXPECT_EQ(red, 0) << n;
            EXPECT_GT(dark, 3) << n;
        }
    }
}

// ---- The image dragger ----------------------------------------------------------------------

class RecordingPreview : public TPreviewImage {
public:
    // The overrides only record and do not call the base class, so the steps list is the exact
    // order in which the dragger calls the preview.
    void SetDragging(bool on) override { steps.push_back(on ? "drag on" : "drag off"); }
    void OffsetRect(CPoint_AC by) override
    {
        steps.push_back("offset " + std::to_string(by.h) + "," + std::to_string(by.v));
    }
    std::vector<std::string> steps;
};

TEST(ImageDragger, DraggingMovesThePreviewByEachStepBetweenTurningDraggingOnAndOff)
{
    vorltest::EnsureQtApplication();
    TWindow window;
    // The window's origin at (100, 100) makes the global point (110, 110) the local point (10,
    // 10), the one the dragger is started with below.
    window.SetFrame(CLongRect_AC(100, 100, 300, 300), false);
    auto* preview = new RecordingPreview;
    preview->SetFrame(CLongRect_AC(0, 0, 200, 200), false);
    window.AddSubView(preview);
    // Down at (10, 10); at (15, 13) from tick 3; at (12, 20) from tick 5; up at tick 7.
    vorltest::ScriptedInput input([](UInt32 tick) {
        // The script depends on the tick alone, so the dragger may poll the mouse as often as it
        // likes; polls that find no movement must not add steps.
        vorltest::MouseState state;
        state.down = tick < 7;
        state.where = tick < 3 ? vorltest::GlobalPoint(110, 110)
            : tick < 5         ? vorltest::GlobalPoint(115, 113)
                               : vorltest::GlobalPoint(112, 120);
        return state;
    });
    TImageDragger dragger(preview, CLongPoint_AC(10, 10));
    dragger.DoIt();
    // Each offset is measured from the previous position, not from the start: (115, 113) - (110,
    // 110) is 5,3 and (112, 120) - (115, 113) is -3,7. Releasing the button ends the loop and
    // turns dragging off last.
    EXPECT_EQ(preview->steps,
              (std::vector<std::string> { "drag on", "offset 5,3", "offset -3,7", "drag off" }));
}

} // namespace
