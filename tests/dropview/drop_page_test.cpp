// The drag-and-drop page: a template built as image nodes and text views at
// the page's scale, the placements of the image and background objects
// (nested nodes included), empty nodes, the zoom box, overlay views, the
// pixel readout, the page as a picture, clones and the current tool.

#include "dropview/DropPageFixture.h"

#include "foundation/FileIdentity.h"

#include "layout/TMyObject.h"
#include "preview/TRGBValuesWindow.h"
#include "chromakey/TRGBValuesView.h"
#include "foundation/DateUtilities.h"

#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Window.h"
#include "graphics/CoreGraphics.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

using namespace droptest;

namespace {

const Rgb kRed { 255, 0, 0 };
const Rgb kWhite { 255, 255, 255 };

// The centre colours of the empty-node icons and the placeholder picture.
const Rgb kIcon0 { 160, 200, 255 };
const Rgb kIcon90 { 170, 230, 170 };
const Rgb kIcon180 { 250, 235, 150 };
const Rgb kIcon270 { 250, 180, 200 };
// Expected for a start rotation that is no quarter turn; the icon test reaches it with 45.
const Rgb kIconOther { 210, 210, 210 };
const Rgb kPlaceholder { 200, 190, 240 };

// Counts the alerts whose whole text equals the given one. Each comparison adds 0 or 1, so a
// longer message that merely contains the text is not counted.
int Count(const vorltest::RecordingAlertPresenter& alerts, const std::string& text)
{
    int n = 0;
    for (const std::string& shown : filetest::Messages(alerts))
        n += shown == text;
    return n;
}

// A world of the size filled with one colour (owned by the caller).
GWorldPtr Solid(short width, short height, Rgb colour)
{
    // A Rect is ordered top, left, bottom, right, which is why the height comes before the width.
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    // Each pixel is packed as ARGB with full alpha, so kRed is written as 0xFFFF0000.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            imagingtest::SetPixel(world, x, y, 0xFF000000u | UInt32(colour.r) << 16 | UInt32(colour.g) << 8 | UInt32(colour.b));
    return world;
}

} // namespace

// ---- Building ---------------------------------------------------------------------------------------

