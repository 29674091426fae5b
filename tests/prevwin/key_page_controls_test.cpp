// The preview window's controls on a chroma-key page: 'edit' binds the page's
// node to its tool window, 'quic' and 'qck2' show the page full screen, the
// mask commands 1247-1249 reach the page's node, and the image popup offers
// the chroma-key zoom only to a node of a chroma-key page.

#include "prevwin/PreviewWindowFixture.h"
#include "prevwin/KeyPageFixtures.h"

#include "app/Vorl2000Application.h"
#include "chromakey/KeyingTestSupport.h"
#include "chromakey/ShellKeyMgr.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/ExternalVideoMonitors.h"
#include "foundation/AppFolders.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "preview/PreviewPageControls.h"
#include "preview/TPreviewImage.h"
#include "prefs/OutputPrefs.h"
#include "prefs/PanelControls.h"
#include "sittings/ImageProperties.h"
#include "chromakey/JunkMasks.h"
#include "support/DecodedImage.h"
#include "imaging/OffscreenPicture.h"
#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"
#include "preview/TThumbNailWindow.h"
#include "print/JobTestSupport.h"
#include "printers/SpoolerFolders.h"
#include "support/JobFileReader.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/Advanced2Prefs.h"
#include "sittings/ImageListTestSupport.h"
#include "graphics/QDQtBridge.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace prevwintest;

namespace {

constexpr IDType kChromaKeyTools = MakeOSType("ckto");
constexpr IDType kAllTools = MakeOSType("natw");
constexpr IDType kEditControl = MakeOSType("edit");

struct ShownPicture {
    int width { 0 };
    int height { 0 };
    std::string title;
    QImage pixels;
};

// The pixels of `image` near `colour`.
long CountNear(const QImage& image, QRgb colour)
{
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += std::abs(qRed(pixel) - qRed(colour)) < 60 && std::abs(qGreen(pixel) - qGreen(colour)) < 60
                && std::abs(qBlue(pixel) - qBlue(colour)) < 60;
        }
    return count;
}

class KeyPageControlsTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ResetLayoutRecordClasses();
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedOneUp = *getMyNewOneUpPrefs();
        fSavedSaveAsType = getCurrentSaveAsType();
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        const std::string ck = filetest::Scratch("CK Templates");
        WriteKeyTemplate(ck + "/One", 1);
        WriteKeyTemplate(ck + "/Two", 2);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("One");

        // A green screen with a red square in the middle.
        const std::string images = filetest::Scratch("Images");
        imagefixtures::WriteFile(images + "/square.jpg", GreenScreenWithRedSquare());
        handler.AddFileToList(filetest::ItemSpec(images, "square.jpg"));
    }
    void TearDown() override
    {
        const std::vector<IDType> tools { kChromaKeyTools, kAllTools, MakeOSType("cktw"), MakeOSType("shzo") };
        for (TWindow* open : GetWindowList())
            if (std::find(tools.begin(), tools.end(), open->GetIdentifier()) != tools.end() && IsOpen(open))
                open->Close();
        PreviewWindowTest::TearDown();
        setCurrentSaveAsType(fSavedSaveAsType);
        *getMyNewOneUpPrefs() = fSavedOneUp;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }

    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    TDropPreviewImage* Node(int n) const
    {
        TDropView* page = Page();
        int seen = 0;
        for (TView* view : page ? page->GetSubViews() : std::vector<TView*> {})
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && ++seen == n)
                return node;
        return nullptr;
    }

    // The window in `mode` on the template `name`, its first node keyed and
    // showing the green screen.
    TDropPreviewImage* KeyedNode(short mode, const char* name = "One")
    {
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>(name);
        if (!Open())
            return nullptr;
        window->DoModeChange(mode, true);
        TDropPreviewImage* node = Node(1);
        if (!node || !node->GetChromaKeyMgr())
            return nullptr;
        node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
        node->SetResizeMode(1);
        node->LoadImage(handler.GetFileList()->GetImage(1), false);
        window->UpdateWindow();
        return node;
    }

    // The operator's click on the picture of the thumbnail strip's cell `n`,
    // let go at `releaseTick` (1: at once; a hand that rests a moment on the
    // button lets go after the press's hold delay).
    void ClickThumbnail(long n, unsigned releaseTick = 1)
    {
        auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
        ASSERT_NE(thumbnails, nullptr);
        TView* picture = thumbnails->GetStrip()->GetCell(n)->FindSubView(kThumbNailPictureID);
        ASSERT_NE(picture, nullptr);
        CLongPoint_AC centre(picture->GetSize().h / 2, picture->GetSize().v / 2);
        picture->LocalToWindow(centre);
        // An application runs the drag a held press posts.
        std::unique_ptr<TApplication> serving;
        if (!gApplication)
            serving = std::make_unique<TApplication>();
        vorltest::DragInWindow(thumbnails, centre, centre, releaseTick);
    }

    // The operator's click on the window's control.
    void Click(IDType control)
    {
        TView* view = window->FindSubView(control);
        ASSERT_NE(view, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(view, &why)) << why;
    }

    // In mode 6 the window hides 'edit' once the mode is set up: the
    // operator's click on the page's node selects it and binds its tools.
    void ClickNode(TView* node)
    {
        const CLongRect_AC frame = node->GetFrameInWindow();
        vorltest::ClickInWindow(window, CLongPoint_AC((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    }

    // Answers the full-screen previews with 'kill' and records what they showed.
    void RecordPreviews()
    {
        SetModalResponder([this](TWindow* posed) -> IDType {
            ShownPicture shown;
            shown.title = posed->GetTitle().ToUtf8();
            if (auto* view = dynamic_cast<TOffscreenPicture*>(posed->FindSubView(MakeOSType("view"))))
                if (GWorldPtr picture = view->GetOffscreen()) {
                    Rect bounds {};
                    GetPortBounds(picture, &bounds);
                    shown.width = bounds.right - bounds.left;
                    shown.height = bounds.bottom - bounds.top;
                    shown.pixels = QDPortToQImage(reinterpret_cast<GrafPtr>(picture));
                }
            fShown.push_back(shown);
            return MakeOSType("kill");
        });
    }

    std::vector<ShownPicture> fShown;
    // 'edit' on the one-image page in `mode` (in mode 6, where 'edit' is
    // hidden, a click on the node): the node is selected and binds the tool
    // window `tools`.
    void CheckEdit(short mode, bool selectedBefore, IDType tools)
    {
        TDropPreviewImage* node = KeyedNode(mode);
        ASSERT_NE(node, nullptr);
        if (selectedBefore)
            node->SetSelected(true);
        if (mode == 6) {
            TView* edit = window->FindSubView(kEditControl);
            ASSERT_NE(edit, nullptr);
            EXPECT_FALSE(edit->IsShown());
            ClickNode(node);
        } else {
            Click(kEditControl);
        }
        EXPECT_TRUE(node->IsSelected());
        TWindow* toolWindow = FindWindowWithIdentifier(tools);
        ASSERT_NE(toolWindow, nullptr);
        EXPECT_TRUE(toolWindow->IsShown());
    }

    FSSpec fSavedCKTemplates {};
    tNewOneUpPrefStruct fSavedOneUp {};
    short fSavedSaveAsType { 1 };
};

// One click on a thumbnail shows its image once: in the modes that print a
// package for every image shown, once clicked is once printed, the job
// written into the spooler's folder. A click held past the press's hold
// delay and let go on the thumbnail is a click too.
TEST_F(KeyPageControlsTest, OneThumbnailClickShowsTheImageOnce)
{
    const tKestrovanePrefs savedEdition = *getMyKestrovanePrefs();
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    const tNewCanvasSizesVersion14 savedCanvas = getThePrinterCanvas(1)[0];
    tPackageIdStruct savedPackages;
    readPackageIDDefaults(&savedPackages);
    jobtest::SpoolerFoldersScope spooler;
    ASSERT_EQ(createImageAndJobFolders(), 0);
    getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
    getMyPrintServerPrefs()->writeXmlJobFiles = 0;
    getMyPrintingPrefs()->promptForPackageNumber = 0;
    jobtest::TemplatesFolderScope templates;
    jobtest::WriteSheetTemplate(templates.Path() + "/Portrait", 1);
    getThePrinterCanvas(1)[0].useCanvas = 1;
    getThePrinterCanvas(1)[0].templateInfo.templateFile = filetest::ItemSpec(templates.Path(), "Portrait");
    getThePrinterCanvas(1)[0].templateInfo.templateMode1 = 1;
    jobtest::StorePackage(1, { { 1, 1, 1, {} } }, "Package 1");
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 0;
    tKestrovanePrefs* edition = getMyKestrovanePrefs();
    edition->autoPrintPackageMode = 1;
    edition->autoPrintCanvasMode = 0;
    edition->orientation1Package = 1;
    edition->otherOrientationPackage = 1;
    preview->doNotloadImageAtStartup = 1;
    ASSERT_NE(Open(), nullptr);
    imagelisttest::RecordingDependent shows;
    handler.GetFileList()->AddDependent(&shows);
    for (const auto& [mode, releaseTick] : { std::pair<short, unsigned> { 4, 1 }, { 5, 1 }, { 4, 30 }, { 5, 30 } }) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", let go at tick " << releaseTick);
        window->DoModeChange(mode, true);
        ASSERT_EQ(window->GetMode(), mode);
        window->SetNumberOfFiles(1);
        for (const std::string& name : jobtest::Names(spooler.jobs, true, true))
            std::filesystem::remove(spooler.jobs + "/" + name);
        shows.calls.clear();
        ClickThumbnail(1, releaseTick);
        long shown = 0;
        for (const auto& [code, data] : shows.calls)
            shown += code == kShowThisImage;
        EXPECT_EQ(shown, 1);
        const std::vector<std::string> jobs = jobtest::Names(spooler.jobs);
        ASSERT_EQ(jobs.size(), 1u) << "one job" << testing::PrintToString(filetest::Messages(alerts));
        const vorltest::JobFileContents job
            = vorltest::ReadJobFile(spooler.jobs + "/" + jobs[0], vorltest::JobExpectation { 1, false, false });
        ASSERT_TRUE(job.ok) << job.error;
        EXPECT_EQ(job.packageName, "Package 1");
        EXPECT_EQ(job.printQuantity, 1);
        // The copy it names is the clicked picture (in mode 5 on the keyed
        // page the job carries): the red square in its middle.
        const std::vector<vorltest::JobImagePlace>& places = mode == 5 ? job.dropViewImagePlaces : job.imagePlaces;
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(job.chromaKeyTemplate, mode == 5 ? "One" : "");
        const vorltest::DecodedImage copy = vorltest::DecodeJPEG(spooler.images + "/" + places[0].fileName);
        ASSERT_TRUE(copy.ok()) << places[0].fileName << ": " << copy.error;
        const QRgb middle = copy.At(copy.width / 2, copy.height / 2);
        EXPECT_GT(qRed(middle), 180);
        EXPECT_LT(qGreen(middle), 80);
    }
    handler.GetFileList()->RemoveDependent(&shows);
    *getMyKestrovanePrefs() = savedEdition;
    *getMyPrintingPrefs() = savedPrinting;
    getThePrinterCanvas(1)[0] = savedCanvas;
    writePackageIDDefaults(&savedPackages);
}

