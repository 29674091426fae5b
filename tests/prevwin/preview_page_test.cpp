// The preview window on a page (modes 3, 5 and 6): switching the chroma-key
// template keeps the page's images, the template's stored key goes into the
// image of the page's node, the image queries answer from the page's nodes,
// the shown images' settings are saved before a print, Command-Delete takes
// the page's only image and closing the window releases it.

#include "prevwin/PreviewWindowFixture.h"
#include "prevwin/KeyPageFixtures.h"
#include "editor/DesignWindowFixture.h"

#include "chromakey/ChromaKeySettings.h"
#include "chromakey/KeyingTestSupport.h"
#include "chromakey/ShellKeyMgr.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "editor/CKTemplateWindows.h"
#include "editor/TDesignWindow.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "layout/CKTemplateCategories.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "preview/ImagePopupMenu.h"
#include "preview/TPIPackage.h"
#include "preview/TThumbNailWindow.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "prefs/CurrentPrinter.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/TPackageButtonView.h"
#include "prefs/PackageEntries.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/ImageProperties.h"
#include "sittings/ProcessedPhotoMarkers.h"
#include "Shared Stuff/School Photography/StudentOrder.h"

#include "print/JobTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/JobFileReader.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/PopupChoice.h"

#include "base/CLongintList_AC.h"
#include "files/Trash.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

using namespace prevwintest;

