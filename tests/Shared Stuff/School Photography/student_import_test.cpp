// Importing the school's student lists: the tab/CR files of old, spreadsheet
// CSV (quotes, UTF-8 with its mark, padded columns), LF files, the checks of
// an attached file, files refused whole for their bad lines, the import
// preview, the ways a file is attached, and the two general readers.

#include "Shared Stuff/School Photography/StudentListFixture.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImporter.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/DatabasePrefs.h"
#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/CList_AC.h"
#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/TFile.h"
#include "system/SysBeep.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// VORL_SOURCE_DIR is set by the build, so the fixtures are found whatever the working directory
// is.
const std::string kFixtures = std::string(VORL_SOURCE_DIR) + "/tests/fixtures/school-db/";
// The bytes E2 80 A6 are the ellipsis in UTF-8. Messages are compared as UTF-8, while the names in
// imported records are compared as MacRoman bytes.
const std::string kInvalidFile = "This appears to be an invalid importfile\xE2\x80\xA6";
const std::string kNoRecords = "There are no records in the current database; please select an import file\xE2\x80\xA6";

std::string Bytes(const CStr255_AC& text) { return std::string(text.Bytes()); }

std::vector<unsigned char> FixtureBytes(const std::string& name) { return vorltest::ReadFileBytes(kFixtures + name); }

using schooltest::ReadList;

