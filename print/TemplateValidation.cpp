// The checks a print request makes on its templates before it prints.
#include "print/TGeneralPrintHandler.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/StudentOrder.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/AppMode.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/NumberedFiles.h"
#include "layout/PredefinedStrings.h"
#include "layout/PredefinedTextWindows.h"
#include "layout/TAttributeObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TemplateThumbnails.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "print/MissingTemplate.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/PackageStore.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "base/CList_AC.h"
#include "base/TextUtils.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr short kTooFewMarkedImagesAlert = 1002;
constexpr short kGroupPhotoMissingAlert = 1074;
constexpr short kStopItem = 2;
constexpr OSType kTemplateKind = MakeOSType("tmpl");
constexpr OSType kChromaKeyTemplateKind = MakeOSType("tmp2");
constexpr short kAttributeRefused = -99;
constexpr short kTextsCancelled = -2;

// The objects of a layout file read without an editor, freed when the
// list goes.
class LayoutObjectList {
public:
    LayoutObjectList()
        : fList(new CList_AC)
    {
    }
    ~LayoutObjectList() { DeleteLayoutObjectList(fList); }
    LayoutObjectList(const LayoutObjectList&) = delete;
    LayoutObjectList& operator=(const LayoutObjectList&) = delete;

    // Reads the layout file of type `kind` (a template by its name in the
    // templates folder); false when it does not exist.
    bool Read(OSType kind, const FSSpec& file) { return ReadLayoutObjectsFromFileToList(kind, file, fList) != 0; }
    CList_AC* List() const { return fList; }
    long GetSize() const { return fList->GetSize(); }
    TLayoutObject* At(long index) const { return static_cast<TLayoutObject*>(fList->At(index)); }

private:
    CList_AC* fList;
};

// A canvas template as the canvas records name it: only its name counts,
// the file is looked up in the templates folder. False when it is not there.
bool FindTemplate(FSSpec& templateFile)
{
    return IsExistingTemplateFile(&templateFile);
}

// The package's record; an unknown number reads as an empty package.
tPrintPackage ReadPackage(short number)
{
    tPrintPackage package {};
    if (number > 0)
        GetPackage(number, &package);
    if (package.numOfItems < 0 || package.numOfItems > kMaxPackageItems)
        package.numOfItems = 0;
    return package;
}

// Calls `visit` with the template of every item of the package whose canvas
// can be found; items with a printer type or canvas number outside the
// tables are passed over.
void ForEachItemTemplate(short number, const std::function<void(const FSSpec&)>& visit)
{
    const tPrintPackage package = ReadPackage(number);
    for (short i = 0; i < package.numOfItems; ++i) {
        const tPrintPackageItem& item = package.items[i];
        tNewCanvasSizesVersion14 canvas;
        if (item.printerType == 0 || !getCanvasFromMasterList(item.printerType, item.canvasNumber, &canvas))
            continue;
        visit(canvas.templateInfo.templateFile);
    }
}

// Sums the positive results of `count` over the templates of the package's
// items.
short SumOverPackage(short package, const std::function<short(const FSSpec&)>& count)
{
    long sum = 0;
    ForEachItemTemplate(package, [&](const FSSpec& file) {
        if (const short found = count(file); found > 0)
            sum += found;
    });
    return short(std::min<long>(sum, 32767));
}

// Sums the positive results of `count` over the order's slots with a
// quantity.
short SumOverOrder(const tStudentOrderStruct* order, const std::function<short(short)>& count)
{
    if (!order)
        return 0;
    long sum = 0;
    for (short slot = 0; slot < kStudentOrderSlots; ++slot)
        if (order[slot].quantity > 0)
            if (const short found = count(order[slot].packageNumber); found > 0)
                sum += found;
    return short(std::min<long>(sum, 32767));
}

