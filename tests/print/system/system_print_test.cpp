// The system print path (printer type 8): fitting the page image to the
// paper, the print view that draws it, the preview window's print handler
// with its job-dialog check, its prints onto a CUPS queue whose device is a
// file (or QPrinter's PDF output), its counting and its kept settings.

#include "print/system/TChooserPrint.h"
#include "print/system/TNamedStdPrintHandler.h"

#include "print/PreviewWindowForPrinting.h"
#include "app/ViewClassRegistration.h"
#include "layout/LayoutFile.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintStatistics.h"
#include "printers/PrintingPrefs.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "foundation/AppFolders.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include "app/LayerConnections.h"
#include "print/JobTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/PrivateCupsServer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"
#include "SystemPrintTestSupport.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace systemprinttest;

// Resource type of the saved print record. The settings tests find it under id 128, and in a job
// file also by the name PrintRec.
constexpr ResType kPRNT = 0x50524E54;

// The picture behind both the page sent to the printer and the picture the printed page is
// compared with, so any difference comes from the print path.
std::string Golden()
{
    return std::string(VORL_SOURCE_DIR) + "/tests/fixtures/print/chooser_page_1800x1200.png";
}

// Makes a new world on each call. The fitting tests dispose it themselves, while the drawing test
// hands it to the view and does not.
GWorldPtr SolidWorld(short width, short height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    return WorldOf(picture);
}

// Turns a Rect into left, top, right, bottom, so that one EXPECT_EQ compares and prints all four
// edges. Rect's own initialiser runs top, left, bottom, right: Rect { 0, 0, 4000, 3000 } comes out
// as 0, 0, 3000, 4000.
std::tuple<int, int, int, int> Edges(const Rect& r) { return { r.left, r.top, r.right, r.bottom }; }

// The preview window as the handler sees it: it renders a copy of a picture
// and notes whether the spooler flag was set meanwhile.
class CheckedPictureWindow : public PictureWindow {
public:
    using PictureWindow::PictureWindow;
    // The arguments are checked on each call. saveToFile is expected to be false even when the
    // command is cPrintToFile, because the file is the print's destination and not a way of
    // rendering the page.
    GWorldPtr GetPrintOffscreen(bool saveToFile, bool flag, bool chooser) override
    {
        ++renders;
        // Read here because the flag is expected to be clear again once Print returns, so a check
        // after the call could not show that it had been set.
        flagWhileRendering = isPrintingThroughSpooler != 0;
        EXPECT_FALSE(saveToFile);
        EXPECT_FALSE(flag);
        EXPECT_TRUE(chooser);
        // Drawn, the page's picture counts as printed once the print is made.
        if (TVORLFileHandler* input = shows > 0 ? getCurrentInputHandler() : nullptr)
            input->PostProcessFile(shows);
        return Picture();
    }
    // Counted from 1, as in the file list. Zero skips the input handler, so tests without a file
    // list can use the same window.
    short shows { 0 }; // the image of the sitting the page shows
    int renders { 0 };
    bool flagWhileRendering { false };
};

class SystemPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        cups = &vorltest::IsolatePrinting();
        // The globals are copied before the lines below change them, so that TearDown can put them
        // back for the next test.
        fSaved = { *getMyChooserPrefs(), gPrinterType, gChooserCanvasNumber, gDidSelectedChooser };
        fTemplates = ChooseSystemPrinterOnCanvasThree();
        // A handler that has restored no settings takes this as its resolution. The settings tests
        // rely on it, one with 600 and one after changing it to 360.
        getMyChooserPrefs()->forcedDPI = 600;
        golden = QImage(QString::fromStdString(Golden())).convertToFormat(QImage::Format_RGB32);
        // The fitted edges in ExpectPrintedPicture are literals worked out for this size, so
        // another picture would make them meaningless.
        ASSERT_EQ(golden.size(), QSize(1800, 1200));

        view = dynamic_cast<TChooserPrint*>(DoCreateViews(nullptr, nullptr, 1009));
        // Owned at once, so the view is deleted in TearDown also when an assertion ends the test
        // early.
        ownedView.reset(view);
        ASSERT_NE(view, nullptr);
        // The view takes ownership of the handler, so nothing here deletes it.
        handler = new TNamedStdPrintHandler(view);
        // With no margins the printable page is the whole sheet. The centred positions expected on
        // Letter paper, 5100 by 6600 dots, depend on that.
        handler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
    }

    void TearDown() override
    {
        // The view goes first, and its handler with it, while the preferences and the canvas they
        // were set up with are still in place.
        ownedView.reset();
        setChooserImageTurner(nullptr);
        setChooserCanvas(nullptr);
        ConnectLayers(); // the writers the program runs with
        *getMyChooserPrefs() = fSaved.prefs;
        gPrinterType = fSaved.printerType;
        gChooserCanvasNumber = fSaved.canvasNumber;
        gDidSelectedChooser = fSaved.didSelect;
        fTemplates.reset();
    }

    // Letter at 600 dots per inch on QPrinter's PDF output.
    static TPrintInfo PdfLetter()
    {
        // Only the resolution is set. The paper stays at TPrintInfo's own default, which the
        // printed page shows to be Letter: 8.5 by 11 inches at 600 dots per inch is 5100 by 6600.
        TPrintInfo info;
        info.resolutionH = info.resolutionV = 600;
        return info;
    }

    // Changes only the link held by the current chooser canvas. No file of that name has to exist,
    // which the missing-template test uses.
    void LinkChooserTemplate(const std::string& name)
    {
        jobtest::LinkTemplate(*getChooserCanvas(), name);
    }

    // The page printed into `pdf`: one page, the picture's ink where the
    // fitting puts it and close to `expected` there.
    void ExpectPrintedPicture(const std::string& pdf, const QImage& expected)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on with its next line.
        ASSERT_EQ(vorltest::PdfPageCount(pdf), 1);
        // Rasterised at the printer's resolution, so one pixel of the page is one printer dot and
        // the edges can be compared directly.
        const QImage page = vorltest::RasterisePdfPage(pdf, 600);
        ASSERT_EQ(page.size(), QSize(5100, 6600));
        Rect fitted { 0, 0, 6600, 5100 };
        // The picture is 1800 by 1200 at 300 dots per inch, thus 3600 by 2400 dots at 600. Centred
        // on 5100 by 6600, its left edge is (5100 - 3600) / 2 = 750 and its top (6600 - 2400) / 2
        // = 2100, which puts right at 4350 and bottom at 4500.
        computeAdjustedRect(Rect { 0, 0, 1200, 1800 }, fitted, 300, 300, 600, 600);
        EXPECT_EQ(Edges(fitted), std::make_tuple(750, 2100, 4350, 4500));
        // Qt's PDF keeps the page as a JPEG: its faint ringing next to the
        // picture's edges is no ink.
        const QRect ink = vorltest::InkBounds(page, 240);
        EXPECT_NEAR(ink.left(), fitted.left, 1);
        EXPECT_NEAR(ink.top(), fitted.top, 1);
        // QRect's right and bottom name the last pixel inside, while a Rect's name the first one
        // outside, hence the added 1.
        EXPECT_NEAR(ink.right() + 1, fitted.right, 1);
        EXPECT_NEAR(ink.bottom() + 1, fitted.bottom, 1);
        const QRect area(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
        // The edges alone would also pass for a picture printed the wrong way round. Comparing the
        // content catches that, with room left for the loss of the JPEG.
        EXPECT_GE(vorltest::PsnrAgainst(page, area, expected), 35.0);
    }

    // Filled by position in SetUp, so the order of these fields must stay the same as the order of
    // the values there.
    struct {
        tChooserPreferences prefs;
        short printerType;
        SInt16 canvasNumber;
        UInt8 didSelect;
    } fSaved {};
    // Tests that need a template of their own write it into this scope's Path().
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    vorltest::PrivateCupsServer* cups { nullptr };
    // Takes the alerts of the whole test. The job-dialog test makes another presenter for each
    // case, so that its alert counts start from zero.
    vorltest::RecordingAlertPresenter alerts;
    QImage golden;
    std::unique_ptr<TView> ownedView; // owns the handler
    // The same object as ownedView, kept under its real type. It must not be deleted through this
    // pointer.
    TChooserPrint* view { nullptr };
    TNamedStdPrintHandler* handler { nullptr };
};

