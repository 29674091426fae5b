// Saving a sitting's images elsewhere: plain copies (with their resources,
// replacing or beside a taken name, long names kept whole), conversions into
// other file types, the save-as paths through the dialogs, the menu commands
// and their enabling, cropped saves, internet-upload saves with their
// questions, and what happens to printed images after a print.

#include "ImageListTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CropGeometry.h"
#include "foundation/EmailAddresses.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/ProgressIndicator.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/OutputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "printers/PrintingPrefs.h"
#include "sittings/CustomFolderNames.h"
#include "sittings/ImageProperties.h"
#include "sittings/SittingSaveCommands.h"
#include "sittings/TGenericFileHandler.h"
#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using imagefixtures::MakeJPEG;

// Reads its images through the generic reader; can pause the progress
// indicator when it reads (as the operator's pause button does).
class SavingHandler : public TGenericFileHandler {
public:
    // Any file object passes whatever its contents, so a test can list files of one to three bytes
    // that no image reader could decode.
    bool IsValidFile(TFile* file) override { return file != nullptr; }
    GWorldPtr GetFullSizeImage() override
    {
        // The flag goes up before the generic reader runs, so the image being read is still
        // delivered and the saver meets the pause only afterwards.
        if (pauseOnRead && gProgressIndicator)
            gProgressIndicator->fPaused = true;
        return TGenericFileHandler::GetFullSizeImage();
    }
    using TVORLFileHandler::fOverwriteUploads;
    // Off unless a test asks for it, as a pause in the middle of a save brings up a question that
    // the test must have an answer queued for.
    bool pauseOnRead { false };
};

// Gives each test a source folder (sitting), a target folder (out) and a handler that is the
// current one until TearDown. The preferences are shared structures reached through pointers, so
// SetUp copies them by value and TearDown writes the copies back; a test may change them freely. A
// preference that a test changes and that is not among these copies would carry over into the next
// test.
class ImageSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication(); // the file dialogs
        vorltest::UseTestResources();
        RegisterMacAppClasses(); // the progress windows and the conversion dialog
        // The copies have to be taken before the first assignment to a preference further down, or
        // TearDown would restore the test's values instead of the earlier ones.
        fPrinting = *getMyPrintingPrefs();
        fOutput = *getMyOutputPrefs();
        fInput = *getMyInputPrefs();
        fUpload = *getMyInternetUploadPrefs();
        fFolders = *getMySittingDirectoryPrefs();
        fPreview = *getMyPreviewPrefs();
        fStart = *getMyStartSittingPrefs();
        fSitting = sittingFSSpec;
        fSaveAsType = getCurrentSaveAsType();
        fEmails = *getMyEmailAddresses();
        // Listing an image reads its record by default here; Add switches this off for its own
        // call and sets it back to 1.
        getMyInputPrefs()->autoLoadImageProperties = 1;
        // With the dialog off, a conversion needs no modal responder. Tests of the dialog itself
        // set this to 1.
        getMyOutputPrefs()->showDialogBeforeConverting = 0;
        // Bar and ProgressText use gProgressIndicator without a null test, so the indicator is
        // asked for before any test body runs.
        getTMyProgressIndicator();
        sitting = Dir("Sitting 1");
        out = Dir("Out");
    }
    void TearDown() override
    {
        // The handler stops being the current one before the preferences go back and while the
        // handler itself still exists.
        fScope.reset();
        *getMyPrintingPrefs() = fPrinting;
        *getMyOutputPrefs() = fOutput;
        *getMyInputPrefs() = fInput;
        *getMyInternetUploadPrefs() = fUpload;
        *getMySittingDirectoryPrefs() = fFolders;
        *getMyPreviewPrefs() = fPreview;
        *getMyStartSittingPrefs() = fStart;
        sittingFSSpec = fSitting;
        setCurrentSaveAsType(fSaveAsType);
        *getMyEmailAddresses() = fEmails;
    }

    // Missing parent folders are made too, as for "Upload/Sitting 1". A folder that exists already
    // keeps its contents, so a test that needs it empty removes it first.
    static std::string Dir(const std::string& name)
    {
        const std::string path = vorltest::TestRoot() + "/" + name;
        fs::create_directories(path);
        return path;
    }
    static FSSpec ItemOf(const std::string& path)
    {
        FSSpec item {};
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns one. On failure the caller goes on with whatever the
        // item then holds.
        EXPECT_EQ(PathToFSSpec(path, &item), noErr) << path;
        return item;
    }
    // The folder as volume and own id.
    static FSSpec FolderOf(const std::string& path)
    {
        const FSSpec item = ItemOf(path);
        // The parID field carries the folder's own id and the name stays empty, so vRefNum and
        // parID can be handed straight to the save methods as the target. ItemOf, in contrast,
        // describes the folder as an item by its name.
        return FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
    }
    // Lists the image unturned, with no record (reading it in makes none
    // while the records are off).
    short Add(const std::string& folder, const std::string& name, const Bytes& bytes)
    {
        // The file must be on disk before ItemOf resolves its path for the list.
        vorltest::WriteFileBytes(folder + "/" + name, bytes);
        getMyInputPrefs()->autoLoadImageProperties = 0;
        handler.AddFileToList(ItemOf(folder + "/" + name));
        getMyInputPrefs()->autoLoadImageProperties = 1;
        // Indexes start at 1 and the new image is taken to be the last, so the count after adding
        // is its index: the first image added gets 1.
        const short index = handler.GetNumberOfFiles();
        // Sets a known rotation, so widths and heights in the tests follow from the file alone. A
        // test that wants a turned image sets the rotation after Add.
        Image(index)->SetRotation(0);
        return index;
    }
    // The index counts from 1, as in the handler's save methods.
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    static void WriteRecord(const std::string& path, tImageProperties props)
    {
        // The record comes in by value, so the pointer handed on is to this function's own copy
        // and the caller's record stays as it was.
        savePropertiesToFile(ItemOf(path), &props);
    }
    static bool ReadRecord(const std::string& path, tImageProperties& props)
    {
        // Cleared first, so that values of an earlier read cannot pass for this file's when
        // several files are read into one variable. The result tells whether the file has a
        // record, which some tests expect to be false.
        props = tImageProperties {};
        return loadPropertiesFromFile(ItemOf(path), &props);
    }
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        // A folder that was never made counts as empty, so a test can ask about a target that the
        // save may not have created.
        if (!fs::exists(folder))
            return names;
        // Folders are passed over, and so are names that begin with "._", the AppleDouble
        // companions that can hold a file's resources. What remains is the images themselves, so
        // the tests can compare counts. rfind with position 0 matches only at the start of the
        // name.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("._", 0) != 0)
                names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so the names are sorted to compare with a fixed
        // list. The order is by bytes: capitals come before small letters ("IMG_1.jpg" before
        // "fake.jpg") and a space before a dot ("a copy.jpg" before "a.jpg").
        std::sort(names.begin(), names.end());
        return names;
    }
    static TProgressIndicator* Bar() { return gProgressIndicator->GetProgressWindow()->GetProgressBar(); }
    // The array reference takes exactly four characters and the terminator, so an id of another
    // length does not compile. The text is empty when the window has no static text view with that
    // id.
    static std::string ProgressText(const char (&id)[5])
    {
        auto* view = dynamic_cast<TStaticText*>(gProgressIndicator->GetProgressWindow()->FindSubView(MakeOSType(id)));
        CStr255_AC text;
        if (view)
            view->GetText(text);
        return text.ToUtf8();
    }

    // Must be declared before fScope, whose initializer takes a reference to it; members are
    // destroyed in reverse order, so the scope also ends before the handler does.
    SavingHandler handler;
    // Held by pointer so that TearDown can end the scope early, before the fixture's members are
    // destroyed.
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope { std::make_unique<imagelisttest::CurrentHandlerScope>(handler) };
    std::string sitting, out;

