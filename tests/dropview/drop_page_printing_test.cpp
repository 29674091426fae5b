// The drag-and-drop page rendered for print: the resolution of each
// renderer, the canvas's mirror, grey and sepia, the operator's cancel,
// the image objects' node pictures (crop, zoom, shift, keyed sequences),
// file-name stamps, pages built at different factors, and the golden page.

#include "DropNodeFixture.h"

#include "foundation/ProgressIndicator.h"
#include "imaging/ResizePrefs.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "imaging/ColorTreatments.h"
#include "imaging/SepiaPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "layout/QuietDropNode.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <set>

using namespace droptest;

namespace {

// A picture whose pixels tell where they lie: red grows to the right, green
// downwards; the left third is bluer (no symmetry either way).
GWorldPtr Gradient(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Both sizes must be at least 2, as the divisors are the size less one. At 1080 wide,
            // column 540 has red 540 * 255 / 1079 = 127, and blue is 200 up to column 359.
            // ThePrintedPictureKeepsTheNodesCropZoomAndShift repeats this formula to tell which
            // pixel was printed.
            const Rgb c { x * 255 / (width - 1), y * 255 / (height - 1), x < width / 3 ? 200 : 40 };
            imagingtest::SetPixel(world, x, y, Argb(c));
        }
    return world;
}

// Previews at the size of a 3 x 2 inch node on a page built at factor 1,
// full-size pictures five times larger.
class PrintingHandler : public QuadrantHandler {
public:
    GWorldPtr GetPreviewImage() override { return Gradient(previewWidth, previewHeight); }
    GWorldPtr GetFullSizeImage() override
    {
        // Counts the request even when it then fails, so zero means that no full-size picture was
        // asked for.
        ++fullReads;
        if (failFull)
            return nullptr;
        return fullPicture ? fullPicture(fullWidth, fullHeight) : Gradient(fullWidth, fullHeight);
    }
    // 3 x 2 inches at 72 pixels per inch is 216 x 144, and 1080 / 216 gives the factor of 5 that a
    // test expects from a node on such a page.
    short previewWidth { 216 };
    short previewHeight { 144 };
    short fullWidth { 1080 };
    short fullHeight { 720 };
    int fullReads { 0 };
    bool failFull { false };
    GWorldPtr (*fullPicture)(short, short) { nullptr };
};

// Posts Escape to a window when it is drawn (Command-period for the page).
class EscapeObject : public TLayoutObject {
public:
    explicit EscapeObject(QWidget* w)
        : window(w)
    {
        // ImageObject() picks objects by this tag and casts them to TImageObject, so it must not
        // be the image tag.
        fObjectType = MakeOSType("esc ");
    }
    EscapeObject* Clone() const override { return new EscapeObject(*this); }
    bool Draw4Printing(OpaqueGrafPtr*, short, TPrintView*) override
    {
        // Posting only queues the key: it arrives when Qt next handles events, after this object
        // has returned. Qt owns the event from here on.
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
                                                          QString(QChar(27))));
        return true;
    }
    QWidget* window;
};

// Owns one offscreen and disposes of it at the end of its scope, so the early return of a failed
// assertion still frees it. Copying is ruled out because two owners would dispose of the same
// world twice.
struct World {
    GWorldPtr world { nullptr };
    explicit World(GWorldPtr w)
        : world(w)
    {
    }
    ~World()
    {
        if (world)
            DisposeGWorld(world);
    }
    World(const World&) = delete;
    int Width() const { return BoundsOf(world).right; }
    int Height() const { return BoundsOf(world).bottom; }
    long CountNot(Rgb colour, CRect_AC r) const
    {
        long n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += !(PixelRgb(world, x, y) == colour);
        return n;
    }
};

// Equal bounds are checked first, which also makes the loop over a's pixels valid for b.
bool SamePixels(GWorldPtr a, GWorldPtr b)
{
    const CRect_AC ra = BoundsOf(a);
    if (!(ra == BoundsOf(b)))
        return false;
    for (int y = 0; y < ra.bottom; ++y)
        for (int x = 0; x < ra.right; ++x)
            if (imagingtest::Pixel(a, x, y) != imagingtest::Pixel(b, x, y))
                return false;
    return true;
}

