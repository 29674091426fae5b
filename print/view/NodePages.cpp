/*
 * Turns a node file into a print view of its own, renders it or hands out its objects, and bundles
 * these functions with a few page queries into the table of services PrintNodePageServices
 * returns. Each service that takes a node file goes through readNodePage and deletes the view
 * before it returns, so only the bitmap or the copied sizes outlive the call. The image services
 * instead work on the caller's page and the marked images of the current input handler.
 */
#include "print/view/NodePages.h"

#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "print/view/TPrintView.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TVORLFileHandler.h"

#include "foundation/CurrentInputHandler.h"

#include "framework/ViewResources.h"
#include "system/Log.h"

#include <memory>

namespace {

struct ViewDeleter {
    void operator()(TView* view) const { delete view; }
};
using PageOwner = std::unique_ptr<TView, ViewDeleter>;

// A new page holding the node file's objects; null when it could not be
// made or read.
PageOwner readNodePage(const FSSpec& nodeFile, TPrintView*& page)
{
    // `owner` holds the view and `page` only points into it, so `page` is valid just as long as
    // the caller keeps the returned owner. Each early return deletes the view.
    PageOwner owner(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    page = dynamic_cast<TPrintView*>(owner.get());
    if (!page) {
        NSLog("node page: view resource %d makes no print view", kPrintViewResourceID);
        return nullptr;
    }
    if (page->ReadObjects(nodeFile, true) != kPrintViewTemplateRead)
        return nullptr;
    return owner;
}

bool renderPreview(const FSSpec& nodeFile, NodePagePreview& out)
{
    TPrintView* page = nullptr;
    PageOwner owner = readNodePage(nodeFile, page);
    if (!owner)
        return false;
    const CLongPoint_AC size = page->GetSize();
    out.widthInches = page->fWidthInches;
    out.heightInches = page->fHeightInches;
    out.widthPoints = size.h;
    out.heightPoints = size.v;
    // The sizes are already filled in when the drawing fails, so a caller has to go by the return
    // value.
    out.picture = page->Draw4Preview();
    return out.picture != nullptr;
}

GWorldPtr renderPrint(const FSSpec& nodeFile, short resolution, short imageNumber, GWorldPtr background,
                      CRect_AC rect, bool useBackground)
{
    TPrintView* page = nullptr;
    PageOwner owner = readNodePage(nodeFile, page);
    if (!owner)
        return nullptr;
    // No template information: every image place of the node takes this image.
    return page->Draw4Printing(resolution, imageNumber, nullptr, background, rect, useBackground);
}

bool readObjects(const FSSpec& nodeFile, const std::function<void(CList_AC*)>& use)
{
    TPrintView* page = nullptr;
    PageOwner owner = readNodePage(nodeFile, page);
    if (!owner)
        return false;
    // The view goes away when this function returns, so `use` must be done with the list and its
    // objects by then.
    use(page->GetObjectList());
    return true;
}

short fillMode(TPrintView* page)
{
    return page && page->fTemplateInfo ? page->fTemplateInfo->templateMode1 : 0;
}

short nodeImage(TPrintView* page, short markIndex)
{
    if (!page)
        return 0;
    // Asked for before the mark is looked at, so the page's sequence of images is consulted for
    // marked nodes too, even though their answer comes from NodeMarkedImage.
    const short next = page->GetNextImageFile();
    if (fillMode(page) != 2 || markIndex < 1)
        return next;
    return NodeMarkedImage(*page, markIndex);
}

bool printRequestRunning()
{
    return gCurrentPrintHandler != nullptr;
}

} // namespace

short NodeMarkedImage(const TPrintView& page, short markIndex)
{
    // With 4 image places per page, mark 2 on page 3 gives 4 x 2 + 2 = 10, the tenth marked image.
    // The sum is made in long and narrowed to short only after the range check.
    const long k = long(page.SpecialCountImageObjects()) * (page.fPageNumber - 1) + markIndex;
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || k < 1 || k > handler->GetNumberOfMarkedImages())
        return 0;
    return handler->GetMarkedImageNumber(short(k));
}

NodePageServices PrintNodePageServices()
{
    NodePageServices services;
    services.renderPreview = renderPreview;
    services.renderPrint = renderPrint;
    services.readObjects = readObjects;
    services.nodeImage = nodeImage;
    services.fillMode = fillMode;
    services.printRequestRunning = printRequestRunning;
    services.oneUpMode = isNewOneUpMode;
    return services;
}
