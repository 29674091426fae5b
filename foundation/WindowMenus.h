#pragma once
// Menus that working windows bring into the menu bar while they are open:
// the preview window's menus and its File menu (12 in place of 2), the
// layout editor's menus. Callers pair each install with an uninstall.

// Inserts the menu at the end of the bar; a menu missing from the
// application's resources raises resNotFound.
void InstallNewMenu(short menuID);
// Removes the menu from the bar (nothing when it is not there).
void UnInstallNewMenu(short menuID);
// Menu 12 takes the place of the File menu (2), in front of menu 3; and back.
void InstallNewFileMenu();
void UnInstallNewFileMenu();
