#include "orders/PrintCountFiles.h"

#include "orders/printCountInfoObject.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"
#include "foundation/UnreadableFiles.h"
#include "printers/PrintServerPrefs.h"

#include "base/AtomicFile.h"
#include "base/MacDates.h"
#include "base/ByteOrder.h"
#include "base/CList_AC.h"
#include "base/WholeFile.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr OSType kCountFileType = MakeOSType("TEXT");
constexpr OSType kCountFileCreator = MakeOSType("ZARe");
constexpr const char* kVorlXCountName = "Vorl-X Count";
constexpr const char* kProcessorCountName = "Vorl-Processor Count";
constexpr mode_t kNewCountFileMode = 0644;
// Larger files are no count files: they are left alone.
constexpr std::size_t kMaxCountFileBytes = 1 << 20;

// How a count file read.
enum class CountRead {
    Record,     // a whole record (converted from the other byte order when needed)
    Nothing,    // missing or empty: zeros, nothing to keep
    Unusable,   // holds no readable record: zeros; counting moves it aside first
    Failed,     // could not be opened or read: never written
};

bool PrintServerFolder(SInt16& vRefNum, SInt32& dirID)
{
    const tPrintServerPrefs* prefs = getMyPrintServerPrefs();
    if (!prefs || prefs->spoolerVRefNum == kUnsetDirID)
        return false;
    vRefNum = prefs->spoolerVRefNum;
    dirID = prefs->spoolerDirID;
    return true;
}

CStr255_AC CountFileName(bool processorFile, const CStr255_AC& dayText)
{
    CStr255_AC name(processorFile ? kProcessorCountName : kVorlXCountName);
    name += dayText;
    return name;
}

CStr255_AC TodayText() { return getCurrentDateString(3); }

// The count file's path in the print-server folder; false when the folder
// is not known. (The names are plain ASCII: the disk name is the name.)
bool CountFilePath(bool processorFile, const CStr255_AC& dayText, std::string& path)
{
    const std::string folder = printServerFolderPath();
    if (folder.empty())
        return false;
    path = folder + "/" + CountFileName(processorFile, dayText).ToUtf8();
    return true;
}

std::string PathOf(const TFile* file)
{
    std::string path;
    if (FSSpecToPath(file->GetFileSpec(), path) != noErr)
        return {};
    return path;
}

void SwapRecord(tPrintQuantityInfo& record)
{
    // Every field is a 32-bit counter (the reserved bytes are zero).
    auto* words = reinterpret_cast<UInt32*>(&record);
    for (std::size_t i = 0; i < sizeof record / 4; ++i) {
        UInt32 word = 0;
        std::memcpy(&word, words + i, 4);
        word = computeSwappedLong(SInt32(word));
        std::memcpy(words + i, &word, 4);
    }
}

// Reads the file at `path` into `record` (zeros unless a record was read).
CountRead ReadCountFile(const std::string& path, tPrintQuantityInfo& record, short& result)
{
    record = {};
    result = noErr;
    std::vector<unsigned char> bytes;
    const int error = ReadWholeFile(path, kMaxCountFileBytes, bytes);
    if (error == ENOENT)
        return CountRead::Nothing;
    if (error) {
        result = ErrnoToOSErr(error);
        NSLog("print count file \"%s\" cannot be read: %s", path.c_str(), WholeFileErrorText(error).c_str());
        return CountRead::Failed;
    }
    if (bytes.empty())
        return CountRead::Nothing;
    SInt32 word = 0;
    if (bytes.size() >= 4)
        std::memcpy(&word, bytes.data(), 4);
    const SInt32 swapped = computeSwappedLong(word);
    const bool whole = bytes.size() >= sizeof record;
    if (word == kPrintCountVersion && whole) {
        std::memcpy(&record, bytes.data(), sizeof record);
        return CountRead::Record;
    }
    if (swapped == kPrintCountVersion && whole) {
        std::memcpy(&record, bytes.data(), sizeof record);
        SwapRecord(record);
        return CountRead::Record;
    }
    if (bytes.size() < 4
        || (word != kPrintCountVersion && swapped != kPrintCountVersion && word != kPrintCountPreviousVersion
            && swapped != kPrintCountPreviousVersion))
        result = kPrintCountUnknownWord;
    return CountRead::Unusable;
}

