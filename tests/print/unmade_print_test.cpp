// A print that was not made leaves the sitting as it was: whichever of its
// pictures could not be copied, first or last, nothing is unmarked, removed,
// deleted or counted, and nothing of it waits for the next print, which puts
// away only its own picture. Printed through the real print request and job
// writers into spooler and processor folders of the test.

#include "RequestTestSupport.h"

#include "orders/PrintCountFiles.h"
#include "Shared Stuff/School Photography/StudentOrder.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "files/Folders.h"

#include "support/UnreadablePicture.h"
#include "support/ImageFixtures.h"

#include <sys/stat.h>

#include <optional>

using namespace jobtest;

namespace {

constexpr short kPackage = 1;

long PackageCount(short package)
{
    tPrintQuantityInfo counts;
    getPrintCount(&counts, false, false);
    return counts.packageCounts[package];
}

using vorltest::UnreadablePicture;

enum class Route { Canvas, Package, ProcessorPackage };
enum class PutAway { Remove, Delete };

class UnmadePrint : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        fSavedServer = *getMyPrintServerPrefs();
        // Canvas 2 of the Sony prints the marked pictures, two to a page.
        WriteSheetTemplate(fTemplates->Path() + "/Pair", 2);
        marked = canvas;
        marked.templateInfo.templateMode1 = 2;
        marked.templateInfo.minNumOfMarkedRequired = 1;
        LinkTemplate(marked, "Pair");
        CopyCanvasString(marked.name, CStr255_AC("Pair"));
        fSavedSecond = getThePrinterCanvas(9)[1];
        getThePrinterCanvas(9)[1] = marked;
        exchange = vorltest::TestRoot() + "/Exchange";
        SetExchangeFolderPath(exchange);
        pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    }
    void TearDown() override
    {
        SetExchangeFolderPath("");
        getThePrinterCanvas(9)[1] = fSavedSecond;
        *getMyPrintServerPrefs() = fSavedServer;
        RequestFixture::TearDown();
    }

    // A fresh sitting of six pictures of distinct colours, IMG_0001.JPG to
    // IMG_0006.JPG; 2 and 5 marked.
    void SixPictures()
    {
        handler.ClearFileList();
        pictures = vorltest::TestRoot() + "/Six";
        fs::remove_all(pictures);
        fs::create_directories(pictures);
        const unsigned char colours[6][3] = { { 220, 20, 20 }, { 20, 220, 20 },  { 20, 20, 220 },
                                              { 220, 220, 20 }, { 20, 220, 220 }, { 220, 20, 220 } };
        for (int k = 1; k <= 6; ++k) {
            const auto& c = colours[k - 1];
            imagefixtures::WriteFile(Path(k), imagefixtures::MakeSolidJPEG(48, 32, c[0], c[1], c[2]));
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(Path(k), &file), noErr);
            handler.AddFileToList(file);
        }
        ASSERT_EQ(handler.GetNumberOfFiles(), 6);
        for (int k : { 2, 5 })
            handler.GetFileList()->GetImage(k)->MarkImage(true);
    }
    std::string Name(int k) const
    {
        char name[16];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", k);
        return name;
    }
    std::string Path(int k) const { return pictures + "/" + Name(k); }

    // The sitting as it stands: each picture's name, "*" after a marked one.
    std::vector<std::string> Sitting()
    {
        std::vector<std::string> names;
        for (long i = 1; i <= handler.GetNumberOfFiles(); ++i) {
            const TImageFileObject* image = handler.GetFileList()->GetImage(i);
            names.push_back(std::string(image->GetFileName().Bytes()) + (image->IsImageMarked() ? "*" : ""));
        }
        return names;
    }
    // The pictures whose files are on disk.
    std::vector<int> OnDisk() const
    {
        std::vector<int> present;
        for (int k = 1; k <= 6; ++k)
            if (fs::exists(Path(k)))
                present.push_back(k);
        return present;
    }

    // The print of the row's route: a canvas of the marked pictures, a
    // package of picture 3 and the marked pictures, or that package as a
    // job folder for the processor.
    short PrintRoute(Route route)
    {
        getMyPrintServerPrefs()->writeXmlJobFiles = route == Route::ProcessorPackage;
        TGeneralPrintHandler request;
        if (route == Route::Canvas) {
            setMyPrinterType(9);
            request.PrintWhat(cPrint_Canvas, true, false);
            request.SetCanvasToPrint(&marked, 9);
        } else {
            request.PrintWhat(cPrint_Package, true, false);
            request.SetPackageNumberToPrint(kPackage);
            request.SetImageNumberToPrint(3);
        }
        const short result = request.Print();
        EXPECT_NE(request.Outcome(), PrintOutcome::Done);
        return result;
    }

    // A print of picture 6 alone into the spooler folder.
    short PrintSix()
    {
        getMyPrintServerPrefs()->writeXmlJobFiles = 0;
        setMyPrinterType(9);
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, 9);
        request.SetImageNumberToPrint(short(handler.GetFileList()->IndexOfFile(Spec(6))));
        const short result = request.Print();
        EXPECT_EQ(request.Outcome(), PrintOutcome::Done);
        return result;
    }
    FSSpec Spec(int k) const
    {
        FSSpec file {};
        EXPECT_EQ(PathToFSSpec(Path(k), &file), noErr);
        return file;
    }

    tNewCanvasSizesVersion14 marked;
    std::string pictures, exchange, pending;

