// The print log: the day's file in the chosen folder, its header and record
// lines byte for byte, the names it is given, and what happens when logging
// is off or the folder is gone.

#include "orders/PrintLog.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/FolderAliases.h"
#include "layout/CurrentCategory.h"
#include "printers/PackageStore.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "files/FinderInfo.h"
#include "system/UserDefaults.h"

#include "support/ChosenFolder.h"
#include "support/FixedClock.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Seven columns separated by tabs. The line ends in a carriage return alone, as the record lines
// do.
constexpr const char* kHeader = "RecType\tPrinter\tFilename\tCanvas\tGraphics Category\tTime\tQTY\r";

// Takes the bytes as they are, with no conversion of line ends or characters, so carriage returns
// and MacRoman bytes can be compared exactly.
std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void Touch(const std::string& path)
{
    std::ofstream(path).put('x');
}

// Folder `path` as the chosen log folder: its record and its alias 4515.
void ChooseLogFolder(const std::string& path)
{
    vorltest::ChooseFolder(getMyLogFilePrefs()->saveLogFileFolder, path);
}

// Removes the stored alias only; the folder record in the preferences stays filled in.
void ForgetLogFolderAlias()
{
    UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(kLogFileFolderAliasID));
}

class PrintLog : public ::testing::Test {
protected:
    // Switches logging on and prepares what the log lines draw on: canvas 5 of printer type 8,
    // package 3, a current image and a category. A test that needs another value changes just that
    // one afterwards.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        setMyLogFilePrefToFactoryDefaults(getMyLogFilePrefs());
        getMyLogFilePrefs()->enableLogFileCreation = 1;
        ChooseLogFolder(fFolder);

        tNewCanvasSizesVersion14* table = getThePrinterCanvas(8);
        ASSERT_NE(table, nullptr);
        // The table counts from 0 and writeLog from 1: entry 4 here is the canvas that the tests
        // print as number 5.
        CopyCanvasString(table[4].name, CStr31_AC::FromBytes("5x7 Print"));
        tPrintPackage package;
        const char* name = "Portrait Set";
        package.packageName[0] = UInt8(std::strlen(name));
        // A Pascal string: byte 0 holds the length, 12 for "Portrait Set", and the characters
        // start at byte 1 with no terminator needed.
        std::memcpy(package.packageName + 1, name, std::strlen(name));
        ASSERT_TRUE(writePackage(&package, 3, true));

        SetImage("Caf\xC3\xA9.JPG");
        setCurrentCategory(TemplatePascalStr<32>("Sports"));
        setCurrentInputHandler(&fHandler);
    }
    void TearDown() override
    {
        // The handler is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        setCurrentInputHandler(nullptr);
        setCurrentCategory(TemplatePascalStr<32>());
    }

    // The current image of the input handler: a file of that (UTF-8) name.
    void SetImage(const std::string& diskName)
    {
        const std::string images = vorltest::TestRoot() + "/Images";
        fs::create_directories(images);
        Touch(images + "/" + diskName);
        FSSpec image {};
        // A failed ASSERT leaves only SetImage, not the test that called it; the test would go on
        // with the earlier image.
        ASSERT_EQ(PathToFSSpec(images + "/" + diskName, &image), noErr);
        fHandler.SetCurrentFile(image);
    }

    std::string LogPath(const std::string& name) const { return fFolder + "/" + name; }
    // Gives an empty list if the folder does not exist. Names starting with "._" are passed over,
    // since macOS may keep Finder information in such companion files. The result is sorted
    // because a directory iterator promises no order.
    std::vector<std::string> LogFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(fFolder))
            for (const auto& entry : fs::directory_iterator(fFolder))
                if (entry.path().filename().string().rfind("._", 0) != 0)
                    names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string fFolder = vorltest::TestRoot() + "/Print Logs";
    TVORLFileHandler fHandler;
};

