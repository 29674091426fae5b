#pragma once
// TDropPreviewImage: an image node of the drag-and-drop page ('pict', view
// resource 1304), made by the template's image object. It shows one image of
// the sitting inside the object's frame with its own zoom, shift, rotation,
// colour and border, and draws itself into the page's drawing offscreen,
// never on screen. A node without an image shows the empty-frame icon of its
// template rotation (1121-1124 for 0, 90, 180 and 270 degrees, 1101 for
// any other), or, turned by a free angle, the placeholder picture 153.
//
// The node owns every offscreen it holds and its key manager; the image
// object belongs to the sitting's image list. A copy starts without
// offscreens (the preview offscreen aside, which the preview view copies)
// and makes its own key manager.
//
// Main thread only.

#include "layout/DropViewPlacing.h"
#include "preview/TPreviewImage.h"

#include "chromakey/ChromaKeySettings.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

class TDataPackage;
class TSimpleDragHandler;
class TDropView;
class TImageFileObject;
class TShellKeyMgr2;
struct tCKImageProperties;

// Icons of an empty node and the placeholder of a turned one.
inline constexpr short kEmptyNodeIcon0 = 1121;
inline constexpr short kEmptyNodeIcon90 = 1122;
inline constexpr short kEmptyNodeIcon180 = 1123;
inline constexpr short kEmptyNodeIcon270 = 1124;
inline constexpr short kEmptyNodeIconOther = 1101;
inline constexpr short kTurnedNodePicture = 153;

// The preview window's mask export commands.
inline constexpr long kSaveMaskOnlyCommand = 1247;
inline constexpr long kSaveImageWithMaskCommand = 1248;
inline constexpr long kSaveKeyedImageWithMaskCommand = 1249;

// The zoom-box factor last set on any node (the chroma-key code reads it).
extern short gBoxScaleValue;

class TDropPreviewImage : public TPreviewImage, public DropNodeForLayout {
public:
    TDropPreviewImage();
    TDropPreviewImage(const TDropPreviewImage& other);
    TDropPreviewImage& operator=(const TDropPreviewImage&) = delete;
    ~TDropPreviewImage() override;
    TDropPreviewImage* Clone() const override { return new TDropPreviewImage(*this); }

    // The preview view's step, then the node's own key manager.
    void DoPostCreate(TDocument* itsDocument) override;
    // Logs the call and focuses the node when it is activated.
    void Activate(bool activating);
    void ForceRedraw() override;
    // Draws into the page's drawing offscreen (nothing without one).
    void Draw(const CLongRect_AC& area) override;
    // Copies the composite picture, else the view picture, whole onto the
    // node's frame in `destination`; nothing when the node has neither.
    void DrawWithOffset(GWorldPtr destination);
    // 513 with Command and Option, 512 with Command, 500 under the tools
    // 'move' and 'zmsh', 2002 (2001 with Option) under 'zoom'; -1 (no cursor
    // of its own: the page's pixel readout shows when it reads) when the
    // node is not selected and under every other tool.
    short GetCursorID() const override;

    // ---- Mouse, keys and menus (DropNodeInteraction.cpp) ---------------------------------------
    // Selection, the tools' clicks, the drag of the image out of the node.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // Delete and Clear empty the node (alert 1043); arrows, '+' and '-'
    // shift and zoom a selected node.
    void DoKeyEvent(TToolboxEvent* event) override;
    // Releasing an arrow, '+' or '-' ends the gesture (full rebuild).
    void DoKeyUp(TToolboxEvent* event) override;
    // Command-Delete moves the shown image to the trash.
    void DoCommandKeyEvent(TToolboxEvent* event) override;
    // Commands 1150-1153 only on a selected node; 1151-1153 turn it.
    void DoSetupMenus() override;
    void DoMenuCommand(CommandNumber command) override;
    // In the modal preview window the node keeps the target (99); elsewhere
    // it is deselected and the tool windows are hidden.
    long WillingToResignTarget() override;

    // The drop handler of 'drim' packages (made in DoPostCreate): the image
    // of another node moves here (copied with Option). A thumbnail dropped
    // on the node goes to the preview view's own handler ('prim').
    static void HandleDragImage(TView* target, const CLongPoint_AC& where, TDataPackage* package);

    // ---- Selection and gestures ------------------------------------------------------------------
    // Nothing when the state stays; else the page redraws the node and the
    // tool windows follow it.
    void SetSelected(bool select) override;
    // Starting a gesture snapshots the views above the node (fast path);
    // ending it stores the key record in the key modes and rebuilds fully.
    void SetDragging(bool dragging) override;
    // Modes 5 and 6; mode 3 while the shift-and-zoom window is shown;
    // otherwise a kiosk page with one image object or that window shown.
    bool DoNotUseDragAndDropToolWindow() const;

