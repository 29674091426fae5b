// Literal menu items and the path menu.

#include "foundation/MenuHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> items(MenuRef menu)
{
    std::vector<std::string> out;
    // Menu items are numbered from 1. Each text is a Pascal string, with its length in byte 0 and
    // the characters from byte 1 on.
    for (short i = 1; i <= static_cast<short>(CountMenuItems(menu)); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        out.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    return out;
}

MenuRef pathMenu()
{
    return NewMenu(2017, reinterpret_cast<const unsigned char*>("\x04Path"));
}

TEST(MenuHelpersPath, ComponentsInnermostFirst)
{
    MenuRef menu = pathMenu();
    PathToMenu(CStr255_AC("HD:Images:Sitting 12:"), 2017);
    // The colon at the end adds no empty item. Each call replaces the items of the one before, and
    // a path of a single part, as in the last case, leaves the menu empty.
    EXPECT_EQ(items(menu), (std::vector<std::string> { "Sitting 12", "Images", "HD" }));
    PathToMenu(CStr255_AC("HD:a.jpg"), 2017);
    EXPECT_EQ(items(menu), (std::vector<std::string> { "a.jpg", "HD" }));
    PathToMenu(CStr255_AC("HD"), 2017);
    EXPECT_TRUE(items(menu).empty());
}

TEST(MenuHelpersPath, LiteralItemsAndTheirSubstitutions)
{
    MenuRef menu = pathMenu();
    unsigned char dash[] = "\x01-";
    unsigned char empty[] = "\x00";
    // The literal is split because "a" is a hex digit and would otherwise be read as part of \x07,
    // the length of the seven characters.
    unsigned char meta[] = "\x07" "a;b/(^1";
    myAppendMenu(menu, dash, true);
    myAppendMenu(menu, dash, false);
    myAppendMenu(menu, empty, true);
    myAppendMenu(menu, meta, false);
    myInsertMenu(menu, empty, true); // nothing
    myInsertMenu(menu, dash, true);
    // Appending an empty text with true adds a visible placeholder, while inserting one adds
    // nothing.
    EXPECT_EQ(items(menu), (std::vector<std::string> { "=======================", "=======================", "-",
                                                       "== Empty Item String ==", "a;b/(^1" }));
}

} // namespace
