// Print counts: the binary count files against golden records, the day's
// totals dictionary deciphered, and nothing a studio counted ever lost to a
// read, a damaged file or an unknown folder.

#include "orders/PrintCountFiles.h"
#include "orders/printCountInfoObject.h"

#include "foundation/Kwelta_SecureSettings.h"
#include "printers/PackageStore.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/AtomicFile.h"
#include "base/CList_AC.h"
#include "base/MacDates.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"

#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using vorltest::ReadFileBytes;
using vorltest::WriteFileBytes;

namespace {

using Bytes = std::vector<unsigned char>;
using Cell = std::pair<std::size_t, std::int32_t>;

// The two binary files are the running total and the day's file, whose name adds month-day-year to
// the same stem. The day's totals dictionary has a leading dot and the date as year-month-day.
constexpr const char* kCumulative = "Vorl-X Count";
constexpr const char* kToday = "Vorl-X Count12-11-2026";
constexpr const char* kTodayTotals = ".Print Count Vorl-X 2026-12-11";

// Writes four bytes at a byte offset. The version 9904 is 0x26B0, so it becomes B0 26 00 00, or 00
// 00 26 B0 when bigEndian is set.
void Put(Bytes& bytes, std::size_t offset, std::int32_t value, bool bigEndian = false)
{
    const auto u = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(bigEndian ? 3 - i : i)] = static_cast<unsigned char>(u >> (8 * i));
}

// A 16,564-byte record: version 9904 and the given counters.
Bytes Record(const std::vector<Cell>& cells, bool bigEndian = false, std::int32_t version = 9904)
{
    // Counters that are not listed stay zero, so comparing a file with such a record also proves
    // that nothing else was counted.
    Bytes bytes(sizeof(tPrintQuantityInfo), 0);
    Put(bytes, 0, version, bigEndian);
    for (const Cell& cell : cells)
        Put(bytes, cell.first, cell.second, bigEndian);
    return bytes;
}

// The fields stand in the order of addToPrintCount's arguments, so a row of a table reads like a
// call.
struct Count {
    short quantity, kind, printerOrPackage, canvas;
};

