// The CD output's files: the names of the files written for a CD, the
// save-file settings window, rendered pages written into the CD folder
// (golden page, turned pages, a failed write), the CD picture, the CD
// folder's name and the folder routines around it.

#include "print/CDTestSupport.h"
#include "print/PageTestSupport.h"
#include "print/CDOutput.h"
#include "print/PrintImageInfo.h"
#include "print/handlers/TCDPrintHandler.h"

#include "app/ViewClassRegistration.h"
#include "prefs/CurrentPrinter.h"
#include "printers/CDWriteWindows.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/OutputPrefs.h"

#include "support/DecodedImage.h"
#include "support/FailingSync.h"

#include "base/AtomicFile.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace pagetest;
using pagetest::Picture;

// Compared as a whole with the recorded alert, so it has to match the shown message letter by
// letter.
constexpr char kSaveFailed[] = "An error occured while trying to save the file!";
// The current canvas number during these tests. It picks the settings record in Item() and appears
// again as the last number of the recorded counts.
constexpr short kCanvasNumber = 3;

using Bytes = std::vector<unsigned char>;

std::string Str(const CStr255_AC& text)
{
    return std::string(text.Bytes());
}

// Peak signal-to-noise ratio in decibels; higher means closer. The squared differences of red,
// green and blue are averaged over all pixels: if every channel is off by 1, the mean is 1 and the
// result about 48. The limit of 35 used below allows a mean of about 20.6, roughly 4.5 steps of
// 255. The golden image must be at least as large as the other, and neither may be empty.
double PSNR(const vorltest::DecodedImage& image, const QImage& golden)
{
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const UInt32 a = image.At(x, y);
            const QRgb b = golden.pixel(x, y);
            // The decoded pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the
            // lowest 8. The parts are made int before subtracting, because the differences can be
            // negative.
            const int d[3] = { int(a >> 16 & 0xFF) - qRed(b), int(a >> 8 & 0xFF) - qGreen(b), int(a & 0xFF) - qBlue(b) };
            for (int c : d)
                sum += double(c) * c;
        }
    const double mse = sum / (3.0 * image.width * image.height);
    // Equal pictures have a mean error of 0, which would divide by zero; 99 stands for that case
    // and passes any limit in use here.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class CDFilesTest : public ::testing::Test {
protected:
    // The order matters: the CD scope comes first, the handler is made current before its pictures
    // are added, and the template file is written before the canvas is linked to it. The CD scope
    // and the settings changed here are undone in TearDown.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        UseGoldenPagePrefs();
        fSavedQuality = getMyOutputPrefs()->jpegImageQuality;
        // Fixed so that the JPEG comparison with the golden page does not depend on the quality
        // stored in the preferences.
        getMyOutputPrefs()->jpegImageQuality = 90;
        fCD = std::make_unique<cdtest::CDScope>();
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(fHandler);
        fTemplates = std::make_unique<TemplateFolderScope>();
        fTemplates->WriteFourUp("FourUp");
        AddPictures(fHandler, vorltest::TestRoot() + "/sitting", FourUpPictures());
        fHandler.SetCurrentFile(1);

        // The golden four-up page at 300 dpi; not in the CD table, so its
        // item is the current canvas number's.
        UseFourUpTemplate(fCanvas, "CD Test Page");
        fSavedCanvasNumber = getCurrentCanvasNumber();
        setCurrentCanvasNumber(kCanvasNumber);
        setPrintImageInfoDoPrintQuantity(0);
        Item() = tSaveFilePref {};
        setMySaveFilePrefToFactoryDefaults(&Item());
        // Naming method 1 uses the base name, so the files written in these tests are called
        // Print_1, Print_2 and so on.
        Item().nameType = 1; // "Print"
    }
    // Releases the scopes in the reverse order of their making: templates, current handler, then
    // the CD scope. The canvas number and the JPEG quality go back first.
    void TearDown() override
    {
        setCurrentCanvasNumber(fSavedCanvasNumber);
        getMyOutputPrefs()->jpegImageQuality = fSavedQuality;
        fTemplates.reset();
        fScope.reset();
        fCD.reset();
    }

    // Indexed with the canvas number itself, not with the number less one. It returns a reference,
    // so tests change the live settings that the CD output reads.
    tSaveFilePref& Item() { return getMyCDWritePrefs()->items[kCanvasNumber]; }
    std::string Staging(const std::string& name) const { return fCD->Staging() + "/" + name; }

    std::unique_ptr<cdtest::CDScope> fCD;
    PictureHandler fHandler;
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    std::unique_ptr<TemplateFolderScope> fTemplates;
    tNewCanvasSizesVersion14 fCanvas;
    short fSavedCanvasNumber { 1 };
    short fSavedQuality { 0 };
};

