// The school databases of the student database window's file tab: the
// schools of the school database folder and the school dialog, the preview
// of an import file and the label list, label templates, the export to a
// chosen file, the backup save, the sitting folder's database and the
// customer info files filled from the database.

#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/ImportPreviewLists.h"
#include "Shared Stuff/School Photography/InfoFileUpdates.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"

#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "support/FileDialogResponder.h"
#include "support/OperatorClicks.h"

#include "base/CList_AC.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using namespace databasetest;

// Default creator for the school files written here. A file with another creator is left out of
// the list of schools, as the first test checks.
constexpr OSType kZARe = MakeOSType("ZARe");

// A line of `columns` fields: the ID, then "<ID>.<n>".
std::string WideLine(const std::string& id, int columns)
{
    // Each field names its record and its column, so one cell is enough to tell what is shown:
    // field 25 of record 1700 is "1700.25".
    std::vector<std::string> fields { id };
    for (int n = 2; n <= columns; ++n)
        fields.push_back(id + "." + std::to_string(n));
    return Line(fields);
}

// Adds to the database window fixture what the file tab needs: school files with type and creator,
// clicks on the front panel, scripted answers to the school dialog, and a stand-alone window that
// makes a sitting count as open. Answers must be set before the click that poses the dialog,
// because the click does not return until the dialog has closed.
class SchoolDatabases : public DatabaseWindow {
protected:
    void TearDown() override
    {
        // Responders capture the fixture and often locals of the test body, so the last one is
        // dropped before any of that goes away. The preview window is deleted while the base
        // fixture is still set up; for tests that never opened it the pointer is null and the
        // delete does nothing.
        SetModalResponder(nullptr);
        delete preview;
        DatabaseWindow::TearDown();
    }

    // A school's file as the window saves it (type 'TEXT', creator 'ZARe').
    void WriteTypedSchool(const std::string& name, const std::string& text, OSType creator = kZARe)
    {
        // The file is written first, since type and creator are set on a file that already exists.
        WriteSchool(name, text);
        SetTypeAndCreator(DbPath(name), MakeOSType("TEXT"), creator);
    }
    static void SetTypeAndCreator(const std::string& path, OSType type, OSType creator)
    {
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(path, &file), noErr);
        FInfo info {};
        info.fdType = type;
        info.fdCreator = creator;
        ASSERT_EQ(FSpSetFInfo(&file, &info), noErr);
    }
    static FInfo InfoOf(const std::string& path)
    {
        // Errors are not reported here: if either call fails, the info stays zeroed and the
        // caller's comparison of type and creator fails instead.
        FSSpec file {};
        PathToFSSpec(path, &file);
        FInfo info {};
        FSpGetFInfo(&file, &info);
        return info;
    }

    void ToFileTab() { window->GetTabView()->SwitchTo(5); }
    // The operator's click on a control of the panel in front, the window shown.
    void Click(const char (&id)[5])
    {
        // The click acts on a control on screen, so the window is shown first. A failed assertion
        // leaves only this helper, and the test body runs on after it.
        window->Show(true, false);
        TView* control = InPanel(Id(id));
        ASSERT_NE(control, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(control, &why)) << id << ": " << why;
    }
    // The school button of the file tab (a load ends on the browse tab).
    void ChooseSchool()
    {
        ToFileTab();
        Press("stdb");
    }
    // A new window without a database (no database saved before).
    void OpenEmpty()
    {
        // The global alias is what leads a new window back to the last database. It is disposed of
        // and set to null before the window is made, so that the window starts empty and the old
        // handle is not used again.
        if (gDatabaseAliasHandle)
            DisposeHandle(gDatabaseAliasHandle);
        gDatabaseAliasHandle = nullptr;
        // The new window is built before reset deletes the old one, so for a moment both exist. A
        // test that must not have that calls window.reset() first.
        window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        ResetSysBeepCount();
    }
    // The school dialog answers: types `name` and presses `button`.
    void AnswerSchoolDialog(std::vector<std::pair<std::string, IDType>> answers)
    {
        // The responder runs long after this function has returned, so the answers are kept in
        // shared storage that lives as long as the responder does.
        auto queue = std::make_shared<std::vector<std::pair<std::string, IDType>>>(std::move(answers));
        dialogsPosed = 0;
        SetModalResponder([this, queue](TWindow* dialog) -> IDType {
            // Counts every posing, including those after the answers have run out. With one answer
            // that is refused, the dialog comes up again and the count ends at 2.
            const std::size_t index = dialogsPosed++;
            // Out of answers, the dialog is cancelled; otherwise a refused name would bring it
            // back without end.
            if (index >= queue->size())
                return Id("canc");
            const auto& [name, button] = (*queue)[index];
            SetPanelText(dialog, Id("name"), CStr255_AC::FromBytes(name));
            return button;
        });
    }
    void OpenPreviewWindow()
    {
        // A window with the identifier 'prev' is what makes the database window act as if a
        // sitting were open. The fixture owns it and deletes it in TearDown.
        preview = new TWindow();
        preview->SetIdentifier(Id("prev"));
    }
    std::string WindowText(IDType id) const
    {
        CStr255_AC text;
        GetPanelText(window.get(), id, text);
        return std::string(text.Bytes());
    }
    TImportListView* PreviewList() const { return dynamic_cast<TImportListView*>(window->FindSubView(Id("impt"))); }
    TLabelListView* LabelList() const { return dynamic_cast<TLabelListView*>(window->FindSubView(Id("labl"))); }
    bool Enabled(IDType id) const { return window->FindSubView(id)->IsViewEnabled(); }

    // Set back to 0 by AnswerSchoolDialog, so it counts the dialogs posed since the latest set of
    // answers.
    std::size_t dialogsPosed { 0 };
    TWindow* preview { nullptr };
};

