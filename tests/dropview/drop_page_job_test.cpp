// The drag-and-drop page written as a background job: the images its
// nodes show copied once each, the records of the page, the printer
// settings it carries, the folders it needs and what it leaves behind.

#include "DropPageFixture.h"

#include "../print/JobTestSupport.h"

#include "dropview/TDropPreviewImage.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PreviewPrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "system/UserDefaults.h"

#include "base/CBufferStream_AC.h"
#include "files/TFile.h"

#include <QByteArray>

using namespace droptest;

namespace {

namespace fs = std::filesystem;

constexpr short kPhotoPrinter = 9;

// The nodes read a small picture for every image; the copies into the
// images folder are real, or all refused.
class JobPictureHandler : public imagelisttest::NamedImagesHandler {
public:
    GWorldPtr GetPreviewImage() override
    {
        Rect bounds { 0, 0, 30, 40 };
        return myNewGWorld(&bounds);
    }
    GWorldPtr GetThumbnailImage() override { return GetPreviewImage(); }
    short SaveAndReturnSavedFSSpec(short vRefNum, long dirID, long index, FSSpec* saved) override
    {
        if (failCopies)
            return ioErr;
        return TVORLFileHandler::SaveAndReturnSavedFSSpec(vRefNum, dirID, index, saved);
    }
    bool failCopies { false };
};

// The stamp text of a record (CStampDesc::text at 160).
std::string StampText(const vorltest::JobObjectRecord& record)
{
    if (record.descriptor.size() < 160 + 256)
        return "<short record>";
    const uint8_t length = record.descriptor[160];
    return std::string(record.descriptor.begin() + 161, record.descriptor.begin() + 161 + length);
}

class DropPageJobTest : public DropPageTest {
protected:
    void SetUp() override
    {
        DropPageTest::SetUp();
        fSavedPrinterType = getMyPrinterType();
        fSavedCanvas = getCurrentCanvas();
        fSavedPreview = *getMyPreviewPrefs();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedChooser = *getMyChooserPrefs();
        fSavedAdvanced = *getMyAdvanced2Prefs();
        setMyPrinterType(kPhotoPrinter);
        getMyPreviewPrefs()->startupMode = 3; // no preview window: the stored mode
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();

        CopyCanvasString(fCanvas.name, CStr255_AC("4x6"));
        fCanvas.templateInfo.dpi = 300;
        fCanvas.templateInfo.templateMode1 = 1;
        fCanvas.isColorPrint = 1;
        SetCurrentCanvas(&fCanvas);

        const std::string sitting = filetest::Scratch("Sitting");
        for (int n = 1; n <= 6; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", n);
            std::vector<unsigned char> bytes(1000 + n * 13, static_cast<unsigned char>(n));
            vorltest::WriteFileBytes(sitting + "/" + name, bytes);
            auto* file = new TFile();
            FSSpec fileSpec {};
            ASSERT_EQ(PathToFSSpec(sitting + "/" + name, &fileSpec), noErr);
            ASSERT_EQ(file->Specify(fileSpec), noErr);
            auto* image = new TImageFileObject();
            image->SetFile(file);
            fHandler.GetFileList()->InsertLast(image);
        }

        // Image, file-name stamp, three images, file-name stamp.
        TStampObject* first = TStampObject::New(InchBox(0, 1.9, 1, 0.1));
        first->fNumber = kFileNameStamp;
        TStampObject* last = TStampObject::New(InchBox(1, 1.9, 1, 0.1));
        last->fNumber = kFileNameStamp;
        WriteTemplate(fTemplates + "/Four",
                      { Image(0, 0, 1, 0.9), first, Image(1, 0, 1, 0.9), Image(0, 1, 1, 0.9), Image(1, 1, 1, 0.9),
                        last },
                      2, 2);
        fPage = NewPage();
        fPage->DrawViews(CRect_AC(0, 0, 144, 144), Named("Four"), false);
        ShowImages({ 3, 3, 5, 0 });
    }
    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey("persistent printer settings");
        fSpooler.reset();
        *getMyAdvanced2Prefs() = fSavedAdvanced;
        *getMyChooserPrefs() = fSavedChooser;
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyPreviewPrefs() = fSavedPreview;
        SetCurrentCanvas(fSavedCanvas);
        setMyPrinterType(fSavedPrinterType);
        DropPageTest::TearDown();
    }

    // Node n shows image shown[n - 1]; 0 leaves it empty.
    void ShowImages(const std::vector<short>& shown)
    {
        for (std::size_t n = 0; n < shown.size(); ++n) {
            TDropPreviewImage* node = Node(fPage, int(n + 1));
            ASSERT_NE(node, nullptr) << n + 1;
            if (shown[n] > 0) {
                node->LoadImage(fHandler.GetFileList()->GetImage(shown[n]), false);
                ASSERT_EQ(node->GetImageToPrint(), shown[n]);
            }
        }
    }

