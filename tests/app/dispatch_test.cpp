// The started application driven as the operator and the companions drive
// it: barcode-application events over the session bus, quitting from the
// menu and by Apple event (with the closing steps in order), idle polling,
// menus installed by windows, enabled items, the About box.

#include "app/AboutBox.h"
#include "foundation/CurrentInputHandler.h"
#include "app/Quitting.h"
#include "app/Vorl2000Application.h"
#include "foundation/WindowMenus.h"
#include "editor/TDesignWindow.h"
#include "layout/LayoutCommands.h"
#include "layout/TBackColorObject.h"
#include "layout/TLayoutView.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/InputPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "print/queue/PrintQueue.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "foundation/AppFolders.h"
#include "imaging/CacheFiles.h"
#include "prefs/PreferenceStore.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/Ticks.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "files/Files.h"
#include "framework/Behavior.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "framework/EventPump.h"
#include "framework/QtAlertPresenter.h"
#include "system/SessionSignals.h"
#include "system/UserDefaults.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"
#include "system/Workspace.h"
#include "base/MacException_AC.h"

#include "print/JobTestSupport.h"
#include "support/CompanionPeer.h"
#include "support/JobFileReader.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <csignal>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;
using vorltest::CompanionPeer;

namespace {

// Returns the texts of one kind of alert, in the order raised, with the first two parameters
// joined. The default 1001 is the plain message; the tests pass 1000 for the question asked on
// quitting.
std::vector<std::string> AlertTexts(const vorltest::RecordingAlertPresenter& alerts, short id = 1001)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        if (call.alertID == id)
            texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

// The menu item that carries `command` in the menus of the resources.
bool ChooseCommand(CommandNumber command)
{
    // Searches the menus now in the bar, so menus installed by a front window count and those it
    // replaced do not. Items are numbered from one.
    for (short menuID : GetMenuBarIDs()) {
        MenuRef menu = GetMenuHandle(menuID);
        for (short item = 1; item <= CountMenuItems(menu); ++item)
            if (GetMenuItemCommand(menu, item) == command)
                return ChooseMenuItem(menuID, item);
    }
    // Returning false as well as recording the failure lets a caller's ASSERT_TRUE end the test
    // here.
    ADD_FAILURE() << "no menu item carries " << command;
    return false;
}

// The spec has an empty name, so it resolves to the folder itself. It reads a global of the
// application, so it is called once that has started.
std::string MiscellaneousFolderPath()
{
    std::string path;
    FSSpecToPath(FSSpec { gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID, {} }, path);
    return path;
}

class RecordingView : public TView {
public:
    std::vector<CommandNumber> commands;
    // Records the command and does not pass it on, so a quit sent to this view has no further
    // effect.
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
};

// Gives each test a freshly started application with recorded alerts. Windows opened through
// OpenWindow belong to the fixture and are deleted at the end.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        // Both flags are globals and keep the value of an earlier test in the same process unless
        // reset.
        gAbortOperation = false;
        gBarcodeAppDone = 0;
    }
    void TearDown() override
    {
        // The windows go before the application. A test that closes one itself must first take it
        // off this list, or it would be deleted twice.
        for (TWindow* window : fExtraWindows)
            delete window;
        vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
        ClearInjectedModifiers();
        SetURLOpener(nullptr);
    }

    // The array type accepts exactly four characters and the closing zero, so an identifier of the
    // wrong length does not compile.
    TWindow* OpenWindow(const char (&id)[5])
    {
        auto* window = new TWindow;
        window->SetIdentifier(MakeOSType(id));
        window->SetFrame(CLongRect_AC(10, 10, 200, 200), false);
        window->Open();
        fExtraWindows.push_back(window);
        return window;
    }

    // The template `name` of the templates folder opened from the Finder.
    void OpenTemplateFromFinder(const char* name)
    {
        FSSpec file { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} };
        // A Pascal string: the length byte comes first and no zero follows. "Finder" is stored as
        // 6 and then its six letters.
        file.name[0] = static_cast<unsigned char>(std::strlen(name));
        std::memcpy(file.name + 1, name, file.name[0]);
        CList_AC files;
        // The list holds the address of this local object, which is enough because OpenOld has
        // returned before either goes away.
        TFile template_(MakeOSType("tmpl"), MakeOSType("ZARe"));
        template_.Specify(file);
        files.InsertLast(&template_);
        try {
            fApp->OpenOld(cOpen, &files);
        } catch (const CMacException_AC& e) {
            // Error 0 is an exception that ends the operation without a message of its own. Any
            // other code is a failure.
            EXPECT_EQ(e.GetError(), 0);
        }
    }

    // A visible file and a sub-folder with a file in the miscellaneous folder.
    void FillMiscellaneousFolder()
    {
        const std::string folder = MiscellaneousFolderPath();
        std::ofstream(folder + "/scratch.tmp") << "x";
        fs::create_directory(folder + "/kept");
        std::ofstream(folder + "/kept/inner.tmp") << "y";
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::vector<TWindow*> fExtraWindows;
};

