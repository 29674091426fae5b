// The student database window: its tabs and field blocks built from the
// view resources, browsing, sorting and deleting, finding, adding and
// editing records, the keys, the menu entry, merging an import file into a
// school's list, and the save of the school's file (format, quoting, type,
// mode, a failed write, the sitting folder's alias).

#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"

namespace {

using namespace databasetest;

TEST_F(DatabaseWindow, TabsPanelsAndFieldsFromTheResources)
{
    Open();
    TDatabaseTabbedView* tabs = window->GetTabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->CountTabs(), 5);
    const std::vector<std::string> titles { "Browse", "Find", "Add", "Edit", "File" };
    for (short tab = 1; tab <= 5; ++tab) {
        CStr255_AC title;
        tabs->GetTabText(tab, title);
        // Tabs count from 1 and the vector from 0, hence the step down by one.
        EXPECT_EQ(title.ToUtf8(), titles[static_cast<std::size_t>(tab - 1)]);
    }
    // Field n is 'st0' followed by the character 47 + n.
    EXPECT_NE(Panel("pan3")->FindSubView(Id("st0:")), nullptr);
    // Field 11 gives 47 + 11 = 58, the character ':', and field 20 gives 67, the character 'C'.
    // The numbering runs on through the character codes, so no view is called 'st10'.
    EXPECT_NE(Panel("pan3")->FindSubView(Id("st0C")), nullptr);
    EXPECT_EQ(Panel("pan3")->FindSubView(FieldID(11)), Panel("pan3")->FindSubView(Id("st0:")));
    EXPECT_EQ(window->FindSubView(Id("st10")), nullptr);
    // The flag tells whether the panel's fields can be typed in: the browse panel only shows a
    // record, the other three take text.
    const std::vector<std::pair<IDType, bool>> panels { { Id("pan1"), false }, { Id("pan2"), true }, { Id("pan3"), true },
                                                        { Id("pan4"), true } };
    for (const auto& [panel, enabled] : panels)
        for (short n = 1; n <= 20; ++n) {
            // The same field identifiers are used on each of the four panels, so the search has to
            // start at the panel and not at the window.
            TView* field = window->FindSubView(panel)->FindSubView(FieldID(n));
            ASSERT_NE(field, nullptr) << n;
            EXPECT_EQ(field->IsViewEnabled(), enabled) << n;
        }
    // Loaded: the browse tab shows student 1 of 10 under the labels.
    EXPECT_EQ(Panel(), "pan1");
    EXPECT_EQ(Text(Id("num ")), "1");
    EXPECT_EQ(Text(Id("totl")), "10");
    EXPECT_EQ(Shown(), "1000");
    EXPECT_EQ(Text(LabelID(20)), "Label 20");
    EXPECT_EQ(window->GetDatabaseName(), CStr255_AC(kSchool));
}

