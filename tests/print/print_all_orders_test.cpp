// The input handler's batch runs over school orders: every image's order
// printed through one request into a spooler folder of the test and read
// back from it, the group-photo check before it, and the customer info files
// brought up to date.

#include "print/RequestTestSupport.h"

#include "print/OrderPrintRun.h"

#include "app/Vorl2000Application.h"
#include "preview/TPrintToolbarWindow.h"

#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/DatabasePrefs.h"
#include "sittings/OrderPrintRuns.h"

#include "files/FinderInfo.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "prevwin/PreviewWindowFixture.h"
#include "support/DecodedImage.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace jobtest;

namespace {

// The printer type of every order here. It picks the canvases, stands in the package lines and is
// what the written jobs are read back for.
constexpr short kSony = 9;

using Jobs = std::vector<PrintedJob>;

// Writes a real picture that can be decoded. The format is passed by name because the group
// photos' file names end in a blank, which leaves no usable suffix. A failed ASSERT returns from
// this helper only.
void WriteJpeg(const std::string& path, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG"));
}

FSSpec SpecOf(const std::string& path)
{
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // After a failure the caller still gets a spec, though not a usable one.
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

// Runs the handler's order printing without a window. AddImage writes a picture of a known colour
// with its order file; after the run, TakeJobs reads the jobs from the spooler folder and names
// each picture by its colour.
class PrintAllOrdersTest : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        // Saved before anything below changes them, and put back in TearDown.
        fSavedUseDatabase = getMyDatabasePrefs()->useDatabase;
        fSavedSecond = getThePrinterCanvas(kSony)[1];
        getMyDatabasePrefs()->useDatabase = 0;
        getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        // The handler's batch run gets its print run from this maker. TearDown takes it away
        // again, so no later test finds it set.
        setOrderPrintRunMaker(MakeOrderPrintRun);
        // Canvas 2 prints through the second spooler folder, which is
        // missing: a package on it cannot be printed.
        tNewCanvasSizesVersion14 broken = canvas;
        broken.templateInfo.spoolerFolder = 2;
        // The canvas array counts from 0, so index 1 is the canvas that package lines call 2.
        getThePrinterCanvas(kSony)[1] = broken;
        // A line holds the printer type, the canvas and the copies for one package. Copies
        // multiply with the quantity ordered: two of package 1 make 2 copies, and one of package 2
        // also makes 2. Package 4 is the one on the broken canvas 2.
        StorePackage(1, { { kSony, 1, 1, {} } }, "Portrait");
        StorePackage(2, { { kSony, 1, 2, {} } }, "Wallets");
        StorePackage(3, { { kSony, 1, 1, {} } }, "Poster");
        StorePackage(4, { { kSony, 2, 1, {} } }, "Lost");

        // The pictures of the orders instead of the fixture's sitting.
        handler.ClearFileList();
        folder = vorltest::TestRoot() + "/Orders Sitting";
        // Emptied first, so that pictures, orders or info files of an earlier test cannot take
        // part in this one.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        setOrderPrintRunMaker(nullptr);
        getThePrinterCanvas(kSony)[1] = fSavedSecond;
        getMyDatabasePrefs()->useDatabase = fSavedUseDatabase;
        // The base class goes last, after this class has put back what it changed on top of it.
        RequestFixture::TearDown();
    }

    // Adds picture `name` of its own colour to the folder and the list, with
    // the order lines given (package, quantity).
    void AddImage(const std::string& name, std::vector<std::pair<short, short>> lines)
    {
        const std::string path = folder + "/" + name;
        // The number goes on counting when the list is cleared within a test, so a picture written
        // again under the same name gets a new colour.
        const int n = int(fColours.size());
        // Each channel steps by its own amount and wraps at 220, which keeps it clear of white.
        // Picture 0 is (30, 60, 90) and picture 1 is (70, 150, 20), since 240 wraps to 20.
        const uint32_t rgb = uint32_t(((40 * n + 30) % 220) << 16 | ((90 * n + 60) % 220) << 8 | ((150 * n + 90) % 220));
        fColours.emplace_back(name, rgb);
        vorltest::WriteFileBytes(path, imagefixtures::MakeSolidJPEG(40, 30, UInt8(rgb >> 16), UInt8(rgb >> 8), UInt8(rgb)));
        const FSSpec fileSpec = SpecOf(path);
        // Without lines no order file is written at all, which is how a picture without an order
        // looks to the run.
        if (!lines.empty()) {
            // The slots start as zero, so those after the given lines hold no package.
            tStudentOrderStruct order[kStudentOrderSlots] {};
            for (std::size_t i = 0; i < lines.size(); ++i)
                order[i] = { lines[i].first, lines[i].second };
            writeStudentOrderFile(fileSpec, order);
        }
        handler.AddFileToList(fileSpec);
    }