TEST_F(SchoolDatabases, SchoolsOfTheFolderInTheDialog)
{
    std::vector<std::string> offered;
    bool openShown = true;
    // Records what the dialog offers and then cancels, so the calls below return false without
    // choosing a school. Popup items count from 1.
    const auto lookAtDialog = [&](TWindow* dialog) -> IDType {
        auto* popup = dynamic_cast<TPopup*>(dialog->FindSubView(Id("exis")));
        offered.clear();
        for (short i = 1; popup && i <= popup->GetNumberOfItems(); ++i) {
            CStr255_AC item;
            popup->GetItemText(i, item);
            offered.emplace_back(item.Bytes());
        }
        openShown = dialog->FindSubView(Id("opex"))->IsShown();
        return Id("canc");
    };
    SetModalResponder(lookAtDialog);
    CStr255_AC name;
    bool existing = false;
    EXPECT_FALSE(getCurrentHighSchoolName(name, existing));
    // With no school in the folder the popup shows this one line, and the button that opens an
    // existing school is hidden.
    EXPECT_EQ(offered, std::vector<std::string> { "No Existing Schools" });
    EXPECT_FALSE(openShown);

    // A subfolder, an invisible file and a file of another creator are set beside two real
    // schools; only the last two may be listed.
    std::filesystem::create_directory(DbPath("Sub Folder"));
    WriteTypedSchool(".hidden", "1\r");
    WriteTypedSchool("Other Creator", "1\r", MakeOSType("ttxt"));
    WriteTypedSchool("Lincoln High", TenStudents());
    WriteTypedSchool("Oak Elementary", TenStudents());
    std::unique_ptr<CList_AC> files(getFilesInFolder(gSchoolDbFolderFSSpec));
    ASSERT_EQ(files->GetSize(), 2);
    // The list holds bare pointers, so the file objects are deleted one by one before the list
    // itself goes. Its positions run from 1.
    for (long i = 1; i <= files->GetSize(); ++i)
        delete static_cast<TFile*>(files->At(i));
    for (bool existingOnly : { false, true }) {
        if (existingOnly)
            EXPECT_FALSE(getCurrentHighSchoolNameExistingOnly(name));
        else
            EXPECT_FALSE(getCurrentHighSchoolName(name, existing));
        // The order in which a folder's files are listed is not fixed, so the names are sorted
        // before they are compared.
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, (std::vector<std::string> { "Lincoln High", "Oak Elementary" }));
        EXPECT_TRUE(openShown);
    }
    // Opens without touching the popup, so the school comes from the item already selected. Which
    // of the two that is depends on the folder's order, hence the check only that a name came
    // back.
    SetModalResponder([](TWindow*) -> IDType { return Id("opex"); });
    name = CStr255_AC();
    ASSERT_TRUE(getCurrentHighSchoolNameExistingOnly(name));
    EXPECT_FALSE(name.IsEmpty());
}

// Creating a school while another is open: the name field of the school
// dialog starts empty, so the name the operator types is the new school's
// whole name (not appended to the open school's).
TEST_F(SchoolDatabases, TheNewSchoolsNameIsWhatIsTyped)
{
    WriteTypedSchool("Lincoln Elementary", TenStudents());
    OpenEmpty();
    ToFileTab();
    ASSERT_TRUE(window->MyNewSpecify(CStr255_AC("Lincoln Elementary")));
    ASSERT_EQ(WindowText(Id("dbnm")), "Lincoln Elementary");
    ToFileTab();
    SetModalResponder(nullptr); // the dialog is posed for real
    window->Show(true, false);
    std::string before;
    bool typed = false;
    // Click does not return while the dialog is up, so the typing is scheduled beforehand and runs
    // from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        TWindow* dialog = FindWindowWithIdentifier(Id("schl"));
        if (!dialog || !dialog->IsPosing())
            return;
        // Typed keys go to the widget with the focus, so the window must be active and the name
        // field focused first. On failure the dialog is dismissed, which lets Click return and the
        // test fail instead of hanging.
        if (!QTest::qWaitForWindowActive(dialog->GetSurface()))
            return dialog->Dismiss(Id("fail"));
        auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(Id("name")));
        if (!field || QApplication::focusWidget() != field->GetWidget())
            return dialog->Dismiss(Id("fail"));
        CStr255_AC text;
        field->GetText(text);
        before = text.ToUtf8();
        // The End key drops any selection and moves behind text already there. Leftover text would
        // thus stay and give "Lincoln ElementaryLincoln UTF8" instead of being typed over.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_End);
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QStringLiteral("Lincoln UTF8"));
        typed = true;
        std::string why;
        if (!vorltest::ClickControl(dialog->FindSubView(Id("crnw")), &why))
            dialog->Dismiss(Id("fail"));
    });
    // Queued before the click, because the question about the new school comes up while the click
    // is still being handled.
    alerts.QueueAnswer(1);
    Click("stdb");
    // Shows that the scheduled steps ran as far as the typing; without it an early return would be
    // noticed only through the names below.
    EXPECT_TRUE(typed);
    EXPECT_EQ(before, "");
    EXPECT_EQ(WindowText(Id("dbnm")), "Lincoln UTF8");
    EXPECT_EQ(window->GetDatabaseName().ToUtf8(), "Lincoln UTF8");
}

