// The flash (USB) output: image files and their video clips copied or
// rendered into the flash folder, the folder emptied before a request and
// afterwards copied into the customer's dated folder or handed to the flash
// writer, the checkout's USB contents folders, and the hand-off to the video
// companion.

#include "RequestTestSupport.h"

#include "print/CDTestSupport.h"
#include "print/PageTestSupport.h"
#include "print/FlashOutput.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/PrintImageInfo.h"
#include "print/handlers/TFloppyPrintHandler.h"

#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/OutputPrefs.h"
#include "sittings/OutputMediaPrefs.h"

#include "support/ChosenFolder.h"
#include "support/CompanionPeer.h"
#include "support/FailingSync.h"
#include "support/FixedClock.h"
#include "support/PrintedPages.h"
#include "support/TestEnvironment.h"

#include "base/AtomicFile.h"
#include "base/CLongintList_AC.h"
#include "files/Folders.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;

// The alert texts are compared in full, so they must match the program's wording character for
// character, with the carriage returns and the spelling as they stand.
constexpr char kSaveFailed[] = "An error occured while trying to save the file!";
constexpr char kWriteError[] = "An ERROR Occurred While Trying to Write to the Floppy Disk or Flash Drive!!!\r\r"
                               "Please Remove the Floppy Disk (or Flash Drive) And Try Again with New Media.";
// The name ends in the two UTF-8 bytes of a single non-ASCII character, written as escapes so that
// the encoding of the source does not matter. Both fixtures build the staging path from it.
constexpr char kFlashFolder[] = "Flash Card Folder \xC6\x92";

// The preview window as the flash output sees it: the image it shows.
class ShownImage : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return 1; }
    // The argument is ignored: whichever way the image is asked for, the answer is the number a
    // test put in `shown`.
    short GetImageToPrint(bool) const override { return shown; }
    short GetCurrentImageInOperationsWindow() const override { return shown; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }

    // Open and Closed are the two sources a test can install. Both are static and take no object,
    // so Open finds its window through the static pointer, which has to be set before the window
    // is asked for.
    static PreviewWindowForPrinting* Open() { return window; }
    static PreviewWindowForPrinting* Closed() { return nullptr; }
    // Not owned. It points at a local of the test that uses it, which is gone by the time TearDown
    // runs, so TearDown only clears the pointer and never follows it.
    static inline ShownImage* window = nullptr;
    short shown { 1 };

private:
    FSSpec fTemplate {};
};

// A one-second clip made with ffmpeg.
bool MakeClip(const std::string& path)
{
    // The single quotes keep a path with spaces one argument for the shell, -y overwrites an
    // existing clip and -nostdin keeps ffmpeg off the terminal. Any status but 0 gives false, also
    // when ffmpeg is not installed, so callers assert on the result.
    return std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=1:size=160x120:rate=25 "
                        "-pix_fmt yuv420p '"
                        + path + "'")
                           .c_str())
        == 0;
}

// The "sourceItem" list of a notification.
Names SourceItems(const vorltest::ReceivedNotification& heard)
{
    Names items;
    const PlistValue& list = heard.userInfo.value("sourceItem");
    // The items keep the order of the notification, so comparing the result with a list checks the
    // order of the files as well as their names.
    for (std::size_t i = 0; i < list.count(); ++i)
        items.push_back(list.at(i).toString().toStdString());
    return items;
}

