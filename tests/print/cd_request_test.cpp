// A CD print request from beginning to end: the sitting's image files copied
// unchanged into the CD folder, the folder emptied before and handed to the
// disc burner after (with the copies of the sub-folder method), the burner
// peer making the customer's disc image from it, and the burned-CD window
// showing the burner's results, which only the burner may send.

#include "RequestTestSupport.h"

#include "print/CDTestSupport.h"
#include "print/PageTestSupport.h"
#include "print/BurnedCDWindow.h"
#include "print/PrintImageInfo.h"
#include "print/handlers/TCDPrintHandler.h"

#include "app/AppleEventDispatch.h"
#include "foundation/CompanionApps.h"
#include "imaging/OffscreenPicture.h"
#include "prefs/CurrentPrinter.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Companions.h"
#include "system/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using Starts = std::vector<std::vector<std::string>>;

// The alert texts are compared whole, so the carriage returns and the punctuation here must match
// what the print code shows.
constexpr char kBurning[] = "A CD is Currently Being Burned!\rPlease Wait for Existing CD to be done...";
constexpr char kReady[] = "Your CD For This Image is READY!";

// Tests that copy files go in through Prepare and look at the copying alone. Tests of a whole
// request go through PrintCD, which also reaches the burner. Both are judged by three things: the
// names and bytes in the CD folder, the alerts shown and the counts recorded.
class CDRequestTest : public jobtest::RequestFixture {
protected:
    // The base fixture comes first, then the CD scope, then the preferences. TearDown takes them
    // down in the opposite order, so a new step here needs its counterpart there.
    void SetUp() override
    {
        RequestFixture::SetUp();
        fCD = std::make_unique<cdtest::CDScope>();
        setCurrentCanvasNumber(1);
        // Item 1, the CD canvas "5x7": the image files themselves, named
        // after the images.
        Item().saveFileType = 1;
        Item().nameType = 3;
        // The quantity starts at 0, and a PrintCD request that leaves it so is still expected to
        // give one file, such as IMG_0002_1.JPG.
        setPrintImageInfoDoPrintQuantity(0);
    }
    void TearDown() override
    {
        // The window is looked up by its identifier because a test may have opened none, or closed
        // it already; the lookup then gives null and nothing is closed.
        if (TWindow* window = FindWindowWithIdentifier(MakeOSType("bcdw")))
            window->Close();
        fCD.reset();
        RequestFixture::TearDown();
    }

    // A reference into the live preferences, so an assignment through it changes what the next
    // print reads.
    tSaveFilePref& Item() { return getMyCDWritePrefs()->items[1]; }
    // Only builds a path: nothing is created, so a test that wants files in the folder before a
    // print makes the folder itself.
    std::string Staging(const std::string& name = {}) const
    {
        return name.empty() ? fCD->Staging() : fCD->Staging() + "/" + name;
    }
    // The bytes of image k as they lie in the sitting, to hold against a copy. The number is
    // padded to four digits, so Image(7) reads IMG_0007.JPG.
    Bytes Image(int k) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", k);
        return vorltest::ReadFileBytes(sitting + name);
    }
    // The CD items of the handler for the canvas, as PrintCanvas makes it.
    GWorldPtr Prepare(short image, bool preview = false)
    {
        // The 22 is the same number PrintCD passes with the canvas, and it comes back as the third
        // value of the recorded counts.
        PrintHandlerScope cd(22, &canvas);
        // The result is expected to be null after a good copy as well as after a refused or failed
        // one. The tests therefore can't learn the outcome from it and look at the folder, the
        // alerts and the counts.
        return cd.Get()->PrepareForPrint(image, preview);
    }
    // A canvas request on the CD canvas for image 2.
    short PrintCD()
    {
        // A new request object for each call, so nothing set on one request carries over to the
        // next. The kind of print, the canvas and the image are set before Print, whose result is
        // 0 when the disc was handed over.
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, false, false);
        request.SetCanvasToPrint(&canvas, 22);
        request.SetImageNumberToPrint(2);
        return request.Print();
    }

    // Held by pointer so that it can be made after the base fixture is set up and destroyed before
    // that is torn down.
    std::unique_ptr<cdtest::CDScope> fCD;
};

