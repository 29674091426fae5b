// The drag-and-drop page as the preview window's main view: mode 3 shows the
// current canvas's template, mode 5 the chroma-key template of the
// preferences, drawn on the window's surface.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TTextObject.h"
#include "layout/PredefinedStrings.h"
#include "imaging/Offscreen.h"
#include "foundation/PortHelpers.h"
#include "dropview/TOverlayView.h"
#include "support/OperatorClicks.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include <memory>
#include <array>
#include "system/SysBeep.h"
#include "framework/Window.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "base/CLongintList_AC.h"
#include "editor/EditorEntry.h"
#include "print/JobTestSupport.h"
#include "print/PackageWindows.h"
#include "printers/SpoolerFolders.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/Advanced2Prefs.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "foundation/CocoaContext.h"
#include "editor/TDesignWindow.h"
#include "layout/TLayoutView.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"

#include <QImage>
#include <QtTest/QTest>

using namespace prevwintest;

namespace {

using droptest::InchBox;

// A 4 x 6 inch template: a blue background, then images turned 0 and 90 degrees.
void WritePageTemplate(const std::string& path)
{
    // The objects become the page's subviews in this order, so the tests read views[0] as the
    // background and views[1] and views[2] as the image places. A new object has to go at the end,
    // or those indexes shift.
    TBackColorObject* background = TBackColorObject::New(InchBox(2.5, 0.5, 1, 1));
    // Colour channels run to 65535 here and to 255 on the surface, so this blue is expected back
    // as 0, 0, 255.
    background->fColor = CRGBColor_AC(0, 0, 65535);
    TImageObject* turned = TImageObject::New(InchBox(2, 3, 1.5, 1.5));
    turned->fImageRotation = 90;
    droptest::WriteTemplate(path, { background, TImageObject::New(InchBox(0.5, 2, 1, 1)), turned }, 4, 6);
}

// Takes the midpoint of the view's frame in window coordinates and uses it directly as a pixel
// position, so the surface must be the window's own image, fetched after the window was updated.
// The view must not be null.
QRgb CentreOf(const QImage& surface, const TView* view)
{
    const CLongRect_AC frame = view->GetFrameInWindow();
    return surface.pixel(int((frame.left + frame.right) / 2), int((frame.top + frame.bottom) / 2));
}

// Each channel may be off by up to 4, so an expected 160 accepts 156 to 164. The slack leaves room
// for the small colour shifts of JPEG coding and scaling; alpha is not compared.
bool Near(QRgb c, int r, int g, int b)
{
    return std::abs(qRed(c) - r) <= 4 && std::abs(qGreen(c) - g) <= 4 && std::abs(qBlue(c) - b) <= 4;
}

// Keeps the global template folders and the current canvas over a test, so that a test may point
// them at scratch folders and at its own fCanvas without putting them back itself.
class DropPageWindowTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ResetLayoutRecordClasses();
        // Saved by value before a test changes them; TearDown writes the same values back.
        fSavedTemplates = gTemplateFSSpec;
        fSavedCKTemplates = gTemplateFSSpec2;
        fSavedCanvas = getCurrentCanvas();
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the test's canvas and template folders are still
        // in place; the globals are put back after it.
        PreviewWindowTest::TearDown();
        // The current canvas may be fCanvas, a member of this fixture. Without this line the
        // global would go on pointing into the fixture after it is destroyed.
        SetCurrentCanvas(fSavedCanvas);
        gTemplateFSSpec = fSavedTemplates;
        gTemplateFSSpec2 = fSavedCKTemplates;
        ResetLayoutRecordClasses();
    }
    // Looks the page up afresh under the main view of the window's present mode. The result is
    // null when that mode has no main view, or when the subview is missing or of another class.
    // Call it again after anything that may rebuild the page rather than keeping the old pointer.
    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    FSSpec fSavedTemplates {};
    FSSpec fSavedCKTemplates {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    // Starts out zeroed, so a test fills in just the template fields it depends on. As a member it
    // outlives the test body and is still valid while the window is taken down.
    tNewCanvasSizesVersion14 fCanvas {};
};

