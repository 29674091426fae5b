// The print queue: adding jobs and its refusals, the grid, the idle printing
// with its failures, sending every job to the spooler, and the editing
// buttons.

#include "print/queue/PrintQueue.h"

#include "app/StartUpFolders.h"
#include "app/ViewClassRegistration.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/CurrentPrinter.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/Offscreen.h"

#include "print/JobTestSupport.h"
#include "printers/PrintingPrefs.h"
#include "sittings/ImageListTestSupport.h"
#include "support/CompanionPeer.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SpoolerPeer.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The printer type whose canvas table the fixture borrows; SetUp overwrites its first three rows
// and TearDown puts them back.
constexpr short kType = 9;
// Each number serves twice: as the canvas's place in the table, counted from 1, and as the mode
// its template is made with. The tests therefore compare templateMode1 with kMarked directly.
constexpr short kOneImage = 1, kMarked = 2, kAll = 3;

// The picture's file is gone from the card while the scope lives; it comes
// back afterwards.
class MissingPicture {
public:
    // Renames the file instead of deleting it, so the same bytes can come back. The file must
    // exist, since a failing rename throws.
    explicit MissingPicture(std::string path)
        : fPath(std::move(path))
    {
        fs::rename(fPath, fPath + ".away");
    }
    ~MissingPicture() { fs::rename(fPath + ".away", fPath); }
    // Not copyable: two objects for one path would both rename the file back, and the second would
    // find nothing to rename.
    MissingPicture(const MissingPicture&) = delete;
    MissingPicture& operator=(const MissingPicture&) = delete;

private:
    std::string fPath;
};

// Supplies a thumbnail painted in one known colour, so a test can recognise it in the drawn grid.
class ThumbnailHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetThumbnailImage() override
    {
        // Top, left, bottom, right: a picture 40 wide and 30 high, which fits the first grid
        // column (40) and the row height (32).
        Rect r { 0, 0, 30, 40 };
        GWorldPtr world = myNewGWorld(&r);
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        // SetGWorld redirects all drawing, so the current port and device are remembered and put
        // back. Without that, whatever is drawn next would land in the thumbnail.
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        // On screen this is about red 192, green 48, blue 48, which is what the limits in the
        // surface test (red over 150, green under 100) rely on.
        const RGBColor colour { 0xC000, 0x3000, 0x3000 };
        RGBForeColor(&colour);
        PaintRect(&r);
        SetGWorld(savedPort, savedDevice);
        return world;
    }
};

