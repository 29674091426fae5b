// Packages and orders printed item by item into background jobs.

#include "RequestTestSupport.h"
#include "print/CDTestSupport.h"

#include "printers/PackageStore.h"

#include "orders/PrintCountFiles.h"
#include "Shared Stuff/School Photography/StudentOrder.h"

#include "foundation/AppFolders.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/XmlDocument.h"

#include "support/FailingSync.h"
#include "support/FrameworkResponders.h"

#include "files/Folders.h"

#include <optional>

#include <QByteArray>

#include "framework/Controls.h"
#include "framework/Window.h"

#include <numeric>
#include <tuple>

#include <cstring>

using namespace jobtest;

namespace {

long PackageCount(short package)
{
    tPrintQuantityInfo counts;
    getPrintCount(&counts, false, false);
    return counts.packageCounts[package];
}

class PackagePrint : public RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;
        // Canvas 2 of the Sony prints through the second spooler folder,
        // which is missing: its jobs cannot be written.
        tNewCanvasSizesVersion14 broken = canvas;
        broken.templateInfo.spoolerFolder = 2;
        fSavedSecond = getThePrinterCanvas(9)[1];
        getThePrinterCanvas(9)[1] = broken;
    }
    void TearDown() override
    {
        SetTickClock(nullptr);
        getThePrinterCanvas(9)[1] = fSavedSecond;
        RequestFixture::TearDown();
    }

    void Prepare(TGeneralPrintHandler& request, short kind, short package)
    {
        request.PrintWhat(kind, true, false);
        request.SetPackageNumberToPrint(package);
        request.SetImageNumberToPrint(1);
        request.SetPackageQuantity(1);
    }

private:
    tNewCanvasSizesVersion14 fSavedSecond;
};

TEST_F(PackagePrint, ItemsPrintInTurnWithAPauseAfterASystemPrinterItem)
{
    StorePackage(1, { { 8, 1, 1, {} }, { 9, 1, 2, {} }, { 8, 1, 1, {} } });
    // Every reading of the clock advances it one tick; the jobs note when
    // they were written.
    UInt32 now = 1000;
    SetTickClock([&now] { return ++now; });
    std::vector<UInt32> written;
    handler.onThumbnail = [&] { written.push_back(TickCount()); };
    setMyPrinterType(5);
    setCurrentCanvasNumber(7);

    TGeneralPrintHandler request;
    Prepare(request, cPrint_Package, 1);
    EXPECT_EQ(request.PrintPackage(), 0);
    const UInt32 end = TickCount();

    ASSERT_EQ(Names(jobs).size(), 3u);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_GE(written[1] - written[0], 300u); // after the first system-printer item
    EXPECT_LT(written[2] - written[1], 300u);
    EXPECT_LT(end - written[2], 300u);        // the last item is not waited for
    EXPECT_EQ(ReadJob(Names(jobs)[1], 9).printQuantity, 2);
    EXPECT_EQ(PackageCount(1), 1);
    // One line for the package, then one per item with its quantity.
    const std::vector<std::string> logged = LogLines();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].rfind("P\tPack\t", 0), 0u) << logged[0];
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(logged[i].rfind("C\t", 0), 0u) << logged[i];
    EXPECT_EQ(logged[2].substr(logged[2].rfind('\t')), "\t2");
    EXPECT_EQ(getMyPrinterType(), 5);
    EXPECT_EQ(getCurrentCanvasNumber(), 7);
    EXPECT_TRUE(Questions().empty());
    CStr255_AC packageName;
    getCurrentInputHandler()->GetPackageName(packageName);
    EXPECT_TRUE(packageName.IsEmpty());
}

