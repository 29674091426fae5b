#pragma once
// TImageObject ('imag'): the place of a photograph of the sitting on a page.
// The box into which the image to print is fitted or filled, zoomed,
// shifted, turned and framed. Its record in a layout file is the 592-byte
// CImageDesc. Printing draws the input handler's current image at full size
// through the current-image cache; SetImageFSSpec prepares the object for a
// job file (the file it stands for, placement in full-size pixels).
//
// A keyed box (fDoComposite) replaces the screen of its photograph by what
// the page already shows under the box (DoChromaKeying); the same object
// draws a chroma-key template's preview with one image (Draw4CKPreview) and
// writes its key into background jobs (WriteChromaKeySettings).
//
// While the preview window shows a chroma-key page (modes 5 and 6) a box
// prints that page, rendered once per print page and kept in the
// current-image cache as image 999. While the n-up order window is open a
// box prints the current image keyed into that image's template of the
// window instead.
// SetImageFSSpec answers false for a node it cannot read. A box with a graphic prints
// it over the photo; SetImageFSSpec copies the graphic into the spooler
// folder.

#include "layout/TLayoutObject.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "prefs/myImageColorAdjustInfo.h"
#include "keyer/KeyCoef.h"
#include "chromakey/ChromaKeySettings.h"

#include <cstddef>

class CStream_AC;
struct LayoutRecordClass;
class DropNodeForLayout;
class DropPageForLayout;
class TLayoutView;
class TVORLFileHandler;
class TView;

// Set while a quick preview renders the current images only: the image
// objects then never step through a keyed sequence.
extern bool gUseCurrentImageAlways;

// The chroma-key page of the preview window (modes 5 and 6), which the
// image objects of a print page show in those modes. The page lives in the
// drop view's layer; the application registers these.
struct KeyModePageSource {
    // The page rendered for print (a new offscreen the caller owns), at the
    // preview resolution with `preview`; null when there is none.
    GWorldPtr (*render)(bool preview) { nullptr };
    // The page's attribute object ('attr'), or null.
    TLayoutObject* (*attributeObject)() { nullptr };
};
void setKeyModePageSource(const KeyModePageSource& source);

// The n-up order window's identifier; the image objects and the print view
// ask whether it is open.
inline constexpr OSType kNUpOrderWindowID = MakeOSType("nupc");

// What the image objects of a print page take from the n-up order window,
// which lies in the drop view's layer; the application registers these.
struct NUpOrderSource {
    // The chroma-key template of image `imageNumber`'s cell; an empty
    // reference when there is no such cell.
    FSSpec (*templateForImage)(long imageNumber) { nullptr };
    // The template rendered at print resolution with that image keyed into
    // it, in the window's drop view (a new offscreen the caller owns); null
    // without the view or when it could not be drawn.
    GWorldPtr (*render)(FSSpec templateFile, short imageNumber) { nullptr };
    // The attribute object ('attr') of that drop view, or null.
    TLayoutObject* (*attributeObject)() { nullptr };
};
void setNUpOrderSource(const NUpOrderSource& source);

// Where the preview window shows its one-up picture: the shift (v, h) in
// preview pixels as the result, its zoom, its graphic's category and name
// and the preview picture's size in the outputs. The window lies above the
// layouts; the application connects it. Without it (and outside the one-up
// mode, where the window answers (0, 0) and leaves the outputs alone) an
// image object takes no offset and no graphic from the window.
using PreviewPlacementSource = CPoint_AC (*)(CPoint_AC& imageSize, short& zoom, CStr255_AC& category,
                                             CStr255_AC& name);
void setPreviewPlacementSource(PreviewPlacementSource source);

inline constexpr SInt32 kImageObjectRecordVersion = 1101;
inline constexpr short kImageObjectPointCount = 25;