TEST_F(Dispatch, BarcodeApplicationEventsFromItsOwnerOnly)
{
    CompanionPeer barcode("Vorl-Barcode");
    // This peer claims no bus name, so the application cannot take it for the barcode application.
    CompanionPeer stranger;
    ASSERT_TRUE(barcode.OwnsName());

    // The error code has three effects, checked in turn: the alert, the abort flag, and a quit
    // event sent back to the sender.
    ASSERT_TRUE(barcode.Send("barc", "barc", "err0").ok);
    const std::vector<std::string> shown = AlertTexts(fAlerts);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Unable to Find Your Physical Barcode Device???", 0), 0u) << shown[0];
    EXPECT_TRUE(gAbortOperation);
    // The quit event travels over the bus, so events are processed until it arrives.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !barcode.Received().empty(); }));
    EXPECT_EQ(barcode.Received()[0].eventClass, "ZARe");
    EXPECT_EQ(barcode.Received()[0].eventID, "quit");

    // Cleared so that the refused event can be shown to leave the flag alone.
    gAbortOperation = false;
    const vorltest::AppleEventAnswer refused = stranger.Send("barc", "barc", "err0");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(AlertTexts(fAlerts).size(), 1u);
    EXPECT_FALSE(gAbortOperation);

    ASSERT_TRUE(barcode.Send("barc", "barc", "zzzz").ok);
    ASSERT_EQ(AlertTexts(fAlerts).size(), 2u);
    // A code the application does not know is shown to the operator as it came.
    EXPECT_EQ(AlertTexts(fAlerts)[1], "zzzz");

    ASSERT_TRUE(barcode.Send("barc", "barc", "ok01").ok);
    EXPECT_TRUE(gBarcodeAppDone);
    ASSERT_TRUE(barcode.Send("barc", "barc", "qend").ok);
    // Neither "ok01" nor "qend" raises an alert, so the count stays at 2.
    EXPECT_EQ(AlertTexts(fAlerts).size(), 2u);
    EXPECT_TRUE(gAbortOperation);
}

TEST_F(Dispatch, QuitAsksAndClosesInOrder)
{
    // Connected before the quit, because a notification reaches just those already listening.
    CompanionPeer listener;
    FillMiscellaneousFolder();
    const std::string folder = MiscellaneousFolderPath();
    ASSERT_NE(getCurrentInputHandler(), nullptr);
    getMyInputPrefs()->rotation = 3; // only in memory until saved

    // The answer is queued first: the question is raised and answered while the menu command runs.
    fAlerts.QueueAnswer(1); // keeps running
    ASSERT_TRUE(ChooseCommand(cQuit));
    ASSERT_EQ(fAlerts.Alerts().size(), 1u);
    EXPECT_EQ(fAlerts.Alerts()[0].alertID, 1000);
    // Answer 1 leaves everything in place: the scratch file and the input handler are still there
    // for the second attempt.
    EXPECT_TRUE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_NE(getCurrentInputHandler(), nullptr);

    fAlerts.QueueAnswer(2);
    ASSERT_TRUE(ChooseCommand(cQuit));
    EXPECT_FALSE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_TRUE(fs::exists(folder + "/kept/inner.tmp")); // sub-folders are kept
    EXPECT_EQ(getCurrentInputHandler(), nullptr);
    // The centre is gone by now, yet the notification below was sent, so sending it comes before
    // the centre is taken down.
    EXPECT_EQ(gVorlNotificationCenter, nullptr);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !listener.NotificationsOfThisProcess().empty(); }));
    const vorltest::ReceivedNotification note = listener.NotificationsOfThisProcess().back();
    EXPECT_EQ(note.name, "myNotification");
    EXPECT_EQ(note.object, "test");
    EXPECT_EQ(note.userInfo.value("notificationMessage").toString(), "quit");
    EXPECT_EQ(note.userInfo.value("senderApp").toString(), "Vorl-X Quintelo HX.app");
    // Overwritten in memory first, so that a 3 after reading can have come from the stored
    // preferences alone.
    getMyInputPrefs()->rotation = 0;
    ReadPreferences();
    EXPECT_EQ(getMyInputPrefs()->rotation, 3); // saved on the way out
}