// Each test starts with an empty queue window, five pictures in the sitting, none marked by the
// fixture, and the one-image canvas chosen. The jobs themselves live in the global gPrintRecords,
// which tests read and change directly; the window adds to it, shows it in the grid and works it
// off through the idle calls or SendAllJobsToSpooler. What was printed is then read back from the
// spooler folder with TakeJobs.
class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // The queue prints for real into a spooler folder of the test:
        // canvas 1 with a one-picture template, canvas 2 with three places
        // for the marked pictures.
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Three", 3);
        fSavedPrinting = *getMyPrintingPrefs();
        // Keeps printing from stopping at a quantity dialog; the quantities in these tests come
        // from the job records.
        getMyPrintingPrefs()->showQuantityDialog = 0;
        sitting = vorltest::TestRoot() + "/QueueSitting";
        fs::create_directories(sitting);
        // Makes the handler the current one until TearDown; the queue looks up its images there.
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        for (const char* name : { "IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "IMG_0005.jpg" }) {
            vorltest::WriteFileBytes(sitting + "/" + name, { 0xFF, 0xD8, 0xFF, 0xD9 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
            // Images are numbered from 1 in the order they are added, so IMG_0003.jpg is image 3.
            // The tests depend on name and number agreeing.
            handler.AddFileToList(file);
        }
        fSavedType = getMyPrinterType();
        fSavedCanvas = getCurrentCanvas();
        // Points into the program's own table, not at a copy, so each row is saved before it is
        // replaced.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kType);
        const char* names[3] { "Portrait 8x10", "Collage of the marked", "Contact sheet, whole sitting" };
        for (short n = 0; n < 3; ++n) {
            fSavedCanvases[n] = table[n];
            // Row 0 becomes the one-image canvas, row 1 the marked-images canvas with the
            // three-place template, row 2 the canvas for all images. The mode is the row plus one.
            table[n] = jobtest::SheetCanvas(names[n], short(n + 1), n == 1 ? "Three" : "Sheet");
        }
        // Fewer than three marked images make AddItem refuse on this canvas, so a test that queues
        // it must mark at least three or lower this number.
        table[1].templateInfo.minNumOfMarkedRequired = 3;
        setMyPrinterType(kType);
        UseCanvas(kOneImage);
        // The test takes ownership of the window, while gPrintQueueWindow goes on pointing at the
        // same object, as the last check here confirms.
        window.reset(GetOrMakePrintQueueWindow());
        ASSERT_TRUE(window);
        ASSERT_EQ(gPrintQueueWindow, window.get());
    }
    void TearDown() override
    {
        // The window goes first, while the canvases, the handler and the spooler folders it worked
        // with still exist.
        window.reset();
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kType);
        for (short n = 0; n < 3; ++n)
            table[n] = fSavedCanvases[n];
        setMyPrinterType(fSavedType);
        // This is a pointer and may point into the table just restored, so the rows are put back
        // before it is made current again.
        SetCurrentCanvas(fSavedCanvas);
        *getMyPrintingPrefs() = fSavedPrinting;
        fTemplates.reset();
        fSpooler.reset();
        fScope.reset();
    }
    // Turns a canvas number counted from 1 into a table index: kMarked (2) picks row 1.
    void UseCanvas(short index) { SetCurrentCanvas(&getThePrinterCanvas(kType)[index - 1]); }
    // Leaves exactly the given images marked: all marks are cleared first, so Mark({}) unmarks
    // everything.
    void Mark(std::vector<short> numbers)
    {
        for (short n = 1; n <= handler.GetNumberOfFiles(); ++n)
            handler.GetFileList()->GetImage(n)->MarkImage(false);
        for (short n : numbers)
            handler.GetFileList()->GetImage(n)->MarkImage(true);
    }
    TPrintQueueGridView* Grid() { return window->GetGrid(); }
    // Rows and columns count from 1, whereas gPrintRecords counts from 0: row 1 shows
    // gPrintRecords[0].
    std::string Cell(short row, short column) { return std::string(Grid()->GetText({ row, column }).Bytes()); }
    // The parameter takes exactly four characters plus the closing zero, so an identifier of the
    // wrong length does not compile. The result is empty if the view is not found or has no title.
    std::string Title(const char (&id)[5])
    {
        CStr255_AC text;
        if (auto* titled = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType(id))))
            titled->GetText(text);
        return std::string(text.Bytes());
    }
    // A view that is not found counts as not enabled.
    bool Enabled(const char (&id)[5])
    {
        TView* view = window->FindSubView(MakeOSType(id));
        return view && view->IsViewEnabled();
    }
    // The operator's click on a button of the window.
    void Press(const char (&id)[5])
    {
        std::string why;
        // A failed ASSERT leaves only this helper; the test itself runs on with the failure
        // recorded.
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }
    // The operator's click on a row's picture name; with Command held the row
    // joins the rows selected.
    void ClickRow(short row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Column 3 holds the picture's name. The point is the middle of the cell in the grid's own
        // coordinates, which is what ClickView is given.
        const CLongRect_AC cell = Grid()->GetCellRect({ row, 3 });
        const CLongPoint_AC where((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        if (modifiers == Qt::NoModifier) {
            std::string why;
            ASSERT_TRUE(vorltest::ClickView(Grid(), where, &why)) << why;
            return;
        }
        // ClickInWindow is given a point in the window, so the grid's corner is added to the
        // cell's point.
        const CLongRect_AC frame = Grid()->GetFrameInWindow();
        vorltest::ClickInWindow(window.get(), CLongPoint_AC(frame.left + where.h, frame.top + where.v), modifiers);
    }

    // The jobs written since the last call, in the order written: the
    // pictures each one places and its quantity. They are taken away.
    struct Written {
        std::vector<std::string> pictures;
        short quantity;
        // Lets whole vectors of jobs be compared in one check, covering their number, order,
        // pictures and quantities.
        bool operator==(const Written&) const = default;
        // GoogleTest finds this function by its name and prints a failing job as "IMG_0002.jpg x1"
        // instead of raw bytes.
        friend void PrintTo(const Written& job, std::ostream* out)
        {
            for (const std::string& picture : job.pictures)
                *out << picture << " ";
            *out << "x" << job.quantity;
        }
    };
    // Reads each job file, notes its pictures and quantity, then deletes it together with the
    // copied images. A second call therefore reports only what was printed in between, and an
    // empty result means nothing was.
    std::vector<Written> TakeJobs()
    {
        const std::string& jobs = fSpooler->jobs;
        std::vector<std::string> names = jobtest::Names(jobs);
        // The write time gives the order of printing. Files with equal times keep the order in
        // which they were listed, which is why the sort is a stable one.
        std::stable_sort(names.begin(), names.end(), [&jobs](const std::string& a, const std::string& b) {
            return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
        });
        std::vector<Written> written;
        for (const std::string& name : names) {
            // A file that cannot be read fails the test here with its name and the reason, but the
            // loop goes on, so the folder is still emptied.
            const auto job = vorltest::ReadJobFile(jobs + "/" + name, vorltest::JobExpectation { kType, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            Written one { {}, job.printQuantity };
            for (const auto& place : job.imagePlaces)
                one.pictures.push_back(place.fileName);
            written.push_back(one);
            fs::remove(jobs + "/" + name);
        }
        // The picture copies are cleared only after all the jobs have been read, so nothing from
        // this round is left for the next.
        for (const std::string& name : jobtest::Names(fSpooler->images, true, true))
            fs::remove(fSpooler->images + "/" + name);
        return written;
    }

    ThumbnailHandler handler;
    std::string sitting;
    std::unique_ptr<TPrintQueueWindow> window;
    // Takes the place of the operator for the whole test: it records each alert and gives the
    // answers queued beforehand.
    vorltest::RecordingAlertPresenter alerts;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    tPrintingPrefs fSavedPrinting;
    // Full copies of the three table rows, whereas fSavedCanvas below is only a pointer.
    tNewCanvasSizesVersion14 fSavedCanvases[3];
    short fSavedType { 0 };
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

TEST_F(PrintQueue, PostCreateDimsTheButtonsAndAddingEnablesThem)
{
    EXPECT_FALSE(Enabled("strt"));
    EXPECT_FALSE(Enabled("rmve"));
    EXPECT_FALSE(Enabled("aj2s"));
    // Hidden first, so that IsShown below proves that AddItem itself brings the window up.
    window->Show(false, false);
    ASSERT_TRUE(window->AddItem(3));
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(Enabled("strt"));
    EXPECT_TRUE(Enabled("aj2s"));
    EXPECT_EQ(window->GetJobCount(), 1);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 1);
    EXPECT_EQ(Grid()->GetRowHeight(1), 32);
    // A job added without further settings has quantity 1 and takes over the printer type that was
    // chosen at that moment.
    EXPECT_EQ(gPrintRecords[0].quantity, 1);
    EXPECT_EQ(gPrintRecords[0].imageNumber, 3);
    EXPECT_EQ(gPrintRecords[0].printerType, kType);
}

TEST_F(PrintQueue, NothingIsQueuedWhileTheSpoolerRuns)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run under dbus-run-session";
    vorltest::UseUniqueBusNames();
    ASSERT_TRUE(FindApplicationFolder());
    // Made before the launch, so that it is there to notice the start.
    vorltest::SpoolerPeer peer;
    ASSERT_EQ(LaunchApplication(MakeOSType("QVIb")), noErr);
    // Waits until the spooler has really started; otherwise AddItem might still find it absent and
    // accept the job.
    ASSERT_TRUE(peer.WaitForStarts(1));
    // Type 4 has a refusal of its own with another message (see the refusals test). Here it must
    // give the spooler's message, so the running spooler is checked first.
    for (short type : { kType, short(17), short(4) }) {
        setMyPrinterType(type);
        EXPECT_FALSE(window->AddItem(2)) << type;
        ASSERT_FALSE(alerts.Messages().empty());
        EXPECT_EQ(alerts.Messages().back(), "Can not use Queue Printing while Spooler Application is running\u2026");
    }
    // One message for each of the three attempts, and no other text in between.
    EXPECT_EQ(alerts.Messages().size(), 3u);
    EXPECT_EQ(window->GetJobCount(), 0);
}

TEST_F(PrintQueue, OnASmallScreenTheWindowSitsBottomLeft)
{
    // A screen 640 wide that begins at 20 and ends at 480. It is needed only while the window is
    // being created, since the position is settled then.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 20, 640, 480) }; });
    // Built straight from the template, because GetOrMakePrintQueueWindow would hand back the
    // window that already exists.
    std::unique_ptr<TWindow> second(NewTemplateWindow(kPrintQueueViewID, nullptr));
    SetDisplayProvider(nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(gPrintQueueWindow, window.get()); // the first one stays the queue
    // Both edges are those of the small screen: its bottom at 480 and its left at 0.
    EXPECT_EQ(second->GetFrame().bottom, 480);
    EXPECT_EQ(second->GetFrame().left, 0);
}

TEST_F(PrintQueue, RefusalsLeaveTheQueueUnchanged)
{
    // Outside numbers (a drag of another program) add nothing, silently.
    for (long number : { 0L, -1L, 6L, 99L })
        EXPECT_FALSE(window->AddItem(number)) << number;
    EXPECT_TRUE(alerts.Alerts().empty());

    // Printer types 4 and 8: message 17 of list 4001.
    for (short type : { 4, 8 }) {
        setMyPrinterType(type);
        EXPECT_FALSE(window->AddItem(1)) << type;
    }
    // The loop left another printer type chosen, so type and canvas are both set again before the
    // next refusal is tried.
    setMyPrinterType(kType);
    UseCanvas(kOneImage);
    ASSERT_EQ(alerts.Messages().size(), 2u);
    EXPECT_EQ(alerts.Messages()[0], "Queue printing is not available for this printer.");

    // A marked-images canvas needing 3 with 2 marked: alert 1002 with "3".
    Mark({ 2, 5 });
    UseCanvas(kMarked);
    EXPECT_FALSE(window->AddItem(1));
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1002);
    // The "3" is the minNumOfMarkedRequired that SetUp wrote into this canvas, not the number of
    // images marked, which is 2.
    EXPECT_EQ(alerts.Alerts().back().params[0], "3");
    EXPECT_EQ(window->GetJobCount(), 0);

    // 20 jobs, then the 21st: message 11.
    UseCanvas(kAll);
    // The 20th job is still accepted. The 21st call returns false and leaves both the count and
    // the grid at 20.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(window->AddItem(1));
    EXPECT_FALSE(window->AddItem(1));
    EXPECT_EQ(alerts.Messages().back(), "The print list is full: no more items can be added.");
    EXPECT_EQ(window->GetJobCount(), 20);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 20);
}

TEST_F(PrintQueue, TheSameCanvasForTheSameImageAsksAlert1027)
{
    ASSERT_TRUE(window->AddItem(2));
    // The answer is queued before the call, because AddItem poses the alert and acts on the answer
    // before it returns.
    alerts.QueueAnswer(2); // keeps one job
    EXPECT_FALSE(window->AddItem(2));
    EXPECT_EQ(window->GetJobCount(), 1);
    alerts.QueueAnswer(1); // adds a second
    EXPECT_TRUE(window->AddItem(2));
    EXPECT_EQ(window->GetJobCount(), 2);
    EXPECT_TRUE(window->AddItem(3)); // another image: no question
    std::vector<short> asked;
    for (const auto& call : alerts.Alerts())
        asked.push_back(call.alertID);
    // Four calls but two questions: neither the first job for image 2 nor the one for image 3 asks
    // anything.
    EXPECT_EQ(asked, (std::vector<short> { 1027, 1027 }));
}

TEST_F(PrintQueue, GridShowsTheJobs)
{
    ASSERT_TRUE(window->AddItem(2));
    // Three marks satisfy the canvas's minimum and also supply the 3 in "3 Marked Images".
    Mark({ 1, 2, 4 });
    UseCanvas(kMarked);
    ASSERT_TRUE(window->AddItem(1));
    UseCanvas(kAll);
    ASSERT_TRUE(window->AddItem(1));
    // The array counts from 0 and the grid's columns from 1, hence widths[c - 1].
    const short widths[6] { 40, 18, 100, 20, 75, 157 };
    for (short c = 1; c <= 6; ++c)
        EXPECT_EQ(Grid()->GetColumnWidth(c), widths[c - 1]);
    // Column 2 is the row's own number, column 3 the pictures, 4 the quantity, 5 the printer and 6
    // the canvas name.
    EXPECT_EQ(Cell(1, 2), "1");
    EXPECT_EQ(Cell(1, 3), "IMG_0002.jpg");
    EXPECT_EQ(Cell(2, 3), "3 Marked Images");
    EXPECT_EQ(Cell(3, 3), "All Images");
    EXPECT_EQ(Cell(3, 4), "1");
    // The expected name comes from the same lookup the program offers, so the test does not depend
    // on how the printer is called.
    CStr255_AC printer;
    GetStringFromPrinterType(kType, printer);
    EXPECT_EQ(Cell(1, 5), std::string(printer.Bytes()));
    EXPECT_EQ(Cell(3, 6), "Contact sheet, whole sitting");
    // Reading a row's file name leaves the current image alone.
    handler.SetCurrentFile(4);
    (void)Cell(1, 3);
    // Row 1 names image 2 while image 4 is current; fetching that name must not move the sitting
    // to image 2.
    EXPECT_EQ(handler.GetCurrentFile(), 4);
}

TEST_F(PrintQueue, IdlePrintsOneJobAPassWithItsOwnImagesAndQuantity)
{
    ASSERT_TRUE(window->AddItem(2));
    Mark({ 2, 5 });
    UseCanvas(kMarked);
    // The marks at the moment of AddItem count, so the job keeps images 2, 3 and 5. The earlier
    // pair would have been too few.
    Mark({ 2, 3, 5 });
    ASSERT_TRUE(window->AddItem(4));
    // Changed in the record itself; the job must print with this number and not with the 1 it was
    // given when added.
    gPrintRecords[1].quantity = 3;
    Mark({ 1 }); // the marks changed since
    // Image 4 is current while the first job is for image 2, so printing the current image by
    // mistake would show up.
    handler.SetCurrentFile(4);

    window->StartQueue();
    EXPECT_EQ(Title("strt"), "Pause");
    // One idle call prints one job; the second stays queued until the next call.
    IdlePrintQueue();
    // The job's own picture, not the one shown.
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0002.jpg" }, 1 } }));
    EXPECT_EQ(window->GetJobCount(), 1);
    IdlePrintQueue();
    // The pictures marked when it was queued, three times.
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0005.jpg" }, 3 } }));
    // The last job is gone, so there is nothing left to start or send, yet the queue still counts
    // as running. It stops only at the next idle call, which finds the list empty.
    EXPECT_FALSE(Enabled("strt"));
    EXPECT_FALSE(Enabled("aj2s"));
    EXPECT_TRUE(window->IsRunning());
    IdlePrintQueue();
    EXPECT_FALSE(window->IsRunning());
    EXPECT_EQ(Title("strt"), "Start");
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(PrintQueue, StartSetsAnIdleFrequencyWhenThereWasNone)
{
    std::unique_ptr<TApplication> app;
    // An application object is made only if none exists yet; one made here goes away again at the
    // end of the test.
    if (!gApplication)
        app = std::make_unique<TApplication>();
    ASSERT_TRUE(gApplication);
    const UInt32 saved = gApplication->GetIdleFreq();
    // kMaxIdleTime counts as having no idle frequency, so StartQueue puts 120 in its place. A real
    // value such as the 30 below is left alone.
    gApplication->SetIdleFreq(kMaxIdleTime);
    window->StartQueue();
    EXPECT_EQ(gApplication->GetIdleFreq(), 120u);
    gApplication->SetIdleFreq(30);
    window->StartQueue();
    EXPECT_EQ(gApplication->GetIdleFreq(), 30u);
    // The frequency belongs to the shared application object, so the former value is put back.
    gApplication->SetIdleFreq(saved);
}

TEST_F(PrintQueue, AFailedJobFollowsTheAnswerToAlert1010)
{
    for (long image : { 1, 2, 3 })
        ASSERT_TRUE(window->AddItem(image));
    window->StartQueue();
    // Lists the alerts posed so far without number 1001, so the plain messages shown with each
    // failure do not hide the sequence of 1010s.
    const auto answered = [this] {
        std::vector<short> asked;
        for (const auto& call : alerts.Alerts())
            if (call.alertID != 1001)
                asked.push_back(call.alertID);
        return asked;
    };
    // The picture cannot be copied: the operator reads why and that the
    // print was not made, then answers alert 1010.
    const auto failWith = [this](const char* picture, short answer) {
        // The file is away only during this one idle call. It is back when the lambda ends, so a
        // later attempt at the same job can succeed.
        const MissingPicture card(sitting + "/" + picture);
        // Answers are used up in order: one for each of the two messages, then the one meant for
        // alert 1010.
        alerts.QueueAnswer(1);
        alerts.QueueAnswer(1);
        alerts.QueueAnswer(answer);
        // Messages add up over the whole test, so this count marks where those of the present
        // failure begin.
        const std::size_t before = alerts.Messages().size();
        IdlePrintQueue();
        const std::vector<std::string> messages = alerts.Messages();
        ASSERT_EQ(messages.size(), before + 2) << picture;
        EXPECT_NE(messages[before].find(std::string("'") + picture + "'"), std::string::npos) << messages[before];
        EXPECT_EQ(messages[before + 1], "Could not complete Printing because an error occurred");
    };

    // 2: the job stays first and is tried again at the next idle.
    failWith("IMG_0001.jpg", 2);
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_EQ(answered(), std::vector<short> { 1010 });
    EXPECT_TRUE(window->IsRunning());
    EXPECT_EQ(window->GetJobCount(), 3);
    IdlePrintQueue();
    // The repeated attempt finds the file again and prints the job once, which leaves two of the
    // three.
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0001.jpg" }, 1 } }));
    EXPECT_EQ(window->GetJobCount(), 2);

    // 1: the failed job is removed and the queue goes on.
    failWith("IMG_0002.jpg", 1);
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_TRUE(window->IsRunning());
    EXPECT_EQ(window->GetJobCount(), 1);
    // The later jobs move down one place, so the job for image 3 is now the first record.
    EXPECT_EQ(gPrintRecords[0].imageNumber, 3);

    // 3: the queue stops, "Resume".
    failWith("IMG_0003.jpg", 3);
    EXPECT_TRUE(TakeJobs().empty());
    EXPECT_FALSE(window->IsRunning());
    // After a stop through the alert the button says "Resume"; a queue that simply ran empty says
    // "Start".
    EXPECT_EQ(Title("strt"), "Resume");
    EXPECT_EQ(Title("stat"), "The queue is stopped.");
    EXPECT_EQ(window->GetJobCount(), 1);
    EXPECT_EQ(answered(), (std::vector<short> { 1010, 1010, 1010 }));
}

TEST_F(PrintQueue, AJobWhoseImageLeftTheSittingFailsAndPrintsNothing)
{
    ASSERT_TRUE(window->AddItem(5));
    handler.RemoveImageFromList(5); // the sitting lost the image since
    window->StartQueue();
    alerts.QueueAnswer(3);
    IdlePrintQueue();
    EXPECT_TRUE(TakeJobs().empty());
    ASSERT_GE(alerts.Alerts().size(), 2u);
    EXPECT_NE(alerts.Messages().back().find("no longer in the sitting"), std::string::npos);
    // The message about the missing image comes first and alert 1010 last, so the operator knows
    // the reason before being asked. The job is kept after answer 3.
    EXPECT_EQ(alerts.Alerts().back().alertID, 1010);
    EXPECT_EQ(window->GetJobCount(), 1);
}

// Printing takes each printed image out of the sitting (remove after
// printing): the later images move up, and every job still prints its own.
// Printed for real into a spooler folder of the test.
TEST_F(PrintQueue, JobsPrintTheirOwnImagesWhenPrintedImagesLeaveTheSitting)
{
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(kType);
    // The marked-images job will have only one image left by the time it prints, so its canvas
    // gets a template with one place and a minimum of one.
    jobtest::LinkTemplate(table[1], "Sheet");
    table[1].templateInfo.minNumOfMarkedRequired = 1;
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;

    // Removing image 2 after its print turns the sitting into 1, 3, 4, 5. Number 3 would then be
    // IMG_0004.jpg, so a job that trusted its old number would print the wrong picture.
    for (long image : { 2, 3, 4 })
        ASSERT_TRUE(window->AddItem(image));
    Mark({ 3, 4, 5 });
    UseCanvas(kMarked);
    ASSERT_TRUE(window->AddItem(1));
    // With no marks left in the sitting, the fourth job can only go by the list it stored when it
    // was queued: 3, 4 and 5.
    Mark({});
    window->SendAllJobsToSpooler();

    // Each job holds the copy of its own picture; the marked-images job
    // marks the images it was queued with that are still there: only 5.
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0002.jpg" }, 1 },
                                                  { { "IMG_0003.jpg" }, 1 },
                                                  { { "IMG_0004.jpg" }, 1 },
                                                  { { "IMG_0005.jpg" }, 1 } }));
    EXPECT_EQ(window->GetJobCount(), 0);
    // Four different images were printed and removed, so one of the five remains.
    ASSERT_EQ(handler.GetNumberOfFiles(), 1);
    EXPECT_EQ(std::string(handler.GetFileList()->GetImage(1)->GetFileName().Bytes()), "IMG_0001.jpg");
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(PrintQueue, SendAllJobsHandsThemToTheSpoolerInOrder)
{
    for (long image : { 1, 2, 3 })
        ASSERT_TRUE(window->AddItem(image));
    gPrintRecords[1].quantity = 2;
    // Needs neither StartQueue nor idle calls: the whole list is written within this one call and
    // the grid is emptied.
    window->SendAllJobsToSpooler();
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0001.jpg" }, 1 },
                                                  { { "IMG_0002.jpg" }, 2 },
                                                  { { "IMG_0003.jpg" }, 1 } }));
    EXPECT_EQ(window->GetJobCount(), 0);
    EXPECT_EQ(Grid()->GetNumberOfRows(), 0);

    // A job that fails stops the sending; it and the later ones stay queued.
    for (long image : { 1, 2, 3 })
        ASSERT_TRUE(window->AddItem(image));
    {
        // Only the second of three jobs can fail here, which shows both that the first is still
        // sent and that the third is not tried.
        const MissingPicture card(sitting + "/IMG_0002.jpg");
        window->SendAllJobsToSpooler();
    }
    EXPECT_EQ(TakeJobs(), (std::vector<Written> { { { "IMG_0001.jpg" }, 1 } }));
    EXPECT_EQ(window->GetJobCount(), 2);
    // The failed job becomes the first record and the later one follows it, so sending again would
    // begin where it stopped.
    EXPECT_EQ(gPrintRecords[0].imageNumber, 2);
    EXPECT_EQ(gPrintRecords[1].imageNumber, 3);
}