// Runs the flash output on the sitting of the request fixture. Staged files, recorded counts and
// messages are what the tests look at; the preferences, the preview window source and the global
// contents list are shared by the whole process, so TearDown must put each of them back.
class FlashOutputTest : public jobtest::RequestFixture {
protected:
    void SetUp() override
    {
        RequestFixture::SetUp();
        fCD = std::make_unique<cdtest::CDScope>();
        // The three preference records are saved whole before the first change, as tests alter
        // them freely, the customer folder and the writer switch included.
        fSavedFloppy = *getMyFloppyWritePrefs();
        fSavedFlash = *getMyFlashCardWritePrefs();
        fSavedVideo = *getMyVideoPrefs();
        setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs());
        // With merging off a clip is copied byte for byte, which the tests that compare clip
        // contents rely on. The merge test switches it on for itself.
        getMyVideoPrefs()->mergeVideo = 0;
        // Must agree with the index in Item(): the item at the current canvas number holds the
        // settings in use, and the same number comes last in each recorded count.
        setCurrentCanvasNumber(1);
        // Item 1, the flash canvas "5x7": the image files themselves, named
        // "Print".
        Item() = tSaveFilePref {};
        // The order matters: clear the item, load the defaults, then set the fields the tests
        // need. Loading the defaults later would overwrite those fields.
        setMyFloppyPrefToFactoryDefaults(&Item());
        Item().saveFileType = 1;
        Item().nameType = 1;
        Item().baseName = CStr31_AC("Print");
        // A quantity of 0 still makes one copy: the merge test leaves it at 0 and expects a single
        // Print.jpg with a count of 1. Tests that want more copies set their own number.
        setPrintImageInfoDoPrintQuantity(0);
        staging = fCD->misc + "/" + kFlashFolder;
        // No preview window is open unless a test installs one, so the image comes from the
        // request or from the number passed to the handler.
        setPreviewWindowForPrintingSource(&ShownImage::Closed);
    }
    void TearDown() override
    {
        ConnectLayers(); // the application's preview window again
        ShownImage::window = nullptr;
        // Only the checkout test allocates this list, and deleting null does nothing for the
        // others. The pointer is cleared as well, or the next test would find a list that no
        // longer exists.
        delete gUSBContentsFoldersList;
        gUSBContentsFoldersList = nullptr;
        *getMyVideoPrefs() = fSavedVideo;
        *getMyFlashCardWritePrefs() = fSavedFlash;
        *getMyFloppyWritePrefs() = fSavedFloppy;
        // The scopes are undone in the reverse order of SetUp: the CD scope was made after the
        // base fixture was set up, so it goes before the base is torn down.
        fCD.reset();
        RequestFixture::TearDown();
    }

    tSaveFilePref& Item() { return getMyFloppyWritePrefs()->entries[1]; }
    std::string Staging(const std::string& name) const { return staging + "/" + name; }
    Bytes Image(int k) const
    {
        // The number is padded to four digits, so 4 gives "/IMG_0004.JPG". The slash is part of
        // the name because it is appended directly to the sitting folder.
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", k);
        return vorltest::ReadFileBytes(sitting + name);
    }
    // Adds a file of the sitting to the image list; its number.
    short AddImage(const std::string& name, const Bytes& bytes)
    {
        vorltest::WriteFileBytes(sitting + "/" + name, bytes);
        FSSpec file {};
        EXPECT_EQ(PathToFSSpec(sitting + "/" + name, &file), noErr);
        handler.AddFileToList(file);
        // Image numbers start at 1 and a new file goes to the end, so the count after adding is
        // the number of the new image.
        return short(handler.GetNumberOfFiles());
    }
    FSSpec StagingFolder()
    {
        // Some tests call this only to have the folder in place before they write into it or make
        // flushes fail, and ignore the result.
        FSSpec folder {};
        EXPECT_TRUE(getFlashStagingFolder(folder));
        return folder;
    }
    // The flash items of the handler for the canvas, as PrintCanvas makes it.
    GWorldPtr Prepare(short image, bool preview = false)
    {
        // The handler lives only for this call. For items copied as original files the copying is
        // done inside PrepareForPrint and no page comes back, so the tests expect null here and
        // look in the staging folder for the result.
        PrintHandlerScope flash(4, &canvas);
        return flash.Get()->PrepareForPrint(image, preview);
    }
    // A staging folder holding "a.jpg", an invisible ".DS_Store" and
    // "sub/b.jpg".
    void FillStaging()
    {
        StagingFolder();
        vorltest::WriteFileBytes(Staging("a.jpg"), { 1, 2, 3 });
        vorltest::WriteFileBytes(Staging(".DS_Store"), { 9 });
        fs::create_directories(Staging("sub"));
        vorltest::WriteFileBytes(Staging("sub/b.jpg"), { 4, 5 });
    }
    // The USB contents folder `n` of the application folder, with one file.
    std::string MakeContentsFolder(int n, const std::string& file)
    {
        // The folder is made under the path the program itself computes for `n`. The returned path
        // is that of the file inside it, which is the form in which the writer's item list names
        // it.
        const std::string folder = USBContentsFolderPath(n);
        fs::create_directories(folder);
        vorltest::WriteFileBytes(folder + "/" + file, { 7 });
        return folder + "/" + file;
    }
    // A request of the flash canvas, as the print request has it when its
    // items are done.
    void Describe(TGeneralPrintHandler& request)
    {
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetCanvasToPrint(&canvas, 4);
    }

    std::unique_ptr<cdtest::CDScope> fCD;
    std::string staging;

private:
    tFloppyWritePrefs fSavedFloppy;
    tFlashCardWritePrefs fSavedFlash;
    tVideoPrefs fSavedVideo;
};

// ---- Video clips -------------------------------------------------------------------------