namespace {

namespace fs = std::filesystem;

constexpr IDType kTemplateWindow = MakeOSType("cktw");
constexpr IDType kAllTools = MakeOSType("natw");
constexpr IDType kChromaKeyTools = MakeOSType("ckto");

// The key page `name` in `folder` (see WriteKeyTemplate) of file type `type`.
void WritePage(const std::string& folder, const std::string& name, int images, OSType type)
{
    WriteKeyTemplate(folder + "/" + name, images);
    editortest::SetEditorFileType(folder, name, type);
}

class PreviewPageTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        application = std::make_unique<TApplication>();
        ResetLayoutRecordClasses();
        fSaved = { gTemplateFSSpec, gTemplateFSSpec2, getChromaKeyTemplateSubFolderName(), getCurrentCanvas() };
        const std::string root = filetest::Scratch("preview page");
        fs::remove_all(root);
        templates = filetest::MakeFolders(root + "/TEMPLATES FOLDER \xC6\x92");
        ck = filetest::MakeFolders(root + "/CHROMAKEY TEMPLATES FOLDER \xC6\x92");
        beach = filetest::MakeFolders(ck + "/Beach");
        studio = filetest::MakeFolders(ck + "/Studio");
        gTemplateFSSpec = filetest::FolderSpec(templates);
        gTemplateFSSpec2 = filetest::FolderSpec(ck);
        WritePage(beach, "Sunset", 1, MakeOSType("tmp2"));
        WritePage(beach, "Pair", 2, MakeOSType("tmp2"));
        WritePage(studio, "Grey", 1, MakeOSType("tmp2"));
        WritePage(templates, "One", 1, MakeOSType("tmpl"));
        WritePage(templates, "Pair", 2, MakeOSType("tmpl"));
        UsePagePrefs();
        canvas = getThePrinterCanvas(1)[0];
        canvas.templateInfo.templateFile = filetest::ItemSpec(templates, "One");
        canvas.templateInfo.templateMode1 = 3;
        preview->level = 3;
        for (int i = 1; i <= 7; ++i)
            Add(std::to_string(i) + ".jpg", GreenScreenWithRedSquare());
    }

    void TearDown() override
    {
        for (IDType id : { kTemplateWindow, kAllTools, kChromaKeyTools, MakeOSType("shzo") })
            while (TWindow* open = FindWindowWithIdentifier(id))
                open->Close();
        PreviewWindowTest::TearDown();
        if (fSavedPrint.saved) {
            *getMyPrintingPrefs() = fSavedPrint.printing;
            getThePrinterCanvas(9)[0] = fSavedPrint.sony;
            gPrinterType = fSavedPrint.printerType;
            setCurrentCanvasNumber(fSavedPrint.canvasNumber);
        }
        fSpooler.reset();
        gTemplateFSSpec = fSaved.templates;
        gTemplateFSSpec2 = fSaved.ck;
        setChromaKeyTemplateSubFolderName(fSaved.subFolder);
        SetCurrentCanvas(fSaved.canvas);
        ResetLayoutRecordClasses();
        application.reset();
    }

    // Sunset of Beach is the template of the chroma-key modes; images keep
    // their keys and colours in their files. (Closing the window reads the
    // stored preferences again.)
    static void UsePagePrefs()
    {
        tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
        oneUp->templateFile = TemplatePascalStr<32>("Sunset");
        oneUp->autoLoadImageProperties = 1;
        oneUp->enableNewColorAdjust = 1;
        oneUp->autoLoadImages = 0;
        setCKDefaultFolder(CStr255_AC("Beach"));
    }

    // The window (opened once, on the test's canvas) in `mode`.
    void InMode(short mode)
    {
        if (!window) {
            ASSERT_NE(Open(), nullptr);
            SetCurrentCanvas(&canvas);
        }
        window->DoModeChange(mode, true);
        ASSERT_EQ(window->GetMode(), mode);
    }

    // Prints for real from here on: background jobs into spooler folders of
    // the test, on canvas 1 of printer 9 ("5x7", a one-image template of the
    // templates folder), the current canvas; the window is open.
    void PrintIntoSpooler()
    {
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        ASSERT_EQ(createImageAndJobFolders(), 0);
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        fSavedPrint = { *getMyPrintingPrefs(), getThePrinterCanvas(9)[0], gPrinterType, true, getCurrentCanvasNumber() };
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        jobtest::WriteSheetTemplate(templates + "/Sheet", 1);
        tNewCanvasSizesVersion14& sony = getThePrinterCanvas(9)[0];
        sony = jobtest::SheetCanvas("5x7");
        gPrinterType = 9;
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&sony);
    }

    // The pictures of the jobs written (the copies their places name).
    std::vector<std::string> PrintedPictures() const
    {
        std::vector<std::string> pictures;
        for (const std::string& name : jobtest::Names(fSpooler->jobs)) {
            const vorltest::JobFileContents job
                = vorltest::ReadJobFile(fSpooler->jobs + "/" + name, vorltest::JobExpectation { 9, true, false });
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            const auto& places = job.dropViewImagePlaces.empty() ? job.imagePlaces : job.dropViewImagePlaces;
            pictures.push_back(places.empty() ? "-" : places[0].fileName);
        }
        return pictures;
    }

    FSSpec FileOf(const std::string& folder, const char* name) const { return filetest::ItemSpec(folder, name); }
    TImageFileObject* Image(long n) { return handler.GetFileList()->GetImage(n); }

    TDropView* Page() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TDropView*>(main->FindSubView(kDropViewID)) : nullptr;
    }

    TDropPreviewImage* Node(int n) const
    {
        int seen = 0;
        for (TView* view : Page() ? Page()->GetSubViews() : std::vector<TView*> {})
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && ++seen == n)
                return node;
        return nullptr;
    }

    // Node `n` shows image `image`, as after a thumbnail click.
    void Show(int n, long image)
    {
        TDropPreviewImage* node = Node(n);
        ASSERT_NE(node, nullptr) << "node " << n;
        node->LoadImage(Image(image), false);
    }

    long ShownBy(int n) const
    {
        TDropPreviewImage* node = Node(n);
        return node && node->GetImage() ? handler.GetFileList()->IndexOfImage(node->GetImage()) : 0;
    }

    // The template's key file "<name>.ck" beside it: a key record whose zoom
    // is 5, a colour record whose saturation is 1.25.
    void WriteKeyFile(const std::string& folder, const std::string& name)
    {
        const std::string path = folder + "/" + name + ".ck";
        filetest::Touch(path);
        const FSSpec keyFile = filetest::ItemSpec(folder, name + ".ck");
        auto record = std::make_unique<tCKImageProperties>();
        record->imageProperties.zoom = 5;
        saveCKPropertiesToTemplateFile(keyFile, record.get());
        myCocoaImageColorAdjustInfo colours;
        SetDefaultForMyCocoaImageColorAdjust(&colours);
        colours.saturation = 1.25f;
        saveColorAdjustToFile(keyFile, &colours);
    }

    // The zoom of the image's stored key; -1 without one.
    short StoredZoom(long image)
    {
        auto record = std::make_unique<tCKImageProperties>();
        return loadCKPropertiesFromFile(Image(image)->GetFile(), record.get()) ? record->imageProperties.zoom
                                                                               : short(-1);
    }

    // Node `n` shows image `image` zoomed by `steps` (not stored yet).
    void ShowZoomed(int n, long image, short steps)
    {
        Show(n, image);
        if (TDropPreviewImage* node = Node(n))
            node->fZoomSteps = steps;
    }

    // Every file of the sitting folder (sidecars and markers too) with its bytes.
    std::map<std::string, std::string> SittingFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(sitting))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    }

    std::string Marker(long image) const
    {
        return sitting + "/ProcessedInfoFolder/" + std::to_string(image) + ".plist";
    }

    QString PathOf(long image) { return QString::fromStdString(sitting + "/" + std::to_string(image) + ".jpg"); }

    std::unique_ptr<TApplication> application;
    std::string templates, ck, beach, studio;
    tNewCanvasSizesVersion14 canvas {};

private:
    struct {
        FSSpec templates, ck;
        CStr255_AC subFolder;
        tNewCanvasSizesVersion14* canvas;
    } fSaved {};
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    struct {
        tPrintingPrefs printing;
        tNewCanvasSizesVersion14 sony;
        short printerType;
        bool saved;
        short canvasNumber;
    } fSavedPrint {};
};

// ---- Switching the template --------------------------------------------------------------------------------

