// Pages leaving as image files: save to file of any printer (the save
// dialog, the file types, a failed write) and the print-to-file handler
// (pages written under free names in the print-to-file folder, turned to
// the wanted orientation, and the image file sent unchanged as an order).
// The files are read back with libtiff, libpng and libjpeg and compared
// with the golden pages.

#include "print/PageTestSupport.h"
#include "print/PrintImageInfo.h"
#include "print/JobTestSupport.h"
#include "print/TGeneralPrintHandler.h"
#include "print/queue/PrintQueue.h"
#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/TVorlPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "prefs/InputPrefs.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "imaging/Masks.h"
#include "imaging/ResizePrefs.h"
#include "orders/PrintCountFiles.h"
#include "orders/PrintLog.h"
#include "prefs/PackageEntries.h"
#include "printers/PrintStatistics.h"
#include "printers/PrintingPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/OutputPrefs.h"

#include "support/ChosenFolder.h"
#include "support/DecodedImage.h"
#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/CFSSpec_AC.h"
#include "files/DirectoryIDs.h"
#include "framework/Menus.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pagetest;
using pagetest::Picture; // not the QuickDraw record

constexpr char kSaveFailed[] = "An error occured while trying to save the file!";
constexpr short kCanvasNumber = 3;

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("._", 0) != 0) // sidecars
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

QImage Golden(const std::string& name)
{
    QImage golden(QString::fromStdString(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/pages/" + name + ".png"));
    return golden.convertToFormat(QImage::Format_RGB32);
}

// The pixels of `image` that differ from what `expected` gives for them.
long Differing(const vorltest::DecodedImage& image, const std::function<UInt32(int x, int y)>& expected)
{
    long n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += image.At(x, y) != expected(x, y);
    return n;
}

double PSNR(const vorltest::DecodedImage& image, const QImage& golden)
{
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const UInt32 a = image.At(x, y);
            const QRgb b = golden.pixel(x, y);
            const int d[3] = { int(a >> 16 & 0xFF) - qRed(b), int(a >> 8 & 0xFF) - qGreen(b), int(a & 0xFF) - qBlue(b) };
            for (int c : d)
                sum += double(c) * c;
        }
    const double mse = sum / (3.0 * image.width * image.height);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

tPrintQuantityInfo Counts()
{
    tPrintQuantityInfo counts;
    EXPECT_EQ(getPrintCount(&counts, false, false), 0);
    return counts;
}

class PrintToFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses(); // view resource 3000 makes a TPrintView
        ASSERT_TRUE(LoadMenus()); // the save-as popup's menu
        UseGoldenPagePrefs();
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
        fTemplates = std::make_unique<TemplateFolderScope>();
        fTemplates->WriteFourUp("FourUp");
        AddPictures(fHandler, vorltest::TestRoot() + "/sitting", FourUpPictures());
        fHandler.SetCurrentFile(1);

        // The golden four-up page at 300 dpi, current as the print's canvas.
        UseFourUpTemplate(fCanvas, "8x10");
        fSavedCanvas = getCurrentCanvas();
        SetCurrentCanvas(&fCanvas);
        setCurrentCanvasNumber(kCanvasNumber);
        setMyPrinterType(17);
        setPrintImageInfoDoPrintQuantity(0);

        // A name no other test's folder has: a folder that has gone is
        // looked for by name on the whole volume.
        fOut = vorltest::TestRoot() + "/out " + fs::path(vorltest::TestRoot()).filename().string();
        tPrintToFilePrefs* p2f = getMyPrintToFilePrefs();
        setMyPrintToFilePrefToFactoryDefaults(p2f);
        vorltest::ChooseFolder(p2f->folder, fOut);
        p2f->saveFileType = 9;
        p2f->extension = CStr31_AC(".png");
        p2f->baseName = CStr31_AC("Page");
    }
    void TearDown() override
    {
        SetCurrentCanvas(fSavedCanvas);
        fTemplates.reset();
        fScope.reset();
    }

    std::string Out(const std::string& name) const { return fOut + "/" + name; }
    // The file `name` of the output folder, which need not exist.
    CFSSpec_AC OutSpec(const std::string& name) const
    {
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        EXPECT_EQ(DirIDOfPath(fOut, &vRefNum, &dirID), 0);
        return CFSSpec_AC(vRefNum, dirID, CStr255_AC(name.c_str()));
    }

    // The golden page rendered through the handler's PrepareForPrint.
    GWorldPtr Render(TVorlPrintHandler& handler)
    {
        handler.SetSaveToFile(true);
        return handler.PrepareForPrint(1, false);
    }

    vorltest::PrintServerFolderScope fCounts;
    PictureHandler fHandler;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<TemplateFolderScope> fTemplates;
    tNewCanvasSizesVersion14 fCanvas;
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    std::string fOut;
};

