// Package prints from the preview window's chroma-key page (modes 5 and 6):
// one print per template of the chroma-key category in the multiple
// chroma-key print mode, the page handed to the request, and the node
// being edited in mode 6 selected and bound to its tool window again.

#include "PreviewWindowFixture.h"

#include "dropview/DropPageFixture.h"
#include "print/JobTestSupport.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "foundation/AppFolders.h"
#include "layout/CKTemplateCategories.h"
#include "orders/SessionPrint.h"
#include "print/TGeneralPrintHandler.h"
#include "preview/TThumbNailWindow.h"
#include "printers/PackageStore.h"
#include "printers/SpoolerFolders.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "system/SysBeep.h"
#include "printers/canvases/CanvasRecord.h"

#include "files/Files.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Events.h"

#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"

#include <filesystem>

namespace prevwintest {
namespace {

class KeyedPackagePrintTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        fSavedCategory = myCKCategory;
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedServer = *getMyPrintServerPrefs();
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyPrintServerPrefs()->writeXmlJobFiles = 0;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        // The page's template stays whatever the image's orientation.
        getMyNewOneUpPrefs()->autoRotateCKTemplate = 0;
        getMyAdvanced2Prefs()->doNewStuff = 0;
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;

        const std::string& ck = folders->ck;
        droptest::WriteTemplate(ck + "/Card", { droptest::Image(0.5, 0.5, 2, 2) }, 6, 4);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        category = filetest::MakeFolders(ck + "/Party");
        myCKCategory = TemplatePascalStr<32>("Party");

        Add("one.jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
        Add("two.jpg", SolidJPEG(300, 200, { 200, 0, 0 }));
        PrintIntoSpooler();
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        spooler.reset();
        gPrinterType = fSavedPrinter.type;
        SetCurrentCanvas(fSavedPrinter.canvas);
        setCurrentCanvasNumber(fSavedPrinter.canvasNumber);
        tNewCanvasSizesVersion14* sony = getThePrinterCanvas(9);
        sony[0] = fSavedSony[0];
        sony[1] = fSavedSony[1];
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyPrintServerPrefs() = fSavedServer;
        myCKCategory = fSavedCategory;
        folders.reset();
    }

    void CategoryTemplates(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            filetest::Touch(category + "/" + name);
            EXPECT_TRUE(filetest::SetFinderType(category, name, MakeOSType("tmp2"))) << name;
        }
    }

    // Printed for real: background jobs into spooler folders of the test.
    // Package 1 is one print of the first canvas of printer 9; its second
    // canvas has a missing spooler folder, so that its jobs cannot be
    // written.
    void PrintIntoSpooler()
    {
        spooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        jobtest::WriteSheetTemplate(folders->templates + "/Sheet", 1);
        tNewCanvasSizesVersion14* sony = getThePrinterCanvas(9);
        fSavedSony[0] = sony[0];
        fSavedSony[1] = sony[1];
        sony[0] = jobtest::SheetCanvas("5x7");
        sony[1] = jobtest::SheetCanvas("4x6");
        sony[1].templateInfo.spoolerFolder = 2;
        jobtest::StorePackage(1, { { 9, 1, 1, {} } }, "Package 1");
        fSavedPrinter = { gPrinterType, getCurrentCanvas(), getCurrentCanvasNumber() };
    }

    // The operator's key for package n (F1 for package 1) in the window.
    void PressPackageKey(short n)
    {
        vorltest::PressKey(window, Qt::Key(Qt::Key_F1 + n - 1));
    }