    // ---- Zoom (steps of 3 pixels of source inset) ---------------------------------------------------
    short GetZoomValue() const override { return short(fZoomSteps * 3); }
    void SetZoomValue(short pixels);
    void ZoomWithValue(long steps) override;
    void ZoomFaster(bool in, short steps);
    void ZoomIn();
    void ZoomOut();
    void Zoom(bool in) override;
    void ResetZoom();
    // The most steps the shown picture takes: the zoomed source keeps at
    // least one pixel each way. SHRT_MAX without a picture or placement.
    short MaxZoomSteps() const;
    // Large preview of the shown image (full-screen for image size 2).
    void DoZoomImage(bool highResolution) override;
    // Kind 0: the node's image; 1 and 2: the keyed page at those levels.
    void DoZoomImage2(short kind) override;

    // ---- Shift -------------------------------------------------------------------------------------------
    // A mouse movement: taken once or twice by the crop's scale to the node.
    void OffsetRect(CPoint_AC delta) override;
    void Offset(CPoint_AC delta);
    void SetOffset(CPoint_AC offset);
    // The shift; its horizontal part negated for a mirrored node.
    void GetOffset(CPoint_AC& out) const override;
    void ResetShift();
    // An arrow, '+' or '-' key (first character of `key`), then the key
    // record is stored.
    void DoShiftZoom(const unsigned char* key);

    // ---- Rotation and whole-node commands ---------------------------------------------------------
    // Turns the image by a quarter-turn command and applies the node's looks again.
    void Rotate(long command) override;
    // Zoom and shift back to 0 (stored in the key modes, change 2022).
    void Reset() override;
    // After alert 1089 answered 5: the shift, zoom and colour become the
    // chroma-key defaults.
    void SetSettingsAsDefault() override;
    // The tool windows' sliders and texts show the shift and zoom.
    void UpdateToolWindowSettings() override;
    void GetNodeAndImageInfo(CStr255_AC& nodeName, CStr255_AC& fileName, CPoint_AC& size,
                             CStr255_AC& folderName) override;

    // ---- Loading ------------------------------------------------------------------------------
    // Shows `image` (an item of the current input handler's list) without
    // the follow-up steps of a drop: a page load, a thumbnail click.
    void LoadImage(TImageFileObject* image, bool unused) override;
    // The full load of a drop or a change notification, with the progress
    // window and the follow-up steps (school order, first drop, prints).
    void PreviewImage(TImageFileObject* image, bool unused) override;
    // Restores the stored settings and rebuilds from the image already read.
    void FastPreviewImage(TImageFileObject*, bool) override;
    // Reads the shown image again (turned, or with new conversion settings).
    void ReloadImage() override;
    // A new offscreen of the shown image at the size the node's size code
    // asks for; null when reading failed.
    GWorldPtr GetImageFromImageSize();
    // A new offscreen (the caller owns it) of the image before colour
    // adjustment; null when it cannot be read.
    GWorldPtr GetOriginalPreviewImage() override;
    // Empties the node; the image reference is dropped in every case.
    void ResetView() override;
    // Image-list changes: 1324, 1335, 1342, 1354, 1370 and 1376 here.
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;

    // The first image dropped on the page, taken from `first` at once: its
    // image, view rotation and a copy of its pixels, then its offset and
    // zoom. False (the node keeps its old pixels) when no copy is made.
    bool TakeFirstDrop(const TDropPreviewImage& first);

    // ---- Display pipeline ------------------------------------------------------------------------
    // The crop (resize mode 1) or fit rectangle of the preview offscreen.
    void CalculateResizeRects();
    // Rebuilds the view offscreen from the preview offscreen (zoom, shift,
    // junk mask); with `redraw` the page shows it at once. True when the
    // whole key page was redrawn as well.
    bool Prepare4Drawing(bool redraw);
    // Forgets the snapshot of the page and prepares the pixels again.
    void PrepareAgain() override;
    // Snapshots of the page around the node, in the node's frame: all views
    // beneath it (rebuilt), with `onlyAbove` those above it (made only when
    // missing), and the overlays beneath it (rebuilt).
    void NewPrepareOverlayOffscreen();
    void PrepareOverlayOffscreen(bool onlyAbove);
    void NewPrepareOverlayOffscreen2();
    // Disposes the snapshot and keeps `offscreen` (null allowed).
    void SetOverlayOffscreen(GWorldPtr offscreen);
    // Draws `picture` turned by the node's free angle into `page` at `frame`.
    void DrawRotated(GWorldPtr page, GWorldPtr picture, CRect_AC frame);
    // Another image node of the page overlaps this one.
    bool CheckForIntersection() const;
    // The page holds another image node.
    bool MoreThanOneImageObject() const;