TEST_F(PackagePrint, AFailedItemAsksWhetherToGoOn)
{
    struct Case {
        short answer;
        std::size_t jobs;
        short result;
        long counted;
    };
    const Case cases[] = {
        { 2, 1, 102, 0 }, // stopped after the failed second item: not counted
        { 1, 2, 102, 0 }, // went on, and the last item printed: still not counted
    };
    StorePackage(1, { { 9, 1, 1, {} }, { 9, 2, 1, {} }, { 9, 1, 1, {} } });
    long countedBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ClearJobs();
        vorltest::RecordingAlertPresenter answers;
        answers.QueueAnswer(1); // the message why the job was not written
        answers.QueueAnswer(c.answer);
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        EXPECT_EQ(request.PrintPackage(), c.result);
        EXPECT_EQ(Names(jobs).size(), c.jobs);
        std::vector<short> asked;
        for (const auto& call : answers.Alerts())
            if (call.alertID != 1001)
                asked.push_back(call.alertID);
        EXPECT_EQ(asked, std::vector<short>({ 1034 }));
        EXPECT_EQ(PackageCount(1) - countedBefore, c.counted);
        countedBefore = PackageCount(1);
    }
}

// An item of quantity 0 prints nothing; the others print as set.
TEST_F(PackagePrint, AnItemOfQuantityZeroPrintsNothing)
{
    StorePackage(1, { { 9, 1, 0, {} }, { 9, 1, 2, {} }, { 9, 1, 0, {} } });
    TGeneralPrintHandler request;
    Prepare(request, cPrint_Package, 1);
    EXPECT_EQ(request.PrintPackage(), 0);
    ASSERT_EQ(Names(jobs).size(), 1u);
    EXPECT_EQ(ReadJob(Names(jobs)[0], 9).printQuantity, 2);
    EXPECT_EQ(PackageCount(1), 1);
    EXPECT_TRUE(Questions().empty());
}

// A picture the CD or the flash drive copies as it is, that cannot be
// copied, fails its item: the package is not counted as printed.
TEST_F(PackagePrint, AnOriginalThatCannotBeCopiedFailsThePackage)
{
    cdtest::CDScope cd;
    const tFloppyWritePrefs savedFloppy = *getMyFloppyWritePrefs();
    getMyCDWritePrefs()->items[1].saveFileType = 1;
    tSaveFilePref& flash = getMyFloppyWritePrefs()->entries[1];
    flash.saveFileType = 1;
    flash.nameType = 1;
    flash.baseName = CStr31_AC("Print");
    fs::remove(sitting + "/IMG_0001.JPG"); // the picture's file is gone
    for (short printer : { 22, 4 }) {
        SCOPED_TRACE(printer);
        StorePackage(1, { { printer, 1, 1, {} } });
        vorltest::RecordingAlertPresenter answers;
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        EXPECT_EQ(request.PrintPackage(), 102);
        EXPECT_FALSE(answers.Messages().empty());
    }
    *getMyFloppyWritePrefs() = savedFloppy;
}

TEST_F(PackagePrint, AnItemOutsideTheCanvasTablesFailsWithoutPrinting)
{
    const tNewCanvasSizesVersion14 before = getThePrinterCanvas(9)[39];
    for (const tPrintPackageItem item : { tPrintPackageItem { 9, 41, 1, {} }, tPrintPackageItem { 9, 0, 1, {} },
                                          tPrintPackageItem { 14, 1, 1, {} }, tPrintPackageItem { 70, 1, 1, {} } }) {
        SCOPED_TRACE(testing::Message() << item.printerType << "/" << item.canvasNumber);
        StorePackage(1, { item });
        setMyPrinterType(9);
        setCurrentCanvasNumber(3);
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        const short result = request.PrintPackage();
        EXPECT_TRUE(result == -1 || result == 102) << result;
        EXPECT_TRUE(Names(jobs, true, true).empty());
        EXPECT_EQ(getMyPrinterType(), 9);
        EXPECT_EQ(getCurrentCanvasNumber(), 3);
    }
    EXPECT_EQ(std::memcmp(&before, &getThePrinterCanvas(9)[39], sizeof before), 0);
    EXPECT_EQ(PackageCount(1), 0);
}