// ---- Fitting --------------------------------------------------------------------------------

TEST(ChooserFitting, ImagesAreScaledToPrinterDotsAndFitted)
{
    struct Case {
        const char* what;
        short imageW, imageH, imageRes, printerRes, pageW, pageH;
        bool match;
        std::tuple<int, int, int, int> expected; // left, top, right, bottom
        // Whether a new, turned world is expected back instead of the image passed in.
        bool turned;
    };
    // Sizes are first converted to printer dots, then shrunk to the page if needed, then centred.
    // 1800 by 1200 at 300 becomes 3600 by 2400 at 600; too wide for 3000, it shrinks to 3000 by
    // 2000 and starts at (4000 - 2000) / 2 = 1000. Turned, it is 2400 by 3600, fits unscaled and
    // starts at 300, 200. When both sides are too large the tighter one decides: 4000 by 6000
    // becomes 2666 by 4000. The centring halves in whole dots, so a gap of one dot gives an offset
    // of 0 and a gap of two gives 1.
    const Case cases[] = {
        { "wider than the page", 1800, 1200, 300, 600, 3000, 4000, false, { 0, 1000, 3000, 3000 }, false },
        { "turned to the page", 1800, 1200, 300, 600, 3000, 4000, true, { 300, 200, 2700, 3800 }, true },
        { "as large as the page", 1500, 2000, 300, 600, 3000, 4000, false, { 0, 0, 3000, 4000 }, false },
        { "one dot smaller", 2999, 3999, 600, 600, 3000, 4000, false, { 0, 0, 2999, 3999 }, false },
        { "two dots smaller is centred", 2998, 3998, 600, 600, 3000, 4000, false, { 1, 1, 2999, 3999 }, false },
        { "taller only", 1000, 3000, 300, 600, 3000, 4000, false, { 833, 0, 2166, 4000 }, false },
        { "both, height fits", 2000, 3000, 300, 600, 3000, 4000, false, { 167, 0, 2833, 4000 }, false },
        { "both, width fits", 4000, 4000, 300, 600, 3000, 4000, false, { 0, 500, 3000, 3500 }, false },
        { "same orientation is not turned", 1200, 1800, 300, 600, 3000, 4000, true, { 300, 200, 2700, 3800 }, false },
    };
    for (const Case& c : cases) {
        GWorldPtr image = SolidWorld(c.imageW, c.imageH);
        // Page height comes before width because a Rect is top, left, bottom, right. The call
        // overwrites this page rectangle with the place of the image on it.
        Rect page { 0, 0, c.pageH, c.pageW };
        GWorldPtr drawn = rescaleImageForChooserPrinting(image, c.imageRes, page, c.printerRes, c.match);
        EXPECT_EQ(Edges(page), c.expected) << c.what;
        // A different pointer is the sign of a turn: an image that needs none comes back as the
        // very world that was passed in.
        EXPECT_EQ(drawn != image, c.turned) << c.what;
        if (drawn != image) {
            Rect bounds {};
            GetPortBounds(drawn, &bounds);
            // A quarter turn swaps the sides, so an 1800 by 1200 image must come back as 1200 by
            // 1800.
            EXPECT_EQ(Edges(bounds), std::make_tuple(0, 0, int(c.imageH), int(c.imageW))) << c.what;
            // The turned world is an extra one beside the source, which the call leaves alive, so
            // both are disposed.
            DisposeGWorld(drawn);
        }
        DisposeGWorld(image);
    }
    Rect page { 0, 0, 4000, 3000 };
    // Without an image there is nothing to turn or fit, and the result is null even though a match
    // of the orientation is asked for.
    EXPECT_EQ(rescaleImageForChooserPrinting(nullptr, 300, page, 600, true), nullptr);
}

