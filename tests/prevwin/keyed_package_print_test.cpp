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
#include "printers/PackageStore.h"
#include "printers/SpoolerFolders.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "system/SysBeep.h"
#include "printers/canvases/CanvasRecord.h"

#include "files/Files.h"
#include "framework/Application.h"

#include "support/RecordingAlertPresenter.h"

#include <filesystem>

namespace prevwintest {
namespace {

struct Request {
    short kind;
    short package;
    short image;
    std::string ckTemplate;
    bool page;
};

std::vector<Request> gRequests;
short gAnswer = 0;

short Spy(TGeneralPrintHandler& request)
{
    gRequests.push_back({ request.WhatIsBeingPrinted(), request.GetPackageToPrint(), request.GetImageNumberToPrint2(),
                          CStr255_AC(request.GetCKTemplateToPrint().name).ToUtf8(),
                          request.GetDragAndDropView() != nullptr });
    // The second of several fails.
    return gRequests.size() == 2 ? gAnswer : short(0);
}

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

        // Package 1: one print of canvas 1 of printer 1 (current image).
        const std::string& templates = folders->templates;
        filetest::Touch(templates + "/Portrait");
        tNewCanvasSizesVersion14* canvas = getThePrinterCanvas(1);
        fSavedCanvas = canvas[0];
        canvas[0].templateInfo.templateFile = filetest::ItemSpec(templates, "Portrait");
        canvas[0].templateInfo.templateMode1 = 1;
        jobtest::StorePackage(1, { { 1, 1, 1, {} } }, "Package 1");

        Add("one.jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
        Add("two.jpg", SolidJPEG(300, 200, { 200, 0, 0 }));
        gRequests.clear();
        gAnswer = 0;
        SetPrintRequestSpyForTesting(&Spy);
    }
    void TearDown() override
    {
        SetPrintRequestSpyForTesting(nullptr);
        PreviewWindowTest::TearDown();
        getThePrinterCanvas(1)[0] = fSavedCanvas;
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

    // The window in `mode`, its page's node showing image `image`.
    TDropPreviewImage* OpenNode(short mode, short image)
    {
        if (!Open())
            return nullptr;
        window->DoModeChange(mode, true);
        TView* main = window->GetPreviewMainView(mode);
        auto* page = main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
        auto* node = page ? dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)) : nullptr;
        if (node)
            node->LoadImage(handler.GetFileList()->GetImage(image), false);
        return node;
    }

    std::unique_ptr<TemplateFoldersScope> folders;
    std::string category;
    TemplatePascalStr<32> fSavedCategory;
    tNewCanvasSizesVersion14 fSavedCanvas {};
    tPrintingPrefs fSavedPrinting {};
    tPrintServerPrefs fSavedServer {};
};

} // namespace

TEST_F(KeyedPackagePrintTest, TheMultipleModePrintsThePackageOncePerTemplateOfTheCategory)
{
    CategoryTemplates({ "Alpha", "Beta", "Gamma" });
    ASSERT_NE(OpenNode(5, 2), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    gAnswer = -1; // one of them fails: the package was not printed whole
    EXPECT_EQ(window->PrintPackage(1, true, false, false), -1);
    ASSERT_EQ(gRequests.size(), 3u);
    // In the folder's order (the walk names them in upper case).
    std::vector<std::string> names;
    for (const Request& r : gRequests) {
        names.push_back(r.ckTemplate);
        EXPECT_EQ(r.kind, cPrint_Package);
        EXPECT_EQ(r.package, 1);
        EXPECT_EQ(r.image, 2);
        EXPECT_TRUE(r.page);
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string> { "ALPHA", "BETA", "GAMMA" }));

    // A preview is one print of the package.
    gRequests.clear();
    EXPECT_EQ(window->PrintPackage(1, false, true, false), 0);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].ckTemplate, "");
}

TEST_F(KeyedPackagePrintTest, WithOneTemplateThePackagePrintsOnceWithThePage)
{
    CategoryTemplates({ "Alpha" });
    ASSERT_NE(OpenNode(5, 1), nullptr);
    getMyAdvanced2Prefs()->enableMutipleCKPrintMode = 1;
    EXPECT_EQ(window->PrintPackage(1, true, false, false), 0);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_TRUE(gRequests[0].page);
    EXPECT_EQ(gRequests[0].ckTemplate, "");
    EXPECT_EQ(getMyAdvanced2Prefs()->enableMutipleCKPrintMode, 1); // on again

    // The package for all images takes the page too.
    gRequests.clear();
    EXPECT_EQ(window->PrintThisPackageForAllImages(false), 0);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_TRUE(gRequests[0].page);
}