TEST_F(Dispatch, QuitFromOtherWindows)
{
    FillMiscellaneousFolder();
    const std::string folder = MiscellaneousFolderPath();
    // With such a dialog in front the quit is refused with a message, and the quit question (alert
    // 1000) is not asked.
    TWindow* dialog = OpenWindow("mych");
    ASSERT_TRUE(ChooseCommand(cQuit));
    ASSERT_EQ(AlertTexts(fAlerts).size(), 1u);
    EXPECT_EQ(AlertTexts(fAlerts)[0], "Please click 'OK' or 'Cancel' and then choose Quit…");
    EXPECT_TRUE(AlertTexts(fAlerts, 1000).empty());
    // Hides the dialog so that it no longer stands in the way of the next quit.
    dialog->Show(false, false);

    // With the template editor in front, the quit goes to its layout view, which is found by the
    // identifier "layo".
    TWindow* editor = OpenWindow("tmpd");
    auto* layout = new RecordingView;
    layout->SetIdentifier(MakeOSType("layo"));
    editor->AddSubView(layout);
    ASSERT_TRUE(ChooseCommand(cQuit));
    EXPECT_TRUE(layout->commands.empty()); // on the next pass of the loop
    // The command was posted, not run, so the view receives it in this pass.
    fApp->RunPostedCommands();
    EXPECT_EQ(layout->commands, std::vector<CommandNumber> { cQuit });
    // The scratch file is still there: handing the quit to the editor starts none of the closing
    // steps.
    EXPECT_TRUE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_TRUE(AlertTexts(fAlerts, 1000).empty());
}

TEST_F(Dispatch, AppleEventQuit)
{
    FillMiscellaneousFolder();
    const std::string folder = MiscellaneousFolderPath();
    CompanionPeer till("TillwoX");
    // While this window is in front the event is answered as handled, but the application keeps
    // running and says nothing.
    TWindow* prefs = OpenWindow("prfW");
    const vorltest::AppleEventAnswer first = till.Send("FB3a", "aevt", "quit");
    ASSERT_TRUE(first.ok) << first.errorName.toStdString();
    EXPECT_TRUE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_TRUE(fAlerts.Alerts().empty());
    // Cleared before the close so that TearDown does not delete a window that has already been
    // freed.
    fExtraWindows.clear();
    prefs->Close(); // closing frees it
    // With the main window in front again, the same event now goes through.
    fApp->fMainWindow->Select();

    ASSERT_TRUE(till.Send("FB3a", "aevt", "quit").ok);
    EXPECT_TRUE(AlertTexts(fAlerts, 1000).empty()); // forced: no question
    EXPECT_FALSE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_EQ(getCurrentInputHandler(), nullptr);
}

TEST_F(Dispatch, IdlePollingAndEnabledItems)
{
    auto* behavior = new TBehavior;
    behavior->SetIdleFreq(10);
    fApp->AddBehavior(behavior);
    fApp->HandleMenuCommand(1186);
    // The largest positive 32-bit value, which in practice switches idle calls off.
    EXPECT_EQ(behavior->GetIdleFreq(), 0x7FFFFFFFu);
    fApp->HandleMenuCommand(1218);
    // The second command sets a fixed frequency of 30; the 10 set above is not brought back.
    EXPECT_EQ(behavior->GetIdleFreq(), 30u);

    SetupTheMenus();
    EXPECT_FALSE(IsCommandEnabled(1731));
    // The modifier is read when the menus are set up, so each change of the key needs another
    // SetupTheMenus before the check.
    InjectModifiers(optionKey);
    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(1731));
    ClearInjectedModifiers();
    SetupTheMenus();
    EXPECT_FALSE(IsCommandEnabled(1731));
    // Rows whose subsystem is not built stay disabled.
    for (CommandNumber command : { 1202L, 1203L })
        EXPECT_FALSE(IsCommandEnabled(command)) << command;
    // The print queue is always at hand; without a preview window the
    // commands that need one are not.
    EXPECT_TRUE(IsCommandEnabled(1173));
    EXPECT_FALSE(IsCommandEnabled(1174));
    EXPECT_FALSE(IsCommandEnabled(1178));
    EXPECT_EQ(gPrintQueueWindow, nullptr);
    fApp->HandleMenuCommand(1173);
    ASSERT_NE(gPrintQueueWindow, nullptr);
    EXPECT_TRUE(gPrintQueueWindow->IsShown());
    // This window was not opened through OpenWindow, so TearDown does not delete it.
    delete gPrintQueueWindow;
}