// Makes the file object of a count file; with `create` the file is created
// when missing and marked as count files are.
TFile* MakeCountFile(bool processorFile, const CStr255_AC& dayText, bool create)
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (!PrintServerFolder(vRefNum, dirID))
        return nullptr;
    auto* file = new TFile(kCountFileType, kCountFileCreator);
    const OSErr specified = file->SpecifyWithTrio(vRefNum, dirID, CountFileName(processorFile, dayText));
    if (specified != noErr && specified != fnfErr) {
        delete file;
        return nullptr;
    }
    file->SetPermissions(fsRdWrPerm, fsRdWrPerm);
    if (!create)
        return file;
    const OSErr created = file->CreateFile();
    if (created != noErr && created != dupFNErr) {
        NSLog("Got ErrorNumber = [%i]", created);
        delete file;
        return nullptr;
    }
    FSSpec fileSpec {};
    file->GetFileSpec(fileSpec);
    const std::string path = PathOf(file);
    setPermission(path.c_str(), 0666);
    myFSShowHideFile(&fileSpec, false);
    return file;
}

// Writes a record (version 9904) as the whole content of the file at
// `path`, atomically, keeping the file's mode. 0 or the error, with the
// errno in `error`.
short WriteRecord(const std::string& path, const tPrintQuantityInfo& record, int& error)
{
    error = 0;
    if (path.empty())
        return kPrintCountNoFile;
    tPrintQuantityInfo copy = record;
    copy.version = kPrintCountVersion;
    convertFromHostPrintQuantityInfo(&copy);
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : kNewCountFileMode;
    if (WriteFileAtomically(path, &copy, sizeof copy, mode, &error))
        return noErr;
    NSLog("print count file \"%s\" could not be written: %s", path.c_str(), std::strerror(error));
    return ErrnoToOSErr(error);
}

// Reading through a file object (the two public forms).
short ReadThroughFile(TFile* file, tPrintQuantityInfo* record)
{
    if (!file)
        return kPrintCountNoFile;
    if (!record)
        return kPrintCountNoRecord;
    short result = noErr;
    ReadCountFile(PathOf(file), *record, result);
    if (result == noErr)
        convertToHostPrintQuantityInfo(record);
    return result;
}

void AddToRecord(tPrintQuantityInfo& record, short quantity, short kind, short printerOrPackage, short canvas)
{
    auto add = [quantity](SInt32& counter) { counter = SInt32(UInt32(counter) + UInt32(SInt32(quantity))); };
    switch (kind) {
    case 1: add(record.chooserCount); break;
    case 2: add(record.cdCount); break;
    case 3:
    case 12: add(record.printToFileCount); break;
    case 4: add(record.regularCount); break;
    case 5: add(record.printToFile2Count); break;
    case 6: add(record.saveAsCompositionCount); break;
    case 7: add(record.cdWriteCount); break;
    case 8: add(record.imageGrabCount); break;
    case 9:
        // Package numbers above 24 have no slot in the record.
        if (printerOrPackage >= 0 && printerOrPackage < kPrintCountPackageSlots)
            add(record.packageCounts[printerOrPackage]);
        break;
    case 10: add(record.orderPrintCount); break;
    default: break;
    }
    if (printerOrPackage > 0 && canvas > 0 && printerOrPackage < kPrintCountPrinterRows
        && canvas < kPrintCountCanvasColumns)
        add(record.printerCanvasCounts[printerOrPackage][canvas]);
}


QDate Today() { return QDateTime::fromSecsSinceEpoch(CurrentWallTime()).date(); }

CStr255_AC DayText(const QDate& day)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", day.month(), day.day(), day.year());
    return CStr255_AC(text);
}

// Counts that could not be written, by the file they belong to (a count
// file's path, or "totals " and the day of the day's totals): each is added to
// that file with its next count. The operator hears of it once, until every
// held count has been written.
std::map<std::string, std::vector<tHeldPrintCount>> gHeldCounts;
bool gOperatorToldOfHeldCounts = false;

void HoldCount(const std::string& file, const tHeldPrintCount& count, int error)
{
    gHeldCounts[file].push_back(count);
    NSLog("the print count for \"%s\" is kept in memory until it can be written (%zu held)", file.c_str(),
          gHeldCounts[file].size());
    if (gOperatorToldOfHeldCounts)
        return;
    gOperatorToldOfHeldCounts = true;
    std::string text = "The print counts could not be saved in the print server folder";
    if (error != 0)
        text += std::string(" (") + std::strerror(error) + ")";
    text += ". They are kept and saved with the next count.";
    DisplayNormalMessage(text.c_str());
}

