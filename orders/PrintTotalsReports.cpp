/*
 * Turns the stored print counts into tab-separated reports and carries binary day counts into the
 * day dictionaries. The two totals reports and the conversion list a folder through FolderEntries,
 * which owns the listed file objects, pick files by the start of their names and handle them one
 * by one; createReport instead asks for two summed records. Reports are built whole in memory and
 * handed to WriteReport. The order of kPlainCounters ties the parts together: it gives the report
 * columns and the positions in the saved conversion list, where convertAllFiles remembers what it
 * has added.
 */
#include "orders/PrintTotalsReports.h"

#include "orders/PrintCountFiles.h"
#include "orders/PrintLog.h"
#include "orders/PrintLogLookups.h"
#include "orders/printCountInfoObject.h"

#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"

#include "base/AtomicFile.h"
#include "base/CList_AC.h"
#include "base/MacRoman.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "files/TFile.h"
#include "system/Log.h"
#include "system/PlistValue.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr OSType kReportType = MakeOSType("TEXT");
constexpr OSType kReportCreator = MakeOSType("ZARe");
constexpr short kChooseFolderPrompt = 9;
// createReport uses both limits as inclusive upper bounds and indexes printerCanvasCounts by the
// number itself, so the table needs a row 58 and a column 40; index 0 is not read.
constexpr int kReportedPrinterTypes = 58;
constexpr int kReportedCanvases = 40;

constexpr const char* kCountError = "An unexpected error occured in getPrintCount";
constexpr const char* kVorlXCumulative = "Vorl-X Count";
constexpr const char* kProcessorCumulative = "Vorl-Processor Count";

// The seven plain counters of a binary record, in the report's column order.
constexpr SInt32 tPrintQuantityInfo::*kPlainCounters[] = {
    &tPrintQuantityInfo::regularCount,
    &tPrintQuantityInfo::cdCount,
    &tPrintQuantityInfo::printToFile2Count,
    &tPrintQuantityInfo::cdWriteCount,
    &tPrintQuantityInfo::chooserCount,
    &tPrintQuantityInfo::saveAsCompositionCount,
    &tPrintQuantityInfo::printToFileCount,
};

constexpr const char* kTotalsHeadings[] = { "File Name", "Date", "Total sheets printed", "Total CDs written",
    "Total Special Orders", "Total Images for CDs", "chooser prints", "saveCompositionCount", "Print to files" };

std::string Number(long value)
{
    return std::to_string(value);
}

