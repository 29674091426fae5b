// The images a print has printed: each joins the save list (only with
// autoSaveAfterPrinting during a sitting) and the remove list, once.

#include "sittings/TVORLFileHandler.h"

#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintingPrefs.h"
#include "foundation/FileIdentity.h"
#include "prefs/InputPrefs.h"
#include "sittings/ProcessedPhotoMarkers.h"

#include "base/CLongintList_AC.h"
#include "foundation/CocoaContext.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FailingSync.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class BookkeepingHandler : public imagelisttest::NamedImagesHandler {
public:
    // The places of the images on the lists now: the save list in the order
    // printed, the remove list by place.
    std::vector<long> Places(const std::vector<FSSpec>& files) const
    {
        std::vector<long> places;
        for (const FSSpec& file : files)
            places.push_back(GetFileList()->IndexOfFile(file));
        return places;
    }
    std::vector<long> SaveList() const { return Places(fSaveList); }
    std::vector<long> RemoveList() const
    {
        std::vector<long> places = Places(fRemoveList);
        std::sort(places.begin(), places.end());
        return places;
    }
};

// `count` images IMG_0001.jpg ... of a folder of the test.
void AddImages(BookkeepingHandler& handler, int count)
{
    const std::string folder = vorltest::TestRoot() + "/Printed";
    std::filesystem::create_directories(folder);
    for (int k = 1; k <= count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.jpg", k);
        vorltest::WriteFileBytes(folder + name, { 0xFF, 0xD8, static_cast<unsigned char>(k) });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(folder + name, &file), noErr);
        handler.AddFileToList(file);
    }
}

struct Case {
    const char* name;
    bool autoSave;
    bool inSitting;
    std::vector<short> printed;
    std::vector<long> saved;
    std::vector<long> removed;
};

const Case kCases[] = {
    { "saving in a sitting", true, true, { 4, 2, 4, 0, -1, 7, 2 }, { 4, 2, 7 }, { 2, 4, 7 } },
    { "saving outside a sitting", true, false, { 3, 1, 3 }, {}, { 1, 3 } },
    { "no saving", false, true, { 5, 5, 1 }, {}, { 1, 5 } },
    { "nothing printed", true, true, { 0, -1, 8 }, {}, {} },
};

TEST(PrintBookkeeping, PrintedImagesJoinTheSaveAndRemoveListsOnce)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        getMyPrintingPrefs()->autoSaveAfterPrinting = c.autoSave ? 1 : 0;
        BookkeepingHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        AddImages(handler, 7);
        handler.SetStartSitting(c.inSitting);
        for (short index : c.printed)
            handler.PostProcessFile(index);
        EXPECT_EQ(handler.SaveList(), c.saved);
        EXPECT_EQ(handler.RemoveList(), c.removed);
    }
    getMyPrintingPrefs()->autoSaveAfterPrinting = 0;
}

// The printed list names each image by its file: an image that moves up
// after printing (an earlier one left the sitting) is the one taken off the
// list, and one that left is passed over. After a print that was not made
// the lists are forgotten and every image stays.
TEST(PrintBookkeeping, ThePrintedListFollowsTheImagesNotTheirPlaces)
{
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    tPrintingPrefs* printing = getMyPrintingPrefs();
    printing->autoSaveAfterPrinting = 0;
    printing->autoDeleteAfterPrinting = 0;
    printing->unmarkAfterPrinting = 0;
    printing->autoRemoveAfterPrinting = 1;
    for (const bool made : { true, false }) {
        SCOPED_TRACE(made ? "the print was made" : "the print was not made");
        BookkeepingHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        AddImages(handler, 6);
        handler.PostProcessFile(2);
        handler.PostProcessFile(5);
        handler.PostProcessFile(6);
        handler.RemoveImageFromList(1); // IMG_0002 is now first, IMG_0005 fourth
        handler.RemoveImageFromList(5); // IMG_0006 left
        EXPECT_EQ(handler.RemoveList(), (std::vector<long> { 0, 1, 4 }));
        if (made)
            handler.SavePrintedFiles(false);
        else
            handler.ForgetPrintedFiles();
        std::vector<std::string> left;
        for (long i = 1; i <= handler.GetNumberOfFiles(); ++i)
            left.emplace_back(handler.GetFileList()->GetImage(i)->GetFileName().Bytes());
        const std::vector<std::string> expected = made
            ? std::vector<std::string> { "IMG_0003.jpg", "IMG_0004.jpg" }
            : std::vector<std::string> { "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg", "IMG_0005.jpg" };
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(handler.RemoveList().empty());
        // Nothing is left over for the next print.
        handler.SavePrintedFiles(false);
        EXPECT_EQ(handler.GetNumberOfFiles(), long(left.size()));
    }
    *getMyPrintingPrefs() = savedPrinting;
}

