// Folder aliases in user defaults and Finder alias files.

#include "foundation/AppFolders.h"
#include "foundation/FolderAliases.h"

#include "FileTestSupport.h"
#include "foundation/FileIdentity.h"

#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using namespace filetest;

namespace {

// Checks two ways of remembering a place: alias records kept in the user defaults under
// "AliasHandle" and a number, and alias files that are symbolic links with Finder info. Restart
// comes between saving and resolving; it resets the standard user defaults and forgets the loaded
// identity registry, so a lookup cannot lean on what the process still held. The alias file tests
// work in scratch folders and read the link itself to see where it points. The last test runs a
// shell script from the bundle resources and reads back the arguments it received.
void Restart()
{
    UserDefaults::resetStandardUserDefaults();
    ForgetLoadedIdentityRegistryForTesting();
}

} // namespace

TEST(FolderAliases, AFolderRenamedAfterSavingResolvesToItsNewNameAfterARestart)
{
    const std::string top = Scratch("aliases/top");
    MakeFolders(top + "/Main Images");
    FSSpec folder = ItemSpec(top, "Main Images");
    SaveFSSpecAsAliasHandle(&folder, 4505);
    SaveFSSpecAsAliasHandle(&folder, 4505); // saved twice: one key, the newer record
    EXPECT_TRUE(ReadFromMyUserDefaults("AliasHandle 4505").isData());

    // Renames with the plain C call, past the alias functions, so the saved record is not told of
    // the new name.
    ASSERT_EQ(std::rename((top + "/Main Images").c_str(), (top + "/Images 2026").c_str()), 0);
    Restart();

    tFolderFSSpec record {};
    record.aliasID = 4505;
    // These two names are preset to show that resolving fills in name and parID and leaves the
    // other fields of the record as they were.
    record.volName = CStr31_AC("Kept");
    record.defaultName = CStr31_AC("MAIN");
    ASSERT_TRUE(validateIfAliasHandle(&record));
    EXPECT_EQ(Name(record.name.Data()), "Images 2026");
    EXPECT_EQ(static_cast<long>(record.parID), static_cast<long>(FolderSpec(top).parID));
    EXPECT_EQ(Name(record.volName.Data()), "Kept");
    EXPECT_EQ(Name(record.defaultName.Data()), "MAIN");

    AliasHandle alias = ReadAliasHandle(4505);
    ASSERT_NE(alias, nullptr);
    // The length byte 9 makes the server name non-empty, so the 0 expected below proves that
    // getAliasInfo writes it.
    Str63 server = { 9 }, volume = { 0 }, target = { 0 };
    EXPECT_EQ(getAliasInfo(alias, server, volume, target), 0);
    EXPECT_EQ(server[0], 0);
    // The record still tells the name from the time of saving, although the folder now resolves as
    // "Images 2026".
    EXPECT_EQ(Name(target), "Main Images");
    DisposeHandle(alias);
    EXPECT_EQ(getServerNameFromAliasHandleID(4505, server), 0);
}

TEST(FolderAliases, NothingStoredOrNotAnAliasGivesNoResult)
{
    Str63 server = { 0 };
    EXPECT_EQ(ReadAliasHandle(4509), nullptr);
    EXPECT_EQ(getServerNameFromAliasHandleID(4509, server), -1);
    EXPECT_EQ(getAliasInfo(nullptr, server, server, server), -1);
    // Number 4506 has data that is no alias and 4507 has no entry; both must be refused.
    WriteToMyUserDefaults(PlistValue(QByteArray("not an alias")), "AliasHandle 4506", true);
    FSSpec fileSpec {};
    EXPECT_FALSE(validateIfAliasHandle(&fileSpec, 4506));
    EXPECT_FALSE(validateIfAliasHandle(&fileSpec, 4507));
}