// The check that fits what the request prints: its canvas's template, its
// package's templates or its order's; 0 for any other kind.
short CheckWhatIsPrinted(short what, const std::function<short()>& canvas, const std::function<short()>& package,
                         const std::function<short()>& order)
{
    switch (what) {
    case cPrint_Canvas:
    case cPrint_CanvasDirect: return canvas();
    case cPrint_Package:
    case cPrint_PackageForAllImages:
    case cPrint_PackageForMarkedImages:
    case cPrint_PackageDirect: return package();
    case cPrint_Order: return order();
    default: return 0;
    }
}

} // namespace

bool TGeneralPrintHandler::ValidateCanvas()
{
    // Only the name of the template link counts: the file is looked up in
    // the templates folder.
    FSSpec templateFile = fCanvas.templateInfo.templateFile;
    if (!IsExistingTemplateFile(&templateFile)) {
        ReportMissingTemplate(templateFile);
        return false;
    }
    if (fCanvas.templateInfo.templateMode1 == 2) {
        const TVORLFileHandler* handler = getCurrentInputHandler();
        const short marked = handler ? handler->GetNumberOfMarkedImages() : 0;
        if (marked < fCanvas.templateInfo.minNumOfMarkedRequired) {
            SysBeep(2);
            Str255 minimum {};
            NumToString(fCanvas.templateInfo.minNumOfMarkedRequired, minimum);
            ParamText(minimum, nullptr, nullptr, nullptr);
            MacAppAlert(kTooFewMarkedImagesAlert, nullptr);
            return false;
        }
    }
    return true;
}

// ---- Editable texts -------------------------------------------------------------------------

short TGeneralPrintHandler::ValidateForEditableTextForTemplate(FSSpec templateFile, short* indexes)
{
    // `indexes` counts the texts found per predefined-text number.
    short count = -1;
    if (FindTemplate(templateFile)) {
        LayoutObjectList objects;
        if (objects.Read(kTemplateKind, templateFile))
            count = FindAllEditableTextOnTemplate(objects.List(), indexes);
    }
    // A canvas without texts printed in a chroma-key template mode takes the
    // texts of the chroma-key template shown in the preview window.
    if (count < 1) {
        const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
        if (preview && (isNewOneUpMode() || getAppMode() == 6)) {
            LayoutObjectList objects;
            if (objects.Read(kChromaKeyTemplateKind, preview->GetTemplateSpec()))
                count = FindAllEditableTextOnTemplate(objects.List(), indexes);
        }
    }
    return count;
}

short TGeneralPrintHandler::ValidateForEditableTextForPackage(short package, short* indexes)
{
    return SumOverPackage(package, [&](const FSSpec& file) { return ValidateForEditableTextForTemplate(file, indexes); });
}

short TGeneralPrintHandler::ValidateForEditableTextForOrder(tStudentOrderStruct* order, short* indexes)
{
    return SumOverOrder(order, [&](short package) { return ValidateForEditableTextForPackage(package, indexes); });
}

short TGeneralPrintHandler::ValidateAllTemplatesForEditableText()
{
    // The location of the barcode application goes into predefined text 20
    // on every call, also when nothing is asked (stored as the handler goes).
    const tBarcodeAppPrefs* barcode = getMyBarcodeAppPrefs();
    if (barcode && barcode->swapEditableTextWithLocationID) {
        TPredefinedStringHandler texts;
        texts.SetString(kPredefinedStringCount, CStr255_AC(barcode->location.Data()));
    }

    const tPrintingPrefs* printing = getMyPrintingPrefs();
    if (!printing || !printing->doPromptForEditableText)
        return 0;
    short indexes[50] {};
    const short count = CheckWhatIsPrinted(
        fPrintWhat, [&] { return ValidateForEditableTextForTemplate(fCanvas.templateInfo.templateFile, indexes); },
        [&] { return ValidateForEditableTextForPackage(fPackageNumberToPrint, indexes); },
        [&] { return ValidateForEditableTextForOrder(fPrintOrderData, indexes); });
    if (count <= 0)
        return 0;
    // The operator types the texts before the print; a cancel stops it.
    if (!GoToSetupStringsWindowAll())
        return kTextsCancelled;
    ResetTextsOfPreviewDropPage();
    return count;
}

