#pragma once
// TBaseTextObject: the common base of the layout's text objects (static and
// editable texts, database fields, stamps). It holds the text, its style, a
// rotation in degrees (90, 180 and 270 turn the text, every other value
// draws it upright), whether the text prints as plain text, a QR code or a
// Code 128 barcode, and a cached image of the turned text for the editor and
// the preview. It has no tag and no record of its own.
//
// On the drag-and-drop page each object shows its rendered text in a text
// view of the page, placed and turned as the node it stands in.
//
// Main thread only.

#include "layout/TLayoutObject.h"

#include "foundation/tTextInfo.h"

#include "base/CGGeometry.h"
#include "base/CStr255_AC.h"
#include "graphics/QDTypes.h"

class QString;
class TScalableView;

// File order (big-endian) to host order when `swap` is set, and back.
void swapTextInfo(tTextInfo* info, bool swap);
void swapFromHost_tTextInfo(tTextInfo* info, bool swap);

// The code a text prints as.
inline constexpr short kPlainTextCode = 0;
inline constexpr short kQRCodeCode = 1;
inline constexpr short kBarcodeCode = 2;

// The placeholder pictures the editor shows for codes.
inline constexpr short kQRCodePicture = 156;
inline constexpr short kBarcodePicture = 157;
inline constexpr short kNoCodeGeneratorPicture = 158;
inline constexpr short kTurnedBarcodePicture = 159;

// Whether the system has the code generators: false for the versions 10.6,
// 10.7 and 10.8 (the first 12 characters of the version text, case
// ignored), true for any other text.
bool versionStringIsGreaterOrEqualTo9(const QString& version);
bool systemVersionIsGreaterOrEqualTo9();

// The resolution of the job export's dictionaries: the current canvas's
// dpi, 300 without a canvas or for one below 1.
short CurrentExportResolution();

// For 90, 270 and -90 degrees the frame turned about its centre; any other
// angle leaves it.
CGRect unrotatedTextFrame(CGRect frame, int degrees);

class TBaseTextObject : public TLayoutObject {
public:
    TBaseTextObject();
    // Copies every field but the cached image, which the copy makes anew.
    TBaseTextObject(const TBaseTextObject& other);
    TBaseTextObject& operator=(const TBaseTextObject&) = delete;
    ~TBaseTextObject() override;

    // The string shown in the drop view; empty here.
    virtual CStr255_AC GetStringToDrawForPreview();

    // Renders the object into a text view of `dropView` (made on the first
    // call, reused after): the box (points) moved into the turned node,
    // scaled by `scale` and moved by `offset`; the text turned by the
    // node's and the object's own rotation together, grey without colour,
    // mirrored. Codes are drawn upright in colour. The first call remembers
    // the placement for ResetText.
    void Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotation, CPoint_AC nodeSize,
                          bool inColour, bool mirror, short extraRotation);
    bool PlaceInDropView(const DropPlacement& placement) override;
    // An editable text takes its predefined text again; every text-like
    // object is drawn again where it was placed (`offset` as placed), and
    // the page's image nodes build their pixels again.
    void ResetText(CPoint_AC offset);

    short GetRotation() const { return fRotation; }
    // 90, 180 or 270: the text is drawn turned.
    bool IsTurned() const { return fRotation == 90 || fRotation == 180 || fRotation == 270; }
    // Drops the cached image of the turned text (the style, the rotation or
    // the size changed).
    void DisposeTextOffscreen();

    // Renders `text` into the cached image at `rect`'s size, turned by the
    // rotation; the size is the style's times `scale`, times resolution / 72
    // above 72 dots per inch. The current port is kept.
    void DrawTextOnOffscreen(CStr255_AC text, CRect_AC rect, float scale, short resolution);

    // The codes into the object's rectangle at `resolution` dots per inch,
    // or into `rect` of `dest`. True when the system has the generator
    // (drawn or not: an empty text or one that cannot be encoded draws
    // nothing), false when it has none: the caller then prints plain text.
    bool PrintTextAsQRCode(CStr255_AC text, GWorldPtr dest, short resolution);
    bool PrintTextAsBarcode(CStr255_AC text, GWorldPtr dest, short resolution);
    bool PrintTextAsQRCodeWithRect(CStr255_AC text, GWorldPtr dest, short resolution, CRect_AC rect);
    bool PrintTextAsBarcodeWithRect(CStr255_AC text, GWorldPtr dest, short resolution, CRect_AC rect);

    // The editor's stand-in for a code: its picture scaled into `rect` of
    // the current port.
    short PlaceholderPictureID() const;
    void DrawCodePlaceholder(CRect_AC rect) const;

    // The text box in the current port: the style at `size` points, fitted
    // to a one-line rectangle when `fit` is set (at `fitSize`), then drawn
    // word-wrapped and clipped with the style's justification; pen and
    // colour are reset afterwards.
    void DrawTextBox(const CStr255_AC& text, CRect_AC rect, short size, bool fit, short fitSize) const;

    // The head of the job-export dictionary shared by the text objects.
    PlistValue CreateTextDictionaryHead() const;

    // The editor's drawing of `text`: codes show their placeholder picture;
    // turned text is copied from the cached image (rendered when there is
    // none), white leaving the window; upright text is fitted at the
    // style's size times the view's scale.
    void DrawTextInView(TScalableView* view, const CStr255_AC& text);
    // Renders the turned `text` again when the cached image no longer has
    // the object's size in the view, then invalidates the bounds and a
    // margin.
    void InvalidateTextInView(TScalableView* view, const CStr255_AC& text);
    // The preview at 72 dots per inch: the code, or `text` not fitted;
    // turned text from the cached image in transparent mode. The current
    // port is kept.
    void DrawTextPreview(OpaqueGrafPtr* port, const CStr255_AC& text);
    // The object's page rectangle at `resolution` dots per inch, each side
    // rounded to the nearest pixel.
    CRect_AC RoundedRectAtResolution(short resolution) const;

    CStr255_AC fText;
    tTextInfo fTextInfo;
    short fRotation { 0 };
    GWorldPtr fTextOffscreen { nullptr };
    short fNoPrintToFile { 0 };
    short fExtra { 0 };
    short fCodeType { kPlainTextCode };
    // The drop view's placement (filled by its drawing).
    TView* fDropView { nullptr };
    TView* fOverlayView { nullptr };
    float fDropScale { 0 };
    short fDropRotation { 0 };
    CPoint_AC fDropNodeSize;
    bool fDropInColour { false };
    bool fDropMirror { false };
    short fDropExtraRotation { 0 };
    short fNumber { 0 };

private:
    bool PrintCode(short codeType, const CStr255_AC& text, GWorldPtr dest, CRect_AC rect);
    CRect_AC RectAtResolution(short resolution) const;
};
