#include "print/TGeneralPrintHandler.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/StudentOrder.h"
#include "foundation/CurrentInputHandler.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutRecordClasses.h"
#include "layout/PredefinedStrings.h"
#include "layout/TLayoutObject.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PackageStore.h"
#include "print/PrintImageInfo.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "files/DirectoryIDs.h"
#include "foundation/FileIdentity.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include "JobTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/LayoutFileFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingLayoutClasses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PrintRequest, PublishesItselfAndRestartsThePageCounters)
{
    TVORLFileHandler input;
    input.SetPackageNoToPrint(7);
    input.SetPackageQuantity(3);
    setCurrentInputHandler(&input);
    gCurNum = 5;
    gCurTotal = 9;

    {
        TGeneralPrintHandler first;
        EXPECT_EQ(gCurrentPrintHandler, &first);
        EXPECT_EQ(gCurNum, 1);
        EXPECT_EQ(gCurTotal, 0);
        EXPECT_EQ(input.GetPackageNoToPrint(), 0);
        EXPECT_EQ(input.GetPackageQuantity(), 0);
        {
            gCurNum = 4;
            TGeneralPrintHandler second;
            EXPECT_EQ(gCurrentPrintHandler, &second);
            EXPECT_EQ(gCurNum, 1);
        }
        // Destroying either request clears the global.
        EXPECT_EQ(gCurrentPrintHandler, nullptr);
    }
    EXPECT_EQ(gCurrentPrintHandler, nullptr);
    setCurrentInputHandler(nullptr);
}

TEST(PrintRequest, AccessorsReadWhatTheSettersSet)
{
    TGeneralPrintHandler request;
    EXPECT_EQ(request.WhatIsBeingPrinted(), 0);
    EXPECT_EQ(request.getMyPackageQty(), 1);

    tNewCanvasSizesVersion14 canvas;
    canvas.name[0] = 4;
    std::memcpy(canvas.name + 1, "5x7 ", 4);
    canvas.templateInfo.dpi = 300;
    request.PrintWhat(cPrint_PackageDirect, true, false);
    request.SetPackageNumberToPrint(12);
    request.SetImageNumberToPrint(3);
    request.SetPackageQuantity(2);
    request.SetCanvasToPrint(&canvas, 8);
    canvas.templateInfo.dpi = 1; // the request keeps its own copy

    EXPECT_EQ(gCurrentPrintHandler->WhatIsBeingPrinted(), 5);
    EXPECT_EQ(gCurrentPrintHandler->GetPackageToPrint(), 12);
    EXPECT_EQ(gCurrentPrintHandler->GetImageNumberToPrint2(), 3);
    EXPECT_EQ(gCurrentPrintHandler->getMyPackageQty(), 2);
    ASSERT_NE(gCurrentPrintHandler->GetCanvasBeingPrinted(), &canvas);
    EXPECT_EQ(gCurrentPrintHandler->GetCanvasBeingPrinted()->templateInfo.dpi, 300);
    EXPECT_EQ(std::memcmp(gCurrentPrintHandler->GetCanvasBeingPrinted()->name, canvas.name, 5), 0);

    // PrintWhat clears the drop view, so the view is set after it.
    int dropViewStandIn = 0;
    auto* dropView = reinterpret_cast<TDropView*>(&dropViewStandIn); // never dereferenced
    request.SetDragAndDropView(dropView);
    request.PrintWhat(cPrint_Canvas, false, true);
    EXPECT_EQ(request.GetDragAndDropView(), nullptr);
    EXPECT_TRUE(request.IsJobFileFlag());
    request.SetDragAndDropView(dropView);
    EXPECT_EQ(request.GetDragAndDropView(), dropView);
}

// While promptForPackageNumber is on the operator's answer replaces the
// number given; cancel gives package 0.
TEST(PrintRequest, PackageNumberIsAskedWhileThePreferenceIsOn)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    tPrintingPrefs* prefs = getMyPrintingPrefs();
    const SInt16 saved = prefs->promptForPackageNumber;
    const struct {
        SInt16 prompt;
        IDType press;
        short expected;
    } rows[] = {
        { 0, MakeOSType("ok  "), 12 }, // not asked
        { 1, MakeOSType("ok  "), 1 },  // the window's number field (1 until typed)
        { 1, MakeOSType("canc"), 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        prefs->promptForPackageNumber = row.prompt;
        vorltest::ModalResponderScope responder(row.press);
        TGeneralPrintHandler request;
        request.SetPackageNumberToPrint(12);
        EXPECT_EQ(request.GetPackageToPrint(), row.expected);
        EXPECT_EQ(responder.Posed().size(), row.prompt ? 1u : 0u);
    }
    prefs->promptForPackageNumber = saved;
}

} // namespace

