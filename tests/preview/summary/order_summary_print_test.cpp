// The order summary printing for real: one order and every listed order as
// spooler jobs in a spooler folder of the test, and the summary itself as a
// PDF through the system print path (the print dialog answered with a file).
#include "preview/TOrderSummaryWindow.h"
#include "preview/TSchoolPhotographyWindow.h"

#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/LayerConnections.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PackageEntries.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileObject.h"
#include "files/TFile.h"

#include "print/RequestTestSupport.h"
#include "preview/PreviewTestSupport.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/OperatorClicks.h"
#include "support/PrivateCupsServer.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include <QImage>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace jobtest;

class ShowingPreview : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return 1; }
    short GetCurrentImageInOperationsWindow() const override { return 1; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }

private:
    FSSpec fTemplate {};
};
ShowingPreview gPreview;
PreviewWindowForPrinting* ShownPreview() { return &gPreview; }

class OrderSummaryPrint : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        fSavedPrefs.Save();
        fSavedOrders = *getMyCustomerOrderPrefs();
        *getMyCustomerOrderPrefs() = tCustomerOrderPref {};
        readPackageIDDefaults(&fSavedPackages);
        getMyInputPrefs()->doNotOpenUpCustomerOrderWindow = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 1;
        StorePackage(1, { { 9, 1, 1, {} } }, "Portrait");
        StorePackage(2, { { 9, 1, 1, {} } }, "Wallets");
        StorePackage(3, { { 9, 1, 1, {} } }, "Class");
        setPreviewWindowForPrintingSource(&ShownPreview);
        school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
        ASSERT_NE(school, nullptr);
        school->Show(true, false);
        auto* view = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
        ASSERT_NE(view, nullptr);
        view->Setup();
        view->BeginPreview(handler.GetFileList()->GetImage(1)); // customer "IMG": every image
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (summary)
            summary->Close();
        if (school)
            school->Close();
        ConnectLayers();
        writePackageIDDefaults(&fSavedPackages);
        *getMyCustomerOrderPrefs() = fSavedOrders;
        fSavedPrefs.Restore();
        RequestFixture::TearDown();
    }

    void WriteOrder(short image, std::vector<short> quantities)
    {
        previewtest::WriteStudentOrder(handler, image, quantities);
    }
    void Open()
    {
        summary = dynamic_cast<TOrderSummaryWindow*>(NewTemplateWindow(kOrderSummaryViewResource, nullptr));
        ASSERT_NE(summary, nullptr);
    }
    TView* Screen(short index) { return summary->FindSubView(MakeOSType("n_up"))->FindSubView(OrderViewID(index)); }

    // The operator clicks a button of the window or of one of its order views.
    void Press(TView* within, const char (&id)[5])
    {
        ASSERT_NE(within, nullptr);
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(within->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }

    // (package, quantity, picture) of every job written, in any order; the
    // picture is the sitting's file the job's copy was made of. The jobs are
    // taken away.
    using Jobs = std::multiset<std::tuple<std::string, short, std::string>>;
    Jobs TakeJobs()
    {
        Jobs written;
        for (const std::string& name : Names(jobs)) {
            const vorltest::JobFileContents job = ReadJob(name);
            EXPECT_TRUE(job.ok) << name << ": " << job.error;
            if (!job.ok)
                continue;
            std::string picture = "?";
            if (!job.imagePlaces.empty()) {
                const auto copy = vorltest::ReadFileBytes(images + "/" + job.imagePlaces[0].fileName);
                for (const std::string& file : Names(sitting))
                    if (vorltest::ReadFileBytes(sitting + "/" + file) == copy)
                        picture = file;
            }
            written.insert({ job.packageName, job.printQuantity, picture });
            fs::remove(jobs + "/" + name);
        }
        return written;
    }

    TWindow* school { nullptr };
    TOrderSummaryWindow* summary { nullptr };

private:
    previewtest::SavedPreviewPrefs fSavedPrefs;
    tCustomerOrderPref fSavedOrders;
    tPackageIdStruct fSavedPackages;
};