// ---- Image files copied unchanged ----------------------------------------------------

TEST_F(CDRequestTest, TheCurrentImageIsCopiedOncePerPrintUnderFreeNames)
{
    setPrintImageInfoDoPrintQuantity(2);
    EXPECT_EQ(Prepare(7), nullptr);
    EXPECT_EQ(cdtest::VisibleNames(Staging()), (std::vector<std::string> { "IMG_0007_1.JPG", "IMG_0007_2.JPG" }));
    for (const char* name : { "IMG_0007_1.JPG", "IMG_0007_2.JPG" })
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(name)), Image(7)) << name;
    // Two copies of one image give a single record with 2 as its first value, not two records of
    // 1.
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 2, 7, 22, 1 } }));
    EXPECT_TRUE(alerts.Messages().empty());

    // A preview of image files cannot be made.
    fs::remove_all(Staging());
    // The records and files of the real print are removed first, so whatever is found after the
    // preview would have come from the preview.
    cdtest::RecordedCounts().clear();
    EXPECT_EQ(Prepare(7, true), nullptr);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Can not do a preview!" });
    EXPECT_TRUE(cdtest::VisibleNames(Staging()).empty());
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

TEST_F(CDRequestTest, AllImagesAreCopiedOnceEach)
{
    // Mode 3 together with multiple pages takes the whole sitting. The image number given to
    // Prepare below does not narrow it: Prepare(1) still yields eight files.
    canvas.templateInfo.templateMode1 = 3;
    canvas.templateInfo.doMultiplePages = 1;
    setPrintImageInfoDoPrintQuantity(3); // one copy of each image whatever the quantity
    EXPECT_EQ(Prepare(1), nullptr);
    std::vector<std::string> expected;
    // The expected names are built in rising order. Zero padding makes the order of the names the
    // same as that of the numbers, which matters because the two lists are compared place by
    // place.
    for (int k = 1; k <= 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d_1.JPG", k);
        expected.push_back(name);
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(name)), Image(k)) << name;
    }
    EXPECT_EQ(cdtest::VisibleNames(Staging()), expected);
    // Eight records of one copy each. A quantity of 3 that had slipped through would show here as
    // a first value of 3, and in the folder as names ending in _2 and _3.
    EXPECT_EQ(cdtest::RecordedCounts(), std::vector<cdtest::Count>(8, cdtest::Count { 1, 7, 22, 1 }));
}

