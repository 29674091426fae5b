// Prints from the preview window's chroma-key page (modes 5 and 6): the
// canvas template read in the version of the page's shape, the page's first
// image, the page as background jobs carry it (its own objects, the
// orientation version of its template, the multiple chroma-key print mode,
// the one-up page loop), and the page saved as shown by one-up outputs.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "print/JobTestSupport.h"

#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "imaging/WorldHelpers.h"
#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "prefs/CurrentPrinter.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"

#include <QAbstractSlider>
#include <QTabBar>
#include <QtTest/QTest>

#include <filesystem>

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

using namespace prevwintest;
using droptest::InchBox;

namespace {

// A chroma-key template of `width` x `height` inches: a background of
// `colour` over the page, one image box and, with `saveAsIs` set, an
// attribute object that saves the template as it is shown.
void WriteCKTemplate(const std::string& path, float width, float height, CRGBColor_AC colour, short saveAsIs = -1)
{
    std::vector<TLayoutObject*> objects { droptest::Background(0, 0, width, height, colour),
                                          droptest::Image(0.5, 0.5, width / 2, height / 2) };
    if (saveAsIs >= 0) {
        TAttributeObject* attribute = TAttributeObject::New(InchBox(0, 0, 0.5, 0.5));
        attribute->fSaveCKTemplateAsIs = saveAsIs;
        objects.push_back(attribute);
    }
    droptest::WriteTemplate(path, objects, width, height);
}

droptest::Rgb RgbOf(const CRGBColor_AC& c)
{
    return { c.red >> 8, c.green >> 8, c.blue >> 8 };
}

const CRGBColor_AC kRed(65535, 0, 0);
const CRGBColor_AC kBlue(0, 0, 65535);

// A page the test owns.
struct DisposeWorld {
    void operator()(OpaqueGrafPtr* world) const { DisposeGWorld(world); }
};
using World = std::unique_ptr<OpaqueGrafPtr, DisposeWorld>;

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

class KeyedPrintTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        ck = folders->ck;
        templates = folders->templates;
        fSavedPrinterType = getMyPrinterType();
        setMyPrinterType(9);
        tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
        oneUp->autoLoadImageProperties = 0;
        oneUp->autoRotateCKTemplate = 0;
        oneUp->matchOrientation = 0x0101;
        oneUp->rotation = 2;
        oneUp->resizeMode = 3;
        createImageAndJobFolders();
        // A landscape and a portrait image.
        Add("wide.jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
        Add("tall.jpg", SolidJPEG(200, 300, { 200, 200, 0 }));
        jobtest::WriteSheetTemplate(templates + "/Sheet", 2);
        canvas = jobtest::SheetCanvas("5x7");
        canvas.templateInfo.dpi = 72;
        fSavedCanvas = getCurrentCanvas();
        SetCurrentCanvas(&canvas);
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        SetCurrentCanvas(fSavedCanvas);
        setMyPrinterType(fSavedPrinterType);
        folders.reset();
    }

    // The window in `mode` showing the chroma-key template `name`, the
    // page's node showing image `image` (0: none).
    TDropView* OpenPage(short mode, const char* name, short image = 1)
    {
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>(name);
        if (!Open())
            return nullptr;
        window->DoModeChange(mode, true);
        TDropView* page = Page();
        // The window chose its own printer and canvas.
        setMyPrinterType(9);
        SetCurrentCanvas(&canvas);
        if (page && image > 0)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)))
                node->LoadImage(handler.GetFileList()->GetImage(image), false);
        return page;
    }

    TDropView* Page() const
    {
        TView* main = window ? window->GetPreviewMainView(window->GetMode()) : nullptr;
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    // The canvas written as background jobs by the printer's handler.
    bool WriteJobs(short templateMode, bool multiplePages = false)
    {
        canvas.templateInfo.templateMode1 = templateMode;
        canvas.templateInfo.doMultiplePages = multiplePages ? 1 : 0;
        canvas.templateInfo.minNumOfMarkedRequired = 1;
        setMyPrinterType(9);
        TVorlPrintHandler printer;
        printer.SetCanvas(&canvas);
        printer.SetPrinterType(9);
        return printer.CreateJobFile4BackgroundPrinting(1, false, true, nullptr);
    }

    // The jobs written; `inModelTable` for a canvas whose name the printer
    // model's canvas table holds (its media record goes with the job).
    std::vector<vorltest::JobFileContents> Jobs(bool givenTemplate = false, bool inModelTable = false) const
    {
        std::vector<vorltest::JobFileContents> read;
        vorltest::JobExpectation expect { 9, inModelTable, false };
        expect.givenTemplate = givenTemplate;
        for (const std::string& name : jobtest::Names(spooler.jobs))
            read.push_back(vorltest::ReadJobFile(spooler.jobs + "/" + name, expect));
        return read;
    }

    std::unique_ptr<TemplateFoldersScope> folders;
    std::string ck, templates;
    tNewCanvasSizesVersion14 canvas;
    jobtest::SpoolerFoldersScope spooler;
    short fSavedPrinterType { 0 };
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

} // namespace

