// School lists as spreadsheets and student information systems write them,
// loaded as the school's file and imported through the file tab with the
// character-set popup as it comes: the character set each list was written
// in, lines pasted in from another, names in scripts the stored form cannot
// hold, and the empty columns a spreadsheet leaves at the end of its lines.

#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"
#include "Shared Stuff/School Photography/ImportPreviewLists.h"
#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"

#include "prefs/PanelControls.h"
#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"

#include "base/MacRoman.h"
#include "files/FinderInfo.h"

#include <QAbstractButton>
#include <QString>

#include <algorithm>
#include <cctype>
#include <map>

namespace {

using namespace databasetest;

// Names that both Windows-1252 and MacRoman hold, and plain ones.
const char* const kFirsts[] = { "\u00C9mile", "Zo\u00EB", "S\u00F8ren", "\u00C5sa", "Fran\u00E7ois", "J\u00FCrgen",
    "Ana Mar\u00EDa", "Chlo\u00E9", "\u00CD\u00F1igo", "Bj\u00F6rn", "Ana\u00EFs", "No\u00E9mie", "Jos\u00E9", "Ann", "Ben",
    "Carl", "Dana" };
const char* const kLasts[] = { "M\u00E9zi\u00E8res", "M\u00FCller", "Gro\u00DF", "Nu\u00F1ez", "P\u00E9rez",
    "Lef\u00E8vre", "H\u00E5kansson", "\u00C7elik", "Dupr\u00E9", "Garc\u00EDa", "O\u2019Brien", "Smith", "Jones", "Lee",
    "Brown" };

struct Student {
    std::string id, first, last, teacher; // UTF-8
};

std::vector<Student> Students(int count)
{
    std::vector<Student> students;
    for (int i = 0; i < count; ++i)
        students.push_back({ std::to_string(5000 + i), kFirsts[i % std::size(kFirsts)],
            kLasts[(i / 3 + i) % std::size(kLasts)], i % 2 ? "Moss" : "Adams" });
    return students;
}

// One line of the list (UTF-8), without its line end.
std::string StudentLine(const Student& s, char delimiter)
{
    return s.id + delimiter + s.first + delimiter + s.last + delimiter + s.teacher;
}

// UTF-8 text in the bytes of Windows-1252 (the characters of the names above).
std::string ToWindows1252(const std::string& utf8)
{
    static const std::map<char32_t, unsigned char> kHigh { { U'\u2019', 0x92 }, { U'\u2018', 0x91 }, { U'\u0152', 0x8C },
        { U'\u0153', 0x9C }, { U'\u20AC', 0x80 }, { U'\u2013', 0x96 } };
    std::string bytes;
    for (const char32_t u : QString::fromStdString(utf8).toUcs4()) {
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.push_back(static_cast<char>(u));
        } else {
            const auto found = kHigh.find(u);
            EXPECT_NE(found, kHigh.end()) << static_cast<unsigned>(u);
            bytes.push_back(found == kHigh.end() ? '?' : static_cast<char>(found->second));
        }
    }
    return bytes;
}

// The stored (MacRoman) form of a name the stored form holds.
std::string Stored(const std::string& utf8) { return Utf8ToMacRoman(utf8, '?'); }

class SchoolLists : public DatabaseWindow {
protected:
    void TearDown() override
    {
        SetModalResponder(nullptr);
        DatabaseWindow::TearDown();
    }