TEST_F(PreviewPageTest, ASwitchInModeSixRebuildsThePageAroundTheNodesImage)
{
    InMode(6);
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    Show(1, 3);
    TWindow* tools = Floating("natw");
    ASSERT_NE(window->FindSubView(MakeOSType("edit")), nullptr);
    window->FindSubView(MakeOSType("edit"))->ViewEnable(false, false);

    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Sunset");
    EXPECT_EQ(filetest::Name(window->GetTemplateSpec().name), "Sunset");
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(droptest::Ids(Page()), "text pict ") << "the background and the node of Sunset";
    EXPECT_EQ(ShownBy(1), 3);
    EXPECT_TRUE(window->FindSubView(MakeOSType("edit"))->IsEnabled());
    EXPECT_FALSE(IsOpen(tools));
}

// Mode 5 keeps the page's images while the template window shows; without it
// the page comes back as the template has it.
TEST_F(PreviewPageTest, ASwitchInModeFiveKeepsTheImagesWhileTheTemplateWindowShows)
{
    InMode(5);
    Show(1, 3);
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    EXPECT_EQ(ShownBy(1), 0) << "no template window: nothing kept";

    Show(1, 3);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("chtm")), &why)) << why;
    TWindow* templates = FindWindowWithIdentifier(kTemplateWindow);
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(templates->IsShown());
    Show(1, 5); // after the template window took the images in use
    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    EXPECT_EQ(Page()->GetNumberOfCertainObject(kImageObjectTag), 1);
    EXPECT_EQ(ShownBy(1), 5);
}

TEST_F(PreviewPageTest, TheColourOptionsAndTheEditorsReturnLeaveThePageDrawnWithItsImages)
{
    preview->promptForColorOptions = 1;
    InMode(6);
    Show(1, 3);
    auto* colours = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("sepi")));
    ASSERT_NE(colours, nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(colours, 2, &why)) << why;
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->GetNumberOfCertainObject(kImageObjectTag), 1);
    EXPECT_EQ(droptest::Ids(Page()), "text pict ");
    EXPECT_EQ(ShownBy(1), 3);

    // Shown again after the template was saved in the editor.
    InMode(5);
    Show(1, 4);
    window->Show(false, true);
    gReloadTemplate = true;
    window->Show(true, true);
    gReloadTemplate = false;
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(droptest::Ids(Page()), "text pict ");
    EXPECT_EQ(ShownBy(1), 4);
}

// ---- The template's stored key ---------------------------------------------------------------------------

TEST_F(PreviewPageTest, TheTemplatesKeyGoesIntoTheImageOfTheOnlyNodeInModeSix)
{
    WriteKeyFile(beach, "Sunset");
    WriteKeyFile(beach, "Pair");
    const struct {
        short mode;
        const char* page;
        long image;
        bool written;
    } cases[] = {
        { 6, "Sunset", 3, true },
        { 5, "Sunset", 4, false },
        { 6, "Pair", 5, false }, // two image objects
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " in mode " + std::to_string(c.mode));
        InMode(c.mode);
        window->SetNewCKTemplate(FileOf(beach, c.page));
        Show(1, c.image);
        const auto before = SittingFiles();
        window->LoadDefaultCKSettingsFromTemplate();
        if (!c.written) {
            EXPECT_EQ(SittingFiles(), before) << "no file changes";
            continue;
        }
        EXPECT_EQ(StoredZoom(c.image), 5);
        myCocoaImageColorAdjustInfo colours {};
        ASSERT_TRUE(loadColorAdjustFromFile(Image(c.image)->GetFile(), &colours));
        EXPECT_FLOAT_EQ(colours.saturation, 1.25f);
    }

    // The mode change runs it after the template chooser.
    InMode(6);
    Show(1, 6);
    window->DoModeChange(6, false);
    EXPECT_EQ(StoredZoom(6), 5);
}

// ---- Finding a template by category and name -------------------------------------------------------------

TEST_F(PreviewPageTest, ATemplateFoundByNameShowsItsCategoryInTheTemplateWindow)
{
    InMode(6); // opens the template window
    TWindow* templates = FindWindowWithIdentifier(kTemplateWindow);
    ASSERT_NE(templates, nullptr);
    auto* folders = dynamic_cast<TPopup*>(templates->FindSubView(MakeOSType("fold")));
    ASSERT_NE(folders, nullptr);
    auto itemText = [folders](short item) {
        CStr255_AC text;
        folders->GetItemText(item, text);
        return Utf8(text);
    };
    short studioItem = 0;
    for (short item = 1; item <= folders->GetNumberOfItems(); ++item)
        if (itemText(item) == "STUDIO") // the popup names the folders in upper case
            studioItem = item;
    ASSERT_GT(studioItem, 0);
    folders->SetCurrentItem(studioItem, false);

    EXPECT_TRUE(loadSelectedCKTemplate(CStr255_AC("Beach"), CStr255_AC("Sunset")));
    EXPECT_EQ(itemText(folders->GetCurrentItem()), "BEACH");
    EXPECT_EQ(Utf8(CStr255_AC(myCKCategory)), "Beach");
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Sunset");

    // A category made after the window: its popup stays, its list follows.
    WritePage(filetest::MakeFolders(ck + "/Later"), "Dusk", 1, MakeOSType("tmp2"));
    folders->SetCurrentItem(studioItem, false);
    EXPECT_TRUE(loadSelectedCKTemplate(CStr255_AC("Later"), CStr255_AC("Dusk")));
    EXPECT_EQ(folders->GetCurrentItem(), studioItem);
    EXPECT_EQ(Utf8(CStr255_AC(myCKCategory)), "Later");
    EXPECT_EQ(filetest::Name(window->GetTemplateSpec().name), "Dusk");
}

