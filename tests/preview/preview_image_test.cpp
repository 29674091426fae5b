// The preview view: showing an image of a sitting of JPEGs (selected role,
// mark box, file-name field, the change codes it follows), drawing it fitted
// or filling the view with the crop frame read back from the window's
// backing port, the cropping modes and their dialog, rotation by command and
// over an empty view, and the zoom it hands to the full-screen preview.

#include "preview/TPreviewImage.h"

#include "PreviewTestSupport.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "imaging/OffscreenPicture.h"
#include "sittings/PopupControls.h"
#include "imaging/ColorCorrectionValues.h"
#include "prefs/ColorSyncPrefs.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TCroppingMarkWindow.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "foundation/FileTestSupport.h"
#include "imaging/WorldHelpers.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "system/UserDefaults.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using imagelisttest::RecordingDependent;

constexpr short kPreviewWindowID = 9740; // 'file', and 'cpic' (400 x 300) with 'pop9' and 'mark'
constexpr int kViewTop = 30;             // 'cpic' lies 30 pixels down the window

// An input handler of the station: the image-file face with a camera face,
// whose filter lets the JPEGs into the list.
class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

struct Rgb {
    int r, g, b;
};

// Alpha is ignored. The default of 24 allows for JPEG loss; tests pass 10 to pick out the crop
// frame and 0 where a pixel must be exact, such as untouched white.
bool Near(QRgb pixel, Rgb c, int tolerance = 24)
{
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance
        && std::abs(qBlue(pixel) - c.b) <= tolerance;
}

constexpr Rgb kGreen { 40, 160, 60 };
constexpr Rgb kRed { 255, 0, 0 };
constexpr Rgb kBlue { 0, 0, 255 };
constexpr Rgb kWhite { 255, 255, 255 };
// The frame colour of the preferences has 16 bits per channel, so 0xFFFF here is the 255 of kRed
// that FrameColumns looks for.
constexpr RGBColor kRedFrame { 0xFFFF, 0, 0 };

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

// Left part red, the rest blue.
imagefixtures::Bytes SplitJPEG(int width, int height, int redColumns)
{
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    // With 4:2:0, neighbouring pixels share their colour values and the border between red and
    // blue would smear. Full colour resolution keeps it at the given column.
    options.subsample420 = false;
    options.pixel = [redColumns](int x, int, unsigned char rgb[3]) {
        // Columns 0 to redColumns - 1 are red, so redColumns is itself the first blue one.
        rgb[0] = x < redColumns ? 255 : 0;
        rgb[1] = 0;
        rgb[2] = x < redColumns ? 0 : 255;
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

// The fixture opens no window by itself. Tests call Open first, since the view, the file field and
// the mark box all come from the window's template.
class PreviewView : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // Must precede the preference changes below, as TearDown puts back what is saved here.
        saved.Save();
        setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
        getMyInputPrefs()->useThumbNails = 0;
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyColorSyncPrefs()->useMonitorProfile = 0;
        ResetColorCorrectionValues();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        sitting = filetest::Scratch("Sitting");
        // The recorder hears each change the list broadcasts, which lets the tests count the
        // codes. Tests clear its calls just before the step they measure.
        handler.GetFileList()->AddDependent(&recorder);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        // The view follows the file list and points to one of its images, so the window is closed
        // before the list is emptied.
        if (window)
            window->Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        saved.Restore();
        ResetColorCorrectionValues();
    }

    // Writes the file into the sitting and lists it; its image object.
    TImageFileObject* Add(const std::string& name, const imagefixtures::Bytes& bytes)
    {
        return previewtest::AddToSitting(handler, sitting, name, bytes);
    }

    // Replaces both pointers without closing an earlier window; tests that open several in a loop
    // close the old one first. The view belongs to the window.
    TPreviewImage* Open(short windowID = kPreviewWindowID)
    {
        window = NewTemplateWindow(windowID, nullptr);
        // An ASSERT is not possible in a function that returns a value, so a missing template is
        // reported here and the test goes on.
        EXPECT_NE(window, nullptr);
        window->Show(true, false);
        view = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
        EXPECT_NE(view, nullptr);
        return view;
    }

    std::string FileField() const
    {
        CStr255_AC text;
        dynamic_cast<TStaticText*>(window->FindSubView(kFileNameFieldID))->GetText(text);
        return text.ToUtf8();
    }
    TCheckBox* MarkBox() const { return dynamic_cast<TCheckBox*>(window->FindSubView(kMarkCheckBoxID)); }

    // The window's backing port after the view was drawn again.
    QImage Drawn()
    {
        // Marks the view for drawing and then draws at once, so the port holds the new state when
        // it is copied.
        view->ForceRedraw();
        window->UpdateWindow();
        return QDPortToQImage(window->GetMacWindow());
    }

    // The columns of row `y` (view coordinates) that show the crop frame.
    std::vector<int> FrameColumns(const QImage& port, int y)
    {
        // A row through the middle of the image crosses the frame's two upright sides, so a frame
        // one pixel wide gives exactly two columns, left then right. The tolerance of 10 keeps the
        // green image and the white surround out.
        std::vector<int> columns;
        for (int x = 0; x < port.width(); ++x)
            if (Near(port.pixel(x, kViewTop + y), kRed, 10))
                columns.push_back(x);
        return columns;
    }

    previewtest::SavedPreviewPrefs saved;
    StationHandler handler;
    RecordingDependent recorder;
    std::string sitting;
    TWindow* window { nullptr };
    // Freed with the window. A test that closes the window and goes on has to stop using this
    // pointer.
    TPreviewImage* view { nullptr };
};