void CountsWritten(const std::string& file)
{
    const auto held = gHeldCounts.find(file);
    if (held != gHeldCounts.end()) {
        NSLog("%zu held print count(s) written to \"%s\"", held->second.size(), file.c_str());
        gHeldCounts.erase(held);
    }
    if (gHeldCounts.empty())
        gOperatorToldOfHeldCounts = false;
}

// Writes a record into the count file at `path` (made when missing); 0 or
// the error, with the errno in `error`.
short WriteCountFile(bool processorFile, const CStr255_AC& dayText, const tPrintQuantityInfo& record, int& error)
{
    error = 0;
    TFile* file = MakeCountFile(processorFile, dayText, true);
    if (!file)
        return kPrintCountNoFile;
    const short result = WriteRecord(PathOf(file), record, error);
    delete file;
    return result;
}

// One count into one file: with perDay, the day's totals and then the day's
// count file of `day`; else the cumulative file.
short CountOnDay(short quantity, short kind, short printerOrPackage, short canvas, bool processorFile, bool perDay,
                 const QDate& day)
{
    const tHeldPrintCount count { quantity, kind, printerOrPackage, canvas };
    if (perDay) {
        const QString iso = day.toString(QStringLiteral("yyyy-MM-dd"));
        const std::string totals = std::string(processorFile ? "processor totals " : "totals ") + iso.toStdString();
        std::vector<tHeldPrintCount> counts;
        if (const auto held = gHeldCounts.find(totals); held != gHeldCounts.end())
            counts = held->second;
        counts.push_back(count);
        int error = 0;
        if (saveCountsToDictionaryFileOfDay(counts, processorFile ? 1 : 0, iso, &error))
            CountsWritten(totals);
        else
            HoldCount(totals, count, error);
    }
    const CStr255_AC dayText = perDay ? DayText(day) : CStr255_AC();
    std::string path;
    if (!CountFilePath(processorFile, dayText, path)) {
        NSLog("addToPrintCount: the print-server folder is not known; the count is not recorded");
        return kPrintCountNoFile;
    }
    tPrintQuantityInfo record;
    short result = noErr;
    switch (ReadCountFile(path, record, result)) {
    case CountRead::Failed:
        // Its totals are still in it: leave it, and keep this count for
        // the next one.
        HoldCount(path, count, 0);
        return result;
    case CountRead::Unusable: {
        int error = 0;
        if (SetUnreadableFileAside(path, &error).empty()) {
            HoldCount(path, count, error);
            return ErrnoToOSErr(error);
        }
        record = {};
        break;
    }
    case CountRead::Record:
        convertToHostPrintQuantityInfo(&record);
        break;
    case CountRead::Nothing:
        break;
    }
    record.version = kPrintCountVersion;
    if (const auto held = gHeldCounts.find(path); held != gHeldCounts.end())
        for (const tHeldPrintCount& earlier : held->second)
            AddToRecord(record, earlier.quantity, earlier.kind, earlier.printerOrPackage, earlier.canvas);
    AddToRecord(record, quantity, kind, printerOrPackage, canvas);
    int error = 0;
    result = WriteCountFile(processorFile, dayText, record, error);
    if (result == noErr)
        CountsWritten(path);
    else
        HoldCount(path, count, error);
    return result;
}
} // namespace

std::string printServerFolderPath()
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    std::string path;
    if (!PrintServerFolder(vRefNum, dirID) || PathOfDirID(vRefNum, dirID, path) != noErr)
        return {};
    return path;
}

short addToPrintCount(short quantity, short kind, short printerOrPackage, short canvas)
{
    // The clock is read once for all the files of one count: a print as
    // midnight passes counts on one day in the day's totals and file.
    const QDate today = Today();
    const short cumulative = CountOnDay(quantity, kind, printerOrPackage, canvas, false, false, today);
    const short day = CountOnDay(quantity, kind, printerOrPackage, canvas, false, true, today);
    return cumulative != noErr ? cumulative : day;
}

short addToPrintCount(short quantity, short kind, short printerOrPackage, short canvas, bool processorFile,
                      bool perDay)
{
    return CountOnDay(quantity, kind, printerOrPackage, canvas, processorFile, perDay, Today());
}

short getPrintCount(tPrintQuantityInfo* record, bool processorFile, bool perDay)
{
    if (!record)
        return kPrintCountNoRecord;
    TFile* file = MakeCountFile(processorFile, perDay ? TodayText() : CStr255_AC(), false);
    if (!file) {
        *record = {};
        return kPrintCountNoFile;
    }
    return getPrintCount(file, record);
}

