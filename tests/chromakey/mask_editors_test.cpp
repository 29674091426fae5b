// The junk and exclusion mask editors: loading and saving the shape list
// of the image they were opened on, dragging, free forms, removing shapes,
// and what the window shows.

#include "chromakey/JunkMasks.h"
#include "chromakey/MaskEditors.h"
#include "foundation/WalkPattern.h"
#include "imaging/Offscreen.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/AppleDouble.h"
#include "files/Files.h"
#include "files/ResourceFork.h"
#include "files/Sidecar.h"
#include "files/Resources.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/GeometryStrings.h"

#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the mask editors end to end against real files: each window-based test writes a JPEG into
// its own folder, opens an editor window on it, feeds scripted mouse input and button hits, and
// saves. The fixture's Open follows a fixed order, from image source to window to offscreen world
// to SetObjects, and GetObjects later writes the shapes back. Results are then checked in the
// view, in the popup, in the global fMasterArray and, through ReadMask, in the image's sidecar on
// disk. View coordinates, image pixels and stored rectangles differ by the fitted scale, so most
// expected numbers depend on the world size passed to Open.
constexpr OSType kPref = MakeOSType("Pref");

// A failed conversion is recorded as a test failure but does not stop the test; the caller then
// goes on with whatever the spec holds.
FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    return fileSpec;
}

// One shape as it is stored: the kind first, then rectangle strings. A rectangle or oval has one;
// a free form has one per vertex, with the vertex in the origin and a size of zero.
ArchivedObject Entry(std::initializer_list<const char*> strings)
{
    ArchivedObject entry = ArchivedObject::Array(true);
    for (const char* s : strings)
        entry.append(ArchivedObject::String(s));
    return entry;
}

// 'Pref' `id` as it lies in the image's sidecar: its list and its
// resource name; false when absent.
bool ReadMask(const FSSpec& image, short id, ArchivedObject& list, std::string* name = nullptr)
{
    // Reads the file on disk and not the editor's state, so it proves what was really saved. False
    // also covers a missing sidecar, a fork that does not parse and a list that does not
    // unarchive, so EXPECT_FALSE alone does not tell these cases apart.
    std::string path;
    if (FSSpecToPath(image, path) != noErr)
        return false;
    AppleDouble sidecar;
    if (ReadSidecarOf(path, sidecar) != noErr)
        return false;
    // Null when the sidecar has no resource fork, which is tested before parsing. The pointer
    // refers to data held by the sidecar, so that object has to outlive its use.
    const std::vector<unsigned char>* fork = sidecar.GetEntry(AppleDouble::kResourceForkID);
    ResourceFork parsed;
    if (!fork || ResourceFork::Parse(*fork, parsed) != noErr)
        return false;
    for (const ResourceForkEntry& e : parsed.entries)
        if (e.type == kPref && e.id == id) {
            if (name)
                *name = e.name;
            // The resource is binary and may contain zero bytes, so its length is passed and not
            // left to a terminator. The name is already set here even if unarchiving then fails.
            return UnarchiveMaskShapeList(
                QByteArray(reinterpret_cast<const char*>(e.data.data()), qsizetype(e.data.size())), list);
        }
    return false;
}

