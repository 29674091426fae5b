// The renderers of the print view: every object of the template draws
// itself, in list order, into one 32-bit page of round(resolution x inches)
// pixels each way. Effects on the whole page (sepia, grey, mirroring) are
// the callers'.

#include "print/view/PrintViewRendering.h"

#include "foundation/PortHelpers.h"
#include "print/view/TPrintView.h"
#include "print/TGeneralPrintHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/TemplateOrientation.h"
#include "layout/TAttributeObject.h"
#include "print/DropPageServices.h"
#include "print/PreviewWindowForPrinting.h"
#include "prefs/AppMode.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "files/Files.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cmath>
#include <memory>

namespace {

constexpr short kTemplateMessagesID = 4600;
constexpr short kTemplateNotFoundMessage = 3;

// Outputs that save each page as one picture: floppy or flash, print to
// file, CD and the print-to-file sets.
bool isOneUpOutput(short printerType)
{
    // Draw4Printing tries the drop view's page first for these types only. Both ranges include
    // their ends, so 25 and 28 count, and 29 does not.
    return printerType == 4 || printerType == 17 || printerType == 22 || (printerType >= 25 && printerType <= 28)
        || (printerType >= 49 && printerType <= 52);
}

// The list counts from 1. The cast is unchecked, so the list must hold nothing but layout objects
// or null, and the drawing loops skip a null.
TLayoutObject* objectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// A white protected page of the view's size at `resolution`; null when the
// size cannot be held or the world cannot be made.
GWorldPtr newPage(const TPrintView& view, short resolution)
{
    // A page of 4 x 6 inches at 300 dpi becomes 1200 x 1800 pixels. The upper limit is what the
    // short coordinates of a Rect can hold, about 109 inches at 300 dpi; beyond it the casts below
    // would wrap.
    const long width = std::lround(double(resolution) * view.fWidthInches);
    const long height = std::lround(double(resolution) * view.fHeightInches);
    if (width < 1 || height < 1 || width > 32767 || height > 32767) {
        NSLog("TPrintView: a page of %ld x %ld pixels cannot be made", width, height);
        return nullptr;
    }
    // A Rect runs top, left, bottom, right, so the height comes before the width.
    Rect bounds { 0, 0, short(height), short(width) };
    GWorldPtr page = myNewGWorld(&bounds);
    if (page)
        protectAndLockGworld(page);
    return page;
}

// The operator's Escape or Command-period, or a cancel of the progress
// window: true when the operator chooses to stop.
bool operatorStops()
{
    const bool requested = checkForCmdDot(0) || (gProgressIndicator && gProgressIndicator->fCancelled);
    if (!requested)
        return false;
    if (askToStopInterruptedWork())
        return true;
    // The operator chose to go on. The flag has to be cleared, or the same cancel would bring the
    // question up again at the next object.
    if (gProgressIndicator)
        gProgressIndicator->fCancelled = false;
    return false;
}

// The page at 72 dpi: file overlays draw their thumbnails, and group photos
// too for a template's thumbnail; every other object its preview.
GWorldPtr drawPreviewPage(TPrintView& view, bool templateThumbnail)
{
    SavedPort savedPort;
    // One pixel per point: a page of 4 x 6 inches becomes 288 x 432 pixels.
    GWorldPtr page = newPage(view, 72);
    if (!page)
        return nullptr;
    const CList_AC* objects = view.GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    for (long i = 1; i <= count; ++i) {
        TLayoutObject* object = objectAt(objects, i);
        if (!object)
            continue;
        // The object type tag is what makes the static_casts here valid, so each tag must stay
        // paired with its class.
        if (object->GetObjectType() == kFileOverlayObjectTag)
            static_cast<TFileOverlayObject*>(object)->Draw4Thumbnail(page);
        else if (templateThumbnail && object->GetObjectType() == kGroupPhotoObjectTag)
            static_cast<TGroupPhotoObject*>(object)->Draw4Thumbnail(page);
        else
            object->Draw4Preview(page);
    }
    return page;
}

} // namespace

