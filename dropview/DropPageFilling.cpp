// Filling the drag-and-drop page: pages of all or of the marked images of
// the sitting, paging, reset and clear, the list of images in use, and the
// captured images that follow the camera (point-and-shoot).
//
// How the two paging rules meet on an all-images canvas while images are
// marked: the page fill then ends with the marked fill, so what the page
// shows is the marked images. Paging follows what is shown: on such a canvas
// LoadNextPage tests against the number of marked images (one page on), and
// LoadPreviousPage sets the marked start for the page it goes back to, as on
// a marked-images canvas.

#include "dropview/TDropView.h"

#include "dropview/TDropPreviewImage.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/AppMode.h"
#include "prefs/PreviewPrefs.h"
#include "preview/CKTemplatesFromFileNames.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CLongintList_AC.h"
#include "base/CStr255_AC.h"
#include "framework/Window.h"
#include "system/SysBeep.h"

#include <algorithm>

namespace {

constexpr short kProgressWindowID = 9003;
constexpr short kStopFillingAlert = 1036;
constexpr short kResetPageAlert = 1003;
// Sent by the background printing of a marked page: the page steps back.
constexpr long kMarkedPagePrinted = 1350;
constexpr IDType kPreviewWindowID = MakeOSType("prev");

constexpr char kLoadingPageTitle[] = "Loading Page\xC9";        // "Loading Page…" in MacRoman
constexpr char kFinishingTitle[] = "Finishing\xC9";             // "Finishing…"
constexpr char kClearingTitle[] = "Clearing Template\xC9";      // "Clearing Template…"
constexpr char kNeedsMarksMessage[] = "This canvas requires images to be marked\xC9";

// Command-period down and the operator answers alert 1036 with "stop".
bool StopFillingAsked()
{
    return checkForCmdDot(0) && myMacAppAlert(kStopFillingAlert, nullptr) == 1;
}

// Loads `image` into `node`; false when the node holds no pixels afterwards.
bool Load(TDropPreviewImage* node, TImageFileObject* image)
{
    node->LoadImage(image, false);
    return node->GetPreviewOffscreen() != nullptr;
}

} // namespace

std::vector<TDropPreviewImage*> TDropView::Nodes() const
{
    std::vector<TDropPreviewImage*> nodes;
    for (TView* view : GetSubViews())
        if (!IsOverlayOrTextView(view))
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view))
                nodes.push_back(node);
    return nodes;
}

// ---- One page ----------------------------------------------------------------------------------

void TDropView::LoadPage(short page)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!list || !canvas)
        return;
    const short canvasMode = canvas->templateInfo.templateMode1;
    const bool repeat = canvas->templateInfo.repeatFiles != 0;
    const long nodeCount = GetNumberNodes();
    const long imageCount = list->GetSize();
    const short markedCount = handler->GetNumberOfMarkedImages();
    TMyProgressIndicator* progress = getAppMode() == 3 ? gProgressIndicator : nullptr;

    if (progress) {
        long maximum = nodeCount;
        if (canvasMode == 3 && imageCount < maximum && !repeat)
            maximum = imageCount;
        if (canvasMode == 2 && markedCount < maximum && !repeat)
            maximum = markedCount;
        progress->Start(maximum, kProgressWindowID, CStr255_AC(kLoadingPageTitle), 0);
    }

    // A copy: loading a node may not change the walk.
    const std::vector<TView*> views = GetSubViews();
    bool stopped = false;

    if (canvasMode == 3) {
        long i = long(page - 1) * nodeCount + 1;
        for (TView* view : views) {
            auto* node = IsOverlayOrTextView(view) ? nullptr : dynamic_cast<TDropPreviewImage*>(view);
            if (node) {
                // Past the last image: the page ends, or starts again at the first.
                auto inRange = [&] {
                    if (i <= imageCount)
                        return true;
                    i = 1;
                    return repeat && imageCount > 0;
                };
                if (!inRange())
                    break;
                // One group photo is skipped, not a run of them.
                if (list->GetImage(i)->IsStaticImage()) {
                    ++i;
                    if (!inRange())
                        break;
                }
                if (!Load(node, list->GetImage(i))) {
                    stopped = true;
                    break;
                }
                ++i;
                if (progress)
                    progress->Continue(1);
            }
            if (StopFillingAsked()) {
                stopped = true;
                break;
            }
        }
    }

    if (!stopped && (canvasMode == 2 || markedCount > 0)) {
        if (markedCount == 0) {
            SysBeep(1);
            if (progress)
                progress->Stop();
            DisplayNormalMessage(kNeedsMarksMessage);
            return;
        }
        const short numberedKinds = GetNumberOfDifferentMarkedImageNumberNodes();
        for (TView* view : views) {
            auto* node = IsOverlayOrTextView(view) ? nullptr : dynamic_cast<TDropPreviewImage*>(view);
            if (node) {
                short index = -1;
                if (const short m = node->GetMarkedImageNumber(); m != 0) {
                    const long k = m + long(numberedKinds) * (page - 1);
                    if (k <= markedCount)
                        index = handler->GetMarkedImageNumber(short(k));
                } else {
                    index = handler->FindNextMarkedFile(fNextMarkedFile);
                    if (index < 1 && repeat) {
                        fNextMarkedFile = 1;
                        index = handler->FindNextMarkedFile(fNextMarkedFile);
                    }
                }
                if (index >= 1) {
                    if (!Load(node, list->GetImage(index)))
                        break;
                    fNextMarkedFile = short(index + 1);
                }
                if (progress)
                    progress->Continue(1);
            }
            if (StopFillingAsked())
                break;
        }
    }

    if (getAppMode() == 3 && !getMyPreviewPrefs()->specialFastDrawOption)
        ResetEditText(CPoint_AC(0, 0));
    if (progress) {
        progress->SetTitle(CStr255_AC(kFinishingTitle));
        progress->Stop();
    }
}

