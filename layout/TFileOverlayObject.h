#pragma once
// TFileOverlayObject ('fovl'): lays a graphic file of the graphics folder
// over the page (a frame, a cut-out, a logo). It names its graphic by file
// name and category; by its overlay kind the category is its own (1) or the
// operator's current one (2, copied into the object before printing; 3,
// looked up the same way without the copy). The editor, the print previews
// and the thumbnails draw the graphic from its screen-sized " cache" file;
// printing reads the full-size graphic and draws it through its mask.
//
// COverlayDesc is its record in a layout file (524 bytes, big-endian; also
// the transparent overlay's record).

#include "layout/TOverlayObject.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <cstddef>

struct LayoutRecordClass;

inline constexpr SInt32 kFileOverlayRecordVersion = 1102;

#pragma pack(push, 2)
struct COverlayDesc {
    tLayoutInfo info;
    SInt16 fileVRefNum { 0 };
    SInt32 fileParID { 0 };
    UInt8 fileName[64] {};
    UInt8 category[32] {};     // not swapped
    SInt16 usec { 0 };
    UInt8 stat { 0 };          // one byte, not swapped
    UInt8 zero1 { 0 };
    SInt16 overlayKind { 0 };
    SInt16 notp { 0 };
    UInt8 reserved[254] {};
};
#pragma pack(pop)
static_assert(sizeof(COverlayDesc) == 524 && offsetof(COverlayDesc, fileVRefNum) == 160
              && offsetof(COverlayDesc, fileParID) == 162 && offsetof(COverlayDesc, fileName) == 166
              && offsetof(COverlayDesc, category) == 230 && offsetof(COverlayDesc, usec) == 262
              && offsetof(COverlayDesc, stat) == 264 && offsetof(COverlayDesc, overlayKind) == 266
              && offsetof(COverlayDesc, notp) == 268 && offsetof(COverlayDesc, reserved) == 270);

// File order to host order, and back (when swap is set on a little-endian
// host): the head, the volume, directory id, usec, kind and notp.
void swapFileOverlayDesc(COverlayDesc* desc, bool swap);
void swapFromHost_COverlayDesc(COverlayDesc* desc, bool swap);

// The graphic last given to a file overlay by the graphics picker.
extern FSSpec gGlobalFileSpec;

class TFileOverlayObject : public TOverlayObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TFileOverlayObject() = default;
    TFileOverlayObject(const TFileOverlayObject& other) = default;
    ~TFileOverlayObject() override;

    static TFileOverlayObject* New(const CLongRect_AC& bounds);
    // From a layout file's descriptor (host order); may derive its kind.
    static TFileOverlayObject* New(COverlayDesc* desc);
    void IFileOverlayObject(const CLongRect_AC& bounds);

    TFileOverlayObject* Clone() const override;
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    // The full-size graphic through its mask into the page at `dpi`; a
    // cut-out graphic is not printed (true). False when the masked copy
    // fails.
    bool Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* printView) override;
    // The cached graphic through its mask at 72 dpi (or the preview
    // resolution of a high-resolution print preview); cut-outs too.
    void Draw4Preview(OpaqueGrafPtr* page) override;
    void Draw4Thumbnail(OpaqueGrafPtr* page);
    void WriteToNew(CStream_AC* stream) override;
    // Opens the settings window (view resource 1122) for the object.
    void SetObjectSettings(TView* layoutView) override;
    // "startx", "starty", "width", "height", "filepath", "gravity".
    PlistValue CreateObjectDictionary(CRect_AC pageRect) override;
    // The reduced graphic from its cache file (written first when missing or
    // out of date); kept in fOffscreen. Null when the graphic is not found.
    GWorldPtr GetOverlayOffscreenFromRecordNumber() override;
    // The graphic at full size, kept in fOffscreen; a graphic that cannot be
    // decoded renames the object's graphic "Invalid File".
    GWorldPtr GetFullSizeOverlayOffscreen();

    // The graphic in an overlay view of `dropView`: turned with the node,
    // grey, toned (not a cut-out) and mirrored, drawn through its mask; the
    // view takes the pixels.
    void Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotationConstant, CPoint_AC nodeSize,
                          bool colorFlag, bool mirrorFlag, short sepiaMode);
    bool PlaceInDropView(const DropPlacement& placement) override;

    void Set(COverlayDesc* desc);
    void Get(COverlayDesc* desc) const;
    // The graphics picker's choice; also remembered in gGlobalFileSpec.
    void SetNewFile(const FSSpec& file, TemplatePascalStr<32> category);

    // Before a background job: a kind-2 overlay takes the current category
    // ("CUT-OUT FILES" becomes empty), then the graphic is copied into the
    // spooler folder.
    void SetCurrentCategory();
    void CopyOverlayFileToSpoolerFolder();

    FSSpec fGraphicFile { -999, -999, {} };
    FSSpec fSecondFile { -999, -999, {} };
    TemplatePascalStr<32> fCategory;
    bool fUseCurrentCategory { false };
    bool fStatFlag { false };
    short fOverlayKind { 1 };
    short fImageResolution { 0 };

private:
    // The preview drawing at `dpi`.
    void DrawCached(OpaqueGrafPtr* page, short dpi);
};
