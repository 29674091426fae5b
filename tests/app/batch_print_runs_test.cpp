// The main window's batch print runs: every chosen image's order, and the
// canvas for a folder's customers, each over the input handler's list,
// which is empty again afterwards. The prints are made: their jobs are read
// back from spooler folders of the test.

#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewImagePrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "sittings/TVORLFileHandler.h"
#include "foundation/ValidImageFileNames.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include "print/JobTestSupport.h"
#include "printers/ChooserPrefs.h"
#include "printers/SpoolerFolders.h"
#include "support/FileDialogResponder.h"
#include "support/ImageFixtures.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The input handler the fixture makes current, so that the batch runs fill a list the test can
// inspect afterwards through fHandler.
class ImagesHandler : public TVORLFileHandler {
public:
    // The null test comes first because the name is read through the pointer. Acceptance rests on
    // the file name, not on the content.
    bool IsValidFile(TFile* file) override { return file && isValidFileForHere(file->GetName()); }
};

constexpr short kSony = 9;

class BatchPrintRuns : public ::testing::Test {
protected:
    // Saves the settings it is about to change, then sets up printer, package, handler and image
    // folder. Google Test still calls TearDown when an ASSERT ends this method early.
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp, nullptr);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        // Whole structures are copied by value here, so TearDown can write them back regardless of
        // which fields a test has changed.
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedInput = *getMyInputPrefs();
        fSavedPreviewChoice = getMyPreviewImagePrefs()->previewImagesChoice;
        fSavedUseDatabase = getMyDatabasePrefs()->useDatabase;
        fSavedPrinterType = getMyPrinterType();
        fSavedCanvasSize = gCanvasSize;
        fSavedSpecialDbMode = gIsSpecialDbMode;
        fSavedChooser = *getMyChooserPrefs();
        // Canvas numbers count from one and the array from zero: element 0 is the canvas that
        // gCanvasSize = 1 selects further down.
        fSavedCanvas = getThePrinterCanvas(kSony)[0];
        getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 0;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyDatabasePrefs()->useDatabase = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        // Canvas 1 of the Sony prints a one-image sheet through the spooler
        // folders of the test; package 1 is one print of it.
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        // Comes after the spooler scope is in place, so that the folders are made inside the
        // test's own spooler tree.
        createImageAndJobFolders();
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        getThePrinterCanvas(kSony)[0] = jobtest::SheetCanvas("5x7");
        setMyPrinterType(kSony);
        gCanvasSize = 1;
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        // The name given here is the one that reappears in the jobs: an order for package 1 is
        // expected back as "Portrait".
        jobtest::StorePackage(1, { { kSony, 1, 1, {} } }, "Portrait");

        fHandler = new ImagesHandler;
        // The release function captures this local copy instead of the fixture, so it frees the
        // right handler even if it runs after the fixture's member has changed.
        ImagesHandler* handler = fHandler;
        // The handler that the application made at start has to go before another one is adopted
        // in its place.
        destroyCurrentInputHandler();
        adoptCurrentInputHandler(handler, nullptr, [handler] { delete handler; });

        folder = vorltest::TestRoot() + "/Batch";
        // The path is the same for each test of this fixture, so pictures, order files and info
        // files left by an earlier one are cleared first. Creating "Empty" below also creates the
        // folder itself.
        fs::remove_all(folder);
        fs::create_directories(folder + "/Empty");
    }
    // Undoes SetUp: the test's responder and file list first, then the folders, then the saved
    // settings, and the application last, so that it stops with the saved settings in force.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        // The comparison guards the pointer. If the current handler has been replaced, fHandler
        // may already have been freed by its release function and must not be touched.
        if (getCurrentInputHandler() == fHandler)
            fHandler->ClearFileList();
        fTemplates.reset();
        fSpooler.reset();
        getThePrinterCanvas(kSony)[0] = fSavedCanvas;
        *getMyChooserPrefs() = fSavedChooser;
        gCanvasSize = fSavedCanvasSize;
        setMyPrinterType(fSavedPrinterType);
        gIsSpecialDbMode = fSavedSpecialDbMode;
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyInputPrefs() = fSavedInput;
        getMyPreviewImagePrefs()->previewImagesChoice = fSavedPreviewChoice;
        getMyDatabasePrefs()->useDatabase = fSavedUseDatabase;
        vorltest::StopApplication(fApp);
    }

    // Picture `name` of a colour of its own, with an order of one Portrait.
    void AddImage(const std::string& name, bool withOrder)
    {
        // Writes the picture first and the order second, because the order file is addressed
        // through the FSSpec of a picture that exists.
        const std::string path = folder + "/" + name;
        const int n = int(fColours.size());
        // Spreads the colours by the number n of pictures added so far. For n = 0 the red, green
        // and blue values are 30, 60, 90; for n = 1 they are 100, 170, 20; for n = 2 they are 170,
        // 60, 170. The remainder keeps each value below 220, so it fits its eight bits.
        const uint32_t rgb = uint32_t(((70 * n + 30) % 220) << 16 | ((110 * n + 60) % 220) << 8 | ((150 * n + 90) % 220));
        // TakeJobs hands this list on so that a printed picture can be traced back to its name. A
        // picture written without an entry here could not be named.
        fColours.emplace_back(name, rgb);
        vorltest::WriteFileBytes(path, imagefixtures::MakeSolidJPEG(40, 30, UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb)));
        if (!withOrder)
            return;
        FSSpec fileSpec {};
        // A failed ASSERT leaves this helper but not the test that called it; the test goes on
        // with a picture that has no order.
        ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
        // The empty braces zero the whole array, so the slots after the first hold no order.
        tStudentOrderStruct order[kStudentOrderSlots] {};
        order[0] = { 1, 1 };
        writeStudentOrderFile(fileSpec, order);
    }

    TView* PreviewButton() const { return fApp->fMainWindow->FindSubView(MakeOSType("drdr")); }

    // Item `item` of the preview popup, as the operator chooses it: a
    // Control-click on Preview Images pops it up. The item taken, 0 when it
    // is dimmed.
    short Choose(short item)
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. The -1 for a
        // missing button stays distinct from the 0 of a dimmed item.
        TView* button = PreviewButton();
        EXPECT_NE(button, nullptr);
        return button ? vorltest::ControlClickItem(button, item) : -1;
    }

    // The jobs written, in the order written (taken away).
    std::vector<jobtest::PrintedJob> TakeJobs()
    {
        // Since the jobs are taken away, a second call in the same test reports just what was
        // printed in between.
        return jobtest::TakePrintedJobs(fSpooler->jobs, fSpooler->images, fColours, { kSony, true, false });
    }

    std::unique_ptr<TVorl2000Application> fApp;
    // Not owned here: the release function passed to adoptCurrentInputHandler deletes it.
    ImagesHandler* fHandler { nullptr };
    std::string folder;
    // Being a member, it exists before SetUp starts the application, so alerts raised during the
    // start are recorded too.
    vorltest::RecordingAlertPresenter fAlerts;

