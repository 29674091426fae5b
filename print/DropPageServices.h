#pragma once
// What the print request and the preview window ask of the drag-and-drop
// page (TDropView). The page lives in a layer above the print pipeline and
// registers these functions itself (ConnectDropPagePrinting); an entry
// that is not registered answers as for a page that cannot print: no job,
// no picture, no image.
//
// Main thread only.

#include "files/Files.h"
#include "graphics/QDTypes.h"

class CStream_AC;
class TDropView;
class TPrintView;
class TView;

// What a processor job tells of the image node of a keyed page.
struct DropImageNodeRects {
    Rect source {};      // the part of the picture shown, in preview-image pixels
    Rect destination {}; // the part of the node the picture covers, in node pixels
    Rect extent {};      // the node's own extent: (0, 0, width, height)
};

struct DropPagePrintServices {
    // The view as a drag-and-drop page, else null.
    TDropView* (*asDropPage)(TView* view) { nullptr };
    // Writes the page as a background job and starts the spooler; false
    // when no job was handed over (the operator was told why).
    bool (*createJobFile)(TDropView* page, bool jobFileFlag) { nullptr };
    // The page rendered for print, at the preview resolution with
    // `preview`: a new offscreen the caller owns; null for none.
    GWorldPtr (*draw4Printing)(TDropView* page, bool preview, bool saveToFile) { nullptr };
    // True when an image node of the page holds an image.
    bool (*showsImage)(TDropView* page) { nullptr };
    // The page's two one-up print counters back to their start (the next
    // marked image 1, none used), as after every print.
    void (*resetPrintState)(TDropView* page) { nullptr };
    // After a print: every node emptied without asking, the page keeping
    // its place; with `forgetFirstFill` the first image dropped next goes
    // to every node again.
    void (*clearPage)(TDropView* page, bool forgetFirstFill) { nullptr };
    // The page rendered as Draw4Printing does, every image object drawing
    // image `imageNumber`.
    GWorldPtr (*draw4PrintingWithImage)(TDropView* page, bool preview, bool saveToFile, short imageNumber) {
        nullptr };
    // The page's objects as a job carries them (the count, then the
    // records): with `everyPlace` every image place gets `imageNumber`,
    // else the places take their images from `imageNumber` on. The last
    // image number; throws when an image could not go with the job.
    short (*writeViewObjects)(TDropView* page, CStream_AC* stream, short imageNumber, bool everyPlace) { nullptr };
    // A fresh page (view resource 1308) holding the chroma-key template
    // `templateFile`: built over the page's whole extent under the progress
    // window, or over 100 x 100 without it. The caller frees it with
    // freePage; null when it cannot be made.
    TDropView* (*newTemplatePage)(FSSpec templateFile, bool withProgress) { nullptr };
    void (*freePage)(TDropView* page) { nullptr };
    // The page as the print view it is.
    TPrintView* (*asPrintView)(TDropView* page) { nullptr };
    // The rectangles of `node`, an image node ('pict') of a page, as last
    // drawn; false when the view is no image node.
    bool (*imageNodeRects)(TView* node, DropImageNodeRects* rects) { nullptr };
};

void setDropPagePrintServices(const DropPagePrintServices& services);
const DropPagePrintServices& getDropPagePrintServices();

// The calls through the registered functions (the fallbacks above when
// none is registered).
TDropView* AsDropPageForPrinting(TView* view);
bool CreateDropPageJob(TDropView* page, bool jobFileFlag);
GWorldPtr RenderDropPage(TDropView* page, bool preview, bool saveToFile);
bool DropPageShowsImage(TDropView* page);
void ResetDropPagePrintState(TDropView* page);
void ClearDropPage(TDropView* page, bool forgetFirstFill);
TPrintView* DropPageAsPrintView(TDropView* page);
GWorldPtr RenderDropPageWithImage(TDropView* page, bool preview, bool saveToFile, short imageNumber);
// False (the rectangles untouched) when `node` is no image node or the
// entry is not registered.
bool GetDropImageNodeRects(TView* node, DropImageNodeRects* rects);
// Throws (CMacException_AC) when no page or no writer is registered.
short WriteDropPageObjects(TDropView* page, CStream_AC* stream, short imageNumber, bool everyPlace);

// A fresh page of a template that frees itself with its owner.
class FreshDropPage {
public:
    FreshDropPage(FSSpec templateFile, bool withProgress);
    ~FreshDropPage();
    FreshDropPage(const FreshDropPage&) = delete;
    FreshDropPage& operator=(const FreshDropPage&) = delete;
    TDropView* Get() const { return fPage; }

private:
    TDropView* fPage { nullptr };
};
