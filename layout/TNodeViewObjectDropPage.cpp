// The node on the drag-and-drop page: its node file read into a page of its
// own, whose objects stand on the real page at the node's place, turned,
// greyed, mirrored and toned as the node says; the node prints that page.

#include "layout/TNodeViewObject.h"

#include "layout/DropViewPlacing.h"
#include "layout/TImageObject.h"

#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "framework/View.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <algorithm>

namespace {

// Each edge is truncated on its own from the sum in inches. With fX and fWidth both 1.01 at 72
// dpi, left is 72 and right is 145, a width of 73 where the width alone would give 72.
CRect_AC pageRectAtResolution(const TLayoutObject& object, short resolution)
{
    const double r = resolution;
    return CRect_AC(TruncatedPageCoordinate(r * object.fX), TruncatedPageCoordinate(r * object.fY),
                    TruncatedPageCoordinate(r * (double(object.fX) + object.fWidth)),
                    TruncatedPageCoordinate(r * (double(object.fY) + object.fHeight)));
}

bool contains(const std::vector<TView*>& views, const TView* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

} // namespace

// Releases the node's own page and forgets what it placed. With removePlacedViews false the placed
// views stay on the real page, and the node can no longer remove them. Calling it again is
// harmless, as the fields are cleared.
void TNodeViewObject::FreeNodeDropView(bool removePlacedViews)
{
    if (removePlacedViews && fNodeTargetPage) {
        // Only views the page still holds: it may have let some go itself.
        const std::vector<TView*> current = fNodeTargetPage->GetSubViews();
        for (TView* view : fNodePlacedViews)
            if (contains(current, view)) {
                // Taken off the page before being freed, so the page is not left holding a dead
                // view.
                fNodeTargetPage->RemoveSubView(view);
                view->Free();
            }
    }
    fNodePlacedViews.clear();
    fNodeTargetPage = nullptr;
    if (fNodeDropView) {
        TView* page = fNodeDropView;
        // Cleared before Free, so the field does not point to a page that is being destroyed.
        fNodeDropView = nullptr;
        page->Free();
    }
}

// Reports true whatever NodeFile2DragAndDropView returns, so callers cannot learn from it whether
// anything was placed.
bool TNodeViewObject::Draw4DragAndDrop(short resolution, TView* dropView)
{
    const CPoint_AC topLeft(TruncatedPageCoordinate(double(resolution) * fX),
                            TruncatedPageCoordinate(double(resolution) * fY));
    NodeFile2DragAndDropView(fNodeFile, dropView, topLeft);
    return true;
}

bool TNodeViewObject::PlaceInDropView(const DropPlacement& placement)
{
    return Draw4DragAndDrop(72, placement.page);
}

short TNodeViewObject::NodeFile2DragAndDropView(FSSpec nodeFile, TView* dropView, CPoint_AC topLeft)
{
    // One page a node: the one before goes, and what it placed with it.
    FreeNodeDropView(true);
    // A null page therefore just clears what the node had placed before.
    if (!dropView)
        return 0;
    TView* view = nullptr;
    try {
        view = DoCreateViews(nullptr, nullptr, kDropNodePageResource);
    } catch (const CMacException_AC& e) {
        NSLog("The node's drop page cannot be made: %s", e.what());
        return 0;
    }
    // Until fNodeDropView is set nothing owns the new view, so a view of the wrong kind has to be
    // freed here.
    DropPageForLayout* page = AsDropPage(view);
    if (!page) {
        if (view)
            view->Free();
        return 0;
    }
    // Recorded before the file is checked and read: if either fails, the page still belongs to the
    // node and FreeNodeDropView disposes of it.
    fNodeDropView = view;
    if (!getValidNodeFileSpec(&nodeFile))
        return 0;
    fNodeFile = nodeFile;
    if (!page->ReadNodeFile(nodeFile))
        return 0;

    // 1 stands for neither tone, and old-time goes before sepia.
    short tone = fOldTime ? kOldTimePhotoMode : fSepia ? kSepiaMode : 1;
    if (const short choice = nodePopupColourChoice()) {
        // The popup's choice is written into the node itself, so it outlasts this call.
        fColour = choice != 2;
        if (choice == 3)
            tone = kSepiaMode;
        else if (choice == 4)
            tone = kOldTimePhotoMode;
    }
    // A copy taken before the page places its objects; the difference afterwards is what belongs
    // to this node. With A and B before and A, B, C and D after, C and D are recorded for
    // FreeNodeDropView.
    const std::vector<TView*> before = dropView->GetSubViews();
    const short result = page->Draw4DragAndDrop(dropView, topLeft, fRotation, fColour, fMirror, fNodeFile.name,
                                                fMarkIndex, tone);
    fNodeTargetPage = dropView;
    for (TView* placed : dropView->GetSubViews())
        if (!contains(before, placed))
            fNodePlacedViews.push_back(placed);
    return result;
}

void TNodeViewObject::ResetEditText()
{
    // The corner is worked out at 72 dpi, the resolution PlaceInDropView places with.
    if (DropPageForLayout* page = AsDropPage(fNodeDropView))
        page->ResetEditText(CPoint_AC(TruncatedPageCoordinate(72.0 * fX), TruncatedPageCoordinate(72.0 * fY)));
}

// Answers for the first image object only, even when its value is -1 and a later one has an image.
// Also -1 when there is no page or no image object. CList_AC counts from 1.
short TNodeViewObject::GetNextImageFile() const
{
    DropPageForLayout* page = AsDropPage(fNodeDropView);
    const CList_AC* objects = page ? page->GetPageObjects() : nullptr;
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (object->GetObjectType() == kImageObjectTag)
            return static_cast<TImageObject*>(object)->GetImageToPrint();
    }
    return -1;
}

bool TNodeViewObject::Draw4DragAndDropPrinting(OpaqueGrafPtr* port, short resolution, TView*)
{
    const CRect_AC target = pageRectAtResolution(*this, resolution);
    SavedPort saved;
    // Assumed filled until an image object reports -1. One empty image object out of several is
    // enough to keep the whole node off the paper, while a page without image objects counts as
    // filled.
    fNodeFilled = true;
    DropPageForLayout* page = AsDropPage(fNodeDropView);
    const CList_AC* objects = page ? page->GetPageObjects() : nullptr;
    for (long i = 1; objects && i <= objects->GetSize(); ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (object->GetObjectType() == kImageObjectTag && static_cast<TImageObject*>(object)->GetImageToPrint() == -1)
            fNodeFilled = false;
    }
    // A node nothing was dropped into stays empty on the printed page.
    if (!fNodeFilled)
        return true;
    // Null when the node has no drop page, which is reported as a failure, unlike the unfilled
    // node above.
    GWorldPtr picture = NodeFile2DragAndDropViewPrint(port, resolution);
    if (!picture)
        return false;
    protectAndLockGworld(picture);
    // TreatAndCopy disposes of the picture, so nothing is released here.
    return TreatAndCopy(picture, port, target, false);
}

GWorldPtr TNodeViewObject::NodeFile2DragAndDropViewPrint(OpaqueGrafPtr* port, short resolution)
{
    DropPageForLayout* page = AsDropPage(fNodeDropView);
    if (!page)
        return nullptr;
    return page->Draw4DragAndDropPrinting(port, resolution, pageRectAtResolution(*this, resolution), fTransparent);
}