TEST_F(DropPageWindowTest, ModeThreeShowsTheCanvassTemplateOnThePage)
{
    const std::string templates = filetest::Scratch("Templates");
    WritePageTemplate(templates + "/Wallet");
    gTemplateFSSpec = filetest::FolderSpec(templates);
    // In mode 3 the page's template comes from the current canvas, so this record decides what is
    // shown.
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Wallet");
    // Opening the window chooses the printer's first canvas where one is
    // set up (as an earlier test in this process may have left): the test's
    // canvas is made current after it.
    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);

    // The capture has to begin before the mode change, because the template is built during that
    // call and a complaint about an object would be written then.
    vorltest::StderrCapture log;
    window->DoModeChange(3, true);
    // The page must be drawn before the surface is read for the colour checks below.
    window->UpdateWindow();
    EXPECT_EQ(log.Text().find("cannot be built"), std::string::npos) << log.Text();
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window");
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    // Just the two image places count as nodes. The background has a view too, which is why three
    // subviews are expected further down.
    ASSERT_EQ(page->GetNumberNodes(), 2);
    EXPECT_TRUE(page->FindSubView(kDropNodeViewID)->IsShownInWindow());

    const QImage surface = window->GetSurfaceImage();
    const std::vector<TView*>& views = page->GetSubViews();
    ASSERT_EQ(views.size(), 3u);
    // No picture has been loaded, so these are the colours of empty places: 160, 200, 255 for the
    // unturned one and 170, 230, 170 for the one turned 90 degrees.
    EXPECT_TRUE(Near(CentreOf(surface, views[1]), 160, 200, 255)) << std::hex << CentreOf(surface, views[1]);
    EXPECT_TRUE(Near(CentreOf(surface, views[2]), 170, 230, 170)) << std::hex << CentreOf(surface, views[2]);
    EXPECT_TRUE(Near(CentreOf(surface, views[0]), 0, 0, 255)) << std::hex << CentreOf(surface, views[0]);
    surface.save(QString::fromStdString(vorltest::TestRoot() + "/mode3.png"));
    // The extra copy is written only when the environment variable names a file; without it getenv
    // gives null and the step is skipped.
    if (const char* keep = std::getenv("DROPVIEW_SCREENSHOT"))
        surface.save(QString::fromUtf8(keep));
}

// The template edited from the page is saved and its design window closed:
// the page shows the saved template.
TEST_F(DropPageWindowTest, ClosingTheDesignWindowAfterASaveReloadsThePage)
{
    const std::string templates = filetest::Scratch("Edited Templates");
    WritePageTemplate(templates + "/Wallet");
    gTemplateFSSpec = filetest::FolderSpec(templates);
    // The fixture restores the two template folders but not this global, so the test keeps the old
    // value and writes it back once the design window is closed.
    const FSSpec savedNodes = gNodeFSSpec;
    gNodeFSSpec = gTemplateFSSpec;
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Wallet");
    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    window->DoModeChange(3, true);
    ASSERT_NE(Page(), nullptr);
    ASSERT_EQ(Page()->GetNumberNodes(), 2);

    gotoTemplateEditor(kTemplateLayoutType, filetest::ItemSpec(templates, "Wallet"), window);
    TDesignWindow* design = nullptr;
    // The editor's window is not handed back to the test, so it is found by class in the list of
    // open windows. If several matched, the last one in the list would be taken.
    for (TWindow* open : GetWindowList())
        if (auto* found = dynamic_cast<TDesignWindow*>(open))
            design = found;
    ASSERT_NE(design, nullptr);
    TLayoutView* view = design->GetLayoutView();
    ASSERT_NE(view, nullptr);
    // A third image place beside the two written by WritePageTemplate: the node count going from 2
    // to 3 is the sign that the page read the saved file.
    view->AddObject(TImageObject::New(InchBox(0.5, 4, 1, 1)));
    EXPECT_EQ(view->SaveChanges(false, false), kLayoutSaved);
    // Closing is what has to bring the page up to date: the test makes no further mode change or
    // Show call before it counts the nodes.
    design->Close();
    gNodeFSSpec = savedNodes;

    // Looked up again because the reload may have put a new view in place of the old one.
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetNumberNodes(), 3);
}