    // The operator's click on a control of the panel in front, the window shown.
    void Click(const char (&id)[5])
    {
        window->Show(true, false);
        TView* control = InPanel(Id(id));
        ASSERT_NE(control, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }
    TPopup* CharacterSetPopup() const { return dynamic_cast<TPopup*>(window->FindSubView(Id("chrs"))); }
    std::string CharacterSetChoice() const
    {
        TPopup* popup = CharacterSetPopup();
        CStr255_AC text;
        if (popup)
            popup->GetItemText(popup->GetCurrentItem(), text);
        return std::string(text.Bytes());
    }
    TImportListView* PreviewList() const { return dynamic_cast<TImportListView*>(window->FindSubView(Id("impt"))); }

    // The school's file as the window saves it, chosen in the school dialog:
    // the school loads as the first school of the folder.
    void LoadAsSchoolFile(const std::string& bytes)
    {
        WriteSchool(kSchool, bytes);
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(DbPath(kSchool), &file), noErr);
        FInfo info {};
        info.fdType = MakeOSType("TEXT");
        info.fdCreator = MakeOSType("ZARe");
        ASSERT_EQ(FSpSetFInfo(&file, &info), noErr);
        if (gDatabaseAliasHandle)
            DisposeHandle(gDatabaseAliasHandle);
        gDatabaseAliasHandle = nullptr;
        window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        window->GetTabView()->SwitchTo(5);
        SetModalResponder([](TWindow* dialog) -> IDType {
            SetPanelPopupItem(dialog, MakeOSType("exis"), 1);
            return MakeOSType("opex");
        });
        Click("stdb");
        SetModalResponder(nullptr);
    }

    // The list opened from the Desktop through the file tab and loaded; the
    // import check, when it comes, is read and answered with `answer`.
    // Answers the lines of the check (none when it did not come).
    std::vector<std::string> ImportThroughFileTab(const std::string& name, const std::string& bytes,
                                                  IDType answer = Id("ok  "))
    {
        WriteSchool(name, bytes);
        vorltest::FileDialogResponder files;
        files.AnswerPath(DbPath(name));
        Click("open");
        std::vector<std::string> checked;
        SetModalResponder([&](TWindow* posed) -> IDType {
            if (auto* changes = dynamic_cast<TImportChangesView*>(posed->FindSubView(Id("chng"))))
                checked = changes->GetLines();
            auto* control = dynamic_cast<TNativeControl*>(posed->FindSubView(answer));
            if (auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr)
                button->click();
            return kNoIdentifier;
        });
        Click("load");
        SetModalResponder(nullptr);
        return checked;
    }

    // The students' names as stored, against the list's names; answers the
    // number stored otherwise.
    long Misread(const std::vector<Student>& students, const schooltest::ReadList* list = nullptr) const
    {
        std::map<std::string, std::pair<std::string, std::string>> stored;
        if (list) {
            for (long i = 1; i <= list->list->GetSize(); ++i)
                stored[list->Field(i, 1)] = { list->Field(i, 2), list->Field(i, 3) };
        } else {
            for (long i = 1; i <= window->GetDataList()->GetSize(); ++i) {
                auto* record = static_cast<TRecordObject*>(window->GetDataList()->At(i));
                stored[std::string(record->FieldBytes(1))] = { std::string(record->FieldBytes(2)),
                    std::string(record->FieldBytes(3)) };
            }
        }
        long wrong = 0;
        for (const Student& s : students) {
            const auto found = stored.find(s.id);
            const bool right = found != stored.end() && found->second.first == Stored(s.first)
                && found->second.second == Stored(s.last);
            if (!right && ++wrong <= 3)
                ADD_FAILURE() << s.id << " " << s.first << " " << s.last << " stored as "
                              << (found == stored.end() ? "nothing" : MacRomanToUtf8(found->second.first) + " " + MacRomanToUtf8(found->second.second));
        }
        return wrong;
    }
};

bool Holds(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
}