TEST(ChooserFitting, AFailedTurnPrintsTheUnturnedImage)
{
    // A turner that fails on each call. The image would otherwise be turned, since it is wide and
    // the page is tall.
    setChooserImageTurner([](short, GWorldPtr, GWorldPtr) { return false; });
    GWorldPtr image = SolidWorld(1800, 1200);
    Rect page { 0, 0, 4000, 3000 };
    vorltest::StderrCapture log;
    GWorldPtr drawn = rescaleImageForChooserPrinting(image, 300, page, 600, true);
    EXPECT_EQ(drawn, image) << "not the new, empty world";
    // Turned, the image would have filled 300, 200, 2700, 3800. The rectangle must belong to the
    // image that is really returned, or the print would be distorted.
    EXPECT_EQ(Edges(page), std::make_tuple(0, 1000, 3000, 3000)) << "the rectangle of the unturned image";
    EXPECT_NE(log.Text().find("rescaleImageForChooserPrinting=> rotateImage90Degrees FAILED"), std::string::npos);
    // This test does not use the fixture, so no TearDown takes the failing turner out again.
    setChooserImageTurner(nullptr);
    DisposeGWorld(image);
}

// ---- The print view ---------------------------------------------------------------------------

TEST_F(SystemPrintTest, DrawUsesTheChooserCanvasResolutionOnlyForTheSystemPrinter)
{
    handler->SetPrintInfo(PdfLetter());
    struct Case {
        short printerType;
        int side; // dots of a 142-pixel square
    };
    // The port is drawn at 600 dots per inch. For the system printer the canvas's 300 applies, and
    // 142 pixels become 142 * 600 / 300 = 284 dots. For type 9 the square comes out at 600 dots,
    // which is one inch and so means 142 pixels per inch.
    for (const Case& c : { Case { 9, 600 }, Case { kChooserPrinterType, 284 } }) {
        gPrinterType = c.printerType;
        // This Rect and the CLongRect_AC given to Draw are the same area, 3000 wide and 4000 high.
        // The first lists top and left before bottom and right, the second goes left, top, right,
        // bottom.
        const Rect pageBounds { 0, 0, 4000, 3000 };
        GrafPtr port = nullptr;
        ASSERT_EQ(QDNewPort(&port, QDPortKind::printer, &pageBounds), noErr);
        SetPort(port);
        EraseRect(&pageBounds);
        // A new world is needed in each round, because drawing makes the view let go of it.
        view->SetOffScreen(SolidWorld(142, 142));
        view->Draw(CLongRect_AC(0, 0, 3000, 4000));
        EXPECT_EQ(view->GetOffScreen(), nullptr) << "the view lets go of the image once drawn";
        const QRect ink = vorltest::InkBounds(QDPortToQImage(port));
        EXPECT_EQ(ink.width(), c.side) << c.printerType;
        EXPECT_EQ(ink.height(), c.side) << c.printerType;
        // Centred across the page: (3000 - 600) / 2 = 1200 for type 9 and (3000 - 284) / 2 = 1358
        // for the system printer.
        EXPECT_EQ(ink.left(), (3000 - c.side) / 2) << c.printerType;

        // Wiped first, so that ink found afterwards could only come from the second draw.
        EraseRect(&pageBounds);
        view->Draw(CLongRect_AC(0, 0, 3000, 4000));
        EXPECT_TRUE(vorltest::InkBounds(QDPortToQImage(port)).isEmpty()) << "a second draw prints nothing";
        DisposeGWorld(port);
    }
}

// ---- The job-dialog check -----------------------------------------------------------------------