// ---- Showing ----------------------------------------------------------------------------------

TEST_F(PreviewView, ShowingSelectsTheImageAndSetsTheMarkBoxAndTheFileField)
{
    TImageFileObject* other = Add("IMG_0000.JPG", SolidJPEG(60, 40, kGreen));
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(6000, 4000, kGreen));
    image->MarkImage(true);
    Open();
    // Another image is shown first, so that the selected role has to move and the old holder has
    // to lose it.
    view->PreviewImage(other, false);
    recorder.calls.clear();

    view->PreviewImage(image, false);
    EXPECT_TRUE(image->IsSelectedImage());
    EXPECT_FALSE(other->IsSelectedImage());
    EXPECT_EQ(recorder.Count(kImageMarkOrTagChanged), 2); // the one that lost the role, and this one
    EXPECT_TRUE(MarkBox()->IsOn());
    EXPECT_TRUE(image->IsInPreview());
    EXPECT_FALSE(other->IsInPreview());
    // Positions in the list count from 1, and this image was added second.
    EXPECT_EQ(view->GetImageToPrint(), 2);
    ASSERT_NE(view->GetPreviewOffscreen(), nullptr);

    // Width and height follow a quarter turn of the stored rotation.
    const struct {
        float rotation;
        const char* field;
    } cases[] = { { 0, "IMG_0001.JPG  [W:6000 H:4000]" }, { 90, "IMG_0001.JPG  [W:4000 H:6000]" },
                  { 180, "IMG_0001.JPG  [W:6000 H:4000]" }, { 270, "IMG_0001.JPG  [W:4000 H:6000]" } };
    // The image is shown again for each rotation because the field is filled in when an image is
    // shown. 90 and 270 swap 6000 and 4000; 180 leaves them as they are.
    for (const auto& c : cases) {
        image->SetRotation(c.rotation);
        view->PreviewImage(image, false);
        EXPECT_EQ(FileField(), c.field) << c.rotation;
        EXPECT_EQ(view->GetRotation(), c.rotation);
    }
}