// ---- Save to file ------------------------------------------------------------------------

TEST_F(PrintToFileTest, SavedPagesDecodeToTheGoldenPageAt300Dpi)
{
    getMyOutputPrefs()->jpegImageQuality = 90;
    const QImage golden = Golden("four-up-fill-300dpi");
    struct Case {
        short popupItem;
        const char* name;
        vorltest::DecodedImage (*decode)(const std::string&);
        bool exact;
    };
    const Case cases[] = {
        { 2, "page.TIF", vorltest::DecodeTIFF, true },
        { 9, "page.PNG", vorltest::DecodePNG, true },
        { 3, "page.JPG", vorltest::DecodeJPEG, false },
    };
    HandlerPtr handler = Create(11, &fCanvas);
    for (const Case& c : cases) {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(c.popupItem, fOut, QStringLiteral("page")); // the popup adds the extension
        CFSSpec_AC file;
        ASSERT_TRUE(handler->CanPrintToFile(&file)) << c.name;
        EXPECT_EQ(getCurrentSaveAsType(), c.popupItem);
        ASSERT_TRUE(handler->PrintToFile(Render(*handler), file)) << c.name;

        const vorltest::DecodedImage image = c.decode(Out(c.name));
        ASSERT_TRUE(image.ok()) << c.name << ": " << image.error;
        ASSERT_EQ(image.width, golden.width()) << c.name;
        ASSERT_EQ(image.height, golden.height()) << c.name;
        EXPECT_NEAR(image.xDpi, 300, 0.5) << c.name;
        EXPECT_NEAR(image.yDpi, 300, 0.5) << c.name;
        if (c.exact)
            EXPECT_EQ(Differing(image, [&](int x, int y) { return UInt32(golden.pixel(x, y)) & 0xFFFFFF; }), 0)
                << c.name;
        else
            EXPECT_GE(PSNR(image, golden), 35.0) << c.name;
    }
    // One save-to-file count per page saved.
    EXPECT_EQ(Counts().saveAsCompositionCount, 3);
    EXPECT_EQ(Counts().printerCanvasCounts[17][kCanvasNumber], 3);
}

TEST_F(PrintToFileTest, TheDialogProposesTheImagesExtensionAndOriginalFormatWritesAJPEG)
{
    getMyOutputPrefs()->fileTypeForSaveCompositionAs = 1;
    vorltest::FileDialogResponder dialogs;
    bool itemOneWasOff = false;
    dialogs.WhileShown([&](QDialog* dialog) {
        MenuRef menu = GetMenu(kSaveAsPopupMenuID);
        auto* popup = dialog->findChild<QComboBox*>(kNavSaveAsPopupName);
        auto* model = popup ? qobject_cast<QStandardItemModel*>(popup->model()) : nullptr;
        itemOneWasOff = menu && !IsMenuItemEnabled(menu, 1) && model && !model->item(0)->isEnabled()
            && model->item(2)->isEnabled();
    });
    dialogs.AnswerSave(1, fOut);
    HandlerPtr handler = Create(11, &fCanvas);
    CFSSpec_AC file;
    ASSERT_TRUE(handler->CanPrintToFile(&file));
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].startName, "Untitled.jpg"); // img01.jpg, not the type's ".JPG"
    EXPECT_TRUE(dialogs.Records()[0].prompt.startsWith("Save the file as")) << dialogs.Records()[0].prompt.toStdString();
    EXPECT_TRUE(itemOneWasOff);
    EXPECT_TRUE(IsMenuItemEnabled(GetMenu(kSaveAsPopupMenuID), 1));
    EXPECT_EQ(gSelectedItemRef(), 3);
    EXPECT_EQ(getCurrentSaveAsType(), 3);

    ASSERT_TRUE(handler->PrintToFile(Render(*handler), file));
    const vorltest::DecodedImage image = vorltest::DecodeJPEG(Out("Untitled.jpg"));
    EXPECT_TRUE(image.ok()) << image.error;
}

