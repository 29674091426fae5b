// Pages of the print view and the image boxes on them, on generated
// pictures (PageTestSupport.h): page sizes, the images a page takes, the
// operator's cancel, golden pages and the pixels of single boxes.

#include "print/view/PrintViewRendering.h"
#include "print/TGeneralPrintHandler.h"
#include "print/view/TPrintView.h"

#include "layout/TImageObject.h"
#include "layout/TLayoutView.h"

#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CLongintList_AC.h"
#include "base/FixMath.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "print/PageTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pagetest;
using pagetest::Picture; // not the QuickDraw record

// ---- The fixture ------------------------------------------------------------------------

// A layout object that posts Escape to a window when it is drawn.
class EscapeObject : public TLayoutObject {
public:
    explicit EscapeObject(QWidget* w)
        : window(w)
    {
        // The type is set by hand because the object is made directly by a test and not read from
        // a template.
        fObjectType = MakeOSType("esc ");
    }
    // The copy shares the window pointer of the original, so both post to the same widget.
    EscapeObject* Clone() const override { return new EscapeObject(*this); }
    bool Draw4Printing(OpaqueGrafPtr*, short, TPrintView*) override
    {
        // postEvent only queues the key, and Qt takes ownership of the event. The key reaches the
        // window when events are next processed, which is after this draw has returned, so the
        // Escape is waiting before the next object is drawn.
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier,
                                                          QString(QChar(27))));
        return true;
    }
    // Not owned. The widget has to be alive whenever a page with this object is drawn, because the
    // queued key is sent to it.
    QWidget* window;
};

// The fixture prints from a view built in memory. A test adds pictures to fHandler, sets the page
// size, adds boxes and then calls Render; the handler is the current input handler from SetUp to
// TearDown, which is how the page finds its images.
class PageRendering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt must be running before a test makes a widget or posts an event.
        vorltest::EnsureQtApplication();
        UseGoldenPagePrefs();
        // The view is a plain member and not made from a view resource, so the step that follows
        // creation is called here.
        fView.DoPostCreate(nullptr);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
    }
    void TearDown() override
    {
        // The scope ends first, while fHandler still exists. The cached picture is global and
        // would otherwise be there for the next test to find.
        fScope.reset();
        DisposeCurrentImageGWorldPtr();
    }

    void AddPictures(const std::vector<Picture>& pictures)
    {
        // The qualified name is needed: inside the class, the plain name means this method and not
        // the helper of the namespace.
        pagetest::AddPictures(fHandler, vorltest::TestRoot() + "/sitting", pictures);
    }

    // An image box at (x, y) of w x h inches.
    TImageObject* AddBox(double x, double y, double w, double h, short resizeMode = 1)
    {
        // Bounds are Fixed values in points, 72 to the inch. A box at 0.5 inch that is 2 inches
        // wide runs from 36 to 180 points.
        TImageObject* box = TImageObject::New(
            CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + w)), X2Fix(72 * (y + h))));
        // The mode is assigned after SetConstants, so the value the test asked for is the one that
        // stands when the box is added.
        box->SetConstants();
        box->fResizeMode = resizeMode;
        // The view gets the pointer itself and no test deletes the box. The returned pointer stays
        // useful after this: tests change the border, rotation or mode through it before they
        // render.
        fView.AddObject(box);
        return box;
    }

    // Sets the page size in inches directly. It has to come before Render, except where the view
    // reads a saved template instead.
    void SetPage(float widthInches, float heightInches)
    {
        fView.fWidthInches = widthInches;
        fView.fHeightInches = heightInches;
    }

    // The tests use two modes. Mode 1 puts the current image in every box, and mode 3 gives each
    // box the next image of the list. With `repeat` the images start again when they run out, so
    // one picture can fill three boxes.
    templateInfo Mode(short mode, bool repeat)
    {
        templateInfo info;
        info.templateMode1 = mode;
        info.repeatFiles = repeat ? 1 : 0;
        return info;
    }

    // `first` counts images from 1: a page rendered with 2 in mode 1 shows pictures[1]. The result
    // is null when no page is made, so tests check page.world before they look at pixels.
    GWorldPtr Render(short dpi, short first, templateInfo* info)
    {
        return fView.Draw4Printing(dpi, first, info, nullptr, CRect_AC(), false);
    }

    // The box of `o` in pixels at `dpi`: each edge its point value times
    // dpi / 72, truncated.
    static CRect_AC Box(const TImageObject* o, short dpi)
    {
        // Each edge is worked out from its own position and not from a width, so two boxes that
        // share an edge in points share it in pixels too. An edge at 36 points gives 50 at 100
        // dpi; one at 48 points gives 169.33 at 254 dpi, cut to 169.
        const auto edge = [dpi](Fixed points) { return short(Fix2X(points) * dpi / 72.0); };
        return CRect_AC(edge(o->fBounds.left), edge(o->fBounds.top), edge(o->fBounds.right), edge(o->fBounds.bottom));
    }

    PictureHandler fHandler;
    TPrintView fView;
    // Held by pointer so that SetUp can begin the scope after the preferences are set, and
    // TearDown can end it before the cached picture is disposed of.
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
};