TEST_F(CDRequestTest, MarkedImagesAreCopiedOnceEach)
{
    canvas.templateInfo.templateMode1 = 2;
    canvas.templateInfo.doMultiplePages = 1;
    // Marks are cleared first so that only the two ranges below count. Both ends of a range belong
    // to it: 3 to 3 marks one image and 6 to 7 marks two, which makes the three files expected.
    handler.MarkAllImages(false, false);
    handler.MarkRange(true, 3, 3, false);
    handler.MarkRange(true, 6, 7, false);
    // Image 1 is passed as the current image but is not marked, and it must not turn up among the
    // copies.
    EXPECT_EQ(Prepare(1), nullptr);
    EXPECT_EQ(cdtest::VisibleNames(Staging()),
              (std::vector<std::string> { "IMG_0003_1.JPG", "IMG_0006_1.JPG", "IMG_0007_1.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("IMG_0006_1.JPG")), Image(6));
    EXPECT_EQ(cdtest::RecordedCounts(), std::vector<cdtest::Count>(3, cdtest::Count { 1, 7, 22, 1 }));
}

TEST_F(CDRequestTest, ACopyThatFailsStopsAndOnlyTheFilesWrittenCount)
{
    canvas.templateInfo.templateMode1 = 3;
    canvas.templateInfo.doMultiplePages = 1;
    // The file goes but its entry in the image list is left, so the run reaches image 3 and fails
    // there. Images 1 and 2 are written by then, and 4 to 8 must not follow although their files
    // exist.
    fs::remove(sitting + "/IMG_0003.JPG");
    EXPECT_EQ(Prepare(1), nullptr);
    // The copy says what went wrong, then the CD output says it once.
    const std::vector<std::string> shown = alerts.Messages();
    // Stops the test here when no alert came, because back() on an empty vector is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "An error occured while trying to save the file!");
    // The last message must not occur earlier in the list as well, which would mean that it was
    // shown for more than one image.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.back()), 1);
    EXPECT_EQ(cdtest::VisibleNames(Staging()), (std::vector<std::string> { "IMG_0001_1.JPG", "IMG_0002_1.JPG" }));
    EXPECT_EQ(cdtest::RecordedCounts(), std::vector<cdtest::Count>(2, cdtest::Count { 1, 7, 22, 1 }));
}

TEST_F(CDRequestTest, AnEmptySittingIsToldAndCopiesNothing)
{
    canvas.templateInfo.templateMode1 = 3;
    canvas.templateInfo.doMultiplePages = 1;
    // An empty list is a different case from a missing file: there is nothing to try, so one
    // message of its own is expected and not the copy error.
    handler.ClearFileList();
    EXPECT_EQ(Prepare(1), nullptr);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "There is NO image in the Thumbnail Window?????" });
    EXPECT_TRUE(cdtest::VisibleNames(Staging()).empty());
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

// ---- The request ---------------------------------------------------------------------------

TEST_F(CDRequestTest, WhileTheBurnerRunsNothingIsPrepared)
{
    // The names are changed before the peer is made, so that the peer takes its name under the new
    // ones.
    vorltest::UseUniqueBusNames();
    // Owning the burner's name on the bus is enough to count as a running burner; no program has
    // to be started for it.
    vorltest::CompanionPeer burner("Vorl-RaroRare");
    ASSERT_TRUE(burner.OwnsName());
    fs::create_directories(Staging());
    // This file shows when the refusal comes. The next test has the same old.jpg removed by a
    // request that goes ahead, so finding it here means the request stopped before the folder was
    // emptied.
    vorltest::WriteFileBytes(Staging("old.jpg"), { 1 });
    EXPECT_EQ(PrintCD(), -1);
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kBurning });
    EXPECT_EQ(cdtest::VisibleNames(Staging()), std::vector<std::string> { "old.jpg" });
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

TEST_F(CDRequestTest, TheFolderIsEmptiedOfImagesThenFilledAndHandedToTheBurnerOnce)
{
    vorltest::UseUniqueBusNames();
    vorltest::CompanionAppPeers peers;
    // With the burner installed but not running, the request can go ahead and start it. The peers
    // keep the arguments of each start for the checks below.
    peers.Install("Vorl-RaroRare");
    fs::create_directories(Staging());
    vorltest::WriteFileBytes(Staging("old.jpg"), { 1 });
    // A file that is no image stays when the folder is emptied, and so it is expected beside the
    // new copy.
    vorltest::WriteFileBytes(Staging("notes.txt"), { 2 });
    EXPECT_EQ(PrintCD(), 0);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_EQ(cdtest::VisibleNames(Staging()), (std::vector<std::string> { "IMG_0002_1.JPG", "notes.txt" }));
    EXPECT_EQ(vorltest::ReadFileBytes(Staging("IMG_0002_1.JPG")), Image(2));
    // The start is waited for because the burner is a separate process and may report after Print
    // has returned.
    ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
    // A short wait for a second start that must not come. Looking at the starts at once could miss
    // a late duplicate.
    EXPECT_FALSE(peers.WaitForStarts("Vorl-RaroRare", 2, 300));
    // One start with one argument, the path of the CD folder.
    EXPECT_EQ(peers.Starts("Vorl-RaroRare"), (Starts { { Staging() } }));
}

// A disc burner that cannot be started makes no disc: the request fails,
// the operator is told once where the disc's files wait, and they stay
// there: out of the CD folder, which the next disc empties.
TEST_F(CDRequestTest, ABurnerThatCannotStartFailsTheRequest)
{
    vorltest::UseUniqueBusNames();
    // No burner was installed in this test, so the start fails after the files have been copied.
    EXPECT_NE(PrintCD(), 0);
    std::vector<std::string> kept;
    // The full name of the kept folder is not known beforehand, so it is found by its beginning
    // among the neighbours of the CD folder. Searching beside that folder also proves that the
    // files were moved out of it.
    for (const auto& entry : fs::directory_iterator(fs::path(Staging()).parent_path()))
        if (entry.path().filename().string().rfind("Untitled CD not burnt ", 0) == 0)
            kept.push_back(entry.path().filename().string());
    ASSERT_EQ(kept.size(), 1u);
    const std::string waiting = fs::path(Staging()).parent_path().string() + "/" + kept[0];
    EXPECT_EQ(cdtest::VisibleNames(waiting), std::vector<std::string> { "IMG_0002_1.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(waiting + "/IMG_0002_1.JPG"), Image(2));
    EXPECT_EQ(alerts.Messages(),
              std::vector<std::string> { "The disc could not be burnt: the disc burner could not be started. Its files "
                                         "wait in the folder \xE2\x80\x9C" + kept[0] + "\xE2\x80\x9D." });
    // The next disc's start leaves them.
    TGeneralPrintHandler next;
    // This is the call that empties the CD folder for a new disc. The kept folder lies beside it
    // and must come through unchanged.
    next.Prepare4WriteCD();
    EXPECT_EQ(cdtest::VisibleNames(waiting), std::vector<std::string> { "IMG_0002_1.JPG" });
}

TEST_F(CDRequestTest, PreparingClearsTheCDPicture)
{
    // A picture is set first, since a null pointer afterwards would prove nothing if there had
    // been none to clear.
    setCDOffscreen(pagetest::MakeWorld({ 10, 10, 1 }));
    TGeneralPrintHandler request;
    request.Prepare4WriteCD();
    EXPECT_EQ(getCDOffscreen(), nullptr);
    EXPECT_TRUE(fs::is_directory(Staging()));
}

TEST_F(CDRequestTest, TheSubFolderMethodCopiesTheFolderToTheItemsDestination)
{
    vorltest::UseUniqueBusNames();
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-RaroRare");
    // Each CD is handed to the burner, which has finished before the next.
    const auto printCD = [&] {
        // The burner is stopped before the lambda returns, because a request made while it runs is
        // refused with -1. Waiting until it runs comes first, so that Stop does not act on a
        // process that is still starting.
        const short result = PrintCD();
        EXPECT_TRUE(peers.WaitUntilRunning("Vorl-RaroRare"));
        peers.Stop("Vorl-RaroRare");
        return result;
    };
    getMyCDWritePrefs()->useNewCDWriteSubFolderMethod = 1;
    const std::string burnFolder = vorltest::TestRoot() + "/CD Burn";
    getMyCDBurnPrefs()->CDBurnFolder.aliasID = 4527;
    vorltest::ChooseFolder(getMyCDBurnPrefs()->CDBurnFolder, burnFolder);
    struct Case {
        short destination;
        std::string folder;
    };
    // The destination number picks the folder: 3 leads to ContentsForCD2 inside the misc folder
    // and 1 to the burn folder chosen above. Separate folders also mean that the second case does
    // not meet the first one's file.
    const Case cases[] = { { 3, fCD->misc + "/ContentsForCD2" }, { 1, burnFolder } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        Item().fileSavePath = c.destination;
        // Something of an earlier CD in the CD folder goes with the folder.
        fs::create_directories(Staging("older"));
        EXPECT_EQ(printCD(), 0);
        // Unlike a plain request, which leaves notes.txt in place, this method must leave nothing
        // but the new copy.
        EXPECT_EQ(cdtest::VisibleNames(Staging()), std::vector<std::string> { "IMG_0002_1.JPG" });
        EXPECT_EQ(cdtest::VisibleNames(c.folder), std::vector<std::string> { "IMG_0002_1.JPG" });
        // The true bytes are checked before the file is overwritten with the single byte 9. That
        // byte then tells a kept file from one copied again.
        EXPECT_EQ(vorltest::ReadFileBytes(c.folder + "/IMG_0002_1.JPG"), Image(2));
        // A second CD finds its file there already: that one is kept.
        vorltest::WriteFileBytes(c.folder + "/IMG_0002_1.JPG", { 9 });
        EXPECT_EQ(printCD(), 0);
        EXPECT_EQ(vorltest::ReadFileBytes(c.folder + "/IMG_0002_1.JPG"), Bytes { 9 });
    }
}

// ---- The burner's results ------------------------------------------------------------------

class BurnerEvents : public CDRequestTest {
protected:
    // The unique names are set before the service starts, so that it registers under them. If the
    // service can't start, the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        CDRequestTest::SetUp();
        vorltest::UseUniqueBusNames();
        ASSERT_TRUE(StartAppleEventService());
        // Each event goes straight to the script command handler and is completed once that has
        // returned, whatever the command was.
        SetAppleEventDispatcher([](long command, TAppleEvent* event, TAppleEvent*) {
            DoHandleDoScriptCommandFromBarcodeApp(command, event);
            event->Complete();
        });
    }
    void TearDown() override
    {
        // The dispatcher is removed before the service stops, and the window is closed last, by
        // the base class.
        SetAppleEventDispatcher(nullptr);
        StopAppleEventService();
        CDRequestTest::TearDown();
    }

    // Looked up anew on each call, so it turns null once the window has closed. Status, Top and
    // Left use the result unchecked: assert that the window is there before calling them.
    static TWindow* Window() { return FindWindowWithIdentifier(MakeOSType("bcdw")); }
    static std::string Status()
    {
        CStr255_AC text;
        dynamic_cast<TStaticText*>(Window()->FindSubView(MakeOSType("sta0")))->GetText(text);
        return std::string(text.Bytes());
    }
    static long Top(IDType id) { return Window()->FindSubView(id)->GetFrame().top; }
    static long Left(IDType id) { return Window()->FindSubView(id)->GetFrame().left; }
    static long Windows()
    {
        // Counts the windows in the list instead of finding one, because a lookup would not notice
        // a second one with the same identifier.
        long n = 0;
        for (TWindow* window : GetWindowList())
            n += window->GetIdentifier() == MakeOSType("bcdw");
        return n;
    }
};

TEST_F(BurnerEvents, EachResultShowsItsTextAndLayoutInOneWindow)
{
    setCDOffscreen(pagetest::MakeWorld({ 40, 30, 5 }));
    vorltest::CompanionPeer burner("Vorl-RaroRare");
    ASSERT_TRUE(burner.OwnsName());
    struct Case {
        const char* id;
        bool errorLayout;
        const char* text; // null: the text before stays
    };
    // The order matters for the last case. It sends a result the window has no text for, right
    // after "nodv", so it must keep that text while the layout changes back from the error one.
    const Case cases[] = {
        { "redy", false, kReady },
        { "fail", true, "CD Burn FAILED!!\rPlease Discard this BAD CD\xC9\r\rTo Burn a CD of this image, click on 'Try "
                        "Again'\rOtherwise, click on 'Abort'" },
        { "nbln", true, "This Disc Is NOT Blank!\r\rTo Burn a CD of this image, click on 'Try Again'\rOtherwise, "
                        "click on 'Abort'" },
        { "prog", true, "CD Burn - In Progress\xC9" },
        { "insd", true, "Please Insert A NEW BLANK Disc!!!" },
        { "quit", false, "The RaroRare.app Has Quit Normally..." },
        { "decl", true, "Are Your Sure You Do NOT Want to make a CD???" },
        { "nodv", true, "A CD-Burner Was NOT Found!!!\rPlease Check Your Device or Connections!!!" },
        { "what", false, nullptr }, // 1809
    };
    std::string before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The peer sends over the bus, as the burner does. The checks follow at once, so the
        // window must be up to date when Send returns.
        ASSERT_TRUE(burner.Send("RaRe", "RaRe", c.id).ok);
        ASSERT_NE(Window(), nullptr);
        EXPECT_TRUE(Window()->IsShown());
        EXPECT_EQ(Windows(), 1);
        EXPECT_EQ(Status(), c.text ? std::string(c.text) : before);
        // Both layouts are in the window at left 204 and differ in height: the one in use has its
        // top at 126, the other is moved down by 200 to 326.
        const IDType shown = c.errorLayout ? MakeOSType("fail") : MakeOSType("succ");
        const IDType away = c.errorLayout ? MakeOSType("succ") : MakeOSType("fail");
        EXPECT_EQ(Left(shown), 204);
        EXPECT_EQ(Top(shown), 126);
        EXPECT_EQ(Left(away), 204);
        EXPECT_EQ(Top(away), 326);
        // A copy of the CD picture.
        auto* view = dynamic_cast<TOffscreenPicture*>(Window()->FindSubView(MakeOSType("view")));
        ASSERT_NE(view->GetOffscreen(), nullptr);
        // A different pointer with the same picture: the window must not show the CD picture's own
        // world.
        EXPECT_NE(view->GetOffscreen(), getCDOffscreen());
        const pagetest::Picture picture { 40, 30, 5 };
        // The page is given a duplicate, which leaves the view's own picture alone.
        const pagetest::Page shownPicture(myDuplicateGWorld(view->GetOffscreen()));
        EXPECT_EQ(shownPicture.Width(), 40);
        // Looks at a small area around the middle of the 40 by 30 picture, from 14, 10 to 26, 20,
        // and expects no pixel there of another colour than the centre.
        EXPECT_EQ(shownPicture.CountNot(picture.Centre(), 14, 10, 26, 20), 0);
        before = Status();
    }
    // One finished CD, counted once.
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 2, 22, 1 } }));
}