TEST(FolderAliases, AnAliasFileIsWrittenOnceAndNeverReplaced)
{
    vorltest::RecordingAlertPresenter presenter;
    const std::string top = Scratch("aliases/files");
    gImageEditorFolder = EmptyName(FolderSpec(MakeFolders(top + "/Editor Folder")));
    Touch(top + "/Photo Editor");
    FSSpec target = ItemSpec(top, "Photo Editor");
    ASSERT_TRUE(writeAliasFile(target, 1));
    const std::string aliasPath = top + "/Editor Folder/Photo Editor alias";
    char link[4096] = { 0 };
    // readlink adds no terminating zero; the buffer is zeroed and one byte held back, so the text
    // stays terminated.
    ASSERT_GT(::readlink(aliasPath.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), top + "/Photo Editor");
    FSSpec aliasSpec = ItemSpec(top + "/Editor Folder", "Photo Editor alias");
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&aliasSpec, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("adrp"));
    EXPECT_EQ(info.fdCreator, MakeOSType("8BIM")); // the unknown creator of kind 1
    EXPECT_TRUE(info.fdFlags & kIsAlias);

    // Over an existing alias file: false, and the old one stays as it was.
    struct stat before {}, after {};
    // lstat looks at the link and not at its target, so an equal inode number afterwards means the
    // same link is still there.
    ASSERT_EQ(::lstat(aliasPath.c_str(), &before), 0);
    // Empties the name again, so the second call starts from the same folder spec as the first,
    // whatever that call left in it.
    gImageEditorFolder.name[0] = 0;
    EXPECT_FALSE(writeAliasFile(target, 1));
    ASSERT_EQ(::lstat(aliasPath.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_GT(::readlink(aliasPath.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), top + "/Photo Editor");
    EXPECT_FALSE(writeAliasFile(target, 4)); // no folder for other kinds
}

TEST(FolderAliases, TheDatabaseAliasReplacesAnOlderOne)
{
    const std::string top = Scratch("aliases/db");
    Touch(top + "/one.db");
    Touch(top + "/two.db");
    const FSSpec folder = EmptyName(FolderSpec(MakeFolders(top + "/Links")));
    ASSERT_TRUE(writeAliasFileForDatabase(ItemSpec(top, "one.db"), folder));
    // The link has a fixed name that does not depend on the target, so this second call meets the
    // link to one.db.
    ASSERT_TRUE(writeAliasFileForDatabase(ItemSpec(top, "two.db"), folder));
    char link[4096] = { 0 };
    ASSERT_GT(::readlink((top + "/Links/Database File Alias").c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), top + "/two.db");
}

TEST(FolderAliases, CreateAliasRunsTheBundleScriptWithArgumentsNotACommandLine)
{
    const std::string resources = Scratch("aliases/Resources");
    SetBundleResourcesPath(resources);
    EXPECT_EQ(createAlias("/a", "/b"), -1); // no script: nothing runs

    const std::string out = resources + "/out.txt";
    std::FILE* script = std::fopen((resources + "/createAlias.sh").c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The doubled percent signs leave "%s|%s" for the shell's printf, which writes both arguments
    // with a bar between them. Status 3 can be confused neither with success nor with the -1 of a
    // refusal.
    std::fprintf(script, "printf '%%s|%%s' \"$1\" \"$2\" > '%s'\nexit 3\n", out.c_str());
    std::fclose(script);
    // A script others may write is refused.
    ::chmod((resources + "/createAlias.sh").c_str(), 0666);
    EXPECT_EQ(createAlias("/a", "/b"), -1);
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
    ::chmod((resources + "/createAlias.sh").c_str(), 0644);
    // Pasted into a command line, the quotes and $(id) would be acted on by the shell; as separate
    // arguments they arrive letter for letter.
    EXPECT_EQ(createAlias("/x\"; touch /tmp/pwned; \"", "/place $(id)"), 3);
    std::FILE* in = std::fopen(out.c_str(), "r");
    ASSERT_NE(in, nullptr);
    char text[256] = { 0 };
    ASSERT_NE(std::fgets(text, sizeof text, in), nullptr);
    std::fclose(in);
    EXPECT_EQ(std::string(text), "/x\"; touch /tmp/pwned; \"|/place $(id)");
}