private:
    tPrintingPrefs fPrinting;
    tOutputPrefStruct fOutput;
    tInputPrefs fInput;
    tInternetUploadPrefs fUpload;
    tSittingDirectoryStruct fFolders;
    tPreviewPrefStruct fPreview;
    tStartSittingPrefStruct fStart;
    FSSpec fSitting {};
    short fSaveAsType { 1 };
    tEmailAddresses fEmails;
};

// Builds a record with an 8 x 10 ratio. All fields not set here stay zero, among them the offset
// and the colour adjustment, so a test can set one field and recognise it in the written file.
tImageProperties Record(short cropType, short zoom, float rotation)
{
    tImageProperties props {};
    props.croppingMode = cropType;
    props.zoom = zoom;
    props.rotation = rotation;
    props.hRatio = 8;
    props.vRatio = 10;
    props.cropWhere = 1;
    return props;
}

// ---- Conversions --------------------------------------------------------------------------------------

TEST_F(ImageSaves, ConversionsFormTheirNamesAndWriteTheTurnedImage)
{
    const short index = Add(sitting, "IMG_0001.JPG", MakeJPEG(40, 20));
    WriteRecord(sitting + "/IMG_0001.JPG", Record(1, 5, 90));
    // The turn is set on the listed image as well as in the record, because Add listed the image
    // without reading a record and set its rotation to 0.
    Image(index)->SetRotation(90);
    const FSSpec folder = FolderOf(out);
    // The extension follows the type and replaces the source's own: "IMG_0001.JPG" saved as type 3
    // becomes "IMG_0001.jpg".
    const struct {
        short type;
        const char* name;
    } cases[] = { { 2, "IMG_0001.TIFF" }, { 3, "IMG_0001.jpg" }, { 5, "IMG_0001.raw" }, { 8, "IMG_0001.PSD" }, { 9, "IMG_0001.PNG" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty name at the end makes the handler form the name from the source; "small.jpg"
        // further down is a name given by the caller.
        EXPECT_TRUE(handler.SaveAsCustomType(folder.vRefNum, folder.parID, index, false, c.type, false, CPoint_AC(), CStr255_AC()));
        ASSERT_TRUE(fs::exists(out + "/" + c.name));
        tImageProperties copied;
        ASSERT_TRUE(ReadRecord(out + "/" + c.name, copied));
        // The turn is now in the pixels, so the copied record must say 0; if it kept 90, the
        // written image would be turned a second time. The zoom of 5 goes over unchanged.
        EXPECT_EQ(copied.rotation, 0.0f);
        EXPECT_EQ(copied.zoom, 5);
    }
    // The image as turned by its rotation: 20 wide, 40 high, the source's
    // left column (dark red) now along the top.
    const vorltest::DecodedImage png = vorltest::DecodePNG(out + "/IMG_0001.PNG");
    ASSERT_TRUE(png.ok()) << png.error;
    EXPECT_EQ(png.width, 20);
    EXPECT_EQ(png.height, 40);
    const vorltest::DecodedImage source = vorltest::DecodeJPEG(sitting + "/IMG_0001.JPG");
    // Takes the red part from a colour packed with red above the lower 16 bits.
    auto red = [](uint32_t rgb) { return int(rgb >> 16); };
    // A clockwise quarter turn of the 40 x 20 source takes a point (x, y) to (19 - y, x). So (0,
    // 10) lands on (9, 0), next to the sampled (10, 0), and (39, 10) lands on (9, 39). The
    // tolerance of 12 leaves room for that one column and for small differences in decoding.
    EXPECT_NEAR(red(png.At(10, 0)), red(source.At(0, 10)), 12);
    EXPECT_NEAR(red(png.At(10, 39)), red(source.At(39, 10)), 12);

    // A name without a dot; a source without a record gives a file without one.
    const short plain = Add(sitting, "portrait", MakeJPEG(16, 16));
    // With no dot to cut at, the extension is added to the whole name: "portrait" becomes
    // "portrait.jpg".
    EXPECT_TRUE(handler.SaveAsCustomType(folder.vRefNum, folder.parID, plain, false, 3, false, CPoint_AC(), CStr255_AC()));
    tImageProperties none;
    EXPECT_FALSE(ReadRecord(out + "/portrait.jpg", none));

    // Cropped to 640 x 480.
    const short big = Add(sitting, "big.jpg", MakeJPEG(1000, 800));
    // The source is 5:4 and the target 4:3, so scaling alone cannot fill it: at a width of 640 the
    // image would be 512 high, 32 rows too many. The point takes the width first.
    EXPECT_TRUE(handler.SaveAsCustomType(folder.vRefNum, folder.parID, big, false, 3, true, CPoint_AC(640, 480), CStr255_AC("small.jpg")));
    const vorltest::DecodedImage small = vorltest::DecodeJPEG(out + "/small.jpg");
    EXPECT_EQ(small.width, 640);
    EXPECT_EQ(small.height, 480);
    // Outside the list nothing is written.
    EXPECT_FALSE(handler.SaveAsCustomType(folder.vRefNum, folder.parID, 9, false, 3, false, CPoint_AC(), CStr255_AC()));
}

// ---- Copies ---------------------------------------------------------------------------------------------

TEST_F(ImageSaves, CopiesCarryTheRecordAndReplaceOnlyWhenAsked)
{
    const Bytes jpeg = MakeJPEG(16, 16);
    const short index = Add(sitting, "a.jpg", jpeg);
    WriteRecord(sitting + "/a.jpg", Record(2, 3, 0));
    const FSSpec folder = FolderOf(out);

    // With replacing off, the second save of the same image has to find a free name, which gives
    // "a copy.jpg" beside "a.jpg".
    getMyPrintingPrefs()->overwriteExistingFiles = 0;
    handler.SaveToFolder(folder.vRefNum, folder.parID, index, false);
    handler.SaveToFolder(folder.vRefNum, folder.parID, index, false);
    EXPECT_EQ(FilesIn(out), (std::vector<std::string> { "a copy.jpg", "a.jpg" }));
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/a.jpg"), jpeg);
    tImageProperties copied;
    ASSERT_TRUE(ReadRecord(out + "/a copy.jpg", copied));
    EXPECT_EQ(copied.zoom, 3);

    getMyPrintingPrefs()->overwriteExistingFiles = 1;
    // Three foreign bytes stand in the place of the earlier copy, so finding the JPEG there again
    // proves that the file was replaced and not just left alone.
    vorltest::WriteFileBytes(out + "/a.jpg", { 1, 2, 3 });
    handler.SaveToFolder(folder.vRefNum, folder.parID, index, false);
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/a.jpg"), jpeg);
    // Still two files: replacing must not add another "copy" beside the taken name.
    EXPECT_EQ(FilesIn(out).size(), 2u);

    // A name longer than an FSSpec holds arrives whole.
    const std::string longName = std::string(70, 'L') + ".jpg";
    const short longIndex = Add(sitting, longName, jpeg);
    handler.SaveToFolder(folder.vRefNum, folder.parID, longIndex, false);
    // The name is 74 characters long, while an FSSpec's name field ends at 63; a name cut on the
    // way would leave no file at this path.
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/" + longName), jpeg);
    // Names a Mac name cannot hold arrive with their own characters, and
    // two that look alike in Mac form ("^^.jpg") stay two files.
    const Bytes other = MakeJPEG(8, 8);
    // The two images differ in content, so a mix-up of the two names would show in the bytes and
    // not only in the count.
    const short photo = Add(sitting, "\u5199\u771f.jpg", jpeg);
    const short view = Add(sitting, "\u98a8\u666f.jpg", other);
    for (short i : { photo, view })
        handler.SaveToFolder(folder.vRefNum, folder.parID, i, false);
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/\u5199\u771f.jpg"), jpeg);
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/\u98a8\u666f.jpg"), other);
    // Two files from the copies of a.jpg, one with the long name and two with the Japanese names.
    EXPECT_EQ(FilesIn(out).size(), 5u);
    // A name given by the caller is kept whole too, here 84 characters; it travels in a
    // CStr255_AC, so 255 is its upper limit.
    const std::string chosen = std::string(80, 'C') + ".jpg";
    handler.SaveToFolderWithNewName(folder.vRefNum, folder.parID, index, false, CStr255_AC(chosen.c_str()));
    EXPECT_EQ(vorltest::ReadFileBytes(out + "/" + chosen), jpeg);
}

TEST_F(ImageSaves, NewNamesOfKodakRawFilesEndInTIFAndTakeNoRecord)
{
    // Three bytes are no image, so these saves can only succeed by copying the file without
    // decoding it.
    const short raw = Add(sitting, "shot.dcr", { 7, 7, 7 });
    WriteRecord(sitting + "/shot.dcr", Record(2, 1, 0));
    const short jpeg = Add(sitting, "b.jpg", { 8 });
    const FSSpec folder = FolderOf(out);
    // The ending is added only where it is lacking, and "tif" in small letters counts as present.
    // The new name of a JPEG is taken as given, even without an extension.
    const struct {
        short index;
        const char* newName;
        const char* written;
    } cases[] = { { raw, "portrait", "portrait.TIF" }, { raw, "portrait.tif", "portrait.tif" }, { jpeg, "other", "other" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName);
        handler.SaveToFolderWithNewName(folder.vRefNum, folder.parID, c.index, false, CStr255_AC(c.newName));
        ASSERT_TRUE(fs::exists(out + "/" + c.written));
        tImageProperties none;
        // The raw source does have a record, so its absence here shows that it was not carried
        // over. The JPEG had none to begin with.
        EXPECT_FALSE(ReadRecord(out + "/" + c.written, none));
    }
    // "portrait.TIF" and "portrait.tif" differ only in case and count as two files here.
    EXPECT_EQ(FilesIn(out).size(), 3u);
}

// ---- Commands ---------------------------------------------------------------------------------------------

TEST_F(ImageSaves, CommandsSaveAllOrMarkedIntoTheChosenFolder)
{
    Add(sitting, "c1.jpg", MakeJPEG(20, 10));
    Add(sitting, "c2.png", imagefixtures::MakePNG(20, 10, imagefixtures::PNGKind::kRGB));
    {
        // No image marked: the indicator runs to a maximum of 0, nothing is saved.
        gProgressIndicator->Start(77, 9003, CStr255_AC("before"), 0);
        // This run leaves another title and another maximum behind, so the values checked below
        // can only come from the command.
        gProgressIndicator->Stop();
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(out);
        EXPECT_TRUE(DoSittingSaveCommand(&handler, kSaveMarkedAsCommand));
        EXPECT_EQ(Bar()->GetMaximum(), 0);
        EXPECT_EQ(ProgressText("titl"), "Saving Files…");
        EXPECT_FALSE(gProgressIndicator->GetProgressWindow()->IsShown());
        EXPECT_TRUE(FilesIn(out).empty());
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose a folder of images.");
    }
    getMyOutputPrefs()->showDialogBeforeConverting = 1;
    for (short type : { 1, 3 }) {
        SCOPED_TRACE(type);
        // The folder is emptied for each type, since the files of the copying pass would otherwise
        // be listed with the converted ones.
        fs::remove_all(out);
        Dir("Out");
        getMyOutputPrefs()->fileTypeForSaveAllTo = type;
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(out);
        vorltest::ModalResponderScope conversion(MakeOSType("ok  "));
        EXPECT_TRUE(DoSittingSaveCommand(&handler, kSaveAllAsCommand));
        // The dialog is posed once for the whole command, not once for each image.
        ASSERT_EQ(conversion.Posed().size(), 1u);
        if (type == 1) {
            EXPECT_EQ(FilesIn(out), (std::vector<std::string> { "c1.jpg", "c2.png" }));
            // Type 1 copies, so the PNG arrives byte for byte and keeps its name; type 3 turns it
            // into "c2.jpg".
            EXPECT_EQ(vorltest::ReadFileBytes(out + "/c2.png"), vorltest::ReadFileBytes(sitting + "/c2.png"));
        } else {
            EXPECT_EQ(FilesIn(out), (std::vector<std::string> { "c1.jpg", "c2.jpg" }));
            EXPECT_EQ(vorltest::DecodeJPEG(out + "/c2.jpg").width, 20);
        }
    }
    // A cancel in the conversion dialog writes nothing.
    fs::remove_all(out);
    Dir("Out");
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(out);
    // The folder has already been chosen when this dialog is cancelled, so the cancel must stop
    // the save after a valid target is known.
    vorltest::ModalResponderScope conversion(MakeOSType("canc"));
    handler.SaveAllOrMarkedAs(kSaveAllAsCommand, true);
    EXPECT_TRUE(FilesIn(out).empty());
}

TEST_F(ImageSaves, CommandsAreEnabledByImagesMarksAndTheSitting)
{
    // Fatal, because the checks below read the state of menu items that must first be loaded.
    ASSERT_TRUE(LoadMenus());
    auto enabled = [&](long command) {
        // The setup runs before each question, because a command's state is worked out then and
        // does not follow later changes to the list, the marks or the sitting.
        SetupSittingSaveCommands(&handler);
        return IsCommandEnabled(command);
    };
    EXPECT_FALSE(enabled(kSaveAllCroppedCommand));
    EXPECT_FALSE(enabled(kSaveAllAsCommand));
    Add(sitting, "e1.jpg", { 1 });
    EXPECT_TRUE(enabled(kSaveAllCroppedCommand));
    EXPECT_TRUE(enabled(kSaveAllToSpecialFolderCommand));
    EXPECT_FALSE(enabled(kSaveAllToSittingFolderCommand)); // outside a sitting
    EXPECT_FALSE(enabled(kSaveMarkedToSpecialFolderCommand));
    Image(1)->MarkImage(true);
    EXPECT_TRUE(enabled(kSaveMarkedToSpecialFolderCommand));
    EXPECT_TRUE(enabled(kSaveMarkedAsCommand));
    // A mark alone is not enough for the sitting folder: the command needs both a marked image and
    // a started sitting, as the checks below show from either side.
    EXPECT_FALSE(enabled(kSaveMarkedToSittingFolderCommand));
    handler.SetStartSitting(true);
    EXPECT_TRUE(enabled(kSaveAllToSittingFolderCommand));
    EXPECT_TRUE(enabled(kSaveMarkedToSittingFolderCommand));
    Image(1)->MarkImage(false);
    EXPECT_FALSE(enabled(kSaveMarkedToSittingFolderCommand));
    // Without a handler the command is disabled, although this test's own handler still lists an
    // image.
    SetupSittingSaveCommands(nullptr);
    EXPECT_FALSE(IsCommandEnabled(kSaveAllAsCommand));

    // 1052 copies into the current sitting folder.
    sittingFSSpec = FolderOf(out);
    EXPECT_TRUE(DoSittingSaveCommand(&handler, kSaveAllToSittingFolderCommand));
    EXPECT_EQ(FilesIn(out), (std::vector<std::string> { "e1.jpg" }));
    EXPECT_FALSE(DoSittingSaveCommand(&handler, 1189)); // not ours
}

TEST_F(ImageSaves, SaveAsAsksForTheNameAndWritesTheChosenFile)
{
    const Bytes jpeg = MakeJPEG(30, 20);
    const short index = Add(sitting, "IMG_0002.JPG", jpeg);
    const FSSpec main = FolderOf(out);
    // The main sitting folder is where the save dialog is expected to open, which is checked below
    // through the folder it showed.
    getMySittingDirectoryPrefs()->mainVRefNum = main.vRefNum;
    getMySittingDirectoryPrefs()->mainDirID = main.parID;
    for (short type : { 1, 3 }) {
        SCOPED_TRACE(type);
        getMyOutputPrefs()->fileTypeForSaveAs = type;
        const std::string name = type == 1 ? "chosen copy.jpg" : "converted.jpg";
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerSave(0, out, QString::fromStdString(name));
        // The class name in the call bypasses virtual dispatch, so the base class's method runs
        // even though SavingHandler inherits an override.
        handler.TVORLFileHandler::SaveAs(index); // the generic reader's own is its export dialog
        ASSERT_EQ(dialogs.Records().size(), 1u);
        const vorltest::FileDialogRecord& shown = dialogs.Records()[0];
        EXPECT_TRUE(shown.isSave);
        EXPECT_TRUE(shown.hasSaveAsPopup);
        EXPECT_EQ(shown.prompt.toStdString(), "Save the file as:");
        // Both paths are made canonical, as a symbolic link or another spelling of the same folder
        // would make a plain comparison fail.
        EXPECT_EQ(fs::canonical(shown.folder.toStdString()), fs::canonical(out));
        // The preference for save-as becomes the current type, which is why SetUp keeps that value
        // and TearDown restores it.
        EXPECT_EQ(getCurrentSaveAsType(), type);
        ASSERT_TRUE(fs::exists(out + "/" + name));
        if (type == 1)
            EXPECT_EQ(vorltest::ReadFileBytes(out + "/" + name), jpeg);
        else
            EXPECT_EQ(vorltest::DecodeJPEG(out + "/" + name).width, 30);
    }
    // A cancel writes nothing.
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    handler.TVORLFileHandler::SaveAs(index);
    // These are the two files written in the loop; the cancelled dialog added none.
    EXPECT_EQ(FilesIn(out).size(), 2u);
}

// ---- Cropped saves -----------------------------------------------------------------------------------------

TEST_F(ImageSaves, CroppedSavesApplyTheFramingAndKeepOnlyTheCrop)
{
    const Bytes plainBytes = MakeJPEG(60, 40);
    Add(sitting, "plain.jpg", plainBytes);
    WriteRecord(sitting + "/plain.jpg", Record(1, 0, 90)); // turned, without a framing
    Add(sitting, "land.jpg", MakeJPEG(3000, 2000));
    tImageProperties land = Record(2, 0, 0);
    // A value that is not zero, so the test can tell a record carried over from one newly made.
    land.colorAdjust.red = 4;
    WriteRecord(sitting + "/land.jpg", land);
    Add(sitting, "norecord.jpg", MakeJPEG(300, 200));
    tPreviewPrefStruct* preview = getMyPreviewPrefs();
    // Mode 4 with 5 x 7 differs from the mode 2 with 8 x 10 in land.jpg's record, so each written
    // record shows where its framing came from.
    preview->croppingMode = 4;
    preview->HRatio = 5;
    preview->VRatio = 7;
    preview->cropWhere = 1;
    preview->previewImageZoom = 0;
    preview->previewImageOffset = Point { 0, 0 };

    handler.SaveAsCropped();
    const std::string cropped = sitting + "/Cropped Files";
    EXPECT_EQ(FilesIn(cropped), (std::vector<std::string> { "land.jpg", "norecord.jpg", "plain.jpg" }));
    // An image without a framing has nothing to cut away, so it is copied byte for byte and not
    // encoded again.
    EXPECT_EQ(vorltest::ReadFileBytes(cropped + "/plain.jpg"), plainBytes);
    tImageProperties props;
    ASSERT_TRUE(ReadRecord(cropped + "/plain.jpg", props));
    EXPECT_EQ(props.croppingMode, 1);
    EXPECT_EQ(props.rotation, 90.0f); // the copy is shown turned as the picture is

    const CRect_AC bounds(0, 0, 3000, 2000);
    // The expected size comes from the application's own geometry functions, fed with the mode and
    // ratio of land.jpg's record. So this checks that the save uses that framing; it does not
    // check the geometry itself.
    const CRect_AC expected = CalculateMaximumRect(bounds, getCropRect(bounds, 2, 8, 10, 300), false);
    const vorltest::DecodedImage written = vorltest::DecodeJPEG(cropped + "/land.jpg");
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(written.width, expected.right - expected.left);
    EXPECT_EQ(written.height, expected.bottom - expected.top);
    EXPECT_EQ(written.xDpi, 72);
    ASSERT_TRUE(ReadRecord(cropped + "/land.jpg", props));
    EXPECT_EQ(props.croppingMode, 2);
    // The crop is already in the pixels, so zoom, rotation and offset have to be 0 in the written
    // record; other values would frame the cropped image anew.
    EXPECT_EQ(props.zoom, 0);
    EXPECT_EQ(props.rotation, 0.0f);
    EXPECT_EQ(props.offset.h, 0);
    EXPECT_EQ(props.offset.v, 0);
    EXPECT_EQ(props.colorAdjust.red, 4); // kept from the image's own record

    // Framed by the preview preferences; zero outside the framing.
    ASSERT_TRUE(ReadRecord(cropped + "/norecord.jpg", props));
    EXPECT_EQ(props.croppingMode, 4);
    EXPECT_EQ(props.hRatio, 5.0f);
    EXPECT_EQ(props.colorAdjust.red, 0);
    EXPECT_EQ(props.imageSize.h, 0);
    EXPECT_EQ(props.imageSize.v, 0);

    // One image into a given file, without progress.
    gProgressIndicator->Start(3, 9003, CStr255_AC("untouched"), 0);
    gProgressIndicator->Stop();
    // An empty file is put in place first, so that ItemOf resolves an item that exists; the save
    // then fills it.
    vorltest::WriteFileBytes(out + "/one.jpg", {});
    // Image 2 is land.jpg, the second one added, so the width must equal that of its copy in
    // "Cropped Files".
    handler.SaveOneAsCropped(2, ItemOf(out + "/one.jpg"));
    EXPECT_EQ(vorltest::DecodeJPEG(out + "/one.jpg").width, written.width);
    EXPECT_EQ(ProgressText("titl"), "untouched");
}

// ---- Internet-upload saves ------------------------------------------------------------------------------

class UploadSaves : public ImageSaves {
protected:
    void SetUp() override
    {
        // The base class comes first, as it takes the copies of the preferences that the lines
        // below change.
        ImageSaves::SetUp();
        upload = Dir("Upload");
        tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
        // The defaults are set before the folder, so that they cannot overwrite it.
        setMyInternetUploadPrefToFactoryDefaults(prefs);
        SetItemForm(prefs->uploadFolder, ItemOf(upload));
        // The folder is first stored as a plain item and then converted in place into an alias, so
        // the two calls must stay in this order.
        SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
        // With the date and the location id switched off, the custom folder name consists of the
        // text alone, exactly "Custom".
        getMyStartSittingPrefs()->useText4FolderName = 1;
        getMyStartSittingPrefs()->text4CustomFolderName = CStr31_AC("Custom");
        getMyStartSittingPrefs()->useDate4FolderName = 0;
        getMyStartSittingPrefs()->useLocationID4FolderName = 0;
    }
    std::string upload;
};

TEST_F(UploadSaves, ImagesArriveAsJPEGsInTheSittingsSubFolder)
{
    const Bytes jpeg = MakeJPEG(50, 40);
    Add(sitting, "IMG_1.JPG", jpeg);
    Add(sitting, "scan.tif", imagefixtures::MakeTIFF(50, 40, 8, vorltest::TestRoot() + "/scratch.tif"));
    // A TIFF under a JPEG's name: it must be converted because of its contents, so a check of the
    // extension alone would fail this test.
    Add(sitting, "fake.jpg", imagefixtures::MakeTIFF(50, 40, 8, vorltest::TestRoot() + "/scratch2.tif"));
    // The sub-folder takes the name of the folder that the images came from.
    const std::string sub = upload + "/Sitting 1";
    for (short index = 1; index <= 3; ++index)
        EXPECT_TRUE(handler.SaveFileToInternetUploadFolder(index));
    EXPECT_EQ(FilesIn(sub), (std::vector<std::string> { "IMG_1.jpg", "fake.jpg", "scan.jpg" }));
    // A real JPEG is copied without being encoded again; only its extension changes, from "JPG" to
    // "jpg".
    EXPECT_EQ(vorltest::ReadFileBytes(sub + "/IMG_1.jpg"), jpeg);
    for (const char* name : { "scan.jpg", "fake.jpg" }) {
        const vorltest::DecodedImage decoded = vorltest::DecodeJPEG(sub + "/" + name);
        EXPECT_TRUE(decoded.ok()) << name;
        EXPECT_EQ(decoded.width, 50) << name;
    }

    // Resized: 640 x 480; a 32-character sitting folder gives way to the custom name.
    getMyInternetUploadPrefs()->resizeForUpload = 1;
    // A Point holds the vertical value first, so this is 640 wide and 480 high.
    getMyInternetUploadPrefs()->uploadImageSize = Point { 480, 640 };
    // A CStr31_AC holds 31 characters, so this name is one too long.
    const std::string longFolder = Dir(std::string(32, 'S'));
    const short big = Add(longFolder, "big.jpg", MakeJPEG(1000, 800));
    EXPECT_TRUE(handler.SaveFileToInternetUploadFolder(big));
    const std::string custom = upload + "/" + getCustomFolderName().ToUtf8();
    EXPECT_EQ(getCustomFolderName().ToUtf8(), "Custom");
    const vorltest::DecodedImage resized = vorltest::DecodeJPEG(custom + "/big.jpg");
    EXPECT_EQ(resized.width, 640);
    EXPECT_EQ(resized.height, 480);
}

TEST_F(UploadSaves, TheQuestionAboutAFullSubFolderComesOnceAtTheFirstImage)
{
    const Bytes first = MakeJPEG(20, 20);
    Add(sitting, "u1.jpg", first);
    Add(sitting, "u2.jpg", MakeJPEG(22, 22));
    Add(sitting, "u3.jpg", MakeJPEG(24, 24));
    const std::string sub = Dir("Upload/Sitting 1");
    // Before each case u1.jpg and u3.jpg are taken and u2.jpg is free. Keeping adds only u2, which
    // makes 3 files; stopping leaves the 2 that were there; replacing ends with 3, all of them
    // new.
    const struct {
        const char* name;
        short answer;
        Bytes u1After;       // what the sub-folder holds as u1.jpg afterwards
        std::size_t files;   // files in the sub-folder afterwards
    } cases[] = {
        { "keep the existing files", 3, { 9 }, 3 },
        { "stop", 2, { 9 }, 2 },
        { "replace", 1, first, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sub);
        Dir("Upload/Sitting 1");
        // A single byte that no save would write, so a file that was kept can be told from one
        // that was replaced.
        vorltest::WriteFileBytes(sub + "/u1.jpg", { 9 });
        vorltest::WriteFileBytes(sub + "/u3.jpg", { 9 });
        vorltest::RecordingAlertPresenter alerts;
        alerts.QueueAnswer(c.answer);
        handler.SaveAllToInternetUploadFolder();
        // u3.jpg is taken as well, yet only one question comes: the first answer holds for the
        // rest of the run.
        ASSERT_EQ(alerts.Alerts().size(), 1u);
        EXPECT_EQ(alerts.Alerts()[0].alertID, 1049);
        EXPECT_EQ(vorltest::ReadFileBytes(sub + "/u1.jpg"), c.u1After);
        EXPECT_EQ(FilesIn(sub).size(), c.files);
        if (c.answer == 3) {
            EXPECT_EQ(vorltest::ReadFileBytes(sub + "/u3.jpg"), Bytes { 9 }); // skipped later too
        }
        // The first case leaves this false and the second must end with true, so the answer of one
        // run must not carry over into the next.
        EXPECT_EQ(handler.fOverwriteUploads, c.answer != 3);
    }
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(2);
    // The last case left the sub-folder full, so saving a single first image asks as well, and the
    // answer to stop comes back as false.
    EXPECT_FALSE(handler.SaveFileToInternetUploadFolder(1));
}

TEST_F(UploadSaves, APauseAsksWhetherToStop)
{
    // PNGs have to be converted, so the handler is asked to read them, and reading is what sets
    // the pause.
    Add(sitting, "p1.png", imagefixtures::MakePNG(20, 10, imagefixtures::PNGKind::kRGB));
    Add(sitting, "p2.png", imagefixtures::MakePNG(20, 10, imagefixtures::PNGKind::kRGB));
    handler.pauseOnRead = true;
    vorltest::RecordingAlertPresenter alerts;
    alerts.QueueAnswer(1);
    handler.SaveAllToInternetUploadFolder();
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1050);
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9013);
    // The image being read when the pause came is still written; the question follows it, and
    // answer 1 stops before p2.
    EXPECT_EQ(FilesIn(upload + "/Sitting 1"), (std::vector<std::string> { "p1.jpg" }));
}

