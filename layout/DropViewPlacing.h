#pragma once
// Placing a template's objects on the drag-and-drop page of the preview
// window. The page, its image nodes and its overlay views live in the drop
// view's layer above the layouts; the layout objects make them from their
// view resources and set them up through the faces declared here, which the
// drop view's classes take on.

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

class CList_AC;
class CLongintList_AC;
class TLayoutObject;
class TShellKeyMgr2;
class TView;
struct myImageColorAdjustInfo;
struct tJunkMaskStructure;
struct tNewCanvasSizesVersion14;
struct templateInfo;

// View resources of the page's sub-views.
inline constexpr short kDropNodeViewResource = 1304;    // image node 'pict'
inline constexpr short kDropOverlayViewResource = 1306; // overlay view 'ovly'
inline constexpr short kDropTextViewResource = 1312;    // text and background view 'text'
// A nested node's own page (a drop page that holds the node file's objects
// and places them on the real page); its identifier keeps it off the
// sitting's image list.
inline constexpr short kDropNodePageResource = 3001;
inline constexpr OSType kDropNodePageID = MakeOSType("nodp");
// Identifier of the image nodes.
inline constexpr OSType kDropImageNodeID = MakeOSType("pict");

// Rotation code of an object that is not turned (degreesToConstant(0)).
inline constexpr short kDropNotRotated = 3;

// Display modes of an overlay view.
inline constexpr short kOverlayStretchMode = 10; // the whole offscreen stretched to the frame
inline constexpr short kOverlayFitMode = 4;      // fitted, centred, copied opaque

// The page, as the layout objects and the preview window see it.
class DropPageForLayout {
public:
    virtual ~DropPageForLayout() = default;
    virtual TView* GetPageView() = 0;
    // Template points to page pixels.
    virtual float GetFactor() const = 0;
    // Builds the page from a template fitted into `maxRect` (the chroma-key
    // templates also looked up in the current category folder).
    virtual void DrawViews(CRect_AC maxRect, FSSpec templateFile, bool chromaKeyTemplate) = 0;

    // The preview window's page commands and the tool they need ('mous').
    virtual OSType GetCurrentTool() const = 0;
    virtual void ResetTemplate() = 0;
    virtual void FillAsDefault() = 0;
    virtual void LoadPreviousPage() = 0;
    virtual void LoadNextPage() = 0;
    // An image was put into the page by hand at `imageNumber` (its place in
    // the image list): on a canvas that fills its pages with all images in
    // order, the page now counts as the page that shows it, so that paging
    // goes on from there.
    virtual void SetPageOfImage(long imageNumber) = 0;
    // The images the nodes show (a new list, the caller's), and back again
    // after the page was rebuilt.
    virtual CLongintList_AC* GetCurrentImagesUsed() const = 0;
    virtual void SetCurrentImagesUsed(const CLongintList_AC* images) = 0;
    // The page's first-drag flag is set, as after its first drag: an image
    // dropped from now on goes into its own node only, the page is not
    // filled again as a whole.
    virtual void SetFirstDragDone() = 0;
    // The first selected image node, else null.
    virtual TView* GetSelectedView() const = 0;

    // ---- What the preview window's controls ask of the page ------------------------------------
    // The drop page's own members of these names answer them.
    // How many of the page's objects are of the kind `tag` ('imag': image objects).
    virtual short GetNumberOfCertainObject(OSType tag) const = 0;
    // The page's first sub-view with `identifier` ('pict': image nodes), else null.
    virtual TView* GetFirstViewOfType(OSType identifier) const = 0;
    // The page's graphics that follow the current record or category take
    // their graphics again.
    virtual void UpdateRelativeGraphics() = 0;
    // The operator picks which of the page's fixed-category graphics to
    // change (asked when there are several); it becomes the target and opens
    // its graphics window.
    virtual void GetGraphicToChange() = 0;
    // The page as last drawn (the page keeps it), else null.
    virtual GWorldPtr GetDrawOffscreen() const = 0;
    // The keyed page at `dpi` with the pictures the nodes show now: a new
    // offscreen (the caller's), or null.
    virtual GWorldPtr Draw4CKPrintingNew(short dpi) = 0;

