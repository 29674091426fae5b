// The system printer's image route: the page written as "testPdf2.jpg" and
// printed fitted to the printable part of the paper without the job dialog,
// the page setup kept as a keyed archive under "persistent printer settings"
// (refused when damaged), its failures, and the archive travelling in a
// system-printer job's tail.

#include "print/system/ImagePrintRoute.h"
#include "print/system/TNamedStdPrintHandler.h"

#include "app/LayerConnections.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "layout/LayoutFile.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/jobs/JobFileFormat.h"
#include "printers/ChooserPrefs.h"
#include "printers/PersistentPageSetup.h"
#include "printers/PrintStatistics.h"
#include "printers/SystemPrintState.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "framework/PrintOperation.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "system/KeyedArchive.h"
#include "system/UserDefaults.h"

#include "print/JobTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/JobFileReader.h"
#include "support/PrintDialogResponder.h"
#include "support/PrintedPages.h"
#include "support/PrivateCupsServer.h"
#include "support/TestEnvironment.h"
#include "SystemPrintTestSupport.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace systemprinttest;
using Orientation = vorltest::PrintDialogResponder::Orientation;

// The defaults calls take a QString, so the Latin-1 constant is converted once here. The tests use
// this key in two directions: to plant a good or damaged archive before a print, and to read back
// what a print stored.
const QString kKey = QString::fromLatin1(kPersistentPrinterSettingsKey);

// The miscellaneous folder record of a folder: its own id with its name.
FSSpec FolderRecord(const std::string& path)
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    EXPECT_EQ(DirIDOfPath(path, &vRefNum, &dirID), noErr);
    FSSpec folder {};
    EXPECT_EQ(GetFolderFSSpec(vRefNum, dirID, &folder), noErr);
    // The folder's own id replaces the one from the lookup, because an FSSpec names an item inside
    // its parent. A file made under this parID must land in the folder itself, where JpegPath()
    // looks for it, and not beside it.
    folder.parID = dirID;
    return folder;
}

// Reads the archive back from the user defaults instead of from SharedPrintInfo(), so a test sees
// what was really stored. A missing or refused archive fails the calling test with the reason, but
// the function still returns an info and the test goes on.
TSharedPrintInfo KeptInfo()
{
    TSharedPrintInfo info;
    QString why;
    EXPECT_TRUE(UnarchivePrintInfo(ReadFromMyUserDefaults(kKey).toData(), info, &why)) << why.toStdString();
    return info;
}

// The archive's dictionary, to be changed and archived again.
ArchivedObject Dictionary(const TSharedPrintInfo& info)
{
    // The info is archived and read back as plain keyed objects, without the checks of
    // UnarchivePrintInfo. That lets a test change an entry and archive the result again, even to
    // something a print info could not hold.
    ArchivedObject root;
    EXPECT_TRUE(UnarchiveObjectWithData(ArchivePrintInfo(info), KeyedArchiveLimits(), root));
    return root;
}

// A dictionary holding dictionaries `levels` deep.
ArchivedObject Nested(int levels)
{
    // The innermost dictionary is the first level and stays empty, so the loop below wraps it
    // levels - 1 times. Nested(2) gives one dictionary holding an empty one under "inner";
    // Nested(8) wraps seven times.
    ArchivedObject inner = ArchivedObject::Dictionary(true);
    for (int i = 1; i < levels; ++i) {
        ArchivedObject outer = ArchivedObject::Dictionary(true);
        outer.insert("inner", inner);
        inner = outer;
    }
    return inner;
}

// A complete page setup that passes every check of UnarchivePrintInfo, as the base for the damaged
// variants. The paper is given in hundredths of a point: A4 is 595.28 x 841.89 points, hence 59528
// x 84189. Tests also recognise it by its printer name, which no queue here is expected to have.
TSharedPrintInfo LabInfo()
{
    TSharedPrintInfo info;
    info.record.printerName = "Lab Printer";
    info.record.paperKey = "A4";
    info.record.paperWidth = 59528;
    info.record.paperHeight = 84189;
    info.record.orientation = 1;
    info.record.resolutionH = info.record.resolutionV = 300;
    info.record.copies = 2;
    info.leftMargin = 10.5;
    info.verticallyCentered = false;
    info.horizontalPagination = TSharedPrintInfo::fitPagination;
    return info;
}

