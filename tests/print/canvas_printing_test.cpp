// Printing one canvas: the outputs that are refused before anything is
// prepared, and the print handed to the processor as a job folder.

#include "print/CanvasPrinting.h"

#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Gives printer types their first canvas in use for the scope's life.
class UsedCanvasScope {
public:
    // List each printer type once. A repeated type would save the 1 that was just set, and the
    // restore, which walks the entries in the same order, would end on that 1 instead of the first
    // value.
    explicit UsedCanvasScope(std::initializer_list<short> types)
    {
        for (short type : types) {
            tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
            fSaved.push_back({ table, table[0].useCanvas });
            table[0].useCanvas = 1;
        }
    }
    // Writes back through the table pointers kept at construction, so the tables have to stay
    // where they are while the scope lives.
    ~UsedCanvasScope()
    {
        for (auto& [table, used] : fSaved)
            table[0].useCanvas = used;
    }

private:
    // One entry per printer type: its canvas table and the useCanvas value that the table's first
    // record had before the scope set it to 1.
    std::vector<std::pair<tNewCanvasSizesVersion14*, UInt8>> fSaved;
};

TEST(PrintOutputSupport, RefusesTheOutputsThatCannotBeMadeAndSaysSo)
{
    // The loop below writes one field in each of these two records on every turn. Whole copies are
    // kept here and put back after the last case.
    const tChooserPreferences savedChooser = *getMyChooserPrefs();
    const tPrintServerPrefs savedServer = *getMyPrintServerPrefs();
    // Types 45, 14 and 0 from the cases are left out on purpose. With 19 in the list, the refusal
    // of its plain print and preview cannot come from a table without a used canvas; it has to
    // come from the missing print handler.
    UsedCanvasScope used({ 4, 8, 9, 19, 22 });

    struct Case {
        const char* what;
        short printerType;
        bool preview, saveToFile, throughSpooler, xml;
        bool supported;
    };
    // The columns are printer type, preview, save to file, through the spooler, XML, and the
    // expected answer. Pairs of rows show what decides: type 45 is refused as a print but accepted
    // as a preview, while 19 is refused as both and accepted once XML job folders are on. XML does
    // not help 45, which has no used canvas to put into a job.
    const Case cases[] = {
        { "a photo printer", 9, false, false, false, false, true },
        { "a photo printer's preview", 9, true, false, false, false, true },
        { "CD output", 22, false, false, false, false, true },
        { "a CD preview", 22, true, false, false, false, true },
        { "flash output", 4, false, false, false, false, true },
        { "the system printer, system path", 8, false, false, false, false, true },
        { "the system printer through the spooler", 8, false, false, true, false, true },
        { "the system printer's preview", 8, true, false, false, false, true },
        { "the system printer saved to a file", 8, false, true, false, false, true },
        { "an XML job folder", 9, false, false, false, true, true },
        { "an XML job folder for a save to file", 9, false, true, false, true, true },
        { "a preview with XML job folders on", 9, true, false, false, true, true },
        { "XML job folders on, a table without a used canvas", 45, false, false, false, true, false },
        { "a table without a used canvas", 45, false, false, false, false, false },
        { "a preview on a table without a used canvas", 45, true, false, false, false, true },
        // The Fuji NC600 has canvases and no print handler: only the
        // processor prints it, from a job folder.
        { "the Fuji NC600", 19, false, false, false, false, false },
        { "the Fuji NC600's preview", 19, true, false, false, false, false },
        { "the Fuji NC600 as an XML job folder", 19, false, false, false, true, true },
        { "no printer chosen", 0, false, false, false, false, false },
        { "the unused printer type", 14, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case, so the alerts read below belong to this call alone and a
        // count of 1 cannot include an earlier refusal.
        vorltest::RecordingAlertPresenter alerts;
        // Both switches are written on every turn, also when they are false, so that no case runs
        // with the setting of the one before it.
        getMyChooserPrefs()->alwaysPrintThroughProcessor = c.throughSpooler;
        getMyPrintServerPrefs()->writeXmlJobFiles = c.xml;
        EXPECT_EQ(CheckPrintOutputSupported(c.printerType, c.preview, c.saveToFile), c.supported);
        const auto shown = alerts.Alerts();
        if (c.supported) {
            EXPECT_TRUE(shown.empty());
        } else {
            // The count is asserted before shown[0] is read: with no alert at all, the next line
            // would index an empty list.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].params[0], "Printer Currently Not Supported!");
        }
    }
    *getMyChooserPrefs() = savedChooser;
    *getMyPrintServerPrefs() = savedServer;
}

} // namespace