// ---- The request run by Print ------------------------------------------------------------------

namespace {

namespace fs = std::filesystem;
using vorltest::Bytes;

constexpr short kType = kSonyUPDR150PrinterType;

// A template of the page background alone.
Bytes PlainTemplate()
{
    Bytes file = vorltest::LayoutHeader(1101, 1);
    vorltest::Append(file, vorltest::FromHex(vorltest::kBackColorRecordHex));
    return file;
}

// A template whose attribute object saves the chroma-key template as it is.
Bytes KeyTemplate()
{
    std::string record = vorltest::kAttributeRecordHex;
    const std::string switches = "0001" "0000" "0000" "0001";
    const std::size_t at = record.find(switches, 44 * 2);
    record.replace(at, switches.size(), "0001" "0001" "0000" "0000");
    Bytes file = vorltest::LayoutHeader(1101, 1);
    vorltest::Append(file, vorltest::FromHex(record));
    return file;
}

// Two editable texts, a file overlay of the kind that is asked for (2, the
// big-endian word at 266) and a group photo.
Bytes TextsTemplate()
{
    Bytes overlay(524, 0);
    overlay[267] = 2;
    Bytes file = vorltest::LayoutHeader(1102, 4);
    vorltest::Append(file, vorltest::LayoutRecord(kEditTextObjectTag, 1102, Bytes(692, 0)));
    vorltest::Append(file, vorltest::LayoutRecord(kFileOverlayObjectTag, 1102, overlay));
    vorltest::Append(file, vorltest::LayoutRecord(kEditTextObjectTag, 1102, Bytes(692, 0)));
    vorltest::Append(file, vorltest::LayoutRecord(kGroupPhotoObjectTag, 1101, Bytes(520, 0)));
    return file;
}

// Canvases 1 ("Plain"), 2 ("Key") and 3 ("Texts") of type 9 and canvas 1
// ("Plain") of the CD and flash types, their templates in a templates folder
// of their own; a spooler folder; a sitting of three images; every prompt of
// the printing preferences off.
class PrintRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        fSavedPrinting = *getMyPrintingPrefs();
        fSavedServer = *getMyPrintServerPrefs();
        fSavedStartupMode = getMyPreviewPrefs()->startupMode;
        fSavedTemplates = gTemplateFSSpec;
        fSavedCanvas = getCurrentCanvas();
        for (short type : { kType, kCDWritePrinterType, kFloppyWritePrinterType })
            std::memcpy(fSavedTables[type == kType ? 0 : type == kCDWritePrinterType ? 1 : 2], getThePrinterCanvas(type),
                        sizeof fSavedTables[0]);

