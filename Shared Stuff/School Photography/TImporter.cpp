/*
 * Turns a delimited text file into student records, either as a complete list or as a short
 * preview. A file is attached and opened first, whether from the dialog, by name, through an alias
 * or from the caller. Both kinds of read then settle the encoding, the field delimiter and the
 * meaning of the first line, in that order, because each step reads the file with the results of
 * the ones before. These results stay in the importer until another file is attached or the next
 * read replaces them. The complete read is all or nothing: one bad line means that no list comes
 * back.
 */
#include "Shared Stuff/School Photography/TImporter.h"
#include "base/CLocaleText.h"

#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"

#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/DatabasePrefs.h"

#include "base/CList_AC.h"
#include "base/PathComponent.h"
#include "files/Aliases.h"
#include "files/TFile.h"
#include "framework/Alerts.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr short kReadingProgressWindow = 9003;
// Counted in good lines, not bytes: the bytes read meanwhile are added up and passed on together.
constexpr long kRecordsPerProgressStep = 20;
// Limits only the lines described to the operator; the count of bad lines still covers the whole
// file.
constexpr std::size_t kBadLinesShown = 10;

const char* const kNoRecordsMessage = "There are no records in the current database; please select an import file\xC9";
const char* const kInvalidFileMessage = "This appears to be an invalid importfile\xC9";
const char* const kOpenErrorMessage = "An error occured while opening the file\xC9\xC9";
const char* const kSelectFirstMessage = "Please select an import file first\xC9";
const char* const kReadingText = "Reading Database File\xC9";
const char* const kChoosePrompt = "Please Select a File To IMPORT";
constexpr std::string_view kHeaderLineID = "Unique ID List";

// Whether the file's name ends in ".csv", in any case.
bool HasCsvName(const TFile& file)
{
    // A file whose path cannot be had counts as not ".csv", so it is read with the delimiter of
    // the preferences.
    std::string path;
    if (file.GetFileSpec().GetPOSIXPath(path) != noErr || path.size() < 4)
        return false;
    return EndsWithIgnoringAsciiCase(path, ".csv");
}

// The record without a line end that follows it.
std::string_view WithoutLineEnd(const char* bytes, long length)
{
    // A negative length is taken as zero, since the cast would otherwise make it a huge size. The
    // view points into the caller's bytes and is valid only as long as they are.
    std::string_view record(bytes, length > 0 ? static_cast<std::size_t>(length) : 0);
    // Strips every CR and LF at the end, so "a,b\r\n" and "a,b\n\n" both give "a,b".
    while (!record.empty() && (record.back() == '\r' || record.back() == '\n'))
        record.remove_suffix(1);
    return record;
}

short PreviewFieldCount(const ImportLine& line)
{
    // The cap is applied before narrowing, so a line with very many fields cannot overflow the
    // short.
    return static_cast<short>(std::min<std::size_t>(line.fields.size(), kMaxImportFields));
}

// The operator's Desktop, where the import dialog opens (the default folder
// when there is none).
FSSpec DesktopFolder()
{
    FSSpec folder {};
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty() || PathToFSSpec(path.toStdString(), &folder) != noErr)
        return FSSpec {};
    return folder;
}

} // namespace

TImporter::~TImporter() { CloseImportFile(); }

// Attaching the file that is already attached changes nothing, ownership and the first-line choice
// included. Any other file, or null, starts from default settings; the character-set choice in
// fChoice is not touched and carries over.
void TImporter::Attach(TFile* file, bool owned)
{
    if (file == fImportFile)
        return;
    // Must come before the new pointer is stored: it deletes the old file if owned and clears the
    // ownership flag.
    CloseImportFile();
    fImportFile = file;
    fOwnsFile = file && owned;
    fEncoding = {};
    fDelimiter = 0;
    // Only ChooseImportFile turns this on, after attaching, so a school database opened by name or
    // alias never has its first line guessed at.
    fOutsideFile = false;
    fFirstLineChoice = FirstLineChoice::detect;
    fFirstLineNames = false;
    fColumnNames.clear();
}