// Fixture with a 300 dpi canvas and a handler that makes its pictures in memory. Tests may change
// the canvas and the four groups of preferences saved here, as TearDown writes the copies back.
class DropPagePrintingTest : public DropPageTest {
protected:
    void SetUp() override
    {
        DropPageTest::SetUp();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedOneUp = *getMyNewOneUpPrefs();
        fSavedResize = *getMyResizePrefs();
        fSavedSepia = *getMySepiatonePrefs();
        fSavedCanvas = getCurrentCanvas();
        fCanvas.templateInfo.dpi = 300;
        fCanvas.templateInfo.templateMode1 = 1;
        fCanvas.isColorPrint = 1;
        // Current by address: a test that edits fCanvas later changes what the next render does.
        SetCurrentCanvas(&fCanvas);
        getMyPreviewPrefs()->highResolutionPreview = 0;
        getMyPreviewPrefs()->cropWhere = 1;
        getMyResizePrefs()->resizeType4UpSizing = 2;
        getMyResizePrefs()->resizeType4DownSizing = 2;
        // Off, so that shift and zoom come from the node and not from properties stored with the
        // image; ZoomAndInsetTurnAndScaleTheNodesShift turns it on.
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        fImages = filetest::Scratch("Images");
        // The current full-size picture is shared between renders; dropped here, it cannot come
        // from an earlier test.
        DisposeCurrentImageGWorldPtr();
    }
    void TearDown() override
    {
        fWindow.reset();
        DisposeCurrentImageGWorldPtr();
        DropPageTest::TearDown();
        *getMyPreviewPrefs() = fSavedPreview;
        *getMyNewOneUpPrefs() = fSavedOneUp;
        *getMyResizePrefs() = fSavedResize;
        *getMySepiatonePrefs() = fSavedSepia;
        SetCurrentCanvas(fSavedCanvas);
        gUseCurrentImageAlways = false;
    }

    TImageFileObject* NewImage(const std::string& name)
    {
        TImageFileObject* image = NewImageFile(fHandler, fImages, name);
        image->SetFileSize(CPoint_AC(fHandler.fullWidth, fHandler.fullHeight));
        return image;
    }

    // A 4 x 6 inch template of two image boxes, built into `maxRect`.
    TDropView* TwoNodePage(CRect_AC maxRect = CRect_AC(0, 0, 288, 432), const char* name = "Two")
    {
        // At factor 1 an inch is 72 pixels, so 288 x 432 gives exactly 4 x 6 inches. The second
        // box is 3 x 2.5, not the pictures' 3 : 2, so a picture there has to be cropped or fitted.
        WriteTemplate(fTemplates + "/" + name, { Image(0.5, 0.5, 3, 2), Image(0.5, 3, 3, 2.5) }, 4, 6);
        TDropView* page = NewPage();
        page->DrawViews(maxRect, Named(name), false);
        return page;
    }

    // Counts image objects only, from 1 and in list order, so stamps and other objects between
    // them do not shift n. Null when there are fewer than n.
    TImageObject* ImageObject(TDropView* page, int n) const
    {
        int seen = 0;
        const CList_AC* list = page->GetObjectList();
        for (long i = 1; i <= list->GetSize(); ++i)
            if (auto* object = static_cast<TLayoutObject*>(list->At(i)); object->GetObjectType() == kImageObjectTag)
                if (++seen == n)
                    return static_cast<TImageObject*>(object);
        return nullptr;
    }

    // The box of image object `n` at 300 dpi.
    static CRect_AC Box300(const TImageObject* object)
    {
        // The casts cut fractions off. The first box of TwoNodePage becomes 150, 150, 1050, 750.
        return CRect_AC(short(300 * object->fX), short(300 * object->fY), short(300 * (object->fX + object->fWidth)),
                        short(300 * (object->fY + object->fHeight)));
    }

    // The preview window's mode as the nodes and the image objects read it.
    void InMode(short mode)
    {
        fWindow = std::make_unique<ModeWindow>(mode);
        getMyPreviewPrefs()->startupMode = mode;
    }