TEST_F(SchoolDatabases, ChoosingTheSchool)
{
    WriteTypedSchool(kSchool, TenStudents());
    OpenEmpty();
    ToFileTab();

    // Names that are no file of the folder: a message, and the dialog again.
    struct Refused {
        std::string name;
        std::size_t dialogs;
    };
    // An empty name gives the message and ends there, after one dialog. The names with a path in
    // them bring the dialog back, and that second one is cancelled by the responder, so two are
    // counted.
    for (const Refused& c : { Refused { "", 1 }, Refused { "../x", 2 }, Refused { "a/b", 2 }, Refused { "..", 2 } }) {
        const std::size_t messages = alerts.Messages().size();
        AnswerSchoolDialog({ { c.name, Id("crnw") } });
        ChooseSchool();
        EXPECT_EQ(dialogsPosed, c.dialogs) << c.name;
        ASSERT_EQ(alerts.Messages().size(), messages + 1) << c.name;
        if (c.name.empty()) {
            EXPECT_EQ(alerts.Messages().back(), "School name can not be an empty string");
        }
        // A refused name must leave the window as it was, with neither a list nor a name.
        EXPECT_EQ(window->GetDataList(), nullptr);
        EXPECT_TRUE(window->GetDatabaseName().IsEmpty());
    }
    // "../x" would have landed in the parent of the school folder, so that is where a stray file
    // is looked for.
    EXPECT_FALSE(std::filesystem::exists(dbFolder + "/../x"));

    // An existing school is loaded and named in 'dbnm'.
    SetModalResponder([](TWindow* dialog) -> IDType {
        SetPanelPopupItem(dialog, MakeOSType("exis"), 1);
        return MakeOSType("opex");
    });
    ChooseSchool();
    ASSERT_NE(window->GetDataList(), nullptr);
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);
    EXPECT_EQ(WindowText(Id("dbnm")), kSchool);

    // A new school: answered 1 an empty database, answered 2 an import file
    // (none chosen: no database name).
    {
        // Answer 1 to alert 1076 starts the new school with an empty list, which differs from
        // having no list: the pointer is set and the size is 0.
        AnswerSchoolDialog({ { "Oak Elementary", Id("crnw") } });
        alerts.QueueAnswer(1);
        ChooseSchool();
        ASSERT_NE(window->GetDataList(), nullptr);
        EXPECT_EQ(window->GetDataList()->GetSize(), 0);
        EXPECT_EQ(WindowText(Id("dbnm")), "Oak Elementary");
        EXPECT_EQ(alerts.Alerts().back().alertID, 1076);
        EXPECT_EQ(alerts.Alerts().back().params[0], "Oak Elementary");
    }
    {
        vorltest::FileDialogResponder files;
        // Cancelling the import file dialog leaves no school at all: the name is cleared and the
        // list of the school open before is gone too.
        files.AnswerCancel();
        AnswerSchoolDialog({ { "Pine Middle", Id("crnw") } });
        alerts.QueueAnswer(2);
        ChooseSchool();
        EXPECT_EQ(files.Records().size(), 1U);
        EXPECT_TRUE(window->GetDatabaseName().IsEmpty());
        EXPECT_EQ(window->GetDataList(), nullptr);
    }
    // A typed name of an existing school opens it: its students are not
    // replaced by an empty list.
    AnswerSchoolDialog({ { kSchool, Id("crnw") } });
    ChooseSchool();
    ASSERT_NE(window->GetDataList(), nullptr);
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);

    // With a sitting open and a database loaded, alert 1072 answered 1 stops.
    OpenPreviewWindow();
    // This sets the dialog count to 0, so the 0 checked below means that the alert came before the
    // school dialog and kept it from being posed.
    AnswerSchoolDialog({ { "Oak Elementary", Id("crnw") } });
    alerts.QueueAnswer(1);
    ChooseSchool();
    EXPECT_EQ(alerts.Alerts().back().alertID, 1072);
    EXPECT_EQ(dialogsPosed, 0U);
    EXPECT_EQ(window->GetDatabaseName(), CStr255_AC(kSchool));
}

