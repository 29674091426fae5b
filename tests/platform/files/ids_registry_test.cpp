// Persistent folder ids and volume reference numbers.
#include "IdentityTestSupport.h"
#include "files/DirectoryIDs.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "files/Volumes.h"

#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <set>

using namespace idtest;

namespace {

// Asking for the id is also what registers a folder that has none yet, so the place of this call
// in a test matters. A failure is reported without stopping the test, and the id is then whatever
// the call left, starting from 0.
SInt32 IdOf(const std::string& path, SInt16* vRefNum = nullptr)
{
    SInt16 v = 0;
    SInt32 id = 0;
    EXPECT_EQ(DirIDOfPath(path, &v, &id), noErr) << path;
    if (vRefNum)
        *vRefNum = v;
    return id;
}

// Calls that expect an error use this for its check alone and drop the returned path.
std::string PathOf(SInt16 vRefNum, SInt32 id, OSErr expected = noErr)
{
    std::string path;
    EXPECT_EQ(PathOfDirID(vRefNum, id, path), expected) << id;
    return path;
}

} // namespace

TEST(DirectoryIDs, RootIsTwoItsParentOneAndTheRootVolumeMinus100)
{
    EXPECT_EQ(IdOf("/"), fsRtDirID);
    SInt16 v = 0;
    IdOf(Scratch("a"), &v);
    EXPECT_EQ(v, kRootVolumeRefNum);
    EXPECT_EQ(PathOf(kRootVolumeRefNum, fsRtDirID), "/");
    PathOf(kRootVolumeRefNum, fsRtParID, dirNFErr);
    PathOf(kRootVolumeRefNum, 0x40000123, dirNFErr); // a file number is no folder
    // Folder id 2 is good on the root volume, but an unknown volume number is reported as nsvErr
    // before the folder counts.
    PathOf(12345, fsRtDirID, nsvErr);
}

TEST(DirectoryIDs, OneFolderOneIdThatSurvivesARestart)
{
    std::string a = Scratch("photos/sitting 1");
    std::string b = Scratch("photos/sitting 2");
    SInt32 idA = IdOf(a);
    // Ids for ordinary folders start no lower than 16, which keeps them clear of the fixed 1 and
    // 2.
    EXPECT_GE(idA, 16);
    EXPECT_EQ(IdOf(a), idA);
    EXPECT_NE(IdOf(b), idA);
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idA), a);

    // This stands in for a restart: what is in memory is dropped, so the answers below have to
    // come from the registry file.
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(IdOf(a), idA);
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idA), a);

    struct stat st {};
    ASSERT_EQ(::stat(IdentityRegistryPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A search with rfind from position 0 can match just at the start, so this checks that the
    // path begins with the data folder.
    EXPECT_EQ(IdentityRegistryPath().rfind(std::string(std::getenv("XDG_DATA_HOME")) + "/VORL-X/", 0), 0u);
}

TEST(DirectoryIDs, ProcessesStartedTogetherGetTheSameIds)
{
    // Every process registers the same shared folders (in its own order)
    // and one folder of its own, all at once.
    const int kProcesses = 4;
    const int kShared = 12;
    std::vector<std::string> shared;
    for (int i = 0; i < kShared; ++i)
        shared.push_back(Scratch("shared/f" + std::to_string(i)));
    // This pipe is the starting gate. Nothing is ever written to it: the children block in read
    // until the last write end is closed, and end of file then lets them all go at once.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int p = 0; p < kProcesses; ++p) {
        std::string own = Scratch("own/p" + std::to_string(p));
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child first closes its own copy of the gate's write end, since with that copy open
        // its read would never see end of file. It reports trouble by exit code (2 gate, 3 id, 4
        // report), because a failed expectation in a child would not reach the parent's test
        // result.
        if (pid == 0) {
            ::close(go[1]);
            char c;
            if (::read(go[0], &c, 1) < 0)
                ::_exit(2);
            // The fork copied whatever registry the parent had loaded. Dropping it makes each
            // child load the file itself, as a separately started program would.
            ForgetLoadedIdentityRegistryForTesting();
            std::string report;
            for (int k = 0; k < kShared; ++k) {
                // The starting points are 5 apart, modulo 12: the processes begin at folders 0, 5,
                // 10 and 3, so they register different folders at the same moment.
                int i = (k + p * 5) % kShared;
                SInt32 id = 0;
                if (DirIDOfPath(shared[i], nullptr, &id) != noErr)
                    ::_exit(3);
                report += std::to_string(i) + " " + std::to_string(id) + "\n";
            }
            SInt32 ownID = 0;
            if (DirIDOfPath(own, nullptr, &ownID) != noErr)
                ::_exit(3);
            report += "own " + std::to_string(ownID) + "\n";
            if (::write(out[1], report.data(), report.size()) < 0)
                ::_exit(4);
            ::_exit(0);
        }
        ::close(out[1]);
        children.emplace_back(pid, out[0]);
    }
    ::close(go[0]);
    ::close(go[1]); // all start now
    std::map<int, std::set<SInt32>> seen;
    std::set<SInt32> own;
    for (auto& [pid, fd] : children) {
        std::string text;
        char buf[512];
        ssize_t n;
        // End of file comes when the child exits, because the parent closed its own write end
        // right after the fork. Reading before waitpid also means a child cannot hang on a full
        // pipe.
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            text.append(buf, n);
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::istringstream in(text);
        std::string key;
        long id;
        while (in >> key >> id) {
            if (key == "own")
                own.insert(static_cast<SInt32>(id));
            else
                seen[std::stoi(key)].insert(static_cast<SInt32>(id));
        }
    }
    // The children wrote ids that the parent has not loaded, so it must read the file again before
    // it compares.
    ForgetLoadedIdentityRegistryForTesting();
    std::set<SInt32> all;
    for (int i = 0; i < kShared; ++i) {
        // One element means that all the processes got the same id. It has to be an ASSERT, since
        // the next line reads the first element and an empty set has none.
        ASSERT_EQ(seen[i].size(), 1u) << "folder " << i << " got several ids";
        EXPECT_EQ(*seen[i].begin(), IdOf(shared[i]));
        all.insert(*seen[i].begin());
    }
    // A set drops duplicates, so a size of 4 shows that no two processes gave their own folders
    // the same id. The loop below compares those ids with the shared ones.
    EXPECT_EQ(own.size(), static_cast<std::size_t>(kProcesses));
    for (SInt32 id : own)
        EXPECT_TRUE(all.insert(id).second) << "id " << id << " given twice";
}