// Lists in the character sets schools export them in, through both ways a
// list comes in: every name read as it was written, the file tab's check
// naming the character set it used, and a line in another character set
// than the rest read in its own and named by its number.
TEST_F(SchoolLists, EachListIsReadInTheCharacterSetItWasWrittenIn)
{
    constexpr int kStudents = 300;
    constexpr int kPasted = 57; // the line pasted in from a Windows-1252 list
    std::vector<Student> students = Students(kStudents);
    students[kPasted - 1].first = "Anne";
    students[kPasted - 1].last = "M\u00E9zi\u00E8res";

    enum class Written { utf8, utf8Mark, windows1252, macRoman, utf8WithPastedLine };
    struct Case {
        const char* what;
        Written written;
        const char* lineEnd;
        std::string used;       // the character set the check names
        bool checked;           // the file tab's check comes
        std::string otherLine;  // the check's entry of the pasted line
    };
    const Case cases[] = {
        { "Windows-1252 (a spreadsheet's CSV)", Written::windows1252, "\r\n", "Windows-1252", true, "" },
        { "MacRoman", Written::macRoman, "\r", "Mac Roman", true, "" },
        { "UTF-8 with its mark", Written::utf8Mark, "\r\n", "UTF-8", false, "" },
        { "UTF-8 with a pasted Windows-1252 line", Written::utf8WithPastedLine, "\n", "UTF-8", true,
          "line 57: not valid UTF-8, read as Windows-1252" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = [&](char delimiter) {
            std::string bytes = c.written == Written::utf8Mark ? "\xEF\xBB\xBF" : "";
            for (std::size_t i = 0; i < students.size(); ++i) {
                const std::string line = StudentLine(students[i], delimiter);
                if (c.written == Written::windows1252 || (c.written == Written::utf8WithPastedLine && i + 1 == kPasted))
                    bytes += ToWindows1252(line);
                else if (c.written == Written::macRoman)
                    bytes += Stored(line);
                else
                    bytes += line;
                bytes += c.lineEnd;
            }
            return bytes;
        };

        // As the school's file (the preferences' tabs): no name misread,
        // and only the pasted line is told of.
        const std::size_t panelsBefore = alerts.Panels().size();
        LoadAsSchoolFile(list('\t'));
        ASSERT_NE(window->GetDataList(), nullptr);
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents);
        EXPECT_EQ(Misread(students), 0);
        std::vector<vorltest::RecordingAlertPresenter::PanelCall> panels = alerts.Panels();
        panels.erase(panels.begin(), panels.begin() + static_cast<std::ptrdiff_t>(panelsBefore));
        if (c.otherLine.empty()) {
            EXPECT_TRUE(panels.empty()) << panels.front().message;
        } else {
            ASSERT_EQ(panels.size(), 1u);
            EXPECT_NE(panels[0].message.find("line 57"), std::string::npos) << panels[0].message;
            EXPECT_NE(panels[0].message.find("Windows-1252"), std::string::npos) << panels[0].message;
        }
        // The school's file as the window saved it reads back the same.
        const schooltest::ReadList saved = ReadSchool();
        ASSERT_TRUE(saved.list);
        EXPECT_EQ(Misread(students, &saved), 0);

        // Through the file tab with the character-set popup as it comes.
        Open();
        window->GetTabView()->SwitchTo(5);
        EXPECT_EQ(CharacterSetChoice(), "Detect");
        const std::vector<std::string> checked = ImportThroughFileTab("list.csv", list(','));
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10);
        EXPECT_EQ(Misread(students), 0);
        EXPECT_EQ(!checked.empty(), c.checked) << ::testing::PrintToString(checked);
        if (c.checked) {
            EXPECT_TRUE(Holds(checked, "Characters read as " + c.used)) << ::testing::PrintToString(checked);
        }
        if (!c.otherLine.empty()) {
            EXPECT_TRUE(Holds(checked, c.otherLine)) << ::testing::PrintToString(checked);
        }
    }
}

// The popup's own choices still rule the lines that are not UTF-8, and the
// preview shows them read as chosen.
TEST_F(SchoolLists, ACharacterSetChosenInThePopupRulesTheEightBitLines)
{
    Open();
    window->GetTabView()->SwitchTo(5);
    WriteSchool("list.csv", ToWindows1252("5001,Anne,M\u00E9zi\u00E8res\r\n"));
    vorltest::FileDialogResponder files;
    files.AnswerPath(DbPath("list.csv"));
    Click("open");
    TImportListView* list = PreviewList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCellText({ 3, 1 }).Bytes(), Stored("M\u00E9zi\u00E8res"));
    std::string why;
    ASSERT_TRUE(vorltest::ChoosePopupItem(CharacterSetPopup(), 2, &why)) << why;
    EXPECT_EQ(CharacterSetChoice(), "Mac Roman");
    EXPECT_EQ(list->GetCellText({ 3, 1 }).Bytes(), "M\xE9zi\xE8res"); // as MacRoman bytes
    ASSERT_TRUE(vorltest::ChoosePopupItem(CharacterSetPopup(), 3, &why)) << why;
    EXPECT_EQ(CharacterSetChoice(), "Windows (1252)");
    EXPECT_EQ(list->GetCellText({ 3, 1 }).Bytes(), Stored("M\u00E9zi\u00E8res"));
}

