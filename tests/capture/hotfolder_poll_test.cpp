// The hot-folder handler's poll: files still being written are never taken,
// finished ones are copied into the sitting and listed, and a hot-folder file
// is deleted only when its verified copy is in the sitting.

#include "capture/HotFolderTestSupport.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FailingSync.h"
#include "support/SmallDisk.h"

#include "base/Ticks.h"

#include <QColor>
#include <QImage>
#include "files/Sidecar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include "support/DecodedImage.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"

#include <QBuffer>
#include <QTransform>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

using hotfoldertest::HotFolderSitting;
using hotfoldertest::Names;
using imagelisttest::RecordingDependent;

// Records each code with the tick it came at.
class TimedDependent : public MDependable_AC {
public:
    void DoUpdate(long code, MDependable_AC*, void*, CDependencySpace_AC*) override
    {
        codes.push_back(code);
        ticks.push_back(TickCount());
    }
    std::vector<long> codes;
    std::vector<UInt32> ticks;
};

class HotFolderPoll : public HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        copy->doSittingFolderCopy = 1;
    }
    // One idle call of the application during the sitting.
    void Poll() { handler->Check4NewFiles(); }
    // An empty list, sitting folder and hot folder, and nothing remembered.
    void StartAfresh()
    {
        handler->ClearFileList();
        handler->ClearDummyFileList();
        for (const std::string& name : Names(sitting))
            ::unlink((sitting + "/" + name).c_str());
        for (const std::string& name : Hot())
            ::unlink((hot + "/" + name).c_str());
    }
    std::vector<std::string> Hot() const { return Names(hot); }
    // The camera puts a new picture in the place of the hot-folder file
    // `name` (written beside the folder, then renamed into it); its bytes.
    std::vector<unsigned char> Replace(const std::string& name, std::size_t size, unsigned char seed)
    {
        const std::string camera = filetest::Scratch("Camera") + "/" + name;
        hotfoldertest::WriteBytes(camera, size, seed);
        EXPECT_EQ(::rename(camera.c_str(), (hot + "/" + name).c_str()), 0);
        return vorltest::ReadFileBytes(hot + "/" + name);
    }
};