// ---- Names -------------------------------------------------------------------------------

TEST(CDWriteName, EachNamingMethodAndTheLengthLimit)
{
    vorltest::EnsureQtApplication();
    imagelisttest::NamedImagesHandler handler;
    imagelisttest::CurrentHandlerScope scope(handler);
    const std::string sitting = vorltest::TestRoot() + "/names";
    fs::create_directories(sitting);
    // One byte is enough, since only the file's name goes into the result. The file still has to
    // exist to be turned into a file record and added to the list.
    vorltest::WriteFileBytes(sitting + "/IMG_0042.JPG", { 1 });
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(sitting + "/IMG_0042.JPG", &file), noErr);
    handler.AddFileToList(file);
    handler.SetCurrentFile(1);
    // The time is chosen with a one-digit hour and one-digit seconds. The name then ends in 93005:
    // the hour 9 is written without a leading zero, while minutes and seconds take two digits, 30
    // and 05.
    vorltest::FixedClock clock(2024, 1, 31, 9, 30, 5);

    struct Case {
        short nameType;
        const char* canvas;
        const char* expected;
    };
    // Method 1 takes the base name, 2 the canvas, 3 the current image without its extension, 4
    // canvas and image joined by an underscore, and 5 the date and time. An unknown method such as
    // 9 falls back to the base name.
    const Case cases[] = {
        { 1, "5x7", "Base" },
        { 2, "5x7", "5x7" },
        { 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVW" }, // 30 characters, cut to 23
        { 3, "5x7", "IMG_0042" },
        { 4, "5x7", "5x7_IMG_0042" },
        { 5, "5x7", "20240131_93005" },
        { 9, "5x7", "Base" },
    };
    for (const Case& c : cases) {
        // Canvas and settings are new for each case, so a long name from one row cannot show
        // through in a shorter one after it.
        tNewCanvasSizesVersion14 canvas;
        CopyCanvasString(canvas.name, CStr255_AC(c.canvas));
        tSaveFilePref pref;
        setMySaveFilePrefToFactoryDefaults(&pref);
        pref.nameType = c.nameType;
        pref.baseName = CStr31_AC("Base");
        EXPECT_EQ(Str(getCDWriteName(&canvas, &pref)), c.expected) << c.nameType << " " << c.canvas;
    }
    // Null for both arguments is allowed and gives an empty name.
    EXPECT_EQ(getCDWriteName(nullptr, nullptr).Length(), 0);
}

// ---- The save-file settings window -------------------------------------------------------

class SaveFileSettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        setMySaveFilePrefToFactoryDefaults(&pref);
    }
    void TearDown() override { SetModalResponder(nullptr); }

    // Poses the window on `pref`; `act` works in it, then `answer` ends it.
    bool Run(short printerType, IDType answer, const std::function<void(TWindow*)>& act)
    {
        // The lambda holds references to this call's arguments. That works because the window is
        // posed and closed inside goToSaveFilePrefSettingsWindow, and the responder is removed
        // before Run returns.
        SetModalResponder([&](TWindow* window) {
            act(window);
            return answer;
        });
        // True when the window was closed with OK and the choices went into the record, false
        // after a cancel.
        const bool changed = goToSaveFilePrefSettingsWindow(&pref, printerType);
        SetModalResponder(nullptr);
        return changed;
    }

    // The array reference accepts just four-character ids; a shorter or longer literal does not
    // compile. A failed ASSERT leaves this helper only, so the caller's remaining steps still run.
    static void Choose(TWindow* window, const char (&id)[5], short item)
    {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType(id)));
        ASSERT_NE(popup, nullptr) << id;
        std::string why;
        ASSERT_TRUE(vorltest::ChoosePopupItem(popup, item, &why)) << id << ": " << why;
    }
    static void Click(TWindow* window, const char (&id)[5])
    {
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType(id)), &why)) << id << ": " << why;
    }
    // For ids that are in the window: the view found is used at once, without a test for null.
    static bool Shown(TWindow* window, const char (&id)[5]) { return window->FindSubView(MakeOSType(id))->IsShown(); }
    static std::string Text(TWindow* window, const char (&id)[5])
    {
        CStr255_AC text;
        dynamic_cast<TEditText*>(window->FindSubView(MakeOSType(id)))->GetText(text);
        return Str(text);
    }

    tSaveFilePref pref;
};