// ---- Mode 3 without its template ---------------------------------------------------------------------------

TEST_F(PreviewPageTest, ACanvasWithoutItsTemplateLetsTheOperatorPickAnother)
{
    for (bool missing : { false, true }) {
        SCOPED_TRACE(missing ? "missing" : "present");
        canvas.templateInfo.templateFile = FileOf(templates, missing ? "Gone" : "One");
        InMode(1);
        auto* toolbar = dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar());
        ASSERT_NE(toolbar, nullptr);
        const IDType popups[] = { MakeOSType("prtr"), MakeOSType("size") };
        for (IDType id : popups) {
            TView* popup = toolbar->FindSubView(id);
            ASSERT_NE(popup, nullptr);
            popup->ViewEnable(false, false);
        }
        window->DoModeChange(3, false);
        EXPECT_EQ(toolbar->FindSubView(popups[0])->IsEnabled(), missing) << "printers";
        EXPECT_EQ(toolbar->FindSubView(popups[1])->IsEnabled(), missing) << "canvases";
    }
}

// ---- Image queries -----------------------------------------------------------------------------------------

TEST_F(PreviewPageTest, TheQueriesAnswerFromThePagesNodes)
{
    const struct {
        short mode;
        int objects;
        short inOperations; // the image being worked on with image 4 in the first node
        bool object;        // the image object is image 4
    } cases[] = {
        { 3, 1, -1, true }, { 3, 2, -1, false }, { 5, 1, 4, true },
        { 5, 2, 4, false }, { 6, 1, 4, true },  { 6, 2, 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.objects) + " image objects");
        InMode(c.mode);
        const bool free = c.mode == 3;
        window->SetNewCKTemplate(FileOf(free ? templates : beach, c.objects == 1 ? (free ? "One" : "Sunset") : "Pair"));
        ASSERT_EQ(Page()->GetNumberOfCertainObject(kImageObjectTag), c.objects);
        EXPECT_EQ(window->GetCurrentImageInOperationsWindow(), -1) << "an empty node";
        EXPECT_EQ(window->GetCurrentImageObject(), nullptr);
        Show(1, 4);
        EXPECT_EQ(window->GetCurrentImageInOperationsWindow(), c.inOperations);
        EXPECT_EQ(window->GetCurrentImageObject(), c.object ? Image(4) : nullptr);
    }
}

TEST_F(PreviewPageTest, ImagesPutBackMarkTheFirstDragOnlyWhenTheyDiffer)
{
    InMode(5);
    const struct {
        std::vector<long> images;
        UInt8 firstDrag;
        long first, second;
    } cases[] = {
        { { 4, 4 }, 0, 4, 4 },
        { { 4, 7 }, 1, 4, 7 },
        { { 9, 7 }, 1, 0, 7 }, // 9 is no image of the sitting: its node stays empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.images[0]) + ", " + std::to_string(c.images[1]));
        window->SetNewCKTemplate(FileOf(beach, "Pair"));
        ASSERT_EQ(Page()->fFirstDragDone, 0);
        CLongintList_AC list;
        for (long image : c.images)
            list.Insert(image);
        window->SetCurrentImagesUsed(&list);
        EXPECT_EQ(Page()->fFirstDragDone, c.firstDrag);
        EXPECT_EQ(ShownBy(1), c.first);
        EXPECT_EQ(ShownBy(2), c.second);
        const std::unique_ptr<CLongintList_AC> used = window->GetCurrentImagesUsed();
        EXPECT_EQ(used->GetSize(), (c.first ? 1 : 0) + (c.second ? 1 : 0));
    }

    // One image for every node, none of them read.
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    window->SetCurrentImageUsed(Image(5));
    for (int n : { 1, 2 }) {
        EXPECT_EQ(Node(n)->GetImage(), Image(5)) << n;
        EXPECT_EQ(Node(n)->GetPreviewOffscreen(), nullptr) << n;
    }
}

// ---- Thumbnails dropped on the page ----------------------------------------------------------------------

