#pragma once
// TGroupPhotoObject ('grou'): reserves a place on a template for one of the
// sitting's group photos, named by number (Group Photo 1, Group Photo 2 ...).
// At print time it finds the photo in the current sitting's folder by that
// name, fits it into its box and, before a background job, copies it into
// the spooler folder. The editor and the print previews show icon 1014, the
// thumbnails the placeholder picture 1218. The same template thus prints a
// different group photo for each sitting.
//
// CGroupPhotoDesc is its record in a layout file (520 bytes, big-endian).
// Main thread only.

#include "layout/TOverlayObject.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <cstddef>

struct LayoutRecordClass;

inline constexpr SInt32 kGroupPhotoRecordVersion = 1101;
inline constexpr char kGroupPhotoFilesCategory[] = "GROUP PHOTO FILES";
// The application's icon and placeholder picture of a group photo.
inline constexpr short kGroupPhotoIconID = 1014;
inline constexpr short kGroupPhotoPictureID = 1218;

#pragma pack(push, 2)
struct CGroupPhotoDesc {
    tLayoutInfo info;
    SInt16 fileVRefNum { 0 };
    SInt32 fileParID { 0 };
    UInt8 fileName[64] {};
    UInt8 category[32] {}; // not swapped
    SInt16 groupNumber { 0 };
    SInt16 notp { 0 };
    UInt8 reserved[254] {};
};
#pragma pack(pop)
static_assert(sizeof(CGroupPhotoDesc) == 520 && offsetof(CGroupPhotoDesc, fileVRefNum) == 160
              && offsetof(CGroupPhotoDesc, fileParID) == 162 && offsetof(CGroupPhotoDesc, fileName) == 166
              && offsetof(CGroupPhotoDesc, category) == 230 && offsetof(CGroupPhotoDesc, groupNumber) == 262
              && offsetof(CGroupPhotoDesc, notp) == 264 && offsetof(CGroupPhotoDesc, reserved) == 266);

// File order to host order, and back (when swap is set on a little-endian
// host): the head, the volume, directory id, group number and notp.
void swapGroupPhotoDesc(CGroupPhotoDesc* desc, bool swap);
void swapFromHost_CGroupPhotoDesc(CGroupPhotoDesc* desc, bool swap);

// The group photo `file` names, in the current sitting's folder (the folder
// of the input handler's current file): the first visible file whose name
// begins with the name (case ignored) and does not go on with a digit. A
// name longer than 13 characters with a blank as its 14th is cut to 13
// ("Group Photo 1 Smith" looks for "Group Photo 1"); an empty name, or no
// sitting, finds nothing. On success `file` names the photo. The category
// is not used.
bool IsExistingGroupPhotoFile(FSSpec* file, TemplatePascalStr<32> category);

// Copies the group photo into "VORL GRAPHICS FOLDER ƒ"/`category` of the
// spooler folder (the second one when the canvas being printed asks for
// it), afresh on every call, replacing an older copy through a temporary
// name.
void copyGroupPhotoFileToSpoolerFolder(FSSpec file, TemplatePascalStr<32> category);

class TGroupPhotoObject : public TOverlayObject {
public:
    static const LayoutRecordClass& RecordClass();
    static void RegisterRecordClass();

    TGroupPhotoObject() = default;
    TGroupPhotoObject(const TGroupPhotoObject& other) = default;
    ~TGroupPhotoObject() override;

    static TGroupPhotoObject* New(const CLongRect_AC& bounds);
    // From a layout file's descriptor (host order).
    static TGroupPhotoObject* New(CGroupPhotoDesc* desc);
    void IGroupPhotoObject(const CLongRect_AC& bounds);

    TGroupPhotoObject* Clone() const override;
    // Host-order stream form: the layout object's, the stream flag, the
    // photo file (the sitting's photo when found), the category, 1023 zero
    // bytes. The group number is not part of it.
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    // Icon 1014 scaled into the box.
    void DrawContent(TScalableView* view) override;
    void Draw4Preview(OpaqueGrafPtr* page) override;
    // The placeholder picture copied into the box at 72 dpi; the picture
    // stays with the object.
    void Draw4Thumbnail(OpaqueGrafPtr* page);
    // The sitting's group photo fitted into the box at `dpi` (its
    // proportions kept, centred); nothing without one. Always true.
    bool Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView* printView) override;
    // The record, holding the sitting's photo when found (else the file the
    // object names).
    void WriteToNew(CStream_AC* stream) override;
    // Opens the settings window (view resource 1133) for the object.
    void SetObjectSettings(TView* layoutView) override;
    // The group photo, else the placeholder picture; kept in fOffscreen.
    GWorldPtr GetOverlayOffscreenFromRecordNumber() override;
    // The group photo at full size, kept in fOffscreen; null without one.
    GWorldPtr GetFullSizeOverlayOffscreen();

    // The group photo (else the placeholder) in an overlay view of
    // `dropView`: turned with the node, grey, mirrored and toned; the
    // placeholder's 70 x 70 pixels stretched, any photo fitted.
    void Draw4DragAndDrop(TView* dropView, float scale, CPoint_AC offset, short rotationConstant, CPoint_AC nodeSize,
                          bool colorFlag, bool mirrorFlag, short sepiaMode);
    bool PlaceInDropView(const DropPlacement& placement) override;

    void Set(CGroupPhotoDesc* desc);
    void Get(CGroupPhotoDesc* desc) const;
    short GetGroupNumber() const { return fGroupNumber; }

    // Before a background job: the sitting's group photo is copied into the
    // spooler folder.
    void SetCurrentCategory();

    FSSpec fGraphicFile { -999, -999, {} };
    TemplatePascalStr<32> fCategory { kGroupPhotoFilesCategory };
    short fImageResolution { 0 };
    short fGroupNumber { 1 };

private:
    // fGraphicFile as found in the current sitting, or unchanged.
    FSSpec SittingFile() const;
};