// A child process writes the file slowly and keeps it open, as camera
// software does; it is taken only once it is closed.
TEST_F(HotFolderPoll, FileBeingWrittenIsTakenOnlyWhenFinished)
{
    std::tm local {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 11;
    local.tm_hour = 14;
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    SetWallClock([when] { return when; });
    names->type = 7;
    names->imageNumMaxDigits = 4;
    names->imageNumPadWithZeros = 1;
    RecordingDependent recorder;
    handler->GetFileList()->AddDependent(&recorder);

    const std::string path = hot + "/IMG_0123.JPG";
    constexpr int kChunks = 30;
    constexpr std::size_t kChunk = 100000;
    std::vector<unsigned char> chunk(kChunk);
    for (std::size_t i = 0; i < kChunk; ++i)
        chunk[i] = static_cast<unsigned char>(i * 13);
    // The child says when it has opened the file and when it has written
    // the last byte; it closes the file only when told to, so every poll
    // before that sees a file still held open (being written, then idle).
    int said[2];
    int told[2];
    ASSERT_EQ(::pipe(said), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)::write(said[1], "o", 1);
        for (int i = 0; i < kChunks && fd >= 0; ++i) {
            (void)::write(fd, chunk.data(), chunk.size());
            const timespec pause { 0, 100 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
        }
        (void)::write(said[1], "w", 1);
        char go = 0;
        (void)::read(told[0], &go, 1);
        ::close(fd);
        ::_exit(0);
    }
    ::close(said[1]);
    ::close(told[0]);
    char byte = 0;
    ASSERT_EQ(::read(said[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'o');

    auto pollWhileOpen = [&] {
        Poll();
        EXPECT_TRUE(Listed().empty());
        EXPECT_TRUE(Names(sitting).empty());
        const timespec pause { 0, 200 * 1000 * 1000 };
        ::nanosleep(&pause, nullptr);
    };
    int polls = 0;
    for (pollfd written { said[0], POLLIN, 0 }; ::poll(&written, 1, 0) == 0; ++polls)
        pollWhileOpen();
    EXPECT_GE(polls, 5);
    ASSERT_EQ(::read(said[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'w');
    for (int idle = 0; idle < 3; ++idle) // written whole, still held open
        pollWhileOpen();

    (void)::write(told[1], "c", 1);
    ::close(said[0]);
    ::close(told[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));

    Poll();
    ASSERT_EQ(Listed(), std::vector<std::string> { "202612111400000123.JPG" });
    const auto copied = vorltest::ReadFileBytes(sitting + "/202612111400000123.JPG");
    EXPECT_EQ(copied.size(), kChunks * kChunk);
    EXPECT_EQ(copied, vorltest::ReadFileBytes(path));
    EXPECT_EQ(recorder.Codes(), (std::vector<long> { 1320, 1375, 1323, 1320, 1342 }));
    handler->GetFileList()->RemoveDependent(&recorder);
}

TEST_F(HotFolderPoll, TwoFilesInTheSameSecondAreBothTaken)
{
    copy->doSittingFolderCopy = 0;
    Drop("A_0001.JPG");
    Poll();
    Drop("A_0002.JPG");
    Poll();
    EXPECT_EQ(Listed(), (std::vector<std::string> { "A_0001.JPG", "A_0002.JPG" }));
}

TEST_F(HotFolderPoll, SourceLeavesOnlyAfterItsCopyIsInTheSitting)
{
    input->deleteImagesInHotFolderImmediately = 1;
    Drop("IMG_0001.JPEG"); // not an ending the sitting takes
    Drop("IMG_0002.JPG");
    {
        vorltest::FailingDataSync failing;
        Poll();
    }
    // The failed copy: the source stays, nothing in the sitting, nothing listed.
    EXPECT_EQ(Hot(), (std::vector<std::string> { "IMG_0001.JPEG", "IMG_0002.JPG" }));
    EXPECT_TRUE(Names(sitting).empty());
    EXPECT_TRUE(Listed().empty());

    // The next poll copies it again, with the new one; only the sources whose
    // copies compared equal go.
    Drop("IMG_0003.JPG");
    Poll();
    EXPECT_EQ(Listed(), (std::vector<std::string> { "IMG_0002.JPG", "IMG_0003.JPG" }));
    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0002.JPG", "IMG_0003.JPG" }));
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0001.JPEG" });
}

// A camera program that appends each chunk with its own open and close: no
// one holds the file between chunks, yet it is taken only once it has held
// still for the stability interval, whole, and only then does its source
// leave.
TEST_F(HotFolderPoll, FileWrittenChunkByChunkIsTakenWholeOnceItHoldsStill)
{
    SetFileStabilityIntervalForTesting(1500);
    input->deleteImagesInHotFolderImmediately = 1;
    const std::string path = hot + "/IMG_0042.JPG";
    constexpr int kChunks = 6;
    constexpr std::size_t kChunk = 64 * 1024;
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<unsigned char> chunk(kChunk);
        for (int i = 0; i < kChunks; ++i) {
            for (std::size_t b = 0; b < kChunk; ++b)
                chunk[b] = static_cast<unsigned char>(i * 31 + b);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd < 0 || ::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size()))
                ::_exit(1);
            ::close(fd);
            if (i == 0)
                (void)::write(done[1], "o", 1); // the first chunk is there
            const timespec pause { 0, 300 * 1000 * 1000 };
            ::nanosleep(&pause, nullptr);
        }
        (void)::write(done[1], "d", 1);
        ::_exit(0);
    }
    ::close(done[1]);
    char first = 0;
    ASSERT_EQ(::read(done[0], &first, 1), 1);
    ASSERT_EQ(first, 'o');
    int polls = 0;
    for (pollfd finished { done[0], POLLIN, 0 }; ::poll(&finished, 1, 0) == 0; ++polls) {
        Poll();
        EXPECT_TRUE(Listed().empty()) << "taken while being written, poll " << polls;
        EXPECT_TRUE(filetest::Exists(path)) << "poll " << polls;
        const timespec pause { 0, 100 * 1000 * 1000 };
        ::nanosleep(&pause, nullptr);
    }
    EXPECT_GE(polls, 10);
    ::close(done[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto written = vorltest::ReadFileBytes(path);
    ASSERT_EQ(written.size(), kChunks * kChunk);

    for (int wait = 0; wait < 60 && Listed().empty(); ++wait) {
        Poll();
        const timespec pause { 0, 100 * 1000 * 1000 };
        ::nanosleep(&pause, nullptr);
    }
    ASSERT_EQ(Listed(), std::vector<std::string> { "IMG_0042.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0042.JPG"), written);
    EXPECT_FALSE(filetest::Exists(path));
}

// A copy changed in place after it was made (same file, same size): the
// source is no longer matched whole and stays.
TEST_F(HotFolderPoll, SourceStaysWhenItsCopyNoLongerMatchesIt)
{
    input->deleteHotFolderOnReturnToMain = 1;
    Drop("IMG_0001.JPG", 4096, 1);
    Drop("IMG_0002.JPG", 4096, 2);
    Poll();
    ASSERT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    const int fd = ::open((sitting + "/IMG_0001.JPG").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "XXXX", 4, 100), 4);
    ::close(fd);
    handler->ProcessFunction11();
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0001.JPG" });
}

// A sitting folder on a disk that fills: the copy fails and the operator is
// told; once room is made the next poll copies the picture; the next
// sitting's start never deletes a picture without its copy.
TEST_F(HotFolderPoll, CopyFailedOnAFullDiskIsMadeOnceThereIsRoom)
{
    VORL_SMALL_DISK_OR_SKIP(disk, filetest::Scratch("Small"), 2 * 1024 * 1024, 200);
    handler->SetStartSittingFSSpec(filetest::FolderSpec(disk.Path()));
    Drop("IMG_0001.JPG", 100000, 1);
    Poll();
    ASSERT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });

    disk.Fill();
    Drop("IMG_0002.JPG", 300000, 2);
    Poll();
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().params[0], "The disk is full.");
    Poll(); // still full: tried again, told again, nothing lost
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_EQ(Hot(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));

    // The sitting ends and the next one starts before there is room: the
    // end tries once more and tells; the start deletes only the picture whose
    // copy is in the sitting, and asks about the one left, which the
    // operator adds to the new sitting.
    alerts.QueueAnswer(1);
    handler->ProcessFunction11();
    EXPECT_EQ(alerts.Alerts().back().params[0], "The disk is full.");
    const std::size_t shown = alerts.Alerts().size();
    alerts.QueueAnswer(2);
    alerts.QueueAnswer(2);
    handler->ProcessFunction8();
    ASSERT_EQ(alerts.Alerts().size(), shown + 2);
    EXPECT_EQ(alerts.Alerts()[shown].alertID, 1056);
    EXPECT_EQ(alerts.Alerts()[shown + 1].alertID, 1051);
    EXPECT_EQ(alerts.Alerts()[shown + 1].params[0], "1");
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0002.JPG" });

    disk.Free();
    handler->ClearFileList();
    Poll();
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_0002.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(disk.Path() + "/IMG_0002.JPG"), vorltest::ReadFileBytes(hot + "/IMG_0002.JPG"));
}

