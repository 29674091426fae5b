// Background job creation by the print handler: the folder checks, the page
// loop over the sitting's images, a template without image places, and an
// error in the middle of a job.

#include "JobTestSupport.h"

#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/TVorlPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "prefs/PreviewPrefs.h"
#include "printers/SpoolerFolders.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"

#include "support/RecordingAlertPresenter.h"

#include <csignal>
#include <stdexcept>
#include <typeinfo>
#include <sys/resource.h>

using namespace jobtest;

namespace {

std::string LastMessage(const vorltest::RecordingAlertPresenter& alerts)
{
    const auto calls = alerts.Alerts();
    return calls.empty() ? std::string() : calls.back().params[0];
}

} // namespace

class JobCreation : public JobFixture {
protected:
    void SetUp() override
    {
        JobFixture::SetUp();
        fSavedTemplates = gTemplateFSSpec;
        // Creation makes the spooler's sub-folders first.
        createImageAndJobFolders();
        RegisterMacAppClasses();
        const std::string templates = vorltest::TestRoot() + "/Templates";
        fs::create_directories(templates);
        FSSpec folder {};
        ASSERT_EQ(PathToFSSpec(templates, &folder), noErr);
        gTemplateFSSpec = FSSpec { folder.vRefNum, SInt32(GetFolderDirID(folder)), { 0 } };
        fTemplates = templates;
        fPrintHandler.SetCanvas(&canvas);
        fPrintHandler.SetPrinterType(9);
    }
    void TearDown() override
    {
        gTemplateFSSpec = fSavedTemplates;
        JobFixture::TearDown();
    }

    // A 5 x 7 inch template with `boxes` image places side by side.
    void MakeTemplate(int boxes)
    {
        WriteSheetTemplate(fTemplates + "/Sheet", boxes);
        LinkTemplate(canvas, "Sheet");
    }

    bool Create(short mode, bool multiple)
    {
        canvas.templateInfo.templateMode1 = mode;
        canvas.templateInfo.doMultiplePages = multiple ? 1 : 0;
        canvas.templateInfo.minNumOfMarkedRequired = 1;
        return fPrintHandler.CreateJobFile4BackgroundPrinting(1, false, true, nullptr);
    }

    TGeneralPrintHandler fRequest; // restarts the page counters
    TVorlPrintHandler fPrintHandler;
    std::string fTemplates;

private:
    FSSpec fSavedTemplates {};
};

TEST_F(JobCreation, AllImagesOverTwoPagesGiveTwoJobs)
{
    MakeTemplate(4);
    ASSERT_TRUE(Create(3, true));
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names, std::vector<std::string>({ "001_IMG_0004.JPG_5x7.pjob", "002_IMG_0008.JPG_5x7.pjob" }));
    const auto second = Read(names[1]);
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_EQ(second.imagePlaces.size(), 4u);
    EXPECT_EQ(second.imagePlaces[0].fileName, "IMG_0005.JPG"); // the second page starts at fNextImage
    EXPECT_EQ(second.imagePlaces[3].fileName, "IMG_0008.JPG");
    EXPECT_EQ(second.pageNumber, 2);
    EXPECT_EQ(second.totalPages, 2);
    EXPECT_EQ(Read(names[0]).pageNumber, 1);
}

TEST_F(JobCreation, OneJobWhenThePageTakesEveryImageOrNone)
{
    MakeTemplate(4);
    for (short k : { 2, 5, 7 })
        handler.GetFileList()->GetImage(k)->MarkImage(true);
    ASSERT_TRUE(Create(2, true)); // the first page took every marked image
    EXPECT_EQ(Names(jobs).size(), 1u);

    ClearJobs();
    MakeTemplate(0); // no image places: a page takes no image
    ASSERT_TRUE(Create(3, true));
    EXPECT_EQ(Names(jobs).size(), 1u);
}

TEST_F(JobCreation, APrintToFileSetPrinterSendsAJobWithoutExtension)
{
    // The spooler's print-to-file sets take their jobs by name alone.
    setMyPrinterType(26);
    TVorlPrintHandler* printToFile = CreatePrintHandler(26, &canvas);
    ASSERT_NE(printToFile, nullptr);
    EXPECT_EQ(typeid(*printToFile), typeid(TPrintToFileHandler));
    MakeTemplate(1);
    canvas.templateInfo.templateMode1 = 1;
    printToFile->CreateJobFile4BackgroundPrinting(1, false, true, nullptr);
    DestroyPrintHandler(26, printToFile);
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names, std::vector<std::string> { "IMG_0001.JPG_5x7" });
    const auto job = Read(names[0], 26);
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.printerType, 26);
}

TEST_F(JobCreation, MissingSecondSpoolerWritesNothing)
{
    vorltest::RecordingAlertPresenter alerts;
    MakeTemplate(1);
    canvas.templateInfo.spoolerFolder = 2;
    EXPECT_FALSE(Create(1, false));
    EXPECT_EQ(LastMessage(alerts), "Could not find Printserver 2 Folder");
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_TRUE(Names(images).empty());
}

TEST_F(JobCreation, AnErrorInTheMiddleOfAJobLeavesNoFile)
{
    vorltest::RecordingAlertPresenter alerts;
    MakeTemplate(1);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit cut = saved;
    cut.rlim_cur = 30000; // the image copy fits, the job does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    const bool written = Create(1, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written);
    EXPECT_EQ(LastMessage(alerts), "Could not complete Printing because an error occurred");
    EXPECT_TRUE(Names(jobs, true, true).empty());
}

// Without a preview window, in the start-up chroma-key modes, a canvas the
// request prints from no page of its own is written from its template: the
// page block says so, and no drop view is asked for.
TEST_F(JobCreation, TheStartUpKeyModesWithoutAWindowWriteTheTemplatesPage)
{
    MakeTemplate(1);
    const SInt16 savedMode = getMyPreviewPrefs()->startupMode;
    for (short mode : { 5, 6 }) {
        SCOPED_TRACE(mode);
        getMyPreviewPrefs()->startupMode = mode;
        ClearJobs();
        vorltest::StderrCapture log;
        EXPECT_TRUE(Create(1, false));
        EXPECT_EQ(log.Text().find("drop-view pages"), std::string::npos) << log.Text();
        ASSERT_EQ(Names(jobs).size(), 1u);
        const vorltest::JobFileContents job = Read(Names(jobs)[0]);
        ASSERT_TRUE(job.ok) << job.error;
        EXPECT_EQ(job.dropViewPage, 0);
        ASSERT_EQ(job.imagePlaces.size(), 1u);
        EXPECT_EQ(job.chromaKeyTemplate, "");
    }
    getMyPreviewPrefs()->startupMode = savedMode;
}