TEST_F(PrintQueue, EditingButtonsRemoveAndMoveJobs)
{
    Mark({ 1, 2, 3 });
    UseCanvas(kMarked);
    // The jobs are now the marked images, image 2 and image 3. The first is recognised by its
    // canvas mode, the others by their image numbers.
    ASSERT_TRUE(window->AddItem(1));
    UseCanvas(kOneImage);
    ASSERT_TRUE(window->AddItem(2));
    ASSERT_TRUE(window->AddItem(3));

    // Up on row 1 and Down on the last row change nothing.
    ClickRow(1);
    Press("up  ");
    ClickRow(3);
    Press("down");
    EXPECT_EQ(gPrintRecords[0].canvas.templateInfo.templateMode1, kMarked);
    EXPECT_EQ(gPrintRecords[2].imageNumber, 3);

    // Elsewhere they swap, and the selection follows; the marked list moves
    // with its job.
    ClickRow(1);
    Press("down");
    // The order is now image 2, marked images, image 3.
    EXPECT_EQ(gPrintRecords[0].imageNumber, 2);
    ASSERT_TRUE(gPrintRecords[1].markedImages);
    EXPECT_EQ(*gPrintRecords[1].markedImages, (std::vector<SInt32> { 1, 2, 3 }));
    EXPECT_EQ(Grid()->FirstSelectedCell().row, 2);
    // Pressed without selecting again: it works on the row the selection followed to, row 2, and
    // so restores the first order.
    Press("up  ");
    EXPECT_EQ(Grid()->FirstSelectedCell().row, 1);
    EXPECT_EQ(gPrintRecords[0].canvas.templateInfo.templateMode1, kMarked);

    // Removing the first of three: the former second and third are rows 1, 2.
    ClickRow(1);
    Press("rmve");
    EXPECT_EQ(window->GetJobCount(), 2);
    EXPECT_EQ(Cell(1, 3), "IMG_0002.jpg");
    EXPECT_EQ(Cell(2, 3), "IMG_0003.jpg");
    EXPECT_EQ(Cell(2, 2), "2");
    // Two jobs remain, so this is the slot just vacated. It must hold no marked list, or the next
    // job placed there would inherit it.
    EXPECT_FALSE(gPrintRecords[2].markedImages);
    // Removing the selected row leaves nothing selected, so Remove has nothing to act on.
    EXPECT_FALSE(Enabled("rmve"));
    // A job queued next starts with quantity 1.
    gPrintRecords[1].quantity = 4;
    ASSERT_TRUE(window->AddItem(4));
    EXPECT_EQ(gPrintRecords[2].quantity, 1);

    // Two selected rows go together.
    ClickRow(1);
    // Rows 1 and 3 hold images 2 and 4, so only the job for image 3 survives.
    ClickRow(3, Qt::ControlModifier);
    Press("rmve");
    EXPECT_EQ(window->GetJobCount(), 1);
    EXPECT_EQ(gPrintRecords[0].imageNumber, 3);

    // A click below the last row, on no cell, clears the selection and dims Remove.
    ClickRow(1);
    ASSERT_TRUE(Enabled("rmve"));
    // One job is left, so row 1 is also the last row; 20 pixels below its bottom edge there is no
    // cell.
    const CLongRect_AC last = Grid()->GetCellRect({ 1, 3 });
    std::string why;
    ASSERT_TRUE(vorltest::ClickView(Grid(), CLongPoint_AC(last.left + 4, last.bottom + 20), &why)) << why;
    EXPECT_FALSE(Enabled("rmve"));
    EXPECT_FALSE(Grid()->AnyCellSelected());
}