// The names of the files written, in order, as the atomic writer flushes them.
class WriteOrder {
public:
    // The hook is called with the descriptor of each file or folder about to be flushed. It still
    // does the real fsync, so the writes behave as usual while their order is noted.
    WriteOrder()
    {
        SetAtomicFileSyncForTesting([this](int fd, bool folder) {
            if (!folder) {
                // Linux gives the path of an open descriptor as a link under /proc/self/fd.
                // readlink adds no closing zero, so its result is cut to the returned length; a
                // failure gives an empty name.
                char target[PATH_MAX] = {};
                const std::string link = "/proc/self/fd/" + std::to_string(fd);
                const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
                std::string name = fs::path(std::string(target, n > 0 ? std::size_t(n) : 0)).filename().string();
                // ".<name>.XXXXXX" is the temporary file of <name>.
                if (name.find("._") == std::string::npos && name.size() > 8) {
                    // Takes off the leading dot and the seven characters of ".XXXXXX", eight in
                    // all: the 20 characters of ".Vorl-X Count.XXXXXX" leave the 12 of "Vorl-X
                    // Count". Names containing "._" were passed over above.
                    name = name.substr(1, name.size() - 8);
                    // A file written twice in a row counts once.
                    if (name.find("Count") != std::string::npos && (names.empty() || names.back() != name))
                        names.push_back(name);
                }
            }
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    // The hook holds a pointer to this object, so it has to be removed before the object goes
    // away.
    ~WriteOrder() { SetAtomicFileSyncForTesting(nullptr); }
    std::vector<std::string> names;
};

// A full print-server disk, at the file layer: the flush of every file the
// counts write fails with ENOSPC, as the write of a file that needs new room
// does.
class FullDisk {
public:
    FullDisk()
    {
        SetAtomicFileSyncForTesting([](int fd, bool folder) {
            char target[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string name = fs::path(std::string(target, n > 0 ? std::size_t(n) : 0)).filename().string();
            // Folders and files without "Count" in their names are flushed normally. The name of
            // the totals dictionary contains the word too, so all three count files fail.
            if (!folder && name.find("Count") != std::string::npos)
                return ENOSPC;
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    // The disk has room again as soon as the scope ends.
    ~FullDisk() { SetAtomicFileSyncForTesting(nullptr); }
    // There is one hook for the process. The destructor of a copy would remove it while the first
    // object still stood for a full disk.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

class PrintCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kwelta_SecureSettings::resetForTesting();
        // The clock stands at noon of 11 December 2026, the date in the file name constants above.
        // A test that moves the clock has to allow for those names.
        const std::time_t noon = QDateTime(QDate(2026, 12, 11), QTime(12, 0)).toSecsSinceEpoch();
        SetWallClock([noon] { return noon; });
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(8);
        ASSERT_NE(table, nullptr);
        // The table counts from 0 and the canvas numbers from 1, so entry 4 gives the name of
        // canvas 5, under which the day's totals list it.
        CopyCanvasString(table[4].name, CStr31_AC::FromBytes("5x7 Print"));
    }
    void TearDown() override
    {
        SetWallClock(nullptr);
        // Counts that could not be written are held in memory. Left there, they would be added to
        // the first count of the next test.
        ForgetHeldPrintCountsForTesting();
        Kwelta_SecureSettings::resetForTesting();
    }

    std::string File(const char* name) const { return fFolder.File(name); }
    void CountAll(std::initializer_list<Count> counts)
    {
        for (const Count& c : counts)
            EXPECT_EQ(addToPrintCount(c.quantity, c.kind, c.printerOrPackage, c.canvas), 0);
    }
    // The day's dictionary for this application, deciphered.
    PlistValue DayTotals() const
    {
        // The file holds one dictionary for each application under "tPrintTotals". If it can't be
        // opened the test fails and the result is an empty value.
        auto store = Kwelta_SecureSettings::openExistingWithPath(QString::fromStdString(File(kTodayTotals)));
        EXPECT_TRUE(store);
        return store ? store->objectForKey("tPrintTotals").value("Vorl-X Quintelo HX") : PlistValue();
    }
    // Leaves out the "._" companion files, so the listings show just the files the tests are
    // about.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fFolder.Path()))
            if (entry.path().filename().string().rfind("._", 0) != 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The space after the name matters: without it "Vorl-X Count" would also match a set-aside day
    // file such as "Vorl-X Count12-11-2026". Gives an empty string when nothing was set aside.
    std::string SetAsideName(const char* name) const
    {
        for (const std::string& found : FolderNames())
            if (found.rfind(std::string("Unreadable ") + name + " ", 0) == 0)
                return found;
        return {};
    }

    vorltest::PrintServerFolderScope fFolder;
};

TEST_F(PrintCounts, FirstCountCreatesBothInvisibleFilesInOrder)
{
    WriteOrder order;
    CountAll({ { 3, 1, 8, 5 } });
    // The running total is written first, then the day's dictionary, then the day's count file.
    // The midnight test further down depends on the dictionary coming before the day's file.
    EXPECT_EQ(order.names, (std::vector<std::string> { kCumulative, kTodayTotals, kToday }));
    for (const char* name : { kCumulative, kToday }) {
        SCOPED_TRACE(name);
        const Bytes bytes = ReadFileBytes(File(name));
        ASSERT_EQ(bytes.size(), 16564u);
        // The version 9904 in little-endian order, as Put writes it.
        EXPECT_EQ(vorltest::ToHex(bytes.data(), 4), "B0 26 00 00");
        FSSpec fileSpec {};
        ASSERT_EQ(PathToFSSpec(File(name), &fileSpec), noErr);
        FInfo info {};
        ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
        EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
        EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
        // The files carry no leading dot, so it is this Finder flag that hides them.
        EXPECT_TRUE(info.fdFlags & kIsInvisible);
    }
}

// A print counted as the clock passes midnight is booked to one day: the
// day's totals and the day's count file are of the same date.
TEST_F(PrintCounts, APrintAtMidnightCountsOnOneDay)
{
    const std::time_t beforeMidnight = QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)).toSecsSinceEpoch();
    int reads = 0;
    // The first reading of the clock is the last second of the 11th and each later one is the
    // 12th. Should the dictionary and the count file take their dates from separate readings, they
    // would land on different days.
    SetWallClock([&reads, beforeMidnight] { return ++reads == 1 ? beforeMidnight : beforeMidnight + 1; });
    CountAll({ { 1, 1, 8, 5 } });
    SetWallClock(nullptr);
    const std::vector<std::string> names = FolderNames();
    const bool totalsOn11 = std::count(names.begin(), names.end(), kTodayTotals) == 1;
    const bool countOn11 = std::count(names.begin(), names.end(), kToday) == 1;
    // Either day would do; what counts is that both files exist for the same one. The next check
    // asks the same of the 12th.
    EXPECT_EQ(totalsOn11, countOn11);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".Print Count Vorl-X 2026-12-12") == 1,
              std::count(names.begin(), names.end(), "Vorl-X Count12-12-2026") == 1);
}

// A capture counted while the print-server disk is full is not lost: it is
// kept and written with the next count, into both binary files and the
// day's totals, and the operator is told once for the whole time.
TEST_F(PrintCounts, ACountOnAFullDiskIsKeptAndWrittenWithTheNext)
{
    vorltest::RecordingAlertPresenter alerts;
    // Kind 8 is a capture. It goes to the counter at byte 16432 and needs no printer or canvas.
    const Count capture { 1, 8, 0, 0 };
    CountAll({ capture });
    {
        FullDisk full;
        // The call reports the failure although the count is held for later, so a caller must not
        // repeat it on an error.
        EXPECT_NE(addToPrintCount(1, 8, 0, 0), 0);
        EXPECT_NE(addToPrintCount(1, 8, 0, 0), 0);
        // Nothing is written while the disk is full; the files keep the
        // first capture.
        EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 16432, 1 } }));
        EXPECT_EQ(ReadFileBytes(File(kToday)), Record({ { 16432, 1 } }));
    }
    // Two counts failed but one message was shown; it also carries the system's text for the
    // error.
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_NE(alerts.Messages()[0].find("print counts could not be saved"), std::string::npos) << alerts.Messages()[0];
    EXPECT_NE(alerts.Messages()[0].find(std::strerror(ENOSPC)), std::string::npos) << alerts.Messages()[0];

    CountAll({ capture });
    // One capture before the disk was full, two held and one now make 4. The held ones are written
    // exactly once.
    EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 16432, 4 } }));
    EXPECT_EQ(ReadFileBytes(File(kToday)), Record({ { 16432, 4 } }));
    EXPECT_EQ(DayTotals().value("tImageGrabCount").toInteger(), 4);
    EXPECT_EQ(alerts.Messages().size(), 1u);

    // Once all is written, a later failure is told again.
    {
        FullDisk full;
        EXPECT_NE(addToPrintCount(1, 8, 0, 0), 0);
    }
    // The successful write in between ended the silence, so this failure gives a second message.
    EXPECT_EQ(alerts.Messages().size(), 2u);
    CountAll({ capture });
    // The 4 already stored, the one held from the second full disk and this one make 6.
    EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 16432, 6 } }));
}