    std::vector<std::string> Jobs(bool withHidden = false) const
    {
        return jobtest::Names(fSpooler->jobs, withHidden);
    }
    std::vector<std::string> Copies() const { return jobtest::Names(fSpooler->images); }

    vorltest::JobFileContents ReadOnlyJob(short printerType = kPhotoPrinter) const
    {
        const std::vector<std::string> jobs = Jobs();
        if (jobs.size() != 1) {
            vorltest::JobFileContents none;
            none.error = "there are " + std::to_string(jobs.size()) + " jobs";
            return none;
        }
        return vorltest::ReadJobFile(fSpooler->jobs + "/" + jobs[0], vorltest::JobExpectation { printerType });
    }

    JobPictureHandler fHandler;
    imagelisttest::CurrentHandlerScope fScope { fHandler };
    tNewCanvasSizesVersion14 fCanvas {};
    TDropView* fPage { nullptr };
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;

private:
    short fSavedPrinterType { 0 };
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tPreviewPrefStruct fSavedPreview {};
    tPrintingPrefs fSavedPrinting {};
    tChooserPreferences fSavedChooser {};
    tAdvanced2Prefs fSavedAdvanced {};
};

// Four nodes showing 3, 3, 5 and nothing: image 3 is copied once, image 5
// once, the empty node names "No File", and every field of the page's job
// is where the format puts it (the reader fails on a missing or extra byte).
TEST_F(DropPageJobTest, APageJobCopiesEachImageOnceAndNamesNoFileForAnEmptyNode)
{
    getMyAdvanced2Prefs()->enableBlur = 0;
    getMyAdvanced2Prefs()->blurRadius = 7.5f;
    vorltest::StderrCapture log;
    ASSERT_TRUE(fPage->CreateJobFile4BackgroundPrinting(false));

    EXPECT_EQ(Copies(), (std::vector<std::string> { "IMG_0003.JPG", "IMG_0005.JPG" }));
    const vorltest::JobFileContents job = ReadOnlyJob();
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.dropViewPage, 0);
    ASSERT_EQ(job.objects.size(), 6u);
    ASSERT_EQ(job.imagePlaces.size(), 4u);
    const char* const expected[] = { "IMG_0003.JPG", "IMG_0003.JPG", "IMG_0005.JPG", "No File" };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(job.imagePlaces[std::size_t(k)].fileName, expected[k]) << "place " << k + 1;
    EXPECT_EQ(job.imagePlaces[0].parID, jobtest::DirIDOf(fSpooler->images));
    // The file-name stamp after the first image records its name; the one
    // after the empty node records nothing.
    EXPECT_NE(StampText(job.objects[1]).find("IMG_0003"), std::string::npos) << StampText(job.objects[1]);
    EXPECT_EQ(StampText(job.objects[5]), "");
    // No blur while it is off, whatever the radius; no printer settings
    // for a photo printer.
    EXPECT_EQ(job.blurBytes, std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(job.systemPrinterSettings.empty());
    // No temporary file is left.
    EXPECT_EQ(Jobs(true).size(), 1u);
}

TEST_F(DropPageJobTest, TheNewWriterGivesEveryPlaceTheImageAsked)
{
    CBufferStream_AC stream;
    EXPECT_EQ(fPage->WriteViewObjectsNew(&stream, 4), 4);
    ASSERT_GE(stream.GetSize(), 4);
    const unsigned char* count = stream.GetBuffer();
    EXPECT_EQ((count[0] << 24) | (count[1] << 16) | (count[2] << 8) | count[3], 6) << "the object count, big-endian";
    int places = 0;
    CList_AC* objects = fPage->GetObjectList();
    for (long i = 1; i <= objects->GetSize(); ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (object->GetObjectType() != kImageObjectTag)
            continue;
        ++places;
        EXPECT_EQ(CStr255_AC(static_cast<TImageObject*>(object)->fImageFile.name).ToUtf8(), "IMG_0004.JPG") << i;
    }
    EXPECT_EQ(places, 4);
    EXPECT_EQ(Copies(), std::vector<std::string> { "IMG_0004.JPG" });
}

