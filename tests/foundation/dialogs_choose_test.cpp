// Choose dialogs: folders answer with their own id, invisible and hidden
// items are not offered, type lists and the import filter.

#include "foundation/FileDialogs.h"
#include "foundation/StringUtilities.h"

#include "base/MacException_AC.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "support/FileDialogResponder.h"
#include "support/TestEnvironment.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

namespace {

using vorltest::FileDialogResponder;

// Each test works in the scratch folder that SetUp obtains, and FileDialogResponder stands in for
// the user. A test queues its answers before it calls the dialog functions, which use them in the
// order queued. What each dialog showed is read afterwards from Records(), at the index of that
// call.
struct DialogsChoose : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        folder = filetest::Scratch("choose");
    }

    // A file with Finder type and flags in its sidecar.
    std::string MakeFile(const std::string& name, OSType type = 0, UInt16 flags = 0)
    {
        const std::string path = filetest::Touch(folder + "/" + name);
        // A plain file is left without Finder info, so a test can also hold items whose type was
        // never set.
        if (type || flags) {
            FSSpec fileSpec {};
            EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr);
            FInfo info {};
            info.fdType = type;
            info.fdCreator = kVorlCreator;
            info.fdFlags = flags;
            EXPECT_EQ(FSpSetFInfo(&fileSpec, &info), noErr);
        }
        return path;
    }

    // A spec with an empty name stands for the folder and for no item in it. The dialog tests use
    // it as the place where a dialog opens.
    FSSpec FolderItself() const
    {
        FSSpec fileSpec = filetest::FolderSpec(folder);
        // Byte 0 of a Pascal string is its length, so a zero here empties the name whatever bytes
        // follow.
        fileSpec.name[0] = 0;
        return fileSpec;
    }

    std::string folder;
};

// The name is a Pascal string without a terminator, so the length has to be passed along. For
// "Sittings", name[0] is 8 and the characters run from name[1] to name[8].
std::string NameOf(const FSSpec& fileSpec)
{
    return std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
}

TEST_F(DialogsChoose, ChoosingAFolderAnswersItsOwnDirectoryID)
{
    const std::string chosen = filetest::MakeFolders(folder + "/Sittings");
    SInt16 expectedVolume = 0;
    SInt32 expectedID = 0;
    // The expected volume and ID come straight from the path, so the dialogs are checked against a
    // value they did not produce.
    ASSERT_EQ(DirIDOfPath(chosen, &expectedVolume, &expectedID), noErr);
    SInt16 parentVolume = 0;
    SInt32 parentID = 0;
    ASSERT_EQ(DirIDOfPath(folder, &parentVolume, &parentID), noErr);

    FileDialogResponder responder;
    // One answer for each of the three choose functions below, all naming the same folder.
    responder.AnswerPath(chosen);
    responder.AnswerPath(chosen);
    responder.AnswerPath(chosen);

    // Both variables work in two directions: they carry the start folder in and the chosen folder
    // out.
    short vRefNum = parentVolume;
    long dirID = parentID;
    ASSERT_TRUE(myNewChooseFolder(vRefNum, dirID, false, 13));
    EXPECT_EQ(vRefNum, expectedVolume);
    EXPECT_EQ(dirID, expectedID);
    // The parent's ID went in, so a function that answered with the enclosing folder, or left
    // dirID alone, fails here.
    EXPECT_NE(dirID, parentID);
    EXPECT_EQ(responder.Records().at(0).prompt, "Please choose the destination folder.");
    EXPECT_EQ(responder.Records().at(0).folder.toStdString(), folder);

    FSSpec fileSpec {};
    // The first call overwrote both values with the chosen folder, so they go back to the parent
    // before the next dialog. The third call needs the same.
    vRefNum = parentVolume;
    dirID = parentID;
    ASSERT_TRUE(myChooseFolder(fileSpec, vRefNum, dirID, true, 9));
    EXPECT_EQ(dirID, expectedID);
    // The spec carries the folder's name while dirID carries its own ID, so the two results
    // describe the same folder in different ways.
    EXPECT_EQ(NameOf(fileSpec), "Sittings");

    vRefNum = parentVolume;
    dirID = parentID;
    ASSERT_TRUE(myChooseFFFolder(vRefNum, dirID, false, "Pick it"));
    EXPECT_EQ(dirID, expectedID);
    EXPECT_EQ(responder.Records().at(2).prompt, "Pick it");
}

