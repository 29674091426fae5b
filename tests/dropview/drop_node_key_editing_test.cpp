// Editing a keyed node: the tool window bound to the node, the zoomed
// editing window, the keyed page rendered for previewing (shown, preview
// template, print preview), the key tool's clicks, the mode-6 click and the
// double-click zoom of the key pages.

#include "DropNodeFixture.h"

#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TChromaKeyTools.h"
#include "dropview/TDragAndDropToolWindow.h"

#include "chromakey/KeyingTestSupport.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "print/TGeneralPrintHandler.h"
#include "imaging/OffscreenPicture.h"
#include "graphics/QuickDraw.h"

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"

#include "support/OperatorClicks.h"

#include <filesystem>

using namespace droptest;

namespace {

constexpr IDType kKeyToolsID = MakeOSType("ckto");
constexpr IDType kAllToolsID = MakeOSType("natw");
constexpr IDType kZoomedEditingID = MakeOSType("ckzm");
constexpr IDType kTuningID = MakeOSType("cotu");
constexpr IDType kModesID = MakeOSType("pmod");

TToolboxEvent Click(UInt16 modifiers = 0, short clicks = 1)
{
    EventRecord record;
    record.what = mouseDown;
    record.modifiers = modifiers;
    TToolboxEvent event(record);
    event.fClickCount = clicks;
    return event;
}

// A handler that also reads the full-size image (or fails to).
class FullSizeHandler : public QuadrantHandler {
public:
    GWorldPtr GetFullSizeImage() override { return fullSize ? Quadrants(800, 533) : nullptr; }
    bool fullSize { true };
};

// The preview window of the key pages: its main view is the page itself
// (identified 'view'), and it has a mode popup 'pmod'.
class KeyPageWindow : public ModeWindow {
public:
    KeyPageWindow(short mode, TView* page)
        : ModeWindow(mode)
        , fPage(page)
    {
        auto* modes = new TView;
        modes->SetIdentifier(kModesID);
        AddSubView(modes);
    }
    TView* GetPreviewMainView(short) const override { return fPage; }
    TView* fPage;
};

class KeyEditingTest : public DropNodeTest {
protected:
    void SetUp() override
    {
        DropNodeTest::SetUp();
        fApp = std::make_unique<TApplication>();
        fSavedLastTab = gLastTab;
        gLastTab = 1;
        fSavedSubFolder = getChromaKeyTemplateSubFolderName();
        InjectModifiers(0);
        fPage->SetIdentifier(MakeOSType("view"));
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        for (IDType id : { kKeyToolsID, kAllToolsID, kZoomedEditingID, kTuningID })
            while (TWindow* window = FindWindowWithIdentifier(id))
                window->Close();
        fKeyWindow.reset();
        ClearInjectedModifiers();
        setChromaKeyTemplateSubFolderName(fSavedSubFolder);
        gLastTab = fSavedLastTab;
        fFullScope.reset();
        fApp.reset();
        DropNodeTest::TearDown();
    }

    // The drop tool window shown for the page, and its panel popup (null
    // when either is missing).
    TPopup* ShowToolPanels()
    {
        fPage->ShowToolWindow();
        TWindow* dropTools = FindWindowWithIdentifier(kDragAndDropToolWindowID);
        return dropTools ? dynamic_cast<TPopup*>(dropTools->FindSubView(kToolPanelPopupID)) : nullptr;
    }

    void InKeyMode(short mode)
    {
        fWindow.reset();
        fKeyWindow = std::make_unique<KeyPageWindow>(mode, fPage);
    }

