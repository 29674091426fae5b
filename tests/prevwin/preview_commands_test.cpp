// The preview window's commands in the running application: what its set-up
// opens and checks, the floating windows that its application commands hide
// and redraw, the commands it takes at the window, the return to the main
// window while another window is in front, and the print toolbar's image
// editor and order printing.

#include "PreviewWindowFixture.h"
#include "Shared Stuff/School Photography/DatabaseWindowFixture.h"

#include "app/Vorl2000Application.h"
#include "foundation/AppFolders.h"
#include "foundation/FolderAliases.h"
#include "foundation/PostedCommands.h"
#include "foundation/WindowBases.h"
#include "preview/PreviewImageCommands.h"
#include "preview/PreviewToolCommands.h"
#include "preview/TPrintToolbarWindow.h"
#include "preview/TThumbNailWindow.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "sittings/OutputMediaPrefs.h"
#include "system/PlistValue.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/OperatorClicks.h"
#include "support/StartedApplication.h"

#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/Bundle.h"

#include <QDBusConnection>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace prevwintest {
namespace {

// A floating window that counts the times it is activated.
class CountingFloat : public TFloatWindow {
public:
    void Activate(bool entering) override
    {
        TFloatWindow::Activate(entering);
        if (entering)
            ++activations;
    }
    int activations { 0 };
};

class PreviewCommandsTest : public PreviewWindowTest {
protected:
    void SetUp() override
    {
        app = vorltest::StartApplication(1000);
        ASSERT_NE(app->fMainWindow, nullptr);
        PreviewWindowTest::SetUp();
        savedBarcode = *getMyBarcodeAppPrefs();
        savedFlash = *getMyFlashCardWritePrefs();
        getMyBarcodeAppPrefs()->getCustomerIDThroughVorlBrowser = 0;
        getMyFlashCardWritePrefs()->useFlashCardWriter = 0;
    }

    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        window = nullptr;
        app->fPreviewWindow = nullptr;
        *getMyBarcodeAppPrefs() = savedBarcode;
        *getMyFlashCardWritePrefs() = savedFlash;
        vorltest::StopApplication(app);
    }

    // The window opened by the application in place of its main window, in
    // front, with its thumbnail strip.
    TPreviewImageWindow* OpenInApp()
    {
        if (!Open())
            return nullptr;
        app->fPreviewWindow = window;
        app->fMainWindow->Show(false, false);
        window->SetNumberOfFiles(handler.GetNumberOfFiles());
        window->Select();
        return window;
    }

    CountingFloat* Counting(const char (&id)[5], bool shown = true)
    {
        auto* floating = new CountingFloat;
        floating->SetIdentifier(MakeOSType(id));
        floating->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
        floating->Open();
        if (!shown)
            floating->Show(false, false);
        extras.push_back(floating);
        return floating;
    }

    TPrintToolbarWindow* Toolbar() const
    {
        return window ? dynamic_cast<TPrintToolbarWindow*>(window->GetPrintToolbar()) : nullptr;
    }

    std::unique_ptr<TVorl2000Application> app;
    tBarcodeAppPrefs savedBarcode {};
    tFlashCardWritePrefs savedFlash {};
};

// ---- Set-up and teardown ----------------------------------------------------------------------------