TEST_F(SystemPrintTest, JobDialogIsReachedOnlyByATemplateThatFitsThePaper)
{
    handler->SetPrintInfo(PdfLetter());
    // Width and height in points, 72 to the inch: 720 by 864 is 10 by 12 inches, too large for
    // Letter either way round. 792 by 612 is 11 by 8.5 inches, which fits once it is turned.
    WriteTemplate(fTemplates->Path() + "/Ten", 720, 864);
    WriteTemplate(fTemplates->Path() + "/Wide", 792, 612);
    struct Case {
        const char* what;
        const char* templateName;
        bool matchOrientation;
        // One answer for each alert expected: 1 goes on to the dialog, 2 stops. An empty list
        // means that no alert may appear.
        std::vector<short> alertAnswers; // alert 1008
        bool dialog;
    };
    const Case cases[] = {
        { "4 x 6 inches", "Four", false, {}, true },
        { "10 x 12 inches, cancelled", "Ten", false, { 2 }, false },
        { "10 x 12 inches, printed anyway", "Ten", false, { 1 }, true },
        { "11 x 8.5 inches across the paper", "Wide", false, { 2 }, false },
        { "11 x 8.5 inches turned to the paper", "Wide", true, {}, true },
    };
    for (const Case& c : cases) {
        vorltest::RecordingAlertPresenter shown;
        for (short answer : c.alertAnswers)
            shown.QueueAnswer(answer);
        vorltest::PrintDialogResponder responder;
        // Queued for each case, also where no dialog should open. PoseJobDialog can therefore fail
        // only through the check before the dialog, and the number of dialogs shows whether it was
        // reached.
        responder.AnswerAccept();
        getMyChooserPrefs()->doMatchOrientaion = c.matchOrientation;
        LinkChooserTemplate(c.templateName);
        EXPECT_EQ(handler->PoseJobDialog(), c.dialog) << c.what;
        EXPECT_EQ(responder.Dialogs().size(), c.dialog ? 1u : 0u) << c.what;
        EXPECT_EQ(shown.Alerts().size(), c.alertAnswers.size()) << c.what;
        if (!shown.Alerts().empty()) {
            EXPECT_EQ(shown.Alerts()[0].alertID, 1008) << c.what;
        }
        if (c.dialog) {
            // The dialog has to start from the handler's print info, whose resolution is the 600
            // of PdfLetter.
            EXPECT_EQ(responder.Dialogs()[0].resolution, 600) << c.what;
        }
    }
}

TEST_F(SystemPrintTest, AMissingTemplateStopsTheJobDialogAndThePrintCommands)
{
    handler->SetPrintInfo(PdfLetter());
    LinkChooserTemplate("Gone");
    // No answer is queued yet, since neither PoseJobDialog nor the two print commands may get as
    // far as a dialog.
    vorltest::PrintDialogResponder responder;
    EXPECT_FALSE(handler->PoseJobDialog());
    EXPECT_TRUE(responder.Dialogs().empty());
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "The template file could not be found." });

    EXPECT_FALSE(handler->DoPrintCommand(cPrintOne));
    EXPECT_FALSE(handler->DoPrintCommand(cPrint));
    responder.AnswerCancel();
    // The command returns true although its dialog is cancelled.
    EXPECT_TRUE(handler->DoPrintCommand(cPageSetup)) << "page setup needs no template";
    // The count covers the whole test, so a single dialog also proves that the refused print
    // commands opened none.
    EXPECT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::pageSetup);
}

// ---- Printing ---------------------------------------------------------------------------------

