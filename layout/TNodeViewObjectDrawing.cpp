// The node's drawing: the editor, the preview and the printed page.

#include "layout/TNodeViewObject.h"

#include "layout/TScalableView.h"

#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"

#include "base/CStr255_AC.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// QuickDraw's transparent mode: pixels of the background colour (white)
// leave the destination.
constexpr short kTransparentMode = 36;

// The node files being rendered on the current call chain: a node file
// that (directly or through others) holds a node of itself draws nothing
// inside itself.
std::vector<std::string> gNodesBeingRendered;

// The match is on the name NodeFileName gives, not on the whole FSSpec. The list covers the entire
// chain, so a node in file A that holds file B, which holds A again, is caught at the second A.
// Each hit also writes a log line.
bool isBeingRendered(const FSSpec& nodeFile)
{
    const std::string name = NodeFileName(nodeFile);
    if (std::find(gNodesBeingRendered.begin(), gNodesBeingRendered.end(), name) == gNodesBeingRendered.end())
        return false;
    NSLog("node file %s holds a node of itself; not drawn inside itself", CStr255_AC(nodeFile.name).ToUtf8().c_str());
    return true;
}

// Scope guard for the list above. The destructor drops the last entry, whichever it is, so guards
// have to end in the reverse order of their making, as locals do. Copying is deleted because a
// copy's destructor would pop an entry belonging to an outer rendering.
class RenderingNode {
public:
    explicit RenderingNode(const FSSpec& nodeFile) { gNodesBeingRendered.push_back(NodeFileName(nodeFile)); }
    ~RenderingNode() { gNodesBeingRendered.pop_back(); }
    RenderingNode(const RenderingNode&) = delete;
    RenderingNode& operator=(const RenderingNode&) = delete;
};

// The object's rectangle at `resolution`, each product truncated.
CRect_AC pageRectAt(const TLayoutObject& object, short resolution)
{
    const double r = resolution;
    // Right and bottom are truncated from the sum, not from the width or height alone, so objects
    // that share an edge in inches share it in pixels. With fX 0.33 and fWidth 0.33 at 72 dpi,
    // left is 23 (23.76) and right is 47 (47.52): 24 pixels, where the width alone would truncate
    // to 23.
    return CRect_AC(TruncatedPageCoordinate(r * object.fX), TruncatedPageCoordinate(r * object.fY),
                    TruncatedPageCoordinate(r * (double(object.fX) + object.fWidth)),
                    TruncatedPageCoordinate(r * (double(object.fY) + object.fHeight)));
}

// A node read into a page and drawn at 72 dpi.
bool renderPreviewPage(FSSpec nodeFile, NodePagePreview& page)
{
    if (isBeingRendered(nodeFile) || !getValidNodeFileSpec(&nodeFile))
        return false;
    if (!nodePageServices().renderPreview)
        return false;
    // Entered only after the checks, so a refused file never appears in the list; it leaves the
    // list on return.
    RenderingNode rendering(nodeFile);
    return nodePageServices().renderPreview(nodeFile, page) && page.picture;
}

} // namespace

// Unlike renderPreviewPage, this changes the node: it keeps the file and takes over the page's
// size. A failed rendering returns null and leaves size and bounds as they were, though fNodeFile
// may already be replaced.
GWorldPtr TNodeViewObject::NodeFile2PreviewOffscreen(FSSpec nodeFile)
{
    if (isBeingRendered(nodeFile) || !getValidNodeFileSpec(&nodeFile))
        return nullptr;
    // Stored after getValidNodeFileSpec has had the spec by address, so the node keeps whatever
    // that call left in it.
    fNodeFile = nodeFile;
    if (!nodePageServices().renderPreview)
        return nullptr;
    NodePagePreview page;
    {
        RenderingNode rendering(nodeFile);
        if (!nodePageServices().renderPreview(nodeFile, page) || !page.picture)
            return nullptr;
    }
    fWidth = page.widthInches;
    fHeight = page.heightInches;
    // Bounds hold points shifted left by 16 bits, while fWidth and fHeight are in inches. The
    // top-left corner stays put: a page 144 points wide puts right at left + 9437184.
    fBounds.right = fBounds.left + (page.widthPoints << 16);
    fBounds.bottom = fBounds.top + (page.heightPoints << 16);
    return page.picture;
}