// A package quantity typed into the quantity window above what one print
// makes: every item's job holds at most 200 copies, and the package count,
// both log lines and the sheet total record what was made: the whole
// packages the largest item allows, and each item's copies.
TEST_F(PackagePrint, AQuantityAboveTheCapCountsAndLogsWhatWasMade)
{
    getMyPrintingPrefs()->showQuantityDialog = 1;
    SetModalResponder([](TWindow* window) -> IDType {
        if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("numb"))))
            field->SetValue(500, false);
        return MakeOSType("ok  ");
    });
    struct Case {
        std::vector<tPrintPackageItem> items;
        std::vector<int> copies; // of each item's job
        int packages;
    };
    const Case cases[] = {
        { { { 9, 1, 1, {} } }, { 200 }, 200 },
        { { { 9, 1, 1, {} }, { 9, 1, 2, {} } }, { 200, 200 }, 100 },
        { { { 9, 1, 1, {} }, { 9, 1, 3, {} } }, { 200, 200 }, 66 },
    };
    short number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(number + 1);
        ++number;
        StorePackage(number, c.items);
        ClearJobs();
        const std::size_t loggedBefore = LogLines().size();
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(number);
        request.SetImageNumberToPrint(1);
        EXPECT_EQ(request.Print(), 0);

        std::vector<int> copies;
        for (const std::string& name : Names(jobs))
            copies.push_back(ReadJob(name).printQuantity);
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(handler.GetTotalNumberOfSheets(), std::accumulate(c.copies.begin(), c.copies.end(), 0));
        EXPECT_EQ(PackageCount(number), c.packages);
        const std::vector<std::string> logged = LogLines();
        ASSERT_EQ(logged.size(), loggedBefore + 1 + c.items.size());
        const auto last = [](const std::string& line) { return line.substr(line.rfind('\t') + 1); };
        EXPECT_EQ(logged[loggedBefore].rfind("P\t", 0), 0u) << logged[loggedBefore];
        EXPECT_EQ(last(logged[loggedBefore]), std::to_string(c.packages)) << logged[loggedBefore];
        for (std::size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(last(logged[loggedBefore + 1 + i]), std::to_string(c.copies[i]));
    }
    SetModalResponder(nullptr);
    EXPECT_TRUE(Messages().empty());
}

// A package with an item for the Fuji NC600, a printer with canvases and no
// print handler, is refused whole before its first item prints, with one
// message that names the item and the printer; nothing is counted or
// logged. So is an order holding it, and the package for every image.
TEST_F(PackagePrint, AnItemForAPrinterWithoutAHandlerRefusesThePackageWhole)
{
    tNewCanvasSizesVersion14* fuji = getThePrinterCanvas(19);
    const tNewCanvasSizesVersion14 saved = fuji[0];
    fuji[0] = canvas;
    StorePackage(1, { { 9, 1, 1, {} }, { 19, 1, 1, {} } }, "Duo");
    const std::string refused = "The package \xE2\x80\x9C" "Duo\xE2\x80\x9D was not printed: its item 2 is for the "
                                "printer \xE2\x80\x9C" "Fuji NC600\xE2\x80\x9D, which this station cannot print on.";
    std::vector<tStudentOrderStruct> order(kStudentOrderSlots);
    order[0] = { 1, 1 };
    const struct {
        const char* name;
        short kind;
    } cases[] = {
        { "the package", cPrint_Package },
        { "an order holding it", cPrint_Order },
        { "the package for every image", cPrint_PackageForAllImages },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter shown;
        TGeneralPrintHandler request;
        Prepare(request, c.kind, 1);
        request.SetPrintOrderData(order.data());
        EXPECT_EQ(request.Print(), -1);
        EXPECT_EQ(shown.Messages(), std::vector<std::string> { refused });
        EXPECT_TRUE(Names(jobs, true, true).empty());
        EXPECT_TRUE(Names(images, true, true).empty());
        EXPECT_EQ(PackageCount(1), 0);
        EXPECT_TRUE(LogLines().empty());
    }
    // Asked of PrintPackage itself, the same.
    vorltest::RecordingAlertPresenter shown;
    TGeneralPrintHandler request;
    Prepare(request, cPrint_Package, 1);
    EXPECT_EQ(request.PrintPackage(), -1);
    EXPECT_EQ(shown.Messages(), std::vector<std::string> { refused });
    EXPECT_TRUE(Names(jobs, true, true).empty());
    EXPECT_TRUE(shown.Alerts().size() == 1u); // no question whether to go on

    // Written as a job folder for the processor, which prints it, the
    // package needs no handler here and goes.
    const std::string exchange = vorltest::TestRoot() + "/Exchange";
    SetExchangeFolderPath(exchange);
    const std::string pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    fs::create_directories(pending);
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    {
        const ShownPreviewScope preview;
        vorltest::RecordingAlertPresenter quiet;
        TGeneralPrintHandler processor;
        Prepare(processor, cPrint_Package, 1);
        EXPECT_EQ(processor.Print(), 0);
        EXPECT_TRUE(quiet.Messages().empty());
        EXPECT_EQ(Names(pending, true).size(), 1u);
    }
    getMyPrintServerPrefs()->writeXmlJobFiles = 0;
    SetExchangeFolderPath("");
    fuji[0] = saved;
}

