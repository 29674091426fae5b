/*
 * Reads and writes layout files: a signature, a version, page values and a record count, then one
 * framed record per object, with numbers stored big-endian. A registry keyed by tag supplies each
 * record's descriptor size, swap functions and object factory, and the first lookup enters the
 * built-in classes. A file that ends early throws eofErr, while a wrong signature, version or
 * count comes back as a result code. The version last checked stays in a global, which later
 * decides the version a layout is written with.
 */
#include "layout/LayoutFile.h"

#include "layout/LayoutRecordClasses.h"
#include "layout/TLayoutObject.h"

#include "base/ByteOrder.h"
#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/CStream_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "foundation/Messages.h"
#include "printers/canvases/CanvasRecord.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Used for both reading and writing: a version added here is accepted from a file and also kept
// when that layout is saved.
constexpr SInt32 kValidLayoutVersions[] = { 1101, 1102, 1103, 2125 };
constexpr char kUnknownObjectMessage[] = "Unknown Object; object will be ignored\xC9";

// Atomic, so that a reader on another thread never tears it.
std::atomic<long> gCurrentLayoutVersion { 0 };

// ---- Registry -------------------------------------------------------------------

struct Registry {
    std::mutex mutex;
    std::map<OSType, LayoutRecordClass> classes;
    bool builtInsRegistered { false };
};

// A function-local static is built on first use, so a registration made during another file's
// static initialization finds it ready.
Registry& registry()
{
    static Registry r;
    return r;
}

void ensureBuiltIns()
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.builtInsRegistered)
            return;
        // Set before the classes are entered, so that a lookup made during registration does not
        // start it again.
        r.builtInsRegistered = true;
    }
    // Called with the lock released: RegisterLayoutRecordClass takes the same mutex, which is not
    // recursive.
    RegisterLayoutObjectRecordClasses();
}

// ---- Checked reads ----------------------------------------------------------------
// Every read first checks that the bytes are there: a file that ends early
// is an end of file, whatever the stream's own failure would be.

long remainingBytes(CStream_AC* stream)
{
    // A position past the end counts as nothing left, not as a negative number.
    return std::max(0L, stream->GetSize() - stream->GetPosition());
}

void readExactly(CStream_AC* stream, void* buffer, long count)
{
    // A negative count is treated as an early end too. A count of zero never touches the buffer,
    // which may then be null.
    if (count < 0 || count > remainingBytes(stream))
        Throw_AC(eofErr);
    if (count > 0)
        stream->ReadBytes(buffer, count);
}

void skipBytes(CStream_AC* stream, UInt32 count)
{
    // Compared in 64 bits because a UInt32 may not fit a 32-bit long: 0xFFFFFFFF must count as
    // 4294967295, not as -1.
    if (static_cast<long long>(count) > static_cast<long long>(remainingBytes(stream)))
        Throw_AC(eofErr);
    stream->SetPosition(stream->GetPosition() + long(count));
}

SInt32 readBE32(CStream_AC* stream)
{
    // Assembled from single bytes, so 00 00 08 4D gives 2125 on either kind of host.
    UInt8 b[4];
    readExactly(stream, b, 4);
    return SInt32(ReadBE32(b));
}

SInt16 readBE16(CStream_AC* stream)
{
    UInt8 b[2];
    readExactly(stream, b, 2);
    return SInt16(ReadBE16(b));
}

float readBEFloat(CStream_AC* stream)
{
    // The bits are put in host order as an integer first and only then taken as a float.
    return BitsToFloat(UInt32(readBE32(stream)));
}

void writeBE32(CStream_AC* stream, UInt32 value)
{
    UInt8 b[4];
    WriteBE32(b, value);
    stream->WriteBytes(b, 4);
}

void writeBE16(CStream_AC* stream, UInt16 value)
{
    UInt8 b[2];
    WriteBE16(b, value);
    stream->WriteBytes(b, 2);
}

SInt16 hostWordAt(const std::vector<UInt8>& descriptor, std::size_t offset)
{
    // For descriptors already swapped to host order. A descriptor too short for the word gives 0,
    // which neither conversion test in ReadLayoutRecords accepts as an old record. The memcpy
    // allows any alignment.
    SInt16 v = 0;
    if (offset + 2 <= descriptor.size())
        std::memcpy(&v, descriptor.data() + offset, 2);
    return v;
}

// Copies `count` bytes at `offset` from one descriptor to the other, as far
// as both hold them.
void copyPart(std::vector<UInt8>& to, const std::vector<UInt8>& from, std::size_t offset, std::size_t count)
{
    // Rules out an offset past either end before the unsigned subtractions below, which would
    // otherwise wrap to huge counts. Copying 70 bytes at 160 between descriptors of 200 and 300
    // bytes moves 40.
    if (offset >= to.size() || offset >= from.size())
        return;
    count = std::min({ count, to.size() - offset, from.size() - offset });
    std::memcpy(to.data() + offset, from.data() + offset, count);
}