// ---- Editing ------------------------------------------------------------------------------------------------

TEST_F(KeyPageControlsTest, EditInModeFiveBindsTheSingleNodeToTheChromaKeyTools)
{
    CheckEdit(5, false, kChromaKeyTools);
}

TEST_F(KeyPageControlsTest, InModeSixAClickOnTheNodeBindsItToTheAllToolsWindow)
{
    CheckEdit(6, false, kAllTools);
}

TEST_F(KeyPageControlsTest, InModeSixAClickOnASelectedNodeSelectsItAnew)
{
    CheckEdit(6, true, kAllTools);
}

TEST_F(KeyPageControlsTest, InModeSixAClickRunsTheSelectionOfASelectedNodeAgain)
{
    TDropPreviewImage* node = KeyedNode(6);
    ASSERT_NE(node, nullptr);
    node->SetSelected(true);
    // A selection fills the shift-and-zoom window: its zoom slider shows
    // whether the selection ran again.
    TWindow* shiftZoom = Floating("shzo");
    auto* zoom = new TSlider;
    zoom->SetIdentifier(MakeOSType("zmvl"));
    zoom->SetMinimum(-1000, false);
    zoom->SetMaximum(1000, false);
    zoom->SetValue(-999, false);
    shiftZoom->AddSubView(zoom);
    ClickNode(node);
    EXPECT_TRUE(node->IsSelected());
    EXPECT_NE(zoom->GetValue(), -999);
}

TEST_F(KeyPageControlsTest, EditOnAPageOfTwoImagesTakesTheSelectedNode)
{
    TDropPreviewImage* first = KeyedNode(5, "Two");
    ASSERT_NE(first, nullptr);
    TDropPreviewImage* second = Node(2);
    ASSERT_NE(second, nullptr);

    // Neither node selected: only the message.
    Click(kEditControl);
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Please Select an Image to Edit\u2026");
    EXPECT_EQ(FindWindowWithIdentifier(kChromaKeyTools), nullptr);
    EXPECT_FALSE(first->IsSelected());

    first->SetSelected(true);
    Click(kEditControl);
    EXPECT_NE(FindWindowWithIdentifier(kChromaKeyTools), nullptr);
    EXPECT_FALSE(second->IsSelected()) << "the page's other node stays as it was";
}

TEST_F(KeyPageControlsTest, OnScreenEditShowsTheToolWindowWithTheNodesFileName)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    Click(kEditControl);
    TWindow* tools = FindWindowWithIdentifier(kChromaKeyTools);
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsShown());
    auto* name = dynamic_cast<TStaticText*>(tools->FindSubView(MakeOSType("file")));
    ASSERT_NE(name, nullptr);
    CStr255_AC text;
    name->GetText(text);
    EXPECT_EQ(Utf8(text), "square.jpg");

    // The tool window lies on the screen, above the page's window.
    const CLongRect_AC toolFrame = tools->GetFrame();
    EXPECT_GE(toolFrame.top, 0);
    EXPECT_LE(toolFrame.bottom, 900);
    EXPECT_LT(toolFrame.left, toolFrame.right);
    const std::vector<TWindow*> order = GetWindowList(); // front to back
    EXPECT_LT(std::find(order.begin(), order.end(), tools), std::find(order.begin(), order.end(), window));

    // The screen as the operator sees it: every shown window at its place.
    for (TWindow* drawn : { static_cast<TWindow*>(window), tools }) {
        drawn->ForceRedraw();
        drawn->UpdateWindow();
        drawn->Flush();
    }
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(QColor(90, 90, 90));
    QPainter painter(&screen);
    // Back to front; the backdrop ('back') stands behind every window.
    std::vector<TWindow*> list = GetWindowList();
    std::reverse(list.begin(), list.end());
    std::stable_partition(list.begin(), list.end(), [](TWindow* w) { return w->GetIdentifier() == MakeOSType("back"); });
    for (TWindow* shown : list)
        if (shown->IsShown()) {
            // The surface with its control widgets, as it shows on screen.
            const QImage surface = shown->GetSurface()->grab().toImage();
            if (!surface.isNull())
                painter.drawImage(QPoint(int(shown->GetFrame().left), int(shown->GetFrame().top)), surface);
        }
    painter.end();
    const std::string path = vorltest::TestRoot() + "/mode5-edit.png";
    EXPECT_TRUE(screen.save(QString::fromStdString(path)));
    if (const char* keep = std::getenv("PREVWIN_SCREENSHOT"))
        screen.save(QString::fromUtf8(keep));
}

