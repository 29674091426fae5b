/*
 * Builds one layout record class for each row of a table and registers them all. The expansion
 * over the row numbers happens at compile time, so each class has its own swap function and its
 * own factory, both knowing their row without run-time state. A factory copies the descriptor into
 * a recording object. The scope class resets the registry before it registers these and again when
 * it ends.
 */
#include "support/RecordingLayoutClasses.h"

#include "layout/LayoutFile.h"

#include "base/ByteOrder.h"
#include "base/CList_AC.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace vorltest {

namespace {

struct Table {
    OSType tag;
    SInt32 version;
    UInt32 size;
};

// The record table of the layout file.
constexpr Table kTable[] = {
    { kImageObjectTag, 1101, 592 },
    { kTextObjectTag, 1101, 688 },
    { kEditTextObjectTag, 1102, 692 },
    { kDatabaseObjectTag, 1101, 692 },
    { kStampObjectTag, 1101, 700 },
    { kNodeViewObjectTag, 1101, 496 },
    { kFileOverlayObjectTag, 1102, 524 },
    { kTransparentOverlayObjectTag, 1101, 524 },
    { kGroupPhotoObjectTag, 1101, 520 },
    { kAttributeObjectTag, 1101, 676 },
    { kBackColorObjectTag, 1101, 424 },
};

// Swaps the words in [from, to) and stops early at the end of the descriptor: 416 to 436 is ten
// words.
void swapWordsAt(UInt8* d, std::size_t size, std::size_t from, std::size_t to)
{
    for (std::size_t at = from; at + 2 <= to && at + 2 <= size; at += 2) {
        UInt16 w;
        std::memcpy(&w, d + at, 2);
        w = _OSSwapInt16(w);
        std::memcpy(d + at, &w, 2);
    }
}

// Serves both directions, since swapping the two bytes of a word twice gives the word back.
template <OSType Tag, UInt32 Size>
void swapRecording(void* descriptor, bool swap)
{
    auto* d = static_cast<UInt8*>(descriptor);
    swapLayoutInfo(static_cast<tLayoutInfo*>(descriptor), swap);
    if (!swap || !kHostIsLittleEndian)
        return;
    if (Tag == kEditTextObjectTag || Tag == kDatabaseObjectTag)
        swapWordsAt(d, Size, 416, 436);
    if (Tag == kFileOverlayObjectTag)
        swapWordsAt(d, Size, 266, 268);
}

template <std::size_t I>
LayoutRecordClass recordingClass()
{
    // Must be constexpr, because its tag and size are used as template arguments below.
    constexpr Table t = kTable[I];
    LayoutRecordClass c;
    c.tag = t.tag;
    c.recordVersion = t.version;
    c.descriptorSize = t.size;
    c.swapToHost = swapRecording<t.tag, t.size>;
    c.swapFromHost = swapRecording<t.tag, t.size>;
    c.newObject = [](void* descriptor) -> TLayoutObject* {
        return new TRecordingLayoutObject(kTable[I].tag, static_cast<const UInt8*>(descriptor), kTable[I].size);
    };
    return c;
}

template <std::size_t... I>
void registerAll(std::index_sequence<I...>)
{
    (RegisterLayoutRecordClass(recordingClass<I>()), ...);
}

} // namespace

// The descriptor must hold `size` bytes and begin with a tLayoutInfo. The fields are set after
// ILayoutObject so that its initialisation cannot overwrite them.
TRecordingLayoutObject::TRecordingLayoutObject(OSType madeBy, const UInt8* descriptor, std::size_t size)
    : fMadeBy(madeBy)
    , fDescriptor(descriptor, descriptor + size)
{
    ILayoutObject();
    fObjectType = madeBy;
    const auto* head = reinterpret_cast<const tLayoutInfo*>(descriptor);
    fBounds = head->bounds;
    SetLayoutInfo(head);
}

void RegisterRecordingLayoutClasses()
{
    registerAll(std::make_index_sequence<std::size(kTable)>());
}

RecordingLayoutClassesScope::RecordingLayoutClassesScope()
{
    // The application's classes first, so that their first lookup does not
    // put them back over the recording ones.
    ResetLayoutRecordClasses();
    RegisterRecordingLayoutClasses();
}

RecordingLayoutClassesScope::~RecordingLayoutClassesScope() { ResetLayoutRecordClasses(); }

// List positions run from 1 to GetSize() inclusive.
void FreeLayoutObjects(CList_AC& list)
{
    for (long i = 1; i <= list.GetSize(); ++i)
        delete static_cast<TLayoutObject*>(list.At(i));
    list.DeleteAll();
}

} // namespace vorltest