// Offsets of the old records that later versions store as other classes.
constexpr std::size_t kLayoutInfoSize = sizeof(tLayoutInfo);
// Byte offsets into host-order descriptors. An offset whose part is converted must hold for the
// old class and the new one alike, since copyPart uses one offset for both sides.
constexpr std::size_t kEditTextDatabaseFlagOffset = 434;
constexpr std::size_t kEditTextStyleOffset = 416;
constexpr std::size_t kEditTextStyleSize = 14;
constexpr std::size_t kEditTextWord1Offset = 430;
constexpr std::size_t kEditTextWord2Offset = 432;
constexpr std::size_t kOverlayKindOffset = 266;
constexpr SInt16 kGroupPhotoOverlayKind = 3;
constexpr std::size_t kOverlayFileOffset = 160;
constexpr std::size_t kOverlayFileSize = 70;
constexpr std::size_t kOverlayCategoryOffset = 230;
constexpr std::size_t kOverlayCategorySize = 32;

// A zeroed descriptor of `target`'s class holding the parts of `source` at
// the given offsets.
std::vector<UInt8> convertedDescriptor(const LayoutRecordClass& target, const std::vector<UInt8>& source,
                                       std::initializer_list<std::pair<std::size_t, std::size_t>> parts)
{
    // Fields that are neither in the common layout info nor in `parts` stay zero in the new
    // object.
    std::vector<UInt8> converted(target.descriptorSize, 0);
    copyPart(converted, source, 0, kLayoutInfoSize);
    for (const auto& [offset, count] : parts)
        copyPart(converted, source, offset, count);
    return converted;
}

} // namespace

bool gWarn4InvalidObject = true;

// ---- Class id and versions ----------------------------------------------------------

void swapFromHost_ClassID(tClassID& classID, bool swap)
{
    // Swapping twice restores the value. A big-endian host already has the file's order, so
    // nothing is done there.
    if (!swap || !kHostIsLittleEndian)
        return;
    classID.version = SInt32(_OSSwapInt32(UInt32(classID.version)));
    classID.tag = _OSSwapInt32(classID.tag);
}

long getCurrentLayoutVersion()
{
    return gCurrentLayoutVersion;
}

void setCurrentLayoutVersion(long version)
{
    gCurrentLayoutVersion = version;
}

bool isValidLayoutFileVersion(long version)
{
    // The version is stored even when it is refused. getLayoutVersionForWriting therefore checks
    // it again instead of relying on it.
    setCurrentLayoutVersion(version);
    return std::find(std::begin(kValidLayoutVersions), std::end(kValidLayoutVersions), version)
        != std::end(kValidLayoutVersions);
}

// A layout keeps the version it was read with: after reading 1102 this gives 1102. A new layout, a
// refused version or the initial 0 gives kNewLayoutVersion.
SInt32 getLayoutVersionForWriting(bool newLayout)
{
    const long current = getCurrentLayoutVersion();
    const bool valid = std::find(std::begin(kValidLayoutVersions), std::end(kValidLayoutVersions), current)
        != std::end(kValidLayoutVersions);
    if (newLayout || !valid)
        return kNewLayoutVersion;
    return SInt32(current);
}

// ---- Registry ---------------------------------------------------------------------------

void RegisterLayoutRecordClass(const LayoutRecordClass& recordClass)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A tag registered again replaces the earlier entry.
    r.classes[recordClass.tag] = recordClass;
}

std::optional<LayoutRecordClass> FindLayoutRecordClass(OSType tag)
{
    ensureBuiltIns();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.find(tag);
    if (it == r.classes.end())
        return std::nullopt;
    // A copy, so the caller can go on using it after the lock is released, whatever is registered
    // meanwhile.
    return it->second;
}

void ResetLayoutRecordClasses()
{
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.classes.clear();
        // Keeps the next lookup from registering the built-ins a second time; the call below
        // enters them now.
        r.builtInsRegistered = true;
    }
    RegisterLayoutObjectRecordClasses();
}

// ---- Writing -------------------------------------------------------------------------------