TEST_F(PackagePrint, FlashAndCDItemsAreWrittenAndTheRestPrints)
{
    cdtest::CDScope cd;
    const tFloppyWritePrefs savedFloppy = *getMyFloppyWritePrefs();
    getMyCDWritePrefs()->items[1].saveFileType = 1; // the image file itself
    tSaveFilePref& flash = getMyFloppyWritePrefs()->entries[1];
    flash.saveFileType = 1;
    flash.nameType = 1;
    flash.baseName = CStr31_AC("Print");
    StorePackage(1, { { 4, 1, 1, {} }, { 22, 1, 1, {} }, { 9, 1, 1, {} } });
    TGeneralPrintHandler request;
    Prepare(request, cPrint_Package, 1);
    EXPECT_EQ(request.PrintPackage(), 0);
    EXPECT_EQ(Names(jobs).size(), 1u);
    EXPECT_EQ(cdtest::VisibleNames(cd.Staging()), std::vector<std::string> { "IMG_0001_1.JPG" });
    EXPECT_EQ(cdtest::VisibleNames(cd.misc + "/Flash Card Folder \xC6\x92"), std::vector<std::string> { "Print.JPG" });
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Questions().empty()); // no item failed
    *getMyFloppyWritePrefs() = savedFloppy;
}

TEST_F(PackagePrint, OrderPrintsItsPackagesWithoutAskingForQuantities)
{
    StorePackage(1, { { 9, 1, 2, {} } });                   // 2 prints
    StorePackage(2, { { 9, 1, 1, {} }, { 9, 1, 3, {} } }); // 4 prints
    std::vector<tStudentOrderStruct> order(kStudentOrderSlots);
    for (short slot = 0; slot < kStudentOrderSlots; ++slot)
        order[slot].packageNumber = short(slot + 1);
    order[0].quantity = 2;
    order[1].quantity = 1;
    getMyPrintingPrefs()->showQuantityDialog = 1;
    vorltest::ModalResponderScope modal(MakeOSType("canc"));

    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Order, true, false);
    request.SetPrintOrderData(order.data());
    request.SetImageNumberToPrint(1);
    EXPECT_EQ(request.PrintOrder(), 0);

    EXPECT_TRUE(modal.Posed().empty());
    EXPECT_EQ(getMyPrintingPrefs()->showQuantityDialog, 1);
    EXPECT_EQ(getCurrentInputHandler()->GetTotalNumberOfSheets(), 2 * 2 + 4);
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(ReadJob(names[0]).printQuantity, 4); // 2 prints of package 1, twice
    EXPECT_EQ(PackageCount(1), 2);
    EXPECT_EQ(PackageCount(2), 1);
}

