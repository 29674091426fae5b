// The print statistics' reports over real count files (made by the counting
// itself, with the clock set), the conversion of binary day counts into the
// day dictionaries, and the print counts' preference panel.

#include "orders/PrintCountFiles.h"
#include "orders/PrintCountPrefs.h"
#include "orders/PrintTotalsReports.h"
#include "orders/TPrintCountPrefs.h"
#include "orders/printCountInfoObject.h"

#include "app/ViewClassRegistration.h"
#include "foundation/Kwelta_SecureSettings.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "files/Files.h"
#include "files/Folders.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "support/FileDialogResponder.h"
#include "support/FixedClock.h"
#include "support/PreferencePanelWindow.h"
#include "support/PrintServerFolderScope.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Feeds known counts through addToPrintCount on fixed days of December 2026, runs the reports and
// the conversion over the files that result, and checks the text, the alerts and the dialogs they
// leave. CountOn makes the data, queued dialog answers decide where output goes, and ReadText with
// Lines turns the output back into lines to compare. Counts in one test pile up in the fixture's
// folder, so the order of calls decides the expected numbers. The panel tests work on the single
// record behind getMyPrintCountPrefs, which their fixture sets back to factory values first.
constexpr short kRegular = 4;
constexpr short kPrintCountPrefsConstant = 33;

// Binary mode keeps the CRs as they are. A file that cannot be opened gives an empty string, so a
// report that was not written appears as missing lines.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// CR ends a line here and does not separate two: "a\rb\r" gives two lines and an empty text gives
// none. Text after the last CR fails the test and is left out of the result.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    EXPECT_TRUE(line.empty()) << "the last line is not ended by CR";
    return lines;
}

// Counts copies on one day as the station does, with the clock on that day.
void CountOn(int day, short quantity, short printer, short canvas)
{
    // The clock object lives for this one call, so a test that reports on a certain day sets its
    // own clock after the counting.
    vorltest::FixedClock clock(2026, 12, day, 12, 0, 0);
    EXPECT_EQ(addToPrintCount(quantity, kRegular, printer, canvas), 0);
}

class PrintTotalsReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        Kwelta_SecureSettings::resetForTesting();
        for (auto [printer, canvas, name] : { std::tuple { 8, 5, "5x7 Print" }, std::tuple { 4, 2, "Wallets" } }) {
            // Canvases are numbered from 1 and the table is indexed from 0: canvas 5 of printer 8
            // is entry 4, the one the tab test renames.
            tNewCanvasSizesVersion14* table = getThePrinterCanvas(short(printer));
            ASSERT_NE(table, nullptr);
            CopyCanvasString(table[canvas - 1].name, CStr31_AC::FromBytes(name));
        }
    }
    void TearDown() override { Kwelta_SecureSettings::resetForTesting(); }

    std::string File(const char* name) const { return fFolder.File(name); }

    vorltest::PrintServerFolderScope fFolder;
    vorltest::RecordingAlertPresenter fAlerts;
    vorltest::FileDialogResponder fDialogs;
};