namespace {

constexpr std::size_t kFirstLineSampleRows = 20;

std::string Trimmed(const std::string& text)
{
    // Only spaces are trimmed; tabs and other white space stay. Text of spaces alone becomes
    // empty.
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// Digits, with a sign, a decimal point or separators as numbers and dates
// are written ("1042", "-3.5", "2019-05-04", "1,250").
bool IsNumberLike(const std::string& text)
{
    // At least one digit is needed, so "-" or "/" alone is no number; a single letter, as in "4B",
    // rules the text out.
    const std::string value = Trimmed(text);
    if (value.empty())
        return false;
    bool digit = false;
    for (char c : value) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (std::string_view("+-.,/: ").find(c) == std::string_view::npos)
            return false;
    }
    return digit;
}

} // namespace

// Guesses by vote whether the first line holds column names. Each named column with values below
// it is compared with those values and may vote for or against. Example: "ID", "Name", "Grade"
// above "1042", "Smith", "5" and "1043", "Lee", "6" gets one vote for ID, none for Name, whose
// values differ in length, and one for Grade: 2, so they are names.
bool LooksLikeColumnNames(const std::vector<std::string>& first, const std::vector<std::vector<std::string>>& rows)
{
    if (first.empty() || Trimmed(first.front()).empty() || rows.empty())
        return false;
    std::size_t named = 0;
    for (const std::string& field : first) {
        if (IsNumberLike(field))
            return false; // a number names no column
        named += !Trimmed(field).empty();
    }
    // A single filled field, such as a title above the table, is too little to go by.
    if (named < 2)
        return false;
    int votes = 0;
    for (std::size_t k = 0; k < first.size(); ++k) {
        const std::string name = Trimmed(first[k]);
        if (name.empty())
            continue;
        std::vector<std::string> values;
        for (const std::vector<std::string>& row : rows)
            if (k < row.size() && !Trimmed(row[k]).empty())
                values.push_back(Trimmed(row[k]));
        // An empty column must not vote: all_of is true for no values, so it would count as a
        // column of numbers and speak for names.
        if (values.empty())
            continue;
        const bool numbers = std::all_of(values.begin(), values.end(), IsNumberLike);
        // Codes of one fixed length are telling: above "4B" and "5A", "Class" differs in length
        // and votes for names, while "6C" fits and votes against. Lengths are in bytes.
        const bool oneLength = std::all_of(values.begin(), values.end(),
                                           [&](const std::string& v) { return v.size() == values.front().size(); });
        const bool among = std::any_of(values.begin(), values.end(), [&](const std::string& v) {
            return EqualsIgnoringAsciiCase(v, name);
        });
        if (among)
            --votes; // a value of the column itself
        else if (numbers)
            ++votes; // text above numbers
        else if (oneLength)
            votes += name.size() != values.front().size() ? 1 : -1;
    }
    // A tie counts as no names, so in doubt the first line stays a record and no student is
    // dropped.
    return votes > 0;
}

// Decides afresh whether the first line is a row of names and collects them. Needs fEncoding and
// the file's delimiter to be set already, as it splits the sample lines with both.
void TImporter::TakeFirstLine()
{
    fFirstLineNames = false;
    fColumnNames.clear();
    if (!fImportFile)
        return;
    // Detection is for files picked in the dialog only; an explicit choice of column names holds
    // for any file.
    if (fFirstLineChoice == FirstLineChoice::record
        || (!fOutsideFile && fFirstLineChoice == FirstLineChoice::detect))
        return;
    const char delimiter = Delimiter();
    ImportLineReader reader(*fImportFile, fEncoding);
    std::string_view text;
    bool tooLong = false;
    long consumed = 0;
    std::vector<std::string> first;
    std::vector<std::vector<std::string>> rows;
    bool haveFirst = false;
    // Blank lines after the first are skipped and do not use up the sample, so up to 20 real rows
    // are compared.
    while (rows.size() < kFirstLineSampleRows && reader.Next(text, tooLong, consumed)) {
        ImportLine line = SplitImportLine(text, delimiter, LineCharset(text, fEncoding));
        if (!haveFirst) {
            first = std::move(line.fields);
            haveFirst = true;
        } else if (!(line.fields.size() == 1 && line.fields.front().empty())) {
            rows.push_back(std::move(line.fields));
        }
    }
    // The sampling has read into the file; the mark goes back to the start before the real read.
    fImportFile->SetDataMark(0);
    if (!haveFirst)
        return;
    // A first line that begins "Unique ID List" is the saved lists' own
    // header: shown in the preview, left out by the import (as ever).
    if (!first.empty() && first.front() == kHeaderLineID)
        return;
    // The operator's choice is tested first and settles the matter without a vote.
    fFirstLineNames = fFirstLineChoice == FirstLineChoice::columnNames || LooksLikeColumnNames(first, rows);
    if (!fFirstLineNames)
        return;
    // Empty names are kept too, so that the position in fColumnNames stays the position of the
    // column.
    for (const std::string& name : first)
        fColumnNames.push_back(CStr255_AC::FromBytes(Trimmed(name).substr(0, kMaxImportFieldBytes)));
    NSLog("The first line of [%s] names its columns", fImportFile->GetName().ToUtf8().c_str());
}