// A capture counted as midnight passes, between the day's totals and the
// day's count file, is booked to the day the count began on, once.
TEST_F(PrintCounts, ACaptureAsMidnightPassesCountsOnOneDayOnce)
{
    const std::time_t beforeMidnight = QDateTime(QDate(2026, 12, 11), QTime(23, 59, 59)).toSecsSinceEpoch();
    // Both hooks share the time. The clock hook stays in place until TearDown, after the locals of
    // this test are gone, so it owns a share instead of referring to a local.
    auto now = std::make_shared<std::time_t>(beforeMidnight);
    SetWallClock([now] { return *now; });
    CountAll({ { 1, 8, 0, 0 }, { 1, 8, 0, 0 }, { 1, 8, 0, 0 } });
    // The clock passes midnight as the fourth capture's day totals are
    // written.
    SetAtomicFileSyncForTesting([now, beforeMidnight](int fd, bool) {
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        // Matches the dictionary's name but not the binary files, where "Vorl-X" comes before
        // "Count". The clock therefore moves after the running total is written and before the
        // day's file.
        if (std::string(target, n > 0 ? std::size_t(n) : 0).find("Print Count Vorl-X") != std::string::npos)
            *now = beforeMidnight + 1;
        return ::fsync(fd) == 0 ? 0 : errno;
    });
    CountAll({ { 1, 8, 0, 0 } });
    SetAtomicFileSyncForTesting(nullptr);
    // Makes sure the hook really moved the clock; without that the checks below would pass for the
    // wrong reason.
    ASSERT_EQ(*now, beforeMidnight + 1);

    EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 16432, 4 } }));
    EXPECT_EQ(ReadFileBytes(File(kToday)), Record({ { 16432, 4 } }));
    EXPECT_EQ(DayTotals().value("tImageGrabCount").toInteger(), 4);
    // No file for the 12th may appear, as the whole capture belongs to the 11th.
    EXPECT_FALSE(fs::exists(File("Vorl-X Count12-12-2026")));
    EXPECT_FALSE(fs::exists(File(".Print Count Vorl-X 2026-12-12")));
}