    // The usual sitting: A orders two packages, B nothing and C one. A full run therefore writes
    // three jobs, two of A and one of C.
    void AddSittingABC()
    {
        AddImage("A.jpg", { { 1, 2 }, { 3, 1 } });
        AddImage("B.jpg", {});
        AddImage("C.jpg", { { 2, 1 } });
        ASSERT_EQ(handler.GetNumberOfFiles(), 3);
    }

    // The jobs written, in the order written; the jobs and copies are taken away.
    Jobs TakeJobs() { return TakePrintedJobs(jobs, images, fColours, { 9, true, false }); }
    // The pictures printed, one for each job.
    std::vector<std::string> PrintedPictures()
    {
        // Reading takes the jobs away, so a second call sees only what was printed since. A
        // picture appears once for each job, whatever the number of copies.
        std::vector<std::string> pictures;
        for (const PrintedJob& job : TakeJobs())
            pictures.push_back(job.picture);
        return pictures;
    }

    std::string folder;

private:
    ColouredPictures fColours;
    SInt16 fSavedUseDatabase { 0 };
    tNewCanvasSizesVersion14 fSavedSecond;
};

using Pictures = std::vector<std::string>;

// Checks the package and the copies as well as the picture. C asks for one Wallets package, which
// holds two copies, so its job says 2.
TEST_F(PrintAllOrdersTest, PrintsTheOrderOfEveryImageThatHasOneInListOrder)
{
    AddSittingABC();
    handler.PrintAllOrders();
    // B has no order file.
    EXPECT_EQ(TakeJobs(), (Jobs { { "A.jpg", "Portrait", 2 }, { "A.jpg", "Poster", 1 }, { "C.jpg", "Wallets", 2 } }));
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(handler.GetNumberOfFiles(), 3) << "the list is the caller's to empty";
}