    // ---- What the image objects read while the page prints ------------------------------------
    // The canvas of the print request that is printing; null when none runs.
    virtual tNewCanvasSizesVersion14* GetCanvasBeingPrinted() const { return nullptr; }
    // The page takes a copy of `info` as the template of the print.
    virtual void TakePrintTemplateInfo(const templateInfo& info) { (void)info; }
    // The page takes a copy of `info` and hands out the next image of a
    // keyed sequence (starting at 1 for an all-images template); below 1
    // when there is none.
    virtual short NextKeyedImageToPrint(const templateInfo& info)
    {
        (void)info;
        return -1;
    }

    // ---- A nested node's own page --------------------------------------------------------------
    // The page's objects in drawing order (still the page's); null when none.
    virtual CList_AC* GetPageObjects() const = 0;
    // Reads a node file into the page; false when it could not be read.
    virtual bool ReadNodeFile(FSSpec nodeFile) = 0;
    // Places the objects read onto `targetPage`, moved by `offset` (points),
    // turned by `rotation` inside the node, with the node's colour, mirror,
    // name, marked-image number and tone. Always 0.
    virtual short Draw4DragAndDrop(TView* targetPage, CPoint_AC offset, short rotation, bool isColor,
                                   bool isMirror, const unsigned char* nodeName, short markedImageNumber,
                                   short conversionType)
        = 0;
    // The editable texts (and database fields and stamps) show their texts
    // again; the nodes' images become the current file in mode 3.
    virtual void ResetEditText(CPoint_AC point) = 0;
    // The page's objects at `dpi` into a new offscreen (the caller's), over
    // `nodeRect` of `page` when `copyBackground`; null when it failed.
    virtual GWorldPtr Draw4DragAndDropPrinting(GWorldPtr page, short dpi, CRect_AC nodeRect, short copyBackground)
        = 0;

protected:
    DropPageForLayout() = default;
    DropPageForLayout(const DropPageForLayout&) = default;
    DropPageForLayout& operator=(const DropPageForLayout&) = default;
};

// An image node, as the image object that makes it sets it up. Each setter
// only stores its values.
class DropNodeForLayout {
public:
    virtual ~DropNodeForLayout() = default;
    virtual TView* GetNodeView() = 0;
    virtual void SetResizeMode(short mode) = 0;
    virtual void SetNodeFileName(const unsigned char* name) = 0; // length-prefixed, at most 31
    virtual void SetDropImageSpecs(bool color, bool mirror, short markedImageNumber, short conversionType) = 0;
    virtual void SetImageSize(short size) = 0;
    virtual void SetDoComposite(bool composite) = 0;
    virtual void SetImageWidthAndHeight(float width, float height) = 0;
    virtual void SetBorderSpecs(short flag, short width, CRGBColor_AC color) = 0;
    virtual void SetDoOtherAngle(short on, short angle, short direction, bool rebuild) = 0;
    virtual void EnableAngleView(bool on) = 0;
    virtual void SetRotationStartValue(float degrees) = 0;

    // The node's key, as the keyed image object reads it: the key manager
    // (null without one), the matte values, the exclusion shape (its points
    // into `points` where the node keeps them) and the 25 junk-mask points.
    virtual TShellKeyMgr2* GetChromaKeyMgr() const = 0;
    virtual void GetDefocusValues(short* defocus, short* inward, float* shrink) const = 0;
    virtual tJunkMaskStructure GetExclusionMask(CPoint_AC* points) const = 0;
    virtual void GetJunkMaskPoints(CPoint_AC* out) const = 0;

    // ---- What the image object prints of the node ----------------------------------------------
    // A node that shows nothing answers the defaults below.
    // The 1-based number of the image shown; -1 without one.
    virtual short GetImageToPrint() const { return -1; }
    // The shown image's rotation in degrees.
    virtual float GetRotation() const { return 0; }
    virtual short GetResizeMode() const { return 2; }
    // Shift and zoom (pixels of the node's picture).
    virtual void GetOffset(CPoint_AC& out) const { out = CPoint_AC(0, 0); }
    virtual short GetZoomValue() const { return 0; }
    // The free angle; its direction into `direction`.
    virtual short GetAngle(short& direction) const
    {
        direction = 0;
        return 0;
    }
    virtual void GetColorSettings(myImageColorAdjustInfo* settings) const;
    // All four junk shapes.
    virtual void GetJunkMaskData(tJunkMaskStructure* out) const;
    // The node has read a picture.
    virtual bool HasPicture() const { return false; }
    // Image pixels per node pixel (the key manager's scaling).
    virtual float GetImageScalingFactor() const { return 1; }