    // The operator's click on a button of the print toolbar, and choice of
    // an item of its print popup.
    void ClickToolbar(const char (&id)[5])
    {
        TWindow* toolbar = window->GetPrintToolbar();
        ASSERT_NE(toolbar, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(toolbar->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }
    void ChoosePrintItem(short item)
    {
        TWindow* toolbar = window->GetPrintToolbar();
        ASSERT_NE(toolbar, nullptr);
        auto* popup = dynamic_cast<TPopup*>(toolbar->FindSubView(MakeOSType("pop4")));
        std::string why;
        ASSERT_TRUE(popup && vorltest::ChoosePopupItem(popup, item, &why)) << why;
    }

    // The jobs written since the last call, oldest first; they and their
    // image copies are taken away.
    struct Job : vorltest::JobFileContents {
        std::string picture; // the picture its page shows, known by its colour
    };
    std::vector<Job> TakeJobs(bool givenTemplate = false)
    {
        std::vector<std::string> names = jobtest::Names(spooler->jobs);
        std::stable_sort(names.begin(), names.end(), [this](const std::string& a, const std::string& b) {
            return std::filesystem::last_write_time(spooler->jobs + "/" + a)
                < std::filesystem::last_write_time(spooler->jobs + "/" + b);
        });
        std::vector<Job> read;
        vorltest::JobExpectation expectation { 9, true, false };
        expectation.givenTemplate = givenTemplate;
        for (const std::string& name : names) {
            Job job { vorltest::ReadJobFile(spooler->jobs + "/" + name, expectation), {} };
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            job.picture = PictureOf(job);
            read.push_back(job);
        }
        for (const std::string& folder : { spooler->jobs, spooler->images })
            for (const std::string& name : jobtest::Names(folder, true, true))
                std::filesystem::remove(folder + "/" + name);
        return read;
    }

    std::string PictureOf(const vorltest::JobFileContents& job) const
    {
        const auto& places = job.dropViewImagePlaces.empty() ? job.imagePlaces : job.dropViewImagePlaces;
        if (places.empty())
            return "none";
        const vorltest::DecodedImage copy = vorltest::DecodeJPEG(spooler->images + "/" + places[0].fileName);
        if (!copy.ok())
            return "?" + places[0].fileName;
        const uint32_t rgb = copy.At(copy.width / 2, copy.height / 2);
        if (jobtest::NearColour(rgb, 0x00C800))
            return "one.jpg";
        if (jobtest::NearColour(rgb, 0xC80000))
            return "two.jpg";
        char text[16];
        std::snprintf(text, sizeof text, " %06X", unsigned(rgb & 0xFFFFFF));
        return "?" + places[0].fileName + text;
    }

    // The window in `mode`, its page's node showing image `image`.
    TDropPreviewImage* OpenNode(short mode, short image)
    {
        TDropPreviewImage* node = OpenPage(mode);
        if (node)
            node->LoadImage(handler.GetFileList()->GetImage(image), false);
        return node;
    }

    // The window in mode 6 as the operator fills its page: thumbnail
    // `image` dragged out of the strip and let go over the page's node.
    TDropPreviewImage* OpenNodeWithDraggedPicture(short image)
    {
        TDropPreviewImage* node = OpenPage(6);
        if (!node)
            return nullptr;
        window->SetNumberOfFiles(short(handler.GetFileList()->GetSize())); // the strip, as the sitting opens it
        window->UpdateWindow();
        auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
        TView* picture = thumbnails && thumbnails->IsShown()
            ? thumbnails->GetStrip()->GetCell(image)->FindSubView(kThumbNailPictureID)
            : nullptr;
        if (!picture)
            return nullptr;
        CLongPoint_AC from(picture->GetSize().h / 2, picture->GetSize().v / 2);
        picture->LocalToWindow(from);
        CLongPoint_AC to(node->GetSize().h / 2, node->GetSize().v / 2);
        node->LocalToWindow(to);
        vorltest::DragBetweenWindows(thumbnails, from, window, to);
        FlushEvents(mDownMask | mUpMask, 0); // the release the drag left queued
        return node;
    }

    // The window in `mode`, printing to printer 9; its page's node.
    TDropPreviewImage* OpenPage(short mode)
    {
        if (!Open())
            return nullptr;
        application.Start();
        window->SetNextHandler(&application);
        window->DoModeChange(mode, true);
        // The window chose its printer as it opened: the print button
        // prints the first canvas of printer 9.
        gPrinterType = 9;
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&getThePrinterCanvas(9)[0]);
        window->Select();
        window->BecomeTarget();
        TView* main = window->GetPreviewMainView(mode);
        auto* page = main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
        return page ? dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)) : nullptr;
    }

    TApplication application; // the station's, whose target gets the keys
    std::unique_ptr<TemplateFoldersScope> folders;
    std::unique_ptr<jobtest::SpoolerFoldersScope> spooler;
    tNewCanvasSizesVersion14 fSavedSony[2] {};
    struct {
        short type;
        tNewCanvasSizesVersion14* canvas;
        short canvasNumber;
    } fSavedPrinter {};
    std::string category;
    TemplatePascalStr<32> fSavedCategory;
    tPrintingPrefs fSavedPrinting {};
    tPrintServerPrefs fSavedServer {};
};

} // namespace