// Width and height are inches times dpi: 4 x 314 is 1256 and 6 x 314 is 1884. The view has no
// objects here and gets no template information, so each page must also be white all over.
TEST_F(PageRendering, PageSizeIsTheRoundedInchesTimesTheResolution)
{
    SetPage(4, 6);
    struct Case {
        short dpi;
        int width, height;
    };
    for (const Case c : { Case { 314, 1256, 1884 }, Case { 267, 1068, 1602 }, Case { 72, 288, 432 } }) {
        Page page(Render(c.dpi, 1, nullptr));
        ASSERT_NE(page.world, nullptr) << c.dpi;
        EXPECT_EQ(page.Width(), c.width) << c.dpi;
        EXPECT_EQ(page.Height(), c.height) << c.dpi;
        EXPECT_EQ(page.CountNot(kWhite, 0, 0, page.Width(), page.Height()), 0);
    }
    // A page that 16-bit coordinates cannot hold is not made.
    SetPage(400, 6);
    // 400 inches at 300 dpi would be 120000 pixels, far past 32767, the largest signed 16-bit
    // value. The height of 1800 would fit, so it is the width alone that prevents the page.
    EXPECT_EQ(Render(300, 1, nullptr), nullptr);
}

// One picture for three boxes, without repeating: the first box takes it, and the page is still
// returned with the other two left empty.
TEST_F(PageRendering, ImagesUsedUpEndThePageAtTheBoxWithoutAnImage)
{
    AddPictures({ { 300, 200, 1 } });
    SetPage(8, 10);
    TImageObject* boxes[] = { AddBox(0.5, 0.5, 2, 2), AddBox(3, 0.5, 2, 2), AddBox(0.5, 3, 2, 2) };
    templateInfo info = Mode(3, false);
    Page page(Render(100, 1, &info));
    ASSERT_NE(page.world, nullptr);
    const CRect_AC first = Box(boxes[0], 100);
    // The box runs from 50 to 250 pixels both ways. Fill mode leaves no white in it, so the count
    // of pixels that are not white equals its area, 200 x 200.
    EXPECT_EQ(page.CountNot(kWhite, first.left, first.top, first.right, first.bottom),
              long(first.right - first.left) * (first.bottom - first.top));
    for (TImageObject* b : { boxes[1], boxes[2] }) {
        const CRect_AC r = Box(b, 100);
        EXPECT_EQ(page.CountNot(kWhite, r.left, r.top, r.right, r.bottom), 0);
    }
}

