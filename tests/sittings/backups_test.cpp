// The sitting's backups, server copies and barcode-list copies: every copy
// verified, an old backup replaced only by a verified copy, rendered copies
// named, sized and turned as their record says, the destination dialog and
// its sub-folders, and the backups of the end of a sitting.

#include "SittingStartTestSupport.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "app/StartUpFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/Volumes.h"
#include "imaging/ImageMetadata.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/myCocoaImageColorAdjustInfo.h"
#include "sittings/ImageProperties.h"
#include "sittings/BackupFolderValidation.h"
#include "sittings/Backups.h"
#include "sittings/EndOfSitting.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TStartSittingHandler.h"

#include "base/CList_AC.h"

#include "support/DecodedImage.h"
#include "support/FailingSync.h"
#include "support/ImageBytes.h"
#include "support/ImageFixtures.h"

#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

using sittingstart::SittingStartTest;
using sittingstart::WindowAnswer;

// The visible names of a folder (no sidecars, no temporary files).
std::set<std::string> NamesIn(const std::string& folder)
{
    // A set makes comparisons independent of the order in which the directory is read. Since dot
    // names are dropped, a leftover temporary file does not show here and needs HasTemporaryFile.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.insert(entry.path().filename().string());
    return names;
}

// A copy's temporary ".<name>.XXXXXX" left in the folder.
bool HasTemporaryFile(const std::string& folder)
{
    // Names beginning with "._" are sidecars and may stay. Another name with a leading dot counts
    // as a leftover.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' && name.rfind("._", 0) != 0)
            return true;
    }
    return false;
}

// A picture of one colour.
imagefixtures::Bytes SolidJPEG(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    // The high quality keeps decoded pixels near the requested colour, so tests can use
    // thresholds. The colour is captured by value, and the position is ignored.
    imagefixtures::JPEGOptions options;
    options.quality = 95;
    options.pixel = [=](int, int, unsigned char rgb[3]) {
        rgb[0] = r;
        rgb[1] = g;
        rgb[2] = b;
    };
    return imagefixtures::MakeJPEG(width, height, options);
}

// The source is installed as a plain function with no context, so a test hands over its list
// through this pointer. Null means that no saved list is offered.
CList_AC* gSavedFiles = nullptr;
CList_AC* SavedFiles()
{
    return gSavedFiles;
}

// A start-sitting handler whose sitting folder is already there.
class ReadyServerCopyHandler : public TCustomServerCopyHandler {
public:
    // Answering true here lets the end of a sitting go on to its backups without the first step
    // having to prepare a folder.
    bool ProcessFunction1() override { return true; }
};

class Backups : public SittingStartTest {
protected:
    void SetUp() override
    {
        SittingStartTest::SetUp();
        ASSERT_TRUE(FindApplicationFolder());
        // The last part of this path is the sitting's name: the sub-folder and server copy tests
        // expect a folder called "Smith".
        fSittingPath = filetest::Scratch("Main Images/Smith");
        sittingFSSpec = filetest::EmptyName(filetest::FolderSpec(fSittingPath));
        // The records and switches are shared between tests, so each test starts with no
        // destination enabled and enables its own.
        for (short n = 1; n <= 8; ++n) {
            setBackupStructToFactoryDefaults(getMyBackUpPrefs(n));
            getMyStartSittingPrefs()->backupImagesPrefIDs[n] = 0;
        }
        setSavedFileListSource(SavedFiles);
    }
    void TearDown() override
    {
        // A test's saved list is a local that is gone by now. The source and the pointer are both
        // cleared so that later code cannot reach it.
        setSavedFileListSource(nullptr);
        gSavedFiles = nullptr;
        for (short n = 1; n <= 8; ++n)
            setBackupStructToFactoryDefaults(getMyBackUpPrefs(n));
        SittingStartTest::TearDown();
    }

    // Answers the posed windows from the queue and keeps their titles (the
    // windows are closed once they are answered).
    void RecordTitles()
    {
        // The title is read before Answer is called, because the window may no longer exist
        // afterwards.
        SetModalResponder([this](TWindow* window) {
            fTitles.push_back(window->GetTitle().ToUtf8());
            return Answer(window);
        });
    }

    // Backup destination n: a fresh folder, copied into as it is.
    std::string Destination(short n, const std::string& name)
    {
        // The fields that decide what is copied, where and how are set one by one, so a test
        // changes just the field it is about. The returned path is for looking at the result on
        // disk.
        const std::string path = filetest::Scratch(name);
        tBackupFilesStruct* record = getMyBackUpPrefs(n);
        const FSSpec folder = filetest::FolderSpec(path);
        record->destinationFolder.vRefNum = folder.vRefNum;
        record->destinationFolder.parID = folder.parID;
        // With an empty name, parID is the destination folder itself rather than the parent of a
        // named item.
        record->destinationFolder.name = CStr63_AC();
        Str255 volume = { 0 };
        GetVolumeNameFromVRefNum(volume, folder.vRefNum);
        record->destinationFolder.volName = CStr31_AC(volume);
        // Type 1 copies the bytes as they are; the rendered tests switch to 3 or 9.
        record->saveFileType = 1;
        // Value 1 copies the image list given to the command, and 0 copies the files saved into
        // the sitting.
        record->copyWhat = 1;
        record->showDstFolderDialog = 0;
        record->createSubFolderInMasterFolder = 0;
        record->overwriteExistingFiles = 0;
        record->startOrientation = 1;
        record->doCropImage = 0;
        return path;
    }