TEST_F(DatabaseWindow, BrowsingSortingAndDeleting)
{
    Open();
    // Nine steps lead from the first to the last of the ten students, in ID order 1000, 1100,
    // 1200, 123, 1234, 1300, 1400, 1500, 1600, AB12. One step more beeps and stays.
    for (int i = 1; i < 10; ++i)
        Press("next");
    EXPECT_EQ(Shown(), "AB12");
    EXPECT_EQ(SysBeepCount(), 0);
    Press("next");
    EXPECT_EQ(SysBeepCount(), 1);
    EXPECT_EQ(Shown(), "AB12");

    // The third label sorts by field 3 (then ID), turns green alone, and the
    // student stays on screen.
    for (int i = 0; i < 5; ++i)
        Press("prev"); // 1234
    ASSERT_EQ(Shown(), "1234");
    // A click on the label (its mouse command) is the label's command.
    CLongPoint_AC where;
    InPanel(LabelID(3))->DoMouseCommand(where, nullptr, CPoint_AC(0, 0));
    // The student on screen was fifth by ID and is tenth by field 3. The number shown must follow
    // the student to its new place, and the nine steps back below start from there.
    EXPECT_EQ(IDs(), (std::vector<std::string> { "1400", "1100", "1000", "1200", "1300", "1500", "1600", "123", "AB12", "1234" }));
    EXPECT_EQ(Shown(), "1234");
    EXPECT_EQ(Text(Id("num ")), "10");
    for (short n = 1; n <= 5; ++n) {
        // The label of the sort field is pure green and the others are black, so this also checks
        // that the label sorted by before has lost its colour.
        const RGBColor color = dynamic_cast<TStaticText*>(InPanel(LabelID(n)))->GetTextColor();
        EXPECT_EQ(color.green, n == 3 ? 65535 : 0) << n;
        EXPECT_EQ(color.red, 0);
        EXPECT_EQ(color.blue, 0);
    }
    for (int i = 0; i < 9; ++i)
        Press("prev");
    EXPECT_EQ(Shown(), "1400");
    ResetSysBeepCount();
    Press("prev");
    EXPECT_EQ(SysBeepCount(), 1);

    // Delete record 5 of 10, not confirmed, then confirmed: record 6 of the
    // new list (the old 7th) is shown; the last gives the new last.
    window->DoEvent(mClick, InPanel(LabelID(1)), nullptr);
    EXPECT_EQ(Shown(), "1400");
    Press("prev");
    Press("prev");
    ASSERT_EQ(Shown(), "1234");
    ASSERT_EQ(Text(Id("num ")), "5");
    // Answer 1 declines the deletion and must leave the list unmodified; answer 4 confirms it.
    alerts.QueueAnswer(1);
    Press("delr");
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);
    EXPECT_FALSE(window->IsModified());
    alerts.QueueAnswer(4);
    Press("delr");
    EXPECT_EQ(window->GetDataList()->GetSize(), 9);
    EXPECT_EQ(Record("1234"), nullptr);
    EXPECT_EQ(Shown(), "1400");
    EXPECT_EQ(Text(Id("num ")), "6");
    EXPECT_TRUE(window->IsModified());
    // Nine students are left and the sixth is shown, so three steps reach the last. Deleting that
    // one has no record after it to show, and the new last, the eighth, takes its place.
    for (int i = 0; i < 3; ++i)
        Press("next");
    ASSERT_EQ(Shown(), "AB12");
    alerts.QueueAnswer(4);
    Press("delr");
    EXPECT_EQ(Shown(), "1600");
    EXPECT_EQ(Text(Id("num ")), "8");
    EXPECT_EQ(Text(Id("totl")), "8");
    EXPECT_EQ(alerts.Alerts().back().alertID, 1060);
}

TEST_F(DatabaseWindow, FindByAFieldLeavesTheListInItsOrder)
{
    Open();
    // The same identifier serves two buttons: on the browse panel 'find' opens the find panel, and
    // on the find panel it starts the search.
    Press("find");
    ASSERT_EQ(Panel(), "pan2");
    Type(4, "mil");
    Press("find");
    EXPECT_EQ(Panel(), "pan1");
    // The search ignores case, as both "Miles" and "miller" start with "mil"; the first in field 4
    // order is shown.
    EXPECT_EQ(Shown(), "1300"); // Miles, before miller
    EXPECT_EQ(Text(FieldID(4)), "Miles");
    // The search sorts the list by the field that was filled in and leaves it so, with the label
    // coloured to match, instead of going back to ID order.
    EXPECT_EQ(window->GetDataList()->GetSortField(), 4);
    EXPECT_EQ(IDs().front(), "1200"); // Adams
    EXPECT_EQ(dynamic_cast<TStaticText*>(InPanel(LabelID(4)))->GetTextColor().green, 65535);

    // Return on the find panel finds; a text past every value shows the last.
    Press("find");
    Type(3, "zz");
    Key(13);
    EXPECT_EQ(Panel(), "pan1");
    EXPECT_EQ(Shown(), "1234"); // Zane, the last in field 3 order
    EXPECT_EQ(window->GetDataList()->GetSortField(), 3);
}

