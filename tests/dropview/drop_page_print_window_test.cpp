// Printing the drag-and-drop page from the preview window in mode 3: the
// job written is the page as it stands, the page is reset or cleared after
// a print as the preferences say, and the window's print offscreen is the
// page's render. The prints are made into spooler folders of the test.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "prefs/CurrentPrinter.h"
#include "print/JobTestSupport.h"
#include "print/TGeneralPrintHandler.h"
#include "orders/PrintLog.h"
#include "imaging/OffscreenPicture.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/WorldHelpers.h"

using namespace prevwintest;

namespace {

using droptest::InchBox;

// The fixture points process-wide settings (template folder, current canvas, printer canvases, log
// and chooser preferences) at a small 4 x 6 inch template with two image boxes, then opens the
// window in mode 3. Settings that SetUp overwrites are copied first and written back in TearDown,
// so a new one needs both halves.
class DropPagePrintWindowTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ResetLayoutRecordClasses();
        fSavedTemplates = gTemplateFSSpec;
        fSavedCanvas = getCurrentCanvas();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedPrinterType = getMyPrinterType();
        const std::string templates = filetest::Scratch("Templates");
        // Covers 0.5 to 3.5 inches across and 0.5 to 1.5 down, so at 100 dpi the pixel (100, 100)
        // that the render test samples lies inside the blue.
        TBackColorObject* background = TBackColorObject::New(InchBox(0.5, 0.5, 3, 1));
        background->fColor = CRGBColor_AC(0, 0, 65535);
        droptest::WriteTemplate(templates + "/Two",
                                { background, TImageObject::New(InchBox(0.5, 2, 1, 1)),
                                  TImageObject::New(InchBox(2, 3, 1.5, 1.5)) },
                                4, 6);
        gTemplateFSSpec = filetest::FolderSpec(templates);
        fCanvas.templateInfo.templateFile = filetest::ItemSpec(templates, "Two");
        fCanvas.templateInfo.dpi = 100;
        fCanvas.isColorPrint = 1;
        // The prints are made: jobs into spooler folders of the test.
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        fSavedLog = *getMyLogFilePrefs();
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        fSavedChooser = *getMyChooserPrefs();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        CopyCanvasString(fCanvas.name, CStr255_AC("Two"));
        fCanvas.useCanvas = 1;
        fCanvas.templateInfo.templateMode1 = 1;
        // The Sony and the system printer have the canvas in use.
        for (const short type : { short(9), short(kChooserPrinterType) }) {
            // Saved before the next line overwrites it; entry 0 is the one slot of each printer's
            // canvases that the fixture touches.
            fSavedFirst.emplace_back(type, getThePrinterCanvas(type)[0]);
            getThePrinterCanvas(type)[0] = fCanvas;
        }
        ASSERT_NE(Open(), nullptr);
        // Hands over the address of a fixture member, so TearDown must set the saved pointer again
        // before the fixture is destroyed.
        SetCurrentCanvas(&fCanvas);
        window->DoModeChange(3, true);
    }
    // The base fixture goes first, while the test's canvas and preferences are still in force; the
    // settings are restored after it.
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        *getMyChooserPrefs() = fSavedChooser;
        *getMyLogFilePrefs() = fSavedLog;
        for (const auto& [type, first] : fSavedFirst)
            getThePrinterCanvas(type)[0] = first;
        fSpooler.reset();
        setMyPrinterType(fSavedPrinterType);
        *getMyPrintingPrefs() = fSavedPrinting;
        SetCurrentCanvas(fSavedCanvas);
        gTemplateFSSpec = fSavedTemplates;
        ResetLayoutRecordClasses();
    }
    // Searches the main view of the window's current mode, and gives null when that mode has no
    // main view or no TDropView under kDropViewID. Callers assert the result before they use it.
    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    // Each job written: the pictures its places hold ("No File" for an
    // empty place). The jobs and the picture copies are taken away.
    std::vector<std::string> TakeJobs(short printerType)
    {
        std::vector<std::string> written;
        for (const std::string& name : jobtest::Names(fSpooler->jobs)) {
            const auto job = vorltest::ReadJobFile(fSpooler->jobs + "/" + name,
                                                   vorltest::JobExpectation { printerType, true, false });
            // A job that cannot be read is reported under its file name but the loop goes on, so
            // the remaining jobs are still listed and removed.
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            // The names are joined in the order of the job's places: A.JPG in the first of two
            // boxes and nothing in the second reads "A.JPG, No File".
            std::string places;
            for (const auto& place : job.imagePlaces)
                places += (places.empty() ? "" : ", ") + place.fileName;
            written.push_back(places);
        }
        // Both folders are emptied so that the next case counts only its own jobs.
        for (const std::string& folder : { fSpooler->jobs, fSpooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                std::filesystem::remove(folder + "/" + name);
        return written;
    }
    // The operator's picture A dropped on the page's first image box.
    void DropPictureOnThePage()
    {
        if (handler.GetNumberOfFiles() == 0)
            Add("A.JPG", SolidJPEG(64, 48, { 200, 0, 0 }));
        TDropView* page = Page();
        ASSERT_NE(page, nullptr);
        auto* node = dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID));
        ASSERT_NE(node, nullptr);
        node->LoadImage(handler.GetFileList()->GetImage(1), false);
    }

    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    FSSpec fSavedTemplates {};
    tLogFilePrefs fSavedLog {};
    tChooserPreferences fSavedChooser {};
    std::vector<std::pair<short, tNewCanvasSizesVersion14>> fSavedFirst;
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    // Current by address but copied by value into the printers' lists, so a change made after
    // SetUp reaches the current canvas and not those copies.
    tNewCanvasSizesVersion14 fCanvas {};
    tPrintingPrefs fSavedPrinting {};
    short fSavedPrinterType { 0 };
};

