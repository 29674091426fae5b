// The graphics of the drag-and-drop page in the operator's hands: moving a
// graphic by Option-dragging its frame, the target graphic with its graphics
// window and frame, graphics dragged out of that window's picker, the choice
// among several graphics ('addg' and window 1130) and the graphics that follow
// the current category.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TFrameDragger.h"
#include "dropview/TOverlayView.h"
#include "dropview/TPickOverlayWindow.h"
#include "editor/GraphicsCategoryPickers.h"
#include "editor/GraphicsFolderPopup.h"
#include "editor/GraphicsFolderPrefs.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "foundation/AppFolders.h"
#include "foundation/DataDragger.h"
#include "imaging/OffscreenPicture.h"
#include "layout/CurrentCategory.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TTextObject.h"
#include "prefs/PanelControls.h"
#include "preview/ImagePopupMenu.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/FixMath.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/ScriptedInput.h"

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>

using namespace prevwintest;
using droptest::InchBox;

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

void WriteSolidPNG(const std::string& path, QRgb colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

template <class Object>
Object* Placed(Object* object)
{
    object->SetConstants();
    return object;
}

// A file overlay of `kind` (1 its own category, 2 the current one).
TFileOverlayObject* Graphic(double left, double top, double size, const char* name, const char* category,
                            short kind = 1)
{
    TFileOverlayObject* object = Placed(TFileOverlayObject::New(InchBox(left, top, size, size)));
    object->fGraphicFile = FSSpec { -999, -999, { 0 } };
    object->fGraphicFile.name[0] = UInt8(std::strlen(name));
    std::memcpy(object->fGraphicFile.name + 1, name, object->fGraphicFile.name[0]);
    object->fCategory = TemplatePascalStr<32>(category);
    object->fOverlayKind = kind;
    return object;
}

std::vector<TOverlayView*> Overlays(const TView* page, IDType id = kOverlayViewID)
{
    std::vector<TOverlayView*> views;
    for (TView* view : page->GetSubViews())
        if (view->GetIdentifier() == id)
            if (auto* overlay = dynamic_cast<TOverlayView*>(view))
                views.push_back(overlay);
    return views;
}

// The overlay of the page that shows the graphic `name`.
TOverlayView* ShowingFile(const TView* page, const char* name)
{
    for (TOverlayView* view : Overlays(page))
        if (auto* file = dynamic_cast<TFileOverlayObject*>(view->GetOverlayObject()))
            if (CStr255_AC(file->fGraphicFile.name) == CStr255_AC(name))
                return view;
    return nullptr;
}

bool Near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) <= 8 && std::abs(qGreen(c) - g) <= 8 && std::abs(qBlue(c) - b) <= 8;
}

TDragHandler* HandlerOf(const TView* view)
{
    for (TDragHandler* handler : TDragHandler::GetDragHandlers())
        if (handler->fView == view)
            return handler;
    return nullptr;
}

// An image node that records how it was loaded again.
class CountingNode : public TDropPreviewImage {
public:
    void ReloadImage() override
    {
        ++reloads;
        readyWhenReloaded = fOverlayReady;
    }
    int reloads { 0 };
    bool readyWhenReloaded { true };
};

} // namespace

// ---- The frame dragger on a page of its own ------------------------------------------------------

