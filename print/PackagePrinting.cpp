// Packages and orders of the print request: a package item by item, a
// package for every (marked) image, an order package by package, and one
// canvas of the print queue.

#include "print/TGeneralPrintHandler.h"
#include "print/CanvasPrinting.h"
#include "print/PrintJobFolders.h"
#include "print/EmailHandOff.h"
#include "print/handlers/TPrintToFileHandler.h"

#include "printers/PackageStore.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/CompanionPages.h"
#include "foundation/FolderAliases.h"
#include "layout/CurrentCategory.h"
#include "foundation/Messages.h"
#include "printers/PrintStatistics.h"
#include "prefs/PreferenceExport.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/StudentOrder.h"

#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/Log.h"

#include <algorithm>
#include <exception>

namespace {

constexpr short kItemFailedAlert = 1034;    // an item failed: go on with the package?
constexpr short kPackageFailedAlert = 1044; // a package failed: go on with the order?
constexpr short kStopAnswer = 2;
constexpr short kEmailPackageWindow = 1426;
constexpr long kSystemPrinterPause = 300;   // ticks between a system-printer item and the next
constexpr short kItemFailed = 102;
constexpr short kPackageKind = 9;
constexpr short kMaxStoredSheets = 32767;

bool Failed(short result)
{
    return PackagePrintFailed(result);
}

// True when the helper dictionary's "PLU4SaveCKToFileAfterPrint" lists the
// code, compared without regard to case.
bool SavesChromaKeyAfterPrint(const CStr255_AC& code)
{
    const PlistValue helper = readVORLDictionaryFile();
    if (!helper.isDictionary())
        return false;
    const PlistValue& listed = helper.value(QStringLiteral("PLU4SaveCKToFileAfterPrint"));
    if (!listed.isArray())
        return false;
    const QString wanted = QString::fromStdString(code.ToUtf8());
    for (std::size_t i = 0; i < listed.count(); ++i)
        if (listed.at(i).isString() && listed.at(i).toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The window shown for an e-mail package while the browser is the
// companion: false when the operator cancels it.
bool ConfirmEmailPackage()
{
    TWindow* window = NewTemplateWindow(kEmailPackageWindow, nullptr);
    if (!window) {
        NSLog("the e-mail package window (view resource %d) could not be made", kEmailPackageWindow);
        return false;
    }
    const IDType answer = window->PoseModally();
    if (answer != kNoIdentifier)
        window->Close();
    return answer != MakeOSType("canc");
}

// The package's items, printed one by one with `printItem` (PrintCanvas or
// PrintCanvasSpecial), the current printer type and canvas number following
// the items and restored afterwards. An item of quantity 0 prints nothing.
// A package request (kinds 1 and 5) passes over the items that printed in
// an earlier try and tells the request the items printed so far. The result
// is 102 when any item failed, else that of the last item printed; only a
// package whose every item printed is counted.
short PrintPackageItems(TGeneralPrintHandler& request, const tPrintPackage& package,
                        short (TGeneralPrintHandler::*printItem)())
{
    const short number = request.GetPackageToPrint();
    // A package prints whole or not at all: an item no handler can print
    // stops it before its first item.
    if (!CheckPackagePrintersSupported(number, package))
        return -1;
    const short savedCanvasNumber = getCurrentCanvasNumber();
    const short savedPrinterType = getMyPrinterType();
    // The packages made, not those asked for: an item makes at most
    // kMaxPrintQuantity copies.
    const short made = PackagesMade(package, request.getMyPackageQty());
    logPrint(2, 0, 0, number, made);

    const bool resumable
        = request.WhatIsBeingPrinted() == cPrint_Package || request.WhatIsBeingPrinted() == cPrint_PackageDirect;
    unsigned printedItems = resumable ? request.GetPackageItemsPrinted() : 0;
    const short items = std::clamp<short>(package.numOfItems, 0, kMaxPackageItems);
    short result = 0;
    bool anyFailed = false;
    for (short i = 0; i < items; ++i) {
        const tPrintPackageItem& item = package.items[i];
        const bool last = i == items - 1;
        if (printedItems & (1u << i)) {
            NSLog("package %d, item %d printed before; it is not printed again", number, i + 1);
            continue;
        }
        if (item.quantity < 1) {
            NSLog("package %d, item %d: quantity %d; the item is not printed", number, i + 1, int(item.quantity));
            continue;
        }
        short itemResult = kItemFailed;
        bool threw = false;
        if (!HasCanvasTable(item.printerType) || item.canvasNumber < 1 || item.canvasNumber > kCanvasesPerTable) {
            // An item read from an imported file may name no canvas at all.
            NSLog("package %d, item %d: printer type %d has no canvas %d; the item is not printed", number, i + 1,
                  item.printerType, item.canvasNumber);
        } else {
            setCurrentCanvasNumber(item.canvasNumber);
            tNewCanvasSizesVersion14 canvas;
            getCanvasFromMasterList(item.printerType, item.canvasNumber, &canvas);
            request.SetCanvasToPrint(&canvas, item.printerType);
            setMyPrinterType(item.printerType);
            request.SetCanvasQuantity(item.quantity);
            try {
                itemResult = (request.*printItem)();
            } catch (const std::exception& error) {
                threw = true;
                NSLog("package %d, item %d: printing stopped by an error (%s)", number, i + 1, error.what());
            } catch (...) {
                threw = true;
                NSLog("package %d, item %d: printing stopped by an error", number, i + 1);
            }
            // A job interrupted by the error was removed by its writer, the
            // one owner of an unfinished job file.
            if (item.printerType == kChooserPrinterType && !last)
                waitfor(kSystemPrinterPause);
        }
        if (threw) {
            result = kItemFailed; // the next item follows
            anyFailed = true;
            continue;
        }
        result = Failed(itemResult) ? kItemFailed : itemResult;
        anyFailed = anyFailed || Failed(itemResult);
        if (!Failed(itemResult))
            printedItems |= 1u << i;
        if (Failed(itemResult) && !last && myMacAppAlert(kItemFailedAlert, nullptr, 2) == kStopAnswer)
            break;
    }

    if (anyFailed)
        result = kItemFailed;
    request.SetPackageItemsPrinted(resumable ? printedItems : 0);
    if (result == 0)
        countPrints(made, kPackageKind, number, 0);
    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->SetPackageName(CStr255_AC());
    setMyPrinterType(savedPrinterType);
    setCurrentCanvasNumber(savedCanvasNumber);
    return result;
}

// A package with an item the print-to-file printer writes here is refused
// while the print-to-file folder is gone: told once, before any item prints,
// and nothing of the package is counted, logged or marked.
bool PrintToFileItemsCanBeWritten(short number, bool preview, bool saveToFile)
{
    tPrintPackage package;
    GetPackage(number, &package);
    const short items = std::clamp<short>(package.numOfItems, 0, kMaxPackageItems);
    for (short i = 0; i < items; ++i)
        if (package.items[i].quantity >= 1
            && WritesIntoPrintToFileFolder(package.items[i].printerType, preview, saveToFile))
            return CheckPrintToFileFolder();
    return true;
}

// Reads the package and tells the input handler its name and number.
tPrintPackage StartPackage(short number)
{
    tPrintPackage package;
    GetPackage(number, &package);
    if (TVORLFileHandler* input = getCurrentInputHandler()) {
        input->SetPackageName(CStr255_AC(package.packageName));
        input->SetPackageNoToPrint(number);
    }
    return package;
}

} // namespace

short TGeneralPrintHandler::PrintPackage()
{
    GetImageNumberToPrint(true);
    const short valid = validatePackage(fPackageNumberToPrint, fImageNumberToPrint);
    if (valid == kEmptyPackage)
        return 0;
    if (valid != 1)
        return -1;

    if (isEmailPackage(fPackageNumberToPrint)) {
        jumpToEmailApplicationGeneral(fImageNumberToPrint);
        const short browser = whatBrowserToUse();
        if (browser == 1 && !ConfirmEmailPackage())
            return -1;
        if (browser == 99)
            jumpToEmailApp(true);
    }

    // The processor prints the whole package from one job folder.
    if (PrintsAsXmlJob(fPrintPreview)) {
        const short number = fPackageNumberToPrint;
        const QString job = QStringLiteral("package \u201C%1\u201D").arg(CStr255ToNSString(GetMyPackageName(number)));
        return PrintAsXmlJob(job, [number] { return PrintPackageAsXML(number); });
    }

    if (!PrintToFileItemsCanBeWritten(fPackageNumberToPrint, fPrintPreview, fSaveToFile))
        return -1;
    const tPrintPackage package = StartPackage(fPackageNumberToPrint);
    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->SetSaveCKToFileAfterPrint(SavesChromaKeyAfterPrint(GetMyPackageUPC(fPackageNumberToPrint)) ? 1 : 0);
    return PrintPackageItems(*this, package, &TGeneralPrintHandler::PrintCanvas);
}

bool PackagePrintFailed(short result)
{
    return result == -1 || result == kItemFailed;
}

short TGeneralPrintHandler::PrintPackageSpecial()
{
    const short valid = validatePackage(fPackageNumberToPrint, fImageNumberToPrint);
    if (valid == kEmptyPackage)
        return 0;
    if (valid != 1)
        return -1;
    const tPrintPackage package = StartPackage(fPackageNumberToPrint);
    // A downloaded job's images are not the sitting's: nothing is applied
    // to them after printing, and nothing of them waits for a later print.
    WholePrint whole(*this);
    const short result = PrintPackageItems(*this, package, &TGeneralPrintHandler::PrintCanvasSpecial);
    whole.End(result, false);
    return result;
}

short TGeneralPrintHandler::PrintPackageForAllImages(bool markedOnly)
{
    fAllImagesMode = true;
    TVORLFileHandler* input = getCurrentInputHandler();
    const TImageFileList* list = input ? input->GetFileList() : nullptr;
    if (!list)
        return 0;
    short result = 0;
    bool anyFailed = false;
    bool checked = false;
    for (long index = 1; index <= list->GetSize(); ++index) {
        const TImageFileObject* image = list->GetImage(index);
        if (!image || image->IsStaticImage() || (markedOnly && !image->IsImageMarked()))
            continue;
        // The package is the same for every image: one that cannot print (no
        // package by its number, a missing template, too few marked images)
        // tells the operator once, before the first image, and prints for
        // none of them.
        if (!checked) {
            checked = true;
            const short valid = validatePackage(fPackageNumberToPrint, short(index));
            if (valid != 1 && valid != kEmptyPackage)
                return -1;
            if (!PrintsAsXmlJob(fPrintPreview) && !CheckPackagePrintersSupported(fPackageNumberToPrint))
                return -1;
            if (valid == 1 && !PrintsAsXmlJob(fPrintPreview)
                && !PrintToFileItemsCanBeWritten(fPackageNumberToPrint, fPrintPreview, fSaveToFile))
                return -1;
        }
        fImageNumberToPrint = short(index);
        input->SetCurrentFile(short(index));
        result = PrintPackage(); // a failed package does not stop the others
        anyFailed = anyFailed || Failed(result);
    }
    // The answer is the last package's; one image whose package failed
    // keeps the print from being done, so nothing counts as printed.
    if (anyFailed)
        fPartFailed = true;
    return result;
}

short TGeneralPrintHandler::CalculateNoOfPrints4Order()
{
    if (!fPrintOrderData)
        return 0;
    long prints = 0;
    for (short slot = 0; slot < kStudentOrderSlots; ++slot) {
        const tStudentOrderStruct& order = fPrintOrderData[slot];
        if (order.quantity > 0)
            prints += SheetsOfPackage(order.packageNumber, order.quantity);
    }
    return short(std::clamp<long>(prints, 0, kMaxStoredSheets));
}

short TGeneralPrintHandler::PrintOrder()
{
    if (!fPrintOrderData)
        return -1;
    tPrintingPrefs* prefs = getMyPrintingPrefs();
    const bool showQuantityDialog = prefs->showQuantityDialog != 0;
    prefs->showQuantityDialog = 0;

    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->SetTotalNumberOfSheets(CalculateNoOfPrints4Order());

    short result = 0;
    bool anyFailed = false;
    for (short slot = 0; slot < kStudentOrderSlots; ++slot) {
        const tStudentOrderStruct order = fPrintOrderData[slot];
        if (order.quantity <= 0)
            continue;
        fPackageQuantity = order.quantity;
        SetPackageNumberToPrint(order.packageNumber);
        result = PrintPackage();
        anyFailed = anyFailed || Failed(result);
        if (result == -1)
            break;
        if (result == kItemFailed && myMacAppAlert(kPackageFailedAlert, nullptr, 2) == kStopAnswer)
            break;
    }

    prefs->showQuantityDialog = showQuantityDialog ? 1 : 0;
    // The answer is the last package's; an order with a failed package was
    // not printed whole, and nothing of it counts as printed.
    if (anyFailed)
        fPartFailed = true;
    return result;
}

short TGeneralPrintHandler::PrintForQueue(short quantity)
{
    tNewCanvasSizesVersion14* savedCanvas = getCurrentCanvas();
    if (ValidateAllTemplatesForEditableText() < 0)
        return -1;
    const TemplatePascalStr<32> savedCategory = getCurrentCategory();
    if (ValidateAllTemplatesForFileOverlay() < 0)
        return -1;
    fCanvasQuantity = quantity;
    if (fPrinterType == kPrint2FilePrinterType) {
        tPrintToFilePrefs* printToFile = getMyPrintToFilePrefs();
        if (!printToFile || !validateIfAliasHandle(&printToFile->folder)) {
            DisplayNormalMessage("Please Point to a Valid Print To File Directory!!!");
            return -1;
        }
    }
    short result = -1;
    {
        WholePrint whole(*this);
        result = PrintCanvas();
        // Only a print that was made saves, marks or removes its images.
        whole.End(result, true);
    }
    SetCurrentCanvas(savedCanvas);
    setCurrentCategory(savedCategory);
    return result;
}