TEST_F(PrintQueue, DoubleClickQuantityDialogStoresTheQuantity)
{
    ASSERT_TRUE(window->AddItem(2));
    long preset = 0;
    // Answered as it is posed: the operator reads the preset, types 3 and presses OK.
    SetModalResponder([&preset](TWindow* dialog) -> IDType {
        // Any other dialog is cancelled, so only the quantity dialog can lead to a stored number.
        if (dialog->GetIdentifier() != MakeOSType("qnty"))
            return MakeOSType("canc");
        if (auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView(MakeOSType("numb")))) {
            // Read before it is overwritten, to show that the dialog opens with the job's present
            // quantity, 1.
            preset = field->GetValue();
            field->SetValue(3, false);
        }
        return MakeOSType("ok  ");
    });
    // Calls what the double click leads to directly, for row 1; the result says whether the dialog
    // was confirmed.
    const bool asked = Grid()->AskQuantity(1);
    SetModalResponder(nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(preset, 1);
    EXPECT_EQ(gPrintRecords[0].quantity, 3);
    EXPECT_EQ(Cell(1, 4), "3");
}

TEST_F(PrintQueue, SurfaceShowsTheThumbnailOfCurrentImageJobsOnly)
{
    // Called for its side effect alone: the image's offscreen is filled in by it, as the next
    // check confirms, and the grid draws from that.
    handler.GetFileList()->GetImage(2)->GetOrientation(); // reads the thumbnail
    ASSERT_TRUE(handler.GetFileList()->GetImage(2)->GetOffscreen());
    // The all-images job first: the thumbnail must stand in its own row's cell.
    UseCanvas(kAll);
    ASSERT_TRUE(window->AddItem(2));
    UseCanvas(kOneImage);
    ASSERT_TRUE(window->AddItem(2));
    window->Open();
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The samples are taken in window coordinates. With a first column 40 wide and rows 32 high,
    // (20, 16) is the middle of the first cell and (20, 48) that of the cell below.
    const CLongRect_AC scroller = window->FindSubView(MakeOSType("scrl"))->GetFrameInWindow();
    // The all-images job has no thumbnail of its own, so its cell stays white even though it was
    // added with image 2.
    EXPECT_EQ(image.pixelColor(int(scroller.left + 20), int(scroller.top + 16)), QColor(Qt::white));
    const QColor thumb = image.pixelColor(int(scroller.left + 20), int(scroller.top + 16 + 32));
    EXPECT_GT(thumb.red(), 150);
    EXPECT_LT(thumb.green(), 100);
    // Saves the drawn window for viewing, but only when this variable names a folder; the checks
    // above do not depend on it.
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR")) {
        EXPECT_TRUE(image.save(QString::fromStdString(std::string(folder) + "/print_queue.png")));
    }
}

