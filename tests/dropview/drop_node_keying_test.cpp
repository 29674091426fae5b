// The keyed image node of the chroma-key pages: the keying pass and its
// calls on the key manager, the composite over the page beneath, the
// backing colour, the picture turned by a free angle, the rebuild after a
// new graphic beneath, and the key kept in the template's ".ck" file.

#include "DropNodeFixture.h"

#include "chromakey/ChromaKeyView.h"
#include "chromakey/KeyingTestSupport.h"
#include "imaging/ColorCorrectionValues.h"

#include "prefs/myCocoaImageColorAdjustInfo.h"

#include <algorithm>

using namespace droptest;

namespace {

// The log is file-wide and shared by the recorder and both lookups. It is cleared when a
// RecordedCalls begins and not when one ends, so a test can still read its calls until the next
// recorder starts.
std::vector<TDropPreviewImage::KeyingCall> gCalls;

void RecordCall(const TDropPreviewImage::KeyingCall& call)
{
    gCalls.push_back(call);
}

// The names are copied into strings so that a whole sequence can be compared by text with an
// expected vector.
std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const auto& call : gCalls)
        names.emplace_back(call.name);
    return names;
}

// Gives the first call of that name, or null when there was none. The pointer leads into gCalls,
// so it holds only until the next recorded call or the next RecordedCalls.
const TDropPreviewImage::KeyingCall* FindCall(const char* name)
{
    for (const auto& call : gCalls)
        if (std::string(call.name) == name)
            return &call;
    return nullptr;
}

// Records the keying calls while it lives.
struct RecordedCalls {
    // Recorders must not be nested: an inner one would empty the outer one's log and, at its end,
    // take the observer away from it.
    RecordedCalls()
    {
        gCalls.clear();
        TDropPreviewImage::SetKeyingCallObserver(RecordCall);
    }
    ~RecordedCalls() { TDropPreviewImage::SetKeyingCallObserver(nullptr); }
};

GWorldPtr Solid(short width, short height, Rgb colour)
{
    // Rect lists top, left, bottom, right, so height stands before width here, the reverse of the
    // order in CRect_AC.
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            imagingtest::SetPixel(world, x, y, Argb(colour));
    return world;
}

// A green screen (0, 255, 0) with a red disc of radius 100 in its middle.
constexpr short kScreenWidth = 600;
constexpr short kScreenHeight = 400;
GWorldPtr GreenScreen()
{
    GWorldPtr world = Solid(kScreenWidth, kScreenHeight, kGreen);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // The middle is (300, 200) and the edge belongs to the disc: at (400, 200) dx is 100
            // and 10000 <= 10000 gives red, while at (401, 200) 10201 leaves the green.
            const int dx = x - kScreenWidth / 2, dy = y - kScreenHeight / 2;
            if (dx * dx + dy * dy <= 100 * 100)
                imagingtest::SetPixel(world, x, y, Argb(kRed));
        }
    return world;
}

class GreenScreenHandler : public imagelisttest::NamedImagesHandler {
public:
    // Each call builds a new world, so a caller that alters or disposes of its picture does not
    // touch another one's.
    GWorldPtr GetPreviewImage() override { return GreenScreen(); }
    GWorldPtr GetThumbnailImage() override { return GreenScreen(); }
};

const char* const kDefaultKeyName = "chromaKeySettings 5.0";

