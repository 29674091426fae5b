// Save dialogs: the start name, the save-as popup rewriting the extension,
// the file named for writing, and an existing file left in place.

#include "foundation/FileDialogs.h"
#include "prefs/OutputPrefs.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "support/FileDialogResponder.h"
#include "support/TestEnvironment.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using vorltest::FileDialogResponder;

// The save dialogs keep the selected item, the save-as type, the original extension and the
// default folder in globals that outlive a test. SetUp puts all four back to a known state, so a
// test doesn't depend on which one ran before it.
struct DialogsSave : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        folder = filetest::Scratch("save");
        gSelectedItemRef() = 1;
        setCurrentSaveAsType(1);
        // Popup item 1 takes its extension from this global, so a value left by an earlier test
        // would alter the names.
        gOriginalExtensionRef() = CStr255_AC();
        FSSpec start = filetest::FolderSpec(folder);
        start.name[0] = 0;
        setDefaultFolder(&start);
    }

    // The empty name makes the spec stand for the scratch folder itself, so a dialog given it
    // opens there.
    FSSpec FolderItself() const
    {
        FSSpec fileSpec = filetest::FolderSpec(folder);
        fileSpec.name[0] = 0;
        return fileSpec;
    }

    std::string folder;
};

// Reads the Pascal name by its length byte, since no terminator marks the end. "Class.PNG" has a
// length byte of 9.
std::string NameOf(const FSSpec& fileSpec)
{
    return std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
}

TEST_F(DialogsSave, ImageTypeStartsUntitledWithTheTypeExtensionAndTheBaseSelected)
{
    setCurrentSaveAsType(2); // TIFF
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "MySaveFile" : "MySaveFileAs");
        FileDialogResponder responder;
        responder.AnswerCancel();
        FSSpec fileSpec = FolderItself();
        const FSSpec before = fileSpec;

        // The two functions report a cancel differently, MySaveFile with -1 and MySaveFileAs with
        // userCanceledErr, so a caller can't test both in the same way.
        if (which == 0)
            EXPECT_EQ(MySaveFile(&fileSpec, "Picture", MakeOSType("TIFF"), "Save Image"), -1);
        else
            EXPECT_EQ(MySaveFileAs(&fileSpec, "Picture", 0), userCanceledErr);

        ASSERT_EQ(responder.Records().size(), 1u);
        const auto& shown = responder.Records()[0];
        EXPECT_TRUE(shown.isSave);
        EXPECT_TRUE(shown.hasSaveAsPopup);
        // MySaveFile starts on "Untitled", MySaveFileAs on the caller's name.
        EXPECT_EQ(shown.startName, which == 0 ? "Untitled.TIF" : "Picture.TIF");
        // Only the base is selected, so typing a new name leaves ".TIF" in place. "Picture" came
        // in without an extension and was given the one of type 2.
        EXPECT_EQ(shown.selectedText, which == 0 ? "Untitled" : "Picture");
        if (which == 0) {
            EXPECT_EQ(shown.prompt, "Save the file as:"); // entry 40 of the prompts
        }
        EXPECT_EQ(shown.folder.toStdString(), folder);
        // A cancel changes nothing, the current save-as type included.
        EXPECT_EQ(std::memcmp(&fileSpec, &before, sizeof fileSpec), 0);
        EXPECT_EQ(getCurrentSaveAsType(), 2);
    }
}

TEST_F(DialogsSave, SaveFileOpensInTheFolderOfTheFileItIsGiven)
{
    // The default folder is elsewhere; the given file's folder wins, for text
    // and for image types alike, and becomes the default folder.
    const std::string other = filetest::Scratch("elsewhere");
    FSSpec elsewhere = filetest::FolderSpec(other);
    elsewhere.name[0] = 0;
    // TEXT opens a dialog without the popup and TIFF one with it, so both forms are covered.
    for (const OSType type : { MakeOSType("TEXT"), MakeOSType("TIFF") }) {
        SCOPED_TRACE(type);
        // The round before moved the default folder to the file's folder, so it is set elsewhere
        // again. Otherwise the second round would pass without proving anything.
        setDefaultFolder(&elsewhere);
        vorltest::WriteFileBytes(folder + "/old.tif", { 'x' });
        FSSpec fileSpec = filetest::ItemSpec(folder, "old.tif"); // item form: the file in its folder
        FileDialogResponder responder;
        responder.AnswerCancel();
        EXPECT_EQ(MySaveFile(&fileSpec, "new", type, ""), -1);
        EXPECT_EQ(responder.Records().at(0).folder.toStdString(), folder);
        // The default folder has moved although the dialog was cancelled. Both IDs are cast to
        // SInt32 so that they compare in one width.
        EXPECT_EQ(SInt32(gDefaultFolderFSSpecRef().parID), SInt32(fileSpec.parID));
    }
}