    // Writes the image files into the sitting folder and lists them.
    void AddImages(TVORLFileHandler& handler, const std::vector<std::pair<std::string, imagefixtures::Bytes>>& files)
    {
        // The file is written before Specify is called, so the specification refers to an item
        // that exists when the handler decides whether to list it.
        for (const auto& [name, bytes] : files) {
            imagefixtures::WriteFile(fSittingPath + "/" + name, bytes);
            auto* file = new TFile();
            ASSERT_EQ(file->Specify(filetest::ItemSpec(fSittingPath, name)), noErr);
            ASSERT_TRUE(handler.AddToList(file)) << name;
        }
    }
    // Widths run from 41 to 50 and red from 20 to 200, so no two files have the same bytes. A copy
    // stored under the wrong name therefore fails the byte comparison.
    void AddTenJPEGs(TVORLFileHandler& handler)
    {
        std::vector<std::pair<std::string, imagefixtures::Bytes>> files;
        for (int i = 1; i <= 10; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            files.emplace_back(name, SolidJPEG(40 + i, 30, static_cast<unsigned char>(20 * i), 10, 200));
        }
        AddImages(handler, files);
    }

    std::string fSittingPath;
    std::vector<std::string> fTitles;
};

// ---- Plain copies -----------------------------------------------------------------