// A thumbnail dragged in this program: its package carries the image object.
class ImagePackage : public TDataPackage {
public:
    // Keeps the bare pointer and does not own it, so the object it points to must outlive the
    // package.
    explicit ImagePackage(void* image)
        : fImage(image)
    {
        fType = MakeOSType("prim");
    }
    void* GetData() override { return fImage; }

private:
    void* fImage;
};

TEST_F(PrintQueue, DroppedThumbnailsQueueTheirImageOnly)
{
    TView* scroller = window->FindSubView(MakeOSType("scrl"));
    ASSERT_TRUE(scroller);
    // The scroller is a registered drop target for image packages.
    ImagePackage third(handler.GetFileList()->GetImage(3));
    bool registered = false;
    // Acceptance alone is not enough: one and the same handler must belong to the scroller and
    // also take this package.
    for (TDragHandler* h : TDragHandler::GetDragHandlers())
        registered = registered || (h->fView == scroller && h->AcceptsPackage(&third));
    EXPECT_TRUE(registered);

    // The drop is delivered by calling the handler function directly. The package holds only an
    // image object, so the number 3 in the record must have been found from it.
    HandleAddToPrintQueue(scroller, CLongPoint_AC(5, 5), &third);
    ASSERT_EQ(window->GetJobCount(), 1);
    EXPECT_EQ(gPrintRecords[0].imageNumber, 3);

    // The address of a local number stands for an object that is not in the sitting's list.
    // Dropping it adds nothing, so the count stays at 1.
    int stranger = 0;
    ImagePackage foreign(&stranger);
    HandleAddToPrintQueue(scroller, CLongPoint_AC(5, 5), &foreign);
    EXPECT_EQ(window->GetJobCount(), 1);
}

} // namespace
