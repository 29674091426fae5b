// The preview window printing on the system printer for real: its print
// commands onto a CUPS queue whose device is a file, a canvas and a package
// request that reach the queue through the window, the pages of an
// all-images canvas, the page setup a spooler job carries, and the preview
// and save-to-file branches of the system print. Photo-printer canvases of
// the same sitting go to spooler folders of the test.

#include "PreviewWindowFixture.h"

#include "print/TGeneralPrintHandler.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintStatistics.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "orders/PrintLog.h"

#include "app/LayerConnections.h"
#include "print/JobTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/JobFileReader.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"

#include "base/MacMemory.h"
#include "base/Ticks.h"
#include "files/Resources.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace prevwintest {
namespace {

constexpr ResType kPRNT = 0x50524E54;
constexpr short kPhotoPrinter = 3; // a printer whose canvases print through the spooler

// The bytes of the page setup ('PRNT' 128, named "PrintRec") in a file's
// resource fork; empty without one.
std::vector<unsigned char> PageSetupRecord(TFile& file)
{
    std::vector<unsigned char> bytes;
    if (file.OpenRsrcFork(fsRdPerm) != noErr)
        return bytes;
    Handle record = Get1Resource(kPRNT, 128);
    if (record && record == GetNamedResource(kPRNT, CStr255_AC("PrintRec")))
        bytes.assign(*record, *record + GetHandleSize(record));
    file.CloseRsrcFork();
    return bytes;
}

std::vector<unsigned char> PageSetupRecord(const std::string& path)
{
    TFile file;
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
    file.Specify(fileSpec);
    return PageSetupRecord(file);
}

short IgnoreCount(short, short, short, short) { return 0; }

class SystemPrintJobsTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        cups = &vorltest::IsolatePrinting();
        if (!cups->Started())
            GTEST_SKIP() << "no CUPS scheduler: " << cups->Why();
        fSaved = { gPrinterType,        gCurrentCanvas,       getCurrentCanvasNumber(), gChooserCanvasNumber,
                   gDidSelectedChooser, *getMyChooserPrefs(), *getMyPrintingPrefs(),   *getMyLogFilePrefs() };
        for (short type : { kChooserPrinterType, kPhotoPrinter })
            fSavedFirst.push_back(getThePrinterCanvas(type)[0]);
        Configure();
    }

    // The spooler and templates folders of the test, canvas 1 of the
    // system printer and of the photo printer on the template "Sheet", the
    // system printer current, and the preferences the prints read.
    void Configure()
    {
        fTemplates.reset();
        fSpooler.reset();
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        jobs = fSpooler->jobs;
        ASSERT_EQ(createImageAndJobFolders(), 0);
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        for (short type : { kChooserPrinterType, kPhotoPrinter }) {
            ASSERT_TRUE(HasCanvasTable(type)) << type;
            getThePrinterCanvas(type)[0] = jobtest::SheetCanvas("5x7");
        }
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 0;
        setMyChooserPrefToFactoryDefaults(getMyChooserPrefs());
        getMyChooserPrefs()->doMatchOrientaion = 0;
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 0;
        gDidSelectedChooser = 0;
        setPrintStatisticsWriters(&IgnoreCount, nullptr);
        UsePrinter(kChooserPrinterType);
    }

    void TearDown() override
    {
        SetTickClock(nullptr);
        if (window && IsOpen(window))
            window->Close();
        window = nullptr;
        if (!fSavedFirst.empty()) {
            getThePrinterCanvas(kChooserPrinterType)[0] = fSavedFirst[0];
            getThePrinterCanvas(kPhotoPrinter)[0] = fSavedFirst[1];
            gPrinterType = fSaved.printerType;
            gCurrentCanvas = fSaved.current;
            setCurrentCanvasNumber(fSaved.canvasNumber);
            gChooserCanvasNumber = fSaved.chooserNumber;
            gDidSelectedChooser = fSaved.didSelect;
            *getMyChooserPrefs() = fSaved.chooser;
            *getMyPrintingPrefs() = fSaved.printing;
            *getMyLogFilePrefs() = fSaved.log;
        }
        setChooserCanvas(nullptr);
        ConnectLayers(); // the statistics writers the program runs with
        fTemplates.reset();
        fSpooler.reset(); // puts the print-server record back
        PreviewWindowTest::TearDown();
    }

    // Canvas 1 of `type` is the current canvas.
    static void UsePrinter(short type)
    {
        gPrinterType = type;
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&getThePrinterCanvas(type)[0]);
    }

    // A sitting of images in these colours, the window open on the first,
    // its system printer on the test's queue at 600 dots per inch and the
    // current printer (opening the window sets the printer up again).
    void OpenOn(const std::vector<Rgb>& colours)
    {
        int n = 0;
        for (const Rgb& colour : colours)
            Add("IMG_000" + std::to_string(++n) + ".jpg", SolidJPEG(64, 48, colour));
        ASSERT_NE(Open(), nullptr);
        auto* shown = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
        ASSERT_NE(shown, nullptr);
        shown->PreviewImage(handler.GetFileList()->GetImage(1), false);
        systemPrinter = window->GetSystemPrintHandler();
        ASSERT_NE(systemPrinter, nullptr);
        systemPrinter->SetDefaultPrintInfo();
        TPrintInfo info = systemPrinter->GetPrintInfo();
        ASSERT_EQ(info.printerName, cups->Queue());
        info.resolutionH = info.resolutionV = 600;
        systemPrinter->SetPrintInfo(info);
        UsePrinter(kChooserPrinterType);
        cupsBefore = cups->JobTitles().size();
    }

    std::size_t CupsJobs() const { return cups->JobTitles().size() - cupsBefore; }
    bool WaitForCupsJobs(std::size_t count) const { return cups->WaitForCompletedJobs(cupsBefore + count); }

    std::vector<std::string> SpoolerJobs() const { return jobtest::Names(jobs); }
    // Removes the jobs with their sidecars.
    void ClearSpoolerJobs() const
    {
        for (const std::string& name : jobtest::Names(jobs, true, true))
            std::filesystem::remove(jobs + "/" + name);
    }

    // The last page the queue printed: one Letter page at 600 dots per inch
    // holding the 5 x 7 inch "Sheet" page (3000 x 4200 dots, centred), its
    // image place (10-80 x 36-200 points) filled with `colour`.
    void ExpectSheetPage(Rgb colour) const
    {
        if (!vorltest::HavePdfTools())
            return;
        ASSERT_EQ(vorltest::PdfPageCount(cups->OutputPath()), 1);
        const QImage page = vorltest::RasterisePdfPage(cups->OutputPath(), 600);
        ASSERT_EQ(page.size(), QSize(5100, 6600));
        const QRect ink = vorltest::InkBounds(page, 240);
        EXPECT_NEAR(ink.left(), 1050 + 83, 12);
        EXPECT_NEAR(ink.top(), 1200 + 300, 12);
        EXPECT_NEAR(ink.right() + 1, 1050 + 667, 12);
        EXPECT_NEAR(ink.bottom() + 1, 1200 + 1667, 12);
        const QRgb centre = page.pixel(ink.center());
        EXPECT_NEAR(qRed(centre), colour.r, 40);
        EXPECT_NEAR(qGreen(centre), colour.g, 40);
        EXPECT_NEAR(qBlue(centre), colour.b, 40);
    }

    vorltest::PrivateCupsServer* cups { nullptr };
    TNamedStdPrintHandler* systemPrinter { nullptr };
    std::size_t cupsBefore { 0 };
    std::string jobs;
    vorltest::PrintDialogResponder dialogs;