TEST_F(DropPageTest, TheTemplateBecomesNodesAndTextViewsAtThePagesScale)
{
    WriteStandardTemplate("Standard");
    // The standard page measures 4 x 6 inches, 288 x 432 units at 72 to the inch. A width of 576
    // therefore gives factor 2 and a width of 144 gives 0.5. A node one inch from the left and top
    // starts at 72 x 2 = 144 in the first case and at 72 x 0.5 = 36 in the second.
    const struct {
        CRect_AC maxRect;
        float factor;
        CRect_AC text, firstNode;
    } cases[] = {
        { CRect_AC(0, 0, 576, 864), 2.0f, CRect_AC(144, 144, 432, 288), CRect_AC(144, 144, 288, 288) },
        { CRect_AC(0, 0, 144, 216), 0.5f, CRect_AC(36, 36, 108, 72), CRect_AC(36, 36, 72, 72) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        TDropView* page = NewPage();
        // The capture has to exist before DrawViews runs, because the scaling factor is logged
        // during the build.
        vorltest::StderrCapture log;
        page->DrawViews(c.maxRect, Named("Standard"), false);
        EXPECT_EQ(page->GetFactor(), c.factor);
        char line[64];
        // %f prints six decimals, so the line looked for ends in 2.000000 or 0.500000.
        std::snprintf(line, sizeof line, "Drop view scaling factor = %f", double(c.factor));
        EXPECT_NE(log.Text().find(line), std::string::npos);
        EXPECT_EQ(FrameOf(page), c.maxRect) << "the frame is the fitted rectangle";

        // The order matters to the checks below and to the clone test: the nodes come first, and
        // the text view is the fourth subview, at index 3.
        EXPECT_EQ(Ids(page), "pict pict pict text ");
        EXPECT_EQ(page->GetNumberNodes(), 3);
        EXPECT_TRUE(page->HasCertainObject(kAttributeObjectTag));
        EXPECT_FALSE(page->HasCertainObject(kTextObjectTag));
        EXPECT_EQ(page->GetNumberOfCertainObject(kImageObjectTag), 3);
        EXPECT_EQ(page->GetFirstViewOfType(kTextViewID), page->GetSubViews()[3]);
        EXPECT_EQ(page->GetFirstViewOfType(kOverlayViewID), nullptr);
        EXPECT_EQ(FrameOf(page->GetSubViews()[3]), c.text);
        EXPECT_EQ(FrameOf(Node(page, 1)), c.firstNode);
        EXPECT_EQ(Node(page, 1)->GetRotationStartValue(), 0.f);
        EXPECT_EQ(Node(page, 2)->GetRotationStartValue(), 90.f);
        EXPECT_EQ(Node(page, 3)->GetRotationStartValue(), 270.f);

        // The offscreen world read next is filled by this call; DrawViews alone only places the
        // views.
        page->Draw(page->GetExtent());
        GWorldPtr drawing = page->GetDrawOffscreen();
        ASSERT_NE(drawing, nullptr);
        const CRect_AC text = c.text;
        // The sample sits near the right edge because the first node covers the left part of the
        // background. At factor 2 the node ends at 288 and the background at 432, so x = 430 is
        // still background and x = 434 is already bare page.
        EXPECT_EQ(PixelRgb(drawing, text.right - 2, text.top + 2), kRed) << "the background's own pixels";
        EXPECT_EQ(PixelRgb(drawing, text.right + 2, text.top + 2), kWhite);
    }
    // Checked after the loop, so it covers both builds.
    EXPECT_EQ(Count(fAlerts, "Unknown Object!"), 0);
}

// An object of the plain base type gets an alert and no view, while the rest of the template is
// still placed.
TEST_F(DropPageTest, UnknownObjectsAreToldOnceEachAndTheOthersPlaced)
{
    WriteStandardTemplate("Standard");
    TDropView* page = NewPage();
    // Added before the build, this object has to survive the first DrawViews for its alert to
    // appear.
    page->AddObject(TMyObject::New(InchBox(0, 0, 1, 1)));
    page->DrawViews(CRect_AC(0, 0, 576, 864), Named("Standard"), false);
    EXPECT_EQ(Count(fAlerts, "Unknown Object!"), 1);
    EXPECT_EQ(Ids(page), "pict pict pict text ");

    // A second template replaces every object and view the first build placed.
    WriteTemplate(fTemplates + "/One", { Image(0, 0, 2, 2) }, 4, 6);
    page->DrawViews(CRect_AC(0, 0, 576, 864), Named("One"), false);
    EXPECT_EQ(Ids(page), "pict ");
    EXPECT_EQ(page->GetNumberOfCertainObject(kImageObjectTag), 1);
    EXPECT_EQ(page->GetNumberOfCertainObject(kMyObjectTag), 0);
    // Still one alert: had the second build kept the unknown object, it would have been told again
    // and the count would be 2.
    EXPECT_EQ(Count(fAlerts, "Unknown Object!"), 1);
}

// A failed load must leave the page as it was, so the template has to be found before the old
// objects, views or factor are touched.
TEST_F(DropPageTest, AMissingTemplateIsToldAndThePageKeepsItsViews)
{
    WriteStandardTemplate("Standard");
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 576, 864), Named("Standard"), false);
    page->DrawViews(CRect_AC(0, 0, 144, 216), Named("Nowhere"), false);
    EXPECT_EQ(Count(fAlerts, filetest::ListText(4600, 3)), 1);
    EXPECT_EQ(Ids(page), "pict pict pict text ");
    // The rectangle asked for with the missing template would have given 0.5; staying at 2.0 shows
    // that the factor was not recalculated.
    EXPECT_EQ(page->GetFactor(), 2.0f);
}