// The object that posts the key is added before the box, so the question has to come between the
// two. Answer 1 gives up the page and returns null; answer 2 goes on and the box is drawn as if
// nothing had happened.
TEST_F(PageRendering, EscapeBeforeTheSecondObjectAsksWhetherToStop)
{
    AddPictures({ { 120, 80, 1 } });
    SetPage(2, 2);
    QWidget window;
    window.resize(50, 50);
    window.show();
    fView.AddObject(new EscapeObject(&window));
    AddBox(0, 0, 2, 2);

    struct Case {
        short answer;
        bool page;
    };
    // Both rounds use the same view and objects. The Escape is posted anew by each Render, so each
    // round must raise exactly one alert, and a fresh presenter keeps the counts apart.
    for (const Case c : { Case { 1, false }, Case { 2, true } }) {
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(c.answer);
        templateInfo info = Mode(1, false);
        Page page(Render(72, 1, &info));
        ASSERT_EQ(alerts.Alerts().size(), 1u) << c.answer;
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1035);
        EXPECT_EQ(page.world != nullptr, c.page) << c.answer;
        if (page.world) { // the whole page: the box is drawn
            EXPECT_EQ(page.CountNot(kWhite, 0, 0, 144, 144), 144 * 144);
        }
    }
}

// Four boxes of 4 x 5 inches tile the 8 x 10 page exactly. The index gives the column by remainder
// and the row by division: box 3 sits at 4 inches across and 5 down.
TEST_F(PageRendering, GoldenFourUpInFillMode)
{
    AddPictures(FourUpPictures());
    SetPage(8, 10);
    std::vector<TImageObject*> boxes;
    for (int i = 0; i < 4; ++i)
        boxes.push_back(AddBox(4 * (i % 2), 5 * (i / 2), 4, 5));
    templateInfo info = Mode(3, false);
    Page page(Render(300, 1, &info));
    ASSERT_NE(page.world, nullptr);
    ASSERT_EQ(page.Width(), 2400);
    ASSERT_EQ(page.Height(), 3000);
    for (int i = 0; i < 4; ++i) {
        const CRect_AC r = Box(boxes[std::size_t(i)], 300);
        // The centre pixel shows which picture landed in the box, so a wrong order of images fails
        // here with a clearer message than the golden comparison gives.
        EXPECT_EQ(page.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), fHandler.pictures[std::size_t(i)].Centre());
        EXPECT_EQ(page.CountNot(kWhite, r.left, r.top, r.right, r.bottom), long(1200) * 1500) << "fill mode, box " << i;
    }
    ExpectGolden(page, "four-up-fill-300dpi");
}

// Twenty small boxes in four columns and five rows. They are 1.75 inches wide at a pitch of 1.9,
// which leaves gaps of 0.15 inch; the last row ends at 0.25 + 7.6 + 1.75 = 9.6 inches, inside the
// page.
TEST_F(PageRendering, GoldenContactSheetOfTwenty)
{
    std::vector<Picture> pictures;
    // Odd numbers are landscape and even ones portrait, so both orientations are fitted into the
    // square boxes.
    for (int k = 1; k <= 20; ++k)
        pictures.push_back({ k % 2 ? 150 : 100, k % 2 ? 100 : 150, k });
    AddPictures(pictures);
    SetPage(8, 10);
    std::vector<TImageObject*> boxes;
    for (int i = 0; i < 20; ++i)
        boxes.push_back(AddBox(0.25 + 1.9 * (i % 4), 0.25 + 1.9 * (i / 4), 1.75, 1.75, 2));
    templateInfo info = Mode(3, false);
    Page page(Render(300, 1, &info));
    ASSERT_NE(page.world, nullptr);
    std::vector<CRect_AC> rects;
    for (int i = 0; i < 20; ++i) {
        const CRect_AC r = Box(boxes[std::size_t(i)], 300);
        rects.push_back(r);
        EXPECT_EQ(page.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), pictures[std::size_t(i)].Centre()) << i;
    }
    // Resize mode 2 leaves white bands inside the boxes, so their area cannot be counted as in
    // fill mode. What is checked instead is that nothing is drawn in the gaps and margins. Right
    // and bottom edges do not belong to a box.
    long outside = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            bool inBox = false;
            for (const CRect_AC& r : rects)
                inBox = inBox || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            outside += !inBox && page.At(x, y) != kWhite;
        }
    EXPECT_EQ(outside, 0);
    ExpectGolden(page, "contact-sheet-20-300dpi");
}

