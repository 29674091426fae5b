#pragma once
// TOneUpPreviewImage: the one-up preview ('cpic' of the preview window's
// mode 4, view resource 1302). It shows one image of the sitting cut to the
// print area of the current cropping marks, centred in the view on a grey
// ground with a 1-pixel outline of the print area, and lets the operator
// shift and zoom the picture inside that area (arrow keys, '+' and '-',
// dragging and double clicks while editing, the shift-and-zoom window
// 'shzo'), colour-adjust it and lay a graphic of the graphics library over
// the print area.
//
// Every image keeps its shift, zoom, rotation and cropping in its
// "Image Properties" record ('Pref' 5000): the record of the image shown is
// written whenever another image comes, the cropping changes, the settings
// are saved and the view goes; an image with a record comes back as it was
// left, one without takes the defaults of the operations-window preferences
// scaled to its resolution. Printing reads the same record.
//
// The view composes its picture in the display offscreen, rebuilt on every
// change of image, shift, zoom, colour or graphic. A shift beyond the image
// draws the print area empty and tells the operator once per gesture (at the
// end of a drag, or the first time the area empties otherwise).
//
// Main thread only.

#include "editor/GraphicsCategoryPickers.h"
#include "preview/OneUpPreviewForWindow.h"
#include "preview/TCameraPreviewImage.h"
#include "sittings/DefaultImageProperties.h"

struct tImageProperties;

// The last graphic chosen for a one-up view; every new one-up view starts
// with it.
extern CStr255_AC gMyCategory;
extern CStr255_AC gMyName;

// The message of a print area shifted beyond its image.
inline constexpr char kShiftedTooFarMessage[] = "Images might be shifted over too far; choose Adjust and Reset!";
// Confirms that the view's shift, zoom and colour become the defaults.
inline constexpr short kOneUpDefaultsAlert = 1018;
inline constexpr short kOneUpDefaultsConfirmItem = 5;

// The image DPI value of a picture of bounds `r`: its width x 100 / 720 when
// it is wider than high, else / 576 (truncated).
short getDPIFromImageRect(CRect_AC r);