// Each template file holds a different number of images, so the number of nodes tells which file
// was read: one for card, two for Card, three for sunset.
TEST_F(DropPageTest, TemplatesAreFoundByExactNameThenIgnoringCase)
{
    WriteTemplate(fTemplates + "/card", { Image(0, 0, 1, 1) }, 4, 6);
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Card"), false);
    EXPECT_EQ(Ids(page), "pict ");
    // The spec is a named variable because the call writes the name it found back into it: CARD
    // goes in and card comes out.
    FSSpec fileSpec = Named("CARD");
    EXPECT_TRUE(IsExistingTemplateFile(&fileSpec));
    EXPECT_EQ(filetest::Name(fileSpec.name), "card") << "the name found";

    // With both, the exact name wins.
    WriteTemplate(fTemplates + "/Card", { Image(0, 0, 1, 1), Image(2, 2, 1, 1) }, 4, 6);
    page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Card"), false);
    EXPECT_EQ(Ids(page), "pict pict ");

    // A chroma-key template is found in the current category's folder.
    const std::string ck = filetest::Scratch("CK Templates");
    WriteTemplate(filetest::MakeFolders(ck + "/Beach") + "/sunset", { Image(0, 0, 1, 1), Image(1, 1, 1, 1),
                                                                     Image(2, 2, 1, 1) },
                  4, 6);
    // Both the root folder and the category name are global state, and both must be set before
    // DrawViews is called with true as its last argument. The file is sunset and the request is
    // Sunset, so ignoring case applies here too.
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    setChromaKeyTemplateSubFolderName(CStr255_AC("Beach"));
    page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Sunset"), true);
    EXPECT_EQ(Ids(page), "pict pict pict ");
    EXPECT_EQ(Count(fAlerts, filetest::ListText(4600, 3)), 0);
}

// ---- Placements -------------------------------------------------------------------------------------

TEST_F(DropPageTest, ANestedNodesImagesLandOnTheTargetTurnedAndMoved)
{
    // The node file: 2 x 3 inches, two images.
    WriteTemplate(fTemplates + "/Node", { Image(0, 0, 1, 1), Image(0.5, 1, 1, 2) }, 2, 3);
    TDropView* node = NewPage();
    // 2 x 3 inches in a 144 x 216 rectangle gives factor 1, so the boxes below are simply inches
    // times 72.
    node->DrawViews(CRect_AC(0, 0, 144, 216), Named("Node"), false);
    TDropView* target = NewPage();
    ASSERT_EQ(target->GetFactor(), 1.0f);

    // A Pascal string, whose first byte is the length. The hex escape ends at N because N is not a
    // hex digit; a name starting with A to F would be swallowed by the escape and would need its
    // literal split.
    const unsigned char name[] = "\x02N1";
    // After the offset come the turn constant 2, colour off, mirror on, the file name, the marked
    // image number 2 and the conversion type 98. The loop below reads each of them back from every
    // placed node.
    EXPECT_EQ(node->Draw4DragAndDrop(target, CPoint_AC(10, 20), 2, false, true, name, 2, 98), 0);
    ASSERT_EQ(Ids(target), "pict pict ");
    const CPoint_AC nodeSize(144, 216);
    // The second image is at (0.5, 1) and measures 1 x 2 inches: left 36, top 72, right 36 + 72 =
    // 108, bottom 72 + 144 = 216.
    const CRect_AC boxes[] = { CRect_AC(0, 0, 72, 72), CRect_AC(36, 72, 108, 216) };
    for (int i = 1; i <= 2; ++i) {
        TDropPreviewImage* placed = Node(target, i);
        EXPECT_EQ(filetest::Name(placed->GetNodeFileName()), "N1");
        EXPECT_EQ(placed->GetMarkedImageNumber(), 2);
        EXPECT_FALSE(placed->IsColor());
        EXPECT_TRUE(placed->IsMirror());
        EXPECT_EQ(placed->GetConversionType(), 98);
        // The box is turned inside the node's unturned size first and moved afterwards. Moving
        // first would turn the offset as well and put the image elsewhere.
        CRect_AC expected = getNewRectInNodeWithRotation(boxes[i - 1], nodeSize, 2);
        expected.Offset(10, 20);
        EXPECT_EQ(FrameOf(placed), expected) << i;
        EXPECT_EQ(placed->GetRotationStartValue(), 90.f) << "a node turned a quarter";
    }
}