// ---- PrintCanvas: one canvas written as a background job ----

#include "RequestTestSupport.h"

#include "layout/CurrentCategory.h"
#include "prefs/Advanced2Prefs.h"
#include "printers/PrintToFilePrefs.h"
#include "print/PrintImageInfo.h"
#include "system/Bundle.h"

#include "prefs/PreviewPrefs.h"

#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "imaging/OffscreenPicture.h"

#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"

#include "files/Folders.h"

#include <optional>

#include <QImage>

using namespace jobtest;

namespace {

class CanvasPrint : public RequestFixture {
protected:
    // Builds a request by hand and calls PrintCanvas directly, where other tests go through Print
    // or PrintForQueue. The answer is PrintCanvas's own: 0 for success, also when pass printing
    // skips the canvas, and -1 for a refusal or failure. The canvas is the fixture's, whatever the
    // printer type.
    short PrintOne(short printerType, short canvasQuantity = 1, short packageQuantity = 1, bool preview = false,
                   bool saveToFile = false)
    {
        setMyPrinterType(printerType); // a canvas request prints on the current printer
        TGeneralPrintHandler request;
        // A preview or a save to file is no background print.
        request.PrintWhat(cPrint_Canvas, !preview && !saveToFile, false);
        request.SetCanvasToPrint(&canvas, printerType);
        request.SetImageNumberToPrint(1);
        request.SetPrintPreview(preview);
        request.SetSaveToFile(saveToFile);
        request.SetCanvasQuantity(canvasQuantity);
        request.SetPackageQuantity(packageQuantity);
        const short result = request.PrintCanvas();
        // Read back after the print because PrintCanvas corrects the quantities in the request
        // itself: a canvas quantity of -5 goes in and 1 comes out.
        fCanvasQuantity = request.GetCanvasQuantity();
        fPackageQuantity = request.getMyPackageQty();
        return result;
    }
    short fCanvasQuantity { 0 };
    short fPackageQuantity { 0 };
};

TEST_F(CanvasPrint, QuantitiesBecomeTheJobsPrintQuantity)
{
    struct Case {
        short canvasQuantity, packageQuantity;
        short printed, canvasAfter, packageAfter;
    };
    // A quantity below 1 counts as 1, so -5 x 7 is printed as 1 x 7 = 7 and the canvas field reads
    // 1 afterwards. The cap works on the product alone: 15 x 20 = 300 becomes 200 copies, but the
    // two fields keep 15 and 20.
    const Case cases[] = {
        { 0, 0, 1, 1, 1 },      // nothing asked: one print, both fields 1
        { 15, 20, 200, 15, 20 }, // the product is held at 200
        { 3, 4, 12, 3, 4 },
        { -5, 7, 7, 1, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvasQuantity << " x " << c.packageQuantity);
        // Empties the job folder so that the single name expected below is this case's job. The
        // print log is not emptied, which is why it is checked after the loop with one line per
        // case.
        ClearJobs();
        ASSERT_EQ(PrintOne(9, c.canvasQuantity, c.packageQuantity), 0);
        EXPECT_EQ(fCanvasQuantity, c.canvasAfter);
        EXPECT_EQ(fPackageQuantity, c.packageAfter);
        const std::vector<std::string> names = Names(jobs);
        ASSERT_EQ(names.size(), 1u);
        const auto job = ReadJob(names[0]);
        ASSERT_TRUE(job.ok) << job.error;
        EXPECT_EQ(job.printQuantity, c.printed);
    }
    EXPECT_TRUE(Messages().empty());
    // The print log records the copies made, which the job holds.
    const std::vector<std::string> logged = LogLines();
    ASSERT_EQ(logged.size(), std::size(cases));
    // The copies are the last tab-separated field of a log line, and the lines stand in the order
    // of the cases, so line i is compared with case i.
    for (std::size_t i = 0; i < logged.size(); ++i)
        EXPECT_EQ(logged[i].substr(logged[i].rfind('\t') + 1), std::to_string(cases[i].printed)) << logged[i];
}

// A quantity typed into the quantity window above what one print makes:
// the job holds 200 copies, and the print log and the sheet total record
// those 200.
TEST_F(CanvasPrint, AQuantityAboveTheCapIsLoggedAsTheCopiesMade)
{
    getMyPrintingPrefs()->showQuantityDialog = 1;
    int asked = 0;
    // Runs for each modal window the print poses. A window with a number field "numb" is counted
    // and gets 500; any window is then closed with OK. The counter shows afterwards that the
    // quantity was asked for once, so the 200 in the job really comes from a typed 500.
    SetModalResponder([&asked](TWindow* window) -> IDType {
        if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("numb")))) {
            ++asked;
            field->SetValue(500, false);
        }
        return MakeOSType("ok  ");
    });
    setMyPrinterType(9);
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, 9);
    request.SetImageNumberToPrint(1);
    EXPECT_EQ(request.Print(), 0);
    SetModalResponder(nullptr);

    EXPECT_EQ(asked, 1);
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto job = ReadJob(names[0]);
    ASSERT_TRUE(job.ok) << job.error;
    // The typed 500 is cut to 200 before the job is written. The log line and the sheet total
    // checked below have to use the cut number too, or they would report 300 sheets that were
    // never made.
    EXPECT_EQ(job.printQuantity, 200);
    const std::vector<std::string> logged = LogLines();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].substr(logged[0].rfind('\t')), "\t200") << logged[0];
    EXPECT_EQ(handler.GetTotalNumberOfSheets(), 200); // what a sheet-total stamp prints
    EXPECT_TRUE(Messages().empty());
}