        const std::string templates = vorltest::TestRoot() + "/REQUEST TEMPLATES";
        fs::create_directories(templates);
        vorltest::WriteFileBytes(templates + "/Plain", PlainTemplate());
        vorltest::WriteFileBytes(templates + "/Key", KeyTemplate());
        vorltest::WriteFileBytes(templates + "/Texts", TextsTemplate());
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(templates, &vRefNum, &dirID), noErr);
        gTemplateFSSpec = FSSpec { vRefNum, dirID, { 0 } };
        SetTableCanvas(kType, 1, "Plain");
        SetTableCanvas(kType, 2, "Key");
        SetTableCanvas(kType, 3, "Texts");
        SetTableCanvas(kCDWritePrinterType, 1, "Plain");
        SetTableCanvas(kFloppyWritePrinterType, 1, "Plain");

        spooler = vorltest::TestRoot() + "/Request Spooler";
        jobs = spooler + "/Jobs";
        fs::create_directories(jobs);
        tPrintServerPrefs* server = getMyPrintServerPrefs();
        FSSpec spoolerSpec {};
        ASSERT_EQ(PathToFSSpec(spooler, &spoolerSpec), noErr);
        server->spoolerVRefNum = server->jobsVRefNum = spoolerSpec.vRefNum;
        server->spoolerDirID = SInt32(GetFolderDirID(spoolerSpec));
        FSSpec jobsSpec {};
        ASSERT_EQ(PathToFSSpec(jobs, &jobsSpec), noErr);
        server->jobsDirID = SInt32(GetFolderDirID(jobsSpec));
        server->autoLaunchSpoolerApp = 0;

        const std::string sitting = vorltest::TestRoot() + "/Request Sitting";
        fs::create_directories(sitting);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        for (int k = 1; k <= 3; ++k) {
            const std::string path = sitting + "/IMG_000" + std::to_string(k) + ".jpg";
            vorltest::WriteFileBytes(path, { 0xFF, 0xD8 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(path, &file), noErr);
            handler.AddFileToList(file);
        }
        ASSERT_EQ(handler.GetNumberOfFiles(), 3);
        handler.SetTotalNumberOfSheets(99);

        tPrintingPrefs* printing = getMyPrintingPrefs();
        printing->showQuantityDialog = 0;
        printing->promptForPackageNumber = 0;
        printing->doPromptForEditableText = 0;
        printing->doPromptForFileOverlay = 0;
        getMyPreviewPrefs()->startupMode = 1;
    }
    void TearDown() override
    {
        ClearInjectedModifiers();
        fScope.reset();
        while (GetNumberOfPackages() >= 1)
            DeletePackage(1);
        *getMyPrintingPrefs() = fSavedPrinting;
        *getMyPrintServerPrefs() = fSavedServer;
        getMyPreviewPrefs()->startupMode = fSavedStartupMode;
        gTemplateFSSpec = fSavedTemplates;
        SetCurrentCanvas(fSavedCanvas);
        for (short type : { kType, kCDWritePrinterType, kFloppyWritePrinterType })
            std::memcpy(getThePrinterCanvas(type), fSavedTables[type == kType ? 0 : type == kCDWritePrinterType ? 1 : 2],
                        sizeof fSavedTables[0]);
    }

    static void SetTableCanvas(short type, short index, const char* templateName)
    {
        tNewCanvasSizesVersion14& canvas = getThePrinterCanvas(type)[index - 1];
        initializeCanvasStruct(&canvas);
        canvas.useCanvas = 1;
        CopyCanvasString(canvas.name, CStr255_AC(templateName));
        CopyCanvasString(canvas.templateInfo.templateFile.name, CStr255_AC(templateName));
        canvas.templateInfo.templateMode1 = 1;
        canvas.templateInfo.dpi = 300;
    }
    static tNewCanvasSizesVersion14 TableCanvas(short type, short index) { return getThePrinterCanvas(type)[index - 1]; }

    // Appends a package with the items (printer type, canvas, quantity).
    static short Package(const char* name, std::initializer_list<tPrintPackageItem> items)
    {
        const short number = short(GetNumberOfPackages() + 1);
        jobtest::StorePackage(number, items, name);
        return number;
    }

    static std::vector<std::string> Messages(const vorltest::RecordingAlertPresenter& alerts)
    {
        std::vector<std::string> texts;
        for (const auto& alert : alerts.Alerts())
            texts.push_back(alert.alertID == 1001 ? alert.params[0] : "alert " + std::to_string(alert.alertID));
        return texts;
    }

    std::size_t Jobs() const
    {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(jobs))
            ++n;
        return n;
    }

    // The spooler folder is gone (and no alias finds it again).
    void LoseTheSpooler() { fs::remove_all(spooler); }

    imagelisttest::NamedImagesHandler handler;
    std::string spooler, jobs;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    tPrintingPrefs fSavedPrinting;
    tPrintServerPrefs fSavedServer;
    SInt16 fSavedStartupMode { 0 };
    FSSpec fSavedTemplates {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
    tNewCanvasSizesVersion14 fSavedTables[3][kCanvasesPerTable];
};

// Packages and orders that are not to be printed end before anything is
// asked (the quantity window is on) or written.
TEST_F(PrintRequestTest, PackagesAndOrdersThatEndBeforePrinting)
{
    getMyPrintingPrefs()->showQuantityDialog = 1;
    const short good = Package("Good", { { kType, 1, 2, {} } });
    const short email = Package("E-Mail Pack", {});
    const short empty = Package("Nothing", {});
    const short unknown = short(GetNumberOfPackages() + 1);
    const std::string helperFolder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    fs::create_directories(helperFolder);
    PlistValue helper = PlistValue::Dictionary();
    PlistValue listed = PlistValue::Array();
    listed.append(PlistValue("e-mail pack"));
    helper.insert("emailPackages", listed);
    ASSERT_TRUE(helper.WriteFile(helperFolder + "/VORLHelper.plist", 0644));
    ASSERT_TRUE(isEmailPackage(email));

    tStudentOrderStruct badOrder[kStudentOrderSlots] {};
    badOrder[0] = { good, 1 };
    badOrder[7] = { unknown, 2 };
    tStudentOrderStruct emptyOrder[kStudentOrderSlots] {};
    emptyOrder[3] = { unknown, 0 }; // no quantity: not looked at

    const std::string noSuchPackage = "Package Number " + std::to_string(unknown) + " does not exist\u2026";
    const struct {
        const char* name;
        short kind;
        short package;
        tStudentOrderStruct* order;
        short result;
        std::vector<std::string> messages;
    } cases[] = {
        { "package 0", cPrint_Package, 0, nullptr, -1, {} },
        // The e-mail companion is handed the preview window's image: there is none here.
        { "an e-mail package", cPrint_Package, email, nullptr, 0, { "No Image!" } },
        { "an empty package", cPrint_PackageDirect, empty, nullptr, 0, {} },
        { "a package that does not exist", cPrint_Package, unknown, nullptr, -1, { noSuchPackage } },
        { "an order with a package that does not exist", cPrint_Order, 0, badOrder, -1, { noSuchPackage } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::ModalResponderScope responder(MakeOSType("ok  "));
        TGeneralPrintHandler request;
        request.PrintWhat(c.kind, true, false);
        request.SetPackageNumberToPrint(c.package);
        request.SetPrintOrderData(c.order);
        EXPECT_EQ(request.Print(), c.result);
        EXPECT_EQ(Messages(alerts), c.messages);
        EXPECT_TRUE(responder.Posed().empty());
        EXPECT_EQ(Jobs(), 0u);
        EXPECT_EQ(handler.GetTotalNumberOfSheets(), 99);
    }
    fs::remove(helperFolder + "/VORLHelper.plist");

    // An order whose slots have no quantity is valid and goes on: with the
    // spooler gone it ends at the spooler check, which fails the print.
    LoseTheSpooler();
    vorltest::RecordingAlertPresenter alerts;
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Order, true, false);
    request.SetPrintOrderData(emptyOrder);
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(Messages(alerts), std::vector<std::string> { "Could not locate SPOOLER FOLDER!!!" });
}

