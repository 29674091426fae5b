// The compile run after picture day: the choice dialogs, the order log of a
// folder ("Package Orders" and the JPEG copies in the dated log folder), the
// filters of the working list, the processed marks, the end-of-log window,
// yearbook marks and customer info files.

#include "orders/CompileLogFiles.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "app/EndLogFileWindow.h"
#include "app/ViewClassRegistration.h"
#include "app/Vorl2000Application.h"
#include "foundation/FileIdentity.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/WindowPathMenu.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CStr255_AC.h"
#include "files/CFSSpec_AC.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/TitleStrip.h"
#include "framework/Window.h"
#include "system/Workspace.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using imagelisttest::CurrentHandlerScope;

// The day of the fixture's fixed clock (2026, 12, 11) written month-day-year, as it ends the name
// of a log folder. The two have to change together.
constexpr const char* kDate = "12-11-2026";

// Takes every visible file; with a stop after `stopAfter` files the progress
// reports a stop (the operator pressed Escape during the folder scan).
class AnyFileHandler : public TVORLFileHandler {
public:
    // The stop is raised while a file is being accepted, and that file still returns true. With
    // `stopAfter` 2 the first file makes `accepted` 1 and passes quietly; the second makes it 2
    // and sets `fCancelled`, which the scan has to notice by itself.
    bool IsValidFile(TFile* file) override
    {
        if (!file)
            return false;
        if (stopAfter > 0 && ++accepted >= stopAfter && gProgressIndicator)
            gProgressIndicator->fCancelled = true;
        return true;
    }
    // 0 means no stop. The check in IsValidFile then ends at its first condition, so `accepted` is
    // not counted either.
    int stopAfter { 0 };
    int accepted { 0 };
};

// Names the item within its parent folder. It uses EXPECT because gtest's ASSERT macros cannot be
// used in a function that returns a value; a failed lookup is reported and the test goes on.
FSSpec ItemAt(const std::string& path)
{
    FSSpec fileSpec {};
    EXPECT_EQ(PathToFSSpec(path, &fileSpec), noErr) << path;
    return fileSpec;
}

// Names a folder by its own directory ID with an empty name, where ItemAt gives the parent's ID
// plus the name. InfoSpec needs this form, since the ID is used as the parent of the file inside.
FSSpec FolderIDForm(const std::string& path)
{
    const FSSpec item = ItemAt(path);
    return FSSpec { item.vRefNum, static_cast<SInt32>(GetFolderDirID(item)), { 0 } };
}

// The content is JPEG whatever the path's extension, so the tests can also write "1234_005.tif" or
// "README" with it.
void WriteJpeg(const std::string& path)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPEG"));
}

// The image's order: `quantity` in slot `slot` (1-50), every other slot 0.
void WriteOrder(const std::string& image, short slot, short quantity)
{
    tStudentOrderStruct order[kStudentOrderSlots];
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = tStudentOrderStruct { static_cast<SInt16>(i + 1), 0 };
    // Slots count from 1 and the array from 0: WriteOrder(image, 2, 3) sets order[1], whose slot
    // number is 2, to quantity 3.
    order[slot - 1].quantity = quantity;
    writeStudentOrderFile(ItemAt(image), order);
}

FSSpec InfoSpec(const std::string& folder, const std::string& customer)
{
    const FSSpec dir = FolderIDForm(folder);
    FSSpec fileSpec {};
    // The result is not checked because MakeInfo calls this before the file exists. FSMakeFSSpec
    // then answers fnfErr but still fills in a usable spec.
    FSMakeFSSpec(dir.vRefNum, dir.parID, CStr255_AC((customer + ".info").c_str()), &fileSpec);
    return fileSpec;
}

// The file comes into being through readCustomerInfo, which has to succeed on a missing file.
// Without a yearbook name nothing more is written, so the record stays as that call created it.
void MakeInfo(const std::string& folder, const std::string& customer, const std::string& yearbook = "")
{
    FSSpec fileSpec = InfoSpec(folder, customer);
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
    if (!yearbook.empty()) {
        // The name is a Pascal string: the length goes in byte 0 and the characters follow without
        // a terminator. "kept.jpg" is stored as 8 and then its eight characters.
        record.yearbookPhotoName[0] = static_cast<unsigned char>(yearbook.size());
        std::memcpy(record.yearbookPhotoName + 1, yearbook.data(), yearbook.size());
        ASSERT_EQ(writeCustomerInfo(fileSpec, &record), noErr);
    }
}

