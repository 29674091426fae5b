/*
 * Checks the items of a package against their canvases, template files and the sitting's marked
 * images before it prints. The checks load the package by number into a local record and walk its
 * items in order; the three validations stop at the first item that fails. Two of them tell the
 * user why and share CheckPackage for the opening steps, while validatePackageNumber puts the
 * reason in its result. The canvas's template mode decides what an item needs: mode 1 a selected
 * image, mode 2 enough marked images.
 */
#include "printers/PackageStore.h"

#include "prefs/Advanced2Prefs.h"
#include "printers/CurrentSitting.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"

#include <algorithm>
#include <string>

namespace {

// Bounds the stored count so that the item loops stay inside package.items: a count of -1 gives no
// passes, one above kMaxPackageItems gives kMaxPackageItems.
short ItemCount(const tPrintPackage& package)
{
    return std::clamp<short>(package.numOfItems, 0, kMaxPackageItems);
}

// The number of marked images of the sitting.
short MarkedImages()
{
    return getCurrentSittingMarkedImageCount();
}

// Converts the text into a local string first, so a caller may pass c_str() of a temporary.
void Show(const char* utf8)
{
    CStr255_AC text = CStr255_AC::FromUtf8(utf8);
    DisplayNormalMessage(static_cast<const unsigned char*>(text));
}

void ShowInvalidTemplate()
{
    Show("This package contains an item that points to an invalid template file\u2026");
}

// The canvas of a package item, through the table lookup that refuses
// indexes outside the table.
bool ItemCanvas(const tPrintPackageItem& item, tNewCanvasSizesVersion14* canvas)
{
    return getCanvasFromMasterList(item.printerType, item.canvasNumber, canvas);
}

bool TemplateExists(tNewCanvasSizesVersion14& canvas)
{
    return IsExistingTemplateFile(&canvas.templateInfo.templateFile);
}

} // namespace

bool doesPackageHaveAllOrMarkedItems(short number, short kind)
{
    tPrintPackage package;
    if (!GetPackage(number, &package))
        return false;
    for (short i = 0; i < ItemCount(package); ++i) {
        tNewCanvasSizesVersion14 canvas;
        // An item without a canvas is skipped here, whereas the validations refuse the whole
        // package for it.
        if (!ItemCanvas(package.items[i], &canvas))
            continue;
        const short mode = canvas.templateInfo.templateMode1;
        if (kind == kPackageMarkedItems && mode == 2 && MarkedImages() > 0)
            return true;
        if (kind == kPackageAllItems && mode == 3)
            return true;
    }
    return false;
}

namespace {

// Steps 1 and 2 of the interactive validations: 0 when the package exists
// and has items (read into *package), else the result to return.
short CheckPackage(short number, tPrintPackage* package)
{
    if (number > GetNumberOfPackages()) {
        Show(("Package Number " + std::to_string(number) + " does not exist\u2026").c_str());
        return -1;
    }
    GetPackage(number, package);
    if (package->numOfItems < 1)
        return kEmptyPackage;
    return 0;
}

} // namespace

short validatePackage(short number, short imageNumber)
{
    tPrintPackage package;
    // A nonzero result ends the validation, so an empty package returns 1001 without a message.
    if (const short result = CheckPackage(number, &package))
        return result;
    for (short i = 0; i < ItemCount(package); ++i) {
        tNewCanvasSizesVersion14 canvas;
        // The lookup has to come first, because the template test reads the canvas that a
        // successful lookup fills.
        if (!ItemCanvas(package.items[i], &canvas) || !TemplateExists(canvas)) {
            ShowInvalidTemplate();
            return -1;
        }
        const ::templateInfo& info = canvas.templateInfo;
        // With a minimum of 3 and 2 images marked the package is refused; exactly 3 passes.
        if (info.templateMode1 == 2 && MarkedImages() < info.minNumOfMarkedRequired) {
            Show(("This package contains an item that requires at least " + std::to_string(info.minNumOfMarkedRequired)
                  + " image to be marked\u2026")
                     .c_str());
            return -1;
        }
        if (info.templateMode1 == 1 && imageNumber <= 0) {
            Show("An image needs to be selected\u2026");
            return -1;
        }
    }
    return 1;
}

short validatePackageOnly(short number)
{
    tPrintPackage package;
    if (const short result = CheckPackage(number, &package))
        return result;
    const bool multipleCKMode = getMyAdvanced2Prefs()->enableMutipleCKPrintMode != 0;
    for (short i = 0; i < ItemCount(package); ++i) {
        tNewCanvasSizesVersion14 canvas;
        const bool found = ItemCanvas(package.items[i], &canvas);
        const short mode = canvas.templateInfo.templateMode1;
        // Tested before the template, so an item that fails both gets this message. Checking found
        // keeps the mode of a failed lookup out of the decision.
        if (found && (mode == 2 || mode == 3) && multipleCKMode) {
            Show("Multiple CK Template Print Mode can only be used with Current Image, not with All Images or "
                 "Marked Images\u2026");
            return -1;
        }
        if (!found || !TemplateExists(canvas)) {
            ShowInvalidTemplate();
            return -1;
        }
    }
    return 1;
}

// No image number is passed in, so mode 1 items are checked for their template only. Success is 0
// here, not the 1 of the other two validations.
short validatePackageNumber(short number)
{
    tPrintPackage package;
    GetPackage(number, &package);
    if (package.numOfItems <= 0)
        return kEmptyPackage;
    for (short i = 0; i < ItemCount(package); ++i) {
        tNewCanvasSizesVersion14 canvas;
        if (!ItemCanvas(package.items[i], &canvas) || !TemplateExists(canvas))
            return kPackageTemplateMissing;
        if (canvas.templateInfo.templateMode1 == 2 && MarkedImages() < canvas.templateInfo.minNumOfMarkedRequired)
            return kPackageTooFewMarked;
    }
    return 0;
}