// The quantity window 1028 is asked while showQuantityDialog is on or Option
// and Command are held, never for a preview or a save to file, once per
// canvas request, and never for a package named "TNPP15" in any case. The
// spooler is gone, so each print ends after its quantities.
TEST_F(PrintRequestTest, QuantityIsAskedAsThePreferenceAndTheKeysSay)
{
    LoseTheSpooler();
    const short tnpp = Package("tNpP15", { { kType, 1, 1, {} } });
    const short other = Package("Tnpp15 Large", { { kType, 1, 1, {} } });
    const tNewCanvasSizesVersion14 canvas = TableCanvas(kType, 1);
    const UInt16 both = optionKey | cmdKey;
    const struct {
        const char* name;
        bool dialog;
        UInt16 keys;
        bool preview;
        bool toFile;
        short package; // 0: the canvas
        std::size_t asked;
    } cases[] = {
        { "off", false, 0, false, false, 0, 0 },
        { "Option and Command", false, both, false, false, 0, 1 },
        { "Option alone", false, optionKey, false, false, 0, 0 },
        { "on", true, 0, false, false, 0, 1 },
        { "a preview", true, both, true, false, 0, 0 },
        { "a save to file", true, both, false, true, 0, 0 },
        { "a package", true, 0, false, false, other, 1 },
        { "a package named TNPP15", true, both, false, false, tnpp, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        getMyPrintingPrefs()->showQuantityDialog = c.dialog;
        InjectModifiers(c.keys);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::ModalResponderScope responder(MakeOSType("ok  "));
        TGeneralPrintHandler request;
        if (c.package) {
            request.PrintWhat(cPrint_Package, true, false);
            request.SetPackageNumberToPrint(c.package);
        } else {
            request.PrintWhat(cPrint_Canvas, true, false);
            request.SetCanvasToPrint(&canvas, kType);
        }
        request.SetPrintPreview(c.preview);
        request.SetSaveToFile(c.toFile);
        request.Print();
        EXPECT_EQ(responder.Posed().size(), c.asked);
    }

    // A second Print of one canvas request does not ask again (each ends at
    // the lost spooler, a failure).
    getMyPrintingPrefs()->showQuantityDialog = 1;
    ClearInjectedModifiers();
    vorltest::RecordingAlertPresenter alerts;
    vorltest::ModalResponderScope responder(MakeOSType("ok  "));
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, kType);
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(responder.Posed().size(), 1u);

    // Cancelling the window cancels the print.
    vorltest::ModalResponderScope cancelling(MakeOSType("canc"));
    TGeneralPrintHandler cancelled;
    cancelled.PrintWhat(cPrint_Canvas, true, false);
    cancelled.SetCanvasToPrint(&canvas, kType);
    EXPECT_EQ(cancelled.Print(), -1);
    EXPECT_EQ(cancelling.Posed().size(), 1u);
}

