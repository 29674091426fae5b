// Filling the image list: reading a folder, polling it, and the files and
// folders the operator adds.

#include "ImageListTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FileTestSupport.h"
#include "prefs/PreviewImagePrefs.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/MacDates.h"
#include "files/Catalog.h"
#include "files/Files.h"
#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::ListedNames;
using imagelisttest::NamedImagesHandler;
using imagelisttest::RecordingDependent;
using Names = std::vector<std::string>;

// A small JPEG made through the file layer, so that the catalog sees it at once.
void Create(const std::string& folder, const std::string& name)
{
    // Built once on the first call and shared by later ones, so the files differ in name and dates
    // but not in content.
    static const imagefixtures::Bytes jpeg = imagefixtures::MakeJPEG(8, 8);
    const FSSpec fileSpec = filetest::ItemSpec(folder, name);
    // The catalog entry, with its type and creator, comes first and the bytes are then written
    // into it by path. A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(FSpCreate(&fileSpec, MakeOSType("ZARe"), MakeOSType("JPEG"), 0), noErr) << name;
    imagefixtures::WriteFile(folder + "/" + name, jpeg);
}

// The folder's modification time, as a camera writing into it leaves it.
void SetFolderTime(const std::string& folder, std::time_t when)
{
    // The first entry is the access time and the second the modification time; both get the same
    // whole second. Adding a file moves the folder's date to now, so tests call this after Create,
    // not before.
    const timespec times[2] = { { when, 0 }, { when, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    // The date was set by a direct system call, past the file layer, so the folder's snapshot is
    // dropped before the next poll looks at it.
    DropCatalogSnapshot(folder);
}

// Gives a test its own scratch folder and an empty list, with a dependent that records what the
// list broadcasts. Members are destroyed in reverse order, so the scope and the dependent go
// before the handler they refer to.
struct Filling : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses(); // the progress windows
        folder = filetest::Scratch("sitting");
        folderSpec = filetest::FolderSpec(folder);
        handler.GetFileList()->AddDependent(&dependent);
    }
    void TearDown() override
    {
        // The list must let go of the dependent while both still exist, because the dependent is
        // destroyed before the handler.
        handler.GetFileList()->RemoveDependent(&dependent);
        // The clock and the polling switch belong to the whole process, so a value left by one
        // test would reach the next.
        SetWallClock(nullptr);
        setCheckForNewFiles(false);
    }
    // The answer is the size of the whole list after a read, not the number added. It is 0 when
    // the folder was not read, and an error code when it could not be.
    short Poll() { return handler.PutFilesInList4Check(folderSpec.vRefNum, folderSpec.parID, true); }

    std::string folder;
    FSSpec folderSpec {};
    NamedImagesHandler handler;
    CurrentHandlerScope scope { handler };
    RecordingDependent dependent;
};

// The files are created out of name order, so a list that merely followed creation would fail.
// Only the seven visible files directly inside the folder count.
TEST_F(Filling, FolderInNameOrderWithoutHiddenItemsOrFolders)
{
    // Digits are compared as characters: img_10 comes before IMG_2 because '1' is less than '2'.
    // img_1.jpg comes before img_10.JPG because '.' is less than '0'.
    for (const char* name : { "img_10.JPG", "IMG_2.jpg", "b.jpeg", "A.jpg", "c.JPG", "Zed.jpg", "img_1.jpg" })
        Create(folder, name);
    Create(folder, ".hidden.jpg");
    Create(folder, ".cache.jpg");
    // The folder itself has an image's extension, so the name alone would let it in. The file
    // inside shows that the read does not descend.
    filetest::MakeFolders(folder + "/Sub.jpg");
    Create(folder + "/Sub.jpg", "inner.jpg");

    EXPECT_EQ(handler.PutFilesInList(folderSpec.vRefNum, folderSpec.parID, false), 7);
    // Name order: letter case ignored, character by character.
    EXPECT_EQ(ListedNames(handler), (Names { "A.jpg", "b.jpeg", "c.JPG", "img_1.jpg", "img_10.JPG", "IMG_2.jpg", "Zed.jpg" }));
    // One 1320 goes out per added image, in list order and with that image attached. List
    // positions start at 1 and the recorded calls at 0, hence the i - 1 below.
    ASSERT_EQ(dependent.Codes(), std::vector<long>(7, 1320));
    for (long i = 1; i <= 7; ++i)
        EXPECT_EQ(dependent.calls[i - 1].second, handler.GetFileList()->GetImage(i));

    // Reading it again adds nothing.
    EXPECT_EQ(handler.PutFilesInList(folderSpec.vRefNum, folderSpec.parID, false), 7);
    // The repeated read still answers 7, the size of the list, so it takes the unchanged number of
    // broadcasts to show that nothing was added.
    EXPECT_EQ(dependent.calls.size(), 7u);
    // The last image read is the current file.
    FSSpec current {};
    handler.GetCurrentFile(&current);
    EXPECT_EQ(filetest::Name(current.name), "Zed.jpg");
}