// Sets up a print handler on a real view with a picture window behind it, the system printer on
// canvas 3, and a miscellaneous folder under the test root. A test answers the dialogs through a
// PrintDialogResponder, calls Print or doPrintWithView, and then looks at the stored archive, the
// JPEG, the recorded counts and the queue's output. The globals it changes are process-wide, so
// they are saved on the way in and put back in TearDown.
class ImageRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The private print server has to be in place before a print handler is made, since a
        // handler may ask for a printer. The reference stays valid beyond the fixture; `cups` does
        // not own the server.
        cups = &vorltest::IsolatePrinting();
        ResetSharedPrintInfo();
        // Must come before ChooseSystemPrinterOnCanvasThree, which overwrites the preferences, the
        // printer type, the canvas number and the selection flag. Saved later, these would be the
        // test's values and leak into the next test.
        fSaved = { *getMyChooserPrefs(), gPrinterType, gChooserCanvasNumber, gDidSelectedChooser, gMiscellaneousFolder };
        fTemplates = ChooseSystemPrinterOnCanvasThree();
        // Has to follow the call above, which first resets the preferences to factory defaults and
        // would undo a value set earlier.
        getMyChooserPrefs()->useCocoaPrinting = 1;

        miscFolder = vorltest::TestRoot() + "/VORL MISCELLANEOUS FOLDER";
        // The directory must exist before FolderRecord looks up its id, since that lookup expects
        // noErr.
        fs::create_directories(miscFolder);
        gMiscellaneousFolder = FolderRecord(miscFolder);

        // Converted to RGB32 so that the picture has one known pixel format, without alpha, when
        // it is drawn into a world and compared with the rasterised page.
        golden = QImage(QString::fromStdString(std::string(VORL_SOURCE_DIR)
                                               + "/tests/fixtures/print/chooser_page_1800x1200.png"))
                     .convertToFormat(QImage::Format_RGB32);
        // ExpectFittedPage and the JPEG checks use 1800 and 1200 as literals, so a missing or
        // changed fixture picture stops the test here instead of showing up as a wrong position
        // later.
        ASSERT_EQ(golden.size(), QSize(1800, 1200));
        view = DoCreateViews(nullptr, nullptr, 1009);
        // Ownership is taken before the check for null, so nothing leaks whatever the assertion
        // says. The handler made next belongs to this view and must not be deleted by the test.
        ownedView.reset(view);
        ASSERT_NE(view, nullptr);
        handler = new TNamedStdPrintHandler(view);
        handler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
        preview = std::make_unique<PictureWindow>(golden);
        // The handler gets a bare pointer while the fixture keeps the window. TearDown destroys
        // the view, and the handler with it, before the fixture's members go, so the handler does
        // not outlive the window.
        handler->SetImageWindow(preview.get());
    }

    void TearDown() override
    {
        // The view and its handler go first, while the canvas, the preferences and the preview
        // window they may refer to are still there. TearDown also runs when SetUp stopped at an
        // assertion, and resetting an empty pointer does no harm then.
        ownedView.reset();
        setChooserCanvas(nullptr);
        ConnectLayers();
        ResetSharedPrintInfo();
        *getMyChooserPrefs() = fSaved.prefs;
        gPrinterType = fSaved.printerType;
        gChooserCanvasNumber = fSaved.canvasNumber;
        gDidSelectedChooser = fSaved.didSelect;
        gMiscellaneousFolder = fSaved.misc;
        // Released last because this object keeps the templates folder alive. By now the chooser
        // canvas, which was linked to the template "Four" in that folder, has been cleared.
        fTemplates.reset();
    }

    // The name is fixed, so a second print in the same test writes to the same path.
    std::string JpegPath() const { return miscFolder + "/testPdf2.jpg"; }

    // The one page the queue printed last: the golden picture fitted into
    // `printable` (points) and centred there, within a device dot.
    void ExpectFittedPage(const QSize& paperDots, const QRectF& printable)
    {
        // A fatal assertion leaves just this helper; the calling test carries on after it. The
        // page count comes first because the measurements below need a page to rasterise.
        ASSERT_EQ(vorltest::PdfPageCount(cups->OutputPath()), 1);
        const QImage page = vorltest::RasterisePdfPage(cups->OutputPath(), 600);
        EXPECT_NEAR(page.width(), paperDots.width(), 1);
        EXPECT_NEAR(page.height(), paperDots.height(), 1);
        // Points become dots at the 600 per inch used for rasterising: 612 points x 600 / 72 =
        // 5100 dots, the width of Letter.
        const double dots = 600 / 72.0;
        const QRectF area(printable.left() * dots, printable.top() * dots, printable.width() * dots,
                          printable.height() * dots);
        // The smaller ratio keeps the whole picture inside the area. For Letter, 5100 / 1800 =
        // 2.83 beats 6600 / 1200 = 5.5, so the picture becomes 5100 x 3400 dots and, centred,
        // starts 1600 dots from the top.
        const double scale = std::min(area.width() / 1800, area.height() / 1200);
        const QRectF fitted(area.left() + (area.width() - 1800 * scale) / 2,
                            area.top() + (area.height() - 1200 * scale) / 2, 1800 * scale, 1200 * scale);
        // The image fills the printable width or height.
        EXPECT_TRUE(std::abs(fitted.width() - area.width()) < 1 || std::abs(fitted.height() - area.height()) < 1);
        // The ink is measured on the page itself, independent of the computation above. This takes
        // the golden picture to have ink right up to its edges; a white border would make the
        // bounds smaller than the fitted rectangle.
        const QRect ink = vorltest::InkBounds(page, 240);
        EXPECT_NEAR(ink.left(), fitted.left(), 1);
        EXPECT_NEAR(ink.top(), fitted.top(), 1);
        // QRect::right() is the last column inside the rectangle, left + width - 1, while
        // QRectF::right() is left + width. The added 1 brings both to the same meaning; the bottom
        // edge is treated alike.
        EXPECT_NEAR(ink.right() + 1, fitted.right(), 1);
        EXPECT_NEAR(ink.bottom() + 1, fitted.bottom(), 1);
        // The bounds prove the position but not the content: a mirrored or wrong picture could
        // have the same edges. The limit of 25 dB leaves room for the loss from JPEG compression
        // and scaling.
        EXPECT_GE(vorltest::PsnrAgainst(page, fitted.toRect(), golden), 25.0);
    }

    // SetUp fills this with a brace list, so the order of the members must stay the order of the
    // values there.
    struct {
        tChooserPreferences prefs;
        short printerType;
        SInt16 canvasNumber;
        UInt8 didSelect;
        FSSpec misc;
    } fSaved {};
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
    vorltest::PrivateCupsServer* cups { nullptr };
    std::string miscFolder;
    QImage golden;
    std::unique_ptr<TView> ownedView; // owns the handler
    TView* view { nullptr };
    TNamedStdPrintHandler* handler { nullptr };
    std::unique_ptr<PictureWindow> preview;
};