TEST_F(SystemPrintTest, PrintOneSendsTheFittedPageToTheQueueWithoutCounting)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler (" << cups->Why() << "); PrintedPageOnPdfOutput checks the same page";
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    handler->SetDefaultPrintInfo();
    // Stops the test unless the default is the private queue, so that no page goes to another
    // printer.
    ASSERT_EQ(handler->GetPrintInfo().printerName, cups->Queue());
    vorltest::PrintDialogResponder responder;
    // The jobs are counted from here on, because the queue may already hold some from earlier
    // tests.
    const std::size_t before = cups->JobTitles().size();

    ASSERT_TRUE(handler->PrintOne(WorldOf(golden)));
    // The output file is complete only when the job is, so the wait must come before the page is
    // read.
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 1));
    EXPECT_TRUE(responder.Dialogs().empty()) << "no dialog";
    const std::vector<std::string> titles = cups->JobTitles();
    ASSERT_EQ(titles.size(), before + 1);
    EXPECT_EQ(titles.back(), "Vorl-2000 Composite Page");
    ExpectPrintedPicture(cups->OutputPath(), golden);

    getMyChooserPrefs()->mirror = 1;
    ASSERT_TRUE(handler->PrintOne(WorldOf(golden)));
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 2));
    // A mirrored page keeps the same edges, as the picture is centred. Only the comparison with
    // the flipped picture tells the two prints apart.
    ExpectPrintedPicture(cups->OutputPath(), golden.mirrored(true, false));

    EXPECT_TRUE(Counted().empty()) << "PrintOne counts nothing";
    EXPECT_FALSE(handler->PrintOne(nullptr)) << "no page, no blank sheet";
    EXPECT_EQ(cups->JobTitles().size(), before + 2);
}

TEST_F(SystemPrintTest, PrintedPageOnPdfOutput)
{
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    handler->SetPrintInfo(PdfLetter());
    CheckedPictureWindow preview(golden);
    handler->SetImageWindow(&preview);
    // Set again because giving the handler an image window makes it read the settings file, which
    // could replace the print info set before.
    handler->SetPrintInfo(PdfLetter());
    vorltest::PrintDialogResponder responder;
    const std::string pdf = vorltest::TestRoot() + "/page.pdf";
    responder.AnswerFile(pdf);
    ASSERT_TRUE(handler->Print(cPrintToFile));
    // Set while the page is rendered and clear afterwards: a flag left on would make later
    // rendering look like part of a print.
    EXPECT_TRUE(preview.flagWhileRendering);
    EXPECT_FALSE(isPrintingThroughSpooler);
    ExpectPrintedPicture(pdf, golden);
}

TEST_F(SystemPrintTest, PrintWithTheJobDialogPrintsCountsAndRemembersTheDialog)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler (" << cups->Why() << "); PrintedPageOnPdfOutput checks the page";
    CheckedPictureWindow preview(golden);
    handler->SetImageWindow(&preview);
    // Comes after SetImageWindow, which may load kept settings, so that the print starts from the
    // default queue.
    handler->SetDefaultPrintInfo();
    vorltest::PrintDialogResponder responder;
    const std::size_t before = cups->JobTitles().size();
    // The input handler records the printed image: a marked image that the
    // print took is unmarked once the print went out.
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    // Unmarking is the one follow-up left on. With saving, deleting and removing off, the image
    // stays in the list and its mark can be checked after the print.
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    getMyPrintingPrefs()->autoSaveAfterPrinting = 0;
    getMyPrintingPrefs()->autoDeleteAfterPrinting = 0;
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 0;
    imagelisttest::NamedImagesHandler input;
    imagelisttest::CurrentHandlerScope scope(input);
    const std::string imagePath = vorltest::TestRoot() + "/IMG_0001.jpg";
    // The file only gives the list an entry. The printed page is drawn from the golden picture and
    // not from these two bytes.
    vorltest::WriteFileBytes(imagePath, { 0xFF, 0xD8 });
    FSSpec imageFile {};
    ASSERT_EQ(PathToFSSpec(imagePath, &imageFile), noErr);
    input.AddFileToList(imageFile);
    // Fetches the image from the list on each use, so no pointer is kept across the prints.
    const auto printedImage = [&] { return input.GetFileList()->GetImage(1); };
    printedImage()->MarkImage(true);
    // Matches the index used by printedImage, so rendering the page reports the marked image as
    // printed.
    preview.shows = 1;

    // The cancelled print comes first. The single record expected after the second print then
    // proves that this one added none.
    responder.AnswerCancel();
    EXPECT_FALSE(handler->Print(cPrint));
    EXPECT_TRUE(Counted().empty());
    EXPECT_FALSE(gDidSelectedChooser);
    EXPECT_TRUE(printedImage()->IsImageMarked());
    EXPECT_EQ(view->GetOffScreen(), nullptr) << "the undrawn page is let go";

    responder.AnswerAccept(cups->Queue(), "Letter");
    ASSERT_TRUE(handler->DoPrintCommand(cPrint));
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 1));
    EXPECT_EQ(responder.Dialogs().size(), 2u);
    // One record for the one accepted print. Its last two numbers are the printer type, 8, and the
    // canvas, 3.
    EXPECT_EQ(Counted(), (std::vector<std::vector<short>> { { 1, 1, 8, 3 } }));
    EXPECT_TRUE(gDidSelectedChooser);
    EXPECT_FALSE(printedImage()->IsImageMarked()) << "SavePrintedFiles(false) ran";
    *getMyPrintingPrefs() = savedPrinting;
    if (vorltest::HavePdfTools())
        ExpectPrintedPicture(cups->OutputPath(), golden);

    // A window without a picture has no page to give. The print must fail before it reaches the
    // queue or the statistics, so both counts stay as they were.
    CheckedPictureWindow empty { QImage() };
    handler->SetImageWindow(&empty);
    EXPECT_FALSE(handler->Print(cPrintOne)) << "no page";
    EXPECT_EQ(Counted().size(), 1u);
    EXPECT_EQ(cups->JobTitles().size(), before + 1);
}