// Keeps what the keying tests share and clears the state that outlives a test: the stored default
// key and the current colour values are reset both before and after each one.
class KeyedNodeTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(kDefaultKeyName));
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
        ResetColorCorrectionValues();
    }
    void TearDown() override
    {
        // Test-made worlds and the tool window go before the base fixture is torn down.
        for (GWorldPtr world : fWorlds)
            myDisposeGWorld(world, false);
        fWorlds.clear();
        if (fToolWindow)
            fToolWindow->Close();
        DropNodeTest::TearDown();
        UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(kDefaultKeyName));
        ResetColorCorrectionValues();
    }

    // Hands back its argument so it can wrap the call that makes a world. TearDown disposes of
    // each world listed, so it must be given a world once only and none that something else
    // disposes of.
    GWorldPtr Owned(GWorldPtr world)
    {
        fWorlds.push_back(world);
        return world;
    }

    // From here on the sitting's pictures are the green screen.
    void UseGreenScreen() { fGreenScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fGreen); }
    TImageFileObject* NewGreenImage(const std::string& name) { return NewImageOf(fGreen, name); }

    // A page view of one colour covering `frame` ('text' or 'ovly').
    TOverlayView* Beneath(CRect_AC frame, Rgb colour, short resource = kDropTextViewResource)
    {
        // The view is made as a subview of the page. Nodes added later lie above it, so tests that
        // need a page colour under a node call this first, or mark the node changed afterwards.
        auto* view = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, resource));
        EXPECT_NE(view, nullptr);
        view->SetFrame(CLongRect_AC(frame), false);
        // A world of 4 x 4 is enough because the stretch mode spreads the single colour over the
        // whole frame.
        view->SetOffscreen(Solid(4, 4, colour), kOverlayStretchMode);
        return view;
    }

    // A keyed node of the green screen over a blue page: the picture fitted
    // into 700 x 400 (a margin of 50 on either side).
    TDropPreviewImage* KeyedDisc()
    {
        // The order matters: the handler must be current and the page colour in place before the
        // picture loads, and the load comes last because it already builds the composite.
        InMode(5);
        UseGreenScreen();
        Beneath(CRect_AC(0, 0, 700, 400), kBlue);
        TImageFileObject* image = NewGreenImage("disc.jpg");
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 700, 400), 2);
        node->SetDoComposite(true);
        // Set after the composite flag, since SetDoComposite can put the stored default key in
        // place of the manager's parameters.
        node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
        node->LoadImage(image, false);
        return node;
    }

    // The drag-and-drop tool window with a chroma-key view 'tool'.
    TChromaKeyView* ToolWindowKeyView()
    {
        // The identifiers 'ddtw' and 'tool' are what mark this window and its view as the
        // drag-and-drop key tool. TearDown closes the window through fToolWindow, so a test that
        // closes it earlier must set that to null.
        fToolWindow = new TWindow;
        fToolWindow->SetIdentifier(MakeOSType("ddtw"));
        auto* view = new TChromaKeyView;
        view->SetIdentifier(MakeOSType("tool"));
        fToolWindow->AddSubView(view);
        view->DoPostCreate(nullptr);
        return view;
    }

    GreenScreenHandler fGreen;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fGreenScope;
    std::vector<GWorldPtr> fWorlds;
    TWindow* fToolWindow { nullptr };
};

// ---- The keying pass ----------------------------------------------------------------------------------------

TEST_F(KeyedNodeTest, AKeyingPassCallsTheManagerInOrder)
{
    InMode(5);
    TImageFileObject* image = NewImage("order.jpg");
    // The image file's exclusion mask reaches the manager.
    ArchivedObject entry = ArchivedObject::Array(true);
    // A shape is an array of its kind and its bounds, and the mask is an array of such shapes. It
    // is written to the image's file before the node loads the image, so nothing here hands it to
    // the node directly.
    entry.append(ArchivedObject::String("rectangle"));
    entry.append(ArchivedObject::String("{{10, 10}, {50, 50}}"));
    ArchivedObject shapes = ArchivedObject::Array(true);
    shapes.append(entry);
    ASSERT_EQ(writeMaskShapeList(image->GetFile()->GetFileSpec(), kExclusionMaskResourceID, shapes, "Exclusion mask"),
              noErr);
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
    node->LoadImage(image, false);
    ASSERT_NE(node->GetPreviewOffscreen(), nullptr);
    GWorldPtr foreground = Owned(Solid(60, 40, kGreen));
    GWorldPtr background = Owned(Solid(60, 40, kBlue));
    GWorldPtr output = Owned(Solid(60, 40, kWhite));
    // The default key differs from what a fresh pass samples (the green at 10, 10).
    const fixcoef defaultKey = keyingtest::GreenKey(0, 200, 0);
    // Three different greens tell the keys apart afterwards: 170 from this base key, 200 from the
    // stored default and 255 from sampling the foreground.
    const fixcoef baseKey = keyingtest::GreenKey(40, 170, 60);

    // The expected sequence is head, then InitializeModes when the tool window is open, then tail,
    // then the row's own end. The last row therefore gives nine calls, from SetFGGWorldPtr through
    // InitializeModes and Reshape to DisplayImage.
    const std::vector<std::string> head { "SetFGGWorldPtr", "SetBGGWorldPtr" };
    const std::vector<std::string> tail { "Initialize", "SetOutGWorldPtr", "SetDoExclusionMask" };
    // The first two rows differ only in the stored default, which adds no call unless the pass is
    // fresh.
    const struct {
        bool tool, fresh, defaultStored;
        std::vector<std::string> end;
    } cases[] = {
        { false, false, false, { "DisplayImage" } },
        { false, false, true, { "DisplayImage" } },
        { false, true, false, { "Reshape", "DisplayImage" } },
        { true, true, true, { "Reshape", "SetParameters", "DisplayImage" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tool << c.fresh << c.defaultStored);
        if (c.defaultStored)
            ASSERT_TRUE(setDefaultChromaKeySettings(&defaultKey, true));
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(kDefaultKeyName));
        TChromaKeyView* keyView = c.tool ? ToolWindowKeyView() : nullptr;
        if (keyView)
            keyView->GetKeyManager()->SetOperationMode(2);
        node->GetChromaKeyMgr()->SetParameters(baseKey);

        // Recording starts only after the setup, so that setting the base key cannot appear among
        // the calls of the pass.
        RecordedCalls recorded;
        node->DoChromaKeying(foreground, background, output, c.fresh);
        std::vector<std::string> expected = head;
        if (c.tool)
            expected.emplace_back("InitializeModes");
        expected.insert(expected.end(), tail.begin(), tail.end());
        expected.insert(expected.end(), c.end.begin(), c.end.end());
        EXPECT_EQ(CallNames(), expected);
        // The comparison above does not stop the test when it fails, so this guards the indexing
        // below against a short log.
        ASSERT_GE(gCalls.size(), 5u);
        EXPECT_EQ(gCalls[0].world, foreground);
        EXPECT_EQ(gCalls[1].world, background);
        EXPECT_EQ(FindCall("SetOutGWorldPtr")->world, output);
        // The mask call is given the node's preview picture, not the foreground that was passed
        // in.
        EXPECT_EQ(FindCall("SetDoExclusionMask")->world, node->GetPreviewOffscreen());
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDoExclusionMask(), 1);
        // Only a fresh pass touches the key: the default over the sample.
        const float green = node->GetChromaKeyMgr()->GetParameters()->center_g;
        if (!c.fresh) {
            EXPECT_EQ(green, baseKey.center_g);
        } else if (c.defaultStored) {
            EXPECT_EQ(green, defaultKey.center_g);
        }
        // The tool's manager was put in mode 2 before the pass, so 0 here shows that the pass
        // itself set it back.
        if (keyView) {
            EXPECT_EQ(keyView->GetKeyManager()->GetOperationMode(), 0);
        }
        // Closed within the loop so that the next row starts without a tool window, and set to
        // null so that TearDown does not close it a second time. keyView must not be used after
        // this.
        if (fToolWindow) {
            fToolWindow->Close();
            fToolWindow = nullptr;
        }
    }

    // The manager gets one clockwise angle: direction 2 hands on 30 as it is, direction 1 turns it
    // into 360 - 30 = 330. Direction 0, or the switch being off, gives 0 whatever angle is set.
    const struct {
        short on, angle, direction, handed;
    } angles[] = { { 1, 30, 1, 330 }, { 1, 30, 2, 30 }, { 1, 30, 0, 0 }, { 0, 30, 2, 0 } };
    for (const auto& a : angles) {
        node->fAnyAngleOn = a.on;
        node->fAngle = a.angle;
        node->fAngleDirection = a.direction;
        RecordedCalls recorded;
        node->DoChromaKeying(foreground, background, output, false);
        ASSERT_NE(FindCall("SetDoExclusionMask"), nullptr);
        EXPECT_EQ(FindCall("SetDoExclusionMask")->angle, a.handed) << a.on << " " << a.direction;
    }
}