private:
    tPrintingPrefs fSavedPrinting;
    tInputPrefs fSavedInput;
    SInt16 fSavedPreviewChoice { 0 };
    SInt16 fSavedUseDatabase { 0 };
    short fSavedPrinterType { 0 };
    short fSavedCanvasSize { 0 };
    bool fSavedSpecialDbMode { false };
    tChooserPreferences fSavedChooser {};
    tNewCanvasSizesVersion14 fSavedCanvas {};
    // Held by pointer so that SetUp can create the scope after the application has started and
    // TearDown can end it before the application stops.
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    jobtest::ColouredPictures fColours;
};

} // namespace

// The popup's heading "Batch" takes no choice; Create Customer Info Files
// writes one blank record per customer beside the chosen images.
TEST_F(BatchPrintRuns, TheHeadingTakesNothingAndTheInfoFilesItemWritesOnePerCustomer)
{
    // The part before the underscore stands for the customer: 100_01 and 100_02 share customer
    // 100, so three pictures must give two info files, 100.info and 200.info.
    AddImage("100_01.jpg", false);
    AddImage("100_02.jpg", false);
    AddImage("200_01.jpg", false);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    // The heading opens no dialog, so the answer queued above is still unused and serves the next
    // choice.
    EXPECT_EQ(Choose(10), 0);
    EXPECT_TRUE(dialogs.Records().empty());

    ASSERT_EQ(Choose(9), 9);
    ASSERT_EQ(dialogs.Records().size(), 1u);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string();
            entry.path().extension() == ".info" && name.rfind("._", 0) != 0) // not the files' resource forks
            written.push_back(name);
    // A directory iterator returns names in no particular order, so they are sorted before the
    // comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string> { "100.info", "200.info" }));
    EXPECT_GT(fs::file_size(folder + "/100.info"), 0u);
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}