TEST_F(PreviewView, RemovingTheShownImageEmptiesTheViewAnotherImageChangesNothing)
{
    TImageFileObject* shown = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    TImageFileObject* other = Add("IMG_0002.JPG", SolidJPEG(60, 40, kGreen));
    shown->MarkImage(true);
    Open();
    view->PreviewImage(shown, false);
    Drawn(); // the screen copy too
    const std::string field = FileField();

    // Sends the code straight through the list without removing anything, so only the view's
    // answer to it is tested.
    handler.GetFileList()->Changed(kImageAboutToBeRemoved, other);
    EXPECT_EQ(view->GetImage(), shown);
    EXPECT_NE(view->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(FileField(), field);

    handler.GetFileList()->Changed(kImageAboutToBeRemoved, shown);
    EXPECT_EQ(view->GetImage(), nullptr);
    EXPECT_EQ(view->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(view->GetScreenOffscreen(), nullptr);
    EXPECT_EQ(FileField(), "---");
    EXPECT_FALSE(MarkBox()->IsOn());
    EXPECT_FALSE(shown->IsInPreview());
    // -1 stands for no image, since real positions start at 1.
    EXPECT_EQ(view->GetImageToPrint(), -1);
    // An empty view draws nothing.
    const QImage port = Drawn();
    // The middle of the view, which any fitted image would cover. Tolerance 0 asks for the
    // untouched white of the window.
    EXPECT_TRUE(Near(port.pixel(200, kViewTop + 150), kWhite, 0));

    // ResetView does the same for a view showing an image.
    view->PreviewImage(other, false);
    view->ResetView();
    EXPECT_EQ(view->GetImage(), nullptr);
    EXPECT_EQ(FileField(), "---");
}

TEST_F(PreviewView, ChangeForReloadReadsOnlyTheShownImageAgain)
{
    TImageFileObject* shown = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    TImageFileObject* other = Add("IMG_0002.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(shown, false);
    // The file changes on disk (a colour balance wrote it).
    vorltest::WriteFileBytes(sitting + "/IMG_0001.JPG", SolidJPEG(60, 40, kBlue));
    // The 60 x 40 file is read as a 30 x 20 preview, so (15, 10) is its middle. The mask drops the
    // top byte and leaves the three colours.
    auto centre = [this] { return imagingtest::Pixel(view->GetPreviewOffscreen(), 15, 10) & 0xFFFFFF; };
    const UInt32 before = centre();

    // The shown file has already changed on disk, so a view that reloaded for the wrong image
    // would turn blue here.
    handler.GetFileList()->Changed(kZoomShiftColorReplaced, other);
    EXPECT_EQ(centre(), before);
    handler.GetFileList()->Changed(kZoomShiftColorReplaced, shown);
    EXPECT_NE(centre(), before);
    // The shift binds tighter than the mask, so this is the red byte; the line after it takes the
    // blue one.
    EXPECT_LT(centre() >> 16 & 0xFF, 40u); // now blue
    EXPECT_GT(centre() & 0xFF, 200u);
}

TEST_F(PreviewView, ABroadcastAfterTheViewWasFreedIsHarmless)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(image, false);
    // Closing frees the view, which must have left the list's dependents by then. Otherwise the
    // broadcasts below would reach a freed object.
    window->Close();
    window = nullptr;
    // Cleared so that nothing, TearDown included, touches the freed window or view.
    view = nullptr;
    for (long code : { kImageAboutToBeRemoved, kZoomShiftColorReplaced, kReloadPreview, kImageMarkOrTagChanged })
        handler.GetFileList()->Changed(code, image);
    EXPECT_FALSE(image->IsInPreview());
}

TEST_F(PreviewView, TheImageToPrintIsTheShownImageItselfNotOneThatSortsAlike)
{
    Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    TImageFileObject* second = Add("IMG_0002.JPG", SolidJPEG(60, 40, kGreen));
    // Sorted newest first, two images of the same date count as equal.
    for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG" }) {
        const FSSpec fileSpec = filetest::ItemSpec(sitting, name);
        // Both files get the same creation date, which makes the two images equal to a comparison
        // by date.
        ASSERT_EQ(FSpSetCreationDate(&fileSpec, 3'800'000'000UL), noErr);
    }
    // The date is given as both sort fields, so no second field breaks the tie.
    handler.GetFileList()->SetSortFields(kSortByCreationDateNewestFirst, kSortByCreationDateNewestFirst);
    Open();
    view->PreviewImage(second, false);
    // A search that used the sort comparison would stop at the first image and give 1. Only a
    // search for the object itself gives 2.
    EXPECT_EQ(view->GetImageToPrint(), 2);
}

TEST_F(PreviewView, ACopyOfTheViewHasItsOwnPreview)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(image, false);
    // The clone is in no window, so the test owns it and has to free it.
    std::unique_ptr<TPreviewImage> copy(view->Clone());
    ASSERT_NE(copy->GetPreviewOffscreen(), nullptr);
    // Each view disposes of its own preview, so the two worlds must differ even though their
    // pixels are the same.
    EXPECT_NE(copy->GetPreviewOffscreen(), view->GetPreviewOffscreen());
    EXPECT_EQ(copy->GetImage(), image);
    EXPECT_EQ(imagingtest::Pixel(copy->GetPreviewOffscreen(), 15, 10),
              imagingtest::Pixel(view->GetPreviewOffscreen(), 15, 10));
    // Both are freed (the window's view with the window) without a double free.
    copy.reset();
    window->Close();
    window = nullptr;
}

TEST(PreviewRotation, SetRotationCorrectsOnce)
{
    TPreviewImage view;
    // One turn is added or taken off, once: -90 + 360 = 270, 360 - 360 = 0, and 725 - 360 = 365,
    // which is not reduced again. 90 is already in range and stays.
    const struct {
        float in, out;
    } cases[] = { { -90, 270 }, { 360, 0 }, { 725, 365 }, { 90, 90 } };
    for (const auto& c : cases) {
        view.SetRotation(c.in);
        EXPECT_EQ(view.GetRotation(), c.out) << c.in;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

TEST_F(PreviewView, AWideImageIsFittedAndCentredAndRedrawsBlitTheScreenCopy)
{
    // 300 x 200 is read as a 150 x 100 preview, drawn 400 x 266 at 17.
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(300, 200, kGreen));
    Open();
    view->PreviewImage(image, false);
    const QImage port = Drawn();
    // The drawn rows run from 17 to 282 (17 + 266 = 283 is the first one below), and the columns
    // span the full width, so these points sit at the edges and in the middle.
    for (int x : { 0, 200, 399 })
        for (int y : { 18, 150, 282 })
            EXPECT_TRUE(Near(port.pixel(x, kViewTop + y), kGreen)) << x << ", " << y;
    // Rows 16 and 283 are the first ones outside the image, so an error of one row in size or
    // position is caught.
    for (int y : { 0, 16, 283, 299 })
        EXPECT_TRUE(Near(port.pixel(200, kViewTop + y), kWhite, 0)) << y;
    GWorldPtr screen = view->GetScreenOffscreen();
    ASSERT_NE(screen, nullptr);
    Rect bounds;
    GetPortBounds(screen, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 400);
    // The screen copy has the size of the drawn image, not that of the 400 x 300 view.
    EXPECT_EQ(bounds.bottom - bounds.top, 266);

    // A pixel put into the screen copy shows after a redraw: the redraw
    // copied it rather than resampling the preview again.
    imagingtest::SetPixel(screen, 100, 100, 0x00FF00FF);
    const QImage again = Drawn();
    EXPECT_EQ(view->GetScreenOffscreen(), screen);
    // The copy's row 100 appears 17 rows lower in the view, where the image starts. Magenta does
    // not occur in the image, so it can only come from the changed copy.
    EXPECT_TRUE(Near(again.pixel(100, kViewTop + 17 + 100), { 255, 0, 255 }, 0));
}

TEST_F(PreviewView, TheCropFrameFollowsTheImageAndItsPosition)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(300, 200, kGreen));
    // Red stands out from the green image, which is what FrameColumns depends on.
    getMyPreviewPrefs()->cropFrameColor = kRedFrame;
    Open();
    view->PreviewImage(image, false);
    view->SetCropping(2, false);
    // 8:10 turned to the landscape image: 332 x 266 inside the drawn 400 x
    // 266, centred, at the left, at the right.
    const struct {
        short where;
        int left, right;
    } cases[] = { { 1, 34, 365 }, { 2, 0, 331 }, { 3, 68, 399 } };
    // 266 x 10 / 8 gives a width of 332. Centred it starts at (400 - 332) / 2 = 34 and ends at 34
    // + 331 = 365; at the left it covers 0 to 331, at the right 68 to 399.
    for (const auto& c : cases) {
        // Set as the dialog sets it.
        SetModalResponder([&c](TWindow* w) {
            auto* marks = dynamic_cast<TCroppingMarkWindow*>(w);
            // Only the position is touched; the dialog's other settings are accepted as it opened
            // with them.
            marks->SetCropWhere(c.where);
            return MakeOSType("ok  ");
        });
        view->ChangeCropping();
        const QImage port = Drawn();
        const std::vector<int> columns = FrameColumns(port, 150);
        // Stops the test unless there are exactly two columns, because both are indexed below.
        ASSERT_EQ(columns.size(), 2u) << c.where;
        EXPECT_NEAR(columns[0], c.left, 1) << c.where;
        EXPECT_NEAR(columns[1], c.right, 1) << c.where;
        // The frame's top and bottom edges are the image's.
        EXPECT_TRUE(Near(port.pixel(columns[0] + 20, kViewTop + 17), kRed, 10)) << c.where;
        // Rows 17 and 282 are the first and last of the drawn image. The point 20 columns in from
        // the left side keeps clear of the corner.
        EXPECT_TRUE(Near(port.pixel(columns[0] + 20, kViewTop + 282), kRed, 10)) << c.where;
    }
}

TEST_F(PreviewView, FreeRatioFramesDoNotDependOnTheOrderOfTheRatios)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(300, 200, kGreen));
    getMyPreviewPrefs()->cropFrameColor = kRedFrame;
    // Opens a fresh window for each call, after the ratios are set, so no frame depends on the
    // state left by the one before.
    auto frameOf = [&](double h, double v, short mode) {
        getMyPreviewPrefs()->HRatio = h;
        getMyPreviewPrefs()->VRatio = v;
        if (window)
            window->Close();
        Open();
        view->PreviewImage(image, false);
        view->SetCropping(mode, false);
        return FrameColumns(Drawn(), 150);
    };
    // 266 x 6 / 4 = 399, one short of the view's 400, so the sides fall within a pixel of its
    // edges.
    const std::vector<int> fourBySix = frameOf(4, 6, 6);
    ASSERT_EQ(fourBySix.size(), 2u);
    // 4:6 turned to the landscape image is 399 x 266: the whole width.
    EXPECT_NEAR(fourBySix[0], 0, 1);
    EXPECT_NEAR(fourBySix[1], 399, 1);
    EXPECT_EQ(frameOf(6, 4, 6), fourBySix);
    // The same on a portrait image (its preview turned a quarter).
    image->SetRotation(90);
    const std::vector<int> portrait = frameOf(4, 6, 6);
    EXPECT_EQ(frameOf(6, 4, 6), portrait);
    // Turned back because the comparison that follows is with the landscape frame found at the
    // start.
    image->SetRotation(0);
    // Mode 0 (stored by SetCropping(0, true)) draws the free ratio as well.
    EXPECT_EQ(frameOf(4, 6, 0), fourBySix);
    // A 10x8 mode draws the 8x10 frame.
    EXPECT_EQ(frameOf(1, 1, 3), frameOf(1, 1, 2));
}