    // Declared before fScope, which refers to it: members are destroyed in reverse, so the scope
    // ends while the handler still exists.
    PrintingHandler fHandler;
    imagelisttest::CurrentHandlerScope fScope { fHandler };
    tNewCanvasSizesVersion14 fCanvas {};
    std::string fImages;
    std::unique_ptr<ModeWindow> fWindow;
    tPreviewPrefStruct fSavedPreview {};
    tNewOneUpPrefStruct fSavedOneUp {};
    tResizePrefStruct fSavedResize {};
    tSepiatonePrefs fSavedSepia {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

// ---- Resolution --------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, EachRendererDrawsAtItsResolutionAndLeavesPreviewState)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);

    struct Case {
        const char* what;
        bool preview;
        short highResolution;
        short previewDPI;
        int width, height;
    };
    // Print uses the canvas: 4 x 300 by 6 x 300. The plain preview keeps the page's own 288 x 432
    // and ignores its 150 dpi, which counts only at high resolution: 4 x 150 by 6 x 150.
    for (const Case c : { Case { "print", false, 0, 300, 1200, 1800 }, Case { "preview", true, 0, 150, 288, 432 },
                          Case { "high-resolution preview", true, 1, 150, 600, 900 } }) {
        getMyPreviewPrefs()->highResolutionPreview = c.highResolution;
        getMyPreviewPrefs()->myPreviewDPI = c.previewDPI;
        World rendered(page->Draw4Printing(c.preview, false));
        ASSERT_NE(rendered.world, nullptr) << c.what;
        EXPECT_EQ(rendered.Width(), c.width) << c.what;
        EXPECT_EQ(rendered.Height(), c.height) << c.what;
        EXPECT_FALSE(fHandler.IsPrintPreview()) << c.what;
    }
    // The resolution is an argument here, not the canvas's: 4 inches at 100 dpi is 400, and below
    // 6 inches at 72 dpi is 432.
    World keyed(page->Draw4CKPrinting(100));
    ASSERT_NE(keyed.world, nullptr);
    EXPECT_EQ(keyed.Width(), 400);
    World keyedNew(page->Draw4CKPrintingNew(72));
    ASSERT_NE(keyedNew.world, nullptr);
    EXPECT_EQ(keyedNew.Height(), 432);
    EXPECT_FALSE(fHandler.IsPrintPreview());
}

TEST_F(DropPagePrintingTest, AChromaKeyTemplateWithOneImageOrAMessageWhenItIsMissing)
{
    WriteTemplate(fTemplates + "/Key", { Image(0.5, 0.5, 3, 5) }, 4, 6);
    NewImage("a.jpg");
    TDropView* page = NewPage();
    FSSpec key {};
    ASSERT_EQ(PathToFSSpec(fTemplates + "/Key", &key), noErr);
    World high(page->DrawPreviewForCKWithImage(key, 1, CStr255_AC("a.jpg"), true, true));
    ASSERT_NE(high.world, nullptr);
    EXPECT_EQ(high.Width(), 1200);
    EXPECT_EQ(high.Height(), 1800);
    // The box of 3 x 5 inches placed at 0.5 inch spans 150 to 1050 across and 150 to 1650 down at
    // 300 dpi.
    EXPECT_GT(high.CountNot(kWhite, CRect_AC(150, 150, 1050, 1650)), 0) << "the image is drawn";

    page->CleanUp();
    World low(page->DrawPreviewForCKWithImage(key, 1, CStr255_AC("a.jpg"), true, false));
    ASSERT_NE(low.world, nullptr);
    EXPECT_EQ(low.Width(), 288);

    World none(page->DrawPreviewForCKWithImage(Named("Nowhere"), 1, CStr255_AC("a.jpg"), true, true));
    EXPECT_EQ(none.world, nullptr);
    ASSERT_FALSE(fAlerts.Messages().empty());
    EXPECT_NE(fAlerts.Messages().back().find("Could not find template"), std::string::npos);
}

// ---- Finishing ---------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, TheCanvasMirrorsThenGreysThenTonesThePage)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    Node(page, 2)->LoadImage(NewImage("b.jpg"), false);

    // The expected page is made by hand from a render without any finishing. Grey has to come
    // before sepia, as greying last would take the tone out again.
    World plain(page->Draw4Printing(false, false));
    ASSERT_NE(plain.world, nullptr);
    doMirrorTheImageInGWorld(plain.world);
    doGrayScaleTheImageInGWorld(plain.world);
    ConvertOffscreenToSepiaNew(plain.world, getMySepiatonePrefs()->colorAdjustInfo, plain.world, 98);

    // Changed only after the plain render. The type 98 is the same value the toning above was
    // called with.
    fCanvas.canvasType = 98;
    fCanvas.isColorPrint = 0;
    fCanvas.isMirror = 1;
    World finished(page->Draw4Printing(false, false));
    ASSERT_NE(finished.world, nullptr);
    EXPECT_TRUE(SamePixels(finished.world, plain.world));
}

// ---- Cancel ------------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, CommandPeriodAsksWhetherToStop)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    QWidget window;
    window.resize(50, 50);
    window.show();
    // First in the list, ahead of the image objects, so that the key is waiting while there is
    // still a page to draw.
    page->GetObjectList()->InsertFirst(new EscapeObject(&window));
    const CRect_AC box = Box300(ImageObject(page, 1));

    // Answer 1 stops the print and no page comes back; answer 2 goes on and gives the whole page.
    for (const short answer : { 1, 2 }) {
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(answer);
        World rendered(page->Draw4Printing(false, false));
        ASSERT_EQ(alerts.Alerts().size(), 1u) << answer;
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1035);
        EXPECT_EQ(rendered.world != nullptr, answer != 1);
        if (rendered.world) { // the whole page: the picture is drawn
            // No pixel of the gradient is white, since its blue is 200 or 40, so a filled box of
            // 900 x 600 counts 540,000.
            EXPECT_EQ(rendered.CountNot(kWhite, box), long(box.Width()) * box.Height());
        }
        EXPECT_FALSE(fHandler.IsPrintPreview());
    }
}

