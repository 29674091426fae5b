#pragma once
// Menu items whose text is taken literally (file and folder names may hold
// characters the Menu Manager would otherwise read as commands), and a menu
// that shows the components of a Mac path.

#include "framework/Menus.h"

#include "base/CStr255_AC.h"

// Empties menu `menuID` and fills it with the components of the
// colon-separated `path`, the innermost at the top. A path of at most two
// characters leaves the menu empty.
void PathToMenu(CStr255_AC path, short menuID);

// Appends one item with the literal `text`. With `check`, an empty text
// becomes "== Empty Item String ==" and a text starting with "-" becomes
// "=======================", so that neither is a separator line.
void myAppendMenu(MenuRef menu, unsigned char* text, bool check);

// Inserts one item with the literal `text` at the top; nothing for an empty
// text. With `check`, a text starting with "-" is replaced as above.
void myInsertMenu(MenuRef menu, unsigned char* text, bool check);

// Enables or disables item `item` of menu `menuID`; nothing when there is
// no such menu.
void SetMenuItemState(short menuID, short item, bool enabled);