TEST_F(SaveFileSettingsWindow, TheFileTypeAndNamingChoicesShowTheirGroups)
{
    const bool changed = Run(22, MakeOSType("ok  "), [](TWindow* window) {
        // The factory record: JPEG, named after the image.
        EXPECT_TRUE(Shown(window, "vw02"));
        EXPECT_FALSE(Shown(window, "view"));
        EXPECT_EQ(Text(window, "exte"), ".jpg");
        // Item 1 has no settings group and no known extension, so the group is hidden and the
        // extension shows question marks. Item 9 brings both back, this time for PNG.
        Choose(window, "frmt", 1);
        EXPECT_FALSE(Shown(window, "vw02"));
        EXPECT_EQ(Text(window, "exte"), ".???");
        Choose(window, "frmt", 9);
        EXPECT_TRUE(Shown(window, "vw02"));
        EXPECT_EQ(Text(window, "exte"), ".PNG");
        Choose(window, "nmtp", 1);
        EXPECT_TRUE(Shown(window, "view"));
        // Only naming method 1 needs a typed base name, so its group disappears again. This is
        // also the last naming choice, the one the record must hold after OK.
        Choose(window, "nmtp", 2);
        EXPECT_FALSE(Shown(window, "view"));
        // The CD's destinations.
        auto* path = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("path")));
        EXPECT_EQ(path->GetMenuID(), kCDDestinationMenuID);
        EXPECT_EQ(path->GetNumberOfItems(), 5);
        // Portrait, turned the other way (item 1 of 'rota' is direction 2).
        Click(window, "port");
        // The click on "port" has to switch "land" off as well, since the two belong together as
        // radio buttons.
        EXPECT_FALSE(dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("land")))->IsOn());
        Choose(window, "rota", 1);
        // The text is longer than the record can hold. The window takes it, and the record keeps
        // the first 31 bytes, as the last check shows.
        dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("bsnm")))
            ->SetText(CStr255_AC("A base name longer than thirty-one bytes"), false);
    });
    EXPECT_TRUE(changed);
    // The record holds the last choice of each control; the items passed through on the way, such
    // as format 1 and naming 1, leave no trace.
    EXPECT_EQ(pref.saveFileType, 9);
    EXPECT_EQ(Str(CStr255_AC(pref.extension)), ".PNG");
    EXPECT_EQ(pref.nameType, 2);
    EXPECT_EQ(pref.orientation, 2);
    EXPECT_EQ(pref.rotation, 2);
    EXPECT_EQ(Str(CStr255_AC(pref.baseName)), std::string("A base name longer than thirty-one bytes").substr(0, 31));
}

TEST_F(SaveFileSettingsWindow, ACancelLeavesTheRecordAsItWas)
{
    // Rotation 1 is shown as item 2 of its popup, the counterpart of item 1 standing for direction
    // 2: the popup lists the two directions in the opposite order to their numbers.
    pref.rotation = 1;
    pref.orientation = 1;
    const tSaveFilePref before = pref;
    EXPECT_FALSE(Run(4, MakeOSType("canc"), [](TWindow* window) {
        // The flash output keeps its own destinations.
        EXPECT_NE(dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("path")))->GetMenuID(), kCDDestinationMenuID);
        EXPECT_EQ(dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("rota")))->GetCurrentItem(), 2);
        // Two changes are made before the cancel, so the comparison below shows that they are
        // dropped.
        Choose(window, "frmt", 1);
        Choose(window, "nmtp", 5);
    }));
    // Compares the record byte by byte, so a change in a field that the test never touches would
    // be found too.
    EXPECT_EQ(std::memcmp(&before, &pref, sizeof pref), 0);
}

// ---- Rendered pages ----------------------------------------------------------------------