// A remembered file leaves the hot folder while new ones arrive between two
// polls: the number of entries hides them, their names do not.
TEST_F(HotFolderPoll, FilesArrivingWhileRememberedOnesLeaveAreTaken)
{
    copy->doSittingFolderCopy = 0;
    struct Case {
        std::vector<std::string> before;
        std::vector<std::string> leaving;
        std::vector<std::string> arriving;
    };
    const Case cases[] = {
        { { "IMG_0001.JPG" }, { "IMG_0001.JPG" }, { "IMG_0002.JPG" } },
        { { "IMG_0011.JPG", "IMG_0012.JPG" }, { "IMG_0012.JPG" }, { "IMG_0013.JPG", "IMG_0014.JPG" } },
        { { "IMG_0021.JPG", "IMG_0022.JPG" }, { "IMG_0021.JPG" }, { "IMG_0020.JPG", "IMG_0023.JPG" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving.front());
        for (const std::string& name : Hot())
            ::unlink((hot + "/" + name).c_str());
        handler->ClearDummyFileList();
        handler->ClearFileList();
        for (const std::string& name : c.before)
            Drop(name);
        Poll();
        ASSERT_EQ(Listed(), c.before);
        for (const std::string& name : c.leaving)
            ::unlink((hot + "/" + name).c_str());
        for (const std::string& name : c.arriving)
            Drop(name);
        Poll();
        std::vector<std::string> listed = Listed();
        for (const std::string& name : c.arriving)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 1) << name;
        EXPECT_EQ(listed.size(), c.before.size() + c.arriving.size());
    }
}