// A station that takes its customers from the browser gets the package
// information window with the preview window: in a started sitting with its
// notes to write, else with them read-only. It goes with the preview window,
// and the global forgets it when the operator closes it himself.
TEST_F(PreviewCommandsTest, PackageInformationWindowComesAndGoesWithThePreviewWindow)
{
    ASSERT_EQ(gPackageInfoWindow, nullptr);
    ASSERT_NE(OpenInApp(), nullptr);
    EXPECT_EQ(gPackageInfoWindow, nullptr) << "not without the browser preference";
    window->Close();
    window = nullptr;

    // (Each close reads the stored preferences again.)
    struct Case {
        bool started;
        const char* title;
        bool notesEnabled;
    };
    for (const Case c : { Case { true, "Package Information", true }, Case { false, "Customer Information", false } }) {
        SCOPED_TRACE(c.title);
        getMyBarcodeAppPrefs()->getCustomerIDThroughVorlBrowser = 1;
        handler.SetStartSitting(c.started);
        ASSERT_NE(OpenInApp(), nullptr);
        handler.SetStartSitting(false);
        TXMLInfoWindow* info = gPackageInfoWindow;
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(IsOpen(info));
        EXPECT_TRUE(info->IsShown());
        EXPECT_EQ(info->GetTitle().ToUtf8(), c.title);
        TView* notes = info->FindSubView(MakeOSType("tevw"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->IsViewEnabled(), c.notesEnabled);
        window->Close();
        window = nullptr;
        EXPECT_FALSE(IsOpen(info));
        EXPECT_EQ(gPackageInfoWindow, nullptr);
    }

    getMyBarcodeAppPrefs()->getCustomerIDThroughVorlBrowser = 1;
    ASSERT_NE(OpenInApp(), nullptr);
    ASSERT_NE(gPackageInfoWindow, nullptr);
    gPackageInfoWindow->Close();
    EXPECT_EQ(gPackageInfoWindow, nullptr);
    window->Close(); // nothing left to close twice
    window = nullptr;
}

// The flash writer starts with the window when it does the flash-card output.
TEST_F(PreviewCommandsTest, FlashWriterStartsWithTheWindowWhenItWritesTheCards)
{
    vorltest::CompanionAppPeers peers;
    peers.Install("Vorl-FlashWriter");
    ASSERT_NE(OpenInApp(), nullptr);
    window->Close();
    window = nullptr;
    getMyFlashCardWritePrefs()->useFlashCardWriter = 1;
    ASSERT_NE(OpenInApp(), nullptr);
    ASSERT_TRUE(peers.WaitForStarts("Vorl-FlashWriter", 1));
    EXPECT_EQ(peers.Starts("Vorl-FlashWriter").size(), 1u);
}

// A camera driven through its capture application is asked for its state
// as the window opens; another input asks nothing.
TEST_F(PreviewCommandsTest, CaptureApplicationIsAskedForTheCamerasStateAsTheWindowOpens)
{
    vorltest::CompanionPeer listener;
    const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
    auto requests = [&] {
        long n = 0;
        for (const auto& heard : listener.Notifications())
            n += heard.sender == self && heard.name == "VorlNikonAppNotification"
                && heard.userInfo.value("action").toString() == "requestCameraStatus";
        return n;
    };
    const std::string folder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    std::filesystem::create_directories(folder);
    PlistValue helper = PlistValue::Dictionary();
    helper.insert(QStringLiteral("newCanonCameraHotFolderMode"), PlistValue::Boolean(true));
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist"));
    struct Case {
        short input;
        long requests;
    };
    for (const Case c : { Case { 2, 0 }, Case { 18, 1 } }) {
        SCOPED_TRACE(c.input);
        getMyInputPrefs()->input = c.input;
        ASSERT_NE(OpenInApp(), nullptr);
        if (c.requests)
            EXPECT_TRUE(vorltest::PumpUntil([&] { return requests() == c.requests; }));
        else
            vorltest::PumpUntil([] { return false; }, 200);
        EXPECT_EQ(requests(), c.requests);
        window->Close();
        window = nullptr;
    }
    std::filesystem::remove(folder + "/VORLHelper.plist");
}

// The student database window open on a sitting without students: the
// window's opening and the File menu's check offer the import (alert 1071);
// answered Import, the window is posed on its import tab and hidden after;
// either way the floating windows are drawn active again. The database is
// backed up as the preview window goes.
TEST_F(PreviewCommandsTest, SittingDatabaseWithoutStudentsIsOfferedForImport)
{
    databasetest::StudentDatabase database;
    database.Start();
    database.window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
    ASSERT_NE(database.window, nullptr);
    database.window->Open();
    CountingFloat* floating = Counting("cnts");
    std::vector<IDType> posed;
    short tabWhenPosed = 0;
    SetModalResponder([&](TWindow* w) {
        posed.push_back(w->GetIdentifier());
        if (auto* db = dynamic_cast<TImportFileWindow*>(w); db && db->GetTabView())
            tabWhenPosed = db->GetTabView()->GetCurrentTab();
        return MakeOSType("canc");
    });

    // As the window opens; the operator answers Not Now.
    alerts.QueueAnswer(2);
    floating->activations = 0;
    ASSERT_NE(OpenInApp(), nullptr);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kNoSittingDatabaseAlert);
    EXPECT_TRUE(posed.empty());
    EXPECT_GE(floating->activations, 1);

    // From the File menu; the operator answers Import.
    alerts.QueueAnswer(1);
    floating->activations = 0;
    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(cCheckSittingDatabase, &why)) << why;
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[1].alertID, kNoSittingDatabaseAlert);
    // (Its import may ask for the school first.)
    ASSERT_FALSE(posed.empty());
    EXPECT_EQ(posed.back(), MakeOSType("ipwd"));
    EXPECT_EQ(std::count(posed.begin(), posed.end(), MakeOSType("ipwd")), 1);
    EXPECT_EQ(tabWhenPosed, 5);
    EXPECT_FALSE(database.window->IsShown());
    EXPECT_EQ(floating->activations, 1);

    window->Close();
    window = nullptr;
    database.Finish();
}