// The constants 1, 2, 3 and 4 give start rotations of 270, 90, 0 and 180. The new image rotation
// is the old one plus that start, modulo 360: 270 with constant 2 gives 360, which becomes 0.
TEST_F(DropPageTest, TheImageObjectsStartRotationFollowsTheNodesTurn)
{
    TDropView* page = NewPage();
    const struct {
        float imageRotation;
        short constant;
        float startRotation, newImageRotation, told;
    } cases[] = {
        { 90, 1, 270, 0, 0 },    // (90 + 270) mod 360: not told
        { 90, 3, 0, 90, 90 },
        { 0, 4, 180, 180, 180 },
        { 270, 2, 90, 0, 0 },
    };
    const unsigned char name[] = "\x04Node";
    for (const auto& c : cases) {
        std::unique_ptr<TImageObject> image(Image(0, 0, 1, 1, c.imageRotation));
        image->SetConstants();
        ASSERT_TRUE(image->Draw4DragAndDrop(page, 72, CPoint_AC(0, 0), c.constant, true, false, name,
                                            CPoint_AC(72, 72), 0, 0));
        // The page is not emptied between cases, so each pass adds a node and the newest one is
        // the last subview.
        auto* node = dynamic_cast<TDropPreviewImage*>(page->GetSubViews().back());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(image->fStartRotation, c.startRotation) << c.imageRotation << " / " << c.constant;
        EXPECT_EQ(image->fImageRotation, c.newImageRotation) << c.imageRotation << " / " << c.constant;
        EXPECT_EQ(node->GetRotationStartValue(), c.told) << c.imageRotation << " / " << c.constant;
        // The object keeps the node and the page under their layout-side base types, so the
        // pointers are compared after casting to those bases.
        EXPECT_EQ(image->fNode, static_cast<DropNodeForLayout*>(node));
        EXPECT_EQ(image->fOwnerView, static_cast<DropPageForLayout*>(page));
    }
}

// ---- Empty nodes ------------------------------------------------------------------------------------

class EmptyNodeTest : public DropPageTest {
protected:
    // A 2 x 2 inch page at factor 1 with one 1 x 1 inch node at (0.5, 0.5).
    TDropPreviewImage* OneNode()
    {
        // Half an inch is 36 units, so the node covers 36 to 108 each way and its centre is (72,
        // 72), the point sampled in these tests.
        WriteTemplate(fTemplates + "/Box", { Image(0.5, 0.5, 1, 1) }, 2, 2);
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 144, 144), Named("Box"), false);
        return Node(fPage, 1);
    }
    // Redraws the whole page on each call, so a change made to the node just before is in the
    // pixels read from the result. OneNode must have run first, since it sets fPage.
    GWorldPtr Drawn()
    {
        fPage->Draw(fPage->GetExtent());
        return fPage->GetDrawOffscreen();
    }
    TDropView* fPage { nullptr };
};

TEST_F(EmptyNodeTest, TheIconShowsTheTemplateRotation)
{
    TDropPreviewImage* node = OneNode();
    ASSERT_NE(node, nullptr);
    const struct {
        float start;
        Rgb centre;
    } cases[] = { { 0, kIcon0 }, { 90, kIcon90 }, { 180, kIcon180 }, { 270, kIcon270 }, { 45, kIconOther } };
    for (const auto& c : cases) {
        node->SetRotationStartValue(c.start);
        GWorldPtr drawing = Drawn();
        ASSERT_NE(drawing, nullptr);
        EXPECT_TRUE(Near(PixelRgb(drawing, 72, 72), c.centre)) << c.start << ": " << PixelRgb(drawing, 72, 72);
        EXPECT_EQ(PixelRgb(drawing, 20, 20), kWhite) << "outside the node";
    }
}

// Once a free angle is set, an empty node draws the placeholder instead of a rotation icon and
// keeps a picture of its own, which is why its offscreen is no longer null.
TEST_F(EmptyNodeTest, AnyAngleShowsThePlaceholderPicture)
{
    TDropPreviewImage* node = OneNode();
    node->SetDoOtherAngle(1, 30, 2, false);
    GWorldPtr drawing = Drawn();
    EXPECT_TRUE(Near(PixelRgb(drawing, 72, 72), kPlaceholder)) << PixelRgb(drawing, 72, 72);
    EXPECT_NE(node->GetViewOffscreen(), nullptr);
}