TEST_F(Backups, PlainCopiesAreByteIdenticalAndAnOldFileStaysUnlessReplaced)
{
    AddTenJPEGs(fHandler);
    const std::string to = Destination(2, "Backup 2");
    const std::vector<unsigned char> other = { 'o', 'l', 'd' };
    imagefixtures::WriteFile(to + "/IMG_0003.jpg", other);

    // The record forbids overwriting at this point, so nine files are copied and the foreign
    // IMG_0003.jpg is left alone.
    TBackupFilesCommand keep(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    keep.DoIt();
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
        if (i == 3)
            EXPECT_EQ(vorltest::ReadFileBytes(to + "/" + name), other);
        else
            EXPECT_EQ(vorltest::ReadFileBytes(to + "/" + name), vorltest::ReadFileBytes(fSittingPath + "/" + name));
    }
    // The old file is no backup of this image: the backup did not complete.
    EXPECT_FALSE(keep.Completed());
    EXPECT_EQ(keep.FailedFiles(), (std::vector<std::string> { "IMG_0003.jpg" }));
    ASSERT_FALSE(fAlerts.Messages().empty());
    // The alert must say which destination failed, since several backups can run at the end of one
    // sitting.
    EXPECT_NE(fAlerts.Messages().back().find("Backup 2"), std::string::npos);

    getMyBackUpPrefs(2)->overwriteExistingFiles = 1;
    TBackupFilesCommand replace(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    replace.DoIt();
    EXPECT_TRUE(replace.Completed());
    // The nine identical files from the first run count as verified together with the one
    // replaced, which makes 10 and not 1.
    EXPECT_EQ(replace.VerifiedCount(), 10);
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/IMG_0003.jpg"), vorltest::ReadFileBytes(fSittingPath + "/IMG_0003.jpg"));
    EXPECT_EQ(NamesIn(to).size(), 10u);
    EXPECT_FALSE(HasTemporaryFile(to));

    // A second run finds identical files: nothing to do, and complete.
    getMyBackUpPrefs(2)->overwriteExistingFiles = 0;
    TBackupFilesCommand again(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    again.DoIt();
    EXPECT_TRUE(again.Completed());
}

// A failed write while an old backup is replaced keeps the old file, leaves
// no temporary file, names the backup, and the end of the sitting then keeps
// every image without offering to delete them.
TEST_F(Backups, AFailedReplacementKeepsTheOldFileAndTheSittingsImages)
{
    AddTenJPEGs(fHandler);
    const std::string to = Destination(2, "Backup 2");
    const std::vector<unsigned char> old = { 'o', 'l', 'd', '5' };
    // The old file takes the name of the fifth image, so that the fifth write is a replacement and
    // not a new copy.
    imagefixtures::WriteFile(to + "/IMG_0005.jpg", old);
    getMyBackUpPrefs(2)->overwriteExistingFiles = 1;
    getMyStartSittingPrefs()->backupImagesPrefIDs[2] = 5502;

    ASSERT_TRUE(fHandler.SetStartSittingHandler(new ReadyServerCopyHandler()));
    fHandler.SetStartSitting(true);
    {
        // The fifth data sync fails, which falls on IMG_0005.jpg because the images are copied in
        // list order. The braces limit the failure to this one call.
        vorltest::FailingDataSync failFifth(5);
        fAnswers.push_back({ {}, {}, "dele" }); // would delete, were the window shown
        // True is expected even though nothing is deleted: a failed backup does not make the call
        // itself fail.
        EXPECT_TRUE(CheckIfDeleteAllImages(fHandler));
    }
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/IMG_0005.jpg"), old);
    // Nine new copies and the kept old file make 10, so one failure does not stop the images after
    // it from being copied.
    EXPECT_EQ(NamesIn(to).size(), 10u);
    EXPECT_FALSE(HasTemporaryFile(to));
    EXPECT_TRUE(fPosed.empty()); // no window 1023
    fHandler.SetStartSitting(false);
    // This is counted after the sitting has been switched off, so a deletion put off until then
    // would show as well.
    EXPECT_EQ(NamesIn(fSittingPath).size(), 10u);
    const std::vector<std::string> messages = fAlerts.Messages();
    // The order matters: the failed backup is reported first, and the notice that the images are
    // kept comes last.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[messages.size() - 2].find("Backup 2"), std::string::npos);
    EXPECT_NE(messages[messages.size() - 2].find("IMG_0005.jpg"), std::string::npos);
    EXPECT_NE(messages.back().find("kept"), std::string::npos);

    // ProcessFunction2 alone answers false for the same failure.
    vorltest::FailingDataSync failFirst(1);
    TCustomServerCopyHandler handler;
    // The first run left a good copy here, which would need no writing. Putting old bytes back
    // forces a write that the failing first sync can hit.
    imagefixtures::WriteFile(to + "/IMG_0001.jpg", old);
    EXPECT_FALSE(handler.ProcessFunction2());
}

// A backup of what was saved into the sitting does not hold a listed
// picture that lies in another folder: it is not complete, and the end of
// the sitting erases nothing, that picture least of all.
TEST_F(Backups, ABackupOfTheSittingsFilesLackingAListedPictureIsNotCompleteAndNothingIsErased)
{
    AddImages(fHandler, { { "IMG_0001.jpg", SolidJPEG(40, 30, 200, 10, 10) },
                          { "IMG_0002.jpg", SolidJPEG(41, 30, 10, 200, 10) } });
    // The picture is in the image list but outside the sitting folder, so a backup of the
    // sitting's files cannot contain it.
    const std::string elsewhere = filetest::Scratch("Other Card");
    imagefixtures::WriteFile(elsewhere + "/IMG_0009.jpg", SolidJPEG(42, 30, 10, 10, 200));
    auto* file = new TFile();
    ASSERT_EQ(file->Specify(filetest::ItemSpec(elsewhere, "IMG_0009.jpg")), noErr);
    ASSERT_TRUE(fHandler.AddToList(file));
    const std::string to = Destination(2, "Backup 2");
    // SavedFiles returns null in this test, yet the two files in the sitting folder are still
    // expected to be copied.
    getMyBackUpPrefs(2)->copyWhat = 0;

    TBackupFilesCommand backup(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    backup.DoIt();
    EXPECT_EQ(NamesIn(to), (std::set<std::string> { "IMG_0001.jpg", "IMG_0002.jpg" }));
    EXPECT_FALSE(backup.Completed());
    // Completeness is measured against the image list, not against what was attempted: two copies
    // succeed, and the third listed picture is named as failed although it was no part of the
    // copy.
    EXPECT_EQ(backup.FailedFiles(), std::vector<std::string> { "IMG_0009.jpg" });

    // The end of the sitting, with deletion asked for and not double-checked.
    tPreviewPrefStruct& preview = *getMyPreviewPrefs();
    // The preferences outlive the test, so the old value is kept and put back once the sitting has
    // ended.
    const SInt16 savedWarning = preview.deleteWithoutWarning;
    preview.deleteWithoutWarning = 1;
    getMyStartSittingPrefs()->backupImagesPrefIDs[2] = 5502;
    ASSERT_TRUE(fHandler.SetStartSittingHandler(new ReadyServerCopyHandler()));
    fHandler.SetStartSitting(true);
    // The answer would choose deletion if a window did come up, so the surviving files show that
    // the backup's failure decides and not the operator.
    fAnswers.push_back({ {}, {}, "dele" });
    EXPECT_TRUE(CheckIfDeleteAllImages(fHandler));
    fHandler.SetStartSitting(false);
    preview.deleteWithoutWarning = savedWarning;
    EXPECT_TRUE(fs::exists(elsewhere + "/IMG_0009.jpg"));
    // The two pictures that were backed up stay as well: one missing backup holds back deletion
    // for the whole sitting.
    EXPECT_EQ(NamesIn(fSittingPath).size(), 2u);
    ASSERT_FALSE(fAlerts.Messages().empty());
    EXPECT_NE(fAlerts.Messages().back().find("kept"), std::string::npos);
}

// A second backup after the operator changed a picture's colour: the
// backup's copy takes the picture's records as they stand now.
TEST_F(Backups, ASecondBackupHoldsThePicturesRecordsAsTheyStand)
{
    AddImages(fHandler, { { "IMG_0001.jpg", SolidJPEG(40, 30, 200, 10, 10) } });
    const std::string to = Destination(2, "Backup 2");
    tNewOneUpPrefStruct& oneUp = *getMyNewOneUpPrefs();
    const SInt16 savedAdjust = oneUp.enableNewColorAdjust;
    // Colour adjusting is turned on for the test, before a record is saved or loaded, and restored
    // at the end.
    oneUp.enableNewColorAdjust = 1;
    const FSSpec image = filetest::ItemSpec(fSittingPath, "IMG_0001.jpg");
    auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
    SetDefaultForMyCocoaImageColorAdjust(colour.get());
    // The first backup carries 1.25 and the picture is later changed to 0.5, so a record left over
    // from the first run would be recognised by its value.
    colour->saturation = 1.25f;
    saveColorAdjustToFile(image, colour.get());

    TBackupFilesCommand first(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    first.DoIt();
    ASSERT_TRUE(first.Completed());

    colour->saturation = 0.5f;
    saveColorAdjustToFile(image, colour.get());
    // Overwriting is still off and the image bytes are identical, so this run has no picture to
    // copy. The records must be brought up to date all the same.
    TBackupFilesCommand second(getMyBackUpPrefs(2), fHandler.GetFileList(), false, 2);
    second.DoIt();
    EXPECT_TRUE(second.Completed());
    auto backedUp = std::make_unique<myCocoaImageColorAdjustInfo>();
    ASSERT_TRUE(loadColorAdjustFromFile(filetest::ItemSpec(to, "IMG_0001.jpg"), backedUp.get()));
    EXPECT_FLOAT_EQ(backedUp->saturation, 0.5f);
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/IMG_0001.jpg"), vorltest::ReadFileBytes(fSittingPath + "/IMG_0001.jpg"));
    oneUp.enableNewColorAdjust = savedAdjust;
}

// Entries 2 and 4 run backups 2 then 4; 5503 at entry 4 runs nothing; the
// flag is set exactly when enterOperationWindow is 0.
TEST_F(Backups, TheEndOfASittingRunsTheSwitchedOnBackupsInOrder)
{
    // The colour balance call is the visible sign of the flag under test, so the handler only
    // counts it. Accepting any file lets three bytes named a.dcr be listed.
    class CountingHandler : public imagelisttest::NamedImagesHandler {
    public:
        bool IsValidFile(TFile*) override { return true; }
        long DoColorBalance() override { return ++balances; }
        long balances { 0 };
    } handler;
    // The end of a sitting is given no handler, so it has to find this one as the current handler.
    // The scope covers both runs.
    imagelisttest::CurrentHandlerScope scope(handler);
    AddImages(handler, { { "a.dcr", { 1, 2, 3 } } });
    std::vector<std::string> folders;
    // All five destinations are usable and would ask for their folder, so one run by mistake would
    // show in the titles or by its copy.
    for (short n = 1; n <= 5; ++n) {
        folders.push_back(Destination(n, "Backup " + std::to_string(n)));
        getMyBackUpPrefs(n)->showDstFolderDialog = 1;
    }
    RecordTitles();
    tStartSittingPrefStruct* prefs = getMyStartSittingPrefs();
    prefs->backupImagesPrefIDs[2] = 5502;
    prefs->backupImagesPrefIDs[4] = 5504;
    prefs->backupImagesPrefIDs[3] = 5504; // not 5503: not switched on
    // There are exactly two answers, one for each backup that should run, in the order in which
    // their dialogs appear.
    fAnswers = { { {}, {}, "ok  " }, { {}, {}, "ok  " } };

    prefs->copyImagePref.enterOperationWindow = 1;
    TCustomServerCopyHandler endOfSitting;
    EXPECT_TRUE(endOfSitting.ProcessFunction2());
    EXPECT_EQ(fTitles, (std::vector<std::string> { "Backup Folder 2", "Backup Folder 4" }));
    // The comparison binds before the conditional, so the expected count is 1 for destinations 2
    // and 4 and 0 for the other three.
    for (short n = 1; n <= 5; ++n)
        EXPECT_EQ(NamesIn(folders[std::size_t(n - 1)]).count("a.dcr"), n == 2 || n == 4 ? 1u : 0u) << n;
    EXPECT_EQ(handler.balances, 0);

    prefs->copyImagePref.enterOperationWindow = 0;
    fAnswers = { { {}, {}, "ok  " }, { {}, {}, "ok  " } };
    EXPECT_TRUE(endOfSitting.ProcessFunction2());
    // Two backups with one image each give two calls. Both folders already hold a.dcr from the
    // first run, so the calls do not depend on anything being copied anew.
    EXPECT_EQ(handler.balances, 2);
}

// ---- Rendered copies ------------------------------------------------------------------

class RenderedBackups : public Backups {
protected:
    void SetUp() override
    {
        Backups::SetUp();
        fTo = Destination(3, "Rendered");
        tBackupFilesStruct* record = getMyBackUpPrefs(3);
        // Type 3 has the picture decoded and saved again as a JPEG, so the tests judge size and
        // pixels instead of comparing bytes.
        record->saveFileType = 3;
        record->startOrientation = 1;
        // Rendering goes through the current input handler, so it must be the one that holds this
        // test's image list.
        setCurrentInputHandler(&fRenderer);
    }
    void TearDown() override
    {
        // The list is emptied and the current handler set back to fHandler while both handlers
        // still exist. Otherwise the base class would take down the test with fRenderer still
        // current.
        fRenderer.ClearFileList();
        setCurrentInputHandler(&fHandler);
        Backups::TearDown();
    }
    // A new command is built for each run, so changes a test makes to the record or to the images
    // apply from the next call.
    bool Run()
    {
        TBackupFilesCommand backup(getMyBackUpPrefs(3), fRenderer.GetFileList(), false, 3);
        backup.DoIt();
        return backup.Completed();
    }

    TAllFilesHandler fRenderer; // the image-file face of the station's handlers
    std::string fTo;
};

TEST_F(RenderedBackups, TheCopyTakesTheExtensionOfItsSaveType)
{
    // The extension is replaced and not added to: "a.jpeg" becomes "a.JPG". The same source name
    // with types 3 and 9 shows that the type alone chooses between JPG and PNG.
    struct Case {
        const char* source;
        short type;
        const char* expected;
    };
    const Case cases[] = {
        { "IMG_0001.CR2", 3, "IMG_0001.JPG" },
        { "IMG_0001.CR2", 9, "IMG_0001.PNG" },
        { "a.jpeg", 3, "a.JPG" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" as ") + std::to_string(c.type));
        fRenderer.ClearFileList();
        // Both folders are emptied so that the exact comparison below sees only what this case
        // wrote.
        for (const std::string& folder : { fTo, fSittingPath })
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove(entry.path());
        // The content is a JPEG even where the name ends in CR2, since just the naming of the copy
        // is tested.
        AddImages(fRenderer, { { c.source, SolidJPEG(60, 40, 200, 30, 30) } });
        getMyBackUpPrefs(3)->saveFileType = c.type;
        EXPECT_TRUE(Run());
        EXPECT_EQ(NamesIn(fTo), (std::set<std::string> { c.expected }));
    }
}

TEST_F(RenderedBackups, CroppingMatchesTheImagesOrientationAndTurningFollowsTheRecord)
{
    AddImages(fRenderer, { { "land.jpg", imagefixtures::MakeJPEG(300, 200) },
                           { "port.jpg", imagefixtures::MakeJPEG(200, 300) } });
    tBackupFilesStruct* record = getMyBackUpPrefs(3);
    record->doCropImage = 1;
    record->matchOrientation4Cropping = 1;
    // A size of zero stands for no size given, and the result is then 768 by 512. A 300 by 200
    // image has the same 3 to 2 shape, and the upright one gets the two sides swapped.
    record->saveFileSize = Point { 0, 0 };
    ASSERT_TRUE(Run());
    const vorltest::DecodedImage land = vorltest::DecodeJPEG(fTo + "/land.JPG");
    const vorltest::DecodedImage port = vorltest::DecodeJPEG(fTo + "/port.JPG");
    EXPECT_EQ(std::make_pair(land.width, land.height), std::make_pair(768, 512));
    EXPECT_EQ(std::make_pair(port.width, port.height), std::make_pair(512, 768));

    // Forced to portrait: the landscape image turned a quarter clockwise
    // (rotation 2): its left column (no red) becomes the top row, so the
    // top-left corner holds the bottom-left one (much green).
    record->doCropImage = 0;
    record->forceOrientation = 1;
    record->orientation = 2;
    record->rotation = 2;
    // land.JPG is already there from the cropping run, and without overwriting the checks below
    // would read that older copy.
    record->overwriteExistingFiles = 1;
    ASSERT_TRUE(Run());
    const vorltest::DecodedImage turned = vorltest::DecodeJPEG(fTo + "/land.JPG");
    // With cropping off the picture keeps its own pixels, so the quarter turn just swaps 300 by
    // 200 into 200 by 300.
    ASSERT_EQ(std::make_pair(turned.width, turned.height), std::make_pair(200, 300));
    // A pixel is packed with red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight.
    // A point slightly inside the corner and wide limits leave room for JPEG loss.
    const uint32_t topLeft = turned.At(2, 2);
    EXPECT_GT((topLeft >> 8) & 0xFF, 180u);
    EXPECT_LT((topLeft >> 16) & 0xFF, 60u);
    // Turned the other way (rotation 1) the top-left holds the top-right one.
    record->rotation = 1;
    // The source file is rendered afresh, so this turn does not add to the one before. Two
    // opposite quarter turns in a row would have given back 300 by 200.
    ASSERT_TRUE(Run());
    const uint32_t other = vorltest::DecodeJPEG(fTo + "/land.JPG").At(2, 2);
    EXPECT_GT((other >> 16) & 0xFF, 180u);
    EXPECT_LT((other >> 8) & 0xFF, 60u);
}

// The rendered copy is turned once: by the image's own rotation with
// startOrientation 0, not at all with 1. The fixture's red grows to the
// right and its green downwards; the top-left corner shows which corner of
// the picture came there.
TEST_F(RenderedBackups, TheRenderedCopyIsTurnedOnceByItsRotation)
{
    AddImages(fRenderer, { { "land.jpg", imagefixtures::MakeJPEG(300, 200) } });
    tBackupFilesStruct* record = getMyBackUpPrefs(3);
    record->overwriteExistingFiles = 1;
    // The first row has a rotation of 90 that must be ignored because startOrientation is 1. The
    // quarter turns tell direction by colour: 90 brings green to the corner and 270 brings red,
    // while both give 200 by 300.
    const struct {
        short startOrientation;
        float rotation;
        int width, height;
        bool red, green; // the top-left corner's
    } cases[] = {
        { 1, 90, 300, 200, false, false },
        { 0, 0, 300, 200, false, false },
        { 0, 90, 200, 300, false, true },  // the bottom-left corner
        { 0, 270, 200, 300, true, false }, // the top-right corner
        { 0, 180, 300, 200, true, true },  // the bottom-right corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("startOrientation " + std::to_string(c.startOrientation) + ", rotation "
                     + std::to_string(int(c.rotation)));
        // The rotation is set on the listed image and not in the file, so one picture serves all
        // five rows. List positions count from 1.
        fRenderer.GetFileList()->GetImage(1)->SetRotation(c.rotation);
        record->startOrientation = c.startOrientation;
        ASSERT_TRUE(Run());
        const vorltest::DecodedImage copy = vorltest::DecodeJPEG(fTo + "/land.JPG");
        EXPECT_EQ(std::make_pair(copy.width, copy.height), std::make_pair(c.width, c.height));
        const uint32_t topLeft = copy.At(2, 2);
        // The fixture's corners lie near the ends of the colour range, so the middle value 128
        // separates them in spite of compression.
        EXPECT_EQ(((topLeft >> 16) & 0xFF) > 128, c.red);
        EXPECT_EQ(((topLeft >> 8) & 0xFF) > 128, c.green);
    }
}

// copyWhat 0 copies what the camera saved; the rendered copy of saved file 3
// shows saved file 3, whatever the order of the image list.
TEST_F(RenderedBackups, TheSavedFilesAreRenderedAsThemselves)
{
    // The input setting is shared, so its old value is kept here and put back at the end of the
    // test.
    const int savedInput = getMyInputPrefs()->input;
    getMyInputPrefs()->input = 15;
    // The image list runs c, b, a and the saved list a, b, c. Matching the two by position would
    // pair saved file 3, the blue c.jpg, with the red a.jpg, and the colour checks would fail.
    AddImages(fRenderer, { { "c.jpg", SolidJPEG(40, 30, 0, 0, 250) },
                           { "b.jpg", SolidJPEG(40, 30, 0, 250, 0) },
                           { "a.jpg", SolidJPEG(40, 30, 250, 0, 0) } });
    CList_AC saved;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" }) {
        auto* file = new TFile();
        file->Specify(filetest::ItemSpec(fSittingPath, name));
        saved.Insert(file);
    }
    // The list has to stay alive for the whole run, because the command reaches it through
    // SavedFiles and not through an argument.
    gSavedFiles = &saved;
    getMyBackUpPrefs(3)->copyWhat = 0;
    EXPECT_TRUE(Run());
    // The centre of the 40 by 30 picture is read. Blue must be high and red low, which rules out
    // a.jpg's picture under c's name.
    const uint32_t third = vorltest::DecodeJPEG(fTo + "/c.JPG").At(20, 15);
    EXPECT_LT((third >> 16) & 0xFF, 40u);
    EXPECT_GT(third & 0xFF, 200u);
    const uint32_t first = vorltest::DecodeJPEG(fTo + "/a.JPG").At(20, 15);
    EXPECT_GT((first >> 16) & 0xFF, 200u);
    // These files were added to no handler, so the test deletes them itself, after the last run
    // that uses them.
    for (long i = 1; i <= saved.GetSize(); ++i)
        delete static_cast<TFile*>(saved.At(i));
    getMyInputPrefs()->input = static_cast<SInt16>(savedInput);
}

// ---- The destination ---------------------------------------------------------------------

TEST_F(Backups, TheDestinationDialogAndTheSubFolders)
{
    AddImages(fHandler, { { "IMG_0001.jpg", SolidJPEG(20, 10, 1, 2, 3) } });
    const std::string to = Destination(3, "Backup 3");
    tBackupFilesStruct* record = getMyBackUpPrefs(3);
    record->showDstFolderDialog = 1;
    // The command reads the record through the pointer when it runs, so each call follows the
    // fields as last set.
    const auto run = [&] {
        TBackupFilesCommand backup(record, fHandler.GetFileList(), false, 3);
        backup.DoIt();
        return backup.Completed();
    };

    RecordTitles();
    fAnswers = { { {}, {}, "canc" } };
    // Cancelling the dialog counts as not completed, and no file may have been copied by then.
    EXPECT_FALSE(run());
    EXPECT_EQ(fTitles, (std::vector<std::string> { "Backup Folder 3" }));
    EXPECT_TRUE(NamesIn(to).empty());

    // A chosen folder that is gone.
    SetModalResponder([this](TWindow* window) {
        // This responder replaces the queue of answers: it swaps the chosen folder for an id that
        // does not exist and then confirms. The cast leaves other kinds of window alone.
        fPosed.push_back(window);
        if (auto* directory = dynamic_cast<TMasterDirectoryWindow*>(window))
            directory->SetDirectory(FSSpec { directory->GetDirectory().vRefNum, 987654, {} });
        return MakeOSType("ok  ");
    });
    EXPECT_FALSE(run());
    EXPECT_EQ(fAlerts.Messages().back(), "Invalid Directory!");
    // The queue is put back in charge, as the name dialogs below are answered from it again.
    RecordTitles();

    // Sub-folders: the sitting's name, the record's name, or asked.
    record->showDstFolderDialog = 0;
    record->createSubFolderInMasterFolder = 1;
    // Type 0 uses the sitting's name without asking, 2 takes the name stored in the record, and 1
    // asks the operator.
    record->subFolderNameType = 0;
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(to + "/Smith/IMG_0001.jpg"));
    record->subFolderNameType = 2;
    record->subFolderName = CStr31_AC("Extra");
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(to + "/Extra/IMG_0001.jpg"));

    record->subFolderNameType = 1;
    fTitles.clear();
    fAnswers = { { {}, {}, "ok  " } }; // the proposed name: the sitting's
    // Windows and alerts are answered from separate queues. Here the first dialog proposes
    // "Smith", the alert's second choice refuses the existing folder, and the next dialog gets
    // "Asked".
    fAlerts.QueueAnswer(2);          // "Smith" exists: another name
    fAnswers.push_back({ { { "cntm", "Asked" } }, {}, "ok  " });
    EXPECT_TRUE(run());
    EXPECT_EQ(fTitles.size(), 2u); // asked twice
    EXPECT_TRUE(fs::exists(to + "/Asked/IMG_0001.jpg"));
    fAnswers = { { { { "cntm", "Extra" } }, {}, "ok  " } };
    // The first choice accepts the folder that exists. The identical picture already in "Extra"
    // does not keep the backup from completing.
    fAlerts.QueueAnswer(1); // takes the existing folder
    EXPECT_TRUE(run());
    fAnswers = { { { { "cntm", ".." } }, {}, "ok  " }, { {}, {}, "canc" } };
    EXPECT_FALSE(run()); // ".." is asked again, then cancelled
    // The refused ".." has left nothing behind, and "Extra" was reused, so five completed runs
    // gave just three folders.
    EXPECT_EQ(NamesIn(to), (std::set<std::string> { "Asked", "Extra", "Smith" }));
}