// A portrait picture in a box turned by 90 degrees: the bounds change from 2 x 3 to 3 x 2 inches,
// and the border follows the turned box.
TEST_F(PageRendering, GoldenTurnedBoxWithBorder)
{
    AddPictures({ { 400, 600, 1 } });
    SetPage(4, 6);
    TImageObject* box = AddBox(0.5, 1, 2, 3);
    box->SetImageRotation(90); // now 3 x 2 inches
    box->fBorderOn = 1;
    box->fBorderWidth = 1;
    // Colour channels have 16 bits here, so 65535 is full blue and reads back as 0x0000FF from the
    // page.
    box->fBorderColor = CRGBColor_AC(0, 0, 65535);
    templateInfo info = Mode(1, false);
    Page page(Render(300, 1, &info));
    ASSERT_NE(page.world, nullptr);
    // Taken after the rotation, since the rotation changes fBounds. A rectangle computed before it
    // would be 600 x 900 pixels and not 900 x 600.
    const CRect_AC r = Box(box, 300);
    EXPECT_EQ(r.right - r.left, 900);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_EQ(page.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), fHandler.pictures[0].Centre());
    // A border of 1 point at 300 dpi: 4 pixels inside the box's edge.
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(page.At(r.left + d, (r.top + r.bottom) / 2), 0x0000FFu) << d;
        EXPECT_EQ(page.At((r.left + r.right) / 2, r.bottom - 1 - d), 0x0000FFu) << d;
    }
    // 300 / 72 is 4.17, cut to 4, so the fifth pixel from the edge already belongs to the picture.
    EXPECT_NE(page.At(r.left + 4, (r.top + r.bottom) / 2), 0x0000FFu);
    // The count over the whole page equals the count inside the box, which shows that nothing was
    // drawn outside it.
    EXPECT_EQ(page.CountNot(kWhite, 0, 0, page.Width(), page.Height()),
              page.CountNot(kWhite, r.left, r.top, r.right, r.bottom));
    ExpectGolden(page, "turned-box-border-300dpi");
}

// ---- Single boxes ------------------------------------------------------------------------------

TEST_F(PageRendering, FillModeCoversTheBoxOtherModesLeaveBands)
{
    AddPictures({ { 300, 200, 1 } });
    SetPage(3, 3);
    TImageObject* box = AddBox(0.5, 0.5, 2, 2);
    // Only 1 fills the box. 0, 2 and 7 must all fit the whole picture inside it. The one box is
    // kept and its mode changed between pages, so a mode has to take effect at drawing time.
    for (short mode : { 1, 0, 2, 7 }) {
        box->fResizeMode = mode;
        templateInfo info = Mode(1, false);
        Page page(Render(144, 1, &info));
        ASSERT_NE(page.world, nullptr);
        const CRect_AC r = Box(box, 144); // 288 x 288 pixels
        // Holds the number of pixels that are not white, that is, the area the picture covers.
        const long white = page.CountNot(kWhite, r.left, r.top, r.right, r.bottom);
        if (mode == 1) {
            EXPECT_EQ(white, 288L * 288) << mode;
        } else {
            // 3:2 fitted into a square: 288 x 192, white bands of 48 above and below.
            EXPECT_EQ(white, 288L * 192) << mode;
            // The picture starts (288 - 192) / 2 = 48 rows down: row 47 is the last white one and
            // row 48 the first of the picture. Below, the row at bottom - 48 is the first white
            // one again.
            EXPECT_EQ(page.At(r.left + 144, r.top + 47), kWhite) << mode;
            EXPECT_NE(page.At(r.left + 144, r.top + 48), kWhite) << mode;
            EXPECT_EQ(page.At(r.left + 144, r.bottom - 48), kWhite) << mode;
        }
    }
}