// Fixture that owns the application, one editor window and the world it draws from. The view only
// borrows the world, which is why the order of teardown matters. fCurrent plays the host's current
// image and can be changed after Open to imitate the user moving on.
class MaskEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterFrameworkViewClasses();
        RegisterMaskEditorClasses();
        InitUWalkPattern();
        fApp = std::make_unique<TApplication>();
        // The test's name is part of the path, so one test's images and sidecars cannot turn up in
        // another's. Leftovers of an interrupted run are removed before the folder is made again.
        fFolder = vorltest::TestRoot() + "/maskeditors/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        // Asked by the editors for the current image. It reads fCurrent at the time of the call,
        // so Open must set fCurrent before it creates the window; an empty path answers that there
        // is no image.
        setMaskEditorImageSource([this](FSSpec& file) {
            if (fCurrent.empty())
                return false;
            file = SpecOf(fCurrent);
            return true;
        });
    }
    void TearDown() override
    {
        // The source captures this fixture, so it is withdrawn before anything else goes. The
        // window is destroyed before the world its view refers to, and the application last of the
        // objects.
        setMaskEditorImageSource(nullptr);
        ClearInjectedModifiers();
        fWindow.reset();
        if (fWorld)
            DisposeGWorld(fWorld);
        fApp.reset();
        fs::remove_all(fFolder);
    }

    std::string NewImage(const std::string& name, int width = 400, int height = 300)
    {
        // The file must exist on disk, since specs are made from its path and saving opens it. Its
        // size need not match the world given to Open: the scale test pairs a 400 x 300 file with
        // a 1560 x 980 world.
        const std::string path = fFolder + "/" + name + ".jpg";
        imagefixtures::WriteFile(path, imagefixtures::MakeJPEG(width, height));
        return path;
    }

    void StoreMask(const std::string& path, short id, const ArchivedObject& list)
    {
        FSSpec fileSpec = SpecOf(path);
        // The resource name "test" differs from the one the editor writes, so a later check of the
        // name shows that the editor replaced this resource.
        ASSERT_EQ(writeMaskShapeList(fileSpec, id, list, "test"), noErr);
    }

    // Opens editor `resourceID` on `path` with a world of the given size
    // (the host's steps: not disposed by the view, SetOffscreen, SetObjects).
    TJunkMaskView* Open(short resourceID, const std::string& path, int width = 400, int height = 300)
    {
        fCurrent = path;
        // The cast gives null if the template does not build a junk mask window. Both editors,
        // junk and exclusion, are expected to use this same window class. Call Open once per test,
        // as fWorld holds a single world for TearDown.
        fWindow.reset(dynamic_cast<TJunkMaskWindow*>(NewTemplateWindow(resourceID, nullptr)));
        EXPECT_TRUE(fWindow);
        if (!fWindow)
            return nullptr;
        // A known size, whatever the screen: the view 780 x 490.
        fWindow->SetFrame(CLongRect_AC(0, 0, 800, 600), false);
        // A QuickDraw Rect lists top, left, bottom, right, so height comes before width.
        Rect bounds { 0, 0, short(height), short(width) };
        fWorld = myNewGWorld(&bounds);
        // A picture to draw over: a blue-grey gradient.
        PixMapHandle pm = GetGWorldPixMap(fWorld);
        auto* base = static_cast<unsigned char*>(static_cast<void*>((*pm)->baseAddr));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Pixels are four bytes in the order alpha, red, green, blue. The two top bits of
                // rowBytes are flags in a PixMap and must be masked off before it serves as the
                // row stride.
                unsigned char* p = base + std::ptrdiff_t(y) * ((*pm)->rowBytes & 0x3FFF) + std::ptrdiff_t(x) * 4;
                p[0] = 255;
                p[1] = UInt8(80 + 100 * x / width);
                p[2] = UInt8(120 + 80 * y / height);
                p[3] = 200;
            }
        TJunkMaskView* view = fWindow->GetMaskView();
        EXPECT_TRUE(view);
        // Disposal is switched off before the world is handed over, so it stays the fixture's.
        // SetObjects comes last because it loads the stored shapes into view coordinates, and the
        // scale for that comes from the world.
        view->SetDoDisposeOffscreen(false);
        view->SetOffscreen(fWorld);
        view->SetObjects();
        return view;
    }

    // Popup items count from 1 and view shapes from 0: item 3 is GetShape(2).
    TPopup* Shapes() const { return dynamic_cast<TPopup*>(fWindow->FindSubView(MakeOSType("shap"))); }

    // Drags in the view from `from` to `to` (view coordinates).
    void Drag(TJunkMaskView* view, CLongPoint_AC from, CLongPoint_AC to)
    {
        const Point a = view->LocalToGlobal(from);
        const Point b = view->LocalToGlobal(to);
        // The script must exist before DoMouseCommand, which tracks the mouse until release. Its
        // points are global, whereas the command's start point is in view coordinates.
        vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(a, 12, 3, b));
        view->DoMouseCommand(from, nullptr, CPoint_AC(2, 2));
        // Runs what the mouse command posted, so that callers check the shapes after the drag has
        // taken full effect.
        fApp->RunPostedCommands();
    }

    void Click(TJunkMaskView* view, int h, int v)
    {
        CLongPoint_AC where(h, v);
        view->DoMouseCommand(where, nullptr, CPoint_AC(2, 2));
    }

    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<TJunkMaskWindow> fWindow;
    GWorldPtr fWorld { nullptr };
    std::string fFolder;
    std::string fCurrent;
    vorltest::RecordingAlertPresenter fAlerts;
};

