// The lookups of a student by ID in the database window's list, the
// interactive lookup at a sitting's start and the database confirmation.

#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"

#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"

#include "framework/Window.h"
#include "prefs/PanelControls.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace databasetest;

// A Str255 keeps its length in byte 0 and its characters from byte 1 on, so the text is built from
// both and needs no closing null; a length of 0 gives an empty string.
std::string FieldText(const Str255& field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

// Three students whose IDs stand in byte order as 1200, 1300, AB12. The arguments after the ID are
// fields 2, 3 and 4, so field 2 of 1200 is "Ann" unless a test passes another name.
std::string Students(const std::string& first = "Ann", const std::string& second = "Bob")
{
    return Student("1200", first, "Lee", "Adams") + Student("1300", second, "Kim", "Baker")
        + Student("AB12", "Jo", "Young", "Clark");
}

class DatabaseLookups : public DatabaseWindow {
protected:
    // The responder set by Answer captures this fixture, so it is taken away before the fixture
    // goes. The exact match setting lives in preferences shared by the tests and would otherwise
    // carry over into the next one.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        getMyDatabasePrefs()->useExactMatch = 0;
        DatabaseWindow::TearDown();
    }

    void OpenStudents() { Open(Students()); }

    // A school's file as the window saves it, so the school dialog offers it.
    void WriteTypedSchool(const std::string& name, const std::string& text)
    {
        WriteSchool(name, text);
        FSSpec file {};
        // A failed ASSERT in a helper returns from the helper only, so the calling test would go
        // on with a file that has no type or creator.
        ASSERT_EQ(PathToFSSpec(DbPath(name), &file), noErr);
        FInfo info {};
        info.fdType = MakeOSType("TEXT");
        info.fdCreator = MakeOSType("ZARe");
        ASSERT_EQ(FSpSetFInfo(&file, &info), noErr);
    }

    // Answers the posed windows in turn; the last answer stays.
    void Answer(std::vector<std::function<IDType(TWindow*)>> answers)
    {
        // The count of posed windows selects the answer, so clearing it makes each call of Answer
        // start again at its first answer.
        posed.clear();
        auto queue = std::make_shared<std::vector<std::function<IDType(TWindow*)>>>(std::move(answers));
        SetModalResponder([this, queue](TWindow* window) -> IDType {
            // With two answers, the windows get index 0, 1, 1 and so on. The list must hold at
            // least one answer, because size() - 1 of an empty one wraps to a huge number.
            const std::size_t index = std::min(posed.size(), queue->size() - 1);
            // Recorded before the answer runs: an answer that itself causes another modal window,
            // such as a click on 'chdb', then leaves the next answer to that inner window.
            posed.push_back(window->GetIdentifier());
            return (*queue)[index](window);
        });
    }
    // The array reference accepts exactly four characters and the closing null, so an identifier
    // of another length does not compile.
    static std::function<IDType(TWindow*)> Press(const char (&id)[5])
    {
        const IDType pressed = Id(id);
        return [pressed](TWindow*) { return pressed; };
    }
    std::string BrowseID() const
    {
        CStr255_AC text;
        // A view that is not an edit text leaves the string empty, so a comparison with an ID
        // fails instead of the cast's null being used.
        if (auto* edit = dynamic_cast<TEditText*>(window->FindSubView(Id("pan1"))->FindSubView(FieldID(1))))
            edit->GetText(text);
        return std::string(text.Bytes());
    }

    // Identifiers of the windows posed since the last Answer, in the order of posing. The
    // responder also uses its size as the index of the next answer.
    std::vector<IDType> posed;
};