// A canvas template read while a print runs from the chroma-key page comes
// in the version of the page's shape, found ignoring case.
TEST_F(KeyedPrintTest, ATemplateIsReadInTheVersionOfThePagesShape)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed);
    droptest::WriteTemplate(templates + "/Frame", { droptest::Image(0, 0, 1, 1) }, 5, 5);
    droptest::WriteTemplate(templates + "/Frame_Landscape", { droptest::Image(0, 0, 1, 1) }, 6, 4);
    droptest::WriteTemplate(templates + "/Frame_PORTRAIT", { droptest::Image(0, 0, 1, 1) }, 4, 6);
    TDropView* page = OpenPage(5, "Card");
    ASSERT_NE(page, nullptr);

    const struct {
        long width, height;
        bool request;
        float widthInches; // of the template read
    } cases[] = {
        { 600, 400, true, 6 }, { 400, 600, true, 4 }, { 500, 500, true, 5 }, { 600, 400, false, 5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " request " << c.request);
        page->Resize(c.width, c.height, false);
        std::unique_ptr<TGeneralPrintHandler> request(c.request ? new TGeneralPrintHandler : nullptr);
        TPrintView view;
        view.DoPostCreate(nullptr);
        ASSERT_EQ(view.ReadObjects(filetest::ItemSpec(templates, "Frame"), true), kPrintViewTemplateRead);
        EXPECT_EQ(view.fWidthInches, c.widthInches);
    }
    // Without the version the template itself.
    std::filesystem::remove(templates + "/Frame_Landscape");
    page->Resize(600, 400, false);
    TGeneralPrintHandler request;
    TPrintView view;
    view.DoPostCreate(nullptr);
    ASSERT_EQ(view.ReadObjects(filetest::ItemSpec(templates, "Frame"), true), kPrintViewTemplateRead);
    EXPECT_EQ(view.fWidthInches, 5);
}

TEST_F(KeyedPrintTest, APrintViewsFirstImageIsThePagesFirstNodes)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed);
    ASSERT_NE(OpenPage(5, "Card", 2), nullptr);
    TPrintView view;
    view.DoPostCreate(nullptr);
    EXPECT_EQ(view.GetFirstImageFile(), 2);
    window->Close();
    window = nullptr;
    ASSERT_NE(OpenPage(5, "Card", 0), nullptr);
    EXPECT_EQ(view.GetFirstImageFile(), -1);
}

// A job of the chroma-key page carries the page block: the page's size,
// the chroma-key placement preferences, the page's own objects with the
// images its nodes show; the template's own image places name no file of
// their own, and the tail names the chroma-key template.
TEST_F(KeyedPrintTest, AJobOfThePageCarriesThePagesObjects)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed);
    ASSERT_NE(OpenPage(5, "Card", 1), nullptr);
    {
        TGeneralPrintHandler request;
        ASSERT_TRUE(WriteJobs(1));
    }
    std::vector<vorltest::JobFileContents> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const vorltest::JobFileContents& job = jobs[0];
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.dropViewPage, 1);
    EXPECT_EQ(job.dropViewWidthInches, 6);
    EXPECT_EQ(job.dropViewHeightInches, 4);
    EXPECT_EQ(job.ckMatchOrientation, 1); // the low byte
    EXPECT_EQ(job.ckRotation, 2);
    EXPECT_EQ(job.ckResizeMode, 3);
    ASSERT_EQ(job.dropViewObjects.size(), 2u);
    ASSERT_EQ(job.dropViewImagePlaces.size(), 1u);
    EXPECT_EQ(job.dropViewImagePlaces[0].fileName, "wide.jpg");
    ASSERT_EQ(job.imagePlaces.size(), 2u);
    EXPECT_EQ(job.imagePlaces[0].fileName, "");
    EXPECT_EQ(job.chromaKeyTemplate, "Card"); // the window's, the request naming none
    EXPECT_EQ(jobtest::Names(spooler.images), std::vector<std::string> { "wide.jpg" });

    // The request's chroma-key template goes first.
    for (const std::string& name : jobtest::Names(spooler.jobs))
        std::filesystem::remove(spooler.jobs + "/" + name);
    {
        TGeneralPrintHandler request;
        request.SetCKTemplateToPrint(filetest::ItemSpec(ck, "Beach"));
        ASSERT_TRUE(WriteJobs(1));
    }
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].chromaKeyTemplate, "Beach");
}