TEST_F(FlashOutputTest, AClipsStillSendsTheClipBesideIt)
{
    const Bytes clip { 1, 2, 3, 4 };
    vorltest::WriteFileBytes(sitting + "/Party.MP4", clip);
    vorltest::WriteFileBytes(sitting + "/Party.MP4.JPG", { 5 });
    vorltest::WriteFileBytes(sitting + "/Party.jpg", { 6 });
    vorltest::WriteFileBytes(sitting + "/Gone.mov.jpg", { 7 });
    const FSSpec folder = StagingFolder();
    // The clip's name is the still's name without its last extension. "Party.MP4.JPG" gives
    // "Party.MP4", which is there; "Party.jpg" gives "Party", which is no clip, although Party.MP4
    // lies beside it; "Gone.mov.jpg" gives "Gone.mov", which does not exist.
    const struct {
        const char* still;
        bool clip;
    } cases[] = { { "Party.MP4.JPG", true }, { "Party.jpg", false }, { "Gone.mov.jpg", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.still);
        FSSpec source {};
        ASSERT_EQ(PathToFSSpec(sitting + "/" + c.still, &source), noErr);
        EXPECT_EQ(CheckForVideoFile(CStr255_AC(c.still), source, folder), c.clip);
    }
    // Only the clip arrives. The function copies no still in any of the three cases; a false
    // result leaves that to its caller.
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Party.MP4" });
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("Party.MP4")), clip);
}

TEST_F(FlashOutputTest, AMergedClipCountsOnlyWhenTheMergeMadeAMovie)
{
    const std::string content = StandardFolderPath(kSharedUserDataFolderType) + "/MasterDvdContentFolder";
    fs::create_directories(content);
    ASSERT_TRUE(MakeClip(content + "/Chapter1.mov") && MakeClip(content + "/Chapter3.mov")
                && MakeClip(sitting + "/Party.mov"))
        << "ffmpeg is needed (scripts/deps.sh installs it)";
    const short still = AddImage("Party.mov.jpg", { 8, 8, 8 });
    getMyVideoPrefs()->mergeVideo = 1;
    FSSpec source {};
    ASSERT_EQ(PathToFSSpec(sitting + "/Party.mov.jpg", &source), noErr);
    EXPECT_TRUE(CheckForVideoFile(CStr255_AC("Party.mov.jpg"), source, StagingFolder()));
    // A plain copy would have exactly the size of the customer's clip, so a larger file shows that
    // the other chapters were joined to it.
    EXPECT_GT(fs::file_size(Staging("Party.mov")), fs::file_size(sitting + "/Party.mov"));

    // A clip that holds no video cannot be merged: the still goes in the
    // clip's place.
    fs::remove_all(staging);
    // Four bytes that are no movie make the merge fail while a file of the right name still
    // exists, so the false result comes from the failed merge and not from a missing clip.
    vorltest::WriteFileBytes(sitting + "/Party.mov", { 0, 1, 2, 3 });
    EXPECT_FALSE(CheckForVideoFile(CStr255_AC("Party.mov.jpg"), source, StagingFolder()));
    EXPECT_EQ(Prepare(still), nullptr);
    // The still takes the item's base name but keeps its own extension, lower case here because
    // the source is "Party.mov.jpg". No leftover of the failed merge may stay beside it.
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Print.jpg" });
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("Print.jpg")), (Bytes { 8, 8, 8 }));
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 11, 4, 1 } }));
}

// ---- Image files copied unchanged ("Keep As Original") -----------------------------------------

TEST_F(FlashOutputTest, TheCurrentImageIsCopiedUnderTheItemNameThenItsCopyName)
{
    setPrintImageInfoDoPrintQuantity(2);
    EXPECT_EQ(Prepare(1), nullptr);
    // The listing is sorted by name and a space sorts before a full stop, so the copy comes first
    // although it was written second.
    EXPECT_EQ(cdtest::VisibleNames(staging), (Names { "Print copy.JPG", "Print.JPG" }));
    for (const char* name : { "Print.JPG", "Print copy.JPG" })
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(name)), Image(1)) << name;
    // Both files are counted in one record whose first number is the quantity, 2, and not in two
    // records of 1.
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 2, 11, 4, 1 } }));
    EXPECT_TRUE(Messages().empty());

    // A preview of image files cannot be made.
    fs::remove_all(staging);
    // The list of counts is shared and keeps growing, so it is emptied here to let the last check
    // show that the refused preview counted nothing.
    cdtest::RecordedCounts().clear();
    EXPECT_EQ(Prepare(1, true), nullptr);
    EXPECT_EQ(Messages(), Names { "For FlashDrive - Can not preview with 'Keep As Original'-option" });
    EXPECT_TRUE(cdtest::VisibleNames(staging).empty());
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

