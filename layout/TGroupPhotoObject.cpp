/*
 * Resolves a numbered group photo against the current sitting's folder each time it is needed,
 * then prints, saves or spools what it finds. Printing, saving and the spooler copy each start
 * from a copy of fGraphicFile and pass it through IsExistingGroupPhotoFile, so the object keeps
 * the name it was given and yields another photo when the sitting changes. Layout records travel
 * through the swap functions with Set and Get, streams through ReadFrom and WriteTo. The picture
 * last loaded stays in fOffscreen and is disposed before another is loaded.
 */
#include "layout/TGroupPhotoObject.h"

#include "layout/LayoutFile.h"
#include "layout/OverlayFiles.h"
#include "layout/OverlayObjectParts.h"
#include "layout/TFileOverlaySettingsWindow.h"
#include "layout/TScalableView.h"

#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/NumberedFiles.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "files/Resources.h"
#include "graphics/Icons.h"
#include "graphics/QDOffscreen.h"

#include <algorithm>
#include <cstring>

namespace {

// ReadFrom skips exactly as many bytes as WriteTo pads with. Changing the number shifts everything
// that follows the object in existing streams.
constexpr long kStreamPadding = 1023;
// "Group Photo 1" is 13 characters: a longer name with a blank after them
// names group photo 1 followed by anything.
constexpr std::size_t kGroupPhotoNameLength = 13;

// The casts keep the bit pattern and only move the bytes: 0x0102 becomes 0x0201.
SInt16 swapped16(SInt16 v)
{
    return SInt16(_OSSwapInt16(UInt16(v)));
}

// Serves both directions, since reversing the bytes twice restores them. The name and category are
// byte strings and must stay out of it.
void swapFields(CGroupPhotoDesc* desc, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    desc->groupNumber = swapped16(desc->groupNumber);
    desc->fileVRefNum = swapped16(desc->fileVRefNum);
    desc->notp = swapped16(desc->notp);
    desc->fileParID = SInt32(_OSSwapInt32(UInt32(desc->fileParID)));
}

// The application's icon 1014 into `box` of the current port.
void plotIcon(const CRect_AC& box)
{
    PlotIconID(&box, kAlignNone, kTransformNone, kGroupPhotoIconID);
}

// The placeholder picture as a new offscreen; the resource is released.
GWorldPtr placeholderOffscreen()
{
    PicHandle picture = GetPicture(kGroupPhotoPictureID);
    if (!picture)
        return nullptr;
    // The conversion needs the picture's handle, so the resource may be released only afterwards.
    GWorldPtr world = PicHandleToOffscreen(picture);
    ReleaseResource(reinterpret_cast<Handle>(picture));
    return world;
}

} // namespace

void swapGroupPhotoDesc(CGroupPhotoDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

void swapFromHost_CGroupPhotoDesc(CGroupPhotoDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

// Only the name in `file` matters: its volume and directory are replaced by those of the sitting's
// folder before the search.
bool IsExistingGroupPhotoFile(FSSpec* file, TemplatePascalStr<32>)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler || file->name[0] == 0)
        return false;
    FSSpec folder {};
    handler->GetCurrentFolderFSSpec(folder);
    // The search works on a copy, so `file` is untouched on failure. SittingFile ignores the
    // result and relies on this.
    FSSpec t = *file;
    t.vRefNum = folder.vRefNum;
    t.parID = folder.parID;
    // name[0] is the length, so index 14 is the 14th character. "Group Photo 1 Smith" has a blank
    // there and is cut to 13; "Group Photo 12" has the digit 2 there and stays whole.
    if (t.name[0] > kGroupPhotoNameLength && t.name[kGroupPhotoNameLength + 1] == ' ')
        t.name[0] = UInt8(kGroupPhotoNameLength);
    if (!findNumberedFileInFolder(&t))
        return false;
    *file = t;
    return true;
}

void copyGroupPhotoFileToSpoolerFolder(FSSpec file, TemplatePascalStr<32> category)
{
    copyFileToSpoolerGraphicsFolder(file, category, false);
}