// ---- Full-screen previews -----------------------------------------------------------------------------------

TEST_F(KeyPageControlsTest, QuickPreviewShowsACopyOfThePageAsDrawn)
{
    ASSERT_NE(KeyedNode(5), nullptr);
    RecordPreviews();
    Click(MakeOSType("quic"));
    ASSERT_EQ(fShown.size(), 1u);
    GWorldPtr drawn = Page()->GetDrawOffscreen();
    ASSERT_NE(drawn, nullptr) << "the page keeps its own offscreen";
    Rect bounds {};
    GetPortBounds(drawn, &bounds);
    EXPECT_EQ(fShown[0].width, bounds.right - bounds.left);
    EXPECT_EQ(fShown[0].height, bounds.bottom - bounds.top);
    EXPECT_EQ(fShown[0].title, "Preview of square.jpg");
}

TEST_F(KeyPageControlsTest, KeyedPreviewDrawsThePageAtTheChromaKeyPreviewResolution)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    RecordPreviews();
    Click(MakeOSType("qck2"));
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_EQ(fShown[0].width, 288); // 4 x 6 inches at 72 dpi
    EXPECT_EQ(fShown[0].height, 432);
    EXPECT_EQ(fShown[0].title, "Preview of square.jpg");
    EXPECT_FALSE(gUseCurrentImageAlways) << "only while the page is drawn";
}

// The keyed preview shows what the page's node holds: nothing but the
// template's blue page while it is empty, and once the operator's click on a
// thumbnail placed the green screen in it, the red square with the green
// keyed out.
TEST_F(KeyPageControlsTest, KeyedPreviewShowsTheImageAThumbnailClickPlacedInTheNode)
{
    preview->doNotloadImageAtStartup = 1;
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(5, true);
    window->SetNumberOfFiles(1);
    TDropPreviewImage* node = Node(1);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetChromaKeyMgr(), nullptr);
    ASSERT_EQ(node->GetImage(), nullptr);
    node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    RecordPreviews();
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);

    Click(MakeOSType("qck2"));
    ASSERT_EQ(fShown.size(), 1u);
    const long page = long(fShown[0].width) * fShown[0].height;
    EXPECT_GT(CountNear(fShown[0].pixels, blue), page * 9 / 10) << "the empty page";
    EXPECT_EQ(CountNear(fShown[0].pixels, red), 0);

    ClickThumbnail(1);
    ASSERT_EQ(node->GetImage(), handler.GetFileList()->GetImage(1)) << "the click placed no image in the node";

    Click(MakeOSType("qck2"));
    ASSERT_EQ(fShown.size(), 2u);
    const QImage& keyed = fShown[1].pixels;
    keyed.save(QString::fromStdString(vorltest::TestRoot() + "/keyed-page-preview.png"));
    EXPECT_GT(CountNear(keyed, red), 1000) << "the node's red square";
    EXPECT_LT(CountNear(keyed, green), 50) << "the green screen is keyed out";
}

TEST_F(KeyPageControlsTest, PagePreviewsOnlyInTheKeyModes)
{
    Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    RecordPreviews();
    for (IDType control : { MakeOSType("quic"), MakeOSType("qck2") }) {
        TView* view = window->FindSubView(control);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(vorltest::ClickControl(view)) << "out of reach in mode 1";
    }
    EXPECT_TRUE(fShown.empty());
}

// ---- Mask exports -------------------------------------------------------------------------------------------

TEST_F(KeyPageControlsTest, MaskCommandsReachThePagesNode)
{
    TVorl2000Application application; // the menu bar, serving the window in front
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    window->Select();

    const std::string out = filetest::Scratch("Masks");
    setCurrentSaveAsType(8);
    for (long command : { cSaveMaskOnly, cSaveImageWithMask, cSaveKeyedImageWithMask }) {
        SCOPED_TRACE(command);
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, out);
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << why;
        ASSERT_EQ(files.Records().size(), 1u);
        const std::string name = files.Records()[0].startName.toStdString();
        EXPECT_EQ(name.rfind("Temp File", 0), 0u) << name;
        EXPECT_TRUE(std::filesystem::exists(out + "/" + name));
        std::filesystem::remove(out + "/" + name);
        EXPECT_EQ(node->GetChromaKeyMgr()->GetDisplayMode(), 0);
    }
    // A node showing its matte has no keyed picture to give its matte to.
    node->GetChromaKeyMgr()->SetDisplayMode(1);
    window->Select();
    EXPECT_TRUE(vorltest::IsCommandItemEnabled(cSaveMaskOnly));
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSaveKeyedImageWithMask));
    // Any other number is not a mask command.
    EXPECT_FALSE(DoPageMaskCommand(*window, 1250));
    window->Close(); // before the application goes
    window = nullptr;
}