TEST_F(FlashOutputTest, AllImagesAreCopiedOnceEachAndTheQuantityCountedPerImage)
{
    // These two settings together make the request run over all images of the list. The image
    // number passed to Prepare below then does not limit it.
    canvas.templateInfo.templateMode1 = 3;
    canvas.templateInfo.doMultiplePages = 1;
    Item().nameType = 3; // each file after its image
    setPrintImageInfoDoPrintQuantity(3);
    // A clip's still sends its clip; a still without its clip goes itself.
    vorltest::WriteFileBytes(sitting + "/Party.MP4", { 1, 2 });
    AddImage("Party.MP4.JPG", { 3 });
    AddImage("Gone.MOV.JPG", { 4 });
    EXPECT_EQ(Prepare(1), nullptr);
    Names expected;
    for (int k = 1; k <= 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", k);
        expected.push_back(name);
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(name)), Image(k)) << name;
    }
    // The expected names are in sorted order: "Gone" before "IMG", and "Party" last. The still
    // Party.MP4.JPG is absent because its clip went instead.
    expected.insert(expected.begin(), { "Gone.MOV.JPG" });
    expected.push_back("Party.MP4");
    EXPECT_EQ(cdtest::VisibleNames(staging), expected);
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("Party.MP4")), (Bytes { 1, 2 }));
    // Ten images, the eight of the sitting and the two added, give ten records. Each carries the
    // quantity of 3 although only one file per image was written.
    EXPECT_EQ(cdtest::RecordedCounts(), std::vector<cdtest::Count>(10, cdtest::Count { 3, 11, 4, 1 }));
}

TEST_F(FlashOutputTest, AFailedCopyIsToldAndOnlyTheFilesWrittenCount)
{
    setPrintImageInfoDoPrintQuantity(3);
    // Made before the failing scope opens, so that creating the folder cannot use up the one flush
    // that is meant to succeed.
    StagingFolder();
    {
        // The first flush succeeds and the second fails. Of three copies asked for, Print.JPG is
        // written, the next one fails, and the count is 1 rather than 3.
        vorltest::FailingDataSync failing(2);
        EXPECT_EQ(Prepare(4), nullptr);
    }
    const Names shown = Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), kSaveFailed);
    // The failure is told once for the request, not once for each of the copies that are missing.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.back()), 1);
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Print.JPG" });
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 11, 4, 1 } }));
}

// ---- Before and after the items of a request -------------------------------------------------

TEST_F(FlashOutputTest, TheFlashFolderIsEmptiedBeforeARequestButNotInACheckout)
{
    for (const bool session : { true, false }) {
        SCOPED_TRACE(session);
        FillStaging();
        TGeneralPrintHandler request;
        request.SetSessionPrintMode(session);
        request.Prepare4WriteFloppy();
        // Invisible files are listed too, so outside a checkout .DS_Store must be gone as well. In
        // a checkout the files of earlier items have to survive until the whole session is handed
        // on.
        EXPECT_EQ(jobtest::Names(staging, true).empty(), !session);
    }
}

TEST_F(FlashOutputTest, WithoutTheWriterTheFilesLandInTheCustomersDatedFolder)
{
    // Fixes the date that names the folder: 5 March 2026 becomes "03-05-2026", month first.
    vorltest::FixedClock clock(2026, 3, 5);
    const std::string customers = vorltest::TestRoot() + "/Customers";
    fs::create_directories(customers);
    vorltest::ChooseFolder(getMyFlashCardWritePrefs()->customerFolder, customers);
    // Without an ID the files go straight into the dated folder. An ID such as "../x", which would
    // lead out of it, is treated as if there were none.
    const struct {
        const char* id;
        const char* folder;
    } cases[] = { { "A123", "/03-05-2026/A123" }, { nullptr, "/03-05-2026" }, { "../x", "/03-05-2026" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id ? c.id : "no ID");
        fs::remove_all(customers + "/03-05-2026");
        FillStaging();
        TGeneralPrintHandler request;
        Describe(request);
        if (c.id)
            request.SetCustomerID(CStr255_AC(c.id));
        EXPECT_EQ(request.FinishWriteFloppy(), 0);
        const std::string folder = customers + c.folder;
        // Listed with invisible files, so this also shows that .DS_Store was left behind in the
        // staging folder.
        EXPECT_EQ(jobtest::Names(folder, true), (Names { "a.jpg", "sub" }));
        EXPECT_EQ(vorltest::ReadFileBytes(folder + "/sub/b.jpg"), (Bytes { 4, 5 }));
        // Nothing but the dated folder may appear here; for the ID "../x" a folder "x" would show
        // up beside it.
        EXPECT_EQ(jobtest::Names(customers), Names { "03-05-2026" });
    }

    // What is there already stays; the new file takes the " copy" name.
    const std::string folder = customers + "/03-05-2026/A123";
    fs::create_directories(folder);
    vorltest::WriteFileBytes(folder + "/a.jpg", { 42 });
    // The staging folder still holds the files of the last case, since finishing a request copies
    // them and does not remove them. That is where the bytes 1, 2, 3 come from.
    TGeneralPrintHandler request;
    Describe(request);
    request.SetCustomerID(CStr255_AC("A123"));
    request.FinishWriteFloppy();
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/a.jpg"), Bytes { 42 });
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/a copy.jpg"), (Bytes { 1, 2, 3 }));
}