// Names in scripts the stored form cannot hold, loaded as the school's file
// and through the file tab: each is stored as its Latin transliteration, so
// no two of them read "?" alike, and the check shows the original beside it.
TEST_F(SchoolLists, NamesOutsideTheStoredFormAreStoredInLatinLetters)
{
    struct Name {
        const char* original;
        const char* stored; // "" where only its letters are checked
    };
    const Name kNames[] = {
        { "\u0418\u0432\u0430\u043D\u043E\u0432", "Ivanov" }, // Иванов
        { "\u738B\u82B3", "Wang Fang" },                   // 王芳
        { "\u0395\u03BB\u03AD\u03BD\u03B7", "Elene" },       // Ελένη
        { "\u041F\u0435\u0442\u0440\u043E\u0432\u0430", "Petrova" },
        { "\u674E\u660E", "Li Ming" },                     // 李明
        { "\u0645\u062D\u0645\u062F", "" },                // محمد
        { "\uAE40\uBBFC\uC900", "" },                      // 김민준
        { "\u05D3\u05D5\u05D3", "" },                      // דוד
        { "\u0938\u0941\u0930\u0947\u0936", "" },           // सुरेश
        { "\u3055\u3068\u3046", "" },                      // さとう
        { "\u0141ukasz", "Lukasz" },
        { "Nguy\u1EC5n", "Nguyen" },
    };
    constexpr std::size_t kCount = std::size(kNames);
    constexpr int kStudents = 240;
    // Student i: first name i, last name i / kCount (every pair once).
    std::string text;
    for (int i = 0; i < kStudents; ++i)
        text += Line({ std::to_string(5000 + i), kNames[i % kCount].original, kNames[(i / kCount) % kCount].original, "Moss" });

    const auto check = [&](const std::map<std::string, std::pair<std::string, std::string>>& stored) {
        std::map<std::string, std::string> formOf; // stored -> original
        for (int i = 0; i < kStudents; ++i) {
            const auto found = stored.find(std::to_string(5000 + i));
            ASSERT_NE(found, stored.end()) << i;
            const std::pair<const Name*, const std::string*> names[] = { { &kNames[i % kCount], &found->second.first },
                { &kNames[(i / kCount) % kCount], &found->second.second } };
            for (const auto& [name, form] : names) {
                SCOPED_TRACE(name->original);
                if (*name->stored)
                    EXPECT_EQ(*form, name->stored);
                EXPECT_FALSE(form->empty());
                EXPECT_TRUE(std::all_of(form->begin(), form->end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == ' '; }))
                    << *form;
                const auto [known, added] = formOf.emplace(*form, name->original);
                EXPECT_EQ(known->second, name->original) << *form << " stands for two names";
            }
        }
    };
    const auto storedNames = [&] {
        std::map<std::string, std::pair<std::string, std::string>> stored;
        for (long i = 1; i <= window->GetDataList()->GetSize(); ++i) {
            auto* record = static_cast<TRecordObject*>(window->GetDataList()->At(i));
            stored[std::string(record->FieldBytes(1))] = { std::string(record->FieldBytes(2)), std::string(record->FieldBytes(3)) };
        }
        return stored;
    };

    {
        SCOPED_TRACE("as the school's file");
        LoadAsSchoolFile(text);
        ASSERT_NE(window->GetDataList(), nullptr);
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents);
        check(storedNames());
    }
    {
        SCOPED_TRACE("through the file tab");
        Open();
        window->GetTabView()->SwitchTo(5);
        const std::vector<std::string> checked = ImportThroughFileTab("list.txt", text);
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10);
        check(storedNames());
        EXPECT_TRUE(Holds(checked, "line 1, field 2: \u0418\u0432\u0430\u043D\u043E\u0432 \u2192 Ivanov"))
            << ::testing::PrintToString(checked);
        EXPECT_TRUE(Holds(checked, "line 2, field 2: \u738B\u82B3 \u2192 Wang Fang")) << ::testing::PrintToString(checked);
    }
}