// The camera puts a new picture of the same size under the name of one that
// was copied (a raw or TIFF camera, a counter started again): it is a new
// file, copied as such, and never deleted before its own copy is made.
TEST_F(HotFolderPoll, NewPictureUnderACopiedNameIsANewFile)
{
    input->deleteHotFolderOnReturnToMain = 1;
    names->imageNumOverwriteExisting = 0;
    names->imageNumMaxDigits = 4;
    names->imageNumPadWithZeros = 1;
    const auto first = vorltest::ReadFileBytes(Drop("IMG_0001.JPG", 4096, 1));
    Poll();
    ASSERT_EQ(Names(sitting), std::vector<std::string> { "IMG_0001.JPG" });

    // The sitting ends before a poll has seen the new picture: the end takes
    // it into this sitting, beside the first copy, and then may delete it.
    const auto second = Replace("IMG_0001.JPG", 4096, 2);
    ASSERT_NE(first, second);
    handler->ProcessFunction11();
    ASSERT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0002.JPG"), second);
    EXPECT_TRUE(Hot().empty());

    // Within a sitting the next poll copies a new picture under a copied
    // name beside the first copy; then the end of the sitting may delete it.
    handler->ClearFileList();
    for (const std::string& name : Names(sitting))
        ::unlink((sitting + "/" + name).c_str());
    Drop("IMG_0001.JPG", 4096, 2);
    handler->SetFolderModDate(0);
    Poll();
    ASSERT_EQ(Names(sitting), std::vector<std::string> { "IMG_0001.JPG" });
    const auto third = Replace("IMG_0001.JPG", 4096, 3);
    Poll();
    ASSERT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0001.JPG"), second);
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0002.JPG"), third);
    EXPECT_EQ(Listed(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    handler->ProcessFunction11();
    EXPECT_TRUE(Hot().empty());
}

// A hot folder of more than 32,767 entries: the catalog index goes past 16
// bits, and a picture that sorts after all of them is taken.
TEST_F(HotFolderPoll, FolderOfMoreThan32767EntriesIsWalkedWhole)
{
    copy->doSittingFolderCopy = 0;
    constexpr int kEntries = 32768;
    char name[32];
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(name, sizeof name, "/A_%05d.JPG", i);
        filetest::Touch(hot + name);
    }
    handler->AddFilesToList3(false, false, true); // every entry remembered
    ASSERT_EQ(handler->GetDummyFileList()->GetSize(), kEntries);
    Drop("ZZ_0001.JPG");
    Poll();
    EXPECT_EQ(Listed(), std::vector<std::string> { "ZZ_0001.JPG" });
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), kEntries + 1);
}

// A name already in the sitting never costs a picture, whatever
// imageNumOverwriteExisting says: each card's IMG_0001.JPG, each capture of a
// student, lands beside the earlier ones.
TEST_F(HotFolderPoll, ACollidingNameNeitherReplacesNorDropsAPicture)
{
    names->imageNumMaxDigits = 4;
    names->imageNumPadWithZeros = 1;
    for (short mode : { 0, 1, 2 }) {
        SCOPED_TRACE(mode);
        names->imageNumOverwriteExisting = mode;
        StartAfresh();
        const auto earlier = vorltest::ReadFileBytes(Drop("IMG_0001.JPG", 2000, 4));
        Poll();
        ASSERT_EQ(Names(sitting), std::vector<std::string> { "IMG_0001.JPG" });
        // The second card: a new picture under the same name.
        const auto second = Replace("IMG_0001.JPG", 3000, 5);
        Poll();
        Poll();
        ASSERT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0001.JPG"), earlier);
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0002.JPG"), second);
        EXPECT_EQ(Listed(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    }
}

// "Print" in the confirmation prints the picture only once its copy has
// landed in the sitting: a copy that fails prints nothing.
TEST_F(HotFolderPoll, PrintAnsweredInTheConfirmationWaitsForTheCopy)
{
    input->promptToSave = 1;
    for (const bool diskFull : { true, false }) {
        SCOPED_TRACE(diskFull ? "failed copy" : "copied");
        handler->SetNeedToPrint(false);
        const std::string name = diskFull ? "IMG_0001.JPG" : "IMG_0002.JPG";
        Drop(name, 5000, diskFull ? 1 : 2);
        {
            vorltest::ModalResponderScope print(MakeOSType("prnt"));
            std::unique_ptr<vorltest::FailingDataSync> failing;
            if (diskFull)
                failing = std::make_unique<vorltest::FailingDataSync>();
            Poll();
            EXPECT_GE(print.Posed().size(), 1u); // a failed copy is offered again
        }
        EXPECT_EQ(handler->GetNeedToPrint(), !diskFull);
        EXPECT_EQ(filetest::Exists(sitting + "/" + name), !diskFull);
    }
}

// The source's own name lands in the sitting with its characters, whether
// a Mac name can hold them or not; names the Mac form would make alike stay
// apart.
TEST_F(HotFolderPoll, NamesOutsideASCIIKeepTheirCharacters)
{
    const std::vector<std::string> pictures { "M\u00fcller_001.JPG", "\u5199\u771f.jpg", "\u98a8\u666f.jpg" };
    for (std::size_t i = 0; i < pictures.size(); ++i)
        Drop(pictures[i], 3000, static_cast<unsigned char>(10 + i));
    Poll();
    std::vector<std::string> expected = pictures;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(sitting), expected);
    for (const std::string& name : pictures)
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + name), vorltest::ReadFileBytes(hot + "/" + name)) << name;

    // Another picture under a name already in the sitting.
    const auto again = Replace("\u5199\u771f.jpg", 2500, 30);
    Poll();
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/\u5199\u771f_2.jpg"), again);
    EXPECT_EQ(Listed().size(), 4u);
}