TEST_F(FlashOutputTest, AFailedCopyIntoTheCustomerFolderIsToldAndTheFilesStay)
{
    vorltest::FixedClock clock(2026, 3, 5);
    const std::string customers = vorltest::TestRoot() + "/Customers";
    fs::create_directories(customers);
    vorltest::ChooseFolder(getMyFlashCardWritePrefs()->customerFolder, customers);
    FillStaging();
    TGeneralPrintHandler request;
    Describe(request);
    request.SetCustomerID(CStr255_AC("A123"));
    const std::string copies = customers + "/03-05-2026/A123";
    {
        vorltest::FailingDataSync failing; // every write fails
        // The result is 0 even though no file was copied. The alert is the only sign of the
        // failure, so a caller cannot tell it from the return value.
        EXPECT_EQ(request.FinishWriteFloppy(), 0);
    }
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), kWriteError);
    EXPECT_EQ(jobtest::Names(staging, true), (Names { ".DS_Store", "a.jpg", "sub" }));
    // No copy that did not reach the disk keeps its name.
    EXPECT_EQ(jobtest::Names(copies), Names { "sub" });
    EXPECT_TRUE(jobtest::Names(copies + "/sub").empty());

    // A copy that the disk gives back changed after its flush is removed,
    // and the write is told as failed; the good copies stay.
    Bytes photo(4096);
    // The file must be longer than 1000 bytes for the change below to reach it. Byte 1000 is 7000
    // modulo 256, which is 88 (0x58), and is turned into 0xA7. The files of 3 and 2 bytes are too
    // short and stay good.
    for (std::size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<unsigned char>(i * 7);
    vorltest::WriteFileBytes(Staging("sub/c.jpg"), photo);
    const std::size_t told = Messages().size();
    // The disk changes byte 1000 of each file it flushes.
    SetAtomicFileSyncForTesting([](int fd, bool isFolder) {
        // The real flush comes first and its error is taken at once, before later calls can
        // overwrite errno. The change is made only afterwards, so the flush reports success and
        // only reading the file back can reveal the damage.
        const int result = ::fsync(fd) == 0 ? 0 : errno;
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        // The link in /proc gives the path behind the descriptor, and the file is opened again for
        // reading and writing whatever mode the descriptor has. Folders are skipped, and readlink
        // adds no terminating zero, hence the length `n` when the path is built.
        const ssize_t n = isFolder ? -1 : ::readlink(link.c_str(), target, sizeof target - 1);
        const int file = n > 0 ? ::open(std::string(target, std::size_t(n)).c_str(), O_RDWR | O_CLOEXEC) : -1;
        unsigned char byte = 0;
        // pread returns 0 when the offset lies at or past the end of the file, so shorter files
        // are not touched.
        if (file >= 0 && ::pread(file, &byte, 1, 1000) == 1) {
            byte ^= 0xFF;
            (void)::pwrite(file, &byte, 1, 1000);
        }
        if (file >= 0)
            ::close(file);
        return result;
    });
    EXPECT_EQ(request.FinishWriteFloppy(), 0);
    // Taken out before the first assertion: a failing ASSERT leaves the test at once, and the hook
    // would go on changing files in later tests.
    SetAtomicFileSyncForTesting(nullptr);
    ASSERT_EQ(Messages().size(), told + 1);
    EXPECT_EQ(Messages().back(), kWriteError);
    // a.jpg has its plain name and no " copy" name, which shows that the earlier failed attempt
    // left nothing behind under that name.
    EXPECT_EQ(jobtest::Names(copies), (Names { "a.jpg", "sub" }));
    EXPECT_EQ(jobtest::Names(copies + "/sub"), Names { "b.jpg" });
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("sub/c.jpg")), photo);

    // A customer folder that cannot be found skips the copy silently.
    getMyFlashCardWritePrefs()->customerFolder = tFolderFSSpec {};
    // With the folder gone from the disk, any attempt to copy would have to create it again, which
    // the last check would see.
    fs::remove_all(customers);
    const std::size_t shown = Messages().size();
    EXPECT_EQ(request.FinishWriteFloppy(), 0);
    EXPECT_EQ(Messages().size(), shown);
    EXPECT_FALSE(fs::exists(customers));
}