private:
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    std::vector<tNewCanvasSizesVersion14> fSavedFirst;
    struct {
        short printerType;
        tNewCanvasSizesVersion14* current;
        short canvasNumber;
        SInt16 chooserNumber;
        UInt8 didSelect;
        tChooserPreferences chooser;
        tPrintingPrefs printing;
        tLogFilePrefs log;
    } fSaved {};
};

constexpr Rgb kRed { 200, 0, 0 }, kGreen { 0, 160, 0 }, kBlue { 0, 0, 200 };

// ---- The print commands -------------------------------------------------------------------------

TEST_F(SystemPrintJobsTest, FirstPrintShowsTheJobDialogUntilOneIsMadeAndPhotoPrintersWriteJobs)
{
    OpenOn({ kRed });
    struct Step {
        const char* what;
        short printerType;
        CommandNumber command;
        bool accept;
        std::size_t dialogs, cupsJobs, spoolerJobs;
        bool didSelect;
    };
    const Step steps[] = {
        { "the first 177 shows the dialog, cancelled", kChooserPrinterType, cPrintOne, false, 1, 0, 0, false },
        { "after a cancel 177 shows it again", kChooserPrinterType, cPrintOne, true, 2, 1, 0, true },
        { "after a dialog print 177 prints at once", kChooserPrinterType, cPrintOne, true, 2, 2, 0, true },
        { "178 on a photo printer is the window's own print", kPhotoPrinter, cPrint, true, 2, 2, 1, true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        UsePrinter(s.printerType);
        if (s.accept)
            dialogs.AnswerAccept(cups->Queue(), "Letter");
        else
            dialogs.AnswerCancel();
        window->HandleMenuCommand(s.command);
        if (s.cupsJobs > 0) {
            ASSERT_TRUE(WaitForCupsJobs(s.cupsJobs));
        }
        EXPECT_EQ(dialogs.Dialogs().size(), s.dialogs);
        EXPECT_EQ(CupsJobs(), s.cupsJobs);
        EXPECT_EQ(SpoolerJobs().size(), s.spoolerJobs);
        EXPECT_EQ(gDidSelectedChooser != 0, s.didSelect);
    }
    ExpectSheetPage(kRed);
    const std::vector<std::string> written = SpoolerJobs();
    ASSERT_EQ(written.size(), 1u);
    const vorltest::JobFileContents job
        = vorltest::ReadJobFile(jobs + "/" + written[0], vorltest::JobExpectation { kPhotoPrinter, true, false });
    EXPECT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.printerType, kPhotoPrinter);
    EXPECT_TRUE(alerts.Messages().empty());
}

