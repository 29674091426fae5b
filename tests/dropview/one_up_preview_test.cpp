// The one-up preview of mode 4: its resolution value and defaults, the
// settings each image keeps in its properties record, shifting and zooming
// by keys, mouse and buttons, the composed picture with its graphic, the
// colour from the unadjusted copy, the tool window's values and the
// shift-and-zoom window.

#include "DropNodeFixture.h"

#include "dropview/TDropView.h"
#include "dropview/TOneUpPreviewImage.h"
#include "dropview/TShiftAndZoomWindow.h"
#include "foundation/AppFolders.h"
#include "foundation/HoldButtons.h"
#include "preview/PreviewEditTools.h"

#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include <QImage>

#include <algorithm>
#include <filesystem>

using namespace droptest;

namespace {

// The identifier under which the mode 4 view resource holds the preview; SetUp looks the view up
// by it.
constexpr IDType kOneUpID = MakeOSType("cpic");

// Puts the character code in the low byte of the message and leaves the other fields zero, so the
// key arrives without modifiers.
TToolboxEvent KeyEvent(unsigned char character)
{
    EventRecord record {};
    record.what = keyDown;
    record.message = UInt32(character);
    return TToolboxEvent(record);
}

// The classic event record has no field for a click count, so the count is set on the wrapping
// event after it is built.
TToolboxEvent Click(short clicks, UInt16 modifiers = 0)
{
    EventRecord record {};
    record.what = mouseDown;
    record.modifiers = modifiers;
    TToolboxEvent event(record);
    event.fClickCount = clicks;
    return event;
}

// Masks off the top byte so that comparisons look at red, green and blue and ignore whatever the
// world keeps as alpha.
UInt32 Rgb(GWorldPtr world, int x, int y) { return imagingtest::Pixel(world, x, y) & 0xFFFFFF; }

// A click in the middle of a drawn control, through the window's surface.
void ClickDrawn(TView* control)
{
    // A fatal assertion in a helper returns from the helper alone, so after a missing control the
    // calling test still runs on to its own expectations.
    ASSERT_NE(control, nullptr);
    // The extent is in the control's own coordinates and has to be converted before its middle can
    // serve as a point in the window.
    CLongRect_AC box = control->GetExtent();
    control->LocalToWindow(box);
    vorltest::ClickInWindow(control->GetWindow(), CLongPoint_AC((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    // Whatever the click posted must run here, or the caller would check the view before the click
    // has had its effect.
    gApplication->RunPostedCommands();
}

// Answers a mid-grey preview, whose colour the adjustments can move.
class GreyHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetPreviewImage() override
    {
        // A Rect lists top, left, bottom, right, so this is 720 wide and 540 high, matching the
        // loops below.
        Rect bounds { 0, 0, 540, 720 };
        GWorldPtr world = myNewGWorld(&bounds);
        for (int y = 0; y < 540; ++y)
            for (int x = 0; x < 720; ++x)
                imagingtest::SetPixel(world, x, y, 0xFF808080u);
        return world;
    }
};

// Runs each test on a 400 x 300 one-up view in an open mode 4 window. Tests call SquareCrop before
// Show, because an image without a record takes its cropping from the preferences when it is
// shown; Stored then reads back from the image's file what the view has written there.
class OneUpTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fApp = std::make_unique<TApplication>();
        getMyInputPrefs()->autoLoadImageProperties = 1;
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        // The last chosen category and name are global and a new one-up view starts with them, so
        // they are cleared before the view is created; otherwise one test's graphic could appear
        // in the next.
        gMyCategory = CStr255_AC();
        gMyName = CStr255_AC();
        // A picture of DPI value 100 unless a test says otherwise.
        fHandler.width = 720;
        fHandler.height = 540;
        InMode(4);
        fWindow->SetFrame(CLongRect_AC(10, 40, 410, 340), false);
        fWindow->Open();
        TView* main = DoCreateViews(nullptr, fWindow.get(), kMode4ViewResource);
        ASSERT_NE(main, nullptr);
        // The cast turns a view of another class into null, which the assertion below reports
        // before a test can use it.
        fView = dynamic_cast<TOneUpPreviewImage*>(main->FindSubView(kOneUpID));
        ASSERT_NE(fView, nullptr);
        // With the same 4:3 proportions as the 720 x 540 picture, a square print area becomes 300
        // x 300 here, with a margin of 50 on either side. The pixel positions in the drawing tests
        // depend on this frame.
        fView->SetFrame(CLongRect_AC(0, 0, 400, 300), false);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        // Closes tool windows and shift-and-zoom windows a test left open, while the view and the
        // application they may refer to still exist. The fixture's own window is skipped because
        // it is destroyed just below.
        for (TWindow* window : GetWindowList())
            if (window != fWindow.get() && window->IsShown())
                window->Close();
        // The window goes before the application, the reverse of the order in SetUp.
        fWindow.reset();
        fApp.reset();
        // Harmless for tests that never made a graphic, since the saved value was taken from this
        // same global when the fixture was constructed.
        gOverlayFilesFSSpec = fSavedGraphics;
        gMyCategory = CStr255_AC();
        gMyName = CStr255_AC();
        DropNodeTest::TearDown();
    }

    // Returns the image so that a test can change its rotation or file size, or read its record
    // later.
    TImageFileObject* Show(const std::string& name)
    {
        TImageFileObject* image = NewImage(name);
        fView->PreviewImage(image, false);
        return image;
    }
    // Reads the record from the file rather than from the view, so it proves what was really
    // saved. The check is non-fatal because a fatal one cannot be used in a function that returns
    // a value; if loading fails, the zeroed fields are returned.
    static tImageProperties Stored(TImageFileObject* image)
    {
        tImageProperties props;
        std::memset(&props, 0, sizeof props);
        EXPECT_TRUE(loadPropertiesFromFile(image->GetFile(), &props));
        return props;
    }
    // A square print area: the middle 540 x 540 of a 720 x 540 picture.
    void SquareCrop()
    {
        // Mode 6 goes with the two ratios: at 1:1 the full height of 540 gives a width of 540,
        // which leaves (720 - 540) / 2 = 90 columns uncut on either side.
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        prefs->croppingMode = 6;
        prefs->HRatio = 1;
        prefs->VRatio = 1;
        prefs->cropWhere = 1;
    }
    // The graphics folder with the graphic `name` of `category`: a 60 x 60
    // picture, white but for a magenta square in its middle.
    void MakeGraphic(const std::string& category, const std::string& name)
    {
        // Kept so that TearDown can point the global back at the folder it named before.
        fSavedGraphics = gOverlayFilesFSSpec;
        const std::string folder = filetest::Scratch("Graphics");
        std::filesystem::create_directories(folder + "/" + category);
        QImage image(60, 60, QImage::Format_ARGB32);
        // Alpha 0 outside the square is what lets the picture show through; only pixels 20 to 39
        // in each direction are made opaque.
        image.fill(qRgba(0, 0, 0, 0));
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                image.setPixel(x, y, qRgb(255, 0, 255));
        // The format is named explicitly because the file name carries no suffix from which Qt
        // could tell it.
        ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + category + "/" + name), "PNG"));
        gOverlayFilesFSSpec = filetest::FolderSpec(folder);
    }
    // Counts exact matches among the recorded alerts, so a test can tell a message given once from
    // one repeated.
    std::size_t Said(const std::string& text) const
    {
        const auto messages = fAlerts.Messages();
        return std::size_t(std::count(messages.begin(), messages.end(), text));
    }
    TWindow* ShiftAndZoomWindow() { return FindWindowWithIdentifier(kShiftAndZoomWindowID); }
    // Packs the four characters with the first in the highest byte, so "zoom" becomes 0x7A6F6F6D.
    // Four characters are read whatever the text's length, so shorter names are padded with
    // spaces, as in "up  ". A null window gives null.
    static TView* In(TWindow* window, const char* id)
    {
        const IDType identifier = IDType(UInt8(id[0])) << 24 | IDType(UInt8(id[1])) << 16 | IDType(UInt8(id[2])) << 8
            | IDType(UInt8(id[3]));
        return window ? window->FindSubView(identifier) : nullptr;
    }
    static std::string TextOf(TWindow* window, const char* id)
    {
        auto* text = dynamic_cast<TStaticText*>(In(window, id));
        if (!text)
            return "<none>";
        CStr255_AC value;
        text->GetText(value);
        return value.ToUtf8();
    }

    std::unique_ptr<TApplication> fApp;
    // Found among the window's views and not owned here; it must not be used once TearDown has let
    // go of the window.
    TOneUpPreviewImage* fView { nullptr };
    FSSpec fSavedGraphics = gOverlayFilesFSSpec;
};

