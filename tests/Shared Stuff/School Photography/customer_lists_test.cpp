// The customers of a sitting folder read from the catalog: the steps to the
// next and previous customer (also after the folder changed between steps),
// the images of one customer, the info files, sub-folders and the backward
// character search.

#include "Shared Stuff/School Photography/CustomerIds.h"
#include "Shared Stuff/School Photography/CustomerLists.h"
#include "Shared Stuff/School Photography/FolderScanning.h"
#include "foundation/DateUtilities.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"

#include "SchoolFolderFixture.h"

#include "base/CList_AC.h"
#include "files/FinderInfo.h"

#include <memory>

namespace {

using schooltest::SchoolFolder;

// Uses up the list: the files in it and the list itself are deleted, so a caller must not touch it
// afterwards. The items count from 1.
std::vector<std::string> NamesOf(CList_AC* list)
{
    std::vector<std::string> names;
    for (long i = 1; i <= list->GetSize(); ++i) {
        auto* file = static_cast<TFile*>(list->At(i));
        FSSpec fileSpec {};
        file->GetFileSpec(fileSpec);
        names.push_back(GetFullFileName(&fileSpec).ToUtf8());
        delete file;
    }
    delete list;
    return names;
}

// False hides the item and true shows it again. The cast is needed because the call takes a
// pointer that is not const.
void MakeInvisible(const FSSpec& item)
{
    ASSERT_EQ(myFSShowHideFile(const_cast<FSSpec*>(&item), false), noErr);
}

TEST_F(SchoolFolder, StepsToTheNextAndThePreviousCustomer)
{
    // Made out of order on purpose, so the steps have to follow the names and not the order of
    // making.
    for (const char* name : { "300.info", "100.info", "200.info" })
        filetest::Touch(PathOf(name));
    // Images do not make a customer for these steps; the info files do.
    for (const char* name : { "100_001.jpg", "200_001.jpg", "200_001.jpg.i" })
        filetest::Touch(PathOf(name));
    // No file "x" exists. The spec just tells the calls which folder to look in.
    const FSSpec in = Spec("x");
    struct Step {
        const char* from;
        const char* next;
        const char* previous;
    };
    // An empty id stands before the first customer, so it has a next one but no previous one. An
    // id without a file steps to its neighbours: from 150 the next is 200 and the previous 100,
    // and from 999 the previous is 300.
    for (const Step& s : { Step { "", "100", "" }, Step { "100", "200", "" }, Step { "200", "300", "100" },
                           Step { "300", "", "200" }, Step { "150", "200", "100" }, Step { "999", "", "300" } }) {
        EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC(s.from), in).ToUtf8(), s.next) << s.from;
        EXPECT_EQ(getNextCustomerFromInfoFileNew(CStr255_AC(s.from), in).ToUtf8(), s.next) << s.from;
        EXPECT_EQ(getPreviousCustomerFromInfoFile(CStr255_AC(s.from), in).ToUtf8(), s.previous) << s.from;
    }

    // Changes between steps are seen: a new customer, one hidden, one gone.
    filetest::Touch(PathOf("250.info"));
    EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC("200"), in).ToUtf8(), "250");
    MakeInvisible(Spec("250.info"));
    // A hidden info file is passed over in both directions, so 200 and 300 are neighbours again.
    EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC("200"), in).ToUtf8(), "300");
    EXPECT_EQ(getPreviousCustomerFromInfoFile(CStr255_AC("300"), in).ToUtf8(), "200");
    FSSpec shown = Spec("250.info");
    ASSERT_EQ(myFSShowHideFile(&shown, true), noErr);
    EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC("200"), in).ToUtf8(), "250");
    FSSpec gone = Spec("300.info");
    ASSERT_EQ(FSpDelete(&gone), noErr);
    EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC("250"), in).ToUtf8(), "");

    // A folder that cannot be read has no customers.
    FSSpec noFolder = in;
    noFolder.parID = 0x3FFFFFF0;
    EXPECT_EQ(getNextCustomerFromInfoFile(CStr255_AC(""), noFolder).ToUtf8(), "");
    // "zzz" sorts after the other ids, so in a readable folder this would give the last customer.
    EXPECT_EQ(getPreviousCustomerFromInfoFile(CStr255_AC("zzz"), noFolder).ToUtf8(), "");
}

