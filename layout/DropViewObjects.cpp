// The texts and graphics of a template on the drag-and-drop page: each
// renders itself into a text or overlay view of the page, turned, greyed,
// mirrored and toned as the node it stands in.

#include "layout/DropViewPlacing.h"

#include "layout/OverlayFiles.h"
#include "layout/PredefinedStrings.h"
#include "layout/TBaseTextObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TTransparentOverlayObject.h"

#include "foundation/DateUtilities.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"

#include "framework/View.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <cmath>

namespace {

// Constants 1 and 2 stand for 270 and 90 degrees and swap width and height; 4 is the half turn,
// which keeps them.
bool isQuarterTurn(short rotation)
{
    return rotation == 1 || rotation == 2;
}

// The box (points) moved into a node turned by `rotation`.
CRect_AC boxInNode(CRect_AC box, short rotation, CPoint_AC nodeSize)
{
    return rotation == kDropNotRotated ? box : getNewRectInNodeWithRotation(box, nodeSize, rotation);
}

// Answers null for a frame scaled down to nothing, so callers must test the result before they
// draw.
GWorldPtr newDropWorld(short width, short height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // A Rect lists top, left, bottom, right, which is why height comes before width.
    Rect bounds { 0, 0, height, width };
    return myNewGWorld(&bounds);
}

// Every image node of `page`, at any depth, builds its pixels again.
void prepareImageNodesAgain(TView* page)
{
    if (!page)
        return;
    // The loop walks a copy of the list, so it stays valid even if a node changes the page's own
    // list while it prepares.
    const std::vector<TView*> views = page->GetSubViews();
    for (TView* view : views) {
        if (view->GetIdentifier() == kDropImageNodeID)
            if (auto* node = dynamic_cast<DropNodeForLayout*>(view))
                node->PrepareAgain();
        // Descends into each view, image nodes included, so nested nodes are reached too.
        prepareImageNodesAgain(view);
    }
}

// The quarter or half turn of a node applied to `world` (a quarter turn
// answers a new world and disposes `world`).
GWorldPtr turnWithNode(GWorldPtr world, short rotation)
{
    // Callers must go on with the returned pointer, since the one they passed in may be gone. The
    // half turn works in place and answers the same world.
    if (isQuarterTurn(rotation))
        return rotateGWorld90Degrees(rotation, world);
    if (rotation == 4)
        rotateImage180Degrees(world);
    return world;
}

bool isTone(short mode)
{
    return mode == kSepiaMode || mode == kOldTimePhotoMode;
}

void tone(GWorldPtr world, short mode)
{
    // Source and destination are the same world, so the pixels are converted in place.
    ConvertOffscreenToSepiaNew(world, getMySepiatonePrefs()->colorAdjustInfo, world, mode);
}

// An overlay view made in `dropView` at `frame`, showing `object`.
DropOverlayForLayout* newOverlayView(TView* dropView, CRect_AC frame, TLayoutObject* object)
{
    DropOverlayForLayout* overlay = CreateDropOverlay(dropView, kDropOverlayViewResource);
    if (!overlay)
        return nullptr;
    overlay->GetOverlayView()->SetFrame(CLongRect_AC(frame), true);
    overlay->SetOverlayObject(object);
    return overlay;
}

} // namespace

// ---- Texts ------------------------------------------------------------------------------------