    // A keyed node of 400 x 300 showing an image of the full-size handler.
    TDropPreviewImage* KeyedNode(const std::string& name, CRect_AC frame = CRect_AC(0, 0, 400, 300))
    {
        if (!fFullScope)
            fFullScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fFull);
        // A blue overlay beneath: the keying background.
        auto* beneath = dynamic_cast<TOverlayView*>(CreateDropSubView(fPage, kDropOverlayViewResource));
        EXPECT_NE(beneath, nullptr);
        if (beneath) {
            beneath->SetFrame(CLongRect_AC(frame), false);
            Rect small { 0, 0, 4, 4 };
            GWorldPtr blue = myNewGWorld(&small);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    imagingtest::SetPixel(blue, x, y, Argb(kBlue));
            beneath->SetOffscreen(blue, kOverlayStretchMode);
        }
        fImage = NewImageOf(fFull, name);
        TDropPreviewImage* node = NewNode(frame);
        node->SetDoComposite(true);
        node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
        node->LoadImage(fImage, false);
        return node;
    }

    // The page of a 4 x 6 inch template with one image object, its node
    // showing an image.
    TDropPreviewImage* CardPage()
    {
        WriteTemplate(fTemplates + "/Card", { Image(1, 1, 2, 3) }, 4, 6);
        if (!fFullScope)
            fFullScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fFull);
        fPage->DrawViews(CRect_AC(0, 0, 288, 432), Named("Card"), false);
        TDropPreviewImage* node = Node(fPage, 1);
        EXPECT_NE(node, nullptr);
        if (node) {
            fImage = NewImageOf(fFull, "card.jpg");
            node->LoadImage(fImage, false);
        }
        return node;
    }

    static std::string Text(TWindow* window, IDType id)
    {
        auto* text = dynamic_cast<TTitledControl*>(window->FindSubView(id));
        if (!text)
            return "<none>";
        CStr255_AC shown;
        text->GetText(shown);
        return shown.ToUtf8();
    }
    static bool Enabled(TWindow* window, IDType id)
    {
        TView* view = window->FindSubView(id);
        return view && view->IsViewEnabled();
    }

    std::unique_ptr<TApplication> fApp;
    std::unique_ptr<KeyPageWindow> fKeyWindow;
    FullSizeHandler fFull;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fFullScope;
    TImageFileObject* fImage { nullptr };
    short fSavedLastTab { 1 };
    CStr255_AC fSavedSubFolder;
};

// ---- Binding a tool window ------------------------------------------------------------------------------

TEST_F(KeyEditingTest, StartEditBindsTheKeyToolWindowOfTheMode)
{
    // Without an image: the message, no window.
    InKeyMode(5);
    TDropPreviewImage* empty = NewNode(CRect_AC(500, 0, 600, 100));
    empty->StartEdit();
    EXPECT_EQ(fAlerts.Messages(), std::vector<std::string> { "Please select an image to edit first" });
    EXPECT_EQ(FindWindowWithIdentifier(kKeyToolsID), nullptr);

    // Mode 5: 'ckto', bound to the node, with its values.
    TDropPreviewImage* node = KeyedNode("bound.jpg");
    node->fZoomSteps = 4;
    node->SetDefocusValues(7, 1, 0.256f);
    node->SetSelected(true);
    node->StartEdit();
    auto* tools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(kKeyToolsID));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsShown());
    EXPECT_EQ(tools->GetViewToAdjust(), node);
    EXPECT_EQ(tools->GetDropView(), fPage);
    EXPECT_TRUE(tools->IsChromaKeyNode());
    for (IDType id : { MakeOSType("apac"), MakeOSType("apmc"), MakeOSType("apsz") })
        EXPECT_FALSE(Enabled(tools, id));
    EXPECT_EQ(Text(tools, MakeOSType("file")), "bound.jpg");
    EXPECT_FALSE(Enabled(tools, MakeOSType("anvw"))) << "any angle is off";
    EXPECT_FALSE(Enabled(tools, MakeOSType("zmbx")));
    auto* steps = dynamic_cast<TRangeControl*>(tools->FindSubView(MakeOSType("fstz")));
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->GetValue(), 4);
    EXPECT_EQ(Text(tools, MakeOSType("shri")), "0.26");
    EXPECT_EQ(Text(tools, MakeOSType("defo")), "7");
    auto* inward = dynamic_cast<TCheckBox*>(tools->FindSubView(MakeOSType("inwa")));
    ASSERT_NE(inward, nullptr);
    EXPECT_TRUE(inward->IsOn());
    auto* keying = dynamic_cast<TChromaKeyTools*>(tools->FindSubView(MakeOSType("tool")));
    ASSERT_NE(keying, nullptr);
    EXPECT_EQ(keying->GetKeyManager(), node->GetChromaKeyMgr()) << "PrepareForChromaKey bound the keying panel";
    EXPECT_TRUE(node->IsEditing());
    EXPECT_FALSE(fKeyWindow->FindSubView(kModesID)->IsShown());

    // Any angle on: the angle controls follow.
    node->SetDoOtherAngle(1, 20, 2, false);
    node->StartEdit();
    EXPECT_TRUE(Enabled(tools, MakeOSType("anvw")));
    EXPECT_TRUE(Enabled(tools, MakeOSType("zmbx")));
}

