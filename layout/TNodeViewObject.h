#pragma once
// The node ('node'): a small layout (a node file, kind 'trpr', in the nodes
// folder) placed on a template, for example a photo with its frame and
// caption repeated several times on a sheet. The object keeps the node
// file's identity, a preview of the node for the editor (rendered at 72 dpi
// and turned on demand), a rotation, mirror and colour settings, a
// transparency flag and a mark index (N >= 1: the N-th marked image of its
// page). For print and print jobs the node's own objects are read from the
// node file and filled with the image of the moment.
//
// Reading a node file into a page and rendering that page belong to the
// print pipeline, above this layer: it gives them through NodePageServices
// (registered by the application's layer connections).
//
// Main thread only.

#include "layout/TLayoutObject.h"

#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CList_AC;

struct LayoutRecordClass;

#pragma pack(push, 2)
// The node's descriptor in the layout file (496 bytes).
struct CNodeDesc {
    tLayoutInfo info;
    SInt16 vRefNum { 0 };
    SInt32 parID { 0 };
    UInt8 name[64] { };
    SInt16 rotation { 0 };
    SInt16 markIndex { 0 };
    SInt16 mirror { 0 };
    SInt16 colour { 0 };
    SInt16 sepia { 0 };
    SInt16 transparent { 0 };
    SInt16 oldTime { 0 };
    UInt8 reserved[252] { };
};
#pragma pack(pop)
static_assert(sizeof(CNodeDesc) == 496 && offsetof(CNodeDesc, vRefNum) == 160 && offsetof(CNodeDesc, parID) == 162
              && offsetof(CNodeDesc, name) == 166 && offsetof(CNodeDesc, rotation) == 230
              && offsetof(CNodeDesc, transparent) == 240 && offsetof(CNodeDesc, oldTime) == 242
              && offsetof(CNodeDesc, reserved) == 244);

void swapNodeDesc(CNodeDesc* desc, bool swap);
void swapFromHost_CNodeDesc(CNodeDesc* desc, bool swap);

// Node rotations.
inline constexpr short kNodeQuarterTurnLeft = 1;
inline constexpr short kNodeQuarterTurnRight = 2;
inline constexpr short kNodeUpright = 3;
inline constexpr short kNodeHalfTurn = 4;

// A node file read into a page and drawn at 72 dpi.
struct NodePagePreview {
    GWorldPtr picture { nullptr }; // the caller owns it
    float widthInches { 0 };
    float heightInches { 0 };
    SInt32 widthPoints { 0 };
    SInt32 heightPoints { 0 };
};

// What nodes ask of the print pipeline and the preview window.
struct NodePageServices {
    // Reads the node file into a new page and draws it at 72 dpi; false when
    // the file is no readable layout file.
    bool (*renderPreview)(const FSSpec& nodeFile, NodePagePreview& out) = nullptr;
    // Reads the node file into a new page and renders it at `resolution`
    // with `imageNumber` in every image place, over `rect` of `background`
    // when `useBackground`; null when it could not be made.
    GWorldPtr (*renderPrint)(const FSSpec& nodeFile, short resolution, short imageNumber, GWorldPtr background,
                             CRect_AC rect, bool useBackground)
        = nullptr;
    // The image of a node of mark index `markIndex` on `page`: the page's
    // next image, or (fill mode 2, mark index N >= 1) the page's N-th
    // marked image; below 1 for none.
    short (*nodeImage)(TPrintView* page, short markIndex) = nullptr;
    // The page's fill mode (1 the same image everywhere, 2 marked images,
    // 3 all images); 0 without one.
    short (*fillMode)(TPrintView* page) = nullptr;
    // Reads the node file into a new page and hands its objects (in file
    // order, still the page's) to `use`; false when it could not be read.
    bool (*readObjects)(const FSSpec& nodeFile, const std::function<void(CList_AC* objects)>& use) = nullptr;
    // The preview window's colour popup ('sepi': 1 as set, 2 black and
    // white, 3 sepia, 4 old-time photo); 0 without the window.
    short (*colourChoice)() = nullptr;
    // A print request is running (a current print handler exists).
    bool (*printRequestRunning)() = nullptr;
    // The preview window's one-up mode is on.
    bool (*oneUpMode)() = nullptr;
};
void setNodePageServices(const NodePageServices& services);
const NodePageServices& nodePageServices();
// The preview window's colour popup when it decides the colours of printed
// nodes (the preview preference asks for colour options and the popup is
// above 1); 0 when the nodes' own settings decide.
short nodePopupColourChoice();

// True when the node file is in the nodes folder (`fileSpec` is moved
// there). Otherwise, while gWarn4InvalidObject is on, the operator is asked
// to locate it ("Please locate the following node file: " and the name):
// true with the chosen file in `fileSpec`, false when cancelled. A name
// that is not exactly one path component names no file.
bool getValidNodeFileSpec(FSSpec* fileSpec);

// The node file's name as its bytes stand (the printed-node cache and the
// chain of nodes being drawn compare it; the nodes folder joins it).
inline std::string NodeFileName(const FSSpec& nodeFile)
{
    return std::string(reinterpret_cast<const char*>(nodeFile.name + 1), nodeFile.name[0]);
}

// The cache of one printed node picture, keyed by node file name, image
// number and resolution. The cache keeps its own picture: `set` stores
// `picture` (taking it) and disposes the one before; `get` gives a
// duplicate when the keys match, else empties the cache and gives null.
void setCurrentNodeGWorldPtr(GWorldPtr picture, const FSSpec& nodeFile, short imageNumber, short resolution);
GWorldPtr getCurrentNodeGWorldPtr(const FSSpec& nodeFile, short imageNumber, short resolution);
// Empties the cache (each print request starts with an empty one).
void ClearNodePictureCache();

