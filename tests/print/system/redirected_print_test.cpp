// The print commands of a window handed to another view's print handler,
// the order summary's print handler that closes its printing window, and the
// print request's hand-over of a system-printer canvas to the preview window.

#include "print/system/TRedirectedPrintHandler.h"

#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "prefs/CurrentPrinter.h"
#include "printers/ChooserPrefs.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "framework/View.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/PrivateCupsServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window that notes the commands that reach its own DoMenuCommand.
class CommandWindow : public TWindow {
public:
    // The base class is not called, so a command that gets here is noted and goes no further.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<CommandNumber> commands;
};

// A view's print handler that notes the commands it is given and handles
// them or not.
class NotingPrintHandler : public TStdPrintHandler {
public:
    // Made without a document; the view passed in takes ownership, so tests hold the handler by a
    // bare pointer.
    explicit NotingPrintHandler(TView* view)
        : TStdPrintHandler(nullptr, view)
    {
    }
    // The answer tells the caller whether the command is done with. False makes the redirecting
    // handler pass it on to the window, which the last case of the table below uses.
    bool DoPrintCommand(CommandNumber command) override
    {
        commands.push_back(command);
        return handles;
    }
    std::vector<CommandNumber> commands;
    bool handles { true };
};

// What the print request saves and changes of the current printer.
struct PrinterState {
    // The constructor takes the current values and the destructor puts them back, so they are
    // restored even when a fatal assertion leaves the test early. An object of this type must be
    // made before the test changes anything.
    PrinterState()
        : printerType(getMyPrinterType())
        , canvas(getCurrentCanvas())
        , canvasNumber(getCurrentCanvasNumber())
        , chooserNumber(gChooserCanvasNumber)
        , didSelect(gDidSelectedChooser)
        , prefs(*getMyChooserPrefs())
    {
    }
    ~PrinterState()
    {
        setMyPrinterType(printerType);
        SetCurrentCanvas(canvas);
        setCurrentCanvasNumber(canvasNumber);
        gChooserCanvasNumber = chooserNumber;
        gDidSelectedChooser = didSelect;
        *getMyChooserPrefs() = prefs;
        // The chooser canvas is not among the saved values; it is cleared, so that no canvas of
        // one test is found by the next.
        setChooserCanvas(nullptr);
    }
    short printerType;
    tNewCanvasSizesVersion14* canvas;
    short canvasNumber;
    SInt16 chooserNumber;
    UInt8 didSelect;
    tChooserPreferences prefs;
};

// A window with the redirecting handler stands beside a separate view with a noting handler. A
// command sent to the window ends in one of the two `commands` lists, or in both if the view
// declines it.
class RedirectedPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        vorltest::IsolatePrinting(); // before a print handler asks for a printer
        RegisterMacAppClasses();
        canvas.useCanvas = 1;
        // Besides making the canvas usable, the 300 serves as a mark: the tests recognise this
        // canvas by it after it has become the chooser canvas.
        canvas.templateInfo.dpi = 300;
        SetCurrentCanvas(&canvas);
        window = new CommandWindow;
        window->SetIdentifier(MakeOSType("prev"));
        printView = std::make_unique<TView>();
        viewHandler = new NotingPrintHandler(printView.get()); // the view owns it
        redirected = new TRedirectedPrintHandler(window);     // the window owns it
        // Commands for the view are sent to this target. The pointer is borrowed, so the view must
        // live as long as the window's handler.
        redirected->SetViewToPrint(printView.get());
    }

    void TearDown() override
    {
        // The window closes before the view is destroyed, because its handler still points at that
        // view.
        window->Close();
        printView.reset();
    }

    // Declared first, so it is built before SetUp changes the printer and the canvas, and thus
    // holds the values from before the test.
    PrinterState saved;
    tNewCanvasSizesVersion14 canvas {};
    CommandWindow* window { nullptr };
    std::unique_ptr<TView> printView;
    NotingPrintHandler* viewHandler { nullptr };
    TRedirectedPrintHandler* redirected { nullptr };
};