// After a print the printed images are unmarked (while unmarkAfterPrinting
// is on and some image is marked; never after a preview), each with a 1341,
// and both lists are emptied whatever happened.
TEST(PrintBookkeeping, SavePrintedFilesUnmarksThePrintedImagesAndEmptiesTheLists)
{
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    const SInt16 savedAdvance = getMyAdvanced2Prefs()->advanceToNextUnprocessed;
    const SInt16 savedMode = getMyPreviewPrefs()->startupMode;
    const std::string folder = vorltest::TestRoot() + "/Printed";
    std::filesystem::create_directories(folder);

    const struct {
        const char* name;
        bool unmark;
        bool preview;
        bool marked;             // images 1-3 marked before the print
        bool markers;            // processed markers asked for (mode 4)
        std::vector<bool> after; // the marks of 1-3 afterwards
        long broadcasts;         // 1341s
    } cases[] = {
        { "unmarked", true, false, true, false, { false, true, false }, 2 },
        { "a preview", true, true, true, false, { true, true, true }, 0 },
        { "the preference off", false, false, true, false, { true, true, true }, 0 },
        { "nothing marked", true, false, false, false, { false, false, false }, 0 },
        { "with processed markers", true, false, true, true, { false, true, false }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder + "/ProcessedInfoFolder");
        tPrintingPrefs* printing = getMyPrintingPrefs();
        printing->unmarkAfterPrinting = c.unmark;
        printing->autoSaveAfterPrinting = 1;
        printing->autoDeleteAfterPrinting = 0;
        printing->autoRemoveAfterPrinting = 0;
        getMyAdvanced2Prefs()->advanceToNextUnprocessed = c.markers;
        getMyPreviewPrefs()->startupMode = c.markers ? 4 : 1;

        BookkeepingHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        for (int k = 1; k <= 3; ++k) {
            const std::string path = folder + "/IMG_000" + std::to_string(k) + ".jpg";
            vorltest::WriteFileBytes(path, { 0xFF, 0xD8 });
            FSSpec file {};
            ASSERT_EQ(PathToFSSpec(path, &file), noErr);
            handler.AddFileToList(file);
            handler.GetFileList()->GetImage(k)->MarkImage(c.marked);
        }
        ASSERT_EQ(handler.GetNumberOfFiles(), 3);
        handler.SetStartSitting(true);
        handler.PostProcessFile(3);
        handler.PostProcessFile(1);
        imagelisttest::RecordingDependent dependent;
        handler.GetFileList()->AddDependent(&dependent);

        handler.SavePrintedFiles(c.preview);

        std::vector<bool> after;
        for (int k = 1; k <= 3; ++k)
            after.push_back(handler.GetFileList()->GetImage(k)->IsImageMarked());
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(dependent.Count(kImageMarkOrTagChanged), c.broadcasts);
        EXPECT_TRUE(handler.SaveList().empty());
        EXPECT_TRUE(handler.RemoveList().empty());
        for (int k = 1; k <= 3; ++k) {
            const QString path = FSSpecToNSStringPath(handler.GetFileList()->GetImage(k)->GetFile()->GetFileSpec());
            EXPECT_EQ(processedPhotoFileOnly(1, path), c.markers && k != 2) << k;
        }
        handler.GetFileList()->RemoveDependent(&dependent);
        handler.SetStartSitting(false);
    }
    *getMyPrintingPrefs() = savedPrinting;
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = savedAdvance;
    getMyPreviewPrefs()->startupMode = savedMode;
}

// A card sitting prints the card's own files, saves them into the sitting and
// deletes them: a card file is deleted only after its copy in the sitting
// folder was made and read back equal; a failed copy keeps it.
TEST(PrintBookkeeping, APrintedCardFileIsDeletedOnlyAfterItsSittingCopy)
{
    vorltest::UseTestResources();
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    const tInputPrefs savedInput = *getMyInputPrefs();
    const struct {
        const char* name;
        bool failFlush;
        bool cardFileKept;
    } cases[] = {
        { "the copy's flush fails", true, true },
        { "the copy is made", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string card = vorltest::TestRoot() + "/Card/DCIM";
        const std::string sitting = vorltest::TestRoot() + "/Main Images/Berg";
        std::filesystem::remove_all(vorltest::TestRoot() + "/Card");
        std::filesystem::remove_all(sitting);
        std::filesystem::create_directories(card);
        std::filesystem::create_directories(sitting);
        const std::vector<unsigned char> bytes = { 0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9 };
        vorltest::WriteFileBytes(card + "/IMG_0001.jpg", bytes);

        tPrintingPrefs* printing = getMyPrintingPrefs();
        printing->autoSaveAfterPrinting = 1;
        printing->autoDeleteAfterPrinting = 1;
        printing->autoRemoveAfterPrinting = 0;
        printing->unmarkAfterPrinting = 0;
        getMyInputPrefs()->kind = MakeOSType("file");

        BookkeepingHandler handler;
        imagelisttest::CurrentHandlerScope scope(handler);
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(card + "/IMG_0001.jpg", &file), noErr);
        handler.AddFileToList(file);
        FSSpec cardFolder {};
        FSSpec sittingFolder {};
        ASSERT_EQ(PathToFSSpec(card, &cardFolder), noErr);
        ASSERT_EQ(PathToFSSpec(sitting, &sittingFolder), noErr);
        handler.SetHotFolderFSSpec(FSSpec { cardFolder.vRefNum, SInt32(GetFolderDirID(cardFolder)), {} });
        handler.SetStartSittingFSSpec(FSSpec { sittingFolder.vRefNum, SInt32(GetFolderDirID(sittingFolder)), {} });
        handler.SetStartSitting(true);
        handler.PostProcessFile(1);

        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(2); // the operator confirms the delete
        {
            std::unique_ptr<vorltest::FailingDataSync> failing;
            if (c.failFlush)
                failing = std::make_unique<vorltest::FailingDataSync>();
            handler.SavePrintedFiles(false);
        }
        EXPECT_EQ(std::filesystem::exists(card + "/IMG_0001.jpg"), c.cardFileKept);
        EXPECT_EQ(handler.GetNumberOfFiles(), c.cardFileKept ? 1 : 0);
        if (!c.cardFileKept)
            EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0001.jpg"), bytes);
        handler.SetStartSitting(false);
    }
    *getMyPrintingPrefs() = savedPrinting;
    *getMyInputPrefs() = savedInput;
}

} // namespace
