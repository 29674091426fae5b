// The freedesktop trash: where items go, their .trashinfo, name clashes,
// and the sidecar taken along.

#include "files/AppleDouble.h"
#include "files/Sidecar.h"
#include "files/Trash.h"

#include "IdentityTestSupport.h"
#include "RsrcTestSupport.h"
#include "support/MacSidecarCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cctype>
#include <sstream>

using namespace idtest;

namespace {

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a sidecar with a type, a creator and a resource fork, the rest of the Finder information
// being zero. A failed ASSERT leaves only this helper; the calling test goes on.
void GiveSidecar(const std::string& path)
{
    AppleDouble sidecar;
    unsigned char finder[32] = { 'J', 'P', 'E', 'G', 'Z', 'A', 'R', 'e' };
    sidecar.SetFinderInfo(finder);
    sidecar.SetEntry(AppleDouble::kResourceForkID, rsrctest::GoldenFork());
    ASSERT_EQ(WriteSidecarOf(path, sidecar), noErr);
    ASSERT_TRUE(vorltest::HasMacUnpackableSidecar(path));
}

} // namespace

TEST(Trash, MovesTheFileAndItsSidecarIntoTheHomeTrashWithAValidInfoFile)
{
    // The space in the folder and the percent sign in the file name are there for the encoding:
    // they must appear as %20 and %25 in the info file.
    const std::string folder = Scratch("trash/My Images");
    const std::string item = Touch(folder + "/IMG 1%.jpg", "pixels");
    GiveSidecar(item);

    std::string trashed;
    ASSERT_EQ(MoveItemToTrash(item, &trashed), noErr);
    const std::string trash = HomeTrashPath();
    // The name under files/ stays as it was; only the Path inside the .trashinfo is encoded.
    EXPECT_EQ(trashed, trash + "/files/IMG 1%.jpg");
    EXPECT_FALSE(Exists(item));
    EXPECT_FALSE(Exists(SidecarPathFor(item)));
    EXPECT_EQ(ReadText(trashed), "pixels");
    AppleDouble carried;
    // Looked up by the item's new path, so this succeeds only if the sidecar moved along and still
    // belongs to the file.
    ASSERT_EQ(ReadSidecarOf(trashed, carried), noErr);
    ASSERT_NE(carried.GetEntry(AppleDouble::kResourceForkID), nullptr);
    EXPECT_EQ(*carried.GetEntry(AppleDouble::kResourceForkID), rsrctest::GoldenFork());

    const std::string info = ReadText(trash + "/info/IMG 1%.jpg.trashinfo");
    // "[Trash Info]", the Path, and a local DeletionDate "YYYY-MM-DDThh:mm:ss".
    const std::string head = "[Trash Info]\nPath=" + TrashInfoEncodePath(item) + "\nDeletionDate=";
    ASSERT_EQ(info.compare(0, head.size(), head), 0) << info;
    const std::string date = info.substr(head.size());
    // 19 characters of date and time and the closing newline.
    ASSERT_EQ(date.size(), 20u) << info;
    for (std::size_t i = 0; i < 19; ++i) {
        // Gives the character expected at each index: dashes at 4 and 7, T at 10, colons at 13 and
        // 16. The mark # stands for a digit.
        const char expected = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '#';
        if (expected == '#')
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(date[i]))) << info;
        else
            EXPECT_EQ(date[i], expected) << info;
    }
    EXPECT_EQ(date[19], '\n');
    EXPECT_NE(info.find("My%20Images/IMG%201%25.jpg"), std::string::npos);
}

TEST(Trash, ASecondItemOfTheSameNameGetsAFreeName)
{
    const std::string folder = Scratch("trash/twice");
    Touch(folder + "/a.jpg", "first");
    ASSERT_EQ(MoveItemToTrash(folder + "/a.jpg"), noErr);
    // The first move took the file away, so it is made again with other contents to tell the two
    // apart in the trash.
    Touch(folder + "/a.jpg", "second");
    std::string trashed;
    ASSERT_EQ(MoveItemToTrash(folder + "/a.jpg", &trashed), noErr);
    // The number goes before the extension, and the info file takes the same new name. The exact
    // result needs a.jpg to be free in the trash when the test starts.
    EXPECT_EQ(trashed, HomeTrashPath() + "/files/a.2.jpg");
    EXPECT_EQ(ReadText(HomeTrashPath() + "/files/a.jpg"), "first");
    EXPECT_TRUE(Exists(HomeTrashPath() + "/info/a.2.jpg.trashinfo"));
}

TEST(Trash, RefusesMissingItemsAndRelativePaths)
{
    EXPECT_EQ(MoveItemToTrash(Scratch("trash/none") + "/missing.jpg"), fnfErr);
    EXPECT_EQ(MoveItemToTrash("relative/a.jpg"), paramErr);
    // A refused item must leave no info file behind, since that would describe something that is
    // not in the trash.
    EXPECT_FALSE(Exists(HomeTrashPath() + "/info/missing.jpg.trashinfo"));
}

TEST(Trash, EncodesPathsAsURLs)
{
    // Slashes, letters and the marks ~ _ - . stay as they are. Other bytes become a percent sign
    // and two uppercase hex digits, byte by byte, so the two UTF-8 bytes of one accented letter
    // give %C3%A9.
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        { "/a/b.jpg", "/a/b.jpg" },
        { "/a b/c#d?.jpg", "/a%20b/c%23d%3F.jpg" },
        { "/caf\xC3\xA9", "/caf%C3%A9" },
        { "/x~_-.y", "/x~_-.y" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashInfoEncodePath(c.path), c.encoded) << c.path;
}