TEST_F(KeyedNodeTest, SettingTheCompositeFlagTakesTheStoredDefaultKey)
{
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
    node->SetDoComposite(true);
    EXPECT_TRUE(node->IsComposite());
    // With nothing stored, the node's key must equal that of a newly made manager, so switching
    // the flag on brings in no key of its own.
    EXPECT_EQ(node->GetChromaKeyMgr()->GetParameters()->center_g, TShellKeyMgr2().GetParameters()->center_g)
        << "no default stored";
    const fixcoef key = keyingtest::GreenKey(0, 255, 0);
    ASSERT_TRUE(setDefaultChromaKeySettings(&key, true));
    // The stored key is taken when the flag is switched off as well: the default was saved after
    // the flag went on, and its green is in the manager after this call alone.
    node->SetDoComposite(false);
    EXPECT_FALSE(node->IsComposite());
    EXPECT_EQ(node->GetChromaKeyMgr()->GetParameters()->center_g, key.center_g);
}

// ---- The composite --------------------------------------------------------------------------------------------

TEST_F(KeyedNodeTest, TheCompositeShowsTheDiscOverThePageBeneath)
{
    TDropPreviewImage* node = KeyedDisc();
    GWorldPtr composite = node->GetCompositeOffscreen();
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(node->fOverlayReady);
    // Node pixels: the picture lies at x 50..650, the disc around (350, 200).
    const struct {
        // The first two points lie in the disc, 0 and 70 pixels from its middle. The next two lie
        // on the green screen, which keying replaces by the page. The last is in the margin, where
        // no picture is copied, so it stays blue even while dragging.
        int x, y;
        Rgb keyed, dragged;
    } points[] = {
        { 350, 200, kRed, kRed }, { 350, 130, kRed, kRed }, { 150, 100, kBlue, kGreen },
        { 600, 350, kBlue, kGreen }, { 20, 200, kBlue, kBlue },
    };
    for (const auto& p : points)
        EXPECT_TRUE(Near(PixelRgb(composite, p.x, p.y), p.keyed)) << p.x << ", " << p.y << ": " << PixelRgb(composite, p.x, p.y);

    // The page shows the composite in the node's picture.
    fPage->Draw(fPage->GetExtent());
    ASSERT_NE(fPage->GetDrawOffscreen(), nullptr);
    EXPECT_TRUE(Near(PixelRgb(fPage->GetDrawOffscreen(), 350, 200), kRed));
    EXPECT_TRUE(Near(PixelRgb(fPage->GetDrawOffscreen(), 150, 100), kBlue));

    // Dragging: no keying, the snapshot with the picture copied over it.
    {
        RecordedCalls recorded;
        // A drag takes the plain copy instead of the keying pass, so the green screen shows at
        // (150, 100). The colours are compared exactly here, as nothing is blended.
        node->fDragging = true;
        node->Prepare4Drawing(false);
        EXPECT_TRUE(gCalls.empty());
        for (const auto& p : points)
            EXPECT_EQ(PixelRgb(node->GetCompositeOffscreen(), p.x, p.y), p.dragged) << p.x << ", " << p.y;
        node->fDragging = false;
    }

    // The snapshot is kept while the page beneath stays, and taken anew once
    // it is marked changed.
    GWorldPtr snapshot = node->GetGraphicsOffscreen();
    ASSERT_NE(snapshot, nullptr);
    // A yellow pixel planted in the snapshot works as a marker: a new snapshot of the blue page
    // would wipe it out, so finding it after the next preparation proves that the old one was used
    // again.
    imagingtest::SetPixel(snapshot, 5, 5, Argb(kYellow));
    node->Prepare4Drawing(false);
    EXPECT_EQ(PixelRgb(node->GetGraphicsOffscreen(), 5, 5), kYellow) << "reused";
    EXPECT_TRUE(Near(PixelRgb(node->GetCompositeOffscreen(), 150, 100), kBlue));
    // Clearing this flag is what marks the page beneath as changed; the next preparation then
    // takes a new snapshot and the marker is gone.
    node->fOverlayReady = false;
    node->Prepare4Drawing(false);
    EXPECT_EQ(PixelRgb(node->GetGraphicsOffscreen(), 5, 5), kBlue) << "taken anew";
}