// The student database's changes are saved as the preview window closes.
TEST_F(PreviewCommandsTest, StudentDatabaseChangesAreSavedAsTheWindowCloses)
{
    databasetest::StudentDatabase database;
    database.Start();
    database.Open();
    ASSERT_NE(database.window, nullptr);
    database.window->GetTabView()->SwitchTo(1);
    alerts.QueueAnswer(4);
    database.Press("delr");
    ASSERT_TRUE(database.window->IsModified());
    ASSERT_NE(OpenInApp(), nullptr);
    EXPECT_TRUE(database.window->IsModified()) << "kept while the window is open";
    window->Close();
    window = nullptr;
    EXPECT_FALSE(database.window->IsModified());
    database.Finish();
}

// ---- Commands at the window --------------------------------------------------------------------------

// The default properties with nothing to give them to: no image, or no
// marked image, is told no change.
TEST_F(PreviewCommandsTest, DefaultPropertiesWithoutTheirImagesDoNothing)
{
    struct Case {
        CommandNumber command;
        int images;
    };
    for (const Case c : { Case { cDefaultPropsAllImages, 0 }, Case { cDefaultPropsMarkedImages, 2 } }) {
        SCOPED_TRACE(c.command);
        // (Each close reads the stored preferences again.)
        getMyPreviewPrefs()->startupMode = 4;
        getMyInputPrefs()->autoLoadImageProperties = 1;
        getMyInputPrefs()->rotation = 2;
        handler.ClearFileList();
        for (int i = 0; i < c.images; ++i)
            Add("I" + std::to_string(i) + ".JPG", SolidJPEG(30, 20, { 10, 20, 30 }));
        ASSERT_NE(OpenInApp(), nullptr);
        imagelisttest::RecordingDependent recorder;
        ASSERT_NE(handler.GetFileList(), nullptr);
        handler.GetFileList()->AddDependent(&recorder);
        std::string why;
        ASSERT_EQ(window->GetMode(), 4);
        std::vector<float> before;
        for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i)
            before.push_back(handler.GetFileList()->GetImage(i)->GetRotation());
        getMyInputPrefs()->rotation = 4; // the defaults now turn an image by 180 degrees
        ASSERT_TRUE(vorltest::ChooseCommand(c.command, &why)) << why;
        EXPECT_EQ(recorder.Count(kColorSettingsApplied), 0);
        for (long i = 1; i <= handler.GetFileList()->GetSize(); ++i)
            EXPECT_EQ(handler.GetFileList()->GetImage(i)->GetRotation(), before[i - 1]) << "image " << i << " not turned";
        handler.GetFileList()->RemoveDependent(&recorder);
        window->Close();
        window = nullptr;
    }
}

// Renaming the marked images ends the video recording of a started sitting:
// the video application hears "StopRecording"; outside a sitting it hears
// nothing.
TEST_F(PreviewCommandsTest, VideoRecordingStopsInAStartedSitting)
{
    vorltest::CompanionPeer listener;
    Add("A.JPG", SolidJPEG(30, 20, { 10, 20, 30 }));
    handler.GetFileList()->GetImage(1)->MarkImage(true);
    ASSERT_NE(OpenInApp(), nullptr);
    const std::string self = QDBusConnection::sessionBus().baseService().toStdString();
    auto stops = [&] {
        long n = 0;
        for (const auto& heard : listener.Notifications())
            n += heard.sender == self && heard.name == "VorlVideoAppNotification"
                && heard.userInfo.value("action").toString() == "StopRecording";
        return n;
    };
    std::string why;
    for (bool started : { false, true }) {
        SCOPED_TRACE(started);
        handler.SetStartSitting(started);
        ASSERT_TRUE(vorltest::ChooseCommand(cRenameMarkedImages, &why)) << why;
        if (started)
            EXPECT_TRUE(vorltest::PumpUntil([&] { return stops() == 1; }));
        else
            vorltest::PumpUntil([] { return false; }, 200);
        EXPECT_EQ(stops(), started ? 1 : 0);
    }
    handler.SetStartSitting(false);
}

// ---- The application's floating-window commands --------------------------------------------------------