TEST_F(Dispatch, WindowMenusLeaveTheBarAsItWas)
{
    const std::vector<short> before = GetMenuBarIDs();
    ASSERT_EQ(before, (std::vector<short> { 1, 2, 3 }));
    InstallNewFileMenu();
    // The File menu is exchanged in its place: 12 stands where 2 stood, between 1 and 3.
    EXPECT_EQ(GetMenuBarIDs(), (std::vector<short> { 1, 12, 3 }));
    UnInstallNewFileMenu();
    EXPECT_EQ(GetMenuBarIDs(), before);
    UnInstallNewMenu(16); // not in the bar: nothing
    EXPECT_EQ(GetMenuBarIDs(), before);
    // A menu with no resource behind it is reported by an exception.
    EXPECT_THROW(InstallNewMenu(9999), CMacException_AC);
}

// Counts how often the idle work asks for new files. Reporting none keeps anything further from
// being set off.
class CountingHandler : public TVORLFileHandler {
public:
    int polls { 0 };
    bool Check4NewFiles() override
    {
        ++polls;
        return false;
    }
};

TEST_F(Dispatch, IdleWorkPollsTheSittingOnlyBehindTheMainWindow)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_NE(handler, nullptr);
    // Both handlers are marked as in a sitting, so what decides in the checks below is the main
    // window, the idle phase and the nesting flag.
    handler->SetStartSitting(true);
    setCheckForNewFiles(true);
    auto* counting = new CountingHandler;
    counting->SetStartSitting(true);
    setCurrentInputHandler(counting);

    EXPECT_FALSE(fApp->DoIdle(idleContinue));
    EXPECT_EQ(counting->polls, 0); // the main window is shown
    // Show with false hides the window, which is the condition for polling.
    fApp->fMainWindow->Show(false, false);
    EXPECT_FALSE(fApp->DoIdle(idleBegin));
    EXPECT_EQ(counting->polls, 0); // only in the continuing phase
    // Set by hand to imitate an idle pass that begins while another is still running.
    fApp->fInIdle = true;
    fApp->DoIdle(idleContinue);
    EXPECT_EQ(counting->polls, 0); // nested: returns at once
    fApp->fInIdle = false;
    fApp->DoIdle(idleContinue);
    EXPECT_EQ(counting->polls, 1);
    // The application's own handler is put back before the counting one is deleted, so the current
    // pointer does not dangle.
    setCurrentInputHandler(handler);
    delete counting;
}

// Accepts any file that is not null, so the tiny picture of the next test enters the list whatever
// it contains.
class QueueSitting : public TVORLFileHandler {
public:
    bool IsValidFile(TFile* file) override { return file != nullptr; }
};