// The operator drags thumbnail 3 out of the strip and lets it go over the
// second box of the drag-and-drop page: that box shows picture 3 (its red
// square in the middle of the box), the first box stays empty.
TEST_F(PreviewPageTest, AThumbnailDraggedOntoABoxOfThePageIsShownInIt)
{
    InMode(3);
    window->SetNewCKTemplate(FileOf(templates, "Pair"));
    window->SetNumberOfFiles(short(handler.GetFileList()->GetSize())); // the strip, as the sitting opens it
    TDropPreviewImage* target = Node(2);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->GetImage(), nullptr);
    window->UpdateWindow();
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_TRUE(thumbnails->IsShown());
    TView* picture = thumbnails->GetStrip()->GetCell(3)->FindSubView(kThumbNailPictureID);
    ASSERT_NE(picture, nullptr);
    CLongPoint_AC from(picture->GetSize().h / 2, picture->GetSize().v / 2);
    picture->LocalToWindow(from);
    CLongPoint_AC to(target->GetSize().h / 2, target->GetSize().v / 2);
    target->LocalToWindow(to);

    vorltest::DragBetweenWindows(thumbnails, from, window, to);
    FlushEvents(mDownMask | mUpMask, 0); // the release the drag left queued
    EXPECT_EQ(ShownBy(2), 3) << "the dropped thumbnail's picture";
    EXPECT_EQ(ShownBy(1), 0);
    window->UpdateWindow();
    GWorldPtr drawn = Page()->GetDrawOffscreen();
    ASSERT_NE(drawn, nullptr);
    const CLongRect_AC box = target->GetFrame();
    EXPECT_TRUE(droptest::Near(droptest::PixelRgb(drawn, int(box.left + box.Width() / 2), int(box.top + box.Height() / 2)),
                               droptest::Rgb { 255, 0, 0 }))
        << "the red square in the middle of the box";
}

// ---- Saving the shown images' settings -------------------------------------------------------------------

TEST_F(PreviewPageTest, TheKeysOfEveryNodeAreSavedBeforeAPrint)
{
    InMode(1);
    auto* shown = dynamic_cast<TPreviewImage*>(window->GetPreviewMainView(1)->FindSubView(kPreviewImageViewID));
    ASSERT_NE(shown, nullptr);
    shown->PreviewImage(Image(1), false);
    const auto before = SittingFiles();
    window->SaveCurrentImageSettings();
    EXPECT_EQ(SittingFiles(), before) << "mode 1 saves nothing";

    InMode(6);
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    ShowZoomed(1, 2, 2);
    ShowZoomed(2, 4, 3);
    window->SaveCurrentImageSettings();
    EXPECT_EQ(StoredZoom(2), 2);
    EXPECT_EQ(StoredZoom(4), 3);
}

TEST_F(PreviewPageTest, AnOrderSavesTheKeysOfThePageBeforeItPrints)
{
    InMode(6);
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    ShowZoomed(1, 2, 2);
    ShowZoomed(2, 4, 3);
    vorltest::StderrCapture log;
    tStudentOrderStruct order[kStudentOrderSlots] {};
    order[0] = { 77, 1 }; // a package that does not exist: nothing prints
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Order, true, false);
    request.SetPrintOrderData(order);
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(StoredZoom(2), 2);
    EXPECT_EQ(StoredZoom(4), 3);
    EXPECT_EQ(log.Text().find("not built"), std::string::npos) << log.Text();
}

// The print button stores the key the operator set on the page's node
// before it prints the page, for real: the job holds the node's picture.
TEST_F(PreviewPageTest, TheToolbarsPrintSavesTheKeysBeforeItsRequest)
{
    InMode(6);
    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    ShowZoomed(1, 3, 4);
    PrintIntoSpooler();
    TView* print = window->GetPrintToolbar()->FindSubView(MakeOSType("prnt"));
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(print, &why)) << why;
    EXPECT_EQ(filetest::Messages(alerts), std::vector<std::string> {});
    EXPECT_EQ(PrintedPictures(), std::vector<std::string> { "3.jpg" });
    EXPECT_EQ(StoredZoom(3), 4);
}

// A shown chroma-key tool window saves the key of the node it edits and
// closes; a hidden tool window is left alone.
TEST_F(PreviewPageTest, ClosingTheToolWindowsSavesTheEditedNodesKey)
{
    InMode(5);
    ShowZoomed(1, 3, 2);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("edit")), &why)) << why;
    TWindow* tools = FindWindowWithIdentifier(kChromaKeyTools);
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsShown());
    TWindow* hidden = Floating("horo");
    hidden->Show(false, true);
    window->CloseToolWindows();
    EXPECT_EQ(FindWindowWithIdentifier(kChromaKeyTools), nullptr);
    EXPECT_EQ(StoredZoom(3), 2);
    EXPECT_TRUE(IsOpen(hidden));
}

// ---- Command-Delete and closing the window ----------------------------------------------------------------

TEST_F(PreviewPageTest, CommandDeleteTrashesThePagesOnlyImage)
{
    InMode(5);
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    Show(1, 4);
    TToolboxEvent key;
    key.fEventRecord.what = keyDown;
    key.fEventRecord.message = 8 | (0x33 << 8);
    key.fEventRecord.modifiers = cmdKey;
    window->DoCommandKeyEvent(&key);
    ASSERT_FALSE(filetest::Messages(alerts).empty());
    EXPECT_EQ(filetest::Messages(alerts).back(), "Please Click to Select an Image to Delete\u2026");
    EXPECT_EQ(handler.GetNumberOfFiles(), 7);

    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    Show(1, 4);
    const std::size_t messages = filetest::Messages(alerts).size();
    window->DoCommandKeyEvent(&key);
    EXPECT_EQ(filetest::Messages(alerts).size(), messages);
    EXPECT_EQ(handler.GetNumberOfFiles(), 6);
    EXPECT_FALSE(filetest::Exists(sitting + "/4.jpg"));
    EXPECT_TRUE(filetest::Exists(HomeTrashPath() + "/files/4.jpg"));
}