void TBaseTextObject::Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotation,
                                       CPoint_AC nodeSize, bool inColour, bool mirror, short extraRotation)
{
    if (!dropView)
        return;
    // The settings are kept only while the object has no view yet. ResetText draws again from
    // these fields; the offset is not among them, so it is passed in anew.
    if (!fOverlayView) {
        fDropView = dropView;
        fDropScale = scale;
        fDropRotation = rotation;
        fDropNodeSize = nodeSize;
        fDropInColour = inColour;
        fDropMirror = mirror;
        fDropExtraRotation = extraRotation;
    }
    // The box turns with the node alone, whereas the words inside it also turn by the text's own
    // rotation.
    const CRect_AC box = boxInNode(NearestDropBox(*this), rotation, nodeSize);
    // The two turns are added in degrees, because the constants themselves cannot be summed: 270
    // and 180 make 450, which wraps to 90.
    const short turn = degreesToConstant(short((constantToDegrees(rotation) + constantToDegrees(extraRotation)) % 360));
    const CRect_AC frame = PlacedDropFrame(box, offset, scale);
    const short width = short(frame.right - frame.left);
    const short height = short(frame.bottom - frame.top);

    GWorldPtr image = newDropWorld(width, height);
    // An empty frame ends the drawing here, before the view is touched.
    if (!image)
        return;
    {
        SavedPort saved;
        SetGWorld(image, nullptr);
        const Rect whole { 0, 0, height, width };
        EraseRect(&whole);
    }
    const CStr255_AC text = GetStringToDrawForPreview();
    // A code is drawn straight into the final image. If that fails the content is set as plain
    // text, and only plain text goes through the turning, greying and mirroring below.
    bool drawnAsCode = false;
    if (fCodeType == kQRCodeCode)
        drawnAsCode = PrintTextAsQRCodeWithRect(text, image, 72, CRect_AC(0, 0, width, height));
    else if (fCodeType == kBarcodeCode)
        drawnAsCode = PrintTextAsBarcodeWithRect(text, image, 72, CRect_AC(0, 0, width, height));

    if (!drawnAsCode) {
        // For a quarter turn the text is first set in a world with the sides swapped: a frame 50
        // wide and 200 high gets one 200 wide and 50 high, so the lines break at the text's real
        // width.
        GWorldPtr upright = isQuarterTurn(turn) ? newDropWorld(height, width) : nullptr;
        if (isQuarterTurn(turn) && !upright) {
            // No view has taken the image yet, so it has to be disposed on this way out.
            myDisposeGWorld(image, false);
            return;
        }
        GWorldPtr target = upright ? upright : image;
        const CRect_AC textRect = myGetPortRect(target);
        {
            SavedPort saved;
            SetGWorld(target, nullptr);
            const RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
            RGBBackColor(&white);
            EraseRect(&textRect);
            // The type size follows the page scale and is rounded to the nearest: 25 at 0.5 gives
            // 12.5 and is drawn as 13.
            const short size = short(std::lround(fTextInfo.size * double(scale)));
            DrawTextBox(text, textRect, size, true, size);
        }
        if (upright) {
            // The turned pixels land in `image`, which already has the frame's shape; the helper
            // world is then no longer needed.
            rotateImage90Degrees(turn, upright, image);
            myDisposeGWorld(upright, false);
        } else if (turn == 4) {
            rotateImage180Degrees(image);
        }
        if (!inColour)
            doGrayScaleTheImageInGWorld(image);
        if (mirror)
            doMirrorTheImageInGWorld(image);
    }

    // A redraw uses the same view again. A new one is made only when there is none yet or when the
    // old one is not a drop overlay.
    DropOverlayForLayout* overlay = dynamic_cast<DropOverlayForLayout*>(fOverlayView);
    if (!overlay) {
        overlay = CreateDropOverlay(dropView, kDropTextViewResource);
        // Stays null when the view cannot be made, which PlaceInDropView reports as failure.
        fOverlayView = overlay ? overlay->GetOverlayView() : nullptr;
    }
    if (!overlay) {
        myDisposeGWorld(image, false);
        return;
    }
    fOverlayView->SetFrame(CLongRect_AC(frame), true);
    // From here on the view holds the image, so it is not disposed in this method.
    overlay->SetNewOffscreen(image);
    overlay->SetMaskCopy(false);
    // fDropView is the page of the first drawing, which may differ from the `dropView` passed in
    // now.
    if (fDropView)
        fDropView->InvalidRect(CLongRect_AC(frame));
    fOverlayView->ForceRedraw();
    fOverlayView->Update();
}

bool TBaseTextObject::PlaceInDropView(const DropPlacement& placement)
{
    // The text's own rotation is kept in degrees and is converted to a constant to match the
    // node's.
    Draw4DragAndDrop(placement.page, placement.scale, placement.offset, placement.rotation, placement.nodeSize,
                     placement.isColor, placement.isMirror, degreesToConstant(fRotation));
    return fOverlayView != nullptr;
}

void TBaseTextObject::ResetText(CPoint_AC offset)
{
    // Only the editable text shows a predefined text: a stamp's or a
    // database field's number names something else.
    if (fObjectType == kEditTextObjectTag)
        fText = getPredefinedString(fNumber);
    // A text that was never placed has no page to draw on; its words are changed and nothing else
    // happens.
    if (!fDropView)
        return;
    Draw4DragAndDrop(fDropView, fDropScale, offset, fDropRotation, fDropNodeSize, fDropInColour, fDropMirror,
                     fDropExtraRotation);
    if (fOverlayView) {
        // The image nodes are prepared first, so that the single Update below paints them together
        // with the new text.
        prepareImageNodesAgain(fDropView);
        fDropView->InvalidRect(fOverlayView->GetFrame());
        fDropView->Update();
    }
}

// ---- Graphics ---------------------------------------------------------------------------------

