// Printing the drag-and-drop page from the preview window in mode 3: the
// request gets the page, the page is reset or cleared after a print as the
// preferences say, and the window's print offscreen is the page's render.

#include "prevwin/PreviewWindowFixture.h"
#include "DropPageFixture.h"

#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "prefs/CurrentPrinter.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/WorldHelpers.h"

using namespace prevwintest;

namespace {

using droptest::InchBox;

// What the window's request carried, and what the print answers.
TDropView* gRequestPage = nullptr;
int gRequests = 0;
short gPrintAnswer = 0;

short Spy(TGeneralPrintHandler& request)
{
    ++gRequests;
    gRequestPage = request.GetDragAndDropView();
    return gPrintAnswer;
}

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
        ASSERT_NE(Open(), nullptr);
        SetCurrentCanvas(&fCanvas);
        window->DoModeChange(3, true);
        gRequestPage = nullptr;
        gRequests = 0;
        gPrintAnswer = 0;
        SetPrintRequestSpyForTesting(&Spy);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        PreviewWindowTest::TearDown();
        setMyPrinterType(fSavedPrinterType);
        *getMyPrintingPrefs() = fSavedPrinting;
        SetCurrentCanvas(fSavedCanvas);
        gTemplateFSSpec = fSavedTemplates;
        ResetLayoutRecordClasses();
    }
    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    FSSpec fSavedTemplates {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tNewCanvasSizesVersion14 fCanvas {};
    tPrintingPrefs fSavedPrinting {};
    short fSavedPrinterType { 0 };
};

TEST_F(DropPagePrintWindowTest, ModeThreeHandsTheRequestThePageAndTidiesItAsThePreferencesSay)
{
    TDropView* page = Page();
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* what;
        SInt16 clearAfter, autoRemove;
        short printerType;
        bool otherTool, preview;
        short printAnswer;
        std::vector<short> alertAnswers; // queued for alert 1003
        int asked;                       // alerts 1003 asked
        short pageAfter, firstDragAfter;
    };
    const Case cases[] = {
        { "reset, agreed", 1, 0, 9, false, false, 0, { 1 }, 1, 0, 0 },
        { "reset, declined", 1, 0, 9, false, false, 0, { 2 }, 1, 2, 1 },
        { "the system printer", 1, 0, kChooserPrinterType, false, false, 0, {}, 0, 2, 1 },
        { "another tool", 1, 0, 9, true, false, 0, {}, 0, 2, 1 },
        { "removed after printing", 1, 1, 9, false, false, 0, {}, 0, 2, 0 },
        { "removed, another tool", 0, 1, 9, true, false, 0, {}, 0, 2, 1 },
        { "a preview", 1, 1, 9, false, true, 0, {}, 0, 2, 1 },
        { "a cancelled print", 1, 1, 9, false, false, -1, {}, 0, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        getMyPreviewPrefs()->clearTemplateAfterPrinting = c.clearAfter;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = c.autoRemove;
        gPrinterType = c.printerType;
        gPrintAnswer = c.printAnswer;
        TWindow* shiftZoom = c.otherTool ? Floating("shzo") : nullptr;
        page->fCurrentPage = 2;
        page->fFirstDragDone = 1;
        vorltest::RecordingAlertPresenter asked;
        for (short answer : c.alertAnswers)
            asked.QueueAnswer(answer);
        gRequestPage = nullptr;

        window->Print(3, c.preview, false, true, false);

        EXPECT_EQ(gRequestPage, page);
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

TEST_F(DropPagePrintWindowTest, ModesWithoutAPageHandTheRequestNone)
{
    window->DoModeChange(1, true);
    window->Print(1, false, false, true, false);
    EXPECT_EQ(gRequests, 1);
    EXPECT_EQ(gRequestPage, nullptr);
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
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 400; x += 3)
            differing += imagingtest::Pixel(own, x, y) != imagingtest::Pixel(offscreen, x, y);
    EXPECT_EQ(differing, 0);
    // The blue background is on the page.
    EXPECT_EQ(imagingtest::Pixel(offscreen, 100, 100) & 0xFFFFFF, 0x0000FFu);
    DisposeGWorld(own);
    DisposeGWorld(offscreen);
}

} // namespace