TEST_F(PrintToFileTest, ACancelledDialogWritesAndCountsNothing)
{
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    HandlerPtr handler = Create(11, &fCanvas);
    CFSSpec_AC file;
    EXPECT_FALSE(handler->CanPrintToFile(&file));
    EXPECT_TRUE(IsMenuItemEnabled(GetMenu(kSaveAsPopupMenuID), 1));
    EXPECT_TRUE(Names(fOut).empty());
    EXPECT_EQ(Counts().saveAsCompositionCount, 0);
}

TEST_F(PrintToFileTest, AFailedSaveLeavesNoFileSaysSoAndCountsNothing)
{
    // Through the image writer (PNG) and through the own TIFF writer (6);
    // a file of that name already there keeps its bytes.
    for (short type : { 9, 6 }) {
        const std::string name = "keep" + std::to_string(type);
        vorltest::WriteFileBytes(Out(name), { 1, 2, 3 });
        setCurrentSaveAsType(type);
        HandlerPtr handler = Create(11, &fCanvas);
        GWorldPtr page = Render(*handler);
        ASSERT_NE(page, nullptr);
        vorltest::RecordingAlertPresenter alerts;
        {
            vorltest::FailingDataSync failing;
            EXPECT_FALSE(handler->PrintToFile(page, OutSpec(name))) << type;
        }
        {
            // Nor is an empty file left under a new name.
            vorltest::FailingDataSync failing;
            EXPECT_FALSE(handler->PrintToFile(MakeWorld({ 30, 20, 1 }), OutSpec("fresh"))) << type;
        }
        EXPECT_FALSE(fs::exists(Out("fresh"))) << type;
        EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { kSaveFailed, kSaveFailed })) << type;
        EXPECT_EQ(vorltest::ReadFileBytes(Out(name)), (vorltest::Bytes { 1, 2, 3 })) << type;
        fs::remove(Out(name));
        EXPECT_TRUE(Names(fOut).empty()) << type; // no temporary file either
    }
    EXPECT_EQ(Counts().saveAsCompositionCount, 0);
}

TEST_F(PrintToFileTest, WithoutACanvasAPageIsWrittenOpaqueAt72Dpi)
{
    setCurrentSaveAsType(9);
    const Picture picture { 30, 20, 1 };
    GWorldPtr page = MakeWorld(picture);
    mySetGworldAlphaChannelToByteValue(page, 0); // a fresh page's alpha
    HandlerPtr handler = Create(11, nullptr);
    ASSERT_TRUE(handler->PrintToFile(page, OutSpec("small.png")));
    const vorltest::DecodedImage image = vorltest::DecodePNG(Out("small.png"));
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_NEAR(image.xDpi, 72, 0.5);
    EXPECT_EQ(image.minAlpha, 255);
    EXPECT_EQ(Differing(image, [&](int x, int y) { return picture.At(x, y); }), 0);
}

// ---- The print-to-file handler -----------------------------------------------------------

TEST_F(PrintToFileTest, EachCopyIsTheGoldenPageUnderTheNextFreeName)
{
    vorltest::WriteFileBytes(Out("Page_2.png"), { 7 }); // taken: skipped, kept
    setPrintImageInfoDoPrintQuantity(3);
    HandlerPtr handler = Create(17, &fCanvas);
    const auto& made = *handler;
    ASSERT_EQ(typeid(made), typeid(TPrintToFileHandler));
    GWorldPtr page = Render(*handler);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(handler->DoPrint(page, false), 0);

    EXPECT_EQ(Names(fOut), (std::vector<std::string> { "Page_1.png", "Page_2.png", "Page_3.png", "Page_4.png" }));
    EXPECT_EQ(vorltest::ReadFileBytes(Out("Page_2.png")), vorltest::Bytes { 7 });
    const QImage golden = Golden("four-up-fill-300dpi");
    for (const char* name : { "Page_1.png", "Page_3.png", "Page_4.png" }) {
        const vorltest::DecodedImage image = vorltest::DecodePNG(Out(name));
        ASSERT_TRUE(image.ok()) << name << ": " << image.error;
        ASSERT_EQ(image.width, golden.width());
        ASSERT_EQ(image.height, golden.height());
        EXPECT_EQ(Differing(image, [&](int x, int y) { return UInt32(golden.pixel(x, y)) & 0xFFFFFF; }), 0) << name;
    }
    EXPECT_EQ(Counts().printToFileCount, 3);
    EXPECT_EQ(Counts().printerCanvasCounts[17][kCanvasNumber], 3);
}