TEST_F(PreviewView, FillModeCropsTheImageByThePreferredPosition)
{
    // 600 x 400, red for 300 columns: the preview's red half ends at 150 of
    // 300; the view's 4:3 takes 266 of its columns.
    TImageFileObject* image = Add("IMG_0001.JPG", SplitJPEG(600, 400, 300));
    const struct {
        short where;
        int boundary; // the first blue column in the view
    } cases[] = { { 1, 200 }, { 2, 225 }, { 3, 174 } };
    // A 4:3 part of the 300 x 200 preview is 266 wide and is enlarged by 400 / 266, about 1.5.
    // Centred it starts at 17, so the border lies at (150 - 17) x 1.5 = 200. From the left it is
    // 150 x 1.5 = 225, and from the right, starting at 34, 116 x 1.5 = 174.
    for (const auto& c : cases) {
        getMyPreviewPrefs()->cropWhere = c.where;
        if (window)
            window->Close();
        Open();
        view->SetResizeMode(1);
        view->PreviewImage(image, false);
        const QImage port = Drawn();
        // Stays -1 if no blue column is found, which fails the comparison below.
        int boundary = -1;
        for (int x = 0; x < port.width() && boundary < 0; ++x)
            if (qBlue(port.pixel(x, kViewTop + 150)) > qRed(port.pixel(x, kViewTop + 150)))
                boundary = x;
        EXPECT_NEAR(boundary, c.boundary, 3) << c.where;
        // The whole view is covered.
        EXPECT_TRUE(Near(port.pixel(0, kViewTop), kRed, 40)) << c.where;
        // The opposite corners have to show the image's own two colours; a fitted image would
        // leave white rows at the top and bottom.
        EXPECT_TRUE(Near(port.pixel(399, kViewTop + 299), kBlue, 40)) << c.where;
    }
}

