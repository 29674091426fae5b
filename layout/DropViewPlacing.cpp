/*
 * Places image nodes and background colours on the drag-and-drop page and supplies the geometry
 * shared with its texts and graphics. An object's box in inches is rounded to whole coordinates,
 * turned into its node if need be, then scaled and shifted into a frame. Views are made from
 * resources and accepted only if they are of the kind asked for, so callers get a typed view or
 * null. An image node receives its frame first, then its file name, image settings and starting
 * rotation.
 */
#include "layout/DropViewPlacing.h"

#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"

#include "foundation/DateUtilities.h"
#include "imaging/Offscreen.h"
#include "prefs/AppMode.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "framework/View.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Answers null for a null view as well as for a view of another kind, so callers can pass on a
// failed search unchecked.
DropPageForLayout* AsDropPage(TView* view)
{
    return dynamic_cast<DropPageForLayout*>(view);
}

// Does nothing unless a preview window is open, the mode is one of the three tested, and its page
// holds at least one file overlay.
void UpdatePreviewPageRelativeGraphics()
{
    TWindow* preview = FindWindowWithIdentifier(MakeOSType("prev"));
    if (!preview)
        return;
    const short mode = getAppMode();
    if (mode != 3 && mode != 5 && mode != 6)
        return;
    DropPageForLayout* page = AsDropPage(preview->FindSubView(MakeOSType("view")));
    if (page && page->GetNumberOfCertainObject(kFileOverlayObjectTag) > 0)
        page->UpdateRelativeGraphics();
}

TView* CreateDropSubView(TView* page, short resource)
{
    if (!page)
        return nullptr;
    // An exception from the resource is logged and turned into null, so one view that fails does
    // not stop the rest of the page.
    try {
        TView* view = DoCreateViews(nullptr, page, resource);
        if (view)
            view->Locate(0, 0, false);
        return view;
    } catch (const CMacException_AC& e) {
        NSLog("The drop page's view %d cannot be made: %s", resource, e.what());
        return nullptr;
    }
}

CRect_AC ScaleDropRect(CRect_AC r, float scale)
{
    // Each edge is cut to a whole coordinate by itself, so boxes that share an edge still share it
    // after scaling. Edges 10 and 21 at 0.5 become 5 and 10.
    return CRect_AC(TruncatedPageCoordinate(r.left * scale), TruncatedPageCoordinate(r.top * scale),
                    TruncatedPageCoordinate(r.right * scale), TruncatedPageCoordinate(r.bottom * scale));
}

// ---- The objects' placements ----------------------------------------------------------------

namespace {

// The nearest drawing coordinate, halves away from zero.
short nearestCoordinate(double v)
{
    // Rounding first leaves no fraction for the truncation to drop: 36.72 becomes 37, not 36.
    return TruncatedPageCoordinate(std::round(v));
}

// The object's box at `resolution` dots per inch, each edge the nearest.
CRect_AC nearestBox(const TLayoutObject& o, double resolution)
{
    const double r = resolution;
    // The right and bottom edges are rounded from the sums, not from a rounded width or height. An
    // x of 0.51 with width 1 at 72 dots gives 36.72 and 108.72, so the edges are 37 and 109.
    return CRect_AC(nearestCoordinate(o.fX * r), nearestCoordinate(o.fY * r), nearestCoordinate((o.fX + o.fWidth) * r),
                    nearestCoordinate((o.fY + o.fHeight) * r));
}

float pageFactor(TView* page)
{
    DropPageForLayout* dropPage = AsDropPage(page);
    // A page of another kind counts as unscaled.
    return dropPage ? dropPage->GetFactor() : 1.0f;
}

CRect_AC placedFrame(CRect_AC box, CPoint_AC offset, float scale)
{
    return PlacedDropFrame(box, offset, scale);
}

// A sub-view made from `resource` inside `page` that takes on `Face`; a
// view of another kind is taken out again, freed and logged.
template <class Face>
Face* createDropFace(TView* page, short resource)
{
    TView* view = CreateDropSubView(page, resource);
    auto* face = dynamic_cast<Face*>(view);
    if (view && !face) {
        NSLog("The drop page's view %d is not of the kind its object places", resource);
        // The view must leave its parent before it is freed, or the page would keep a pointer to a
        // freed view.
        if (TView* super = view->GetSuperView())
            super->RemoveSubView(view);
        view->Free();
    }
    return face;
}

} // namespace

CRect_AC NearestDropBox(const TLayoutObject& object)
{
    return nearestBox(object, 72.0);
}

CRect_AC PlacedDropFrame(CRect_AC box, CPoint_AC offset, float scale)
{
    CRect_AC frame = ScaleDropRect(box, scale);
    // The offset is scaled and cut apart from the box. A left edge of 5 and an offset of 5 at 0.5
    // give 2 + 2 = 4, although their sum would scale to 5.
    frame.Offset(TruncatedPageCoordinate(offset.h * scale), TruncatedPageCoordinate(offset.v * scale));
    return frame;
}

DropOverlayForLayout* CreateDropOverlay(TView* page, short resource)
{
    return createDropFace<DropOverlayForLayout>(page, resource);
}