// The "Print To File" printer of the toolbar: a print request saves the
// page as an image file into the print-to-file folder (no job for the
// spooler, which it does not need), and the log names the file written.
TEST_F(PrintToFileTest, APrintRequestOnThePrintToFilePrinterWritesTheImageFile)
{
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(17);
    const tNewCanvasSizesVersion14 saved = table[kCanvasNumber - 1];
    table[kCanvasNumber - 1] = fCanvas;
    table[kCanvasNumber - 1].useCanvas = 1;
    vorltest::RecordingAlertPresenter alerts;
    vorltest::StderrCapture log;
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&table[kCanvasNumber - 1], 17);
    request.SetCanvasQuantity(2);
    const short result = request.Print();
    table[kCanvasNumber - 1] = saved;
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_EQ(Names(fOut), (std::vector<std::string> { "Page_1.png", "Page_2.png" }));
    const vorltest::DecodedImage image = vorltest::DecodePNG(Out("Page_1.png"));
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_EQ(image.width, Golden("four-up-fill-300dpi").width());
    // The statistics count them as prints to file.
    EXPECT_EQ(Counts().printToFileCount, 2);
    EXPECT_EQ(Counts().printerCanvasCounts[17][kCanvasNumber], 2);
    const std::string logged = log.Text();
    for (const char* name : { "Page_1.png", "Page_2.png" })
        EXPECT_NE(logged.find("written to " + Out(name)), std::string::npos) << name << "\n" << logged;
}

TEST_F(PrintToFileTest, AForcedOrientationTurnsThePagesThatDoNotHaveIt)
{
    struct Case {
        int width, height;
        short force, orientation, rotation;
        int turn; // 0 none, 1 clockwise, -1 counter-clockwise
    };
    const Case cases[] = {
        { 60, 40, 1, 2, 2, 1 },  // landscape page, portrait wanted
        { 60, 40, 1, 2, 1, -1 }, // the other direction
        { 40, 60, 1, 1, 2, 1 },  // portrait page, landscape wanted
        { 60, 40, 1, 1, 2, 0 },  // already landscape
        { 40, 60, 1, 2, 2, 0 },  // already portrait
        { 60, 40, 0, 2, 2, 0 },  // not forced
    };
    tPrintToFilePrefs* prefs = getMyPrintToFilePrefs();
    for (const Case& c : cases) {
        prefs->forceOrientation = c.force;
        prefs->orientation = c.orientation;
        prefs->rotation = c.rotation;
        const Picture picture { c.width, c.height, 2 };
        HandlerPtr handler = Create(17, &fCanvas);
        ASSERT_EQ(handler->DoPrint(MakeWorld(picture), false), 0);
        const vorltest::DecodedImage image = vorltest::DecodePNG(Out("Page_1.png"));
        ASSERT_TRUE(image.ok()) << image.error;
        const bool turned = c.turn != 0;
        EXPECT_EQ(image.width, turned ? c.height : c.width) << c.width << " " << c.orientation;
        EXPECT_EQ(image.height, turned ? c.width : c.height) << c.width << " " << c.orientation;
        const long differing = Differing(image, [&](int x, int y) {
            if (c.turn == 1)
                return picture.At(y, c.height - 1 - x);
            if (c.turn == -1)
                return picture.At(c.width - 1 - y, x);
            return picture.At(x, y);
        });
        EXPECT_EQ(differing, 0) << c.width << " " << c.orientation << " " << c.rotation;
        fs::remove(Out("Page_1.png"));
    }
}

TEST_F(PrintToFileTest, WithoutAPageOrAFolderNothingIsWrittenAndThePageStaysTheCallers)
{
    vorltest::RecordingAlertPresenter alerts;
    HandlerPtr handler = Create(17, &fCanvas);
    EXPECT_EQ(handler->DoPrint(nullptr, false), -1);
    // A folder whose alias no longer resolves: told once, however many
    // pages of the print follow.
    fs::remove_all(fOut);
    Page page(MakeWorld({ 30, 20, 1 }));
    ASSERT_EQ(handler->DoPrint(page.world, false), -1);
    ASSERT_EQ(handler->DoPrint(page.world, false), -1);
    EXPECT_EQ(page.At(0, 0), Picture({ 30, 20, 1 }).At(0, 0)); // still the caller's, untouched
    EXPECT_FALSE(fs::exists(fOut));
    EXPECT_EQ(Counts().printToFileCount, 0);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Please Point to a Valid Print To File Directory!!!" });
}