void WriteLayoutRecord(CStream_AC* stream, const LayoutRecordClass& recordClass, void* descriptor)
{
    tClassID classID;
    classID.version = recordClass.recordVersion;
    classID.tag = recordClass.tag;
    swapFromHost_ClassID(classID, true);
    // Swaps the caller's descriptor in place: afterwards it is in file order and must not be used
    // as host data.
    if (recordClass.swapFromHost)
        recordClass.swapFromHost(descriptor, true);
    stream->WriteBytes(&classID, sizeof(classID));
    writeBE32(stream, recordClass.descriptorSize);
    stream->WriteBytes(descriptor, long(recordClass.descriptorSize));
}

void WriteLayoutFile(CStream_AC* stream, const LayoutFileHeader& header, const CList_AC& objects)
{
    // The records go to memory first, so the count in the header is the
    // number of records that follow it.
    CBufferStream_AC records;
    SInt32 count = 0;
    for (long i = 1; i <= objects.GetSize(); ++i) {
        auto* object = static_cast<TLayoutObject*>(objects.At(i));
        if (!object)
            continue;
        // An object that writes nothing must not be counted, or the reader would expect one record
        // more than the file holds.
        const long before = records.GetPosition();
        object->SetConstants();
        object->WriteToNew(&records);
        if (records.GetPosition() != before)
            ++count;
    }

    stream->WriteBytes("qvi", 3);
    stream->WriteBytes("MM", 2);
    // The order must match ReadLayoutFilePageValues: in pixels the height comes before the width,
    // in inches the width before the height.
    writeBE32(stream, UInt32(header.version));
    writeBE32(stream, UInt32(header.pageHeight));
    writeBE32(stream, UInt32(header.pageWidth));
    writeBE32(stream, FloatBits(header.widthInches));
    writeBE32(stream, FloatBits(header.heightInches));
    writeBE16(stream, UInt16(header.resolution));
    writeBE32(stream, UInt32(count));
    if (records.GetPosition() > 0)
        stream->WriteBytes(records.GetBuffer(), records.GetPosition());
}

// ---- Reading --------------------------------------------------------------------------------

short ReadLayoutFileVersion(CStream_AC* stream, SInt32& version)
{
    // A wrong signature puts the stream back here, so the caller can try another format. Fewer
    // than three bytes throw instead.
    const long start = stream->GetPosition();
    char signature[3];
    readExactly(stream, signature, 3);
    if (std::memcmp(signature, "qvi", 3) != 0) {
        stream->SetPosition(start);
        return kLayoutFileNotLayoutFile;
    }
    char mm[2];
    readExactly(stream, mm, 2);
    // The two bytes just read then belong to the version: after the signature, 00 00 04 4D is read
    // again from its first byte and gives 1101.
    if (std::memcmp(mm, "MM", 2) != 0)
        stream->SetPosition(start + 3); // an old file: the version follows the signature
    version = readBE32(stream);
    return isValidLayoutFileVersion(version) ? kLayoutFileRead : kLayoutFileRefused;
}

short ReadLayoutFileHeader(CStream_AC* stream, LayoutFileHeader& header, long& count, long maxCount)
{
    // Read into a local, so a refused or short file leaves the caller's header as it was.
    LayoutFileHeader read;
    const short result = ReadLayoutFileVersion(stream, read.version);
    if (result != kLayoutFileRead)
        return result;
    const short pageResult = ReadLayoutFilePageValues(stream, read, count, maxCount);
    if (pageResult == kLayoutFileRead)
        header = read;
    return pageResult;
}

short ReadLayoutFilePageValues(CStream_AC* stream, LayoutFileHeader& header, long& count, long maxCount)
{
    LayoutFileHeader read = header;
    read.pageHeight = readBE32(stream);
    read.pageWidth = readBE32(stream);
    read.widthInches = readBEFloat(stream);
    read.heightInches = readBEFloat(stream);
    read.resolution = readBE16(stream);
    const long n = readBE32(stream);
    // Every record takes at least its frame, so a count the remaining bytes cannot hold is refused
    // before any record is read. The division avoids the overflow that multiplying the count could
    // cause.
    if (n < 0 || n > maxCount || n > remainingBytes(stream) / kLayoutRecordFrameSize)
        return kLayoutFileRefused;
    header = read;
    count = n;
    return kLayoutFileRead;
}

