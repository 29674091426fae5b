// The drag-and-drop page rendered for print: its layout objects drawn in
// list order into a new page at the print resolution, each image object
// with the picture of its node, then the current canvas's mirror, grey and
// sepia applied to the whole page. Also the chroma-key renders at a given
// resolution, a chroma-key template with one image, and the page of a
// nested node file.

#include "dropview/TDropView.h"
#include "dropview/TDropPreviewImage.h"

#include "chromakey/ShellKeyMgr.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "prefs/AppMode.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PreviewPrefs.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cmath>
#include <exception>

namespace {

constexpr char kRenderErrorMessage[] = "Could not complete printing because an error occurred\xC9";
constexpr char kTemplateMissingMessage[] = "Could not find template\xC9";

TLayoutObject* objectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

// A white page of the view's size at `dpi`; null when it cannot be made.
GWorldPtr newPage(const TPrintView& view, short dpi, long* pixels = nullptr)
{
    const long width = std::lround(double(dpi) * view.fWidthInches);
    const long height = std::lround(double(dpi) * view.fHeightInches);
    if (pixels)
        *pixels = width * height;
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return nullptr;
    Rect bounds { 0, 0, short(height), short(width) };
    return myNewGWorld(&bounds);
}

// Command-period or the progress window's pause: alert 1035; true when the
// operator chooses to stop.
bool operatorStops()
{
    const bool paused = gProgressIndicator && (gProgressIndicator->WasPaused() || gProgressIndicator->fCancelled);
    if (!checkForCmdDot(0) && !paused)
        return false;
    if (askToStopInterruptedWork())
        return true;
    if (gProgressIndicator) {
        gProgressIndicator->ResetPause();
        gProgressIndicator->fCancelled = false;
    }
    return false;
}

void showProgressPicture(GWorldPtr page)
{
    if (gProgressIndicator && page)
        gProgressIndicator->SetImage(page);
}

// The canvas the page prints with: the current one, or while a print
// request prints a kind above 0 the printer type's master-list entry for
// the current canvas number.
tNewCanvasSizesVersion14 printingCanvas()
{
    tNewCanvasSizesVersion14 canvas {};
    if (const tNewCanvasSizesVersion14* current = getCurrentCanvas())
        canvas = *current;
    if (gCurrentPrintHandler && gCurrentPrintHandler->WhatIsBeingPrinted() > 0)
        getCanvasFromMasterList(getMyPrinterType(), getCurrentCanvasNumber(), &canvas);
    return canvas;
}

// The current canvas's finishing of a rendered page, in its order: mirror,
// grey, sepia or old-time photo.
void finishPage(GWorldPtr page)
{
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!canvas || !page)
        return;
    if (canvas->isMirror) {
        doMirrorTheImageInGWorld(page);
        showProgressPicture(page);
    }
    if (!canvas->isColorPrint) {
        doGrayScaleTheImageInGWorld(page);
        showProgressPicture(page);
    }
    if (canvas->canvasType == 99 || canvas->canvasType == 98) {
        if (gProgressIndicator)
            gProgressIndicator->SetStatus(CStr255_AC("Converting to SepiaTone\xC9"));
        ConvertOffscreenToSepiaNew(page, getMySepiatonePrefs()->colorAdjustInfo, page, canvas->canvasType);
        showProgressPicture(page);
    }
}

void leavePreviewState()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetPreview(false);
}

// A render that failed with an exception: everything released, the
// operator told.
GWorldPtr abandonRender(GWorldPtr page)
{
    myDisposeGWorld(page, false);
    DisposeCurrentImageGWorldPtr();
    leavePreviewState();
    if (gProgressIndicator)
        gProgressIndicator->Stop();
    DisplayNormalMessage(kRenderErrorMessage);
    return nullptr;
}

} // namespace

float TDropPreviewImage::GetImageScalingFactor() const
{
    // The key manager's scaling, made from the image's pixel size when the
    // node read it; without a known size, the handler's full-size scaling.
    TVORLFileHandler* handler = getCurrentInputHandler();
    CPoint_AC size;
    if (fImage)
        fImage->GetFileSize(size);
    if (size.h == 0 && size.v == 0 && handler)
        handler->GetFileSize(size);
    if (fKeyMgr && fImage && size.h > 0 && GetExtent().Width() > 0)
        return fKeyMgr->GetScalingFactor();
    const short factor = handler ? handler->GetScalingFactor() : short(1);
    return factor > 0 ? float(factor) : 1.0f;
}