// The conversion to JPEG names its file after the source's own characters
// too: pictures whose Mac names would be alike ("^^") stay apart, and a
// second picture under the same name takes the next number.
TEST_F(HotFolderPoll, ConversionToJPEGKeepsTheSourceNamesCharacters)
{
    names->type = 5;
    names->imageNumPadWithZeros = 0;
    const auto drop = [&](const std::string& name, QColor colour) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(hot + "/" + name), "JPG"));
    };
    drop("\u5199\u771f.jpg", QColor(200, 30, 30));
    drop("\u98a8\u666f (2).jpg", QColor(30, 200, 30));
    Poll();
    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "\u5199\u771f.jpg_1.jpg", "\u98a8\u666f _1.jpg" }));
    ::unlink((hot + "/\u5199\u771f.jpg").c_str());
    drop("\u5199\u771f.jpg", QColor(30, 30, 200));
    Poll();
    ASSERT_EQ(Names(sitting).size(), 3u);
    EXPECT_TRUE(filetest::Exists(sitting + "/\u5199\u771f.jpg_2.jpg"));
    EXPECT_EQ(Listed().size(), 3u);
    const QImage second(QString::fromStdString(sitting + "/\u5199\u771f.jpg_2.jpg"));
    ASSERT_FALSE(second.isNull());
    EXPECT_GT(qBlue(second.pixel(20, 15)), 150);
}

// A file that is made empty and filled later is taken once, whole, when it
// holds its picture: never listed empty, never a disk error, never numbered
// past itself.
TEST_F(HotFolderPoll, AFileSeenEmptyIsTakenWholeOnceItIsFilled)
{
    struct Case {
        short type;
        const char* name;
    } const cases[] = { { 4, "IMG_0001.JPG" }, { 5, "IMG_0002.JPG" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        names->type = c.type;
        names->imageNumPadWithZeros = 0;
        StartAfresh();
        const std::size_t alertsBefore = alerts.Alerts().size();

        const std::string path = hot + "/" + c.name;
        filetest::Touch(path);
        Poll();
        Poll();
        EXPECT_TRUE(Listed().empty());
        EXPECT_TRUE(Names(sitting).empty());

        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 60));
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG"));
        Poll();
        ASSERT_EQ(Listed().size(), 1u);
        ASSERT_EQ(Names(sitting).size(), 1u);
        if (c.type == 4)
            EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + c.name), vorltest::ReadFileBytes(path));
        EXPECT_GT(vorltest::ReadFileBytes(sitting + "/" + Names(sitting)[0]).size(), 0u);
        EXPECT_EQ(alerts.Alerts().size(), alertsBefore);
    }
}

// The conversion to JPEG writes no orientation tag: each of the eight EXIF
// orientations lands upright, with the factory setting (the file's
// orientation not used for the rotation) and with it.
TEST_F(HotFolderPoll, ConversionToJPEGTurnsEveryOrientationUpright)
{
    names->type = 5;
    names->imageNumPadWithZeros = 0;
    // Upright: 60 wide, 40 high; red grows to the right, green downwards.
    QImage upright(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            upright.setPixel(x, y, qRgb(x * 4, y * 6, 0));
    const QTransform quarter = QTransform().rotate(90); // clockwise on the screen
    // The pixels as a camera stores them for each orientation.
    const auto stored = [&](int orientation) {
        switch (orientation) {
        case 2: return upright.mirrored(true, false);
        case 3: return upright.mirrored(true, true);
        case 4: return upright.mirrored(false, true);
        case 5: return upright.transformed(quarter).mirrored(true, false);
        case 6: return upright.transformed(QTransform().rotate(270));
        case 7: return upright.mirrored(true, false).transformed(quarter);
        case 8: return upright.transformed(quarter);
        default: return upright;
        }
    };
    for (const short useMetaData : { 0, 1 }) {
        input->useMetaData4Rotation = useMetaData;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", metadata " + std::to_string(useMetaData));
            StartAfresh();
            const QImage pixels = stored(orientation);
            QByteArray encoded;
            {
                QBuffer buffer(&encoded);
                buffer.open(QIODevice::WriteOnly);
                ASSERT_TRUE(pixels.save(&buffer, "JPG", 95));
            }
            imagefixtures::ExifOptions exif;
            exif.orientation = orientation;
            imagefixtures::WriteFile(hot + "/Pic.JPG",
                                     imagefixtures::WithExif(imagefixtures::Bytes(encoded.begin(), encoded.end()), exif));
            Poll();
            ASSERT_EQ(Names(sitting).size(), 1u);
            const vorltest::DecodedImage copy = vorltest::DecodeJPEG(sitting + "/" + Names(sitting)[0]);
            ASSERT_TRUE(copy.ok()) << copy.error;
            ASSERT_EQ(copy.width, 60);
            ASSERT_EQ(copy.height, 40);
            const auto red = [&](int x, int y) { return int((copy.At(x, y) >> 16) & 0xFF); };
            const auto green = [&](int x, int y) { return int((copy.At(x, y) >> 8) & 0xFF); };
            EXPECT_LT(red(10, 20) + 60, red(50, 20));
            EXPECT_LT(green(30, 6) + 60, green(30, 34));
        }
    }
}

