// Alias records: their byte format, damaged records, resolution after a
// rename, a move and a restart, and Finder alias files.

#include "files/Aliases.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"
#include "files/Sidecar.h"
#include "base/MacMemory.h"

#include "IdentityTestSupport.h"
#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

using namespace idtest;

namespace {

// Resolves symbolic links so that expected paths can be compared as plain text. realpath fails on
// a path that does not exist, and then the path comes back unchanged, so create the folder before
// calling this.
std::string Real(const std::string& path)
{
    char real[PATH_MAX] = { 0 };
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string Resolve(AliasHandle alias, Boolean* changed = nullptr)
{
    std::string path;
    return ResolveAliasToPath(alias, path, changed) == noErr ? path : std::string("<none>");
}

} // namespace

TEST(AliasRecord, IsStoredLittleEndianFieldByField)
{
    // Each field has a value whose bytes differ, or a text of its own length, so a swapped field
    // or byte order shows in the hex below. The empty server checks that an empty text still takes
    // up its length.
    AliasRecordInfo info;
    info.kind = 1;
    info.vRefNum = -101;
    info.folderID = 0x12345678;
    info.inode = 0x0102030405060708ull;
    info.volumeUUID = "U";
    info.volumeName = "Card";
    info.server = "";
    info.relativePath = "a/b";
    info.name = "b";
    info.birth = 0x1112131415161718ull;
    const std::vector<unsigned char> bytes = SerializeAliasRecord(info);
    // Numbers are stored low byte first: version 2 is 0200 and -101 (0xFF9B) is 9bff. Each text
    // follows a two-byte length, so "Card" is 0400 43617264. The birth time comes last, which
    // makes 49 bytes, 41 of them before it.
    EXPECT_EQ(bytes, vorltest::FromHex(
              "56414c53" "0200" "0100" "9bff" "78563412" "0807060504030201"
              "010055" "040043617264" "0000" "0300612f62" "010062" "1817161514131211"));
    AliasRecordInfo back;
    ASSERT_TRUE(ParseAliasRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.folderID, info.folderID);
    EXPECT_EQ(back.inode, info.inode);
    EXPECT_EQ(back.birth, info.birth);
    EXPECT_EQ(back.vRefNum, -101);
    EXPECT_EQ(back.relativePath, "a/b");

    // A record of the first version (no birth time) is still read.
    const std::vector<unsigned char> first = vorltest::FromHex(
        "56414c53" "0100" "0100" "9bff" "78563412" "0807060504030201"
        "010055" "040043617264" "0000" "0300612f62" "010062");
    // The same object is parsed into again and still holds the birth time of the version 2 record,
    // so the zero expected below also shows that parsing an old record clears that field.
    ASSERT_TRUE(ParseAliasRecord(first.data(), first.size(), back));
    EXPECT_EQ(back.inode, info.inode);
    EXPECT_EQ(back.birth, 0u);
    EXPECT_EQ(back.name, "b");

    // Every truncation, another version and a bad magic are refused.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ParseAliasRecord(bytes.data(), n, back)) << n;
    // Byte 4 is the low byte of the version, right after the four magic bytes. The truncation loop
    // above also covers n = 41, where the bytes end just as a version 1 record would but still say
    // version 2, so they are refused.
    std::vector<unsigned char> other = bytes;
    other[4] = 3;
    EXPECT_FALSE(ParseAliasRecord(other.data(), other.size(), back));
    other = bytes;
    other[0] = 'X';
    EXPECT_FALSE(ParseAliasRecord(other.data(), other.size(), back));
    Str63 name = { 0 };
    // Ten zero bytes have neither the magic nor room for the fixed fields. Both calls that take a
    // handle must answer paramErr for them.
    Handle junk = NewHandleClear(10);
    EXPECT_EQ(GetAliasInfo(junk, asiAliasName, name), paramErr);
    std::string path;
    EXPECT_EQ(ResolveAliasToPath(junk, path), paramErr);
    DisposeHandle(junk);
}

TEST(AliasRecord, FindsAFolderAfterARenameAMoveAndARestart)
{
    const std::string top = Real(Scratch("alias/top"));
    MakeFolders(top + "/Main Images");
    MakeFolders(top + "/Elsewhere");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAliasOfPath(top + "/Main Images", &alias), noErr);
    // Starts as true so that the EXPECT_FALSE below passes only if resolving really writes the
    // flag.
    Boolean changed = true;
    EXPECT_EQ(Resolve(alias, &changed), top + "/Main Images");
    EXPECT_FALSE(changed);