TEST_F(PrintLog, CanvasThenPackagePrintMakeTheDaysFileWithOneHeader)
{
    vorltest::FixedClock clock(2026, 12, 11, 15, 7, 9);
    // The arguments are the kind of record (1 canvas, 2 package), the printer type, the canvas,
    // the package and the quantity. A canvas print passes 0 for the package, and a package print
    // passes 0 for printer and canvas.
    EXPECT_EQ(writeLog(1, 8, 5, 0, 2), 1);
    const std::string file = LogPath("Location 1_12-11-2026.log");
    // "Café.JPG" is written in MacRoman: é is 0x8E.
    const std::string canvasLine = "C\tSystem Printer\tF:Caf\x8E.JPG\tT:5x7 Print\tG:Sports\t3:07:09PM\t2\r";
    EXPECT_EQ(ReadText(file), kHeader + canvasLine);

    EXPECT_EQ(writeLog(2, 0, 0, 3, 4), 1);
    // The second print appends to the same file without another header. A package line keeps the
    // F:, T: and G: marks but leaves them empty, even though an image and a category are set.
    EXPECT_EQ(ReadText(file), kHeader + canvasLine + "P\tPortrait Set\tF:\tT:\tG:\t3:07:09PM\t4\r");
    EXPECT_EQ(LogFiles(), std::vector<std::string> { "Location 1_12-11-2026.log" });

    FSSpec fileSpec {};
    ASSERT_EQ(PathToFSSpec(file, &fileSpec), noErr);
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
    EXPECT_FALSE(info.fdFlags & kIsInvisible);
}