// A canvas whose template holds two editable texts, read with the
// application's own classes: the texts window is posed once before the
// print, and cancelling it prints nothing.
TEST_F(PrintRequestTest, EditableTextsAreAskedForOnceBeforeACanvasPrint)
{
    RegisterLayoutObjectRecordClasses();
    getMyPrintingPrefs()->doPromptForEditableText = 1;
    const tNewCanvasSizesVersion14 canvas = TableCanvas(kType, 3);
    vorltest::RecordingAlertPresenter alerts;
    vorltest::ModalResponderScope cancelling(MakeOSType("canc"));
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, kType);
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), -2);
    EXPECT_EQ(cancelling.Posed().size(), 1u);
    EXPECT_EQ(request.Print(), -1);
    EXPECT_EQ(cancelling.Posed().size(), 2u);
    EXPECT_EQ(Jobs(), 0u);
    ResetLayoutRecordClasses();
}

// The sheets of a package print are the copies its items make: each item's
// quantity times the package quantity, held at the 200 copies one print
// makes.
TEST_F(PrintRequestTest, PackageSheetTotalIsTheCopiesMade)
{
    LoseTheSpooler();
    const short package = Package("Ten", { { kType, 1, 4, {} }, { kType, 1, 6, {} } });
    const struct {
        short quantity;
        short sheets;
    } cases[] = { { 3, 30 }, { 20, 80 + 120 }, { 40, 160 + 200 }, { 3277, 400 }, { 32767, 400 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        vorltest::RecordingAlertPresenter alerts;
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Package, true, false);
        request.SetPackageNumberToPrint(package);
        request.SetPackageQuantity(c.quantity);
        EXPECT_EQ(request.Print(), -1); // the lost spooler fails it after the sheets are set
        EXPECT_EQ(handler.GetTotalNumberOfSheets(), c.sheets);
    }
}

// Printers without a used canvas are not built: a request that needs one shows "Printer Currently Not Supported!" and
// fails before anything is asked or written.
TEST_F(PrintRequestTest, RequestsForOutputsNotBuiltAreNotSupported)
{
    getMyPrintingPrefs()->showQuantityDialog = 1;
    const tChooserPreferences savedChooser = *getMyChooserPrefs();
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 0;
    tNewCanvasSizesVersion14 savedDNP[kCanvasesPerTable];
    std::memcpy(savedDNP, getThePrinterCanvas(kDNPDS40PrinterType), sizeof savedDNP);
    for (short i = 0; i < kCanvasesPerTable; ++i) // as after a factory reset
        getThePrinterCanvas(kDNPDS40PrinterType)[i].useCanvas = 0;
    const tNewCanvasSizesVersion14 plain = TableCanvas(kType, 1);
    const struct {
        const char* name;
        short kind;
        const tNewCanvasSizesVersion14* canvas;
        short printerType;
        short package;
        tStudentOrderStruct* order;
    } cases[] = {
        { "type 45 without a used canvas", cPrint_Canvas, &plain, kDNPDS40PrinterType, 0, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::ModalResponderScope responder(MakeOSType("ok  "));
        TGeneralPrintHandler request;
        request.PrintWhat(c.kind, true, false);
        if (c.canvas)
            request.SetCanvasToPrint(c.canvas, c.printerType);
        request.SetPackageNumberToPrint(c.package);
        request.SetPrintOrderData(c.order);
        EXPECT_EQ(request.Print(), -1);
        EXPECT_EQ(Messages(alerts), std::vector<std::string> { "Printer Currently Not Supported!" });
        EXPECT_TRUE(responder.Posed().empty());
        EXPECT_EQ(Jobs(), 0u);
    }
    *getMyChooserPrefs() = savedChooser;
    std::memcpy(getThePrinterCanvas(kDNPDS40PrinterType), savedDNP, sizeof savedDNP);
}

// An attribute object that saves the chroma-key template as it is stops
// the print outside the chroma-key modes; in the stored start-up mode 5 it
// passes (and the print goes on to the spooler check).
TEST_F(PrintRequestTest, SaveCKTemplateAsIsStopsThePrintOutsideTheKeyModes)
{
    LoseTheSpooler();
    const tNewCanvasSizesVersion14 canvas = TableCanvas(kType, 2);
    const std::string refused = "You can only use the'Save CK Template As IS' or 'Save Scaled Original Image For "
                                "Web'-attribute in Chroma Key or Special New Mode!";
    const struct {
        short mode;
        short result;
        std::string message;
    } cases[] = {
        { 1, -1, refused },
        { 4, -1, refused },
        { 5, -1, "Could not locate SPOOLER FOLDER!!!" },
        { 6, -1, "Could not locate SPOOLER FOLDER!!!" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        getMyPreviewPrefs()->startupMode = c.mode;
        vorltest::RecordingAlertPresenter alerts;
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&canvas, kType);
        EXPECT_EQ(request.Print(), c.result);
        EXPECT_EQ(Messages(alerts), std::vector<std::string> { c.message });
    }
    // In a package the first refusing item stops it.
    getMyPreviewPrefs()->startupMode = 1;
    const short package = Package("Keyed", { { kType, 1, 1, {} }, { kType, 2, 1, {} }, { kType, 1, 1, {} } });
    vorltest::RecordingAlertPresenter alerts;
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, false);
    request.SetPackageNumberToPrint(package);
    EXPECT_EQ(request.ValidateAllTemplatesForAttribute(), -99);
    EXPECT_EQ(Messages(alerts), std::vector<std::string> { refused });
}