// ---- Video, barcode list, server copy, validation ----------------------------------------------

TEST_F(Backups, TheMovieAndItsThumbnail)
{
    const std::string to = Destination(1, "Videos");
    // The movie is found by the sitting's number at the start of its name, and its thumbnail has
    // the movie's full name with ".jpg" after it.
    imagefixtures::WriteFile(fSittingPath + "/S12_001.mov", { 'm', 'o', 'v' });
    imagefixtures::WriteFile(fSittingPath + "/S12_001.mov.jpg", SolidJPEG(8, 8, 1, 1, 1));
    EXPECT_TRUE(backupVideoFileAndThumbnail(CStr255_AC("S12"), getMyBackUpPrefs(1)));
    EXPECT_EQ(NamesIn(to), (std::set<std::string> { "S12_001.mov", "S12_001.mov.jpg" }));
    // No movie begins with S13. Having nothing to copy counts as success, and the destination is
    // left unchanged.
    EXPECT_TRUE(backupVideoFileAndThumbnail(CStr255_AC("S13"), getMyBackUpPrefs(1)));
    EXPECT_EQ(NamesIn(to).size(), 2u);
}

TEST_F(Backups, TheBarcodeListCopiesUnderTheCustomersIds)
{
    const std::string from = filetest::Scratch("Barcode Source");
    const std::string to = filetest::Scratch("Barcode Copies");
    for (const char* name : { "a.jpg", "b.jpg", "d.jpg" })
        imagefixtures::WriteFile(from + "/" + name, SolidJPEG(10, 10, 5, 5, 5));
    // This file lies one level above the source folder, where the list's last row, "../x", would
    // lead. That row must produce no copy.
    imagefixtures::WriteFile((fs::path(from).parent_path() / "x").string(), { 's', 'e', 'c', 'r', 'e', 't' });
    // c.jpg is missing; its name search passes 0008_002.JPG and grows the
    // counter all the same, so d.jpg's first try is already number 3.
    const std::string list = "a.jpg,12,345,6\rb.jpg,12,345,6\rc.jpg,8,1,1\rd.jpg,7,1,1\r../x,9,9,9\r";
    // Rows end with a carriage return and hold a file name followed by three ids, separated by the
    // delimiter set below.
    imagefixtures::WriteFile(from + "/BarcodeMatchedList.txt", imagefixtures::Bytes(list.begin(), list.end()));
    getMyDatabasePrefs()->delimiter = ',';
    // The occupied name makes the search for customer 8 step past number 2, and its content must
    // not be taken for a copy.
    imagefixtures::WriteFile(to + "/0008_002.JPG", { 'x' });

    const SInt16 threeIDs = getMyBarcodeAppPrefs()->threeIDs;
    getMyBarcodeAppPrefs()->threeIDs = 0;
    TCopyFilesCommand copy(filetest::EmptyName(filetest::FolderSpec(from)),
                           filetest::EmptyName(filetest::FolderSpec(to)));
    copy.DoIt();
    // The counter is shared by the rows and grows when a name is taken. a.jpg gets 1; b.jpg finds
    // 0012_001 taken and gets 2; c.jpg finds 0008_002 taken and moves to 3, but has no file; d.jpg
    // then gets 0007_003.
    EXPECT_EQ(copy.Copied(), (std::vector<std::string> { "0012_001.JPG", "0012_002.JPG", "0007_003.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/0012_002.JPG"), vorltest::ReadFileBytes(from + "/b.jpg"));
    // Three copies and the file that was there before make four, so neither c.jpg nor "../x" left
    // anything.
    EXPECT_EQ(NamesIn(to).size(), 4u);
    // The command was given only two folders, so it adds its copies to the current handler's list
    // by itself. A set is compared because the order of that list is not tested here.
    const std::vector<std::string> listed = imagelisttest::ListedNames(fHandler);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string> { "0007_003.JPG", "0012_001.JPG", "0012_002.JPG" }));
    // A copy keeps the creation date of its source, although it was written later and under
    // another name.
    EXPECT_EQ(GetFileCreationDate(QString::fromStdString(from + "/a.jpg")),
              GetFileCreationDate(QString::fromStdString(to + "/0012_001.JPG")));

    getMyBarcodeAppPrefs()->threeIDs = 1;
    const std::string three = filetest::Scratch("Three Ids");
    // A new folder holds no taken names, so the numbering starts again at 1.
    TCopyFilesCommand threeCopy(filetest::EmptyName(filetest::FolderSpec(from)),
                                filetest::EmptyName(filetest::FolderSpec(three)));
    threeCopy.DoIt();
    ASSERT_FALSE(threeCopy.Copied().empty());
    // With the switch on, the ids 12, 345 and 6 all go into the name, each filled up to four
    // digits. With it off only the first one, 0012, was used.
    EXPECT_EQ(threeCopy.Copied().front(), "0012_0345_0006_001.JPG");
    getMyBarcodeAppPrefs()->threeIDs = threeIDs;
}