TEST_F(PrintLog, TimeIsTwelveHourWithoutLeadingZero)
{
    // The hours on either side of noon and midnight. Hour 0 stays 0 and is not written as 12, hour
    // 12 is PM, and 13 becomes 1. Minutes and seconds keep two digits.
    const struct {
        int hour, minute, second;
        const char* text;
    } rows[] = {
        { 0, 5, 9, "0:05:09AM" },
        { 12, 30, 0, "12:30:00PM" },
        { 13, 5, 0, "1:05:00PM" },
        { 11, 59, 59, "11:59:59AM" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        vorltest::FixedClock clock(2026, 12, 11, row.hour, row.minute, row.second);
        // Each row has the same date and so the same file name; without the removal the lines of
        // earlier rows would still be in it.
        fs::remove(LogPath("Location 1_12-11-2026.log"));
        ASSERT_EQ(writeLog(2, 0, 0, 3, 1), 1);
        EXPECT_EQ(ReadText(LogPath("Location 1_12-11-2026.log")),
                  std::string(kHeader) + "P\tPortrait Set\tF:\tT:\tG:\t" + row.text + "\t1\r");
    }
}

TEST_F(PrintLog, LocationNamesTheFileAndAlwaysStaysInsideTheFolder)
{
    vorltest::FixedClock clock(2026, 12, 11, 9, 0, 0);
    // Slash, colon and a leading dot each become a hyphen, but a later dot stays: ".." gives "-."
    // and then the underscore and date. The last location has 31 characters, the most a CStr31_AC
    // holds, and is not shortened in the file name.
    const struct {
        const char* location;
        const char* file;
    } rows[] = {
        { "", "12-11-2026.log" },
        { "A/B", "A-B_12-11-2026.log" },
        { "A:B", "A-B_12-11-2026.log" },
        { "..", "-._12-11-2026.log" },
        { ".hidden", "-hidden_12-11-2026.log" },
        { "Studio B", "Studio B_12-11-2026.log" },
        { "Westfield High School Gymnasium", "Westfield High School Gymnasium_12-11-2026.log" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.location);
        // Empties the folder so that LogFiles finds this row's file alone, then chooses it again
        // so that record and alias lead to the new folder.
        fs::remove_all(fFolder);
        ChooseLogFolder(fFolder);
        getMyLogFilePrefs()->locationName = CStr31_AC(row.location);
        EXPECT_EQ(getPrintLogFileName(getMyLogFilePrefs()->locationName), row.file);
        ASSERT_EQ(writeLog(2, 0, 0, 3, 1), 1);
        EXPECT_EQ(LogFiles(), std::vector<std::string> { row.file });
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // file begins with the header.
        EXPECT_EQ(ReadText(LogPath(row.file)).rfind(kHeader, 0), 0u);
    }
}

TEST_F(PrintLog, ChangedLocationStartsItsOwnFileWithItsOwnHeader)
{
    vorltest::FixedClock clock(2026, 12, 11, 9, 0, 0);
    ASSERT_EQ(writeLog(2, 0, 0, 3, 1), 1);
    // The file name is made from the location at each print, so a change takes effect with the
    // next line and needs no restart.
    getMyLogFilePrefs()->locationName = CStr31_AC("Gym");
    ASSERT_EQ(writeLog(2, 0, 0, 3, 2), 1);
    EXPECT_EQ(LogFiles(), (std::vector<std::string> { "Gym_12-11-2026.log", "Location 1_12-11-2026.log" }));
    EXPECT_EQ(ReadText(LogPath("Gym_12-11-2026.log")), std::string(kHeader) + "P\tPortrait Set\tF:\tT:\tG:\t9:00:00AM\t2\r");
}

TEST_F(PrintLog, TabsAndLineEndsInNamesBecomeBlanks)
{
    vorltest::FixedClock clock(2026, 12, 11, 9, 0, 0);
    // In these literals \t and \r are single characters, followed by "here" and "orts". Tabs
    // separate the columns and carriage returns end the lines, so one inside a name would break
    // the record. Each is replaced by one blank, and the blank at the end of "Sp orts " is kept.
    SetImage("Tab\there.jpg");
    setCurrentCategory(TemplatePascalStr<32>("Sp\rorts\n"));
    CopyCanvasString(getThePrinterCanvas(8)[4].name, CStr31_AC::FromBytes("5x7\tPrint"));
    ASSERT_EQ(writeLog(1, 8, 5, 0, 1), 1);
    EXPECT_EQ(ReadText(LogPath("Location 1_12-11-2026.log")),
              std::string(kHeader) + "C\tSystem Printer\tF:Tab here.jpg\tT:5x7 Print\tG:Sp orts \t9:00:00AM\t1\r");
}

TEST_F(PrintLog, LoggingOffWritesNothingAndSaysNothing)
{
    vorltest::RecordingAlertPresenter alerts;
    // With folder and alias both gone, a print with logging on would raise an alert. The silence
    // here shows that the switch decides before the folder matters.
    fs::remove_all(fFolder);
    ForgetLogFolderAlias();
    getMyLogFilePrefs()->enableLogFileCreation = 0;
    EXPECT_EQ(writeLog(1, 8, 5, 0, 2), 0);
    EXPECT_EQ(writeLog(2, 0, 0, 3, 1), 0);
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_FALSE(fs::exists(fFolder));
}

TEST_F(PrintLog, FolderThatCannotBeFoundIsReportedAtEveryPrint)
{
    vorltest::RecordingAlertPresenter alerts;
    ForgetLogFolderAlias();
    fs::remove_all(fFolder);
    // The result is 1 although no line could be written, so it does not tell a caller that the log
    // has the print; 0 is what the tests see with logging off.
    EXPECT_EQ(writeLog(1, 8, 5, 0, 2), 1);
    EXPECT_EQ(writeLog(2, 0, 0, 3, 1), 1);
    // One alert for each of the two prints: the first report does not silence the second. The
    // missing folder is not created again either.
    ASSERT_EQ(alerts.Alerts().size(), 2u);
    for (const auto& shown : alerts.Alerts()) {
        EXPECT_EQ(shown.alertID, 1001);
        EXPECT_EQ(shown.params[0], "Please point to a valid directory to save the log-file…");
    }
    EXPECT_FALSE(fs::exists(fFolder));
}

} // namespace