TEST_F(KeyEditingTest, StartEditInModeSixOpensTheAllToolsWindowAndInModeThreeThePreviewViewsOwn)
{
    InKeyMode(6);
    TDropPreviewImage* node = KeyedNode("six.jpg");
    node->StartEdit();
    auto* all = dynamic_cast<TNewAllToolsWindow*>(FindWindowWithIdentifier(kAllToolsID));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->IsShown());
    EXPECT_EQ(all->GetViewToAdjust(), node);
    EXPECT_EQ(all->GetDropView(), fPage);
    EXPECT_EQ(Text(all, MakeOSType("file")), "six.jpg");
    EXPECT_EQ(FindWindowWithIdentifier(kKeyToolsID), nullptr);
    EXPECT_TRUE(fKeyWindow->FindSubView(kModesID)->IsShown()) << "'pmod' is hidden in mode 5 only";
    all->Close();

    // Mode 3: the preview view's tool window, which hides the angle panel
    // and binds the node's window rather than the page.
    InKeyMode(3);
    node->StartEdit();
    auto* tools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(kKeyToolsID));
    ASSERT_NE(tools, nullptr);
    EXPECT_NE(tools->GetDropView(), fPage);
    EXPECT_FALSE(tools->IsChromaKeyNode());
    EXPECT_FALSE(tools->FindSubView(MakeOSType("anvw"))->IsShown());
}

// ---- Zoomed editing -------------------------------------------------------------------------------------

