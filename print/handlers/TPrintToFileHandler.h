#pragma once
// The handler of the print-to-file printers (type 17 and the spooler's
// print-to-file sets 25-28 and 49-52): every page goes as an image file
// into the print-to-file folder of the print-to-file preferences, under the
// next free name of the naming method. With naming method 4 the sitting's
// image file itself is sent, unchanged, as an order into that folder, and
// nothing is rendered.
//
// Main thread only.

#include "print/handlers/TVorlPrintHandler.h"

class TPrintToFileHandler : public TVorlPrintHandler {
public:
    // Naming method 4: copies the file of image `imageNumber` once into the
    // print-to-file folder (whatever the quantity), counts the quantity as
    // sent and answers null; a preview says "Can not do a preview!". Any
    // other method renders the pages as the base does.
    GWorldPtr PrepareForPrint(short imageNumber, bool isPreview) override;
    // Writes the page `doPrintQuantity` times under free names, turned first
    // when the preferences force an orientation, and counts the files
    // written. 0 when the page was taken (also for naming method 4, whose
    // order PrepareForPrint sent); -1 without a page, without a folder or
    // when the first file could not be written, the page then staying the
    // caller's. A folder that cannot be found is told to the operator, once
    // a handler.
    short DoPrint(GWorldPtr page, bool isPreview) override;

private:
    bool fToldFolderMissing { false };
};

// True when the folder of the print-to-file preferences can be found;
// otherwise the operator is told "Please Point to a Valid Print To File
// Directory!!!" (and the log says so) and the answer is false.
bool CheckPrintToFileFolder();