TEST_F(SchoolFolder, TheModificationTimeStepPassesOverInfoFilesNotChangedSince)
{
    for (const char* name : { "100.info", "200.info", "300.info" })
        filetest::Touch(PathOf(name));
    TFile file;
    ASSERT_EQ(file.Specify(Spec("200.info")), noErr);
    unsigned long changed = 0;
    ASSERT_EQ(file.GetModificationDate(changed), noErr);
    // 200.info is now 100 ticks of the file clock, in seconds, older than when it was made.
    // Against a limit of changed - 50 it is too old and 300 comes next; against changed - 101 it
    // is one second newer and is found.
    ASSERT_EQ(file.SetModificationDate(changed - 100), noErr);
    const FSSpec in = Spec("x");
    EXPECT_EQ(getNextCustomerFromInfoFileWithModDate(CStr255_AC("100"), in, changed - 50).ToUtf8(), "300");
    EXPECT_EQ(getNextCustomerFromInfoFileWithModDate(CStr255_AC("100"), in, changed - 101).ToUtf8(), "200");
    EXPECT_EQ(getNextCustomerFromInfoFileWithModDate(CStr255_AC("200"), in, changed).ToUtf8(), "");
}

TEST_F(SchoolFolder, TheImagesOfOneCustomerAreTheFilesOfItsWholeId)
{
    for (const char* name : { "12_002.jpg", "12_001.jpg", "123_001.jpg", "12_001.jpg.i", "12.info", "12_009.jpg",
                              "1200_001.jpg", "ab_1.jpg" })
        filetest::Touch(PathOf(name));
    MakeInvisible(Spec("12_009.jpg"));
    // A folder whose name starts like an image of customer 12 must not be listed as one.
    filetest::MakeFolders(PathOf("12_sub"));
    const FSSpec in = Spec("x");

    struct Case {
        const char* id;
        std::vector<std::string> images;
    };
    // The id must match everything before the underscore, with its case: "12" does not take
    // 123_001.jpg or 1200_001.jpg, "1" finds nothing and "AB" does not find ab_1.jpg. The ".jpg.i"
    // file, the info file and the hidden image are left out too.
    for (const Case& c : { Case { "12", { "12_001.jpg", "12_002.jpg" } }, Case { "123", { "123_001.jpg" } },
                           Case { "1", {} }, Case { "AB", {} }, Case { "ab", { "ab_1.jpg" } } }) {
        TSortedByNameFileList* list = findCustomerAndPutInList(in, CStr255_AC(c.id));
        EXPECT_EQ(NamesOf(list), c.images) << c.id;
    }
    EXPECT_EQ(NamesOf(getAllCustomerInfoFiles(in)), std::vector<std::string> { "12.info" });
    // The order goes by character code: '.' comes before the digits and '_' after them, so 12.info
    // is first and 12_001.jpg follows 123_001.jpg. The hidden file and the folder are missing here
    // as well.
    EXPECT_EQ(NamesOf(putAllFilesInFolderInList(in)),
              (std::vector<std::string> { "12.info", "1200_001.jpg", "123_001.jpg", "12_001.jpg", "12_001.jpg.i",
                                          "12_002.jpg", "ab_1.jpg" }));
}

TEST_F(SchoolFolder, SubFoldersLeaveOutLogFoldersAndInvisibleOnes)
{
    // "Logo" is left out along with the dated log folder, so the start of the name decides.
    for (const char* name : { "Logo", "Log x 12-11-2026", "Class 1", "Hidden", "Class 2" })
        filetest::MakeFolders(PathOf(name));
    filetest::Touch(PathOf("file.jpg"));
    MakeInvisible(Spec("Hidden"));
    const FSSpec sitting = filetest::FolderSpec(folder);
    FSSpec item {};
    ASSERT_EQ(GetFolderFSSpec(sitting.vRefNum, sitting.parID, &item), noErr);
    EXPECT_EQ(NamesOf(getSubFolders(item)), (std::vector<std::string> { "Class 1", "Class 2" }));
}

TEST(FindPosBackward, FindsTheLastOccurrenceUpToTheStart)
{
    struct Case {
        const char* pattern;
        const char* text;
        short start;
        short position;
    };
    // Positions count from 1 and 0 means not found. From 5 the last dot of "a.b.c" is at 4, from 3
    // it is at 2. A start past the end, such as 200, searches the whole text; a start of 0 or an
    // empty pattern finds nothing.
    for (const Case& c : { Case { ".", "a.b.c", 5, 4 }, Case { ".", "a.b.c", 3, 2 }, Case { "_", "abc", 3, 0 },
                           Case { ".", "a.b.c", 0, 0 }, Case { ".", "a.b.c", 200, 4 }, Case { "", "a.b", 3, 0 } })
        EXPECT_EQ(FindPosBackward(CStr255_AC(c.pattern), CStr255_AC(c.text), c.start), c.position)
            << c.pattern << " " << c.text << " " << c.start;
}

} // namespace