TEST_F(SchoolDatabases, PreviewOfAnImportFile)
{
    Open();
    ToFileTab();
    // Lines of 25 fields, more than the 20 labels there are, and with the IDs out of order, so
    // that both the extra rows and the sorting can be seen.
    std::string text = WideLine("Unique ID List", 25);
    for (const char* id : { "3000", "1700", "2000" })
        text += WideLine(id, 25);
    WriteSchool("wide.txt", text);

    vorltest::FileDialogResponder files;
    files.AnswerPath(DbPath("wide.txt"));
    Click("open");
    TImportListView* list = PreviewList();
    ASSERT_NE(list, nullptr);
    // The preview shows one record at a time, with a row for each of its fields. Cells are
    // addressed by row and then column.
    ASSERT_EQ(list->GetNumberOfRows(), 25);
    // The records are shown in order of their IDs, not in file order: 1700 comes first although
    // 3000 stands before it in the file.
    EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), "1700");
    EXPECT_EQ(list->GetCellText({ 25, 1 }).Bytes(), "1700.25");
    EXPECT_EQ(list->GetCellText({ 26, 1 }).Bytes(), "");
    EXPECT_EQ(WindowText(Id("imfl")), "wide.txt");
    for (IDType id : { Id("load"), Id("recb"), Id("recf") })
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(window->FindSubView(Id("load"))->IsShown());
    TLabelListView* labels = LabelList();
    ASSERT_EQ(labels->GetNumberOfRows(), 25);
    // The label list grows to the 25 fields, but marks and label names stop at row 20; rows 21 to
    // 25 are blank in both columns.
    EXPECT_EQ(labels->GetCellText({ 20, 1 }).Bytes(), "\xC3");
    EXPECT_EQ(labels->GetCellText({ 21, 1 }).Bytes(), "");
    EXPECT_EQ(labels->GetCellText({ 1, 2 }).Bytes(), "Label 1");
    EXPECT_EQ(labels->GetCellText({ 21, 2 }).Bytes(), "");

    // Stepping: every step beeps; at either end the record stays.
    struct Step {
        bool back;
        const char* shown;
        int beeps;
    };
    // A step that moves beeps once, and one that is stopped at an end beeps twice. From 1700 back
    // is stopped; forward goes to 2000, 3000 and the "Unique ID List" line, which sorts behind the
    // digits; one more forward is stopped there.
    for (const Step& s : { Step { true, "1700", 2 }, Step { false, "2000", 1 }, Step { false, "3000", 1 },
                           Step { false, "Unique ID List", 1 }, Step { false, "Unique ID List", 2 },
                           Step { true, "3000", 1 } }) {
        // The count is cleared for each step, so the expected numbers are per click and not
        // running totals.
        ResetSysBeepCount();
        Click(s.back ? "recb" : "recf");
        EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), s.shown) << s.back;
        EXPECT_EQ(SysBeepCount(), s.beeps) << s.back << " " << s.shown;
        EXPECT_EQ(list->GetNumberOfRows(), 25);
    }

    // 'load' merges into the school and clears the preview.
    Click("load");
    // The school had ten students and grows by three, although the preview stepped through four
    // lines.
    EXPECT_EQ(window->GetDataList()->GetSize(), 13);
    EXPECT_EQ(list->GetNumberOfRows(), 0);
    // Without an import file the label list falls back from 25 rows to its own 20.
    EXPECT_EQ(labels->GetNumberOfRows(), 20);
    EXPECT_EQ(WindowText(Id("imfl")), "");
    for (IDType id : { Id("load"), Id("recb"), Id("recf") })
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(window->GetImporter()->GetImportFile(), nullptr);
}

// A spreadsheet's ".csv" list, opened from the Desktop while the saved
// databases use tabs: the import file dialog offers it, and the preview and
// the load read its fields by its commas.
TEST_F(SchoolDatabases, ACsvListIsReadByItsCommas)
{
    // The test means something only if the saved setting is not already a comma, so that is
    // checked first.
    ASSERT_EQ(getMyDatabasePrefs()->delimiter, '\t');
    Open();
    ToFileTab();
    const std::string desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    // The test's desktop folder may not exist yet; creating one that is already there does no
    // harm.
    std::filesystem::create_directories(desktop);
    const std::string text = Line({ "5001", "Ann", "Lee", "Moss" }, ',') + Line({ "5002", "Bo", "Kim", "Nolan" }, ',');
    vorltest::WriteFileBytes(desktop + "/list.csv", std::vector<unsigned char>(text.begin(), text.end()));

    vorltest::FileDialogResponder files;
    files.AnswerPath(desktop + "/list.csv");
    Click("open");
    ASSERT_EQ(files.Records().size(), 1u);
    EXPECT_TRUE(files.Records()[0].offered.contains(QStringLiteral("list.csv"))) << files.Records()[0].offered.join(", ").toStdString();
    TImportListView* list = PreviewList();
    ASSERT_NE(list, nullptr);
    // Split at tabs, the whole line would have been a single field, and row 1 would show
    // "5001,Ann,Lee,Moss".
    EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), "5001");
    EXPECT_EQ(list->GetCellText({ 2, 1 }).Bytes(), "Ann");
    EXPECT_EQ(list->GetCellText({ 4, 1 }).Bytes(), "Moss");

    Click("load");
    ASSERT_NE(Record("5002"), nullptr);
    // Fields count from 1 and the ID is field 1, so "Bo" is field 2 and "Nolan" field 4.
    EXPECT_EQ(std::string(Record("5002")->FieldBytes(2)), "Bo");
    EXPECT_EQ(std::string(Record("5002")->FieldBytes(4)), "Nolan");
    // The saved databases keep their own delimiter.
    EXPECT_EQ(getMyDatabasePrefs()->delimiter, '\t');
}