// The Fuji NC600 has canvases but no print handler: a canvas print on it is
// refused with a message before anything is prepared or logged.
TEST_F(CanvasPrint, APrinterWithoutAHandlerIsRefusedInWords)
{
    // The first record of this table is overwritten with the fixture's canvas for the test and put
    // back on the last line.
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(19);
    const tNewCanvasSizesVersion14 saved = table[0];
    table[0] = canvas;
    setMyPrinterType(19);
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, 19);
    request.SetImageNumberToPrint(1);
    // Goes through Print first and through PrintCanvas further down, because both entries have to
    // refuse: a package item reaches PrintCanvas without passing Print.
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(Messages(), std::vector<std::string> { "Printer Currently Not Supported!" });
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_TRUE(LogLines().empty());
    // Asked of PrintCanvas itself (a package item), the same.
    EXPECT_EQ(PrintOne(19), -1);
    // Messages() still holds the refusal from Print, so 2 means that the second attempt added
    // exactly one message of its own.
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_TRUE(Names(jobs, true, true).empty());
    table[0] = saved;
}

TEST_F(CanvasPrint, SystemPrinterCanvasGoesToTheSpoolerOnlyWhenAskedTo)
{
    // Off: the system print path takes the canvas (through the preview
    // window); no job. With the window closed nothing prints, which the
    // request answers and the operator is told.
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 0;
    EXPECT_EQ(PrintOne(8), -1);
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_EQ(Messages(), std::vector<std::string> { "The system printer prints through the preview window, which is "
                                                     "not open. Nothing was printed." });

    // The same call as above with just this switch changed: the answer turns from -1 to 0 and one
    // job appears, so the switch alone picks the path for printer type 8.
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    EXPECT_EQ(PrintOne(8), 0);
    ASSERT_EQ(Names(jobs).size(), 1u);
    const auto job = ReadJob(Names(jobs)[0], 8);
    EXPECT_TRUE(job.ok) << job.error;
}