// Show Floating Windows hides the shown floating windows but the thumbnail
// strip and the video window; chosen again it shows exactly those it hid (a
// window hidden before stays hidden). Refresh activates every shown floating
// window once and leaves the hidden ones alone.
TEST_F(PreviewCommandsTest, FloatingWindowsHideComeBackAndRedrawExactly)
{
    Add("A.JPG", SolidJPEG(30, 20, { 10, 20, 30 }));
    ASSERT_NE(OpenInApp(), nullptr);
    TWindow* strip = FindWindowWithIdentifier(kThumbNailWindowID);
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->IsShown());
    CountingFloat* shown = Counting("cnts");
    CountingFloat* video = Counting("vdeo");
    CountingFloat* hidden = Counting("hidn", false);
    window->Select();
    std::vector<TWindow*> others;
    for (TWindow* w : GetWindowList())
        if (w->IsFloating() && w->IsShown() && w != strip && w != video)
            others.push_back(w);
    ASSERT_FALSE(others.empty());

    std::string why;
    ASSERT_TRUE(vorltest::ChooseCommand(1214, &why)) << why;
    for (TWindow* w : others)
        EXPECT_FALSE(w->IsShown()) << OSTypeToText(OSType(w->GetIdentifier()));
    EXPECT_TRUE(strip->IsShown());
    EXPECT_TRUE(video->IsShown());
    EXPECT_FALSE(hidden->IsShown());

    ASSERT_TRUE(vorltest::ChooseCommand(1214, &why)) << why;
    for (TWindow* w : others)
        EXPECT_TRUE(w->IsShown()) << OSTypeToText(OSType(w->GetIdentifier()));
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(window->HasHiddenFloatWindows());

    shown->activations = video->activations = hidden->activations = 0;
    ASSERT_TRUE(vorltest::ChooseCommand(1235, &why)) << why;
    EXPECT_EQ(shown->activations, 1);
    EXPECT_EQ(video->activations, 1);
    EXPECT_EQ(hidden->activations, 0);
}

// The return to the main window while the preferences window is in front
// (the toolbar's Return, say) leaves the preview window open; with the
// preview window in front it closes.
TEST_F(PreviewCommandsTest, ReturnWithThePreferencesWindowInFrontKeepsThePreviewWindow)
{
    ASSERT_NE(OpenInApp(), nullptr);
    TWindow* prefs = NewTemplateWindow(1035, nullptr);
    ASSERT_NE(prefs, nullptr);
    extras.push_back(prefs);
    prefs->Open();
    prefs->Select();
    gApplication->PostCommand(new TPostMenuCommand(1000, 0));
    app->RunPostedCommands();
    EXPECT_EQ(app->fPreviewWindow, window);
    EXPECT_TRUE(IsOpen(window));

    prefs->Close();
    window->Select();
    gApplication->PostCommand(new TPostMenuCommand(1000, 0));
    app->RunPostedCommands();
    EXPECT_EQ(app->fPreviewWindow, nullptr);
    window = nullptr;
    EXPECT_TRUE(app->fMainWindow->IsShown());
}

// ---- The print toolbar ----------------------------------------------------------------------------------

// The toolbar's editor button starts the remembered image editor once, with
// the path of the image the input handler holds.
TEST_F(PreviewCommandsTest, ToolbarEditorButtonStartsTheEditorOnTheCurrentImage)
{
    vorltest::CompanionAppPeers peers;
    const std::string tools = filetest::Scratch("Applications");
    peers.InstallTool(tools + "/PhotoFix");
    const FSSpec savedEditor = gImageEditorFolder;
    gImageEditorFolder = filetest::FolderSpec(filetest::Scratch("VORL IMAGE EDITOR FOLDER"));
    ASSERT_TRUE(writeAliasFile(filetest::ItemSpec(tools, "PhotoFix"), 1));
    Add("A.JPG", SolidJPEG(30, 20, { 10, 20, 30 }));
    Add("B.JPG", SolidJPEG(30, 20, { 30, 20, 10 }));
    ASSERT_NE(OpenInApp(), nullptr);
    handler.SetCurrentFile(filetest::ItemSpec(sitting, "B.JPG")); // the window starts at the first
    ASSERT_NE(Toolbar(), nullptr);
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(Toolbar()->FindSubView(MakeOSType("test")), &why)) << why;
    ASSERT_TRUE(peers.WaitForStarts("PhotoFix", 1));
    vorltest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(peers.Starts("PhotoFix"), (std::vector<std::vector<std::string>> { { sitting + "/B.JPG" } }));
    gImageEditorFolder = savedEditor;
}

} // namespace
} // namespace prevwintest