// The print counterpart leaves the node's size alone and passes its rectangle and transparency to
// the renderer instead.
GWorldPtr TNodeViewObject::NodeFile2PrintOffscreen(FSSpec nodeFile, short resolution, short imageNumber,
                                                   OpaqueGrafPtr* port)
{
    if (isBeingRendered(nodeFile) || !getValidNodeFileSpec(&nodeFile))
        return nullptr;
    fNodeFile = nodeFile;
    if (!nodePageServices().renderPrint)
        return nullptr;
    // Lives until the return expression has been evaluated, so nested nodes met during the
    // rendering see this file in the list.
    RenderingNode rendering(nodeFile);
    return nodePageServices().renderPrint(nodeFile, resolution, imageNumber, port, pageRectAt(*this, resolution),
                                          fTransparent != 0);
}

void TNodeViewObject::DrawContent(TScalableView* view)
{
    // The first drawing renders the preview, which gives the node the node
    // page's size (turned with the node): the box is taken after it, and
    // the view focused after the node page has been drawn.
    if (!fNodePreview) {
        const CLongRect_AC before = fBounds;
        // A failure leaves fNodePreview null, so the next drawing tries again.
        fNodePreview = NodeFile2PreviewOffscreen(fNodeFile);
        if (fNodePreview) {
            protectTheGworld(fNodePreview);
            if (fRotation != kNodeUpright)
                RotateNodeView();
        }
        // A new size may reach beyond the area being drawn: the next update
        // draws the node whole.
        if (fBounds != before)
            Invalidate(view);
    }
    CLongRect_AC r = fBounds;
    view->Real2ViewRect(r);
    const CRect_AC box = view->ViewToQD(r);
    view->Focus();
    const short mode = fTransparent ? kTransparentMode : short(srcCopy);
    // Each rotation has its own ready-made picture; both quarter turns share fRotatedPreview.
    GWorldPtr picture = fRotation == kNodeUpright ? fNodePreview
        : fRotation == kNodeHalfTurn              ? fFlippedPreview
                                                  : fRotatedPreview;
    // A rotation value outside the four known ones would otherwise fall through to
    // fRotatedPreview. It shows no picture, but the mark index below is still drawn.
    if (fRotation != kNodeUpright && fRotation != kNodeHalfTurn && fRotation != kNodeQuarterTurnLeft
        && fRotation != kNodeQuarterTurnRight)
        picture = nullptr;
    if (picture)
        copyGWorldToScreenNoResize(picture, myGetPortRect(picture), box, mode);
    if (fMarkIndex != 0) {
        const std::string digits = std::to_string(fMarkIndex);
        // A Pascal string: length byte first, then the digits. A 16-bit index needs at most six
        // characters, as in -32768, so seven of the eight bytes are used.
        unsigned char text[8] = { UInt8(digits.size()) };
        std::copy(digits.begin(), digits.end(), text + 1);
        const short size = short(12 * view->GetScalingFactor());
        TextFont(3);
        TextSize(size);
        const short centreH = short((box.left + box.right) / 2), centreV = short((box.top + box.bottom) / 2);
        // MoveTo sets the baseline, so the text is lowered to look centred: at size 12 it lies
        // 12/2 - 12/6 = 4 pixels below the middle of the box.
        MoveTo(short(centreH - StringWidth(text) / 2), short(centreV + size / 2 - size / 6));
        DrawString(text);
    }
}

// Renders the node page afresh instead of using fNodePreview, because TreatAndCopy alters and
// disposes of the picture it gets.
void TNodeViewObject::Draw4Preview(OpaqueGrafPtr* port)
{
    const CRect_AC target = pageRectAt(*this, 72);
    SavedPort saved;
    NodePagePreview page;
    if (!renderPreviewPage(fNodeFile, page))
        return;
    TreatAndCopy(page.picture, port, target, true);
}

