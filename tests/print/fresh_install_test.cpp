// A new station prints: the application started in an empty application
// folder, a folder of JPEGs opened in the preview window, and the first
// image printed on the default printer and canvas as the operator would,
// leaves a job in the spooler's print-jobs folder. Offscreen, with the file
// dialog, the modal windows and the alerts answered by the test.

#include "app/Vorl2000Application.h"
#include "foundation/AppFolders.h"
#include "layout/StarterTemplates.h"
#include "preview/TPreviewImageWindow.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "support/FileDialogResponder.h"
#include "support/ImageFixtures.h"
#include "support/JobFileReader.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include "framework/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> VisibleFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FreshInstall, TheFirstImageOfAFolderPrintsOnTheDefaultPrinterAndCanvas)
{
    vorltest::RecordingAlertPresenter alerts;
    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    auto app = vorltest::StartApplication();
    ASSERT_NE(app->fMainWindow, nullptr);

    // The factory printer and canvas; their template came with the station.
    EXPECT_EQ(gPrinterType, kSony8800PrinterType);
    tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(CStr255_AC(canvas->name).ToUtf8(), "1-8x10 [Portrait]");
    const std::string application = vorltest::TestApplicationFolder();
    EXPECT_TRUE(fs::exists(application + "/TEMPLATES FOLDER \xC6\x92/1-8 x10 [Prt] template"));

    const std::string pictures = vorltest::TestRoot() + "/Pictures";
    fs::create_directories(pictures);
    for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG" })
        imagefixtures::WriteFile(pictures + "/" + name, imagefixtures::MakeJPEG(64, 48));
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(pictures);
        EXPECT_TRUE(app->DoNewPreviewImages(true));
    }
    auto* preview = dynamic_cast<TPreviewImageWindow*>(app->fPreviewWindow);
    ASSERT_NE(preview, nullptr);

    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(1170, &why)) << why; // Print > Print

    std::vector<std::string> messages;
    for (const auto& call : alerts.Alerts())
        messages.push_back(call.params[0] + call.params[1]);
    const tPrintServerPrefs* server = getMyPrintServerPrefs();
    FSSpec jobsFolder { server->jobsVRefNum, server->jobsDirID, { 0 } };
    std::string jobs;
    ASSERT_EQ(FSSpecToPath(jobsFolder, jobs), noErr);
    EXPECT_EQ(jobs.rfind(application + "/", 0), 0u) << jobs;
    const std::vector<std::string> written = VisibleFiles(jobs);
    ASSERT_EQ(written.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_EQ(written[0], "IMG_0001.JPG_1-8x10 [Portrait].pjob");
    const vorltest::JobFileContents job
        = vorltest::ReadJobFile(jobs + "/" + written[0], vorltest::JobExpectation { kSony8800PrinterType });
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.canvasName, "1-8x10 [Portrait]");
    EXPECT_EQ(job.pageWidthPoints, 576);
    EXPECT_EQ(job.pageHeightPoints, 720);
    ASSERT_EQ(job.imagePlaces.size(), 1u);
    EXPECT_EQ(job.imagePlaces[0].fileName, "IMG_0001.JPG");

    // Without its template the print stops with one message that names the
    // template and the folder it was looked for in.
    const std::string templates = application + "/TEMPLATES FOLDER \xC6\x92";
    fs::remove(templates + "/1-8 x10 [Prt] template");
    const std::size_t before = alerts.Alerts().size();
    ASSERT_TRUE(vorltest::ChooseCommand(1170, &why)) << why;
    const auto after = alerts.Alerts();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().params[0] + after.back().params[1],
              "The template file \xE2\x80\x9C" "1-8 x10 [Prt] template\xE2\x80\x9D could not be found in the folder "
              "\xE2\x80\x9C" + templates + "\xE2\x80\x9D.");
    EXPECT_EQ(VisibleFiles(jobs), written);

    ASSERT_TRUE(vorltest::ChooseCommand(1000, &why)) << why; // File > Return to Main Window
    SetModalResponder(nullptr);
    vorltest::StopApplication(app);
}