// ---- Cropping and rotation --------------------------------------------------------------------

TEST_F(PreviewView, SetCroppingTitlesTheWindowAndStoresTheMode)
{
    Open();
    view->SetCropping(3, true);
    EXPECT_EQ(window->GetTitle().ToUtf8(), "Image Preview Window - 10x8 Cropping Mark");
    EXPECT_EQ(view->GetCroppingMode(), 3);
    EXPECT_EQ(getMyPreviewPrefs()->croppingMode, 3);

    // Mode 0 is stored like the others, but the window keeps the title it had.
    view->SetCropping(0, true);
    EXPECT_EQ(window->GetTitle().ToUtf8(), "Image Preview Window - 10x8 Cropping Mark");
    EXPECT_EQ(getMyPreviewPrefs()->croppingMode, 0);

    // Without storing, the view and the title still change while the preference keeps the 0 of the
    // previous call.
    view->SetCropping(1, false);
    EXPECT_EQ(window->GetTitle().ToUtf8(), "Image Preview Window");
    EXPECT_EQ(getMyPreviewPrefs()->croppingMode, 0);
}

TEST_F(PreviewView, TheCroppingDialogChangesTheViewOnlyWhenAccepted)
{
    Open();
    const QByteArray before("untouched");
    // A marker value in the stored preferences: it must survive a cancelled dialog and be
    // overwritten by an accepted one.
    WriteToMyUserDefaults(PlistValue(before), QStringLiteral("previewWindowPref"), false);
    const RGBColor blue { 0, 0, 0xFFFF };
    // Cancel comes first because its checks expect the factory values, which the accepted round
    // then changes.
    for (IDType answer : { MakeOSType("canc"), MakeOSType("ok  ") }) {
        bool posed = false;
        SetModalResponder([&](TWindow* w) {
            auto* marks = dynamic_cast<TCroppingMarkWindow*>(w);
            EXPECT_NE(marks, nullptr);
            // EXPECT does not stop the lambda, so a window of another type is answered here before
            // the pointer is used.
            if (!marks)
                return answer;
            posed = true;
            // The controls are changed in both rounds, so the cancelled round really has something
            // to discard. The 5x7 button stands for mode 4.
            dynamic_cast<TRadio*>(marks->FindSubView(MakeOSType("5x7 ")))->SetState(true, false);
            marks->SetCropWhere(3);
            marks->SetCropMarkColor(blue);
            return answer;
        });
        view->ChangeCropping();
        EXPECT_TRUE(posed);
        const bool accepted = answer == MakeOSType("ok  ");
        EXPECT_EQ(view->GetCroppingMode(), accepted ? 4 : 1);
        EXPECT_EQ(view->GetCropWhere(), accepted ? 3 : 1);
        EXPECT_EQ(view->GetCropFrameColor().blue, accepted ? 0xFFFF : 0);
        EXPECT_EQ(getMyPreviewPrefs()->croppingMode, accepted ? 4 : 1);
        EXPECT_EQ(getMyPreviewPrefs()->cropWhere, accepted ? 3 : 1);
        // Equal to the marker exactly when the dialog was cancelled.
        EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("previewWindowPref")).toData() == before, !accepted);
    }
    EXPECT_EQ(window->GetTitle().ToUtf8(), "Image Preview Window - 5x7 Cropping Mark");
}

