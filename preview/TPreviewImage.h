#pragma once
// TPreviewImage: the view that shows one image of the sitting's image list at
// the size of the view ('cpic' of the preview window, each half of the
// side-by-side mode, and the base of the capture preview and the drop view's
// image node). It reads the image through the current input handler, draws it
// fitted and centred (or filling the view) with an optional crop frame,
// follows the image list's change broadcasts, opens its image popup ('pop9',
// posted as the popup 'cpic'), keeps the window's file-name field 'file' and
// its mark check box 'mark' up to date, turns the image by menu command and
// hands it to the zoom window.
//
// The view registers itself with the image list in DoPostCreate; the
// dependency is dropped when either side is destroyed, so a broadcast never
// reaches a freed view. Without a shown image the operations that need one
// (ReloadImage, Rotate, RedrawImageWithNewColorSettings) do nothing.
//
// Main thread only.

#include "framework/View.h"
#include "prefs/myImageColorAdjustInfo.h"

#include "base/CStr255_AC.h"
#include "base/Geometry.h"
#include "graphics/QDTypes.h"

class TCheckBox;
class TSimpleDragHandler;
class TImageFileObject;
class TPathClickStaticText;

// Identifiers of the view and the views around it.
inline constexpr IDType kPreviewImageViewID = MakeOSType("cpic");
inline constexpr IDType kImagePopupID = MakeOSType("pop9");
inline constexpr IDType kFileNameFieldID = MakeOSType("file");
inline constexpr IDType kMarkCheckBoxID = MakeOSType("mark");

// Rotation commands of the preview window's menu and of the image popup.
enum : long {
    kRotate90Command = 1151,
    kRotate180Command = 1152,
    kRotate270Command = 1153,
    kRotateToInputOrientationCommand = 1166,
};

// Sent straight to the view by a Core Image slider view when it is bound
// to it (1359, the values changed, comes from the image list as well).
inline constexpr long kColorViewAttached = 1362;

// Sent through the image list by a drag-and-drop box whose shift, zoom and
// key were stored (the data is that box, a TPreviewImage).
inline constexpr long kNodeKeyRecordStored = 2022;

// The menu of menus.json that fills the popup 'pop9' (the view's own items
// below, the list commands in preview/ImagePopupMenu.h).
inline constexpr short kImagePopupMenuID = 2011;

// Items of the image popup 'cpic' that the view handles itself.
enum : short {
    kPopupRotate90 = 7,
    kPopupRotate180 = 8,
    kPopupRotate270 = 9,
    kPopupRotateToInput = 10,
    kPopupZoom = 21,
    kPopupZoomHighResolution = 22,
    kPopupChromaKeyZoom = 23,
    kPopupChromaKeyZoom2 = 24,
    kPopupOneToOne = 25,
    kPopupSideBySide = 26,
    kPopupSideBySideHighResolution = 27,
    kPopupCroppingMarks = 29,
};

// The cropping-mark dialog (view resource 1215).
inline constexpr short kCroppingMarkWindowID = 1215;

class TPreviewImage : public TView {
public:
    TPreviewImage();
    // Every field but the offscreens: the copy gets its own copy of the
    // preview offscreen and makes its screen copy when drawn (each view
    // disposes of its own). The image is shared.
    TPreviewImage(const TPreviewImage& other);
    // Clears the image's shown-in-a-preview flag, disposes both offscreens.
    ~TPreviewImage() override;
    TPreviewImage* Clone() const override { return new TPreviewImage(*this); }

    // Finds 'file' in the superview's superview, makes the drag handler that
    // takes thumbnails dropped on the view ('prim', HandleShowPI), registers
    // with the image list and shows the (empty) file data.
    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;
    // Control-click and press-and-hold post the popup 'cpic'; a double click
    // zooms.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The popup's items (event 11: the list commands first, then the
    // view's own) and the mark check box.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    // The image list's change codes.
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;
    // The colour picker: while the RGB values window is open, the pixel of
    // the screen copy under the mouse (its 8-bit red, green and blue) and the
    // mouse position (view coordinates) go to the window's view; nothing over
    // the margin around the drawn image. Answers the arrow cursor.
    short GetCursorID() const override;