// A saved template of boxes that meet: 6 to 48 points and 48 to 90 points
// across, and a third below them from 48 to 90 points down. Printed at
// several resolutions, the pictures meet with no white between them.
TEST_F(PageRendering, BoxesThatMeetOnTheTemplateMeetOnThePageAtEveryResolution)
{
    AddPictures({ { 300, 200, 1 } });
    RegisterMacAppClasses(); // saving shows the progress window
    const std::string path = vorltest::TestRoot() + "/Touching";
    {
        // The layout lives only in this block, so what the print view shows later can come only
        // from the saved file.
        TLayoutView layout;
        layout.SetViewSize(CLongPoint_AC(96, 96));
        const CLongRect_AC boxes[] = { { X2Fix(6), X2Fix(6), X2Fix(48), X2Fix(48) },
                                       { X2Fix(48), X2Fix(6), X2Fix(90), X2Fix(48) },
                                       { X2Fix(6), X2Fix(48), X2Fix(48), X2Fix(90) } };
        for (const CLongRect_AC& bounds : boxes) {
            TImageObject* box = TImageObject::New(bounds);
            box->fResizeMode = 1; // fill
            layout.AddObject(box);
        }
        // An empty file is put in place first, so that the path already names a file when its
        // FSSpec is made and passed to doSave.
        vorltest::WriteFileBytes(path, {});
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(path, &file), noErr);
        layout.doSave(file);
    }
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(path, &file), noErr);
    ASSERT_EQ(fView.ReadObjects(file, true), kPrintViewTemplateRead);
    ASSERT_EQ(fView.GetObjectList()->GetSize(), 3);

    // 254 and 334 dpi are the telling cases, because the shared edge at 48 points falls between
    // two pixels there: 169.33 and 222.67. A box whose width was rounded apart from its position
    // could leave a white line at the seam.
    for (short dpi : { 72, 150, 254, 300, 334, 600 }) {
        // Mode 3 with repeating, because the single picture has to fill all three boxes.
        templateInfo info = Mode(3, true);
        Page page(Render(dpi, 1, &info));
        ASSERT_NE(page.world, nullptr) << dpi;
        const short meet = short(48 * dpi / 72); // 48 points: whole at each of these
        const short start = short(6.0 * dpi / 72), end = short(90.0 * dpi / 72);
        // 27 points is the middle of the first box, both across and down. A row at this height
        // crosses the two upper boxes, and a column at this distance crosses the two on the left.
        const short middle = short(27.0 * dpi / 72);
        long across = 0, down = 0;
        for (int x = start; x < end; ++x)
            across += page.At(x, middle) == kWhite;
        for (int y = start; y < end; ++y)
            down += page.At(middle, y) == kWhite;
        EXPECT_EQ(across, 0) << dpi << " dpi: white between the boxes side by side";
        EXPECT_EQ(down, 0) << dpi << " dpi: white between the boxes one above the other";
        EXPECT_NE(page.At(meet - 1, middle), kWhite) << dpi;
        EXPECT_NE(page.At(middle, meet - 1), kWhite) << dpi;
        // The first pixel past the right edge must be white, so the seam may not be closed by
        // drawing boxes too large.
        EXPECT_EQ(page.At(end, middle), kWhite) << dpi;
    }
}

// The border goes round the fitted picture and not round the box. The box covers 72 to 360 both
// ways; the 3:2 picture is 192 high and starts 48 lower, at 120.
TEST_F(PageRendering, BorderOfOnePointAt144DpiIsTwoPixelsRoundThePicture)
{
    AddPictures({ { 300, 200, 1 } });
    SetPage(3, 3);
    TImageObject* box = AddBox(0.5, 0.5, 2, 2, 2);
    box->fBorderOn = 1;
    box->fBorderWidth = 1;
    box->fBorderColor = CRGBColor_AC(65535, 0, 0);
    templateInfo info = Mode(1, false);
    Page page(Render(144, 1, &info));
    ASSERT_NE(page.world, nullptr);
    // The fitted picture: (72, 120) to (360, 312).
    const int left = 72, top = 120, right = 360, bottom = 312, midX = 216, midY = 216;
    struct Probe {
        int x, y;
        bool border;
    };
    // Going inwards from each edge, two pixels have the border colour and the third does not. On
    // the left, right and top, the pixel just outside is probed as well.
    const Probe probes[] = {
        { left, midY, true }, { left + 1, midY, true }, { left + 2, midY, false }, { left - 1, midY, false },
        { right - 1, midY, true }, { right - 2, midY, true }, { right - 3, midY, false }, { right, midY, false },
        { midX, top, true }, { midX, top + 1, true }, { midX, top + 2, false }, { midX, top - 1, false },
        { midX, bottom - 1, true }, { midX, bottom - 2, true }, { midX, bottom - 3, false },
    };
    for (const Probe& p : probes)
        EXPECT_EQ(page.At(p.x, p.y) == 0xFF0000u, p.border) << p.x << "," << p.y;
}