TEST(DirectoryIDs, MovesThroughTheLayerCarryIdsAndDescendants)
{
    std::string top = Scratch("moves");
    std::string a = MakeFolders(top + "/a/b/c");
    // The ids are taken before the moves, so what follows tests that existing ids are carried
    // along and not that new ones are made.
    SInt32 idA = IdOf(top + "/a");
    SInt32 idC = IdOf(a);
    SInt32 idTop = IdOf(top);
    FSSpec fsSpec {};
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, idTop, PStr("a"), &fsSpec), noErr);
    ASSERT_EQ(FSpRename(&fsSpec, PStr("renamed")), noErr);
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idA), top + "/renamed");
    // Folder c was not renamed itself. Its path must still change, because a folder above it did.
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idC), top + "/renamed/b/c");

    std::string dest = Scratch("moves/dest");
    FSSpec b {}, destSpec {};
    // Folder b is named through the id of its renamed parent, so this step already relies on the
    // rename having been recorded.
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, idA, PStr("b"), &b), noErr);
    ASSERT_EQ(PathToFSSpec(dest, &destSpec), noErr);
    ASSERT_EQ(FSpCatMove(&b, &destSpec), noErr);
    // Forgetting first shows that the move reached the registry file and was not just held in
    // memory.
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idC), dest + "/b/c");
    EXPECT_EQ(IdOf(dest + "/b/c"), idC);
}

TEST(DirectoryIDs, FoldersMovedByOthersAreFoundByInode)
{
    std::string top = Scratch("elsewhere");
    MakeFolders(top + "/a/b");
    SInt32 idB = IdOf(top + "/a/b");
    SInt32 idA = IdOf(top + "/a");
    // The parent moved: the child follows it through its remembered parent.
    ASSERT_EQ(::rename((top + "/a").c_str(), (top + "/a2").c_str()), 0);
    // The child is asked for before its parent, so the parent has not yet been located by a
    // question of its own.
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idB), top + "/a2/b");
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idA), top + "/a2");
    // Moved deeper under another name: found by the walk of the volume.
    MakeFolders(top + "/x/y");
    ASSERT_EQ(::rename((top + "/a2/b").c_str(), (top + "/x/y/b moved").c_str()), 0);
    // The name changed along with the place, from "b" to "b moved", so a search by name could not
    // find it.
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idB), top + "/x/y/b moved");
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(IdOf(top + "/x/y/b moved"), idB);
    // Seen at its new place before anyone asks for its id: it keeps it.
    ASSERT_EQ(::rename((top + "/x/y/b moved").c_str(), (top + "/b again").c_str()), 0);
    EXPECT_EQ(IdOf(top + "/b again"), idB);
    EXPECT_EQ(PathOf(kRootVolumeRefNum, idB), top + "/b again");
}