TEST_F(EmptyNodeTest, BorderAndSelectionFrames)
{
    TDropPreviewImage* node = OneNode();
    const Rgb blue { 0, 0, 255 };
    // Frame 36..108 each way.
    node->SetBorderSpecs(1, 1, CRGBColor_AC(0, 0, 65535));
    GWorldPtr drawing = Drawn();
    EXPECT_NE(PixelRgb(drawing, 36, 72), blue) << "width 1: a pen of 0";

    // A width of 13 gives a pen of 10 that grows inwards from the frame: columns 36 to 45 are
    // blue, while 46 and 35 are not. Colour components run to 65535, which reads back as 255.
    node->SetBorderSpecs(1, 13, CRGBColor_AC(0, 0, 65535));
    drawing = Drawn();
    EXPECT_EQ(PixelRgb(drawing, 36, 72), blue);
    EXPECT_EQ(PixelRgb(drawing, 45, 72), blue);
    EXPECT_NE(PixelRgb(drawing, 46, 72), blue) << "10 pixels wide";
    EXPECT_EQ(PixelRgb(drawing, 35, 72), kWhite);

    // The border is switched off by the first argument, because its ten pixels would cover the
    // same columns as the selection frame.
    node->SetBorderSpecs(0, 13, CRGBColor_AC(0, 0, 65535));
    node->fSelected = true;
    drawing = Drawn();
    const Rgb black { 0, 0, 0 };
    EXPECT_NE(PixelRgb(drawing, 36, 72), black) << "inset by one";
    EXPECT_EQ(PixelRgb(drawing, 37, 72), black);
    EXPECT_EQ(PixelRgb(drawing, 38, 72), black);
    EXPECT_NE(PixelRgb(drawing, 39, 72), black) << "two pixels";
    // Nothing but the node's flag was set, so the page finds its selected view from that flag.
    EXPECT_EQ(fPage->GetSelectedView(), node);
}

// ---- Zoom box and free angle ------------------------------------------------------------------------

TEST_F(DropPageTest, TheZoomBoxCoversTheTurnedFrameAndTheStartAngleIsKept)
{
    TDropView* page = NewPage();
    auto* node = dynamic_cast<TDropPreviewImage*>(CreateDropSubView(page, kDropNodeViewResource));
    ASSERT_NE(node, nullptr);
    node->SetFrame(CLongRect_AC(100, 100, 400, 500), false);
    node->SetDoOtherAngle(1, 30, 2, false);
    // The box is a square around the frame's centre whose side is the frame's diagonal, so it
    // holds the frame at any angle. A 300 x 400 frame has a diagonal of 500 and its centre at
    // (250, 300), which gives 0 to 500 across and 50 to 550 down.
    EXPECT_EQ(node->GetZoomBoxRect(), CRect_AC(0, 50, 500, 550));
    EXPECT_EQ(node->GetStartAngle(), 30);
    EXPECT_EQ(node->GetStartDirection(), 2);
    // The first call fixed the start angle and direction; a later one changes only the current
    // pair, which GetAngle returns as its result and through its reference argument.
    node->SetDoOtherAngle(1, 45, 1, false);
    EXPECT_EQ(node->GetStartAngle(), 30);
    EXPECT_EQ(node->GetStartDirection(), 2);
    short direction = 0;
    EXPECT_EQ(node->GetAngle(direction), 45);
    EXPECT_EQ(direction, 1);

    node->SetZoomBoxFactor(7, false);
    EXPECT_EQ(node->GetZoomBoxValue(), 7);
    // The factor is also written to a global, so setting it on one node changes a value that is
    // shared outside that node.
    EXPECT_EQ(gBoxScaleValue, 7);
}

// ---- Overlay views ----------------------------------------------------------------------------------

class OverlayViewTest : public DropPageTest {
protected:
    // Builds a page with no objects, 4 x 3 inches at factor 1, so overlay frames equal page pixels
    // and nothing else is drawn.
    void SetUp() override
    {
        DropPageTest::SetUp();
        WriteTemplate(fTemplates + "/Empty", {}, 4, 3);
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 288, 216), Named("Empty"), false);
    }
    // Adds an overlay to the page and gives it a frame. The check is an EXPECT followed by an if,
    // because the ASSERT macros return without a value and cannot be used in a function that
    // returns a pointer.
    TOverlayView* Overlay(CRect_AC frame)
    {
        auto* view = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, kDropOverlayViewResource));
        EXPECT_NE(view, nullptr);
        if (view)
            view->SetFrame(CLongRect_AC(frame), false);
        return view;
    }
    GWorldPtr Drawn()
    {
        fPage->Draw(fPage->GetExtent());
        return fPage->GetDrawOffscreen();
    }
    TDropView* fPage { nullptr };
};

