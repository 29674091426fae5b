#pragma once
// TBackColorObject ('bkco'): fills its rectangle with one solid colour, a
// coloured background behind the other objects of a template or node. The
// editor normally fits it to the page and sends it to the back.

#include "layout/TLayoutObject.h"

#include <cstddef>

struct LayoutRecordClass;

#pragma pack(push, 2)
// The background object's descriptor in the layout file (424 bytes).
struct CBackColorDesc {
    tLayoutInfo info;
    CRGBColor_AC color;
    SInt16 notp { 0 };
    UInt8 reserved[256] { };
};
#pragma pack(pop)
static_assert(sizeof(CBackColorDesc) == 424 && offsetof(CBackColorDesc, color) == 160
              && offsetof(CBackColorDesc, notp) == 166 && offsetof(CBackColorDesc, reserved) == 168);

void swapBackColorDesc(CBackColorDesc* desc, bool swap);
void swapFromHost_CBackColorDesc(CBackColorDesc* desc, bool swap);

class TBackColorObject : public TLayoutObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TBackColorObject() = default;
    TBackColorObject(const TBackColorObject& other) = default;
    ~TBackColorObject() override;

    static TBackColorObject* New(const CLongRect_AC& bounds);
    static TBackColorObject* New(CBackColorDesc* desc);
    // The rectangle, the tag and the colour white.
    void IBackColorObject(const CLongRect_AC& bounds);

    TBackColorObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void DrawContent(TScalableView* view) override;
    // Paints the page rectangle at `resolution` dots per inch (edges rounded
    // to the nearest pixel, right and bottom half a pixel further); true.
    bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* printView) override;
    // At 72 dots per inch, edges truncated.
    void Draw4Preview(OpaqueGrafPtr* port) override;
    void WriteToNew(CStream_AC* stream) override;
    // Opens the object's settings window (1131) for the layout view `owner`.
    void SetObjectSettings(TView* owner) override;

    // The background on the drag-and-drop page: a text view (view resource
    // 1312) of the rectangle at 72 dpi (moved into a turned node), scaled
    // with the offset by `scale`, holding an offscreen painted in the
    // colour. The two flags are not used. False when no view was made.
    bool Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotation, CPoint_AC nodeSize, bool,
                          bool);
    bool PlaceInDropView(const DropPlacement& placement) override;

    // Paints `rect` of `port` in the colour; the current port is kept.
    void DrawBackground(CRect_AC rect, OpaqueGrafPtr* port);

    void Get(CBackColorDesc* desc) const;
    void Set(const CBackColorDesc* desc);

    CRGBColor_AC fColor;
    short fNotpFlag { 0 };
};