TEST_F(RedirectedPrintTest, CommandsGoToThePrintViewOrThePreviewWindow)
{
    struct Case {
        const char* what;
        CommandNumber command;
        bool didSelect;
        short printerType;
        bool viewHandles;
        std::vector<CommandNumber> toView, toWindow;
    };
    // On printer type 8 the print commands go to the view; on type 3 they go to the window. Before
    // a first dialog print, 177 is turned into 178 on either path, as in the first and fifth
    // cases. Page setup, 176, goes to the view even on type 3.
    const Case cases[] = {
        { "the first print of a run shows the dialog", 177, false, 8, true, { 178 }, {} },
        { "after a dialog print 177 prints at once", 177, true, 8, true, { 177 }, {} },
        { "178 on the system printer", 178, false, 8, true, { 178 }, {} },
        { "178 on a photo printer is the window's print", 178, true, 3, true, {}, { 178 } },
        { "a first 177 on a photo printer too", 177, false, 3, true, {}, { 178 } },
        { "page setup goes to the view", 176, false, 3, true, { 176 }, {} },
        { "a command the view declines passes on", 178, false, 8, false, { 178 }, { 178 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gDidSelectedChooser = c.didSelect;
        setMyPrinterType(c.printerType);
        viewHandler->handles = c.viewHandles;
        viewHandler->commands.clear();
        window->commands.clear();
        // Cleared before each command so that the 300 dpi found afterwards must have been copied
        // by this command and not left from the previous case.
        setChooserCanvas(nullptr);
        // The command enters at the window, as a menu choice would, and meets the redirecting
        // handler before the window's own DoMenuCommand.
        window->HandleMenuCommand(c.command);
        EXPECT_EQ(viewHandler->commands, c.toView);
        EXPECT_EQ(window->commands, c.toWindow);
        EXPECT_EQ(getChooserCanvas()->templateInfo.dpi, 300) << "the current canvas is the chooser canvas";
    }
}

TEST_F(RedirectedPrintTest, WithoutACurrentCanvasNothingPrints)
{
    vorltest::RecordingAlertPresenter alerts;
    // The chooser canvas is filled first, so the zeros checked below prove that the command
    // cleared it and that it was not merely empty from the start.
    setChooserCanvas(&canvas);
    SetCurrentCanvas(nullptr);
    setMyPrinterType(kChooserPrinterType);
    // With this printer type and an earlier dialog print the command would otherwise reach the
    // view, so the missing canvas is what stops it.
    gDidSelectedChooser = 1;
    redirected->DoMenuCommand(cPrint);
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string> { "TRedirectedPrintHandler::DoMenuCommand: Nil getCurrentCanvas Ptr!" });
    EXPECT_EQ(getChooserCanvas()->templateInfo.dpi, 0) << "the chooser canvas is cleared";
    EXPECT_EQ(getChooserCanvas()->useCanvas, 0);
    // The command is dropped altogether: it is not passed on to the window either, as a declined
    // one would be.
    EXPECT_TRUE(viewHandler->commands.empty());
    EXPECT_TRUE(window->commands.empty());
}

// ---- The order summary's handler ----------------------------------------------------------------

TEST(OrderSummaryPrintHandler, PrintsItsViewThenClosesThePrintingWindow)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    vorltest::IsolatePrinting(); // before the first printer is asked for
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    // The handler closes the printing window after the print, but that window need not be open.
    // The second pass shows that printing works the same without it.
    for (const bool printingWindowOpen : { true, false }) {
        SCOPED_TRACE(printingWindowOpen ? "with 'pwdw'" : "without 'pwdw'");
        TWindow* printing = nullptr;
        if (printingWindowOpen) {
            printing = new TWindow(WindowKind::floating);
            printing->SetIdentifier(kPrintingWindowIdentifier);
            printing->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
            printing->Open();
        }
        // View, handler and responder are made anew in each pass. The view owns the handler and
        // outlives the print.
        auto orderView = std::make_unique<TView>();
        orderView->SetFrame(CLongRect_AC(0, 0, 200, 100), false);
        auto* handler = new TMyStdPrintHandler(orderView.get());
        TPrintInfo info;
        info.resolutionH = info.resolutionV = 300;
        handler->SetPrintInfo(info);
        vorltest::PrintDialogResponder responder;
        const std::string pdf = vorltest::TestRoot() + "/order.pdf";
        responder.AnswerFile(pdf);
        EXPECT_TRUE(handler->Print(cPrintToFile));
        EXPECT_EQ(vorltest::PdfPageCount(pdf), 1);
        // The window is looked up by its identifier because `printing` may no longer be a valid
        // pointer once the handler has closed it.
        EXPECT_EQ(FindWindowWithIdentifier(kPrintingWindowIdentifier), nullptr);
    }
}