TEST_F(DatabaseWindow, AddingChecksEqualIDsOnly)
{
    Open();
    Press("addr");
    ASSERT_EQ(Panel(), "pan3");
    // 'addr' is live only while a field holds a letter or digit.
    EXPECT_FALSE(InPanel(Id("addr"))->IsViewEnabled());
    // A space and punctuation do not count as content, so the button stays off until a letter or
    // digit is typed.
    Type(2, " -.");
    EXPECT_FALSE(InPanel(Id("addr"))->IsViewEnabled());
    Type(2, "Kai");
    EXPECT_TRUE(InPanel(Id("addr"))->IsViewEnabled());
    Type(1, "1234");
    // An equal ID is refused outright with a beep and a message, and nothing is asked. The panel
    // stays open so that the ID can be changed.
    Press("addr");
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);
    EXPECT_EQ(SysBeepCount(), 1);
    ASSERT_FALSE(alerts.Messages().empty());
    EXPECT_EQ(alerts.Messages().back(), "AddPanelData:\rA Record With Key Field\r[1234]\rAlready Exists!");
    EXPECT_EQ(Panel(), "pan3");
    EXPECT_EQ(Shown(), "1234"); // the panel keeps its text

    struct Case {
        const char* id;
        short answer;
        bool added;
    };
    // These IDs equal none in the list: "ab12" differs from AB12 in case, "12" is the start of
    // 123, and "77" resembles none. Each can be added once the alert is answered with 2, while 1
    // declines, so the ten become twelve.
    for (const Case& c : { Case { "ab12", 2, true }, Case { "12", 2, true }, Case { "77", 1, false } }) {
        // After a record is added the window is back on the browse panel and the Add panel must be
        // opened again. After a refusal it is still open, and a press would try to add.
        if (Panel() != "pan3")
            Press("addr");
        Type(1, c.id);
        Type(2, "New");
        alerts.QueueAnswer(c.answer);
        Press("addr");
        EXPECT_EQ(Record(c.id) != nullptr, c.added) << c.id;
        if (c.added) {
            EXPECT_EQ(Panel(), "pan1") << c.id;
            EXPECT_EQ(Shown(), c.id);
        }
    }
    EXPECT_EQ(window->GetDataList()->GetSize(), 12);
    EXPECT_NE(Record("AB12"), nullptr);
    EXPECT_NE(Record("123"), nullptr);
    EXPECT_TRUE(window->IsModified());
}

TEST_F(DatabaseWindow, EditingSavingAndCopying)
{
    Open();
    Press("next"); // 1100
    Press("edit");
    ASSERT_EQ(Panel(), "pan4");
    ASSERT_EQ(Shown(), "1100");
    // 1300 belongs to another record, so the save is refused with a message, the panel stays and
    // record 1100 keeps its ID.
    Type(1, "1300");
    Press("save");
    EXPECT_EQ(alerts.Messages().back(), "Record is not unique!");
    EXPECT_EQ(Panel(), "pan4");
    EXPECT_NE(Record("1100"), nullptr);

    // Declined: nothing changes.
    Type(1, "12");
    // Answer 1 declines the change. The panel keeps its text, so the save further down works on
    // the same "12".
    alerts.QueueAnswer(1);
    Press("save");
    EXPECT_NE(Record("1100"), nullptr);
    EXPECT_EQ(Record("12"), nullptr);
    EXPECT_FALSE(window->IsModified());

    // "12" beside "123" is unique; the unseen fields stay with the record.
    Press("save");
    EXPECT_EQ(Record("1100"), nullptr);
    // The record is found under its new ID, with its other fields carried over. The hidden field
    // still reads "hidden-1100" because its text was made from the old ID and is not derived
    // again.
    const TRecordObject* saved = Record("12");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::string(saved->FieldBytes(21)), "hidden-1100");
    EXPECT_EQ(std::string(saved->FieldBytes(2)), "Cy");
    EXPECT_EQ(Panel(), "pan1");
    EXPECT_EQ(Shown(), "12");
    EXPECT_TRUE(window->IsModified());

    // 'copy' makes fields 1 to 20 the predefined texts 1 to 20.
    Press("copy");
    EXPECT_EQ(getPredefinedString(1).ToUtf8(), "12");
    EXPECT_EQ(getPredefinedString(4).ToUtf8(), "miller");
    // Field 20 also keeps the text made from the old ID, which shows that the copy takes the
    // record's fields as they are.
    EXPECT_EQ(getPredefinedString(20).ToUtf8(), "1100-20");
}

TEST_F(DatabaseWindow, CopyAndSaveWithoutARecordBeep)
{
    Open(Student("1000", "Bo", "Kim", "Nolan"));
    // Deleting the only student leaves an empty list with current record 0, the state in which
    // both buttons have nothing to work on.
    alerts.QueueAnswer(4);
    Press("delr");
    ASSERT_EQ(window->GetDataList()->GetSize(), 0);
    ASSERT_EQ(window->GetCurrentRecord(), 0);
    setPredefinedString(1, CStr255_AC("kept"));
    ResetSysBeepCount();
    Press("copy");
    EXPECT_EQ(SysBeepCount(), 1);
    // The copy beeps without touching the predefined texts, where copying an empty record would
    // have wiped them.
    EXPECT_EQ(getPredefinedString(1).ToUtf8(), "kept");
    // The tab is switched directly, since the test needs the Edit panel while there is no record
    // to edit. Saving there must beep again and must not add 2000 as a new record.
    window->GetTabView()->SwitchTo(4);
    Type(1, "2000");
    Press("save");
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(window->GetDataList()->GetSize(), 0);
}