TEST_F(CanvasPrint, PassPrintingTestsTheShownImagesNameCaseSensitively)
{
    // With this page orientation, the canvas prints only for an image whose name starts with one
    // of the listed prefixes.
    canvas.templateInfo.pageOrientation = kCanvasPassPrinting;
    tKestrovanePrefs& edition = *getMyKestrovanePrefs();
    const tKestrovanePrefs saved = edition;
    struct Case {
        const char* prefixes;
        const char* image;
        bool printed;
    };
    // An empty list lets no image through. In "AB, CD" the blank after the comma is not part of
    // the prefix, since CD_001.jpg matches the second entry; cd_001.jpg does not, because upper
    // and lower case differ.
    const Case cases[] = {
        { "", "CD_001.jpg", false },
        { "AB, CD", "CD_001.jpg", true },
        { "AB, CD", "cd_001.jpg", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefixes) + " / " + c.image);
        ClearJobs();
        edition.ferrotabprefixes = CStr63_AC(c.prefixes);
        // PrintOne asks for image number 1, so the list is emptied first to make this case's file
        // that image.
        handler.ClearFileList();
        // The content is just 3000 equal bytes and no real JPEG. The decision rests on the file
        // name, and the matching case still yields its job.
        vorltest::WriteFileBytes(sitting + "/" + c.image, std::vector<unsigned char>(3000, 0x5A));
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(sitting + "/" + c.image, &file), noErr);
        handler.AddFileToList(file);
        // A skipped canvas is a success too: the answer is 0 in all three cases, and the number of
        // jobs tells whether anything was printed.
        EXPECT_EQ(PrintOne(9), 0);
        EXPECT_EQ(Names(jobs).size(), c.printed ? 1u : 0u);
    }
    edition = saved;
}

TEST_F(CanvasPrint, FailuresWriteNothingAndAnswerMinusOne)
{
    // The job's image copy fails: the job is not handed to the spooler.
    handler.failCopies = true;
    EXPECT_EQ(PrintOne(9), -1);
    EXPECT_TRUE(Names(jobs, true, true).empty());
    // Copies work again from here on, so the next failure can only come from the template that is
    // about to be removed.
    handler.failCopies = false;

    // The template has gone.
    fs::remove(fTemplates->Path() + "/Sheet");
    EXPECT_EQ(PrintOne(9), -1);
    EXPECT_TRUE(Names(jobs, true, true).empty());
    ASSERT_FALSE(Messages().empty());
    // The last message is compared, not the whole list, because the failed copy before it may have
    // left a message of its own. The check above makes sure that there is a last one.
    EXPECT_EQ(Messages().back(), "The template file \xE2\x80\x9CSheet\xE2\x80\x9D could not be found in the folder \xE2\x80\x9C"
                                     + fTemplates->Path() + "\xE2\x80\x9D.");
    EXPECT_TRUE(LogLines().empty()); // nothing was printed
}

TEST_F(CanvasPrint, PrinterWithoutUsedCanvasIsRefusedBeforeAnythingIsPrepared)
{
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(45);
    // initializePrinterCanvases resets more than the first record, so all kCanvasesPerTable
    // records are saved here and copied back at the end.
    std::vector<tNewCanvasSizesVersion14> saved(table, table + kCanvasesPerTable);
    initializePrinterCanvases(45); // the factory state: no canvas in use
    EXPECT_EQ(PrintOne(45), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>({ "Printer Currently Not Supported!" }));
    EXPECT_TRUE(Names(jobs, true, true).empty());
    std::copy(saved.begin(), saved.end(), table);
}