TEST_F(PageRendering, TwoBoxesOfOneImageReadItOnce)
{
    AddPictures({ { 300, 200, 1 }, { 200, 300, 2 } });
    SetPage(6, 3);
    AddBox(0.5, 0.5, 2, 2);
    AddBox(3, 0.5, 2, 2);
    templateInfo info = Mode(1, false); // the current image in every box
    // Starts at image 2, so both boxes must show pictures[1].
    Page page(Render(72, 2, &info));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(fHandler.reads, 1);
    EXPECT_EQ(fHandler.Printed(), 1); // and hand it over once
    // The middle of each box: half an inch is 36 pixels and half the box is 72. The second box
    // starts at 3 inches, 216 pixels.
    EXPECT_EQ(page.At(36 + 72, 36 + 72), fHandler.pictures[1].Centre());
    EXPECT_EQ(page.At(216 + 72, 36 + 72), fHandler.pictures[1].Centre());
    // With template information the page lets the cached picture go.
    EXPECT_EQ(gCurrentGWorld, nullptr);
}

TEST_F(PageRendering, BoxesThatNeedWhatIsNotAvailableAbandonThePage)
{
    AddPictures({ { 300, 200, 1 } });
    SetPage(3, 3);
    TImageObject* box = AddBox(0.5, 0.5, 2, 2);
    struct Case {
        const char* name;
        bool composite;
        const char* category;
        bool page;
    };
    const Case cases[] = {
        { "keyed", true, "", true },
        { "a missing graphic draws the box alone", false, "FRAMES", true },
        { "cut-outs draw no graphic", false, "CUT-OUT FILES", true },
    };
    for (const Case& c : cases) {
        box->fDoComposite = c.composite;
        // Category and name are Pascal strings: the length goes in byte 0 and the characters
        // follow without a terminator. The box is reused, so every round writes the length again;
        // an empty category is just length 0.
        box->fGraphicCategory[0] = UInt8(std::strlen(c.category));
        std::memcpy(box->fGraphicCategory + 1, c.category, std::strlen(c.category));
        box->fGraphicName[0] = 1;
        box->fGraphicName[1] = 'G';
        vorltest::StderrCapture log;
        templateInfo info = Mode(1, false);
        Page page(Render(72, 1, &info));
        EXPECT_EQ(page.world != nullptr, c.page) << c.name;
        if (!c.page) {
            EXPECT_NE(log.Text().find("not available"), std::string::npos) << c.name;
        } else if (c.composite) {
            EXPECT_EQ(log.Text().find("keying is not available"), std::string::npos) << c.name;
        }
    }
}

// The chroma-key templates folder `folder` with an empty "Santa" in it.
void UseSantaFolder(const std::string& folder)
{
    // Makes the templates folder and the folder inside it in one call, and does not mind if they
    // exist. A failed ASSERT below leaves only this helper, not the test that called it.
    fs::create_directories(folder + "/Santa");
    FSSpec folderItem {};
    ASSERT_EQ(PathToFSSpec(folder, &folderItem), noErr);
    // folderItem names the folder as seen from its parent. The global takes the folder's own
    // directory ID as the parent, so that names are looked up inside the folder.
    gTemplateFSSpec2 = FSSpec { folderItem.vRefNum, SInt32(GetFolderDirID(folderItem)), { 0 } };
}