TEST_F(Backups, TheServerCopyGoesIntoTheSittingsFolderOnce)
{
    // The server copy takes no destination number from its caller; it uses the record of
    // destination 7.
    const std::string server = Destination(7, "Server");
    imagefixtures::WriteFile(fSittingPath + "/IMG_0001.jpg", SolidJPEG(10, 10, 9, 9, 9));
    const FSSpec image = filetest::ItemSpec(fSittingPath, "IMG_0001.jpg");
    doServerCopy(image);
    EXPECT_EQ(vorltest::ReadFileBytes(server + "/Smith/IMG_0001.jpg"),
              vorltest::ReadFileBytes(fSittingPath + "/IMG_0001.jpg"));
    // The new picture is 12 wide instead of 10, so its bytes differ from the copy on the server.
    // The second call must leave that copy as it was, because overwriting is off.
    imagefixtures::WriteFile(fSittingPath + "/IMG_0001.jpg", SolidJPEG(12, 10, 9, 9, 9));
    doServerCopy(image);
    EXPECT_NE(vorltest::ReadFileBytes(server + "/Smith/IMG_0001.jpg"),
              vorltest::ReadFileBytes(fSittingPath + "/IMG_0001.jpg"));

    imagefixtures::WriteFile(fSittingPath + "/IMG_0002.jpg", SolidJPEG(10, 10, 9, 9, 9));
    // From here syncing fails, so the new picture cannot be confirmed on disk. No IMG_0002.jpg may
    // then appear in the folder, not even a partial one.
    vorltest::FailingDataSync fail;
    doServerCopy(filetest::ItemSpec(fSittingPath, "IMG_0002.jpg"));
    EXPECT_EQ(NamesIn(server + "/Smith"), (std::set<std::string> { "IMG_0001.jpg" }));
}