// The node of a plain page shows its picture unkeyed: it has no matte, and
// the mask commands are greyed instead of doing nothing.
TEST_F(KeyPageControlsTest, MaskCommandsAreGreyedForANodeThatIsNotKeyed)
{
    TVorl2000Application application; // the menu bar, serving the window in front
    WriteKeyTemplate(filetest::Scratch("CK Templates") + "/Plain", 1, false);
    TDropPreviewImage* node = KeyedNode(5, "Plain");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetImage(), nullptr);
    window->Select();
    vorltest::FileDialogResponder files;
    files.AnswerCancel();
    for (long command : { cSaveMaskOnly, cSaveImageWithMask, cSaveKeyedImageWithMask }) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(vorltest::IsCommandItemEnabled(command));
        EXPECT_FALSE(vorltest::ChooseCommand(command));
    }
    EXPECT_TRUE(files.Records().empty());
    window->Close(); // before the application goes
    window = nullptr;
}

TEST_F(KeyPageControlsTest, MaskCommandsWithoutAPageNodeAskNothing)
{
    Add("A.JPG", SolidJPEG(300, 200, { 200, 0, 0 }));
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    window->DoSetupMenus();
    EXPECT_FALSE(IsCommandEnabled(cSaveMaskOnly));
    vorltest::FileDialogResponder files;
    files.AnswerCancel();
    EXPECT_TRUE(DoPageMaskCommand(*window, cSaveMaskOnly));
    EXPECT_TRUE(files.Records().empty());
}

// ---- The image popup ----------------------------------------------------------------------------------------

// The image menu of a node of a mode-6 page pops up on the operator's
// Control-click, its chroma-key zoom items showing the keyed page at either
// level; the plain preview view of mode 1 greys them and shows nothing.
TEST_F(KeyPageControlsTest, ChromaKeyZoomItemsServeOnlyANodeOfAKeyPage)
{
    TDropPreviewImage* node = KeyedNode(6);
    ASSERT_NE(node, nullptr);
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    // The keyed preview is drawn on a canvas of its own, given to the
    // print-to-file printer: it is shown on a station that uses no canvas of
    // that printer (its table as after a factory reset).
    constexpr short kPrintToFilePrinter = 17;
    tNewCanvasSizesVersion14* toFile = getThePrinterCanvas(kPrintToFilePrinter);
    const std::vector<tNewCanvasSizesVersion14> savedToFile(toFile, toFile + kCanvasesPerTable);
    initializePrinterCanvases(kPrintToFilePrinter);
    ASSERT_EQ(getCanvasIndexFromItem(kPrintToFilePrinter, 1), 0);
    const FSSpec savedTemplates = gTemplateFSSpec;
    gTemplateFSSpec = gTemplateFSSpec2;
    getMyNewOneUpPrefs()->templateFileForPreview = TemplatePascalStr<32>("One");
    RecordPreviews();
    TApplication application; // runs the popup the click posts
    for (short item : { kPopupChromaKeyZoom, kPopupChromaKeyZoom2 }) {
        SCOPED_TRACE(item);
        const std::size_t before = fShown.size();
        EXPECT_EQ(vorltest::ControlClickItem(node, item), item);
        ASSERT_EQ(fShown.size(), before + 1) << "the keyed page is shown" << testing::PrintToString(filetest::Messages(alerts));
        EXPECT_GT(CountNear(fShown.back().pixels, qRgb(255, 0, 0)), 100) << "the node's red square";
        EXPECT_LT(CountNear(fShown.back().pixels, qRgb(0, 255, 0)), 50) << "the green screen is keyed out";
    }

    // Mode 1: the plain preview view keeps them off.
    fShown.clear();
    window->DoModeChange(1, true);
    auto* preview = dynamic_cast<TPreviewImage*>(window->FindSubView(kPreviewImageViewID));
    ASSERT_NE(preview, nullptr);
    auto* popup = dynamic_cast<TPopup*>(preview->FindSubView(kImagePopupID));
    ASSERT_NE(popup, nullptr);
    for (short item : { kPopupChromaKeyZoom, kPopupChromaKeyZoom2 })
        EXPECT_EQ(vorltest::ControlClickItem(preview, item), 0) << item;
    EXPECT_FALSE(popup->IsItemEnabled(kPopupChromaKeyZoom));
    EXPECT_FALSE(popup->IsItemEnabled(kPopupChromaKeyZoom2));
    EXPECT_TRUE(fShown.empty());
    gTemplateFSSpec = savedTemplates;
    std::copy(savedToFile.begin(), savedToFile.end(), toFile);
}