namespace {

// Keeps the node's settings in `object` and answers its place on the page.
CRect_AC takeNodeSettings(TOverlayObject& object, float scale, CPoint_AC offset, short rotation, CPoint_AC nodeSize,
                          bool colour, bool mirror, short sepiaMode)
{
    // These fields stay with the object after placing, so they describe its latest position on a
    // page.
    object.fRotation = rotation;
    object.fMirror = mirror;
    object.fColor = colour ? 1 : 0;
    object.fSepiaMode = sepiaMode;
    return PlacedDropFrame(boxInNode(NearestDropBox(object), rotation, nodeSize), offset, scale);
}

// The overlay view of a graphic at its place on the page (into `overlay`,
// null when it cannot be made) and the graphic, turned with the node,
// which the object gives up; null without a graphic.
GWorldPtr placeGraphic(TOverlayObject& object, TView* dropView, float scale, CPoint_AC offset, short rotation,
                       CPoint_AC nodeSize, bool colour, bool mirror, short sepiaMode, DropOverlayForLayout*& overlay)
{
    const CRect_AC frame = takeNodeSettings(object, scale, offset, rotation, nodeSize, colour, mirror, sepiaMode);
    // Loaded only when the object holds no graphic. As the graphic is given up further down, the
    // next drawing loads it again.
    if (!object.fOffscreen)
        object.fOffscreen = object.GetOverlayOffscreenFromRecordNumber();
    // The view is made even if no graphic could be loaded, so the object still has its place on
    // the page.
    overlay = newOverlayView(dropView, frame, &object);
    if (!object.fOffscreen)
        return nullptr;
    // A quarter turn disposes the world it is given, so the object's pointer must be cleared;
    // otherwise it would point at freed memory.
    GWorldPtr world = turnWithNode(object.fOffscreen, rotation);
    object.fOffscreen = nullptr;
    return world;
}

// The view takes `world` in `mode` (disposed without a view).
void showGraphic(DropOverlayForLayout* overlay, GWorldPtr world, short mode)
{
    // Without a view nobody would take the world over, so it is freed here.
    if (!overlay) {
        myDisposeGWorld(world, false);
        return;
    }
    overlay->SetOffscreen(world, mode);
    overlay->GetOverlayView()->Update();
}

} // namespace

void TFileOverlayObject::Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotationConstant,
                                          CPoint_AC nodeSize, bool colorFlag, bool mirrorFlag, short sepiaMode)
{
    DropOverlayForLayout* overlay = nullptr;
    GWorldPtr world = placeGraphic(*this, dropView, scale, offset, rotationConstant, nodeSize, colorFlag, mirrorFlag,
                                   sepiaMode, overlay);
    // Set before the test for a graphic, so a view that stays empty has the flag as well.
    if (overlay)
        overlay->SetMaskCopy(true);
    if (!world)
        return;
    // Greying comes before the tone, so with both set the tone is laid over grey pixels.
    if (!colorFlag)
        doGrayScaleTheImageInGWorld(world);
    // Cut-outs are left out of the toning only; they are still greyed and mirrored.
    if (isTone(sepiaMode) && fCategory != kCutOutFilesCategory)
        tone(world, sepiaMode);
    if (mirrorFlag)
        doMirrorTheImageInGWorld(world);
    showGraphic(overlay, world, kOverlayStretchMode);
}

bool TFileOverlayObject::PlaceInDropView(const DropPlacement& placement)
{
    // The placement's conversion type is passed on as the sepia mode.
    Draw4DragAndDrop(placement.page, placement.scale, placement.offset, placement.rotation, placement.nodeSize,
                     placement.isColor, placement.isMirror, placement.conversionType);
    return true;
}

// Differs from a file overlay in three ways: the mask copy flag is not set, the tone has no
// exception by category, and the final mode depends on the size of the graphic.
void TGroupPhotoObject::Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotationConstant,
                                         CPoint_AC nodeSize, bool colorFlag, bool mirrorFlag, short sepiaMode)
{
    DropOverlayForLayout* overlay = nullptr;
    GWorldPtr world = placeGraphic(*this, dropView, scale, offset, rotationConstant, nodeSize, colorFlag, mirrorFlag,
                                   sepiaMode, overlay);
    if (!world)
        return;
    if (!colorFlag)
        doGrayScaleTheImageInGWorld(world);
    if (mirrorFlag)
        doMirrorTheImageInGWorld(world);
    if (isTone(sepiaMode))
        tone(world, sepiaMode);
    // The placeholder's 70 x 70 pixels fill the place; a photo is fitted.
    const bool placeholder = myGetPortRect(world) == CRect_AC(0, 0, 70, 70);
    // The size is read after the turn, which makes no difference to a square. A photo of exactly
    // 70 x 70 pixels counts as the placeholder too.
    showGraphic(overlay, world, placeholder ? kOverlayStretchMode : kOverlayFitMode);
}

bool TGroupPhotoObject::PlaceInDropView(const DropPlacement& placement)
{
    Draw4DragAndDrop(placement.page, placement.scale, placement.offset, placement.rotation, placement.nodeSize,
                     placement.isColor, placement.isMirror, placement.conversionType);
    return true;
}

void TTransparentOverlayObject::Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset,
                                                 short rotationConstant, CPoint_AC nodeSize, bool colorFlag,
                                                 bool mirrorFlag, short sepiaMode)
{
    // The settings are kept for the page; the image is drawn as it is.
    const CRect_AC frame
        = takeNodeSettings(*this, scale, offset, rotationConstant, nodeSize, colorFlag, mirrorFlag, sepiaMode);
    // The image is fetched once and stays with the object for later drawings, unlike the offscreen
    // of the other graphics.
    if (!fImage)
        GetCGimageRef();
    if (DropOverlayForLayout* overlay = newOverlayView(dropView, frame, this))
        overlay->SetImageRef(fImage);
}

bool TTransparentOverlayObject::PlaceInDropView(const DropPlacement& placement)
{
    Draw4DragAndDrop(placement.page, placement.scale, placement.offset, placement.rotation, placement.nodeSize,
                     placement.isColor, placement.isMirror, placement.conversionType);
    return true;
}
