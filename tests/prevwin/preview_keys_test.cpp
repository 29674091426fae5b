// The preview window's keys, typed into the window as the window system
// delivers them and dispatched along the target chain to the application:
// packages printed with the function keys, turning and emptying the shown
// image, the return to the main window, hiding the floating windows, the
// capture key of a started sitting, the order printed from the keypad, the
// page keys of the drag-and-drop page and paging through the images nobody
// has processed on the chroma-key page.

#include "PreviewWindowFixture.h"

#include "prevwin/KeyPageFixtures.h"
#include "print/JobTestSupport.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "layout/CKTemplateCategories.h"
#include "orders/PrintLog.h"
#include "prefs/PackageEntries.h"
#include "preview/SlideShowSwitch.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TThumbNailWindow.h"
#include "prefs/CurrentPrinter.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintStatistics.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/ProcessedPhotoMarkers.h"

#include "app/LayerConnections.h"
#include "support/CompanionPeer.h"
#include "support/JobFileReader.h"
#include "support/LocalHttpServer.h"

#include "base/CLongintList_AC.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "graphics/QDOffscreen.h"
#include "system/SysBeep.h"

#include <QApplication>
#include <QDBusConnection>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>
#include <QUrlQuery>
#include <QWidget>

#include <memory>

namespace prevwintest {
namespace {

// One number serves as printer type, as index into the printers' canvases and as the printer
// expected in the written job, so the three cannot drift apart.
constexpr short kPhotoPrinter = 3; // a printer whose canvases print through the spooler

// The application at the end of the window's chain: the menu commands it
// was sent and the keys that reached it.
class KeyApplication : public TApplication {
public:
    // Commands are only recorded, not carried out: the base class is not called, so a test can
    // check what was asked for without the program acting on it.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    void DoKeyEvent(TToolboxEvent* event) override
    {
        // The character is noted before the base class sees the event, so a key counts as having
        // reached the application whatever the base class then does with it.
        keys.push_back(event->GetCharacter());
        TApplication::DoKeyEvent(event);
    }
    std::vector<long> commands;
    std::vector<unsigned char> keys;
};

// A station whose camera grabs and whose key handling are counted.
class GrabbingStation : public StationHandler {
public:
    // Counts the call and returns 0 at once, so no camera is needed to see how often a key grabs.
    short GrabImage() override
    {
        ++grabs;
        return 0;
    }
    bool DoHandleMyKeys(TToolboxEvent* event) override
    {
        handled.push_back(event->GetCharacter());
        return false;
    }
    int grabs { 0 };
    std::vector<unsigned char> handled;
};

// A preview view with a picture of its own whose rotations are recorded.
class RecordingPreview : public TPreviewImage {
public:
    // The view takes the identifier of the ordinary preview, so code that looks it up with
    // kPreviewImageViewID finds this one instead. It gets an offscreen world of its own because no
    // image is loaded into it. A Rect lists top, left, bottom, right, which is why height stands
    // before width: 60 by 40 becomes { 0, 0, 40, 60 }, a landscape picture.
    RecordingPreview(short width, short height)
    {
        SetIdentifier(kPreviewImageViewID);
        Rect bounds { 0, 0, height, width };
        fPreviewOffscreen = myNewGWorld(&bounds);
    }
    // The picture itself is left as it is; only the command number is kept, in the order of the
    // calls.
    void Rotate(long command) override { commands.push_back(command); }
    std::vector<long> commands;
};

// What a QKeyEvent needs to describe one key. Modifiers that belong to the key itself, such as the
// keypad flag, are kept here; those held down in addition are passed to Type, which joins the two
// sets.
struct Key {
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers { Qt::NoModifier };
};

const Key kF2 { Qt::Key_F2, "" };
const Key kF5 { Qt::Key_F5, "" };
// The key code is Qt's Backspace, the key above Return that a Mac keyboard labels Delete; the
// forward-delete key has another code in Qt.
const Key kDelete { Qt::Key_Backspace, "\b" };
// The keypad flag is part of what the window receives for this key and for Enter below, so it must
// stay even when no other modifier is held.
const Key kKeypadClear { Qt::Key_Clear, "", Qt::KeypadModifier };
const Key kKeypadEnter { Qt::Key_Enter, "\r", Qt::KeypadModifier };
const Key kEscape { Qt::Key_Escape, "\x1b" };
const Key kTab { Qt::Key_Tab, "\t" };
const Key kSpace { Qt::Key_Space, " " };
const Key kHome { Qt::Key_Home, "" };
const Key kPageUp { Qt::Key_PageUp, "" };
const Key kPageDown { Qt::Key_PageDown, "" };

class PreviewKeysTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        app = std::make_unique<KeyApplication>();
        app->Start();
        tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
        // These switches change what the same keys do, so each test starts with them off and turns
        // on only the one it examines. A test that needs one sets it after this SetUp has run.
        advanced->doNewStuff = 0;
        advanced->wexoStuff = 0;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        getMyInputPrefs()->input = 2; // an input with a camera face
        // With automatic loading and rotating off, the shown image changes only through the test's
        // own calls and the typed key.
        getMyNewOneUpPrefs()->autoLoadImages = 0;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 0;
        getMyNewOneUpPrefs()->autoRotateCKTemplate = 0;
        ResetSysBeepCount();
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        ConnectLayers(); // the slide show and the statistics writers the program runs with
        window = nullptr;
        // The application goes last, because OpenForKeys puts a plain pointer to it into the
        // window's chain of handlers; nothing may follow that pointer once the object is gone.
        app.reset();
    }