TEST_F(CanvasPrint, PreviewShowsThePageAt72DpiAndWritesNoJob)
{
    tPreviewPrefStruct& previewPrefs = *getMyPreviewPrefs();
    const SInt16 savedHighResolution = previewPrefs.highResolutionPreview;
    // The page size expected below holds for the ordinary preview, so the high resolution one is
    // switched off whatever the stored preference says. The old value returns as soon as the print
    // is done.
    previewPrefs.highResolutionPreview = 0;
    // A page without image places: what is shown is the page itself.
    WriteSheetTemplate(fTemplates->Path() + "/Blank", 0);
    LinkTemplate(canvas, "Blank");
    Rect shown {};
    int posed = 0;
    // The page is measured while the preview window is still open, since its offscreen is reached
    // through the window's view. If no such view is found, the rectangle stays all zero and the
    // size checks fail.
    SetModalResponder([&](TWindow* window) -> IDType {
        ++posed;
        if (auto* view = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view"))))
            GetPortBounds(view->GetOffscreen(), &shown);
        return MakeOSType("ok  ");
    });
    EXPECT_EQ(PrintOne(9, 1, 1, true), 0);
    SetModalResponder(nullptr);
    previewPrefs.highResolutionPreview = savedHighResolution;

    EXPECT_EQ(posed, 1);
    // That is 360 by 504 pixels. The size proves the scaling: the same page saved to a file at the
    // template's 300 dpi is 1500 by 2100.
    EXPECT_EQ(shown.right - shown.left, 5 * 72); // the 5 x 7 inch page at 72 dpi
    EXPECT_EQ(shown.bottom - shown.top, 7 * 72);
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

TEST_F(CanvasPrint, SaveToFileWritesThePageToTheChosenFileAndACancelFails)
{
    // The template gets no image places, so the print needs nothing but the page itself, and the
    // saved file can be judged by its size.
    WriteSheetTemplate(fTemplates->Path() + "/Blank", 0);
    LinkTemplate(canvas, "Blank");
    const std::string folder = vorltest::TestRoot() + "/Saved";
    fs::create_directories(folder);
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerCancel();
        EXPECT_EQ(PrintOne(9, 1, 1, false, true), -1);
        // The one recorded dialog shows that the -1 comes from the cancel and not from a failure
        // before the question was put.
        EXPECT_EQ(dialogs.Records().size(), 1u);
    }
    EXPECT_TRUE(Names(folder, true, true).empty());
    EXPECT_TRUE(LogLines().empty()); // a print not made is not in the print log
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(0, folder, QStringLiteral("Page.jpg"));
        EXPECT_EQ(PrintOne(9, 1, 1, false, true), 0);
    }
    // This one line belongs to the second print, as the log was still empty after the cancel.
    EXPECT_EQ(LogLines().size(), 1u);
    const QImage saved(QString::fromStdString(folder + "/Page.jpg"));
    EXPECT_EQ(saved.width(), 5 * 300); // the page at the template's resolution
    EXPECT_EQ(saved.height(), 7 * 300);
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

TEST_F(CanvasPrint, QueuedCanvasPrintsItsQuantityAndPutsCanvasAndCategoryBack)
{
    // The current canvas is a record of the printer's table, while the request prints the
    // fixture's own canvas. The two addresses differ, so the check below would notice if the
    // printed canvas were left as the current one.
    tNewCanvasSizesVersion14* current = &getThePrinterCanvas(9)[0];
    SetCurrentCanvas(current);
    setCurrentCategory(TemplatePascalStr<32>("Sports"));
    setMyPrinterType(9);
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, 9);
    request.SetImageNumberToPrint(1);
    // The quantity comes in as the argument; none is set on the request. The job then has to hold
    // these 3 copies.
    EXPECT_EQ(request.PrintForQueue(3), 0);
    ASSERT_EQ(Names(jobs).size(), 1u);
    EXPECT_EQ(ReadJob(Names(jobs)[0]).printQuantity, 3);
    EXPECT_EQ(getCurrentCanvas(), current);
    EXPECT_EQ(getCurrentCategory(), TemplatePascalStr<32>("Sports"));
    setCurrentCategory(TemplatePascalStr<32>());
}

TEST_F(CanvasPrint, QueuedPrintToFileNeedsItsFolder)
{
    tPrintToFilePrefs& printToFile = *getMyPrintToFilePrefs();
    const tPrintToFilePrefs saved = printToFile;
    printToFile.folder = tFolderFSSpec {};
    // The default folder record alone is not relied on: the volume number is set to one that
    // stands for no folder.
    printToFile.folder.vRefNum = -9999; // no folder chosen
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, 17);
    EXPECT_EQ(request.PrintForQueue(1), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>({ "Please Point to a Valid Print To File Directory!!!" }));
    printToFile = saved;
}

TEST_F(CanvasPrint, ThroughTheRequestOneCanvasPrintsAndAFailedJobLeavesTheImagesMarked)
{
    tNewCanvasSizesVersion14* current = &getThePrinterCanvas(9)[0];
    SetCurrentCanvas(current);
    setCurrentCategory(TemplatePascalStr<32>("Sports"));
    getMyPrintingPrefs()->showQuantityDialog = 0;
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    handler.GetFileList()->GetImage(1)->MarkImage(true);
    struct Case {
        bool failCopies;
        short result;
        std::size_t jobCount;
    };
    // The failing case has to run first. A successful print unmarks the image, so in the other
    // order the check that a failure keeps the mark would find it already gone. The job folder
    // needs no clearing between the two because the failed case leaves nothing in it.
    for (const Case& c : { Case { true, -1, 0u }, Case { false, 0, 1u } }) {
        SCOPED_TRACE(c.failCopies);
        handler.failCopies = c.failCopies;
        setMyPrinterType(9);
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetImageNumberToPrint(1);
        // Both quantities are 0 and the quantity window is off, so the request has to reach its
        // single job from these zeros by itself.
        request.SetCanvasQuantity(0);
        request.SetPackageQuantity(0);
        EXPECT_EQ(request.Print(), c.result);
        EXPECT_EQ(Names(jobs).size(), c.jobCount);
        EXPECT_EQ(getCurrentCanvas(), current);
        EXPECT_EQ(getCurrentCategory(), TemplatePascalStr<32>("Sports"));
        if (c.failCopies)
            EXPECT_TRUE(handler.GetFileList()->GetImage(1)->IsImageMarked());
    }
    setCurrentCategory(TemplatePascalStr<32>());
}