TEST_F(KeyedNodeTest, TheMarginsShowTheKeysBackingUntilAColourIsPicked)
{
    // 771.7, 40092.2 and 1799.9 are 3, 156 and 7 of 255 (x 257).
    fixcoef key = keyingtest::GreenKey(0, 255, 0);
    // The fractions show how the key becomes a backing colour: they are cut off, not rounded, so
    // 771.7 gives 771, and 771 / 257 = 3 in the eight-bit pixel.
    key.center_r = 771.7f;
    key.center_g = 40092.2f;
    key.center_b = 1799.9f;
    const struct {
        // A picked colour wins over the key's backing, and a node that is not composite has white
        // margins whatever its key holds. All three are read at x 20, inside the left margin of
        // 50.
        bool composite, picked;
        Rgb margin;
    } cases[] = {
        { true, false, { 3, 156, 7 } },
        { true, true, kRed },
        { false, false, kWhite },
    };
    InMode(5);
    UseGreenScreen();
    TImageFileObject* image = NewGreenImage("margin.jpg");
    for (const auto& c : cases) {
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 700, 400), 2);
        node->SetDoComposite(c.composite);
        node->GetChromaKeyMgr()->SetParameters(key);
        // The picked colour has to be set before the load, because the load paints the margins.
        node->fBackingColorPicked = c.picked;
        if (c.picked)
            node->fBackingColor = { 65535, 0, 0 };
        node->LoadImage(image, false);
        ASSERT_NE(node->GetViewOffscreen(), nullptr);
        EXPECT_EQ(PixelRgb(node->GetViewOffscreen(), 20, 200), c.margin) << c.composite << c.picked;
        if (c.composite && !c.picked) {
            EXPECT_EQ(node->fBackingColor.red, 771);
            EXPECT_EQ(node->fBackingColor.green, 40092);
            EXPECT_EQ(node->fBackingColor.blue, 1799);
        }
    }
}

