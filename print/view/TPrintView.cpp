/*
 * Reads a layout template into a print view's object list and decides which image of the sitting
 * goes into each image place, page after page. A file read passes through the stream overload,
 * then the version check, the page values and the records, where AddObject appends each object.
 * The hand-out methods then pick image numbers by the mode in fTemplateInfo and advance counters
 * kept in the view, so their results depend on the calls before them. The counting methods walk
 * the same object list to work out how many pages the images need.
 */
#include "print/view/TPrintView.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/TemplateOrientation.h"
#include "layout/DropViewPlacing.h"
#include "print/DropPageServices.h"
#include "print/KeyedPictureRequest.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "layout/LayoutFile.h"
#include "layout/TLayoutObject.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "files/CFileStream_AC.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

constexpr char kInvalidTemplateMessage[] = "Invalid Layout File; probably from a old version!";

// The largest object count a template may hold: the reading step takes a
// 16-bit count.
constexpr long kMaxTemplateObjects = 0x7FFF;

// List positions run from 1 to GetSize(). The cast is unchecked, so the list must hold nothing but
// TLayoutObject pointers.
TLayoutObject* ObjectAt(const CList_AC* list, long index)
{
    return static_cast<TLayoutObject*>(list->At(index));
}

void FreeObjects(CList_AC* list, long count)
{
    // Clamping lets a caller pass a count beyond the list. Going from the back keeps the positions
    // still to be visited unchanged as entries are removed, and each object is deleted before its
    // entry goes because the list itself does not free it.
    count = std::min(count, list->GetSize());
    for (long i = count; i >= 1; --i) {
        delete ObjectAt(list, i);
        list->AtDelete(i);
    }
}

void FreeObjects(CList_AC* list)
{
    FreeObjects(list, list->GetSize());
}

// An object list that frees its objects with itself.
std::shared_ptr<CList_AC> NewObjectList()
{
    // The custom deleter runs when the last view holding the list lets go of it, so clones can
    // share one list without freeing its objects twice.
    return std::shared_ptr<CList_AC>(new CList_AC, [](CList_AC* list) {
        FreeObjects(list);
        delete list;
    });
}

bool IsImagePlace(const TLayoutObject* object)
{
    return object->fObjectType == kImageObjectTag || object->fObjectType == kNodeViewObjectTag;
}

// The sitting's images as the hand-out sees them: none without an input handler.
struct Sitting {
    // Looked up afresh each time a Sitting is made, which is why the methods create one per call
    // instead of keeping it.
    TVORLFileHandler* handler { getCurrentInputHandler() };

    short Count() const { return handler ? handler->GetNumberOfFiles() : 0; }
    short MarkedCount() const { return handler ? handler->GetNumberOfMarkedImages() : 0; }
    bool IsStatic(short index) const
    {
        // The range is tested before GetImage is called, so 0, -1 and a number past the end simply
        // count as not static. The hand-out relies on this when it tests a counter it has just
        // moved on.
        return handler && index >= 1 && index <= Count() && handler->GetFileList()->GetImage(index)->IsStaticImage();
    }
    // The first marked image at or after `from`; -1 when none (or beyond the list).
    short NextMarked(short from) const
    {
        if (!handler || from > Count())
            return -1;
        return handler->FindNextMarkedFile(from);
    }
};

// Mode 2: the next marked image from `nextMarked` on, once round to the
// first with `repeat`; 0 when the images ran out without it.
short NextMarkedImage(short& nextMarked, bool repeat)
{
    // With images 2 and 5 marked out of 5 and nextMarked at 1, the calls give 2 (nextMarked 3),
    // then 5 (nextMarked 6). The next search starts beyond the list and finds nothing: with repeat
    // it starts again at 1 and gives 2, without it the result is 0 and nextMarked stays at 6.
    const Sitting sitting;
    short found = sitting.NextMarked(nextMarked);
    if (found < 1) {
        if (!repeat)
            return 0;
        found = sitting.NextMarked(1);
    }
    nextMarked = short(found + 1);
    return found;
}

// The pages for `images` images over `places` places per page; a template
// without image places prints one page.
short PagesRoundedUp(short images, short places)
{
    if (places <= 0)
        return 1;
    // Adding places - 1 before the integer division rounds up: 10 images on 4 places give 13 / 4 =
    // 3 pages, and 8 images give 11 / 4 = 2. No images give 0 pages.
    return short((images + places - 1) / places);
}

} // namespace