// The customers' monitors' own chroma-key template ("TemplateLS", found
// whatever the case of its name) renders the page's images; the zoom shows
// that composite, and the demonstration button puts the first demo slide on
// the monitors.
TEST_F(KeyPageControlsTest, TheMonitorsTemplateRendersThePageAndTheZoomShowsIt)
{
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    getMyNewOneUpPrefs()->dpiForCKPreview = 72;
    EXPECT_EQ(doPreviewWithExternalVideoGraphic(1), nullptr) << "no template yet";
    const std::string folder = filetest::Scratch("CK Templates") + "/externalDisplayTemplate";
    std::filesystem::create_directories(folder);
    WriteKeyTemplate(folder + "/templatels", 1);
    GWorldPtr composite = doPreviewWithExternalVideoGraphic(1);
    ASSERT_NE(composite, nullptr);
    Rect bounds {};
    GetPortBounds(composite, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 288); // 4 x 6 inches at 72 dpi
    EXPECT_EQ(bounds.bottom - bounds.top, 432);
    myDisposeGWorld(composite, false);
    EXPECT_EQ(doPreviewWithExternalVideoGraphic(2), nullptr) << "no portrait template";
    EXPECT_NE(Page(), nullptr) << "the shown page stays";

    RecordPreviews();
    node->DoZoomImage(false);
    ASSERT_EQ(fShown.size(), 1u);
    EXPECT_EQ(fShown[0].width, 288);
    EXPECT_EQ(fShown[0].height, 432);
    SetModalResponder(nullptr);
}

TEST_F(KeyPageControlsTest, DemoPutsTheFirstDemoSlideOnTheMonitors)
{
    ASSERT_NE(KeyedNode(5), nullptr);
    const FSSpec savedGraphics = gOverlayFilesFSSpec;
    const std::string graphics = filetest::Scratch("Graphics");
    gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
    std::filesystem::create_directories(graphics + "/DemoSlides");
    imagefixtures::WriteFile(graphics + "/DemoSlides/Welcome.jpg", imagefixtures::MakeJPEG(300, 200));
    const tExternalVideoPrefStruct savedVideo = *getMyExternalVideoPref();
    setMyExternalVideoPrefToFactoryDefaults(getMyExternalVideoPref());
    SetDisplayProvider([] {
        return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080), CLongRect_AC(1920, 0, 3840, 1080) };
    });
    {
        TExternalVideoWindowServer server;
        server.DoInit();
        ASSERT_NE(server.GetWindow(1), nullptr);
        Click(MakeOSType("demo"));
        ASSERT_NE(server.GetWindow(1)->GetDrawOffscreen(), nullptr);
        EXPECT_EQ(CStr255_AC(static_cast<const unsigned char*>(server.GetWindow(1)->GetDrawInfo().text[3])).ToUtf8(),
                  "Welcome.jpg");
    }
    SetDisplayProvider(nullptr);
    *getMyExternalVideoPref() = savedVideo;
    gOverlayFilesFSSpec = savedGraphics;
}

} // namespace

// ---- Settings for all images, keyed composites ------------------------------------------------------------

class ApplySettingsCommandsTest : public KeyPageControlsTest {
protected:
    void SetUp() override
    {
        KeyPageControlsTest::SetUp();
        getMyInputPrefs()->autoLoadImageProperties = 1;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
    }
    void TearDown() override
    {
        if (window && IsOpen(window))
            window->Close(); // before the application goes
        window = nullptr;
        KeyPageControlsTest::TearDown();
    }
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    // An image of the sitting without records of its own.
    TImageFileObject* AddBare(const std::string& name)
    {
        TImageFileObject* image = Add(name, SolidJPEG(200, 150, { 0, 255, 0 }));
        for (short id : { kImagePropertiesResID, kCocoaColorAdjustResID, kCKImagePropertiesResID })
            removeObjectResource(FileOf(image), id);
        return image;
    }
    static FSSpec FileOf(TImageFileObject* image) { return image->GetFile()->GetFileSpec(); }
    // The chroma-key record stored with the image's file; null when it has none.
    static std::unique_ptr<tCKImageProperties> StoredKey(TImageFileObject* image)
    {
        auto record = std::make_unique<tCKImageProperties>();
        return loadCKPropertiesFromFile(FileOf(image), record.get()) ? std::move(record) : nullptr;
    }
    static float Saturation(TImageFileObject* image)
    {
        auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
        return loadColorAdjustFromFile(FileOf(image), colour.get()) ? colour->saturation : -1;
    }
    static void WriteSaturation(TImageFileObject* image, float saturation)
    {
        auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
        SetDefaultForMyCocoaImageColorAdjust(colour.get());
        colour->saturation = saturation;
        saveColorAdjustToFile(FileOf(image), colour.get());
    }
    // The choice windows answer 'ok  ' (window 1813 with only 'set3' on)
    // and are recorded.
    void ConfirmChoices()
    {
        SetModalResponder([this](TWindow* posed) {
            fPosed.push_back(posed->GetIdentifier());
            for (IDType box : { MakeOSType("set1"), MakeOSType("set2"), MakeOSType("junk"), MakeOSType("excl") })
                SetPanelCheckBox(posed, box, false);
            return MakeOSType("ok  ");
        });
    }
    void Choose(CommandNumber command)
    {
        window->Select();
        std::string why;
        ASSERT_TRUE(vorltest::ChooseCommand(command, &why)) << why;
    }
    TPreviewImage* ShownView() const
    {
        return dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(window->GetMode())->FindSubView(kPreviewImageViewID));
    }

    TVorl2000Application application; // the menu bar, serving the window in front
    std::vector<IDType> fPosed;
};