// The operator opens a list with a name the Mac character set lacks, a line
// in Windows-1252 and a line missing a column. The preview reads the 8-bit
// line in the character set chosen in its popup; loading first shows every
// altered name and the short line: Cancel keeps nothing (the file stays to
// be loaded), Import keeps every line.
TEST_F(SchoolDatabases, ImportIsCheckedBeforeItIsKept)
{
    Open();
    ToFileTab();
    // The first name begins with a letter in UTF-8 that Mac Roman has no code for, the second line
    // has single bytes above 7F, and the third stops after three fields where the others have
    // four.
    WriteSchool("list.txt", Line({ "5001", "\u0141ukasz", "Nowak", "Miles" }) + Line({ "5002", "Anne", "M\xE9zi\xE8res", "Moss" })
                                + Line({ "5003", "Ivan", "Lee" }));
    const auto click = [&](const char (&id)[5]) { Click(id); };
    // Setting a combo box's index from code does not emit activated, which only a user's choice
    // does, so the signal is sent by hand. Items count from 1 and the combo's indexes from 0: item
    // 3 is index 2.
    const auto chooseCharacters = [&](int item) {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id("chrs")));
        ASSERT_NE(popup, nullptr);
        auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 3);
        combo->setCurrentIndex(item - 1);
        emit combo->activated(item - 1);
    };
    vorltest::FileDialogResponder files;
    files.AnswerPath(DbPath("list.txt"));
    click("open");
    TImportListView* list = PreviewList();
    ASSERT_NE(list, nullptr);
    // Moves on to record 5002, the one with the 8-bit bytes, since the choice of character set
    // changes nothing visible in plain ASCII text.
    click("recf");
    EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), "5002");
    chooseCharacters(2);
    // Taken as Mac Roman, the bytes already are in the character set the database uses and pass
    // unchanged.
    EXPECT_EQ(list->GetCellText({ 3, 1 }).Bytes(), "M\xE9zi\xE8res"); // read as MacRoman
    chooseCharacters(3);
    EXPECT_EQ(list->GetCellText({ 1, 1 }).Bytes(), "5002");
    // Taken as Windows-1252, the accented letters are converted: E9 becomes 8E and E8 becomes 8F,
    // the Mac Roman codes of the same letters.
    EXPECT_EQ(list->GetCellText({ 3, 1 }).Bytes(), "M\x8Ezi\x8Fres"); // Mézières

    std::vector<std::string> checked;
    IDType answer = Id("canc");
    // Presses the dialog's real button instead of returning an answer, so the button's own
    // handling decides the outcome. The answer is captured by reference, so changing the variable
    // changes what the next posing presses.
    SetModalResponder([&](TWindow* posed) -> IDType {
        auto* changes = dynamic_cast<TImportChangesView*>(posed->FindSubView(Id("chng")));
        if (changes)
            checked = changes->GetLines();
        auto* control = dynamic_cast<TNativeControl*>(posed->FindSubView(answer));
        if (auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr)
            button->click();
        return kNoIdentifier;
    });
    click("load");
    // The cancelled load leaves the ten students of the school as they were.
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);
    const auto holds = [&](const std::string& text) {
        return std::find(checked.begin(), checked.end(), text) != checked.end();
    };
    // Lines and fields are both counted from 1, and a changed name is listed with its old and its
    // new spelling.
    EXPECT_TRUE(holds("line 1, field 2: \u0141ukasz \u2192 Lukasz")) << ::testing::PrintToString(checked);
    EXPECT_TRUE(holds("line 3: 3 fields")) << ::testing::PrintToString(checked);

    checked.clear();
    answer = Id("ok  ");
    // The second load works without opening the file again, which shows that cancelling kept it
    // ready.
    click("load");
    SetModalResponder(nullptr);
    EXPECT_FALSE(checked.empty());
    // All three lines are added to the ten, the short one included.
    EXPECT_EQ(window->GetDataList()->GetSize(), 13);
    ASSERT_NE(Record("5001"), nullptr);
    EXPECT_EQ(Record("5001")->FieldBytes(2), "Lukasz");
    ASSERT_NE(Record("5002"), nullptr);
    // The character set chosen for the preview also applies to what is stored.
    EXPECT_EQ(Record("5002")->FieldBytes(3), "M\x8Ezi\x8Fres");
    ASSERT_NE(Record("5003"), nullptr);
}