TEST_F(PackagePrint, AFailedPackageAsksWhetherTheOrderGoesOn)
{
    StorePackage(1, { { 9, 2, 1, {} } }); // cannot be written
    StorePackage(2, { { 9, 1, 1, {} } });
    std::vector<tStudentOrderStruct> order(kStudentOrderSlots);
    order[0] = { 1, 1 };
    order[1] = { 2, 1 };
    for (short answer : { 2, 1 }) {
        SCOPED_TRACE(answer);
        ClearJobs();
        vorltest::RecordingAlertPresenter answers;
        answers.QueueAnswer(1); // the message why the job was not written
        answers.QueueAnswer(answer);
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Order, true, false);
        request.SetPrintOrderData(order.data());
        request.SetImageNumberToPrint(1);
        EXPECT_EQ(request.PrintOrder(), answer == 2 ? 102 : 0);
        EXPECT_EQ(Names(jobs).size(), answer == 2 ? 0u : 1u);
        std::vector<short> asked;
        for (const auto& call : answers.Alerts())
            if (call.alertID != 1001)
                asked.push_back(call.alertID);
        EXPECT_EQ(asked, std::vector<short>({ 1044 }));
    }
}

// The sheets of an order are the copies its packages make, each item held
// at the 200 copies one print makes.
TEST_F(PackagePrint, OrderSheetTotalIsTheCopiesMade)
{
    StorePackage(1, { { 9, 1, 4, {} }, { 9, 1, 6, {} } }); // 10 prints
    std::vector<tStudentOrderStruct> order(kStudentOrderSlots, tStudentOrderStruct { 1, 1000 });
    TGeneralPrintHandler request;
    request.SetPrintOrderData(order.data());
    EXPECT_EQ(request.CalculateNoOfPrints4Order(), kStudentOrderSlots * 400);
    order.assign(kStudentOrderSlots, tStudentOrderStruct { 1, 0 });
    order[0] = { 1, 40 };
    EXPECT_EQ(request.CalculateNoOfPrints4Order(), 160 + 200);
    order.assign(kStudentOrderSlots, tStudentOrderStruct { 1, 0 });
    order[3] = { 1, 3 };
    order[4] = { 1, -2 }; // not ordered
    EXPECT_EQ(request.CalculateNoOfPrints4Order(), 30);
}

TEST_F(PackagePrint, PackageForMarkedImagesSkipsUnmarkedAndStaticImagesAndGoesOnAfterAFailure)
{
    StorePackage(1, { { 9, 1, 1, {} } });
    TImageFileList* list = handler.GetFileList();
    list->GetImage(8)->MarkAsStaticImage(1); // a group photo
    for (short k : { 2, 4, 6, 8 })
        list->GetImage(k)->MarkImage(true);
    fs::remove(sitting + "/IMG_0004.JPG"); // its package fails

    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_PackageForMarkedImages, true, false);
    request.SetPackageNumberToPrint(1);
    request.SetPackageQuantity(1);
    EXPECT_EQ(request.PrintPackageForAllImages(true), 0);
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("IMG_0002"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("IMG_0006"), std::string::npos) << names[1];
    EXPECT_EQ(PackageCount(1), 2);
}

// The helper dictionary of the application folder, removed again when the
// scope ends.
class HelperFileScope {
public:
    explicit HelperFileScope(const PlistValue& contents)
    {
        const std::string folder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
        fs::create_directories(folder);
        fPath = folder + "/VORLHelper.plist";
        EXPECT_TRUE(contents.WriteFile(fPath, 0644));
    }
    ~HelperFileScope() { fs::remove(fPath); }
    HelperFileScope(const HelperFileScope&) = delete;
    HelperFileScope& operator=(const HelperFileScope&) = delete;

private:
    std::string fPath;
};