TEST_F(PrintCounts, EachKindCountsWhereItBelongs)
{
    // Each cell is a byte offset and its value. The printer and canvas matrix starts at byte 32
    // with 41 four-byte counters a printer: printer 8, canvas 5 is 32 + 4 * (8 * 41 + 5) = 1364,
    // and printer 4, canvas 2 is 696. Offset 12 is the chooser count.
    const struct {
        const char* what;
        std::vector<Count> counts;
        std::vector<Cell> cells;
    } rows[] = {
        { "package 3 adds only its slot", { { 2, 9, 3, 0 } }, { { 16448, 2 } } },
        { "system printer, canvas 5", { { 3, 1, 8, 5 } }, { { 12, 3 }, { 1364, 3 } } },
        { "USB output: only the matrix", { { 1, 11, 4, 2 } }, { { 696, 1 } } },
        { "order batch", { { 1, 10, 0, 0 } }, { { 16536, 1 } } },
        { "kind 0: only the matrix", { { 2, 0, 8, 5 } }, { { 1364, 2 } } },
        { "kind 13: only the matrix", { { 2, 13, 8, 5 } }, { { 1364, 2 } } },
        { "a capture", { { 1, 8, 0, 0 } }, { { 16432, 1 } } },
        { "package 30 has no slot", { { 2, 9, 30, 0 } }, {} },
        { "quantity -1 lowers", { { 3, 1, 8, 5 }, { -1, 1, 8, 5 } }, { { 12, 2 }, { 1364, 2 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts without binary files, so its counters start from zero. The day's
        // dictionary is left and goes on adding up, which is why it is not checked here.
        for (const char* name : { kCumulative, kToday })
            fs::remove(File(name));
        for (const Count& c : row.counts)
            EXPECT_EQ(addToPrintCount(c.quantity, c.kind, c.printerOrPackage, c.canvas), 0);
        EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record(row.cells));
        EXPECT_EQ(ReadFileBytes(File(kToday)), Record(row.cells));
    }
}

TEST_F(PrintCounts, RecordOfTheOtherByteOrderKeepsItsCounts)
{
    // The whole record is in the other byte order, version included, and the version is how the
    // reader can tell.
    const Bytes bigEndian = Record({ { 12, 5 }, { 1364, 5 } }, true);
    WriteFileBytes(File(kCumulative), bigEndian);
    tPrintQuantityInfo record;
    EXPECT_EQ(getPrintCount(&record, false, false), 0);
    EXPECT_EQ(record.chooserCount, 5);
    EXPECT_EQ(record.printerCanvasCounts[8][5], 5);
    // Reading converts the record in memory and leaves the file as it was. It changes to the
    // native order with the next count, which adds 1 to each 5.
    EXPECT_EQ(ReadFileBytes(File(kCumulative)), bigEndian);

    CountAll({ { 1, 1, 8, 5 } });
    EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 12, 6 }, { 1364, 6 } }));
}

