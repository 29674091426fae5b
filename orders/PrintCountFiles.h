#pragma once
// The binary print count files: one 16,564-byte record per file, in the
// print-server folder. "Vorl-X Count" holds this application's cumulative
// counts, "Vorl-X Count" + MM-DD-YYYY those of one day; "Vorl-Processor
// Count" (+ day) are the spooler application's, read here and written only
// when the statistics window resets them. Every print, disc, USB stick,
// package, order batch and capture ends in addToPrintCount.
//
// The files are little-endian images of the record (type 'TEXT', creator
// 'ZARe', invisible). Nothing is ever lost: reading never creates, writes or
// renames a file; a record in the other byte order is converted on reading;
// a file that cannot be opened or read is never written; a file that holds
// no readable record (the previous layout 9903, an unknown first word, or a
// 9904 record cut short) is moved aside whole (UnreadableFiles.h) by the next
// count, which then starts from zero. Records are replaced atomically and
// keep the file's mode and sidecar. A count that cannot be written (a full
// disk, a file that cannot be read) is kept in memory and written with the
// next count into the same file, and so is one its day's totals could not
// take; the operator is told once, until all are written.
// Main thread only.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstddef>
#include <string>

class CList_AC;
class TFile;

inline constexpr SInt32 kPrintCountVersion = 9904;
inline constexpr SInt32 kPrintCountPreviousVersion = 9903;
inline constexpr int kPrintCountPrinterRows = 100;
inline constexpr int kPrintCountCanvasColumns = 41;
inline constexpr int kPrintCountPackageSlots = 25;

// Read results besides the file system's errors.
inline constexpr short kPrintCountNoFile = -1;
inline constexpr short kPrintCountNoRecord = -2;
inline constexpr short kPrintCountUnknownWord = -99;

#pragma pack(push, 2)
// The count record, stored whole as the content of a count file.
struct tPrintQuantityInfo {
    SInt32 version { 0 };                   // 9904; 9903 marks the previous layout
    SInt32 printToFileCount { 0 };          // kinds 3 and 12
    SInt32 cdCount { 0 };                   // kind 2
    SInt32 chooserCount { 0 };              // kind 1
    SInt32 regularCount { 0 };              // kind 4
    SInt32 printToFile2Count { 0 };         // kind 5
    SInt32 saveAsCompositionCount { 0 };    // kind 6
    SInt32 cdWriteCount { 0 };              // kind 7
    SInt32 printerCanvasCounts[kPrintCountPrinterRows][kPrintCountCanvasColumns] {}; // [printer type][canvas]
    SInt32 imageGrabCount { 0 };            // kind 8
    SInt32 packageCounts[kPrintCountPackageSlots] {}; // kind 9, by package number 0-24
    SInt32 orderPrintCount { 0 };           // kind 10
    UInt8 reserved[24] {};
};
#pragma pack(pop)

static_assert(sizeof(tPrintQuantityInfo) == 16564);
static_assert(offsetof(tPrintQuantityInfo, chooserCount) == 12);
static_assert(offsetof(tPrintQuantityInfo, cdWriteCount) == 28);
static_assert(offsetof(tPrintQuantityInfo, printerCanvasCounts) == 32);
static_assert(offsetof(tPrintQuantityInfo, imageGrabCount) == 16432);
static_assert(offsetof(tPrintQuantityInfo, packageCounts) == 16436);
static_assert(offsetof(tPrintQuantityInfo, orderPrintCount) == 16536);
static_assert(offsetof(tPrintQuantityInfo, reserved) == 16540);

// The print-server folder (the spooler folder of the print-server
// preferences) where all count files lie; empty when it is not set or
// cannot be found.
std::string printServerFolderPath();

// Counts one output into this application's cumulative file, today's totals
// dictionary and today's file, in that order, all of the day the clock
// showed when the count began. 0, or the first failure.
short addToPrintCount(short quantity, short kind, short printerOrPackage, short canvas);
// Counts into one file (with perDay, into the day's dictionary first; the
// clock is read once, for both). A file that cannot be opened or read is
// left as it was and its error returned; else the write's result. A count
// not written is kept for the file's next count.
short addToPrintCount(short quantity, short kind, short printerOrPackage, short canvas, bool processorFile,
                      bool perDay);

// Fills the record from the cumulative or today's file of this application
// or the processor. A missing file reads as zeros (0). Never writes.
short getPrintCount(tPrintQuantityInfo* record, bool processorFile, bool perDay);
// Reads from an unopened file object, closes the file and frees the object.
short getPrintCount(TFile* file, tPrintQuantityInfo* record);
// The same without freeing the object (the reports' form).
short readPrintCountFromFile(TFile* file, tPrintQuantityInfo* record);
// The file of a day given as MM-DD-YYYY; a missing file reads as zeros.
// -1 when the print-server folder is not known.
short getPrintCountForSpecificDay(tPrintQuantityInfo* record, const CStr255_AC& dayText, bool processorFile);
// Writes a record (version 9904) into the cumulative or today's file,
// creating it when missing. 0 or the error.
short setPrintCount(const tPrintQuantityInfo* record, bool processorFile, bool perDay);
// Writes a record (version 9904) as the whole content of the object's file,
// atomically, keeping the file's mode and sidecar. 0 for no file or record.
short processAndWritePrintCount(TFile* file, const tPrintQuantityInfo* record);

// An unopened file object for the count file, created when missing (type
// 'TEXT', creator 'ZARe', invisible, readable and writable); null on
// failure. The caller frees it.
TFile* getPrintCountFile(bool processorFile, bool perDay);
TFile* getPrintCountFileForSpecificDay(const CStr255_AC& dayText, bool processorFile);

// The record lies in the files as it lies in memory: both steps keep every
// value as it is.
void convertToHostPrintQuantityInfo(tPrintQuantityInfo* record);
void convertFromHostPrintQuantityInfo(tPrintQuantityInfo* record);
SInt32 computeSwappedLong(SInt32 value);

// A new list of new file objects, one for every entry of the print-server
// folder (or of the given folder), folders and invisible files included, in
// catalogue order; empty when the folder cannot be read. The caller owns the
// list and its objects.
CList_AC* getAllHiddenFilesInSpoolerFolder();
CList_AC* getAllHiddenFilesInFolder(SInt16 vRefNum, SInt32 dirID);

// For tests: forgets the counts held for a file that could not be written.
void ForgetHeldPrintCountsForTesting();

// `value` in decimal as a length-prefixed string.
void myNumToPString(SInt32 value, Str255 text);
void myNumToString(SInt32 value, Str255 text);