TEST_F(SystemPrintTest, TheDesktopPrinterScriptRunsAfterEachSuccessfulPrint)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups->Why();
    TApplication app;
    const std::string folder = vorltest::TestRoot() + "/VORL SCRIPTS FOLDER";
    fs::create_directories(folder);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folder, &vRefNum, &dirID);
    // The folder is named by its directory ID with an empty name, and the script is found inside
    // it.
    gScriptFolder = FSSpec { vRefNum, dirID, {} };
    const std::string script = folder + "/toggleChooserScript";
    // Each run adds one line to a file beside the script, so the number of lines is the number of
    // runs. Taking the folder from $0 makes this independent of the working directory.
    std::ofstream(script) << "#!/bin/sh\necho toggled >> \"$(dirname \"$0\")/toggled\"\n";
    ::chmod(script.c_str(), 0700);
    // Pending events are handled before the file is read. If the script has never run there is no
    // file, the first getline fails and the result is 0.
    const auto runs = [&] {
        QCoreApplication::processEvents();
        std::ifstream in(folder + "/toggled");
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    };
    getMyChooserPrefs()->doToggleChooserPrinters = 1;
    CheckedPictureWindow preview(golden);
    handler->SetImageWindow(&preview);
    handler->SetDefaultPrintInfo();
    const std::size_t before = cups->JobTitles().size();

    EXPECT_TRUE(handler->Print(cPrintOne));
    EXPECT_TRUE(handler->Print(cPrintOne));
    EXPECT_EQ(runs(), 2);
    vorltest::PrintDialogResponder responder;
    responder.AnswerCancel();
    EXPECT_FALSE(handler->Print(cPrint));
    EXPECT_EQ(runs(), 2) << "a cancelled print switches nothing";

    ::chmod(script.c_str(), 0777);
    // The print itself still succeeds. Only the script is left out.
    EXPECT_TRUE(handler->Print(cPrintOne));
    EXPECT_EQ(runs(), 2) << "a world-writable script is refused";
    // Two prints before the cancelled one and one after it make three jobs. The cancelled print
    // sends none.
    EXPECT_TRUE(cups->WaitForCompletedJobs(before + 3));
    // Points the global away from this test's folder, so that later prints do not find the script.
    gScriptFolder = FSSpec { -9999, -9999, {} };
}

// ---- Settings ---------------------------------------------------------------------------------------