    // The window open, in `mode`, the keyboard's target, its keys going on
    // to the application as in the program.
    void OpenForKeys(short mode = 1, const std::function<void()>& opened = {})
    {
        ASSERT_NE(Open(), nullptr);
        // The callback runs between opening and the change of mode. It can therefore replace what
        // opening has set up, such as the current canvas, before the page of the new mode is
        // built.
        if (opened)
            opened();
        if (window->GetMode() != mode)
            window->DoModeChange(mode, true);
        ASSERT_EQ(window->GetMode(), mode);
        // The link to the application is made only now, so commands and keys from opening the
        // window and changing its mode do not pass along it into the recorded lists.
        window->SetNextHandler(app.get());
        window->Select();
        window->BecomeTarget();
    }

    // A key pressed (or repeated) and released, delivered as the window
    // system delivers it to the window.
    void Type(const Key& k, Qt::KeyboardModifiers more = Qt::NoModifier, bool autoRepeat = false) const
    {
        // The focused widget gets the key only when it lies in the preview window's own top-level
        // widget. With no focus, or with the focus in another window, the key goes to the
        // top-level widget, so a floating window opened by a test cannot swallow it.
        QWidget* receiver = QApplication::focusWidget();
        if (!receiver || receiver->window() != window->GetSurface()->window())
            receiver = window->GetSurface()->window();
        const QString text = QString::fromUtf8(k.text);
        const Qt::KeyboardModifiers modifiers = k.modifiers | more;
        // The events are created with new because postEvent takes ownership of them and the queue
        // deletes them after delivery; objects on the stack would be freed wrongly.
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, k.key, modifiers, text, autoRepeat));
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, k.key, modifiers, text, autoRepeat));
        // Delivers the press and the release before Type returns, so a test can check results on
        // the next line. The 0 means events of every type, but only those waiting for this
        // receiver.
        QCoreApplication::sendPostedEvents(receiver, 0);
    }

    // The preview view 'cpic' of mode 1 replaced by a recording one.
    RecordingPreview* RecordingView(short width, short height)
    {
        TView* box = window->GetPreviewMainView(1)->FindSubView(MakeOSType("box "));
        if (!box)
            return nullptr;
        // The old view leaves its parent before it is freed, so the box never holds a dead
        // pointer. It must go altogether: with two views under one identifier the lookup could
        // still find the old one. On later calls the old view is the previous recording view, so a
        // pointer returned earlier is no longer valid.
        if (TView* old = box->FindSubView(kPreviewImageViewID)) {
            box->RemoveSubView(old);
            old->Free();
        }
        auto* view = new RecordingPreview(width, height);
        box->AddSubView(view);
        return view;
    }

    // Looks the view up afresh in the main view of the present mode, so the result follows a
    // change of mode. It is null when that mode has no main view or no preview image in it.
    TPreviewImage* ShownView() const
    {
        TView* main = window->GetPreviewMainView(window->GetMode());
        return main ? dynamic_cast<TPreviewImage*>(main->FindSubView(kPreviewImageViewID)) : nullptr;
    }

    std::unique_ptr<KeyApplication> app;
};

// ---- Function keys ---------------------------------------------------------------------------------

short IgnoreCount(short, short, short, short) { return 0; }