TEST_F(BurnerEvents, OnlyTheBurnersConnectionIsHeard)
{
    vorltest::CompanionPeer stranger;
    vorltest::CompanionPeer barcode("Vorl-Barcode"); // a companion, but not the burner
    for (vorltest::CompanionPeer* peer : { &stranger, &barcode }) {
        // "redy" is sent because it has the most to show if it got through: a window and a
        // recorded count. Both are checked to be missing after the refusal.
        const vorltest::AppleEventAnswer answer = peer->Send("RaRe", "RaRe", "redy");
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.errorName, QString::fromLatin1(kAppleEventNotAllowedError));
    }
    EXPECT_EQ(Window(), nullptr);
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

TEST_F(BurnerEvents, DoneClosesTheWindowAndTryAgainStartsTheBurnerAgain)
{
    // Done shows with a finished disc, Try Again with a failed one.
    std::string why;
    showCDImageThatWasBurned(kCDBurnReady);
    ASSERT_NE(Window(), nullptr);
    // The button still exists in the window but lies in the layout moved away, so the operator
    // can't get at it.
    EXPECT_FALSE(vorltest::CanReachControl(Window()->FindSubView(MakeOSType("trya"))));
    ASSERT_TRUE(vorltest::ClickControl(Window()->FindSubView(MakeOSType("done")), &why)) << why;
    // The click is handled through the event loop, so the loop is run until the window has gone.
    ASSERT_TRUE(vorltest::PumpUntil([] { return Window() == nullptr; }));

    vorltest::CompanionAppPeers peers;
    // Installed before the click on Try Again, which starts the burner at once.
    peers.Install("Vorl-RaroRare");
    showCDImageThatWasBurned(kCDBurnFailed);
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(vorltest::CanReachControl(Window()->FindSubView(MakeOSType("done"))));
    ASSERT_TRUE(vorltest::ClickControl(Window()->FindSubView(MakeOSType("trya")), &why)) << why;
    ASSERT_TRUE(vorltest::PumpUntil([] { return Window() == nullptr; }));
    ASSERT_TRUE(peers.WaitForStarts("Vorl-RaroRare", 1));
    EXPECT_EQ(peers.Starts("Vorl-RaroRare"), (Starts { { Staging() } }));
}