TEST_F(KeyEditingTest, ZoomedEditingOpensOnlyUnderTheKeyToolWithAFullSizeImage)
{
    InKeyMode(3);
    TDropPreviewImage* node = KeyedNode("zoomed.jpg");
    TPopup* panels = ShowToolPanels();
    ASSERT_NE(panels, nullptr);
    TWindow* dropTools = panels->GetWindow();
    node->SetSelected(true);

    // The zoom-and-shift tool: nothing at all.
    panels->SetCurrentItem(2, false);
    ASSERT_EQ(fPage->GetCurrentTool(), kZoomShiftTool);
    node->GoToZoomChromaKeyMode();
    EXPECT_TRUE(node->IsSelected());
    EXPECT_TRUE(dropTools->IsShown());
    EXPECT_EQ(FindWindowWithIdentifier(kZoomedEditingID), nullptr);

    // The key tool while another long operation shows the progress window:
    // nothing.
    panels->SetCurrentItem(7, false);
    dropTools->DoEvent(mPopupHit, panels, nullptr);
    ASSERT_EQ(fPage->GetCurrentTool(), kKeyingTool);
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, 9003, CStr255_AC("Busy"), 0);
    ASSERT_TRUE(progress->IsVisible());
    node->GoToZoomChromaKeyMode();
    progress->Stop();
    EXPECT_TRUE(node->IsSelected());
    EXPECT_TRUE(dropTools->IsShown());

    // The key tool without a full-size image: the tools go, no window opens.
    fFull.fullSize = false;
    node->GoToZoomChromaKeyMode();
    EXPECT_FALSE(node->IsSelected());
    EXPECT_FALSE(dropTools->IsShown());
    EXPECT_EQ(FindWindowWithIdentifier(kZoomedEditingID), nullptr);

    // With one: the editing window, in the operation mode of the tool
    // window's keying panel (bound to the selected keyed node, whose
    // manager it edits); 'cotu' is closed.
    fFull.fullSize = true;
    dropTools->Show(true, false);
    node->SetSelected(true);
    panels->SetCurrentItem(7, false); // selecting showed the node's panel
    ASSERT_EQ(fPage->GetCurrentTool(), kKeyingTool);
    node->GetChromaKeyMgr()->SetOperationMode(2);
    TWindow* tuning = NewTemplateWindow(2123, nullptr);
    ASSERT_NE(tuning, nullptr);
    ASSERT_EQ(tuning->GetIdentifier(), kTuningID);
    node->GoToZoomChromaKeyMode();
    EXPECT_EQ(FindWindowWithIdentifier(kTuningID), nullptr);
    TWindow* editing = FindWindowWithIdentifier(kZoomedEditingID);
    ASSERT_NE(editing, nullptr);
    auto* zoomed = dynamic_cast<TChromaKeyView*>(editing->FindSubView(MakeOSType("tool")));
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->GetKeyManager()->GetOperationMode(), 2);
    EXPECT_NE(node->GetGraphicsOffscreen(), nullptr);
    EXPECT_EQ(fFull.GetCurrentFile(), short(fFull.GetFileList()->IndexOfImage(fImage)));
}

TEST_F(KeyEditingTest, KeyingPanelBindsTheNodeAndZoomedEditingStartsInItsMode)
{
    InKeyMode(3);
    TDropPreviewImage* plain = NewNode(CRect_AC(500, 0, 600, 100));
    TDropPreviewImage* node = KeyedNode("panel.jpg");
    TPopup* panels = ShowToolPanels();
    ASSERT_NE(panels, nullptr);
    TWindow* dropTools = panels->GetWindow();

    // Only a keyed node offers the keying panel.
    plain->SetSelected(true);
    EXPECT_FALSE(panels->IsItemEnabled(7));
    plain->SetSelected(false);
    node->SetSelected(true);
    EXPECT_TRUE(panels->IsItemEnabled(7));

    node->GetChromaKeyMgr()->SetOperationMode(3);
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(panels, 7, &why)) << why;
    auto* tools = dynamic_cast<TChromaKeyTools*>(dropTools->FindSubView(MakeOSType("tool")));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetNode(), node);
    EXPECT_EQ(tools->GetKeyManager(), node->GetChromaKeyMgr());
    EXPECT_EQ(node->GetChromaKeyMgr()->GetOperationMode(), 0) << "the panel's modes start again";

    // "Clean foreground", then the zoomed editing.
    ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("rad3")), &why)) << why;
    ASSERT_TRUE(vorltest::ClickControl(dropTools->FindSubView(MakeOSType("zmzm")), &why)) << why;
    TWindow* editing = FindWindowWithIdentifier(kZoomedEditingID);
    ASSERT_NE(editing, nullptr);
    auto* zoomed = dynamic_cast<TChromaKeyView*>(editing->FindSubView(MakeOSType("tool")));
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->GetKeyManager()->GetOperationMode(), 2);
}