TEST_F(DialogsSave, TextTypeKeepsTheGivenNameAndHasNoPopup)
{
    FileDialogResponder responder;
    // Without arguments the responder accepts the dialog with the name it offers.
    responder.AnswerSave();
    FSSpec fileSpec = FolderItself();

    ASSERT_EQ(MySaveFile(&fileSpec, "report.txt", MakeOSType("TEXT"), "Export"), 0);

    const auto& shown = responder.Records().at(0);
    EXPECT_FALSE(shown.hasSaveAsPopup);
    // The current save-as type has no say for text, so ".txt" is not replaced.
    EXPECT_EQ(shown.startName, "report.txt");
    EXPECT_EQ(NameOf(fileSpec), "report.txt");
    SInt16 v = 0;
    SInt32 dirID = 0;
    ASSERT_EQ(DirIDOfPath(folder, &v, &dirID), noErr);
    EXPECT_EQ(fileSpec.vRefNum, v);
    EXPECT_EQ(static_cast<SInt32>(fileSpec.parID), dirID); // item form: the folder's own id as the parent
}

TEST_F(DialogsSave, PopupItemsRewriteTheExtensionOfTheTypedName)
{
    // Item 1 has no fixed extension and restores this one, which is why the last case below
    // expects ".DCR".
    gOriginalExtensionRef() = ".DCR";
    struct Case {
        int item;
        const char* expected;
    } const cases[] = {
        { 3, "Portrait.JPG" }, { 9, "Portrait.PNG" }, { 7, "Portrait.TARGA" }, { 1, "Portrait.DCR" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each save stores its chosen item as the current type, so the start value has to be set
        // again in each round.
        setCurrentSaveAsType(2); // the popup starts at TIFF
        FileDialogResponder responder;
        // The typed name still ends in ".TIF" when the popup item is applied. Item 9, for example,
        // keeps "Portrait" and turns the ending into ".PNG".
        responder.AnswerSave(c.item, {}, "Portrait.TIF");
        FSSpec fileSpec = FolderItself();
        // The type passed is JPEG in all four cases, yet the result follows the popup item.
        ASSERT_EQ(MySaveFile(&fileSpec, "", MakeOSType("JPEG"), ""), 0);
        const auto& shown = responder.Records().at(0);
        EXPECT_EQ(shown.finalName.toStdString(), c.expected);
        EXPECT_EQ(shown.finalSelectedText, "Portrait"); // typing replaces the base, keeps the extension
        EXPECT_EQ(NameOf(fileSpec), c.expected);
        // The choice is kept in two places, the selected item and the current save-as type, and
        // the two have to agree after a save.
        EXPECT_EQ(gSelectedItemRef(), c.item);
        EXPECT_EQ(getCurrentSaveAsType(), c.item);
    }
}

TEST_F(DialogsSave, EverySaveWithThePopupStoresTheChosenType)
{
    // The lambdas turn three ways of reporting success into one bool, so the same checks can run
    // on each save function.
    struct Case {
        const char* name;
        std::function<bool(FSSpec*)> save;
    };
    const std::vector<Case> cases = {
        { "MySaveFile", [](FSSpec* f) { return MySaveFile(f, "", MakeOSType("JPEG"), "") == 0; } },
        { "MySaveFileAs", [](FSSpec* f) { return MySaveFileAs(f, "", 0) == noErr; } },
        { "facade SaveFile", [](FSSpec* f) {
             CVorlNavClass nav;
             nav.SetSaveFileType(MakeOSType("JPEG"));
             return nav.SaveFile(f);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 1 makes sure that the 9 found afterwards was stored by this save and not
        // left by the previous case.
        setCurrentSaveAsType(1);
        FileDialogResponder responder;
        responder.AnswerSave(9, folder, "Class.TIF");
        FSSpec fileSpec = FolderItself();
        ASSERT_TRUE(c.save(&fileSpec));
        EXPECT_EQ(NameOf(fileSpec), "Class.PNG");
        EXPECT_EQ(getCurrentSaveAsType(), 9);
        // The next dialog offers the type chosen last.
        responder.AnswerCancel();
        // fileSpec now names Class.PNG, but the start name doesn't come from it: the name passed
        // is empty, so the dialog falls back to "Untitled" with the stored type's extension.
        c.save(&fileSpec);
        EXPECT_EQ(responder.Records().at(1).startName, "Untitled.PNG");
    }
}

// The functions only report where to write. The user's consent to replace a file removes and
// empties nothing, so the old contents survive until the caller writes.
TEST_F(DialogsSave, SaveAsLeavesAnExistingFileUntilTheCallerReplacesIt)
{
    const std::string existing = folder + "/Album.tmpl";
    vorltest::WriteFileBytes(existing, { 'o', 'l', 'd' });
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        FileDialogResponder responder;
        responder.AnswerSave(0, folder, "Album.tmpl");
        FSSpec fileSpec = FolderItself();
        // mySaveImportFile is held to the same rule as MySaveFileAs.
        const OSErr err = which == 0 ? MySaveFileAs(&fileSpec, "Album.tmpl", 0)
                                     : mySaveImportFile(&fileSpec, "Album.tmpl", MakeOSType("TEXT"), "Export");
        ASSERT_EQ(err, noErr);
        EXPECT_EQ(NameOf(fileSpec), "Album.tmpl");
        EXPECT_EQ(vorltest::ReadFileBytes(existing), (std::vector<unsigned char> { 'o', 'l', 'd' }));
    }
}

TEST_F(DialogsSave, SaveAsTitleAndCancel)
{
    FileDialogResponder responder;
    responder.AnswerCancel();
    FSSpec fileSpec = FolderItself();
    const FSSpec before = fileSpec;
    EXPECT_EQ(MySaveFileAs(&fileSpec, "x", 0), userCanceledErr);
    // The title ends in the single ellipsis character, not in three full stops.
    EXPECT_EQ(responder.Records().at(0).title, QString::fromUtf8("Save As\u2026"));
    EXPECT_EQ(std::memcmp(&fileSpec, &before, sizeof fileSpec), 0);
}

// This test runs without the fixture, so it sets the original extension itself before item 1 is
// used.
TEST(DialogsSaveAsName, ApplySaveAsTypeKeepsTheBaseAndSelectsIt)
{
    gOriginalExtensionRef() = ".CR2";
    short selected = 0;
    EXPECT_EQ(ApplySaveAsTypeToName(3, "Portrait.TIF", &selected), "Portrait.JPG");
    // The result is the number of characters to select from the start, here the 8 of "Portrait".
    EXPECT_EQ(selected, 8);
    EXPECT_EQ(ApplySaveAsTypeToName(1, "Portrait.TIF", &selected), "Portrait.CR2");
    EXPECT_EQ(ApplySaveAsTypeToName(0, "Portrait", &selected), "Portrait.CR2"); // below 1 counts as 1
    // Only the part after the last dot is replaced, so the base is "a.b" and the selection is 3.
    // Item 6 gives ".TIF", as item 2 does.
    EXPECT_EQ(ApplySaveAsTypeToName(6, "a.b.PSD", &selected), "a.b.TIF");
    EXPECT_EQ(selected, 3);
}

TEST(DialogsAskSaveChanges, AnswersOneTwoThree)
{
    vorltest::EnsureQtApplication();
    FileDialogResponder responder;
    responder.AnswerButton("Save");
    // The button's label has a curly apostrophe, and the answer spells it the same way.
    responder.AnswerButton(QString::fromUtf8("Don\u2019t Save"));
    responder.AnswerButton("Cancel");
    // The results don't follow the order of the answers queued above: Save gives 1, Don't Save
    // gives 3 and Cancel gives 2.
    EXPECT_EQ(myAskSaveChanges("Layout 1"), 1);
    EXPECT_EQ(myAskSaveChanges("Layout 1"), 3);
    EXPECT_EQ(myAskSaveChanges("Layout 1"), 2);
    EXPECT_TRUE(responder.Records().at(0).prompt.contains("Layout 1"));
}

} // namespace