tCustOrder ReadInfo(const std::string& folder, const std::string& customer)
{
    FSSpec fileSpec = InfoSpec(folder, customer);
    tCustOrder record;
    // Cleared first, so that a failed read returns a record of zeros with an empty yearbook name
    // rather than stack contents that YearbookName would take a length from.
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(readCustomerInfoDoNotCreate(fileSpec, &record), noErr) << customer;
    return record;
}

std::string YearbookName(const tCustOrder& record)
{
    return std::string(reinterpret_cast<const char*>(record.yearbookPhotoName + 1), record.yearbookPhotoName[0]);
}

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Gives the image path in the form that the last column of a log line carries, taken from the file
// spec rather than from the POSIX path.
std::string MacPath(const std::string& path)
{
    CStr255_AC name;
    CFSSpec_AC(ItemAt(path)).GetPathName(name);
    return std::string(name.Bytes());
}

// Replaces package `number`. The name and the items are copied into fixed arrays without a length
// check, so callers have to keep both short.
void StorePackage(short number, const std::string& name, std::vector<tPrintPackageItem> items)
{
    tPrintPackage package {};
    package.packageName[0] = UInt8(name.size());
    std::memcpy(package.packageName + 1, name.data(), name.size());
    package.numOfItems = short(items.size());
    std::copy(items.begin(), items.end(), package.items);
    ASSERT_TRUE(writePackage(&package, number, true));
}

// Answers the windows posed modally in order: each step may set controls
// of the window before the control it names dismisses it. A window posed
// after the last step is cancelled.
class DialogScript {
public:
    struct Step {
        IDType answer;
        std::function<void(TWindow*)> before;
    };
    explicit DialogScript(std::vector<Step> steps)
        : fSteps(steps.begin(), steps.end())
    {
        // The responder keeps `this`, which is why the class cannot be copied and why its
        // destructor removes the responder. Only one script can be in force at a time.
        SetModalResponder([this](TWindow* window) {
            // Recorded before the script is consulted, so `posed` also lists windows that no step
            // was written for.
            posed.push_back(window->GetIdentifier());
            if (fSteps.empty())
                return MakeOSType("canc");
            // The step is copied and removed before `before` runs. A window posed from inside
            // `before` therefore gets the next step and not this one again.
            Step step = fSteps.front();
            fSteps.pop_front();
            if (step.before)
                step.before(window);
            return step.answer;
        });
    }
    ~DialogScript() { SetModalResponder(nullptr); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // True once each step has been used. Extra windows do not change it, since they are cancelled;
    // tests that care about those look at `posed`.
    bool Finished() const { return fSteps.empty(); }
    std::vector<IDType> posed;

private:
    std::deque<Step> fSteps;
};

// Chooses the popup item with the text in 'fldr'.
std::function<void(TWindow*)> ChooseFolderItem(const std::string& text)
{
    // The text is captured by value because the returned function runs later, when the dialog is
    // up and the caller's string may be gone.
    return [text](TWindow* window) {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("fldr")));
        ASSERT_NE(popup, nullptr);
        // Popup items count from 1, so the last one is GetNumberOfItems() itself. If no text
        // matches, the failure is recorded and the popup keeps its current item.
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC itemText;
            popup->GetItemText(item, itemText);
            if (itemText.ToUtf8() == text) {
                popup->SetCurrentItem(item, false);
                return;
            }
        }
        ADD_FAILURE() << "no folder item " << text;
    };
}

// The array reference of size 5 accepts only four characters plus the terminator, so an identifier
// of the wrong length, such as "ok" without its two blanks, does not compile.
void SetRadio(TWindow* window, const char (&id)[5])
{
    auto* radio = dynamic_cast<TRadio*>(window->FindSubView(MakeOSType(id)));
    ASSERT_NE(radio, nullptr) << id;
    radio->SetState(true, false);
}

void SetCheck(TWindow* window, const char (&id)[5], bool on)
{
    auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType(id)));
    ASSERT_NE(box, nullptr) << id;
    box->SetState(on, false);
}

class CompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        getTMyProgressIndicator()->fCancelled = false;
        // The preferences are shared by all tests in the process. They are copied before the first
        // change so that TearDown can put them back.
        fSavedDirectory = *getMySittingDirectoryPrefs();
        fSavedPreview = *getMyPreviewPrefs();
        // Uncropped images: the JPEG copies are the files' own bytes.
        getMyPreviewPrefs()->croppingMode = 1;
        getMyPreviewPrefs()->previewImageZoom = 0;
        getMyPreviewPrefs()->previewImageOffset = Point { 0, 0 };

        main = vorltest::TestRoot() + "/Main Images";
        fs::create_directories(main);
        tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
        const FSSpec item = ItemAt(main);
        // The main folder is stored twice, as a named item and as volume and directory ID, and
        // both forms have to point to the same folder.
        SetItemForm(prefs->mainImagesFolder, item);
        prefs->mainVRefNum = item.vRefNum;
        prefs->mainDirID = static_cast<SInt32>(GetFolderDirID(item));

        // Canvas 1 of printer type 9 is the 5x7 the packages print.
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(9);
        fSavedCanvas = table[0];
        CopyCanvasString(table[0].name, CStr255_AC("5x7"));
        table[0].useCanvas = 1;
        // Package 2 is what most orders here ask for. Its second item, { 9, 2, 0 }, adds no line
        // to the expected logs, so one order of "Classic" gives a single 5x7 line.
        StorePackage(2, "Classic", { tPrintPackageItem { 9, 1, 1, {} }, tPrintPackageItem { 9, 2, 0, {} } });
    }
    void TearDown() override
    {
        getThePrinterCanvas(9)[0] = fSavedCanvas;
        *getMyPreviewPrefs() = fSavedPreview;
        *getMySittingDirectoryPrefs() = fSavedDirectory;
        // A test that stops the scan leaves `fCancelled` set on the shared indicator, which would
        // stop the scans of later tests as well.
        if (gProgressIndicator)
            gProgressIndicator->fCancelled = false;
        gIsSpecialDbMode = true;
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = main + "/" + name;
        fs::create_directories(path);
        return path;
    }

    // The run over the main images folder as the compile controls start it.
    void Compile() { CompileLogFileFromFolder(ItemAt(main)); }

    // The dialogs of a log compile of the sub-folder `folder`.
    static std::vector<DialogScript::Step> LogSteps(const std::string& folder,
                                                   std::function<void(TWindow*)> options = nullptr)
    {
        // The order is that of the run: 'ok  ' in the first choice selects the log compile, then
        // comes the folder, then the options. With no `options` function the third dialog is
        // confirmed with its presets: non-processed customers only, images without orders skipped.
        return { { MakeOSType("ok  "), nullptr }, { MakeOSType("ok  "), ChooseFolderItem(folder) },
                 { MakeOSType("ok  "), std::move(options) } };
    }

    // Declared before `scope`, which refers to it. Members are destroyed in reverse order, so the
    // scope ends while the handler still exists.
    AnyFileHandler handler;
    CurrentHandlerScope scope { handler };
    vorltest::FixedClock clock { 2026, 12, 11 };
    vorltest::RecordingAlertPresenter alerts;
    std::string main;

private:
    tSittingDirectoryStruct fSavedDirectory;
    tPreviewPrefStruct fSavedPreview;
    tNewCanvasSizesVersion14 fSavedCanvas;
};

// ---- The dialogs ------------------------------------------------------------------------

TEST_F(CompileTest, FirstChoiceMapsItsButtons)
{
    struct Case {
        IDType button;
        short choice;
    };
    // Each button gets a script of its own, so `posed` starts empty and has to hold exactly one
    // 'cho1' per call.
    for (const Case& c : { Case { MakeOSType("canc"), -1 }, Case { MakeOSType("crin"), 4 }, Case { MakeOSType("mkyb"), 3 },
                           Case { MakeOSType("yrbk"), 2 }, Case { MakeOSType("ok  "), 1 } }) {
        DialogScript script({ { c.button, nullptr } });
        EXPECT_EQ(GetChoice1(), c.choice) << c.choice;
        EXPECT_EQ(script.posed, std::vector<IDType> { MakeOSType("cho1") });
    }
}