class TOneUpPreviewImage : public TCameraPreviewImage,
                           public TGraphicsOffscreenReceiver,
                           public OneUpPreviewForWindow {
public:
    TOneUpPreviewImage() = default;
    // Every field; the offscreens are copied (the display one is rebuilt).
    TOneUpPreviewImage(const TOneUpPreviewImage& other);
    TOneUpPreviewImage& operator=(const TOneUpPreviewImage&) = delete;
    // Saves the shown image's settings, closes the graphics and
    // shift-and-zoom windows, disposes the offscreens.
    ~TOneUpPreviewImage() override;
    TOneUpPreviewImage* Clone() const override { return new TOneUpPreviewImage(*this); }

    // ---- Framework hooks ----------------------------------------------------------------
    // The capture preview's set-up, then the last graphic chosen.
    void DoPostCreate(TDocument* itsDocument) override;
    // The display offscreen (built when missing) with the graphic over the
    // print area, copied 1:1; without a picture the capture preview's
    // drawing (its status message).
    void Draw(const CLongRect_AC& area) override;
    // The display offscreen is rebuilt on the next drawing.
    void ForceRedraw() override;
    // Arrows shift by 3 screen pixels, '+' and '-' zoom.
    void DoKeyEvent(TToolboxEvent* event) override;
    // While editing: a held press drags the picture, a double click zooms
    // in (out with Option). Otherwise the preview view's clicks.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // With the RGB values window open: the pixel of the display offscreen
    // under the mouse.
    short GetCursorID() const override;
    void DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                  CDependencySpace_AC* dependencySpace) override;

    // ---- The preview view's operations -----------------------------------------------------
    // Ignored while editing; otherwise the image shown until now keeps its
    // settings and the new one comes with its own (or the defaults).
    void PreviewImage(TImageFileObject* image, bool showProgress) override;
    void Rotate(long command) override;
    void ReloadImage() override;
    void DoZoomImage(bool highResolution) override;
    void ChangeCropping() override;
    // Shifts by `d` screen pixels (v, h), scaled to the picture.
    void OffsetRect(CPoint_AC d) override;
    void Reset() override;
    // After alert 1018 (item 5): shift, zoom, DPI value and colour become the
    // operations-window defaults, written at once.
    void SetSettingsAsDefault() override;
    void Zoom(bool in) override;
    void ZoomWithValue(long zoom) override;
    void StartEdit() override;
    void StopEdit() override { }
    // The end of a gesture rebuilds the picture at full quality.
    void SetDragging(bool dragging) override;
    void SaveAllSettingsToImage() override;
    // Always from the unadjusted copy, so values never add up.
    void RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool flag) override;
    // The shift, zoom and zoom slider of the tool window 'ckto' when it is open.
    void UpdateToolWindowSettings() override;
    void SetDefaultsFromPrefs() override;
    void RotateCoreImage(short angle) override;

    // ---- The graphic -----------------------------------------------------------------------------
    // Chooses the graphic (empty strings remove it), remembered for the
    // next one-up view.
    void SetGraphicsOffscreen(const CStr255_AC& category, const CStr255_AC& name) override;
    void GetCategoryAndFilename(CStr255_AC& category, CStr255_AC& name) const override;
    // Opens window 'ouol' (view resource 1128) on the graphics preference's
    // category, or brings it to the front.
    void ChangeGraphic() override;
    void OpenShiftAndZoom() override;

    // ---- Placement ---------------------------------------------------------------------------------
    CPoint_AC GetShift() const override { return fShift; }
    short GetZoom() const override { return fZoom; }
    CRect_AC GetSourceRect() const override;
    // Writes the view's settings into `image`'s properties record.
    void SavePropertiesToFile(TImageFileObject* image);
    // Rebuilds the display offscreen and draws the view; the offscreen, or
    // null without a picture.
    GWorldPtr Prepare4Drawing();
    // Redraws the view's sub-view 'mark' when it has one.
    void UpdateImagePreviewWindow();

    GWorldPtr GetDisplayOffscreen() const { return fDisplayOffscreen; }
    GWorldPtr GetGraphicOffscreen() const { return fGraphicOffscreen; }
    bool IsDragging() const { return fDragging; }

    CPoint_AC fShift;             // (v, h) in preview pixels
    short fZoom { 0 };            // preview pixels per side; positive enlarges

private:
    // The composed picture, without drawing it or telling the operator
    // anything (it also runs inside Draw).
    GWorldPtr BuildDisplayOffscreen();
    // The print area: the crop rectangle fitted and centred in the view.
    CRect_AC PrintArea() const;
    // The part of `picture` shown (source) and where it goes in the view
    // (target): the print area's crop, then the zoom, then the shift.
    void PlaceRects(GWorldPtr picture, CRect_AC& source, CRect_AC& target) const;
    short PictureDPI() const;
    void TakeUnadjustedCopy();
    void DisposeDisplay();
    // Whether `image` is still an image of the current list.
    static bool IsListed(const TImageFileObject* image);

    GWorldPtr fDisplayOffscreen { nullptr };
    bool fDragging { false };
    GWorldPtr fGraphicOffscreen { nullptr };
    CStr255_AC fGraphicCategory;
    CStr255_AC fGraphicName;
    GWorldPtr fUnadjustedCopy { nullptr };
    // The operator was told that the picture is shifted too far; told again
    // once the print area was filled in between.
    bool fToldShiftedTooFar { false };
    // The last rebuild found no part of the picture inside the print area.
    bool fSourceEmpty { false };
};

extern const char* const ClassName_TOneUpPreviewImage;
TView* _DefaultConstructor_TOneUpPreviewImage();