TEST_F(DatabaseWindow, ReturnAndEscapeKeys)
{
    Open();
    Press("addr");
    Type(1, "5000");
    // Character 13 is Return, which does on this panel what its 'addr' button does.
    Key(13);
    EXPECT_NE(Record("5000"), nullptr);
    EXPECT_EQ(Panel(), "pan1");
    Press("edit");
    ASSERT_EQ(Panel(), "pan4");
    // Character 27 is Escape: it leaves the Edit panel, and the Find panel below, for the browse
    // panel with the same student on screen.
    Key(27);
    EXPECT_EQ(Panel(), "pan1");
    EXPECT_EQ(Shown(), "5000");
    Press("find");
    Key(27);
    EXPECT_EQ(Panel(), "pan1");
}

TEST_F(DatabaseWindow, MenuEntryAsksToUseTheDatabase)
{
    getMyDatabasePrefs()->useDatabase = 0;
    {
        // Each scope starts with its own list of posed windows, so the second half counts from
        // zero again.
        vorltest::ModalResponderScope modal(Id("ok  "));
        // Answer 2 declines to use the database: no window is made and the preference stays off.
        // Answer 1 in the next block turns the preference on and poses the window.
        alerts.QueueAnswer(2);
        TestImportFileWindow();
        EXPECT_TRUE(modal.Posed().empty());
        EXPECT_EQ(FindWindowWithIdentifier(Id("ipwd")), nullptr);
        EXPECT_EQ(getMyDatabasePrefs()->useDatabase, 0);
    }
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1079);
    {
        vorltest::ModalResponderScope modal(Id("ok  "));
        alerts.QueueAnswer(1);
        TestImportFileWindow();
        ASSERT_EQ(modal.Posed().size(), 1u);
        EXPECT_EQ(modal.Posed()[0]->GetIdentifier(), Id("ipwd"));
    }
    EXPECT_EQ(getMyDatabasePrefs()->useDatabase, 1);
    // Closing the modal window with 'ok  ' only hides it; it still exists and can be found by its
    // identifier.
    TWindow* kept = FindWindowWithIdentifier(Id("ipwd"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->IsShown());
    EXPECT_NE(dynamic_cast<TImportFileWindow*>(kept), nullptr);
}

TEST_F(DatabaseWindow, MergingAsksOncePerDuplicate)
{
    // 1700 and 1150 are new, 1200 and 1300 are in the list already. The import is deliberately out
    // of ID order, with 1700 first.
    const std::string import = Student("1700", "New", "Student", "Moss") + Student("1200", "Rep", "Laced", "Moss")
        + Student("1150", "Early", "Bird", "Moss") + Student("1300", "Rep", "Laced", "Moss");
    struct Case {
        std::vector<short> answers;
        std::size_t asked;
        long count;
        const char* first1200;
        const char* first1300;
        bool has1700;
    };
    // Answer 2 replaces one duplicate and 1 keeps the old record, each asking again for the next;
    // 4 keeps the old ones without asking further, and 3 stops the merge. Stopped at 1200, it has
    // taken 1150 but not 1700, so the records go in ID order and the count is 10 + 1 = 11.
    // Otherwise it is 10 + 2 = 12.
    for (const Case& c : {
             Case { { 2, 2 }, 2, 12, "Rep", "Rep", true },
             Case { { 4 }, 1, 12, "Di", "Ann", true },
             Case { { 3 }, 1, 11, "Di", "Ann", false },
             Case { { 1, 2 }, 2, 12, "Di", "Rep", true },
         }) {
        Open();
        // The alerts pile up over the four cases, so each case counts from where it began.
        const std::size_t before = alerts.Alerts().size();
        for (short answer : c.answers)
            alerts.QueueAnswer(answer);
        Merge(import);
        const std::size_t asked = alerts.Alerts().size() - before;
        EXPECT_EQ(asked, c.asked) << c.answers.front();
        for (std::size_t i = before; i < alerts.Alerts().size(); ++i)
            EXPECT_EQ(alerts.Alerts()[i].alertID, 1066);
        EXPECT_EQ(window->GetDataList()->GetSize(), c.count);
        EXPECT_EQ(std::string(Record("1200")->FieldBytes(2)), c.first1200);
        EXPECT_EQ(std::string(Record("1300")->FieldBytes(2)), c.first1300);
        EXPECT_EQ(Record("1700") != nullptr, c.has1700);
        EXPECT_NE(Record("1150"), nullptr);
        // The import file is let go once the merge is over, also when it was stopped halfway.
        EXPECT_EQ(window->GetImporter()->GetImportFile(), nullptr);
        // What was merged is saved: the school's file reads back as the list.
        const schooltest::ReadList back = ReadSchool();
        ASSERT_TRUE(back.list);
        EXPECT_EQ(back.list->GetSize(), c.count);
    }

    // 12 is no duplicate of 123.
    Open();
    const std::size_t before = alerts.Alerts().size();
    Merge(Student("12", "Tw", "Elve", "Moss"));
    EXPECT_EQ(alerts.Alerts().size(), before);
    EXPECT_NE(Record("12"), nullptr);
    EXPECT_NE(Record("123"), nullptr);
    EXPECT_EQ(window->GetDataList()->GetSize(), 11);
}