// Before a job is written: graphics of the current category take that
// category and their graphic is copied into the spooler folder (file
// overlays, group photos, transparent overlays; other objects nothing).
void ResolveGraphicCategoryForJob(TLayoutObject* object);

class TNodeViewObject : public TLayoutObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TNodeViewObject();
    // Every setting; the copy owns none of the original's pictures and
    // renders its own when drawn.
    TNodeViewObject(const TNodeViewObject& other);
    TNodeViewObject& operator=(const TNodeViewObject&) = delete;
    ~TNodeViewObject() override;

    static TNodeViewObject* New(CNodeDesc* desc);
    // The empty rectangle renders the preview at once and takes its size.
    void INodeViewObject(const CLongRect_AC& bounds, FSSpec nodeFile, TView* view);

    void Get(CNodeDesc* desc) const;
    void Set(const CNodeDesc* desc);

    TNodeViewObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    void DrawContent(TScalableView* view) override;
    bool Draw4Printing(OpaqueGrafPtr* port, short resolution, TPrintView* page) override;
    void Draw4Preview(OpaqueGrafPtr* port) override;
    void WriteToNew(CStream_AC* stream) override;
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;
    short GetMarkIndex() const override { return fMarkIndex; }
    // The base's, then the node settings window (1114) bound to this node,
    // registered with the layout view `owner` and opened.
    void SetObjectSettings(TView* owner) override;

    // The settings window's confirmation: the bounds follow the rotation.
    void Apply();
    // The turned preview for the current rotation (bounds follow quarter turns).
    void RotateNodeView();
    void SetTransparent(bool transparent) { fTransparent = transparent ? 1 : 0; }

    // Writes the node's record, the number of its objects and their records
    // filled with `image` into a print job; a count of 0 for an image
    // number below 1. False when the node's objects could not all be
    // written (a keyed image object needs its chroma-key record).
    bool FindImageInNodeAndSetFSSpec(FSSpec image, CStream_AC* job, short imageNumber, bool processed);
    // The same for the special one-up print (image objects take the file only).
    bool FindImageInNodeAndSetFSSpecOnly(FSSpec image, CStream_AC* job, short imageNumber, bool processed);

    // ---- The node on the drag-and-drop page ------------------------------------------------------
    // The node's objects placed on `dropView` at its top-left corner at
    // `resolution` (points at 72). True.
    bool Draw4DragAndDrop(short resolution, TView* dropView);
    bool PlaceInDropView(const DropPlacement& placement) override;
    // Reads the node file into the node's own page (the one before, and the
    // views it placed, freed first) and places its objects on `dropView` at
    // `topLeft` with the node's turn, colour, mirror, name, mark index and
    // tone. 0 when the node file cannot be found or read.
    short NodeFile2DragAndDropView(FSSpec nodeFile, TView* dropView, CPoint_AC topLeft);
    // Prints the node's page at `resolution` into `port`, turned, mirrored
    // and toned. A node whose image places did not all receive an image
    // prints nothing (true; fNodeFilled false). False when the page could
    // not be rendered or a turning buffer failed.
    bool Draw4DragAndDropPrinting(OpaqueGrafPtr* port, short resolution, TView* dropView);
    // The node's page at `resolution` over the node's place of `port`.
    GWorldPtr NodeFile2DragAndDropViewPrint(OpaqueGrafPtr* port, short resolution);
    // The node's texts show their texts again at the node's place.
    void ResetEditText();
    // The image the first image object of the node's page shows; -1 without.
    short GetNextImageFile() const;
    // Writes the node and the objects of its page into a print job, every
    // image place naming `image` ("No File": no objects unless the node
    // holds a group photo). Editable texts keep what the page shows.
    bool FindImageInNodeAndSetFSSpec4DragAndDrop(FSSpec image, CStream_AC* job, short imageNumber);
    TView* GetNodeDropView() const { return fNodeDropView; }

    // Renders the node file for the editor and the preview (null when it
    // cannot be found or read); takes the node page's size.
    GWorldPtr NodeFile2PreviewOffscreen(FSSpec nodeFile);
    // Renders the node file at `resolution` filled with `imageNumber`.
    GWorldPtr NodeFile2PrintOffscreen(FSSpec nodeFile, short resolution, short imageNumber, OpaqueGrafPtr* port);

    GWorldPtr fNodePreview { nullptr };
    GWorldPtr fRotatedPreview { nullptr };
    GWorldPtr fFlippedPreview { nullptr };
    short fRotation { kNodeUpright };
    short fMarkIndex { 0 };
    FSSpec fOldFileSpec {};
    bool fMirror { false };
    bool fColour { true };
    bool fSepia { false };
    short fOldTime { 0 };
    short fTransparent { 1 };
    FSSpec fNodeFile {};
    bool fNodeFilled { true };

private:
    // The node's own page on the drag-and-drop page (owned), the page it
    // placed its objects on and the views it placed there.
    TView* fNodeDropView { nullptr };
    TView* fNodeTargetPage { nullptr };
    std::vector<TView*> fNodePlacedViews;
    // Frees the node's page; the views it placed on a page leave with it
    // when `removePlacedViews`.
    void FreeNodeDropView(bool removePlacedViews);
    bool FillIntoJob(FSSpec image, CStream_AC* job, short imageNumber, bool processed, bool fileOnly);
    // Turning, mirroring and toning of a rendered picture, then the plain
    // copy into `target` of `port`; false when a turning buffer failed.
    bool TreatAndCopy(GWorldPtr picture, OpaqueGrafPtr* port, CRect_AC target, bool preview);
    void DisposePreviews();
};