TEST_F(DropPagePrintingTest, ANestedNodePageWhosePictureCannotBeReadGivesNone)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    Rect bounds { 0, 0, 100, 100 };
    World under(myNewGWorld(&bounds));

    // 4 inches at the 72 dpi passed in make 288, although the world beneath is only 100 x 100.
    World drawn(page->Draw4DragAndDropPrinting(under.world, 72, CRect_AC(0, 0, 50, 50), 1));
    ASSERT_NE(drawn.world, nullptr);
    EXPECT_EQ(drawn.Width(), 288);
    // Without this the second render could take the picture held since the first and never ask the
    // handler that now fails.
    DisposeCurrentImageGWorldPtr();
    fHandler.failFull = true;
    World failed(page->Draw4DragAndDropPrinting(under.world, 72, CRect_AC(0, 0, 50, 50), 1));
    EXPECT_EQ(failed.world, nullptr);
}

// ---- Image objects ------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, ANodeWithoutAnImageAnswersNoImageAndLeavesThePage)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    TImageObject* object = ImageObject(page, 1);
    EXPECT_EQ(object->GetImageToPrint(), -1);
    Rect bounds { 0, 0, 1800, 1200 };
    World sheet(myNewGWorld(&bounds));
    CStr255_AC name("before");
    // -97 says the node has no image. The object must return before it draws or reads anything, so
    // the sheet stays white and no full-size picture is asked for.
    EXPECT_EQ(object->Draw4DragAndDropPrinting(sheet.world, 300, name), -97);
    EXPECT_EQ(sheet.CountNot(kWhite, CRect_AC(0, 0, 1200, 1800)), 0);
    EXPECT_EQ(fHandler.fullReads, 0);

    // Without a node the answer is 0, which is kept apart from the -97 of an empty node.
    TImageObject loose;
    loose.IImageObject(InchBox(0, 0, 1, 1));
    EXPECT_EQ(loose.Draw4DragAndDropPrinting(sheet.world, 300, name), 0) << "no node";
}

// A 2 x 2 picture of four colours: enlarged plainly it keeps four colours.
GWorldPtr FourColours(short, short)
{
    return Quadrants(2, 2);
}

// Enlarging 2 x 2 pixels to the 900 x 600 box tells the two ways of drawing apart: plain copying
// repeats the four colours, interpolation makes new ones between them.
TEST_F(DropPagePrintingTest, AlwaysCurrentCopiesPlainlyUnlessThePictureIsReduced)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    fHandler.fullPicture = FourColours;
    TImageObject* object = ImageObject(page, 1);
    const CRect_AC box = Box300(object);
    // The colours of the box that are none of the picture's four.
    const std::set<UInt32> four { UInt32(Argb(kRed)) & 0xFFFFFF, UInt32(Argb(kGreen)) & 0xFFFFFF,
                                  UInt32(Argb(kBlue)) & 0xFFFFFF, UInt32(Argb(kYellow)) & 0xFFFFFF };
    // Each run begins with no current picture and a fresh sheet, so neither can profit from the
    // other's. The result is the count of sampled pixels whose low 24 bits match none of the four
    // colours.
    auto blended = [&](bool alwaysCurrent) {
        DisposeCurrentImageGWorldPtr();
        Rect bounds { 0, 0, 1800, 1200 };
        World sheet(myNewGWorld(&bounds));
        CStr255_AC name;
        const short result = alwaysCurrent ? object->Draw4DragAndDropPrintingAlwaysCurrent(sheet.world, 300, name)
                                           : object->Draw4DragAndDropPrinting(sheet.world, 300, name);
        EXPECT_EQ(result, 1);
        long others = 0;
        for (int y = box.top; y < box.bottom; y += 3)
            for (int x = box.left; x < box.right; x += 3)
                others += !four.count(imagingtest::Pixel(sheet.world, x, y) & 0xFFFFFF);
        return others;
    };
    EXPECT_EQ(blended(true), 0) << "a plain copy";
    EXPECT_GT(blended(false), 0) << "smooth enlarging blends the colours";
}