TEST(OverlayFrameDraggerTest, TheDraggedDistanceMovesTheViewAndItsObjectInTemplatePoints)
{
    vorltest::EnsureQtApplication();
    const struct {
        int h, v;
        float factor;
        float pointsH, pointsV;
    } rows[] = {
        { 30, 0, 0.5f, 60, 0 },  // page pixels to template points
        { -5, 0, 2.0f, -2, 0 },  // truncated toward zero
        { 36, 72, 1.0f, 36, 72 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.h << "," << row.v << " at " << row.factor);
        TDropView page;
        page.fFactor = row.factor;
        page.SetFrame(CLongRect_AC(0, 0, 400, 400), false);
        auto* view = new TOverlayView;
        view->SetIdentifier(kOverlayViewID);
        page.AddSubView(view);
        view->SetFrame(CLongRect_AC(100, 100, 150, 150), false);
        std::unique_ptr<TFileOverlayObject> object(Graphic(1, 1, 1, "Blue.png", "FRAMES"));
        view->SetOverlayObject(object.get());
        auto* node = new CountingNode;
        node->SetIdentifier(kDropNodeViewID);
        node->fOverlayReady = true;
        page.AddSubView(node);

        // A page outside any window takes global points as its own.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(
            vorltest::GlobalPoint(120, 120), 12, 4, vorltest::GlobalPoint(120 + row.h, 120 + row.v)));
        TOverlayFrameDragger dragger(CLongPoint_AC(120, 120), &page, view->GetFrame(), view);
        dragger.DoIt();

        EXPECT_EQ(view->GetFrame(), CLongRect_AC(100 + row.h, 100 + row.v, 150 + row.h, 150 + row.v));
        EXPECT_NEAR(object->fX, 1 + row.pointsH / 72, 1e-5);
        EXPECT_NEAR(object->fY, 1 + row.pointsV / 72, 1e-5);
        EXPECT_NEAR(Fix2X(object->fBounds.left), 72 + row.pointsH, 1e-3);
        EXPECT_NEAR(Fix2X(object->fBounds.top), 72 + row.pointsV, 1e-3);
        EXPECT_NEAR(Fix2X(object->fBounds.right), 144 + row.pointsH, 1e-3);
        if (row.factor == 1.0f) {
            EXPECT_EQ(object->fX, 1.5f);
            EXPECT_EQ(object->fY, 2.0f);
            EXPECT_EQ(object->fBounds, CLongRect_AC(X2Fix(108), X2Fix(144), X2Fix(180), X2Fix(216)));
        }
        // Every node loads its picture again, once, with the overlays to be
        // drawn anew.
        EXPECT_EQ(node->reloads, 1);
        EXPECT_FALSE(node->readyWhenReloaded);
        view->SetOverlayObject(nullptr);
    }
}

// ---- The page in the preview window ----------------------------------------------------------------

class DropPageGraphicsTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        if (!gApplication)
            fApplication = std::make_unique<TApplication>();
        ResetLayoutRecordClasses();
        fSavedTemplates = gTemplateFSSpec;
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedGraphics = gOverlayFilesFSSpec;
        fSavedCanvas = getCurrentCanvas();
        const std::string root = filetest::Scratch("graphics");
        fGraphics = filetest::MakeFolders(root + "/" + kGraphicsFolder);
        for (const char* folder : { "FRAMES", "LOGOS A", "LOGOS B", "CUT-OUT FILES" })
            filetest::MakeFolders(fGraphics + "/" + folder);
        WriteSolidPNG(fGraphics + "/FRAMES/Blue.png", qRgb(0, 0, 255));
        WriteSolidPNG(fGraphics + "/FRAMES/Red.png", qRgb(255, 0, 0));
        WriteSolidPNG(fGraphics + "/LOGOS A/Logo.png", qRgb(255, 0, 0));
        WriteSolidPNG(fGraphics + "/LOGOS B/Logo.png", qRgb(0, 160, 0));
        WriteSolidPNG(fGraphics + "/CUT-OUT FILES/Cut.png", qRgb(0, 0, 255));
        gOverlayFilesFSSpec = filetest::FolderSpec(fGraphics);
        // The graphics windows the preview window makes start on the
        // preference's category.
        fSavedFolderPrefs = *getMySelectOverlayfolderPrefs();
        std::memcpy(getMySelectOverlayfolderPrefs()->name, "\x07LOGOS A", 8);
        setCurrentCategory(TemplatePascalStr<32>("LOGOS A"));
        fTemplates = filetest::Scratch("Templates");
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
        gTemplateFSSpec2 = gTemplateFSSpec;
    }
    void TearDown() override
    {
        if (TWindow* graphics = FindWindowWithIdentifier(MakeOSType("horo")))
            graphics->Close();
        PreviewWindowTest::TearDown();
        SetCurrentCanvas(fSavedCanvas);
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCKTemplates;
        gOverlayFilesFSSpec = fSavedGraphics;
        setCurrentCategory(TemplatePascalStr<32>());
        *getMySelectOverlayfolderPrefs() = fSavedFolderPrefs;
        ResetLayoutRecordClasses();
        fApplication.reset();
    }

    // The page of the window's mode.
    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    // The window in mode 3 on a 4 x 6 inch template: an image node, a blue
    // frame of its own category beside it, a logo of the current category
    // over the node, a text and a group photo.
    TDropView* OpenModeThree()
    {
        droptest::WriteTemplate(fTemplates + "/Page",
                                { droptest::Image(0.5, 0.5, 1.5, 1.5), Graphic(2.5, 0.5, 1, "Blue.png", "FRAMES"),
                                  Graphic(1, 1, 0.8, "Logo.png", "LOGOS A", 2),
                                  Placed(TTextObject::New(InchBox(0.5, 3, 1.5, 0.5))),
                                  Placed(TGroupPhotoObject::New(InchBox(2.5, 3, 1, 1))) },
                                4, 6);
        fCanvas.templateInfo.templateFile = filetest::ItemSpec(fTemplates, "Page");
        if (!Open())
            return nullptr;
        SetCurrentCanvas(&fCanvas);
        window->DoModeChange(3, true);
        window->UpdateWindow();
        return Page();
    }

    // The middle of `view` in window coordinates.
    static CLongPoint_AC Middle(const TView* view, int dh = 0, int dv = 0)
    {
        const CLongRect_AC frame = view->GetFrameInWindow();
        return CLongPoint_AC((frame.left + frame.right) / 2 + dh, (frame.top + frame.bottom) / 2 + dv);
    }
    static Point Global(const TWindow* w, CLongPoint_AC inWindow)
    {
        const CLongRect_AC frame = w->GetFrame();
        return vorltest::GlobalPoint(int(frame.left + inWindow.h), int(frame.top + inWindow.v));
    }

    // An Option-press at `where` (window coordinates), held, moved by
    // (dh, dv) and released; `during` sees the window while the mouse is
    // down after the move.
    void OptionDrag(CLongPoint_AC where, int dh, int dv, std::function<void()> during = nullptr)
    {
        const Point from = Global(window, where);
        const Point to = vorltest::GlobalPoint(from.h + dh, from.v + dv);
        vorltest::ScriptedInput input([&](UInt32 tick) {
            if (tick == 20 && during)
                during();
            return vorltest::MouseState { tick < 24, tick < 6 ? from : to };
        });
        vorltest::ClickInWindow(window, where, Qt::AltModifier);
        gApplication->RunPostedCommands();
    }

    TWindow* GraphicsWindow() const { return FindWindowWithIdentifier(MakeOSType("horo")); }

    std::unique_ptr<TApplication> fApplication;
    std::string fGraphics;
    std::string fTemplates;
    FSSpec fSavedTemplates {};
    FSSpec fSavedCKTemplates {};
    FSSpec fSavedGraphics {};
    tSelectOverlayfolderPrefStruct fSavedFolderPrefs {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tNewCanvasSizesVersion14 fCanvas {};
};