TEST_F(PreviewView, RotatingTurnsTheViewAndTheStoredRotationAndBroadcasts)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(image, false);
    recorder.calls.clear();
    view->Rotate(kRotate180Command);
    EXPECT_EQ(image->GetRotation(), 180);
    EXPECT_EQ(view->GetRotation(), 180);
    view->Rotate(kRotate180Command);
    // Two half turns come back to 0, not 360.
    EXPECT_EQ(image->GetRotation(), 0);
    EXPECT_EQ(view->GetRotation(), 0);
    // One broadcast for each of the two calls.
    EXPECT_EQ(recorder.Count(kImageRotated), 2);

    // A quarter turn gives a tall preview and swaps the field's sizes.
    view->Rotate(kRotate90Command);
    Rect bounds;
    GetPortBounds(view->GetPreviewOffscreen(), &bounds);
    // Only the proportions are compared: the 60 x 40 image has become taller than it is wide.
    EXPECT_GT(bounds.bottom - bounds.top, bounds.right - bounds.left);
    EXPECT_EQ(FileField(), "IMG_0001.JPG  [W:40 H:60]");

    // Back to the input orientation (code 2: 90 degrees).
    getMyInputPrefs()->rotation = 2;
    // The view stands at 90 already, so it is first turned to 270; otherwise the return to the
    // input orientation would have nothing to change.
    view->Rotate(kRotate180Command);
    view->Rotate(kRotateToInputOrientationCommand);
    EXPECT_EQ(view->GetRotation(), 90);
    EXPECT_EQ(image->GetRotation(), 90);
}

