#pragma once
// Midway orders of the till: a property list naming images, packages (by PLU
// code and quantity), a customer ID and texts for the layouts. Each package
// entry prints at once as a background job, cropped as the customer chose on
// the till's ticket (a ".ticket" file beside the image). Also the list of
// packages with editable texts that the sales station asks for.
//
// An order works on a list of its own: the sitting's images, their marks and
// the current image are as they were afterwards, and so are the two
// preferences the order switches while it prints. Main thread only.

#include "system/PlistValue.h"

#include <QString>

// Reads the order at `path` (UTF-8) and prints its entries in turn; the
// order's dictionary, or a null value when it cannot be read (nothing
// happens then).
PlistValue getDictionary(const char* path);
// Prints one entry of the order's `listOfPackages` (see the header comment).
void PrintItem(const PlistValue& package, const PlistValue& listOfImages, const QString& customerID);
// Reads the ticket file's crop ("5x7", else "6x8") into the crop state; an
// unreadable ticket, or one without a crop, leaves the state as it was.
void getZoomShiftInfo(const QString& ticketPath);
// Texts 1, 2, 3 ... of the predefined editable texts from the array's
// strings; the texts beyond the twentieth are only logged.
void setEditableTextsFromArray(const PlistValue& texts);
// The PLU codes (strings) of the packages whose templates hold editable texts,
// in package order.
PlistValue createPLUListOfEditableTextPackages();