    // ---- Colour ----------------------------------------------------------------------------------
    void GetColorSettings(myImageColorAdjustInfo* settings) const override;
    void GetColorAdjustValues(myImageColorAdjustInfo* settings) override;
    void RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool rebuild) override;

    // ---- Stored key settings ---------------------------------------------------------------------
    // Restores offset, zoom, key, masks and angle from the image file's
    // record (or the defaults) by the window and mode the node sits in.
    void LoadCKPropertiesFromFile();
    // Stores them into the image file (key pages and the modal preview only).
    void SaveCKPropertiesToFile();
    void SaveAllSettingsToImage() override { SaveCKPropertiesToFile(); }
    // The record stored in the image file goes to the chosen images of the
    // sitting (the input handler asks which); nothing without one.
    void ApplyCKPropertiesToAllFiles() override;
    void SetDefocusValues(short defocus, short inward, float shrink);
    void GetDefocusValues(short* defocus, short* inward, float* shrink) const override;
    // All four junk shapes / the 25 junk points.
    void GetJunkMaskData(tJunkMaskStructure* out) const override;
    void GetJunkMaskPoints(CPoint_AC* out) const override;
    // The points are left untouched by both.
    tJunkMaskStructure GetExclusionMask(CPoint_AC* points) const override;
    void SetExclusionMask(tJunkMaskStructure mask, CPoint_AC* points);

    // ---- Keying and the template's stored key (DropNodeKeying.cpp) --------------------------------
    // One keying pass of `foreground` against `background` into `output`;
    // `fresh` also reshapes the key from its first sample and takes the
    // default key.
    void DoChromaKeying(GWorldPtr foreground, GWorldPtr background, GWorldPtr output, bool fresh);
    // Mode 6: stores the key into the shown template's ".ck" file (the
    // exclusion mask first); with `ask` an unchanged key writes nothing and
    // a changed one asks with alert 1040. True when the file was written.
    bool SaveCKPropertiesWithCKFile(bool ask);
    // Mode 6: copies the template's key record, colour record and exclusion
    // mask into the image file; the node itself is left as it is.
    void LoadCKPropertiesFromTemplateFile() override;
    // Mode 6: the template's colour record becomes the current colour values.
    void LoadCKColorAdjustPropertiesFromTemplateFile();

    // ---- Editing the key (DropNodeEditing.cpp) -------------------------------------------------------
    // Modes 5 and 6: binds the chroma-key tool window ('ckto', mode 5) or the
    // all-tools window ('natw', mode 6) to the node and opens it; any other
    // mode: the preview view's own tool window. Nothing in the modal preview.
    void StartEdit() override;
    // The zoomed editing window on the full-size image, from the key tool of
    // the drag-and-drop tool window (deselects the node first) ...
    void GoToZoomChromaKeyMode();
    // ... and from the chroma-key tool window (the node stays selected).
    void GoToZoomChromaKeyMode2();
    // The whole keyed page for previewing: kind 1 the shown page, 3 the
    // preview template (else the shown page) at `dpiForCKPreview`, both owned
    // by the caller; kind 2 prints a print preview and returns null, as do
    // other kinds and modes other than 5 and 6.
    GWorldPtr CreateCKOffscreen(short kind);

    // ---- Mask exports (DropNodeMaskExports.cpp) ----------------------------------------------------
    // The preview window's commands 1247-1249; any other does nothing.
    void SaveMask(long command) override;
    // Only a keyed node has a matte: each export needs the keyed composite;
    // the picture with its matte needs the node's picture as well, and the
    // keyed one a node showing its composite, not the matte.
    bool CanSaveMask(long command) const override;
    // The matte as a 72-dpi Photoshop file ("Temp File").
    void SaveMaskOnly();
    // The matte ORed into the view picture's alpha, saved as a 72-dpi
    // Photoshop file ("Temp File 2"); nothing without a view picture.
    void SaveImageWithMask();
    // A copy of the composite with the matte as its alpha, in the format
    // chosen in the dialog ("Temp File 2"); nothing while the matte shows.
    void SaveCKImageWithMask();

    // Test seam: each call a keying pass makes on its key manager, in order.
    struct KeyingCall {
        const char* name;         // "SetFGGWorldPtr", "InitializeModes", "Reshape" ...
        GWorldPtr world;          // the world handed over, if any
        short angle;              // SetDoExclusionMask's angle
    };
    using KeyingCallObserver = void (*)(const KeyingCall& call);
    static void SetKeyingCallObserver(KeyingCallObserver observer);

    // ---- Settings from the template object --------------------------------------------------
    TView* GetNodeView() override { return this; }
    void SetResizeMode(short mode) override { TPreviewImage::SetResizeMode(mode); }
    void SetNodeFileName(const unsigned char* name) override;
    void SetDropImageSpecs(bool color, bool mirror, short markedImageNumber, short conversionType) override;
    void SetImageSize(short size) override { fImageSize = size; }
    // Stores the flag; the default key, when one is stored, goes to the
    // key manager.
    void SetDoComposite(bool composite) override;
    void SetImageWidthAndHeight(float width, float height) override;
    void SetBorderSpecs(short flag, short width, CRGBColor_AC color) override;
    // The first call records the start angle and direction; the zoom box is
    // recomputed; with `rebuild` the node is redrawn.
    void SetDoOtherAngle(short on, short angle, short direction, bool rebuild) override;
    void EnableAngleView(bool on) override { fAngleViewEnabled = on; }
    void SetRotationStartValue(float degrees) override { fRotationStartValue = degrees; }
    // Stores the factor, also in gBoxScaleValue; recomputes the zoom box.
    void SetZoomBoxFactor(short factor, bool rebuild);
    // The angle; its direction into `direction`.
    short GetAngle(short& direction) const override;

    // ---- What the image object prints (the shift, zoom, colour and junk
    // shapes are the readers below and above) ---------------------------------------------------
    short GetImageToPrint() const override { return TPreviewImage::GetImageToPrint(); }
    float GetRotation() const override { return TPreviewImage::GetRotation(); }
    short GetResizeMode() const override { return TPreviewImage::GetResizeMode(); }
    bool HasPicture() const override { return fPreviewOffscreen != nullptr; }
    float GetImageScalingFactor() const override;

    // ---- Readers ------------------------------------------------------------------------------
    short GetMarkedImageNumber() const { return fMarkedImageNumber; }
    bool IsColor() const { return fColor; }
    bool IsMirror() const { return fMirror; }
    short GetConversionType() const { return fConversionType; }
    TShellKeyMgr2* GetChromaKeyMgr() const override { return fKeyMgr; }
    GWorldPtr GetGraphicsOffscreen() const { return fOverlayOffscreen; }
    GWorldPtr GetViewOffscreen() const { return fViewOffscreen; }
    GWorldPtr GetCompositeOffscreen() const { return fCompositeOffscreen; }
    short UseAnyAngle() const { return fAnyAngleOn; }
    short GetZoomBoxValue() const { return fZoomBoxFactor; }
    bool IsComposite() const { return fComposite; }
    bool IsSelected() const override { return fSelected; }
    GWorldPtr GetThumbNailImage() const;
    float GetRotationStartValue() const { return fRotationStartValue; }
    bool IsAngleViewEnabled() const { return fAngleViewEnabled; }
    const unsigned char* GetNodeFileName() const { return fNodeFileName; }
    CRect_AC GetZoomBoxRect() const { return fZoomBoxRect; }
    void GetBorderSpecs(short& flag, short& width, CRGBColor_AC& color) const;
    short GetImageSize() const { return fImageSize; }
    float GetImageWidth() const { return fImageWidth; }
    float GetImageHeight() const { return fImageHeight; }
    short GetStartAngle() const { return fStartAngle; }
    short GetStartDirection() const { return fStartDirection; }

    // ---- Fields (the page and the interaction code read them) ------------------------------------
    float fRotationStartValue { 0 };
    CPoint_AC fOffset;
    bool fOverlayReady { false };
    short fZoomSteps { 0 };
    bool fSelected { false };
    GWorldPtr fExtMonitorOffscreen { nullptr }; // owned
    CRect_AC fCKSrcRect;
    CRect_AC fNewTestBnds;
    CRect_AC fCKDstRect;
    bool fAngleViewEnabled { false };
    CPoint_AC fReservedPoints[25] {};
    CPoint_AC fJunkMaskPoints[25] {};
    GWorldPtr fUnadjustedOffscreen { nullptr }; // owned
    CRect_AC fResizeSrcRect;
    CRect_AC fResizeDstRect;
    CRect_AC fLastDstRect;
    GWorldPtr fViewOffscreen { nullptr };       // owned
    bool fDragging { false };
    bool fColor { true };
    bool fMirror { false };
    short fConversionType { 0 };
    Str31 fNodeFileName { 0 };
    short fMarkedImageNumber { 0 };
    GWorldPtr fOverlayOffscreen { nullptr };    // owned
    short fImageSize { 1 };
    bool fComposite { false };
    TShellKeyMgr2* fKeyMgr { nullptr };         // owned
    TSimpleDragHandler* fDropHandler { nullptr }; // owned: 'drim' packages (the base's takes thumbnails)
    GWorldPtr fCompositeOffscreen { nullptr };  // owned
    RGBColor fBackingColor { 0, 0, 0 };
    bool fBackingColorPicked { false };
    short fBorderFlag { 0 };
    short fBorderWidth { 0 };
    CRGBColor_AC fBorderColor;
    CRect_AC fLastExtent;
    short fAnyAngleOn { 0 };
    short fAngle { 0 };
    short fAngleDirection { 0 };
    short fStartAngle { -99 };
    short fStartDirection { -99 };
    CRect_AC fZoomBoxRect;
    short fZoomBoxFactor { 0 };
    float fImageWidth { 0 };
    float fImageHeight { 0 };
    short fDefocus { 0 };
    short fInward { 0 };
    float fShrink { 0 };
    tJunkMaskStructure fJunkMask[4] {};
    tJunkMaskStructure fExclusionMask {};

