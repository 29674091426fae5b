#pragma once
// Menus of the application's resources (menus.json):
//   { "menus": { "10": { "title": "File", "items": [
//         { "text": "Quit", "command": 36, "key": "Q" }, { "separator": true } ] } },
//     "menuBar": [10, 11] }
// Item texts are UTF-8 in the file and MacRoman in the Toolbox calls below.
// A menu item with a command number sends it along the target chain
// (TApplication::DispatchMenuCommand) when chosen; before a menu opens (and
// before a key equivalent is looked up) every command item is disabled and
// the target chain's DoSetupMenus enables what it can do.

#include "EventHandler.h"
#include "Events.h"

#include "base/MacTypes.h"

#include <vector>

class QMenuBar;
class QWidget;
class TMenu;
using MenuRef = TMenu*;
using MenuHandle = MenuRef;
using MenuItemIndex = UInt16;

// Reads menus.json from the bundle's resources (again after the bundle's
// caches were reset). False, logged, when the file is missing or invalid;
// menus made in code stay.
bool LoadMenus();

// The menu with `menuID`, or null.
MenuRef GetMenuHandle(short menuID);
MenuRef GetMenu(short menuID);
// A new empty menu known by `menuID` (replaces an older one of that id).
MenuRef NewMenu(short menuID, ConstStr255Param title);
short GetMenuID(MenuRef menu);
// The menu's title as the bar shows it (MacRoman).
void SetMenuTitle(MenuRef menu, ConstStr255Param title);
void GetMenuTitle(MenuRef menu, Str255 title);

// Toolbox item calls; items are 1-based. AppendMenu takes items separated by
// ";" and makes a separator of a "-" item; other characters are literal.
void AppendMenu(MenuRef menu, ConstStr255Param items);
void InsertMenuItem(MenuRef menu, ConstStr255Param itemText, short afterItem);
void DeleteMenuItem(MenuRef menu, short item);
void DeleteAllMenuItems(MenuRef menu);
UInt16 CountMenuItems(MenuRef menu);
void SetMenuItemText(MenuRef menu, short item, ConstStr255Param text);
void GetMenuItemText(MenuRef menu, short item, Str255 text);
void EnableMenuItem(MenuRef menu, short item);
void DisableMenuItem(MenuRef menu, short item);
bool IsMenuItemEnabled(MenuRef menu, short item);
void CheckMenuItem(MenuRef menu, short item, bool checked);
bool IsMenuItemChecked(MenuRef menu, short item);
CommandNumber GetMenuItemCommand(MenuRef menu, short item);

// Command items (called from DoSetupMenus).
void EnableCommand(CommandNumber command, bool enable);
void EnableCheckCommand(CommandNumber command, bool enable, bool check);
bool IsCommandEnabled(CommandNumber command);
bool IsCommandChecked(CommandNumber command);
// Disables every command item and asks the target chain to enable its own.
void SetupTheMenus();
// The enabled command of a menu in the bar whose key equivalent is the key of
// `event` (Command held); cNoCommand when none.
CommandNumber MenuCommandForKey(const EventRecord& event);
// Chooses an item as the operator would: its command goes along the target
// chain when the item is enabled after SetupTheMenus. False when not enabled.
bool ChooseMenuItem(short menuID, short item);

// The menu bar ("menuBar" of menus.json) of a window: the front window shows
// it. All bars share the same menus.
QMenuBar* CreateMenuBarFor(QWidget* window);
// The application's menu bar, as the Mac's: one strip along the top of the
// main screen (kApplicationMenuBarHeight high, the windows placed below it)
// that serves whichever window is in front, since its commands start at the
// target chain of the front window. Made on the first call, shown (unless
// the bars are hidden) and raised at every call.
inline constexpr int kApplicationMenuBarHeight = 22;
QMenuBar* ShowApplicationMenuBar();
// How far the application's menu bar reaches down into a screen whose
// top-left corner is (left, top): its height while it is shown along that
// screen's top, else 0. Windows placed on that screen start below it.
int ApplicationMenuBarInset(long left, long top);
// Whole menus in the bar (every window's bar follows). InsertMenu puts `menu`
// in front of the menu `beforeID`, or at the end when `beforeID` is 0 or not
// in the bar; a menu already in the bar is left where it is. DeleteMenu of a
// menu that is not in the bar does nothing.
void InsertMenu(MenuRef menu, short beforeID);
void DeleteMenu(short menuID);
// The bars are rebuilt at once; both are kept for callers written for a
// system that redraws on request.
void InvalMenuBar();
void DrawMenuBar();
// The ids of the menus in the bar, in order.
std::vector<short> GetMenuBarIDs();
void HideMenuBar();
void ShowMenuBar();
bool IsMenuBarVisible();