TEST_F(HotFolderPoll, WithoutCopyingNothingIsDeleted)
{
    copy->doSittingFolderCopy = 0;
    for (int i = 1; i <= 12; ++i)
        Drop("IMG_" + std::to_string(1000 + i) + ".JPG");
    Poll();
    ASSERT_EQ(Listed().size(), 12u);
    handler->DeleteAllandRestartSitting();
    EXPECT_EQ(Hot().size(), 12u);
    handler->ProcessFunction11();
    EXPECT_EQ(Hot().size(), 12u);
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 0);
}

// The end of the sitting asks (alert 1056): item 1, which Escape and closing
// answer, keeps the hot folder; the delete answer removes the copied files.
TEST_F(HotFolderPoll, EndOfSittingDeletesOnlyOnTheDeleteAnswer)
{
    Drop("IMG_0001.JPG");
    Drop("IMG_0002.JPEG");
    Poll();
    ASSERT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
    alerts.QueueAnswer(1);
    handler->ProcessFunction11();
    EXPECT_EQ(Hot(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPEG" }));
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 0);

    handler->ClearFileList();
    ::unlink((sitting + "/IMG_0001.JPG").c_str());
    handler->SetFolderModDate(0);
    Poll();
    ASSERT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
    alerts.QueueAnswer(2);
    handler->ProcessFunction11();
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0002.JPEG" });
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[1].alertID, 1056);
}

// The start asks (alert 1056) about the pictures whose verified copies are
// in the sitting: Keep deletes nothing, the delete answer deletes those only;
// pictures never copied are not asked about.
TEST_F(HotFolderPoll, StartDeletesOnlyPicturesWithVerifiedCopies)
{
    Drop("IMG_0001.JPG");
    Poll();
    ASSERT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
    Drop("IMG_0002.JPG", 5000, 2);
    {
        vorltest::FailingDataSync failing;
        Poll();
        alerts.QueueAnswer(1);
        handler->ProcessFunction11(); // its last look fails as well
    }
    const std::size_t before = alerts.Alerts().size();

    alerts.QueueAnswer(1);
    alerts.QueueAnswer(1);
    handler->ProcessFunction8();
    EXPECT_EQ(Hot(), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    ASSERT_EQ(alerts.Alerts().size(), before + 2);
    EXPECT_EQ(alerts.Alerts()[before].alertID, 1056);
    EXPECT_EQ(alerts.Alerts()[before + 1].alertID, 1051); // the pictures left

    alerts.QueueAnswer(2);
    alerts.QueueAnswer(1);
    handler->ProcessFunction8();
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0002.JPG" });

    // Only a picture without a copy is left: no deletion to ask about.
    alerts.QueueAnswer(1);
    handler->ProcessFunction8();
    ASSERT_EQ(alerts.Alerts().size(), before + 5);
    EXPECT_EQ(alerts.Alerts().back().alertID, 1051);
    EXPECT_EQ(Hot(), std::vector<std::string> { "IMG_0002.JPG" });
}

// A picture that arrived during a sitting belongs to that sitting: one that
// came after the last poll is taken at the end; those still in the hot
// folder at the next start (kept by the operator, or whose copy failed
// again) are asked about and, left, never become the next customer's. A
// new picture of the next sitting is taken as always.
TEST_F(HotFolderPoll, PicturesOfOneSittingNeverBecomeTheNextOnes)
{
    Drop("IMG_0001.JPG", 3000, 1);
    Poll();
    Drop("IMG_0002.JPG", 3000, 2); // after the last poll
    alerts.QueueAnswer(1); // keep the hot folder's files
    handler->ProcessFunction11();
    EXPECT_EQ(Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));

    // The next customer.
    handler->ClearFileList();
    handler->ClearSavedFileList();
    const std::string next = filetest::Scratch("Next Sitting");
    handler->SetStartSittingFSSpec(filetest::FolderSpec(next));
    alerts.QueueAnswer(1); // 1056: keep
    alerts.QueueAnswer(1); // 1051: leave them
    handler->ProcessFunction8();
    ASSERT_GE(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts().back().alertID, 1051);
    EXPECT_EQ(alerts.Alerts().back().params[0], "2");
    handler->ProcessFunction7();
    Poll();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Names(next).empty());

    Drop("IMG_0003.JPG", 3000, 3);
    Poll();
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_0003.JPG" });
    EXPECT_EQ(Names(next), std::vector<std::string> { "IMG_0003.JPG" });
}