private:
    tNewCanvasSizesVersion14 fSavedSecond;
    tPrintServerPrefs fSavedServer;
};

TEST_F(UnmadePrint, APrintThatFailsAtItsFirstOrLastPicturePutsNothingAwayAndLeavesNothingForTheNext)
{
    const ShownPreviewScope preview(3);
    StorePackage(kPackage, { { 9, 1, 1, {} }, { 9, 2, 1, {} } });
    const struct Row {
        const char* what;
        Route route;
        int unreadable; // the picture whose file cannot be read
    } rows[] = {
        { "a canvas of the marked pictures, its first picture", Route::Canvas, 2 },
        { "a canvas of the marked pictures, its last picture", Route::Canvas, 5 },
        { "a package, its first picture", Route::Package, 3 },
        { "a package, its last picture", Route::Package, 5 },
        { "a processor package job, its first marked picture", Route::ProcessorPackage, 2 },
        { "a processor package job, its last marked picture", Route::ProcessorPackage, 5 },
    };
    const std::vector<std::string> whole { "IMG_0001.JPG", "IMG_0002.JPG*", "IMG_0003.JPG",
                                           "IMG_0004.JPG", "IMG_0005.JPG*", "IMG_0006.JPG" };
    for (const PutAway putAway : { PutAway::Remove, PutAway::Delete }) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (putAway == PutAway::Remove ? ", removed" : ", deleted"));
            SixPictures();
            ClearJobs();
            for (const std::string& name : Names(images, true, true))
                fs::remove(images + "/" + name);
            fs::remove_all(exchange);
            fs::create_directories(pending);
            tPrintingPrefs* printing = getMyPrintingPrefs();
            printing->unmarkAfterPrinting = 1;
            printing->autoRemoveAfterPrinting = putAway == PutAway::Remove;
            printing->autoDeleteAfterPrinting = putAway == PutAway::Delete;
            const long counted = PackageCount(kPackage);
            const std::size_t logged = LogLines().size();
            vorltest::RecordingAlertPresenter answers;

            short result = 0;
            {
                UnreadablePicture unreadable(Path(row.unreadable));
                result = PrintRoute(row.route);
            }
            EXPECT_NE(result, 0);
            EXPECT_EQ(Sitting(), whole);
            EXPECT_EQ(OnDisk(), (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
            EXPECT_EQ(PackageCount(kPackage), counted);
            if (row.route == Route::Canvas) {
                EXPECT_TRUE(Names(jobs).empty());
                EXPECT_EQ(LogLines().size(), logged) << "a canvas that was not printed is not logged";
            }
            if (row.route == Route::ProcessorPackage)
                EXPECT_TRUE(Names(pending).empty());

            // The next print puts away its own picture only.
            ClearJobs();
            for (int i = 0; i < 3; ++i)
                answers.QueueAnswer(2); // each delete the operator is asked for is confirmed
            const std::vector<unsigned char> six = vorltest::ReadFileBytes(Path(6));
            EXPECT_EQ(PrintSix(), 0);
            const std::vector<std::string> written = Names(jobs);
            ASSERT_EQ(written.size(), 1u);
            const auto job = ReadJob(written[0]);
            ASSERT_TRUE(job.ok) << job.error;
            ASSERT_EQ(job.imagePlaces.size(), 1u);
            EXPECT_EQ(job.imagePlaces[0].fileName, "IMG_0006.JPG");
            EXPECT_EQ(vorltest::ReadFileBytes(images + "/" + job.imagePlaces[0].fileName), six);
            EXPECT_EQ(Sitting(), std::vector<std::string>(whole.begin(), whole.end() - 1));
            const std::vector<int> left = putAway == PutAway::Remove ? std::vector<int> { 1, 2, 3, 4, 5, 6 }
                                                                     : std::vector<int> { 1, 2, 3, 4, 5 };
            EXPECT_EQ(OnDisk(), left);
        }
    }
}

// An order whose first package failed prints its second (the operator goes
// on), and answers as its last package did; but it was not printed whole,
// so none of its pictures is put away, and the next print puts away only
// its own.
TEST_F(UnmadePrint, AnOrderWithAFailedPackagePutsNothingAway)
{
    const ShownPreviewScope preview(3);
    StorePackage(2, { { 9, 2, 1, {} } }); // the marked pictures
    StorePackage(3, { { 9, 1, 1, {} } }); // picture 3
    std::vector<tStudentOrderStruct> order(kStudentOrderSlots);
    order[0] = { 2, 1 };
    order[1] = { 3, 1 };
    SixPictures();
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    vorltest::RecordingAlertPresenter answers;
    short result = -1;
    {
        UnreadablePicture unreadable(Path(5));
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Order, true, false);
        request.SetPrintOrderData(order.data());
        request.SetImageNumberToPrint(3);
        result = request.Print();
        EXPECT_EQ(request.Outcome(), PrintOutcome::Failed);
    }
    EXPECT_EQ(result, 0) << "the last package printed";
    EXPECT_EQ(Names(jobs).size(), 1u);
    EXPECT_EQ(Sitting(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG*", "IMG_0003.JPG", "IMG_0004.JPG",
                                                     "IMG_0005.JPG*", "IMG_0006.JPG" }));

    ClearJobs();
    EXPECT_EQ(PrintSix(), 0);
    EXPECT_EQ(Sitting(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG*", "IMG_0003.JPG", "IMG_0004.JPG",
                                                     "IMG_0005.JPG*" }));
}

} // namespace