// Fields 17 and 18: the stored printer settings go with a system-printer
// job only while both switches are on; settings that a 16-bit length
// cannot carry refuse the job, naming their size, and nothing is written.
TEST_F(DropPageJobTest, SystemPrinterSettingsTravelOnlyWhenBothSwitchesAreOn)
{
    setMyPrinterType(kChooserPrinterType);
    struct Case {
        const char* what;
        SInt16 throughProcessor, cocoa;
        int size;
        bool written;
        std::size_t carried;
    };
    const Case cases[] = {
        { "both on", 1, 1, 1200, true, 1200 },
        { "processor off", 0, 1, 1200, true, 0 },
        { "Cocoa printing off", 1, 0, 1200, true, 0 },
        { "too large", 1, 1, 40000, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : jobtest::Names(fSpooler->jobs, true, true))
            fs::remove(fSpooler->jobs + "/" + name);
        for (const std::string& name : Copies())
            fs::remove(fSpooler->images + "/" + name);
        getMyChooserPrefs()->alwaysPrintThroughProcessor = c.throughProcessor;
        getMyChooserPrefs()->useCocoaPrinting = c.cocoa;
        QByteArray data(c.size, 'p');
        data[0] = 'S';
        UserDefaults::standardUserDefaults().setObject(PlistValue(data), "persistent printer settings");
        vorltest::RecordingAlertPresenter alerts;
        vorltest::StderrCapture log;
        EXPECT_EQ(fPage->CreateJobFile4BackgroundPrinting(false), c.written);
        if (!c.written) {
            EXPECT_TRUE(Jobs(true).empty());
            EXPECT_TRUE(Copies().empty());
            ASSERT_EQ(alerts.Messages().size(), 1u);
            EXPECT_NE(alerts.Messages()[0].find("40000 bytes"), std::string::npos) << alerts.Messages()[0];
            continue;
        }
        const vorltest::JobFileContents job = ReadOnlyJob(kChooserPrinterType);
        ASSERT_TRUE(job.ok) << job.error;
        ASSERT_EQ(job.systemPrinterSettings.size(), c.carried);
        if (c.carried) {
            EXPECT_EQ(job.systemPrinterSettings[0], 'S');
            EXPECT_NE(log.Text().find("1200 bytes written"), std::string::npos);
        }
    }
}

TEST_F(DropPageJobTest, MissingFoldersAreNamedAndNoJobIsWritten)
{
    struct Case {
        const char* message;
        std::function<void()> breakFolders;
    };
    const Case cases[] = {
        { "Could not find Printserver Folder",
          [] {
              getMyPrintServerPrefs()->spoolerVRefNum = -9999;
              getMyPrintServerPrefs()->spoolerDirID = -9999;
          } },
        { "Could not find Printserver 2 Folder", [this] { fCanvas.templateInfo.spoolerFolder = 2; } },
        { "Could not find Images Folder",
          [this] {
              // A file where the folder should be: it can be neither found nor made.
              fs::remove_all(fSpooler->images);
              vorltest::WriteFileBytes(fSpooler->images, { 1 });
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const tPrintServerPrefs saved = *getMyPrintServerPrefs();
        c.breakFolders();
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_FALSE(fPage->CreateJobFile4BackgroundPrinting(false));
        ASSERT_FALSE(alerts.Messages().empty());
        EXPECT_EQ(alerts.Messages().back(), c.message);
        EXPECT_TRUE(Jobs(true).empty());
        if (fs::is_directory(fSpooler->images))
            EXPECT_TRUE(Copies().empty());
        *getMyPrintServerPrefs() = saved;
        fCanvas.templateInfo.spoolerFolder = 0;
    }
}

// A page of marked images that went to the spooler steps back by one when
// printed images are unmarked; a job that could not be made leaves the
// page, launches nothing and answers false.
TEST_F(DropPageJobTest, AMarkedPageStepsBackOnlyWhenItsJobWentOut)
{
    auto* page = new TDropView;
    getMyPreviewPrefs()->enablePointAndShoot = 1;
    page->DoPostCreate(nullptr); // follows the image list
    fPages.emplace_back(page);
    page->DrawViews(CRect_AC(0, 0, 144, 144), Named("Four"), false);
    fPage = page;
    ShowImages({ 3, 3, 5, 0 });
    fCanvas.templateInfo.templateMode1 = 2;
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    fHandler.GetFileList()->GetImage(3)->MarkImage(true);

    page->fCurrentPage = 2;
    ASSERT_TRUE(page->CreateJobFile4BackgroundPrinting(false));
    EXPECT_EQ(page->fCurrentPage, 1);

    fHandler.failCopies = true;
    vorltest::RecordingAlertPresenter alerts;
    vorltest::StderrCapture log;
    EXPECT_FALSE(page->CreateJobFile4BackgroundPrinting(false));
    EXPECT_EQ(page->fCurrentPage, 1);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_NE(alerts.Messages()[0].find("IMG_0003.JPG"), std::string::npos) << alerts.Messages()[0];
    // Only the first job is in the folder, and no copy of the second.
    EXPECT_EQ(Jobs(true).size(), 1u);
    EXPECT_EQ(Copies(), (std::vector<std::string> { "IMG_0003.JPG", "IMG_0005.JPG" }));
}

// The print request with the page: a one-image canvas prints when a node
// holds an image; an all-images canvas goes to the spooler as the page's
// job with every image marked, and afterwards every image is unmarked, the
// canvas prints all images again and the page's print counters restart.
TEST_F(DropPageJobTest, TheRequestPrintsThePageAndPutsMarksAndCanvasBack)
{
    fCanvas.templateInfo.templateFile = Named("Four");
    fCanvas.useCanvas = 1;
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(kPhotoPrinter);
    const tNewCanvasSizesVersion14 savedFirst = table[0];
    table[0] = fCanvas;

    {
        TGeneralPrintHandler request;
        request.SetCanvasToPrint(&fCanvas, kPhotoPrinter);
        request.SetDragAndDropView(fPage);
        request.GetImageNumberToPrint(false);
        EXPECT_EQ(request.GetImageNumberToPrint2(), 1);
        fPage->ClearTemplate();
        request.SetImageNumberToPrint(0);
        request.GetImageNumberToPrint(false);
        EXPECT_EQ(request.GetImageNumberToPrint2(), -1) << "no node holds an image";
    }

    ShowImages({ 3, 3, 5, 0 });
    fHandler.GetFileList()->GetImage(2)->MarkImage(true);
    fCanvas.templateInfo.templateMode1 = 3;
    fPage->fNextCKMarked = 4;
    fPage->fCKImagesUsed = 4;
    vorltest::StderrCapture log;
    short result = -1;
    short modeAfter = 0;
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&fCanvas, kPhotoPrinter);
        request.SetDragAndDropView(fPage);
        result = request.Print();
        modeAfter = request.GetCanvasBeingPrinted()->templateInfo.templateMode1;
    }
    table[0] = savedFirst;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.Text().find("not available"), std::string::npos) << log.Text();
    EXPECT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(fHandler.GetNumberOfMarkedImages(), 0);
    EXPECT_EQ(modeAfter, 3);
    EXPECT_EQ(fPage->fNextCKMarked, 1);
    EXPECT_EQ(fPage->fCKImagesUsed, 0);
}

} // namespace