std::string Bytes(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// A report replaces its file whole: the old one stays until the new one is
// written. Type 'TEXT', creator 'ZARe', readable by everyone.
bool WriteReport(const std::string& path, const std::string& text)
{
    int error = 0;
    if (!WriteFileAtomically(path, text.data(), text.size(), 0644, &error)) {
        NSLog("the report \"%s\" could not be written: %s", path.c_str(), std::strerror(error));
        return false;
    }
    // The Finder information is read first so that its other fields survive when type and creator
    // are set. A failure here leaves the report in place and still counts as success.
    FSSpec fileSpec {};
    FInfo info {};
    if (PathToFSSpec(path, &fileSpec) == noErr && FSpGetFInfo(&fileSpec, &info) == noErr) {
        info.fdType = kReportType;
        info.fdCreator = kReportCreator;
        FSpSetFInfo(&fileSpec, &info);
    }
    return true;
}

// The entries of a folder listing: each file object with its full name. The
// list and its objects are freed with this.
class FolderEntries {
public:
    explicit FolderEntries(CList_AC* list)
        : fList(list)
    {
        // The list counts from 1. Its elements are cast without a check, so it must hold TFile
        // objects; a null list gives no entries and null elements are skipped.
        for (long i = 1; fList && i <= fList->GetSize(); ++i) {
            auto* file = static_cast<TFile*>(fList->At(i));
            if (!file)
                continue;
            FSSpec fileSpec {};
            file->GetFileSpec(fileSpec);
            fEntries.push_back({ file, Bytes(GetFullFileName(&fileSpec)) });
        }
    }
    ~FolderEntries()
    {
        for (auto& entry : fEntries)
            delete entry.file;
        delete fList;
    }
    // A copy would delete the same list and files a second time.
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    struct Entry {
        TFile* file;
        std::string name; // MacRoman
    };
    const std::vector<Entry>& Entries() const { return fEntries; }

private:
    CList_AC* fList;
    std::vector<Entry> fEntries;
};

// A binary day file of either application: "Vorl-" but not a cumulative file.
bool IsBinaryDayFile(const std::string& name)
{
    // rfind with position 0 tests the start of the name. The cumulative files are excluded by
    // their exact names, so "Vorl-X Count" followed by a date still passes.
    return name.rfind("Vorl-", 0) == 0 && name != kProcessorCumulative && name != kVorlXCumulative;
}

std::string LastTen(const std::string& name)
{
    // The day stands in the last ten characters, as MM-dd-yyyy. A shorter name comes back whole
    // and does not parse as a date.
    return name.size() >= 10 ? name.substr(name.size() - 10) : name;
}

// The record of a binary file; zeros when it cannot be read.
void ReadRecordOrZeros(TFile* file, tPrintQuantityInfo* record)
{
    // The callers reuse one record for the whole folder, so without the reset a file that fails to
    // read could show the counts of the one before it.
    if (readPrintCountFromFile(file, record) != noErr)
        *record = tPrintQuantityInfo {};
}

// The folder the operator chooses for a totals report, starting at the
// print-server folder; false when cancelled.
bool ChooseReportFolder(std::string& folderPath)
{
    // The start folder is passed on only when the server path resolves; otherwise both numbers
    // stay 0. The result is built from vRefNum and dirID as they stand after the dialog, not from
    // folder.
    short vRefNum = 0;
    long dirID = 0;
    SInt16 serverVRefNum = 0;
    SInt32 serverDirID = 0;
    const std::string server = printServerFolderPath();
    if (!server.empty() && DirIDOfPath(server, &serverVRefNum, &serverDirID) == noErr) {
        vRefNum = serverVRefNum;
        dirID = serverDirID;
    }
    FSSpec folder {};
    if (!myChooseFolder(folder, vRefNum, dirID, true, kChooseFolderPrompt))
        return false;
    return PathOfDirID(vRefNum, SInt32(dirID), folderPath) == noErr;
}

std::string HeaderLine(bool withUSB)
{
    // Every heading is followed by a tab. With the USB column that last tab leads to the tenth
    // heading; without it the tab is removed, so that nine headings match the nine fields of a
    // row.
    std::string line;
    for (const char* heading : kTotalsHeadings)
        line += std::string(heading) + "\t";
    if (withUSB)
        line += "USB's";
    else
        line.pop_back();
    return line + "\r";
}

// Writes the report into the folder and tells the operator where it went,
// also when it could not be written.
void FinishTotalsReport(const std::string& folderPath, const char* fileName, const std::string& text)
{
    WriteReport(folderPath + "/" + fileName, text);
    const std::string message = std::string("Saved a file called '") + fileName + "' in Vorl-Processor Folder...";
    DisplayNormalMessage(message.c_str());
}

// Conversions made: for each binary day file (by name) its size, its
// modification time and the seven counters already added. Kept private to
// the user, beside the application's own data store.
std::string ConvertedListPath()
{
    return StandardFolderPath(kApplicationSupportFolderType) + "/VORL-X/Converted Print Counts.plist";
}

// The defaults stand for a file whose state cannot be read: no real file has size -1.
struct FileStamp {
    long long size { -1 };
    long long modified { 0 };
};

FileStamp StampOf(TFile* file)
{
    FSSpec fileSpec {};
    file->GetFileSpec(fileSpec);
    std::string path;
    struct stat info {};
    if (FSSpecToPath(fileSpec, path) != noErr || ::stat(path.c_str(), &info) != 0)
        return {};
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005. The finer value
    // helps to tell apart two changes within the same second.
    return { static_cast<long long>(info.st_size),
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec };
}

PlistValue ConversionEntry(const FileStamp& stamp, const tPrintQuantityInfo& record)
{
    PlistValue entry = PlistValue::Dictionary();
    entry.insert("size", PlistValue::Integer(stamp.size));
    entry.insert("modified", PlistValue::Integer(stamp.modified));
    // Counters are saved by position, without names. Reordering kPlainCounters would make
    // StillToAdd subtract the wrong ones from lists already on disk.
    PlistValue counters = PlistValue::Array();
    for (auto counter : kPlainCounters)
        counters.append(PlistValue::Integer(record.*counter));
    entry.insert("counters", counters);
    return entry;
}

// What is still to add for a file: its counters less those added before
// (never less than zero: a day file that was reset takes nothing back).
tPrintQuantityInfo StillToAdd(const tPrintQuantityInfo& record, const PlistValue& converted)
{
    tPrintQuantityInfo add = record;
    const PlistValue& counters = converted.value("counters");
    for (std::size_t i = 0; i < std::size(kPlainCounters); ++i) {
        // With 12 added before and 20 now, 8 remain; with 12 before and 5 now the result is 0.
        const auto before = static_cast<SInt32>(counters.at(i).toInteger(0));
        const SInt32 value = add.*kPlainCounters[i];
        add.*kPlainCounters[i] = value > before ? value - before : 0;
    }
    return add;
}

} // namespace

