// The twenty predefined texts: their defaults and stored bytes, short and
// out-of-range values, the edit windows (strings and labels) with their
// files, the list window, the dictionary of the readable dump, the
// preference panel and the layout view's popup of the labels.

#include "layout/PredefinedStrings.h"
#include "layout/PredefinedTextWindows.h"
#include "layout/TLayoutView.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferencePanel.h"

#include "app/ViewClassRegistration.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/Folders.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/FailingSync.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Taking an array of exactly five characters means four plus the terminator, so an id of the wrong
// length does not compile. Shorter names need their padding, as in "ok  ".
IDType Id(const char (&id)[5])
{
    return MakeOSType(id);
}

std::string Utf8(const CStr255_AC& text)
{
    return text.ToUtf8();
}

CStr255_AC Mac(const std::string& utf8)
{
    return CStr255_AC::FromUtf8(utf8);
}

// Gives an empty array both when nothing is stored under the key and when the stored value is not
// data, so a caller that expects a record checks the size first.
QByteArray StoredValue(short n)
{
    const PlistValue value = ReadFromMyUserDefaults(GetEditableTextKey(n));
    return value.isData() ? value.toData() : QByteArray();
}

// Looks at the persistent domain by key prefix and not number by number, so a text stored under an
// unexpected number counts too. The prefix has to agree with what GetEditableTextKey builds, or
// the tests expecting false would prove nothing.
bool AnyTextStored()
{
    const PlistValue stored = UserDefaults::standardUserDefaults().persistentDomain();
    for (const QString& key : stored.keys())
        if (key.startsWith("Editable Text"))
            return true;
    return false;
}

// The fatal assertions need a function returning void, and they leave only this helper. After a
// missing button the calling responder still runs on, with the failure recorded.
void Press(TWindow* window, IDType id)
{
    auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(id));
    ASSERT_NE(control, nullptr);
    auto* button = qobject_cast<QAbstractButton*>(control->GetWidget());
    ASSERT_NE(button, nullptr);
    button->click();
}

// Selecting everything first makes the insert replace the old text instead of adding to it. The
// text goes in through the line edit itself, so the limits set on that widget apply as they do to
// typing.
void Type(TWindow* window, IDType id, const QString& text)
{
    auto* field = dynamic_cast<TEditText*>(window->FindSubView(id));
    ASSERT_NE(field, nullptr);
    auto* line = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    line->insert(text);
}

// Reads an edit field or a titled control, whichever the id names. A missing view makes both casts
// null and ends in "(no view)", so the comparison in the test fails with a readable value instead
// of a crash.
std::string TextOf(const TView* window, IDType id)
{
    CStr255_AC text;
    const TView* view = window->FindSubView(id);
    if (auto* field = dynamic_cast<const TEditText*>(view))
        field->GetText(text);
    else if (auto* titled = dynamic_cast<const TTitledControl*>(view))
        titled->GetText(text);
    else
        return "(no view)";
    return Utf8(text);
}

std::string PreferencesFolderPath()
{
    return StandardFolderPath(kPreferencesFolderType);
}