TEST(DirectoryIDs, AGoneFolderGivesAnErrorNeverAnotherFolder)
{
    std::string top = Scratch("gone");
    std::string a = MakeFolders(top + "/a");
    SInt32 idA = IdOf(a);
    // Deleted and made again by another program: a new folder, a new id.
    ASSERT_EQ(::rmdir(a.c_str()), 0);
    MakeFolders(a);
    // A folder exists at the old path again, but it is not the one the id was given to. Answering
    // with that path would send a caller's files into a stranger's folder.
    PathOf(kRootVolumeRefNum, idA, dirNFErr);
    SInt32 fresh = IdOf(a);
    EXPECT_NE(fresh, idA);
    // Asked once more, because the path now has a registered id and the old id must not be tied to
    // it.
    PathOf(kRootVolumeRefNum, idA, dirNFErr);
    // Deleted through the layer.
    FSSpec fsSpec {};
    // An empty name with a folder id means the folder itself.
    ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, fresh, PStr(""), &fsSpec), noErr);
    ASSERT_EQ(FSpDelete(&fsSpec), noErr);
    PathOf(kRootVolumeRefNum, fresh, dirNFErr);
    MakeFolders(a);
    EXPECT_NE(IdOf(a), fresh);
    // Ids are never given again.
    PathOf(kRootVolumeRefNum, fresh, dirNFErr);
}

TEST(DirectoryIDs, WalksDoNotFollowSymbolicLinks)
{
    std::string volume = Scratch("linkvol");
    std::string outside = Scratch("outside");
    UseVolumes({MountEntry { volume, "ext4", "/dev/sdz1", "LINK-UUID", "", false }});
    SInt16 v = 0;
    SInt32 id = IdOf(MakeFolders(volume + "/kept"), &v);
    // If the folder counted as part of the root volume, moving it to the other folder would not
    // take it off its volume, and the test would prove nothing.
    ASSERT_NE(v, kRootVolumeRefNum);
    // The folder leaves the volume; a link on the volume points at it.
    ASSERT_EQ(::rename((volume + "/kept").c_str(), (outside + "/kept").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (volume + "/link").c_str()), 0);
    // The same folder, with its inode unchanged, can be reached as link/kept. A walk that followed
    // the link would return a path outside the volume.
    PathOf(v, id, dirNFErr);
}

TEST(Volumes, ARemountedVolumeKeepsItsNumberAndIds)
{
    std::string first = Scratch("media/CARD");
    std::string other = Scratch("media/STICK");
    // One volume has a UUID and a label and the other has neither, so both ways of naming a volume
    // are covered below.
    UseVolumes({MountEntry { first, "ext4", "/dev/sdb1", "UUID-CARD", "Card", false },
                MountEntry { other, "ext4", "/dev/sdc1", "", "", false }});
    SInt16 v = VRefNumAt(first);
    SInt16 w = VRefNumAt(other);
    for (SInt16 n : {v, w}) {
        // Mounted volumes are numbered downwards from below the root volume's -100, and -9999 is
        // not to be given out.
        EXPECT_LE(n, -101);
        EXPECT_NE(n, -9999);
    }
    EXPECT_NE(v, w);
    MountedVolume info;
    ASSERT_TRUE(VolumeByRefNum(v, info));
    EXPECT_EQ(info.name, "Card");       // the label
    ASSERT_TRUE(VolumeByRefNum(w, info));
    EXPECT_EQ(info.name, "STICK");      // no label: the mount point's name
    SInt32 id = IdOf(MakeFolders(first + "/DCIM/100CANON"));

    // Unmounted and mounted again elsewhere, in a new process.
    std::string moved = vorltest::TestRoot() + "/media/CARD1";
    // Renaming the mount point plays the part of the remount. The path and the device (sdb1, then
    // sdd1) both change, while the UUID and label stay the same.
    ASSERT_EQ(::rename(first.c_str(), moved.c_str()), 0);
    ForgetLoadedIdentityRegistryForTesting();
    UseVolumes({MountEntry { moved, "ext4", "/dev/sdd1", "UUID-CARD", "Card", false }});
    EXPECT_EQ(VRefNumAt(moved), v);
    // The id is joined to the volume's present mount point, so the old path under CARD does not
    // come back.
    EXPECT_EQ(PathOf(v, id), moved + "/DCIM/100CANON");
    FSSpec fsSpec {};
    ASSERT_EQ(FSMakeFSSpec(v, id, PStr(""), &fsSpec), noErr);
    EXPECT_EQ(SpecName(fsSpec), "100CANON");
}