// ---- Construction ---------------------------------------------------------------------------

TPrintView::TPrintView() = default;

// The counters are copied and then run separately in each view, but the object list is shared: an
// object added through one view also appears in the other.
TPrintView::TPrintView(const TPrintView& other) = default;

TPrintView::~TPrintView() = default;

TPrintView* TPrintView::Clone() const
{
    return new TPrintView(*this);
}

// fNextImage and fNextCKImage are not set here. While they are 0, mode 3 hands out no image, so
// they need a value before a mode 3 print starts.
void TPrintView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fObjectList = NewObjectList();
    fNextMarked = 1;
    fNextCKMarked = 1;
    fImagesUsed = 0;
    fCKImagesUsed = 0;
    fPageNumber = 1;
    fJobCounter = 1;
}

// ---- Reading a template ---------------------------------------------------------------------

short TPrintView::ReadObjects(FSSpec templateFile, bool)
{
    // While a print runs from a chroma-key page, a template kept in a
    // landscape and a portrait version is read in the version that suits
    // the page's shape. A page reads the template it is given.
    if (gCurrentPrintHandler && !AsDropPageForPrinting(this))
        if (TView* dropView = getKeyModeDropView()) {
            // The view's shape picks the version: wider than high asks for landscape, higher than
            // wide for portrait. A square view leaves templateFile as it was given. The parameter
            // is a copy, so the caller's file specification does not change.
            const CLongPoint_AC size = dropView->GetSize();
            if (size.h != size.v)
                FindTemplateForOrientation(&templateFile,
                                           size.h > size.v ? kLandscapeOrientation : kPortraitOrientation, false);
        }
    TFile file;
    if (file.Specify(templateFile) == noErr && file.OpenFile() == noErr) {
        CFileStream_AC stream(&file);
        const short result = ReadObjects(&stream);
        file.CloseFile();
        return result;
    }
    // A file that cannot be opened ends in the same message and result as one that is refused, so
    // only the log tells them apart.
    NSLog("Template file %s could not be opened", CStr255_AC(templateFile.name).ToUtf8().c_str());
    if (gWarn4InvalidObject)
        DisplayNormalMessage(kInvalidTemplateMessage);
    return kPrintViewNotLayoutFile;
}

short TPrintView::ReadObjects(CStream_AC* stream)
{
    // Both handlers turn an exception into a refusal, so the caller sees one result code for a bad
    // version, a short file or a read error. An exception of another type would still pass
    // through.
    short result = kLayoutFileRefused;
    try {
        result = CheckIfNewFile(stream);
    } catch (const CMacException_AC& e) {
        NSLog("Template not read: error %d", int(e.GetError()));
        result = kLayoutFileRefused;
    } catch (const std::exception& e) {
        NSLog("Template not read: %s", e.what());
        result = kLayoutFileRefused;
    }
    if (result == kLayoutFileRead)
        return kPrintViewTemplateRead;
    if (gWarn4InvalidObject)
        DisplayNormalMessage(kInvalidTemplateMessage);
    return kPrintViewNotLayoutFile;
}

short TPrintView::CheckIfNewFile(CStream_AC* stream)
{
    fSwapOnRead = true;
    SInt32 version = 0;
    // The version comes first in the stream and must be consumed here, since DoNewReadFile goes on
    // from the position this call leaves.
    if (ReadLayoutFileVersion(stream, version) != kLayoutFileRead)
        return kLayoutFileRefused;
    return DoNewReadFile(stream);
}

short TPrintView::DoNewReadFile(CStream_AC* stream)
{
    LayoutFileHeader header;
    long count = 0;
    // The limit is passed along because the count is narrowed to a short for the reading step
    // below.
    if (ReadLayoutFilePageValues(stream, header, count, kMaxTemplateObjects) != kLayoutFileRead)
        return kLayoutFileRefused;

    // The records go into a list of their own: only a template read to its
    // end reaches the view's objects (which a clone may share).
    std::shared_ptr<CList_AC> objects = std::exchange(fObjectList, NewObjectList());
    try {
        // AddObject appends to fObjectList, which at this point is the temporary list, so a
        // failure halfway leaves the earlier objects alone. The page size and inches are set only
        // after this step and therefore also keep their old values on failure.
        DoNewReadObjects(stream, short(count));
    } catch (...) {
        fObjectList = std::move(objects); // the records read are freed with their list
        throw;
    }
    // The objects move into the original list instead of replacing it, so clones that share that
    // list see them too. A view that had no list yet just keeps the new one.
    if (objects) {
        for (long i = 1; i <= fObjectList->GetSize(); ++i)
            objects->InsertLast(fObjectList->At(i));
        // The temporary list must be emptied before it is released: its deleter would otherwise
        // free the objects that the original list now holds.
        fObjectList->DeleteAll();
        fObjectList = std::move(objects);
    }

    Resize(header.pageWidth, header.pageHeight, false);
    fWidthInches = header.widthInches;
    fHeightInches = header.heightInches;
    return kLayoutFileRead;
}

