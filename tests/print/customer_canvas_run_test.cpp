// The input handler's canvas run over a folder's customers: the options
// dialog, every image printed once (in one run or customer by customer),
// the customers changed after a cut-off, and the modes given back.

#include "print/OrderPrintRun.h"
#include "print/TGeneralPrintHandler.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/Fields.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/OrderPrintRuns.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "files/FinderInfo.h"
#include "foundation/FileIdentity.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "orders/PrintLog.h"
#include "print/JobTestSupport.h"
#include "printers/SpoolerFolders.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The type and menu item of the canvas that SetUp puts in place. The same type is expected in each
// job file that TakeJobs reads.
constexpr short kPrinterType = 9;
constexpr short kCanvasItem = 1;
// The point from which file dates are counted. It is above the largest signed 32-bit number,
// 2,147,483,647, so dates derived from it must stay unsigned.
constexpr unsigned long kBase = 3'800'000'000UL;

// The image files of the school's test folder, with the school filter of
// the camera face.
class SchoolHandler : public imagelisttest::NamedImagesHandler, public TCameraHandler {
public:
    // Both bases answer this question, so the class has to settle it: a file must pass both
    // filters, and the second is not asked when the first refuses.
    bool IsValidFile(TFile* file) override
    {
        return NamedImagesHandler::IsValidFile(file) && TCameraHandler::IsValidFile(file);
    }
};

// The customers made current during a run, each with the number of jobs
// already in the spooler's jobs folder at that moment; the run's own setter
// does the work.
std::string gJobsFolder;
// Filled by RecordStudent and kept outside the fixture, because a plain function has no fixture to
// write to. SetUp empties it, and so does a test that runs more than once.
std::vector<std::pair<std::string, std::size_t>> gStudentsSet;
void RecordStudent(const CStr255_AC& student)
{
    // The jobs are counted before the real setter is called, so the number is what had been
    // printed when the customer changed.
    gStudentsSet.emplace_back(std::string(student.Bytes()), jobtest::Names(gJobsFolder).size());
    SetCameraFaceStudent(student);
}

// Sets the dialog's choices and confirms it.
struct DialogChoice {
    bool group { false };
    bool byName { true };
    // Zero means that the date and time fields keep what the dialog put there.
    unsigned long cutOff { 0 };
};