TEST_F(DropPagePrintWindowTest, ModeThreePrintsThePageAsItStandsAndTidiesItAsThePreferencesSay)
{
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    // The page starts each case at page 2 with its first drag done. An expected 2 and 1 therefore
    // means untouched, 0 and 0 a full reset, and 2 and 0 pictures removed with the page number
    // kept.
    struct Case {
        const char* what;
        SInt16 clearAfter, autoRemove;
        short printerType;
        bool otherTool, preview;
        bool spoolerLost; // the print cannot be made
        std::vector<short> alertAnswers; // queued for alert 1003
        int asked;                       // alerts 1003 asked
        short pageAfter, firstDragAfter;
    };
    // In these cases the question (alert 1003) comes up just for printer type 9 with no other tool
    // open, a print that was made and automatic removal off. With removal on nothing is asked, and
    // the first drag is undone only where the other conditions hold.
    const Case cases[] = {
        { "reset, agreed", 1, 0, 9, false, false, false, { 1 }, 1, 0, 0 },
        { "reset, declined", 1, 0, 9, false, false, false, { 2 }, 1, 2, 1 },
        { "the system printer", 1, 0, kChooserPrinterType, false, false, false, {}, 0, 2, 1 },
        { "another tool", 1, 0, 9, true, false, false, {}, 0, 2, 1 },
        { "removed after printing", 1, 1, 9, false, false, false, {}, 0, 2, 0 },
        { "removed, another tool", 0, 1, 9, true, false, false, {}, 0, 2, 1 },
        { "a preview", 1, 1, 9, false, true, false, {}, 0, 2, 1 },
        { "a print that was not made", 1, 1, 9, false, false, true, {}, 0, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        getMyPreviewPrefs()->clearTemplateAfterPrinting = c.clearAfter;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = c.autoRemove;
        gPrinterType = c.printerType;
        // Kept so that the real folder can be put back right after the print, before the jobs are
        // read.
        const SInt32 spoolerFolder = getMyPrintServerPrefs()->spoolerDirID;
        if (c.spoolerLost)
            getMyPrintServerPrefs()->spoolerDirID = 0x7FFF0000; // no such folder
        TWindow* shiftZoom = c.otherTool ? Floating("shzo") : nullptr;
        page->fCurrentPage = 2;
        page->fFirstDragDone = 1;
        DropPictureOnThePage();
        vorltest::RecordingAlertPresenter asked;
        for (short answer : c.alertAnswers)
            asked.QueueAnswer(answer);
        int previewsShown = 0;
        // Answers every modal window with ok, and counts those that hold a TOffscreenPicture under
        // "view": the bool adds 1 or 0.
        SetModalResponder([&previewsShown](TWindow* shown) -> IDType {
            previewsShown += dynamic_cast<TOffscreenPicture*>(shown->FindSubView(MakeOSType("view"))) != nullptr;
            return MakeOSType("ok  ");
        });

        // As the window's commands ask: a preview in the foreground, a print
        // to the spooler.
        window->Print(3, c.preview, false, !c.preview, false);
        // The responder refers to previewsShown, a local of this pass, so it must not outlive the
        // pass.
        SetModalResponder(nullptr);
        getMyPrintServerPrefs()->spoolerDirID = spoolerFolder;

        // The print carries the page as it stands, the picture in its first
        // box and the second empty: one job of it, or the preview shown.
        const bool made = !c.preview && !c.spoolerLost;
        EXPECT_EQ(TakeJobs(c.printerType), made ? std::vector<std::string> { "A.JPG, No File" } : std::vector<std::string> {});
        EXPECT_EQ(previewsShown, c.preview ? 1 : 0);
        // Only alert 1003 is counted, so another alert raised by a print that fails does not
        // disturb the result.
        int resets = 0;
        for (const auto& alert : asked.Alerts())
            resets += alert.alertID == 1003;
        EXPECT_EQ(resets, c.asked);
        EXPECT_EQ(page->fCurrentPage, c.pageAfter);
        EXPECT_EQ(page->fFirstDragDone, c.firstDragAfter);
        if (shiftZoom)
            shiftZoom->Close();
        extras.clear();
    }
}

// The counterpart of mode 3: the one picture shown in mode 1 goes into both boxes of the canvas's
// template, where the page with a single drop leaves the second box as "No File".
TEST_F(DropPagePrintWindowTest, ModesWithoutAPagePrintTheShownPictureInEveryBox)
{
    setMyPrinterType(9);
    TImageFileObject* image = Add("A.JPG", SolidJPEG(64, 48, { 200, 0, 0 }));
    window->DoModeChange(1, true);
    auto* shown = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(shown, nullptr);
    shown->PreviewImage(image, false);
    window->Print(1, false, false, true, false);
    EXPECT_EQ(TakeJobs(9), std::vector<std::string> { "A.JPG, A.JPG" });
}

TEST_F(DropPagePrintWindowTest, ThePrintOffscreenOfModeThreeIsThePagesRender)
{
    setMyPrinterType(9);
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    GWorldPtr own = page->Draw4Printing(false, false);
    GWorldPtr offscreen = window->GetPrintOffscreen(false, false, false);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(offscreen, nullptr);
    Rect a {};
    Rect b {};
    GetPortBounds(own, &a);
    GetPortBounds(offscreen, &b);
    ASSERT_EQ(a.right - a.left, 400); // 4 x 6 inches at 100 dpi
    ASSERT_EQ(a.bottom - a.top, 600);
    ASSERT_EQ(b.right - b.left, 400);
    ASSERT_EQ(b.bottom - b.top, 600);
    int differing = 0;
    // Every third pixel each way gives 134 x 200 = 26,800 samples; one that differs fails the
    // test.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 400; x += 3)
            differing += imagingtest::Pixel(own, x, y) != imagingtest::Pixel(offscreen, x, y);
    EXPECT_EQ(differing, 0);
    // The blue background is on the page.
    EXPECT_EQ(imagingtest::Pixel(offscreen, 100, 100) & 0xFFFFFF, 0x0000FFu);
    // Both renders belong to the caller, so the test disposes of each.
    DisposeGWorld(own);
    DisposeGWorld(offscreen);
}

} // namespace