TEST_F(PrintCounts, FileWithoutReadableRecordStaysAndIsKeptAside)
{
    Bytes cut = Record({ { 12, 4 } });
    // 100 bytes still hold the version and the chooser count at offset 12, yet a record that is
    // not whole must not be used in part.
    cut.resize(100);
    const struct {
        const char* what;
        Bytes bytes;
        short readResult;
    } rows[] = {
        { "previous layout", Record({ { 12, 4 } }, false, 9903), 0 },
        { "unknown first word", Record({ { 12, 4 } }, false, 0x12345678), -99 },
        { "9904 cut short", cut, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Also removes the file set aside by the row before, which SetAsideName would otherwise
        // find again.
        for (const std::string& name : FolderNames())
            fs::remove(File(name.c_str()));
        WriteFileBytes(File(kCumulative), row.bytes);
        tPrintQuantityInfo record;
        // A leftover value shows whether the read clears the record when it finds nothing usable.
        record.chooserCount = 77;
        // Only the unknown first word is reported as an error. The older version and the short
        // file give 0, so a caller can't tell them from an empty count by the result.
        EXPECT_EQ(getPrintCount(&record, false, false), row.readResult);
        EXPECT_EQ(record.chooserCount, 0);
        EXPECT_EQ(ReadFileBytes(File(kCumulative)), row.bytes);
        // Looking at the counts sets nothing aside; that is left to the next count, which has to
        // write the file.
        EXPECT_EQ(FolderNames(), std::vector<std::string> { kCumulative });

        CountAll({ { 1, 1, 8, 5 } });
        // The old bytes survive under the new name, and the new file starts from this one print
        // instead of continuing the 4.
        const std::string aside = SetAsideName(kCumulative);
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(ReadFileBytes(File(aside.c_str())), row.bytes);
        EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 12, 1 }, { 1364, 1 } }));
    }
}

TEST_F(PrintCounts, FileThatCannotBeOpenedIsNotWritten)
{
    const Bytes totals = Record({ { 12, 4 }, { 1364, 4 } });
    WriteFileBytes(File(kCumulative), totals);
    // The file is away and a link that cannot be followed is in its place.
    fs::rename(File(kCumulative), File("kept"));
    // The link points to itself, so opening it fails. That differs from a missing file, which a
    // count would simply create.
    fs::create_symlink(kCumulative, File(kCumulative));
    vorltest::RecordingAlertPresenter alerts;
    EXPECT_NE(addToPrintCount(2, 1, 8, 5), 0);
    EXPECT_EQ(alerts.Messages().size(), 1u);
    EXPECT_TRUE(fs::is_symlink(File(kCumulative)));
    EXPECT_EQ(fs::read_symlink(File(kCumulative)), kCumulative);
    // The failed total does not stop the day's file from taking the 2 prints, and the call still
    // returns an error.
    EXPECT_EQ(ReadFileBytes(File(kToday)), Record({ { 12, 2 }, { 1364, 2 } }));

    fs::remove(File(kCumulative));
    fs::rename(File("kept"), File(kCumulative));
    CountAll({ { 1, 1, 8, 5 } });
    // The count the file could not take is written with the next one.
    EXPECT_EQ(ReadFileBytes(File(kCumulative)), Record({ { 12, 7 }, { 1364, 7 } }));
}

