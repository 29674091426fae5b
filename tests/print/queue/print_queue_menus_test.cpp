// The queue's commands chosen from the menu bar while the sitting's preview
// window shows, as the operator chooses them: through the application's menu
// dispatch, with the items the printing mode and the preview mode withdraw
// dimmed in the menu bar and in the toolbar's print menu alike.

#include "print/queue/PrintQueue.h"

#include "app/Vorl2000Application.h"
#include "preview/TPrintToolbarWindow.h"
#include "prefs/CurrentPrinter.h"
#include "printers/canvases/PrinterTypes.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"

#include "prevwin/PreviewWindowFixture.h"
#include "print/JobTestSupport.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "orders/PrintLog.h"
#include "support/StartedApplication.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"

#include <algorithm>
#include <memory>

namespace {

constexpr short kPrintMenu = 5, kWindowMenu = 11;
// Items of the menu bar's print menu.
constexpr short kPrintItem = 1, kAddToQueueItem = 8, kQueueItem = 10, kSaveToFileItem = 12;

class PrintQueueMenus : public prevwintest::PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        app = vorltest::StartApplication();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        preview->level = 3;
        savedServer = *getMyPrintServerPrefs();
        getMyPrintServerPrefs()->enableBackgroundPrinting = 0;
        savedType = getMyPrinterType();
        savedCanvas = getCurrentCanvas();
        setMyPrinterType(9);
        // The print runs for real: canvas 1 of the Sony prints a one-picture
        // template into a spooler folder of the test.
        spooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        templates = std::make_unique<jobtest::TemplatesFolderScope>();
        jobtest::WriteSheetTemplate(templates->Path() + "/Sheet", 1);
        savedFirst = getThePrinterCanvas(9)[0];
        tNewCanvasSizesVersion14& canvas = getThePrinterCanvas(9)[0];
        canvas = jobtest::SheetCanvas("5x7");
        SetCurrentCanvas(&canvas);
        savedPrinting = *getMyPrintingPrefs();
        getMyPrintingPrefs()->showQuantityDialog = 0;
        savedLog = *getMyLogFilePrefs();
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        Add("A.JPG", prevwintest::SolidJPEG(64, 48, { 200, 0, 0 }));
        Add("B.JPG", prevwintest::SolidJPEG(64, 48, { 0, 200, 0 }));
        ASSERT_TRUE(app->DoCreatePreviewImageWindow(2));
        window = GetPreviewImageWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(app->fPreviewWindow, window);
    }
    void TearDown() override
    {
        delete gPrintQueueWindow;
        PreviewWindowTest::TearDown();
        *getMyLogFilePrefs() = savedLog;
        *getMyPrintingPrefs() = savedPrinting;
        getThePrinterCanvas(9)[0] = savedFirst;
        templates.reset();
        spooler.reset();
        gStartAsPrintPackage = 0;
        SetCurrentCanvas(savedCanvas);
        setMyPrinterType(savedType);
        *getMyPrintServerPrefs() = savedServer;
        vorltest::StopApplication(app);
    }

    static bool ItemEnabled(short menu, short item)
    {
        SetupTheMenus();
        return IsMenuItemEnabled(GetMenuHandle(menu), item);
    }
    TPopup* PrintPopup() const
    {
        auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar());
        return toolbar ? dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop4"))) : nullptr;
    }
    // The printing mode chosen on the toolbar's tabs: 2 prints packages.
    void ChoosePrintingTab(short tab)
    {
        auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar());
        ASSERT_NE(toolbar, nullptr);
        auto* tabs = dynamic_cast<TTabbedView*>(toolbar->FindSubView(MakeOSType("tab1")));
        ASSERT_NE(tabs, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickTab(tabs, tab, &why)) << why;
    }
    long QueuedJobs() const { return gPrintQueueWindow ? gPrintQueueWindow->GetJobCount() : 0; }

    // The jobs written so far: each one's canvas and the picture it places.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> printed;
        for (const std::string& name : jobtest::Names(spooler->jobs)) {
            const auto job = vorltest::ReadJobFile(spooler->jobs + "/" + name, vorltest::JobExpectation { 9, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            printed.push_back(job.canvasName + " " + (job.imagePlaces.empty() ? "-" : job.imagePlaces[0].fileName));
        }
        return printed;
    }

    std::unique_ptr<TVorl2000Application> app;
    std::unique_ptr<jobtest::SpoolerFoldersScope> spooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> templates;

private:
    tPrintServerPrefs savedServer;
    tPrintingPrefs savedPrinting;
    tLogFilePrefs savedLog;
    tNewCanvasSizesVersion14 savedFirst;
    short savedType { 0 };
    tNewCanvasSizesVersion14* savedCanvas { nullptr };
};

