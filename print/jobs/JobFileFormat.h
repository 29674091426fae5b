#pragma once
// The background print job file (".pjob"): the hand-off between this system
// and the spooler application, which reads it and drives the photo printer.
// One file per page: header, page block, objects, tail, every number
// big-endian except the blur radius of the tail (host order). The spooler
// expects the layout byte for byte; nothing in this system reads it.
//
// The stream under these writers has no byte-order filter: each number is
// swapped to big-endian here before it is written. A stream error raises
// (CMacException_AC) and the job is not handed over.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class TPrintView;
struct tNewCanvasSizesVersion14;

inline constexpr OSType kJobFileType = MakeOSType("qvij");
inline constexpr OSType kJobFileCreator = MakeOSType("QVIb");
inline constexpr UInt16 kJobFileSignature = 0xB854;

#pragma pack(push, 2)
// The page information of a job (76 bytes); the header writer zeroes it first.
struct tJobInfo {
    Str31 label {};        // "Current" for a current-image template, else empty
    Str31 unused {};       // always empty
    SInt16 zero1 { 0 };
    float zero2 { 0 };
    SInt16 pageNumber { 0 };
    SInt16 totalPages { 0 };
    SInt16 zero3 { 0 };

    tJobInfo() = default;
};
#pragma pack(pop)
static_assert(sizeof(tJobInfo) == 76 && offsetof(tJobInfo, zero1) == 64 && offsetof(tJobInfo, zero2) == 66
              && offsetof(tJobInfo, pageNumber) == 70 && offsetof(tJobInfo, totalPages) == 72);

// Host to file (big-endian) when `flag` is set: the four numbers; the
// strings stay. Applied twice it restores the record.
void swapFromHost_JobInfo(tJobInfo& info, bool flag);

// Field sizes of the format.
inline constexpr long kJobColorSyncSize = 47550;
inline constexpr long kJobSpecialPrintToFileSize = 982;
inline constexpr long kJobMediaRecordSize = 134;
inline constexpr long kJobMitsubishiMediaSize = 148;
inline constexpr long kJobPrintToFileItemSize = 130;
inline constexpr long kJobOldTimePhotoSize = 142;
inline constexpr long kJobSepiaSize = 12;
inline constexpr long kJobStr256Size = 256;

// Big-endian items on a stream without a filter.
class JobStreamWriter {
public:
    explicit JobStreamWriter(CStream_AC* stream) : fStream(stream) { }
    void Integer(short value);
    void Long(long value);                 // the low 32 bits
    void Float(float value);
    void HostFloat(float value);           // host order (the tail's blur radius)
    void Byte(UInt8 value);
    // One length byte and that many characters, cut to `maxLength`.
    void PString(const unsigned char* text, unsigned char maxLength);
    // The 256-byte buffer: length byte, the characters, zeros.
    void Str256(const unsigned char* text);
    void Bytes(const void* data, long count);
    CStream_AC* Stream() const { return fStream; }

private:
    CStream_AC* fStream;
};

// The colour-correction block of the printer type (H6): the printer model's
// settings record, copied, swapped and written whole; nothing for types
// without one. The global records stay as they were.
void WriteColorCorrectionValue(CStream_AC* stream, short printerType);
// The block's size for a printer type (0 for none).
long ColorCorrectionSize(short printerType);

// True for the thirty printer types that carry a media record (H7) when the
// canvas name is in the model's canvas table.
bool PrinterTypeHasMediaRecord(short printerType);
// True for the print-to-file set types 25-28 and 49-52.
bool IsPrintToFileSetType(short printerType);

// The values of the header that come from the print in progress rather than
// from the preferences: the caller (TPrintView::WriteHeader) gathers them.
struct JobHeaderInput {
    short printerType { 0 };
    short canvasNumber { 0 };
    bool useColorSettings { false };
    short printQuantity { 1 };
    long pageHeightPoints { 0 };
    long pageWidthPoints { 0 };
    float widthInches { 0 };
    float heightInches { 0 };
    short previewMode { 1 };        // 1 when no preview window is open
    bool previewWindowOpen { false };
    tJobInfo jobInfo;               // filled by FillJobInfo
    short firstImage { 0 };         // the page's first image (its customer's record goes with a yearbook run)
};

// The job information of a page (H22) for the template mode: page counters
// in modes 2 and 3, "Current" in mode 1 outside preview modes 3, 5 and 6.
// `pageNumber` and `totalPages` are the print's running counters.
void FillJobInfo(tJobInfo& info, short templateMode, bool previewWindowOpen, short previewMode, short pageNumber,
                 short totalPages);

// Writes H1-H36 for `canvas`; true. With the special print-to-file set's
// first switch on, the text data follow its record: the twenty predefined
// labels, then the database record of the page's first image's customer
// (zero when there is none).
bool WriteJobHeader(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, const JobHeaderInput& input);

// The page block of a page that does not come from a drop view: P1 = 0.
void WriteJobPageBlock(CStream_AC* stream);
// The head of a drop-view page's block: P1 = 1, the page's width and height
// in inches (P2), then the chroma-key preferences' matchOrientation (its
// low byte), rotation and resizeMode (P3-P5). The page's objects (P6)
// follow.
void WriteDropViewPageBlock(CStream_AC* stream, float widthInches, float heightInches);

// The tail T1-T13; T8 names `chromaKeyTemplate` (empty for pages that do
// not come from a drop view). In high-resolution upload mode the current
// image's group code and ticket number are first saved into the customer
// buffer (T3). Always true.
bool WriteJobTail(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, short printerType,
                  const CStr255_AC& chromaKeyTemplate = CStr255_AC());

// The system printer's archived settings (T13): L and the bytes; L is 0 for
// data that a 16-bit length cannot carry (over 32,767 bytes).
void WriteSystemPrinterSettings(CStream_AC* stream, const char* data, long length);
