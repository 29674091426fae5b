// The e-mail table loaded through the alias an image keeps as resource
// 'Pref' 1000.

#include "foundation/FolderAliases.h"

#include "FileTestSupport.h"
#include "foundation/EmailAddresses.h"

#include "base/MacMemory.h"
#include "files/Resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace filetest;

namespace {

// Loads the e-mail table through an image: each image gets a 'Pref' 1000 resource holding an
// alias, and checkIfFileIsAlreadSaved follows it to a data file. The table behind
// getMyEmailAddresses is shared by the tests, so presetTable puts a known address in it before
// each check. Afterwards the first record shows either the address from the file or the preset
// one, which tells whether the table was loaded.
constexpr OSType kPref = MakeOSType("Pref");

// A saved e-mail data file of `size` bytes whose first record is filled.
void writeDataFile(const std::string& path, std::size_t size)
{
    std::string bytes(size, ' ');
    auto put = [&bytes](std::size_t offset, const std::string& value) {
        // A value that would cross the end is left out, so the file keeps its exact size. The last
        // one ends at 65 + 22 = 87, well inside the sizes used here.
        if (offset + value.size() <= bytes.size())
            bytes.replace(offset, value.size(), value);
    };
    // The fields start 25 bytes apart, last name before first name; the rest of each field stays
    // blank.
    put(15, "Miller");
    put(40, "Ann");
    put(65, "ann.miller@example.com");
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// Gives the image resource 'Pref' 1000 holding `data`.
void addPrefResource(const FSSpec& image, Handle data)
{
    FSpCreateResFile(&image, MakeOSType("8BIM"), MakeOSType("JPEG"), 0);
    // AddResource adds to the current resource file, which opening makes this one, and the handle
    // then belongs to that file. Closing writes the resource out, so callers must not dispose of
    // the handle.
    const SInt16 refNum = FSpOpenResFile(&image, fsRdWrPerm);
    ASSERT_GT(refNum, 0);
    AddResource(data, kPref, 1000, reinterpret_cast<const unsigned char*>("\x00"));
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(refNum);
}

Handle aliasOf(const std::string& path)
{
    // ASSERT macros need a function returning void, so a failure here is only recorded and the
    // handle is returned as it is.
    AliasHandle alias = nullptr;
    EXPECT_EQ(NewAliasOfPath(path, &alias), noErr);
    return alias;
}

std::string firstEmail()
{
    return std::string(getMyEmailAddresses()->records[0].emailAddress.Bytes());
}

void presetTable()
{
    getMyEmailAddresses()->records[0].emailAddress = CStr63_AC("old@example.com");
}

} // namespace

TEST(SavedEmailRecord, FollowsTheImagesAliasToTheDataFile)
{
    const std::string folder = Scratch("saved/ok");
    writeDataFile(folder + "/customer.eml", 1000);
    vorltest::WriteFileBytes(folder + "/IMG_0001.jpg", { 0xFF, 0xD8 });
    const FSSpec image = ItemSpec(folder, "IMG_0001.jpg");
    addPrefResource(image, aliasOf(folder + "/customer.eml"));
    // The alias finds the data file after it was renamed.
    ASSERT_EQ(std::rename((folder + "/customer.eml").c_str(), (folder + "/customer 2.eml").c_str()), 0);

    presetTable();
    checkIfFileIsAlreadSaved(image);
    const tEmailRecord& record = getMyEmailAddresses()->records[0];
    EXPECT_EQ(firstEmail(), "ann.miller@example.com");
    EXPECT_EQ(std::string(record.firstName.Bytes()), "Ann");
    EXPECT_EQ(std::string(record.lastName.Bytes()), "Miller");
}

TEST(SavedEmailRecord, ADataFileShorterThan1000BytesIsReadAsFarAsItHoldsTheTable)
{
    const std::string folder = Scratch("saved/short");
    writeDataFile(folder + "/fields.eml", 615);  // every field, nothing after
    // At 600 bytes the first record is still whole, ending at byte 87, yet the test expects
    // nothing of it in the table: a file too short for all fields is not loaded in part.
    writeDataFile(folder + "/cut.eml", 600);     // the last address cut off
    vorltest::WriteFileBytes(folder + "/a.jpg", { 1 });
    vorltest::WriteFileBytes(folder + "/b.jpg", { 1 });
    addPrefResource(ItemSpec(folder, "a.jpg"), aliasOf(folder + "/fields.eml"));
    addPrefResource(ItemSpec(folder, "b.jpg"), aliasOf(folder + "/cut.eml"));

    presetTable();
    checkIfFileIsAlreadSaved(ItemSpec(folder, "a.jpg"));
    EXPECT_EQ(firstEmail(), "ann.miller@example.com");

    presetTable();
    checkIfFileIsAlreadSaved(ItemSpec(folder, "b.jpg"));
    EXPECT_EQ(firstEmail(), "old@example.com");
}

TEST(SavedEmailRecord, AnythingMissingLeavesTheTableAlone)
{
    const std::string folder = Scratch("saved/missing");
    writeDataFile(folder + "/gone.eml", 1000);
    for (const char* name : { "plain.jpg", "notalias.jpg", "gone.jpg" })
        vorltest::WriteFileBytes(folder + "/" + name, { 1 });

    Handle junk = nullptr;
    // 19 is the length of the text without its terminating zero.
    ASSERT_EQ(PtrToHand("not an alias record", &junk, 19), noErr);
    addPrefResource(ItemSpec(folder, "notalias.jpg"), junk);
    addPrefResource(ItemSpec(folder, "gone.jpg"), aliasOf(folder + "/gone.eml"));
    // Removed only now, since the alias had to be made while its target existed.
    ASSERT_EQ(std::remove((folder + "/gone.eml").c_str()), 0);

    for (const char* name : { "plain.jpg", "notalias.jpg", "gone.jpg", "nosuchfile.jpg" }) {
        // Preset anew for each image, so a wrong load by one cannot hide behind or spoil the next.
        presetTable();
        checkIfFileIsAlreadSaved(ItemSpec(folder, name));
        EXPECT_EQ(firstEmail(), "old@example.com") << name;
    }
    // Looking for the resource writes nothing into an image that has none.
    EXPECT_FALSE(Exists(folder + "/._plain.jpg"));
    // An image that does not exist must not gain a sidecar either.
    EXPECT_FALSE(Exists(folder + "/._nosuchfile.jpg"));
}