// Three files differ in where their type comes from: set at creation, changed afterwards, or never
// set. Both ways of filling the list must carry over what the disk reports.
TEST_F(Filling, ListedImagesCarryTheirFilesOwnTypeAndCreator)
{
    Create(folder, "typed.jpg");
    const FSSpec retyped = filetest::ItemSpec(folder, "retyped.jpg");
    Create(folder, "retyped.jpg");
    FInfo info {};
    // The existing record is read first, so that writing it back changes the type and creator and
    // leaves its other fields as they were.
    ASSERT_EQ(FSpGetFInfo(&retyped, &info), noErr);
    info.fdType = MakeOSType("TIFF");
    info.fdCreator = MakeOSType("8BIM");
    ASSERT_EQ(FSpSetFInfo(&retyped, &info), noErr);
    imagefixtures::WriteFile(folder + "/plain.jpg", imagefixtures::MakeJPEG(8, 8)); // no Finder info of its own
    // plain.jpg was written by path without FSpCreate, so the snapshot is dropped to make the
    // catalog count it as the third file.
    DropCatalogSnapshot(folder);

    for (const bool byName : { true, false }) {
        SCOPED_TRACE(byName ? "sorted by name" : "in catalog order");
        // Without this the second pass would meet files that are already listed, and would check
        // the objects made by the first pass.
        handler.ClearFileList();
        ASSERT_EQ(byName ? handler.PutFilesInListAndSortByName(folderSpec.vRefNum, folderSpec.parID)
                         : handler.PutFilesInList(folderSpec.vRefNum, folderSpec.parID, false),
                  3);
        for (long i = 1; i <= 3; ++i) {
            const TFile* file = handler.GetFileList()->GetImage(i)->GetFile();
            FSSpec listed = file->GetFileSpec();
            FInfo onDisk {};
            ASSERT_EQ(FSpGetFInfo(&listed, &onDisk), noErr);
            const std::string name = filetest::Name(listed.name);
            // Comparing with the disk covers plain.jpg without fixing what type it reports. The
            // two named checks below keep both sides from agreeing on a wrong value.
            EXPECT_EQ(file->GetFileType(), onDisk.fdType) << name;
            EXPECT_EQ(file->GetFileCreator(), onDisk.fdCreator) << name;
            if (name == "retyped.jpg")
                EXPECT_EQ(file->GetFileType(), MakeOSType("TIFF"));
            if (name == "typed.jpg")
                EXPECT_EQ(file->GetFileType(), MakeOSType("JPEG"));
        }
    }
}

TEST_F(Filling, UnreadableFolderStopsThePolling)
{
    // Switched on first, so that finding it off afterwards shows the failed poll cleared it.
    setCheckForNewFiles(true);
    // The folder ID is one that is expected not to exist. The error comes back in place of a
    // count, so a caller must not take the result for a number of files.
    EXPECT_EQ(handler.PutFilesInList4Check(folderSpec.vRefNum, 0x3FFFFFF0, true), dirNFErr);
    EXPECT_FALSE(getCheckForNewFiles());
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
}

TEST_F(Filling, UnchangedPollReadsNothing)
{
    // Ten minutes back keeps the folder's date away from the second in which the poll runs, which
    // is a case of its own in TwoFilesOfOneSecondWithAPollBetween.
    const std::time_t old = std::time(nullptr) - 600;
    Create(folder, "a.jpg");
    SetFolderTime(folder, old);
    EXPECT_EQ(Poll(), 1);
    dependent.calls.clear();

    // A file whose arrival left the folder's date as it was is not read.
    Create(folder, "b.jpg");
    // Creating b.jpg moved the folder's date to now; putting the old date back makes the folder
    // look unchanged.
    SetFolderTime(folder, old);
    // Zero means the folder was not read, not that the list is empty: a.jpg is still listed.
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(handler.GetNumberOfFiles(), 1);
    EXPECT_TRUE(dependent.calls.empty());

    // Until the stored date is invalidated.
    handler.InvalidateFolderModDate(true);
    // The stored date no longer matches the folder's, so the folder is read again. a.jpg is known
    // and b.jpg is added, which makes 2.
    EXPECT_EQ(Poll(), 2);
}