// A package is printed from a chroma-key page through the toolbar's package
// tab: "Print Package...", the package chosen in its dialog. One printed from
// a page that shows one picture marks that picture processed once its job is
// written; a page of two pictures marks none. The free page of mode 3 prints
// no packages: the toolbar goes back to its single prints and its package tab
// and print menu item stay out of reach. The package prints for real: one
// print of the Sony, into spooler folders of the test.
TEST_F(DropPageWindowTest, APackagePrintedFromAPageOfOnePictureMarksItProcessed)
{
    const std::string templates = filetest::Scratch("Package Templates");
    jobtest::WriteSheetTemplate(templates + "/Sheet", 1);
    droptest::WriteTemplate(templates + "/Page", { TImageObject::New(InchBox(1, 1, 2, 2)) }, 4, 6);
    gTemplateFSSpec = filetest::FolderSpec(templates);
    const std::string ck = filetest::Scratch("Package CK Templates");
    // The two chroma-key pages differ in their number of image places, one against two, and that
    // difference decides whether the picture gets marked.
    droptest::WriteTemplate(ck + "/One", { TImageObject::New(InchBox(1, 1, 2, 2)) }, 4, 6);
    droptest::WriteTemplate(ck + "/Two",
                            { TImageObject::New(InchBox(0.5, 1, 1, 1)), TImageObject::New(InchBox(2, 1, 1, 1)) }, 4,
                            6);
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    // The test loads the picture into the node itself, so the preferences for automatic loading
    // and rotating are turned off.
    getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
    getMyNewOneUpPrefs()->autoRotateCKTemplate = 0;
    const std::string images = filetest::Scratch("Package Images");
    imagefixtures::WriteFile(images + "/one.jpg", imagefixtures::MakeJPEG(120, 80));
    handler.AddFileToList(filetest::ItemSpec(images, "one.jpg"));
    // Must stay alive to the end of the test, since takeJobs reads its folders. It also has to
    // exist before createImageAndJobFolders runs, so that the folders are made for the test's
    // spooler.
    const jobtest::SpoolerFoldersScope spooler;
    ASSERT_EQ(createImageAndJobFolders(), 0);
    // The first canvas of printer type 9 is overwritten in place, so a full copy is kept for the
    // end of the test.
    const tNewCanvasSizesVersion14 savedSheet = getThePrinterCanvas(9)[0];
    getThePrinterCanvas(9)[0] = jobtest::SheetCanvas("5x7");
    jobtest::StorePackage(1, { { 9, 1, 1, {} } }, "Package 1");
    const short savedType = getMyPrinterType();
    setMyPrinterType(9);
    // The whole record is copied, so one assignment at the end undoes every change made to it
    // here.
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    // These prompts are turned off because the responder below can answer only the package dialog;
    // it cancels a dialog that has no package list.
    getMyPrintingPrefs()->showQuantityDialog = 0;
    getMyPrintingPrefs()->promptForPackageNumber = 0;
    tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    const tAdvanced2Prefs savedAdvanced = *advanced;
    advanced->doNewStuff = 0;
    advanced->wexoStuff = 0;
    // With this preference on, the window moves on to an unprocessed image by itself, as the
    // production station test shows. Here the same picture has to stay in use for both pages.
    advanced->advanceToNextUnprocessed = 0;
    advanced->enableMutipleCKPrintMode = 0;
    TImageFileObject* picture = handler.GetFileList()->GetImage(1);
    // The processed marks are looked up by path, so the path is taken from the file object the
    // page will print.
    const QString path = FSSpecToNSStringPath(picture->GetFile()->GetFileSpec());

    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Page");
    TWindow* toolbar = window->GetPrintToolbar();
    ASSERT_NE(toolbar, nullptr);
    auto* tabs = dynamic_cast<TTabbedView*>(toolbar->FindSubView(MakeOSType("tab1")));
    ASSERT_NE(tabs, nullptr);
    // The package dialog: the operator clicks the package's row and Print.
    SetModalResponder([](TWindow* dialog) -> IDType {
        auto* list = dynamic_cast<TPackageListView*>(dialog->FindSubView(MakeOSType("pcsl")));
        if (!list)
            return MakeOSType("canc");
        // The click lands 4 pixels inside the top left corner of the first row's cell, clear of
        // the cell's edge.
        const CLongRect_AC cell = list->GetCellRect(GridCell { 1, 1 });
        std::string why;
        EXPECT_TRUE(vorltest::ClickView(list, CLongPoint_AC(cell.left + 4, cell.top + 4), &why)) << why;
        return MakeOSType("prnt");
    });
    // Reads each job written so far, turns it into a line such as "Package 1 5x7 x1" (package,
    // canvas, quantity), and deletes it. Because the folders are emptied, the next call reports
    // only jobs written since this one.
    auto takeJobs = [&spooler] {
        std::vector<std::string> printed;
        for (const std::string& job : jobtest::Names(spooler.jobs)) {
            const auto read = vorltest::ReadJobFile(spooler.jobs + "/" + job, vorltest::JobExpectation { 9, true, false });
            EXPECT_TRUE(read.ok) << job << ": " << read.error;
            printed.push_back(read.packageName + " " + read.canvasName + " x" + std::to_string(read.printQuantity));
            std::filesystem::remove(spooler.jobs + "/" + job);
        }
        // The picture copies that go with the jobs are cleared as well, so that each pass starts
        // with empty spooler folders.
        for (const std::string& copy : jobtest::Names(spooler.images, true, true))
            std::filesystem::remove(spooler.images + "/" + copy);
        return printed;
    };

    // "Two" has to come first. A mark stays once it is set, so if "One" were printed first, the
    // check that "Two" leaves the picture unmarked would find the mark of the earlier print.
    for (const char* name : { "Two", "One" }) {
        SCOPED_TRACE(name);
        // The name must be in the preferences before the mode change, since mode 5 picks its
        // template by that name.
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>(name);
        window->DoModeChange(5, true);
        TDropView* page = Page();
        ASSERT_NE(page, nullptr);
        auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
        ASSERT_NE(node, nullptr);
        // Only the node that FindSubView returns is given the picture. On "Two" the test leaves
        // the other place alone, and the page must still count as one that marks nothing.
        node->LoadImage(picture, false);
        ASSERT_TRUE(vorltest::ClickTab(tabs, 2));
        ASSERT_TRUE(window->GetPrintPackageMode());
        std::string why;
        // The dialog is answered by the responder during this click, so by the time it returns the
        // job can be read from the spooler folder.
        ASSERT_TRUE(vorltest::ClickControl(toolbar->FindSubView(MakeOSType("shpk")), &why)) << why;
        // Comparing the whole list also proves that exactly one job was written in this pass.
        EXPECT_EQ(takeJobs(), std::vector<std::string> { "Package 1 5x7 x1" });
        // Expected false after "Two" and true after "One", for the same file both times.
        EXPECT_EQ(processedPhotoFileOnly(1, path), std::string(name) == "One");
    }

    // The free page: back on the single prints, package mode off, and no
    // way to a package print.
    window->DoModeChange(3, true);
    // The loop left the toolbar on tab 2, so finding tab 1 here shows that the mode change itself
    // moved it.
    EXPECT_EQ(tabs->GetCurrentTab(), 1);
    EXPECT_FALSE(window->GetPrintPackageMode());
    EXPECT_FALSE(vorltest::ClickTab(tabs, 2)) << "the package tab is dimmed";
    EXPECT_EQ(tabs->GetCurrentTab(), 1) << "the package tab is closed";
    EXPECT_FALSE(window->GetPrintPackageMode());
    EXPECT_FALSE(vorltest::ClickControl(toolbar->FindSubView(MakeOSType("shpk"))));
    auto* printMenu = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop4")));
    ASSERT_NE(printMenu, nullptr);
    EXPECT_FALSE(vorltest::ChoosePopupItem(printMenu, 10)) << "Print Package... is greyed";
    // Confirms that none of the refused clicks above left a job behind.
    EXPECT_TRUE(takeJobs().empty());
    // Back on a chroma-key page the package tab opens again.
    window->DoModeChange(5, true);
    ASSERT_TRUE(vorltest::ClickTab(tabs, 2));
    EXPECT_EQ(tabs->GetCurrentTab(), 2);

    *advanced = savedAdvanced;
    *getMyPrintingPrefs() = savedPrinting;
    // The printer type and its canvas record are globals that the fixture does not restore, so
    // they are put back here.
    setMyPrinterType(savedType);
    getThePrinterCanvas(9)[0] = savedSheet;
}