TEST(OrderSummaryPrintHandler, PrintsOnTheQueueAtOnce)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    vorltest::PrivateCupsServer& cups = vorltest::IsolatePrinting();
    if (!cups.Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups.Why();
    auto* printing = new TWindow(WindowKind::floating);
    printing->SetIdentifier(kPrintingWindowIdentifier);
    printing->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
    printing->Open();
    auto orderView = std::make_unique<TView>();
    orderView->SetFrame(CLongRect_AC(0, 0, 200, 100), false);
    auto* handler = new TMyStdPrintHandler(orderView.get());
    handler->SetDefaultPrintInfo();
    // Checked before printing: with another default printer the job would not reach the private
    // queue, and the wait below would have nothing to wait for.
    ASSERT_EQ(handler->GetPrintInfo().printerName, cups.Queue());
    vorltest::PrintDialogResponder responder;
    const std::size_t before = cups.JobTitles().size();
    EXPECT_TRUE(handler->Print(cPrintOne));
    // The wait is for at least this job to complete; the count after it then shows that one print
    // made one job and not two.
    ASSERT_TRUE(cups.WaitForCompletedJobs(before + 1));
    EXPECT_EQ(cups.JobTitles().size(), before + 1);
    EXPECT_TRUE(responder.Dialogs().empty());
    if (vorltest::HavePdfTools()) {
        EXPECT_EQ(vorltest::PdfPageCount(cups.OutputPath()), 1);
    }
    EXPECT_EQ(FindWindowWithIdentifier(kPrintingWindowIdentifier), nullptr);
}

// ---- The print request's hand-over ---------------------------------------------------------------

// The preview window as the print request sees it: it notes each system
// print it is asked for, with the printer and canvas current meanwhile.
class ChooserWindow : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return 1; }
    short GetCurrentImageInOperationsWindow() const override { return 1; }
    const FSSpec& GetTemplateSpec() const override { return fTemplateFile; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }
    // The request puts printer and canvas back before it returns, so their values during the call
    // can be seen only from in here. Returning true reports a successful print.
    bool DoChooserPrint(bool preview, bool saveToFile, long command) override
    {
        calls.push_back({ preview, saveToFile, command, getMyPrinterType(), getCurrentCanvas() });
        return true;
    }
    struct Call {
        bool preview, saveToFile;
        long command;
        short printerType;
        // Kept for comparing addresses; the tests do not read through it.
        const tNewCanvasSizesVersion14* canvas;
    };
    std::vector<Call> calls;

private:
    FSSpec fTemplateFile {};
};

// The source of the preview window is a plain function pointer and cannot carry an object, so the
// window is handed over through this global. Set to null, it stands for a preview window that is
// not open.
ChooserWindow* gChooserWindow = nullptr;
PreviewWindowForPrinting* OpenChooserWindow() { return gChooserWindow; }