// ---- Paging ------------------------------------------------------------------------------------

void TDropView::FillAsDefault()
{
    fCurrentPage = 1;
    fNextMarkedFile = 1;
    LoadPage(1);
    fFirstDragDone = 1;
}

void TDropView::LoadNextPage()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!handler || !handler->GetFileList() || !canvas)
        return;
    const short canvasMode = canvas->templateInfo.templateMode1;
    const short markedCount = handler->GetNumberOfMarkedImages();
    long available = 0;
    if (canvasMode == 3 && markedCount == 0)
        available = handler->GetFileList()->GetSize();
    else if (canvasMode == 2 || markedCount > 0)
        available = markedCount;
    else
        return; // a drag-and-drop canvas without marks
    if (available > long(GetNumberNodes()) * fCurrentPage) {
        ClearTemplate();
        ++fCurrentPage;
        LoadPage(fCurrentPage);
    } else {
        SysBeep(1);
    }
}

void TDropView::LoadPreviousPage()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    if (!handler || !canvas)
        return;
    const short canvasMode = canvas->templateInfo.templateMode1;
    if (canvasMode != 2 && canvasMode != 3)
        return;
    if (fCurrentPage <= 1) {
        SysBeep(1);
        return;
    }
    ClearTemplate();
    --fCurrentPage;
    if (canvasMode == 2 || handler->GetNumberOfMarkedImages() > 0) {
        // The marked fill starts at the list index of the page's first
        // marked image (the handler answers its number among the marked).
        const short first = handler->FindFirstMarkedFileForPage(GetNumberNodes(), fCurrentPage);
        const short index = first > 0 ? handler->GetMarkedImageNumber(first) : -1;
        fNextMarkedFile = index > 0 ? index : 1;
    }
    LoadPage(fCurrentPage);
}

void TDropView::SetPageOfImage(long imageNumber)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    const tNewCanvasSizesVersion14* canvas = getCurrentCanvas();
    // The marked fill counts its pages among the marked images, which the
    // place in the list does not tell.
    if (!handler || !canvas || canvas->templateInfo.templateMode1 != 3 || handler->GetNumberOfMarkedImages() > 0)
        return;
    const long nodes = GetNumberNodes();
    if (imageNumber < 1 || nodes < 1)
        return;
    fCurrentPage = short((imageNumber - 1) / nodes + 1);
}

// ---- Reset and clear ---------------------------------------------------------------------------