    // ---- What the subclasses override ---------------------------------------------
    // Shows `image`, an item of the current input handler's list.
    virtual void PreviewImage(TImageFileObject* image, bool showProgress);
    virtual void FastPreviewImage(TImageFileObject*, bool) { }
    // The fast load of a dropped thumbnail (the preview preference
    // specialFastDrawOption): the drop view's image node loads the image
    // without the progress window; a plain preview view shows it.
    virtual void LoadImage(TImageFileObject* image, bool unused);
    // Turns the shown image by one of the rotation commands.
    virtual void Rotate(long command);
    // Reads the shown image again with the view's rotation.
    virtual void ReloadImage();
    // Shows nothing.
    virtual void ResetView();
    // Shows the image in the zoom window: the full-size image (with the
    // view's colour settings) or a copy of the preview; the composite of the
    // customers' monitors' template instead when there is one.
    virtual void DoZoomImage(bool highResolution);
    // Shows the image on the customers' monitors: in their own template
    // when there is one, else the picture itself.
    void ShowNewImageOnMonitors();
    // The chroma-key zoom of a keyed node (1: the keyed page, 2: at twice the
    // size); the plain preview has none, so this does nothing here.
    virtual void DoZoomImage2(short kind);
    // Writes the node's matte or its image with the matte (commands 1247 to
    // 1249); the plain preview has no matte, so this does nothing here.
    virtual void SaveMask(long command);
    // Whether SaveMask(command) has something to write now.
    virtual bool CanSaveMask(long) const { return false; }
    // The cropping-mark dialog.
    virtual void ChangeCropping();
    virtual void OffsetRect(CPoint_AC) { }
    virtual void Reset() { }
    virtual void SetSettingsAsDefault() { }
    virtual void Zoom(bool) { }
    virtual void ZoomWithValue(long) { }
    virtual void StopEdit() { }
    // Opens the edit tool window 'ckto' for this view (found, or made from
    // its view resource); without a shown image only a message.
    virtual void StartEdit();
    virtual void SetDragging(bool) { }
    virtual void SaveAllSettingsToImage() { }
    // A keyed node gives the key record stored in its image to the other
    // images of the sitting; nothing in this class.
    virtual void ApplyCKPropertiesToAllFiles() { }
    virtual void GetColorAdjustValues(myImageColorAdjustInfo* settings);
    // Reads the shown image again and applies `settings` to it.
    virtual void RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool flag);
    // A new copy of the preview offscreen (the caller owns it), or null.
    virtual GWorldPtr GetOriginalPreviewImage();
    // The shown image's name, pixel size and folder name; nothing without an
    // image (the node text is never written here).
    virtual void GetNodeAndImageInfo(CStr255_AC& node, CStr255_AC& name, CPoint_AC& size, CStr255_AC& folder);
    virtual void UpdateToolWindowSettings() { }
    virtual void SetDefaultsFromPrefs() { }
    virtual void RotateCoreImage(short) { }

    // ---- Non-virtual ----------------------------------------------------------------
    // Items 23 and 24 of the image popup 'pop9' (the chroma-key zoom) are
    // enabled only for the image node of a chroma-key page (the preview
    // window in mode 5 or 6); run before the popup is shown.
    void EnableChromaKeyZoomItems();
    // Normalised once: 360 off at 360 or more, then 360 on below 0.
    void SetRotation(float degrees);
    float GetRotation() const { return fRotation; }
    // Makes the shown image current in the handler and writes the file-name
    // field ("name  [W:w H:h]").
    void SetFileSpecs();
    // The 1-based index of the shown image in the list; -1 without one.
    short GetImageToPrint() const;
    // Where the picture lies in the view (local coordinates): the fitted
    // image as drawn, the whole view when it fills it or shows nothing yet
    // (the next image comes there).
    CLongRect_AC PictureArea() const;
    // The crop rectangle in the preview offscreen's coordinates.
    CRect_AC GetCropRect() const;
    // Sets the cropping mode (1 none, 2 8x10, 3 10x8, 4 5x7, 5 7x5, 6 free
    // ratio), retitles the window and, with saveAsDefault, stores it in the
    // preview preferences (not written to storage).
    void SetCropping(short mode, bool saveAsDefault);
    void SetResizeMode(short mode) { fResizeMode = mode; }
    short GetResizeMode() const { return fResizeMode; }
    // A new full-size offscreen of the shown image (the caller owns it), read
    // with the view's rotation; null without an image or when it cannot be read.
    GWorldPtr GetHighResImage();

    // ---- State, for the windows that hold the view ------------------------------------
    TImageFileObject* GetImage() const { return fImage; }
    // The view refers to `image` (an item of the current input handler's
    // list) without reading it: what it shows stays as it is.
    void SetImage(TImageFileObject* image) { fImage = image; }
    GWorldPtr GetPreviewOffscreen() const { return fPreviewOffscreen; }
    GWorldPtr GetScreenOffscreen() const { return fScreenOffscreen; }
    short GetCroppingMode() const { return fCroppingMode; }
    short GetCropWhere() const { return fCropWhere; }
    RGBColor GetCropFrameColor() const { return fCropFrameColor; }
    double GetHRatio() const { return fHRatio; }
    double GetVRatio() const { return fVRatio; }
    long GetLastChange() const { return fLastChange; }
    // The edit tool window was opened for this view.
    bool IsEditing() const { return fEditing; }
    void SetEditing(bool editing) { fEditing = editing; }

protected:
    // Disposes both offscreens.
    void DisposeOffscreens();
    // The rectangle the image is drawn in (fit mode), in local coordinates.
    CRect_AC ImageTarget() const;

    GWorldPtr fPreviewOffscreen { nullptr };
    GWorldPtr fScreenOffscreen { nullptr };
    TImageFileObject* fImage { nullptr };
    short fResizeMode { 2 };
    float fRotation { 0 };
    TPathClickStaticText* fFileNameText { nullptr };
    short fCroppingMode { 1 };
    RGBColor fCropFrameColor { 0, 0, 0 };
    double fHRatio { 1.0 };
    double fVRatio { 1.0 };
    long fLastChange { 0 };
    short fCropWhere { 1 };
    myImageColorAdjustInfo fColorSettings {};
    bool fEditing { false };
    // The drop target of the view (owned); a subclass may put its own in
    // its place.
    TSimpleDragHandler* fDragHandler { nullptr };

private:
    // Reads the shown image through the handler with `rotation` under the
    // progress indicator ("Loading Preview Image").
    void ReadPreview(float rotation);
    // The view's check box 'mark', or null.
    TCheckBox* MarkCheckBox() const;
    // The ten current Core Image values into the shown image's colour record.
    void WriteCurrentColorValues();
};

extern const char* const ClassName_TPreviewImage;
TView* _DefaultConstructor_TPreviewImage();