TEST_F(SchoolDatabases, LabelTemplates)
{
    Open();
    ToFileTab();
    // Only the first panel is filled, so the saved labels must have been taken from there.
    for (short n = 1; n <= 20; ++n)
        SetPanelText(window->FindSubView(Id("pan1")), LabelID(n), CStr255_AC::FromBytes("Field " + std::to_string(n)));
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, dbFolder, QStringLiteral("Lincoln Labels"));
        Press("svlb");
        ASSERT_EQ(files.Records().size(), 1U);
        EXPECT_EQ(files.Records()[0].startName, QStringLiteral("Label Template File"));
    }
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(DbPath("Lincoln Labels"));
    // 20 labels of 256 bytes each make 5120.
    ASSERT_EQ(bytes.size(), 5120U);
    for (int n = 1; n <= 20; ++n) {
        const std::string label = "Field " + std::to_string(n);
        // Label n starts at byte 256 * (n - 1) with its length, followed by the text. Label 7
        // starts at byte 1536 with a 7, and "Field 7" follows it.
        const std::size_t at = static_cast<std::size_t>(256 * (n - 1));
        EXPECT_EQ(bytes[at], label.size());
        EXPECT_EQ(std::string(bytes.begin() + long(at) + 1, bytes.begin() + long(at + 1 + label.size())), label);
    }
    const FInfo info = InfoOf(DbPath("Lincoln Labels"));
    const OSType type = info.fdType;
    const OSType creator = info.fdCreator;
    EXPECT_EQ(type, MakeOSType("qvil"));
    EXPECT_EQ(creator, kZARe);

    // Loaded with the prompt: the four panels and the label list take the
    // labels, and the chosen file becomes the folder's template.
    for (short n = 1; n <= 20; ++n)
        SetPanelText(window->FindSubView(Id("pan1")), LabelID(n), CStr255_AC("x"));
    {
        vorltest::FileDialogResponder files;
        files.AnswerPath(DbPath("Lincoln Labels"));
        Press("ldlb");
    }
    for (IDType panel : { Id("pan1"), Id("pan2"), Id("pan3"), Id("pan4") })
        for (short n = 1; n <= 20; ++n) {
            CStr255_AC label;
            GetPanelText(window->FindSubView(panel), LabelID(n), label);
            EXPECT_EQ(std::string(label.Bytes()), "Field " + std::to_string(n)) << panel;
        }
    EXPECT_EQ(LabelList()->GetLabel(7).Bytes(), "Field 7");
    // The chosen file is copied under the folder's fixed template name, which is the one a load
    // without the prompt reads.
    EXPECT_EQ(vorltest::ReadFileBytes(DbPath("Label Template File")), bytes);

    // A short template loads its whole records; the other labels stay.
    std::vector<unsigned char> shortBytes(bytes.begin(), bytes.begin() + 3000);
    for (int n = 1; n <= 11; ++n)
        shortBytes[static_cast<std::size_t>(256 * (n - 1) + 1)] = 'S';
    vorltest::WriteFileBytes(DbPath("Label Template File"), shortBytes);
    ASSERT_TRUE(loadLabelsFromTemplate(window.get(), false));
    for (short n = 1; n <= 20; ++n) {
        CStr255_AC label;
        GetPanelText(window->FindSubView(Id("pan3")), LabelID(n), label);
        // Label 12 is only partly in the file, so it and those after it keep the "Field" text of
        // the previous load.
        EXPECT_EQ(std::string(label.Bytes()), (n <= 11 ? "Sield " : "Field ") + std::to_string(n));
    }
    // A failed save keeps the old template.
    std::filesystem::remove(DbPath("Label Template File"));
    // A folder under the template's name makes the save fail for certain. It must still be there
    // afterwards, as whatever holds the name is not to be removed by a save that fails.
    std::filesystem::create_directory(DbPath("Label Template File"));
    EXPECT_FALSE(saveLabelsAsTemplate(window.get(), false));
    EXPECT_TRUE(std::filesystem::is_directory(DbPath("Label Template File")));
}

TEST_F(SchoolDatabases, ExportToAChosenFileAndBackup)
{
    Open();
    ToFileTab();
    // Kept to show that an export does not make the exported copy the window's current database.
    const Handle aliasBefore = gDatabaseAliasHandle;
    const std::string export1 = filetest::Scratch("export");
    {
        vorltest::FileDialogResponder files;
        files.AnswerCancel();
        Press("xprt");
        ASSERT_EQ(files.Records().size(), 1U);
        EXPECT_EQ(files.Records()[0].title, QStringLiteral("Export Data\u2026"));
        EXPECT_EQ(files.Records()[0].startName, QString::fromUtf8(kSchool));
    }
    EXPECT_TRUE(std::filesystem::is_empty(export1));
    {
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, export1, QStringLiteral("copy.txt"));
        Press("xprt");
    }
    // The export is byte for byte what the school's own file holds.
    EXPECT_EQ(vorltest::ReadFileBytes(export1 + "/copy.txt"), vorltest::ReadFileBytes(DbPath(kSchool)));
    EXPECT_EQ(gDatabaseAliasHandle, aliasBefore);

    // Backup saves only a changed list, and clears the flag.
    const auto stamp = [&] { return std::filesystem::last_write_time(DbPath(kSchool)); };
    // The file is dated back an hour, so that a rewrite shows even where the file system keeps
    // coarse times. The time is then read again, because it may have been rounded when it was set.
    std::filesystem::last_write_time(DbPath(kSchool), stamp() - std::chrono::hours(1));
    const auto before = stamp();
    // The list has not been changed, so this backup must not touch the file.
    window->Backup();
    EXPECT_EQ(stamp(), before);
    window->GetTabView()->SwitchTo(1);
    // Answer 4 to the question posed by the delete button goes ahead with the deletion, as the
    // nine records at the end show.
    alerts.QueueAnswer(4);
    Press("delr");
    ASSERT_TRUE(window->IsModified());
    window->Backup();
    EXPECT_FALSE(window->IsModified());
    EXPECT_NE(stamp(), before);
    const schooltest::ReadList back = ReadSchool();
    ASSERT_TRUE(back.list);
    EXPECT_EQ(back.list->GetSize(), 9);
}