TEST_F(KeyedPackagePrintTest, TheMultipleModePrintsThePackageOncePerTemplateOfTheCategory)
{
    CategoryTemplates({ "Alpha", "Beta", "Gamma" });
    ASSERT_NE(OpenNode(5, 2), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    PressPackageKey(1);
    const std::vector<Job> jobs = TakeJobs(true);
    ASSERT_EQ(jobs.size(), 3u);
    // In the folder's order (the walk names them in upper case).
    std::vector<std::string> names;
    for (const Job& job : jobs) {
        names.push_back(job.chromaKeyTemplate);
        EXPECT_EQ(job.packageName, "Package 1");
        EXPECT_EQ(job.dropViewPage, 1);
        EXPECT_EQ(job.picture, "two.jpg");
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "ALPHA", "BETA", "GAMMA" }));

    // The jobs cannot be written: the operator is told once, and the
    // prints stop at the first.
    jobtest::StorePackage(1, { { 9, 2, 1, {} } }, "Package 1");
    vorltest::RecordingAlertPresenter alerts;
    PressPackageKey(1);
    EXPECT_TRUE(TakeJobs(true).empty());
    EXPECT_EQ(alerts.Messages().size(), 1u);
}

// The print toolbar's Preview in package mode shows the package once,
// whatever the category holds, and writes no job.
TEST_F(KeyedPackagePrintTest, APreviewOfThePackageIsShownOnce)
{
    CategoryTemplates({ "Alpha", "Beta", "Gamma" });
    ASSERT_NE(OpenNode(5, 2), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    window->SetPrintPackageMode(true);
    vorltest::ModalResponderScope previews(MakeOSType("canc"));
    ClickToolbar("prvw");
    EXPECT_EQ(previews.Posed().size(), 1u);
    EXPECT_TRUE(TakeJobs(true).empty());
}

TEST_F(KeyedPackagePrintTest, WithOneTemplateThePackagePrintsOnceWithThePage)
{
    CategoryTemplates({ "Alpha" });
    ASSERT_NE(OpenNode(5, 1), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    PressPackageKey(1);
    std::vector<Job> jobs = TakeJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].dropViewPage, 1);
    EXPECT_EQ(jobs[0].chromaKeyTemplate, "Card"); // the page as it stands
    EXPECT_EQ(jobs[0].picture, "one.jpg");
    EXPECT_EQ(getMyAdvanced2Prefs()->enableMutipleCKPrintMode, 1); // on again

    // The package for all images takes the page too, once per image.
    ChoosePrintItem(14);
    jobs = TakeJobs();
    ASSERT_EQ(jobs.size(), 2u);
    for (const Job& job : jobs)
        EXPECT_EQ(job.dropViewPage, 1);
}

