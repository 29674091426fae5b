#pragma once
// What the overlay classes share: the fields the file overlay and the
// transparent overlay keep in their common layout file record (COverlayDesc;
// both hold the same fields under the same names; the group photo's record
// holds the graphic, category and notp of it too), their box on a page,
// their preview resolution and their export dictionary.

#include "layout/CurrentCategory.h"
#include "layout/OverlayFiles.h"
#include "layout/TFileOverlayObject.h"

#include "system/PlistValue.h"

#include <algorithm>
#include <cstring>

// A new overlay's fields: no graphic, no category, kind 1.
template <class Overlay>
void ClearOverlayFileFields(Overlay& overlay)
{
    overlay.fGraphicFile = FSSpec { -999, -999, {} };
    overlay.fSecondFile = FSSpec { -999, -999, {} };
    overlay.fCategory = TemplatePascalStr<32>();
    overlay.fUseCurrentCategory = false;
    overlay.fStatFlag = false;
    overlay.fOverlayKind = 1;
}

// The fields every graphic record holds (COverlayDesc, CGroupPhotoDesc),
// descriptor to object: the inches, the graphic (its name cut at 63), the
// category (cut at 31) and notp.
template <class Object, class Desc>
void ReadGraphicDescFields(Object& object, const Desc* desc)
{
    object.SetLayoutInfo(&desc->info);
    object.fGraphicFile.vRefNum = desc->fileVRefNum;
    object.fGraphicFile.parID = desc->fileParID;
    std::memcpy(object.fGraphicFile.name, desc->fileName, sizeof(object.fGraphicFile.name));
    object.fGraphicFile.name[0] = std::min<UInt8>(object.fGraphicFile.name[0], 63);
    UInt8 category[32];
    std::memcpy(category, desc->category, sizeof(category));
    category[0] = std::min<UInt8>(category[0], 31);
    object.fCategory = TemplatePascalStr<32>(category);
    object.fNotpFlag = desc->notp;
}

// Object to descriptor, the same fields; every other byte zero.
template <class Object, class Desc>
void WriteGraphicDescFields(const Object& object, Desc* desc)
{
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    object.GetLayoutInfo(&desc->info);
    desc->fileVRefNum = object.fGraphicFile.vRefNum;
    desc->fileParID = object.fGraphicFile.parID;
    std::memcpy(desc->fileName, object.fGraphicFile.name, sizeof(desc->fileName));
    std::memcpy(desc->category, object.fCategory.Data(), std::size_t(object.fCategory.Length()) + 1);
    desc->notp = object.fNotpFlag;
}

// Descriptor to object: the graphic record's fields, the two check boxes
// and the kind (0 is derived from usec and stat, stat winning, and written
// back into the descriptor).
template <class Overlay>
void ReadOverlayDescFields(Overlay& overlay, COverlayDesc* desc)
{
    ReadGraphicDescFields(overlay, desc);
    overlay.fUseCurrentCategory = desc->usec != 0;
    overlay.fStatFlag = desc->stat != 0;
    if (desc->overlayKind == 0) {
        desc->overlayKind = 1;
        if (overlay.fUseCurrentCategory)
            desc->overlayKind = 2;
        if (overlay.fStatFlag)
            desc->overlayKind = 3;
    }
    overlay.fOverlayKind = desc->overlayKind;
}

// Object to descriptor: every byte written, the unused ones zero.
template <class Overlay>
void WriteOverlayDescFields(const Overlay& overlay, COverlayDesc* desc)
{
    WriteGraphicDescFields(overlay, desc);
    desc->usec = overlay.fUseCurrentCategory ? 1 : 0;
    desc->stat = overlay.fStatFlag ? 1 : 0;
    desc->overlayKind = overlay.fOverlayKind;
}

// The object's box at `dpi` dots per inch: (x, y, x + width, y + height)
// in inches times dpi, each edge truncated.
CRect_AC OverlayBoxAt(const TLayoutObject& object, short dpi);

// The resolution of an overlay's preview drawing: 72, or the preview
// preferences' resolution while the input handler renders a print preview
// in high resolution.
short OverlayPreviewResolution();

// The job export's dictionary of an overlay whose graphic is `graphic` of
// `category` (looked up by `kind`): "startx", "starty", "width", "height",
// "filepath" (category folder and file name; "unknown graphics file" for a
// graphic not found), "gravity".
PlistValue OverlayObjectDictionary(const TLayoutObject& object, FSSpec graphic, TemplatePascalStr<32> category,
                                   short kind, CRect_AC pageRect);

// Before a background job: a kind-2 overlay takes the operator's current
// category, "CUT-OUT FILES" becomes empty, then the graphic is copied into
// the spooler folder.
template <class Overlay>
void TakeCurrentCategoryForJob(Overlay& overlay)
{
    if (overlay.fOverlayKind == 2)
        overlay.fCategory = getCurrentCategory();
    if (overlay.fCategory == kCutOutFilesCategory)
        overlay.fCategory = TemplatePascalStr<32>();
    overlay.CopyOverlayFileToSpoolerFolder();
}