TEST_F(PackagePrint, ListedCodeSavesTheChromaKeyPageWhateverItsCase)
{
    PlistValue listed = PlistValue::Array();
    listed.append(PlistValue("ck-Print 5"));
    PlistValue helper = PlistValue::Dictionary();
    helper.insert("PLU4SaveCKToFileAfterPrint", listed);
    HelperFileScope file(helper);
    for (const auto& [code, saves] : { std::pair { "CK-PRINT 5", true }, std::pair { "CK-PRINT", false } }) {
        SCOPED_TRACE(code);
        StorePackage(1, { { 9, 1, 1, {} } }, "Pack", code);
        getCurrentInputHandler()->SetSaveCKToFileAfterPrint(saves ? 0 : 1);
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        EXPECT_EQ(request.PrintPackage(), 0);
        EXPECT_EQ(getCurrentInputHandler()->GetSaveCKToFileAfterPrint(), saves);
    }
}

TEST_F(PackagePrint, EmailPackageWithTheBrowserAsksBeforePrinting)
{
    PlistValue listed = PlistValue::Array();
    listed.append(PlistValue("Mail Pack"));
    PlistValue helper = PlistValue::Dictionary();
    helper.insert("emailPackages", listed);
    helper.insert("browserToUse", PlistValue::Integer(1));
    HelperFileScope file(helper);
    StorePackage(1, { { 9, 1, 1, {} } }, "Mail Pack");
    for (const auto& [button, result, jobCount] :
         { std::tuple { MakeOSType("canc"), -1, 0u }, std::tuple { MakeOSType("ok  "), 0, 1u } }) {
        SCOPED_TRACE(button);
        ClearJobs();
        std::vector<IDType> posed;
        SetModalResponder([&, button = button](TWindow* window) -> IDType {
            posed.push_back(window->GetIdentifier());
            return button;
        });
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        EXPECT_EQ(request.PrintPackage(), result);
        SetModalResponder(nullptr);
        EXPECT_EQ(posed, std::vector<IDType>({ MakeOSType("emlp") })); // window 1426
        EXPECT_EQ(Names(jobs).size(), jobCount);
    }
}

// With the print server's "write XML" switch on, a package is one job folder
// for the processor (no background job of its items); one that could not be
// written fails the package. A web print job's package still writes its
// background jobs.
TEST_F(PackagePrint, WithXmlJobsAPackageIsOneJobFolderAndAWebPrintJobStaysABackgroundJob)
{
    const std::string exchange = vorltest::TestRoot() + "/Exchange";
    SetExchangeFolderPath(exchange);
    const std::string pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    fs::create_directories(pending);
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    const ShownPreviewScope preview;
    StorePackage(1, { { 9, 1, 2, {} }, { 9, 1, 1, {} } }, "Portraits");
    for (const bool failWrites : { false, true }) {
        SCOPED_TRACE(failWrites);
        fs::remove_all(pending);
        fs::create_directories(pending);
        std::optional<vorltest::FailingDataSync> failing;
        if (failWrites)
            failing.emplace();
        TGeneralPrintHandler request;
        Prepare(request, cPrint_Package, 1);
        EXPECT_EQ(request.PrintPackage(), failWrites ? -1 : 0);
        failing.reset();
        const std::vector<std::string> folders = Names(pending, true);
        ASSERT_EQ(folders.size(), failWrites ? 0u : 1u);
        if (!failWrites)
            EXPECT_TRUE(fs::exists(pending + "/" + folders[0] + "/Packages/Portraits.noPLUCode.xml"));
        EXPECT_TRUE(Names(jobs, true, true).empty());
        // A job not written is told once, by its package and its reason.
        if (failWrites) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], "The processor job of package \xE2\x80\x9CPortraits\xE2\x80\x9D could not be written "
                                     "(the package file could not be written). Nothing was printed.");
        } else {
            EXPECT_TRUE(Messages().empty());
        }
    }

    fs::remove_all(pending);
    fs::create_directories(pending);
    TGeneralPrintHandler webJob;
    Prepare(webJob, cPrint_Package, 1);
    EXPECT_EQ(webJob.PrintPackageSpecial(), 0);
    EXPECT_EQ(Names(jobs).size(), 2u);
    EXPECT_TRUE(Names(pending, true).empty());
    SetExchangeFolderPath("");
}

} // namespace