class PackageKeysTest : public PreviewKeysTest {
protected:
    void SetUp() override
    {
        PreviewKeysTest::SetUp();
        // The printer settings are global and outlive a test, so they are copied before anything
        // below changes them. The values are matched to the members of fSaved by position and must
        // stay in the order declared there.
        fSaved = { gPrinterType, getCurrentCanvas(), getCurrentCanvasNumber(), getThePrinterCanvas(kPhotoPrinter)[0],
                   *getMyPrintingPrefs(), *getMyLogFilePrefs() };
        fSpooler = std::make_unique<jobtest::SpoolerFoldersScope>();
        jobs = fSpooler->jobs;
        // The folders are created after the spooler scope is in place, so that they belong to the
        // test's own spooler location.
        ASSERT_EQ(createImageAndJobFolders(), 0);
        fTemplates = std::make_unique<jobtest::TemplatesFolderScope>();
        jobtest::WriteSheetTemplate(fTemplates->Path() + "/Sheet", 1);
        getThePrinterCanvas(kPhotoPrinter)[0] = jobtest::SheetCanvas("5x7");
        getMyLogFilePrefs()->enableLogFileCreation = 0;
        // No dialog may hold up the key, and the job must be written within the key press itself,
        // because the tests read the job folder as soon as Type returns.
        getMyPrintingPrefs()->showQuantityDialog = 0;
        getMyPrintingPrefs()->promptForPackageNumber = 0;
        getMyPrintServerPrefs()->enableBackgroundPrinting = 0;
        // Printing calls this writer, which drops the counts, so test prints are not added to the
        // statistics. The base TearDown connects the program's writers again.
        setPrintStatisticsWriters(&IgnoreCount, nullptr);
        Add("IMG_0001.jpg", SolidJPEG(64, 48, { 200, 0, 0 }));
    }
    void TearDown() override
    {
        PreviewKeysTest::TearDown();
        // The canvas contents come back before the canvas pointer, which may point at this very
        // element. All of it happens after the base TearDown, when the window is done with the
        // printer settings.
        getThePrinterCanvas(kPhotoPrinter)[0] = fSaved.first;
        gPrinterType = fSaved.printerType;
        SetCurrentCanvas(fSaved.canvas);
        setCurrentCanvasNumber(fSaved.canvasNumber);
        *getMyPrintingPrefs() = fSaved.printing;
        *getMyLogFilePrefs() = fSaved.log;
        // The folder scopes end in the reverse order of their creation, after the settings are
        // back.
        fTemplates.reset();
        fSpooler.reset();
    }

    static void UsePhotoPrinter()
    {
        gPrinterType = kPhotoPrinter;
        // Canvas numbers count from 1 and the array from 0, so number 1 belongs to element 0.
        // Printer type, number and pointer describe one choice and must be set together.
        setCurrentCanvasNumber(1);
        SetCurrentCanvas(&getThePrinterCanvas(kPhotoPrinter)[0]);
    }

    // Reads the folder at each call, so a list taken before a key and one taken after it show
    // which jobs the key wrote.
    std::vector<std::string> Jobs() const { return jobtest::Names(jobs); }

    std::string jobs;

private:
    // Here canvas is the pointer that was current, while first is a full copy of the photo
    // printer's first canvas, which SetUp overwrites in place. Restoring only the pointer would
    // leave the test's sheet canvas behind.
    struct {
        short printerType;
        tNewCanvasSizesVersion14* canvas;
        short canvasNumber;
        tNewCanvasSizesVersion14 first;
        tPrintingPrefs printing;
        tLogFilePrefs log;
    } fSaved {};
    std::unique_ptr<jobtest::SpoolerFoldersScope> fSpooler;
    std::unique_ptr<jobtest::TemplatesFolderScope> fTemplates;
};