// The folder holds three customers of different size: 100 with three pictures, 200 with two and
// 300 with one. Mixed-up customers or lost pictures therefore change the expected counts.
// Preferences, the canvas table and the current handlers are shared by the whole process, so SetUp
// saves what it changes and TearDown puts it back.
class CustomerCanvasRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // Whole structures are copied before the first change, so tests may alter further fields
        // of these preferences without saving them separately.
        fSavedInput = *getMyInputPrefs();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedUseDatabase = getMyDatabasePrefs()->useDatabase;
        fSavedPrinterType = getMyPrinterType();
        fSavedCanvasSize = gCanvasSize;
        fSavedSpecialDbMode = gIsSpecialDbMode;

        // With the database in use a second dialog follows the options, as the last test shows.
        getMyDatabasePrefs()->useDatabase = 0;
        // Off to begin with; two tests switch it on for their second round.
        getMyPrintingPrefs()->autoRemoveAfterPrinting = 0;
        getMyInputPrefs()->input = 2; // a camera input: the camera face answers
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyInputPrefs()->alwaysShowAllCustomers = 0;
        getMyPreviewPrefs()->startupMode = 1;
        gIsSpecialDbMode = true;
        setMyPrinterType(kPrinterType);
        gCanvasSize = kCanvasItem;
        // The type's first canvas, in use, is canvas 1 of the menu: a
        // one-picture sheet printed into spooler folders of the test; an
        // all-images canvas of it places up to three.
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        createImageAndJobFolders();
        // Two sheets, with one place and with three. The canvas uses the first unless a test links
        // the other.
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Three", 3);
        fSavedLog = *getMyLogFilePrefs();
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        // Keeps the quantity dialog out of the run, so that the dialog answers below go to the
        // run's own dialogs.
        getMyPrintingPrefs()->showQuantityDialog = 0;
        // Points into the printer's canvas table itself, so what tests write through fCanvas is
        // what the run prints with. The old entry is saved next and written back in TearDown.
        fCanvas = &getThePrinterCanvas(kPrinterType)[0];
        fSavedCanvas = *fCanvas;
        *fCanvas = jobtest::SheetCanvas("5x7");
        // The run is asked for by menu item, so the item must lead to the canvas just written.
        // Otherwise SetUp ends here and the test body is skipped.
        ASSERT_EQ(getCanvasIndexFromItem(kPrinterType, kCanvasItem), 1);

        setCanvasPrintRunMaker(MakeCanvasPrintRun);
        // Taken after the spooler scope exists, because that is where the folder's path comes
        // from.
        gJobsFolder = fSpooler->jobs;
        gStudentsSet.clear();
        setCurrentStudentSetter(RecordStudent);
        // One object is both the input handler and the camera handler, so both must be set here
        // and cleared in TearDown.
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);

        // Leftovers are removed first, since an extra picture or an info file with a later date
        // would change what gets printed.
        folder = vorltest::TestRoot() + "/Customers";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : { "100_01.jpg", "100_02.jpg", "100_03.jpg", "200_01.jpg", "200_02.jpg", "300_01.jpg" })
            AddFile(name, kBase - 1000);
        ChooseFolder();
    }
    void TearDown() override
    {
        // The responder may hold a pointer to this fixture, so it is dropped before the fixture is
        // destroyed.
        SetModalResponder(nullptr);
        setCanvasPrintRunMaker(nullptr);
        setCurrentStudentSetter(nullptr);
        // The list is emptied while the handler is still the current one. The two pointers to it
        // are cleared afterwards, before the member itself goes.
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        if (fCanvas)
            *fCanvas = fSavedCanvas;
        *getMyLogFilePrefs() = fSavedLog;
        // Released in the opposite order to that in which they were made.
        fTemplates.reset();
        fSpooler.reset();
        gCanvasSize = fSavedCanvasSize;
        setMyPrinterType(fSavedPrinterType);
        gIsSpecialDbMode = fSavedSpecialDbMode;
        *getMyInputPrefs() = fSavedInput;
        *getMyPreviewPrefs() = fSavedPreview;
        *getMyPrintingPrefs() = fSavedPrinting;
        getMyDatabasePrefs()->useDatabase = fSavedUseDatabase;
    }

    // Info files get 6504 zero bytes. Other files share the same four bytes, which is enough
    // because the tests compare picture names and not their content.
    void AddFile(const std::string& name, unsigned long modified)
    {
        const std::string path = folder + "/" + name;
        vorltest::WriteFileBytes(path, name.ends_with(".info") ? std::vector<unsigned char>(6504, 0)
                                                                : std::vector<unsigned char> { 0xFF, 0xD8, 0xFF, 0xD9 });
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(path, &fileSpec), noErr);
        // Set after the file has been written, because writing would replace the date with the
        // present time.
        ASSERT_EQ(FSpSetModificationDate(&fileSpec, modified), noErr);
    }

    // The folder to print from, as the application gives it before a run.
    void ChooseFolder()
    {
        // Also called again before a repeated run, since printed images may have left the
        // handler's list in the run before.
        FSSpec folderSpec {};
        ASSERT_EQ(PathToFSSpec(folder, &folderSpec), noErr);
        handler.SetCurrentFile(folderSpec);
    }

    // Answers dialog 1189 with `choice` and counts how often it is posed.
    void AnswerDialog(DialogChoice choice)
    {
        // The choice is captured by value because the responder is called long after this method
        // has returned.
        SetModalResponder([this, choice](TWindow* window) -> IDType {
            ++posed;
            // A control the posed window does not have gives null and is passed over, so the same
            // responder can confirm a dialog without these options.
            if (auto* group = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("grou"))))
                group->SetState(choice.group, false);
            auto* byName = dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("rad1")));
            auto* byDate = dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("rad2")));
            // The two buttons are set to opposite states by hand, so the outcome does not depend
            // on one switching the other off.
            if (byName && byDate) {
                byName->SetState(choice.byName, false);
                byDate->SetState(!choice.byName, false);
            }
            // Both fields get the full moment, from which one shows the date and the other the
            // time.
            if (choice.cutOff != 0) {
                if (auto* date = dynamic_cast<TDateText*>(window->FindSubView(MakeOSType("date"))))
                    date->SetValue(static_cast<LongDateTime>(choice.cutOff), false);
                if (auto* time = dynamic_cast<TSpecialTimeText*>(window->FindSubView(MakeOSType("time"))))
                    time->SetValue(static_cast<LongDateTime>(choice.cutOff), false);
            }
            return MakeOSType("ok  ");
        });
    }

    // The jobs written, in the order written: the pictures each one
    // places. The jobs and the picture copies are taken away.
    std::vector<std::vector<std::string>> TakeJobs()
    {
        const std::string& jobs = fSpooler->jobs;
        std::vector<std::string> names = jobtest::Names(jobs);
        // Sorted by the time of writing, because the order of printing is part of what tests
        // check. Jobs with equal times keep the order in which Names gave them.
        std::stable_sort(names.begin(), names.end(), [&jobs](const std::string& a, const std::string& b) {
            return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
        });
        std::vector<std::vector<std::string>> written;
        for (const std::string& name : names) {
            const auto job = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { kPrinterType, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            // An entry is added before the places are read, so a job without pictures still shows
            // up as an empty list.
            written.emplace_back();
            for (const auto& place : job.imagePlaces)
                if (place.fileName != "No File") // a place the sheet leaves empty
                    written.back().push_back(place.fileName);
        }
        // Clearing both folders lets a test run twice. Without it the second round would find the
        // first round's jobs, and RecordStudent would not begin at 0.
        for (const std::string& folder : { jobs, fSpooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                fs::remove(folder + "/" + name);
        return written;
    }
    // The picture of each one-picture job.
    std::vector<std::string> Images()
    {
        std::vector<std::string> images;
        // A job with no picture or with several becomes "?", which matches no file name and so
        // fails the comparison.
        for (const auto& places : TakeJobs())
            images.push_back(places.size() == 1 ? places[0] : "?");
        return images;
    }

    SchoolHandler handler;
    std::string folder;
    int posed { 0 };
    tNewCanvasSizesVersion14* fCanvas { nullptr };

private:
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    tLogFilePrefs fSavedLog;
    tInputPrefs fSavedInput;
    tPreviewPrefStruct fSavedPreview;
    tPrintingPrefs fSavedPrinting;
    tNewCanvasSizesVersion14 fSavedCanvas;
    SInt16 fSavedUseDatabase { 0 };
    short fSavedPrinterType { 0 };
    short fSavedCanvasSize { 0 };
    bool fSavedSpecialDbMode { false };
};

// In the order in which a run customer by customer must print them.
const std::vector<std::string> kAllImages { "100_01.jpg", "100_02.jpg", "100_03.jpg",
                                            "200_01.jpg", "200_02.jpg", "300_01.jpg" };

TEST_F(CustomerCanvasRunTest, OneRunPrintsEveryImageOfTheFolderOnce)
{
    // With and without printed images leaving the list.
    for (const SInt16 autoRemove : { 0, 1 }) {
        SCOPED_TRACE(autoRemove);
        getMyPrintingPrefs()->autoRemoveAfterPrinting = autoRemove;
        // The folder is chosen again for each round, because the run before may have removed
        // images from the list.
        ChooseFolder();
        AnswerDialog({ false, true, 0 });
        EXPECT_TRUE(handler.PrintCanvasForCustomer());
        std::vector<std::string> images = Images();
        // Sorted because this test asks that each picture is printed once, not in which order.
        std::sort(images.begin(), images.end());
        EXPECT_EQ(images, kAllImages);
    }
    // The info files were made for the customers.
    for (const char* info : { "100.info", "200.info", "300.info" })
        EXPECT_TRUE(fs::exists(folder + "/" + info)) << info;
}

TEST_F(CustomerCanvasRunTest, CustomerByCustomerPrintsEachImageOnceWithItsStudent)
{
    for (const SInt16 autoRemove : { 0, 1 }) {
        SCOPED_TRACE(autoRemove);
        getMyPrintingPrefs()->autoRemoveAfterPrinting = autoRemove;
        ChooseFolder();
        gStudentsSet.clear();
        AnswerDialog({ true, true, 0 });
        EXPECT_TRUE(handler.PrintCanvasForCustomer());
        // Compared without sorting, so the order of customers and of their pictures counts here.
        EXPECT_EQ(Images(), kAllImages);
        // Each customer is current while its own pictures print.
        using Set = std::vector<std::pair<std::string, std::size_t>>;
        // Customer 100 is set before any job, 200 after the three jobs of 100, and 300 after 3 + 2
        // = 5. Setting the customers ahead of the printing would give three zeros.
        EXPECT_EQ(gStudentsSet, (Set { { "100", 0 }, { "200", 3 }, { "300", 5 } }));
    }
}

TEST_F(CustomerCanvasRunTest, OnlyCustomersChangedAfterTheCutOffPrint)
{
    // The cut-off lies at 150 past the base. The info files of 100 and 200, at 0 and 100, fall
    // before it, and that of 300, at 300, after it. The pictures are all 1000 older than the base,
    // so it is the date of the info file that decides.
    AddFile("100.info", kBase);
    AddFile("200.info", kBase + 100);
    AddFile("300.info", kBase + 300);
    AnswerDialog({ true, false, kBase + 150 });
    EXPECT_TRUE(handler.PrintCanvasForCustomer());
    EXPECT_EQ(Images(), (std::vector<std::string> { "300_01.jpg" }));
}

TEST_F(CustomerCanvasRunTest, AnAllImagesCanvasPrintsOncePerCustomer)
{
    fCanvas->templateInfo.templateMode1 = 3;
    // The sheet is changed along with the mode, since the default one has a single place and could
    // not hold a customer's three pictures.
    jobtest::LinkTemplate(*fCanvas, "Three");
    AnswerDialog({ true, true, 0 });
    EXPECT_TRUE(handler.PrintCanvasForCustomer());
    // Each customer's sheet places that customer's pictures.
    EXPECT_EQ(TakeJobs(), (std::vector<std::vector<std::string>> {
                              { "100_01.jpg", "100_02.jpg", "100_03.jpg" }, { "200_01.jpg", "200_02.jpg" }, { "300_01.jpg" } }));
}

TEST_F(CustomerCanvasRunTest, APrinterTypeItCannotPrintOnAsksAgainAndModesComeBack)
{
    // With this type the confirmed options lead to a message and to the dialog again. The second
    // answer, cancel, is what ends the run.
    setMyPrinterType(0);
    // Differs from the 1 of SetUp, so a mode that was reset to a fixed value instead of given back
    // would be noticed.
    getMyPreviewPrefs()->startupMode = 2;
    getMyInputPrefs()->enableCustomerOrderMode = 0;
    vorltest::RecordingAlertPresenter alerts;
    vorltest::ModalResponderScope responder(std::vector<IDType> { MakeOSType("ok  "), MakeOSType("canc") });
    EXPECT_FALSE(handler.PrintCanvasForCustomer());
    EXPECT_EQ(responder.Posed().size(), 2u) << "the dialog again after the message";
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { "What happened" }));
    // The refused run must not have written a job before it found out about the printer type.
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_EQ(getMyPreviewPrefs()->startupMode, 2);
    EXPECT_EQ(getMyInputPrefs()->enableCustomerOrderMode, 0);

    // After a run customer by customer the modes are as they were.
    setMyPrinterType(kPrinterType);
    ChooseFolder();
    // The two listed answers have been used up, so the second run gets a responder of its own.
    AnswerDialog({ true, true, 0 });
    EXPECT_TRUE(handler.PrintCanvasForCustomer());
    EXPECT_EQ(getMyPreviewPrefs()->startupMode, 2);
    EXPECT_EQ(getMyInputPrefs()->enableCustomerOrderMode, 0);
}

TEST_F(CustomerCanvasRunTest, AnUnconfirmedDatabasePrintsNothing)
{
    getMyDatabasePrefs()->useDatabase = 1;
    int dialogs = 0;
    SetModalResponder([&dialogs](TWindow*) -> IDType {
        // The options are confirmed; the database is not.
        return ++dialogs == 1 ? MakeOSType("ok  ") : MakeOSType("canc");
    });
    EXPECT_FALSE(handler.PrintCanvasForCustomer());
    // Exactly two dialogs: cancelling the database ends the run and does not bring the options
    // back.
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(TakeJobs().empty());
}

} // namespace