// Printing takes each printed picture out of the list and moves the later
// ones up: every order still prints, each with its own picture.
TEST_F(PrintAllOrdersTest, EveryOrderPrintsItsOwnPictureWhilePrintedPicturesLeave)
{
    // With this on, the list shrinks during the run. Once 1.jpg has left, 2.jpg stands in first
    // place; a run that simply stepped on to the second place would print 3.jpg next and miss
    // every other picture.
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    for (const char* name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" })
        AddImage(name, { { 1, 1 } });
    handler.PrintAllOrders();
    EXPECT_EQ(PrintedPictures(), (Pictures { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" }));
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(PrintAllOrdersTest, AnEmptyListOrAnUnconfirmedDatabasePrintsNothing)
{
    {
        // The responder is set up although no window is expected, so that a window shown by
        // mistake is recorded.
        vorltest::ModalResponderScope responder(MakeOSType("ok  "));
        handler.PrintAllOrders();
        EXPECT_TRUE(responder.Posed().empty()) << "nothing is asked for an empty list";
    }
    AddSittingABC();
    getMyDatabasePrefs()->useDatabase = 1;
    // The operator cancels the database window. It must have been shown exactly once, and nothing
    // may be printed.
    vorltest::ModalResponderScope responder(MakeOSType("canc"));
    handler.PrintAllOrders();
    EXPECT_EQ(responder.Posed().size(), 1u) << "the database is shown for confirmation";
    EXPECT_TRUE(TakeJobs().empty());
}

// A's order cannot be printed (its package prints through a missing
// spooler folder): the operator is told, asked whether to go on with the
// order (alert 1044: stop), then whether to go on with the run.
TEST_F(PrintAllOrdersTest, AFailedPrintAsksWhetherToGoOn)
{
    struct Row {
        short answer;
        Pictures printed;
    };
    // The last answer decides about the run: 2 stops it with nothing printed, while 1 goes on,
    // past B without an order, to C.
    for (const Row& row : { Row { 2, {} }, Row { 1, { "C.jpg" } } }) {
        SCOPED_TRACE(row.answer);
        handler.ClearFileList();
        // Alerts of the first row are still in the list when the second runs, so only those after
        // this count are compared.
        const std::size_t before = alerts.Alerts().size();
        AddImage("A.jpg", { { 4, 1 } });
        AddImage("B.jpg", {});
        AddImage("C.jpg", { { 2, 1 } });
        // Answers are used in the order they are queued: one for the message 1001, one for 1044,
        // which stops this order, and one for 1078 about the rest of the run.
        alerts.QueueAnswer(1); // the message
        alerts.QueueAnswer(2);
        alerts.QueueAnswer(row.answer);
        handler.PrintAllOrders();
        std::vector<short> shown;
        for (std::size_t i = before; i < alerts.Alerts().size(); ++i)
            shown.push_back(alerts.Alerts()[i].alertID);
        EXPECT_EQ(shown, (std::vector<short> { 1001, 1044, 1078 })) << "the failure, then the questions";
        EXPECT_EQ(PrintedPictures(), row.printed);
    }
}

// Three runs over one sitting: without group photos, with the first of two cancelled, and with the
// last cancelled. Only the third prints nothing.
TEST_F(PrintAllOrdersTest, GroupPhotosAreShownBeforePrinting)
{
    getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 1;
    AddSittingABC();
    {
        // None in the folder: no window, and the orders print.
        vorltest::ModalResponderScope responder(MakeOSType("cncl"));
        handler.PrintAllOrders();
        EXPECT_TRUE(responder.Posed().empty());
        // A stands here twice because its order has two lines and each makes its own job.
        EXPECT_EQ(PrintedPictures(), (Pictures { "A.jpg", "A.jpg", "C.jpg" }));
    }
    WriteJpeg(folder + "/Group Photo 1 3600.JPG ", Qt::red);
    WriteJpeg(folder + "/Group Photo 2 3700.JPG ", Qt::blue);
    {
        // Only the answer to the last one shown counts.
        std::vector<std::string> shownNames;
        std::vector<bool> withPicture;
        SetModalResponder([&](TWindow* window) -> IDType {
            CStr255_AC text;
            if (auto* name = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file"))))
                name->GetText(text);
            // A Pascal string: the characters start at index 1 and the length is passed
            // separately.
            shownNames.emplace_back(reinterpret_cast<const char*>(&text[1]), text.Length());
            auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("pict")));
            withPicture.push_back(picture && picture->GetOffscreen());
            // Cancels the first photo and accepts the second. The run must still print.
            return shownNames.size() == 1 ? MakeOSType("cncl") : MakeOSType("ok  ");
        });
        handler.PrintAllOrders();
        // The responder holds references to the local vectors, so it is removed before they go out
        // of scope.
        SetModalResponder(nullptr);
        // The name shown is in capitals and stops after the photo's number: "Group Photo 1
        // 3600.JPG " becomes "GROUP PHOTO 1".
        EXPECT_EQ(shownNames, (std::vector<std::string> { "GROUP PHOTO 1", "GROUP PHOTO 2" }));
        EXPECT_EQ(withPicture, (std::vector<bool> { true, true }));
        EXPECT_EQ(PrintedPictures(), (Pictures { "A.jpg", "A.jpg", "C.jpg" }));
    }
    {
        vorltest::ModalResponderScope responder(std::vector<IDType> { MakeOSType("ok  "), MakeOSType("cncl") });
        handler.PrintAllOrders();
        EXPECT_EQ(responder.Posed().size(), 2u);
        EXPECT_TRUE(TakeJobs().empty()) << "cancelling the last group photo stops the run";
    }
}

// "Group Photo 10" also begins with "Group Photo 1". A search by beginning alone would find the
// file for both numbers and show it twice; it must be shown once, as number 10.
TEST_F(PrintAllOrdersTest, GroupPhotoOneIsNotGroupPhotoTen)
{
    getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 1;
    AddSittingABC();
    WriteJpeg(folder + "/Group Photo 10 4100.JPG ", Qt::green);
    std::vector<std::string> shownNames;
    SetModalResponder([&](TWindow* window) -> IDType {
        CStr255_AC text;
        if (auto* name = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("file"))))
            name->GetText(text);
        shownNames.emplace_back(reinterpret_cast<const char*>(&text[1]), text.Length());
        return MakeOSType("ok  ");
    });
    handler.PrintAllOrders();
    SetModalResponder(nullptr);
    EXPECT_EQ(shownNames, (std::vector<std::string> { "GROUP PHOTO 10" }));
    EXPECT_EQ(PrintedPictures(), (Pictures { "A.jpg", "A.jpg", "C.jpg" }));
}

// The operator's way to the run: the sitting's preview window open, the
// print toolbar's print menu (pop4), item 17. Remove after printing is on:
// every printed picture leaves the strip and the later ones move up.
class PrintAllOrdersFromTheToolbar : public prevwintest::PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        app = vorltest::StartApplication();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        preview->level = 3;
        // Filled by position, so the order has to match the members of fSaved. The preferences and
        // the first canvas are copied before the lines below change them.
        fSaved = { *getMyPrintingPrefs(), *getMyChooserPrefs(), getMyDatabasePrefs()->useDatabase, getMyPrinterType(),
                   getThePrinterCanvas(kSony)[0], getCurrentCanvas() };
        // Spooler and templates folders of the test's own. They have to exist before the template
        // is written and before a canvas that prints through them is set.
        fSpooler = std::make_unique<SpoolerFoldersScope>();
        fTemplates = std::make_unique<TemplatesFolderScope>();
        createImageAndJobFolders();
        WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        getThePrinterCanvas(kSony)[0] = SheetCanvas("5x7");
        setMyPrinterType(kSony);
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        getMyDatabasePrefs()->useDatabase = 0;
        getMyPrintingPrefs()->showGroupPhotosBeforePrintingOrders = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
        StorePackage(1, { { kSony, 1, 1, {} } }, "Portrait");
        setOrderPrintRunMaker(MakeOrderPrintRun);
    }
    void TearDown() override
    {
        setOrderPrintRunMaker(nullptr);
        // The base class is torn down while the folders and the changed preferences are still in
        // place. Then the folders go, the saved values return, and the application stops last.
        PreviewWindowTest::TearDown();
        fTemplates.reset();
        fSpooler.reset();
        *getMyPrintingPrefs() = fSaved.printing;
        *getMyChooserPrefs() = fSaved.chooser;
        getMyDatabasePrefs()->useDatabase = fSaved.useDatabase;
        getThePrinterCanvas(kSony)[0] = fSaved.first;
        SetCurrentCanvas(fSaved.current);
        setMyPrinterType(fSaved.printerType);
        vorltest::StopApplication(app);
    }

    // The pictures in the order of the print jobs, known by their colours.
    std::vector<std::string> PrintedPictures(const std::vector<std::pair<std::string, prevwintest::Rgb>>& sitting)
    {
        // The strip's pictures carry their colours as three bytes. They are packed as 0xRRGGBB,
        // the form the job reader compares with: { 200, 30, 30 } becomes 0xC81E1E.
        ColouredPictures colours;
        for (const auto& [name, rgb] : sitting)
            colours.emplace_back(name, uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | uint32_t(rgb.b));
        std::vector<std::string> pictures;
        for (const PrintedJob& job : TakePrintedJobs(fSpooler->jobs, fSpooler->images, colours, { kSony, true, false }))
            pictures.push_back(job.picture);
        return pictures;
    }

    std::unique_ptr<TVorl2000Application> app;

private:
    std::unique_ptr<SpoolerFoldersScope> fSpooler;
    std::unique_ptr<TemplatesFolderScope> fTemplates;
    // The member order is the order of the list assigned in SetUp.
    struct {
        tPrintingPrefs printing;
        tChooserPreferences chooser;
        SInt16 useDatabase;
        short printerType;
        tNewCanvasSizesVersion14 first;
        // A pointer to whichever canvas was current, not a copy of it. The canvas contents are
        // saved separately in `first`.
        tNewCanvasSizesVersion14* current;
    } fSaved {};
};