TEST_F(CDFilesTest, EachCopyIsTheGoldenPageAsAJpegUnderTheNextFreeName)
{
    setPrintImageInfoDoPrintQuantity(3);
    HandlerPtr handler = Create(22, &fCanvas);
    // typeid applied to a reference to a polymorphic object gives the class it was really made as.
    // A class derived from TCDPrintHandler would fail the check below.
    const auto& made = *handler;
    ASSERT_EQ(typeid(made), typeid(TCDPrintHandler));
    handler->SetSaveToFile(true); // the first page only
    GWorldPtr page = handler->PrepareForPrint(1, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(handler->DoPrint(page, false), 0);

    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()),
              (std::vector<std::string> { "Print_1.jpg", "Print_2.jpg", "Print_3.jpg" }));
    // Converted to plain 32-bit colour so that the pixels can be compared channel by channel
    // without an alpha part.
    const QImage golden = QImage(QString::fromStdString(std::string(VORL_SOURCE_DIR)
                                                        + "/tests/fixtures/pages/four-up-fill-300dpi.png"))
                              .convertToFormat(QImage::Format_RGB32);
    for (const char* name : { "Print_1.jpg", "Print_2.jpg", "Print_3.jpg" }) {
        const vorltest::DecodedImage image = vorltest::DecodeJPEG(Staging(name));
        ASSERT_TRUE(image.ok()) << name << ": " << image.error;
        // The sizes are asserted before PSNR runs, because it walks the written picture's size
        // over the golden one.
        ASSERT_EQ(image.width, golden.width());
        ASSERT_EQ(image.height, golden.height());
        EXPECT_GE(PSNR(image, golden), 35.0) << name;
    }
    // The first number is the copies made, and the last two are the printer type and the canvas
    // number. The three copies are recorded as one entry, not as three.
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 3, 7, 22, kCanvasNumber } }));
    // The page became the CD picture.
    EXPECT_EQ(getCDOffscreen(), page);
    // One page file: the same bytes under each name, each with the type and
    // creator of a written page.
    const Bytes first = vorltest::ReadFileBytes(Staging("Print_1.jpg"));
    for (const char* name : { "Print_2.jpg", "Print_3.jpg" }) {
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(name)), first) << name;
        EXPECT_EQ(vorltest::ReadFileBytes(Staging(std::string("._") + name)),
                  vorltest::ReadFileBytes(Staging("._Print_1.jpg")))
            << name;
    }
    // Without this check, the comparisons above would also pass if all the side files were empty.
    EXPECT_FALSE(vorltest::ReadFileBytes(Staging("._Print_1.jpg")).empty());
}

TEST_F(CDFilesTest, AForcedOrientationTurnsTheLandscapePage)
{
    // PNG keeps the pixels exactly, and the extension is set along with the type because the two
    // are separate fields.
    Item().saveFileType = 9;
    Item().extension = CStr31_AC(".png");
    struct Case {
        short force, orientation;
        bool turned;
    };
    // The page is 60 wide and 40 high. Orientation 2 is portrait, so forcing it turns the page to
    // 40 x 60; orientation 1 is landscape, which the page already has. With force 0 the
    // orientation is ignored and the page stays 60 x 40.
    for (const Case& c : { Case { 1, 2, true }, Case { 1, 1, false }, Case { 0, 2, false } }) {
        Item().forceOrientation = c.force;
        Item().orientation = c.orientation;
        Item().rotation = 2;
        HandlerPtr handler = Create(22, &fCanvas);
        ASSERT_EQ(handler->DoPrint(MakeWorld({ 60, 40, 2 }), false), 0);
        const vorltest::DecodedImage image = vorltest::DecodePNG(Staging("Print_1.png"));
        ASSERT_TRUE(image.ok()) << image.error;
        EXPECT_EQ(image.width, c.turned ? 40 : 60) << c.force << c.orientation;
        EXPECT_EQ(image.height, c.turned ? 60 : 40) << c.force << c.orientation;
        // Removed so that the next case finds number 1 free again and writes to the same name.
        fs::remove(Staging("Print_1.png"));
    }
}