TEST_F(PrintToFileTest, AFailedWriteStopsTheCopiesAndOnlyTheFilesWrittenCount)
{
    setPrintImageInfoDoPrintQuantity(3);
    HandlerPtr handler = Create(26, &fCanvas);
    vorltest::RecordingAlertPresenter alerts;
    {
        vorltest::FailingDataSync failing(2);
        EXPECT_EQ(handler->DoPrint(MakeWorld({ 30, 20, 1 }), false), 0);
    }
    // Had the loop gone on, the third copy would have taken "Page_2.png".
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kSaveFailed });
    EXPECT_EQ(Names(fOut), std::vector<std::string> { "Page_1.png" });
    EXPECT_EQ(Counts().printToFileCount, 1);
}

TEST_F(PrintToFileTest, AFirstWriteThatFailsIsAFailureAndThePageStaysTheCallers)
{
    setPrintImageInfoDoPrintQuantity(2);
    tPrintToFilePrefs* prefs = getMyPrintToFilePrefs();
    for (const short force : { 0, 1 }) { // with a forced turn the page written is a new one
        prefs->forceOrientation = force;
        prefs->orientation = 2;
        prefs->rotation = 2;
        HandlerPtr handler = Create(26, &fCanvas);
        vorltest::RecordingAlertPresenter alerts;
        Page page(MakeWorld({ 30, 20, 1 }));
        {
            vorltest::FailingDataSync failing(1);
            EXPECT_EQ(handler->DoPrint(page.world, false), -1) << force;
        }
        EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kSaveFailed }) << force;
        EXPECT_TRUE(Names(fOut).empty()) << force;
        EXPECT_EQ(Counts().printToFileCount, 0) << force;
        EXPECT_EQ(page.Width(), 30) << force; // still the caller's page, as it was given
    }
}

// ---- What the operator prints on the print-to-file printer ------------------------------------

// The print log's records while the scope lives, the counts written as ever.
class RecordedPrintLog {
public:
    RecordedPrintLog()
    {
        Records().clear();
        setPrintStatisticsWriters(static_cast<PrintCountRecorder>(&addToPrintCount), &Record);
    }
    ~RecordedPrintLog() { setPrintStatisticsWriters(static_cast<PrintCountRecorder>(&addToPrintCount), &writeLog); }
    RecordedPrintLog(const RecordedPrintLog&) = delete;
    RecordedPrintLog& operator=(const RecordedPrintLog&) = delete;
    // "C" (canvas) and "P" (package) records, with their quantities.
    static std::vector<std::string>& Records()
    {
        static std::vector<std::string> records;
        return records;
    }

private:
    static short Record(short recType, short, short, short, short quantity)
    {
        Records().push_back((recType == 1 ? "C" : "P") + std::to_string(quantity));
        return 0;
    }
};

class PrintToFilePrinter : public PrintToFileTest {
protected:
    void SetUp() override
    {
        PrintToFileTest::SetUp();
        readPackageIDDefaults(&fSavedPackages);
        fSavedPrinting = *getMyPrintingPrefs();
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        // The print-to-file printer's canvas is the golden page at 300 dpi.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(17);
        fSavedTableCanvas = table[kCanvasNumber - 1];
        table[kCanvasNumber - 1] = fCanvas;
        table[kCanvasNumber - 1].useCanvas = 1;
        jobtest::StorePackage(1, { { 17, kCanvasNumber, 1, {} } }, "Print To File");
        // The canvas the toolbar has current is another printer's, at 150 dpi.
        fChooserCanvas = fCanvas;
        fChooserCanvas.templateInfo.dpi = 150;
        SetCurrentCanvas(&fChooserCanvas);
    }
    void TearDown() override
    {
        getThePrinterCanvas(17)[kCanvasNumber - 1] = fSavedTableCanvas;
        writePackageIDDefaults(&fSavedPackages);
        *getMyPrintingPrefs() = fSavedPrinting;
        PrintToFileTest::TearDown();
    }
    tNewCanvasSizesVersion14& TableCanvas() { return getThePrinterCanvas(17)[kCanvasNumber - 1]; }

