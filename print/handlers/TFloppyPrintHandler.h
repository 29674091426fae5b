#pragma once
// The flash output (printer type 4): every canvas of that printer is an item
// written to a customer's USB stick or memory card. Each page, or with the
// item's file type 1 ("Keep As Original") the image file itself, is written
// into the flash staging folder, which the print request then copies into
// the customer folder, onto the card or hands to the flash writer
// (print/FlashOutput.h). A sitting's video clip x.mp4 or x.mov stands in the
// image list as its still x.mp4.jpg or x.mov.jpg: the clip itself, or the
// clip merged with the studio's intro and outro, goes with it.
//
// The item's save-file setting is the one of the floppy-write preferences
// whose number is the canvas's item number (getFloppyItemNumberFromCanvasName).
// Main thread only.

#include "print/handlers/TVorlPrintHandler.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

struct tSaveFilePref;

// The names of the staging folders in the miscellaneous folder (MacRoman,
// the last character the florin sign). The floppy folder is no longer used.
inline constexpr char kFloppyFolder[] = "Floppy Folder \xC4";
inline constexpr char kFlashCardFolder[] = "Flash Card Folder \xC4";

// Makes or finds the flash staging folder in the miscellaneous folder and
// gives it in folder-id form (volume, its own id, its name). False (logged)
// when it cannot be had.
bool getFlashStagingFolder(FSSpec& folder);

// When `imageName` is the still of a clip (it contains ".mp4.jpg" or
// ".mov.jpg", case ignored), the clip (the name without its last four
// characters) beside `source` goes into `folder` (folder-id form) under its
// own name: copied, or with the video preference mergeVideo merged with the
// intro and outro movies. True when the clip was copied, or when the merged
// movie exists and is not empty; false for any other image and when the
// copy or the merge failed (the caller then writes the still instead).
bool CheckForVideoFile(CStr255_AC imageName, FSSpec source, FSSpec folder);

class TFloppyPrintHandler : public TVorlPrintHandler {
public:
    // File type 1: copies the image file(s) of the canvas's template mode
    // (or their clips) into the staging folder, counts the files written,
    // and answers null; a preview says "For FlashDrive - Can not preview
    // with 'Keep As Original'-option" and copies nothing. Any other type:
    // the clip of the image(s) looked at goes into the staging folder, then
    // the base renders the page.
    GWorldPtr PrepareForPrint(short imageNumber, bool isPreview) override;
    // Writes the page `doPrintQuantity` times under " copy" names when the
    // item's name is taken, with the item's extension and file type, turned
    // first when the item forces an orientation, and counts the files
    // written. 0 when the page was taken (also for file type 1, which wrote
    // in PrepareForPrint); -1 without a page or when not one file could be
    // written, the page then staying the caller's.
    short DoPrint(GWorldPtr page, bool isPreview) override;

private:
    const tSaveFilePref* Item() const;
};