// The queue prints for real into spooler folders of the test: the job it
// hands over is read back with its picture.
TEST_F(Dispatch, IdleWorkPrintsTheQueueOnlyBehindTheMainWindow)
{
    TVORLFileHandler* saved = getCurrentInputHandler();
    // Lives on the stack, so the saved handler must be current again before the test returns.
    QueueSitting sitting;
    const std::string folder = vorltest::TestRoot() + "/QueueIdle";
    std::filesystem::create_directories(folder);
    // Just the start and end markers of a JPEG, with no picture between them.
    std::ofstream(folder + "/IMG_0001.jpg", std::ios::binary) << "\xFF\xD8\xFF\xD9";
    FSSpec file {};
    ASSERT_EQ(PathToFSSpec(folder + "/IMG_0001.jpg", &file), noErr);
    sitting.AddFileToList(file);
    ASSERT_EQ(sitting.GetNumberOfFiles(), 1);
    setCurrentInputHandler(&sitting);
    jobtest::SpoolerFoldersScope spooler;
    ASSERT_EQ(createImageAndJobFolders(), 0);
    jobtest::TemplatesFolderScope templates;
    jobtest::WriteSheetTemplate(templates.Path() + "/Sheet", 1);
    const tPrintingPrefs savedPrinting = *getMyPrintingPrefs();
    getMyPrintingPrefs()->showQuantityDialog = 0;
    const short savedType = getMyPrinterType();
    setMyPrinterType(9);
    tNewCanvasSizesVersion14* savedCanvas = getCurrentCanvas();
    // A local canvas whose address is made current, so the saved pointer goes back before the end
    // of the test.
    tNewCanvasSizesVersion14 canvas = jobtest::SheetCanvas("5x7");
    SetCurrentCanvas(&canvas);

    TPrintQueueWindow* queue = GetOrMakePrintQueueWindow();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(queue->AddItem(1));
    queue->StartQueue();
    // The queue is already started here, so nothing but the visible main window holds the job
    // back.
    fApp->DoIdle(idleContinue);
    EXPECT_TRUE(jobtest::Names(spooler.jobs).empty()); // the main window is shown
    EXPECT_EQ(queue->GetJobCount(), 1);
    fApp->fMainWindow->Show(false, false);
    fApp->DoIdle(idleContinue);
    const std::vector<std::string> written = jobtest::Names(spooler.jobs);
    ASSERT_EQ(written.size(), 1u);
    // The job file is read back to prove that the canvas and the picture in it are the ones
    // queued.
    const vorltest::JobFileContents job
        = vorltest::ReadJobFile(spooler.jobs + "/" + written[0], vorltest::JobExpectation { 9, false, false });
    EXPECT_TRUE(job.ok) << job.error;
    EXPECT_EQ(job.canvasName, "5x7");
    ASSERT_EQ(job.imagePlaces.size(), 1u);
    EXPECT_EQ(job.imagePlaces[0].fileName, "IMG_0001.jpg");
    EXPECT_EQ(queue->GetJobCount(), 0);
    EXPECT_TRUE(fAlerts.Messages().empty());

    // Deleted while the spooler folders, the templates and the local canvas still exist; the saved
    // settings go back after that.
    delete queue;
    *getMyPrintingPrefs() = savedPrinting;
    SetCurrentCanvas(savedCanvas);
    setMyPrinterType(savedType);
    setCurrentInputHandler(saved);
    sitting.ClearFileList(); // the handler leaves its image objects to its owner
}

TEST_F(Dispatch, AboutBoxFromTheMainWindowAndItsMails)
{
    std::vector<QString> opened;
    // Catches the mail address instead of opening a mail program. Returning true tells the caller
    // that it was opened.
    SetURLOpener([&](const QString& url) {
        opened.push_back(url);
        return true;
    });
    TView* button = fApp->fMainWindow->FindSubView(MakeOSType("bout"));
    ASSERT_NE(button, nullptr);
    fApp->fMainWindow->DoEvent(mButtonHit, button, nullptr);
    NewAboutBoxController* about = NewAboutBoxController::controller();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->window()->IsShown());
    EXPECT_EQ(about->window()->GetTitle().ToUtf8(), "About VORL-X (14.0)");

    // A form of our own, with texts that must be escaped.
    const std::string resources = vorltest::TestRoot() + "/Resources";
    fs::create_directories(resources + "/views");
    for (const auto& entry : fs::directory_iterator(vorltest::SourceResourcesPath()))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), resources + "/" + entry.path().filename().string());
    fs::copy_file(vorltest::SourceResourcesPath() + "/views/1016.json", resources + "/views/1016.json");
    // Both mails use the same form, so their bodies differ just in the hardware part that support
    // gets.
    PlistValue form = PlistValue::Dictionary();
    for (const char* purpose : { "ForSales", "ForSupport" }) {
        PlistValue d = PlistValue::Dictionary();
        d.insert("To", PlistValue("desk@vorl.example"));
        d.insert("SubjectFormat", PlistValue("Help & more (%@)"));
        // Nothing separates the two placeholders, which is why "14.0" and "Info line" touch in the
        // expected body.
        d.insert("BodyFormat", PlistValue("%@%@"));
        d.insert("Info", PlistValue("Info line"));
        form.insert(purpose, d);
    }
    ASSERT_TRUE(form.WriteFile(resources + "/registerEmailForm.plist"));
    // This copy holds only the views the mail needs: the tests after this
    // one read the whole resources again.
    struct RestoreResources {
        // Filled when the object is made, before the path is replaced below. The destructor puts
        // it back even when an ASSERT ends the test early.
        std::string path = GetBundleResourcesPath();
        ~RestoreResources() { SetBundleResourcesPath(path); }
    } restore;
    SetBundleResourcesPath(resources);
    // The serial number and model name are read below this folder, so the expected texts do not
    // depend on the machine.
    SetSystemInformationRoot(vorltest::TestRoot() + "/sysinfo");
    fs::create_directories(vorltest::TestRoot() + "/sysinfo/sys/class/dmi/id");
    std::ofstream(vorltest::TestRoot() + "/sysinfo/sys/class/dmi/id/product_serial") << "SN-42\n";
    std::ofstream(vorltest::TestRoot() + "/sysinfo/sys/class/dmi/id/product_name") << "Studio PC\n";

    // Counted before and after the mails to show that composing them leaves no file behind in the
    // test root.
    const auto filesBefore = std::distance(fs::directory_iterator(vorltest::TestRoot()), fs::directory_iterator());
    about->handleEmailSalesButton();
    about->handleEmailSupportButton();
    SetSystemInformationRoot("");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(vorltest::TestRoot()), fs::directory_iterator()), filesBefore);

    const QUrl sales(opened[0]);
    // Takes what follows the first "&body=" and then decodes it. Decoding first would turn the
    // escaped "&" of the texts back into separators.
    const QString salesBody = QUrl::fromPercentEncoding(opened[0].section("&body=", 1).toLatin1());
    EXPECT_EQ(sales.scheme(), "mailto");
    EXPECT_FALSE(opened[0].contains(' '));
    EXPECT_FALSE(opened[0].contains('\n'));
    // The one "&" left is the separator between subject and body.
    EXPECT_EQ(opened[0].count('&'), 1); // the subject's "&" is escaped
    EXPECT_EQ(salesBody.toStdString(), "Help & more (SN-42)\nProduct Name: VORL-X\nVersion: 14.0Info line");
    EXPECT_FALSE(salesBody.contains("Hardware"));

    const QString supportBody = QUrl::fromPercentEncoding(opened[1].section("&body=", 1).toLatin1());
    ASSERT_TRUE(supportBody.startsWith("Help & more (SN-42)\nProduct Name: VORL-X\nVersion: 14.0Info line\nHardware Overview:"))
        << supportBody.toStdString();
    EXPECT_TRUE(supportBody.contains("Model Name: Studio PC"));
    // Counts the lines after the info line, the hardware heading included: the hardware text is
    // cut off at a fixed length.
    EXPECT_LE(supportBody.section("Info line\n", 1).split('\n').size(), 19);
    about->window()->Show(false, false);
}