tNewCanvasSizesVersion14* TDropView::GetCanvasBeingPrinted() const
{
    return gCurrentPrintHandler ? gCurrentPrintHandler->GetCanvasBeingPrinted() : nullptr;
}

void TDropView::TakePrintTemplateInfo(const templateInfo& info)
{
    fPrintTemplateInfo = std::make_shared<templateInfo>(info);
    fTemplateInfo = fPrintTemplateInfo.get();
}

short TDropView::NextKeyedImageToPrint(const templateInfo& info)
{
    TakePrintTemplateInfo(info);
    if (info.templateMode1 == 3 && fNextCKImage < 1)
        fNextCKImage = 1;
    return GetNextCKImageFile();
}

GWorldPtr TDropView::Draw4Printing(bool forPreview, bool)
{
    short dpi = printingCanvas().templateInfo.dpi;
    if (forPreview) {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetPreview(true);
        const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        dpi = prefs->highResolutionPreview ? prefs->myPreviewDPI : short(72);
    }
    GWorldPtr page = RenderPage(dpi, PageImages::kNodeImages, 0, true);
    // A chroma-key page none of whose places holds its picture would print
    // the bare template: the print fails, and says why.
    const short mode = getAppMode();
    if (page && !forPreview && (mode == 5 || mode == 6) && LastRenderDrewNoPicture()) {
        page = myDisposeGWorld(page, false);
        NSLog("TDropView::Draw4Printing: the chroma-key page drew none of its pictures; nothing printed");
        DisplayNormalMessage(kKeyedPageWithoutPictureMessage);
    }
    return page;
}

GWorldPtr TDropView::Draw4PrintingWithFileToPrint(bool forPreview, bool, short imageNumber)
{
    short dpi = printingCanvas().templateInfo.dpi;
    if (forPreview) {
        if (TVORLFileHandler* handler = getCurrentInputHandler())
            handler->SetPreview(true);
        const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        dpi = prefs->highResolutionPreview ? prefs->myPreviewDPI : short(72);
    }
    return RenderPage(dpi, PageImages::kGivenImage, imageNumber, true);
}

GWorldPtr TDropView::Draw4CKPrinting(short dpi)
{
    return RenderPage(dpi, PageImages::kNodeImages, 0, true);
}

GWorldPtr TDropView::Draw4CKPrintingNew(short dpi)
{
    return RenderPage(dpi, PageImages::kAlwaysCurrent, 0, false);
}

GWorldPtr TDropView::RenderPage(short dpi, PageImages images, short imageNumber, bool cancellable)
{
    GWorldPtr page = nullptr;
    fLastRenderPlaces = fLastRenderPictures = 0;
    try {
        {
            SavedPort savedPort;
            page = newPage(*this, dpi);
            if (page)
                protectAndLockGworld(page);
            CStr255_AC stampFileName;
            const CList_AC* objects = GetObjectList();
            const long count = page && objects ? objects->GetSize() : 0;
            for (long i = 1; i <= count && page; ++i) {
                TLayoutObject* object = objectAt(objects, i);
                if (!object)
                    continue;
                if (cancellable && operatorStops()) {
                    page = myDisposeGWorld(page, false);
                    break;
                }
                const OSType tag = object->GetObjectType();
                if (tag == kNodeViewObjectTag) {
                    auto* node = static_cast<TNodeViewObject*>(object);
                    if (!node->Draw4DragAndDropPrinting(page, dpi, this))
                        page = myDisposeGWorld(page, false);
                    else if (node->fNodeFilled)
                        showProgressPicture(page);
                } else if (tag == kStampObjectTag) {
                    auto* stamp = static_cast<TStampObject*>(object);
                    stamp->SetFileName(stampFileName);
                    stamp->Draw4DragAndDropPrinting(page, dpi);
                } else if (tag == kImageObjectTag) {
                    auto* image = static_cast<TImageObject*>(object);
                    short drawn = 0;
                    switch (images) {
                    case PageImages::kNodeImages: drawn = image->Draw4DragAndDropPrinting(page, dpi, stampFileName); break;
                    case PageImages::kGivenImage:
                        drawn = image->Draw4DragAndDropPrintingWithFileToPrint(page, dpi, stampFileName, imageNumber);
                        break;
                    case PageImages::kAlwaysCurrent:
                        drawn = image->Draw4DragAndDropPrintingAlwaysCurrent(page, dpi, stampFileName);
                        break;
                    }
                    ++fLastRenderPlaces;
                    fLastRenderPictures += drawn == 1;
                    showProgressPicture(page);
                } else if (!object->Draw4Printing(page, dpi, this)) {
                    page = myDisposeGWorld(page, false);
                }
            }
        }
        leavePreviewState();
        showProgressPicture(page);
        finishPage(page);
        DisposeCurrentImageGWorldPtr();
        return page;
    } catch (const std::exception& error) {
        NSLog("TDropView: rendering the page failed: %s", error.what());
        return abandonRender(page);
    } catch (...) {
        NSLog("TDropView: rendering the page failed");
        return abandonRender(page);
    }
}