    // Renamed and moved by another program, then the process restarted.
    ASSERT_EQ(std::rename((top + "/Main Images").c_str(), (top + "/Renamed").c_str()), 0);
    // Stands in for the restart by dropping the identity registry held in memory, so the next
    // lookup cannot lean on what this process had loaded.
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(Resolve(alias, &changed), top + "/Renamed");
    EXPECT_TRUE(changed);
    // This time the parent folder changes as well as the name, while the alias still holds what
    // was recorded for "Main Images".
    ASSERT_EQ(std::rename((top + "/Renamed").c_str(), (top + "/Elsewhere/Moved").c_str()), 0);
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(Resolve(alias), top + "/Elsewhere/Moved");

    Str63 name = { 0 };
    // The stored name is the one from when the alias was made. Resolving it to "Renamed" and then
    // to "Moved" has not rewritten it.
    ASSERT_EQ(GetAliasInfo(alias, asiAliasName, name), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Main Images");
    DisposeHandle(alias);
}

TEST(AliasRecord, FindsAFileInItsRenamedFolderAndGivesFnfErrWhenItIsGone)
{
    const std::string top = Real(Scratch("alias/file"));
    MakeFolders(top + "/Jobs");
    // The search for a gone file matches by name across the volume: a name
    // of this process alone, so a copy of this test running beside it (the
    // whole-binary run) cannot answer for it.
    const std::string file = "order-" + std::to_string(::getpid()) + ".xml";
    Touch(top + "/Jobs/" + file, "x");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAliasOfPath(top + "/Jobs/" + file, &alias), noErr);
    // Only the parent is renamed. The file keeps its name and inode, but the path recorded for it
    // no longer exists.
    ASSERT_EQ(std::rename((top + "/Jobs").c_str(), (top + "/Jobs 2").c_str()), 0);
    EXPECT_EQ(Resolve(alias), top + "/Jobs 2/" + file);
    FSSpec fileSpec {};
    // The FSSpec form of resolving must find the same file. The null last argument shows that the
    // changed flag is optional.
    ASSERT_EQ(ResolveAlias(nullptr, alias, &fileSpec, nullptr), noErr);
    EXPECT_EQ(SpecName(fileSpec), file);
    std::remove((top + "/Jobs 2/" + file).c_str());
    EXPECT_EQ(Resolve(alias), "<none>");
    DisposeHandle(alias);
}

TEST(AliasFile, IsALinkWithAliasFinderInfoAndIsNeverReplaced)
{
    const std::string top = Real(Scratch("alias/files"));
    const std::string target = Touch(top + "/Editor", "app");
    const std::string aliasPath = top + "/Editor alias";
    ASSERT_EQ(MakeFinderAliasFile(aliasPath, target, MakeOSType("8BIM")), noErr);
    char link[PATH_MAX] = { 0 };
    // readlink does not terminate its result. The zeroed buffer and the byte held back keep the
    // text terminated.
    ASSERT_GT(::readlink(aliasPath.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), target);
    unsigned char finder[32] = { 0 };
    ASSERT_EQ(ReadFinderInfoBytes(aliasPath, finder), noErr);
    EXPECT_EQ(std::vector<unsigned char>(finder, finder + 10), vorltest::FromHex("616472703842494d8000")); // 'adrp' '8BIM' kIsAlias

    const std::string other = Touch(top + "/Other", "x");
    // The second call differs in both target and creator, so the checks below can tell whether a
    // refused call altered the link or its Finder info.
    EXPECT_EQ(MakeFinderAliasFile(aliasPath, other, MakeOSType("ZARe")), dupFNErr);
    ASSERT_GT(::readlink(aliasPath.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), target);
    ASSERT_EQ(ReadFinderInfoBytes(aliasPath, finder), noErr);
    // Bytes 4 to 7 hold the creator. They must still read '8BIM', not the 'ZARe' of the refused
    // call.
    EXPECT_EQ(std::vector<unsigned char>(finder + 4, finder + 8), vorltest::FromHex("3842494d"));
}