// ---- The kept page setup ----------------------------------------------------------------------

TEST(KeptPageSetup, TheArchiveComesBackWholeAndAnythingElseIsRefused)
{
    const TSharedPrintInfo lab = LabInfo();
    TSharedPrintInfo read;
    ASSERT_TRUE(UnarchivePrintInfo(ArchivePrintInfo(lab), read));
    EXPECT_EQ(read, lab);
    const ArchivedObject root = Dictionary(lab);
    EXPECT_EQ(root.className, "NSMutableDictionary");

    // Starts from a copy of the good dictionary and sets one entry, so a refusal can be put down
    // to that entry. A key that the format does not know, such as "extra", adds an entry instead.
    const auto changed = [&](const char* key, const ArchivedObject& value) {
        ArchivedObject copy = root;
        copy.insert(QString::fromLatin1(key), value);
        return ArchivedDataWithRootObject(copy);
    };
    // Builds the dictionary anew without the given key. Keys and elements are parallel lists, so
    // the same index must be used for both.
    const auto without = [&](const char* key) {
        ArchivedObject copy = ArchivedObject::Dictionary(true);
        for (qsizetype i = 0; i < root.keys.size(); ++i)
            if (root.keys[i] != QLatin1String(key))
                copy.insert(root.keys[i], root.elements[std::size_t(i)]);
        return ArchivedDataWithRootObject(copy);
    };
    const ArchivedObject nested = Nested(2);
    ArchivedObject array = ArchivedObject::Array(true);
    array.append(ArchivedObject::Integer(1));
    const QByteArray whole = ArchivePrintInfo(lab);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The cases go from broken bytes through a wrong structure to single values of the wrong type
    // or out of range. 70000, for example, is a proper integer in the archive but exceeds 65535,
    // the most that 16 bits can hold.
    const Case cases[] = {
        { "cut short", whole.left(whole.size() / 2) },
        { "no archive", QByteArray("bplist00 not really") },
        { "nested too deep", changed("printerName", nested) },
        { "a dictionary under another key", changed("extra", nested) },
        { "dictionaries eight deep", changed("extra", Nested(8)) },
        { "an array for a root", ArchivedDataWithRootObject(array) },
        { "a missing key", without("paperHeight") },
        { "a number as text", changed("resolutionV", ArchivedObject::String("300")) },
        { "a boolean for a margin", changed("topMargin", ArchivedObject::Boolean(true)) },
        { "a third orientation", changed("orientation", ArchivedObject::Integer(2)) },
        { "no resolution", changed("resolutionH", ArchivedObject::Integer(0)) },
        { "a resolution beyond 16 bits", changed("resolutionH", ArchivedObject::Integer(70000)) },
        { "a negative margin", changed("leftMargin", ArchivedObject::Real(-1)) },
        { "a printer name of 2000 characters", changed("printerName", ArchivedObject::String(QString(2000, 'x'))) },
        { "data for a name", changed("paperKey", ArchivedObject::Data(QByteArray("A4"))) },
    };
    for (const Case& c : cases) {
        // A refusal has to leave the caller's info as it was and give a reason in `why`. The
        // checks are non-fatal and carry the case's name, so one failing case does not hide the
        // others.
        TSharedPrintInfo untouched = LabInfo();
        QString why;
        EXPECT_FALSE(UnarchivePrintInfo(c.bytes, untouched, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_EQ(untouched, lab) << c.what;
    }
}

TEST_F(ImageRouteTest, TheFirstPrintAsksForThePageSetupAndKeepsIt)
{
    vorltest::PrintDialogResponder responder;
    // The empty printer name leaves the choice of printer alone; paper and orientation are picked
    // so that the kept archive can be told from one that was never edited.
    responder.AnswerAccept({}, "A5", Orientation::landscape);
    TImageView first(golden);
    doPrintWithView(&first);
    ASSERT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::pageSetup);
    const TSharedPrintInfo kept = KeptInfo();
    EXPECT_EQ(kept.record.paperKey, "A5");
    EXPECT_EQ(kept.record.orientation, 1);

    // Another run: the key alone brings the page setup back.
    ResetSharedPrintInfo();
    // The responder keeps its list across both prints, so a count still at 1 shows that the second
    // print opened no dialog. The archive must also be equal afterwards: reading it does not
    // rewrite it with other values.
    TImageView second(golden);
    doPrintWithView(&second);
    EXPECT_EQ(responder.Dialogs().size(), 1u) << "no page-setup dialog once one is kept";
    EXPECT_EQ(SharedPrintInfo().record.paperKey, "A5");
    EXPECT_EQ(KeptInfo(), kept);
    // A null view is answered with false.
    EXPECT_FALSE(doPrintWithView(nullptr));
}

TEST_F(ImageRouteTest, ADamagedKeptPageSetupIsRefusedAndTheDialogShown)
{
    // The archive itself is well formed and its known entries are good; the depth under "extra"
    // alone must lead to the refusal.
    ArchivedObject nested = Dictionary(LabInfo());
    nested.insert("extra", Nested(8));
    const QByteArray good = ArchivePrintInfo(LabInfo());
    struct Case {
        const char* what;
        PlistValue stored;
    };
    const Case cases[] = {
        { "damaged", PlistValue(good.left(good.size() - 20)) },
        { "over-deep", PlistValue(ArchivedDataWithRootObject(nested)) },
        { "not data", PlistValue(QStringLiteral("A4")) },
    };
    for (const Case& c : cases) {
        // The shared info in memory must be emptied before each case. Otherwise the page setup
        // from the previous pass would serve and the planted value would not be read.
        ResetSharedPrintInfo();
        UserDefaults::standardUserDefaults().setObject(c.stored, kKey);
        vorltest::PrintDialogResponder responder;
        responder.AnswerCancel();
        // The capture is made anew for each case, so the message found has to come from this print
        // and not from an earlier one.
        vorltest::StderrCapture log;
        TImageView image(golden);
        doPrintWithView(&image);
        EXPECT_NE(log.Text().find("the kept page setup (\"persistent printer settings\") is refused"),
                  std::string::npos)
            << c.what;
        ASSERT_EQ(responder.Dialogs().size(), 1u) << c.what;
        EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::pageSetup) << c.what;
        TSharedPrintInfo stored;
        // The dialog was cancelled, yet a readable archive now stands under the key, so the
        // refused value does not come back at the next print. The printer name shows that nothing
        // was salvaged from the damaged one.
        EXPECT_TRUE(UnarchivePrintInfo(ReadFromMyUserDefaults(kKey).toData(), stored)) << c.what << ": replaced";
        EXPECT_NE(stored.record.printerName, "Lab Printer") << c.what;
    }
}