TEST_F(DropPageWindowTest, ModeFiveShowsThePreferencesTemplateByName)
{
    const std::string ck = filetest::Scratch("CK Templates");
    WritePageTemplate(ck + "/Beach");
    gTemplateFSSpec2 = filetest::FolderSpec(ck);
    // Unlike mode 3, no canvas is set up here: the template is found by this name in the
    // chroma-key folder, gTemplateFSSpec2.
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Beach");
    ASSERT_NE(Open(), nullptr);

    window->DoModeChange(5, true);
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Beach");
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetNumberNodes(), 2);
    EXPECT_EQ(filetest::Name(window->GetTemplateSpec().name), "Beach");
}

TEST_F(DropPageWindowTest, AModeThreeCropNodeShowsItsPictureOnTheSurface)
{
    const std::string templates = filetest::Scratch("Quadrant Templates");
    // One image object of 600 x 400 points on a 10 x 8 inch page.
    droptest::WriteTemplate(templates + "/Quadrants", { TImageObject::New(InchBox(1, 1, 600.0 / 72, 400.0 / 72)) }, 10, 8);
    gTemplateFSSpec = filetest::FolderSpec(templates);
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Quadrants");
    SetCurrentCanvas(&fCanvas);

    // A 1600 x 1067 picture: red, green over blue, yellow.
    const std::string images = filetest::Scratch("Images");
    imagefixtures::JPEGOptions options;
    options.pixel = [](int x, int y, unsigned char rgb[3]) {
        // The picture is split at half its width and half its height. Top left gives 255, 0, 0,
        // top right 0, 255, 0, bottom left 0, 0, 255, and bottom right has red and green both on,
        // which is yellow.
        const bool right = x >= 800;
        const bool bottom = y >= 533;
        rgb[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
        rgb[1] = right ? 255 : 0;
        rgb[2] = bottom && !right ? 255 : 0;
    };
    imagefixtures::WriteFile(images + "/quadrants.jpg", imagefixtures::MakeJPEG(1600, 1067, options));
    handler.AddFileToList(filetest::ItemSpec(images, "quadrants.jpg"));
    ASSERT_EQ(handler.GetFileList()->GetSize(), 1);

    ASSERT_NE(Open(), nullptr);
    // Opening may have chosen the canvas of the preferences read anew.
    SetCurrentCanvas(&fCanvas);
    gTemplateFSSpec = filetest::FolderSpec(templates);
    vorltest::StderrCapture log;
    window->DoModeChange(3, true);
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
    ASSERT_NE(node, nullptr) << log.Text();
    // The picture and the box have nearly the same shape: 1600 scaled to 600 is a factor of 0.375,
    // and 1067 at that factor is about 400. Hardly anything is cropped, so the point where the
    // four colours meet should fall on the centre of the node.
    node->SetResizeMode(1);
    node->LoadImage(handler.GetFileList()->GetImage(1), false);
    page->ForceRedraw();
    window->UpdateWindow();

    const QImage surface = window->GetSurfaceImage();
    const CLongRect_AC frame = node->GetFrameInWindow();
    const int cx = int((frame.left + frame.right) / 2);
    const int cy = int((frame.top + frame.bottom) / 2);
    // Offsets from the node's centre, with the colour expected there. Six pixels keeps clear of
    // the blurred seams between the quarters, yet a picture placed noticeably off centre or turned
    // would put a wrong colour under at least one point.
    const struct {
        int dx, dy, r, g, b;
    } corners[] = { { -6, -6, 255, 0, 0 }, { 6, -6, 0, 255, 0 }, { -6, 6, 0, 0, 255 }, { 6, 6, 255, 255, 0 } };
    for (const auto& c : corners) {
        const QRgb pixel = surface.pixel(cx + c.dx, cy + c.dy);
        EXPECT_TRUE(Near(pixel, c.r, c.g, c.b)) << c.dx << " " << c.dy << ": " << std::hex << pixel;
    }
    surface.save(QString::fromStdString(vorltest::TestRoot() + "/quadrants.png"));
    if (const char* keep = std::getenv("DROPNODE_SCREENSHOT"))
        surface.save(QString::fromUtf8(keep));
}

TEST_F(DropPageWindowTest, PagesOfCapturedColoursPageCommandsAndTheImagesInUseOverAReload)
{
    const std::string templates = filetest::Scratch("Four Templates");
    std::vector<TLayoutObject*> boxes;
    // Four boxes of 1.5 inches with half an inch between them; the last one ends at 6.5 + 1.5 = 8,
    // the full width of the page.
    for (double left : { 0.5, 2.5, 4.5, 6.5 })
        boxes.push_back(TImageObject::New(InchBox(left, 1, 1.5, 1.5)));
    droptest::WriteTemplate(templates + "/Four", boxes, 8, 4);
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Four");
    fCanvas.templateInfo.templateMode1 = 3;

    // Ten pictures, each of one colour.
    const std::string images = filetest::Scratch("Colours");
    // Image 9 becomes 221, 105, 75 and image 10 becomes 18, 202, 55. Blue drops by 20 from one
    // image to the next, well beyond the tolerance of Near, so no pixel can pass for two of the
    // ten images.
    auto colour = [](int n) { return std::array<int, 3> { (n * 53) % 256, (n * 97) % 256, (255 - n * 20) % 256 }; };
    for (int n = 1; n <= 10; ++n) {
        imagefixtures::JPEGOptions options;
        const std::array<int, 3> c = colour(n);
        options.pixel = [c](int, int, unsigned char rgb[3]) {
            rgb[0] = (unsigned char)c[0];
            rgb[1] = (unsigned char)c[1];
            rgb[2] = (unsigned char)c[2];
        };
        // Starting from 101 keeps the numbers at three digits, so order by name and order by
        // number are the same and the index in the list matches n.
        const std::string name = "IMG_" + std::to_string(100 + n) + ".jpg";
        imagefixtures::WriteFile(images + "/" + name, imagefixtures::MakeJPEG(160, 120, options));
        handler.AddFileToList(filetest::ItemSpec(images, name.c_str()));
    }
    ASSERT_EQ(handler.GetFileList()->GetSize(), 10);

    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    gTemplateFSSpec = filetest::FolderSpec(templates);
    window->DoModeChange(3, true);
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetNumberNodes(), 4);

    // With four places to a page, page 3 starts at image (3 - 1) * 4 + 1 = 9. Only images 9 and 10
    // are left, for the first two places.
    page->LoadPage(3);
    page->ForceRedraw();
    window->UpdateWindow();
    const QImage surface = window->GetSurfaceImage();
    // This template has no background or other objects, so subview n is simply image place n.
    const std::vector<TView*>& nodes = page->GetSubViews();
    for (int n = 0; n < 2; ++n) {
        const std::array<int, 3> c = colour(9 + n);
        EXPECT_TRUE(Near(CentreOf(surface, nodes[size_t(n)]), c[0], c[1], c[2])) << n << std::hex << " "
                                                                                 << CentreOf(surface, nodes[size_t(n)]);
    }
    // Past the end of the list the places must be empty: no image attached, and none of the ten
    // colours on the surface, neither wrapped round from image 1 nor left over from another page.
    for (int n = 2; n < 4; ++n) {
        EXPECT_EQ(dynamic_cast<TDropPreviewImage*>(nodes[size_t(n)])->GetImage(), nullptr);
        for (int k = 1; k <= 10; ++k) {
            const std::array<int, 3> c = colour(k);
            EXPECT_FALSE(Near(CentreOf(surface, nodes[size_t(n)]), c[0], c[1], c[2])) << n << " shows image " << k;
        }
    }
    surface.save(QString::fromStdString(vorltest::TestRoot() + "/page3.png"));
    if (const char* keep = std::getenv("DROPPAGE_SCREENSHOT"))
        surface.save(QString::fromUtf8(keep));

    // The bar's page commands: item 6 is the next page, and the popup shows item 1 again.
    auto* commands = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rset")));
    ASSERT_NE(commands, nullptr);
    // Sets only the number, without loading page 1, so that the command below has to arrive at
    // page 2.
    page->fCurrentPage = 1;
    // The operator's choice is imitated in two steps: the item is set on the popup first, then the
    // window receives the hit and reads the item from it.
    commands->SetCurrentItem(6, false);
    window->DoEvent(mPopupHit, commands, nullptr);
    EXPECT_EQ(page->fCurrentPage, 2);
    // The caller owns the returned list, so it goes into a unique_ptr; each later reset frees the
    // previous list.
    std::unique_ptr<CLongintList_AC> used(page->GetCurrentImagesUsed());
    ASSERT_EQ(used->GetSize(), 4);
    for (long n = 1; n <= 4; ++n)
        EXPECT_EQ(used->At(n), 4 + n);
    EXPECT_EQ(commands->GetCurrentItem(), 1);

    // The template reloads after the design window saved (a stand-in for it here): the images stay.
    auto* design = new TWindow;
    design->SetIdentifier(MakeOSType("tmpd"));
    design->Open();
    const bool savedReload = gReloadTemplate;
    // Raised just for the Show call and then restored, so that the flag does not reach later
    // tests.
    gReloadTemplate = true;
    window->Show(true, true);
    gReloadTemplate = savedReload;
    design->Close();
    // The reload may have replaced the page, so the pointers taken before it are not used from
    // here on.
    page = Page();
    ASSERT_NE(page, nullptr);
    used.reset(page->GetCurrentImagesUsed());
    ASSERT_EQ(used->GetSize(), 4);
    for (long n = 1; n <= 4; ++n)
        EXPECT_EQ(used->At(n), 4 + n);

    // With the shift-and-zoom window shown the tool is not the pointer: a beep.
    auto* shiftZoom = new TWindow;
    shiftZoom->SetIdentifier(MakeOSType("shzo"));
    shiftZoom->Open();
    // Cleared right before the command, so that the count of 1 belongs to this command alone.
    ResetSysBeepCount();
    commands->SetCurrentItem(6, false);
    window->DoEvent(mPopupHit, commands, nullptr);
    EXPECT_EQ(SysBeepCount(), 1);
    used.reset(page->GetCurrentImagesUsed());
    EXPECT_EQ(used->GetSize(), 4) << "the page did not change";
    // The first image is still number 5, so page 2 stayed and did not give way to page 3, which
    // would start at 9.
    EXPECT_EQ(used->At(1), 5);
    // The popup returns to item 1 even when the command is refused.
    EXPECT_EQ(commands->GetCurrentItem(), 1);
    shiftZoom->Close();
}