TEST_F(DialogsChoose, CancelLeavesTheCallersValues)
{
    FileDialogResponder responder;
    responder.AnswerCancel();
    responder.AnswerCancel();
    // Arbitrary values that only have to come back unchanged.
    short vRefNum = 7;
    long dirID = 1234;
    EXPECT_FALSE(myNewChooseFolder(vRefNum, dirID, true, 13));
    EXPECT_EQ(vRefNum, 7);
    EXPECT_EQ(dirID, 1234);

    FSSpec fileSpec = FolderItself();
    const FSSpec before = fileSpec;
    EXPECT_EQ(MyChooseFile(&fileSpec, MakeOSType("pref"), 3), userCanceledErr);
    // The comparison covers the whole record, so a change to the volume, the parent or the name
    // bytes would show.
    EXPECT_EQ(std::memcmp(&fileSpec, &before, sizeof fileSpec), 0);
}

TEST_F(DialogsChoose, InvisibleAndHiddenItemsAreNotOffered)
{
    MakeFile("shown.tmpl", MakeOSType("tmpl"));
    MakeFile("secret.tmpl", MakeOSType("tmpl"), kIsInvisible);
    MakeFile(".dotfile");
    filetest::MakeFolders(folder + "/Visible folder");
    const std::string hiddenFolder = filetest::MakeFolders(folder + "/Hidden folder");
    {
        // A folder keeps its flags in DInfo and not in FInfo, so MakeFile can't hide it and the
        // flag is set by hand.
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(hiddenFolder, &fileSpec), noErr);
        DInfo info {};
        info.frFlags = kIsInvisible;
        ASSERT_EQ(FSpSetDInfo(&fileSpec, &info), noErr);
    }

    FileDialogResponder responder;
    responder.AnswerPath(folder + "/shown.tmpl");
    FSSpec fileSpec = FolderItself();
    // With kAllFilesType the type plays no part, so visibility alone decides what is missing from
    // the list.
    ASSERT_EQ(MyChooseFile(&fileSpec, kAllFilesType, 1), noErr);
    EXPECT_EQ(NameOf(fileSpec), "shown.tmpl");
    // Folders are offered next to files so that the user can walk into them. The order ignores
    // case: "shown" comes before "Visible", although a capital V has the lower character code.
    EXPECT_EQ(responder.Records().at(0).offered, (QStringList { "shown.tmpl", "Visible folder" }));
}

// What counts is whether the listed item itself is hidden, not whether a folder above it is. Here
// ".config" starts with a dot, yet the file two levels down is offered.
TEST_F(DialogsChoose, ADialogOpeningInsideAHiddenFolderStillListsIt)
{
    const std::string inside = filetest::MakeFolders(folder + "/.config/Vorl");
    filetest::Touch(inside + "/a.tmpl");
    FileDialogResponder responder;
    responder.AnswerCancel();
    FSSpec fileSpec = filetest::FolderSpec(inside);
    fileSpec.name[0] = 0;
    EXPECT_EQ(MyChooseFile(&fileSpec, kAllFilesType, 1), userCanceledErr);
    EXPECT_EQ(responder.Records().at(0).folder.toStdString(), inside);
    EXPECT_EQ(responder.Records().at(0).offered, (QStringList { "a.tmpl" }));
}

TEST_F(DialogsChoose, TypeListOffersFilesOfThatTypeOnly)
{
    MakeFile("Album.tmpl", MakeOSType("tmpl"));
    MakeFile("Key.tmp2", MakeOSType("tmp2"));
    MakeFile("notes.txt");
    MakeFile("untyped");

    FileDialogResponder responder;
    responder.AnswerCancel();
    responder.AnswerCancel();
    FSSpec fileSpec = FolderItself();
    // Both dialogs are cancelled, which leaves fileSpec as it was, so the second call opens in the
    // same folder.
    MyChooseFile(&fileSpec, MakeOSType("tmpl"), 5);
    MyChooseFile(&fileSpec, kAllFilesType, 1);
    // Key.tmp2 is left out because its type differs, and the last two files because they have no
    // type at all.
    EXPECT_EQ(responder.Records().at(0).offered, (QStringList { "Album.tmpl" }));
    EXPECT_EQ(responder.Records().at(0).prompt, "Please choose a template.");
    EXPECT_EQ(responder.Records().at(1).offered, (QStringList { "Album.tmpl", "Key.tmp2", "notes.txt", "untyped" }));
}