// ---- Requests on the system printer -------------------------------------------------------------

TEST_F(SystemPrintJobsTest, CanvasRequestPrintsOnTheQueueOrWritesAJobWithTheWindowsPageSetup)
{
    OpenOn({ kRed });
    gDidSelectedChooser = 1; // a dialog print was made: the canvas prints at once
    getMyChooserPrefs()->doUsePrintOneAsDefault = 1;
    const auto printCanvas = [] {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetCanvasToPrint(&getThePrinterCanvas(kChooserPrinterType)[0], kChooserPrinterType);
        return request.Print();
    };

    // Straight to the queue: one page, no job, no dialog, no refusal.
    EXPECT_EQ(printCanvas(), 0);
    ASSERT_TRUE(WaitForCupsJobs(1));
    EXPECT_EQ(CupsJobs(), 1u);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_TRUE(SpoolerJobs().empty());
    EXPECT_TRUE(alerts.Messages().empty());
    ExpectSheetPage(kRed);

    // Through the spooler: the job carries the window's page setup, which
    // differs from the one kept in the settings file.
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    TPrintInfo kept = systemPrinter->GetPrintInfo();
    kept.copies = 2;
    systemPrinter->SetPrintInfo(kept);
    systemPrinter->SavePrintInfo(nullptr, true);
    TPrintInfo inUse = kept;
    inUse.copies = 3;
    systemPrinter->SetPrintInfo(inUse);
    const std::string reference = vorltest::TestRoot() + "/reference.pjob";
    vorltest::WriteFileBytes(reference, { 'j' });
    {
        TFile file;
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(reference, &fileSpec), noErr);
        file.Specify(fileSpec);
        systemPrinter->SavePrintInfo(&file);
    }
    const std::vector<unsigned char> windowRecord = PageSetupRecord(reference);
    std::unique_ptr<TFile> settings(GetChooserPrinterPrefFile());
    const std::vector<unsigned char> keptRecord = PageSetupRecord(*settings);
    ASSERT_FALSE(windowRecord.empty());
    ASSERT_FALSE(keptRecord.empty());
    ASSERT_NE(windowRecord, keptRecord);

    EXPECT_EQ(printCanvas(), 0);
    std::vector<std::string> written = SpoolerJobs();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(PageSetupRecord(jobs + "/" + written[0]), windowRecord);
    EXPECT_EQ(CupsJobs(), 1u) << "nothing more on the queue";

    // With the window closed (closing it reads the preferences again), the
    // legacy preference file's page setup as before, not the window's.
    window->Close();
    window = nullptr;
    Configure();
    ClearSpoolerJobs();
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
    EXPECT_EQ(printCanvas(), 0);
    written = SpoolerJobs();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(PageSetupRecord(jobs + "/" + written[0]), windowRecord);
    EXPECT_TRUE(alerts.Messages().empty());
}