FSSpec SpecOf(const std::string& path)
{
    FSSpec fileSpec {};
    // A non-fatal check, because a function that returns a value cannot use the ASSERT forms. On
    // failure the caller still gets a spec, and the path is in the message.
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

// Twenty 256-byte records: "<prefix><n>" each.
std::vector<unsigned char> TextFileBytes(const std::string& prefix, std::size_t size = 5120)
{
    std::vector<unsigned char> bytes(size, 0);
    // A record is written when its start lies below the size, even if its end does not. With a
    // size of 1000 the starts are 0, 256, 512 and 768, so the fourth record is cut off after 232
    // bytes. The copy has no bounds check: a size must leave room for the text of the last record
    // begun.
    for (std::size_t n = 1; n <= 20 && 256 * (n - 1) < size; ++n) {
        const std::string text = prefix + std::to_string(n);
        // Each record is a Pascal string, with the length byte first and then the characters. The
        // rest stays zero from the vector's initial fill, which the comparison of saved files
        // relies on.
        bytes[256 * (n - 1)] = static_cast<unsigned char>(text.size());
        std::memcpy(&bytes[256 * (n - 1) + 1], text.data(), text.size());
    }
    return bytes;
}

// With VORL_SCREENSHOT_DIR set, keeps what the window shows as a PNG there.
void KeepScreenshot(TWindow* window, const char* name)
{
    // Without the variable the window is not shown or drawn here, so ordinary runs are unaffected
    // by the calls in the tests.
    const char* folder = std::getenv("VORL_SCREENSHOT_DIR");
    if (!folder)
        return;
    window->Show(true, true);
    window->UpdateWindow();
    window->GetSurface()->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

class PredefinedTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs its
        // windows without the menus.
        ASSERT_TRUE(LoadMenus());
    }
    // The responder set by Respond captures this fixture by pointer. It must be removed before the
    // fixture is destroyed, or a window posed later would call into a dead object.
    void TearDown() override { SetModalResponder(nullptr); }

    // Poses the windows through `respond`, which answers with the control
    // it pressed.
    void Respond(std::function<IDType(TWindow*)> respond)
    {
        // The window is noted before the answer is worked out, so it counts even if a check inside
        // the responder fails. A second call to Respond replaces the first responder but leaves
        // the list of posed windows as it is.
        SetModalResponder([this, respond](TWindow* window) {
            posed.push_back(window->GetIdentifier());
            return respond(window);
        });
    }

    // Identifiers of the windows posed during one test, in order. Nothing clears it between calls
    // to Respond, so a test that checks the size must count the earlier windows as well.
    std::vector<IDType> posed;
};

// ---- The store ------------------------------------------------------------------------------

TEST_F(PredefinedTextsTest, FreshSystemHasTheNumberedDefaults)
{
    EXPECT_EQ(Utf8(getPredefinedString(5)), "String 5");
    CStr255_AC label;
    getPredefinedLabel(5, label);
    EXPECT_EQ(Utf8(label), "Label 5");
    getPredefinedLabel(20, label);
    EXPECT_EQ(Utf8(label), "Label 20");

    TPredefinedStringHandler handler;
    // A handler otherwise writes its texts back when it is destroyed. This one is only for
    // reading, so it must leave the defaults untouched.
    handler.SetSaveOnDelete(false);
    tTextInfo style;
    handler.GetTextStyle(5, style);
    EXPECT_EQ(style.red, 0);
    EXPECT_EQ(style.green, 0);
    EXPECT_EQ(style.blue, 0);
    EXPECT_EQ(style.size, 12);
    EXPECT_EQ(style.font, 3);
    EXPECT_EQ(style.face, 0);
    EXPECT_EQ(style.justification, 0);
    // Readers store nothing.
    EXPECT_FALSE(AnyTextStored());
}

TEST_F(PredefinedTextsTest, SetStoresTheRecordBytesAtOnce)
{
    setPredefinedString(3, Mac("Class of 2025"));

    // On the disk, not only in memory.
    UserDefaults::resetStandardUserDefaults();
    const QByteArray value = StoredValue(3);
    // A record is 256 bytes of label, 256 bytes of string and 14 bytes of style: 526 in all. The
    // offsets 256 and 512 used below follow from this.
    ASSERT_EQ(value.size(), 526);
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData());
    // Only the string was set, yet the stored record also carries the default label "Label 3",
    // seven characters long. A record is stored whole, never as a string alone.
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(std::string(value.constData() + 1, 7), "Label 3");
    EXPECT_EQ(bytes[256], 13);
    EXPECT_EQ(std::string(value.constData() + 257, 13), "Class of 2025");
    // The style is seven 16-bit values, low byte first: red, green, blue, size, font, face and
    // justification. 0C 00 is size 12 and 03 00 is font 3, the same defaults a fresh system
    // reports.
    EXPECT_EQ(vorltest::ToHex(bytes + 512, 14), vorltest::ToHex(vorltest::FromHex("00 00 00 00 00 00 0C 00 03 00 00 00 00 00")));

    EXPECT_EQ(Utf8(getPredefinedString(3)), "Class of 2025");
    // The handler writes all twenty back.
    EXPECT_EQ(StoredValue(4).size(), 526);
    EXPECT_EQ(Utf8(getPredefinedString(4)), "String 4");
}