// ---- The object ---------------------------------------------------------------------------------

const LayoutRecordClass& TGroupPhotoObject::RecordClass()
{
    // Built on the first call and shared afterwards, so registering and writing use the same
    // record class.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CGroupPhotoDesc, TGroupPhotoObject, swapGroupPhotoDesc, swapFromHost_CGroupPhotoDesc>(
            kGroupPhotoObjectTag, kGroupPhotoRecordVersion);
    return recordClass;
}

void TGroupPhotoObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TGroupPhotoObject::~TGroupPhotoObject() = default;

TGroupPhotoObject* TGroupPhotoObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TGroupPhotoObject;
    object->IGroupPhotoObject(bounds);
    return object;
}

TGroupPhotoObject* TGroupPhotoObject::New(CGroupPhotoDesc* desc)
{
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TGroupPhotoObject::IGroupPhotoObject(const CLongRect_AC& bounds)
{
    IOverlayObject(bounds);
    fObjectType = kGroupPhotoObjectTag;
    // The empty name makes IsExistingGroupPhotoFile fail, so a new object finds no photo until a
    // file is set.
    fGraphicFile = FSSpec { -999, -999, {} };
    fCategory = TemplatePascalStr<32>(kGroupPhotoFilesCategory);
    fGroupNumber = 1;
}

TGroupPhotoObject* TGroupPhotoObject::Clone() const
{
    return new TGroupPhotoObject(*this);
}

FSSpec TGroupPhotoObject::SittingFile() const
{
    // The answer is dropped on purpose: when nothing is found, the object's own file is returned
    // as it stands.
    FSSpec file = fGraphicFile;
    IsExistingGroupPhotoFile(&file, fCategory);
    return file;
}

void TGroupPhotoObject::ReadFrom(CStream_AC* stream)
{
    // The reads must keep the order and sizes of WriteTo, because the stream carries no field
    // marks.
    TLayoutObject::ReadFrom(stream);
    fStreamFlag = stream->ReadBoolean();
    stream->ReadBytes(&fGraphicFile, sizeof(fGraphicFile));
    // The length byte comes from the stream and is held to what the field can store: 200 would
    // become 63. The category below is held to 31 in the same way.
    fGraphicFile.name[0] = std::min<UInt8>(fGraphicFile.name[0], 63);
    UInt8 category[32] {};
    stream->ReadBytes(category, sizeof(category));
    category[0] = std::min<UInt8>(category[0], 31);
    fCategory = TemplatePascalStr<32>(category);
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
}

void TGroupPhotoObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBoolean(fStreamFlag);
    const FSSpec file = SittingFile();
    stream->WriteBytes(&file, sizeof(file));
    // Zeroed first so that the bytes behind the text are defined. "GROUP PHOTO FILES" fills 18
    // bytes with its length, leaving 14 zeros.
    UInt8 category[32] {};
    std::memcpy(category, fCategory.Data(), std::size_t(fCategory.Length()) + 1);
    stream->WriteBytes(category, sizeof(category));
    const UInt8 zeros[kStreamPadding] {};
    stream->WriteBytes(zeros, kStreamPadding);
}

void TGroupPhotoObject::Set(CGroupPhotoDesc* desc)
{
    ReadGraphicDescFields(*this, desc);
    fGroupNumber = desc->groupNumber;
}

void TGroupPhotoObject::Get(CGroupPhotoDesc* desc) const
{
    WriteGraphicDescFields(*this, desc);
    desc->groupNumber = fGroupNumber;
}