// A spreadsheet's CSV whose last columns are empty (formatted, never
// filled): some lines carry their empty fields, others end after the last
// filled one, and a teacher left empty still has its delimiter. Only the
// lines that really lost a column are named, among the padded lines and the
// others, through the file tab's check and in the school file's read.
TEST_F(SchoolLists, TrailingEmptyColumnsDoNotMakeALineShort)
{
    constexpr int kStudents = 300;
    const std::vector<long> kShort { 10, 150, 290 }; // lines whose last name is missing
    constexpr int kNoTeacher = 200; // "5199,Ann,Lee," : a whole line
    struct Case {
        const char* what;
        int padded; // the lines (from the first) that carry the empty columns
    };
    for (const Case& c : { Case { "the first 20 lines padded", 20 }, Case { "all but 20 lines padded", kStudents - 20 } }) {
        SCOPED_TRACE(c.what);
        const auto list = [&](char delimiter) {
            std::string text;
            const std::string padding(3, delimiter);
            for (const Student& s : Students(kStudents)) {
                const int line = std::stoi(s.id) - 5000 + 1;
                std::vector<std::string> fields { s.id, s.first, s.last, s.teacher };
                if (std::find(kShort.begin(), kShort.end(), line) != kShort.end())
                    fields = { s.id, s.first, s.teacher };
                if (line == kNoTeacher)
                    fields.back().clear();
                std::string written;
                for (std::size_t k = 0; k < fields.size(); ++k)
                    written += (k ? std::string(1, delimiter) : "") + fields[k];
                if (line <= c.padded)
                    written += padding;
                text += ToWindows1252(written) + "\r\n";
            }
            return text;
        };

        LoadAsSchoolFile(list('\t'));
        ASSERT_NE(window->GetDataList(), nullptr);
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents);
        std::vector<long> named;
        for (const ImportFieldCountWarning& warning : window->GetImporter()->FieldCountWarnings())
            named.push_back(warning.line);
        EXPECT_EQ(named, kShort);

        Open();
        window->GetTabView()->SwitchTo(5);
        const std::vector<std::string> checked = ImportThroughFileTab("list.csv", list(','));
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10);
        for (const long line : kShort)
            EXPECT_TRUE(Holds(checked, "line " + std::to_string(line) + ": ")) << ::testing::PrintToString(checked);
        EXPECT_EQ(std::count_if(checked.begin(), checked.end(), [](const std::string& line) { return line.ends_with(" fields"); }), 3)
            << ::testing::PrintToString(checked);
        const TRecordObject* noTeacher = Record(std::to_string(5000 + kNoTeacher - 1));
        ASSERT_NE(noTeacher, nullptr);
        EXPECT_EQ(noTeacher->FieldBytes(4), "");
    }
}

// The labels as the layouts' predefined texts keep them.
StudentFieldTexts gStoredLabels;
StudentFieldTexts StoredLabels() { return gStoredLabels; }
void StoreLabels(const StudentFieldTexts& labels) { gStoredLabels = labels; }

