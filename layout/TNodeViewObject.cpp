/*
 * Keeps the settings of a node placed on a layout, converts them between descriptor, stream and
 * job record, and writes the node's inner objects into print jobs. A node made from a descriptor
 * first gets defaults from INodeViewObject, then the descriptor's values through Set; Get builds
 * the descriptor again for WriteToNew. A job receives the node's record, a big-endian object count
 * and that many filled records, with the objects taken from the node file through gServices or
 * from the node's own drop page. Two file-wide states are shared: gServices, which must be set
 * before objects can be read from a file, and gPrintedNode, which holds a single rendered picture.
 */
#include "layout/TNodeViewObject.h"

#include "layout/DropViewPlacing.h"
#include "layout/LayoutFile.h"
#include "layout/TDatabaseObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewSettingsWindow.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "layout/TBaseTextObject.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/ByteOrder.h"
#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "base/PathComponent.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

// After the flags the stream form holds fTransparent, fOldTime and zeros:
// 1,024 bytes in all, which the reader skips.
constexpr long kStreamZeros = 1020;
constexpr long kStreamTail = 2 + 2 + kStreamZeros;

// All pointers start as null, so each service is tested before it is called and has a fallback: no
// colour choice, no running request, or a node written without objects.
NodePageServices gServices;

// Goes through an unsigned copy, so a negative value swaps by its bits alone: 3 (0x0003) becomes
// 0x0300, and a second swap restores it.
void swap16(SInt16* field)
{
    UInt16 v;
    std::memcpy(&v, field, sizeof(v));
    v = _OSSwapInt16(v);
    std::memcpy(field, &v, sizeof(v));
}

// Reversing bytes is its own inverse, so the same routine serves reading and writing. The name and
// the reserved bytes have no byte order and stay as they are. A new multi-byte field in CNodeDesc
// must be added here too.
void swapNodeFields(CNodeDesc* d, bool swap)
{
    if (!swap || !kHostIsLittleEndian)
        return;
    for (SInt16* w : { &d->rotation, &d->markIndex, &d->mirror, &d->colour, &d->sepia, &d->oldTime, &d->transparent,
                       &d->vRefNum })
        swap16(w);
    // parID stands at offset 162 of the packed descriptor, which is no multiple of 4, so it is
    // copied out and back instead of being used through a UInt32 pointer.
    UInt32 parID;
    std::memcpy(&parID, &d->parID, sizeof(parID));
    parID = _OSSwapInt32(parID);
    std::memcpy(&d->parID, &parID, sizeof(parID));
}

void writeBigEndian32(CStream_AC* stream, SInt32 value);

// The constants, the category of a graphic for printing, then the object's
// record (a keyed image object's chroma-key record after it).
void writeObjectRecord(TLayoutObject* object, CStream_AC* job)
{
    const OSType tag = object->GetObjectType();
    // Constants and category are settled first because WriteToNew writes the object as it stands
    // at that moment.
    object->SetConstants();
    ResolveGraphicCategoryForJob(object);
    object->WriteToNew(job);
    if (tag == kImageObjectTag)
        if (auto* image = static_cast<TImageObject*>(object); image->fDoComposite)
            image->WriteChromaKeySettings(job);
}

// Shifts give the same bytes on every host: 300 (0x0000012C) is written as 0, 0, 1, 44.
void writeBigEndian32(CStream_AC* stream, SInt32 value)
{
    const UInt32 v = UInt32(value);
    const UInt8 bytes[4] = { UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v) };
    stream->WriteBytes(bytes, 4);
}

// The count, then each of the first `count` objects filled by `fill` and
// written with its record.
void writeNodeObjects(CStream_AC* job, CList_AC* objects, long count,
                      const std::function<void(TLayoutObject*, OSType, TVORLFileHandler*)>& fill)
{
    // The count goes out before any record, so it must equal the number of records that follow;
    // `count` may therefore be smaller than the list but never larger.
    writeBigEndian32(job, SInt32(count));
    TVORLFileHandler* handler = getCurrentInputHandler();
    // CList_AC counts from 1, so the last object is At(count). Each object is filled just before
    // its own record is written, and the fill changes the object itself. `handler` can be null,
    // which the fill functions have to test.
    for (long i = 1; i <= count; ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        fill(object, object->GetObjectType(), handler);
        writeObjectRecord(object, job);
    }
}