TEST_F(PreviewPageTest, ClosingTheWindowReleasesThePagesImageFromProcessing)
{
    ASSERT_TRUE(markAsInProcess(PathOf(2)));
    ASSERT_TRUE(updateProcessFile(1, PathOf(2))); // written: not in process any more
    ASSERT_TRUE(markAsInProcess(PathOf(4)));
    InMode(5);
    Show(1, 4);
    window->Close();
    window = nullptr;
    EXPECT_FALSE(fs::exists(Marker(4)));
    EXPECT_TRUE(processedPhotoFileOnly(1, PathOf(2)));

    // Image 2, written, stays written when its page closes.
    UsePagePrefs();
    InMode(5);
    Show(1, 2);
    window->Close();
    window = nullptr;
    EXPECT_TRUE(processedPhotoFileOnly(1, PathOf(2)));
}

// The Lock package holds a print that the button never makes: no job is
// written.
TEST_F(PreviewPageTest, ALockPackageButtonMarksThePagesOnlyImageProcessedAndPrintsNothing)
{
    tPrintPackage lock {};
    lock.packageName[0] = 4;
    std::memcpy(lock.packageName + 1, "Lock", 4);
    lock.numOfItems = 1;
    lock.items[0] = { 9, 1, 1, {} };
    ASSERT_TRUE(writePackage(&lock, 1, true));
    preview->halfSizeThumbnailWindow = 1;
    InMode(5);
    PrintIntoSpooler();
    std::string why;
    ASSERT_TRUE(ChooseFromMenuBar(cPackageButtonWindow, &why)) << why;
    TWindow* buttons = FindWindowWithIdentifier(MakeOSType("pabu"));
    ASSERT_NE(buttons, nullptr);
    TView* button = buttons->FindSubView(TPackageButtonView::ButtonID(1));

    // Two image objects on the page: nothing is marked.
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    Show(1, 5);
    EXPECT_TRUE(vorltest::ClickControl(button, &why)) << why;
    EXPECT_FALSE(processedPhotoFileOnly(1, PathOf(5)));

    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    Show(1, 4);
    EXPECT_TRUE(vorltest::ClickControl(button, &why)) << why;
    EXPECT_TRUE(processedPhotoFileOnly(1, PathOf(4)));
    EXPECT_EQ(PrintedPictures(), std::vector<std::string> {});
    EXPECT_TRUE(button->IsViewEnabled());
}

// ---- On screen --------------------------------------------------------------------------------------------

TEST_F(PreviewPageTest, OnScreenTheChosenTemplatesNodeShowsTheKeyedPicture)
{
    getMyNewOneUpPrefs()->autoLoadImageProperties = 0; // the key set here, not the file's
    InMode(6);
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    ASSERT_TRUE(loadSelectedCKTemplate(CStr255_AC("Beach"), CStr255_AC("Sunset")));
    TDropPreviewImage* node = Node(1);
    ASSERT_NE(node, nullptr);
    // The middle of the node on the window's surface.
    CLongRect_AC box = node->GetExtent();
    node->LocalToWindow(box);
    const int x = int((box.left + box.right) / 2), y = int((box.top + box.bottom) / 2);
    const int edgeX = int(box.left + 8);
    window->ForceRedraw();
    window->UpdateWindow();
    const QImage empty = window->GetSurfaceImage();
    ASSERT_FALSE(empty.isNull());

    ASSERT_NE(node->GetChromaKeyMgr(), nullptr);
    node->GetChromaKeyMgr()->SetParameters(keyingtest::GreenKey(0, 255, 0));
    node->SetResizeMode(1);
    Show(1, 3);
    window->ForceRedraw();
    window->UpdateWindow();
    const QImage keyed = window->GetSurfaceImage();
    EXPECT_NE(keyed.pixel(x, y), empty.pixel(x, y));
    // The red square shows in the middle; the green screen round it gives
    // way to the template's blue.
    const QColor middle(keyed.pixel(x, y)), edge(keyed.pixel(edgeX, y));
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    EXPECT_GT(edge.blue(), 200);
    EXPECT_LT(edge.green(), 60);
}

} // namespace

// ---- Templates chosen by the image ---------------------------------------------------------------------

namespace {

imagefixtures::Bytes PortraitJPEG()
{
    imagefixtures::JPEGOptions options;
    options.pixel = [](int, int, unsigned char rgb[3]) {
        rgb[0] = 0;
        rgb[1] = 255;
        rgb[2] = 0;
    };
    return imagefixtures::MakeJPEG(150, 200, options);
}

} // namespace

class TemplateByImageTest : public PreviewPageTest {
protected:
    void SetUp() override
    {
        PreviewPageTest::SetUp();
        fSavedCategory = myCKCategory;
        myCKCategory = TemplatePascalStr<32>();
        getMyNewOneUpPrefs()->autoRotateCKTemplate = 0;
        handler.GetFileList()->AddDependent(&recorder);
    }
    void TearDown() override
    {
        myCKCategory = fSavedCategory;
        PreviewPageTest::TearDown();
    }
    std::string TemplateName() const { return filetest::Name(window->GetTemplateSpec().name); }

