// Menus from menus.json, their enabling by DoSetupMenus, and menu commands
// and keys travelling along the target chain (behaviours first).

#include "framework/Application.h"
#include "framework/Behavior.h"
#include "framework/Menus.h"

#include "support/TestEnvironment.h"

#include "system/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how menu items get enabled and how commands and keys find their handler. SetUp writes
// this JSON into a temporary resource directory and loads it before each test; its bar lists only
// menu 10, so 16 and 2017 are loaded but not installed. The fixture's handlers form a chain from
// view to window to app, and dispatch starts at whichever handler was made the target. Handlers
// and behaviours append what they see to the shared gLog, so the routing tests choose a target,
// send commands or keys, and compare the log in order.
const char* kMenus = R"({
  "menus": {
    "10": { "title": "File", "items": [
      { "text": "Back to Main", "command": 1000, "key": "M" },
      { "separator": true },
      { "text": "Print Count", "command": 1351 },
      { "text": "Quit", "command": 36, "key": "Q" } ] },
    "16": { "title": "Camera", "items": [
      { "text": "Camera Settings", "command": 1246, "key": "J" } ] },
    "2017": { "title": "Path", "items": [] }
  },
  "menuBar": [10]
})";

std::vector<std::string> gLog;

class Handler : public TEventHandler {
public:
    Handler(std::string name, TEventHandler* next, CommandNumber handles)
        : TEventHandler(next), fName(std::move(name)), fHandles(handles) { }

    // Lets the rest of the chain set up first, then enables this handler's own command. With view
    // as target both 1351 and window's 1000 come on; starting at window leaves 1351 off.
    void DoSetupMenus() override
    {
        TEventHandler::DoSetupMenus();
        EnableCommand(fHandles, true);
    }
    // Claims a command by not calling the base class. With view as target, 1000 does not match
    // 1351, so it moves on and is logged as "window 1000".
    void DoMenuCommand(CommandNumber command) override
    {
        if (command == fHandles)
            gLog.push_back(fName + " " + std::to_string(command));
        else
            TEventHandler::DoMenuCommand(command);
    }
    void DoKeyEvent(TToolboxEvent* event) override
    {
        // Every Handler claims 'k', so the one nearest the target wins and the handlers behind it
        // never see the key.
        if (event->GetCharacter() == 'k')
            gLog.push_back(fName + " key");
        else
            TEventHandler::DoKeyEvent(event);
    }

private:
    std::string fName;
    CommandNumber fHandles;
};

class Spy : public TBehavior {
public:
    void DoMenuCommand(CommandNumber command) override
    {
        gLog.push_back("behavior " + std::to_string(command));
        // Forwarding keeps the command alive for the owner; without it "view 1351" would be
        // missing from the log.
        TBehavior::DoMenuCommand(command);
    }
};

class KeySpy : public TBehavior {
public:
    void DoKeyEvent(TToolboxEvent* event) override
    {
        // Logged before the test for 'z', so a key that stops here still leaves its trace.
        gLog.push_back(std::string("behavior key ") + char(event->GetCharacter()));
        if (event->GetCharacter() != 'z') // 'z' is the behaviour's own
            TBehavior::DoKeyEvent(event);
    }
};

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        const QString dir = QDir::tempPath() + "/menus-res";
        QDir().mkpath(dir);
        QFile file(dir + "/menus.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kMenus);
        // Closing flushes the buffered text, so LoadMenus reads a complete file.
        file.close();
        SetBundleResourcesPath(dir.toStdString());
        ASSERT_TRUE(LoadMenus());
        // The log is a global that outlives each fixture, so entries of an earlier test must go.
        gLog.clear();
    }

    // Declared in chain order, since each handler takes the address of the one before. Destruction
    // runs in reverse, so none outlives its next handler.
    TApplication app;
    Handler window { "window", &app, 1000 };
    Handler view { "view", &window, 1351 };
};

TEST_F(MenusTest, SetupEnablesWhatTheChainHandles)
{
    view.BecomeTarget();
    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(1000));
    EXPECT_TRUE(IsCommandEnabled(1351));
    EXPECT_TRUE(IsCommandEnabled(cQuit));
    // With the window as target the view's command is off.
    window.BecomeTarget();
    // Enabling is worked out from the current target, so it has to be run again after the target
    // changes.
    SetupTheMenus();
    EXPECT_FALSE(IsCommandEnabled(1351));
    // Items count from 1 and the separator counts too, so item 3 is "Print Count". Choosing it
    // while it is off returns false and dispatches nothing.
    EXPECT_FALSE(ChooseMenuItem(10, 3));
    EXPECT_TRUE(gLog.empty());
}

TEST_F(MenusTest, CommandsTravelUpTheTargetChainBehavioursFirst)
{
    view.AddBehavior(new Spy);
    view.BecomeTarget();
    EXPECT_TRUE(ChooseMenuItem(10, 1));
    EXPECT_TRUE(ChooseMenuItem(10, 3));
    const std::vector<std::string> expected = { "behavior 1000", "window 1000", "behavior 1351", "view 1351" };
    EXPECT_EQ(gLog, expected);
}