// With the orientation-template switch on, a portrait image of a page in
// marked-images mode goes out on the portrait version of the window's
// landscape template.
TEST_F(KeyedPrintTest, APortraitImageTakesThePortraitVersionOfTheTemplate)
{
    WriteCKTemplate(ck + "/Card_LANDSCAPE", 6, 4, kRed);
    WriteCKTemplate(ck + "/Card_PORTRAIT", 4, 6, kBlue);
    ASSERT_NE(OpenPage(5, "Card_LANDSCAPE", 1), nullptr);
    getMyNewOneUpPrefs()->autoRotateCKTemplate = 1;
    handler.GetFileList()->GetImage(2)->MarkImage(true);
    {
        TGeneralPrintHandler request;
        ASSERT_TRUE(WriteJobs(2));
    }
    std::vector<vorltest::JobFileContents> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_TRUE(jobs[0].ok) << jobs[0].error;
    EXPECT_EQ(jobs[0].dropViewWidthInches, 4);
    EXPECT_EQ(jobs[0].dropViewHeightInches, 6);
    ASSERT_EQ(jobs[0].dropViewImagePlaces.size(), 1u);
    EXPECT_EQ(jobs[0].dropViewImagePlaces[0].fileName, "tall.jpg");

    // Without the portrait version the window's own page.
    std::filesystem::remove(ck + "/Card_PORTRAIT");
    for (const std::string& name : jobtest::Names(spooler.jobs))
        std::filesystem::remove(spooler.jobs + "/" + name);
    {
        TGeneralPrintHandler request;
        ASSERT_TRUE(WriteJobs(2));
    }
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].dropViewWidthInches, 6);
}

// The one-up page loop: a two-place template over five images writes a
// page per two images, and no page beyond the last image.
TEST_F(KeyedPrintTest, TheOneUpPageLoopWritesAPagePerPlacesUpToTheLastImage)
{
    Add("third.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    Add("fourth.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    Add("fifth.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    WriteCKTemplate(ck + "/Card", 6, 4, kRed);
    ASSERT_NE(OpenPage(5, "Card", 1), nullptr);
    vorltest::StderrCapture log;
    {
        TGeneralPrintHandler request;
        ASSERT_TRUE(WriteJobs(3, true));
    }
    const std::vector<vorltest::JobFileContents> jobs = Jobs();
    EXPECT_EQ(jobs.size(), 3u);
    for (const auto& job : jobs)
        EXPECT_TRUE(job.ok) << job.error;
    const std::string text = log.Text();
    EXPECT_NE(text.find("printed 4 of"), std::string::npos) << text;
    EXPECT_NE(text.find("printed 6 of"), std::string::npos) << text;
    EXPECT_EQ(text.find("printed 8 of"), std::string::npos) << text;
}

// The multiple chroma-key print mode (mode 6): a background canvas print
// writes the page of the request's chroma-key template with the request's
// image in every place of it; the canvas template's own places take image
// 1 and name no file (nothing of theirs is copied).
TEST_F(KeyedPrintTest, TheMultipleModeWritesThePageOfTheRequestsTemplate)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed);
    WriteCKTemplate(ck + "/Beach", 4, 6, kBlue);
    ASSERT_NE(OpenPage(6, "Card", 2), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    // The picture printed is the one that leaves the list afterwards.
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    short result = -1;
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetCKTemplateToPrint(filetest::ItemSpec(ck, "Beach"));
        request.SetImageNumberToPrint(2);
        result = request.Print();
    }
    EXPECT_EQ(result, 0);
    const std::vector<vorltest::JobFileContents> jobs = Jobs(true);
    ASSERT_EQ(jobs.size(), 1u);
    const vorltest::JobFileContents& job = jobs[0];
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.dropViewPage, 1);
    EXPECT_EQ(job.dropViewWidthInches, 4); // Beach, not the page shown
    EXPECT_EQ(job.chromaKeyTemplate, "Beach");
    ASSERT_EQ(job.dropViewImagePlaces.size(), 1u);
    EXPECT_EQ(job.dropViewImagePlaces[0].fileName, "tall.jpg");
    ASSERT_EQ(job.imagePlaces.size(), 2u);
    for (const auto& place : job.imagePlaces)
        EXPECT_EQ(place.fileName, "");
    EXPECT_EQ(jobtest::Names(spooler.images), std::vector<std::string> { "tall.jpg" });
    EXPECT_EQ(Listed(), std::vector<std::string> { "wide.jpg" });
    *getMyPrintingPrefs() = savedPrinting;
}