// Starts the page at `imageNumber`, lets the drop view's page stand in where it applies, and
// otherwise draws the objects in list order over the optional background. Null means that nothing
// is to be printed: the world could not be made, the operator stopped, an object failed, or a
// one-up or chroma-key page had nothing to give. A partly drawn page is disposed of before null is
// returned.
GWorldPtr TPrintView::Draw4Printing(short resolution, short imageNumber, templateInfo* info, GWorldPtr background,
                                    CRect_AC backgroundRect, bool useBackground)
{
    // Both sequences start at the same image: the ordinary image places draw on the first,
    // CreateNewOneUpView on the second.
    fNextImage = imageNumber;
    fNextCKImage = imageNumber;
    fTemplateInfo = info;

    if (isOneUpOutput(getMyPrinterType())) {
        // The drop view's page, or nothing when it could not be made: the
        // canvas is not printed in its place.
        bool taken = false;
        // A null page with `taken` still false means the drop view does not apply, and the canvas
        // is drawn as usual below.
        GWorldPtr page = CreateNewOneUpView(&taken);
        if (page || taken)
            return page;
    }

    SavedPort savedPort;
    GWorldPtr page = newPage(*this, resolution);
    if (!page)
        return nullptr;
    Rect pageRect {};
    GetPortBounds(page, &pageRect);
    // Goes down before any object, so that the template's objects lie on top of it.
    if (background && useBackground)
        myCopyBits(background, page, &backgroundRect, &pageRect, srcCopy, nullptr);

    TVORLFileHandler* handler = getCurrentInputHandler();
    // False only while the preview window is in key mode and no N-up order window is open; the
    // input handler's current file is then left alone.
    const bool updateCurrentFile = !(isPreviewWindowInKeyMode() && !FindWindowWithIdentifier(kNUpOrderWindowID));
    short lastImage = 99;
    long placesFilled = 0; // image places given a picture on this page
    const CList_AC* objects = GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    for (long i = 1; i <= count; ++i) {
        TLayoutObject* object = objectAt(objects, i);
        if (!object)
            continue;
        // Asked once per object, so a long page can be stopped between two objects but not in the
        // middle of one.
        if (operatorStops()) {
            myDisposeGWorld(page, false);
            return nullptr;
        }
        const OSType tag = object->GetObjectType();
        // A start image of -1 leaves the nodes out. They are skipped before the progress step, so
        // they do not count there either.
        if (tag == kNodeViewObjectTag && fNextImage == -1)
            continue;
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        if (tag == kImageObjectTag) {
            // A number below 1 means there is no further image. What follows depends on the page:
            // in key mode with no place filled yet the print is called off, otherwise drawing ends
            // here.
            const short n = GetNextImageFile();
            if (n < 1 && placesFilled == 0 && isPreviewWindowInKeyMode()) {
                // The chroma-key page shows no picture: its print would be
                // the bare template.
                myDisposeGWorld(page, false);
                NSLog("TPrintView::Draw4Printing: the chroma-key page shows no picture; nothing printed");
                DisplayNormalMessage(kKeyedPageWithoutPictureMessage);
                return nullptr;
            }
            // With 3 images left for 4 places, the fourth place ends the loop, and the objects
            // after it in the list are not drawn either.
            if (n < 1)
                break; // images used up: the page as far as drawn
            lastImage = n;
            ++placesFilled;
            if (updateCurrentFile && handler) {
                handler->SetCurrentFile(n);
                if (gProgressIndicator)
                    gProgressIndicator->SetFileName(handler->GetFileName());
            }
        }
        // Set again before each object, not just at image places: an overlay that follows the
        // place of image 3 is drawn with file 3 current, even if drawing something in between
        // changed it.
        if (updateCurrentFile && handler && lastImage >= 1 && lastImage <= handler->GetNumberOfFiles())
            handler->SetCurrentFile(lastImage);

        // The preview drawing reports no result here, so `drawn` starts out true and only the
        // print route can fail the page.
        bool drawn = true;
        if (tag == kFileOverlayObjectTag && handler && handler->IsPrintPreview())
            object->Draw4Preview(page);
        else
            drawn = object->Draw4Printing(page, resolution, this);
        if (!drawn) {
            myDisposeGWorld(page, false);
            return nullptr;
        }
        // Shows the page as it grows: after every node, but after an image place only when
        // template information was passed.
        if (gProgressIndicator && (tag == kNodeViewObjectTag || (tag == kImageObjectTag && info)))
            gProgressIndicator->SetImage(page);
    }
    if (fTemplateInfo)
        DisposeCurrentImageGWorldPtr();
    return page;
}

