// The copy of a hot-folder picture into the sitting: its name by the
// base-name preferences, the verified copy (a failed or changed copy leaves
// everything as it was) and what an existing name means.

#include "capture/HotFolderTestSupport.h"
#include "capture/VerifiedCopy.h"

#include "imaging/QuickTimeReading.h"
#include "sittings/ImageProperties.h"
#include "support/FailingSync.h"

#include "base/AtomicFile.h"
#include "files/Files.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QColor>
#include <QImage>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hotfoldertest::HotFolderSitting;
using hotfoldertest::Names;

// 11 December 2026, 09:30:15 local time.
std::time_t December11()
{
    std::tm local {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 11;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 15;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class SittingCopy : public HotFolderSitting {
protected:
    // Counts the modal windows posed (the confirmation dialog).
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        SetModalResponder([this](TWindow*) {
            ++posed;
            return MakeOSType("save");
        });
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        HotFolderSitting::TearDown();
    }
    bool Save(const std::string& name, FSSpec* out = nullptr)
    {
        FSSpec file = filetest::ItemSpec(hot, name);
        const bool saved = handler->SaveCopyInSittingFolder(&file);
        if (out)
            *out = file;
        return saved;
    }
    int posed { 0 };
};

TEST_F(SittingCopy, TimeStampNameAndAByteIdenticalCopy)
{
    const std::time_t when = December11();
    SetWallClock([when] { return when; });
    names->type = 7;
    names->imageNumMaxDigits = 4;
    names->imageNumPadWithZeros = 1;
    Drop("IMG_0123.JPG", 300000, 9);
    FSSpec copy {};
    ASSERT_TRUE(Save("IMG_0123.JPG", &copy));
    EXPECT_EQ(filetest::Name(copy.name), "202612110930150123.JPG");
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/202612110930150123.JPG"), vorltest::ReadFileBytes(hot + "/IMG_0123.JPG"));
    EXPECT_EQ(handler->GetStartValue(), 2);
    // No temporary file is left beside it.
    EXPECT_EQ(Names(sitting), std::vector<std::string> { "202612110930150123.JPG" });
}

TEST_F(SittingCopy, ConversionToJPEGTakesThePartBeforeTheParenthesis)
{
    names->type = 5;
    names->imageNumPadWithZeros = 0;
    input->promptToSave = 1; // the conversion asks nothing even so
    input->autoLoadImageProperties = 1;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(hot + "/Smith (2).png"), "PNG"));

    FSSpec copy {};
    ASSERT_TRUE(Save("Smith (2).png", &copy));
    EXPECT_EQ(filetest::Name(copy.name), "Smith _1.jpg");
    EXPECT_EQ(posed, 0);
    const auto bytes = vorltest::ReadFileBytes(sitting + "/Smith _1.jpg");
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    tImageProperties properties {};
    std::memset(static_cast<void*>(&properties), 0x55, sizeof properties);
    ASSERT_TRUE(loadPropertiesFromFile(copy, &properties));
    const tImageProperties zero {};
    EXPECT_EQ(std::memcmp(&properties, &zero, sizeof zero), 0);
    EXPECT_EQ(handler->GetStartValue(), 1);
}

// Another program that, as this one does, makes its files without replacing
// one picks a name while the conversion is being written: the conversion
// holds its name from before it writes, so each keeps its own file.
TEST_F(SittingCopy, ConversionHoldsItsNameWhileItIsWritten)
{
    names->type = 5;
    names->imageNumPadWithZeros = 0;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(20, 90, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(hot + "/Smith (2).png"), "PNG"));

    std::string othersName;
    bool looked = false;
    SetAtomicFileSyncForTesting([&](int fd, bool folder) {
        char target[PATH_MAX] = {};
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
        const std::string path(target, n > 0 ? std::size_t(n) : 0);
        // The JPEG's temporary file in the sitting folder is flushed: the
        // other program takes the first free of the names.
        if (!folder && !looked && path.rfind(sitting + "/.", 0) == 0) {
            looked = true;
            for (const char* name : { "Smith _1.jpg", "Smith _2.jpg" }) {
                const int out = ::open((sitting + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (out < 0)
                    continue;
                (void)::write(out, "other", 5);
                ::close(out);
                othersName = name;
                break;
            }
        }
        return ::fsync(fd) == 0 ? 0 : errno;
    });
    FSSpec copy {};
    const bool saved = Save("Smith (2).png", &copy);
    SetAtomicFileSyncForTesting(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(othersName.empty());
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + othersName), (std::vector<unsigned char> { 'o', 't', 'h', 'e', 'r' }));
    const std::string ours = filetest::Name(copy.name);
    EXPECT_EQ(ours, "Smith _1.jpg");
    EXPECT_NE(ours, othersName);
    const auto bytes = vorltest::ReadFileBytes(sitting + "/" + ours);
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(Names(sitting).size(), 2u);
}