// The order of the NewImage calls decides the numbers: first.jpg is image 1 and the node holds
// image 2. From a counter of 0 the print takes image 1 instead of the node's picture and leaves
// the counter at 2.
TEST_F(DropPagePrintingTest, AnAllImagesTemplateOutsideModeThreeStartsItsSequenceAtImageOne)
{
    InMode(5);
    fCanvas.templateInfo.templateMode1 = 3;
    TDropView* page = TwoNodePage();
    NewImage("first.jpg");
    Node(page, 1)->LoadImage(NewImage("second.jpg"), false);
    page->fNextCKImage = 0;
    Rect bounds { 0, 0, 1800, 1200 };
    World sheet(myNewGWorld(&bounds));
    CStr255_AC name;
    EXPECT_EQ(ImageObject(page, 1)->Draw4DragAndDropPrinting(sheet.world, 300, name), 1);
    EXPECT_EQ(name, CStr255_AC("first.jpg"));
    EXPECT_EQ(page->fNextCKImage, 2);

    // The quick preview of the current images never steps through.
    gUseCurrentImageAlways = true;
    // Image 2 is both the node's picture and the next in the sequence, so the name alone proves
    // little; the counter staying at 2 shows that no step was taken.
    EXPECT_EQ(ImageObject(page, 1)->Draw4DragAndDropPrinting(sheet.world, 300, name), 1);
    EXPECT_EQ(name, CStr255_AC("second.jpg"));
    EXPECT_EQ(page->fNextCKImage, 2);
}

TEST_F(DropPagePrintingTest, ThePrintedPictureKeepsTheNodesCropZoomAndShift)
{
    InMode(3);
    // A box of 3 x 2 inches: 216 x 144 page pixels at factor 1 and in the
    // preview, 1080 x 720 at full size.
    TDropView* page = TwoNodePage();
    TDropPreviewImage* node = Node(page, 1);
    node->LoadImage(NewImage("a.jpg"), false);
    ASSERT_EQ(node->GetImageScalingFactor(), 5.0f);
    struct Case {
        short zoomSteps;
        CPoint_AC shift;
    };
    for (const Case c : { Case { 0, CPoint_AC(0, 0) }, Case { 4, CPoint_AC(6, -4) }, Case { 2, CPoint_AC(-9, 3) } }) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoomSteps << " shift h " << c.shift.h << " v " << c.shift.v);
        node->fZoomSteps = c.zoomSteps;
        node->fOffset = c.shift;
        // The fields above are set directly, so this call has to follow them: the expected colour
        // is worked out from fCKSrcRect, which must match the new zoom and shift.
        node->Prepare4Drawing(false);
        DisposeCurrentImageGWorldPtr();
        World rendered(page->Draw4Printing(false, false));
        ASSERT_NE(rendered.world, nullptr);
        const CRect_AC box = Box300(ImageObject(page, 1));
        const Rgb printed = PixelRgb(rendered.world, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        // What the node shows at its centre, in full-size pixels.
        const CRect_AC shown = node->fCKSrcRect;
        // With the whole 216 x 144 preview shown, the centre is (108, 72), or (540, 360) at full
        // size, and both red and green should be 127.
        const int x = int((shown.left + shown.right) / 2.0f * 5);
        const int y = int((shown.top + shown.bottom) / 2.0f * 5);
        // Blue only helps the failure message; the checks compare red and green.
        const Rgb expected { x * 255 / 1079, y * 255 / 719, x < 360 ? 200 : 40 };
        // One channel step is about 4 full-size pixels; a shift or zoom
        // taken at another scale would be off by tens of them.
        EXPECT_LE(std::abs(printed.r - expected.r), 4) << printed << " " << expected;
        EXPECT_LE(std::abs(printed.g - expected.g), 4) << printed << " " << expected;
    }
}

// ---- Zoom and inset -----------------------------------------------------------------------------

// A node that answers fixed placement values.
class FixedNode : public layouttest::QuietDropNode {
public:
    // Each getter returns a plain field, so a test sets the placement directly, with no page,
    // window or loaded picture behind it.
    void GetOffset(CPoint_AC& out) const override { out = offset; }
    short GetZoomValue() const override { return zoom; }
    float GetRotation() const override { return rotation; }
    short GetResizeMode() const override { return resizeMode; }
    bool HasPicture() const override { return picture; }
    float GetImageScalingFactor() const override { return factor; }
    CPoint_AC offset;
    short zoom { 0 };
    float rotation { 0 };
    short resizeMode { 2 };
    bool picture { true };
    float factor { 1 };
};