// A round trip without any editing. Rectangles and ovals keep their fractions within 1e-3, but
// free form vertices become whole view pixels: at scale 2, x = 101 becomes 50.5, is cut to 50 and
// is saved as 100.
TEST_F(MaskEditors, LoadThenSaveKeepsShapesAndTruncatesFreeForms)
{
    const std::string path = NewImage("keep");
    ArchivedObject list = ArchivedObject::Array();
    list.append(Entry({ "rectangle", "{{10.5, 20.25}, {100, 50}}" }));
    list.append(Entry({ "oval", "{{200, 100}, {60, 40}}" }));
    list.append(Entry({ "freeForm", "{{101, 51}, {0, 0}}", "{{201, 51}, {0, 0}}", "{{151, 151}, {0, 0}}" }));
    // Not shapes, dropped: an immutable entry, a short one, a non-finite one.
    list.append(ArchivedObject::Array(false));
    list.append(Entry({ "rectangle" }));
    list.append(Entry({ "rectangle", "{{inf, 0}, {1, 1}}" }));
    StoreMask(path, kJunkMaskResourceID, list);

    // A world twice the fitted size gives scale 2: 1560 x 980 into 780 x 490.
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, path, 1560, 980);
    ASSERT_TRUE(view);
    EXPECT_FLOAT_EQ(view->GetScale(), 2.0f);
    ASSERT_EQ(view->GetShapeCount(), 3u);
    ASSERT_EQ(Shapes()->GetNumberOfItems(), 3);
    CStr255_AC text;
    Shapes()->GetItemText(3, text);
    EXPECT_EQ(text.ToUtf8(), "freeForm");
    // Despite its name, GetObjects is the save: it writes the view's shapes to the image's
    // sidecar.
    view->GetObjects();

    ArchivedObject saved;
    std::string name;
    ASSERT_TRUE(ReadMask(SpecOf(path), kJunkMaskResourceID, saved, &name));
    EXPECT_EQ(name, "Junk mask");
    // Six entries were stored and three come back, so saving also removes the entries that loading
    // dropped.
    ASSERT_EQ(saved.count(), 3u);
    const NSRect r = NSRectFromString(saved.at(0).at(1).toString());
    EXPECT_NEAR(r.origin.x, 10.5, 1e-3);
    EXPECT_NEAR(r.origin.y, 20.25, 1e-3);
    EXPECT_NEAR(r.size.width, 100, 1e-3);
    EXPECT_EQ(saved.at(1).at(0).toString(), "oval");
    EXPECT_NEAR(NSRectFromString(saved.at(1).at(1).toString()).origin.x, 200, 1e-3);
    const NSRect v1 = NSRectFromString(saved.at(2).at(1).toString());
    EXPECT_EQ(v1.origin.x, 100);
    EXPECT_EQ(v1.origin.y, 50);
    EXPECT_EQ(NSRectFromString(saved.at(2).at(3).toString()).origin.x, 150);
}

