#pragma once
// The CD output (printer type 22): every canvas of that printer is an item
// of a customer CD. Each page, or with the item's file type 1 the image file
// itself, is written into the CD staging folder under the first free name,
// which the print request then hands to the disc-burning companion. The
// item's save-file setting is the one of the CD-write preferences whose
// number is the canvas's item number (getCDItemNumberFromCanvasName).
//
// The CD picture is the first page written for the current CD (or, for
// copied image files, the thumbnail of the first image): the burned-CD
// window shows it. Main thread only.

#include "print/handlers/TVorlPrintHandler.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

struct tSaveFilePref;

class TCDPrintHandler : public TVorlPrintHandler {
public:
    // File type 1: copies the image file(s) of the canvas's template mode
    // into the staging folder (a preview says "Can not do a preview!") and
    // answers null. Any other type renders the pages as the base does.
    GWorldPtr PrepareForPrint(short imageNumber, bool isPreview) override;
    // Writes the page `doPrintQuantity` times under free names with the
    // item's extension and file type, turned first when the item forces an
    // orientation: the page is written once, and the other names are links
    // to that file (copies where the folder's file system has no links),
    // flushed before they count. Counts the files written and offers the
    // page as the CD picture. 0 when the page was taken (also for file type 1, which wrote
    // in PrepareForPrint); -1 without a page or when not one file could be
    // written, the page then staying the caller's.
    short DoPrint(GWorldPtr page, bool isPreview) override;

private:
    const tSaveFilePref* Item() const;
};

// The CD picture, or null.
GWorldPtr getCDOffscreen();
// Null frees the CD picture and clears it; a picture while there is none
// becomes the CD picture (the CD picture takes it); a picture while there
// is one is freed (the first one stays).
void setCDOffscreen(GWorldPtr picture);

// The name of the CD staging folder: the CD-write preferences' cdVolumeName
// when it is one path component, else "Untitled CD" (the choice logged).
CStr255_AC getCDStagingFolderName();
// Makes or finds the staging folder in the miscellaneous folder and gives it
// in folder-id form (volume, its own id, its name). False (logged) when it
// cannot be had.
bool getCDStagingFolder(FSSpec& folder);