TEST_F(SittingCopy, ConversionOfAnUnreadableSourceAnswersFalse)
{
    names->type = 5;
    Drop("Broken (1).png", 100, 3); // not a PNG
    EXPECT_FALSE(Save("Broken (1).png"));
    EXPECT_TRUE(Names(sitting).empty());
    EXPECT_TRUE(filetest::Exists(hot + "/Broken (1).png"));
}

TEST_F(SittingCopy, RandomIdWithTheSequenceNumber)
{
    names->type = 8;
    names->addSequenceNumberToRandomID = 1;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "img" + std::to_string(i) + ".jpg";
        hotfoldertest::WriteBytes(sitting + "/" + name, 10, 1);
        auto* file = new TFile();
        ASSERT_EQ(file->Specify(filetest::ItemSpec(sitting, name)), noErr);
        ASSERT_TRUE(handler->AddFileToList(file));
    }
    CStr255_AC name;
    handler->GetFileName(12, name);
    const std::string text = name.ToUtf8();
    const CStr255_AC id = getRandomHexString();
    ASSERT_GT(id.Length(), 0);
    // <id>_0007 and the handler's (empty) extension.
    ASSERT_EQ(text.size(), size_t(id.Length()) + 5);
    EXPECT_EQ(text.substr(text.size() - 5), "_0007");
    EXPECT_EQ(text.find('-'), std::string::npos);
}

// A name longer than an FSSpec's 63 bytes: the source's own (a disk name may
// have 255) and a student's. The copy's name keeps to 63 bytes and keeps its
// extension.
TEST_F(SittingCopy, LongNamesAreCutKeepingTheExtension)
{
    struct Case {
        const char* what;
        bool school;
        std::string student;
        std::string source;
        std::string start; // what the copy's name begins with
    };
    const Case cases[] = {
        { "the source's own name", false, "???", std::string(84, 'a') + ".JPG", std::string(59, 'a') },
        { "the student's name", true, std::string(80, 's'), "IMG_0001.JPG", std::string(40, 's') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : Names(sitting))
            ::unlink((sitting + "/" + name).c_str());
        input->enableCustomerOrderMode = c.school ? 1 : 0;
        handler->SetCurrentStudent(CStr255_AC(c.student.c_str()));
        Drop(c.source, 3000, 4);
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(hot + "/" + c.source, &file), noErr);
        ASSERT_TRUE(handler->SaveCopyInSittingFolder(&file));
        const std::vector<std::string> copied = Names(sitting);
        ASSERT_EQ(copied.size(), 1u);
        const std::string& name = copied.front();
        EXPECT_LE(name.size(), 63u);
        EXPECT_EQ(name.substr(0, c.start.size()), c.start);
        ASSERT_GE(name.size(), 4u);
        EXPECT_EQ(name.substr(name.size() - 4), ".JPG");
        if (!c.school) {
            EXPECT_EQ(name, c.start + ".JPG");
        }
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + name), vorltest::ReadFileBytes(hot + "/" + c.source));
    }
}

