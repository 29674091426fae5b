#pragma once
// TOverlayView: a graphic, text or background colour of the template shown
// on the drag-and-drop page ('ovly' from view resource 1306 for graphics,
// 'text' from 1312 for texts and the background colour). The layout object
// that places it hands it its pixels: an offscreen (stretched to the frame,
// or fitted and centred) or a Core Graphics image with alpha. It draws into
// the page's drawing offscreen, never on screen, and into the snapshots of
// the composite nodes through DrawWithOffset.
//
// The operator moves a graphic by Option-dragging it (the page's overlay
// frame dragger, which ends in SetDragging). An Option-click makes a view the
// target; a file overlay of its own fixed category then opens the graphics
// window (view resource 1127) on its category and is framed 2 pixels wide
// until it gives up the target, which closes the window again. A graphic
// dragged out of that window's picker and dropped on the view replaces the
// view's graphic.
//
// Main thread only.

#include "layout/DropViewPlacing.h"

#include "framework/Adorner.h"
#include "framework/View.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

class TDataPackage;
class TOverlayObject;
class TSimpleDragHandler;
class TWindow;

inline constexpr IDType kOverlayViewID = MakeOSType("ovly");
inline constexpr IDType kTextViewID = MakeOSType("text");
// The frame round the target overlay.
inline constexpr UInt32 kDoubleFrameAdornerID = MakeOSType("frme");
inline constexpr AdornerPriority kDoubleFrameAdornerPriority = 127;

class TOverlayView : public TView, public DropOverlayForLayout {
public:
    TOverlayView() = default;
    // A copy shows the same object in the same way, without pixels, picker
    // window or drag handler of its own: the original keeps and frees them.
    TOverlayView(const TOverlayView& other);
    TOverlayView& operator=(const TOverlayView&) = delete;
    // Releases the image, disposes the offscreen, closes an open picker
    // window, takes the drop handler away.
    ~TOverlayView() override;
    TOverlayView* Clone() const override { return new TOverlayView(*this); }

    // Graphics dragged out of the picker of this view ('ovly') are dropped here.
    void DoPostCreate(TDocument* itsDocument) override;
    // Draws into the page's drawing offscreen; nothing without one.
    void Draw(const CLongRect_AC& area) override;
    // Draws the view at its frame (page coordinates) into `destination`:
    // the image, the fitted offscreen (mode 4) or the offscreen through its
    // mask (`useMask`) or with white transparent.
    void DrawWithOffset(GWorldPtr destination, bool useMask);
    // The page's cursor (its pixel readout): the view has none of its own.
    short GetCursorID() const override;

    // ---- The operator's hand -------------------------------------------------------------------
    // With Option the view becomes the target and takes the click; without,
    // the click goes on to what lies beneath.
    bool HandleMouseDown(CLongPoint_AC point, TToolboxEvent* event, CPoint_AC hysteresis,
                         EMouseDownType type) override;
    // A text view never becomes the target. A file overlay of its own
    // category opens its graphics window (when none is open) and is framed.
    bool BecomeTarget() override;
    // Closes the graphics window and takes the frame away.
    long WillingToResignTarget() override;
    // The drop of a graphic dragged out of a picker: the picker applies its
    // column, when it edits the view the graphic was dropped on.
    static void HandleDropOverlay(TView* view, const CLongPoint_AC& point, TDataPackage* package);
    // Whether `package` is a graphic from the picker that edits `view`.
    static bool IsGraphicForView(const TView* view, TDataPackage* package);
    // The end of a frame drag (`dragging` false) puts the view at `newFrame`
    // and moves the object by `distance` (template points); its start
    // changes nothing.
    void SetDragging(bool dragging, CLongRect_AC newFrame, CPoint_AC distance);
    // A file overlay that follows the current category, or a group photo,
    // takes its graphic for the current record and category again.
    void UpdateRelativeGraphics();
    TWindow* GetPickerWindow() const { return fPickerWindow; }

    // ---- Pixels and accessors ----------------------------------------------------------------
    TView* GetOverlayView() override { return this; }
    void SetOffscreen(GWorldPtr offscreen, short mode) override;
    void SetNewOffscreen(GWorldPtr offscreen) override;
    void SetImageRef(CGImageRef image) override;
    void SetMaskCopy(bool maskCopy) override { fMaskCopy = maskCopy; }
    void SetOverlayObject(TLayoutObject* object) override;
    TOverlayObject* GetOverlayObject() const { return fOverlayObject; }
    TLayoutObject* GetShownObject() const override;
    void ForgetPickerWindow() override { fPickerWindow = nullptr; }
    GWorldPtr GetOffscreen() const { return fOffscreen; }
    CGImageRef GetImageRef() const { return fImage; }
    bool GetMaskCopy() const { return fMaskCopy; }
    short GetDisplayMode() const { return fDisplayMode; }

private:
    // The view's frame as a rectangle of the page.
    CRect_AC PageFrame() const;
    void DrawInto(GWorldPtr destination, CRect_AC frame, bool useMask, bool fitInExtent);
    // Closes the graphics window, which no longer edits the view.
    void ClosePickerWindow();

    GWorldPtr fOffscreen { nullptr };        // owned
    bool fMaskCopy { false };
    TWindow* fPickerWindow { nullptr };      // owned while open
    short fDisplayMode { kOverlayStretchMode };
    CGImageRef fImage { nullptr };           // retained
    TOverlayObject* fOverlayObject { nullptr }; // not owned
    TSimpleDragHandler* fDragHandler { nullptr }; // owned
};

// The frame of the target overlay: 2 pixels wide round the view's adorn
// extent.
class TDoubleSizeFrameAdorner : public TFrameAdorner {
public:
    TDoubleSizeFrameAdorner()
        : TFrameAdorner(kDoubleFrameAdornerID, true)
    {
    }
    TDoubleSizeFrameAdorner(const TDoubleSizeFrameAdorner&) = default;
    TDoubleSizeFrameAdorner* Clone() const override { return new TDoubleSizeFrameAdorner(*this); }
    void Draw(TView* view, const CLongRect_AC& area) override;
};

extern const char* const ClassName_TOverlayView;
TView* _DefaultConstructor_TOverlayView();