TEST_F(CompileTest, FolderChoiceListsTheSubFoldersLiterally)
{
    // In the classic Menu Manager a "(" in appended item text disables the item and is not shown.
    // This folder proves that names reach the popup unchanged and enabled.
    Folder("A(B");
    Folder("Day1");
    Folder("Log Day1 12-10-2026"); // log folders are never compiled
    std::vector<std::string> items;
    std::vector<bool> enabled;
    bool allEnabled = true, selected = false;
    const auto look = [&](TWindow* window) {
        auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("fldr")));
        ASSERT_NE(popup, nullptr);
        for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            popup->GetItemText(item, text);
            items.push_back(text.ToUtf8());
            enabled.push_back(popup->IsItemEnabled(item));
        }
        EXPECT_EQ(popup->GetCurrentItem(), 1);
        allEnabled = window->FindSubView(MakeOSType("all "))->IsViewEnabled();
        selected = dynamic_cast<TRadio*>(window->FindSubView(MakeOSType("sele")))->IsOn();
    };

    CStr255_AC name;
    {
        DialogScript script({ { MakeOSType("ok  "), look } });
        // The second argument is the answer of the first dialog. With 2, the 'yrbk' choice, "all "
        // is disabled and 'sele' is on; with 1, the log compile, "all " may be chosen, as the
        // second script does.
        EXPECT_EQ(GetChoice2(name, 2), 0);
    }
    // The prompt, the separator and two folders. The log folder is missing from the count. The
    // folders are sorted before comparing because their order in the popup is not part of this
    // test.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "Choose a Folder…");
    EXPECT_FALSE(enabled[1]); // the separator
    std::vector<std::string> folders(items.begin() + 2, items.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string> { "A(B", "Day1" }));
    EXPECT_TRUE(enabled[2] && enabled[3]);
    EXPECT_FALSE(allEnabled);
    EXPECT_TRUE(selected);
    EXPECT_EQ(name.ToUtf8(), "Choose a Folder…");

    // A log compile may take every folder; a cancel answers -1.
    {
        DialogScript script({ { MakeOSType("ok  "), [](TWindow* w) { SetRadio(w, "all "); } },
                              { MakeOSType("canc"), nullptr } });
        EXPECT_EQ(GetChoice2(name, 1), 0);
        EXPECT_EQ(name.ToUtf8(), "ALL");
        EXPECT_EQ(GetChoice2(name, 1), -1);
    }
}

TEST_F(CompileTest, OptionsAreReadOnlyWhenConfirmed)
{
    // The starting values differ from what the dialog shows: 'igno' is preset on while `skip` is
    // false. After the cancel `skip` must still be false, which proves that nothing was copied.
    bool allFiles = false, skip = false, save = true;
    bool presetSkip = false;
    {
        DialogScript script({ { MakeOSType("canc"), [&](TWindow* w) {
                                   presetSkip = dynamic_cast<TCheckBox*>(w->FindSubView(MakeOSType("igno")))->IsOn();
                                   SetRadio(w, "allf");
                               } } });
        EXPECT_EQ(GetChoice4(allFiles, skip, save), -1);
    }
    EXPECT_TRUE(presetSkip);
    EXPECT_FALSE(allFiles || skip);
    EXPECT_TRUE(save);
    {
        DialogScript script({ { MakeOSType("ok  "), [](TWindow* w) {
                                   SetRadio(w, "allf");
                                   SetCheck(w, "dont", true);
                               } } });
        // 'dont' works in reverse: checked, it turns `save` to false. `skip` becomes true from the
        // preset of 'igno', which this step leaves alone.
        EXPECT_EQ(GetChoice4(allFiles, skip, save), 0);
    }
    EXPECT_TRUE(allFiles && skip);
    EXPECT_FALSE(save);
}

// ---- The log ----------------------------------------------------------------------------

