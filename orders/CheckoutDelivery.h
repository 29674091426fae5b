#pragma once
// Checking out: the check-out command of the checkout window and the
// delivery of the order's lines (TSessionPrintWindow::CheckOut,
// SendAllJobsToSpooler, SimplePrintWithoutTillwo, PrepareForSendJobsToSpooler2
// in CheckoutDelivery.cpp). Each line's package is printed as a background
// job; CD items are burnt once for the order, with the discs' files of the
// lines delivered (also when a later line fails);
// several USB packages, or a video package, collect into one contents folder
// that is handed on once after the last line. A line that fails stays in the
// window with the lines after it.

#include "files/Files.h"

// The question asked before an order is delivered without the point-of-sale
// application: button 1 delivers it.
inline constexpr short kDeliverWithoutTillAlert = 1095;

inline constexpr const char* kNoMovieForVideoOrderMessage = "No movie file was found for this video order.";

// In the template modes a line is printed with the chroma-key template it was
// ordered with: the preview window (above this layer) loads it. The
// application gives the loader at start-up; none: the template stays.
using CheckoutTemplateLoader = void (*)(const FSSpec& templateFile);
void setCheckoutTemplateLoader(CheckoutTemplateLoader loader);

// The CD folder, made when missing and emptied of image files: once at the
// start of an order's delivery, whose disc items gather in it and are burnt
// once after its last line.
void EmptyCheckoutCDFolder();