TEST_F(DatabaseLookups, FileNamesMatchWholeIDsOnly)
{
    OpenStudents();
    struct Case {
        const char* fileName;
        const char* field2; // null: not found
    };
    // The ID is the part before the underscore. "120" is only the start of 1200 and "125" falls
    // between 1200 and 1300, so both catch a lookup that takes a prefix or the nearest record;
    // "ab12" shows that case does not matter.
    const Case cases[] {
        { "1200_0001.jpg", "Ann" },
        { "120_0001.jpg", nullptr },
        { "125_0001.jpg", nullptr },
        { "ab12_0001.jpg", "Jo" },
        { "9999_0001.jpg", nullptr },
        { "_0001.jpg", nullptr },
    };
    // The expected results do not depend on the exact match setting: each case has to come out the
    // same with 0 and with 1.
    for (int exact : { 0, 1 }) {
        getMyDatabasePrefs()->useExactMatch = exact;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fileName) + (exact ? " exact" : ""));
            CStr255_AC out("unchanged");
            // The result is true for a missing student as well; it tells only that there was a
            // list to search. Whether the student was found shows in the output, which keeps its
            // old text otherwise.
            EXPECT_TRUE(findInDatabaseAndReturnString(CStr255_AC(c.fileName), 2, out));
            EXPECT_EQ(std::string(out.Bytes()), c.field2 ? c.field2 : "unchanged");

            tRecordStruct record {};
            // A byte pattern instead of zeros makes a write visible: after a failed lookup the
            // first length byte must still be 0x5A, so the record was not even cleared.
            std::memset(&record, 0x5A, sizeof record);
            const bool found = findStringAndReturnRecordNew(&record, CStr255_AC(c.fileName));
            EXPECT_EQ(found, c.field2 != nullptr);
            if (found) {
                // Field n stands at n - 1.
                EXPECT_EQ(FieldText(record.field[1]), c.field2);
                EXPECT_EQ(FieldText(record.field[0]), c.field2 == std::string("Jo") ? "AB12" : "1200");
                // Index 20 is field 21, the first one beyond the 20 fields on the panels, so the
                // lookup has to hand over unseen fields too.
                EXPECT_EQ(FieldText(record.field[20]), "hidden-" + FieldText(record.field[0]));
            } else {
                EXPECT_EQ(record.field[0][0], 0x5A);
            }
        }
    }
    // Fields outside 1 to 41 leave the output as it is.
    for (short n : { 0, 42 }) {
        CStr255_AC out("unchanged");
        EXPECT_TRUE(findInDatabaseAndReturnString(CStr255_AC("1200_0001.jpg"), n, out));
        EXPECT_EQ(std::string(out.Bytes()), "unchanged");
    }
}