    // The operator's prints on the print-to-file printer: its canvas, a
    // package of it, and a job of the print queue.
    short PrintCanvas()
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&TableCanvas(), 17);
        return request.Print();
    }
    short PrintPackage()
    {
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(1);
        request.SetImageNumberToPrint(1);
        request.SetPackageQuantity(1);
        return request.Print();
    }
    // Queued while the print-to-file canvas was current, printed by the
    // queue's idle pass once the toolbar has the other canvas again.
    short PrintQueuedJob()
    {
        std::unique_ptr<TPrintQueueWindow> queue(GetOrMakePrintQueueWindow());
        if (!queue)
            return -1;
        SetCurrentCanvas(&TableCanvas());
        const bool queued = queue->AddItem(1);
        SetCurrentCanvas(&fChooserCanvas);
        if (!queued)
            return -1;
        queue->StartQueue();
        IdlePrintQueue();
        return queue->GetJobCount() == 0 ? 0 : -1;
    }

    tNewCanvasSizesVersion14 fChooserCanvas;

private:
    tPackageIdStruct fSavedPackages;
    tPrintingPrefs fSavedPrinting;
    tNewCanvasSizesVersion14 fSavedTableCanvas;
};

// A page drawn for the 300 dpi canvas is labelled 300 dpi in every file
// format, however it is printed and whichever canvas the toolbar has
// current: a lab prints it at its size.
TEST_F(PrintToFilePrinter, EachFileCarriesTheResolutionOfTheCanvasItWasDrawnFor)
{
    struct Format {
        short saveFileType;
        const char* extension;
        vorltest::DecodedImage (*decode)(const std::string&);
    };
    const Format formats[] = {
        { 9, ".png", vorltest::DecodePNG },
        { 6, ".tif", vorltest::DecodeTIFF }, // the own TIFF writer
        { 2, ".tif", vorltest::DecodeTIFF },
        { 3, ".jpg", vorltest::DecodeJPEG },
    };
    struct Road {
        const char* what;
        std::function<short()> print;
    };
    const Road roads[] = {
        { "canvas", [this] { return PrintCanvas(); } },
        { "package", [this] { return PrintPackage(); } },
        { "queue", [this] { return PrintQueuedJob(); } },
    };
    const int width = Golden("four-up-fill-300dpi").width();
    vorltest::RecordingAlertPresenter alerts;
    for (const Format& format : formats) {
        tPrintToFilePrefs* prefs = getMyPrintToFilePrefs();
        prefs->saveFileType = format.saveFileType;
        prefs->extension = CStr31_AC(format.extension);
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(road.what) + " " + std::to_string(format.saveFileType));
            ASSERT_EQ(road.print(), 0);
            const std::string name = std::string("Page_1") + format.extension;
            ASSERT_EQ(Names(fOut), std::vector<std::string> { name });
            const vorltest::DecodedImage image = format.decode(Out(name));
            ASSERT_TRUE(image.ok()) << image.error;
            EXPECT_EQ(image.width, width);
            EXPECT_NEAR(image.xDpi, 300, 0.5);
            EXPECT_NEAR(image.yDpi, 300, 0.5);
            fs::remove(Out(name));
        }
    }
    EXPECT_TRUE(alerts.Messages().empty());
}

// Save to file of another printer's canvas: the file carries that canvas's
// resolution, not the current one's.
TEST_F(PrintToFilePrinter, ASavedPageCarriesTheResolutionOfItsCanvas)
{
    HandlerPtr handler = Create(11, &fCanvas);
    for (short type : { 9, 6 }) {
        setCurrentSaveAsType(type);
        const std::string name = "saved" + std::to_string(type);
        ASSERT_TRUE(handler->PrintToFile(Render(*handler), OutSpec(name))) << type;
        const vorltest::DecodedImage image
            = type == 9 ? vorltest::DecodePNG(Out(name)) : vorltest::DecodeTIFF(Out(name));
        ASSERT_TRUE(image.ok()) << image.error;
        EXPECT_NEAR(image.xDpi, 300, 0.5) << type;
    }
}