GWorldPtr TDropView::DrawPreviewForCKWithImage(FSSpec templateFile, short imageNumber, CStr255_AC fileName,
                                               bool readTemplate, bool highResolution)
{
    if (!IsExistingTemplateFile2(&templateFile)) {
        DisplayNormalMessage(kTemplateMissingMessage);
        return nullptr;
    }
    if (readTemplate && ReadObjects(templateFile, false) != kPrintViewTemplateRead)
        return nullptr;
    const short dpi = highResolution ? 300 : 72;
    GWorldPtr page = nullptr;
    try {
        {
            SavedPort savedPort;
            long pixels = 0;
            page = newPage(*this, dpi, &pixels);
            if (!page) {
                NSLog("Failed to allocate %d Bytes in DrawPreviewForCKWithImage to create offscreen", int(pixels));
                return nullptr;
            }
            protectAndLockGworld(page);
            const CList_AC* objects = GetObjectList();
            const long count = objects ? objects->GetSize() : 0;
            for (long i = 1; i <= count && page; ++i) {
                TLayoutObject* object = objectAt(objects, i);
                if (!object)
                    continue;
                const OSType tag = object->GetObjectType();
                if (tag == kStampObjectTag) {
                    auto* stamp = static_cast<TStampObject*>(object);
                    stamp->SetFileName(fileName);
                    stamp->Draw4DragAndDropPrinting(page, dpi);
                } else if (tag == kImageObjectTag) {
                    static_cast<TImageObject*>(object)->Draw4CKPreview(page, imageNumber, dpi);
                    showProgressPicture(page);
                } else if (tag == kFileOverlayObjectTag) {
                    if (dpi == 300)
                        object->Draw4Printing(page, dpi, nullptr);
                    else
                        object->Draw4Preview(page);
                } else if (!object->Draw4Printing(page, dpi, this)) {
                    page = myDisposeGWorld(page, false);
                }
            }
        }
        showProgressPicture(page);
        DisposeCurrentImageGWorldPtr();
        return page;
    } catch (const std::exception& error) {
        NSLog("TDropView: rendering the chroma-key template failed: %s", error.what());
        return abandonRender(page);
    } catch (...) {
        NSLog("TDropView: rendering the chroma-key template failed");
        return abandonRender(page);
    }
}

GWorldPtr TDropView::Draw4DragAndDropPrinting(GWorldPtr page, short dpi, CRect_AC nodeRect, short copyBackground)
{
    SavedPort savedPort;
    GWorldPtr nodePage = newPage(*this, dpi);
    if (!nodePage)
        return nullptr;
    protectAndLockGworld(nodePage);
    if (copyBackground != 0 && page) {
        const CRect_AC whole = myGetPortRect(nodePage);
        myCopyBits(page, nodePage, &nodeRect, &whole, srcCopy, nullptr);
    }
    CStr255_AC stampFileName;
    const CList_AC* objects = GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    for (long i = 1; i <= count; ++i) {
        TLayoutObject* object = objectAt(objects, i);
        if (!object)
            continue;
        const OSType tag = object->GetObjectType();
        if (tag == kImageObjectTag) {
            auto* image = static_cast<TImageObject*>(object);
            const short result = image->Draw4DragAndDropPrinting(nodePage, dpi, stampFileName);
            if (result == -99 || result == -98)
                return myDisposeGWorld(nodePage, false);
            if (result == -97)
                stampFileName = CStr255_AC("No File");
            else if (result != 0)
                stampFileName = CStr255_AC(image->fImageFile.name);
            else
                stampFileName = CStr255_AC();
        } else if (tag == kStampObjectTag) {
            auto* stamp = static_cast<TStampObject*>(object);
            stamp->SetFileName(stampFileName);
            stamp->Draw4DragAndDropPrinting(nodePage, dpi);
        } else if (!object->Draw4Printing(nodePage, dpi, this)) {
            return myDisposeGWorld(nodePage, false);
        }
    }
    return nodePage;
}
