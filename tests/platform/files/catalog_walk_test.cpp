// Walks by catalog index: what they cost the file system, and that what is
// kept between walks never hides a change, with folders watched for changes
// (local volumes) and without (network volumes).
#include "IdentityTestSupport.h"
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Sidecar.h"
#include "base/MacDates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/wait.h>

using namespace idtest;
using namespace std::chrono_literals;

namespace {

SInt32 FolderID(const std::string& path)
{
    SInt32 id = 0;
    EXPECT_EQ(DirIDOfPath(path, nullptr, &id), noErr);
    return id;
}

struct Item {
    std::string name;
    CInfoPBRec pb;
};

// One walk from index 1 until fnfErr.
std::vector<Item> Walk(SInt32 dirID, CatInfoParts parts = kCatInfoEverything)
{
    std::vector<Item> items;
    Str255 name;
    for (SInt16 i = 1;; ++i) {
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
        pb.hFileInfo.ioDirID = dirID;
        pb.hFileInfo.ioFDirIndex = i;
        OSErr err = PBGetCatInfoPartsSync(&pb, parts);
        if (err != noErr) {
            EXPECT_EQ(err, fnfErr);
            break;
        }
        pb.hFileInfo.ioNamePtr = nullptr;
        items.push_back(Item { std::string(reinterpret_cast<char*>(name + 1), name[0]), pb });
    }
    return items;
}

// One walk that only counts the items.
std::size_t Count(SInt32 dirID)
{
    std::size_t count = 0;
    Str255 name;
    CInfoPBRec pb;
    for (SInt16 i = 1;; ++i) {
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
        pb.hFileInfo.ioDirID = dirID;
        pb.hFileInfo.ioFDirIndex = i;
        if (PBGetCatInfoSync(&pb) != noErr)
            return count;
        ++count;
    }
}

const CInfoPBRec* Find(const std::vector<Item>& items, const std::string& name)
{
    for (const Item& item : items)
        if (item.name == name)
            return &item.pb;
    return nullptr;
}

bool IsOpen(const CInfoPBRec& pb)
{
    return (pb.hFileInfo.ioFlAttrib & kioFlAttribFileOpenMask) != 0;
}

CatalogCounters Since(const CatalogCounters& before)
{
    CatalogCounters now = CatalogCountersNow();
    return CatalogCounters { now.directoryReads - before.directoryReads, now.folderStats - before.folderStats,
                             now.itemStats - before.itemStats, now.writerProbes - before.writerProbes,
                             now.sidecarReads - before.sidecarReads, now.pathStats - before.pathStats };
}

// Runs a test body with folders watched and with folders not watched.
struct WatchMode {
    bool watched;
    explicit WatchMode(bool w) : watched(w) { SetCatalogWatchingForTesting(w); }
    ~WatchMode()
    {
        SetCatalogWatchingForTesting(true);
        SetCatalogRecentChangeWindowForTesting(5000);
    }
    std::string Name(const std::string& base) const { return base + (watched ? "-watched" : "-unwatched"); }
};

// A folder holding the one sub-folder "Jones", both left alone a minute ago:
// the sub-folder's path and the folder's id.
std::pair<std::string, SInt32> FolderWithOneSubFolder(const std::string& name)
{
    const std::string root = Scratch(name);
    const std::string sub = MakeFolders(root + "/Jones");
    SetFolderTime(sub, SecondsAgo(60));
    SetFolderTime(root, SecondsAgo(60));
    return { sub, FolderID(root) };
}

// Another process forgets the folder's id and gives it a new one; false
// when it could not.
bool RenewIdInAnotherProcess(const std::string& folder, SInt32 id)
{
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        NoteFolderDeleted(folder);
        SInt32 renewed = 0;
        ::_exit(DirIDOfPath(folder, nullptr, &renewed) == noErr && renewed != id ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(CatalogWalk, ANamesWalkListsWhatTheFullWalkListsAndAsksNothingPerItem)
{
    for (bool watched : {true, false}) {
        WatchMode mode(watched);
        std::string folder = Scratch(mode.Name("names"));
        Touch(folder + "/b.jpg", "12345");
        Touch(folder + "/A.jpg");
        Touch(folder + "/.hidden");
        MakeFolders(folder + "/sub");
        ::symlink("A.jpg", (folder + "/link").c_str());
        unsigned char finder[32] = {};
        std::memcpy(finder, "JPEG8BIM", 8);
        ASSERT_EQ(WriteFinderInfoBytes(folder + "/b.jpg", finder), noErr);
        SetFolderTime(folder, SecondsAgo(60));
        SInt32 id = FolderID(folder);

        std::vector<Item> full = Walk(id);
        CatalogCounters before = CatalogCountersNow();
        DropAllCatalogSnapshots();
        std::vector<Item> names = Walk(id, kCatInfoNameAndKind);
        CatalogCounters cost = Since(before);
        EXPECT_EQ(cost.itemStats + cost.writerProbes + cost.sidecarReads, 0u);
        EXPECT_EQ(cost.directoryReads, 1u);

        ASSERT_EQ(names.size(), 5u);
        ASSERT_EQ(full.size(), names.size());
        for (std::size_t i = 0; i < full.size(); ++i) {
            const HFileInfo& f = full[i].pb.hFileInfo;
            const HFileInfo& n = names[i].pb.hFileInfo;
            EXPECT_EQ(names[i].name, full[i].name);
            EXPECT_EQ(n.ioFlAttrib & kioFlAttribDirMask, f.ioFlAttrib & kioFlAttribDirMask) << full[i].name;
            EXPECT_EQ(n.ioFlParID, id);
            EXPECT_EQ(n.ioFlLgLen, 0);
            if (f.ioFlAttrib & kioFlAttribDirMask)
                EXPECT_EQ(names[i].pb.dirInfo.ioDrDirID, full[i].pb.dirInfo.ioDrDirID);
            else
                EXPECT_EQ(n.ioFlFndrInfo.fdFlags & kIsInvisible, f.ioFlFndrInfo.fdFlags & kIsInvisible) << full[i].name;
        }
        EXPECT_EQ(Find(full, "b.jpg")->hFileInfo.ioFlLgLen, 5);
        EXPECT_EQ(Find(full, "b.jpg")->hFileInfo.ioFlFndrInfo.fdType, MakeOSType("JPEG"));
        EXPECT_NE(Find(names, ".hidden")->hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible, 0);

        // Finder info alone: the one sidecar is read, nothing is stated.
        DropAllCatalogSnapshots();
        before = CatalogCountersNow();
        std::vector<Item> typed = Walk(id, kCatInfoFinderInfo);
        cost = Since(before);
        EXPECT_EQ(cost.sidecarReads, 1u);
        EXPECT_EQ(cost.itemStats + cost.writerProbes, 0u);
        EXPECT_EQ(Find(typed, "b.jpg")->hFileInfo.ioFlFndrInfo.fdCreator, MakeOSType("8BIM"));
    }
}

TEST(CatalogWalk, ChangesMadeBehindTheLayersBackShowOnTheNextWalk)
{
    struct Case {
        const char* what;
        void (*change)(const std::string& folder);
        bool (*seen)(const std::vector<Item>& items);
    };
    const Case cases[] = {
        {"appended", [](const std::string& f) { Touch(f + "/f.jpg", "0123456789"); },
         [](const std::vector<Item>& items) { return Find(items, "f.jpg")->hFileInfo.ioFlLgLen == 10; }},
        {"locked", [](const std::string& f) { ::chmod((f + "/f.jpg").c_str(), 0444); },
         [](const std::vector<Item>& items) { return (Find(items, "f.jpg")->hFileInfo.ioFlAttrib & kioFlAttribLockedMask) != 0; }},
        {"dated", [](const std::string& f) { SetFolderTime(f + "/f.jpg", timespec { 1500000000, 0 }); },
         [](const std::vector<Item>& items) {
             return Find(items, "f.jpg")->hFileInfo.ioFlMdDat == UnixTimeToMacSeconds(1500000000);
         }},
        {"typed", [](const std::string& f) {
             unsigned char finder[32] = {};
             std::memcpy(finder, "TEXTttxt", 8);
             WriteFinderInfoBytes(f + "/f.jpg", finder);
         },
         [](const std::vector<Item>& items) { return Find(items, "f.jpg")->hFileInfo.ioFlFndrInfo.fdType == MakeOSType("TEXT"); }},
        {"replaced", [](const std::string& f) {
             Touch(f + "/new", "1234567");
             ::rename((f + "/new").c_str(), (f + "/f.jpg").c_str());
         },
         [](const std::vector<Item>& items) { return items.size() == 2 && Find(items, "f.jpg")->hFileInfo.ioFlLgLen == 7; }},
        {"removed", [](const std::string& f) { ::unlink((f + "/f.jpg").c_str()); },
         [](const std::vector<Item>& items) { return items.size() == 1 && !Find(items, "f.jpg"); }},
        {"written through another link", [](const std::string& f) { Touch(f + ".link", "abc"); },
         [](const std::vector<Item>& items) { return Find(items, "f.jpg")->hFileInfo.ioFlLgLen == 3; }},
    };
    for (bool watched : {true, false}) {
        WatchMode mode(watched);
        for (const Case& c : cases) {
            std::string folder = Scratch(mode.Name(std::string("change-") + c.what));
            Touch(folder + "/f.jpg", "1234");
            Touch(folder + "/g.jpg", "1234");
            ::link((folder + "/f.jpg").c_str(), (folder + ".link").c_str());
            SetFolderTime(folder, SecondsAgo(60));
            SInt32 id = FolderID(folder);
            ASSERT_EQ(Walk(id).size(), 2u);
            ASSERT_EQ(Walk(id).size(), 2u); // what the second walk keeps is what the change must undo
            c.change(folder);
            EXPECT_TRUE(c.seen(Walk(id))) << c.what << (watched ? " (watched)" : "");
        }
    }
}

TEST(CatalogWalk, AFileBeingWrittenReadsOpenUntilItsWriterClosesIt)
{
    for (bool watched : {true, false}) {
        WatchMode mode(watched);
        std::string folder = Scratch(mode.Name("writer"));
        Touch(folder + "/earlier.jpg", "done");
        std::string path = folder + "/capture.jpg";
        SInt32 id = FolderID(folder);
        Walk(id);

        // The writer appends every 100 ms, closes the file, then says so.
        int toParent[2];
        ASSERT_EQ(::pipe(toParent), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toParent[0]);
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            char c = 'r';
            if (fd < 0 || ::write(fd, "jpeg", 4) != 4 || ::write(toParent[1], &c, 1) != 1)
                ::_exit(1);
            for (int i = 0; i < 8; ++i) {
                ::usleep(100000);
                if (::write(fd, "data", 4) != 4)
                    ::_exit(1);
            }
            ::close(fd);
            c = 'c';
            (void)!::write(toParent[1], &c, 1);
            ::_exit(0);
        }
        ::close(toParent[1]);
        char c = 0;
        ASSERT_EQ(::read(toParent[0], &c, 1), 1);
        auto closedWithin = [&](int ms) {
            pollfd p { toParent[0], POLLIN, 0 };
            return ::poll(&p, 1, ms) == 1 && ::read(toParent[0], &c, 1) == 1 && c == 'c';
        };

        int openWalks = 0;
        bool closed = false;
        for (int walk = 0; walk < 100 && !closed; ++walk) {
            bool closedBefore = closedWithin(0);
            std::vector<Item> items = Walk(id);
            const CInfoPBRec* capture = Find(items, "capture.jpg");
            ASSERT_NE(capture, nullptr);
            EXPECT_FALSE(IsOpen(*Find(items, "earlier.jpg")));
            if (closedBefore) {
                EXPECT_FALSE(IsOpen(*capture)) << "the walk after the writer closed the file";
                closed = true;
            } else if (IsOpen(*capture)) {
                ++openWalks;
                std::this_thread::sleep_for(50ms);
            } else {
                // Read as closed: only right as the writer closed it.
                EXPECT_TRUE(closedWithin(2000)) << "read as closed while the writer had it open, walk " << walk;
                EXPECT_FALSE(IsOpen(*Find(Walk(id), "capture.jpg")));
                closed = true;
            }
        }
        EXPECT_TRUE(closed);
        EXPECT_GE(openWalks, 5);
        ::close(toParent[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(CatalogWalk, AFileClosedAfterWritingIsProbedOnceAndHeldUntilStill)
{
    {
        // Watched: a close after writing is no end (the writer may come back
        // for its next chunk): one probe decides, and its answer holds until
        // the next write.
        WatchMode mode(true);
        std::string folder = Scratch("closed-watched");
        SInt32 id = FolderID(folder);
        Walk(id);
        Walk(id); // looked at again: watched from now on
        Touch(folder + "/shot.jpg", "jpeg");
        CatalogCounters before = CatalogCountersNow();
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_EQ(Since(before).writerProbes, 1u);

        int fd = ::open((folder + "/shot.jpg").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "more", 4), 4);
        before = CatalogCountersNow();
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg"))); // no write since: the answer holds
        EXPECT_EQ(Since(before).writerProbes, 1u);
        ::close(fd);
        before = CatalogCountersNow();
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_EQ(Since(before).writerProbes, 1u);

        // With the stability interval the file closed a moment ago is still
        // being written, at every look, until it has held still.
        SetFileStabilityIntervalForTesting(1000);
        fd = ::open((folder + "/shot.jpg").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "chunk", 5), 5);
        ::close(fd);
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg")));
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg")));
        std::this_thread::sleep_for(1000ms);
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        SetFileStabilityIntervalForTesting(0);
    }
    {
        // Not watched: files changed a moment ago, or since the last look, or
        // written to at the last look, are probed; others are not.
        WatchMode mode(false);
        SetCatalogRecentChangeWindowForTesting(300);
        std::string folder = Scratch("closed-unwatched");
        Touch(folder + "/shot.jpg", "jpeg");
        SInt32 id = FolderID(folder);
        CatalogCounters before = CatalogCountersNow();
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_EQ(Since(before).writerProbes, 1u);
        std::this_thread::sleep_for(400ms);
        before = CatalogCountersNow();
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
        EXPECT_EQ(Since(before).writerProbes, 0u);

        int fd = ::open((folder + "/shot.jpg").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "more", 4), 4);
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg")));
        std::this_thread::sleep_for(400ms); // the writer pauses: it still holds the file
        EXPECT_TRUE(IsOpen(*Find(Walk(id), "shot.jpg")));
        ::close(fd);
        EXPECT_FALSE(IsOpen(*Find(Walk(id), "shot.jpg")));
    }
}

TEST(CatalogWalk, IdlePollsOfAnUnchangedFolderMakeNoCallPerFile)
{
    WatchMode mode(true);
    std::string folder = Scratch("idle");
    const int kCount = 10000;
    for (int i = 0; i < kCount; ++i)
        Touch(folder + "/IMG_" + std::to_string(10000 + i) + ".JPG", "jpeg");
    SetFolderTime(folder, SecondsAgo(60));
    SInt32 id = FolderID(folder);
    for (int look = 0; look < 2; ++look) // the second look starts watching the folder
        ASSERT_EQ(Count(id), static_cast<std::size_t>(kCount));

    CatalogCounters before = CatalogCountersNow();
    const int kPolls = 100;
    for (int poll = 0; poll < kPolls; ++poll)
        ASSERT_EQ(Count(id), static_cast<std::size_t>(kCount));
    CatalogCounters cost = Since(before);
    EXPECT_EQ(cost.itemStats, 0u);
    EXPECT_EQ(cost.writerProbes, 0u);
    EXPECT_EQ(cost.sidecarReads, 0u);
    EXPECT_EQ(cost.directoryReads, 0u);
    EXPECT_LE(cost.folderStats, static_cast<unsigned long>(kPolls));

    // One file written to: the next poll looks at that one only.
    Touch(folder + "/IMG_10500.JPG", "bigger jpeg");
    before = CatalogCountersNow();
    std::vector<Item> items = Walk(id);
    cost = Since(before);
    EXPECT_EQ(Find(items, "IMG_10500.JPG")->hFileInfo.ioFlLgLen, 11);
    EXPECT_EQ(cost.itemStats, 1u);
    EXPECT_LE(cost.writerProbes, 1u);
}

// A poll counts the folder, then reads downwards from the count: its first
// read goes on where the last poll's walk stopped, and must not answer fnfErr
// for the item the count already saw.
TEST(CatalogWalk, AReadAfterACountThatSawAChangeLooksAtTheFolderAgain)
{
    for (bool watched : {true, false}) {
        WatchMode mode(watched);
        std::string folder = Scratch(mode.Name("countdown"));
        for (int i = 1; i <= 3; ++i)
            Touch(folder + "/IMG_000" + std::to_string(i) + ".JPG", "jpeg");
        SetFolderTime(folder, SecondsAgo(60));
        SInt32 id = FolderID(folder);
        ASSERT_EQ(Count(id), 3u);
        ASSERT_EQ(Count(id), 3u); // watched from here on

        Str255 name;
        CInfoPBRec pb;
        auto readAt = [&](SInt16 index) {
            pb.hFileInfo.ioNamePtr = name;
            pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
            pb.hFileInfo.ioDirID = id;
            pb.hFileInfo.ioFDirIndex = index;
            return PBGetCatInfoPartsSync(&pb, kCatInfoEverything);
        };
        ASSERT_EQ(readAt(3), noErr); // the last poll's walk ended on its newest item
        Touch(folder + "/NEW_0001.JPG", "new");
        SetFolderTime(folder, SecondsAgo(30)); // a date the listing did not see

        CInfoPBRec count;
        count.dirInfo.ioVRefNum = kRootVolumeRefNum;
        count.dirInfo.ioDrDirID = id;
        count.dirInfo.ioFDirIndex = -1;
        ASSERT_EQ(PBGetCatInfoPartsSync(&count, kCatInfoStat), noErr);
        ASSERT_EQ(count.dirInfo.ioDrNmFls, 4);
        ASSERT_EQ(readAt(4), noErr) << (watched ? "watched" : "unwatched");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "NEW_0001.JPG");
        EXPECT_EQ(readAt(5), fnfErr);
    }
}

// The usual walk counts the folder first, then reads it by index: the count
// and the walk share one read of the listing. A walk that asks for the item
// stat without the valence never opens its sub-folders; one that asks for the
// valence still gets each sub-folder's count.
TEST(CatalogWalk, ACountAndItsWalkReadTheListingOnceAndTheValenceOnlyWhenAsked)
{
    for (bool watched : {true, false}) {
        WatchMode mode(watched);
        std::string folder = Scratch(mode.Name("counted"));
        Touch(folder + "/IMG_0001.JPG", "jpeg");
        Touch(folder + "/.hidden");
        for (const char* sub : {"/Jones", "/Smith"}) {
            MakeFolders(folder + sub);
            Touch(folder + sub + "/IMG_0002.JPG");
            Touch(folder + sub + "/IMG_0003.JPG");
            SetFolderTime(folder + sub, SecondsAgo(60));
        }
        SetFolderTime(folder, SecondsAgo(60));
        SInt32 id = FolderID(folder);
        DropAllCatalogSnapshots();

        CatalogCounters before = CatalogCountersNow();
        CInfoPBRec count;
        count.dirInfo.ioVRefNum = kRootVolumeRefNum;
        count.dirInfo.ioDrDirID = id;
        count.dirInfo.ioFDirIndex = -1;
        ASSERT_EQ(PBGetCatInfoPartsSync(&count, kCatInfoStat), noErr);
        EXPECT_EQ(count.dirInfo.ioDrNmFls, 4);
        std::vector<Item> items = Walk(id, kCatInfoFinderInfo | kCatInfoItemStat);
        CatalogCounters cost = Since(before);
        EXPECT_EQ(cost.directoryReads, 1u) << mode.Name("");
        ASSERT_EQ(items.size(), 4u);
        const CInfoPBRec* jones = Find(items, "Jones");
        ASSERT_NE(jones, nullptr);
        EXPECT_NE(jones->dirInfo.ioFlAttrib & kioFlAttribDirMask, 0);
        EXPECT_NE(jones->dirInfo.ioDrCrDat, 0u); // the item stat is there
        EXPECT_EQ(jones->dirInfo.ioDrNmFls, 0);   // the valence was not asked for
        EXPECT_EQ(Find(items, "IMG_0001.JPG")->hFileInfo.ioFlLgLen, 4);

        for (CatInfoParts parts : {kCatInfoStat, kCatInfoValence, kCatInfoEverything}) {
            std::vector<Item> counted = Walk(id, parts);
            ASSERT_EQ(counted.size(), 4u);
            EXPECT_EQ(Find(counted, "Jones")->dirInfo.ioDrNmFls, 2) << parts;
            EXPECT_EQ(Find(counted, "Smith")->dirInfo.ioDrNmFls, 2) << parts;
            EXPECT_NE(Find(counted, "Smith")->dirInfo.ioDrCrDat, 0u) << parts;
        }
    }
}

// A walk of a tree reads each folder's listing once, however many sub-folders
// it goes down into between two reads of their parent.
TEST(CatalogWalk, AWalkDownIntoManySubFoldersReadsEachListingOnce)
{
    std::string root = Scratch("tree");
    const int kFolders = 80; // more than the catalog keeps listings of
    for (int i = 0; i < kFolders; ++i) {
        std::string sub = root + "/Sitting " + std::to_string(i);
        MakeFolders(sub);
        Touch(sub + "/IMG_0001.JPG");
        SetFolderTime(sub, SecondsAgo(60));
    }
    SetFolderTime(root, SecondsAgo(60));
    SInt32 id = FolderID(root);
    DropAllCatalogSnapshots();

    CatalogCounters before = CatalogCountersNow();
    std::size_t files = 0;
    std::size_t folders = 0;
    Str255 name;
    for (SInt16 i = 1;; ++i) {
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
        pb.hFileInfo.ioDirID = id;
        pb.hFileInfo.ioFDirIndex = i;
        if (PBGetCatInfoPartsSync(&pb, kCatInfoNameAndKind) != noErr)
            break;
        ++folders;
        CInfoPBRec count;
        count.dirInfo.ioVRefNum = kRootVolumeRefNum;
        count.dirInfo.ioDrDirID = pb.dirInfo.ioDrDirID;
        count.dirInfo.ioFDirIndex = -1;
        ASSERT_EQ(PBGetCatInfoPartsSync(&count, kCatInfoStat), noErr);
        ASSERT_EQ(count.dirInfo.ioDrNmFls, 1);
        files += Walk(pb.dirInfo.ioDrDirID, kCatInfoNameAndKind).size();
    }
    EXPECT_EQ(folders, static_cast<std::size_t>(kFolders));
    EXPECT_EQ(files, static_cast<std::size_t>(kFolders));
    EXPECT_EQ(Since(before).directoryReads, static_cast<unsigned long>(kFolders + 1));
}

// The select-image search's walk: each sub-folder counted and walked inside
// its parent's walk. The layer asks about each folder's path once per call,
// and a listing's sub-folders are given the ids they were registered with.
TEST(CatalogWalk, ATreeWalkLooksAtEachFolderFewTimes)
{
    std::string root = Scratch("looks");
    const int kFolders = 40;
    for (int i = 0; i < kFolders; ++i) {
        std::string sub = root + "/Sitting " + std::to_string(i);
        MakeFolders(sub);
        Touch(sub + "/IMG_0001.JPG");
        SetFolderTime(sub, SecondsAgo(60));
    }
    SetFolderTime(root, SecondsAgo(60));
    SInt32 id = FolderID(root);
    DropAllCatalogSnapshots();

    CatalogCounters before = CatalogCountersNow();
    std::vector<std::pair<std::string, SInt32>> found;
    Str255 name;
    for (SInt16 i = 1;; ++i) {
        CInfoPBRec pb;
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = kRootVolumeRefNum;
        pb.hFileInfo.ioDirID = id;
        pb.hFileInfo.ioFDirIndex = i;
        if (PBGetCatInfoPartsSync(&pb, kCatInfoFinderInfo) != noErr)
            break;
        const SInt32 sub = pb.dirInfo.ioDrDirID;
        found.emplace_back(root + "/" + std::string(reinterpret_cast<char*>(name + 1), name[0]), sub);
        CInfoPBRec count;
        count.dirInfo.ioVRefNum = kRootVolumeRefNum;
        count.dirInfo.ioDrDirID = sub;
        count.dirInfo.ioFDirIndex = -1;
        ASSERT_EQ(PBGetCatInfoPartsSync(&count, kCatInfoStat), noErr);
        EXPECT_EQ(count.dirInfo.ioDrNmFls, 1);
        EXPECT_EQ(count.dirInfo.ioDrParID, id);
        EXPECT_EQ(Walk(sub, kCatInfoFinderInfo).size(), 1u);
    }
    const CatalogCounters cost = Since(before);
    ASSERT_EQ(found.size(), static_cast<std::size_t>(kFolders));
    EXPECT_EQ(cost.directoryReads, static_cast<unsigned long>(kFolders + 1));
    // Each sub-folder: registered with its parent's listing, its own count
    // (the folder and its parent) and its walk's first read.
    EXPECT_LE(cost.pathStats, static_cast<unsigned long>(4 * kFolders + 8));
    for (const auto& [path, sub] : found)
        EXPECT_EQ(sub, FolderID(path)) << path;
}

// A listing's sub-folders keep the ids they were registered with only while
// the registry says nothing new: another process that gave a folder a new id
// is followed by the next walk, though the listing itself has not changed.
TEST(CatalogWalk, ASubFoldersIdFollowsTheRegistryOfAnotherProcess)
{
    const auto [sub, id] = FolderWithOneSubFolder("regchange");
    std::vector<Item> items = Walk(id);
    ASSERT_EQ(items.size(), 1u);
    const SInt32 first = items[0].pb.dirInfo.ioDrDirID;
    EXPECT_EQ(first, FolderID(sub));

    // Another process forgets the folder's id and gives it a new one.
    ASSERT_TRUE(RenewIdInAnotherProcess(sub, first));

    items = Walk(id);
    ASSERT_EQ(items.size(), 1u);
    const SInt32 renewed = items[0].pb.dirInfo.ioDrDirID;
    EXPECT_NE(renewed, first);
    EXPECT_EQ(renewed, FolderID(sub));
    std::string path;
    EXPECT_EQ(PathOfDirID(kRootVolumeRefNum, renewed, path), noErr);
    EXPECT_EQ(path, sub);
}

// Inside a walk scope the registry's file is looked at once: what another
// process registers meanwhile shows once the walk has ended, not before.
TEST(CatalogWalk, AWalkScopeLooksAtTheRegistryOnceAndForgetsWhenItEnds)
{
    const auto [sub, id] = FolderWithOneSubFolder("walkscope");
    SInt32 first = 0;
    {
        CatalogWalkScope walk;
        std::vector<Item> items = Walk(id);
        ASSERT_EQ(items.size(), 1u);
        first = items[0].pb.dirInfo.ioDrDirID;
        EXPECT_EQ(first, FolderID(sub));

        ASSERT_TRUE(RenewIdInAnotherProcess(sub, first));

        items = Walk(id);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].pb.dirInfo.ioDrDirID, first);
    }
    std::vector<Item> items = Walk(id);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].pb.dirInfo.ioDrDirID, first);
    EXPECT_EQ(items[0].pb.dirInfo.ioDrDirID, FolderID(sub));
}