TEST_F(CDFilesTest, TheFirstPageOfACDStaysItsPictureAndLaterOnesAreFreed)
{
    Item().saveFileType = 9;
    Item().extension = CStr31_AC(".png");
    GWorldPtr first = MakeWorld({ 30, 20, 1 });
    // A new handler is made for each page and is gone at the end of its turn, so the picture
    // checked below has outlived the handler that printed it. Both worlds are given away by the
    // successful DoPrint.
    for (GWorldPtr page : { first, MakeWorld({ 30, 20, 2 }) }) {
        HandlerPtr handler = Create(22, &fCanvas);
        ASSERT_EQ(handler->DoPrint(page, false), 0);
    }
    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), (std::vector<std::string> { "Print_1.png", "Print_2.png" }));
    ASSERT_EQ(getCDOffscreen(), first);
    // Looks at the pixels as well as the pointer: the kept picture must still be readable and show
    // the first page, not the second.
    EXPECT_EQ(Page(myDuplicateGWorld(getCDOffscreen())).At(1, 1), Picture({ 30, 20, 1 }).At(1, 1));
    setCDOffscreen(nullptr);
    EXPECT_EQ(getCDOffscreen(), nullptr);
}

TEST_F(CDFilesTest, AFailedWriteStopsTheCopiesAndOnlyTheFilesWrittenCount)
{
    Item().saveFileType = 9;
    Item().extension = CStr31_AC(".png");
    setPrintImageInfoDoPrintQuantity(3);
    FSSpec staging {};
    ASSERT_TRUE(getCDStagingFolder(staging)); // made before the writes are counted
    {
        // The disk refuses to flush the CD folder once it names a second page.
        HandlerPtr handler = Create(22, &fCanvas);
        vorltest::RecordingAlertPresenter alerts;
        // Folder flushes look up the folder's path through its descriptor and fail once it holds
        // more than one visible name. Print_1.png therefore passes with one name, and Print_2.png
        // fails with two. All other flushes are really carried out, and the answer is 0 or the
        // error number, as the caller expects.
        SetAtomicFileSyncForTesting([](int fd, bool isFolder) {
            if (isFolder) {
                char target[PATH_MAX] = {};
                const std::string link = "/proc/self/fd/" + std::to_string(fd);
                // readlink adds no closing zero, so the path is built from the returned length. A
                // result of 0 or less means that no path was read, and the flush then goes ahead
                // normally.
                const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
                if (n > 0 && cdtest::VisibleNames(std::string(target, std::size_t(n))).size() > 1)
                    return EIO;
            }
            return ::fsync(fd) == 0 ? 0 : errno;
        });
        // One of the three copies was written, and that is enough for the answer 0. The operator
        // is told of the failure once, because the third copy is not tried any more.
        EXPECT_EQ(handler->DoPrint(MakeWorld({ 30, 20, 1 }), false), 0);
        SetAtomicFileSyncForTesting(nullptr);
        EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kSaveFailed });
    }
    // The second page was already named in the folder when its flush failed, so it has to be taken
    // away again together with its side file.
    EXPECT_EQ(cdtest::VisibleNames(fCD->Staging()), std::vector<std::string> { "Print_1.png" });
    EXPECT_FALSE(fs::exists(Staging("._Print_2.png")));
    EXPECT_EQ(cdtest::RecordedCounts(), (std::vector<cdtest::Count> { { 1, 7, 22, kCanvasNumber } }));

    // Nothing written at all: a failure, the page stays the caller's and is
    // not the CD picture.
    setCDOffscreen(nullptr);
    // The first half left a picture and a count behind. Both are cleared so that the checks below
    // can only see what the failing print does.
    cdtest::RecordedCounts().clear();
    HandlerPtr handler = Create(22, &fCanvas);
    vorltest::RecordingAlertPresenter alerts;
    // Here the page stays with the test, because a DoPrint that wrote nothing does not take it
    // over. Reading a pixel afterwards shows that it was not freed.
    Page page(MakeWorld({ 30, 20, 1 }));
    {
        vorltest::FailingDataSync failing(1);
        EXPECT_EQ(handler->DoPrint(page.world, false), -1);
    }
    EXPECT_EQ(page.At(0, 0), Picture({ 30, 20, 1 }).At(0, 0));
    EXPECT_EQ(getCDOffscreen(), nullptr);
    EXPECT_TRUE(cdtest::RecordedCounts().empty());
}

// ---- The CD folder -----------------------------------------------------------------------