TEST_F(PrintTotalsReports, ReportListsEachPrinterAndCanvasWithTodayAndTotal)
{
    CountOn(10, 5, 8, 5);
    CountOn(10, 3, 4, 2);
    CountOn(10, 4, 60, 1); // printer types above 58 are kept but never reported
    CountOn(11, 2, 8, 5);

    vorltest::FixedClock today(2026, 12, 11);
    const std::string report = vorltest::TestRoot() + "/report.txt";
    // The answer is queued before createReport runs, because the dialog is asked for and answered
    // inside that call.
    fDialogs.AnswerSave(0, vorltest::TestRoot(), "report.txt");
    createReport(false);

    ASSERT_EQ(fDialogs.Records().size(), 1u);
    EXPECT_EQ(fDialogs.Records()[0].startName, "Fri, Dec 11, 2026 - Vorl-X");
    EXPECT_EQ(fDialogs.Records()[0].title, "Save");
    // The last two columns are the clock's day and the sum of the days. Printer 4 has nothing on
    // the 11th and 3 in all; printer 8 has 2 on the 11th and 5 + 2 = 7 in all. Printer 4 comes
    // first although printer 8 was counted first.
    EXPECT_EQ(Lines(ReadText(report)), (std::vector<std::string> {
                                            "Fri, Dec 11, 2026\tFloppy - Flash - USB Output\tWallets\t0\t3",
                                            "Fri, Dec 11, 2026\tSystem Printer\t5x7 Print\t2\t7",
                                        }));
    FSSpec fileSpec {};
    FInfo info {};
    ASSERT_EQ(PathToFSSpec(report, &fileSpec), noErr);
    ASSERT_EQ(FSpGetFInfo(&fileSpec, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("TEXT"));
    EXPECT_EQ(info.fdCreator, MakeOSType("ZARe"));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(PrintTotalsReports, ReportNamesOneLineEachEvenWhenACanvasNameHoldsATab)
{
    // Left as they are, the tab would add a column and the CR would break the line in two. Each
    // comes out as a space, hence the blank after "Print" in the expected line.
    CopyCanvasString(getThePrinterCanvas(8)[4].name, CStr31_AC::FromBytes("5x7\tPrint\r"));
    CountOn(11, 1, 8, 5);
    vorltest::FixedClock today(2026, 12, 11);
    fDialogs.AnswerSave(0, vorltest::TestRoot(), "r.txt");
    createReport(false);
    EXPECT_EQ(Lines(ReadText(vorltest::TestRoot() + "/r.txt")),
        (std::vector<std::string> { "Fri, Dec 11, 2026\tSystem Printer\t5x7 Print \t1\t1" }));
}

TEST_F(PrintTotalsReports, ProcessorReportEmptyCancelledAndUnreadable)
{
    vorltest::FixedClock today(2026, 12, 11);
    // Nothing counted: an empty file, proposed under the processor's name.
    fDialogs.AnswerSave(0, vorltest::TestRoot(), "empty.txt");
    createReport(true);
    ASSERT_EQ(fDialogs.Records().size(), 1u);
    EXPECT_EQ(fDialogs.Records()[0].startName, "Fri, Dec 11, 2026 - Processor");
    ASSERT_TRUE(fs::exists(vorltest::TestRoot() + "/empty.txt"));
    // Size 0 means that the report has no heading line either, unlike the cumulative totals below.
    EXPECT_EQ(fs::file_size(vorltest::TestRoot() + "/empty.txt"), 0u);

    // Cancel: nothing written.
    fDialogs.AnswerCancel();
    createReport(false);
    // A cancelled dialog is recorded too, so the number of records goes from 1 to 2.
    EXPECT_EQ(fDialogs.Records().size(), 2u);

    // A cumulative file that cannot be read: one message, no dialog.
    fs::create_directory(File("Vorl-X Count"));
    createReport(false);
    EXPECT_EQ(fDialogs.Records().size(), 2u);
    EXPECT_EQ(fAlerts.Messages(), (std::vector<std::string> { "An unexpected error occured in getPrintCount" }));
}

TEST_F(PrintTotalsReports, CumulativeTotalsHaveALinePerBinaryDayFile)
{
    CountOn(9, 1, 8, 5);
    CountOn(10, 2, 8, 5);
    CountOn(11, 3, 4, 2);
    ASSERT_EQ(addToPrintCount(1, kRegular, 8, 5, true, false), 0); // "Vorl-Processor Count"
    // A day file of the previous layout reads as zeros.
    std::vector<char> old(sizeof(tPrintQuantityInfo), 0);
    // The two bytes are the number with its low byte first: 0x26AF is 9903. The buffer has the
    // size of the present record, so the size cannot be what tells the layouts apart.
    old[0] = char(0xAF), old[1] = char(0x26); // 9903
    // One byte that is not zero, so that the row of zeros expected for the 8th shows that the old
    // contents were not taken over.
    old[16] = 9;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // totals read it.
    std::ofstream(File("Vorl-X Count12-08-2026"), std::ios::binary).write(old.data(), std::streamsize(old.size()));

    fDialogs.AnswerPath(fFolder.Path());
    doNewTotalsAndWriteFile();
    ASSERT_EQ(fDialogs.Records().size(), 1u);
    EXPECT_EQ(fDialogs.Records()[0].folder.toStdString(), fFolder.Path());

    std::vector<std::string> lines = Lines(ReadText(File("cumulative totals")));
    // One heading and four day files. The two cumulative files and the day dictionaries lie in the
    // same folder and add no line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "File Name\tDate\tTotal sheets printed\tTotal CDs written\tTotal Special Orders\t"
                        "Total Images for CDs\tchooser prints\tsaveCompositionCount\tPrint to files");
    // The order in which a folder lists its files is not fixed, so the rows are sorted before
    // comparing. The heading stays out of the sort.
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines[1], "Vorl-X Count12-08-2026\t2026-12-08\t0\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(lines[2], "Vorl-X Count12-09-2026\t2026-12-09\t1\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(lines[3], "Vorl-X Count12-10-2026\t2026-12-10\t2\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(lines[4], "Vorl-X Count12-11-2026\t2026-12-11\t3\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(fAlerts.Messages(),
        (std::vector<std::string> { "Saved a file called 'cumulative totals' in Vorl-Processor Folder..." }));

    // Cancelled: nothing; a folder where no file can be made: the message all the same.
    fDialogs.AnswerCancel();
    doNewTotalsAndWriteFile();
    EXPECT_EQ(fAlerts.Messages().size(), 1u);
    const std::string full = vorltest::TestRoot() + "/full";
    fs::create_directories(full + "/cumulative totals/x"); // the name is taken by a folder that is not empty
    fDialogs.AnswerPath(full);
    doNewTotalsAndWriteFile();
    EXPECT_EQ(fAlerts.Messages().size(), 2u);
}

TEST_F(PrintTotalsReports, CumulativeTotalsCocoaReadTheDayDictionaries)
{
    CountOn(10, 2, 8, 5);
    CountOn(11, 3, 4, 2);
    CountOn(11, 1, 4, 2);

    fDialogs.AnswerPath(fFolder.Path());
    doNewTotalsFromDictionaryFile();
    std::vector<std::string> lines = Lines(ReadText(File("cumulative totals cocoa")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "File Name\tDate\tTotal sheets printed\tTotal CDs written\tTotal Special Orders\t"
                        "Total Images for CDs\tchooser prints\tsaveCompositionCount\tPrint to files\tUSB's");
    std::sort(lines.begin() + 1, lines.end());
    EXPECT_EQ(lines[1], ".Print Count Vorl-X 2026-12-10\t2026-12-10\t2\t0\t0\t0\t0\t0\t0\t0");
    // Both counts of the 11th went into one dictionary, 3 + 1 = 4, so the day has one line.
    EXPECT_EQ(lines[2], ".Print Count Vorl-X 2026-12-11\t2026-12-11\t4\t0\t0\t0\t0\t0\t0\t0");
    EXPECT_EQ(fAlerts.Messages(),
        (std::vector<std::string> { "Saved a file called 'cumulative totals cocoa' in Vorl-Processor Folder..." }));
}

TEST_F(PrintTotalsReports, ConversionAddsEachBinaryDayOnceAndThenOnlyWhatIsNew)
{
    CountOn(9, 1, 8, 5);
    CountOn(10, 2, 8, 5);
    CountOn(11, 3, 4, 2);
    ASSERT_EQ(addToPrintCount(1, kRegular, 8, 5, true, false), 0); // "Vorl-Processor Count"
    // The 9th has no dictionary: it is skipped and none is made.
    fs::remove(File(".Print Count Vorl-X 2026-12-09"));

    // Gives -1 when the day has no dictionary, which keeps a missing day apart from one that
    // counted 0.
    auto regularOn = [](int day) -> long {
        const QDateTime midnight(QDate(2026, 12, day), QTime(0, 0));
        // Qt counts seconds from 1970 and the dictionary's date counts from 2001; 978307200 is the
        // distance between the two. The day starts at local midnight.
        auto totals = printCountInfoObject::initWithDate(double(midnight.toSecsSinceEpoch()) - 978307200.0, true);
        return totals ? totals->getRegularPrintCount() : -1;
    };
    // Counting has already filled the dictionary. The conversion adds to this 2 and does not
    // replace it.
    ASSERT_EQ(regularOn(10), 2);

    convertAllFiles();
    ASSERT_FALSE(fAlerts.Messages().empty());
    // The number covers the whole folder, names that start with a dot included, and not just the
    // files that are converted.
    EXPECT_EQ(fAlerts.Messages()[0], "7 items"); // two cumulative, three day files, two dictionaries
    EXPECT_EQ(regularOn(9), -1);
    // The dictionary's own 2 and the binary day's 2 make 4; in the same way the 11th goes from 3
    // to 6.
    EXPECT_EQ(regularOn(10), 4);
    EXPECT_EQ(regularOn(11), 6);

    // A second run finds the same binary counts and must add nothing, or the 10th would rise to 6.
    convertAllFiles();
    EXPECT_EQ(regularOn(10), 4);
    EXPECT_EQ(regularOn(11), 6);

    // A day file that counted more since adds only the difference.
    tPrintQuantityInfo record {};
    ASSERT_EQ(getPrintCountForSpecificDay(&record, CStr255_AC("12-10-2026"), false), 0);
    // Changed in the binary day file alone. CountOn would raise the dictionary as well and hide
    // what the conversion adds.
    record.regularCount += 5;
    std::unique_ptr<TFile> file(getPrintCountFileForSpecificDay(CStr255_AC("12-10-2026"), false));
    ASSERT_TRUE(file);
    ASSERT_EQ(processAndWritePrintCount(file.get(), &record), 0);
    convertAllFiles();
    // The binary day went from 2 to 7, of which 2 were added before, so 4 + 5 = 9. Adding the
    // whole 7 again would give 11.
    EXPECT_EQ(regularOn(10), 9);

    const std::string list
        = StandardFolderPath(kApplicationSupportFolderType) + "/VORL-X/Converted Print Counts.plist";
    ASSERT_TRUE(fs::exists(list));
    // The mask keeps the read, write and execute bits of owner, group and others, so the check
    // fails if anyone but the owner gets access.
    EXPECT_EQ(fs::status(list).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// ---- The panel ----------------------------------------------------------------------------

class PrintCountPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        // The record outlives a test, so values left by an earlier one would otherwise show in the
        // panel.
        setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    }
};

TEST_F(PrintCountPanelTest, ShowsAndCommitsBothSwitches)
{
    // One switch on and the other off, so that a panel that mixed up the two fields would be
    // noticed.
    getMyPrintCountPrefs()->showPrintCountWhenQuitting = 1;
    {
        vorltest::PreferencePanelWindow w(kPrintCountPrefsConstant);
        auto* panel = dynamic_cast<TPrintCountPrefs*>(w.Panel());
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(w.Find<TCheckBox>("strt")->IsOn());
        EXPECT_TRUE(w.Find<TCheckBox>("quit")->IsOn());
        EXPECT_FALSE(panel->IsChanged());
        w.Click("strt");
        EXPECT_TRUE(panel->IsChanged());
        // The second click brings back the value the panel opened with, so IsChanged compares
        // values and does not remember that a click took place.
        w.Click("strt");
        EXPECT_FALSE(panel->IsChanged());
        w.Click("quit");
        EXPECT_TRUE(panel->IsChanged());
        panel->Revert();
        EXPECT_TRUE(w.Find<TCheckBox>("quit")->IsOn());
        EXPECT_FALSE(panel->IsChanged());
        w.Click("strt");
        // Close commits the "strt" click. The "quit" click was taken back by Revert, so that field
        // keeps its 1.
        w.Close();
    }
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountAtStartup, 1);
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountWhenQuitting, 1);

    // Stored and read back.
    myWritePrintCountPref(true);
    // Clears the record in memory, so the 1 found afterwards can only come from what was stored.
    setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    myReadPrintCountPref();
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountAtStartup, 1);

    // Opened and closed unchanged: both stay.
    { vorltest::PreferencePanelWindow w(kPrintCountPrefsConstant); }
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountAtStartup, 1);
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountWhenQuitting, 1);
}