// ---- Resolution and defaults ----------------------------------------------------------------------

TEST(OneUpValues, TheDPIValueDividesTheWidthBy720WhenWideAndBy576Otherwise)
{
    // The result is 100 times the width over 720 or 576, cut to a whole number: 1080 / 576 gives
    // 187.5 and so 187. A square picture counts as not wide, so 1000 x 1000 is divided by 576 and
    // gives 173. An empty rectangle gives 0.
    struct Case {
        short width, height, dpi;
    } cases[] = { { 1440, 1080, 200 }, { 1080, 1440, 187 }, { 1000, 1000, 173 }, { 720, 540, 100 }, { 0, 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(getDPIFromImageRect(CRect_AC(0, 0, c.width, c.height)), c.dpi) << c.width << " x " << c.height;
}

TEST(OneUpValues, DefaultsComeFromTheOperationsPreferencesAndTheRotationFromTheInputs)
{
    // This test runs without the fixture, so it keeps copies of both global preference records and
    // puts them back at the end. The checks in between are non-fatal, so the restoring lines are
    // reached even when one fails.
    const tPreviewPrefStruct savedPreview = *getMyPreviewPrefs();
    const tInputPrefs savedInput = *getMyInputPrefs();
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    prefs->croppingMode = 6;
    prefs->HRatio = 4;
    prefs->VRatio = 5;
    prefs->cropWhere = 2;
    // A Point lists v before h, so this offset is 5 down and 7 across.
    prefs->previewImageOffset = Point { 5, 7 };
    prefs->previewImageZoom = 9;
    prefs->colorAdjustInfo = myImageColorAdjustInfo { 1, 2, 3, 4, 5, 6 };
    struct Case {
        SInt16 orientation;
        float rotation;
    } cases[] = { { 1, 270 }, { 2, 90 }, { 4, 180 }, { 3, 0 }, { 0, 0 } };
    for (const Case& c : cases) {
        getMyInputPrefs()->rotation = c.orientation;
        tImageProperties props;
        // Filling the record with a non-zero pattern makes untouched fields recognisable: a
        // two-byte field nobody wrote still reads 0x1111.
        std::memset(&props, 0x11, sizeof props);
        getDefaultPropsAndRotation(&props);
        EXPECT_EQ(props.rotation, c.rotation) << c.orientation;
        EXPECT_EQ(props.croppingMode, 6);
        EXPECT_EQ(props.hRatio, 4.0f);
        EXPECT_EQ(props.vRatio, 5.0f);
        EXPECT_EQ(props.cropWhere, 2);
        EXPECT_EQ(props.offset.v, 5);
        EXPECT_EQ(props.offset.h, 7);
        EXPECT_EQ(props.zoom, 9);
        EXPECT_EQ(props.colorAdjust, (myImageColorAdjustInfo { 1, 2, 3, 4, 5, 6 }));
        // Nothing else is touched.
        EXPECT_EQ(props.imageSize.h, 0x1111);
        EXPECT_EQ(props.reserved[0], 0x11);
    }
    *getMyPreviewPrefs() = savedPreview;
    *getMyInputPrefs() = savedInput;
}

// ---- Showing images -------------------------------------------------------------------------------

TEST_F(OneUpTest, AnImageWithARecordComesBackAsItWasLeft)
{
    TImageFileObject* image = NewImage("Kept.jpg");
    tImageProperties props;
    std::memset(&props, 0, sizeof props);
    // Vertical comes first in a Point but second in CPoint_AC, hence the (11, -6) expected from
    // the view below.
    props.offset = Point { -6, 11 };
    props.zoom = 8;
    props.croppingMode = 6;
    props.hRatio = 2;
    props.vRatio = 3;
    props.cropWhere = 3;
    savePropertiesToFile(image->GetFile(), &props);

    fView->PreviewImage(image, false);
    EXPECT_EQ(fView->fShift, CPoint_AC(11, -6));
    EXPECT_EQ(fView->fZoom, 8);
    EXPECT_EQ(fView->GetCroppingMode(), 6);
    EXPECT_EQ(fView->GetHRatio(), 2.0);
    EXPECT_EQ(fView->GetVRatio(), 3.0);
    EXPECT_EQ(fView->GetCropWhere(), 3);
}

TEST_F(OneUpTest, AnImageWithoutARecordTakesTheDefaultsScaledToItsResolution)
{
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    prefs->previewImageOffset = Point { 5, 7 };
    prefs->previewImageZoom = 4;
    fHandler.width = 1440; // DPI value 200
    fHandler.height = 1080;
    // Offset and zoom are multiplied by the picture's value over the stored one and cut to whole
    // numbers. From 100 to 200 they double; from 300 to 200 the offset 7 becomes 4.67 and so 4,
    // and the zoom 4 becomes 2.67 and so 2. A stored value of 0 means no scaling.
    struct Case {
        SInt16 imageDPI;
        CPoint_AC shift;
        short zoom;
    } cases[] = { { 100, CPoint_AC(14, 10), 8 }, { 0, CPoint_AC(7, 5), 4 }, { 200, CPoint_AC(7, 5), 4 },
                  { 300, CPoint_AC(4, 3), 2 } };
    int n = 0;
    for (const Case& c : cases) {
        prefs->imageDPI = c.imageDPI;
        // Each case needs a file of its own: showing the next image writes a record for the one
        // before, and an image with a record no longer takes the defaults.
        Show("Default" + std::to_string(++n) + ".jpg");
        EXPECT_EQ(fView->fShift, c.shift) << c.imageDPI;
        EXPECT_EQ(fView->fZoom, c.zoom) << c.imageDPI;
    }
}

TEST_F(OneUpTest, ShowingAnotherImageWritesTheRecordOfTheOneBefore)
{
    SquareCrop();
    TImageFileObject* first = Show("First.jpg");
    // Changed after the image is shown, so the rotation expected below must be taken from the
    // image at the time of saving.
    first->SetRotation(90);
    fView->fShift = CPoint_AC(7, 5);
    fView->fZoom = 4;
    // Colour shown in the view is not the record's business.
    fView->RedrawImageWithNewColorSettings(myImageColorAdjustInfo { 10, 0, 0, 0, 0, 0 }, false);
    // Showing the second image is what triggers the saving of the first; nothing else here writes
    // the record.
    Show("Second.jpg");

    const tImageProperties props = Stored(first);
    EXPECT_EQ(props.offset.v, 5);
    EXPECT_EQ(props.offset.h, 7);
    EXPECT_EQ(props.zoom, 4);
    EXPECT_EQ(props.rotation, 90.0f);
    EXPECT_EQ(props.croppingMode, 6);
    EXPECT_EQ(props.hRatio, 1.0f);
    EXPECT_EQ(props.vRatio, 1.0f);
    EXPECT_EQ(props.cropWhere, 1);
    EXPECT_EQ(props.colorAdjust, myImageColorAdjustInfo {});
    EXPECT_EQ(props.imageSize.v, 540);
    EXPECT_EQ(props.imageSize.h, 720);
}

TEST_F(OneUpTest, WhileEditingANewImageLeavesTheShownOneAlone)
{
    TImageFileObject* shown = Show("Shown.jpg");
    // Editing pins the view to its image, so the request below must be ignored rather than saving
    // and replacing the shown one.
    fView->SetEditing(true);
    Show("Other.jpg");
    EXPECT_EQ(fView->GetImage(), shown);
    fView->SetEditing(false);
}

// ---- Moving and zooming ---------------------------------------------------------------------------

TEST_F(OneUpTest, KeysShiftByThreeScreenPixelsAndZoomByThreeScaledToThePicture)
{
    Show("Keys.jpg"); // DPI value 100: one step is truncate(3 x 100 / 72) = 4
    // Codes 28 to 31 are the classic Mac characters for the left, right, up and down arrows.
    struct Case {
        unsigned char key;
        CPoint_AC shift;
        short zoom;
    } cases[] = { { 29, CPoint_AC(4, 0), 0 }, { 28, CPoint_AC(-4, 0), 0 }, { 30, CPoint_AC(0, -4), 0 },
                  { 31, CPoint_AC(0, 4), 0 },  { '+', CPoint_AC(0, 0), 4 }, { '-', CPoint_AC(0, 0), -4 } };
    for (const Case& c : cases) {
        // Shift and zoom add up from key to key, so each case starts again from zero.
        fView->Reset();
        TToolboxEvent key = KeyEvent(c.key);
        fView->DoKeyEvent(&key);
        EXPECT_EQ(fView->fShift, c.shift) << int(c.key);
        EXPECT_EQ(fView->fZoom, c.zoom) << int(c.key);
    }
}

TEST_F(OneUpTest, WhileEditingADoubleClickZoomsAndAHeldPressDragsThePicture)
{
    Show("Mouse.jpg");
    fView->SetEditing(true);
    CLongPoint_AC where(100, 100);
    TToolboxEvent twice = Click(2);
    fView->DoMouseCommand(where, &twice, CPoint_AC());
    EXPECT_EQ(fView->fZoom, 4);
    TToolboxEvent optionTwice = Click(2, optionKey);
    // Each double click with the option key takes one step of 4 off the zoom, so two of them bring
    // it from 4 to -4.
    fView->DoMouseCommand(where, &optionTwice, CPoint_AC());
    fView->DoMouseCommand(where, &optionTwice, CPoint_AC());
    EXPECT_EQ(fView->fZoom, -4);

    // Held past the wait, then moved right by 36 and down by 18 screen pixels.
    const Point start = fView->LocalToGlobal(where);
    const int h = start.h, v = start.v;
    // The mouse stays put for 20 ticks, so the press counts as held before any movement, then
    // jumps and is released at tick 40. At 100 / 72 preview pixels to a screen pixel, 36 and 18
    // become the shift of 50 and 25 expected below.
    vorltest::ScriptedInput input([h, v](UInt32 tick) {
        vorltest::MouseState state;
        state.down = tick < 40;
        state.where = tick < 20 ? vorltest::GlobalPoint(h, v) : vorltest::GlobalPoint(h + 36, v + 18);
        return state;
    });
    TToolboxEvent once = Click(1);
    fView->DoMouseCommand(where, &once, CPoint_AC());
    gApplication->RunPostedCommands();
    EXPECT_EQ(fView->fShift, CPoint_AC(50, 25));
    EXPECT_FALSE(fView->IsDragging());
    fView->SetEditing(false);
}

TEST_F(OneUpTest, AShiftBeyondThePictureIsToldOncePerGestureAndDrawnEmpty)
{
    SquareCrop();
    Show("Far.jpg");
    // The print area normally shows columns 90 to 630 of the picture. Shifted by 833 it would show
    // -743 to -203, which lies wholly outside the picture.
    fView->OffsetRect(CPoint_AC(600, 0)); // 833 preview pixels: past the 720 of the picture
    EXPECT_EQ(Said(kShiftedTooFarMessage), 1u);
    GWorldPtr display = fView->GetDisplayOffscreen();
    ASSERT_NE(display, nullptr);
    // The second point lies in the margin left of the print area, which starts at 50, so equal
    // colours mean that no picture was drawn in the middle.
    EXPECT_EQ(Rgb(display, 200, 150), Rgb(display, 10, 150)); // the print area shows the ground

    // Key presses that keep it empty say nothing more.
    for (int i = 0; i < 5; ++i) {
        TToolboxEvent key = KeyEvent(29);
        fView->DoKeyEvent(&key);
    }
    EXPECT_EQ(Said(kShiftedTooFarMessage), 1u);

    // A drag says it at its end only, however many steps went too far.
    fView->Reset();
    // Each step of 100 screen pixels is 138 preview pixels, so the fifth, at 690, is the first to
    // empty the print area. The count stays at the 1 from before until the drag ends, and then
    // rises by one.
    fView->SetDragging(true);
    for (int i = 0; i < 10; ++i)
        fView->OffsetRect(CPoint_AC(100, 0));
    EXPECT_EQ(Said(kShiftedTooFarMessage), 1u);
    fView->SetDragging(false);
    EXPECT_EQ(Said(kShiftedTooFarMessage), 2u);
}

// ---- Drawing --------------------------------------------------------------------------------------

TEST_F(OneUpTest, ThePictureIsCutToThePrintAreaCentredOnGreyWithItsOutline)
{
    // Without a picture nothing is composed.
    EXPECT_EQ(fView->Prepare4Drawing(), nullptr);

    SquareCrop();
    Show("Square.jpg");
    GWorldPtr display = fView->Prepare4Drawing();
    ASSERT_NE(display, nullptr);
    // The print area is the square (50, 0)-(350, 300); the picture's halves
    // meet in its middle.
    EXPECT_EQ(Rgb(display, 10, 150), 0x808080u);
    EXPECT_EQ(Rgb(display, 390, 150), 0x808080u);
    // Display and picture differ by a factor of 540 / 300 = 1.8, so this point shows column 90 +
    // 50 x 1.8 = 180 and row 180, in the red upper left quarter.
    EXPECT_EQ(Rgb(display, 100, 100), 0xFF0000u);
    EXPECT_EQ(Rgb(display, 300, 100), 0x00FF00u);
    EXPECT_EQ(Rgb(display, 100, 200), 0x0000FFu);
    EXPECT_EQ(Rgb(display, 300, 200), 0xFFFF00u);
    // The right and bottom edges of the print area are exclusive, so its outline there falls on
    // 349 and 299.
    for (const auto& [x, y] : { std::pair { 50, 150 }, { 349, 150 }, { 200, 0 }, { 200, 299 } })
        EXPECT_EQ(Rgb(display, x, y), 0x000000u) << x << "," << y;

    // Shifted right by 90 preview pixels, the left half reaches past the
    // print area's middle.
    fView->fShift = CPoint_AC(90, 0);
    // Column 230 now shows 180 x 1.8 = 324, left of the picture's middle at 360. Without the shift
    // it would show 414, in the green quarter.
    EXPECT_EQ(Rgb(fView->Prepare4Drawing(), 230, 100), 0xFF0000u);
}

// What a print job crops the image to: the part of the picture the print
// area shows, following the shift.
TEST_F(OneUpTest, TheSourceRectangleIsThePartOfThePictureInThePrintArea)
{
    EXPECT_EQ(fView->GetSourceRect(), CRect_AC());
    SquareCrop();
    Show("Square.jpg");
    EXPECT_EQ(fView->GetSourceRect(), CRect_AC(90, 0, 630, 540));
    fView->fShift = CPoint_AC(90, 0);
    // Moving the picture right moves the part shown to the left by the same amount: 90 - 90 = 0
    // and 630 - 90 = 540.
    EXPECT_EQ(fView->GetSourceRect(), CRect_AC(0, 0, 540, 540));
}

TEST_F(OneUpTest, AChosenGraphicIsDrawnOverThePrintAreaThroughItsMask)
{
    // Must come before the graphic is chosen, because it points the global graphics folder at the
    // scratch folder holding the file.
    MakeGraphic("Frames", "Gold");
    SquareCrop();
    Show("Framed.jpg");
    fView->SetGraphicsOffscreen(CStr255_AC("Frames"), CStr255_AC("Gold"));
    ASSERT_NE(fView->GetGraphicOffscreen(), nullptr);
    EXPECT_EQ(gMyCategory, CStr255_AC("Frames"));
    EXPECT_EQ(gMyName, CStr255_AC("Gold"));
    fView->ForceRedraw();
    ASSERT_TRUE(fView->Focus());
    fView->Draw(fView->GetExtent());
    GWorldPtr display = fView->GetDisplayOffscreen();
    ASSERT_NE(display, nullptr);
    // The graphic's square lies in the middle third of the print area; its
    // transparent rest leaves the picture.
    EXPECT_EQ(Rgb(display, 200, 150), 0xFF00FFu);
    EXPECT_EQ(Rgb(display, 100, 100), 0xFF0000u);
    EXPECT_EQ(Rgb(display, 10, 150), 0x808080u);

    // A new one-up view starts with the last graphic; removing it draws none.
    fView->SetGraphicsOffscreen(CStr255_AC(), CStr255_AC());
    EXPECT_EQ(fView->GetGraphicOffscreen(), nullptr);
    fView->Prepare4Drawing();
    // Checked as "not magenta" rather than for one colour, because this point is where the
    // picture's four quarters meet.
    EXPECT_NE(Rgb(fView->GetDisplayOffscreen(), 200, 150), 0xFF00FFu);
}

TEST_F(OneUpTest, ColourIsAppliedToTheUnadjustedCopyEachTime)
{
    GreyHandler grey;
    // Makes the grey handler the current one until the test ends. It is declared after the
    // handler, so it is undone while the handler still exists.
    imagelisttest::CurrentHandlerScope scope { grey };
    fView->PreviewImage(NewImageOf(grey, "Colour.jpg"), false);
    const std::vector<UInt32> plain = imagingtest::Pixels(fView->GetPreviewOffscreen(), 720, 540);
    const myImageColorAdjustInfo moreRed { 10, 0, 0, 0, 0, 0 };
    fView->RedrawImageWithNewColorSettings(moreRed, false);
    const std::vector<UInt32> once = imagingtest::Pixels(fView->GetPreviewOffscreen(), 720, 540);
    EXPECT_NE(once, plain);
    // The same setting a second time must give the same pixels. If it were applied to the already
    // adjusted picture, the red would build up and this comparison would fail.
    fView->RedrawImageWithNewColorSettings(moreRed, false);
    EXPECT_EQ(imagingtest::Pixels(fView->GetPreviewOffscreen(), 720, 540), once);
}

// ---- Tool windows ---------------------------------------------------------------------------------

TEST_F(OneUpTest, TheToolWindowShowsShiftAndZoomAndRangesItsSliderByTheImageSize)
{
    TImageFileObject* image = Show("Tools.jpg");
    auto* tools = dynamic_cast<TWindow*>(NewTemplateWindow(kEditToolWindowResource, nullptr));
    ASSERT_NE(tools, nullptr);
    tools->Open();
    // The range runs from minus a quarter to plus an eighth of the longer side, cut to whole
    // numbers: 1500 gives -375 and 187. A size of zero is ranged like a side of 2000.
    struct Case {
        CPoint_AC stored;
        long minimum, maximum;
    } cases[] = { { CPoint_AC(3000, 2000), -750, 375 }, { CPoint_AC(1000, 1500), -375, 187 },
                  { CPoint_AC(0, 0), -500, 250 } };
    for (const Case& c : cases) {
        image->SetFileSize(c.stored);
        // The shift is written straight into the field, so it is the zoom call below that brings
        // the tool window's shift texts up to date as well. That call sets the zoom rather than
        // adding to it, so it stays 12 from case to case.
        fView->fShift = CPoint_AC(-9, 6);
        fView->ZoomWithValue(12);
        EXPECT_EQ(TextOf(tools, "shho"), "-9");
        EXPECT_EQ(TextOf(tools, "shve"), "6");
        EXPECT_EQ(TextOf(tools, "zoom"), "12");
        auto* slider = dynamic_cast<TRangeControl*>(In(tools, "fstz"));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetMinimum(), c.minimum) << c.stored.h;
        EXPECT_EQ(slider->GetMaximum(), c.maximum) << c.stored.h;
        EXPECT_EQ(slider->GetValue(), 12);
    }
}

TEST_F(OneUpTest, TheShiftAndZoomButtonsActOnAPressAndEachRepeatOnly)
{
    Show("Buttons.jpg"); // one step: 4 preview pixels
    OpenShiftAndZoomWindow(fView);
    TWindow* window = ShiftAndZoomWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fView->IsEditing());

    struct Case {
        const char* button;
        CPoint_AC shift;
        short zoom;
    } cases[] = { { "righ", CPoint_AC(4, 0), 0 }, { "left", CPoint_AC(-4, 0), 0 }, { "up  ", CPoint_AC(0, -4), 0 },
                  { "down", CPoint_AC(0, 4), 0 },  { "zmin", CPoint_AC(0, 0), 4 }, { "zmot", CPoint_AC(0, 0), -4 } };
    for (const Case& c : cases) {
        fView->Reset();
        // Goes through the window as a real mouse press would, while the held gesture further down
        // is played by sending the hold events directly.
        ClickDrawn(In(window, c.button));
        EXPECT_EQ(fView->fShift, c.shift) << c.button;
        EXPECT_EQ(fView->fZoom, c.zoom) << c.button;
    }

    // Held: the press and the release start and end the gesture and move
    // nothing; every repeat moves.
    fView->Reset();
    TView* right = In(window, "righ");
    // The three kinds of hold event are sent by hand, which makes the number of repeats exact:
    // three repeats of 4 give the shift of 12, and any movement on the press or release would show
    // as a larger one.
    window->DoEvent(mHoldBegins, right, nullptr);
    EXPECT_TRUE(fView->IsDragging());
    for (int i = 0; i < 3; ++i)
        window->DoEvent(mHoldRepeat, right, nullptr);
    window->DoEvent(mHoldReleased, right, nullptr);
    EXPECT_FALSE(fView->IsDragging());
    EXPECT_EQ(fView->fShift, CPoint_AC(12, 0));
}