TEST_F(DropPagePrintingTest, ZoomAndInsetTurnAndScaleTheNodesShift)
{
    FixedNode node;
    TImageObject object;
    object.IImageObject(InchBox(0, 0, 1, 1));
    object.fNode = &node;
    object.fImage = Gradient(1080, 720);
    const CRect_AC box(0, 0, 300, 300);
    struct Case {
        short mode;
        float startRotation;
        float factor;
        CPoint_AC offset;
        short zoom;
        CPoint_AC expectedOffset;
        short expectedZoom;
    };
    // 270 takes (h, v) to (-v, h), 90 to (v, -h), and 180 changes both signs. With factor 2.5 the
    // fractions are cut towards zero: 3 gives 7, -5 gives -12, and the zoom of 3 gives 7.
    for (const Case c : {
             Case { 3, 270, 1, CPoint_AC(10, 4), 0, CPoint_AC(-4, 10), 0 },
             Case { 3, 90, 1, CPoint_AC(10, 4), 0, CPoint_AC(4, -10), 0 },
             Case { 3, 180, 1, CPoint_AC(10, 4), 0, CPoint_AC(-10, -4), 0 },
             Case { 3, 0, 2.5f, CPoint_AC(3, -5), 3, CPoint_AC(7, -12), 7 },
         }) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.startRotation << " factor " << c.factor);
        InMode(c.mode);
        node.offset = c.offset;
        node.zoom = c.zoom;
        object.fStartRotation = c.startRotation;
        object.fScalingFactor = c.factor;
        CRect_AC source = CropAndResize(BoundsOf(object.fImage), box, 1);
        CRect_AC dest = box;
        object.Calculate4ZoomAndInset(source, dest, box);
        EXPECT_EQ(object.fOffset.h, c.expectedOffset.h);
        EXPECT_EQ(object.fOffset.v, c.expectedOffset.v);
        EXPECT_EQ(object.fInsetSteps, c.expectedZoom);
    }

    // Outside mode 3 the image's stored key properties give the shift and
    // three times their zoom.
    getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
    const std::string path = filetest::Touch(fImages + "/keyed.jpg");
    PathToFSSpec(path, &object.fImageFile);
    auto props = std::make_unique<tCKImageProperties>();
    props->imageProperties.offset = Point { 7, 5 }; // v 7, h 5
    props->imageProperties.zoom = 2;
    saveCKPropertiesToFile(object.fImageFile, props.get());
    InMode(5);
    // The node still offers a shift of its own, and the start rotation is 270. The expected 5 and
    // 7 show that the stored shift is used as it is, for turned it would be -7 and 5. The zoom is
    // 2 x 3 = 6.
    node.offset = CPoint_AC(10, 4);
    object.fStartRotation = 270;
    object.fScalingFactor = 1;
    CRect_AC source = CropAndResize(BoundsOf(object.fImage), box, 1);
    CRect_AC dest = box;
    object.Calculate4ZoomAndInset(source, dest, box);
    EXPECT_EQ(object.fOffset.h, 5);
    EXPECT_EQ(object.fOffset.v, 7);
    EXPECT_EQ(object.fInsetSteps, 6);

    // The test made the picture and the node is a local, so the one is disposed of here and both
    // pointers are cleared before the object is destroyed.
    DisposeGWorld(object.fImage);
    object.fImage = nullptr;
    object.fNode = nullptr;
}

TEST_F(DropPagePrintingTest, AJobTakesTheNodesTurnShiftZoomAndResizeModeInImagePixels)
{
    InMode(3);
    FixedNode node;
    node.rotation = 90;
    node.offset = CPoint_AC(10, 4);
    node.zoom = 6;
    node.resizeMode = 1;
    node.factor = 3;
    TImageObject object;
    object.IImageObject(InchBox(0, 0, 1, 1));
    object.fNode = &node;
    object.fStartRotation = 270;
    object.fResizeMode = 2;
    // A Pascal string: the length byte 5 and then five characters. The literal is split because
    // the "a" is a hexadecimal digit and would otherwise be read as part of the escape.
    FSSpec file { -1, 77, "\x05" "a.jpg" };
    // The shift is turned by the start rotation and then multiplied by the node's factor of 3, as
    // is the zoom: 6 x 3 = 18. The node's resize mode 1 replaces the object's own 2.
    EXPECT_TRUE(object.SetImageFSSpec(file));
    EXPECT_EQ(object.fImageRotation, 180); // 90 - 270 + 360
    EXPECT_EQ(object.fOffset.h, -12);      // (h -4, v 10) x 3
    EXPECT_EQ(object.fOffset.v, 30);
    EXPECT_EQ(object.fInsetSteps, 18);
    EXPECT_EQ(object.fResizeMode, 1);
    EXPECT_EQ(object.fColorAdjust, myImageColorAdjustInfo());

    // A node without a picture gives the chroma-key defaults.
    node.picture = false;
    getMyNewOneUpPrefs()->defaultOffset = Point { 2, 1 }; // v 2, h 1
    getMyNewOneUpPrefs()->defaultZoom = 5;
    EXPECT_TRUE(object.SetImageFSSpec(file));
    // Each default comes out three times: 1 to 3, 2 to 6 and, for the zoom, 5 to 15. The start
    // rotation of 270 does not turn them.
    EXPECT_EQ(object.fOffset.h, 3);
    EXPECT_EQ(object.fOffset.v, 6);
    EXPECT_EQ(object.fInsetSteps, 15);
    object.fNode = nullptr;
}