TEST_F(PredefinedTextsTest, StoredValuesOfOtherLengthsAndNumbersOutOfRange)
{
    // A record written elsewhere, in host (little-endian) order: red 65535,
    // size 18, font 21, face 1, justification -1.
    std::vector<unsigned char> record(600, 0xEE);
    // Only the first 526 bytes form the record. The 74 bytes after them keep the filler 0xEE, so
    // the checks below show that a value longer than a record is accepted and its tail does no
    // harm.
    std::memset(record.data(), 0, 526);
    record[0] = 4;
    std::memcpy(&record[1], "Name", 4);
    record[256] = 3;
    std::memcpy(&record[257], "Ann", 3);
    // In low-byte-first order 12 00 is 18, 15 00 is 21 and 01 00 is 1. FF FF appears twice with
    // different meanings: unsigned 65535 for red, signed -1 for justification.
    const auto style = vorltest::FromHex("FF FF 00 00 00 00 12 00 15 00 01 00 FF FF");
    std::memcpy(&record[512], style.data(), style.size());
    WriteToMyUserDefaults(PlistValue(QByteArray(reinterpret_cast<const char*>(record.data()), 600)),
                          GetEditableTextKey(2), true);
    // 300 bytes: shorter than a record.
    WriteToMyUserDefaults(PlistValue(QByteArray(300, 'x')), GetEditableTextKey(4), true);
    // Not data at all.
    WriteToMyUserDefaults(PlistValue("String"), GetEditableTextKey(6), true);

    TPredefinedStringHandler handler;
    // Keeps this handler from replacing the odd values planted above with full records of its own.
    handler.SetSaveOnDelete(false);
    CStr255_AC text;
    handler.GetString(2, text);
    EXPECT_EQ(Utf8(text), "Ann");
    handler.GetLabel(2, text);
    EXPECT_EQ(Utf8(text), "Name");
    tTextInfo read;
    handler.GetTextStyle(2, read);
    EXPECT_EQ(read.red, 65535);
    EXPECT_EQ(read.size, 18);
    EXPECT_EQ(read.font, 21);
    EXPECT_EQ(read.justification, -1);
    // A value that is too short or of the wrong type is dropped as a whole in favour of the
    // default. Were the 300 bytes used as far as they go, text 4 would show x characters.
    EXPECT_EQ(Utf8(getPredefinedString(4)), "String 4");
    EXPECT_EQ(Utf8(getPredefinedString(6)), "String 6");

    // Numbers from layouts, imports and messages may be anything.
    for (short n : { short(0), short(21), short(-1), short(32767) }) {
        EXPECT_EQ(Utf8(getPredefinedString(n)), "") << n;
        // The label starts with a text of its own so that the check can tell a getter that empties
        // its result from one that returns without touching it.
        CStr255_AC label("unchanged");
        getPredefinedLabel(n, label);
        EXPECT_EQ(Utf8(label), "") << n;
    }
    // A set with a valid number rewrites all twenty records, which would also replace the short
    // and non-data values planted above. Comparing the whole domain therefore shows that an
    // out-of-range set stores nothing at all, not merely nothing under its own number.
    const PlistValue before = UserDefaults::standardUserDefaults().persistentDomain();
    setPredefinedString(21, Mac("Lost"));
    setPredefinedString(0, Mac("Lost"));
    EXPECT_EQ(UserDefaults::standardUserDefaults().persistentDomain(), before);
}

// ---- The edit windows -----------------------------------------------------------------------

