// The print queue printing for real: the jobs it hands to a spooler folder
// of the test, read back with the job file reader, each carrying its own
// image and quantity.

#include "print/RequestTestSupport.h"

#include "print/queue/PrintQueue.h"

#include "prefs/CurrentPrinter.h"
#include "printers/canvases/CanvasRecord.h"

#include <map>

using namespace jobtest;

namespace {

class PrintQueueJobs : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        getMyPrintingPrefs()->showQuantityDialog = 0;
        fSavedCurrent = getCurrentCanvas();
        fSavedSecond = getThePrinterCanvas(9)[1];
        // Canvas 2 prints through the second spooler folder, which is
        // missing: its job cannot be written.
        tNewCanvasSizesVersion14 broken = canvas;
        broken.templateInfo.spoolerFolder = 2;
        getThePrinterCanvas(9)[1] = broken;
        UseCanvas(1);
        window.reset(GetOrMakePrintQueueWindow());
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        window.reset();
        getThePrinterCanvas(9)[1] = fSavedSecond;
        SetCurrentCanvas(fSavedCurrent);
        RequestFixture::TearDown();
    }
    static void UseCanvas(short index) { SetCurrentCanvas(&getThePrinterCanvas(9)[index - 1]); }

    // Queues the images with their quantities.
    void Queue(std::initializer_list<std::pair<long, short>> jobsToQueue)
    {
        for (const auto& [image, quantity] : jobsToQueue) {
            ASSERT_TRUE(window->AddItem(image)) << image;
            gPrintRecords[window->GetJobCount() - 1].quantity = quantity;
        }
    }

    // The image and quantity of every job in the spooler folder, in the
    // order the jobs were written (the files are named after their image).
    std::vector<std::pair<std::string, short>> WrittenJobs()
    {
        std::vector<std::string> names = Names(jobs);
        std::stable_sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
            return fs::last_write_time(jobs + "/" + a) < fs::last_write_time(jobs + "/" + b);
        });
        std::vector<std::pair<std::string, short>> written;
        for (const std::string& name : names) {
            const vorltest::JobFileContents job = ReadJob(name);
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            if (!job.ok || job.imagePlaces.empty())
                continue;
            written.emplace_back(job.imagePlaces[0].fileName, job.printQuantity);
        }
        return written;
    }

    std::unique_ptr<TPrintQueueWindow> window;

private:
    tNewCanvasSizesVersion14* fSavedCurrent { nullptr };
    tNewCanvasSizesVersion14 fSavedSecond;
};

using Written = std::vector<std::pair<std::string, short>>;

TEST_F(PrintQueueJobs, AllJobsToTheSpoolerWriteEachJobWithItsImageAndQuantity)
{
    Queue({ { 2, 3 }, { 5, 1 }, { 3, 2 } });
    handler.SetCurrentFile(4); // the image on screen is none of them
    window->SendAllJobsToSpooler();
    EXPECT_EQ(window->GetJobCount(), 0);
    EXPECT_EQ(WrittenJobs(), (Written { { "IMG_0002.JPG", 3 }, { "IMG_0005.JPG", 1 }, { "IMG_0003.JPG", 2 } }));
    // Each job's image was copied beside it for the spooler.
    for (const auto& [image, quantity] : WrittenJobs())
        EXPECT_EQ(vorltest::ReadFileBytes(images + "/" + image), vorltest::ReadFileBytes(sitting + "/" + image))
            << image;
}

TEST_F(PrintQueueJobs, AJobThatCannotBeWrittenStopsTheSendingWithItAndTheRestQueued)
{
    Queue({ { 1, 2 } });
    UseCanvas(2);
    Queue({ { 6, 1 } });
    UseCanvas(1);
    Queue({ { 7, 4 } });
    window->SendAllJobsToSpooler();
    EXPECT_EQ(WrittenJobs(), (Written { { "IMG_0001.JPG", 2 } }));
    ASSERT_EQ(window->GetJobCount(), 2);
    EXPECT_EQ(gPrintRecords[0].imageNumber, 6);
    EXPECT_EQ(gPrintRecords[1].imageNumber, 7);
    EXPECT_EQ(gPrintRecords[1].quantity, 4);
}

TEST_F(PrintQueueJobs, EachIdlePassPrintsOneJob)
{
    Queue({ { 8, 3 }, { 2, 1 } });
    handler.SetCurrentFile(5);
    window->StartQueue();
    IdlePrintQueue();
    EXPECT_EQ(WrittenJobs(), (Written { { "IMG_0008.JPG", 3 } }));
    EXPECT_EQ(window->GetJobCount(), 1);
    IdlePrintQueue();
    EXPECT_EQ(WrittenJobs().size(), 2u);
    EXPECT_EQ(window->GetJobCount(), 0);
    IdlePrintQueue();
    EXPECT_FALSE(window->IsRunning());
    EXPECT_EQ(WrittenJobs().size(), 2u);
}

} // namespace