TEST(Volumes, VolumeInformationByIndexNameAndNumber)
{
    std::string card = Scratch("vi/card");
    UseVolumes({MountEntry { card, "vfat", "/dev/sdb1", "1234-ABCD", "EOS_DIGITAL", false },
                MountEntry { Scratch("vi/ram"), "tmpfs", "tmpfs", "", "", false }});
    Str255 name {};
    HParamBlockRec pb {};
    pb.volumeParam.ioNamePtr = name;
    // A positive index picks a volume by its place in the list, and the name buffer is then filled
    // in by the call. The root volume comes first.
    pb.volumeParam.ioVolIndex = 1;
    ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
    EXPECT_EQ(pb.volumeParam.ioVRefNum, kRootVolumeRefNum);
    // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Linux HD");
    EXPECT_NE(pb.volumeParam.ioVDrvInfo, 0);

    pb = HParamBlockRec {};
    // \x0b is 11, the length of the name. The literal is split because the 'e' that follows is a
    // hex digit and would be taken into the escape. The lower case shows that the search ignores
    // case, as the label is EOS_DIGITAL.
    Str255 wanted = "\x0b" "eos_digital";
    pb.volumeParam.ioNamePtr = wanted;
    // With -1 the name becomes input: the volume is searched for by it.
    pb.volumeParam.ioVolIndex = -1;
    ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
    EXPECT_EQ(pb.volumeParam.ioVRefNum, VRefNumAt(card));
    EXPECT_NE(pb.volumeParam.ioVDrvInfo, 0);

    pb = HParamBlockRec {};
    // The root volume is 1, the card 2 and the tmpfs 3, so 4 below is the first index past the
    // end. A caller can list the volumes by counting up until nsvErr.
    pb.volumeParam.ioVolIndex = 3; // the tmpfs: a volume without a drive
    ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
    EXPECT_EQ(pb.volumeParam.ioVDrvInfo, 0);
    pb.volumeParam.ioVolIndex = 4;
    EXPECT_EQ(PBHGetVInfoSync(&pb), nsvErr);

    XVolumeParam x {};
    x.ioVRefNum = VRefNumAt(card);
    ASSERT_EQ(PBXGetVolInfoSync(&x), noErr);
    EXPECT_GT(x.ioVTotalBytes, 0u);
    EXPECT_LE(x.ioVFreeBytes, x.ioVTotalBytes);
}

TEST(DirectoryIDs, FatVolumesMatchMovedFoldersByName)
{
    // FAT has no stable inodes: a folder moved by another program is found
    // by its name, and inodes are neither stored nor compared.
    std::string card = Scratch("fat/card");
    UseVolumes({MountEntry { card, "vfat", "/dev/sdb1", "ABCD-1234", "", false }});
    SInt16 v = 0;
    SInt32 id = IdOf(MakeFolders(card + "/DCIM/100EOS5D"), &v);
    // The target's parent must exist before the rename, and it is made by hand so that it has no
    // id of its own.
    MakeFolders(card + "/OLD");
    ASSERT_EQ(::rename((card + "/DCIM/100EOS5D").c_str(), (card + "/OLD/100EOS5D").c_str()), 0);
    EXPECT_EQ(PathOf(v, id), card + "/OLD/100EOS5D");
    std::ifstream in(IdentityRegistryPath());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The record holds the volume, the id, two zeros and the path relative to the mount point. It
    // already says OLD and not DCIM, so the lookup above also wrote the new place down.
    EXPECT_NE(text.find("D " + std::to_string(v) + " " + std::to_string(id) + " 0 0 OLD/100EOS5D\n"), std::string::npos)
        << text;
}

TEST(DirectoryIDs, ADamagedRegistryIsKeptAsideAndItsIdsAreNotGivenAgain)
{
    std::string registry = IdentityRegistryPath();
    // The registry's folder may not exist yet if no id has been stored before this test, and the
    // damaged file could not be placed without it.
    MakeFolders(registry.substr(0, registry.rfind('/')));
    std::string kept = Scratch("kept");
    // One of the three lines is a whole record, giving id 40 to the folder. Its path is stored
    // without the leading slash, which substr(1) removes.
    Touch(registry, "not a registry\nD -100 40 0 0 " + kept.substr(1) + "\nD -100 garbage\n");
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(PathOf(kRootVolumeRefNum, 40), kept); // what could be read is kept
    SInt32 id = IdOf(Scratch("after damage"));
    EXPECT_GT(id, 1000000); // lost records may have given out ids up from 41
    bool keptAside = false;
    // The name of the kept copy ends in a part the test does not know, so the folder is searched
    // for the prefix.
    if (DIR* dir = ::opendir(registry.substr(0, registry.rfind('/')).c_str())) {
        while (dirent* e = ::readdir(dir))
            keptAside |= std::string(e->d_name).rfind("identity-registry.corrupt-", 0) == 0;
        ::closedir(dir);
    }
    EXPECT_TRUE(keptAside);
}