// Follows the shape list, the popup and fMasterArray through adding and removing, since the three
// must stay in step: an index into one is used for the others.
TEST_F(MaskEditors, DraggingAddsShapesAndRemovingSelectsTheNeighbour)
{
    const std::string path = NewImage("drag");
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, path);
    ASSERT_TRUE(view);
    // Under 4 pixels in either direction: nothing.
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(103, 150));
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(150, 103));
    EXPECT_EQ(view->GetShapeCount(), 0u);
    // 10 x 10: a rectangle, selected.
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(110, 110));
    ASSERT_EQ(view->GetShapeCount(), 1u);
    // Bounds are in view pixels, not image pixels, so they equal the dragged coordinates whatever
    // the scale.
    EXPECT_EQ(view->GetShape(0)->GetBounds().right, 110);
    EXPECT_EQ(Shapes()->GetNumberOfItems(), 1);
    EXPECT_EQ(Shapes()->GetCurrentItem(), 1);
    CStr255_AC text;
    Shapes()->GetItemText(1, text);
    EXPECT_EQ(text.ToUtf8(), "rectangle");
    // An oval from the cluster's choice, then a third rectangle.
    dynamic_cast<TCluster*>(fWindow->FindSubView(MakeOSType("prim")))->SetCurrentChoice(MakeOSType("oval"));
    Drag(view, CLongPoint_AC(200, 100), CLongPoint_AC(260, 150));
    dynamic_cast<TCluster*>(fWindow->FindSubView(MakeOSType("prim")))->SetCurrentChoice(MakeOSType("rect"));
    Drag(view, CLongPoint_AC(300, 100), CLongPoint_AC(360, 150));
    ASSERT_EQ(view->GetShapeCount(), 3u);
    EXPECT_EQ(view->GetShape(1)->GetKind(), MakeOSType("oval"));
    EXPECT_EQ(Shapes()->GetCurrentItem(), 3);

    // Removing a middle shape selects the one that moved into its place.
    Shapes()->SetCurrentItem(2, false);
    fWindow->DoEvent(mButtonHit, fWindow->FindSubView(MakeOSType("clma")), nullptr);
    ASSERT_EQ(view->GetShapeCount(), 2u);
    // Item 2 is now the former third shape, as its left edge of 300 shows.
    EXPECT_EQ(Shapes()->GetCurrentItem(), 2);
    EXPECT_EQ(view->GetShape(1)->GetBounds().left, 300);
    EXPECT_EQ(fMasterArray.count(), 2u);
    // Removing the last selects the new last.
    fWindow->DoEvent(mButtonHit, fWindow->FindSubView(MakeOSType("clma")), nullptr);
    EXPECT_EQ(Shapes()->GetCurrentItem(), 1);
    EXPECT_EQ(view->GetShape(0)->GetBounds().left, 100);

    // The list saved is exactly the shapes left.
    view->GetObjects();
    ArchivedObject saved;
    ASSERT_TRUE(ReadMask(SpecOf(path), kJunkMaskResourceID, saved));
    ASSERT_EQ(saved.count(), 1u);
    EXPECT_EQ(saved.at(0).at(0).toString(), "rectangle");

    // Every shape removed: saving deletes the resource.
    fWindow->DoEvent(mButtonHit, fWindow->FindSubView(MakeOSType("clma")), nullptr);
    EXPECT_EQ(view->GetShapeCount(), 0u);
    view->GetObjects();
    // An empty list leaves no resource behind, rather than a resource holding an empty list.
    EXPECT_FALSE(ReadMask(SpecOf(path), kJunkMaskResourceID, saved));
}

// One button both starts and ends a free form, and its title tells which comes next. Two vertices
// are discarded at the end, three make a shape.
TEST_F(MaskEditors, FreeFormsNeedThreeVertices)
{
    const std::string path = NewImage("free");
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, path);
    ASSERT_TRUE(view);
    auto* button = dynamic_cast<TButton*>(fWindow->FindSubView(MakeOSType("free")));
    ASSERT_TRUE(button);
    CStr255_AC title;
    for (int vertices : { 2, 3 }) {
        fWindow->DoEvent(mButtonHit, button, nullptr);
        EXPECT_TRUE(view->IsInFreeForm());
        button->GetText(title);
        EXPECT_EQ(title.ToUtf8(), "End Free Form");
        // The vertices are (100, 100), (140, 130) and (180, 100); the alternating height keeps the
        // three off one line.
        for (int i = 0; i < vertices; ++i)
            Click(view, 100 + 40 * i, 100 + 30 * (i % 2));
        fWindow->DoEvent(mButtonHit, button, nullptr);
        EXPECT_FALSE(view->IsInFreeForm());
        button->GetText(title);
        EXPECT_EQ(title.ToUtf8(), "Start Free Form");
        // The count of 1 after the second pass also shows that the discarded two-vertex attempt
        // left nothing behind.
        EXPECT_EQ(view->GetShapeCount(), vertices == 3 ? 1u : 0u);
    }
    ASSERT_EQ(Shapes()->GetNumberOfItems(), 1);
    CStr255_AC text;
    Shapes()->GetItemText(1, text);
    EXPECT_EQ(text.ToUtf8(), "freeForm");
    // The vertex is stored with y up from the view's bottom (490 high).
    ASSERT_EQ(fMasterArray.count(), 1u);
    const NSRect v = NSRectFromString(fMasterArray.at(0).at(1).toString());
    EXPECT_EQ(v.origin.x, 100);
    // The first click was at y = 100 from the top, so 490 - 100 = 390.
    EXPECT_EQ(v.origin.y, 390);
}

