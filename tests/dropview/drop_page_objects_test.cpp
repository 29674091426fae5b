// The texts, graphics and nested nodes of a template on the drag-and-drop
// page: where they stand, how they are turned, greyed, mirrored and toned
// with the node they sit in, the texts shown again after the predefined
// texts changed, the nested node's own page (printing, queries, job) and
// the picker window of a page graphic.

#include "dropview/DropNodeFixture.h"
#include "dropview/DropPageFixture.h"

#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPopup.h"
#include "foundation/DateUtilities.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"
#include "layout/CurrentCategory.h"
#include "layout/OverlayFiles.h"
#include "layout/PredefinedStrings.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TDatabaseObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "prefs/PreviewPrefs.h"
#include "print/PreviewWindowForPrinting.h"

#include "base/CBufferStream_AC.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/PixelWords.h"
#include "layout/QuietDropNode.h"
#include "sittings/ImageListTestSupport.h"
#include "support/OperatorClicks.h"

#include <QImage>

#include <functional>

using namespace droptest;

namespace {

// The fixture's SetUp makes this folder below its scratch folder and puts the category folders
// FRAMES and CUT-OUT FILES in it. A test that writes a PNG there can then name it by category and
// file name.
const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

// Hands back the same pointer with its concrete type, so an object can be made and finished inside
// the braces of a WriteTemplate call. Fields that describe the object, such as number, text or
// rotation, are set before by the two helpers below.
template <class Object>
Object* Placed(Object* object)
{
    object->SetConstants();
    return object;
}

// The object gets only a number, no words: the words come from the predefined text under that
// number, which the tests change with setPredefinedString.
TEditTextObject* EditText(double left, double top, double width, double height, short number)
{
    TEditTextObject* text = TEditTextObject::New(InchBox(left, top, width, height));
    text->fNumber = number;
    return Placed(text);
}

// The box is given in inches and the rotation in degrees, unlike the rotation constants that the
// Draw4DragAndDrop calls take.
TTextObject* Text(double left, double top, double width, double height, const char* string, short rotation = 0)
{
    TTextObject* text = TTextObject::New(InchBox(left, top, width, height));
    text->fText = CStr255_AC(string);
    text->fRotation = rotation;
    return Placed(text);
}

// Two missing worlds count as different, so a picture that was never drawn can't pass as equal to
// another missing one. Worlds of different size differ before a pixel is read.
bool SamePixels(GWorldPtr a, GWorldPtr b)
{
    if (!a || !b)
        return false;
    const CRect_AC ra = myGetPortRect(a), rb = myGetPortRect(b);
    if (ra.Width() != rb.Width() || ra.Height() != rb.Height())
        return false;
    // The mask drops the top byte of the pixel word, so only red, green and blue count: 0xFF00C800
    // and 0x0000C800 are the same here.
    for (int y = 0; y < ra.Height(); ++y)
        for (int x = 0; x < ra.Width(); ++x)
            if ((imagingtest::Pixel(a, x, y) & 0xFFFFFF) != (imagingtest::Pixel(b, x, y) & 0xFFFFFF))
                return false;
    return true;
}

// Expects a world that exists, and stops at the first pixel whose lower three bytes aren't
// 0xFFFFFF.
bool AllWhite(GWorldPtr world)
{
    const CRect_AC r = myGetPortRect(world);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if ((imagingtest::Pixel(world, x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

// The caller owns the world and gives it back with myDisposeGWorld.
GWorldPtr WhiteWorld(short width, short height)
{
    // A Rect is filled in the order top, left, bottom, right, so height stands before width
    // although the parameters come the other way round.
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    SavedPort saved;
    SetGWorld(world, nullptr);
    const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    // EraseRect fills with the background colour of the current port, so the world must be made
    // current and its background set to white before the erase.
    RGBBackColor(&white);
    EraseRect(&bounds);
    return world;
}

// `text` drawn by hand as the page draws it upright: the style at `size`,
// fitted, into a white world of the size.
GWorldPtr HandDrawnText(const TBaseTextObject& object, const CStr255_AC& text, short width, short height, short size)
{
    // The world passes to the caller, who may turn, grey or mirror it further before comparing and
    // must dispose of it.
    GWorldPtr world = WhiteWorld(width, height);
    SavedPort saved;
    SetGWorld(world, nullptr);
    // The same size goes in twice. The tests pass 12 for a page at factor 1 and 6 for one at
    // factor 0.5.
    object.DrawTextBox(text, CRect_AC(0, 0, width, height), size, true, size);
    return world;
}

// Looks only at the page's direct subviews and keeps their order. A view with the right identifier
// but another class is left out. The pointers are borrowed and last only as long as the views do.
std::vector<TOverlayView*> ViewsWithId(const TView* page, IDType id)
{
    std::vector<TOverlayView*> views;
    for (TView* view : page->GetSubViews())
        if (view->GetIdentifier() == id)
            if (auto* overlay = dynamic_cast<TOverlayView*>(view))
                views.push_back(overlay);
    return views;
}

// The colour function is asked once for each pixel, row by row. The format keeps alpha, which the
// half-transparent graphic of the transparent overlay test needs.
void WritePNG(const std::string& path, int width, int height, std::function<QRgb(int, int)> colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colour(x, y));
    // ASSERT_TRUE can only stand in a function that returns void, and a failed save ends this
    // helper alone; the calling test runs on with the failure recorded.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

// A graphic with four coloured quarters, so turns and mirrors show.
QRgb Quarters(int x, int y, int width, int height)
{
    // The halves are whole-number divisions: in an 80 x 40 graphic the right half starts at x = 40
    // and the bottom half at y = 20. The quarters are red and green above, blue and yellow below,
    // so a turn and a mirror give different pictures.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return !right && !bottom ? qRgb(255, 0, 0) : right && !bottom ? qRgb(0, 200, 0) : !right ? qRgb(0, 0, 255)
                                                                                               : qRgb(240, 200, 40);
}

// An image node that counts how often it was asked to prepare its pixels again.
class CountingNode : public TView, public layouttest::QuietDropNode {
public:
    // The node carries the identifier of an image node, so that the page counts it among its image
    // nodes when the texts are reset.
    CountingNode() { SetIdentifier(kDropImageNodeID); }
    TView* GetNodeView() override { return this; }
    void PrepareAgain() override { ++prepared; }
    int prepared { 0 };
};

} // namespace

// Shared ground for the tests of page objects. It points the global node and graphics folders at
// test folders and keeps the earlier folders, preview preferences and page services, so that a
// test may change them freely. Build draws a written template on a new page; other tests skip the
// template and draw one object straight onto an empty page.
class DropPageObjectsTest : public DropPageTest {
protected:
    void SetUp() override
    {
        DropPageTest::SetUp();
        fSavedNodes = gNodeFSSpec;
        // Nested nodes are looked up in the template folder, so a test can write a node's file
        // with WriteTemplate just as it writes a page. The value is read here, hence the base
        // set-up has to run first.
        gNodeFSSpec = gTemplateFSSpec;
        fSavedGraphics = gOverlayFilesFSSpec;
        // A copy of the whole structure, not of the pointer: the tests write through
        // getMyPreviewPrefs, and a kept pointer would see their changes.
        fSavedPreview = *getMyPreviewPrefs();
        fSavedServices = nodePageServices();
        const std::string root = filetest::Scratch("graphics");
        fGraphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        fFrames = filetest::MakeFolders(fGraphics + "/FRAMES");
        fCutOuts = filetest::MakeFolders(fGraphics + "/CUT-OUT FILES");
        gOverlayFilesFSSpec = filetest::FolderSpec(fGraphics);
        // The current category is emptied so that a test doesn't start with the one an earlier
        // test left.
        setCurrentCategory(TemplatePascalStr<32>());
        for (short n = 1; n <= 4; ++n)
            setPredefinedString(n, CStr255_AC("Text ") );
    }
    // The globals are put back before the base class tears down, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        setNodePageServices(fSavedServices);
        *getMyPreviewPrefs() = fSavedPreview;
        gOverlayFilesFSSpec = fSavedGraphics;
        gNodeFSSpec = fSavedNodes;
        DropPageTest::TearDown();
    }

    // A page of the template `name` (4 x 6 inches) at `factor`.
    TDropView* Build(const char* name, float factor)
    {
        TDropView* page = NewPage();
        // 288 x 432 is 4 x 6 inches at 72 units to the inch; factor 0.5 gives 144 x 216. The
        // rectangle doesn't follow the template, so one written with another size is still drawn
        // into this one.
        page->DrawViews(CRect_AC(0, 0, short(288 * factor), short(432 * factor)), Named(name), false);
        return page;
    }

    // The node is known only by the name of its file and its box in inches; what stands inside it
    // comes from that file when the node is drawn. A node that a test draws directly is held in a
    // unique_ptr there.
    TNodeViewObject* NodeObject(const char* file, double left, double top, double width, double height)
    {
        auto* node = new TNodeViewObject;
        node->INodeViewObject(InchBox(left, top, width, height), Named(file), nullptr);
        node->SetConstants();
        return node;
    }

    std::string fGraphics, fFrames, fCutOuts;
    // What SetUp found in the globals, kept for TearDown.
    FSSpec fSavedNodes {}, fSavedGraphics {};
    tPreviewPrefStruct fSavedPreview {};
    NodePageServices fSavedServices;
};

// ---- Placing every kind -----------------------------------------------------------------------

TEST_F(DropPageObjectsTest, EveryKindOfObjectStandsOnThePage)
{
    WriteTemplate(fTemplates + "/Card", { Image(0, 0, 1, 1), Text(0, 1, 1, 0.5, "Caption") }, 1, 1.5);
    TStampObject* stamp = Placed(TStampObject::New(InchBox(0, 5, 2, 0.5)));
    stamp->fNumber = kDateStamp;
    auto* overlay = Placed(TFileOverlayObject::New(InchBox(0, 0, 4, 6)));
    auto* group = Placed(TGroupPhotoObject::New(InchBox(2, 0, 2, 2)));
    auto* transparent = Placed(TTransparentOverlayObject::New(InchBox(0, 2, 1, 1)));
    WriteTemplate(fTemplates + "/All",
                  { Image(1, 1, 1, 1), Text(0, 4, 2, 0.5, "Hello"), EditText(2, 4, 2, 0.5, 1),
                    Placed(TDatabaseObject::New(InchBox(0, 4.5, 2, 0.5))), stamp, overlay, group, transparent,
                    Background(3, 5, 1, 1, CRGBColor_AC(0, 0, 65535)), NodeObject("Card", 2, 2, 1, 1.5) },
                  4, 6);
    // The capture has to begin before the page is built, since the message looked for would be
    // written while the objects are placed.
    vorltest::StderrCapture log;
    TDropView* page = Build("All", 1);
    EXPECT_EQ(log.Text().find("places no"), std::string::npos) << log.Text();
    // One image node is the page's own, the other is the image inside the nested Card.
    EXPECT_EQ(page->GetNumberNodes(), 2) << Ids(page);
    // The file overlay, the group photo and the transparent overlay each give one view with this
    // identifier.
    EXPECT_EQ(ViewsWithId(page, kOverlayViewID).size(), 3u) << Ids(page);
    // Four texts, the background and the node's caption.
    EXPECT_EQ(ViewsWithId(page, kTextViewID).size(), 6u) << Ids(page);
}

// ---- Texts --------------------------------------------------------------------------------------

TEST_F(DropPageObjectsTest, AnEditableTextFollowsItsPredefinedTextInEveryMode)
{
    setPredefinedString(3, CStr255_AC("Ben"));
    WriteTemplate(fTemplates + "/Name", { Image(0, 0, 1, 1), EditText(1, 1, 2, 0.5, 3) }, 4, 6);
    for (short mode : { 3, 5 }) {
        SCOPED_TRACE(mode);
        ModeWindow window(mode);
        // The pass before ended with "Anna", so the text is set back to "Ben" before the page is
        // built; otherwise the second mode would start with the wrong words.
        setPredefinedString(3, CStr255_AC("Ben"));
        TDropView* page = Build("Name", 0.5f);
        const std::vector<TOverlayView*> texts = ViewsWithId(page, kTextViewID);
        ASSERT_EQ(texts.size(), 1u);
        // At factor 0.5 an inch is 36 units: the box at 1, 1 of 2 x 0.5 inches starts at 36, 36
        // and ends at 36 + 72 = 108 and 36 + 18 = 54.
        EXPECT_EQ(FrameOf(texts[0]), CRect_AC(36, 36, 108, 54));
        // The object list counts from 1: the image is the first object of the template and the
        // editable text the second.
        auto* object = dynamic_cast<TBaseTextObject*>(static_cast<TLayoutObject*>(page->GetObjectList()->At(2)));
        ASSERT_NE(object, nullptr);
        GWorldPtr ben = HandDrawnText(*object, CStr255_AC("Ben"), 72, 18, 6);
        EXPECT_TRUE(SamePixels(texts[0]->GetOffscreen(), ben)) << "drawn at 6 points";
        myDisposeGWorld(ben, false);

        // The counting node is put on the page by hand, after the build, so its count shows the
        // effect of ResetEditText alone.
        auto* node = new CountingNode;
        page->AddSubView(node);
        setPredefinedString(3, CStr255_AC("Anna"));
        page->ResetEditText(CPoint_AC(0, 0));
        EXPECT_EQ(node->prepared, 1) << "the image nodes are prepared again";
        // The node is taken off the page before it is deleted, so the page isn't left with a
        // pointer to it.
        page->RemoveSubView(node);
        delete node;
        ASSERT_EQ(ViewsWithId(page, kTextViewID).size(), 1u) << "the same view shows the new text";
        // The view pointer from before the change is used on purpose: ResetEditText has to redraw
        // the view in place at the same frame, not replace it by a new one.
        EXPECT_EQ(FrameOf(texts[0]), CRect_AC(36, 36, 108, 54));
        GWorldPtr anna = HandDrawnText(*object, CStr255_AC("Anna"), 72, 18, 6);
        EXPECT_TRUE(SamePixels(texts[0]->GetOffscreen(), anna));
        myDisposeGWorld(anna, false);
    }
}

// A text inside a node turned by constant 2: its box moves into the turned
// node and a text turned 90 degrees is drawn turned 180, grey without
// colour and mirrored with the node; a QR code stands upright in colour; a
// database field shows nothing.
TEST_F(DropPageObjectsTest, TextsTurnGreyAndMirrorWithTheirNode)
{
    TDropView* page = NewPage();
    // The node measures 2 x 3 inches at factor 1, that is 144 x 216 units.
    const CPoint_AC nodeSize(144, 216);
    const struct {
        const char* what;
        bool colour, mirror;
        short code;
    } cases[] = {
        { "colour", true, false, kPlainTextCode },
        { "grey", false, false, kPlainTextCode },
        { "mirrored", true, true, kPlainTextCode },
        { "QR code", false, true, kQRCodeCode },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TTextObject> text(Text(0.5, 0.25, 1, 0.5, "Turn", 90));
        text->fTextInfo.red = 65535; // red, so that grey shows
        text->fCodeType = c.code;
        // The text's own 90 degrees are in the object, and the node's share comes in through the
        // arguments: its rotation constant 2, its size, its colour and mirror settings.
        text->Draw4DragAndDrop(page, 1.0f, CPoint_AC(0, 0), 2, nodeSize, c.colour, c.mirror, degreesToConstant(90));
        auto* view = dynamic_cast<TOverlayView*>(text->fOverlayView);
        ASSERT_NE(view, nullptr);
        // The text's box of 1 x 0.5 inches at 0.5, 0.25 is 36, 18, 108, 54 at factor 1 before it
        // is moved into the turned node.
        const CRect_AC frame = getNewRectInNodeWithRotation(CRect_AC(36, 18, 108, 54), nodeSize, 2);
        EXPECT_EQ(FrameOf(view), frame);
        GWorldPtr expected = nullptr;
        if (c.code == kQRCodeCode) {
            // This case asks for grey and mirrored, yet the expected code is drawn straight into a
            // white world with neither step: a mirrored or turned code would not match.
            expected = WhiteWorld(frame.Width(), frame.Height());
            text->PrintTextAsQRCodeWithRect(CStr255_AC("Turn"), expected, 72,
                                            CRect_AC(0, 0, frame.Width(), frame.Height()));
        } else {
            // A half turn keeps width and height, so the text can be drawn upright at the size of
            // the turned frame and then turned in place.
            expected = HandDrawnText(*text, CStr255_AC("Turn"), frame.Width(), frame.Height(), 12);
            rotateImage180Degrees(expected);
            if (!c.colour)
                doGrayScaleTheImageInGWorld(expected);
            if (c.mirror)
                doMirrorTheImageInGWorld(expected);
        }
        EXPECT_TRUE(SamePixels(view->GetOffscreen(), expected));
        myDisposeGWorld(expected, false);
        // The view is taken off and freed in each pass, while the text object it was made for
        // still exists; the object goes at the end of the pass.
        page->RemoveSubView(view);
        view->Free();
    }

    // The field is given a real name first, so a white view proves that the field's text is held
    // back and not just that it was empty.
    std::unique_ptr<TDatabaseObject> field(Placed(TDatabaseObject::New(InchBox(0, 0, 1, 0.5))));
    field->fText = CStr255_AC("Smith");
    field->Draw4DragAndDrop(page, 1.0f, CPoint_AC(0, 0), 3, CPoint_AC(0, 0), true, false, 3);
    auto* shown = dynamic_cast<TOverlayView*>(field->fOverlayView);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(AllWhite(shown->GetOffscreen()));
}

// ---- Graphics -----------------------------------------------------------------------------------

TEST_F(DropPageObjectsTest, AFileOverlayIsTurnedGreyedTonedThenMirroredWithItsNode)
{
    // The two categories take the same path but for one step: a graphic from FRAMES is toned with
    // its node, one from CUT-OUT FILES is not.
    for (const char* category : { "FRAMES", "CUT-OUT FILES" }) {
        SCOPED_TRACE(category);
        const std::string folder = fGraphics + "/" + category;
        WritePNG(folder + "/Quarters.png", 80, 40, [](int x, int y) { return Quarters(x, y, 80, 40); });
        TDropView* page = NewPage();
        auto placed = std::unique_ptr<TFileOverlayObject>(Placed(TFileOverlayObject::New(InchBox(0, 0, 1, 2))));
        // The file is identified by its name and its category, not by a full location. The name is
        // a Pascal string: the first byte is its length, 12 for Quarters.png, so 13 bytes are
        // copied.
        placed->fGraphicFile = FSSpec { -999, -999, { 0 } };
        std::memcpy(placed->fGraphicFile.name, "\x0CQuarters.png", 13);
        placed->fCategory = TemplatePascalStr<32>(category);
        // The copy is made before the drawing, because drawing passes the object's pixels on to
        // the view. The untouched copy then loads the same graphic again for the picture made by
        // hand.
        auto byHand = std::unique_ptr<TFileOverlayObject>(placed->Clone());

        placed->Draw4DragAndDrop(page, 1.0f, CPoint_AC(0, 0), 1, CPoint_AC(144, 288), false, true, kSepiaMode);
        const std::vector<TOverlayView*> views = ViewsWithId(page, kOverlayViewID);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_TRUE(views[0]->GetMaskCopy());
        EXPECT_EQ(views[0]->GetDisplayMode(), kOverlayStretchMode);
        EXPECT_EQ(views[0]->GetOverlayObject(), placed.get());
        EXPECT_EQ(placed->fOffscreen, nullptr) << "the view took the pixels";

        // The 80 x 40 graphic becomes 40 x 80 by the quarter turn, which is the upright shape of
        // the 1 x 2 inch box.
        GWorldPtr expected = rotateGWorld90Degrees(1, byHand->GetOverlayOffscreenFromRecordNumber());
        // From here the test owns the turned world and disposes of it below, so the object must
        // not keep a pointer to the world it handed out.
        byHand->fOffscreen = nullptr;
        // Grey comes before the tone: the other way round, greying would take the colour of the
        // tone away again. The mirror comes last.
        doGrayScaleTheImageInGWorld(expected);
        if (std::string(category) != kCutOutFilesCategory)
            ConvertOffscreenToSepiaNew(expected, getMySepiatonePrefs()->colorAdjustInfo, expected, kSepiaMode);
        doMirrorTheImageInGWorld(expected);
        EXPECT_TRUE(SamePixels(views[0]->GetOffscreen(), expected));
        myDisposeGWorld(expected, false);
    }
}

// The two cases differ in whether a picture exists. "Group Photo 2" has a file in the sitting's
// folder and is fitted, while "Group Photo 1" has none there and its placeholder is stretched over
// the box.
TEST_F(DropPageObjectsTest, AGroupPhotoIsStretchedAsPlaceholderFittedAsPhotoAndAlwaysToned)
{
    const std::string sitting = filetest::Scratch("Sitting");
    // The image of the sitting is 100 filler bytes, not a picture. It gives the handler a current
    // file, and thereby the folder in which the group photo lies.
    vorltest::WriteFileBytes(sitting + "/IMG_0001.JPG", std::vector<unsigned char>(100, 1));
    imagelisttest::NamedImagesHandler handler;
    handler.SetCurrentFile(filetest::ItemSpec(sitting, "IMG_0001.JPG"));
    imagelisttest::CurrentHandlerScope scope(handler);
    // 600 x 400 is wider than the square 2 x 2 inch box, so fitting and stretching would not look
    // the same.
    WritePNG(sitting + "/Group Photo 2.png", 600, 400, [](int x, int y) { return Quarters(x, y, 600, 400); });

    const struct {
        const char* name;
        short kind;
    } cases[] = { { "Group Photo 1", kOverlayStretchMode }, { "Group Photo 2", kOverlayFitMode } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDropView* page = NewPage();
        std::unique_ptr<TGroupPhotoObject> group(Placed(TGroupPhotoObject::New(InchBox(0, 0, 2, 2))));
        group->fGraphicFile = FSSpec { -999, -999, { 0 } };
        // The length byte is set first, 13 for both names, and then tells the copy how many
        // letters to take.
        group->fGraphicFile.name[0] = UInt8(std::strlen(c.name));
        std::memcpy(group->fGraphicFile.name + 1, c.name, group->fGraphicFile.name[0]);
        std::unique_ptr<TGroupPhotoObject> byHand(group->Clone());
        group->Draw4DragAndDrop(page, 1.0f, CPoint_AC(0, 0), 3, CPoint_AC(0, 0), true, false, kOldTimePhotoMode);
        const std::vector<TOverlayView*> views = ViewsWithId(page, kOverlayViewID);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_FALSE(views[0]->GetMaskCopy());
        EXPECT_EQ(views[0]->GetDisplayMode(), c.kind);
        // The expected picture is toned without being greyed first, since the object is drawn with
        // colour on.
        GWorldPtr expected = byHand->GetOverlayOffscreenFromRecordNumber();
        byHand->fOffscreen = nullptr;
        ConvertOffscreenToSepiaNew(expected, getMySepiatonePrefs()->colorAdjustInfo, expected, kOldTimePhotoMode);
        EXPECT_TRUE(SamePixels(views[0]->GetOffscreen(), expected)) << "toned in the group photo category too";
        myDisposeGWorld(expected, false);
    }
}

TEST_F(DropPageObjectsTest, ATransparentOverlaysViewKeepsDrawingAfterTheObjectIsGone)
{
    // The left 20 columns are opaque red and the right 20 fully transparent, so the page must show
    // through on the right.
    WritePNG(fFrames + "/Glass.png", 40, 40, [](int x, int) { return x < 20 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0); });
    TDropView* page = NewPage();
    page->SetFrame(CLongRect_AC(0, 0, 144, 144), false);
    auto* transparent = Placed(TTransparentOverlayObject::New(InchBox(0, 0, 1, 1)));
    transparent->fGraphicFile = FSSpec { -999, -999, { 0 } };
    std::memcpy(transparent->fGraphicFile.name, "\x09Glass.png", 10);
    transparent->fCategory = TemplatePascalStr<32>("FRAMES");
    // Rotation, grey, mirror and tone are all asked for here, so that the check of the drawn page
    // can show that none of them reaches the picture.
    transparent->Draw4DragAndDrop(page, 1.0f, CPoint_AC(0, 0), 2, CPoint_AC(72, 72), false, true, kSepiaMode);
    const std::vector<TOverlayView*> views = ViewsWithId(page, kOverlayViewID);
    ASSERT_EQ(views.size(), 1u);
    ASSERT_NE(views[0]->GetImageRef(), nullptr);
    // View and object share one image, not two copies. The view therefore has to keep its own hold
    // on it, which the next steps test by deleting the object and drawing afterwards.
    EXPECT_EQ(views[0]->GetImageRef(), transparent->fImage);
    EXPECT_EQ(transparent->fRotation, 2) << "stored for the page";
    delete transparent;

    page->Draw(page->GetExtent());
    GWorldPtr drawn = page->GetDrawOffscreen();
    ASSERT_NE(drawn, nullptr);
    // Drawn by its alpha, neither turned nor mirrored: red on the left half.
    EXPECT_EQ(PixelRgb(drawn, 10, 36), (Rgb { 255, 0, 0 }));
    // The box is 72 units wide, so x = 60 lies in the transparent half and shows the white page. A
    // mirrored picture would have red here.
    EXPECT_EQ(PixelRgb(drawn, 60, 36), (Rgb { 255, 255, 255 }));
}

// ---- Nested nodes -------------------------------------------------------------------------------

class NestedNodeTest : public DropPageObjectsTest {
protected:
    void SetUp() override
    {
        DropPageObjectsTest::SetUp();
        // The node: 1 x 1.5 inches, an image at its top and a caption under it.
        WriteTemplate(fTemplates + "/Card", { Image(0, 0, 1, 1), Text(0, 1, 1, 0.5, "Caption") }, 1, 1.5);
    }
};

TEST_F(NestedNodeTest, ANodesObjectsStandAtItsPlaceWithItsSettings)
{
    const struct {
        const char* what;
        float factor;
        bool sepia;
        short oldTime;
        short tone;
    } cases[] = {
        { "factor 0.5, old-time", 0.5f, true, 1, kOldTimePhotoMode },
        { "factor 1, sepia", 1.0f, true, 0, kSepiaMode },
        { "factor 1, no tone", 1.0f, false, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings go into the node written to the template, and the checks look at the page
        // built from that file. They thus cover the way through the file as well as the placing.
        TNodeViewObject* node = NodeObject("Card", 2, 1, 1, 1.5);
        node->fRotation = 3;
        node->fColour = false;
        node->fMirror = true;
        node->fMarkIndex = 2;
        node->fSepia = c.sepia;
        node->fOldTime = c.oldTime;
        WriteTemplate(fTemplates + "/Page", { node }, 4, 6);
        TDropView* page = Build("Page", c.factor);
        ASSERT_EQ(page->GetNumberNodes(), 1) << Ids(page);
        TDropPreviewImage* image = Node(page, 1);
        // At factor 0.5 the unit is 36, so the image at 2, 1 is expected at 72, 36, 108, 72. The
        // caption stands one inch down in the node, hence at 72, 72, 108, 90 on the page.
        const short unit = short(72 * c.factor);
        EXPECT_EQ(FrameOf(image), CRect_AC(2 * unit, unit, 3 * unit, 2 * unit));
        EXPECT_EQ(filetest::Name(image->GetNodeFileName()), "Card");
        EXPECT_FALSE(image->IsColor());
        EXPECT_TRUE(image->IsMirror());
        EXPECT_EQ(image->GetMarkedImageNumber(), 2);
        // Old-time wins when both settings are on, sepia counts only without it, and a node with
        // neither has type 1.
        EXPECT_EQ(image->GetConversionType(), c.tone);
        const std::vector<TOverlayView*> texts = ViewsWithId(page, kTextViewID);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(FrameOf(texts[0]), CRect_AC(2 * unit, 2 * unit, 3 * unit, short(2.5 * unit)));
    }
}

TEST_F(NestedNodeTest, ThePreviewPopupsBlackAndWhiteMakesTheNodeGrey)
{
    getMyPreviewPrefs()->promptForColorOptions = 1;
    // Only the colour question is replaced; the other services stay as they were, and TearDown
    // puts the saved set back. The node itself isn't set to grey, so the answer 2 has to do it.
    NodePageServices services = fSavedServices;
    services.colourChoice = [] { return short(2); };
    setNodePageServices(services);
    WriteTemplate(fTemplates + "/Page", { NodeObject("Card", 0, 0, 1, 1.5) }, 4, 6);
    TDropView* page = Build("Page", 1);
    ASSERT_EQ(page->GetNumberNodes(), 1);
    EXPECT_FALSE(Node(page, 1)->IsColor());
}

// Placing a node again frees its page before and takes away what that page
// placed (LeakSanitizer sees the rest).
TEST_F(NestedNodeTest, ANodePlacedTwiceKeepsOnePageAndOneSetOfViews)
{
    TDropView* page = NewPage();
    std::unique_ptr<TNodeViewObject> node(NodeObject("Card", 1, 1, 1, 1.5));
    ASSERT_TRUE(node->Draw4DragAndDrop(72, page));
    const std::size_t views = page->GetSubViews().size();
    // One view for the node's image and one for its caption. They are placed on the outer page, so
    // a second placing that left the first pair behind would make four.
    EXPECT_EQ(views, 2u);
    TView* first = node->GetNodeDropView();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(node->Draw4DragAndDrop(72, page));
    EXPECT_EQ(page->GetSubViews().size(), views);
    // The new page is checked only for being there. Comparing it with the first would prove
    // nothing, as it may be given the address of the page just freed.
    EXPECT_NE(node->GetNodeDropView(), nullptr);
}

TEST_F(NestedNodeTest, ANodeWithoutItsImagePrintsNothingAndAPageWithNodesPrints)
{
    WriteTemplate(fTemplates + "/Page", { NodeObject("Card", 0, 0, 1, 1.5) }, 2, 2);
    TDropView* page = Build("Page", 1);
    auto* node = static_cast<TNodeViewObject*>(page->GetObjectList()->At(1));
    GWorldPtr sheet = WhiteWorld(144, 144);
    // The call reports success although there is no image to print, so an empty node is not an
    // error for the caller.
    EXPECT_TRUE(node->Draw4DragAndDropPrinting(sheet, 72, page));
    EXPECT_FALSE(node->fNodeFilled);
    EXPECT_TRUE(AllWhite(sheet)) << "an empty node stays empty";
    myDisposeGWorld(sheet, false);

    vorltest::StderrCapture log;
    // Printing the whole page is checked by its result and by its messages; the capture therefore
    // starts just before it.
    GWorldPtr printed = page->Draw4CKPrinting(72);
    EXPECT_NE(printed, nullptr);
    EXPECT_EQ(log.Text().find("abandoned"), std::string::npos) << log.Text();
    myDisposeGWorld(printed, false);
}

TEST_F(NestedNodeTest, ThePageCountsTheObjectsInsideItsNodes)
{
    WriteTemplate(fTemplates + "/Page", { Image(3, 5, 1, 1), NodeObject("Card", 0, 0, 1, 1.5) }, 4, 6);
    TDropView* page = Build("Page", 1);
    EXPECT_TRUE(page->HasCertainObject(kTextObjectTag)) << "the caption inside the node";
    // The image of the page itself and the one inside Card make two.
    EXPECT_EQ(page->GetNumberOfCertainObject(kImageObjectTag), 2);
    EXPECT_FALSE(page->HasCertainObject(kStampObjectTag));
}

// The node's records in a job: "No File" writes no objects unless the node
// holds a group photo; a stamp's text is empty for image -1; an editable
// text keeps what the page shows.
TEST_F(NestedNodeTest, TheNodesJobRecordsComeFromItsPage)
{
    TStampObject* stamp = Placed(TStampObject::New(InchBox(0, 1, 1, 0.25)));
    stamp->fNumber = kDateStamp;
    // The order matters further down: the image is object 1, the editable text 2 and the stamp 3.
    WriteTemplate(fTemplates + "/Typed", { Image(0, 0, 1, 1), EditText(0, 1, 1, 0.25, 1), stamp }, 1, 1.5);
    WriteTemplate(fTemplates + "/Group",
                  { Image(0, 0, 1, 1), Placed(TGroupPhotoObject::New(InchBox(0, 1, 1, 0.5))) }, 1, 1.5);
    // The count after the node's record (class id, length, 496 bytes).
    auto countWritten = [](TNodeViewObject& node, const char* file, short image) {
        FSSpec fileSpec { 0, 0, { 0 } };
        fileSpec.name[0] = UInt8(std::strlen(file));
        std::memcpy(fileSpec.name + 1, file, fileSpec.name[0]);
        CBufferStream_AC out;
        node.FindImageInNodeAndSetFSSpec4DragAndDrop(fileSpec, &out, image);
        // The three parts add up to 540 bytes, and the four bytes after them hold the count with
        // the highest byte first: 0, 0, 0, 3 reads as 3. A new stream for each call keeps the
        // record at the start of the buffer.
        const unsigned char* b = out.GetBuffer() + 40 + 4 + 496;
        return (int(b[0]) << 24) | (int(b[1]) << 16) | (int(b[2]) << 8) | int(b[3]);
    };
    for (const char* file : { "Typed", "Group" }) {
        SCOPED_TRACE(file);
        TDropView* page = NewPage();
        std::unique_ptr<TNodeViewObject> node(NodeObject(file, 0, 0, 1, 1.5));
        // The node must be drawn first, since drawing makes the page of its own from which the
        // records are taken.
        node->Draw4DragAndDrop(72, page);
        // The template Typed holds three objects and Group two. Without a file Typed drops to 0,
        // while Group keeps its 2 because of the group photo.
        EXPECT_EQ(countWritten(*node, "No File", 0), std::string(file) == "Group" ? 2 : 0);
        EXPECT_EQ(countWritten(*node, "IMG_0001.JPG", 1), std::string(file) == "Group" ? 2 : 3);
    }

    TDropView* page = NewPage();
    std::unique_ptr<TNodeViewObject> node(NodeObject("Typed", 0, 0, 1, 1.5));
    node->Draw4DragAndDrop(72, page);
    auto* nodePage = AsDropPage(node->GetNodeDropView());
    ASSERT_NE(nodePage, nullptr);
    CList_AC* objects = nodePage->GetPageObjects();
    auto* typed = static_cast<TEditTextObject*>(objects->At(2));
    // The words are changed in the object alone and predefined text 1 stays different. If writing
    // the record fetched the predefined text again, the last check would fail.
    typed->fText = CStr255_AC("Typed by hand");
    auto* nodeStamp = static_cast<TStampObject*>(objects->At(3));
    CBufferStream_AC out;
    node->FindImageInNodeAndSetFSSpec4DragAndDrop(FSSpec { 0, 0, { 0 } }, &out, -1);
    EXPECT_EQ(nodeStamp->fFileName, CStr255_AC());
    EXPECT_EQ(typed->fText, CStr255_AC("Typed by hand"));
}

// ---- The graphics window of a page graphic --------------------------------------------------

class DropOverlayWindowTest : public DropPageObjectsTest {
protected:
    void SetUp() override
    {
        DropPageObjectsTest::SetUp();
        // An application is made only when none exists, and only that one is released in TearDown.
        if (!gApplication)
            fApplication = std::make_unique<TApplication>();
        WritePNG(fFrames + "/Blue.png", 40, 40, [](int, int) { return qRgb(0, 0, 255); });
        WritePNG(fFrames + "/Red.png", 40, 40, [](int, int) { return qRgb(255, 0, 0); });
        fPage = NewPage();
        fObject.reset(Placed(TFileOverlayObject::New(InchBox(0, 0, 1, 1))));
        fObject->fGraphicFile = FSSpec { -999, -999, { 0 } };
        // The literal is split after the length byte because B is a hexadecimal digit: written in
        // one piece, the escape would swallow the first letter of the name.
        std::memcpy(fObject->fGraphicFile.name, "\x08" "Blue.png", 9);
        fObject->fCategory = TemplatePascalStr<32>("FRAMES");
        fObject->fColor = 0; // the page shows the graphic grey
        fObject->Draw4DragAndDrop(fPage, 1.0f, CPoint_AC(0, 0), 3, CPoint_AC(0, 0), false, false, 0);
        fView = ViewsWithId(fPage, kOverlayViewID).at(0);
        fWindow = NewTemplateWindow(kDropOverlayWindowResource, nullptr);
        ASSERT_NE(fWindow, nullptr);
        fWindow->Open();
        fPicker = dynamic_cast<TFolderOverlayList*>(fWindow->FindSubView(MakeOSType("smpc")));
        ASSERT_NE(fPicker, nullptr);
        // The picker is tied to the view, and through the view to its object, before a test
        // chooses anything, so that an applied graphic has somewhere to go.
        fPicker->SetOverlayView(fView);
        fPicker->SetCategory(CStr255_AC("FRAMES"));
        // The two columns are the two files written to FRAMES above; the tests count on Blue.png
        // in column 1 and Red.png in column 2.
        ASSERT_EQ(fPicker->GetNumberOfColumns(), 2);
    }
    // The window closes first, while the object, the view and the application still exist. A test
    // that has closed the window itself sets fWindow to null, and this step is then skipped.
    void TearDown() override
    {
        if (fWindow)
            fWindow->Close();
        fObject.reset();
        fApplication.reset();
        DropPageObjectsTest::TearDown();
    }
    // The operator's click in the middle of a cell of the picker.
    void ClickColumn(short column)
    {
        // Cells count from 1, and the picker has a single row. The middle of the cell is turned
        // from the picker's coordinates into the window's, as the click is given to the window.
        const CLongRect_AC cell = fPicker->GetCellRect(GridCell { 1, column });
        CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        fPicker->LocalToWindow(where);
        vorltest::ClickInWindow(fWindow, where);
        // A click may only post a command; running the posted ones here lets the test see the
        // result at once.
        gApplication->RunPostedCommands();
    }
    // The parameter is an array of exactly five characters, four letters and the closing zero, so
    // an identifier of another length doesn't compile.
    TView* Control(const char (&id)[5]) { return fWindow->FindSubView(MakeOSType(id)); }

    TDropView* fPage { nullptr };
    std::unique_ptr<TFileOverlayObject> fObject;
    // Borrowed from the page, as the picker is from the window; only the object and the
    // application are owned by the test.
    TOverlayView* fView { nullptr };
    TWindow* fWindow { nullptr };
    TFolderOverlayList* fPicker { nullptr };
    std::unique_ptr<TApplication> fApplication;
};

TEST_F(DropOverlayWindowTest, ApplyGivesTheObjectTheSelectedGraphicWithItsSettings)
{
    std::string why;
    EXPECT_FALSE(vorltest::ClickControl(Control("appl"))) << "dimmed until a graphic is chosen";
    // The call goes past the dimmed button, to show that the picker itself also refuses when no
    // cell is selected.
    fPicker->SetNewOverlaySettings(2);
    EXPECT_EQ(CStr255_AC(fObject->fGraphicFile.name), CStr255_AC("Blue.png")) << "nothing selected: nothing applied";

    ClickColumn(2);
    EXPECT_TRUE(vorltest::ClickControl(Control("appl"), &why)) << why;
    EXPECT_EQ(CStr255_AC(fObject->fGraphicFile.name), CStr255_AC("Red.png"));
    EXPECT_TRUE(fObject->fCategory == gLastCategory);
    EXPECT_EQ(fObject->fOffscreen, nullptr);
    ASSERT_NE(fView->GetOffscreen(), nullptr);
    EXPECT_EQ(fView->GetDisplayMode(), kOverlayStretchMode);
    // The chosen graphic is pure red, so equal red, green and blue can only come from greying.
    const Rgb shown = PixelRgb(fView->GetOffscreen(), 5, 5);
    EXPECT_TRUE(shown.r == shown.g && shown.g == shown.b) << "grey, as the object's settings say: " << shown;
    EXPECT_EQ(CStr255_AC(fPicker->GetCurrentFileName()), CStr255_AC("RED.PNG"));

    EXPECT_TRUE(vorltest::ClickControl(Control("clea"), &why)) << why;
    // A cleared object is recognised by the volume number -99 together with an empty name and an
    // empty category.
    EXPECT_EQ(fObject->fGraphicFile.vRefNum, -99);
    EXPECT_EQ(fObject->fGraphicFile.name[0], 0);
    EXPECT_TRUE(fObject->fCategory.IsEmpty());
    EXPECT_EQ(fView->GetOffscreen(), nullptr);
    EXPECT_FALSE(fPicker->AnyCellSelected());
}

TEST_F(DropOverlayWindowTest, NoGraphicInTheFolderPopupEmptiesThePickerAndDoneCloses)
{
    // A graphic is selected first, so that the popup's first item has a selection to take away.
    ClickColumn(1);
    auto* popup = dynamic_cast<TPopup*>(Control("fold"));
    ASSERT_NE(popup, nullptr);
    std::string why;
    EXPECT_TRUE(vorltest::ChoosePopupItem(popup, 1, &why)) << why; // "Don't Use Any Graphic"
    EXPECT_EQ(fPicker->GetNumberOfColumns(), 0);
    EXPECT_EQ(fObject->fGraphicFile.vRefNum, -99);
    EXPECT_FALSE(fPicker->AnyCellSelected());

    EXPECT_TRUE(vorltest::ClickControl(Control("done"), &why)) << why;
    gApplication->RunPostedCommands();
    bool open = false;
    // The window is looked up by address in the list of open windows and not asked itself, since
    // it may no longer exist after closing.
    for (TWindow* window : GetWindowList())
        open = open || window == fWindow;
    EXPECT_FALSE(open);
    // Keeps TearDown from closing the window a second time.
    fWindow = nullptr;
    // The view outlives the picker: nothing refers to the picker any more
    // (AddressSanitizer).
    fPage->RemoveSubView(fView);
    fView->Free();
}