TEST_F(PrintCounts, LookingAtADayWithoutFilesCreatesNothing)
{
    tPrintQuantityInfo record;
    EXPECT_EQ(getPrintCount(&record, false, true), 0);
    EXPECT_EQ(getPrintCountForSpecificDay(&record, "12-10-2026", true), 0);
    // A version of 0 tells a caller that there was no record, although the result is 0 as well.
    EXPECT_EQ(record.version, 0);
    // initWithDate takes seconds since 1 January 2001; 978307200 is the number of seconds from
    // 1970 to that day.
    const double december10 = QDateTime(QDate(2026, 12, 10), QTime(12, 0)).toSecsSinceEpoch() - 978307200.0;
    EXPECT_FALSE(printCountInfoObject::initWithDate(december10, true));
    unsigned long macSeconds = 0;
    // These are seconds of the classic Mac clock, which starts in 1904, so they can't be exchanged
    // with the value above.
    GetDateTime(&macSeconds);
    EXPECT_FALSE(printCountInfoObject::initWithLongDateTime((long long)macSeconds, false));
    EXPECT_FALSE(doesFileExistsAtPath((long long)macSeconds, true));
    auto byName = printCountInfoObject::initWithFileName(kTodayTotals);
    // Asking by file name gives an object even without a file. Its null dictionary is what shows
    // that nothing was read.
    ASSERT_TRUE(byName);
    EXPECT_TRUE(byName->dayDictionary().isNull());
    // The object is released before the folder is listed, so a file written at its end would be
    // noticed too.
    byName.reset();
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(PrintCounts, DayTotalsNameThePrinterAndCanvasAndCountEvents)
{
    CountAll({ { 5, 1, 8, 5 } });
    EXPECT_FALSE(DayTotals().contains("tNumberOfUSBsBurned")); // added with the second print
    CountAll({ { 2, 1, 8, 5 } });
    const PlistValue day = DayTotals();
    EXPECT_EQ(day.keys(),
              QStringList({ "tChooserCount", "tCDCount", "tPrintToFileCount", "tRegularCount", "tPrintToFile2Count",
                            "tSaveAsCompositionCount", "tCDWriteCount", "tImageGrabCount", "tFloppyCount",
                            "tOriginalFileSaveCount", "tPrinterCanvases", "tPackagesPrinted",
                            "tNumberOfUSBsBurned" }));
    EXPECT_EQ(day.value("tChooserCount").toInteger(), 7);
    EXPECT_EQ(day.value("tCDCount").toInteger(), 0);
    EXPECT_EQ(day.value("tNumberOfUSBsBurned").toInteger(), 0);
    // The dictionary counts print events here, two calls, while the matrix in the binary file
    // counts the 5 + 2 = 7 sheets.
    EXPECT_EQ(day.value("tPrinterCanvases").value("System Printer").value("5x7 Print").value("quantity").toInteger(), 2);
    tPrintQuantityInfo record;
    ASSERT_EQ(getPrintCount(&record, false, true), 0);
    EXPECT_EQ(record.printerCanvasCounts[8][5], 7);
    EXPECT_EQ(printCountInfoObject::initWithWhich(true)->getChooserCount(), 7);
}

TEST_F(PrintCounts, PackagesCountUnderTheirCodeElseTheirName)
{
    auto store = [](short number, const char* name, const char* code) {
        tPrintPackage package;
        package.packageName[0] = UInt8(std::strlen(name));
        // Both strings are Pascal strings with the length in byte 0. An empty code has length 0,
        // which makes the name the key instead.
        std::memcpy(package.packageName + 1, name, std::strlen(name));
        package.pluCode[0] = UInt8(std::strlen(code));
        std::memcpy(package.pluCode + 1, code, std::strlen(code));
        ASSERT_TRUE(writePackage(&package, number, true));
    };
    store(1, "Portrait Set", "12345");
    store(2, "Wallets", "");
    CountAll({ { 3, 9, 1, 0 }, { 2, 9, 2, 0 }, { 1, 9, 1, 0 } });
    const PlistValue packages = DayTotals().value("tPackagesPrinted");
    EXPECT_EQ(packages.keys(), QStringList({ "12345", "Wallets" }));
    // The calls with 3 and 1 for the first package add up under its code; its name does not appear
    // as a key.
    EXPECT_EQ(packages.value("12345").toInteger(), 4);
    EXPECT_EQ(packages.value("Wallets").toInteger(), 2);
    EXPECT_EQ(DayTotals().value("tPrinterCanvases").count(), 0u); // packages pass canvas 0
}

TEST_F(PrintCounts, ProcessorDayIsReadUnderTheProcessorsName)
{
    EXPECT_EQ(printCountInfoObject::processorApplicationName(), "Vorl-Processor Quintelo HX");
    // With these last two arguments the count goes to the processor's dictionary and not to this
    // application's, as the two reads below show.
    saveToDictionaryFile(4, 1, 8, 5, 1, 1);
    auto processor = printCountInfoObject::initWithFileName(".Print Count Vorl-Processor 2026-12-11");
    ASSERT_TRUE(processor);
    EXPECT_EQ(processor->getChooserCount(), 4);
    auto own = printCountInfoObject::initWithFileName(kTodayTotals);
    // An object comes back even though this application has counted nothing, so it is the zero
    // below that matters.
    ASSERT_TRUE(own);
    EXPECT_EQ(own->getChooserCount(), 0);
}

TEST_F(PrintCounts, UnknownFolderRecordsNothingAndSaysSo)
{
    // A volume number that belongs to no known folder, so there is no place to put the files.
    getMyPrintServerPrefs()->spoolerVRefNum = -9999;
    vorltest::StderrCapture log;
    EXPECT_NE(addToPrintCount(1, 1, 8, 5), 0);
    EXPECT_NE(log.Text().find("print-server folder is not known"), std::string::npos);
    // An empty folder path joined to the name would end up in the root or in the current
    // directory, so both are checked as well as the test's own folder.
    EXPECT_FALSE(fs::exists(std::string("/") + kTodayTotals));
    EXPECT_FALSE(fs::exists(kTodayTotals));
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(PrintCounts, TotalsStayOutOfTheLog)
{
    vorltest::StderrCapture log;
    // The second count meets a dictionary that already exists, so reading one back is covered as
    // well as writing it.
    CountAll({ { 5, 1, 8, 5 }, { 2, 1, 8, 5 } });
    const std::string text = log.Text();
    for (const char* secret : { "tChooserCount", "Dictionary =", "canvasInfo", "passPhrase" })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(PrintCounts, FolderListingHoldsEveryEntry)
{
    CountAll({ { 1, 8, 0, 0 } });
    fs::create_directory(File("Sub"));
    // The list takes in the visible subfolder and the binary files as well as names with a leading
    // dot, whatever the function's name suggests.
    CList_AC* list = getAllHiddenFilesInSpoolerFolder();
    std::vector<std::string> names;
    // The list counts from 1. The caller owns both the TFile objects and the list, so each entry
    // is deleted here and the list after the loop.
    for (long i = 1; i <= list->GetSize(); ++i) {
        auto* file = static_cast<TFile*>(list->At(i));
        CStr255_AC name;
        file->GetName(name);
        names.emplace_back(name.Bytes());
        delete file;
    }
    delete list;
    std::sort(names.begin(), names.end());
    // Sorted by bytes: the dot comes before letters, and the running total, being the start of the
    // day file's name, comes before it.
    EXPECT_EQ(names, (std::vector<std::string> { kTodayTotals, "Sub", kCumulative, kToday }));
}

} // namespace
