// The kiosk windows: the start window that only the settings password
// leaves, the entry windows' panel, banner and clear buttons, the folder
// button that follows the Option key, the logo picture and the string array.

#include "app/ViewClassRegistration.h"
#include "files/DirectoryIDs.h"
#include "foundation/AppFolders.h"
#include "imaging/KioskWindows.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/PasswordTyper.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Looks the address up in the window list without touching the object, so a test can ask about a
// window after the command that closed it.
bool IsLive(TWindow* window)
{
    const auto list = GetWindowList();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Stands behind a window in the handler chain and collects the menu commands that the window lets
// through.
struct MenuRecorder : TEventHandler {
    void DoMenuCommand(CommandNumber command) override { commands.push_back(command); }
    std::vector<CommandNumber> commands;
};

// Prepares what template windows need: the registered view classes, the test resources and a
// single display of 1280 x 1024. The expected frames in the tests are worked out from that size.
struct KioskTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
    }
    // Modifiers, menu bar and display provider are shared by the whole process, so they are reset
    // even if a test stopped half way.
    void TearDown() override
    {
        ClearInjectedModifiers();
        ShowMenuBar();
        SetDisplayProvider(nullptr);
    }
};

TEST_F(KioskTest, StartWindowSwallowsMenusAndRefusesTheWindowManagersClose)
{
    TWindow* window = NewTemplateWindow(9873, nullptr);
    ASSERT_NE(dynamic_cast<TEmailStartupWindow*>(window), nullptr);
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    EXPECT_EQ(window->FindSubView(MakeOSType("pic1"))->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    MenuRecorder next;
    window->SetNextHandler(&next);
    // Close and quit-like commands matter as much as unknown ones here: a command that got through
    // to the next handler could lead out of the start window.
    for (CommandNumber command : { CommandNumber(1182), CommandNumber(cClose), CommandNumber(101), CommandNumber(2000) })
        window->DoMenuCommand(command);
    EXPECT_TRUE(next.commands.empty());

    window->Show(true, true);
    // Sent straight to the surface, as Qt does when the window manager asks to close. The event
    // loop then runs twice so that a close put off until later would also show.
    QCloseEvent close;
    QCoreApplication::sendEvent(window->GetSurface(), &close);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsLive(window));
    EXPECT_TRUE(window->IsShown());
    delete window;
}

TEST_F(KioskTest, QuitNeedsTheSettingsPassword)
{
    vorltest::RecordingAlertPresenter alerts;
    vorltest::PasswordTyper typer;
    TWindow* window = NewTemplateWindow(9873, nullptr);
    window->Show(true, true);
    HideMenuBar();

    // The typer has to be told its text first, because the password window comes up and is
    // answered inside DoMenuCommand. This entry is one letter short.
    typer.Type("lampwic");
    window->DoMenuCommand(cQuit);
    EXPECT_TRUE(IsLive(window));
    EXPECT_FALSE(IsMenuBarVisible());

    typer.Type("lampwick");
    window->DoMenuCommand(cQuit);
    // The right password both closes the window and brings back the menu bar hidden above. After
    // the wrong one neither may have changed.
    EXPECT_FALSE(IsLive(window));
    EXPECT_TRUE(IsMenuBarVisible());
    // One password window for each attempt: a refusal does not ask again by itself.
    EXPECT_EQ(typer.Windows().size(), 2u);
}

TEST_F(KioskTest, FolderButtonReadsSelectWhileOptionIsHeld)
{
    std::unique_ptr<TWindow> window(NewTemplateWindow(9872, nullptr));
    auto* idle = dynamic_cast<TIdleWindow*>(window.get());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetIdleFreq(), 0u);
    auto* button = dynamic_cast<TButton*>(idle->FindSubView(MakeOSType("but4")));
    ASSERT_NE(button, nullptr);
    auto title = [button] {
        CStr255_AC text;
        button->GetText(text);
        return text.ToUtf8();
    };
    // The title changes only in DoIdle, which is called directly here so that the test need not
    // wait for the application to idle. Letting the key go restores the title on the next call.
    InjectModifiers(optionKey);
    idle->DoIdle(idleContinue);
    EXPECT_EQ(title(), "Select\u2026");
    InjectModifiers(0);
    idle->DoIdle(idleContinue);
    EXPECT_EQ(title(), "Clear");
}