// The same demand as in the run without a window, but through the menu and with the preview open,
// where each printed picture also leaves the strip during the run.
TEST_F(PrintAllOrdersFromTheToolbar, EveryOrderPrintsItsOwnPictureWhilePrintedPicturesLeaveTheStrip)
{
    const std::vector<std::pair<std::string, prevwintest::Rgb>> pictures {
        { "IMG_0001.JPG", { 200, 30, 30 } }, { "IMG_0002.JPG", { 30, 200, 30 } }, { "IMG_0003.JPG", { 30, 30, 200 } },
        { "IMG_0004.JPG", { 200, 200, 30 } }, { "IMG_0005.JPG", { 200, 30, 200 } }, { "IMG_0006.JPG", { 30, 200, 200 } },
    };
    // Every picture orders package 1 once, so six jobs are expected, in the order of the strip.
    for (const auto& [name, rgb] : pictures)
        previewtest::WriteStudentOrder(Add(name, prevwintest::SolidJPEG(64, 48, rgb))->GetFile()->GetFileSpec(), { 1 });
    ASSERT_TRUE(app->DoCreatePreviewImageWindow(2));
    window = GetPreviewImageWindow();
    ASSERT_NE(window, nullptr);
    auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar());
    ASSERT_NE(toolbar, nullptr);
    auto* print = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop4")));
    ASSERT_NE(print, nullptr);

    std::string why;
    // If the item cannot be chosen, the test ends here and reports the reason, since without the
    // run the later checks would mean nothing.
    ASSERT_TRUE(vorltest::ChoosePopupItem(print, 17, &why)) << why;
    EXPECT_EQ(PrintedPictures(pictures), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG",
                                                                      "IMG_0004.JPG", "IMG_0005.JPG", "IMG_0006.JPG" }));
    EXPECT_EQ(handler.GetNumberOfFiles(), 0) << "every printed picture left the strip";
    EXPECT_TRUE(alerts.Messages().empty());
}