TEST_F(UploadSaves, OnlyImagesWithAddressesAreUploadedWhenThePreviewCloses)
{
    Add(sitting, "m1.jpg", MakeJPEG(16, 16));
    Add(sitting, "m2.jpg", MakeJPEG(16, 16));
    // No image is marked or has an address yet, so the closing window appears but no sub-folder is
    // made.
    handler.SaveMarkedToInternetUploadFolder(false);
    EXPECT_EQ(gProgressIndicator->GetWindowID(), 9009);
    EXPECT_EQ(ProgressText("titl"), "Thank You Very Much.");
    EXPECT_FALSE(fs::exists(upload + "/Sitting 1"));

    TemplatePascalStr<64> addresses[5];
    for (int i = 0; i < 5; ++i)
        addresses[i] = TemplatePascalStr<64>(("c" + std::to_string(i) + "@example.com").c_str());
    Image(2)->MarkImage(true);
    // Only the marked image gets an address, so image 1 stays without one and is left out of the
    // upload.
    handler.SetEmailForMarked(addresses);
    // An image object takes one address (the first of the five).
    EXPECT_EQ(Image(2)->GetEmail(0).ToUtf8(), "c0@example.com");
    EXPECT_EQ(Image(1)->GetEmail(0).Length(), 0);
    handler.SaveMarkedToInternetUploadFolder(false);
    EXPECT_EQ(FilesIn(upload + "/Sitting 1"), (std::vector<std::string> { "m2.jpg" }));
    // The upload also enters the address into the stored address list, which is why the fixture
    // restores that list.
    EXPECT_EQ(getMyEmailAddresses()->records[0].emailAddress.ToUtf8(), "c0@example.com");
}