TEST_F(OverlayViewTest, StretchedOverlaysAreMaskedOrWhiteIsTransparent)
{
    // A 20 x 20 graphic: white with a green square in the middle, alpha
    // 0 outside the square.
    GWorldPtr graphic = Solid(20, 20, kWhite);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            // The surround is white and has alpha 0 as well, so the same graphic serves both the
            // mask copy and the copy that treats white as transparent.
            imagingtest::SetPixel(graphic, x, y, inside ? 0xFF00FF00u : 0x00FFFFFFu);
        }
    // A blue page background beneath.
    auto* below = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, kDropTextViewResource));
    ASSERT_NE(below, nullptr);
    below->SetFrame(CLongRect_AC(0, 0, 288, 216), false);
    // The backdrop is created before the overlay, so it lies beneath it. Stretch mode spreads its
    // 4 x 4 pixels over the whole 288 x 216 page.
    below->SetOffscreen(Solid(4, 4, { 0, 0, 255 }), kOverlayStretchMode);

    // The 20 x 20 graphic is doubled to 40 x 40, so its green square lands on 50 to 70 of the
    // page. (60, 60) is inside it, and (42, 42) falls on the transparent surround.
    TOverlayView* overlay = Overlay(CRect_AC(40, 40, 80, 80));
    overlay->SetOffscreen(graphic, kOverlayStretchMode);
    for (bool mask : { true, false }) {
        overlay->SetMaskCopy(mask);
        GWorldPtr drawing = Drawn();
        EXPECT_EQ(PixelRgb(drawing, 60, 60), (Rgb { 0, 255, 0 })) << mask;
        EXPECT_EQ(PixelRgb(drawing, 42, 42), (Rgb { 0, 0, 255 })) << "the page shows through, mask " << mask;
    }
}

TEST_F(OverlayViewTest, AFittedPictureIsCentredWithBands)
{
    TOverlayView* overlay = Overlay(CRect_AC(20, 10, 120, 210));
    // The width limits the fit: 100 / 400 = 0.25, so the height becomes 25. In page rows the
    // picture lies at about 107 to 132, because the frame starts at row 10. Column 21 shows that
    // it reaches the frame's left edge.
    overlay->SetOffscreen(Solid(400, 100, kRed), kOverlayFitMode);
    GWorldPtr drawing = Drawn();
    // 100 x 25 in the middle of the 100 x 200 frame: rows 97.5 .. 122.5 of the frame.
    EXPECT_EQ(PixelRgb(drawing, 70, 110), kRed);
    EXPECT_EQ(PixelRgb(drawing, 21, 110), kRed);
    EXPECT_EQ(PixelRgb(drawing, 70, 20), kWhite) << "band above";
    EXPECT_EQ(PixelRgb(drawing, 70, 200), kWhite) << "band below";
}

// Core Graphics counts rows from the bottom by default, while the page counts them from the top.
// Without the flip, a 20-row image at the top of this 216-row page would appear in rows 196 to
// 215, where (100, 200) is sampled.
TEST_F(OverlayViewTest, AnImageAtThePagesTopLandsInTheTopRows)
{
    TOverlayView* overlay = Overlay(CRect_AC(0, 0, 288, 20));
    std::vector<UInt8> pixels(size_t(4 * 4 * 4), 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0xFF;     // red
        pixels[i + 3] = 0xFF; // alpha (RGBA)
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The provider refers to the vector's bytes without copying them and has no release callback,
    // so the vector must not be freed or resized before the drawing is done.
    CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, pixels.data(), pixels.size(), nullptr);
    CGImageRef image = CGImageCreate(4, 4, 8, 32, 16, space, kCGImageAlphaPremultipliedLast, data, nullptr, false,
                                     kCGRenderingIntentDefault);
    overlay->SetImageRef(image);
    // The local references are dropped before the page is drawn, so the drawing relies on the
    // overlay holding the image itself.
    CGImageRelease(image);
    CGDataProviderRelease(data);
    CGColorSpaceRelease(space);

    GWorldPtr drawing = Drawn();
    EXPECT_EQ(PixelRgb(drawing, 100, 5), kRed);
    EXPECT_EQ(PixelRgb(drawing, 100, 200), kWhite);
}