// A print-to-file folder that has gone: the operator is told once, as the
// queue tells, and nothing is written, counted, logged or marked printed,
// for a canvas, a package, a package printed for every image and a queued
// job alike.
TEST_F(PrintToFilePrinter, AFolderThatHasGoneIsToldOnceAndNothingIsPrinted)
{
    fs::remove_all(fOut);
    struct Road {
        const char* what;
        std::function<short()> print;
    };
    const Road roads[] = {
        { "canvas", [this] { return PrintCanvas(); } },
        { "package", [this] { return PrintPackage(); } },
        { "package for every image",
          [] {
              TGeneralPrintHandler request;
              request.PrintWhat(cPrint_Package, true, false);
              request.SetPackageNumberToPrint(1);
              request.SetPackageQuantity(1);
              return request.PrintPackageForAllImages(false);
          } },
        { "queue", [this] { return PrintQueuedJob(); } },
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        RecordedPrintLog log;
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_NE(road.print(), 0);
        EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Please Point to a Valid Print To File Directory!!!" });
        EXPECT_TRUE(RecordedPrintLog::Records().empty()) << testing::PrintToString(RecordedPrintLog::Records());
        EXPECT_FALSE(fs::exists(fOut));
    }
    const tPrintQuantityInfo counts = Counts();
    EXPECT_EQ(counts.printToFileCount, 0);
    EXPECT_EQ(counts.printerCanvasCounts[17][kCanvasNumber], 0);
    EXPECT_EQ(counts.packageCounts[1], 0);
}

// A print that went is logged and counted as before.
TEST_F(PrintToFilePrinter, APrintThatWentIsLoggedAndCounted)
{
    RecordedPrintLog log;
    vorltest::RecordingAlertPresenter alerts;
    ASSERT_EQ(PrintPackage(), 0);
    EXPECT_EQ(RecordedPrintLog::Records(), (std::vector<std::string> { "P1", "C1" }));
    EXPECT_EQ(Names(fOut), std::vector<std::string> { "Page_1.png" });
    EXPECT_EQ(Counts().printToFileCount, 1);
    EXPECT_TRUE(alerts.Messages().empty());
}

class SendImageAsOrder : public PrintToFileTest {
protected:
    void SetUp() override
    {
        PrintToFileTest::SetUp();
        getMyPrintToFilePrefs()->nameType = 4;
        // The sitting's first image, with bytes of its own.
        for (int i = 0; i < 3000; ++i)
            fImage.push_back(UInt8(i * 13 + 5));
        vorltest::WriteFileBytes(vorltest::TestRoot() + "/sitting/img01.jpg", fImage);
    }
    vorltest::Bytes fImage;
};

TEST_F(SendImageAsOrder, TheImageFileIsCopiedOnceAndTheQuantityCounted)
{
    setPrintImageInfoDoPrintQuantity(3);
    HandlerPtr handler = Create(17, &fCanvas);
    EXPECT_EQ(handler->PrepareForPrint(1, false), nullptr);
    const std::string name = getPrintToFileName(&fCanvas, 3).ToUtf8() + "_1.jpg";
    EXPECT_EQ(name, "8x10_3_img01_1.jpg");
    EXPECT_EQ(Names(fOut), std::vector<std::string> { name });
    EXPECT_EQ(vorltest::ReadFileBytes(Out(name)), fImage);
    EXPECT_EQ(fHandler.reads, 0); // nothing rendered
    EXPECT_EQ(Counts().printToFile2Count, 3);
    EXPECT_EQ(Counts().printToFileCount, 0);
    // The order is sent: a page handed on afterwards is only freed.
    EXPECT_EQ(handler->DoPrint(MakeWorld({ 30, 20, 1 }), false), 0);
    EXPECT_EQ(Names(fOut).size(), 1u);
}

TEST_F(SendImageAsOrder, APreviewOrAFailedCopySendsAndCountsNothing)
{
    HandlerPtr handler = Create(17, &fCanvas);
    {
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(handler->PrepareForPrint(1, true), nullptr);
        EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Can not do a preview!" });
    }
    {
        vorltest::RecordingAlertPresenter alerts;
        vorltest::FailingDataSync failing;
        EXPECT_EQ(handler->PrepareForPrint(1, false), nullptr);
        const std::vector<std::string> shown = alerts.Messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), kSaveFailed);
    }
    EXPECT_EQ(fHandler.reads, 0);
    EXPECT_TRUE(Names(fOut).empty());
    EXPECT_EQ(Counts().printToFile2Count, 0);
}

} // namespace