private:
    // Steps clamped to MaxZoomSteps, then the view rebuilt.
    void SetZoomSteps(long steps);
    // Delete and Clear: empties a selected node showing an image after
    // alert 1043 answered 1; true when it was emptied.
    bool AskAndEmpty();
    // In the key modes: stores the key record and broadcasts 2022.
    void StoreKeyRecordAndBroadcast();
    // The page the node sits on, or null.
    TDropView* Page() const;
    // Pops up the node's image menu ('pop9' of its view), its chroma-key
    // zoom items set for the page first.
    void PostImageMenu();
    // The preview window's mode; 0 without one or in the modal preview window.
    short PreviewMode() const;
    bool InModalPreview() const;
    // Grey, mirror and conversion on a freshly read preview offscreen.
    void ApplyImageSettings(GWorldPtr picture) const;
    // Steps shared by the loaders: the tool window's resets, the handler's
    // current file and rotation.
    void ResetWhatTheToolWindowDoesNotKeep(const TImageFileObject* image);
    void MakeCurrentAndTurn(float rotation);
    // The key manager's scaling: image width over node width (1 for a node
    // without width).
    void SetKeyScaling();
    // The page's 'file' text view shows `name`.
    void ShowFileName(const CStr255_AC& name);
    // Invalidates the node's frame on the page and updates the page.
    void InvalidateOnPage();
    // The record as the node stores it; `turned` turns the offset back to
    // the unrotated image.
    void FillCKRecord(tCKImageProperties& record, bool turned) const;
    // The keyed parts of a record (angle, zoom box, exclusion shape ...).
    void TakeCKRecord(const tCKImageProperties& record, bool withCropMark);
    // The default key values of a node without a record.
    void TakeCKDefaults();
    // The ".ck" file beside the shown template (its full name and ".ck");
    // false without a template. With `create` a missing file is made.
    bool TemplateKeyFile(FSSpec& out, bool create) const;
    // Steps 9 and 12 of a rebuild: the picture turned by the free angle
    // with its junk mask, and the keyed composite over the page beneath.
    void DrawTurnedComposite(GWorldPtr preview, CRect_AC source, CRect_AC target, bool junkMask);
    void BuildComposite(CRect_AC target);
    // The frame grown to a square of its diagonal, centred on it.
    void ComputeZoomBox();
    // The key tool's click on a keyed node, with the keying view of `keyWindow`.
    void SampleKey(TWindow* keyWindow, const CLongPoint_AC& where, short clicks);
    // Closes 'cotu', reads the full-size image and opens the zoomed editing
    // window in the operation mode of the keying view of `toolWindow`.
    void OpenZoomedEditing(IDType toolWindow);
    // Rebuilds the graphics beneath the node for the zoomed window; with none
    // the operator is told why the window cannot open, and the answer is false.
    bool PrepareZoomedBackground();
    // The print preview of the keyed page on a canvas of `templateName`
    // (turned to the first image's orientation when such a template exists).
    void PrintKeyedPreview(TDropView* shown, const CStr255_AC& templateName, short dpi);
    // The preview window's colour effect for this node: 0 none, 2 grey,
    // 3 sepia, 4 old-time photo.
    short ColorEffect() const;
    void ApplyColorEffect(GWorldPtr picture, short effect) const;
};

extern const char* const ClassName_TDropPreviewImage;
TView* _DefaultConstructor_TDropPreviewImage();
