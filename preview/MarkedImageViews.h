#pragma once
// The views of windows that list a sitting's marked images side by side, and
// the single-image window a double click opens.
//
// - TImageView: one cell, the image cropped as it will print (crop mode, zoom
//   and shift of the image's own record, read at every draw, else of the
//   preview preferences) under the studio's landscape or portrait overlay
//   from the folder "Santa" of the graphics folder: the PNG overlays when
//   "portrait.png" is there, else the PICT overlays through their masks.
// - TPelmoImageView: the retailer's cell; a double click shows the image
//   alone with its file name (window 1541).
// - TBasicImageView: an offscreen fitted whole into the view, centred.
// - TBasicImageView2: a plain cell with an image number.
// - TMySimplePreviewWindow: the single-image window (1541, 1548) with the
//   file name 'flnm' and the picture 'view'.
//
// A double click on a TImageView or TBasicImageView2 cell compares the two
// checked cells ('mrk1' on) of the window's view 'view' side by side; with
// any other number checked it shows the clicked image rendered into its
// print template (window 1548). Cells without an offscreen draw nothing and
// ignore clicks.
//
// A view and its clones (Clone) show the same offscreens: the worlds are
// disposed when the last view that holds them lets them go.
//
// Main thread only.

#include "framework/View.h"
#include "framework/Window.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

#include <memory>

inline constexpr short kSimplePreviewWindowResource = 1541;  // file name and cell
inline constexpr short kTemplatePreviewWindowResource = 1548; // the print template
inline constexpr IDType kSimplePreviewNameID = MakeOSType("flnm");
inline constexpr IDType kSimplePreviewViewID = MakeOSType("view");
inline constexpr IDType kMarkedCellCheckBoxID = MakeOSType("mrk1");
inline constexpr IDType kMarkedCellPictureID = MakeOSType("pict");
inline constexpr IDType kMarkedCellContainerID = MakeOSType("cscc");

// An offscreen world held by a view and its clones.
using SharedGWorld = std::shared_ptr<std::remove_pointer_t<GWorldPtr>>;

class TImageView : public TView {
public:
    TImageView() = default;
    TImageView(const TImageView&) = default;
    TImageView* Clone() const override { return new TImageView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    void SetImageNum(short number) { fImageNumber = number; }
    short GetImageNum() const { return fImageNumber; }
    // Lets go of the old offscreen, takes `world` over and redraws.
    void SetOffscreen(GWorldPtr world);
    GWorldPtr GetOffscreen() const { return fOffscreen; }
    // The view-sized world of the last draw with the PNG overlays.
    GWorldPtr GetCompositeOffscreen() const { return fCompositeOffscreen; }

    // Where the image was drawn at the last draw (view coordinates), and
    // the part of the offscreen drawn there.
    CRect_AC GetDrawnRect() const { return fDrawnRect; }
    CRect_AC GetSourceRect() const { return fSourceRect; }

protected:
    GWorldPtr fOffscreen { nullptr };
    GWorldPtr fCompositeOffscreen { nullptr };
    short fImageNumber { 0 };

private:
    SharedGWorld fOffscreenShare;
    SharedGWorld fCompositeShare;
    CRect_AC fDrawnRect;
    CRect_AC fSourceRect;
};

class TPelmoImageView : public TImageView {
public:
    TPelmoImageView() = default;
    TPelmoImageView(const TPelmoImageView&) = default;
    TPelmoImageView* Clone() const override { return new TPelmoImageView(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

class TBasicImageView : public TView {
public:
    TBasicImageView() = default;
    TBasicImageView(const TBasicImageView&) = default;
    TBasicImageView* Clone() const override { return new TBasicImageView(*this); }

    void DoPostCreate(TDocument* itsDocument) override;
    void Draw(const CLongRect_AC& area) override;

    // Lets go of the old offscreen, takes `world` over and redraws.
    void SetOffscreen(GWorldPtr world);
    GWorldPtr GetOffscreen() const { return fOffscreen; }

protected:
    GWorldPtr fOffscreen { nullptr };

private:
    SharedGWorld fOffscreenShare;
};

class TBasicImageView2 : public TBasicImageView {
public:
    TBasicImageView2() = default;
    TBasicImageView2(const TBasicImageView2&) = default;
    TBasicImageView2* Clone() const override { return new TBasicImageView2(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    void SetImageNum(short number) { fImageNumber = number; }
    short GetImageNum() const { return fImageNumber; }

private:
    short fImageNumber { 0 };
};

class TMySimplePreviewWindow : public TWindow {
public:
    TMySimplePreviewWindow() = default;
    TMySimplePreviewWindow(const TMySimplePreviewWindow&) = default;
    TMySimplePreviewWindow* Clone() const override { return new TMySimplePreviewWindow(*this); }

    // A button of the window ends its modal pose with the button's identifier.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

    void SetImageNum(short number) { fImageNumber = number; }
    short GetImageNum() const { return fImageNumber; }
    // Image `n` becomes the input handler's current image with its own
    // rotation; its name goes to 'flnm' and its preview, with the number, to
    // the TImageView 'view'. Nothing for a number the list does not hold.
    void ShowImageFile(short n);
    // The same, with the image rendered into its print template at 300 dpi
    // (its preview when that gives nothing) for the TBasicImageView 'view'.
    void ShowImageFile2(short n);

private:
    // The common steps: false for a number the list does not hold.
    bool MakeCurrent(short n);

    short fImageNumber { 0 };
};

// The overlays of the cells, each loaded once from "Santa" of the graphics
// folder and kept; null (and tried again at the next call) while the file
// cannot be read. The images stay the accessors'.
CGImageRef getMyLandscapeImageRef(); // "landscape.png"
CGImageRef getMyPortraitImageRef();  // "portrait.png"
GWorldPtr getMyLandscapeOverlay();   // "landscape.pct"
GWorldPtr getMyPortraitOverlay();    // "portrait.pct"
// Forgets the four, so that they are read again.
void disposeMarkedImageOverlays();

void RegisterMarkedImageViewClasses();