// A keyed node with nothing beneath it on the page: Zoomed Key has nothing
// to key the picture over. The operator is told so once; the tools stay
// up, the node stays selected, no window opens.
TEST_F(KeyEditingTest, ZoomedKeyOverNothingTellsWhyAndKeepsTheTools)
{
    InKeyMode(3);
    fFullScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fFull);
    fImage = NewImageOf(fFull, "bare.jpg");
    TDropPreviewImage* node = NewNode(CRect_AC(0, 0, 400, 300));
    node->SetDoComposite(true);
    node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
    node->LoadImage(fImage, false);
    TPopup* panels = ShowToolPanels();
    ASSERT_NE(panels, nullptr);
    TWindow* dropTools = panels->GetWindow();
    node->SetSelected(true);
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(panels, 7, &why)) << why;

    ASSERT_TRUE(vorltest::ClickControl(dropTools->FindSubView(MakeOSType("zmzm")), &why)) << why;
    fApp->RunPostedCommands();
    EXPECT_EQ(FindWindowWithIdentifier(kZoomedEditingID), nullptr);
    EXPECT_TRUE(dropTools->IsShown());
    EXPECT_TRUE(node->IsSelected());
    ASSERT_EQ(fAlerts.Messages().size(), 1u);
    EXPECT_NE(fAlerts.Messages()[0].find("no background behind the keyed picture"), std::string::npos)
        << fAlerts.Messages()[0];
}

TEST_F(KeyEditingTest, EnterOpensTheZoomedEditing)
{
    InKeyMode(3);
    TDropPreviewImage* node = KeyedNode("enter.jpg");
    TPopup* panels = ShowToolPanels();
    ASSERT_NE(panels, nullptr);
    panels->SetCurrentItem(7, false);
    EventRecord record;
    record.what = keyDown;
    record.message = 3;
    record.modifiers = 0;
    TToolboxEvent enter(record);
    node->DoKeyEvent(&enter);
    EXPECT_EQ(fFull.GetCurrentFile(), short(fFull.GetFileList()->IndexOfImage(fImage)));
    EXPECT_NE(node->GetGraphicsOffscreen(), nullptr);
    EXPECT_NE(FindWindowWithIdentifier(kZoomedEditingID), nullptr);
}

// ---- The keyed page for previewing --------------------------------------------------------------------

