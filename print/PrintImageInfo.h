#pragma once
// The print-image-info record: what the current print asks of the page and
// of the printer (mirror, grey, lamination, the number of copies). One
// global record, filled by the print request and the printer handlers and
// read by the job writers and the output handlers. Main thread only.

#include "base/MacTypes.h"

struct tPrintImageInfo {
    SInt16 desiredPrintTemplate { 0 };
    Rect desiredImageRect {};
    SInt16 desiredDPI { 0 };
    SInt16 doPrintMarkedImages { 0 };
    SInt16 imageNumber { 0 };
    SInt16 totalImages { 0 };
    SInt16 doMirrorImage { 0 };
    SInt16 doRotateImage { 0 };
    SInt16 doRotateImage180 { 0 };
    SInt16 doLaminateImage { 0 };
    SInt16 laminationType { 0 };
    SInt16 doResizeToFitImage { 0 };
    SInt16 doPrintAsGrayscale { 0 };
    SInt16 doCheckForMediaType { 0 };
    SInt16 doPrintQuantity { 0 }; // the number of copies of the print
};

extern tPrintImageInfo gCurrentPrintImageInfo;

// One setter per field. The switches (doPrintMarkedImages, doMirrorImage,
// doLaminateImage, doResizeToFitImage, doPrintAsGrayscale,
// doCheckForMediaType) store 0 for anything other than 0 or 1.
void setPrintImageInfoDesiredPrintTemplate(short value);
void setPrintImageInfoDesiredImageRect(Rect value);
void setPrintImageInfoDesiredDPI(short value);
void setPrintImageInfoDoPrintMarkedImages(short value);
void setPrintImageInfoImageNumber(short value);
void setPrintImageInfoTotalImages(short value);
void setPrintImageInfoDoMirrorImage(short value);
void setPrintImageInfoDoRotateImage(short value);
void setPrintImageInfoDoRotateImage180(short value);
void setPrintImageInfoDoLaminateImage(short value);
void setPrintImageInfoLaminationType(short value);
void setPrintImageInfoDoResizeToFitImage(short value);
void setPrintImageInfoDoPrintAsGrayscale(short value);
void setPrintImageInfoDoCheckForMediaType(short value);
void setPrintImageInfoDoPrintQuantity(short value);

// Copies doPrintQuantity out: 0, or -1 for a null pointer.
short getPrintImageInfoDoPrintQuantity(short* quantity);
