#pragma once
// The layout file: one format for templates ('tmpl'), nodes ('trpr') and
// chroma-key templates ('tmp2'). Every number is big-endian, floats are IEEE
// single precision.
//
//   header  "qvi", "MM", version, page height and width (whole points),
//           page width and height (inches, float), resolution (16-bit),
//           object count N                                    (31 bytes)
//   record  class id (record version, tag, 32 zero bytes), descriptor
//           length L (unsigned), L bytes of descriptor (tLayoutInfo first)
//
// Files written by old versions lack the "MM": the version then follows the
// signature directly. Valid versions are 1101, 1102, 1103 and 2125.
//
// Each object class with a record registers it here (LayoutRecordClass):
// its tag, record version, descriptor size, the descriptor's two swap
// functions and the function that makes an object from a descriptor. A
// record whose tag is not registered is skipped with a message, once per
// file read.
//
// Layout files come from other stations and old versions, so the readers
// take nothing on trust: a record is read into a zeroed descriptor of the
// class's size (the rest of a longer record is skipped), a record running
// past the end of the file is an early end of file (eofErr), and an object
// count that is negative or larger than the bytes left can hold refuses the
// file before any record is read.

#include "base/MacTypes.h"

#include <functional>
#include <optional>

class CList_AC;
class CStream_AC;
class TLayoutObject;
struct templateInfo;

// Results of the readers.
inline constexpr short kLayoutFileNotLayoutFile = 0; // header reader: no signature
inline constexpr short kLayoutFileRefused = 101;
inline constexpr short kLayoutFileRead = 102;

inline constexpr SInt32 kNewLayoutVersion = 1103;
inline constexpr long kLayoutFileHeaderSize = 31;
inline constexpr long kLayoutRecordFrameSize = 44; // class id and length

#pragma pack(push, 2)
// The first 40 bytes of a record.
struct tClassID {
    SInt32 version { 0 };
    OSType tag { 0 };
    UInt8 zero[32] { };
};
#pragma pack(pop)
static_assert(sizeof(tClassID) == 40);

// Host order to big-endian (when swap is set and the host is little-endian).
void swapFromHost_ClassID(tClassID& classID, bool swap);

// The readers' warning switch: while it is off, readers that report files
// which are no layout files stay silent (on at start).
extern bool gWarn4InvalidObject;

// The version of the last layout file any reader examined, valid or not
// (0 at start): the writer stores it for every layout not flagged as new.
long getCurrentLayoutVersion();
void setCurrentLayoutVersion(long version);
// Stores `version` as the current layout version, then answers whether it
// is one of the valid versions.
bool isValidLayoutFileVersion(long version);
// The version a save writes: 1103 for a new layout, and also when the last
// file examined had an invalid version (a file with that version could not
// be read back); otherwise the current layout version.
SInt32 getLayoutVersionForWriting(bool newLayout);

struct LayoutRecordClass {
    OSType tag { 0 };
    SInt32 recordVersion { 0 };
    UInt32 descriptorSize { 0 };
    // File to host order and host to file order, in place.
    void (*swapToHost)(void* descriptor, bool swap) { nullptr };
    void (*swapFromHost)(void* descriptor, bool swap) { nullptr };
    // A new object from a descriptor in host order (the caller owns it).
    TLayoutObject* (*newObject)(void* descriptor) { nullptr };
};

// The record class of an object class with descriptor `Desc`, made from it
// by `Object::New(Desc*)`.
template <typename Desc, typename Object, void (*SwapToHost)(Desc*, bool), void (*SwapFromHost)(Desc*, bool)>
LayoutRecordClass MakeLayoutRecordClass(OSType tag, SInt32 recordVersion)
{
    LayoutRecordClass c;
    c.tag = tag;
    c.recordVersion = recordVersion;
    c.descriptorSize = sizeof(Desc);
    c.swapToHost = [](void* d, bool swap) { SwapToHost(static_cast<Desc*>(d), swap); };
    c.swapFromHost = [](void* d, bool swap) { SwapFromHost(static_cast<Desc*>(d), swap); };
    c.newObject = [](void* d) -> TLayoutObject* { return Object::New(static_cast<Desc*>(d)); };
    return c;
}

// Enters a class, replacing an earlier entry of its tag.
void RegisterLayoutRecordClass(const LayoutRecordClass& recordClass);
std::optional<LayoutRecordClass> FindLayoutRecordClass(OSType tag);
// Back to the classes of the application alone (tests).
void ResetLayoutRecordClasses();

// Writes one record: the class id, the length and the descriptor (host
// order, swapped in place to big-endian on the way).
void WriteLayoutRecord(CStream_AC* stream, const LayoutRecordClass& recordClass, void* descriptor);

// The page values of a layout file's header.
struct LayoutFileHeader {
    SInt32 version { 0 };
    SInt32 pageHeight { 0 };   // points
    SInt32 pageWidth { 0 };
    float widthInches { 0 };
    float heightInches { 0 };
    SInt16 resolution { 0 };
};

// Writes a whole layout file: the header with "MM", the count of the
// records written, then each object's record in list order (after
// SetConstants). Objects without a record add nothing, not even to the count.
void WriteLayoutFile(CStream_AC* stream, const LayoutFileHeader& header, const CList_AC& objects);

// Reads the signature, the "MM" (when there) and the version, which becomes
// the current layout version. kLayoutFileNotLayoutFile without "qvi" (the
// stream is then back where it was), kLayoutFileRefused for an invalid
// version, kLayoutFileRead otherwise.
short ReadLayoutFileVersion(CStream_AC* stream, SInt32& version);

// The rest of the header after the version: page height and width, page
// width and height in inches, resolution and object count (into `header`
// and `count` only when all of it was read). kLayoutFileRefused for a count
// that is negative, above `maxCount` or larger than the rest of the stream
// can hold; kLayoutFileRead otherwise.
short ReadLayoutFilePageValues(CStream_AC* stream, LayoutFileHeader& header, long& count, long maxCount);

// Reads the header up to the object count. kLayoutFileNotLayoutFile without
// "qvi" (the stream is then back where it was), kLayoutFileRefused for an
// invalid version or a count that is negative, above `maxCount` or larger
// than the rest of the stream can hold; kLayoutFileRead otherwise.
short ReadLayoutFileHeader(CStream_AC* stream, LayoutFileHeader& header, long& count, long maxCount);

// The record loop: reads `count` records and hands each new object to `add`
// (which takes ownership). Old editable texts and file overlays are
// converted to database fields and group photos. Unknown records are
// skipped; the message is shown once.
void ReadLayoutRecords(CStream_AC* stream, long count, const std::function<void(TLayoutObject*)>& add);

// The list reader: appends the objects of a layout file to `list` (which
// then owns them). 102 when read, 101 without the signature or for an
// invalid version or count. An early end of file raises eofErr; the objects
// read until then stay in the list.
short checkIfNewLayoutFileAddToList(CStream_AC* stream, CList_AC* list);

// The header reader: stores the page size of a layout file into a canvas's
// template part (width and height in inches and in points). 102 when read;
// 0 without the signature (the stream is then back where it was) and 101
// for an invalid version, both leaving `info` as it was. An early end of
// file raises eofErr and leaves `info` as it was.
short checkForNewLayoutFile(CStream_AC* stream, templateInfo* info);