// One-up outputs save the page as the window shows it when its attribute
// says so; otherwise the canvas's own page.
TEST_F(KeyedPrintTest, OneUpOutputsSaveThePageAsShown)
{
    WriteCKTemplate(ck + "/Card_Portrait", 4, 6, kBlue, 1);
    WriteCKTemplate(ck + "/Card_LANDSCAPE", 6, 4, kRed, 1);
    TDropView* page = OpenPage(5, "Card_Portrait", 1);
    ASSERT_NE(page, nullptr);
    setMyPrinterType(17);
    TGeneralPrintHandler request;
    TPrintView view;
    view.DoPostCreate(nullptr);
    ASSERT_EQ(view.ReadObjects(filetest::ItemSpec(templates, "Sheet"), true), kPrintViewTemplateRead);

    // Template mode 1: the page's own rendering.
    templateInfo info = canvas.templateInfo;
    info.templateMode1 = 1;
    World shown(view.Draw4Printing(72, 1, &info, nullptr, CRect_AC(), false));
    World own(page->Draw4Printing(false, false));
    ASSERT_NE(shown.get(), nullptr);
    EXPECT_TRUE(imagingtest::SamePixels(shown.get(), own.get()));

    // All images: the landscape image 1 on the landscape version (red).
    info.templateMode1 = 3;
    getMyNewOneUpPrefs()->autoRotateCKTemplate = 1;
    World swapped(view.Draw4Printing(72, 1, &info, nullptr, CRect_AC(), false));
    ASSERT_NE(swapped.get(), nullptr);
    EXPECT_EQ(droptest::PixelRgb(swapped.get(), 2, 2), RgbOf(kRed));
    EXPECT_EQ(BoundsOf(swapped.get()).right, 6 * 72);
    std::filesystem::remove(ck + "/Card_LANDSCAPE");
    World kept(view.Draw4Printing(72, 1, &info, nullptr, CRect_AC(), false));
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_EQ(droptest::PixelRgb(kept.get(), 2, 2), RgbOf(kBlue));

    // Saved as shown off: the canvas template's page (5 x 7 inches).
    static_cast<TAttributeObject*>(page->AttributeObjectExists())->fSaveCKTemplateAsIs = 0;
    info.templateMode1 = 1;
    World plain(view.Draw4Printing(72, 1, &info, nullptr, CRect_AC(), false));
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_EQ(BoundsOf(plain.get()).right, 5 * 72);
    EXPECT_EQ(BoundsOf(plain.get()).bottom, 7 * 72);
}