// ---- After printing ------------------------------------------------------------------------------------------

class PrintedImages : public ImageSaves {
protected:
    void SetUp() override
    {
        // The base class's SetUp makes the folders and keeps the preferences, so it must run
        // before images are added and printing options changed.
        ImageSaves::SetUp();
        card = Dir("Card");
        for (const char* name : { "i1.jpg", "i2.jpg", "i3.jpg", "i4.jpg", "i5.jpg" })
            Add(card, name, { 1, 2 });
        getMyInputPrefs()->kind = kInputKindFile;
        tPrintingPrefs* printing = getMyPrintingPrefs();
        // All actions after a print start switched off, so each test sees only the effects of
        // those it turns on.
        printing->autoSaveAfterPrinting = 0;
        printing->autoDeleteAfterPrinting = 0;
        printing->autoRemoveAfterPrinting = 0;
        printing->unmarkAfterPrinting = 0;
        // Registered after the images are listed, so the broadcasts from adding them are not
        // recorded.
        handler.GetFileList()->AddDependent(&dependent);
    }
    void TearDown() override
    {
        // The recorder belongs to this derived class and is destroyed before the base class's
        // handler, so it must leave the list first.
        handler.GetFileList()->RemoveDependent(&dependent);
        ImageSaves::TearDown();
    }
    // Reports each image as printed, in the given order; SavePrintedFiles later acts on the images
    // gathered this way.
    void Print(std::initializer_list<short> indexes)
    {
        for (short index : indexes)
            handler.PostProcessFile(index);
    }
    std::string card;
    imagelisttest::RecordingDependent dependent;
};