// A production station opens on a page of one picture node whose canvas
// fills its pages with the images in order: the window steps the node to the
// first image nobody has processed (B, after the processed A), and the
// operator's Next Page in the bar's page commands goes on from there.
TEST_F(DropPageWindowTest, AProductionStationPagesOnFromTheImageItOpenedOn)
{
    // Posted commands are run through gApplication further down, so the test needs one. It makes
    // its own only when the process has none, and that one is destroyed at the end of the test.
    std::unique_ptr<TApplication> application;
    if (!gApplication)
        application = std::make_unique<TApplication>();
    const std::string templates = filetest::Scratch("One Node Templates");
    // One image place to a page means that turning a page moves on by exactly one image.
    droptest::WriteTemplate(templates + "/Card", { TImageObject::New(InchBox(0.5, 0.5, 2, 2)) }, 3, 3);
    gTemplateFSSpec = filetest::FolderSpec(templates);
    fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Card");
    fCanvas.templateInfo.templateMode1 = 3;
    fCanvas.templateInfo.repeatFiles = 0;
    // All three pictures have the same colour, because this test tells them apart by file name and
    // not by pixels.
    for (const char* name : { "A.jpg", "B.jpg", "C.jpg" })
        Add(name, SolidJPEG(60, 40, { 200, 0, 0 }));
    TImageFileList* list = handler.GetFileList();
    // A is marked before the window opens, since the step to the first unprocessed image is made
    // as the window opens.
    ASSERT_TRUE(updateProcessFile(1, list->GetImage(1)->GetPosixPath()));
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = 1;

    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    window->DoModeChange(3, true);
    window->Select();
    window->UpdateWindow();
    gApplication->RunPostedCommands(); // what the window posts as it opens
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
    ASSERT_NE(node, nullptr);
    // Gives an empty string for an empty node, so a missing picture shows up as a failed
    // comparison instead of a crash.
    auto shown = [node] { return node->GetImage() ? node->GetImage()->GetFileName().ToUtf8() : std::string(); };
    ASSERT_EQ(shown(), "B.jpg");

    auto* commands = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rset")));
    ASSERT_NE(commands, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(commands, 6, &why)) << why;
    EXPECT_EQ(shown(), "C.jpg") << "Next Page";
    // Going back gives B, the image before C in the list.
    ASSERT_TRUE(vorltest::ChoosePopupItem(commands, 5, &why)) << why;
    EXPECT_EQ(shown(), "B.jpg") << "Previous Page";
}

} // namespace