TEST(ChooserPrintOfACanvas, CommandFollowsKindPreferencesAndEarlierDialogPrint)
{
    PrinterState saved;
    ChooserWindow preview;
    gChooserWindow = &preview;
    setPreviewWindowForPrintingSource(&OpenChooserWindow);
    // Declared after `preview`, so it is destroyed first: the global stops pointing at the window
    // before the window goes. This also holds when a fatal assertion ends the test in the middle
    // of the table.
    struct Restore {
        ~Restore()
        {
            gChooserWindow = nullptr;
            ConnectLayers();
        }
    } restore;

    struct Case {
        short kind;
        bool printOneAsDefault, didSelect, dialogForPackages;
        long command;
    };
    // For the two canvas kinds the command is 177 only if print one is the default and a dialog
    // print was made before; otherwise it is 178. For a package those two do not matter: 178 if
    // the dialog for packages is wanted, else 177.
    const Case cases[] = {
        { cPrint_Canvas, true, true, false, 177 },
        { cPrint_Canvas, true, false, true, 178 },
        { cPrint_Canvas, false, true, true, 178 },
        { cPrint_CanvasDirect, true, true, false, 177 },
        { cPrint_CanvasDirect, false, false, false, 178 },
        { cPrint_Package, true, true, true, 178 },
        { cPrint_Package, true, true, false, 177 },
        { cPrint_Package, false, false, false, 177 },
    };
    tNewCanvasSizesVersion14 before {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", print one " << c.printOneAsDefault
                                        << ", dialog made " << c.didSelect << ", dialog for packages "
                                        << c.dialogForPackages);
        getMyChooserPrefs()->doUsePrintOneAsDefault = c.printOneAsDefault;
        getMyChooserPrefs()->showPrintJobDialog4Packages = c.dialogForPackages;
        gDidSelectedChooser = c.didSelect;
        // Printer 9, canvas `before` and number 4 differ from what the request brings, so the
        // checks after the call can tell values that were restored from values that were left
        // behind.
        setMyPrinterType(9);
        SetCurrentCanvas(&before);
        setCurrentCanvasNumber(4);
        // Starts at 1 so that the 4 expected at the end must come from the current canvas number
        // set just above. Unlike printer and canvas, this number is not put back after the call.
        gChooserCanvasNumber = 1;
        preview.calls.clear();

        tNewCanvasSizesVersion14 canvas {};
        canvas.useCanvas = 1;
        TGeneralPrintHandler request;
        request.PrintWhat(c.kind, false, false);
        request.SetCanvasToPrint(&canvas, kChooserPrinterType);
        // 0 means the print was handed over; the last part of the test gets -1 when there is no
        // window to hand it to.
        EXPECT_EQ(request.DoChooserPrint4Canvas(), 0);

        // Fatal, because the checks below index the first call.
        ASSERT_EQ(preview.calls.size(), 1u);
        EXPECT_FALSE(preview.calls[0].preview);
        EXPECT_FALSE(preview.calls[0].saveToFile);
        EXPECT_EQ(preview.calls[0].command, c.command);
        EXPECT_EQ(preview.calls[0].printerType, kChooserPrinterType) << "the system printer for the call";
        EXPECT_NE(preview.calls[0].canvas, &before) << "the request's canvas for the call";
        EXPECT_EQ(getMyPrinterType(), 9) << "the printer from before";
        EXPECT_EQ(getCurrentCanvas(), &before) << "the canvas from before";
        EXPECT_EQ(gChooserCanvasNumber, 4);
    }

    // Without the preview window there is no system print path.
    gChooserWindow = nullptr;
    preview.calls.clear();
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, false, false);
    request.SetCanvasToPrint(&before, kChooserPrinterType);
    // The source function is still installed but now answers null, so the request fails without a
    // call to the window object, which still exists.
    EXPECT_EQ(request.DoChooserPrint4Canvas(), -1);
    EXPECT_TRUE(preview.calls.empty());
}

} // namespace