namespace {

// The text of a processor document read strictly (no recovery), and the
// values an XPath finds in it.
std::vector<std::string> XmlValues(const std::string& path, const char* xpath)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    XmlError error;
    auto document = XmlDocument::FromData(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), 0,
                                          &error);
    EXPECT_NE(document, nullptr) << path << ": " << error.localizedDescription.toStdString();
    std::vector<std::string> values;
    if (document)
        for (const XmlNode& node : document->nodesForXPath(QString::fromLatin1(xpath)))
            values.push_back(node.stringValue().toStdString());
    return values;
}

// The only job folder of the pending folder.
std::string OnlyJob(const std::string& pending)
{
    const std::vector<std::string> folders = Names(pending, true);
    EXPECT_EQ(folders.size(), 1u) << pending;
    return folders.size() == 1 ? pending + "/" + folders[0] : std::string("(none)");
}

// A canvas print and a package print name the template's XML as it is
// written into the job, whatever the template file is called: a name too
// long for the canvas record, one outside MacRoman, one the canvas spells
// in another case.
TEST_F(PackagePrint, TheJobsNameTheTemplateFileTheyCarry)
{
    const std::string exchange = vorltest::TestRoot() + "/Exchange";
    SetExchangeFolderPath(exchange);
    const std::string pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
    getMyPrintServerPrefs()->writeXmlJobFiles = 1;
    const ShownPreviewScope preview;
    getMyPrintingPrefs()->showQuantityDialog = 0;
    struct Case {
        const char* file;   // the template on disk
        const char* linked; // the name the canvas is given, when not the file's own
    };
    const Case cases[] = {
        { "Graduation Portrait 8x10 Landscape", nullptr },
        { "\xD0\x92\xD1\x8B\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA\xD0\xBD\xD0\xBE\xD0\xB9", nullptr }, // Cyrillic
        { "Class Sheet", "class sheet" },
    };
    const tNewCanvasSizesVersion14 saved = getThePrinterCanvas(9)[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fTemplates->Path() + "/" + c.file;
        WriteSheetTemplate(path, 1);
        tNewCanvasSizesVersion14 named = canvas;
        if (c.linked) {
            LinkTemplate(named, c.linked);
        } else {
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(path, &file), noErr);
            named.templateInfo.templateFile = file;
        }
        getThePrinterCanvas(9)[0] = named;
        StorePackage(1, { { 9, 1, 1, {} } }, "Portraits");

        fs::remove_all(pending);
        setMyPrinterType(9);
        TGeneralPrintHandler print;
        print.PrintWhat(cPrint_Canvas, true, false);
        print.SetCanvasToPrint(&named, 9);
        print.SetImageNumberToPrint(1);
        ASSERT_EQ(print.Print(), 0);
        std::string job = OnlyJob(pending);
        const std::vector<std::string> canvasNames = XmlValues(job + "/job.xml", "/data/package/template/filepath");
        ASSERT_EQ(canvasNames.size(), 1u);
        EXPECT_EQ(canvasNames[0], std::string(c.file) + ".xml");
        EXPECT_TRUE(fs::is_regular_file(job + "/Templates/" + canvasNames[0])) << canvasNames[0];
        EXPECT_EQ(XmlValues(job + "/job.xml", "/data/package/@id"), canvasNames);

        fs::remove_all(pending);
        TGeneralPrintHandler package;
        Prepare(package, cPrint_Package, 1);
        ASSERT_EQ(package.PrintPackage(), 0);
        job = OnlyJob(pending);
        const std::vector<std::string> packageNames
            = XmlValues(job + "/Packages/Portraits.noPLUCode.xml", "//template/filepath");
        ASSERT_EQ(packageNames.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(job + "/Templates/" + packageNames[0])) << packageNames[0];
        fs::remove(path);
    }
    getThePrinterCanvas(9)[0] = saved;
    EXPECT_TRUE(Messages().empty());
    SetExchangeFolderPath("");
}

} // namespace
