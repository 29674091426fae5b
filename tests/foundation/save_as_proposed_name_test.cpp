// The save-as dialog with the format popup opens on the name its caller
// proposes, with the extension of the chosen format and the base selected.

#include "foundation/FileDialogs.h"
#include "prefs/OutputPrefs.h"

#include "files/Files.h"
#include "support/FileDialogResponder.h"
#include "support/TestEnvironment.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace {

using vorltest::FileDialogResponder;

// Checks the name the save dialog opens with, the part of it that is selected, and the name that
// comes back after a change of format. A responder prepared beforehand answers the dialog and
// records what it showed. The popup item, the original extension and the save type are global, so
// SetUp keeps their values and TearDown restores them.
struct SaveAsProposedName : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        folder = filetest::Scratch("proposed");
        savedItem = gSelectedItemRef();
        savedExtension = gOriginalExtensionRef();
        savedType = getCurrentSaveAsType();
        // Emptied so that an extension left by earlier code cannot find its way into the names
        // checked here.
        gOriginalExtensionRef() = CStr255_AC();
        FSSpec start = filetest::FolderSpec(folder);
        start.name[0] = 0;
        setDefaultFolder(&start);
    }
    void TearDown() override
    {
        gSelectedItemRef() = savedItem;
        gOriginalExtensionRef() = savedExtension;
        setCurrentSaveAsType(savedType);
    }

    std::string folder;
    short savedItem { 1 };
    CStr255_AC savedExtension;
    short savedType { 1 };
};

// "IMG_0001.JPG" with type 2 opens as "IMG_0001.TIF" with only "IMG_0001" selected, so typing
// replaces the base and leaves the extension.
TEST_F(SaveAsProposedName, StartsOnTheCallersNameWithTheChosenTypesExtension)
{
    const struct {
        const char* name;
        short type;
        const char* start;
        const char* selected;
    } cases[] = {
        { "Temp File", 8, "Temp File.PSD", "Temp File" },
        { "Temp File 2", 9, "Temp File 2.PNG", "Temp File 2" },
        { "IMG_0001.JPG", 2, "IMG_0001.TIF", "IMG_0001" }, // the old extension gives way
        { "Temp File", 1, "Temp File", "Temp File" },      // no type chosen: no extension
        { "", 3, "Untitled.JPG", "Untitled" },             // nothing proposed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCurrentSaveAsType(c.type);
        FileDialogResponder responder;
        // The answer must be ready before the call, which returns only once the dialog is closed.
        responder.AnswerCancel();
        FSSpec fileSpec = filetest::FolderSpec(folder);
        fileSpec.name[0] = 0;
        EXPECT_EQ(MySaveFileAs(&fileSpec, CStr255_AC(c.name), 0), userCanceledErr);
        ASSERT_EQ(responder.Records().size(), 1u);
        EXPECT_EQ(responder.Records()[0].startName.toStdString(), c.start);
        EXPECT_EQ(responder.Records()[0].selectedText.toStdString(), c.selected);
    }
}

TEST_F(SaveAsProposedName, ThePopupRenamesTheProposedName)
{
    setCurrentSaveAsType(8);
    FileDialogResponder responder;
    responder.AnswerSave(3, folder); // JPEG, the name field as it stands
    FSSpec fileSpec = filetest::FolderSpec(folder);
    fileSpec.name[0] = 0;
    ASSERT_EQ(MySaveFileAs(&fileSpec, CStr255_AC("Temp File 2"), 0), noErr);
    // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]), "Temp File 2.JPG");
    // The format picked in the dialog, 3, has replaced the 8 set at the start as the current type.
    EXPECT_EQ(getCurrentSaveAsType(), 3);
}

} // namespace