// The preview window's colour popup when it decides the node's colours:
// the preview preference asks for colour options and the popup shows a
// value above 1; 0 otherwise.
short popupColourChoice()
{
    if (!gServices.colourChoice)
        return 0;
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    if (!prefs || prefs->promptForColorOptions == 0)
        return 0;
    const short value = gServices.colourChoice();
    return value > 1 ? value : 0;
}

// The cache of one printed node picture.
struct PrintedNodeCache {
    GWorldPtr picture { nullptr };
    std::string name;
    short imageNumber { 0 };
    short resolution { 0 };
} gPrintedNode;

} // namespace

void setNodePageServices(const NodePageServices& services)
{
    gServices = services;
}

const NodePageServices& nodePageServices()
{
    return gServices;
}

short nodePopupColourChoice()
{
    return popupColourChoice();
}

// Only the common layout information needs a different routine for each direction; the node's own
// fields share one. The two functions therefore differ in their first call alone, and both are
// handed to the record class.
void swapNodeDesc(CNodeDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapNodeFields(desc, swap);
}

void swapFromHost_CNodeDesc(CNodeDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapNodeFields(desc, swap);
}

// The name is tested before the file is looked up, so a name with separators never gets joined to
// the nodes folder. Such a name is logged and then treated like a missing file. A null `fileSpec`
// gives false.
bool getValidNodeFileSpec(FSSpec* fileSpec)
{
    if (!fileSpec)
        return false;
    const std::string name = NodeFileName(*fileSpec);
    // The name comes from layout files of other stations: one item of the
    // nodes folder, never a path.
    if (IsOnePathComponent(name) && IsExistingNodeFile(fileSpec))
        return true;
    if (!IsOnePathComponent(name))
        NSLog("node file name refused: %s", CStr255_AC(fileSpec->name).ToUtf8().c_str());
    if (!gWarn4InvalidObject)
        return false;
    const CStr255_AC oldName(fileSpec->name);
    // The choice goes into a separate spec that starts with the ids of the nodes folder. An error
    // or an empty name counts as no choice, and the caller's spec is replaced only after both
    // tests have passed.
    FSSpec chosen {};
    chosen.vRefNum = gNodeFSSpec.vRefNum;
    chosen.parID = gNodeFSSpec.parID;
    if (MyOpenNodeFile(&chosen, MakeOSType("trpr"), oldName) != noErr || chosen.name[0] == 0)
        return false;
    *fileSpec = chosen;
    return true;
}

// The old picture is disposed before the new one is stored, so `picture` must not be the one the
// cache already holds. The caller must not dispose it afterwards.
void setCurrentNodeGWorldPtr(GWorldPtr picture, const FSSpec& nodeFile, short imageNumber, short resolution)
{
    myDisposeGWorld(gPrintedNode.picture, false);
    gPrintedNode.picture = picture;
    gPrintedNode.name = NodeFileName(nodeFile);
    gPrintedNode.imageNumber = imageNumber;
    gPrintedNode.resolution = resolution;
}

// Name, image number and resolution must all match. With image 2 at 300 cached, a request for
// image 3 at 300 empties the cache and gives null, and the caller has to render. Only the file
// name is compared, not its volume or folder id. A returned duplicate belongs to the caller.
GWorldPtr getCurrentNodeGWorldPtr(const FSSpec& nodeFile, short imageNumber, short resolution)
{
    if (gPrintedNode.picture && gPrintedNode.name == NodeFileName(nodeFile) && gPrintedNode.imageNumber == imageNumber
        && gPrintedNode.resolution == resolution)
        return myDuplicateGWorld(gPrintedNode.picture);
    ClearNodePictureCache();
    return nullptr;
}

void ClearNodePictureCache()
{
    gPrintedNode.picture = myDisposeGWorld(gPrintedNode.picture, false);
    gPrintedNode.name.clear();
    gPrintedNode.imageNumber = 0;
    gPrintedNode.resolution = 0;
}