// ---- Printing ---------------------------------------------------------------------------------

TEST_F(ImageRouteTest, PrintOneWritesTheJpegAndPrintsItFittedWithoutTheJobDialog)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups->Why();
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    vorltest::PrintDialogResponder responder;
    responder.AnswerAccept(cups->Queue(), "Letter");
    // The server may have jobs from earlier tests, so jobs are counted from here and not from
    // zero.
    const std::size_t before = cups->JobTitles().size();

    ASSERT_TRUE(handler->Print(cPrintOne));
    // Print returns before the scheduler has finished, so the output may be read only after this
    // wait.
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 1));
    ASSERT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::pageSetup) << "no job dialog";
    // In the order of RecordCount: quantity 1, kind 1, printer type 8 and canvas 3, the canvas
    // chosen in SetUp.
    EXPECT_EQ(Counted(), (std::vector<std::vector<short>> { { 1, 1, 8, 3 } }));
    // The flag remembers a print made through the job dialog. This route shows none, so the 0 from
    // SetUp stays.
    EXPECT_FALSE(gDidSelectedChooser);

    QImageReader written(QString::fromStdString(JpegPath()));
    EXPECT_EQ(written.format(), "jpeg");
    const QImage jpeg = written.read();
    EXPECT_EQ(jpeg.size(), QSize(1800, 1200));
    // JPEG readers report dots per metre; 72 dpi is about 2835, and 2835 x 0.0254 = 72.009, hence
    // the rounding. At that density the picture would be 25 inches wide, so it must be scaled down
    // to fit Letter.
    EXPECT_EQ(std::lround(jpeg.dotsPerMeterX() * 0.0254), 72);
    EXPECT_EQ(std::lround(jpeg.dotsPerMeterY() * 0.0254), 72);
    // Letter without unprintable edges: the whole paper.
    ExpectFittedPage(QSize(5100, 6600), QRectF(0, 0, 612, 792));

    // The second print needs no dialog at all.
    ASSERT_TRUE(handler->Print(cPrintOne));
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 2));
    EXPECT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(Counted().size(), 2u);
}