TEST_F(KeyEditingTest, TheShownPageIsRenderedAtThePreviewResolution)
{
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    TDropPreviewImage* node = CardPage();
    ASSERT_NE(node, nullptr);

    InKeyMode(5);
    GWorldPtr page = node->CreateCKOffscreen(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(BoundsOf(page), CRect_AC(0, 0, 288, 432));
    myDisposeGWorld(page, false);
    for (short kind : { 0, 4, -1 })
        EXPECT_EQ(node->CreateCKOffscreen(kind), nullptr) << kind;

    InKeyMode(3);
    EXPECT_EQ(node->CreateCKOffscreen(1), nullptr);
}

TEST_F(KeyEditingTest, ThePreviewTemplateIsLookedUpInTheSubFolderAndElseTheShownPageServes)
{
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    TDropPreviewImage* node = CardPage();
    ASSERT_NE(node, nullptr);
    const std::string keyTemplates = filetest::Scratch("KeyTemplates");
    std::filesystem::create_directories(keyTemplates + "/Studio");
    gTemplateFSSpec2 = filetest::FolderSpec(keyTemplates);
    setChromaKeyTemplateSubFolderName(CStr255_AC("Studio"));
    WriteTemplate(keyTemplates + "/Studio/Small Preview", { Image(0, 0, 2, 3) }, 2, 3);
    getMyNewOneUpPrefs()->templateFileForPreview = "Small Preview";

    InKeyMode(5);
    const std::size_t views = node->GetSubViews().size();
    GWorldPtr page = node->CreateCKOffscreen(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(BoundsOf(page), CRect_AC(0, 0, 144, 216)) << "the preview template's page";
    myDisposeGWorld(page, false);
    EXPECT_EQ(node->GetSubViews().size(), views) << "the page built for it is gone";

    getMyNewOneUpPrefs()->templateFileForPreview = "Missing";
    page = node->CreateCKOffscreen(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(BoundsOf(page), CRect_AC(0, 0, 288, 432)) << "the shown page";
    myDisposeGWorld(page, false);
}

// The preview is printed for real and shown: the page rendered at the
// preview resolution from the template turned to the first image, whose
// size tells which template was printed.
TEST_F(KeyEditingTest, KindTwoPrintsAPreviewCanvasTurnedToTheFirstImage)
{
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    TDropPreviewImage* node = CardPage(); // a landscape image (1600 x 1067)
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(fImage->GetOrientation(), 1);
    getTMyProgressIndicator();
    InKeyMode(5);
    // The preview goes through the print-to-file printer, which the station
    // has set up with a canvas in use.
    const tNewCanvasSizesVersion14 savedToFile = getThePrinterCanvas(kPrint2FilePrinterType)[0];
    getThePrinterCanvas(kPrint2FilePrinterType)[0].useCanvas = 1;
    const SInt16 savedStartupMode = getMyPreviewPrefs()->startupMode;
    getMyPreviewPrefs()->startupMode = 5;
    // Each template of its own size: the Card ones 4 x 6 inches upright or
    // lying, the Desk ones 5 x 7.
    const std::pair<const char*, std::pair<float, float>> templates[] = {
        { "Card_PORTRAIT", { 4, 6 } },  { "Card_LANDSCAPE", { 6, 4 } },
        { "Desk_PORTRAIT", { 5, 7 } },  { "Desk_Landscape", { 7, 5 } },
    };
    for (const auto& [name, size] : templates)
        WriteTemplate(fTemplates + "/" + name, {}, size.first, size.second);

    struct Shown {
        int width { 0 }, height { 0 };
    };
    std::vector<Shown> shown;
    SetModalResponder([&shown](TWindow* window) -> IDType {
        if (auto* view = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")))) {
            Shown one;
            Rect bounds {};
            GetPortBounds(view->GetOffscreen(), &bounds);
            one.width = bounds.right - bounds.left;
            one.height = bounds.bottom - bounds.top;
            shown.push_back(one);
        }
        return MakeOSType("ok  ");
    });

    struct Case {
        const char* preview;
        bool landscapeBeside; // the lying template of the same name is there
        int width, height;    // the page shown, at 72 dpi
    };
    const Case cases[] = {
        { "Card_PORTRAIT", false, 288, 432 },
        { "Card_PORTRAIT", true, 432, 288 },
        { "Desk_PORTRAIT", true, 504, 360 },
        { "Card_LANDSCAPE", true, 432, 288 },
    };
    const std::string moved = fTemplates + "/Card_LANDSCAPE.away";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preview) + (c.landscapeBeside ? " beside the lying one" : ""));
        if (!c.landscapeBeside)
            std::filesystem::rename(fTemplates + "/Card_LANDSCAPE", moved);
        getMyNewOneUpPrefs()->templateFileForPreview = c.preview;
        shown.clear();
        EXPECT_EQ(node->CreateCKOffscreen(2), nullptr);
        if (!c.landscapeBeside)
            std::filesystem::rename(moved, fTemplates + "/Card_LANDSCAPE");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].width, c.width);
        EXPECT_EQ(shown[0].height, c.height);
        EXPECT_FALSE(gProgressIndicator->IsVisible()) << "closed afterwards";
    }
    SetModalResponder(nullptr);
    getThePrinterCanvas(kPrint2FilePrinterType)[0] = savedToFile;
    getMyPreviewPrefs()->startupMode = savedStartupMode;
    // Closed also when nothing is made.
    InKeyMode(3);
    EXPECT_EQ(node->CreateCKOffscreen(2), nullptr);
    EXPECT_FALSE(gProgressIndicator->IsVisible());
}

// ---- Clicks ---------------------------------------------------------------------------------------------