// The mode-3 window after an Option-drag of the frame graphic: the graphic
// stands at its new place on the surface, nothing at the old one; a grey
// outline followed the mouse and is gone; the graphic is then the target
// with its graphics window and its double frame, until a click elsewhere.
TEST_F(DropPageGraphicsTest, OptionDraggingAFrameGraphicMovesItAndOpensItsGraphicsWindow)
{
    TDropView* page = OpenModeThree();
    ASSERT_NE(page, nullptr);
    TOverlayView* frame = ShowingFile(page, "Blue.png");
    ASSERT_NE(frame, nullptr);
    const CLongRect_AC before = frame->GetFrameInWindow();
    const CLongPoint_AC oldMiddle = Middle(frame);
    ASSERT_TRUE(Near(window->GetSurfaceImage().pixel(int(oldMiddle.h), int(oldMiddle.v)), 0, 0, 255));

    const QImage beforeDrag = window->GetSurfaceImage();
    QImage whileDragging;
    OptionDrag(oldMiddle, 40, 25, [&] { whileDragging = window->GetSurfaceImage(); });
    window->UpdateWindow();

    const CLongRect_AC after = frame->GetFrameInWindow();
    EXPECT_EQ(after, CLongRect_AC(before.left + 40, before.top + 25, before.right + 40, before.bottom + 25));
    const float factor = page->GetFactor();
    auto* object = static_cast<TFileOverlayObject*>(frame->GetOverlayObject());
    EXPECT_NEAR(object->fX, 2.5 + std::trunc(40 / factor) / 72, 1e-4);
    EXPECT_NEAR(object->fY, 0.5 + std::trunc(25 / factor) / 72, 1e-4);

    // While the mouse was down a grey outline of the moved frame stood over
    // the page (every other pixel of its top edge turned); after the release
    // the target's black frame covers that edge whole.
    ASSERT_FALSE(whileDragging.isNull());
    const QImage surface = window->GetSurfaceImage();
    int turned = 0, covered = 0;
    const int edge = int(after.top), width = int(after.right - after.left);
    for (int h = int(after.left); h < int(after.right); ++h) {
        turned += whileDragging.pixel(h, edge) != beforeDrag.pixel(h, edge);
        covered += Near(surface.pixel(h, edge), 0, 0, 0);
    }
    EXPECT_GE(turned, width / 3);
    EXPECT_LE(turned, width * 2 / 3) << "grey: not every pixel";
    EXPECT_EQ(covered, width);

    // On the surface: the graphic at its new place, nothing at the old one.
    EXPECT_TRUE(Near(surface.pixel(int(Middle(frame).h), int(Middle(frame).v)), 0, 0, 255));
    EXPECT_FALSE(Near(surface.pixel(int(before.left) + 3, int(before.top) + 3), 0, 0, 255));

    // The target, with its graphics window on its category and graphic and
    // its double frame.
    EXPECT_TRUE(frame->IsTarget());
    TWindow* graphics = GraphicsWindow();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(frame->GetPickerWindow(), graphics);
    auto* picker = dynamic_cast<TFolderOverlayList*>(graphics->FindSubView(MakeOSType("smpc")));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetNumberOfColumns(), 2);
    EXPECT_EQ(CStr255_AC(picker->GetCurrentFileName()), CStr255_AC("BLUE.PNG"));
    EXPECT_EQ(CStr255_AC(picker->GetCurrentCategory()), CStr255_AC("FRAMES"));
    ASSERT_NE(frame->FindAdorner(kDoubleFrameAdornerID), nullptr);
    EXPECT_TRUE(Near(surface.pixel(int(after.left) + 1, int(after.top) + 10), 0, 0, 0)) << "2 pixels wide";
    EXPECT_FALSE(Near(surface.pixel(int(after.left) + 2, int(after.top) + 10), 0, 0, 0));

    // Another Option-click opens no second window.
    OptionDrag(Middle(frame), 0, 0);
    int open = 0;
    for (TWindow* w : GetWindowList())
        open += w->GetIdentifier() == MakeOSType("horo");
    EXPECT_EQ(open, 1);

    // A click elsewhere on the page closes the window and takes the frame away.
    {
        const CLongPoint_AC elsewhere(after.left - 5, after.bottom + 30);
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(Global(window, elsewhere), 1));
        vorltest::ClickInWindow(window, elsewhere);
    }
    window->UpdateWindow();
    EXPECT_EQ(GraphicsWindow(), nullptr);
    EXPECT_EQ(frame->GetPickerWindow(), nullptr);
    EXPECT_EQ(frame->FindAdorner(kDoubleFrameAdornerID), nullptr);
    EXPECT_FALSE(frame->IsTarget());
    EXPECT_FALSE(Near(window->GetSurfaceImage().pixel(int(after.left) + 1, int(after.top) + 10), 0, 0, 0));
}