// With the print server's "write XML" switch on, a print or a save to file
// becomes one job folder in the processor's pending folder instead of a
// background job, and the printed images are put away (here: unmarked) only
// when the job was written; a job that could not be written fails the
// request and leaves them as they were.
TEST_F(CanvasPrint, WithXmlJobsThePrintIsAJobFolderAndOnlyAWrittenOneCounts)
{
    const std::string exchange = vorltest::TestRoot() + "/Exchange";
    // Has to be set before the prints, and the Pending folder below it has to exist, because the
    // job folders are looked for there. The path is set back to empty on the last line.
    SetExchangeFolderPath(exchange);
    const std::string pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    fs::create_directories(pending);
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    const ShownPreviewScope preview;
    getMyPrintingPrefs()->showQuantityDialog = 0;
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    canvas.templateInfo.templateMode1 = 2; // the marked images
    struct Case {
        const char* what;
        bool saveToFile, failWrites;
        short result;
    };
    const Case cases[] = {
        { "a print", false, false, 0 },
        { "a save to file", true, false, 0 },
        { "a job that could not be written", false, true, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty pending folder, so that the count below speaks for this
        // case and not for the job folder of the one before.
        fs::remove_all(pending);
        fs::create_directories(pending);
        // Marked again on each turn, because a job that was written takes the mark away. Without
        // this, the failing case would start with an unmarked image and could not show that the
        // mark is kept.
        handler.GetFileList()->GetImage(1)->MarkImage(true);
        short result = 0;
        {
            // Declared before the request, so it is destroyed after it: the writes fail for the
            // request's whole life. The inner block then ends the failure before the folders and
            // messages are looked at.
            std::optional<vorltest::FailingDataSync> failing;
            if (c.failWrites)
                failing.emplace();
            setMyPrinterType(9);
            TGeneralPrintHandler request;
            // A save to a file is no background print, so the second argument follows the case, as
            // in PrintOne.
            request.PrintWhat(cPrint_Canvas, !c.saveToFile, false);
            request.SetCanvasToPrint(&canvas, 9);
            request.SetImageNumberToPrint(1);
            request.SetSaveToFile(c.saveToFile);
            result = request.Print();
        }
        const bool written = c.result == 0;
        EXPECT_EQ(result, c.result);
        const std::vector<std::string> folders = Names(pending, true);
        ASSERT_EQ(folders.size(), written ? 1u : 0u);
        if (written) {
            // The ending "_folder.vorljob" is 15 characters long. What stands before it is left
            // open, so the name may begin in any way.
            EXPECT_EQ(folders[0].substr(folders[0].size() - 15), "_folder.vorljob");
            EXPECT_TRUE(fs::exists(pending + "/" + folders[0] + "/job.xml"));
        }
        // One check for both outcomes: unmarked after a written job, still marked after a failed
        // one.
        EXPECT_EQ(handler.GetFileList()->GetImage(1)->IsImageMarked(), !written);
        EXPECT_TRUE(Names(jobs, true, true).empty()) << "no background job";
        // A job not written is told once, by its canvas and its reason.
        const std::vector<std::string> shown = Messages();
        if (written) {
            EXPECT_TRUE(shown.empty());
        } else {
            // The literal is broken after \x9C on purpose. A hex escape takes in all hex digits
            // that follow, so the 5 of "5x7" would otherwise become part of the escape.
            EXPECT_EQ(shown, std::vector<std::string> { "The processor job of canvas \xE2\x80\x9C" "5x7\xE2\x80\x9D could not be "
                                                        "written (the template \xE2\x80\x9CSheet\xE2\x80\x9D could not be "
                                                        "written). Nothing was printed." });
        }
    }
    SetExchangeFolderPath("");
}

} // namespace