// An order view's Print prints its order; Print All prints the order of
// each of the customer's images, and no other customer's.
TEST_F(OrderSummaryPrint, PrintOrderAndPrintAllWriteAJobPerOrderedPackage)
{
    const std::string other = sitting + "/99_0001.JPG";
    vorltest::WriteFileBytes(other, std::vector<unsigned char>(3000, 0x5A));
    FSSpec otherSpec {};
    ASSERT_EQ(PathToFSSpec(other, &otherSpec), noErr);
    handler.AddFileToList(otherSpec);
    previewtest::WriteStudentOrder(otherSpec, { 1 });
    WriteOrder(3, { 2, 0, 1 });
    WriteOrder(5, { 0, 4 });
    Open();
    summary->Show(true, false);
    Press(Screen(3), "prnt");
    EXPECT_EQ(TakeJobs(), (Jobs { { "Portrait", 2, "IMG_0003.JPG" }, { "Class", 1, "IMG_0003.JPG" } }));

    const Jobs all { { "Portrait", 2, "IMG_0003.JPG" }, { "Class", 1, "IMG_0003.JPG" }, { "Wallets", 4, "IMG_0005.JPG" } };
    const std::string notRemoved = "Printed Images will not be removed from the thumbnail bar!";
    // With the remove after printing on, the operator is told the printed
    // images stay, and the preference is kept.
    struct Case {
        UInt8 removeAfterPrinting;
        std::vector<std::string> messages;
    };
    for (const Case& c : { Case { 1, { notRemoved } }, Case { 0, { notRemoved } } }) {
        SCOPED_TRACE(int(c.removeAfterPrinting));
        getMyPrintingPrefs()->autoRemoveAfterPrinting = c.removeAfterPrinting;
        Press(summary, "pral");
        EXPECT_EQ(TakeJobs(), all);
        EXPECT_EQ(Messages(), c.messages) << "told once, with the preference on";
        EXPECT_EQ(handler.GetNumberOfFiles(), 9) << "the images stay";
        EXPECT_NE(Screen(3), nullptr);
        EXPECT_NE(Screen(5), nullptr);
        EXPECT_EQ(getMyPrintingPrefs()->autoRemoveAfterPrinting, c.removeAfterPrinting);
    }
}

TEST_F(OrderSummaryPrint, ThePrintedSummaryIsAPdfOfPagesThatCutNoOrder)
{
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    vorltest::IsolatePrinting();
    const std::string overlay = sitting + "/Overlay.jpg";
    vorltest::WriteFileBytes(overlay, imagefixtures::MakeJPEG(300, 100, {}));
    ASSERT_EQ(PathToFSSpec(overlay, &getMyCustomerOrderPrefs()->fileSpec), noErr);
    for (short image = 2; image <= 7; ++image)
        WriteOrder(image, std::vector<short>(size_t(image), 1));
    Open();
    TView* printView = summary->GetPrintView();
    TStdPrintHandler* printHandler = TStdPrintHandler::GetPrintHandler(printView);
    ASSERT_NE(printHandler, nullptr);
    TPrintInfo letter;
    letter.resolutionH = letter.resolutionV = 72;
    printHandler->SetPrintInfo(letter);
    const long page = printHandler->GetInkRect().bottom;
    ASSERT_EQ(page, 792);
    summary->Reset();
    const long pages = (printView->GetSize().v + page - 1) / page;
    ASSERT_GE(pages, 2);

    // The summary's print goes through the system printer's path.
    tNewCanvasSizesVersion14 canvas {};
    canvas.useCanvas = 1;
    canvas.templateInfo.dpi = 72;
    tNewCanvasSizesVersion14* savedCanvas = getCurrentCanvas();
    const short savedType = getMyPrinterType();
    SetCurrentCanvas(&canvas);
    setMyPrinterType(kChooserPrinterType);
    // 'summ' shows the print window and hands the print to the print view's
    // handler: the job dialog (answered with a cancel: no printer here).
    vorltest::PrintDialogResponder responder;
    responder.AnswerCancel();
    summary->DoEvent(mButtonHit, summary->FindSubView(MakeOSType("summ")), nullptr);
    ASSERT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::job);
    ASSERT_NE(summary->GetPrintWindow(), nullptr);
    EXPECT_FALSE(summary->GetPrintWindow()->IsShown()) << "hidden again after the print";
    // The same path into a PDF file: the window's print-to-file command.
    const std::string pdf = vorltest::TestRoot() + "/summary.pdf";
    responder.AnswerFile(pdf);
    summary->HandleMenuCommand(cPrintToFile);
    SetCurrentCanvas(savedCanvas);
    setMyPrinterType(savedType);
    setChooserCanvas(nullptr);

    ASSERT_EQ(vorltest::PdfPageCount(pdf), pages);
    // Each listed order on its page, none cut by a page end.
    for (short image = 2; image <= 7; ++image) {
        const CLongRect_AC frame = printView->FindSubView(OrderViewID(image))->GetFrame();
        EXPECT_EQ(frame.top / page, (frame.bottom - 1) / page) << image;
    }
    for (long p = 1; p <= pages; ++p) {
        const QImage raster = vorltest::RasterisePdfPage(pdf, 72, int(p));
        ASSERT_FALSE(raster.isNull()) << p;
        raster.save(QString::fromStdString("/tmp/order_summary_page" + std::to_string(p) + ".png"));
        // Every order view on this page has ink in its frame.
        for (short image = 2; image <= 7; ++image) {
            CLongRect_AC frame = printView->FindSubView(OrderViewID(image))->GetFrame();
            if (frame.top / page != p - 1)
                continue;
            const QRect area(int(frame.left), int(frame.top - (p - 1) * page), int(frame.Width()), int(frame.Height()));
            EXPECT_FALSE(vorltest::InkBounds(raster.copy(area)).isEmpty()) << "image " << image << " page " << p;
        }
    }
    // The overlay at the top of the first page.
    const QImage first = vorltest::RasterisePdfPage(pdf, 72, 1);
    EXPECT_FALSE(vorltest::InkBounds(first.copy(QRect(0, 0, 300, 100))).isEmpty());
}

} // namespace