// ---- The disc ------------------------------------------------------------------------------

// The regular files under `folder`, by path inside it, with their bytes.
std::map<std::string, Bytes> Files(const std::string& folder)
{
    // Keys are paths relative to the folder, so two trees in different places compare equal when
    // their files do. Directories are not listed, so an empty one makes no difference.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = vorltest::ReadFileBytes(entry.path().string());
    return files;
}

TEST_F(BurnerEvents, TheBurnedDiscHoldsExactlyTheFolderAndTheWindowSaysItIsReady)
{
    // The burner peer, installed as the registry's burner.
    const std::string peerDir = vorltest::TestRoot() + "/burner";
    const std::string bundle = vorltest::TestApplicationFolder() + "/Vorl-RaroRare.app";
    fs::create_directories(peerDir);
    fs::create_directories(bundle);
    // Overwrites an executable that may already lie in the bundle.
    fs::copy_file(std::string(VORL_BINARY_DIR) + "/burner_test_app", bundle + "/Vorl-RaroRare",
                  fs::copy_options::overwrite_existing);
    // The peer's settings are written before the request that starts it. Each stream is a
    // temporary, closed at the end of its own statement, so the files are complete by then.
    std::ofstream(peerDir + "/bus") << CompanionBusName(*FindCompanionByName("Vorl-RaroRare")) << "\n";
    std::ofstream(peerDir + "/app") << OwnBusName() << "\n";
    std::ofstream(peerDir + "/iso") << peerDir + "/disc.iso" << "\n";
    ::setenv("VORL_BURNER_PEER_DIR", peerDir.c_str(), 1);

    canvas.templateInfo.templateMode1 = 3;
    canvas.templateInfo.doMultiplePages = 1;
    EXPECT_EQ(PrintCD(), 0);
    const bool done = vorltest::PumpUntil(
        [&] {
            // The folder is read afresh on every turn of the event loop until a name beginning
            // with "done." appears or the time runs out.
            for (const auto& entry : fs::directory_iterator(peerDir))
                if (entry.path().filename().string().rfind("done.", 0) == 0)
                    return true;
            return false;
        },
        60000);
    ::unsetenv("VORL_BURNER_PEER_DIR");
    // Checked after the environment variable has been removed, because a failing ASSERT leaves the
    // test at once and would let later tests inherit it.
    ASSERT_TRUE(done);

    const std::string extracted = vorltest::TestRoot() + "/disc";
    // xorriso extracts files to disk only with osirrox switched on, so that option comes before
    // the extraction. The whole tree of the image is unpacked from its root.
    ASSERT_EQ(RunProcess("/usr/bin/xorriso", { "-osirrox", "on", "-indev", peerDir + "/disc.iso", "-extract", "/",
                                               extracted },
                         nullptr),
              0);
    const std::map<std::string, Bytes> staged = Files(Staging());
    long copies = 0;
    // IMG_0001_1.JPG has 14 characters, of which the last six are compared. The length is tested
    // first so that a shorter name can't make the start position wrap around.
    for (const auto& [name, bytes] : staged)
        copies += name.size() > 6 && name.compare(name.size() - 6, 6, "_1.JPG") == 0;
    // Makes sure that the eight copies are there, since two empty trees would also compare equal
    // below.
    EXPECT_EQ(copies, 8);
    EXPECT_EQ(Files(extracted), staged);

    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Status(), kReady);
    EXPECT_EQ(Top(MakeOSType("succ")), 126);
    // Counts one particular record instead of comparing the list, because the copying adds records
    // of its own. Those have 7 as their second value, where a finished disc has 2.
    EXPECT_EQ(std::count(cdtest::RecordedCounts().begin(), cdtest::RecordedCounts().end(), cdtest::Count { 1, 2, 22, 1 }),
              1);
}

} // namespace