// "PortraitLayout": a 2 x 3 inch template with one box over the whole page;
// "LandscapeLayout" no template.
void WriteSantaTemplates(const std::string& folder)
{
    // No view takes this box, since only its record is wanted, so it is owned here. 144 x 216
    // points is the full 2 x 3 inches.
    std::unique_ptr<TImageObject> box(TImageObject::New(CLongRect_AC(0, 0, X2Fix(144), X2Fix(216))));
    box->SetConstants();
    CBufferStream_AC records;
    box->WriteToNew(&records);
    vorltest::Bytes file = vorltest::FromHex("717669 4D4D 0000044D 000000D8 00000090 40000000 40400000 0048 00000001");
    file.insert(file.end(), records.GetBuffer(), records.GetBuffer() + records.GetSize());
    vorltest::WriteFileBytes(folder + "/Santa/PortraitLayout", file);
    // Not a readable template. A portrait picture that was given this file would produce no page,
    // so the tests notice a wrong choice of orientation.
    vorltest::WriteFileBytes(folder + "/Santa/LandscapeLayout", vorltest::Bytes { 'q', 'v', 'x' });
}

// The same call is made before and after the templates are written. Without them it returns null
// and logs the reason; with them, the 200 x 300 picture gets the portrait page, 144 x 216 pixels
// at 72 dpi.
TEST_F(PageRendering, SantaPageComesFromTheTemplateOfTheImagesOrientation)
{
    AddPictures({ { 200, 300, 1 } });
    const std::string folder = vorltest::TestRoot() + "/ck";
    UseSantaFolder(folder);

    RegisterMacAppClasses(); // view resource 3000 makes a TPrintView
    vorltest::StderrCapture log;
    EXPECT_EQ(CreateOffscreenFromTemplateFile(1, 72), nullptr);
    EXPECT_NE(log.Text().find("Could not find Santa layout file"), std::string::npos);
    EXPECT_EQ(CreateOffscreenFromTemplateFile(2, 72), nullptr); // not in the sitting

    WriteSantaTemplates(folder);
    Page page(CreateOffscreenFromTemplateFile(1, 72));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(page.Width(), 144);
    EXPECT_EQ(page.Height(), 216);
    EXPECT_EQ(page.At(72, 108), fHandler.pictures[0].Centre());
}

// The Santa page is drawn under a canvas request of its own; the request
// current before is current again afterwards, also when there is no page.
class RequestSpyHandler : public PictureHandler {
public:
    // The image is fetched while the page is being drawn, which makes this the moment to see which
    // request is current. The kind is noted now because the request may be gone once the call
    // returns; afterwards the saved pointer is only compared.
    GWorldPtr GetFullSizeImage() override
    {
        during = gCurrentPrintHandler;
        kind = during ? during->WhatIsBeingPrinted() : -1;
        return PictureHandler::GetFullSizeImage();
    }
    TGeneralPrintHandler* during { nullptr };
    short kind { -1 };
};

// A plain TEST, because it needs its own kind of handler. It therefore repeats the steps of the
// fixture's SetUp by hand and disposes of the cached picture itself at the end.
TEST(SantaPageRequest, ACanvasRequestIsCurrentForTheCallAndTheEarlierOneAfterIt)
{
    vorltest::EnsureQtApplication();
    UseGoldenPagePrefs();
    RegisterMacAppClasses();
    RequestSpyHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    pagetest::AddPictures(handler, vorltest::TestRoot() + "/sitting", { { 200, 300, 1 } });
    const std::string folder = vorltest::TestRoot() + "/ck";
    UseSantaFolder(folder);

    TGeneralPrintHandler earlier;
    earlier.PrintWhat(cPrint_Package, false, false);
    // The call that fails is tested first: the earlier request must be put back on that path as
    // well.
    EXPECT_EQ(CreateOffscreenFromTemplateFile(1, 72), nullptr); // no template yet
    EXPECT_EQ(gCurrentPrintHandler, &earlier);

    WriteSantaTemplates(folder);
    Page page(CreateOffscreenFromTemplateFile(1, 72));
    ASSERT_NE(page.world, nullptr);
    // Not null shows that the image was read under a request at all, and the next check that this
    // was a new one and not the earlier one.
    EXPECT_NE(handler.during, nullptr);
    EXPECT_NE(handler.during, &earlier);
    EXPECT_EQ(handler.kind, cPrint_Canvas);
    EXPECT_EQ(gCurrentPrintHandler, &earlier);
    DisposeCurrentImageGWorldPtr();
}

} // namespace