TEST_F(ApplySettingsCommandsTest, TheKeyedNodesRecordGoesToTheImagesAndTheMarkedOnesAreSavedKeyed)
{
    TImageFileObject* other = AddBare("other.jpg");
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    window->Select(); // the menus follow the window in front
    EXPECT_TRUE(vorltest::IsCommandItemEnabled(cApplySettingsToAllImages));
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSaveMarkedAsKeyed)); // nothing marked

    // 1241: no node selected, one image object: its node stores its key and
    // dialog 1813 gives it to the images; the image without a record takes
    // the node's whole record.
    ConfirmChoices();
    Choose(cApplySettingsToAllImages);
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apck") });
    const auto shown = StoredKey(Image(1));
    const auto copied = StoredKey(other);
    ASSERT_TRUE(shown && copied);
    EXPECT_EQ(std::memcmp(shown.get(), copied.get(), sizeof *shown), 0);

    // 1244 with a marked image: the marked images go through the page into
    // the folder the operator chooses (prompt 34).
    Image(1)->MarkImage(true);
    window->Select();
    EXPECT_TRUE(vorltest::IsCommandItemEnabled(cSaveMarkedAsKeyed));
    vorltest::FileDialogResponder files;
    files.AnswerCancel();
    Choose(cSaveMarkedAsKeyed);
    ASSERT_EQ(files.Records().size(), 1u);
    EXPECT_EQ(files.Records()[0].prompt.toStdString(), filetest::ListText(4112, 34));
}

TEST_F(ApplySettingsCommandsTest, OnAPageOfTwoImagesTheSelectedNodesImageGivesItsRecord)
{
    TImageFileObject* second = AddBare("second.jpg");
    TImageFileObject* third = AddBare("third.jpg");
    TDropPreviewImage* first = KeyedNode(5, "Two");
    ASSERT_NE(first, nullptr);
    TDropPreviewImage* node = Node(2);
    ASSERT_NE(node, nullptr);

    // Neither node selected: the message, no window.
    ConfirmChoices();
    Choose(cApplySettingsToAllImages);
    EXPECT_TRUE(fPosed.empty());
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Please select an image first\u2026");

    node->LoadImage(second, false);
    node->SetSelected(true);
    Choose(cApplySettingsToAllImages);
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apck") });
    const auto fromSecond = StoredKey(second);
    const auto atThird = StoredKey(third);
    ASSERT_TRUE(fromSecond && atThird);
    EXPECT_EQ(std::memcmp(fromSecond.get(), atThird.get(), sizeof *atThird), 0);
}

// An image with a key of its own: the window confirmed as it opens (zoom and
// shift, colour and key checked) gives it the node's framing and key; what
// the window does not carry, its free angle, stays its own.
TEST_F(ApplySettingsCommandsTest, AnImageWithAKeyOfItsOwnTakesTheNodesKey)
{
    TImageFileObject* other = AddBare("other.jpg");
    auto own = std::make_unique<tCKImageProperties>();
    own->imageProperties.croppingMode = 1;
    own->imageProperties.hRatio = own->imageProperties.vRatio = 1;
    own->imageProperties.cropWhere = 1;
    own->imageProperties.offset = Point { 7, 5 };
    own->imageProperties.zoom = 9;
    std::memset(&own->coefficients, 0x5A, sizeof own->coefficients);
    own->keySettings.defocus = 7;
    own->keySettings.inward = 1;
    own->keySettings.shrink = 0.5f;
    own->keySettings.angle = 33;
    saveCKPropertiesToFile(FileOf(other), own.get());
    TDropPreviewImage* node = KeyedNode(5);
    ASSERT_NE(node, nullptr);
    node->SetDefocusValues(3, 0, 0.25f);

    SetModalResponder([this](TWindow* posed) {
        fPosed.push_back(posed->GetIdentifier());
        return MakeOSType("ok  ");
    });
    Choose(cApplySettingsToAllImages);
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apck") });
    const auto source = StoredKey(Image(1));
    const auto got = StoredKey(other);
    ASSERT_TRUE(source && got);
    EXPECT_EQ(std::memcmp(&source->coefficients, &got->coefficients, sizeof got->coefficients), 0) << "the key";
    EXPECT_EQ(got->keySettings.defocus, 3);
    EXPECT_EQ(got->keySettings.inward, 0);
    EXPECT_EQ(got->keySettings.shrink, 0.25f);
    EXPECT_EQ(got->imageProperties.zoom, source->imageProperties.zoom);
    EXPECT_EQ(got->imageProperties.offset.h, source->imageProperties.offset.h);
    EXPECT_EQ(got->imageProperties.offset.v, source->imageProperties.offset.v);
    EXPECT_EQ(got->keySettings.angle, 33) << "not the window's to give";
}

TEST_F(ApplySettingsCommandsTest, NewColourOfTheShownImageAndTheOneUpsNeedForAnImage)
{
    Add("two.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    TImageFileObject* third = Add("three.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    WriteSaturation(third, 1.5f);
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(1, true);
    ShownView()->PreviewImage(third, false);

    getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
    window->Select();
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cApplyColorToAllImages));
    EXPECT_FALSE(vorltest::IsCommandItemEnabled(cSaveMarkedAsKeyed));
    getMyNewOneUpPrefs()->enableNewColorAdjust = 1;

    ConfirmChoices();
    Choose(cApplyColorToAllImages);
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apnc") });
    for (long i = 1; i <= 3; ++i)
        EXPECT_EQ(Saturation(Image(i)), 1.5f) << i;

    // 1241 in mode 4 without a shown image: the message only.
    fPosed.clear();
    window->DoModeChange(4, true);
    ShownView()->ResetView();
    Choose(cApplySettingsToAllImages);
    EXPECT_TRUE(fPosed.empty());
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Please select an image first\u2026");
}