void createReport(bool processor)
{
    CStr255_AC name = getCurrentDateString(2);
    name += processor ? " - Processor" : " - Vorl-X";

    // Both records are read before the file dialog, so a count that cannot be read ends the report
    // before the operator picks a name.
    auto total = std::make_unique<tPrintQuantityInfo>();
    auto today = std::make_unique<tPrintQuantityInfo>();
    if (getPrintCount(total.get(), processor, false) != noErr || getPrintCount(today.get(), processor, true) != noErr) {
        DisplayNormalMessage(kCountError);
        return;
    }

    FSSpec fileSpec {};
    if (MySaveFile(&fileSpec, name, kReportType, CStr255_AC("Save")) != 0)
        return;
    // The file to write need not exist yet.
    std::string path;
    const OSErr err = FSSpecToPath(fileSpec, path);
    // fnfErr is let through, so the empty path has to be caught separately.
    if ((err != noErr && err != fnfErr) || path.empty())
        return;

    const std::string date = Bytes(getCurrentDateString(2));
    std::string text;
    for (int printer = 1; printer <= kReportedPrinterTypes; ++printer)
        for (int canvas = 1; canvas <= kReportedCanvases; ++canvas) {
            const SInt32 cumulative = total->printerCanvasCounts[printer][canvas];
            // A pair with no cumulative count gets no line, so the report lists just the canvases
            // in use.
            if (cumulative == 0)
                continue;
            text += date + "\t";
            text += FieldText(Bytes(getStringFromPrinterType(short(printer)))) + "\t";
            text += FieldText(Bytes(getCanvasString(short(printer), short(canvas)))) + "\t";
            text += Number(today->printerCanvasCounts[printer][canvas]) + "\t";
            text += Number(cumulative) + "\r";
        }
    WriteReport(path, text);
}

void doNewTotalsAndWriteFile()
{
    std::string folderPath;
    if (!ChooseReportFolder(folderPath))
        return;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folderPath, &vRefNum, &dirID);

    std::string text = HeaderLine(false);
    FolderEntries entries(getAllHiddenFilesInFolder(vRefNum, dirID));
    auto record = std::make_unique<tPrintQuantityInfo>();
    for (const auto& entry : entries.Entries()) {
        if (!IsBinaryDayFile(entry.name))
            continue;
        ReadRecordOrZeros(entry.file, record.get());
        // The day is rewritten from 03-07-2024 to 2024-03-07. A name without a valid date leaves
        // the field empty but keeps its tab, so the counters stay in their columns.
        const QDate date = QDate::fromString(QString::fromLatin1(LastTen(entry.name).c_str()), "MM-dd-yyyy");
        text += FieldText(entry.name) + "\t";
        text += (date.isValid() ? date.toString("yyyy-MM-dd").toStdString() : std::string()) + "\t";
        for (std::size_t i = 0; i < std::size(kPlainCounters); ++i)
            text += Number((*record).*kPlainCounters[i]) + (i + 1 < std::size(kPlainCounters) ? "\t" : "\r");
    }
    FinishTotalsReport(folderPath, "cumulative totals", text);
}