TEST_F(DatabaseLookups, LookupsFollowTheListNotItsOrder)
{
    OpenStudents();
    TDataList* list = window->GetDataList();
    list->SetSortField(4);
    list->Sort();
    list->SetSortField(2);
    list->Sort(); // Ann, Bob, Jo: 1200 is no longer found by a scan in ID order
    CStr255_AC out;
    ASSERT_TRUE(findInDatabaseAndReturnString(CStr255_AC("1200_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "Ann");
    ASSERT_TRUE(findInDatabaseAndReturnString(CStr255_AC("1300_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "Bob");

    // A record added, replaced or removed is seen by the next lookup.
    auto* added = new TRecordObject;
    added->Set(1, CStr255_AC("125"));
    added->Set(2, CStr255_AC("Cy"));
    list->Insert(added);
    ASSERT_TRUE(findInDatabaseAndReturnString(CStr255_AC("125_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "Cy");
    // The list decides where an inserted record goes, so its place is found by comparing pointers.
    // Positions count from 1, which leaves 0 to mean that it is not there.
    const long at = [&] {
        for (long i = 1; i <= list->GetSize(); ++i)
            if (list->At(i) == added)
                return i;
        return 0L;
    }();
    // AtDelete takes the pointer out of the list and leaves the record itself alone, so the test
    // deletes it afterwards; in the other order the list would hold a dangling pointer for a
    // moment.
    list->AtDelete(at);
    delete added;
    // The output still holds "Cy" from the lookup before. A fresh text tells a lookup that finds
    // nothing from one that still answers with the removed record.
    out = CStr255_AC("gone");
    ASSERT_TRUE(findInDatabaseAndReturnString(CStr255_AC("125_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "gone");
}

// Two IDs that differ only in case may stand in one list. A name spelled exactly like one of them
// gets that one; a spelling that fits neither, such as "Ab12", gets the first of the two in the
// list.
TEST_F(DatabaseLookups, CaseOnlyTwinsPreferTheSpelling)
{
    OpenStudents();
    auto* lower = new TRecordObject;
    lower->Set(1, CStr255_AC("ab12"));
    lower->Set(2, CStr255_AC("Lower"));
    window->GetDataList()->Insert(lower);
    tRecordStruct record {};
    ASSERT_TRUE(findStringAndReturnRecordNew(&record, CStr255_AC("ab12_0001.jpg")));
    EXPECT_EQ(FieldText(record.field[1]), "Lower");
    ASSERT_TRUE(findStringAndReturnRecordNew(&record, CStr255_AC("AB12_0001.jpg")));
    EXPECT_EQ(FieldText(record.field[1]), "Jo");
    ASSERT_TRUE(findStringAndReturnRecordNew(&record, CStr255_AC("Ab12_0001.jpg")));
    EXPECT_EQ(FieldText(record.field[1]), "Jo"); // byte order: "AB12" before "ab12"
}

TEST_F(DatabaseLookups, WithoutTheWindowNothingIsFound)
{
    // With this image in the sitting, the lookup by image number below fails for want of the
    // window and not for want of an image.
    handler.AddFileToList(Image("1200_0001.jpg"));
    CStr255_AC out("unchanged");
    EXPECT_FALSE(findInDatabaseAndReturnString(CStr255_AC("1200_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "unchanged");
    tRecordStruct record {};
    record.field[1][0] = 7;
    EXPECT_FALSE(findStringAndReturnRecordNew(&record, CStr255_AC("1200_0001.jpg")));
    EXPECT_FALSE(FindStringAndReturnRecord(&record, 1));
    EXPECT_EQ(record.field[1][0], 7);
    // This lookup differs from the ones before it: the shared block is emptied even when false is
    // returned, so the length of 1 set here has to be 0 afterwards.
    myDbTempStruct.field[3][0] = 1;
    EXPECT_FALSE(findStringAndCopyToDatabaseStructure(CStr255_AC("1200_0001.jpg")));
    EXPECT_EQ(myDbTempStruct.field[3][0], 0);
    CStr255_AC id("125");
    CStr255_AC name("kept");
    // -1 stands for no database window, distinct from the -99 and -100 of the dialogs. Both
    // strings are in and out parameters and must keep their texts.
    EXPECT_EQ(FindStringAndOpenDbWindow(id, name), -1);
    EXPECT_EQ(std::string(id.Bytes()), "125");
    EXPECT_EQ(std::string(name.Bytes()), "kept");
}

TEST_F(DatabaseLookups, RecordOfAnImageOfTheSitting)
{
    handler.AddFileToList(Image("1200_0001.jpg"));
    handler.AddFileToList(Image("125_0001.jpg"));
    OpenStudents();
    tRecordStruct record {};
    ASSERT_TRUE(FindStringAndReturnRecord(&record, 1));
    EXPECT_EQ(FieldText(record.field[1]), "Ann");
    // Image numbers count from 1. Number 2 is an image whose ID 125 has no student, while 0, 3 and
    // -1 name no image of the two; all four give false and leave the record untouched.
    for (short n : { 2, 0, 3, -1 }) {
        record.field[1][0] = 9;
        EXPECT_FALSE(FindStringAndReturnRecord(&record, n)) << n;
        EXPECT_EQ(record.field[1][0], 9) << n;
    }
}

TEST_F(DatabaseLookups, TheDropViewBlock)
{
    OpenStudents();
    // Filling the block with ones gives each field a length of 1, so a field that the lookup
    // forgets to clear shows up in the loop.
    std::memset(&myDbTempStruct, 1, sizeof myDbTempStruct);
    EXPECT_FALSE(findStringAndCopyToDatabaseStructure(CStr255_AC("125_0001.jpg")));
    for (const auto& entry : myDbTempStruct.field)
        EXPECT_EQ(entry[0], 0);
    std::memset(&myDbTempStruct, 1, sizeof myDbTempStruct);
    ASSERT_TRUE(findStringAndCopyToDatabaseStructure(CStr255_AC("1200_0001.jpg")));
    // In this block field n stands at index n and index 0 stays empty, unlike tRecordStruct, where
    // field n stands at n - 1.
    EXPECT_EQ(myDbTempStruct.field[0][0], 0);
    EXPECT_EQ(FieldText(myDbTempStruct.field[1]), "1200");
    EXPECT_EQ(FieldText(myDbTempStruct.field[2]), "Ann");
    EXPECT_EQ(FieldText(myDbTempStruct.field[20]), "1200-20");
    // Only fields 1 to 20 are copied. The student's field 21 is not empty, so a copy of one field
    // too many would show at n = 21.
    for (int n = 21; n <= 40; ++n)
        EXPECT_EQ(myDbTempStruct.field[n][0], 0) << n;
}

TEST_F(DatabaseLookups, ConfirmingAFoundStudent)
{
    OpenStudents();
    setPredefinedString(1, CStr255_AC("old"));
    bool shownOnBrowse = false;
    // The panel and the browsed ID are read inside the answer, while the window is posed, because
    // it is hidden again by the time the call returns.
    Answer({ [&](TWindow*) {
        shownOnBrowse = Panel() == "pan1" && BrowseID() == "AB12";
        return Id("ok  ");
    } });
    CStr255_AC id("ab12");
    CStr255_AC name;
    EXPECT_EQ(FindStringAndOpenDbWindow(id, name), 0);
    EXPECT_EQ(posed, std::vector<IDType> { Id("ipwd") }); // no not-found dialog
    EXPECT_TRUE(shownOnBrowse);
    // The caller's "ab12" is replaced by the ID as the record spells it.
    EXPECT_EQ(std::string(id.Bytes()), "AB12");
    EXPECT_EQ(std::string(name.Bytes()), kSchool);
    EXPECT_EQ(getPredefinedString(1).ToUtf8(), "AB12");
    EXPECT_EQ(getPredefinedString(2).ToUtf8(), "Jo");
    EXPECT_EQ(getPredefinedString(20).ToUtf8(), "AB12-20");
    EXPECT_FALSE(window->IsShown());

    // Cancelling gives -99 and leaves the ID as passed, although student 1200 exists.
    Answer({ Press("canc") });
    id = CStr255_AC("1200");
    EXPECT_EQ(FindStringAndOpenDbWindow(id, name), -99);
    EXPECT_EQ(std::string(id.Bytes()), "1200");
}

TEST_F(DatabaseLookups, AMissingStudent)
{
    OpenStudents();
    struct Case {
        const char* id;
        IDType dialogAnswer;
        short result;
        const char* idAfter;
        const char* browsed; // the record shown when the window was posed
    };
    // 'brws' goes to the first ID not below the missing one in byte order: "125" lies after "1200"
    // and before "1300", so 1300 is browsed. "0" lies before every ID and gives the first, and
    // "ZZ99" lies past every ID and gives the last, AB12.
    const Case cases[] {
        { "125", Id("rtrn"), -100, "125", nullptr },
        { "125", Id("rtry"), -99, "125", nullptr },
        { "125", Id("brws"), 0, "1300", "1300" },
        { "ZZ99", Id("brws"), 0, "AB12", "AB12" },
        { "0", Id("brws"), 0, "1200", "1200" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.idAfter);
        std::string browsed;
        const IDType dialogAnswer = c.dialogAnswer;
        // The first answer is for the not-found dialog, the second for the database window. 'rtrn'
        // and 'rtry' end the lookup at the dialog, so in those cases only one window may have been
        // posed.
        Answer({ [dialogAnswer](TWindow*) { return dialogAnswer; },
                 [&](TWindow*) {
                     browsed = BrowseID();
                     return Id("ok  ");
                 } });
        CStr255_AC id(c.id);
        CStr255_AC name;
        EXPECT_EQ(FindStringAndOpenDbWindow(id, name), c.result);
        ASSERT_FALSE(posed.empty());
        EXPECT_EQ(posed.front(), Id("dbnf"));
        EXPECT_EQ(std::string(id.Bytes()), c.idAfter);
        if (c.browsed)
            EXPECT_EQ(browsed, c.browsed);
        else
            EXPECT_EQ(posed.size(), 1u);
    }
}

TEST_F(DatabaseLookups, AddingAMissingStudent)
{
    OpenStudents();
    bool prepared = false;
    // 'adnw' leads to the database window on its Add panel with the missing ID already in field 1.
    // For that visit the other tabs are disabled and 'ok  ' is hidden, so adding or cancelling is
    // what remains.
    Answer({ Press("adnw"), [&](TWindow*) {
                auto* add = window->FindSubView(Id("pan3"));
                auto* tabs = window->GetTabView();
                auto* second = add->FindSubView(FieldID(2));
                EXPECT_EQ(Panel(), "pan3");
                EXPECT_EQ(Text(FieldID(1)), "125");
                EXPECT_EQ(Text(FieldID(2)), "");
                EXPECT_NE(second, nullptr);
                EXPECT_TRUE(tabs->IsTabEnabled(3));
                for (short tab : { 1, 2, 4, 5 })
                    EXPECT_FALSE(tabs->IsTabEnabled(tab)) << tab;
                EXPECT_FALSE(window->FindSubView(Id("ok  "))->IsShown());
                EXPECT_TRUE(window->FindSubView(Id("canc"))->IsShown());
                // The expectations above count only if this answer runs at all; the flag, checked
                // after the call, proves that it did.
                prepared = add != nullptr;
                return Id("canc");
            } });
    CStr255_AC id("125");
    CStr255_AC name;
    EXPECT_EQ(FindStringAndOpenDbWindow(id, name), -99);
    EXPECT_TRUE(prepared);
    EXPECT_EQ(std::string(id.Bytes()), "125");
    // Hidden again: the tabs and 'ok  ' are back.
    EXPECT_TRUE(window->GetTabView()->IsTabEnabled(1));
    EXPECT_TRUE(window->FindSubView(Id("ok  "))->IsShown());
}

TEST_F(DatabaseLookups, AnEmptyListKeepsTheID)
{
    OpenStudents();
    TDataList* list = window->GetDataList();
    // The records are deleted while the list still holds their pointers, and DeleteAll then drops
    // those pointers. The other order would leave nothing to reach the records by.
    for (long i = 1; i <= list->GetSize(); ++i)
        delete static_cast<TRecordObject*>(list->At(i));
    list->DeleteAll();
    setPredefinedString(1, CStr255_AC("kept"));
    Answer({ Press("ok  ") });
    CStr255_AC id("125");
    CStr255_AC name;
    // With no student to offer, neither the not-found dialog nor the window is posed: the call
    // gives 0, keeps the ID and the predefined texts, and still fills in the school's name.
    EXPECT_EQ(FindStringAndOpenDbWindow(id, name), 0);
    EXPECT_TRUE(posed.empty());
    EXPECT_EQ(std::string(id.Bytes()), "125");
    EXPECT_EQ(getPredefinedString(1).ToUtf8(), "kept");
    EXPECT_EQ(std::string(name.Bytes()), kSchool);
}

TEST_F(DatabaseLookups, ConfirmationOffShowsNothing)
{
    getMyDatabasePrefs()->useDatabase = 0;
    // Had a window been posed, this answer would have turned the result to false, so a true result
    // also shows that nothing was asked.
    Answer({ Press("canc") });
    EXPECT_TRUE(confirmDatabaseWindow());
    EXPECT_TRUE(posed.empty());
}

TEST_F(DatabaseLookups, ConfirmationNamesTheSittingsDatabase)
{
    handler.AddFileToList(Image("1200_0001.jpg"));
    std::string shown;
    const auto answerWith = [&](const char (&button)[5]) {
        // Copied into the responder by value, since the responder runs after this call has
        // returned; the text shown is captured by reference because it outlives the responder's
        // use.
        const IDType pressed = Id(button);
        Answer({ [&shown, pressed](TWindow* confirm) {
            CStr255_AC text;
            if (auto* name = dynamic_cast<TStaticText*>(confirm->FindSubView(Id("dbnm"))))
                name->GetText(text);
            shown = std::string(text.Bytes());
            return pressed;
        } });
    };
    answerWith("ok  ");
    EXPECT_TRUE(confirmDatabaseWindow());
    EXPECT_EQ(shown, "No Database Selected");
    EXPECT_EQ(posed, std::vector<IDType> { Id("cfdb") });

    // A school of a name no other folder holds (a lost target is looked for
    // by name).
    const std::string school = "School " + std::filesystem::path(dbFolder).parent_path().filename().string();
    Open(Students()); // writes the sitting's alias
    ASSERT_TRUE(filetest::Exists(PathOf("Database File Alias")));
    // With the window gone, the confirmation has only the sitting's alias to tell it which
    // database to name.
    window.reset();
    answerWith("canc");
    EXPECT_FALSE(confirmDatabaseWindow());
    EXPECT_EQ(shown, kSchool);
    // The confirmation has loaded the database into a new hidden window, even though it was
    // cancelled. The fixture does not hold this window, so the test deletes it below.
    auto* loaded = dynamic_cast<TImportFileWindow*>(FindWindowWithIdentifier(Id("ipwd")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->GetDatabaseName().Bytes()), kSchool);
    EXPECT_EQ(loaded->GetDataList()->GetSize(), 3);
    EXPECT_FALSE(loaded->IsShown());
    delete loaded;

    WriteSchool(school, Students());
    window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    ASSERT_TRUE(window->MyNewSpecify(CStr255_AC::FromBytes(school)));
    // The alias was written when the database was opened; removing the file afterwards leaves an
    // alias with no target. The confirmation can still be accepted, with a text in place of the
    // name.
    std::filesystem::remove(DbPath(school));
    answerWith("ok  ");
    EXPECT_TRUE(confirmDatabaseWindow());
    EXPECT_EQ(shown, "Could not find database");
}

TEST_F(DatabaseLookups, ChangingTheDatabaseInTheConfirmation)
{
    WriteTypedSchool(kSchool, Students());
    WriteTypedSchool("Oak Elementary", Student("9000", "Oak", "O", "T"));
    std::string shown;
    Answer({ [&](TWindow* confirm) {
                 // The click poses the school dialog before DoEvent returns, and that dialog takes
                 // the second answer. The name is therefore read after the click, when the choice
                 // has been made.
                 confirm->DoEvent(mButtonHit, confirm->FindSubView(Id("chdb")), nullptr);
                 CStr255_AC text;
                 dynamic_cast<TStaticText*>(confirm->FindSubView(Id("dbnm")))->GetText(text);
                 shown = std::string(text.Bytes());
                 return Id("ok  ");
             },
             [](TWindow* dialog) {
                 auto* popup = dynamic_cast<TPopup*>(dialog->FindSubView(Id("exis")));
                 // Popup items count from 1. If the popup is missing the loop is skipped, and the
                 // wrong name shown makes the test fail.
                 for (short i = 1; popup && i <= popup->GetNumberOfItems(); ++i) {
                     CStr255_AC item;
                     popup->GetItemText(i, item);
                     if (item.Bytes() == "Oak Elementary")
                         popup->SetCurrentItem(i, false);
                 }
                 return Id("opex");
             } });
    EXPECT_TRUE(confirmDatabaseWindow());
    EXPECT_EQ(shown, "Oak Elementary");
    auto* loaded = dynamic_cast<TImportFileWindow*>(FindWindowWithIdentifier(Id("ipwd")));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->GetDatabaseName().Bytes()), "Oak Elementary");
    CStr255_AC out;
    // ID 9000 is in Oak Elementary only, so finding it proves that the list was changed along with
    // the name.
    ASSERT_TRUE(findInDatabaseAndReturnString(CStr255_AC("9000_0001.jpg"), 2, out));
    EXPECT_EQ(std::string(out.Bytes()), "Oak");
    delete loaded;
}

TEST_F(DatabaseLookups, ConfirmationWindowImage)
{
    TWindow* confirm = NewTemplateWindow(1364, nullptr);
    ASSERT_NE(confirm, nullptr);
    SetPanelText(confirm, Id("dbnm"), CStr255_AC(kSchool));
    confirm->Show(true, true);
    confirm->UpdateWindow();
    const QImage image = confirm->GetSurface()->grab().toImage();
    EXPECT_GT(image.width(), 300);
    // The picture is written only when the variable names a folder; otherwise the test checks just
    // that the window draws at a plausible width.
    if (const char* path = std::getenv("VORL_SCREENSHOT_DIR"))
        image.save(QString::fromUtf8(path) + "/confirm-database.png");
    confirm->Close();
}

} // namespace