// The operator's view: on the chroma-key page, a print to file with the
// template saved as shown, and a background print, each succeed; the file
// shows the page as the window showed it.
TEST_F(KeyedPrintTest, APrintToFileAndABackgroundPrintOfThePageSucceed)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed, 1);
    canvas.useCanvas = 1;
    tNewCanvasSizesVersion14* toFile = getThePrinterCanvas(17);
    tNewCanvasSizesVersion14* sony = getThePrinterCanvas(9);
    const tNewCanvasSizesVersion14 savedToFile = toFile[0], savedSony = sony[0];
    const short savedNumber = getCurrentCanvasNumber();
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    const SInt16 savedBackground = getMyPrintServerPrefs()->enableBackgroundPrinting;
    toFile[0] = canvas;
    sony[0] = canvas;
    getMyPrintingPrefs()->showQuantityDialog = 0;
    TDropView* page = OpenPage(5, "Card", 1);
    ASSERT_NE(page, nullptr);

    setMyPrinterType(17);
    setCurrentCanvasNumber(1);
    SetCurrentCanvas(&toFile[0]);
    const std::string out = filetest::Scratch("Out");
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(9, out, QStringLiteral("keyed")); // PNG
        window->ChoosePrintOption(1178);
    }
    const vorltest::DecodedImage saved = vorltest::DecodePNG(out + "/keyed.PNG");
    ASSERT_TRUE(saved.ok()) << saved.error;
    World shown(page->Draw4Printing(false, false));
    ASSERT_NE(shown.get(), nullptr);
    ASSERT_EQ(saved.width, BoundsOf(shown.get()).right);
    ASSERT_EQ(saved.height, BoundsOf(shown.get()).bottom);
    long differing = 0;
    for (int y = 0; y < saved.height; ++y)
        for (int x = 0; x < saved.width; ++x)
            differing += saved.At(x, y) != (imagingtest::Pixel(shown.get(), x, y) & 0xFFFFFFu);
    EXPECT_EQ(differing, 0);

    setMyPrinterType(9);
    SetCurrentCanvas(&sony[0]);
    getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
    window->ChoosePrintOption(1170);
    const std::vector<vorltest::JobFileContents> jobs = Jobs(false, true);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].ok) << jobs[0].error;
    EXPECT_EQ(jobs[0].dropViewPage, 1);

    getMyPrintServerPrefs()->enableBackgroundPrinting = savedBackground;
    *getMyPrintingPrefs() = savedPrinting;
    toFile[0] = savedToFile;
    sony[0] = savedSony;
    setCurrentCanvasNumber(savedNumber);
}

// A page whose place holds no picture would print the bare template: Save
// to File writes nothing and says why, once; with the picture put on the
// page the same print is written.
TEST_F(KeyedPrintTest, APageWithoutItsPictureIsNotPrinted)
{
    WriteCKTemplate(ck + "/Card", 6, 4, kRed, 1);
    canvas.useCanvas = 1;
    const short savedNumber = getCurrentCanvasNumber();
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    getMyPrintingPrefs()->showQuantityDialog = 0;
    // The print-to-file printer saves the page as shown; a printer's Save to
    // File prints its canvas, whose place takes the page.
    for (const short printer : { 17, 9 }) {
        SCOPED_TRACE(printer);
        tNewCanvasSizesVersion14* canvases = getThePrinterCanvas(printer);
        const tNewCanvasSizesVersion14 saved = canvases[0];
        canvases[0] = canvas;
        TDropView* page = OpenPage(5, "Card", 0);
        ASSERT_NE(page, nullptr);
        setMyPrinterType(printer);
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&canvases[0]);
        const std::string out = filetest::Scratch("Out " + std::to_string(printer));
        auto saveAs = [&](const char* name) {
            vorltest::StderrCapture capture;
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerSave(9, out, QString::fromLatin1(name)); // PNG
            window->ChoosePrintOption(1178);
            const std::string log = capture.Text();
            std::size_t told = 0;
            for (std::size_t at = log.find("Nothing was printed"); at != std::string::npos;
                 at = log.find("Nothing was printed", at + 1))
                ++told;
            return told;
        };
        EXPECT_EQ(saveAs("blank"), 1u);
        EXPECT_FALSE(std::filesystem::exists(out + "/blank.PNG"));

        auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
        ASSERT_NE(node, nullptr);
        node->LoadImage(handler.GetFileList()->GetImage(1), false);
        EXPECT_EQ(saveAs("keyed"), 0u);
        EXPECT_TRUE(vorltest::DecodePNG(out + "/keyed.PNG").ok());
        canvases[0] = saved;
        window->Close();
        window = nullptr;
    }
    *getMyPrintingPrefs() = savedPrinting;
    setCurrentCanvasNumber(savedNumber);
}