TEST_F(SystemPrintTest, SettingsComeBackFromTheSettingsFile)
{
    TPrintInfo info = PdfLetter();
    info.printerName = "Lab Printer";
    info.paperKey = "A4";
    // A4 paper, 595.28 by 841.89 points, in hundredths of a point.
    info.paperWidth = 59528;
    info.paperHeight = 84189;
    info.orientation = 1;
    info.resolutionH = info.resolutionV = 300;
    info.copies = 2;
    handler->SetPrintInfo(info);
    // Without a file the record goes into the settings file, from which the second handler reads
    // it below.
    handler->SavePrintInfo(nullptr, true);

    TChooserPrint other;
    // Owned by its view, like the fixture's handler, and therefore not deleted here.
    auto* restored = new TNamedStdPrintHandler(&other);
    EXPECT_EQ(restored->GetPrintInfo().resolutionV, 600) << "forcedDPI before restoring";
    CheckedPictureWindow preview(golden);
    // This call does the restoring. Until then the new handler has nothing but its defaults, as
    // the check above shows.
    restored->SetImageWindow(&preview);
    EXPECT_EQ(restored->GetPrintInfo(), info);
}

TEST_F(SystemPrintTest, ADamagedSettingsFileIsLoggedAndTheDefaultsStay)
{
    std::unique_ptr<TFile> settings(GetChooserPrinterPrefFile());
    ASSERT_TRUE(settings->IsSpecified());
    // Writes a good record first, so that there is one to damage.
    handler->SavePrintInfo(nullptr, true);
    ASSERT_EQ(settings->OpenRsrcFork(fsRdWrPerm), noErr);
    Handle record = Get1Resource(kPRNT, 128);
    ASSERT_NE(record, nullptr);
    // Cut to three bytes, too short to be read back as print info.
    SetHandleSize(record, 3);
    // Marks the resource as changed. Without this, closing the fork would not write the shortened
    // record and the file would stay intact.
    ChangedResource(record);
    settings->CloseRsrcFork();

    // Differs from the 600 used so far, so the values at the end can only be the new handler's
    // defaults and not the record saved above.
    getMyChooserPrefs()->forcedDPI = 360;
    TChooserPrint other;
    auto* restored = new TNamedStdPrintHandler(&other);
    vorltest::StderrCapture log;
    CheckedPictureWindow preview(golden);
    restored->SetImageWindow(&preview);
    EXPECT_NE(log.Text().find("an error occured restoring print info"), std::string::npos);
    EXPECT_EQ(restored->GetPrintInfo().resolutionV, 360);
    EXPECT_EQ(restored->GetPrintInfo().resolutionH, 360);
}

TEST_F(SystemPrintTest, TheRecordGoesIntoAJobFilesResourceFork)
{
    const std::string path = vorltest::TestRoot() + "/page.pjob";
    std::ofstream(path) << "job";
    TFile job;
    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    job.Specify(fileSpec);
    handler->SetPrintInfo(PdfLetter());
    handler->SavePrintInfo(&job);

    ASSERT_EQ(job.OpenRsrcFork(fsRdPerm), noErr);
    Handle named = GetNamedResource(kPRNT, CStr255_AC("PrintRec"));
    ASSERT_NE(named, nullptr);
    // The same resource gives the same handle whether asked for by name or by id, so this proves
    // that there is one record carrying both.
    EXPECT_EQ(named, Get1Resource(kPRNT, 128));
    TPrintInfo read;
    // The handle belongs to the open resource file, so it has to be read before the fork is
    // closed.
    EXPECT_TRUE(TPrintInfo::FromBytes(*named, std::size_t(GetHandleSize(named)), read));
    EXPECT_EQ(read, PdfLetter());
    job.CloseRsrcFork();

    // Never specified, so it has no place on disk to write to. The failure is expected in the log.
    TFile nowhere;
    vorltest::StderrCapture log;
    handler->SavePrintInfo(&nowhere);
    EXPECT_NE(log.Text().find("Could Not Save Print Info Record to Job File"), std::string::npos);
}

} // namespace