TEST_F(PrintCountPanelTest, FactoryClearsBothAndLockDisablesThem)
{
    getMyPrintCountPrefs()->showPrintCountAtStartup = 1;
    getMyPrintCountPrefs()->showPrintCountWhenQuitting = 1;
    vorltest::PreferencePanelWindow w(kPrintCountPrefsConstant);
    w.Panel()->SetFactorySettings();
    EXPECT_FALSE(w.Find<TCheckBox>("strt")->IsOn());
    EXPECT_FALSE(w.Find<TCheckBox>("quit")->IsOn());
    // The record is already cleared while the window is still open; the factory settings do not
    // wait for Close.
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountAtStartup, 0);
    w.Panel()->ViewsEnable(false);
    EXPECT_FALSE(w.Find<TCheckBox>("strt")->IsEnabled());
    EXPECT_FALSE(w.Find<TCheckBox>("quit")->IsEnabled());
    w.Panel()->ViewsEnable(true);
    EXPECT_TRUE(w.Find<TCheckBox>("quit")->IsEnabled());

    // What the operator sees, kept for a person to look at.
    w.Click("strt");
    TWindow* window = w.Window();
    window->Open();
    window->UpdateWindow();
    const QImage image = window->GetSurface()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const std::string path = vorltest::TestRoot() + "/print-count-panel.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    std::printf("print count panel on screen: %s\n", path.c_str());
}

} // namespace
