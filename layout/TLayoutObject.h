#pragma once
// TLayoutObject: the abstract base of every object on a layout page
// (template, node or chroma-key template). It holds the object's rectangle on
// the page in points (16.16 fixed, origin at the page's top-left corner), its
// four-character class tag and a copy of the rectangle in inches, and the
// operations through which the layout view, the layout file, the print
// pipeline and the job export treat all objects alike. Code tells objects
// apart by their tag (fObjectType), never by their class.
//
// tLayoutInfo is the 160-byte head of every object descriptor in a layout
// file: the rectangle and the inch values, then 128 reserved bytes.

#include "base/Geometry.h"
#include "base/MDependable_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;
struct DropPlacement;
class TPrintView;
class TScalableView;
class TView;
struct OpaqueGrafPtr;

// Class tags (the record tags of the layout file).
inline constexpr OSType kImageObjectTag = MakeOSType("imag");
inline constexpr OSType kNodeViewObjectTag = MakeOSType("node");
inline constexpr OSType kAttributeObjectTag = MakeOSType("attr");
inline constexpr OSType kBackColorObjectTag = MakeOSType("bkco");
inline constexpr OSType kMyObjectTag = MakeOSType("myob");
inline constexpr OSType kOverlayObjectTag = MakeOSType("ovly");
inline constexpr OSType kFileOverlayObjectTag = MakeOSType("fovl");
inline constexpr OSType kGroupPhotoObjectTag = MakeOSType("grou");
inline constexpr OSType kTransparentOverlayObjectTag = MakeOSType("tran");
inline constexpr OSType kStampObjectTag = MakeOSType("stmp");
inline constexpr OSType kTextObjectTag = MakeOSType("text");
inline constexpr OSType kEditTextObjectTag = MakeOSType("edtx");
inline constexpr OSType kDatabaseObjectTag = MakeOSType("dtbs");

#pragma pack(push, 2)
struct tLayoutInfo {
    CLongRect_AC bounds;      // points, 16.16 fixed
    float x { 0 };            // inches: left / 72
    float y { 0 };            // top / 72
    float width { 0 };        // (right - left) / 72
    float height { 0 };       // (bottom - top) / 72
    UInt8 reserved[128] { };  // written as zeros, ignored when read
};
#pragma pack(pop)
static_assert(sizeof(tLayoutInfo) == 160 && offsetof(tLayoutInfo, x) == 16 && offsetof(tLayoutInfo, height) == 28
              && offsetof(tLayoutInfo, reserved) == 32);

// Big-endian file order to host order (swap set and a little-endian host),
// and back; the reserved bytes are left alone. Every descriptor's swap
// functions call these for its head.
void swapLayoutInfo(tLayoutInfo* info, bool swap);
void swapFromHost_LayoutInfo(tLayoutInfo* info, bool swap);

// `r` moved into a node page turned by `rotation` (1 a quarter turn
// counter-clockwise, 2 clockwise, 4 a half turn; any other value leaves it).
// `nodeSize`: the node's height (v) and width (h) in the units of `r`.
CRect_AC getNewRectInNodeWithRotation(CRect_AC r, CPoint_AC nodeSize, short rotation);

// A page coordinate as a drawing coordinate, truncated. The inch values
// come from layout files: values beyond the 16-bit range are held at its
// ends, and a value that is not a number is 0.
short TruncatedPageCoordinate(double v);

class TLayoutObject : public MStreamable_AC, public MDependable_AC {
public:
    // Selection handles, by corner.
    enum : short { kNoHandle = 0, kTopLeftHandle = 1, kBottomLeftHandle = 2, kTopRightHandle = 3, kBottomRightHandle = 4 };

    TLayoutObject();
    TLayoutObject(const TLayoutObject& other);
    ~TLayoutObject() override;

    // Stream form (the framework's object streaming; layout files use
    // WriteToNew and the layout file readers instead).
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    TLayoutObject* Clone() const override = 0;

    virtual void GetRealPageOffset(CLongPoint_AC& offset);
    virtual void GetPageOffset(TScalableView* view, CLongPoint_AC& offset);
    virtual void DrawSelection(TScalableView* view);
    virtual void DrawContent(TScalableView* view);
    virtual void DrawFeedBack(TScalableView* view);
    virtual void DrawBorder(TScalableView* view);
    virtual bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* printView);
    virtual void Draw4Preview(OpaqueGrafPtr* port);
    virtual void Invalidate(TScalableView* view);
    virtual void SetObjectSettings(TView* owner);
    // Writes the object's record of the layout file; nothing here.
    virtual void WriteToNew(CStream_AC* stream);
    // The object's dictionary for the job export; null here.
    virtual PlistValue CreateObjectDictionary(CRect_AC pageRect);
    virtual PlistValue CreateObjectDictionaryWithOffsetForNode(CRect_AC pageRect, CPoint_AC offset);
    // Nodes: N >= 1 asks for the N-th marked image of the page's group; 0
    // (every other object) for none.
    virtual short GetMarkIndex() const { return 0; }
    // Places the object on the drag-and-drop page (layout/DropViewPlacing.h):
    // makes and sets up its sub-view of the page. False for an object that
    // has no place on the page of its own (the base).
    virtual bool PlaceInDropView(const DropPlacement& placement);

    void ILayoutObject();
    void SetProportional(bool proportional) { fProportional = proportional; }
    bool IsProportional() const { return fProportional; }
    void GetBounds(CLongRect_AC& bounds) const { bounds = fBounds; }
    OSType GetObjectType() const { return fObjectType; }
    void GetViewBounds(TScalableView* view, CLongRect_AC& bounds) const;
    void GetQDBounds(TScalableView* view, CRect_AC& bounds) const;
    // Top and left edges inside, bottom and right edges outside.
    bool ContainsPoint(const CLongPoint_AC& pt) const;
    // The handle under a real point (zones of 6 points around each corner,
    // first hit in the order 4, 3, 1, 2), kNoHandle for none.
    short HandleContainsPoint(const CLongPoint_AC& pt) const;
    static void DrawHandle(short h, short v);
    void Offset(const CLongPoint_AC& delta);
    // Recomputes the inch values from fBounds.
    void SetConstants();
    // The box in pixels at `dpi`: each edge computed from the point bounds
    // in double precision and truncated, so that boxes that meet on the
    // page meet in pixels at every resolution.
    CRect_AC PixelBox(short dpi) const;
    void SetResolution(short resolution) { fResolution = resolution; }
    short GetResolution() const { return fResolution; }
    // The numeric size dialog (window 1116) in `unit` (1 pixels, 2 inches,
    // 3 centimetres): a rectangle the page (v height, h width, whole points)
    // contains becomes the bounds, announced by change 1000 before and after;
    // Cancel changes nothing. The second argument is not used.
    void SetObjectSize(short unit, short, CLongPoint_AC pageSize);

    // The head of this object's descriptor, and the inch values back from one.
    void GetLayoutInfo(tLayoutInfo* info) const;
    void SetLayoutInfo(const tLayoutInfo* info);

    CLongRect_AC fBounds;
    OSType fObjectType { 0 };
    float fX { 0 };
    float fY { 0 };
    float fWidth { 0 };
    float fHeight { 0 };
    short fResolution { 0 };
    bool fProportional { false };
};
