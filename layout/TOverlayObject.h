#pragma once
// TOverlayObject ('ovly'): a graphic laid over the page of a layout, the
// common base of the overlays kept in layout files (file overlay, group
// photo, transparent overlay). It holds the loaded graphic as an owned
// 32-bit offscreen, the graphic's full-size rectangle and the drawing
// settings the drop view hands an overlay (turn, mirror, grey, sepia). A
// plain overlay has no graphic: the editor shows a cross, printing draws
// nothing, and no layout file stores it.
//
// The alpha functions below resize a graphic together with its alpha channel
// (the graphics cache uses them). Main thread only.

#include "layout/TLayoutObject.h"

#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>

#pragma pack(push, 2)
// The overlay choice record of the graphics library (150 bytes), kept and
// copied by overlay objects and written raw by their stream form.
struct tNewOverlaySettings {
    SInt32 mode { 0 };
    FSSpec file {};
    UInt8 category[32] {};
    UInt8 name[32] {};
    SInt16 flag1 { 0 };
    SInt16 flag2 { 0 };
    CRect_AC rect;
};
#pragma pack(pop)
static_assert(sizeof(tNewOverlaySettings) == 150 && offsetof(tNewOverlaySettings, category) == 74
              && offsetof(tNewOverlaySettings, flag1) == 138 && offsetof(tNewOverlaySettings, rect) == 142);

class TOverlayObject : public TLayoutObject {
public:
    TOverlayObject() = default;
    // Copies every field but the offscreen: a copy starts without one (the
    // editor's duplicate command gives it its own).
    TOverlayObject(const TOverlayObject& other);
    TOverlayObject& operator=(const TOverlayObject&) = delete;
    ~TOverlayObject() override;

    static TOverlayObject* New(const CLongRect_AC& bounds);
    // The rectangle, the tag 'ovly', the stream flag, the settings record's
    // first flag 0, proportional sizing.
    void IOverlayObject(const CLongRect_AC& bounds);

    TOverlayObject* Clone() const override;
    // Host-order stream form: the layout object's, the stream flag, the
    // settings record, 1024 zero bytes.
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    // The graphic through its mask (loaded on first use), or a cross.
    void DrawContent(TScalableView* view) override;
    // Nothing; false.
    bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* printView) override;
    void Draw4Preview(OpaqueGrafPtr* port) override;
    void SetObjectSettings(TView* owner) override;

    // Disposes the held offscreen, loads the graphic, keeps it and answers
    // it; a plain overlay has none (null).
    virtual GWorldPtr GetOverlayOffscreenFromRecordNumber();

    // The drop view's turn, grey, mirror and sepia applied to `world`, in
    // that order; answers the world to use (a quarter turn makes a new one
    // and disposes `world`).
    GWorldPtr ApplySettingsToOffscreen(GWorldPtr world);
    // Gives the object the graphic's natural size at `resolution` dots per
    // inch, in page points, keeping its top-left corner (moved to the
    // page's corner when the new size would leave the page). A size that
    // does not fit the page (`pageWidth` x `pageHeight` points) shows
    // message 4 of list 4600 and changes nothing. Nothing without a graphic.
    void RealSize(short resolution, TScalableView* view, float pageWidth, float pageHeight);
    GWorldPtr GetOverlayOffscreen() const { return fOffscreen; }
    // The drop view's call on the base; does nothing.
    void Draw4DragAndDrop(TView*, float, CPoint_AC, short, CPoint_AC, bool, bool) {}

    tNewOverlaySettings fOverlaySettings;
    CRect_AC fFullSizeRect;
    short fRotation { 3 };
    bool fMirror { false };
    UInt8 fColor { 1 };
    short fSepiaMode { 0 };
    GWorldPtr fOffscreen { nullptr }; // owned
    bool fStreamFlag { false };
    short fNotpFlag { 0 };
};

// The alpha functions, on 32-bit offscreens: 0 for success, negative for
// failure.
//
// Every pixel of `world` becomes a grey picture of its alpha (all four bytes
// the alpha value). A null world shows message 2 of list 4101; a world
// without pixel map or pixels warns with message 3 or 4. -1 then.
short myCopyAlphaChannelToRGB(GWorldPtr world);
// For worlds of equal size, every `dest` pixel's alpha becomes the `source`
// pixel's red value; -1, changing nothing, otherwise.
short myCopyRChannelToAlpha(GWorldPtr source, GWorldPtr dest);
// Gives `dest` the alpha of `source` scaled to its size; `source` is left
// holding the grey picture of its alpha. -1 for a missing world, -2 when the
// scaled copy fails, else the codes above.
short myResizeAlphaChannel(GWorldPtr source, GWorldPtr dest);
// Colours and alpha of `source` scaled into `dest`; 0 (-1 for a missing
// world). `source` ends holding the grey picture of its alpha.
short myResizeOverlayWithMask(GWorldPtr source, GWorldPtr dest);