TEST_F(KeyedNodeTest, AKeyedNodeTurnsItsPictureAndItsJunkMaskBeforeKeying)
{
    InMode(5);
    getMyPreviewPrefs()->cropWhere = 1;
    // The 200 x 200 crop of the quadrants: red, green over blue, yellow. Turned
    // by 30 degrees clockwise the point above the middle shows the red
    // quarter; turned back by 30 the green one.
    const struct {
        // The point (100, 20) is 80 above the middle. Under a clockwise turn of 30 it shows what
        // lay at about (60, 31), in the red quarter; under the opposite turn it shows (140, 31),
        // in the green one. The unturned rows look just left and right of the line between them.
        short on, direction;
        int x, y;
        Rgb colour;
    } cases[] = {
        { 0, 0, 90, 20, kRed }, { 0, 0, 110, 20, kGreen },
        { 1, 2, 100, 20, kRed }, { 1, 1, 100, 20, kGreen },
    };
    TImageFileObject* image = NewImage("turned.jpg");
    for (const auto& c : cases) {
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 200, 200));
        node->SetDoComposite(true);
        node->SetDoOtherAngle(c.on, 30, c.direction, false);
        node->LoadImage(image, false);
        ASSERT_NE(node->GetViewOffscreen(), nullptr);
        EXPECT_TRUE(Near(PixelRgb(node->GetViewOffscreen(), c.x, c.y), c.colour))
            << c.on << " " << c.direction << ": " << PixelRgb(node->GetViewOffscreen(), c.x, c.y);
        EXPECT_NE(node->GetCompositeOffscreen(), nullptr);
    }

    // The junk mask (the left half of the picture) turns with it into the alpha.
    TImageFileObject* masked = NewImage("masked.jpg");
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String("rectangle"));
    entry.append(ArchivedObject::String("{{0, 0}, {800, 1067}}"));
    ArchivedObject shapes = ArchivedObject::Array(true);
    shapes.append(entry);
    ASSERT_EQ(writeMaskShapeList(masked->GetFile()->GetFileSpec(), kJunkMaskResourceID, shapes, "Junk mask"), noErr);
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 200, 200));
    node->SetDoComposite(true);
    node->SetDoOtherAngle(1, 30, 2, false);
    node->LoadImage(masked, false);
    GWorldPtr view = node->GetViewOffscreen();
    ASSERT_NE(view, nullptr);
    // The top eight bits of a pixel are its alpha. Both points stay in their own half after the
    // turn: (30, 100) comes from about (39, 135), inside the mask, and (170, 100) from about (161,
    // 65), outside it.
    EXPECT_EQ(imagingtest::Pixel(view, 30, 100) >> 24, 255u);
    EXPECT_EQ(imagingtest::Pixel(view, 170, 100) >> 24, 0u);
    // The junk mask travels in the view's alpha, and this flag tells the manager to use it.
    EXPECT_EQ(node->GetChromaKeyMgr()->GetDoExternalMask(), 1);

    // A node without width or height has nothing to turn.
    for (CRect_AC frame : { CRect_AC(0, 0, 0, 100), CRect_AC(0, 0, 100, 0) }) {
        TDropPreviewImage* empty = NewNode(frame);
        empty->SetDoComposite(true);
        empty->SetDoOtherAngle(1, 30, 2, false);
        empty->LoadImage(image, false);
        EXPECT_EQ(empty->GetViewOffscreen(), nullptr);
    }
}

TEST_F(KeyedNodeTest, ANewGraphicBeneathRebuildsTheKeyedNodesOnly)
{
    TDropPreviewImage* keyed = KeyedDisc();
    TDropPreviewImage* plain = NewNode(CRect_AC(0, 500, 100, 600));
    plain->LoadImage(NewGreenImage("plain.jpg"), false);
    GWorldPtr plainView = plain->GetViewOffscreen();
    ASSERT_NE(plainView, nullptr);
    // A marker again: a rebuild of the plain node would paint over this pixel or replace the
    // world.
    imagingtest::SetPixel(plainView, 2, 2, Argb(kYellow));
    // The graphic covers x 0 to 100 over the full 600 of height, so it lies under the keyed node's
    // left part and under the plain node too. The plain one is thus passed over because it is not
    // keyed, not because it lies elsewhere.
    TOverlayView* graphic = Beneath(CRect_AC(0, 0, 100, 600), kBlue, kDropOverlayViewResource);
    keyed->Prepare4Drawing(false);
    ASSERT_TRUE(Near(PixelRgb(keyed->GetCompositeOffscreen(), 20, 200), kBlue));

    // Started after the keyed node is up to date, so the single DisplayImage counted below belongs
    // to the new graphic. The test prepares nothing itself: SetOffscreen alone brings about the
    // rebuild.
    RecordedCalls recorded;
    graphic->SetOffscreen(Solid(4, 4, kRed), kOverlayStretchMode);
    const std::vector<std::string> names = CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("DisplayImage")), 1);
    EXPECT_TRUE(keyed->fOverlayReady);
    EXPECT_EQ(PixelRgb(keyed->GetGraphicsOffscreen(), 20, 200), kRed);
    EXPECT_TRUE(Near(PixelRgb(keyed->GetCompositeOffscreen(), 20, 200), kRed));
    EXPECT_TRUE(Near(PixelRgb(keyed->GetCompositeOffscreen(), 350, 200), kRed)) << "the disc";
    // The point (300, 100) is outside the disc, as 50 * 50 + 100 * 100 = 12500 is over 10000, and
    // right of the graphic's edge at 100, so the page's own blue must show through.
    EXPECT_TRUE(Near(PixelRgb(keyed->GetCompositeOffscreen(), 300, 100), kBlue)) << "beside the graphic";
    EXPECT_EQ(plain->GetViewOffscreen(), plainView);
    EXPECT_EQ(PixelRgb(plainView, 2, 2), kYellow) << "the plain node is not rebuilt";
    EXPECT_EQ(plain->GetGraphicsOffscreen(), nullptr);
}