#pragma pack(push, 2)
// The image object's descriptor in the layout file (592 bytes). Every number
// is big-endian in the file except borderColor and zoomBoxFactor, which are
// stored as the host lays them out (little-endian).
struct CImageDesc {
    tLayoutInfo info;
    SInt16 resizeMode { 0 };
    SInt16 fileVRefNum { 0 };
    SInt32 fileParID { 0 };
    UInt8 fileName[64] { };
    float imageRotation { 0 };
    SInt16 offsetV { 0 };
    SInt16 offsetH { 0 };
    SInt16 insetSteps { 0 };
    myImageColorAdjustInfo colorAdjust;
    UInt8 graphicCategory[32] { };
    UInt8 graphicName[32] { };
    UInt8 doComposite { 0 };
    UInt8 zero1 { 0 };
    SInt16 borderOn { 0 };
    SInt16 borderWidth { 0 };
    CRGBColor_AC borderColor;       // host order
    SInt16 imageSize { 0 };
    UInt8 forceOrientation { 0 };
    UInt8 zero2 { 0 };
    SInt16 orientation { 0 };
    SInt16 useAnyAngle { 0 };
    SInt16 angle { 0 };
    SInt16 angleDirection { 0 };
    SInt16 sourceRectFlag { 0 };    // written only
    float sourceRect[4] { };        // origin x, origin y, width, height; written only
    SInt16 zoomBoxFactor { 0 };     // host order
    UInt8 reserved[230] { };
};
#pragma pack(pop)
static_assert(sizeof(CImageDesc) == 592 && offsetof(CImageDesc, resizeMode) == 160
              && offsetof(CImageDesc, fileName) == 168 && offsetof(CImageDesc, imageRotation) == 232
              && offsetof(CImageDesc, colorAdjust) == 242 && offsetof(CImageDesc, graphicCategory) == 254
              && offsetof(CImageDesc, graphicName) == 286 && offsetof(CImageDesc, doComposite) == 318
              && offsetof(CImageDesc, borderColor) == 324 && offsetof(CImageDesc, imageSize) == 330
              && offsetof(CImageDesc, orientation) == 334 && offsetof(CImageDesc, sourceRectFlag) == 342
              && offsetof(CImageDesc, sourceRect) == 344 && offsetof(CImageDesc, zoomBoxFactor) == 360
              && offsetof(CImageDesc, reserved) == 362);

// File order to host order, and back (when swap is set on a little-endian
// host); the two host-order fields, the bytes and the strings stay.
void swapImageDesc(CImageDesc* desc, bool swap);
void swapFromHost_CImageDesc(CImageDesc* desc, bool swap);

// Draws the whole source world into `destination`, centred on `box` and
// turned by `angle` degrees (360 counts as 0), enlarged by 12 points in
// height and proportionally in width so that no gap shows at the turned
// box's edges. Nothing is drawn for a null source or destination, or a box of
// zero width or height. The last argument is not used.
void DrawRotatedGWorld(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short ignored);
// The same at alpha 0.2.
void DrawRotatedGWorldAlpha(short angle, GWorldPtr destination, GWorldPtr source, CRect_AC box, short ignored);