// Zero in fDelimiter means that the file sets none of its own, and the preference applies.
char TImporter::Delimiter() const { return fDelimiter ? fDelimiter : getMyDatabasePrefs()->delimiter; }

// Must run after the encoding is detected and before TakeFirstLine, which splits by the result. A
// first line with neither tab nor comma, or with both, is read by commas.
void TImporter::TakeFileDelimiter()
{
    fDelimiter = 0;
    // For other names fDelimiter stays zero, which makes Delimiter() fall back to the preference.
    if (!fImportFile || !HasCsvName(*fImportFile))
        return;
    // A ".csv" list is separated by commas, as its name says, whatever the
    // delimiter of the saved databases; one whose first line holds tabs and
    // no comma is read by its tabs.
    ImportLineReader reader(*fImportFile, fEncoding);
    std::string_view first;
    bool tooLong = false;
    long consumed = 0;
    const bool tabs = reader.Next(first, tooLong, consumed) && first.find('\t') != std::string_view::npos
        && first.find(',') == std::string_view::npos;
    fImportFile->SetDataMark(0);
    fDelimiter = tabs ? '\t' : ',';
    if (fDelimiter != getMyDatabasePrefs()->delimiter)
        NSLog("The import file [%s] is read with %s between its fields", fImportFile->GetName().ToUtf8().c_str(),
              tabs ? "tabs" : "commas");
}

// Takes ownership of a new TFile. As that is never the object already attached, choosing the same
// file again still resets all settings. On failure the previous file is closed as well, so nothing
// stays attached.
bool TImporter::AttachSpec(const FSSpec& fileSpec)
{
    auto file = std::make_unique<TFile>();
    if (file->Specify(fileSpec) != noErr) {
        CloseImportFile();
        return false;
    }
    Attach(file.release(), true);
    return true;
}

// An owned file is closed and deleted; a lent one is only forgotten and stays as the caller has
// it. Without a file the call does nothing.
void TImporter::CloseImportFile()
{
    if (!fImportFile)
        return;
    if (fOwnsFile) {
        fImportFile->CloseFile();
        delete fImportFile;
    }
    fImportFile = nullptr;
    fOwnsFile = false;
}