TEST_F(PreviewView, WithoutAnImageTheImageOperationsDoNothing)
{
    // The image is in the list but is never shown, so any change to it would come from an
    // operation that ignored the empty view.
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    recorder.calls.clear();
    view->Rotate(kRotate90Command);
    view->ReloadImage();
    myImageColorAdjustInfo settings {};
    // A setting other than zero, so that it would be noticed below if the empty view kept it.
    settings.red = 10;
    view->RedrawImageWithNewColorSettings(settings, false);
    handler.GetFileList()->Changed(kReloadPreview, image);
    EXPECT_EQ(view->GetPreviewOffscreen(), nullptr);
    EXPECT_EQ(image->GetRotation(), 0);
    EXPECT_EQ(recorder.Count(kImageRotated), 0);
    myImageColorAdjustInfo read {};
    view->GetColorAdjustValues(&read);
    EXPECT_EQ(read, myImageColorAdjustInfo {});

    // The mark box of an empty view is put back.
    MarkBox()->SetState(true, false);
    // The event is sent by hand with the box already on, the state a real click would leave. The
    // view has to switch it off again and mark nothing.
    view->DoEvent(mCheckBoxHit, MarkBox(), nullptr);
    EXPECT_FALSE(MarkBox()->IsOn());
    EXPECT_EQ(recorder.Count(kImageMarkOrTagChanged), 0);
}

// The popup 'cpic' opened by a Control-click, answered by `item`.
struct PopupChoice {
    explicit PopupChoice(short item)
    {
        // The responder captures this object, so it must not outlive it; the destructor takes it
        // out again.
        SetPopupMenuResponder([this, item](TPopup* popup) -> short {
            tracked.push_back(popup->GetIdentifier());
            // Noted before the choice is returned, because the item is chosen here whether it is
            // enabled or not.
            enabled = popup->IsItemEnabled(item);
            return item;
        });
    }
    ~PopupChoice() { SetPopupMenuResponder(nullptr); }
    void ControlClick(TPreviewImage* view)
    {
        EventRecord record {};
        record.what = mouseDown;
        record.modifiers = controlKey;
        TToolboxEvent event(record);
        CLongPoint_AC where(20, 20);
        // Plays a mouse button held at the click point and has to stay alive until the mouse
        // command has finished.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(where), 1));
        view->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        // The popup's choice may arrive as a posted command, so the queue is run here before the
        // test looks at the result.
        app.RunPostedCommands();
    }
    // The application whose posted commands ControlClick runs. It lives as long as the choice, so
    // each block of the test starts with a new one.
    TApplication app;
    std::vector<IDType> tracked;
    bool enabled { false };
};

TEST_F(PreviewView, TheControlClickPopupTurnsTheShownImageAndNothingOverAnEmptyView)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    {
        PopupChoice choice(kPopupRotate180);
        choice.ControlClick(view);
        ASSERT_EQ(choice.tracked, std::vector<IDType> { kPreviewImageViewID });
        EXPECT_TRUE(choice.enabled);
        // The popup came up and the item was enabled, yet without an image nothing is turned.
        EXPECT_EQ(recorder.Count(kImageRotated), 0);
    }
    view->PreviewImage(image, false);
    {
        PopupChoice choice(kPopupRotate180);
        choice.ControlClick(view);
        EXPECT_EQ(recorder.Count(kImageRotated), 1);
        EXPECT_EQ(image->GetRotation(), 180);
    }
    {
        // The list commands come first: mark, with the mark box following.
        recorder.calls.clear();
        PopupChoice choice(3);
        choice.ControlClick(view);
        EXPECT_TRUE(choice.enabled);
        EXPECT_TRUE(image->IsImageMarked());
        EXPECT_EQ(recorder.Count(kImageMarkOrTagChanged), 1);
        EXPECT_TRUE(MarkBox()->IsOn());
    }
    {
        // "Remove from List" empties the view; the file stays.
        PopupChoice choice(31);
        choice.ControlClick(view);
        EXPECT_TRUE(choice.enabled);
        EXPECT_EQ(handler.GetNumberOfFiles(), 0);
        // The view is expected to let go of its image when the list drops it, as it does for the
        // removal code.
        EXPECT_EQ(view->GetImage(), nullptr);
    }
}

// ---- Zoom -------------------------------------------------------------------------------------