TEST_F(CompileTest, CompilesOneFolderIntoTheDatedLogAndMarksTheCustomer)
{
    const std::string day1 = Folder("Day1");
    const std::string image = day1 + "/1234_005.tif";
    WriteJpeg(image);
    WriteOrder(image, 2, 3);
    MakeInfo(day1, "1234");

    std::string shownPath;
    QStringList pathMenu;
    std::vector<QString> opened;
    SetPathPopupResponder([&pathMenu](const QStringList& entries) {
        pathMenu = entries;
        // Entry 2 of the path menu is the folder that holds the log file, so the opener should
        // receive the dated log folder.
        return 2;
    });
    SetURLOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    {
        std::vector<DialogScript::Step> steps = LogSteps("Day1");
        steps.push_back({ MakeOSType("reve"), [&shownPath](TWindow* window) {
                             CStr255_AC text;
                             auto* path = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("path")));
                             ASSERT_NE(path, nullptr);
                             path->GetText(text);
                             shownPath = text.ToUtf8();
                             // The window as the operator sees it, kept in the test's folder.
                             EXPECT_TRUE(window->GetSurface()->grab().save(
                                 QString::fromStdString(vorltest::TestRoot() + "/end-of-log.png")));
                             // 'reve' shows the path menu before the window closes.
                             std::string why;
                             EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(MakeOSType("reve")), &why)) << why;
                         } });
        DialogScript script(steps);
        Compile();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.posed.back(), MakeOSType("endl"));
    }
    SetPathPopupResponder(nullptr);
    SetURLOpener(nullptr);

    const std::string logFolder = day1 + "/Log Day1 " + kDate;
    ASSERT_TRUE(fs::exists(logFolder + "/1234_005.JPG"));
    // The copy is byte for byte the source although the name changed from .tif to .JPG, because
    // the fixture turned cropping off and the file already holds JPEG data.
    EXPECT_EQ(vorltest::ReadFileBytes(logFolder + "/1234_005.JPG"), vorltest::ReadFileBytes(image));
    // One line per printed item: customer, JPEG name, package, canvas, quantity and the source
    // path, parted by tabs and ended by a carriage return. The customer "1234" is the part of the
    // file name before the underscore, and the 3 is the ordered quantity.
    const std::string expected = "1234\t1234_005.JPG\tClassic\t5x7\t3\t" + MacPath(image) + "\r";
    EXPECT_EQ(ReadText(logFolder + "/Package Orders"), expected);
    EXPECT_EQ(ReadInfo(day1, "1234").processedFlag, 1);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_TRUE(gIsSpecialDbMode);

    // The end-of-log window named the log file, and its path menu listed
    // it first, then its folders; the log folder chosen opened.
    EXPECT_EQ(shownPath, logFolder + "/Package Orders"); // the station's own path
    ASSERT_GE(pathMenu.size(), 3);
    EXPECT_EQ(pathMenu[0], "Package Orders");
    EXPECT_EQ(pathMenu[1], QString::fromStdString(std::string("Log Day1 ") + kDate));
    EXPECT_EQ(opened, std::vector<QString> { QUrl::fromLocalFile(QString::fromStdString(logFolder)).toString() });

    // Only the customers not yet processed: there is none left today.
    {
        // The first run set `processedFlag`, so the same presets now find nothing. The three
        // dialogs are still answered, but an alert follows and the log written earlier has to stay
        // as it was.
        DialogScript script(LogSteps("Day1"));
        Compile();
        EXPECT_TRUE(script.Finished());
    }
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_NE(alerts.Messages()[0].find("There are no 'Non-Processed'-files at this time"), std::string::npos);
    EXPECT_EQ(ReadText(logFolder + "/Package Orders"), expected);
    EXPECT_TRUE(gIsSpecialDbMode);
}