// A canvas prints only with its template in the templates folder and, when
// it prints the marked images, with enough of them marked.
TEST_F(PrintRequestTest, ValidateCanvasNeedsTheTemplateAndEnoughMarkedImages)
{
    tNewCanvasSizesVersion14 missing = TableCanvas(kType, 1);
    CopyCanvasString(missing.templateInfo.templateFile.name, CStr255_AC("Gone"));
    tNewCanvasSizesVersion14 marked = TableCanvas(kType, 1);
    marked.templateInfo.templateMode1 = 2;
    marked.templateInfo.minNumOfMarkedRequired = 3;
    handler.GetFileList()->GetImage(1)->MarkImage(true);
    handler.GetFileList()->GetImage(3)->MarkImage(true);
    const struct {
        const char* name;
        const tNewCanvasSizesVersion14* canvas;
        bool markAll;
        bool valid;
        std::vector<std::string> messages;
        std::string parameter;
    } cases[] = {
        { "template missing", &missing, false, false,
          { "The template file \xE2\x80\x9CGone\xE2\x80\x9D could not be found in the folder \xE2\x80\x9C"
            + vorltest::TestRoot() + "/REQUEST TEMPLATES\xE2\x80\x9D." },
          "" },
        { "two of three marked", &marked, false, false, { "alert 1002" }, "3" },
        { "three marked", &marked, true, true, {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.GetFileList()->GetImage(2)->MarkImage(c.markAll);
        vorltest::RecordingAlertPresenter alerts;
        TGeneralPrintHandler request;
        request.SetCanvasToPrint(c.canvas, kType);
        EXPECT_EQ(request.ValidateCanvas(), c.valid);
        EXPECT_EQ(Messages(alerts), c.messages);
        if (!c.parameter.empty())
            EXPECT_EQ(alerts.Alerts().front().params[0], c.parameter);
    }
}

// Editable texts, file overlays and group photos are counted per template,
// summed over a package's items and an order's packages; items whose canvas
// cannot be found add nothing. Asked for, a cancelled texts window or
// category prompt stops the print.
TEST_F(PrintRequestTest, TemplateObjectsAreCountedPerTemplatePackageAndOrder)
{
    const vorltest::RecordingLayoutClassesScope recording;
    const FSSpec texts = TableCanvas(kType, 3).templateInfo.templateFile;
    const short three = Package("Three", { { kType, 3, 1, {} }, { kType, 3, 1, {} }, { kType, 41, 1, {} },
                                           { 57, 1, 1, {} }, { kType, 3, 2, {} } });
    const short plain = Package("Plain", { { kType, 1, 1, {} } });
    tStudentOrderStruct order[kStudentOrderSlots] {};
    order[0] = { three, 2 };
    order[1] = { plain, 1 };
    order[2] = { three, 0 }; // no quantity

    TGeneralPrintHandler request;
    short indexes[50] {};
    CLongintList_AC groups;
    EXPECT_EQ(request.ValidateForEditableTextForTemplate(texts, indexes), 2);
    EXPECT_EQ(request.ValidateForFileOverlayForTemplate(texts), 1);
    EXPECT_EQ(request.ValidateForGroupPhotoForTemplate(texts, &groups), 1);
    EXPECT_EQ(request.ValidateForGroupPhotoForTemplate(texts, nullptr), 0);
    FSSpec gone = texts;
    CopyCanvasString(gone.name, CStr255_AC("Gone"));
    EXPECT_EQ(request.ValidateForEditableTextForTemplate(gone, indexes), -1);
    EXPECT_EQ(request.ValidateForFileOverlayForTemplate(gone), -1);

    EXPECT_EQ(request.ValidateForEditableTextForPackage(three, indexes), 6);
    EXPECT_EQ(request.ValidateForFileOverlayForPackage(three), 3);
    EXPECT_EQ(request.ValidateForGroupPhotoForPackage(three, &groups), 3);
    EXPECT_EQ(request.ValidateForEditableTextForOrder(order, indexes), 6);
    EXPECT_EQ(request.ValidateForFileOverlayForOrder(order), 3);

    request.PrintWhat(cPrint_Package, true, false);
    request.SetPackageNumberToPrint(three);
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 0);
    EXPECT_EQ(request.ValidateAllTemplatesForFileOverlay(), 0);
    getMyPrintingPrefs()->doPromptForEditableText = 1;
    getMyPrintingPrefs()->doPromptForFileOverlay = 1;
    {
        // The texts window asks for the texts: a cancel stops the print,
        // confirmed texts give the count.
        vorltest::ModalResponderScope cancel(MakeOSType("canc"));
        EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), -2);
        ASSERT_EQ(cancel.Posed().size(), 1u);
        vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
        EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 6);
    }
    {
        // The category prompt: a cancel stops the print, a confirmed category
        // gives the count.
        ASSERT_TRUE(LoadMenus());
        vorltest::ModalResponderScope cancel(MakeOSType("canc"));
        EXPECT_EQ(request.ValidateAllTemplatesForFileOverlay(), -1);
        ASSERT_EQ(cancel.Posed().size(), 1u);
        vorltest::ModalResponderScope confirm(MakeOSType("ok  "));
        EXPECT_EQ(request.ValidateAllTemplatesForFileOverlay(), 3);
    }
    {
        vorltest::ModalResponderScope cancel(MakeOSType("canc"));
        vorltest::RecordingAlertPresenter alerts;
        EXPECT_EQ(request.Print(), -1);
        EXPECT_EQ(Jobs(), 0u);
    }
    // A plain package has nothing to ask for.
    request.SetPackageNumberToPrint(plain);
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 0);
    EXPECT_EQ(request.ValidateAllTemplatesForFileOverlay(), 0);
}