TEST(AliasRecord, TheSearchForAGoneItemIsShortStaysOnItsVolumeAndIsNotRepeated)
{
    const std::string top = Real(Scratch("alias/gone"));
    // A name of this process alone (see above).
    const std::string file = "gone order " + std::to_string(::getpid()) + ".xml";
    MakeFolders(top + "/Jobs");
    Touch(top + "/Jobs/" + file, "x");
    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAliasOfPath(top + "/Jobs/" + file, &alias), noErr);
    std::remove((top + "/Jobs/" + file).c_str());
    // Without the loaded registry, the lookup has to work from the record and the disk.
    ForgetLoadedIdentityRegistryForTesting();

    // An item of that name on another file system mounted inside the volume
    // is not the one (when a small file system can be mounted here).
    vorltest::SmallDisk other(top + "/mounted", 64 * 1024);
    // Where no disk can be mounted this step is left out, and the rest of the test still holds.
    if (other.Mounted())
        Touch(other.Path() + "/" + file, "another disk");

    std::string path;
    OSErr err = noErr;
    // The limit covers the whole failed search. The lambda writes err and path by reference, so
    // both can be checked after it.
    EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [&] { err = ResolveAliasToPath(alias, path); }));
    EXPECT_EQ(err, fnfErr) << path;

    // Put back near its place: the walk that found nothing is not repeated...
    MakeFolders(top + "/Archive");
    Touch(top + "/Archive/" + file, "x");
    EXPECT_EQ(ResolveAliasToPath(alias, path), fnfErr) << path;
    // ...until the run forgets it; then the nearest one is found first.
    ForgetAliasWalkMissesForTesting();
    // A copy on the mounted disk, if there is one, has the same name, so the expected path also
    // shows that the search stayed on its own volume.
    EXPECT_EQ(Resolve(alias), top + "/Archive/" + file);
    DisposeHandle(alias);
}

TEST(AliasRecord, AFileThatTookTheInodeOfAGoneOneIsNotIt)
{
    // Inodes are reused at once after a delete: the record's inode now
    // belongs to another file of the volume, born later.
    const std::string top = Real(Scratch("alias/reused"));
    const std::string file = "gone " + std::to_string(::getpid()) + ".jpg";
    MakeFolders(top + "/Sitting");
    MakeFolders(top + "/Other");
    Touch(top + "/Sitting/" + file, "x");
    AliasHandle made = nullptr;
    ASSERT_EQ(NewAliasOfPath(top + "/Sitting/" + file, &made), noErr);
    AliasRecordInfo info;
    // The record is read straight from the handle's memory. The parsed info keeps its own copies
    // of the texts, so the handle can be disposed of right after.
    ASSERT_TRUE(ParseAliasRecord(reinterpret_cast<const unsigned char*>(*made), std::size_t(GetHandleSize(made)), info));
    DisposeHandle(made);
    std::remove((top + "/Sitting/" + file).c_str());
    ::usleep(2000);
    // Name and folder both differ from the recorded ones, so only the inode can lead to this file.
    // The short sleep before it keeps the two birth times apart.
    const std::string newcomer = top + "/Other/IMG_" + std::to_string(::getpid()) + ".JPG";
    Touch(newcomer, "y");
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, newcomer.c_str(), 0, STATX_INO | STATX_BTIME, &sx), 0);
    // The mask tells whether the file system supplied a birth time. Seconds and nanoseconds are
    // joined into one nanosecond count, the form compared with the record's; 2 s and 5 ns give
    // 2000000005. Zero means unknown.
    const UInt64 newcomerBirth = (sx.stx_mask & STATX_BTIME)
        ? UInt64(sx.stx_btime.tv_sec) * 1000000000ull + sx.stx_btime.tv_nsec : 0;
    if (newcomerBirth == 0 || info.birth == 0)
        GTEST_SKIP() << "this file system keeps no birth times";

    // All three cases carry the newcomer's inode and differ only in birth time. A different time
    // rejects the match, zero leaves the inode to decide alone, and an equal time confirms it.
    struct Case {
        const char* what;
        UInt64 birth;
        std::string expected;
    } cases[] = {
        { "born before the newcomer", info.birth, "<none>" },
        { "an old record without a birth time", 0, newcomer },
        { "the newcomer itself", newcomerBirth, newcomer },
    };
    for (const Case& c : cases) {
        AliasRecordInfo reused = info;
        // The inode is written into the record by hand, so the test does not depend on the file
        // system really reusing the number.
        reused.inode = sx.stx_ino;
        reused.birth = c.birth;
        const std::vector<unsigned char> bytes = SerializeAliasRecord(reused);
        Handle alias = nullptr;
        // PtrToHand makes a new handle with a copy of the bytes, so each round has its own alias
        // to dispose of.
        ASSERT_EQ(PtrToHand(bytes.data(), &alias, Size(bytes.size())), noErr);
        EXPECT_EQ(Resolve(reinterpret_cast<AliasHandle>(alias)), c.expected) << c.what;
        DisposeHandle(alias);
    }
}