void doNewTotalsFromDictionaryFile()
{
    std::string folderPath;
    if (!ChooseReportFolder(folderPath))
        return;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(folderPath, &vRefNum, &dirID);

    std::string text = HeaderLine(true);
    FolderEntries entries(getAllHiddenFilesInFolder(vRefNum, dirID));
    for (const auto& entry : entries.Entries()) {
        if (entry.name.rfind(".Print Count", 0) != 0)
            continue;
        const QString fileName = QString::fromStdString(MacRomanToUtf8(entry.name));
        NSLog("file name = %s", qUtf8Printable(fileName));
        auto day = printCountInfoObject::initWithFileName(fileName);
        // The same order as kPlainCounters, with the USB count added as the eighth, to fit
        // HeaderLine(true).
        const long counts[] = { day->getRegularPrintCount(), day->getCDCount(), day->getPrintToFile2Count(),
            day->getCDWriteCount(), day->getChooserCount(), day->getSaveAsCompCount(), day->getPrintToFileCount(),
            day->getUSBCount() };
        NSLog("my regular print count = %ld", counts[0]);
        text += FieldText(entry.name) + "\t" + FieldText(LastTen(entry.name));
        for (long count : counts)
            text += "\t" + Number(count);
        text += "\r";
    }
    FinishTotalsReport(folderPath, "cumulative totals cocoa", text);
}

void convertAllFiles()
{
    FolderEntries entries(getAllHiddenFilesInSpoolerFolder());
    const std::string countText = std::to_string(entries.Entries().size()) + " items";
    DisplayNormalMessage(countText.c_str());

    const std::string listPath = ConvertedListPath();
    PlistValue converted = PlistValue::ReadFile(listPath);
    if (!converted.isDictionary())
        converted = PlistValue::Dictionary();
    bool changed = false;

    auto record = std::make_unique<tPrintQuantityInfo>();
    for (const auto& entry : entries.Entries()) {
        if (!IsBinaryDayFile(entry.name))
            continue;
        // The name decides the owner: "Vorl-X" at the start means this application, other day
        // files count for the processor.
        const bool isVorlX = entry.name.rfind("Vorl-X", 0) == 0;
        ReadRecordOrZeros(entry.file, record.get());

        const QDate day = QDate::fromString(QString::fromLatin1(LastTen(entry.name).c_str()), "MM-dd-yyyy");
        const QDateTime midnight(day, QTime(0, 0));
        NSLog("date record = %s", qUtf8Printable(midnight.toString(Qt::ISODate)));
        if (!day.isValid())
            continue;
        constexpr double kSecondsFrom1970To2001 = 978307200.0;
        // initWithDate is given seconds counted from 2001, while Qt counts from 1970. Midnight UTC
        // on 2 January 2001 is 978393600 for Qt; less 978307200 that gives 86400, one day.
        auto totals = printCountInfoObject::initWithDate(double(midnight.toSecsSinceEpoch()) - kSecondsFrom1970To2001,
            isVorlX);
        if (!totals)
            continue;

        const QString key = QString::fromStdString(MacRomanToUtf8(entry.name));
        const FileStamp stamp = StampOf(entry.file);
        const PlistValue& before = converted.value(key);
        // Same size and same modification time are taken to mean that nothing was counted since
        // the last run. The default -2 for a missing size matches neither a real size nor the -1
        // of an unreadable stamp.
        if (!before.isNull() && before.value("size").toInteger(-2) == stamp.size
            && before.value("modified").toInteger() == stamp.modified)
            continue;
        tPrintQuantityInfo add = before.isNull() ? *record : StillToAdd(*record, before);
        totals->addTotals(&add);
        totals.reset(); // saves the day file
        // The full record is remembered, not the part just added, because the next run subtracts
        // from the full count again. The entry is made after the day file is saved; before may
        // refer into converted and is not used past this point.
        converted.insert(key, ConversionEntry(stamp, *record));
        changed = true;
    }

    if (changed) {
        // EEXIST is the usual answer once the folder has been made. Other failures are logged, and
        // the write below then reports its own.
        const std::string folder = listPath.substr(0, listPath.rfind('/'));
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            NSLog("the folder \"%s\" could not be made: %s", folder.c_str(), std::strerror(errno));
        QString error;
        if (!converted.WriteFile(listPath, 0600, &error))
            NSLog("the list of converted count files could not be written: %s", qUtf8Printable(error));
    }
}