// The catalog's first entry decides whether a poll closes with 1323, 1320 and 1342. New files
// further down bring only their own 1320.
TEST_F(Filling, PollBroadcastsTheCaptureOnlyWhenItsFirstEntryIsNew)
{
    const std::time_t when = std::time(nullptr) - 600;
    Create(folder, "a.jpg");
    SetFolderTime(folder, when);
    Poll();
    dependent.calls.clear();

    // Catalog index 1 (a.jpg) is listed already: the new images' 1320s only.
    Create(folder, "b.jpg");
    Create(folder, "c.jpg");
    // The date has to move, or the poll would answer 0 without looking at the new files.
    SetFolderTime(folder, when + 10);
    EXPECT_EQ(Poll(), 3);
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1320, 1320 }));
    // Newcomers from a poll arrive with the higher catalog index first: c.jpg at 3, then b.jpg at
    // 2. PutFilesInList, by contrast, lists in name order.
    EXPECT_EQ(ListedNames(handler), (Names { "a.jpg", "c.jpg", "b.jpg" }));

    // A new file at index 1: the closing 1323, 1320 with the last image, 1342.
    dependent.calls.clear();
    // '0' sorts before 'a', so this file takes index 1 in the catalog, yet it is appended to the
    // list as image 4.
    Create(folder, "0.jpg");
    SetFolderTime(folder, when + 20);
    EXPECT_EQ(Poll(), 4);
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1320, 1323, 1320, 1342 }));
    // The second 1320 repeats the image just added, while the 1323 before it carries no image. A
    // dependent therefore sees 1320 twice for one file.
    EXPECT_EQ(dependent.calls[2].second, handler.GetFileList()->GetImage(4));
    EXPECT_EQ(dependent.calls[1].second, nullptr);
}

// A folder date has a resolution of one second here, so an equal date does not prove that nothing
// arrived. A read made within the date's own second must not count as final.
TEST_F(Filling, TwoFilesOfOneSecondWithAPollBetween)
{
    // The folder's date and the poll fall in the same second.
    const std::time_t second = std::time(nullptr) - 3600;
    // With the clock held still, the poll's time equals the folder's date exactly, whatever the
    // real time is.
    SetWallClock([second] { return second; });
    Create(folder, "first.jpg");
    SetFolderTime(folder, second);
    EXPECT_EQ(Poll(), 1);

    Create(folder, "second.jpg");
    SetFolderTime(folder, second); // arrived within the same second: same date
    EXPECT_EQ(Poll(), 2);
    EXPECT_EQ(ListedNames(handler), (Names { "first.jpg", "second.jpg" }));

    // A poll a second later closes the date: an unchanged folder is not read again.
    SetWallClock([second] { return second + 1; });
    // The last read fell within the date's own second, so the folder is read once more and answers
    // 2. This read is later than the date, which settles it: third.jpg, arriving under the same
    // date, then goes unnoticed and the poll answers 0.
    EXPECT_EQ(Poll(), 2);
    Create(folder, "third.jpg");
    SetFolderTime(folder, second);
    EXPECT_EQ(Poll(), 0);
}

// Two 1346 broadcasts enclose the operation. The closing code tells the outcome: 1347 when nothing
// was added, as here, and 1348 when images were.
TEST_F(Filling, OperatorCancelsTheChooser)
{
    vorltest::FileDialogResponder responder;
    responder.AnswerCancel();
    handler.AddFilesFromOtherFolder(false);
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1346, 1346, 1347 }));
    // An ASSERT, because the next line reads the first record and must not run without one.
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].title, QString::fromUtf8("Choose a folder or file(s)…"));
}

TEST_F(Filling, OperatorChoosesAFolderOfListedImages)
{
    Create(folder, "one.jpg");
    Create(folder, "two.jpg");
    // Listing the folder beforehand makes the operator's choice consist of duplicates only. The
    // broadcasts of this first read are then cleared, so that only the operator's action is
    // recorded.
    handler.PutFilesInList(folderSpec.vRefNum, folderSpec.parID, false);
    dependent.calls.clear();

    vorltest::RecordingAlertPresenter alerts;
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(folder);
    handler.AddFilesFromOtherFolder(false);
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1346, 1346, 1347 }));
    EXPECT_EQ(filetest::Messages(alerts), (Names { "No files were added to the list…" }));
}

TEST_F(Filling, OperatorChoosesAFolderWithNewImages)
{
    const std::string other = filetest::Scratch("chosen");
    Create(other, "y.jpg");
    Create(other, "x.jpg");
    // Create gives this file JPEG bytes and the type JPEG too, so its extension is all that sets
    // it apart. In a chosen folder it is passed over without an alert.
    Create(other, "notes.txt");

    vorltest::RecordingAlertPresenter alerts;
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(other);
    handler.AddFilesFromOtherFolder(false);
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1346, 1320, 1320, 1346, 1348 }));
    EXPECT_EQ(ListedNames(handler), (Names { "x.jpg", "y.jpg" }));
    EXPECT_TRUE(filetest::Messages(alerts).empty());
}