// Opens the attached file and refuses an empty one or one whose first line is too long, telling
// the operator. Any failure also detaches the file, so fImportFile is null after -1.
short TImporter::OpenImportFile()
{
    if (!fImportFile)
        return -1;
    bool valid = fImportFile->IsOpen() || fImportFile->OpenFile() == noErr;
    if (valid) {
        long length = 0;
        fImportFile->GetDataLength(length);
        fImportFile->SetDataMark(0);
        std::vector<char> first(static_cast<std::size_t>(kMaxImportLineBytes));
        long count = kMaxImportLineBytes;
        const OSErr err = fImportFile->ReadData(first.data(), count);
        // The probe moved the mark; the read that follows must begin at the first byte.
        fImportFile->SetDataMark(0);
        // The first line, its line end included, must be shorter than the
        // longest line a read takes: a full read needs a line end among its
        // first kMaxImportLineBytes - 1 bytes.
        const std::string_view head(first.data(), static_cast<std::size_t>(std::max(0L, count)));
        const bool firstLineTooLong = count == kMaxImportLineBytes
            && head.substr(0, static_cast<std::size_t>(kMaxImportLineBytes - 1)).find_first_of("\r\n") == std::string_view::npos;
        // A read error counts only when no bytes came, because a file shorter than the buffer may
        // report its end as an error.
        if (length == 0) {
            DisplayNormalMessage(kNoRecordsMessage);
            valid = false;
        } else if (firstLineTooLong || (count <= 0 && err != noErr)) {
            DisplayNormalMessage(kInvalidFileMessage);
            valid = false;
        }
    }
    if (!valid) {
        CloseImportFile();
        return -1;
    }
    return 0;
}

bool TImporter::ChooseImportFile()
{
    FSSpec fileSpec = DesktopFolder();
    // Cancelling returns before anything is attached, so the present file and its settings remain.
    if (myChooseImportFile(&fileSpec, MakeOSType("TEXT"), CStr255_AC(kChoosePrompt)) != noErr)
        return false;
    if (!AttachSpec(fileSpec) || OpenImportFile() != 0) {
        DisplayNormalMessage(kOpenErrorMessage);
        return false;
    }
    // Has to follow AttachSpec, since Attach sets the flag back to false.
    fOutsideFile = true;
    return true;
}

bool TImporter::SpecifyImportFile(CStr255_AC name)
{
    // The name stays one item of the database folder.
    const std::string_view bytes = name.Bytes();
    // A colon separates folders in classic Mac paths, so a name with one could lead out of the
    // database folder. A refused name leaves the attached file alone.
    if (!IsOnePathComponent(bytes) || bytes.find(':') != std::string_view::npos) {
        NSLog("SpecifyImportFile: refused the name [%s]", name.ToUtf8().c_str());
        return false;
    }
    FSSpec fileSpec {};
    const OSErr err = FSMakeFSSpec(gSchoolDbFolderFSSpec.vRefNum, gSchoolDbFolderFSSpec.parID, name, &fileSpec);
    // With fnfErr the spec is still filled in, so a file that is not there goes on and is judged
    // by the attempt to open it.
    if (err != noErr && err != fnfErr) {
        CloseImportFile();
        return false;
    }
    return AttachSpec(fileSpec) && OpenImportFile() == 0;
}

// Without an alias, or with one that does not resolve, the file attached before is kept; once the
// target is tried, a failure leaves none.
bool TImporter::CheckForImportFile()
{
    if (!gDatabaseAliasHandle)
        return false;
    FSSpec target {};
    Boolean changed = false;
    if (ResolveAlias(nullptr, gDatabaseAliasHandle, &target, &changed) != noErr)
        return false;
    return AttachSpec(target) && OpenImportFile() == 0;
}

// Opens without the checks of OpenImportFile: length and first line are not looked at, and no
// message is shown from here.
bool TImporter::OpenDbFileInFolder(FSSpec fileSpec)
{
    if (!AttachSpec(fileSpec))
        return false;
    if (fImportFile->OpenFile() != noErr) {
        CloseImportFile();
        return false;
    }
    return true;
}

// Uses the encoding and delimiter left by the last read, so the bytes should come from the file
// attached now.
ImportLine TImporter::SplitRecordBytes(const char* bytes, long length) const
{
    const std::string_view text = WithoutLineEnd(bytes, length);
    return SplitImportLine(text, Delimiter(), LineCharset(text, fEncoding));
}

// Null means that the line is no student, not that something failed. With dropHeader the header
// line of a saved list is left out as well; the preview passes false and shows it. The caller owns
// the record.
TRecordObject* TImporter::MakeRecord(const ImportLine& line, bool dropHeader) const
{
    auto record = std::make_unique<TRecordObject>();
    record->SetImportedFields(line.fields);
    if (record->HasNoLabelledField())
        return nullptr;
    if (dropHeader && record->FieldBytes(1) == kHeaderLineID)
        return nullptr;
    return record.release();
}