// ---- TNodeViewObject -----------------------------------------------------------------------

const LayoutRecordClass& TNodeViewObject::RecordClass()
{
    // Built at the first call and then kept, so registration and WriteToNew use the same object.
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CNodeDesc, TNodeViewObject, swapNodeDesc, swapFromHost_CNodeDesc>(kNodeViewObjectTag,
                                                                                                  1101);
    return recordClass;
}

void TNodeViewObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

TNodeViewObject::TNodeViewObject() = default;

// The picture, page and placed-view members are left out on purpose of ownership: they start as
// null or empty, so the copy's destructor cannot free what the original still holds. A new setting
// has to be added to this list, or clones lose it.
TNodeViewObject::TNodeViewObject(const TNodeViewObject& other)
    : TLayoutObject(other)
    , fRotation(other.fRotation)
    , fMarkIndex(other.fMarkIndex)
    , fOldFileSpec(other.fOldFileSpec)
    , fMirror(other.fMirror)
    , fColour(other.fColour)
    , fSepia(other.fSepia)
    , fOldTime(other.fOldTime)
    , fTransparent(other.fTransparent)
    , fNodeFile(other.fNodeFile)
    , fNodeFilled(other.fNodeFilled)
{
}

TNodeViewObject::~TNodeViewObject()
{
    DisposePreviews();
    // The page the views stand on frees them itself.
    FreeNodeDropView(false);
}

void TNodeViewObject::DisposePreviews()
{
    fNodePreview = myDisposeGWorld(fNodePreview, false);
    fRotatedPreview = myDisposeGWorld(fRotatedPreview, false);
    fFlippedPreview = myDisposeGWorld(fFlippedPreview, false);
}

// INodeViewObject must run before Set, because it resets rotation, mark index and colour settings
// to defaults. The caller owns the object returned.
TNodeViewObject* TNodeViewObject::New(CNodeDesc* desc)
{
    FSSpec file {};
    file.vRefNum = desc->vRefNum;
    file.parID = desc->parID;
    std::memcpy(file.name, desc->name, sizeof(file.name));
    // Byte 0 of the name is its length and 63 bytes follow it. A length of 200 from a damaged
    // record becomes 63, so later reads of the name stay inside the array.
    file.name[0] = std::min<UInt8>(file.name[0], 63);
    auto* object = new TNodeViewObject;
    object->INodeViewObject(desc->info.bounds, file, nullptr);
    object->Set(desc);
    return object;
}

void TNodeViewObject::INodeViewObject(const CLongRect_AC& bounds, FSSpec nodeFile, TView*)
{
    ILayoutObject();
    fObjectType = kNodeViewObjectTag;
    // Only four zero edges ask for a preview here; any other rectangle is taken as given and no
    // picture is made yet. The zero bounds are stored before rendering, since the render sets the
    // size.
    if (bounds.top == 0 && bounds.left == 0 && bounds.bottom == 0 && bounds.right == 0) {
        fBounds = bounds;
        fNodePreview = NodeFile2PreviewOffscreen(nodeFile);
        if (fNodePreview) {
            protectTheGworld(fNodePreview);
            // After a successful render the file identity is taken from fNodeFile, so the
            // assignment below keeps the file the render settled on and does not put the argument
            // back.
            nodeFile = fNodeFile;
        }
    } else {
        fBounds = bounds;
    }
    fNodeFile = nodeFile;
    fRotation = kNodeUpright;
    fMarkIndex = 0;
    fMirror = false;
    fColour = true;
    fSepia = false;
    fOldTime = 0;
    fTransparent = 1;
}

// The descriptor is cleared first, so the reserved bytes and whatever is not set below are written
// as zeros. Flags become exactly 1 or 0.
void TNodeViewObject::Get(CNodeDesc* desc) const
{
    *desc = CNodeDesc {};
    GetLayoutInfo(&desc->info);
    desc->vRefNum = fNodeFile.vRefNum;
    desc->parID = fNodeFile.parID;
    std::memcpy(desc->name, fNodeFile.name, sizeof(desc->name));
    desc->rotation = fRotation;
    desc->markIndex = fMarkIndex;
    desc->mirror = fMirror ? 1 : 0;
    desc->colour = fColour ? 1 : 0;
    desc->sepia = fSepia ? 1 : 0;
    desc->transparent = fTransparent;
    desc->oldTime = fOldTime;
}