// Both editors write the same resource name, so only the ID separates the two masks in a sidecar.
// Saving or emptying one must use its own ID.
TEST_F(MaskEditors, TheExclusionEditorSavesUnderTheJunkMaskName)
{
    const std::string path = NewImage("exclusion");
    TJunkMaskView* view = Open(kExclusionMaskEditorViewID, path);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetRsrcID(), kExclusionMaskResourceID);
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(150, 150));
    view->GetObjects();
    ArchivedObject saved;
    std::string name;
    EXPECT_TRUE(ReadMask(SpecOf(path), kExclusionMaskResourceID, saved, &name));
    EXPECT_EQ(name, "Junk mask");
    EXPECT_FALSE(ReadMask(SpecOf(path), kJunkMaskResourceID, saved));
    // Empty: 5012 goes.
    fWindow->DoEvent(mButtonHit, fWindow->FindSubView(MakeOSType("clma")), nullptr);
    view->GetObjects();
    EXPECT_FALSE(ReadMask(SpecOf(path), kExclusionMaskResourceID, saved));
}

// The editor fixes its image when it is opened. If it asked the source again on saving, the shapes
// would land on whichever image is current by then.
TEST_F(MaskEditors, SavingGoesToTheImageOpenedEvenWhenTheCurrentOneChanges)
{
    const std::string fifth = NewImage("image5");
    const std::string inserted = NewImage("image1320");
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, fifth);
    ASSERT_TRUE(view);
    // Capture inserts an image before it: the current image is another one.
    fCurrent = inserted;
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(150, 150));
    view->GetObjects();
    ArchivedObject saved;
    EXPECT_TRUE(ReadMask(SpecOf(fifth), kJunkMaskResourceID, saved));
    EXPECT_FALSE(ReadMask(SpecOf(inserted), kJunkMaskResourceID, saved));
}

TEST_F(MaskEditors, AnImageThatCannotBeWrittenIsReported)
{
    const std::string path = NewImage("gone");
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, path);
    ASSERT_TRUE(view);
    Drag(view, CLongPoint_AC(100, 100), CLongPoint_AC(150, 150));
    // The image vanishes after the shape is made, so the failure occurs in the save itself. The
    // -43 in the message is the Mac OS file not found error.
    fs::remove(path);
    view->GetObjects();
    const auto panels = fAlerts.Panels();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].message, "Unable to write junk mask, open file fails with error code: -43");
    EXPECT_EQ(panels[0].button, "OK");
}

// Needs no window or image: the cursor is chosen from the modifier keys at the moment of the call,
// so the same view answers differently once shift is released.
TEST_F(MaskEditors, CursorFollowsShift)
{
    TJunkMaskView view;
    InjectModifiers(shiftKey);
    EXPECT_EQ(view.GetCursorID(), kMaskAddCursor);
    InjectModifiers(0);
    EXPECT_EQ(view.GetCursorID(), kMaskCursor);
}