    // ---- The node's selection, as the preview window sets it ----------------------------------
    // The drop node's own members of these names answer them; a node
    // without a selection is never selected.
    virtual bool IsSelected() const { return false; }
    virtual void SetSelected(bool select) { (void)select; }
    // The node builds its pixels again (a text or graphic beneath or above
    // it changed); a node without pixels does nothing.
    virtual void PrepareAgain() { }
    // The chroma-key template's stored key, colour record and exclusion mask
    // go into the shown image's file (the preview window's chroma-key page
    // of mode 6 only); the node itself stays as it is. A node without a
    // stored key does nothing.
    virtual void LoadCKPropertiesFromTemplateFile() { }

protected:
    DropNodeForLayout() = default;
    DropNodeForLayout(const DropNodeForLayout&) = default;
    DropNodeForLayout& operator=(const DropNodeForLayout&) = default;
};

// An overlay or text view, as the object that makes it hands it its pixels.
class DropOverlayForLayout {
public:
    virtual ~DropOverlayForLayout() = default;
    virtual TView* GetOverlayView() = 0;
    // The view owns the offscreen from then on (the old one is disposed).
    virtual void SetOffscreen(GWorldPtr offscreen, short mode) = 0;
    virtual void SetNewOffscreen(GWorldPtr offscreen) = 0;
    virtual void SetImageRef(CGImageRef image) = 0;
    virtual void SetMaskCopy(bool maskCopy) = 0;
    virtual void SetOverlayObject(TLayoutObject* object) = 0;
    // The object the view shows (null when none, or not an overlay).
    virtual TLayoutObject* GetShownObject() const = 0;
    // The picker window that edits the view's graphic forgets it: the view
    // no longer closes it. Only the picker itself calls this.
    virtual void ForgetPickerWindow() = 0;

protected:
    DropOverlayForLayout() = default;
    DropOverlayForLayout(const DropOverlayForLayout&) = default;
    DropOverlayForLayout& operator=(const DropOverlayForLayout&) = default;
};

// What the page passes to one object's placement. The page itself passes
// resolution 72, no offset, not rotated, colour, not mirrored, no node;
// a nested node passes its own name, size (points), turn and specs.
struct DropPlacement {
    TView* page { nullptr };
    float scale { 1 };          // the page's factor (overlays, texts, backgrounds)
    short resolution { 72 };    // image objects
    CPoint_AC offset;           // (h, v) points
    short rotation { kDropNotRotated };
    CPoint_AC nodeSize;         // (h width, v height) points
    bool isColor { true };
    bool isMirror { false };
    Str31 nodeName { 0 };
    short markedImageNumber { 0 };
    short conversionType { 0 };
};

// The page of a view that is one (the layout objects get it as a view).
DropPageForLayout* AsDropPage(TView* view);

// After the current graphics category changed: the drag-and-drop page of
// the open preview window (modes 3, 5 and 6) takes the graphics that follow
// the category again, when it holds a file overlay.
void UpdatePreviewPageRelativeGraphics();

// A sub-view made from `resource` inside `page` (no document, at the zero
// point); null, logged, when it cannot be made.
TView* CreateDropSubView(TView* page, short resource);

// `r` (points) scaled by `scale`, each edge truncated.
CRect_AC ScaleDropRect(CRect_AC r, float scale);

// The object's box in points (72 dpi), each edge the nearest.
CRect_AC NearestDropBox(const TLayoutObject& object);
// `box` and `offset` (points) scaled by `scale`, the box moved by the offset.
CRect_AC PlacedDropFrame(CRect_AC box, CPoint_AC offset, float scale);
// A sub-view of `page` made from `resource` that takes on the overlay face;
// null (logged) when it cannot be made or is of another kind.
DropOverlayForLayout* CreateDropOverlay(TView* page, short resource);