// Takes over the whole fixture for its folder and AddImage; no orders are printed here.
class CustomerInfoDatesTest : public PrintAllOrdersTest { };

TEST_F(CustomerInfoDatesTest, InfoFilesAreMadeAndTakeTheLatestImageDate)
{
    // The part before the underscore ties a picture to its info file: two pictures belong to
    // 1234.info and one to 5678.info.
    AddImage("1234_001.jpg", {});
    AddImage("1234_002.jpg", {});
    AddImage("5678_001.jpg", {});
    const FSSpec first = SpecOf(folder + "/1234_001.jpg");
    const FSSpec second = SpecOf(folder + "/1234_002.jpg");
    // 5678 has no info file yet; 1234's is older than both of its images.
    vorltest::WriteFileBytes(folder + "/1234.info", std::vector<unsigned char>(6504, 0));
    const FSSpec info = SpecOf(folder + "/1234.info");
    // Mac file dates are unsigned 32-bit seconds. This value lies above the signed range but
    // leaves room below the limit of 4294967295 for the offsets added to it.
    constexpr unsigned long kBase = 3'800'000'000UL;
    ASSERT_EQ(FSpSetCreationDate(&info, kBase - 500), noErr);
    ASSERT_EQ(FSpSetModificationDate(&info, kBase), noErr);
    // The first picture gets the later date, +200 against +100. Code that simply took the date of
    // the last picture it met in list order would give +100 and fail.
    ASSERT_EQ(FSpSetModificationDate(&first, kBase + 200), noErr);
    ASSERT_EQ(FSpSetModificationDate(&second, kBase + 100), noErr);

    handler.CreateInfoFile4FilesInDirectoryNew();

    EXPECT_TRUE(fs::exists(folder + "/5678.info"));
    unsigned long modified = 0;
    unsigned long created = 0;
    ASSERT_EQ(FSpGetModificationDate(&info, &modified), noErr);
    ASSERT_EQ(FSpGetCreationDate(&info, &created), noErr);
    EXPECT_EQ(modified, kBase + 200) << "the later of the images' dates";
    // Only the modification date may move; the creation date set before the run has to survive the
    // update.
    EXPECT_EQ(created, kBase - 500);
}

} // namespace