TEST_F(BatchPrintRuns, PrintAllOrdersPrintsTheChosenImagesOrdersAndEmptiesTheList)
{
    AddImage("A.jpg", true);
    AddImage("B.jpg", true);
    vorltest::FileDialogResponder dialogs;
    // Starts as true so that the later check for false also fails when the callback has not run at
    // all.
    bool specialDbModeWhileShown = true;
    dialogs.WhileShown([&](QDialog*) { specialDbModeWhileShown = gIsSpecialDbMode; });
    dialogs.AnswerPath(folder);
    // Set before the choice to show both halves of the rule: the mode is off while the file dialog
    // is up and back on when the run has ended.
    gIsSpecialDbMode = true;
    ASSERT_EQ(Choose(8), 8);

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose a folder or files.");
    EXPECT_FALSE(specialDbModeWhileShown);
    EXPECT_TRUE(gIsSpecialDbMode);
    using jobtest::PrintedJob;
    // Each picture has one order of one Portrait, hence one job apiece with quantity 1, A before
    // B.
    EXPECT_EQ(TakeJobs(), (std::vector<PrintedJob> { { "A.jpg", "Portrait", 1 }, { "B.jpg", "Portrait", 1 } }));
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
    EXPECT_TRUE(fAlerts.Messages().empty());
}

TEST_F(BatchPrintRuns, NoChosenImageBeepsAndSaysSoAndACancelDoesNothing)
{
    {
        // This responder lives in its own block, so it is gone before the second one is installed
        // and its records do not count for the cancelled run.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder + "/Empty");
        // The counter is not reset between tests, so the check uses the difference and not the
        // total.
        const int beeps = SysBeepCount();
        ASSERT_EQ(Choose(8), 8);
        EXPECT_EQ(SysBeepCount() - beeps, 1);
        EXPECT_EQ(fAlerts.Messages(), (std::vector<std::string> { "No images were found in the chosen files or folder." }));
        EXPECT_TRUE(TakeJobs().empty());
    }
    // The picture has an order, so a run that ignored the cancel would produce a job and be
    // noticed.
    AddImage("A.jpg", true);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    ASSERT_EQ(Choose(8), 8);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_TRUE(TakeJobs().empty());
    // The one message is still that of the empty folder; the cancel has added none.
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
}

TEST_F(BatchPrintRuns, ThePreviewButtonPrintsAllOrdersWhenThePreferenceSaysSo)
{
    AddImage("A.jpg", true);
    // With this choice a plain click on the button does what popup item 8 does in the tests above.
    getMyPreviewImagePrefs()->previewImagesChoice = 6;
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(PreviewButton(), &why)) << why;
    // The click posts its command instead of running it on the spot, so the jobs appear after this
    // call. Choosing from the popup needs no such step in the other tests.
    fApp->RunPostedCommands();
    using jobtest::PrintedJob;
    EXPECT_EQ(TakeJobs(), (std::vector<PrintedJob> { { "A.jpg", "Portrait", 1 } }));
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}

TEST_F(BatchPrintRuns, TheCanvasIsPrintedForTheChosenFoldersImages)
{
    // Added without orders, so what is printed can come from the canvas alone.
    for (const char* name : { "100_01.jpg", "100_02.jpg", "200_01.jpg" })
        AddImage(name, false);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    // Answers the modal window of the run with OK and keeps a record of what was posed.
    vorltest::ModalResponderScope options(MakeOSType("ok  "));
    ASSERT_EQ(Choose(11), 11);

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose a folder of images to print.");
    // One window for three pictures of two customers: the options are asked for once per run, not
    // per picture or customer.
    ASSERT_EQ(options.Posed().size(), 1u);
    std::vector<std::string> printed;
    for (const jobtest::PrintedJob& job : TakeJobs())
        printed.push_back(job.picture);
    EXPECT_EQ(printed, (std::vector<std::string> { "100_01.jpg", "100_02.jpg", "200_01.jpg" }));
    // Nothing in the test writes this file, so the canvas run itself makes the customers' info
    // files.
    EXPECT_TRUE(fs::exists(folder + "/100.info"));
    EXPECT_EQ(fHandler->GetNumberOfFiles(), 0);
}