TEST_F(Dispatch, TemplateFromTheFinderOpensInTheEditorAndTheMainWindowComesBack)
{
    std::string folder;
    FSSpecToPath(FSSpec { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} }, folder);
    ASSERT_FALSE(folder.empty());
    {
        // An empty page of 1 x 1 inch, as the layout writer makes it.
        TLayoutView view;
        // The view measures in units of 72 to the inch.
        view.SetViewSize(CLongPoint_AC(72, 72));
        CBufferStream_AC stream;
        view.WriteTo(&stream);
        std::ofstream(folder + "/Finder", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    }
    fApp->fMainWindow->Select();
    OpenTemplateFromFinder("Finder");
    auto* editor = dynamic_cast<TDesignWindow*>(FindWindowWithIdentifier(MakeOSType("tmpd")));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(fApp->fMainWindow->IsShown());
    // The editor remembers which window it replaced, and that is what brings the main window back
    // on closing.
    EXPECT_EQ(editor->GetWindowToShowOnReturn(), fApp->fMainWindow);
    editor->Close();
    EXPECT_TRUE(fApp->fMainWindow->IsShown());

    // A template that is not there: the message, and the main window stays.
    fApp->fMainWindow->Select();
    // The failure arrives as an exception with error 0, which the helper accepts; the operator's
    // message is checked below.
    OpenTemplateFromFinder("Missing");
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("tmpd")), nullptr);
    EXPECT_TRUE(fApp->fMainWindow->IsShown());
    const std::vector<std::string> texts = AlertTexts(fAlerts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "The template file could not be found.");
}