// The list takes over the record; without a list the record is deleted and nothing remains of the
// call.
void TImporter::ReadFieldsFromRecord(char* bytes, long length, CSortedList_AC* list, CLongintList_AC*)
{
    if (TRecordObject* record = MakeRecord(SplitRecordBytes(bytes, length), true)) {
        if (list)
            list->Insert(record);
        else
            delete record;
    }
}

// Keeps a saved list's header line, unlike ReadFieldsFromRecord, and returns the line's field
// count even when it yields no record.
short TImporter::ReadFieldsFromRecord2(char* bytes, long length, CSortedList_AC* list)
{
    const ImportLine line = SplitRecordBytes(bytes, length);
    if (TRecordObject* record = MakeRecord(line, false)) {
        if (list)
            list->Insert(record);
        else
            delete record;
    }
    return PreviewFieldCount(line);
}

void TImporter::ReportBadLines(long badCount, const std::vector<std::string>& lines) const
{
    std::string message = "The import file has " + std::to_string(badCount) + " bad lines; nothing was imported:";
    for (const std::string& line : lines)
        message += "\n" + line;
    // Logged in any case, so the report survives when there is no presenter to show it.
    NSLog("%s", message.c_str());
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
}

// Reads the whole file in one pass, collecting records, altered fields and field counts, then
// judges the counts once all are known. Returns null without a file, for an empty one and when any
// line is bad; otherwise the caller owns the list.
TDataList* TImporter::ReadImportFile(CLongintList_AC*)
{
    if (!fImportFile) {
        DisplayNormalMessage(kSelectFirstMessage);
        return nullptr;
    }
    long length = 0;
    if (fImportFile->GetDataLength(length) != noErr || length <= 0) {
        SysBeep(1);
        SysBeep(1);
        return nullptr;
    }
    // Comes first because the delimiter, the first line and the splitting all depend on it.
    fEncoding = DetectImportEncoding(*fImportFile, fChoice);
    // The findings of the last read are dropped only here, so a call that returned above leaves
    // them as they were.
    fAltered.clear();
    fOtherLines.clear();
    fFieldCountWarnings.clear();
    fUsualFieldCount = 0;
    struct FieldCount {
        long line;
        std::size_t fields; // as the line has them
        std::size_t filled; // to its last field that is not empty
    };
    std::vector<FieldCount> fieldCounts;
    std::vector<bool> columnFilled; // a column with a field that is not empty in any line

    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(length, kReadingProgressWindow, CStr255_AC(kReadingText), 0);

    // Every line is checked before anything is kept: a file with a bad line
    // is refused whole.
    std::vector<std::unique_ptr<TRecordObject>> records;
    std::vector<std::string> badLines;
    long badCount = 0;
    long lineNumber = 0;
    long total = 0;
    long sinceProgress = 0;
    long recordCount = 0;
    // The delimiter must be known before the first line is split, and both before the local copy
    // is taken.
    TakeFileDelimiter();
    TakeFirstLine();
    const char delimiter = Delimiter();
    ImportLineReader reader(*fImportFile, fEncoding);
    std::string_view text;
    bool tooLong = false;
    long consumed = 0;
    while (reader.Next(text, tooLong, consumed)) {
        // Counts every line, blank ones and the column names included, so reported numbers match
        // the lines of the file.
        ++lineNumber;
        total += consumed;
        sinceProgress += consumed;
        if (lineNumber == 1 && fFirstLineNames)
            continue; // the column names: no student
        ImportLine line;
        // Lines are judged one by one, so a file with mixed character sets is still read; lines
        // that differ from the file's own set are noted for the caller.
        const ImportCharset charset = LineCharset(text, fEncoding);
        if (charset != fEncoding.file)
            fOtherLines.push_back({ lineNumber, charset });
        if (tooLong)
            line.problem = ImportLineProblem::tooLong;
        else
            line = SplitImportLine(text, delimiter, charset);
        if (line.problem != ImportLineProblem::none) {
            if (++badCount <= static_cast<long>(kBadLinesShown))
                badLines.push_back("line " + std::to_string(lineNumber) + ": " + DescribeImportLineProblem(line));
            // After one bad line nothing can be imported, so the records go at once; the loop runs
            // on only to find the other bad lines.
            records.clear();
            continue;
        }
        if (badCount == 0) {
            if (TRecordObject* record = MakeRecord(line, true))
                records.emplace_back(record);
            // altered.field counts from 1, hence the -1. The original text is kept beside the
            // altered one so that the operator can compare them.
            for (AlteredField& altered : line.altered)
                fAltered.push_back({ lineNumber, altered.field, std::move(altered.original),
                    line.fields[static_cast<std::size_t>(altered.field - 1)] });
        }
        // Blank lines hold no record and count for nothing.
        if (!(line.fields.size() == 1 && line.fields.front().empty())) {
            // The number of fields up to the last one with content: "1042,Lee,," has four fields,
            // of which two are filled.
            std::size_t filled = line.fields.size();
            while (filled > 0 && line.fields[filled - 1].empty())
                --filled;
            if (columnFilled.size() < filled)
                columnFilled.resize(filled, false);
            for (std::size_t k = 0; k < filled; ++k)
                if (!line.fields[k].empty())
                    columnFilled[k] = true;
            fieldCounts.push_back({ lineNumber, line.fields.size(), filled });
        }
        if (++recordCount % kRecordsPerProgressStep == 0) {
            progress->Continue(sinceProgress);
            sinceProgress = 0;
        }
    }
    if (badCount > 0) {
        progress->Stop();
        ReportBadLines(badCount, badLines);
        return nullptr;
    }
    // A line with another field count than most lines has lost or gained a
    // column: its fields may stand under the wrong labels. Not so where only
    // empty columns at the end make the difference: a spreadsheet writes the
    // empty columns at the end of its rows on some lines (all of them, each
    // line as many) and leaves them off on others (every empty field after
    // the last one filled). So a shorter line is whole when it ends in a
    // filled field and lacks only columns that no line fills; a longer one
    // when its extra fields are empty and it has as many as most longer ones.
    std::map<std::size_t, long> lines;
    std::map<std::size_t, long> longer;
    for (const FieldCount& count : fieldCounts)
        ++lines[count.fields];
    // Equal counts go to the smaller number of fields, as the map is walked upwards and only a
    // strictly higher count wins: five lines of 3 and five of 4 give 3. An empty map gives 0.
    const auto mostCommon = [](const std::map<std::size_t, long>& counts) {
        std::size_t common = 0;
        long most = 0;
        for (const auto& [count, howMany] : counts) {
            if (howMany > most) {
                most = howMany;
                common = count;
            }
        }
        return common;
    };
    fUsualFieldCount = mostCommon(lines);
    for (const FieldCount& count : fieldCounts)
        if (count.fields > fUsualFieldCount)
            ++longer[count.fields];
    const std::size_t padded = mostCommon(longer);
    // Columns up to the last one that some line fills. The minimum keeps the index within
    // columnFilled, which is shorter when the last columns are empty throughout.
    std::size_t usedColumns = std::min(fUsualFieldCount, columnFilled.size());
    while (usedColumns > 0 && !columnFilled[usedColumns - 1])
        --usedColumns;
    // Say 5 fields are usual, columns 1 to 4 are used and most longer lines have 7. A line of 4
    // filled fields passes, and so does one of 7 whose last three are empty. A line of 3 lacks a
    // used column and one of 6 fits neither pattern, so both are reported.
    for (const FieldCount& count : fieldCounts) {
        const bool whole = count.fields == fUsualFieldCount
            || (count.fields < fUsualFieldCount && count.fields == count.filled && count.fields >= usedColumns)
            || (count.fields > fUsualFieldCount && count.fields == padded && count.filled <= fUsualFieldCount);
        if (!whole)
            fFieldCountWarnings.push_back({ count.line, count.fields });
    }
    if (total >= length)
        SysBeep(1); // the end of the file

    auto list = std::make_unique<TDataList>();
    std::vector<TRecordObject*> taken;
    // With the room reserved, push_back need not allocate while a released record has no other
    // owner.
    taken.reserve(records.size());
    for (auto& record : records)
        taken.push_back(record.release());
    list->InsertRecords(std::move(taken));
    progress->Continue(length);
    return list.release();
}