    vorltest::RecordingAlertPresenter alerts;
    imagelisttest::RecordingDependent recorder;

private:
    TemplatePascalStr<32> fSavedCategory;
};

TEST_F(TemplateByImageTest, ANameWithACategoryShowsTheImageOnTheCategorysFirstTemplate)
{
    InMode(6); // opens the template window, whose list keeps the category
    TWindow* templates = FindWindowWithIdentifier(kTemplateWindow);
    ASSERT_NE(templates, nullptr);
    auto* folders = dynamic_cast<TPopup*>(templates->FindSubView(MakeOSType("fold")));
    ASSERT_NE(folders, nullptr);
    auto shownFolder = [folders] {
        CStr255_AC text;
        folders->GetItemText(folders->GetCurrentItem(), text);
        return Utf8(text);
    };
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    myCKCategory = TemplatePascalStr<32>("Studio"); // as the list showed it

    TImageFileObject* first = Add("A_Beach_0001.jpg", GreenScreenWithRedSquare());
    recorder.calls.clear();
    EXPECT_TRUE(loadNewTemplateIfNecessary(first, false));
    EXPECT_EQ(TemplateName(), "Pair"); // PAIR lists before SUNSET
    EXPECT_EQ(Utf8(window->GetTitle()), "Image Preview Window - Pair");
    EXPECT_EQ(shownFolder(), "BEACH");
    EXPECT_EQ(Utf8(CStr255_AC(myCKCategory)), "Beach");
    EXPECT_EQ(Node(1)->GetImage(), first);
    EXPECT_TRUE(first->IsInPreview());
    EXPECT_EQ(recorder.Count(kThumbnailDropped), 1);

    // The category is the current one: no switch, the image still shown.
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    TImageFileObject* second = Add("B_Beach_0002.jpg", GreenScreenWithRedSquare());
    EXPECT_TRUE(loadNewTemplateIfNecessary(second, false));
    EXPECT_EQ(TemplateName(), "Grey");
    EXPECT_EQ(Node(1)->GetImage(), second);
    for (const std::string& message : alerts.Messages())
        EXPECT_EQ(message.find("picture's name"), std::string::npos) << message;
}