// What a person sees: the dragged rectangle framed in ants while the mouse
// is down, the selected shape red, and the saved mask white exactly there.
TEST_F(MaskEditors, TheEditorAsAPersonSeesIt)
{
    const std::string path = NewImage("seen", 600, 400);
    TJunkMaskView* view = Open(kJunkMaskEditorViewID, path, 600, 400);
    ASSERT_TRUE(view);
    // The window has to be open and drawn, because the checks below read pixels from its surface.
    fWindow->Open();
    fWindow->UpdateWindow();
    // 600 x 400 into 780 x 490: 735 x 490, left 22; scale 600 / 735.
    const CLongRect_AC fitted = view->GetImageRect();
    EXPECT_EQ(fitted.top, 0);
    const CLongRect_AC inView(200, 150, 400, 300);
    QImage during;
    {
        const Point a = view->LocalToGlobal(CLongPoint_AC(inView.left, inView.top));
        const Point b = view->LocalToGlobal(CLongPoint_AC(inView.right, inView.bottom));
        // Ticks 0 to 2 press at the first corner, 3 to 11 hold at the opposite one, and 12
        // releases. The picture is taken at tick 10, when the drag is at full size and the button
        // still down.
        vorltest::ScriptedInput input([&](UInt32 tick) {
            if (tick == 10)
                during = fWindow->GetSurfaceImage();
            vorltest::MouseState state;
            state.down = tick < 12;
            state.where = tick < 3 ? a : b;
            return state;
        });
        CLongPoint_AC from(inView.left, inView.top);
        view->DoMouseCommand(from, nullptr, CPoint_AC(2, 2));
        fApp->RunPostedCommands();
    }
    ASSERT_FALSE(during.isNull());
    const CLongRect_AC w = view->GetFrameInWindow();
    // The ants: black and white dots on the frame's edge.
    int dark = 0;
    // Looks along the top edge, two pixels short of the corners, at 196 pixels. The gradient's
    // darkest grey is about 118, so values under 60 cannot come from the picture.
    for (int x = inView.left + 2; x < inView.right - 2; ++x)
        if (qGray(during.pixel(int(w.left) + x, int(w.top) + int(inView.top))) < 60)
            ++dark;
    EXPECT_GT(dark, 20);

    ASSERT_EQ(view->GetShapeCount(), 1u);
    // The rectangle as the tracker took it from the mouse.
    const Rect drawn = view->GetShape(0)->GetBounds();
    EXPECT_EQ(drawn.left, inView.left);
    EXPECT_EQ(drawn.top, inView.top);
    // The far corner may differ by up to 2 pixels from the script, so the mask checks below take
    // right and bottom from the drawn shape.
    EXPECT_NEAR(drawn.right, inView.right, 2);
    EXPECT_NEAR(drawn.bottom, inView.bottom, 2);
    fWindow->UpdateWindow();
    const QImage shown = fWindow->GetSurfaceImage();
    // The view's place in the window is added to reach surface pixels. Fifty pixels along the edge
    // is well clear of the corners.
    const QRgb edge = shown.pixel(int(w.left + inView.left + 50), int(w.top + inView.top));
    EXPECT_EQ(qRed(edge), 255);
    EXPECT_EQ(qGreen(edge), 0);
    EXPECT_EQ(qBlue(edge), 0);
    // Kept in the build folder for a look.
    const std::string keep = std::string(VORL_BINARY_DIR) + "/mask_editor_";
    during.save(QString::fromStdString(keep + "during.png"));
    shown.save(QString::fromStdString(keep + "after.png"));

    // Must come before the mask is rendered, which reads the shapes from the image's sidecar and
    // not from the view.
    view->GetObjects();
    // The saved mask rendered at scale 1 is white exactly in the rectangle,
    // in image pixels.
    Rect bounds { 0, 0, 400, 600 };
    GWorldPtr like = myNewGWorld(&bounds);
    GWorldPtr mask = getNewJunkMaskOffscreen(like, SpecOf(path), 1.0f);
    ASSERT_TRUE(mask);
    const double scale = view->GetScale();
    auto white = [mask](int x, int y) {
        PixMapHandle pm = GetGWorldPixMap(mask);
        const auto* base = static_cast<const unsigned char*>(static_cast<const void*>((*pm)->baseAddr));
        const unsigned char* p = base + std::ptrdiff_t(y) * ((*pm)->rowBytes & 0x3FFF) + std::ptrdiff_t(x) * 4;
        return p[1] == 255 && p[2] == 255 && p[3] == 255;
    };
    QImage maskImage(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            maskImage.setPixel(x, y, white(x, y) ? 0xFFFFFFFF : 0xFF000000);
    maskImage.save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/mask_editor_mask.png"));
    // View to image pixels: take off the picture's offset, then multiply by the scale. With left
    // 200, offset 22 and scale 600 / 735, 178 * 0.816 = 145.3, cut to 145.
    const int left = int((inView.left - fitted.left) * scale);
    const int top = int((inView.top - fitted.top) * scale);
    const int right = int((drawn.right - fitted.left) * scale);
    const int bottom = int((drawn.bottom - fitted.top) * scale);
    // Samples lie one or two pixels inside and two outside the edges, which leaves room for
    // rounding between view and image pixels.
    EXPECT_TRUE(white(left + 1, top + 1));
    EXPECT_TRUE(white(right - 2, bottom - 2));
    EXPECT_FALSE(white(left - 2, top + 5));
    EXPECT_FALSE(white(right + 2, top + 5));
    EXPECT_FALSE(white(left + 5, bottom + 2));
    DisposeGWorld(mask);
    DisposeGWorld(like);
}

} // namespace