TEST_F(OverlayViewTest, ANeverLoadedNodeDrawsNothingThroughItsOffset)
{
    // An unusual colour, so that an icon, a placeholder or white drawn over it would show up.
    GWorldPtr snapshot = Solid(50, 50, { 1, 2, 3 });
    auto* node = dynamic_cast<TDropPreviewImage*>(CreateDropSubView(fPage, kDropNodeViewResource));
    ASSERT_NE(node, nullptr);
    node->SetFrame(CLongRect_AC(0, 0, 50, 50), false);
    node->DrawWithOffset(snapshot);
    EXPECT_EQ(PixelRgb(snapshot, 25, 25), (Rgb { 1, 2, 3 }));
    // The snapshot was only lent to DrawWithOffset, so it is disposed of here.
    DisposeGWorld(snapshot);
}

// ---- Readout, picture, clones, tool -----------------------------------------------------------------

TEST_F(DropPageTest, TheReadoutShowsThePixelUnderTheMouse)
{
    // Colour components have 16 bits and the readout shows the high byte: 0x1200 gives 18, 0x3400
    // gives 52 and 0x5600 gives 86.
    WriteTemplate(fTemplates + "/Colour", { Background(0, 0, 1, 1, CRGBColor_AC(0x1200, 0x3400, 0x5600)) }, 2, 2);
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 144, 144), Named("Colour"), false);
    page->Draw(page->GetExtent());

    InjectMouseState(false, page->LocalToGlobal(CLongPoint_AC(30, 40)));
    EXPECT_EQ(page->GetCursorID(), 0) << "without the RGB values window the default cursor";

    TRGBValuesWindow* rgb = OpenRGBValuesWindow();
    ASSERT_NE(rgb, nullptr);
    // Asking for the cursor is also what fills in the readout, so this call must come before the
    // fields are read.
    EXPECT_EQ(page->GetCursorID(), kPixelReadoutCursorID);
    TView* readout = rgb->FindSubView(kRGBValuesViewID);
    // Field identifiers are exactly four characters plus the terminator, so red needs its trailing
    // space. A field that is not found gives an empty text, which fails the comparison instead of
    // crashing.
    auto text = [readout](const char (&id)[5]) {
        CStr255_AC value;
        if (auto* field = dynamic_cast<TTitledControl*>(readout->FindSubView(MakeOSType(id))))
            field->GetText(value);
        return value.ToUtf8();
    };
    EXPECT_EQ(text("red "), "18");
    EXPECT_EQ(text("gree"), "52");
    EXPECT_EQ(text("blue"), "86");
    EXPECT_EQ(text("horz"), "30");
    EXPECT_EQ(text("vert"), "40");
    // The views on the page have no cursor of their own: the page reads.
    InjectMouseState(false, page->LocalToGlobal(CLongPoint_AC(31, 41)));
    EXPECT_EQ(page->GetSubViews()[0]->GetCursorID(), kPixelReadoutCursorID);
    EXPECT_EQ(text("horz"), "31");

    // Inside another readout the page answers without reading again.
    gInGetCursorIDFunction = true;
    // This point is away from the last one, so a second reading would change horz from 31 to 120.
    InjectMouseState(false, page->LocalToGlobal(CLongPoint_AC(120, 120)));
    page->GetCursorID();
    EXPECT_EQ(text("horz"), "31");
    // The flag is global; left set, it would keep later cursor requests from updating the readout.
    gInGetCursorIDFunction = false;
    rgb->Close();
}

TEST_F(DropPageTest, ThePageCopiesAsAPictureOfItsExtentAt72Dpi)
{
    WriteStandardTemplate("Standard");
    TDropView* page = NewPage();
    page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Standard"), false);
    PicHandle picture = page->AsPict();
    ASSERT_NE(picture, nullptr);
    PictInfo info;
    ASSERT_EQ(GetPictInfo(picture, &info, 0, 0, 0, 0), noErr);
    EXPECT_EQ(CRect_AC(info.sourceRect), CRect_AC(0, 0, 288, 432));
    // Resolutions are 16.16 fixed-point numbers: 0x0048 in the high half is 72, with no fraction.
    EXPECT_EQ(info.hRes, 0x00480000);
    EXPECT_EQ(info.vRes, 0x00480000);
    std::vector<UInt32> argb;
    int width = 0, height = 0;
    ASSERT_EQ(DecodePicture(picture, argb, width, height), noErr);
    ASSERT_EQ(width, 288);
    // Rows are stored one after another, so row 80, column 200 is at 80 x 288 + 200 = 23240.
    // Column 200 is past the first node, which ends at 144. The mask drops the alpha byte.
    const UInt32 red = argb[size_t(80 * width + 200)] & 0xFFFFFF; // inside the background (72..216, 72..144)
    EXPECT_EQ(red, 0xFF0000u);
    // The picture belongs to the caller of AsPict.
    KillPicture(picture);

    TDropView* empty = NewPage();
    try {
        empty->AsPict();
        // Reached only if AsPict returns normally; a page that was never built has to throw
        // instead.
        ADD_FAILURE() << "an empty page gives no picture";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), -108);
    }
}