TEST_F(FlashOutputTest, TheWriterGetsTheFlashFolderAndTheItemsExtraFolder)
{
    // Comes before the peer is made, so that the peer and the program under test both use this
    // test's own names on the bus.
    vorltest::UseUniqueBusNames();
    vorltest::CompanionPeer writer;
    getMyFlashCardWritePrefs()->useFlashCardWriter = 1;
    StagingFolder();
    vorltest::WriteFileBytes(Staging("a.jpg"), { 1 });
    vorltest::WriteFileBytes(Staging(".DS_Store"), { 1 });
    const std::string extra = MakeContentsFolder(2, "extra.txt");
    const std::string writeFolder = vorltest::TestRoot() + "/Card Extras";
    fs::create_directories(writeFolder);
    vorltest::WriteFileBytes(writeFolder + "/w.txt", { 1 });
    vorltest::ChooseFolder(getMyFlashCardWritePrefs()->flashCardWriteFolder, writeFolder);
    // Path 1 sends the write folder of the preferences. Higher values name a contents folder with
    // a number one lower, so 3 sends folder 2 and 5 would send folder 4. A missing folder adds
    // nothing and the staged files still go.
    const struct {
        short fileSavePath;
        Names items;
    } cases[] = {
        { 3, { Staging("a.jpg"), extra } },
        { 1, { Staging("a.jpg"), writeFolder + "/w.txt" } },
        { 5, { Staging("a.jpg") } }, // ContentsForUsbFlashDrive4 is missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSavePath);
        Item().fileSavePath = c.fileSavePath;
        // The peer keeps all notifications of earlier cases, so the new one is recognised by the
        // count growing. It arrives through the event loop, which is why the test has to pump
        // before reading the last entry.
        const std::size_t before = writer.NotificationsOfThisProcess().size();
        TGeneralPrintHandler request;
        Describe(request);
        EXPECT_EQ(request.FinishWriteFloppy(), 0);
        ASSERT_TRUE(vorltest::PumpUntil([&] { return writer.NotificationsOfThisProcess().size() > before; }));
        const vorltest::ReceivedNotification heard = writer.NotificationsOfThisProcess().back();
        EXPECT_EQ(heard.name, "VorlFlashDriveNotification");
        EXPECT_EQ(heard.userInfo.value("destSubFolder").toString(), "/");
        EXPECT_EQ(SourceItems(heard), c.items);
    }
}

TEST_F(FlashOutputTest, ACheckoutRecordsItsContentsFoldersAscendingAndHandsThemOn)
{
    vorltest::UseUniqueBusNames();
    vorltest::CompanionPeer listener;
    StagingFolder();
    vorltest::WriteFileBytes(Staging("a.jpg"), { 1 });
    const std::string one = MakeContentsFolder(1, "one.txt");
    const std::string two = MakeContentsFolder(2, "two.txt");
    // The checkout's list must exist before the requests run, since they record their folders in
    // it. TearDown deletes it.
    gUSBContentsFoldersList = new CSortedLongintList_AC;
    // The paths come unsorted and with a repeat: 3, 2, 1, 3 is recorded as 2, 3. Path 1 names no
    // numbered contents folder and is left out, and the second 3 adds nothing.
    for (const short fileSavePath : { 3, 2, 1, 3 }) {
        Item().fileSavePath = fileSavePath;
        TGeneralPrintHandler request;
        Describe(request);
        request.SetSessionPrintMode(true);
        EXPECT_EQ(request.FinishWriteFloppy(), 0);
    }
    ASSERT_EQ(gUSBContentsFoldersList->GetSize(), 2);
    EXPECT_EQ(gUSBContentsFoldersList->At(1), 2);
    EXPECT_EQ(gUSBContentsFoldersList->At(2), 3);

    TGeneralPrintHandler request;
    EXPECT_FALSE(request.FinishWriteUSB()); // the writer is off
    getMyFlashCardWritePrefs()->useFlashCardWriter = 1;
    // The recorded values 2 and 3 stand for the contents folders 1 and 2, and the staged file
    // comes before both.
    const Names items { Staging("a.jpg"), one, two };
    EXPECT_TRUE(request.FinishWriteUSB());
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !listener.NotificationsOfThisProcess().empty(); }));
    EXPECT_EQ(listener.NotificationsOfThisProcess()[0].name, "VorlFlashDriveNotification");
    EXPECT_EQ(SourceItems(listener.NotificationsOfThisProcess()[0]), items);

    getMyFlashCardWritePrefs()->useFlashCardWriter = 0; // not asked for the video
    EXPECT_EQ(request.FinishWriteVideo("m.mov"), 0);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return listener.NotificationsOfThisProcess().size() > 1; }));
    // Being the second notification, it also shows that the call made while the writer was off
    // sent nothing.
    const vorltest::ReceivedNotification video = listener.NotificationsOfThisProcess()[1];
    EXPECT_EQ(video.name, "VorlVideoAppNotification");
    EXPECT_EQ(video.userInfo.value("action").toString(), "burnVideo");
    EXPECT_EQ(video.userInfo.value("movieFile").toString(), "m.mov");
    EXPECT_EQ(SourceItems(video), items);
}