TEST_F(KeyedPackagePrintTest, InModeSixTheEditedNodeIsBoundToItsToolWindowAgain)
{
    TApplication application; // whose target is the node being edited
    TDropPreviewImage* node = OpenNode(6, 1);
    ASSERT_NE(node, nullptr);
    node->BecomeTarget();
    for (bool package : { false, true }) {
        SCOPED_TRACE(package);
        if (TWindow* tools = FindWindowWithIdentifier(MakeOSType("natw")))
            tools->Close();
        node->SetSelected(false);
        if (package)
            window->PrintPackage(1, true, false, false);
        else
            window->Print(6, false, false, true, false);
        EXPECT_EQ(gRequests.size(), 1u);
        gRequests.clear();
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
    window->PrintPackage(1, true, false, false);
    gSessionPrinting = false;
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].image, 2);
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
    EXPECT_EQ(window->PrintPackage(1, true, false, false), 0);
    EXPECT_EQ(gRequests.size(), 1u);
    EXPECT_TRUE(processedPhotoFile(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(3));
    EXPECT_TRUE(processedPhotoFile(1, path(3))); // now in process

    advanced->advanceToNextUnprocessed = 0;
    EXPECT_EQ(window->PrintPackage(1, true, false, false), 0);
    EXPECT_EQ(node->GetImage(), list->GetImage(3));
}

// Printed for real into a spooler folder of the test: a package print that
// was not made (an item's job could not be written) or whose package choice
// was cancelled leaves the page's picture unprocessed and on the page; one
// that was made marks it processed and brings the next one.
TEST_F(KeyedPackagePrintTest, OnlyAPrintedPackageMarksThePictureProcessedAndStepsOn)
{
    SetPrintRequestSpyForTesting(nullptr);
    jobtest::SpoolerFoldersScope spooler;
    ASSERT_EQ(createImageAndJobFolders(), 0);
    jobtest::WriteSheetTemplate(folders->templates + "/Sheet", 1);
    tNewCanvasSizesVersion14* sony = getThePrinterCanvas(9);
    const tNewCanvasSizesVersion14 savedSony[2] = { sony[0], sony[1] };
    for (short i = 0; i < 2; ++i) {
        sony[i] = tNewCanvasSizesVersion14 {};
        sony[i].useCanvas = 1;
        CopyCanvasString(sony[i].name, CStr255_AC(i == 0 ? "5x7" : "4x6"));
        sony[i].isColorPrint = 1;
        sony[i].templateInfo.dpi = 300;
        sony[i].templateInfo.templateMode1 = 1;
        jobtest::LinkTemplate(sony[i], "Sheet");
    }
    sony[1].templateInfo.spoolerFolder = 2; // missing: its jobs cannot be written
    jobtest::StorePackage(1, { { 9, 1, 1, {} } }, "Whole");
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

    EXPECT_EQ(window->PrintPackage(2, true, false, false), 102);
    EXPECT_FALSE(processedPhotoFile(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(1));
    EXPECT_FALSE(alerts.Messages().empty()) << "the operator is told why";

    // The package dialog, cancelled (the responder of the fixture).
    EXPECT_EQ(window->PrintPackage(0, true, false, false), -1);
    EXPECT_FALSE(processedPhotoFile(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(1));

    for (const std::string& name : jobtest::Names(spooler.jobs, true, true))
        std::filesystem::remove(spooler.jobs + "/" + name);
    EXPECT_EQ(window->PrintPackage(1, true, false, false), 0);
    EXPECT_EQ(jobtest::Names(spooler.jobs).size(), 1u);
    EXPECT_TRUE(processedPhotoFileOnly(1, path(1)));
    EXPECT_EQ(node->GetImage(), list->GetImage(2));
    sony[0] = savedSony[0];
    sony[1] = savedSony[1];
}

// The window's set-up posts the station's first step once: a page that
// shows no image yet takes the first image nobody has processed.
TEST_F(KeyedPackagePrintTest, TheSetUpPostsTheFirstStepOnce)
{
    TApplication application;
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