// ---- Stamps --------------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, AFileNameStampPrintsTheNameOfTheImageBeforeIt)
{
    InMode(3);
    auto stampAt = [](double top) {
        TStampObject* stamp = TStampObject::New(InchBox(0.5, top, 3, 0.4));
        stamp->fNumber = kFileNameStamp;
        return stamp;
    };
    // The order of the list matters: each stamp follows the image box whose name it takes, and
    // only the first box gets a picture.
    WriteTemplate(fTemplates + "/Stamped",
                  { Image(0.5, 0.5, 3, 2), stampAt(2.6), Image(0.5, 3.1, 3, 2), stampAt(5.2) }, 4, 6);
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Stamped"), false);
    Node(page, 1)->LoadImage(NewImage("shown.jpg"), false);

    World rendered(page->Draw4Printing(false, false));
    ASSERT_NE(rendered.world, nullptr);
    std::vector<TStampObject*> stamps;
    const CList_AC* list = page->GetObjectList();
    for (long i = 1; i <= list->GetSize(); ++i)
        if (auto* object = static_cast<TLayoutObject*>(list->At(i)); object->GetObjectType() == kStampObjectTag)
            stamps.push_back(static_cast<TStampObject*>(object));
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0]->fFileName, CStr255_AC("shown.jpg"));
    EXPECT_GT(rendered.CountNot(kWhite, CRect_AC(150, 780, 1050, 900)), 0) << "the name is printed";
    // An empty box still gives its stamp the text No File, but that text must not reach the paper.
    EXPECT_EQ(stamps[1]->fFileName, CStr255_AC("No File"));
    EXPECT_EQ(rendered.CountNot(kWhite, CRect_AC(150, 1560, 1050, 1680)), 0) << "nothing is printed";
}

// ---- Scale ----------------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, PagesBuiltAtDifferentFactorsPrintAlike)
{
    InMode(3);
    TImageFileObject* image = NewImage("a.jpg");
    TDropView* small = TwoNodePage(CRect_AC(0, 0, 144, 216), "Small");
    TDropView* large = TwoNodePage(CRect_AC(0, 0, 576, 864), "Large");
    // The width of 144 pixels over 4 inches x 72 gives 0.5, and 576 gives 2.
    ASSERT_FLOAT_EQ(small->GetFactor(), 0.5f);
    ASSERT_FLOAT_EQ(large->GetFactor(), 2.0f);
    for (TDropView* page : { small, large })
        for (int n : { 1, 2 })
            Node(page, n)->LoadImage(image, false);
    World a(small->Draw4Printing(false, false));
    World b(large->Draw4Printing(false, false));
    ASSERT_NE(a.world, nullptr);
    ASSERT_NE(b.world, nullptr);
    EXPECT_TRUE(SamePixels(a.world, b.world));

    // A shift of 10 view pixels on the factor-2 page moves the printed
    // picture by 10 x the node's scaling factor in image pixels (zoomed in,
    // so that the picture has room to move).
    TDropPreviewImage* node = Node(large, 1);
    TImageObject* object = ImageObject(large, 1);
    node->fZoomSteps = 10;
    World zoomed(large->Draw4Printing(false, false));
    ASSERT_NE(zoomed.world, nullptr);
    const CRect_AC unshifted = object->fExclusionSourceRect;
    node->fOffset = CPoint_AC(10, 0);
    World shifted(large->Draw4Printing(false, false));
    ASSERT_NE(shifted.world, nullptr);
    // On this page the box is 432 pixels wide, and 1080 / 432 is 2 in whole numbers, so the shift
    // of 10 should become 20 image pixels.
    const int factor = int(node->GetImageScalingFactor());
    EXPECT_EQ(factor, 1080 / 432);
    EXPECT_EQ(object->fOffset.h, 10 * factor);
    EXPECT_EQ(std::abs(object->fExclusionSourceRect.left - unshifted.left), 10 * factor);
}

// ---- A person's view ------------------------------------------------------------------------------