TEST_F(KeyEditingTest, TheKeyToolPicksTheBackingColourAndPostsTheSampleCommand)
{
    InKeyMode(5);
    TDropPreviewImage* node = KeyedNode("key.jpg");
    node->SetSelected(true);
    node->StartEdit();
    TWindow* tools = FindWindowWithIdentifier(kKeyToolsID);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(fPage->GetCurrentTool(), kKeyingTool);
    TShellKeyMgr2* manager = node->GetChromaKeyMgr();

    // Operation mode 0: the view pixel is the backing colour; command 4444.
    manager->SetOperationMode(0);
    TToolboxEvent click = Click();
    CLongPoint_AC where(10, 10); // the red quadrant of the fitted picture
    node->DoMouseCommand(where, &click, CPoint_AC(0, 0));
    EXPECT_TRUE(node->fBackingColorPicked);
    const Rgb picked { node->fBackingColor.red >> 8, node->fBackingColor.green >> 8, node->fBackingColor.blue >> 8 };
    EXPECT_EQ(picked, PixelRgb(node->GetViewOffscreen(), 10, 10));
    fApp->RunPostedCommands();
    ASSERT_NE(fApp->GetLastCommand(), nullptr);
    EXPECT_EQ(fApp->GetLastCommand()->GetCommandNumber(), 4444);

    // Operation mode 3: fine tuning opens at the keyed pixel.
    manager->SetOperationMode(3);
    node->DoMouseCommand(where, &click, CPoint_AC(0, 0));
    EXPECT_NE(FindWindowWithIdentifier(kTuningID), nullptr);
}

TEST_F(KeyEditingTest, AClickInModeSixSelectsTheNodeAndBindsTheAllToolsWindow)
{
    InKeyMode(6);
    TDropPreviewImage* node = KeyedNode("six.jpg");
    TDropPreviewImage* other = KeyedNode("other.jpg", CRect_AC(500, 0, 700, 200));
    TToolboxEvent click = Click();
    CLongPoint_AC where(10, 10);
    node->DoMouseCommand(where, &click, CPoint_AC(0, 0));
    EXPECT_TRUE(node->IsSelected());
    EXPECT_EQ(fApp->GetTarget(), node);
    auto* all = dynamic_cast<TNewAllToolsWindow*>(FindWindowWithIdentifier(kAllToolsID));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->IsShown());
    EXPECT_EQ(all->GetViewToAdjust(), node);

    // With the window shown, a click on another node goes on to the
    // selection, which deselects the first.
    other->DoMouseCommand(where, &click, CPoint_AC(0, 0));
    EXPECT_TRUE(other->IsSelected());
    EXPECT_FALSE(node->IsSelected());
}

TEST_F(KeyEditingTest, ADoubleClickOnAKeyPageShowsTheKeyedPage)
{
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    getMyNewOneUpPrefs()->showWhatWhenZooming = 1;
    TDropPreviewImage* node = CardPage();
    ASSERT_NE(node, nullptr);
    InKeyMode(5);
    std::vector<IDType> shown;
    SetModalResponder([&shown](TWindow* window) {
        shown.push_back(window->GetIdentifier());
        return IDType(MakeOSType("ok  "));
    });
    TToolboxEvent doubleClick = Click(0, 2);
    EXPECT_TRUE(fPage->HandleMouseDown(CLongPoint_AC(5, 5), &doubleClick, CPoint_AC(0, 0), kDoubleClick));
    EXPECT_EQ(shown.size(), 1u) << "the print preview of the keyed page";

    // 'ckto' on its first tab: taken, nothing shown.
    node->SetDoComposite(true);
    node->SetSelected(true);
    node->StartEdit();
    TWindow* tools = FindWindowWithIdentifier(kKeyToolsID);
    ASSERT_NE(tools, nullptr);
    auto* tabs = dynamic_cast<TTabbedView*>(tools->FindSubView(kToolTabsViewID));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetCurrentTab(), 1);
    shown.clear();
    EXPECT_TRUE(fPage->HandleMouseDown(CLongPoint_AC(5, 5), &doubleClick, CPoint_AC(0, 0), kDoubleClick));
    EXPECT_TRUE(shown.empty());
}

} // namespace