TEST_F(PredefinedTextsTest, StringsWindowShowsAndStoresTheTexts)
{
    setPredefinedString(11, Mac("Eleven"));
    std::string title, first, eleventh, twentieth, firstLabel, twentiethLabel;
    Respond([&](TWindow* window) {
        title = Utf8(window->GetTitle());
        first = TextOf(window, Id("st00"));
        // The last character of the id is '0' plus the number less one, running on through the
        // character codes after '9'. Text 11 gives '0' + 10, which is ':', and text 20 gives '0' +
        // 19, which is 'C'. So "st04" below is text 5.
        eleventh = TextOf(window, Id("st0:"));
        twentieth = TextOf(window, Id("st0C"));
        firstLabel = TextOf(window, Id("tt00"));
        twentiethLabel = TextOf(window, Id("tt0C"));
        // The accented letter checks the conversion from the field to the stored text and back.
        // The space after \xa9 also ends the hex escape.
        Type(window, Id("st04"), QString::fromUtf8("Caf\xc3\xa9 Rose"));
        Press(window, Id("ok  "));
        return Id("ok  ");
    });
    // The responder runs inside this call, so the captured locals are filled by the time it
    // returns. The result is true for OK and false for Cancel.
    EXPECT_TRUE(GoToSetupStringsWindowAll());
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_EQ(title, "Edit Text Strings");
    EXPECT_EQ(first, "String 1");
    EXPECT_EQ(eleventh, "Eleven");
    EXPECT_EQ(twentieth, "String 20");
    EXPECT_EQ(firstLabel, "Label 1:");
    EXPECT_EQ(twentiethLabel, "Label 20:");
    EXPECT_EQ(Utf8(getPredefinedString(5)), "Caf\xc3\xa9 Rose");
    EXPECT_EQ(Utf8(getPredefinedString(11)), "Eleven");
}

TEST_F(PredefinedTextsTest, CancelStoresNothingEvenAfterALoad)
{
    const std::string file = vorltest::TestRoot() + "/Loaded";
    vorltest::WriteFileBytes(file, TextFileBytes("Loaded "));
    vorltest::FileDialogResponder files;
    files.AnswerPath(file);
    std::string loaded;
    Respond([&](TWindow* window) {
        Type(window, Id("st00"), "Typed");
        // The load comes after the typing, so the cancel has both a typed text and a loaded file
        // to throw away.
        Press(window, Id("load"));
        loaded = TextOf(window, Id("st0C"));
        Press(window, Id("canc"));
        return Id("canc");
    });
    EXPECT_FALSE(GoToSetupStringsWindowAll());
    EXPECT_EQ(loaded, "Loaded 20");
    ASSERT_EQ(files.Records().size(), 1u);
    // The dialog starts in the preferences folder, although the file it is answered with lies
    // elsewhere.
    EXPECT_EQ(files.Records()[0].folder.toStdString(), PreferencesFolderPath());
    // Stronger than comparing the texts: a cancel that wrote the defaults back would pass the two
    // checks below but fail here.
    EXPECT_FALSE(AnyTextStored());
    EXPECT_EQ(Utf8(getPredefinedString(1)), "String 1");
    EXPECT_EQ(Utf8(getPredefinedString(20)), "String 20");
}