// Texts are neither moved nor made the target; graphics that follow the
// category and group photos become the target without a window; a plain
// click on a graphic goes on to the node beneath it.
TEST_F(DropPageGraphicsTest, WhatAnOptionClickAndAPlainClickDoToEachKindOfView)
{
    TDropView* page = OpenModeThree();
    ASSERT_NE(page, nullptr);
    TOverlayView* text = Overlays(page, kTextViewID).at(0);
    const CLongRect_AC textFrame = text->GetFrame();
    OptionDrag(Middle(text), 30, 10);
    EXPECT_EQ(text->GetFrame(), textFrame);
    EXPECT_FALSE(text->IsTarget());
    EXPECT_EQ(GraphicsWindow(), nullptr);

    TOverlayView* logo = ShowingFile(page, "Logo.png");
    TOverlayView* group = nullptr;
    for (TOverlayView* view : Overlays(page))
        if (view->GetOverlayObject()->GetObjectType() == kGroupPhotoObjectTag)
            group = view;
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(group, nullptr);
    for (TOverlayView* view : { logo, group }) {
        const CLongRect_AC was = view->GetFrame();
        OptionDrag(Middle(view), 6, 4);
        EXPECT_EQ(view->GetFrame(), CLongRect_AC(was.left + 6, was.top + 4, was.right + 6, was.bottom + 4));
        EXPECT_TRUE(view->IsTarget());
        EXPECT_EQ(GraphicsWindow(), nullptr);
    }

    // The logo lies over the node: a plain click selects the node.
    auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
    ASSERT_NE(node, nullptr);
    ASSERT_FALSE(node->IsSelected());
    {
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(Global(window, Middle(logo)), 1));
        vorltest::ClickInWindow(window, Middle(logo));
        gApplication->RunPostedCommands();
    }
    EXPECT_TRUE(node->IsSelected());
    EXPECT_FALSE(group->IsTarget()) << "the click took the target from the graphic";
}

// The picker of the graphics window: a click on its selected column drags
// the graphic out; dropped on the graphic the window edits it replaces it,
// dropped elsewhere (another graphic) it changes nothing. Closing the window
// leaves the view without it.
TEST_F(DropPageGraphicsTest, AGraphicDraggedOutOfThePickerReplacesOnlyTheGraphicItEdits)
{
    TDropView* page = OpenModeThree();
    ASSERT_NE(page, nullptr);
    TOverlayView* frame = ShowingFile(page, "Blue.png");
    TOverlayView* logo = ShowingFile(page, "Logo.png");
    ASSERT_TRUE(frame && logo);
    OptionDrag(Middle(frame), 0, 0);
    TWindow* graphics = GraphicsWindow();
    ASSERT_NE(graphics, nullptr);
    // The graphics window and the print toolbar out of the way of the page.
    graphics->SetFrame(CLongRect_AC(0, 740, 800, 880), true);
    if (TWindow* toolbar = FindWindowWithIdentifier(MakeOSType("swmd")))
        toolbar->SetFrame(CLongRect_AC(900, 600, 1400, 700), true);
    auto* picker = dynamic_cast<TFolderOverlayList*>(graphics->FindSubView(MakeOSType("smpc")));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetNumberOfColumns(), 2);
    auto* object = static_cast<TFileOverlayObject*>(frame->GetOverlayObject());
    auto* logoObject = static_cast<TFileOverlayObject*>(logo->GetOverlayObject());

    const CLongRect_AC cell = picker->GetCellRect(GridCell { 1, 2 });
    CLongPoint_AC inCell((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    picker->LocalToWindow(inCell);
    const Point cellPoint = Global(graphics, inCell);
    // A click selects the red column.
    {
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(cellPoint, 1));
        vorltest::ClickInWindow(graphics, inCell);
        gApplication->RunPostedCommands();
    }
    ASSERT_EQ(picker->GetLastSelectedColumn(), 2);

    // Pressed again, the column's graphic travels: onto the logo first.
    auto dragTo = [&](const TView* target) {
        vorltest::ScriptedInput input(
            vorltest::ScriptedInput::HoldAt(cellPoint, 80, 20, Global(window, Middle(target))));
        vorltest::ClickInWindow(graphics, inCell);
        gApplication->RunPostedCommands();
    };
    ASSERT_NE(HandlerOf(logo), nullptr);
    TOverlayPackage graphic;
    graphic.IOverlayPackage(picker, CLongPoint_AC(5, 5), kOverlayFlavour, cell, 2);
    EXPECT_FALSE(HandlerOf(logo)->AcceptsPackage(&graphic)) << "the picker edits another graphic";
    EXPECT_TRUE(HandlerOf(frame)->AcceptsPackage(&graphic));
    EXPECT_EQ(graphic.fFrame.Width(), cell.Width());
    dragTo(logo);
    EXPECT_EQ(CStr255_AC(logoObject->fGraphicFile.name), CStr255_AC("Logo.png"));
    EXPECT_EQ(CStr255_AC(object->fGraphicFile.name), CStr255_AC("Blue.png"));

    // Onto the graphic the window edits: the page shows red there.
    dragTo(frame);
    EXPECT_EQ(CStr255_AC(object->fGraphicFile.name), CStr255_AC("Red.png"));
    EXPECT_EQ(CStr255_AC(logoObject->fGraphicFile.name), CStr255_AC("Logo.png"));
    window->UpdateWindow();
    EXPECT_TRUE(Near(window->GetSurfaceImage().pixel(int(Middle(frame).h), int(Middle(frame).v)), 255, 0, 0));

    // The window closed by the operator: the view forgets it.
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(graphics->FindSubView(MakeOSType("done")), &why)) << why;
    gApplication->RunPostedCommands();
    EXPECT_EQ(GraphicsWindow(), nullptr);
    EXPECT_EQ(frame->GetPickerWindow(), nullptr);
}

