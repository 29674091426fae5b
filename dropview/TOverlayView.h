#pragma once
// TOverlayView: a graphic, text or background colour of the template shown
// on the drag-and-drop page ('ovly' from view resource 1306 for graphics,
// 'text' from 1312 for texts and the background colour). The layout object
// that places it hands it its pixels: an offscreen (stretched to the frame,
// or fitted and centred) or a Core Graphics image with alpha. It draws into
// the page's drawing offscreen, never on screen, and into the snapshots of
// the composite nodes through DrawWithOffset.
//
// Main thread only.

#include "layout/DropViewPlacing.h"

#include "framework/View.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

class TOverlayObject;
class TWindow;

inline constexpr IDType kOverlayViewID = MakeOSType("ovly");
inline constexpr IDType kTextViewID = MakeOSType("text");

class TOverlayView : public TView, public DropOverlayForLayout {
public:
    TOverlayView() = default;
    // A copy shows the same object in the same way, without pixels, picker
    // window or drag handler of its own: the original keeps and frees them.
    TOverlayView(const TOverlayView& other);
    TOverlayView& operator=(const TOverlayView&) = delete;
    // Releases the image, disposes the offscreen, closes an open picker window.
    ~TOverlayView() override;
    TOverlayView* Clone() const override { return new TOverlayView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    // Draws into the page's drawing offscreen; nothing without one.
    void Draw(const CLongRect_AC& area) override;
    // Draws the view at its frame (page coordinates) into `destination`:
    // the image, the fitted offscreen (mode 4) or the offscreen through its
    // mask (`useMask`) or with white transparent.
    void DrawWithOffset(GWorldPtr destination, bool useMask);
    // The page's cursor (its pixel readout): the view has none of its own.
    short GetCursorID() const override;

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

    GWorldPtr fOffscreen { nullptr };        // owned
    bool fMaskCopy { false };
    TWindow* fPickerWindow { nullptr };      // owned while open
    short fDisplayMode { kOverlayStretchMode };
    CGImageRef fImage { nullptr };           // retained
    TOverlayObject* fOverlayObject { nullptr }; // not owned
};

extern const char* const ClassName_TOverlayView;
TView* _DefaultConstructor_TOverlayView();