// Any nonzero flag in the descriptor counts as true. The transparent field is not taken over:
// fTransparent is 1 after this call, whatever the record holds.
void TNodeViewObject::Set(const CNodeDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fNodeFile.vRefNum = desc->vRefNum;
    fNodeFile.parID = desc->parID;
    std::memcpy(fNodeFile.name, desc->name, sizeof(fNodeFile.name));
    fNodeFile.name[0] = std::min<UInt8>(fNodeFile.name[0], 63);
    fRotation = desc->rotation;
    fMarkIndex = desc->markIndex;
    fMirror = desc->mirror != 0;
    fColour = desc->colour != 0;
    fSepia = desc->sepia != 0;
    fOldTime = desc->oldTime;
    fTransparent = 1;
}

TNodeViewObject* TNodeViewObject::Clone() const
{
    return new TNodeViewObject(*this);
}

// The reads must keep the order and sizes of WriteTo, since the stream carries no field marks.
// Both file specs travel as raw memory, so a change to FSSpec changes the stream form.
void TNodeViewObject::ReadFrom(CStream_AC* stream)
{
    TLayoutObject::ReadFrom(stream);
    stream->ReadBytes(&fNodeFile, sizeof(fNodeFile));
    fNodeFile.name[0] = std::min<UInt8>(fNodeFile.name[0], 63);
    fRotation = stream->ReadInteger();
    fMarkIndex = stream->ReadInteger();
    stream->ReadBytes(&fOldFileSpec, sizeof(fOldFileSpec));
    fMirror = stream->ReadBoolean();
    fColour = stream->ReadBoolean();
    fSepia = stream->ReadBoolean();
    // The skip covers the two integers and the zeros at the end of WriteTo, so the next object
    // starts at the right place. fTransparent and fOldTime keep the values they had before the
    // read.
    stream->SetPosition(stream->GetPosition() + kStreamTail);
    // The pictures belong to the settings read: rendered again when drawn.
    DisposePreviews();
}

void TNodeViewObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBytes(&fNodeFile, sizeof(fNodeFile));
    stream->WriteInteger(fRotation);
    stream->WriteInteger(fMarkIndex);
    stream->WriteBytes(&fOldFileSpec, sizeof(fOldFileSpec));
    stream->WriteBoolean(fMirror);
    stream->WriteBoolean(fColour);
    stream->WriteBoolean(fSepia);
    // These two integers and the zeros must together fill kStreamTail bytes. A new field here has
    // to take its bytes from the zeros, or objects read afterwards are out of step.
    stream->WriteInteger(fTransparent);
    stream->WriteInteger(fOldTime);
    const UInt8 zeros[kStreamZeros] { };
    stream->WriteBytes(zeros, kStreamZeros);
}