// ---- Attributes -----------------------------------------------------------------------------

short TGeneralPrintHandler::ValidateForAttributeForTemplate(FSSpec templateFile)
{
    if (!FindTemplate(templateFile))
        return -1;
    LayoutObjectList objects;
    objects.Read(kTemplateKind, templateFile);
    const short mode = getAppMode();
    for (long i = 1; i <= objects.GetSize(); ++i) {
        const auto* attribute = dynamic_cast<const TAttributeObject*>(objects.At(i));
        if (!attribute || objects.At(i)->GetObjectType() != kAttributeObjectTag)
            continue;
        // Only the chroma-key modes save their templates as they are.
        if (mode != 5 && mode != 6 && attribute->fSaveCKTemplateAsIs) {
            DisplayNormalMessage("You can only use the'Save CK Template As IS' or 'Save Scaled Original Image For "
                                 "Web'-attribute in Chroma Key or Special New Mode!");
            return kAttributeRefused;
        }
    }
    return -1;
}

short TGeneralPrintHandler::ValidateForAttributeForPackage(short package)
{
    short result = -1;
    bool refused = false;
    ForEachItemTemplate(package, [&](const FSSpec& file) {
        if (!refused) {
            result = ValidateForAttributeForTemplate(file);
            refused = result == kAttributeRefused;
        }
    });
    return result;
}

short TGeneralPrintHandler::ValidateForAttributeForOrder(tStudentOrderStruct* order)
{
    if (order)
        for (short slot = 0; slot < kStudentOrderSlots; ++slot)
            if (order[slot].quantity > 0 && ValidateForAttributeForPackage(order[slot].packageNumber) == kAttributeRefused)
                return kAttributeRefused;
    return -1;
}

short TGeneralPrintHandler::ValidateAllTemplatesForAttribute()
{
    return CheckWhatIsPrinted(
        fPrintWhat, [&] { return ValidateForAttributeForTemplate(fCanvas.templateInfo.templateFile); },
        [&] { return ValidateForAttributeForPackage(fPackageNumberToPrint); },
        [&] { return ValidateForAttributeForOrder(fPrintOrderData); });
}

// ---- File overlays --------------------------------------------------------------------------

short TGeneralPrintHandler::ValidateForFileOverlayForTemplate(FSSpec templateFile)
{
    if (!FindTemplate(templateFile))
        return -1;
    LayoutObjectList objects;
    if (!objects.Read(kTemplateKind, templateFile))
        return -1;
    return FindAllFileOverlayOnTemplate(objects.List());
}

short TGeneralPrintHandler::ValidateForFileOverlayForPackage(short package)
{
    return SumOverPackage(package, [&](const FSSpec& file) { return ValidateForFileOverlayForTemplate(file); });
}

short TGeneralPrintHandler::ValidateForFileOverlayForOrder(tStudentOrderStruct* order)
{
    return SumOverOrder(order, [&](short package) { return ValidateForFileOverlayForPackage(package); });
}

short TGeneralPrintHandler::ValidateAllTemplatesForFileOverlay()
{
    const tPrintingPrefs* printing = getMyPrintingPrefs();
    if (!printing || !printing->doPromptForFileOverlay)
        return 0;
    const short count = CheckWhatIsPrinted(
        fPrintWhat, [&] { return ValidateForFileOverlayForTemplate(fCanvas.templateInfo.templateFile); },
        [&] { return ValidateForFileOverlayForPackage(fPackageNumberToPrint); },
        [&] { return ValidateForFileOverlayForOrder(fPrintOrderData); });
    if (count <= 0)
        return 0;
    // The operator chooses the category the overlays print from; it is the
    // current category from then on, until the request puts the previous
    // one back after its dispatch.
    if (!promptForOverlayCategoryBeforePrinting())
        return -1;
    return count;
}

// ---- Group photos ---------------------------------------------------------------------------