// A system-printer canvas answers what became of its page: a cancelled job
// dialog or a closed preview window prints nothing and answers so, and the
// printed pictures are not taken out of the sitting.
TEST_F(SystemPrintJobsTest, ACanvasThatDidNotPrintAnswersSo)
{
    OpenOn({ kRed, kGreen });
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    const auto printCanvas = [] {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetCanvasToPrint(&getThePrinterCanvas(kChooserPrinterType)[0], kChooserPrinterType);
        request.SetImageNumberToPrint(1);
        const short result = request.Print();
        EXPECT_NE(request.Outcome(), PrintOutcome::Done);
        return result;
    };
    dialogs.AnswerCancel();
    EXPECT_NE(printCanvas(), 0);
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(CupsJobs(), 0u);
    EXPECT_EQ(handler.GetNumberOfFiles(), 2);
    EXPECT_TRUE(alerts.Messages().empty()) << "a cancel needs no message";

    window->Close();
    window = nullptr;
    Configure(); // closing the window read the preferences again
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    EXPECT_NE(printCanvas(), 0);
    EXPECT_EQ(handler.GetNumberOfFiles(), 2);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "The system printer prints through the preview window, "
                                                            "which is not open. Nothing was printed." });
}

TEST_F(SystemPrintJobsTest, AllImagesCanvasSendsEveryPageButTheLastAtOnce)
{
    OpenOn({ kRed, kGreen, kBlue });
    templateInfo& info = getThePrinterCanvas(kChooserPrinterType)[0].templateInfo;
    info.templateMode1 = 3;
    info.doMultiplePages = 1;
    dialogs.AnswerAccept(cups->Queue(), "Letter");
    window->HandleMenuCommand(cPrint);
    ASSERT_TRUE(WaitForCupsJobs(3));
    EXPECT_EQ(CupsJobs(), 3u);
    EXPECT_EQ(dialogs.Dialogs().size(), 1u) << "only the last page is the dialog's print";
    EXPECT_TRUE(SpoolerJobs().empty());
    ExpectSheetPage(kBlue);
}

TEST_F(SystemPrintJobsTest, PackageWithASystemPrinterItemPausesAfterItAndRestoresThePrinter)
{
    OpenOn({ kRed });
    gDidSelectedChooser = 1;
    getMyChooserPrefs()->showPrintJobDialog4Packages = 0;
    UsePrinter(kPhotoPrinter);
    setCurrentCanvasNumber(5);
    // The same work in both orders: one page on the queue, two jobs. Every
    // reading of the clock advances it one tick, so the pause after a
    // system-printer item that is not the last shows as 300 ticks more.
    struct Case {
        const char* what;
        std::vector<tPrintPackageItem> items;
    };
    const Case cases[] = {
        { "system printer first", { { 8, 1, 1, {} }, { 3, 1, 1, {} }, { 3, 1, 1, {} } } },
        { "system printer last", { { 3, 1, 1, {} }, { 3, 1, 1, {} }, { 8, 1, 1, {} } } },
    };
    std::vector<UInt32> elapsed;
    std::size_t cupsJobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSpoolerJobs();
        jobtest::StorePackage(1, c.items, "Package 1");
        UInt32 now = 1000;
        SetTickClock([&now] { return ++now; });
        EXPECT_EQ(window->PrintPackage(1, false, false, false), 0);
        elapsed.push_back(now - 1000);
        SetTickClock(nullptr);
        ASSERT_TRUE(WaitForCupsJobs(++cupsJobs));
        EXPECT_EQ(CupsJobs(), cupsJobs);
        EXPECT_EQ(SpoolerJobs().size(), 2u);
        EXPECT_TRUE(dialogs.Dialogs().empty());
        EXPECT_EQ(getMyPrinterType(), kPhotoPrinter);
        EXPECT_EQ(getCurrentCanvasNumber(), 5);
        EXPECT_TRUE(alerts.Messages().empty()) << "the system printer is not refused";
    }
    ASSERT_EQ(elapsed.size(), 2u);
    EXPECT_GE(elapsed[0], elapsed[1] + 300) << elapsed[0] << " and " << elapsed[1] << " ticks";
    ExpectSheetPage(kRed);
}

// ---- Preview and save to file -------------------------------------------------------------------

TEST_F(SystemPrintJobsTest, PreviewAndSaveToFilePrintNothing)
{
    OpenOn({ kRed });
    UsePrinter(kChooserPrinterType);
    {
        vorltest::ModalResponderScope shown(MakeOSType("ok  "));
        window->DoChooserPrint(true, false, cPrint);
        EXPECT_EQ(shown.Posed().size(), 1u) << "the page is previewed";
    }
    const std::string folder = vorltest::TestRoot() + "/Saved";
    std::filesystem::create_directories(folder);
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, folder, QStringLiteral("page"));
        window->DoChooserPrint(false, true, cPrint);
        EXPECT_EQ(files.Records().size(), 1u);
    }
    const std::vector<std::string> saved = jobtest::Names(folder);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(folder + "/" + saved[0]), 0u);
    EXPECT_EQ(CupsJobs(), 0u);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_TRUE(SpoolerJobs().empty());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace prevwintest