TEST_F(SchoolDatabases, SittingFolderFindsItsDatabase)
{
    // A name no other folder of the volume holds: a lost target is looked
    // for on its volume by name.
    const std::string school = "School " + std::filesystem::path(dbFolder).parent_path().filename().string();
    const CStr255_AC schoolName = CStr255_AC::FromBytes(school);
    // With an image in the list the images' folder counts as the sitting folder, and loading a
    // school leaves a "Database File Alias" there, which the later searches start from.
    handler.AddFileToList(Image("1200_0001.jpg"));
    const auto load = [&] {
        window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        ASSERT_TRUE(window->MyNewSpecify(schoolName));
    };
    WriteTypedSchool(school, TenStudents());
    load();
    ASSERT_TRUE(filetest::Exists(PathOf("Database File Alias")));
    const std::string moved = filetest::Scratch("moved");
    // The text is kept in memory because the cases below remove the files it could be read from.
    const std::string schoolText = SchoolText(school);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool loads;
    };
    // The cases run in this order and build on each other. The first moves the school away, and
    // loading it there saves it in the school folder again. The second removes the moved copy,
    // leaving only the file in the school folder. The third removes that one too, so nothing is
    // left to find.
    const std::vector<Case> cases {
        { "moved", [&] { std::filesystem::rename(DbPath(school), moved + "/" + school); }, true },
        { "in the school folder",
          [&] {
              std::filesystem::remove(moved + "/" + school);
              WriteTypedSchool(school, schoolText);
          },
          true },
        { "gone", [&] { std::filesystem::remove(DbPath(school)); }, false },
    };
    for (const Case& c : cases) {
        // The window of the previous case is closed before OpenEmpty clears the alias, so it
        // cannot be what supplies a list.
        window.reset();
        OpenEmpty();
        ASSERT_EQ(window->GetDataList(), nullptr) << c.what;
        // Files are rearranged only after the window is open and known to be empty, so a list
        // found later comes from the call below.
        c.arrange();
        const std::size_t messages = alerts.Messages().size();
        window->OpenDatabaseForThisSittingFolder();
        if (c.loads) {
            ASSERT_NE(window->GetDataList(), nullptr) << c.what;
            EXPECT_EQ(window->GetDataList()->GetSize(), 10) << c.what;
            EXPECT_EQ(window->GetDatabaseName(), schoolName) << c.what;
            EXPECT_EQ(alerts.Messages().size(), messages) << c.what;
            // Loaded, it is saved in the school database folder again.
            EXPECT_TRUE(filetest::Exists(DbPath(school))) << c.what;
        } else {
            EXPECT_EQ(window->GetDataList(), nullptr) << c.what;
            ASSERT_EQ(alerts.Messages().size(), messages + 1) << c.what;
            EXPECT_EQ(alerts.Messages().back(), "Original Database File could not be found!");
        }
    }

    // The database already loaded: nothing happens.
    WriteTypedSchool(school, schoolText);
    load();
    const TDataList* list = window->GetDataList();
    window->OpenDatabaseForThisSittingFolder();
    // The same pointer, and not just an equal list, shows that nothing was loaded again.
    EXPECT_EQ(window->GetDataList(), list);
}