class TImageObject : public TLayoutObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TImageObject() = default;
    // Copies every field but the two owned worlds: a copy starts without
    // fImage and fMaskedImage.
    TImageObject(const TImageObject& other);
    TImageObject& operator=(const TImageObject&) = delete;
    ~TImageObject() override;

    static TImageObject* New(CImageDesc* desc);
    static TImageObject* New(const CLongRect_AC& bounds);
    void IImageObject(const CLongRect_AC& bounds);

    TImageObject* Clone() const override;
    // The box in the layout editor: the sample picture (fill or fit), else
    // the icon of its rotation; the object's letter in the template design
    // window, the frame.
    void DrawContent(TScalableView* view) override;
    // The box in the template preview at 72 dpi: the icon of its rotation
    // (never the selected look) and its frame.
    void Draw4Preview(OpaqueGrafPtr* port) override;
    // The page offscreen at `dpi` (each corner of the box truncated): true
    // when the picture was drawn.
    bool Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* view) override;
    bool SimpleDraw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* view);
    void WriteToNew(CStream_AC* stream) override;
    // Opens the settings window (view resource 1105) for the box.
    void SetObjectSettings(TView* layoutView) override;
    // The box for the job export: its place at the current canvas's dpi
    // (300 without one), turned as printed, the image file and the angle.
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;

    void Set(const CImageDesc* desc);
    void Get(CImageDesc* desc) const;

    // Editing.
    void SetImageRotation(float rotation);
    bool CanRotate(float angle, TLayoutView* view) const;
    void SetImageSize(short size) { fImageSize = size; }
    short GetImageSize() const { return fImageSize; }
    float GetImageRotation() const { return fImageRotation; }
    // Takes `image` (owned) and a copy with its mask.
    void SetImage(GWorldPtr image);
    // The drop view's image to print: the number of the image its node
    // shows; -1 without a node or an image.
    short GetImageToPrint() const;

    // ---- Printing the drag-and-drop page (TImageObjectPrinting.cpp) ---------------------------
    // The node's picture drawn into `page` at `dpi` with the node's crop,
    // zoom, shift and angle, keyed over the page for a keyed box; the name
    // of the image drawn into `fileName`. 1 drawn; 0 no node, nothing drawn
    // or keying failed; -97 no image to print; -98 the picture could not be
    // read; -99 the resampling failed. The first takes the node's image
    // (the next of a keyed sequence when a marked- or all-images canvas
    // prints outside mode 3), the second image `imageNumber`, the third
    // always the node's own image, copying plainly unless it reduces.
    short Draw4DragAndDropPrinting(GWorldPtr page, short dpi, CStr255_AC& fileName);
    short Draw4DragAndDropPrintingWithFileToPrint(GWorldPtr page, short dpi, CStr255_AC& fileName,
                                                  short imageNumber);
    short Draw4DragAndDropPrintingAlwaysCurrent(GWorldPtr page, short dpi, CStr255_AC& fileName);
    // The node's zoom and shift (or, outside mode 3, those stored with the
    // image's key) applied to `source` and `dest` of the picture in `box`,
    // in image pixels (times fScalingFactor); the shift turned by the
    // node's own turn on the drag-and-drop page. fOffset and fInsetSteps
    // keep what was applied.
    void Calculate4ZoomAndInset(CRect_AC& source, CRect_AC& dest, CRect_AC box);

    // ---- The drag-and-drop page ------------------------------------------------------
    // Makes the object's image node (view resource 1304) on `dropView` and
    // sets it up: the box at `resolution`, moved into a turned node, then
    // scaled with its offset by the page's factor as the page's other views
    // are; the node's specs, border and free angle; the start rotation.
    // False when no node could be made.
    bool Draw4DragAndDrop(TView* dropView, short resolution, CPoint_AC offset, short rotationConstant, bool specA,
                          bool specB, const unsigned char* nodeFileName, CPoint_AC nodeSize, short specC, short specD);
    bool PlaceInDropView(const DropPlacement& placement) override;

    // Printing helpers.
    // Frames `rect` of `page` when fBorderOn: fBorderWidth x dpi / 72 pixels.
    void DrawBorder(GWorldPtr page, CRect_AC rect, short dpi);
    using TLayoutObject::DrawBorder;
    // The box's graphic (not for "CUT-OUT FILES") over `box` through its mask,
    // turned to the box's orientation when the preview preferences ask.
    void DrawGraphics(OpaqueGrafPtr* page, CRect_AC box);
    // The free angle: 360 - fAngle for direction 1, fAngle for 2, else 0.
    short GetEffectiveAngle() const;
    void DrawImageWithAngle(GWorldPtr source, GWorldPtr destination, CRect_AC sourceRect, CRect_AC destRect);
    // The offset, zoom (fInsetSteps) and graphic names (fGraphicCategory,
    // fGraphicName) the preview window shows, offset and zoom in full-size
    // pixels (times the handler's scaling factor).
    CPoint_AC GetOffset();
    // The full picture to print (the handler's rotation set by the caller).
    GWorldPtr GetImageFromImageSize();
    // Prepares the object for a job file; false (logged) when a branch
    // needed is not available.
    bool SetImageFSSpec(const FSSpec& file);
    void SetImageFSSpecOnly(const FSSpec& file);

    // ---- Keying -----------------------------------------------------------------------
    // Keys `source` of `foreground` over `dest` of `page`: the picture is
    // resampled to the destination's size with `method` and keyed over what
    // the page shows there, with the node's key, else the default key, and
    // the image file's own key and masks when it has them. False, the page
    // unchanged, when a world cannot be made or the resampling fails; true
    // otherwise, also when the keyer fails (it says so, and the unkeyed
    // picture is drawn). The current-image cache is empty afterwards.
    // `foreground` stays the caller's.
    bool DoChromaKeying(GWorldPtr foreground, GWorldPtr page, CRect_AC source, CRect_AC dest, short method);
    // The picture (fImage) drawn from `source` into `destination` of the page:
    // keyed (turned first when the box turns freely), turned, copied or
    // resampled with `method`. 1 drawn, 0 the key could not be made, -99 the
    // resample failed.
    short DrawPictureOnPage(GWorldPtr page, CRect_AC source, CRect_AC destination, short method);
    // The object of a chroma-key template drawn on `page` at `dpi` with
    // image `imageNumber` of the sitting: 1 drawn; 0 nothing drawn or keying
    // failed; -97 for image -1; -98 the picture could not be read; -99 the
    // resampling failed.
    short Draw4CKPreview(OpaqueGrafPtr* page, short imageNumber, short dpi);
    // The object's key as one 11,444-byte record (host order) into a job.
    void WriteChromaKeySettings(CStream_AC* stream);

    short fResizeMode { 0 };
    DropNodeForLayout* fNode { nullptr };    // the drop view's node view, not owned
    FSSpec fImageFile { -100, 0, { 0 } };
    myImageColorAdjustInfo fColorAdjust;
    bool fDoComposite { false };
    bool fForceOrientation { false };
    short fOrientation { 2 };
    short fUseAnyAngle { 0 };
    short fAngle { 0 };
    short fAngleDirection { 1 };
    GWorldPtr fMaskedImage { nullptr };      // owned
    CRect_AC fExclusionSourceRect;
    CRect_AC fExclusionDestRect;
    short fBorderOn { 0 };
    short fBorderWidth { 0 };
    CRGBColor_AC fBorderColor;
    CPoint_AC fExclusionPoints[kImageObjectPointCount];
    CPoint_AC fJunkMaskPoints[kImageObjectPointCount];
    GWorldPtr fImage { nullptr };            // owned in the editor; borrowed while printing
    float fStartRotation { 0 };
    float fImageRotation { 0 };
    CPoint_AC fOffset;
    short fInsetSteps { 0 };
    short fZoomBoxFactor { 0 };
    short fImageSize { 0 };
    Str31 fGraphicCategory { 0 };
    Str31 fGraphicName { 0 };
    DropPageForLayout* fOwnerView { nullptr }; // the drop view, not owned
    tJunkMaskStructure fJunkMasks[4];
    Str31 fNodeFileName { 0 };
    bool fHasOwnKeySettings { false };
    short fDefocus { 0 };
    short fInward { 0 };
    float fShrink { 0 };
    fixcoef fKeyCoefficients { };
    tJunkMaskStructure fExclusionMask;
    float fScalingFactor { 1 };
    short fDPI { 0 };