// Inside a walk scope a folder is found once for all the items named in it;
// a move the layer makes of it meanwhile is followed at once.
TEST(CatalogWalk, AWalkScopeFindsAFolderOnceForItsItemsAndFollowsAMoveOfItsOwn)
{
    const std::string parent = Scratch("walkfolder");
    const std::string root = MakeFolders(parent + "/Sitting");
    constexpr int kFiles = 10;
    for (int i = 0; i < kFiles; ++i)
        Touch(root + "/IMG_" + std::to_string(i) + ".JPG");
    const SInt32 id = FolderID(root);
    auto pathsOf = [&] {
        std::vector<std::string> paths;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "IMG_" + std::to_string(i) + ".JPG";
            Str255 pascal;
            pascal[0] = static_cast<unsigned char>(name.size());
            std::memcpy(pascal + 1, name.data(), name.size());
            FSSpec spec {};
            std::string path;
            EXPECT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, pascal, &spec), noErr) << name;
            EXPECT_EQ(FSSpecToPath(spec, path), noErr) << name;
            paths.push_back(path);
        }
        return paths;
    };

    CatalogCounters before = CatalogCountersNow();
    EXPECT_EQ(pathsOf()[0], root + "/IMG_0.JPG");
    EXPECT_GE(Since(before).pathStats, unsigned(kFiles)); // each look finds the folder again
    {
        CatalogWalkScope walk;
        before = CatalogCountersNow();
        const std::vector<std::string> paths = pathsOf();
        EXPECT_LE(Since(before).pathStats, 1u);
        EXPECT_EQ(paths[kFiles - 1], root + "/IMG_" + std::to_string(kFiles - 1) + ".JPG");

        // A file the layer deletes meanwhile is gone at once.
        FSSpec first {};
        ASSERT_EQ(PathToFSSpec(root + "/IMG_0.JPG", &first), noErr);
        ASSERT_EQ(FSpDelete(&first), noErr);
        FSSpec again {};
        EXPECT_EQ(FSMakeFSSpec(kRootVolumeRefNum, id, reinterpret_cast<ConstStr255Param>("\x09IMG_0.JPG"), &again), fnfErr);
        Touch(root + "/IMG_0.JPG");

        FSSpec folder {};
        ASSERT_EQ(PathToFSSpec(root, &folder), noErr);
        ASSERT_EQ(FSpRename(&folder, reinterpret_cast<ConstStr255Param>("\x05Moved")), noErr);
        EXPECT_EQ(pathsOf()[0], parent + "/Moved/IMG_0.JPG");
    }
    EXPECT_EQ(pathsOf()[0], parent + "/Moved/IMG_0.JPG");
}