// ---- A whole request ----------------------------------------------------------------------------

TEST_F(FlashOutputTest, AFlashCanvasPrintsIntoTheCustomerFolder)
{
    vorltest::FixedClock clock(2026, 3, 5);
    const std::string customers = vorltest::TestRoot() + "/Customers";
    fs::create_directories(customers);
    vorltest::ChooseFolder(getMyFlashCardWritePrefs()->customerFolder, customers);
    FillStaging(); // an earlier request's files
    TGeneralPrintHandler request;
    Describe(request);
    request.SetImageNumberToPrint(2);
    request.SetCustomerID(CStr255_AC("A123"));
    EXPECT_EQ(request.Print(), 0);
    // The earlier a.jpg and "sub" are gone, so Print itself empties the staging folder before the
    // item is written. The new file stays there after it has been copied to the customer.
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Print.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(customers + "/03-05-2026/A123/Print.JPG"), Image(2));
    EXPECT_EQ(cdtest::VisibleNames(customers + "/03-05-2026/A123"), Names { "Print.JPG" });
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 11, 4, 1 } }));
    EXPECT_TRUE(Messages().empty());
}

// ---- Rendered pages ----------------------------------------------------------------------

// The golden four-up page of generated pictures, and a clip's still.
class FlashPagesTest : public ::testing::Test {
protected:
    // Differs from the number 1 used by the other fixture, so a count or an item taken from a
    // fixed entry instead of the current canvas would show.
    static constexpr short kCanvasNumber = 3;

    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        pagetest::UseGoldenPagePrefs();
        fSavedQuality = getMyOutputPrefs()->jpegImageQuality;
        // Set explicitly so that the likeness to the golden page does not depend on the
        // preferences in force.
        getMyOutputPrefs()->jpegImageQuality = 90;
        fCD = std::make_unique<cdtest::CDScope>();
        fSavedFloppy = *getMyFloppyWritePrefs();
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
        fTemplates = std::make_unique<pagetest::TemplateFolderScope>();
        fTemplates->WriteFourUp("FourUp");
        sitting = vorltest::TestRoot() + "/sitting";
        pagetest::AddPictures(fHandler, sitting, pagetest::FourUpPictures());
        fHandler.SetCurrentFile(1);
        // Not in the flash table: its item is the current canvas number's.
        pagetest::UseFourUpTemplate(fCanvas, "Flash Test Page");
        fSavedCanvasNumber = getCurrentCanvasNumber();
        setCurrentCanvasNumber(kCanvasNumber);
        setPrintImageInfoDoPrintQuantity(0);
        Item() = tSaveFilePref {};
        setMyFloppyPrefToFactoryDefaults(&Item());
        // A rendered page is written for this type, unlike the items of the other fixture, whose
        // files are copied. The extension is set separately and has to fit the type.
        Item().saveFileType = 3;
        Item().extension = CStr31_AC(".jpg");
        Item().nameType = 1;
        Item().baseName = CStr31_AC("Print");
        staging = fCD->misc + "/" + kFlashFolder;
        setPreviewWindowForPrintingSource(&ShownImage::Closed);
    }
    void TearDown() override
    {
        ConnectLayers(); // the application's preview window again
        ShownImage::window = nullptr;
        setCurrentCanvasNumber(fSavedCanvasNumber);
        *getMyFloppyWritePrefs() = fSavedFloppy;
        getMyOutputPrefs()->jpegImageQuality = fSavedQuality;
        // Undone in the reverse order of SetUp: the templates first, then the current handler,
        // then the CD folders.
        fTemplates.reset();
        fScope.reset();
        fCD.reset();
    }

    tSaveFilePref& Item() { return getMyFloppyWritePrefs()->entries[kCanvasNumber]; }
    std::string Staging(const std::string& name) const { return staging + "/" + name; }

    std::unique_ptr<cdtest::CDScope> fCD;
    pagetest::PictureHandler fHandler;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<pagetest::TemplateFolderScope> fTemplates;
    tNewCanvasSizesVersion14 fCanvas;
    std::string sitting, staging;

private:
    tFloppyWritePrefs fSavedFloppy;
    short fSavedCanvasNumber { 1 };
    short fSavedQuality { 0 };
};