// ---- Texts, graphics and nested nodes on the window's page -------------------------------

class DropPageObjectsWindowTest : public DropPageWindowTest {
protected:
    void SetUp() override
    {
        // Must run first: it saves the template folder that is replaced a few lines below.
        DropPageWindowTest::SetUp();
        fSavedNodes = gNodeFSSpec;
        fSavedGraphics = gOverlayFilesFSSpec;
        fTemplates = filetest::Scratch("Templates");
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
        // The nested node's "Card" and the page's "Objects" are written to the same folder, so the
        // node folder points there too.
        gNodeFSSpec = gTemplateFSSpec;
        const std::string graphics = filetest::MakeFolders(filetest::Scratch("graphics") + "/VORL GRAPHICS FOLDER \xC6\x92");
        // The overlay below names its file by category and file name, so this folder has to match
        // its fCategory, "FRAMES".
        const std::string frames = filetest::MakeFolders(graphics + "/FRAMES");
        gOverlayFilesFSSpec = filetest::FolderSpec(graphics);
        // A red frame 10 pixels wide around a transparent centre.
        QImage frame(100, 150, QImage::Format_ARGB32);
        // The image is 100 by 150, the same 2 to 3 shape as the 4 by 6 page it covers, so it is
        // not distorted. Its transparent middle leaves the text and the node beneath it visible.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 100; ++x)
                frame.setPixel(x, y, x < 10 || y < 10 || x >= 90 || y >= 140 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 0, 0));
        frame.save(QString::fromStdString(frames + "/Frame.png"), "PNG");