// Answers in two parts. If `taken` is left alone, this page is not a case for the drop view; if it
// is set to true, the result is final even when null. It is never set to false here, so the caller
// must start it at false.
GWorldPtr TPrintView::CreateNewOneUpView(bool* taken)
{
    // Only a chroma-key page whose attribute asks for the template to be
    // saved as it is shown.
    TView* shownView = getKeyModeDropView();
    TDropView* shown = AsDropPageForPrinting(shownView);
    const TPrintView* shownPage = DropPageAsPrintView(shown);
    const auto* attribute = shownPage ? static_cast<const TAttributeObject*>(shownPage->AttributeObjectExists()) : nullptr;
    if (!attribute || !attribute->fSaveCKTemplateAsIs)
        return nullptr;
    if (fImagesUsed == 0)
        fImagesUsed = 1;
    TVORLFileHandler* handler = getCurrentInputHandler();
    const bool preview = handler && handler->IsPrintPreview();
    // In this mode the shown page is rendered as it stands, without an image number and without
    // taking an image from the sequence.
    if (fTemplateInfo && fTemplateInfo->templateMode1 == 1) {
        if (taken)
            *taken = true;
        return RenderDropPage(shown, preview, false);
    }

    const short n = GetNextCKImageFile();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // No usable image leaves `taken` unset, so Draw4Printing goes on to draw the canvas.
    if (!list || n < 1 || n > list->GetSize())
        return nullptr;
    if (taken)
        *taken = true;
    // The template's other version suits the image: its page prints, and
    // goes with it.
    if (const std::unique_ptr<FreshDropPage> other = SwapViewsIfNecessary(list->GetImage(n), n))
        return RenderDropPageWithImage(other->Get(), preview, false, n);
    return RenderDropPageWithImage(shown, preview, false, n);
}

// Null means the shown page is to be used: the preference is off, no other template was found, or
// its page could not be built. Otherwise the caller owns the new page and must keep it until the
// rendering is done.
std::unique_ptr<FreshDropPage> TPrintView::SwapViewsIfNecessary(TImageFileObject* image, short)
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (!image || !window || !getMyNewOneUpPrefs()->autoRotateCKTemplate)
        return nullptr;
    // A copy, because the search below writes the file it finds into it; the window's own template
    // stays as it was.
    FSSpec templateFile = window->GetTemplateSpec();
    if (!FindTemplateForOrientation(&templateFile, image->GetOrientation(), true))
        return nullptr;
    auto page = std::make_unique<FreshDropPage>(templateFile, false);
    if (!page->Get())
        return nullptr;
    return page;
}

// The plain variant for a single image: no background, drop view, progress or stop question.
// Images and transparent overlays use their simple drawing, everything else its normal print
// drawing, and one failure gives up the whole page.
GWorldPtr TPrintView::SimpleDraw4Printing(short resolution, short imageNumber)
{
    fNextImage = imageNumber;
    fNextCKImage = imageNumber;
    SavedPort savedPort;
    GWorldPtr page = newPage(*this, resolution);
    if (!page)
        return nullptr;
    TVORLFileHandler* handler = getCurrentInputHandler();
    const CList_AC* objects = GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    for (long i = 1; i <= count; ++i) {
        TLayoutObject* object = objectAt(objects, i);
        if (!object)
            continue;
        bool drawn = false;
        if (object->GetObjectType() == kImageObjectTag) {
            // Each image place gets the same file, where Draw4Printing moves on to the next one.
            if (handler)
                handler->SetCurrentFile(imageNumber);
            drawn = static_cast<TImageObject*>(object)->SimpleDraw4Printing(page, resolution, this);
        } else if (object->GetObjectType() == kTransparentOverlayObjectTag) {
            drawn = static_cast<TTransparentOverlayObject*>(object)->SimpleDraw4Printing(page, resolution, this);
        } else {
            drawn = object->Draw4Printing(page, resolution, this);
        }
        if (!drawn) {
            myDisposeGWorld(page, false);
            return nullptr;
        }
    }
    return page;
}