TEST_F(KioskTest, EntryWindowFillsTheScreenAndItsButtonsClear)
{
    std::unique_ptr<TWindow> window(NewTemplateWindow(9872, nullptr));
    EXPECT_EQ(window->GetFrame(), CLongRect_AC(0, 0, 1280, 1024));
    // The panel is centred and keeps its size of 400 x 300: left is (1280 - 400) / 2 = 440 and top
    // is (1024 - 300) / 2 = 362.
    EXPECT_EQ(window->FindSubView(MakeOSType("xxxx"))->GetFrame(), CLongRect_AC(440, 362, 840, 662));
    EXPECT_EQ(window->FindSubView(MakeOSType("text"))->GetFrame().right, 1280);
    window->Show(true, true);

    auto click = [&window](const char (&id)[5]) {
        auto* button = dynamic_cast<TButton*>(window->FindSubView(MakeOSType(id)));
        // Clicks the real Qt button, so the whole way from the widget to the window's handling is
        // covered.
        qobject_cast<QAbstractButton*>(button->GetWidget())->click();
    };
    auto* number = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("imag")));
    auto* folder = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("fldr")));
    click("but1");
    EXPECT_EQ(number->GetValue(), 0);
    click("but4");
    CStr255_AC text;
    folder->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "");
    auto* base = dynamic_cast<TBaseWindow*>(window.get());
    EXPECT_EQ(base->HandleBaseButtons(MakeOSType("but2")), -1);

    // A panel larger than the screen goes to the top left.
    TBaseWindow big;
    auto* panel = new TView;
    panel->SetIdentifier(MakeOSType("xxxx"));
    panel->SetFrame(CLongRect_AC(30, 30, 1430, 1130), false);
    big.AddSubView(panel);
    // The placing happens in DoPostCreate, so the panel must already be in the window. Centring
    // 1400 x 1100 would give left -60 and top -38; both are held at 0 and the size stays.
    big.DoPostCreate(nullptr);
    EXPECT_EQ(panel->GetFrame(), CLongRect_AC(0, 0, 1400, 1100));
}

TEST_F(KioskTest, LogoComesFromTheLogosFolder)
{
    namespace fs = std::filesystem;
    const fs::path misc = fs::path(vorltest::TestRoot()) / "misc";
    const fs::path logos = misc / "VORL LOGOS FOLDER \u0192";
    fs::create_directories(logos);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    ASSERT_EQ(DirIDOfPath(misc.string(), &vRefNum, &dirID), noErr);
    // The picture looks for its file below the folder named by this global, so it must be set
    // before the first picture is made.
    gMiscellaneousFolder.vRefNum = vRefNum;
    gMiscellaneousFolder.parID = dirID;

    // The file is looked for while the picture is being set up, so each check needs a new object.
    auto make = [] {
        auto picture = std::make_unique<TExternalFilePicture>();
        picture->SetFrame(CLongRect_AC(0, 0, 100, 100), false);
        picture->DoPostCreate(nullptr);
        return picture;
    };
    EXPECT_EQ(make()->GetPicture(), nullptr); // no file yet
    fs::copy_file(vorltest::SharedFixture("pict/32bit.pict"), logos / "Logo.pict");
    EXPECT_NE(make()->GetPicture(), nullptr);
}

TEST(StringArray, KeepsInsertionOrderWithDuplicates)
{
    TStringArray strings;
    for (const char* s : { "Miller", "Adams", "Miller", "" })
        strings.Insert(CStr255_AC(s));
    ASSERT_EQ(strings.GetSize(), 4);
    // Positions start at 1. The second Miller and the empty string keep places of their own, so
    // the array neither sorts nor merges.
    EXPECT_EQ(strings.At(1).ToUtf8(), "Miller");
    EXPECT_EQ(strings.At(2).ToUtf8(), "Adams");
    EXPECT_EQ(strings.At(3).ToUtf8(), "Miller");
    EXPECT_EQ(strings.At(4).ToUtf8(), "");
    // Each element takes the full 256 bytes of a Str255, the length byte and 255 characters,
    // whatever its text.
    EXPECT_EQ(strings.GetElementSize(), 256);
}

} // namespace