TEST_F(TemplateByImageTest, NamesWithoutAUsableCategoryAreReportedAndLeftToTheOrientation)
{
    InMode(5);
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    const struct {
        const char* name;
        bool standardFiles;
        std::vector<std::string> messages;
    } cases[] = {
        { "A_0001.jpg", false,
          { "No folder of the CHROMAKEY TEMPLATES FOLDER is named \"0001.jpg\" (the part of the picture's name "
            "between its first two underscores): name the picture like Smith_BEACH_0001.jpg, with a folder's "
            "name there." } },
        { "A.jpg", false,
          { "The picture's name does not say which chroma-key template to use: name it like Smith_BEACH_0001.jpg, "
            "with the name of a folder of the CHROMAKEY TEMPLATES FOLDER between its first two underscores." } },
        { "A_Beach_0003.jpg", true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter messages;
        getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = c.standardFiles;
        TImageFileObject* image = Add(c.name, GreenScreenWithRedSquare());
        EXPECT_FALSE(loadNewTemplateIfNecessary(image, false)) << "the orientation step is off";
        // The same picture shown again is not told again.
        EXPECT_FALSE(loadNewTemplateIfNecessary(image, false));
        EXPECT_EQ(messages.Messages(), c.messages);
        EXPECT_EQ(TemplateName(), "Grey");
        EXPECT_NE(Node(1)->GetImage(), image);
    }
    // Away from the chroma-key page no category is needed: nothing is told.
    InMode(1);
    vorltest::RecordingAlertPresenter messages;
    getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 0;
    EXPECT_FALSE(loadNewTemplateIfNecessary(Add("C.jpg", GreenScreenWithRedSquare()), false));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(TemplateByImageTest, TheLandscapeOrPortraitTwinOfTheTemplateSuitsTheImage)
{
    getMyNewOneUpPrefs()->autoRotateCKTemplate = 1;
    getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 1; // no category step
    const std::string dunes = filetest::MakeFolders(ck + "/Dunes");
    for (const char* name : { "Sunset_Portrait", "SUNSET_LANDSCAPE", "Sunset_Landscape" })
        WritePage(beach, name, 1, MakeOSType("tmp2"));
    for (const char* name : { "Sunset", "sunset_landscape" })
        WritePage(dunes, name, 1, MakeOSType("tmp2"));
    TImageFileObject* landscape = Add("wide.jpg", GreenScreenWithRedSquare());
    TImageFileObject* portrait = Add("tall.jpg", PortraitJPEG());
    ASSERT_EQ(landscape->GetOrientation(), 1);
    ASSERT_EQ(portrait->GetOrientation(), 2);
    InMode(5);

    const struct {
        std::string folder;
        const char* current;
        TImageFileObject* image;
        const char* switchedTo; // null: no switch
    } cases[] = {
        { beach, "Sunset_Portrait", landscape, "SUNSET_LANDSCAPE" },
        { beach, "Sunset", landscape, "SUNSET_LANDSCAPE" },
        { dunes, "Sunset", landscape, "sunset_landscape" },
        { beach, "Sunset_Landscape", landscape, nullptr },
        { beach, "Sunset_Landscape", portrait, "Sunset_Portrait" }, // SUNSET_PORTRAIT, found ignoring case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + (c.image == landscape ? ", landscape" : ", portrait"));
        window->SetNewCKTemplate(FileOf(c.folder, c.current));
        ASSERT_EQ(TemplateName(), c.current);
        c.image->SetInPreview(false);
        // Stopped after a switch the image is not shown; else the page's
        // only node shows it.
        EXPECT_TRUE(loadNewTemplateIfNecessary(c.image, true));
        EXPECT_EQ(TemplateName(), c.switchedTo ? c.switchedTo : c.current);
        EXPECT_EQ(window->GetTemplateSpec().parID, filetest::DirIDOf(c.folder));
        EXPECT_EQ(c.image->IsInPreview(), c.switchedTo == nullptr);
    }

    // Not stopped: 1343, then the first node shows the image.
    window->SetNewCKTemplate(FileOf(beach, "Sunset"));
    recorder.calls.clear();
    EXPECT_TRUE(loadNewTemplateIfNecessary(landscape, false));
    EXPECT_EQ(TemplateName(), "SUNSET_LANDSCAPE");
    EXPECT_EQ(Node(1)->GetImage(), landscape);
    EXPECT_TRUE(landscape->IsInPreview());
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.front().first, kThumbnailDropped);

    // A page of two image objects answers whether it switched.
    WritePage(beach, "PAIR_LANDSCAPE", 2, MakeOSType("tmp2"));
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    EXPECT_TRUE(loadNewTemplateIfNecessary(landscape, false));
    EXPECT_EQ(TemplateName(), "PAIR_LANDSCAPE");
    EXPECT_FALSE(loadNewTemplateIfNecessary(landscape, false));

    // A twin only in the default chroma-key folder is taken from there.
    WritePage(beach, "GREY_PORTRAIT", 1, MakeOSType("tmp2"));
    setChromaKeyTemplateSubFolderName(CStr255_AC("Beach"));
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    EXPECT_TRUE(loadNewTemplateIfNecessary(portrait, true));
    EXPECT_EQ(TemplateName(), "GREY_PORTRAIT");
    EXPECT_EQ(window->GetTemplateSpec().parID, filetest::DirIDOf(beach));

    // Mode 1 leaves the image to the caller.
    InMode(1);
    EXPECT_FALSE(loadNewTemplateIfNecessary(landscape, false));
}

TEST_F(TemplateByImageTest, ACaptureOrAThumbnailClickNamingACategoryIsShownOnItsTemplate)
{
    getMyPreviewPrefs()->enablePointAndShoot = 1;
    InMode(5);
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    // A captured image: the camera's 1323, then the list's 1320.
    handler.GetFileList()->Changed(kNewCaptureArrived, nullptr);
    TImageFileObject* captured = Add("A_Beach_0002.jpg", GreenScreenWithRedSquare());
    EXPECT_EQ(TemplateName(), "Pair");
    EXPECT_EQ(Node(1)->GetImage(), captured);
    EXPECT_EQ(Node(2)->GetImage(), nullptr) << "the capture takes no other box";

    // A thumbnail clicked: the page switches before its node shows the image.
    window->SetNewCKTemplate(FileOf(studio, "Grey"));
    myCKCategory = TemplatePascalStr<32>();
    TImageFileObject* clicked = Image(2);
    std::filesystem::rename(sitting + "/2.jpg", sitting + "/B_Beach_2.jpg");
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(filetest::ItemSpec(sitting, "B_Beach_2.jpg")), noErr);
    delete clicked->GetFile();
    clicked->SetFile(file);
    handler.GetFileList()->Changed(kShowThisImage, clicked);
    EXPECT_EQ(TemplateName(), "Pair");
    EXPECT_EQ(Node(1)->GetImage(), clicked);
}

// The fast drawing of the page: a thumbnail dropped on a node is loaded
// without the image becoming the one in preview.
TEST_F(TemplateByImageTest, ADroppedThumbnailLoadsFastIntoTheNodeWhenAsked)
{
    InMode(5);
    window->SetNewCKTemplate(FileOf(beach, "Pair"));
    getMyAdvanced2Prefs()->openStandardFilesForHVQuinteloVersion = 1;
    for (bool fast : { true, false }) {
        SCOPED_TRACE(fast);
        getMyPreviewPrefs()->specialFastDrawOption = fast;
        TImageFileObject* image = Image(fast ? 3 : 4);
        TPIPackage package;
        package.IPIPackage(Node(1), CLongPoint_AC(5, 5), kThumbnailImageFlavour, CLongRect_AC(0, 0, 20, 20), image);
        recorder.calls.clear();
        HandleShowPI(Node(1), CLongPoint_AC(5, 5), &package);
        EXPECT_EQ(Node(1)->GetImage(), image);
        EXPECT_EQ(image->IsInPreview(), !fast);
        EXPECT_EQ(recorder.calls.front().first, kThumbnailDropped);
    }
}