TEST_F(CDFilesTest, TheCDFolderIsOneFolderOfTheMiscellaneousFolder)
{
    struct Case {
        const char* name;
        const char* used;
    };
    // The volume name is used as the name of a single folder. A name that is empty, a dot entry or
    // contains a slash could lead to another place, so it is replaced as a whole and not repaired:
    // "a/b" becomes "Untitled CD", not "ab".
    const Case cases[] = {
        { "Smith Family", "Smith Family" },
        { "", "Untitled CD" },
        { ".", "Untitled CD" },
        { "..", "Untitled CD" },
        { "../Elsewhere", "Untitled CD" },
        { "a/b", "Untitled CD" },
    };
    for (const Case& c : cases) {
        getMyCDWritePrefs()->cdVolumeName = CStr31_AC(c.name);
        EXPECT_EQ(Str(getCDStagingFolderName()), c.used) << c.name;
        FSSpec folder {};
        // Asking for the folder also creates it, which the next line checks on the disk.
        ASSERT_TRUE(getCDStagingFolder(folder)) << c.name;
        EXPECT_TRUE(fs::is_directory(fCD->Staging(c.used))) << c.name;
    }
    // This is where "../Elsewhere" would end up if the name were simply joined to the
    // Miscellaneous folder's path.
    EXPECT_FALSE(fs::exists(fs::path(fCD->misc).parent_path() / "Elsewhere"));
}

TEST_F(CDFilesTest, OnlyAFolderInsideTheMiscellaneousFolderIsRemoved)
{
    const std::string outside = vorltest::TestRoot() + "/Keep";
    fs::create_directories(outside + "/inner");
    vorltest::WriteFileBytes(outside + "/inner/a.jpg", { 1 });
    // Two kinds of refusal: a folder elsewhere, and the Miscellaneous folder itself, which holds
    // the CD folders but is not inside itself.
    for (const std::string& path : { outside, fCD->misc }) {
        FSSpec item {};
        ASSERT_EQ(PathToFSSpec(path, &item), noErr);
        // The record is built from the folder's own directory id and an empty name, so it stands
        // for the folder and not for an item in it.
        EXPECT_EQ(deleteAllFilesInFolderCocoa(FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), {} }), paramErr)
            << path;
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
    EXPECT_TRUE(fs::exists(outside + "/inner/a.jpg"));

    FSSpec staging {};
    ASSERT_TRUE(getCDStagingFolder(staging));
    fs::create_directories(fCD->Staging() + "/sub");
    vorltest::WriteFileBytes(fCD->Staging() + "/sub/b.txt", { 2 });
    // The CD folder goes with everything in it, the subfolder included, while the Miscellaneous
    // folder around it stays.
    EXPECT_EQ(deleteAllFilesInFolderCocoa(staging), noErr);
    EXPECT_FALSE(fs::exists(fCD->Staging()));
    EXPECT_TRUE(fs::is_directory(fCD->misc));
}

TEST_F(CDFilesTest, CopyingKeepsWhatIsThereAndSaysNotEverythingWasCopied)
{
    const std::string from = vorltest::TestRoot() + "/from", to = vorltest::TestRoot() + "/to";
    fs::create_directories(from + "/folder");
    vorltest::WriteFileBytes(from + "/a.jpg", { 1, 2 });
    vorltest::WriteFileBytes(from + "/b.jpg", { 3 });
    vorltest::WriteFileBytes(from + "/folder/c.jpg", { 4 });
    fs::create_directories(to);
    // The same name as a source file but with other content, so the checks can tell a kept file
    // from an overwritten one.
    vorltest::WriteFileBytes(to + "/b.jpg", { 9 });
    // False because b.jpg was already there. The copying does not stop at it: a.jpg and the file
    // in the subfolder still arrive.
    EXPECT_FALSE(myCocoaCopyFiles(QString::fromStdString(from), QString::fromStdString(to)));
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a.jpg"), (Bytes { 1, 2 }));
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/b.jpg"), Bytes { 9 }); // kept
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/folder/c.jpg"), Bytes { 4 });

    fs::remove_all(to);
    fs::create_directories(to);
    // The same source into an empty folder gives true, so the earlier false came from the existing
    // file alone.
    EXPECT_TRUE(myCocoaCopyFiles(QString::fromStdString(from), QString::fromStdString(to)));
    // Paths that are not folders.
    EXPECT_FALSE(myCocoaCopyFiles(QString::fromStdString(from + "/a.jpg"), QString::fromStdString(to)));
    // A missing target folder is not created; the call just answers false, as it does for a source
    // that is a file or an empty path.
    EXPECT_FALSE(myCocoaCopyFiles(QString::fromStdString(from), QString::fromStdString(to + "/missing")));
    EXPECT_FALSE(myCocoaCopyFiles(QString(), QString::fromStdString(to)));
}

} // namespace