TEST_F(CompileTest, LinesFollowTheJpegNamesAndTheFiltersKeepWhatIsOrdered)
{
    const std::string day = Folder("Day2");
    // Written out of order, so that the log can only come out as 002 before 010 if the lines are
    // sorted by name. 1234_030 gets no order at all and has to be skipped.
    for (const char* name : { "1234_010.JPG", "1234_002.JPG", "1234_020.jpg", "1234_030.jpg", "5678_001.jpg" })
        WriteJpeg(day + "/" + name);
    WriteOrder(day + "/1234_010.JPG", 2, 1);
    WriteOrder(day + "/1234_002.JPG", 2, 2);
    WriteOrder(day + "/1234_020.jpg", 7, 2); // no package 7: ordered, but no line
    WriteOrder(day + "/5678_001.jpg", 2, 1); // customer without info file
    MakeInfo(day, "1234");

    {
        // Only non-processed customers, skipping images without orders.
        DialogScript script(LogSteps("Day2"));
        Compile();
    }
    const std::string logFolder = day + "/Log Day2 " + kDate;
    std::vector<std::string> copies;
    // Names that begin with a dot are left out of the comparison, so only the copies and the log
    // itself count.
    for (const auto& entry : fs::directory_iterator(logFolder))
        if (entry.path().filename().string()[0] != '.')
            copies.push_back(entry.path().filename().string());
    std::sort(copies.begin(), copies.end());
    // A copy depends on the order, a line on the package: 1234_020 is copied because slot 7 has
    // quantity 2, yet it has no line. 5678_001 is dropped, having an order but no info file. The
    // extension .jpg becomes .JPG.
    EXPECT_EQ(copies, (std::vector<std::string> { "1234_002.JPG", "1234_010.JPG", "1234_020.JPG", "Package Orders" }));
    const std::string expected = "1234\t1234_002.JPG\tClassic\t5x7\t2\t" + MacPath(day + "/1234_002.JPG") + "\r"
                                 + "1234\t1234_010.JPG\tClassic\t5x7\t1\t" + MacPath(day + "/1234_010.JPG") + "\r";
    EXPECT_EQ(ReadText(logFolder + "/Package Orders"), expected);
}