// The colour the operator gives the node in the colour tab of its tool
// window is in the print: the picture in the file saved from the page has
// the colour the window's surface shows, within a few levels.
class KeyedColourPrintTest : public KeyedPrintTest {
protected:
    void ExpectPrintedAsShown(short mode)
    {
        WriteCKTemplate(ck + "/Card", 6, 4, kRed, 1);
        canvas.useCanvas = 1;
        tNewCanvasSizesVersion14* toFile = getThePrinterCanvas(17);
        const tNewCanvasSizesVersion14 savedToFile = toFile[0];
        const short savedNumber = getCurrentCanvasNumber();
        const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
        toFile[0] = canvas;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        struct Restore {
            std::function<void()> run;
            ~Restore() { run(); }
        } restore { [&] {
            *getMyPrintingPrefs() = savedPrinting;
            toFile[0] = savedToFile;
            setCurrentCanvasNumber(savedNumber);
        } };

        // Mode 3 lays out the current canvas's template ("Sheet"), 5 the
        // chroma-key template "Card".
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        ASSERT_NE(Open(), nullptr);
        setMyPrinterType(9);
        SetCurrentCanvas(&canvas);
        window->DoModeChange(mode, true);
        setMyPrinterType(9);
        SetCurrentCanvas(&canvas);
        TDropView* page = Page();
        ASSERT_NE(page, nullptr);
        auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
        ASSERT_NE(node, nullptr);
        node->LoadImage(handler.GetFileList()->GetImage(1), false);
        node->SetSelected(true);
        node->StartEdit();
        auto* tools = dynamic_cast<TNewCKToolWindow*>(FindWindowWithIdentifier(MakeOSType("ckto")));
        ASSERT_NE(tools, nullptr);
        ASSERT_EQ(tools->GetViewToAdjust(), node);

        // The colour tab, clicked; green down by 20; Apply.
        TMySmallTabbedView* tabs = tools->GetTabs();
        ASSERT_NE(tabs, nullptr);
        auto* bar = qobject_cast<QTabBar*>(tabs->GetWidget());
        ASSERT_NE(bar, nullptr);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        ASSERT_EQ(tools->GetCurrentTool(), MakeOSType("clad"));
        auto* green = dynamic_cast<TNativeControl*>(tools->FindSubView(MakeOSType("gree")));
        ASSERT_NE(green, nullptr);
        auto* slider = qobject_cast<QAbstractSlider*>(green->GetWidget());
        ASSERT_NE(slider, nullptr);
        slider->setValue(-20);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(tools->FindSubView(MakeOSType("appl")), &why)) << why;
        myImageColorAdjustInfo applied {};
        node->GetColorSettings(&applied);
        ASSERT_EQ(applied.green, -20);

        page->ForceRedraw();
        window->UpdateWindow();
        const QImage surface = window->GetSurfaceImage();
        const CLongRect_AC frame = node->GetFrameInWindow();
        const QRgb shown = surface.pixel(int((frame.left + frame.right) / 2), int((frame.top + frame.bottom) / 2));
        ASSERT_LT(qGreen(shown), 190) << std::hex << shown << ": the window shows less green";

        setMyPrinterType(17);
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&toFile[0]);
        const std::string out = filetest::Scratch("Colour");
        {
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerSave(9, out, QStringLiteral("keyed")); // PNG
            window->ChoosePrintOption(1178);
        }
        const vorltest::DecodedImage saved = vorltest::DecodePNG(out + "/keyed.PNG");
        ASSERT_TRUE(saved.ok()) << saved.error;
        // The picture on the page: its green pixels, their middle one.
        int left = saved.width, top = saved.height, right = -1, bottom = -1;
        for (int y = 0; y < saved.height; ++y)
            for (int x = 0; x < saved.width; ++x) {
                const UInt32 p = saved.At(x, y);
                if ((p >> 8 & 0xFF) > 100 && (p >> 16 & 0xFF) < 60 && (p & 0xFF) < 60) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GE(right, left) << "no picture in the file";
        const UInt32 printed = saved.At((left + right) / 2, (top + bottom) / 2);
        const int r = int(printed >> 16 & 0xFF), g = int(printed >> 8 & 0xFF), b = int(printed & 0xFF);
        EXPECT_NEAR(r, qRed(shown), 4) << std::hex << printed << " printed, " << shown << " shown";
        EXPECT_NEAR(g, qGreen(shown), 4) << std::hex << printed << " printed, " << shown << " shown";
        EXPECT_NEAR(b, qBlue(shown), 4) << std::hex << printed << " printed, " << shown << " shown";
    }
};

TEST_F(KeyedColourPrintTest, TheDropPageOfModeThree)
{
    ExpectPrintedAsShown(3);
}

TEST_F(KeyedColourPrintTest, TheChromaKeyPageOfModeFive)
{
    ExpectPrintedAsShown(5);
}