// A graphic that follows the current category takes the category's graphic
// again, a group photo its picture; a graphic of its own category keeps
// its own.
TEST_F(DropPageGraphicsTest, TheGraphicsThatFollowTheCategoryAreLoadedAgain)
{
    TDropView* page = OpenModeThree();
    ASSERT_NE(page, nullptr);
    TOverlayView* logo = ShowingFile(page, "Logo.png");
    TOverlayView* frame = ShowingFile(page, "Blue.png");
    TOverlayView* group = nullptr;
    for (TOverlayView* view : Overlays(page))
        if (view->GetOverlayObject()->GetObjectType() == kGroupPhotoObjectTag)
            group = view;
    ASSERT_TRUE(logo && frame && group);
    ASSERT_NE(logo->GetOffscreen(), nullptr);
    EXPECT_EQ(droptest::PixelRgb(logo->GetOffscreen(), 5, 5), (droptest::Rgb { 255, 0, 0 }));
    const GWorldPtr frameWorld = frame->GetOffscreen();

    setCurrentCategory(TemplatePascalStr<32>("LOGOS B"));
    page->UpdateRelativeGraphics();
    ASSERT_NE(logo->GetOffscreen(), nullptr);
    EXPECT_EQ(droptest::PixelRgb(logo->GetOffscreen(), 5, 5), (droptest::Rgb { 0, 160, 0 }));
    EXPECT_EQ(logo->GetDisplayMode(), kOverlayStretchMode);
    EXPECT_EQ(logo->GetOverlayObject()->fOffscreen, nullptr) << "the view owns the pixels";
    EXPECT_EQ(group->GetDisplayMode(), kOverlayFitMode);
    EXPECT_NE(group->GetOffscreen(), nullptr);
    EXPECT_EQ(frame->GetOffscreen(), frameWorld);
}

// A page that counts its refreshes of the graphics that follow the records.
class CountingDropView : public TDropView {
public:
    CountingDropView* Clone() const override { return new CountingDropView(*this); }
    void UpdateRelativeGraphics() override
    {
        ++sRefreshes;
        TDropView::UpdateRelativeGraphics();
    }
    static inline int sRefreshes = 0;
};