// ---- The template's ".ck" file ------------------------------------------------------------------------------

class TemplateKeyTest : public KeyedNodeTest {
protected:
    void SetUp() override
    {
        KeyedNodeTest::SetUp();
        fCK = filetest::Scratch("CK Templates");
        gTemplateFSSpec2 = filetest::FolderSpec(fCK);
        // Mode 6 is the one in which a node saves its key beside the template; in mode 5 the same
        // calls do nothing.
        InMode(6);
    }
    // A template file of that name; the preview window shows it.
    FSSpec ShowTemplate(const std::string& name)
    {
        const std::string path = filetest::Touch(fCK + "/" + name);
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(path, &item), noErr);
        fWindow->fTemplate = item;
        return item;
    }
    FSSpec KeyFile(const std::string& templateName)
    {
        FSSpec item {};
        EXPECT_EQ(PathToFSSpec(fCK + "/" + templateName + ".ck", &item), noErr);
        return item;
    }
    bool KeyFileExists(const std::string& templateName) const
    {
        return std::filesystem::exists(fCK + "/" + templateName + ".ck");
    }
    // Takes any file, so it serves image files and ".ck" files alike. A failed ASSERT in here
    // leaves only this helper, and the calling test goes on.
    void AddExclusionMask(const FSSpec& file)
    {
        ArchivedObject entry = ArchivedObject::Array(true);
        entry.append(ArchivedObject::String("rectangle"));
        entry.append(ArchivedObject::String("{{10, 10}, {50, 50}}"));
        ArchivedObject shapes = ArchivedObject::Array(true);
        shapes.append(entry);
        ASSERT_EQ(writeMaskShapeList(file, kExclusionMaskResourceID, shapes, "Exclusion mask"), noErr);
    }
    TDropPreviewImage* ShowingImage(const std::string& name)
    {
        TImageFileObject* image = NewImage(name);
        TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));
        node->LoadImage(image, false);
        return node;
    }
    // Counts over the whole test, so expected numbers add up from one step to the next. Each match
    // adds 1, as the comparison is a bool.
    size_t AlertsOf(short id) const
    {
        size_t n = 0;
        for (const auto& alert : fAlerts.Alerts())
            n += alert.alertID == id;
        return n;
    }
    static FSSpec FileOf(TDropPreviewImage* node) { return node->GetImage()->GetFile()->GetFileSpec(); }

    std::string fCK;
};

TEST_F(TemplateKeyTest, TheKeyGoesBesideTheTemplateUnturnedWithItsColoursAndMask)
{
    ShowTemplate("Card");
    TDropPreviewImage* node = ShowingImage("card.jpg");
    // With the picture turned by 90 the offset must still be stored as set, 20 across and 10 down,
    // not with its axes exchanged.
    node->SetRotationStartValue(90);
    node->fOffset = CPoint_AC(20, 10);
    AddExclusionMask(FileOf(node));
    mySaturation = 1.25;
    myHue = 0.5;

    node->SaveCKPropertiesWithCKFile(false);
    ASSERT_TRUE(KeyFileExists("Card"));
    EXPECT_EQ(std::filesystem::file_size(fCK + "/Card.ck"), 528u + 11340u);
    const FSSpec keyFile = KeyFile("Card");
    tCKImageProperties record {};
    ASSERT_TRUE(loadCKPropertiesFromTemplateFile(keyFile, &record));
    EXPECT_EQ(record.imageProperties.offset.v, 10);
    EXPECT_EQ(record.imageProperties.offset.h, 20);
    EXPECT_EQ(filetest::Name(record.keySettings.templateName), "Card");
    myCocoaImageColorAdjustInfo colours {};
    ASSERT_TRUE(loadColorAdjustFromFile(keyFile, &colours));
    EXPECT_FLOAT_EQ(colours.saturation, 1.25f);
    EXPECT_FLOAT_EQ(colours.hue, 0.5f);
    EXPECT_FLOAT_EQ(colours.contrast, 1.0f);
    EXPECT_TRUE(hasExclusionMask(keyFile));
    EXPECT_EQ(AlertsOf(1040), 0u);

    // Asked with the key unchanged: nothing is written, nothing asked.
    mySaturation = 1.5;
    // A change of colour alone does not make the key count as changed: the current saturation is
    // 1.5 by now, yet the file keeps 1.25.
    node->SaveCKPropertiesWithCKFile(true);
    ASSERT_TRUE(loadColorAdjustFromFile(keyFile, &colours));
    EXPECT_FLOAT_EQ(colours.saturation, 1.25f);
    EXPECT_EQ(AlertsOf(1040), 0u);

    // A changed key asks; item 2 keeps the template's key and colours, the
    // mask has been copied already; item 1 writes both.
    removeObjectResource(keyFile, kExclusionMaskResourceID);
    // The zoom makes the node's key differ from the stored one, which still has 0. The mask was
    // removed just before, so finding it after answer 2 shows that it is copied whatever the
    // answer.
    node->fZoomSteps = 3;
    // The refusal must come first. It leaves the stored key different, so the second call asks
    // again; after a 1 the two would agree and no second alert would come.
    for (short answer : { 2, 1 }) {
        fAlerts.QueueAnswer(answer);
        node->SaveCKPropertiesWithCKFile(true);
        ASSERT_TRUE(loadCKPropertiesFromTemplateFile(keyFile, &record));
        ASSERT_TRUE(loadColorAdjustFromFile(keyFile, &colours));
        EXPECT_EQ(record.imageProperties.zoom, answer == 1 ? 3 : 0) << answer;
        EXPECT_FLOAT_EQ(colours.saturation, answer == 1 ? 1.5f : 1.25f) << answer;
        EXPECT_TRUE(hasExclusionMask(keyFile)) << answer;
    }
    EXPECT_EQ(AlertsOf(1040), 2u);
}