TEST_F(Filling, AFileThatIsNoImageIsNamed)
{
    Create(folder, "notes.txt");
    vorltest::RecordingAlertPresenter alerts;
    // Added directly, a file with the wrong extension does raise an alert that names it, unlike
    // the same file met while reading a folder.
    handler.AddFileToList(filetest::ItemSpec(folder, "notes.txt"));
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_EQ(filetest::Messages(alerts), (Names { "Unable to open image file: notes.txt" }));
}

TEST_F(Filling, CurrentFolderByCreationDateAndUnprocessedOnly)
{
    // The preference is shared by the whole process, so its value is kept here and put back at the
    // end.
    const short savedSort = getMyPreviewImagePrefs()->sortMethod;
    getMyPreviewImagePrefs()->sortMethod = 2;
    const unsigned long base = 3'800'000'000UL;
    // By date the order is d (+5), b (+10), c (+20), a (+30), which differs from the name order,
    // so the result shows which one was used.
    const struct { const char* name; unsigned long created; } files[] = {
        { "a.jpg", base + 30 }, { "b.jpg", base + 10 }, { "c.jpg", base + 20 }, { "d.jpg", base + 5 },
    };
    for (const auto& f : files) {
        Create(folder, f.name);
        TFile file;
        ASSERT_EQ(file.Specify(filetest::ItemSpec(folder, f.name)), noErr);
        ASSERT_EQ(file.SetCreationDate(f.created), noErr);
    }
    // d.jpg and b.jpg were processed already (package 1 written).
    filetest::MakeFolders(folder + "/ProcessedInfoFolder");
    PlistValue written = PlistValue::Dictionary();
    written.insert("wrotePkg01", PlistValue::Boolean(true));
    // A record belongs to an image through the name without extension: d.plist speaks for d.jpg.
    ASSERT_TRUE(written.WriteFile(folder + "/ProcessedInfoFolder/d.plist"));
    ASSERT_TRUE(written.WriteFile(folder + "/ProcessedInfoFolder/b.plist"));
    // This record lacks wrotePkg01, so c.jpg stays in the unprocessed list although a record
    // exists. a.jpg has no record at all.
    PlistValue inProcess = PlistValue::Dictionary();
    inProcess.insert("inProcess", PlistValue::Boolean(true));
    ASSERT_TRUE(inProcess.WriteFile(folder + "/ProcessedInfoFolder/c.plist"));

    // This only tells the handler which folder to read; a.jpg is not listed by it, and later takes
    // its place by date.
    handler.SetCurrentFile(filetest::ItemSpec(folder, "a.jpg"));
    handler.SetUnprocessedOnly(true);
    EXPECT_TRUE(handler.AddFilesFromCurrentFolderUnprocessedOnly());
    EXPECT_EQ(ListedNames(handler), (Names { "c.jpg", "a.jpg" })); // oldest first, in-process counts as unprocessed

    // Clearing the list does not lose the current folder, so the next call can still find it.
    handler.ClearFileList();
    handler.SetUnprocessedOnly(false);
    EXPECT_TRUE(handler.AddFilesFromCurrentFolder());
    EXPECT_EQ(ListedNames(handler), (Names { "d.jpg", "b.jpg", "c.jpg", "a.jpg" }));

    // Nothing new: the operator is told.
    vorltest::RecordingAlertPresenter alerts;
    // All four files are listed by now, so there is nothing to add. The wording of the alert is
    // the same although the unprocessed filter is off.
    EXPECT_FALSE(handler.AddFilesFromCurrentFolder());
    EXPECT_EQ(filetest::Messages(alerts), (Names { "No More UNPROCESSED Images" }));
    getMyPreviewImagePrefs()->sortMethod = savedSort;
}

// Four JPEGs lie in the chosen folder and its subfolders, but only two are listed: the contents of
// "Logo" and "Log 2026-12-13" are left out, while "day two" is read.
TEST_F(Filling, FolderAndSubFoldersWithSummary)
{
    const std::string chosen = filetest::Scratch("event");
    Create(chosen, "1234_001.jpg");
    filetest::MakeFolders(chosen + "/day two");
    Create(chosen + "/day two", "1234_002.jpg");
    filetest::MakeFolders(chosen + "/Logo");
    Create(chosen + "/Logo", "logo.jpg");
    filetest::MakeFolders(chosen + "/Log 2026-12-13");
    Create(chosen + "/Log 2026-12-13", "logged.jpg");

    vorltest::UseTestResources();
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(chosen);
    // The summary is modal, so its answer must be in place before the call that poses it.
    vorltest::ModalResponderScope summary(MakeOSType("ok  "));
    handler.AddFilesFromFolderAndSubFolder(true);
    EXPECT_EQ(ListedNames(handler), (Names { "1234_001.jpg", "1234_002.jpg" }));
    EXPECT_EQ(dependent.Codes(), (std::vector<long> { 1346, 1320, 1320, 1346, 1348 }));
    ASSERT_EQ(summary.Posed().size(), 1u);
}

} // namespace