TEST_F(PrintQueueMenus, TheWindowsPrintMenuPrintsQueuesAndOpensTheQueue)
{
    const std::vector<short> bar = GetMenuBarIDs();
    for (short id : { kPrintMenu, kWindowMenu })
        EXPECT_NE(std::find(bar.begin(), bar.end(), id), bar.end()) << id;

    // Print: the current canvas of the shown image.
    const short shown = window->GetImageToPrint(false);
    ASSERT_GE(shown, 1);
    const std::string shownName(handler.GetFileList()->GetImage(shown)->GetFileName().Bytes());
    EXPECT_TRUE(ChooseMenuItem(kPrintMenu, kPrintItem));
    EXPECT_EQ(Printed(), std::vector<std::string> { "5x7 " + shownName });

    // Add to Print Queue: the image to print becomes a job of quantity 1,
    // the queue window opening with it.
    EXPECT_TRUE(ChooseMenuItem(kPrintMenu, kAddToQueueItem));
    ASSERT_NE(gPrintQueueWindow, nullptr);
    ASSERT_EQ(QueuedJobs(), 1);
    EXPECT_EQ(gPrintRecords[0].imageNumber, shown);
    EXPECT_EQ(gPrintRecords[0].quantity, 1);
    EXPECT_TRUE(gPrintQueueWindow->IsShown());
    EXPECT_EQ(Printed().size(), 1u) << "queuing prints nothing";

    // Print Queue, from the print menu and from the window menu: the same
    // window, shown again.
    for (short menu : { kPrintMenu, kWindowMenu }) {
        gPrintQueueWindow->Show(false, false);
        EXPECT_TRUE(ChooseMenuItem(menu, menu == kPrintMenu ? kQueueItem : 1)) << menu;
        ASSERT_NE(gPrintQueueWindow, nullptr);
        EXPECT_TRUE(gPrintQueueWindow->IsShown()) << menu;
        EXPECT_EQ(QueuedJobs(), 1) << menu;
    }
}

TEST_F(PrintQueueMenus, SwitchingThePrintingModeDimsTheItemsInBothMenus)
{
    TPopup* popup = PrintPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(ItemEnabled(kPrintMenu, kSaveToFileItem));
    EXPECT_TRUE(ItemEnabled(kPrintMenu, kAddToQueueItem));

    // Packages: no save to file and no queue of a canvas; the menu bar's
    // Save to File… does nothing when chosen.
    ChoosePrintingTab(2);
    ASSERT_TRUE(window->GetPrintPackageMode());
    EXPECT_FALSE(ItemEnabled(kPrintMenu, kSaveToFileItem));
    EXPECT_FALSE(ChooseMenuItem(kPrintMenu, kSaveToFileItem));
    EXPECT_TRUE(Printed().empty());
    EXPECT_FALSE(popup->IsItemEnabled(8));
    EXPECT_FALSE(popup->IsItemEnabled(12));
    EXPECT_TRUE(popup->IsItemEnabled(10));

    // Back to single prints: both are offered again.
    ChoosePrintingTab(1);
    ASSERT_FALSE(window->GetPrintPackageMode());
    EXPECT_TRUE(ItemEnabled(kPrintMenu, kSaveToFileItem));
    EXPECT_TRUE(popup->IsItemEnabled(8));
    EXPECT_TRUE(popup->IsItemEnabled(12));

    // Preview mode 3 (every image at once): nothing is queued from the menu
    // bar, and the popup withdraws the queue and the package print.
    window->DoModeChange(3, true);
    EXPECT_FALSE(ItemEnabled(kPrintMenu, kAddToQueueItem));
    EXPECT_FALSE(ChooseMenuItem(kPrintMenu, kAddToQueueItem));
    EXPECT_EQ(QueuedJobs(), 0);
    EXPECT_FALSE(popup->IsItemEnabled(8));
    EXPECT_FALSE(popup->IsItemEnabled(10));
    EXPECT_TRUE(ItemEnabled(kPrintMenu, kQueueItem)) << "the queue window is always at hand";

    window->DoModeChange(1, true);
    EXPECT_TRUE(ItemEnabled(kPrintMenu, kAddToQueueItem));
    EXPECT_TRUE(popup->IsItemEnabled(8)); // item 10 comes back only with packages to print
}

} // namespace