TEST_F(PredefinedTextsTest, LabelsWindowTakesAtMost25Characters)
{
    std::vector<std::string> statics;
    std::string title, typed;
    Respond([&](TWindow* window) {
        title = Utf8(window->GetTitle());
        KeepScreenshot(window, "edit-text-labels");
        for (short n = 1; n <= 20; ++n)
            statics.push_back(TextOf(window, TPredefinedTextsEditWindow::StaticTextID(n)));
        // Thirty characters, 26 letters and four digits. The first 25 survive, which ends the text
        // at Y, and both the field and the stored label must show that cut.
        Type(window, Id("st01"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
        typed = TextOf(window, Id("st01"));
        Type(window, Id("st0:"), "Teacher");
        Press(window, Id("ok  "));
        return Id("ok  ");
    });
    EXPECT_TRUE(GoToSetupLabelsWindow());
    EXPECT_EQ(title, "Edit Text Labels");
    ASSERT_EQ(statics.size(), 20u);
    for (short n = 1; n <= 20; ++n)
        EXPECT_EQ(statics[std::size_t(n - 1)], "Label " + std::to_string(n) + ":");
    EXPECT_EQ(typed, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    CStr255_AC label;
    getPredefinedLabel(2, label);
    EXPECT_EQ(Utf8(label), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    getPredefinedLabel(11, label);
    EXPECT_EQ(Utf8(label), "Teacher");
    // The strings are left alone.
    EXPECT_EQ(Utf8(getPredefinedString(2)), "String 2");
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(PredefinedTextsTest, SavedFilesHoldTwentyRecordsOfTheirType)
{
    // The same steps run for both windows. Each row pairs the function that opens a window with
    // the file type it saves and the prefix of its default texts.
    const struct {
        std::function<bool()> open;
        const char* type;
        OSType fileType;
        const char* prefix;
    } kCases[] = {
        { GoToSetupStringsWindowAll, "qvis", MakeOSType("qvis"), "String " },
        { GoToSetupLabelsWindow, "qvil", MakeOSType("qvil"), "Label " },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        const std::string name = std::string("Saved ") + c.type;
        vorltest::FileDialogResponder files;
        files.AnswerSave(0, PreferencesFolderPath(), QString::fromStdString(name));
        Respond([&](TWindow* window) {
            // Saving writes the file but leaves the window open, so it still has to be closed.
            // Cancel does that and makes the open function return false.
            Press(window, Id("save"));
            Press(window, Id("canc"));
            return Id("canc");
        });
        EXPECT_FALSE(c.open());
        ASSERT_EQ(files.Records().size(), 1u);
        EXPECT_TRUE(files.Records()[0].isSave);
        EXPECT_EQ(files.Records()[0].startName.toStdString(), "Untitled");
        EXPECT_EQ(files.Records()[0].prompt.toStdString(), "Save");

        const std::string path = PreferencesFolderPath() + "/" + name;
        // Compares all 5120 bytes, twenty records of 256, so the padding after each text must be
        // zero too. Labels are saved without the colon that the strings window adds on screen.
        EXPECT_EQ(vorltest::ReadFileBytes(path), TextFileBytes(c.prefix));
        const FSSpec fileSpec = SpecOf(path);
        FInfo info {};
        ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
        EXPECT_EQ(info.fdType, c.fileType);
        EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
    }
}

TEST_F(PredefinedTextsTest, FailedSaveKeepsTheOldFile)
{
    const std::string path = PreferencesFolderPath() + "/Texts";
    const std::vector<unsigned char> old = TextFileBytes("Old ");
    vorltest::WriteFileBytes(path, old);

    PredefinedTexts texts;
    for (auto& text : texts)
        text = Mac("New");
    {
        // The forced failure lasts only as long as this block. The same write is repeated after it
        // and must then succeed, which shows that the failure came from the sync and not from the
        // arguments.
        vorltest::FailingDataSync failing;
        EXPECT_NE(WritePredefinedTextFile(SpecOf(path), kPredefinedStringsFileType, texts), noErr);
    }
    // The old contents must be intact to the last byte, so a write that fails may not have emptied
    // or partly overwritten the file.
    EXPECT_EQ(vorltest::ReadFileBytes(path), old);
    EXPECT_EQ(WritePredefinedTextFile(SpecOf(path), kPredefinedStringsFileType, texts), noErr);
    EXPECT_EQ(vorltest::ReadFileBytes(path).size(), 5120u);
}

TEST_F(PredefinedTextsTest, LoadingAShortFileReplacesOnlyItsWholeRecords)
{
    const std::string path = vorltest::TestRoot() + "/Short";
    vorltest::WriteFileBytes(path, TextFileBytes("Short ", 1000));
    PredefinedTexts texts;
    for (short n = 1; n <= 20; ++n)
        texts[std::size_t(n - 1)] = Mac("Field " + std::to_string(n));
    // 1000 bytes hold three whole records of 256, ending at 768. The fourth has its complete text
    // "Short 4" within the remaining 232 bytes but is still not taken, so element 3 keeps "Field
    // 4".
    EXPECT_EQ(ReadPredefinedTextFile(SpecOf(path), texts), 3);
    EXPECT_EQ(Utf8(texts[0]), "Short 1");
    EXPECT_EQ(Utf8(texts[2]), "Short 3");
    EXPECT_EQ(Utf8(texts[3]), "Field 4");
    EXPECT_EQ(Utf8(texts[19]), "Field 20");

    // The same through the window.
    vorltest::FileDialogResponder files;
    files.AnswerPath(path);
    std::vector<std::string> shown;
    Respond([&](TWindow* window) {
        Press(window, Id("load"));
        for (short n = 1; n <= 5; ++n)
            shown.push_back(TextOf(window, TPredefinedTextsEditWindow::FieldID(n)));
        Press(window, Id("ok  "));
        return Id("ok  ");
    });
    EXPECT_TRUE(GoToSetupStringsWindowAll());
    EXPECT_EQ(shown, (std::vector<std::string> { "Short 1", "Short 2", "Short 3", "String 4", "String 5" }));
    EXPECT_EQ(Utf8(getPredefinedString(3)), "Short 3");
    EXPECT_EQ(Utf8(getPredefinedString(4)), "String 4");

    // Starts from a valid spec and changes only the name, so the file is what cannot be found, not
    // its folder. The name is a Pascal string whose length byte 7 counts the letters of "Missing".
    FSSpec missing = SpecOf(path);
    const unsigned char kMissing[] = "\x07Missing";
    std::memcpy(missing.name, kMissing, sizeof kMissing);
    // A file that cannot be read gives -1, which keeps it apart from a count of records read.
    EXPECT_EQ(ReadPredefinedTextFile(missing, texts), -1);
}

// ---- The list window --------------------------------------------------------------------------

TEST_F(PredefinedTextsTest, ListWindowEditsTheSelectedRow)
{
    setPredefinedString(3, Mac("Gym"));
    std::unique_ptr<TWindow> window(NewTemplateWindow(kPredefStringsListWindowID, nullptr));
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<TPredefStringsList*>(window->FindSubView(Id("prst")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetNumberOfRows(), 20);
    for (short row = 1; row <= 20; ++row) {
        EXPECT_EQ(list->GetRowHeight(row), 16);
        CStr255_AC label, string;
        // Column 1 holds the label and column 2 the string. Rows count from 1 and match the text
        // numbers.
        list->GetText(GridCell { row, 1 }, label);
        list->GetText(GridCell { row, 2 }, string);
        EXPECT_EQ(Utf8(label), "Label " + std::to_string(row));
        EXPECT_EQ(Utf8(string), row == 3 ? "Gym" : "String " + std::to_string(row));
    }

    KeepScreenshot(window.get(), "predefined-texts-list");
    std::string prompt, field;
    Respond([&](TWindow* dialog) {
        KeepScreenshot(dialog, "edit-one-text");
        prompt = TextOf(dialog, Id("text"));
        field = TextOf(dialog, Id("name"));
        Type(dialog, Id("name"), "Hall");
        Press(dialog, Id("ok  "));
        return Id("ok  ");
    });
    // A click on row 3, then a double click.
    const CLongRect_AC cell = list->GetCellRect(GridCell { 3, 2 });
    // Four units in from the corner, so that the point falls inside the cell and not on its edge.
    CLongPoint_AC where(cell.left + 4, cell.top + 4);
    TToolboxEvent click;
    list->DoMouseCommand(where, &click, CPoint_AC(0, 0));
    // The click was in column 2, yet the cell in column 1 is selected as well: selection covers
    // the whole row.
    EXPECT_TRUE(list->IsCellSelected(GridCell { 3, 1 }));
    TToolboxEvent doubleClick;
    doubleClick.fClickCount = 2;
    list->DoMouseCommand(where, &doubleClick, CPoint_AC(0, 0));
    // One window after both clicks means that the single click only selected and the double click
    // opened the dialog.
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_EQ(prompt, "Edit String");
    EXPECT_EQ(field, "Gym");
    CStr255_AC shown;
    list->GetText(GridCell { 3, 2 }, shown);
    EXPECT_EQ(Utf8(shown), "Hall");

    // The label through its button; a cancel changes nothing.
    Respond([&](TWindow* dialog) {
        prompt = TextOf(dialog, Id("text"));
        Type(dialog, Id("name"), "Room");
        Press(dialog, Id("ok  "));
        return Id("ok  ");
    });
    // The buttons work on the selected row, which is still row 3 from the clicks above. The double
    // click edited the string because it fell in column 2.
    Press(window.get(), Id("edlb"));
    EXPECT_EQ(prompt, "Edit Label");
    list->GetText(GridCell { 3, 1 }, shown);
    EXPECT_EQ(Utf8(shown), "Room");
    Respond([&](TWindow* dialog) {
        Type(dialog, Id("name"), "Never");
        Press(dialog, Id("canc"));
        return Id("canc");
    });
    Press(window.get(), Id("edst"));
    list->GetText(GridCell { 3, 2 }, shown);
    EXPECT_EQ(Utf8(shown), "Hall");

    // The list stores its texts when it goes.
    window.reset();
    EXPECT_EQ(Utf8(getPredefinedString(3)), "Hall");
    CStr255_AC label;
    getPredefinedLabel(3, label);
    EXPECT_EQ(Utf8(label), "Room");
}

// ---- The dictionary form ----------------------------------------------------------------------

TEST_F(PredefinedTextsTest, DictionaryFormHoldsTwentyTextsWithSignedStyles)
{
    tPredefinedStrings record {};
    // The two calls count differently. This one takes an index from 0, so 6 yields "Label 7" and
    // "String 7", while writePredefinedStringsSettings takes the number from 1, so the record goes
    // in as 7 and appears at index 6 of the array.
    TPredefinedStringHandler::InitializeStringToDefault(&record, 6);
    record.textStyle.red = 65535;
    record.textStyle.green = 32768;
    record.textStyle.blue = 100;
    record.textStyle.justification = -1;
    ASSERT_TRUE(writePredefinedStringsSettings(&record, 7));
    EXPECT_FALSE(writePredefinedStringsSettings(&record, 21));

    const PlistValue dictionary = myConvertPredefinedStrings();
    const PlistValue& texts = dictionary.value("predefinedStrings");
    ASSERT_TRUE(texts.isArray());
    ASSERT_EQ(texts.count(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(texts.at(i).value("label").toString().toStdString(), "Label " + std::to_string(i + 1));
        EXPECT_EQ(texts.at(i).value("string").toString().toStdString(), "String " + std::to_string(i + 1));
    }
    const PlistValue& style = texts.at(6).value("textStyle");
    // The dictionary gives the colour parts as signed 16-bit numbers: 65535 becomes -1 and 32768
    // becomes -32768, while 100 fits and stays as it is.
    EXPECT_EQ(style.value("textColor").value("red").toInteger(), -1);
    EXPECT_EQ(style.value("textColor").value("green").toInteger(), -32768);
    EXPECT_EQ(style.value("textColor").value("blue").toInteger(), 100);
    EXPECT_EQ(style.value("size").toInteger(), 12);
    EXPECT_EQ(style.value("font").toInteger(), 3);
    EXPECT_EQ(style.value("face").toInteger(), 0);
    EXPECT_EQ(style.value("justification").toInteger(), -1);

    // The readable dump takes it under its slot.
    const PlistValue dump = CopyPreferenceDumpDictionary();
    EXPECT_EQ(dump.value("predefinedStrings"), dictionary);
}

// ---- The preference panel ---------------------------------------------------------------------

TEST_F(PredefinedTextsTest, PanelOpensTheEditWindows)
{
    constexpr short kEditableTextConstant = 6;
    ASSERT_NE(getItemNumberFromConstant(kEditableTextConstant), 0);
    vorltest::PreferencePanelWindow prefs(kEditableTextConstant);
    auto* panel = dynamic_cast<TPredefinedTextPrefs*>(prefs.Panel());
    ASSERT_NE(panel, nullptr);
    KeepScreenshot(prefs.Window(), "editable-text-panel");

    std::vector<std::string> titles;
    std::vector<bool> kinds;
    Respond([&](TWindow* window) {
        titles.push_back(Utf8(window->GetTitle()));
        // The class is checked besides the title: the strings window must not be a
        // TEditLabelsWindow, and the labels window must be one.
        kinds.push_back(dynamic_cast<TEditLabelsWindow*>(window) != nullptr);
        Press(window, Id("canc"));
        return Id("canc");
    });
    prefs.Click("edst");
    prefs.Click("edlb");
    EXPECT_EQ(titles, (std::vector<std::string> { "Edit Text Strings", "Edit Text Labels" }));
    EXPECT_EQ(kinds, (std::vector<bool> { false, true }));

    setPredefinedString(1, Mac("Kept"));
    // Restoring the panel's factory settings must not wipe out texts the user has entered.
    panel->SetFactorySettings();
    EXPECT_EQ(Utf8(getPredefinedString(1)), "Kept");

    auto* strings = prefs.Find<TControl>("edst");
    auto* labels = prefs.Find<TControl>("edlb");
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(labels, nullptr);
    panel->ViewsEnable(false);
    EXPECT_TRUE(strings->IsDimmed());
    EXPECT_TRUE(labels->IsDimmed());
    panel->ViewsEnable(true);
    EXPECT_FALSE(strings->IsDimmed());
    EXPECT_FALSE(labels->IsDimmed());
}

// ---- The layout view's popup ------------------------------------------------------------------

TEST_F(PredefinedTextsTest, LayoutViewListsTheLabelsAsTheyAreWhenItOpens)
{
    {
        // The block matters: the handler stores its labels when it is destroyed, and that has to
        // happen before the window below is made and reads them.
        TPredefinedStringHandler handler;
        handler.SetLabel(4, Mac("Teacher"));
        // In the Menu Manager a semicolon in appended item text separates items. This label must
        // stay one item, which the count of 20 and the text of item 20 confirm.
        handler.SetLabel(20, Mac("Location; Room"));
    }
    std::unique_ptr<TWindow> window(NewTemplateWindow(9943, nullptr));
    ASSERT_NE(window, nullptr);
    MenuRef menu = GetMenuHandle(kPredefinedTextMenuID);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(CountMenuItems(menu), 20);
    for (short item = 1; item <= 20; ++item) {
        Str255 text {};
        GetMenuItemText(menu, item, text);
        const std::string expected = item == 4 ? "Teacher" : item == 20 ? "Location; Room" : "Label " + std::to_string(item);
        EXPECT_EQ(Utf8(CStr255_AC(text)), expected) << item;
    }
    window.reset();
    // Menus are looked up by ID in a list shared by the whole program. These are taken out so that
    // the next window starts without the ones set up for the first.
    DeleteMenu(10);
    DeleteMenu(13);

    // A label changed later shows in the next window.
    {
        TPredefinedStringHandler handler;
        handler.SetLabel(4, Mac("Coach"));
    }
    window.reset(NewTemplateWindow(9943, nullptr));
    Str255 text {};
    GetMenuItemText(GetMenuHandle(kPredefinedTextMenuID), 4, text);
    EXPECT_EQ(Utf8(CStr255_AC(text)), "Coach");
    // Still 20 and not 40, so the second window did not add its labels to an earlier set.
    EXPECT_EQ(CountMenuItems(GetMenuHandle(kPredefinedTextMenuID)), 20);
    window.reset();
    DeleteMenu(10);
    DeleteMenu(13);
}

} // namespace