TEST_F(ImageRouteTest, AnA5LandscapePageSetupGivesAnA5LandscapePage)
{
    if (!cups->Started())
        GTEST_SKIP() << "no CUPS scheduler: " << cups->Why();
    if (!vorltest::HavePdfTools())
        GTEST_SKIP() << "pdftoppm is not installed";
    vorltest::PrintDialogResponder responder;
    responder.AnswerAccept(cups->Queue(), "A5", Orientation::landscape);
    const std::size_t before = cups->JobTitles().size();
    ASSERT_TRUE(handler->Print(cPrintOne));
    ASSERT_TRUE(cups->WaitForCompletedJobs(before + 1));
    const TSharedPrintInfo kept = KeptInfo();
    EXPECT_EQ(kept.record.printerName, cups->Queue());
    EXPECT_EQ(kept.record.paperKey, "A5");
    EXPECT_EQ(kept.record.orientation, 1);
    // The queue's A5 keeps a quarter inch on every side.
    const QRectF printable = ImageablePageBounds(kept);
    // A5 on its side is 595 x 420 points. A quarter inch is 18 points, taken off at both ends: 595
    // - 36 = 559 and 420 - 36 = 384.
    EXPECT_NEAR(printable.left(), 18, 0.5);
    EXPECT_NEAR(printable.top(), 18, 0.5);
    EXPECT_NEAR(printable.width(), 595 - 36, 0.5);
    EXPECT_NEAR(printable.height(), 420 - 36, 0.5);
    // Here the width decides again, but narrowly: 4658 / 1800 = 2.59 against 3200 / 1200 = 2.67.
    // The picture becomes about 4658 x 3106 dots, starting 150 dots from the left and 197 from the
    // top.
    ExpectFittedPage(QSize(4958, 3500), printable);
}