        setPredefinedString(3, CStr255_AC("Ben"));
        TEditTextObject* name = TEditTextObject::New(InchBox(0.5, 5, 3, 0.75));
        // Ties the text object to predefined string 3, set to "Ben" above. Changing that string is
        // how the later tests change the text on the page.
        name->fNumber = 3;
        name->fTextInfo.size = 40;
        name->SetConstants();
        // The node: 1 x 1 inch, one image place.
        droptest::WriteTemplate(fTemplates + "/Card", { TImageObject::New(InchBox(0, 0, 1, 1)) }, 1, 1);
        auto* node = new TNodeViewObject;
        // A one inch box that holds the whole 1 by 1 inch "Card" template, so the nested image
        // place appears at 2.5, 2 on the page.
        node->INodeViewObject(InchBox(2.5, 2, 1, 1), filetest::ItemSpec(fTemplates, "Card"), nullptr);
        node->SetConstants();
        TFileOverlayObject* overlay = TFileOverlayObject::New(InchBox(0, 0, 4, 6));
        overlay->SetConstants();
        // A Pascal string: the length byte 9 and nine characters make the 10 bytes copied. The
        // literal is split because F is a hex digit and would otherwise be read as part of the
        // escape.
        std::memcpy(overlay->fGraphicFile.name, "\x09" "Frame.png", 10);
        overlay->fCategory = TemplatePascalStr<32>("FRAMES");
        // The order matters: the tests fetch the text as object 1 of the page's list, and the
        // frame comes last so that it lies over the others.
        droptest::WriteTemplate(fTemplates + "/Objects", { name, node, overlay }, 4, 6);
        fCanvas.templateInfo.templateFile = filetest::ItemSpec(fTemplates, "Objects");
    }
    void TearDown() override
    {
        // The folders saved by this class are put back before the base class restores its own, the
        // reverse of SetUp.
        gOverlayFilesFSSpec = fSavedGraphics;
        gNodeFSSpec = fSavedNodes;
        DropPageWindowTest::TearDown();
    }
    // Returns the first subview with the text identifier, or null when there is none. The page
    // must exist, as Page() is not checked here.
    TOverlayView* TextView() const
    {
        for (TView* view : Page()->GetSubViews())
            if (view->GetIdentifier() == kTextViewID)
                return dynamic_cast<TOverlayView*>(view);
        return nullptr;
    }

    std::string fTemplates;
    FSSpec fSavedNodes {}, fSavedGraphics {};
};