TEST_F(Backups, AMissingDestinationIsReportedOrMadeBesideTheApplication)
{
    tBackupFilesStruct* record = getMyBackUpPrefs(2);
    record->destinationFolder.vRefNum = appvRefNum;
    record->destinationFolder.parID = 987654;
    record->destinationFolder.name = CStr63_AC("Gone");
    // The record has no volume name, so the "Desktop" in the message below cannot come from this
    // field.
    record->destinationFolder.volName = CStr31_AC();
    record->createDefaultMasterImagesFolder = 0;
    CStr255_AC message;
    // The text is handed back through the argument and nothing is shown, which leaves it to the
    // caller to report it.
    EXPECT_FALSE(validateMyBackupFolder(record, 2, message));
    EXPECT_EQ(message.ToUtf8(), "Unable to Find  [Backup Folder 2]:\r  Volume: Desktop\r  Folder: Gone");
    EXPECT_TRUE(fAlerts.Messages().empty()); // nothing shown

    // The missing id is set again so that this call starts from the same broken destination,
    // whatever the first one did to the record.
    record->destinationFolder.parID = 987654;
    record->createDefaultMasterImagesFolder = 1;
    message = CStr255_AC();
    EXPECT_TRUE(validateMyBackupFolder(record, 2, message));
    // The folder is looked for under the default name and not as "Gone": the name stored in the
    // record plays no part in what is created.
    EXPECT_TRUE(fs::is_directory(vorltest::TestApplicationFolder() + "/"
                                 + CStr255_AC("MASTER IMAGES FOLDER 2 \xC4").ToUtf8()));
}

} // namespace