// One key, F5, is tried with packages stored up to 3 and then up to 5, so only the existence of
// package 5 separates the message from the print. The last case stores package 5 as well, so F2 is
// refused there because of the mode and not for want of packages.
TEST_F(PackageKeysTest, AFunctionKeyPrintsItsPackageWhenItExistsAndTheWindowIsNotOnAPage)
{
    OpenForKeys(1);
    auto* shown = dynamic_cast<TPreviewImage*>(ShownView());
    ASSERT_NE(shown, nullptr);
    shown->PreviewImage(handler.GetFileList()->GetImage(1), false);
    UsePhotoPrinter();
    ASSERT_FALSE(window->GetPrintPackageMode());

    const struct {
        const char* what;
        short mode;
        short packages; // the highest package stored
        Key key;
        const char* message; // empty: none
        std::size_t jobs;
    } cases[] = {
        { "F5 with three packages", 1, 3, kF5, "Package does not exist!", 0 },
        { "F5 with five packages prints package 5", 1, 5, kF5, "", 1 },
        { "F2 in the drag-and-drop mode", 3, 5, kF2, "Printing Packages not supported in Drag & Drop mode!", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (window->GetMode() != c.mode)
            window->DoModeChange(c.mode, true);
        window->BecomeTarget();
        // Set again for each case, since a change of mode may have come in between and the print
        // must go to the canvas whose job is checked below.
        UsePhotoPrinter();
        jobtest::StorePackage(c.packages, { { kPhotoPrinter, 1, 1, {} } }, "Package " + std::to_string(c.packages));
        ASSERT_EQ(GetNumberOfPackages(), c.packages);
        // Messages, beeps and jobs pile up over the cases. Each case therefore notes the totals
        // before its key and compares only what was added.
        const std::size_t messages = alerts.Messages().size();
        const int beeps = SysBeepCount();
        const std::vector<std::string> before = Jobs();

        Type(c.key);
        const std::vector<std::string> all = alerts.Messages();
        const std::vector<std::string> shownMessages(all.begin() + long(messages), all.end());
        EXPECT_EQ(shownMessages, c.message[0] ? std::vector<std::string> { c.message } : std::vector<std::string> {});
        EXPECT_EQ(SysBeepCount() - beeps, c.message[0] ? 1 : 0);
        EXPECT_EQ(Jobs().size() - before.size(), c.jobs);
        EXPECT_FALSE(window->GetPrintPackageMode());
        if (c.jobs == 1) {
            std::string written;
            // Finds the new job as the one name that was not in the folder before the key, so the
            // check does not depend on how jobs are named or sorted.
            for (const std::string& name : Jobs())
                if (std::find(before.begin(), before.end(), name) == before.end())
                    written = name;
            const vorltest::JobFileContents job
                = vorltest::ReadJobFile(jobs + "/" + written, vorltest::JobExpectation { kPhotoPrinter, true, false });
            EXPECT_TRUE(job.ok) << job.error;
            EXPECT_EQ(job.packageName, "Package 5");
        }
    }
}

// ---- Turning, emptying, leaving ------------------------------------------------------------------

TEST_F(PreviewKeysTest, PAndLTurnTheShownImageOutsideSchoolWork)
{
    OpenForKeys(1);
    getMyInputPrefs()->rotation = 3;
    const struct {
        const char* what;
        Key key;
        bool school;
        std::vector<long> rotations;
        bool reachesApplication;
    } cases[] = {
        { "p turns a landscape picture a quarter", { Qt::Key_P, "p" }, false, { 1151 }, false },
        { "L turns it half round", { Qt::Key_L, "L", Qt::ShiftModifier }, false, { 1152 }, false },
        { "in school work p is an ordinary key", { Qt::Key_P, "p" }, true, {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new view for each case starts with an empty list of commands, so a rotation from the
        // case before cannot pass for one of this case.
        RecordingPreview* view = RecordingView(60, 40);
        ASSERT_NE(view, nullptr);
        // The preference is changed while the window is open, so the key handling has to read it
        // at the moment of the key.
        getMyInputPrefs()->enableCustomerOrderMode = c.school ? 1 : 0;
        app->keys.clear();
        Type(c.key);
        EXPECT_EQ(view->commands, c.rotations);
        EXPECT_EQ(app->keys.size(), c.reachesApplication ? 1u : 0u);
    }
}

TEST_F(PreviewKeysTest, EscapeReturnsToTheMainWindowAndTabHidesTheFloatingWindowsUntilTheNextTab)
{
    OpenForKeys(1);
    TWindow* tool = Floating("tool");
    TWindow* video = Floating("vdeo");
    TWindow* strip = Floating("tnwd");
    TWindow* closedBefore = Floating("hidn");
    // This window is hidden before the first Tab. It shows that the second Tab restores a
    // remembered set and does not simply show every floating window.
    closedBefore->Show(false, false);
    // Opening the floating windows came in between, so the preview window is made the front window
    // and the keyboard's target once more before typing.
    window->Select();
    window->BecomeTarget();

    Type(kEscape);
    EXPECT_TRUE(app->commands.empty()) << "posted, not run at once";
    app->RunPostedCommands();
    EXPECT_EQ(app->commands, std::vector<long> { 1000 });

    // Of the three windows on show only the tool window goes; the video and the thumbnail strip
    // stay through both key presses. The window uses up Tab and Escape itself, which the empty key
    // list at the end confirms.
    Type(kTab);
    EXPECT_FALSE(tool->IsShown());
    EXPECT_TRUE(video->IsShown());
    EXPECT_TRUE(strip->IsShown());
    Type(kTab);
    EXPECT_TRUE(tool->IsShown());
    EXPECT_TRUE(video->IsShown());
    EXPECT_TRUE(strip->IsShown());
    EXPECT_FALSE(closedBefore->IsShown()) << "only the windows the first Tab hid come back";
    EXPECT_TRUE(app->keys.empty());
}

// Escape pressed to close a menu of the menu bar closes the menu and leaves
// the sitting alone, also when no widget of the station holds the keyboard
// focus (the key then goes to the menu alone).
TEST_F(PreviewKeysTest, EscapeThatClosesAMenuLeavesTheSittingAlone)
{
    OpenForKeys(1);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QMenuBar* bar = ShowApplicationMenuBar();
    ASSERT_TRUE(bar && !bar->actions().isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(bar->actions().first()).center());
    ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape); // where the window system sends it
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    // Escape posts its command instead of running it at once, so the queue has to be run here.
    // Without this step the empty list below would prove nothing.
    app->RunPostedCommands();
    EXPECT_TRUE(app->commands.empty()) << "no return to the main window";
    EXPECT_TRUE(app->keys.empty());
    // The menus that were shown go while the Qt application is whole.
    LoadMenus();
}

TEST_F(PreviewKeysTest, DeleteAndKeypadClearEmptyTheShownImageOnlyWhenTheOperatorAgrees)
{
    Add("IMG_0001.jpg", SolidJPEG(64, 48, { 200, 0, 0 }));
    const struct {
        const char* what;
        short mode;
        Key key;
        short answer;
        bool asked, emptied;
        std::size_t reachesApplication; // Delete is the window's own, keypad Clear goes on
    } cases[] = {
        { "Delete, answered Empty", 1, kDelete, 1, true, true, 0 },
        { "keypad Clear, answered Empty", 1, kKeypadClear, 1, true, true, 1 },
        { "Delete, answered Cancel", 1, kDelete, 2, true, false, 0 },
        { "Delete in the drag-and-drop mode", 3, kDelete, 1, false, false, 0 },
    };
    OpenForKeys(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins in mode 1 with the image loaded anew, because an earlier case may have
        // emptied the view or left another mode behind.
        window->DoModeChange(1, true);
        TPreviewImage* shown = ShownView();
        ASSERT_NE(shown, nullptr);
        shown->PreviewImage(handler.GetFileList()->GetImage(1), false);
        ASSERT_GT(shown->GetImageToPrint(), 0);
        if (c.mode != 1)
            window->DoModeChange(c.mode, true);
        window->BecomeTarget();
        const std::size_t before = alerts.Alerts().size();
        app->keys.clear();
        // An answer is queued only where the alert is expected; otherwise it would remain in the
        // queue and could answer an alert of a later test step.
        if (c.asked)
            alerts.QueueAnswer(c.answer);

        Type(c.key);
        std::vector<short> asked;
        for (std::size_t i = before; i < alerts.Alerts().size(); ++i)
            asked.push_back(alerts.Alerts()[i].alertID);
        EXPECT_EQ(asked, c.asked ? std::vector<short> { 1043 } : std::vector<short> {});
        // The pointer belongs to the view of mode 1, so its image is examined only in the cases
        // that type the key in that mode.
        if (c.mode == 1)
            EXPECT_EQ(shown->GetImage() == nullptr, c.emptied);
        EXPECT_EQ(app->keys.size(), c.reachesApplication);
    }
}

// ---- The capture key and the order key -----------------------------------------------------------

TEST_F(PreviewKeysTest, SpaceInAStartedSittingGrabsOnceAndStillReachesTheHandlersKeys)
{
    // The station takes both roles, input and camera, before the window opens, so a grab and an
    // ordinary key are counted by the same object.
    GrabbingStation station;
    setCurrentInputHandler(&station);
    setCurrentCameraHandler(&station);
    OpenForKeys(1);
    const struct {
        const char* what;
        bool newStuff, started;
        int grabs;
    } cases[] = {
        { "started sitting with the production options", true, true, 1 },
        { "sitting not started", true, false, 0 },
        { "without the production options", false, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        getMyAdvanced2Prefs()->doNewStuff = c.newStuff;
        station.SetStartSitting(c.started);
        station.grabs = 0;
        station.handled.clear();
        Type(kSpace);
        EXPECT_EQ(station.grabs, c.grabs);
        // Holds in all three cases: a space that grabs is still offered to the handler as a key,
        // and one that does not grab is not lost.
        EXPECT_EQ(station.handled, std::vector<unsigned char> { ' ' });
    }
    station.SetStartSitting(false);
    // The station is a local object. The window is closed and both handler pointers are set back
    // to the fixture's handler before the station goes out of scope, so neither is left pointing
    // at it.
    window->Close();
    window = nullptr;
    setCurrentInputHandler(&handler);
    setCurrentCameraHandler(&handler);
}

// The school order window beside the preview window holds two prints of
// package 1 for the shown picture; the keypad's Enter prints that order for
// real, read back from the job it writes.
TEST_F(PackageKeysTest, KeypadEnterPrintsTheShownOrderOutsideASittingInCustomerOrderWork)
{
    jobtest::StorePackage(1, { { kPhotoPrinter, 1, 1, {} } }, "Package 1");
    OpenForKeys(1);
    auto* shown = dynamic_cast<TPreviewImage*>(ShownView());
    ASSERT_NE(shown, nullptr);
    shown->PreviewImage(handler.GetFileList()->GetImage(1), false);
    TWindow* school = NewTemplateWindow(kSchoolPhotographyViewResource, nullptr);
    ASSERT_NE(school, nullptr);
    extras.push_back(school);
    school->Open();
    auto* order = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolPhotographyViewID));
    ASSERT_NE(order, nullptr);
    order->Setup();
    // Field identifiers are derived from the package number: 1 gives the quantity field of the
    // package stored above. The 2 entered there is the print quantity expected in the job.
    auto* quantity = dynamic_cast<TNumberText*>(order->FindSubView(TSchoolPhotographyView::QuantityFieldID(1)));
    ASSERT_TRUE(quantity && quantity->IsShown());
    quantity->SetValue(2, true);
    // Opening the order window came last, so the preview window must become the target again or
    // the keypad key would not be typed into it.
    window->Select();
    window->BecomeTarget();

    const struct {
        const char* what;
        bool customerOrders, started;
        std::size_t jobs;
    } cases[] = {
        { "in a started sitting", true, true, 0 },
        { "without customer-order work", false, false, 0 },
        { "customer-order work outside a sitting", true, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        getMyInputPrefs()->enableCustomerOrderMode = c.customerOrders;
        handler.SetStartSitting(c.started);
        const std::size_t messages = alerts.Messages().size();
        Type(kKeypadEnter);
        EXPECT_EQ(alerts.Messages().size(), messages);
        const std::vector<std::string> written = Jobs();
        // This compares the total number of jobs, not the number added, so the case that prints
        // has to come last: the totals run 0, 0, 1.
        ASSERT_EQ(written.size(), c.jobs);
        if (c.jobs == 1) {
            const vorltest::JobFileContents job
                = vorltest::ReadJobFile(jobs + "/" + written[0], vorltest::JobExpectation { kPhotoPrinter, true, false });
            EXPECT_TRUE(job.ok) << job.error;
            EXPECT_EQ(job.packageName, "Package 1");
            EXPECT_EQ(job.printQuantity, 2);
            ASSERT_EQ(job.imagePlaces.size(), 1u);
            EXPECT_EQ(job.imagePlaces[0].fileName, "IMG_0001.jpg");
        }
    }
    handler.SetStartSitting(false);
}

// ---- The drag-and-drop page ----------------------------------------------------------------------

class PageKeysTest : public PreviewKeysTest {
protected:
    void SetUp() override
    {
        PreviewKeysTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        // Only the pointer is saved. It has to be put back in TearDown, because the test's current
        // canvas is a member of this fixture and ends with it.
        fSavedCanvas = getCurrentCanvas();
        WriteKeyTemplate(folders->templates + "/One", 1);
        // The canvas is a copy, so the template and its mode are set for this test alone and the
        // printer's own canvas keeps its values.
        canvas = getThePrinterCanvas(1)[0];
        canvas.templateInfo.templateFile = filetest::ItemSpec(folders->templates, "One");
        canvas.templateInfo.templateMode1 = 3; // every image of the sitting, page by page
        // The template has one place, so three images make three pages: image 1, image 2 and image
        // 3.
        for (int i = 1; i <= 3; ++i)
            Add(std::to_string(i) + ".jpg", SolidJPEG(60, 40, { 0, 200, 0 }));
    }
    void TearDown() override
    {
        PreviewKeysTest::TearDown();
        SetCurrentCanvas(fSavedCanvas);
        folders.reset();
    }

    void OpenOnPage()
    {
        // Opening the window sets the printer up: the page's canvas after it.
        OpenForKeys(3, [this] { SetCurrentCanvas(&canvas); });
        ASSERT_NE(window->GetDropPage(3), nullptr);
    }

    std::vector<long> PageImages() const
    {
        // The list is handed over to this function and freed on return. It counts from 1, so the
        // loop runs up to and including its size; when there is no list the result is empty. A
        // page showing the second image yields { 2 }.
        std::unique_ptr<CLongintList_AC> used = window->GetCurrentImagesUsed();
        std::vector<long> images;
        for (long i = 1; used && i <= used->GetSize(); ++i)
            images.push_back(used->At(i));
        return images;
    }

    std::unique_ptr<TemplateFoldersScope> folders;
    tNewCanvasSizesVersion14 canvas {};
    tNewCanvasSizesVersion14* fSavedCanvas { nullptr };
};

// Stands outside the test so that the switch's function, a lambda without captures, can read it.
bool gShowRunning = false;

TEST_F(PageKeysTest, PageDownTurnsThePageARepeatStaysWithThePageAndARunningShowTakesEveryKey)
{
    OpenOnPage();
    // Home fills the page with the first images.
    Type(kHome);
    // The starting point for the table. The cases build on one another: the page goes from 1 to 2,
    // a repeat takes it to 3, and with the show running it stays at 3. Changing their order
    // changes the expected pages.
    ASSERT_EQ(PageImages(), std::vector<long> { 1 });
    const struct {
        const char* what;
        bool repeat, show;
        std::vector<long> page;
        std::size_t reachesApplication;
    } cases[] = {
        { "a pressed Page Down turns the page and goes on", false, false, { 2 }, 1 },
        { "a repeated one turns it and stays with the page", true, false, { 3 }, 0 },
        { "with the slide show running the key only goes on", false, true, { 3 }, 1 },
    };
    SlideShowSwitch show;
    show.isActive = [] { return gShowRunning; };
    setSlideShowSwitch(show);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gShowRunning = c.show;
        app->keys.clear();
        Type(kPageDown, Qt::NoModifier, c.repeat);
        EXPECT_EQ(PageImages(), c.page);
        EXPECT_EQ(app->keys.size(), c.reachesApplication);
    }
    // Cleared before TearDown, so no later code finds a slide show still reported as running.
    gShowRunning = false;
}

// ---- The chroma-key page -------------------------------------------------------------------------

class UnprocessedPagingTest : public PreviewKeysTest {
protected:
    void SetUp() override
    {
        PreviewKeysTest::SetUp();
        folders = std::make_unique<TemplateFoldersScope>();
        // The category is a global, so it is saved here and put back once the window has been
        // taken down.
        fSavedCategory = myCKCategory;
        WriteKeyTemplate(folders->ck + "/Card", 1);
        getMyNewOneUpPrefs()->templateFile = TemplatePascalStr<32>("Card");
        myCKCategory = TemplatePascalStr<32>("");
        for (int i = 1; i <= 5; ++i)
            Add("IMG_000" + std::to_string(i) + ".jpg", SolidJPEG(300, 200, { 0, 200, 0 }));
    }
    void TearDown() override
    {
        PreviewKeysTest::TearDown();
        myCKCategory = fSavedCategory;
        folders.reset();
    }

    // Mode 5, the page's only node showing image `image`, the strip made.
    TDropPreviewImage* OpenNode(short image)
    {
        OpenForKeys(5);
        // The window is told how many images there are before the node gets one, since paging
        // through them is what the tests examine.
        window->SetNumberOfFiles(short(handler.GetFileList()->GetSize()));
        auto* page = dynamic_cast<TDropView*>(window->GetPreviewMainView(5)->FindSubView(kDropViewID));
        // A missing page or node gives null instead of a failed check here; the tests assert the
        // returned pointer before using it.
        auto* node = page ? dynamic_cast<TDropPreviewImage*>(page->FindSubView(kDropNodeViewID)) : nullptr;
        if (node)
            node->LoadImage(handler.GetFileList()->GetImage(image), false);
        window->BecomeTarget();
        return node;
    }

    QString PathOf(long n) const { return handler.GetFileList()->GetImage(n)->GetPosixPath(); }

    std::unique_ptr<TemplateFoldersScope> folders;
    TemplatePascalStr<32> fSavedCategory;
};

TEST_F(UnprocessedPagingTest, PageDownShowsTheNextImageNobodyHasProcessed)
{
    TDropPreviewImage* node = OpenNode(2);
    ASSERT_NE(node, nullptr);
    auto* thumbnails = dynamic_cast<TThumbNailWindow*>(window->GetThumbnailWindow());
    TN_UPThumbNailView* strip = thumbnails ? thumbnails->GetStrip() : nullptr;
    ASSERT_NE(strip, nullptr);
    // A strip one cell wide: the cell it shows is the image it jumped to.
    strip->Resize(1, strip->GetFrame().Height(), false);
    // The strip's layout figures depend on its size, so they are worked out again after the change
    // of width.
    strip->CalculateConstants();
    // Every case starts on image 2 with images 2, 3 and 5 in process. A plain Page Down skips 3
    // and shows 4. With Control the marks are dropped first, so 3 is free and is shown. With
    // Option the marks are ignored and 3 is shown although it is in process.
    const struct {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        long shown;
    } cases[] = {
        { "the image in process is passed over", Qt::NoModifier, 4 },
        { "Control releases every image in process first", Qt::MetaModifier, 3 },
        { "Option takes the very next image", Qt::AltModifier, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        node->LoadImage(handler.GetFileList()->GetImage(2), false);
        strip->JumpTo(1);
        // Removes the marks left by the case before, including the one on the image it ended with,
        // so that just the three marks set below are in place.
        for (long i = 1; i <= 5; ++i)
            unmarkFileIfInProcessButNotComposed(handler.GetFileList()->GetImage(i)->GetFile()->GetFileSpec());
        ASSERT_TRUE(markAsInProcess(PathOf(2)));
        ASSERT_TRUE(markAsInProcess(PathOf(3)));
        ASSERT_TRUE(markAsInProcess(PathOf(5)));
        const int beeps = SysBeepCount();

        Type(kPageDown, c.modifiers);
        EXPECT_EQ(node->GetImage(), handler.GetFileList()->GetImage(c.shown));
        EXPECT_TRUE(processedPhotoFile(1, PathOf(c.shown))) << "in process now";
        EXPECT_FALSE(processedPhotoFile(1, PathOf(2))) << "the image that left the page is free again";
        // Image 5 is never shown, so its mark reveals whether the others were released: it is gone
        // after Control and still there in the other two cases.
        EXPECT_EQ(processedPhotoFile(1, PathOf(5)), !(c.modifiers & Qt::MetaModifier));
        EXPECT_EQ(strip->GetFirstShown(), c.shown);
        EXPECT_EQ(SysBeepCount(), beeps);
    }
}

TEST_F(UnprocessedPagingTest, PastTheLastUnprocessedImageABeepAndThePageKeepsItsImage)
{
    TDropPreviewImage* node = OpenNode(4);
    ASSERT_NE(node, nullptr);
    // Only image 5 lies ahead of image 4, and it is now marked as processed. Images 1 to 3 are
    // left unmarked, so the test also shows that paging does not go round to the beginning.
    ASSERT_TRUE(updateProcessFile(1, PathOf(5)));
    const int beeps = SysBeepCount();
    Type(kPageDown);
    EXPECT_EQ(SysBeepCount(), beeps + 1);
    EXPECT_EQ(node->GetImage(), handler.GetFileList()->GetImage(4));
}

TEST_F(UnprocessedPagingTest, TheKioskPageUpReturnsToTheBrowser)
{
    // Both peers are on the bus before the key is typed, because a signal sent while nobody
    // listens is not delivered later.
    vorltest::CompanionPeer listener;
    vorltest::CompanionPeer browser("Vorl-Browser");
    ASSERT_TRUE(browser.OwnsName());
    TDropPreviewImage* node = OpenNode(2);
    ASSERT_NE(node, nullptr);
    // Turned on after the window and its node are open, so only the key is handled in kiosk
    // fashion.
    getMyAdvanced2Prefs()->wexoStuff = 1;
    // The program's own unique bus name separates its notifications from those other processes may
    // send during the test.
    const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
    const std::vector<std::string> messages = alerts.Messages();

    Type(kPageUp);
    // The bus delivers messages through the event loop, after Type has returned, so the test has
    // to keep the loop running until they arrive.
    ASSERT_TRUE(vorltest::PumpUntil([&] {
        for (const auto& n : listener.Notifications())
            if (n.sender == self && n.userInfo.value("errorMessage").toString() == "?f=gs.return")
                return true;
        return false;
    }));
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !browser.Received().empty(); }));
    EXPECT_EQ(browser.Received()[0].eventClass + "/" + browser.Received()[0].eventID, "misc/actv");
    EXPECT_EQ(node->GetImage(), handler.GetFileList()->GetImage(2)) << "the kiosk does not page through images";
    EXPECT_EQ(alerts.Messages(), messages);
}