TEST_F(DialogsChoose, ImportDialogOffersTextFilesByTypeOrExactExtension)
{
    // The next three names differ only in case, so the test needs a file system that tells them
    // apart. On one that doesn't, they would be a single file and the expected list would not
    // match.
    MakeFile("names.TXT");
    MakeFile("names.txt");
    MakeFile("names.Txt");
    MakeFile("typed.Txt", MakeOSType("TEXT"));
    MakeFile("photo.jpg");
    filetest::MakeFolders(folder + "/Sub");

    FileDialogResponder responder;
    responder.AnswerPath(folder + "/names.TXT");
    FSSpec fileSpec = FolderItself();
    ASSERT_EQ(myChooseImportFile(&fileSpec, 0, "Import names"), noErr);
    EXPECT_EQ(NameOf(fileSpec), "names.TXT");
    // "TXT" and "txt" pass as extensions but the mixed "Txt" does not, so names.Txt is missing.
    // typed.Txt gets in through its TEXT type, and the folder Sub is not subject to the filter.
    EXPECT_EQ(responder.Records().at(0).offered, (QStringList { "names.TXT", "names.txt", "Sub", "typed.Txt" }));
}

TEST_F(DialogsChoose, FacadeSelectionAndGetSelectedFolderFSSpec)
{
    const std::string file = MakeFile("one.qvis", MakeOSType("qvis"));
    FileDialogResponder responder;
    responder.AnswerPath(file);
    CVorlNavClass nav;
    FSSpec start = FolderItself();
    // Folder, prompt and type are stored in the object first, since ChooseFile takes no arguments.
    nav.SetDefaultFolder(&start);
    nav.SetPrompt(4);
    nav.SetChooseFileType(MakeOSType("qvis"));
    ASSERT_TRUE(nav.ChooseFile());
    FSSpec chosen {};
    // Despite its name, the method hands back the spec of the chosen item, here a file.
    nav.GetSelectedFolderFSSpec(&chosen);
    EXPECT_EQ(NameOf(chosen), "one.qvis");
    ASSERT_EQ(nav.GetSelection().size(), 1u);

    // No dialog has run on this object, so there is no selection to return and the call throws.
    CVorlNavClass empty;
    EXPECT_THROW(empty.GetSelectedFolderFSSpec(&chosen), CMacException_AC);
}

TEST_F(DialogsChoose, SortedFileListOrdersByLongNameIgnoringCase)
{
    // The vector gets its full size at once because the list keeps pointers to its elements, and
    // growing it later could move them.
    std::vector<TFile> files(4);
    const char* names[] = { "beta.jpg", "Alpha.jpg", "alpha2.jpg", "A long name that does not fit in the short name of a Mac file.jpg" };
    TSortedByNameFileList list;
    for (int i = 0; i < 4; ++i) {
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(filetest::Touch(folder + "/" + names[i]), &fileSpec), noErr);
        ASSERT_EQ(files[i].Specify(fileSpec), noErr);
        list.Insert(&files[i]);
    }
    ASSERT_EQ(list.GetSize(), 4);
    // Positions count from 1. "A long" leads because a space sorts before the "l" of "Alpha", and
    // "Alpha.jpg" precedes "alpha2.jpg" because a full stop sorts before "2".
    EXPECT_EQ(list.At(1), &files[3]);
    EXPECT_EQ(list.At(2), &files[1]);
    EXPECT_EQ(list.At(3), &files[2]);
    EXPECT_EQ(list.At(4), &files[0]);
}

TEST_F(DialogsChoose, SortedFileListOrdersShortNamedFilesByTheirLongNamesNotTheirShortOnes)
{
    // Two long names whose short names (cut, with a hash of the whole name)
    // order the other way round.
    const std::string start = "A picture whose long name is cut at ";
    TFile first, second;
    bool found = false;
    // Neighbouring letters are tried until a pair fits. The loop stops before 'z' so that c + 1 is
    // still a letter.
    for (char c = 'a'; c < 'z' && !found; ++c) {
        FSSpec a {}, b {};
        ASSERT_EQ(PathToFSSpec(filetest::Touch(folder + "/" + start + c + ".jpg"), &a), noErr);
        ASSERT_EQ(PathToFSSpec(filetest::Touch(folder + "/" + start + char(c + 1) + ".jpg"), &b), noErr);
        // The long name of a sorts first because its last letter is the lower one. A positive
        // result means that its short name sorts after b's, which is the reversal wanted.
        if (pstrcomp3(a.name, b.name) > 0) {
            ASSERT_EQ(first.Specify(a), noErr);
            ASSERT_EQ(second.Specify(b), noErr);
            found = true;
        }
    }
    // Without a pair both files would be unspecified and the checks below would mean nothing, so
    // the test stops here.
    ASSERT_TRUE(found) << "no pair of short names in the other order";
    TSortedByNameFileList list;
    // The later name goes in first, so a list that merely kept the order of insertion would fail.
    list.Insert(&second);
    list.Insert(&first);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.At(1), &first);
    EXPECT_EQ(list.At(2), &second);
}

} // namespace