TEST_F(MenusTest, TargetThatGoesAwayFallsBackToItsNextHandler)
{
    auto* transient = new Handler("transient", &window, 1351);
    transient->BecomeTarget();
    // Deleting the current target must move the target on to its next handler, or GetTarget would
    // return a dangling pointer.
    delete transient;
    EXPECT_EQ(app.GetTarget(), &window);
}

TEST_F(MenusTest, KeysGoAlongTheChainAndUnhandledOnesReachTheWidget)
{
    class Receiver : public QWidget {
    public:
        std::vector<int> keys;

    protected:
        void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
    };
    app.Start();
    view.BecomeTarget();
    Receiver widget;
    widget.show();
    // Posted events wait for processEvents and then arrive in posting order. View claims 'k',
    // nobody claims 'x', so only 'x' reaches the widget.
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k"));
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    // Command-M is the key equivalent of "Back to Main".
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, "\r"));
    QCoreApplication::processEvents();
    const std::vector<std::string> expected = { "view key", "window 1000" };
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(widget.keys, std::vector<int>({ Qt::Key_X }));
}

// A key equivalent is the command of a menu in the bar: the same key of a
// loaded menu that is not installed stays a plain key, even while the target
// chain enables its command.
TEST_F(MenusTest, KeyEquivalentsBelongToTheMenusInTheBar)
{
    Handler camera { "camera", &view, 1246 };
    camera.BecomeTarget();
    auto commandKey = [this](char c) {
        EventRecord record;
        record.what = keyDown;
        // The lower-case 'j' sent here has to match the "J" written in menus.json.
        record.message = c;
        record.modifiers = cmdKey;
        TToolboxEvent key(record);
        app.DispatchKeyEvent(&key);
    };
    commandKey('j');
    EXPECT_TRUE(gLog.empty()) << "menu 16 is not in the bar";
    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(1246)) << "the chain enables the command all the same";

    InsertMenu(GetMenuHandle(16), 0);
    commandKey('j');
    EXPECT_EQ(gLog, std::vector<std::string> { "camera 1246" });
    DeleteMenu(16);
    gLog.clear();
    commandKey('j');
    EXPECT_TRUE(gLog.empty()) << "taken out of the bar again";
}

TEST_F(MenusTest, BehavioursSeeKeysBeforeTheirOwner)
{
    view.AddBehavior(new KeySpy);
    view.BecomeTarget();
    EventRecord record;
    record.what = keyDown;
    record.message = 'k';
    TToolboxEvent k(record);
    app.DispatchKeyEvent(&k);
    record.message = 'z';
    TToolboxEvent z(record);
    app.DispatchKeyEvent(&z);
    // 'k' passes through the behaviour to view, while 'z' stops in the behaviour, so no view entry
    // follows it.
    const std::vector<std::string> expected = { "behavior key k", "view key", "behavior key z" };
    EXPECT_EQ(gLog, expected);
}

TEST_F(MenusTest, MenuBarShowsTheBarMenusAndHides)
{
    QWidget window1;
    QMenuBar* bar = CreateMenuBarFor(&window1);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions().front()->text(), "File");
    HideMenuBar();
    EXPECT_FALSE(IsMenuBarVisible());
    QWidget window2;
    // The second bar is made while menu bars are hidden and must start hidden. isHidden is asked
    // because neither window is ever shown, which would make isVisible false anyway.
    EXPECT_TRUE(CreateMenuBarFor(&window2)->isHidden());
    ShowMenuBar();
    EXPECT_FALSE(bar->isHidden());
}

TEST_F(MenusTest, ItemCalls)
{
    MenuRef menu = GetMenuHandle(2017);
    ASSERT_NE(menu, nullptr);
    // The first byte is the Pascal string's length. The literal is split because "\x05a" would be
    // read as one hex escape. Semicolons separate items, which gives three.
    AppendMenu(menu, (const unsigned char*)"\x05" "a;-;b");
    EXPECT_EQ(CountMenuItems(menu), 3);
    // Inserting after item 0 puts "top" first, and the old first item becomes item 2.
    InsertMenuItem(menu, (const unsigned char*)"\x03" "top", 0);
    Str255 text;
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ(std::string((char*)text + 1, text[0]), "top");
    // AppendMenu gives characters such as '/', '(' and '^' a special meaning; here they must be
    // stored as plain text.
    SetMenuItemText(menu, 2, (const unsigned char*)"\x04" "a/(^");
    GetMenuItemText(menu, 2, text);
    EXPECT_EQ(std::string((char*)text + 1, text[0]), "a/(^");
    DeleteMenuItem(menu, 1);
    EXPECT_EQ(CountMenuItems(menu), 3);
    EXPECT_EQ(GetMenuHandle(9999), nullptr);
}

} // namespace