// 1241 in mode 4 gives the shown image's framing and colour to the other
// images of its orientation; each keeps its own turn and the size its
// framing was measured on, also when the sitting is read again.
TEST_F(ApplySettingsCommandsTest, FramingForAllImagesKeepsEachImagesTurn)
{
    struct Picture {
        const char* name;
        float rotation;
        Point size;
        TImageFileObject* image { nullptr };
    };
    Picture pictures[] = {
        { "source.jpg", 90, { 150, 200 } },
        { "upside.jpg", 270, { 151, 201 } },
        { "upright.jpg", 90, { 152, 202 } },
    };
    for (Picture& p : pictures) {
        p.image = Add(p.name, SolidJPEG(200, 150, { 0, 0, 200 }));
        tImageProperties record {};
        record.croppingMode = 1;
        record.hRatio = record.vRatio = 1;
        record.cropWhere = 1;
        record.rotation = p.rotation;
        record.imageSize = p.size;
        record.zoom = &p == &pictures[0] ? 7 : 0;
        savePropertiesToFile(FileOf(p.image), &record);
        p.image->SetRotation(p.rotation);
    }
    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(4, true);
    ShownView()->PreviewImage(pictures[0].image, false);
    ConfirmChoices();
    Choose(cApplySettingsToAllImages);
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apzs") });
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        tImageProperties stored {};
        ASSERT_TRUE(loadPropertiesFromFile(FileOf(p.image), &stored));
        EXPECT_EQ(stored.zoom, 7) << "the source's framing";
        EXPECT_EQ(stored.rotation, p.rotation);
        if (&p == &pictures[0])
            continue; // shown: its view measured it anew
        EXPECT_EQ(stored.imageSize.h, p.size.h);
        EXPECT_EQ(stored.imageSize.v, p.size.v);
    }
}

TEST_F(ApplySettingsCommandsTest, TheEditToolsApplyButtonsFollowThePropertyRecordsAndGiveTheMarkedImagesTheColour)
{
    TImageFileObject* marked = Add("marked.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    TImageFileObject* shown = Add("shown.jpg", SolidJPEG(60, 40, { 0, 0, 200 }));
    tImageProperties classic {};
    classic.croppingMode = 1;
    classic.hRatio = classic.vRatio = 1;
    classic.cropWhere = 1;
    savePropertiesToFile(FileOf(shown), &classic);
    tImageProperties own {};
    own.croppingMode = 1;
    own.hRatio = own.vRatio = 1;
    own.cropWhere = 1;
    own.zoom = 12;
    own.colorAdjust.red = 9;
    own.colorAdjust.light = -4;
    savePropertiesToFile(FileOf(marked), &own);
    WriteSaturation(shown, 0.5f);
    marked->MarkImage(true);

    ASSERT_NE(Open(), nullptr);
    window->DoModeChange(4, true);
    ShownView()->PreviewImage(shown, false);
    window->UpdateWindow();
    // The operator's Edit opens the shown image's tools; with the property
    // records on their buttons are enabled and undimmed (off, they stay
    // disabled: ToolWindowTest).
    Click(kEditControl);
    ASSERT_NE(FindWindowWithIdentifier(kChromaKeyTools), nullptr);
    for (IDType id : { MakeOSType("apsz"), MakeOSType("apac"), MakeOSType("apmc") }) {
        auto* button = dynamic_cast<TControl*>(FindWindowWithIdentifier(kChromaKeyTools)->FindSubView(id));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsViewEnabled());
        EXPECT_FALSE(button->IsDimmed());
    }

    TWindow* tools = FindWindowWithIdentifier(kChromaKeyTools);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("apmc")), &why)) << why;
    tImageProperties got {};
    ASSERT_TRUE(loadPropertiesFromFile(FileOf(marked), &got));
    // The one-up view stores its image's framing without classic colour
    // values: the marked image takes those (none) with the colour record.
    EXPECT_EQ(got.colorAdjust.red, 0);
    EXPECT_EQ(got.colorAdjust.light, 0);
    EXPECT_EQ(got.zoom, 12);
    EXPECT_EQ(Saturation(marked), 0.5f);
    EXPECT_EQ(Saturation(Image(1)), -1.0f) << "an unmarked image is left alone";

    ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("apac")), &why)) << why;
    EXPECT_EQ(Saturation(Image(1)), 0.5f);

    // 'apsz' asks window 1810 and gives the shown image's framing.
    ConfirmChoices();
    ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("apsz")), &why)) << why;
    EXPECT_EQ(fPosed, std::vector<IDType> { MakeOSType("apzs") });
    ASSERT_TRUE(loadPropertiesFromFile(FileOf(marked), &got));
    EXPECT_EQ(got.zoom, 0);
}