short TGeneralPrintHandler::ValidateForGroupPhotoForTemplate(FSSpec templateFile, CLongintList_AC* groupNumbers)
{
    if (!groupNumbers)
        return 0;
    // A missing template is the canvas check's or the item's print's to
    // report, as for the other counts.
    LayoutObjectList objects;
    if (!FindTemplate(templateFile))
        return 0;
    if (!objects.Read(kTemplateKind, templateFile)) {
        DisplayNormalMessage("Unable to ReadLayoutObjectsFromFileToList");
        return 0;
    }
    short count = 0;
    return getNumberOfOverlayGroupPhotoObjectType(objects.List(), count, groupNumbers);
}

short TGeneralPrintHandler::ValidateForGroupPhotoForPackage(short package, CLongintList_AC* groupNumbers)
{
    return SumOverPackage(package, [&](const FSSpec& file) { return ValidateForGroupPhotoForTemplate(file, groupNumbers); });
}

short TGeneralPrintHandler::ValidateForGroupPhotoForOrder(tStudentOrderStruct* order, CLongintList_AC* groupNumbers)
{
    return SumOverOrder(order, [&](short package) { return ValidateForGroupPhotoForPackage(package, groupNumbers); });
}

short TGeneralPrintHandler::ValidateAllTemplatesForGroupPhoto()
{
    CLongintList_AC groupNumbers;
    const short count = CheckWhatIsPrinted(
        fPrintWhat, [&] { return ValidateForGroupPhotoForTemplate(fCanvas.templateInfo.templateFile, &groupNumbers); },
        [&] { return ValidateForGroupPhotoForPackage(fPackageNumberToPrint, &groupNumbers); },
        [&] { return ValidateForGroupPhotoForOrder(fPrintOrderData, &groupNumbers); });
    if (groupNumbers.GetSize() == 0)
        return 0;

    // The group photo files lie beside the sitting's images.
    const TVORLFileHandler* handler = getCurrentInputHandler();
    const TImageFileList* images = handler ? handler->GetFileList() : nullptr;
    const TImageFileObject* first = images && images->GetSize() > 0 ? images->GetImage(1) : nullptr;
    if (!first || !first->GetFile()) {
        NSLog("ValidateAllTemplatesForGroupPhoto: the sitting has no image, so there is no folder to look for the "
              "group photos in");
        return count;
    }
    const FSSpec image = first->GetFile()->GetFileSpec();
    for (long i = 1; i <= groupNumbers.GetSize(); ++i) {
        const std::string name = "GROUP PHOTO " + std::to_string(groupNumbers.At(i));
        FSSpec wanted {};
        wanted.vRefNum = image.vRefNum;
        wanted.parID = image.parID;
        const CStr255_AC pascalName(name.c_str());
        std::memcpy(wanted.name, pascalName.Data(), pascalName.Length() + 1);
        // As the group-photo object finds its file: GROUP PHOTO 1 is not
        // the file GROUP PHOTO 12.
        if (findNumberedFileInFolder(&wanted))
            continue;
        ParamText(pascalName, nullptr, nullptr, nullptr);
        if (MacAppAlert(kGroupPhotoMissingAlert, nullptr, 2) == kStopItem)
            return -1;
    }
    return count;
}

// ---- Printer items --------------------------------------------------------------------------

namespace {

bool PackageHasPrinterItem(short number, short printerType)
{
    const tPrintPackage package = ReadPackage(number);
    for (short i = 0; i < package.numOfItems; ++i)
        if (package.items[i].printerType == printerType)
            return true;
    return false;
}

} // namespace

bool TGeneralPrintHandler::CheckForPrinterItemInPackage(short printerType)
{
    return PackageHasPrinterItem(fPackageNumberToPrint, printerType);
}

bool TGeneralPrintHandler::CheckForPrinterItemInOrder(short printerType)
{
    if (fPrintOrderData)
        for (short slot = 0; slot < kStudentOrderSlots; ++slot)
            if (fPrintOrderData[slot].quantity > 0 && PackageHasPrinterItem(fPrintOrderData[slot].packageNumber, printerType))
                return true;
    return false;
}