TEST_F(DatabaseWindow, SavedFileFormatTypeAndMode)
{
    // The records are given as 3, 1, 2, and the file must hold them by ID, so its first line has
    // to be that of student 1.
    Open(Student("3", "C", "c", "t") + Student("1", "A", "a", "t") + Student("2", "B", "b", "t"));
    const std::string text = SchoolText(kSchool);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The next search starts after the step has moved start past the last CR. For "a\rb\r", start
    // goes 0, 2, 4 and ends at the size of the text; anything left after the last CR would leave
    // it short.
    for (std::size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', start)) {
        lines.push_back(text.substr(start, cr - start));
        start = cr + 1;
    }
    EXPECT_EQ(start, text.size()); // every line ends in CR
    ASSERT_EQ(lines.size(), 3u);
    // 39 tabs part 40 fields, and empty fields at the end of a line are written too.
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 39) << line;
    EXPECT_EQ(lines[0].substr(0, 4), "1\tA\t");
    EXPECT_NE(lines[0].find("\thidden-1\t"), std::string::npos);

    FInfo info {};
    FSSpec file = filetest::ItemSpec(dbFolder, kSchool);
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    OSType fileType = info.fdType; // copied out of the packed record
    OSType creator = info.fdCreator;
    EXPECT_EQ(fileType, MakeOSType("TEXT"));
    EXPECT_EQ(creator, MakeOSType("ZARe"));
    // A new school file is the owner's alone; a replaced one keeps its mode.
    EXPECT_EQ(filetest::ModeOf(DbPath(kSchool)) & 0777, 0644u);
    // With the file gone, the export has to create it and picks the mode itself, whereas the file
    // already there kept its 0644.
    ASSERT_EQ(::unlink(DbPath(kSchool).c_str()), 0);
    ASSERT_EQ(window->ExportData(false), noErr);
    EXPECT_EQ(filetest::ModeOf(DbPath(kSchool)) & 0777, 0600u);
    EXPECT_EQ(SchoolText(kSchool), text);
    ASSERT_EQ(FSpGetFInfo(&file, &info), noErr);
    creator = info.fdCreator;
    EXPECT_EQ(creator, MakeOSType("ZARe"));
    // The alias of the last save is kept; outside a sitting no alias file.
    EXPECT_NE(gDatabaseAliasHandle, nullptr);
    EXPECT_FALSE(filetest::Exists(PathOf("Database File Alias")));
}

TEST_F(DatabaseWindow, DelimiterInAFieldIsQuoted)
{
    getMyDatabasePrefs()->delimiter = ',';
    // A field holding the delimiter is quoted, and a quote inside a quoted field is doubled, so
    // \"\"\"Bo\"\"\" reads as "Bo" with its quotes. In ab"c the quote is not at the start and
    // counts as an ordinary character.
    Open("7,\"Lee, Ann\",\"\"\"Bo\"\"\",x\r8,Kim,ab\"c,y\r");
    const TRecordObject* lee = Record("7");
    ASSERT_NE(lee, nullptr);
    EXPECT_EQ(std::string(lee->FieldBytes(2)), "Lee, Ann");
    const std::string text = SchoolText(kSchool);
    // Three commas stand between the four given fields and 36 more follow, which makes the 39
    // delimiters of a 40 field line.
    EXPECT_EQ(text.substr(0, text.find('\r') + 1), "7,\"Lee, Ann\",\"\"\"Bo\"\"\",x" + std::string(36, ',') + "\r");
    // The leading CR ties the match to the start of the second line. A quote in the middle of a
    // field does not cause quoting when the field is written.
    EXPECT_NE(text.find("\r8,Kim,ab\"c,y,"), std::string::npos);
    const schooltest::ReadList back = ReadSchool();
    ASSERT_TRUE(back.list);
    ASSERT_EQ(back.list->GetSize(), 2);
    EXPECT_EQ(back.Field(1, 2), "Lee, Ann");
    EXPECT_EQ(back.Field(1, 3), "\"Bo\"");
    EXPECT_EQ(back.Field(1, 4), "x");
    EXPECT_EQ(back.Field(2, 3), "ab\"c");
}