// The mode-6 page as the operator sets it up: the template he chose and
// kept as the default, found in its category as the window enters the
// mode, and the picture dragged onto its node. The print button and the
// package key print the page; the print closes the node's tool window, and
// the node the operator was editing is selected and bound to it again.
TEST_F(KeyedPackagePrintTest, InModeSixTheEditedNodeIsBoundToItsToolWindowAgain)
{
    droptest::WriteTemplate(category + "/Portrait", { droptest::Image(0.5, 0.5, 2, 2) }, 6, 4);
    ASSERT_TRUE(filetest::SetFinderType(category, "Portrait", MakeOSType("tmp2")));
    getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Portrait");
    setCKDefaultFolder(CStr255_AC("PARTY"));
    vorltest::ModalResponderScope noChooser(MakeOSType("canc"));
    TDropPreviewImage* node = OpenNodeWithDraggedPicture(1);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(noChooser.Posed().empty());
    ASSERT_EQ(filetest::Name(window->GetTemplateSpec().name), "Portrait");
    ASSERT_EQ(window->GetTemplateSpec().parID, filetest::DirIDOf(category));
    vorltest::RecordingAlertPresenter alerts;
    ASSERT_EQ(node->GetImage(), handler.GetFileList()->GetImage(1));
    for (bool package : { false, true }) {
        SCOPED_TRACE(package);
        if (TWindow* tools = FindWindowWithIdentifier(MakeOSType("natw")))
            tools->Close();
        // The operator clicks the node to edit it, then prints.
        const CLongRect_AC frame = node->GetFrameInWindow();
        std::string why;
        ASSERT_TRUE(vorltest::ClickView(node, { (frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2 }, &why))
            << why;
        ASSERT_TRUE(node->IsSelected());
        const std::size_t messages = alerts.Messages().size();
        if (package)
            PressPackageKey(1);
        else
            ClickToolbar("prnt");
        EXPECT_EQ(alerts.Messages().size(), messages) << alerts.Messages().back();
        const std::vector<Job> jobs = TakeJobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].picture, "one.jpg");
        EXPECT_TRUE(node->IsSelected());
        EXPECT_EQ(application.GetTarget(), node);
        EXPECT_NE(FindWindowWithIdentifier(MakeOSType("natw")), nullptr);
    }
}

} // namespace prevwintest

namespace prevwintest {

// While the session prints, a package print of the chroma-key page is tied
// to the image its only image node shows.
TEST_F(KeyedPackagePrintTest, WhileTheSessionPrintsThePackageTakesThePagesImage)
{
    ASSERT_NE(OpenNode(5, 2), nullptr);
    EXPECT_EQ(window->GetCurrentImage(), 1);
    gSessionPrinting = true;
    EXPECT_EQ(window->GetCurrentImage(), 2);
    PressPackageKey(1);
    gSessionPrinting = false;
    // The session takes the package onto its checkout, to be printed there.
    EXPECT_TRUE(TakeJobs().empty());
    ASSERT_NE(gSessionPrintWindow, nullptr);
    ASSERT_EQ(gSessionPrintWindow->GetItemCount(), 1);
    EXPECT_EQ(gSessionPrintRecords[0].imageNumber, 2);
    EXPECT_EQ(gSessionPrintRecords[0].packageNumber, 1);
    EXPECT_EQ(filetest::Name(gSessionPrintRecords[0].imageFile.name), "two.jpg");
    gSessionPrintWindow->RemoveAllItemFromQueue();
    gSessionPrintWindow->Close();
}

} // namespace prevwintest

