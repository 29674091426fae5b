/*
 * Puts one file-wide table of function pointers between the print code and the drag-and-drop page.
 * The table starts with null entries until setDropPagePrintServices fills it, and the wrappers
 * test their entry, and the page or view they are given, before they forward. When one is missing
 * they answer false or null or do nothing, except WriteDropPageObjects, which throws.
 * FreshDropPage ties a template page made through the table to the life of one object.
 */
#include "print/DropPageServices.h"

#include "base/MacException_AC.h"
#include "system/Log.h"

namespace {

DropPagePrintServices gDropPageServices;

} // namespace

void setDropPagePrintServices(const DropPagePrintServices& services)
{
    // The whole table is replaced, so an entry left null in `services` takes away what was
    // registered before.
    gDropPageServices = services;
}

const DropPagePrintServices& getDropPagePrintServices()
{
    return gDropPageServices;
}

TDropView* AsDropPageForPrinting(TView* view)
{
    return view && gDropPageServices.asDropPage ? gDropPageServices.asDropPage(view) : nullptr;
}

bool CreateDropPageJob(TDropView* page, bool jobFileFlag)
{
    if (!page || !gDropPageServices.createJobFile) {
        NSLog("CreateDropPageJob: the drag-and-drop page cannot write jobs in this program");
        return false;
    }
    return gDropPageServices.createJobFile(page, jobFileFlag);
}

GWorldPtr RenderDropPage(TDropView* page, bool preview, bool saveToFile)
{
    if (!page || !gDropPageServices.draw4Printing) {
        NSLog("RenderDropPage: the drag-and-drop page cannot be rendered in this program");
        return nullptr;
    }
    return gDropPageServices.draw4Printing(page, preview, saveToFile);
}

bool DropPageShowsImage(TDropView* page)
{
    return page && gDropPageServices.showsImage && gDropPageServices.showsImage(page);
}

void ResetDropPagePrintState(TDropView* page)
{
    if (page && gDropPageServices.resetPrintState)
        gDropPageServices.resetPrintState(page);
}

void ClearDropPage(TDropView* page, bool forgetFirstFill)
{
    if (page && gDropPageServices.clearPage)
        gDropPageServices.clearPage(page, forgetFirstFill);
}

TPrintView* DropPageAsPrintView(TDropView* page)
{
    return page && gDropPageServices.asPrintView ? gDropPageServices.asPrintView(page) : nullptr;
}

GWorldPtr RenderDropPageWithImage(TDropView* page, bool preview, bool saveToFile, short imageNumber)
{
    if (!page || !gDropPageServices.draw4PrintingWithImage) {
        NSLog("RenderDropPageWithImage: the drag-and-drop page cannot be rendered in this program");
        return nullptr;
    }
    return gDropPageServices.draw4PrintingWithImage(page, preview, saveToFile, imageNumber);
}

bool GetDropImageNodeRects(TView* node, DropImageNodeRects* rects)
{
    return node && rects && gDropPageServices.imageNodeRects && gDropPageServices.imageNodeRects(node, rects);
}

short WriteDropPageObjects(TDropView* page, CStream_AC* stream, short imageNumber, bool everyPlace)
{
    // The return value is an image number and has no room for a failure, so a missing page or
    // writer throws before the stream is touched.
    if (!page || !gDropPageServices.writeViewObjects)
        throw CMacException_AC(paramErr, "the drag-and-drop page's objects cannot be written");
    return gDropPageServices.writeViewObjects(page, stream, imageNumber, everyPlace);
}

FreshDropPage::FreshDropPage(FSSpec templateFile, bool withProgress)
{
    // freePage is demanded before the page is made, since the destructor could not give it back
    // otherwise.
    if (gDropPageServices.newTemplatePage && gDropPageServices.freePage)
        fPage = gDropPageServices.newTemplatePage(templateFile, withProgress);
    else
        NSLog("FreshDropPage: the drag-and-drop page cannot be made in this program");
}

FreshDropPage::~FreshDropPage()
{
    // The table is read again here, so freePage must stay registered until the last FreshDropPage
    // is gone.
    if (fPage)
        gDropPageServices.freePage(fPage);
}