TEST_F(UnprocessedPagingTest, WithTheProductionOptionsThePageKeysChangeTheCustomer)
{
    vorltest::LocalHttpServer server;
    server.Answer("/", vorltest::HttpAnswer { 200, { { "Content-Type", "text/xml" } },
                                               QByteArray("<response>nothing</response>"), 0, false });
    tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    // The address includes the port the local server is listening on, so requests stay on this
    // machine.
    advanced->ipAddress = CStr255_AC(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    advanced->computerStation = 3;
    TDropPreviewImage* node = OpenNode(2);
    ASSERT_NE(node, nullptr);
    // The window asks the service which version it speaks as it opens.
    server.ForgetRequests();
    // Turned on only after the opening requests are forgotten, so the recorded list holds what the
    // page keys ask for.
    advanced->doNewStuff = 1;
    // Gives one entry for each request in order of arrival, so comparing the whole list also rules
    // out additional requests.
    auto fuseactions = [&server] {
        std::vector<std::string> actions;
        for (const vorltest::HttpRecord& record : server.Requests())
            actions.push_back(QUrlQuery(record.query).queryItemValue("fuseaction").toStdString());
        return actions;
    };
    auto panels = [this] {
        std::vector<std::string> texts;
        for (const auto& panel : alerts.Panels())
            texts.push_back(panel.message);
        return texts;
    };

    // Outside a sitting Page Up asks for the next production job.
    Type(kPageUp);
    EXPECT_EQ(fuseactions(), std::vector<std::string> { "vorl.getproduction" });
    // Page Down finishes a started sitting only: its customer is checked first.
    const std::size_t shown = panels().size();
    Type(kPageDown);
    EXPECT_EQ(panels().size(), shown);
    handler.SetStartSitting(true);
    handler.SetCurrentStudent(CStr255_AC("???"));
    Type(kPageDown);
    ASSERT_EQ(panels().size(), shown + 1);
    EXPECT_EQ(panels().back(), "Invalid Sitting ID\nCannot have ???");
    handler.SetStartSitting(false);
    // Still only the one request made by Page Up: neither Page Down got as far as asking the
    // service for anything.
    EXPECT_EQ(fuseactions().size(), 1u);
}

} // namespace
} // namespace prevwintest