TEST_F(PrintedImages, PrintedImagesOfAFileSittingAreSavedIntoTheSittingFolder)
{
    getMyPrintingPrefs()->autoSaveAfterPrinting = 1;
    handler.SetStartSitting(true);
    handler.SetStartSittingFSSpec(FolderOf(sitting));
    // The order is deliberately not that of the list, as printing need not follow it.
    Print({ 4, 2 });
    handler.SavePrintedFiles(true); // a preview does nothing
    EXPECT_TRUE(FilesIn(sitting).empty());
    // The images are reported again, so the real save does not depend on whether the preview call
    // kept them.
    Print({ 4, 2 });
    handler.SavePrintedFiles(false);
    EXPECT_EQ(FilesIn(sitting), (std::vector<std::string> { "i2.jpg", "i4.jpg" }));
    // Saving copies the printed images and leaves all five on the list.
    EXPECT_EQ(handler.GetNumberOfFiles(), 5);
}

TEST_F(PrintedImages, DeletingAsksFromTheLastAndUnmarksOnlyThePrintedImagesLeft)
{
    getMyPrintingPrefs()->autoDeleteAfterPrinting = 1;
    getMyPrintingPrefs()->unmarkAfterPrinting = 1;
    handler.MarkAllImages(true, false);
    Print({ 2, 4 });
    vorltest::RecordingAlertPresenter alerts;
    // The questions run from the highest index down, so deleting an image does not shift the index
    // of one still to be asked about. The answers are queued in that order.
    alerts.QueueAnswer(1); // image 4: cancel
    alerts.QueueAnswer(2); // image 2: delete
    handler.SavePrintedFiles(false);
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1045);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "i4.jpg");
    EXPECT_EQ(alerts.Alerts()[1].params[0], "i2.jpg");
    EXPECT_EQ(imagelisttest::ListedNames(handler), (std::vector<std::string> { "i1.jpg", "i3.jpg", "i4.jpg", "i5.jpg" }));
    EXPECT_FALSE(fs::exists(card + "/i2.jpg"));
    // After i2 is gone, i4 stands at index 3. It was printed and kept, so it alone loses its mark;
    // the other three were never printed.
    for (short index = 1; index <= 4; ++index)
        EXPECT_EQ(Image(index)->IsImageMarked(), index != 3) << index;
    // This broadcast belongs to removing printed images from the list; deleting their files does
    // not send it.
    EXPECT_EQ(dependent.Count(kPrintedImagesLeaving), 0);
}

TEST_F(PrintedImages, RemovingTakesThePrintedImagesOffTheListBetweenItsBroadcasts)
{
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    Print({ 2, 4 });
    handler.SavePrintedFiles(false);
    EXPECT_EQ(imagelisttest::ListedNames(handler), (std::vector<std::string> { "i1.jpg", "i3.jpg", "i5.jpg" }));
    // Removing takes an image off the list only; its file stays on disk.
    EXPECT_TRUE(fs::exists(card + "/i2.jpg"));
    const std::vector<long> codes = dependent.Codes();
    // Fatal, because the lines below read the first code and the last two, and size() - 2 would
    // wrap around on a shorter list.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), kPrintedImagesLeaving);
    EXPECT_EQ(codes[codes.size() - 2], kPrintedImagesLeft);
    EXPECT_EQ(codes.back(), kImageRemovedAndFreed);
    // Nothing is left to act on after the print.
    dependent.calls.clear();
    // The list of printed images must have been emptied by the first call: index 2 now stands for
    // i3.jpg, and acting on it again would remove an image that was never printed.
    handler.SavePrintedFiles(false);
    EXPECT_EQ(handler.GetNumberOfFiles(), 3);
}

} // namespace