TEST_F(CompileTest, LogFolderNamesKeepTheWholeDate)
{
    struct Case {
        const char* folder;
        const char* name;
    };
    // Only the folder part is shortened, to keep the name within 31 characters. "Log ", the blank
    // and the ten characters of the date take 15, which leaves 16: the 25 letters are cut after P,
    // and a name of 16 fits whole.
    const Case cases[] = {
        { "Day1", "Log Day1 12-11-2026" },
        { "", "Log  12-11-2026" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXY", "Log ABCDEFGHIJKLMNOP 12-11-2026" }, // 25 characters
        { "ABCDEFGHIJKLMNOP", "Log ABCDEFGHIJKLMNOP 12-11-2026" },          // exactly 31
    };
    for (const Case& c : cases) {
        const CStr255_AC name = LogFolderName(CStr255_AC(c.folder), CStr255_AC(kDate));
        EXPECT_EQ(std::string(name.Bytes()), c.name) << c.folder;
        EXPECT_LE(name.Length(), 31);
    }
}

TEST_F(CompileTest, ChosenFolderLogsUnderAnEmptyNameAndTabsBecomeBlanks)
{
    // A tab inside the package name would add a column to the log line, so "A<tab>B" has to appear
    // there as "A B".
    StorePackage(2, "A\tB", { tPrintPackageItem { 9, 1, 1, {} } });
    const std::string chosen = vorltest::TestRoot() + "/Elsewhere";
    fs::create_directories(chosen);
    WriteJpeg(chosen + "/77_01.jpg");
    WriteOrder(chosen + "/77_01.jpg", 2, 1);
    MakeInfo(chosen, "77");

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(chosen);
    {
        DialogScript script({ { MakeOSType("ok  "), nullptr },
                              { MakeOSType("ok  "), ChooseFolderItem("Choose a Folder…") },
                              { MakeOSType("ok  "), [](TWindow* w) { SetRadio(w, "allf"); } },
                              { MakeOSType("done"), nullptr } });
        Compile();
        EXPECT_TRUE(script.Finished());
    }
    ASSERT_EQ(dialogs.Records().size(), 1u);
    // The two blanks are intended: a folder picked in the file dialog is logged under an empty
    // name, so "Log " is followed directly by the blank before the date.
    const std::string logFolder = chosen + "/Log  " + kDate;
    // Only the name of the copy gets the upper-case .JPG; the path column keeps the source's own
    // spelling.
    EXPECT_EQ(ReadText(logFolder + "/Package Orders"),
              "77\t77_01.JPG\tA B\t5x7\t1\t" + MacPath(chosen + "/77_01.jpg") + "\r");
}

TEST_F(CompileTest, StoppedScanAndCancelledFolderChoiceLeaveNothing)
{
    const std::string day = Folder("Day3");
    for (const char* name : { "1_01.jpg", "1_02.jpg", "1_03.jpg", "1_04.jpg" }) {
        WriteJpeg(day + "/" + name);
        WriteOrder(day + "/" + name, 2, 1);
    }
    MakeInfo(day, "1");
    // The stop falls on the second of four files, so the scan ends with some files already
    // accepted. Neither the list, nor a log folder, nor a processed mark may remain from them.
    handler.stopAfter = 2;
    {
        DialogScript script(LogSteps("Day3"));
        Compile();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
    EXPECT_FALSE(fs::exists(day + "/Log Day3 " + kDate));
    EXPECT_EQ(ReadInfo(day, "1").processedFlag, 0);
    EXPECT_TRUE(gIsSpecialDbMode);

    // The database mode is off while the folder dialog is up, and on again
    // after its cancel.
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerCancel();
    // Starts as true so that the later false can only come from the callback, which reads the mode
    // while the dialog is open.
    bool modeWhileShown = true;
    dialogs.WhileShown([&modeWhileShown](QDialog*) { modeWhileShown = gIsSpecialDbMode; });
    {
        DialogScript script({ { MakeOSType("ok  "), nullptr },
                              { MakeOSType("ok  "), ChooseFolderItem("Choose a Folder…") } });
        Compile();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.posed.size(), 2u); // no options dialog after the cancel
    }
    EXPECT_EQ(dialogs.Records().size(), 1u);
    EXPECT_FALSE(modeWhileShown);
    EXPECT_TRUE(gIsSpecialDbMode);
}

// ---- Yearbook marks and customer info files -----------------------------------------------

TEST_F(CompileTest, MarksEachCustomersLastImageAsTheYearbookPhoto)
{
    const std::string day = Folder("Marks");
    // S1_03 is the last by name though not the last customer written. S12 begins with the same
    // characters as S1, so a comparison by prefix alone would give S1 the wrong photo.
    for (const char* name : { "S1_02.jpg", "S1_01.jpg", "S1_03.jpg", "S12_01.jpg" })
        WriteJpeg(day + "/" + name);
    MakeInfo(day, "S1");
    MakeInfo(day, "S12");
    MakeInfo(day, "S99", "kept.jpg");
    // S99 has an info file but no image in the folder. Its bytes are kept to show that the run
    // leaves such a customer's existing mark alone.
    const std::vector<unsigned char> without = vorltest::ReadFileBytes(day + "/S99.info");

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(day);
    {
        DialogScript script({ { MakeOSType("mkyb"), nullptr } });
        Compile();
    }
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose the folder whose images are to be marked.");
    EXPECT_EQ(YearbookName(ReadInfo(day, "S1")), "S1_03.jpg");
    EXPECT_EQ(YearbookName(ReadInfo(day, "S12")), "S12_01.jpg");
    EXPECT_EQ(vorltest::ReadFileBytes(day + "/S99.info"), without);
}

TEST_F(CompileTest, CreatesTheMissingCustomerInfoFiles)
{
    TVorl2000Application application;
    const std::string day = Folder("Info");
    // Three ways to a customer name: the part before the underscore (S12345), the name without its
    // extension (portrait), and the whole name when it has neither (README).
    for (const char* name : { "S12345_01.jpg", "portrait.jpg", "README" })
        WriteJpeg(day + "/" + name);
    MakeInfo(day, "portrait", "mine.jpg");
    const std::vector<unsigned char> existing = vorltest::ReadFileBytes(day + "/portrait.info");
    {
        // This responder lives only for the cancelled run. The second run below gets a new one,
        // whose records start again from zero.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerCancel();
        DialogScript script({ { MakeOSType("crin"), nullptr } });
        Compile();
        EXPECT_EQ(dialogs.Records().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(day + "/S12345.info"));
    EXPECT_FALSE(fs::exists(day + "/README.info"));

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(day);
    {
        DialogScript script({ { MakeOSType("crin"), nullptr } });
        Compile();
    }
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].title, QStringLiteral("Choose a folder or file(s)…"));
    EXPECT_TRUE(fs::exists(day + "/S12345.info"));
    EXPECT_TRUE(fs::exists(day + "/README.info"));
    // A created file holds one complete record, not an empty placeholder.
    EXPECT_EQ(fs::file_size(day + "/S12345.info"), sizeof(tCustOrder));
    // The info file that already existed, with its yearbook name "mine.jpg", must not be replaced
    // by a fresh record.
    EXPECT_EQ(vorltest::ReadFileBytes(day + "/portrait.info"), existing);
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
}

} // namespace