TEST_F(FlashPagesTest, EachCopyIsTheGoldenPageUnderTheCopyNameWhenTheNameIsTaken)
{
    setPrintImageInfoDoPrintQuantity(2);
    pagetest::HandlerPtr handler = pagetest::Create(4, &fCanvas);
    ASSERT_NE(dynamic_cast<TFloppyPrintHandler*>(handler.get()), nullptr);
    handler->SetSaveToFile(true); // the first page only
    GWorldPtr page = handler->PrepareForPrint(1, false);
    ASSERT_NE(page, nullptr);
    // The page is not released here: after a successful print it belongs to the handler. After a
    // failure it is still the caller's.
    EXPECT_EQ(handler->DoPrint(page, false), 0);

    EXPECT_EQ(cdtest::VisibleNames(staging), (Names { "Print copy.jpg", "Print.jpg" }));
    const QImage golden
        = QImage(QString::fromStdString(std::string(VORL_SOURCE_DIR) + "/tests/fixtures/pages/four-up-fill-300dpi.png"))
              .convertToFormat(QImage::Format_RGB32);
    for (const char* name : { "Print.jpg", "Print copy.jpg" }) {
        const QImage written = QImage(QString::fromStdString(Staging(name))).convertToFormat(QImage::Format_RGB32);
        // The sizes are asserted first because the pixel comparison only makes sense for pages of
        // equal size.
        ASSERT_EQ(written.size(), golden.size()) << name;
        // JPEG loses detail, so the pages cannot be compared byte for byte. For 8-bit values 35 dB
        // is a root mean square error of about 4.5 levels out of 255.
        EXPECT_GE(vorltest::PsnrAgainst(written, written.rect(), golden), 35.0) << name;
    }
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 2, 11, 4, kCanvasNumber } }));
}

TEST_F(FlashPagesTest, AFailedWriteIsToldAndOnlyTheFilesWrittenCount)
{
    Item().saveFileType = 9;
    Item().extension = CStr31_AC(".png");
    setPrintImageInfoDoPrintQuantity(3);
    FSSpec folder {};
    ASSERT_TRUE(getFlashStagingFolder(folder));
    vorltest::RecordingAlertPresenter alerts;
    pagetest::HandlerPtr handler = pagetest::Create(4, &fCanvas);
    {
        vorltest::FailingDataSync failing(2);
        // One file of the three was written, which is enough for the result 0; the alert and the
        // count of 1 tell the rest.
        EXPECT_EQ(handler->DoPrint(pagetest::MakeWorld({ 30, 20, 1 }), false), 0);
    }
    EXPECT_EQ(alerts.Messages(), Names { kSaveFailed });
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Print.png" });
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 11, 4, kCanvasNumber } }));

    // Nothing written at all: a failure, and the page stays the caller's.
    cdtest::RecordedCounts().clear();
    // The wrapper holds the page through the failed print, so the pixel can be read afterwards to
    // show that the handler neither released nor changed it.
    pagetest::Page page(pagetest::MakeWorld({ 30, 20, 1 }));
    {
        vorltest::FailingDataSync failing(1);
        EXPECT_EQ(handler->DoPrint(page.world, false), -1);
    }
    EXPECT_EQ(page.At(0, 0), pagetest::Picture({ 30, 20, 1 }).At(0, 0));
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

TEST_F(FlashPagesTest, TheShownImagesClipGoesWithThePageAndItsStillIsRemoved)
{
    fCanvas.templateInfo.templateMode1 = 1;
    vorltest::WriteFileBytes(sitting + "/Party.MP4", { 1, 2 });
    vorltest::WriteFileBytes(sitting + "/Party.MP4.JPG", { 0xFF, 0xD8 });
    FSSpec still {};
    ASSERT_EQ(PathToFSSpec(sitting + "/Party.MP4.JPG", &still), noErr);
    fHandler.AddFileToList(still);
    // Goes with the file just added, keeping the handler's pictures in step with its file list.
    // Without it the last image would have no picture to draw.
    fHandler.pictures.push_back({ 500, 500, 5 });
    ShownImage preview;
    preview.shown = fHandler.GetNumberOfFiles();
    ShownImage::window = &preview;
    setPreviewWindowForPrintingSource(&ShownImage::Open);
    FSSpec folder {};
    ASSERT_TRUE(getFlashStagingFolder(folder));
    // Stands for a still already staged under the clip's still name. Its one byte differs from the
    // file in the sitting, and it has to be gone once the clip has been copied.
    vorltest::WriteFileBytes(Staging("Party.MP4.JPG"), { 3 });

    pagetest::HandlerPtr handler = pagetest::Create(4, &fCanvas);
    // Here the page does come back, since the item is a rendered one, and the wrapper takes it
    // over because the test never prints it. The clip is already staged at this point, before any
    // DoPrint.
    pagetest::Page page(handler->PrepareForPrint(preview.shown, false));
    ASSERT_NE(page.world, nullptr);
    EXPECT_EQ(cdtest::VisibleNames(staging), Names { "Party.MP4" });
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("Party.MP4")), (Bytes { 1, 2 }));
}

} // namespace