void TNodeViewObject::WriteToNew(CStream_AC* stream)
{
    CNodeDesc desc;
    Get(&desc);
    if (gServices.printRequestRunning && gServices.printRequestRunning()) {
        // The popup changes the descriptor only; the node's own settings stay. Choice 2 gives
        // colour 0, sepia 0, old time 0; choice 3 gives 1, 1, 0; choice 4 gives 1, 0, 1. Choice 0
        // leaves the node's values in the record.
        if (const short choice = popupColourChoice()) {
            desc.colour = choice != 2 ? 1 : 0;
            desc.sepia = choice == 3 ? 1 : 0;
            desc.oldTime = choice == 4 ? 1 : 0;
        }
    }
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

void TNodeViewObject::SetObjectSettings(TView* owner)
{
    TLayoutObject::SetObjectSettings(owner);
    auto* window = TSettingsWindow::NewForOwner<TNodeViewSettingsWindow>(TNodeViewSettingsWindow::kViewID, owner);
    if (!window)
        return;
    // The window is bound to the node before it opens, so it never opens without one.
    window->SetNodeViewObject(this);
    window->Open();
}

// Does nothing without a preview. fNodePreview stays upright throughout: turned pictures go into
// their own buffers, which are kept for later calls.
void TNodeViewObject::RotateNodeView()
{
    if (!fNodePreview)
        return;
    const CRect_AC preview = myGetPortRect(fNodePreview);
    const short width = short(preview.right - preview.left);
    const short height = short(preview.bottom - preview.top);
    if (!fRotatedPreview && fRotation != kNodeHalfTurn) {
        // A Rect lists top, left, bottom, right, so width and height change places: a preview 200
        // wide and 100 high gets a buffer 100 wide and 200 high. Left and right turns need the
        // same size and share this buffer, which is why the picture is turned again on each call.
        Rect turned { 0, 0, width, height };
        fRotatedPreview = myNewPreviewGWorld(&turned);
        if (fRotatedPreview)
            protectTheGworld(fRotatedPreview);
    }
    if (fRotation == kNodeQuarterTurnLeft || fRotation == kNodeQuarterTurnRight) {
        if (fRotatedPreview && rotateImage90Degrees(fRotation, fNodePreview, fRotatedPreview)) {
            const CRect_AC turned = myGetPortRect(fRotatedPreview);
            // Bounds hold whole points in the upper 16 bits, so a width of 100 is added as 100 <<
            // 16 = 6553600. If the buffer or the turn fails, the bounds stay as they were.
            fBounds.right = fBounds.left + (SInt32(turned.right - turned.left) << 16);
            fBounds.bottom = fBounds.top + (SInt32(turned.bottom - turned.top) << 16);
        }
    } else if (fRotation == kNodeHalfTurn && !fFlippedPreview) {
        // The turn works in place on a duplicate and is made once; later calls find
        // fFlippedPreview and leave it alone.
        fFlippedPreview = myDuplicateGWorld(fNodePreview);
        if (fFlippedPreview)
            rotateImage180Degrees(fFlippedPreview);
    }
}

// Upright and half-turned nodes have the preview's own size, so the bounds are set here. For
// quarter turns RotateNodeView sets them, once the turned picture exists.
void TNodeViewObject::Apply()
{
    if (!fNodePreview)
        return;
    const CRect_AC preview = myGetPortRect(fNodePreview);
    if (fRotation == kNodeUpright || fRotation == kNodeHalfTurn) {
        fBounds.right = fBounds.left + (SInt32(preview.right - preview.left) << 16);
        fBounds.bottom = fBounds.top + (SInt32(preview.bottom - preview.top) << 16);
    }
    if (fRotation != kNodeUpright)
        RotateNodeView();
}

// ---- Print jobs ---------------------------------------------------------------------------

bool TNodeViewObject::FindImageInNodeAndSetFSSpec(FSSpec image, CStream_AC* job, short imageNumber, bool processed)
{
    return FillIntoJob(image, job, imageNumber, processed, false);
}

bool TNodeViewObject::FindImageInNodeAndSetFSSpecOnly(FSSpec image, CStream_AC* job, short imageNumber,
                                                       bool processed)
{
    return FillIntoJob(image, job, imageNumber, processed, true);
}

// Returns false only for a node with a keyed image object. By then the node's record is already in
// `job` without a count behind it, so the caller must not use that stream as a finished job. A
// node file that cannot be read still gives true, with a count of 0.
bool TNodeViewObject::FillIntoJob(FSSpec image, CStream_AC* job, short imageNumber, bool processed, bool fileOnly)
{
    SetConstants();
    WriteToNew(job);
    // The nodes folder is put into a local copy, so fNodeFile keeps its ids.
    FSSpec nodeFile = fNodeFile;
    nodeFile.vRefNum = gNodeFSSpec.vRefNum;
    nodeFile.parID = gNodeFSSpec.parID;
    if (imageNumber < 1) {
        writeBigEndian32(job, 0);
        return true;
    }
    if (!IsOnePathComponent(NodeFileName(nodeFile)) || !gServices.readObjects) {
        NSLog("node file %s cannot be read for the job", CStr255_AC(nodeFile.name).ToUtf8().c_str());
        writeBigEndian32(job, 0);
        return true;
    }
    bool written = true;
    // The function passed in writes the count itself. `readObjects` must therefore return false
    // only when it has not called it; otherwise the 0 written below would be a second count.
    const bool read = gServices.readObjects(nodeFile, [&](CList_AC* objects) {
        const long count = objects ? objects->GetSize() : 0;
        // A keyed image object is followed by its chroma-key record, which
        // cannot be written yet: such a node fails the job as a whole.
        for (long i = 1; i <= count; ++i) {
            // The whole list is checked before the count is written, so a refused node never
            // leaves part of its objects in the job.
            auto* object = static_cast<TLayoutObject*>(objects->At(i));
            if (object && object->GetObjectType() == kImageObjectTag && static_cast<TImageObject*>(object)->fDoComposite) {
                NSLog("node %s: keyed image objects are not available; the job is not written",
                      CStr255_AC(nodeFile.name).ToUtf8().c_str());
                written = false;
                return;
            }
        }
        writeNodeObjects(job, objects, count, [&](TLayoutObject* object, OSType tag, TVORLFileHandler* handler) {
            if (tag == kImageObjectTag) {
                auto* imageObject = static_cast<TImageObject*>(object);
                if (fileOnly)
                    imageObject->SetImageFSSpecOnly(image);
                else
                    imageObject->SetImageFSSpec(image);
                // `processed` tells that the caller has already done this step for the image, so
                // it is not repeated for each image object.
                if (handler && !processed)
                    handler->PostProcessFile(imageNumber);
                // The file list counts from 1. With 12 images, number 13 fails this test and the
                // object keeps the colour adjustment it has.
                if (handler && handler->GetFileList() && imageNumber <= handler->GetFileList()->GetSize())
                    handler->GetFileList()->GetImage(imageNumber)->GetColorAdjustValue(&imageObject->fColorAdjust);
            } else if (tag == kStampObjectTag) {
                auto* stamp = static_cast<TStampObject*>(object);
                // The current file is set before the text is resolved, so the stamp is resolved
                // with this image as the current one. In one-up mode, and for other stamps, the
                // current file is left as it is.
                if (stamp->fNumber == kFileNameStamp && !(gServices.oneUpMode && gServices.oneUpMode()) && handler)
                    handler->SetCurrentFile(imageNumber);
                stamp->ResolveTextForJob();
            } else if (tag == kEditTextObjectTag) {
                static_cast<TEditTextObject*>(object)->ResolveTextForJob();
            } else if (tag == kDatabaseObjectTag) {
                static_cast<TDatabaseObject*>(object)->ResolveTextForJob();
            }
        });
    });
    if (!read) {
        NSLog("node file %s could not be read for the job", CStr255_AC(nodeFile.name).ToUtf8().c_str());
        writeBigEndian32(job, 0);
    }
    return written;
}

// Takes the objects from the node's page in memory and not from the node file, so changes made on
// the page reach the job. Unlike FillIntoJob it points fNodeFile itself to the nodes folder, after
// the record has been written.
bool TNodeViewObject::FindImageInNodeAndSetFSSpec4DragAndDrop(FSSpec image, CStream_AC* job, short imageNumber)
{
    SetConstants();
    WriteToNew(job);
    fNodeFile.vRefNum = gNodeFSSpec.vRefNum;
    fNodeFile.parID = gNodeFSSpec.parID;

    // Without a drop page the list is null and the count 0, so the node's record is followed by an
    // empty object list.
    DropPageForLayout* page = AsDropPage(fNodeDropView);
    CList_AC* objects = page ? page->GetPageObjects() : nullptr;
    long count = objects ? objects->GetSize() : 0;
    if (CStr255_AC(image.name) == CStr255_AC("No File")) {
        bool holdsGroupPhoto = false;
        for (long i = 1; i <= count; ++i)
            if (static_cast<TLayoutObject*>(objects->At(i))->GetObjectType() == kGroupPhotoObjectTag)
                holdsGroupPhoto = true;
        // The group photo decides for the whole node: of four objects with one group photo all
        // four are written, and without one none.
        if (!holdsGroupPhoto)
            count = 0;
    }
    writeNodeObjects(job, objects, count, [&](TLayoutObject* object, OSType tag, TVORLFileHandler* handler) {
        if (tag == kImageObjectTag) {
            static_cast<TImageObject*>(object)->SetImageFSSpec(image);
            if (handler)
                handler->PostProcessFile(imageNumber);
        } else if (tag == kStampObjectTag) {
            auto* stamp = static_cast<TStampObject*>(object);
            // A number above 0 makes that image current before the text is resolved. For -1 the
            // stamp gets an empty file name, and for 0 it is resolved with whatever file is
            // current.
            if (imageNumber > 0 && handler)
                handler->SetCurrentFile(imageNumber);
            if (imageNumber == -1)
                stamp->SetFileName(CStr255_AC());
            else
                stamp->ResolveTextForJob();
        } else if (tag == kDatabaseObjectTag) {
            // Editable texts keep what the page shows.
            static_cast<TDatabaseObject*>(object)->ResolveTextForJob();
        }
    });
    return true;
}

// The type tag decides the cast, so it must match the object's real class. The three classes are
// cast separately, and another class with a category needs its own branch here. `object` must not
// be null.
void ResolveGraphicCategoryForJob(TLayoutObject* object)
{
    const OSType tag = object->GetObjectType();
    if (tag == kFileOverlayObjectTag)
        static_cast<TFileOverlayObject*>(object)->SetCurrentCategory();
    else if (tag == kGroupPhotoObjectTag)
        static_cast<TGroupPhotoObject*>(object)->SetCurrentCategory();
    else if (tag == kTransparentOverlayObjectTag)
        static_cast<TTransparentOverlayObject*>(object)->SetCurrentCategory();
}

// ---- Job export -----------------------------------------------------------------------------

PlistValue TNodeViewObject::CreateObjectDictionary(CRect_AC pageRect)
{
    // Works on a copy, so a file the operator locates is used for this export only. The result is
    // not tested: if the file is not found, the entry is still made from the spec's path or,
    // failing that, its bare name. Only when both are empty is a null value returned.
    FSSpec file = fNodeFile;
    getValidNodeFileSpec(&file);
    QString path = FSSpecToNSStringPath(file);
    if (path.isEmpty())
        path = QString::fromStdString(CStr255_AC(file.name).ToUtf8());
    if (path.isEmpty())
        return PlistValue();
    const float r = CurrentExportResolution();
    // int() cuts the fraction off: at resolution 300 a position of 1.5 gives 450, and 0.333 gives
    // 99.
    const int x = int(r * fX);
    const int y = int(r * fY);
    const int w = int(r * fWidth);
    const int h = int(r * fHeight);
    // The edges are narrowed to short, so x + w and y + h must not exceed 32767. Only width and
    // height are taken from the converted box; startx and starty are the values from before the
    // conversion.
    const CGRect box = CRectToCGRect(pageRect, CRect_AC(short(x), short(y), short(x + w), short(y + h)));
    NSLog("node box for export: x %d, y %d, width %f, height %f", x, y, double(box.size.width),
          double(box.size.height));
    const QString lastComponent = path.section(QLatin1Char('/'), -1);
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("startx"), QString::asprintf("%d", x));
    dictionary.insert(QStringLiteral("starty"), QString::asprintf("%d", y));
    dictionary.insert(QStringLiteral("width"), QString::asprintf("%f", double(box.size.width)));
    dictionary.insert(QStringLiteral("height"), QString::asprintf("%f", double(box.size.height)));
    // The suffix is added to the full last component, not put in place of an extension:
    // "frame.abc" becomes "frame.abc.xml". Numbers in this dictionary are stored as text.
    dictionary.insert(QStringLiteral("filepath"), lastComponent + QStringLiteral(".xml"));
    dictionary.insert(QStringLiteral("markindex"), QString::asprintf("%d", int(fMarkIndex)));
    return dictionary;
}