// Image files through the hot folder (a card's or a folder's images), two
// customers in a row: the pictures taken into the first sitting are asked
// about at the second's start (alert 1053) and, left, never enter it; the
// second customer's own picture does. Opening a sitting again copies nothing
// twice, in the same run and after the station started again.
TEST_F(HotFolderPoll, TwoCustomersInARowThroughTheImageFilesHotFolder)
{
    input->kind = kInputKindFile;
    using Strings = std::vector<std::string>;
    const std::string ann = sitting;
    const auto start = [&](const std::string& folder) {
        handler->ClearFileList();
        handler->ClearSavedFileList();
        handler->SetStartSittingFSSpec(filetest::FolderSpec(folder));
        handler->ProcessFunction6();
        handler->ProcessFunction8();
        handler->ProcessFunction7();
        Poll();
    };
    Drop("ann1.jpg", 3000, 1);
    start(ann);
    for (int i = 2; i <= 5; ++i)
        Drop("ann" + std::to_string(i) + ".jpg", 3000, static_cast<unsigned char>(i));
    Poll();
    handler->ProcessFunction11();
    const Strings annsPictures { "ann1.jpg", "ann2.jpg", "ann3.jpg", "ann4.jpg", "ann5.jpg" };
    ASSERT_EQ(Names(ann), annsPictures);
    ASSERT_TRUE(alerts.Alerts().empty());

    Drop("bob1.jpg", 3000, 9);
    const std::string bob = filetest::Scratch("Bob Jones");
    alerts.QueueAnswer(1); // Leave Them
    start(bob);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1053);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "5");
    EXPECT_EQ(Names(bob), Strings { "bob1.jpg" });
    EXPECT_EQ(Listed(), Strings { "bob1.jpg" });
    handler->ProcessFunction11();

    // Bob's sitting opened again: Ann's pictures are asked about again, Bob's
    // is listed from his folder and not copied a second time.
    alerts.QueueAnswer(1);
    start(bob);
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    EXPECT_EQ(alerts.Alerts()[1].alertID, 1053);
    EXPECT_EQ(Names(bob), Strings { "bob1.jpg" });
    EXPECT_EQ(Listed(), Strings { "bob1.jpg" });
    handler->ProcessFunction11();

    // Ann's sitting opened again in a station started anew: nothing copied
    // twice, nothing of Bob's taken unasked.
    handler->ClearFileList();
    handler->ClearSavedFileList();
    setCurrentInputHandler(nullptr);
    setCurrentCameraHandler(nullptr);
    handler = std::make_unique<TDummyCameraHandler>();
    handler->IDummyCameraHandler();
    handler->SetHotFolderFSSpec(filetest::FolderSpec(hot));
    handler->SetStartSitting(true);
    setCurrentInputHandler(handler.get());
    setCurrentCameraHandler(handler.get());
    alerts.QueueAnswer(1);
    start(ann);
    EXPECT_EQ(Names(ann), annsPictures);
    EXPECT_EQ(Listed(), annsPictures);
    ASSERT_EQ(alerts.Alerts().size(), 3u);
    EXPECT_EQ(alerts.Alerts()[2].alertID, 1053);
    EXPECT_EQ(alerts.Alerts()[2].params[0], "1");

    // Added when the operator says so.
    handler->ProcessFunction11();
    alerts.QueueAnswer(2); // Add
    start(ann);
    EXPECT_EQ(Names(ann), (Strings { "ann1.jpg", "ann2.jpg", "ann3.jpg", "ann4.jpg", "ann5.jpg", "bob1.jpg" }));
}