void TPrintView::DoNewReadObjects(CStream_AC* stream, short count)
{
    ReadLayoutRecords(stream, count, [this](TLayoutObject* object) {
        AddObject(object);
        if (gProgressIndicator && gProgressIndicator->IsVisible())
            gProgressIndicator->Continue(1);
    });
}

// ---- Objects ----------------------------------------------------------------------------------

void TPrintView::AddObject(TLayoutObject* object)
{
    if (!object)
        return;
    // Covers a view that gets objects before DoPostCreate has given it a list.
    if (!fObjectList)
        fObjectList = NewObjectList();
    fObjectList->InsertLast(object);
}

void TPrintView::FreeFirstObjects(long count)
{
    if (fObjectList)
        FreeObjects(fObjectList.get(), count);
}

TLayoutObject* TPrintView::AttributeObjectExists() const
{
    if (!fObjectList)
        return nullptr;
    for (long i = 1; i <= fObjectList->GetSize(); ++i)
        if (ObjectAt(fObjectList.get(), i)->fObjectType == kAttributeObjectTag)
            return ObjectAt(fObjectList.get(), i);
    return nullptr;
}

// ---- Image hand-out ---------------------------------------------------------------------------

short TPrintView::GetNextImageFile()
{
    if (!fTemplateInfo)
        return fNextImage;
    const bool repeat = fTemplateInfo->repeatFiles != 0;
    switch (fTemplateInfo->templateMode1) {
    case 1:
        // Mode 1 puts the same image in every place, so neither the position nor the used count
        // moves.
        return fNextImage;
    case 2:
        ++fImagesUsed;
        return NextMarkedImage(fNextMarked, repeat);
    case 3: {
        ++fImagesUsed;
        if (fNextImage == 0)
            return 0;
        const Sitting sitting;
        const short count = sitting.Count();
        // Moves past static images before choosing, but stops at the last image even if that one
        // is static.
        if (fNextImage >= 1 && fNextImage <= count)
            while (fNextImage < count && sitting.IsStatic(fNextImage))
                ++fNextImage;
        const short result = fNextImage;
        ++fNextImage;
        if (sitting.IsStatic(fNextImage))
            ++fNextImage;
        // With 5 images, handing out number 5 moves the counter to 6, which becomes 1 with repeat
        // and -1 without. The call after that returns -1 and steps the counter to 0, and from then
        // on the check for 0 above ends each call.
        if (fNextImage > count)
            fNextImage = repeat ? 1 : -1;
        return result;
    }
    default:
        return 0;
    }
}

// Works on its own counters, so drawing one-up pages does not shift the images handed out by
// GetNextImageFile. Mode 1 has no case here and yields 0.
short TPrintView::GetNextCKImageFile()
{
    if (!fTemplateInfo)
        return 0;
    const bool repeat = fTemplateInfo->repeatFiles != 0;
    switch (fTemplateInfo->templateMode1) {
    case 2:
        ++fCKImagesUsed;
        return NextMarkedImage(fNextCKMarked, repeat);
    case 3: {
        ++fCKImagesUsed;
        if (fNextCKImage == 0)
            return 0;
        const Sitting sitting;
        const short result = fNextCKImage;
        ++fNextCKImage;
        if (sitting.IsStatic(fNextCKImage))
            ++fNextCKImage;
        if (fNextCKImage > sitting.Count())
            fNextCKImage = repeat ? 1 : -1;
        return result;
    }
    default:
        return 0;
    }
}