// In the running application the design window in front serves the Edit
// menu: Select All, Clear and Undo, each chosen from its item.
TEST_F(Dispatch, EditMenuClearsAndUndoesInTheLayoutEditor)
{
    std::string folder;
    FSSpecToPath(FSSpec { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, {} }, folder);
    ASSERT_FALSE(folder.empty());
    {
        TLayoutView view;
        view.SetViewSize(CLongPoint_AC(144, 144));
        // The view size is in plain units while the object's rectangle is in fixed-point numbers,
        // so 144 has to be converted for the rectangle. The object covers the whole page of 2 by 2
        // inches.
        view.AddObject(TBackColorObject::New(CLongRect_AC(0, 0, Long2Fix(144), Long2Fix(144))));
        CBufferStream_AC stream;
        view.WriteTo(&stream);
        std::ofstream(folder + "/Undo", std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
    }
    OpenTemplateFromFinder("Undo");
    auto* editor = dynamic_cast<TDesignWindow*>(FindWindowWithIdentifier(MakeOSType("tmpd")));
    ASSERT_NE(editor, nullptr);
    TLayoutView* view = editor->GetLayoutView();
    ASSERT_NE(view, nullptr);
    // The pointer is kept over the clear and the undo, which change this same list in place.
    CList_AC* objects = view->GetLayoutObjects();
    ASSERT_EQ(objects->GetSize(), 1);
    // The list counts from one, so this is its first object.
    void* object = objects->At(1);

    SetupTheMenus();
    EXPECT_FALSE(IsCommandEnabled(cUndo)); // nothing done yet
    // Clear works on the selection, so everything is selected first.
    ASSERT_TRUE(ChooseCommand(cSelectAll));
    ASSERT_TRUE(ChooseCommand(cClearSelection));
    fApp->RunPostedCommands();
    ASSERT_EQ(objects->GetSize(), 0);
    ASSERT_TRUE(ChooseCommand(cUndo));
    fApp->RunPostedCommands();
    ASSERT_EQ(objects->GetSize(), 1);
    // The undo brings back the very same object, not a copy: the cleared object stays alive for as
    // long as the clear can be undone.
    EXPECT_EQ(objects->At(1), object);
    EXPECT_TRUE(view->IsObjectSelected(static_cast<TLayoutObject*>(object)));
    // Chosen again, it redoes the clear.
    ASSERT_TRUE(ChooseCommand(cUndo));
    fApp->RunPostedCommands();
    EXPECT_EQ(objects->GetSize(), 0);

    // With the changed mark removed, the editor has nothing unsaved to ask about when it closes.
    view->SetChanged(false);
    editor->Close();
}

} // namespace