TEST_F(OneUpTest, TheShiftAndZoomWindowResetsMakesDefaultsAndIsDoneWithTheView)
{
    TImageFileObject* image = Show("Window.jpg");
    auto* tools = dynamic_cast<TWindow*>(NewTemplateWindow(kEditToolWindowResource, nullptr));
    ASSERT_NE(tools, nullptr);
    tools->Open();
    OpenShiftAndZoomWindow(fView);
    TWindow* window = ShiftAndZoomWindow();
    ASSERT_NE(window, nullptr);

    fView->fShift = CPoint_AC(8, -4);
    fView->ZoomWithValue(12);
    ASSERT_TRUE(vorltest::ClickControl(In(window, "rshz")));
    EXPECT_EQ(fView->fShift, CPoint_AC(0, 0));
    EXPECT_EQ(fView->fZoom, 0);
    EXPECT_EQ(TextOf(tools, "zoom"), "0");

    // 'defa' stores only when alert 1018 answers 5.
    fView->fShift = CPoint_AC(8, -4);
    fView->fZoom = 12;
    // Unlike an image's record, the defaults do take over the colour shown in the view, which is
    // checked after the second answer.
    fView->RedrawImageWithNewColorSettings(myImageColorAdjustInfo { 2, 0, 0, 0, 0, 0 }, false);
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const SInt16 zoomBefore = prefs->previewImageZoom;
    // Any stored change after this answer would show as a zoom of 12 in the preferences.
    fAlerts.QueueAnswer(1);
    ASSERT_TRUE(vorltest::ClickControl(In(window, "defa")));
    EXPECT_EQ(prefs->previewImageZoom, zoomBefore);
    fAlerts.QueueAnswer(5);
    ASSERT_TRUE(vorltest::ClickControl(In(window, "defa")));
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1018);
    EXPECT_EQ(prefs->previewImageOffset.h, 8);
    EXPECT_EQ(prefs->previewImageOffset.v, -4);
    EXPECT_EQ(prefs->previewImageZoom, 12);
    // The picture's resolution value is stored with the shift and zoom, so that they can later be
    // scaled for a picture of another resolution.
    EXPECT_EQ(prefs->imageDPI, 100);
    EXPECT_EQ(prefs->colorAdjustInfo, (myImageColorAdjustInfo { 2, 0, 0, 0, 0, 0 }));

    // 'done' saves the image's settings and puts the window away, which
    // ends the editing and forgets the view.
    ASSERT_TRUE(vorltest::ClickControl(In(window, "done")));
    gApplication->RunPostedCommands();
    EXPECT_EQ(ShiftAndZoomWindow(), nullptr);
    EXPECT_FALSE(fView->IsEditing());
    EXPECT_EQ(Stored(image).zoom, 12);
}