TEST_F(ImageRouteTest, FailuresAnswerFalseAndCountNothing)
{
    // The archive is valid in itself, so it passes the check and no page setup dialog is due; the
    // print fails later, when the printer is looked for.
    TSharedPrintInfo missing = LabInfo();
    missing.record.printerName = "No Such Printer";
    struct Case {
        const char* what;
        bool folderGone;
        bool printerGone;
    };
    const Case cases[] = {
        { "the miscellaneous folder was removed", true, false },
        { "the printer is not there", false, true },
    };
    for (const Case& c : cases) {
        // The first case deletes the folder, so it is made again for each case. The record is
        // taken before the removal below, which leaves it naming a directory that no longer
        // exists.
        fs::create_directories(miscFolder);
        gMiscellaneousFolder = FolderRecord(miscFolder);
        if (c.folderGone)
            fs::remove_all(miscFolder);
        if (c.printerGone)
            UserDefaults::standardUserDefaults().setObject(PlistValue(ArchivePrintInfo(missing)), kKey);
        vorltest::PrintDialogResponder responder; // no dialog may reach the operator
        // Both values are tried because a failed print must leave the flag as it found it, neither
        // setting nor clearing it.
        for (UInt8 selected : { 0, 1 }) {
            gDidSelectedChooser = selected;
            EXPECT_FALSE(handler->Print(cPrintOne)) << c.what;
            EXPECT_EQ(gDidSelectedChooser, selected) << c.what;
        }
        EXPECT_TRUE(Counted().empty()) << c.what;
        // The JPEG is written before the printer is needed, so it remains when only the printer is
        // missing. Without the folder there is no place to write it.
        EXPECT_EQ(fs::exists(JpegPath()), c.printerGone) << c.what;
    }
    gMiscellaneousFolder = FSSpec { -9999, -9999, {} };
    EXPECT_FALSE(handler->Print(cPrintOne)) << "a folder never made";
    EXPECT_TRUE(Counted().empty());
}

TEST_F(ImageRouteTest, OnlyCommand177TakesTheImageRoute)
{
    vorltest::PrintDialogResponder responder;
    responder.AnswerCancel();
    // The ordinary print command asks with the job dialog, and cancelling that answers false. The
    // image route would have left a JPEG and a kept page setup, so the absence of both shows it
    // was not entered.
    EXPECT_FALSE(handler->Print(cPrint));
    ASSERT_EQ(responder.Dialogs().size(), 1u);
    EXPECT_EQ(responder.Dialogs()[0].kind, TStdPrintHandler::DialogKind::job);
    EXPECT_FALSE(fs::exists(JpegPath()));
    EXPECT_TRUE(ReadFromMyUserDefaults(kKey).isNull());
}

// ---- The job tail -------------------------------------------------------------------------------

TEST_F(ImageRouteTest, ASpoolerJobCarriesTheKeptPageSetup)
{
    vorltest::PrintDialogResponder responder;
    responder.AnswerAccept({}, "A4");
    // Shows the page setup dialog and stores the answer without printing, which gives the job tail
    // something to carry.
    EXPECT_TRUE(RunKeptPageSetup());
    const QByteArray kept = ReadFromMyUserDefaults(kKey).toData();
    ASSERT_FALSE(kept.isEmpty());
    getMyChooserPrefs()->alwaysPrintThroughProcessor = 1;

    tNewCanvasSizesVersion14 canvas;
    CopyCanvasString(canvas.name, CStr255_AC("5x7"));
    canvas.templateInfo.templateMode1 = 1;
    canvas.templateInfo.dpi = 300;
    canvas.isColorPrint = 1;
    CBufferStream_AC stream;
    JobHeaderInput input;
    input.printerType = kChooserPrinterType;
    input.canvasNumber = 3;
    input.printQuantity = 1;
    // The page is given twice and both must agree: 7 inches x 72 = 504 points high and 5 x 72 =
    // 360 points wide.
    input.pageHeightPoints = 504;
    input.pageWidthPoints = 360;
    input.widthInches = 5;
    input.heightInches = 7;
    // The order of these writes is the layout of the job file: header, page block, a zero long,
    // then the tail. The reader goes through the stream in that order, so a step left out or moved
    // would shift what follows.
    ASSERT_TRUE(WriteJobHeader(&stream, &canvas, input));
    WriteJobPageBlock(&stream);
    JobStreamWriter(&stream).Long(0);
    ASSERT_TRUE(WriteJobTail(&stream, &canvas, kChooserPrinterType));
    const auto* b = stream.GetBuffer();
    const vorltest::JobFileContents read = vorltest::ReadJobFile(std::vector<uint8_t>(b, b + stream.GetSize()),
                                                                 vorltest::JobExpectation { kChooserPrinterType });
    ASSERT_TRUE(read.ok) << read.error;
    // The comparison is byte for byte, so the tail must carry the stored archive unchanged and not
    // a newly made one with equal values.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.systemPrinterSettings.data()),
                         qsizetype(read.systemPrinterSettings.size())),
              kept);
}

} // namespace