short TPrintView::GetFirstImageFile()
{
    // One picture keyed into its own template: that picture, wherever it
    // stands now (none when it has left).
    if (RequestPrintsKeyedPicture()) {
        const short picture = RequestedKeyedPictureNumber();
        return picture > 0 ? picture : short(-1);
    }
    // A chroma-key page prints the image of its first image node. (The drop
    // view itself answers with its own override.)
    if (const PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
        window && (window->GetMode() == 5 || window->GetMode() == 6)) {
        TView* dropView = getKeyModeDropView();
        auto* page = dropView ? AsDropPage(dropView) : nullptr;
        // Each step may come back null (no drop view, not a drop page, no matching node), and all
        // of these end in -1, as does a node whose image number is below 1.
        auto* node = page ? dynamic_cast<DropNodeForLayout*>(page->GetFirstViewOfType(MakeOSType("pict"))) : nullptr;
        const short image = node ? node->GetImageToPrint() : short(-1);
        return image > 0 ? image : short(-1);
    }
    if (!fTemplateInfo)
        return fNextImage;
    switch (fTemplateInfo->templateMode1) {
    case 1:
    case 3:
        return fNextImage;
    case 2:
        // Searches from fNextMarked without storing the result, so the next GetNextImageFile call
        // still starts from the same position.
        return Sitting().NextMarked(fNextMarked);
    default:
        return 0;
    }
}

// ---- Counts --------------------------------------------------------------------------------------

short TPrintView::CountImageObjects() const
{
    short count = 0;
    if (fObjectList)
        for (long i = 1; i <= fObjectList->GetSize(); ++i)
            count += IsImagePlace(ObjectAt(fObjectList.get(), i)) ? 1 : 0;
    return count;
}

bool TPrintView::IsSpecialMarkedLayout() const
{
    if (fObjectList)
        for (long i = 1; i <= fObjectList->GetSize(); ++i) {
            const TLayoutObject* object = ObjectAt(fObjectList.get(), i);
            if (object->fObjectType == kNodeViewObjectTag && object->GetMarkIndex() != 0)
                return true;
        }
    return false;
}

short TPrintView::SpecialCountImageObjects() const
{
    short count = 0;
    // Starting from 0 means that leading nodes without a mark add nothing. Marks 1, 1, 2, 1 count
    // as 3, because only a change from the node before matters; objects of other types in between
    // do not interrupt a run.
    short previous = 0;
    if (fObjectList)
        for (long i = 1; i <= fObjectList->GetSize(); ++i) {
            const TLayoutObject* object = ObjectAt(fObjectList.get(), i);
            if (object->fObjectType != kNodeViewObjectTag)
                continue;
            const short mark = object->GetMarkIndex();
            if (mark != previous)
                ++count;
            previous = mark;
        }
    return count;
}

short TPrintView::GetNumberOfDifferentMarkedImageNumberNodes() const
{
    // The set drops repeats wherever they stand in the list, so marks 1, 1, 2, 1 count as 2 here.
    std::set<short> marks;
    if (fObjectList)
        for (long i = 1; i <= fObjectList->GetSize(); ++i) {
            const TLayoutObject* object = ObjectAt(fObjectList.get(), i);
            if (object->fObjectType == kNodeViewObjectTag && object->GetMarkIndex() != 0)
                marks.insert(object->GetMarkIndex());
        }
    return short(marks.size());
}

short TPrintView::GetTotalNumberOfPagesNew() const
{
    // Nodes with the same mark count as one place. Four nodes marked 1, 1, 2, 2 use 2 images per
    // page, so 10 images need 5 pages, where counting each node would give 3.
    const short places = IsSpecialMarkedLayout() ? GetNumberOfDifferentMarkedImageNumberNodes() : CountImageObjects();
    const Sitting sitting;
    const bool marked = fTemplateInfo && fTemplateInfo->templateMode1 == 2;
    // Only mode 2 counts the marked images; without template information or in another mode the
    // whole sitting counts.
    return PagesRoundedUp(marked ? sitting.MarkedCount() : sitting.Count(), places);
}

short TPrintView::GetTotalNumberOfPages() const
{
    const short places = CountImageObjects();
    // Leaving early here also keeps the divisions below from dividing by zero. Places are counted
    // node by node, without merging equal marks as GetTotalNumberOfPagesNew does.
    if (!fTemplateInfo || places <= 0)
        return 1;
    const Sitting sitting;
    switch (fTemplateInfo->templateMode1) {
    case 3:
        return short(sitting.Count() / places + 1);
    case 2:
        return short(sitting.MarkedCount() / places + 1);
    default:
        return 1;
    }
}
