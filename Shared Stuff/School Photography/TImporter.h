#pragma once
// The importer of the student database: attaches one delimited text file
// (chosen by the operator, named in the school database folder, the last
// database saved, or given), checks it and reads it into a sorted record
// list. Also the two general readers of delimited text that the
// point-of-sale reply reader uses. Main thread only.

#include "Shared Stuff/School Photography/ImportText.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <string>
#include <vector>

class CList_AC;
class CLongintList_AC;
class CSortedList_AC;
class TDataList;
class TFile;
class TRecordObject;

// A name stored in another form than the file had (its characters are not
// all in the Mac character set).
struct ImportAlteredName {
    long line { 0 };
    int field { 0 };
    std::string original; // UTF-8
    std::string stored;   // MacRoman
};

// A line in another character set than the rest of the file, read in its own.
struct ImportOtherCharsetLine {
    long line { 0 };
    ImportCharset readAs { ImportCharset::utf8 };
};

// A line whose field count differs from the count most lines have by more
// than the empty columns at the end of the lines.
struct ImportFieldCountWarning {
    long line { 0 };
    std::size_t fields { 0 };
};

// What the first line of an outside list is: found from its lines (a line
// of column names above the records, as spreadsheets export), or the
// operator's word.
enum class FirstLineChoice { detect, columnNames, record };

// Whether `first` names the columns of the lines `rows` that follow it: no
// field of it is a number, and its fields differ in kind from the fields
// under them (text above numbers, or another length above values of one
// length) more often than they agree.
bool LooksLikeColumnNames(const std::vector<std::string>& first, const std::vector<std::vector<std::string>>& rows);

class TImporter {
public:
    TImporter() = default;
    ~TImporter(); // closes an attached file of its own
    TImporter(const TImporter&) = delete;
    TImporter& operator=(const TImporter&) = delete;

    // Checks the attached file: 0 when it is open and can be read; else the
    // file is detached (closed and freed) and the answer is -1.
    short OpenImportFile();
    // The operator chooses a text file (opening at the Desktop), which is
    // attached and checked. False when cancelled or not valid.
    bool ChooseImportFile();
    // Attaches the file `name` of the school database folder and checks it.
    bool SpecifyImportFile(CStr255_AC name);
    // Attaches the file of the stored alias of the last database saved and
    // checks it; false without an alias.
    bool CheckForImportFile();
    // Attaches the file and opens it, without checking it.
    bool OpenDbFileInFolder(FSSpec fileSpec);
    // Closes and frees the attached file (a file given to the general reader
    // belongs to its caller: it is only let go).
    void CloseImportFile();

    // The whole attached file as a new list sorted by field 1 (the caller
    // owns the list and its records). When any line cannot be imported
    // nothing is read: one message names the bad lines and the answer is
    // null. `importOrder` is not consulted: field k goes to field k. Names
    // the Mac character set cannot hold are imported in their nearest form
    // or their Latin transliteration and listed (AlteredNames), and so are
    // the lines read in another character set than the file's
    // (OtherCharsetLines) and the lines that lost or gained a filled column
    // (FieldCountWarnings), for the caller to show before it keeps the
    // records.
    TDataList* ReadImportFile(CLongintList_AC* importOrder);
    const std::vector<ImportAlteredName>& AlteredNames() const { return fAltered; }
    const std::vector<ImportFieldCountWarning>& FieldCountWarnings() const { return fFieldCountWarnings; }
    std::size_t UsualFieldCount() const { return fUsualFieldCount; }

    // The character set of lines that are not UTF-8 (the operator's choice in
    // the import preview): found from the file, MacRoman or Windows-1252.
    void SetCharsetChoice(ImportCharsetChoice choice) { fChoice = choice; }
    ImportCharsetChoice GetCharsetChoice() const { return fChoice; }
    // How the last read (or preview) read the file, and its lines in another
    // character set than the file's.
    const ImportEncoding& Encoding() const { return fEncoding; }
    const std::vector<ImportOtherCharsetLine>& OtherCharsetLines() const { return fOtherLines; }
    // The first ten lines, for the import preview, as a new list sorted by
    // field 1 (header lines kept); `fieldCount` the fields of the last line
    // read (at most 40).
    TDataList* GetFirstTenRecords(short& fieldCount);
    // One line (its line end may follow) into a new record, inserted into
    // `list` unless its fields 1 to 20 are empty or it is the header line
    // ("Unique ID List").
    void ReadFieldsFromRecord(char* bytes, long length, CSortedList_AC* list, CLongintList_AC* importOrder);
    // The preview's form: only empty records are dropped. Answers the
    // line's field count (at most 40).
    short ReadFieldsFromRecord2(char* bytes, long length, CSortedList_AC* list);

    // General reader: attaches `file` (not taken over), skips its first
    // record and the first four fields of the second, and reads the rest of
    // the second record, its record delimiter included, into `buffer` (at
    // least kMaxImportLineBytes bytes). Answers the byte count (0 without a
    // file or data).
    long NewReadImportFileWithDelimiter(TFile* file, unsigned char recordDelimiter, unsigned char fieldDelimiter,
                                        char* buffer);
    // General splitter: the records of `bytes` (each ended by the record
    // delimiter; what follows the last one is ignored) as new records, fields
    // 1 to 20 filled, in a new plain list; the caller owns both.
    CList_AC* ReadFieldsFromArrayWithDelimiter2(char* bytes, long length, unsigned char recordDelimiter,
                                                unsigned char fieldDelimiter);

    // The first line of a list the operator chose (not of a school's own
    // database file, whose lines are all records): column names or a record.
    // Found from the file unless the operator said which.
    void SetFirstLineChoice(FirstLineChoice choice) { fFirstLineChoice = choice; }
    FirstLineChoice GetFirstLineChoice() const { return fFirstLineChoice; }
    // The last read or preview took the first line as the column names (it
    // is no record then), and those names, in column order.
    bool FirstLineNamesColumns() const { return fFirstLineNames; }
    const std::vector<CStr255_AC>& ColumnNames() const { return fColumnNames; }
    // The attached file is a list the operator chose.
    bool IsOutsideFile() const { return fOutsideFile; }

    TFile* GetImportFile() const { return fImportFile; }
    // The byte between the fields of the attached file: the database
    // preferences' delimiter, or the one its name and first line show for a
    // ".csv" list once it has been read.
    char Delimiter() const;

private:
    void Attach(TFile* file, bool owned);
    bool AttachSpec(const FSSpec& fileSpec);
    TRecordObject* MakeRecord(const ImportLine& line, bool dropHeader) const;
    ImportLine SplitRecordBytes(const char* bytes, long length) const;
    void ReportBadLines(long badCount, const std::vector<std::string>& lines) const;
    void TakeFileDelimiter();
    // Decides what the first line is (after the delimiter is known).
    void TakeFirstLine();

    TFile* fImportFile { nullptr };
    bool fOwnsFile { false };
    ImportEncoding fEncoding;
    ImportCharsetChoice fChoice { ImportCharsetChoice::detect };
    char fDelimiter { 0 }; // 0: the preferences' delimiter
    std::vector<ImportAlteredName> fAltered;
    std::vector<ImportOtherCharsetLine> fOtherLines;
    std::vector<ImportFieldCountWarning> fFieldCountWarnings;
    std::size_t fUsualFieldCount { 0 };
    bool fOutsideFile { false };
    FirstLineChoice fFirstLineChoice { FirstLineChoice::detect };
    bool fFirstLineNames { false };
    std::vector<CStr255_AC> fColumnNames;
};