// The barcode application's location goes into predefined text 20 on every
// check, also when nothing is asked.
TEST_F(PrintRequestTest, LocationBecomesPredefinedTextTwenty)
{
    tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    const tBarcodeAppPrefs saved = *barcode;
    barcode->location = CStr31_AC("Studio 4");
    getMyPrintingPrefs()->doPromptForEditableText = 0;

    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, false);
    barcode->swapEditableTextWithLocationID = 0;
    vorltest::StderrCapture log;
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 0);
    EXPECT_EQ(getPredefinedString(20).ToUtf8(), "String 20");
    barcode->swapEditableTextWithLocationID = 1;
    EXPECT_EQ(request.ValidateAllTemplatesForEditableText(), 0);
    EXPECT_EQ(getPredefinedString(20).ToUtf8(), "Studio 4");
    EXPECT_EQ(log.Text().find("was not set"), std::string::npos);
    // The other texts are left as they were.
    EXPECT_EQ(getPredefinedString(19).ToUtf8(), "String 19");
    *barcode = saved;
}

// Which image a print takes when the caller gave none (no preview window).
TEST_F(PrintRequestTest, ImageNumberIsSettledForPackagesAndCanvases)
{
    const struct {
        const char* name;
        bool forPackage;
        short templateMode;
        short given;
        short settled;
    } cases[] = {
        { "a package keeps its image", true, 1, 3, 3 },
        { "a package without image or preview window", true, 2, 0, -1 },
        { "a one-image canvas keeps its image", false, 1, 2, 2 },
        { "a one-image canvas without image", false, 1, 0, -1 },
        { "a canvas of the marked images", false, 2, 0, 1 },
        { "a canvas of all images", false, 3, 3, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tNewCanvasSizesVersion14 canvas = TableCanvas(kType, 1);
        canvas.templateInfo.templateMode1 = c.templateMode;
        TGeneralPrintHandler request;
        request.SetCanvasToPrint(&canvas, kType);
        request.SetImageNumberToPrint(c.given);
        request.GetImageNumberToPrint(c.forPackage);
        EXPECT_EQ(request.GetImageNumberToPrint2(), c.settled);
    }
}

// The switches of the print-image-info record take 0 and 1 only.
TEST(PrintImageInfo, SwitchSettersStoreZeroForOtherValues)
{
    using Setter = void (*)(short);
    const struct {
        Setter set;
        SInt16 tPrintImageInfo::*field;
        bool isSwitch;
    } fields[] = {
        { setPrintImageInfoDoPrintMarkedImages, &tPrintImageInfo::doPrintMarkedImages, true },
        { setPrintImageInfoDoMirrorImage, &tPrintImageInfo::doMirrorImage, true },
        { setPrintImageInfoDoLaminateImage, &tPrintImageInfo::doLaminateImage, true },
        { setPrintImageInfoDoResizeToFitImage, &tPrintImageInfo::doResizeToFitImage, true },
        { setPrintImageInfoDoPrintAsGrayscale, &tPrintImageInfo::doPrintAsGrayscale, true },
        { setPrintImageInfoDoCheckForMediaType, &tPrintImageInfo::doCheckForMediaType, true },
        { setPrintImageInfoDoRotateImage, &tPrintImageInfo::doRotateImage, false },
        { setPrintImageInfoDoPrintQuantity, &tPrintImageInfo::doPrintQuantity, false },
    };
    const tPrintImageInfo saved = gCurrentPrintImageInfo;
    for (const auto& f : fields)
        for (short value : { 0, 1, 2, -1, 200 }) {
            f.set(value);
            const short expected = f.isSwitch && value != 0 && value != 1 ? 0 : value;
            EXPECT_EQ(gCurrentPrintImageInfo.*f.field, expected) << value;
        }
    short quantity = 0;
    setPrintImageInfoDoPrintQuantity(7);
    EXPECT_EQ(getPrintImageInfoDoPrintQuantity(&quantity), 0);
    EXPECT_EQ(quantity, 7);
    EXPECT_EQ(getPrintImageInfoDoPrintQuantity(nullptr), -1);
    gCurrentPrintImageInfo = saved;
}

} // namespace