private:
    enum class NodePrintKind { kNodeImage, kGivenImage, kAlwaysCurrent };
    short DrawNodePicture(GWorldPtr page, short dpi, CStr255_AC& fileName, NodePrintKind kind, short imageNumber);
    bool DrawPicture(GWorldPtr page, short dpi, const char* caller);
    // The preview window's chroma-key page into the box (modes 5 and 6).
    bool DrawKeyModePage(GWorldPtr page, short dpi);
    // The current image keyed into its template of the n-up order window.
    bool DrawNUpOrderPage(GWorldPtr page, short dpi);
    // A rendered chroma-key page into `box`: turned to the box's
    // orientation when asked, filled or fitted by the fill mode (the
    // attribute object's, else the chroma-key preference), framed; the
    // picture is disposed.
    void PlaceKeyedPage(GWorldPtr page, GWorldPtr picture, const CRect_AC& box, short dpi, TLayoutObject* attribute);
    // The box at `dpi` (fDPI set).
    CRect_AC PrintBox(short dpi);
    // SetImageFSSpec's settings of an object on the drag-and-drop page.
    void SetImageFSSpecFromNode(TVORLFileHandler* handler);
    // A junk or exclusion shape with its rectangle in image pixels.
    tJunkMaskStructure ScaledShape(tJunkMaskStructure shape) const;
    // The icon of the box's rotation (1101-1104; 1111-1114 when
    // `selected`) scaled into `box` of the current port; none for another
    // angle.
    void PlotRotationIcon(const CRect_AC& box, bool selected) const;
    // With a free angle: the placeholder picture turned into `box`; true.
    bool DrawFreeAnglePlaceholder(GWorldPtr destination, CRect_AC box);
};