short getPrintCount(TFile* file, tPrintQuantityInfo* record)
{
    const short result = ReadThroughFile(file, record);
    delete file;
    return result;
}

short readPrintCountFromFile(TFile* file, tPrintQuantityInfo* record)
{
    return ReadThroughFile(file, record);
}

short getPrintCountForSpecificDay(tPrintQuantityInfo* record, const CStr255_AC& dayText, bool processorFile)
{
    if (!record)
        return kPrintCountNoRecord;
    TFile* file = MakeCountFile(processorFile, dayText, false);
    if (!file) {
        NSLog("Inside getPrintCountForSpecificDay => NO AFile????");
        *record = {};
        return kPrintCountNoFile;
    }
    return getPrintCount(file, record);
}

short setPrintCount(const tPrintQuantityInfo* record, bool processorFile, bool perDay)
{
    TFile* file = getPrintCountFile(processorFile, perDay);
    if (!file)
        return kPrintCountNoFile;
    const short result = processAndWritePrintCount(file, record);
    delete file;
    return result;
}

short processAndWritePrintCount(TFile* file, const tPrintQuantityInfo* record)
{
    if (!file || !record)
        return noErr;
    int error = 0;
    return WriteRecord(PathOf(file), *record, error);
}

TFile* getPrintCountFile(bool processorFile, bool perDay)
{
    return MakeCountFile(processorFile, perDay ? TodayText() : CStr255_AC(), true);
}

TFile* getPrintCountFileForSpecificDay(const CStr255_AC& dayText, bool processorFile)
{
    if (!getMyPrintServerPrefs()) {
        NSLog("getPrintCountFileForSpecificDay =< NIL getMyPrintServerPrefs!!");
        return nullptr;
    }
    try {
        return MakeCountFile(processorFile, dayText, true);
    } catch (...) {
        NSLog("CRASHED!!!!!!...");
        return nullptr;
    }
}

void convertToHostPrintQuantityInfo(tPrintQuantityInfo*)
{
    // The files hold the record as it lies in memory.
}

void convertFromHostPrintQuantityInfo(tPrintQuantityInfo*)
{
    // The files hold the record as it lies in memory.
}

SInt32 computeSwappedLong(SInt32 value)
{
    const auto u = UInt32(value);
    return SInt32((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

CList_AC* getAllHiddenFilesInSpoolerFolder()
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (!PrintServerFolder(vRefNum, dirID))
        return new CList_AC;
    return getAllHiddenFilesInFolder(vRefNum, dirID);
}

CList_AC* getAllHiddenFilesInFolder(SInt16 vRefNum, SInt32 dirID)
{
    auto* list = new CList_AC;
    CInfoPBRec folder;
    Str255 folderName {};
    folder.dirInfo.ioNamePtr = folderName;
    folder.dirInfo.ioVRefNum = vRefNum;
    folder.dirInfo.ioDrDirID = dirID;
    folder.dirInfo.ioFDirIndex = -1;
    if (PBGetCatInfoSync(&folder) != noErr)
        return list;
    const int count = folder.dirInfo.ioDrNmFls;
    for (int index = 1; index <= count; ++index) {
        CInfoPBRec entry;
        Str255 name {};
        entry.hFileInfo.ioNamePtr = name;
        entry.hFileInfo.ioVRefNum = vRefNum;
        entry.hFileInfo.ioDirID = dirID;
        entry.hFileInfo.ioFDirIndex = SInt16(index);
        if (PBGetCatInfoSync(&entry) != noErr)
            continue;
        FSSpec fileSpec {};
        fileSpec.vRefNum = vRefNum;
        fileSpec.parID = dirID;
        const std::size_t length = std::min<std::size_t>(name[0], sizeof fileSpec.name - 1);
        fileSpec.name[0] = UInt8(length);
        std::memcpy(fileSpec.name + 1, name + 1, length);
        auto* file = new TFile;
        if (file->Specify(fileSpec) != noErr) {
            delete file;
            continue;
        }
        list->InsertLast(file);
    }
    return list;
}

void ForgetHeldPrintCountsForTesting()
{
    gHeldCounts.clear();
    gOperatorToldOfHeldCounts = false;
}

void myNumToPString(SInt32 value, Str255 text)
{
    char digits[16] = {};
    const int length = std::snprintf(digits, sizeof digits, "%i", int(value));
    text[0] = UInt8(length);
    std::memcpy(text + 1, digits, std::size_t(length));
}

void myNumToString(SInt32 value, Str255 text)
{
    myNumToPString(value, text);
}
