/*
 * Edits the menu list with InsertMenu and DeleteMenu and then redraws the bar; menus to insert
 * come through one helper that throws rather than pass on null.
 */
#include "foundation/WindowMenus.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "framework/Menus.h"

namespace {

constexpr short kFileMenu = 2;
constexpr short kEditMenu = 3;
constexpr short kWindowFileMenu = 12;

MenuRef menuOrThrow(short menuID)
{
    MenuRef menu = GetMenu(menuID);
    if (!menu)
        throw CMacException_AC(resNotFound, "menu " + std::to_string(menuID));
    return menu;
}

} // namespace

void InstallNewMenu(short menuID)
{
    InvalMenuBar();
    InsertMenu(menuOrThrow(menuID), 0);
    DrawMenuBar();
}

void UnInstallNewMenu(short menuID)
{
    DeleteMenu(menuID);
    DrawMenuBar();
}

void InstallNewFileMenu()
{
    DeleteMenu(kFileMenu);
    DrawMenuBar();
    // The second argument names the menu to insert before; the 0 in InstallNewMenu means the end.
    InsertMenu(menuOrThrow(kWindowFileMenu), kEditMenu);
    DrawMenuBar();
}

void UnInstallNewFileMenu()
{
    DeleteMenu(kWindowFileMenu);
    InsertMenu(menuOrThrow(kFileMenu), kEditMenu);
    DrawMenuBar();
}
