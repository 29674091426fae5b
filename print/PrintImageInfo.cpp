/*
 * Keeps the settings of the current print in one global record, written field by field. A value
 * stays until it is set again, so a print that skips a setter works with what the print before it
 * left. The setters do not check one field against another.
 */
#include "print/PrintImageInfo.h"

tPrintImageInfo gCurrentPrintImageInfo;

namespace {

// A 2 or a -1 becomes 0, so an odd value turns the switch off, not on.
short asSwitch(short value)
{
    return value == 0 || value == 1 ? value : 0;
}

} // namespace

void setPrintImageInfoDesiredPrintTemplate(short value) { gCurrentPrintImageInfo.desiredPrintTemplate = value; }
void setPrintImageInfoDesiredImageRect(Rect value) { gCurrentPrintImageInfo.desiredImageRect = value; }
void setPrintImageInfoDesiredDPI(short value) { gCurrentPrintImageInfo.desiredDPI = value; }
void setPrintImageInfoDoPrintMarkedImages(short value) { gCurrentPrintImageInfo.doPrintMarkedImages = asSwitch(value); }
void setPrintImageInfoImageNumber(short value) { gCurrentPrintImageInfo.imageNumber = value; }
void setPrintImageInfoTotalImages(short value) { gCurrentPrintImageInfo.totalImages = value; }
void setPrintImageInfoDoMirrorImage(short value) { gCurrentPrintImageInfo.doMirrorImage = asSwitch(value); }
// Both rotation fields skip asSwitch: a 2 is stored as 2 and reaches the readers.
void setPrintImageInfoDoRotateImage(short value) { gCurrentPrintImageInfo.doRotateImage = value; }
void setPrintImageInfoDoRotateImage180(short value) { gCurrentPrintImageInfo.doRotateImage180 = value; }
void setPrintImageInfoDoLaminateImage(short value) { gCurrentPrintImageInfo.doLaminateImage = asSwitch(value); }
void setPrintImageInfoLaminationType(short value) { gCurrentPrintImageInfo.laminationType = value; }
void setPrintImageInfoDoResizeToFitImage(short value) { gCurrentPrintImageInfo.doResizeToFitImage = asSwitch(value); }
void setPrintImageInfoDoPrintAsGrayscale(short value) { gCurrentPrintImageInfo.doPrintAsGrayscale = asSwitch(value); }
void setPrintImageInfoDoCheckForMediaType(short value) { gCurrentPrintImageInfo.doCheckForMediaType = asSwitch(value); }
void setPrintImageInfoDoPrintQuantity(short value) { gCurrentPrintImageInfo.doPrintQuantity = value; }

// The result is a status and the count comes back through the pointer. On -1 nothing is written,
// so a caller that ignores the status should preset its variable, as PrintCanvasAsXML2 does with
// 0.
short getPrintImageInfoDoPrintQuantity(short* quantity)
{
    if (!quantity)
        return -1;
    *quantity = gCurrentPrintImageInfo.doPrintQuantity;
    return 0;
}