TEST_F(DropPageObjectsWindowTest, ModeThreeShowsTextFrameAndNestedNodeOnTheSurface)
{
    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    window->DoModeChange(3, true);
    window->UpdateWindow();
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetNumberNodes(), 1) << "the nested node's image place";
    const QImage surface = window->GetSurfaceImage();
    if (const char* keep = std::getenv("DROPVIEW_SCREENSHOT"))
        surface.save(QString::fromUtf8(keep));

    // The node's empty image place at its place, the frame's red edge, the
    // text's dark strokes.
    EXPECT_TRUE(Near(CentreOf(surface, page->FindSubView(kDropNodeViewID)), 160, 200, 255))
        << std::hex << CentreOf(surface, page->FindSubView(kDropNodeViewID));
    const CLongRect_AC pageFrame = page->GetFrameInWindow();
    // The frame's border is a tenth of the page's width, so a point 2 pixels in from the left edge
    // lies within it at any page width above 20 pixels. Half way down, it is also clear of the
    // text and the node.
    EXPECT_TRUE(Near(surface.pixel(int(pageFrame.left + 2), int((pageFrame.top + pageFrame.bottom) / 2)), 255, 0, 0));
    TOverlayView* text = TextView();
    ASSERT_NE(text, nullptr);
    const CLongRect_AC textFrame = text->GetFrameInWindow();
    long dark = 0;
    for (long v = textFrame.top; v < textFrame.bottom; ++v)
        for (long h = textFrame.left; h < textFrame.right; ++h)
            dark += qGray(surface.pixel(int(h), int(v))) < 100;
    EXPECT_GT(dark, 20);
}

// 'edpr' confirmed in mode 3: the page shows the changed predefined text.
TEST_F(DropPageObjectsWindowTest, ConfirmedTextsFromTheToolbarShowOnThePage)
{
    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    window->DoModeChange(3, true);
    window->UpdateWindow();
    TOverlayView* text = TextView();
    ASSERT_NE(text, nullptr);
    // A copy is needed because the same view is expected to redraw its own buffer; a kept pointer
    // would show the new text on both sides of the comparison.
    GWorldPtr before = myDuplicateGWorld(text->GetOffscreen());
    SetModalResponder([](TWindow* posed) -> IDType {
        // The text is typed only if the dialog has this field, but the dialog is confirmed either
        // way; the check of the predefined string then shows whether the typing took effect.
        if (auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("st02"))))
            field->SetTextUtf8("Anna Maria");
        return MakeOSType("ok  ");
    });
    TView* edit = window->GetPrintToolbar() ? window->GetPrintToolbar()->FindSubView(MakeOSType("edpr")) : nullptr;
    ASSERT_NE(edit, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(edit, &why)) << why;
    EXPECT_EQ(getPredefinedString(3).ToUtf8(), "Anna Maria");
    // The text must change without the page being rebuilt. It also means that the pointer taken
    // before the click may still be used for the pixel comparison.
    ASSERT_EQ(TextView(), text) << "the same view";
    // The list counts from 1 and the text was written first into the template, which is what makes
    // this unchecked cast valid.
    auto* object = static_cast<TEditTextObject*>(Page()->GetObjectList()->At(1));
    EXPECT_EQ(object->fText.ToUtf8(), "Anna Maria");
    bool changed = false;
    const CRect_AC r = myGetPortRect(before);
    // Both loops stop at the first pixel that differs; one difference is enough to show that the
    // text was drawn anew.
    for (int y = 0; y < r.Height() && !changed; ++y)
        for (int x = 0; x < r.Width() && !changed; ++x)
            changed = imagingtest::Pixel(before, x, y) != imagingtest::Pixel(text->GetOffscreen(), x, y);
    EXPECT_TRUE(changed);
    myDisposeGWorld(before, false);
}

// A print whose template asks for its editable texts: once confirmed, the
// page in mode 3 shows them.
TEST_F(DropPageObjectsWindowTest, TextsAskedForByAPrintShowOnThePage)
{
    ASSERT_NE(Open(), nullptr);
    SetCurrentCanvas(&fCanvas);
    window->DoModeChange(3, true);
    tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    getMyPrintingPrefs()->doPromptForEditableText = 1;
    SetModalResponder([](TWindow* posed) -> IDType {
        if (auto* field = dynamic_cast<TEditText*>(posed->FindSubView(MakeOSType("st02"))))
            field->SetTextUtf8("Clara");
        return MakeOSType("ok  ");
    });
    // The request gets its own copy, so the changed fields do not reach fCanvas, which the open
    // page is using.
    tNewCanvasSizesVersion14 canvas = fCanvas;
    canvas.useCanvas = 1;
    canvas.templateInfo.templateMode1 = 1;
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, getMyPrinterType());
    // Called directly, so the texts are asked for and confirmed without a job being sent. The
    // result 1 is expected after the responder has answered with "ok".
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 1);
    *getMyPrintingPrefs() = savedPrinting;
    // Fetched from the page only after the confirmation, so it is the object the page holds now,
    // even if the page was rebuilt on the way.
    auto* object = static_cast<TEditTextObject*>(Page()->GetObjectList()->At(1));
    EXPECT_EQ(object->fText.ToUtf8(), "Clara");
}