GWorldPtr TPrintView::Draw4Preview()
{
    return drawPreviewPage(*this, false);
}

GWorldPtr TPrintView::DrawViewForThumbNail(FSSpec templateFile)
{
    // Two lookups are tried in turn. The first gets a pointer to `found` and may change it, so the
    // second starts again from the caller's file.
    FSSpec found = templateFile;
    if (!IsExistingTemplateFile2(&found)) {
        found = templateFile;
        if (!IsExistingTemplateFile(&found)) {
            DisplayNormalMessage(kTemplateMessagesID, kTemplateNotFoundMessage);
            return nullptr;
        }
    }
    SavedPort savedPort;
    ReadObjects(found, true);
    return drawPreviewPage(*this, true);
}

namespace {

// A canvas request, current for the length of a call; the request that was
// current before is current again afterwards, whatever way the call ends.
class CanvasRequestScope {
public:
    CanvasRequestScope()
        : fPrevious(gCurrentPrintHandler)
        , fRequest(std::make_unique<TGeneralPrintHandler>())
    {
        fRequest->PrintWhat(cPrint_Canvas, false, false);
    }
    ~CanvasRequestScope()
    {
        // The order matters: the request clears the global pointer as it goes, so restoring the
        // earlier one first would lose it again.
        fRequest.reset(); // unpublishes itself
        gCurrentPrintHandler = fPrevious;
    }
    // A copy would restore the earlier request a second time, possibly after that request is gone.
    CanvasRequestScope(const CanvasRequestScope&) = delete;
    CanvasRequestScope& operator=(const CanvasRequestScope&) = delete;

private:
    // Must stay declared before fRequest. Members are initialised in this order, and the earlier
    // request has to be saved before the new one takes its place in the global.
    TGeneralPrintHandler* fPrevious;
    std::unique_ptr<TGeneralPrintHandler> fRequest;
};

} // namespace

// Renders one image of the current file list into the layout that fits its orientation. The caller
// gets the page; null means a bad image number, a layout file that was not found, or a failed read
// or drawing.
GWorldPtr CreateOffscreenFromTemplateFile(short imageNumber, short resolution)
{
    CocoaContext context;
    // Declared ahead of the view so that the request stays current while the template is read,
    // drawn and deleted. The early returns put the previous request back too.
    CanvasRequestScope request;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || imageNumber < 1 || imageNumber > list->GetSize())
        return nullptr;
    const bool landscape = list->GetImage(imageNumber)->GetOrientation() == 1;
    // Pascal strings: the first byte is the length, 0x16 = 22 and 0x15 = 21 characters, and must
    // change with the name. The leading colon makes the path relative to the folder passed to
    // FSMakeFSSpec.
    const unsigned char* path
        = landscape ? reinterpret_cast<const unsigned char*>("\x16:Santa:LandscapeLayout")
                    : reinterpret_cast<const unsigned char*>("\x15:Santa:PortraitLayout");
    FSSpec templateFile {};
    if (FSMakeFSSpec(gTemplateFSSpec2.vRefNum, gTemplateFSSpec2.parID, path, &templateFile) != noErr) {
        NSLog("Could not find Santa layout file");
        return nullptr;
    }
    auto* view = static_cast<TPrintView*>(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    if (!view)
        return nullptr;
    GWorldPtr page = nullptr;
    if (view->ReadObjects(templateFile, false) == kPrintViewTemplateRead)
        page = view->SimpleDraw4Printing(resolution, imageNumber);
    // The page is a bitmap of its own and outlives the view; after a failed read it is still null.
    delete view;
    return page;
}
