#pragma once
// TTransparentOverlayObject ('tran'): lays a graphic with an alpha channel
// (a PNG frame with soft edges) over the page and composites it by its
// alpha, in the editor, the previews and print. It finds its graphic, copies
// it to the spooler and exports its dictionary as the file overlay does; the
// graphic is decoded once, on first use, and kept as a Core Graphics image
// for the object's life. Its record is the file overlay's COverlayDesc under
// record version 1101; its stream form is the overlay base's (it carries
// neither graphic nor category). Main thread only.

#include "layout/TFileOverlayObject.h"
#include "layout/TOverlayObject.h"

#include "base/CGGeometry.h"
#include "base/CStr255_AC.h"
#include "files/Files.h"
#include "graphics/CoreGraphics.h"

struct LayoutRecordClass;

inline constexpr SInt32 kTransparentOverlayRecordVersion = 1101;

class TTransparentOverlayObject : public TOverlayObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TTransparentOverlayObject() = default;
    // Every field; the copy holds its own reference to the image.
    TTransparentOverlayObject(const TTransparentOverlayObject& other);
    ~TTransparentOverlayObject() override;

    static TTransparentOverlayObject* New(const CLongRect_AC& bounds);
    // From a layout file's descriptor (host order); may derive its kind.
    static TTransparentOverlayObject* New(COverlayDesc* desc);
    void IFileOverlayObject(const CLongRect_AC& bounds);

    TTransparentOverlayObject* Clone() const override;
    // The graphic composited by its alpha into the view's port; nothing
    // without a graphic.
    void DrawContent(TScalableView* view) override;
    // At 72 dpi (or the high-resolution preview's); cut-outs too.
    void Draw4Preview(OpaqueGrafPtr* page) override;
    // At `dpi` with the page's pixels locked; a cut-out graphic is not
    // printed. Always true.
    bool Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* printView) override;
    // The same for the simple page rendering, without locking the pixels.
    bool SimpleDraw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* printView);
    void WriteToNew(CStream_AC* stream) override;
    // Opens the settings window (view resource 1136) for the object.
    void SetObjectSettings(TView* layoutView) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;

    // The graphic, read on first use (null when it is not found or cannot be
    // read); the object keeps it. A settings window that changes the graphic
    // calls ReleaseImage first.
    CGImageRef GetCGimageRef();
    void ReleaseImage();

    // The graphic in an overlay view of `dropView`, drawn by its alpha; the
    // view keeps its own reference. The node's settings are only stored.
    void Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotationConstant, CPoint_AC nodeSize,
                          bool colorFlag, bool mirrorFlag, short sepiaMode);
    bool PlaceInDropView(const DropPlacement& placement) override;

    void Set(COverlayDesc* desc);
    void Get(COverlayDesc* desc) const;

    // Before a background job: a kind-2 overlay takes the current category
    // ("CUT-OUT FILES" becomes empty), then the graphic is copied into the
    // spooler folder.
    void SetCurrentCategory();
    void CopyOverlayFileToSpoolerFolder();

    // The drawing rectangle of a top-down `box` in `port`: Core Graphics
    // coordinates, origin at the port's bottom-left, y growing upwards.
    static CGRect DrawingRect(CGrafPtr port, const CRect_AC& box);

    FSSpec fGraphicFile { -999, -999, {} };
    FSSpec fSecondFile { -999, -999, {} };
    TemplatePascalStr<32> fCategory;
    bool fUseCurrentCategory { false };
    bool fStatFlag { false };
    short fOverlayKind { 1 };
    CGImageRef fImage { nullptr }; // one reference, owned

private:
    // The graphic into `box` of `port`.
    void DrawImage(CGrafPtr port, const CRect_AC& box);
    bool PrintInto(OpaqueGrafPtr* page, short dpi, bool lockPixels);
};