// Previews the start of the file with the same encoding, delimiter and first-line steps as the
// full read, but refuses no line. The caller owns the list, which is null only without a file.
TDataList* TImporter::GetFirstTenRecords(short& fieldCount)
{
    fieldCount = 0;
    if (!fImportFile)
        return nullptr;
    fEncoding = DetectImportEncoding(*fImportFile, fChoice);
    auto list = std::make_unique<TDataList>();
    TakeFileDelimiter();
    TakeFirstLine();
    const char delimiter = Delimiter();
    ImportLineReader reader(*fImportFile, fEncoding);
    std::string_view text;
    bool tooLong = false;
    long consumed = 0;
    if (fFirstLineNames)
        reader.Next(text, tooLong, consumed); // the column names, shown as the labels
    // Ten lines, not ten records: a line that yields no record counts too, so the list may be
    // shorter. fieldCount ends as that of the last line read.
    for (int i = 0; i < 10 && reader.Next(text, tooLong, consumed); ++i) {
        const ImportLine line = SplitImportLine(text, delimiter, LineCharset(text, fEncoding));
        if (TRecordObject* record = MakeRecord(line, false))
            list->Insert(record);
        fieldCount = PreviewFieldCount(line);
    }
    return list.release();
}

// Skips the header record and four fields, then leaves the rest of that record in buffer and
// returns its length. The buffer must hold kMaxImportLineBytes. The file stays the caller's and
// must outlive its attachment here.
long TImporter::NewReadImportFileWithDelimiter(TFile* file, unsigned char recordDelimiter,
                                               unsigned char fieldDelimiter, char* buffer)
{
    Attach(file, false);
    if (!fImportFile) {
        DisplayNormalMessage(kSelectFirstMessage);
        return 0;
    }
    long length = 0;
    if (fImportFile->GetDataLength(length) != noErr || length <= 0 || !buffer) {
        SysBeep(1);
        return 0;
    }
    fImportFile->SetDataMark(0);
    long count = kMaxImportLineBytes;
    fImportFile->ReadDataNewline(buffer, count, recordDelimiter); // the header record
    for (int field = 0; field < 4; ++field) {
        // Set again before each read, because the call takes count by reference and may change it.
        count = kMaxImportLineBytes;
        fImportFile->ReadDataNewline(buffer, count, fieldDelimiter);
    }
    count = kMaxImportLineBytes;
    fImportFile->ReadDataNewline(buffer, count, recordDelimiter);
    return std::max(0L, count);
}

// Splits bytes in memory at the two delimiters, without quotes or character sets. A record enters
// the result only at its record delimiter, so the last one needs one too. Unlike MakeRecord it
// also keeps records with nothing in them. Null bytes give an empty list, which the caller owns.
CList_AC* TImporter::ReadFieldsFromArrayWithDelimiter2(char* bytes, long length, unsigned char recordDelimiter,
                                                       unsigned char fieldDelimiter)
{
    auto* result = new CList_AC;
    auto record = std::make_unique<TRecordObject>();
    short k = 1;
    long start = 0;
    for (long i = 0; bytes && i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c != fieldDelimiter && c != recordDelimiter)
            continue;
        // Fields are numbered from 1; those past the twentieth are passed over, but the scan goes
        // on to the end of the record.
        if (k >= 1 && k <= 20)
            record->Set(k, CStr255_AC::FromBytes(std::string_view(bytes + start, static_cast<std::size_t>(i - start))));
        start = i + 1;
        if (c == recordDelimiter) {
            result->InsertLast(record.release());
            record = std::make_unique<TRecordObject>();
            k = 1;
        } else if (k < 32767) {
            // The bound keeps k from overflowing a short in a record with a huge number of fields.
            ++k;
        }
    }
    return result;
}