// Each pass reads one frame, finds its class, fills and swaps a descriptor, converts old forms and
// hands the new object to `add`, which takes ownership. When a later record throws, the objects
// already added stay with the caller.
void ReadLayoutRecords(CStream_AC* stream, long count, const std::function<void(TLayoutObject*)>& add)
{
    // One message per call, however many records are unknown.
    bool unknownShown = false;
    const auto skipUnknown = [&](UInt32 length) {
        skipBytes(stream, length);
        if (!unknownShown) {
            unknownShown = true;
            DisplayNormalMessage(kUnknownObjectMessage);
        }
    };

    for (long i = 0; i < count; ++i) {
        tClassID classID;
        readExactly(stream, &classID, sizeof(classID));
        const SInt32 recordVersion = SInt32(BigToHost(UInt32(classID.version)));
        OSType tag = BigToHost(classID.tag);
        const UInt32 length = UInt32(readBE32(stream));
        // Checked before the class is looked up, so known and unknown records alike fail when
        // their data is cut short.
        if (length > UInt32(remainingBytes(stream)))
            Throw_AC(eofErr);

        std::optional<LayoutRecordClass> recordClass = FindLayoutRecordClass(tag);
        if (!recordClass || !recordClass->newObject) {
            skipUnknown(length);
            continue;
        }

        // A fresh zeroed descriptor for every record: a short record leaves
        // the rest zero, never the fields of the record before it.
        std::vector<UInt8> descriptor(recordClass->descriptorSize, 0);
        // For a class of 280 bytes, a 300-byte record has 280 read and 20 skipped, and a 200-byte
        // record leaves the last 80 zero. Either way the stream ends at the next frame.
        const UInt32 taken = std::min(length, recordClass->descriptorSize);
        readExactly(stream, descriptor.data(), long(taken));
        skipBytes(stream, length - taken);
        // Must come before the tests below, which read their words in host order.
        if (recordClass->swapToHost)
            recordClass->swapToHost(descriptor.data(), true);

        // Old records of other classes: a database field stored as an
        // editable text, a group photo stored as a file overlay.
        if (tag == kEditTextObjectTag && recordVersion <= 1101
            && hostWordAt(descriptor, kEditTextDatabaseFlagOffset) != 0) {
            recordClass = FindLayoutRecordClass(kDatabaseObjectTag);
            if (!recordClass || !recordClass->newObject) {
                // The record's bytes are already consumed, so a length of 0 leaves just the
                // message to show.
                skipUnknown(0);
                continue;
            }
            // The parts are copied from a descriptor already in host order, so the new class's
            // swapToHost must not be run on the result.
            descriptor = convertedDescriptor(*recordClass, descriptor,
                                             { { kEditTextStyleOffset, kEditTextStyleSize },
                                               { kEditTextWord1Offset, 2 },
                                               { kEditTextWord2Offset, 2 } });
        } else if (tag == kFileOverlayObjectTag && recordVersion <= 1101
                   && hostWordAt(descriptor, kOverlayKindOffset) == kGroupPhotoOverlayKind) {
            recordClass = FindLayoutRecordClass(kGroupPhotoObjectTag);
            if (!recordClass || !recordClass->newObject) {
                skipUnknown(0);
                continue;
            }
            descriptor = convertedDescriptor(*recordClass, descriptor,
                                             { { kOverlayFileOffset, kOverlayFileSize },
                                               { kOverlayCategoryOffset, kOverlayCategorySize } });
        }

        // The descriptor is freed at the end of this pass, so newObject must copy whatever the
        // object keeps. A null object drops the record without a message.
        std::unique_ptr<TLayoutObject> object(recordClass->newObject(descriptor.data()));
        if (object)
            add(object.release());
    }
}

short checkIfNewLayoutFileAddToList(CStream_AC* stream, CList_AC* list)
{
    LayoutFileHeader header;
    long count = 0;
    // The maximum count leaves the bytes remaining in the file as the effective limit.
    const short result = ReadLayoutFileHeader(stream, header, count, 0x7FFFFFFF);
    // A file that is not a layout file and one with an unsupported version both come back as
    // refused; the list is unchanged then.
    if (result != kLayoutFileRead)
        return kLayoutFileRefused;
    ReadLayoutRecords(stream, count, [list](TLayoutObject* object) { list->InsertLast(object); });
    return kLayoutFileRead;
}

// Reads just the start of the file: the resolution, the count and the records are left unread in
// the stream.
short checkForNewLayoutFile(CStream_AC* stream, templateInfo* info)
{
    SInt32 version = 0;
    const short result = ReadLayoutFileVersion(stream, version);
    if (result != kLayoutFileRead)
        return result;
    // All four values are read before the record changes: a file that ends
    // early leaves it as it was.
    const SInt32 pageHeight = readBE32(stream);
    const SInt32 pageWidth = readBE32(stream);
    const float widthInches = readBEFloat(stream);
    const float heightInches = readBEFloat(stream);
    // Inches and pixels go into separate fields; the pixel values are narrowed to 16 bits.
    info->paperWidth = widthInches;
    info->paperHeight = heightInches;
    info->paperWidthInPixels = SInt16(pageWidth);
    info->paperHeightInPixels = SInt16(pageHeight);
    return kLayoutFileRead;
}