// A destination of the same name: whatever imageNumOverwriteExisting says,
// the earlier picture stays and the new one lands under a free name.
TEST_F(SittingCopy, ExistingDestinationByOverwriteMode)
{
    struct Case {
        short mode;
        bool saved;
        std::vector<std::string> sitting;
        bool oldReplaced;
    };
    const Case cases[] = {
        { 2, true, { "IMG_0005.JPG", "IMG_0006.JPG" }, false },
        { 1, true, { "IMG_0005.JPG", "IMG_0006.JPG" }, false },
        { 0, true, { "IMG_0005.JPG", "IMG_0006.JPG" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (const std::string& name : Names(sitting))
            ::unlink((sitting + "/" + name).c_str());
        names->imageNumOverwriteExisting = c.mode;
        names->imageNumMaxDigits = 4;
        hotfoldertest::WriteBytes(sitting + "/IMG_0005.JPG", 100, 50);
        Drop("IMG_0005.JPG", 5000, 7);
        EXPECT_EQ(Save("IMG_0005.JPG"), c.saved);
        EXPECT_EQ(Names(sitting), c.sitting);
        const auto old = vorltest::ReadFileBytes(sitting + "/IMG_0005.JPG");
        EXPECT_EQ(old.size() == 5000, c.oldReplaced);
    }
}

TEST_F(SittingCopy, FailedWriteLeavesSourceAndSittingAsTheyWere)
{
    names->imageNumOverwriteExisting = 1;
    hotfoldertest::WriteBytes(sitting + "/IMG_0001.JPG", 100, 50);
    const auto before = vorltest::ReadFileBytes(sitting + "/IMG_0001.JPG");
    Drop("IMG_0001.JPG", 200000, 3);
    {
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(Save("IMG_0001.JPG"));
    }
    EXPECT_FALSE(handler->LastCopyMayBeRetried());
    EXPECT_TRUE(handler->LastCopyFailed());
    EXPECT_EQ(Names(sitting), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/IMG_0001.JPG"), before);
    EXPECT_TRUE(filetest::Exists(hot + "/IMG_0001.JPG"));
    EXPECT_EQ(handler->GetStartValue(), 1);
    // The operator was told.
    EXPECT_FALSE(alerts.Alerts().empty());
}

// The verified copy itself: a source that changes while it is copied, and
// a name that another program takes meanwhile.
TEST(VerifiedCopy, ChangedSourceAndNameTakenMeanwhile)
{
    const std::string from = filetest::Scratch("from");
    const std::string to = filetest::Scratch("to");
    const std::string source = from + "/a.jpg";
    hotfoldertest::WriteBytes(source, 100000, 1);

    // The camera appends while the copy is flushed.
    SetAtomicFileSyncForTesting([&](int fd, bool) {
        const int out = ::open(source.c_str(), O_WRONLY | O_APPEND);
        if (out >= 0) {
            (void)::write(out, "more", 4);
            ::close(out);
        }
        return ::fsync(fd) == 0 ? 0 : errno;
    });
    std::string name = "a.jpg";
    EXPECT_EQ(copyFileVerified(source, to, name, VerifiedCopyClash::nextFree, nullptr),
              VerifiedCopyResult::sourceChanged);
    SetAtomicFileSyncForTesting(nullptr);
    EXPECT_TRUE(Names(to).empty());

    // Another program creates the name between the test and the rename.
    SetAtomicFileSyncForTesting([&](int fd, bool) {
        hotfoldertest::WriteBytes(to + "/a.jpg", 10, 9);
        return ::fsync(fd) == 0 ? 0 : errno;
    });
    name = "a.jpg";
    EXPECT_EQ(copyFileVerified(source, to, name, VerifiedCopyClash::refuse, nullptr), VerifiedCopyResult::nameTaken);
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a.jpg").size(), 10u);
    name = "a.jpg";
    EXPECT_EQ(copyFileVerified(source, to, name, VerifiedCopyClash::nextFree, [] { return std::string("a 2.jpg"); }),
              VerifiedCopyResult::copied);
    SetAtomicFileSyncForTesting(nullptr);
    EXPECT_EQ(name, "a 2.jpg");
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a 2.jpg"), vorltest::ReadFileBytes(source));
    EXPECT_EQ(vorltest::ReadFileBytes(to + "/a.jpg").size(), 10u);
}

// The copy is a new file of the sitting, 0644 whatever the source's mode (a
// share gives 0777 or 0600), and the copy says which source it was made
// from.
TEST(VerifiedCopy, TheCopyIsANewFileOfMode0644)
{
    const std::string from = filetest::Scratch("from");
    const std::string to = filetest::Scratch("to");
    for (const mode_t mode : { mode_t(0600), mode_t(0777), mode_t(0444) }) {
        SCOPED_TRACE(mode);
        const std::string source = from + "/a" + std::to_string(mode) + ".jpg";
        hotfoldertest::WriteBytes(source, 5000, 3);
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        std::string name = "a.jpg";
        FileState copied;
        ASSERT_EQ(copyFileVerified(source, to, name, VerifiedCopyClash::nextFree,
                                   [&] { return "a " + std::to_string(mode) + ".jpg"; }, nullptr, &copied),
                  VerifiedCopyResult::copied);
        EXPECT_EQ(filetest::ModeOf(to + "/" + name) & 07777, mode_t(0644));
        FileState now;
        ASSERT_TRUE(readFileState(source, now));
        EXPECT_TRUE(copied == now);
    }
}

} // namespace