TEST(DirectoryIDs, WhileTheDataDiskIsFullNewIdsHoldForTheRunAndAreWrittenLater)
{
    const std::string folder = Scratch("unregistered/photos");
    Touch(folder + "/a.jpg", "jpeg");
    const std::string other = Scratch("unregistered/more");
    // Copied into a string, because the pointer from getenv may not outlive the setenv below.
    const std::string savedDataHome = std::getenv("XDG_DATA_HOME");
    {
        VORL_SMALL_DISK_OR_SKIP(disk, vorltest::TestRoot() + "/data-home", 256 * 1024);
        ::setenv("XDG_DATA_HOME", disk.Path().c_str(), 1);
        // The registry now has another path, so the one loaded from the old data folder must be
        // dropped.
        ForgetLoadedIdentityRegistryForTesting();
        // This id is stored while there is still room, which gives the test a good file to compare
        // with later.
        const SInt32 earlier = IdOf(Scratch("registered"));
        const std::vector<unsigned char> written = vorltest::ReadFileBytes(IdentityRegistryPath());

        disk.Fill();
        vorltest::StderrCapture log;
        const SInt32 id = IdOf(folder);
        // Numbering goes on from the ids already loaded, even though the new one cannot be stored.
        EXPECT_GT(id, earlier);
        EXPECT_EQ(PathOf(kRootVolumeRefNum, id), folder);
        // A file in the folder opens (it failed with ioErr before).
        FSSpec file {};
        ASSERT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, PStr("a.jpg"), &file), noErr);
        SInt16 refNum = 0;
        ASSERT_EQ(FSpOpenDF(&file, fsRdPerm, &refNum), noErr);
        FSClose(refNum);
        const SInt32 next = IdOf(other);
        EXPECT_NE(next, id);
        const std::string text = log.Text();
        std::size_t reports = 0;
        // Two new ids are given while the disk is full, and the log must still carry one message
        // and not one for each.
        for (std::size_t at = text.find("not written"); at != std::string::npos; at = text.find("not written", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << text;
        // A failed write must leave the earlier file whole, byte for byte, or the ids stored
        // before would be lost with it.
        EXPECT_EQ(vorltest::ReadFileBytes(IdentityRegistryPath()), written); // the old file stays

        // The next write that succeeds takes the ids along.
        disk.Free();
        // A third new folder is what sets off the write. Forgetting right after it makes the two
        // checks below read the file, where the ids given on the full disk must now stand.
        IdOf(Scratch("unregistered/third"));
        ForgetLoadedIdentityRegistryForTesting();
        EXPECT_EQ(IdOf(folder), id);
        EXPECT_EQ(IdOf(other), next);
        // The ids of the small disk's registry must not stay in memory once the data folder is set
        // back, or later tests would go on with them.
        ForgetLoadedIdentityRegistryForTesting();
    }
    ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
}

TEST(DirectoryIDs, AFolderSearchedForInVainIsNotSearchedForAgainInTheRun)
{
    // A card without stable inodes: a lost folder is looked for by its name.
    const std::string card = Scratch("walks/card");
    UseVolumes({MountEntry { card, "vfat", "/dev/sdc1", "WALK-1234", "", false }});
    SInt16 v = 0;
    const SInt32 id = IdOf(MakeFolders(card + "/DCIM/100CANON"), &v);
    ASSERT_EQ(::rmdir((card + "/DCIM/100CANON").c_str()), 0);
    // A folder of that name on another file system mounted on the card is not it.
    vorltest::SmallDisk inside(card + "/mounted", 64 * 1024);
    // Without the mount this would make a plain folder on the card itself, which the search would
    // rightly find, so it is left out.
    if (inside.Mounted())
        MakeFolders(inside.Path() + "/100CANON");

    // The first search has to end within a second with no result, and the failure is then
    // remembered for this id.
    EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [&] { PathOf(v, id, dirNFErr); }));
    MakeFolders(card + "/OLD/100CANON");
    PathOf(v, id, dirNFErr); // the search is not repeated
    // Forgetting also clears the remembered failure, so the next question searches again and finds
    // the folder under OLD by its name.
    ForgetLoadedIdentityRegistryForTesting();
    EXPECT_EQ(PathOf(v, id), card + "/OLD/100CANON");
}