// The customer's first picture moved into the image-files hot folder a
// moment before the sitting starts still counts as being written (it has
// not been still for long): the start waits for it, and the sitting opens
// with it rather than with "No images were found!". A picture that keeps
// changing is waited for a few seconds at most.
TEST_F(HotFolderPoll, APictureArrivingAsTheSittingStartsIsWaitedFor)
{
    SetFileStabilityIntervalForTesting(1500);
    input->kind = kInputKindFile;
    const auto start = [&] {
        handler->ClearFileList();
        handler->ClearSavedFileList();
        handler->ClearDummyFileList();
        handler->ProcessFunction6();
        handler->ProcessFunction8();
        const auto began = std::chrono::steady_clock::now();
        handler->ProcessFunction7();
        return std::chrono::steady_clock::now() - began;
    };
    const std::string camera = filetest::Scratch("Camera") + "/ann1.jpg";
    hotfoldertest::WriteBytes(camera, 3000, 1);
    ASSERT_EQ(::rename(camera.c_str(), (hot + "/ann1.jpg").c_str()), 0);
    const auto waited = start();
    EXPECT_EQ(Listed(), std::vector<std::string> { "ann1.jpg" });
    EXPECT_EQ(Names(sitting), std::vector<std::string> { "ann1.jpg" });
    EXPECT_LT(waited, std::chrono::seconds(4));
    handler->ProcessFunction11();

    // Written again and again by its camera software: never taken while it
    // changes, and the start gives up on it.
    StartAfresh();
    const std::string busy = Drop("busy.jpg", 3000, 2);
    std::atomic<bool> stop { false };
    std::thread writer([&] {
        for (unsigned char seed = 3; !stop.load(); ++seed) {
            hotfoldertest::WriteBytes(busy, 3000 + seed, seed);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const auto gaveUp = start();
    stop = true;
    writer.join();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Names(sitting).empty());
    EXPECT_GE(gaveUp, std::chrono::seconds(5));
    EXPECT_LT(gaveUp, std::chrono::seconds(9));
}

TEST_F(HotFolderPoll, OnlyDSStoreIsDeletedAndNothingAdded)
{
    Drop(".DS_Store", 100);
    Poll();
    EXPECT_FALSE(filetest::Exists(hot + "/.DS_Store"));
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 0);
}

TEST_F(HotFolderPoll, TemporaryNamesAreNeverTaken)
{
    copy->doSittingFolderCopy = 0;
    Drop("Template.jpg");
    Drop("*RC*0001.JPG");
    for (int i = 0; i < 3; ++i)
        Poll();
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 0);
}

TEST_F(HotFolderPoll, CameraDelayWaitsBetween1357And1330)
{
    input->dummyCameraDelay = 1.5f;
    TimedDependent recorder;
    handler->GetFileList()->AddDependent(&recorder);
    Drop("IMG_0001.JPG");
    Poll();
    handler->GetFileList()->RemoveDependent(&recorder);
    const auto begin = std::find(recorder.codes.begin(), recorder.codes.end(), 1357);
    ASSERT_NE(begin, recorder.codes.end());
    const auto end = std::find(begin, recorder.codes.end(), 1330);
    ASSERT_NE(end, recorder.codes.end());
    const UInt32 waited = recorder.ticks[end - recorder.codes.begin()] - recorder.ticks[begin - recorder.codes.begin()];
    EXPECT_GE(waited, 90u);
    EXPECT_LT(waited, 150u);
}

TEST_F(HotFolderPoll, RemovedFolderStopsThePolling)
{
    input->kind = kInputKindFile;
    RecordingDependent recorder;
    handler->GetFileList()->AddDependent(&recorder);
    ASSERT_EQ(::rmdir(hot.c_str()), 0);
    Poll();
    EXPECT_FALSE(getCheckForNewFiles());
    EXPECT_EQ(recorder.Codes(), std::vector<long> { 1345 });
    handler->GetFileList()->RemoveDependent(&recorder);
}

TEST_F(HotFolderPoll, PruningKeepsTheNewestTen)
{
    input->deleteHotFolderDuringSitting = 1;
    for (int i = 1; i <= 35; ++i)
        Drop("IMG_" + std::to_string(2000 + i) + ".JPG", 64, static_cast<unsigned char>(i));
    Poll();
    ASSERT_EQ(Listed().size(), 35u);
    ASSERT_EQ(handler->GetDummyFileList()->GetSize(), 35);
    // Once the folder's date is old enough to be trusted, an unchanged poll prunes.
    const std::time_t later = std::time(nullptr) + 10;
    SetWallClock([later] { return later; });
    Poll();
    Poll();
    std::vector<std::string> expected;
    for (int i = 26; i <= 35; ++i)
        expected.push_back("IMG_" + std::to_string(2000 + i) + ".JPG");
    EXPECT_EQ(Hot(), expected);
    EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 10);
    EXPECT_EQ(Names(sitting).size(), 35u);
}

TEST_F(HotFolderPoll, RemovedImageIsTakenAgain)
{
    copy->doSittingFolderCopy = 0;
    Drop("IMG_0001.JPG");
    Poll();
    ASSERT_EQ(Listed().size(), 1u);
    TImageFileObject* image = handler->GetFileList()->GetImage(1);
    handler->RemoveFromOtherLists(image->GetFile());
    handler->GetFileList()->AtDelete(1);
    delete image;
    Poll();
    EXPECT_EQ(Listed(), std::vector<std::string> { "IMG_0001.JPG" });
}

} // namespace
