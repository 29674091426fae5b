// A menu filled with the entries of a folder.

#include "foundation/FileIdentity.h"

#include "FileTestSupport.h"

#include "framework/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace filetest;

namespace {

std::vector<std::string> items(MenuRef menu)
{
    std::vector<std::string> out;
    for (short i = 1; i <= static_cast<short>(CountMenuItems(menu)); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        out.push_back(Name(text));
    }
    return out;
}

} // namespace

TEST(FolderPopup, AppendsEveryEntryUpperCasedInCaseInsensitiveOrder)
{
    const std::string folder = Scratch("popup/Chroma Key Templates");
    for (const char* name : { "beach", "Autumn", "studio-grey", "-dash", "a;b(x" })
        MakeFolders(folder + "/" + name);
    Touch(folder + "/Zebra.jpg");         // files are listed too
    Touch(folder + "/.DS_Store");         // names beginning with "." are not
    MakeFolders(folder + "/.hidden");
    Touch(folder + "/caf\xC3\xA9");       // UTF-8 on disk, MacRoman in the menu

    MenuRef menu = NewMenu(2040, reinterpret_cast<const unsigned char*>("\x04" "Cats"));
    unsigned char first[] = "\x15" "Don't Use Any Graphic";
    AppendMenu(menu, first);

    FSSpec folderSpec = FolderSpec(folder);
    folderSpec.name[0] = 0; // folder-id form; the name plays no part either way
    addFoldersToPopup(folderSpec, 2040);

    // The items are literal: "-" and ";" make neither separators nor two items.
    const std::vector<std::string> expected { "Don't Use Any Graphic", "-DASH", "A;B(X", "AUTUMN", "BEACH",
                                              "CAF\x83", "STUDIO-GREY", "ZEBRA.JPG" };
    EXPECT_EQ(items(menu), expected);

    // A second fill appends again (callers empty the menu first).
    addFoldersToPopup(FolderSpec(folder), 2040);
    EXPECT_EQ(CountMenuItems(menu), 15);
}

TEST(FolderPopup, AMissingFolderOrMenuAddsNothing)
{
    const std::string folder = Scratch("popup/gone");
    MakeFolders(folder + "/one");
    const FSSpec folderSpec = FolderSpec(folder);
    MenuRef menu = NewMenu(2041, reinterpret_cast<const unsigned char*>("\x01" "M"));
    addFoldersToPopup(folderSpec, 2042); // no such menu
    EXPECT_EQ(CountMenuItems(menu), 0);

    ::rmdir((folder + "/one").c_str());
    ::rmdir(folder.c_str());
    addFoldersToPopup(folderSpec, 2041);
    EXPECT_EQ(CountMenuItems(menu), 0);
}