// An image made a group photo from its popup: the page of modes 3, 5 and 6
// that holds a group photo or a file overlay takes its graphics again, once;
// taking the role away, or mode 1, leaves the page alone.
TEST_F(DropPageGraphicsTest, AnImageMadeAGroupPhotoRefreshesThePagesGraphics)
{
    // The page of view resource 1308 made as the counting page.
    RegisterViewClass<CountingDropView>("CountingDropView");
    const std::string pageResource = vorltest::UseTestResources() + "/views/1308.json";
    const std::string original = std::filesystem::read_symlink(pageResource).string();
    std::ifstream in(original);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("\"TDropView\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "\"CountingDropView\"");
    std::filesystem::remove(pageResource);
    std::ofstream(pageResource) << text;
    ResetBundleCaches();
    struct Restore {
        std::string link, target;
        ~Restore()
        {
            std::filesystem::remove(link);
            std::filesystem::create_symlink(target, link);
            ResetBundleCaches();
        }
    } restore { pageResource, original };
    CountingDropView::sRefreshes = 0;
    TImageFileObject* image = Add("1.jpg", imagefixtures::MakeJPEG(40, 30, {}));
    ASSERT_NE(dynamic_cast<CountingDropView*>(OpenModeThree()), nullptr);
    SetModalResponder([](TWindow* window) {
        SetPanelValue(window, MakeOSType("stat"), 1);
        return MakeOSType("ok  ");
    });
    const int built = CountingDropView::sRefreshes;
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupGroupPhoto, 1));
    ASSERT_TRUE(image->IsStaticImage());
    EXPECT_EQ(CountingDropView::sRefreshes, built + 1);

    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupGroupPhoto, 1));
    EXPECT_FALSE(image->IsStaticImage());
    EXPECT_EQ(CountingDropView::sRefreshes, built + 1);

    window->DoModeChange(1, true);
    EXPECT_TRUE(DoImagePopupMenuChoice(kPopupGroupPhoto, 1));
    EXPECT_TRUE(image->IsStaticImage());
    EXPECT_EQ(CountingDropView::sRefreshes, built + 1);
}

// The category chosen in the graphics-folder pop-up (view 1352) reaches the
// page at once while the preview window shows the page; in mode 1 the page
// is left alone.
TEST_F(DropPageGraphicsTest, TheGraphicsFolderPopupRefreshesThePageOnlyInThePageModes)
{
    TDropView* page = OpenModeThree();
    ASSERT_NE(page, nullptr);
    TOverlayView* logo = ShowingFile(page, "Logo.png");
    ASSERT_NE(logo, nullptr);
    TWindow* folders = CreateSelectOverlayFolderWindow();
    ASSERT_NE(folders, nullptr);
    extras.push_back(folders);
    folders->Open();
    // The pop-up of the pop-up view 1352 at the window's top.
    TPopup* popup = nullptr;
    for (TView* view : folders->GetSubViews())
        if (auto* popupView = dynamic_cast<TGraphicsFolderPopupView*>(view))
            popup = dynamic_cast<TPopup*>(popupView->FindSubView(MakeOSType("fold")));
    ASSERT_NE(popup, nullptr);
    auto itemOf = [&](const char* text) {
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC shown;
            popup->GetItemText(item, shown);
            if (shown == CStr255_AC(text))
                return item;
        }
        return short(0);
    };
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(popup, itemOf("LOGOS B"), &why)) << why;
    EXPECT_TRUE(getCurrentCategory() == TemplatePascalStr<32>("LOGOS B"));
    ASSERT_NE(logo->GetOffscreen(), nullptr);
    EXPECT_EQ(droptest::PixelRgb(logo->GetOffscreen(), 5, 5), (droptest::Rgb { 0, 160, 0 }));

    // Mode 1: the mode decides, whatever page the window still holds.
    window->DoModeChange(1, true);
    ASSERT_TRUE(vorltest::ChoosePopupItem(popup, itemOf("LOGOS A"), &why)) << why;
    EXPECT_TRUE(getCurrentCategory() == TemplatePascalStr<32>("LOGOS A"));
    EXPECT_EQ(Page(), nullptr);
}