TEST_F(DropPagePrintingTest, GoldenTwoNodePage)
{
    InMode(3);
    TDropView* page = TwoNodePage();
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    TDropPreviewImage* second = Node(page, 2);
    second->LoadImage(NewImage("b.jpg"), false);
    second->fZoomSteps = 3;
    second->fOffset = CPoint_AC(8, -5);
    second->Prepare4Drawing(false);
    World rendered(page->Draw4Printing(false, false));
    ASSERT_NE(rendered.world, nullptr);

    QImage image(rendered.Width(), rendered.Height(), QImage::Format_RGB32);
    for (int y = 0; y < rendered.Height(); ++y)
        for (int x = 0; x < rendered.Width(); ++x)
            image.setPixel(x, y, imagingtest::Pixel(rendered.world, x, y) | 0xFF000000u);
    const std::string path = std::string(VORL_SOURCE_DIR) + "/tests/fixtures/pages/drop-two-nodes-4x6-300dpi.png";
    // With the variable set the render replaces the golden file and the test ends without
    // comparing, so look at the new picture before keeping it.
    if (std::getenv("VORL_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return;
    }
    QImage golden(QString::fromStdString(path));
    ASSERT_FALSE(golden.isNull()) << "no golden page " << path << " (VORL_UPDATE_GOLDEN=1 writes it)";
    // A PNG may load in another pixel format; in RGB32 both sides give comparable values.
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(golden.size(), image.size());
    long differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differing += golden.pixel(x, y) != image.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace

// A nested node whose image place shows an image prints its page turned a
// quarter, mirrored and toned at its place; the page is not abandoned.
TEST_F(DropPagePrintingTest, AFilledNestedNodePrintsTurnedMirroredAndToned)
{
    InMode(3);
    // Nested node files are looked up through gNodeFSSpec, so it points at the templates while the
    // page is built and is restored right after.
    const FSSpec savedNodes = gNodeFSSpec;
    gNodeFSSpec = gTemplateFSSpec;
    WriteTemplate(fTemplates + "/Card", { Image(0, 0, 1, 1.5) }, 1, 1.5);
    auto* node = new TNodeViewObject;
    node->INodeViewObject(InchBox(0.25, 0.25, 1, 1.5), Named("Card"), nullptr);
    node->SetConstants();
    node->fRotation = 2;
    node->fMirror = true;
    node->fSepia = true;
    WriteTemplate(fTemplates + "/Page", { node }, 2, 2);
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 144, 144), Named("Page"), false);
    gNodeFSSpec = savedNodes;
    ASSERT_EQ(page->GetNumberNodes(), 1);
    Node(page, 1)->LoadImage(NewImage("a.jpg"), false);
    auto* placed = static_cast<TNodeViewObject*>(page->GetObjectList()->At(1));

    World printed(page->Draw4CKPrinting(72));
    ASSERT_NE(printed.world, nullptr);
    EXPECT_TRUE(placed->fNodeFilled);

    // The same node page by hand: over white, turned clockwise, mirrored, sepia.
    Rect bounds { 0, 0, 144, 144 };
    World white(myNewColoredGWorld(&bounds, CRGBColor_AC(65535, 65535, 65535)));
    // Dropped so that the page made by hand fetches its own picture rather than using the one left
    // by the print.
    DisposeCurrentImageGWorldPtr();
    World picture(placed->NodeFile2DragAndDropViewPrint(white.world, 72));
    ASSERT_NE(picture.world, nullptr);
    // A quarter turn swaps the sides: the card is 72 wide and 108 high at 72 dpi, the turned one
    // 108 wide and 72 high.
    Rect turnedBounds { 0, 0, 72, 108 };
    World turned(myNewGWorld(&turnedBounds));
    ASSERT_TRUE(rotateImage90Degrees(2, picture.world, turned.world));
    doMirrorTheImageInGWorld(turned.world);
    ConvertOffscreenToSepiaNew(turned.world, getMySepiatonePrefs()->colorAdjustInfo, turned.world, kSepiaMode);
    int differing = 0, coloured = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 108; ++x) {
            // 0.25 inch at 72 dpi is 18 pixels, the corner where the node sits on the page.
            const UInt32 shown = imagingtest::Pixel(printed.world, 18 + x, 18 + y) & 0xFFFFFF;
            differing += shown != (imagingtest::Pixel(turned.world, x, y) & 0xFFFFFF);
            coloured += shown != 0xFFFFFF;
        }
    EXPECT_EQ(differing, 0);
    // Two blank pages would also match, so more than half of the 7,776 pixels must be other than
    // white.
    EXPECT_GT(coloured, 72 * 108 / 2) << "the image is printed";
}