TEST_F(TemplateKeyTest, AMissingKeyFileCountsAsChangedAndIsMadeAfterTheAlert)
{
    ShowTemplate("Card");
    TDropPreviewImage* node = ShowingImage("new.jpg");
    AddExclusionMask(FileOf(node));
    fAlerts.QueueAnswer(2);
    node->SaveCKPropertiesWithCKFile(true);
    EXPECT_EQ(AlertsOf(1040), 1u);
    // Refusing leaves no file at all, although the image has an exclusion mask: the mask is copied
    // ahead of the answer only into a key file that exists.
    EXPECT_FALSE(KeyFileExists("Card"));

    fAlerts.QueueAnswer(1);
    node->SaveCKPropertiesWithCKFile(true);
    EXPECT_EQ(AlertsOf(1040), 2u);
    ASSERT_TRUE(KeyFileExists("Card"));
    tCKImageProperties record {};
    EXPECT_TRUE(loadCKPropertiesFromTemplateFile(KeyFile("Card"), &record));
    EXPECT_TRUE(hasExclusionMask(KeyFile("Card"))) << "the new file takes the mask too";

    // A long template name keeps its whole name before the suffix.
    const std::string longName = "Card for the spring sitting of the upper school, landscape 5x7";
    // With ".ck" the name comes to 65 characters, more than the 63 a Str63 can hold, so this
    // length shows whether the suffix or the end of the name gets lost.
    ASSERT_EQ(longName.size(), 62u);
    ShowTemplate(longName);
    node->SaveCKPropertiesWithCKFile(false);
    ASSERT_TRUE(KeyFileExists(longName));
    // The size is the same as for the short name "Card", so the record does not grow with the
    // name.
    EXPECT_EQ(std::filesystem::file_size(fCK + "/" + longName + ".ck"), 528u + 11340u);
}