// Records the pictures the full-screen preview is handed (window 1027's
// picture view) and dismisses it.
struct ZoomRecorder {
    ZoomRecorder()
    {
        SetModalResponder([this](TWindow* w) -> IDType {
            GWorldPtr shown = nullptr;
            if (auto* picture = dynamic_cast<TOffscreenPicture*>(w->FindSubView(MakeOSType("view"))))
                shown = picture->GetOffscreen();
            // The picture is copied because the posed window goes away after the answer. A missing
            // picture is kept as null, so the number of entries is still the number of windows
            // posed.
            pictures.push_back(shown ? myDuplicateGWorld(shown) : nullptr);
            return MakeOSType("canc");
        });
    }
    // The responder captures this object, so it is removed before the copies it collected are
    // freed.
    ~ZoomRecorder()
    {
        SetModalResponder(nullptr);
        for (GWorldPtr world : pictures)
            myDisposeGWorld(world, false);
    }
    std::vector<GWorldPtr> pictures;
};

int WidthOf(GWorldPtr world)
{
    Rect bounds;
    GetPortBounds(world, &bounds);
    return bounds.right - bounds.left;
}

TEST_F(PreviewView, TheHighResolutionZoomShowsTheFullSizePixelsAdjustedOnlyByNonZeroSettings)
{
    imagefixtures::JPEGOptions options;
    options.quality = 90;
    TImageFileObject* image = Add("IMG_0001.JPG", imagefixtures::MakeJPEG(120, 80, options));
    Open();
    view->PreviewImage(image, false);
    // The full-size image is read from the current file, so the shown image is made current first.
    handler.SetCurrentFile(1);
    GWorldPtr fullSize = handler.GetFullSizeImage();
    ASSERT_NE(fullSize, nullptr);
    // The pixels are copied out before the world is disposed of and serve both comparisons below.
    const std::vector<UInt32> expected = imagingtest::Pixels(fullSize, 120, 80);
    myDisposeGWorld(fullSize, false);

    ZoomRecorder zoom;
    // No colour settings are in force yet, so this zoom has to match the file's pixels exactly;
    // the second one, after red is set to 20, must not.
    view->DoZoomImage(true);
    myImageColorAdjustInfo settings {};
    settings.red = 20;
    view->RedrawImageWithNewColorSettings(settings, false);
    view->DoZoomImage(true);
    ASSERT_EQ(zoom.pictures.size(), 2u);
    ASSERT_NE(zoom.pictures[0], nullptr);
    // The width is checked before 120 x 80 pixels are read from the world.
    ASSERT_EQ(WidthOf(zoom.pictures[0]), 120);
    EXPECT_EQ(imagingtest::Pixels(zoom.pictures[0], 120, 80), expected);
    ASSERT_NE(zoom.pictures[1], nullptr);
    EXPECT_NE(imagingtest::Pixels(zoom.pictures[1], 120, 80), expected);
}

TEST_F(PreviewView, ADroppedThumbnailZoomsTheNextImageShownWhenTheZoomOnLoadIsOn)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    getMyPreviewPrefs()->zoomImageOnLoad = 1;
    Open();
    ZoomRecorder zoom;
    view->PreviewImage(image, false);
    // The preference alone does not zoom. It takes a dropped thumbnail before the next image is
    // shown.
    EXPECT_TRUE(zoom.pictures.empty());
    // Carries no image: the code only prepares the view for whichever image is shown next.
    handler.GetFileList()->Changed(kThumbnailDropped, nullptr);
    view->PreviewImage(image, false);
    ASSERT_EQ(zoom.pictures.size(), 1u);
    EXPECT_EQ(WidthOf(zoom.pictures[0]), 30); // the preview's copy: higResolutionZoom is off
}

TEST_F(PreviewView, ADoubleClickZoomsTheFullSizeImageOnlyWhenTheHighResolutionZoomIsOn)
{
    TImageFileObject* image = Add("IMG_0001.JPG", SolidJPEG(60, 40, kGreen));
    Open();
    view->PreviewImage(image, false);
    for (short highResolution : { 0, 1 }) {
        getMyPreviewPrefs()->higResolutionZoom = highResolution;
        // Made anew in each round, so each count starts at zero and the copies are freed at the
        // end of the round.
        ZoomRecorder zoom;
        EventRecord record {};
        record.what = mouseDown;
        TToolboxEvent event(record);
        // The click count is set directly, so no second click and no timing are involved.
        event.fClickCount = 2;
        CLongPoint_AC where(50, 50);
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(view->LocalToGlobal(where), 1));
        view->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        ASSERT_EQ(zoom.pictures.size(), 1u) << highResolution;
        ASSERT_NE(zoom.pictures[0], nullptr);
        // 60 is the file's own width; the preview is read at half of it, 30.
        EXPECT_EQ(WidthOf(zoom.pictures[0]), highResolution ? 60 : 30);
    }
}

} // namespace