void TDropView::ResetTemplate()
{
    if (myMacAppAlert(kResetPageAlert, nullptr) != 1)
        return;
    for (TDropPreviewImage* node : Nodes())
        node->ResetView();
    fFirstDragDone = 0;
    fCurrentPage = 0;
    fNextMarkedFile = 1;
    fAutoFillNode = nullptr;
}

void TDropView::ClearTemplate()
{
    TMyProgressIndicator* progress = gProgressIndicator;
    if (progress)
        progress->Start(-1, kProgressWindowID, CStr255_AC(kClearingTitle), 0);
    for (TDropPreviewImage* node : Nodes()) {
        node->ResetView();
        if (progress)
            progress->Continue(0);
    }
    if (progress)
        progress->Stop();
    ForceRedraw();
    Update();
}

// ---- Images in use -----------------------------------------------------------------------------

CLongintList_AC* TDropView::GetCurrentImagesUsed() const
{
    auto* images = new CLongintList_AC;
    for (TView* view : GetSubViews())
        if (view->GetIdentifier() == kDropNodeViewID)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage())
                if (const short number = node->GetImageToPrint(); number > 0)
                    images->Insert(number);
    return images;
}

void TDropView::SetCurrentImagesUsed(const CLongintList_AC* images)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!images || images->GetSize() == 0 || !list)
        return;
    long n = 0;
    for (TView* view : GetSubViews()) {
        if (view->GetIdentifier() != kDropNodeViewID)
            continue;
        auto* node = dynamic_cast<TDropPreviewImage*>(view);
        if (!node)
            continue;
        if (++n > images->GetSize())
            return;
        const long number = images->At(n);
        if (number < 1 || number > list->GetSize())
            return;
        node->PreviewImage(list->GetImage(number), true);
    }
}

// ---- Following the camera ----------------------------------------------------------------------

void TDropView::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                         CDependencySpace_AC* dependencySpace)
{
    if (changeCode == kImageInserted) {
        // Only captured images are placed, and none while a fill shows its progress.
        if ((gProgressIndicator && gProgressIndicator->IsVisible()) || fLastChange != kNewCaptureArrived)
            return;
        TWindow* window = GetWindow();
        if (window && window->GetIdentifier() == kPreviewWindowID && getMyPreviewPrefs()->enablePointAndShoot) {
            auto* image = static_cast<TImageFileObject*>(changeData);
            // A capture that brought its own template has been shown on it.
            if (loadNewTemplateIfNecessary(image, false))
                return;
            PlaceCapturedImage(image);
        }
        fLastChange = changeCode;
        return;
    }
    if (changeCode == kMarkedPagePrinted && changeData == this) {
        if (fCurrentPage > 0)
            --fCurrentPage;
        fLastChange = changeCode;
        return;
    }
    TPrintView::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
    fLastChange = changeCode;
}

void TDropView::PlaceCapturedImage(TImageFileObject* image)
{
    const std::vector<TDropPreviewImage*> nodes = Nodes();
    // The last selected node; else the node after the one that took the last capture.
    std::size_t position = 0;
    bool selected = false;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->IsSelected()) {
            position = i;
            selected = true;
        }
    if (!selected && fAutoFillNode) {
        const auto last = std::find(nodes.begin(), nodes.end(), fAutoFillNode);
        position = last == nodes.end() ? 0 : std::size_t(last - nodes.begin()) + 1;
    }

    const bool findEmpty = getMyPreviewPrefs()->findNextEmptyBox != 0;
    int wraps = 0;
    TDropPreviewImage* box = nullptr;
    while (!nodes.empty()) {
        if (position >= nodes.size()) {
            position = 0;
            ++wraps;
        }
        TDropPreviewImage* node = nodes[position];
        if (!findEmpty || !node->GetPreviewOffscreen() || wraps >= 2) {
            box = node;
            break;
        }
        ++position;
    }
    if (box)
        fAutoFillNode = box;

    if (box && wraps < 2) {
        TVORLFileHandler* handler = getCurrentInputHandler();
        TWindow* window = GetWindow();
        if (image && window && window->IsShown() && handler && handler->IsStartSitting())
            box->PreviewImage(image, true);
        return;
    }
    // Every box filled, or a page without nodes: the image stays in the list only.
    SysBeep(1);
    SysBeep(1);
}