// A test writes a file into a scratch folder, attaches it by its name and reads it; the folder
// reaches the importer through the global gSchoolDbFolderFSSpec. Members are destroyed in reverse
// order, so the importer goes before the recorder that takes its alerts.
class StudentImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses(); // the progress window
        folder = filetest::Scratch("database");
        gSchoolDbFolderFSSpec = filetest::FolderSpec(folder);
        // The delimiter is a global preference that outlives a test. Some tests change it to tab,
        // so it is set back to comma here, as the beep count is set back to zero.
        getMyDatabasePrefs()->delimiter = ',';
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        // The indicator is a global too, and it is still null when nothing has been read yet.
        // Stopping it keeps a progress window from running on into the next test.
        if (gProgressIndicator)
            gProgressIndicator->Stop();
    }

    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        vorltest::WriteFileBytes(folder + "/" + name, bytes);
        return folder + "/" + name;
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        return Write(name, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // The fixture (or the bytes) as a file of the database folder, attached
    // and checked.
    bool Attach(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        Write(name, bytes);
        // The importer gets the name alone, not the path. False means that the file was refused.
        return importer.SpecifyImportFile(CStr255_AC::FromBytes(name));
    }
    bool Attach(const std::string& name, const std::string& text)
    {
        return Attach(name, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // ReadImportFile hands its list over to the caller, and ReadList takes it. A null list means
    // that nothing was imported, so the tests check read.list before they use a column.
    ReadList Read()
    {
        ReadList read;
        read.list.reset(importer.ReadImportFile(nullptr));
        return read;
    }

    vorltest::RecordingAlertPresenter alerts;
    TImporter importer;
    std::string folder;
};

TEST_F(StudentImport, TabFileWithCrLinesOfMacRoman)
{
    // SetUp left the delimiter at comma, so a tab file needs this before it is attached and read.
    getMyDatabasePrefs()->delimiter = '\t';
    std::vector<unsigned char> cr = FixtureBytes("students-tab-cr.txt");
    ASSERT_TRUE(Attach("cr.txt", cr));
    ReadList fromCr = Read();
    ASSERT_TRUE(fromCr.list);
    // The header, the blank line and the line with only field 21 are gone;
    // the last line, without a CR, is read.
    EXPECT_EQ(fromCr.Column(1), (std::vector<std::string> { "1200", "1250", "1300" }));
    // Byte 8E is the MacRoman e with an acute accent. The columns follow the order of field 1, by
    // which the list is sorted.
    EXPECT_EQ(fromCr.Column(3), (std::vector<std::string> { "Caf\x8E", "7", "Jones" }));
    EXPECT_EQ(fromCr.Column(5), (std::vector<std::string> { "Smith", "Lane", "Smith" }));
    EXPECT_EQ(fromCr.list->GetSortField(), 1);
    EXPECT_EQ(SysBeepCount(), 1); // the end of the file
    ASSERT_NE(importer.GetImportFile(), nullptr);
    // Reading to the end leaves the file open and attached, so a preview or a second read can
    // follow without attaching it again.
    EXPECT_TRUE(importer.GetImportFile()->IsOpen());
    ASSERT_NE(gProgressIndicator, nullptr);
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9003);

    // The same content with CR LF line ends. An LF taken for the first byte of the next line would
    // turn up in field 1, and the comparison of all fields would fail.
    std::vector<unsigned char> crlf;
    for (unsigned char c : cr) {
        crlf.push_back(c);
        if (c == '\r')
            crlf.push_back('\n');
    }
    ASSERT_TRUE(Attach("crlf.txt", crlf));
    ReadList fromCrLf = Read();
    ASSERT_TRUE(fromCrLf.list);
    EXPECT_EQ(fromCrLf.All(), fromCr.All());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(StudentImport, SpreadsheetCsvWithQuotesMarkAndPadding)
{
    ASSERT_TRUE(Attach("sheet.csv", FixtureBytes("students-spreadsheet.csv")));
    ReadList read = Read();
    ASSERT_TRUE(read.list);
    ASSERT_EQ(read.list->GetSize(), 2);
    const TRecordObject* lee = read.At(1);
    EXPECT_EQ(Bytes(lee->Get(1)), "A100"); // no byte-order mark
    EXPECT_EQ(Bytes(lee->Get(2)), "Lee, Ann");
    EXPECT_EQ(Bytes(lee->Get(3)), "Kim");
    EXPECT_EQ(Bytes(lee->Get(5)), "Park");
    // Inside a quoted field a doubled quote stands for one quote.
    EXPECT_EQ(Bytes(lee->Get(6)), "say \"hi\"");
    const TRecordObject* ben = read.At(2);
    // Field 40 is the last a line may fill; asking for 41 gives empty text, not an error.
    EXPECT_EQ(Bytes(ben->Get(7)), "f7");
    EXPECT_EQ(Bytes(ben->Get(40)), "f40");
    EXPECT_EQ(Bytes(ben->Get(41)), "");

    short fieldCount = 0;
    ReadList preview;
    // The preview runs on the file that was just read to its end and still starts at the first
    // line. Unlike the import it keeps the header, which sorts behind "A100" and "A101".
    preview.list.reset(importer.GetFirstTenRecords(fieldCount));
    ASSERT_TRUE(preview.list);
    EXPECT_EQ(fieldCount, 40); // 45 columns, the last five empty
    EXPECT_EQ(preview.Column(1), (std::vector<std::string> { "A100", "A101", "Unique ID List" }));
}

TEST_F(StudentImport, LfFileOfUtf8)
{
    ASSERT_TRUE(Attach("lf.csv", FixtureBytes("students-lf.csv")));
    ReadList read = Read();
    ASSERT_TRUE(read.list);
    EXPECT_EQ(read.Column(1), (std::vector<std::string> { "1", "2", "3" }));
    // The two UTF-8 bytes C3 AB have become the single MacRoman byte 91.
    EXPECT_EQ(read.Column(2), (std::vector<std::string> { "Zo\x91", "Max", "Ida" }));
    EXPECT_EQ(read.Column(3), (std::vector<std::string> { "Adams", "Berg", "Cole" }));
}

TEST_F(StudentImport, FileWithBadLinesIsRefusedWhole)
{
    ASSERT_TRUE(Attach("bad.csv", FixtureBytes("bad-lines.csv")));
    ReadList read = Read();
    EXPECT_FALSE(read.list);
    // The recorder keeps panels and alerts apart. A refusal must come as one panel that names the
    // bad lines by their number in the file, not as an alert for each.
    ASSERT_EQ(alerts.Panels().size(), 1u);
    EXPECT_EQ(alerts.Panels()[0].message,
              "The import file has 4 bad lines; nothing was imported:\n"
              "line 4: field 2 over 255 bytes\n"
              "line 7: unclosed quote\n"
              "line 9: more than 40 fields\n"
              "line 13: too long");
    EXPECT_TRUE(alerts.Alerts().empty());
    // A missing or a hidden indicator both pass: a refused import must not leave its progress
    // window on the screen.
    EXPECT_FALSE(gProgressIndicator && gProgressIndicator->IsVisible());
}

// A name MacRoman cannot hold: its nearest form, and whether it was altered.
struct NameForm {
    const char* utf8;
    const char* stored; // MacRoman
    // False where MacRoman has the letter itself, as in the second and third names below, even
    // though the bytes differ from the UTF-8 ones. True where a letter had to be replaced.
    bool altered;
};
const NameForm kNames[] = {
    { "Anna", "Anna", false },
    { "Zo\u00EB", "Zo\x91", false },
    { "S\u00F8ren", "S\xBFren", false },
    { "\u0141ukasz", "Lukasz", true },
    { "Ku\u010Dera", "Kucera", true },
    { "\u015Eeyma", "Seyma", true },
    { "Nguy\u1EC5n", "Nguyen", true },
    { "\u0110or\u0111e", "Dorde", true },
    { "\u0162epe\u015F", "Tepes", true },
    { "\u0418\u0432\u0430\u043D", "Ivan", true },         // its Latin transliteration
    { "\u0395\u03BB\u03AD\u03BD\u03B7", "Elene", true },
    { "\u674E\u660E", "Li Ming", true },
    { "\u0645\u062D\u0645\u062F", "Mhmd", true },
    { "Ann\U0001F600", "Ann?", true }, // no form at all
};

// A list in many scripts as a student information system exports it (UTF-8
// with its mark, CRLF, a header line): every one of its 50,000 students is
// imported, each name in its nearest MacRoman form, and every altered name is
// listed with its line, field and original.
TEST_F(StudentImport, ManyScriptsListImportsEveryStudentWithTheAlteredNamesListed)
{
    constexpr long kStudents = 50000;
    constexpr std::size_t kForms = std::size(kNames);
    std::string text = "\xEF\xBB\xBFUnique ID List,First,Last\r\n";
    // First names move through the table with each student, last names with every seventh, so the
    // pairs vary. Student 15 gets form 15 % 14 = 1 as first name and form 15 / 7 = 2 as last name.
    for (long i = 0; i < kStudents; ++i) {
        const NameForm& first = kNames[static_cast<std::size_t>(i) % kForms];
        const NameForm& last = kNames[static_cast<std::size_t>(i / 7) % kForms];
        // The numbers run from 100000 to 149999. With six digits throughout, their order as text
        // is their order as numbers, so student k is found in row k + 1 of the sorted list.
        text += std::to_string(100000 + i) + "," + first.utf8 + "," + last.utf8 + "\r\n";
    }
    ASSERT_TRUE(Attach("many.csv", text));
    ReadList read = Read();
    ASSERT_TRUE(read.list);
    ASSERT_EQ(read.list->GetSize(), kStudents);
    // Altered names do not count as bad lines, so no panel appears.
    EXPECT_TRUE(alerts.Panels().empty());

    // The flags add up as 0 or 1. Eleven of the 14 forms are altered, which gives 39,284 first
    // names and 39,270 last names, together 78,554 entries.
    long expectedAltered = 0;
    for (long i = 0; i < kStudents; ++i) {
        expectedAltered += kNames[static_cast<std::size_t>(i) % kForms].altered;
        expectedAltered += kNames[static_cast<std::size_t>(i / 7) % kForms].altered;
    }
    const std::vector<ImportAlteredName>& altered = importer.AlteredNames();
    EXPECT_EQ(static_cast<long>(altered.size()), expectedAltered);
    for (const ImportAlteredName& name : altered) {
        const long i = name.line - 2; // line 1 is the header
        const NameForm& form = kNames[static_cast<std::size_t>(name.field == 2 ? i % kForms : (i / 7) % kForms)];
        ASSERT_EQ(name.original, form.utf8) << name.line << ":" << name.field;
        ASSERT_EQ(name.stored, form.stored) << name.line << ":" << name.field;
    }
    // The first 14 rows hold each form once as a first name, so the whole table is checked without
    // going through the 50,000 rows.
    for (std::size_t k = 0; k < kForms; ++k) {
        SCOPED_TRACE(kNames[k].utf8);
        EXPECT_EQ(read.Field(static_cast<long>(k) + 1, 2), kNames[k].stored);
    }
    EXPECT_TRUE(importer.FieldCountWarnings().empty());
}

// UTF-16 read by its byte-order mark ("Unicode Text", either byte order),
// UTF-8 line by line, and the 8-bit lines of a file in the character set the
// operator chose or, as it comes, the one their bytes show: no name misread,
// no record split.
TEST_F(StudentImport, EncodingsAsSchoolsExportThem)
{
    // Puts the byte-order mark first, FF FE or FE FF, then each 16-bit unit in the same order: the
    // unit 010D becomes 0D 01 in little-endian and 01 0D in big-endian.
    const auto utf16 = [](const std::string& utf8, bool little) {
        std::vector<unsigned char> bytes = little ? std::vector<unsigned char> { 0xFF, 0xFE } : std::vector<unsigned char> { 0xFE, 0xFF };
        for (const char16_t unit : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String()) {
            const auto low = static_cast<unsigned char>(unit & 0xFF);
            const auto high = static_cast<unsigned char>(unit >> 8);
            bytes.push_back(little ? low : high);
            bytes.push_back(little ? high : low);
        }
        return bytes;
    };
    // "ID" is not taken for a header, as "Unique ID List" is, so this line is imported like a
    // student and sorts behind the digits.
    const std::string unicodeText = "ID,First,Last\r\n7,Petr,Ku\u010Dera\r\n8,Zo\u00EB,\u010Cech\r\n";
    // The first line is valid UTF-8, the other two hold single bytes above 7F. E9 and 8A stand for
    // different letters in Windows-1252 and in MacRoman, so the stored names show which set was
    // used.
    const std::string mixed = "1,\u0141ukasz,Nowak\n2,Anne,M\xE9zi\xE8res\n3,\x8Aime,Caf\xE9\n";
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        ImportCharsetChoice choice;
        std::vector<std::string> ids, firsts, lasts;
    };
    // Read as Windows-1252, E9 is stored as the MacRoman byte 8E, and 8A, a letter MacRoman lacks,
    // as a plain S. Read as MacRoman, the bytes stay as they are. "Lukasz" comes out the same each
    // time, so the choice does not touch lines that are UTF-8.
    const std::vector<Case> cases = {
        { "UTF-16 little-endian", utf16(unicodeText, true), ImportCharsetChoice::detect, { "7", "8", "ID" },
          { "Petr", "Zo\x91", "First" }, { "Kucera", "Cech", "Last" } },
        { "UTF-16 big-endian", utf16(unicodeText, false), ImportCharsetChoice::detect, { "7", "8", "ID" },
          { "Petr", "Zo\x91", "First" }, { "Kucera", "Cech", "Last" } },
        { "UTF-8 and Windows-1252 lines", std::vector<unsigned char>(mixed.begin(), mixed.end()), ImportCharsetChoice::windows1252,
          { "1", "2", "3" }, { "Lukasz", "Anne", "Sime" }, { "Nowak", "M\x8Ezi\x8Fres", "Caf\x8E" } },
        { "UTF-8 and Windows-1252 lines, found", std::vector<unsigned char>(mixed.begin(), mixed.end()), ImportCharsetChoice::detect,
          { "1", "2", "3" }, { "Lukasz", "Anne", "Sime" }, { "Nowak", "M\x8Ezi\x8Fres", "Caf\x8E" } },
        { "UTF-8 and MacRoman lines", std::vector<unsigned char>(mixed.begin(), mixed.end()), ImportCharsetChoice::macRoman,
          { "1", "2", "3" }, { "Lukasz", "Anne", "\x8Aime" }, { "Nowak", "M\xE9zi\xE8res", "Caf\xE9" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One importer serves all the cases and keeps its choice, so each case sets its own before
        // attaching.
        importer.SetCharsetChoice(c.choice);
        ASSERT_TRUE(Attach("list.txt", c.bytes));
        ReadList read = Read();
        ASSERT_TRUE(read.list);
        EXPECT_EQ(read.Column(1), c.ids);
        EXPECT_EQ(read.Column(2), c.firsts);
        EXPECT_EQ(read.Column(3), c.lasts);
        EXPECT_TRUE(importer.FieldCountWarnings().empty());

        // The preview reads the same way.
        short fieldCount = 0;
        ReadList preview;
        preview.list.reset(importer.GetFirstTenRecords(fieldCount));
        ASSERT_TRUE(preview.list);
        EXPECT_EQ(fieldCount, 3);
        EXPECT_EQ(preview.Column(3), c.lasts);
    }
    importer.SetCharsetChoice(ImportCharsetChoice::detect);
}

// A line that lost or gained a column is imported and named, with its line
// number, as having another field count than the others.
TEST_F(StudentImport, LinesWithAnotherFieldCountAreNamed)
{
    std::string text = "Unique ID List,First,Last,Teacher\n";
    for (int i = 1; i <= 20; ++i) {
        if (i == 5)
            text += "1005,Ann,Miles\n"; // the last name is missing
        else if (i == 12)
            text += "1012,Bo,Kim,Lee,Extra\n";
        else
            text += std::to_string(1000 + i) + ",F" + std::to_string(i) + ",L" + std::to_string(i) + ",T\n";
    }
    text += "\n"; // a blank line counts for nothing
    ASSERT_TRUE(Attach("columns.csv", text));
    ReadList read = Read();
    ASSERT_TRUE(read.list);
    EXPECT_EQ(read.list->GetSize(), 20);
    // Eighteen of the 20 students have four fields, which makes four the usual count. The lines
    // with 3 and 5 are reported but still imported, hence the size of 20.
    EXPECT_EQ(importer.UsualFieldCount(), 4u);
    const std::vector<ImportFieldCountWarning>& warnings = importer.FieldCountWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].line, 6);
    EXPECT_EQ(warnings[0].fields, 3u);
    EXPECT_EQ(warnings[1].line, 13);
    EXPECT_EQ(warnings[1].fields, 5u);
}

// std::string(n, c) can repeat a single byte only; this repeats a text of several bytes, such as
// one character in UTF-8. With times at 0 the result is empty.
std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

TEST_F(StudentImport, LineChecksOneByOne)
{
    // The tested line stands between this one and another good line, so the list has 3 students or
    // is refused whole.
    const std::string fine = "1,Ann,Abe\n";
    const struct {
        std::string line;
        std::string reason; // "" when the line is imported
    } cases[] = {
        { "2,\"Lee, Ann\",Kim", "" },
        { "2,\"Lee, Ann,Kim", "unclosed quote" },
        { "2,\"", "unclosed quote" },
        { "2,Ann," + std::string(255, 'x'), "" },
        { "2,Ann," + std::string(256, 'x'), "field 3 over 255 bytes" },
        { "2,\"" + std::string(254, 'x') + "\"\"\"", "" }, // 255 bytes once unquoted
        { "2" + std::string(39, ','), "" },
        { "2" + std::string(39, ',') + ",,,,", "" },           // empty padding
        { "2" + std::string(40, ',') + "x", "more than 40 fields" },
        // Long lines padded with empty fields: 10,239, 10,240 and 10,241
        // bytes with the line end.
        { "2," + std::string(200, 'x') + std::string(10036, ','), "" },
        { "2," + std::string(200, 'x') + std::string(10037, ','), "" },
        { "2," + std::string(200, 'x') + std::string(10038, ','), "too long" },
        { "2,Zo\xC3\xAB", "" },
        { "2,\xC5\x81ukasz", "" }, // imported as "Lukasz"
        // 100 characters, whose transliteration takes more than 255 bytes,
        // are cut; 256 characters are too many.
        { "2,Ann," + Repeated("\u738B", 100), "" },
        { "2,Ann," + Repeated("\u738B", 256), "field 3 over 255 bytes" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Attach("one.csv", fine + c.line + "\n3,Cy,Cole\n")) << c.line.substr(0, 40);
        // The recorder also keeps the panels of earlier cases, so the check is for one more than
        // before.
        const std::size_t panelsBefore = alerts.Panels().size();
        ReadList read = Read();
        if (c.reason.empty()) {
            ASSERT_TRUE(read.list) << c.line.substr(0, 40);
            EXPECT_EQ(read.list->GetSize(), 3);
        } else {
            EXPECT_FALSE(read.list) << c.line.substr(0, 40);
            ASSERT_EQ(alerts.Panels().size(), panelsBefore + 1);
            EXPECT_EQ(alerts.Panels().back().message,
                      "The import file has 1 bad lines; nothing was imported:\nline 2: " + c.reason);
        }
    }
}

TEST_F(StudentImport, ChecksOfTheAttachedFile)
{
    // The first line may take 10,239 bytes with its end: 10,238 and a CR pass, 10,239 and a CR do
    // not. A long line further down does not stop the attaching, as LineChecksOneByOne shows with
    // its padded second lines. A short file without a line end is accepted.
    const struct {
        std::string name;
        std::string bytes;
        bool valid;
        std::string message;
    } cases[] = {
        { "empty.txt", "", false, kNoRecords },
        { "long.txt", std::string(10239, 'x') + "\r2\r", false, kInvalidFile },
        { "long-lf.txt", std::string(10239, 'x') + "\n2\n", false, kInvalidFile },
        { "unended.txt", std::string(10240, 'x'), false, kInvalidFile },
        { "fits.txt", std::string(10238, 'x') + "\r2\r", true, "" },
        { "short.txt", "1", true, "" },
    };
    for (const auto& c : cases) {
        const std::size_t before = filetest::Messages(alerts).size();
        Write(c.name, c.bytes);
        EXPECT_EQ(importer.SpecifyImportFile(CStr255_AC::FromBytes(c.name)), c.valid) << c.name;
        const auto messages = filetest::Messages(alerts);
        if (c.valid) {
            EXPECT_EQ(messages.size(), before) << c.name;
            ASSERT_NE(importer.GetImportFile(), nullptr);
            EXPECT_TRUE(importer.GetImportFile()->IsOpen());
        } else {
            ASSERT_EQ(messages.size(), before + 1) << c.name;
            EXPECT_EQ(messages.back(), c.message);
            // A refused file must not stay attached, or the next ReadImportFile would work on it.
            EXPECT_EQ(importer.GetImportFile(), nullptr) << c.name; // detached
        }
    }
    // A missing file, and names that are not one item of the folder.
    EXPECT_FALSE(importer.SpecifyImportFile(CStr255_AC("missing.txt")));
    EXPECT_EQ(importer.GetImportFile(), nullptr);
    // The parent folder, a path with a slash, one with the colon of classic Mac paths, and an
    // empty name: a name from outside cannot lead out of the database folder.
    for (const char* name : { "..", "a/b", "a:b", "" })
        EXPECT_FALSE(importer.SpecifyImportFile(CStr255_AC(name))) << name;
}

TEST_F(StudentImport, ReadingWithoutAFileOrData)
{
    // A new importer has no file attached. The result is null with one message, so a caller need
    // not check for a file first.
    EXPECT_EQ(importer.ReadImportFile(nullptr), nullptr);
    EXPECT_EQ(filetest::Messages(alerts), (std::vector<std::string> { "Please select an import file first\xE2\x80\xA6" }));

    // An empty file attached without the check: two beeps.
    Write("empty.txt", "");
    ASSERT_TRUE(importer.OpenDbFileInFolder(filetest::ItemSpec(folder, "empty.txt")));
    EXPECT_EQ(importer.ReadImportFile(nullptr), nullptr);
    EXPECT_EQ(SysBeepCount(), 2);
    // A failed opening also lets go of the file attached before, so the importer holds none
    // afterwards.
    EXPECT_FALSE(importer.OpenDbFileInFolder(filetest::ItemSpec(folder, "missing.txt")));
    EXPECT_EQ(importer.GetImportFile(), nullptr);
}

TEST_F(StudentImport, PreviewShowsHeaderLinesAndCountsFields)
{
    getMyDatabasePrefs()->delimiter = '\t';
    ASSERT_TRUE(Attach("cr.txt", FixtureBytes("students-tab-cr.txt")));
    short fieldCount = 0;
    ReadList preview;
    preview.list.reset(importer.GetFirstTenRecords(fieldCount));
    ASSERT_TRUE(preview.list);
    EXPECT_EQ(preview.Column(1), (std::vector<std::string> { "1200", "1250", "1300", "Unique ID List" }));
    EXPECT_EQ(fieldCount, 5);

    // The importer follows the preference, so a change between two files takes effect without a
    // new importer.
    getMyDatabasePrefs()->delimiter = ',';
    std::string twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += std::to_string(i) + (i == 10 ? ",b,c,\r" : ",b\r");
    ASSERT_TRUE(Attach("twelve.csv", std::vector<unsigned char>(twelve.begin(), twelve.end())));
    ReadList ten;
    ten.list.reset(importer.GetFirstTenRecords(fieldCount));
    ASSERT_TRUE(ten.list);
    EXPECT_EQ(ten.list->GetSize(), 10);
    EXPECT_EQ(fieldCount, 4); // a delimiter before the CR makes one more field
}

TEST_F(StudentImport, RecordSplittersTakeOneLine)
{
    TDataList list;
    // sizeof counts the terminating zero, so the - 1 passes the text with its CR and nothing
    // behind it.
    char line[] = "12,\"Lee, Ann\",\"7\"\r";
    importer.ReadFieldsFromRecord(line, sizeof line - 1, &list, nullptr);
    char header[] = "Unique ID List,First\r";
    importer.ReadFieldsFromRecord(header, sizeof header - 1, &list, nullptr);
    char empty[] = ",,\r";
    importer.ReadFieldsFromRecord(empty, sizeof empty - 1, &list, nullptr);
    // The result is the number of fields, empty ones included: two commas make 3, although the
    // empty line adds no record to the list.
    EXPECT_EQ(importer.ReadFieldsFromRecord2(header, sizeof header - 1, &list), 2);
    EXPECT_EQ(importer.ReadFieldsFromRecord2(empty, sizeof empty - 1, &list), 3);
    ReadList read;
    read.list.reset(new TDataList);
    // Column works on ReadList's own list, so the records are put there. At counts from 1, hence
    // the loop up to and including GetSize. Five calls have left two records, although the header
    // was passed twice.
    for (long i = 1; i <= list.GetSize(); ++i)
        read.list->InsertLast(list.At(i));
    EXPECT_EQ(read.Column(1), (std::vector<std::string> { "12", "Unique ID List" }));
    EXPECT_EQ(read.Column(2), (std::vector<std::string> { "Lee, Ann", "First" }));
    EXPECT_EQ(read.Column(3), (std::vector<std::string> { "7", "" }));
}

TEST_F(StudentImport, ChoosingAFile)
{
    Write("students.txt", "1,Ann\r2,Bob\r");
    Write("empty.txt", "");
    // The answers are used up in the order they were given, one for each dialog: a good file, an
    // empty one, then a cancel.
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(folder + "/students.txt");
    responder.AnswerPath(folder + "/empty.txt");
    responder.AnswerCancel();
    EXPECT_TRUE(importer.ChooseImportFile());
    ASSERT_NE(importer.GetImportFile(), nullptr);
    EXPECT_EQ(Bytes(importer.GetImportFile()->GetName()), "students.txt");
    // The empty file is refused, and the file chosen before it is gone as well. Two messages come
    // of it, that of the check first and then that of the failed opening.
    EXPECT_FALSE(importer.ChooseImportFile());
    EXPECT_EQ(importer.GetImportFile(), nullptr);
    EXPECT_EQ(filetest::Messages(alerts),
              (std::vector<std::string> { kNoRecords, "An error occured while opening the file\xE2\x80\xA6\xE2\x80\xA6" }));
    // Cancelling gives false as well, so the result alone does not tell a caller whether the user
    // cancelled or the file was refused.
    EXPECT_FALSE(importer.ChooseImportFile());
    ASSERT_EQ(responder.Records().size(), 3u);
    EXPECT_EQ(responder.Records()[0].prompt, "Please Select a File To IMPORT");
}

TEST_F(StudentImport, AttachingAnotherFileLetsTheFirstGo)
{
    Write("one.txt", "1,Ann\r");
    Write("two.txt", "2,Bob\r");
    ASSERT_TRUE(importer.SpecifyImportFile(CStr255_AC("one.txt")));
    // No CloseImportFile is needed in between: the second file takes the place of the first, and
    // the read below finds its record alone.
    ASSERT_TRUE(importer.SpecifyImportFile(CStr255_AC("two.txt")));
    EXPECT_EQ(Bytes(importer.GetImportFile()->GetName()), "two.txt");
    ReadList read = Read();
    ASSERT_TRUE(read.list);
    EXPECT_EQ(read.Column(1), (std::vector<std::string> { "2" }));
    importer.CloseImportFile();
    EXPECT_EQ(importer.GetImportFile(), nullptr);
}

TEST_F(StudentImport, LastSavedDatabaseThroughItsAlias)
{
    // No alias has been saved yet, so there is nothing to attach.
    EXPECT_FALSE(importer.CheckForImportFile());
    const std::string path = Write("saved.txt", "1,Ann\r");
    ASSERT_EQ(NewAliasOfPath(path, &gDatabaseAliasHandle), noErr);
    EXPECT_TRUE(importer.CheckForImportFile());
    EXPECT_EQ(Bytes(importer.GetImportFile()->GetName()), "saved.txt");
    // The alias handle is a global that the tests after this one share. It is freed and set to
    // null, because a stale handle would be followed by the next CheckForImportFile.
    DisposeHandle(gDatabaseAliasHandle);
    gDatabaseAliasHandle = nullptr;
}

TEST_F(StudentImport, GeneralReaders)
{
    char array[] = "a,b,c~d,e~f";
    // The tilde ends a record, the comma a field, and the last record needs no tilde. The pointer
    // frees the list itself; the records are deleted one by one below, since the list holds them
    // untyped.
    std::unique_ptr<CList_AC> records(importer.ReadFieldsFromArrayWithDelimiter2(array, sizeof array - 1, '~', ','));
    ASSERT_EQ(records->GetSize(), 2);
    // A field behind the last one gives empty text, which is what the part after the bar checks.
    auto field = [&](long i, short n) { return Bytes(static_cast<TRecordObject*>(records->At(i))->Get(n)); };
    EXPECT_EQ(field(1, 1) + field(1, 2) + field(1, 3) + "|" + field(1, 4), "abc|");
    EXPECT_EQ(field(2, 1) + field(2, 2) + "|" + field(2, 3), "de|");
    for (long i = 1; i <= records->GetSize(); ++i)
        delete static_cast<TRecordObject*>(records->At(i));

    // A reply of two lines: the first skipped, then four tab fields.
    const std::string path = Write("reply.txt", "STATUS\tOK\r1\t2\t3\t4\tpaid\t12.50\rafter\r");
    TFile reply;
    ASSERT_EQ(reply.Specify(filetest::ItemSpec(folder, "reply.txt")), noErr);
    ASSERT_EQ(reply.OpenFile(), noErr);
    // The reader is not told the size of the buffer, so the caller has to provide enough room for
    // a line.
    std::vector<char> buffer(10240);
    // The result is the number of bytes in the buffer, the CR included: "paid", a tab, "12.50" and
    // the CR make 4 + 1 + 5 + 1 = 11. The line "after" is not read into it.
    const long count = importer.NewReadImportFileWithDelimiter(&reply, '\r', '\t', buffer.data());
    EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(count)), "paid\t12.50\r");
    importer.CloseImportFile(); // the caller's file stays open
    EXPECT_TRUE(reply.IsOpen());
    // Without a file the count is 0 and no exception is raised.
    EXPECT_EQ(importer.NewReadImportFileWithDelimiter(nullptr, '\r', '\t', buffer.data()), 0);
}

} // namespace