void TGroupPhotoObject::WriteToNew(CStream_AC* stream)
{
    CGroupPhotoDesc desc;
    Get(&desc);
    // Get has filled the record from the object; the file fields are then overwritten with the
    // photo found for this sitting, so this must come after Get.
    const FSSpec file = SittingFile();
    desc.fileVRefNum = file.vRefNum;
    desc.fileParID = file.parID;
    std::memset(desc.fileName, 0, sizeof(desc.fileName));
    std::memcpy(desc.fileName, file.name, std::size_t(std::min<UInt8>(file.name[0], 63)) + 1);
    // The copy above brought the length byte along unlimited; it is set again to match the
    // characters actually copied.
    desc.fileName[0] = std::min<UInt8>(file.name[0], 63);
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

// ---- Loading ------------------------------------------------------------------------------------

GWorldPtr TGroupPhotoObject::GetFullSizeOverlayOffscreen()
{
    // Disposed before the search, so that a sitting without a photo cannot show the one loaded for
    // an earlier sitting.
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    FSSpec file = fGraphicFile;
    if (!IsExistingGroupPhotoFile(&file, fCategory))
        return nullptr;
    fOffscreen = getGWorldFromFileSpec(file, fImageResolution);
    // fFullSizeRect changes only when a photo was loaded; after a failure it still holds the
    // previous size.
    if (fOffscreen)
        fFullSizeRect = myGetPortRect(fOffscreen);
    return fOffscreen;
}

GWorldPtr TGroupPhotoObject::GetOverlayOffscreenFromRecordNumber()
{
    if (!GetFullSizeOverlayOffscreen())
        fOffscreen = placeholderOffscreen();
    return fOffscreen;
}

// ---- Drawing ------------------------------------------------------------------------------------

void TGroupPhotoObject::DrawContent(TScalableView* view)
{
    // A copy, because Real2ViewRect converts its argument in place and fBounds must keep its page
    // coordinates.
    CLongRect_AC real = fBounds;
    view->Real2ViewRect(real);
    plotIcon(view->ViewToQD(real));
    TLayoutObject::DrawContent(view);
}

void TGroupPhotoObject::Draw4Preview(OpaqueGrafPtr* page)
{
    SavedPort saved;
    SetGWorld(page, nullptr);
    plotIcon(OverlayBoxAt(*this, 72));
}

void TGroupPhotoObject::Draw4Thumbnail(OpaqueGrafPtr* page)
{
    const CRect_AC box = OverlayBoxAt(*this, 72);
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    fOffscreen = placeholderOffscreen();
    if (fOffscreen) {
        // The whole picture is stretched to the box without keeping its proportions, unlike the
        // photo in Draw4Printing.
        const CRect_AC source = myGetPortRect(fOffscreen);
        myCopyBits(fOffscreen, page, &source, &box, srcCopy, nullptr);
    }
}

bool TGroupPhotoObject::Draw4Printing(OpaqueGrafPtr* page, short dpi, TPrintView*)
{
    const CRect_AC box = OverlayBoxAt(*this, dpi);
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC("Reading Group Photo From File\xC9"));
    if (GWorldPtr photo = GetFullSizeOverlayOffscreen()) {
        const CRect_AC photoRect = myGetPortRect(photo);
        CRect_AC fitted = CalculateMaximumRect(box, photoRect, true);
        // The fitted rectangle is shifted by the box's corner to bring it to its place on the
        // page.
        fitted.Offset(box.left, box.top);
        myCopyBits(photo, page, &photoRect, &fitted, srcCopy, nullptr);
    }
    // The photo is not kept after printing; the next page searches again and so follows a change
    // of sitting.
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    return true;
}

// ---- Before a job -------------------------------------------------------------------------------

void TGroupPhotoObject::SetCurrentCategory()
{
    // A copy again, so that the object goes on naming the photo by number and not one sitting's
    // file. Without a photo nothing is copied.
    FSSpec file = fGraphicFile;
    if (IsExistingGroupPhotoFile(&file, fCategory))
        copyGroupPhotoFileToSpoolerFolder(file, fCategory);
}

void TGroupPhotoObject::SetObjectSettings(TView* layoutView)
{
    TLayoutObject::SetObjectSettings(layoutView);
    TSettingsWindow::OpenFor(TGroupPhotoSettingsWindow::kViewID, layoutView, this, &TGroupPhotoSettingsWindow::SetGroupPhotoObject);
}