// 'addg' on the chroma-key page: several graphics of their own category are
// offered in window 1130 (file names topmost first, the chosen one's picture
// shown) and the one confirmed becomes the target; a single one becomes the
// target at once; with the graphics window open it comes to the front.
TEST_F(DropPageGraphicsTest, ChangeGraphicAsksWhichOfSeveralGraphicsToChange)
{
    droptest::WriteTemplate(fTemplates + "/Three",
                            { droptest::Image(0.5, 0.5, 1, 1), Graphic(2, 0.5, 0.5, "Blue.png", "FRAMES"),
                              Graphic(2, 1.5, 0.5, "Cut.png", "CUT-OUT FILES"),
                              Graphic(2, 2.5, 0.5, "Red.png", "FRAMES"),
                              Graphic(0.5, 2.5, 0.5, "Logo.png", "LOGOS A", 2),
                              Graphic(2, 3.5, 0.5, "Blue.png", "FRAMES") },
                            4, 6);
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Three");
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(5, true);
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    std::vector<TOverlayView*> overlays = Overlays(page);
    ASSERT_EQ(overlays.size(), 5u);
    TView* addg = window->FindSubView(MakeOSType("addg"));

    std::vector<std::string> listed;
    bool firstShown = false, chosenShown = false;
    int posed = 0;
    SetModalResponder([&](TWindow* asked) -> IDType {
        ++posed;
        auto* popup = dynamic_cast<TPopup*>(asked->FindSubView(MakeOSType("pick")));
        auto* picture = dynamic_cast<TOffscreenPicture*>(asked->FindSubView(MakeOSType("pict")));
        if (!popup || !picture)
            return MakeOSType("canc");
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            popup->GetItemText(item, text);
            listed.push_back(text.ToUtf8());
        }
        firstShown = picture->GetOffscreen() == overlays[4]->GetOffscreen();
        std::string why;
        EXPECT_TRUE(vorltest::ChoosePopupItem(popup, 2, &why)) << why;
        chosenShown = picture->GetOffscreen() == overlays[2]->GetOffscreen();
        EXPECT_TRUE(vorltest::ClickControl(asked->FindSubView(MakeOSType("ok  ")), &why)) << why;
        return MakeOSType("canc");
    });
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(addg, &why)) << why;
    EXPECT_EQ(posed, 1);
    EXPECT_EQ(listed, (std::vector<std::string> { "Blue.png", "Red.png", "Blue.png" }));
    EXPECT_TRUE(firstShown);
    EXPECT_TRUE(chosenShown);
    EXPECT_TRUE(overlays[2]->IsTarget()) << "the red graphic, second from the top";
    TWindow* graphics = GraphicsWindow();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(overlays[2]->GetPickerWindow(), graphics);

    // With the graphics window open: it comes to the front, nothing is asked.
    window->Select();
    ASSERT_TRUE(vorltest::ClickControl(addg, &why)) << why;
    EXPECT_EQ(posed, 1);
    EXPECT_EQ(GetWindowList().front(), graphics);
    graphics->Close();

    // Cancelled: nothing becomes the target.
    SetModalResponder([&](TWindow*) { ++posed; return MakeOSType("canc"); });
    ASSERT_TRUE(vorltest::ClickControl(addg, &why)) << why;
    EXPECT_EQ(posed, 2);
    EXPECT_FALSE(overlays[4]->IsTarget());
    EXPECT_FALSE(overlays[0]->IsTarget());
}

TEST_F(DropPageGraphicsTest, ChangeGraphicWithOneOrNoGraphicAsksNothing)
{
    for (const bool one : { true, false }) {
        SCOPED_TRACE(one ? "one graphic" : "only a cut-out and a following graphic");
        std::vector<TLayoutObject*> objects { droptest::Image(0.5, 0.5, 1, 1),
                                              Graphic(2, 1.5, 0.5, "Cut.png", "CUT-OUT FILES"),
                                              Graphic(0.5, 2.5, 0.5, "Logo.png", "LOGOS A", 2) };
        if (one)
            objects.push_back(Graphic(2, 0.5, 0.5, "Red.png", "FRAMES"));
        droptest::WriteTemplate(fTemplates + "/Few", objects, 4, 6);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Few");
        ASSERT_NE(Open(), nullptr);
        window->DoModeChange(5, true);
        TDropView* page = Page();
        ASSERT_NE(page, nullptr);
        int posed = 0;
        SetModalResponder([&](TWindow*) { ++posed; return MakeOSType("canc"); });
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("addg")), &why)) << why;
        EXPECT_EQ(posed, 0);
        EXPECT_EQ(GraphicsWindow() != nullptr, one);
        if (one)
            EXPECT_TRUE(ShowingFile(page, "Red.png")->IsTarget());
        if (TWindow* graphics = GraphicsWindow())
            graphics->Close();
        window->Close();
        window = nullptr;
    }
}