bool TImageObject::Draw4DragAndDrop(TView* dropView, short resolution, CPoint_AC offset, short rotationConstant,
                                    bool specA, bool specB, const unsigned char* nodeFileName, CPoint_AC nodeSize,
                                    short specC, short specD)
{
    CRect_AC box = nearestBox(*this, resolution);
    // The name is a Pascal string, so a first byte of 0 means it is empty and the image stands
    // directly on the page.
    const bool inNode = nodeFileName && nodeFileName[0] != 0;
    if (inNode && (rotationConstant == 1 || rotationConstant == 2 || rotationConstant == 4))
        box = getNewRectInNodeWithRotation(box, nodeSize, rotationConstant);

    fOwnerView = AsDropPage(dropView);
    fNode = createDropFace<DropNodeForLayout>(dropView, kDropNodeViewResource);
    // On failure fNode is left null and no node settings are passed on.
    if (!fNode)
        return false;
    TView* view = fNode->GetNodeView();
    // Nodes stand at the page's scale, as its overlays and texts do.
    view->SetFrame(CLongRect_AC(placedFrame(box, offset, pageFactor(dropView))), true);

    fNode->SetResizeMode(fResizeMode);
    const CStr31_AC name(inNode ? nodeFileName : nullptr);
    std::memcpy(fNodeFileName, name.Data(), sizeof(fNodeFileName));
    fNode->SetNodeFileName(name);
    fNode->SetDropImageSpecs(specA, specB, specC, specD);
    fNode->SetImageSize(fImageSize);
    fNode->SetDoComposite(fDoComposite);
    fNode->SetImageWidthAndHeight(fWidth, fHeight);
    fNode->SetBorderSpecs(fBorderOn, fBorderWidth, fBorderColor);
    fNode->SetDoOtherAngle(fUseAnyAngle, fAngle, fAngleDirection, false);
    fNode->EnableAngleView(fUseAnyAngle != 0);

    const short turn = constantToDegrees(rotationConstant);
    // The rotation comes from the file: a value that is no angle counts as 0.
    const long whole = std::isfinite(fImageRotation) && std::fabs(fImageRotation) < 1e6f ? long(fImageRotation) : 0;
    // The turn stored with the image and the node's turn are added and wrapped at 360: 270 and 180
    // make 90.
    const short start = degreesToConstant(short((whole + turn) % 360));
    float degrees = 0;
    switch (start) {
    case 2: degrees = 90; break;
    case 1: degrees = 270; break;
    case 4: degrees = 180; break;
    default: break;
    }
    // fImageRotation now holds the combined turn, while fStartRotation is set below to the node's
    // share. An image turned by 90 in a node turned by 90 ends with 180 and 90.
    fStartRotation = fImageRotation = degrees;
    if (degrees != 0)
        fNode->SetRotationStartValue(degrees);
    // The node's own turn, which the printing subtracts from the node's rotation.
    fStartRotation = turn;
    return true;
}

bool TImageObject::PlaceInDropView(const DropPlacement& placement)
{
    return Draw4DragAndDrop(placement.page, placement.resolution, placement.offset, placement.rotation,
                            placement.isColor, placement.isMirror, placement.nodeName, placement.nodeSize,
                            placement.markedImageNumber, placement.conversionType);
}

// Draws the background into its own offscreen and shows it in a view at the object's frame. The
// two flags for colour and mirroring are not used.
bool TBackColorObject::Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotation,
                                        CPoint_AC nodeSize, bool, bool)
{
    CRect_AC rect = nearestBox(*this, 72.0);
    if (rotation != kDropNotRotated)
        rect = getNewRectInNodeWithRotation(rect, nodeSize, rotation);
    rect = placedFrame(rect, offset, scale);

    Rect bounds { 0, 0, short(rect.Height()), short(rect.Width()) };
    // A frame that scaling has shrunk to nothing is refused before any memory is taken.
    if (rect.IsEmpty())
        return false;
    GWorldPtr offscreen = myNewGWorld(&bounds);
    if (!offscreen)
        return false;
    protectTheGworld(offscreen);
    // The offscreen has its own origin, so the background is drawn from (0, 0) and only the view
    // carries the position on the page.
    DrawBackground(CRect_AC(0, 0, short(rect.Width()), short(rect.Height())), offscreen);

    auto* overlay = createDropFace<DropOverlayForLayout>(dropView, kDropTextViewResource);
    if (!overlay) {
        // No view took the offscreen over, so it is freed before leaving.
        myDisposeGWorld(offscreen, true);
        return false;
    }
    TView* view = overlay->GetOverlayView();
    view->SetFrame(CLongRect_AC(rect), true);
    overlay->SetOffscreen(offscreen, kOverlayStretchMode);
    view->ForceRedraw();
    view->Update();
    return true;
}

bool TBackColorObject::PlaceInDropView(const DropPlacement& placement)
{
    return Draw4DragAndDrop(placement.page, placement.scale, placement.offset, placement.rotation, placement.nodeSize,
                            placement.isColor, placement.isMirror);
}

// Gives default settings, so the caller's structure is always filled; a null pointer is ignored.
void DropNodeForLayout::GetColorSettings(myImageColorAdjustInfo* settings) const
{
    if (settings)
        *settings = myImageColorAdjustInfo();
}

// Resets four entries, so a caller that does not pass null must provide room for four.
void DropNodeForLayout::GetJunkMaskData(tJunkMaskStructure* out) const
{
    if (out)
        for (int i = 0; i < 4; ++i)
            out[i] = tJunkMaskStructure();
}