namespace prevwintest {
namespace {

// The production station's step: the page takes the next image nobody has
// processed and marks it in process; the image it leaves loses its
// in-process mark.
TEST_F(KeyedPackagePrintTest, TheNextUnprocessedImageComesOntoThePage)
{
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    Add("four.jpg", SolidJPEG(300, 200, { 200, 200, 0 }));
    Add("five.jpg", SolidJPEG(300, 200, { 0, 200, 200 }));
    TDropPreviewImage* node = OpenNode(5, 2);
    ASSERT_NE(node, nullptr);
    TImageFileList* list = handler.GetFileList();
    auto path = [list](short n) { return list->GetImage(n)->GetPosixPath(); };
    ASSERT_TRUE(markAsInProcess(path(2)));
    ASSERT_TRUE(updateProcessFile(1, path(3)));
    int beeps = 0;
    SetSysBeepHandler([&beeps](short) { ++beeps; });

    window->LoadNextImage();
    EXPECT_EQ(node->GetImage(), list->GetImage(4));
    EXPECT_FALSE(processedPhotoFile(1, path(2)));
    EXPECT_TRUE(processedPhotoFile(1, path(4)));
    EXPECT_EQ(beeps, 0);

    // Every later image processed: a beep, and the page keeps its image.
    ASSERT_TRUE(updateProcessFile(1, path(5)));
    window->LoadNextImage();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(node->GetImage(), list->GetImage(4));

    // A page without an image starts at image 1.
    node->SetImage(nullptr);
    window->LoadNextImage();
    EXPECT_EQ(node->GetImage(), list->GetImage(1));

    // In a started sitting the posted step does nothing; outside it the
    // step goes on to the next image.
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = 1;
    handler.SetStartSitting(true);
    window->DoMenuCommand(cLoadNextUnprocessed);
    EXPECT_EQ(node->GetImage(), list->GetImage(1));
    handler.SetStartSitting(false);
    window->DoMenuCommand(cLoadNextUnprocessed);
    EXPECT_EQ(node->GetImage(), list->GetImage(2));
    SetSysBeepHandler(nullptr);
}

// A package print at the production station marks the printed image
// processed and brings the next image nobody has processed onto the page,
// when the preferences ask for it.
TEST_F(KeyedPackagePrintTest, APackagePrintStepsToTheNextUnprocessedImage)
{
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    Add("four.jpg", SolidJPEG(300, 200, { 200, 200, 0 }));
    TDropPreviewImage* node = OpenNode(5, 1);
    ASSERT_NE(node, nullptr);
    TImageFileList* list = handler.GetFileList();
    auto path = [list](short n) { return list->GetImage(n)->GetPosixPath(); };
    ASSERT_TRUE(updateProcessFile(1, path(2)));
    // One print of the package, whatever earlier tests left.
    tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    advanced->enableMutipleCKPrintMode = 0;
    advanced->doNewStuff = 0;
    advanced->wexoStuff = 0;
    gSessionPrinting = false;
    handler.SetStartSitting(false);

    advanced->advanceToNextUnprocessed = 1;
    PressPackageKey(1);
    EXPECT_EQ(TakeJobs().size(), 1u);
    EXPECT_TRUE(processedPhotoFile(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(3));
    EXPECT_TRUE(processedPhotoFile(1, path(3))); // now in process

    advanced->advanceToNextUnprocessed = 0;
    PressPackageKey(1);
    EXPECT_EQ(TakeJobs().size(), 1u);
    EXPECT_EQ(node->GetImage(), list->GetImage(3));
}

// A package print that was not made (an item's job could not be written)
// leaves the page's picture unprocessed and on the page; one that was made
// marks it processed and brings the next one.
TEST_F(KeyedPackagePrintTest, OnlyAPrintedPackageMarksThePictureProcessedAndStepsOn)
{
    // Package 2's second print cannot be written.
    jobtest::StorePackage(2, { { 9, 1, 1, {} }, { 9, 2, 1, {} } }, "Half");
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    TDropPreviewImage* node = OpenNode(5, 1);
    ASSERT_NE(node, nullptr);
    TImageFileList* list = handler.GetFileList();
    auto path = [list](short n) { return list->GetImage(n)->GetPosixPath(); };
    tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    advanced->enableMutipleCKPrintMode = 0;
    advanced->doNewStuff = 0;
    advanced->wexoStuff = 0;
    advanced->advanceToNextUnprocessed = 1;
    gSessionPrinting = false;
    handler.SetStartSitting(false);
    vorltest::RecordingAlertPresenter alerts;

    PressPackageKey(2);
    EXPECT_FALSE(processedPhotoFile(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(1));
    EXPECT_EQ(alerts.Messages().size(), 1u) << "the operator is told why, once";
    TakeJobs();

    PressPackageKey(1);
    EXPECT_EQ(TakeJobs().size(), 1u);
    EXPECT_TRUE(processedPhotoFileOnly(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(2));
}

// The window's set-up posts the station's first step once: a page that
// shows no image yet takes the first image nobody has processed.
TEST_F(KeyedPackagePrintTest, TheSetUpPostsTheFirstStepOnce)
{
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = 1;
    Add("three.jpg", SolidJPEG(300, 200, { 0, 0, 200 }));
    Add("four.jpg", SolidJPEG(300, 200, { 200, 200, 0 }));
    TImageFileList* list = handler.GetFileList();
    ASSERT_TRUE(updateProcessFile(1, list->GetImage(1)->GetPosixPath()));
    TDropPreviewImage* node = OpenNode(5, 1);
    ASSERT_NE(node, nullptr);
    node->SetImage(nullptr);
    application.RunPostedCommands();
    application.RunPostedCommands();
    EXPECT_EQ(node->GetImage(), list->GetImage(2));
}

} // namespace
} // namespace prevwintest