TEST_F(SchoolDatabases, InfoFilesFollowTheDatabase)
{
    // This name has 68 characters, more than the 63 an info file keeps, so the cut in databaseName
    // can be checked.
    const std::string longName = "The Lincoln High School of the Arts and Sciences and Technology Dept";
    // A record whose ID is a path: taken as a file name, it would lead to "x.info" in the folder
    // above the sitting.
    std::string text = Student("../x", "Bad", "Id", "Moss");
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) {
        ids.push_back(std::to_string(5000 + i));
        text += Student(ids.back(), "First" + std::to_string(i), "Last", "Moss");
    }
    WriteTypedSchool(longName, text);
    window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    ASSERT_TRUE(window->MyNewSpecify(CStr255_AC(longName.c_str())));
    // The hundred numbered students and the one with the path as its ID.
    ASSERT_EQ(window->GetDataList()->GetSize(), 101);

    OpenPreviewWindow();
    const auto makeInfo = [&](const std::string& id) {
        FSSpec file = Spec(id + ".info");
        tCustOrder record {};
        ASSERT_EQ(writeCustomerInfo(file, &record), noErr);
    };
    // Only every tenth student gets an info file, from 5000 to 5090, so it can be seen whether
    // files are made for the rest.
    for (int i = 0; i < 100; i += 10)
        makeInfo(ids[static_cast<std::size_t>(i)]);
    const auto infoFiles = [&] {
        std::vector<std::string> names;
        // Names beginning with "._" are companion files that may hold a file's Mac metadata and
        // are not info files. The names are sorted because a directory is listed in no fixed
        // order.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".info" && !entry.path().filename().string().starts_with("._"))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = infoFiles();
    ASSERT_EQ(before.size(), 10U);
    // Reads with the call that does not create, so that the check itself cannot make a missing
    // file appear.
    const auto readInfo = [&](const std::string& id) {
        FSSpec file = Spec(id + ".info");
        auto record = std::make_unique<tCustOrder>();
        EXPECT_EQ(readCustomerInfoDoNotCreate(file, record.get()), noErr);
        return record;
    };

    // Answered 2: nothing changes.
    window->GetTabView()->SwitchTo(1);
    alerts.QueueAnswer(2);
    Press("sync");
    EXPECT_EQ(alerts.Alerts().back().alertID, 1073);
    EXPECT_EQ(alerts.Alerts().back().params[0], std::filesystem::path(folder).filename().string());
    EXPECT_EQ(alerts.Alerts().back().params[1], longName);
    EXPECT_EQ(readInfo(ids[0])->fromDatabase, 0);

    alerts.QueueAnswer(1);
    Press("sync");
    // The same ten names as before: existing files are filled, and none is made for the other 90
    // students.
    EXPECT_EQ(infoFiles(), before);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder).parent_path() / "x.info"));
    for (int i = 0; i < 100; i += 10) {
        const auto record = readInfo(ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(record->fromDatabase, 1);
        // The array counts from 0 and the fields from 1, so field 1, the ID, is at index 0 and
        // field 20, here "5000-20", at index 19.
        EXPECT_EQ(CStr255_AC(record->databaseFields[0]).Bytes(), ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(CStr255_AC(record->databaseFields[1]).Bytes(), "First" + std::to_string(i));
        EXPECT_EQ(CStr255_AC(record->databaseFields[19]).Bytes(), ids[static_cast<std::size_t>(i)] + "-20");
        EXPECT_EQ(std::string(CStr255_AC(record->databaseName).Bytes()), longName.substr(0, 63));
    }

    // Saving an edited record in a sitting updates that student's info file.
    window->GetTabView()->SwitchTo(1);
    // Steps through the records until 5010 is shown, one of those with an info file. The limit is
    // the number of records, so the loop ends even if the ID never comes up.
    for (int i = 0; i < 101 && Shown() != ids[10]; ++i)
        Press("next");
    ASSERT_EQ(Shown(), ids[10]);
    Press("edit");
    // Field 2 is the first name, which the info file keeps at index 1.
    Type(2, "Renamed");
    alerts.QueueAnswer(2);
    Press("save");
    EXPECT_EQ(CStr255_AC(readInfo(ids[10])->databaseFields[1]).Bytes(), "Renamed");
}

TEST_F(SchoolDatabases, InfoFileFolderOutsideASitting)
{
    // The sitting directory holds the sitting folders; "Log" folders and
    // invisible ones are no choice.
    const std::string directory = filetest::Scratch("sittings");
    for (const char* sub : { "Grade 1", "Grade 2", "Log 12-11-2026", ".hidden" })
        std::filesystem::create_directory(directory + "/" + sub);
    tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    // The preferences are shared with other tests. The destructor puts them back on every way out,
    // also when an assertion ends the test early.
    struct Restore {
        tSittingDirectoryStruct* prefs;
        tSittingDirectoryStruct saved;
        ~Restore() { *prefs = saved; }
    } restore { prefs, *prefs };
    const FSSpec directorySpec = filetest::FolderSpec(directory);
    // The folder's spec carries the folder's own ID in parID, so that is the ID stored as the
    // directory.
    prefs->mainVRefNum = directorySpec.vRefNum;
    prefs->mainDirID = directorySpec.parID;

    std::vector<std::string> offered;
    const auto choose = [&](IDType button) {
        // The list is captured by reference and the button by value: the responder runs after
        // choose has returned, when the parameter no longer exists.
        SetModalResponder([&offered, button](TWindow* dialog) -> IDType {
            auto* popup = dynamic_cast<TPopup*>(dialog->FindSubView(Id("fldr")));
            offered.clear();
            for (short i = 1; popup && i <= popup->GetNumberOfItems(); ++i) {
                CStr255_AC item;
                popup->GetItemText(i, item);
                offered.emplace_back(item.Bytes());
            }
            SetPanelPopupItem(dialog, Id("fldr"), 2);
            return button;
        });
    };
    FSSpec chosen {};
    choose(Id("canc"));
    // Cancelling gives 0 for the folder, while the dialog has still been filled and can be
    // checked.
    EXPECT_EQ(getInfoFileDirectory(chosen), 0);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string> { "Grade 1", "Grade 2" }));

    // Synchronising outside a sitting writes into the folder picked.
    Open();
    const std::string grade = directory + "/" + offered[1];
    FSSpec info = filetest::ItemSpec(grade, "1200.info");
    tCustOrder record {};
    ASSERT_EQ(writeCustomerInfo(info, &record), noErr);
    choose(Id("ok  "));
    window->GetTabView()->SwitchTo(1);
    alerts.QueueAnswer(1);
    Press("sync");
    // The list was filled again in popup order by the second dialog, so index 1 is item 2, the
    // folder that was picked.
    EXPECT_EQ(alerts.Alerts().back().params[0], offered[1]);
    auto back = std::make_unique<tCustOrder>();
    ASSERT_EQ(readCustomerInfoDoNotCreate(info, back.get()), noErr);
    EXPECT_EQ(back->fromDatabase, 1);
    // The first name of student 1200, so the record was matched by the name of its info file.
    EXPECT_EQ(CStr255_AC(back->databaseFields[1]).Bytes(), "Di");
}

TEST_F(SchoolDatabases, InfoFileIDs)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // With ".info" added, 58 characters make 63, the longest name an FSSpec holds, and 59 make 64.
    // Empty IDs and those with a slash, a colon or just ".." are refused because they would name
    // no file or one in another folder.
    for (const Case& c : { Case { "1234", true }, Case { std::string(58, '7'), true }, Case { std::string(59, '7'), false },
                           Case { "", false }, Case { "../x", false }, Case { "a/b", false }, Case { "..", false },
                           Case { "a:b", false } })
        EXPECT_EQ(IsInfoFileID(c.id), c.valid) << c.id;
}

TEST_F(SchoolDatabases, FileTabSurface)
{
    Open();
    ToFileTab();
    // Records of 25 fields fill the preview beyond the 20 labels, so the picture shows the lists
    // with their extra rows.
    WriteSchool("wide.txt", WideLine("1000", 25) + WideLine("2000", 25));
    vorltest::FileDialogResponder files;
    files.AnswerPath(DbPath("wide.txt"));
    Press("open");
    window->Show(true, true);
    // Pending drawing is done before the grab, so the picture shows the loaded lists.
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    EXPECT_GT(image.width(), 600);
    // The picture is kept only when this variable names a folder; otherwise the test just checks
    // that the window could be drawn at its width.
    if (const char* shots = std::getenv("VORL_SCREENSHOT_DIR"))
        image.save(QString::fromUtf8(shots) + "/student-database-file-tab.png");
}

} // namespace