// ---- A whole canvas request ---------------------------------------------------------------------

#include "PageTestSupport.h"
#include "RequestTestSupport.h"

#include "imaging/OffscreenPicture.h"
#include "layout/CurrentCategory.h"
#include "prefs/PreviewPrefs.h"
#include "graphics/QuickDraw.h"

namespace {

// Print validates, dispatches to the one-canvas print (a job for the
// spooler), then unmarks the printed image and puts back the current
// canvas and graphics category.
class RequestRun : public jobtest::RequestFixture {
};

TEST_F(RequestRun, ACanvasRequestWritesItsJobAndPutsTheCurrentCanvasAndCategoryBack)
{
    setMyPrinterType(9);
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    getMyPrintingPrefs()->showQuantityDialog = 0;
    TImageFileList* images = handler.GetFileList();
    images->GetImage(2)->MarkImage(true);
    images->GetImage(5)->MarkImage(true);
    tNewCanvasSizesVersion14 current = canvas;
    SetCurrentCanvas(&current);
    const TemplatePascalStr<32> category("Seasons");
    setCurrentCategory(category);

    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, true, false);
    request.SetCanvasToPrint(&canvas, 9);
    request.SetImageNumberToPrint(2);
    EXPECT_EQ(request.Print(), 0);

    const std::vector<std::string> names = jobtest::Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto job = ReadJob(names[0]);
    EXPECT_TRUE(job.ok) << job.error;
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(images->GetImage(2)->IsImageMarked()); // printed
    EXPECT_TRUE(images->GetImage(5)->IsImageMarked());
    EXPECT_EQ(getCurrentCanvas(), &current);
    EXPECT_EQ(getCurrentCategory().Bytes(), category.Bytes());
    SetCurrentCanvas(nullptr);
    setCurrentCategory(TemplatePascalStr<32>());
}

// A preview needs no spooler: the page is rendered at 72 dpi from the
// sitting's pictures and shown, nothing goes to the spooler and the
// previewed image stays marked.
TEST_F(RequestRun, APreviewRequestShowsThePageAt72Dpi)
{
    setMyPrinterType(9);
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    getMyPrintingPrefs()->showQuantityDialog = 1; // never asked for a preview
    const tPreviewPrefStruct savedPreview = *getMyPreviewPrefs();
    getMyPreviewPrefs()->highResolutionPreview = 0;
    getMyPrintServerPrefs()->spoolerDirID = 0x7FFF0000; // no such folder
    pagetest::PictureHandler pictures;
    imagelisttest::CurrentHandlerScope scope(pictures);
    pagetest::AddPictures(pictures, vorltest::TestRoot() + "/Preview Sitting", pagetest::FourUpPictures());
    pictures.GetFileList()->GetImage(3)->MarkImage(true);

    std::vector<std::pair<int, int>> shown;
    SetModalResponder([&](TWindow* window) -> IDType {
        if (auto* view = dynamic_cast<TOffscreenPicture*>(window->FindSubView(MakeOSType("view")))) {
            Rect bounds {};
            GetPortBounds(view->GetOffscreen(), &bounds);
            shown.emplace_back(bounds.right - bounds.left, bounds.bottom - bounds.top);
        }
        return MakeOSType("ok  ");
    });
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, false, false);
    request.SetCanvasToPrint(&canvas, 9);
    request.SetImageNumberToPrint(3);
    request.SetPrintPreview(true);
    const short result = request.Print();
    SetModalResponder(nullptr);
    *getMyPreviewPrefs() = savedPreview;

    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>> { { 360, 504 } })); // 5 x 7 inches
    EXPECT_TRUE(jobtest::Names(jobs, true, true).empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(pictures.GetFileList()->GetImage(3)->IsImageMarked());
    EXPECT_EQ(pictures.reads, 1);
}

} // namespace