TEST_F(DatabaseWindow, FailedReadsAndWritesKeepTheSchoolFile)
{
    // A school file with a bad line is read as nothing and left as it is,
    // also when the window is hidden afterwards.
    const std::string bad = TenStudents() + "9999\t\"unclosed\r";
    WriteSchool(kSchool, bad);
    window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    EXPECT_FALSE(window->MyNewSpecify(CStr255_AC(kSchool)));
    EXPECT_EQ(window->GetDataList(), nullptr);
    window->Show(true, false);
    window->Show(false, false);
    EXPECT_EQ(SchoolText(kSchool), bad);

    // A write that fails keeps the old file byte for byte and says so.
    Open();
    const std::string before = SchoolText(kSchool);
    // Deleting the second student makes the list differ from the file, so a file that is equal
    // before and after shows that the failed write left it alone.
    Press("next");
    alerts.QueueAnswer(4);
    Press("delr");
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored the write returns an error, which is the case to be tested.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered, to 512 bytes. The hard limit stays, because a process
    // without privileges could not raise it again to restore the old value.
    rlimit limit { 512, saved.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::size_t messages = alerts.Messages().size();
    // The result is kept and checked after the limit is restored; a failed check in between could
    // leave the limit in force for the tests that follow.
    const OSErr err = window->ExportData(false);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(err, noErr);
    EXPECT_EQ(SchoolText(kSchool), before);
    ASSERT_EQ(alerts.Messages().size(), messages + 1);
    EXPECT_NE(alerts.Messages().back().find("could not be saved"), std::string::npos);
    // The next save writes the nine.
    EXPECT_EQ(window->ExportData(false), noErr);
    const std::string after = SchoolText(kSchool);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\r'), 9);
}

TEST_F(DatabaseWindow, SittingAliasAndReopeningTheLastDatabase)
{
    // An image in the list makes this a sitting, so opening the database writes an alias into the
    // sitting's folder.
    handler.AddFileToList(Image("1200_0001.jpg"));
    Open();
    const std::string aliasFile = PathOf("Database File Alias");
    ASSERT_TRUE(filetest::Exists(aliasFile));
    // The alias has to lead to the school's file by both name and folder; the name alone could
    // also fit a file elsewhere.
    const FSSpec target = AliasFileToFSSpec(Spec("Database File Alias"));
    EXPECT_EQ(filetest::Name(target.name), kSchool);
    const SInt32 targetFolder = target.parID; // copied out of the packed records
    const SInt32 schoolFolder = gSchoolDbFolderFSSpec.parID;
    EXPECT_EQ(targetFolder, schoolFolder);

    // A new window outside a sitting loads the database of the last save.
    window.reset();
    handler.ClearFileList();
    // Nothing specifies a database here: making the window is enough, and it finds the last one
    // without the sitting's alias, since the file list has just been cleared.
    window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    EXPECT_EQ(window->GetDatabaseName(), CStr255_AC(kSchool));
    ASSERT_NE(window->GetDataList(), nullptr);
    EXPECT_EQ(window->GetDataList()->GetSize(), 10);
    EXPECT_EQ(Panel(), "pan1");
}

TEST_F(DatabaseWindow, BrowseTabSurface)
{
    Open();
    window->Show(true, true);
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    EXPECT_GT(image.width(), 600);
    // Without the variable no picture is saved, and the test checks only that the window was drawn
    // wider than 600 pixels.
    if (const char* folder = std::getenv("VORL_SCREENSHOT_DIR"))
        image.save(QString::fromUtf8(folder) + "/student-database-browse.png");
}

} // namespace