// An earlier quit in this process (QCoreApplication::exit outside a loop)
// would end every loop at once: a loop of the application's own clears it.
void LetLoopsRunAfterAnEarlierQuit()
{
    // The timer is queued before the loop starts and ends it on its first pass, so the call
    // returns almost at once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// A companion that does not wait for its answer, while the operator has a
// dialog up: its commands wait for the dialog and then run in their order.
TEST_F(Dispatch, CompanionCommandsWaitForTheDialogUp)
{
    CompanionPeer barcode("Vorl-Barcode");
    ASSERT_TRUE(barcode.OwnsName());
    LetLoopsRunAfterAnEarlierQuit();
    TWindow* dialog = OpenWindow("dlgX"); // a plain window: OK and Cancel end it
    std::vector<QDBusPendingCall> sent;
    // An impossible count, so the check for 0 also fails if the timer's function has not run.
    std::size_t shownDuring = 99;
    // Queued before the dialog is posed, so it runs inside the dialog's own loop, as a companion's
    // events would.
    QTimer::singleShot(0, [&] {
        for (const char* id : { "id01", "id02", "id03" })
            sent.push_back(barcode.SendWithoutWaiting("barc", "barc", id));
        // The bus delivers all three while the dialog is up.
        vorltest::PumpUntil([] { return false; }, 700);
        shownDuring = AlertTexts(fAlerts).size();
        dialog->Dismiss(MakeOSType("ok  "));
    });
    // Blocks until the function above dismisses the dialog; the three commands are still waiting
    // at that moment.
    EXPECT_EQ(dialog->PoseModally(), MakeOSType("ok  "));
    EXPECT_EQ(shownDuring, 0u) << "a companion's command ran inside the dialog";
    // A call is finished when its answer is in, so the alerts are compared after all three
    // commands have run.
    ASSERT_TRUE(vorltest::PumpUntil([&] {
        return std::all_of(sent.begin(), sent.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
    }));
    EXPECT_EQ(AlertTexts(fAlerts), (std::vector<std::string> { "id01", "id02", "id03" }));
}

// A burst of reports that each raise an alert: one alert at a time, in order.
TEST_F(Dispatch, ABurstOfCompanionAlertsShowsOneAtATime)
{
    CompanionPeer barcode("Vorl-Barcode");
    ASSERT_TRUE(barcode.OwnsName());
    LetLoopsRunAfterAnEarlierQuit();
    QtAlertPresenter real;
    // Real message boxes are needed here, because a recorded alert returns at once and could not
    // overlap with another.
    SetAlertPresenter(&real);
    std::vector<QDBusPendingCall> sent;
    for (const char* id : { "id01", "id02", "id03", "id04", "id05" })
        sent.push_back(barcode.SendWithoutWaiting("barc", "barc", id));
    std::size_t mostAtOnce = 0;
    std::vector<std::string> answered;
    // Plays the operator: ten times a second it looks for visible message boxes, notes how many
    // are up and answers one.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        std::vector<QMessageBox*> up;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                up.push_back(box);
        mostAtOnce = std::max(mostAtOnce, up.size());
        if (up.empty())
            return;
        // The text is taken before the click, since the click closes the box.
        answered.push_back(up.back()->text().toStdString());
        up.back()->defaultButton()->click();
    });
    operatorHand.start(100);
    const bool done = vorltest::PumpUntil([&] {
        return std::all_of(sent.begin(), sent.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
    }, 30000);
    operatorHand.stop();
    // Put back before the ASSERT, so that a failure does not leave the application with a pointer
    // to the local presenter.
    SetAlertPresenter(&fAlerts);
    ASSERT_TRUE(done);
    EXPECT_EQ(mostAtOnce, 1u);
    EXPECT_EQ(answered, (std::vector<std::string> { "id01", "id02", "id03", "id04", "id05" }));
}

// The session's end (a real SIGTERM) while a dialog is up: the dialog is
// cancelled and the station quits as its Quit does, asking nothing.
TEST_F(Dispatch, TheSessionsEndQuitsInOrder)
{
    CompanionPeer listener;
    FillMiscellaneousFolder();
    const std::string folder = MiscellaneousFolderPath();
    getMyInputPrefs()->rotation = 3; // only in memory until saved
    // Routes the signal to the application as the running program would; the function holds this
    // fixture, so it is removed again below.
    WatchSessionEndSignals([this](int number) { fApp->EndForSession(number); });
    LetLoopsRunAfterAnEarlierQuit();
    TWindow* dialog = OpenWindow("dlgX");
    // Raised from a timer so that the signal arrives while the dialog's loop is running.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    const IDType answer = dialog->PoseModally();
    EXPECT_EQ(answer, MakeOSType("canc"));
    // The closing steps may still be under way when the dialog returns; the missing input handler
    // shows that they have been reached.
    EXPECT_TRUE(vorltest::PumpUntil([] { return getCurrentInputHandler() == nullptr; }, 10000));
    WatchSessionEndSignals(nullptr);
    SetAlertPresenter(&fAlerts);
    EXPECT_FALSE(fs::exists(folder + "/scratch.tmp"));
    EXPECT_EQ(gVorlNotificationCenter, nullptr);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !listener.NotificationsOfThisProcess().empty(); }));
    EXPECT_EQ(listener.NotificationsOfThisProcess().back().userInfo.value("notificationMessage").toString(), "quit");
    getMyInputPrefs()->rotation = 0;
    ReadPreferences();
    EXPECT_EQ(getMyInputPrefs()->rotation, 3); // saved on the way out
    // The quit just tested would otherwise end the loops of the tests that follow.
    LetLoopsRunAfterAnEarlierQuit();
}

// Settings that cannot be read at start: the operator is told once that every
// setting is back at its factory value, and which file keeps the old ones.
TEST(SettingsAtStart, DamagedSettingsAreToldOnceNamingTheFileKept)
{
    vorltest::RecordingAlertPresenter alerts;
    const std::string path = UserDefaults::standardUserDefaults().path();
    fs::create_directories(fs::path(path).parent_path());
    // The text breaks off inside a key, so it cannot be parsed as a property list.
    std::ofstream(path, std::ios::trunc) << "<?xml version=\"1.0\"?><plist><dict><key>broken";
    // Drops the settings already held in memory, so that the next access reads the damaged file.
    UserDefaults::resetStandardUserDefaults();
    auto app = vorltest::StartApplication(1000);
    std::vector<std::string> told;
    // Other messages may appear at the start, so just those with the wording of this report are
    // counted.
    for (const std::string& text : AlertTexts(alerts))
        if (text.find("back at its factory value") != std::string::npos)
            told.push_back(text);
    vorltest::StopApplication(app);
    deleteCacheFileHandler();
    ASSERT_EQ(told.size(), 1u);
    const std::string kept = UserDefaults::standardUserDefaults().keptAside();
    ASSERT_FALSE(kept.empty());
    // The alert must name the very file that keeps the old settings, and that file must exist.
    EXPECT_NE(told[0].find(kept), std::string::npos) << told[0];
    EXPECT_TRUE(fs::exists(kept));
}