TEST_F(TemplateKeyTest, OutsideModeSixOrWithoutAnImageFileNothingHappens)
{
    ShowTemplate("Card");
    TDropPreviewImage* inModeFive = ShowingImage("five.jpg");
    TDropPreviewImage* empty = NewNode(CRect_AC(0, 0, 60, 40));
    // The mode is changed after the nodes are built, because it is the mode at the time of the
    // call that counts. Both values of the argument are tried, so neither the asking nor the
    // silent path may write.
    fWindow->fMode = 5;
    inModeFive->SaveCKPropertiesWithCKFile(true);
    inModeFive->SaveCKPropertiesWithCKFile(false);
    fWindow->fMode = 6;
    empty->SaveCKPropertiesWithCKFile(true);
    empty->SaveCKPropertiesWithCKFile(false);
    EXPECT_FALSE(KeyFileExists("Card"));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(TemplateKeyTest, TheTemplatesKeyIsCopiedIntoTheImageFilePartByPart)
{
    const struct {
        const char* name;
        // Each part is copied on its own: one the template lacks leaves the image file's own data
        // as it was, and a missing key file changes nothing.
        bool record, colours, mask;
    } cases[] = {
        { "All", true, true, true },
        { "Colours", false, true, false },
        { "MaskOnly", false, false, true },
        { "Missing", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowTemplate(c.name);
        const std::string keyPath = fCK + "/" + c.name + ".ck";
        if (c.record || c.colours || c.mask) {
            // The key file starts empty and gets only the parts its row names.
            filetest::Touch(keyPath);
            const FSSpec keyFile = KeyFile(c.name);
            if (c.record) {
                tCKImageProperties stored {};
                stored.imageProperties.zoom = 5;
                stored.imageProperties.offset.v = 7;
                saveCKPropertiesToTemplateFile(keyFile, &stored);
            }
            if (c.colours) {
                myCocoaImageColorAdjustInfo colours {};
                SetDefaultForMyCocoaImageColorAdjust(&colours);
                colours.saturation = 1.25f;
                saveColorAdjustToFile(keyFile, &colours);
            }
            if (c.mask)
                AddExclusionMask(keyFile);
        }
        TDropPreviewImage* node = ShowingImage(std::string("copy") + c.name + ".jpg");
        // Saved into the image file first, so that a zoom of 2 there afterwards means no record
        // was copied, and 5 means the template's was.
        node->fZoomSteps = 2;
        node->SaveCKPropertiesToFile();
        // Set after the save, so the node now differs from its file. The copy runs from file to
        // file, and the node must still hold this offset at the end.
        node->fOffset = CPoint_AC(3, 4);

        node->LoadCKPropertiesFromTemplateFile();
        tCKImageProperties record {};
        ASSERT_TRUE(loadCKPropertiesFromFile(node->GetImage()->GetFile(), &record));
        EXPECT_EQ(record.imageProperties.zoom, c.record ? 5 : 2);
        myCocoaImageColorAdjustInfo colours {};
        EXPECT_EQ(loadColorAdjustFromFile(FileOf(node), &colours), c.colours);
        if (c.colours) {
            EXPECT_FLOAT_EQ(colours.saturation, 1.25f);
        }
        EXPECT_EQ(hasExclusionMask(FileOf(node)), c.mask);
        EXPECT_EQ(node->fZoomSteps, 2) << "the node itself is left";
        EXPECT_EQ(node->fOffset, CPoint_AC(3, 4));
    }
}

TEST_F(TemplateKeyTest, TheTemplatesColoursBecomeTheCurrentColours)
{
    ShowTemplate("Card");
    filetest::Touch(fCK + "/Card.ck");
    myCocoaImageColorAdjustInfo stored {};
    // Ten different values, so that two fields exchanged on the way would be noticed.
    const float values[10] = { 1.1f, 0.2f, 1.3f, 1.4f, 0.6f, 0.7f, 0.3f, 1.2f, 0.4f, 0.25f };
    stored.saturation = values[0];
    stored.brightness = values[1];
    stored.contrast = values[2];
    stored.red = values[3];
    stored.green = values[4];
    stored.blue = values[5];
    stored.sharpness = values[6];
    stored.gamma = values[7];
    stored.exposure = values[8];
    stored.hue = values[9];
    myCocoaImageColorAdjustInfo written = stored; // the save turns its record to file order
    saveColorAdjustToFile(KeyFile("Card"), &written);
    myCocoaImageColorAdjustInfo check {};
    ASSERT_TRUE(loadColorAdjustFromFile(KeyFile("Card"), &check));
    // The 40 bytes are the ten floats. An exact match shows that no value was limited on saving or
    // loading, which the comparison with the current colours below relies on.
    ASSERT_EQ(std::memcmp(&check, &stored, 40), 0) << "values within the record's ranges";
    // This node never gets an image: the colours come from the template's file alone.
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 60, 40));

    // Mode 5 has to come first, since it must leave the neutral values in place; after mode 6 the
    // template's colours would already be current.
    for (short mode : { 5, 6 }) {
        fWindow->fMode = mode;
        imagelisttest::RecordingDependent changes;
        fHandler.GetFileList()->AddDependent(&changes);
        node->LoadCKColorAdjustPropertiesFromTemplateFile();
        fHandler.GetFileList()->RemoveDependent(&changes);
        // The order has to match that of values and neutral, since the loop below pairs them by
        // index.
        const double current[10] = { mySaturation, myBrightness, myContrast, myRedness, myGreenness,
                                     myBlueness,   mySharpness,  myGamma,    myExposure, myHue };
        const double neutral[10] = { 1, 0, 1, 1, 1, 1, 0, 1, 0, 0 };
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(current[i], mode == 6 ? double(values[i]) : neutral[i]) << mode << " value " << i;
        if (mode == 6) {
            // One load sends one message for all ten values, not one for each, and it carries no
            // object.
            ASSERT_EQ(changes.Codes(), std::vector<long> { kCurrentColorValuesChanged });
            EXPECT_EQ(changes.calls[0].second, nullptr);
        } else {
            EXPECT_TRUE(changes.calls.empty());
        }
    }
}

} // namespace