TEST_F(OneUpTest, TheShiftAndZoomWindowTakesTheThumbnailStripsFrameAndCentresItsPanel)
{
    auto* strip = new TFloatWindow;
    strip->SetIdentifier(MakeOSType("tnwd"));
    strip->SetFrame(CLongRect_AC(0, 600, 1000, 760), false);
    // The strip must be open before the shift-and-zoom window is made, since that window takes
    // over its frame when it opens.
    strip->Open();
    Show("Strip.jpg");
    OpenShiftAndZoomWindow(fView);
    TWindow* window = ShiftAndZoomWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFrame(), strip->GetFrame());
    TView* panel = In(window, "zmsh");
    ASSERT_NE(panel, nullptr);
    const CLongRect_AC frame = panel->GetFrame();
    EXPECT_EQ(frame.left, (1000 - frame.Width()) / 2);
    EXPECT_EQ(frame.top, (window->GetExtent().Height() - frame.Height()) / 2);
    window->Close();
    strip->Close();
}

} // namespace

namespace {

// On a chroma-key page the window acts on a drop node; when the page's tool
// window is put away, 'done' also lets go of the node's selection.
TEST_F(DropNodeTest, DoneDeselectsTheNodeOfAKeyPageWhoseToolWindowIsHidden)
{
    // The plain drop node fixture is used here, so the test makes the application whose posted
    // commands it runs below.
    TApplication app;
    InMode(5);
    fWindow->Open();
    // The application mode of a window that is not the real preview window.
    getMyPreviewPrefs()->startupMode = 5;
    for (const bool toolWindowShown : { true, false }) {
        SCOPED_TRACE(toolWindowShown);
        auto* tools = new TFloatWindow;
        tools->SetIdentifier(MakeOSType("ddtw"));
        tools->Open();
        if (!toolWindowShown)
            tools->Show(false, false);
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 400, 300));
        node->LoadImage(NewImage(toolWindowShown ? "Shown.jpg" : "Hidden.jpg"), false);
        node->SetSelected(true);
        OpenShiftAndZoomWindow(node);
        TWindow* window = FindWindowWithIdentifier(kShiftAndZoomWindowID);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("done"))));
        app.RunPostedCommands();
        EXPECT_EQ(FindWindowWithIdentifier(kShiftAndZoomWindowID), nullptr);
        // The node must stay selected in the round with the tool window shown and lose its
        // selection in the other.
        EXPECT_EQ(node->IsSelected(), toolWindowShown);
        // Closed at the end of each round, so the next one meets just its own tool window under
        // this identifier.
        tools->Close();
    }
}

} // namespace