TEST_F(DropPageTest, ClonesOwnNoneOfTheOriginalsPixelsWhicheverGoesFirst)
{
    WriteStandardTemplate("Standard");
    for (bool originalFirst : { true, false }) {
        SCOPED_TRACE(originalFirst);
        // Created directly and not through NewPage, because the page has to be deleted at a chosen
        // moment, before or after its copies.
        auto* page = new TDropView;
        page->DoPostCreate(nullptr);
        page->DrawViews(CRect_AC(0, 0, 288, 432), Named("Standard"), false);
        page->Draw(page->GetExtent());
        TDropPreviewImage* node = Node(page, 1);
        // The first draw gave the page its offscreen and the next one gives the node its picture.
        // Both must exist before cloning, or the null checks on the copies would prove nothing.
        node->SetDoOtherAngle(1, 30, 2, false);
        page->Draw(page->GetExtent()); // the node makes its placeholder picture
        auto* overlay = dynamic_cast<TOverlayView*>(page->GetSubViews()[3]);
        ASSERT_NE(overlay, nullptr);

        std::unique_ptr<TDropView> pageCopy(page->Clone());
        std::unique_ptr<TDropPreviewImage> nodeCopy(node->Clone());
        std::unique_ptr<TOverlayView> overlayCopy(overlay->Clone());
        EXPECT_EQ(pageCopy->GetDrawOffscreen(), nullptr);
        EXPECT_EQ(pageCopy->fToolWindow, nullptr);
        // Both pages point to the same list, so deleting one must neither free it for the other
        // nor free it twice.
        EXPECT_EQ(pageCopy->GetObjectList(), page->GetObjectList()) << "the objects are shared";
        EXPECT_EQ(pageCopy->GetFactor(), page->GetFactor());
        EXPECT_EQ(nodeCopy->GetViewOffscreen(), nullptr);
        EXPECT_NE(nodeCopy->GetChromaKeyMgr(), nullptr);
        // The copied node needs a manager of its own: with a shared one, deleting either node
        // would leave the other with a dangling pointer.
        EXPECT_NE(nodeCopy->GetChromaKeyMgr(), node->GetChromaKeyMgr());
        short direction = 0;
        EXPECT_EQ(nodeCopy->GetAngle(direction), 30);
        EXPECT_EQ(overlayCopy->GetOffscreen(), nullptr);
        EXPECT_EQ(overlayCopy->GetDisplayMode(), overlay->GetDisplayMode());

        // In this order the node and overlay copies outlive the original page and are destroyed at
        // the end of the pass. In the other order every copy is gone before the original.
        if (originalFirst) {
            delete page;
            pageCopy.reset();
        } else {
            pageCopy.reset();
            nodeCopy.reset();
            overlayCopy.reset();
            delete page;
        }
    }
}

// The page is never handed the window, so it must find it by its identifier each time the tool is
// asked for.
TEST_F(DropPageTest, TheToolIsThePointerUnlessTheShiftAndZoomWindowShows)
{
    TDropView* page = NewPage();
    EXPECT_EQ(page->GetCurrentTool(), kPointerTool);
    auto* window = new TWindow;
    window->SetIdentifier(MakeOSType("shzo"));
    window->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
    window->Open();
    EXPECT_EQ(page->GetCurrentTool(), kZoomShiftTool);
    // The window is hidden but not yet closed, so it is being visible, not merely existing, that
    // selects the zoom tool.
    window->Show(false, false);
    EXPECT_EQ(page->GetCurrentTool(), kPointerTool);
    window->Close();
}