// A nested node goes out with its page's objects: its image place names the
// image its node shows, and its editable text what the page shows.
TEST_F(DropPageJobTest, ANestedNodeWritesTheObjectsOfItsPage)
{
    const FSSpec savedNodes = gNodeFSSpec;
    gNodeFSSpec = gTemplateFSSpec;
    TEditTextObject* caption = TEditTextObject::New(InchBox(0, 1, 1, 0.5));
    caption->SetConstants();
    WriteTemplate(fTemplates + "/Card", { Image(0, 0, 1, 1), caption }, 1, 1.5);
    auto* node = new TNodeViewObject;
    node->INodeViewObject(InchBox(0.5, 0.25, 1, 1.5), Named("Card"), nullptr);
    node->SetConstants();
    WriteTemplate(fTemplates + "/Nested", { node }, 2, 2);
    fPage->DrawViews(CRect_AC(0, 0, 144, 144), Named("Nested"), false);
    gNodeFSSpec = savedNodes;
    ASSERT_EQ(fPage->GetNumberNodes(), 1);
    ShowImages({ 4 });
    auto* placed = static_cast<TNodeViewObject*>(fPage->GetObjectList()->At(1));
    auto* typed = static_cast<TEditTextObject*>(AsDropPage(placed->GetNodeDropView())->GetPageObjects()->At(2));
    typed->fText = CStr255_AC("Typed");

    getMyPreviewPrefs()->startupMode = 3;
    ASSERT_TRUE(fPage->CreateJobFile4BackgroundPrinting(false));
    EXPECT_EQ(Copies(), (std::vector<std::string> { "IMG_0004.JPG" }));
    const vorltest::JobFileContents job = ReadOnlyJob();
    ASSERT_TRUE(job.ok) << job.error;
    ASSERT_EQ(job.objects.size(), 1u);
    EXPECT_EQ(job.objects[0].tag, UInt32(MakeOSType("node")));
    ASSERT_EQ(job.objects[0].nodeObjectCount, 2);
    ASSERT_EQ(job.imagePlaces.size(), 1u);
    EXPECT_EQ(job.imagePlaces[0].fileName, "IMG_0004.JPG");
    EXPECT_EQ(StampText(job.objects[0].nodeObjects[1]), "Typed");
}