// A field as a spreadsheet writes it into a CSV line: between quotes, its
// quotes doubled, when it holds the delimiter or a quote.
std::string CsvField(const std::string& field, char delimiter)
{
    if (field.find(delimiter) == std::string::npos && field.find('"') == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A class list as Excel on Windows saves it, in the three forms it offers
// (CSV UTF-8 with its mark, plain CSV in Windows-1252, Unicode Text: UTF-16
// with tabs), CR LF line ends, a name with a comma between quotes, and a
// first line that names the columns. The file tab shows that line as the
// label list's names with its box ticked and keeps it out of the preview;
// loaded, it is no student and its names caption the fields. The operator
// who unticks the box has it loaded as the record it then is.
TEST_F(SchoolLists, TheHeaderRowOfAnExcelListNamesTheFieldsAndIsNoStudent)
{
    constexpr int kStudents = 300;
    std::vector<Student> students = Students(kStudents);
    students[9].last = "O\u2019Brien, Jr.";
    students[10].first = "Mary \"Molly\"";
    const std::vector<std::string> columns { "Student ID", "First Name", "Last Name", "Grade", "Teacher" };
    for (std::size_t n = 0; n < gStoredLabels.size(); ++n)
        gStoredLabels[n] = CStr255_AC(("Label " + std::to_string(n + 1)).c_str());
    setStudentDatabaseTexts(&StoredLabels, nullptr);
    setStudentLabelsSetter(&StoreLabels);
    enum class Form { csvUtf8, csv1252, unicodeText };
    struct Case {
        const char* what;
        Form form;
        const char* file;
    };
    const Case cases[] = { { "CSV UTF-8", Form::csvUtf8, "class list.csv" },
        { "CSV (Windows-1252)", Form::csv1252, "class list 1252.csv" },
        { "Unicode Text", Form::unicodeText, "class list.txt" } };
    const auto excel = [&](Form form, bool header) {
        const char delimiter = form == Form::unicodeText ? '\t' : ',';
        std::vector<std::vector<std::string>> rows;
        if (header)
            rows.push_back(columns);
        for (int i = 0; i < kStudents; ++i) {
            const Student& s = students[static_cast<std::size_t>(i)];
            rows.push_back({ s.id, s.first, s.last, i % 6 ? std::to_string(i % 6) : std::string("K"), "Mrs. " + s.teacher });
        }
        std::string text;
        for (const auto& row : rows) {
            for (std::size_t k = 0; k < row.size(); ++k)
                text += (k ? std::string(1, delimiter) : std::string()) + CsvField(row[k], delimiter);
            text += "\r\n";
        }
        if (form == Form::csvUtf8)
            return "\xEF\xBB\xBF" + text;
        if (form == Form::csv1252)
            return ToWindows1252(text);
        std::string bytes = "\xFF\xFE";
        for (const char16_t u : QString::fromStdString(text).toStdU16String()) {
            bytes.push_back(static_cast<char>(u & 0xFF));
            bytes.push_back(static_cast<char>(u >> 8));
        }
        return bytes;
    };
    const auto importAnswered = [&] {
        SetModalResponder([](TWindow* posed) -> IDType {
            auto* control = dynamic_cast<TNativeControl*>(posed->FindSubView(Id("ok  ")));
            if (auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr)
                button->click();
            return kNoIdentifier;
        });
        Click("load");
        SetModalResponder(nullptr);
    };
    const auto holdsID = [&](const std::string& id) {
        for (long i = 1; i <= window->GetDataList()->GetSize(); ++i)
            if (static_cast<TRecordObject*>(window->GetDataList()->At(i))->FieldBytes(1) == id)
                return true;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        window->GetTabView()->SwitchTo(5);
        WriteSchool(c.file, excel(c.form, true));
        vorltest::FileDialogResponder files;
        files.AnswerPath(DbPath(c.file));
        Click("open");
        auto* box = dynamic_cast<TControl*>(window->FindSubView(Id("hedr")));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(GetPanelSwitch(window.get(), Id("hedr"), 0)) << "the first line is taken for the column names";
        std::string why;
        EXPECT_TRUE(vorltest::CanReachControl(box, &why)) << why;
        auto* labels = dynamic_cast<TLabelListView*>(window->FindSubView(Id("labl")));
        ASSERT_NE(labels, nullptr);
        for (short k = 1; k <= 5; ++k)
            EXPECT_EQ(std::string(labels->GetLabel(k).Bytes()), columns[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(PreviewList()->GetFieldCount(), 5);
        EXPECT_NE(std::string(PreviewList()->GetCellText(GridCell { 1, 1 }).Bytes()), "Student ID");
        importAnswered();
        ASSERT_NE(window->GetDataList(), nullptr);
        EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10) << "the header row is no student";
        EXPECT_FALSE(holdsID("Student ID"));
        EXPECT_EQ(Misread(students), 0);
        for (short k = 1; k <= 5; ++k) {
            const std::string name = columns[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(std::string(gStoredLabels[static_cast<std::size_t>(k - 1)].Bytes()), name);
            CStr255_AC shown;
            GetPanelText(window->FindSubView(Id("pan1")), LabelID(k), shown);
            EXPECT_EQ(std::string(shown.Bytes()), name) << "the browse tab's label " << k;
        }
        EXPECT_EQ(std::string(gStoredLabels[5].Bytes()), "Label 6");
    }

    // The operator's word: the first line is a record.
    for (std::size_t n = 0; n < gStoredLabels.size(); ++n)
        gStoredLabels[n] = CStr255_AC(("Label " + std::to_string(n + 1)).c_str());
    Open();
    window->GetTabView()->SwitchTo(5);
    WriteSchool("class list.csv", excel(Form::csvUtf8, true));
    vorltest::FileDialogResponder files;
    files.AnswerPath(DbPath("class list.csv"));
    Click("open");
    ASSERT_TRUE(GetPanelSwitch(window.get(), Id("hedr"), 0));
    Click("hedr");
    EXPECT_FALSE(GetPanelSwitch(window.get(), Id("hedr"), 0));
    auto* labels = dynamic_cast<TLabelListView*>(window->FindSubView(Id("labl")));
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(std::string(labels->GetLabel(1).Bytes()), "Label 1");
    importAnswered();
    EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10 + 1);
    EXPECT_TRUE(holdsID("Student ID"));
    EXPECT_EQ(std::string(gStoredLabels[0].Bytes()), "Label 1");

    // A list without that line: every line a student, the box not ticked.
    Open();
    window->GetTabView()->SwitchTo(5);
    WriteSchool("plain.csv", excel(Form::csv1252, false));
    files.AnswerPath(DbPath("plain.csv"));
    Click("open");
    EXPECT_FALSE(GetPanelSwitch(window.get(), Id("hedr"), 0));
    importAnswered();
    EXPECT_EQ(window->GetDataList()->GetSize(), kStudents + 10);
    EXPECT_EQ(Misread(students), 0);
    setStudentDatabaseTexts(nullptr, nullptr);
    setStudentLabelsSetter(nullptr);
}

// Which first lines name columns: text above numbers or above values of one
// length; never a line with a number in it, nor one of a list's own values.
TEST(FirstLineOfAList, NamesColumnsOnlyWhenItDiffersFromTheLinesUnderIt)
{
    using Rows = std::vector<std::vector<std::string>>;
    const Rows students { { "1042", "Ann", "Lee", "3" }, { "1043", "Ben", "Moss", "K" }, { "1044", "Cy", "Ng", "5" } };
    struct Case {
        const char* what;
        std::vector<std::string> first;
        Rows rows;
        bool names;
    };
    const Case cases[] = {
        { "column names", { "Student ID", "First", "Last", "Grade" }, students, true },
        { "a student", { "1041", "Dora", "Fox", "2" }, students, false },
        { "a student with a letter in his ID", { "A1041", "Dora", "Fox", "2" }, students, false },
        { "names above text of many lengths", { "Name", "Town" }, { { "Ann Lee", "Oslo" }, { "Bo", "Rome" } }, false },
        { "one line only", { "Student ID", "First" }, {}, false },
        { "ids of one length", { "Code", "Name" }, { { "AB12", "Ann" }, { "CD34", "Ben" } }, false },
        { "a longer name above ids of one length", { "Student Code", "Name" }, { { "AB12", "Ann" }, { "CD34", "Ben" } }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLikeColumnNames(c.first, c.rows), c.names) << c.what;
}

} // namespace
