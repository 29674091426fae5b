/*
 * Fills menus with literal text by adding a harmless placeholder item first and then replacing its
 * text. AppendMenu and InsertMenuItem may read characters such as ";" or "/" as commands, whereas
 * SetMenuItemText takes the string as it is. PathToMenu splits a path and feeds each component to
 * myInsertMenu.
 */
#include "foundation/MenuHelpers.h"

#include <cstring>

namespace {

constexpr const char* kPlaceholder = "== Item Not Defined ==";
constexpr const char* kEmptyItem = "== Empty Item String ==";
constexpr const char* kDashItem = "=======================";

void setPascal(Str255 out, const char* text)
{
    const size_t n = std::strlen(text);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, text, n);
}

// The text the item shows: `text`, with the substitutions of the check.
void itemText(Str255 out, const unsigned char* text, bool check)
{
    const unsigned char length = text ? text[0] : 0;
    // This test must come first: it catches a null text, so text[1] below is read only when there
    // is at least one character.
    if (check && length == 0)
        setPascal(out, kEmptyItem);
    else if (check && text[1] == '-')
        setPascal(out, kDashItem);
    else {
        out[0] = length;
        if (length)
            std::memcpy(out + 1, text + 1, length);
    }
}

} // namespace

void myAppendMenu(MenuRef menu, unsigned char* text, bool check)
{
    if (!menu)
        return;
    Str255 placeholder;
    setPascal(placeholder, kPlaceholder);
    AppendMenu(menu, placeholder);
    Str255 shown;
    itemText(shown, text, check);
    // The appended item is the last one, so the item count is its number.
    SetMenuItemText(menu, static_cast<short>(CountMenuItems(menu)), shown);
}

void myInsertMenu(MenuRef menu, unsigned char* text, bool check)
{
    if (!menu || !text || text[0] == 0)
        return;
    Str255 placeholder;
    setPascal(placeholder, kPlaceholder);
    // Inserting after item 0 puts the new item at the top, which is why the text then goes to item
    // 1.
    InsertMenuItem(menu, placeholder, 0);
    Str255 shown;
    itemText(shown, text, check);
    SetMenuItemText(menu, 1, shown);
}

void PathToMenu(CStr255_AC path, short menuID)
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!menu)
        return;
    DeleteAllMenuItems(menu);
    if (path.Length() <= 2)
        return;
    const unsigned char* p = path.Data();
    const int length = p[0];
    int start = 1;
    // "HD:Photos:Day" yields HD, then Photos above it, then Day on top. A doubled colon yields an
    // empty component, which myInsertMenu skips.
    while (start <= length) {
        int end = start;
        while (end <= length && p[end] != ':')
            ++end;
        Str255 component;
        component[0] = static_cast<unsigned char>(end - start);
        std::memcpy(component + 1, p + start, static_cast<size_t>(end - start));
        myInsertMenu(menu, component, false);
        start = end + 1;
    }
}

void SetMenuItemState(short menuID, short item, bool enabled)
{
    if (MenuRef menu = GetMenuHandle(menuID)) {
        if (enabled)
            EnableMenuItem(menu, item);
        else
            DisableMenuItem(menu, item);
    }
}