bool TNodeViewObject::Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* page)
{
    // A node inside its own node file: drawn nothing there, the page goes on.
    if (isBeingRendered(fNodeFile))
        return true;
    const CRect_AC target = pageRectAt(*this, resolution);
    SavedPort saved;
    const NodePageServices& services = nodePageServices();
    const short imageNumber = services.nodeImage ? services.nodeImage(page, fMarkIndex) : 0;
    GWorldPtr picture = getCurrentNodeGWorldPtr(fNodeFile, imageNumber, resolution);
    if (!picture) {
        picture = NodeFile2PrintOffscreen(fNodeFile, resolution, imageNumber, port);
        // A duplicate is stored, since the picture itself is treated and disposed of by
        // TreatAndCopy. If the duplicate cannot be made, nothing is stored and printing goes on.
        if (picture && services.fillMode && services.fillMode(page) == 1)
            if (GWorldPtr copy = myDuplicateGWorld(picture))
                setCurrentNodeGWorldPtr(copy, fNodeFile, imageNumber, resolution);
    }
    if (!picture)
        return false;
    return TreatAndCopy(picture, port, target, false);
}

// Takes over `picture`: it is changed in place and disposed of before returning, so callers must
// not use it afterwards.
bool TNodeViewObject::TreatAndCopy(GWorldPtr picture, OpaqueGrafPtr* port, CRect_AC target, bool preview)
{
    bool result = true;
    if (fRotation == kNodeQuarterTurnLeft || fRotation == kNodeQuarterTurnRight) {
        const CRect_AC bounds = myGetPortRect(picture);
        // Rect lists top, left, bottom, right, so the sides are exchanged here: a picture 300 wide
        // and 200 high gets a world 200 wide and 300 high.
        Rect turnedBounds { 0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top) };
        GWorldPtr turned = preview ? myNewPreviewGWorld(&turnedBounds) : myNewGWorld(&turnedBounds);
        if (!turned) {
            result = false;
        } else {
            protectTheGworld(turned);
            if (rotateImage90Degrees(fRotation, picture, turned)) {
                myDisposeGWorld(picture, false);
                picture = turned;
                // The target keeps its corner and takes the turned picture's size, so the copy is
                // not scaled.
                target.right = short(target.left + turnedBounds.right);
                target.bottom = short(target.top + turnedBounds.bottom);
            } else {
                myDisposeGWorld(turned, false);
            }
        }
    } else if (fRotation == kNodeHalfTurn) {
        rotateImage180Degrees(picture);
    }
    // Mirroring comes after the turn; for a quarter turn the opposite order would give a different
    // picture.
    if (fMirror)
        doMirrorTheImageInGWorld(picture);

    bool grey = false;
    short tone = 0;
    // A choice other than 0 overrides the node's own colour settings: 2 is grey, 3 sepia, 4
    // old-time, and any other value neither.
    if (const short choice = nodePopupColourChoice()) {
        grey = choice == 2;
        tone = choice == 3 ? kSepiaMode : choice == 4 ? kOldTimePhotoMode : 0;
    } else {
        // Old-time wins when both tones are set. Grey and tone can combine: a sepia node without
        // colour is greyed first, then toned.
        grey = !fColour;
        tone = fOldTime ? kOldTimePhotoMode : fSepia ? kSepiaMode : 0;
    }
    if (grey)
        doGrayScaleTheImageInGWorld(picture);
    if (tone)
        ConvertOffscreenToSepiaNew(picture, getMySepiatonePrefs()->colorAdjustInfo, picture, tone);

    // Read again here because `picture` may now be the turned world, with other sides.
    const CRect_AC source = myGetPortRect(picture);
    myCopyBits(picture, port, &source, &target, srcCopy, nullptr);
    myDisposeGWorld(picture, false);
    return result;
}
